// The slip form's database side: nosso-número draw, range check, slip storage and re-printing.
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPainter>
#include <QRegularExpression>

#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/emissao/U_MensagemNossoNumero.h"
#include "module/entry/test_entry_support.h"
#include "platform/files/Folders.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Every modal form; the range message's text is kept.
class MensagemRecorder : public IModalRunner {
 public:
  // Texts of the range message forms in the order shown; other modal forms are answered without
  // leaving an entry, so the size counts range messages alone.
  QStringList mensagens;
  // Answers with mrOk at once, so code that opens a modal form gets its result without a user.
  bool NextStep(TForm& form, TModalResult& result) override {
    if (auto* f = dynamic_cast<TF_MensagemNossoNumero*>(&form)) mensagens << f->lblMensagem->Caption();
    result = mrOk;
    return true;
  }
};

// Writes a real PDF holding the one text and returns its full path. The name is appended straight
// to TempDirectory().
QString Pdf(const QString& nome, const QString& texto) {
  const QString caminho = TempDirectory() + nome;
  QPdfWriter w(caminho);
  QPainter p(&w);
  p.drawText(200, 400, texto);
  p.end();
  return caminho;
}

// Seeds one bank of each numbering kind: 341 counts on the bank row ('B'), 104 on the account row
// ('C'). The tests draw, check and store against these rows, so their expected numbers follow from
// the counters set here.
class EmissaoBanco : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Application->SetModalRunner(&mensagens);
    Sync();
    // The last number used is 999, so the next draw gives 1000.
    Exec("INSERT INTO TAVRO_FIN.BANCO (CODIGO_BANCO, NOME, TIPO_NUMERACAO_BOLETO, NUMERO_BOLETO, SEQ_CONTA_CORRENTE_DEFAULT) "
         "VALUES (341, 'Itaú', 'B', 999, 10)");
    // The bank's own counter of 0 plays no part under 'C'; the numbers come from account 20.
    Exec("INSERT INTO TAVRO_FIN.BANCO (CODIGO_BANCO, NOME, TIPO_NUMERACAO_BOLETO, NUMERO_BOLETO, SEQ_CONTA_CORRENTE_DEFAULT) "
         "VALUES (104, 'Caixa', 'C', 0, 20)");
    // The agencies tie the accounts to their banks: account 10 to 341, account 20 to 104. A bank
    // asked for together with the other one's account therefore matches no row.
    Exec("INSERT INTO TAVRO_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (1, 341, '0001')");
    Exec("INSERT INTO TAVRO_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (2, 104, '0002')");
    // For bank 341 this row supplies only the end of the range, 1000. Its own counter of 5 is far
    // from the bank's 999, so a draw from the wrong row would show.
    Exec("INSERT INTO TAVRO_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, DIGITO_CONTA, NOME, "
         "NUMERO_BOLETO, NOSSO_NUMERO_FIM, FLAG_MENSAGEM, QUANTIDADE_RESTA_MSG) VALUES (10, 1, '4321', '0', 'Cobrança', 5, 1000, 1, 10)");
    // 41 used of 50 leaves 9, within the 10 of QUANTIDADE_RESTA_MSG, so a range check on this
    // account warns.
    Exec("INSERT INTO TAVRO_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, DIGITO_CONTA, NOME, "
         "NUMERO_BOLETO, NOSSO_NUMERO_FIM, FLAG_MENSAGEM, QUANTIDADE_RESTA_MSG) VALUES (20, 2, '777', '1', 'Caixa Cob', 41, 50, 1, 10)");
    // 'antiga' marks the typed line as untouched: tests that expect no update on the title look
    // for it afterwards.
    Exec("INSERT INTO TAVRO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_BANCO, VALOR, LINHA_DIGITAVEL_BOLETO) "
         "VALUES (1, 341, 100, 'antiga')");
    Exec("INSERT INTO TAVRO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, VALOR) "
         "VALUES (2, 104, 20, 50)");
    // Correspondent: bank 104's account numbering applies although the title is of bank 341.
    Exec("INSERT INTO TAVRO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_BANCO, BANCO_CORRESPONDENTE, "
         "SEQ_CONTA_CORRESPONDENTE, VALOR) VALUES (3, 341, 104, 20, 70)");
    form = std::make_unique<TF_eDocImpressaoBoleto>();
  }
  // The fault hook goes first, so that no statement run during the clean-up can trip over it, and
  // the form is destroyed while the base fixture is still up.
  void TearDown() override {
    db->setFaultHook(nullptr);
    form.reset();
    ModuleTest::TearDown();
  }
  // Gives a database null as the text "NULL", so it can be compared like any other value. A
  // non-null query runs twice, so pass only statements that change nothing.
  QString Texto(const std::string& sql) { return QString::fromStdString(Scalar(sql).isNull() ? "NULL" : Scalar(sql).asText()); }

  // Builds a complete slip around a freshly written PDF. The typed line is the PDF's printed one
  // without dots and spaces, 47 digits.
  TBoletoGerado Boleto(double seq, const QString& arquivo) {
    TBoletoGerado b;
    b.Caminho = Pdf(arquivo, "34191.79001 01043.510047 91020.150008 1 99990000010000");
    b.Origem = "A";
    b.SequencialTitulo = seq;
    b.Valor = 100;
    b.LinhaDigitavel = "34191790010104351004791020150008199990000010000";
    // Eight instruction lines, of which only two are filled; the empty ones read back from the
    // table as null.
    b.Linhas = {"Linha 1.", "Linha 2.", "", "", "", "", "", ""};
    // Longer than the 70 characters the credit bureau item keeps, so that the cut can be seen
    // there.
    b.LocalPagamento = QString(80, QChar('P'));
    b.Mensagem = {"Instrucao A", "Instrucao B"};
    return b;
  }

  MensagemRecorder mensagens;
  std::unique_ptr<TF_eDocImpressaoBoleto> form;
};

