/*
 * Creates placed controls and tests row fields for the units that build the modality form, and
 * supplies the form's templates for finding a control by name and for noting which column it
 * shows.
 */
#pragma once
// What the modality form's own units share: building controls and reading the row.
#include <QString>

#include "module/payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace modalidade {

template <class T>
T* Cria(TComponent* dono, TWinControl* pai, const QString& nome, int left, int top, int width, int height) {
  // Only a control given a name can be found later by Ctl.
  auto* c = new T(dono);
  if (!nome.isEmpty()) c->SetName(nome);
  c->SetParent(pai);
  c->SetBounds(left, top, width, height);
  return c;
}

inline QString N(const char* t) { return QString::fromUtf8(t); }

// A missing field counts as empty too.
inline bool Vazio(const TField* f) { return !f || f->IsNull() || f->AsString().trimmed().isEmpty(); }

}  // namespace modalidade

template <class T>
T* TF_Titulo_Pagar_Detalhe_Modalidade::Ctl(const char* nome) const {
  // A wrong type fails like a missing name, so callers need no null test.
  T* c = dynamic_cast<T*>(FindComponent(QString::fromLatin1(nome)));
  if (!c) throw Exception(QStringLiteral("Controle ausente no formulário de modalidade: ") + QString::fromLatin1(nome));
  return c;
}

template <class T>
T* TF_Titulo_Pagar_Detalhe_Modalidade::Dado(T* c, const char* campo) {
  // The two lists pair by index, and the column's pointer is kept, not its text.
  ligados_.push_back(c);
  campos_.push_back(campo);
  return c;
}
