/*
 * Builds the printed bank slip as a report of four bands and gives access to its components by
 * name. The constructor has desenha lay out the bands; painelEntrega draws the delivery receipt
 * and painelPrincipal the other three, both adding components through Desenho, which ends most
 * field names with the panel's suffix. Value fields start with empty text, so a caller first
 * builds the form, then sets texts, visibility and positions through C and the accessors, and last
 * calls Prepare, which lays out the report as it then stands. The gbLayout name functions give the
 * names that vary by panel, so that code filling a form can build the same ones. Logos are drawn
 * at run time by LogotipoBanco and kept for reuse.
 */
#include "module/bank_slips/layouts/TBoleto.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QBuffer>
#include <QPainter>
#include <map>

#include "module/bank_slips/layouts/TBoleto_p.h"
#include "platform/files/Folders.h"
#include "platform/files/IniFiles.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/SysUtils.h"

using rpt::Align;
using rpt::Band;
using rpt::BandKind;
using rpt::Element;
using rpt::ElementKind;

namespace gbLayout {

const QStringList& PalavrasLogo() {
  // Each word becomes part of a component name in NomeLogo and the lettering of its logo, so
  // changing one renames its components on all panels. The order is also the order in which
  // cabecalhoBanco stacks the logos, and so their z-order.
  static const QStringList p = {"Real", "Sicredi", "Itau", "Voiter", "Santander", "ABC", "Sicoob",
                                "Daycoval", "Fibra", "Original", "Pine", "QI", "Industrial", "UY3",
                                "Finaxis", "BMP", "Cresol", "C6Bank", "BTG", "Sofisa"};
  return p;
}

// Joins word and panel into the component's name, keeping the design's exceptions. "Pine" gives
// imgNomeBancoEntregaPine, imgNomeBancoPine1, imgNomeBancoPine2 and imgNomeBancoPine3, while
// "Itau" has no digit on the receipt: imgNomeBancoItau. An empty result means the panel has no
// such logo, so test for it before a lookup, because C raises on an unknown name.
QString NomeLogo(const QString& palavra, Painel p) {
  switch (p) {
    case Painel::Entrega:
      if (palavra == QLatin1String("Daycoval") || palavra == QLatin1String("Fibra")) return {};
      return QStringLiteral("imgNomeBancoEntrega") + palavra;
    case Painel::Recibo: {
      static const QStringList comUm = {"Daycoval", "Fibra", "Pine", "BTG", "Sofisa"};
      return QStringLiteral("imgNomeBanco") + palavra + (comUm.contains(palavra) ? "1" : "");
    }
    case Painel::Registro:
      // The small b in "banco" is harmless, because component names are compared without regard to
      // case.
      if (palavra == QLatin1String("Fibra")) return QStringLiteral("imgNomebancoFibra2");
      return QStringLiteral("imgNomeBanco") + palavra + u'2';
    case Painel::Compensacao: return QStringLiteral("imgNomeBanco") + palavra + u'3';
  }
  return {};
}

// The receipt's suffix is empty, so its fields carry the bare stem: txtCarteira on the receipt,
// txtCarteira2 and txtCarteira3 on the other two slips.
QString Sufixo(Painel p) {
  switch (p) {
    case Painel::Entrega: return QStringLiteral("Entrega");
    case Painel::Recibo: return {};
    case Painel::Registro: return QStringLiteral("2");
    case Painel::Compensacao: return QStringLiteral("3");
  }
  return {};
}

QString NomeGenerico(Painel p, TBoleto::Modelo m) {
  // On the compensation slip the name has the extra zero, except on form 104, where the general
  // rule below gives imgNomeBanco3.
  if (p == Painel::Compensacao && m != TBoleto::Modelo::Banco104) return QStringLiteral("imgNomeBanco03");
  return QStringLiteral("imgNomeBanco") + Sufixo(p);
}

QString NomeCIP(Painel p) {
  switch (p) {
    case Painel::Registro: return QStringLiteral("txtCip2");
    case Painel::Compensacao: return QStringLiteral("txtCIP3");
    // In practice the receipt's name: the delivery panel draws no CIP field, and painelPrincipal
    // draws one only on the common and 021 forms.
    default: return QStringLiteral("txtCIP");
  }
}

}  // namespace gbLayout

using namespace gbLayout;

namespace {

constexpr double kLargura = 718;  // 190 mm
constexpr double kDireita = 526;  // where the right column starts
// 718 - 526 = 192 units for the due date, amounts and other right-hand boxes.
constexpr double kColuna = kLargura - kDireita;

// Rows of a main panel, band units from its top.
struct LinhasTBoleto {
  // Each row field is both the top of its row and the height of the line above it, so a row's
  // height is the next field minus its own: r3 = 90 and r4 = 116 make 26 units. fim is where the
  // text under the last line starts and corte is the cut line. desenha fills the struct by
  // position, so reordering the fields would silently shift the numbers.
  double cab, r1, r2, r2h, r3, r4, r5, r6, r7, fim, corte;
};

// Adds components to one band on behalf of one panel. It holds the panel's suffix and a running
// number for components without a name of their own, and keeps only a reference to the band, which
// must outlive it.
class Desenho {
 public:
  Desenho(Band& b, const QString& sufixo) : b_(b), s_(sufixo) {}

