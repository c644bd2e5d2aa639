#pragma once
// One share of an item's cost-object split ("Detalhes da Distribuição Financeira"), edited on
// the item editor's Q_Objeto_Custo_Empenho: value, cost object, asset and commitment (a ledger
// account under the unified chart), with the item's split totals beside them.
#include "module/framework/C_DetailGrid2.h"

class TPanel;
class TGroupBox;
class TDBEdit;
class TDBText;
class TLabel;
class TDataSource;
class TF_NotasEntradaDetalheItem;

class TF_NotasEntradaDetalheItemObjetoCustoDetalhe : public TF_DetailGrid2 {
public:
  explicit TF_NotasEntradaDetalheItemObjetoCustoDetalhe(TF_NotasEntradaDetalheItem* AOwner);
  ~TF_NotasEntradaDetalheItemObjetoCustoDetalhe() override;
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalheItemObjetoCustoDetalhe"); }

  void LigaDados(TDataSource* parcelas, TDataSource* totais);

  void FormShow(TObject* Sender) override;
  void b_objeto_custoClick(TObject* Sender);
  void b_empenhoClick(TObject* Sender);
  void b_equipamentoClick(TObject* Sender);
  void DBEdit1Exit(TObject* Sender);
  void DBEdit2Exit(TObject* Sender);
  void DBEdit4Exit(TObject* Sender);
  void DBEdit3Exit(TObject* Sender);  // Atualiza_Valores
  void Atualiza_Valores();
  // The account of a commitment: fills Q_ContaContabil and fills, frees or clears the cost object.
  void verifica_conta_contabil(double codigo_empenho);
  bool MaterialCombustivel();
  bool Unificado() const { return plano_contas_unificado == 1; }

  TDBEdit* DBEdit3 = nullptr;  // VALOR
  TDBText* DBTextDistribuido = nullptr;
  TDBText* DBTextADistribuir = nullptr;
  TGroupBox* GroupBox1 = nullptr;  // Destino
  TPanel* pnlObjetoCusto = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // CODIGO_OBJETO_CUSTO
  TSpeedButton* b_objeto_custo = nullptr;
  TDBText* DBTextObjetoCusto = nullptr;
  TPanel* pnlbem = nullptr;
  TDBEdit* DBEdit4 = nullptr;  // CODIGO_BEM
  TSpeedButton* b_equipamento = nullptr;
  TDBText* DBTextBem = nullptr;
  TPanel* pnlEmpenho = nullptr;
  TLabel* LabelEmpenho = nullptr;
  TDBEdit* DBEdit2 = nullptr;  // CODIGO_EMPENHO
  TSpeedButton* b_empenho = nullptr;
  TDBText* DBTextEmpenho = nullptr;
  TGroupBox* GroupBox2 = nullptr;  // Frotas
  TDBEdit* DBEditCombustivel = nullptr;  // QUANTIDADE_COMBUSTIVEL
  TDBEdit* edtKMAtual = nullptr;        // KM_ATUAL
  TQuery* Q_ContaContabil = nullptr;
  TQuery* Q_INFORMAR_EQUIPAMENTO = nullptr;
  TQuery* Q_ObjCusto = nullptr;

  int plano_contas_unificado = 0;

private:
  TField* Campo(const char* nome) const;
  double Codigo(const char* nome) const;
  TF_NotasEntradaDetalheItem* item_;
};
