// Meat traceability: the documents of the demo load against golden files, the builder's edge
// cases, the send's outcomes through the project's library and a scripted service on
// 127.0.0.1, and the romaneio page's Envia.
#include <QByteArray>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/rastreabilidade/SafeTrace.h"
#include "module/integrations/soap_viagem/ObjetoXML.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/FakeSafeTrace.h"
#include "support/ZonaHost.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

// Path of a golden file next to this source. A relative __FILE__ is resolved from the folder above
// the one holding the test program. An absolute __FILE__ passes through unchanged, because
// QDir::filePath returns absolute paths as they are.
QString Golden(const char* nome) {
  // __FILE__ may be relative to the build folder.
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// An unreadable file gives a marker with its path instead of an empty text. The comparison then
// fails and its message shows which file was looked for.
QString Ler(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<sem arquivo ") + caminho + QStringLiteral(">");
  return QString::fromUtf8(f.readAll());
}

// Fixture for the traceability load and its two orders. Montar and Documento stop at the
// documents, without the service, and Enviar runs the full send against servico. Carga and
// Notificacoes then read what the send left in the database.
class SafeTraceTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_ven.parametros set url_safe_trace = '" + servico.Endereco() + "' where codigo_empresa = 1");
    romaneio = Scalar("select sequencial_romaneio from tavro_ven.romaneio where descricao = 'Rastreabilidade Safe Trace'")
                   .asText();
    ASSERT_FALSE(romaneio.empty());
    // The load is expected to hold two orders, the head office's with the lower key and the
    // branch's with the higher, so min and max pick them out.
    matriz = Scalar("select min(sequencial_pedido) from tavro_ven.pedido where sequencial_romaneio = " + romaneio).asText();
    filial = Scalar("select max(sequencial_pedido) from tavro_ven.pedido where sequencial_romaneio = " + romaneio).asText();
    // Fixes the database's clock at 15/01/2026 10:00, so the send and notification dates checked
    // below are constants.
    db->setClock([] { return double(EncodeDateTime(2026, 1, 15, 10, 0, 0, 0)); });
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    // The page tests leave their form allocated. In the tests that open no page the pointer is
    // expected to be null, and deleting null does nothing.
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // Builds the object tree without sending it. The default "0" takes the whole load, while an
  // order's key limits the tree to that order.
  safetrace::TObjeto Montar(const std::string& pedido = "0") {
    return safetrace::CriarRomaneioSafeTrace(std::stod(romaneio), std::stod(pedido));
  }
  // The XML of a single order, taken out of the tree built for it. ASSERT cannot be used in a
  // function that returns a value, so an empty list is reported by EXPECT and gives an empty text
  // instead of an index out of range.
  QString Documento(const std::string& pedido) {
    const auto r = Montar(pedido);
    EXPECT_EQ(r->Lista("pedidos").size(), 1u);
    return r->Lista("pedidos").empty() ? QString() : soapviagem::GerarXMLSafeTrace(*r->Lista("pedidos")[0]);
  }
  // The send as the managers call it; the error's text, empty on success.
  QString Enviar(int empresa = 1) {
    // The send throws when it fails, and this turns the exception into text that tests can
    // compare. An exception of another type passes through and fails the test. Whether it succeeds
    // or not, the xml argument must come back empty.
    QString xml;
    try {
      safetrace::EnviarRomaneioSafeTrace(xml, true, empresa, std::stod(romaneio));
    } catch (const Exception& e) {
      EXPECT_TRUE(xml.isEmpty());
      return e.Message();
    }
    EXPECT_TRUE(xml.isEmpty());
    return QString();
  }
  // Takes any SQL expression over the load's safetrace row, not just a column name; tests use it
  // to format dates and to join columns into one comparison.
  std::string Carga(const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_ven.safetrace where sequencial_romaneio = " + romaneio).asText();
  }
  // Reads the notices written for safetrace rows; without an argument it returns how many there
  // are, as text.
  std::string Notificacoes(const std::string& coluna = "count(*)") {
    return Scalar("select " + coluna + " from tavro.notificacao where tabela = 'TAVRO_VEN.SAFETRACE'").asText();
  }

  tavrotest::FakeSafeTrace servico;
  ui::testing::ScriptedUi ui;
  std::string romaneio, matriz, filial;
};

// ------------------------------------------------------------------------------- documents

