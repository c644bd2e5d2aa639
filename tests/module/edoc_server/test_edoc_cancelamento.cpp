// Cancelling, e-mailing and exporting an authorised NF-e at the document server, as the user
// takes it from the browse's "e&Doc": "Cancela" with the cancellation dialog, "Reenvia Email",
// "Exporta XML"; and the dialog of the e-document managers on its own.

#include <QDir>
#include <QApplication>
#include <QTableView>
#include <QLineEdit>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/edoc_server/U_eDoc.h"
#include "importacao_demo.h"
#include "module/edoc_server/U_eDocCancelamento.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/GradeCelulas.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

const QString kJust15Cancelamento = QStringLiteral("Erro de digitaç");  // 15 characters, one outside ASCII

class CancelamentoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    Roteiro();
    servidor.Livro(true);
    const edoctest::ImportacaoDemo importacao =
        edoctest::LerImportacaoDemo([this](const std::string& sql) { return Scalar(sql); });
    entrada = importacao.entrada;
    ASSERT_GT(entrada, 0);
    id = importacao.id;
    chave = importacao.chave;
    ASSERT_EQ(chave.size(), 44u);
  }
  void TearDown() override {
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // The server's mode and certificate, asked whenever the manager opens.
  void Roteiro() {
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  }
  // The manager as the browse's "e&Doc" opens it on the demo invoice's NF-e; `passo` acts.
  void EDoc(std::function<void(TF_eDoc&)> passo, int nota = 0, int empresa = 1) {
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& f) {
      aberto = true;
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, empresa);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    g->gerenciarNFe(nota ? nota : id);
    EXPECT_TRUE(aberto);
  }
  // The NF-e sent and authorised by the book, as the road before this one leaves it.
  void Autorizada() {
    EDoc([&](TF_eDoc& f) { ui::testing::click(*f.btnEnvia); });
    ASSERT_EQ(Coluna("situacao"), "A");
  }
  // The dialog's answer: the justification typed and OK.
  // The dialog's answer: the justification typed and OK; `reimprime` gets what it handed over.
  static void Justifica(const QString& texto, int* reimprime = nullptr) {
    ModalScript::push("F_eDocCancelamento", [texto, reimprime](TForm& form) {
      auto& d = static_cast<TF_eDocCancelamento&>(form);
      d.MemoJustificativaCancelamento->SetText(texto);
      ui::testing::click(*d.B_Sair);
      if (reimprime) *reimprime = DadosCancelamento().reimprime;
      return mrNone;
    });
  }
  std::string Coluna(const std::string& expr, int nota = 0) {
    return Scalar("select " + expr + " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(nota ? nota : id))
        .asText();
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  static std::string Campo(const tavrotest::PedidoRecebido& p, const std::string& nome) {
    for (const auto& [n, v] : p.campos)
      if (n == nome) return v;
    return "<ausente>";
  }

  int entrada = 0, id = 0;
  std::string chave;
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

// The whole road: the browse, "e&Doc" on the invoice whose NF-e is authorised, "Cancela", "Sim",
// a justification one character short refused, one of 15 accepted; the server's form; the row
// cancelled with the book's protocol, date and event XML; "Cancelamento" shown; the browse too.
TEST_F(CancelamentoTest, CancelFromTheBrowseRecordsTheServersCancellationOnTheRow) {
  Autorizada();
  Ex_F_NotasEntrada(nullptr, false);
  ASSERT_NE(F_NotasEntrada, nullptr);
  TF_NotasEntrada& b = *F_NotasEntrada;
  ui::testing::showForm(b);
  b.Combo_Empresa->SetKeyValue(1);
  b.AdrockDateTimeEdit1->SetText("01/01/2026");
  b.AdrockDateTimeEdit2->SetText("31/01/2026");
  ui::testing::pressKey(b, Qt::Key_F9);
  ASSERT_TRUE(b.qryGrid->Active());
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada)) << "the browse does not list the demo's invoice";

  bool aberto = false, dialogo = false;
  std::string cnpj, grupo;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    aberto = true;
    cnpj = f.Q_Parametros->FieldByName("CNPJ")->AsString().toStdString();
    grupo = f.Q_Parametros->FieldByName("EDOC_GRUPO")->AsString().toStdString();
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "A");
    EXPECT_FALSE(f.GroupBoxCancelamento->Visible());
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    ui.expectBox("A justificativa deve conter mais de 15 caracteres!", mrOk);
    ModalScript::push("F_eDocCancelamento", [&](TForm& d) {
      auto& c = static_cast<TF_eDocCancelamento&>(d);
      dialogo = true;
      // Outside a romaneio only the justification is asked.
      EXPECT_TRUE(c.pnlJustificativa->Visible());
      EXPECT_FALSE(c.pnlMotivoCancelamento->Visible());
      EXPECT_FALSE(c.pnlDocumentosItensLeitor->Visible());
      ui::testing::picture(c, "edoc_cancelamento_justificativa");
      c.MemoJustificativaCancelamento->SetText(kJust15Cancelamento.left(14));
      ui::testing::click(*c.B_Sair);
      EXPECT_TRUE(c.Visible()) << "14 characters closed the dialog";
      EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").empty());
      c.MemoJustificativaCancelamento->SetText(kJust15Cancelamento);
      ui::testing::click(*c.B_Sair);
      return mrNone;
    });
    ui::testing::click(*f.btnCancela);
    const QStringList log = Log(f);
    const std::string texto = log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("Configurando Cancelamento...")) << texto;
    EXPECT_TRUE(log.contains("Recebendo Retorno...")) << texto;
    EXPECT_TRUE(log.contains(QStringLiteral("Cancelamento de NF-e homologado"))) << texto;
    EXPECT_FALSE(log.join("\n").contains("Função ainda não instalada.")) << texto;
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "C");
    EXPECT_TRUE(f.GroupBoxCancelamento->Visible());
    // Whole inside the page, below the authorisation row.
    EXPECT_TRUE(f.PnlProtocolo->Visible());
    EXPECT_LE(f.GroupBoxCancelamento->Widget()->geometry().bottom(), f.TabSheetNFe->Widget()->height());
    EXPECT_GE(f.GroupBoxCancelamento->Widget()->geometry().top(), f.PnlProtocolo->Widget()->geometry().bottom());
    ui::testing::picture(f, "edoc_nfe_cancelamento");
    return mrOk;
  });
  ui::testing::click(*b.BtneDoc);
  ASSERT_TRUE(aberto);
  EXPECT_TRUE(dialogo);

  const auto postados = Pedidos("POST", "/ManagerAPIWeb/nfe/cancela");
  ASSERT_EQ(postados.size(), 1u);
  const auto& p = postados[0];
  EXPECT_EQ(p.corpo.rfind("ChaveNota=" + chave + "&Justificativa=" +
                              QUrl::toPercentEncoding(kJust15Cancelamento, "@!$'()*-._").replace("%20", "+").toStdString() + "&",
                          0),
            0u)
      << p.corpo;
  EXPECT_EQ(Campo(p, "Justificativa"), kJust15Cancelamento.toStdString());
  EXPECT_FALSE(cnpj.empty());
  EXPECT_EQ(Campo(p, "CNPJ"), cnpj);
  EXPECT_EQ(Campo(p, "Grupo"), grupo);

  const auto doc = servidor.Documentos().at(chave);
  EXPECT_EQ(Coluna("situacao"), "C");
  EXPECT_EQ(Coluna("numero_protocolo_cancelamento"), doc.protocoloCancelamento);
  EXPECT_EQ(Coluna("to_char(data_cancelamento, 'dd/mm/yyyy hh24:mi:ss')"), doc.dataCancelamento);
  EXPECT_EQ(Coluna("xml_cancelamento"), doc.xmlCancelamento);
  EXPECT_NE(doc.xmlCancelamento.find(kJust15Cancelamento.toStdString()), std::string::npos);
  EXPECT_EQ(QString::fromStdString(Coluna("justificativa_cancelamento")), kJust15Cancelamento);

  // Back in the browse the invoice's NF-e reads cancelled.
  EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("SITUACAO_NFE")->AsString(), "C");
  ui::testing::pressKey(b, Qt::Key_F9);
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada));
  EXPECT_EQ(b.qryGrid->FieldByName("DESC_SITUACAO")->AsString().toStdString(),
            Scalar("select tavro_nfe.descricao_situacao('C', 'NF') from dual").asText());
}

