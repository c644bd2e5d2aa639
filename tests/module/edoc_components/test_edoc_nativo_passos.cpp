// The shipping-list entry of the components manager as e&Doc opens it (the factory's
// gerenciarRomaneio over key 14): the steps the form puts around a send and a resolve, the
// consignment remittance that is never transmitted, "Documentos", "Gerar Boleto", the
// monitoring button, the commitment term and the grid's export.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSmtp.h"
#include "NativoFixture.h"
#include "module/edoc_components/U_eDoc_NativoDocumentos.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_Preview.h"
#include "platform/report/Layout.h"
#include "platform/data/DBTables.h"
#include "platform/files/Zip.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

namespace {

using ui::testing::ModalScript;

// The directory and the certificates are function statics, built on the first call and reused by
// later tests, which spares generating keys again. `dir` is declared first so that it exists when
// GerarPki writes into it and is removed after `p` is gone.
const fakesefaz::Pki& PkiPassos() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("passos-A1#2"));
  return p;
}

// Key of the shipping list that SetUp inserts. The fixture's updates and subqueries filter on it,
// so an NF-e joins or leaves the list just by having its sequencial_romaneio changed.
constexpr int kRomaneio = 760001;

// Fixture that puts three NF-e in typing on one shipping list, leaves the list under key 14 and
// opens the manager through the factory. A test prepares its rows first and then calls Romaneio,
// which brings the exit invoices into line with the list and runs the test's step inside the modal
// form.
class PassosNativoTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiPassos(); }
  QTemporaryDir saida;

  // The base goes first because the inserts below need its database. A derived fixture or a test
  // may still change the list afterwards, since the exit invoices are not written until Romaneio
  // runs.
  void SetUp() override {
    NativoBase::SetUp();
    Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao) values (" +
         std::to_string(kRomaneio) + ", 2, sysdate, 'Rota Passos')");
    for (int i = 0; i < 3; ++i) {
      // The ids and document numbers advance together: i = 0 gives NF-e 760101 with number 7601,
      // and i = 2 gives 760103 with number 7603. Tests refer to these ids literally.
      const int id = 760101 + i;
      Nota(id, "D", 7601 + i);
      // Attaches the new NF-e to the list and clears its access key, so it starts as a document in
      // typing that has no key yet.
      Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = " + std::to_string(kRomaneio) +
           ", chave_acesso = null where id_nota_fiscal = " + std::to_string(id));
    }
    // Key 14 is emptied before the insert so that this list is its sole row; a leftover would
    // bring another list into the grid and break the counts of rows.
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(kRomaneio) + ")");
  }
  // The file chooser and the layout routine are registered outside the fixture and may hold
  // references to a test's locals. Both are withdrawn here, also for tests that registered
  // neither, before the base is torn down.
  void TearDown() override {
    DefineEscolhaArquivo(nullptr);
    RegistrarLayoutDuplicata(QStringLiteral("LAYOUT_PASSOS"), nullptr);
    NativoBase::TearDown();
  }
  // Counts the rows under a key of the selection table without looking at their values, so 0 means
  // the key was left empty.
  int Chave(int chave) {
    return int(Scalar("select count(*) from tavro.clausula_in where chave = " + std::to_string(chave)).asInt());
  }
  std::string Situacao(int id) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText();
  }
  // The shipping list's entry as e&Doc calls it, with `passo` on the open form.
  void Romaneio(const std::function<void(TF_eDoc_Nativo&)>& passo) {
    // The handler has to be queued before the entry is called, because the form is modal and the
    // call does not return until it closes. A failed ASSERT inside `passo` leaves just that
    // function: mrOk is still returned, the form closes and the test goes on after Romaneio.
    ModalScript::push("F_eDoc_Nativo", [passo](TForm& form) {
      passo(static_cast<TF_eDoc_Nativo&>(form));
      return mrOk;
    });
    // Done here and not in SetUp, so that NF-e moved and exit invoices inserted by the test in the
    // meantime are taken into account.
    NaLista();
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    // Lets events still queued when the form closed run before the test checks the result.
    QCoreApplication::processEvents();
  }
  // The grid lists a list's exit invoices: each NF-e the test put on the list gets its exit
  // invoice there (a new one when it has none), and the others' leave it.
  void NaLista() {
    const std::string r = std::to_string(kRomaneio);
    // Clears the list from exit invoices whose NF-e is no longer on it; otherwise the grid would
    // go on showing documents that a test has taken off.
    Exec("update tavro_mat.nota_saida set sequencial_romaneio = null where sequencial_romaneio = " + r +
         " and id_nota_fiscal not in (select id_nota_fiscal from tavro_nfe.nota_fiscal where sequencial_romaneio = " + r + ")");
    Exec("update tavro_mat.nota_saida set sequencial_romaneio = " + r + " where id_nota_fiscal in "
         "(select id_nota_fiscal from tavro_nfe.nota_fiscal where sequencial_romaneio = " + r + ")");
    // Charged in cash ("CA"): they bring no slips of their own.
    Exec("insert into tavro_fin.especie_cobranca (id_especie_cobranca, descricao, tipo) select 760001, 'CA', 'CA' from dual "
         "where not exists (select 1 from tavro_fin.especie_cobranca where id_especie_cobranca = 760001)");
    // The new key is 769000 plus the last three digits of the NF-e's id, so 760101 gets 769101.
    // Two listed NF-e with the same last three digits would clash. An NF-e that already has an
    // exit invoice is skipped: after NotaSaida(760103, 760203, ...) no 769103 is created.
    Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, id_nota_fiscal, "
         "id_especie_cobranca, sequencial_romaneio) select 769000 + mod(n.id_nota_fiscal, 1000), n.codigo_empresa, "
         "n.numero_documento, n.id_nota_fiscal, 760001, " + r + " from tavro_nfe.nota_fiscal n where n.sequencial_romaneio = " + r +
         " and not exists (select 1 from tavro_mat.nota_saida s where s.id_nota_fiscal = n.id_nota_fiscal)");
  }
  static QStringList Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList(); }
  // An exit invoice of `id` charged by `especie` ("CA" or "CO").
  void NotaSaida(int id, int sequencial, const char* tipo) {
    // A `tipo` other than "CA" takes kind 760002. The id for "CA" is the one NaLista uses, and
    // both inserts check for it first, so the two can run in either order.
    const std::string especie = std::string(tipo) == "CA" ? "760001" : "760002";
    Exec("insert into tavro_fin.especie_cobranca (id_especie_cobranca, descricao, tipo) select " + especie + ", '" + tipo +
         "', '" + tipo + "' from dual where not exists (select 1 from tavro_fin.especie_cobranca where id_especie_cobranca = " +
         especie + ")");
    // The invoice number is the key modulo 10000, so 760203 becomes number 203. No shipping list
    // is written here; NaLista adds it, which is why this must be called before Romaneio.
    Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, id_nota_fiscal, "
         "id_especie_cobranca) values (" + std::to_string(sequencial) + ", 2, " + std::to_string(sequencial % 10000) + ", " +
         std::to_string(id) + ", " + especie + ")");
  }
};

