#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QStringList>

#include "Exemplos.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/NFeXml.h"
#include "platform/vendor/Tx2.h"

using fakesefaz::OpcoesExemplo;
using fakesefaz::Tx2Exemplo;

namespace {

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
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) out << QString::fromUtf8(c.name());
  return out;
}

pugi::xml_document ler(const QByteArray& xml) {
  pugi::xml_document d;
  EXPECT_TRUE(d.load_buffer(xml.constData(), size_t(xml.size())));
  return d;
}

}  // namespace

TEST(NFeXml, EveryGroupOfTheExampleLandsInSchemaOrder) {
  OpcoesExemplo o;
  o.itens = 12;
  const auto nfes = vendor::nfe::ConverterTx2(Tx2Exemplo(o));
  ASSERT_EQ(nfes.size(), 1u);
  const auto& n = nfes[0];
  EXPECT_EQ(n.chave, fakesefaz::ChaveExemplo(o));
  auto d = ler(n.xml);
  const pugi::xml_node inf = d.document_element().child("infNFe");
  EXPECT_EQ(filhos(inf).join(u' ').toStdString(),
            "ide emit dest entrega autXML autXML det det det det det det det det det det det det total transp cobr pag "
            "infIntermed infAdic exporta infRespTec");
  EXPECT_EQ(filhos(inf.child("ide")).join(u' ').toStdString(),
            "cUF cNF natOp mod serie nNF dhEmi dhSaiEnt tpNF idDest cMunFG tpImp tpEmis cDV tpAmb finNFe indFinal indPres "
            "indIntermed procEmi verProc NFref NFref NFref NFref gCompraGov");
  EXPECT_EQ(filhos(inf.child("total")).join(u' ').toStdString(), "ICMSTot IBSCBSTot vNFTot");
  EXPECT_EQ(filhos(inf.child("total").child("IBSCBSTot")).join(u' ').toStdString(), "vBCIBSCBS gIBS gCBS");
  const pugi::xml_node prod = inf.child("det").child("prod");
  EXPECT_EQ(filhos(prod).join(u' ').toStdString(),
            "cProd cEAN xProd NCM gCred CFOP uCom qCom vUnCom vProd cEANTrib uTrib qTrib vUnTrib indTot DI detExport xPed "
            "nItemPed rastro comb");
  EXPECT_EQ(filhos(prod.child("DI")).join(u' ').toStdString(),
            "nDI dDI xLocDesemb UFDesemb dDesemb tpViaTransp vAFRMM tpIntermedio cExportador adi adi");
  EXPECT_EQ(filhos(prod.child("comb")).join(u' ').toStdString(), "cProdANP descANP UFCons origComb origComb");
  EXPECT_EQ(filhos(inf.child("det").child("imposto")).join(u' ').toStdString(),
            "vTotTrib ICMS IPI II PIS COFINS ICMSUFDest IBSCBS");
  EXPECT_EQ(filhos(inf.child("det")).join(u' ').toStdString(),
            "prod imposto impostoDevol infAdProd vItem DFeReferenciado");
  EXPECT_EQ(filhos(inf.child("transp")).join(u' ').toStdString(), "modFrete transporta retTransp veicTransp reboque vol");
  EXPECT_EQ(filhos(inf.child("cobr")).join(u' ').toStdString(), "fat dup dup");
  EXPECT_EQ(filhos(inf.child("pag")).join(u' ').toStdString(), "detPag vTroco");
  EXPECT_EQ(filhos(inf.child("pag").child("detPag")).join(u' ').toStdString(), "tPag vPag card");
  EXPECT_STREQ(inf.child("infAdic").child("obsCont").attribute("xCampo").value(), "Filial");
  EXPECT_STREQ(inf.child("det").attribute("nItem").value(), "1");
  EXPECT_STREQ(inf.child("det").child("imposto").child("IPI").first_child().next_sibling().name(), "IPITrib");
  // Lines that are settings travel beside the XML, not in it.
  ASSERT_EQ(n.ajustes.size(), 4u);
  EXPECT_EQ(n.ajustes[0].first.toStdString(), "impressora");
  EXPECT_FALSE(n.xml.contains("PDF"));
}

