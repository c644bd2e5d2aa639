// The components manager on the demo's shipping list 7601 as the suite's shipping-list screen
// opens it (key 14, the factory, gerenciarRomaneio): "Documentos" with its duplicates, pending
// stubs and pallet voucher previewed, the return voucher of the company's own incoming
// invoice, the pending-slips question and the written-off titles, "Gerar Boleto", the card
// sales' check at the checkout's fake and the credit service's billing through the steps the
// form put into Passos, and the commitment term.
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FakeSmtp.h"
#include "NativoFixture.h"
#include "module/edoc_components/U_eDoc_NativoDocumentos.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/edoc_control/U_eDoc_MensagemBoleto.h"
#include "module/framework/U_Preview.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "platform/files/Office.h"
#include "platform/files/Shell.h"
#include "platform/files/Zip.h"
#include "platform/ui/Dialogs.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "support/FakeCheckout.h"
#include "support/FakeEdocServer.h"
#include "support/FakePlugBoleto.h"
#include "support/FakeSafeTrace.h"
#include "module/bank_slips/plugboleto/U_PlugBoleto.h"
#include "support/FakeSiviraFull.h"

namespace {

using ui::testing::ModalScript;

const fakesefaz::Pki& PkiServicos() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("servicos-A1"));
  return p;
}

QStringList Textos(const rpt::Document& doc, const char* nome) {
  QStringList r;
  for (const rpt::Page& p : doc.pages)
    for (const rpt::Item* i : p.ItemsOf(QString::fromLatin1(nome))) r << i->text;
  return r;
}

// What the slip form was asked, recorded in place of its bank run.
struct Geracao {
  int criadas = 0, operacao = -1, vezes = 0;
  bool somenteGerado = false;
  std::string notas;  // key 9 when the generation ran
};

class ServicosRomaneioTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiServicos(); }

  void SetUp() override {
    NativoBase::SetUp();
    ASSERT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where sequencial_romaneio = 7601").asInt(), 6)
        << "the demo's list 7601";
  }
  void TearDown() override {
    RegistrarGeracaoBoletos(nullptr);
    NativoBase::TearDown();
  }
  // The slip form's run recorded: what the manager hands it is what these tests look at.
  void GeracaoGravada() {
    RegistrarGeracaoBoletos([this] {
      struct G : IGeracaoBoletos {
        ServicosRomaneioTest* t;
        explicit G(ServicosRomaneioTest* t) : t(t) { ++t->geracao.criadas; }
        void Configurar(double, int, int) override {}
        bool GerenciarGeracaoBoleto(int op, bool, bool, bool somenteGerado) override {
          ++t->geracao.vezes;
          t->geracao.operacao = op;
          t->geracao.somenteGerado = somenteGerado;
          t->geracao.notas = t->Lista(9);
          return true;
        }
        bool ImprimeBoletoGerado(double, bool) override { return true; }
        bool VisualizarDuplicatas() override { return false; }
      };
      return std::make_unique<G>(this);
    });
  }
  std::string Lista(int chave) {
    const auto r = Scalar("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = " +
                          std::to_string(chave));
    return r.isNull() ? "" : r.asText();
  }
  std::string Numero(const char* coluna, int numero) {
    return Scalar(std::string("select ") + coluna + " from tavro_nfe.nota_fiscal where codigo_empresa = 2 and numero_documento = " +
                  std::to_string(numero)).asText();
  }
  std::string Situacao(int numero) { return Numero("situacao", numero); }
  std::string SaidaDe(int numero) {
    return Scalar("select sequencial_nota_saida from tavro_mat.nota_saida where nota_saida = " + std::to_string(numero) +
                  " and codigo_empresa = 2").asText();
  }
  // The list's entry as the suite's screen calls it, `passo` on the open form.
  void Romaneio(const std::function<void(TF_eDoc_Nativo&)>& passo, std::initializer_list<int> listas = {7601}) {
    Exec("delete from tavro.clausula_in where chave = 14");
    for (int r : listas) Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(r) + ")");
    bool aberto = false;
    ModalScript::push("F_eDoc_Nativo", [&aberto, passo](TForm& form) {
      aberto = true;
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      f.Aguardar = [](int) {};
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();
    EXPECT_TRUE(aberto);
  }
  // Only the rows of `numeros` ticked.
  static void Marcar(TF_eDoc_Nativo& f, std::initializer_list<int> numeros) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      const int n = f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger();
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetValue(Variant(std::find(numeros.begin(), numeros.end(), n) != numeros.end() ? 1 : 0));
      f.Q_Romaneio->Post();
    }
    f.Q_Romaneio->First();
  }
  // The next preview's pages, kept by the report's title.
  void Previa(std::map<QString, rpt::Document>& docs) {
    ModalScript::push("F_Preview", [&docs](TForm& form) {
      auto& p = static_cast<TF_Preview&>(form);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) docs[p.ppViewer1->Document()->title] = *p.ppViewer1->Document();
      return mrOk;
    });
  }
  static QStringList Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList(); }
  static std::string Junto(TF_eDoc_Nativo& f) { return Log(f).join('|').toStdString(); }
  // The first line of the log holding `texto`, -1 when none.
  static int Linha(TF_eDoc_Nativo& f, const QString& texto) {
    const QStringList l = Log(f);
    for (int i = 0; i < l.size(); ++i)
      if (l[i].contains(texto)) return i;
    return -1;
  }
  static void Png(const rpt::Document& doc, const char* nome) {
    EXPECT_FALSE(ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), QString::fromLatin1(nome)).isNull());
  }

  Geracao geracao;
};

// ---------------------------------------------------------------- "Documentos"

// The traced customer's invoice charged in cash: its duplicates by the slip form's own layout,
// the list of its customer's invoices whose stub is still out, the four copies of its pallet
// voucher. No slip question: nothing of it is charged by slips.
TEST_F(ServicosRomaneioTest, DocumentsPreviewTheDuplicatesThePendingStubsAndThePalletVoucher) {
  Exec("update tavro.config_tavro set imprime_duplicata = 'PADRAO'");
  Exec("update tavro_ven.parametros set imprime_canhoto_pendente_fat = 1 where codigo_empresa = 2");
  std::map<QString, rpt::Document> docs;
  Romaneio([&](TF_eDoc_Nativo& f) {
    ASSERT_EQ(f.Q_Romaneio->RecordCount(), 6);
    Marcar(f, {8765});
    for (int i = 0; i < 3; ++i) Previa(docs);
    f.btnDocumentos->Click();
    EXPECT_TRUE(f.btnDocumentos->Enabled());
    for (int chave : {7, 8, 9}) EXPECT_EQ(Lista(chave), "") << chave;
  });
  QStringList titulos;
  for (const auto& [t, d] : docs) titulos << t;
  ASSERT_EQ(docs.size(), 3u) << titulos.join(',').toStdString();
  EXPECT_TRUE(ui.boxes().empty()) << "no slip question, no warning";

  const rpt::Document& canhotos = docs.at(QStringLiteral("Canhotos Pendentes"));
  const QStringList notas = Textos(canhotos, "DBNota");
  EXPECT_TRUE(notas.contains(QStringLiteral("8760"))) << notas.join(',').toStdString();
  EXPECT_FALSE(notas.contains(QStringLiteral("8765"))) << "the list's own invoice is not pending";
  Png(canhotos, "nativo_canhotos_pendentes");

  const rpt::Document& vale = docs.at(QStringLiteral("Vale Palete"));
  EXPECT_EQ(Textos(vale, "DBVia").size(), 4);
  Png(vale, "nativo_vale_palete");

  // The third is the slip form's duplicate report: both titles of the invoice.
  for (const auto& [t, d] : docs) {
    if (t == u"Canhotos Pendentes" || t == u"Vale Palete") continue;
    QString tudo;
    for (const rpt::Page& p : d.pages)
      for (const rpt::Item& i : p.items) tudo += i.text + u' ';
    for (const char* n : {"8765/1", "8765/2"}) EXPECT_TRUE(tudo.contains(QLatin1String(n))) << n << " in " << tudo.toStdString();
    Png(d, "nativo_duplicatas_padrao");
  }
}

