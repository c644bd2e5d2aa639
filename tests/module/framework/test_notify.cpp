// The notification composer and queue: the address check and the checks before sending as
// tables, the attachments and their size texts, the queue writer in code, and the composer
// driven as a user does on the demo installation, with the fault hook failing one file.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_Notify.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"

namespace {

using ui::testing::ModalScript;

TEST(ValidaEmail, EnderecosAceitosERecusados) {
  struct Caso {
    const char* email;
    bool aceito;
  };
  const Caso casos[] = {
      {"nfe@boidourado.com.br", true},
      {"a b@cliente.com", true},      // blanks are not refused
      {"a@b.com", false},             // fewer than 8 characters
      {"ab@c.com", true},             // exactly 8
      {"nfe@boidourado", false},      // no dot
      {"nfe@@boidourado.com", false}, // two "@"
      {"nfe@x@boidourado.com", false},
      {"nfe.@boidourado.com", false}, // dot before the "@"
      {"nfe@.boidourado.com", false}, // dot after the "@"
      {".nfe@boidourado.com", false},
      {"nfe@boidourado.com.", false},
      {"@nfeboidourado.com", false},
      {"joão@boidourado.com", false}, // accented letters
      {"nfe@boidourado.com;", false},
      {"nfe(1)@boidourado.com", false},
      {"nfe+1@boidourado.com", false},
      {"nfe@boidourado.com²", false},
      {"", false},
  };
  for (const Caso& c : casos) EXPECT_EQ(ValidaEmail(QString::fromUtf8(c.email)), c.aceito) << c.email;
}

// The tags are stored once in upper case and once in lower case and the text uses other mixes, so
// neither side may be compared literally. <nome> occurs twice to prove that the replacement does
// not stop at the first match.
TEST(Notificacao, VariaveisSubstituidasSemDiferencaDeCaixa) {
  TEntidade e;
  e.adicionarTag(QStringLiteral("<NOME>"), QStringLiteral("Açougue Bom Jardim"));
  e.adicionarTag(QStringLiteral("<titulo>"), QStringLiteral("123/1"));
  EXPECT_EQ(SubstituiVariavelMensagem(e.ListaTags, "Prezado <nome>, título <TITULO> de <Nome>."),
            "Prezado Açougue Bom Jardim, título 123/1 de Açougue Bom Jardim.");
  // A null tag list is valid input: the text comes back unchanged, with its tag still in it.
  EXPECT_EQ(SubstituiVariavelMensagem(nullptr, "sem <NOME>"), "sem <NOME>");
}

TEST(Notificacao, TamanhoDoArquivoEmTexto) {
  QTemporaryDir dir;
  struct Caso {
    qint64 bytes;  // -1: no file
    const char* texto;
  };
  // The unit changes only above a power of 1024, not at it: 1024 stays "1024 bytes" and 1048576
  // stays "1024 Kb", while one byte more gives "1 Kb" and "1 Mb". Two decimals with a comma are
  // kept and zeros dropped: 1500 / 1024 = 1.4648 gives "1,46", 1025 / 1024 = 1.00098 gives "1". A
  // missing file has size -1, which goes through the same formatting.
  const Caso casos[] = {
      {1500, "1,46 Kb"},       {1048576, "1024 Kb"},   {1048577, "1 Mb"},  {1024, "1024 bytes"},
      {1025, "1 Kb"},          {12, "12 bytes"},       {-1, "-1 bytes"},   {3221225472LL, "3 Gb"},
  };
  for (const Caso& c : casos) {
    // The size is part of the name, so every case gets its own file and the -1 case names one that
    // was not created.
    const QString caminho = dir.filePath(QStringLiteral("f%1.bin").arg(c.bytes));
    if (c.bytes >= 0) {
      QFile f(caminho);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_TRUE(f.resize(c.bytes));  // sparse: no disk used
    }
    EXPECT_EQ(getTamanhoArquivoFormatado(caminho), QString::fromUtf8(c.texto)) << c.bytes;
    EXPECT_EQ(TamanhoArquivoBytes(caminho), c.bytes);
  }
}

// ---------------------------------------------------------------- on the engine

class NotifyTest : public entrytest::ModuleTest {
protected:
  // The scripted box service is installed before the form is built, so a box raised from then on
  // is answered by the script instead of waiting for a person. The customers and addresses the
  // tests name come from the demo data.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Sync();
    db->setLogging(false);
    ui::SetBoxService(&ui.script());
    form.reset(new TF_Notify());
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    // The form is destroyed before the base class takes down what the form was built on, the
    // reverse of SetUp.
    form.reset();
    ModuleTest::TearDown();
  }

