// The cargo-insurance registration: the insurer's reply read into its record, the settings read
// for a CT-e of the demo, and the call as the scripted insurer on 127.0.0.1 receives it.
#include <gtest/gtest.h>

#include "module/edoc_control/U_AverbacaoSeguro.h"
#include "module/edoc_control/U_AverbacaoSeguroATM.h"
#include "module/entry/test_entry_support.h"
#include "platform/rtl/SysUtils.h"
#include "support/FakeAverbacao.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeAverbacao;
using tavrotest::RoteiroAverbacao;

// ------------------------------------------------------------------ the reply

TEST(LerRetornoAverbacao, ReplyFixturesGiveTheirKindAndFields) {
  // A whole PROTOCOLO element, so a case can set it beside the document's fields, as in AVERBADO
  // and TESTE, or inside ERRODETALHE, as in the 001 case. Both places must give the same number
  // and date.
  const QString protocolo =
      QStringLiteral("<PROTOCOLO><DATA>17/12/2026</DATA><HORA>10:30:00</HORA><PROTOCOLONUMERO>ATM123</PROTOCOLONUMERO></PROTOCOLO>");
  const QString doc = QStringLiteral("<NUMDOC>6401</NUMDOC><SERIEDOC>1</SERIEDOC><FILIALDOC>2</FILIALDOC><CNPJEMISSOR>123</CNPJEMISSOR>");
  struct Caso {
    const char* nome;
    QString texto;
    TTipoRetorno tipo;
    // An empty string here means the reply lacks the element or the reader must not fill it. Qt
    // compares a null QString equal to an empty one, so either passes.
    QString numero, protocolo, data, codigo, descricao;
  } casos[] = {
      {"registered", "<Resposta><AVERBADO>" + doc + protocolo + "</AVERBADO></Resposta>", TTipoRetorno::trAverbado, "6401",
       "ATM123", "17/12/2026", "", ""},
      {"test mode", "<Resposta><TESTE>" + doc + protocolo + "</TESTE></Resposta>", TTipoRetorno::trTeste, "6401", "ATM123",
       "17/12/2026", "", ""},
      {"refused", "<Resposta><ERRO>" + doc +
                      "<ERRODETALHE><CODIGO>900</CODIGO><DESCCOMPLETA>Valor acima do limite da apólice</DESCCOMPLETA>"
                      "<LIMITE>30000,00</LIMITE></ERRODETALHE></ERRO></Resposta>",
       TTipoRetorno::trErroAverbacao, "6401", "", "", "900", "Valor acima do limite da apólice"},
      {"already registered (001) with its protocol",
       "<Resposta><ERRO>" + doc + "<ERRODETALHE><CODIGO>001</CODIGO><DESCCOMPLETA>Já averbado</DESCCOMPLETA>" + protocolo +
           "</ERRODETALHE></ERRO></Resposta>",
       TTipoRetorno::trAverbado, "6401", "ATM123", "17/12/2026", "001", "Já averbado"},
      {"001 without a protocol stays an error",
       "<Resposta><ERRO>" + doc + "<ERRODETALHE><CODIGO>001</CODIGO><DESCCOMPLETA>Já averbado</DESCCOMPLETA></ERRODETALHE>"
                                  "</ERRO></Resposta>",
       TTipoRetorno::trErroAverbacao, "6401", "", "", "001", "Já averbado"},
      {"the text names AVERBADO beside an ERRO",
       "<Resposta><ERRO><ERRODETALHE><CODIGO>900</CODIGO></ERRODETALHE></ERRO><AVERBADO>" + doc + protocolo +
           "</AVERBADO></Resposta>",
       TTipoRetorno::trAverbado, "6401", "ATM123", "17/12/2026", "", ""},
      {"a missing child reads empty", QStringLiteral("<Resposta><AVERBADO><NUMDOC>7</NUMDOC></AVERBADO></Resposta>"),
       TTipoRetorno::trAverbado, "7", "", "", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const TXMLAverbacao r = LerRetornoAverbacao(c.texto);
    EXPECT_EQ(r.tipoRetorno, c.tipo);
    // The reply is kept unchanged whatever its kind, errors included.
    EXPECT_EQ(r.XML, c.texto);
    EXPECT_EQ(r.NumDoc, c.numero);
    EXPECT_EQ(r.ProtocoloAverbacao, c.protocolo);
    EXPECT_EQ(r.DataAverbacao, c.data);
    // A code alone does not mean refusal: 001 with a protocol is trAverbado and still keeps its
    // code and description. With ERRO and AVERBADO side by side the registration wins, and the 900
    // of the ERRO must not show up here.
    EXPECT_EQ(r.CodigoErro, c.codigo);
    EXPECT_EQ(r.DescCompletaErro, c.descricao);
    // Only the reply with number 7 leaves out the series and the time; the others carry both
    // through the shared pieces.
    if (c.numero == QLatin1String("7")) EXPECT_TRUE(r.SerieDoc.isEmpty() && r.HoraAverbacao.isEmpty());
  }
  // Well-formed XML with none of the known results, markup cut short, and no text at all: each
  // must raise instead of returning a record that a caller could take for an answer.
  for (const char* ruim : {"<Resposta><OUTRO/></Resposta>", "<html><body>indisponível", ""}) {
    SCOPED_TRACE(ruim);
    EXPECT_THROW(LerRetornoAverbacao(QString::fromUtf8(ruim)), Exception);
  }
}

// ------------------------------------------------------------------ settings and the call

class AverbacaoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The service's address without a path: the call goes to /index.soap.
    Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "' where nome = 'AVERBACAO SEGURO ATM'");
    Sync();
  }
  // Read from the row, so the expected key and protocol follow the demo data instead of a copied
  // literal.
  std::string Chave(int id) {
    return Scalar("select chave_acesso from tavro_fis.cte where id_cte = " + std::to_string(id)).asText();
  }
  // Must stay declared before the insurer, whose initialiser takes it: members are built in
  // declaration order and destroyed in reverse.
  tavrotest::FakeEdocServer peer;
  FakeAverbacao seguradora{peer, "averba-demo"};
};

