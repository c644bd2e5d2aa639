// The slip-registration road as a user takes it: "Documentos" on the demo's authorised NF-e 7901
// (also reached by "e&Doc" in the incoming-invoice browse) and a whole "Envia" on its romaneio,
// against the fake registration service on 127.0.0.1: the bodies posted, the ids and remittance
// kinds stored, the slips kept, the history, the log lines and the first slip opened; then the
// service's failures.

#include <QDir>
#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include "envio_fixture.h"
#include "module/bank_slips/plugboleto/U_PlugBoleto.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/files/Shell.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Graphics.h"
#include "support/FakePlugBoleto.h"

namespace {

using tavrotest::FakePlugBoleto;
using tavrotest::RespostaFalsa;

constexpr const char* kToken = "segredo-do-token-79";

class PlugBoletoTest : public EnvioTest {
protected:
  void SetUp() override {
    EnvioTest::SetUp();
    Ambiente(plug.Base());
    qputenv("TAVRO_PLUGBOLETO_CNPJ_SH", "11222333000181");
    qputenv("TAVRO_PLUGBOLETO_TOKEN_SH", kToken);
    qputenv("TAVRO_PLUGBOLETO_TIMEOUT_MS", "1500");
    RegistrarRegistroBoletos(nullptr);
    // The pauses of the run on the test's clock.
    aguardarCliente = plugboleto::Aguardar();
    plugboleto::Aguardar() = [this](int ms) { esperas.push_back(ms); };
    shell = SetShellRunner([this](const QString&, const QStringList& a) {
      abertos << a.join(u' ');
      return true;
    });
    nfe = int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where codigo_empresa = 1 and numero_documento = 7901")
                  .asInt());
    ASSERT_GT(nfe, 0);
    cnpj = Scalar("select cgc from tavro_fis.empresa where codigo_empresa = 1").asText();
    // The demo's titles as the fake knows them.
    servico.Conhecer("pb-demo-2", "79002");
    servico.Recusar("79003", 400);
    servico.Situacao("79004", "FALHA");
  }
  void TearDown() override {
    SetShellRunner(shell);
    plugboleto::Aguardar() = aguardarCliente;
    for (const char* v : {"TAVRO_PLUGBOLETO_HOST_REGISTRO", "TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO",
                          "TAVRO_PLUGBOLETO_HOST_IMPRESSAO", "TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO",
                          "TAVRO_PLUGBOLETO_CNPJ_SH", "TAVRO_PLUGBOLETO_TOKEN_SH", "TAVRO_PLUGBOLETO_TIMEOUT_MS"})
      qunsetenv(v);
    EnvioTest::TearDown();
  }
  // The demo account is in homologation: production addresses lead nowhere.
  static void Ambiente(const std::string& base) {
    const std::string fechada = "http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada());
    qputenv("TAVRO_PLUGBOLETO_HOST_REGISTRO", fechada.c_str());
    qputenv("TAVRO_PLUGBOLETO_HOST_IMPRESSAO", fechada.c_str());
    qputenv("TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO", base.c_str());
    qputenv("TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO", base.c_str());
  }
  // "Documentos" on the NF-e page of the manager opened on NF-e 7901.
  void Documentos(std::function<void(TF_eDoc&)> depois = {}) {
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      f.Aguardar = [this](int ms) { esperas.push_back(ms); };
      f.RichProgresso->Lines()->Clear();
      f.btnDocumentos->Click();
      log = Log(f);
      cores.clear();
      for (int i = 0; i < log.size(); ++i) cores << f.RichProgresso->LineColor(i);
      if (depois) depois(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarNFe(nfe);
  }
  std::vector<tavrotest::PedidoRecebido> Inclusoes() const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : plug.Pedidos())
      if (p.metodo == "POST" && p.caminho == "/api/v1/boletos/lote") r.push_back(p);
    return r;
  }
  std::string Titulo(int t, const std::string& coluna) {
    const auto v = Scalar("select " + coluna + " from tavro_fin.titulo_receber where sequencial_titulo_receber = " +
                          std::to_string(t));
    return v.isNull() ? "" : v.asText();
  }
  std::string Historico(int t) {
    const auto v = Scalar("select listagg(resultado, ',') within group (order by id_historico_plugboleto) from "
                          "tavro_fin.historico_plugboleto where sequencial_titulo_receber = " + std::to_string(t));
    return v.isNull() ? "" : v.asText();
  }
  std::string Boletos(int t) {
    const auto v = Scalar("select listagg(nome_arquivo || ' ' || origem, ',') within group (order by id_titulo_receber_boleto) "
                          "from tavro_fin.titulo_receber_boleto where sequencial_titulo_receber = " + std::to_string(t));
    return v.isNull() ? "" : v.asText();
  }
  std::string Hoje() const { return FormatDateTime("dd-mm-yyyy", Date()).toStdString(); }
  void SemToken() {
    EXPECT_EQ(Scalar(std::string("select count(*) from tavro_fin.historico_plugboleto where json_envio like '%") + kToken +
                     "%' or json_retorno like '%" + kToken + "%' or mensagem like '%" + kToken + "%'")
                  .asInt(),
              0);
    EXPECT_FALSE(log.join("\n").contains(kToken));
    for (const auto& p : plug.Pedidos()) EXPECT_EQ(tavrotest::DescricaoPedido(p).find(kToken), std::string::npos);
  }

  tavrotest::FakeEdocServer plug;
  FakePlugBoleto servico{plug};
  ShellRunner shell;
  std::function<void(int)> aguardarCliente;
  std::vector<int> esperas;
  QStringList abertos, log;
  QList<TColor> cores;
  int nfe = 0;
  std::string cnpj;
};

