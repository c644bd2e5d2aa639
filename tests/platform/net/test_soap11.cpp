// The SOAP 1.1 layer: presence rules of the type tables, the writer and the reader, and the
// call against a peer on 127.0.0.1 (fault, time-out, refusal, garbage, the before-execute hook).
#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/net/Soap.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace net::soap;

// A peer on 127.0.0.1 for one test.
struct PeerSoap11 {
  PeerSoap11() {
    porta = servidor.bind_to_any_port("127.0.0.1");
    fio = std::thread([this] { servidor.listen_after_bind(); });
    while (!servidor.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~PeerSoap11() {
    servidor.stop();
    fio.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(porta) + "/ws"; }
  httplib::Server servidor;
  int porta = 0;
  std::thread fio;
};

const std::string kNs = "urn:servico";
const std::string kOutroNs = "urn:outro";

// A message type with a field of every kind and presence, its base's field first; an item
// type of another namespace; the wrapper of an operation.
struct Tipos {
  Classe item{"Item", "", kOutroNs, nullptr, {{"Nome", Tipo::Texto, Presenca::Opcional, nullptr, ""}}, {}};
  Classe base{"Base", "", kNs, nullptr, {{"Codigo", Tipo::Int32, Presenca::Obrigatorio, nullptr, ""}}, {}};
  Classe msg{"Mensagem2",
             "Mensagem",
             kNs,
             &base,
             {{"Ausente", Tipo::Texto, Presenca::Opcional, nullptr, ""},
              {"Vazio", Tipo::Texto, Presenca::Opcional, nullptr, ""},
              {"Valor", Tipo::Decimal, Presenca::Anulavel, nullptr, ""},
              {"Quando", Tipo::DataHora, Presenca::Anulavel, nullptr, ""},
              {"Contagem", Tipo::Int32, Presenca::Anulavel, nullptr, ""},
              {"Pequeno", Tipo::Byte, Presenca::Obrigatorio, nullptr, ""},
              {"Curto", Tipo::Int16, Presenca::Obrigatorio, nullptr, ""},
              {"Ativo", Tipo::Logico, Presenca::Obrigatorio, nullptr, ""},
              {"Itens", Tipo::Lista, Presenca::Opcional, &item, ""},
              {"Linhas", Tipo::Lista, Presenca::Opcional, &item, "Linha"},
              {"Nunca", Tipo::Lista, Presenca::Opcional, &item, ""},
              {"Texto", Tipo::Texto, Presenca::Opcional, nullptr, ""},
              {"Preco", Tipo::Decimal, Presenca::Obrigatorio, nullptr, ""},
              {"Inicio", Tipo::DataHora, Presenca::Obrigatorio, nullptr, ""}},
             {}};
  Classe pedido{"Enviar#pedido", "Enviar", kNs, nullptr,
                {{"Login", Tipo::Texto, Presenca::Obrigatorio, nullptr, ""},
                 {"Msg", Tipo::Objeto, Presenca::Obrigatorio, &msg, ""}},
                {}};
  Classe resposta{"Enviar#resposta", "EnviarResponse", kNs, nullptr,
                  {{"EnviarResult", Tipo::Objeto, Presenca::Opcional, &msg, ""}}, {}};
  Operacao op{"Enviar", kNs + "/Enviar", &pedido, &resposta};
};

std::string Corpo(const std::string& envelope) {
  const auto i = envelope.find("<soap:Body>") + 11;
  return envelope.substr(i, envelope.find("</soap:Body>") - i);
}

TEST(Soap11, PresenceOrderAndNamespacesFollowTheTables) {
  Tipos t;
  TRemotable m(t.msg);
  m.SetTexto("Vazio", "");
  m.SetInteiro("Pequeno", 256);
  m.SetInteiro("Curto", 70000);
  m.SetInteiro("Codigo", -3);
  std::vector<std::unique_ptr<TRemotable>> itens;
  itens.push_back(std::make_unique<TRemotable>(t.item));
  itens.back()->SetTexto("Nome", "a");
  m.SetLista("Itens", std::move(itens));
  m.SetLista("Linhas", {});
  m.SetTexto("Texto", "1 < 2 & 3");
  TRemotable pedido(t.pedido);
  pedido.SetTexto("Login", "");
  pedido.SetObjetoEmprestado("Msg", &m);
  EXPECT_EQ(Corpo(Envelope(pedido)),
            "<Enviar xmlns=\"urn:servico\"><Login/><Msg><Codigo>-3</Codigo><Vazio/><Valor xsi:nil=\"true\"/>"
            "<Quando xsi:nil=\"true\"/><Contagem>0</Contagem><Pequeno>0</Pequeno><Curto>4464</Curto>"
            "<Ativo>false</Ativo><Itens><Item><Nome xmlns=\"urn:outro\">a</Nome></Item></Itens><Linhas/>"
            "<Texto>1 &lt; 2 &amp; 3</Texto><Preco xsi:nil=\"true\"/><Inicio xsi:nil=\"true\"/></Msg></Enviar>");
  const std::string env = Envelope(pedido);
  EXPECT_EQ(env.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""
                      "http://schemas.xmlsoap.org/soap/envelope/\"", 0), 0u) << env;
  // Set values: the decimal from a number or a text, the instant in UTC.
  m.SetDecimal("Valor", 30.1);
  m.SetDecimalTexto("Preco", "0012.50");
  m.SetDataHora("Quando", EncodeDateTime(2026, 12, 15, 8, 30, 0, 0));
  m.SetInteiro("Contagem", 7);
  m.SetLogico("Ativo", true);
  const std::string corpo = Corpo(Envelope(pedido));
  for (const char* trecho : {"<Valor>30.1</Valor>", "<Preco>0012.50</Preco>", "<Quando>2026-12-15T08:30:00Z</Quando>",
                             "<Contagem>7</Contagem>", "<Ativo>true</Ativo>"})
    EXPECT_NE(corpo.find(trecho), std::string::npos) << trecho << "\n" << corpo;
  EXPECT_THROW(m.SetDecimalTexto("Preco", "1,5"), Exception);
  EXPECT_THROW(m.SetTexto("Inexistente", "x"), Exception);
  EXPECT_THROW(m.SetTexto("Valor", "x"), Exception);
}

TEST(Soap11, ValuesAndDatesReadAsTheKindsSay) {
  const struct {
    const char* texto;
    bool valida;
    int a, m, d, h, mi, s;
  } datas[] = {
      {"2026-12-15T08:30:00Z", true, 2026, 12, 15, 8, 30, 0},
      {"2026-12-15T08:30:00", true, 2026, 12, 15, 8, 30, 0},
      {"2026-12-15T05:30:00-03:00", true, 2026, 12, 15, 8, 30, 0},
      {"2026-12-15T23:30:00.250+01:00", true, 2026, 12, 15, 22, 30, 0},
      {"2026-12-15", true, 2026, 12, 15, 0, 0, 0},
      {"2026-02-30T00:00:00", false},
      {"2026-12-15 08:30:00", false},
      {"2026-12-15T08:30:00+3", false},
      {"", false},
  };
  for (const auto& c : datas) {
    SCOPED_TRACE(c.texto);
    DataHora d;
    ASSERT_EQ(LerDataHora(c.texto, d), c.valida);
    if (!c.valida) continue;
    int a, m, di, h, mi, s, ms;
    DecodeDateTime(TDateTime(double(d.utc) + 0.5 / MSecsPerDay), a, m, di, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({a, m, di, h, mi, s}), std::vector<int>({c.a, c.m, c.d, c.h, c.mi, c.s}));
  }
  EXPECT_EQ(TextoDecimal(30.099999999999998), "30.1");
  EXPECT_EQ(TextoDecimal(0.00001), "0.00001");
  EXPECT_EQ(TextoDecimal(-0.0), "0");

  Tipos t;
  const auto ler = [&](const std::string& corpo) {
    return LerResposta("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>" + corpo +
                           "</soap:Body></soap:Envelope>",
                       t.resposta);
  };
  const auto r = ler("<EnviarResponse xmlns=\"urn:servico\"><EnviarResult><Ativo>1</Ativo><Codigo> 42 </Codigo>"
                     "<Valor xsi:nil=\"true\"/><Preco>-1.25</Preco><Itens><Item><Nome>x &amp; y</Nome></Item><Item/></Itens>"
                     "<Desconhecido>z</Desconhecido></EnviarResult></EnviarResponse>");
  const TRemotable* m = r->Objeto("EnviarResult");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Inteiro("Codigo"), 42);
  EXPECT_TRUE(m->Logico("Ativo"));
  EXPECT_TRUE(m->Atribuido("Valor"));
  EXPECT_FALSE(m->Decimal("Valor"));
  EXPECT_EQ(m->Decimal("Preco"), QString("-1.25"));
  EXPECT_FALSE(m->Atribuido("Texto"));
  ASSERT_EQ(m->Lista("Itens").size(), 2u);
  EXPECT_EQ(m->Lista("Itens")[0]->Texto("Nome"), "x & y");
  const struct {
    const char* corpo;
    const char* erro;
  } ruins[] = {
      {"<EnviarResponse><EnviarResult><Codigo>12a</Codigo></EnviarResult></EnviarResponse>",
       "Resposta do serviço com valor inválido em Codigo (inteiro): \"12a\""},
      {"<EnviarResponse><EnviarResult><Pequeno>256</Pequeno></EnviarResult></EnviarResponse>",
       "Resposta do serviço com valor inválido em Pequeno (inteiro): \"256\""},
      {"<EnviarResponse><EnviarResult><Ativo>sim</Ativo></EnviarResult></EnviarResponse>",
       "Resposta do serviço com valor inválido em Ativo (lógico): \"sim\""},
      {"<EnviarResponse><EnviarResult><Inicio>ontem</Inicio></EnviarResult></EnviarResponse>",
       "Resposta do serviço com valor inválido em Inicio (data e hora): \"ontem\""},
      {"<OutraResponse/>", "Resposta do serviço inesperada: OutraResponse no lugar de EnviarResponse."},
      {"", "Resposta do serviço com o corpo SOAP vazio."},
      {"<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Login inválido</faultstring></soap:Fault>",
       "Login inválido"},
  };
  for (const auto& c : ruins) {
    SCOPED_TRACE(c.corpo);
    try {
      ler(c.corpo);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), c.erro);
    }
  }
  EXPECT_THROW(LerResposta("não é xml", t.resposta), Exception);
  EXPECT_THROW(LerResposta("<a/>", t.resposta), Exception);
}

