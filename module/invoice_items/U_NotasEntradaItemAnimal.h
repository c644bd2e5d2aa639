#pragma once
// The livestock line editor ("Detalhes dos Itens da Nota de Entrada"): one row of the header's
// Q_ItemEspecieNota, animals of one kind bought by the head, with its CFOP, ICMS, IPI,
// PIS/COFINS and IBS/CBS. Every tax input left changed runs verifica_situacao, which
// recomputes the line's bases and values from its total.
#include "module/framework/C_DetailGrid5.h"

class TDBEdit;
class TDBText;
class TGroupBox;
class TPanel;
class TPageControl;
class TTabSheet;
class TDataSource;
class TField;
class TAbaReformaTributaria;

class TF_NotasEntradaDetalheItemEspecie : public TF_DetailGrid5 {
public:
  explicit TF_NotasEntradaDetalheItemEspecie(TComponent* AOwner = nullptr);
  ~TF_NotasEntradaDetalheItemEspecie() override;
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalheItemEspecie"); }

  void LigaDados(TDataSource* ds);
  void FormShow(TObject* Sender) override;

  void verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi, const QString& situacao_pis_cofins,
                         bool pergunta, bool atualiza, bool atualiza_base_ipi, bool atualiza_valor_ipi,
                         bool atualiza_pis_cofins);
  void prc_liberadoIBSCBS(TObject* Sender, bool pSetFocus, bool pRealizaValidacoes);

  void DBEdit1Exit(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void DBEdit5Exit(TObject* Sender);
  void SpeedButton3Click(TObject* Sender);
  void ValorExit(TObject* Sender);
  void DBEdit18Exit(TObject* Sender);  // also the NCM edit's exit
  void b_cfopClick(TObject* Sender);
  void DBEdit20Exit(TObject* Sender);
  void b_STributariaClick(TObject* Sender);
  void IcmsExit(TObject* Sender);  // rate, reduction, deferral and IPI rate
  void DBEdit38Exit(TObject* Sender);
  void b_pesquisa_st_ipiClick(TObject* Sender);
  void DBEdit49Exit(TObject* Sender);
  void b_base_creditoClick(TObject* Sender);
  void DBEdit50Exit(TObject* Sender);
  void b_tipo_creditoClick(TObject* Sender);
  void DBEdit51Exit(TObject* Sender);
  void b_sit_pis_cofinsClick(TObject* Sender);
  void PisCofinsExit(TObject* Sender);  // PIS base, PIS rate, COFINS rate

  TPanel* Panel1 = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // ID_ESPECIE_GADO
  TSpeedButton* SpeedButton2 = nullptr;
  TDBText* DBTextEspecie = nullptr;
  TDBEdit* DBEdit5 = nullptr;  // CODIGO_UNIDADE_MEDIDA
  TSpeedButton* SpeedButton3 = nullptr;
  TDBText* DBTextUnidade = nullptr;
  TDBEdit* DBEdit2 = nullptr;  // QUANTIDADE
  TDBEdit* DBEdit3 = nullptr;  // VALOR_UNITARIO
  TDBEdit* DBEdit7 = nullptr;  // VALOR_TOTAL
  TGroupBox* GrTributacao = nullptr;
  TDBEdit* DBEdit4 = nullptr;  // NCM
  TDBEdit* DBEdit18 = nullptr;  // CODIGO_NATUREZA_OPERACAO
  TSpeedButton* b_cfop = nullptr;
  TDBText* DBTextNatureza = nullptr;
  TPageControl* PageControl4 = nullptr;
  TTabSheet* TabSheet10 = nullptr;
  TTabSheet* TabSheet12 = nullptr;
  TTabSheet* TabSheet13 = nullptr;
  TTabSheet* tbsReformaTributaria = nullptr;
  TDBEdit* DBEdit20 = nullptr;  // CODIGO_SITUACAO_TRIBUTARIA
  TSpeedButton* b_STributaria = nullptr;
  TDBText* DBTextSituacaoIcms = nullptr;
  TDBEdit* DBEdit6 = nullptr;   // ALIQUOTA_ICMS
  TDBEdit* DBEdit43 = nullptr;  // BASE_CALCULO_ICMS
  TDBEdit* DBEdit16 = nullptr;  // REDUCAO_BASE_ICMS
  TDBEdit* Edt_IcmsDiferido = nullptr;
  TDBEdit* DBEdit44 = nullptr;  // VALOR_ICMS_NFE
  TDBEdit* DBEdit38 = nullptr;  // SITUACAO_TRIBUTARIA_IPI
  TSpeedButton* b_pesquisa_st_ipi = nullptr;
  TDBText* DBTextSituacaoIpi = nullptr;
  TDBEdit* DBEdit8 = nullptr;   // ALIQUOTA_IPI_NFE
  TDBEdit* DBEdit47 = nullptr;  // BASE_CALCULO_IPI
  TDBEdit* DBEdit48 = nullptr;  // VALOR_IPI_NFE
  TDBEdit* DBEdit49 = nullptr;  // CODIGO_BASE_CREDITO_PISCOFINS
  TSpeedButton* b_base_credito = nullptr;
  TDBText* DBTextBaseCredito = nullptr;
  TDBEdit* DBEdit50 = nullptr;  // CODIGO_TIPO_CREDITO_PISCOFINS
  TSpeedButton* b_tipo_credito = nullptr;
  TDBText* DBTextTipoCredito = nullptr;
  TDBEdit* DBEdit51 = nullptr;  // SITUACAO_TRIBUTARIA_PIS
  TSpeedButton* b_sit_pis_cofins = nullptr;
  TDBText* DBTextSituacaoPisCofins = nullptr;
  TDBEdit* DBEdit52 = nullptr;  // BASE_CALCULO_PIS
  TDBEdit* DBEdit53 = nullptr;  // ALIQUOTA_PERCENTUAL_PIS
  TDBEdit* DBEdit54 = nullptr;  // ALIQUOTA_PERCENTUAL_COFINS
  TDBEdit* DBEdit55 = nullptr;  // CRED_PRESUMIDO_PISCOFINS
  TDBEdit* DBEdit56 = nullptr;  // VALOR_PIS_NFE
  TDBEdit* DBEdit57 = nullptr;  // VALOR_COFINS_NFE
  TAbaReformaTributaria* AbaReforma = nullptr;

  QString codigo_situacao_tributaria_old;
  QString codigo_situacao_tributaria_new;
  QString sit_trib_pis_cofins_old;
  QString sit_trib_pis_cofins_new;
  bool v_liberado_executar_calculo_reforma = false;
  bool vValidarConfiguracaoReforma = false;

private:
  TField* Campo(const char* nome) const;
  double Numero(const char* nome) const;
  QString Texto(const char* nome) const;
  bool Alterado(const char* nome) const;
  void PoeEmEdicao();
  void Recalcula(bool pergunta, bool atualiza);
  void DesmarcaLiberacoesIBSCBS(TObject* caixa);
};
