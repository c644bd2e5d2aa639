// The NF-e road as a user takes it: "e&Doc" on the browse's invoice whose own NF-e is in typing,
// "Envia", "Resolve", against the fake server's document book.

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/edoc_server/U_eDoc.h"
#include "importacao_demo.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::DestinoLote;
using tavrotest::FakeEdocServer;
using tavrotest::SituacaoLivro;
using ui::testing::ModalScript;

class PercursoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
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
  // The manager as the browse's "e&Doc" opens it on the demo invoice's NF-e; `passo` acts.
  void EDoc(std::function<void(TF_eDoc&)> passo) {
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& f) {
      aberto = true;
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    resultado = g->gerenciarNFe(id);
    EXPECT_TRUE(aberto);
  }
  std::string Coluna(const std::string& expr) {
    return Scalar("select " + expr + " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText();
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  // The one lot posted, decoded, is the stored TX2 behind its number and format.
  void LotePostadoEOTx2Gravado(const tavrotest::DocumentoLivro& doc) {
    ASSERT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/envia").size(), 1u);
    const std::string lote = servidor.TextoDoLote(doc.lote);
    ASSERT_FALSE(lote.empty());
    QStringList linhas = QString::fromStdString(lote).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(linhas.size(), 3);
    EXPECT_EQ(linhas[0], "NumLote=" + QString::number(doc.lote));
    EXPECT_EQ(linhas[1], "Formato=tx2");
    QStringList tx2 = QString::fromStdString(Coluna("arquivo_tx2")).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(linhas.mid(2), tx2);
    EXPECT_TRUE(tx2.contains("INCLUIR") && tx2.contains("SALVAR"));
  }
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }

  int entrada = 0, id = 0;
  TNFe resultado;
  std::string chave;
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

TEST_F(PercursoTest, SendFromTheNFePageAuthorisesAndStoresProtocolTx2AndTheBooksXml) {
  // A document's text that says "exception" is no exception answer of the server.
  SituacaoLivro autorizada;
  autorizada.infCpl = "Suspensao conforme exception tarifaria do II";
  servidor.Situacao(chave, autorizada);
  EDoc([&](TF_eDoc& f) {
    EXPECT_EQ(f.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "D");
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const std::string texto = log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("Montando lote de envio NFe...")) << texto;
    EXPECT_TRUE(log.contains("NFe 8102 adicionado ao lote.")) << texto;
    EXPECT_TRUE(log.contains("NFe: 8102 : Autorizado o uso da NF-e")) << texto;
    EXPECT_FALSE(log.join("\n").contains("somente leitura")) << texto;
    EXPECT_FALSE(log.join("\n").contains("Função ainda não instalada.")) << texto;
    // The page shows the authorised NF-e.
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "A");
    EXPECT_FALSE(f.GroupBoxCancelamento->Visible());
    ui::testing::picture(f, "edoc_nfe_autorizada");
  });
  const auto livro = servidor.Documentos();
  ASSERT_EQ(livro.count(chave), 1u);
  const auto& doc = livro.at(chave);
  EXPECT_EQ(Coluna("situacao"), "A");
  EXPECT_EQ(Coluna("numero_protocolo"), doc.protocolo);
  EXPECT_EQ(Coluna("to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi:ss')"), doc.dataAutorizacao);
  EXPECT_EQ(Coluna("arquivo_nfe"), doc.xml);
  EXPECT_NE(doc.xml.find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
  EXPECT_NE(doc.xml.find("exception tarifaria"), std::string::npos);
  LotePostadoEOTx2Gravado(doc);
  // Closed, the caller gets the state.
  EXPECT_EQ(resultado.id_nota, id);
  EXPECT_EQ(resultado.situacao, "A");
}

