// The text, file and shell routines of the framework: texts by table, the cipher with a key
// of the test's own, the desktop programs and pkexec replaced through the runners.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <memory>
#include <poppler-document.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_TAVRO.h"
#include "platform/files/Folders.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/testing/BoxScript.h"

namespace {

// Amounts in words as every receipt and cheque prints them, singulars and plurals of both words.
TEST(TextoTavro, ValorPorExtenso) {
  // The values pick out the wording rules: no "um" before "mil", "de" before "reais" after an
  // exact million, and no mention of reais when the amount is below one.
  const struct {
    double valor;
    const char* texto;
  } casos[] = {
      {0.01, "um centavo"},
      {0.02, "dois centavos"},
      {1.00, "um real"},
      {2.00, "dois reais"},
      {1.01, "um real e um centavo"},
      {1000000.00, "um milhão de reais"},
      {1234.56, "mil duzentos e trinta e quatro reais e cinquenta e seis centavos"},
  };
  for (const auto& c : casos) {
    // Adds the amount to a failure message, which would otherwise show just the two texts.
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(ValorPorExtenso(c.valor), QString::fromUtf8(c.texto));
  }
}

TEST(TextoTavro, SubstituiTextoEmLinhaNomeMesENomeArquivo) {
  struct Caso {
    const char *texto, *de, *para, *esperado;
  };
  // In the first case "aa" at the start becomes "b" and the search goes on after it, where a
  // single "a" is left: "ba".
  const Caso substituicoes[] = {
      {"aaa", "aa", "b", "ba"},           // left to right, replaced text not scanned again
      {"Nota 1/2", "/", "-", "Nota 1-2"}, // every occurrence
      {"abc", "B", "x", "abc"},           // case-sensitive
      {"abc", "", "x", "abc"},            // an empty De changes nothing
  };
  for (const Caso& c : substituicoes) EXPECT_EQ(SubstituiTexto(c.texto, c.de, c.para), c.esperado) << c.texto;

  // CRLF, LF and a lone CR all end a line. Lines lose their outer blanks and are joined by one
  // blank, and a final line break adds nothing: " a " and "b " give "a b".
  const std::pair<const char*, const char*> linhas[] = {
      {" a \r\nb ", "a b"},
      {"a\n\nb", "a  b"},  // an empty line adds one blank
      {"a\rb\r\n", "a b"},
      {"", ""},
  };
  for (const auto& [texto, esperado] : linhas) EXPECT_EQ(TextoEmLinha(texto), esperado) << texto;

  EXPECT_EQ(NomeMes(1), "Janeiro");
  EXPECT_EQ(NomeMes(3), "Março");
  EXPECT_EQ(NomeMes(12), "Dezembro");
  // A month out of range raises an exception instead of giving an empty name.
  EXPECT_THROW(NomeMes(13), Exception);

  // Each forbidden character becomes one dash and blanks stay, so the name keeps its length.
  EXPECT_EQ(NomeArquivoValido("NF 12/2026: ok?"), "NF 12-2026- ok-");
  EXPECT_EQ(NomeArquivoValido("a\"b*c<d>e\\f|g"), "a-b-c-d-e-f-g");

  EXPECT_EQ(IIf(Variant(true), Variant(1), Variant(2)).AsInteger(), 1);
  // Zero counts as false, and the chosen value keeps its own type: text here, a number above.
  EXPECT_EQ(IIf(Variant(0), Variant(1), Variant("não")).AsString(), "não");
}

TEST(TextoTavro, SeparaTextoTiraQuebrasEPartePorQualquerSeparador) {
  struct Caso {
    const char* texto;
    const char* separador;
    QStringList esperado;
  };
  // Line breaks are removed first and do not separate, so "b\r\nc" becomes "bc". Each character of
  // the separator text splits by itself. An empty field in the middle is kept, while an empty text
  // gives an empty list and not one empty field.
  const Caso casos[] = {
      {"a;b\r\nc", ";", {"a", "bc"}},
      {"a;b,c", ";,", {"a", "b", "c"}},
      {"a;;b\r\n", ";", {"a", "", "b"}},
      {"x\ny\rz", ";", {"xyz"}},
      {"", ";", {}},
  };
  for (const Caso& c : casos) EXPECT_EQ(SeparaTexto(c.texto, c.separador), c.esperado) << c.texto;
}

TEST(TextoTavro, NomeEstacaoUsaOClienteDoTerminalQuandoPareceUm) {
  // The fallback is the host name cut to 15 characters and then put in capitals.
  const QString computador = QSysInfo::machineHostName().left(15).toUpper();
  // The environment belongs to the whole process, so the value found is put back at the end for
  // later tests.
  const QByteArray antes = qgetenv("ClientName");
  struct Caso {
    const char* cliente;  // nullptr: unset
    QString esperado;
  };
  // One plausible name is taken and capitalised. The others fall back: "Console", a name of two
  // characters, blanks, a font name, and names holding "?" or "ÿ". In the last of these the hex
  // escape ends only because "r" is not a hex digit; a letter from a to f there would be read as
  // part of it.
  const Caso casos[] = {
      {"caixa01", "CAIXA01"},       {"Console", computador},    {"ab", computador},
      {"  ", computador},           {"MS Sans Serif", computador}, {"pc?remoto", computador},
      {"pc\xC3\xBFremoto", computador}, {nullptr, computador},
  };
  for (const Caso& c : casos) {
    if (c.cliente)
      qputenv("ClientName", c.cliente);
    else
      qunsetenv("ClientName");
    // EXPECT and not ASSERT, so that a failure still reaches the lines that restore the variable.
    EXPECT_EQ(NomeEstacao(), c.esperado) << (c.cliente ? c.cliente : "(none)");
  }
  // A null array means the variable was not set, which is different from set but empty.
  if (antes.isNull()) qunsetenv("ClientName");
  else qputenv("ClientName", antes);
}

// ---------------------------------------------------------------- shell and files

class ShellTavro : public ::testing::Test {
protected:
  // Both replacements record the call and start nothing. They capture this fixture, so TearDown
  // has to put the old runners back before it is destroyed.
  void SetUp() override {
    antigo = SetShellRunner([this](const QString& p, const QStringList& a) {
      chamadas.push_back(QStringList{p} + a);
      return inicia;
    });
    antigoEspera = SetWaitingRunner([this](const QString& p, const QStringList& a, const std::function<bool()>& espera) {
      chamadas.push_back(QStringList{p} + a);
      // Calls the wait function once, as a running program would, and counts it when it returns
      // true.
      if (inicia && espera) esperas += espera() ? 1 : 0;
      return inicia;
    });
  }
  void TearDown() override {
    SetShellRunner(antigo);
    SetWaitingRunner(antigoEspera);
  }
  ShellRunner antigo;
  WaitingRunner antigoEspera;
  // Program name first, then its arguments. Both runners add to this list, so it shows the order
  // across the two.
  std::vector<QStringList> chamadas;
  // What the runners answer; false plays a program that could not be started.
  bool inicia = true;
  int esperas = 0;
};

TEST_F(ShellTavro, AbreImprimeEExecutaElevadoComListasDeArgumentos) {
  QTemporaryDir dir;
  // The blanks and the semicolon would be split by a shell; the name must arrive as one untouched
  // argument.
  const QString arquivo = dir.filePath("danfe; rm -rf ~.pdf");
  QFile f(arquivo);
  // The file has to exist, because a missing one is refused before any runner is called.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%PDF");
  f.close();
  const QString abs = QFileInfo(arquivo).absoluteFilePath();

  EXPECT_TRUE(AbreArquivo(arquivo));
  EXPECT_TRUE(ImprimeArquivo(arquivo));
  EXPECT_FALSE(AbreArquivo(dir.filePath("falta.pdf")));
  EXPECT_FALSE(ImprimeArquivo(dir.filePath("falta.pdf")));
  // Double quotes group words and are dropped. The semicolon has no special meaning and stays
  // attached to the argument before it, giving "/tmp/nss db;" and then "reboot".
  EXPECT_TRUE(ExecutaElevado("/usr/bin/certutil", "-A -n \"Certificado A1\" -d \"/tmp/nss db\"; reboot"));
  EXPECT_EQ(esperas, 1);  // the wait runs the application's events

  inicia = false;  // the desktop's program cannot be started
  EXPECT_FALSE(AbreArquivo(arquivo));
  EXPECT_FALSE(ExecutaElevado("/usr/bin/certutil", ""));

  // Three calls that succeed and two that fail to start; the two missing files leave no entry.
  ASSERT_EQ(chamadas.size(), 5u);
  EXPECT_EQ(chamadas[0], (QStringList{"xdg-open", abs}));
  // "--" ends the options of lp, so the path cannot be read as one.
  EXPECT_EQ(chamadas[1], (QStringList{"lp", "--", abs}));
  EXPECT_EQ(chamadas[2], (QStringList{"pkexec", "/usr/bin/certutil", "-A", "-n", "Certificado A1", "-d",
                                      "/tmp/nss db;", "reboot"}));
  EXPECT_EQ(chamadas[3], (QStringList{"xdg-open", abs}));
  // An empty parameter text adds no argument, not even an empty one.
  EXPECT_EQ(chamadas[4], (QStringList{"pkexec", "/usr/bin/certutil"}));
}

// Registering is loading: a library that loads is told registered when asked, a missing one
// does nothing; the PDF library the module links gets its folder and is registered too.
TEST_F(ShellTavro, RegistrarBibliotecasCarregaEAvisaEBibliotecasCarregamEmTempoDeExecucao) {
  QTemporaryDir dados;
  const QByteArray antes = qgetenv("XDG_DATA_HOME");
  // Moves the user's data folder into a temporary one, so the folder created while registering is
  // not left in the real home.
  qputenv("XDG_DATA_HOME", dados.path().toLocal8Bit());
  {
    ui::testing::ScriptedUi ui;
    ui::SetBoxService(&ui.script());
    // A box is expected only when the library loads and a notice was asked for; the missing one
    // stays silent even with the notice on.
    const struct {
      const char* dll;
      bool avisa;
      bool caixa;
    } casos[] = {{"libc.so.6", true, true}, {"libc.so.6", false, false}, {"PDFSplitMerge.DLL", true, false}};
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(c.dll) + (c.avisa ? " avisa" : ""));
      if (c.caixa) ui.expectBox(QStringLiteral("DLL %1 registrada com sucesso!").arg(c.dll), mrOk);
      RegistraDLL("", c.dll, true, c.avisa);
      // Nothing pending means the expected box was really shown.
      EXPECT_TRUE(ui.script().pending().isEmpty());
    }
    // The notice carries the full path of the library found, so the pattern allows for any folder
    // and version number.
    ui.expectBox(QRegularExpression(QStringLiteral("^DLL /.*libqpdf[^/]*\\.so[.0-9]* registrada com sucesso!$")), mrOk);
    RegistraPDFSplitMerge(true);
    EXPECT_TRUE(QFileInfo(PastaDadosComuns() + "/Morvelin").isDir());
    // The service points into ui, which dies at the end of this block, so it is cleared first.
    ui::SetBoxService(nullptr);
  }
  // The XDG rules treat an empty value like an unset one, so testing for empty is enough here.
  if (antes.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", antes);
  EXPECT_TRUE(chamadas.empty());  // no program runs

  EXPECT_TRUE(DLLDisponivel("libc.so.6"));
  EXPECT_FALSE(DLLDisponivel("PDFSplitMerge.DLL"));

  EXPECT_EQ(PastaSistema(), "/usr/lib");
  EXPECT_FALSE(PastaDadosComuns().isEmpty());
  // Callers add "/" and a name themselves, as the folder check above does.
  EXPECT_FALSE(PastaDadosComuns().endsWith('/'));
  EXPECT_EQ(PastaEspecial(0x23), PastaDadosComuns());
  // This code gives an empty text and no exception.
  EXPECT_EQ(PastaEspecial(0x25), "");
}

