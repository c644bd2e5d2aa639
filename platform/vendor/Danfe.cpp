/*
 * Turns the XML of an NF-e into a printable DANFE, saved as a PDF or sent to a printer.
 * CamposDanfe flattens the XML into one row per product, each row repeating the fields of the
 * whole note, and a layout then draws its bands from those rows, finding values by column name.
 * The layout is either built in code by MontarDanfePadrao or loaded from a template, so the column
 * names are a contract with templates too: renaming one breaks a layout that asks for it.
 * MontarDanfe runs these steps in order, and the PDF and print functions differ only in where the
 * finished document goes.
 */
#include "platform/vendor/Danfe.h"

#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/SysUtils.h"

namespace vendor {

namespace {

using namespace rpt;

// Text of the element at a path relative to `n`, such as "veicTransp/placa". pugixml answers a
// missing node with an empty one and its text with "", so an absent tag, or a whole absent group,
// gives an empty string and callers need no check of their own. pugixml keeps its text in UTF-8,
// hence fromUtf8.
QString t(const pugi::xml_node& n, const char* caminho) {
  return QString::fromUtf8(n.first_element_by_path(caminho).text().get()).trimmed();
}

// Values of the layout ("1234.50") as the DANFE prints them ("1.234,50").
QString dinheiro(const QString& v, int casas = 2) {
  // An absent value stays blank on paper instead of becoming a zero, and text that is not a number
  // is printed as it came. Any `casas` other than 2 gives four decimals.
  if (v.isEmpty()) return {};
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) return v;
  return FormatFloat(casas == 2 ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0.0000"), d);
}

// Cuts `s` from the left into groups: "000001234" by 3 with '.' gives "000.001.234". The separator
// goes before each group but the first, and the last group may be shorter.
QString emGrupos(const QString& s, int tamanho, QChar separador) {
  QString out;
  for (int i = 0; i < s.size(); i += tamanho) out += (i ? QString(separador) : QString()) + s.mid(i, tamanho);
  return out;
}

// "2025-12-15T10:05:00-03:00" as the DANFE prints it: the date, and the time apart.
QString dataDe(const QString& dh) {
  // Too short to hold a date, the empty string of a missing tag included: handed back unchanged.
  // Otherwise the pieces are taken by position, so "2025-12-15T10:05:00-03:00" gives "15/12/2025".
  if (dh.size() < 10) return dh;
  return dh.mid(8, 2) + u'/' + dh.mid(5, 2) + u'/' + dh.left(4);
}
// Characters 11 to 18, "10:05:00" in the example above. A value with the date alone gives an empty
// string, and the zone offset is dropped without converting the time.
QString horaDe(const QString& dh) { return dh.size() >= 19 ? dh.mid(11, 8) : QString(); }

// Each '#' of the model takes the next digit and any other character is copied. "01310100" with
// "#####-###" gives "01310-100".
QString mascara(const QString& digitos, const char* modelo) {
  QString out;
  int i = 0;
  for (const char* m = modelo; *m; ++m) {
    if (*m == '#') {
      // Too few digits for the model: the value is printed bare rather than half masked. An empty
      // value leaves here too, so a missing CEP does not print a lone hyphen.
      if (i >= digitos.size()) return digitos;
      out += digitos[i++];
    } else {
      out += QLatin1Char(*m);
    }
  }
  // Digits left over mean that the value does not fit the model, and it also goes out bare, with
  // nothing cut off.
  return i == digitos.size() ? out : digitos;
}

// The party's document, CNPJ or CPF with its mask, or the foreigner's id as it came.
QString documento(const pugi::xml_node& n) {
  // The mask adds punctuation only when the length fits. Neither tag having text leaves
  // idEstrangeiro, itself empty when absent.
  if (const QString c = t(n, "CNPJ"); !c.isEmpty()) return mascara(c, "##.###.###/####-##");
  if (const QString c = t(n, "CPF"); !c.isEmpty()) return mascara(c, "###.###.###-##");
  return t(n, "idEstrangeiro");
}

// Joins only the parts that have text, so an address without a complement shows no doubled
// separator.
QString juntos(std::initializer_list<QString> partes, const QString& separador) {
  QStringList l;
  for (const QString& p : partes)
    if (!p.isEmpty()) l << p;
  return l.join(separador);
}

// The header's fields, in the order README.md lists them.
std::vector<std::pair<QString, QString>> cabecalho(const pugi::xml_node& raiz, const pugi::xml_node& inf) {
  // Pairs of name and value rather than a map, because CamposDanfe makes the columns from the
  // names and fills the rows from the values in this same order. A field with nothing to show is
  // still added, so the set of columns does not depend on the XML.
  std::vector<std::pair<QString, QString>> c;
  auto campo = [&c](const char* nome, QString valor) { c.emplace_back(QString::fromLatin1(nome), std::move(valor)); };
  // The Id is "NFe" followed by the 44 digits of the key; mid(3) leaves the digits. The formatted
  // copy has eleven groups of four, while the bare one feeds the bar code.
  const QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(3);
  campo("chave", chave);
  campo("chave_formatada", emGrupos(chave, 4, u' '));

  const pugi::xml_node ide = inf.child("ide");
  campo("ide_natOp", t(ide, "natOp"));
  campo("ide_mod", t(ide, "mod"));
  campo("ide_serie", t(ide, "serie"));
  const QString nNF = t(ide, "nNF");
  // Padded to nine digits and then grouped: "1234" becomes "000001234" and prints as
  // "000.001.234". The empty case is set apart because padding would turn it into nine zeros.
  campo("ide_nNF", nNF.isEmpty() ? QString() : emGrupos(nNF.rightJustified(9, u'0'), 3, u'.'));
  campo("ide_dhEmi", dataDe(t(ide, "dhEmi")));
  campo("ide_dhSaiEnt", dataDe(t(ide, "dhSaiEnt")));
  campo("ide_hSaiEnt", horaDe(t(ide, "dhSaiEnt")));
  // Only "0" is an entry; any other value, a missing one included, prints as SAÍDA.
  campo("ide_tpNF", t(ide, "tpNF") == u"0" ? QStringLiteral("0 - ENTRADA") : QStringLiteral("1 - SAÍDA"));

  const pugi::xml_node emi = inf.child("emit");
  const pugi::xml_node ee = emi.child("enderEmit");
  campo("emit_xNome", t(emi, "xNome"));
  campo("emit_xFant", t(emi, "xFant"));
  campo("emit_CNPJ", documento(emi));
  campo("emit_IE", t(emi, "IE"));
  campo("emit_IEST", t(emi, "IEST"));
  campo("emit_IM", t(emi, "IM"));
  // The joined name is a temporary that lives until the end of the call, and `campo` copies it
  // into a QString before that.
  for (const char* tag : {"xLgr", "nro", "xCpl", "xBairro", "xMun", "UF"}) campo((std::string("emit_") + tag).c_str(), t(ee, tag));
  campo("emit_CEP", mascara(t(ee, "CEP"), "#####-###"));
  campo("emit_fone", t(ee, "fone"));
  // Two lines for one wrapped element: street, number, complement and district first, then town,
  // state, CEP and phone. The words "CEP " and "Fone " are added only when there is a value to
  // follow them, or `juntos` would take the bare word for a filled part.
  campo("emit_endereco",
        juntos({juntos({t(ee, "xLgr"), t(ee, "nro")}, QStringLiteral(", ")), t(ee, "xCpl"), t(ee, "xBairro")},
               QStringLiteral(" - ")) +
            u'\n' +
            juntos({juntos({t(ee, "xMun"), t(ee, "UF")}, QStringLiteral(" - ")),
                    t(ee, "CEP").isEmpty() ? QString() : QStringLiteral("CEP ") + mascara(t(ee, "CEP"), "#####-###"),
                    t(ee, "fone").isEmpty() ? QString() : QStringLiteral("Fone ") + t(ee, "fone")},
                   QStringLiteral("  ")));

  const pugi::xml_node dest = inf.child("dest");
  const pugi::xml_node ed = dest.child("enderDest");
  campo("dest_xNome", t(dest, "xNome"));
  campo("dest_CNPJ", documento(dest));
  campo("dest_IE", t(dest, "IE"));
  campo("dest_email", t(dest, "email"));
  for (const char* tag : {"xLgr", "nro", "xCpl", "xBairro", "xMun", "UF"}) campo((std::string("dest_") + tag).c_str(), t(ed, tag));
  campo("dest_CEP", mascara(t(ed, "CEP"), "#####-###"));
  campo("dest_fone", t(ed, "fone"));
  // The district is left out here, unlike in the issuer's address, since the standard layout gives
  // dest_xBairro a box of its own.
  campo("dest_endereco", juntos({juntos({t(ed, "xLgr"), t(ed, "nro")}, QStringLiteral(", ")), t(ed, "xCpl")},
                                QStringLiteral(" - ")));

  const pugi::xml_node tot = inf.child("total").child("ICMSTot");
  // Each name is the XML tag with "tot_" before it, so adding a total takes only its tag in this
  // list. A total that the XML does not bring stays blank.
  for (const char* tag : {"vBC", "vICMS", "vICMSDeson", "vFCP", "vBCST", "vST", "vFCPST", "vProd", "vFrete", "vSeg",
                          "vDesc", "vII", "vIPI", "vPIS", "vCOFINS", "vOutro", "vNF", "vTotTrib"})
    campo((std::string("tot_") + tag).c_str(), dinheiro(t(tot, tag)));

  const pugi::xml_node transp = inf.child("transp");
  const pugi::xml_node ta = transp.child("transporta");
  static const char* const fretes[] = {"0 - Emitente", "1 - Destinatário", "2 - Terceiros", "3 - Próprio Rem.",
                                       "4 - Próprio Dest."};
  const QString mod = t(transp, "modFrete");
  // `m` indexes `fretes`, so the range test below must follow the size of that table. "1" prints
  // "1 - Destinatário", "9" or any number outside 0 to 4 prints "9 - Sem Frete", and an absent tag
  // prints nothing.
  const int m = mod.toInt();
  campo("transp_modFrete", mod.isEmpty()   ? QString()
                           : m >= 0 && m <= 4 ? QString::fromUtf8(fretes[m])
                                              : QStringLiteral("9 - Sem Frete"));
  campo("transp_xNome", t(ta, "xNome"));
  campo("transp_CNPJ", documento(ta));
  campo("transp_IE", t(ta, "IE"));
  campo("transp_xEnder", t(ta, "xEnder"));
  campo("transp_xMun", t(ta, "xMun"));
  campo("transp_UF", t(ta, "UF"));
  campo("transp_placa", t(transp, "veicTransp/placa"));
  campo("transp_UFPlaca", t(transp, "veicTransp/UF"));
  campo("transp_RNTC", t(transp, "veicTransp/RNTC"));
  // The volumes added up; species, mark and numbering of the first.
  double qVol = 0, pesoB = 0, pesoL = 0;
  // Tells a note without volumes, whose fields stay blank, from one whose volumes add up to zero,
  // which prints the zero.
  bool temVol = false;
  for (pugi::xml_node v : transp.children("vol")) {
    temVol = true;
    qVol += t(v, "qVol").toDouble();
    pesoB += t(v, "pesoB").toDouble();
    pesoL += t(v, "pesoL").toDouble();
  }
  // child() gives the first "vol", or an empty node when there is none, which leaves the three
  // text fields below blank.
  const pugi::xml_node vol = transp.child("vol");
  campo("vol_qVol", temVol ? QString::number(qVol, 'f', 0) : QString());
  campo("vol_esp", t(vol, "esp"));
  campo("vol_marca", t(vol, "marca"));
  campo("vol_nVol", t(vol, "nVol"));
  campo("vol_pesoB", temVol ? FormatFloat(QStringLiteral("#,##0.000"), pesoB) : QString());
  campo("vol_pesoL", temVol ? FormatFloat(QStringLiteral("#,##0.000"), pesoL) : QString());

  QStringList duplicatas;
  // Every instalment goes into a single field as number, due date and value with two spaces
  // between them, such as "001  15/12/2025  1.234,50". The wider gap of five spaces separates one
  // instalment from the next.
  for (pugi::xml_node d : inf.child("cobr").children("dup"))
    duplicatas << juntos({t(d, "nDup"), dataDe(t(d, "dVenc")), dinheiro(t(d, "vDup"))}, QStringLiteral("  "));
  campo("cobr_duplicatas", duplicatas.join(QStringLiteral("     ")));

  const QString infCpl = t(inf, "infAdic/infCpl");
  const QString infAdFisco = t(inf, "infAdic/infAdFisco");
  // "2" is the test environment of the NF-e. The standard layout shows this warning only as the
  // last line of dadosAdicionais; ide_homologacao serves templates that want it elsewhere.
  const QString homologacao = t(ide, "tpAmb") == u"2"
                                  ? QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")
                                  : QString();
  campo("ide_homologacao", homologacao);
  campo("infAdic_infCpl", infCpl);
  campo("infAdic_infAdFisco", infAdFisco);
  campo("dadosAdicionais", juntos({infAdFisco, infCpl, homologacao}, QStringLiteral("\n")));

  // The protocol is a sibling of NFe inside the envelope of an authorised note, so it is looked up
  // from the root and not from `inf`. When the root is NFe itself there is none, and the layout
  // says so in words instead of leaving the box empty.
  const pugi::xml_node prot = raiz.child("protNFe").child("infProt");
  campo("prot_nProt", t(prot, "nProt"));
  const QString dh = t(prot, "dhRecbto");
  // Without this test a missing date would print as the single space that joins date and time.
  campo("prot_dhRecbto", dh.isEmpty() ? QString() : dataDe(dh) + u' ' + horaDe(dh));
  campo("prot_protocolo", prot ? t(prot, "nProt") + QStringLiteral(" - ") + dataDe(dh) + u' ' + horaDe(dh)
                               : QStringLiteral("SEM PROTOCOLO DE AUTORIZAÇÃO"));
  return c;
}

// These names pair by position with the values that `item` returns, seventeen of each. A field
// added, removed or moved here needs the same change there, or each value after it lands in the
// wrong column.
const char* const kCamposItem[] = {"det_nItem", "det_cProd", "det_xProd",  "det_NCM",  "det_CST",      "det_CFOP",
                                   "det_uCom",  "det_qCom",  "det_vUnCom", "det_vProd", "det_vDesc",   "det_vBC",
                                   "det_vICMS", "det_pICMS", "det_vIPI",   "det_pIPI", "det_infAdProd"};

std::vector<QString> item(const pugi::xml_node& det) {
  const pugi::xml_node p = det.child("prod");
  // The group inside ICMS changes its name with the tax situation (ICMS00, ICMSSN102), so the
  // first child is taken whatever it is called and its tags are read by name.
  const pugi::xml_node icms = det.child("imposto").child("ICMS").first_child();
  // IPITrib is present only when the item is taxed by IPI; otherwise both IPI values come out
  // blank.
  const pugi::xml_node ipi = det.child("imposto").child("IPI").child("IPITrib");
  auto de = [](const pugi::xml_node& n, const char* tag) { return QString::fromUtf8(n.child(tag).text().get()).trimmed(); };
  return {QString::fromUtf8(det.attribute("nItem").value()),
          t(p, "cProd"),
          t(p, "xProd"),
          t(p, "NCM"),
          de(icms, "orig") + de(icms, "CST") + de(icms, "CSOSN"),
          t(p, "CFOP"),
          t(p, "uCom"),
          dinheiro(t(p, "qCom"), 4),
          dinheiro(t(p, "vUnCom"), 4),
          dinheiro(t(p, "vProd")),
          dinheiro(t(p, "vDesc")),
          dinheiro(de(icms, "vBC")),
          dinheiro(de(icms, "vICMS")),
          dinheiro(de(icms, "pICMS")),
          dinheiro(de(ipi, "vIPI")),
          dinheiro(de(ipi, "pIPI")),
          t(det, "infAdProd")};
}

// Draws on the band that `banda` points to. It must be set before the first call and again for
// each new band, because positions count from the top of the band.
struct Montador {
  Band* banda = nullptr;

