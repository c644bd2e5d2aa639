/*
 * Turns the XML of an NFC-e, CT-e or MDF-e into its printable auxiliary document: the DANFCE on 80
 * mm roll paper, the DACTE and DAMDFE on A4. Each builder parses the XML, finds the document
 * element with or without its Proc wrapper, and draws into the bands of a local Report through a
 * Montador, whose current band must be set before anything is drawn. Header and footer values are
 * written straight in as label text, while items or linked documents go into a TableRowSource that
 * the Detail band's fields read by name. LayoutReport joins the two into a Document, which the
 * last two functions save as PDF or print, raising Exception on failure.
 */
#include "platform/vendor/DocumentosAuxiliares.h"

#include <pugixml.hpp>

#include <QFile>

#include <tuple>
#include <vector>

#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/SysUtils.h"

namespace vendor {

namespace {

using namespace rpt;

// Reads the trimmed text at a slash-separated path below `n`. A null node or a path that leads
// nowhere gives an empty string, so callers chain optional parts of the XML without testing each
// one, and an absent element simply prints blank.
QString t(const pugi::xml_node& n, const char* caminho) {
  return QString::fromUtf8(n.first_element_by_path(caminho).text().get()).trimmed();
}

// Formats a decimal taken from the XML. Empty stays empty, so a missing value prints blank instead
// of zero, and text that is not a number is returned as it came. Two decimals are used when
// `casas` is 2; every other value gives four, which the callers ask for on quantities.
QString dinheiro(const QString& v, int casas = 2) {
  if (v.isEmpty()) return {};
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) return v;
  return FormatFloat(casas == 2 ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0.0000"), d);
}

// Cuts the key into blocks of four separated by a space, with none before the first: a 44-digit
// key becomes 11 blocks, 54 characters in all. An empty key gives an empty string.
QString chaveEmGrupos(const QString& chave) {
  QString out;
  for (int i = 0; i < chave.size(); i += 4) out += (i ? QStringLiteral(" ") : QString()) + chave.mid(i, 4);
  return out;
}

// Rearranges an ISO date by position, without parsing it: "2024-03-15T10:20:30-03:00" gives
// "15/03/2024 10:20:30", the zone offset being dropped and the time left unconverted. With 10 to
// 18 characters only the date comes out, and anything shorter is returned unchanged.
QString dataDe(const QString& dh) {
  if (dh.size() < 10) return dh;
  QString s = dh.mid(8, 2) + u'/' + dh.mid(5, 2) + u'/' + dh.left(4);
  if (dh.size() >= 19) s += u' ' + dh.mid(11, 8);
  return s;
}

// The party's CNPJ, or its CPF when there is no CNPJ; the digits are returned without punctuation,
// and empty when neither is present.
QString cnpjDe(const pugi::xml_node& n) {
  const QString c = t(n, "CNPJ");
  return c.isEmpty() ? t(n, "CPF") : c;
}

// Street, number and district on one line, such as "Rua A, 10 - Centro". The separator is added
// together with its part, so a missing number or district leaves no stray comma or dash.
QString enderecoDe(const pugi::xml_node& e) {
  QString s = t(e, "xLgr");
  if (!t(e, "nro").isEmpty()) s += QStringLiteral(", ") + t(e, "nro");
  if (!t(e, "xBairro").isEmpty()) s += QStringLiteral(" - ") + t(e, "xBairro");
  return s;
}

// The document's root: the element `nome` itself or inside its ...Proc wrapper.
pugi::xml_node documento(const pugi::xml_document& d, const char* nome) {
  // A bare document is its own root, while a wrapped one is a direct child of the root. If neither
  // matches, the result is a null node, which the builders notice when the inf... child they look
  // up in it is null too.
  const pugi::xml_node raiz = d.document_element();
  return QByteArray(raiz.name()) == nome ? raiz : raiz.child(nome);
}

// Drawing helper over one band at a time. `w` is the usable width, and `banda` is not owned: it
// points into the Report and starts null, so a builder must assign it before the first call and
// again each time it moves to another band. Coordinates are relative to that band.
struct Montador {
  double w;
  Band* banda = nullptr;