// The painter is declared after the writer and so is destroyed first, which ends the drawing; the
// file is complete once the function returns.
void EscrevePdf(const QString& caminho, int paginas) {
  QPdfWriter w(caminho);
  QPainter p(&w);
  for (int i = 0; i < paginas; ++i) {
    // The writer already begins with a page, so a break is needed only from the second on.
    if (i) w.newPage();
    p.drawText(QPointF(200, 400), QStringLiteral("página %1").arg(i + 1));
  }
}

TEST(ArquivosTavro, JuntaPDFsNaPastaTemporariaDoUsuario) {
  QTemporaryDir dir;
  TStringList arquivos;
  // The files have 1, 2 and 3 pages, so a file left out or used twice changes the total of 6.
  for (int i = 1; i <= 3; ++i) {
    const QString c = dir.filePath(QStringLiteral("boleto%1.pdf").arg(i));
    EscrevePdf(c, i);
    arquivos.Add(c);
  }
  // A link planted under the name is replaced, never written through.
  const QString alvo = dir.filePath("alvo.txt");
  QFile a(alvo);
  ASSERT_TRUE(a.open(QIODevice::WriteOnly));
  a.write("intacto");
  a.close();
  const QString destino = PrivateTempDirectory() + "boletos juntos.pdf";
  // A file left by an earlier run would make the link below fail.
  QFile::remove(destino);
  ASSERT_TRUE(QFile::link(alvo, destino));
  // The folder part of the given name is dropped, which keeps the result inside the private
  // temporary folder.
  const QString saida = JuntaPDFs(arquivos, "../boletos juntos.pdf");
  EXPECT_EQ(saida, destino);  // only the name is taken
  EXPECT_FALSE(QFileInfo(saida).isSymLink());
  // The target still holds its text, so the joined file was written as a new file in place of the
  // link.
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), "intacto");
  // The loader returns a null pointer for a file it cannot read, and the caller owns the document.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(saida.toStdString()));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->pages(), 6);
  // The result lies outside dir, so it is not removed along with it.
  QFile::remove(saida);

  arquivos.Add(dir.filePath("falta.pdf"));
  // One missing file makes the whole join fail instead of being skipped.
  EXPECT_THROW(JuntaPDFs(arquivos, "x.pdf"), Exception);
}

