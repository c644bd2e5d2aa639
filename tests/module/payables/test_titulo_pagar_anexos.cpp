// Attachments of a payable title from its detail: the 25 MB limit checked before anything is
// written, a description-only change keeping the file, the stored name cleaned into the
// private temporary folder, failures told, and the invoice page's attachments and due dates.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/titulo_demo_fixture.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Anexos.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/files/Folders.h"
#include "platform/files/Shell.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

#include <unistd.h>

namespace {

using titulotest::Imagem;
using ui::testing::ModalScript;
using Passo = std::function<void(TF_Titulo_Pagar_Detalhe&)>;

// Runs the attachment dialogs of a payable title with the outside world replaced: TMPDIR points
// into a throwaway folder and the shell runner only records command lines. Abre opens a title's
// detail and runs a step inside it; within that step Anexa drives the attachment dialog, and
// Anexos reads back what the database holds. Each dialog is modal, so its handler and the boxes it
// will raise must be queued before the click that opens it.
class AnexoTest : public titulotest::TituloDemoTest {
protected:
  void SetUp() override {
    TituloDemoTest::SetUp();
    antigoTmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp_.path().toLocal8Bit());
    // Returning true tells the caller the program started, though nothing runs. Program and
    // arguments are joined by spaces, so one opened file gives one entry such as "xdg-open
    // /path/file.txt".
    SetShellRunner([this](const QString& programa, const QStringList& args) {
      abertos_.push_back(programa + u' ' + args.join(u' '));
      return true;
    });
  }
  void TearDown() override {
    // The runner's lambda holds this fixture's pointer, so it is dropped before the fixture is
    // destroyed.
    SetShellRunner({});
    qputenv("TMPDIR", antigoTmp_);
    TituloDemoTest::TearDown();
  }

  // Creates a source file of exactly `tamanho` bytes without writing them all: at most 16 bytes
  // are written and resize sets the length. A size of 10 writes 10 bytes; 26214401 writes 16 and
  // extends the rest. The file is closed when `f` leaves scope, before the caller uses the path.
  QString Arquivo(const char* nome, qint64 tamanho, char byte = 'x') {
    const QString caminho = origem_.filePath(QString::fromLatin1(nome));
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(int(std::min<qint64>(tamanho, 16)), byte));
    f.resize(tamanho);
    return caminho;
  }

  // Starts from a fresh browse form each time, so a test may call it repeatedly. The title must be
  // among the search results; when Locate misses, the ASSERT leaves only this function, `passo`
  // never runs and the test carries on as failed. Capturing by reference is fine because the click
  // on B_Altera runs the handler before returning.
  void Abre(int chave, const Passo& passo) {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave)) << chave;
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
      passo(static_cast<TF_Titulo_Pagar_Detalhe&>(f));
      // Drops any pending edit of the title, so the detail closes on an unedited record and a step
      // leaves no title change behind.
      F_Titulo_Pagar->Q_TituloPagar->Cancel();
      return mrCancel;
    });
    F_Titulo_Pagar->B_Altera->Click();
  }

  // Adds (or, with `modifica`, changes the current) attachment in the dialog: the file chosen
  // through the file dialog when given (its box queued by the caller), the description typed, saved.
  void Anexa(TF_Titulo_Pagar_Detalhe& d, const QString& arquivo, const QString& descricao, bool modifica = false) {
    ModalScript::push("F_Titulo_Pagar_Detalhe_Anexos", [=, this](TForm&) {
      TF_Titulo_Pagar_Detalhe_Anexos& a = *F_Titulo_Pagar_Detalhe_Anexos;
      // This click uses up the file-dialog box the caller queued. With an empty `arquivo` there is
      // no click, so no such box may be queued.
      if (!arquivo.isEmpty()) a.b_Arquivo->Click();
      a.MainTable->FieldByName("DESCRICAO")->SetAsString(descricao);
      try {
        // A refused save raises EAbort after its message. It is swallowed here so the dialog goes
        // on to close with mrCancel, as a user giving up would; the description typed is then
        // still unsaved, which is why callers queue the "Dados alterados" question after a refusal
        // and not after a successful save.
        a.B_Grava->Click();
      } catch (const EAbort&) {
      }
      return mrCancel;
    });
    (modifica ? d.B_ModificaAnexos : d.B_AdicionaAnexos)->Click();
  }

  // Gives one "name|description|bytes;" group per attachment in id order, and an empty string when
  // the title has none. The length is taken from the stored content, so it shows whether the file
  // itself survived a change.
  std::string Anexos(int chave) {
    std::string s;
    auto cur = db->query("select nome_arquivo, descricao, length(arquivo) from tavro_fin.titulo_pagar_anexos "
                         "where sequencial_titulo_pagar = " + std::to_string(chave) + " order by id_titulo_pagar_anexos");
    while (cur->next()) s += cur->value(0).asText() + "|" + cur->value(1).asText() + "|" + cur->value(2).asText() + ";";
    return s;
  }

  // `tmp_` receives what the program writes and `origem_` holds the files a test picks, so a
  // source file cannot be mistaken for a written one.
  QTemporaryDir tmp_, origem_;
  QByteArray antigoTmp_;
  std::vector<QString> abertos_;
};

