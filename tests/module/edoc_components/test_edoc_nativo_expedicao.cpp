// The components manager opened on shipping lists (key 14, as the suite's shipping-list screen
// calls it): the carrier e-mail of the lists of the authorised invoices, one per ten invoices
// and carrier address with the selected invoices' XML and DANFE, and the customers' shipping
// files in their layouts; both queued in the suite's notifications by "Envia" and by
// "Reenvia Email".
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "NativoFixture.h"
#include "module/edoc_control/U_ArquivoExpedicao.h"
#include "platform/data/DBTables.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ui::testing::ModalScript;

// Built on the first call and reused by the tests of this process. The directory is constructed
// before the certificates and destroyed after them, so the generated files are there for as long
// as anything can ask for their paths.
const fakesefaz::Pki& PkiExpedicao() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("expedicao-A1"));
  return p;
}

// Finds the golden folder beside this source file. A relative __FILE__ is resolved from the parent
// of the program's folder; an absolute one is returned unchanged by QDir::filePath. With the
// program in /r/build/bin and __FILE__ as ../tests/x.cpp, the folder is /r/tests/golden.
QString Golden(const QString& nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + nome);
}

// TAVRO_GOLDEN_DUMP=1 writes the file instead of comparing.
void Comparar(const QString& nome, const QByteArray& bytes) {
  QFile f(Golden(nome));
  // Being set is enough, whatever the value, so 0 writes the file as well. In this mode nothing is
  // compared and the test passes if the file can be written; the golden folder must already exist,
  // since QFile does not create it.
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return;
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
  EXPECT_EQ(bytes.toStdString(), f.readAll().toStdString()) << nome.toStdString();
}

// The rows of a query, each column as text.
std::vector<std::vector<std::string>> Linhas(const QString& sql) {
  // Columns keep the order of the select list, and the tests address them by position, so a change
  // in a query's list has to be followed in the indexes that read it.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  q.Open();
  std::vector<std::vector<std::string>> r;
  for (; !q.Eof(); q.Next()) {
    std::vector<std::string> l;
    for (int i = 0; i < q.FieldCount(); ++i) l.push_back(q.Fields()[i]->AsString().toStdString());
    r.push_back(l);
  }
  return r;
}