TEST_F(PlugBoletoTest, DocumentosRegistersTheNFesTitlesStoresTheirSlipsAndOpensTheFirst) {
  Documentos();
  // The manager pauses once before asking for the slips, the client before each PDF: both on
  // the test's clock.
  ASSERT_GE(esperas.size(), 2u);
  EXPECT_EQ(esperas.front(), 150);
  for (size_t i = 1; i < esperas.size(); ++i) EXPECT_EQ(esperas[i], 100);
  // The refused title in red, the registered one in green.
  ASSERT_EQ(log, QStringList({"Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...",
                              "Boleto com o título nosso número 79003 não foi incluído. ",
                              "Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio Número. "
                              "Campos Obrigatórios. ",
                              "Boleto com título nosso número 79001 foi incluído."}))
      << log.join("\n").toStdString();
  EXPECT_EQ(cores.mid(1), QList<TColor>({clRed, clRed, clGreen}));
  // 79002 is still known to the service: neither sent nor logged at its inclusion.
  const auto inclusoes = Inclusoes();
  ASSERT_EQ(inclusoes.size(), 2u);
  const nlohmann::ordered_json corpo = nlohmann::ordered_json::parse(inclusoes[0].corpo);
  ASSERT_TRUE(corpo.is_array());
  ASSERT_EQ(corpo.size(), 1u);
  const auto& t = corpo[0];
  std::vector<std::string> membros;
  for (auto it = t.begin(); it != t.end(); ++it) membros.push_back(it.key());
  ASSERT_GE(membros.size(), 62u);
  EXPECT_EQ(membros[0], "TituloLocalPagamento");
  EXPECT_EQ(membros[22], "TituloValor");
  EXPECT_EQ(membros[37], "titulocodprotesto");
  EXPECT_EQ(membros[58], "hibrido");
  EXPECT_EQ(membros[59], "TituloMensagem01");
  EXPECT_EQ(t["TituloValor"], "1.234,50");
  EXPECT_EQ(t["TituloNossoNumero"], "79001");
  EXPECT_EQ(t["SacadoEmail"], "financeiro@boapraca.com.br");
  EXPECT_EQ(t["SacadoEnderecoLogradouro"], "Avenida Alvares Cabral");
  EXPECT_EQ(t["SacadoEnderecoNumero"], "1450");
  EXPECT_EQ(t["CedenteContaNumero"], "98765");
  EXPECT_EQ(t["CedenteContaNumeroDV"], "4");
  EXPECT_EQ(t["TituloDataVencimento"],
            Scalar("select to_char(data_vencimento, 'dd/mm/yyyy') from tavro_fin.titulo_receber where "
                   "sequencial_titulo_receber = 79001").asText());
  EXPECT_EQ(t["TituloCodDesconto"], "");
  EXPECT_EQ(t["hibrido"], false);
  EXPECT_EQ(t["TituloMensagem01"], "Referente a nota 7901 do pedido 79010.");
  EXPECT_EQ(t["TituloMensagem02"], "Apos o vencimento cobrar multa de R$ 24,69.");
  // The demo's abatement of R$ 50,00, as the slip printed here states it; cut at 70.
  EXPECT_EQ(t["TituloMensagem03"], "Conceder Abatimento de R$50,00 sobre o Valor do Titulo Nao receber apo");
  EXPECT_FALSE(t.contains("TituloMensagem04"));
  for (const auto& p : inclusoes) {
    // The payee's CNPJ as its digits, however the register writes it.
    EXPECT_EQ(p.cabecalho("cnpj-cedente"), QString::fromStdString(cnpj).remove(QRegularExpression("\\D")).toStdString());
    EXPECT_EQ(p.cabecalho("cnpj-sh"), "11222333000181");
    EXPECT_EQ(p.cabecalho("token-sh"), kToken);
    EXPECT_NE(p.cabecalho("content-type").find("application/json"), std::string::npos);
  }
  EXPECT_EQ(Titulo(79001, "id_integracao_plugboleto"), "pb1");
  EXPECT_EQ(Titulo(79001, "tipo_remessa"), "PM");
  EXPECT_EQ(Titulo(79003, "id_integracao_plugboleto"), "");
  // The slips of both registered titles, the fake's PDF under the day's name.
  EXPECT_EQ(Boletos(79001), "pb_" + Hoje() + "_pb1.pdf A");
  EXPECT_EQ(Boletos(79002), "pb_" + Hoje() + "_pb-demo-2.pdf A");
  EXPECT_EQ(Boletos(79003), "");
  EXPECT_EQ(Scalar("select boleto_impresso from tavro_fin.titulo_receber_boleto where sequencial_titulo_receber = 79001")
                .asText(),
            FakePlugBoleto::Pdf());
  EXPECT_EQ(Historico(79001), "Sucesso,Sucesso");
  EXPECT_EQ(Historico(79002), "Sucesso");
  EXPECT_EQ(Historico(79003), "Erro");
  EXPECT_EQ(Scalar("select usuario from tavro_fin.historico_plugboleto where rownum = 1").asText(),
            Scalar("select user from dual").asText());
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(abertos[0].endsWith(QString::fromStdString("pb_" + Hoje() + "_pb1.pdf"))) << abertos[0].toStdString();
  SemToken();

  // A second "Documentos": the registered titles are only asked about, the refused one sent
  // again, and each keeps one slip.
  Documentos();
  EXPECT_EQ(Inclusoes().size(), 3u);
  EXPECT_EQ(Boletos(79001), "pb_" + Hoje() + "_pb1.pdf A");
  EXPECT_EQ(Historico(79003), "Erro,Erro");
}

