#pragma once
// One line of the invoice's financial cost distribution, edited on the header's
// Q_DistribuicaoCusto: value, commitment (a ledger account under the unified chart), cost object
// and account, with the header's running totals beside it.
#include "module/framework/C_DetailGrid2.h"

class TPanel;
class TGroupBox;
class TDBEdit;
class TDBText;
class TLabel;
class TDataSource;

class TF_NotasEntradaDetalheCusto : public TF_DetailGrid2 {
public:
  explicit TF_NotasEntradaDetalheCusto(TComponent* AOwner = nullptr);
  ~TF_NotasEntradaDetalheCusto() override;
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalheCusto"); }

  // The line's controls on the header's distribution, the totals on its Q_Total_Custo.
  void LigaDados(TDataSource* linhas, TDataSource* totais);

  void FormShow(TObject* Sender) override;
  // The account of a commitment under the unified chart: fills Q_ContaContabil and fills,
  // frees or clears the line's cost object.
  void verifica_conta_contabil(double codigo_empenho);
  void DBEdit2Exit(TObject* Sender);
  void DBEdit1Exit(TObject* Sender);
  void DBEdit3Exit(TObject* Sender);
  void b_empenhoClick(TObject* Sender);
  void b_ObjetoCustoClick(TObject* Sender);
  void b_ContaContabilClick(TObject* Sender);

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
  TPanel* Panel1 = nullptr;
  TDBEdit* DBEdit3 = nullptr;  // CONTA
  TSpeedButton* b_ContaContabil = nullptr;
  TDBText* DBTextConta = nullptr;
  TQuery* Q_ContaContabil = nullptr;
  TQuery* Q_ConsultaConta = nullptr;

  int plano_contas_unificado = 0;
  bool vchecaFormShow = false;

private:
  TField* Campo(const char* nome) const;
  bool Unificado() const { return plano_contas_unificado == 1; }
  void ContaDoEmpenho();
};
