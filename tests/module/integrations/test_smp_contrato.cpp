// The SMP service's SOAP contract against the scripted WCF peer on 127.0.0.1: what each
// request puts on the wire and how each answer is read.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

#include "module/integrations/smp/ApisulLogProd.h"
#include "platform/net/Soap.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "support/FakeEdocServer.h"
#include "support/FakeSmp.h"

namespace {

using smp::Criar;
using smp::TLista;
using smp::TObjeto;
using tavrotest::FakeEdocServer;
using tavrotest::FakeSmp;
using tavrotest::RespostaFalsa;
using tavrotest::RoteiroSmp;

// `__FILE__` may be a relative path, so it is resolved against the parent of the executable's
// directory. `filePath` returns an absolute path unchanged, so both forms lead to the `golden`
// folder beside this source file.
QString CaminhoSmp(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// With TAVRO_GOLDEN_DUMP set the file is written instead.
void GoldenSmp(const char* nome, const std::string& texto) {
  // The `ASSERT_` macros need a void function, and a fatal failure returns from this helper alone:
  // the calling test carries on with its own checks.
  QFile f(CaminhoSmp(nome));
  // Being set is enough, even to an empty value. In this mode nothing is compared, so the golden
  // check cannot fail on content.
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << nome;
    f.write(QByteArray::fromStdString(texto));
    return;
  }
  // A missing golden file is a failure; it is not created on a normal run.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  EXPECT_EQ(texto, f.readAll().toStdString()) << nome;
}

// 11 is the length of `<soap:Body>`, so the result starts right after the opening tag and stops
// before the closing one. The envelope must contain both tags in exactly this spelling, with no
// attributes on the opening one.
std::string Corpo(const std::string& envelope) {
  const auto i = envelope.find("<soap:Body>") + 11;
  return envelope.substr(i, envelope.find("</soap:Body>") - i);
}

const std::string kModelo = "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo";
const std::string kChamada = "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Chamada";

// A load's SMP as the form fills it: only the fields it assigns.
TObjeto Smp() {
  TObjeto s = Criar("SMPModeloIntegracao");
  // The text carries no zone. InsereSMPGoesAsTheWcfServiceReadsIt expects the same clock time back
  // with a Z, so 07:30:00 here must leave as 07:30:00Z.
  net::soap::DataHora d;
  net::soap::LerDataHora("2026-12-17T07:30:00", d);
  s->SetDataHora("DataInicioViagem", d.utc);
  s->SetInteiro("IdTipoOperacao", 12);
  s->SetTexto("CNPJEmbarcador", "11222333000181");
  s->SetTexto("CNPJTransportadora", "44555666000199");
  // Assigning an empty text is not the same as leaving the field alone: this one must show up in
  // the envelope, while fields never set must not.
  s->SetTexto("Observacao", "");
  TLista veiculos;
  for (int i = 0; i < 2; ++i) {
    TObjeto v = Criar("VeiculoModeloIntegracao");
    // The order of these setters does not decide the order on the wire: Autonomo is assigned last
    // of the four, yet the test expects it as the vehicle's first element.
    v->SetTexto("EmitenteCNPJ", "44555666000199");
    v->SetInteiro("IdTipoClassificacao", i == 0 ? 1 : 2);
    v->SetTexto("Placa", i == 0 ? "QAB4C21" : "QAC5D32");
    v->SetLogico("Autonomo", true);
    // Only the first vehicle gets a tracker, so the envelope holds one vehicle with the
    // Rastreadores list and one without it.
    if (i == 0) {
      TObjeto r = Criar("RastreadorModeloIntegracao");
      r->SetInteiro("IdFabricante", 14);
      r->SetTexto("Numero", "887766");
      TLista rs;
      rs.push_back(std::move(r));
      v->SetLista("Rastreadores", std::move(rs));
    }
    veiculos.push_back(std::move(v));
  }
  s->SetLista("Veiculos", std::move(veiculos));
  TLista pontos;
  for (int i = 0; i < 2; ++i) {
    TObjeto p = Criar("SMPPontoModeloIntegracao");
    p->SetTexto("Identificador", i == 0 ? "1 - FRIGORIFICO DEMO" : "14 - ACOUGUE SAO JOAO");
    p->SetInteiro("IdTipoPontoSMP", i == 0 ? 1 : 2);
    p->SetInteiro("TempoPermanencia", 1);
    if (i == 1) {
      TObjeto c = Criar("SMPPontoCargaModeloIntegracao");
      c->SetTexto("Projeto", "DEMAIS PERCURSOS");
      // The amount is handed over as text, and the envelope is expected to show the same digits,
      // 24780.55.
      c->SetDecimalTexto("ValorCarga", "24780.55");
      TLista cs;
      cs.push_back(std::move(c));
      p->SetLista("Cargas", std::move(cs));
    }
    pontos.push_back(std::move(p));
  }
  s->SetLista("Pontos", std::move(pontos));
  return s;
}

// One call is checked from three sides: the fields FakeSmp parsed from the request, the raw
// envelope it kept, and the object the proxy built from the answer. No script is given to the
// fake, so the answer is its default one.
TEST(SmpContrato, InsereSMPGoesAsTheWcfServiceReadsIt) {
  FakeEdocServer peer;
  FakeSmp servico(peer);
  const auto proxy = smp::GetISMP(QString::fromStdString(servico.Endereco()));
  const TObjeto pedido = Smp();
  const TObjeto r = proxy->InsereSMP(48213, pedido.get());
  ASSERT_EQ(servico.Chamadas().size(), 1u);
  // The list is kept in a local so that the reference to its first entry stays valid for the
  // checks below.
  const auto chamadas = servico.Chamadas();
  const auto& c = chamadas[0];
  // The quotation marks are part of the SOAPAction value and are compared too.
  EXPECT_EQ(c.acao, "\"http://tempuri.org/ISMP/InsereSMP\"");
  EXPECT_EQ(c.token, "48213");
  EXPECT_EQ(c.veiculos, 2);
  EXPECT_EQ(c.pontos, 2);
  const std::string envelope = servico.Envelopes()[0];
  // The golden file pins the whole envelope; the searches that follow name single rules, and they
  // still run when the golden file is being written.
  GoldenSmp("smp_insere_envelope.xml", envelope);
  // Only the body is searched from here on. `rfind` with position 0 can match nowhere but at the
  // start, which makes the next check a prefix test.
  const std::string corpo = Corpo(envelope);
  // token first in the service's namespace, then the request element in its own.
  EXPECT_EQ(corpo.rfind("<InsereSMP xmlns=\"http://tempuri.org/\"><token>48213</token><smp xmlns=\"" + kModelo + "\">", 0), 0u)
      << corpo;
  // Unassigned fields stay out; an assigned empty text is an empty element.
  for (const char* ausente : {"AnoSMP", "DocumentoControle", "IdRota", "NumeroSMP", "Status", "Manifesto", "Motoristas"})
    EXPECT_EQ(corpo.find(std::string("<") + ausente), std::string::npos) << ausente;
  EXPECT_NE(corpo.find("<Observacao/>"), std::string::npos);
  // Arrays as item lists named after the item type, the tracker only on the truck.
  EXPECT_NE(corpo.find("<Veiculos><VeiculoModeloIntegracao><Autonomo>true</Autonomo>"), std::string::npos) << corpo;
  // Each pattern runs unbroken from the list's tag to the values, so it pins the nesting and the
  // order of the children as well as their presence.
  EXPECT_NE(corpo.find("<Rastreadores><RastreadorModeloIntegracao><IdFabricante>14</IdFabricante><Numero>887766</Numero>"),
            std::string::npos);
  EXPECT_NE(corpo.find("<Cargas><SMPPontoCargaModeloIntegracao><Projeto>DEMAIS PERCURSOS</Projeto><ValorCarga>24780.55"),
            std::string::npos);
  EXPECT_NE(corpo.find("<DataInicioViagem>2026-12-17T07:30:00Z</DataInicioViagem>"), std::string::npos);
  // The answer: the base's messages first, the derived type's numbers.
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Logico("TransacaoOk"));
  EXPECT_EQ(r->Inteiro("NumeroSMP"), 90417);
  EXPECT_EQ(r->Inteiro("AnoSMP"), 2026);
  ASSERT_EQ(r->Lista("MensagensSucesso").size(), 1u);
  EXPECT_EQ(r->Lista("MensagensSucesso")[0]->Texto("Mensagem"), "SMP cadastrada com sucesso");
}