// ---------------------------------------------------------------- the entry and its steps

TEST_F(PassosNativoTest, TheEntryInstallsEveryStepAndShowsTheListsColumnsInOrder) {
  Romaneio([&](TF_eDoc_Nativo& f) {
    // Checks that each of these hooks holds a function, without calling it. A hook the entry
    // forgot to install is reported by its name.
    for (const auto& [nome, instalado] :
         std::initializer_list<std::pair<const char*, bool>>{
             {"RemessaContaOrdemSemChave", bool(f.Passos.RemessaContaOrdemSemChave)},
             {"AntesTransmitirRomaneio", bool(f.Passos.AntesTransmitirRomaneio)},
             {"AposTransmitirRomaneio", bool(f.Passos.AposTransmitirRomaneio)},
             {"GerarBoletosEnvio", bool(f.Passos.GerarBoletosEnvio)},
             {"ValePallet", bool(f.Passos.ValePallet)},
             {"EnviarXMLViagemMonitoramento", bool(f.Passos.EnviarXMLViagemMonitoramento)},
             {"EnviarXMLSafeTrace", bool(f.Passos.EnviarXMLSafeTrace)},
             {"IntegracaoMonitoramento", bool(f.Passos.IntegracaoMonitoramento)},
             {"EmailBoletos", bool(f.Passos.EmailBoletos)},
             {"AposResolverNFe", bool(f.AposResolverNFe)}})
      EXPECT_TRUE(instalado) << nome;
    EXPECT_TRUE(f.TabSheetRomaneio->TabVisible());
    EXPECT_EQ(f.Q_Romaneio->RecordCount(), 3);
    EXPECT_EQ(Chave(14), 1) << "the list stays under key 14 while the form is open";
    QStringList titulos;
    // Walks the columns in grid order and keeps the titles of the visible ones, so the comparison
    // fails on a hidden, an extra or a moved column alike.
    for (int i = 0; i < f.DBTVRomaneio->Columns()->Count(); ++i)
      if (f.DBTVRomaneio->Columns()->Items(i)->Visible()) titulos << f.DBTVRomaneio->Columns()->Items(i)->Title()->Caption();
    EXPECT_EQ(titulos, (QStringList{"Sel.", "Mod", "Esp", "Série", "Documento", "Romaneio", "Situação", "Modo", "Pedido",
                                    "Reentrega", "Boletos Pendentes", "Destinatário", "Razão Social", "Emissão", "Movimento",
                                    "Valor Total", "Esp. Cob", "Banco", "Categoria", "Usuário Criação", "Chave de Acesso",
                                    "Peso Bruto", "Transportadora"}));
    for (TButton* b : {f.btnDocumentos, f.btnGerarBoleto, f.btnExportaRomaneioExcel, f.btnTermoCompromisso,
                       f.BtnMonitoramento})
      EXPECT_TRUE(bool(b->OnClick)) << b->Name().toStdString();
    Png(f, "nativo_romaneio_passos");
  });
  EXPECT_EQ(Chave(14), 0) << "the entry empties key 14 when the form closes";

  // With nothing under key 14 the entry returns at once, without a form.
  const int antes = int(ModalScript::shown().size());
  // Relies on the run above having emptied key 14. No handler is queued for this call, and the
  // unchanged count of shown forms proves that none was opened.
  CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
  EXPECT_EQ(int(ModalScript::shown().size()), antes);
}