// The company's own incoming invoice whose NF-e is authorised, opened from the invoice entry:
// the return it settled by a voucher still to use is previewed, the one settled otherwise not.
TEST_F(ServicosRomaneioTest, DocumentsOfTheOwnIncomingInvoicePreviewItsReturnVoucher) {
  const int id = int(Scalar("select min(n.id_nota_fiscal) from tavro_mat.nota_entrada ne, tavro_nfe.nota_fiscal n, "
                            "tavro_ven.boletim_ocorrencia_dev b where n.id_nota_fiscal = ne.id_nota_fiscal and "
                            "b.sequencial_nota_entrada = ne.sequencial_nota_entrada and n.codigo_empresa = 2").asInt());
  ASSERT_GT(id, 0);
  std::map<QString, rpt::Document> docs;
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    Previa(docs);
    f.b_SelecionarTodos->Click();
    f.btnDocumentos->Click();
  });
  ASSERT_EQ(docs.size(), 1u);
  const rpt::Document& voucher = docs.begin()->second;
  EXPECT_EQ(Textos(voucher, "DBValor"), QStringList{QStringLiteral("275,40")});
  Png(voucher, "nativo_vale_devolucao");
}

// The line of business decides the duplicates' statement an installation's layout reads: a
// slaughterhouse ("FRIG") with a marchant order on the list gets the marchant's, by
// representative; another business line the plain one.
TEST_F(ServicosRomaneioTest, ASlaughterhouseWithAMarchantOrderPrintsTheMarchantsDuplicates) {
  Exec("update tavro.config_tavro set imprime_duplicata = 'DUPLICATA_FRIGORIFICO', "
       "layouts_duplicata_edoc = 'DUPLICATA_FRIGORIFICO'");
  // The traced customer buys through its own representative, on a commission of composition R.
  Exec("insert into tavro_fin.tipo_comissao (id_tipo_comissao, descricao, composicao) values (7611, 'Marchant', 'R')");
  Exec("insert into tavro_fin.representante (codigo_representante, razao_social, id_entidade, id_tipo_comissao) "
       "select 7615, razao_social, id_entidade, 7611 from tavro_fin.cliente where codigo_cliente = 7615");
  Exec("update tavro_ven.pedido set codigo_representante = 7615 where codigo_cliente = 7615");
  std::vector<std::pair<int, QStringList>> impressas;  // rows and columns the routine read
  RegistrarLayoutDuplicata(QStringLiteral("DUPLICATA_FRIGORIFICO"), [&](TF_eDoc_Nativo& m) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(m.sql_impressao_duplicata);
    q.Open();
    QStringList colunas;
    for (int i = 0; i < q.Fields().Count(); ++i) colunas << q.Fields()[i]->FieldName();
    impressas.emplace_back(q.RecordCount(), colunas);
  });
  for (const char* ramo : {"FRIG", "COMERCIO"}) {
    Exec(std::string("update tavro_fis.empresa set ramo_atividade = '") + ramo + "' where codigo_empresa = 2");
    std::map<QString, rpt::Document> docs;
    Romaneio([&](TF_eDoc_Nativo& f) {
      Marcar(f, {8765});
      Previa(docs);  // its pallet voucher
      f.btnDocumentos->Click();
    });
    EXPECT_EQ(docs.count(QStringLiteral("Vale Palete")), 1u) << ramo;
  }
  RegistrarLayoutDuplicata(QStringLiteral("DUPLICATA_FRIGORIFICO"), nullptr);
  ASSERT_EQ(impressas.size(), 2u);
  EXPECT_EQ(impressas[0].first, 2) << "both titles";
  EXPECT_TRUE(impressas[0].second.contains(QStringLiteral("CODIGO_REPRESENTANTE"))) << impressas[0].second.join(',').toStdString();
  EXPECT_EQ(impressas[1].first, 2);
  EXPECT_FALSE(impressas[1].second.contains(QStringLiteral("CODIGO_REPRESENTANTE")));
}

// The invoice charged by slips, one stored and one still to issue: the question's answer
// decides what the slip form is asked (Sim: every slip; Não: only the ready ones; Cancela:
// nothing); with every title written off the warning comes instead and no slip is touched.
TEST_F(ServicosRomaneioTest, ThePendingSlipsQuestionAndWrittenOffTitlesDecideTheSlips) {
  GeracaoGravada();
  const std::string saida = SaidaDe(8766);
  struct Caso {
    const char* botao;
    int vezes;
    bool somenteGerado;
  } casos[] = {{"btnSim", 1, false}, {"btnNao", 1, true}, {"btnCancela", 0, false}};
  for (const Caso& c : casos) {
    geracao = {};
    bool perguntou = false;
    Romaneio([&](TF_eDoc_Nativo& f) {
      Marcar(f, {8766});
      ModalScript::push("F_eDoc_MensagemBoleto", [&c, &perguntou](TForm& form) {
        perguntou = true;
        auto& d = static_cast<TF_eDoc_MensagemBoleto&>(form);
        TButton* b = c.botao == std::string("btnSim") ? d.btnSim : c.botao == std::string("btnNao") ? d.btnNao : d.btnCancela;
        ui::testing::click(*b);
        return form.ModalResult();
      });
      f.btnDocumentos->Click();
    });
    EXPECT_TRUE(perguntou) << c.botao;
    EXPECT_EQ(geracao.vezes, c.vezes) << c.botao;
    if (c.vezes) {
      EXPECT_EQ(geracao.operacao, 2) << c.botao;  // viewed
      EXPECT_EQ(geracao.somenteGerado, c.somenteGerado) << c.botao;
      EXPECT_EQ(geracao.notas, saida) << c.botao;
    }
  }
  // Every title written off.
  geracao = {};
  Exec("update tavro_fin.titulo_receber set data_baixa = sysdate where numero_titulo like '8766/%'");
  Romaneio([&](TF_eDoc_Nativo& f) {
    Marcar(f, {8766});
    ui.expectBox(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no "
                                "programa de Títulos a Receber."),
                 mrOk);
    f.btnDocumentos->Click();
  });
  EXPECT_EQ(geracao.vezes, 0);
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// "Gerar Boleto" on the invoice with a slip still to issue: the module's own path ("SM")
// sends its slips; the typed count is the grid's.
TEST_F(ServicosRomaneioTest, GenerateSlipIssuesThePendingOnesByTheModulesOwnPath) {
  GeracaoGravada();
  Romaneio([&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.Q_Romaneio->Locate("NUMERO_DOCUMENTO", 8766));
    EXPECT_EQ(f.Q_Romaneio->FieldByName("QUANTIDADE_BOLETOS_PENDENTES")->AsInteger(), 1);
    Marcar(f, {8766});
    EXPECT_EQ(f.tipoRemessaContaPadrao(), "SM");
    f.btnGerarBoleto->Click();
    EXPECT_GE(Linha(f, QStringLiteral("Iniciando geração e envio dos Boletos...")), 0) << Junto(f);
    const int fim = Linha(f, QStringLiteral("Geração dos Boletos Concluída..."));
    ASSERT_GE(fim, 0) << Junto(f);
    EXPECT_EQ(f.RichProgresso->LineColor(fim), clGreen);
  });
  EXPECT_EQ(geracao.vezes, 1);
  EXPECT_EQ(geracao.operacao, 0) << "sent, the row had no digitable line";
  EXPECT_EQ(geracao.notas, SaidaDe(8766));
}