// The server refuses: the package's write is rolled back, the NF-e stays in process; "Resolve"
// asks the server, which still holds it authorised.
TEST_F(CancelamentoTest, ARefusedCancellationLeavesNothingAndResolveGivesTheNFeBack) {
  Autorizada();
  servidor.RecusarCancelamento(chave, "Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao");
  EDoc([&](TF_eDoc& f) {
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    Justifica(QStringLiteral("Cliente desistiu da compra"));
    ui::testing::click(*f.btnCancela);
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao")) << log.join("\n").toStdString();
    EXPECT_EQ(Coluna("situacao"), "P");
    EXPECT_EQ(Coluna("nvl(justificativa_cancelamento, '-')"), "-");
    EXPECT_EQ(Coluna("nvl(to_char(data_cancelamento), '-')"), "-");
    ui::testing::click(*f.btnResolve);
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "A");
  });
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").size(), 1u);
  EXPECT_EQ(Coluna("situacao"), "A");
  EXPECT_EQ(Coluna("nvl(numero_protocolo_cancelamento, '-')"), "-");
}

// What refuses a cancellation before anything reaches the server: the state of the NF-e, an
// authorised manifest that lists it, a return occurrence, SCAN, a closed SIGSIF, a guide.
TEST_F(CancelamentoTest, RefusalsSendNothing) {
  Autorizada();
  const std::string n = Coluna("numero_documento");
  const std::string recusa = "Não é permitido o cancelamento da(s) nota(s) " + n +
                             " pois somente é permitido o cancelamento de notas fiscais Autorizadas! ";
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::string mensagem;
    std::function<void(TF_eDoc&)> noGerenciador;
  };
  const std::string mdfe = "Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a situação "
                           "\"Autorizada\"!";
  const Caso casos[] = {
      {"D", [&] { Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(id)); }, recusa, {}},
      {"P", [&] { Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = " + std::to_string(id)); }, recusa, {}},
      {"C", [&] { Exec("update tavro_nfe.nota_fiscal set situacao = 'C' where id_nota_fiscal = " + std::to_string(id)); }, recusa, {}},
      {"G", [&] { Exec("update tavro_nfe.nota_fiscal set situacao = 'G' where id_nota_fiscal = " + std::to_string(id)); }, recusa, {}},
      {"SCAN", [&] { Exec("update tavro_nfe.nota_fiscal set forma_emissao = 3 where id_nota_fiscal = " + std::to_string(id)); },
       "Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada transmitida em Contigência SCAN ",
       {}},
      {"SIGSIF", {},
       "Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate SIGSIF. Caso seja necessário "
       "reabra a apuração.!",
       [](TF_eDoc& f) { f.V_ValidaSigSifApuracaoFechamentoAbate = true; }},
      {"guia", {},
       "Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de Recolhimento de ICMS "
       "vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de prosseguir com o cancelamento.",
       [](TF_eDoc& f) { f.V_ExistGuiaRecolhimento = true; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro_nfe.nota_fiscal set situacao = 'A', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(id));
    if (c.prepara) c.prepara();
    const std::string antes = Coluna("situacao");
    EDoc([&](TF_eDoc& f) {
      if (c.noGerenciador) c.noGerenciador(f);
      ui.expectBox(QString::fromStdString(c.mensagem), mrOk);
      ui::testing::click(*f.btnCancela);
    });
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").empty());
    EXPECT_EQ(Coluna("situacao"), antes);
  }
  // The demo's NF-e whose order has a return occurrence: refused before the question.
  const int devolvida = int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where numero_documento = 6002 and "
                                   "nome_dest = 'Distribuidora Leitor Ltda'").asInt());
  ASSERT_EQ(Coluna("situacao", devolvida), "A");
  EDoc(
      [&](TF_eDoc& f) {
        ui.expectBox("Nota fiscal [00006002] \rcontem Ocorrencia de Devolução não podendo ser cancelada!", mrOk);
        // Skipped and not counted, it leaves nothing selected.
        ui.expectBox("Atenção! Selecione uma nota para prosseguir! ", mrOk);
        ui::testing::click(*f.btnCancela);
      },
      devolvida);
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").empty());
  EXPECT_EQ(Coluna("situacao", devolvida), "A");
  // The demo's authorised NF-e listed in an open authorised manifest: refused after the dialog.
  const int listada = int(Scalar("select min(d.id_nota_fiscal) from tavro_fis.mdfe_documento d, tavro_fis.mdfe m "
                                 "where m.id_mdfe = d.id_mdfe and m.situacao_mdfe = 'A'").asInt());
  ASSERT_GT(listada, 0);
  ASSERT_EQ(Coluna("situacao", listada), "A");
  EDoc(
      [&](TF_eDoc& f) {
        ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
        Justifica(QStringLiteral("Cliente desistiu da compra"));
        ui.expectBox(QString::fromStdString(mdfe), mrOk);
        ui::testing::click(*f.btnCancela);
      },
      listada);
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").empty());
  EXPECT_EQ(Coluna("situacao", listada), "A");
}