// The same road from the incoming-invoice browse: company, period, F9, the invoice whose NF-e is
// 7901, "e&Doc", then "Documentos" in the manager it opens.
TEST_F(PlugBoletoTest, EDocInTheBrowseThenDocumentosRegistersTheTitlesOfItsNFe) {
  // The demo's closed import of company 1 that the browse lists in January carries the
  // authorised NF-e with titles.
  const int entrada = int(Scalar("select min(ne.sequencial_nota_entrada) from tavro_mat.nota_entrada ne, "
                                 "tavro_nfe.nota_fiscal n where n.id_nota_fiscal = ne.id_nota_fiscal and ne.codigo_empresa = 1 "
                                 "and n.tipo_documento = 0 and ne.data_livro between date '2026-01-01' and date '2026-01-31'")
                              .asInt());
  ASSERT_GT(entrada, 0);
  Exec("update tavro_mat.nota_entrada set id_nota_fiscal = " + std::to_string(nfe) +
       " where sequencial_nota_entrada = " + std::to_string(entrada));
  const std::string inicio = "01/01/2026", fim = "31/01/2026";
  Ex_F_NotasEntrada(nullptr, false);
  ASSERT_NE(F_NotasEntrada, nullptr);
  TF_NotasEntrada& b = *F_NotasEntrada;
  ui::testing::showForm(b);
  b.Combo_Empresa->SetKeyValue(1);
  b.AdrockDateTimeEdit1->SetText(QString::fromStdString(inicio));
  b.AdrockDateTimeEdit2->SetText(QString::fromStdString(fim));
  ui::testing::pressKey(b, Qt::Key_F9);
  ASSERT_TRUE(b.qryGrid->Active());
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada)) << "the browse does not list the invoice";
  bool aberto = false;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    f.Aguardar = [this](int ms) { esperas.push_back(ms); };
    aberto = true;
    EXPECT_EQ(f.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), nfe);
    f.RichProgresso->Lines()->Clear();
    ui::testing::click(*f.btnDocumentos);
    log = Log(f);
    return mrOk;
  });
  ui::testing::click(*b.BtneDoc);
  ASSERT_TRUE(aberto);
  EXPECT_EQ(log.value(0), "Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...");
  EXPECT_TRUE(log.contains("Boleto com título nosso número 79001 foi incluído.")) << log.join("\n").toStdString();
  EXPECT_EQ(Titulo(79001, "id_integracao_plugboleto"), "pb1");
  EXPECT_EQ(Titulo(79001, "tipo_remessa"), "PM");
  EXPECT_EQ(Boletos(79001), "pb_" + Hoje() + "_pb1.pdf A");
  EXPECT_EQ(Historico(79001), "Sucesso,Sucesso");
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(abertos[0].endsWith(QString::fromStdString("pb_" + Hoje() + "_pb1.pdf"))) << abertos[0].toStdString();
  SemToken();
  delete F_NotasEntrada;
  F_NotasEntrada = nullptr;
}

