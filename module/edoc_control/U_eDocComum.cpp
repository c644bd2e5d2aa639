/*
 * Runs small parameterised statements on "Data_Base" and builds the controls of the managers'
 * forms. Each statement gets a query of its own that ends with the call, so no cursor or parameter
 * carries over to the next. Writes go through Executa, either directly or by way of Escreve, which
 * puts the failing step in front of the error. The builders return plain pointers, but the
 * component passed as owner frees the controls.
 */
#include "module/edoc_control/U_eDocComum.h"

#include "module/edoc_control/U_ValorConsulta.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace edocbd {

// An unknown column reads as empty too, so the caller cannot tell it from a blank value or a
// closed query.
QString Campo(const TDataSet* q, const char* nome) {
  if (!q || !q->Active() || q->IsEmpty()) return {};
  const TField* f = q->FindField(QString::fromLatin1(nome));
  return f ? f->AsString() : QString();
}

// The first column of the first row of a statement, Null when it gives no row.
Variant Valor(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  // Recusa makes a parameter name the statement lacks raise instead of being skipped.
  return edoc::consulta::PrimeiroValor(QStringLiteral("Data_Base"), sql, params, edoc::consulta::Ausente::Recusa);
}

// Runs a statement or block on the module's database.
void Executa(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q.ExecSQL();
}

void Escreve(const QString& erro, const QString& sql, Parametros params) {
  try {
    Executa(sql, params);
  } catch (const EAbort&) {
    // EAbort is itself an Exception, so it is caught first; wrapped below, a silent abort would
    // become an ordinary error.
    throw;
  } catch (const Exception& e) {
    // The new exception is a plain Exception: callers get the joined text but no longer the
    // database error's own class.
    throw Exception(erro + e.Message());
  }
}

bool Vazia(const TQuery* q) { return !q || !q->Active() || q->IsEmpty(); }

// The page the user sees: its tab is shown and it is the active one.
bool PaginaMostrada(const TTabSheet* t) { return t->TabVisible() && t->PageControl()->ActivePage() == t; }

}  // namespace edocbd

namespace edoctela {

TPanel* Painel(TComponent* dono, TWinControl* pai, const char* nome, TAlign a, int tamanho) {
  auto* p = new TPanel(dono);
  p->SetName(QString::fromLatin1(nome));
  p->SetParent(pai);
  p->SetAlign(a);
  // alLeft with 200 sets the width to 200, alTop with 40 sets the height to 40, and 0 skips both.
  if (tamanho && (a == alLeft || a == alRight)) p->SetWidth(tamanho);
  else if (tamanho) p->SetHeight(tamanho);
  p->SetCaption({});
  return p;
}

TLabel* Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int x, int y, int w) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  // Turned off before the bounds are set, so the label keeps the width w whatever its text.
  l->SetAutoSize(false);
  l->SetBounds(x, y, w, 16);
  return l;
}

TButton* Botao(TComponent* dono, TWinControl* pai, const char* nome, const QString& legenda, int x, int y, int w) {
  auto* b = new TButton(dono);
  b->SetName(QString::fromLatin1(nome));
  b->SetParent(pai);
  b->SetCaption(legenda);
  b->SetBounds(x, y, w, 25);
  return b;
}

TGroupBox* Grupo(TComponent* dono, TWinControl* pai, const char* nome, const QString& legenda) {
  auto* g = new TGroupBox(dono);
  g->SetName(QString::fromLatin1(nome));
  g->SetParent(pai);
  g->SetCaption(legenda);
  return g;
}

TMemo* MemoFalhaComunicacao(TComponent* dono, TWinControl* pai) {
  auto* m = new TMemo(dono);
  m->SetName(QStringLiteral("MemoMensagemFalhaComunicacao"));
  m->SetParent(pai);
  m->SetAlign(alClient);
  m->SetReadOnly(true);
  m->SetWordWrap(true);
  m->Font()->SetColor(clRed);
  return m;
}

TTabSheet* Pagina(TComponent* dono, TPageControl* paginas, const char* nome, const QString& legenda) {
  auto* t = new TTabSheet(dono);
  t->SetName(QString::fromLatin1(nome));
  t->SetPageControl(paginas);
  t->SetCaption(legenda);
  return t;
}

void MensagemFalhaComunicacao(TMemo* m, const QString& texto) {
  // 99 characters still take the large style, 100 the small one. Both branches set size, style and
  // alignment, because the memo keeps those of the previous message.
  if (texto.size() > 99) {
    m->Lines()->SetText(texto);
    m->Font()->SetSize(8);
    m->Font()->SetStyle(0);
    m->SetAlignment(taLeftJustify);
  } else {
    m->Lines()->SetText(QStringLiteral("\r\n\r\n") + texto);
    m->Font()->SetSize(12);
    m->Font()->SetStyle(fsBold);
    m->SetAlignment(taCenter);
  }
}

}  // namespace edoctela