// "Reenvia Email": one post per billing address, its body the encoded list (the demo's customer
// billed at two addresses); none gives the red line; a failure on the first address skips the
// second.
TEST_F(CancelamentoTest, EmailGoesToEveryBillingAddressThroughTheServer) {
  Autorizada();
  const int leitor = int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where numero_documento = 6001 and "
                                "nome_dest = 'Distribuidora Leitor Ltda'").asInt());
  ASSERT_GT(leitor, 0);
  ASSERT_EQ(Coluna("situacao", leitor), "A");
  // The browse's invoice's recipient without a billing address.
  Exec("delete from tavro_ven.entidade_email where id_entidade = " + Coluna("id_entidade_dest") + " and tipo_mail = 'FA'");
  const struct {
    const char* nome;
    int nota;
    std::vector<std::string> enderecos;
    bool falha;
    std::size_t posts;
  } casos[] = {{"dois", leitor, {"compras@leitor.com.br", "fiscal@leitor.com.br"}, false, 2},
               {"nenhum", id, {}, false, 0},
               {"falha", leitor, {"compras@leitor.com.br", "fiscal@leitor.com.br"}, true, 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string numero = Coluna("numero_documento", c.nota);
    const std::string nome = Coluna("nome_dest", c.nota);
    const std::string chaveNota = Coluna("chave_acesso", c.nota);
    servidor.Esquecer();
    Roteiro();
    if (c.falha) servidor.Responder("POST", "/ManagerAPIWeb/nfe/email", {"EXCEPTION|EspdManNFeException|SMTP recusou"});
    EDoc(
        [&](TF_eDoc& f) {
          ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
          TField* boleto = f.Q_Parametros->FindField("ENVIAR_EMAIL_BOLETO");
          if (boleto && boleto->AsString() == "1")
            ui.expectBox("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?", mrNo);
          ui::testing::click(*f.btnReenvia);
          const QStringList log = Log(f);
          const std::string texto = log.join("\n").toStdString();
          if (c.enderecos.empty()) {
            const QString linha =
                QString::fromStdString("Não  existe email cadastrado para destinatário: " + nome + ", nota :" + numero);
            ASSERT_TRUE(log.contains(linha)) << texto;
            EXPECT_EQ(f.RichProgresso->LineColor(int(log.indexOf(linha))), clRed);
          }
          if (c.falha) EXPECT_TRUE(log.join("\n").contains("SMTP recusou")) << texto;
          if (!c.falha && !c.enderecos.empty())
            EXPECT_TRUE(
                log.contains(QString::fromStdString("Email enviado com sucesso! Nota: " + numero + " ! Destinatário :" + nome)))
                << texto;
        },
        c.nota);
    const auto posts = Pedidos("POST", "/ManagerAPIWeb/nfe/email");
    ASSERT_EQ(posts.size(), c.posts);
    for (std::size_t i = 0; i < posts.size(); ++i) {
      const QString corpo = QUrl::fromPercentEncoding(QByteArray::fromStdString(posts[i].corpo).replace('+', ' '));
      const QStringList esperado = {QString::fromStdString("EmailDestinatario=" + c.enderecos[i]),
                                    QString::fromStdString("ChaveNota=" + chaveNota),
                                    QString::fromStdString("Assunto=NOTA FISCAL ELETRÔNICA : " + numero),
                                    "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica", "AnexaPDF=1"};
      EXPECT_EQ(corpo.split("\r\n", Qt::SkipEmptyParts), esperado) << corpo.toStdString();
    }
  }
}

// "Exporta XML": the book's XML saved in the chosen folder under the key's digits; an NF-e in
// typing gives the warning, a blank red line and the abort's text.
TEST_F(CancelamentoTest, ExportSavesTheBooksXmlNamedByTheKey) {
  Autorizada();
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  EDoc([&](TF_eDoc& f) {
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    ui.expectBox("Selecione a pasta de destino dos XML", mrOk, pasta.path());
    ui::testing::click(*f.btnExporta);
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("Xml gerado com Sucesso no caminho: " + pasta.path())) << log.join("\n").toStdString();
  });
  QFile arquivo(QDir(pasta.path()).filePath(QString::fromStdString(chave) + ".xml"));
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  EXPECT_EQ(arquivo.readAll().toStdString(), servidor.Documentos().at(chave).xml);
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 1);

  Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(id));
  const std::string n = Coluna("numero_documento");
  EDoc([&](TF_eDoc& f) {
    ui.expectBox(QString::fromStdString("A(s) nota(s) " + n +
                                        " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
                                        "fiscais Autorizadas ou Canceladas! "),
                 mrOk);
    ui::testing::click(*f.btnExporta);
    const QStringList log = Log(f);
    ASSERT_FALSE(log.isEmpty());
    // The log was empty: the blank red line is its first line, the abort's text goes on it.
    if (log.size() >= 2) EXPECT_EQ(log[log.size() - 2], "");
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed);
    EXPECT_EQ(log.last(), "Operation aborted");
  });
}