  Element& label(const QString& nome, const QString& texto, double x, double y, double w, double h,
                 double pt, bool negrito = false, Align a = Align::Left) {
    // An empty name yields a generated one such as QRLabel7Entrega. The number shifts when
    // something unnamed is added earlier, so give an explicit name to whatever must be found
    // later.
    Element e = elemento(ElementKind::Label, nome.isEmpty() ? QStringLiteral("QRLabel%1%2").arg(++n_).arg(s_) : nome,
                         x, y, w, h);
    e.text = texto;
    e.font.size = pt;
    e.font.bold = negrito;
    e.align = a;
    // Callers set further properties on the returned reference at once, before adding the next
    // component. Keep it that way, as adding to the band may move its elements.
    return b_.Add(std::move(e));
  }
  // A caption of a box (small) and its value below it, named stem + panel suffix.
  Element& campo(const QString& legenda, const QString& valor, double x, double y, double w,
                 Align a = Align::Left, double pt = 8, bool negrito = false) {
    // Caption and value fill 23 units (1 + 9, then 13 from y + 10), so a box needs at least that
    // height; most rows have 26. The value's reference is returned, not the caption's.
    label({}, legenda, x + 2, y + 1, w - 4, 9, 5.5);
    return label(valor + s_, QString(), x + 2, y + 10, w - 4, 13, pt, negrito, a);
  }
  void hline(double x, double y, double w, double pen = 1) {
    // The shape is 2 units high and starts one above y, so that the line is centred on the row
    // boundary; vline does the same across x.
    Element& e = b_.AddShape(QStringLiteral("QRShapeH%1%2").arg(++n_).arg(s_), rpt::ShapeKind::HorizontalLine, x, y - 1, w, 2);
    e.penWidth = pen;
  }
  void vline(double x, double y, double h) {
    b_.AddShape(QStringLiteral("QRShapeV%1%2").arg(++n_).arg(s_), rpt::ShapeKind::VerticalLine, x - 1, y, 2, h);
  }
  void corte(double y) {
    Element& e = b_.AddShape(QStringLiteral("QRShapeCorte%1%2").arg(++n_).arg(s_),
                             rpt::ShapeKind::HorizontalLine, 0, y - 1, kLargura, 2);
    e.penWidth = 0.5;
    e.penColor = 0x606060;
  }
  Element& imagem(const QString& nome, double x, double y, double w, double h, const QByteArray& png = {}) {
    // Without a picture the element is an empty placeholder to be filled later, as for the QR code
    // and the bar code.
    Element e = elemento(ElementKind::Image, nome, x, y, w, h);
    e.keepAspect = false;  // pictures are stretched into their box
    e.picture = png;
    return b_.Add(std::move(e));
  }
  const QString& s() const { return s_; }

 private:
  static Element elemento(ElementKind k, const QString& nome, double x, double y, double w, double h) {
    Element e;
    e.kind = k;
    e.name = nome;
    e.left = x;
    e.top = y;
    e.width = w;
    e.height = h;
    return e;
  }

