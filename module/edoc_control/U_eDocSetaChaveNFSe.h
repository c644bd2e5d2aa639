#pragma once
// Applying by hand the key of an NFS-e the city hall accepted but the send did not return
// ("Informe Chave NFSe"): the NFS-e component's document row of the RPS is marked sent.
#include <QString>

#include <memory>

#include "module/framework/C_Filter.h"

class TEdit;
class TLabel;
class TDatabase;
class TQuery;

// Where the NFS-e component keeps its documents: an installation setting. `servidor` is what
// the database layer opens ("odbc:DSN=..." or an embedded database file), `tabela` the
// component's document table.
struct TBancoNFSe {
  QString servidor = QStringLiteral("odbc:DSN=EdocNFSe");
  QString tabela = QStringLiteral("TspdNFSe");
};
const TBancoNFSe& BancoNFSe();
void DefinirBancoNFSe(const TBancoNFSe& banco);

class TF_eDocSetaChaveNFSe : public TFilter {
public:
  explicit TF_eDocSetaChaveNFSe(TComponent* AOwner = nullptr);
  ~TF_eDocSetaChaveNFSe() override;
  QString ClassName() const override { return QStringLiteral("TF_eDocSetaChaveNFSe"); }

  void B_OKClick(TObject* Sender) override;

  TEdit *edNFSe, *edChave;
  TLabel* lblAviso;
  std::unique_ptr<TDatabase> Database1;
  std::unique_ptr<TQuery> Q_SetaChave;
};