// The demo company that prints its invoices on paper: its manager shows the print panel in place
// of the server's buttons, and cancels from there without the server: "Integral" hands reprint 0
// to the package, "Formulário" 1; an invoice in typing is refused untouched.
TEST_F(CancelamentoTest, PrintPanelCancelsThePrintedInvoice) {
  const std::string empresa =
      Scalar("select min(codigo_empresa) from tavro_ven.parametros where utiliza_nfe = 0").asText();
  ASSERT_FALSE(empresa.empty());
  Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = " + empresa);
  auto impressa = [&](int numero) {
    return int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where codigo_empresa = " + empresa +
                      " and numero_documento = " + std::to_string(numero)).asInt());
  };
  const struct {
    const char* botao;
    int numero, reimprime;
  } casos[] = {{"Integral", 6201, 0}, {"Formulário", 6202, 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.botao);
    const int nota = impressa(c.numero);
    ASSERT_EQ(Coluna("situacao", nota), "A");
    int reimprime = -1;
    EDoc(
        [&](TF_eDoc& f) {
          ASSERT_TRUE(f.Pnl_Impressao->Visible());
          EXPECT_FALSE(f.Panel1->Visible()) << "the server's buttons are hidden";
          EXPECT_FALSE(f.pnlVerificaCertificado->Visible());
          ui.expectBox("Deseja realmente Cancelar esta(s) Nota(s)?", mrYes);
          Justifica(QStringLiteral("Nota impressa com erro"), &reimprime);
          if (c.reimprime == 0) {
            ui::testing::click(*f.btnIntegral);
          } else {
            // "Formulário" is open on the romaneio page; its handler is the same.
            f.btnFormulario->OnClick(f.btnFormulario);
          }
          EXPECT_FALSE(Log(f).join("\n").contains("Função ainda não instalada.")) << Log(f).join("\n").toStdString();
          // The cancellation group in place of the authorisation row, whole inside the page.
          EXPECT_TRUE(f.GroupBoxCancelamento->Visible());
          EXPECT_FALSE(f.PnlProtocolo->Visible());
          EXPECT_EQ(f.GroupBoxCancelamento->Height(), 50);
          EXPECT_LE(f.GroupBoxCancelamento->Widget()->geometry().bottom(), f.TabSheetNFe->Widget()->height());
          ui::testing::picture(f, std::string("edoc_impressao_cancelada_") + (c.reimprime ? "formulario" : "integral"));
        },
        nota, std::stoi(empresa));
    EXPECT_EQ(Coluna("situacao", nota), "C");
    EXPECT_EQ(Coluna("justificativa_cancelamento", nota), "Nota impressa com erro");
    EXPECT_EQ(reimprime, c.reimprime);
    // Nothing of it is left for a later write.
    EXPECT_FALSE(DadosCancelamento().cancelamento_nota);
    EXPECT_TRUE(DadosCancelamento().justificativa.isEmpty());
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").empty());
  }
  // The first one's sibling back in typing is refused.
  const int digitada = impressa(6201);
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D', justificativa_cancelamento = null where id_nota_fiscal = " +
       std::to_string(digitada));
  EDoc(
      [&](TF_eDoc& f) {
        ui.expectBox(QString::fromStdString("Não é permitido o cancelamento da(s) nota(s) " + Coluna("numero_documento", digitada) +
                                            " pois somente é permitido o cancelamento de notas fiscais Autorizadas! "),
                     mrOk);
        ui::testing::click(*f.btnIntegral);
      },
      digitada, std::stoi(empresa));
  EXPECT_EQ(Coluna("situacao", digitada), "D");
  EXPECT_EQ(Coluna("nvl(justificativa_cancelamento, '-')", digitada), "-");
  // Printed when selected, back in typing by the time the dialog is answered: the invoice's own
  // check gives the "Impressa" warning and nothing is written.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = " + std::to_string(digitada));
  EDoc(
      [&](TF_eDoc& f) {
        ui.expectBox("Deseja realmente Cancelar esta(s) Nota(s)?", mrYes);
        ModalScript::push("F_eDocCancelamento", [&](TForm& form) {
          auto& d = static_cast<TF_eDocCancelamento&>(form);
          Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(digitada));
          d.MemoJustificativaCancelamento->SetText(QStringLiteral("Nota impressa com erro"));
          ui::testing::click(*d.B_Sair);
          return mrNone;
        });
        ui.expectBox("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!", mrOk);
        ui::testing::click(*f.btnIntegral);
      },
      digitada, std::stoi(empresa));
  EXPECT_EQ(Coluna("situacao", digitada), "D");
  EXPECT_EQ(Coluna("nvl(justificativa_cancelamento, '-')", digitada), "-");
  // The company that issues NF-e gets the server's buttons for the same page.
  EDoc([&](TF_eDoc& f) {
    EXPECT_FALSE(f.Pnl_Impressao->Visible());
    EXPECT_TRUE(f.Panel1->Visible());
  });
}

// The dialog of the e-document managers on its own: the report on OK says cancel, the one on
// destruction says nothing to cancel and no reprint.
TEST_F(CancelamentoTest, TheDialogsReportOnOkAndAgainOnDestruction) {
  struct Relato {
    bool cancelar;
    int reimprime;
    QString justificativa, motivo;
  };
  std::vector<Relato> relatos;
  // The selection as the manager reads it for its NF-e page.
  EDoc([&](TF_eDoc& f) {
    TQuery* selecao = f.selecionarNFe();
    ASSERT_EQ(selecao->RecordCount(), 1);
    TQuery parametros;
    parametros.SetDatabaseName("Data_Base");
    parametros.SQL().SetText("SELECT UTILIZA_NFE FROM TAVRO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    parametros.Open();
    auto* d = new TF_eDocNFeCancelamento(nullptr, selecao, &parametros, false, [&](TObject* s) {
      auto* c = static_cast<TF_eDocNFeCancelamento*>(s);
      relatos.push_back({c->vCancelar, c->vReimprime, c->MemoJustificativaCancelamento->Text(), c->vMotivoCancelamento});
    });
    d->imprime = 1;
    ModalScript::push("F_eDocNFeCancelamento", [](TForm& form) {
      auto& c = static_cast<TF_eDocNFeCancelamento&>(form);
      c.MemoJustificativaCancelamento->SetText(kJust15Cancelamento);
      ui::testing::click(*c.B_Sair);
      return mrNone;
    });
    d->ShowModal();
    EXPECT_EQ(relatos.size(), 1u);
    if (!relatos.empty()) {
      EXPECT_TRUE(relatos[0].cancelar);
      EXPECT_EQ(relatos[0].reimprime, parametros.FieldByName("UTILIZA_NFE")->AsInteger() == 1 ? 0 : 1);
      EXPECT_EQ(relatos[0].justificativa, kJust15Cancelamento);
      EXPECT_EQ(relatos[0].motivo, "D");
    }
    EXPECT_FALSE(d->vVariosDocumentosComLeitor);
    delete d;
  });
  ASSERT_EQ(relatos.size(), 2u);
  EXPECT_FALSE(relatos[1].cancelar);
  EXPECT_EQ(relatos[1].reimprime, 0);
}

}  // namespace