TEST_F(SafeTraceTest, TheOrderAndLoadDocumentsMatchTheirGoldenFiles) {
  // One order and the whole load are two different documents: the first has pedido as its root,
  // the second wraps the orders in pedidos.
  const QString pedido = Documento(matriz);
  // trimmed drops white space at the ends of the golden file, such as a final line break, which
  // the generated document does not have.
  EXPECT_EQ(pedido, Ler(Golden("safetrace_pedido.xml")).trimmed()) << pedido.toStdString();
  const auto r = Montar();
  const QString carga = soapviagem::GerarXMLSafeTrace(*r);
  EXPECT_EQ(carga, Ler(Golden("safetrace_romaneio.xml")).trimmed()) << carga.toStdString();
  // The declaration alone on the first line, no wrapper, the box weights masked, the dates in
  // UTC, the lot nested in its box.
  EXPECT_TRUE(pedido.startsWith("<?xml version=\"1.0\"?>\n<pedido><tipoProteina>BOVINA</tipoProteina>"));
  // The objects are SOAP types, but the service takes plain XML: neither the envelope nor the
  // load's own element may appear.
  EXPECT_FALSE(carga.contains("Envelope") || carga.contains("Body") || carga.contains("<romaneio>"));
  EXPECT_TRUE(carga.startsWith("<?xml version=\"1.0\"?>\n<pedidos><pedido>"));
  // Weights travel as text with a comma for thousands and three decimals, so 1234.5 becomes
  // 1,234.500.
  EXPECT_TRUE(pedido.contains("<pesoLiquidoProduto>1,234.500</pesoLiquidoProduto>"));
  EXPECT_TRUE(pedido.contains("<pesoCarcacaQuente>1,128.400</pesoCarcacaQuente>"));
  EXPECT_TRUE(pedido.contains("<loteDesossa><inter>2026-01-07 UTC</inter></loteDesossa>"));
  EXPECT_TRUE(pedido.contains("<dataDesossa>2026-01-11 09:30:00 UTC</dataDesossa>"));
  // The space before the closing tag belongs to the expected value: the name is cut at 25
  // characters and the 25th is a space.
  EXPECT_TRUE(pedido.contains("<nomeProduto>PICANHA BOVINA RESFRIADA </nomeProduto>"));
  EXPECT_TRUE(pedido.contains("<codigoProduto>7891234567895</codigoProduto>"));
}

// The boning time (09:30 of the workstation) goes as the instant in UTC on every host; the
// slaughter day alone stays the day it is.
TEST_F(SafeTraceTest, TheDatesInUtcAreTheInstantsWhateverTheHostsZone) {
  // 09:30 in São Paulo, at UTC-3, is 12:30 UTC, and in Cuiabá, at UTC-4, it is 13:30. The lot's
  // day has no time and must read the same in the three zones.
  const struct {
    const char* host;
    const char* desossa;
  } casos[] = {{"UTC", "2026-01-11 09:30:00 UTC"}, {"America/Sao_Paulo", "2026-01-11 12:30:00 UTC"},
               {"America/Cuiaba", "2026-01-11 13:30:00 UTC"}};
  for (const auto& c : casos) {
    // Named so that it lives until the end of the turn. The document has to be built again under
    // each zone, since the dates are converted on the way from the database to the XML.
    tavrotest::ZonaHost zona(c.host);
    const QString pedido = Documento(matriz);
    EXPECT_TRUE(pedido.contains(QStringLiteral("<dataDesossa>%1</dataDesossa>").arg(c.desossa))) << c.host << "\n" << pedido.toStdString();
    EXPECT_TRUE(pedido.contains("<loteDesossa><inter>2026-01-07 UTC</inter></loteDesossa>")) << c.host;
  }
}

// Covers two kinds of emptiness: lists with no entries, and an object property that was not set.
// In both cases the element must still be written, empty.
TEST_F(SafeTraceTest, AnOrderWithoutBoxesAndABoxWithoutLotObject) {
  // Removes the box rows of the branch's order only, so the order itself remains and is still
  // built.
  Exec("delete from tavro_pcp.lote_entrada where id_item_pedido_lote in (select ipl.id_item_pedido_lote from "
       "tavro_ven.item_pedido_lote ipl, tavro_ven.item_pedido ip where ipl.sequencial_item_pedido = "
       "ip.sequencial_item_pedido and ip.sequencial_pedido = " + filial + ")");
  const QString vazio = Documento(filial);
  // The whole text is compared, which fixes the order of the elements and shows that the address,
  // the plant's number and the service's name do not depend on there being boxes.
  EXPECT_EQ(vazio, "<?xml version=\"1.0\"?>\n<pedido><tipoProteina/><numeroPedido>" + QString::fromStdString(filial) +
                       "</numeroPedido><emailRetorno>rastreabilidade@frigorificodemo.com.br</emailRetorno>"
                       "<sifFrigorifico>2210</sifFrigorifico><siglaWebService>SAFETRACE</siglaWebService><entradas/>"
                       "<caixas/></pedido>");
  // A box made straight from its class description, with no property filled in. The generator must
  // cope with a lot object that does not exist, which the builder's own boxes do not show.
  net::soap::TRemotable caixa(safetrace::ClasseCaixa());
  EXPECT_TRUE(soapviagem::GerarXMLSafeTrace(caixa).contains("<dataDesossa/><loteDesossa/><sifFrigorifico/>"));
}

// A missing date is written in two ways. The date fields keep the zone's suffix after an empty
// date, giving " UTC", while the lot's inter is left with no text at all.
TEST_F(SafeTraceTest, DatesWithoutValueAreTheZoneAloneAndTheLotsInterIsEmpty) {
  // The filter on numero_caixa limits the change to the boxes; the raw material's rows keep their
  // dates.
  Exec("update tavro_pcp.lote_entrada set data_producao = null, data_abate = null where numero_caixa is not null");
  Exec("update tavro_pec.lote_abate set data = null");
  const QString pedido = Documento(matriz);
  EXPECT_TRUE(pedido.contains("<dataDesossa> UTC</dataDesossa><loteDesossa><inter/>")) << pedido.toStdString();
  EXPECT_TRUE(pedido.contains("<dataAbate> UTC</dataAbate>")) << pedido.toStdString();
  // Rules out the suffix alone in inter, which is what it would hold if it were formatted like the
  // other dates.
  EXPECT_FALSE(pedido.contains("<inter> UTC</inter>")) << pedido.toStdString();
}

