// The in-process components' configuration for a company or a carrier, and the readers of the
// tax authority's replies with the state letters and the contingency answers.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-page.h>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_ExportarDocumentosNFe.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_Consultar_Eventos_NFe.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/vendor/NFeXml.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/entry/test_entry_support.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Componentes.h"

namespace {

// Hands back the message of the Exception raised by f, or an empty string when f returns normally.
// The tests therefore read an empty result as "nothing was raised", and an Exception with no text
// would look the same. Exceptions outside that class are not caught here and fail the test.
QString erro(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// The readers under test share one signature, so a single helper can run them through a function
// pointer. The record starts fresh on every call, so a field the reader does not fill keeps its
// initial value and can be tested as empty. Errors pass through; use erro() around a reader when
// the error itself is wanted.
TRetornoManager ler(void (*leitor)(const QString&, TRetornoManager&), const char* xml) {
  TRetornoManager r;
  leitor(QString::fromUtf8(xml), r);
  return r;
}

}  // namespace

TEST(RetornoSefaz, ProtocolReplies) {
  // Each row pairs a reply with five expected fields. The position of the elements matters as much
  // as their content, so keep their order when editing a row. In the last row infProt has no
  // status, so the root's 104 remains, and protocol 7 does not become the receipt, whereas
  // protocol 135 of the NF-e row fills both fields.
  const struct {
    const char* xml;
    const char* situacao;
    const char* descricao;
    const char* recibo;
    const char* protocolo;
    // Expected as day/month/year followed by the time exactly as written in the reply:
    // 2024-03-05T14:22:10-03:00 gives 05/03/2024 14:22:10. The offset is dropped and the hour is
    // not converted.
    const char* data;
  } casos[] = {
      {"<retEnviNFe><cStat>103</cStat><xMotivo>Lote recebido</xMotivo><infRec><nRec>351</nRec><tMed>1</tMed></infRec></retEnviNFe>",
       "103", "Lote recebido", "351", "", ""},
      // The protocol is the last child: its own status stays; without nRec the protocol is the receipt.
      {"<retEnviNFe><cStat>104</cStat><xMotivo>Lote processado</xMotivo><protNFe><infProt><chNFe>K</chNFe>"
       "<dhRecbto>2024-03-05T14:22:10-03:00</dhRecbto><nProt>135</nProt><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
       "</infProt></protNFe></retEnviNFe>",
       "100", "Autorizado", "135", "135", "05/03/2024 14:22:10"},
      // A child after the protocol brings the root's status back.
      {"<retEnviNFe><cStat>104</cStat><xMotivo>Lote processado</xMotivo><protNFe><infProt><nProt>9</nProt>"
       "<dhRecbto>2024-03-05T14:22:10-03:00</dhRecbto><cStat>110</cStat></infProt></protNFe><cUF>35</cUF></retEnviNFe>",
       "104", "Lote processado", "9", "9", "05/03/2024 14:22:10"},
      // A receipt number directly under the root is not read.
      {"<retEnviNFe><cStat>103</cStat><nRec>777</nRec></retEnviNFe>", "103", "", "", "", ""},
      // No root status: the field stays empty.
      {"<retEnviNFe><infRec><nRec>5</nRec></infRec></retEnviNFe>", "", "", "5", "", ""},
      {"<retConsReciNFe><cStat>104</cStat><protCTe><infProt><chCTe>C</chCTe><nProt>7</nProt></infProt></protCTe></retConsReciNFe>",
       "104", "", "", "7", ""},
  };
  for (const auto& c : casos) {
    // The expectations below name fields but not the row, so the reply is attached to every
    // failure message.
    SCOPED_TRACE(c.xml);
    const TRetornoManager r = ler(LerRetornoProtocolo, c.xml);
    EXPECT_EQ(r.situacao, QString::fromUtf8(c.situacao));
    EXPECT_EQ(r.descricaoSituacao, QString::fromUtf8(c.descricao));
    EXPECT_EQ(r.recibo, QString::fromUtf8(c.recibo));
    EXPECT_EQ(r.protocolo, QString::fromUtf8(c.protocolo));
    EXPECT_EQ(r.dataAutorizacao, QString::fromUtf8(c.data));
    // The next line dereferences the document, so a null one has to end the test here.
    ASSERT_TRUE(r.XML);
    // Blanks or line ends around the serialised document are tolerated; the rest must come back
    // character for character.
    EXPECT_EQ(r.XML->Text().trimmed(), QString::fromUtf8(c.xml));
  }
}

// Runs the consultation reader over replies that differ in root status, event type and nesting,
// since these decide whether a protocol number ends up as authorisation, cancellation or closing.
TEST(RetornoSefaz, ConsultationReplies) {
  // Cancelled: the root's status stays and the authorisation protocol is not read.
  const TRetornoManager c101 = ler(
      LerRetornoConsulta,
      "<retConsSitNFe><cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo><chNFe>K</chNFe>"
      "<protNFe><infProt><nProt>1</nProt><dhRecbto>2024-01-01T10:00:00-03:00</dhRecbto><cStat>100</cStat></infProt></protNFe>"
      "<procEventoNFe><evento/><retEvento><infEvento><tpEvento>110110</tpEvento><nProt>8</nProt></infEvento></retEvento>"
      "<retEvento><infEvento><chNFe>K</chNFe><tpEvento>110111</tpEvento><dhRegEvento>2024-01-02T11:00:00-03:00</dhRegEvento>"
      "<nProt>2</nProt></infEvento></retEvento></procEventoNFe></retConsSitNFe>");
  EXPECT_EQ(c101.situacao, "101");
  EXPECT_EQ(c101.descricaoSituacao, QStringLiteral("Cancelamento homologado"));
  // The reply holds two events, 110110 with protocol 8 and 110111 with protocol 2. Getting 2 shows
  // that the cancellation is picked by its type and not by being the first event found.
  EXPECT_EQ(c101.protocoloCancelamento, "2");
  EXPECT_EQ(c101.dataCancelamento, "02/01/2024 11:00:00");
  EXPECT_TRUE(c101.protocolo.isEmpty());
  EXPECT_TRUE(c101.dataAutorizacao.isEmpty());

  // The counterpart of the cancelled case: with 100 at the root the authorisation protocol is
  // read. The root has no xMotivo here, so the description can come from nowhere but infProt.
  const TRetornoManager c100 = ler(LerRetornoConsulta,
                                   "<retConsSitNFe><cStat>100</cStat><protNFe><infProt><chNFe>K</chNFe><nProt>1</nProt>"
                                   "<cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe></retConsSitNFe>");
  EXPECT_EQ(c100.protocolo, "1");
  EXPECT_EQ(c100.descricaoSituacao, "Autorizado");

  // For an MDF-e, event 110112 fills the closing fields. The access key is given just inside the
  // event, so finding M in the record proves that it is read from there.
  const TRetornoManager mdfe = ler(LerRetornoConsulta,
                                   "<retConsSitMDFe><cStat>132</cStat><procEventoMDFe><retEventoMDFe><infEvento>"
                                   "<chMDFe>M</chMDFe><tpEvento>110112</tpEvento><nProt>5</nProt>"
                                   "<dhRegEvento>2024-02-03T04:05:06-03:00</dhRegEvento></infEvento></retEventoMDFe>"
                                   "</procEventoMDFe></retConsSitMDFe>");
  EXPECT_EQ(mdfe.protocoloEncerramento, "5");
  EXPECT_EQ(mdfe.dataEncerramento, "03/02/2024 04:05:06");
  EXPECT_EQ(mdfe.chaveAcesso, "M");

  // A reply to a sent event, one level below the root. Here the event's own status 135 becomes the
  // state and protocol 4 counts as a cancellation although no tpEvento is given; inside
  // procEventoNFe, in the case that follows, the same omission leaves the field empty.
  const TRetornoManager env = ler(LerRetornoConsulta,
                                  "<r><retEnvEvento><retEvento><infEvento><cStat>135</cStat><xMotivo>Ok</xMotivo>"
                                  "<nProt>4</nProt></infEvento></retEvento></retEnvEvento></r>");
  EXPECT_EQ(env.situacao, "135");
  EXPECT_EQ(env.protocoloCancelamento, "4");
  // An event without its type is simply not a cancellation.
  const TRetornoManager semTipo = ler(LerRetornoConsulta,
                                      "<r><cStat>101</cStat><procEventoNFe><retEvento><infEvento><nProt>3</nProt>"
                                      "</infEvento></retEvento></procEventoNFe></r>");
  EXPECT_TRUE(semTipo.protocoloCancelamento.isEmpty());
}

// The size of the result follows the number asked for, not the number of protocols in the reply.
// With three in the XML, asking for 2 leaves out C, asking for 4 adds a blank fourth entry, and
// asking for 0 gives an empty list while the header fields are still read.
TEST(RetornoSefaz, LotReceiptFillsUpToTheAskedProtocols) {
  const QString xml = QStringLiteral(
      "<retConsReciNFe><nRec>9</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
      "<dhRecbto>2024-03-05T14:22:10-03:00</dhRecbto><cUF>35</cUF>"
      "<protNFe><infProt><chNFe>A</chNFe><cStat>100</cStat><nProt>1</nProt></infProt></protNFe>"
      "<protNFe><infProt><chNFe>B</chNFe><cStat>110</cStat></infProt></protNFe>"
      "<protNFe><infProt><chNFe>C</chNFe><cStat>204</cStat></infProt></protNFe></retConsReciNFe>");
  const struct {
    int quantidade;
    // The keys expected in order of appearance; an empty string stands for an entry that was asked
    // for but had no protocol in the reply.
    std::vector<const char*> chaves;
  } casos[] = {{2, {"A", "B"}}, {3, {"A", "B", "C"}}, {4, {"A", "B", "C", ""}}, {0, {}}};
  for (const auto& c : casos) {
    TRetornoRecibo r;
    LerRetornoRecibo(xml, c.quantidade, r);
    EXPECT_EQ(r.nRec, "9");
    EXPECT_EQ(r.dhRecbto, "05/03/2024 14:22:10");
    EXPECT_TRUE(r.cUF.isEmpty());
    // The loop below indexes both lists with the same counter, so the sizes must agree before it
    // starts.
    ASSERT_EQ(r.protNFe.size(), c.chaves.size());
    for (size_t i = 0; i < c.chaves.size(); ++i) {
      EXPECT_EQ(r.protNFe[i].chaveAcesso, QString::fromUtf8(c.chaves[i]));
      // Looks at the first character of the expected key: an entry with a key must carry its XML,
      // and the blank filler must carry none.
      EXPECT_EQ(bool(r.protNFe[i].XML), *c.chaves[i] != 0);
    }
  }
}

// Covers the readers for events, number voiding and service status. They share one record type but
// fill different fields of it, so each group of checks pins which field receives the status, the
// text, the protocol and the date.
TEST(RetornoSefaz, EventVoidingStatusReplies) {
  const TRetornoManager nfe = ler(LerRetornoEvento,
                                  "<retEnvEvento><cStat>128</cStat><retEvento><infEvento><chNFe>K</chNFe><cStat>135</cStat>"
                                  "<xMotivo>Evento registrado</xMotivo><xEvento>Cancelamento registrado</xEvento><nProt>6</nProt>"
                                  "<dhRegEvento>2024-03-05T14:22:10-03:00</dhRegEvento></infEvento></retEvento></retEnvEvento>");
  // The root says 128 and the event inside says 135; the event's status is the one kept.
  EXPECT_EQ(nfe.situacao, "135");
  // The text joins xMotivo and xEvento with a full stop and a space. The next reply has no xEvento
  // and must give "Duplicidade" alone, without a trailing separator.
  EXPECT_EQ(nfe.descricaoRetorno, "Evento registrado. Cancelamento registrado");
  EXPECT_EQ(nfe.protocoloCancelamento, "6");
  EXPECT_EQ(nfe.dataCancelamento, "05/03/2024 14:22:10");
  const TRetornoManager semEvento = ler(LerRetornoEvento,
                                        "<retEnvEvento><retEvento><infEvento><cStat>573</cStat><xMotivo>Duplicidade</xMotivo>"
                                        "</infEvento></retEvento></retEnvEvento>");
  EXPECT_EQ(semEvento.descricaoRetorno, "Duplicidade");
  const TRetornoManager envolto = ler(LerRetornoEvento,
                                      "<x><retEnvEvento><retEvento><infEvento><cStat>135</cStat><xMotivo>Ok</xMotivo>"
                                      "<xEvento>Canc</xEvento></infEvento></retEvento></retEnvEvento></x>");
  EXPECT_EQ(envolto.codigoRetorno, "135");
  // With retEnvEvento wrapped in another element the event's status still reaches codigoRetorno,
  // but situacao stays empty, unlike in the unwrapped reply above.
  EXPECT_TRUE(envolto.situacao.isEmpty());
  EXPECT_EQ(envolto.descricaoRetorno, "Ok. Canc");
  const TRetornoManager cte = ler(LerRetornoEvento,
                                  "<retEventoCTe><infEvento><chCTe>C</chCTe><cStat>135</cStat><xMotivo>Ok</xMotivo>"
                                  "<nProt>2</nProt></infEvento></retEventoCTe>");
  EXPECT_EQ(cte.chaveAcesso, "C");
  EXPECT_EQ(cte.descricaoSituacao, "Ok");
  // The CT-e variant of the reader puts protocol and date into protocolo and dataAutorizacao,
  // while the NF-e cancellation above is checked in protocoloCancelamento and dataCancelamento.
  // Code that consumes the record has to know which reader filled it.
  const TRetornoManager cceCte = ler(LerRetornoEventoCTe,
                                     "<retEventoCTe><infEvento><chCTe>C</chCTe><cStat>135</cStat><nProt>2</nProt>"
                                     "<dhRegEvento>2024-03-05T14:22:10-03:00</dhRegEvento></infEvento></retEventoCTe>");
  EXPECT_EQ(cceCte.protocolo, "2");
  EXPECT_EQ(cceCte.dataAutorizacao, "05/03/2024 14:22:10");
  const TRetornoManager inut = ler(LerRetornoInutilizacao,
                                   "<retInutNFe><infInut><cStat>102</cStat><xMotivo>Homologado</xMotivo><nProt>3</nProt>"
                                   "<dhRecbto>2024-03-05T14:22:10-03:00</dhRecbto></infInut></retInutNFe>");
  EXPECT_EQ(inut.codigoRetorno, "102");
  EXPECT_EQ(inut.protocolo, "3");
  EXPECT_EQ(inut.dataAutorizacao, "05/03/2024 14:22:10");
  const TRetornoManager st = ler(LerRetornoSefaz, "<retConsStatServ><cStat>107</cStat><xMotivo>Em operação</xMotivo></retConsStatServ>");
  EXPECT_EQ(st.situacao, "107");
  EXPECT_EQ(st.descricaoRetorno, QStringLiteral("Em operação"));
}

// Tries truncated XML, plain text and an empty string. The first two must raise an error; the
// empty one is accepted silently. In all three cases the record must come out as it went in.
TEST(RetornoSefaz, BadTextLeavesTheRecordAlone) {
  for (const char* texto : {"<retEnviNFe><cStat>1", "isto não é xml", ""}) {
    TRetornoManager r;
    // A marker set beforehand: a reader that cleared or partly filled the record before noticing
    // the bad text would lose it.
    r.situacao = QStringLiteral("antes");
    const QString msg = erro([&] { LerRetornoProtocolo(QString::fromUtf8(texto), r); });
    EXPECT_EQ(r.situacao, "antes") << texto;
    // The right side is true for the empty string alone, so this one line demands silence there
    // and a message for the other two.
    EXPECT_EQ(msg.isEmpty(), *texto == 0) << texto;
    // Just the fixed beginning is compared, which leaves the detail after the colon free to vary.
    if (!msg.isEmpty()) EXPECT_TRUE(msg.startsWith(QStringLiteral("XML de retorno inválido: "))) << msg.toStdString();
  }
}

// Events are gathered from three places, in document order: a retEvento inside procEventoNFe, a
// retEventoCTe inside procEventoCTe, and a retEvento directly under the root. The root status 101
// does not stop the reading, whereas 656 further down does.
TEST(RetornoSefaz, EventListOfAConsultation) {
  TRetEventos ev;
  LerRetornoEventos(QStringLiteral("<retConsSitNFe><cStat>101</cStat><procEventoNFe><retEvento><infEvento><tpEvento>110110</tpEvento>"
                                   "<nProt>1</nProt><dhRegEvento>2024-03-05T14:22:10-03:00</dhRegEvento><cStat>135</cStat>"
                                   "<xMotivo>Ok</xMotivo><xEvento>CCe</xEvento></infEvento></retEvento></procEventoNFe>"
                                   "<procEventoCTe><retEventoCTe><infEvento><tpEvento>110111</tpEvento></infEvento></retEventoCTe>"
                                   "</procEventoCTe><retEvento><infEvento><nProt>3</nProt></infEvento></retEvento></retConsSitNFe>"),
                    ev);
  ASSERT_EQ(ev.Eventos.size(), 3u);
  EXPECT_EQ(ev.Eventos[0].evento, QStringLiteral("Carta de Correção"));
  EXPECT_EQ(ev.Eventos[0].data, "05/03/2024 14:22:10");
  EXPECT_EQ(ev.Eventos[0].retorno, "Ok");
  EXPECT_EQ(ev.Eventos[1].evento, "Cancelamento");
  // The third event has no tpEvento. It is still listed, with an empty code, so callers must be
  // ready for entries without a type.
  EXPECT_TRUE(ev.Eventos[2].codigoEvento.isEmpty());
  EXPECT_TRUE(ev.Xml);
  // Status 656 is reported as an exception whose text is code, dash and description. The dialog
  // test at the end of the file expects this same text behind its own prefix.
  EXPECT_EQ(erro([&] { LerRetornoEventos(QStringLiteral("<r><cStat>656</cStat></r>"), ev); }), "656 - Consumo Indevido");
  // A type that is present but not a number is an error, unlike a missing one. The wording is left
  // open; what counts is that something is raised.
  EXPECT_FALSE(erro([&] {
                 LerRetornoEventos(QStringLiteral("<r><retEvento><infEvento><tpEvento>abc</tpEvento></infEvento></retEvento></r>"), ev);
               }).isEmpty());
}

// Checks the mapping from return code to state letter, then the stricter conversion of the code's
// text to a number.
TEST(RetornoSefaz, StateLettersAndCodes) {
  // Neighbouring codes often have different letters, for example 101 C, 102 D and 103 P, or 150 A
  // and 151 C. A change that replaces single codes by ranges is caught by these pairs.
  const std::pair<int, const char*> casos[] = {
      {2, "D"},   {102, "D"}, {999, "D"}, {103, "P"}, {104, "P"}, {105, "P"}, {204, "P"}, {501, "P"}, {1, "A"},
      {100, "A"}, {138, "A"}, {150, "A"}, {3, "C"},   {101, "C"}, {135, "C"}, {151, "C"}, {155, "C"}, {110, "G"},
      {301, "G"}, {302, "G"}, {303, "G"}, {132, "E"}, {656, "X"}, {225, "D"}};
  for (const auto& [codigo, letra] : casos) EXPECT_EQ(SituacaoPorCodigoRetorno(codigo), letra) << codigo;
  // The same code means different things for a document and for an event: 135 gives C in the table
  // above but A here, and 573 gives P.
  EXPECT_EQ(SituacaoEventoPorCodigoRetorno(135), "A");
  EXPECT_EQ(SituacaoEventoPorCodigoRetorno(573), "P");
  // Surrounding blanks are accepted. A missing code and a non-numeric one raise different
  // messages, and "1a" must be refused whole instead of being read as 1.
  EXPECT_EQ(CodigoRetornoInteiro(QStringLiteral(" 100 ")), 100);
  EXPECT_EQ(erro([] { CodigoRetornoInteiro(QString()); }),
            QStringLiteral("Código de retorno (cStat) não informado na resposta da Sefaz."));
  EXPECT_EQ(erro([] { CodigoRetornoInteiro(QStringLiteral("1a")); }),
            QStringLiteral("Código de retorno (cStat) \"1a\" não é numérico."));
}

// Checks the small text helpers, in particular what they return for short, empty or incomplete
// input, where they give a partial or empty text instead of raising an error.
TEST(RetornoSefaz, TextRoutines) {
  // The date pieces are rearranged as text, without validation. A date with no time keeps the
  // separating space at the end, and an empty input still yields the two slashes and the space, so
  // the result cannot be tested for emptiness to detect a missing date.
  const std::pair<const char*, const char*> datas[] = {{"2024-03-05T14:22:10-03:00", "05/03/2024 14:22:10"},
                                                       {"2024-03-05", "05/03/2024 "},
                                                       {"", "// "}};
  for (const auto& [de, para] : datas) EXPECT_EQ(FormatarDataHoraRetorno(QString::fromUtf8(de)), para) << de;
  EXPECT_EQ(FormatarDataHoraEvento(EncodeDateTime(2024, 3, 5, 14, 22, 10, 0), QStringLiteral("-03:00")),
            "2024-03-05T14:22:10-03:00");
  // The offset is appended as given; without one the text ends after the seconds.
  EXPECT_EQ(FormatarDataHoraEvento(EncodeDateTime(2024, 3, 5, 14, 22, 10, 0), QString()), "2024-03-05T14:22:10");
  // The start marker is given without its closing bracket, yet the result for the first row is 100
  // and not ">100", so the rest of the tag is skipped too. A missing end marker gives an empty
  // text, and so does one that appears solely before the start marker.
  const struct {
    const char *texto, *inicio, *fim, *resultado;
  } trechos[] = {{"<cStat>100</cStat>", "<cStat", "</cStat", "100"},
                 {"<cStat>100", "<cStat", "</cStat", ""},
                 {"</cStat><cStat>1", "<cStat", "</cStat", ""},
                 {"sem marcador", "<cStat", "</cStat", ""}};
  for (const auto& t : trechos)
    EXPECT_EQ(ExtrairTextoEntre(QString::fromUtf8(t.texto), QString::fromUtf8(t.inicio), QString::fromUtf8(t.fim)), t.resultado)
        << t.texto;
  EXPECT_EQ(DescricaoTipoEvento(QStringLiteral("110112")), "Encerramento");
  // A type without a description gives an empty text, not an error.
  EXPECT_TRUE(DescricaoTipoEvento(QStringLiteral("110140")).isEmpty());
}

// First checks which reply texts count as accepted in each contingency mode, then what acceptance
// or refusal writes into the record.
TEST(RetornoSefaz, ContingencyAnswers) {
  // Letter case of the reply does not matter, but the mode decides which words are needed.
  // "Registrada" is enough for CONTINGENCIA, while FS-DA accepts it together with 999. "DPEC 124"
  // alone is refused and becomes valid with "recebido"; "EPEC 124 registrada" is refused although
  // CONTINGENCIA would take that word. Normal and an empty mode accept nothing here.
  const struct {
    const char *texto, *modo;
    bool reconhecida;
  } casos[] = {
      {"NFe registrada em 999", "FS-DA", true},        {"Registrada", "FS-DA", false},
      {"registrada", "CONTINGENCIA", true},            {"REGISTRADA", "EPEC", false},
      {"DPEC 124 recebido", "DPEC", true},             {"DPEC 124", "DPEC", false},
      {"epec 124 enviado", "EPEC", true},              {"EPEC 124 RECEBIDO", "EPEC", true},
      {"EPEC 124 registrada", "EPEC", false},          {"REGISTRADA 999", "Normal", false},
      {"REGISTRADA 999", "", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(RetornoDeContingencia(QString::fromUtf8(c.texto), QString::fromUtf8(c.modo)), c.reconhecida) << c.texto << c.modo;
  // Accented letters keep their case: "registráda" upper-cased is not "REGISTRADA".
  EXPECT_FALSE(RetornoDeContingencia(QStringLiteral("registráda"), QStringLiteral("CONTINGENCIA")));

  // For an accepted answer, the mode selects the code and description: 999 for FS-DA and
  // CONTINGENCIA, 124 for DPEC and EPEC. The state P and its text are the same for all four.
  const struct {
    const char* modo;
    const char *codigo, *descricao;
  } efeitos[] = {{"FS-DA", "999", "NFe emitida em Contingência FS-DA"},
                 {"CONTINGENCIA", "999", "MDFe emitido em Contingência"},
                 {"DPEC", "124", "NFe emitida em Contingência DPEC"},
                 {"EPEC", "124", "NFe emitida em Contingência EPEC"}};
  for (const auto& e : efeitos) {
    TRetornoManager r;
    // Starts from a code that differs from every expected one, so the check shows that it was
    // really replaced.
    r.codigoRetorno = QStringLiteral("100");
    AplicarRetornoContingencia(r, QString::fromUtf8(e.modo), true);
    EXPECT_EQ(r.codigoRetorno, e.codigo);
    EXPECT_EQ(r.situacao, "P");
    EXPECT_EQ(r.descricaoSituacao, "Processamento");
    EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(e.descricao));
    EXPECT_EQ(r.descricaoFormaEmissao, QString::fromUtf8(e.modo));
  }
  TRetornoManager epec;
  epec.EPEC = true;
  epec.codigoRetorno = QStringLiteral("468");
  epec.descricaoRetorno = QStringLiteral("Rejeição");
  // With false, meaning the answer was not recognised, a record marked EPEC with code 468 keeps
  // its code and its original text. The request to wait is added after that text, separated by a
  // carriage return.
  AplicarRetornoContingencia(epec, QStringLiteral("EPEC"), false);
  EXPECT_EQ(epec.descricaoRetorno, QStringLiteral("Rejeição\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz "
                                                  "Nacional e Realize a Trasmissão da NFe Novamente."));
  EXPECT_EQ(epec.codigoRetorno, "468");
}

namespace {

// Gives each test demo data and its own empty configuration folder. A test decides which ini files
// exist by writing them with arquivo(), and sets the database side with empresa() or
// transportadora() before creating a component.
class ConfiguracaoTest : public entrytest::ModuleTest {
protected:
  QTemporaryDir pasta;
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Sync();
    DefinirPastaConfiguracaoComponentes(pasta.path());
  }
  // The folder setting and the loaded parameters live outside the fixture. Without this reset the
  // next test would look into a deleted temporary folder and could see the values of this test's
  // company.
  void TearDown() override {
    DefinirPastaConfiguracaoComponentes(QString());
    LimparParametrosEdoc();
    ModuleTest::TearDown();
  }
  // Writes an ini file into the test's folder and returns its full path. The QFile is closed when
  // it goes out of scope, so the content is on disk before the caller hands the path to a
  // component.
  QString arquivo(const char* nome, const QString& texto = QStringLiteral("[Componente]\nAmbiente=2\n")) {
    const QString caminho = QDir(pasta.path()).filePath(QString::fromLatin1(nome));
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(texto.toUtf8());
    return caminho;
  }
  // Changes an existing parameters row, so the company must come from the demo data; for an
  // unknown code the update touches nothing. An empty logo is stored as SQL null, while the
  // certificate path is stored as given.
  void empresa(int codigo, const char* certificado, const char* logo) {
    sqlengine::Binds b;
    b.set("C", sqlengine::Value::text(certificado));
    b.set("L", *logo ? sqlengine::Value::text(logo) : sqlengine::Value::null());
    Exec("update tavro_nfe.parametros set caminho_certificado = :C, senha_certificado = 'segredo', arquivo_logo = :L "
         "where codigo_empresa = " + std::to_string(codigo), b);
  }
  void transportadora(const char* cert, const char* senha, const char* cte, const char* mdfe) {
    sqlengine::Binds b;
    // Empty arguments become SQL null, which is how the tests describe a setting nobody filled in;
    // a single blank is stored as a blank. The first pair is spelled out because it fixes the
    // element type for the rest of the list.
    for (auto [k, v] : {std::pair{"A", cert}, {"B", senha}, {"C", cte}, {"D", mdfe}})
      b.set(k, *v ? sqlengine::Value::text(v) : sqlengine::Value::null());
    Exec("update tavro_ven.transportadora set cgc = '11222333000181', uf = 'PR', caminho_certificado = :A, "
         "senha_certificado = :B, caminho_ini_cte = :C, caminho_ini_mdfe = :D where sequencial_transportadora = 1", b);
  }
};

}  // namespace

TEST_F(ConfiguracaoTest, CompanyComponentsTakeTheFileAndTheCompanysValues) {
  empresa(2, "/certs/a.pfx", "/logos/a.png");
  empresa(3, "/certs/b.pfx", "");
  CarregarParametrosEdoc(2);
  vendor::TComponenteNFe semArquivo;
  // The company's values are loaded, but its ini file does not exist yet. The component must stay
  // untouched, since the file is the condition for applying anything.
  ConfigurarComponenteNFe(&semArquivo);
  EXPECT_TRUE(semArquivo.CNPJ.isEmpty());
  EXPECT_TRUE(semArquivo.ArquivoConfiguracao().isEmpty());

  // The values wanted are in the second section, so the reader has to find [Componente] by name
  // and not take whatever comes first.
  const QString ini = arquivo("nfeConfig.ini", QStringLiteral("[NFe]\nX=1\n[Componente]\nAmbiente=1\nModoOperacao=SVCAN\n"));
  // The creating function hands over ownership, hence the unique_ptr. Creating the component also
  // loads the parameters of the company given.
  std::unique_ptr<vendor::TComponenteNFe> a(CriarComponenteNFe(2));
  EXPECT_EQ(a->ArquivoConfiguracao(), ini);
  EXPECT_EQ(a->CNPJ, ParametrosEdoc().CNPJ);
  // Without this check the comparison above would also pass with both sides empty.
  EXPECT_FALSE(a->CNPJ.isEmpty());
  EXPECT_EQ(a->CaminhoCertificado, "/certs/a.pfx");
  EXPECT_EQ(a->DanfeSettings.LogotipoEmitente, "/logos/a.png");
  EXPECT_EQ(a->Ambiente(), vendor::TAmbienteDFe::akProducao);
  EXPECT_EQ(a->ModoOperacao, vendor::TModoOperacaoNFe::moSVCAN);
  // Another company replaces the values; an empty logo leaves the component's own.
  std::unique_ptr<vendor::TComponenteNFe> b(CriarComponenteNFe(3));
  // The parameters are shared, not kept per component: after the component for company 3 is
  // created, ParametrosEdoc() describes company 3, although the one for company 2 still exists.
  EXPECT_EQ(ParametrosEdoc().CaminhoCertificado, "/certs/b.pfx");
  EXPECT_EQ(b->CaminhoCertificado, "/certs/b.pfx");
  EXPECT_TRUE(b->DanfeSettings.LogotipoEmitente.isEmpty());
  // NFC-e reads its own file.
  std::unique_ptr<vendor::TComponenteNFCe> n(CriarComponenteNFCe(2));
  // The NF-e file is already in the folder at this point, so an empty CNPJ proves that it is not
  // used for NFC-e. Once nfceConfig.ini is written a newly created component takes the values.
  EXPECT_TRUE(n->CNPJ.isEmpty());
  arquivo("nfceConfig.ini");
  n.reset(CriarComponenteNFCe(2));
  EXPECT_EQ(n->DanfceSettings.LogotipoEmitente, "/logos/a.png");
}

// Each setting is removed in turn and the message must name the first one missing, in the order
// certificate, password, CT-e file, MDF-e file.
TEST_F(ConfiguracaoTest, CarrierChecksItsFourSettingsInOrder) {
  // Both files really exist, so a failure in the table can come from nothing but the carrier's
  // settings.
  const QString cte = arquivo("transp-cte.ini"), mdfe = arquivo("transp-mdfe.ini");
  // These strings must outlive the table below, which stores pointers into them.
  const std::string c = cte.toStdString(), m = mdfe.toStdString();
  const char* const sufixo = " no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações";
  // The row with a blank certificate and nothing else shows two rules at once: a blank counts as
  // missing, and the certificate is reported ahead of the other gaps.
  const struct {
    const char *cert, *senha, *cte, *mdfe, *mensagem;
  } casos[] = {
      {"", "x", c.c_str(), m.c_str(), "Atenção! Caminho do Certificado não Informado"},
      {" ", "", "", "", "Atenção! Caminho do Certificado não Informado"},
      {"/t.pfx", "", c.c_str(), m.c_str(), "Atenção! Senha do Certificado não Informada"},
      {"/t.pfx", "x", "", m.c_str(), "Atenção! Caminho INI CT-e  não Informado"},
      {"/t.pfx", "x", c.c_str(), "", "Atenção! Caminho INI MDF-e  não Informado"},
  };
  for (const auto& k : casos) {
    transportadora(k.cert, k.senha, k.cte, k.mdfe);
    vendor::TComponenteCTe t;
    vendor::TComponenteMDFe md;
    const QString esperado = QString::fromUtf8(k.mensagem) + QString::fromUtf8(sufixo);
    // Both components check all four settings, so a missing MDF-e path also stops the CT-e
    // component, and the reverse.
    EXPECT_EQ(erro([&] { ConfigurarComponenteCTe(&t, 1); }), esperado);
    EXPECT_EQ(erro([&] { ConfigurarComponenteMDFe(&md, 1); }), esperado);
    // When a setting is refused, nothing may have been applied to the component beforehand.
    EXPECT_TRUE(t.CNPJ.isEmpty());
  }
  // A carrier that does not exist gives the same message as one without a certificate, not an
  // error of its own.
  EXPECT_EQ(erro([] {
              vendor::TComponenteCTe t;
              ConfigurarComponenteCTe(&t, 99);
            }),
            QStringLiteral("Atenção! Caminho do Certificado não Informado") + QString::fromUtf8(sufixo));

  transportadora("/t.pfx", "x", c.c_str(), m.c_str());
  vendor::TComponenteCTe t;
  vendor::TComponenteMDFe md;
  ConfigurarComponenteCTe(&t, 1);
  ConfigurarComponenteMDFe(&md, 1);
  EXPECT_EQ(t.ArquivoConfiguracao(), cte);
  EXPECT_EQ(md.ArquivoConfiguracao(), mdfe);
  EXPECT_EQ(t.CNPJ, "11222333000181");
  EXPECT_EQ(md.UF, "PR");
  EXPECT_EQ(t.CaminhoCertificado, "/t.pfx");
  // A file that is named but missing configures nothing and says nothing.
  transportadora("/t.pfx", "x", "/nao/existe-cte.ini", "/nao/existe-mdfe.ini");
  vendor::TComponenteCTe vazio;
  EXPECT_TRUE(erro([&] { ConfigurarComponenteCTe(&vazio, 1); }).isEmpty());
  EXPECT_TRUE(vazio.CNPJ.isEmpty());
}

namespace {

// Protects the test certificate and is also stored in the company's parameters. It is searched for
// later in boxes and SQL statements, so it must stay distinctive enough not to occur there by
// chance.
const char* const kSenhaA1 = "a1-Demo#2025";

// The keys and certificates are generated on first use and then shared by all tests of the
// process. The folder is declared first so that it exists before the files are written and is
// removed after the object that refers to them. The CNPJ matches the digits of the company
// inserted in SetUp.
const fakesefaz::Pki& pkiModulo() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000190"), QString::fromLatin1(kSenhaA1));
  return p;
}

// A company that signs and sends itself (MENSAGEIRO "N"), configured for the fake authority.
class ComponentesTest : public entrytest::ModuleTest {
protected:
  QTemporaryDir pasta;
  std::unique_ptr<fakesefaz::Autoridade> sefaz;
  ui::testing::ScriptedUi ui;
  QString chave;