TEST_F(PassosNativoTest, AConsignmentRemittanceWithoutTheBuyersKeyIsNeverTransmitted) {
  // The flag on the category is what demands the buyer's key. The order inserted next ties that
  // category to the list, and together they make RemessaContaOrdemSemChave true.
  Exec("insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, exigir_chave_adiquirente_roman) "
       "values (760001, 'Remessa por conta e ordem', 1)");
  Exec("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, sequencial_romaneio, "
       "sequencial_categoria_pedido, situacao) values (760001, 2, 76001, " + std::to_string(kRomaneio) + ", 760001, 'A')");
  Romaneio([&](TF_eDoc_Nativo& f) {
    // Replaces the form's wait with one that returns at once, so the test does not spend real time
    // on pauses.
    f.Aguardar = [](int) {};
    ASSERT_TRUE(f.Passos.RemessaContaOrdemSemChave());
    // Calls made while the form was opening are left out: the loop below starts at this index and
    // looks just at what the click caused. Other services may be called; the authorisation may
    // not.
    const size_t antes = sefaz->Chamadas().size();
    f.btnEnvia->Click();
    for (size_t i = antes; i < sefaz->Chamadas().size(); ++i)
      EXPECT_NE(sefaz->Chamadas()[i].servico, "NFeAutorizacao4");
    const QStringList log = Log(f);
    int linha = -1;
    // Keeps the index of the matching log line because the colour is read by index. It stays -1
    // when the message is missing, and the ASSERT then stops before LineColor is asked for a bad
    // line.
    for (int i = 0; i < log.size(); ++i)
      if (log[i].contains(QStringLiteral("Remessa por Conta e Ordem é necessário informar a Chave de Acesso"))) linha = i;
    ASSERT_GE(linha, 0) << log.join('|').toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(linha), clRed);
    EXPECT_FALSE(log.contains(QStringLiteral("Montando lote de envio NFe..."))) << log.join('|').toStdString();
    for (int id : {760101, 760102, 760103}) EXPECT_EQ(Situacao(id), "D");

    // The closed remittance with the buyer's sale key lets the list go.
    Exec("update tavro_ven.romaneio set data_fechamento_remessa = sysdate where sequencial_romaneio = " +
         std::to_string(kRomaneio));
    // The order still belongs to the flagged category, so the change in the answer comes from the
    // closing date set above together with this key.
    Exec("insert into tavro_ven.nota_venda_adquirente (id_nota_venda_adquirente, sequencial_romaneio, "
         "chave_acesso_nota_venda) values "
         "(760001, " + std::to_string(kRomaneio) + ", '35250112345678000195550010000047111000471100')");
    EXPECT_FALSE(f.Passos.RemessaContaOrdemSemChave());
    // A cancelled order does not count.
    Exec("delete from tavro_ven.nota_venda_adquirente where id_nota_venda_adquirente = 760001");
    // The buyer's key has just been deleted again, so the cancelled situation is what must turn
    // the answer to false here.
    Exec("update tavro_ven.pedido set situacao = 'C' where sequencial_pedido = 760001");
    EXPECT_FALSE(f.Passos.RemessaContaOrdemSemChave());
  });
}

