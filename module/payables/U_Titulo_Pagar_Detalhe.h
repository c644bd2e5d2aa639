#pragma once
// The payable title's detail and the payment-date dialog as far as the browse and the
// title's rules reach them: the detail's mode flag, installment button, cost rows, origin
// choice, company, species and discount-date edits and sales-order caption; the dialog's
// company queries. Their own screens fill them in.
#include "module/framework/C_DetailGrid2.h"
#include "platform/ui/Forms.h"

class TQuery;
class TSpeedButton;
class TRadioGroup;
class TDBEdit;
class TLabel;
class TButton;

class TF_Titulo_Pagar_Detalhe : public TF_DetailGrid2 {
public:
  explicit TF_Titulo_Pagar_Detalhe(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar_Detalhe() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Detalhe"); }

  // Rebuilds the cost split of an invoice-linked title; its own screen brings the work.
  void GeraCustoTituloPagar() {}
  // Locks the origin choice of a manual title; its own screen brings the rule.
  void desabilita_origem_avulso() {}
  // The origin letter of each item of RG_Origem, in order.
  static QString LetraOrigem(int item);
  int ItemOrigem(const QString& caption) const;

  // 1: the title is opened for change; 0: consultation.
  int AtivaOuDesativa = 1;
  // Set while the title is an advance paid to the supplier.
  bool AdiantamentoFornecedorDetalhe = false;
  TSpeedButton* b_parcela = nullptr;
  TQuery* Q_Custo_Titulo_Pagar = nullptr;
  TQuery* Q_Total = nullptr;
  TRadioGroup* RG_Origem = nullptr;
  TDBEdit* DBEdit15 = nullptr;       // company
  TButton* B_Empresa = nullptr;
  TDBEdit* DBEdit2 = nullptr;        // species code
  TDBEdit* DBDateEdit4 = nullptr;    // discount limit date
  TDBEdit* DBDateEdit1 = nullptr;    // issue date
  TLabel* lbl_ordem_venda = nullptr;

private:
  struct Proprios;
  Proprios* proprios_ = nullptr;
};

class TF_Titulo_Pagar_DataPagamento : public TForm {
public:
  explicit TF_Titulo_Pagar_DataPagamento(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar_DataPagamento() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_DataPagamento"); }

  TQuery* Q_Empresa_Report = nullptr;
  TQuery* Q_Firma = nullptr;

private:
  struct Proprios;
  Proprios* proprios_ = nullptr;
};

extern TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe;
extern TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento;