  // Prepares one company, one invoice with id 10 and a local authority, then writes the ini that
  // leads the component to that authority.
  void SetUp() override {
    ModuleTest::SetUp();
    sefaz = std::make_unique<fakesefaz::Autoridade>(pkiModulo());
    fakesefaz::OpcoesExemplo o;
    // The key comes from the default example options. The export test builds its NF-e from the
    // same defaults, which is why it can expect a file named after this key.
    chave = fakesefaz::ChaveExemplo(o);
    Exec("insert into tavro_mat.estado (uf, descricao_uf) values ('SP', 'São Paulo')");
    Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, cgc, uf) values (2, 'Demo', '12.345.678/0001-90', 'SP')");
    sqlengine::Binds b;
    b.set("C", sqlengine::Value::text(pkiModulo().a1.toStdString()));
    b.set("S", sqlengine::Value::text(kSenhaA1));
    Exec("insert into tavro_nfe.parametros (codigo_empresa, mensageiro, caminho_certificado, senha_certificado) "
         "values (2, 'N', :C, :S)", b);
    Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, numero_documento, "
         "chave_acesso, valor_total, situacao, usuario_criacao) values (10, 2, 1, 1234, '" + chave.toStdString() +
         "', 300, 'A', 'ANA')");
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(2); END;");
    Sync();
    QFile ini(QDir(pasta.path()).filePath(QStringLiteral("nfeConfig.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(sefaz->Configuracao(QDir(pasta.path()).filePath(QStringLiteral("envio")),
                                  QDir(pasta.path()).filePath(QStringLiteral("xml")))
                  .toUtf8());
    // Closing flushes the file, so the component later reads it complete.
    ini.close();
    DefinirPastaConfiguracaoComponentes(pasta.path());
    // Message boxes now go to the script, where a test announces the ones it expects and can look
    // at them afterwards.
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    // The configuration that names the authority is withdrawn before the authority itself is
    // stopped.
    DefinirPastaConfiguracaoComponentes(QString());
    LimparParametrosEdoc();
    sefaz.reset();
    ModuleTest::TearDown();
  }
  // Opens the event window for invoice 10 and presses its button. The action is queued before
  // Abrir because the window is modal: Abrir does not return until the queued action has run and
  // closed it.
  void Localiza() {
    ui::testing::ModalScript::push("F_Consultar_Eventos_NFe", [](TForm& f) {
      static_cast<TF_Consultar_Eventos_NFe&>(f).B_Imprime->Click();
      return mrOk;
    });
    TF_Consultar_Eventos_NFe::Abrir(10);
  }
  // Returns the stored events in order of creation, one string per row with the columns joined by
  // "|". The XML is reduced to the word xml when it contains procEventoNFe, so tests can check
  // that it was stored without comparing it. The empty place before it in the expected rows is
  // handle_edoc.
  std::vector<std::string> Eventos() {
    std::vector<std::string> r;
    auto q = db->query("select to_char(data_hora, 'dd/mm/yyyy'), tipo, situacao, motivo, handle_edoc, "
                       "case when xml like '%procEventoNFe%' then 'xml' end from tavro_nfe.nota_fiscal_eventos "
                       "where id_nota_fiscal = 10 order by id_nota_fiscal_eventos");
    while (q->next()) {
      std::string s;
      for (std::size_t i = 0; i < q->columns().size(); ++i) s += (i ? "|" : "") + q->value(i).asText();
      r.push_back(s);
    }
    return r;
  }
};

}  // namespace

