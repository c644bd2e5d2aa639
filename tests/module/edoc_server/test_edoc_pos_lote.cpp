// What follows a lot in the document-server manager: the bank slips of the authorised NF-e,
// the customers' expedition files and the trip monitoring of the loads, with fakes in place of
// the slip form, the layout-file sender and the trip-monitoring services.

#include <gtest/gtest.h>

#include "module/edoc_control/U_PassosRomaneio.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocLayoutsDuplicata.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "envio_fixture.h"

namespace {

// What the fake slip form saw, for the tests to read back. The -1 defaults mean "not called",
// which has to differ from 0 because 0 is a real operation. Assigning a fresh object is how the
// table-driven tests forget the previous case, and it drops aoVisualizar too.
struct GeracaoFalsa {
  int criadas = 0, operacao = -1, devolucao = -1, apenasSeNaoExistir = -1;
  double empresa = -1;
  std::string notas;  // key 9 when the generation ran
  // "-" and "" say different things: Lista gives "" for an empty key, so "-" proves that the
  // preview did not run at all.
  std::string duplicatas = "-";  // key 8 when the duplicates were previewed
  QString aberto;  // the slip opened
  // What the fake answers from GerenciarGeracaoBoleto; false is how a test gets the "Falha no
  // Envio dos Boletos!" line.
  bool responde = true;
  std::function<void()> aoVisualizar;  // runs while the duplicates are previewed
};

// The fake sender's record: one string per call with the arguments joined by '|', so a single
// comparison covers them all and their order. The fake copies controle into the form's
// FcontrolaExibicaoMSGExpedicao before returning.
struct ExpedicaoFalsa {
  QStringList chamadas;
  int controle = 1;
};

// Shared by the fakes of all three monitoring interfaces, so enviados keeps their calls in one
// sequence; the prefix of an entry ("form", "xml", "cancela", "safe") tells which service was
// asked.
struct MonitoramentoFalso {
  QStringList enviados;
  std::map<int, QString> falhas;  // load -> exception text
  // A load in here is still recorded as sent, but the form answers false with a refusal text. That
  // differs from falhas, where the exception leaves no entry in enviados.
  std::set<int> recusados;
  // Given back both as the protocol of an XML send and as the result of a cancellation; a value
  // below zero stands for a failed send, as the -1 step of the test shows.
  int protocolo = 77;
};

// Adds the sales and financial rows behind the four NF-e of the base fixture, and registers the
// fake slip form. Tests change these rows with plain SQL and then look at the log, at the fakes'
// records and at the keys of tavro.clausula_in, the table through which the manager hands lists of
// ids to its queries.
class PosLoteTest : public EnvioTest {
protected:
  // The base set-up goes first, since the rows below refer to the NF-e in ids. A title reaches its
  // account through the bank: title 9300, bank 901, default account 9901, agency 9911. Clearing
  // codigo_banco on the title is therefore enough to leave it without an account.
  void SetUp() override {
    EnvioTest::SetUp();
    Exec("insert into tavro_ven.entidade (id_entidade, nome) values (9950, 'CLIENTE DA EXPEDICAO')");
    Exec("insert into tavro_fin.cliente (codigo_cliente, razao_social, id_entidade) values (9900, 'CLIENTE DO PEDIDO', 9950)");
    // The type separates the two charge kinds: 9801 (CO) leads to slips, 9802 (CA) to duplicates.
    // Tests move an order from one path to the other by changing its id_especie_cobranca.
    Exec("insert into tavro_fin.especie_cobranca (id_especie_cobranca, descricao, tipo) values (9801, 'BOLETO', 'CO')");
    Exec("insert into tavro_fin.especie_cobranca (id_especie_cobranca, descricao, tipo) values (9802, 'CARTAO', 'CA')");
    Exec("insert into tavro_fin.banco (codigo_banco, nome, seq_conta_corrente_default) values (901, 'BANCO DO TESTE', 9901)");
    Exec("insert into tavro_fin.agencia (sequencial_agencia, codigo_banco, codigo_agencia) values (9911, 901, '1234')");
    Exec("insert into tavro_fin.conta_corrente (sequencial_conta_corrente, sequencial_agencia, codigo_empresa, numero_conta, "
         "digito_conta) values (9901, 9911, 1, '5566', '7')");
    // Approval belongs to the pair of charge kind and account. Without this row the manager
    // refuses the slip with a message box, which some cases below provoke on purpose.
    Exec("insert into tavro_fin.homologacao_boleto (id_especie_cobranca, sequencial_conta_corrente, homologado) values "
         "(9801, 9901, 1)");
    // The numbers run in parallel so that a failure can be read at sight: n = 2 gives order 9102,
    // outgoing invoice 9202, title 9302 and document number 8103. Tests count on this, for
    // instance expecting "9200" under key 9 for NF-e 0.
    for (int n = 0; n < 4; ++n) {
      const std::string p = std::to_string(9100 + n), ns = std::to_string(9200 + n), t = std::to_string(9300 + n);
      // A null origem makes these ordinary sales; the return cases set it to 'DE'. The recipient
      // is entity 9950, the one behind customer 9900.
      Exec("update tavro_nfe.nota_fiscal set id_entidade_dest = 9950, origem = null where id_nota_fiscal = " +
           std::to_string(ids[n]));
      Exec("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente, "
           "id_especie_cobranca) values (" + p + ", 1, " + p + ", 9900, 9801)");
      Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, sequencial_pedido, "
           "id_nota_fiscal, codigo_cliente, situacao) values (" + ns + ", 1, " + std::to_string(8101 + n) + ", " + p + ", " +
           std::to_string(ids[n]) + ", 9900, 'I')");
      // data_baixa is left out, so the titles start open. Tests that need paid titles fill it in.
      Exec("insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, codigo_cliente, "
           "codigo_banco, valor, id_especie_cobranca) values (" + t + ", 1, '" + std::to_string(8101 + n) +
           "/1', 9900, 901, 100, 9801)");
      // The link row ties the title to the outgoing invoice and to the order at once, so it can be
      // found from either side.
      Exec("insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida, "
           "sequencial_pedido) values (" + t + ", " + ns + ", " + p + ")");
    }
    // The factory captures the fixture, and the forms it makes write straight into geracao. That
    // is why TearDown has to unregister it before the fixture object goes away.
    RegistrarGeracaoBoletos([this] {
      struct G : IGeracaoBoletos {
        PosLoteTest* t;
        // Counting constructions lets the lot test check that one form serves the whole lot, not
        // one per invoice.
        explicit G(PosLoteTest* t) : t(t) { ++t->geracao.criadas; }
        void Configurar(double e, int apenas, int dev) override {
          t->geracao.empresa = e;
          t->geracao.apenasSeNaoExistir = apenas;
          t->geracao.devolucao = dev;
        }
        bool GerenciarGeracaoBoleto(int op, bool, bool, bool) override {
          t->geracao.operacao = op;
          // Key 9 has to be read here, during the call: the manager empties it afterwards, so a
          // later look would find "" whatever had been passed.
          t->geracao.notas = t->Lista(9);
          return t->geracao.responde;
        }
        bool ImprimeBoletoGerado(double titulo, bool visualizar) override {
          // Title and view flag in one string: title 9300 opened for viewing becomes "9300 visto",
          // and without viewing just "9300".
          t->geracao.aberto = QStringLiteral("%1%2").arg(titulo).arg(visualizar ? " visto" : "");
          return true;
        }
        bool VisualizarDuplicatas() override {
          // The list is taken before the hook runs, so nothing the hook does can change what is
          // recorded for key 8.
          t->geracao.duplicatas = t->Lista(8);
          if (t->geracao.aoVisualizar) t->geracao.aoVisualizar();
          return true;
        }
      };
      return std::make_unique<G>(this);
    });
  }
  // The registrations outlive a test, and their factories hold the fixture or locals of the test
  // body. Left in place, they would let a later test call into objects that no longer exist.
  // Passing nullptr takes them out, including those that the test at hand did not set.
  void TearDown() override {
    RegistrarGeracaoBoletos(nullptr);
    RegistrarArquivoLayoutExpedicao(nullptr);
    RegistrarViagemFormulario(nullptr);
    RegistrarViagemSoap(nullptr);
    RegistrarRastreabilidade(nullptr);
    RegistrarRegistroBoletos(nullptr);
    EnvioTest::TearDown();
  }
  // Reads a key of tavro.clausula_in as one text sorted by number, so the order of insertion does
  // not matter: 9201 and 9200 give "9200,9201". listagg over no rows gives null, which is turned
  // into "", and that is what the "key emptied" checks compare with.
  std::string Lista(int chave) {
    const auto r = Scalar("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = " +
                          std::to_string(chave));
    return r.isNull() ? "" : r.asText();
  }
  // Writes the situation straight into the table, without a server reply. A form already open does
  // not see it until its query is opened again, as Marcar does.
  void Estado(int n, const std::string& situacao) {
    Exec("update tavro_nfe.nota_fiscal set situacao = '" + situacao + "' where id_nota_fiscal = " + std::to_string(ids[n]));
  }
  // Ticks exactly the NF-e `n` of the order page and runs the slips after authorisation.
  void Boletos(TF_eDoc& f, std::initializer_list<int> n) {
    // The log is cleared after the ticking and before the run, so what Log(f) returns belongs to
    // this run alone.
    Marcar(f, n);
    f.RichProgresso->Lines()->Clear();
    f.gerenciarBoletosNFe(*f.selecionarNFe());
  }
  // Sets the ticks of the order page to exactly the given NF-e, named by their index in ids.
  // Closing and opening the query first brings in whatever the test changed by SQL since the last
  // opening. Rows outside the list are written too, with 0, so no tick of an earlier case
  // survives.
  void Marcar(TF_eDoc& f, std::initializer_list<int> n) {
    std::set<int> marcadas;
    for (int i : n) marcadas.insert(ids[i]);
    f.Q_OrdemCompra->Close();
    f.Q_OrdemCompra->Open();
    for (f.Q_OrdemCompra->First(); !f.Q_OrdemCompra->Eof(); f.Q_OrdemCompra->Next()) {
      f.Q_OrdemCompra->Edit();
      // count on a set is 0 or 1, which is just what SEL takes.
      f.Q_OrdemCompra->FieldByName("SEL")->SetAsInteger(marcadas.count(f.Q_OrdemCompra->FieldByName("ID_NOTA_FISCAL")->AsInteger()));
      f.Q_OrdemCompra->Post();
    }
  }
  GeracaoFalsa geracao;
};

