#pragma once
// Attachments of a payable title: the dialog that stores a file (up to 25 MB) with its
// description, the companions of the invoice page (the invoice's attachments and its due
// dates) and the fetch of a stored file into the user's private temporary folder.
#include "module/framework/C_DetailGrid5.h"
#include "module/framework/C_SingleForm.h"

#include <QByteArray>

class TDBEdit;
class TDBGrid;
class TDataSource;
class Variant;

class TF_Titulo_Pagar_Detalhe_Anexos : public TF_DetailGrid5 {
public:
  explicit TF_Titulo_Pagar_Detalhe_Anexos(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Detalhe_Anexos"); }

  void LigaDados(TDataSource* linhas);
  void FormShow(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  // The file-open dialog: the chosen path is kept, its bare name goes into NOME_ARQUIVO.
  void b_ArquivoClick(TObject* Sender);

  // The full path of the file chosen in this showing (empty when none was chosen).
  QString arquivoAnexado;
  TDBEdit* DBEdit1 = nullptr;  // NOME_ARQUIVO
  TSpeedButton* b_Arquivo = nullptr;
  TDBEdit* DBEdit2 = nullptr;  // DESCRICAO
};

class TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada : public TF_Single_Form {
public:
  explicit TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada"); }
  // Reopens the list for the invoice; true when it has rows.
  bool AbreNota(const Variant& SequencialNotaEntrada);
  TQuery* Q_Anexos = nullptr;
  TDBGrid* cxGrid1 = nullptr;

private:
  TDataSource* fonte_ = nullptr;
};

class TF_Titulo_Pagar_Vencimentos_Notas_Entrada : public TF_Single_Form5 {
public:
  explicit TF_Titulo_Pagar_Vencimentos_Notas_Entrada(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar_Vencimentos_Notas_Entrada() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Vencimentos_Notas_Entrada"); }
  void FormShow(TObject* Sender) override;
  double pb_Sequencial_Nota_Entrada = 0;
  TQuery* Q_Vencimentos = nullptr;
  TDBGrid* cxGrid1 = nullptr;

private:
  TDataSource* fonte_ = nullptr;
};

// The largest file accepted: 25 × 1,048,576 bytes.
inline constexpr qint64 kTamanhoMaximoAnexo = 26214400;

// The stored name as written: its last path component, the extension kept, the rest with every
// symbol of TrocaSimbolosArquivo (and control characters) as "_".
QString NomeAnexoTemporario(const QString& NomeArmazenado);
// Writes the bytes into "MORVELIN" of the user's temporary folder (private, not executable),
// never over another file; the path written, or empty with the reason in `Erro`.
QString GravaAnexoTemporario(const QString& NomeArmazenado, const QByteArray& Bytes, QString* Erro);
// Reads NOME_ARQUIVO and ARQUIVO of `Sql` (parameter :ID), writes the file and opens it with the
// desktop's program; a Portuguese box says what failed.
bool AbreAnexo(const QString& Sql, const Variant& Id);

extern TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos;