TEST_F(ComponentesTest, EventQueryThroughTheComponentAsAUserDoesIt) {
  const std::string hoje = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Now()).toStdString();
  // The rows run in order against one database. The first stores the cancellation; the others must
  // neither add nor remove anything, which is why every row expects one event. Moving the first
  // row down would break the counts.
  const struct {
    const char* nome;
    std::string roteiro;
    QString caixa;  // empty: none
    size_t eventos;
  } casos[] = {
      {"a cancelled NF-e brings its cancellation", "101", {}, 1},
      {"an authorised one without events", "100", QStringLiteral("Nenhum registro encontrado."), 1},
      {"improper use", "656", QStringLiteral("Erro ao executar consulta:656 - Consumo Indevido"), 1},
      {"a time-out", "TEMPO", QStringLiteral("^Erro ao executar consulta:Tempo esgotado ao aguardar o servidor https://127\\.0\\.0\\.1"), 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    sefaz->Roteiro("NFeConsultaProtocolo4", {c.roteiro});
    // A leading ^ marks the text as a regular expression, needed for the time-out because its
    // message goes on after the host with parts that are not fixed.
    if (c.caixa.startsWith(u'^')) ui.expectBox(QRegularExpression(c.caixa), mrOk);
    else if (!c.caixa.isEmpty()) ui.expectBox(c.caixa, mrOk);
    Localiza();
    const auto ev = Eventos();
    // Has to stop the test when the count is wrong, because the next line reads the first element.
    ASSERT_EQ(ev.size(), c.eventos);
    EXPECT_EQ(ev[0], hoje + "|Cancelamento|135|Evento registrado e vinculado a NF-e||xml");
  }
  // The password reached no box and no statement.
  for (const auto& b : ui.boxes()) EXPECT_FALSE(b.box.text.contains(QString::fromLatin1(kSenhaA1)));
  // Makes sure statements were recorded at all; with an empty list the search below would prove
  // nothing.
  ASSERT_FALSE(Statements().empty());
  for (const auto& s : Statements()) EXPECT_EQ(s.find(kSenhaA1), std::string::npos) << s;
}