TEST(Soap11, TheCallPostsTheActionAndRaisesTheFaultTheTransportOrTheStatus) {
  const std::string ok = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<soap:Body><EnviarResponse xmlns=\"urn:servico\"><EnviarResult><Codigo>9</Codigo></EnviarResult>"
                         "</EnviarResponse></soap:Body></soap:Envelope>";
  const std::string falha = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                            "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Viagem já importada"
                            "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
  const struct {
    const char* caso;
    std::string resposta;
    int status, atrasoMs;
    std::string erro;  // empty: the answer is read; a prefix otherwise
  } casos[] = {
      {"ok", ok, 200, 0, ""},
      {"fault", falha, 500, 0, "Viagem já importada"},
      {"garbage with 500", "<html>Service Unavailable", 500, 0, "O serviço http://127.0.0.1:"},
      {"garbage with 200", "<html>", 200, 0, "Resposta do serviço não é XML válido."},
      {"time-out", ok, 200, 1500, "Tempo esgotado ao aguardar o servidor"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    PeerSoap11 peer;
    std::string acao, tipo, corpo;
    peer.servidor.Post("/ws", [&](const httplib::Request& req, httplib::Response& res) {
      acao = req.get_header_value("SOAPAction");
      tipo = req.get_header_value("Content-Type");
      corpo = req.body;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.atrasoMs));
      res.status = c.status;
      res.set_content(c.resposta, "text/xml");
    });
    Tipos t;
    TSoapCliente cliente;
    cliente.SetURL(peer.Url());
    cliente.Http().setTimeout(std::chrono::milliseconds(700));
    std::vector<std::string> vistos;
    cliente.OnBeforeExecute = [&](const std::string& op, const std::string& texto) { vistos.push_back(op + "|" + texto); };
    TRemotable m(t.msg);
    TRemotable pedido(t.pedido);
    pedido.SetTexto("Login", "u");
    pedido.SetObjetoEmprestado("Msg", &m);
    try {
      const auto r = cliente.Chamar(t.op, pedido);
      EXPECT_EQ(c.erro, "");
      EXPECT_EQ(r->Objeto("EnviarResult")->Inteiro("Codigo"), 9);
    } catch (const Exception& e) {
      EXPECT_FALSE(c.erro.empty()) << e.Message().toStdString();
      EXPECT_EQ(e.Message().toStdString().rfind(c.erro, 0), 0u) << e.Message().toStdString();
    }
    EXPECT_EQ(acao, "\"urn:servico/Enviar\"");
    EXPECT_EQ(tipo, "text/xml; charset=utf-8");
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0], "Enviar|" + corpo);
  }
  // Nobody listens: the transport's text.
  TSoapCliente cliente;
  {
    PeerSoap11 fechado;
    cliente.SetURL(fechado.Url());
  }
  Tipos t;
  TRemotable pedido(t.pedido);
  try {
    cliente.Chamar(t.op, pedido);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().toStdString().rfind("Não foi possível conectar ao servidor", 0), 0u) << e.Message().toStdString();
  }
  cliente.SetURL("");
  EXPECT_THROW(cliente.Chamar(t.op, pedido), Exception);
}

TEST(Soap11, TheRegistryKeepsInterfacesTypesAndListsByName) {
  Tipos t;
  Registro r;
  r.RegistrarInterface({"Servico", kNs, "utf-8", kNs + "/%operationName%", true, {"Enviar"}});
  r.RegistrarClasse(&t.msg);
  r.RegistrarLista({"ArrayOfItem", "ArrayOfItem", kOutroNs, &t.item});
  ASSERT_NE(r.AcharInterface("Servico"), nullptr);
  EXPECT_EQ(r.AcharInterface("Servico")->Acao("Enviar"), "urn:servico/Enviar");
  EXPECT_EQ(r.AcharClasse("Mensagem2"), &t.msg);
  EXPECT_EQ(r.AcharClasseXml("Mensagem", kNs), &t.msg);
  EXPECT_EQ(r.AcharClasseXml("Mensagem", kOutroNs), nullptr);
  EXPECT_EQ(r.AcharLista("ArrayOfItem")->item, &t.item);
  Interface semAcao{"Http", kNs, "utf-8", "", true, {}};
  EXPECT_EQ(semAcao.Acao("Enviar"), "");
}

}  // namespace