// The CT-e that must not reach the service give their kind and no call.
TEST_F(AverbacaoTest, CTeOutsideTheRulesGiveTheirKindWithoutACall) {
  // Only this case needs its row changed; the other four rely on the demo's rows as filled.
  Exec("update tavro_fis.cte_seguro set situacao_averbacao = 'C' where id_cte = 86405");
  const struct {
    int id;
    const char* porque;
    TTipoRetorno tipo;
    // What the settings reader returns: -1 goes with trNaoPossuiSeguradora, 0 with
    // trNaoUtilizaWebService, and 1, checked after the loop, with a CT-e that may be sent.
    int retorno;
  } casos[] = {
      {86409, "tipo_cte 1", TTipoRetorno::trNaoPossuiSeguradora, -1},
      {86410, "responsible 5", TTipoRetorno::trNaoPossuiSeguradora, -1},
      {86405, "insurance already C", TTipoRetorno::trNaoPossuiSeguradora, -1},
      {86407, "no insurance row", TTipoRetorno::trNaoPossuiSeguradora, -1},
      {86408, "insurer without the web service", TTipoRetorno::trNaoUtilizaWebService, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(CarregarDadosAverbacao(c.id).retorno, c.retorno);
    const TXMLAverbacao r = AverbarCTe(0, c.id);
    EXPECT_EQ(r.tipoRetorno, c.tipo);
    EXPECT_TRUE(r.XML.isEmpty() && r.ProtocoloAverbacao.isEmpty());
  }
  // Checked once after the loop, so it covers both functions over all the cases.
  EXPECT_TRUE(seguradora.Chamadas().empty());
  // The counterpart: a CT-e that qualifies. Without it the cases above would also pass with a
  // reader that turned everything down.
  const TEnvioAverbacao e = CarregarDadosAverbacao(86401);
  EXPECT_TRUE(e.utilizaWebService);
  EXPECT_EQ(e.retorno, 1);
  EXPECT_EQ(e.usuario, QStringLiteral("tavro.demo"));
  EXPECT_EQ(e.codAtm, QStringLiteral("ATM0651"));
  EXPECT_TRUE(e.xmlCte.contains(QStringLiteral("São José")));
}

// On the wire: SOAP 1.1 RPC in ISO-8859-1, the action and namespace the insurer checks, the four
// arguments; the cancellation sends the cancellation's XML.
TEST_F(AverbacaoTest, TheCallIsRpcInLatin1WithItsFourArgumentsAndTheCancellationXml) {
  const TXMLAverbacao r = AverbarCTe(0, 86401);
  ASSERT_EQ(r.tipoRetorno, TTipoRetorno::trAverbado) << r.XML.toStdString();
  EXPECT_EQ(r.NumDoc, QStringLiteral("6401"));
  // The fake derives the protocol from the access key, so a match ties the reply to this CT-e.
  EXPECT_EQ(r.ProtocoloAverbacao, QString::fromStdString(FakeAverbacao::Protocolo(Chave(86401))));
  // First argument 1 sends the cancellation, 0 the registration; the second recorded call below
  // shows the difference.
  const TXMLAverbacao c = AverbarCTe(1, 86403);
  EXPECT_EQ(c.tipoRetorno, TTipoRetorno::trAverbado);
  const auto chamadas = seguradora.Chamadas();
  // Fatal on purpose: the lines below index both calls.
  ASSERT_EQ(chamadas.size(), 2u);
  EXPECT_EQ(chamadas[0].operacao, "averbaCTe20");
  EXPECT_EQ(chamadas[0].usuario, "tavro.demo");
  EXPECT_EQ(chamadas[0].codatm, "ATM0651");
  EXPECT_TRUE(chamadas[0].senhaConfere);
  EXPECT_EQ(chamadas[0].chave, Chave(86401));
  // Here the accents are compared as UTF-8, in the argument the fake has already decoded; the raw
  // body is checked separately below.
  EXPECT_NE(chamadas[0].xml.find("<xMunIni>São José do Rio Preto</xMunIni>"), std::string::npos);
  // The accents travel as Latin-1 bytes, not UTF-8.
  const std::string& corpo = chamadas[0].corpo;
  // Searching backwards from position 0 can only match at the start, so nothing may precede the
  // declaration.
  EXPECT_EQ(corpo.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
  // E3 and E9 are ã and é in Latin-1. The escape ends at the "o" because that is no hex digit; a
  // letter from a to f there would be read as part of it.
  EXPECT_NE(corpo.find("S\xe3o Jos\xe9"), std::string::npos);
  EXPECT_EQ(corpo.find("S\xc3\xa3o"), std::string::npos);
  EXPECT_NE(corpo.find("xmlns:NS1=\"urn:ATMWebSvr\""), std::string::npos);
  const auto pedidos = peer.Pedidos();
  // Two HTTP requests for two operations: nothing else is fetched from the service.
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].caminho, "/index.soap");
  // The quotes belong to the header's value, around namespace, "#" and operation.
  EXPECT_EQ(pedidos[0].cabecalho("SOAPAction"), "\"urn:ATMWebSvr#averbaCTe20\"");
  EXPECT_NE(pedidos[0].cabecalho("Content-Type").find("charset=ISO-8859-1"), std::string::npos);
  // The tag is left open in the search so that attributes may follow it.
  EXPECT_NE(chamadas[1].xml.find("<procEventoCTe"), std::string::npos);
  EXPECT_EQ(chamadas[1].xml.find("<cteProc"), std::string::npos);
}