// List 7604 on the registration service's account ("PG"): "Documentos" posts the titles to the
// service's fake, stores their ids, asks their slips and prints them merged.
TEST_F(ServicosRomaneioTest, DocumentsOnARegistrationAccountRegisterFetchAndPrintTheSlips) {
  tavrotest::FakeEdocServer plug;
  tavrotest::FakePlugBoleto servico(plug);
  const std::string fechada = "http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada());
  for (const char* v : {"TAVRO_PLUGBOLETO_HOST_REGISTRO", "TAVRO_PLUGBOLETO_HOST_IMPRESSAO"}) qputenv(v, fechada.c_str());
  for (const char* v : {"TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO", "TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO"})
    qputenv(v, plug.Base().c_str());
  qputenv("TAVRO_PLUGBOLETO_CNPJ_SH", "11222333000181");
  qputenv("TAVRO_PLUGBOLETO_TOKEN_SH", "segredo-do-token-76");
  qputenv("TAVRO_PLUGBOLETO_TIMEOUT_MS", "1500");
  const auto aguardar = plugboleto::Aguardar();
  plugboleto::Aguardar() = [](int) {};
  QStringList abertos;
  const ShellRunner shell = SetShellRunner([&abertos](const QString&, const QStringList& a) {
    abertos << a.join(u' ');
    return true;
  });
  std::vector<int> esperas;
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        f.Aguardar = [&esperas](int ms) { esperas.push_back(ms); };
        EXPECT_EQ(f.tipoRemessaContaPadrao(), "PG");
        Marcar(f, {8767});
        f.btnDocumentos->Click();
        EXPECT_FALSE(Junto(f).find("segredo-do-token-76") != std::string::npos);
        ui::testing::picture(f, "nativo_plugboleto");
      },
      {7604});
  SetShellRunner(shell);
  plugboleto::Aguardar() = aguardar;
  for (const char* v : {"TAVRO_PLUGBOLETO_HOST_REGISTRO", "TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO",
                        "TAVRO_PLUGBOLETO_HOST_IMPRESSAO", "TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO",
                        "TAVRO_PLUGBOLETO_CNPJ_SH", "TAVRO_PLUGBOLETO_TOKEN_SH", "TAVRO_PLUGBOLETO_TIMEOUT_MS"})
    qunsetenv(v);
  int inclusoes = 0;
  for (const auto& p : plug.Pedidos()) inclusoes += p.metodo == "POST" && p.caminho == "/api/v1/boletos/lote";
  EXPECT_GE(inclusoes, 1);
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_receber where numero_titulo like '8767/%' and "
                   "id_integracao_plugboleto is not null").asInt(), 2);
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_receber_boleto b, tavro_fin.titulo_receber t where "
                   "b.sequencial_titulo_receber = t.sequencial_titulo_receber and t.numero_titulo like '8767/%'").asInt(), 2);
  ASSERT_EQ(abertos.size(), 1) << "one merged print";
  EXPECT_EQ(esperas, (std::vector<int>{150, 3500}));
}

// The registration client failing inside the inclusion (a gateway's HTML page under 200 for the
// second title, or the service unreachable): its message in red, the titles it took still fetched
// and printed, the failed one left without an id, and the work keys and queries emptied.
TEST_F(ServicosRomaneioTest, ARegistrationThatBreaksLogsItsFailureStillPrintsAndCleansUp) {
  const struct {
    const char* nome;
    bool html;         // else the registration's address is closed
    int registrados;   // titles of 8767 left with an id
    bool impresso;     // the merged print opened
    const char* linha;  // of the red line
  } casos[] = {
      {"página HTML no segundo título", true, 1, true, "não foi incluído. "},
      {"serviço fora do ar", false, 0, false, "não foi incluído. "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    tavrotest::FakeEdocServer plug;
    tavrotest::FakePlugBoleto servico(plug);
    // Bank 979 numbers its slips: the second title of the list gets the next but one.
    const int64_t ultimo =
        Scalar("select nvl(numero_boleto, 0) from tavro_fin.banco where codigo_banco = 979").asInt();
    const std::string segundo = std::to_string(ultimo + 2);
    if (c.html) servico.ResponderHtml(segundo);
    const std::string fechada = "http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada());
    for (const char* v : {"TAVRO_PLUGBOLETO_HOST_REGISTRO", "TAVRO_PLUGBOLETO_HOST_IMPRESSAO"}) qputenv(v, fechada.c_str());
    qputenv("TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO", c.html ? plug.Base().c_str() : fechada.c_str());
    qputenv("TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO", plug.Base().c_str());
    qputenv("TAVRO_PLUGBOLETO_CNPJ_SH", "11222333000181");
    qputenv("TAVRO_PLUGBOLETO_TOKEN_SH", "segredo-do-token-76");
    qputenv("TAVRO_PLUGBOLETO_TIMEOUT_MS", "1500");
    const auto aguardar = plugboleto::Aguardar();
    plugboleto::Aguardar() = [](int) {};
    QStringList abertos;
    const ShellRunner shell = SetShellRunner([&abertos](const QString&, const QStringList& a) {
      abertos << a.join(u' ');
      return true;
    });
    QStringList log;
    QList<TColor> cores;
    bool fechadas = false;
    Romaneio(
        [&](TF_eDoc_Nativo& f) {
          Marcar(f, {8767});
          f.btnDocumentos->Click();
          log = Log(f);
          for (int i = 0; i < log.size(); ++i) cores << f.RichProgresso->LineColor(i);
          fechadas = !f.Q_ParametrosPlugBoleto->Active() && !f.Q_SolicitaPlugBoleto->Active() &&
                     !f.Q_NotasPlugBoleto->Active() && !f.Q_Obs_Bancos->Active();
        },
        {7604});
    SetShellRunner(shell);
    plugboleto::Aguardar() = aguardar;
    for (const char* v : {"TAVRO_PLUGBOLETO_HOST_REGISTRO", "TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO",
                          "TAVRO_PLUGBOLETO_HOST_IMPRESSAO", "TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO",
                          "TAVRO_PLUGBOLETO_CNPJ_SH", "TAVRO_PLUGBOLETO_TOKEN_SH", "TAVRO_PLUGBOLETO_TIMEOUT_MS"})
      qunsetenv(v);
    const std::string texto = log.join('|').toStdString();
    int vermelha = -1;
    for (int i = 0; i < log.size(); ++i)
      if (cores.value(i) == clRed && log[i].startsWith("PlugBoleto: título nosso número ") && log[i].contains(c.linha))
        vermelha = i;
    ASSERT_GE(vermelha, 0) << texto;
    EXPECT_TRUE(log[vermelha].contains(QString::fromStdString(c.html ? segundo : std::to_string(ultimo + 1)))) << texto;
    EXPECT_EQ(texto.find("segredo-do-token-76"), std::string::npos);
    EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_receber where numero_titulo like '8767/%' and "
                     "id_integracao_plugboleto is not null").asInt(), c.registrados);
    EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_receber_boleto b, tavro_fin.titulo_receber t where "
                     "b.sequencial_titulo_receber = t.sequencial_titulo_receber and t.numero_titulo like '8767/%'").asInt(),
              c.registrados);
    EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_receber where numero_titulo = '8767/2' and "
                     "id_integracao_plugboleto is not null").asInt(), 0) << "the failed title keeps no id";
    EXPECT_EQ(abertos.size(), c.impresso ? 1 : 0) << abertos.join('|').toStdString();
    EXPECT_TRUE(fechadas);
    EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave in (9, 10, 12, 13)").asInt(), 0);
    // The next case starts from the demo's titles.
    Exec("update tavro_fin.titulo_receber set id_integracao_plugboleto = null, numero_titulo_banco = null where "
         "numero_titulo like '8767/%'");
    Exec("delete from tavro_fin.titulo_receber_boleto where sequencial_titulo_receber in (select sequencial_titulo_receber "
         "from tavro_fin.titulo_receber where numero_titulo like '8767/%')");
  }
}