  // Writes the bytes into the test's temporary directory and returns the full path. The file is
  // closed when `f` goes out of scope, so the content is on disk before a caller uses the path; a
  // second call with the same name replaces the content. EXPECT is used because ASSERT cannot
  // stand in a function that returns a value.
  QString Arquivo(const QString& nome, const QByteArray& bytes) {
    const QString c = dir.filePath(nome);
    QFile f(c);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return c;
  }
  // Returns a bare pointer that the caller must place with an owner or in a list. An `entidade` of
  // 0 makes the attachment go to every recipient, another value only to the recipient with that
  // entity id. The file must already exist, since its size text is taken here.
  TAnexo* Anexo(const QString& caminho, double entidade) {
    auto* a = new TAnexo;
    a->nomeArquivo = QFileInfo(caminho).fileName();
    a->caminhoArquivo = caminho;
    a->tamanhoArquivo = getTamanhoArquivoFormatado(caminho);
    a->idEntidade = Variant(entidade);
    return a;
  }
  int64_t Conta(const std::string& sql) { return Scalar(sql).asInt(); }
  std::string Texto(const std::string& sql) { return Scalar(sql).asText(); }
  // The entity id is not the customer code. The composer's notifications carry the entity id in
  // `chave`, so the tests translate the code with this before they look for a row.
  int EntidadeDoCliente(int codigo) {
    return int(Conta("select id_entidade from tavro_fin.cliente where codigo_cliente = " + std::to_string(codigo)));
  }

  ui::testing::ScriptedUi ui;
  std::unique_ptr<TF_Notify> form;
  QTemporaryDir dir;
};

// One notification with every field the checks look at.
std::unique_ptr<TNotificacoes> Notificacao(const char* mensagem, const char* remetente, const char* assunto,
                                           const char* destinatario) {
  auto n = std::make_unique<TNotificacoes>();
  // The key and the name are fixed because the boxes quote them: the expected texts all end in "7
  // - Açougue Sol!".
  n->chave = Variant(7);
  n->nome = QStringLiteral("Açougue Sol");
  n->mensagem = QString::fromUtf8(mensagem);
  n->remetente = QString::fromUtf8(remetente);
  n->assunto = QString::fromUtf8(assunto);
  n->destinatario = QString::fromUtf8(destinatario);
  return n;
}

TEST_F(NotifyTest, ChecagensAntesDeEnviarUmaCaixaPorFalhaNaOrdem) {
  struct Caso {
    const char *mensagem, *remetente, *assunto, *destinatario;
    const char* caixa;  // nullptr: passes
  };
  // The rows follow the order of the checks: message, sender, subject, recipient, then each
  // address. A row is good up to the field under test and may be bad after it; the first has all
  // four fields blank and still gives one box, and the third has a recipient too short to pass but
  // is stopped at the subject. A single blank counts as empty. The recipient is a list split at
  // ";": a bad second address or a trailing ";" refuses it all, while blanks around the whole are
  // accepted.
  const Caso casos[] = {
      {" ", "", "", "", "É Necessário Informar uma Mensagem para a Entidade: 7 - Açougue Sol!"},
      {"Olá", " ", "", "", "É Necessário Informar o Remetente para a Entidade: 7 - Açougue Sol!"},
      {"Olá", "nfe@boidourado.com.br", "", "x@y.com", "É Necessário Informar o Assunto para a Entidade: 7 - Açougue Sol!"},
      {"Olá", "nfe@boidourado.com.br", "NF", " ", "É Necessário informar o Email para a Entidade: 7 - Açougue Sol!"},
      {"Olá", "nfe@boidourado.com.br", "NF", "a@cliente.com.br;b@cliente", "Email Inválido para a Entidade: 7 - Açougue Sol!"},
      {"Olá", "nfe@boidourado.com.br", "NF", "a@cliente.com.br;", "Email Inválido para a Entidade: 7 - Açougue Sol!"},
      {"Olá", "nfe@boidourado.com.br", "NF", " a@cliente.com.br;b@cliente.com.br ", nullptr},
  };
  for (const Caso& c : casos) {
    auto n = Notificacao(c.mensagem, c.remetente, c.assunto, c.destinatario);
    TStringList lista;
    // The list holds only the pointer; `n` keeps the ownership and is declared first, so it
    // outlives the list.
    lista.AddObject("7", n.get());
    if (c.caixa) ui.expectBox(QString::fromUtf8(c.caixa), mrOk);
    EXPECT_EQ(form->validarListaDeEmail(&lista), c.caixa == nullptr) << c.destinatario;
  }
  // Seven rows but six boxes: each refused row shows exactly one and the last row shows none.
  EXPECT_EQ(ui.boxes().size(), 6u);
}

