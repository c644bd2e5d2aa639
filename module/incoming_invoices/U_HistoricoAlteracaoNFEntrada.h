/*
 * Lists the changes of one invoice: the caller sets its key, then shows the form, and showing it
 * runs the query.
 */
#pragma once
// The change history of one incoming invoice, opened from the browse.
#include "module/framework/C_SingleForm.h"

#include <memory>

class TQuery;
class TDataSource;
class TDBGrid;

class TF_HistoricoAlteracaoNFEntrada : public TF_Single_Form {
public:
  explicit TF_HistoricoAlteracaoNFEntrada(TComponent* AOwner = nullptr);
  ~TF_HistoricoAlteracaoNFEntrada() override;
  QString ClassName() const override { return QStringLiteral("TF_HistoricoAlteracaoNFEntrada"); }

  void SetSequencialNota(double Valor) { sequencialNota_ = Valor; }
  void FormShow(TObject* Sender) override;

  // These two pointers borrow members of dados_ and must not be deleted.
  TQuery* Q_Historico = nullptr;
  TDataSource* DS_Historico = nullptr;
  TDBGrid* DBGrid1 = nullptr;

private:
  double sequencialNota_ = 0;
  struct Dados;
  std::unique_ptr<Dados> dados_;
};