// ---------------------------------------------------------------- the steps around the lot

// The steps after a lot as the form set them: the credit service refuses the billing of the
// order without a transaction (back to P, red) and bills the next; then its slips; then the
// card payments are captured at the checkout's fake.
TEST_F(ServicosRomaneioTest, AfterTheLotTheCreditServiceBillsAndTheCardsAreCaptured) {
  tavrotest::FakeEdocServer peer;
  tavrotest::FakeCheckout checkout(peer);
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/cielo/' where nome = 'CieloCheckout'");
  RegistraIntegracoes();
  Romaneio([&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    ASSERT_TRUE(bool(f.Passos.AposTransmitirRomaneio));
    f.Passos.AposTransmitirRomaneio(f.selecionarNFe());
    const QStringList log = Log(f);
    const int recusa = Linha(f, QStringLiteral("o pedido da nota não possui pré-autorização"));
    ASSERT_GE(recusa, 0) << Junto(f);
    EXPECT_EQ(f.RichProgresso->LineColor(recusa), clRed);
    EXPECT_EQ(log.value(recusa - 1), QStringLiteral("Supplier Pay - Enviando Faturamento ...NFe 8761"));
    EXPECT_EQ(log.value(recusa + 1), QStringLiteral("Supplier Pay - Enviando Faturamento ...NFe 8762"));
    EXPECT_EQ(log.value(recusa + 2), QStringLiteral("Supplier Pay - Faturamento OK"));
    EXPECT_EQ(f.RichProgresso->LineColor(recusa + 2), clGreen);
    const int boletos = Linha(f, QStringLiteral("Supplier Pay - Solicitando Boletos ...NFe 8762"));
    EXPECT_GT(boletos, recusa + 2) << Junto(f);
    EXPECT_EQ(Linha(f, QStringLiteral("Supplier Pay - Solicitando Boletos ...NFe 8761")), -1) << "back in P, not billed";
    const int captura = Linha(f, QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ..."));
    EXPECT_GT(captura, boletos) << Junto(f);
    EXPECT_EQ(log.count(QStringLiteral("Integração Vendas Cartão - Transação OK")), 2) << Junto(f);
  });
  EXPECT_EQ(Situacao(8761), "P");
  EXPECT_EQ(Situacao(8762), "A");
  EXPECT_FALSE(Scalar("select p.supplier_data_faturamento from tavro_ven.pedido p, tavro_mat.nota_saida ns where "
                      "ns.sequencial_pedido = p.sequencial_pedido and ns.nota_saida = 8762 and ns.codigo_empresa = 2").isNull());
  EXPECT_FALSE(Scalar("select p.supplier_data_boletos from tavro_ven.pedido p, tavro_mat.nota_saida ns where "
                      "ns.sequencial_pedido = p.sequencial_pedido and ns.nota_saida = 8762 and ns.codigo_empresa = 2").isNull());
  int capturas = 0;
  for (const auto& p : peer.Pedidos()) capturas += p.metodo == "PUT" && p.caminho.find("/capture") != std::string::npos;
  EXPECT_EQ(capturas, 2);
}

// "Resolve"'s follow-ups as the form set them, in their order: the credit service's billing
// and slips, the slips of the authorised invoices by the module's own path, the card capture,
// and the credit service's cancellation of a cancelled one.
TEST_F(ServicosRomaneioTest, ResolveRunsItsFollowUpsInOrder) {
  GeracaoGravada();
  tavrotest::FakeEdocServer peer;
  tavrotest::FakeCheckout checkout(peer);
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/cielo/' where nome = 'CieloCheckout'");
  RegistraIntegracoes();
  Romaneio([&](TF_eDoc_Nativo& f) {
    Marcar(f, {8762, 8764, 8766});
    ASSERT_TRUE(bool(f.AposResolverNFe));
    f.AposResolverNFe(f.selecionarNFe());
    const int faturamento = Linha(f, QStringLiteral("Supplier Pay - Faturamento OK"));
    const int boletosSupplier = Linha(f, QStringLiteral("Supplier Pay - Boletos Ok"));
    const int boletos = Linha(f, QStringLiteral("Geração dos Boletos Concluída..."));
    const int captura = Linha(f, QStringLiteral("Integração Vendas Cartão - Transação OK"));
    EXPECT_GE(faturamento, 0) << Junto(f);
    EXPECT_GT(boletosSupplier, faturamento) << Junto(f);
    EXPECT_GT(boletos, boletosSupplier) << Junto(f);
    EXPECT_GT(captura, boletos) << Junto(f);
    for (int i = 0; i < Log(f).size(); ++i) EXPECT_NE(f.RichProgresso->LineColor(i), clRed) << Log(f)[i].toStdString();
  });
  // The authorised invoices not paid in cash go to the slip form, which finds the slips' titles.
  EXPECT_NE(geracao.notas.find(SaidaDe(8766)), std::string::npos) << geracao.notas;
  EXPECT_EQ(geracao.vezes, 1);
  EXPECT_EQ(geracao.operacao, 0);
}

// The same follow-ups from the tab's "Resolve" button, as a user clicks it: the invoices in
// processing are asked at the authority's fake first, then billing, credit slips, the module's
// slips and the card capture follow in that order, no line red.
TEST_F(ServicosRomaneioTest, TheResolveButtonRunsTheFollowUpsInOrder) {
  GeracaoGravada();
  tavrotest::FakeEdocServer peer;
  tavrotest::FakeCheckout checkout(peer);
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/cielo/' where nome = 'CieloCheckout'");
  RegistraIntegracoes();
  // Left in processing by an earlier send whose receipt the authority no longer knows: each
  // is asked by its key and found authorised.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P', numero_recibo = '351000000000761' where codigo_empresa = 2 and "
       "numero_documento in (8762, 8764, 8766)");
  sefaz->Roteiro("NFeConsultaProtocolo4", {"100", "100", "100"});
  Romaneio([&](TF_eDoc_Nativo& f) {
    Marcar(f, {8762, 8764, 8766});
    ASSERT_TRUE(f.btnResolve->Enabled());
    ui::testing::click(*f.btnResolve);
    const int consulta = Linha(f, QStringLiteral("Consultando NFe ..."));
    const int faturamento = Linha(f, QStringLiteral("Supplier Pay - Faturamento OK"));
    EXPECT_GE(consulta, 0) << Junto(f);
    EXPECT_GT(faturamento, consulta) << Junto(f);
    EXPECT_EQ(Log(f).count(QStringLiteral("Consultando NFe ...")), 3) << Junto(f);
    const int boletosSupplier = Linha(f, QStringLiteral("Supplier Pay - Boletos Ok"));
    const int boletos = Linha(f, QStringLiteral("Geração dos Boletos Concluída..."));
    const int captura = Linha(f, QStringLiteral("Integração Vendas Cartão - Transação OK"));
    EXPECT_GE(faturamento, 0) << Junto(f);
    EXPECT_GT(boletosSupplier, faturamento) << Junto(f);
    EXPECT_GT(boletos, boletosSupplier) << Junto(f);
    EXPECT_GT(captura, boletos) << Junto(f);
    for (int i = 0; i < Log(f).size(); ++i) EXPECT_NE(f.RichProgresso->LineColor(i), clRed) << Log(f)[i].toStdString();
    EXPECT_TRUE(f.btnResolve->Enabled()) << "the buttons come back after the run";
  });
  EXPECT_TRUE(ui.boxes().empty()) << "no box left unanswered";
  EXPECT_NE(geracao.notas.find(SaidaDe(8766)), std::string::npos) << geracao.notas;
  EXPECT_EQ(geracao.vezes, 1);
  for (int n : {8762, 8764, 8766}) EXPECT_EQ(Situacao(n), "A") << n;
}

