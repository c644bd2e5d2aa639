// The older SOAP trip integration: the contract's registration and presence rules, the
// envelopes the peer receives, the readable copies, the send and cancel with what they store,
// and the document-server manager's romaneio page driving them; against the scripted SOAP
// peer on 127.0.0.1 and the demo database.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/soap_viagem/MonitoramentoViagem.h"
#include "module/integrations/soap_viagem/ObjetoXML.h"
#include "module/integrations/soap_viagem/RotasVisiLog.h"
#include "module/integrations/soap_viagem/SiviraFullWebService.h"
#include "platform/data/DBTables.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/FakeSiviraFull.h"
#include "support/ZonaHost.h"

namespace {

// The installation's namespace is the fake peer's, set before the contract is first built.
const char* const kNamespaceSivira = "http://127.0.0.1:8095/sivirafull/Service.asmx";
// This initialiser runs while the program loads, before main and so before the first test.
// kNamespaceDefinido keeps qputenv's result, and WithoutTheNamespaceNothingIsSentOrStored asserts
// it.
const bool kNamespaceDefinido = qputenv("TAVRO_SIVIRAFULL_NAMESPACE", kNamespaceSivira);

using net::soap::TRemotable;
using soapviagem::TServico;
using tavrotest::FakeEdocServer;
using tavrotest::FakeSiviraFull;
using tavrotest::RoteiroSivira;
using ui::testing::ModalScript;

// The golden files beside this source; __FILE__ may be relative to the build folder.
QString CaminhoViagem(const char* nome) {
  // A relative __FILE__ is resolved against the folder above the executable's own. An absolute one
  // passes through, because QDir::filePath returns absolute names unchanged.
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// With TAVRO_GOLDEN_DUMP set the file is written instead.
void GoldenViagem(const char* nome, const QString& texto) {
  // The ASSERTs here leave this helper and not the test that called it, so the caller goes on
  // after a golden file that cannot be opened. The name is streamed into each failure to tell the
  // files apart.
  QFile f(CaminhoViagem(nome));
  // The dump writes the text and returns before the comparison, so a run with the variable set
  // proves nothing about the content. Run again without it to compare.
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << nome;
    f.write(texto.toUtf8());
    return;
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  // Both sides are compared as UTF-8 std::string, so a failure prints readable text and every byte
  // counts, line ends included.
  EXPECT_EQ(texto.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << nome;
}

// The workstation in Mato Grosso do Sul: the copies show the trip's instants at -04:00.
struct FusoMS {
  // TZ belongs to the whole process. The old value is copied into a string before setenv, which
  // may invalidate the pointer getenv returned, and tzset makes the C library read the new zone.
  FusoMS() {
    const char* tz = std::getenv("TZ");
    antes = tz ? tz : "";
    tinha = tz != nullptr;
    setenv("TZ", "America/Campo_Grande", 1);
    tzset();
  }
  // An unset TZ is not the same as an empty one, so `tinha` decides between restoring the text and
  // removing the variable. Without the second tzset the C library could go on converting at -04:00
  // in later tests.
  ~FusoMS() {
    if (tinha) setenv("TZ", antes.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string antes;
  bool tinha = false;
};

// ---------------------------------------------------------------------------- the contract

TEST(SiviraFullContrato, RegistersTheInterfacesTheirActionsTypesAndArrays) {
  // The lookups below read a global registry. Registering here lets the test run alone or in any
  // order.
  soapviagem::RegistrarSiviraFull();
  soapviagem::RegistrarRotasVisiLog();
  const auto& reg = net::soap::Registro::Global();
  const std::string ns = soapviagem::NamespaceSiviraFull().toStdString();
  EXPECT_EQ(ns, "http://127.0.0.1:8095/sivirafull/Service.asmx");
  const net::soap::Interface* soap = reg.AcharInterface("SiviraFullWebServiceSoap");
  ASSERT_NE(soap, nullptr);
  EXPECT_EQ(soap->ns, ns);
  EXPECT_EQ(soap->codificacao, "utf-8");
  EXPECT_TRUE(soap->documento);
  EXPECT_EQ(soap->Acao("ImportarViagem"), ns + "/ImportarViagem");
  // The vectors are compared in order, so an operation that is added, dropped or moved in the
  // registration fails here.
  EXPECT_EQ(soap->operacoes,
            (std::vector<std::string>{"sgrImportarProgramacao", "sgrAdicionarProgramacao", "sgrCancelaProgramacao",
                                      "sgrEditarProgramacao", "sgrRetornaReservasCliente", "Autenticar", "ImportarViagem",
                                      "ImportarVendedor", "ImportarGerente", "ImportarSupervisor", "ImportarPromotor",
                                      "ImportarMotorista", "GravarLog", "ImportarCliente", "ImportarTransportadora",
                                      "ImportarProduto", "RetornarViagemDevolucao", "CancelarViagem", "ConsultaIndicadores",
                                      "ImportarRoteiroViagem", "RetornarAnomalias", "RetornarNFsEntregues",
                                      "RetornarStatusVeiculo", "ConsultarPlacaDisponivel", "ImportarViagemFaturada",
                                      "ImportarViagemPlanejada", "CancelarViagemPlanejada"}));
  // The two plain HTTP interfaces hold a smaller set of operations and no SOAP action: Acao gives
  // an empty text for them, where the SOAP interface gives the namespace, a slash and the
  // operation.
  for (const char* http : {"SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"}) {
    const net::soap::Interface* i = reg.AcharInterface(http);
    ASSERT_NE(i, nullptr) << http;
    EXPECT_EQ(i->operacoes.size(), 11u);
    EXPECT_EQ(i->Acao("CancelarViagem"), "");
    EXPECT_EQ(i->ns, ns);
  }
  const net::soap::Interface* rotas = reg.AcharInterface("VisiLog_Rotas_PRO_WSSoap");
  ASSERT_NE(rotas, nullptr);
  EXPECT_EQ(rotas->Acao("getRotas"), "http://tempuri.org/getRotas");
  // Every type under its wire name in the namespace; the classes with a trailing 2 travel without it.
  const struct {
    const char *classe, *xml;
    std::size_t campos;
  } tipos[] = {{"Viagem", "Viagem", 32},       {"Entrega", "Entrega", 21},
               {"NotaFiscal", "NotaFiscal", 37}, {"Item", "Item", 15},
               {"Retorno2", "Retorno", 3},     {"Retorno", "Retorno", 3},
               {"StatusVeiculo2", "StatusVeiculo", 3}, {"sgrCancelaProgramacaoResult2", "sgrCancelaProgramacaoResult", 2},
               {"Table1", "Table1", 24},       {"ViagemPlanejada", "ViagemPlanejada", 24},
               {"Motorista", "Motorista", 24}, {"Transportadora", "Transportadora", 20},
               {"ItemDevolucao", "ItemDevolucao", 8}, {"CoordenadaRoteiro", "CoordenadaRoteiro", 3}};
  for (const auto& t : tipos) {
    SCOPED_TRACE(t.classe);
    const net::soap::Classe* c = reg.AcharClasse(t.classe);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->NomeXml(), t.xml);
    EXPECT_EQ(c->ns, ns);
    EXPECT_EQ(c->Todos().size(), t.campos);
  }
  // The registry does not know a request wrapper under this name, so looking it up gives null and
  // not a class.
  EXPECT_EQ(reg.AcharClasse("ImportarViagem#pedido"), nullptr);
  const struct {
    // The key of the list, its name on the wire and the registered name of its item type. The
    // trailing 2 is dropped for lists as it is for classes.
    const char *lista, *xml, *item;
  } listas[] = {{"ArrayOfEntrega", "ArrayOfEntrega", "Entrega"},
                {"ArrayOfAnomalia2", "ArrayOfAnomalia", "Anomalia"},
                {"ArrayOfNotaEntregue2", "ArrayOfNotaEntregue", "NotaEntregue"},
                {"ArrayOfRetornoDevolucao2", "ArrayOfRetornoDevolucao", "RetornoDevolucao"},
                {"ArrayOfTable1", "ArrayOfTable1", "Table1"}};
  for (const auto& l : listas) {
    const net::soap::TipoLista* t = reg.AcharLista(l.lista);
    ASSERT_NE(t, nullptr) << l.lista;
    EXPECT_EQ(t->nomeXml, l.xml);
    EXPECT_EQ(t->item->nome, l.item);
  }
  // Item names registered for list fields.
  const auto& anomalia = soapviagem::ClasseSiviraFull("Anomalia");
  EXPECT_EQ(anomalia.Todos()[std::size_t(anomalia.Indice("ItensDevolvidos"))].campo->item, "ItemAnomalia");
  const auto& reservas = soapviagem::ClasseSiviraFull("sgrRetornaReservasCliente");
  EXPECT_EQ(reservas.Todos()[0].campo->item, "Table1");
}

// An empty address selects the built-in one, which is the namespace itself. The first two calls
// share one client, so the second also shows that binding again replaces the address set before.
TEST(SiviraFullContrato, TheFactoryBindsTheGivenOrTheBuiltInAddress) {
  net::soap::TSoapCliente cliente;
  soapviagem::GetSiviraFullWebServiceSoap(false, {}, &cliente);
  EXPECT_EQ(cliente.URL(), "http://127.0.0.1:8095/sivirafull/Service.asmx");
  EXPECT_EQ(cliente.WSDLLocation(), "");
  soapviagem::GetSiviraFullWebServiceSoap(false, "http://127.0.0.1:1/x.asmx", &cliente);
  EXPECT_EQ(cliente.URL(), "http://127.0.0.1:1/x.asmx");
  net::soap::TSoapCliente wsdl;
  // With the WSDL flag the client gets a location instead, the built-in address followed by ?WSDL,
  // together with the service and port names to look up in it.
  soapviagem::GetSiviraFullWebServiceSoap(true, {}, &wsdl);
  EXPECT_EQ(wsdl.WSDLLocation(), "http://127.0.0.1:8095/sivirafull/Service.asmx?WSDL");
  EXPECT_EQ(wsdl.Servico(), "SiviraFullWebService");
  EXPECT_EQ(wsdl.Porta(), "SiviraFullWebServiceSoap12");
}

// Presence as the tables say, on the wire: an optional text unset is absent, set empty is an
// empty element; a nillable decimal or date without value is nil, a nillable integer 0; a
// list assigned empty is an empty element, one never assigned absent; an unsigned byte of
// 256 is 0; text is escaped; elements keep the table's order.
TEST(SiviraFullContrato, ThePeerReceivesWhatThePresenceRulesWrite) {
  // The SOAP fake is built on the peer, so the peer is declared first and is destroyed last.
  FakeEdocServer peer;
  FakeSiviraFull sivira(peer);
  auto servico = soapviagem::GetSiviraFullWebServiceSoap(false, QString::fromStdString(sivira.Endereco()));
  soapviagem::TObjeto v = soapviagem::Criar("Viagem");
  // CNPJUnidade is set to an empty text and Identificador is left alone: the first must appear as
  // an empty element, the second must not appear at all.
  v->SetTexto("CNPJUnidade", "");
  v->SetTexto("Observacoes", "Manter < 4 °C & seco");
  soapviagem::TObjeto e = soapviagem::Criar("Entrega");
  soapviagem::TObjeto nf = soapviagem::Criar("NotaFiscal");
  soapviagem::TObjeto it = soapviagem::Criar("Item");
  it->SetInteiro("Sequencia", 256);
  soapviagem::TLista itens;
  // The trip is built from the inside out, because each SetLista takes over the list and the
  // objects in it. After a move the local pointer is empty, so a field must be set before its
  // object is moved.
  itens.push_back(std::move(it));
  nf->SetLista("Itens", std::move(itens));
  soapviagem::TLista nfs;
  nfs.push_back(std::move(nf));
  e->SetLista("NotasFiscais", std::move(nfs));
  soapviagem::TLista entregas;
  entregas.push_back(std::move(e));
  entregas.push_back(soapviagem::Criar("Entrega"));
  v->SetLista("Entregas", std::move(entregas));
  // The call gets a bare pointer and the test keeps the trip. 4711 is what the fake answers while
  // no script has been set.
  const soapviagem::TObjeto r = servico->ImportarViagem("login", "s3nha", v.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Inteiro("Id"), 4711);
  ASSERT_EQ(sivira.Envelopes().size(), 1u);
  const std::string env = sivira.Envelopes()[0];
  const auto tem = [&](const std::string& t) { return env.find(t) != std::string::npos; };
  // The expected pieces are runs of neighbouring elements, so they check order too: an element
  // written between two of them breaks the match.
  EXPECT_TRUE(tem("<Login>login</Login><Senha>s3nha</Senha><Viagem><EstimativaInicio xsi:nil=\"true\"/>"
                  "<EstimativaFim xsi:nil=\"true\"/><IdCliente>0</IdCliente>")) << env;
  // The pattern has no closing bracket, so it would find the element in any form: filled, empty or
  // nil.
  EXPECT_FALSE(tem("<Identificador")) << env;
  EXPECT_TRUE(tem("<IdUnidade>0</IdUnidade><CNPJUnidade/><IdCooperativa>0</IdCooperativa>")) << env;
  EXPECT_TRUE(tem("<Observacoes>Manter &lt; 4 °C &amp; seco</Observacoes>")) << env;
  EXPECT_TRUE(tem("<Peso xsi:nil=\"true\"/><Valor xsi:nil=\"true\"/><Cubagem xsi:nil=\"true\"/>"
                  "<ViagemPrioritaria>0</ViagemPrioritaria><Entregas><Entrega><Sequencia>0</Sequencia>")) << env;
  // This one line shows two rules: the 256 set above has wrapped to 0, and the quantity that was
  // never set is nil.
  EXPECT_TRUE(tem("<Item><Sequencia>0</Sequencia><Quantidade xsi:nil=\"true\"/>")) << env;
  EXPECT_TRUE(tem("<Itens><Item>")) << env;
  // The second delivery never had its invoices assigned: no NotasFiscais at all.
  const std::string segunda = env.substr(env.rfind("<Entrega>"));
  // The text searched begins at the last <Entrega>. The bracket in that pattern keeps the list's
  // own <Entregas> tag from matching, so this is the second delivery up to the end of the
  // envelope.
  EXPECT_EQ(segunda.find("NotasFiscais"), std::string::npos) << segunda;
  EXPECT_TRUE(tem("<QtdCaixas>0</QtdCaixas><PossuiOrdemEspecial>false</PossuiOrdemEspecial>"
                  "<InicioCarregamento xsi:nil=\"true\"/>")) << env;
  // An empty list assigned: an empty element.
  soapviagem::TObjeto vazia = soapviagem::Criar("Viagem");
  // The braces make an empty list, and assigning it is what counts: the second delivery above,
  // whose invoices were never assigned, has no list element at all.
  vazia->SetLista("Entregas", {});
  servico->ImportarViagem("login", "s3nha", vazia.get());
  EXPECT_NE(sivira.Envelopes().back().find("<Entregas/>"), std::string::npos) << sivira.Envelopes().back();
  const auto chamadas = sivira.Chamadas();
  ASSERT_EQ(chamadas.size(), 2u);
  // The fake counts over the whole first trip: two deliveries, and one item, which sits in the
  // first delivery's invoice.
  EXPECT_EQ(chamadas[0].entregas, 2);
  EXPECT_EQ(chamadas[0].itens, 1);
}

// Three ways a call can fail reach the caller as an Exception with a readable text: a SOAP fault,
// an answer that comes too late and an answer that is not XML.
TEST(SiviraFullContrato, AFaultAndATimeOutRaiseTheirTexts) {
  FakeEdocServer peer;
  FakeSiviraFull sivira(peer);
  net::soap::TSoapCliente cliente;
  // The client is set up here and handed to the factory so that the service uses its 600 ms limit.
  // The second case delays the answer by 1500 ms, well past that limit.
  cliente.Http().setTimeout(std::chrono::milliseconds(600));
  auto servico = soapviagem::GetSiviraFullWebServiceSoap(false, QString::fromStdString(sivira.Endereco()), &cliente);
  const soapviagem::TObjeto v = soapviagem::Criar("Viagem");
  const struct {
    // A script holds the mode, the id to answer, the text and the delay, in that order.
    RoteiroSivira roteiro;
    const char* erro;
  } casos[] = {
      {{RoteiroSivira::Modo::Falha, 0, "Login ou senha inválidos", {}}, "Login ou senha inválidos"},
      {{RoteiroSivira::Modo::Aceitar, 1, "ok", std::chrono::milliseconds(1500)}, "Tempo esgotado ao aguardar o servidor"},
      {{RoteiroSivira::Modo::Lixo, 0, "", {}}, "Resposta do serviço não é XML válido."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.erro);
    sivira.Roteiro(c.roteiro);
    try {
      servico->CancelarViagem("login", "s", 10, "77", "", "12");
      // Reached when the call returns normally. Without it a failure that raised nothing would let
      // the case pass.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // rfind with position 0 is a test for the beginning, so the message may carry more detail
      // after the expected words.
      EXPECT_EQ(e.Message().toStdString().rfind(c.erro, 0), 0u) << e.Message().toStdString();
      // The user name sent must not show up in the message. The search minds case, so the fault's
      // own text, which begins with a capital "Login", does not trip it.
      EXPECT_EQ(e.Message().indexOf("login"), -1);
    }
  }
}

// ---------------------------------------------------------------------------- the copies

TEST(ObjetoXML, TheTraceabilityWalkUsesItsOwnListsAndDropsTheWrapper) {
  using net::soap::Campo;
  using net::soap::Classe;
  using net::soap::Presenca;
  using net::soap::Tipo;
  // These descriptions are written by hand and do not come from the registry. A field points to
  // the class of its object or list items by address, so `lote` and `caixa` are declared before
  // the classes that use them and must outlive the objects built from them.
  Classe lote{"loteDesossa", "", "", nullptr, {{"inter", Tipo::Texto, Presenca::Opcional, nullptr, ""}}, {}};
  Classe caixa{"caixa", "", "", nullptr,
               {{"codigoArquivo", Tipo::Int32, Presenca::Obrigatorio, nullptr, ""},
                {"codigoProduto", Tipo::Int64, Presenca::Obrigatorio, nullptr, ""},
                {"loteDesossa", Tipo::Objeto, Presenca::Opcional, &lote, ""}},
               {}};
  // Of the three lists, `entradas` is never assigned, `caixas` is filled and expanded, and
  // `outras` is filled but unknown to the walk, which therefore writes it as an empty element.
  Classe pedido{"pedido", "", "", nullptr,
                {{"numeroPedido", Tipo::Texto, Presenca::Opcional, nullptr, ""},
                 {"entradas", Tipo::Lista, Presenca::Opcional, &caixa, ""},
                 {"caixas", Tipo::Lista, Presenca::Opcional, &caixa, ""},
                 {"outras", Tipo::Lista, Presenca::Opcional, &caixa, ""}},
                {}};
  Classe romaneio{"romaneio", "", "", nullptr, {{"pedidos", Tipo::Lista, Presenca::Opcional, &pedido, ""}}, {}};
  TRemotable vazio(romaneio);
  // The wrapper's own name, romaneio, does not appear: its list becomes the root element, present
  // even though it was never assigned.
  EXPECT_EQ(soapviagem::GerarXMLSafeTrace(vazio), "<?xml version=\"1.0\"?>\n<pedidos/>");
  auto p = std::make_unique<TRemotable>(pedido);
  p->SetTexto("numeroPedido", "A&B");
  soapviagem::TLista caixas;
  caixas.push_back(std::make_unique<TRemotable>(caixa));
  caixas.back()->SetInteiro("codigoArquivo", 2);
  // The product code is above what 32 bits can hold, so it proves the Int64 path. A narrower
  // conversion would change its digits in the copy.
  caixas.back()->SetInteiro("codigoProduto", 7891234567895);
  // The second box gets no numbers and must show 0 for both. It carries a lot, while the first
  // box, without one, must show an empty loteDesossa element.
  caixas.push_back(std::make_unique<TRemotable>(caixa));
  auto l = std::make_unique<TRemotable>(lote);
  l->SetTexto("inter", "2026-01-10 UTC");
  caixas.back()->SetObjeto("loteDesossa", std::move(l));
  p->SetLista("caixas", std::move(caixas));
  soapviagem::TLista outras;
  outras.push_back(std::make_unique<TRemotable>(caixa));
  // `outras` really holds a box, so the empty element expected below comes from the walk and not
  // from missing data.
  p->SetLista("outras", std::move(outras));
  EXPECT_EQ(soapviagem::GerarXMLSafeTrace(*p),
            "<?xml version=\"1.0\"?>\n<pedido><numeroPedido>A&amp;B</numeroPedido><entradas/><caixas><caixa>"
            "<codigoArquivo>2</codigoArquivo><codigoProduto>7891234567895</codigoProduto><loteDesossa/></caixa>"
            "<caixa><codigoArquivo>0</codigoArquivo><codigoProduto>0</codigoProduto><loteDesossa><inter>2026-01-10 UTC"
            "</inter></loteDesossa></caixa></caixas><outras/></pedido>");
  TRemotable r(romaneio);
  soapviagem::TLista pedidos;
  // An order with nothing set still shows its text and its three lists as empty elements. This is
  // where the readable copy differs from the envelope, which leaves out what was never set.
  pedidos.push_back(std::make_unique<TRemotable>(pedido));
  r.SetLista("pedidos", std::move(pedidos));
  EXPECT_EQ(soapviagem::GerarXMLSafeTrace(r),
            "<?xml version=\"1.0\"?>\n<pedidos><pedido><numeroPedido/><entradas/><caixas/><outras/></pedido></pedidos>");
  // The trip walk does not know these lists: they stay empty.
  const QString copia = soapviagem::GerarXMLMonitoramento(*p, "u", "s", TServico::ImportarViagem, false, "urn:x");
  // The two walks also write empty elements differently: this one has a space before the slash and
  // the traceability walk has none. Expected texts cannot be shared between them.
  EXPECT_TRUE(copia.contains("<caixas />")) << copia.toStdString();
}

// ---------------------------------------------------------------------------- on the demo

class SoapViagemTest : public entrytest::ModuleTest {
protected:
  // The base fixture and the demo data come first, since the later statements change rows of that
  // data.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The line of suite/database/README.md, with the test's peer.
    Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'R', web_service_url = '" +
         sivira.Endereco() + "' where codigo_empresa = 1");
    // The two loads are found by description, so no test depends on their numbers. The numbers are
    // kept as text because they are mostly joined into SQL.
    mestre = Scalar("select sequencial_romaneio from tavro_ven.romaneio where descricao = 'Viagem monitorada: carga mestre'")
                 .asText();
    transbordo = Scalar("select sequencial_romaneio from tavro_ven.romaneio where descricao = "
                        "'Viagem monitorada: transbordo'").asText();
    // An empty number would turn the statements built from it into invalid SQL, so the set-up
    // stops here.
    ASSERT_FALSE(mestre.empty());
    // The server's clock at the demo's day, 10:00.
    db->setClock([] { return double(EncodeDateTime(2026, 1, 15, 10, 0, 0, 0)); });
    Sync();
    RegistraIntegracoes();
    // Message boxes go to the test's script, where expectBox gives the answer in advance.
    ui::SetBoxService(&ui.script());
    // The separator is a global and the trip's decimals are written with a point. Starting from a
    // comma lets Enviar and Cancelar check that it is still a comma after each call, the failing
    // ones included.
    FormatSettings.DecimalSeparator = u',';
  }
  void TearDown() override {
    // The form goes before the base fixture is torn down. Deleting a null pointer does nothing, so
    // tests that never open the page need no check.
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // `coluna` is pasted into the select, so callers may pass any SQL expression, such as several
  // columns joined or wrapped in nvl. The row read is the master load's, not the transhipment's.
  std::string Romaneio(const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_ven.romaneio where sequencial_romaneio = " + mestre).asText();
  }
  // Copies name the configured address, whose port is the peer's.
  QString SemPorta(QString t) const {
    // The text is taken by value, so replace works on a copy and the caller's text keeps the real
    // port.
    return t.replace(QString::fromStdString(peer.Base()), QStringLiteral("http://127.0.0.1:PORTA"));
  }
  struct Envio {
    QString envio, retorno, mensagem;
    // -2 is a starting value that no test expects back. A -1 or a 0 found later was therefore
    // written by the routine and not left over from here.
    int protocolo = -2;
  };
  // Sends the master load's trip and gathers the four outputs: the request copy, the answer copy,
  // the protocol and the message. It judges only the decimal separator. A failed send shows in the
  // message and the protocol, which the tests check.
  Envio Enviar(bool gravar = true, int empresa = 1) {
    Envio e;
    soapviagem::EnviarViagemMonitoramento(e.envio, e.retorno, e.protocolo, empresa, std::stod(mestre), gravar, e.mensagem);
    EXPECT_EQ(FormatSettings.DecimalSeparator, u',');
    return e;
  }
  // The default id is the protocol the fake gives when no script is set, so a cancel after a plain
  // send quotes the trip just accepted. `envio` stays empty, as the cancel routine has no such
  // output.
  Envio Cancelar(const QString& identificador, int id = 4711) {
    Envio e;
    soapviagem::CancelarViagemMonitoramento(id, identificador, QString(), 1, e.retorno, e.protocolo, true, e.mensagem);
    EXPECT_EQ(FormatSettings.DecimalSeparator, u',');
    return e;
  }
  // Builds the trip from the database without sending it, so tests can look at single fields. Each
  // call reads the rows again, so a changed row shows in the next trip.
  soapviagem::TObjeto Viagem() {
    soapviagem::TObjeto v = soapviagem::Criar("Viagem");
    soapviagem::MontarViagemMonitoramento(*v, std::stod(mestre));
    return v;
  }

  // Members are built in the order they are declared, and `sivira` needs the peer already there.
  FakeEdocServer peer;
  FakeSiviraFull sivira{peer};
  std::string mestre, transbordo;
  ui::testing::ScriptedUi ui;
};

TEST_F(SoapViagemTest, TheEnvelopesOfBothCallsAsThePeerReceivesThem) {
  tavrotest::ZonaHost utc("UTC");  // the golden's instants are the stored wall times
  Enviar();
  Cancelar(QString::fromStdString(mestre));
  // The envelopes are kept in order of arrival: the import at 0 and the cancel at 1.
  const auto envelopes = sivira.Envelopes();
  ASSERT_EQ(envelopes.size(), 2u);
  GoldenViagem("envelope_importar_viagem.xml", QString::fromStdString(envelopes[0]));
  GoldenViagem("envelope_cancelar_viagem.xml", QString::fromStdString(envelopes[1]));
  const auto ch = sivira.Chamadas();
  ASSERT_EQ(ch.size(), 2u);
  EXPECT_EQ(ch[0].login, "demo");
  EXPECT_EQ(ch[0].identificador, mestre);
  // The cancel refers to the trip by the id the service gave when it accepted it.
  EXPECT_EQ(ch[1].idViagem, "4711");
  EXPECT_EQ(ch[1].anomalia, "12");
  // The action names the operation in the installation's namespace.
  for (const auto& p : peer.Pedidos()) EXPECT_EQ(p.cabecalho("Content-Type"), "text/xml; charset=utf-8");
  // The action travels inside double quotes, which are part of the header's value.
  EXPECT_EQ(peer.Pedidos()[0].cabecalho("SOAPAction"), "\"http://127.0.0.1:8095/sivirafull/Service.asmx/ImportarViagem\"");
  EXPECT_EQ(peer.Pedidos()[1].cabecalho("SOAPAction"), "\"http://127.0.0.1:8095/sivirafull/Service.asmx/CancelarViagem\"");
}

TEST_F(SoapViagemTest, TheCopiesOfRequestAndAnswersWithoutThePassword) {
  // The zone must change before the send, because the request copy and the envelope are both made
  // during it.
  FusoMS fuso;
  const Envio e = Enviar();
  EXPECT_EQ(e.mensagem, "4711 - Viagem importada com sucesso");
  GoldenViagem("copia_importar_viagem.xml", SemPorta(e.envio));
  GoldenViagem("copia_importar_viagem_resposta.xml", SemPorta(e.retorno));
  // The envelope carries the estimate (08:00 of the workstation) as its instant in UTC; the
  // validity and production days stay the days they are.
  const std::string envelope = sivira.Envelopes().back();
  // 08:00 at -04:00 is 12:00 in UTC, hence the Z time here. The validity below is a plain day and
  // stays at 00:00: shifting it as well would give 04:00.
  EXPECT_NE(envelope.find("<EstimativaInicio>2026-01-16T12:00:00Z</EstimativaInicio>"), std::string::npos) << envelope;
  EXPECT_NE(envelope.find("<ValidoAte>2026-02-24T00:00:00Z</ValidoAte>"), std::string::npos) << envelope;
  EXPECT_FALSE(e.envio.contains("demo-sivira"));
  // The password's element stays in the copy and only its content is left out, so the copy keeps
  // the shape of the request.
  EXPECT_TRUE(e.envio.contains("<Senha />"));
  const Envio c = Cancelar(QString::fromStdString(mestre));
  GoldenViagem("copia_cancelar_viagem_resposta.xml", SemPorta(c.retorno));
  // A header that cannot be joined (the company's postal code unknown) sends the empty trip:
  // its texts empty, its numbers 0, its dates and decimals without value empty.
  Exec("delete from tavro_fin.cep");
  const Envio vazia = Enviar(false);
  EXPECT_EQ(vazia.protocolo, 4711);
  GoldenViagem("copia_viagem_vazia.xml", SemPorta(vazia.envio));
  // The peer accepts this trip too: an answer of 4711 does not show that the trip had deliveries
  // or even an identifier.
  EXPECT_EQ(sivira.Chamadas().back().entregas, 0);
  EXPECT_EQ(sivira.Chamadas().back().identificador, "");
}

TEST_F(SoapViagemTest, ATripWithoutDeliveriesHasAnEmptyListAndTheZeroDate) {
  // Invoices put in this state no longer count for the trip. The transhipment load is still there
  // but has nothing to deliver.
  Exec("update tavro_mat.nota_saida set situacao = 'G' where sequencial_romaneio = " + transbordo);
  soapviagem::TObjeto v = Viagem();
  // Being assigned and being empty are checked apart, because an unassigned list would leave no
  // element on the wire.
  EXPECT_TRUE(v->Atribuido("Entregas"));
  EXPECT_TRUE(v->Lista("Entregas").empty());
  EXPECT_EQ(double(v->Data("EstimativaInicio")->utc), 0);
  // The value is formatted with one decimal even when it is zero. The weight of a trip without a
  // weighing is plain "0" in another test, so the two zeros are not written alike.
  EXPECT_EQ(v->Decimal("Valor"), QString("0.0"));
  const QString copia = soapviagem::GerarXMLMonitoramento(*v, "demo", "x", TServico::ImportarViagem, false, "urn:x");
  EXPECT_TRUE(copia.contains("<Entregas />")) << copia.toStdString();
}

TEST_F(SoapViagemTest, TheSettingsAreCheckedInOrderAndNothingIsSentOrStored) {
  const struct {
    // `ajuste` is laid over complete settings. The rows that clear two settings fix the order of
    // the checks: without address and user the address is named, without user and password the
    // user is.
    const char* ajuste;
    const char* mensagem;
  } casos[] = {
      {"utiliza_monitoramento_viagem = 0", ""},
      {"layout_integracao = 'X'", ""},
      {"web_service_url = null, web_service_usuario = null", "URL do webservice não está parametrizado!"},
      {"web_service_usuario = null, web_service_senha = null", "O Usuário do webservice não está parametrizado!"},
      {"web_service_senha = null", "A Senha do webservice não está parametrizado!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ajuste);
    // Each round begins from complete settings, so an earlier round's change cannot cause this
    // round's message.
    Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'R', web_service_url = '" +
         sivira.Endereco() + "', web_service_usuario = 'demo', web_service_senha = 'demo-sivira' where codigo_empresa = 1");
    Exec(std::string("update tavro_ven.parametros set ") + c.ajuste + " where codigo_empresa = 1");
    const Envio e = Enviar();
    // With monitoring off or another layout the routine reports -1 and an empty message. A caller
    // can tell this from a missing setting only by the text.
    EXPECT_EQ(e.protocolo, -1);
    EXPECT_EQ(e.mensagem.toStdString(), c.mensagem);
    EXPECT_TRUE(e.envio.isEmpty());
    // The cancel goes through the same checks in the same order and gives the same texts.
    const Envio k = Cancelar(QString::fromStdString(mestre));
    EXPECT_EQ(k.protocolo, -1);
    EXPECT_EQ(k.mensagem.toStdString(), c.mensagem);
  }
  // A company without parameters is off.
  const Envio outra = Enviar(true, 77);
  EXPECT_EQ(outra.protocolo, -1);
  EXPECT_EQ(outra.mensagem, "");
  // Checked once after all the rounds: not one of the sends or cancels above reached the service.
  EXPECT_TRUE(sivira.Chamadas().empty());
  EXPECT_EQ(Romaneio("status_monitoramento"), "P");
  EXPECT_EQ(Romaneio("xml_envio_monitoramento"), "");
}

// The namespace is the service's own: unset, send and cancel fail naming it and nothing leaves.
TEST_F(SoapViagemTest, WithoutTheNamespaceNothingIsSentOrStored) {
  // Stops the test if the variable could not be set at start-up.
  ASSERT_TRUE(kNamespaceDefinido);
  // All the other settings are complete, so the namespace is the one thing lacking.
  Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'R', web_service_url = '" +
       sivira.Endereco() + "', web_service_usuario = 'demo', web_service_senha = 'demo-sivira' where codigo_empresa = 1");
  // The three columns are joined into one text, so a single comparison at the end shows a change
  // in any of them.
  const std::string antes = Romaneio("status_monitoramento || '|' || xml_envio_monitoramento || '|' || protocolo_envio_moni");
  qunsetenv("TAVRO_SIVIRAFULL_NAMESPACE");
  const Envio e = Enviar();
  const Envio k = Cancelar(QString::fromStdString(mestre));
  // The variable is put back before the first check, because later tests in this process need it.
  // The failure between the two lines shows that the namespace is looked up at the time of the
  // call.
  qputenv("TAVRO_SIVIRAFULL_NAMESPACE", kNamespaceSivira);
  const QString mensagem =
      "Falha no envio do XML. Erro: O namespace do serviço de monitoramento de viagens não está configurado "
      "(TAVRO_SIVIRAFULL_NAMESPACE).";
  EXPECT_EQ(e.mensagem, mensagem);
  EXPECT_EQ(k.mensagem, mensagem);
  EXPECT_TRUE(e.envio.isEmpty());
  // The peer's list takes in its HTTP requests and not just recognised SOAP calls, so this is the
  // wider check.
  EXPECT_TRUE(peer.Pedidos().empty());
  EXPECT_EQ(Romaneio("status_monitoramento || '|' || xml_envio_monitoramento || '|' || protocolo_envio_moni"), antes);
}

TEST_F(SoapViagemTest, TheTripIsBuiltFromTheTranshipmentLoadsDeliveriesInvoicesAndLots) {
  soapviagem::TObjeto v = Viagem();
  // The trip carries the master load's number, although its deliveries come from the transhipment
  // load.
  EXPECT_EQ(v->Texto("Identificador").toStdString(), mestre);
  EXPECT_EQ(v->Texto("Placa"), "QAZ1B23");
  EXPECT_EQ(v->Texto("Motorista"), "Pedro Almeida");
  EXPECT_EQ(v->Texto("FoneMotorista"), "(67) 99876-5432");
  EXPECT_EQ(v->Texto("Destino"), "CENTRO-OESTE");
  EXPECT_EQ(v->Texto("Tipo"), "REFRIGERADO");
  EXPECT_EQ(v->Inteiro("TemperaturaMinima"), -2);
  // The weighing's gross weight, not the invoices'.
  EXPECT_EQ(v->Decimal("Peso"), QString("18450.5"));
  // A with its place, B's two orders without one: two deliveries; B's 10.04 and 20.02 are 30.1.
  const auto& entregas = v->Lista("Entregas");
  ASSERT_EQ(entregas.size(), 2u);
  EXPECT_EQ(entregas[0]->Texto("Codigo"), "CD-NORTE");
  EXPECT_EQ(entregas[0]->Texto("Endereco"), "Rua das Palmeiras 45");
  // The total of 1530.62 less B's 30.06 leaves 1500.56 for A, shown with one decimal as 1500.6.
  EXPECT_EQ(entregas[0]->Decimal("Valor"), QString("1500.6"));
  EXPECT_EQ(entregas[1]->Lista("NotasFiscais").size(), 2u);
  // The sum is made first and rounded once: 10.04 + 20.02 = 30.06, shown as 30.1. Rounding each
  // invoice first would give 10.0 + 20.0 = 30.0.
  EXPECT_EQ(entregas[1]->Decimal("Valor"), QString("30.1"));
  EXPECT_EQ(entregas[1]->Decimal("Peso"), QString("15.1"));
  EXPECT_EQ(entregas[1]->Texto("Endereco"), "Av. Afonso Pena 1200");
  // The trip's value is the total formatted once (1530.62), not 1500.6 + 30.1.
  EXPECT_EQ(v->Decimal("Valor"), QString("1530.6"));
  // The lines of A's invoice: the boxed product with its lots, the quarter without.
  const auto& itens = entregas[0]->Lista("NotasFiscais")[0]->Lista("Itens");
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[0]->Inteiro("Sequencia"), 1);
  // Lots weigh 400 with TARA_TOTAL of one lot only: TARA1 8.5 + 400.
  EXPECT_EQ(itens[0]->Decimal("PesoTotalBruto"), QString("408.5"));
  // Whole days from the server's 10:00 to the earliest validity, truncated.
  EXPECT_EQ(itens[0]->Inteiro("DiasValidade"), 39);
  // No lot: the shipped gross weight (by gross, "CCO" without packing).
  EXPECT_EQ(itens[1]->Decimal("PesoTotalBruto"), QString("413.4"));
  // Its validity is the zero date, and its days are counted to it: 15/01/2026 10:00 is 46037 days
  // and ten hours after 30/12/1899.
  ASSERT_TRUE(itens[1]->Data("ValidoAte"));
  EXPECT_EQ(double(itens[1]->Data("ValidoAte")->utc), 0);
  // The part of a day is cut towards zero: -46037 days and ten hours gives -46037 and not -46038.
  EXPECT_EQ(itens[1]->Inteiro("DiasValidade"), -46037);
  // A place forms its own delivery even for the same customer.
  Exec("update tavro_ven.pedido set id_local_entrega = (select max(id_local_entrega) from tavro_fin.local_entrega) "
       "where sequencial_pedido = (select max(sequencial_pedido) from tavro_ven.pedido where sequencial_romaneio = " +
       transbordo + ")");
  // B's remaining order makes B's delivery (loading order 2); the place's takes A's and B's
  // orders there and no order of B without a place: each invoice in one delivery only.
  const soapviagem::TObjeto w = Viagem();
  ASSERT_EQ(w->Lista("Entregas").size(), 2u);
  EXPECT_EQ(w->Lista("Entregas")[0]->Lista("NotasFiscais").size(), 1u);
  // The order worth 20.02 has moved to the place. B keeps the one of 10.04, shown as 10.0.
  EXPECT_EQ(w->Lista("Entregas")[0]->Decimal("Valor"), QString("10.0"));
  EXPECT_EQ(w->Lista("Entregas")[1]->Lista("NotasFiscais").size(), 2u);
  EXPECT_EQ(w->Lista("Entregas")[1]->Texto("Codigo"), "CD-NORTE");
  // Regrouping the deliveries must not change the trip's total, which is still made from the same
  // three invoices.
  EXPECT_EQ(w->Decimal("Valor"), QString("1530.6"));
  // Without a weighing the trip weighs 0; the master's own orders are not the trip's.
  Exec("update tavro_ven.romaneio set id_pesagem = null where sequencial_romaneio = " + mestre);
  EXPECT_EQ(Viagem()->Decimal("Peso"), QString("0"));
}

TEST_F(SoapViagemTest, ThreeHundredLinesAreNumberedUpTo255AndThenFromZero) {
  const std::string nota = Scalar("select min(sequencial_nota_saida) from tavro_mat.nota_saida where sequencial_romaneio = " +
                                  transbordo).asText();
  // The product is read before the delete below, since it comes from the very lines that are
  // removed.
  const std::string produto = Scalar("select min(sequencial_produto) from tavro_ven.item_saida_produto where "
                                     "sequencial_nota_saida = " + nota).asText();
  Exec("delete from tavro_ven.item_saida_produto where sequencial_nota_saida = " + nota);
  // Each line is one unit at price 1, so the lines differ only in their ids, 990001 to 990300.
  for (int n = 1; n <= 300; ++n)
    Exec("insert into tavro_ven.item_saida_produto (id_item_saida_produto, sequencial_nota_saida, sequencial_produto, "
         "quantidade, valor_unitario, peso) values (" + std::to_string(990000 + n) + ", " + nota + ", " + produto +
         ", 1, 1, 1)");
  const soapviagem::TObjeto v = Viagem();
  const auto& itens = v->Lista("Entregas")[0]->Lista("NotasFiscais")[0]->Lista("Itens");
  ASSERT_EQ(itens.size(), 300u);
  EXPECT_EQ(itens[0]->Inteiro("Sequencia"), 1);
  EXPECT_EQ(itens[254]->Inteiro("Sequencia"), 255);
  EXPECT_EQ(itens[255]->Inteiro("Sequencia"), 0);
  EXPECT_EQ(itens[299]->Inteiro("Sequencia"), 44);
}

TEST_F(SoapViagemTest, AnAnswerStoresAOrPAndAFailureLeavesTheLoadUntouched) {
  // Refused: "P" with both copies, no date, user or protocol.
  Exec("update tavro_ven.romaneio set data_envio_monitoramento = sysdate, usuario_envio_monitoramento = 'X', "
       "protocolo_envio_moni = 9 where sequencial_romaneio = " + mestre);
  sivira.Roteiro({RoteiroSivira::Modo::Recusar, 0, "Placa não cadastrada", {}});
  Envio e = Enviar();
  // 0 is the id of a refusal by the service. A call that got no usable answer leaves -1 instead.
  EXPECT_EQ(e.protocolo, 0);
  EXPECT_EQ(e.mensagem, "0 - Placa não cadastrada");
  EXPECT_EQ(Romaneio("status_monitoramento"), "P");
  // Each null column gives one dash. All three were filled just before, so this shows that a
  // refusal clears them and does not merely leave them alone.
  EXPECT_EQ(Romaneio("nvl(to_char(data_envio_monitoramento), '-') || nvl(usuario_envio_monitoramento, '-') || "
                     "nvl(to_char(protocolo_envio_moni), '-')"), "---");
  // What is stored is the same text the caller gets back, character for character.
  EXPECT_EQ(QString::fromStdString(Romaneio("xml_envio_monitoramento")), e.envio);
  EXPECT_EQ(QString::fromStdString(Romaneio("xml_retorno_monitoramento")), e.retorno);
  // Accepted: "A" with the server's time, the user and the protocol.
  sivira.Roteiro({});
  e = Enviar();
  EXPECT_EQ(e.protocolo, 4711);
  EXPECT_EQ(Romaneio("status_monitoramento"), "A");
  // The time is that of the database clock fixed in SetUp and not the machine's.
  EXPECT_EQ(Romaneio("to_char(data_envio_monitoramento, 'dd/mm/yyyy hh24:mi')"), "15/01/2026 10:00");
  EXPECT_EQ(Romaneio("usuario_envio_monitoramento"), Scalar("select user from dual").asText());
  EXPECT_EQ(Romaneio("protocolo_envio_moni"), "4711");
  // The state after the accepted send. The failures below must leave it alone, and the length
  // stands in for the whole stored copy.
  const std::string antes = Romaneio("status_monitoramento || protocolo_envio_moni || length(xml_envio_monitoramento)");
  // Failures: the text after the fixed words, the load as it was, the protocol as reached.
  const struct {
    const char* caso;
    RoteiroSivira roteiro;
    const char* inicio;
    int protocolo;
  } falhas[] = {
      {"fault", {RoteiroSivira::Modo::Falha, 0, "Viagem duplicada", {}}, "Falha no envio do XML. Erro: Viagem duplicada", -1},
      {"garbage", {RoteiroSivira::Modo::Lixo, 0, "", {}}, "Falha no envio do XML. Erro: Resposta do serviço não é XML válido.", -1},
  };
  for (const auto& f : falhas) {
    SCOPED_TRACE(f.caso);
    sivira.Roteiro(f.roteiro);
    e = Enviar();
    EXPECT_EQ(e.mensagem.toStdString().rfind(f.inicio, 0), 0u) << e.mensagem.toStdString();
    EXPECT_EQ(e.protocolo, f.protocolo);
    // The request copy is there even though the call failed, so it is made before the answer is
    // known. The answer copy stays empty, as no usable answer came.
    EXPECT_FALSE(e.envio.isEmpty());
    EXPECT_TRUE(e.retorno.isEmpty());
  }
  // A port where nothing listens makes the connection itself fail, which is a different road from
  // the fault and the garbage above.
  Exec("update tavro_ven.parametros set web_service_url = 'http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada()) +
       "/sivirafull/Service.asmx' where codigo_empresa = 1");
  e = Enviar();
  EXPECT_EQ(e.mensagem.toStdString().rfind("Falha no envio do XML. Erro: Não foi possível conectar ao servidor", 0), 0u)
      << e.mensagem.toStdString();
  EXPECT_FALSE(e.mensagem.contains("demo-sivira"));
  EXPECT_EQ(Romaneio("status_monitoramento || protocolo_envio_moni || length(xml_envio_monitoramento)"), antes);
  // A failure while storing, after the service answered: the row stays, the protocol is the answer's.
  Exec("update tavro_ven.parametros set web_service_url = '" + sivira.Endereco() + "' where codigo_empresa = 1");
  sivira.Roteiro({RoteiroSivira::Modo::Aceitar, 5150, "ok", {}});
  // The hook throws for the statement that assigns XML_ENVIO_MONITORAMENTO, which is the one
  // storing the result. The reads before the send still work, so the service is reached and
  // answers first.
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.find("XML_ENVIO_MONITORAMENTO = ") != std::string::npos) throw sqlengine::Error(1031, "insufficient privileges");
  });
  e = Enviar();
  // The hook is removed before the load is read again, so the checks run on a database that
  // behaves normally.
  db->setFaultHook({});
  // The message says failure, yet the service has accepted the trip under 5150 while the load
  // still holds the older protocol. A caller must not read the failure text as proof that no trip
  // exists there.
  EXPECT_EQ(e.protocolo, 5150);
  EXPECT_TRUE(e.mensagem.startsWith("Falha no envio do XML. Erro: ")) << e.mensagem.toStdString();
  EXPECT_EQ(Romaneio("status_monitoramento || protocolo_envio_moni || length(xml_envio_monitoramento)"), antes);
  // The password must not appear in the text of any logged statement. This test's own updates
  // touch just the address and never spell the password out.
  for (const auto& l : db->log()) EXPECT_EQ(l.sql.find("demo-sivira"), std::string::npos) << l.sql;
}