TEST_F(ComponentesTest, AnEventDateThatDoesNotReadEndsTheSearchThroughTheErrorDialog) {
  // The authority's event with a date that reads as none: nothing stored, the error dialog;
  // a later good answer stores the event.
  const auto localiza = [](bool erro) {
    QString texto;
    // This variant shows the form and clicks through the test helpers. It is queued first because
    // the query window opens first; the error dialog, if expected, appears while that window is
    // still open.
    ui::testing::ModalScript::push("F_Consultar_Eventos_NFe", [](TForm& form) {
      auto& f = static_cast<TF_Consultar_Eventos_NFe&>(form);
      ui::testing::showForm(f);
      ui::testing::click(*f.B_Imprime);
      return mrOk;
    });
    // Captures the dialog's text by reference, which is valid because the dialog runs inside
    // Abrir, before texto is returned.
    if (erro)
      ui::testing::ModalScript::push("F_Erro", [&texto](TForm& e) {
        texto = static_cast<TF_Erro&>(e).Memo1->Text();
        return mrOk;
      });
    TF_Consultar_Eventos_NFe::Abrir(10);
    // Nothing left in the queue means that every scripted window did open, so a missing error
    // dialog is noticed here.
    EXPECT_EQ(ui::testing::ModalScript::pendingCount(), 0);
    return texto;
  };
  sefaz->SetDataEvento("amanhã");
  sefaz->Roteiro("NFeConsultaProtocolo4", {"101"});
  const QString erro = localiza(true);
  EXPECT_TRUE(erro.contains(QStringLiteral("Data inválida no evento de protocolo"))) << erro.toStdString();
  // The error must come before anything is written, so no half-read event remains for the invoice.
  EXPECT_TRUE(Eventos().empty());
  // An empty text returns the authority to its normal date, which the last check expects to be
  // today.
  sefaz->SetDataEvento("");
  sefaz->Roteiro("NFeConsultaProtocolo4", {"101"});
  localiza(false);
  const std::string hoje = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Now()).toStdString();
  EXPECT_EQ(Eventos(), (std::vector<std::string>{hoje + "|Cancelamento|135|Evento registrado e vinculado a NF-e||xml"}));
}