  // A box with a small caption and its field, as the DANFE's fields are drawn.
  void caixa(const char* elemento, const char* campo, const QString& rotulo, double x, double y, double largura,
             double altura = 26, Align a = Align::Left, double tamanho = 8) {
    const QString nome = QString::fromLatin1(elemento);
    Element& moldura = banda->AddShape(nome + QStringLiteral("Moldura"), ShapeKind::Rectangle, x, y, largura, altura);
    moldura.penWidth = 0.7;
    Element& cap = banda->AddLabel(nome + QStringLiteral("Rotulo"), rotulo, x + 2, y + 1, largura - 4, 10);
    cap.font.size = 5.5;
    // The caption takes the top of the box and the value starts at y + 10. Its height of altura -
    // 11 leaves 1 free at the bottom: a box of 26 gives the value 15.
    Element& v = banda->AddField(nome, QString::fromLatin1(campo), x + 2, y + 10, largura - 4, altura - 11);
    v.font.size = tamanho;
    v.align = a;
  }
  Element& campo(const char* nome, const char* campo, double x, double y, double largura, double altura) {
    return banda->AddField(QString::fromLatin1(nome), QString::fromLatin1(campo), x, y, largura, altura);
  }
  void titulo(const QString& nome, const QString& texto, double y, double w) {
    Element& e = banda->AddLabel(nome, texto, 0, y, w, 11);
    e.font.size = 6.5;
    e.font.bold = true;
  }
};

// Fills `r` from a template file. A file that is not there has its own message; one that cannot be
// opened, or that LoadLayout refuses, is reported as not being a DANFE template.
void carregarModelo(Report& r, const QString& modelo) {
  QFile f(modelo);
  if (!QFileInfo(modelo).isFile())
    throw Exception(QStringLiteral("O modelo de DANFE %1 não foi encontrado.").arg(QDir::toNativeSeparators(modelo)));
  const QString naoE = QStringLiteral("O arquivo %1 não é um modelo de DANFE deste sistema.").arg(QDir::toNativeSeparators(modelo));
  if (!f.open(QIODevice::ReadOnly)) throw Exception(naoE);
  try {
    LoadLayout(r, f.readAll());
  } catch (const Exception&) {
    throw Exception(naoE);
  }
}

}  // namespace

// Builds the rows that any DANFE layout reads. The values are copied into strings, so the rows do
// not depend on the parsed document, which ends with this function. Malformed XML and XML without
// an infNFe are refused with an Exception.
std::unique_ptr<TableRowSource> CamposDanfe(const QByteArray& xml, const QString& logotipo) {
  pugi::xml_document d;
  if (!d.load_buffer(xml.constData(), size_t(xml.size())))
    throw Exception(QStringLiteral("XML da NF-e mal formado: DANFE não gerada."));
  const pugi::xml_node raiz = d.document_element();
  // Takes both the bare NFe and an envelope that has it as a direct child, as nfeProc does.
  const pugi::xml_node nfe = QByteArray(raiz.name()) == "NFe" ? raiz : raiz.child("NFe");
  const pugi::xml_node inf = nfe.child("infNFe");
  if (!inf) throw Exception(QStringLiteral("XML sem NF-e: DANFE não gerada."));

  const auto cab = cabecalho(raiz, inf);
  std::vector<TableRowSource::Column> colunas;
  for (const auto& [nome, valor] : cab) colunas.emplace_back(nome);
  for (const char* nome : kCamposItem) colunas.emplace_back(QString::fromLatin1(nome));
  // The logo comes last and as a Blob, so its index is the number of text columns; `colLogo` below
  // relies on that.
  colunas.emplace_back(QStringLiteral("logotipo"), FieldKind::Blob);
  auto linhas = std::make_unique<TableRowSource>(std::move(colunas));
  QByteArray logo;
  if (!logotipo.isEmpty()) {
    QFile f(logotipo);
    // A logo that cannot be opened leaves the bytes empty and the DANFE goes out without it.
    if (f.open(QIODevice::ReadOnly)) logo = f.readAll();
  }
  const int colLogo = int(cab.size() + std::size(kCamposItem));
  int n = 0;
  // One row per product. The note's fields are repeated in each, so header and summary bands find
  // them whichever row is current. Without a "det" there are no rows at all.
  for (pugi::xml_node det : inf.children("det")) {
    std::vector<Variant> valores;
    for (const auto& [nome, valor] : cab) valores.emplace_back(valor);
    for (const QString& v : item(det)) valores.emplace_back(v);
    // Holds the place of the logo so that the row has as many values as there are columns;
    // SetBytes then stores the image by row and column.
    valores.emplace_back(Null());
    linhas->AddRow(std::move(valores));
    linhas->SetBytes(n++, colLogo, logo);
  }
  return linhas;
}

// Chooses the template for MontarDanfe. Both paths are brought to forward slashes and cleaned
// before they are compared, so the default one written with backslashes is still recognised.
QString ModeloDanfe(const QString& modelo, const QString& diretorioTemplates) {
  const QString dado = QDir::cleanPath(QString(modelo).replace(u'\\', u'/'));
  const QString padrao =
      QDir::cleanPath(QDir(QString(diretorioTemplates).replace(u'\\', u'/')).filePath(QStringLiteral("Danfe/retrato.rtm")));
  // A template of the user's own is returned without looking whether it exists, so that a wrong
  // path ends in carregarModelo's error instead of silently printing another layout. For the
  // default one a missing file gives an empty string, which means the layout built in code.
  if (!modelo.trimmed().isEmpty() && dado != padrao) return dado;
  return QFileInfo(padrao).isFile() ? padrao : QString();
}

void MontarDanfePadrao(Report& r, bool comLogotipo) {
  r.Clear();
  r.name = QStringLiteral("Danfe");
  r.title = QStringLiteral("DANFE");
  r.page = PageSetup::A4();
  r.page.marginLeftMm = r.page.marginRightMm = r.page.marginTopMm = r.page.marginBottomMm = 7;
  // Read after the margins are set, as the usable width depends on them. Horizontal positions and
  // widths derive from `w`; heights are fixed.
  const double w = r.page.BandWidth();
  Montador m;

  // Issuer and key, on every page.
  m.banda = &r.AddBand(BandKind::PageHeader, QStringLiteral("Cabecalho"), 150);
  // Shares of 40% and 16%, with the remaining 44% for the key, so the three blocks always fill the
  // width.
  const double colEmit = w * 0.40, colDanfe = w * 0.16, colChave = w - colEmit - colDanfe;
  m.banda->AddShape(QStringLiteral("EmitenteMoldura"), ShapeKind::Rectangle, 0, 0, colEmit, 120).penWidth = 0.7;
  double xTexto = 4;
  // With a logo the issuer's text starts at 78, just past the image that ends at 74; without one
  // it takes the whole block.
  if (comLogotipo) {
    Element& img = m.campo("Logotipo", "logotipo", 4, 4, 70, 70);
    // Added as a field to bind it to the column, then turned into an image. The bar code below is
    // made the same way.
    img.kind = ElementKind::Image;
    xTexto = 78;
  }
  Element& nome = m.campo("xNomeEmit", "emit_xNome", xTexto, 6, colEmit - xTexto - 4, 30);
  nome.font.bold = true;
  nome.font.size = 10;
  nome.wordWrap = true;
  Element& end = m.campo("EnderecoEmit", "emit_endereco", xTexto, 40, colEmit - xTexto - 4, 40);
  end.wordWrap = true;
  end.font.size = 7;

  const double xd = colEmit + 4;
  m.banda->AddShape(QStringLiteral("DanfeMoldura"), ShapeKind::Rectangle, colEmit + 2, 0, colDanfe - 4, 120).penWidth = 0.7;
  Element& danfe = m.banda->AddLabel(QStringLiteral("lblDanfe"), QStringLiteral("DANFE"), xd, 4, colDanfe - 8, 18);
  danfe.font.bold = true;
  danfe.font.size = 12;
  danfe.align = Align::Center;
  Element& sub = m.banda->AddLabel(QStringLiteral("lblDocAux"), QStringLiteral("Documento Auxiliar da\nNota Fiscal Eletrônica"),
                                   xd, 22, colDanfe - 8, 22);
  sub.font.size = 6;
  sub.align = Align::Center;
  sub.wordWrap = true;
  Element& es = m.campo("tpNF", "ide_tpNF", xd, 48, colDanfe - 8, 14);
  es.font.size = 7;
  es.align = Align::Center;
  Element& num = m.campo("nNF", "ide_nNF", xd + 12, 64, colDanfe - 20, 13);
  num.font.bold = true;
  num.font.size = 8;
  num.align = Align::Center;
  Element& nLbl = m.banda->AddLabel(QStringLiteral("lblNumero"), QStringLiteral("Nº"), xd, 64, 14, 13);
  nLbl.font.bold = true;
  nLbl.font.size = 8;
  Element& serie = m.campo("serie", "ide_serie", xd + 44, 78, colDanfe - 52, 13);
  serie.font.bold = true;
  serie.font.size = 8;
  Element& sLbl = m.banda->AddLabel(QStringLiteral("lblSerie"), QStringLiteral("SÉRIE"), xd + 4, 78, 36, 13);
  sLbl.font.bold = true;
  sLbl.font.size = 8;
  Element& pag = m.banda->AddSys(QStringLiteral("Folha"), SysKind::PageOfCount, QStringLiteral("Folha "), xd, 96,
                                 colDanfe - 8, 14);
  pag.font.size = 7;
  pag.align = Align::Center;

  const double xc = colEmit + colDanfe;
  m.banda->AddShape(QStringLiteral("ChaveMoldura"), ShapeKind::Rectangle, xc, 0, colChave, 120).penWidth = 0.7;
  Element& bar = m.campo("CodigoBarras", "chave", xc + 24, 5, colChave - 48, 42);
  bar.kind = ElementKind::Barcode;
  bar.barcode = BarcodeKind::Code128;  // ten modules of quiet zone each side so readers find it
  Element& capChave = m.banda->AddLabel(QStringLiteral("ChaveRotulo"), QStringLiteral("CHAVE DE ACESSO"), xc + 4, 52,
                                        colChave - 8, 10);
  capChave.font.size = 5.5;
  Element& ch = m.campo("ChaveAcesso", "chave_formatada", xc + 4, 62, colChave - 8, 14);
  ch.font.bold = true;
  ch.font.size = 7;
  ch.align = Align::Center;
  Element& cons = m.banda->AddLabel(QStringLiteral("Consulta"),
                                    QStringLiteral("Consulta de autenticidade no portal nacional da NF-e "
                                                   "www.nfe.fazenda.gov.br/portal ou no site da Sefaz Autorizadora"),
                                    xc + 4, 80, colChave - 8, 36);
  cons.font.size = 6.5;
  cons.align = Align::Center;
  cons.wordWrap = true;
  // The frames above end at 120, so this row runs from 122 to 148, inside the band's 150.
  m.caixa("natOp", "ide_natOp", QStringLiteral("NATUREZA DA OPERAÇÃO"), 0, 122, w * 0.6);
  m.caixa("Protocolo", "prot_protocolo", QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), w * 0.6, 122, w * 0.4);

