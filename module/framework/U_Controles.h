#pragma once
// What screens of several folders build their tabs with: controls, the search glyph, data
// binding, refusals and queries on the module's connection. No form is included here.
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

namespace abas {

template <class T>
T* Cria(TComponent* dono, TWinControl* pai, const char* nome, int left, int top, int width, int height) {
  auto* c = new T(dono);
  c->SetName(QString::fromLatin1(nome));
  c->SetParent(pai);
  c->SetBounds(left, top, width, height);
  return c;
}

inline TLabel* Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int left, int top, int width = 120) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetBounds(left, top, width, 14);
  return l;
}

// The magnifier the search buttons show, without a caption beside it.
inline void Lupa(TSpeedButton* b) {
  b->SetSearchGlyph();
  static_cast<QToolButton*>(b->Widget())->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// A search button with its glyph beside an edit; F3 in the edit presses it (only while enabled
// when `soHabilitado`).
inline TSpeedButton* BotaoPesquisa(TComponent* dono, TWinControl* pai, const char* nome, TWinControl* campo,
                                   bool soHabilitado) {
  auto* b = Cria<TSpeedButton>(dono, pai, nome, campo->Left() + campo->Width() + 2, campo->Top(), 23, 21);
  Lupa(b);
  campo->OnKeyDown = [b, soHabilitado](TObject*, Word& Key, TShiftState) {
    if (Key == VK_F3 && (!soHabilitado || b->Enabled())) b->Click();
  };
  return b;
}

// Binds each data-aware control to its field of `ds`.
inline void Liga(TDataSource* ds, std::initializer_list<std::pair<TDataAware*, const char*>> campos) {
  for (const auto& [controle, campo] : campos) {
    controle->SetDataSource(ds);
    controle->SetDataField(QString::fromLatin1(campo));
  }
}

inline bool EmEdicao(const TDataSet* d) { return d && (d->State() == dsEdit || d->State() == dsInsert); }

// A value chosen in a search goes into the edit's field and its exit runs as if the user left it.
inline void Escolhido(TQuery* tabela, TDBEdit* campo, const Variant& v) {
  if (VarIsNull(v)) return;
  if (!EmEdicao(tabela)) tabela->Edit();
  tabela->FieldByName(campo->DataField())->SetValue(v);
  if (campo->OnExit) campo->OnExit(campo);
}

inline std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// A refused value: the box, then the silent end that keeps the focus in the field.
[[noreturn]] inline void Recusa(const QString& texto, TMsgDlgType tipo = mtWarning) {
  MessageDlg(texto, tipo, mbOK);
  Abort();
}

inline void Foca(TWinControl* c) {
  if (c && c->CanFocus()) c->SetFocus();
}

// Writable white (or the line editors' window colour), or locked with the menu colour.
inline void Libera(TWinControl* c, bool sim, TColor cor = clWindow) {
  c->SetEnabled(sim);
  c->SetColor(sim ? cor : clMenu);
}

inline bool Vazio(const TField* f) { return !f || f->IsNull() || f->AsString().trimmed().isEmpty(); }

inline int Inteiro(const Variant& v) { return VarIsNull(v) || VarIsEmpty(v) ? 0 : StrToIntDef(VarToStr(v).trimmed(), 0); }

// Accounts (CC) of the company (:codigo_empresa) or of a company it is a branch of.
inline const QString kEmpresaOuMatriz = QStringLiteral(
    "(CC.CODIGO_EMPRESA = :codigo_empresa OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM TAVRO_FIS.FILIAL F\n"
    "                                                          WHERE F.CODIGO_EMPRESA_FILIAL = :codigo_empresa))");

// A field of a line read as a number (absent or null: 0) or as text (absent: empty).
inline double NumeroDe(const TDataSet* d, const char* nome) {
  const TField* f = d ? d->FindField(QString::fromLatin1(nome)) : nullptr;
  return f && !f->IsNull() ? f->AsFloat() : 0;
}
inline QString TextoDe(const TDataSet* d, const char* nome) {
  const TField* f = d ? d->FindField(QString::fromLatin1(nome)) : nullptr;
  return f ? f->AsString() : QString();
}

// The code column is the result and the description the default search column.
Variant LinhaPesquisa(const QString& sql);

}  // namespace abas