// ------------------------------------------------------------------------------- the builder

TEST_F(SafeTraceTest, TheBuilderTakesTheHeadOfficeAndGivesDistinctOrigins) {
  const auto r = Montar();
  const auto& pedidos = r->Lista("pedidos");
  // The ASSERT guards the indexed reads below. Both orders are expected, although the branch is
  // not the customer that has traceability switched on.
  ASSERT_EQ(pedidos.size(), 2u) << "the branch is traced through its head office";
  EXPECT_EQ(pedidos[0]->Texto("numeroPedido").toStdString(), matriz);
  EXPECT_EQ(pedidos[1]->Texto("numeroPedido").toStdString(), filial);
  // Three boxes of two production tables, one of them twice: one origin per distinct row.
  EXPECT_EQ(pedidos[0]->Lista("caixas").size(), 3u);
  ASSERT_EQ(pedidos[0]->Lista("entradas").size(), 2u);
  EXPECT_EQ(pedidos[1]->Lista("entradas").size(), 1u);
  // Document numbers are kept as text: the GTA must keep its leading zeros, so 000123 must not
  // turn into 123.
  EXPECT_EQ(pedidos[0]->Lista("entradas")[0]->Texto("nfPropriedade"), "4533");
  EXPECT_EQ(pedidos[0]->Lista("entradas")[0]->Texto("GTA"), "000123");
  // Only the head office's order reached plant 2's raw material: the remote part is its alone.
  std::vector<std::string> origens;
  // The origins are read by a query that is recognised in the statement log by its row-count
  // column. One such statement per order is expected, in the order of the orders.
  for (const std::string& s : Statements())
    if (s.find("COUNT(*) OVER () QTDE_REG") != std::string::npos) origens.push_back(s);
  ASSERT_EQ(origens.size(), 2u);
  EXPECT_NE(origens[0].find("TAVRO_PEC.REGISTRO_ABATE@FRIGORIFICO_NORTE RA"), std::string::npos);
  // No "@" at all in the branch's query means that it uses no database link, since its boxes need
  // nothing from the other plant.
  EXPECT_EQ(origens[1].find('@'), std::string::npos);
  EXPECT_NE(origens[1].find("TAVRO_PEC.REGISTRO_ABATE RA"), std::string::npos);
}

// With the slaughter records gone, the lot's day and the plant's number have to come from another
// source, and a box without a production table has neither. The build must still succeed and give
// its three boxes.
TEST_F(SafeTraceTest, WithoutSlaughterRecordsTheBoxLotComesFromTheRawMaterial) {
  Exec("delete from tavro_pec.registro_abate");
  Exec("update tavro_pcp.lote_entrada set data_abate = null where numero_caixa is not null");
  // The first box: no reception item, its production order's date and SIF; the third: no
  // production table at all, both empty.
  Exec("update tavro_pcp.lote_entrada set id_tabela_pcp = null where numero_caixa = 'CX2210000003'");
  const auto r = Montar(matriz);
  // A reference into the tree held by r, so r has to stay alive for as long as the boxes are read.
  const auto& caixas = r->Lista("pedidos")[0]->Lista("caixas");
  ASSERT_EQ(caixas.size(), 3u);
  EXPECT_EQ(caixas[0]->Objeto("loteDesossa")->Texto("inter"), "2026-01-07 UTC");
  EXPECT_EQ(caixas[0]->Texto("sifFrigorifico"), "2210");
  EXPECT_EQ(caixas[2]->Objeto("loteDesossa")->Texto("inter"), "");
  EXPECT_EQ(caixas[2]->Texto("sifFrigorifico"), "");
  // The origins and the protein type come from the slaughter records. Without those the list is
  // empty and the text is blank, and neither is an error.
  EXPECT_TRUE(r->Lista("pedidos")[0]->Lista("entradas").empty());
  EXPECT_EQ(r->Lista("pedidos")[0]->Texto("tipoProteina"), "");
}

// The order's key column holds 10 digits, so only the name's cut can be seen here.
TEST_F(SafeTraceTest, LongNamesAreCutInTheBoxes) {
  const auto r = Montar(matriz);
  const auto& p = *r->Lista("pedidos")[0];
  EXPECT_EQ(p.Texto("numeroPedido").toStdString(), matriz);
  EXPECT_EQ(p.Lista("caixas")[0]->Texto("numeroPedido").toStdString(), matriz);
  // The cut falls after 25 characters: 7 + 1 + 6 + 1 + 9 + 1 for the three words and the space
  // after each. The trailing space is kept, not trimmed.
  EXPECT_EQ(p.Lista("caixas")[0]->Texto("nomeProduto"), "PICANHA BOVINA RESFRIADA ");
  // Guards the test itself. If the demo's name were shorter than the cut, the check above would no
  // longer show any cutting.
  EXPECT_EQ(Scalar("select length(descricao) from tavro_ven.produto where descricao like 'PICANHA%'").asText(), "41");
}

