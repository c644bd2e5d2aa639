#pragma once
// The point-of-sale data module: one connection, `DBXConnection`, on which every coupon path of
// the two e-document managers opens its queries and blocks. The host provides the connection;
// nothing in the module opens it on its own.
#include <QString>

#include <memory>

#include "platform/ui/Controls.h"

class TDatabase;

// The database name of every query on the point-of-sale connection, in both managers.
inline const QString kConexaoPontoVenda = QStringLiteral("OracleConnection");

class TGlobal_Library : public TComponent {
public:
  explicit TGlobal_Library(TComponent* AOwner = nullptr);
  ~TGlobal_Library() override;
  QString ClassName() const override { return QStringLiteral("TGlobal_Library"); }

  TDatabase* DBXConnection = nullptr;  // owned by the data module, named kConexaoPontoVenda

  // Takes the host's open connection (an sqlengine::Connection*); nullptr lets it go. The host
  // keeps owning it.
  void AdotaConexao(void* handle);

private:
  std::unique_ptr<TDatabase> dbx_;
};

// Null until a host hands its point-of-sale connection over.
extern TGlobal_Library* Global_Library;