TEST(NFeXml, EachIcmsTagGetsItsGroupAndNoOther) {
  for (bool simples : {false, true}) {
    for (const QString& tag : fakesefaz::TagsIcmsExemplo(simples)) {
      OpcoesExemplo o;
      o.itens = 1;
      o.simples = simples;
      o.todosOsGrupos = false;
      o.tagsIcms = {tag};
      SCOPED_TRACE(tag.toStdString());
      const auto nfes = vendor::nfe::ConverterTx2(Tx2Exemplo(o));
      auto d = ler(nfes[0].xml);
      const pugi::xml_node icms = d.document_element().first_element_by_path("infNFe/det/imposto/ICMS");
      const QStringList grupos = filhos(icms);
      ASSERT_EQ(grupos.size(), 1);
      const QString esperado = simples ? QStringLiteral("ICMSSN") + (tag == u"103" ? QStringLiteral("102")
                                                                  : tag == u"300" || tag == u"400" ? QStringLiteral("102")
                                                                  : tag == u"202" ? QStringLiteral("202") : tag)
                                       : QStringLiteral("ICMS") + (tag == u"41" || tag == u"50" ? QStringLiteral("40") : tag);
      EXPECT_EQ(grupos[0].toStdString(), esperado.toStdString());
    }
  }
}

// The ST passed on to the destination state (N31, N32) picks ICMSST over the group of its CST.
TEST(NFeXml, StPassedOnToTheDestinationGoesInIcmsst) {
  const struct {
    const char* cst;
    const char* extra;
    const char* grupo;
    const char* filhos;
  } casos[] = {
      {"60", "", "ICMS60", "orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet"},
      {"60", "\r\nVBCSTDEST_N31=0.00\r\nVICMSSTDEST_N32=0.00", "ICMSST",
       "orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet vBCSTDest vICMSSTDest"},
      {"41", "\r\nVBCSTRET_N26=80.00\r\nVICMSSTRET_N27=14.40\r\nVBCSTDEST_N31=80.00\r\nVICMSSTDEST_N32=9.60", "ICMSST",
       "orig CST vBCSTRet vICMSSTRet vBCSTDest vICMSSTDest"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.cst) + c.extra);
    OpcoesExemplo o;
    o.itens = 1;
    o.todosOsGrupos = false;
    o.tagsIcms = {QString::fromLatin1(c.cst)};
    QString tx2 = Tx2Exemplo(o);
    const QString cst = QStringLiteral("CST_N12=") + QString::fromLatin1(c.cst);
    ASSERT_TRUE(tx2.contains(cst));
    tx2.replace(cst, cst + QString::fromLatin1(c.extra));
    const auto nfes = vendor::nfe::ConverterTx2(tx2);
    EXPECT_NO_THROW(vendor::nfe::ValidarNFe(nfes[0].xml));
    auto d = ler(nfes[0].xml);
    const pugi::xml_node icms = d.document_element().first_element_by_path("infNFe/det/imposto/ICMS");
    EXPECT_EQ(filhos(icms).join(u' ').toStdString(), c.grupo);
    EXPECT_EQ(filhos(icms.first_child()).join(u' ').toStdString(), c.filhos);
  }
  // The group asks for both values, as the schema does.
  OpcoesExemplo o;
  o.itens = 1;
  o.todosOsGrupos = false;
  o.tagsIcms = {QStringLiteral("60")};
  const QString tx2 = Tx2Exemplo(o).replace(QStringLiteral("CST_N12=60"), QStringLiteral("CST_N12=60\r\nVBCSTDEST_N31=1.00"));
  EXPECT_THROW(vendor::nfe::ValidarNFe(vendor::nfe::ConverterTx2(tx2).at(0).xml), Exception);
}