  Band& b_;
  QString s_;
  int n_ = 0;
};

// The logos and the bank-name label at the left of a panel's header.
void cabecalhoBanco(Desenho& d, Painel p, TBoleto::Modelo m, double y) {
  using M = TBoleto::Modelo;
  const QString s = d.s();
  if (m == M::Banco021) {
    // at() throws if a panel is missing from this map, so a new Painel value needs an entry here.
    // These names follow their own pattern and do not come from NomeLogo or NomeGenerico.
    static const std::map<Painel, QString> nomes = {{Painel::Entrega, "imgNomeBancoEntregaBanestes"},
                                                    {Painel::Recibo, "imgNomeBancoBanestes1"},
                                                    {Painel::Registro, "imgNomeBancoBanestes2"},
                                                    {Painel::Compensacao, "imgNomeBancoBanestes3"}};
    d.imagem(nomes.at(p), 0, y + 1, 136, 32, LogotipoBanco(QStringLiteral("BANESTES")));
  } else {
    // Form 021 has no such label, so looking up txtNomeBanco there raises; Tem can be asked first.
    Element& nome = d.label("txtNomeBanco" + s, QString(), 0, y + 1, 136, 31, 10, true);
    nome.wordWrap = true;
    const QString generico = m == M::Banco104 ? QStringLiteral("CAIXA")
                             : m == M::SemRegistro ? QStringLiteral("HSBC")
                                                   : QStringLiteral("BANCO");
    d.imagem(NomeGenerico(p, m), 0, y + 1, 136, 32, LogotipoBanco(generico));
    if (m == M::Comum) {
      // The bank logos share one box with the generic logo and the name label. The pictures are
      // opaque and later elements paint over earlier ones, so the last one left visible hides the
      // rest; whoever fills the form must choose by visibility or z-order.
      for (const QString& w : PalavrasLogo()) {
        const QString n = NomeLogo(w, p);
        if (!n.isEmpty()) d.imagem(n, 0, y + 1, 136, 32, LogotipoBanco(w));
      }
    } else if (m == M::SemRegistro) {
      d.imagem(NomeLogo(QStringLiteral("Real"), p), 0, y + 1, 136, 32, LogotipoBanco(QStringLiteral("Real")));
    }
  }
  d.vline(138, y + 4, 30);
  d.label("txtCodigoBanco" + s, QString(), 140, y + 9, 64, 22, 14, true, Align::Center);
  d.vline(206, y + 4, 30);
}

// Payer's receipt, registration slip and compensation slip share their rows.
void painelPrincipal(Band& b, Painel p, TBoleto::Modelo m, const LinhasTBoleto& L) {
  using M = TBoleto::Modelo;
  // The suffix set here is what lets the same drawing code serve three panels without their field
  // names clashing.
  Desenho d(b, Sufixo(p));
  const bool semReg = m == M::SemRegistro;
  const bool cx = m == M::Banco104;
  const QString pagador = semReg ? QStringLiteral("Sacado") : QStringLiteral("Pagador");
  const QString benef = semReg ? QStringLiteral("Cedente") : QString::fromUtf8("Beneficiário");
  cabecalhoBanco(d, p, m, 0);

  // Header, right of the bank code.
  switch (p) {
    case Painel::Recibo:
      if (cx) {
        d.label("lblReciboSacado", "Recibo do Pagador", 560, 1, 156, 10, 6, false, Align::Right);
        // The digit line's name depends on form and panel: txtLinhaDigitavel4 on the 104 receipt,
        // txtLinhaDigitavel on the common and 021 receipts, txtLinhaDigitavel3 on the compensation
        // slip. The unregistered receipt has none.
        d.label("txtLinhaDigitavel4", QString(), 208, 12, 510, 20, 12, false, Align::Center);
      } else if (semReg) {
        d.label({}, QString::fromUtf8("CNR - COBRANÇA NÃO REGISTRADA"), 210, 14, 300, 16, 9, true);
        d.label("lblReciboSacado", "Recibo do Sacado", 516, 14, 200, 16, 10, true, Align::Right);
      } else {
        d.label("lblReciboPagador", QString(), 208, 1, 508, 10, 6, false, Align::Right);
        // This title and the digit line below occupy the same strip, both aligned right, so only
        // one of them can be readable at a time.
        d.label("lblReciboSacado", "Recibo do Pagador", 208, 14, 508, 16, 10, true, Align::Right);
        d.label("txtLinhaDigitavel", QString(), 208, 13, 508, 20, 10, false, Align::Right);
      }
      break;
    case Painel::Registro:
      d.label({}, "Ficha de Registro", 208, 14, 508, 16, 10, true, Align::Right);
      break;
    default:
      d.label("txtLinhaDigitavel3", QString(), 208, 12, 510, 20, 12, false, Align::Center);
      break;
  }
  d.hline(0, L.cab, kLargura, 2);

  // Row 1: place of payment and due date (instalment first on the unregistered form).
  Element& lp = d.label("lblLocalPagamento" + d.s(),
                        cx ? QStringLiteral("Local de Pagamento")
                           : QString::fromUtf8("Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)"),
                        2, L.r1 + 1, kDireita - 4, 9, 5.5);
  (void)lp;
  d.label("txtLocalPagamento" + d.s(), QString(), 2, L.r1 + 11, kDireita - 4, 13, 8);
  if (semReg) {
    // The instalment takes 66 of the column's 192 units and leaves 126 for the due date.
    d.campo("Parcela", "txtParcela", kDireita, L.r1, 66, Align::Center);
    d.vline(kDireita + 66, L.r1, L.r2 - L.r1);
    d.campo("Vencimento", "txtDataVencimento", kDireita + 66, L.r1, kColuna - 66, Align::Right, 9, true);
  } else {
    d.campo("Vencimento", "txtDataVencimento", kDireita, L.r1, kColuna, Align::Right, 9, true);
  }
  d.hline(0, L.r2, kLargura);

  // Row 2: the beneficiary with its address, the agency and issuer code.
  d.label("lblNomeCedente" + d.s(), benef, 2, L.r2 + 1, 46, 9, 5.5);
  d.label("txtNomeCedente" + d.s(), QString(), 8, L.r2 + 11, kDireita - 12, 12, 8);
  if (semReg && p == Painel::Recibo) {
    // The unregistered receipt splits the address over two lines, which is why desenha gives its
    // row 2 a height of 40 units instead of 30. The other panels have a single txtEnderecoCedente
    // field, so a fill must use the names of the panel at hand.
    d.label("txtCedenteRuaNumeroComplementoBairro", QString(), 8, L.r2 + 23, kDireita - 12, 9, 6);
    d.label("txtCedenteCEPEstado", QString(), 8, L.r2 + 32, kDireita - 12, 9, 6);
  } else {
    d.label("txtEnderecoCedente" + d.s(), QString(), 48, L.r2 + 14, kDireita - 52, 12, 6);
  }
  const QString agCaption = semReg ? QString::fromUtf8("Agência/Código Cedente")
                            : p == Painel::Recibo ? QString::fromUtf8("Agência/Código Beneficiario")
                                                  : QString::fromUtf8("Agência/Código Beneficiário");
  d.campo(agCaption, "txtAgenciaCodigoCedente", kDireita, L.r2, kColuna, Align::Right);
  d.hline(0, L.r3, kLargura);

  // Row 3.
  d.campo(semReg ? QString::fromUtf8("Data de Emissão") : QStringLiteral("Data do Documento"),
          "txtDataDocumento", 0, L.r3, 100, Align::Center);
  d.campo(QString::fromUtf8("Número do Documento"), "txtNumeroDocumento", 100, L.r3, 130, Align::Center);
  d.campo(QString::fromUtf8("Espécie Doc."), "txtEspecieDocumento", 230, L.r3, 80, Align::Center);
  d.campo("Aceite", "txtAceite", 310, L.r3, 60, Align::Center);
  d.campo("Data do Processamento", "txtDataProcessamento", 370, L.r3, kDireita - 370, Align::Center);
  // The separators repeat the left edges of the boxes above; move both together.
  for (double x : {100.0, 230.0, 310.0, 370.0}) d.vline(x, L.r3, L.r4 - L.r3);
  d.campo(QString::fromUtf8("Nosso Número"), "txtNossoNumero", kDireita, L.r3, kColuna, Align::Right);
  d.hline(0, L.r4, kLargura);

  // Row 4.
  const bool cip = m == M::Comum || m == M::Banco021;
  // The CIP box is cut out of this one: with it the bank's box ends at 100 and CIP takes 100 to
  // 150, without it the box runs to 150. Carteira starts at 150 either way.
  d.campo("Uso do Banco", "txtUsoBanco", 0, L.r4, cip ? 100 : 150, Align::Center);
  if (cip) {
    d.label({}, "CIP", 102, L.r4 + 1, 46, 9, 5.5);
    d.label(NomeCIP(p), QString(), 102, L.r4 + 10, 46, 13, 8, false, Align::Center);
    d.vline(100, L.r4, L.r5 - L.r4);
  }
  d.campo("Carteira", "txtCarteira", 150, L.r4, 80, Align::Center);
  d.campo(cx ? QString::fromUtf8("Espécie Moeda") : QString::fromUtf8("Espécie"), "txtEspecieMoeda", 230, L.r4, 80, Align::Center);
  d.campo(cx ? QStringLiteral("Quantidade Moeda ") : QStringLiteral("Quantidade"), "txtQuantidadeMoeda", 310, L.r4, 90, Align::Center);
  d.campo(cx ? QStringLiteral("xValor") : QStringLiteral("Valor"), "txtValorMoeda", 400, L.r4, kDireita - 400, Align::Center);
  for (double x : {150.0, 230.0, 310.0, 400.0}) d.vline(x, L.r4, L.r5 - L.r4);
  d.campo("(=) Valor do Documento", "txtValorDocumento", kDireita, L.r4, kColuna, Align::Right, 8, true);
  d.hline(0, L.r5, kLargura);

  // Row 5: instructions, the PIX QR code, the value block.
  d.label("lblInstrucoes" + d.s(),
          semReg ? QStringLiteral("Instruções (Texto de responsabilidade do cedente)")
                 : QString::fromUtf8("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)"),
          2, L.r5 + 1, kDireita - 4, 9, 5.5);
  Element& memo = d.label("txtInstrucoes" + d.s(), QString(), 2, L.r5 + 11, 502,
                          m == M::Banco021 ? 96 : 105, 7);
  memo.wordWrap = true;
  if (m == M::Comum) {
    Element& qr = d.imagem("ImgQRCode" + d.s(), kDireita - 125, L.r5 + 14, 123, 97);
    // Hidden until a fill enables it. It covers x 401 to 524 while the memo reaches 504, so once
    // it is shown, long instruction lines run beneath it unless the memo is narrowed, for example
    // with SetLargura.
    qr.enabled = false;
  }
  if (m == M::Banco021) {
    // The receipt uses "1" here rather than its usual empty suffix, so Sufixo cannot be used to
    // build this name.
    const QString n = p == Painel::Recibo ? "1" : p == Painel::Registro ? "2" : "3";
    d.label("txtChaveASBACE" + n, "CHAVE ASBACE", 2, L.r5 + 108, kDireita - 4, 10, 6);
  }
  // Five equal boxes: (262 - 142) / 5 = 24 units, just enough for the 23 that a caption and its
  // value need.
  const double bloco = (L.r6 - L.r5) / 5;
  const QString valores[5][2] = {
      {cx ? QStringLiteral("(-) Desconto") : QStringLiteral("(-) Desconto/Abatimento"), "txtValorDescontoAbatimento"},
      {cx ? QString::fromUtf8("(-) Outras Deduções/Abatimentos") : QString::fromUtf8("(-) Outras Deduções"), "txtValorDescontoAbatimentoB"},
      {cx ? QStringLiteral("(+) Mora/Multa/Juros") : QStringLiteral("(+) Mora/Multa"), "txtValorMoraMulta"},
      {QString::fromUtf8("(+) Outros Acréscimos"), "txtValorMoraMultaB"},
      {QStringLiteral("(=) Valor Cobrado"), "txtValorCobrado"}};
  for (int i = 0; i < 5; ++i) {
    const double y = L.r5 + i * bloco;
    // mid(3) drops "txt", so each caption can be found as well: txtValorMoraMulta2 has the caption
    // lblValorMoraMulta2.
    d.label("lbl" + valores[i][1].mid(3) + d.s(), valores[i][0], kDireita + 2, y + 1, kColuna - 4, 9, 5.5);
    d.label(valores[i][1] + d.s(), QString(), kDireita + 2, y + 10, kColuna - 4, 13, 8, false, Align::Right);
    // The first box needs no line of its own, as the line at r5 already closes it above.
    if (i > 0) d.hline(kDireita, y, kColuna);
  }
  // One line for the whole right column, from the due date down to the end of the value block.
  d.vline(kDireita, L.r1, L.r6 - L.r1);
  d.hline(0, L.r6, kLargura);

  // Row 6: the payer.
  d.label({}, pagador, 2, L.r6 + 1, 44, 9, 5.5);
  d.label("txtSacadoNome" + d.s(), QString(), 48, L.r6 + 1, kDireita - 52, 12, 8, true);
  d.label("txtSacadoRuaNumeroComplemento" + d.s(), QString(), 48, L.r6 + 14, kDireita - 52, 12, 7);
  d.label("txtSacadoCEPBairroCidadeEstado" + d.s(), QString(), 48, L.r6 + 26, kDireita - 52, 12, 7);
  d.label({}, semReg ? QStringLiteral("CPF/CNPJ do Sacado") : QStringLiteral("CPF/CNPJ do Pagador"),
          kDireita + 2, L.r6 + 1, kColuna - 4, 9, 5.5);
  d.label("txtSacadoCPFCGC" + d.s(), QString(), kDireita + 2, L.r6 + 10, kColuna - 4, 12, 7);
  d.label({}, QString::fromUtf8("Código de Baixa"), kDireita + 2, L.r6 + 23, kColuna - 4, 9, 5.5);
  d.label("txtCodigoBaixa" + d.s(), QString(), kDireita + 2, L.r6 + 32, kColuna - 4, 12, 7);
  if (cx && p == Painel::Recibo) {
    // The service lines are read from the settings while the form is being built, so a later
    // change to the file shows only on forms created afterwards. The memo ends at 262 + 46 + 30 =
    // 338, the r7 that desenha sets for this receipt.
    Element& sac = d.label("memoAtendimento", LinhasAtendimento104().join(u'\n'), 2, L.r6 + 46,
                           kLargura - 4, 30, 7, false, Align::Center);
    sac.wordWrap = true;
  }

  // Row 7: the guarantor.
  d.label("lblSacadoAvalista" + d.s(), "Sacador / Avalista ", 2, L.r7 + 2, 70, 9, 5.5);
  d.label("txtSacadoAvalistaNome" + d.s(), QString(), 74, L.r7 + 1, 300, 12, 7);
  d.label("txtSacadoAvalistaCPFCGC" + d.s(), QString(), 376, L.r7 + 1, 148, 12, 7);
  d.hline(0, L.r7 + 14, kLargura);
  if (p == Painel::Compensacao) {
    d.label({}, QString::fromUtf8("Autenticação mecânica - Ficha de Compensação"), kDireita + 2, L.fim,
            kColuna - 4, 9, 5.5);
    d.imagem("imgCodigoBarras3", 0, L.fim + 2, 415, 49);
    // The compensation slip is the last panel, so it leaves before the cut line; that is why its
    // corte is 0. The bar code image above is still empty at this point.
    return;
  }
  if (semReg && p == Painel::Recibo) {
    d.label({}, "Para Uso do Banco", kDireita + 2, L.fim, kColuna - 4, 9, 5.5);
    // The box reaches fim + 25, which pushes the authentication caption down to fim + 28 on this
    // receipt.
    b.AddShape("QRShapeUsoBanco", rpt::ShapeKind::Rectangle, kDireita, L.fim - 1, kColuna, 26);
    d.label({}, QString::fromUtf8("Autenticação mecânica"), kDireita + 2, L.fim + 28, kColuna - 4, 9, 5.5);
  } else {
    d.label({}, QString::fromUtf8("Autenticação mecânica"), kDireita + 2, L.fim, kColuna - 4, 9, 5.5);
  }
  if (p == Painel::Recibo) {
    d.label({}, QString::fromUtf8("Recebimento através do cheque núm.                             do banco"),
            2, L.fim, 400, 9, 6);
    d.label({}, "Esta quitação só terá validade após o pagamento do cheque pelo", 2, L.fim + 9, 400, 9, 6);
    d.label({}, semReg ? QStringLiteral("banco sacado.") : QStringLiteral("banco pagador."), 2, L.fim + 18, 400, 9, 6);
  }
  d.corte(L.corte);
}

void painelEntrega(Band& b, TBoleto::Modelo m) {
  Desenho d(b, Sufixo(Painel::Entrega));
  const bool semReg = m == TBoleto::Modelo::SemRegistro;
  cabecalhoBanco(d, Painel::Entrega, m, 0);
  d.label({}, "Comprovante de Entrega", 208, 14, 290, 16, 10, true, Align::Right);
  d.hline(0, 34, kLargura, 2);
  // Left edge of the list of reasons. The horizontal lines between the rows stop here so that they
  // do not cross the list.
  constexpr double kMotivos = 500;
  d.campo(semReg ? QStringLiteral("Cedente") : QString::fromUtf8("Beneficiário"), "txtNomeCedente", 0, 34, 330);
  d.campo(semReg ? QString::fromUtf8("Agência/Código Cedente") : QString::fromUtf8("Agência/Código Beneficiário"),
          "txtAgenciaCodigoCedente", 330, 34, kMotivos - 330, Align::Right);
  d.hline(0, 60, kMotivos);
  d.campo(semReg ? QStringLiteral("Sacado") : QStringLiteral("Pagador"), "txtSacadoNome", 0, 60, 330);
  d.campo(QString::fromUtf8("Nosso Número"), "txtNossoNumero", 330, 60, kMotivos - 330, Align::Right);
  d.hline(0, 86, kMotivos);
  d.campo("Vencimento", "txtDataVencimento", 0, 86, 100, Align::Center);
  d.campo("N. do Documento", "txtNumeroDocumento", 100, 86, 120, Align::Center);
  d.campo(QString::fromUtf8("Espécie Moeda"), "txtEspecieMoeda", 220, 86, 110, Align::Center);
  d.campo("Valor do Documento", "txtValorDocumento", 330, 86, kMotivos - 330, Align::Right);
  for (double x : {100.0, 220.0}) d.vline(x, 86, 26);
  d.vline(330, 34, 78);
  d.hline(0, 112, kMotivos);
  d.label({}, "Recebi(emos) o bloqueto", 2, 113, 110, 9, 5.5);
  d.label({}, "Data", 114, 113, 60, 9, 5.5);
  d.label({}, "Assinatura", 180, 113, 150, 9, 5.5);
  d.label({}, "Data", 332, 113, 60, 9, 5.5);
  d.label({}, "Entregador", 400, 113, 98, 9, 5.5);
  for (double x : {112.0, 178.0, 330.0, 398.0}) d.vline(x, 112, 36);
  d.vline(kMotivos, 34, 114);
  d.label({}, QString::fromUtf8("Motivos de não entrega(para uso da empresa entregadora)"), kMotivos + 4, 36,
          kLargura - kMotivos - 6, 9, 5.5);
  static const char* const kMotivosTexto[9] = {
      "(  ) Mudou-se", "(  ) Recusado", "(  ) Desconhecido", "(  ) Ausente", "(  ) Não Procurado",
      "(  ) Endereço insuficiente", "(  ) Não existe n. indicado", "(  ) Falecido", "(  ) Outros(anotar no verso)"};
  for (int i = 0; i < 9; ++i) {
    const int col = i < 5 ? 0 : 1;
    const int lin = i < 5 ? i : i - 5;
    d.label({}, QString::fromUtf8(kMotivosTexto[i]), kMotivos + 4 + col * 104, 50 + lin * 18, 104, 10, 5.5);
  }
  d.hline(0, 148, kLargura);
  d.label("lblLocalPagamentoEntrega", "Local de Pagamento", 2, 149, kMotivos - 4, 9, 5.5);
  d.label("txtLocalPagamentoEntrega", QString(), 2, 159, kMotivos - 4, 13, 7);
  d.vline(kMotivos, 148, 26);
  d.campo("Data Processamento", "txtDataProcessamento", kMotivos, 148, kLargura - kMotivos, Align::Center);
  d.corte(182);
}

void desenha(rpt::Report& r, TBoleto& f, TBoleto::Modelo m) {
  using M = TBoleto::Modelo;
  r.name = f.ClassName();
  r.page = rpt::PageSetup::A4();
  r.page.marginTopMm = 10;
  r.page.marginLeftMm = 5;
  r.page.marginRightMm = 10;
  r.page.marginBottomMm = 0;
  r.printIfEmpty = true;
  // The four references are used after all the bands exist, so the report has to keep earlier
  // bands in place while later ones are added.
  Band& entrega = r.AddBand(BandKind::Title, "QRBandComprovanteEntrega", rpt::Millimetres(49.5));
  // The height follows the cut line. At 718 units to 190 mm, 97.1 mm is about 367 units for a cut
  // at 360, 103.2 mm about 390 for 386, and 102.7 mm about 388 for 384. Change the two together.
  const double hRecibo = m == M::Banco104 ? 103.2 : m == M::SemRegistro ? 102.7 : 97.1;
  Band& recibo = r.AddBand(BandKind::Detail, "QRSubDetail1", rpt::Millimetres(hRecibo));
  Band& registro = r.AddBand(BandKind::Detail, "QRFichaRegistro", rpt::Millimetres(89.7));
  // On the common form the bands add up to 49.5 + 97.1 + 89.7 + 100 = 336.3 mm, more than the 297
  // mm of an A4 sheet, so the four panels do not fit on one page.
  Band& detalhe = r.AddBand(BandKind::Summary, "bandDetalhe", rpt::Millimetres(m == M::Banco104 ? 100.5 : 100.0));
  painelEntrega(entrega, m);
  LinhasTBoleto recL{34, 34, 60, 30, 90, 116, 142, 262, 306, 324, 360};
  if (m == M::Banco104) {
    // Everything below the payer moves down 32 units or less to make room for the customer-service
    // memo; r6 and the rows above it stay as on the common receipt.
    recL.r7 = 338;
    recL.fim = 356;
    recL.corte = 386;
  } else if (m == M::SemRegistro) {
    recL = {34, 34, 60, 40, 100, 126, 152, 272, 316, 334, 384};
  }
  painelPrincipal(recibo, Painel::Recibo, m, recL);
  painelPrincipal(registro, Painel::Registro, m, {32, 32, 58, 30, 88, 114, 140, 260, 304, 322, 334});
  painelPrincipal(detalhe, Painel::Compensacao, m, {34, 34, 60, 30, 90, 116, 142, 262, 306, 324, 0});
  // The handler keeps a reference to the form. That holds because the form owns the report and can
  // be neither copied nor moved.
  if (m != M::SemRegistro)
    detalhe.beforePrint = [&f](Band& b, bool& print) { f.bandDetalheBeforePrint(b, print); };
}

}  // namespace