TEST_F(SoapViagemTest, AnHttpsServiceIsTrustedOnlyThroughTheIntegrationsAuthority) {
  // The service over TLS with a certificate of its own: the integrations' CA setting names it.
  FakeEdocServer seguro(true);
  FakeSiviraFull servico{seguro};
  // Makes sure the fake really offers TLS. Over plain http the certificate cases would prove
  // nothing.
  ASSERT_EQ(servico.Endereco().rfind("https://127.0.0.1:", 0), 0u);
  Exec("update tavro_ven.parametros set web_service_url = '" + servico.Endereco() + "' where codigo_empresa = 1");
  // qgetenv gives a null array for an unset variable and an empty one for a variable set to
  // nothing. The isNull test at the end uses this to restore the right state.
  const QByteArray antes = qgetenv("TAVRO_INTEGRACOES_CA");
  // A second TLS peer supplies a certificate that is well formed but belongs to someone else, so
  // the refusal is about trust and not about unreadable input.
  FakeEdocServer outro(true);
  const struct {
    const char* caso;
    std::string ca;
    bool aceito;
  } casos[] = {
      {"system's authorities only", "", false},
      {"another peer's certificate", outro.CertificadoPem(), false},
      {"the service's certificate", seguro.CertificadoPem(), true},
  };
  const std::string inicial = Romaneio("nvl(status_monitoramento, '-') || nvl(to_char(protocolo_envio_moni), '-')");
  // The accepted case has to stay last: the refused ones check that the service has had no call
  // and that the load is as it was at the start.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // The variable is changed between sends in the same process and the next send follows it, so
    // the setting is read anew for each send.
    if (c.ca.empty()) qunsetenv("TAVRO_INTEGRACOES_CA");
    else qputenv("TAVRO_INTEGRACOES_CA", QByteArray::fromStdString(c.ca));
    const Envio e = Enviar();
    if (c.aceito) {
      EXPECT_EQ(e.protocolo, 4711) << e.mensagem.toStdString();
      EXPECT_EQ(Romaneio("status_monitoramento || protocolo_envio_moni"), "A4711");
      // One call after three sends: the two refused attempts stopped before the service saw an
      // operation.
      ASSERT_EQ(servico.Chamadas().size(), 1u);
      EXPECT_EQ(servico.Chamadas()[0].operacao, "ImportarViagem");
    } else {
      EXPECT_TRUE(e.mensagem.startsWith("Falha no envio do XML. Erro: ")) << e.mensagem.toStdString();
      EXPECT_TRUE(e.retorno.isEmpty());
      EXPECT_TRUE(servico.Chamadas().empty());
      EXPECT_EQ(Romaneio("nvl(status_monitoramento, '-') || nvl(to_char(protocolo_envio_moni), '-')"), inicial);
    }
  }
  if (antes.isNull()) qunsetenv("TAVRO_INTEGRACOES_CA");
  else qputenv("TAVRO_INTEGRACOES_CA", antes);
}