// Faults, garbage and transport failures are raised with a Portuguese text that never holds the
// password; without the address setting nothing is called.
TEST_F(AverbacaoTest, FailuresRaiseClearTextsWithoutThePassword) {
  using M = RoteiroAverbacao::Modo;
  for (M modo : {M::Falha, M::Lixo, M::Derrubar}) {
    RoteiroAverbacao r;
    r.modo = modo;
    seguradora.Roteiro(r);
    try {
      AverbarCTe(0, 86401);
      // Not fatal, so the remaining modes still run.
      ADD_FAILURE() << "no error for mode " << int(modo);
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message().isEmpty());
      EXPECT_FALSE(e.Message().contains(QStringLiteral("averba-demo"))) << e.Message().toStdString();
      // Only the fault brings a text of the service to pass on; the other modes need just a
      // message that is not empty and lacks the password.
      if (modo == M::Falha) EXPECT_TRUE(e.Message().contains(QStringLiteral("Erro interno do serviço de averbação")));
    }
  }
  // Compared with the count so far, since the modes above may have left calls recorded.
  const auto antes = seguradora.Chamadas().size();
  Exec("update tavro_mat.integracao_api set url = null where nome = 'AVERBACAO SEGURO ATM'");
  try {
    AverbarCTe(0, 86401);
    ADD_FAILURE() << "no error without the address";
  } catch (const Exception& e) {
    // An exception alone would not tell a missing address from a failed call; the setting's name
    // in the text and the unchanged count do.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("AVERBACAO SEGURO ATM"))) << e.Message().toStdString();
  }
  EXPECT_EQ(seguradora.Chamadas().size(), antes);
}

}  // namespace