TEST_F(NotifyTest, NotificarEmCodigoAnexosPorEntidadeEListaDeAnexos) {
  TStringList vazia;
  // An empty list counts as a failure, not as a success with nothing to do, and writes no row.
  EXPECT_FALSE(form->notificar(&vazia));
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao"), 0);

  const QString todos = Arquivo("danfe.pdf", "%PDF danfe");
  // The length is given explicitly because the content has a zero byte inside: 4 + 1 + 6 = 11
  // bytes. Without it the array would end at "%PDF" and the test could not tell whether binary
  // files are stored whole.
  const QString so5 = Arquivo("boleto 5.pdf", QByteArray("%PDF\0boleto", 11));
  // Owns the notifications for the whole test, since `lista` only points to them and is passed to
  // notificar twice.
  std::vector<std::unique_ptr<TNotificacoes>> donas;
  TStringList lista;
  for (int entidade : {5, 7}) {
    auto n = std::make_unique<TNotificacoes>();
    n->chave = Variant(100 + entidade);
    n->tabela = QStringLiteral("TAVRO_FIN.TITULO_RECEBER");
    n->remetente = QStringLiteral("cobranca@boidourado.com.br");
    n->destinatario = QStringLiteral("cliente%1@exemplo.com.br").arg(entidade);
    n->assunto = QStringLiteral("Boletos de <nome>");
    n->mensagem = QStringLiteral("Seguem: <LISTA_ANEXO>.");
    n->nome = QStringLiteral("Cliente %1").arg(entidade);
    n->codigoEmpresa = Variant(1);
    n->idProcesso = Variant(1);
    n->Entidade->idEntidade = Variant(entidade);
    n->Entidade->adicionarTag(QStringLiteral("<NOME>"), QStringLiteral("Cliente %1").arg(entidade));
    // The tag is registered with an empty value and the writer fills it per recipient with the
    // names of the files that recipient gets, joined by "; ".
    n->Entidade->adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QString());
    // Both notifications carry both files, and the writer filters them by entity: danfe.pdf (0)
    // goes to 5 and 7, "boleto 5.pdf" (5) only to entity 5. A new pair is made for each
    // notification, so no attachment object is shared between two lists.
    for (auto* a : {Anexo(todos, 0), Anexo(so5, 5)}) n->ListaAnexos->AddObject(a->nomeArquivo.AsString(), a);
    lista.AddObject(QString::number(100 + entidade), n.get());
    donas.push_back(std::move(n));
  }
  EXPECT_TRUE(form->notificar(&lista));
  EXPECT_TRUE(form->naoEnfileirados.isEmpty());

  // Joining ten columns into one text checks the whole row in a single comparison. The subject and
  // the message are stored with their tags already replaced.
  EXPECT_EQ(Texto("select assunto || '|' || mensagem || '|' || destinatario || '|' || tabela || '|' || chave || '|' || "
                  "enviado || '|' || tipo || '|' || usuario_criacao || '|' || codigo_empresa || '|' || "
                  "id_processo_notificacao from tavro.notificacao where chave = '105'"),
            "Boletos de Cliente 5|Seguem: danfe.pdf; boleto 5.pdf.|cliente5@exemplo.com.br|TAVRO_FIN.TITULO_RECEBER|105|"
            "0|E|TAVRO|1|1");
  EXPECT_EQ(Texto("select mensagem from tavro.notificacao where chave = '107'"), "Seguem: danfe.pdf.");
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao where data_criacao is null"), 0);
  // Two files for 105 and one for 107.
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao_anexo"), 3);
  EXPECT_EQ(Scalar("select a.anexo from tavro.notificacao_anexo a, tavro.notificacao n where a.id_notificacao = "
                   "n.id_notificacao and n.chave = '105' and a.nome_arquivo = 'boleto 5.pdf'"),
            sqlengine::Value::blob(std::string("%PDF\0boleto", 11)));

  // A file that cannot be read queues nothing for that recipient; the next one goes on.
  QFile::remove(so5);
  ui.expectBox(QRegularExpression("^Erro ao gerar Notificação\\. Erro: Não foi possível ler o arquivo .*boleto 5\\.pdf"),
               mrOk);
  EXPECT_FALSE(form->notificar(&lista));
  // A recipient that failed is reported as key and name, so that the user can recognise it.
  EXPECT_EQ(form->naoEnfileirados, QStringList{"105 - Cliente 5"});
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao"), 3);
  // Only 107 was added, with its danfe.pdf: 2 + 1 notifications and 3 + 1 files. The danfe.pdf of
  // 105 could still be read, yet it left no row, so a notification and its files are stored
  // together or not at all.
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao_anexo"), 4);
}