// 25 MB is accepted, one byte more refused with nothing stored; a new description keeps the file.
TEST_F(AnexoTest, LimiteDe25MBEDescricaoSemArquivo) {
  const int chave = Chave("D-1004");
  const QString grande = Arquivo("limite.bin", kTamanhoMaximoAnexo);
  const QString demais = Arquivo("demais.bin", kTamanhoMaximoAnexo + 1);
  // Changing stores the title; its due period is not what this is about.
  Exec("update tavro_fin.parametros set dias_minimo_vencimento = 0");
  // The boxes follow the steps: picking the oversized file, its refusal, the question on closing
  // with an unsaved description, then picking the accepted file. The last step picks no file and
  // saves, so it needs none.
  ui.expectBox("", mrOk, demais);
  ui.expectBox("Arquivo ultrapassa o tamanho de 25MB permitido!", mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  ui.expectBox("", mrOk, grande);
  Abre(chave, [&](TF_Titulo_Pagar_Detalhe& d) {
    Anexa(d, demais, "Grande demais");
    // Read while the detail is still open, so the refusal is checked before the next attachment
    // could hide a stray row.
    EXPECT_EQ(Anexos(chave), "");
    Anexa(d, grande, "No limite");
    EXPECT_TRUE(d.B_ModificaAnexos->Enabled());
    Anexa(d, {}, "Planilha no limite", true);
  });
  // A single row with the first name, the second description and 25 * 1024 * 1024 = 26214400
  // bytes: the change updated the row and left its content alone.
  EXPECT_EQ(Anexos(chave), "limite.bin|Planilha no limite|26214400;");
}

// A row needs a file and a description.
TEST_F(AnexoTest, SemArquivoOuSemDescricaoNaoGrava) {
  const int chave = Chave("D-1004");
  const QString pequeno = Arquivo("recibo.txt", 10);
  const struct {
    bool arquivo;
    const char* descricao;
    const char* mensagem;
  } casos[] = {
      {false, "Recibo", "OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique."},
      {true, "", "OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    // Only the case with a file clicks the file button, so only that one queues the file-dialog
    // box.
    if (c.arquivo) ui.expectBox("", mrOk, pequeno);
    ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    Abre(chave, [&](TF_Titulo_Pagar_Detalhe& d) { Anexa(d, c.arquivo ? pequeno : QString(), QString::fromUtf8(c.descricao)); });
    EXPECT_EQ(Anexos(chave), "");
  }
}

// Whatever the stored name, the file lands in the private folder, cleaned, beside (not over)
// an earlier one, without execute permission, and is handed to the desktop's program.
TEST_F(AnexoTest, NomeGuardadoLimpoNaPastaPrivada) {
  // Directories go, whether split by slash or backslash, and only the last dot survives: in "nota
  // fiscal: 01.2026.pdf" the space, the colon, the next space and the inner dot each become an
  // underscore. With nothing before the last dot, as in "..", the base becomes "anexo".
  const struct {
    const char* guardado;
    const char* gravado;
  } casos[] = {
      {"../../a b:c/d.txt", "d.txt"},
      {"nota fiscal: 01.2026.pdf", "nota_fiscal__01_2026.pdf"},
      {"C:\\docs\\contrato*final?.doc", "contrato_final_.doc"},
      {"sem extensao", "sem_extensao"},
      {"..", "anexo."},
  };
  // The folder name carries the effective user id, so user 1000 gets "tavro-1000" under TMPDIR.
  const QString privada = QDir(tmp_.path()).filePath("tavro-" + QString::number(::geteuid()));
  const QString pasta = privada + "/MORVELIN";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.guardado);
    EXPECT_EQ(NomeAnexoTemporario(QString::fromUtf8(c.guardado)), QString::fromUtf8(c.gravado));
  }
  // Both names clean to "d.txt", so the second call meets an existing file and must take "d
  // (1).txt"; reading the first one back as "um" proves it was not overwritten.
  const QString primeiro = GravaAnexoTemporario("../../a b:c/d.txt", "um", nullptr);
  const QString segundo = GravaAnexoTemporario("d.txt", "dois", nullptr);
  EXPECT_EQ(primeiro, pasta + "/d.txt");
  EXPECT_EQ(segundo, pasta + "/d (1).txt");
  QFile f(primeiro);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("um"));
  EXPECT_FALSE(QFileInfo(primeiro).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
  // Qt keeps permissions as hex digits for owner, current user, group and others. The mask leaves
  // out the owner digit, and 0x0700 then means full access for the current user and none for group
  // or others.
  for (const QString& p : {privada, pasta})
    EXPECT_EQ(QFileInfo(p).permissions() & 0x0777, QFileDevice::Permissions(0x0700)) << p.toStdString();

  // The demo's attachment of D-1002 opened from its link.
  Abre(Chave("D-1002"), [&](TF_Titulo_Pagar_Detalhe& d) {
    TDBGrid* g = d.cxGridAnexos;
    g->OnCellClick(g->Columns()->Items(1));
  });
  // Exactly one command, since the direct GravaAnexoTemporario calls above only write files.
  ASSERT_EQ(abertos_.size(), 1u);
  EXPECT_EQ(abertos_[0], "xdg-open " + pasta + "/contrato_fornecedor.txt");

  // What stands for another user's folder is told, nothing is written and nothing opened: a
  // file where the folder goes, a private folder others may enter, a link in its place.
  QTemporaryDir alheia;
  const struct {
    const char* caso;
    std::function<void()> prepara;
    QString caixa;
  } casos2[] = {
      {"file", [&] { PrivateTempDirectory(); QFile f(pasta); f.open(QIODevice::WriteOnly); },
       pasta + " não é uma pasta; nada foi gravado nela."},
      {"open rights", [&] { QDir().mkpath(pasta); QFile::setPermissions(privada, QFileDevice::Permissions(0x7777)); },
       "A pasta temporária " + privada + " pode ser lida ou alterada por outros usuários; nada foi gravado nela."},
      {"link", [&] { QFile::link(alheia.path(), privada); },
       "A pasta temporária " + privada + " é um atalho para outro lugar; nada foi gravado nela."},
  };
  for (const auto& c : casos2) {
    SCOPED_TRACE(c.caso);
    // A link has to go first, because the two calls after it would follow it into `alheia`. On a
    // real folder this removal fails and changes nothing; the rights are then restored so its
    // contents can be deleted. The first round also clears the contrato_fornecedor.txt written
    // above, without which the existence check below would fail.
    QFile::remove(privada);
    QFile::setPermissions(privada, QFileDevice::Permissions(0x7700));
    QDir(privada).removeRecursively();
    c.prepara();
    ui.expectBox(c.caixa, mrOk);
    Abre(Chave("D-1002"), [&](TF_Titulo_Pagar_Detalhe& d) { d.cxGridAnexos->OnCellClick(d.cxGridAnexos->Columns()->Items(1)); });
    // Still the one command from the successful opening above; a refusal adds none.
    EXPECT_EQ(abertos_.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(pasta + "/contrato_fornecedor.txt"));
    EXPECT_TRUE(QDir(alheia.path()).isEmpty());
  }
  QFile::remove(privada);
}