namespace {

// The reader romaneio "Carga com leitor" as the user works it: the page's ticks, the dialog's
// grid cells typed and their buttons pressed.
struct RomaneioLeitor {
  using Consulta = std::function<sqlengine::Value(const std::string&)>;
  explicit RomaneioLeitor(Consulta consulta) : Scalar(std::move(consulta)) {
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_nfe.nota_fiscal where nome_dest = 'Distribuidora Leitor Ltda'")
                   .asText();
  }
  Consulta Scalar;
  std::string romaneio;
  std::string Nfe(int numero, const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_nfe.nota_fiscal where numero_documento = " + std::to_string(numero) +
                    " and sequencial_romaneio = " + romaneio)
        .asText();
  }
  // The reception of an invoice's returned goods.
  int Recepcao(int numero) {
    return int(Scalar("select r.id_recepcao_produto from tavro_ven.recepcao_produto r, tavro_nfe.nota_fiscal n "
                        "where r.sequencial_nota_saida = n.sequencial_nota and n.numero_documento = " +
                        std::to_string(numero) + " and n.sequencial_romaneio = " + romaneio)
                   .asInt());
  }
  // Opens the manager on the romaneio; `passo` acts on the page.
  void Gerenciar(std::function<void(TF_eDoc&)> passo) {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, std::stoi(romaneio));
    ModalScript::push("F_eDoc", [passo](TForm& form) {
      passo(static_cast<TF_eDoc&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    delete F_eDoc;
    F_eDoc = nullptr;
  }
  // Ticks the rows of these NF-e numbers in the page's grid.
  static void Marca(TF_eDoc& f, const std::set<int>& numeros) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      if (numeros.count(f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger())) f.DBTVRomaneio->ToggleCheck(0);
  }
};

// The dialog the manager's "Cancela" opens on the reader romaneio: one reader document under
// each motive; then 6001, 6003 and 6004 (no reader items), whose grid holds only the two reader
// rows while the dialog is open and gives the manager its three rows back afterwards.
TEST_F(CancelamentoTest, BillingModeShowsTheMotiveAndTheDocumentsGrid) {
  Exec("update tavro_ven.parametros set exige_recepcao_cancelamento = 1 where codigo_empresa = 1");
  RomaneioLeitor r([this](const std::string& sql) { return Scalar(sql); });
  r.Gerenciar([&](TF_eDoc& f) {
    RomaneioLeitor::Marca(f, {6001});
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    ModalScript::push("F_eDocCancelamento", [&](TForm& form) {
      auto& d = static_cast<TF_eDocCancelamento&>(form);
      EXPECT_TRUE(d.pnlMotivoCancelamento->Visible());
      EXPECT_TRUE(d.pnlRecepcaoFisica->Visible());
      EXPECT_FALSE(d.pnlDocumentosItensLeitor->Visible());
      EXPECT_FALSE(d.vVariosDocumentosComLeitor);
      EXPECT_FALSE(d.pnlRealizouTransferencia->Visible());
      ui::testing::picture(d, "edoc_cancelamento_leitor_desistencia");
      ui::testing::click(*d.rdbNovoFaturamento);
      EXPECT_TRUE(d.btnTranferenciaExpedicao->Visible());
      EXPECT_TRUE(d.pnlRealizouTransferencia->Visible());
      EXPECT_TRUE(d.edtPedidoDestino->Enabled());
      ui::testing::picture(d, "edoc_cancelamento_leitor_novo_faturamento");
      ui::testing::click(*d.SpeedButton3);
      return mrNone;
    });
    ui::testing::click(*f.btnCancela);
  });
  r.Gerenciar([&](TF_eDoc& f) {
    RomaneioLeitor::Marca(f, {6001, 6003, 6004});
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    ModalScript::push("F_eDocCancelamento", [&](TForm& form) {
      auto& d = static_cast<TF_eDocCancelamento&>(form);
      EXPECT_TRUE(d.pnlDocumentosItensLeitor->Visible());
      EXPECT_TRUE(d.vVariosDocumentosComLeitor);
      EXPECT_EQ(d.vQtdNfeSelecComLeitor, 2);
      // Only the reader rows, in the grid and in the manager's query while the dialog is open.
      EXPECT_EQ(tavrotest::VistaGrade(*d.cxGrid2)->model()->rowCount(), 2);
      EXPECT_EQ(f.Q_NFeSelecionada()->RecordCount(), 2);
      const int documento = tavrotest::ColunaGrade(*d.cxGrid2, "NUMERO_DOCUMENTO");
      EXPECT_EQ(d.cxGrid2->CellText(1, documento), "6001");
      EXPECT_EQ(d.cxGrid2->CellText(2, documento), "6003");
      ui::testing::picture(d, "edoc_cancelamento_documentos");
      // Under "Novo Faturamento" each row has its transfer button; the first row without a
      // destination is named.
      ui::testing::click(*d.rdbNovoFaturamento);
      EXPECT_FALSE(d.cxGrid2->CellButtonRect(2, tavrotest::ColunaGrade(*d.cxGrid2, "BOTAO_TRANFERENCIA_PEDIDO")).isEmpty());
      EXPECT_FALSE(d.pnlRealizouTransferencia->Visible());
      ui::testing::picture(d, "edoc_cancelamento_documentos_novo_faturamento");
      d.MemoJustificativaCancelamento->SetText(kJust15Cancelamento);
      ui.expectBox("ATENÇÃO!\rPara o motivo \"Novo Faturamento\" é obrigatório informar um Pedido de Destino para Documento Nº "
                   "6001,\r e o mesmo se encontra sem preenchimento! Por favor, verifique!",
                   mrOk);
      ui::testing::click(*d.B_Sair);
      EXPECT_TRUE(d.Visible());
      ui::testing::click(*d.SpeedButton3);
      return mrNone;
    });
    ui::testing::click(*f.btnCancela);
    EXPECT_FALSE(f.Q_NFeSelecionada()->Filtered());
    EXPECT_EQ(f.Q_NFeSelecionada()->RecordCount(), 3);
  });
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").empty());
  for (int n : {6001, 6003, 6004}) EXPECT_EQ(r.Nfe(n, "situacao"), "A") << n;
}

}  // namespace