// Inside the caller's transaction a notification whose file fails is taken back alone: the
// caller's commit stores the one queued and not the one reported as not queued.
TEST_F(NotifyTest, DentroDaTransacaoDoChamadorFalhaNoArquivoNaoFicaNaFila) {
  const QString arquivo = Arquivo("danfe.pdf", "%PDF danfe");
  std::vector<std::unique_ptr<TNotificacoes>> donas;
  TStringList lista;
  for (int entidade : {5, 7}) {
    auto n = Notificacao("Segue o DANFE.", "nfe@boidourado.com.br", "DANFE", "cliente@exemplo.com.br");
    n->chave = Variant(100 + entidade);
    n->tabela = QStringLiteral("TAVRO_MAT.NOTA_ENTRADA");
    n->codigoEmpresa = Variant(1);
    n->Entidade->idEntidade = Variant(entidade);
    TAnexo* a = Anexo(arquivo, 0);
    n->ListaAnexos->AddObject(a->nomeArquivo.AsString(), a);
    lista.AddObject(QString::number(100 + entidade), n.get());
    donas.push_back(std::move(n));
  }
  TDatabase* banco = DataModule_Library->Database1;
  // The test plays the caller that already has a transaction open, so notificar may not undo a
  // failure by rolling back the whole transaction.
  banco->StartTransaction();
  int anexos = 0;
  // The counter moves only for statements that insert an attachment, because && skips it for the
  // others. The first such insert belongs to 105, so its notification row has already been written
  // when the error comes and must be withdrawn. The search is case-sensitive and depends on the
  // writer's upper-case SQL.
  db->setFaultHook([&anexos](const std::string& sql, int64_t) {
    if (sql.find("INTO TAVRO.NOTIFICACAO_ANEXO") != std::string::npos && ++anexos == 1)
      throw sqlengine::Error(20001, "falha de teste");
  });
  ui.expectBox(QRegularExpression("^Erro ao gerar Anexo Notificação\\. Erro: .*falha de teste"), mrOk);
  EXPECT_FALSE(form->notificar(&lista));
  // The hook holds a reference to the local counter, so it is removed before that goes out of
  // scope and before the checks run their own queries.
  db->setFaultHook({});
  // The failure must leave the caller's transaction open: ending it is the caller's decision, here
  // the Commit that follows.
  EXPECT_TRUE(banco->InTransaction());
  banco->Commit();
  EXPECT_EQ(form->naoEnfileirados.size(), 1);
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao where chave = '105'"), 0);
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao where chave = '107'"), 1);
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao_anexo"), 1);
}

TEST_F(NotifyTest, AnexoComMesmoNomeEhRecusadoUmaVez) {
  const QString c = Arquivo("NF 10.xml", "<nfe/>");
  std::unique_ptr<TAnexo> a(Anexo(c, 0));
  EXPECT_TRUE(form->adicionarAnexo(a.get(), 0));
  // The same name in another case counts as a duplicate. The refusal leaves the list at one entry,
  // and removal ignores case too: "NF 10.XML" removes what was added as "NF 10.xml".
  a->nomeArquivo = QStringLiteral("nf 10.XML");
  ui.expectBox("ATENÇÃO: O Arquivo \" nf 10.XML\" já foi anexado. Por favor verifique.", mrOk);
  EXPECT_FALSE(form->adicionarAnexo(a.get(), 0));
  ASSERT_EQ(form->listaAnexos->Count(), 1);
  form->removerAnexo("NF 10.XML");
  EXPECT_EQ(form->listaAnexos->Count(), 0);
}