// The financial rows of "Documentos": each invoice with its romaneio's DISTRIBUIR and the count of
// the romaneio's orders bought by a marchant (the representative is the customer itself, paid a
// commission of composition R).
TEST_F(PosLoteTest, FinancialRowsCarryTheRomaneiosDistributionAndItsMarchantOrders) {
  // Romaneio 9781 gets no distribuir, so its row shows an empty field: the two blanks in "9203
  // 9781  1" are the null between the romaneio and the count.
  Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, distribuir) values (9780, 1, 'C')");
  Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa) values (9781, 1)");
  Exec("insert into tavro_ven.entidade (id_entidade, nome) values (9951, 'OUTRO REPRESENTANTE')");
  Exec("insert into tavro_fin.tipo_comissao (id_tipo_comissao, descricao, composicao) values (1, 'REVENDA', 'R')");
  Exec("insert into tavro_fin.tipo_comissao (id_tipo_comissao, descricao, composicao) values (2, 'PERCENTUAL', 'P')");
  // Both conditions for a marchant are broken one at a time: 9100 meets both, 9101 has another
  // entity, 9102 has commission type P, and 9103 meets both on the second romaneio. So 9780 must
  // count 1 out of its three orders, and the three invoices of 9780 repeat that 1.
  const struct {
    int pedido, romaneio;
    const char* representante;  // entity, commission type
  } pedidos[] = {{9100, 9780, "9950, 1"}, {9101, 9780, "9951, 1"}, {9102, 9780, "9950, 2"}, {9103, 9781, "9950, 1"}};
  // The representative takes the order's number as its code, giving one representative per order.
  // The romaneio is written on the order and on the NF-e, since the count goes by orders while the
  // rows listed are invoices.
  for (const auto& p : pedidos) {
    const std::string n = std::to_string(p.pedido);
    Exec("insert into tavro_fin.representante (codigo_representante, razao_social, id_entidade, id_tipo_comissao) values (" +
         n + ", 'REP " + n + "', " + p.representante + ")");
    Exec("update tavro_ven.pedido set codigo_representante = " + n + ", sequencial_romaneio = " + std::to_string(p.romaneio) +
         " where sequencial_pedido = " + n);
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = " + std::to_string(p.romaneio) +
         " where id_nota_fiscal = (select id_nota_fiscal from tavro_mat.nota_saida where sequencial_pedido = " + n + ")");
  }
  // Order 9104 has neither representative nor invoice: it must not raise the count of 9781 above
  // 1, nor add a row to the result.
  Exec("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente, sequencial_romaneio)"
       " values (9104, 1, 9104, 9900, 9781)");  // no representative
  // The query is run bare, without the form, so the test itself sets the session's company and
  // fills key 7 with the NF-e to list, after clearing what might be left there.
  Exec("begin tavro.pkg_tavro.set_empresa(1); end;");
  Exec("delete tavro.clausula_in where chave = 7");
  for (int id : ids) Exec("insert into tavro.clausula_in (chave, numero) values (7, " + std::to_string(id) + ")");

  TQuery q;
  q.SetDatabaseName("Data_Base");
  q.SQL().SetText(edocpassos::SqlDocumentosFinanceiros());
  q.Open();
  QStringList linhas;
  for (; !q.Eof(); q.Next())
    linhas << QStringLiteral("%1 %2 %3 %4").arg(q.FieldByName("SEQUENCIAL_NOTA_SAIDA")->AsString(),
                                                 q.FieldByName("SEQUENCIAL_ROMANEIO")->AsString(),
                                                 q.FieldByName("DISTRIBUIR")->AsString(), q.FieldByName("MARCHANT")->AsString());
  // Newest invoice first; order 9100 is the marchant's, 9101 is another's, 9102 pays another composition.
  EXPECT_EQ(linhas.join(QStringLiteral("; ")), QStringLiteral("9203 9781  1; 9202 9780 C 1; 9201 9780 C 1; 9200 9780 C 1"));
}

// A lot of three: the authorised one with a slip charge kind gets its slip, the authorised one
// paid by card none, the rejected one none; the keys are emptied afterwards.
TEST_F(PosLoteTest, LotGeneratesTheSlipsOfTheAuthorisedNFeOnly) {
  // Charge kind 9802 is the card, so NF-e 1 will be authorised like NF-e 0 and still must not
  // reach the slip form.
  Exec("update tavro_ven.pedido set id_especie_cobranca = 9802 where sequencial_pedido = 9101");
  // One reply line per NF-e, parted by CRLF; the rejected one carries no XML. NF-e 3 has no line,
  // which is why it is left unticked below.
  Lote(Linha(0, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc/>]]>") + "\r\n" +
       Linha(1, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc/>]]>") + "\r\n" +
       Linha(2, "REJEITADA", "Rejeicao: CNPJ invalido"));
  Ordem([&](TF_eDoc& f) {
    for (f.Q_OrdemCompra->First(); !f.Q_OrdemCompra->Eof(); f.Q_OrdemCompra->Next()) {
      f.Q_OrdemCompra->Edit();
      // The comparison gives 1 for the first three NF-e and 0 for ids[3].
      f.Q_OrdemCompra->FieldByName("SEL")->SetAsInteger(f.Q_OrdemCompra->FieldByName("ID_NOTA_FISCAL")->AsInteger() != ids[3]);
      f.Q_OrdemCompra->Post();
    }
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    const qsizetype i = log.indexOf("Iniciando geração e envio dos Boletos...");
    // The position must be at least 1, not just found, because the entry before it is read next;
    // indexOf gives -1 when the line is missing.
    ASSERT_GE(i, 1) << log.join("\n").toStdString();
    EXPECT_EQ(log[i - 1], "");
    EXPECT_EQ(log.value(i + 1), "Geração dos Boletos Concluída...");
    EXPECT_EQ(f.RichProgresso->LineColor(int(i + 1)), clGreen);
  });
  EXPECT_EQ(Situacao(0), "A");
  // The rejection leaves situation D, and that keeps 9202 out of the slip list.
  EXPECT_EQ(Situacao(2), "D");
  EXPECT_EQ(geracao.criadas, 1);
  // Of the three sent, 9201 drops out by its card charge kind and 9202 by its rejection. Only 9200
  // is left.
  EXPECT_EQ(geracao.notas, "9200");
  // Operation 0 is the first issue of a slip; the tests below meet 1 for a re-send and 2 for
  // viewing.
  EXPECT_EQ(geracao.operacao, 0);
  EXPECT_EQ(geracao.empresa, 1);
  // After a lot the form is told to generate just what does not exist yet. "Documentos" passes 0
  // here instead.
  EXPECT_EQ(geracao.apenasSeNaoExistir, 1);
  EXPECT_EQ(geracao.devolucao, 0);
  EXPECT_EQ(Lista(7), "");
  EXPECT_EQ(Lista(9), "");
}