// The search goes on one character after the last hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". The parts looked for here cannot overlap themselves. `parte` must not be empty,
// as an empty text matches at every position.
int Ocorrencias(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// A test opens the manager on its lists through Romaneio, ticks rows with Marcar and presses a
// button or calls a send method; the outcome is then read back from the notification tables by
// Transportadora, Anexos and Arquivo. Process 9 marks the carrier e-mails and process 7 the
// customers' shipping files.
class ExpedicaoNativoTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiExpedicao(); }

  // The shipping-list entry on `romaneios`, as the suite's screen opens it.
  void Romaneio(std::initializer_list<int> romaneios, std::function<void(TF_eDoc_Nativo&)> passo) {
    // The lists reach the manager through rows under key 14. Earlier ones are removed first, so
    // that a second opening in the same test shows just the lists it names.
    Exec("delete from tavro.clausula_in where chave = 14");
    for (int r : romaneios) Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(r) + ")");
    bool aberto = false;
    // The step is copied into the script, while `aberto` is captured by reference; that holds
    // because the script runs inside gerenciarRomaneio, before this function returns.
    ModalScript::push("F_eDoc_Nativo", [&aberto, passo](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc_Nativo&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    // Handles the events left over from closing the manager before the test goes on, as a test may
    // open it again.
    QCoreApplication::processEvents();
    // Guards the tests against a manager that did not open: the expectations inside the step would
    // then not have run at all.
    EXPECT_TRUE(aberto);
  }
  // The rows of these invoice numbers ticked, the others not.
  static void Marcar(TF_eDoc_Nativo& f, const std::vector<int>& numeros) {
    // Walks the whole list and writes 1 or 0 into each row, so ticks from before are cleared. With
    // three numbers on a list of twelve, three rows get 1 and nine get 0; a number that is not on
    // the list has no effect. The cursor ends on the first row.
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      const int n = f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger();
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetValue(Variant(std::find(numeros.begin(), numeros.end(), n) != numeros.end() ? 1 : 0));
      f.Q_Romaneio->Post();
    }
    f.Q_Romaneio->First();
  }
  static QStringList Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList(); }
  // Text and colour share the line index, so the red lines can be picked out by walking both
  // together.
  static QStringList Vermelhas(TF_eDoc_Nativo& f) {
    QStringList r;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i)
      if (f.RichProgresso->LineColor(i) == clRed) r << f.RichProgresso->Lines()->Strings(i);
    return r;
  }
  std::string Chave(int numero) {
    return Scalar("select chave_acesso from tavro_nfe.nota_fiscal where codigo_empresa = 2 and numero_documento = " +
                  std::to_string(numero)).asText();
  }
  int Id(int numero) {
    return int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where codigo_empresa = 2 and numero_documento = " +
                      std::to_string(numero)).asInt());
  }
  // The carrier e-mails in queue order: id, recipient, subject, message, attachments' names.
  std::vector<std::vector<std::string>> Transportadora() {
    // The tests read these columns by index, from 0 for the id to 11 for the number of
    // attachments; a new column belongs at the end. The order by id is the order of queueing,
    // which the tests use to tell groups and addresses apart.
    return Linhas(QStringLiteral(
        "select n.id_notificacao, n.destinatario, n.assunto, n.mensagem, n.remetente, n.chave, n.codigo_empresa, n.tipo, "
        "n.enviado, n.tabela, to_char(n.data_criacao, 'hh24:mi:ss'), "
        "(select count(*) from tavro.notificacao_anexo a where a.id_notificacao = n.id_notificacao) "
        "from tavro.notificacao n where n.id_processo_notificacao = 9 order by n.id_notificacao"));
  }
  // Sorted by name, so for one key the .pdf comes before the .xml, and expected lists have to be
  // written or sorted the same way.
  std::vector<std::string> Anexos(const std::string& id) {
    std::vector<std::string> r;
    for (const auto& l : Linhas(QString::fromStdString("select nome_arquivo from tavro.notificacao_anexo where id_notificacao = " +
                                                        id + " order by nome_arquivo")))
      r.push_back(l[0]);
    return r;
  }
  // The shipping file queued for an invoice (its bytes), empty when none.
  QByteArray Arquivo(int id) {
    // The aggregate makes the query return exactly one row even when nothing was queued; its value
    // is then NULL and becomes an empty array. The notification's key is the document id as text,
    // hence the quotes.
    const sqlengine::Value v = Scalar("select max(a.anexo) from tavro.notificacao_anexo a, tavro.notificacao n where "
                                      "a.id_notificacao = n.id_notificacao and n.id_processo_notificacao = 7 and n.chave = '" +
                                      std::to_string(id) + "'");
    return v.isNull() ? QByteArray() : QByteArray::fromStdString(v.asText());
  }
  // Files the runs left in the temporary folder.
  QStringList Temporarios() const {
    // Lists what matches the shipping files' prefix, so the XML and DANFE files that the carrier
    // e-mail leaves in the same folder do not count.
    return QDir(TF_eDoc_Nativo::GetNomeDiretorioTemp()).entryList({QStringLiteral("EXPEDICAO_NF*")}, QDir::Files);
  }
  // A layout of these fields for the customer of the invoice.
  void Layout(int numero, const std::string& formato, const std::vector<std::array<std::string, 3>>& campos) {
    // Fixed layout id 990 is rebuilt on each call, so a test can go through many layouts in turn.
    // The fields are deleted before the layout they refer to.
    Exec("delete from tavro_ven.layout_exp_rec_campos where id_layout_arquivo_exp_rec = 990");
    Exec("delete from tavro_ven.layout_arquivo_exp_rec where id_layout_arquivo_exp_rec = 990");
    Exec("insert into tavro_ven.layout_arquivo_exp_rec (id_layout_arquivo_exp_rec, descricao, formato, ativo, expedicao) "
         "values (990, 'TESTE', '" + formato + "', 1, 1)");
    int ordem = 0;
    // Positions run from 1 in the order given, which is the number the refusal messages quote as
    // "campo 2". The values are bound and not pasted, because some cases hold quotes and pieces of
    // SQL that must arrive in the table as they are.
    for (const auto& c : campos) {
      sqlengine::Binds b;
      b.set("C", sqlengine::Value::text(c[0]));
      b.set("D", sqlengine::Value::text(c[1]));
      b.set("F", sqlengine::Value::text(c[2]));
      Exec("insert into tavro_ven.layout_exp_rec_campos (id_layout_arquivo_exp_rec, ordem, campo, descricao, formato) "
           "values (990, " + std::to_string(++ordem) + ", :c, :d, :f)", b);
    }
    // Switches the file by e-mail on for the invoice's customer and points that customer at layout
    // 990; this stays so for the rest of the test.
    Exec("update tavro_fin.cliente set enviar_arquivo_expedicao_email = 1, id_layout_arquivo_exp_rec = 990 where "
         "id_entidade = (select id_entidade_dest from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(Id(numero)) +
         ")");
  }
};

// ---------------------------------------------------------------- the carrier e-mail

