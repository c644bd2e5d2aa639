/*
 * Checks the file helpers against real files in temporary folders that vanish with each test. The
 * CSV and INI tests compare raw bytes, while workbooks and PDFs are read back with independent
 * parsers, so an error in a writer cannot be hidden by a matching error in a reader. Tests that
 * would start programs swap in a runner that records the program and its arguments, then put the
 * old one back; one test uses the real runner. The runners and TMPDIR are shared by the whole
 * process, so a test that changes them has to restore them for those that follow.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <poppler-document.h>
#include <poppler-page.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/files/Csv.h"
#include "platform/files/Folders.h"
#include "platform/files/IniFiles.h"
#include "platform/files/PdfMerge.h"
#include "platform/files/Shell.h"
#include "platform/files/Xlsx.h"
#include "platform/files/Zip.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace {

// A file that cannot be opened yields empty bytes, the same as an empty file. Comparisons with
// non-empty content still fail as they should, but existence needs its own check.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion macro needs a function returning void, and a failure leaves only this helper; the
// calling test carries on.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(Csv, BytesAreBomThenEveryValueFollowedBySemicolonAndCrLf) {
  TCsvWriter csv;
  csv.AddLine({"Código", "Fornecedor", "Valor"});
  csv.AddLine({"1", "Alfa; Beta", FormatFloat("#,##0.00", 1234.5)});
  csv.AddLine({"2", "", "1;2"});
  QTemporaryDir dir;
  const QString path = dir.filePath("notas.csv");
  csv.SaveToFile(path);
  // Semicolons inside a value are dropped, not quoted: "Alfa; Beta" becomes "Alfa Beta" and "1;2"
  // becomes "12". An empty value still gets its separator. In the expected text the literal is
  // split before "digo", because the d would otherwise be read as another digit of the hex escape.
  EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBF"
                                      "C\xC3\xB3" "digo;Fornecedor;Valor;\r\n"
                                      "1;Alfa Beta;1.234,50;\r\n"
                                      "2;;12;\r\n"));
  EXPECT_THROW(csv.SaveToFile(dir.filePath("nao/existe.csv")), Exception);
}

// The sheet's cells as "A1=value" texts, strings resolved through the shared table and
// number cells tagged with their style index ("n", or "n:s1" when styled).
std::vector<std::string> sheetCells(const QString& xlsx) {
  pugi::xml_document strings, sheet;
  const QByteArray ss = ReadZipEntry(xlsx, "xl/sharedStrings.xml");
  const QByteArray ws = ReadZipEntry(xlsx, "xl/worksheets/sheet1.xml");
  strings.load_buffer(ss.constData(), size_t(ss.size()));
  sheet.load_buffer(ws.constData(), size_t(ws.size()));
  std::vector<std::string> table;
  // Text cells hold an index into this table, so the entries must stay in file order. An index out
  // of range makes at() throw below and the test fail.
  for (auto si : strings.child("sst").children("si")) table.push_back(si.child("t").text().get());
  std::vector<std::string> out;
  // Only cells present in the sheet are listed. A cell that was left out is simply missing from
  // the result, which is how the caller checks empty values.
  for (auto row : sheet.child("worksheet").child("sheetData").children("row"))
    for (auto c : row.children("c")) {
      const std::string t = c.attribute("t").value();
      const std::string v = c.child("v").text().get();
      std::string cell = std::string(c.attribute("r").value()) + "=";
      if (t == "s") cell += table.at(std::stoul(v));
      else if (t == "b") cell += "bool:" + v;
      else cell += "n:" + v + (c.attribute("s") ? std::string(":s") + c.attribute("s").value() : "");
      out.push_back(cell);
    }
  return out;
}

TEST(Xlsx, HeaderAndTypedValuesReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("notas.xlsx");
  WriteXlsxTable(path, "Relatório",
                 {"Número", "Fornecedor", "Valor", "Emissão", "Entrada"},
                 {{1234, "Alfa Ltda", 1500.25, Variant(EncodeDate(2026, 3, 1)),
                   Variant(EncodeDateTime(2026, 3, 2, 12, 0, 0, 0))},
                  {Null(), "Beta", 0.5, Null(), true}});
  const auto cells = sheetCells(path);
  // Dates are stored as day numbers, so the expected text is built from EncodeDate. Noon adds half
  // a day, giving the ".5" in E2. The nulls of the second data row produce no cell at all, so A3
  // and D3 are absent from the list.
  const std::string date = std::to_string(int(EncodeDate(2026, 3, 1).value));
  const std::vector<std::string> expected = {
      "A1=Número", "B1=Fornecedor", "C1=Valor", "D1=Emissão", "E1=Entrada",
      "A2=n:1234", "B2=Alfa Ltda", "C2=n:1500.25", "D2=n:" + date + ":s1",
      "E2=n:" + std::to_string(int(EncodeDate(2026, 3, 2).value)) + ".5:s2",
      "B3=Beta", "C3=n:0.5", "E3=bool:1"};
  EXPECT_EQ(cells, expected);
  // The date styles carry the date formats.
  const QByteArray styles = ReadZipEntry(path, "xl/styles.xml");
  EXPECT_TRUE(styles.contains("formatCode=\"dd/mm/yyyy\""));
  EXPECT_TRUE(styles.contains("formatCode=\"dd/mm/yyyy hh:mm:ss\""));
  EXPECT_TRUE(ReadZipEntry(path, "xl/workbook.xml").contains("name=\"Relatório\""));
}

TEST(Xlsx, UnwritableTargetRaisesOnClose) {
  // The constructor and the write stand outside the expectation and so must not throw: the bad
  // path is reported by Close, and a caller who skips it would not learn of the failure.
  TXlsxWriter w("/nonexistent-folder/x.xlsx");
  w.WriteString(0, 0, "x");
  EXPECT_THROW(w.Close(), Exception);
}

TEST(Zip, FilesAndBuffersRoundTrip) {
  QTemporaryDir dir;
  writeAll(dir.filePath("nota 1.xml"), "<nfe>1</nfe>");
  const QString zip = dir.filePath("lote.zip");
  // An entry takes its content from a file path or from the bytes given with it. The third has
  // neither and must still come out as an empty file.
  ZipFiles(zip, std::vector<ZipEntry>{{"nota 1.xml", dir.filePath("nota 1.xml"), {}},
                                      {"pdf/danfe.pdf", {}, QByteArray("%PDF-1.4 ção")},
                                      {"vazio.txt", {}, {}}});
  EXPECT_EQ(ZipEntryNames(zip), (QStringList{"nota 1.xml", "pdf/danfe.pdf", "vazio.txt"}));
  EXPECT_EQ(ReadZipEntry(zip, "pdf/danfe.pdf"), QByteArray("%PDF-1.4 ção"));

  const QStringList out = ExtractZip(zip, dir.filePath("saida"));
  EXPECT_EQ(out.size(), 3);
  EXPECT_EQ(readAll(dir.filePath("saida/nota 1.xml")), QByteArray("<nfe>1</nfe>"));
  EXPECT_EQ(readAll(dir.filePath("saida/pdf/danfe.pdf")), QByteArray("%PDF-1.4 ção"));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("saida/vazio.txt")));

  EXPECT_THROW(ReadZipEntry(zip, "nao.xml"), Exception);
  EXPECT_THROW(ZipFiles(dir.filePath("b.zip"), QStringList{dir.filePath("falta.xml")}), Exception);
  // A missing source file must not leave a half-made archive behind.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("b.zip")));
}

TEST(Zip, EntriesThatWouldLeaveTheFolderAreRefused) {
  QTemporaryDir dir;
  // The names cover a plain step up, a path that goes down one level and then up two, and an
  // absolute path.
  for (const char* name : {"../fora.txt", "a/../../fora.txt", "/tmp/fora.txt"}) {
    const QString zip = dir.filePath("mau.zip");
    // The harmless entry comes first. If names were checked one at a time during extraction, it
    // would already be on disk when the bad one is refused.
    ZipFiles(zip, std::vector<ZipEntry>{{"ok.txt", {}, "ok"}, {name, {}, "x"}});
    EXPECT_THROW(ExtractZip(zip, dir.filePath("dest")), Exception) << name;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("dest/ok.txt"))) << "nothing written before the check";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fora.txt")));
  }
}

TEST(Ini, ReadsWritesAndKeepsTheRestOfTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("nfeConfig.ini");
  // A file from Windows: Latin-1, CR LF, comments, blanks around names and values.
  writeAll(path, "; configura\xE7\xE3o\r\n[Geral]\r\n Ambiente = 2 \r\nPasta=\"C:\\NFe\"\r\n\r\n"
                 "[Certificado]\r\nSerie=ABC\r\n");
  TIniFile ini(path);
  // Section and key names match in any case, blanks around them and around values are trimmed, and
  // the quotes around Pasta are removed on reading.
  EXPECT_EQ(ini.ReadString("geral", "AMBIENTE", ""), "2");
  EXPECT_EQ(ini.ReadInteger("Geral", "Ambiente", 0), 2);
  EXPECT_EQ(ini.ReadString("Geral", "Pasta", ""), "C:\\NFe");
  EXPECT_EQ(ini.ReadString("Geral", "Falta", "padrão"), "padrão");
  // "ABC" is no number, so the default comes back instead of an error. In the next check the value
  // 2 counts as true.
  EXPECT_EQ(ini.ReadInteger("Certificado", "Serie", -1), -1);
  EXPECT_TRUE(ini.ReadBool("Geral", "Ambiente", false));
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Geral", "Certificado"}));
  EXPECT_EQ(ini.ReadSection("Geral"), (QStringList{"Ambiente", "Pasta"}));

  // A new key goes after the last key of its section, before the blank line. An existing key is
  // replaced in place and takes the caller's spelling, so Serie becomes serie. A new section is
  // added at the end after a blank line.
  ini.WriteString("Geral", "Versao", "4.00");
  ini.WriteString("Certificado", "serie", "Série X");
  ini.WriteBool("Novo", "Ativo", true);
  // The bytes are read with no save or close call in between, so each write reaches the disk at
  // once. Untouched lines keep their blanks and quotes, line ends stay CR LF, and the new é is
  // written as the single byte E9 to match the file's encoding.
  EXPECT_EQ(readAll(path), QByteArray("; configura\xE7\xE3o\r\n[Geral]\r\n Ambiente = 2 \r\nPasta=\"C:\\NFe\"\r\n"
                                      "Versao=4.00\r\n\r\n[Certificado]\r\nserie=S\xE9rie X\r\n\r\n"
                                      "[Novo]\r\nAtivo=1\r\n"));

  TIniFile again(path);
  EXPECT_EQ(again.ReadString("Certificado", "Serie", ""), "Série X");
  EXPECT_TRUE(again.ReadBool("Novo", "Ativo", false));
  again.DeleteKey("Geral", "Pasta");
  again.EraseSection("Certificado");
  EXPECT_FALSE(TIniFile(path).ValueExists("Geral", "Pasta"));
  EXPECT_FALSE(TIniFile(path).SectionExists("Certificado"));
  EXPECT_EQ(TIniFile(path).ReadSectionValues("Geral"), (QStringList{"Ambiente=2", "Versao=4.00"}));

  TIniFile fresh(dir.filePath("novo.ini"));
  EXPECT_FALSE(fresh.SectionExists("X"));
  // The check mark does not exist in Latin-1. A file created from nothing is written as UTF-8 with
  // plain line feeds.
  fresh.WriteString("Idioma", "Texto", "Configuração ✓");
  EXPECT_EQ(readAll(dir.filePath("novo.ini")), QByteArray("[Idioma]\nTexto=Configura\xC3\xA7\xC3\xA3o \xE2\x9C\x93\n"));
}

void writePdf(const QString& path, const QStringList& pages) {
  QPdfWriter w(path);
  // The painter is declared after the writer and so destroyed first, which ends the drawing and
  // lets the document be completed before the function returns.
  QPainter p(&w);
  for (int i = 0; i < pages.size(); ++i) {
    // The writer starts with a page already open, so a new one is requested only from the second
    // text on; otherwise the file would begin with a blank page.
    if (i) w.newPage();
    p.setFont(QFont("DejaVu Sans", 12));
    p.drawText(QPointF(200, 400), pages[i]);
  }
}

TEST(Pdf, MergeKeepsEveryPageInListOrder) {
  QTemporaryDir dir;
  writePdf(dir.filePath("a.pdf"), {"DANFE um", "DANFE dois"});
  writePdf(dir.filePath("b.pdf"), {"Boleto tres"});
  const QString out = dir.filePath("juntos.pdf");
  // b.pdf is passed before a.pdf so that list order differs from name order. The expected pages
  // are therefore the single page of b followed by the two of a.
  MergePdfFiles({dir.filePath("b.pdf"), dir.filePath("a.pdf")}, out);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(out.toStdString()));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pages(), 3);
  const char* expected[] = {"Boleto tres", "DANFE um", "DANFE dois"};
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    const auto text = page->text().to_utf8();
    EXPECT_NE(std::string(text.begin(), text.end()).find(expected[i]), std::string::npos) << i;
  }
  writeAll(dir.filePath("mau.pdf"), "not a pdf");
  EXPECT_THROW(MergePdfFiles({dir.filePath("mau.pdf")}, dir.filePath("x.pdf")), Exception);
}

TEST(Shell, ProgramsGetTheFileAsOneArgument) {
  QTemporaryDir dir;
  // The name begins with a dash and holds blanks and a semicolon. It would be taken for an option,
  // or split into commands, if it were passed carelessly or through a shell.
  const QString file = dir.filePath("-nota; rm -rf ~.pdf");
  writeAll(file, "%PDF");
  std::vector<QStringList> calls;
  const ShellRunner old = SetShellRunner([&](const QString& program, const QStringList& args) {
    calls.push_back(QStringList{program} + args);
    return true;
  });
  EXPECT_TRUE(ShellOpen(file));
  EXPECT_TRUE(ShellPrint(file));
  EXPECT_TRUE(ShellPrint(file, "Fiscal"));
  // Missing files are refused before any program is started, so the count of recorded calls below
  // stays at 3.
  EXPECT_FALSE(ShellOpen(dir.filePath("falta.pdf")));
  EXPECT_FALSE(ShellPrint(dir.filePath("falta.pdf")));
  // The recording runner refers to the local calls vector, so it must be replaced before this test
  // ends.
  SetShellRunner(old);
  const QString abs = QFileInfo(file).absoluteFilePath();
  ASSERT_EQ(calls.size(), 3u);
  // The path is handed over in absolute form, so it starts with a slash and not with the dash. For
  // lp the "--" also marks the end of the options.
  EXPECT_EQ(calls[0], (QStringList{"xdg-open", abs}));
  EXPECT_EQ(calls[1], (QStringList{"lp", "--", abs}));
  EXPECT_EQ(calls[2], (QStringList{"lp", "-d", "Fiscal", "--", abs}));
}

TEST(Folders, TemporaryAndSpecialFolders) {
  EXPECT_TRUE(TempDirectory().endsWith('/'));
  const QString a = NewTempFileName("tavro", ".pdf");
  const QString b = NewTempFileName("tavro", ".pdf");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith(TempDirectory()) && a.endsWith(".pdf"));
  // The name comes with a file already created, which keeps it from being given out twice.
  // Removing that file is left to the caller.
  EXPECT_TRUE(QFileInfo(a).isFile());
  QFile::remove(a);
  QFile::remove(b);
  EXPECT_TRUE(ExecutableDirectory().endsWith('/'));
  // Tied to the name of the test program: renaming that build target breaks this check.
  EXPECT_TRUE(QFileInfo::exists(ExecutableDirectory() + "tavro_files_tests"));
  EXPECT_EQ(SpecialFolderPath(5), SpecialFolderPath(SpecialFolder::Documents));
  EXPECT_EQ(SpecialFolderPath(0x23), SpecialFolderPath(SpecialFolder::CommonAppData));
  EXPECT_EQ(SpecialFolderPath(0x25), "");  // the system folder has no equivalent
  QTemporaryDir dir;
  EXPECT_TRUE(ForceDirectories(dir.filePath("a/b/c")));
  EXPECT_TRUE(QFileInfo(dir.filePath("a/b/c")).isDir());
}

}  // namespace

// The private folder: made owner-only when missing; one that stands for another user's (open
// rights, a link, a file) is refused with the reason and nothing is made inside it.
TEST(Folders, PrivateTemporaryFolderIsTheUsersAlone) {
  QTemporaryDir raiz;
  const QByteArray antes = qgetenv("TMPDIR");
  // The private folder is looked up under TMPDIR, so pointing it at an empty folder keeps the test
  // away from the user's real one. The expected name ends in the effective user id.
  qputenv("TMPDIR", raiz.path().toLocal8Bit());
  const QString privada = raiz.path() + "/tavro-" + QString::number(::geteuid());
  QTemporaryDir outra;
  // Each case prepares what already stands at the private path. The second makes a real folder
  // that group and others can read and enter; the third links to another folder that is itself
  // fine, so the refusal must come from the link.
  const struct {
    const char* nome;
    std::function<void()> prepara;
    const char* motivo;  // nullptr: accepted
  } casos[] = {
      {"missing", [] {}, nullptr},
      {"open rights", [&] { QDir().mkdir(privada); QFile::setPermissions(privada, QFileDevice::Permissions(0x7755)); },
       "pode ser lida ou alterada por outros usuários"},
      {"link", [&] { QFile::link(outra.path(), privada); }, "é um atalho"},
      {"file", [&] { QFile f(privada); f.open(QIODevice::WriteOnly); }, "não é uma pasta"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The first call removes a link or a file, the second a folder, and each does nothing for the
    // other kind. The link has to go first, or the recursive removal could reach through it into
    // the folder it points to.
    QFile::remove(privada);
    QDir(privada).removeRecursively();
    c.prepara();
    if (c.motivo) {
      try {
        PrivateTempSubdirectory("MORVELIN");
        ADD_FAILURE() << "accepted";
      } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.motivo))) << e.Message().toStdString();
      }
      // Checked for every refused case, and it matters most for the link: a subfolder made through
      // it would appear in the link's target.
      EXPECT_FALSE(QFileInfo::exists(outra.path() + "/MORVELIN"));
      EXPECT_FALSE(QFileInfo::exists(privada + "/MORVELIN"));
      continue;
    }
    const QString sub = PrivateTempSubdirectory("MORVELIN");
    EXPECT_EQ(sub, privada + "/MORVELIN/");
    for (const QString& p : {privada, privada + "/MORVELIN"}) {
      struct stat st {};
      // lstat describes the path itself and does not follow a link. The mask keeps the special
      // mode bits too, so the mode must be exactly 0700 for the folder and its subfolder, whatever
      // the umask.
      ASSERT_EQ(::lstat(p.toLocal8Bit().constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u) << p.toStdString();
    }
    EXPECT_EQ(PrivateTempDirectory(), privada + "/");  // used again as it is
  }
  QFile::remove(privada);
  // An unset variable reads as empty, and setting it to empty would not be the same as having
  // none, so it is removed in that case.
  if (antes.isEmpty()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", antes);
}

TEST(Shell, RaisedRightsGoThroughPkexecWithTheProgramAndItsArguments) {
  std::vector<QStringList> calls;
  int waits = 0;
  const WaitingRunner old = SetWaitingRunner(
      [&](const QString& program, const QStringList& args, const std::function<bool()>& keepWaiting) {
        calls.push_back(QStringList{program} + args);
        while (keepWaiting()) ++waits;
        return true;
      });
  int asked = 0;
  EXPECT_TRUE(ShellRunElevated("/usr/sbin/update-ca-certificates", {"--fresh", "a b; reboot"},
                               [&] { return ++asked < 3; }));
  // An empty program name is refused without reaching the runner, which is why just one call is
  // recorded.
  EXPECT_FALSE(ShellRunElevated("", {"x"}, nullptr));
  SetWaitingRunner(old);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (QStringList{"pkexec", "/usr/sbin/update-ca-certificates", "--fresh", "a b; reboot"}));
  EXPECT_EQ(waits, 2);  // until the caller stops waiting
}

TEST(Shell, WaitedProgramsRunUntilTheyEndOrTheCallerStopsWaiting) {
  SetWaitingRunner({});  // the real one, on harmless programs
  QTemporaryDir dir;
  const QString mark = dir.filePath("fim");
  int asked = 0;
  // The target path is passed as $0 and not pasted into the script, so its characters cannot alter
  // the command. The file appears only after the sleep, so finding it proves that the call waited,
  // and asked shows the callback was polled meanwhile.
  EXPECT_TRUE(ShellRunAndWait("/bin/sh", {"-c", "sleep 0.2; echo ok > \"$0\"", mark}, [&] { ++asked; return true; }));
  EXPECT_TRUE(QFileInfo::exists(mark));  // waited for the end
  EXPECT_GT(asked, 0);
  // Giving up the wait still returns true: the result says the program was started, not that it
  // finished. The missing program below is the case that returns false.
  EXPECT_TRUE(ShellRunAndWait("/bin/sleep", {"2"}, [] { return false; }));  // the caller stops waiting at once
  EXPECT_FALSE(ShellRunAndWait(dir.filePath("nao-existe"), {}, nullptr));
}
