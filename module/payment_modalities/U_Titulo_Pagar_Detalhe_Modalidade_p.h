/*
 * Creates the form's controls and finds them again later. Cria makes a control, and Fluxo uses it
 * to place panels in rows, remembering the next free place between calls. Ctl then fetches a
 * control by name and type, and Dado pairs a control with its field. Vazio gives one meaning to an
 * empty field.
 */
#pragma once
// What the modality form's own units share: building controls and reading the row.
#include <QString>

#include <algorithm>

#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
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
  auto* c = new T(dono);
  if (!nome.isEmpty()) c->SetName(nome);
  c->SetParent(pai);
  c->SetBounds(left, top, width, height);
  return c;
}

// Places controls left to right in rows across a sub-page.
class Fluxo {
public:
  Fluxo(TComponent* dono, TWinControl* pai) : dono_(dono), pai_(pai) {}
  // A borderless panel of the given size at the next place.
  TPanel* Painel(const QString& nome, int w, int h) {
    // 760 is the right limit. After a panel 400 wide at 8 the next place is 414, and 414 + 400 =
    // 814 starts a new row.
    if (x_ + w > 760) Quebra();
    auto* p = Cria<TPanel>(dono_, pai_, nome, x_, y_, w, h);
    p->SetBevelOuter(bvNone);
    x_ += w + 6;
    alt_ = std::max(alt_, h);
    return p;
  }
  void Quebra() {
    // Already at the start of a row: a second break adds no gap, and a panel wider than 752 stays
    // on this row.
    if (x_ == 8) return;
    x_ = 8;
    y_ += alt_ + 4;
    alt_ = 0;
  }
  TComponent* dono() const { return dono_; }
  TWinControl* pai() const { return pai_; }

private:
  TComponent* dono_;
  TWinControl* pai_;
  int x_ = 8, y_ = 6, alt_ = 0;
};

inline QString N(const char* t) { return QString::fromUtf8(t); }

inline bool Vazio(const TField* f) { return !f || f->IsNull() || f->AsString().trimmed().isEmpty(); }

}  // namespace modalidade

template <class T>
T* TF_Titulo_Pagar_Detalhe_Modalidade::Ctl(const char* nome) const {
  T* c = dynamic_cast<T*>(FindComponent(QString::fromLatin1(nome)));
  // A missing control and one of another type both end here, as the cast gives null for either.
  if (!c) throw Exception(QStringLiteral("Controle ausente no formulário de modalidade: ") + QString::fromLatin1(nome));
  return c;
}

template <class T>
T* TF_Titulo_Pagar_Detalhe_Modalidade::Dado(T* c, const char* campo) {
  // Both lists grow together, so a control and its field share one index.
  ligados_.push_back(c);
  campos_.push_back(campo);
  return c;
}