// "Envia" on list 7104 of twelve invoices with three authorised ones ticked: the send refuses
// them (none in typing) and the carrier e-mail follows: per carrier address one e-mail of ten
// invoices ending in "CONTINUE..." and one of the last two; only the three carry their XML and
// DANFE; the texts' placeholders are replaced whatever their case.
TEST_F(ExpedicaoNativoTest, EnviaOfTheListOfTwelveQueuesTwoEmailsPerCarrierAddressWithTheSelectedInvoicesFiles) {
  // Copied out of the step, since the progress box goes away with the manager.
  QStringList log;
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.Q_Romaneio->RecordCount(), 12);
    Marcar(f, {8801, 8802, 8803});
    ui.expectBox(QRegularExpression(QStringLiteral("^Atenção! Somente é permitido enviar NFe em Digitação!")), mrOk);
    ui::testing::click(*f.btnEnvia);
    log = Log(f);
  });
  // No answer is left over, so the refusal box really was shown.
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_TRUE(log.contains("Enviando e-mail para Transportadora ...")) << log.join("\n").toStdString();
  // Twelve invoices make two groups, ten and two, and two addresses make that four e-mails, yet
  // the log has two lines.
  EXPECT_EQ(log.count("E-mail do Romaneio (7104) enviado para Transportadora (710101)."), 2) << log.join("\n").toStdString();
  EXPECT_TRUE(log.contains("Envio de email para Transportadora finalizado."));

  const auto emails = Transportadora();
  ASSERT_EQ(emails.size(), 4u);
  const std::string empresa = Scalar("select razao_social from tavro_fis.empresa where codigo_empresa = 2").asText();
  // Each group to the first address, then to the second.
  const std::vector<std::string> destinos{"carga1@transp710101-demo.com.br", "carga2@transp710101-demo.com.br",
                                          "carga1@transp710101-demo.com.br", "carga2@transp710101-demo.com.br"};
  for (size_t i = 0; i < emails.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& e = emails[i];
    // The queue goes group by group and, within a group, address by address: positions 0 and 1
    // hold the first ten invoices, 2 and 3 the remaining two.
    const bool primeiro = i < 2;
    EXPECT_EQ(e[1], destinos[i]);
    EXPECT_EQ(e[2], "Carga 7104 - " + empresa);
    EXPECT_NE(e[3].find("Prezada Transportes Avisados Ltda,\r\nseguem as notas da carga 7104, veículo RST5F67:"),
              std::string::npos)
        << e[3];
    // The leading blanks are part of the searched text, so just the line that opens an invoice's
    // block is counted.
    EXPECT_EQ(Ocorrencias(e[3], "     Nota: "), primeiro ? 10 : 2);
    EXPECT_EQ(Ocorrencias(e[3], "CONTINUE..."), primeiro ? 1 : 0);
    EXPECT_EQ(e[3].find("<"), std::string::npos) << "every placeholder replaced";
    EXPECT_EQ(e[4], Scalar("select mail_faturamento_saida from tavro_fis.empresa where codigo_empresa = 2").asText());
    EXPECT_EQ(e[6], "2");
    EXPECT_EQ(e[7], "E");
    EXPECT_EQ(e[8], "0");
    EXPECT_EQ(e[9], "TAVRO_NFE.NOTA_FISCAL");
    EXPECT_EQ(e[10], "00:00:00") << "the carrier e-mail is dated by the day";
    // The selection's last invoice is the notifications' document.
    EXPECT_EQ(e[5], std::to_string(Id(8803)));
    // Three ticked invoices with two files each give six names, expected in the first group alone.
    // They are sorted because Anexos returns them by name.
    std::vector<std::string> esperados;
    if (primeiro)
      for (int n : {8801, 8802, 8803}) esperados.insert(esperados.end(), {Chave(n) + ".pdf", Chave(n) + ".xml"});
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(Anexos(e[0]), esperados);
  }
  // The first e-mail lists the invoices in number order, each block as the carrier reads it.
  const std::string& m = emails[0][3];
  // The first ten numbers, 8801 to 8810, share this e-mail; 8811 and 8812 have to turn up in the
  // next group's.
  EXPECT_LT(m.find("     Nota: 8801\r\n"), m.find("     Nota: 8810\r\n"));
  EXPECT_EQ(m.find("     Nota: 8811"), std::string::npos);
  EXPECT_NE(m.find("     Chave de Acesso: " + Chave(8801) + "\r\n     Peso Bruto: "), std::string::npos);
  EXPECT_NE(emails[2][3].find("     Nota: 8811\r\n"), std::string::npos);
  EXPECT_NE(emails[2][3].find("     Nota: 8812\r\n"), std::string::npos);
  // The attachment is the stored XML itself.
  EXPECT_EQ(Scalar("select max(a.anexo) from tavro.notificacao_anexo a where a.id_notificacao = " + emails[0][0] +
                   " and a.nome_arquivo = '" + Chave(8801) + ".xml'").asText(),
            Scalar("select arquivo_nfe from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(Id(8801))).asText());
}

// "Envia" of a typed invoice on the list: the authority authorises it, and the carrier e-mail
// that follows carries the XML it stored and its DANFE.
TEST_F(ExpedicaoNativoTest, EnviaAuthorisesATypedInvoiceOfTheListAndTheCarrierGetsItsFiles) {
  // An invoice that is not on the list in the demo data is moved onto it, in the document and in
  // its outgoing invoice, which is created if there is none.
  const int venda = Id(8204);
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 7104 where id_nota_fiscal = " + std::to_string(venda));
  if (Scalar("select count(*) from tavro_mat.nota_saida where id_nota_fiscal = " + std::to_string(venda)).asInt() == 0)
    Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, data_emissao, "
         "sequencial_romaneio, id_nota_fiscal) values (719990, 2, 8204, '1', sysdate, 7104, " + std::to_string(venda) + ")");
  else
    Exec("update tavro_mat.nota_saida set sequencial_romaneio = 7104 where id_nota_fiscal = " + std::to_string(venda));
  // Charged by card: no slip to issue after the send.
  Exec("update tavro_mat.nota_saida set id_especie_cobranca = 710902 where id_nota_fiscal = " + std::to_string(venda));
  // The order behind the invoice gets the same kind of charge, so the two do not disagree on how
  // it is paid.
  Exec("update tavro_ven.pedido set id_especie_cobranca = 710902 where sequencial_pedido in (select sequencial_pedido from "
       "tavro_mat.nota_saida where id_nota_fiscal = " + std::to_string(venda) + ")");
  // Confirms the starting state, so that the 'A' found after the manager closes can be put down to
  // this send.
  ASSERT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(venda)).asText(), "D");
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {8204});
    ui::testing::click(*f.btnEnvia);
    EXPECT_TRUE(Log(f).contains("E-mail do Romaneio (7104) enviado para Transportadora (710101).")) << Log(f).join("\n").toStdString();
  });
  EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(venda)).asText(), "A");
  const auto emails = Transportadora();
  // Thirteen invoices split into ten and three, times two addresses. Invoice 8204 has the lowest
  // number, so it lands in the first group, and its files are expected on the first two e-mails.
  ASSERT_EQ(emails.size(), 4u) << "thirteen invoices: ten and three, to each address";
  const std::string chave = Chave(8204);
  for (size_t i = 0; i < emails.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Anexos(emails[i][0]), i < 2 ? (std::vector<std::string>{chave + ".pdf", chave + ".xml"}) : std::vector<std::string>{});
    EXPECT_EQ(emails[i][5], std::to_string(venda)) << "the selection's last invoice";
  }
  EXPECT_EQ(Scalar("select max(a.anexo) from tavro.notificacao_anexo a where a.id_notificacao = " + emails[0][0] +
                   " and a.nome_arquivo = '" + chave + ".xml'").asText(),
            Scalar("select arquivo_nfe from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(venda)).asText());
  // A PDF file starts with these five bytes, so this tells a real document from an empty or
  // foreign attachment without comparing its content.
  EXPECT_EQ(Scalar("select substr(max(a.anexo), 1, 5) from tavro.notificacao_anexo a where a.id_notificacao = " + emails[0][0] +
                   " and a.nome_arquivo = '" + chave + ".pdf'").asText(),
            "%PDF-");
}

// "Reenvia Email" on the tab, the NF-e e-mail declined: the carrier e-mail is queued as after a
// send; two lists of the same carrier go the higher number first.
TEST_F(ExpedicaoNativoTest, ReenviaEmailQueuesTheCarrierEmailAndTwoListsGoTheHigherFirst) {
  Romaneio({7104, 7105}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {8801, 8813});
    // Declining the NF-e e-mail must not stop the carrier's: the test depends on the button going
    // on after "no".
    ui.expectBox(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), mrNo);
    ui::testing::click(*f.btnReenvia);
    const QStringList log = Log(f);
    // indexOf gives the first line of each list, so the comparison holds although list 7104 is
    // logged more than once. That both lists were sent at all is settled by the e-mail count
    // below.
    EXPECT_LT(log.indexOf("E-mail do Romaneio (7105) enviado para Transportadora (710101)."),
              log.indexOf("E-mail do Romaneio (7104) enviado para Transportadora (710101)."))
        << log.join("\n").toStdString();
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  const auto emails = Transportadora();
  // List 7105 makes one group and list 7104 two, each for two addresses: 2 + 4 = 6.
  ASSERT_EQ(emails.size(), 6u);
  std::vector<std::string> assuntos;
  // Ten characters cover "Carga 7105", the word, the blank and the four-digit list number, and
  // leave the company's name out.
  for (const auto& e : emails) assuntos.push_back(e[2].substr(0, 10));
  EXPECT_EQ(assuntos, (std::vector<std::string>{"Carga 7105", "Carga 7105", "Carga 7104", "Carga 7104", "Carga 7104",
                                                "Carga 7104"}));
  // Positions 0, 2 and 4 are the first e-mail of each group: the one of 7105, the ten of 7104 with
  // invoice 8801, and the last two of 7104, in which nothing was ticked.
  EXPECT_EQ(Anexos(emails[0][0]), (std::vector<std::string>{Chave(8813) + ".pdf", Chave(8813) + ".xml"}));
  EXPECT_EQ(Anexos(emails[2][0]), (std::vector<std::string>{Chave(8801) + ".pdf", Chave(8801) + ".xml"}));
  EXPECT_TRUE(Anexos(emails[4][0]).empty());
}