// Each failure must come out with the same prefix, whichever value caused it, because the caller
// shows this text as it is.
TEST_F(SafeTraceTest, ABadNumberOrLinkNameFailsTheBuild) {
  // Kept to restore the customer's number after the case that overwrites it.
  const std::string cgc = Scalar("select cgc from tavro_fin.cliente where ativo_safe_trace = 1").asText();
  // The three values fail at different points. '78912X' is quoted whole in the message. 'sem
  // número' is reported as '', so its non-digits were removed before the conversion. The link name
  // is put into the query's text after "@", so one containing a space is refused by name.
  const struct {
    std::string mudanca, desfaz;
    const char* mensagem;
  } casos[] = {
      {"update tavro_ven.produto_ean set codigo_ean = '78912X'",
       "update tavro_ven.produto_ean set codigo_ean = '7891234567895'",
       "Erro na geração dos dados de Integração Safe Trace: '78912X' is not a valid integer value"},
      {"update tavro_fin.cliente set cgc = 'sem número' where ativo_safe_trace = 1",
       "update tavro_fin.cliente set cgc = '" + cgc + "' where ativo_safe_trace = 1",
       "Erro na geração dos dados de Integração Safe Trace: '' is not a valid integer value"},
      {"update tavro.unidade set dblink = 'X DELETE' where codigo_empresa = 2",
       "update tavro.unidade set dblink = 'FRIGORIFICO_NORTE' where codigo_empresa = 2",
       "Erro na geração dos dados de Integração Safe Trace: Nome de link de banco de dados inválido: X DELETE"},
  };
  for (const auto& c : casos) {
    Exec(c.mudanca);
    try {
      Montar(matriz);
      // Reached only when the build does not throw; without it, a build that accepted the bad
      // value would pass unnoticed.
      ADD_FAILURE() << c.mudanca;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), c.mensagem);
    }
    // Runs whether or not the build threw, since the exception is caught inside the loop and the
    // next case needs the good value back.
    Exec(c.desfaz);
  }
}

// ------------------------------------------------------------------------------- the send

TEST_F(SafeTraceTest, TheSendStoresEachOrderAndMarksTheLoadSent) {
  // Covers a full successful send: the load's row, the rows per order, what the service received,
  // and then a repetition over the same rows.
  EXPECT_EQ(Enviar(), "");
  const auto chamadas = servico.Chamadas();
  ASSERT_EQ(chamadas.size(), 2u) << "the branch's document reaches the library too";
  EXPECT_EQ(Carga("situacao"), "E");
  // This is the fixed clock of the database, so the date comes from there and not from the machine
  // that runs the test.
  EXPECT_EQ(Carga("to_char(data_envio, 'dd/mm/yyyy hh24:mi')"), "15/01/2026 10:00");
  EXPECT_EQ(Carga("usuario_envio"), Scalar("select user from dual").asText());
  // Both orders must have their own row, marked as sent and not as sent by hand.
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.safetrace_pedido where situacao = 'E' and enviado_manual = 0 and "
                   "sequencial_pedido in (" + matriz + ", " + filial + ")").asText(), "2");
  // One document per order; the load holds the second's, as a romaneio of that order.
  const std::string doc2 =
      Scalar("select xml_remessa from tavro_ven.safetrace_pedido where sequencial_pedido = " + filial).asText();
  // The load's row keeps a document with the pedidos root, but it contains the second order alone.
  // The two checks on numeroPedido tell the orders apart.
  const QString carga = QString::fromStdString(Carga("xml_remessa"));
  EXPECT_TRUE(carga.startsWith("<?xml version=\"1.0\"?>\n<pedidos><pedido>"));
  EXPECT_TRUE(carga.contains(QString::fromStdString("<numeroPedido>" + filial + "</numeroPedido>")));
  EXPECT_FALSE(carga.contains(QString::fromStdString("<numeroPedido>" + matriz + "</numeroPedido>")));
  // What reached the library: the stored documents whole in Latin-1, the address and user as
  // set, a password that came but is nowhere recorded.
  EXPECT_EQ(chamadas[1].documento, QString::fromStdString(doc2).toLatin1());
  // The path must be the one from the configured address, so the library may not call the bare
  // host.
  EXPECT_EQ(chamadas[0].caminho, "/safetrace/envio");
  EXPECT_EQ(chamadas[0].usuario, "demo");
  // The scripted service notes just that a password arrived. Its value is looked for in the
  // statement log below, where it must not appear.
  EXPECT_TRUE(chamadas[0].senha);
  EXPECT_NE(chamadas[0].tipo.find("ISO-8859-1"), std::string::npos);
  for (const std::string& s : Statements()) EXPECT_EQ(s.find("demo-safetrace"), std::string::npos) << s;
  EXPECT_EQ(Notificacoes(), "0");
  // Sent again: the rows are updated, not repeated.
  EXPECT_EQ(Enviar(), "");
  // One row after two sends, for the load and for the order below, shows that the second send
  // found the existing rows by their keys.
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.safetrace where sequencial_romaneio = " + romaneio).asText(), "1");
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.safetrace_pedido where sequencial_pedido = " + matriz).asText(), "1");
}