// Runs the slip step for NF-e 0 under different data and checks which operation reaches the form,
// or that none does. The cases share one open form, so each puts the rows back to the fixture's
// values before its own statements. The order of the cases therefore does not matter.
TEST_F(PosLoteTest, SlipRunByRemittanceKindReturnsAndApproval) {
  const struct {
    const char* caso;
    // The text is cut at each ';', so a statement with a semicolon inside a literal would be
    // broken in two.
    const char* preparo;  // statements separated by ';'
    int operacao;         // -1: the slip form is not run
    int devolucao;
    const char* linha;  // a log line that must be there
    const char* caixa;
  } casos[] = {
      {"typed line already there: re-send", "update tavro_fin.titulo_receber set linha_digitavel_boleto = '341' where "
                                            "sequencial_titulo_receber = 9300",
       1, 0, "Geração dos Boletos Concluída...", nullptr},
      {"form fails", "", 0, 0, "Falha no Envio dos Boletos!", nullptr},
      {"card charge kind on the invoice when the order names none",
       "update tavro_ven.pedido set id_especie_cobranca = null where sequencial_pedido = 9100;"
       "update tavro_mat.nota_saida set id_especie_cobranca = 9802 where sequencial_nota_saida = 9200",
       -1, 0, nullptr, nullptr},
      {"return without slips for returns", "update tavro_nfe.nota_fiscal set origem = 'DE' where numero_documento = 8101", -1,
       0, nullptr, nullptr},
      {"return with slips for returns: viewed",
       "update tavro_nfe.nota_fiscal set origem = 'DE' where numero_documento = 8101;"
       "update tavro_mat.parametro_materiais set devolucao_entrada_boleto = 1 where codigo_empresa = 1",
       2, 1, "Geração dos Boletos Concluída...", nullptr},
      {"account not approved", "delete from tavro_fin.homologacao_boleto", -1, 0, nullptr,
       "ATENÇÃO: Não está homologada a impressão de boleto para a conta 5566-7, espécie de cobrança 09801"},
      {"no account and no charge kind",
       "update tavro_fin.titulo_receber set codigo_banco = null, id_especie_cobranca = null where sequencial_titulo_receber = 9300",
       -1, 0, nullptr, "ATENÇÃO: Não está homologada a impressão de boleto para a conta , espécie de cobrança 00000"},
      {"an account without a charge kind",
       "update tavro_fin.titulo_receber set id_especie_cobranca = null where sequencial_titulo_receber = 9300", -1, 0, nullptr,
       "ATENÇÃO: Não está homologada a impressão de boleto para a conta 5566-7, espécie de cobrança 00000"},
      {"account and charge kind approved", "", 0, 0, "Geração dos Boletos Concluída...", nullptr},
      {"supplier code passes without approval",
       "delete from tavro_fin.homologacao_boleto;"
       "update tavro_fin.titulo_receber set supplier_codigo_autorizacao = 'SP1' where sequencial_titulo_receber = 9300",
       0, 0, "Geração dos Boletos Concluída...", nullptr},
      {"registration service", "update tavro_fin.conta_corrente set id_conta_plugboleto = 'PB1' where "
                               "sequencial_conta_corrente = 9901",
       -1, 0, "Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...", nullptr},
      {"other remittance kind", "update tavro_fin.conta_corrente set tipo_remessa = 'XX' where sequencial_conta_corrente = 9901",
       -1, 0, nullptr, nullptr},
  };
  // The return cases switch devolucao_entrada_boleto on with an update, which would touch nothing
  // if company 1 had no parameter row.
  if (Scalar("select count(*) from tavro_mat.parametro_materiais where codigo_empresa = 1").asInt() == 0)
    Exec("insert into tavro_mat.parametro_materiais (codigo_empresa) values (1)");
  Estado(0, "A");
  Ordem([&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      // The resets cover every column that a case may change. One left out here would leak into
      // the following cases, such as a typed line turning operation 0 into 1.
      Exec("update tavro_fin.titulo_receber set linha_digitavel_boleto = null, supplier_codigo_autorizacao = null");
      Exec("update tavro_fin.titulo_receber set codigo_banco = 901, id_especie_cobranca = 9801 "
           "where sequencial_titulo_receber between 9300 and 9303");
      Exec("update tavro_ven.pedido set id_especie_cobranca = 9801 where sequencial_pedido = 9100");
      Exec("update tavro_mat.nota_saida set id_especie_cobranca = null");
      Exec("update tavro_nfe.nota_fiscal set origem = null where numero_documento = 8101");
      Exec("update tavro_mat.parametro_materiais set devolucao_entrada_boleto = 0 where codigo_empresa = 1");
      Exec("update tavro_fin.conta_corrente set id_conta_plugboleto = null, tipo_remessa = null where "
           "sequencial_conta_corrente = 9901");
      // The approval is put back only after a case has deleted it; an unconditional insert would
      // pile up a second row for the same pair.
      if (Scalar("select count(*) from tavro_fin.homologacao_boleto").asInt() == 0)
        Exec("insert into tavro_fin.homologacao_boleto (id_especie_cobranca, sequencial_conta_corrente, homologado) values "
             "(9801, 9901, 1)");
      // Empty parts are skipped, so a case with "" runs on the reset rows as they are.
      for (const QString& s : QString::fromUtf8(c.preparo).split(u';', Qt::SkipEmptyParts)) Exec(s.toStdString());
      geracao = GeracaoFalsa{};
      // The failing answer is chosen by the name of the case, so renaming "form fails" in the
      // table alone would make it a successful run.
      geracao.responde = std::string(c.caso) != "form fails";
      // The box is announced before the run that raises it. Escaping makes the dots and other
      // signs of the message count as plain text in the pattern.
      if (c.caixa) ui.expectBox(QRegularExpression(QRegularExpression::escape(QString::fromUtf8(c.caixa))), mrOk);
      Boletos(f, {0});
      EXPECT_EQ(geracao.operacao, c.operacao);
      // When the form is not run, devolucao stays at -1 while the table says 0, so it is compared
      // just for the cases with an operation.
      if (c.operacao >= 0) EXPECT_EQ(geracao.devolucao, c.devolucao);
      if (c.linha) EXPECT_TRUE(Log(f).contains(QString::fromUtf8(c.linha))) << Log(f).join("\n").toStdString();
      // Both keys must be empty on every path: success, a failing form, a missing approval and the
      // registration service. Ids left behind would join the next run's list.
      EXPECT_EQ(Lista(7), "");
      EXPECT_EQ(Lista(9), "");
    }
  });
}

// Shows which setting of the account wins: nothing filled gives SM, a tipo_remessa is returned as
// it stands, and an id_conta_plugboleto gives PG even where tipo_remessa says PM. Calling again
// after each update on the same form also shows that the kind is read afresh.
TEST_F(PosLoteTest, RemittanceKindOfTheDefaultAccount) {
  const struct {
    const char *plugboleto, *remessa, *tipo;
  } casos[] = {{nullptr, nullptr, "SM"}, {nullptr, "PM", "PM"}, {"PB1", "PM", "PG"}, {nullptr, "PA", "PA"}};
  Ordem([&](TF_eDoc& f) {
    // obterTipoRemessa takes no argument and works from the selection, so the selection is made
    // first; its return value is not needed here.
    f.selecionarNFe();
    for (const auto& c : casos) {
      // A null pointer becomes the SQL word null and any other text a quoted literal: "PM" turns
      // into 'PM'.
      auto texto = [](const char* v) { return v ? "'" + std::string(v) + "'" : std::string("null"); };
      Exec("update tavro_fin.conta_corrente set id_conta_plugboleto = " + texto(c.plugboleto) +
           ", tipo_remessa = " + texto(c.remessa) + " where sequencial_conta_corrente = 9901");
      EXPECT_EQ(f.obterTipoRemessa(), c.tipo) << c.tipo;
    }
    // No open slip title at all: no remittance.
    Exec("update tavro_fin.titulo_receber set data_baixa = sysdate");
    // The account still has 'PA' from the last case, so SM here can only come from there being no
    // open title through which to reach it.
    EXPECT_EQ(f.obterTipoRemessa(), "SM");
  });
}

// The customers' expedition files: layouts that cannot be used are named in red, a customer
// that wants its file gets the sender with the NF-e's data, and the closing line follows it.
TEST_F(PosLoteTest, ExpeditionFilesGoThroughTheCustomersLayout) {
  // Declared before the registration because the factory and its senders keep a reference to it;
  // each case overwrites the same object.
  ExpedicaoFalsa falsa;
  Exec("insert into tavro_ven.layout_arquivo_exp_rec (id_layout_arquivo_exp_rec, descricao, formato, ativo, expedicao) "
       "values (61, 'CAIXAS', 'E', 1, 1)");
  // The field with order 2 goes in before the one with order 1. The expected "CAIXA,PESO" thus
  // proves that the fields come sorted by ordem and not as inserted.
  Exec("insert into tavro_ven.layout_exp_rec_campos (id_layout_arquivo_exp_rec, ordem, campo, descricao, formato) "
       "values (61, 2, 'PESO', 'Peso', '9.999,99')");
  Exec("insert into tavro_ven.layout_exp_rec_campos (id_layout_arquivo_exp_rec, ordem, campo, descricao, formato) "
       "values (61, 1, 'CAIXA', 'Caixa', '0000')");
  // Two things are needed on the customer: the wish for the file and the layout. The cases switch
  // off the wish, or spoil the layout itself, one at a time.
  Exec("update tavro_fin.cliente set enviar_arquivo_expedicao_email = 1, id_layout_arquivo_exp_rec = 61 where codigo_cliente = 9900");
  const struct {
    const char* caso;
    const char* preparo;
    bool instalado;
    // The complete log of the case, not a sample: a surplus line fails as much as a missing one.
    QStringList log;
    int chamadas;
  } casos[] = {
      {"sent", "", true,
       {"Configurando Layout Da Expedição para envio de email...", "Carregando parâmetros...",
        "Envio de email com o Layout da Expedição finalizado."},
       1},
      {"inactive", "update tavro_ven.layout_arquivo_exp_rec set ativo = 0", true,
       {"Arquivo Expedição não enviado porque o Layout 61 parametrizado nas Preferências do Cliente 9950 não está Ativo."}, 0},
      {"not an expedition layout", "update tavro_ven.layout_arquivo_exp_rec set expedicao = 0", true,
       {"Arquivo Expedição não enviado porque o Layout 61 parametrizado nas Preferências do Cliente 9950 não é do tipo "
        "Expedição."},
       0},
      {"customer does not want it", "update tavro_fin.cliente set enviar_arquivo_expedicao_email = 0", true, {}, 0},
      {"sender not installed", "", false,
       {"Configurando Layout Da Expedição para envio de email...", "Carregando parâmetros...",
        "Arquivo da expedição por e-mail: Gancho não instalado: IArquivoLayoutExpedicao"},
       0},
  };
  Ordem([&](TF_eDoc& f) {
    f.vExisteAutoTexto = true;
    for (f.Q_OrdemCompra->First(); !f.Q_OrdemCompra->Eof(); f.Q_OrdemCompra->Next()) {
      f.Q_OrdemCompra->Edit();
      f.Q_OrdemCompra->FieldByName("SEL")->SetAsInteger(f.Q_OrdemCompra->FieldByName("ID_NOTA_FISCAL")->AsInteger() == ids[0]);
      f.Q_OrdemCompra->Post();
    }
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      // Undoes the previous case's statement first; otherwise the inactive layout would still be
      // inactive in the next case and its message would hide the one expected.
      Exec("update tavro_ven.layout_arquivo_exp_rec set ativo = 1, expedicao = 1");
      Exec("update tavro_fin.cliente set enviar_arquivo_expedicao_email = 1 where codigo_cliente = 9900");
      if (*c.preparo) Exec(c.preparo);
      falsa = ExpedicaoFalsa{};
      if (c.instalado)
        RegistrarArquivoLayoutExpedicao([&falsa] {
          // Writes down its arguments and walks the field dataset from First to the end, so the
          // record shows which fields it was given and in what order.
          struct S : IArquivoLayoutExpedicao {
            ExpedicaoFalsa* x;
            explicit S(ExpedicaoFalsa* x) : x(x) {}
            void enviarArquivoLayoutExpedicao(TF_eDoc& m, TDataSet& campos, const QString& numero, double empresa,
                                              const QString& nome, double layout, double id, double entidade) override {
              QStringList c;
              for (campos.First(); !campos.Eof(); campos.Next()) c << campos.FieldByName("CAMPO")->AsString();
              x->chamadas << c.join(u',') + u'|' + numero + u'|' + QString::number(empresa) + u'|' + nome + u'|' +
                                 QString::number(layout) + u'|' + QString::number(id) + u'|' + QString::number(entidade);
              // The sender answers through this field of the form. With controle at 1 the closing
              // "finalizado" line follows; where no sender could be made, that line is missing
              // from the expected log.
              m.FcontrolaExibicaoMSGExpedicao = x->controle;
            }
          };
          return std::make_unique<S>(&falsa);
        });
      else
        RegistrarArquivoLayoutExpedicao(nullptr);
      f.RichProgresso->Lines()->Clear();
      f.enviarArquivoExpedicaoEmail(*f.selecionarNFe());
      EXPECT_EQ(Log(f), c.log);
      // An ASSERT, because the next check reads the first entry and must not do so on an empty
      // list.
      ASSERT_EQ(falsa.chamadas.size(), c.chamadas);
      // The parts are fields, document number, company, recipient's name, layout, NF-e and entity.
      // The name is taken from the selection, since it comes from the base fixture.
      if (c.chamadas)
        EXPECT_EQ(falsa.chamadas[0], "CAIXA,PESO|8101|1|" + f.Q_NFeSelecionada()->FieldByName("NOME_DEST")->AsString() +
                                         "|61|" + QString::number(ids[0]) + "|9950");
      // The messages that say why no file went begin with "Arquivo", and the progress lines do
      // not, so the first word is enough to tell which colour to expect.
      for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i)
        EXPECT_EQ(f.RichProgresso->LineColor(i), Log(f)[i].startsWith("Arquivo") ? clRed : clBlack) << i;
    }
  });
}