// An invoice whose DANFE cannot be made takes its group's e-mails with it, address by address,
// and the other group goes; a key that is no key names its files by its digits alone, inside the
// temporary folder.
TEST_F(ExpedicaoNativoTest, AFailedAttachmentQueuesNothingOfItsEmailAndFilesAreNamedByTheKeysDigits) {
  // Text that is not XML makes the DANFE of 8801 impossible while the invoice still counts as
  // authorised, so the failure comes when the attachments are made and not at the selection.
  Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = 'sem xml' where codigo_empresa = 2 and numero_documento = 8801");
  // Read before the update, since Chave looks the value up again. Six characters of "../../" and
  // 38 digits make 44, the length of a normal key, so the altered value differs in its content and
  // not in its size.
  const std::string chave = Chave(8813).substr(0, 38);
  Exec("update tavro_nfe.nota_fiscal set chave_acesso = '../../" + chave + "' where codigo_empresa = 2 and numero_documento = 8813");
  Romaneio({7104, 7105}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {8801, 8813});
    ui.expectBox(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), mrNo);
    ui::testing::click(*f.btnReenvia);
    // One error per address: the group with 8801 fails for both.
    EXPECT_EQ(Log(f).count("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"), 2)
        << Log(f).join("\n").toStdString();
  });
  std::vector<std::string> assuntos;
  for (const auto& e : Transportadora()) assuntos.push_back(e[2].substr(0, 10) + " " + std::to_string(Ocorrencias(e[3], "Nota: ")));
  // The group of ten is gone from list 7104, and what remains of it is the group of two. List 7105
  // comes through complete, so a failed group stops neither its own list nor the other one.
  EXPECT_EQ(assuntos, (std::vector<std::string>{"Carga 7105 2", "Carga 7105 2", "Carga 7104 2", "Carga 7104 2"}));
  const auto emails = Transportadora();
  ASSERT_FALSE(emails.empty());
  EXPECT_EQ(Anexos(emails[0][0]), (std::vector<std::string>{chave + ".pdf", chave + ".xml"}));
  // The name is built from the digits, so the file lies in the temporary folder itself; the next
  // check looks two levels up, where the raw key would have led.
  EXPECT_TRUE(QFile::exists(TF_eDoc_Nativo::GetNomeDiretorioTemp() + QString::fromStdString(chave) + ".xml"));
  EXPECT_FALSE(QFile::exists(QDir(TF_eDoc_Nativo::GetNomeDiretorioTemp() + "../..").filePath(QString::fromStdString(chave) + ".xml")));
  // No attachment may be left without its notification, which would be the trace of an e-mail
  // taken back halfway.
  EXPECT_EQ(Scalar("select count(*) from tavro.notificacao_anexo a where not exists (select 1 from tavro.notificacao n "
                   "where n.id_notificacao = a.id_notificacao)").asInt(),
            0);
}

