#pragma once
// What the item editor's units share to build their controls.
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/ui/ExtCtrls.h"

namespace itemabas {

using abas::Cria;
using abas::Rotulo;

constexpr TColor kLiberado = RGB(255, 255, 174);

inline TDBEdit* Edita(TComponent* dono, TWinControl* pai, const char* nome, const QString& rotulo, int left, int top,
               int width = 100, int rotuloLargura = 0) {
  Rotulo(dono, pai, rotulo, left, top, rotuloLargura ? rotuloLargura : width + 20);
  return Cria<TDBEdit>(dono, pai, nome, left, top + 15, width, 21);
}

inline TDBCheckBox* Caixa(TComponent* dono, TWinControl* pai, const char* nome, const QString& titulo, int left, int top,
                   int width = 110) {
  auto* c = Cria<TDBCheckBox>(dono, pai, nome, left, top, width, 17);
  c->SetCaption(titulo);
  c->SetValueChecked(QStringLiteral("1"));
  c->SetValueUnchecked(QStringLiteral("0"));
  return c;
}

inline TTabSheet* Pagina(TComponent* dono, TPageControl* pc, const char* nome, const QString& titulo) {
  auto* t = new TTabSheet(dono);
  t->SetName(QString::fromLatin1(nome));
  t->SetPageControl(pc);
  t->SetCaption(titulo);
  return t;
}

// The search of the ICMS situation codes (the ICMS page's code and the IVA page's heading).
inline const QString kPesquisaSituacaoIcms = QStringLiteral(
    "SELECT /*PRG# 6775*/ DESCRICAO \"Descrição\",\n"
    "       CODIGO_SITUACAO_TRIBUTARIA \"Código\"\n"
    "  FROM TAVRO_FIS.Situacao_Tributaria ORDER BY 1");

// A page shown or hidden only when that changes: redrawing the tabs moves the focus off the edit
// being left.
inline void MostraPagina(TTabSheet* t, bool visivel) {
  if (t->TabVisible() != visivel) t->SetTabVisible(visivel);
}

// What a call of verifica_situacao recomputes; every flag not set is false.
struct Recalculo {
  bool pergunta = false, base = false, valor = false, baseIpi = false, valorIpi = false, basePisCofins = false,
       baseIss = false, valorPis = false, valorCofins = false, valorIss = false, valorDesoneracao = false;
};

inline QString Texto(const TDataSet* d, const char* nome) {
  const TField* f = d ? d->FindField(QString::fromLatin1(nome)) : nullptr;
  return f ? f->AsString() : QString();
}

// verifica_situacao with the item's three current codes.
inline void Recalcula(TF_NotasEntradaDetalheItem& f, const Recalculo& r) {
  f.verifica_situacao(Texto(f.MainTable, "CODIGO_SITUACAO_TRIBUTARIA"), Texto(f.MainTable, "SITUACAO_TRIBUTARIA_IPI"),
                      Texto(f.MainTable, "SITUACAO_TRIBUTARIA_PIS"), r.pergunta, r.base, r.valor, r.baseIpi,
                      r.valorIpi, r.basePisCofins, r.baseIss, r.valorPis, r.valorCofins, r.valorIss,
                      r.valorDesoneracao);
}

// A field of the row being edited; a browsing row and a column the row lacks are left alone.
inline void Escreve(TDataSet* d, const char* nome, const Variant& v) {
  if (!abas::EmEdicao(d)) return;
  if (TField* f = d->FindField(QString::fromLatin1(nome))) f->SetValue(v);
}

}  // namespace itemabas