// Before the lot: the card check at the checkout's fake (still pending there, so the history
// decides). The first order's pre-authorisation fails each way in turn, its invoice goes back
// to P in red, and the second order is still asked and passes.
TEST_F(ServicosRomaneioTest, TheCardCheckPutsAFailingInvoiceBackAndGoesOnWithTheNext) {
  tavrotest::FakeEdocServer peer;
  tavrotest::RoteiroCheckout roteiro;
  roteiro.situacaoPedido = "Pending";
  tavrotest::FakeCheckout checkout(peer, roteiro);
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/cielo/' where nome = 'CieloCheckout'");
  RegistraIntegracoes();
  const std::string pedido = Scalar("select sequencial_pedido from tavro_mat.nota_saida where nota_saida = 8763 and "
                                    "codigo_empresa = 2").asText();
  const std::string linha = "update tavro_ven.historico_transacao_cartao set ";
  const std::string deste = " where operacao = 'F' and sequencial_pedido = " + pedido;
  struct Caso {
    const char* ajuste;
    std::string texto;
  } casos[] = {
      {"vigencia_autorizacao = trunc(sysdate) - 1, status = 7, valor = 1200",
       "A Pré Autorização do Cartão de Crédito do Pedido " + pedido + " expirou!"},
      {"vigencia_autorizacao = trunc(sysdate) + 10, status = 3, valor = 1200",
       "A Pré Autorização do Cartão de Crédito do Pedido " + pedido + " está com status (Negado)"},
      {"vigencia_autorizacao = trunc(sysdate) + 10, status = 2, valor = 500",
       "O Valor da Nota Fiscal (980,00) ultrapassa o valor Pré Autorizado no Cartão de Crédito (500,00)"},
  };
  // The second order's pre-authorisation holds on the test's day.
  Exec(linha + "vigencia_autorizacao = trunc(sysdate) + 10 where operacao = 'F' and sequencial_pedido = (select "
       "sequencial_pedido from tavro_mat.nota_saida where nota_saida = 8764 and codigo_empresa = 2)");
  for (const Caso& c : casos) {
    Exec(linha + c.ajuste + deste);
    Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where codigo_empresa = 2 and numero_documento in (8763, 8764)");
    Romaneio([&](TF_eDoc_Nativo& f) {
      Marcar(f, {8763, 8764});
      f.selecionarNFe();
      f.consultarPagamentosCartao();
      const int erro = Linha(f, QString::fromStdString(c.texto));
      ASSERT_GE(erro, 0) << c.ajuste << ": " << Junto(f);
      EXPECT_EQ(f.RichProgresso->LineColor(erro), clRed);
      EXPECT_GT(Linha(f, QStringLiteral("Integração Vendas Cartão - Consultando Pagamento ...NFe 8764")), erro) << Junto(f);
      int vermelhas = 0;
      for (int i = 0; i < Log(f).size(); ++i) vermelhas += f.RichProgresso->LineColor(i) == clRed;
      EXPECT_EQ(vermelhas, 1) << "the second order passes: " << Junto(f);
    });
    EXPECT_EQ(Situacao(8763), "P") << c.ajuste;
    EXPECT_EQ(Situacao(8764), "A") << c.ajuste;
  }
  int consultas = 0;
  for (const auto& p : peer.Pedidos()) consultas += p.metodo == "GET" && p.caminho.find("/public/v2/orders/") != std::string::npos;
  EXPECT_EQ(consultas, 6) << "both orders asked each time";
}

// ---------------------------------------------------------------- "Envia" on the list

const fakesefaz::Pki& PkiSmtpServicos() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("smtp"));
  return p;
}

// The list's typing NF-e (the demo's buildable sale 8204, billed to the credit-analysed
// customer's order with pallets) sent with the company on the SOAP monitoring platform:
// the fake authority, the mail server, the checkout and the platform all on 127.0.0.1.
class EnvioServicosTest : public ServicosRomaneioTest {
protected:
  std::unique_ptr<fakesmtp::Servidor> smtp;
  tavrotest::FakeEdocServer peer;
  std::unique_ptr<tavrotest::FakeCheckout> checkout;
  std::unique_ptr<tavrotest::FakeSiviraFull> sivira;
  void SetUp() override {
    PkiSmtpServicos();
    ServicosRomaneioTest::SetUp();
    smtp = std::make_unique<fakesmtp::Servidor>(PkiSmtpServicos().servidorCert.toStdString(),
                                                PkiSmtpServicos().servidorChave.toStdString());
    cadeiaEmail = PkiSmtpServicos().ca;
    Configuracao(2);
    smtp->Credenciais("nfe@componentes.demo.com.br", "demo-smtp");
    Exec("update tavro_nfe.parametros set porta_smtp = " + std::to_string(smtp->Porta()) + " where codigo_empresa = 2");
    Exec("update tavro_fin.parametros set enviar_email_boleto = 0");
    checkout = std::make_unique<tavrotest::FakeCheckout>(peer);
    sivira = std::make_unique<tavrotest::FakeSiviraFull>(peer);
    Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/cielo/' where nome = 'CieloCheckout'");
    Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'R', web_service_url = '" +
         sivira->Endereco() + "', web_service_usuario = 'componentes', web_service_senha = 'demo-sivira' "
         "where codigo_empresa = 2");
    RegistraIntegracoes();
    // NF-e 8204 takes 8762's place on the list: its exit invoice, order and pallets.
    id = Numero("id_nota_fiscal", 8204);
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = null where codigo_empresa = 2 and numero_documento = 8762");
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 7601, situacao = 'D' where id_nota_fiscal = " + id);
    Exec("delete from tavro_mat.nota_saida where id_nota_fiscal = " + id);
    Exec("update tavro_mat.nota_saida set id_nota_fiscal = " + id + " where nota_saida = 8762 and codigo_empresa = 2");
    Exec("update tavro_ven.pedido set supplier_valor_autorizado = 999999 where supplier_codigo_transacao = 'SPAY-7601-1'");
    Exec("insert into tavro_ven.controle_pallet (id_controle_pallet, sequencial_pedido, quantidade_pallet) select 761002, "
         "sequencial_pedido, 6 from tavro_mat.nota_saida where nota_saida = 8762 and codigo_empresa = 2");
    // Its order is paid by card through the checkout too: captured after the lot.
    Exec("update tavro_ven.pedido set id_especie_cobranca = (select min(id_especie_cobranca) from tavro_fin.especie_cobranca "
         "where descricao = 'CARTAO CREDITO CHECKOUT'), order_number_link = 'ord-comp-8762', cartao_situacao = 'A' "
         "where supplier_codigo_transacao = 'SPAY-7601-1'");
  }
  void TearDown() override {
    ServicosRomaneioTest::TearDown();
    smtp.reset();
  }
  std::string id;
};