namespace {

// "Cancela" of one reader invoice on the reader romaneio: 6001's own closed reception passes
// silently; on 6003 it is refused, as are 6002's open one and an unknown number; leaving the
// dialog cancels nothing. (6002's customer reported a
// return, so the road never reaches its dialog; the dialog's own test takes 6001's closed
// reception for 6002 and refuses it.)
TEST_F(CancelamentoTest, AReceptionIsAcceptedOnlyForTheInvoiceWhoseGoodsItReceived) {
  Exec("update tavro_ven.parametros set exige_recepcao_cancelamento = 1 where codigo_empresa = 1");
  const std::string romaneio =
      Scalar("select max(sequencial_romaneio) from tavro_nfe.nota_fiscal where nome_dest = 'Distribuidora Leitor Ltda'").asText();
  auto recepcao = [&](int numero) {
    return int(Scalar("select r.id_recepcao_produto from tavro_ven.recepcao_produto r, tavro_nfe.nota_fiscal n "
                      "where r.sequencial_nota_saida = n.sequencial_nota and n.numero_documento = " +
                      std::to_string(numero) + " and n.sequencial_romaneio = " + romaneio).asInt());
  };
  ASSERT_GT(recepcao(6001), 0);
  ASSERT_GT(recepcao(6002), 0);
  const struct {
    int numero, recepcao;
    bool recusada;
  } casos[] = {{6001, recepcao(6001), false},
               {6003, recepcao(6001), true},  // 6001's closed reception on the new reader invoice
               {6001, recepcao(6002), true},
               {6001, 999999, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.recepcao);
    LimpaClausulaIn(14);
    InsereClausulaIn(14, std::stoi(romaneio));
    bool mostrado = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
        if (f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger() == c.numero) f.DBTVRomaneio->ToggleCheck(0);
      ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
      ModalScript::push("F_eDocCancelamento", [&](TForm& form) {
        auto& d = static_cast<TF_eDocCancelamento&>(form);
        mostrado = true;
        EXPECT_TRUE(d.rdbDesistenciaVenda->Checked());
        const size_t antes = ui.boxes().size();
        if (c.recusada)
          ui.expectBox("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
                       "verifique!",
                       mrOk);
        d.edtRecepcaoFisica->SetFocus();
        ui::testing::typeInto(*d.edtRecepcaoFisica, QString::number(c.recepcao));
        ui::testing::pressKey(*d.edtRecepcaoFisica, Qt::Key_Tab);
        EXPECT_EQ(ui.boxes().size(), antes + (c.recusada ? 1 : 0));
        ui::testing::click(*d.SpeedButton3);
        return mrNone;
      });
      ui::testing::click(*f.btnCancela);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    EXPECT_TRUE(mostrado);
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").empty());
    EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where numero_documento = " + std::to_string(c.numero) +
                     " and sequencial_romaneio = " + romaneio).asText(),
              "A");
    delete F_eDoc;
    F_eDoc = nullptr;
  }
}

// "Desistência da Venda" of 6001, 6003 and 6004 (no reader items) from the manager's "Cancela":
// the grid holds the two reader rows; the second row's search lists only its own closed
// reception, a cancelled search leaves the cell, 6001's reception typed there is refused; each
// reader invoice's own reception reaches the package, none the third, and all three end in C.
TEST_F(CancelamentoTest, WhatReachesTheCancellationPerRowFollowsTheDocumentsGrid) {
  Exec("update tavro_ven.parametros set exige_recepcao_cancelamento = 1 where codigo_empresa = 1");
  RomaneioLeitor r([this](const std::string& sql) { return Scalar(sql); });
  for (int n : {6001, 6003, 6004}) servidor.Conhecer(r.Nfe(n, "chave_acesso"));
  const int de6001 = r.Recepcao(6001), de6003 = r.Recepcao(6003);
  ASSERT_GT(de6001, 0);
  ASSERT_GT(de6003, 0);
  ASSERT_NE(de6001, de6003);
  r.Gerenciar([&](TF_eDoc& f) {
    RomaneioLeitor::Marca(f, {6001, 6003, 6004});
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    ModalScript::push("F_eDocCancelamento", [&](TForm& form) {
      auto& d = static_cast<TF_eDocCancelamento&>(form);
      TDBGrid& g = *d.cxGrid2;
      EXPECT_EQ(tavrotest::VistaGrade(g)->model()->rowCount(), 2);
      const int recepcao = tavrotest::ColunaGrade(g, "ID_RECEPCAO_PRODUTO");
      // The second row's search: its own closed reception only; cancelled, the cell stays empty.
      ModalScript::push("F_PesquisaGlobal5", [&](TForm& p) {
        auto& pesquisa = dynamic_cast<TF_PesquisaGlobal5&>(p);
        EXPECT_EQ(pesquisa.Query->RecordCount(), 1);
        EXPECT_EQ(pesquisa.Query->Fields()[0]->AsInteger(), de6003);
        EXPECT_EQ(pesquisa.Query->Fields()[0]->FieldName(), QStringLiteral("Nº Recepção Física"));
        EXPECT_EQ(pesquisa.Query->Fields()[1]->FieldName(), QStringLiteral("Data Recepção"));
        return mrCancel;
      });
      tavrotest::BotaoCelula(g, 2, "ID_RECEPCAO_PRODUTO");
      EXPECT_EQ(g.CellText(2, recepcao), "");
      // 6001's reception on 6003's row.
      ui.expectBox("Documento Nº 6003, não será possível cancelar a Nota porque a Recepção Física informada não foi "
                   "Encerrado! Por favor, verifique!",
                   mrOk);
      const size_t antes = ui.boxes().size();
      tavrotest::DigitaCelula(g, 2, "ID_RECEPCAO_PRODUTO", QString::number(de6001));
      EXPECT_EQ(ui.boxes().size(), antes + 1);
      // Chosen with the search: passes silently.
      ModalScript::push("F_PesquisaGlobal5", [&](TForm& p) {
        EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal5&>(p).Query->Locate(QStringLiteral("Nº Recepção Física"), de6003));
        return mrOk;
      });
      tavrotest::BotaoCelula(g, 2, "ID_RECEPCAO_PRODUTO");
      EXPECT_EQ(g.CellText(2, recepcao), QString::number(de6003));
      tavrotest::DigitaCelula(g, 1, "ID_RECEPCAO_PRODUTO", QString::number(de6001));
      EXPECT_EQ(ui.boxes().size(), antes + 1);
      EXPECT_EQ(g.CellText(1, recepcao), QString::number(de6001));
      EXPECT_EQ(g.CellText(2, recepcao), QString::number(de6003));
      ui::testing::picture(d, "edoc_cancelamento_documentos_recepcoes");
      d.MemoJustificativaCancelamento->SetText(kJust15Cancelamento);
      ui::testing::click(*d.B_Sair);
      return mrNone;
    });
    ui::testing::click(*f.btnCancela);
  });
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").size(), 3u);
  EXPECT_EQ(r.Nfe(6001, "situacao || ':' || id_recepcao_produto"), "C:" + std::to_string(de6001));
  EXPECT_EQ(r.Nfe(6003, "situacao || ':' || id_recepcao_produto"), "C:" + std::to_string(de6003));
  EXPECT_EQ(r.Nfe(6004, "situacao || ':' || nvl(id_recepcao_produto, 0)"), "C:0");
}

}  // namespace