// ---------------------------------------------------------------- the form

TBoleto::TBoleto() : TBoleto(Modelo::Comum) {}

// The report must exist before desenha runs, as the drawing goes straight into it. The derived
// forms differ only in the model they pass here and in their class name.
TBoleto::TBoleto(Modelo modelo) : rep_(std::make_unique<rpt::Report>()), modelo_(modelo) {
  desenha(*rep_, *this, modelo);
}

// Defined here because the header only declares rpt::Report, and unique_ptr needs the complete
// type to delete it.
TBoleto::~TBoleto() = default;

// For components that exist on some forms only: ImgQRCode, for instance, is found on the common
// form and not on the others. Unlike C it does not raise.
bool TBoleto::Tem(const QString& nome) const { return const_cast<rpt::Report&>(*rep_).FindElement(nome) != nullptr; }

rpt::Element& TBoleto::C(const QString& nome) {
  rpt::Element* e = rep_->FindElement(nome);
  // Raising here lets the accessors below use the component without a check, and the message names
  // the form that lacks it.
  if (!e) throw Exception(QStringLiteral("Componente %1 não existe em %2").arg(nome, ClassName()));
  return *e;
}

rpt::Band& TBoleto::Banda(const QString& nome) {
  rpt::Band* b = rep_->FindBand(nome);
  if (!b) throw Exception(QStringLiteral("Banda %1 não existe em %2").arg(nome, ClassName()));
  return *b;
}