// The invoice page: an invoice without attachments warns; one with them lists its own and its
// titles'; the due-date list shows each title once.
TEST_F(AnexoTest, AnexosEVencimentosDaNotaEntrada) {
  const int comAnexo = int(Scalar("select sequencial_titulo_pagar from tavro_fin.historico_ocorrencia where id_historico_ocorrencia = 5").asInt());
  const int nota = int(Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " +
                              std::to_string(comAnexo)).asInt());
  // The row has no file content, as the invoice page is only asked for origin and name here.
  Exec("insert into tavro_fin.titulo_pagar_anexos (id_titulo_pagar_anexos, sequencial_titulo_pagar, descricao, nome_arquivo) "
       "values (50, " + std::to_string(comAnexo) + ", 'Boleto', 'boleto.pdf')");
  std::vector<std::string> linhas;
  Abre(comAnexo, [&](TF_Titulo_Pagar_Detalhe& d) {
    // Puts the invoice list on this title's invoice, the record the attachments button works from.
    ASSERT_TRUE(d.Q_NotaEntrada->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    EXPECT_TRUE(d.B_AnexosNotaEntrada->Enabled());
    ModalScript::push("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada", [&](TForm& f) {
      auto& c = static_cast<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada&>(f);
      for (c.Q_Anexos->First(); !c.Q_Anexos->Eof(); c.Q_Anexos->Next())
        linhas.push_back(c.Q_Anexos->FieldByName("ORIGEM")->AsString().toStdString() + "|" +
                         c.Q_Anexos->FieldByName("NOME_ARQUIVO")->AsString().toStdString());
      Imagem(f, "titulo_pagar_anexos_nota.png");
      return mrOk;
    });
    d.B_AnexosNotaEntrada->Click();
  });
  const std::string numero =
      Scalar("select numero_titulo from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(comAnexo)).asText();
  // The order counts too: the invoice's own attachment comes before the one of its title.
  EXPECT_EQ(linhas, (std::vector<std::string>{"Nota Entrada|danfe.pdf", "Título - " + numero + "|boleto.pdf"}));

  // Both sources must be emptied, since the page lists attachments of the invoice and of its
  // titles alike. No dialog handler is queued, only the warning.
  Exec("delete from tavro_mat.nota_entrada_anexos");
  Exec("delete from tavro_fin.titulo_pagar_anexos");
  ui.expectBox("ATENÇÃO! A Nota Fiscal selecionada não possue anexos.", mrOk);
  Abre(comAnexo, [&](TF_Titulo_Pagar_Detalhe& d) { d.B_AnexosNotaEntrada->Click(); });
}

// Due dates: a title of each due-date row, one linked directly only without any due-date row,
// a title linked both ways once.
TEST_F(AnexoTest, VencimentosDaNotaUmaVezPorTitulo) {
  // One title for each way of being linked: `direto` through its own invoice column,
  // `soVencimento` through a due-date row, `ambos` through both.
  const int direto = Chave("D-1003"), ambos = Chave("D-1004"), soVencimento = Chave("D-1002");
  const int nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada").asInt());
  const std::string n = std::to_string(nota);
  // The invoice's existing links are cleared both ways, so the three titles linked below are the
  // only ones it can list.
  Exec("delete from tavro_mat.vencimentos_nota where sequencial_nota_entrada = " + n);
  Exec("update tavro_fin.titulo_pagar set sequencial_nota_entrada = null where sequencial_nota_entrada = " + n);
  Exec("update tavro_fin.titulo_pagar set sequencial_nota_entrada = " + n + " where sequencial_titulo_pagar in (" +
       std::to_string(direto) + ", " + std::to_string(ambos) + ")");
  for (int t : {ambos, soVencimento})
    Exec("insert into tavro_mat.vencimentos_nota (sequencial_vencimento, sequencial_nota_entrada, sequencial_titulo_pagar, valor) "
         "values (" + std::to_string(9000 + t) + ", " + n + ", " + std::to_string(t) + ", 10)");
  TF_Titulo_Pagar_Vencimentos_Notas_Entrada f(nullptr);
  // The invoice key must be set before FormShow, which is called directly here in place of showing
  // the form.
  f.pb_Sequencial_Nota_Entrada = nota;
  f.FormShow(&f);
  std::vector<int> chaves;
  for (f.Q_Vencimentos->First(); !f.Q_Vencimentos->Eof(); f.Q_Vencimentos->Next())
    chaves.push_back(f.Q_Vencimentos->FieldByName("SEQUENCIAL_TITULO_PAGAR")->AsInteger());
  // Both sides are sorted because row order is not under test. Keeping a vector rather than a set
  // lets a repeated title show: `ambos` listed twice would give four keys against three.
  std::sort(chaves.begin(), chaves.end());
  std::vector<int> esperadas{direto, ambos, soVencimento};
  std::sort(esperadas.begin(), esperadas.end());
  EXPECT_EQ(chaves, esperadas);
  EXPECT_EQ(f.Q_Vencimentos->FieldByName("ORIGEM")->AsString().isEmpty(), false);
  Imagem(f, "titulo_pagar_vencimentos_nota.png");
}

TEST_F(AnexoTest, ImagemDoDialogoEDaPagina) {
  // The description typed for the picture is never saved, so cancelling the dialog raises this
  // question.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Abre(Chave("D-1002"), [&](TF_Titulo_Pagar_Detalhe& d) {
    d.PageControl1->SetActivePage(d.tabAnexos);
    // The change handler is called by hand, so the picture does not depend on SetActivePage
    // triggering it.
    d.PageControl1Change(d.PageControl1);
    Imagem(d, "titulo_pagar_anexos.png");
    ModalScript::push("F_Titulo_Pagar_Detalhe_Anexos", [&](TForm& f) {
      F_Titulo_Pagar_Detalhe_Anexos->MainTable->FieldByName("DESCRICAO")->SetAsString("Comprovante de entrega");
      Imagem(f, "titulo_pagar_anexo_dialogo.png");
      return mrCancel;
    });
    d.B_ModificaAnexos->Click();
  });
}

}  // namespace
