#pragma once
// TX2 text: the line list the document builders write and the document server reads.
// One writer for every builder, so the syntax lives in one place.
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace edoc::tx2 {

// One column of a tag query's row: its name (the field id) and its value, null when absent.
struct TColuna {
  QString nome;
  std::optional<QString> valor;
};
using TLinha = std::vector<TColuna>;
using TLinhas = std::vector<TLinha>;

// The row writer: one "name=value" line per non-null column, every column but the last
// (the row's key); the value made one line and trimmed. A blank value gives "name=".
void adicionarTags(QStringList& lista, const TLinha& linha);

// "INCLUIRPARTE=" + group, the row's fields, "SALVARPARTE=" + group.
void adicionarParte(QStringList& lista, const QString& grupo, const TLinha& linha);
// The same block for every row.
void adicionarPartes(QStringList& lista, const QString& grupo, const TLinhas& linhas);

// The value of the first line named `campo` (ids compared without case), if any.
std::optional<QString> valorCampo(const QStringList& lista, const QString& campo);
// Removes every line named `campo`.
void removerCampo(QStringList& lista, const QString& campo);

// The lot: every document's lines in order, joined by CR LF.
QString textoLote(const std::vector<QStringList>& documentos);

}  // namespace edoc::tx2
