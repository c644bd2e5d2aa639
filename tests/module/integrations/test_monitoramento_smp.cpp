// The trip-monitoring form on the SMP risk-management service (company 1 on layout "A"): the
// demo's SMP load registered, cancelled and asked after at the scripted WCF peer on 127.0.0.1,
// from the form and from the manager's romaneio page.

#include <QStringList>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/MonitoramentoEntrada.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/ZonaHost.h"
#include "support/FakeSmp.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::FakeSmp;
using tavrotest::MensagemSmp;
using tavrotest::RoteiroSmp;
using ui::testing::ModalScript;
using Form = TF_IntegracaoMonitoramentoViagens;

// Counts where trecho starts in texto. Each search resumes one character after the last hit, so
// overlapping hits would count too. The tags passed to it begin with "<", so a closing tag such as
// "</VeiculoModeloIntegracao>" is not counted and the result is the number of elements.
int Conta(const std::string& texto, const std::string& trecho) {
  int n = 0;
  for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
  return n;
}

// Fixture for the SMP form. The helpers share one form in f and one load in romaneio: Abre
// replaces the form, Envia and Botao act on it, and Linhas and Texto read its memo afterwards.
// Registrado and Livre set the load's state directly in the database, so that a test can start
// from either side of a registration.
class MonitoramentoSmpTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The demo data points the integrations at a fixed port, while the peer listens at the address
    // Base() gives. Only that prefix is replaced, so the path of each URL stays.
    Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
    Exec("update tavro_ven.parametros set layout_integracao = 'A' where codigo_empresa = 1");
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
    // The old value is kept before it is overwritten. A null QByteArray means the variable was not
    // set, which TearDown must tell apart from one set to an empty text.
    url = qgetenv("TAVRO_SMP_URL");
    qputenv("TAVRO_SMP_URL", QByteArray::fromStdString(servico.Endereco()));
    // max() gives one row even when no load has this description. The text is then empty, and the
    // check below fails the set-up instead of letting later statements run with a broken where
    // clause.
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada SMP'").asText();
    ASSERT_FALSE(romaneio.empty());
  }
  void TearDown() override {
    // The form goes before the base class takes down what it stands on, and before the service's
    // address is put back.
    f.reset();
    // Unset and empty are different states for the process, so a variable that did not exist is
    // removed again rather than left empty.
    if (url.isNull()) qunsetenv("TAVRO_SMP_URL");
    else qputenv("TAVRO_SMP_URL", url);
    ModuleTest::TearDown();
  }
  // Opens a fresh form on the load, as its caller would: company, load and time limit are set
  // first, because FormShow works from them. The assignment to f destroys the previous form only
  // after the new one is built, so the global pointer is set after it. A test that wants another
  // time limit must change it after this call.
  Form& Abre() {
    f = std::make_unique<Form>();
    F_IntegracaoMonitoramentoViagens = f.get();
    f->vCodigoEmpresa = 1;
    f->vSequencialRomaneio = std::stod(romaneio);
    f->vTempoLimite = 2000;
    f->FormShow(nullptr);
    return *f;
  }
  // Envia on a fresh form; the envelope the peer got, empty when none came.
  std::string Envia() {
    // The peer keeps the envelopes of the whole test, so the count from before the click tells a
    // new one from an old one. Without it, a send stopped by a check would return the envelope of
    // the send before.
    const std::size_t antes = servico.Envelopes().size();
    Abre();
    f->btn_EnviaClick(nullptr);
    const auto envelopes = servico.Envelopes();
    return envelopes.size() > antes ? envelopes.back() : std::string();
  }
  // The hidden button after the login for "SMP", as the form's dispatcher fires it.
  void Botao(TButton* Form::*botao) {
    // The button comes as a pointer to member, so cancel and query share this path. An exception
    // raised in the click is not caught here: the callers that expect EConvertError or EAbort
    // depend on that. The form stays open in f for reading its lines.
    Abre();
    // The login has to succeed before the click. ASSERT leaves only this helper, not the calling
    // test, and it needs a function that returns void.
    ASSERT_TRUE(f->Autenticacao(f->vIdApi, "SMP"));
    (f.get()->*botao)->Click();
  }
  // The load's state in one text, status then reference, with "-" for null. "- -" is a load
  // without SMP, "7 90417/2026" a registered one, and "0 -" one freed by a cancel or a query.
  std::string Romaneio() {
    return Scalar("select nvl(to_char(status_monitoramento), '-') || ' ' || nvl(id_integracao_apisul, '-') "
                  "from tavro_ven.romaneio where sequencial_romaneio = " + romaneio).asText();
  }
  // Puts the load in the state a successful send leaves, without calling the service. The
  // reference is number, slash, year: 90417 and 2026 reach the peer as two separate fields.
  void Registrado() {
    Exec("update tavro_ven.romaneio set status_monitoramento = 7, id_integracao_apisul = '90417/2026' where "
         "sequencial_romaneio = " + romaneio);
  }
  // Clears the reference as well as the status. A load that still has a reference is turned away
  // with "Romaneio já possui SMP", so this runs between sends in the same test.
  void Livre() {
    Exec("update tavro_ven.romaneio set status_monitoramento = null, id_integracao_apisul = null where "
         "sequencial_romaneio = " + romaneio);
  }
  QStringList Linhas() const { return f->memoRetorno->Lines()->ToQStringList(); }
  std::string Texto() const { return Linhas().join("\n").toStdString(); }
  // The rows written since `desde` (an id), oldest first: "identificador|status situation".
  std::vector<std::string> Rows(int64_t desde) {
    // The comparison with desde is strict, so the id must be taken with UltimoLog before the
    // action. The result then holds just what that action wrote, and comparing the whole vector
    // also catches an extra row.
    std::vector<std::string> r;
    auto cur = db->query("select identificador || '|' || situacao from tavro_mat.integracao_log where id_integracao_log > " +
                         std::to_string(desde) + " order by id_integracao_log");
    while (cur->next()) r.push_back(cur->value(0).asText());
    return r;
  }
  // On an empty log nvl gives 0, which lies below the ids Rows is to find, so the first row ever
  // written is returned too.
  int64_t UltimoLog() { return Scalar("select nvl(max(id_integracao_log), 0) from tavro_mat.integracao_log").asInt(); }

  // The order of these members matters. servico is built on peer, so peer must be declared first,
  // and it is destroyed after servico.
  FakeEdocServer peer;
  FakeSmp servico{peer};
  ui::testing::ScriptedUi ui;
  std::unique_ptr<Form> f;
  std::string romaneio;
  QByteArray url;
};