TEST_F(SoapViagemTest, TheCancelMarksCAndANonNumericIdentifierFailsAfterTheServiceCancelled) {
  // The load is put straight into the accepted state, so the cancel can be tested without a send
  // before it.
  Exec("update tavro_ven.romaneio set status_monitoramento = 'A', protocolo_envio_moni = 4711 where sequencial_romaneio = " +
       mestre);
  // Refused: nothing changes.
  sivira.Roteiro({RoteiroSivira::Modo::Recusar, 0, "Viagem já encerrada", {}});
  Envio c = Cancelar(QString::fromStdString(mestre));
  EXPECT_EQ(c.protocolo, 0);
  EXPECT_EQ(c.mensagem, "0 - Viagem já encerrada");
  EXPECT_EQ(Romaneio("status_monitoramento"), "A");
  sivira.Roteiro({RoteiroSivira::Modo::Aceitar, 4711, "Viagem cancelada", {}});
  // The service takes the identifier as text, but the load is found by its number. The conversion
  // fails only after the service has answered, so the protocol is 4711 while the load stays in
  // "A".
  c = Cancelar("R-" + QString::fromStdString(mestre));
  EXPECT_EQ(c.protocolo, 4711);
  EXPECT_EQ(c.mensagem.toStdString(),
            "Falha no envio do XML. Erro: 'R-" + mestre + "' is not a valid floating point value");
  EXPECT_EQ(sivira.Chamadas().back().identificador, "R-" + mestre);
  EXPECT_EQ(Romaneio("status_monitoramento"), "A");
  // Calling again with the plain number completes the cancel on the load, so repeating the call is
  // a way out of the state above.
  c = Cancelar(QString::fromStdString(mestre));
  EXPECT_EQ(c.mensagem, "4711 - Viagem cancelada");
  EXPECT_EQ(Romaneio("status_monitoramento"), "C");
  EXPECT_EQ(Romaneio("to_char(data_cancelamento_moni, 'dd/mm/yyyy hh24:mi')"), "15/01/2026 10:00");
  EXPECT_EQ(Romaneio("usuario_cancelamento_moni"), Scalar("select user from dual").asText());
}