// ---------------------------------------------------------------- "Documentos" and "Gerar Boleto"

TEST_F(PassosNativoTest, DocumentsWithALayoutNotAcceptedWarnAndStopAndAnAcceptedOneRunsItsRoutine) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where sequencial_romaneio = " + std::to_string(kRomaneio));
  // Inserted beforehand so that NaLista keeps this invoice instead of creating 769103, and the
  // routine below can look for a known number, 760203.
  NotaSaida(760103, 760203, "CA");
  // The layout is named but the list of accepted ones is null, which is the case that must warn.
  Exec("update tavro.config_tavro set imprime_duplicata = 'LAYOUT_PASSOS', layouts_duplicata_edoc = null");
  Romaneio([&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    ui.expectBox(QStringLiteral("Layout de Duplicata (LAYOUT_PASSOS) não homologado para o eDoc! Verifique os parametros de "
                                "configuração do sistema."),
                 mrOk);
    // The stop is an EAbort that leaves Click, so the test has to catch it. The warning was queued
    // before the click because the box is answered while the click is still running.
    EXPECT_THROW(f.btnDocumentos->Click(), EAbort);
    for (int chave : {7, 8, 9}) EXPECT_EQ(Chave(chave), 0) << chave;
    EXPECT_TRUE(f.btnDocumentos->Enabled()) << "the buttons come back after a stop";

    // Accepted by the setting and registered: the routine prints the duplicates of key 8.
    Exec("update tavro.config_tavro set layouts_duplicata_edoc = 'OUTRO; layout_passos'");
    std::vector<int> impressas;
    // The count is taken while the routine runs, because key 8 is emptied afterwards. One entry
    // with the value 1 means a single run that found invoice 760203 once; a second run would give
    // {1, 1} and a missing invoice {0}. The setting holds the name in lower case after "; ", so
    // matching must ignore case and surrounding blanks.
    RegistrarLayoutDuplicata(QStringLiteral("LAYOUT_PASSOS"), [&](TF_eDoc_Nativo&) {
      impressas.push_back(int(Scalar("select count(*) from tavro.clausula_in where chave = 8 and numero = 760203").asInt()));
    });
    f.btnDocumentos->Click();
    EXPECT_EQ(impressas, std::vector<int>{1});
    EXPECT_EQ(Chave(8), 0);
    EXPECT_FALSE(f.sql_impressao_duplicata.isEmpty());
  });
  // No expected box is left over, so the warning really appeared.
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// A company that lists the pending stubs at "Documentos": the list's header names the user.
TEST_F(PassosNativoTest, DocumentsListThePendingStubsUnderTheUsersName) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where sequencial_romaneio = " + std::to_string(kRomaneio));
  NotaSaida(760103, 760203, "CA");
  Exec("update tavro.config_tavro set imprime_duplicata = 'LAYOUT_PASSOS', layouts_duplicata_edoc = 'LAYOUT_PASSOS'");
  Exec("update tavro_ven.parametros set imprime_canhoto_pendente_fat = 1");
  // Another authorised invoice of the list's customer, outside the list, without its stub.
  const std::string cliente = Scalar("select min(codigo_cliente) from tavro_fin.cliente").asText();
  Exec("update tavro_mat.nota_saida set codigo_cliente = " + cliente + " where sequencial_nota_saida = 760203");
  ASSERT_FALSE(cliente.empty());
  // Takes the authorised NF-e with the lowest id outside the list. The nvl matters: with a null
  // list the plain comparison would be unknown, and documents on no list would be passed over.
  Exec("update tavro_mat.nota_saida set codigo_cliente = " + cliente + " where id_nota_fiscal = (select min(n.id_nota_fiscal) "
       "from tavro_nfe.nota_fiscal n where n.situacao = 'A' and nvl(n.sequencial_romaneio, -1) <> " +
       std::to_string(kRomaneio) + ")");
  // An empty routine is enough: the layout counts as registered, so "Documentos" gets past the
  // duplicates and on to the stubs.
  RegistrarLayoutDuplicata(QStringLiteral("LAYOUT_PASSOS"), [](TF_eDoc_Nativo&) {});
  std::vector<rpt::Document> previas;
  Romaneio([&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    // The document is copied by value because the test examines it after the preview has closed.
    // The pages are rendered first, and a viewer without a document adds nothing.
    ModalScript::push("F_Preview", [&previas](TForm& form) {
      auto& p = static_cast<TF_Preview&>(form);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) previas.push_back(*p.ppViewer1->Document());
      return mrOk;
    });
    f.btnDocumentos->Click();
  });
  RegistrarLayoutDuplicata(QStringLiteral("LAYOUT_PASSOS"), nullptr);
  const rpt::Document* lista = nullptr;
  // Picks the preview by its title, so another report shown in the same run does not disturb the
  // check. No match leaves the pointer null and the ASSERT below fails.
  for (const rpt::Document& d : previas)
    if (d.title == QLatin1String("Canhotos Pendentes")) lista = &d;
  ASSERT_NE(lista, nullptr);
  const rpt::Item* usuario = lista->pages.at(0).Find(QStringLiteral("ppLblUsuarioValor"));
  ASSERT_NE(usuario, nullptr);
  EXPECT_EQ(usuario->text.toStdString(), Scalar("select user from dual").asText());
}

