/*
 * Checks the conversion of TX2 text into NF-e XML, the layout check over that XML and the TX2
 * grammar. Most tests start from a golden text, change a line or an element, and compare the
 * resulting element names or the exact refusal message. ConverterTx2 gives one entry per document
 * with its key, XML and send settings, and ValidarNFe throws an Exception for XML it refuses.
 * Expected counts, groups and keys are mostly derived from the same text that is converted, so
 * text and XML are compared with each other. The final test compares two overloads of
 * ValorAtendeTipo over the whole layout.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <map>
#include <set>

#include "Exemplos.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/NFeLeiaute_p.h"
#include "platform/vendor/NFeXml.h"
#include "platform/vendor/Tx2.h"

namespace {

// An empty result means that the conversion accepted the text. Only the conversion runs here, so
// refusals that come from ValidarNFe need their own try block.
QString mensagemDe(const QString& tx2) {
  try {
    vendor::nfe::ConverterTx2(tx2);
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// The names of an element's children, in order.
QStringList filhos(const pugi::xml_node& n) {
  QStringList out;
  // Text and comments are child nodes too in pugixml; only elements are kept, so that the list can
  // be compared with the layout's names.
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) out << QString::fromUtf8(c.name());
  return out;
}

// A parse error is recorded as a failure but does not stop the caller. Callers keep the returned
// document in a variable because pugixml nodes are handles into it and die with it.
pugi::xml_document ler(const QByteArray& xml) {
  pugi::xml_document d;
  EXPECT_TRUE(d.load_buffer(xml.constData(), size_t(xml.size())));
  return d;
}

}  // namespace

// Every block of each builder's golden text becomes its element, as often as the text has it;
// the settings lines travel beside the XML, not in it.
TEST(NFeXml, EveryBlockOfTheGoldensLandsAsItsElement) {
  const struct {
    const char* tx2;  // a block's opening line, or a field whose every line is one element
    const char* elemento;
  } blocos[] = {
      {"INCLUIRITEM", "det"},         {"INCLUIRPARTE=AUTXML", "autXML"}, {"INCLUIRPARTE=DI", "DI"},
      {"INCLUIRPARTE=ADI", "adi"},     {"INCLUIRPARTE=Nref", "NFref"},     {"INCLUIRPARTE=detExport", "detExport"},
      {"INCLUIRPARTE=ExportInd", "exportInd"}, {"INCLUIRPARTE=LA18", "origComb"},
      {"INCLUIRPARTE=YA", "detPag"},   {"INCLUIRPARTE=I05G", "gCred"},    {"nDup_Y08", "dup"},
      {"nLacre_X34", "lacres"},        {"xCampo_Z05", "obsCont"},         {"CSOSN_N12a", "CSOSN"},         {"nRECOPI_LB01", "nRECOPI"},       {"tpOperGov_B34", "gCompraGov"},
  };
  // Both counters guard against an empty success: vistos counts the goldens read, and total adds
  // up each element over all of them.
  int vistos = 0;
  std::map<std::string, int> total;
  for (const QString& nome : fakesefaz::GoldensNFe()) {
    SCOPED_TRACE(nome.toStdString());
    const QString tx2 = fakesefaz::Golden(nome);
    const auto nfes = vendor::nfe::ConverterTx2(tx2);
    // Each golden holds a single document, so the counts over the whole text can be compared with
    // entry 0 alone.
    ASSERT_EQ(nfes.size(), 1u);
    EXPECT_EQ(nfes[0].chave, fakesefaz::ChaveTx2(tx2));
    auto d = ler(nfes[0].xml);
    const QStringList linhas = tx2.split(QStringLiteral("\r\n"));
    for (const auto& b : blocos) {
      const QString marca = QString::fromLatin1(b.tx2);
      // Rows that begin with INCLUIR are block markers and must equal the whole line; the others
      // are field names and match as a prefix up to the equals sign.
      const bool campo = !marca.startsWith(QLatin1String("INCLUIR"));
      qsizetype noTexto = 0;
      // Separators between seals on one line: a line with the value A1;B2/C3 counts as three
      // lacres elements. Empty pieces are skipped, so a trailing separator adds nothing.
      static const QRegularExpression lacres(QStringLiteral("[,;/]"));
      for (const QString& l : linhas) {
        // The comparison yields 0 or 1, which is added to the count. Equality of the whole line
        // keeps INCLUIRPARTE=DI from counting a longer part name that starts the same way.
        if (!campo) noTexto += l.compare(marca, Qt::CaseInsensitive) == 0;
        else if (l.startsWith(marca + u'=', Qt::CaseInsensitive))  // a volume's seals share one line
          noTexto += marca == u"nLacre_X34" ? l.section(u'=', 1).split(lacres, Qt::SkipEmptyParts).size() : 1;
      }
      // Searches at any depth and compares names without their prefix.
      const size_t noXml = d.select_nodes((std::string("//*[local-name()='") + b.elemento + "']").c_str()).size();
      EXPECT_EQ(size_t(noTexto), noXml) << b.tx2;
      total[b.elemento] += int(noXml);
    }
    ++vistos;
  }
  EXPECT_GE(vistos, 13);
  // Zero in the text equals zero in the XML, so a row that no golden uses would pass the
  // comparison above; this check makes each row prove itself at least once.
  for (const auto& b : blocos) EXPECT_GT(total[b.elemento], 0) << "no golden has " << b.elemento;
  // The sale's mail lines are settings of the send.
  const auto venda = vendor::nfe::ConverterTx2(fakesefaz::Golden(QStringLiteral("venda.tx2")))[0];
  ASSERT_EQ(venda.ajustes.size(), 4u);
  EXPECT_EQ(venda.ajustes[0].first.toStdString(), "EmailDestinatario");
  EXPECT_FALSE(venda.xml.contains("nfe@bompreco.com.br"));
  EXPECT_FALSE(venda.xml.contains("Segue em anexo"));
}

// The items of the builders' ICMS goldens: each tag of both regimes gets its group and no other.
TEST(NFeXml, EachIcmsTagGetsItsGroupAndNoOther) {
  // Gathers the tags met in the three goldens, for the coverage check at the end of the test.
  std::set<QString> tags;
  for (const char* nome : {"icms_normal.tx2", "icms_simples.tx2", "venda.tx2"}) {
    SCOPED_TRACE(nome);
    const QString tx2 = fakesefaz::Golden(QString::fromLatin1(nome));
    auto d = ler(vendor::nfe::ConverterTx2(tx2)[0].xml);
    // The piece before the first marker is the document's head and is dropped by mid(1), so piece
    // i belongs to det i. A text of head, item a and item b splits into three pieces and leaves
    // two.
    const QStringList itens = tx2.split(QStringLiteral("INCLUIRITEM\r\n")).mid(1);
    const pugi::xpath_node_set dets = d.select_nodes("//*[local-name()='det']");
    ASSERT_EQ(size_t(itens.size()), dets.size());
    for (qsizetype i = 0; i < itens.size(); ++i) {
      const QString& item = itens[i];
      // The name must open a line, so a longer field name that ends the same way is not taken. The
      // first capture tells the regime and the second gives the tag.
      static const QRegularExpression cst(QStringLiteral("(?:^|\\n)(CST_N12|CSOSN_N12a)=(\\d+)"));
      const auto m = cst.match(item);
      ASSERT_TRUE(m.hasMatch()) << i;
      const bool simples = m.captured(1) == u"CSOSN_N12a";
      const QString tag = m.captured(2);
      tags.insert(tag);
      SCOPED_TRACE(tag.toStdString());
      // Several tags share a group: 103, 300 and 400 go to ICMSSN102, 203 to ICMSSN202, and 41 and
      // 50 to ICMS40. In the normal regime the presence of vBCSTDest_N31 is tested first, so a CST
      // 60 item that carries it expects ICMSST and one without it ICMS60. Other tags name their
      // own group, as 500 does with ICMSSN500.
      const QString esperado =
          simples ? QStringLiteral("ICMSSN") + (tag == u"103" || tag == u"300" || tag == u"400" ? QStringLiteral("102")
                                               : tag == u"203" ? QStringLiteral("202") : tag)
          : item.contains(QStringLiteral("vBCSTDest_N31=")) ? QStringLiteral("ICMSST")
                                                            : QStringLiteral("ICMS") + (tag == u"41" || tag == u"50" ? QStringLiteral("40") : tag);
      const QStringList grupos = filhos(dets[i].node().child("imposto").child("ICMS"));
      // Exactly one child proves the "no other" half of the test and makes the index below valid.
      ASSERT_EQ(grupos.size(), 1);
      EXPECT_EQ(grupos[0].toStdString(), esperado.toStdString());
    }
  }
  // Without this list a tag could vanish from the goldens and its mapping would go untested
  // unnoticed.
  for (const char* t : {"00", "02", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90", "101", "102", "103", "203",
                        "300", "400", "500", "900"})
    EXPECT_TRUE(tags.count(QString::fromLatin1(t))) << "no golden item with ICMS " << t;
}

// The ST passed on to the destination state (N31, N32) picks ICMSST over the group of its CST:
// the builder writes them on every CST 60 item; without them the item stays in ICMS60.
TEST(NFeXml, StPassedOnToTheDestinationGoesInIcmsst) {
  const QString base = fakesefaz::Golden(QStringLiteral("icms_normal.tx2"));
  // Item n's block of the text, changed by `muda`.
  const auto noItem = [&](int n, const std::function<void(QString&)>& muda) {
    // The item number is part of the search text, and the line break after it keeps item 1 from
    // matching item 10.
    const QString abre = QStringLiteral("INCLUIRITEM\r\nnItem_H02=%1\r\n").arg(n);
    const qsizetype ini = base.indexOf(abre);
    const qsizetype fim = base.indexOf(QStringLiteral("SALVARITEM"), ini);
    // This lambda returns a value, and the ASSERT macros only work in functions that return void,
    // hence EXPECT.
    EXPECT_GE(ini, 0);
    QString item = base.mid(ini, fim - ini);
    muda(item);
    // The replacement is made on a copy, so each case starts again from the unchanged golden.
    return QString(base).replace(ini, fim - ini, item);
  };
  // The pair as the golden writes it in item 9. Its amounts are zero and still select ICMSST, so
  // the presence of the fields decides, not their value.
  const QString destino = QStringLiteral("vBCSTDest_N31=0.00\r\nvICMSSTDest_N32=0.00\r\n");
  // Each row replaces de with para inside one item; an empty de leaves the item as the golden has
  // it. The expected string is the group's name, a colon and its children in order.
  const struct {
    int item;
    const char* de;
    const char* para;
    const char* filhos;
  } casos[] = {
      {9, "vBCSTDest_N31=0.00\r\nvICMSSTDest_N32=0.00\r\n", "", "ICMS60:orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet"},
      {9, "", "", "ICMSST:orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet vBCSTDest vICMSSTDest"},
      {6, "CST_N12=41\r\n", "CST_N12=41\r\nvBCSTRet_N26=80.00\r\nvICMSSTRet_N27=14.40\r\nvBCSTDest_N31=80.00\r\nvICMSSTDest_N32=9.60\r\n",
       "ICMSST:orig CST vBCSTRet vICMSSTRet vBCSTDest vICMSSTDest"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.filhos);
    const QString tx2 = noItem(c.item, [&](QString& item) {
      if (!*c.de) return;
      // Fails a row whose search text is missing from the item. ASSERT leaves only this lambda, so
      // the conversion below still runs.
      ASSERT_TRUE(item.contains(QString::fromLatin1(c.de)));
      item.replace(QString::fromLatin1(c.de), QString::fromLatin1(c.para));
    });
    const auto nfes = vendor::nfe::ConverterTx2(tx2);
    EXPECT_NO_THROW(vendor::nfe::ValidarNFe(nfes[0].xml));
    auto d = ler(nfes[0].xml);
    // Items count from 1 and the node set from 0: item 9 is at index 8.
    const pugi::xml_node icms = d.select_nodes("//*[local-name()='det']")[size_t(c.item - 1)].node().child("imposto").child("ICMS");
    // All children of ICMS are joined before the colon, so a second group would also break the
    // comparison.
    EXPECT_EQ((filhos(icms).join(u' ') + u':' + filhos(icms.first_child()).join(u' ')).toStdString(), c.filhos);
  }
  // The group asks for both values, as the schema does.
  const QString soUm = noItem(9, [&](QString& item) { item.replace(destino, QStringLiteral("vBCSTDest_N31=1.00\r\n")); });
  // Conversion and validation both sit inside the macro, so a refusal by either one satisfies it.
  EXPECT_THROW(vendor::nfe::ValidarNFe(vendor::nfe::ConverterTx2(soUm).at(0).xml), Exception);
}

TEST(NFeXml, TwoDocumentsMakeOneLotWithBoth) {
  const QString a = fakesefaz::Golden(QStringLiteral("venda.tx2"));
  // The second document needs a number of its own, and so a key of its own, to be told apart from
  // the first.
  const QString b = fakesefaz::Renumerar(a, QStringLiteral("1235"));
  const auto nfes = vendor::nfe::ConverterTx2(a + QStringLiteral("\r\n") + b);
  ASSERT_EQ(nfes.size(), 2u);
  EXPECT_NE(nfes[0].chave, nfes[1].chave);
  // The entries follow the order of the text: the renumbered document came second.
  EXPECT_EQ(nfes[1].chave, fakesefaz::ChaveTx2(b));
  const QByteArray lote = vendor::nfe::MontarLote({nfes[0].xml, nfes[1].xml}, QStringLiteral("7"), false);
  auto d = ler(lote);
  // The joined names check order as well as presence: the lot's own fields come before the
  // documents.
  EXPECT_EQ(filhos(d.document_element()).join(u' ').toStdString(), "idLote indSinc NFe NFe");
  EXPECT_STREQ(d.document_element().child_value("idLote"), "7");
  EXPECT_STREQ(d.document_element().attribute("versao").value(), "4.00");
  // ValidarNFe takes a whole lot as well as a single document. It reports by throwing, so
  // returning normally is the check.
  vendor::nfe::ValidarNFe(lote);
}

// A line of the sale's golden changed (or removed with an empty replacement) and what is said;
// %2 is the line number of the new text's first line.
TEST(NFeXml, RefusalsNameTheDocumentAndTheField) {
  const QString base = fakesefaz::Golden(QStringLiteral("venda.tx2"));
  // The key is taken from the unchanged text. Rows that alter nNF, cNF, cUF or the CNPJ leave the
  // ID_A03 line alone, so the message still opens with this key and shows both values: for
  // nNF_B08=1235, 000001234 from the key against 000001235 from the field, padded to nine digits.
  const QString chave = fakesefaz::ChaveTx2(base);
  const struct {
    const char* linha;
    const char* nova;
    const char* mensagem;
  } casos[] = {
      {"cProd_I02=P-100", "", "NF-e %1: campo cProd (I02) do item 1 obrigatório não informado."},
      {"xNome_C03=TAVRO DEMO LTDA", "xNome_C03=", "NF-e %1: valor \"\" do campo xNome (C03) fora do formato do leiaute."},
      {"NCM_I05=10063021", "NCM_I05=1006302", "NF-e %1: valor \"1006302\" do campo NCM (I05) do item 1 fora do formato do leiaute."},
      {"vProd_I11=200.00", "vProd_I11=200,00", "NF-e %1: valor \"200,00\" do campo vProd (I11) do item 1 fora do formato do leiaute."},
      {"dhEmi_B09=2026-03-10T09:30:00-03:00", "dhEmi_B09=2026-02-30T09:30:00-03:00",
       "NF-e %1: valor \"2026-02-30T09:30:00-03:00\" do campo dhEmi (B09) fora do formato do leiaute."},
      {"cNF_B03=00001234", "cNF_B03=00001235", "NF-e %1: chave de acesso inválida: a chave traz 00001234 e o campo 00001235 (cNF)."},
      {"nNF_B08=1234", "nNF_B08=1235", "NF-e %1: chave de acesso inválida: a chave traz 000001234 e o campo 000001235 (nNF)."},
      {"cUF_B02=35", "cUF_B02=41", "NF-e %1: chave de acesso inválida: a chave traz 35 e o campo 41 (cUF)."},
      {"CNPJ_C02=12345678000190", "CNPJ_C02=12345678000100",
       "NF-e %1: chave de acesso inválida: a chave traz 12345678000190 e o campo 12345678000100 (CNPJ)."},
      {"xPED_I60=PC-2026-000123-", "XPEDIDO_I99=4455", "NF-e %1: campo XPEDIDO_I99 da linha %2 desconhecido no leiaute da NF-e 4.00."},
      {"xPED_I60=PC-2026-000123-", "PEDIDO=4455", "NF-e %1: campo PEDIDO da linha %2 desconhecido no leiaute da NF-e 4.00."},
      {"CST_N12=00", "CST_N12=07", "NF-e %1: código 07 do campo N12 do item 1 sem grupo ICMS no leiaute."},
      {"CST_Q06=01", "CST_Q06=01\r\nQBCPROD_Q10=1.0000", "NF-e %1: campo qBCProd (Q10) do item 1 não pertence ao grupo PISAliq."},
      {"modFrete_X02=0", "INCLUIRPARTE=YC\r\nSALVARPARTE=YC\r\nmodFrete_X02=0",
       "NF-e %1: bloco \"YC\" da linha %2 não pertence ao leiaute da NF-e 4.00."},
      {"modFrete_X02=0", "", "NF-e %1: campo modFrete (X02) obrigatório não informado."},
      {"TPAG_YA02=03", "", "NF-e %1: campo tPag (YA02) obrigatório não informado."},
      {"placa_X19=ABC1234", "placa_X19=ABC-1234", "NF-e %1: valor \"ABC-1234\" do campo placa (X19) fora do formato do leiaute."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nova);
    QString tx2 = base;
    // Including the line break makes the match reach the end of the line, so a longer value with
    // the same beginning is not cut in two.
    const QString velha = QString::fromUtf8(c.linha) + QStringLiteral("\r\n");
    const qsizetype em = tx2.indexOf(velha);
    ASSERT_GE(em, 0);
    const QString nova = QString::fromUtf8(c.nova);
    // An empty replacement takes the line break away too and leaves no blank line. This differs
    // from a row such as xNome_C03=, which keeps the field with an empty value and gets another
    // message.
    tx2.replace(em, velha.size(), nova.isEmpty() ? QString() : nova + QStringLiteral("\r\n"));
    const qsizetype numero = tx2.left(em).count(QStringLiteral("\r\n")) + 1;
    QString esperado = QString::fromUtf8(c.mensagem).arg(chave);
    // Only some messages contain %2, and QString::arg warns when its placeholder is missing, so
    // this one is filled in by plain replacement.
    esperado.replace(QStringLiteral("%2"), QString::number(numero));
    EXPECT_EQ(mensagemDe(tx2).toStdString(), esperado.toStdString());
  }
}

TEST(NFeXml, ABadCheckDigitIsRefused) {
  QString tx2 = fakesefaz::Golden(QStringLiteral("venda.tx2"));
  const QString chave = fakesefaz::ChaveTx2(tx2);
  // Adding one modulo 10 always gives a different single digit, with 9 becoming 0, so the key
  // keeps its 44 digits and only the check digit is wrong.
  const QString errada = chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10);
  tx2.replace(QStringLiteral("ID_A03=NFe") + chave, QStringLiteral("ID_A03=NFe") + errada);
  EXPECT_EQ(mensagemDe(tx2).toStdString(),
            QStringLiteral("NF-e %1: chave de acesso inválida: dígito verificador não confere (cDV).").arg(errada).toStdString());
}

TEST(NFeXml, TheSchemaCheckFindsElementsOutOfOrder) {
  const QString tx2 = fakesefaz::Golden(QStringLiteral("venda.tx2"));
  QByteArray xml = vendor::nfe::ConverterTx2(tx2)[0].xml;
  const QString chave = fakesefaz::ChaveTx2(tx2);
  // The errors are put into finished XML, out of the converter's reach. A required element moved
  // back, like natOp behind mod, is reported as missing at its place, while an unknown one is
  // reported as out of order or not foreseen.
  const struct {
    QByteArray de, para;
    const char* mensagem;
  } casos[] = {
      {"<natOp>VENDA DE MERCADORIA</natOp><mod>55</mod>", "<mod>55</mod><natOp>VENDA DE MERCADORIA</natOp>",
       "NF-e %1: campo natOp (B04) obrigatório não informado."},
      {"<xFant>TAVRO</xFant>", "<xFant>TAVRO</xFant><xFant>TAVRO</xFant>", "NF-e %1: elemento xFant (C04) repetido."},
      {"<modFrete>0</modFrete>", "<modFrete>0</modFrete><frete>1</frete>",
       "NF-e %1: elemento frete fora de ordem ou não previsto no grupo transp."},
      {"<ICMS00>", "<ICMS99>", "NF-e %1: elemento ICMS99 não previsto no grupo ICMS do item 1."},
  };
  for (const auto& c : casos) {
    QByteArray x = xml;
    // Without this a replacement that matches nothing would leave valid XML, and the failure would
    // point at the checker instead of at the row.
    ASSERT_TRUE(x.contains(c.de)) << c.de.constData();
    x.replace(c.de, c.para);
    // The row changes only the opening tag; the closing one must follow, or the XML would not be
    // well formed and the layout check would not be what is tested.
    if (c.para.startsWith("<ICMS99>")) x.replace("</ICMS00>", "</ICMS99>");
    try {
      vendor::nfe::ValidarNFe(x);
      // Reached only when ValidarNFe returns without throwing.
      ADD_FAILURE() << "accepted: " << c.para.constData();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), QString::fromUtf8(c.mensagem).arg(chave).toStdString());
    }
  }
}

TEST(Tx2, GrammarErrorsNameTheLine) {
  // Lines count from 1. A block left open is reported at its opening line, and a wrong closing at
  // the closing line with the opening one named too. The texts break lines with a bare \n where
  // the goldens use \r\n, so the reader has to take both.
  const struct {
    const char* texto;
    const char* mensagem;
  } casos[] = {
      {"INCLUIR\nCPROD_I02=1\n", "TX2 inválido na linha 1: bloco \"INCLUIR\" não foi fechado."},
      {"INCLUIR\nINCLUIRITEM\nSALVAR\n", "TX2 inválido na linha 3: \"SALVAR\" fecha o bloco aberto na linha 2 com outro nome."},
      {"SALVARITEM\n", "TX2 inválido na linha 1: \"SALVARITEM\" sem o bloco aberto correspondente."},
      {"INCLUIR\nlinha solta\nSALVAR\n", "TX2 inválido na linha 2: \"linha solta\" não é campo nem marcador de bloco."},
      {"INCLUIR\nSALVAR\nX_B01=1\n", "TX2 inválido na linha 3: campo X_B01 fora de um bloco INCLUIR/SALVAR."},
      {"INCLUIRPARTE=DI\nSALVARPARTE=DI\n", "TX2 inválido na linha 1: o documento abre com \"INCLUIR\", não com \"INCLUIRDI\"."},
      {"Formato=tx2\n", "TX2 sem documento: nenhum bloco INCLUIR ... SALVAR."},
  };
  for (const auto& c : casos) EXPECT_EQ(mensagemDe(QString::fromUtf8(c.texto)).toStdString(), c.mensagem) << c.texto;
}

TEST(Tx2, ReadsHeaderFieldsAndNestedParts) {
  // One text covers several rules: a value is all that follows the first equals sign, trailing
  // space included, so A_B01=x=y keeps its second sign; markers and part names match in any letter
  // case; and a field with nothing after the sign is kept with an empty value.
  const auto t = vendor::tx2::Ler(QStringLiteral("Formato=tx2\r\nNumLote=5\r\nINCLUIR\r\nA_B01=x=y \r\nincluirPARTE=DI\r\n"
                                                 "N_I19=\r\nSALVARPARTE=di\r\nSALVAR\r\n"));
  // The fields ahead of the first INCLUIR belong to the header, not to a document.
  ASSERT_EQ(t.cabecalho.size(), 2u);
  EXPECT_EQ(t.cabecalho[1].valor.toStdString(), "5");
  ASSERT_EQ(t.documentos.size(), 1u);
  const auto& d = t.documentos[0];
  EXPECT_EQ(d.campos[0].valor.toStdString(), "x=y ");
  ASSERT_EQ(d.blocos.size(), 1u);
  // The flag is set for a block opened with INCLUIRPARTE=.
  EXPECT_TRUE(d.blocos[0].parte);
  EXPECT_EQ(d.blocos[0].campos[0].id.toStdString(), "N_I19");
  EXPECT_TRUE(d.blocos[0].campos[0].valor.isEmpty());
}

// The layout check reads most values on their UTF-8 bytes: for every element and attribute of
// the layout it judges a value as the check over the value's text does.
TEST(NFeXml, TheByteCheckAgreesWithTheTextCheckOnEveryLayoutType) {
  // Besides plain values the list has white space at either end, accented text and bytes that are
  // not valid UTF-8, because counting bytes and counting characters differ there: 60 letters A
  // plus one Ç are 61 characters in 62 bytes. Some literals are split because a hex escape would
  // otherwise swallow a following letter such as B.
  const std::vector<QByteArray> valores = {
      "", "0", "00", "1", "7", "12", "99", "100", "1234", "12345678", "35", "55", "4.00", "0.00", "1.5", "12.34",
      "1234567890123.12", "01.00", "1.", ".5", "-1", "1,5", "1e3", "200.0000", "1.1234567890", "10063021",
      "5102", "7000", "SEM GTIN", "7891234567895", "ISENTO", "12345678000190", "2026-03-10T09:30:00-03:00",
      "2026-02-30T09:30:00-03:00", "2026-03-10", "TAVRO DEMO LTDA", " TAVRO", "TAVRO ", "TAVRO\tDEMO", "A\x01" "B",
      "AÇÚCAR CRISTAL", "ÇÃO", " AÇÃO", "AÇÃO ", "\xC2\xA0" "AÇÃO", "AÇÃO" "\xC2\xA0", "AÇÃO\xE2\x80\x83",
      "\xF0\x9F\x98\x80" "xx", "\xF0\x9F\x98\x80", "caf\xC3", "\xC3\x28", "\xED\xA0\x80" "ab", "\xC0\xAF" "ab",
      "ÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚ", "ABCDEFGH", "ABCDEFGHIJ", "ABC1234",
      "1\n", "12\n", "A-B", "ABCDEF12-ABCD-ABCD-ABCD-ABCDEF123456", "0,1", "1,2,3", "x",
      QByteArray(61, 'A'), QByteArray(2000, '9'), QByteArray(60, 'A') + "Ç"};
  int casos = 0;
  for (const auto& no : vendor::nfe::LeiauteNFe().nos) {
    if (!no->elemento) continue;
    for (const QByteArray& v : valores) {
      SCOPED_TRACE((no->nome + QStringLiteral(" ") + no->tipo + QStringLiteral(" <") + QString::fromUtf8(v) + u'>').toStdString());
      // The first call sees the raw bytes, the second a QString in which fromUtf8 has already
      // replaced invalid sequences. Both must give the same verdict, whichever it is; the test
      // does not say which values are valid.
      EXPECT_EQ(vendor::nfe::ValorAtendeTipo(*no, v.constData(), size_t(v.size())),
                vendor::nfe::ValorAtendeTipo(no->tipo, QString::fromUtf8(v)));
      ++casos;
    }
  }
  // Guards against a layout that came out empty or nearly so: with 67 values per node, passing
  // 10000 takes at least 150 nodes.
  EXPECT_GT(casos, 10000);
}

