#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct Par {
  Par() {
    porta = servidor.bind_to_any_port("127.0.0.1");
    fio = std::thread([this] { servidor.listen_after_bind(); });
    while (!servidor.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Par() {
    servidor.stop();
    fio.join();
  }
  httplib::Server servidor;
  int porta = 0;
  std::thread fio;
};

const char* const kEnv = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";

}  // namespace

TEST(Soap12, PostsTheEnvelopeWithTheActionAndReadsTheBody) {
  const struct {
    std::string resposta;
    int status;
    std::string corpo, erro;
  } casos[] = {
      {std::string(kEnv) + "<r xmlns=\"u\"><a>1</a></r></s:Body></s:Envelope>", 200, "<r xmlns=\"u\"><a>1</a></r>", ""},
      {std::string(kEnv) + "<s:Fault><s:Reason><s:Text>recusado</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>", 500, "",
       "O serviço recusou a mensagem: recusado"},
      {"<html>erro</html>", 502, "", "respondeu HTTP 502: Resposta do serviço não é um envelope SOAP 1.2."},
      {"nada", 200, "", "Resposta do serviço não é XML válido."},
      {std::string(kEnv) + "</s:Body></s:Envelope>", 200, "", "Resposta do serviço com o corpo SOAP vazio."},
  };
  for (const auto& c : casos) {
    Par par;
    std::string tipo, recebido;
    par.servidor.Post("/ws", [&](const httplib::Request& req, httplib::Response& res) {
      tipo = req.get_header_value("Content-Type");
      recebido = req.body;
      res.status = c.status;
      res.set_content(c.resposta, "application/soap+xml");
    });
    net::HttpClient http;
    std::string corpo, erro;
    try {
      corpo = net::postSoap12(http, "http://127.0.0.1:" + std::to_string(par.porta) + "/ws", "urn:acao", "<m>1</m>");
    } catch (const Exception& e) {
      erro = e.Message().toStdString();
    }
    EXPECT_EQ(tipo, "application/soap+xml; charset=utf-8; action=\"urn:acao\"");
    EXPECT_NE(recebido.find("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><m>1</m>"),
              std::string::npos);
    EXPECT_EQ(corpo, c.corpo);
    EXPECT_NE(erro.find(c.erro), std::string::npos) << erro;
    EXPECT_EQ(erro.empty(), c.erro.empty()) << erro;
  }
}