// An NF-e whose outgoing invoice has no receivable titles: "Documentos" warns that there is
// nothing open, and the registration itself posts, logs, stores and opens nothing.
TEST_F(PlugBoletoTest, AnNFeWithoutTitlesRegistersAndOpensNothing) {
  Exec("delete from tavro_fin.relacionamento_titulo_receber where sequencial_nota_saida = 79010");
  ui.expectBox("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no programa de "
               "Títulos a Receber.",
               mrOk);
  QStringList registro;
  Documentos([&](TF_eDoc& f) {
    f.RichProgresso->Lines()->Clear();
    f.incluirBoletosPlugBoleto();
    registro = Log(f);
  });
  EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString();
  EXPECT_EQ(registro, QStringList({"Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."}))
      << registro.join("\n").toStdString();
  EXPECT_TRUE(plug.Pedidos().empty());
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.historico_plugboleto").asInt(), 0);
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_receber_boleto where sequencial_titulo_receber between 79001 and "
                   "79004").asInt(),
            0);
  EXPECT_EQ(Titulo(79001, "id_integracao_plugboleto"), "");
  EXPECT_TRUE(abertos.isEmpty());
  EXPECT_EQ(ui.boxes().size(), 1u);
}

// A title whose id the service no longer knows: the status query finds nothing, its id is
// cleared and it is sent again, once, with a new id and its slip.
TEST_F(PlugBoletoTest, ATitleTheServiceForgotIsSentAgain) {
  plug.Esquecer();
  FakePlugBoleto esquecido(plug);
  esquecido.Recusar("79003", 400);
  Documentos();
  EXPECT_TRUE(log.contains("Boleto com título nosso número 79002 foi incluído.")) << log.join("\n").toStdString();
  int vezes = 0;
  for (const auto& p : Inclusoes()) vezes += p.corpo.find("\"79002\"") != std::string::npos;
  EXPECT_EQ(vezes, 1);
  const std::string id = Titulo(79002, "id_integracao_plugboleto");
  ASSERT_FALSE(id.empty());
  EXPECT_NE(id, "pb-demo-2");
  EXPECT_EQ(esquecido.Registrados().count(id), 1u);
  EXPECT_EQ(Boletos(79002), "pb_" + Hoje() + "_" + id + ".pdf A");
  EXPECT_EQ(Historico(79002), "Sucesso,Sucesso");
}