// ---------------------------------------------------------------- the composer as a user

class ComposerTest : public NotifyTest {
protected:
  // Customers 1 to 4 are added in order, so grid row n is customer n, which the tests rely on when
  // they move by row number. The base SetUp has to run first because the entity ids are read from
  // the demo database. `entidades` only points to the objects and `donos` owns them.
  void SetUp() override {
    NotifyTest::SetUp();
    for (int cliente = 1; cliente <= 4; ++cliente) {
      auto e = std::make_unique<TEntidade>();
      const int id = EntidadeDoCliente(cliente);
      e->idEntidade = Variant(id);
      e->adicionarTag(QStringLiteral("<NOME>"), QStringLiteral("Cliente %1").arg(cliente));
      e->adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QString());
      entidades.AddObject(QString::number(id), e.get());
      donos.push_back(std::move(e));
    }
  }
  void Prepara(bool anexos = true) {
    form->gerenciarNotificacoes(1, "TAVRO_FIN.CLIENTE", &entidades, 1, anexos);
    form->Show();
  }
  TQuery& Destinatarios() { return *form->qryDestinatario; }
  // Reads one column for all recipients and leaves the cursor on the first row. A test that wants
  // to act on another row must therefore call VaiPara after this, not before.
  QStringList Coluna(const char* campo) {
    QStringList v;
    TQuery& q = Destinatarios();
    for (q.First(); !q.Eof(); q.Next()) v << q.FieldByName(campo)->AsString();
    q.First();
    return v;
  }
  void VaiPara(int linha) { Destinatarios().SetRecNo(linha); }
  // The file dialog is scripted like a box, and the expectation must be queued before the click
  // because the dialog opens and is answered inside Click.
  void Anexa(const QString& caminho) {
    ui.expectBox("Anexar Arquivo", mrOk, caminho);
    form->btnAnexarArquivo->Click();
  }
  // The search dialog shows these rows; the one whose first column is `valor` is chosen.
  static void Escolhe(const QString& coluna, const Variant& valor, QStringList* linhas = nullptr) {
    // The script has to be pushed before the click that opens the dialog, since it runs inside
    // that click. It walks the rows first if they are wanted, then Locate puts the cursor on the
    // row that mrOk returns to the composer. The cast to a reference throws if another form opens.
    // `linhas` is kept as a pointer and must live until the dialog has run.
    ModalScript::push([coluna, valor, linhas](TForm& f) {
      auto& p = dynamic_cast<TF_PesquisaGlobal2&>(f);
      if (linhas)
        for (p.Query->First(); !p.Query->Eof(); p.Query->Next())
          *linhas << p.Query->Fields()[0]->AsString() + " / " + p.Query->Fields()[1]->AsString();
      EXPECT_TRUE(p.Query->Locate(coluna, valor));
      return mrOk;
    });
  }

  TStringList entidades;
  std::vector<std::unique_ptr<TEntidade>> donos;
};

