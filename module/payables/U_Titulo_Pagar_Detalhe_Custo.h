#pragma once
// One share of a payable title's cost split ("Distribuição Financeira"), edited on the
// detail's Q_Custo_Titulo_Pagar: value, commitment (a ledger account under the unified chart),
// cost object, note and accounting history, with the split's totals beside it.
#include "module/framework/C_DetailGrid2.h"

class TPanel;
class TGroupBox;
class TDBEdit;
class TDBMemo;
class TDBText;
class TLabel;
class TDataSource;

class TF_Titulo_Pagar_Detalhe_Custo : public TF_DetailGrid2 {
public:
  explicit TF_Titulo_Pagar_Detalhe_Custo(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar_Detalhe_Custo() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Detalhe_Custo"); }

  // The share's controls on the detail's rows, the totals on its Q_Total_Custo.
  void LigaDados(TDataSource* linhas, TDataSource* totais);
  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  void B_GravaClick(TObject* Sender) override;
  // The account facts of a commitment (unified chart): fills, frees or clears the cost object.
  void verifica_conta_contabil(double codigo_empenho);
  // How many cost objects the account of the last commitment looked up has (0 without one).
  int ObjetosDaConta() const;
  void DBEdit2Exit(TObject* Sender);
  void DBEdit1Exit(TObject* Sender);
  void DBEdit3Exit(TObject* Sender);
  void b_empenhoClick(TObject* Sender);
  void b_ObjetoCustoClick(TObject* Sender);
  void b_HistoricoClick(TObject* Sender);

  TDBEdit* DBEdit4 = nullptr;  // VALOR
  TDBText* DBTextDistribuido = nullptr;
  TDBText* DBTextADistribuir = nullptr;
  TGroupBox* GroupBox1 = nullptr;  // Destino
  TLabel* Label2 = nullptr;
  TDBEdit* DBEdit2 = nullptr;  // CODIGO_EMPENHO
  TSpeedButton* b_empenho = nullptr;
  TDBText* DBTextEmpenho = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // CODIGO_OBJETO_CUSTO
  TSpeedButton* b_ObjetoCusto = nullptr;
  TDBText* DBTextObjetoCusto = nullptr;
  TLabel* lblContaContabil = nullptr;
  TDBMemo* DBMemo1 = nullptr;  // OBSERVACAO
  TPanel* pnlHistorico = nullptr;
  TDBEdit* DBEdit3 = nullptr;  // CODIGO_HISTORICO
  TSpeedButton* b_Historico = nullptr;
  TDBText* DBTextHistorico = nullptr;
  TQuery* Q_ContaContabil = nullptr;

  int plano_contas_unificado = 0;

private:
  bool Unificado() const { return plano_contas_unificado == 1; }
  void RotuloConta();
  TDataSource* totais_ = nullptr;
};

extern TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo;