// Trip monitoring of the loads after a lot and of the selection's romaneios: only a load whose
// carrier monitors, with no invoice pending and not sent yet goes; a failing one does not stop
// the others.
TEST_F(PosLoteTest, TripMonitoringSendsOnlyTheLoadsReadyToGo) {
  MonitoramentoFalso falso;
  // One class plays all three services. Each registration builds its own object, but they share
  // the record given to the constructor, so the test needs to look in one place.
  struct M : IViagemFormulario, IViagemSoap, IRastreabilidade {
    MonitoramentoFalso* x;
    explicit M(MonitoramentoFalso* x) : x(x) {}
    bool EnviarViagemFormulario(TComponent*, int empresa, double romaneio, QString& retorno) override {
      const int r = int(romaneio);
      // Thrown before anything is noted down, hence load 607 shows up in the log but not in
      // enviados.
      if (x->falhas.count(r)) throw Exception(x->falhas[r]);
      x->enviados << QStringLiteral("form %1/%2").arg(empresa).arg(r);
      // The text comes back through retorno whether the load was accepted or not; the return value
      // decides if the manager shows it in green or in red behind "Erro: ".
      retorno = x->recusados.count(r) ? QStringLiteral("plataforma recusou") : QStringLiteral("viagem %1 enviada").arg(r);
      return !x->recusados.count(r);
    }
    QString EnviarViagemMonitoramento(int empresa, double romaneio, bool, int& protocolo) override {
      x->enviados << QStringLiteral("xml %1/%2").arg(empresa).arg(int(romaneio));
      protocolo = x->protocolo;
      return QStringLiteral("protocolo %1").arg(protocolo);
    }
    QString CancelarViagemMonitoramento(int empresa, double romaneio, double protocolo, bool, int& resultado) override {
      x->enviados << QStringLiteral("cancela %1/%2/%3").arg(empresa).arg(int(romaneio)).arg(int(protocolo));
      resultado = x->protocolo;
      return QStringLiteral("cancelada");
    }
    QString EnviarRomaneioSafeTrace(int empresa, double romaneio, bool) override {
      x->enviados << QStringLiteral("safe %1/%2").arg(empresa).arg(int(romaneio));
      return QStringLiteral("<xml/>");
    }
  };
  RegistrarViagemFormulario([&falso] { return std::make_unique<M>(&falso); });
  RegistrarViagemSoap([&falso] { return std::make_unique<M>(&falso); });
  RegistrarRastreabilidade([&falso] { return std::make_unique<M>(&falso); });
  // The company's own switch; the carrier's flag below is a second one, and a load needs both to
  // be sent.
  Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'T' where codigo_empresa = 1");
  Exec("insert into tavro_ven.transportadora (sequencial_transportadora, razao_social, utiliza_sistema_monitoramento) values "
       "(71, 'MONITORADA', 1)");
  Exec("insert into tavro_ven.transportadora (sequencial_transportadora, razao_social, utiliza_sistema_monitoramento) values "
       "(72, 'SEM MONITORAMENTO', 0)");
  // 601 ready, 602 with an invoice still in G, 603 already sent, 604 a carrier that does not
  // monitor, 605 a transfer load whose master 606 is ready, 607 fails, 608 refused.
  const struct {
    // A mestre of 0 means no master: the load is then inserted with transbordo 0 and a null
    // master. A null status and "0" both count as not sent yet, while "A" counts as sent.
    int romaneio, transportadora, mestre;
    const char* status;
    int nota;  // the NF-e of the fixture on it, -1 none
  } lotes[] = {{601, 71, 0, nullptr, 0}, {602, 71, 0, nullptr, 1}, {603, 71, 0, "A", -1}, {604, 72, 0, nullptr, -1},
               {605, 71, 606, nullptr, -1}, {606, 71, 0, "0", -1}, {607, 71, 0, nullptr, -1}, {608, 71, 0, nullptr, -1}};
  for (const auto& l : lotes) {
    Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, sequencial_transportadora, "
         "status_monitoramento, transbordo, sequencial_romaneio_mestre) values (" +
         std::to_string(l.romaneio) + ", 1, " + std::to_string(l.transportadora) + ", " +
         (l.status ? "'" + std::string(l.status) + "'" : std::string("null")) + ", " + (l.mestre ? "1" : "0") + ", " +
         (l.mestre ? std::to_string(l.mestre) : std::string("null")) + ")");
    // Key 14 holds the loads to look at. All eight go in, so leaving out the unfit ones is
    // entirely up to the manager.
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(l.romaneio) + ")");
    if (l.nota >= 0)
      Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = " + std::to_string(l.romaneio) +
           " where id_nota_fiscal = " + std::to_string(ids[l.nota]));
  }
  // Outgoing invoice 9201 belongs to NF-e 1, the one placed on load 602; this makes 602 the load
  // that is still pending.
  Exec("update tavro_mat.nota_saida set situacao = 'G' where sequencial_nota_saida = 9201");
  falso.falhas[607] = "sem rota";
  falso.recusados.insert(608);
  Ordem([&](TF_eDoc& f) {
    f.RichProgresso->Lines()->Clear();
    f.enviarMonitoramentoViagem();
    // Transfer load 605 is replaced by its master 606. As 606 is in the list itself as well, a
    // single "form 1/606" also shows that it is not sent twice. Load 608 appears because a refusal
    // comes after the attempt.
    EXPECT_EQ(falso.enviados, QStringList({"form 1/601", "form 1/606", "form 1/608"}));
    const QStringList log = Log(f);
    EXPECT_EQ(log.value(0), "Iniciando Integração");
    for (const char* l : {"Envio da Integração Concluída!", "viagem 601 enviada", "viagem 606 enviada", "Erro: plataforma recusou",
                          "Falha ao enviar o integração da Viagem Monitoramento do Romaneio: 607. Erro: sem rota"})
      EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l << "\n" << log.join("\n").toStdString();
    // Counts the entries equal to one blank, not those containing one. There are four, one for
    // each load tried: 601, 606, 607 and 608.
    EXPECT_EQ(log.count(" "), 4);
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.indexOf("Erro: plataforma recusou"))), clRed);
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.indexOf("viagem 601 enviada"))), clGreen);

    // The selection's romaneios, from the button: the XML send, its protocol deciding the colour.
    falso.enviados.clear();
    f.RichProgresso->Lines()->Clear();
    // From here on the loads come from the ticked NF-e, under key 1. Old entries are removed so
    // that ids[0] alone leads to romaneio 601.
    Exec("delete from tavro.clausula_in where chave = 1");
    Exec("insert into tavro.clausula_in (chave, numero) values (1, " + std::to_string(ids[0]) + ")");
    ui.expectBox("Confirma o envio do XML Viagem para Monitoramento?", mrNo);
    f.btnMonitoramento->Click();
    // The first answer was no, so nothing may have gone out before the second click.
    EXPECT_TRUE(falso.enviados.isEmpty());
    ui.expectBox("Confirma o envio do XML Viagem para Monitoramento?", mrYes);
    f.btnMonitoramento->Click();
    EXPECT_EQ(falso.enviados, QStringList({"xml 1/601"}));
    EXPECT_EQ(Log(f), QStringList({" ", "Iniciando o envio do XML da Viagem... Romaneio: 601", "Envio do XML Concluído!",
                                   "protocolo 77"}));
    // A protocol below zero turns the same run into an error. The method is called directly here,
    // past the button, so no confirmation box is expected.
    falso.protocolo = -1;
    f.RichProgresso->Lines()->Clear();
    f.enviarViagensMonitoramento();
    EXPECT_EQ(Log(f).value(2), "Erro: protocolo -1");

    // A sent trip is cancelled only while none of its invoices is approved.
    Exec("update tavro_ven.romaneio set status_monitoramento = 'A', protocolo_envio_moni = 5 where sequencial_romaneio = 601");
    falso.enviados.clear();
    // Back to a positive value, or the cancellation further down would be answered with a failing
    // result.
    falso.protocolo = 1;
    f.enviarViagensMonitoramento();
    // Status A holds back a second send, although the romaneio is still the one selected.
    EXPECT_TRUE(falso.enviados.isEmpty()) << "sent already";
    f.cancelarViagensMonitoramento();
    EXPECT_TRUE(falso.enviados.isEmpty()) << "an approved invoice";
    Exec("update tavro_mat.nota_saida set situacao = 'F' where sequencial_nota_saida = 9200");
    f.RichProgresso->Lines()->Clear();
    // A line already in the log makes the cancellation put an empty one after it, seen as "antes",
    // "" in the expected list.
    f.exibirLog("antes", clBlack);
    f.cancelarViagensMonitoramento();
    // The 5 is the protocol stored on the romaneio, not the value that the fake gives out.
    EXPECT_EQ(falso.enviados, QStringList({"cancela 1/601/5"}));
    EXPECT_EQ(Log(f), QStringList({"antes", "", "Iniciando o cancelamento da Integração da Viagem...",
                                   "Integração Viagem Cancelada! cancelada", "cancelada"}));
    Exec("update tavro_mat.nota_saida set situacao = 'I' where sequencial_nota_saida = 9200");

    // Traceability: approved invoices of customers that have it on.
    falso.enviados.clear();
    f.enviarRomaneiosSafeTrace();
    // The invoice is approved again, but the customer's ativo_safe_trace is not on yet; the flag
    // set next is the one thing that changes before the send succeeds.
    EXPECT_TRUE(falso.enviados.isEmpty());
    Exec("update tavro_fin.cliente set ativo_safe_trace = 1 where codigo_cliente = 9900");
    f.RichProgresso->Lines()->Clear();
    f.enviarRomaneiosSafeTrace();
    EXPECT_EQ(falso.enviados, QStringList({"safe 1/601"}));
    EXPECT_EQ(Log(f), QStringList({" ", "Iniciando o envio do XML da Safe Trace... Romaneio: 601", "Envio do XML Concluído!"}));
  });
}