// Drives the document past 64 KiB, where a fixed-size buffer between the program and the library
// would cut it, and uses accented letters whose length differs between encodings.
TEST_F(SafeTraceTest, ALargeDocumentReachesTheLibraryWholeInLatin1) {
  const std::string item = Scalar("select min(sequencial_item_pedido) from tavro_ven.item_pedido where "
                                  "sequencial_pedido = " + matriz).asText();
  Exec("update tavro_ven.produto set descricao = 'ACÉM ÚNICO' where sequencial_produto = (select sequencial_produto "
       "from tavro_ven.item_pedido where sequencial_item_pedido = " + item + ")");
  // Adds 200 boxes to one item of the order. The keys start at 990000 to stay apart from those of
  // the demo data, and each box row uses the same number for its own key and for its lot.
  for (int n = 0; n < 200; ++n) {
    const std::string k = std::to_string(990000 + n);
    Exec("insert into tavro_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, quantidade, peso) values (" +
         k + ", " + item + ", 1, 20.5)");
    Exec("insert into tavro_pcp.lote_entrada (id_lote_entrada, quantidade, id_item_pedido_lote, numero_caixa) values (" + k +
         ", 1, " + k + ", 'CX" + k + "')");
  }
  EXPECT_EQ(Enviar(), "");
  const auto chamadas = servico.Chamadas();
  ASSERT_FALSE(chamadas.empty());
  // The size is measured in the bytes received, not in the characters generated, and the closing
  // tag checked next proves that the end arrived too.
  EXPECT_GT(chamadas[0].documento.size(), 65536);
  EXPECT_TRUE(chamadas[0].documento.endsWith("</pedido>"));
  // In Latin-1 É is the single byte C9 and Ú the single byte DA, where UTF-8 would use two bytes
  // each. The hex escapes end where they should because the letters after them, M and N, are not
  // hex digits.
  EXPECT_TRUE(chamadas[0].documento.contains(QByteArray("<nomeProduto>AC\xC9M \xDANICO</nomeProduto>")));
}

// Two ways of not being configured: switched off, the send ends quietly as a success; switched on
// with a parameter empty, it fails with that parameter's message. Neither may write a row, a
// notice or a call.
TEST_F(SafeTraceTest, TraceabilityOffOrUnsetTouchesNothing) {
  Exec("update tavro_ven.parametros set integra_safe_trace = 0 where codigo_empresa = 1");
  // Empties the statement log, so that the count below covers the send alone: one statement, after
  // which the send gives up.
  db->clearLog();
  EXPECT_EQ(Enviar(), "");
  EXPECT_EQ(Statements().size(), 1u);
  EXPECT_TRUE(servico.Chamadas().empty());
  Exec("update tavro_ven.parametros set integra_safe_trace = 1 where codigo_empresa = 1");
  // The order of this list is the order in which the parameters are expected to be checked, and
  // each message stands at the index of its column.
  const char* colunas[] = {"url_safe_trace", "usuario_safe_trace", "senha_safe_trace", "destinatario_safe_trace"};
  const char* mensagens[] = {
      "URL do webservice não está parametrizado!", "O Usuário do webservice não está parametrizado!",
      "A Senha do webservice não está parametrizado!",
      "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"};
  // Emptied one by one from the last, each time the first empty one speaks.
  for (int n = 3; n >= 0; --n) {
    Exec(std::string("update tavro_ven.parametros set ") + colunas[n] + " = null where codigo_empresa = 1");
    EXPECT_EQ(Enviar(), QString::fromUtf8(mensagens[n]));
  }
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.safetrace").asText(), "0");
  EXPECT_EQ(Notificacoes(), "0");
  EXPECT_TRUE(servico.Chamadas().empty());
}