// Each table row pairs a call with the exact body it must produce. The rows share one proxy and
// one fake, so a call is recognised by the envelope it adds.
TEST(SmpContrato, OtherRequestsCarryWhatTheyAreGiven) {
  FakeEdocServer peer;
  FakeSmp servico(peer);
  const auto proxy = smp::GetISMP(QString::fromStdString(servico.Endereco()));
  const TObjeto vazio = Criar("CancelaSMPModeloIntegracao");
  TObjeto reprogramacao = Criar("ReprogramaSMPModeloIntegracao");
  {
    TObjeto ponto = Criar("SMPPontoReprogramacaoModeloIntegracao");
    // StatusPonto is assigned before Apelido, but the ReprogramaSMP case expects Apelido first:
    // the order comes from the type, not from the calls made here.
    ponto->SetInteiro("StatusPonto", 3);
    ponto->SetTexto("Apelido", "DOCA 2");
    TLista pontos;
    pontos.push_back(std::move(ponto));
    reprogramacao->SetLista("Pontos", std::move(pontos));
  }
  // The lambdas capture by reference and run only in the loop below, so the proxy and the request
  // objects must live until it ends.
  const struct {
    const char* caso;
    std::function<void()> chamada;
    std::string esperado;
  } casos[] = {
      {"BuscaListaSMP sends only the token", [&] { proxy->BuscaListaSMP(5); },
       "<BuscaListaSMP xmlns=\"http://tempuri.org/\"><token>5</token></BuscaListaSMP>"},
      {"an object with no field assigned is an empty element of its type",
       [&] { proxy->CancelaSMP(5, vazio.get()); },
       "<CancelaSMP xmlns=\"http://tempuri.org/\"><token>5</token><cancelaSMPModeloIntegracao xmlns=\"" + kChamada +
           "\"/></CancelaSMP>"},
      {"a missing object is nil", [&] { proxy->BuscaSMP(5, nullptr); },
       "<BuscaSMP xmlns=\"http://tempuri.org/\"><token>5</token><buscaSMPModeloIntegracao xmlns=\"" + kChamada +
           "\" xsi:nil=\"true\"/></BuscaSMP>"},
      {"the base type's fields come before the derived type's", [&] { proxy->ReprogramaSMP(5, reprogramacao.get()); },
       "<ReprogramaSMP xmlns=\"http://tempuri.org/\"><token>5</token><reprogramacaoModeloIntegracao xmlns=\"" + kModelo +
           "\"><Pontos><SMPPontoReprogramacaoModeloIntegracao><Apelido>DOCA 2</Apelido><StatusPonto>3</StatusPonto>"
           "</SMPPontoReprogramacaoModeloIntegracao></Pontos></reprogramacaoModeloIntegracao></ReprogramaSMP>"},
      {"a point list and the SMP's id after it", [&] { proxy->InserePontoSMP(5, {}, 77); },
       "<InserePontoSMP xmlns=\"http://tempuri.org/\"><token>5</token><listPontoSMP xmlns=\"" + kModelo +
           "\"/><idSMP>77</idSMP></InserePontoSMP>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const std::size_t antes = servico.Envelopes().size();
    c.chamada();
    // This must be fatal: if the call had sent nothing, `back()` would return the previous case's
    // envelope, or read an empty list in the first case.
    ASSERT_EQ(servico.Envelopes().size(), antes + 1);
    EXPECT_EQ(Corpo(servico.Envelopes().back()), c.esperado);
  }
  // The action is checked for the calls of the whole table at once, each against its own operation
  // name.
  for (const auto& ch : servico.Chamadas()) EXPECT_EQ(ch.acao, "\"http://tempuri.org/ISMP/" + ch.operacao + "\"");
}

// Answers written by hand, as the service may send them.
TEST(SmpContrato, AnswersReadAsTheContractSays) {
  FakeEdocServer peer;
  const std::string retorno = "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno";
  // Wraps a result fragment in an envelope and makes it the reply at /smp. It has to run before
  // the proxy call it serves, and `operacao` must be the operation called next, because it names
  // the Response element.
  auto responde = [&](const std::string& operacao, const std::string& resultado, int status = 200) {
    RespostaFalsa r;
    r.status = status;
    r.tipo = "text/xml; charset=utf-8";
    r.corpo = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + operacao +
              "Response xmlns=\"http://tempuri.org/\">" + resultado + "</" + operacao + "Response></s:Body></s:Envelope>";
    peer.Esquecer();
    peer.Responder("POST", "/smp", r);
  };
  const auto proxy = smp::GetISMP(QString::fromStdString(peer.Base() + "/smp"));
  const TObjeto busca = Criar("BuscaSMPModeloIntegracao");

  // TransacaoOk absent reads false; absent arrays are empty; AnoSMP absent is 0, its flag unset.
  responde("InsereSMP", "<InsereSMPResult xmlns:a=\"" + retorno + "\"><a:NumeroSMP>12</a:NumeroSMP></InsereSMPResult>");
  TObjeto r = proxy->InsereSMP(1, nullptr);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Logico("TransacaoOk"));
  // `Logico` gives false both for an absent field and for one sent as false; `Atribuido` tells
  // them apart. Here it is false, and in the CancelaSMP answer below it is true.
  EXPECT_FALSE(r->Atribuido("TransacaoOk"));
  EXPECT_TRUE(r->Lista("MensagensErro").empty());
  EXPECT_TRUE(r->Lista("MensagensSucesso").empty());
  EXPECT_EQ(r->Inteiro("AnoSMP"), 0);
  EXPECT_FALSE(r->Atribuido("AnoSMP"));
  EXPECT_EQ(r->Inteiro("NumeroSMP"), 12);
  EXPECT_TRUE(r->Atribuido("NumeroSMP"));

  // Only TransacaoOk false: empty message arrays.
  responde("CancelaSMP", "<CancelaSMPResult xmlns:b=\"x\"><b:TransacaoOk>false</b:TransacaoOk></CancelaSMPResult>");
  // The field arrives in namespace "x" and must still be read, so the reader does not depend on
  // the contract's namespace for it.
  r = proxy->CancelaSMP(1, nullptr);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Logico("TransacaoOk"));
  EXPECT_TRUE(r->Atribuido("TransacaoOk"));
  EXPECT_TRUE(r->Lista("MensagensErro").empty());
  EXPECT_FALSE(r->Logico("SMPCancelada"));

  // dateTime and decimal texts of a nested SMP.
  responde("BuscaSMP",
           "<BuscaSMPResult><TransacaoOk>true</TransacaoOk><SMP><DataInicioViagem>2026-12-17T07:30:00</DataInicioViagem>"
           "<Pontos><SMPPontoModeloIntegracao><Cargas><SMPPontoCargaModeloIntegracao><ValorCarga>1234.50</ValorCarga>"
           "</SMPPontoCargaModeloIntegracao></Cargas></SMPPontoModeloIntegracao></Pontos><Status>Em andamento</Status>"
           "</SMP></BuscaSMPResult>");
  r = proxy->BuscaSMP(1, busca.get());
  // Fatal because the nested object is dereferenced from here on. `s` is a plain pointer obtained
  // from `r`, so it is used up before `r` is given another answer or goes away.
  ASSERT_TRUE(r && r->Objeto("SMP"));
  const auto* s = r->Objeto("SMP");
  ASSERT_TRUE(s->Data("DataInicioViagem"));
  EXPECT_EQ(net::soap::TextoDataHora(*s->Data("DataInicioViagem")), "2026-12-17T07:30:00Z");
  ASSERT_EQ(s->Lista("Pontos").size(), 1u);
  // The trailing zero must survive, which a trip through a floating-point number would lose
  // (1234.5). An absent value turns into "?" and fails the comparison instead of being
  // dereferenced.
  EXPECT_EQ(s->Lista("Pontos")[0]->Lista("Cargas")[0]->Decimal("ValorCarga").value_or("?"), "1234.50");
  EXPECT_EQ(s->Texto("Status"), "Em andamento");

  // A result absent or nil gives no answer object.
  responde("BuscaSMP", "");
  EXPECT_FALSE(proxy->BuscaSMP(1, busca.get()));
  responde("BuscaSMP", "<BuscaSMPResult xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/>");
  EXPECT_FALSE(proxy->BuscaSMP(1, busca.get()));

  // A fault raises its string; garbage and a number that does not fit raise in Portuguese.
  FakeSmp servico(peer);
  // A second proxy is needed because the scripted service has its own address; the first one keeps
  // pointing at the handwritten replies.
  const auto wcf = smp::GetISMP(QString::fromStdString(servico.Endereco()));
  RoteiroSmp falha;
  falha.modo = RoteiroSmp::Modo::Falha;
  falha.falha = "Token inválido para o embarcador";
  servico.Roteiro("BuscaSMP", falha);
  try {
    wcf->BuscaSMP(1, busca.get());
    // Reached only if the call returns normally. `ADD_FAILURE` records the failure without
    // throwing, so the handler below does not swallow it.
    ADD_FAILURE() << "no fault raised";
  } catch (const net::soap::ESoapFault& e) {
    EXPECT_EQ(e.Message(), "Token inválido para o embarcador");
  }
  RoteiroSmp lixo;
  lixo.modo = RoteiroSmp::Modo::Lixo;
  lixo.statusHttp = 503;
  servico.Roteiro("BuscaSMP", lixo);
  try {
    wcf->BuscaSMP(1, busca.get());
    ADD_FAILURE() << "garbage read as an answer";
  } catch (const Exception& e) {
    // Only this fragment is required, so the rest of the message may change; the status in it is
    // the 503 scripted above.
    EXPECT_TRUE(e.Message().contains("respondeu HTTP 503")) << e.Message().toStdString();
  }
}