// This and the setters below go through C, so a wrong name raises instead of being ignored. Make
// the changes before Prepare.
QString TBoleto::texto(const QString& nome) { return C(nome).text; }
void TBoleto::SetCaption(const QString& nome, const QString& texto) { C(nome).text = texto; }
bool TBoleto::Visivel(const QString& nome) { return C(nome).enabled; }
void TBoleto::SetVisivel(const QString& nome, bool visivel) { C(nome).enabled = visivel; }
void TBoleto::SetFonte(const QString& nome, double pontos) { C(nome).font.size = pontos; }
// Takes top before left, the reverse of the x, y order used by the drawing helpers.
void TBoleto::SetPosicao(const QString& nome, double top, double left) {
  rpt::Element& e = C(nome);
  e.top = top;
  e.left = left;
}
void TBoleto::SetTop(const QString& nome, double top) { C(nome).top = top; }
void TBoleto::SetLargura(const QString& nome, double largura) { C(nome).width = largura; }

namespace {
// The band holding the element and its place in it.
std::pair<rpt::Band*, size_t> lugar(rpt::Report& r, const QString& nome) {
  // Returns band and index rather than a pointer, since reordering works on the band's list. The
  // first match wins, and the comparison ignores case, as C's lookup does.
  for (int i = 0; i < r.BandCount(); ++i) {
    auto& els = r.BandAt(i).Elements();
    for (size_t k = 0; k < els.size(); ++k)
      if (els[k].name.compare(nome, Qt::CaseInsensitive) == 0) return {&r.BandAt(i), k};
  }
  return {nullptr, 0};
}
}  // namespace

