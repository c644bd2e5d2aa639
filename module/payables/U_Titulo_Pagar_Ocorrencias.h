#pragma once
// Occurrences of a payable title: the dialog that records one (kind, complement prepared by the
// kind, note) on the detail's Q_HistoricoOcorrencia, and the read-only note viewer.
#include "module/framework/C_DetailGrid2.h"
#include "module/framework/C_SingleForm.h"

class TDBEdit;
class TDBText;
class TDBMemo;
class TMaskEdit;
class TMemo;
class TLabel;
class TDataSource;
class Variant;

class TF_Titulo_Pagar_Detalhe_Ocorrencia : public TF_DetailGrid2 {
public:
  explicit TF_Titulo_Pagar_Detalhe_Ocorrencia(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Detalhe_Ocorrencia"); }

  void LigaDados(TDataSource* linhas);
  void FormShow(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  // Leaving "Ocorrência": the kind's permission, its description and the complement entry.
  void DBEdit2Exit(TObject* Sender);
  void b_OcorrenciaClick(TObject* Sender);

  TDBText* DBTextData = nullptr;
  TDBEdit* DBEdit2 = nullptr;  // ID_OCORRENCIA_PAGAR
  TSpeedButton* b_Ocorrencia = nullptr;
  TDBText* DBTextDescricao = nullptr;
  TMaskEdit* edtComplemento = nullptr;
  TDBMemo* DBMemo1 = nullptr;  // OBSERVACAO

private:
  // The kind the entry was prepared for: leaving the edit again keeps what was typed.
  QString tipoPreparado_;
};

class TF_Titulo_Pagar_Ocorrencia : public TF_Single_Form5 {
public:
  explicit TF_Titulo_Pagar_Ocorrencia(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Ocorrencia"); }
  TMemo* Memo1 = nullptr;
};

// PERMISSAO_USUARIO of the kind for the connected user (0 for no kind).
int PermissaoOcorrencia(const Variant& IdOcorrencia);
// The refusal box of a kind the user may not use; `descricao` empty gives the deletion's text.
void RecusaPermissaoOcorrencia(const QString& descricao, bool exclusao);

// A rebate's complement as the database reads it ("150,50" from "150,50" or "150.50"), or an
// empty text when it is no amount.
QString ValorAbatimento(const QString& Complemento);
// Stops with a box naming the occurrence when a stored rebate of the titles `Titulos` (a
// statement of their keys) is no amount the database reads.
void ConfereAbatimentos(const QString& Titulos, const Variant& Chave);

extern TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia;
extern TF_Titulo_Pagar_Ocorrencia* F_Titulo_Pagar_Ocorrencia;
