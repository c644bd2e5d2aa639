#pragma once
// What the document-model printer's two units share: its run-time datasets and row sources,
// the report it built and the office program's run.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "module/framework/U_Preview.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "platform/data/DBTables.h"
#include "platform/report/RowSource.h"

namespace imprimedoc {

// A non-lookup statement of a model, main ones first.
struct Comando {
  QString nome;
  QString sql;
  QString master;  // the master statement's NOME; empty for a main statement
};

// The bytes a model row keeps (a blob; text as UTF-8).
inline QByteArray BytesDo(TField* f) {
  if (auto* b = dynamic_cast<TBlobField*>(f)) return b->AsBytes();
  return f->AsString().toUtf8();
}

// Reads the model's non-lookup statements as the datasets are made and released.
std::vector<Comando> Comandos(int modelo);

inline const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");
inline const QString kAviso = QStringLiteral(".:: Aviso ::.");

// The boxes of the word-processor engine.
void SemEditor();
void SemAcesso();
void Concluido();

// The rows of a run-time dataset for a report: opened when first read; a detail statement
// takes its bind values from its master's current row each time its rows are read.
std::unique_ptr<rpt::RowSource> NovaFonteConsulta(TQuery& q, TQuery* master);
// The binds of a detail statement from its master's current row.
void VinculaMestre(TQuery& detalhe, TQuery& mestre);

// The word-processor engine of the document models: the office program found and started,
// a template written to the temporary folder, copies filled from rows, the copies as PDF,
// shown as one file or sent to the print queue with its wait, the program let go.
class EditorOffice {
public:
  // "OPENOFFICE" when the office program answers, else "NENHUM".
  QString Detecta();
  // Prepares a run (the box "Não foi possível iniciar o OpenOffice." when it cannot); false then.
  bool Inicia();
  void Fecha();
  bool Iniciado() const { return iniciado_; }
  // The template's bytes written as `nome` (its file name only) in `pasta`; .doc and .rtf
  // become .odt. The path filled from; raises Exception on failure.
  QString GravaModelo(const QByteArray& bytes, const QString& nome, const QString& pasta);
  // Copy k of a template: its name with k before the extension, beside it (the old copy gone).
  static QString Copia(const QString& modelo, int k);
  // One filled copy per row of `q` (from the first); the copy counter runs on across calls.
  static void PreencheLinhas(const QString& arquivo, TQuery& q, int& k, QStringList& copias);
  // Each copy as PDF beside it; empty when one fails.
  QStringList ComoPdf(const QStringList& copias) const;
  // The PDFs merged into one named after the first copy, opened with the viewer; its path.
  static QString Mostra(const QStringList& pdfs, const QStringList& copias);
  // The filled copies opened, in order, in one visible run of the office program found, for the
  // user to edit; the run is the user's and is never closed from here. False when it cannot start.
  bool Edita(const QStringList& copias) const;
  // Each PDF to the queue (empty: the default one) with `copias` copies, each followed by the
  // wait for the queue to empty, bounded by ESPERA_IMPRESSAO_DOCUMENTO seconds; a failing copy
  // does not stop the others.
  static void Imprime(const QStringList& pdfs, const QString& fila, int copias, const std::function<void(int)>& aguardar);

private:
  QString programa_;
  QString perfil_;
  bool iniciado_ = false;
};

}  // namespace imprimedoc

struct TF_ImprimeDocumento::Proprios {
  TQuery Q_Reports, qryParametros;
  // "RBqry_" / "RBds_" / "RBpp_" + NOME, upper-case keys.
  std::map<QString, std::unique_ptr<TQuery>> consultas;
  std::map<QString, std::unique_ptr<TDataSource>> fontes;
  std::map<QString, std::unique_ptr<rpt::RowSource>> pipelines;
  std::unique_ptr<TppReport> relatorio;
  imprimedoc::EditorOffice editor;
};