namespace {

// "Reenvia Email" on the romaneio page with the NF-e (6001 to 6004) of a recipient billed at two
// addresses, the server refusing every mail: each NF-e stops at its first address, the next one
// still goes.
TEST_F(CancelamentoTest, AFailedMailSkipsTheRestOfItsAddressesAndTheNextNFeGoesOn) {
  const std::string romaneio =
      Scalar("select max(sequencial_romaneio) from tavro_nfe.nota_fiscal where nome_dest = 'Distribuidora Leitor Ltda'").asText();
  const std::string chaves = Scalar("select listagg(chave_acesso, ',') within group (order by numero_documento) from "
                                    "tavro_nfe.nota_fiscal where sequencial_romaneio = " + romaneio).asText();
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/email", {"EXCEPTION|EspdManNFeException|SMTP recusou"});
  LimpaClausulaIn(14);
  InsereClausulaIn(14, std::stoi(romaneio));
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    f.b_SelecionarTodos->Click();
    ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
    TField* boleto = f.Q_Parametros->FindField("ENVIAR_EMAIL_BOLETO");
    if (boleto && boleto->AsString() == "1")
      ui.expectBox("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?", mrNo);
    ui::testing::click(*f.btnReenvia);
    EXPECT_EQ(Log(f).filter("SMTP recusou").size(), 4) << Log(f).join("\n").toStdString();
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  std::vector<std::string> enviados;
  for (const auto& p : Pedidos("POST", "/ManagerAPIWeb/nfe/email")) {
    const QString corpo = QUrl::fromPercentEncoding(QByteArray::fromStdString(p.corpo).replace('+', ' '));
    QString chave, email;
    for (const QString& l : corpo.split("\r\n", Qt::SkipEmptyParts)) {
      if (l.startsWith("ChaveNota=")) chave = l.mid(10);
      if (l.startsWith("EmailDestinatario=")) email = l.mid(18);
    }
    enviados.push_back((chave + "/" + email).toStdString());
  }
  std::vector<std::string> esperados;
  for (const QString& c : QString::fromStdString(chaves).split(',')) esperados.push_back(c.toStdString() + "/compras@leitor.com.br");
  ASSERT_EQ(esperados.size(), 4u);
  EXPECT_EQ(enviados, esperados);
}

}  // namespace

namespace {

// The demo romaneio of three authorised NF-e (and the demo's RPS), each with the XML the server
// holds for its key.
class ExportacaoTest : public CancelamentoTest {
protected:
  struct NFeRomaneio {
    int id;
    std::string chave, numero, xml;
  };
  void SetUp() override {
    CancelamentoTest::SetUp();
    romaneio = Scalar("select sequencial_romaneio from tavro_ven.romaneio where descricao = 'Carga exportação XML'").asText();
    auto cur = db->query("select id_nota_fiscal, chave_acesso, numero_documento from tavro_nfe.nota_fiscal "
                         "where sequencial_romaneio = " + romaneio + " order by numero_documento");
    while (cur->next()) {
      NFeRomaneio n{int(cur->value(0).asInt()), cur->value(1).asText(), cur->value(2).asText(), {}};
      n.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe><infNFe Id=\"NFe" + n.chave + "\"><ide><nNF>" +
              n.numero + "</nNF></ide><dest><xNome>Açougue São José</xNome></dest></infNFe></NFe></nfeProc>";
      servidor.Responder("GET", "/ManagerAPIWeb/nfe/xml?ChaveNota=" + n.chave, {n.xml});
      nfes.push_back(n);
    }
  }
  std::string romaneio;
  std::vector<NFeRomaneio> nfes;
};

// "Exporta XML" on the romaneio page with its three NF-e ticked: one file per NF-e, named by
// its key, holding what the server gave for that key; one of them back in typing refuses the
// whole export with the warning, a blank red line and the abort's text.
TEST_F(ExportacaoTest, ThreeNFeExportedFromTheRomaneioPageAreSavedByTheirKeys) {
  ASSERT_EQ(nfes.size(), 3u);
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QDir dir(pasta.path());
  LimpaClausulaIn(14);
  InsereClausulaIn(14, std::stoi(romaneio));
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
    EXPECT_EQ(f.Q_Romaneio->RecordCount(), 3);
    f.b_SelecionarTodos->Click();
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    ui.expectBox("Selecione a pasta de destino dos XML", mrOk, pasta.path());
    ui::testing::click(*f.btnExporta);
    EXPECT_TRUE(Log(f).contains("Xml gerado com Sucesso no caminho: " + pasta.path())) << Log(f).join("\n").toStdString();
    EXPECT_EQ(Log(f).count("Recuperando XML"), 3);
    QStringList esperados;
    for (const auto& n : nfes) esperados << QString::fromStdString(n.chave + ".xml");
    esperados.sort();
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name), esperados);
    for (const auto& n : nfes) {
      QFile a(dir.filePath(QString::fromStdString(n.chave + ".xml")));
      EXPECT_TRUE(a.open(QIODevice::ReadOnly)) << n.chave;
      EXPECT_EQ(a.readAll().toStdString(), n.xml);
      a.remove();
    }

    Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(nfes[1].id));
    const auto antes = servidor.Pedidos().size();
    ui.expectBox(QString::fromStdString("A(s) nota(s) " + nfes[1].numero +
                                        " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
                                        "fiscais Autorizadas ou Canceladas! "),
                 mrOk);
    ui::testing::click(*f.btnExporta);
    const QStringList log = Log(f);
    EXPECT_GE(log.size(), 2);
    EXPECT_EQ(log.value(log.size() - 2), "");
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed);
    EXPECT_EQ(log.last(), "Operation aborted");
    EXPECT_EQ(servidor.Pedidos().size(), antes) << "nothing was asked of the server";
    EXPECT_TRUE(dir.entryList(QDir::Files).isEmpty());
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  std::vector<std::string> pedidas;
  for (const auto& p : Pedidos("GET", "/ManagerAPIWeb/nfe/xml")) pedidas.push_back(p.consulta);
  EXPECT_EQ(pedidas, (std::vector<std::string>{"ChaveNota=" + nfes[0].chave, "ChaveNota=" + nfes[1].chave,
                                               "ChaveNota=" + nfes[2].chave}));
}

