#pragma once
// Finding the lines a screen looks for in its own statement ("/* Clausula WHERE */",
// "where", "order by"...) where they are statement text: never inside a quoted literal,
// a quoted name or another comment, so a value the user typed cannot move a cut.

#include <QString>

class TStringList;

namespace textosql {

// First position of `marca` in `sql` at or after `desde` outside literals and comments;
// -1 when none. A marker that is itself a comment is found where that comment starts. A
// marker starting or ending with a letter must stand as a word.
int Procura(const QString& sql, const QString& marca, Qt::CaseSensitivity cs = Qt::CaseSensitive, int desde = 0);
// True when `marca` occurs in `sql` outside literals and comments.
bool Contem(const QString& sql, const QString& marca, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// The last line (not before `primeira`) holding `marca` outside literals and comments, the
// lines read as one text so a literal may span them; -1 when none.
int UltimaLinha(const QStringList& linhas, const QString& marca, int primeira = 0);
int UltimaLinha(const TStringList& linhas, const QString& marca, int primeira = 0);

}  // namespace textosql