// The reply's text decides: this one comes with an ordinary status and still counts as a refusal.
// The service's words must appear both in the error given to the caller and in the notice.
TEST_F(SafeTraceTest, ARefusalMarksPendingAndNotifiesWithTheTemplate) {
  servico.Responder("Erro de estrutura: falha na caixa CX2210000001");
  EXPECT_EQ(Enviar().toStdString(), "Falha no envio do XML. Erro: Erro de estrutura: falha na caixa CX2210000001 Pedido: " +
                                        matriz);
  EXPECT_EQ(servico.Chamadas().size(), 1u) << "the first refusal stops the load";
  EXPECT_EQ(Carga("situacao"), "P");
  // A pending load has no send date, so a failed send cannot be taken for an old successful one.
  EXPECT_EQ(Carga("nvl(to_char(data_envio), 'sem envio')"), "sem envio");
  EXPECT_EQ(Notificacoes(), "1");
  // The notice's text comes from the configured template with the load's number and the service's
  // reply filled in.
  EXPECT_EQ(Notificacoes("mensagem"), "O romaneio " + romaneio + " não foi aceito pela Safe Trace. Resposta: Erro de "
                                      "estrutura: falha na caixa CX2210000001");
  EXPECT_EQ(Notificacoes("assunto"), "Safe Trace: romaneio pendente");
  // Five columns in one comparison: recipient, sender, type, the flag that is still 0 because the
  // notice has not gone out, and the company.
  EXPECT_EQ(Notificacoes("destinatario || '|' || remetente || '|' || tipo || '|' || enviado || '|' || codigo_empresa"),
            "rastreabilidade@frigorificodemo.com.br|nao-responda@frigorificodemo.com.br|E|0|1");
  // The key leads from the notice back to the load's safetrace row, so that row must exist before
  // the notice is written.
  EXPECT_EQ(Notificacoes("chave"), Carga("to_char(id_safetrace)"));
  // Midnight, although the clock stands at 10:00: the creation date is stored as a day without its
  // time.
  EXPECT_EQ(Notificacoes("to_char(data_criacao, 'dd/mm/yyyy hh24:mi')"), "15/01/2026 00:00");
  // A service that cannot be reached, or answers 5xx, is a failure of the library's own words.
  servico.Responder("", 503);
  EXPECT_TRUE(Enviar().contains(QString::fromUtf8("FALHA: o serviço Safe Trace recusou o documento (HTTP 503).")));
  // A port on which nothing listens: here there is no reply to judge, and the message must speak
  // of the communication instead of a refused document.
  Exec("update tavro_ven.parametros set url_safe_trace = 'http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada()) +
       "/safetrace/envio' where codigo_empresa = 1");
  EXPECT_TRUE(Enviar().startsWith(QString::fromUtf8("Falha no envio do XML. Erro: FALHA na comunicação com o serviço Safe Trace")));
}

// The service over TLS with a certificate of its own: the integrations' CA setting names it.
TEST_F(SafeTraceTest, AnHttpsServiceIsTrustedOnlyThroughTheIntegrationsAuthority) {
  tavrotest::FakeSafeTrace seguro(true);
  // rfind with position 0 can match only at the beginning, so this is a prefix test: the service
  // must really be offering https.
  ASSERT_EQ(seguro.Endereco().rfind("https://127.0.0.1:", 0), 0u);
  // A second TLS peer that is not called. It is there to lend a certificate that is well formed
  // but belongs to somebody else.
  FakeEdocServer outro(true);
  Exec("update tavro_ven.parametros set url_safe_trace = '" + seguro.Endereco() + "' where codigo_empresa = 1");
  const QByteArray antes = qgetenv("TAVRO_INTEGRACOES_CA");
  // The middle case matters most: having an authority configured is not enough, it must be the one
  // that vouches for this service.
  const struct {
    const char* caso;
    std::string ca;
    bool aceito;
  } casos[] = {
      {"system's authorities only", "", false},
      {"another peer's certificate", outro.CertificadoPem(), false},
      {"the service's certificate", seguro.CertificadoPem(), true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // No setting means the variable does not exist, which is not the same as an empty value.
    if (c.ca.empty()) qunsetenv("TAVRO_INTEGRACOES_CA");
    else qputenv("TAVRO_INTEGRACOES_CA", QByteArray::fromStdString(c.ca));
    const QString erro = Enviar();
    if (c.aceito) {
      EXPECT_EQ(erro, "");
      // The count covers the three cases together. It is 2 because the refused connections before
      // it left no request behind.
      EXPECT_EQ(seguro.Chamadas().size(), 2u);
      EXPECT_EQ(Carga("situacao"), "E");
    } else {
      EXPECT_TRUE(erro.startsWith(QString::fromUtf8("Falha no envio do XML. Erro: FALHA na comunicação com o serviço Safe Trace: ")))
          << erro.toStdString();
      // The connection must break during the handshake, so the document and the password are not
      // sent to a peer that could not be verified.
      EXPECT_TRUE(seguro.Chamadas().empty());
      EXPECT_EQ(Carga("situacao"), "P");
    }
  }
  if (antes.isNull()) qunsetenv("TAVRO_INTEGRACOES_CA");
  else qputenv("TAVRO_INTEGRACOES_CA", antes);
}

// A reply is a refusal only when its wording says so, as "Erro" and "FALHA" do in the tests around
// this one. Silence counts as acceptance.
TEST_F(SafeTraceTest, AnyOtherReplyEvenEmptyIsAccepted) {
  for (const char* r : {"", "OK 200 recebido", "<retorno>sucesso</retorno>"}) {
    servico.Responder(r);
    // Puts the row back to pending without a date, so that "E" and the date below come from this
    // turn's send. In the first turn there is no row yet and the update changes nothing.
    Exec("update tavro_ven.safetrace set situacao = 'P', data_envio = null");
    EXPECT_EQ(Enviar(), "") << r;
    EXPECT_EQ(Carga("situacao || to_char(data_envio, 'dd/mm/yyyy')"), "E15/01/2026") << r;
  }
}

// Without the library no document can go out, yet the load must still be recorded as pending with
// a notice, so that the failure is not lost.
TEST_F(SafeTraceTest, WithoutTheLibraryTheLoadWaitsAndTheDefaultTextNamesIt) {
  QTemporaryDir vazia;
  // The library is looked for in the host's folder, so an empty temporary folder makes the search
  // fail. vazia deletes that folder when it goes out of scope.
  DataModule_Library->SetHostFolder(vazia.path());
  // With the template's text removed, the notice must fall back on the fixed sentence, which names
  // the load but carries no reply.
  Exec("update tavro.auto_texto set mensagem = null where id_auto_texto = (select id_auto_texto_safe_trace from "
       "tavro_ven.parametros where codigo_empresa = 1)");
  EXPECT_EQ(Enviar(), QString::fromUtf8("Falha no envio do XML. Erro: DLLSafeTrace não localizada na raiz da aplicação! "
                                        "Por favor verifique."));
  EXPECT_EQ(Carga("situacao"), "P");
  EXPECT_EQ(Notificacoes("mensagem"), "Falha ao enviar o XML de Integração Safe Trace para o romanenio " + romaneio + ".");
  EXPECT_TRUE(servico.Chamadas().empty());
}

// A failure inside the handling of a failure: the notice cannot be stored, which is shown in a
// box, and the caller must still get the error of the send and not that of the notice.
TEST_F(SafeTraceTest, AFailingNotificationShowsItsBoxAndTheSendStillFails) {
  servico.Responder("FALHA geral");
  // The hook sees each statement and throws for the insert of the notice alone, so the load's own
  // rows are written normally.
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.find("INSERT INTO TAVRO.NOTIFICACAO") != std::string::npos) throw sqlengine::Error(1031, "insufficient privileges");
  });
  // The expected box has to be registered before the send, because it opens while the send is
  // running.
  ui.expectBox(QRegularExpression(QStringLiteral("^Erro ao gerar Notificação. Erro: .*insufficient privileges")), mrOk);
  EXPECT_EQ(Enviar().toStdString(), "Falha no envio do XML. Erro: FALHA geral Pedido: " + matriz);
  db->setFaultHook({});
  // The pending mark survives the failed insert, so the load can still be found and sent again.
  EXPECT_EQ(Carga("situacao"), "P");
  EXPECT_EQ(Notificacoes(), "0");
}