  // Recipient, invoice, taxes and transport: once, on the first page.
  m.banda = &r.AddBand(BandKind::Title, QStringLiteral("Destinatario"), 282);
  // The rows are laid out in eighths of the width and each adds up to 8; the transport row is 2.5
  // + 1.2 + 1 + 0.4 + 1.5 + 0.7 + 0.7.
  const double q = w / 8;
  m.caixa("IEEmit", "emit_IE", QStringLiteral("INSCRIÇÃO ESTADUAL"), 0, 0, 2 * q);
  m.caixa("IESTEmit", "emit_IEST", QStringLiteral("INSC. ESTADUAL DO SUBST. TRIBUTÁRIO"), 2 * q, 0, 3 * q);
  m.caixa("CNPJEmit", "emit_CNPJ", QStringLiteral("CNPJ / CPF"), 5 * q, 0, 3 * q);
  m.titulo(QStringLiteral("lblDest"), QStringLiteral("DESTINATÁRIO / REMETENTE"), 28, w);
  m.caixa("xNomeDest", "dest_xNome", QStringLiteral("NOME / RAZÃO SOCIAL"), 0, 40, 5 * q);
  m.caixa("CNPJDest", "dest_CNPJ", QStringLiteral("CNPJ / CPF"), 5 * q, 40, 2 * q);
  m.caixa("dhEmi", "ide_dhEmi", QStringLiteral("DATA DA EMISSÃO"), 7 * q, 40, q);
  m.caixa("EnderecoDest", "dest_endereco", QStringLiteral("ENDEREÇO"), 0, 66, 4 * q);
  m.caixa("BairroDest", "dest_xBairro", QStringLiteral("BAIRRO / DISTRITO"), 4 * q, 66, 2 * q);
  m.caixa("CEPDest", "dest_CEP", QStringLiteral("CEP"), 6 * q, 66, q);
  m.caixa("dhSaiEnt", "ide_dhSaiEnt", QStringLiteral("DATA SAÍDA/ENTRADA"), 7 * q, 66, q);
  m.caixa("MunDest", "dest_xMun", QStringLiteral("MUNICÍPIO"), 0, 92, 3 * q);
  m.caixa("UFDest", "dest_UF", QStringLiteral("UF"), 3 * q, 92, q / 2);
  m.caixa("FoneDest", "dest_fone", QStringLiteral("FONE / FAX"), 3.5 * q, 92, 1.5 * q);
  m.caixa("IEDest", "dest_IE", QStringLiteral("INSCRIÇÃO ESTADUAL"), 5 * q, 92, 2 * q);
  m.caixa("hSaiEnt", "ide_hSaiEnt", QStringLiteral("HORA SAÍDA/ENTRADA"), 7 * q, 92, q);