// Stores an authorised NF-e for the invoice, exports it as PDF and reads the text of the page
// back. The values searched for occur in the XML but not in the database rows, so finding them
// shows where the page got its data.
TEST_F(ComponentesTest, ExportedDanfeComesFromTheNFesXml) {
  fakesefaz::OpcoesExemplo o;
  const QByteArray nfe = vendor::nfe::ConverterTx2(fakesefaz::Tx2Exemplo(o))[0].xml;
  sqlengine::Binds b;
  // Wraps the NF-e with a protocol whose number is given nowhere else in the fixture; it is
  // searched for in the PDF below.
  b.set("X", sqlengine::Value::text(("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe +
                                     "<protNFe versao=\"4.00\"><infProt><nProt>135250000000777</nProt>"
                                     "<dhRecbto>2025-12-15T10:05:00-03:00</dhRecbto></infProt></protNFe></nfeProc>")
                                        .toStdString()));
  Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = :X where id_nota_fiscal = 10", b);
  // The invoice is passed to the export through list 25, not as an argument. The list is cleared
  // first so that it holds invoice 10 alone.
  LimpaClausulaIn(25);
  InsereClausulaIn(25, 10);
  QTemporaryDir saida;
  // The box must be announced before the export, which shows it while running.
  ui.expectBox("Danfe(s) exportado(s) com sucesso!", mrOk);
  ExportarDocumentosNFe(1, 1, 2, 1, saida.path(), QString());
  QFile pdf(QDir(saida.path()).filePath(chave + QStringLiteral(".pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // Poppler reads from this buffer without copying it, so it must live longer than the document.
  // Being declared first, it is destroyed last.
  const QByteArray bytes = pdf.readAll();
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
  ASSERT_TRUE(doc);
  std::unique_ptr<poppler::page> pagina(doc->create_page(0));
  // The bytes come without a closing zero, so the string is built from the range and not from a
  // pointer.
  const auto utf8 = pagina->text().to_utf8();
  const std::string texto(utf8.begin(), utf8.end());
  EXPECT_NE(texto.find("CHAVE DE ACESSO"), std::string::npos) << texto;
  EXPECT_NE(texto.find("135250000000777"), std::string::npos) << texto;
  // The company row in the database is called just "Demo"; this longer name can come only from the
  // example NF-e.
  EXPECT_NE(texto.find("TAVRO DEMO LTDA"), std::string::npos) << texto;
}