// Each line keeps its own colour: the second call must not recolour the first line. The control
// works here without a form around it.
TEST_F(SafeTraceTest, TheLogLineIsTheMonitoringOne) {
  TRichEdit log;
  safetrace::ExibirLogSafeTrace(log, "passo", clBlack);
  safetrace::ExibirLogSafeTrace(log, "falhou", clRed);
  EXPECT_EQ(log.LineColor(0), clBlack);
  EXPECT_EQ(log.LineColor(1), clRed);
  EXPECT_EQ(log.SelAttributes()->Style(), fsBold);
  EXPECT_NE(net::soap::Registro::Global().AcharInterface("LeitorCarnesWS"), nullptr);
}

}  // namespace

// ------------------------------------------------------------------------------- the user's road

namespace {

// Adds the manager's page to the traceability fixture. Here peer plays the NF-e service and
// servico, from the base class, the traceability one, so the two sends can succeed or fail
// independently.
class SafeTraceRoadTest : public SafeTraceTest {
protected:
  void SetUp() override {
    SafeTraceTest::SetUp();
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      peer.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    peer.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    peer.Livro(true);
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(peer.Porta()) + "' where codigo_empresa = 1");
    // The demo's buildable NF-e of company 1 goes on the traced load, as the head office's invoice.
    id = Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and numero_documento = 8101")
             .asText();
    ASSERT_FALSE(id.empty());
    // Situation 'D' makes the invoice sendable again, and its new load ties it to the traced
    // orders. A successful NF-e send turns it into 'A'.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1, tipo_documento = 1, sequencial_romaneio = " +
         romaneio + " where id_nota_fiscal = " + id);
    // Links the head office's order to the invoice, so the page reaches the order through a real
    // document.
    Exec("update tavro_mat.nota_saida set id_nota_fiscal = " + id + " where sequencial_pedido = " + matriz);
    Sync();
  }
  // The romaneio page of company 1 on the traced load, its NF-e ticked; `passo` acts.
  void Pagina(std::function<void(TF_eDoc&)> passo) {
    // Opens the page on the traced load, ticks the test's invoice and runs passo while the form is
    // open. Checks on the form belong inside passo, and checks on the database can follow after
    // the call.
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + romaneio + ")");
    // Proves that the page opened. If it did not, passo would not run, and the checks inside it
    // would be skipped without a failure.
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      aberto = true;
      auto& f = static_cast<TF_eDoc&>(form);
      // Moves the cursor to the invoice and reports when it is not listed. Edit works on the
      // current row, so the position must be right before it.
      EXPECT_TRUE(f.Q_Romaneio->Locate("ID_NOTA_FISCAL", std::stoi(id)));
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
      f.Q_Romaneio->Post();
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    EXPECT_TRUE(aberto);
  }
  static QStringList Log(TF_eDoc& f) { return f.RichProgresso->Lines()->ToQStringList(); }
  FakeEdocServer peer;
  std::string id;
};

