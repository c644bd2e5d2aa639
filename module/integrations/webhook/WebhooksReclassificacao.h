#pragma once
// The stock reclassification of a document (a shipping list's invoicing, a production plan, an
// incoming invoice, a deboning) posted as JSON to the suite's webhook service.
#include <QString>

#include <memory>

#include "platform/ui/Controls.h"

class TQuery;

class TReclassificacao : public TComponent {
public:
  explicit TReclassificacao(TComponent* AOwner = nullptr);
  ~TReclassificacao() override;
  QString ClassName() const override { return QStringLiteral("TReclassificacao"); }

  // "OK" when posted, when the resource is off or when there is nothing to post; else the
  // error text. Kinds: "OP", "NF", "FAT", "EP"; answer mode "N" reads the answer's status.
  QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                               const QString& ATipoReclassificacao, const QString& AJsonRetorno);

  std::unique_ptr<TQuery> Q_Reclassificacao;      // the header: codigo_empresa, data, documento
  std::unique_ptr<TQuery> TItemReclassificacao;   // the product pairs
};

extern TReclassificacao* Reclassificacao;