  // Word wrap is on for each text made here, so a long value or one with line breaks runs on to
  // further lines within the given height. The element is returned so that the caller can adjust
  // it.
  Element& texto(const QString& nome, const QString& valor, double x, double y, double largura, double altura,
                 double tamanho = 7, bool negrito = false, Align a = Align::Left) {
    Element& e = banda->AddLabel(nome, valor, x, y, largura, altura);
    e.font.size = tamanho;
    e.font.bold = negrito;
    e.align = a;
    e.wordWrap = true;
    return e;
  }
  // The suffix keeps the frame's name apart from the value's, since both are usually given the
  // same `nome`.
  void moldura(const QString& nome, double x, double y, double largura, double altura) {
    banda->AddShape(nome + QStringLiteral("Moldura"), ShapeKind::Rectangle, x, y, largura, altura).penWidth = 0.7;
  }
  // A field: a frame, a small caption and its value.
  void caixa(const QString& nome, const QString& rotulo, const QString& valor, double x, double y, double largura,
             double altura = 24, Align a = Align::Left, double tamanho = 7.5) {
    // The caption takes the top 9 units and the value the rest: with the default height of 24, the
    // value starts at y + 9 and is 14 tall. Three elements result, named `nome` plus "Moldura",
    // `nome` plus "Rotulo", and `nome` itself for the value.
    moldura(nome, x, y, largura, altura);
    texto(nome + QStringLiteral("Rotulo"), rotulo, x + 2, y + 1, largura - 4, 9, 5.5);
    texto(nome, valor, x + 2, y + 9, largura - 4, altura - 10, tamanho, false, a);
  }
  void titulo(const QString& nome, const QString& valor, double y) {
    // A section heading across the whole band width, 11 units tall; unlike `texto` it does not
    // turn on word wrap.
    Element& e = banda->AddLabel(nome, valor, 0, y, w, 11);
    e.font.size = 6.5;
    e.font.bold = true;
  }
  Element& codigo(const QString& nome, BarcodeKind tipo, const QString& valor, double x, double y, double largura,
                  double altura) {
    // Starts from a blank element and fills in the fields by hand; `valor` is the content to
    // encode, and the bars or modules are fitted to the given box.
    Element& e = banda->Add(Element{});
    e.name = nome;
    e.kind = ElementKind::Barcode;
    e.barcode = tipo;
    e.text = valor;
    e.left = x, e.top = y, e.width = largura, e.height = altura;
    return e;
  }
  // The issuer's logo, when its file can be read; the text starts after it.
  double logo(const QString& arquivo, double x, double y, double lado) {
    // The result is the x where the text beside the logo should start. Without a logo, or when its
    // file cannot be opened, that is the `x` passed in and no element is added, so the text takes
    // the free space. With x = 4 and lado = 60 the text starts at 68.
    if (arquivo.isEmpty()) return x;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return x;
    Element& img = banda->Add(Element{});
    img.name = QStringLiteral("Logotipo");
    img.kind = ElementKind::Image;
    img.left = x, img.top = y, img.width = lado, img.height = lado;
    img.picture = f.readAll();
    return x + lado + 4;
  }
};

// Parses into the caller's document, because the nodes returned here and found later are only
// handles into it: `d` must outlive them all. `tipo` is used just for the error message.
pugi::xml_node carregar(pugi::xml_document& d, const QByteArray& xml, const QString& tipo) {
  if (!d.load_buffer(xml.constData(), size_t(xml.size())))
    throw Exception(QStringLiteral("XML do %1 mal formado: documento auxiliar não gerado.").arg(tipo));
  return d.document_element();
}

// Expects the infProt node. It is null when the XML is the signed document without its Proc
// wrapper, and the text then says that there is no authorization; otherwise the number and the
// formatted time of receipt are joined.
QString protocoloDe(const pugi::xml_node& prot) {
  return prot ? t(prot, "nProt") + QStringLiteral(" - ") + dataDe(t(prot, "dhRecbto"))
              : QStringLiteral("SEM PROTOCOLO DE AUTORIZAÇÃO");
}

// The notice for documents issued in the test environment, marked by tpAmb 2. In other cases the
// string is empty, which callers rely on to decide whether to add it to the remarks.
QString homologacao(const pugi::xml_node& ide, const char* sigla) {
  return t(ide, "tpAmb") == u"2"
             ? QStringLiteral("%1 EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL").arg(QString::fromLatin1(sigla))
             : QString();
}

// The A4 header both the DACTE and the DAMDFE open with: issuer, the document's name, the
// key's bar code and the QR code.
void cabecalhoA4(Montador& m, const pugi::xml_node& emitente, const QString& logotipo, const QString& sigla,
                 const QString& nomeDocumento, const QString& chave, const QString& qr) {
  // Four columns that always add up to `w`: the QR code has a fixed 116, issuer and document name
  // take 38% and 16%, and the key gets what remains. With w = 500 they are 190, 80, 116 and 114,
  // so a narrower page squeezes the key's bar code first.
  const double w = m.w, colEmit = w * 0.38, colDoc = w * 0.16, colQr = 116, colChave = w - colEmit - colDoc - colQr;
  m.moldura(QStringLiteral("Emitente"), 0, 0, colEmit, 110);
  // Both issuer texts start at `xt` and have their width computed from it, so they widen over the
  // logo's place when there is none.
  const double xt = m.logo(logotipo, 4, 4, 60);
  m.texto(QStringLiteral("xNomeEmit"), t(emitente, "xNome"), xt, 6, colEmit - xt - 4, 28, 9.5, true);
  const pugi::xml_node end = emitente.child("enderEmit");
  m.texto(QStringLiteral("EnderecoEmit"),
          enderecoDe(end) + QStringLiteral("\n") + t(end, "xMun") + QStringLiteral(" - ") + t(end, "UF") +
              QStringLiteral("  CEP ") + t(end, "CEP") + QStringLiteral("\nCNPJ ") + cnpjDe(emitente) +
              QStringLiteral("  IE ") + t(emitente, "IE"),
          xt, 36, colEmit - xt - 4, 60, 6.5);
  const double xd = colEmit + 2;
  m.moldura(QStringLiteral("Sigla"), xd, 0, colDoc - 4, 110);
  m.texto(QStringLiteral("lblSigla"), sigla, xd + 2, 8, colDoc - 8, 18, 13, true, Align::Center);
  m.texto(QStringLiteral("lblDocAux"), nomeDocumento, xd + 2, 30, colDoc - 8, 40, 6, false, Align::Center);
  // The sheet number is a system element, since the page count is not known until the report is
  // laid out.
  m.banda->AddSys(QStringLiteral("Folha"), SysKind::PageOfCount, QStringLiteral("Folha "), xd + 2, 88, colDoc - 8, 12)
      .align = Align::Center;
  const double xc = colEmit + colDoc;
  m.moldura(QStringLiteral("Chave"), xc, 0, colChave, 110);
  // Ten modules of quiet zone each side so readers find the code.
  m.codigo(QStringLiteral("CodigoBarras"), BarcodeKind::Code128, chave, xc + 14, 6, colChave - 28, 44);
  m.texto(QStringLiteral("ChaveRotulo"), QStringLiteral("CHAVE DE ACESSO"), xc + 4, 54, colChave - 8, 9, 5.5);
  m.texto(QStringLiteral("ChaveAcesso"), chaveEmGrupos(chave), xc + 4, 63, colChave - 8, 22, 7, true, Align::Center);
  // The name of the portal follows from `sigla`: "DACTE" selects CT-e and anything else MDF-e, so
  // a third document using this header would need its own case here.
  m.texto(QStringLiteral("Consulta"),
          QStringLiteral("Consulta de autenticidade no portal nacional do %1 ou no site da Sefaz Autorizadora")
              .arg(sigla == u"DACTE" ? QStringLiteral("CT-e") : QStringLiteral("MDF-e")),
          xc + 4, 86, colChave - 8, 22, 6, false, Align::Center);
  const double xq = xc + colChave;
  m.moldura(QStringLiteral("QrCode"), xq, 0, colQr, 110);
  // The frame is drawn in either case; only the code is left out when the XML carries no QR text.
  // The 102-unit square sits inside the 116 by 110 frame.
  if (!qr.isEmpty()) m.codigo(QStringLiteral("QrCode"), BarcodeKind::QrCode, qr, xq + 7, 4, colQr - 14, colQr - 14);
}

}  // namespace

// ------------------------------------------------------------------------------- DANFCE

Document MontarDanfce(const QByteArray& xml, const QString& logotipo) {
  pugi::xml_document d;
  const pugi::xml_node raiz = carregar(d, xml, QStringLiteral("NFC-e"));
  const pugi::xml_node nfe = documento(d, "NFe");
  const pugi::xml_node inf = nfe.child("infNFe");
  // A missing infNFe is the one absence that stops the document; it also covers an XML of some
  // other type, for which `documento` gives a null node. Other missing parts just print blank.
  if (!inf) throw Exception(QStringLiteral("XML sem NFC-e: DANFCE não gerada."));
  // The protocol lies beside the NFe under the wrapper, so it is looked up from the root and not
  // from `nfe`.
  const pugi::xml_node prot = raiz.child("protNFe").child("infProt");
  const pugi::xml_node supl = nfe.child("infNFeSupl");
  // The Id attribute is the key with "NFe" in front; dropping three characters leaves the 44
  // digits.
  const QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(3);

  Report r;
  r.name = QStringLiteral("Danfce");
  r.title = QStringLiteral("DANFCE");
  // Roll paper 80 mm wide.
  r.page.widthMm = 80;
  r.page.heightMm = 297;
  r.page.marginLeftMm = r.page.marginRightMm = 3;
  r.page.marginTopMm = r.page.marginBottomMm = 4;
  const double w = r.page.BandWidth();
  Montador m{w};

  m.banda = &r.AddBand(BandKind::Title, QStringLiteral("Cabecalho"), 112);
  const double xt = m.logo(logotipo, 0, 0, 40);
  m.texto(QStringLiteral("xNomeEmit"), t(inf, "emit/xNome"), xt, 0, w - xt, 22, 8, true, Align::Center);
  const pugi::xml_node end = inf.child("emit").child("enderEmit");
  m.texto(QStringLiteral("EnderecoEmit"),
          QStringLiteral("CNPJ ") + cnpjDe(inf.child("emit")) + QStringLiteral("  IE ") + t(inf, "emit/IE") +
              QStringLiteral("\n") + enderecoDe(end) + QStringLiteral(" - ") + t(end, "xMun") + QStringLiteral("/") +
              t(end, "UF"),
          xt, 24, w - xt, 32, 6, false, Align::Center);
  m.banda->AddShape(QStringLiteral("Linha1"), ShapeKind::HorizontalLine, 0, 60, w, 1);
  m.texto(QStringLiteral("lblDanfce"),
          QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), 0, 64, w, 20, 6.5,
          true, Align::Center);
  const QString amb = homologacao(inf.child("ide"), "NFC-e");
  // This label is added even when the text is empty, and its place is reserved in the band's fixed
  // height of 112.
  m.texto(QStringLiteral("Homologacao"), amb, 0, 86, w, 18, 6, true, Align::Center);

