/*
 * Declares the editing form for one returned line: the event handlers, the controls they serve and
 * the private helpers that reach the row's fields by name. Handlers receive only the sender, so
 * values that must survive from one event to the next sit in the paired Old and New members. Tax
 * recalculation has a single entry point with one flag per tax, and two inline shortcuts call it
 * with fixed flag sets. The situation check is split in the same way, with one routine taking
 * explicit codes and another supplying them.
 */
#pragma once
// The customer-return line editor ("Detalhes Item Entrada - Devolução"): one row of the header's
// Q_Item_Devolucao, a product given back with the sales invoice it returns. Its CFOP needs a
// PIS/COFINS credit base and type, its codes set which taxes apply, and its values are computed
// again the way the returned sale computed them.
#include "module/framework/C_DetailGrid5.h"

// Forward declarations are enough while the members are only pointers. A source file that
// dereferences these controls must include the headers that define them.
class TDBEdit;
class TDBText;
class TGroupBox;
class TPanel;
class TPageControl;
class TTabSheet;
class TDataSource;
class TField;
class TQuery;
class TAbaReformaTributaria;

class TF_NotasEntradaDetalheItemDevolucao : public TF_DetailGrid5 {
public:
  explicit TF_NotasEntradaDetalheItemDevolucao(TComponent* AOwner = nullptr);
  ~TF_NotasEntradaDetalheItemDevolucao() override;
  // The name is a literal, not derived from the type, so renaming the class means changing this
  // string too.
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalheItemDevolucao"); }

  void LigaDados(TDataSource* ds);
  void FormShow(TObject* Sender) override;

  // The line total by the company's line of business (halves to the even cent).
  void Valor_Total();

  void DBEdit1Exit(TObject* Sender);
  void b_produtoClick(TObject* Sender);
  void DBEdit3Enter(TObject* Sender);
  void DBEdit3Exit(TObject* Sender);
  void DBEdit2Enter(TObject* Sender);
  void PesoExit(TObject* Sender);
  void DBEdit4Exit(TObject* Sender);
  void DBEditCFOPEnter(TObject* Sender);
  void DBEditCFOPExit(TObject* Sender);
  void btn_cfopClick(TObject* Sender);
  void TextoEnter(TObject* Sender);
  void SeguroFreteExit(TObject* Sender);
  void DBEdtSTributariaICMSEnter(TObject* Sender);
  void DBEdtSTributariaICMSExit(TObject* Sender);
  void btn_STributariaClick(TObject* Sender);
  void DBEdtAliquotaICMSEnter(TObject* Sender);
  void DBEdtAliquotaICMSExit(TObject* Sender);
  void DBEdtReducaoICMSEnter(TObject* Sender);
  void DBEdtReducaoICMSExit(TObject* Sender);
  void DBEdtBCICMSEnter(TObject* Sender);
  void edtIcmsDiferidoExit(TObject* Sender);
  void IcmsStExit(TObject* Sender);
  void DBEditSTributariaIPIEnter(TObject* Sender);
  void DBEditSTributariaIPIExit(TObject* Sender);
  void Btn_STributariaIPIClick(TObject* Sender);
  void DBEdtAliquotaIPIExit(TObject* Sender);
  void DBEdit49Exit(TObject* Sender);
  void b_base_creditoClick(TObject* Sender);
  void DBEdit50Exit(TObject* Sender);
  void b_tipo_creditoClick(TObject* Sender);
  void DBEdit51Exit(TObject* Sender);
  void b_sit_pis_cofinsClick(TObject* Sender);
  void AliquotaPisCofinsExit(TObject* Sender);
  void prc_liberadoIBSCBS(TObject* Sender, bool pSetFocus, bool pRealizaValidacoes);