// The service refusing a title with 400 or 403 while the manager's log is there: two red lines
// naming it, no box, the history row "Erro", nothing stored; the other titles go on.
TEST_F(PlugBoletoTest, RefusalsWithTheLogControlAreRedLinesAndTheRunGoesOn) {
  const struct {
    int status;
    const char *primeira, *segunda;
  } casos[] = {
      {400, "Boleto com o título nosso número 79001 não foi incluído. ",
       "Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios. "},
      {403, "Boleto com título nosso número 79001 não foi incluído. ",
       "Número do Banco, Conta e/ou Dígito Verificador Inválidos. "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    Exec("delete from tavro_fin.historico_plugboleto");
    servico.Recusar("79001", c.status);
    Documentos();
    const int i = int(log.indexOf(QString::fromUtf8(c.primeira)));
    ASSERT_GE(i, 1) << log.join("\n").toStdString();
    ASSERT_EQ(log.value(i + 1), QString::fromUtf8(c.segunda));
    EXPECT_EQ(cores.value(i), clRed);
    EXPECT_EQ(cores.value(i + 1), clRed);
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(Titulo(79001, "id_integracao_plugboleto"), "");
    EXPECT_EQ(Boletos(79001), "");
    EXPECT_EQ(Historico(79001), "Erro");
    // 79003 is refused with 400 too; 79002, already registered, gets its slip.
    EXPECT_TRUE(log.contains("Boleto com o título nosso número 79003 não foi incluído. "));
    EXPECT_EQ(Boletos(79002), "pb_" + Hoje() + "_pb-demo-2.pdf A");
  }
  SemToken();
}

// A whole "Envia" on the romaneio page: the NF-e of the romaneio and of its transhipment romaneio
// come back authorised, their titles are registered together; the title the service renders as
// "FALHA" is discarded and goes again on the next run.
TEST_F(PlugBoletoTest, SendOnTheRomaneioRegistersTheTitlesOfItsAuthorisedNFeAndDiscardsAFailure) {
  // The fixture's two buildable NF-e in typing carry the demo romaneio's outgoing invoices in
  // place of the demo's authorised ones.
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = null where codigo_empresa = 1 and numero_documento in "
       "(7901, 7902)");
  for (int n : {0, 1}) {
    const std::string romaneio = std::to_string(7901 + n), id = std::to_string(ids[n]);
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = " + romaneio + ", id_ordem_compra_gado = null where "
         "id_nota_fiscal = " + id);
    Exec("update tavro_mat.nota_saida set id_nota_fiscal = " + id + " where sequencial_nota_saida = " + romaneio + "0");
  }
  Lote(Linha(0, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc/>]]>") + "\r\n" +
       Linha(1, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc/>]]>"));
  auto romaneio = [&](std::function<void(TF_eDoc&)> passo) {
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 7901)");
    ModalScript::push("F_eDoc", [this, passo](TForm& form) {
      static_cast<TF_eDoc&>(form).Aguardar = [this](int ms) { esperas.push_back(ms); };
      passo(static_cast<TF_eDoc&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  };
  romaneio([&](TF_eDoc& f) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
      f.Q_Romaneio->Post();
    }
    f.btnEnvia->Click();
    log = Log(f);
  });
  EXPECT_EQ(Situacao(0), "A");
  const QString texto = log.join("\n");
  EXPECT_TRUE(log.contains("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...")) << texto.toStdString();
  EXPECT_TRUE(log.contains("Boleto com título nosso número 79001 foi incluído.")) << texto.toStdString();
  EXPECT_TRUE(log.contains("Boleto com título nosso número 79004 foi incluído.")) << texto.toStdString();
  EXPECT_TRUE(log.contains("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título."))
      << texto.toStdString();
  EXPECT_EQ(Titulo(79001, "id_integracao_plugboleto"), "pb1");
  EXPECT_EQ(Boletos(79001), "pb_" + Hoje() + "_pb1.pdf A");
  // The failed registration: discarded there and here, no slip, its history "erro".
  EXPECT_EQ(Titulo(79004, "id_integracao_plugboleto"), "");
  EXPECT_EQ(Boletos(79004), "");
  EXPECT_EQ(Historico(79004), "Sucesso,erro");
  EXPECT_EQ(servico.Registrados().count("pb2"), 0u);
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(abertos[0].endsWith(QString::fromStdString("_pb1.pdf"))) << abertos[0].toStdString();
  SemToken();
  // The next run sends the discarded title again.
  servico.Situacao("79004", "SALVO");
  romaneio([&](TF_eDoc& f) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
      f.Q_Romaneio->Post();
    }
    f.RichProgresso->Lines()->Clear();
    f.gerenciarBoletosNFe(*f.selecionarNFe());
  });
  int vezes = 0;
  for (const auto& p : Inclusoes()) vezes += p.corpo.find("\"79004\"") != std::string::npos;
  EXPECT_EQ(vezes, 2);
  EXPECT_FALSE(Titulo(79004, "id_integracao_plugboleto").empty());
  EXPECT_EQ(Boletos(79004).substr(0, 3), "pb_");
}