  // Items.
  Band& cab = r.AddBand(BandKind::ColumnHeader, QStringLiteral("CabecalhoItens"), 12);
  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("Itens"), 11);
  // One entry drives the heading, the detail field and the data column, and `campo` is the name
  // that links field to column. The widths are shares of `w` adding up to 1.00, so widening one
  // column means narrowing another.
  const struct {
    const char* campo;
    const char* rotulo;
    double largura;
    Align a;
  } cols[] = {{"cProd", "CÓDIGO", 0.16, Align::Left},   {"xProd", "DESCRIÇÃO", 0.36, Align::Left},
              {"qCom", "QTDE", 0.12, Align::Right},     {"uCom", "UN", 0.07, Align::Left},
              {"vUnCom", "V.UNIT", 0.14, Align::Right}, {"vProd", "V.TOTAL", 0.15, Align::Right}};
  std::vector<TableRowSource::Column> colunas;
  double x = 0;
  for (const auto& c : cols) {
    // One unit is kept free at the right of each column, so a right-aligned number does not touch
    // the text of the next one.
    const double lw = c.largura * w;
    Element& h = cab.AddLabel(QStringLiteral("Col_") + QString::fromLatin1(c.campo), QString::fromUtf8(c.rotulo), x, 1,
                              lw - 1, 10);
    h.font.size = 5;
    h.font.bold = true;
    h.align = c.a;
    Element& f = det.AddField(QString::fromLatin1(c.campo), QString::fromLatin1(c.campo), x, 1, lw - 1, 9);
    f.font.size = 5.5;
    f.align = c.a;
    // Only the description may wrap and stretch; codes, quantities and prices keep their single
    // line.
    if (QByteArray(c.campo) == "xProd") f.wordWrap = f.stretch = true;
    colunas.emplace_back(QString::fromLatin1(c.campo));
    x += lw;
  }
  TableRowSource linhas(colunas);
  int itens = 0;
  for (pugi::xml_node it : inf.children("det")) {
    const pugi::xml_node p = it.child("prod");
    ++itens;
    // Values are matched to columns by position, so this list must follow the order of `cols`.
    // Quantities get four decimals, prices and totals two.
    linhas.AddRow({Variant(t(p, "cProd")), Variant(t(p, "xProd")), Variant(dinheiro(t(p, "qCom"), 4)),
                   Variant(t(p, "uCom")), Variant(dinheiro(t(p, "vUnCom"))), Variant(dinheiro(t(p, "vProd")))});
  }

  // Totals, payments, key, consumer, protocol and the QR code.
  m.banda = &r.AddBand(BandKind::Summary, QStringLiteral("Rodape"), 400);
  // The footer band was opened with a provisional height of 400; `y` runs down through it as parts
  // are added, and the real height is set at the end.
  const pugi::xml_node tot = inf.child("total").child("ICMSTot");
  double y = 2;
  m.banda->AddShape(QStringLiteral("Linha2"), ShapeKind::HorizontalLine, 0, y, w, 1);
  // Writes a caption in the left 65% and a right-aligned value in the other 35%, then moves `y`
  // down by 10. It captures `y` and `m` by reference, so the order of the calls is the order on
  // paper.
  auto linha = [&](const QString& nome, const QString& rotulo, const QString& valor, bool negrito = false) {
    m.texto(nome + QStringLiteral("Rotulo"), rotulo, 0, y, w * 0.65, 10, 6.5, negrito);
    m.texto(nome, valor, w * 0.65, y, w * 0.35, 10, 6.5, negrito, Align::Right);
    y += 10;
  };
  y += 3;
  // Counts the det elements, not the units sold: one line of 12 pieces counts as 1.
  linha(QStringLiteral("qItens"), QStringLiteral("QTD. TOTAL DE ITENS"), QString::number(itens));
  linha(QStringLiteral("vProd"), QStringLiteral("VALOR TOTAL R$"), dinheiro(t(tot, "vProd")));
  // A missing discount converts to 0 and is skipped just like a discount of zero.
  if (t(tot, "vDesc").toDouble() != 0) linha(QStringLiteral("vDesc"), QStringLiteral("DESCONTO R$"), dinheiro(t(tot, "vDesc")));
  linha(QStringLiteral("vNF"), QStringLiteral("VALOR A PAGAR R$"), dinheiro(t(tot, "vNF")), true);
  static const char* const formas[][2] = {{"01", "Dinheiro"},          {"02", "Cheque"},        {"03", "Cartão de Crédito"},
                                          {"04", "Cartão de Débito"},  {"05", "Crédito Loja"},  {"10", "Vale Alimentação"},
                                          {"11", "Vale Refeição"},     {"15", "Boleto Bancário"}, {"17", "PIX"},
                                          {"99", "Outros"}};
  linha(QStringLiteral("lblPag"), QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), true);
  int n = 0;
  // Each payment gets a line of its own, with a running number to keep the element names distinct.
  // A code that is not in `formas` is printed as it stands, since `descricao` starts out as the
  // code.
  for (pugi::xml_node p : inf.child("pag").children("detPag")) {
    const QString tp = t(p, "tPag");
    QString descricao = tp;
    for (const auto& f : formas)
      if (tp == QLatin1String(f[0])) descricao = QString::fromUtf8(f[1]);
    linha(QStringLiteral("detPag%1").arg(++n), descricao, dinheiro(t(p, "vPag")));
  }
  // Here presence decides, not the amount: a vTroco of 0.00 in the XML still prints its line.
  if (!t(inf, "pag/vTroco").isEmpty()) linha(QStringLiteral("vTroco"), QStringLiteral("TROCO R$"), dinheiro(t(inf, "pag/vTroco")));
  y += 3;
  m.banda->AddShape(QStringLiteral("Linha3"), ShapeKind::HorizontalLine, 0, y, w, 1);
  y += 3;
  m.texto(QStringLiteral("Consulta"), QStringLiteral("Consulte pela Chave de Acesso em\n") + t(supl, "urlChave"), 0, y, w, 20,
          6, false, Align::Center);
  y += 21;
  m.texto(QStringLiteral("ChaveAcesso"), chaveEmGrupos(chave), 0, y, w, 20, 6.5, true, Align::Center);
  y += 22;
  const pugi::xml_node dest = inf.child("dest");
  // Three cases: no dest at all prints the unidentified consumer text, dest without xNome prints
  // the number only, and otherwise both are joined by a dash.
  m.texto(QStringLiteral("Consumidor"),
          dest ? QStringLiteral("CONSUMIDOR CPF/CNPJ ") + cnpjDe(dest) +
                     (t(dest, "xNome").isEmpty() ? QString() : QStringLiteral(" - ") + t(dest, "xNome"))
               : QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"),
          0, y, w, 18, 6, true, Align::Center);
  y += 19;
  // The number is padded with zeros to nine digits, so 123 prints as 000000123. The three values
  // go in through a single arg call, so a percent sign inside one of them is not taken for a
  // placeholder.
  m.texto(QStringLiteral("nNF"),
          QStringLiteral("NFC-e nº %1 Série %2 %3").arg(t(inf, "ide/nNF").rightJustified(9, u'0'), t(inf, "ide/serie"),
                                                      dataDe(t(inf, "ide/dhEmi"))),
          0, y, w, 10, 6.5, true, Align::Center);
  y += 11;
  m.texto(QStringLiteral("Protocolo"), QStringLiteral("Protocolo de autorização: ") + protocoloDe(prot), 0, y, w, 18, 6,
          false, Align::Center);
  y += 20;
  const double lado = 120;
  // Half of the leftover width goes on each side to centre the square: with w = 210 it starts at
  // 45.
  m.codigo(QStringLiteral("QrCode"), BarcodeKind::QrCode, t(supl, "qrCode"), (w - lado) / 2, y, lado, lado);
  y += lado + 4;
  if (!t(inf, "infAdic/infCpl").isEmpty()) {
    m.texto(QStringLiteral("infCpl"), t(inf, "infAdic/infCpl"), 0, y, w, 30, 5.5, false, Align::Center);
    y += 30;
  }
  // Has to come after the last element, while `m.banda` still points at the footer. It replaces
  // the provisional 400 with the height really used, which depends on the number of payments and
  // on the optional lines, so the roll has no needless blank tail.
  m.banda->height = y + 4;
  return LayoutReport(r, &linhas);
}