// A carrier without its text and one without an address give their lines and queue nothing; a
// selection without an authorised invoice queues and logs nothing.
TEST_F(ExpedicaoNativoTest, CarrierWithoutTextOrAddressAndNoAuthorisedInvoice) {
  Romaneio({7106, 7107}, [&](TF_eDoc_Nativo& f) {
    // One invoice from each list, so that both carriers are reached in a single pass and the
    // problem of the first does not hide that of the second.
    Marcar(f, {8815, 8816});
    ui.expectBox(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), mrNo);
    ui::testing::click(*f.btnReenvia);
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("Texto de E-mail da Transportadora (710102) não configurado!")) << log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("Nenhum e-mail da Transportadora (710103) configurado!")) << log.join("\n").toStdString();
  });
  EXPECT_TRUE(Transportadora().empty());

  // The only ticked invoice stops being authorised, which leaves the carrier e-mail without
  // anything to start from.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'C' where codigo_empresa = 2 and numero_documento = 8801");
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {8801});
    // Emptied so that the loop below judges just the lines written by the click.
    f.RichProgresso->Lines()->Clear();
    ui.expectBox(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), mrNo);
    ui::testing::click(*f.btnReenvia);
    for (const QString& l : Log(f)) EXPECT_FALSE(l.contains("Transportadora")) << l.toStdString();
  });
  EXPECT_TRUE(Transportadora().empty());
}

// ---------------------------------------------------------------- the customers' shipping files

