/*
 * Declares an edit form that shows one record through data-aware controls and reacts field by
 * field through its event handlers. Seven codes follow one pattern: a TDBEdit with an Exit
 * handler, a speed button with a Click handler, and a TDBText beside them. Tax data is spread over
 * the tabs of pcTrbutacao. Controls, totals and flags are members, so handlers that run at
 * different moments share them.
 */
#pragma once
// The free-text line editor ("Detalhe dos Itens  da Nota de Entrada"): one row of the header's
// Q_ItemNotaServico, a line described in words with its unit, quantity, weight and price, and
// its ICMS, IPI, PIS/COFINS and IBS/CBS. The header regenerates the invoice's taxation on save.
#include "module/framework/C_DetailGrid5.h"

// Only pointers to these types appear below, so forward declarations are enough. TSpeedButton is
// not listed and has to reach this header through the base class include.
class TDBEdit;
class TDBText;
class TGroupBox;
class TPageControl;
class TTabSheet;
class TDataSource;
class TField;
class TAbaReformaTributaria;

class TF_NotasEntradaDetalheItemNota : public TF_DetailGrid5 {
public:
  explicit TF_NotasEntradaDetalheItemNota(TComponent* AOwner = nullptr);
  ~TF_NotasEntradaDetalheItemNota() override;
  // The name is a literal, so it has to be changed by hand if the class is renamed.
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalheItemNota"); }

  void LigaDados(TDataSource* ds);
  void FormShow(TObject* Sender) override;

  void DBEdit2Exit(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void ValorEnter(TObject* Sender);
  void ValorExit(TObject* Sender);
  void IcmsExit(TObject* Sender);
  void DBEdit8Exit(TObject* Sender);
  void DBEdit9Exit(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void DBEdit10Exit(TObject* Sender);
  void SpeedButton3Click(TObject* Sender);
  void DBEdit11Exit(TObject* Sender);
  void b_classificacao_fiscalClick(TObject* Sender);
  void dbeBaseCreditoPisCofinsExit(TObject* Sender);
  void btnBaseCreditoPisCofinsClick(TObject* Sender);
  void dbeTipoCreditoPisCofinsExit(TObject* Sender);
  void btnTipoCreditoPisCofinsClick(TObject* Sender);
  void dbeSituacaoTributariaPisCofinsExit(TObject* Sender);
  void btnSituacaoTributariaPisCofinsClick(TObject* Sender);
  void AliquotaPisCofinsExit(TObject* Sender);
  void pcTrbutacaoChange(TObject* Sender);
  // Unlike the handlers above, this one takes two flags besides Sender, so an event that passes
  // only Sender needs a small wrapper that supplies them.
  void prc_liberadoIBSCBS(TObject* Sender, bool pSetFocus, bool pRealizaValidacoes);

  // The numbers in these names follow neither the order nor the tabs: DBEdit9 holds an ICMS code,
  // DBEdit10 and DBEdit8 belong to IPI, and DBEdit11 comes before DBEdit9. Go by the field noted
  // beside each pointer.
  TDBEdit* DBEdit1 = nullptr;  // DESCRICAO
  TDBEdit* DBEdit2 = nullptr;  // CODIGO_UNIDADE_MEDIDA
  TSpeedButton* SpeedButton1 = nullptr;
  TDBText* DBTextUnidade = nullptr;
  TDBEdit* DBEdit3 = nullptr;  // QUANTIDADE
  TDBEdit* DBEdit4 = nullptr;  // PESO
  TDBEdit* DBEdit5 = nullptr;  // VALOR_UNITARIO
  TDBEdit* DBEditTotal = nullptr;  // Valor Total
  TDBEdit* DBEdit11 = nullptr;  // CODIGO_CLASSIFICACAO_FISCAL
  TSpeedButton* b_classificacao_fiscal = nullptr;
  TDBText* DBTextClassificacao = nullptr;
  TGroupBox* GrTributacao = nullptr;
  TDBEdit* DBEdit12 = nullptr;  // NCM
  TDBText* DBTextNatureza = nullptr;
  TPageControl* pcTrbutacao = nullptr;
  TTabSheet* tbsIcms = nullptr;
  TTabSheet* tbsIpi = nullptr;
  TTabSheet* tbsPisCofins = nullptr;
  TTabSheet* tbsReformaTributaria = nullptr;
  TDBEdit* DBEdit9 = nullptr;  // CODIGO_SITUACAO_TRIBUTARIA
  TSpeedButton* SpeedButton2 = nullptr;
  TDBText* DBTextSituacaoIcms = nullptr;
  TDBEdit* DBEdit6 = nullptr;  // ALIQUOTA_ICMS
  TDBEdit* DBEdit7 = nullptr;  // REDUCAO_ICMS
  TDBEdit* Edt_IcmsDiferido = nullptr;
  TDBEdit* dbeValorIcms = nullptr;
  TDBEdit* DBEdit10 = nullptr;  // SITUACAO_TRIBUTARIA_IPI
  TSpeedButton* SpeedButton3 = nullptr;
  TDBText* DBTextSituacaoIpi = nullptr;
  TDBEdit* DBEdit8 = nullptr;  // aliquota_ipi
  TDBEdit* dbeValorIpi = nullptr;
  TDBEdit* dbeBaseCreditoPisCofins = nullptr;
  TSpeedButton* btnBaseCreditoPisCofins = nullptr;
  TDBText* txtBaseCreditoPisCofins = nullptr;
  TDBEdit* dbeTipoCreditoPisCofins = nullptr;
  TSpeedButton* btnTipoCreditoPisCofins = nullptr;
  TDBText* txtTipoCreditoPisCofins = nullptr;
  TDBEdit* dbeSituacaoTributariaPisCofins = nullptr;
  TSpeedButton* btnSituacaoTributariaPisCofins = nullptr;
  TDBText* txtSituacaoTributariaPisCofins = nullptr;
  TDBEdit* dbeBaseCalculoPisCofins = nullptr;
  TDBEdit* dbeAliquotaPis = nullptr;
  TDBEdit* dbeAliquotaCofins = nullptr;
  TDBEdit* dbeValorPis = nullptr;
  TDBEdit* dbeValorCofins = nullptr;
  TDBEdit* dbeCreditoPresumidoPisCofins = nullptr;
  TAbaReformaTributaria* AbaReforma = nullptr;

  // Both totals live in the form rather than in the record, so a value set in one event is still
  // there in the next.
  double vTotal_old = 0;
  double vTotal_new = 0;
  // Both flags start false, so whatever depends on them stays off until some code sets them.
  bool v_liberado_executar_calculo_reforma = false;
  bool vValidarConfiguracaoReforma = false;

private:
  TField* Campo(const char* nome) const;
  double Numero(const char* nome) const;
  void PoeEmEdicao();
  void HabilitaPisCofinsPorTipo(const QString& codigo);
  void DesmarcaLiberacoesIBSCBS(TObject* caixa);
};
