// The duplicate-invoice report the managers preview: per title two identical copies of the
// duplicate on one A4 page band.
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto_p.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/report/Report.h"

namespace {

// One half of the union, with two markers that Parte fills in. The invoices must already stand in
// TAVRO.CLAUSULA_IN under key 8 before the query is opened. The left joins keep a title that has
// no species, client or city, while a missing company row drops it.
const char* const kParte =
    "SELECT EM.RAZAO_SOCIAL EMPRESA, EM.ENDERECO || ', ' || EM.NUMERO ENDERECO_EMPRESA, EM.BAIRRO BAIRRO_EMPRESA,\n"
    "       EM.CIDADE || '-' || EM.UF || '             Fone ' || EM.TELEFONE CIDADE_FONE_EMPRESA,\n"
    "       'Insc. CNPJ: ' || EM.CGC || '             Insc. Est.: ' || EM.INSCRICAO_ESTADUAL CNPJ_INSC_EMPRESA,\n"
    "       N.NOTA_SAIDA NUMERO_FATURA, N.VALOR_TOTAL VALOR_FATURA,\n"
    "       T.NUMERO_TITULO NUMERO_DUPLICATA, %VALOR% VALOR_DUPLICATA,\n"
    "       T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.DESCONTO, T.DATA_DESCONTO,\n"
    "       C.RAZAO_SOCIAL SACADO, C.ENDERECO, CI.DESCRICAO CIDADE, C.UF, C.CEP,\n"
    "       TAVRO.FORMATA_CNPJ(C.CGC) CNPJ, C.INSCRICAO_ESTADUAL,\n"
    "       '**' || TAVRO.EXTENSO(%VALOR%) || '**' VALOR_EXTENSO,\n"
    "       N.SEQUENCIAL_NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER, EM.LOGOTIPO,\n"
    "       'Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei à ' ||\n"
    "       EM.RAZAO_SOCIAL || '., ou à sua ordem na praça e vencimento acima indicados.' MENSAGEM\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA N\n"
    "  JOIN TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R ON %LIGACAO%\n"
    "  JOIN TAVRO_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  LEFT JOIN TAVRO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
    "  LEFT JOIN TAVRO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    "  LEFT JOIN TAVRO_FIN.CIDADE CI ON CI.ID_CIDADE = C.ID_CIDADE\n"
    "  JOIN TAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    " WHERE N.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 8)\n"
    "   AND N.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS)\n";

// Replaces each occurrence of a marker. %VALOR% occurs twice, as the figure and inside EXTENSO, so
// the amount and its wording come from the same expression. The template is read as UTF-8 because
// its message holds accented letters.
QString Parte(const char* valor, const char* ligacao) {
  QString s = QString::fromUtf8(kParte);
  s.replace(QLatin1String("%VALOR%"), QLatin1String(valor));
  s.replace(QLatin1String("%LIGACAO%"), QLatin1String(ligacao));
  return s;
}

}  // namespace

// The first half reaches titles through the invoice and shows the title's own value. The second
// reaches them through the order, when the link row names no invoice, and shows the invoice total.
// Its NOT EXISTS leaves out a title that has an invoice link in another row; without it such a
// title could come from both halves with two different values. The text is built on the first call
// and the reference stays valid afterwards.
const QString& SqlDuplicata() {
  static const QString sql =
      Parte("T.VALOR", "R.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA") + QStringLiteral("UNION\n") +
      Parte("N.VALOR_TOTAL",
            "R.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND R.SEQUENCIAL_NOTA_SAIDA IS NULL\n"
            "       AND NOT EXISTS (SELECT 1 FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R2\n"
            "                        WHERE R2.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
            "                          AND R2.SEQUENCIAL_NOTA_SAIDA IS NOT NULL)") +
      QStringLiteral("ORDER BY SACADO, NUMERO_FATURA, DATA_VENCIMENTO");
  // The sort uses the column aliases, since table prefixes are not visible to the ORDER BY of a
  // union.
  return sql;
}