// The issuer's person type is the company's own: a company marked "F" cannot send series 1
// even with a 14-digit tax id, and nothing is posted; marked "J" the NF-e goes.
TEST_F(PercursoTest, TheSeriesCheckReadsTheCompanysPersonType) {
  struct Caso {
    const char* tipo;
    size_t lotes;
  } casos[] = {{"F", 0}, {"J", 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    // Each run starts from the demo's NF-e in typing.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(id));
    Exec(std::string("update tavro_fis.empresa set tipo_pessoa = '") + c.tipo + "' where codigo_empresa = 1");
    ASSERT_EQ(Scalar("select length(tavro.so_numero(cgc)) from tavro_fis.empresa where codigo_empresa = 1").asInt(), 14);
    ASSERT_EQ(Coluna("serie"), "1");
    EDoc([&](TF_eDoc& f) {
      ui::testing::click(*f.btnEnvia);
      const QString texto = Log(f).join("\n");
      EXPECT_EQ(texto.contains("Atenção! Série 1 não permitida para emitente Pessoa Física. Para este tipo de emitente "
                               "utilize série entre 920 e 969"),
                std::string(c.tipo) == "F")
          << texto.toStdString();
    });
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/envia").size(), c.lotes);
    if (c.lotes) EXPECT_EQ(Coluna("situacao"), "A");
    delete F_eDoc;
    F_eDoc = nullptr;
  }
}

// The whole road from the entry: the host opens the browse, the user picks the company and the
// period and presses F9, stands on the closed import whose own NF-e is in typing, "e&Doc",
// "Envia"; closed, the browse's invoice carries the authorised NF-e and F9 lists it as such.
TEST_F(PercursoTest, EDocInTheBrowseSendsTheInvoicesNFeAndTheBrowseShowsItAuthorised) {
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
  const auto palavra = [&](const char* letra) {
    return Scalar(std::string("select tavro_nfe.descricao_situacao('") + letra + "', 'NF') from dual").asText();
  };
  EXPECT_EQ(b.qryGrid->FieldByName("DESC_SITUACAO")->AsString().toStdString(), palavra("D"));
  EXPECT_EQ(b.qryGrid->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);

  bool aberto = false;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    aberto = true;
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetNFe);
    EXPECT_EQ(f.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "D");
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const std::string texto = log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("NFe 8102 adicionado ao lote.")) << texto;
    EXPECT_TRUE(log.contains("NFe: 8102 : Autorizado o uso da NF-e")) << texto;
    EXPECT_FALSE(log.join("\n").contains("Função ainda não instalada.")) << texto;
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "A");
    return mrOk;
  });
  ui::testing::click(*b.BtneDoc);
  ASSERT_TRUE(aberto);
  EXPECT_TRUE(ui.boxes().empty());

  // The row as the server's book holds it.
  const auto livro = servidor.Documentos();
  ASSERT_EQ(livro.count(chave), 1u);
  const auto& doc = livro.at(chave);
  EXPECT_EQ(Coluna("situacao"), "A");
  EXPECT_FALSE(doc.protocolo.empty());
  EXPECT_EQ(Coluna("numero_protocolo"), doc.protocolo);
  EXPECT_EQ(Coluna("to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi:ss')"), doc.dataAutorizacao);
  EXPECT_EQ(Coluna("arquivo_nfe"), doc.xml);
  LotePostadoEOTx2Gravado(doc);

  // Back in the browse: the invoice the user stood on, its NF-e now authorised.
  EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), entrada);
  EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("SITUACAO_NFE")->AsString(), "A");
  ui::testing::pressKey(b, Qt::Key_F9);
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada));
  EXPECT_EQ(b.qryGrid->FieldByName("DESC_SITUACAO")->AsString().toStdString(), palavra("A"));
  ui::testing::picture(b, "notas_entrada_nfe_autorizada");
}