// The cases build on each other: title 2 moves account 20 from 41 to 42, and title 3, drawing
// through its correspondent's account, takes 43. Reordering them changes the expected numbers.
TEST_F(EmissaoBanco, NossoNumeroAdvancesTheBankOrTheAccount) {
  struct Caso {
    double titulo;
    QString numero;
    std::string contador;
    QString valorContador;
  } casos[] = {
      {1, "1000", "SELECT NUMERO_BOLETO FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = 341", "1000"},
      {2, "42", "SELECT NUMERO_BOLETO FROM TAVRO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 20", "42"},
      {3, "43", "SELECT NUMERO_BOLETO FROM TAVRO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 20", "43"},
  };
  for (const auto& c : casos) {
    form->Seq_Titulo = c.titulo;
    EXPECT_EQ(form->GeraNossoNumero(), c.numero) << c.titulo;
    EXPECT_EQ(Texto(c.contador), c.valorContador) << c.titulo;
  }
  // Title 3 belongs to bank 341 but must not have advanced that bank's counter, which stays where
  // title 1 left it.
  EXPECT_EQ(Texto("SELECT NUMERO_BOLETO FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = 341"), "1000");
}

TEST_F(EmissaoBanco, FailingDrawIsRolledBack) {
  // The counter is advanced, then storing the number on the title fails.
  Exec("CREATE OR REPLACE TRIGGER TAVRO_FIN.TRG_TITULO_BLOQUEADO BEFORE UPDATE ON TAVRO_FIN.TITULO_RECEBER "
       "FOR EACH ROW BEGIN RAISE_APPLICATION_ERROR(-20001, 'Título bloqueado'); END;");
  form->Seq_Titulo = 1;
  EXPECT_ANY_THROW(form->GeraNossoNumero());
  Exec("DROP TRIGGER TAVRO_FIN.TRG_TITULO_BLOQUEADO");
  // Back at 999 and not 1000: the counter and the number on the title stand or fall together.
  EXPECT_EQ(Texto("SELECT NUMERO_BOLETO FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = 341"), "999");
  EXPECT_EQ(Texto("SELECT NUMERO_TITULO_BANCO FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 1"), "NULL");
}

// True means the range is used up. With 999 used, the next number 1000 is the limit itself: the
// message already says the range has ended, yet the result is still false. With 1000 used, the
// next is 1001, past the limit, and the result is true.
TEST_F(EmissaoBanco, RangeCheckReadsTheBankOrTheAccount) {
  // Bank 341 numbers by bank: 999 used, end 1000; bank 104 by account: 41 used, end 50.
  EXPECT_FALSE(form->VerificaFaixaNossoNumero(341.0, 10.0));
  EXPECT_FALSE(form->VerificaFaixaNossoNumero(104.0, 20.0));
  EXPECT_FALSE(form->VerificaFaixaNossoNumero(104.0, 10.0));  // the account is not of that bank: no row
  Exec("UPDATE TAVRO_FIN.BANCO SET NUMERO_BOLETO = 1000 WHERE CODIGO_BANCO = 341");
  EXPECT_TRUE(form->VerificaFaixaNossoNumero(341.0, 10.0));
  // Four checks but three messages, as the one that found no row shows nothing.
  ASSERT_EQ(mensagens.mensagens.size(), 3);
  EXPECT_TRUE(mensagens.mensagens[0].startsWith(QString::fromUtf8("A faixa de nosso-número acabou!\n")));
  EXPECT_TRUE(mensagens.mensagens[1].startsWith(
      QString::fromUtf8("A faixa de nosso-número atual da conta corrente 777-1(Caixa Cob) está acabando!!\n")));
  EXPECT_TRUE(mensagens.mensagens[2].contains(" Atual  -> 1001\n Limite -> 1000\n"));
}