// ------------------------------------------------------------------------------- DACTE

Document MontarDacte(const QByteArray& xml, const QString& logotipo) {
  pugi::xml_document d;
  const pugi::xml_node raiz = carregar(d, xml, QStringLiteral("CT-e"));
  const pugi::xml_node cte = documento(d, "CTe");
  const pugi::xml_node inf = cte.child("infCte");
  if (!inf) throw Exception(QStringLiteral("XML sem CT-e: DACTE não gerado."));
  const pugi::xml_node prot = raiz.child("protCTe").child("infProt");
  // As in the NFC-e, three letters ("CTe") stand before the key.
  const QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(3);
  const pugi::xml_node ide = inf.child("ide");

  Report r;
  r.name = QStringLiteral("Dacte");
  r.title = QStringLiteral("DACTE");
  r.page = PageSetup::A4();
  r.page.marginLeftMm = r.page.marginRightMm = r.page.marginTopMm = r.page.marginBottomMm = 7;
  const double w = r.page.BandWidth();
  Montador m{w};

  // A page header, so issuer, key and identification are there on continuation sheets too. The
  // height of 164 holds the 110-unit block and two rows of boxes, at 112 and 138, the last one
  // ending at 162.
  m.banda = &r.AddBand(BandKind::PageHeader, QStringLiteral("Cabecalho"), 164);
  cabecalhoA4(m, inf.child("emit"), logotipo, QStringLiteral("DACTE"),
              QStringLiteral("Documento Auxiliar do Conhecimento de Transporte Eletrônico"), chave,
              t(cte, "infCTeSupl/qrCodCTe"));
  // Indexed by the numeric value of the code, so "01" gives entry 1; entry 0 is only a filler. A
  // code outside 1 to 6 is printed as it came in the XML.
  static const char* const modais[] = {"", "RODOVIÁRIO", "AÉREO", "AQUAVIÁRIO", "FERROVIÁRIO", "DUTOVIÁRIO", "MULTIMODAL"};
  const int modal = t(ide, "modal").toInt();
  static const char* const tipos[] = {"NORMAL", "COMPLEMENTO", "ANULAÇÃO", "SUBSTITUTO"};
  const int tipo = t(ide, "tpCTe").toInt();
  // The first row of boxes is measured in eighths of the width. The factors 1, 0.6, 0.6, 0.9, 1.4,
  // 1 and 2.5 add up to 8, and each x is the sum of the widths before it, so resizing one box
  // shifts those after it.
  const double s = w / 8;
  m.caixa(QStringLiteral("modal"), QStringLiteral("MODAL"),
          modal > 0 && modal <= 6 ? QString::fromUtf8(modais[modal]) : t(ide, "modal"), 0, 112, s);
  m.caixa(QStringLiteral("mod"), QStringLiteral("MODELO"), t(ide, "mod"), s, 112, s * 0.6);
  m.caixa(QStringLiteral("serie"), QStringLiteral("SÉRIE"), t(ide, "serie"), s * 1.6, 112, s * 0.6);
  m.caixa(QStringLiteral("nCT"), QStringLiteral("NÚMERO"), t(ide, "nCT"), s * 2.2, 112, s * 0.9);
  m.caixa(QStringLiteral("dhEmi"), QStringLiteral("DATA E HORA DE EMISSÃO"), dataDe(t(ide, "dhEmi")), s * 3.1, 112, s * 1.4);
  m.caixa(QStringLiteral("tpCTe"), QStringLiteral("TIPO DO CT-E"),
          tipo >= 0 && tipo <= 3 ? QString::fromUtf8(tipos[tipo]) : t(ide, "tpCTe"), s * 4.5, 112, s);
  m.caixa(QStringLiteral("Protocolo"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocoloDe(prot), s * 5.5, 112,
          s * 2.5);
  m.caixa(QStringLiteral("natOp"), QStringLiteral("CFOP - NATUREZA DA PRESTAÇÃO"),
          t(ide, "CFOP") + QStringLiteral(" - ") + t(ide, "natOp"), 0, 138, w * 0.5);
  m.caixa(QStringLiteral("Inicio"), QStringLiteral("INÍCIO DA PRESTAÇÃO"), t(ide, "xMunIni") + QStringLiteral(" - ") + t(ide, "UFIni"),
          w * 0.5, 138, w * 0.25);
  m.caixa(QStringLiteral("Fim"), QStringLiteral("TÉRMINO DA PRESTAÇÃO"), t(ide, "xMunFim") + QStringLiteral(" - ") + t(ide, "UFFim"),
          w * 0.75, 138, w * 0.25);

  // The parties, the cargo, the values and the tax: once.
  m.banda = &r.AddBand(BandKind::Title, QStringLiteral("Partes"), 300);
  const struct {
    const char* no;
    const char* endereco;
    const char* rotulo;
  } partes[] = {{"rem", "enderReme", "REMETENTE"},
                {"dest", "enderDest", "DESTINATÁRIO"},
                {"exped", "enderExped", "EXPEDIDOR"},
                {"receb", "enderReceb", "RECEBEDOR"}};
  // Fills a grid of two by two: the remainder picks the column and the integer division the row,
  // so entry 2 (exped) lands at x = 0, y = 56. A party missing from the XML keeps its frame and
  // caption with the text blank.
  for (int i = 0; i < 4; ++i) {
    const pugi::xml_node p = inf.child(partes[i].no);
    const pugi::xml_node e = p.child(partes[i].endereco);
    const double x = (i % 2) * w / 2, y = (i / 2) * 56;
    const QString nome = QString::fromLatin1(partes[i].no);
    m.moldura(nome, x, y, w / 2, 56);
    m.texto(nome + QStringLiteral("Rotulo"), QString::fromUtf8(partes[i].rotulo), x + 2, y + 1, w / 2 - 4, 9, 5.5, true);
    m.texto(nome + QStringLiteral("xNome"), t(p, "xNome"), x + 2, y + 10, w / 2 - 4, 11, 7, true);
    m.texto(nome + QStringLiteral("Endereco"),
            p ? enderecoDe(e) + QStringLiteral("\n") + t(e, "xMun") + QStringLiteral(" - ") + t(e, "UF") +
                    QStringLiteral("  CEP ") + t(e, "CEP") + QStringLiteral("\nCNPJ/CPF ") + cnpjDe(p) +
                    QStringLiteral("  IE ") + t(p, "IE")
              : QString(),
            x + 2, y + 21, w / 2 - 4, 34, 6.5);
  }
  // The payer: the one ide/toma3 (or toma4) names.
  QString tomador;
  // toma3 holds a code from 0 to 3 pointing at one of the parties above. If it is absent, the mere
  // presence of a value in toma4 gives 4, whose name and number are inside toma4 itself. With
  // neither, -1 leaves the box empty.
  const int toma = t(ide, "toma3/toma").isEmpty() ? (t(ide, "toma4/toma").isEmpty() ? -1 : 4) : t(ide, "toma3/toma").toInt();
  // The order is that of the toma codes and differs from `partes`: code 3 is dest here, whereas
  // entry 3 there is receb. The two tables cannot be merged.
  static const char* const nos[] = {"rem", "exped", "receb", "dest"};
  if (toma >= 0 && toma <= 3) tomador = t(inf.child(nos[toma]), "xNome") + QStringLiteral(" - ") + cnpjDe(inf.child(nos[toma]));
  else if (toma == 4) tomador = t(ide, "toma4/xNome") + QStringLiteral(" - ") + cnpjDe(ide.child("toma4"));
  m.caixa(QStringLiteral("Tomador"), QStringLiteral("TOMADOR DO SERVIÇO"), tomador, 0, 114, w);
  const pugi::xml_node carga = inf.child("infCTeNorm").child("infCarga");
  QString quantidades;
  // All the measures share one box, each as type and amount with four decimals, two spaces apart.
  for (pugi::xml_node q : carga.children("infQ"))
    quantidades += (quantidades.isEmpty() ? QString() : QStringLiteral("  ")) + t(q, "tpMed") + QStringLiteral(": ") +
                   dinheiro(t(q, "qCarga"), 4);
  m.caixa(QStringLiteral("proPred"), QStringLiteral("PRODUTO PREDOMINANTE"), t(carga, "proPred"), 0, 140, w * 0.35);
  m.caixa(QStringLiteral("xOutCat"), QStringLiteral("OUTRAS CARACTERÍSTICAS DA CARGA"), t(carga, "xOutCat"), w * 0.35, 140,
          w * 0.25);
  m.caixa(QStringLiteral("vCarga"), QStringLiteral("VALOR TOTAL DA CARGA"), dinheiro(t(carga, "vCarga")), w * 0.6, 140, w * 0.15,
          24, Align::Right);
  m.caixa(QStringLiteral("infQ"), QStringLiteral("QUANTIDADE"), quantidades, w * 0.75, 140, w * 0.25);
  m.titulo(QStringLiteral("lblPrest"), QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO"), 168);
  const pugi::xml_node prest = inf.child("vPrest");
  int c = 0;
  for (pugi::xml_node comp : prest.children("Comp")) {
    // The grid has four columns and two rows of w / 6 each, leaving the right third for the two
    // totals, so it ends at the eighth component. Component 5, counting from 0, falls at x = w /
    // 6, y = 204.
    if (c >= 8) break;
    m.caixa(QStringLiteral("Comp%1").arg(c), t(comp, "xNome"), dinheiro(t(comp, "vComp")), (c % 4) * w / 6, 180 + (c / 4) * 24,
            w / 6, 24, Align::Right);
    ++c;
  }
  m.caixa(QStringLiteral("vTPrest"), QStringLiteral("VALOR TOTAL DO SERVIÇO"), dinheiro(t(prest, "vTPrest")), w * 4 / 6, 180,
          w / 3, 24, Align::Right, 8.5);
  m.caixa(QStringLiteral("vRec"), QStringLiteral("VALOR A RECEBER"), dinheiro(t(prest, "vRec")), w * 4 / 6, 204, w / 3, 24,
          Align::Right, 8.5);
  // The element inside ICMS has a name that varies with the tax situation, so the first child is
  // taken whatever it is called. If there is none, the four boxes below stay blank.
  const pugi::xml_node icms = inf.child("imp").child("ICMS").first_child();
  m.titulo(QStringLiteral("lblImp"), QStringLiteral("INFORMAÇÕES RELATIVAS AO IMPOSTO"), 232);
  m.caixa(QStringLiteral("CST"), QStringLiteral("SITUAÇÃO TRIBUTÁRIA"), t(icms, "CST"), 0, 244, w / 4);
  m.caixa(QStringLiteral("vBC"), QStringLiteral("BASE DE CÁLCULO"), dinheiro(t(icms, "vBC")), w / 4, 244, w / 4, 24, Align::Right);
  m.caixa(QStringLiteral("pICMS"), QStringLiteral("ALÍQ. ICMS"), dinheiro(t(icms, "pICMS")), w / 2, 244, w / 4, 24, Align::Right);
  m.caixa(QStringLiteral("vICMS"), QStringLiteral("VALOR DO ICMS"), dinheiro(t(icms, "vICMS")), w * 3 / 4, 244, w / 4, 24,
          Align::Right);
  // Placed at the foot of this band so that it comes just above the column headings of the
  // documents list.
  m.titulo(QStringLiteral("lblDocs"), QStringLiteral("DOCUMENTOS ORIGINÁRIOS"), 274);

  Band& cab = r.AddBand(BandKind::ColumnHeader, QStringLiteral("CabecalhoDocs"), 14);
  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("Documentos"), 12);
  // These positions and widths are repeated by hand in the AddField calls below; changing one
  // means changing the other, or headings and values no longer line up.
  for (const auto& [nome, rotulo, x, largura] :
       {std::tuple{"Col_tipo", "TIPO DOC", 2.0, 60.0}, std::tuple{"Col_doc", "CHAVE DE ACESSO / DOCUMENTO", 64.0, w - 66}}) {
    Element& h = cab.AddLabel(QString::fromLatin1(nome), QString::fromUtf8(rotulo), x, 2, largura, 10);
    h.font.size = 5.5;
    h.font.bold = true;
  }
  cab.AddShape(QStringLiteral("LinhaCab"), ShapeKind::HorizontalLine, 0, 13, w, 1).penWidth = 0.7;
  det.AddField(QStringLiteral("tipo"), QStringLiteral("tipo"), 2, 1, 60, 10).font.size = 6.5;
  det.AddField(QStringLiteral("doc"), QStringLiteral("doc"), 64, 1, w - 66, 10).font.size = 6.5;
  // The column names must equal the field names given to the Detail band, and each AddRow must
  // pass its values in this order.
  TableRowSource docs({TableRowSource::Column(QStringLiteral("tipo")), TableRowSource::Column(QStringLiteral("doc"))});
  const pugi::xml_node infDoc = inf.child("infCTeNorm").child("infDoc");
  // NF-e first, then paper invoices as series/number (series 1, number 123 gives 1/123), then
  // other documents by description and number. Without infCTeNorm or infDoc the loops find nothing
  // and the list is empty.
  for (pugi::xml_node n : infDoc.children("infNFe")) docs.AddRow({Variant(QStringLiteral("NF-E")), Variant(chaveEmGrupos(t(n, "chave")))});
  for (pugi::xml_node n : infDoc.children("infNF"))
    docs.AddRow({Variant(QStringLiteral("NF")), Variant(t(n, "serie") + QStringLiteral("/") + t(n, "nDoc"))});
  for (pugi::xml_node n : infDoc.children("infOutros"))
    docs.AddRow({Variant(QStringLiteral("OUTROS")), Variant(t(n, "descOutros") + QStringLiteral(" ") + t(n, "nDoc"))});

  m.banda = &r.AddBand(BandKind::Summary, QStringLiteral("Observacoes"), 80);
  m.titulo(QStringLiteral("lblObs"), QStringLiteral("OBSERVAÇÕES"), 4);
  m.moldura(QStringLiteral("Obs"), 0, 16, w, 60);
  QString obs = t(inf, "compl/xObs");
  const QString amb = homologacao(ide, "CT-E");
  // The test environment notice goes after the remarks on a line of its own, or alone when there
  // are none.
  if (!amb.isEmpty()) obs += (obs.isEmpty() ? QString() : QStringLiteral("\n")) + amb;
  m.texto(QStringLiteral("xObs"), obs, 4, 18, w - 8, 56, 7);
  return LayoutReport(r, &docs);
}

// ------------------------------------------------------------------------------- DAMDFE

Document MontarDamdfe(const QByteArray& xml, const QString& logotipo) {
  pugi::xml_document d;
  const pugi::xml_node raiz = carregar(d, xml, QStringLiteral("MDF-e"));
  const pugi::xml_node mdfe = documento(d, "MDFe");
  const pugi::xml_node inf = mdfe.child("infMDFe");
  if (!inf) throw Exception(QStringLiteral("XML sem MDF-e: DAMDFE não gerado."));
  const pugi::xml_node prot = raiz.child("protMDFe").child("infProt");
  // The prefix here is "MDFe", four letters, so one more character is dropped than for the other
  // two documents.
  const QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(4);
  const pugi::xml_node ide = inf.child("ide");

  Report r;
  r.name = QStringLiteral("Damdfe");
  r.title = QStringLiteral("DAMDFE");
  r.page = PageSetup::A4();
  r.page.marginLeftMm = r.page.marginRightMm = r.page.marginTopMm = r.page.marginBottomMm = 7;
  const double w = r.page.BandWidth();
  Montador m{w};

  // One row of boxes under the shared header, ending at 136 of the 140. The widths, again in
  // eighths of `w`, are 0.6, 0.6, 0.9, 1.4, 0.7, 0.8 and 3, which add up to 8.
  m.banda = &r.AddBand(BandKind::PageHeader, QStringLiteral("Cabecalho"), 140);
  cabecalhoA4(m, inf.child("emit"), logotipo, QStringLiteral("DAMDFE"),
              QStringLiteral("Documento Auxiliar do Manifesto Eletrônico de Documentos Fiscais"), chave,
              t(mdfe, "infMDFeSupl/qrCodMDFe"));
  const double s = w / 8;
  m.caixa(QStringLiteral("mod"), QStringLiteral("MODELO"), t(ide, "mod"), 0, 112, s * 0.6);
  m.caixa(QStringLiteral("serie"), QStringLiteral("SÉRIE"), t(ide, "serie"), s * 0.6, 112, s * 0.6);
  m.caixa(QStringLiteral("nMDF"), QStringLiteral("NÚMERO"), t(ide, "nMDF"), s * 1.2, 112, s * 0.9);
  m.caixa(QStringLiteral("dhEmi"), QStringLiteral("DATA E HORA DE EMISSÃO"), dataDe(t(ide, "dhEmi")), s * 2.1, 112, s * 1.4);
  m.caixa(QStringLiteral("UFIni"), QStringLiteral("UF CARREG."), t(ide, "UFIni"), s * 3.5, 112, s * 0.7);
  m.caixa(QStringLiteral("UFFim"), QStringLiteral("UF DESCARREG."), t(ide, "UFFim"), s * 4.2, 112, s * 0.8);
  m.caixa(QStringLiteral("Protocolo"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocoloDe(prot), s * 5, 112, s * 3);

  m.banda = &r.AddBand(BandKind::Title, QStringLiteral("Modal"), 190);
  const pugi::xml_node tot = inf.child("tot");
  m.titulo(QStringLiteral("lblModal"), QStringLiteral("MODAL RODOVIÁRIO DE CARGA"), 2);
  m.caixa(QStringLiteral("qCTe"), QStringLiteral("QTDE. CT-E"), t(tot, "qCTe"), 0, 14, w / 5, 24, Align::Right);
  m.caixa(QStringLiteral("qNFe"), QStringLiteral("QTDE. NF-E"), t(tot, "qNFe"), w / 5, 14, w / 5, 24, Align::Right);
  // The unit is shown in the caption and not beside the amount: code 02 means tonnes, and any
  // other value, or none, is captioned as kilograms. The amount itself is not converted.
  m.caixa(QStringLiteral("qCarga"), t(tot, "cUnid") == u"02" ? QStringLiteral("PESO TOTAL (TON)") : QStringLiteral("PESO TOTAL (KG)"),
          dinheiro(t(tot, "qCarga"), 4), 2 * w / 5, 14, w / 5, 24, Align::Right);
  m.caixa(QStringLiteral("vCarga"), QStringLiteral("VALOR TOTAL DA CARGA"), dinheiro(t(tot, "vCarga")), 3 * w / 5, 14, 2 * w / 5,
          24, Align::Right);
  const pugi::xml_node rodo = inf.child("infModal").child("rodo");
  const pugi::xml_node tracao = rodo.child("veicTracao");
  QString placas = t(tracao, "placa");
  // The towing vehicle's plate comes first and each trailer adds a slash and its own.
  for (pugi::xml_node reb : rodo.children("veicReboque")) placas += QStringLiteral(" / ") + t(reb, "placa");
  QString condutores;
  // Drivers go one per line, as CPF and name, into the same box.
  for (pugi::xml_node c : tracao.children("condutor"))
    condutores += (condutores.isEmpty() ? QString() : QStringLiteral("\n")) + t(c, "CPF") + QStringLiteral(" - ") + t(c, "xNome");
  m.caixa(QStringLiteral("placa"), QStringLiteral("VEÍCULO (PLACAS)"), placas, 0, 40, w / 2, 44);
  m.caixa(QStringLiteral("condutor"), QStringLiteral("CONDUTOR (CPF - NOME)"), condutores, w / 2, 40, w / 2, 44);
  QString carrega, descarrega;
  // Loading towns are read from ide, while the unloading ones come from infDoc, the same elements
  // that group the linked documents further down.
  for (pugi::xml_node c : ide.children("infMunCarrega"))
    carrega += (carrega.isEmpty() ? QString() : QStringLiteral(", ")) + t(c, "xMunCarrega");
  const pugi::xml_node infDoc = inf.child("infDoc");
  for (pugi::xml_node c : infDoc.children("infMunDescarga"))
    descarrega += (descarrega.isEmpty() ? QString() : QStringLiteral(", ")) + t(c, "xMunDescarga");
  m.caixa(QStringLiteral("MunCarrega"), QStringLiteral("MUNICÍPIOS DE CARREGAMENTO"), carrega, 0, 86, w / 2, 30);
  m.caixa(QStringLiteral("MunDescarga"), QStringLiteral("MUNICÍPIOS DE DESCARREGAMENTO"), descarrega, w / 2, 86, w / 2, 30);
  m.titulo(QStringLiteral("lblObs"), QStringLiteral("OBSERVAÇÕES"), 120);
  m.moldura(QStringLiteral("Obs"), 0, 132, w, 42);
  QString obs = t(inf, "infAdic/infCpl");
  const QString amb = homologacao(ide, "MDF-E");
  if (!amb.isEmpty()) obs += (obs.isEmpty() ? QString() : QStringLiteral("\n")) + amb;
  m.texto(QStringLiteral("infCpl"), obs, 4, 134, w - 8, 38, 7);
  m.titulo(QStringLiteral("lblDocs"), QStringLiteral("DOCUMENTOS VINCULADOS"), 176);

  Band& cab = r.AddBand(BandKind::ColumnHeader, QStringLiteral("CabecalhoDocs"), 14);
  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("Documentos"), 12);
  // The third column starts 6 units after the second ends (54 + 0.6w, then 60 + 0.6w) and stops 2
  // short of the right edge. The AddField calls below repeat the same figures and must change
  // along with them.
  for (const auto& [nome, rotulo, x, largura] :
       {std::tuple{"Col_tipo", "TIPO", 2.0, 50.0}, std::tuple{"Col_chave", "CHAVE DE ACESSO", 54.0, w * 0.6},
        std::tuple{"Col_mun", "MUNICÍPIO DE DESCARREGAMENTO", 60 + w * 0.6, w * 0.4 - 62}}) {
    Element& h = cab.AddLabel(QString::fromLatin1(nome), QString::fromUtf8(rotulo), x, 2, largura, 10);
    h.font.size = 5.5;
    h.font.bold = true;
  }
  cab.AddShape(QStringLiteral("LinhaCab"), ShapeKind::HorizontalLine, 0, 13, w, 1).penWidth = 0.7;
  det.AddField(QStringLiteral("tipo"), QStringLiteral("tipo"), 2, 1, 50, 10).font.size = 6.5;
  det.AddField(QStringLiteral("chave"), QStringLiteral("chave"), 54, 1, w * 0.6, 10).font.size = 6.5;
  det.AddField(QStringLiteral("mun"), QStringLiteral("mun"), 60 + w * 0.6, 1, w * 0.4 - 62, 10).font.size = 6.5;
  TableRowSource docs({TableRowSource::Column(QStringLiteral("tipo")), TableRowSource::Column(QStringLiteral("chave")),
                       TableRowSource::Column(QStringLiteral("mun"))});
  // The XML groups documents by unloading town and the list is flat, so the town is repeated on
  // each row: a town with two CT-e and one NF-e gives three rows, CT-e first. A town with neither
  // gives no row, though it still shows in the box above.
  for (pugi::xml_node desc : infDoc.children("infMunDescarga")) {
    const QString mun = t(desc, "xMunDescarga");
    for (pugi::xml_node n : desc.children("infCTe")) docs.AddRow({Variant(QStringLiteral("CT-E")), Variant(chaveEmGrupos(t(n, "chCTe"))), Variant(mun)});
    for (pugi::xml_node n : desc.children("infNFe")) docs.AddRow({Variant(QStringLiteral("NF-E")), Variant(chaveEmGrupos(t(n, "chNFe"))), Variant(mun)});
  }
  return LayoutReport(r, &docs);
}

// Turns the renderer's false result and message into an Exception that names the document type and
// the path; `tipo` serves only that text.
void GravarDocumentoPdf(const Document& doc, const QString& caminhoPdf, const QString& tipo) {
  QString erro;
  if (!SavePdf(doc, caminhoPdf, &erro)) throw Exception(QStringLiteral("Não foi possível gravar o %1 %2: %3").arg(tipo, caminhoPdf, erro));
}

// Same conversion for printing: a false result raises Exception with the renderer's own message,
// so a normal return means that PrintDocument reported success.
void ImprimirDocumento(const Document& doc, const QString& impressora, const QString& tipo) {
  QString erro;
  if (!PrintDocument(doc, impressora, 1, &erro)) throw Exception(QStringLiteral("Não foi possível imprimir o %1: %2").arg(tipo, erro));
}

}  // namespace vendor
