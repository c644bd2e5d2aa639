#pragma once
// One other tax or withholding of the invoice, edited on the header's Q_Outra_Tributacao: its
// CFOP among the invoice's lines, the tax kind allowed for the entry, the withholding code.
#include "module/framework/C_DetailGrid2.h"

class TPanel;
class TDBEdit;
class TDBText;
class TDBCheckBox;
class TDataSource;

class TF_NotasEntradaDetalheOutraTributacao : public TF_DetailGrid2 {
public:
  explicit TF_NotasEntradaDetalheOutraTributacao(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalheOutraTributacao"); }

  void LigaDados(TDataSource* ds);

  void FormShow(TObject* Sender) override;
  void DBEdit1Exit(TObject* Sender);
  void DBEdit2Exit(TObject* Sender);
  void DBEdit4Exit(TObject* Sender);
  void DBEdit5Exit(TObject* Sender);
  void DBEdit6Exit(TObject* Sender);
  void b_impostoClick(TObject* Sender);
  void btnNaturezaClick(TObject* Sender);
  void b_CodigoRetencaoClick(TObject* Sender);

  TDBEdit* DBEdit5 = nullptr;  // CODIGO_NATUREZA_OPERACAO
  TSpeedButton* btnNatureza = nullptr;
  TDBText* DBTextNatureza = nullptr;
  TDBEdit* DBEdit4 = nullptr;  // CODIGO_TIPO_IMPOSTO
  TSpeedButton* b_imposto = nullptr;
  TDBText* DBTextImposto = nullptr;
  TPanel* PanelCodigoRetencao = nullptr;
  TDBEdit* DBEdit6 = nullptr;  // CODIGO_RETENCAO
  TSpeedButton* b_CodigoRetencao = nullptr;
  TDBText* DBTextRetencao = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // BASE_CALCULO
  TDBEdit* DBEdit2 = nullptr;  // ALIQUOTA
  TDBEdit* DBEdit3 = nullptr;  // IMPOSTO_CREDITADO
  TDBCheckBox* AdrockDBCheckBox1 = nullptr;  // DESTACADO

private:
  void HabilitaCampos(bool Habilita);
  TField* Campo(const char* nome) const;
};