TEST_F(ComposerTest, RecipientesRemetentesESelecao) {
  Prepara();
  EXPECT_EQ(Coluna("RAZAO_SOCIAL").size(), 4);
  EXPECT_EQ(Coluna("EMAIL"), (QStringList{"financeiro@cliente1.com.br;contas@cliente1.com.br",
                                          "financeiro@cliente2.com.br", "", ""}));
  // Recipients start ticked even when they have no address, as customers 3 and 4 here. Tests that
  // send must untick them or the address check refuses the sending.
  EXPECT_EQ(Coluna("SELECIONADO"), (QStringList{"1", "1", "1", "1"}));
  EXPECT_EQ(form->cmbRemetente->Text(), "nfe@boidourado.com.br");  // the process's default first
  QStringList remetentes;
  TQuery& r = *form->qryRemetente;
  for (r.First(); !r.Eof(); r.Next()) remetentes << r.FieldByName("REMETENTE_DEFAULT")->AsString();
  EXPECT_EQ(remetentes, (QStringList{"nfe@boidourado.com.br", "tavro@boidourado.com.br", "administrador@boidourado.com.br"}));
  EXPECT_TRUE(form->pnlAnexo->Visible());
  EXPECT_EQ(form->meMensagens->Height(), 248);

  struct Passo {
    TSpeedButton* TF_Notify::*botao;
    QStringList depois;
  };
  VaiPara(2);
  form->grdDestinatario->ToggleCheck(0);  // the user unticks the second row
  // The steps are cumulative, each starting from the state the previous one left. With row 2
  // unticked the state is 1,0,1,1, so the first inversion gives 0,1,0,0. The inversion runs again
  // after all are cleared, to cover the case with nothing ticked.
  const Passo passos[] = {
      {&TF_Notify::b_InverterSelecao, {"0", "1", "0", "0"}},
      {&TF_Notify::b_SelecionarTodos, {"1", "1", "1", "1"}},
      {&TF_Notify::b_DesmarcarTodos, {"0", "0", "0", "0"}},
      {&TF_Notify::b_InverterSelecao, {"1", "1", "1", "1"}},
  };
  for (const Passo& p : passos) {
    (form.get()->*p.botao)->Click();
    EXPECT_EQ(Coluna("SELECIONADO"), p.depois);
  }

  form->b_DesmarcarTodos->Click();
  // The confirmation comes before the checks: the user answers yes and only then learns that
  // nobody is selected. The composer stays open.
  ui.expectBox("Deseja Enviar as Notificações?", mrYes);
  ui.expectBox("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique.", mrOk);
  form->btnEnviar->Click();
  EXPECT_TRUE(form->Visible());

  // Without the attachment panel the message takes its room.
  form->gerenciarNotificacoes(2, "TAVRO_MAT.PEDIDO", &entidades, 1, false);
  EXPECT_FALSE(form->pnlAnexo->Visible());
  EXPECT_EQ(form->meMensagens->Height(), 378);
  EXPECT_EQ(Coluna("EMAIL"), (QStringList{"compras@cliente1.com.br", "", "compras@cliente3.com.br", ""}));
  EXPECT_EQ(form->cmbRemetente->Text(), "compras@boidourado.com.br");
}