// The six customers of list 7104, one kind each, in one pass: each file equals its golden file,
// is queued once per billing address under its name with the company's text, and leaves the
// temporary folder.
TEST_F(ExpedicaoNativoTest, EachKindsFileInOnePassEqualsItsGoldenFile) {
  // One invoice for each kind of layout; the list is used both to tick the rows and to check the
  // files afterwards.
  const std::vector<int> numeros{8801, 8802, 8803, 8804, 8805, 8806};
  QStringList log;
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, numeros);
    ui.expectBox(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), mrNo);
    ui::testing::click(*f.btnReenvia);
    log = Log(f);
    EXPECT_TRUE(Vermelhas(f).isEmpty()) << Vermelhas(f).join("\n").toStdString();
  });
  EXPECT_TRUE(log.contains("Configurando Layout Da Expedição para envio de email..."));
  EXPECT_TRUE(log.contains("Envio de email com o Layout da Expedição finalizado.")) << log.join("\n").toStdString();
  for (int numero : numeros) {
    // The kind is read through the invoice's customer and that customer's layout instead of being
    // assumed from the number, so the golden file follows the data.
    const std::string formato =
        Scalar("select l.formato from tavro_nfe.nota_fiscal n, tavro_fin.cliente c, tavro_ven.layout_arquivo_exp_rec l "
               "where n.id_nota_fiscal = " + std::to_string(Id(numero)) +
               " and c.id_entidade = n.id_entidade_dest and l.id_layout_arquivo_exp_rec = c.id_layout_arquivo_exp_rec")
            .asText();
    SCOPED_TRACE(formato);
    // "J" gives .json, "E" gives .csv and the other kinds .txt; the same extension is expected in
    // the golden name and in the attachment's.
    const QString extensao = formato == "J" ? ".json" : formato == "E" ? ".csv" : ".txt";
    Comparar(QStringLiteral("expedicao_nativo_") + QString::fromStdString(formato) + extensao, Arquivo(Id(numero)));
    const auto linhas = Linhas(QString::fromStdString(
        "select n.destinatario, n.assunto, n.mensagem, a.nome_arquivo, n.codigo_empresa from tavro.notificacao n, "
        "tavro.notificacao_anexo a where a.id_notificacao = n.id_notificacao and n.id_processo_notificacao = 7 and n.chave = '" +
        std::to_string(Id(numero)) + "'"));
    // The query joins notifications with attachments, so a single row means one e-mail with one
    // file. The check stops the test because the lines below read that row.
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0][0], "edi-" + formato + "@cliente-componentes-demo.com.br");
    EXPECT_EQ(linhas[0][3], "EXPEDICAO_NF" + std::to_string(numero) + extensao.toStdString());
    EXPECT_EQ(linhas[0][4], "2");
  }
  EXPECT_TRUE(Temporarios().isEmpty()) << Temporarios().join(",").toStdString();
}

