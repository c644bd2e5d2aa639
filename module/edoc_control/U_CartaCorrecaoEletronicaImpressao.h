#pragma once
// Printing of a correction letter: on a printer of the document server, or locally from the
// letter's PDF on the default print queue.
#include "module/framework/C_SingleForm.h"

class TSpeedButton;
class TGroupBox;
class TLabel;
class TCheckBox;
class TComboBox;

class TF_CartaCorrecaoEletronicaImpressao : public TF_Single_Form5 {
public:
  explicit TF_CartaCorrecaoEletronicaImpressao(TComponent* AOwner = nullptr);
  ~TF_CartaCorrecaoEletronicaImpressao() override;
  QString ClassName() const override { return QStringLiteral("TF_CartaCorrecaoEletronicaImpressao"); }

  void FormShow(TObject* Sender) override;
  void CheckUtilizaImpressaoEdocClick(TObject* Sender);
  void B_PrintClick(TObject* Sender);
  // The ";"-separated names, trimmed, blanks left out; the preferred one selected, else the first.
  void carregarImpressoras(const QString& aLista, const QString& aPreferida);
  // The selected printer, or empty for the first entry or when the server is not used.
  QString impressoraSelecionada();

  TSpeedButton* B_Print = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TLabel* Label1 = nullptr;
  TCheckBox* CheckUtilizaImpressaoEdoc = nullptr;
  TComboBox* ComboBoxImpressoras = nullptr;
  int v_cte = 0;
  int vEmpresa = 0;
};

extern TF_CartaCorrecaoEletronicaImpressao* F_CartaCorrecaoEletronicaImpressao;