TEST_F(EnvioServicosTest, SendingTheListRunsEveryStepInOrderAndStoresTheTrip) {
  GeracaoGravada();
  std::map<QString, rpt::Document> docs;
  Romaneio([&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.Q_Romaneio->Locate("NUMERO_DOCUMENTO", 8204));
    EXPECT_EQ(f.Q_Romaneio->FieldByName("SEL")->AsInteger(), 1) << "the typing one comes ticked";
    Previa(docs);
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    const std::vector<std::pair<const char*, TColor>> passos = {
        {"Supplier Pay - Validando Pré-Autorizações...NFe 8204", clBlack},
        {"Autorizado o uso da NF-e", clGreen},
        {"Supplier Pay - Faturamento OK", clGreen},
        {"Supplier Pay - Boletos Ok", clGreen},
        {"Integração Vendas Cartão - Atualizando valor da transação ...NFe 8204", clBlack},
        {"Integração Vendas Cartão - Transação OK", clGreen},
        {"Geração dos Boletos Concluída...", clGreen},
        {"Iniciando o envio do XML da Viagem... Romaneio: 7601", clBlack},
        {"Envio do XML Concluído!", clGreen}};
    int anterior = -1;
    for (const auto& [texto, cor] : passos) {
      const int l = Linha(f, QString::fromUtf8(texto));
      ASSERT_GT(l, anterior) << texto << ": " << Junto(f);
      EXPECT_EQ(f.RichProgresso->LineColor(l), cor) << texto;
      anterior = l;
    }
    for (int i = 0; i < log.size(); ++i) EXPECT_NE(f.RichProgresso->LineColor(i), clRed) << log[i].toStdString();
    ui::testing::picture(f, "nativo_romaneio_envio_servicos");
  });
  EXPECT_EQ(Situacao(8204), "A");
  EXPECT_EQ(docs.count(QStringLiteral("Vale Palete")), 1u) << "the pallet voucher previewed";
  EXPECT_FALSE(Scalar("select p.supplier_data_faturamento from tavro_ven.pedido p where p.supplier_codigo_transacao = "
                      "'SPAY-7601-1'").isNull());
  EXPECT_EQ(Scalar("select status_monitoramento from tavro_ven.romaneio where sequencial_romaneio = 7601").asText(), "A");
  EXPECT_EQ(Scalar("select protocolo_envio_moni from tavro_ven.romaneio where sequencial_romaneio = 7601").asText(), "4711");
  EXPECT_EQ(smtp->Mensagens().size(), 1u);
  int capturas = 0;
  for (const auto& p : peer.Pedidos()) capturas += p.metodo == "PUT" && p.caminho.find("ord-comp-8762/capture") != std::string::npos;
  EXPECT_EQ(capturas, 1);
}

// The same send with the company on traceability: after the trip, the list's document reaches
// the traceability service's fake and the list is stored as sent (row "E").
TEST_F(EnvioServicosTest, SendingATracedCustomersListStoresItAtTheTraceabilityService) {
  GeracaoGravada();
  tavrotest::FakeSafeTrace rastreio;
  // The demo holds the company's traceability login and failure recipient; the service's
  // address is the fake's, and the sent invoice's customer is traced.
  Exec("update tavro_ven.parametros set integra_safe_trace = 1, url_safe_trace = '" + rastreio.Endereco() +
       "' where codigo_empresa = 2");
  Exec("update tavro_fin.cliente set ativo_safe_trace = 1 where codigo_cliente = (select codigo_cliente from "
       "tavro_mat.nota_saida where nota_saida = 8762 and codigo_empresa = 2)");
  const std::string pedido = Scalar("select p.sequencial_pedido from tavro_ven.pedido p, tavro_mat.nota_saida ns where "
                                    "ns.sequencial_pedido = p.sequencial_pedido and ns.nota_saida = 8762 and "
                                    "ns.codigo_empresa = 2").asText();
  Romaneio([&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.Q_Romaneio->Locate("NUMERO_DOCUMENTO", 8204));
    std::map<QString, rpt::Document> docs;
    Previa(docs);
    f.btnEnvia->Click();
    const int viagem = Linha(f, QStringLiteral("4711 - Viagem importada com sucesso"));
    const int inicio = Linha(f, QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: 7601"));
    ASSERT_GE(viagem, 0) << Junto(f);
    ASSERT_GT(inicio, viagem) << "the traceability comes after the trip: " << Junto(f);
    EXPECT_EQ(Log(f).value(inicio + 1), QStringLiteral("Envio do XML Concluído!")) << Junto(f);
    EXPECT_EQ(f.RichProgresso->LineColor(inicio + 1), clGreen);
    for (const QString& l : Log(f)) EXPECT_FALSE(l.contains(QStringLiteral("demo-safetrace"))) << "no password in the log";
  });
  // One document per traced order of the list: the sent one's and the demo's traced customer's.
  const auto chamadas = rastreio.Chamadas();
  ASSERT_EQ(chamadas.size(), 2u);
  const std::string rastreado = Scalar("select p.sequencial_pedido from tavro_ven.pedido p, tavro_mat.nota_saida ns where "
                                       "ns.sequencial_pedido = p.sequencial_pedido and ns.nota_saida = 8765 and "
                                       "ns.codigo_empresa = 2").asText();
  int achados = 0;
  for (const auto& c : chamadas) {
    EXPECT_EQ(c.usuario, "componentes");
    EXPECT_TRUE(c.senha);
    for (const std::string& n : {pedido, rastreado})
      achados += c.documento.contains(QByteArray("<numeroPedido>") + QByteArray::fromStdString(n) + "</numeroPedido>");
  }
  EXPECT_EQ(achados, 2) << chamadas[0].documento.toStdString();
  EXPECT_EQ(Scalar("select situacao from tavro_ven.safetrace where sequencial_romaneio = 7601").asText(), "E");
  EXPECT_EQ(Situacao(8204), "A");
}

// ---------------------------------------------------------------- trip monitoring