// The installed trip-monitoring form takes the load: the SMP login, then the SMP send, which
// fails without the service's address; the manager closes the run with its error.
TEST_F(PosLoteTest, TripMonitoringHandsTheLoadToTheInstalledForm) {
  // No fake is registered in this test, so the manager works with the form that the program itself
  // installs.
  Exec("insert into tavro_ven.transportadora (sequencial_transportadora, razao_social, utiliza_sistema_monitoramento) values "
       "(71, 'MONITORADA', 1)");
  Exec("update tavro_ven.parametros set utiliza_monitoramento_viagem = 1, layout_integracao = 'A' where codigo_empresa = 1");
  Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, sequencial_transportadora) values (601, 1, 71)");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 601)");
  Ordem([&](TF_eDoc& f) {
    f.RichProgresso->Lines()->Clear();
    f.enviarMonitoramentoViagem();
    const QStringList log = Log(f);
    // At least six lines are required because index 4 and the last entry are read below and have
    // to be different lines.
    ASSERT_GE(log.size(), 6) << log.join("\n").toStdString();
    EXPECT_EQ(log.mid(0, 4), QStringList({"Iniciando Integração", " ", "Executando Autenticação", "Enviando Romaneio:601"}));
    EXPECT_TRUE(log[4].startsWith("Erro: ")) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(4), clRed);
    // The form wrote its lines here already: the manager's "Erro: " stands alone, nothing repeated.
    EXPECT_EQ(log.last(), "Erro: ") << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(log.size() - 1), clRed);
    // filter picks the lines containing the text; exactly one means that the manager did not write
    // the form's lines a second time.
    EXPECT_EQ(log.filter("Executando Autenticação").size(), 1) << log.join("\n").toStdString();
    EXPECT_FALSE(log.join("\n").contains("Monitoramento da viagem: Função ainda não instalada."));
  });
}

// The carrier e-mails of the romaneios of the authorised NF-e: at most ten invoices a message,
// "CONTINUE..." when the romaneio goes on, the highest romaneio first, one notification per
// address; a carrier without its text is named in the log.
TEST_F(PosLoteTest, CarrierEmailsListTheRomaneiosInvoicesTenAMessage) {
  Exec("insert into tavro.processo_notificacao (id_processo_notificacao, descricao) values (31, 'Transportadora')");
  // The placeholders are in mixed case on purpose of coverage: lower, capitalised and upper ones
  // must all be replaced. The CRLF built with chr is what the message check below looks for
  // between "placa ABC1D23:" and the first order.
  Exec("insert into tavro.auto_texto (id_auto_texto, id_processo_notificacao, assunto, mensagem) values (9702, 31, "
       "'Notas de <razao_social_empresa> para <Razao_Social_Transportadora>', "
       "'Romaneio <SEQUENCIAL_ROMANEIO> placa <placa_veiculo>:' || chr(13) || chr(10) || '<lista_dados_notas>')");
  Exec("insert into tavro_ven.entidade (id_entidade, nome) values (9951, 'TRANSPORTES LTDA')");
  // Two addresses of type FA for the same carrier, so each message has to become two
  // notifications.
  Exec("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (99511, 9951, 'FA', "
       "'a@transp.com')");
  Exec("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (99512, 9951, 'FA', "
       "'b@transp.com')");
  Exec("insert into tavro_ven.transportadora (sequencial_transportadora, id_entidade, razao_social, "
       "enviar_email_transportadora, id_auto_texto) values (81, 9951, 'TRANSPORTES LTDA', 1, 9702)");
  // Carrier 82 wants the e-mail but has no id_auto_texto, which is the way to the "não
  // configurado" line.
  Exec("insert into tavro_ven.transportadora (sequencial_transportadora, razao_social, enviar_email_transportadora) values "
       "(82, 'SEM TEXTO', 1)");
  Exec("update tavro_fis.empresa set mail_faturamento_saida = 'faturamento@empresa.com' where codigo_empresa = 1");
  // Read from the table so that the expected subject does not depend on the name the base data
  // gives the company.
  const std::string empresa = Scalar("select razao_social from tavro_fis.empresa where codigo_empresa = 1").asText();
  // 701: NF-e 0 and 22 more; 702: NF-e 1 and 9 more; 703 (carrier without text): NF-e 2;
  // 704: NF-e 3, still in typing.
  const struct {
    // The NF-e named by nota counts as well: 701 has 1 + 22 = 23 invoices, which makes messages of
    // 10, 10 and 3, and 702 has 1 + 9 = 10, which fills one message exactly and must not say that
    // it continues.
    int romaneio, transportadora, nota, extras;
  } romaneios[] = {{701, 81, 0, 22}, {702, 81, 1, 9}, {703, 82, 2, 0}, {704, 81, 3, 0}};
  // Runs on across the romaneios, so the 31 extra invoices get ids 970000 to 970030 without
  // repeating one.
  int proxima = 970000;
  for (const auto& r : romaneios) {
    const std::string rom = std::to_string(r.romaneio);
    Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, sequencial_transportadora, placa_veiculo) "
         "values (" + rom + ", 1, " + std::to_string(r.transportadora) + ", 'ABC1D23')");
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = " + rom + " where id_nota_fiscal = " +
         std::to_string(ids[r.nota]));
    for (int i = 0; i < r.extras; ++i, ++proxima) {
      const std::string id = std::to_string(proxima);
      Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, situacao, "
           "sequencial_romaneio, data_emissao, chave_acesso, valor_total) values (" + id + ", 1, " + id + ", 'A', " + rom +
           ", to_date('20/01/2026', 'dd/mm/yyyy'), 'K" + id + "', 10)");
      // The extra invoices hang on order 9100. With the fixture's own orders 9100 to 9103, every
      // first line of a message begins with "Pedido: 910", which the check below relies on.
      Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, sequencial_pedido, "
           "id_nota_fiscal) values (" + id + ", 1, " + id + ", 9100, " + id + ")");
    }
  }
  for (int n : {0, 1, 2}) Estado(n, "A");
  Ordem([&](TF_eDoc& f) {
    // Only the NF-e still in typing is ticked, and the run must not even write its opening line.
    Marcar(f, {3});
    f.RichProgresso->Lines()->Clear();
    f.EnviarEmailTransportadora(*f.selecionarNFe());
    EXPECT_TRUE(Log(f).isEmpty()) << "no authorised NF-e: nothing at all";
    Marcar(f, {0, 1, 2, 3});
    f.EnviarEmailTransportadora(*f.selecionarNFe());
    // There is one line per message, not per address: four messages give four lines but eight
    // notifications. The carrier without text comes first because its romaneio, 703, is the
    // highest.
    EXPECT_EQ(Log(f), QStringList({"Enviando e-mail para Transportadora ...",
                                   "Texto de E-mail da Transportadora (82) não configurado!",
                                   "E-mail do Romaneio (702) enviado para Transportadora (81).",
                                   "E-mail do Romaneio (701) enviado para Transportadora (81).",
                                   "E-mail do Romaneio (701) enviado para Transportadora (81).",
                                   "E-mail do Romaneio (701) enviado para Transportadora (81).",
                                   "Envio de email para Transportadora finalizado."}));
  });
  std::unique_ptr<TQuery> q(new TQuery);
  q->SetDatabaseName("Data_Base");
  // Sorted by id, the order in which they were created, so the lists below check the sequence as
  // well as the content.
  q->SQL().SetText("select destinatario, assunto, mensagem, remetente, chave, tabela, enviado from tavro.notificacao "
                   "where id_processo_notificacao = 31 order by id_notificacao");
  q->Open();
  QStringList destinos, listas;
  for (; !q->Eof(); q->Next()) {
    destinos << q->FieldByName("DESTINATARIO")->AsString();
    EXPECT_EQ(q->FieldByName("ASSUNTO")->AsString(), QString::fromStdString("Notas de " + empresa + " para TRANSPORTES LTDA"));
    EXPECT_EQ(q->FieldByName("REMETENTE")->AsString(), "faturamento@empresa.com");
    EXPECT_EQ(q->FieldByName("CHAVE")->AsString(), QString::number(ids[3]));
    EXPECT_EQ(q->FieldByName("TABELA")->AsString(), "TAVRO_NFE.NOTA_FISCAL");
    EXPECT_EQ(q->FieldByName("ENVIADO")->AsInteger(), 0);
    const QString m = q->FieldByName("MENSAGEM")->AsString();
    // Sums a message up as romaneio, number of invoices and a "+" when it continues. The text
    // begins "Romaneio 701 placa", so the second word is the romaneio; ten "Pedido:" entries and a
    // closing "CONTINUE..." give "701:10+".
    listas << QStringLiteral("%1:%2%3")
                  .arg(m.section(u' ', 1, 1))
                  .arg(m.count(QStringLiteral("     Pedido: ")))
                  .arg(m.endsWith(QStringLiteral("CONTINUE...")) ? QStringLiteral("+") : QString());
    EXPECT_TRUE(m.contains(QStringLiteral("placa ABC1D23:\r\n     Pedido: 910"))) << m.toStdString();
  }
  EXPECT_EQ(destinos, QStringList({"a@transp.com", "b@transp.com", "a@transp.com", "b@transp.com", "a@transp.com",
                                   "b@transp.com", "a@transp.com", "b@transp.com"}));
  // Each value stands twice, once per address: one message for 702 and three for 701 make the
  // eight rows.
  EXPECT_EQ(listas, QStringList({"702:10", "702:10", "701:10+", "701:10+", "701:10+", "701:10+", "701:3", "701:3"}));
}