// The abatement the title's instructions grant reaches the registered slip's message, summed as
// the slip printed here sums it.
TEST_F(PlugBoletoTest, TheRegisteredSlipStatesTheTitlesAbatement) {
  const struct {
    const char* caso;
    std::vector<std::string> preparo;
    const char* linha;  // the message line that begins with the abatement; nullptr: none holds it
  } casos[] = {
      {"one of 50.00", {"insert into tavro_fin.instrucao_titulo values (79001, 4, '50.00')"}, "Conceder Abatimento de R$50,00"},
      {"none", {}, nullptr},
      {"one that subtracts", {"insert into tavro_fin.instrucao_titulo values (79001, 6, '50.00')"}, nullptr},
      {"one the bank does not take",
       {"insert into tavro_fin.instrucao_titulo values (79001, 4, '50.00')",
        "insert into tavro_fin.instrucao_banco values (4, 979, 1)"},
       nullptr},
      {"two, 30.00 and 20.00",
       {"insert into tavro_fin.instrucao_titulo values (79001, 4, '30.00')",
        "insert into tavro_fin.instrucao_titulo values (79001, 5, ' 20.00 ')"},
       "Conceder Abatimento de R$50,00"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Exec("delete from tavro_fin.instrucao_titulo where sequencial_titulo_receber = 79001");
    Exec("delete from tavro_fin.instrucao_banco");
    Exec("update tavro_fin.titulo_receber set id_integracao_plugboleto = null where sequencial_titulo_receber = 79001");
    for (const std::string& sql : c.preparo) Exec(sql);
    plug.Esquecer();
    FakePlugBoleto denovo(plug);
    Documentos();
    nlohmann::ordered_json titulo;
    for (const auto& p : Inclusoes()) {
      const auto corpo = nlohmann::ordered_json::parse(p.corpo);
      if (corpo[0]["TituloNossoNumero"] == "79001") titulo = corpo[0];
    }
    ASSERT_TRUE(titulo.is_object());
    QStringList linhas;
    for (int i = 1; i <= 8; ++i)
      if (const std::string m = QString::asprintf("TituloMensagem%02d", i).toStdString(); titulo.contains(m))
        linhas << QString::fromStdString(titulo[m].get<std::string>());
    const QStringList abatimento = linhas.filter("Abatimento");
    if (c.linha) {
      ASSERT_EQ(abatimento.size(), 1) << linhas.join("|").toStdString();
      EXPECT_TRUE(abatimento[0].startsWith(c.linha)) << abatimento[0].toStdString();
    } else {
      EXPECT_TRUE(abatimento.isEmpty()) << linhas.join("|").toStdString();
    }
  }
}

// The service breaking halfway through the inclusion: the titles it took still get their
// status, PDF and stored slip in the same run, and the first one is opened.
TEST_F(PlugBoletoTest, AnInclusionThatBreaksStillPrintsTheTitlesAlreadyTaken) {
  plug.Esquecer();
  FakePlugBoleto quebrado(plug);
  quebrado.Conhecer("pb-demo-2", "79002");
  quebrado.ResponderHtml("79003");
  bool fechadas = false;
  Documentos([&](TF_eDoc& f) {
    fechadas = !f.Q_ParametrosPlugBoleto->Active() && !f.Q_SolicitaPlugBoleto->Active() && !f.Q_Obs_Bancos->Active();
  });
  const QString texto = log.join("\n");
  const qsizetype verde = log.indexOf("Boleto com título nosso número 79001 foi incluído.");
  ASSERT_GE(verde, 0) << texto.toStdString();
  EXPECT_EQ(cores.value(verde), clGreen);
  qsizetype vermelha = -1;
  for (qsizetype i = verde + 1; i < log.size(); ++i)
    if (cores.value(i) == clRed && log[i].contains(QString::fromUtf8("não é um JSON válido"))) vermelha = i;
  EXPECT_GT(vermelha, verde) << texto.toStdString();
  // Then the status and print requests of both registered titles.
  QStringList pedidos;
  for (const auto& p : plug.Pedidos())
    if (p.caminho == "/api/v1/boletos/impressao/lote") pedidos << QString::fromStdString(p.corpo);
  EXPECT_EQ(pedidos.filter("pb1").size(), 1) << pedidos.join("|").toStdString();
  EXPECT_EQ(pedidos.filter("pb-demo-2").size(), 1);
  EXPECT_EQ(Boletos(79001), "pb_" + Hoje() + "_pb1.pdf A");
  EXPECT_EQ(Boletos(79002), "pb_" + Hoje() + "_pb-demo-2.pdf A");
  EXPECT_EQ(Boletos(79003), "");
  EXPECT_EQ(Historico(79003), "Erro");
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(abertos[0].endsWith(QString::fromStdString("pb_" + Hoje() + "_pb1.pdf"))) << abertos[0].toStdString();
  // The keys are emptied and the queries closed all the same.
  EXPECT_TRUE(fechadas);
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave in (9, 10, 12, 13)").asInt(), 0);
  // The stored slip is a PDF a reader opens without complaint.
  const std::string pdf =
      Scalar("select boleto_impresso from tavro_fin.titulo_receber_boleto where sequencial_titulo_receber = 79001").asText();
  std::string avisos;
  poppler::set_debug_error_function(
      [](const std::string& m, void* a) { *static_cast<std::string*>(a) += m + "\n"; }, &avisos);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(pdf.data(), int(pdf.size())));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->pages(), 1);
  std::unique_ptr<poppler::page> pagina(doc->create_page(0));
  ASSERT_TRUE(pagina);
  EXPECT_NE(pagina->text().to_latin1().find("Boleto PlugBoleto"), std::string::npos);
  poppler::set_debug_error_function(nullptr, nullptr);
  EXPECT_EQ(avisos, "");
  SemToken();
}