// The invoice goes first and the traceability follows from the same click; its start and result
// must stand on neighbouring lines of the page's log.
TEST_F(SafeTraceRoadTest, EnviaSendsTheTracedOrdersAfterTheLot) {
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const std::string texto = log.join("\n").toStdString();
    EXPECT_FALSE(log.join("\n").contains("Função ainda não instalada.")) << texto;
    const int inicio = int(log.indexOf(QString::fromStdString("Iniciando o envio do XML da Safe Trace... Romaneio: " + romaneio)));
    // An ASSERT inside the step ends the step alone; the checks after Pagina still run.
    ASSERT_GE(inicio, 0) << texto;
    // value returns an empty text when the index is past the end, so a log that stops at the start
    // line fails the comparison instead of reading out of range.
    EXPECT_EQ(log.value(inicio + 1), "Envio do XML Concluído!") << texto;
    EXPECT_EQ(f.RichProgresso->LineColor(inicio + 1), clGreen);
    ui::testing::picture(f, "safetrace_envio_concluido");
  });
  const auto chamadas = servico.Chamadas();
  ASSERT_EQ(chamadas.size(), 2u);
  // The head office's order must arrive before the branch's, matching the order in which the
  // builder lists them.
  EXPECT_TRUE(chamadas[0].documento.contains(QByteArray("<numeroPedido>") + QByteArray::fromStdString(matriz)));
  EXPECT_TRUE(chamadas[1].documento.contains(QByteArray("<numeroPedido>") + QByteArray::fromStdString(filial)));
  EXPECT_EQ(Carga("situacao || '|' || to_char(data_envio, 'dd/mm/yyyy') || '|' || usuario_envio"),
            "E|15/01/2026|" + Scalar("select user from dual").asText());
}

// The two sends are independent: a refused traceability document must not hold back or undo the
// invoice, which still ends as 'A'.
TEST_F(SafeTraceRoadTest, ARefusalLeavesTheLoadPendingAndTheNFeSendGoesOn) {
  servico.Responder("FALHA: documento rejeitado");
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const int inicio = int(log.indexOf(QString::fromStdString("Iniciando o envio do XML da Safe Trace... Romaneio: " + romaneio)));
    ASSERT_GE(inicio, 0) << log.join("\n").toStdString();
    // Only the lines from the start of the traceability send onwards are searched, and the
    // sentence of success must not be among them.
    EXPECT_FALSE(log.mid(inicio).contains("Envio do XML Concluído!"));
  });
  EXPECT_EQ(Carga("situacao"), "P");
  EXPECT_EQ(Notificacoes("destinatario || '|' || enviado"), "rastreabilidade@frigorificodemo.com.br|0");
  EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id).asText(), "A");
}

// Over TLS from the manager: through the integrations' authority the load is sent, its stored
// document with the zone alone in the dates it lacks; without the setting it stays pending.
TEST_F(SafeTraceRoadTest, EnviaReachesTheServiceOverTlsThroughTheIntegrationsAuthority) {
  tavrotest::FakeSafeTrace seguro(true);
  Exec("update tavro_ven.parametros set url_safe_trace = '" + seguro.Endereco() + "' where codigo_empresa = 1");
  // Takes away the boning and slaughter dates, so that the document stored at the end shows how
  // missing dates look after the whole way through the page.
  Exec("update tavro_pcp.lote_entrada set data_producao = null where numero_caixa is not null");
  Exec("update tavro_pec.lote_abate set data = null");
  const QByteArray antes = qgetenv("TAVRO_INTEGRACOES_CA");
  // The first attempt must run without an authority, even if the environment of the test run has
  // one set.
  qunsetenv("TAVRO_INTEGRACOES_CA");
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    EXPECT_FALSE(log.contains("Envio do XML Concluído!")) << log.join("\n").toStdString();
  });
  // The manager's log keeps quiet about it; the pending load's notice carries the library's text.
  EXPECT_NE(Notificacoes("mensagem").find("Resposta: FALHA na comunicação com o serviço Safe Trace: "), std::string::npos)
      << Notificacoes("mensagem");
  EXPECT_TRUE(seguro.Chamadas().empty());
  EXPECT_EQ(Carga("situacao"), "P");
  // The NF-e went already; the romaneio page sends the traceability again.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + id);
  // From here on the service's own certificate is the authority; nothing else changes between the
  // failed attempt and the good one.
  qputenv("TAVRO_INTEGRACOES_CA", QByteArray::fromStdString(seguro.CertificadoPem()));
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("Envio do XML Concluído!")) << log.join("\n").toStdString();
  });
  // The environment belongs to the whole process, so the old value is put back, or the variable
  // removed when there was none.
  if (antes.isNull()) qunsetenv("TAVRO_INTEGRACOES_CA");
  else qputenv("TAVRO_INTEGRACOES_CA", antes);
  // One call per order, both from the second attempt, since the first was found to have left none.
  EXPECT_EQ(seguro.Chamadas().size(), 2u);
  EXPECT_EQ(Carga("situacao"), "E");
  const std::string documento =
      Scalar("select xml_remessa from tavro_ven.safetrace_pedido where sequencial_pedido = " + matriz).asText();
  // The stored document is read, not the one the service received, to show that what is kept
  // carries the zone alone too.
  EXPECT_NE(documento.find("<dataDesossa> UTC</dataDesossa>"), std::string::npos) << documento;
  EXPECT_NE(documento.find("<dataAbate> UTC</dataAbate>"), std::string::npos) << documento;
}

}  // namespace