// A lot the server never got stays P; "Resolve" finds no record, the resolve fails, and the
// NF-e goes back to typing, discarded, in mode 1. A lot the server kept unfinished is settled
// by the resolve and comes back authorised.
TEST_F(PercursoTest, UnprocessedLotStaysPAndResolveSettlesItByWhatTheServerHolds) {
  const struct {
    DestinoLote destino;
    const char* final;
    std::size_t descartes;
  } casos[] = {{DestinoLote::Perder, "D", 1}, {DestinoLote::Pendente, "A", 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.final);
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(id));
    servidor.Esquecer();
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    servidor.DestinoDosLotes(c.destino);
    EDoc([&](TF_eDoc& f) {
      ui::testing::click(*f.btnEnvia);
      EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "P");
      EXPECT_EQ(Coluna("situacao"), "P");
      ui::testing::click(*f.btnResolve);
      const QStringList log = Log(f);
      EXPECT_TRUE(log.contains("Consultando NFe ...")) << log.join("\n").toStdString();
      EXPECT_TRUE(log.contains("Resolvendo NFe...")) << log.join("\n").toStdString();
      EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), c.final);
    });
    EXPECT_EQ(Coluna("situacao"), c.final);
    EXPECT_EQ(Coluna("forma_emissao"), "1");
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/resolve").size(), 1u);
    const auto descartes = Pedidos("POST", "/ManagerAPIWeb/nfe/descarta");
    ASSERT_EQ(descartes.size(), c.descartes);
    if (c.descartes) EXPECT_EQ(descartes[0].campos.at(0).second, chave);
    if (std::string(c.final) == "A") EXPECT_EQ(Coluna("arquivo_nfe"), servidor.Documentos().at(chave).xml);
  }
}

// A lot line CANCELADA for an NF-e in P: C with the cancellation's protocol, date and event XML,
// written in replication mode and committed; a failure in that write leaves it in P, red.
TEST_F(PercursoTest, CancelledAnswerMarksTheNFeCancelledOrLeavesItInPOnAFailure) {
  SituacaoLivro cancelada;
  cancelada.palavra = "CANCELADA";
  cancelada.motivo = "Cancelamento de NF-e homologado";
  cancelada.codigo = "101";
  servidor.Situacao(chave, cancelada);
  EDoc([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    EXPECT_FALSE(log.join("\n").contains("Função ainda não instalada.")) << log.join("\n").toStdString();
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "C");
    EXPECT_TRUE(f.GroupBoxCancelamento->Visible());
    ui::testing::picture(f, "edoc_nfe_cancelada");
  });
  const auto doc = servidor.Documentos().at(chave);
  EXPECT_EQ(Coluna("situacao"), "C");
  EXPECT_EQ(Coluna("numero_protocolo_cancelamento"), doc.protocoloCancelamento);
  EXPECT_EQ(Coluna("to_char(data_cancelamento, 'dd/mm/yyyy hh24:mi:ss')"), doc.dataCancelamento);
  EXPECT_EQ(Coluna("xml_cancelamento"), doc.xmlCancelamento);
  EXPECT_EQ(Coluna("justificativa_cancelamento"), "Erro na Digitação da Nota Fiscal");
  const auto consultas = Pedidos("GET", "/ManagerAPIWeb/nfe/consulta");
  EXPECT_TRUE(std::any_of(consultas.begin(), consultas.end(), [&](const tavrotest::PedidoRecebido& p) {
    return p.consulta.find("Campos=xmlcancdestinatario") != std::string::npos &&
           p.consulta.find("Filtro=chave=" + chave) != std::string::npos;
  }));
  // An answer whose cancellation date cannot be read fails inside the block: nothing stays.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D', xml_cancelamento = null, numero_protocolo_cancelamento = null, "
       "data_cancelamento = null, justificativa_cancelamento = null where id_nota_fiscal = " + std::to_string(id));
  servidor.Esquecer();
  for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
    servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?Campos=",
                     {"1351|" + chave + "|101|Cancelamento homologado|CANCELADA|N|||10/01/2026 10:00:00|8102|1|135269|"});
  EDoc([&](TF_eDoc& f) {
    // The date field holds no date: the block's update fails.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?Campos=",
                       {"1351|" + chave + "|101|Cancelamento homologado|CANCELADA|N||99/99/9999 99:99:99|10/01/2026 10:00:00|"
                        "8102|1|135269|"});
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed) << log.join("\n").toStdString();
  });
  EXPECT_EQ(Coluna("situacao"), "P");
  EXPECT_EQ(Coluna("nvl(numero_protocolo_cancelamento, '-')"), "-");
  EXPECT_EQ(Coluna("nvl(justificativa_cancelamento, '-')"), "-");
}

