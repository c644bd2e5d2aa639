// The customers' shipping files: each customer's NF-e of the romaneio gets its file in its
// layout's kind, queued once per billing address with the file attached and then removed from
// the temporary folder; the writer's rules and the layouts it refuses.

#include <QRegularExpression>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

// Sends the shipping files from the manager's window over the demo data, then reads the result
// from the notification tables and from the window's progress log. Romaneio lists the romaneio,
// scripts the modal window, ticks the wanted NF-e and hands the form to the test's step; Layout
// swaps a customer's layout, Anexo fetches the queued file and Comparar sets it against a golden
// file. The golden files lie in a folder beside this source, found through __FILE__: an absolute
// path is used as it is, a relative one is taken from the folder above the executable.
QString Caminho(const QString& nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + nome);
}

// TAVRO_GOLDEN_DUMP=1 writes the file instead of comparing.
void Comparar(const QString& nome, const QByteArray& bytes) {
  QFile f(Caminho(nome));
  // In this mode the golden file is overwritten and nothing is compared, so a run with the
  // variable set passes whatever the content is.
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return;
  }
  // Opened without text mode, so line ends are compared as they are stored.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
  EXPECT_EQ(bytes.toStdString(), f.readAll().toStdString()) << nome.toStdString();
}

class ArquivoExpedicaoTest : public entrytest::ModuleTest {
protected:
  // Points the demo company at the scripted server and prepares the answers about mode and
  // certificate before a window is opened.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // No company filter: all the settings rows get this server's port.
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "'");
    Sync();
    ui::SetBoxService(&ui.script());
    // The two targets differ only in the case of the query, and both are given the same answer.
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    // An expiry date far ahead, so that the outcome does not depend on the day the tests run.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  }
  void TearDown() override {
    // The form goes first, while what the base fixture set up still stands. Deleting a null
    // pointer does nothing, so a test that opened no window passes here too.
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // The romaneio page with these NF-e ticked; `passo` acts on it.
  void Romaneio(const std::vector<int>& ids, std::function<void(TF_eDoc&)> passo) {
    // Leaves romaneio 1 as the single entry under key 14, also when a test calls this helper a
    // second time.
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 1)");
    bool aberto = false;
    // Pushed before the window is opened: gerenciarRomaneio below shows it modally, and the step
    // runs inside that call, with the form alive.
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      aberto = true;
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
        const int id = f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger();
        f.Q_Romaneio->Edit();
        // Writes 1 for the wanted ids and 0 for the others, so ticks the page sets by itself do
        // not add NF-e to the test.
        f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(std::find(ids.begin(), ids.end(), id) != ids.end());
        f.Q_Romaneio->Post();
      }
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    // Without this check a window that never opened would skip the checks inside the step and the
    // test would still pass.
    EXPECT_TRUE(aberto);
  }
  // The company's NF-e the readers shipped, in id order, with their customer's layout kind.
  std::vector<std::pair<int, std::string>> NotasComLeitora() {
    std::vector<std::pair<int, std::string>> r;
    const std::string daEmpresa = " where id_nota_fiscal in (select id_nota_fiscal from tavro_nfe.nota_fiscal where "
                                  "codigo_empresa = 1)";
    // Scalar gives one value at a time, so the ids are counted first and then fetched one by one
    // by position.
    const int n = int(Scalar("select count(distinct id_nota_fiscal) from tavro_ven.expedicao_leitora" + daEmpresa).asInt());
    for (int i = 1; i <= n; ++i) {
      // The row number is given in a middle query, over the ids already sorted, and filtered
      // outside it. A direct "rownum = 2" would never match, as Oracle numbers rows while it
      // accepts them.
      const int id = int(Scalar("select id from (select id, rownum r from (select distinct id_nota_fiscal id from "
                                "tavro_ven.expedicao_leitora" + daEmpresa + " order by 1)) where r = " + std::to_string(i)).asInt());
      // The way to the layout goes from the NF-e's destination entity to the customer and from
      // there to the customer's layout.
      r.emplace_back(id, Scalar("select l.formato from tavro_nfe.nota_fiscal n, tavro_fin.cliente c, "
                                "tavro_ven.layout_arquivo_exp_rec l where n.id_nota_fiscal = " + std::to_string(id) +
                                " and c.id_entidade = n.id_entidade_dest and l.id_layout_arquivo_exp_rec = "
                                "c.id_layout_arquivo_exp_rec").asText());
    }
    return r;
  }
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    // Copies the lines, so the list can still be read once the form has changed or closed.
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  QByteArray Anexo(int id) {
    // One NF-e may have a notification per address; max reduces them to a single attachment. When
    // there is none the value is null and the result is empty, which the tests read as "nothing
    // queued".
    const sqlengine::Value v = Scalar("select max(a.anexo) from tavro.notificacao_anexo a, tavro.notificacao n where "
                                      "a.id_notificacao = n.id_notificacao and n.id_processo_notificacao = 7 and n.chave = '" +
                                      std::to_string(id) + "'");
    return v.isNull() ? QByteArray() : QByteArray::fromStdString(v.asText());
  }
  // A layout of these fields for the customer of the NF-e.
  void Layout(int id, const std::string& formato, const std::vector<std::array<std::string, 3>>& campos) {
    // Fields go before the layout they belong to, and both are removed first, so the helper can be
    // called once per case with the same id 990.
    Exec("delete from tavro_ven.layout_exp_rec_campos where id_layout_arquivo_exp_rec = 990");
    Exec("delete from tavro_ven.layout_arquivo_exp_rec where id_layout_arquivo_exp_rec = 990");
    Exec("insert into tavro_ven.layout_arquivo_exp_rec (id_layout_arquivo_exp_rec, descricao, formato, ativo, expedicao) "
         "values (990, 'TESTE', '" + formato + "', 1, 1)");
    int ordem = 0;
    for (const auto& c : campos) {
      // Bound and not spliced into the statement, because some cases hold quotes and pieces of SQL
      // that must reach the table exactly as written.
      sqlengine::Binds b;
      b.set("C", sqlengine::Value::text(c[0]));
      b.set("D", sqlengine::Value::text(c[1]));
      b.set("F", sqlengine::Value::text(c[2]));
      // Positions start at 1; the refusal message names a field by this number, as in "campo 2".
      Exec("insert into tavro_ven.layout_exp_rec_campos (id_layout_arquivo_exp_rec, ordem, campo, descricao, formato) "
           "values (990, " + std::to_string(++ordem) + ", :c, :d, :f)", b);
    }
    // Being assigned layout 990 is not enough: the customer must also be marked to receive the
    // file by e-mail. The demo's customer may have neither.
    Exec("update tavro_fin.cliente set enviar_arquivo_expedicao_email = 1, id_layout_arquivo_exp_rec = 990 where "
         "id_entidade = (select id_entidade_dest from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id) + ")");
  }

  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