  m.titulo(QStringLiteral("lblFatura"), QStringLiteral("FATURA / DUPLICATAS"), 120, w);
  m.caixa("Duplicatas", "cobr_duplicatas", QStringLiteral("NÚMERO  VENCIMENTO  VALOR"), 0, 132, w, 24, Align::Left, 7);

  m.titulo(QStringLiteral("lblImposto"), QStringLiteral("CÁLCULO DO IMPOSTO"), 158, w);
  const struct {
    const char* campo;
    const char* rotulo;
  } totais[] = {{"tot_vBC", "BASE DE CÁLC. DO ICMS"},  {"tot_vICMS", "VALOR DO ICMS"},
                {"tot_vBCST", "BASE DE CÁLC. ICMS S.T."}, {"tot_vST", "VALOR DO ICMS SUBST."},
                {"tot_vTotTrib", "V. TOT. TRIB."},       {"tot_vProd", "V. TOTAL PRODUTOS"},
                {"tot_vFrete", "VALOR DO FRETE"},         {"tot_vSeg", "VALOR DO SEGURO"},
                {"tot_vDesc", "DESCONTO"},                {"tot_vOutro", "OUTRAS DESPESAS"},
                {"tot_vIPI", "VALOR TOTAL IPI"},          {"tot_vNF", "V. TOTAL DA NOTA"}};
  // Two rows of six, with the bound matching the twelve entries of `totais`. Entry 7, tot_vSeg,
  // falls in column 1 of the second row, at y = 170 + 26 = 196.
  for (int i = 0; i < 12; ++i) {
    const double cw = w / 6;
    // Adding 4 to the pointer skips "tot_", so the element is named "vBC" while the field keeps
    // its full column name.
    m.caixa(totais[i].campo + 4, totais[i].campo, QString::fromUtf8(totais[i].rotulo), (i % 6) * cw, 170 + (i / 6) * 26, cw, 26, Align::Right);
  }