// "Monitoramento" on the list's invoice, with the company on the SOAP platform (layout "R"):
// the question, then the trip at the platform's fake; a refusal is red and leaves the list in
// P; a failing call is red naming the list, and the next list is still sent.
TEST_F(ServicosRomaneioTest, MonitoringAsksThenSendsAndRedLinesNameTheListThatFailed) {
  tavrotest::FakeEdocServer peer;
  tavrotest::FakeSiviraFull sivira(peer);
  Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'R', web_service_url = '" +
       sivira.Endereco() + "', web_service_usuario = 'componentes', web_service_senha = 'demo-sivira' where codigo_empresa = 2");
  RegistraIntegracoes();
  auto romaneio = [&](const char* coluna) {
    const auto v = Scalar(std::string("select ") + coluna + " from tavro_ven.romaneio where sequencial_romaneio = 7601");
    return v.isNull() ? std::string() : v.asText();
  };
  // The refusal.
  sivira.Roteiro({tavrotest::RoteiroSivira::Modo::Recusar, 0, "Motorista sem cadastro", {}});
  Romaneio([&](TF_eDoc_Nativo& f) {
    EXPECT_TRUE(f.BtnMonitoramento->Visible());
    Marcar(f, {8765});
    ui.expectBox(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), mrNo);
    f.BtnMonitoramento->Click();
    EXPECT_TRUE(sivira.Chamadas().empty());
    ui.expectBox(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), mrYes);
    f.BtnMonitoramento->Click();
    EXPECT_GE(Linha(f, QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: 7601")), 0) << Junto(f);
    const int erro = Linha(f, QStringLiteral("Erro: "));
    ASSERT_GE(erro, 0) << Junto(f);
    EXPECT_TRUE(Log(f)[erro].contains(QStringLiteral("Motorista sem cadastro"))) << Junto(f);
    EXPECT_EQ(f.RichProgresso->LineColor(erro), clRed);
  });
  EXPECT_EQ(romaneio("nvl(status_monitoramento, 'P')"), "P");
  // Accepted: green, the protocol and the status stored on the list.
  sivira.Roteiro({tavrotest::RoteiroSivira::Modo::Aceitar, 4711, "", {}});
  Romaneio([&](TF_eDoc_Nativo& f) {
    Marcar(f, {8765});
    ui.expectBox(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), mrYes);
    f.BtnMonitoramento->Click();
    const int ok = Linha(f, QStringLiteral("Envio do XML Concluído!"));
    ASSERT_GE(ok, 0) << Junto(f);
    EXPECT_EQ(Log(f).value(ok + 1), QStringLiteral("4711 - Viagem importada com sucesso"));
    EXPECT_EQ(f.RichProgresso->LineColor(ok), clGreen);
    EXPECT_EQ(f.RichProgresso->LineColor(ok + 1), clGreen);
  });
  EXPECT_EQ(romaneio("status_monitoramento"), "A");
  EXPECT_EQ(romaneio("protocolo_envio_moni"), "4711");
  EXPECT_EQ(sivira.Chamadas().size(), 2u);
  Exec("update tavro_ven.romaneio set status_monitoramento = 'P', protocolo_envio_moni = null where sequencial_romaneio = 7601");
  // The platform fails: each list's red line, the next one still sent.
  Exec("update tavro_mat.nota_saida set sequencial_romaneio = 7603 where nota_saida = 8766 and codigo_empresa = 2");
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 7603 where numero_documento = 8766 and codigo_empresa = 2");
  Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao, "
       "sequencial_transportadora) select 7603, codigo_empresa, data_romaneio, 'Segunda carga monitorada', "
       "sequencial_transportadora from tavro_ven.romaneio where sequencial_romaneio = 7601");
  sivira.Roteiro({tavrotest::RoteiroSivira::Modo::Falha, 0, "Servidor indisponível", {}});
  const size_t antes = sivira.Chamadas().size();
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        Marcar(f, {8765, 8766});
        ui.expectBox(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), mrYes);
        f.BtnMonitoramento->Click();
        const QStringList log = Log(f);
        for (const char* lista : {"7601", "7603"}) {
          const int l = Linha(f, QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: ") + QLatin1String(lista));
          ASSERT_GE(l, 0) << lista << ": " << Junto(f);
          EXPECT_EQ(log.value(l + 1), QStringLiteral("Erro: Falha no envio do XML. Erro: Servidor indisponível")) << Junto(f);
          EXPECT_EQ(f.RichProgresso->LineColor(l + 1), clRed);
        }
        ui::testing::picture(f, "nativo_monitoramento_falhas");
      },
      {7601, 7603});
  EXPECT_EQ(sivira.Chamadas().size() - antes, 2u) << "both lists reached the platform";

  // The platform's client never raises; a service that does (its own fault) is red naming the
  // list, and the next list is still handled.
  struct Levanta : IViagemSoap {
    QString EnviarViagemMonitoramento(int, double romaneio, bool, int&) override {
      throw Exception(QStringLiteral("conexão perdida em ") + QString::number(romaneio));
    }
    QString CancelarViagemMonitoramento(int, double, double, bool, int&) override { return {}; }
  };
  RegistrarViagemSoap([] { return std::make_unique<Levanta>(); });
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        Marcar(f, {8765, 8766});
        ui.expectBox(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), mrYes);
        f.BtnMonitoramento->Click();
        for (const char* lista : {"7601", "7603"}) {
          const int l = Linha(f, QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") +
                                     QLatin1String(lista) + QStringLiteral(". Erro: conexão perdida em ") + QLatin1String(lista));
          ASSERT_GE(l, 0) << lista << ": " << Junto(f);
          EXPECT_EQ(f.RichProgresso->LineColor(l), clRed);
        }
      },
      {7601, 7603});
  RegistraIntegracoes();  // the platform's client back
}

// The platforms' integration form (layout "T") after a send, over the lists of key 14: a list
// with an invoice still denied is not sent, one already sent ("A") is passed over silently.
TEST_F(ServicosRomaneioTest, ThePlatformsIntegrationSkipsPendingAndSentListsSilently) {
  Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'T' where codigo_empresa = 2");
  Exec("update tavro_ven.romaneio set status_monitoramento = 'A' where sequencial_romaneio = 7601");
  Exec("update tavro_mat.nota_saida set situacao = 'G' where nota_saida = 8101 and codigo_empresa = 2");
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        f.RichProgresso->Lines()->Clear();
        f.Passos.IntegracaoMonitoramento(f.selecionarNFe());
        EXPECT_EQ(Log(f), QStringList{QStringLiteral("Iniciando Integração")}) << Junto(f);
      },
      {7601, 2});
}

// A transshipped list goes to the platforms' form under its master's number; the form's memo is
// logged green when the trip was invoiced (the form itself is the integrations' own, recorded here).
TEST_F(ServicosRomaneioTest, ATransshippedListGoesToThePlatformsFormUnderItsMaster) {
  Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'T' where codigo_empresa = 2");
  Exec("update tavro_mat.nota_saida set sequencial_romaneio = 7602 where nota_saida = 8766 and codigo_empresa = 2");
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 7602 where numero_documento = 8766 and codigo_empresa = 2");
  struct Formulario : IViagemFormulario {
    std::vector<double>* listas;
    explicit Formulario(std::vector<double>* l) : listas(l) {}
    bool EnviarViagemFormulario(TComponent*, int, double romaneio, QString& retorno) override {
      listas->push_back(romaneio);
      retorno = QStringLiteral("Viagem da carga %1 integrada").arg(romaneio);
      return true;
    }
  };
  std::vector<double> listas;
  RegistrarViagemFormulario([&listas] { return std::make_unique<Formulario>(&listas); });
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        f.RichProgresso->Lines()->Clear();
        f.Passos.IntegracaoMonitoramento(f.selecionarNFe());
        const int ok = Linha(f, QStringLiteral("Envio da Integração Concluída!"));
        ASSERT_GE(ok, 0) << Junto(f);
        EXPECT_EQ(f.RichProgresso->LineColor(ok), clGreen);
        EXPECT_GE(Linha(f, QStringLiteral("Viagem da carga 7601 integrada")), 0) << Junto(f);
      },
      {7602});
  RegistraIntegracoes();
  EXPECT_EQ(listas, std::vector<double>{7601});
}

