#pragma once
// What the bank registry's forms share: building controls, the search glyph, short queries
// on the module's connection and the refusal that keeps the row as it is.
#include <QToolButton>

#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace cadastro {

template <class T>
T* Cria(TComponent* dono, TWinControl* pai, const char* nome, int left, int top, int width, int height) {
  auto* c = new T(dono);
  if (nome) c->SetName(QString::fromLatin1(nome));
  c->SetParent(pai);
  c->SetBounds(left, top, width, height);
  return c;
}

inline TLabel* Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int left, int top, int width = 140) {
  auto* l = Cria<TLabel>(dono, pai, nullptr, left, top, width, 14);
  l->SetCaption(texto);
  return l;
}

// A search button with its glyph beside an edit; F3 in the edit presses it.
inline TSpeedButton* BotaoPesquisa(TComponent* dono, TWinControl* pai, const char* nome, TWinControl* campo) {
  auto* b = Cria<TSpeedButton>(dono, pai, nome, campo->Left() + campo->Width() + 2, campo->Top(), 23, 21);
  b->SetSearchGlyph();
  static_cast<QToolButton*>(b->Widget())->setToolButtonStyle(Qt::ToolButtonIconOnly);
  campo->OnKeyDown = [b](TObject*, Word& Key, TShiftState) {
    if (Key == VK_F3) b->Click();
  };
  return b;
}

inline TSpeedButton* Botao(TComponent* dono, TWinControl* pai, const char* nome, const QString& texto, int left, int top,
                           int width = 90) {
  auto* b = Cria<TSpeedButton>(dono, pai, nome, left, top, width, 25);
  b->SetCaption(texto);
  return b;
}

inline void Liga(TDataSource* ds, std::initializer_list<std::pair<TDataAware*, const char*>> campos) {
  for (const auto& [controle, campo] : campos) {
    controle->SetDataSource(ds);
    controle->SetDataField(QString::fromLatin1(campo));
  }
}

inline TColumn* Coluna(TDBGrid* g, const char* campo, const QString& titulo, int largura) {
  TColumn* c = g->Columns()->Add();
  c->SetFieldName(QString::fromLatin1(campo));
  c->Title()->SetCaption(titulo);
  c->SetWidth(largura);
  return c;
}

inline bool EmEdicao(const TDataSet* d) { return d && (d->State() == dsEdit || d->State() == dsInsert); }

inline std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

inline bool Vazio(const TField* f) { return !f || f->IsNull() || f->AsString().trimmed().isEmpty(); }

inline void Foca(TWinControl* c) {
  if (c && c->CanFocus()) c->SetFocus();
}

// The box, then the silent end that leaves the row as the user had it.
[[noreturn]] inline void Recusa(const QString& texto, TMsgDlgType tipo = mtInformation) {
  MessageDlg(texto, tipo, mbOK);
  Abort();
}

// Writes a cached change at once in its own transaction (or the one already open).
inline void GravaJa(TQuery& q) {
  TDatabase& db = q.Database();
  const bool propria = !db.InTransaction();
  if (propria) db.StartTransaction();
  try {
    if (EmEdicao(&q)) q.Post();
    q.ApplyUpdates();
    if (propria) db.Commit();
  } catch (...) {
    if (propria && db.InTransaction()) db.Rollback();
    throw;
  }
  q.CommitUpdates();
}

}  // namespace cadastro