// The TX2 after "Atualiza": the environment of the status answer, whichever way the server
// writes it, opens the fields of the technical notes in force there; homologation's notes
// are in force, production's are not yet.
TEST_F(PercursoTest, StatusEnvironmentGatesTheNotesFieldsOfTheTx2) {
  qputenv("TAVRO_CSRT_NFE", "CODIGOCSRTDEMONSTRACAO0000000000000");
  Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = case ambiente when 'H' then trunc(sysdate) - 30 "
       "else trunc(sysdate) + 30 end");
  Exec("update tavro_nfe.parametros set envia_hash_resp_tecnico = 1 where codigo_empresa = 1");
  Exec("update tavro_ven.parametros set versao_xml_nfe = null where codigo_empresa = 1");
  Exec("update tavro_nfe.item_nota set codigo_barras = 'SEM GTIN-9001' where id_nota_fiscal = " + std::to_string(id));
  Exec("update tavro_nfe.nota_fiscal set forma_pgto_sefaz = '16' where id_nota_fiscal = " + std::to_string(id));
  const struct {
    const char* status;
    bool vigentes;
  } casos[] = {{"2|Homologação", true}, {"1|Produção", false}, {"Homologação", true}, {"Produção", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(id));
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/status",
                       {std::string("AMBIENTE=") + c.status +
                        "\r\nMODOATUAL=Normal\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]\r\n"});
    QStringList linhas;
    bool recusada = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      ui::testing::click(*f.btnAtualizaStatus);
      TNFe nfe;
      nfe.id_nota = id;
      try {
        f.gerarNFe(nfe);
        for (int i = 0; i < nfe.NFe->Count(); ++i) linhas << nfe.NFe->Strings(i);
      } catch (const EAbort&) {
        recusada = true;
        const QStringList log = Log(f);
        // The environment as the caption names it.
        EXPECT_TRUE(log.contains(QString::fromStdString(
                                     "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a "
                                     "partir do dia " +
                                     Scalar("select to_char(trunc(sysdate) + 30, 'dd/mm/yyyy') from dual").asText() +
                                     " para o ambiente de ") +
                                 f.lblAmbiente->Caption() + "."))
            << log.join("\n").toStdString();
      }
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarNFe(id);
    // Code 16 only from its date on: refused before it, the NF-e back in typing.
    EXPECT_EQ(recusada, !c.vigentes);
    EXPECT_EQ(Coluna("situacao"), "D");
    Exec("update tavro_nfe.nota_fiscal set forma_pgto_sefaz = '01' where id_nota_fiscal = " + std::to_string(id));
    if (!c.vigentes) {
      ModalScript::push("F_eDoc", [&](TForm& form) {
        auto& f = static_cast<TF_eDoc&>(form);
        ui::testing::click(*f.btnAtualizaStatus);
        TNFe nfe;
        nfe.id_nota = id;
        f.gerarNFe(nfe);
        for (int i = 0; i < nfe.NFe->Count(); ++i) linhas << nfe.NFe->Strings(i);
        return mrOk;
      });
      CriarGerenciadorEdoc(0, 1)->gerenciarNFe(id);
    }
    Exec("update tavro_nfe.nota_fiscal set forma_pgto_sefaz = '16' where id_nota_fiscal = " + std::to_string(id));
    ASSERT_FALSE(linhas.isEmpty());
    auto tem = [&](const char* campo) {
      return std::any_of(linhas.begin(), linhas.end(), [&](const QString& l) { return l.startsWith(QString(campo) + "="); });
    };
    EXPECT_EQ(tem("indIntermed_b25c"), c.vigentes);
    EXPECT_EQ(tem("idCSRT_ZD08"), c.vigentes);
    EXPECT_EQ(tem("hashCSRT_ZD09"), c.vigentes);
    EXPECT_EQ(tem("cBarra_I03a"), c.vigentes);
    EXPECT_EQ(tem("cBarraTrib_I71"), c.vigentes);
    // The issuer is in MS; no layout version set builds 4.00.
    EXPECT_TRUE(linhas.contains("versao_A02=4.00"));
    const auto dhEmi = std::find_if(linhas.begin(), linhas.end(), [](const QString& l) { return l.startsWith("dhEmi_B09="); });
    ASSERT_NE(dhEmi, linhas.end());
    EXPECT_TRUE(dhEmi->endsWith("-04:00")) << dhEmi->toStdString();
    const auto dhSai = std::find_if(linhas.begin(), linhas.end(), [](const QString& l) { return l.startsWith("dhSaiEnt_B10="); });
    if (dhSai != linhas.end()) EXPECT_TRUE(dhSai->endsWith("-04:00")) << dhSai->toStdString();
  }
  qunsetenv("TAVRO_CSRT_NFE");
}

