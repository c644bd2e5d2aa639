#pragma once
// Construction pieces the search dialogs share.
#include "platform/data/DBTables.h"
#include "platform/ui/Forms.h"

#include <QString>
#include <QStringList>

namespace pesquisa {

// A component of the form, named and placed on `parent`.
template <class T>
T* Cria(TForm* form, const char* name, TWinControl* parent) {
  auto* c = new T(form);
  c->SetName(QString::fromLatin1(name));
  c->SetParent(parent);
  return c;
}

// A captioned button of the form at the given place.
template <class T>
T* Botao(TForm* form, const char* name, TWinControl* parent, const QString& caption, int left, int top, int width,
         int height) {
  auto* b = Cria<T>(form, name, parent);
  b->SetCaption(caption);
  b->SetBounds(left, top, width, height);
  return b;
}

// The operators of the find dialogs, the start of the text first.
inline QStringList OperadoresDeLocalizar() {
  return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
          QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
          QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

// Closes the query however the dialog ends.
struct FechaAoSair {
  TQuery& q;
  ~FechaAoSair() { q.Close(); }
};

}  // namespace pesquisa