// Each call adds one line in the colour given, and the earlier line keeps its own. SelAttributes
// shows what the last call left at the insertion point, so the weight is checked for that call
// alone.
TEST_F(SoapViagemTest, TheLogLineTakesItsColourAndWeight) {
  TRichEdit log;
  soapviagem::ExibirLogMonitoramento(log, "passo", clBlack);
  soapviagem::ExibirLogMonitoramento(log, "falhou", clRed);
  EXPECT_EQ(log.Lines()->Count(), 2);
  EXPECT_EQ(log.LineColor(0), clBlack);
  EXPECT_EQ(log.LineColor(1), clRed);
  EXPECT_EQ(log.SelAttributes()->Style(), fsBold);
}

// ---------------------------------------------------------------------------- the user's road

class SoapViagemRoadTest : public SoapViagemTest {
protected:
  // One peer plays both parts on this road: the document server the page asks for its mode and
  // certificate date, and the SOAP service of the trip.
  void SetUp() override {
    SoapViagemTest::SetUp();
    // The request is answered in both spellings of its parameter.
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      peer.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    // An expiry far in the future keeps an expired certificate out of these tests.
    peer.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    peer.Livro(true);
    // The page finds the document server through this port, which changes with the peer, so it is
    // written for each test.
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(peer.Porta()) + "' where codigo_empresa = 1");
    // The demo's buildable NF-e of company 1 is the NF-e of A's invoice on the transhipment load.
    id = Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and numero_documento = 8101")
             .asText();
    // The id is joined into the SQL below and later goes through std::stoi, which throws on an
    // empty text.
    ASSERT_FALSE(id.empty());
    // The NF-e and the invoice must both point to the right rows: the NF-e to the transhipment
    // load, and that load's first invoice to the NF-e.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1, tipo_documento = 1, sequencial_romaneio = " +
         transbordo + " where id_nota_fiscal = " + id);
    Exec("update tavro_mat.nota_saida set id_nota_fiscal = " + id + " where sequencial_nota_saida = (select "
         "min(sequencial_nota_saida) from tavro_mat.nota_saida where sequencial_romaneio = " + transbordo + ")");
    Sync();
  }
  // The romaneio page on the transhipment load, its NF-e ticked; `passo` acts.
  void Pagina(std::function<void(TF_eDoc&)> passo) {
    // The manager is not passed a load. This row names it, so it is inserted before the page
    // opens.
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + transbordo + ")");
    bool aberto = false;
    // The handler is queued now and runs when the form named F_eDoc is shown, in place of the
    // user. It captures by reference, which holds because the page is opened and closed within
    // this method.
    ModalScript::push("F_eDoc", [&](TForm& form) {
      aberto = true;
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
      EXPECT_TRUE(f.Q_Romaneio->Locate("ID_NOTA_FISCAL", std::stoi(id)));
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
      // Post writes the tick to the data set. The step must see a posted row, not one still being
      // edited.
      f.Q_Romaneio->Post();
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    // Without this check a page that never opened would pass, since the checks of the step would
    // not have run.
    EXPECT_TRUE(aberto);
  }
  static QStringList Log(TF_eDoc& f) { return f.RichProgresso->Lines()->ToQStringList(); }
  // The whole line must match, and the result is -1 when there is none. The index counts the log's
  // lines, so it also serves for LineColor.
  static int Linha(TF_eDoc& f, const QString& texto) { return int(Log(f).indexOf(texto)); }
  std::string id;
};