namespace {

using rpt::Align;
using rpt::Band;
using rpt::Element;
using rpt::ShapeKind;

// Adds a fixed caption. The element is returned so that the caller can set wordWrap or a mask; Via
// finishes with each returned reference before it adds the next element.
Element& Texto(Band& b, const QString& nome, const QString& texto, double x, double y, double w, double h = 15,
               double tamanho = 7, bool negrito = false, Align a = Align::Left) {
  Element& e = b.AddLabel(nome, texto, x, y, w, h);
  e.font.size = tamanho;
  e.font.bold = negrito;
  e.align = a;
  return e;
}

// Same layout as Texto, but the content comes from the dataset column named in campo. That name
// must match an alias of SqlDuplicata, and the default size is one point larger than a caption's.
Element& Campo(Band& b, const QString& nome, const QString& campo, double x, double y, double w, double h = 15,
               double tamanho = 8, bool negrito = false, Align a = Align::Left) {
  Element& e = b.AddField(nome, campo, x, y, w, h);
  e.font.size = tamanho;
  e.font.bold = negrito;
  e.align = a;
  return e;
}

// Via adds each box before the captions and fields that lie inside it.
void Caixa(Band& b, const QString& nome, double x, double y, double w, double h) {
  b.AddShape(nome, ShapeKind::Rectangle, x, y, w, h);
}

// One copy of the duplicate, its top at y; every name carries the copy's suffix.
void Via(Band& b, const QString& sufixo, const QString& via, double y) {
  // A4 is 210 mm wide; less two margins of 6.35 mm that leaves 197.3 mm, and 197.3 / 25.4 * 96 is
  // about 745. A change of the margins in MontaRelatorioDuplicata needs a change here too.
  const double L = 0, R = 745;  // band width of A4 with 6.35 mm margins, in 1/96 inch
  // The suffix keeps the names of the two copies apart in the one band: "Empresa" becomes
  // "Empresa1" and "Empresa2".
  auto n = [&](const char* s) { return QString::fromLatin1(s) + sufixo; };
  Caixa(b, n("Moldura"), L, y, R, 470);
  // The logo is built field by field, as neither helper above makes an image. It ends at 6 + 70 =
  // 76, above the boxes that start at 84.
  Element& logo = b.Add(Element{});
  logo.name = n("Logotipo");
  logo.kind = rpt::ElementKind::Image;
  logo.field = QStringLiteral("LOGOTIPO");
  logo.left = L + 6;
  logo.top = y + 6;
  logo.width = 110;
  logo.height = 70;
  Campo(b, n("Empresa"), QStringLiteral("EMPRESA"), L + 124, y + 6, 420, 18, 11, true);
  Campo(b, n("EnderecoEmpresa"), QStringLiteral("ENDERECO_EMPRESA"), L + 124, y + 26, 300);
  Campo(b, n("BairroEmpresa"), QStringLiteral("BAIRRO_EMPRESA"), L + 430, y + 26, 150);
  Campo(b, n("CidadeFone"), QStringLiteral("CIDADE_FONE_EMPRESA"), L + 124, y + 42, 456);
  Campo(b, n("CnpjInsc"), QStringLiteral("CNPJ_INSC_EMPRESA"), L + 124, y + 58, 456);
  Texto(b, n("Via"), via, R - 150, y + 6, 144, 15, 9, true, Align::Right);
  Texto(b, n("LDataEmissao"), QStringLiteral("DATA DE EMISSÃO:"), R - 172, y + 26, 96);
  Element& emissao = Campo(b, n("DataEmissao"), QStringLiteral("DATA_EMISSAO"), R - 74, y + 26, 70, 15, 8, false,
                           Align::Right);
  emissao.mask = QStringLiteral("dd/mm/yyyy");

  // Invoice, duplicate and due date boxes.
  const double yb = y + 84;
  // The four boxes span 6 to 226, 232 to 482, 488 to 608 and 614 to 739, each 6 apart. The last
  // width is derived from R, so it takes up the rest and stops 6 short of the frame.
  Caixa(b, n("CxFatura"), L + 6, yb, 220, 54);
  Texto(b, n("LFatura"), QStringLiteral("F A T U R A"), L + 6, yb + 2, 220, 15, 8, true, Align::Center);
  Texto(b, n("LValorFatura"), QStringLiteral("Valor R$"), L + 10, yb + 18, 100);
  Texto(b, n("LNumeroFatura"), QStringLiteral("Número"), L + 120, yb + 18, 100);
  Element& vf = Campo(b, n("ValorFatura"), QStringLiteral("VALOR_FATURA"), L + 10, yb + 34, 100);
  vf.mask = QStringLiteral(",0.00");
  Campo(b, n("NumeroFatura"), QStringLiteral("NUMERO_FATURA"), L + 120, yb + 34, 100);
  Caixa(b, n("CxDuplicata"), L + 232, yb, 250, 54);
  Texto(b, n("LDuplicata"), QStringLiteral("D U P L I C A T A"), L + 232, yb + 2, 250, 15, 8, true, Align::Center);
  Texto(b, n("LValorDuplicata"), QStringLiteral("Valor R$"), L + 236, yb + 18, 110);
  Texto(b, n("LOrdem"), QStringLiteral("N° Ordem"), L + 356, yb + 18, 120);
  Element& vd = Campo(b, n("ValorDuplicata"), QStringLiteral("VALOR_DUPLICATA"), L + 236, yb + 34, 110, 15, 8, true);
  vd.mask = QStringLiteral(",0.00");
  Campo(b, n("NumeroDuplicata"), QStringLiteral("NUMERO_DUPLICATA"), L + 356, yb + 34, 120);
  Caixa(b, n("CxVencimento"), L + 488, yb, 120, 54);
  Texto(b, n("LVencimento"), QStringLiteral("VENCIMENTO"), L + 488, yb + 2, 120, 15, 8, true, Align::Center);
  Element& venc = Campo(b, n("Vencimento"), QStringLiteral("DATA_VENCIMENTO"), L + 488, yb + 26, 120, 17, 10, true,
                        Align::Center);
  venc.mask = QStringLiteral("dd/mm/yyyy");
  Caixa(b, n("CxInstituicao"), L + 614, yb, R - 620, 54);
  Element& inst = Texto(b, n("LInstituicao"), QStringLiteral("Para uso da Instituição Financeira"), L + 616, yb + 2,
                        R - 624, 30, 7, false, Align::Center);
  // The caption is wider than its box at this size, so it wraps within the 30 units of height
  // given to it.
  inst.wordWrap = true;

  // The boxes are 54 high, which leaves a gap of 6 before the discount line.
  const double yd = yb + 60;
  Texto(b, n("LDesconto"), QStringLiteral("Desconto de "), L + 6, yd, 60);
  Element& desc = Campo(b, n("Desconto"), QStringLiteral("DESCONTO"), L + 66, yd, 60);
  desc.mask = QStringLiteral(",0.00");
  Texto(b, n("LAte"), QStringLiteral("até"), L + 130, yd, 24);
  Element& dd = Campo(b, n("DataDesconto"), QStringLiteral("DATA_DESCONTO"), L + 156, yd, 80);
  dd.mask = QStringLiteral("dd/mm/yyyy");

  // The payer.
  const double ys = yd + 20;
  Caixa(b, n("CxSacado"), L + 6, ys, R - 12, 104);
  // One caption and value pair of the payer box: x shifts the pair to the right, w is the width of
  // the value alone and linha is the row counted from 0. CIDADE is used twice, as the town and as
  // the place of payment.
  struct Linha {
    const char* rotulo;
    const char* campo;
    double x, w, linha;
  } linhas[] = {
      {"Nome Sacado:", "SACADO", 0, 600, 0},       {"Endereço:", "ENDERECO", 0, 600, 1},
      {"Município:", "CIDADE", 0, 260, 2},         {"Estado:", "UF", 360, 40, 2},
      {"Cep:", "CEP", 470, 90, 2},                 {"Praça Pagto.:", "CIDADE", 0, 260, 3},
      {"Insc. CNPJ N°:", "CNPJ", 0, 200, 4},       {"Inscr. Est. N°:", "INSCRICAO_ESTADUAL", 360, 150, 4},
  };
  int i = 0;
  for (const Linha& l : linhas) {
    // Rows are 20 apart. The last one, row 4, starts at 84 and ends at 99, inside the box of 104;
    // a sixth row would need a taller box and would push down what follows.
    const double yl = ys + 4 + l.linha * 20;
    // The index goes after the copy's suffix, so the first caption is "LS10" in copy 1 and "LS20"
    // in copy 2.
    Texto(b, n("LS") + QString::number(i), QString::fromUtf8(l.rotulo), L + 12 + l.x, yl, 84);
    // The value starts 2 units after its caption: 12 + 84 + 2 = 98.
    Campo(b, n("S") + QString::number(i), QString::fromLatin1(l.campo), L + 98 + l.x, yl, l.w);
    ++i;
  }

  const double ye = ys + 110;
  Caixa(b, n("CxExtenso"), L + 6, ye, R - 12, 40);
  Texto(b, n("LValorPor"), QStringLiteral("VALOR POR"), L + 10, ye + 4, 70, 15, 7, true);
  Texto(b, n("LExtenso"), QStringLiteral("EXTENSO"), L + 10, ye + 20, 70, 15, 7, true);
  // The amount in words can be long, so it gets 32 units of height and wraps beside the two
  // stacked captions.
  Element& ext = Campo(b, n("Extenso"), QStringLiteral("VALOR_EXTENSO"), L + 84, ye + 4, R - 100, 32, 8, true);
  ext.wordWrap = true;

  const double ym = ye + 46;
  Element& msg = Campo(b, n("Mensagem"), QStringLiteral("MENSAGEM"), L + 6, ym, R - 12, 30, 7);
  msg.wordWrap = true;
  // The offsets build on one another from y: 84, 144, 164, 274, 320 and here 382. The last line of
  // the copy ends at 382 + 32 + 15 = 429, inside the frame of 470, so a step raised further up
  // uses part of the 41 units left.
  const double ya = ym + 62;
  Texto(b, n("Aceite"), QStringLiteral("Em ______/_______/_______"), L + 12, ya, 170);
  Texto(b, n("LDataAceite"), QStringLiteral("Data do Aceite"), L + 12, ya + 18, 170, 15, 7, false, Align::Center);
  b.AddShape(n("LinhaSacado"), ShapeKind::HorizontalLine, L + 200, ya + 14, 250, 2);
  Texto(b, n("LAssinaturaSacado"), QStringLiteral("Assinatura do Sacado"), L + 200, ya + 18, 250, 15, 7, false,
        Align::Center);
  b.AddShape(n("LinhaEmitente"), ShapeKind::HorizontalLine, L + 470, ya + 14, R - 480, 2);
  Texto(b, n("LAssinaturaEmitente"), QStringLiteral("Assinatura do emitente"), L + 470, ya + 18, R - 480, 15, 7,
        false, Align::Center);
  Campo(b, n("EmpresaAssinatura"), QStringLiteral("EMPRESA"), L + 470, ya + 32, R - 480, 15, 7, false, Align::Center);
}

}  // namespace

// Rebuilds the whole layout at each call; Clear comes first so that a second call does not add the
// elements twice. The dataset is attached and not opened here, and it must deliver the columns of
// SqlDuplicata.
void MontaRelatorioDuplicata(TppReport& r, TDataSet* Dados) {
  rpt::Report& d = r.Design();
  d.Clear();
  d.name = QStringLiteral("ppRpDuplicata");
  d.page = rpt::PageSetup::A4();
  d.page.marginTopMm = d.page.marginLeftMm = d.page.marginRightMm = d.page.marginBottomMm = 6.35;
  r.DataPipeline = Dados;
  r.DeviceType = QStringLiteral("Screen");
  // The band holds two copies of 530 each. A4 less its margins is 284.3 mm high, about 1074 units,
  // so one band of 1060 fills the page and the next title starts a new one.
  Band& b = d.AddBand(rpt::BandKind::Detail, QStringLiteral("Detalhe"), 1060);
  Via(b, QStringLiteral("1"), QStringLiteral("1ª Via"), 0);
  // The first frame ends at 470, which leaves 60 units between the copies.
  Via(b, QStringLiteral("2"), QStringLiteral("2ª Via"), 530);
}