TEST_F(EmissaoBanco, StoredSlipIsWrittenWithTheTitleAndReadBack) {
  EXPECT_FALSE(form->ExisteBoletoGerado(1));
  EXPECT_EQ(form->carregarBoleto(1), "");
  const TBoletoGerado b = Boleto(1, "TitA.pdf");
  ASSERT_TRUE(form->GravaBoletoGerado(b));
  EXPECT_TRUE(form->ExisteBoletoGerado(1));
  // NVL makes the null third line visible as '-'. Each message line ends in CR LF, the last one
  // included.
  EXPECT_EQ(Texto("SELECT NOME_ARQUIVO || '|' || ORIGEM || '|' || VALOR_BOLETO || '|' || LINHA_INSTRUCAO_1 || '|' || "
                  "LINHA_INSTRUCAO_2 || '|' || NVL(LINHA_INSTRUCAO_3, '-') || '|' || "
                  "MENSAGEM_COMPLETA FROM TAVRO_FIN.TITULO_RECEBER_BOLETO"),
            "TitA.pdf|A|100|Linha 1.|Linha 2.|-|Instrucao A\r\nInstrucao B\r\n");
  EXPECT_EQ(Texto("SELECT LINHA_DIGITAVEL_BOLETO FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 1"),
            b.LinhaDigitavel);

  // The newer slip counts; the file comes back byte for byte.
  const TBoletoGerado novo = Boleto(1, "TitB.pdf");
  ASSERT_TRUE(form->GravaBoletoGerado(novo));
  // Removes any copy in the folder carregarBoleto writes to, so the file opened below has to come
  // from the database.
  QFile::remove(PrivateTempDirectory() + "TitB.pdf");
  const QString caminho = form->carregarBoleto(1);
  EXPECT_EQ(QFileInfo(caminho).fileName(), "TitB.pdf");
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("%PDF"));

  // A blank stored name is replaced by the default one; a stored path never leaves the folder.
  Exec("UPDATE TAVRO_FIN.TITULO_RECEBER_BOLETO SET NOME_ARQUIVO = NULL WHERE NOME_ARQUIVO = 'TitB.pdf'");
  // The default name is "Tit", the title's number 1 and fourteen digits. Only the newer row lost
  // its name, so this also shows that the newer row is the one read.
  EXPECT_TRUE(QFileInfo(form->carregarBoleto(1)).fileName().contains(QRegularExpression("^Tit1[0-9]{14}\\.pdf$")));
  // Only the last part of the stored path is used: '../../x.pdf' ends up as x.pdf inside the
  // private folder.
  Exec("UPDATE TAVRO_FIN.TITULO_RECEBER_BOLETO SET NOME_ARQUIVO = '../../x.pdf'");
  EXPECT_EQ(form->carregarBoleto(1), PrivateTempDirectory() + "x.pdf");
}

TEST_F(EmissaoBanco, FailingTitleUpdateLeavesNoSlipRow) {
  // Fails just the title's typed-line update and lets every other statement through. The match
  // ignores case but not spacing, so a reworded update in the form would no longer be caught and
  // the expected throw would not come.
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (QString::fromStdString(sql).toUpper().contains("UPDATE TAVRO_FIN.TITULO_RECEBER SET LINHA"))
      throw sqlengine::Error(20001, "Título bloqueado");
  });
  EXPECT_ANY_THROW(form->GravaBoletoGerado(Boleto(1, "TitC.pdf")));
  db->setFaultHook(nullptr);
  EXPECT_FALSE(form->ExisteBoletoGerado(1));
  EXPECT_EQ(Texto("SELECT LINHA_DIGITAVEL_BOLETO FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 1"), "antiga");
}

// With ID_SERASA_PEFIN_ITEM set, the slip is stored on that item's row; the title gets neither a
// slip row nor a new typed line.
TEST_F(EmissaoBanco, CreditBureauItemTakesTheSlipInstead) {
  Exec("INSERT INTO TAVRO_FIN.SERASA_PEFIN_ITEM (ID_SERASA_PEFIN_ITEM, SEQUENCIAL_TITULO_RECEBER) VALUES (7, 1)");
  form->ID_SERASA_PEFIN_ITEM = 7;
  ASSERT_TRUE(form->GravaBoletoGerado(Boleto(1, "TitD.pdf")));
  EXPECT_FALSE(form->ExisteBoletoGerado(1));
  EXPECT_EQ(Texto("SELECT LINHA_DIGITAVEL_BOLETO FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 1"), "antiga");
  EXPECT_EQ(Texto("SELECT NOME_ARQUIVO || '|' || LINHA_INSTRUCAO_2 || '|' || LENGTH(LOCAL_PAGAMENTO) || '|' || "
                  "LENGTH(LINHA_DIGITAVEL) FROM TAVRO_FIN.SERASA_PEFIN_ITEM"),
            "TitD.pdf|Linha 2.|70|47");
}