// Each customer's file in its layout's kind equals its golden file byte for byte, is queued
// once per billing address with the file attached, and leaves the temporary folder.
TEST_F(ArquivoExpedicaoTest, EachCustomerGetsItsFileInItsLayoutQueuedPerAddress) {
  const auto notas = NotasComLeitora();
  ASSERT_GE(notas.size(), 3u);
  std::vector<int> ids;
  for (const auto& n : notas) ids.push_back(n.first);
  Romaneio(ids, [&](TF_eDoc& f) {
    // Calls the sending step directly on the ticked NF-e, without the authorisation that the
    // "Envia" test goes through.
    f.enviarArquivoExpedicaoEmail(*f.selecionarNFe());
    const QStringList log = Log(f);
    // The search compares whole log lines, so the text must be the complete line and not a part of
    // it.
    EXPECT_TRUE(log.contains("Envio de email com o Layout da Expedição finalizado.")) << log.join("\n").toStdString();
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i)
      EXPECT_NE(f.RichProgresso->LineColor(i), clRed) << log[i].toStdString();
  });
  for (const auto& [id, formato] : notas) {
    SCOPED_TRACE(formato);
    // Counts different addresses of type FA: the same e-mail registered twice for a customer must
    // give one notification, and a null one gives none.
    const std::string enderecos =
        "select count(distinct e.email) from tavro_ven.entidade_email e, tavro_nfe.nota_fiscal n where n.id_nota_fiscal = " +
        std::to_string(id) + " and e.id_entidade = n.id_entidade_dest and e.tipo_mail = 'FA' and e.email is not null";
    EXPECT_EQ(Scalar("select count(*) from tavro.notificacao where id_processo_notificacao = 7 and enviado = 0 and chave = '" +
                     std::to_string(id) + "'").asInt(),
              Scalar(enderecos).asInt());
    // J gives .json, E gives .csv and the other kinds .txt; the golden file's name uses the same
    // ending.
    const QString extensao = formato == "J" ? ".json" : formato == "E" ? ".csv" : ".txt";
    Comparar(QStringLiteral("expedicao_") + QString::fromStdString(formato) + extensao, Anexo(id));
    const std::string numero =
        Scalar("select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText();
    // The attachment is named after the document number, not the id: number 57 in a J layout would
    // be EXPEDICAO_NF57.json.
    EXPECT_EQ(Scalar("select max(a.nome_arquivo) from tavro.notificacao_anexo a, tavro.notificacao n where "
                     "a.id_notificacao = n.id_notificacao and n.chave = '" + std::to_string(id) + "'").asText(),
              "EXPEDICAO_NF" + numero + extensao.toStdString());
    EXPECT_FALSE(QFile::exists(TF_eDoc::GetNomeDiretorioTemp() + "EXPEDICAO_NF" + QString::fromStdString(numero) + extensao));
  }
}