// What the demo load's request carries, and the Part's edge cases of building it.
TEST_F(MonitoramentoSmpTest, TheRequestFollowsTheLoadsColumns) {
  // The expected date is read from the load itself, not written as a constant, so the test does
  // not depend on the day the demo data uses.
  const std::string hoje =
      Scalar("select to_char(data_saida, 'YYYY-MM-DD') from tavro_ven.romaneio where sequencial_romaneio = " + romaneio).asText();
  // The driver's and the carrier's keys are read while the load is intact, because two cases set
  // those columns to null and need the values to put them back.
  const std::string motorista = Scalar("select codigo_motorista from tavro_ven.romaneio where sequencial_romaneio = " + romaneio).asText();
  // A subquery, not a value: the driver's document and person type belong to the entity behind the
  // employee, so the case that changes them must go through funcionario.
  const std::string entidade = "(select f.id_entidade from tavro_rh.funcionario f where f.codigo_funcionario = " + motorista + ")";
  const std::string load = " where sequencial_romaneio = " + romaneio;
  const std::string transportadora =
      Scalar("select sequencial_transportadora from tavro_ven.romaneio where sequencial_romaneio = " + romaneio).asText();
  // Each case changes the database, sends once and looks at the envelope. The cases share one
  // load, so desfaz must restore exactly what prepara changed, or the cases after it would see the
  // difference.
  const struct {
    const char* caso;
    // Statements run before the send and after it. Restoring the departure uses data_saida + 450 /
    // 1440: 450 of a day's 1440 minutes are 07:30, the time the first case expects.
    std::vector<std::string> prepara, desfaz;
    // Texts that must and must not appear. The stored plates 'QAB-4C21' and 'QAC 5D32' are
    // expected as QAB4C21 and QAC5D32, so the separators are dropped on the way. Texts that span
    // several tags also fix the order of the elements.
    std::vector<std::string> tem, naoTem;
    // How often a tag must appear. The first case expects three vehicles but one tracker, so the
    // trailers carry none, and two points with one cargo, so the company's own point has no cargo.
    std::vector<std::pair<std::string, int>> contagens;
  } casos[] = {
      {"truck and two trailers, a driver, the company and one customer (the one abroad left out)",
       {},
       {},
       {"<token>48213</token>", "<DataInicioViagem>" + hoje + "T07:30:00Z</DataInicioViagem>",
        "<IdTipoOperacao>12</IdTipoOperacao>", "<Observacao>Carga refrigerada a -18 C</Observacao>",
        "<IdTipoClassificacao>1</IdTipoClassificacao><IdTipoFaturamento>2</IdTipoFaturamento><Placa>QAB4C21</Placa>"
        "<Rastreadores><RastreadorModeloIntegracao>",
        "<Numero>887766</Numero>", "<IdTipoComunicacao>2</IdTipoComunicacao>", "<IdFabricante>14</IdFabricante>",
        "<Placa>QAC5D32</Placa><TipoVeiculo>CAVALO MECANICO</TipoVeiculo></VeiculoModeloIntegracao>",
        "<Placa>QAD6E43</Placa>", "<IdPerfil>1</IdPerfil>", "<Autonomo>true</Autonomo>",
        "<IdTipoDocumento>1</IdTipoDocumento><IdTipoMotorista>1</IdTipoMotorista><Nome>ANTONIO MARCOS RIBEIRO</Nome>",
        "<IdTipoPontoSMP>1</IdTipoPontoSMP>", "<Apelido>ACOUGUE SAO JOAO LTDA</Apelido>",
        // the customer's street already ends with the number: it comes twice
        "<Endereco>Avenida Afonso Pena,1500,1500</Endereco>", "<CEP>79002070</CEP>", "<Pais>BR</Pais>",
        "<TempoPermanencia>1</TempoPermanencia>",
        "<Cargas><SMPPontoCargaModeloIntegracao><Projeto>DEMAIS PERCURSOS</Projeto><TipoCarga>DIVERSOS</TipoCarga>"
        "<ValorCarga>24780.55</ValorCarga>",
        "<IdTipoPontoSMP>2</IdTipoPontoSMP>"},
       {"MONTEVIDEO", "<AnoSMP>", "<NumeroSMP>", "<Status>", "QAB-4C21", "<IdRota>"},
       {{"<VeiculoModeloIntegracao>", 3}, {"<RastreadorModeloIntegracao>", 1}, {"<MotoristaModeloIntegracao>", 1},
        {"<SMPPontoModeloIntegracao>", 2}, {"<SMPPontoCargaModeloIntegracao>", 1}}},
      {"no departure time: midnight of the departure day",
       {"update tavro_ven.romaneio set horario_saida = null" + load},
       {"update tavro_ven.romaneio set horario_saida = data_saida + 450 / 1440" + load},
       {"<DataInicioViagem>" + hoje + "T00:00:00Z</DataInicioViagem>"},
       {},
       {}},
      {"null columns still assign their fields; a legal person's document type 2",
       {"update tavro_ven.romaneio set observacoes = null" + load,
        "update tavro_ven.entidade set cpf_cnpj = null, tipo_entidade = 'J' where id_entidade = " + entidade},
       {"update tavro_ven.romaneio set observacoes = 'Carga refrigerada a -18 C'" + load,
        "update tavro_ven.entidade set cpf_cnpj = '52998224725', tipo_entidade = 'F' where id_entidade = " + entidade},
       {"<Observacao/>", "<NumeroDocumento/>", "<IdTipoDocumento>2</IdTipoDocumento>"},
       {},
       {}},
      {"an API without token sends 0",
       {"update tavro_mat.integracao_api set token = null where nome = 'ApisulLog SMP'"},
       {"update tavro_mat.integracao_api set token = '48213' where nome = 'ApisulLog SMP'"},
       {"<token>0</token>"},
       {},
       {}},
      {"only the company as point: type 1, no loads",
       {"update tavro_ven.pedido set situacao = 'C'" + load},
       {"update tavro_ven.pedido set situacao = null" + load},
       {"<IdTipoPontoSMP>1</IdTipoPontoSMP>"},
       {"<Cargas>", "<IdTipoPontoSMP>2</IdTipoPontoSMP>", "SAO JOAO"},
       {{"<SMPPontoModeloIntegracao>", 1}}},
      {"no plates and no driver: no vehicle and no driver list",
       {"update tavro_ven.romaneio set placa_veiculo = null, placa_reboque = null, placa_reboque2 = null, "
        "codigo_motorista = null" + load},
       {"update tavro_ven.romaneio set placa_veiculo = 'QAB-4C21', placa_reboque = 'QAC 5D32', placa_reboque2 = "
        "'QAD6E43', codigo_motorista = " + motorista + load},
       {"<Pontos>"},
       {"<Veiculos", "<Motoristas", "<Rastreadores"},
       {}},
      {"no carrier: its document empty, the departure, operation type and observations still sent",
       {"update tavro_ven.romaneio set sequencial_transportadora = null" + load},
       {"update tavro_ven.romaneio set sequencial_transportadora = " + transportadora + load},
       {"<CNPJTransportadora/>", "<DataInicioViagem>" + hoje + "T07:30:00Z</DataInicioViagem>",
        "<IdTipoOperacao>12</IdTipoOperacao>", "<Observacao>Carga refrigerada a -18 C</Observacao>"},
       {},
       {}},
      {"only the trailer's plate",
       {"update tavro_ven.romaneio set placa_veiculo = null, placa_reboque2 = null" + load},
       {"update tavro_ven.romaneio set placa_veiculo = 'QAB-4C21', placa_reboque2 = 'QAD6E43'" + load},
       {"<IdTipoClassificacao>2</IdTipoClassificacao>", "<Placa>QAC5D32</Placa>"},
       {"<Rastreadores"},
       {{"<VeiculoModeloIntegracao>", 1}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    for (const auto& s : c.prepara) Exec(s);
    const std::string envelope = Envia();
    // The data is restored before the first check, so that an early return from an ASSERT does not
    // come between a change and its undoing.
    for (const auto& s : c.desfaz) Exec(s);
    // A successful send has just stored a reference, and the next case's send would stop at it.
    Livre();
    // An empty envelope would satisfy the naoTem list without proving anything, so the case ends
    // here and shows the form's lines instead.
    ASSERT_FALSE(envelope.empty()) << Texto();
    for (const auto& t : c.tem) EXPECT_NE(envelope.find(t), std::string::npos) << t << "\n" << envelope;
    for (const auto& t : c.naoTem) EXPECT_EQ(envelope.find(t), std::string::npos) << t << "\n" << envelope;
    for (const auto& [t, n] : c.contagens) EXPECT_EQ(Conta(envelope, t), n) << t << "\n" << envelope;
    // The envelope alone does not name the operation, so the peer's own record of the last call is
    // checked as well.
    EXPECT_EQ(servico.Chamadas().back().operacao, "InsereSMP");
  }
}

// The departure (07:30 of the load's day) is the workstation's wall time: the service gets the
// instant in UTC, whatever zone the host keeps.
TEST_F(MonitoramentoSmpTest, TheDepartureGoesAsTheInstantInUtc) {
  const std::string hoje =
      Scalar("select to_char(data_saida, 'YYYY-MM-DD') from tavro_ven.romaneio where sequencial_romaneio = " + romaneio).asText();
  // The departure is 07:30 on the host's clock. At UTC-3 in São Paulo that is 10:30 UTC, and at
  // UTC-4 in Cuiabá 11:30 UTC. Both stay on the same day, so the date is common to the three
  // cases.
  const struct {
    const char* host;
    const char* hora;
  } casos[] = {{"UTC", "T07:30:00Z"}, {"America/Sao_Paulo", "T10:30:00Z"}, {"America/Cuiaba", "T11:30:00Z"}};
  for (const auto& c : casos) {
    // The zone must be a named object: a temporary would be destroyed at the end of this
    // statement, before the send that needs it.
    tavrotest::ZonaHost zona(c.host);
    const std::string envelope = Envia();
    Livre();
    EXPECT_NE(envelope.find("<DataInicioViagem>" + hoje + c.hora + "</DataInicioViagem>"), std::string::npos)
        << c.host << "\n" << envelope;
  }
}

// The three buttons read the same reference differently. For the send, a reference of any shape
// means the load already has an SMP. Cancel and query need both a number and a year, so '90417'
// without a slash counts as none for them.
TEST_F(MonitoramentoSmpTest, ChecksBeforeAnyCallStopEachButton) {
  const std::string load = " where sequencial_romaneio = " + romaneio;
  // A reference without "/": the year is the whole text and there is no number.
  Exec("update tavro_ven.romaneio set id_integracao_apisul = '90417'" + load);
  Envia();
  EXPECT_EQ(Linhas().back(), "Romaneio já possui SMP");
  EXPECT_EQ(f->memoRetorno->LineColor(Linhas().size() - 1), clGreen);
  // Both buttons are expected to stop with the same line in blue, which marks a notice, where
  // errors come in red.
  for (TButton* Form::*b : {&Form::btnApisulCancela, &Form::btnApisulBusca}) {
    Botao(b);
    EXPECT_EQ(Linhas().back(), "Romaneio não possui SMP, necessita ser enviado");
    EXPECT_EQ(f->memoRetorno->LineColor(Linhas().size() - 1), clBlue);
  }
  EXPECT_TRUE(servico.Chamadas().empty());

  // A token that is no number: the send ends in red with its status-500 row; the cancel and
  // the query raise it to the button's dispatcher before any call.
  Exec("update tavro_mat.integracao_api set token = 'abc' where nome = 'ApisulLog SMP'");
  // With the old reference still in place the send would stop at the check tested above and would
  // not get as far as the token.
  Exec("update tavro_ven.romaneio set id_integracao_apisul = null" + load);
  const int64_t antes = UltimoLog();
  Envia();
  EXPECT_TRUE(Linhas().back().startsWith("Erro: ") && Linhas().back().contains("abc")) << Texto();
  // Exactly one row is expected here, unlike a failed call, which leaves two: the conversion fails
  // while the request is being built.
  EXPECT_EQ(Rows(antes), std::vector<std::string>{"InsereSMP INCLUSÃO|Integração Pendente (Servidor)"});
  Registrado();
  // The load must be registered first, otherwise the buttons would stop at their "não possui SMP"
  // line and the bad token would not be read.
  for (TButton* Form::*b : {&Form::btnApisulCancela, &Form::btnApisulBusca}) EXPECT_THROW(Botao(b), EConvertError);
  EXPECT_TRUE(servico.Chamadas().empty());
  // The failed cancel and query leave both status and reference as Registrado set them.
  EXPECT_EQ(Romaneio(), "7 90417/2026");
}

// The send's answers: the lines and their colours, the load, the rows.
TEST_F(MonitoramentoSmpTest, TheSendStoresTheSmpOnlyWhenTheServiceConfirmsIt) {
  // The script's default answer is an accepted transaction with message 1, "SMP cadastrada com
  // sucesso". The scripts that follow say only where they differ from it.
  RoteiroSmp sucesso;
  sucesso.aviso = {{7, "Rastreador sem posição há 2 horas"}};
  RoteiroSmp recusa;
  recusa.transacaoOk = false;
  recusa.sucesso.clear();
  recusa.erro = {{31, "Placa QAC5D32 não cadastrada"}, {40, "Motorista sem cadastro"}};
  // The transaction is accepted but carries no success message, just a warning. This separates
  // "accepted" from "confirmed": without the confirmation the load must stay without a reference.
  RoteiroSmp semConfirmacao;
  semConfirmacao.sucesso.clear();
  semConfirmacao.aviso = {{9, "SMP em análise"}};
  RoteiroSmp falha;
  falha.modo = RoteiroSmp::Modo::Falha;
  falha.falha = "Object reference not set to an instance of an object.";
  RoteiroSmp lixo;
  lixo.modo = RoteiroSmp::Modo::Lixo;
  lixo.statusHttp = 502;
  // The answer is delayed by 1500 ms and its case gives the form a limit of 300, so the wait ends
  // well before the answer. The other cases keep 2000.
  RoteiroSmp lento;
  lento.atraso = std::chrono::milliseconds(1500);
  const std::string falhou = "Integração Pendente (Servidor)";
  // One send per case. The failed calls (fault, garbage, time-out, closed port) have one pattern:
  // the error's own line, then "Erro: Operation aborted", and two rows in the log. A refusal by
  // the service is an ordinary answer and leaves one row marked (Cliente).
  const struct {
    const char* caso;
    RoteiroSmp roteiro;
    int tempoLimite;
    bool recusada;  // nothing listens
    // An empty text stands for an error line whose wording comes from the transport and is not
    // fixed here. The loop below then checks just its prefix and that something follows it.
    std::vector<std::pair<std::string, TColor>> linhas;  // after "Enviando Romaneio:N"
    std::string romaneioDepois;
    std::vector<std::string> rows;
    // What vViagemFaturada must be after the click: true only in the case where the service
    // confirmed the SMP.
    bool feita;
  } casos[] = {
      {"success with a warning", sucesso, 2000, false,
       {{"Código: 1 - SMP cadastrada com sucesso", clGreen}, {"Código: 7 - Rastreador sem posição há 2 horas", clBlue},
        {"SMP Inserido", clGreen}},
       "7 90417/2026", {"InsereSMP INCLUSÃO|Integração Concluida"}, true},
      {"refused with its errors", recusa, 2000, false,
       {{"Código: 31 - Mensagem: Placa QAC5D32 não cadastrada", clRed}, {"Código: 40 - Mensagem: Motorista sem cadastro", clRed}},
       "- -", {"InsereSMP INCLUSÃO|Integração Pendente (Cliente)"}, false},
      {"accepted without a success message: nothing kept, said in red", semConfirmacao, 2000, false,
       {{"Código: 9 - SMP em análise", clBlue}, {"SMP não registrado: o serviço não confirmou a inclusão.", clRed}},
       "- -", {"InsereSMP INCLUSÃO|Integração Pendente (Cliente)"}, false},
      {"a fault", falha, 2000, false,
       {{"Erro: Object reference not set to an instance of an object.", clRed}, {"Erro: Operation aborted", clRed}},
       "- -", {"InsereSMP INCLUSÃO|" + falhou, "InsereSMP INCLUSÃO|" + falhou}, false},
      {"garbage with a 5xx status", lixo, 2000, false, {{"", clRed}, {"Erro: Operation aborted", clRed}}, "- -",
       {"InsereSMP INCLUSÃO|" + falhou, "InsereSMP INCLUSÃO|" + falhou}, false},
      {"a time-out", lento, 300, false, {{"", clRed}, {"Erro: Operation aborted", clRed}}, "- -",
       {"InsereSMP INCLUSÃO|" + falhou, "InsereSMP INCLUSÃO|" + falhou}, false},
      {"a refused connection", sucesso, 2000, true, {{"", clRed}, {"Erro: Operation aborted", clRed}}, "- -",
       {"InsereSMP INCLUSÃO|" + falhou, "InsereSMP INCLUSÃO|" + falhou}, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    servico.Roteiro("InsereSMP", c.roteiro);
    // A port where nothing listens replaces the service's address before the form opens, so the
    // form does not start with the good one.
    if (c.recusada)
      qputenv("TAVRO_SMP_URL", QByteArray::fromStdString("http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada()) + "/smp"));
    const int64_t antes = UltimoLog();
    Abre();
    // Has to come after Abre, which sets the limit to 2000 itself.
    f->vTempoLimite = c.tempoLimite;
    f->btn_EnviaClick(nullptr);
    // The address is put back at once, so a failed check later in this turn cannot leave the
    // closed port behind for the next case.
    qputenv("TAVRO_SMP_URL", QByteArray::fromStdString(servico.Endereco()));
    const QStringList l = Linhas();
    // The lines before this one, such as the login's, are not part of the comparison. If it is not
    // found the index is -1, and the check below ends the test.
    const int inicio = int(l.indexOf(QString::fromStdString("Enviando Romaneio:" + romaneio)));
    ASSERT_GE(inicio, 0) << Texto();
    // The number of lines must match exactly. That catches an extra line and also keeps the index
    // in the loop below within the list.
    ASSERT_EQ(l.size() - inicio - 1, int(c.linhas.size())) << Texto();
    for (std::size_t i = 0; i < c.linhas.size(); ++i) {
      const int n = inicio + 1 + int(i);
      // "Erro: " is 6 characters long, so a size above 7 asks for at least two more, which means a
      // real message after the prefix.
      if (!c.linhas[i].first.empty()) EXPECT_EQ(l[n].toStdString(), c.linhas[i].first);
      else EXPECT_TRUE(l[n].startsWith("Erro: ") && l[n].size() > 7) << l[n].toStdString();
      EXPECT_EQ(f->memoRetorno->LineColor(n), c.linhas[i].second) << l[n].toStdString();
    }
    EXPECT_EQ(Romaneio(), c.romaneioDepois);
    EXPECT_EQ(Rows(antes), c.rows);
    EXPECT_EQ(f->vViagemFaturada, c.feita);
    if (!c.recusada) {
      // The request as sent is in mmRequest; the row keeps it with the token masked.
      EXPECT_NE(f->mmRequest->Lines()->Text().indexOf("<token>48213</token>"), -1);
      // After a failed call there are two rows, and this reads the newer one. The stored request
      // must be masked there as well.
      const std::string envio = Scalar("select json_envio from tavro_mat.integracao_log where id_integracao_log = " +
                                       std::to_string(UltimoLog())).asText();
      // The mask is matched together with the start of the next element, so the token's element
      // keeps its place and is just filled with asterisks.
      EXPECT_NE(envio.find("<token>********</token><smp"), std::string::npos) << envio;
      // Looks for the token's digits anywhere in the stored text, not only inside the token
      // element.
      EXPECT_EQ(envio.find("48213"), std::string::npos);
    }
    Livre();
  }
}

// Cancel and query through their buttons after the login.
TEST_F(MonitoramentoSmpTest, CancelAndQueryFreeTheLoadOnlyWhenTheServiceSaysSo) {
  RoteiroSmp cancelada;
  // The service answers without an error but says the SMP was not cancelled. The load must then
  // keep its reference, and neither a line nor a row is added.
  RoteiroSmp naoCancelada;
  naoCancelada.cancelada = false;
  RoteiroSmp recusa;
  recusa.transacaoOk = false;
  recusa.erro = {{12, "SMP já finalizada"}};
  RoteiroSmp falha;
  falha.modo = RoteiroSmp::Modo::Falha;
  falha.falha = "Serviço indisponível";
  // Builds a query answer that differs from the default only in its status text.
  auto status = [](const char* s) {
    RoteiroSmp r;
    r.status = s;
    return r;
  };
  const std::string ok = "Integração Concluida", cliente = "Integração Pendente (Cliente)", servidor = "Integração Pendente (Servidor)";
  // "Cancelada", "Não aprovada" and "Recusada" free the load, giving "0 -". "Em viagem" is shown
  // and nothing else changes. The same fault is logged as (Cliente) by the cancel and as
  // (Servidor) by the query, so the two expectations differ on purpose.
  const struct {
    const char* caso;
    TButton* Form::*botao;
    RoteiroSmp roteiro;
    std::vector<std::pair<std::string, TColor>> linhas;  // after the button's first line
    std::string romaneioDepois;
    std::vector<std::string> rows;
    // True where the call itself fails: the button writes the red line and then raises EAbort to
    // its caller. A refusal by the service ends without an exception.
    bool aborta;
  } casos[] = {
      {"cancelled", &Form::btnApisulCancela, cancelada, {{"Cancelamento SMP Concluído", clGreen}}, "0 -",
       {"CancelamentoSMP INCLUSÃO|" + ok}, false},
      {"not cancelled: nothing more", &Form::btnApisulCancela, naoCancelada, {}, "7 90417/2026", {}, false},
      {"cancel refused", &Form::btnApisulCancela, recusa, {{"Código: 12 - Mensagem: SMP já finalizada", clRed}},
       "7 90417/2026", {"CancelamentoSMP INCLUSÃO|" + cliente}, false},
      {"cancel call failed", &Form::btnApisulCancela, falha, {{"Erro: Serviço indisponível", clRed}}, "7 90417/2026",
       {"CancelamentoSMP INCLUSÃO|" + cliente}, true},
      {"query: Cancelada", &Form::btnApisulBusca, status("Cancelada"),
       {{"Cancelada", clGreen}, {"Executando update para reutilização do SMP", clBlue}, {"Update concluído", clGreen}},
       "0 -", {"BuscaSMP INCLUSÃO|" + ok}, false},
      {"query: Não aprovada", &Form::btnApisulBusca, status("Não aprovada"),
       {{"Não aprovada", clGreen}, {"Executando update para reutilização do SMP", clBlue}, {"Update concluído", clGreen}},
       "0 -", {"BuscaSMP INCLUSÃO|" + ok}, false},
      {"query: Recusada", &Form::btnApisulBusca, status("Recusada"),
       {{"Recusada", clGreen}, {"Executando update para reutilização do SMP", clBlue}, {"Update concluído", clGreen}},
       "0 -", {"BuscaSMP INCLUSÃO|" + ok}, false},
      {"query: another status", &Form::btnApisulBusca, status("Em viagem"), {{"Em viagem", clGreen}}, "7 90417/2026",
       {"BuscaSMP INCLUSÃO|" + ok}, false},
      {"query refused", &Form::btnApisulBusca, recusa, {{"Código: 12 - Mensagem: SMP já finalizada", clRed}},
       "7 90417/2026", {"BuscaSMP INCLUSÃO|" + cliente}, false},
      {"query call failed", &Form::btnApisulBusca, falha, {{"Erro: Serviço indisponível", clRed}}, "7 90417/2026",
       {"BuscaSMP INCLUSÃO|" + servidor}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // The cases that free the load leave it without a reference, so it is registered again before
    // each click.
    Registrado();
    const char* operacao = c.botao == &Form::btnApisulCancela ? "CancelaSMP" : "BuscaSMP";
    servico.Roteiro(operacao, c.roteiro);
    const int64_t antes = UltimoLog();
    // The peer's record grows over the whole test. The difference shows that this click made
    // exactly one call, and it makes back() below refer to that call.
    const std::size_t chamadas = servico.Chamadas().size();
    if (c.aborta) EXPECT_THROW(Botao(c.botao), EAbort);
    else Botao(c.botao);
    ASSERT_EQ(servico.Chamadas().size(), chamadas + 1);
    const auto ch = servico.Chamadas().back();
    EXPECT_EQ(ch.operacao, operacao);
    // The stored reference must have been split at the slash into number and year. Joined again,
    // it has to give the stored text.
    EXPECT_EQ(ch.numeroSMP + "/" + ch.anoSMP, "90417/2026");
    EXPECT_EQ(ch.token, "48213");
    const QStringList l = Linhas();
    // Each button opens with a line of its own, which marks where the comparison starts. The lines
    // of the login before it are skipped.
    const QString primeira = QString::fromUtf8(c.botao == &Form::btnApisulCancela ? "Cancelando Romaneio:" : "Iniciando Busca Romaneio:") +
                             QString::fromStdString(romaneio);
    const int inicio = int(l.indexOf(primeira));
    ASSERT_GE(inicio, 0) << Texto();
    ASSERT_EQ(l.size() - inicio - 1, int(c.linhas.size())) << Texto();
    for (std::size_t i = 0; i < c.linhas.size(); ++i) {
      EXPECT_EQ(l[inicio + 1 + int(i)].toStdString(), c.linhas[i].first);
      EXPECT_EQ(f->memoRetorno->LineColor(inicio + 1 + int(i)), c.linhas[i].second);
    }
    EXPECT_EQ(Romaneio(), c.romaneioDepois);
    // For the cancel the service did not carry out, the expected list is empty, so this also
    // proves that no row was written.
    EXPECT_EQ(Rows(antes), c.rows);
    // Their calls go through a transport of their own: no request text.
    if (!c.rows.empty())
      EXPECT_EQ(Scalar("select nvl(json_envio, '-') from tavro_mat.integracao_log where id_integracao_log = " +
                       std::to_string(UltimoLog())).asText(), "-");
  }
}

// As a user: the manager's romaneio page of company 1, the load's NF-e ticked, Envia; then the
// form on screen through the host's option.
TEST_F(MonitoramentoSmpTest, SendingTheLoadsNFeRegistersItsSmp) {
  // The NF-e service is played by the same peer as the SMP one, so the manager of company 1 is
  // sent to its port.
  Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(peer.Porta()) + "' where codigo_empresa = 1");
  Sync();
  // Both spellings of the query get the same answer, in which the mode is NORMAL and automatic
  // numbering is off.
  for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
    peer.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
  peer.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  peer.Livro(true);
  RoteiroSmp sucesso;
  // Two success messages are scripted to show that each of them becomes a line of its own in the
  // manager's log.
  sucesso.sucesso = {{1, "SMP cadastrada com sucesso"}, {2, "Rota vinculada"}};
  servico.Roteiro("InsereSMP", sucesso);
  // Key 14 hands the page its load. Older rows are removed first, so that the load of this test is
  // the one listed.
  Exec("delete from tavro.clausula_in where chave = 14");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, " + romaneio + ")");
  QStringList log;
  // The step is queued before the page is opened, because the page is modal and the call that
  // opens it returns only after the step has run.
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& m = static_cast<TF_eDoc&>(form);
    for (m.Q_Romaneio->First(); !m.Q_Romaneio->Eof(); m.Q_Romaneio->Next()) {
      m.Q_Romaneio->Edit();
      // The comparison is stored as 1 or 0, so invoice 7401 is ticked and any other one in the
      // list is explicitly unticked.
      m.Q_Romaneio->FieldByName("SEL")->SetAsInteger(m.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger() == 7401);
      m.Q_Romaneio->Post();
    }
    m.Q_Romaneio->First();
    ui::testing::click(*m.btnEnvia);
    // The lines are copied while the form exists. They are read further down, after F_eDoc has
    // been deleted.
    log = m.RichProgresso->Lines()->ToQStringList();
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  // The page's form is still allocated when the modal call returns, so the test deletes it itself.
  delete F_eDoc;
  const std::string texto = log.join("\n").toStdString();
  EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where numero_documento = 7401 and sequencial_romaneio = " +
                   romaneio).asText(), "A") << texto;
  // One call for the load. The ASSERT also guards the indexed reads that follow.
  ASSERT_EQ(servico.Chamadas().size(), 1u) << texto;
  EXPECT_EQ(servico.Chamadas()[0].operacao, "InsereSMP");
  EXPECT_EQ(servico.Chamadas()[0].veiculos, 3);
  EXPECT_EQ(Romaneio(), "7 90417/2026");
  // Position of the closing line. What comes before it is checked for single occurrences, and its
  // being the last line shows that nothing was written after it.
  const int fim = int(log.indexOf("Envio da Integração Concluída!"));
  ASSERT_GE(fim, 0) << texto;
  // The form's lines come before, once each, the login and the SMP's lines among them; nothing after.
  const QStringList antes = log.mid(0, fim);
  // filter returns the lines that contain the text, so a size of 1 proves that the form's lines
  // were copied into the manager's log once and not repeated.
  for (const char* l : {"Executando Autenticação", "Código: 1 - SMP cadastrada com sucesso", "Código: 2 - Rota vinculada", "SMP Inserido"})
    EXPECT_EQ(antes.filter(QString::fromUtf8(l)).size(), 1) << l << "\n" << texto;
  EXPECT_EQ(fim, log.size() - 1) << texto;
  EXPECT_FALSE(log.join("\n").contains("ainda não instalada")) << texto;

  // On screen: a load without SMP sent twice, refused and then accepted with a warning.
  Livre();
  RoteiroSmp recusa;
  recusa.transacaoOk = false;
  recusa.erro = {{31, "Placa QAC5D32 não cadastrada"}};
  sucesso.aviso = {{7, "Rastreador sem posição há 2 horas"}};
  QStringList tela;
  // Both clicks happen on one open form. The answer is changed between them: the refusal leaves
  // the load without a reference, which is what lets the second click send again.
  ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
    auto& t = static_cast<Form&>(form);
    servico.Roteiro("InsereSMP", recusa);
    ui::testing::click(*t.btn_Envia);
    servico.Roteiro("InsereSMP", sucesso);
    ui::testing::click(*t.btn_Envia);
    // Copied inside the step, since the lines are checked after the form has closed.
    tela = t.memoRetorno->Lines()->ToQStringList();
    ui::testing::picture(t, "monitoramento_smp_envio");
    return mrOk;
  });
  EXPECT_EQ(TavroMonitoramento(1, std::stod(romaneio), nullptr), 0);
  const std::string t2 = tela.join("\n").toStdString();
  for (const char* l : {"Código: 31 - Mensagem: Placa QAC5D32 não cadastrada", "Código: 7 - Rastreador sem posição há 2 horas",
                        "SMP Inserido"})
    EXPECT_TRUE(tela.contains(QString::fromUtf8(l))) << l << "\n" << t2;
  EXPECT_EQ(Romaneio(), "7 90417/2026");
}

}  // namespace
