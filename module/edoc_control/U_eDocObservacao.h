#pragma once
// The observations editor ("Observações"): the free text of the document the manager shows,
// written to every document of the manager's selection in one transaction.
#include "module/framework/C_DetailGrid5.h"

class TDatabase;
class TDataSource;
class TDBMemo;
class TQuery;
class IImplementsEdoc;

class TF_eDocObservacao : public TF_DetailGrid5 {
public:
  explicit TF_eDocObservacao(TComponent* AOwner = nullptr);
  ~TF_eDocObservacao() override;
  QString ClassName() const override { return QStringLiteral("TF_eDocObservacao"); }

  // In the order the managers call them.
  void prc_set_situacaoDocumento(const QString& p_situacao);
  void prc_set_tipoObservacao(const QString& p_tipoObservacao);
  void prc_set_database(TDatabase* p_database);
  void prc_set_dsObservacoes(TDataSource* p_dataSource);  // also binds the memo
  void prc_set_telaEdoc(IImplementsEdoc* p_telaEdoc);

  void FormShow(TObject* Sender) override;
  void B_GravaClick(TObject* Sender) override;
  void gravaObservacoes();
  void gravarObservacaoEntrada(TQuery& Q_Notas);
  void gravarObservacaoSaida(TQuery& Q_Notas);
  void gravarObservacaoCTe(TQuery& Q_Notas);

  TDBMemo* DBMemo1 = nullptr;

private:
  // One update per selected document, all in one transaction; `documento` names the kind
  // in the question ("NFe", "CTe").
  void gravar(TQuery& Q_Notas, const QString& documento, const QString& sql, const char* chave);
  QString _situacao;
  QString _tipoObservacao;
  TDatabase* _database = nullptr;
  IImplementsEdoc* _telaEdoc = nullptr;
  TDataSource* _dataSource = nullptr;
};