// "Desfazer Faturamento" on the romaneio page: only NF-e in typing (or exempt) may be undone,
// the user confirms, unticked re-deliveries are asked about, and each ticked order loses its
// invoice, titles and retained ICMS-ST control, that of every row and not only the first.
TEST_F(PosLoteTest, UndoingAnInvoicingRemovesEachTickedOrdersInvoice) {
  for (int n = 0; n < 4; ++n)
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 555 where id_nota_fiscal = " + std::to_string(ids[n]));
  // The controls are on 9201 and 9203: the first belongs to the second of the two rows to be
  // undone, the other to a row that stays. A loop that kept to the first row would leave control 1
  // behind.
  Exec("insert into tavro_ven.controle_icmsst_retido (id_controle_icmsst_retido, sequencial_nota_saida, "
       "unidades_utilizadas) values (1, 9201, 5)");
  Exec("insert into tavro_ven.controle_icmsst_retido (id_controle_icmsst_retido, sequencial_nota_saida, "
       "unidades_utilizadas) values (2, 9203, 5)");
  // Opens the romaneio page for romaneio 555 and runs the given step in it. The script must be
  // pushed before gerenciarRomaneio, which shows the form modally and does not return until it
  // closes; key 14 is filled anew for each opening.
  auto romaneio = [&](std::function<void(TF_eDoc&)> passo) {
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 555)");
    ModalScript::push("F_eDoc", [passo](TForm& form) {
      passo(static_cast<TF_eDoc&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  };
  // Ticks exactly the rows whose index is in n. The search stops at 4 for an NF-e that is not one
  // of the fixture's, and as 4 is in none of the sets used, such a row ends unticked. The cursor
  // goes back to the first row, where the user would start.
  auto marcar = [&](TF_eDoc& f, std::set<int> n) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      f.Q_Romaneio->Edit();
      int i = 0;
      while (i < 4 && ids[i] != f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger()) ++i;
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(n.count(i));
      f.Q_Romaneio->Post();
    }
    f.Q_Romaneio->First();
  };
  // Adds up invoice, outgoing invoice and title: 3 is untouched, 0 completely undone, and 1 or 2
  // would mean an undo that stopped halfway.
  auto existe = [&](int n) {
    return Scalar("select count(*) from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[n])).asInt() +
           Scalar("select count(*) from tavro_mat.nota_saida where sequencial_nota_saida = " + std::to_string(9200 + n)).asInt() +
           Scalar("select count(*) from tavro_fin.titulo_receber where sequencial_titulo_receber = " +
                  std::to_string(9300 + n)).asInt();
  };
  Estado(2, "A");
  romaneio([&](TF_eDoc& f) {
    EXPECT_TRUE(f.btnDesfazer->Visible());
    // An authorised NF-e cannot be undone.
    marcar(f, {0, 2});
    ui.expectBox("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!", mrOk);
    // After the message the handler aborts, which reaches the test as EAbort; NF-e 0 is ticked too
    // and must not be undone alone.
    EXPECT_THROW(f.btnDesfazer->Click(), EAbort);
    // The user says no.
    marcar(f, {0, 1});
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrNo);
    f.btnDesfazer->Click();
    Png(f, "edoc_romaneio_desfazer");
  });
  EXPECT_EQ(existe(0), 3);
  EXPECT_EQ(existe(1), 3);
  // A re-delivery on the romaneio left unticked: the second question.
  Exec("update tavro_nfe.nota_fiscal set reentrega = 1 where id_nota_fiscal = " + std::to_string(ids[3]));
  romaneio([&](TF_eDoc& f) {
    marcar(f, {0, 1});
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    // The question comes from NF-e 3, on the same romaneio and not ticked. A no at this point has
    // to leave everything, although the first question was answered with yes.
    ui.expectBox("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrNo);
    f.btnDesfazer->Click();
    EXPECT_EQ(existe(0), 3);
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    ui.expectBox("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrYes);
    ui.expectBox("Processamento Concluído!", mrOk);
    f.btnDesfazer->Click();
    // The action buttons have to be usable again once the run is over.
    EXPECT_TRUE(f.btnEnvia->Enabled());
  });
  EXPECT_EQ(existe(0), 0);
  EXPECT_EQ(existe(1), 0);
  EXPECT_EQ(existe(3), 3);
  // Control 1 went with invoice 9201; control 2 stays because NF-e 3 was not ticked.
  EXPECT_EQ(Scalar("select listagg(id_controle_icmsst_retido, ',') within group (order by id_controle_icmsst_retido) from "
                   "tavro_ven.controle_icmsst_retido").asText(),
            "2");
  // An order no longer invoiced on the romaneio: its row is rolled back and the error goes on.
  romaneio([&](TF_eDoc& f) {
    marcar(f, {3});
    // Changed behind the open page, which still shows the order it read before, so the undo looks
    // for an invoice that the order no longer has.
    Exec("update tavro_mat.nota_saida set sequencial_pedido = 9999 where sequencial_nota_saida = 9203");
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    // Caught by hand instead of with EXPECT_THROW because the message has to be looked at: it must
    // still carry the database's ORA-20600.
    try {
      f.btnDesfazerClick(nullptr);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains("ORA-20600")) << e.Message().toStdString();
    }
    // The buttons must come back after an error as well, or the user would be left with a locked
    // page.
    EXPECT_TRUE(f.btnDocumentos->Enabled());
  });
  EXPECT_EQ(existe(3), 3);
}

// "Desfazer" asks about re-deliveries by the romaneio of the row the user is on; a failure at
// the ICMS-ST restore takes back that row's invoicing, units and control; afterwards only the
// rows the user ticked are ticked.
TEST_F(PosLoteTest, UndoFollowsTheUsersRowAndTakesTheWholeRowBackOnAFailure) {
  // NF-e 0 and 1 go to romaneio 555, 2 and 3 to 556. The re-delivery below is NF-e 2, so whether
  // the question appears depends on which romaneio the current row belongs to.
  for (int n = 0; n < 4; ++n)
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = " + std::string(n < 2 ? "555" : "556") +
         " where id_nota_fiscal = " + std::to_string(ids[n]));
  Exec("update tavro_nfe.nota_fiscal set reentrega = 1 where id_nota_fiscal = " + std::to_string(ids[2]));
  // Takes an entry invoice and a material that exist in the base data, and fixes the quantity at
  // 100 so that the units given back can be worked out.
  const std::string entrada = Scalar("select min(sequencial_nota_entrada) from tavro_mat.item_entrada").asText();
  const std::string material =
      Scalar("select min(sequencial_material) from tavro_mat.item_entrada where sequencial_nota_entrada = " + entrada).asText();
  Exec("update tavro_mat.item_entrada set quantidade = 100 where sequencial_nota_entrada = " + entrada +
       " and sequencial_material = " + material);
  // Two controls on the same entry item, using 30 and 20 units with 0 available. The values go in
  // by position, so these lines depend on the column order of the table. Invoice 9299 is not one
  // of the fixture's, so its control must outlive the undo of 9200.
  Exec("insert into tavro_ven.controle_icmsst_retido values (1, 9200, " + entrada + ", " + material + ", 30, 0)");
  Exec("insert into tavro_ven.controle_icmsst_retido values (2, 9299, " + entrada + ", " + material + ", 20, 0)");
  // Like the helper of the previous test, but with both romaneios on the page and the cursor left
  // on a chosen row, since this test is about the row the user is on.
  auto romaneio = [&](int linha, std::set<int> marcadas, std::function<void(TF_eDoc&)> passo) {
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 555)");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 556)");
    ModalScript::push("F_eDoc", [&, passo, linha, marcadas](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
        int i = 0;
        while (i < 4 && ids[i] != f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger()) ++i;
        f.Q_Romaneio->Edit();
        f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(marcadas.count(i));
        f.Q_Romaneio->Post();
      }
      // The ticking loop ends past the last row, so the cursor has to be placed after it and not
      // before.
      EXPECT_TRUE(f.Q_Romaneio->Locate("ID_NOTA_FISCAL", ids[linha]));
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  };
  // Collects the ids still ticked. It moves the cursor to the end, so it is called after the undo
  // and not before.
  auto marcadas = [](TF_eDoc& f) {
    std::set<int> r;
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      if (f.Q_Romaneio->FieldByName("SEL")->AsInteger() == 1) r.insert(f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger());
    return r;
  };
  // Gives "id:units available" for each control in id order, such as "1:0,2:0" for the two rows as
  // inserted.
  auto controle = [&] {
    return Scalar("select listagg(id_controle_icmsst_retido || ':' || unidades_disponiveis, ',') within group "
                  "(order by id_controle_icmsst_retido) from tavro_ven.controle_icmsst_retido").asText();
  };
  // On a row of the romaneio without re-deliveries, with the other's re-delivery unticked: no
  // second question. The restore fails: the row stays as it was.
  romaneio(0, {0, 3}, [&](TF_eDoc& f) {
    // Lets all other statements through and fails just the one that gives the units back, so the
    // error strikes when part of the row's work is already done and has to be rolled back.
    db->setFaultHook([](const std::string& sql, int64_t) {
      if (sql.find("SET UNIDADES_DISPONIVEIS") != std::string::npos) throw sqlengine::Error(1031, "insufficient privileges");
    });
    // A single box is announced: NF-e 2 is an unticked re-delivery, but on 556, while the cursor
    // is on 555.
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    EXPECT_ANY_THROW(f.btnDesfazerClick(nullptr));
    // The hook is removed at once; it sits on the shared database and would fail the successful
    // undo further down.
    db->setFaultHook({});
    // The ticks must be as the user left them, including NF-e 3, whose turn did not come.
    EXPECT_EQ(marcadas(f), (std::set<int>{ids[0], ids[3]}));
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.nota_saida where sequencial_nota_saida = 9200").asInt(), 1);
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[0])).asInt(), 1);
  EXPECT_EQ(controle(), "1:0,2:0");
  // On the row of the romaneio with the unticked re-delivery: the question, and the row undone
  // with the other invoice's units given back.
  romaneio(3, {0}, [&](TF_eDoc& f) {
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    ui.expectBox("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrYes);
    ui.expectBox("Processamento Concluído!", mrOk);
    f.btnDesfazerClick(nullptr);
    EXPECT_EQ(marcadas(f), std::set<int>{});
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.nota_saida where sequencial_nota_saida = 9200").asInt(), 0);
  // Control 1 is gone with its invoice and control 2 now has 80 available: the 100 units of the
  // entry item less the 20 that invoice 9299 uses.
  EXPECT_EQ(controle(), "2:80");
}

// "Documentos" on the order page: the duplicates of the card-paid invoices in the configured
// layout, then, for an authorised selection, the slips of the others viewed; the keys are
// emptied whatever happens.
TEST_F(PosLoteTest, DocumentsShowTheDuplicatesAndTheSlipsOfTheSelection) {
  Exec("update tavro_ven.pedido set id_especie_cobranca = 9802 where sequencial_pedido = 9101");
  // The demo's configuration row, with one installation layout listed and registered and one
  // listed without a routine.
  ASSERT_EQ(Scalar("select count(*) from tavro.config_tavro").asInt(), 1);
  // The blank after ';' and the mixed case are part of the test: "Cliente" in the list, "CLIENTE"
  // in the registration and "cliente" in the case all have to meet.
  Exec("update tavro.config_tavro set layouts_duplicata_edoc = 'Cliente; SEMROTINA'");
  std::vector<std::string> chamadas;
  // Stands for an installation's own layout routine; it notes key 8 at the moment of the call,
  // before the manager empties it.
  RegistrarLayoutDuplicataEdoc("CLIENTE", [&](TF_eDoc&) { chamadas.push_back(Lista(8)); });
  // Takes the routine out at the end of the test, even when an ASSERT leaves early. It is declared
  // after chamadas and so is destroyed before it, and the routine cannot outlive the vector it
  // writes to.
  struct Remove {
    ~Remove() { RegistrarLayoutDuplicataEdoc("CLIENTE", nullptr); }
  } remove;
  // The cases show what stops what. An unapproved layout ends the run before the slips, whereas a
  // listed layout without a routine gives its message and the slips still follow. Paid titles and
  // an NF-e in typing are found after the duplicates were shown, so key 8 was already previewed
  // with "9201" in both.
  const struct {
    const char* caso;
    const char* preparo;
    std::initializer_list<int> notas;
    const char* duplicatas;  // key 8 at the preview, "-" none
    int operacao;            // -1: no slip run
    const char* caixa;
    bool aborta;
    const char* linha;
  } casos[] = {
      {"both", "", {0, 1}, "9201", 2, nullptr, false, nullptr},
      {"no duplicate layout", "update tavro.config_tavro set imprime_duplicata = null", {0, 1}, "-", 2, nullptr, false,
       nullptr},
      {"layout not approved", "update tavro.config_tavro set imprime_duplicata = 'outro'", {0, 1}, "-", -1,
       "Layout de Duplicata (OUTRO) não homologado para o eDoc! Verifique os parametros de configuração do sistema.",
       false, nullptr},
      {"installation layout", "update tavro.config_tavro set imprime_duplicata = 'cliente'", {0, 1}, "-", 2, nullptr,
       false, nullptr},
      {"installation layout without its routine", "update tavro.config_tavro set imprime_duplicata = 'SemRotina'", {0, 1},
       "-", 2, "Não foi possível executar a impressão da(s) duplicata(s)!", false, nullptr},
      {"titles paid", "update tavro_fin.titulo_receber set data_baixa = sysdate where sequencial_titulo_receber = 9300",
       {0, 1}, "9201", -1,
       "Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no programa de Títulos a "
       "Receber.",
       false, nullptr},
      {"an NF-e in typing", "", {0, 1, 2}, "9201", -1,
       "Não é permitido a impressão dos Documentos da(s) nota(s) 8103 pois somente é permitido a impressão de Documentos de "
       "notas fiscais Autorizadas ou Emitidas em Contingência! ",
       true, nullptr},
      {"registration service", "update tavro_fin.conta_corrente set id_conta_plugboleto = 'PB1'", {0, 1}, "-", -1, nullptr,
       false, "Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."},
  };
  for (int n : {0, 1}) Estado(n, "A");
  Ordem([&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      // Resets the columns the cases touch and goes back to a layout whose duplicates pass through
      // the fake form's preview.
      Exec("update tavro.config_tavro set imprime_duplicata = 'padrao'");
      Exec("update tavro_fin.titulo_receber set data_baixa = null");
      Exec("update tavro_fin.conta_corrente set id_conta_plugboleto = null");
      if (*c.preparo) Exec(c.preparo);
      geracao = GeracaoFalsa{};
      chamadas.clear();
      Marcar(f, c.notas);
      f.RichProgresso->Lines()->Clear();
      if (c.caixa) ui.expectBox(c.caixa, mrOk);
      // Only the NF-e in typing aborts the click; the other messages end the run without an
      // exception.
      if (c.aborta)
        EXPECT_THROW(f.btnDocumentos->Click(), EAbort);
      else
        f.btnDocumentos->Click();
      EXPECT_EQ(geracao.duplicatas, c.duplicatas);
      EXPECT_EQ(geracao.operacao, c.operacao);
      if (c.operacao >= 0) {
        // The card-paid 9201 went to the duplicates, so the slips are asked for 9200 alone, and
        // with 0 so that existing ones are shown as well.
        EXPECT_EQ(geracao.notas, "9200");
        EXPECT_EQ(geracao.apenasSeNaoExistir, 0);
      }
      // The purchase-order page lists no title for the client: it only announces the run.
      if (c.linha) EXPECT_EQ(Log(f), QStringList({c.linha}));
      // Checked after the aborted case too, where the exception could have skipped the clean-up.
      for (int chave : {7, 8, 9}) EXPECT_EQ(Lista(chave), "") << chave;
      EXPECT_TRUE(f.btnEnvia->Enabled());
      // The installation's routine, once, with the duplicate invoices under key 8.
      EXPECT_EQ(chamadas, std::string(c.caso) == "installation layout" ? std::vector<std::string>{"9201"}
                                                                        : std::vector<std::string>{});
    }
  });
}

// "Documentos" locks the action buttons while the duplicates show, or, for a company of country
// 5860, the print panel's buttons, leaving the action ones as they were; both come back after.
TEST_F(PosLoteTest, DocumentsLockThePrintPanelForACompanyOfCountry5860) {
  Exec("update tavro_ven.pedido set id_especie_cobranca = 9802 where sequencial_pedido = 9101");
  Exec("update tavro.config_tavro set imprime_duplicata = 'PADRAO'");
  for (int n : {0, 1}) Estado(n, "A");
  // Exactly one of the two groups is locked in each case: the action buttons without a country,
  // the print panel's for 5860.
  const struct {
    const char* pais;
    bool acoes, painel;  // enabled while the duplicates show
  } casos[] = {{"null", false, true}, {"5860", true, false}};
  Ordem([&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.pais);
      // The country goes into the statement as written, so "null" becomes SQL null and not a text.
      Exec(std::string("update tavro.config_tavro set codigo_pais_empresa = ") + c.pais);
      geracao = GeracaoFalsa{};
      bool visto = false;
      // Set after geracao was renewed, because the assignment would wipe it. The locks last only
      // while the preview runs, so they can be seen just from inside this hook.
      geracao.aoVisualizar = [&] {
        visto = true;
        EXPECT_EQ(f.btnEnvia->Enabled(), c.acoes);
        for (TControl* b : std::initializer_list<TControl*>{f.btnIntegral, f.btnFormulario, f.btnDocumentosImpressao,
                                                            f.btnComprovanteImpressao})
          EXPECT_EQ(b->Enabled(), c.painel) << b->Name().toStdString();
      };
      Marcar(f, {0, 1});
      f.btnDocumentos->Click();
      // Without this check the test would pass even if the preview were skipped and the
      // comparisons in the hook had not been made.
      EXPECT_TRUE(visto);
      EXPECT_TRUE(f.btnEnvia->Enabled());
      // Back on; "Formulário" only on the shipping-list page.
      for (TControl* b : std::initializer_list<TControl*>{f.btnIntegral, f.btnDocumentosImpressao, f.btnComprovanteImpressao})
        EXPECT_TRUE(b->Enabled()) << b->Name().toStdString();
      if (std::string(c.pais) == "5860") EXPECT_FALSE(f.btnFormulario->Enabled());
    }
  });
}

