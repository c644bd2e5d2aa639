/*
 * Lays out a correction letter from its event XML as a single report band, then saves it as PDF or
 * prints it. MontarCCe checks the XML, places the boxes from top to bottom with a running y, and
 * returns the laid-out document. GravarCCePdf and ImprimirCCeXml both start from that document, so
 * paper and file share one layout. Failures in any of the three are raised as exceptions.
 */
#include "platform/vendor/CartaCorrecaoPdf.h"

#include <pugixml.hpp>

#include <QFile>

#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"

namespace vendor {

using namespace rpt;

namespace {

// An absent node or element gives an empty string, which lets the boxes below be filled without
// testing each value.
QString texto(const pugi::xml_node& n, const char* caminho) {
  return QString::fromUtf8(n.first_element_by_path(caminho).text().get());
}

// "2026-01-13T10:20:30-04:00" as "13/01/2026 10:20:30".
QString dataHora(const QString& dh) {
  // Text too short to hold a date is returned as it came. The time needs 19 characters, and the
  // zone offset after them is dropped without converting the hour.
  if (dh.size() < 10) return dh;
  QString s = dh.mid(8, 2) + u'/' + dh.mid(5, 2) + u'/' + dh.left(4);
  if (dh.size() >= 19) s += u' ' + dh.mid(11, 8);
  return s;
}

QString formataChave(const QString& chave) {
  QString r;
  // Groups of four with a space before each but the first: a 44-digit key becomes 11 groups, 54
  // characters long.
  for (qsizetype i = 0; i < chave.size(); i += 4) r += (i ? QStringLiteral(" ") : QString()) + chave.mid(i, 4);
  return r;
}

}  // namespace

Document MontarCCe(const QByteArray& xml, const QString& logotipo) {
  pugi::xml_document d;
  if (xml.trimmed().isEmpty() || !d.load_buffer(xml.constData(), size_t(xml.size())))
    throw Exception(QStringLiteral("XML da carta de correção mal formado: carta não gerada."));
  const pugi::xml_node raiz = d.document_element();
  // Accepts either a bare evento as the root or a wrapper that contains it.
  const pugi::xml_node inf =
      QByteArray(raiz.name()) == "evento" ? raiz.child("infEvento") : raiz.child("evento").child("infEvento");
  if (!inf || texto(inf, "tpEvento") != u"110110")
    throw Exception(QStringLiteral("XML sem carta de correção: carta não gerada."));
  // With a bare evento there is no retEvento, so this node is null and the protocol and
  // registration boxes come out empty instead of failing.
  const pugi::xml_node ret = raiz.child("retEvento").child("infEvento");

  Report r;
  r.name = QStringLiteral("CCe");
  r.title = QStringLiteral("Carta de Correção Eletrônica");
  r.page = PageSetup::A4();
  // The margins must be set before BandWidth is read, as the horizontal measures below derive from
  // w.
  r.page.marginLeftMm = r.page.marginRightMm = r.page.marginTopMm = r.page.marginBottomMm = 10;
  const double w = r.page.BandWidth();
  // The band's 620 has to hold the lowest box: y runs 70, 104, 144, 402, and the last box, 120
  // high, ends at 522. Enlarging a box means checking this sum again.
  Band& b = r.AddBand(BandKind::Title, QStringLiteral("Carta"), 620);
  double y = 0, x = 0;
  if (!logotipo.isEmpty()) {
    // A logo that cannot be opened is left out without an error, and x stays 0 so the title takes
    // the full width. With a logo 60 wide, x = 68 leaves a gap of 8.
    QFile f(logotipo);
    if (f.open(QIODevice::ReadOnly)) {
      Element& img = b.Add(Element{});
      img.name = QStringLiteral("Logotipo");
      img.kind = ElementKind::Image;
      img.left = 0, img.top = 0, img.width = 60, img.height = 60;
      img.picture = f.readAll();
      x = 68;
    }
  }
  Element& titulo = b.AddLabel(QStringLiteral("lblTitulo"), QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA"), x, 4, w - x, 22);
  titulo.font.bold = true;
  titulo.font.size = 14;
  // The label is added in either case, with empty text unless tpAmb is "2".
  Element& amb = b.AddLabel(QStringLiteral("lblAmbiente"),
                            texto(inf, "tpAmb") == u"2" ? QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")
                                                         : QString(),
                            x, 30, w - x, 14);
  amb.font.size = 8;
  y = 70;
  // Draws a frame, a small caption and the value below it. It captures y by reference, so a box
  // lands at the value y has when called. The default height of 30 leaves 17 for the value, ending
  // 1 above the frame's bottom. The returned pointer lets the caller change the value's font.
  auto caixa = [&](const char* nome, const QString& rotulo, const QString& valor, double cx, double largura, double altura = 30) {
    b.AddShape(QString::fromLatin1(nome) + QStringLiteral("Moldura"), ShapeKind::Rectangle, cx, y, largura, altura).penWidth = 0.7;
    Element& cap = b.AddLabel(QString::fromLatin1(nome) + QStringLiteral("Rotulo"), rotulo, cx + 3, y + 2, largura - 6, 10);
    cap.font.size = 6;
    Element& v = b.AddLabel(QString::fromLatin1(nome), valor, cx + 3, y + 12, largura - 6, altura - 13);
    v.font.size = 9;
    v.wordWrap = true;
    return &v;
  };
  caixa("CNPJ", QStringLiteral("CNPJ DO EMITENTE"), texto(inf, "CNPJ"), 0, w * 0.35);
  caixa("chNFe", QStringLiteral("CHAVE DE ACESSO DA NF-e"), formataChave(texto(inf, "chNFe")), w * 0.35, w * 0.65);
  y += 34;
  // The four widths, 0.15, 0.30, 0.25 and 0.30, add up to the whole of w, and each box starts
  // where the previous one ends.
  caixa("nSeqEvento", QStringLiteral("SEQUÊNCIA"), texto(inf, "nSeqEvento"), 0, w * 0.15);
  caixa("dhEvento", QStringLiteral("DATA E HORA DO EVENTO"), dataHora(texto(inf, "dhEvento")), w * 0.15, w * 0.30);
  caixa("nProt", QStringLiteral("PROTOCOLO"), texto(ret, "nProt"), w * 0.45, w * 0.25);
  caixa("dhRegEvento", QStringLiteral("REGISTRO"), dataHora(texto(ret, "dhRegEvento")), w * 0.70, w * 0.30);
  y += 40;
  Element* correcao = caixa("xCorrecao", QStringLiteral("CORREÇÃO"), texto(inf, "detEvento/xCorrecao"), 0, w, 250);
  correcao->font.size = 10;
  y += 258;
  Element* cond = caixa("xCondUso", QStringLiteral("CONDIÇÕES DE USO"), texto(inf, "detEvento/xCondUso"), 0, w, 120);
  cond->font.size = 7;
  return LayoutReport(r, nullptr);
}

void GravarCCePdf(const QByteArray& xml, const QString& caminhoPdf, const QString& logotipo) {
  // Runs first, so XML without a correction letter raises before SavePdf is called.
  const Document doc = MontarCCe(xml, logotipo);
  QString erro;
  if (!SavePdf(doc, caminhoPdf, &erro))
    throw Exception(QStringLiteral("Não foi possível gravar a carta de correção %1: %2").arg(caminhoPdf, erro));
}

void ImprimirCCeXml(const QByteArray& xml, const QString& impressora, const QString& logotipo) {
  const Document doc = MontarCCe(xml, logotipo);
  QString erro;
  if (!PrintDocument(doc, impressora, 1, &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir a carta de correção: %1").arg(erro));
}

}  // namespace vendor