// The road as the user takes it: the romaneio page, the customers' NF-e in typing ticked,
// "Envia": the server authorises the lot, then each customer's file in its layout is queued
// once per billing address with the file attached, as the direct run above writes it.
TEST_F(ArquivoExpedicaoTest, EnviaOnTheRomaneioAuthorisesTheNFeAndQueuesEachCustomersFile) {
  // The semicolon layout's customer takes the spreadsheet kind here, so that every kind goes
  // down the road between this test and the one above.
  Exec("update tavro_ven.layout_arquivo_exp_rec set formato = 'E' where formato = 'P' and id_layout_arquivo_exp_rec in "
       "(select id_layout_arquivo_exp_rec from tavro_fin.cliente where enviar_arquivo_expedicao_email = 1)");
  // Read after the update above, so the switched customer appears with kind E and is compared with
  // expedicao_E.csv.
  const auto notas = NotasComLeitora();
  ASSERT_GE(notas.size(), 3u);
  servidor.Livro(true);
  std::vector<int> ids;
  for (const auto& n : notas) {
    ids.push_back(n.first);
    // Puts the NF-e back to situation D, so that the A checked at the end comes from this run and
    // not from the demo data.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(n.first));
  }
  QStringList log;
  // The load's titles have neither account nor bank: the slip step warns and stops there.
  ui.expectBox(QRegularExpression(QString::fromUtf8("^ATENÇÃO: Não está homologada a impressão de boleto para a conta , "
                                                    "espécie de cobrança 00000 ")),
               mrOk);
  Romaneio(ids, [&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    // Taken inside the step, while the form is open; the checks run after the window has closed.
    log = Log(f);
  });
  EXPECT_FALSE(log.join("\n").contains("floating point")) << log.join("\n").toStdString();
  EXPECT_TRUE(log.contains("Envio de email com o Layout da Expedição finalizado.")) << log.join("\n").toStdString();
  for (const auto& [id, formato] : notas) {
    SCOPED_TRACE(formato);
    EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText(), "A");
    // At least one is enough here, as the exact number per address is checked by the direct run
    // above.
    EXPECT_GE(Scalar("select count(*) from tavro.notificacao where id_processo_notificacao = 7 and enviado = 0 and chave = '" +
                     std::to_string(id) + "'").asInt(),
              1);
    const QString extensao = formato == "J" ? ".json" : formato == "E" ? ".csv" : ".txt";
    Comparar(QStringLiteral("expedicao_") + QString::fromStdString(formato) + extensao, Anexo(id));
  }
}