TEST_F(EmissaoBanco, PrintingStoredAndMergedSlips) {
  QStringList chamadas;
  // Records the program and the file name of its last argument instead of starting anything. The
  // lambda refers to the local list, so the previous runner has to be put back before the test
  // ends.
  const ShellRunner antes = SetShellRunner([&](const QString& p, const QStringList& a) {
    chamadas << p + " " + QFileInfo(a.last()).fileName();
    return true;
  });
  // The row carries the database user's name, which makes its print mode the one in force for this
  // session.
  Exec("INSERT INTO TAVRO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, MODO_EMISSAO_DOCUMENTO_EDOC) "
       "SELECT 900, 'Operador', USER, 'I' FROM DUAL");
  ASSERT_TRUE(form->GravaBoletoGerado(Boleto(1, "TitE.pdf")));
  TStringList lista;
  lista.Add(Pdf("Um.pdf", "Linha um"));
  lista.Add(Pdf("Dois.pdf", "Linha dois"));
  // Printing through lp needs both mode 'I' and Imprimir set; if either is missing, the merged
  // file is opened with xdg-open. An empty list only shows the box, and the call still returns
  // true.
  struct Caso {
    QString modo;
    int imprimir;
    bool vazia;
    QString chamada;
    QString caixa;
  } casos[] = {
      {"I", 1, false, "lp Merge.pdf", ""},
      {"I", 0, false, "xdg-open Merge.pdf", ""},
      {"V", 1, false, "xdg-open Merge.pdf", ""},
      {"I", 1, true, "", "Nenhum Boleto a Ser Impresso!"},
  };
  for (const auto& c : casos) {
    chamadas.clear();
    boxes.shown.clear();
    Exec("UPDATE TAVRO_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = '" + c.modo.toStdString() + "'");
    form->Imprimir = c.imprimir;
    EXPECT_TRUE(form->ImprimeBoletosGerados(c.vazia ? TStringList() : lista)) << c.chamada.toStdString();
    EXPECT_EQ(chamadas.join(","), c.chamada);
    EXPECT_EQ(boxes.shown.empty() ? QString() : boxes.shown.front().text, c.caixa);
  }
  chamadas.clear();
  // The last case left mode 'I' and Imprimir at 1, yet true as second argument opens the slip;
  // false sends it to lp. Title 2 has no stored slip, so it gives false and starts nothing.
  EXPECT_TRUE(form->ImprimeBoletoGerado(1, true));
  EXPECT_TRUE(form->ImprimeBoletoGerado(1, false));
  EXPECT_FALSE(form->ImprimeBoletoGerado(2, true));
  EXPECT_EQ(chamadas.join(","), "xdg-open TitE.pdf,lp TitE.pdf");
  SetShellRunner(antes);
}

}  // namespace

namespace {

// Derives from the base fixture directly, so the demo data is not mixed with the rows EmissaoBanco
// inserts.
class EmissaoDemo : public entrytest::ModuleTest {};

TEST_F(EmissaoDemo, DemoTitlesDrawTheirNumbersAndWarnNearTheEnd) {
  MensagemRecorder mensagens;
  Application->SetModalRunner(&mensagens);
  FillDemo();
  Sync();
  TF_eDocImpressaoBoleto form;
  struct Caso {
    double titulo, banco, conta;
    QString numero;
    int avisos;
  } casos[] = {{1, 341, 101, "1201", 0}, {2, 104, 102, "996", 1}, {4, 320, 105, "11", 0}};
  // The draw comes first, so the range check sees the advanced counter. Title 2 draws 996 and gets
  // one warning, while the check still returns false because numbers remain.
  for (const auto& c : casos) {
    form.Seq_Titulo = c.titulo;
    EXPECT_EQ(form.GeraNossoNumero(), c.numero) << c.titulo;
    // Drops whatever earlier steps recorded, so the count below belongs to this range check alone.
    mensagens.mensagens.clear();
    EXPECT_FALSE(form.VerificaFaixaNossoNumero(c.banco, c.conta));
    EXPECT_EQ(mensagens.mensagens.size(), c.avisos) << c.titulo;
  }
  EXPECT_TRUE(form.ExisteBoletoGerado(1));
  EXPECT_FALSE(form.ExisteBoletoGerado(2));
  EXPECT_EQ(QFileInfo(form.carregarBoleto(1)).fileName(), "Tit1DM5001-1.pdf");
}

}  // namespace
