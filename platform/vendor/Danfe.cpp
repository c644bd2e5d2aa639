#include "platform/vendor/Danfe.h"

#include <pugixml.hpp>

#include <QFile>

#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/SysUtils.h"

namespace vendor {

namespace {

using namespace rpt;

QString t(const pugi::xml_node& n, const char* caminho) {
  return QString::fromUtf8(n.first_element_by_path(caminho).text().get());
}

// Values of the layout ("1234.50") as the DANFE prints them ("1.234,50").
QString dinheiro(const QString& v, int casas = 2) {
  if (v.isEmpty()) return {};
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) return v;
  return FormatFloat(casas == 2 ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0.0000"), d);
}

QString chaveEmGrupos(const QString& chave) {
  QString out;
  for (int i = 0; i < chave.size(); i += 4) out += (i ? QStringLiteral(" ") : QString()) + chave.mid(i, 4);
  return out;
}

QString dataDe(const QString& dh) {
  if (dh.size() < 10) return dh;
  QString s = dh.mid(8, 2) + u'/' + dh.mid(5, 2) + u'/' + dh.left(4);
  if (dh.size() >= 19) s += u' ' + dh.mid(11, 8);
  return s;
}

struct Montador {
  Report& r;
  double w;
  Band* banda = nullptr;

  // A box with a small caption and its value, as the DANFE's fields are drawn.
  void caixa(const QString& nome, const QString& rotulo, const QString& valor, double x, double y, double largura,
             double altura = 26, Align a = Align::Left, double tamanho = 8) {
    Element& moldura = banda->AddShape(nome + QStringLiteral("Moldura"), ShapeKind::Rectangle, x, y, largura, altura);
    moldura.penWidth = 0.7;
    Element& cap = banda->AddLabel(nome + QStringLiteral("Rotulo"), rotulo, x + 2, y + 1, largura - 4, 10);
    cap.font.size = 5.5;
    Element& v = banda->AddLabel(nome, valor, x + 2, y + 10, largura - 4, altura - 11);
    v.font.size = tamanho;
    v.align = a;
  }
  void titulo(const QString& nome, const QString& texto, double y) {
    Element& e = banda->AddLabel(nome, texto, 0, y, w, 11);
    e.font.size = 6.5;
    e.font.bold = true;
  }
};

}  // namespace

Document MontarDanfe(const QByteArray& xml, const QString& logotipo) {
  pugi::xml_document d;
  if (!d.load_buffer(xml.constData(), size_t(xml.size())))
    throw Exception(QStringLiteral("XML da NF-e mal formado: DANFE não gerada."));
  pugi::xml_node raiz = d.document_element();
  const pugi::xml_node nfe = QByteArray(raiz.name()) == "NFe" ? raiz : raiz.child("NFe");
  const pugi::xml_node inf = nfe.child("infNFe");
  if (!inf) throw Exception(QStringLiteral("XML sem NF-e: DANFE não gerada."));
  const pugi::xml_node prot = raiz.child("protNFe").child("infProt");
  const QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(3);

  Report r;
  r.name = QStringLiteral("Danfe");
  r.title = QStringLiteral("DANFE");
  r.page = PageSetup::A4();
  r.page.marginLeftMm = r.page.marginRightMm = r.page.marginTopMm = r.page.marginBottomMm = 7;
  const double w = r.page.BandWidth();
  Montador m{r, w};

  // Issuer and key, on every page.
  m.banda = &r.AddBand(BandKind::PageHeader, QStringLiteral("Cabecalho"), 150);
  const double colEmit = w * 0.40, colDanfe = w * 0.16, colChave = w - colEmit - colDanfe;
  m.banda->AddShape(QStringLiteral("EmitenteMoldura"), ShapeKind::Rectangle, 0, 0, colEmit, 120).penWidth = 0.7;
  double xTexto = 4;
  if (!logotipo.isEmpty()) {
    QFile f(logotipo);
    if (f.open(QIODevice::ReadOnly)) {
      Element& img = m.banda->Add(Element{});
      img.name = QStringLiteral("Logotipo");
      img.kind = ElementKind::Image;
      img.left = 4, img.top = 4, img.width = 70, img.height = 70;
      img.picture = f.readAll();
      xTexto = 78;
    }
  }
  Element& nome = m.banda->AddLabel(QStringLiteral("xNomeEmit"), t(inf, "emit/xNome"), xTexto, 6, colEmit - xTexto - 4, 30);
  nome.font.bold = true;
  nome.font.size = 10;
  nome.wordWrap = true;
  Element& end = m.banda->AddLabel(
      QStringLiteral("EnderecoEmit"),
      t(inf, "emit/enderEmit/xLgr") + QStringLiteral(", ") + t(inf, "emit/enderEmit/nro") + QStringLiteral(" - ") +
          t(inf, "emit/enderEmit/xBairro") + QStringLiteral("\n") + t(inf, "emit/enderEmit/xMun") + QStringLiteral(" - ") +
          t(inf, "emit/enderEmit/UF") + QStringLiteral("  CEP ") + t(inf, "emit/enderEmit/CEP"),
      xTexto, 40, colEmit - xTexto - 4, 40);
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
  Element& es = m.banda->AddLabel(QStringLiteral("tpNF"), (t(inf, "ide/tpNF") == u"0" ? QStringLiteral("0 - ENTRADA")
                                                                                        : QStringLiteral("1 - SAÍDA")),
                                  xd, 48, colDanfe - 8, 14);
  es.font.size = 7;
  es.align = Align::Center;
  Element& num = m.banda->AddLabel(QStringLiteral("nNF"),
                                   QStringLiteral("Nº %1\nSÉRIE %2").arg(t(inf, "ide/nNF").rightJustified(9, u'0'),
                                                                         t(inf, "ide/serie")),
                                   xd, 64, colDanfe - 8, 26);
  num.font.bold = true;
  num.font.size = 8;
  num.align = Align::Center;
  num.wordWrap = true;
  Element& pag = m.banda->AddSys(QStringLiteral("Folha"), SysKind::PageOfCount, QStringLiteral("Folha "), xd, 94,
                                 colDanfe - 8, 14);
  pag.font.size = 7;
  pag.align = Align::Center;

  const double xc = colEmit + colDanfe;
  m.banda->AddShape(QStringLiteral("ChaveMoldura"), ShapeKind::Rectangle, xc, 0, colChave, 120).penWidth = 0.7;
  Element& bar = m.banda->Add(Element{});
  bar.name = QStringLiteral("CodigoBarras");
  bar.kind = ElementKind::Barcode;
  bar.barcode = BarcodeKind::Code128;
  bar.text = chave;
  // Ten modules of quiet zone each side so readers find the code.
  bar.left = xc + 24, bar.top = 5, bar.width = colChave - 48, bar.height = 42;
  Element& capChave = m.banda->AddLabel(QStringLiteral("ChaveRotulo"), QStringLiteral("CHAVE DE ACESSO"), xc + 4, 52,
                                        colChave - 8, 10);
  capChave.font.size = 5.5;
  Element& ch = m.banda->AddLabel(QStringLiteral("ChaveAcesso"), chaveEmGrupos(chave), xc + 4, 62, colChave - 8, 14);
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
  const QString protocolo = prot ? t(prot, "nProt") + QStringLiteral(" - ") + dataDe(t(prot, "dhRecbto"))
                                 : QStringLiteral("SEM PROTOCOLO DE AUTORIZAÇÃO");
  m.caixa(QStringLiteral("natOp"), QStringLiteral("NATUREZA DA OPERAÇÃO"), t(inf, "ide/natOp"), 0, 122, w * 0.6);
  m.caixa(QStringLiteral("Protocolo"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolo, w * 0.6, 122, w * 0.4);

  // Recipient, taxes and transport: once, on the first page.
  m.banda = &r.AddBand(BandKind::Title, QStringLiteral("Destinatario"), 250);
  const double q = w / 8;
  m.caixa(QStringLiteral("IEEmit"), QStringLiteral("INSCRIÇÃO ESTADUAL"), t(inf, "emit/IE"), 0, 0, 3 * q);
  m.caixa(QStringLiteral("CNPJEmit"), QStringLiteral("CNPJ / CPF"),
          t(inf, "emit/CNPJ").isEmpty() ? t(inf, "emit/CPF") : t(inf, "emit/CNPJ"), 3 * q, 0, 5 * q);
  m.titulo(QStringLiteral("lblDest"), QStringLiteral("DESTINATÁRIO / REMETENTE"), 28);
  m.caixa(QStringLiteral("xNomeDest"), QStringLiteral("NOME / RAZÃO SOCIAL"), t(inf, "dest/xNome"), 0, 40, 5 * q);
  QString docDest = t(inf, "dest/CNPJ");
  if (docDest.isEmpty()) docDest = t(inf, "dest/CPF");
  if (docDest.isEmpty()) docDest = t(inf, "dest/idEstrangeiro");
  m.caixa(QStringLiteral("CNPJDest"), QStringLiteral("CNPJ / CPF"), docDest, 5 * q, 40, 2 * q);
  m.caixa(QStringLiteral("dhEmi"), QStringLiteral("DATA DA EMISSÃO"), dataDe(t(inf, "ide/dhEmi")).left(10), 7 * q, 40, q);
  m.caixa(QStringLiteral("EnderecoDest"), QStringLiteral("ENDEREÇO"),
          t(inf, "dest/enderDest/xLgr") + QStringLiteral(", ") + t(inf, "dest/enderDest/nro"), 0, 66, 4 * q);
  m.caixa(QStringLiteral("BairroDest"), QStringLiteral("BAIRRO / DISTRITO"), t(inf, "dest/enderDest/xBairro"), 4 * q, 66,
          2 * q);
  m.caixa(QStringLiteral("CEPDest"), QStringLiteral("CEP"), t(inf, "dest/enderDest/CEP"), 6 * q, 66, q);
  m.caixa(QStringLiteral("dhSaiEnt"), QStringLiteral("DATA SAÍDA/ENTRADA"), dataDe(t(inf, "ide/dhSaiEnt")).left(10),
          7 * q, 66, q);
  m.caixa(QStringLiteral("MunDest"), QStringLiteral("MUNICÍPIO"), t(inf, "dest/enderDest/xMun"), 0, 92, 4 * q);
  m.caixa(QStringLiteral("UFDest"), QStringLiteral("UF"), t(inf, "dest/enderDest/UF"), 4 * q, 92, q);
  m.caixa(QStringLiteral("FoneDest"), QStringLiteral("FONE / FAX"), t(inf, "dest/enderDest/fone"), 5 * q, 92, q);
  m.caixa(QStringLiteral("IEDest"), QStringLiteral("INSCRIÇÃO ESTADUAL"), t(inf, "dest/IE"), 6 * q, 92, 2 * q);

  m.titulo(QStringLiteral("lblImposto"), QStringLiteral("CÁLCULO DO IMPOSTO"), 120);
  const struct {
    const char* nome;
    const char* rotulo;
    const char* caminho;
  } totais[] = {{"vBC", "BASE DE CÁLC. DO ICMS", "vBC"},     {"vICMS", "VALOR DO ICMS", "vICMS"},
                {"vBCST", "BASE DE CÁLC. ICMS S.T.", "vBCST"}, {"vST", "VALOR DO ICMS SUBST.", "vST"},
                {"vProd", "V. TOTAL PRODUTOS", "vProd"},       {"vFrete", "VALOR DO FRETE", "vFrete"},
                {"vSeg", "VALOR DO SEGURO", "vSeg"},           {"vDesc", "DESCONTO", "vDesc"},
                {"vOutro", "OUTRAS DESPESAS", "vOutro"},       {"vIPI", "VALOR TOTAL IPI", "vIPI"},
                {"vTotTrib", "V. TOT. TRIB.", "vTotTrib"},     {"vNF", "V. TOTAL DA NOTA", "vNF"}};
  const pugi::xml_node tot = inf.child("total").child("ICMSTot");
  for (int i = 0; i < 12; ++i) {
    const double cw = w / 6;
    m.caixa(QString::fromLatin1(totais[i].nome), QString::fromUtf8(totais[i].rotulo),
            dinheiro(QString::fromUtf8(tot.child(totais[i].caminho).text().get())), (i % 6) * cw, 132 + (i / 6) * 26, cw,
            26, Align::Right);
  }
  m.titulo(QStringLiteral("lblTransp"), QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"), 186);
  static const char* const fretes[] = {"0-Emitente", "1-Destinatário", "2-Terceiros", "3-Próprio Rem.", "4-Próprio Dest."};
  const int mod = t(inf, "transp/modFrete").toInt();
  m.caixa(QStringLiteral("xNomeTransp"), QStringLiteral("NOME / RAZÃO SOCIAL"), t(inf, "transp/transporta/xNome"), 0, 198,
          3 * q);
  m.caixa(QStringLiteral("modFrete"), QStringLiteral("FRETE"),
          mod >= 0 && mod <= 4 ? QString::fromUtf8(fretes[mod]) : QStringLiteral("9-Sem Frete"), 3 * q, 198, q + q / 2);
  m.caixa(QStringLiteral("placa"), QStringLiteral("PLACA DO VEÍCULO"), t(inf, "transp/veicTransp/placa"), 4.5 * q, 198, q);
  m.caixa(QStringLiteral("CNPJTransp"), QStringLiteral("CNPJ / CPF"),
          t(inf, "transp/transporta/CNPJ").isEmpty() ? t(inf, "transp/transporta/CPF") : t(inf, "transp/transporta/CNPJ"),
          5.5 * q, 198, 2.5 * q);
  m.titulo(QStringLiteral("lblItens"), QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"), 230);

  // Items.
  Band& cab = r.AddBand(BandKind::ColumnHeader, QStringLiteral("CabecalhoItens"), 16);
  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("Itens"), 14);
  const struct {
    const char* campo;
    const char* rotulo;
    double largura;
    Align a;
  } cols[] = {{"cProd", "CÓDIGO", 0.09, Align::Left},     {"xProd", "DESCRIÇÃO", 0.31, Align::Left},
              {"NCM", "NCM/SH", 0.07, Align::Left},        {"CST", "CST", 0.04, Align::Left},
              {"CFOP", "CFOP", 0.045, Align::Left},        {"uCom", "UN", 0.04, Align::Left},
              {"qCom", "QUANT.", 0.075, Align::Right},     {"vUnCom", "V. UNIT.", 0.08, Align::Right},
              {"vProd", "V. TOTAL", 0.08, Align::Right},   {"vBC", "BC ICMS", 0.07, Align::Right},
              {"vICMS", "V. ICMS", 0.06, Align::Right},    {"pICMS", "ALÍQ.", 0.04, Align::Right}};
  std::vector<TableRowSource::Column> colunas;
  double x = 0;
  for (const auto& c : cols) {
    const double lw = c.largura * w;
    Element& h = cab.AddLabel(QStringLiteral("Col_") + QString::fromLatin1(c.campo), QString::fromUtf8(c.rotulo), x + 1, 2,
                              lw - 2, 12);
    h.font.size = 5.5;
    h.font.bold = true;
    h.align = c.a;
    Element& f = det.AddField(QString::fromLatin1(c.campo), QString::fromLatin1(c.campo), x + 1, 1, lw - 2, 12);
    f.font.size = 6.5;
    f.align = c.a;
    // Long descriptions wrap inside their column and the row grows with them.
    if (QByteArray(c.campo) == "xProd") f.wordWrap = f.stretch = true;
    colunas.emplace_back(QString::fromLatin1(c.campo));
    x += lw;
  }
  cab.AddShape(QStringLiteral("LinhaCab"), ShapeKind::HorizontalLine, 0, 15, w, 1).penWidth = 0.7;
  TableRowSource linhas(colunas);
  for (pugi::xml_node it : inf.children("det")) {
    const pugi::xml_node p = it.child("prod");
    const pugi::xml_node icms = it.child("imposto").child("ICMS").first_child();
    QString cst = QString::fromUtf8(icms.child("orig").text().get()) + QString::fromUtf8(icms.child("CST").text().get()) +
                  QString::fromUtf8(icms.child("CSOSN").text().get());
    linhas.AddRow({Variant(t(p, "cProd")), Variant(t(p, "xProd")), Variant(t(p, "NCM")), Variant(cst),
                   Variant(t(p, "CFOP")), Variant(t(p, "uCom")), Variant(dinheiro(t(p, "qCom"), 4)),
                   Variant(dinheiro(t(p, "vUnCom"), 4)), Variant(dinheiro(t(p, "vProd"))),
                   Variant(dinheiro(QString::fromUtf8(icms.child("vBC").text().get()))),
                   Variant(dinheiro(QString::fromUtf8(icms.child("vICMS").text().get()))),
                   Variant(dinheiro(QString::fromUtf8(icms.child("pICMS").text().get())))});
  }

  // Additional information at the end.
  m.banda = &r.AddBand(BandKind::Summary, QStringLiteral("DadosAdicionais"), 90);
  m.titulo(QStringLiteral("lblAdic"), QStringLiteral("DADOS ADICIONAIS"), 2);
  m.banda->AddShape(QStringLiteral("AdicMoldura"), ShapeKind::Rectangle, 0, 14, w, 74).penWidth = 0.7;
  Element& adic = m.banda->AddLabel(QStringLiteral("infCpl"),
                                    t(inf, "infAdic/infCpl") +
                                        (t(inf, "ide/tpAmb") == u"2"
                                             ? QStringLiteral("\nNF-E EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")
                                             : QString()),
                                    4, 16, w - 8, 70);
  adic.wordWrap = true;
  adic.font.size = 7;
  return LayoutReport(r, &linhas);
}

void GravarDanfePdf(const QByteArray& xml, const QString& caminhoPdf, const QString& logotipo) {
  const Document doc = MontarDanfe(xml, logotipo);
  QString erro;
  if (!SavePdf(doc, caminhoPdf, &erro))
    throw Exception(QStringLiteral("Não foi possível gravar a DANFE %1: %2").arg(caminhoPdf, erro));
}

void ImprimirDanfeXml(const QByteArray& xml, const QString& impressora, const QString& logotipo) {
  const Document doc = MontarDanfe(xml, logotipo);
  QString erro;
  if (!PrintDocument(doc, impressora, 1, &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir a DANFE: %1").arg(erro));
}

}  // namespace vendor