  // The control pointers are null until something assigns them, so no handler that uses them may
  // run before the controls are built.
  TPanel* Panel1 = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // CODIGO_PRODUTO
  TSpeedButton* b_produto = nullptr;
  TDBText* DBTextProduto = nullptr;
  TDBEdit* DBEdit3 = nullptr;  // QUANTIDADE
  TDBEdit* DBEdit2 = nullptr;  // PESO
  TDBEdit* DBEdit7 = nullptr;  // CODIGO_UNIDADE_MEDIDA
  TDBEdit* DBEdit4 = nullptr;  // VALOR_UNITARIO
  TDBEdit* DBEditTotal = nullptr;  // VALOR_TOTAL
  TGroupBox* GrTributacao = nullptr;
  TDBEdit* DBEdit5 = nullptr;  // NCM
  TDBEdit* DBEditCFOP = nullptr;
  TSpeedButton* btn_cfop = nullptr;
  TDBText* DBTextCFOP = nullptr;
  TDBEdit* DBEditSeguro = nullptr;
  TDBEdit* DBEditFrete = nullptr;
  TPageControl* PageControl2 = nullptr;
  TTabSheet* TabSheet3 = nullptr;  // ICMS
  TTabSheet* TabSheet4 = nullptr;  // ICMS ST
  TTabSheet* TabSheet5 = nullptr;  // IPI
  TTabSheet* TabSheet6 = nullptr;  // PIS/COFINS
  TTabSheet* tbsReformaTributaria = nullptr;
  TDBEdit* DBEdtSTributariaICMS = nullptr;
  TSpeedButton* btn_STributaria = nullptr;
  TDBText* DBTextSituacaoIcms = nullptr;
  TDBEdit* DBEdtAliquotaICMS = nullptr;
  TDBEdit* DBEdtBCICMS = nullptr;
  TDBEdit* DBEdtReducaoICMS = nullptr;
  TDBEdit* edtIcmsDiferido = nullptr;
  TDBEdit* DBEdtValorICMS = nullptr;
  TDBEdit* DBEdtBCICMSST = nullptr;
  TDBEdit* DBEdtAliquotaICMSST = nullptr;
  TDBEdit* DBEdtReducaoICMSST = nullptr;
  TDBEdit* DBEdtValorICMSST = nullptr;
  TDBEdit* DBEditSTributariaIPI = nullptr;
  TSpeedButton* Btn_STributariaIPI = nullptr;
  TDBText* DBTextSituacaoIpi = nullptr;
  TDBEdit* DBEdtAliquotaIPI = nullptr;
  TDBEdit* DBEdtBCIPI = nullptr;
  TDBEdit* DBEdtValorImpostoIPI = nullptr;
  TDBEdit* DBEdit49 = nullptr;  // CODIGO_BASE_CREDITO
  TSpeedButton* b_base_credito = nullptr;
  TDBText* DBText14 = nullptr;
  TDBEdit* DBEdit50 = nullptr;  // CODIGO_TIPO_CREDITO
  TSpeedButton* b_tipo_credito = nullptr;
  TDBText* DBText15 = nullptr;
  TDBEdit* DBEdit51 = nullptr;  // SITUACAO_TRIBUTARIA_PIS
  TSpeedButton* b_sit_pis_cofins = nullptr;
  TDBText* DBTextSituacaoPis = nullptr;
  TDBEdit* DBEdit52 = nullptr;  // BASE_CALCULO_PIS
  TDBEdit* DBEdit53 = nullptr;  // ALIQUOTA_PERCENTUAL_PIS
  TDBEdit* DBEdit56 = nullptr;  // VALOR_PIS_NFE
  TDBEdit* DBEdit54 = nullptr;  // ALIQUOTA_PERCENTUAL_COFINS
  TDBEdit* DBEdit57 = nullptr;  // VALOR_COFINS_NFE
  // The type is incomplete here. A delete of this pointer needs the full definition, so the
  // destructor body belongs in a source file that includes it, not in this header.
  TAbaReformaTributaria* AbaReforma = nullptr;
  TQuery* Q_BaseCreditoCFOP = nullptr;
  TQuery* Q_AliquotaPisCofins = nullptr;

  // Numeric snapshots start at 0, so an unset value cannot be told from a real zero. aliq_red_Old
  // and CFOP_Old have no New partner, so a comparison with them has to take the current value from
  // elsewhere.
  double aliq_Old = 0, aliq_New = 0, aliq_red_Old = 0, base_Old = 0, base_New = 0, CFOP_Old = 0;
  // Kept as text, an empty value stays distinct from "0". Comparison is then by characters: "10"
  // and "10,00" count as different although the number is the same.
  QString sit_trib_Old, sit_trib_New, sit_trib_IPI_Old, sit_trib_IPI_New, qtde_Old, qtde_New, peso_Old, peso_New,
      aliq_IPI_Old, aliq_IPI_New, aliq_icms_st_Old, aliq_icms_st_New, aliq_red_icms_st_Old, aliq_red_icms_st_New,
      valor_seguro_Old, valor_seguro_New, valor_frete_Old, valor_frete_New;
  QString ramoAtividade;
  bool v_liberado_executar_calculo_reforma = false;
  bool vValidarConfiguracaoReforma = false;

private:
  void MostraLinha();
  // The method is const but returns a writable field, so a const helper can still change the row
  // through the result.
  TField* Campo(const char* nome) const;
  double Numero(const char* nome) const;
  QString Texto(const char* nome) const;
  void PoeEmEdicao();
  void VerificaSituacaoDevolucao(const QString& icms, const QString& ipi, const QString& pis, const QString& cofins,
                                 bool Atualiza);
  // The situation routine with the row's four codes, or with PIS standing in for COFINS.
  void VerificaComCodigos(bool pisPorCofins = false);
  // Five positional booleans in the order ICMS, ICMS ST, IPI, PIS, COFINS. Swapping two still
  // compiles and silently recalculates the wrong tax, so prefer the shortcuts below where they
  // fit.
  void RecalculaImpostosDevolucao(bool icms, bool icmsSt, bool ipi, bool pis, bool cofins);
  void RecalculaTodos() { RecalculaImpostosDevolucao(true, true, true, true, true); }
  // Leaves PIS and COFINS as they stand, for changes that touch only the first three taxes.
  void RecalculaIcmsStIpi() { RecalculaImpostosDevolucao(true, true, true, false, false); }
};
