#pragma once
// The cancellation dialog of the document-server manager: the dialog of the e-document managers
// reading the manager's selection, sales parameters and romaneio tab, and handing its answers to
// the manager (`dadosCancelamento`) instead of a callback.
#include "module/edoc_control/U_eDocNFeCancelamento.h"

class TF_eDocCancelamento : public TF_eDocNFeCancelamento {
public:
  explicit TF_eDocCancelamento(TComponent* AOwner);
  QString ClassName() const override { return QStringLiteral("TF_eDocCancelamento"); }

  void FormShow(TObject* Sender) override;
  // "&Sair": the typed answers go over with nothing to cancel and no reprint.
  void B_SairClick(TObject* Sender) override;

protected:
  void informar(bool ok) override;
};

extern TF_eDocCancelamento* F_eDocCancelamento;