// The writer's edge cases, one layout per case over invoice 8801's two boxes (the second's net
// weight is empty): the file's lines, or the red line and nothing queued.
TEST_F(ExpedicaoNativoTest, LayoutEdgeCases) {
  // The earliest production date of the invoice, taken from the database so that the expected
  // lines follow the data. As yyyymmdd it can be cut up for other masks: 20310405 gives 05.04.31
  // in the "dd.mm.yy" case.
  const std::string hoje = Scalar("select to_char(min(e.data_producao), 'yyyymmdd') from tavro_ven.expedicao_leitora e, "
                                  "tavro_nfe.nota_fiscal n where e.id_nota_fiscal = n.id_nota_fiscal and n.codigo_empresa = 2 "
                                  "and n.numero_documento = 8801").asText();
  // Worked values for the masks: 21.5 under "9990,000" is 21,500, under "0000,000" it is 0021,500,
  // and a missing weight is a blank or 0000,000. Ten X's in "F" turn LC2601 into the same text
  // with four blanks and cut a product name after ten characters, so the next field follows
  // without a separator; in "E" the cut text loses its trailing blanks.
  const struct {
    const char* caso;
    std::string formato;
    // Column, caption and mask, in the order in which Layout stores them. For TEXTO_FIXO the third
    // entry is no mask but the text to be written.
    std::vector<std::array<std::string, 3>> campos;
    std::vector<std::string> linhas;  // the file's first lines; empty: no file
    std::string vermelho;             // a red line that must appear
  } casos[] = {
      {"a separator in a fixed text of P becomes a blank",
       "P",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXX"}, {"TEXTO_FIXO", "Texto Fixo Origem", "UNIDADE;2"}},
       {"CP88011;UNIDADE 2", "CP88012;UNIDADE 2"},
       ""},
      {"and a vertical bar in one of I",
       "I",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXX"}, {"TEXTO_FIXO", "Texto Fixo Marca", "BOI|DOURADO"}},
       {"CP88011|BOI DOURADO", "CP88012|BOI DOURADO"},
       ""},
      {"a NULL number is a blank under a 9 mask and the zero under a 0 mask",
       "P",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXX"}, {"PESO_LIQUIDO", "Peso", "9990,000"}, {"PESO_LIQUIDO", "Peso Zero", "0000,000"}},
       {"CP88011;21,500;0021,500", "CP88012; ;0000,000"},
       ""},
      {"and under a 9 mask past the first field of T too",
       "T",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXX"}, {"PESO_LIQUIDO", "Peso", "9990.000"}},
       {"CP88011,21.500", "CP88012, "},
       ""},
      {"ten X's in F pad and cut to ten",
       "F",
       {{"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXX"}, {"LOTE", "Lote", "XXXXXXXXXX"}},
       {"FRALDINHA,LC2601    ", "CONTRA FILLC2602    "},
       ""},
      {"in E cut and trimmed",
       "E",
       {{"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXX"}, {"LOTE", "Lote", "XXXXXXXXXX"}},
       {"Produto;Lote", "FRALDINHA,;LC2601", "CONTRA FIL;LC2602"},
       ""},
      {"as the first field of P and I cut and trimmed",
       "I",
       {{"LOTE", "Lote", "XXXXXXXXXX"}, {"NUMERO_CAIXA", "Caixa", "XXXXXXX"}},
       {"LC2601|CP88011", "LC2602|CP88012"},
       ""},
      {"a date is rewritten with the mask, the first field of T too",
       "T",
       {{"DATA_PRODUCAO", "Data Producao", "yyyymmdd"}, {"NUMERO_CAIXA", "Caixa", "XXXXXXX"}},
       {hoje + ",CP88011", hoje + ",CP88012"},
       ""},
      {"and in F",
       "F",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXX"}, {"DATA_PRODUCAO", "Data Producao", "dd.mm.yy"}},
       {"CP88011" + hoje.substr(6, 2) + "." + hoje.substr(4, 2) + "." + hoje.substr(2, 2)},
       ""},
      {"JSON: numbers as numbers, a NULL one 0, names and texts escaped, dates rewritten",
       "J",
       {{"NUMERO_CAIXA", "Caixa \"CX\"", "XXXXXXX"}, {"PESO_LIQUIDO", "Peso", "9990,000"},
        {"DATA_PRODUCAO", "Data Producao", "yyyymmdd"}, {"TEXTO_FIXO", "Texto Fixo Nota", "A \"B\" \\ C"}},
       {"[{\"Caixa \\\"CX\\\"\":\"CP88011\",\"Peso\":21.5,\"Data Producao\":\"" + hoje +
        "\",\"Texto Fixo Nota\":\"A \\\"B\\\" \\\\ C\"},{\"Caixa \\\"CX\\\"\":\"CP88012\",\"Peso\":0,\"Data Producao\":\"" +
        hoje + "\",\"Texto Fixo Nota\":\"A \\\"B\\\" \\\\ C\"}]"},
       ""},
      {"a quoted name is one field: its quotes doubled in the statement",
       "E",
       {{"NUMERO_CAIXA", "Caixa\" FROM DUAL --", "XXXXXXX"}},
       {"Caixa\" FROM DUAL --", "CP88011", "CP88012"},
       ""},
      {"a field outside the catalogue is refused naming its position and name",
       "P",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXX"}, {"ID_NOTA_FISCAL", "Nota Interna", "XXXX"}},
       {},
       "Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado possui o campo 2 - "
       "Nota Interna com problema de formato. Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! O campo "
       "ID_NOTA_FISCAL não existe nos dados da Expedição."},
      {"and one that would change the statement",
       "P",
       {{"NUMERO_CAIXA FROM DUAL) TMP --", "Caixa", "XXXXXXX"}},
       {},
       "o Layout configurado possui o campo 1 - Caixa com problema de formato."},
      {"a time the database cannot read names its field",
       "P",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXX"}, {"LOTE", "Hora do Lote", "hh24:mi"}},
       {},
       "o Layout configurado possui o campo 2 - Hora do Lote com problema de formato."},
  };
  // The cases share one opening of the manager and its ticked row. That works because each of them
  // removes what was queued, replaces the layout and empties the log before it sends.
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {8801});
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      // Attachments go before the notifications they belong to. Without both deletions Arquivo
      // could return the file of the case before.
      Exec("delete from tavro.notificacao_anexo");
      Exec("delete from tavro.notificacao where id_processo_notificacao = 7");
      Layout(8801, c.formato, c.campos);
      f.RichProgresso->Lines()->Clear();
      // Called directly and not through a button, so no question has to be answered and no carrier
      // e-mail is mixed in.
      f.enviarArquivosExpedicao(f.selecionarNFe());
      const QByteArray arquivo = Arquivo(Id(8801));
      if (c.linhas.empty()) {
        EXPECT_TRUE(arquivo.isEmpty()) << arquivo.toStdString();
        EXPECT_EQ(Scalar("select count(*) from tavro.notificacao where id_processo_notificacao = 7").asInt(), 0);
      } else {
        const QStringList linhas = QString::fromUtf8(arquivo).split("\r\n");
        // Keeps the indexes below inside the list. More lines than expected are allowed: a case
        // may check the first lines alone, and a final line end adds an empty element after the
        // split.
        ASSERT_GE(linhas.size(), int(c.linhas.size())) << arquivo.toStdString();
        for (size_t i = 0; i < c.linhas.size(); ++i) EXPECT_EQ(linhas[int(i)].toStdString(), c.linhas[i]) << i;
      }
      if (!c.vermelho.empty()) {
        bool achou = false;
        // Compared by content, as some cases give just the middle of a longer message.
        for (const QString& l : Vermelhas(f)) achou |= l.contains(QString::fromStdString(c.vermelho));
        EXPECT_TRUE(achou) << Log(f).join("\n").toStdString();
      }
      // Holds for refused layouts as well, so an abandoned file is cleaned up just like a sent
      // one.
      EXPECT_TRUE(Temporarios().isEmpty());
    }
  });
}