TEST_F(ComposerTest, ComoUmUsuarioEnviaComAssuntoOutroEnderecoEDoisAnexos) {
  Prepara();
  form->cmbRemetente->SelectIndex(1);
  EXPECT_EQ(form->cmbRemetente->Text(), "tavro@boidourado.com.br");

  Escolhe("Código", Variant(1));
  form->btnLocalizarAssunto->Click();
  // The editor shows the tags as they are. They are replaced when the notifications are queued, as
  // each recipient gets a different text.
  EXPECT_EQ(form->edtAssunto->Text(), "Documentos fiscais de <NOME>");
  EXPECT_TRUE(form->meMensagens->Text().contains("seguem anexos os documentos fiscais: <LISTA_ANEXO>."));

  // Another address of the first customer: the search offers those not of the process's kind.
  QStringList oferecidos;
  VaiPara(1);
  Escolhe("Email", QStringLiteral("gerente@cliente1.com.br"), &oferecidos);
  form->btnEmailDestinatario->Click();
  EXPECT_EQ(oferecidos, (QStringList{"compras@cliente1.com.br / Compras", "gerente@cliente1.com.br / Pessoal"}));
  // The chosen address is added after a ";" and does not replace the ones already there.
  EXPECT_EQ(Coluna("EMAIL")[0], "financeiro@cliente1.com.br;contas@cliente1.com.br;gerente@cliente1.com.br");

  // Customers 3 and 4 have no financial address: they stay out.
  for (int linha : {3, 4}) {
    VaiPara(linha);
    form->grdDestinatario->ToggleCheck(0);
  }
  // 70000 / 1024 = 68.359, shown as "68,36 Kb" in the list below. The size also makes the stored
  // file long enough to show a cut in the content.
  const QByteArray pdf(70000, 'p');
  const QString danfe = Arquivo("danfe.pdf", pdf);
  const QString xml = Arquivo("nfe.xml", "<nfeProc/>");
  Anexa(danfe);
  Anexa(xml);
  EXPECT_EQ(form->lvAnexos->CellText(1, 0), "danfe.pdf");
  EXPECT_EQ(form->lvAnexos->CellText(1, 1), "68,36 Kb");
  EXPECT_EQ(form->lvAnexos->CellText(2, 1), "10 bytes");
  // A third one attached by mistake is removed; a cancelled dialog attaches nothing.
  Anexa(Arquivo("rascunho.txt", "x"));
  // The remove button acts on the current row, so the cursor is put on the third file first.
  form->cdsAnexos->Last();
  form->btnRemoverAnexo->Click();
  ui.expectBox("Anexar Arquivo", mrCancel);
  form->btnAnexarArquivo->Click();
  EXPECT_EQ(form->cdsAnexos->RecordCount(), 2);
  // The form keeps the attachments twice, in the dataset behind the grid and in `listaAnexos`;
  // adding, removing and cancelling must leave both with the same files.
  EXPECT_EQ(form->listaAnexos->ToQStringList(), (QStringList{"danfe.pdf", "nfe.xml"}));

  // A double click opens the file with the desktop's program, which the test replaces.
  QStringList aberto;
  const ShellRunner antes = SetShellRunner([&](const QString& p, const QStringList& a) {
    aberto = QStringList{p} + a;
    return true;
  });
  form->cdsAnexos->First();
  form->lvAnexos->DblClick();
  // The earlier runner is put back at once, because the replacement refers to the local `aberto`.
  SetShellRunner(antes);
  EXPECT_EQ(aberto, (QStringList{"xdg-open", QFileInfo(danfe).absoluteFilePath()}));

  ui.expectBox("Deseja Enviar as Notificações?", mrYes);
  ui.expectBox("Notificações Geradas com Sucesso!", mrOk);
  form->btnEnviar->Click();
  EXPECT_FALSE(form->Visible());

  const int c1 = EntidadeDoCliente(1), c2 = EntidadeDoCliente(2);
  // Ordering by id shows that the rows were queued in grid order, one for each ticked recipient,
  // and that the subject was filled in separately for each.
  EXPECT_EQ(Texto("select listagg(chave || '>' || remetente || '>' || destinatario || '>' || assunto, '#') "
                  "within group (order by id_notificacao) from tavro.notificacao"),
            std::to_string(c1) + ">tavro@boidourado.com.br>financeiro@cliente1.com.br;contas@cliente1.com.br;"
                                 "gerente@cliente1.com.br>Documentos fiscais de Cliente 1#" +
                std::to_string(c2) + ">tavro@boidourado.com.br>financeiro@cliente2.com.br>Documentos fiscais de Cliente 2");
  EXPECT_NE(Texto("select mensagem from tavro.notificacao where chave = '" + std::to_string(c2) + "'")
                .find("seguem anexos os documentos fiscais: danfe.pdf; nfe.xml."),
            std::string::npos);
  // Each of the two recipients gets its own copy of both files. The min and max below just pick
  // one of the two copies for the comparison.
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao_anexo"), 4);
  EXPECT_EQ(Scalar("select min(anexo) from tavro.notificacao_anexo where nome_arquivo = 'danfe.pdf'"),
            sqlengine::Value::blob(pdf.toStdString()));
  EXPECT_EQ(Scalar("select max(anexo) from tavro.notificacao_anexo where nome_arquivo = 'nfe.xml'"),
            sqlengine::Value::blob("<nfeProc/>"));
  // The typed address is kept for the customer as a financial one.
  EXPECT_EQ(Conta("select count(*) from tavro_ven.entidade_email where id_entidade = " + std::to_string(c1) +
                  " and tipo_mail = 'FI' and email = 'gerente@cliente1.com.br'"),
            1);
}