// The default account of the list's slip titles has a remittance kind that is neither the
// module's own ("SM") nor the registration service's: "Documentos" does nothing at all.
TEST_F(PassosNativoTest, DocumentsDoNothingForAnotherRemittanceKind) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where sequencial_romaneio = " + std::to_string(kRomaneio));
  NotaSaida(760103, 760203, "CA");
  const std::string banco =
      Scalar("select min(codigo_banco) from tavro_fin.banco where seq_conta_corrente_default is not null").asText();
  // The value is pasted into the SQL below, so an empty one would give a broken statement instead
  // of a clear failure.
  ASSERT_FALSE(banco.empty());
  const std::string conta =
      Scalar("select seq_conta_corrente_default from tavro_fin.banco where codigo_banco = " + banco).asText();
  const std::string cliente = Scalar("select min(codigo_cliente) from tavro_fin.cliente").asText();
  // Both columns are set so that neither route applies: 'XX' is not the module's own kind, and the
  // null account id rules out the registration service.
  Exec("update tavro_fin.conta_corrente set tipo_remessa = 'XX', id_conta_plugboleto = null where sequencial_conta_corrente = " +
       conta);
  // A second exit invoice for the same NF-e, this time charged by slip. It also creates charge
  // kind 760002, which the title below refers to, so it must come first.
  NotaSaida(760103, 760204, "CO");
  Exec("insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, valor, data_vencimento, "
       "id_especie_cobranca, codigo_banco, codigo_cliente) values (760301, 2, '7603/1', 100, sysdate + 10, 760002, " + banco +
       ", " + cliente + ")");
  // Completes the chain by which the form reaches the account: list, NF-e 760103, invoice 760204,
  // title 760301, bank, default account. The check of tipoRemessaContaPadrao below confirms that
  // it yields "XX".
  Exec("insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida) "
       "values (760301, 760204)");
  // The same refused layout as in the warning test. If the click got past the remittance kind, the
  // layout warning would appear and the check for no boxes would fail.
  Exec("update tavro.config_tavro set imprime_duplicata = 'LAYOUT_PASSOS', layouts_duplicata_edoc = null");
  Romaneio([&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.tipoRemessaContaPadrao(), "XX");
    f.b_SelecionarTodos->Click();
    f.btnDocumentos->Click();  // no warning of the layout, no slip question, no preview
    EXPECT_EQ(Chave(7), 0);
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_TRUE(f.btnDocumentos->Enabled());
  });
}