// ---------------------------------------------------------------- cipher

class CifraTavro : public entrytest::ModuleTest {
protected:
  // The key is stored in the configuration row and not passed in by callers, which lets the last
  // test remove it with a plain update.
  void SetUp() override {
    ModuleTest::SetUp();
    Exec("insert into tavro.config_tavro (chave_cifra_texto) values ('chave de teste com quarenta e sete caracteres!!')");
    Sync();
  }
};

TEST_F(CifraTavro, CifraEDecifraComAChaveDaInstalacao) {
  const QString vazio = CifraTexto("E", "", "NFE");
  // Even an empty text gives two hex digits: the seed, which stands at the front of the result.
  EXPECT_EQ(vazio.size(), 2);
  EXPECT_EQ(vazio, vazio.toUpper());
  EXPECT_EQ(CifraTexto("D", vazio, "NFE"), "");

  QString todos;
  // Covers the character codes from 1 to 255; zero is left out. At 255 characters the text is also
  // longer than the key.
  for (int c = 1; c <= 255; ++c) todos += QChar(char16_t(c));
  const QString textos[] = {todos, "senha do certificado", "Ação çÃo", "a"};
  for (const QString& t : textos) {
    const QString cifrado = CifraTexto("E", t, "NFE");
    // Two digits for the seed and two for each character: "a" gives 4, the text of 255 characters
    // gives 512.
    EXPECT_EQ(cifrado.size(), 2 + 2 * t.size());
    EXPECT_EQ(CifraTexto("D", cifrado, "NFE"), t);
    EXPECT_NE(CifraTexto("D", cifrado, "CTE"), t);  // the prefix is part of the key
  }

  // "ÿ" after a byte FF would read back as a NUL: every seed that would give it is passed over.
  const QString yy(40, QChar(char16_t(255)));
  // By the formula below, FF + FF = 510, which is 0 mod 255. Forty of these characters in a row
  // and thirty rounds give that meeting many chances to occur, as the seed can differ between
  // calls.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(CifraTexto("D", CifraTexto("E", yy, "NFE"), "NFE"), yy) << i;

  // A known pair worked by hand: seed 0x10, text "A" (0x41), key "K" + "c..." (0x4B):
  // ((0x10 + 0x41) mod 255) xor 0x4B = 0x51 xor 0x4B = 0x1A.
  EXPECT_EQ(CifraTexto("D", "101A", "K"), "A");
  // Digits that are not hexadecimal raise a conversion error; they are not skipped or read as
  // zero.
  EXPECT_THROW(CifraTexto("D", "10ZZ", "K"), EConvertError);
  // The mode letter is case-sensitive: "e" is treated like the unknown "X" and gives an empty text
  // without an exception.
  EXPECT_EQ(CifraTexto("e", "abc", "K"), "");
  EXPECT_EQ(CifraTexto("X", "abc", "K"), "");
}

TEST_F(CifraTavro, SemChaveNaInstalacaoRecusaComMensagem) {
  Exec("update tavro.config_tavro set chave_cifra_texto = null");
  // Caught by hand because the message itself is compared; FAIL covers the case where nothing is
  // thrown.
  try {
    CifraTexto("E", "x", "");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A chave de cifra da instalação (CHAVE_CIFRA_TEXTO) não está configurada.");
  }
}

}  // namespace