TEST(NFeXml, TwoDocumentsMakeOneLotWithBoth) {
  OpcoesExemplo a, b;
  a.itens = b.itens = 1;
  b.nNF = QStringLiteral("1235");
  const auto nfes = vendor::nfe::ConverterTx2(Tx2Exemplo(a) + QStringLiteral("\r\n") + Tx2Exemplo(b));
  ASSERT_EQ(nfes.size(), 2u);
  const QByteArray lote = vendor::nfe::MontarLote({nfes[0].xml, nfes[1].xml}, QStringLiteral("7"), false);
  auto d = ler(lote);
  EXPECT_EQ(filhos(d.document_element()).join(u' ').toStdString(), "idLote indSinc NFe NFe");
  EXPECT_STREQ(d.document_element().child_value("idLote"), "7");
  EXPECT_STREQ(d.document_element().attribute("versao").value(), "4.00");
  vendor::nfe::ValidarNFe(lote);
}

// A line of the example changed (or removed with an empty replacement) and what is said.
TEST(NFeXml, RefusalsNameTheDocumentAndTheField) {
  OpcoesExemplo o;
  o.itens = 2;
  const QString base = Tx2Exemplo(o);
  const QString chave = fakesefaz::ChaveExemplo(o);
  const struct {
    const char* linha;
    const char* nova;
    const char* mensagem;
  } casos[] = {
      {"CPROD_I02=PRD00001", "", "NF-e %1: campo cProd (I02) do item 1 obrigatório não informado."},
      {"XNOME_C03=EMPRESA DEMONSTRACAO LTDA", "XNOME_C03=", "NF-e %1: valor \"\" do campo xNome (C03) fora do formato do leiaute."},
      {"NCM_I05=02013000", "NCM_I05=0201300", "NF-e %1: valor \"0201300\" do campo NCM (I05) do item 1 fora do formato do leiaute."},
      {"VPROD_I11=100.00", "VPROD_I11=100,00", "NF-e %1: valor \"100,00\" do campo vProd (I11) do item 1 fora do formato do leiaute."},
      {"DHEMI_B09=2025-12-15T10:00:00-03:00", "DHEMI_B09=2025-02-30T10:00:00-03:00",
       "NF-e %1: valor \"2025-02-30T10:00:00-03:00\" do campo dhEmi (B09) fora do formato do leiaute."},
      {"CNF_B03=12345678", "CNF_B03=12345679", "NF-e %1: chave de acesso inválida: a chave traz 12345678 e o campo 12345679 (cNF)."},
      {"NNF_B08=1234", "NNF_B08=1235", "NF-e %1: chave de acesso inválida: a chave traz 000001234 e o campo 000001235 (nNF)."},
      {"CUF_B02=35", "CUF_B02=41", "NF-e %1: chave de acesso inválida: a chave traz 35 e o campo 41 (cUF)."},
      {"CNPJ_C02=12345678000195", "CNPJ_C02=12345678000100",
       "NF-e %1: chave de acesso inválida: a chave traz 12345678000195 e o campo 12345678000100 (CNPJ)."},
      {"XPED_I60=4455", "XPEDIDO_I99=4455", "NF-e %1: campo XPEDIDO_I99 da linha 180 desconhecido no leiaute da NF-e 4.00."},
      {"XPED_I60=4455", "PEDIDO=4455", "NF-e %1: campo PEDIDO da linha 180 desconhecido no leiaute da NF-e 4.00."},
      {"CST_N12=00", "CST_N12=07", "NF-e %1: código 07 do campo N12 do item 1 sem grupo ICMS no leiaute."},
      {"CST_Q06=01", "CST_Q06=01\r\nQBCPROD_Q10=1.0000", "NF-e %1: campo qBCProd (Q10) do item 1 não pertence ao grupo PISAliq."},
      {"MODFRETE_X02=0", "MODFRETE_X02=0\r\nINCLUIRPARTE=YC\r\nSALVARPARTE=YC", "NF-e %1: bloco \"YC\" da linha 77 não pertence ao leiaute da NF-e 4.00."},
      {"MODFRETE_X02=0", "", "NF-e %1: campo modFrete (X02) obrigatório não informado."},
      {"TPAG_YA02=03", "", "NF-e %1: campo tPag (YA02) obrigatório não informado."},
      {"PLACA_X19=ABC1D23", "PLACA_X19=ABC-1234", "NF-e %1: valor \"ABC-1234\" do campo placa (X19) fora do formato do leiaute."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nova);
    QString tx2 = base;
    const QString velha = QString::fromUtf8(c.linha) + QStringLiteral("\r\n");
    ASSERT_TRUE(tx2.contains(velha));
    const QString nova = QString::fromUtf8(c.nova);
    tx2.replace(tx2.indexOf(velha), velha.size(), nova.isEmpty() ? QString() : nova + QStringLiteral("\r\n"));
    EXPECT_EQ(mensagemDe(tx2).toStdString(), QString::fromUtf8(c.mensagem).arg(chave).toStdString());
  }
}

