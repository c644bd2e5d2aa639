#pragma once
// The link of a freight invoice to a goods invoice whose freight it carries, edited on the
// header's Q_Frete_Nota: the goods invoice is found by its supplier and number at save.
#include "module/framework/C_DetailGrid2.h"

class TDBEdit;
class TDBText;
class TDataSource;

class TF_NotasEntradaFrete : public TF_DetailGrid2 {
public:
  explicit TF_NotasEntradaFrete(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaFrete"); }

  void LigaDados(TDataSource* ds);

  void FormShow(TObject* Sender) override;
  void B_GravaClick(TObject* Sender) override;
  void b_fornecedorClick(TObject* Sender);
  void DBEdit1Exit(TObject* Sender);
  // The goods invoice of the typed number for the row's supplier and the invoice's company.
  void ObtemSequencialNota();

  TDBEdit* DBEdit1 = nullptr;  // CODIGO_FORNECEDOR
  TSpeedButton* b_fornecedor = nullptr;
  TDBText* DBTextFornecedor = nullptr;  // RAZAO_SOCIAL
  TDBEdit* DBEdit2 = nullptr;  // NOTA_ENTRADA
};