  m.titulo(QStringLiteral("lblTransp"), QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"), 224, w);
  m.caixa("xNomeTransp", "transp_xNome", QStringLiteral("NOME / RAZÃO SOCIAL"), 0, 236, 2.5 * q);
  m.caixa("modFrete", "transp_modFrete", QStringLiteral("FRETE"), 2.5 * q, 236, 1.2 * q);
  m.caixa("placa", "transp_placa", QStringLiteral("PLACA DO VEÍCULO"), 3.7 * q, 236, q);
  m.caixa("UFPlaca", "transp_UFPlaca", QStringLiteral("UF"), 4.7 * q, 236, 0.4 * q);
  m.caixa("CNPJTransp", "transp_CNPJ", QStringLiteral("CNPJ / CPF"), 5.1 * q, 236, 1.5 * q);
  m.caixa("qVol", "vol_qVol", QStringLiteral("QUANTIDADE"), 6.6 * q, 236, 0.7 * q, 26, Align::Right);
  m.caixa("pesoB", "vol_pesoB", QStringLiteral("PESO BRUTO"), 7.3 * q, 236, 0.7 * q, 26, Align::Right);
  m.titulo(QStringLiteral("lblItens"), QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"), 268, w);

  // Items.
  Band& cab = r.AddBand(BandKind::ColumnHeader, QStringLiteral("CabecalhoItens"), 16);
  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("Itens"), 14);
  // The widths are shares of `w` that add up to 1, so widening one column means narrowing another.
  const struct {
    const char* campo;
    const char* rotulo;
    double largura;
    Align a;
  } cols[] = {{"det_cProd", "CÓDIGO", 0.09, Align::Left},     {"det_xProd", "DESCRIÇÃO", 0.31, Align::Left},
              {"det_NCM", "NCM/SH", 0.07, Align::Left},        {"det_CST", "CST", 0.04, Align::Left},
              {"det_CFOP", "CFOP", 0.045, Align::Left},        {"det_uCom", "UN", 0.04, Align::Left},
              {"det_qCom", "QUANT.", 0.075, Align::Right},     {"det_vUnCom", "V. UNIT.", 0.08, Align::Right},
              {"det_vProd", "V. TOTAL", 0.08, Align::Right},   {"det_vBC", "BC ICMS", 0.07, Align::Right},
              {"det_vICMS", "V. ICMS", 0.06, Align::Right},    {"det_pICMS", "ALÍQ.", 0.04, Align::Right}};
  double x = 0;
  for (const auto& c : cols) {
    const double lw = c.largura * w;
    // "det_xProd" without its prefix is "xProd", which names the detail field; the heading becomes
    // "Col_xProd".
    const QString curto = QString::fromLatin1(c.campo).mid(4);
    Element& h = cab.AddLabel(QStringLiteral("Col_") + curto, QString::fromUtf8(c.rotulo), x + 1, 2, lw - 2, 12);
    h.font.size = 5.5;
    h.font.bold = true;
    h.align = c.a;
    Element& f = det.AddField(curto, QString::fromLatin1(c.campo), x + 1, 1, lw - 2, 12);
    f.font.size = 6.5;
    f.align = c.a;
    // Long descriptions wrap inside their column and the row grows with them.
    if (curto == u"xProd") f.wordWrap = f.stretch = true;
    // Heading and value share `x` and the width, which keeps them aligned; the 1 taken off each
    // side separates neighbouring columns.
    x += lw;
  }
  cab.AddShape(QStringLiteral("LinhaCab"), ShapeKind::HorizontalLine, 0, 15, w, 1).penWidth = 0.7;

  // Additional information at the end.
  m.banda = &r.AddBand(BandKind::Summary, QStringLiteral("DadosAdicionais"), 90);
  m.titulo(QStringLiteral("lblAdic"), QStringLiteral("DADOS ADICIONAIS"), 2, w);
  m.banda->AddShape(QStringLiteral("AdicMoldura"), ShapeKind::Rectangle, 0, 14, w, 74).penWidth = 0.7;
  Element& adic = m.campo("infCpl", "dadosAdicionais", 4, 16, w - 8, 70);
  adic.wordWrap = true;
  adic.font.size = 7;
}

// Lays out the whole DANFE in memory. The XML is read first, so a bad one is refused before any
// template is opened.
Document MontarDanfe(const QByteArray& xml, const QString& logotipo, const QString& modelo) {
  const std::unique_ptr<TableRowSource> linhas = CamposDanfe(xml, logotipo);
  Report r;
  if (modelo.isEmpty()) {
    linhas->First();
    // Looks at the bytes and not at the path, because a logo that could not be read must not
    // reserve space. The first row is enough, as every row carries the same image.
    MontarDanfePadrao(r, !linhas->Eof() && !linhas->Bytes(linhas->IndexOf(QStringLiteral("logotipo"))).isEmpty());
    return LayoutReport(r, linhas.get());
  }
  carregarModelo(r, modelo);
  try {
    return LayoutReport(r, linhas.get());
  } catch (const Exception& e) {
    // A field the DANFE does not have: the template is not one of the DANFE's.
    throw Exception(QStringLiteral("O arquivo %1 não é um modelo de DANFE deste sistema: %2")
                        .arg(QDir::toNativeSeparators(modelo), e.Message()));
  }
}

void GravarDanfePdf(const QByteArray& xml, const QString& caminhoPdf, const QString& logotipo, const QString& modelo) {
  // Laid out before the file is touched: a refused XML or template leaves whatever is at
  // `caminhoPdf` as it was.
  const Document doc = MontarDanfe(xml, logotipo, modelo);
  QString erro;
  if (!SavePdf(doc, caminhoPdf, &erro)) {
    QFile::remove(caminhoPdf);  // no half-written PDF
    // Both texts go into one arg() call, so a "%1" or "%2" inside the path is not taken for a
    // place to fill.
    throw Exception(QStringLiteral("Não foi possível gravar a DANFE %1: %2").arg(caminhoPdf, erro));
  }
}

void ImprimirDanfeXml(const QByteArray& xml, const QString& impressora, const QString& logotipo, const QString& modelo) {
  // Errors of the XML or the template come out of here with their own messages; the one below is
  // only for the printing.
  const Document doc = MontarDanfe(xml, logotipo, modelo);
  QString erro;
  if (!PrintDocument(doc, impressora, 1, &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir a DANFE: %1").arg(erro));
}

}  // namespace vendor
