#pragma once
// "Valores não retidos por Processos Administrativos/Judiciais": the process rows of an item's
// principal or additional withholding, each written to the database as it is changed.
#include "module/framework/C_SingleForm.h"

#include <memory>

class TQuery;
class TUpdateSQL;
class TDataSource;
class TDataSet;
class TDBGrid;

class TF_Nota_Entrada_Detalhe_Item_Processos : public TF_Single_Form5 {
public:
  TF_Nota_Entrada_Detalhe_Item_Processos(TComponent* AOwner, double pCodigoEmpresa, const QString& pTipo,
                                         double pSequencialItemEntrada);
  ~TF_Nota_Entrada_Detalhe_Item_Processos() override;
  QString ClassName() const override { return QStringLiteral("TF_Nota_Entrada_Detalhe_Item_Processos"); }

  void FormShow(TObject* Sender) override;
  void B_SairClick(TObject* Sender) override;
  void btnAdicionaClick(TObject* Sender);
  void btnExcluiClick(TObject* Sender);
  void btnProcessoClick(TObject* Sender);
  void qryItemProcessoNewRecord(TDataSet* DataSet);
  void qryItemProcessoBeforePost(TDataSet* DataSet);
  void qryItemProcessoAfterOpen(TDataSet* DataSet);
  // The sum of "Valor Retido" over every row.
  double valorTotalDosProcessos();

  double FCodigoEmpresa = 0;
  QString FTipo;
  double FSequencialItemEntrada = 0;

  TSpeedButton* btnAdiciona = nullptr;
  TSpeedButton* btnExclui = nullptr;
  TSpeedButton* btnProcesso = nullptr;  // the search of the row's process
  TDBGrid* grdProcessos = nullptr;
  std::unique_ptr<TQuery> qryItemProcesso;
  std::unique_ptr<TUpdateSQL> updItemProcesso;
  std::unique_ptr<TDataSource> dsItemProcesso;
};