TEST(NFeXml, ABadCheckDigitIsRefused) {
  OpcoesExemplo o;
  o.itens = 1;
  const QString chave = fakesefaz::ChaveExemplo(o);
  const QString errada = chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10);
  QString tx2 = Tx2Exemplo(o);
  tx2.replace(QStringLiteral("ID_A03=NFe") + chave, QStringLiteral("ID_A03=NFe") + errada);
  EXPECT_EQ(mensagemDe(tx2).toStdString(),
            QStringLiteral("NF-e %1: chave de acesso inválida: dígito verificador não confere (cDV).").arg(errada).toStdString());
}

TEST(NFeXml, TheSchemaCheckFindsElementsOutOfOrder) {
  OpcoesExemplo o;
  o.itens = 1;
  QByteArray xml = vendor::nfe::ConverterTx2(Tx2Exemplo(o))[0].xml;
  const QString chave = fakesefaz::ChaveExemplo(o);
  const struct {
    QByteArray de, para;
    const char* mensagem;
  } casos[] = {
      {"<natOp>VENDA DE MERCADORIA</natOp><mod>55</mod>", "<mod>55</mod><natOp>VENDA DE MERCADORIA</natOp>",
       "NF-e %1: campo natOp (B04) obrigatório não informado."},
      {"<xFant>DEMO</xFant>", "<xFant>DEMO</xFant><xFant>DEMO</xFant>", "NF-e %1: elemento xFant (C04) repetido."},
      {"<modFrete>0</modFrete>", "<modFrete>0</modFrete><frete>1</frete>",
       "NF-e %1: elemento frete fora de ordem ou não previsto no grupo transp."},
      {"<ICMS00>", "<ICMS99>", "NF-e %1: elemento ICMS99 não previsto no grupo ICMS do item 1."},
  };
  for (const auto& c : casos) {
    QByteArray x = xml;
    ASSERT_TRUE(x.contains(c.de)) << c.de.constData();
    x.replace(c.de, c.para);
    if (c.para.startsWith("<ICMS99>")) x.replace("</ICMS00>", "</ICMS99>");
    try {
      vendor::nfe::ValidarNFe(x);
      ADD_FAILURE() << "accepted: " << c.para.constData();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), QString::fromUtf8(c.mensagem).arg(chave).toStdString());
    }
  }
}

TEST(Tx2, GrammarErrorsNameTheLine) {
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
  const auto t = vendor::tx2::Ler(QStringLiteral("Formato=tx2\r\nNumLote=5\r\nINCLUIR\r\nA_B01=x=y \r\nincluirPARTE=DI\r\n"
                                                 "N_I19=\r\nSALVARPARTE=di\r\nSALVAR\r\n"));
  ASSERT_EQ(t.cabecalho.size(), 2u);
  EXPECT_EQ(t.cabecalho[1].valor.toStdString(), "5");
  ASSERT_EQ(t.documentos.size(), 1u);
  const auto& d = t.documentos[0];
  EXPECT_EQ(d.campos[0].valor.toStdString(), "x=y ");
  ASSERT_EQ(d.blocos.size(), 1u);
  EXPECT_TRUE(d.blocos[0].parte);
  EXPECT_EQ(d.blocos[0].campos[0].id.toStdString(), "N_I19");
  EXPECT_TRUE(d.blocos[0].campos[0].valor.isEmpty());
}