void TBoleto::BringToFront(const QString& nome) {
  // Called only for its exception: lugar returns a null band for an unknown name, which would be
  // dereferenced below.
  C(nome);
  auto [b, k] = lugar(*rep_, nome);
  auto& els = b->Elements();
  // The element is moved out before its slot is erased and then appended; the others keep their
  // relative order. A reference obtained from C before this call may afterwards denote another
  // element, so fetch it again.
  rpt::Element e = std::move(els[k]);
  els.erase(els.begin() + long(k));
  els.push_back(std::move(e));
}

void TBoleto::SendToBack(const QString& nome) {
  C(nome);
  auto [b, k] = lugar(*rep_, nome);
  auto& els = b->Elements();
  rpt::Element e = std::move(els[k]);
  els.erase(els.begin() + long(k));
  // The first place in the list is painted first, so the other elements of the band cover this
  // one.
  els.insert(els.begin(), std::move(e));
}

QStringList TBoleto::Linhas(const QString& nome) {
  const QString t = C(nome).text;
  // Splitting an empty text would give one empty line, hence the separate case. Blank lines
  // between others are kept: "A", blank, "B" comes back as three.
  return t.isEmpty() ? QStringList() : t.split(u'\n');
}

void TBoleto::SetLinhas(const QString& nome, const QStringList& linhas) { C(nome).text = linhas.join(u'\n'); }