// An invoice without shipping data, a customer without a billing address and a company without
// the shipping-file text: their red lines, nothing queued, no file left behind.
TEST_F(ExpedicaoNativoTest, NoDataNoAddressAndNoTextGiveTheirRedLines) {
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    // This invoice is on the list but has no boxes read, so no file can be made for it and the
    // closing line must be missing too.
    Marcar(f, {8807});
    f.enviarArquivosExpedicao(f.selecionarNFe());
    EXPECT_TRUE(Vermelhas(f).contains("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por "
                                      "Leitora para envio do Arquivo por E-mail!"))
        << Log(f).join("\n").toStdString();
    EXPECT_FALSE(Log(f).contains("Envio de email com o Layout da Expedição finalizado."));
  });
  EXPECT_TRUE(Arquivo(Id(8807)).isEmpty());

  // Removes the customer's addresses of every type, so nothing is left to fall back on.
  Exec("delete from tavro_ven.entidade_email where id_entidade = (select id_entidade_dest from tavro_nfe.nota_fiscal where "
       "id_nota_fiscal = " + std::to_string(Id(8801)) + ")");
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {8801});
    f.enviarArquivosExpedicao(f.selecionarNFe());
    EXPECT_TRUE(Vermelhas(f).contains("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento "
                                      "do documento 8801!"))
        << Log(f).join("\n").toStdString();
  });
  EXPECT_TRUE(Arquivo(Id(8801)).isEmpty());
  EXPECT_TRUE(Temporarios().isEmpty());

  // Invoice 8802 is used from here on because the customer of 8801 has lost its addresses above
  // and would stop at that message instead of at the missing text.
  Exec("update tavro_ven.parametros set id_auto_texto_exped_fat_email = null where codigo_empresa = 2");
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {8802});
    f.enviarArquivosExpedicao(f.selecionarNFe());
    EXPECT_TRUE(Vermelhas(f).contains("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi "
                                      "configurado! Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo "
                                      "Expedição!"))
        << Log(f).join("\n").toStdString();
    EXPECT_FALSE(Log(f).contains("Envio de email com o Layout da Expedição finalizado."));
  });
  // Covers the three openings together, whatever document a notification might have been queued
  // under.
  EXPECT_EQ(Scalar("select count(*) from tavro.notificacao where id_processo_notificacao = 7").asInt(), 0);
  EXPECT_TRUE(Temporarios().isEmpty());
}

// The shipping-file e-mail's subject and message take the order number in any case; its
// attachment failing leaves no e-mail behind.
TEST_F(ExpedicaoNativoTest, ShippingFileEmailTakesTheOrderNumberAndQueuesAllOrNothing) {
  const QString arquivo = QDir(TF_eDoc_Nativo::GetNomeDiretorioTemp()).filePath("EXPEDICAO_NF8801.txt");
  Romaneio({7104}, [&](TF_eDoc_Nativo& f) {
    // Puts the cursor on invoice 8803 while the call below names document 8801. The order number
    // 8803 expected in subject and message is in none of the arguments, so it shows that the text
    // is filled from the current row.
    ASSERT_TRUE(f.Q_Romaneio->Locate("NUMERO_DOCUMENTO", Variant(8803)));
    {
      // The inner block closes the file, and so writes its content out, before the method reads
      // it.
      QFile a(arquivo);
      ASSERT_TRUE(a.open(QIODevice::WriteOnly));
      a.write("CP88011\r\n");
    }
    f.enviarEmailArquivoExpedicao(arquivo, "edi@cliente.com.br", 2, "8801", "123");
    EXPECT_TRUE(f.vExisteAutoTexto);
    // With the file gone the second call fails on its attachment, after the first one has gone
    // through with the same path.
    QFile::remove(arquivo);
    f.enviarEmailArquivoExpedicao(arquivo, "edi@cliente.com.br", 2, "8801", "124");
    bool achou = false;
    // Compared by its beginning, since the cause of the failure follows in the same line.
    for (const QString& l : Vermelhas(f))
      achou |= l.startsWith("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ");
    EXPECT_TRUE(achou) << Log(f).join("\n").toStdString();
  });
  const auto linhas = Linhas(QStringLiteral(
      "select n.assunto, n.mensagem, n.remetente, n.destinatario, to_char(n.data_criacao, 'yyyymmdd'), "
      "(select count(*) from tavro.notificacao_anexo a where a.id_notificacao = n.id_notificacao) "
      "from tavro.notificacao n where n.id_processo_notificacao = 7 order by n.id_notificacao"));
  // Two calls, one row: it belongs to the first, and its single attachment is checked at the end.
  ASSERT_EQ(linhas.size(), 1u) << "the failed attachment takes its e-mail with it";
  EXPECT_EQ(linhas[0][0], "Arquivo da expedição do pedido 8803");
  EXPECT_EQ(linhas[0][1], "Segue o arquivo da expedição do pedido 8803.");
  EXPECT_EQ(linhas[0][2], "expedicao@boidourado.com.br");
  EXPECT_EQ(linhas[0][5], "1");
}

}  // namespace