// The letter of an environment, whichever way it is written.
// "Envia" before "Atualiza", the note "2020.006" in force for H only: the header takes P
// without asking the server's NF-e status, only the payment group asks "nfce/status", and the
// field of the note stays out; after "Atualiza" shows "2 Homologação" it is in. A payment code
// 17 before the note's date is refused naming the caption's environment.
TEST_F(PercursoTest, TheEnvironmentLetterComesFromTheCaptionWithoutAStatusRequest) {
  Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = case ambiente when 'H' then trunc(sysdate) - 30 "
       "else trunc(sysdate) + 30 end");
  const std::string status =
      "AMBIENTE=2|Homologação\r\nMODOATUAL=Normal\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]\r\n";
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {status});
  servidor.Responder("GET", "/ManagerAPIWeb/nfce/status", {status});
  auto contar = [&](const char* caminho) {
    const auto pedidos = servidor.Pedidos();
    return int(std::count_if(pedidos.begin(), pedidos.end(),
                             [&](const tavrotest::PedidoRecebido& p) { return p.caminho == caminho; }));
  };
  EDoc([&](TF_eDoc& f) {
    ASSERT_TRUE(f.lblAmbiente->Caption().isEmpty());
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "A") << Log(f).join("\n").toStdString();
  });
  EXPECT_EQ(contar("/ManagerAPIWeb/nfe/status"), 0);
  EXPECT_EQ(contar("/ManagerAPIWeb/nfce/status"), 1);
  EXPECT_FALSE(QString::fromStdString(Coluna("arquivo_tx2")).contains("indIntermed_B25c", Qt::CaseInsensitive));

  // Shown "2 Homologação": the note is in force.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(id));
  delete F_eDoc;
  F_eDoc = nullptr;
  EDoc([&](TF_eDoc& f) {
    ui::testing::click(*f.btnAtualizaStatus);
    ASSERT_EQ(f.lblAmbiente->Caption(), "2 Homologação");
    TNFe nfe;
    nfe.id_nota = id;
    f.gerarNFe(nfe);
    QStringList linhas;
    for (int i = 0; i < nfe.NFe->Count(); ++i) linhas << nfe.NFe->Strings(i);
    EXPECT_TRUE(linhas.join("\n").contains("indIntermed_B25c", Qt::CaseInsensitive)) << linhas.join("\n").toStdString();
    // Code 17 before its date for this environment.
    Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) + 30");
    Exec("update tavro_nfe.nota_fiscal set forma_pgto_sefaz = '17' where id_nota_fiscal = " + std::to_string(id));
    EXPECT_THROW(f.gerarNFe(nfe), EAbort);
    EXPECT_TRUE(Log(f).last().endsWith("para o ambiente de 2 Homologação.")) << Log(f).last().toStdString();
  });
}

TEST(PercursoAmbiente, LetterOfEachWayOfWritingTheEnvironment) {
  const struct {
    const char* texto;
    const char* letra;
  } casos[] = {{"2 Homologação", "H"}, {"1 Produção", "P"}, {"Homologação", "H"}, {"Produção", "P"},
               {" 2|Homologação", "H"}, {"", ""},         {"X", ""}};
  for (const auto& c : casos) EXPECT_EQ(edoc::tx2::letraDoAmbiente(QString::fromUtf8(c.texto)), c.letra) << c.texto;
}

}  // namespace