// A second consultation by key asks the server of the page's kind, with that kind's fields.
TEST_F(PosLoteTest, ConsultationByKeyFollowsThePageShown) {
  // The three addresses differ in path and in field list: the CT-e asks for emailtomador and no
  // nprotcanc, and the MDF-e for nmdf and its closing fields. Mixing them up would show in the
  // comparison.
  const struct {
    const char* pagina;
    const char* alvo;
  } casos[] = {
      {"NFe", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,email,"
              "dtCancelamento,dtAutorizacao,numero,serie,nprotcanc&Filtro=chave="},
      {"CTe", "/ManagerAPIWeb/cte/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,emailtomador,"
              "dtCancelamento,dtAutorizacao,numero,serie&Filtro=chave="},
      {"MDFe", "/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,email,"
               "dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,dtencerramento,nprotenc&Filtro=chave="},
  };
  for (const auto& c : casos) servidor.Responder("GET", c.alvo, {Linha(0, "AUTORIZADA", "Autorizado o uso")});
  Ordem([&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.pagina);
      const std::string pagina = c.pagina;
      // The NF-e case leaves both other tabs hidden. The MDF-e page is made the active one as
      // well, while for the CT-e showing its tab is enough.
      f.TabSheetCTe->SetTabVisible(pagina == "CTe");
      f.TabSheetMDFe->SetTabVisible(pagina == "MDFe");
      if (pagina == "MDFe") f.PageControl1->SetActivePage(f.TabSheetMDFe);
      // Forgets the earlier requests so that just this case's are counted. Answers for all three
      // kinds are then given again, so a request of the wrong kind would still be answered and be
      // caught by its address.
      servidor.Esquecer();
      for (const auto& d : casos) servidor.Responder("GET", d.alvo, {Linha(0, "AUTORIZADA", "Autorizado o uso")});
      TRetornoManager r;
      f.consultarDocumentoPorChave(QString::fromStdString(Chave(0)), 42, r);
      EXPECT_EQ(r.situacao, "A");
      // The id passed in must come back in the result, since the server's line does not carry it.
      EXPECT_EQ(r.id_documento, 42);
      std::vector<std::string> alvos;
      for (const auto& p : servidor.Pedidos())
        if (p.metodo == "GET" && p.caminho.find("/consulta") != std::string::npos) alvos.push_back(p.alvo());
      // An ASSERT, as the next line reads the single entry; two requests would mean that more than
      // one kind was asked.
      ASSERT_EQ(alvos.size(), 1u);
      EXPECT_EQ(alvos[0], std::string(c.alvo) + Chave(0));
    }
  });
}