// The service failing at the inclusion: a clear line in Portuguese, the title's history row
// "Erro", nothing stored for it, no slip asked for.
TEST_F(PlugBoletoTest, FailuresOfTheServiceAreNamedAndStoreNothing) {
  const struct {
    const char* caso;
    RespostaFalsa resposta;
    bool fechado;
    const char* trecho;
  } casos[] = {
      {"connection refused", {}, true, "PlugBoleto: título nosso número 79001 não foi incluído."},
      {"past the time-out", {"{}", 200, "application/json", std::chrono::milliseconds(4000)}, false,
       "PlugBoleto: título nosso número 79001 não foi incluído."},
      {"500", {"<h1>Internal Server Error</h1>", 500, "text/html"}, false, "O PlugBoleto respondeu 500 à inclusão."},
      {"an HTML page", {"<html><body>Manutenção</body></html>", 200, "text/html"}, false, "não é um JSON válido"},
      {"JSON without _dados", {"{\"_status\":\"sucesso\"}", 200, "application/json"}, false,
       "Objeto _dados não encontrado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Exec("delete from tavro_fin.historico_plugboleto");
    Exec("update tavro_fin.titulo_receber set id_integracao_plugboleto = null where sequencial_titulo_receber = 79001");
    tavrotest::FakeEdocServer cru;
    cru.Responder("POST", "/api/v1/boletos/lote", c.resposta);
    cru.Responder("GET", "/api/v1/boletos", {"{\"_dados\":[]}", 200, "application/json"});
    Ambiente(c.fechado ? "http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada()) : cru.Base());
    Documentos();
    EXPECT_EQ(log.value(0), "Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...");
    EXPECT_TRUE(log.join("\n").contains(QString::fromUtf8(c.trecho))) << log.join("\n").toStdString();
    EXPECT_TRUE(cores.contains(clRed));
    EXPECT_FALSE(cores.contains(clGreen));
    EXPECT_EQ(Titulo(79001, "id_integracao_plugboleto"), "");
    EXPECT_EQ(Boletos(79001), "");
    EXPECT_EQ(Historico(79001).substr(0, 4), "Erro");
    for (const auto& p : cru.Pedidos()) EXPECT_NE(p.caminho, "/api/v1/boletos/impressao/lote");
    SemToken();
  }
  EXPECT_TRUE(abertos.isEmpty());
}

// The slip run goes on past a title whose status fails; a failed insert keeps the earlier slip,
// shows its box and records the call as "Sucesso".
TEST_F(PlugBoletoTest, SlipRunGoesOnPastAFailureAndAFailedInsertKeepsTheEarlierSlip) {
  Documentos();
  ASSERT_EQ(Boletos(79001), "pb_" + Hoje() + "_pb1.pdf A");
  Exec("delete from tavro_fin.historico_plugboleto");
  // The PDF of 79001's next protocol answers 500; 79002 still gets its slip.
  plug.Responder("GET", "/api/v1/boletos/impressao/lote/P4", {"<h1>erro</h1>", 500, "text/html"});
  Documentos();
  EXPECT_TRUE(log.contains("O PlugBoleto respondeu 500 ao pedido do PDF do boleto.")) << log.join("\n").toStdString();
  EXPECT_EQ(Historico(79001), "Erro");
  EXPECT_EQ(Historico(79002), "Sucesso");
  EXPECT_EQ(Boletos(79001), "pb_" + Hoje() + "_pb1.pdf A");
  // The inserts of the new slips fail: each box names it, the earlier slips stay.
  plug.Esquecer();
  FakePlugBoleto denovo(plug);
  denovo.Conhecer("pb1", "79001");
  denovo.Conhecer("pb-demo-2", "79002");
  denovo.Recusar("79003", 400);
  Exec("delete from tavro_fin.historico_plugboleto");
  const std::string antes = Boletos(79002);
  ui.expectBox("ORA-20999: falha simulada", mrOk);
  ui.expectBox("ORA-20999: falha simulada", mrOk);
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.find("INSERT INTO TAVRO_FIN.TITULO_RECEBER_BOLETO") != std::string::npos &&
        sql.find("SEQUENCIAL_TITULO_RECEBER") != std::string::npos)
      throw sqlengine::Error(20999, "falha simulada");
  });
  Documentos();
  db->setFaultHook({});
  EXPECT_EQ(Boletos(79002), antes);
  EXPECT_EQ(Boletos(79001), "pb_" + Hoje() + "_pb1.pdf A");
  // The service rendered both slips: the history says so, with the call's request and answer.
  EXPECT_EQ(Historico(79001), "Sucesso");
  EXPECT_EQ(Historico(79002), "Sucesso");
  EXPECT_EQ(Scalar("select json_envio from tavro_fin.historico_plugboleto where sequencial_titulo_receber = 79002").asText(),
            plug.Base() + "/api/v1/boletos?IdIntegracao=pb-demo-2");
  EXPECT_NE(Scalar("select json_retorno from tavro_fin.historico_plugboleto where sequencial_titulo_receber = 79002")
                .asText()
                .find("protocolo"),
            std::string::npos);
}

}  // namespace
