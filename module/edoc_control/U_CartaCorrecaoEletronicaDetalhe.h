#pragma once
// The text of a new correction letter and the progress log the lists write while they send
// it; OK sends through the list of the company's route and closes only on an authorised letter.
#include "module/framework/C_DetailGrid5.h"

class TMemo;
class TRichEdit;
class TLabel;

class TF_CartaCorrecaoEletronicaDetalhe : public TF_DetailGrid5 {
public:
  explicit TF_CartaCorrecaoEletronicaDetalhe(TComponent* AOwner = nullptr);
  ~TF_CartaCorrecaoEletronicaDetalhe() override;
  QString ClassName() const override { return QStringLiteral("TF_CartaCorrecaoEletronicaDetalhe"); }

  void B_GravaClick(TObject* Sender) override;
  void B_SairClick(TObject* Sender) override;
  void habilitarControles(bool habilitar);
  void limparFormulario();
  // The memo's text as typed, its lines joined by carriage return and line feed.
  QString TextoDigitado() const;

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TMemo* cxMemoTextoCorrecao = nullptr;
  TRichEdit* logProgresso = nullptr;
  int vEmpresa = 0;
};

extern TF_CartaCorrecaoEletronicaDetalhe* F_CartaCorrecaoEletronicaDetalhe;
