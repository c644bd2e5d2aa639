#pragma once
// What the document-model printer's two units share: its run-time datasets and row sources,
// the report it built and the office program's run.
#include <QString>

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

}  // namespace imprimedoc

struct TF_ImprimeDocumento::Proprios {
  TQuery Q_Reports, qryParametros;
  // "RBqry_" / "RBds_" / "RBpp_" + NOME, upper-case keys.
  std::map<QString, std::unique_ptr<TQuery>> consultas;
  std::map<QString, std::unique_ptr<TDataSource>> fontes;
  std::map<QString, std::unique_ptr<rpt::RowSource>> pipelines;
  std::unique_ptr<TppReport> relatorio;
  // The office program while a run uses it, and the profile its conversions share.
  QString programa;
  QString perfil;
  bool iniciado = false;
};