// The transshipped list through the production integration form (layout "T") against the
// platforms' fake: the trip is inserted under the master list's number and made effective,
// the master list stored as monitored; the form's memo lands in the manager's log.
TEST_F(ServicosRomaneioTest, ATransshippedListReachesThePlatformUnderItsMastersNumber) {
  tavrotest::FakeEdocServer peer;
  Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
  // The platforms' login of the demo, and on the master list the demo's monitored crew.
  Exec("update tavro_ven.parametros set (utiliza_monitoramento_viagem, layout_integracao, codigo_pgr_padrao, "
       "id_api_carga_trafegus) = (select 1, 'T', codigo_pgr_padrao, id_api_carga_trafegus from tavro_ven.parametros "
       "where codigo_empresa = 1), cnpj_embarcador_trafegus = (select cgc from tavro_fis.empresa where codigo_empresa = 2) "
       "where codigo_empresa = 2");
  Exec("update tavro_ven.romaneio set (placa_veiculo, codigo_veiculo, codigo_motorista, codigo_entregador) = (select "
       "placa_veiculo, codigo_veiculo, codigo_motorista, codigo_entregador from tavro_ven.romaneio where descricao = "
       "'Carga monitorada Trafegus') where sequencial_romaneio = 7601");
  Exec("update tavro_mat.nota_saida set sequencial_romaneio = 7602 where nota_saida = 8766 and codigo_empresa = 2");
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 7602 where numero_documento = 8766 and codigo_empresa = 2");
  const std::string basic = "Basic " + QByteArray("demo:demo-trafegus").toBase64().toStdString();
  auto responde = [&](const std::string& metodo, const std::string& alvo, const std::string& corpo, int status = 200) {
    tavrotest::RespostaFalsa r{corpo, status, "application/json"};
    r.prefixo = true;
    r.exige = {{"Authorization", basic}, {"X-App-Trafegus", "100"}};
    peer.Responder(metodo, alvo, r);
  };
  responde("GET", "/trafegus/veiculo/", R"({"codigo":"88041"})");
  responde("GET", "/trafegus/motorista/", R"({"codigo":"52998"})");
  responde("GET", "/trafegus/transportador/", R"({"codigo":"3300"})");
  responde("POST", "/trafegus/viagem", R"({"cod_viagem":"774512"})");
  responde("PUT", "/trafegus/viagem/", R"({"status_viagem":{"id_status":1}})", 201);
  RegistraIntegracoes();
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        f.RichProgresso->Lines()->Clear();
        f.Passos.IntegracaoMonitoramento(f.selecionarNFe());
        const int ok = Linha(f, QStringLiteral("Envio da Integração Concluída!"));
        ASSERT_GE(ok, 0) << Junto(f);
        EXPECT_EQ(f.RichProgresso->LineColor(ok), clGreen);
        EXPECT_EQ(Log(f).value(0), QStringLiteral("Iniciando Integração"));
        for (const char* l : {"Viagem enviado com sucesso!", "Viagem Efetivada com sucesso!"})
          EXPECT_GE(Linha(f, QString::fromUtf8(l)), 0) << l << ": " << Junto(f);
        for (const QString& l : Log(f)) EXPECT_FALSE(l.contains(QStringLiteral("demo-trafegus"))) << "no password in the log";
      },
      {7602});
  std::string viagem;
  std::vector<std::string> chamadas;
  for (const auto& p : peer.Pedidos()) {
    chamadas.push_back(p.metodo + " " + p.caminho);
    if (p.metodo == "POST" && p.caminho == "/trafegus/viagem") viagem = p.corpo;
  }
  EXPECT_NE(viagem.find(R"("viag_codigo_externo": "7601")"), std::string::npos) << viagem;
  EXPECT_EQ(viagem.find("7602"), std::string::npos) << "the transshipped list's own number never goes out";
  EXPECT_EQ(chamadas.back(), "PUT /trafegus/viagem/774512/status");
  EXPECT_EQ(Scalar("select status_monitoramento || '/' || id_viagem_trafegus from tavro_ven.romaneio where "
                   "sequencial_romaneio = 7601").asText(), "2/774512");
}

// ---------------------------------------------------------------- the commitment term

// Invoices of two shipping lists: the word-processor model gets both numbers, joined by CR LF,
// in its one string parameter, and fills one copy per list (the office program and the
// viewer are recording stand-ins).
TEST_F(ServicosRomaneioTest, TheCommitmentTermJoinsTheListsOfTheSelection) {
  Exec("update tavro_ven.parametros set id_documento_termo_compromisso = 9801 where codigo_empresa = 2");
  Exec("update tavro.config_tavro set programa_office = '/bin/sh'");
  QStringList convertidos, abertos;
  SetOfficeRunner([&convertidos](const QString&, const QStringList& args, int) {
    if (args.contains(QStringLiteral("--version"))) return true;
    const int i = args.indexOf(QStringLiteral("--convert-to"));
    if (i < 0) return false;
    const QString pasta = args[args.indexOf(QStringLiteral("--outdir")) + 1];
    const QFileInfo entrada(args.back());
    convertidos << entrada.absoluteFilePath();
    QPdfWriter pdf(QDir(pasta).filePath(entrada.completeBaseName() + u'.' + args[i + 1]));
    QPainter pintor(&pdf);
    pintor.drawText(QRect(0, 0, 9000, 9000), entrada.fileName());
    return true;
  });
  SetShellRunner([&abertos](const QString&, const QStringList& a) {
    abertos << a.join(u' ');
    return true;
  });
  SetWaitingRunner([](const QString&, const QStringList&, const std::function<bool()>&) { return true; });
  TPrintDialog::SetRunner([](QPrinter&) { return false; });
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        EXPECT_TRUE(f.btnTermoCompromisso->Visible());
        Marcar(f, {8101, 8765});
        f.btnTermoCompromisso->Click();
      },
      {2, 7601});
  SetOfficeRunner(nullptr);
  SetShellRunner(nullptr);
  SetWaitingRunner(nullptr);
  TPrintDialog::SetRunner(nullptr);
  EXPECT_EQ(F_ImprimeDocumento, nullptr) << "released after the run";
  // Each list's copy, filled from the model's statement over the parameter's lists.
  QStringList textos;
  for (const QString& c : convertidos) textos << QString::fromUtf8(ReadZipEntry(c, QStringLiteral("content.xml")));
  ASSERT_EQ(textos.size(), 2) << abertos.join(',').toStdString();
  EXPECT_TRUE(textos.join(u' ').contains(QStringLiteral("7601"))) << textos.join(u' ').toStdString();
  // The string parameter split into the model's list, one line each.
  EXPECT_EQ(Scalar("select listagg(caracter, ',') within group (order by to_number(caracter)) from tavro.clausula_in where chave = 41")
                .asText(),
            "2,7601");
}

}  // namespace