TEST_F(PassosNativoTest, SlipButtonWithoutPendingSlipsWarnsAndStops) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where sequencial_romaneio = " + std::to_string(kRomaneio));
  Romaneio([&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    // The exit invoices here all come from NaLista and are charged in cash, so none of the
    // selected rows has a pending slip.
    ui.expectBox(QStringLiteral("Operação permitida somente para notas que possuem Boletos Pendentes!"), mrOk);
    EXPECT_THROW(f.btnGerarBoleto->Click(), EAbort);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// ---------------------------------------------------------------- the list's other buttons

TEST_F(PassosNativoTest, MonitoringAnsweredNoAndTheTermWithoutItsDocumentSendNothing) {
  Exec("update tavro_ven.parametros set id_documento_termo_compromisso = null where codigo_empresa = 2");
  Romaneio([&](TF_eDoc_Nativo& f) {
    // Enabled by hand so that the click reaches the question whatever state the form left the
    // button in.
    f.BtnMonitoramento->SetEnabled(true);
    ui.expectBox(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), mrNo);
    f.BtnMonitoramento->Click();
    // Joining without a separator and trimming makes blank lines count as an empty log; answering
    // no must not write any text.
    EXPECT_TRUE(Log(f).join(QString()).trimmed().isEmpty()) << Log(f).join('|').toStdString();

    ui.expectBox(QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros "
                                "Comerciais aba Faturamento. Verifique!"),
                 mrOk);
    EXPECT_THROW(f.btnTermoCompromisso->Click(), EAbort);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

TEST_F(PassosNativoTest, TheListsExportWritesItsVisibleTitlesAndRows) {
  const QString arquivo = QDir(saida.path()).filePath(QStringLiteral("romaneio.xlsx"));
  // Stands in for the save dialog: it writes the path into the last parameter and returns true, as
  // if the user had confirmed. `arquivo` is held by reference and TearDown withdraws the chooser.
  DefineEscolhaArquivo([&](const QString&, const QString&, const QString&, QString& nome) {
    nome = arquivo;
    return true;
  });
  Romaneio([&](TF_eDoc_Nativo& f) {
    ui.expectBox(QStringLiteral("Exportação do grid concluída."), mrOk);
    f.btnExportaRomaneioExcel->Click();
  });
  ASSERT_TRUE(QFile::exists(arquivo));
  // An xlsx file is a zip archive whose shared strings hold the cell texts. Four of the words are
  // column titles and the customer's name comes from a row, so both parts of the export are
  // covered, though not their positions.
  const QString textos = QString::fromUtf8(ReadZipEntry(arquivo, QStringLiteral("xl/sharedStrings.xml")));
  for (const char* t : {"Documento", "Boletos Pendentes", "Razão Social", "Transportadora", "Cliente Demonstração"})
    EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// ---------------------------------------------------------------- the trip tab's CT-e

TEST_F(PassosNativoTest, TripCTeInTypingHaveTheirBillingUndoneAndOthersAreRefused) {
  if (Scalar("select count(*) from tavro_rh.funcionario where username = trim(user)").asInt() == 0)
    Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username) values (760901, 'Usuário Passos', trim(user))");
  // Runs after the conditional insert, so the permission to bill is set whether the employee
  // already existed or was just created for the database user.
  Exec("update tavro_rh.funcionario set cte_permitir_faturar = 1 where username = trim(user)");
  Exec("delete from tavro.clausula_in where chave = 14");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 760501)");
  // The trip's issuer is the entity with the lowest id whose tax number has the same digits as
  // company 2's. With an insert from a select, no matching entity would mean no trip row at all.
  Exec("insert into tavro_fis.cte_viagem (id_cte_viagem, codigo_empresa, cpf_cnpj_emitente) select 760501, 2, e.cpf_cnpj "
       "from tavro_ven.entidade e where e.id_entidade = (select min(e.id_entidade) from tavro_ven.entidade e, tavro_fis.empresa m where m.codigo_empresa = 2 "
       "and tavro.so_numero(e.cpf_cnpj) = tavro.so_numero(m.cgc))");
  // Each string supplies the leading values of the select, in the column order of the insert:
  // 760601 is in typing (D) and 760602 authorised (A), both on trip 760501. The 1 that follows
  // marks them closed, which the undo must turn back to 0.
  for (const char* c : {"760601, 2, 601, '1', 'D', 760501", "760602, 2, 602, '1', 'A', 760501"})
    Exec(std::string("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao, id_cte_viagem, "
                     "fechado, id_emitente) select ") + c + ", 1, id_entidade from tavro_ven.entidade where id_entidade = "
                     "(select min(e.id_entidade) from tavro_ven.entidade e, tavro_fis.empresa m where m.codigo_empresa = 2 "
       "and tavro.so_numero(e.cpf_cnpj) = tavro.so_numero(m.cgc))");
  Exec("insert into tavro_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, id_cte) values (760701, 760501, 760601)");
  Exec("insert into tavro_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, id_cte) values (760702, 760501, 760602)");
  // The trip tab has its own entry, so the test queues the form's handler itself instead of using
  // Romaneio, and it must do so before gerenciarViagem at the end.
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    EXPECT_TRUE(f.TabSheetViagem->TabVisible());
    EXPECT_EQ(f.Q_Viagem->RecordCount(), 2);
    ui.expectBox(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), mrYes);
    ui.expectBox(QStringLiteral("Processamento Concluído!"), mrOk);
    f.btnDesfazerFaturamentoCTe->Click();  // the CT-e in typing comes selected
    // Back in typing, open and off its trip.
    EXPECT_EQ(Scalar("select situacao || '/' || fechado || '/' || nvl(id_cte_viagem, 0) from tavro_fis.cte where id_cte = 760601")
                  .asText(),
              "D/0/0");
    // A query without rows gives a null value, so this shows that the link between the trip and
    // the CT-e was deleted.
    EXPECT_TRUE(Scalar("select id_cte from tavro_fis.cte_viagem_pedido where id_cte_viagem_pedido = 760701").isNull());
    EXPECT_EQ(f.Q_Viagem->RecordCount(), 1);
    EXPECT_TRUE(f.btnDesfazerFaturamentoCTe->Enabled());
    // The authorised one, marked by hand: refused before any question.
    f.Q_Viagem->First();
    f.Q_Viagem->Edit();
    // The mark is written through the dataset, as a tick in the grid would do. After the undo the
    // authorised CT-e is the one row left, so it is the row being edited.
    f.Q_Viagem->FieldByName("SEL")->SetValue(Variant(1));
    f.Q_Viagem->Post();
    // Just the refusal is queued, not the question, so the check on the situation has to come
    // before the user is asked to confirm.
    ui.expectBox(QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!"), mrOk);
    EXPECT_THROW(f.btnDesfazerFaturamentoCTe->Click(), EAbort);
    ui.expectBox(QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"), mrOk);
    EXPECT_THROW(f.btnObservacoesViagem->Click(), EAbort);
    EXPECT_EQ(Scalar("select count(*) from tavro_fis.cte where id_cte = 760602").asInt(), 1);
    return mrOk;
  });
  // The form is created directly with Application as its owner and also stored in the global
  // pointer. Its certificate has to be filled in here, before the trip entry is opened.
  auto* f = new TF_eDoc_Nativo(Application);
  F_eDoc_Nativo = f;
  f->spdCTe->CaminhoCertificado = PkiPassos().a1;
  f->spdCTe->SetSenhaCertificado(PkiPassos().senha);
  f->gerenciarViagem();
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// ---------------------------------------------------------------- the send's road

const fakesefaz::Pki& PkiSmtpPassos() {
  // A directory of its own keeps these files apart from those of PkiPassos, which are made for the
  // same tax number.
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("smtp"));
  return p;
}

// "Envia" of the shipping list's entry against the fake authority and mail server: the list's
// NF-e is authorised, then the steps after the lot run over it without a red line.
class PassosEnvioTest : public PassosNativoTest {
protected:
  // Held by pointer so that the server starts in SetUp, once its certificate exists, and can be
  // stopped at a chosen moment in TearDown.
  std::unique_ptr<fakesmtp::Servidor> smtp;
  void SetUp() override {
    PkiSmtpPassos();
    PassosNativoTest::SetUp();
    smtp = std::make_unique<fakesmtp::Servidor>(PkiSmtpPassos().servidorCert.toStdString(),
                                                PkiSmtpPassos().servidorChave.toStdString());
    // Hands the fixture the authority that issued the fake server's certificate, the chain the
    // mail connection is checked against.
    cadeiaEmail = PkiSmtpPassos().ca;
    Configuracao(2);
    smtp->Credenciais("nfe@componentes.demo.com.br", "demo-smtp");
    // The port is not known until the fake server is running, so it is written to the company's
    // parameters here.
    Exec("update tavro_nfe.parametros set porta_smtp = " + std::to_string(smtp->Porta()) + " where codigo_empresa = 2");
    // With slip mails switched off, the single message the test expects can be nothing but the
    // NF-e's own.
    Exec("update tavro_fin.parametros set enviar_email_boleto = 0");
    // Only the demo's sale NF-e 8204 in the list.
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = null where sequencial_romaneio = " + std::to_string(kRomaneio));
    // Must follow the update that empties the list, or 8204 would be taken off again. Its exit
    // invoice joins the list later, in NaLista.
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = " + std::to_string(kRomaneio) +
         " where codigo_empresa = 2 and numero_documento = 8204");
  }
  void TearDown() override {
    // The base is torn down while the mail server is still running; the server is stopped last.
    PassosNativoTest::TearDown();
    smtp.reset();
  }
};