TEST(SmpContrato, TheAddressIsASettingAndHttpsPeersAreVerified) {
  // Environment variables belong to the whole process, so both values are saved here and put back
  // at the end for the tests that run after this one.
  const QByteArray url = qgetenv("TAVRO_SMP_URL"), ca = qgetenv("TAVRO_INTEGRACOES_CA");
  qunsetenv("TAVRO_SMP_URL");
  try {
    smp::GetISMP();
    ADD_FAILURE() << "no address, no proxy";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("TAVRO_SMP_URL")) << e.Message().toStdString();
  }
  FakeEdocServer seguro(true);
  FakeSmp servico(seguro);
  // This peer receives no calls; it only supplies a certificate that does not belong to the
  // service, showing that having some configured authority is not enough.
  FakeEdocServer outro(true);
  qputenv("TAVRO_SMP_URL", QByteArray::fromStdString(servico.Endereco()));
  const TObjeto cancela = Criar("CancelaSMPModeloIntegracao");
  const struct {
    const char* caso;
    std::string ca;
    bool aceito;
  } casos[] = {{"the system's authorities only", "", false},
               {"another peer's certificate", outro.CertificadoPem(), false},
               {"the service's certificate", seguro.CertificadoPem(), true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // An empty string in the table stands for the variable being unset, not for one set to empty
    // text.
    if (c.ca.empty()) qunsetenv("TAVRO_INTEGRACOES_CA");
    else qputenv("TAVRO_INTEGRACOES_CA", QByteArray::fromStdString(c.ca));
    const std::size_t antes = servico.Chamadas().size();
    if (c.aceito) {
      // The proxy is created anew in each pass, after the variables have been set for that case.
      const TObjeto r = smp::GetISMP()->CancelaSMP(3, cancela.get());
      ASSERT_TRUE(r);
      EXPECT_TRUE(r->Logico("SMPCancelada"));
      EXPECT_EQ(servico.Chamadas().size(), antes + 1);
    } else {
      EXPECT_THROW(smp::GetISMP()->CancelaSMP(3, cancela.get()), Exception);
      // An unchanged count shows that the refusal came before the service recorded a request, not
      // from its answer.
      EXPECT_EQ(servico.Chamadas().size(), antes);
    }
  }
  // Nothing listens: the transport's failure.
  qputenv("TAVRO_SMP_URL", QByteArray::fromStdString("http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada()) + "/smp"));
  EXPECT_THROW(smp::GetISMP()->CancelaSMP(3, cancela.get()), Exception);
  // A null array means the variable did not exist before, so it is removed again rather than left
  // behind as an empty one.
  if (url.isNull()) qunsetenv("TAVRO_SMP_URL");
  else qputenv("TAVRO_SMP_URL", url);
  if (ca.isNull()) qunsetenv("TAVRO_INTEGRACOES_CA");
  else qputenv("TAVRO_INTEGRACOES_CA", ca);
}

}  // namespace
