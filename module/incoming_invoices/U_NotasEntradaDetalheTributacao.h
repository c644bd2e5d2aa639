#pragma once
// One line of the invoice's tax summary, edited on the header's Q_Grid_Tributacao. The lines
// come from the database: opened from the header, only the observation can change.
#include "module/framework/C_DetailGrid5.h"

class TPanel;
class TDBRadioGroup;
class TDBEdit;
class TDataSource;

class TF_NotasEntradaDetalheTributacao : public TF_DetailGrid5 {
public:
  explicit TF_NotasEntradaDetalheTributacao(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalheTributacao"); }

  // Binds the line's controls to the header's summary.
  void LigaDados(TDataSource* ds);

  void FormShow(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  void cxDBRadioGroup1Click(TObject* Sender);
  void cxClick(TObject* Sender);
  void DBEdit7Exit(TObject* Sender);

  TPanel* PnlTributacao = nullptr;
  TDBRadioGroup* cxDBRadioGroup1 = nullptr;  // CODIGO_TIPO_IMPOSTO
  TDBRadioGroup* cx = nullptr;               // CODIGO_TIPO_TRIBUTACAO
  TDBEdit* DBEdit6 = nullptr;                // BASE_CALCULO
  TDBEdit* DBEdit7 = nullptr;                // ALIQUOTA
  TDBEdit* DBEdit8 = nullptr;                // IMPOSTO_CREDITADO
  TDBEdit* DBEdit5 = nullptr;                // ALIQUOTA_ICMS_CORRESP
  TDBEdit* DBEdit9 = nullptr;                // OBSERVACOES
  double nota_devolucao = 0;
};