// The writer's rules, one layout per case over the first customer's reader rows: what a line
// holds, or the red line and nothing queued.
TEST_F(ArquivoExpedicaoTest, LayoutRulesAndRefusedFields) {
  const auto notas = NotasComLeitora();
  ASSERT_FALSE(notas.empty());
  const int id = notas.front().first;
  const struct {
    const char* caso;
    std::string formato;
    // Field, description and mask, in the order Layout stores them. For TEXTO_FIXO the third entry
    // is the text itself. The description becomes the heading in an E file and is quoted in the
    // refusal message.
    std::vector<std::array<std::string, 3>> campos;
    // The third box has no net weight: mask 0000,000 prints it as 0000,000, while 9990,000 leaves
    // one blank. For a weight of 18,250 the same masks give 0018,250 and 18,250. In the fixed kind
    // PICANHA, PECA has 13 characters and gets three blanks to fill its 16. Where the comma or
    // pipe would clash with the layout, the expected text shows a full stop or a blank instead.
    std::vector<std::string> linhas;  // the file's first lines, or empty for none
    // Looked for as part of a log line, so a case may give just the telling piece. Empty means
    // that the log is not checked.
    std::string vermelho;             // a red line that must appear
  } casos[] = {
      {"fixed width pads texts and keeps commas",
       "F",
       {{"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXXXXXXXX"}, {"PESO_LIQUIDO", "Peso", "0000,000"}, {"LOTE", "Lote", "XXXXXX"}},
       {"CORTE EMBALADO 10018,250L2401 ", "PICANHA, PECA   0036,500L2402 ", "CORTE EMBALADO 30000,000L2403 "},
       ""},
      {"null number under 9 is one blank",
       "F",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXX"}, {"PESO_LIQUIDO", "Peso", "9990,000"}},
       {"CX100118,250", "CX100236,500", "CX1003 "},
       ""},
      {"semicolons turn commas into full stops and blank fixed texts' separators",
       "P",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXX"}, {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXXXXXXXX"},
        {"TEXTO_FIXO", "Texto Fixo Origem", "UNIDADE;1"}},
       {"CX1001;CORTE EMBALADO 1;UNIDADE 1", "CX1002;PICANHA. PECA;UNIDADE 1", "CX1003;CORTE EMBALADO 3;UNIDADE 1"},
       ""},
      {"pipes in a fixed text become blanks",
       "I",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXX"}, {"TEXTO_FIXO", "Texto Fixo Marca", "BOI|DOURADO"}},
       {"CX1001|BOI DOURADO", "CX1002|BOI DOURADO", "CX1003|BOI DOURADO"},
       ""},
      {"commas separate and become full stops",
       "T",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXX"}, {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXXXXXXXX"}, {"ZEROS", "Zeros", "000"}},
       {"CX1001,CORTE EMBALADO 1,000", "CX1002,PICANHA. PECA,000", "CX1003,CORTE EMBALADO 3,000"},
       ""},
      {"semicolon file: decimal comma mask and a null number between separators",
       "E",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXX"}, {"PESO_BRUTO", "Peso Bruto", "9990,00"}, {"PESO_LIQUIDO", "Peso", "9990,000"},
        {"LOTE", "Lote", "XXXXXX"}},
       {"Caixa;Peso Bruto;Peso;Lote", "CX1001;1234,50;18,250;L2401", "CX1002;2469,00;36,500;L2402", "CX1003;3703,50; ;L2403"},
       ""},
      {"the thousands point and the decimal comma",
       "E",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXX"}, {"PESO_BRUTO", "Peso Bruto", "9.990,00"}},
       {"Caixa;Peso Bruto", "CX1001;1.234,50", "CX1002;2.469,00", "CX1003;3.703,50"},
       ""},
      {"a field that is not a column of the data",
       "P",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXX"}, {"NAO_EXISTE", "Nome", "XXXX"}},
       {},
       "Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado possui o campo 2 - "
       "Nome com problema de formato."},
      {"a hostile field",
       "P",
       {{"NUMERO_CAIXA FROM DUAL) TMP --", "Caixa", "XXXXXX"}},
       {},
       "o Layout configurado possui o campo 1 - Caixa com problema de formato."},
      {"a description that would leave its quotes",
       "P",
       {{"NUMERO_CAIXA", "Caixa\" FROM DUAL --", "XXXXXX"}},
       {},
       "com problema de formato."},
  };
  // All the cases share one open window, so whatever a case leaves behind has to be cleared at the
  // start of the next.
  Romaneio({id}, [&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      // Without this, Anexo would find the file of an earlier case and a refused layout would seem
      // to have produced one.
      Exec("delete from tavro.notificacao_anexo");
      Layout(id, c.formato, c.campos);
      // Keeps a refusal logged by one case from satisfying the next, since several of them share
      // the same wording.
      f.RichProgresso->Lines()->Clear();
      f.enviarArquivoExpedicaoEmail(*f.selecionarNFe());
      const QStringList log = Log(f);
      const QByteArray arquivo = Anexo(id);
      if (c.linhas.empty()) {
        // A refused field must stop the whole file, not just drop its own column.
        EXPECT_TRUE(arquivo.isEmpty());
      } else {
        // A line end after the last row leaves an empty element, and there may be more rows than
        // the case lists, hence the check for at least as many lines.
        const QStringList linhas = QString::fromUtf8(arquivo).split("\r\n");
        ASSERT_GE(linhas.size(), int(c.linhas.size())) << arquivo.toStdString();
        for (size_t i = 0; i < c.linhas.size(); ++i) EXPECT_EQ(linhas[int(i)].toStdString(), c.linhas[i]) << i;
      }
      if (!c.vermelho.empty()) {
        bool achou = false;
        for (const QString& l : log) achou |= l.contains(QString::fromStdString(c.vermelho));
        EXPECT_TRUE(achou) << log.join("\n").toStdString();
      }
    }
  });
}