TEST_F(ComposerTest, FalhaNumArquivoNaoEnfileiraAqueleDestinatarioEOsOutrosSim) {
  Prepara();
  form->edtAssunto->SetText("Documentos");
  form->meMensagens->SetText("Seguem os documentos de <NOME>.");
  for (int linha : {3, 4}) {
    VaiPara(linha);
    form->grdDestinatario->ToggleCheck(0);
  }
  Anexa(Arquivo("a.pdf", "%PDF a"));
  Anexa(Arquivo("b.pdf", "%PDF b"));

  // The third file written is the second customer's first one.
  int anexos = 0;
  db->setFaultHook([&anexos](const std::string& sql, int64_t) {
    if (sql.find("INTO TAVRO.NOTIFICACAO_ANEXO") != std::string::npos && ++anexos == 3)
      throw sqlengine::Error(20001, "falha de teste");
  });
  const int c1 = EntidadeDoCliente(1), c2 = EntidadeDoCliente(2);
  const QString nome2 = QString::fromStdString(
      Texto("select razao_social from tavro_fin.cliente where codigo_cliente = 2"));
  ui.expectBox("Deseja Enviar as Notificações?", mrYes);
  // Boxes are expected in the order they appear: the file's error comes while the queue is being
  // written, the summary of who was left out after all recipients were tried.
  ui.expectBox(QRegularExpression("^Erro ao gerar Anexo Notificação\\. Erro: .*falha de teste"), mrOk);
  ui.expectBox("Não foi possível gerar as notificações de:\n" + QString::number(c2) + " - " + nome2 +
                   "\nAs demais foram geradas e seus destinatários desmarcados.",
               mrOk);
  form->btnEnviar->Click();
  db->setFaultHook({});
  EXPECT_TRUE(form->Visible());
  // The recipient already queued is unticked and the failed one stays ticked, so sending again
  // cannot queue customer 1 twice.
  EXPECT_EQ(Coluna("SELECIONADO"), (QStringList{"0", "1", "0", "0"}));
  EXPECT_EQ(Texto("select listagg(chave, ',') within group (order by chave) from tavro.notificacao"),
            std::to_string(c1));
  // Both rows are customer 1's; the failed recipient left none.
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao_anexo"), 2);

  // Sending again queues the one left, with both files.
  ui.expectBox("Deseja Enviar as Notificações?", mrYes);
  ui.expectBox("Notificações Geradas com Sucesso!", mrOk);
  form->btnEnviar->Click();
  EXPECT_FALSE(form->Visible());
  // Exactly one row shows that the failed first attempt left nothing behind.
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao where chave = '" + std::to_string(c2) + "'"), 1);
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao_anexo a, tavro.notificacao n where a.id_notificacao = "
                  "n.id_notificacao and n.chave = '" + std::to_string(c2) + "'"),
            2);
}

TEST_F(ComposerTest, ChecagemRecusadaDeixaOCompositorAbertoComOQueFoiDigitado) {
  Prepara();
  for (int linha : {3, 4}) {
    VaiPara(linha);
    form->grdDestinatario->ToggleCheck(0);
  }
  form->meMensagens->SetText("Mensagem sem assunto");
  ui.expectBox("Deseja Enviar as Notificações?", mrYes);
  // Customer 2 lacks the subject as well, but the checks stop at the first recipient refused, so a
  // single box is expected. They run before anything is written, hence the empty queue below.
  ui.expectBox("É Necessário Informar o Assunto para a Entidade: " + QString::number(EntidadeDoCliente(1)) + " - " +
                   QString::fromStdString(Texto("select razao_social from tavro_fin.cliente where codigo_cliente = 1")) +
                   "!",
               mrOk);
  form->btnEnviar->Click();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->meMensagens->Text(), "Mensagem sem assunto");
  EXPECT_EQ(Conta("select count(*) from tavro.notificacao"), 0);

  // Answering no ends the sending before the checks: the subject is still missing, yet no second
  // box is expected.
  ui.expectBox("Deseja Enviar as Notificações?", mrNo);
  form->btnEnviar->Click();
  EXPECT_TRUE(form->Visible());
}

TEST_F(ComposerTest, ImagensComESemOPainelDeAnexos) {
  for (bool anexos : {true, false}) {
    Prepara(anexos);
    form->edtAssunto->SetText("Documentos fiscais de <NOME>");
    form->meMensagens->SetText("Prezado cliente <NOME>,\nseguem anexos os documentos fiscais: <LISTA_ANEXO>.");
    // Files are attached only in the round that shows the panel, as the other has no place to do
    // it. Their sizes give one text with decimals, "1,46 Kb", and one at the limit, "1024 Kb".
    if (anexos && form->cdsAnexos->IsEmpty()) {
      Anexa(Arquivo("danfe 1234.pdf", QByteArray(1500, 'x')));
      Anexa(Arquivo("nfe 1234.xml", QByteArray(1048576, 'x')));
    }
    const QString png = QDir::current().filePath(anexos ? "notify_com_anexos.png" : "notify_sem_anexos.png");
    ASSERT_TRUE(GrabToPng(*form, png));
    const QImage img(png);
    // An image that failed to load has width 0, so this also proves that the PNG was written and
    // can be read.
    EXPECT_EQ(img.width(), form->Width());
    // Closed so that the next round shows the form again with the other layout.
    form->Close();
  }
}

}  // namespace