TEST_F(PassosEnvioTest, SendingTheListAuthorisesItsNFeAndRunsTheStepsAfterTheLot) {
  const int id = int(
      Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where codigo_empresa = 2 and numero_documento = 8204").asInt());
  Romaneio([&](TF_eDoc_Nativo& f) {
    f.Aguardar = [](int) {};
    ASSERT_EQ(f.Q_Romaneio->RecordCount(), 1);
    EXPECT_FALSE(f.Passos.RemessaContaOrdemSemChave());
    const size_t antes = sefaz->Chamadas().size();
    f.btnEnvia->Click();
    std::vector<std::string> servicos;
    // Status queries are left out because their number does not matter here. What remains must be
    // exactly one authorisation call, so a resend or a call to another service fails the test.
    for (size_t i = antes; i < sefaz->Chamadas().size(); ++i)
      if (sefaz->Chamadas()[i].servico != "NFeStatusServico4") servicos.push_back(sefaz->Chamadas()[i].servico);
    const QStringList log = Log(f);
    EXPECT_EQ(servicos, std::vector<std::string>{"NFeAutorizacao4"}) << log.join('|').toStdString();
    EXPECT_EQ(Situacao(id), "A") << log.join('|').toStdString();
    // The log pads the document number to nine digits, so 8204 appears as 000008204.
    EXPECT_TRUE(log.contains(QStringLiteral("NFe: 000008204 : Autorizado o uso da NF-e"))) << log.join('|').toStdString();
    // A step after the lot that fails would log in red without changing the situation A, so each
    // line's colour is checked as well.
    for (int i = 0; i < log.size(); ++i)
      EXPECT_NE(f.RichProgresso->LineColor(i), clRed) << log[i].toStdString();
    EXPECT_EQ(smtp->Mensagens().size(), 1u) << "the authorised NF-e went to its recipient";
    EXPECT_TRUE(f.btnEnvia->Enabled());
    Png(f, "nativo_romaneio_envio");
  });
}

}  // namespace