TEST_F(SoapViagemRoadTest, SendingTheLoadsNFeSendsTheTripAndTheLoadHoldsAWithItsCopies) {
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const std::string texto = log.join("\n").toStdString();
    EXPECT_FALSE(log.join("\n").contains("Função ainda não instalada.")) << texto;
    const int envio = Linha(f, "Envio do XML Concluído!");
    // An ASSERT in this lambda leaves the lambda and not the test, so the checks after Pagina
    // still run. It also keeps a -1 from being used as a line number below.
    ASSERT_GE(envio, 0) << texto;
    // value() gives an empty text past the end, so a missing second line fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(log.value(envio + 1), "4711 - Viagem importada com sucesso");
    EXPECT_EQ(f.RichProgresso->LineColor(envio), clGreen);
    EXPECT_EQ(f.RichProgresso->LineColor(envio + 1), clGreen);
    EXPECT_GE(Linha(f, QString::fromStdString("Iniciando o envio do XML da Viagem... Romaneio: " + mestre)), 0) << texto;
    ui::testing::picture(f, "soap_viagem_envio_concluido");
  });
  ASSERT_EQ(sivira.Chamadas().size(), 1u);
  // The page works on the transhipment load, yet the trip sent is the master's: the ticked NF-e
  // leads from the one to the other.
  EXPECT_EQ(sivira.Chamadas()[0].identificador, mestre);
  EXPECT_EQ(sivira.Chamadas()[0].entregas, 2);
  // The lotless item's days are counted to the zero date it carries.
  const std::string envelope = sivira.Envelopes().at(0);
  EXPECT_NE(envelope.find("<DiasValidade>-46037</DiasValidade>"), std::string::npos) << envelope;
  EXPECT_EQ(Romaneio("status_monitoramento"), "A");
  EXPECT_EQ(Romaneio("protocolo_envio_moni"), "4711");
  // The pattern is left open because the tag goes on with attributes in the stored copy.
  EXPECT_NE(Romaneio("xml_envio_monitoramento").find("<ImportarViagem"), std::string::npos);
  EXPECT_NE(Romaneio("xml_retorno_monitoramento").find("<ImportarViagemResponse"), std::string::npos);
  // Sent already: "Monitoramento" sends nothing more.
  Pagina([&](TF_eDoc& f) {
    // The answer must be scripted before the click, because the box opens while the click is being
    // handled.
    ui.expectBox("Confirma o envio do XML Viagem para Monitoramento?", mrYes);
    ui::testing::click(*f.btnMonitoramento);
  });
  // Still the one call from the first page: a load already in "A" is passed over even after a yes.
  EXPECT_EQ(sivira.Chamadas().size(), 1u);
  // The manager's cancel routine on the load in "A": the trip cancelled, the load "C".
  sivira.Roteiro({RoteiroSivira::Modo::Aceitar, 4711, "Viagem cancelada", {}});
  Pagina([&](TF_eDoc& f) {
    // The routine is called directly, without a button, and takes the trip's id from the protocol
    // the send stored.
    f.cancelarViagensMonitoramento();
    EXPECT_GE(Linha(f, "Integração Viagem Cancelada! 4711 - Viagem cancelada"), 0) << Log(f).join("\n").toStdString();
  });
  ASSERT_EQ(sivira.Chamadas().size(), 2u);
  EXPECT_EQ(sivira.Chamadas()[1].idViagem, "4711");
  EXPECT_EQ(sivira.Chamadas()[1].identificador, mestre);
  EXPECT_EQ(Romaneio("status_monitoramento"), "C");
}