// The NFS-e page shown over the demo's RPS: "Exporta XML" asks the server for the file's address
// and saves what it downloads under the RPS number inside the folder, in UTF-8; "Cancela" posts
// the RPS and records it cancelled, whatever the NF-e consultation knows of it.
TEST_F(ExportacaoTest, TheNFSePageExportsAndCancelsTheRpsAtTheServer) {
  const int rps = int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where especie = 'NFSe' and "
                             "numero_documento = 3101 and codigo_empresa = 1").asInt());
  ASSERT_GT(rps, 0);
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CompNfse><Nfse><Numero>3101</Numero>"
                          "<Discriminacao>Frete refrigerado — São José</Discriminacao></Nfse></CompNfse>";
  servidor.Responder("POST", "/ManagerAPIWeb/nfse/exportaxml", {servidor.Base() + "/arquivos/nfse-3101.xml"});
  servidor.Responder("GET", "/arquivos/nfse-3101.xml", {xml, 200, "application/xml"});
  servidor.Responder("POST", "/ManagerAPIWeb/nfse/cancela", {"OK|1|Cancelamento efetuado"});
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  std::string cidade, cnpj, grupo;
  EDoc(
      [&](TF_eDoc& f) {
        cidade = f.Q_Parametros->FieldByName("CIDADE")->AsString().toStdString();
        cnpj = f.Q_Parametros->FieldByName("CNPJ")->AsString().toStdString();
        grupo = f.Q_Parametros->FieldByName("EDOC_GRUPO")->AsString().toStdString();
        // The page as the NFS-e entry shows it, over the RPS alone.
        f.Q_NFe->Close();
        f.TabSheetNFe->SetTabVisible(false);
        f.TabSheetNFSe->SetTabVisible(true);
        f.PageControl1->SetActivePage(f.TabSheetNFSe);
        f.Q_NFSe->SQL().SetText(
            "SELECT 1 SEL, N.ID_NOTA_FISCAL, 0 SEQUENCIAL_TITULO_RECEBER, N.NUMERO_DOCUMENTO, N.SERIE, "
            "N.SITUACAO FROM TAVRO_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = " + QString::number(rps));
        f.Q_NFSe->Open();
        ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
        ui.expectBox("Selecione a pasta de destino dos XML", mrOk, pasta.path());
        ui::testing::click(*f.btnExporta);
        EXPECT_TRUE(Log(f).contains("Xml gerado com Sucesso no caminho: " + pasta.path())) << Log(f).join("\n").toStdString();
        ui::testing::picture(f, "edoc_nfse_exportada");

        ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
        Justifica(QStringLiteral("Serviço lançado em duplicidade"));
        ui::testing::click(*f.btnCancela);
        EXPECT_TRUE(Log(f).contains(QStringLiteral("Cancelamento de NFSe feito com sucesso!"))) << Log(f).join("\n").toStdString();
        EXPECT_FALSE(f.GroupBoxCancelamento->Visible()) << "the NF-e page's group stays hidden";
      },
      rps);

  QFile arquivo(QDir(pasta.path()).filePath("3101.xml"));
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << QDir(pasta.path()).entryList().join(",").toStdString();
  EXPECT_EQ(arquivo.readAll().toStdString(), xml);
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 1);
  const auto exporta = Pedidos("POST", "/ManagerAPIWeb/nfse/exportaxml");
  ASSERT_EQ(exporta.size(), 1u);
  const std::string emissao = Coluna("to_char(data_emissao, 'dd/mm/yyyy')", rps);
  const QString corpo = QUrl::fromPercentEncoding(QByteArray::fromStdString(exporta[0].corpo).replace('+', ' '));
  EXPECT_EQ(corpo.split("\r\n", Qt::SkipEmptyParts),
            (QStringList{QString::fromStdString("DtInicial=" + emissao), QString::fromStdString("DtFinal=" + emissao),
                         "NInicial=3101", "NFinal=3101", "Tipo=EMISSAO", QString::fromStdString("NomeCidade=" + cidade), "URL=1",
                         QString::fromStdString("CNPJ=" + cnpj)}))
      << corpo.toStdString();

  const auto cancela = Pedidos("POST", "/ManagerAPIWeb/nfse/cancela");
  ASSERT_EQ(cancela.size(), 1u);
  std::vector<std::string> campos;
  for (const auto& [n, v] : cancela[0].campos) campos.push_back(n + "=" + v);
  EXPECT_EQ(campos, (std::vector<std::string>{"NomeCidade=" + cidade, "SerieRPS=RPS", "NumRPS=3101",
                                              "IDIntegracao=" + std::to_string(rps), "CNPJ=" + cnpj, "Grupo=" + grupo}));
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/cancela").empty());
  EXPECT_EQ(Coluna("situacao", rps), "C");
  EXPECT_EQ(Coluna("justificativa_cancelamento", rps), "Serviço lançado em duplicidade");
}

}  // namespace