// An NF-e the readers did not ship gets no file; a customer without billing addresses gets
// its file built and not sent.
TEST_F(ArquivoExpedicaoTest, NoReaderRowsAndNoAddress) {
  const auto notas = NotasComLeitora();
  ASSERT_FALSE(notas.empty());
  const int com = notas.front().first;
  // An NF-e of the same romaneio that has an access key but no reader rows, so that it can be
  // ticked like the others.
  const int sem = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where sequencial_romaneio = 1 and "
                             "chave_acesso is not null and id_nota_fiscal not in (select id_nota_fiscal from "
                             "tavro_ven.expedicao_leitora)").asInt());
  // Stops when the demo has no such NF-e; the checks below would then have nothing to act on.
  ASSERT_GT(sem, 0);
  // Gives this customer a valid layout and turns the sending on, leaving the missing reader rows
  // as the reason for having no file.
  Layout(sem, "P", {{{"NUMERO_CAIXA", "Caixa", "XXXXXX"}}});
  Romaneio({sem}, [&](TF_eDoc& f) {
    f.enviarArquivoExpedicaoEmail(*f.selecionarNFe());
    EXPECT_TRUE(Log(f).contains("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por Leitora "
                                "para envio do Arquivo por E-mail!"))
        << Log(f).join("\n").toStdString();
  });
  const std::string numero =
      Scalar("select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(com)).asText();
  // Removes just the billing addresses; the reader rows and the customer's own layout stay, so the
  // sending gets as far as looking for a recipient.
  Exec("delete from tavro_ven.entidade_email where tipo_mail = 'FA' and id_entidade = (select id_entidade_dest from "
       "tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(com) + ")");
  Romaneio({com}, [&](TF_eDoc& f) {
    f.enviarArquivoExpedicaoEmail(*f.selecionarNFe());
    EXPECT_TRUE(Log(f).contains(QString::fromStdString(
        "Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do documento " + numero + "!")))
        << Log(f).join("\n").toStdString();
    // The closing line must be missing, because it would tell the user that the file had gone out.
    EXPECT_FALSE(Log(f).contains("Envio de email com o Layout da Expedição finalizado."));
  });
  // No attachment may remain for this NF-e, since a queued file without a recipient could not be
  // delivered.
  EXPECT_TRUE(Anexo(com).isEmpty());
}

}  // namespace
