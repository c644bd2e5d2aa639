#pragma once
// What the parts of the invoice header share: work queries, refusals, building controls and
// grid columns, and the writes of its fields.
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include <initializer_list>
#include <memory>

#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

namespace notadetalhe {

inline std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// A refused value: the box, then a silent end; the abort of the exit keeps the focus in the
// field (moving it from inside the exit would run the same exit again).
inline void Recusa(const QString& texto, TMsgDlgType tipo, TWinControl*) {
  MessageDlg(texto, tipo, mbOK);
  Abort();
}

template <class T>
inline T* Cria(TComponent* dono, TWinControl* pai, const char* nome, int left, int top, int width, int height) {
  auto* c = new T(dono);
  c->SetName(QString::fromLatin1(nome));
  c->SetParent(pai);
  c->SetBounds(left, top, width, height);
  return c;
}

struct Coluna {
  const char* campo;
  const char* titulo;
  int largura;
};

// The grid's columns with their titles and widths wide enough for names and values.
inline void Colunas(TDBGrid* grade, std::initializer_list<Coluna> colunas) {
  for (const Coluna& c : colunas) {
    TColumn* coluna = grade->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(c.campo));
    coluna->Title()->SetCaption(QString::fromUtf8(c.titulo));
    coluna->SetWidth(c.largura);
  }
}

inline TLabel* Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int left, int top) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetBounds(left, top, 120, 14);
  l->SetAutoSize(true);  // as wide as its caption: nothing cut, nothing covered
  return l;
}

inline bool Vazio(const TField* f) { return !f || f->IsNull() || f->AsString().trimmed().isEmpty(); }

inline const QString kCategoriaPermitida = QStringLiteral(
    " AND t.ATIVA = 1 AND ((T.UTILIZA_PERMISSAO_USUARIO = 0) OR (T.UTILIZA_PERMISSAO_USUARIO = 1 AND EXISTS "
    "(SELECT 1 FROM TAVRO_MAT.CATEGORIA_ENTRADA_USUARIO Z WHERE Z.SEQUENCIAL_CATEGORIA_ENTRADA = "
    "T.SEQUENCIAL_CATEGORIA_ENTRADA AND Z.USUARIO = USER)))");

// Writes only a changed value, so an opening that recomputes a name leaves the row unchanged.
inline void Define(TField* f, const Variant& v) {
  if (!f) return;
  const bool nulo = VarIsNull(v) || VarIsEmpty(v) || (VarType(v) == varString && VarToStr(v).isEmpty());
  if (nulo ? f->IsNull() : (!f->IsNull() && VarCompareValue(f->Value(), v) == vrEqual)) return;
  f->SetValue(v);
}

// Binds the partner edit and its name to the supplier or the client columns.
inline void LigaParceiro(TF_NotasEntradaDetalhe& f, bool cliente) {
  f.LabelFornecedor->SetCaption(cliente ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor"));
  f.DBEdit1->SetDataSource(F_NotasEntrada->DS_Nota_Entrada);
  f.DBEdit1->SetDataField(cliente ? QStringLiteral("CGC_CLIENTE") : QStringLiteral("CGC_FORNECEDOR"));
  f.DBTextParceiro->SetDataSource(F_NotasEntrada->DS_Nota_Entrada);
  f.DBTextParceiro->SetDataField(cliente ? QStringLiteral("RAZAO_SOCIAL_CLIENTE")
                                         : QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"));
}

inline bool ParceiroCliente(const TF_NotasEntradaDetalhe& f) {
  return f.DBEdit1->DataField().compare(QLatin1String("CGC_CLIENTE"), Qt::CaseInsensitive) == 0;
}

inline int Inteiro(const Variant& v) { return VarIsNull(v) || VarIsEmpty(v) ? 0 : StrToIntDef(VarToStr(v), 0); }

// The edit is writable white, or locked with the menu colour.
inline void Libera(TWinControl* c, bool sim, TColor cor = clWhite) {
  c->SetEnabled(sim);
  c->SetColor(sim ? cor : clMenu);
}

inline void Foca(TWinControl* c) {
  if (c->CanFocus()) c->SetFocus();
}

}  // namespace notadetalhe