QString TBoleto::NomeImpressora() const {
  // An empty name stands both for the default printer and for an index beyond the installed list,
  // so callers cannot tell the two apart.
  if (PrinterIndex < 0) return {};
  const QStringList l = rpt::InstalledPrinters();
  return PrinterIndex < l.size() ? l[PrinterIndex] : QString();
}

rpt::Document TBoleto::Prepare(TDateTime agora) {
  // One row: the two sub-detail panels print once, as linked to the title band.
  rpt::TableRowSource umaLinha;
  // The row carries no values: the printed texts come from the components, which must have been
  // filled beforehand.
  umaLinha.AddRow({});
  rpt::LayoutOptions o;
  o.now = agora;
  return rpt::LayoutReport(*rep_, &umaLinha, o);
}

// Leaves the print flag as it was given. It is not virtual, so a derived form cannot replace it.
void TBoleto::bandDetalheBeforePrint(rpt::Band&, bool&) {}

// ---------------------------------------------------------------- settings and logos

QStringList LinhasAtendimento104() {
  // No separator is added, so ExecutableDirectory() has to end with one.
  const TIniFile ini(ExecutableDirectory() + QStringLiteral("boletos.ini"));
  QStringList l;
  // Only trailing blanks are removed afterwards. With Atendimento1 and Atendimento3 set, the list
  // keeps three entries, the second one empty; with only the first set it has one.
  for (int i = 1; i <= 3; ++i) l << ini.ReadString("Banco104", QStringLiteral("Atendimento%1").arg(i), QString());
  while (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
  return l;
}

QByteArray LogotipoBanco(const QString& palavra) {
  // The cache lasts as long as the program and is keyed by the exact spelling, so two spellings of
  // a word are drawn separately. It has no lock, so build forms from one thread at a time. Drawing
  // text also needs a running QGuiApplication.
  static std::map<QString, QByteArray> feitos;
  const auto it = feitos.find(palavra);
  if (it != feitos.end()) return it->second;
  // Drawn at twice the box so that it stays sharp when printed.
  QImage img(264, 64, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved below.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4));
    p.drawRoundedRect(QRectF(3, 3, 258, 58), 10, 10);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(34);
    // Shrinks the font from 34 pixels in steps of 2 until the word fits 230 of the 264 pixels,
    // stopping at 10 even if it is still too wide. It measures the upper-case text because that is
    // what gets drawn.
    while (f.pixelSize() > 10 && QFontMetrics(f).horizontalAdvance(palavra.toUpper()) > 230)
      f.setPixelSize(f.pixelSize() - 2);
    p.setFont(f);
    p.drawText(QRect(0, 0, 264, 64), Qt::AlignCenter, palavra.toUpper());
  }
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  feitos.emplace(palavra, png);
  return png;
}