// "Reenvia Email": with no to the NF-e's e-mail, the slips are still offered and re-sent.
TEST_F(PosLoteTest, ResendOffersTheSlipsOfTheSelection) {
  // With this parameter on, the second question, the one about the slips, is expected.
  Exec("update tavro_fin.parametros set enviar_email_boleto = 1 where codigo_empresa = 1");
  Estado(0, "A");
  Ordem([&](TF_eDoc& f) {
    Marcar(f, {0});
    ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrNo);
    ui.expectBox("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?", mrYes);
    f.btnReenvia->Click();
    // Operation 1, the re-send, even though no typed line was put on the title here and the NF-e's
    // own e-mail was declined.
    EXPECT_EQ(geracao.operacao, 1);
    EXPECT_EQ(geracao.notas, "9200");
    EXPECT_TRUE(f.btnEnvia->Enabled());
  });
}

// Registration with the slip-registration service from the romaneio page: the titles of the
// romaneio and of its transhipment romaneio, their nosso número drawn first, the client called,
// the first registered slip opened; a second run reads the same SQL.
TEST_F(PosLoteTest, RegistrationTakesTheRomaneiosTitlesWithTheirNossoNumero) {
  // Title lists as the two calls of the service saw them, in order of arrival; both runs of the
  // test add to the same lists.
  struct Registro {
    QStringList incluidos, consultados;
    QString origem;
  } registro;
  RegistrarRegistroBoletos([&registro] {
    struct R : IRegistroBoletos {
      Registro* x;
      explicit R(Registro* x) : x(x) {}
      // Notes title and bank number together. Should the number be drawn only after this call, the
      // entry would end at the '/' with nothing behind it.
      void IncluiBoletosPlugBoleto(TComponent*, TQuery& t, TQuery&, TRichEdit*) override {
        for (t.First(); !t.Eof(); t.Next())
          x->incluidos << t.FieldByName("SEQUENCIAL_TITULO_RECEBER")->AsString() + u'/' +
                              t.FieldByName("NUMERO_TITULO_BANCO")->AsString();
      }
      void ConsultaBoletosPlugBoleto(TComponent*, TDataSet& t, const QString& origem, const QString& tag, const QString&,
                                     TRichEdit*) override {
        for (t.First(); !t.Eof(); t.Next()) x->consultados << t.FieldByName("SEQUENCIAL_TITULO_RECEBER")->AsString();
        x->origem = origem + u' ' + tag;
      }
    };
    return std::make_unique<R>(&registro);
  });
  Exec("update tavro_fin.conta_corrente set tipo_remessa = 'PM' where sequencial_conta_corrente = 9901");
  Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa) values (555, 1)");
  // Only 555 is put under key 14 below. Title 9301 is on 556, so it can get into the list only
  // through the master link.
  Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, transbordo, sequencial_romaneio_mestre) values "
       "(556, 1, 1, 555)");
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 555 where id_nota_fiscal = " + std::to_string(ids[0]));
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 556 where id_nota_fiscal = " + std::to_string(ids[1]));
  Estado(0, "A");
  QString sql;
  // Runs the same thing twice with a page opened anew, to see that the first run leaves nothing
  // behind that changes the second.
  for (int vez = 0; vez < 2; ++vez) {
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 555)");
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
        f.Q_Romaneio->Edit();
        f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
        f.Q_Romaneio->Post();
      }
      f.RichProgresso->Lines()->Clear();
      f.gerenciarBoletosNFe(*f.selecionarNFe());
      EXPECT_EQ(Log(f).value(0), "Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...");
      // The text of the first run is kept and the second must match it exactly; a condition added
      // on top of an earlier one would make it longer.
      if (vez == 0) sql = f.Q_ParametrosPlugBoleto->SQL().Text();
      else EXPECT_EQ(f.Q_ParametrosPlugBoleto->SQL().Text(), sql);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  }
  EXPECT_EQ(sql.count("ORDER BY T.NOTA_SAIDA"), 1);
  // Drawn once, in the titles' order; the second run finds the numbers there.
  EXPECT_EQ(registro.incluidos, QStringList({"9300/1", "9301/2", "9300/1", "9301/2"}));
  // The consultation takes the same titles in the same order as the registration, in both runs.
  EXPECT_EQ(registro.consultados, QStringList({"9300", "9301", "9300", "9301"}));
  EXPECT_EQ(registro.origem, "GESTAO_VENDAS E-DOC");
  // The first title of the list is the one opened, with the view flag set.
  EXPECT_EQ(geracao.aberto, "9300 visto");
  // The registration path uses keys of its own besides 9, and they too have to be empty at the
  // end.
  for (int chave : {9, 10, 12, 13}) EXPECT_EQ(Lista(chave), "") << chave;
}

}  // namespace