TEST_F(SoapViagemRoadTest, WithoutTheNamespaceEnviaEndsInRedNamingTheSetting) {
  const std::string antes = Romaneio("nvl(status_monitoramento, '-') || '|' || xml_envio_monitoramento");
  // The variable is unset before the page opens and put back after it closes, ahead of the final
  // checks, so the tests that follow find it again.
  qunsetenv("TAVRO_SIVIRAFULL_NAMESPACE");
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    // Only parts of the line are fixed here, so it is searched for by content. Linha needs the
    // whole text.
    const auto linha = std::find_if(log.begin(), log.end(), [](const QString& l) {
      return l.contains("Falha no envio do XML. Erro: ") && l.contains("TAVRO_SIVIRAFULL_NAMESPACE");
    });
    ASSERT_NE(linha, log.end()) << log.join("\n").toStdString();
    // The distance from the start of the list is the line's number in the log.
    EXPECT_EQ(f.RichProgresso->LineColor(int(linha - log.begin())), clRed);
  });
  qputenv("TAVRO_SIVIRAFULL_NAMESPACE", kNamespaceSivira);
  EXPECT_TRUE(sivira.Chamadas().empty());
  EXPECT_TRUE(sivira.Envelopes().empty());
  EXPECT_EQ(Romaneio("nvl(status_monitoramento, '-') || '|' || xml_envio_monitoramento"), antes);
}

