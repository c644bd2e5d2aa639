// The six receipt layouts: five sheets per payee (two copies each but layout D) whose band
// events fill in the company, what the payee was paid, the wording and the amount in words,
// and one receipt per title.
#include "module/payables/U_Titulo_Pagar_Recibos_p.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <memory>

#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace recibos {

namespace {

using rpt::Align;
using rpt::Band;
using rpt::Element;

// The second section keeps the minus sign on negative amounts. It serves the query-based totals of
// the sheets and, as a field mask, the values of the title receipt.
const QString kMascara = QStringLiteral("#,0.00;-#,0.00");
// Full discharge, placed in each closing by Fecho. Layout F replaces it before each payee with
// either this text or a shorter one, depending on BAIXA_LIQUIDADA.
const QString kQuitacao = QStringLiteral(
    "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ");

rpt::FontSpec Fonte(double tamanho, bool negrito = false) {
  rpt::FontSpec f;
  f.size = tamanho;
  f.bold = negrito;
  return f;
}

// Yields an empty text for a null, closed or empty data set and for a column the set doesn't have,
// where FieldByName would raise. A misspelt column name therefore prints as a blank instead of
// failing.
QString Texto(TDataSet* q, const char* campo) {
  if (!q || !q->Active() || q->IsEmpty()) return {};
  TField* f = q->FindField(QString::fromUtf8(campo));
  return f ? f->AsString() : QString();
}

// Same tolerance as Texto, with a NULL field also counting as 0, so a payee without a payment row
// prints 0,00.
double Numero(TDataSet* q, const char* campo) {
  if (!q || !q->Active() || q->IsEmpty()) return 0;
  TField* f = q->FindField(QString::fromUtf8(campo));
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

QString PorExtenso(double valor) { return QStringLiteral("(") + ValorPorExtenso(valor) + QStringLiteral(")"); }

// Clears the design first, so drawing on a report that already holds one starts from nothing. The
// sheets and the title receipt share these margins, but the sheets lay out on a hard-coded width
// of 745 and won't follow a margin change, while DesenhaReciboTitulo takes its width from the
// page.
void Pagina(rpt::Report& r, const QString& nome) {
  r.Clear();
  r.name = nome;
  r.title = nome;  // tells the layouts apart in the preview
  r.page = rpt::PageSetup::A4(rpt::Orientation::Portrait);
  r.page.marginTopMm = r.page.marginLeftMm = r.page.marginRightMm = r.page.marginBottomMm = 6.35;
  r.printIfEmpty = false;
}

// The reference is returned so that callers can set height, alignment or wrapping. The callers
// here finish with it before they add the next element to the band.
Element& Rotulo(Band& b, const QString& nome, const QString& texto, double x, double y, double w, double tamanho = 9,
                bool negrito = false) {
  Element& e = b.AddLabel(nome, texto, x, y, w);
  e.font = Fonte(tamanho, negrito);
  return e;
}

Element& Campo(Band& b, const QString& nome, const QString& campo, double x, double y, double w, double tamanho = 9,
               bool negrito = false) {
  Element& e = b.AddField(nome, campo, x, y, w);
  e.font = Fonte(tamanho, negrito);
  return e;
}

// A list of lines in one text: as tall as `linhas` lines, or growing with its text.
Element& Lista(Band& b, const QString& nome, double x, double y, double w, int linhas) {
  // With 4 lines the box is 52 units high and stays so; with 0 it starts at 14 and stretches.
  // Layout C depends on the fixed height: its list starts at y + 16 and ends at y + 68, just above
  // the label at y + 72.
  Element& e = b.AddLabel(nome, {}, x, y, w, linhas > 0 ? 13.0 * linhas : 14);
  e.font = Fonte(8);
  e.wordWrap = true;
  e.stretch = linhas <= 0;
  return e;
}

// The same element of every copy of the sheet.
void Define(rpt::Report& r, const QString& nome, const QString& texto) {
  // A name that isn't in the design is skipped. That lets one filling routine serve all the
  // sheets, such as layout D with no copy 2, or the ones without ppFormas, but it also means that
  // renaming an element leaves it blank with no error.
  for (const QString sufixo : {QStringLiteral("1"), QStringLiteral("2")})
    if (Element* e = r.FindElement(nome + sufixo)) e->text = texto;
}

// The company block, the title and the amount received; what the sheet says of the payee's
// titles follows. Returns the height used.
double Cabecalho(Band& b, const QString& n, bool layoutF, const QString& via) {
  // The elements get the copy number `n` at the end of their names, which is how Define and
  // Empresa find them later. Most value labels are created empty here and filled by the print
  // events; only the title numbers and issue dates are bound to fields.
  const double w = 745;
  Element& logo = b.Add(Element{});
  logo.name = QStringLiteral("ppLogo") + n;
  logo.kind = rpt::ElementKind::Image;
  logo.left = 0, logo.top = 0, logo.width = 110, logo.height = 56;
  const struct {
    const char* rotulo;
    const char* nome;
    double y;
  } kEmpresa[] = {{"Empresa", "ppEmpresa", 0}, {"Filial", "ppFilial", 15}, {"Endereço", "ppEndereco", 30},
                  {"Fone/Fax", "ppFone", 60}};
  for (const auto& e : kEmpresa) {
    // mid(2) drops the "pp" of the value's name, so "ppEmpresa" of copy 1 gets the label
    // "ppLabelEmpresa1".
    Rotulo(b, QStringLiteral("ppLabel") + QString::fromLatin1(e.nome).mid(2) + n, QString::fromUtf8(e.rotulo), 120, e.y, 60,
           8, true);
    Rotulo(b, QString::fromLatin1(e.nome) + n, {}, 185, e.y, 330, 8);
  }
  // Layout F spells the label out and needs 110 units. Its value then starts at 235 and ends at
  // 335, still clear of the CNPJ label at 350.
  const double ie = layoutF ? 110 : 60;
  Rotulo(b, QStringLiteral("ppLabelInscricao") + n,
         layoutF ? QStringLiteral("Inscrição Estadual") : QStringLiteral("Inscr. Est."), 120, 45, ie, 8, true);
  Rotulo(b, QStringLiteral("ppInscricao") + n, {}, 120 + ie + 5, 45, 100, 8);
  Rotulo(b, QStringLiteral("ppLabelCnpj") + n, QStringLiteral("CNPJ"), 350, 45, 35, 8, true);
  Rotulo(b, QStringLiteral("ppCnpjEmpresa") + n, {}, 388, 45, 140, 8);

  Element& titulo = Rotulo(b, QStringLiteral("ppLabelRecibo") + n, QStringLiteral("  Recibo"), w - 200, 0, 200, 16, true);
  titulo.height = 26;
  // Layout D passes an empty text and puts its copy mark in the group footer instead.
  if (!via.isEmpty()) Rotulo(b, QStringLiteral("ppVia") + n, via, w - 200, 27, 200, 8).align = Align::Right;
  Rotulo(b, QStringLiteral("ppLabelValorRecebido") + n, QStringLiteral("Valor Recebido"), w - 200, 44, 200, 9, true);
  Rotulo(b, QStringLiteral("ppLabelRS") + n, QStringLiteral("R$"), w - 200, 62, 25, 11, true);
  Element& valor = Rotulo(b, QStringLiteral("ppValorRecebido") + n, {}, w - 170, 62, 170, 11, true);
  valor.align = Align::Right;
  valor.height = 19;
  b.AddShape(QStringLiteral("ppLinhaCabecalho") + n, rpt::ShapeKind::HorizontalLine, 0, 86, w, 1);

  // Layout F has the declaration and the firm in one running text, written whole by Empresa. The
  // others keep the sentence fixed and fill in only the bold firm name at 414, so the element
  // names differ between the two forms.
  if (layoutF) {
    Rotulo(b, QStringLiteral("ppDeclaro") + n, {}, 0, 94, w);
  } else {
    Rotulo(b, QStringLiteral("ppDeclaro") + n, QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da firma"),
           0, 94, 412);
    Rotulo(b, QStringLiteral("ppFirma") + n, {}, 414, 94, w - 414, 9, true);
  }
  Rotulo(b, QStringLiteral("ppLabelImportancia") + n, QStringLiteral("a importância líquida de R$"), 0, 112, 172);
  Rotulo(b, QStringLiteral("ppImportancia") + n, {}, 175, 112, 120, 9, true);
  Element& extenso = Rotulo(b, QStringLiteral("ppExtenso") + n, {}, 0, 130, w);
  extenso.wordWrap = true;
  extenso.height = 28;
  // Default wording. Layouts C and D overwrite it for each payee through AplicaHistorico.
  Rotulo(b, QStringLiteral("ppReferente") + n, QStringLiteral("referente ao pagamento do(s):"), 0, 160, w);
  Rotulo(b, QStringLiteral("ppLabelTitulos") + n, QStringLiteral("Título(s):"), 0, 178, 112, 9, true);
  Campo(b, QStringLiteral("ppTitulos") + n, QStringLiteral("NUMERO_TITULO"), 115, 178, w - 115);
  Rotulo(b, QStringLiteral("ppLabelEmissoes") + n, layoutF ? QStringLiteral("Data de Emissão:") : QStringLiteral("Emissão(ões):"),
         0, 196, 112, 9, true);
  Campo(b, QStringLiteral("ppEmissoes") + n, QStringLiteral("EMISSAO"), 115, 196, w - 115);
  // The last line sits at 196, plus 20 units. Layout D ignores this result and passes the same 216
  // as the height of its group header, so both must change together if a line is added.
  return 216;
}

// The closing sentence, place and date, signature and payee.
void Fecho(Band& b, const QString& n, bool cidadeUf, bool corte) {
  const double w = 745;
  Element& q = Rotulo(b, QStringLiteral("ppQuitacao") + n, kQuitacao, 0, 6, w);
  q.wordWrap = true;
  q.height = 28;
  // Aligned right so that the city ends at the comma whatever its length. The comma and the date
  // are placed from this element's right edge: for width 160 they start at 161 and 170.
  Element& cidade = Rotulo(b, QStringLiteral("ppCidade") + n, {}, 0, 38, cidadeUf ? 200 : 160);
  cidade.align = Align::Right;
  // The tag tells Empresa which column to read when printing: 1 for CIDADE_UF, 0 for CIDADE.
  cidade.tag = cidadeUf ? 1 : 0;
  const double x = cidade.Right();
  Rotulo(b, QStringLiteral("ppVirgula") + n, QStringLiteral(","), x + 1, 38, 8);
  Campo(b, QStringLiteral("ppData") + n, QStringLiteral("ATUAL_EMISSAO"), x + 10, 38, 250);
  const struct {
    const char* rotulo;
    const char* campo;
    double y;
  } kFavorecido[] = {{"Nome", "RAZAO_SOCIAL_FORNECEDOR", 64}, {"Endereço", "ENDERECO_FORNECEDOR", 80},
                     {"Cidade", "CIDADE_UF_FORNECEDOR", 96}, {"CPF/CNPJ:", "CGC", 112}};
  for (const auto& f : kFavorecido) {
    const QString campo = QString::fromLatin1(f.campo);
    Rotulo(b, QStringLiteral("ppLabel") + campo + n, QString::fromUtf8(f.rotulo), 0, f.y, 70, 8, true);
    Campo(b, QStringLiteral("pp") + campo + n, campo, 75, f.y, 300, 8);
  }
  b.AddShape(QStringLiteral("ppLinhaAssinatura") + n, rpt::ShapeKind::HorizontalLine, w - 300, 100, 290, 1);
  Rotulo(b, QStringLiteral("ppAssinatura") + n, QStringLiteral("Assinatura"), w - 300, 103, 290, 8).align = Align::Center;
  // Separates the first copy from the second below it. At 136 it lies within the 142 units that
  // Copia gives the closing band.
  if (corte) {
    Element& linha = b.AddShape(QStringLiteral("ppCorte") + n, rpt::ShapeKind::HorizontalLine, 0, 136, w, 1);
    linha.penColor = 0x909090;
  }
}

// The company of the print in every copy, and the logo once for the form.
void Empresa(rpt::Report& r, Fontes& f, bool layoutF) {
  // Runs from the report's beforePrint, so the company data are read when printing starts and not
  // while the sheet is designed. The header block comes from `empresa`, whereas the firm named in
  // the declaration and the city come from `firma`.
  Define(r, QStringLiteral("ppEmpresa"), Texto(f.empresa, "RAZAO_SOCIAL"));
  Define(r, QStringLiteral("ppFilial"), Texto(f.empresa, "Filial"));
  Define(r, QStringLiteral("ppEndereco"), Texto(f.empresa, "Endereço"));
  Define(r, QStringLiteral("ppFone"), Texto(f.empresa, "FAX"));
  Define(r, QStringLiteral("ppInscricao"), Texto(f.empresa, layoutF ? "INSCRICAO_ESTADUAL_FORMATADO" : "INSCRICAO_ESTADUAL"));
  Define(r, QStringLiteral("ppCnpjEmpresa"), Texto(f.empresa, layoutF ? "CGC_FORMATADO" : "CGC"));
  const QString firma = Texto(f.firma, "RAZAO_SOCIAL");
  if (layoutF)
    Define(r, QStringLiteral("ppDeclaro"),
           QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da empresa ") + firma);
  else
    Define(r, QStringLiteral("ppFirma"), firma);
  // Define can't be used here because the column depends on the tag of the element found.
  for (const QString n : {QStringLiteral("1"), QStringLiteral("2")})
    if (Element* e = r.FindElement(QStringLiteral("ppCidade") + n))
      e->text = Texto(f.firma, e->tag ? "CIDADE_UF" : "CIDADE");
  // The flag is set before the attempt, so a missing or failing logo is not tried again for the
  // same Fontes. The PNG bytes stay in `f.logo` and are reused by later prints.
  if (!f.logoLido) {
    f.logoLido = true;
    try {
      if (const std::unique_ptr<QImage> logo = LogotipoEmpresa()) {
        QBuffer buffer(&f.logo);
        buffer.open(QIODevice::WriteOnly);
        logo->save(&buffer, "PNG");
      }
    } catch (...) {
      // A receipt without the logo is still a receipt.
    }
  }
  // An element that already has a picture keeps it.
  for (const QString n : {QStringLiteral("1"), QStringLiteral("2")})
    if (Element* e = r.FindElement(QStringLiteral("ppLogo") + n); e && e->picture.isEmpty()) e->picture = f.logo;
}

// What the current payee of Q_Recibo was paid.
double ValorPago(Fontes& f) {
  // Reads the payee from the current row of `recibo`, so it must be called while the report stands
  // on that payee. The query is closed before its parameters change and stays open afterwards
  // until the next call closes it.
  TQuery& q = *f.pagamento;
  q.Close();
  q.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(f.recibo->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->Value());
  q.ParamByName(QStringLiteral("LISTA_VALOR_LIQUIDADO")).SetValue(Variant(f.lista()));
  q.Open();
  return Numero(&q, "VALOR_PAGO");
}

// Sets the figures only; the caller must also set ppExtenso, or the words would still show the
// previous payee's amount.
void Valores(rpt::Report& r, double valor) {
  Define(r, QStringLiteral("ppValorRecebido"), FormatFloat(kMascara, valor));
  Define(r, QStringLiteral("ppImportancia"), FormatFloat(kMascara, valor));
}

// The payments of the current payee on the dialog's date: the wording, the total, the
// payment lines (at most `linhas`, all when 0) and the observations, at most four.
struct Historico {
  QString referente;
  double total = 0;
  // `titulos` and `observacoes` grow together, so the entry at a position in one belongs to the
  // same position in the other. `linhas` is independent of both.
  QStringList linhas, titulos, observacoes;
};

Historico LeHistorico(Fontes& f, int linhas) {
  // The wording and the total come from the first row, then one pass over all rows collects the
  // payment lines and observations. Like ValorPago, it depends on the current row of `recibo`.
  TQuery& q = *f.historico;
  q.Close();
  q.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(f.recibo->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->Value());
  TParam& data = q.ParamByName(QStringLiteral("DATA"));
  const Variant dia = f.data();
  // With no date, the parameter gets its type explicitly, since a null value carries none.
  if (VarIsNull(dia)) data.SetDataType(ftDateTime), data.SetValue(Null());
  else data.SetAsDateTime(VarToDateTime(dia));
  q.Open();
  Historico h;
  // Without rows the wording and lists stay empty and the total 0. AplicaHistorico still writes
  // them, which clears what the previous payee left.
  if (q.IsEmpty()) return h;
  q.First();
  const int baixas = q.FieldByName(QStringLiteral("QTD_BAIXAS"))->AsInteger();
  TField* baixa = q.FieldByName(QStringLiteral("DATA_BAIXA"));
  TField* pagamento = q.FieldByName(QStringLiteral("DATA_PAGAMENTO"));
  // Trunc drops the time of day: 45000.44 and 45000.67 both give 45000 and count as the same day.
  // If either date is missing, the payment is worded as partial.
  const bool liquida = !baixa->IsNull() && !pagamento->IsNull() &&
                       Trunc(baixa->AsDateTime()) == Trunc(pagamento->AsDateTime());
  // One settlement with matching dates reads "total", three with matching dates read "final", and
  // either count without a match reads "parcial". A count of 0 leaves the wording empty.
  if (baixas == 1)
    h.referente = liquida ? QStringLiteral("referente ao pagamento total do(s):") : QStringLiteral("referente ao pagamento parcial do(s):");
  else if (baixas > 1)
    h.referente = liquida ? QStringLiteral("referente ao pagamento final do(s):") : QStringLiteral("referente ao pagamento parcial do(s):");
  // Taken once from the first row and not summed in the loop, so the limit on lines doesn't affect
  // it.
  h.total = q.FieldByName(QStringLiteral("TOTAL_VALOR_LIQUIDO"))->AsFloat();
  QString anterior;
  for (; !q.Eof(); q.Next()) {
    // Reaching the limit drops only further payment lines. The loop goes on, because later rows
    // can still bring observations.
    if (linhas == 0 || h.linhas.size() < linhas) h.linhas << q.FieldByName(QStringLiteral("DESCRICAO"))->AsString();
    const QString obs = q.FieldByName(QStringLiteral("OBSERVACAO"))->AsString();
    if (obs.isEmpty() || h.observacoes.size() >= 4) continue;
    const QString titulo = q.FieldByName(QStringLiteral("NUMERO_TITULO"))->AsString();
    // A title repeated from the previous observation becomes a blank entry, which keeps both lists
    // the same length: titles 10, 10, 11 give "10", " ", "11". Rows without an observation don't
    // count as the previous one.
    h.titulos << (titulo == anterior ? QStringLiteral(" ") : titulo);
    h.observacoes << obs;
    anterior = titulo;
  }
  return h;
}

// Used by layouts C and D, which take the amount from the history query instead of ValorPago.
// Layout D has no observation lists, so Define skips those two texts there.
void AplicaHistorico(rpt::Report& r, const Historico& h) {
  Define(r, QStringLiteral("ppReferente"), h.referente);
  Define(r, QStringLiteral("ppValorRecebido"), FormatFloat(QStringLiteral("#,0.00"), h.total));
  Define(r, QStringLiteral("ppImportancia"), FormatFloat(QStringLiteral("#,0.00"), h.total));
  Define(r, QStringLiteral("ppExtenso"), PorExtenso(h.total));
  Define(r, QStringLiteral("ppFormas"), h.linhas.join(u'\n'));
  Define(r, QStringLiteral("ppObsTitulos"), h.titulos.join(u'\n'));
  Define(r, QStringLiteral("ppObs"), h.observacoes.join(u'\n'));
}

// Layout F: the payee's payments, one line of four texts each.
QString FormasDePagamento(Fontes& f) {
  // Takes the same payee and list parameters as ValorPago, so the lines cover the selection given
  // by `f.lista()`. No rows give an empty text, which also removes the previous payee's lines.
  TQuery& q = *f.forma;
  q.Close();
  q.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(f.recibo->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->Value());
  q.ParamByName(QStringLiteral("LISTA_VALOR_LIQUIDADO")).SetValue(Variant(f.lista()));
  q.Open();
  QStringList linhas;
  for (q.First(); !q.Eof(); q.Next())
    linhas << (Texto(&q, "TIPO") + u' ' + Texto(&q, "DOCUMENTO") + u' ' + Texto(&q, "DATA") + QStringLiteral("  ") +
               Texto(&q, "VALOR"));
  return linhas.join(u'\n');
}

// One copy of a sheet as two bands, the second closing it.
void Copia(rpt::Report& r, Layout l, int copia) {
  // Adds the head and the closing of one copy as consecutive detail bands. Rows below the common
  // head are placed relative to `y`, the height used so far.
  const QString n = QString::number(copia);
  const double w = 745;
  Band& corpo = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppCorpo") + n, 216);
  // Only the first copy starts a page, so each payee gets a new sheet and the second copy follows
  // on it.
  corpo.forceNewPage = copia == 1;
  double y = Cabecalho(corpo, n, l == Layout::F, copia == 1 ? QStringLiteral("1ª Via") : QStringLiteral("2ª Via"));
  if (l == Layout::E) {
    Rotulo(corpo, QStringLiteral("ppLabelVencimentos") + n, QStringLiteral("Vencimento(s):"), 0, y - 2, 112, 9, true);
    Campo(corpo, QStringLiteral("ppVencimentos") + n, QStringLiteral("VENCIMENTO"), 115, y - 2, w - 115);
    y += 18;
  } else if (l == Layout::C) {
    Rotulo(corpo, QStringLiteral("ppLabelFormas") + n, QStringLiteral("Através das formas de pagamento:"), 0, y, 300, 9, true);
    Lista(corpo, QStringLiteral("ppFormas") + n, 10, y + 16, w - 10, 4);
    Rotulo(corpo, QStringLiteral("ppLabelObservacoes") + n, QStringLiteral("Observações:"), 0, y + 72, 150, 9, true);
    Lista(corpo, QStringLiteral("ppObsTitulos") + n, 10, y + 88, 120, 4);
    Lista(corpo, QStringLiteral("ppObs") + n, 135, y + 88, w - 135, 4);
    y += 146;
  } else if (l == Layout::F) {
    Rotulo(corpo, QStringLiteral("ppLabelObservacao") + n, QStringLiteral("Observação:"), 0, y - 2, 112, 9, true);
    Campo(corpo, QStringLiteral("ppObservacao") + n, QStringLiteral("OBSERVACAO"), 115, y - 2, w - 115);
    Rotulo(corpo, QStringLiteral("ppLabelFormas") + n, QStringLiteral("Através das formas de Pagamento:"), 0, y + 18, 300, 9, true);
    // Four padded texts a line: a fixed-width font keeps them in columns.
    Element& formas = Lista(corpo, QStringLiteral("ppFormas") + n, 10, y + 34, w - 10, 0);
    formas.font.name = QStringLiteral("Courier New");
    formas.font.size = 7;
    y += 52;
  }
  // Replaces the provisional 216 with the height really used: 234 for E, 362 for C, 268 for F
  // before its list stretches. With the closing of 142, layout C takes 504 units a copy and 1008
  // for the pair, so added rows count twice against the page.
  corpo.height = y;
  Band& fecho = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppFecho") + n, 142);
  Fecho(fecho, n, l == Layout::F, copia == 1);
}

}  // namespace

void DesenhaReciboFornecedor(TppReport& relatorio, const QString& nome, Layout l, Fontes& f) {
  rpt::Report& r = relatorio.Design();
  Pagina(r, nome);
  // The print events keep this pointer and a reference to the design. They run after this function
  // has returned, so both the Fontes and the report must outlive the printing.
  Fontes* fontes = &f;
  if (l == Layout::D) {
    // One copy: the sheet's head per payee, all payment lines, the closing at the payee's end.
    rpt::Group& g = r.AddGroup(QStringLiteral("ppGroup1"), QStringLiteral("CODIGO_FORNECEDOR"), 216, 160);
    g.newPageOnChange = true;
    Band& cabeca = *r.GroupHeader(g.name);
    // The suffix "1" is needed even with a single copy, because Define and Empresa look only for
    // names ending in 1 or 2.
    Cabecalho(cabeca, QStringLiteral("1"), false, {});
    Band& detalhe = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand1"), 34);
    Rotulo(detalhe, QStringLiteral("ppLabelFormas1"), QStringLiteral("Através das formas de pagamento:"), 0, 0, 300, 9, true);
    Lista(detalhe, QStringLiteral("ppFormas1"), 10, 16, 735, 0);
    Band& rodape = *r.GroupFooter(g.name);
    Fecho(rodape, QStringLiteral("1"), false, false);
    Rotulo(rodape, QStringLiteral("ppVia1"), QStringLiteral("1ª Via"), 545, 140, 200, 8).align = Align::Right;
    // The lines print once per payee, whatever number of sheets the payee's rows make.
    auto impressa = std::make_shared<bool>(false);
    // The group header prints before the payee's detail rows, so this is where the payment lines
    // are loaded (0 means all of them) and the flag is reset for the new payee.
    cabeca.beforePrint = [&r, fontes, impressa](Band&, bool&) {
      AplicaHistorico(r, LeHistorico(*fontes, 0));
      *impressa = false;
    };
    // For a payee with three rows `print` becomes true, false, false. The flag is shared through a
    // pointer because the header's handler must reset the same value this one sets; a bool
    // captured by value would give each its own.
    detalhe.beforePrint = [impressa](Band&, bool& print) {
      print = !*impressa;
      *impressa = true;
    };
  } else {
    // The order of these calls is the print order: head and closing of copy 1, then head and
    // closing of copy 2.
    Copia(r, l, 1);
    Copia(r, l, 2);
    // One event fills both copies, since Define writes to suffixes 1 and 2 and this band prints
    // first. The queries thus run once per payee row, and copy 2 needs no event as long as it
    // comes after.
    r.FindBand(QStringLiteral("ppCorpo1"))->beforePrint = [&r, fontes, l](Band&, bool&) {
      Fontes& f = *fontes;
      // Layout C takes everything from the history, limited to the 4 payment lines its fixed box
      // can hold.
      if (l == Layout::C) {
        AplicaHistorico(r, LeHistorico(f, 4));
        return;
      }
      const double pago = ValorPago(f);
      Valores(r, pago);
      Define(r, QStringLiteral("ppExtenso"), PorExtenso(pago));
      if (l == Layout::F) {
        // Only an exact "0" gives the short sentence; an empty or absent value counts as settled.
        // The text is set either way, so one payee's wording doesn't carry over to the next.
        const bool liquidada = Texto(f.recibo, "BAIXA_LIQUIDADA") != QLatin1String("0");
        Define(r, QStringLiteral("ppQuitacao"), liquidada ? kQuitacao : QStringLiteral("Por ser verdade, firmo o presente recibo. "));
        Define(r, QStringLiteral("ppFormas"), FormasDePagamento(f));
      }
    };
  }
  r.beforePrint = [fontes, l](rpt::Report& rep) { Empresa(rep, *fontes, l == Layout::F); };
}

void DesenhaReciboTitulo(TppReport& relatorio) {
  // Needs no Fontes: the fields print from the report's own data, one detail band per title, and
  // only the amount in words is filled by an event.
  rpt::Report& r = relatorio.Design();
  Pagina(r, QStringLiteral("ppReport4"));
  const double w = r.page.BandWidth();
  // The frame is 334 high, leaving 12 units between one receipt and the next. No page break is
  // forced, so several titles can share a page.
  Band& d = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand1"), 346);
  d.AddShape(QStringLiteral("ppMoldura"), rpt::ShapeKind::Rectangle, 0, 0, w, 334);
  Element& t = Rotulo(d, QStringLiteral("ppTitulo"), QStringLiteral("R E C I B O"), 0, 10, w, 16, true);
  t.height = 26;
  t.align = Align::Center;
  const struct {
    const char* rotulo;
    const char* campo;
  } kValores[] = {{"VALOR .....................", "VALOR"},
                  {"ACRÉSCIMOS..........", "ACRESCIMOS"},
                  {"DESCONTOS...........", "DESCONTOS"},
                  {"LÍQUIDO...................", "VALOR_LIQUIDO"}};
  double y = 44;
  // The four rows go from 44 to 98 in steps of 18, which leaves them clear of the payer line at
  // 126. A fifth row would start at 116 and run into it.
  for (const auto& v : kValores) {
    const QString campo = QString::fromLatin1(v.campo);
    Rotulo(d, QStringLiteral("ppLabel") + campo, QString::fromUtf8(v.rotulo), w - 320, y, 150);
    Rotulo(d, QStringLiteral("ppRS") + campo, QStringLiteral("R$"), w - 165, y, 20);
    Element& e = Campo(d, QStringLiteral("pp") + campo, campo, w - 140, y, 125);
    e.mask = kMascara;
    e.align = Align::Right;
    y += 18;
  }
  Campo(d, QStringLiteral("ppRecebemos"), QStringLiteral("RECEBEMOS_DE"), 10, 126, w - 20, 9, true);
  Rotulo(d, QStringLiteral("ppLabelImportancia"), QStringLiteral("A Importância de :"), 10, 148, 110);
  Element& extenso = Rotulo(d, QStringLiteral("ppExtenso"), {}, 125, 148, w - 135);
  extenso.wordWrap = true;
  extenso.height = 28;
  Rotulo(d, QStringLiteral("ppLabelReferente"), QStringLiteral("Referente a:"), 10, 182, 80);
  Campo(d, QStringLiteral("ppNumero"), QStringLiteral("NUMERO_TITULO"), 95, 182, 300, 9, true);
  const struct {
    const char* rotulo;
    const char* campo;
    double x, wr, wc;
  } kBanco[] = {{"BANCO", "CODIGO_BANCO", 10, 55, 60}, {"AGENCIA", "AGENCIA", 140, 65, 90},
                {"C/ CORRENTE", "CONTA", 310, 95, 150}};
  // Each field starts 4 units after its label: the bank field runs from 69 to 129, before AGENCIA
  // at 140, and the agency field ends at 299, before the account label at 310.
  for (const auto& b : kBanco) {
    Rotulo(d, QStringLiteral("ppLabel") + QString::fromLatin1(b.campo), QString::fromLatin1(b.rotulo), b.x, 206, b.wr, 9, true);
    Campo(d, QStringLiteral("pp") + QString::fromLatin1(b.campo), QString::fromLatin1(b.campo), b.x + b.wr + 4, 206, b.wc);
  }
  Campo(d, QStringLiteral("ppDataVencimento"), QStringLiteral("DATA_VENCIMENTO_DESC"), 10, 236, w / 2);
  d.AddShape(QStringLiteral("ppLinhaAssinatura"), rpt::ShapeKind::HorizontalLine, w - 340, 258, 320, 1);
  const struct {
    const char* campo;
    double y;
  } kFavorecido[] = {{"RAZAO_SOCIAL_FORNECEDOR", 262}, {"ENDERECO_FORNECEDOR", 277}, {"CIDADE_UF_FORNECEDOR", 292}};
  for (const auto& c : kFavorecido)
    Campo(d, QStringLiteral("pp") + QString::fromLatin1(c.campo), QString::fromLatin1(c.campo), w - 340, c.y, 320, 8)
        .align = Align::Center;
  // The tax number and phone share one line under the signature. The last field ends at w - 20,
  // the right edge of the 320-wide column above.
  Rotulo(d, QStringLiteral("ppLabelCgc"), QStringLiteral("CNPJ/CPF:"), w - 340, 307, 64, 8, true);
  Campo(d, QStringLiteral("ppCgc"), QStringLiteral("CGC"), w - 274, 307, 116, 8);
  Rotulo(d, QStringLiteral("ppLabelFone"), QStringLiteral("FONE:"), w - 155, 307, 40, 8, true);
  Campo(d, QStringLiteral("ppFone"), QStringLiteral("FONE"), w - 113, 307, 93, 8);
  // The amount in words of each title.
  d.beforePrint = [&r, &relatorio](Band& band, bool&) {
    // The data set is looked up at print time, so it can be attached after the design is drawn.
    // Without one the words are those for 0.
    if (Element* e = band.Find(QStringLiteral("ppExtenso")))
      e->text = PorExtenso(relatorio.DataPipeline ? Numero(relatorio.DataPipeline, "VALOR") : 0);
  };
}

}  // namespace recibos