TEST_F(SoapViagemRoadTest, MonitoramentoAnsweredYesSendsAndARefusalIsRedWithTheLoadInP) {
  sivira.Roteiro({RoteiroSivira::Modo::Recusar, 0, "Motorista sem cadastro", {}});
  Pagina([&](TF_eDoc& f) {
    // The first answer is no, and the check between the clicks shows that nothing went out. The
    // yes is scripted only after that, so each box meets the answer meant for it.
    ui.expectBox("Confirma o envio do XML Viagem para Monitoramento?", mrNo);
    ui::testing::click(*f.btnMonitoramento);
    EXPECT_TRUE(sivira.Chamadas().empty());
    ui.expectBox("Confirma o envio do XML Viagem para Monitoramento?", mrYes);
    ui::testing::click(*f.btnMonitoramento);
    // The page puts "Erro: " before the message of the routine, which itself begins with the
    // refusal's id of 0.
    const int erro = Linha(f, "Erro: 0 - Motorista sem cadastro");
    ASSERT_GE(erro, 0) << Log(f).join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(erro), clRed);
    ui::testing::picture(f, "soap_viagem_recusada");
  });
  // Two clicks, one call: only the one confirmed with yes.
  ASSERT_EQ(sivira.Chamadas().size(), 1u);
  // A refusal counts as an answer, so the load stays in "P" and can be sent again, while the
  // service's reason is kept in the stored answer.
  EXPECT_EQ(Romaneio("status_monitoramento"), "P");
  EXPECT_NE(Romaneio("xml_retorno_monitoramento").find("Motorista sem cadastro"), std::string::npos);
}

}  // namespace
