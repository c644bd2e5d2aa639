// The document-export dialog of the incoming-invoices browse, used as a user does over the demo
// installation: choose the file type and the folder, export, look at what was written.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "Exemplos.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_ExportarDocumentosNFe.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_ExportarDocumentos.h"
#include "platform/files/Shell.h"
#include "platform/report/LayoutJson.h"
#include "platform/rtl/SysUtils.h"
#include "platform/report/Report.h"
#include "platform/files/Zip.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/vendor/Danfe.h"
#include "platform/vendor/Esquema.h"
#include "platform/vendor/NFeXml.h"

namespace {

using ui::testing::ModalScript;

// Returns the text of all pages as UTF-8, a line break after each, or an empty string when the
// bytes are not a readable PDF. The document reads straight from the caller's buffer, which must
// stay alive for the whole call.
std::string PdfBytesText(const QByteArray& bytes) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
  if (!doc) return {};
  std::string text;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    // The UTF-8 result is a byte array without a terminator, so it is appended by range.
    const auto utf8 = page->text().to_utf8();
    text.append(utf8.begin(), utf8.end());
    text += '\n';
  }
  return text;
}

// -1 marks a file that cannot be opened as a PDF, which keeps it apart from any real page count.
int PdfPages(const QString& path) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
  return doc ? doc->pages() : -1;
}

// A missing file and an empty one both give empty bytes; callers compare the result with known
// content, so a missing file still fails the test.
QByteArray Conteudo(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Nfe {
  int id;
  QString chave;
  int numero;
  QByteArray xml;         // the stored nfeProc
  QStringList esperados;  // what its DANFE shows from it: the recipient, the first item, the total
};

// Returns the first capture of the first match, or an empty string when there is none. The dot
// also matches line breaks, so a path such as <dest>.*?<xNome> can span several lines.
QString Tag(const QString& xml, const char* caminho) {
  const QRegularExpression re(QString::fromLatin1(caminho), QRegularExpression::DotMatchesEverythingOption);
  return re.match(xml).captured(1);
}

// Works over the demo data: SetUp collects the stored NF-es in nfes, Seleciona hands the first
// ones over as the browse would, and Abre or a direct call to ExportarDocumentosNFe writes into
// pasta.
class ExportarTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // The demo's NF-e whose authorised nfeProc is stored, the two purchases of the components
    // company first.
    auto cur = db->query("select id_nota_fiscal, chave_acesso, numero_documento, arquivo_nfe from tavro_nfe.nota_fiscal "
                         "where arquivo_nfe like '%<infNFe%' order by decode(id_nota_fiscal, 872421, 0, 872422, 1, 2), "
                         "id_nota_fiscal");
    while (cur->next()) {
      Nfe n{int(cur->value(0).asInt()), QString::fromStdString(cur->value(1).asText()), int(cur->value(2).asInt()),
            QByteArray::fromStdString(cur->value(3).asText()), {}};
      // The expected texts are taken from the XML itself, so the DANFE is checked against its
      // source document rather than against the database columns.
      const QString xml = QString::fromUtf8(n.xml);
      // The issuer's block has an <xNome> too, so the search starts at <dest> to reach the
      // recipient's. The total is formatted as it is printed, with grouping and two decimals.
      n.esperados << Tag(xml, "<dest>.*?<xNome>([^<]*)</xNome>") << Tag(xml, "<xProd>([^<]*)</xProd>")
                  << FormatFloat(QStringLiteral("#,##0.00"), Tag(xml, "<vNF>([^<]*)</vNF>").toDouble());
      nfes.push_back(n);
    }
    Sync();
    ui::SetBoxService(&ui.script());
    // Tests index up to nfes[2]. A fatal failure here keeps the test body from running, so those
    // accesses cannot go out of range.
    ASSERT_GE(nfes.size(), 3u);
    ASSERT_EQ(nfes[0].id, 872421) << "the demo's purchase 8451 with its supplier's nfeProc";
  }

  // The browse's hand-over: the chosen NF-es under key 25.
  void Seleciona(size_t quantas) {
    // The list is added to item by item, so an earlier selection has to be cleared first. Zero
    // leaves it empty, which the edge-case test uses.
    LimpaClausulaIn(25);
    for (size_t i = 0; i < quantas; ++i) InsereClausulaIn(25, nfes[i].id);
  }

  // The DANFE's text shows what the NF-e's XML holds.
  static void MostraOXml(const std::string& texto, const Nfe& n) {
    EXPECT_NE(texto.find("DANFE"), std::string::npos) << texto;
    // The DANFE prints the key in groups of four digits, so the first eight are searched for with
    // a space between them, as in "1234 5678".
    EXPECT_NE(texto.find(n.chave.left(4).toStdString() + " " + n.chave.mid(4, 4).toStdString()), std::string::npos)
        << texto;
    for (const QString& e : n.esperados) EXPECT_NE(texto.find(e.toStdString()), std::string::npos) << e.toStdString() << "\n" << texto;
  }

  // Opens the dialog as the browse does; `passo` acts in it while it is shown.
  void Abre(int quantas, const std::function<TModalResult(TF_ExportarDocumentos&)>& passo,
            const QString& modelo = QString()) {
    // The script must be queued before pCarregarParametros, which shows the dialog; `modelo` is
    // passed on as the DANFE template.
    ModalScript::push("F_ExportarDocumentos",
                      [passo](TForm& f) { return passo(static_cast<TF_ExportarDocumentos&>(f)); });
    // Created without an owner, so the unique_ptr is the one that destroys it.
    auto dialogo = std::make_unique<TF_ExportarDocumentos>(nullptr);
    dialogo->pCarregarParametros(quantas, 1, modelo);
  }

  // Sorted by name, so the result can be compared directly with an expected list.
  QStringList Arquivos() const { return QDir(pasta.path()).entryList(QDir::Files, QDir::Name); }

  std::vector<Nfe> nfes;
  QTemporaryDir pasta;
  ui::testing::ScriptedUi ui;
};

// The components company's purchases carry their supplier's nfeProc as the authority keeps it:
// valid against the published schemas, the NF-e alone and with its protocol, under its row's key.
TEST_F(ExportarTest, AsNFeDasComprasDaDemoPassamNosEsquemasOficiais) {
  // Stops at two because SetUp's ordering puts the components company's purchases first.
  for (size_t i = 0; i < 2; ++i) {
    const Nfe& n = nfes[i];
    SCOPED_TRACE(n.numero);
    // Verificar returns the list of violations, and each becomes a failure of its own with its
    // path; an empty list passes.
    for (const auto& f : vendor::esquema::Verificar(n.xml, QStringLiteral("procNFe_v4.00.xsd")))
      ADD_FAILURE() << f.caminho.toStdString() << ": " << f.mensagem.toStdString();
    // Cuts the bare NF-e out of its envelope. The later + 6 is the length of "</NFe>": with the
    // start at 100 and the closing tag at 500, 406 bytes are taken.
    const int de = int(n.xml.indexOf("<NFe ")), ate = int(n.xml.indexOf("</NFe>"));
    // Also fails when neither tag is found, since both positions are then -1.
    ASSERT_GT(ate, de);
    for (const auto& f : vendor::esquema::Verificar(n.xml.mid(de, ate - de + 6), QStringLiteral("nfe_v4.00.xsd")))
      ADD_FAILURE() << f.caminho.toStdString() << ": " << f.mensagem.toStdString();
    // The key has to match in two places: the protocol's chNFe and the Id of the NF-e, where it
    // follows the letters "NFe".
    EXPECT_TRUE(n.xml.contains(("<chNFe>" + n.chave + "</chNFe>").toUtf8()));
    EXPECT_TRUE(n.xml.contains(("Id=\"NFe" + n.chave + "\"").toUtf8()));
  }
}

// One document gives a loose file named after its key; several give a single ZIP whose entries are
// named the same way. Both file types go through both paths.
TEST_F(ExportarTest, ExportaOsArquivosNaPastaEscolhida) {
  struct Caso {
    const char* nome;
    int tipo;
    size_t quantas;
    bool pelaPesquisa;  // the folder comes from the picker, not typed
  };
  const Caso casos[] = {
      {"um XML", 0, 1, false},
      {"vários XML num ZIP", 0, 3, true},
      {"uma Danfe", 1, 1, true},
      {"várias Danfes num ZIP", 1, 2, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The folder is shared by the cases and listed whole afterwards, so what the previous case
    // wrote has to go first.
    for (const QString& f : Arquivos()) QFile::remove(pasta.filePath(f));
    Seleciona(c.quantas);
    const QString sucesso = c.tipo == 0 ? QStringLiteral("XML(s) exportado(s) com sucesso!")
                                        : QStringLiteral("Danfe(s) exportado(s) com sucesso!");
    bool aberta = false;
    Abre(int(c.quantas), [&](TF_ExportarDocumentos& d) {
      // The dialog opens on the first file type with the cursor in the folder field, ready for
      // typing.
      EXPECT_EQ(d.rgTipoArquivo->ItemIndex(), 0);
      EXPECT_TRUE(d.edtCaminho->Focused());
      EXPECT_EQ(d.vQtdRegistros, int(c.quantas));
      QWidget* botao = d.rgTipoArquivo->ButtonWidget(c.tipo);
      // Clicks near the left edge at mid-height, where the button's round mark is, as a user
      // would.
      QTest::mouseClick(botao, Qt::LeftButton, Qt::NoModifier, QPoint(7, botao->height() / 2));
      EXPECT_EQ(d.rgTipoArquivo->ItemIndex(), c.tipo);
      if (c.pelaPesquisa) {
        // The picker is answered by the script with the temporary folder, which must then appear
        // in the field just as typed text does.
        ui.expectBox("Pasta", mrOk, pasta.path());
        d.btnPesquisa->Click();
      } else {
        ui::testing::typeInto(*d.edtCaminho, pasta.path());
      }
      EXPECT_EQ(d.edtCaminho->Text(), pasta.path());
      ui.expectBox(sucesso, mrOk);
      ui::testing::click(*d.btnExportar);
      // Noted before the exit button is clicked, since afterwards the dialog's visibility would
      // say nothing about the export.
      aberta = d.Visible();  // the dialog stays open after exporting
      d.B_Sair->Click();
      return mrCancel;
    });
    EXPECT_TRUE(aberta);

    const QString ext = c.tipo == 0 ? QStringLiteral(".xml") : QStringLiteral(".pdf");
    if (c.quantas == 1) {
      ASSERT_EQ(Arquivos(), QStringList{nfes[0].chave + ext});
      const QByteArray bytes = Conteudo(pasta.filePath(nfes[0].chave + ext));
      // The XML has to come out byte for byte as stored; the DANFE is compared by its text.
      if (c.tipo == 0) EXPECT_EQ(bytes, nfes[0].xml);
      else MostraOXml(PdfBytesText(bytes), nfes[0]);
      continue;
    }
    const QString zip = c.tipo == 0 ? QStringLiteral("ArquivosCompactados - XML.zip")
                                    : QStringLiteral("ArquivosCompactados - Danfe.zip");
    // Nothing but the archive may remain: the documents packed into it do not stay loose beside
    // it.
    ASSERT_EQ(Arquivos(), QStringList{zip});
    QStringList esperados;
    for (size_t i = 0; i < c.quantas; ++i) esperados << nfes[i].chave + ext;
    QStringList nomes = ZipEntryNames(pasta.filePath(zip));
    // The order of the entries is not part of the rule, so both lists are sorted before comparing.
    nomes.sort();
    esperados.sort();
    EXPECT_EQ(nomes, esperados);
    for (size_t i = 0; i < c.quantas; ++i) {
      const QByteArray bytes = ReadZipEntry(pasta.filePath(zip), nfes[i].chave + ext);
      if (c.tipo == 0) EXPECT_EQ(bytes, nfes[i].xml);
      else MostraOXml(PdfBytesText(bytes), nfes[i]);
    }
  }
}

// Choosing a type and typing a folder have no effect of their own: leaving without the export
// button writes no file and raises no box.
TEST_F(ExportarTest, SairSemExportarNaoGravaNada) {
  Seleciona(2);
  Abre(2, [&](TF_ExportarDocumentos& d) {
    d.rgTipoArquivo->SetItemIndex(1);
    ui::testing::typeInto(*d.edtCaminho, pasta.path());
    d.B_Sair->Click();
    return mrCancel;
  });
  EXPECT_TRUE(Arquivos().isEmpty());
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ExportarTest, PastaInexistenteMostraOErroESemSucesso) {
  Seleciona(1);
  QString mensagem;
  Abre(1, [&](TF_ExportarDocumentos& d) {
    ui::testing::typeInto(*d.edtCaminho, pasta.filePath("nao_existe"));
    // Queued inside the dialog's own script, just before the click, because the error dialog opens
    // on top of the export dialog.
    ModalScript::push("F_Erro", [&](TForm& e) {
      mensagem = static_cast<TF_Erro&>(e).Memo1->Text();
      return mrOk;
    });
    ui::testing::click(*d.btnExportar);
    return mrCancel;
  });
  // The message has to name the folder that failed, so the user can see which path was wrong.
  EXPECT_TRUE(mensagem.contains("nao_existe")) << mensagem.toStdString();
  EXPECT_TRUE(Arquivos().isEmpty());
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ExportarTest, VisualizacaoJuntaAsDanfesNaPastaTemporariaEAbre) {
  std::vector<QString> abertos;
  // The replacement keeps the first argument, which is the path of the file to open, and starts no
  // program.
  const ShellRunner anterior = SetShellRunner([&](const QString&, const QStringList& args) {
    abertos.push_back(args.value(0));
    return true;
  });
  Seleciona(3);
  ui.expectBox("Donwload realizado com sucesso, abrindo arquivo ...", mrOk);
  // The calls in these tests show the arguments: 0 previews and 1 exports with a success box, then
  // 0 for XML or 1 for DANFE, the company, the number of documents, the folder and the template.
  ExportarDocumentosNFe(0, 1, 1, 3, pasta.path(), QString());
  SetShellRunner(anterior);
  ASSERT_EQ(abertos.size(), 1u);
  const QFileInfo juntas(abertos[0]);
  // The fourteen digits change from run to run, so the name is checked by pattern.
  EXPECT_TRUE(QRegularExpression("^Danfe\\d{14}\\.pdf$").match(juntas.fileName()).hasMatch()) << abertos[0].toStdString();
  EXPECT_EQ(QDir(juntas.absolutePath()), QDir(ObterDiretorioTemporario()));
  // Three documents of one page each give three pages in the merged file.
  EXPECT_EQ(PdfPages(abertos[0]), 3);
  // The merged file lies outside pasta, which cleans itself up, so it has to be deleted here.
  QFile::remove(abertos[0]);
  EXPECT_EQ(ui.boxes().size(), 1u);
  // The archive of several documents is made in the folder passed, with nothing in it.
  ASSERT_EQ(Arquivos(), QStringList{"ArquivosCompactados - Danfe.zip"});
  EXPECT_TRUE(ZipEntryNames(pasta.filePath("ArquivosCompactados - Danfe.zip")).isEmpty());
}

TEST_F(ExportarTest, DanfeQueNaoSeFazParaAExportacaoSemSucesso) {
  struct Caso {
    const char* nome;
    const char* sql;  // run before exporting
    QString modelo;
    size_t quantas;
  };
  // A template of another report program: not a layout of this system.
  QTemporaryDir modelos;
  const QString outroFormato = QDir(modelos.path()).filePath("retrato.rtm");
  {
    // The inner block closes the file, so its bytes are on disk before an export reads it as a
    // template.
    QFile f(outroFormato);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("TPF0\x0bTppReport\x08ppReport1", 22));
  }
  const Caso casos[] = {
      {"modelo que não existe", "", pasta.filePath("nao_existe.rtm"), 1},
      {"NF-e sem XML entre outras", "update tavro_nfe.nota_fiscal set arquivo_nfe = null where id_nota_fiscal = ", {}, 3},
      {"modelo de outro formato", "", outroFormato, 1},
      {"modelo de outro formato entre várias", "", outroFormato, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Seleciona(c.quantas);
    // The XML is removed from the second of the three NF-es, so the failure happens among good
    // ones. It is not put back: the last case runs with it missing too and must still report the
    // template.
    if (*c.sql) Exec(c.sql + std::to_string(nfes[1].id));
    // An older archive of an earlier export does not survive a failed one.
    if (c.quantas > 1) {
      // A stale archive is planted under the very name the export would use. It goes out of scope,
      // and so is closed, before the dialog opens.
      QFile antigo(pasta.filePath("ArquivosCompactados - Danfe.zip"));
      ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
      antigo.write("PK antigo");
    }
    QString mensagem;
    Abre(int(c.quantas), [&](TF_ExportarDocumentos& d) {
      d.rgTipoArquivo->SetItemIndex(1);
      ui::testing::typeInto(*d.edtCaminho, pasta.path());
      ModalScript::push("F_Erro", [&](TForm& e) {
        // Kept for the checks after the dialog closes: the text has a fixed first line and the
        // cause on the second.
        mensagem = static_cast<TF_Erro&>(e).Memo1->Text();
        return mrOk;
      });
      ui::testing::click(*d.btnExportar);
      return mrCancel;
    }, c.modelo);
    // The line, then the reason on the next one.
    const QStringList linhas = mensagem.split(QRegularExpression("\\r?\\n"));
    // The leading space belongs to the message.
    EXPECT_EQ(linhas.value(0), " Falha ao obter a DANFE da NFe!");
    EXPECT_FALSE(linhas.value(1).isEmpty()) << mensagem.toStdString();
    // For the foreign template the reason is known exactly, with the path in the platform's own
    // separators; in the other cases it just has to be present.
    if (c.modelo == outroFormato)
      EXPECT_EQ(linhas.value(1), QStringLiteral("O arquivo %1 não é um modelo de DANFE deste sistema.")
                                     .arg(QDir::toNativeSeparators(outroFormato)));
    // Empty even where an old archive was planted: a failed export leaves neither that archive nor
    // a partial result.
    EXPECT_TRUE(Arquivos().isEmpty()) << Arquivos().join(u',').toStdString();
    EXPECT_TRUE(ui.boxes().empty());
  }
}

// An XML export does not treat a missing document as an error, unlike the DANFE: it writes a
// zero-length file under the key and reports success.
TEST_F(ExportarTest, XmlVazioEGravadoComoArquivoVazio) {
  Seleciona(1);
  Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = null where id_nota_fiscal = " + std::to_string(nfes[0].id));
  ui.expectBox("XML(s) exportado(s) com sucesso!", mrOk);
  ExportarDocumentosNFe(1, 0, 1, 1, pasta.path(), QString());
  ASSERT_EQ(Arquivos(), QStringList{nfes[0].chave + ".xml"});
  EXPECT_EQ(QFileInfo(pasta.filePath(nfes[0].chave + ".xml")).size(), 0);
}

// Without a layout given, the DANFE takes the one kept in the company's templates folder
// ("Danfe/retrato.rtm"), and the built-in one when the folder has none.
TEST_F(ExportarTest, DanfeUsaOModeloDaPastaDeTemplatesDaEmpresa) {
  QTemporaryDir config;
  const QString templates = QDir(config.path()).filePath(QStringLiteral("templates"));
  ASSERT_TRUE(QDir().mkpath(QDir(templates).filePath(QStringLiteral("Danfe"))));
  QFile ini(QDir(config.path()).filePath(QStringLiteral("nfeConfig.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(("[Componente]\nAmbiente=2\nDiretorioTemplates=" + templates + "\n").toUtf8());
  // Closed before the folder is announced, so the settings are fully written when they are read.
  ini.close();
  DefinirPastaConfiguracaoComponentes(config.path());
  // Starts from the built-in layout and adds one line, so both templates print the same NF-e data
  // and the extra text tells which was used.
  rpt::Report proprio;
  vendor::MontarDanfePadrao(proprio);
  // A line of the company's own at the foot of the additional information.
  proprio.BandAt(proprio.BandCount() - 1).AddLabel(QStringLiteral("lblEmpresa"), QStringLiteral("MODELO PROPRIO DA EMPRESA"),
                                                   6, 70, 400, 14);
  const QString retrato = QDir(templates).filePath(QStringLiteral("Danfe/retrato.rtm"));
  const struct {
    const char* nome;
    bool guardado;
    bool proprio;
  } casos[] = {{"modelo guardado na pasta", true, true}, {"pasta sem modelo", false, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The template is removed at the start of each pass, so the second case really finds the
    // folder without one.
    QFile::remove(retrato);
    if (c.guardado) {
      QFile f(retrato);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(rpt::SaveLayout(proprio));
    }
    Seleciona(1);
    ui.expectBox("Danfe(s) exportado(s) com sucesso!", mrOk);
    // No template is named here, which leaves the choice to the company's folder.
    ExportarDocumentosNFe(1, 1, 1, 1, pasta.path(), QString());
    const std::string texto = PdfBytesText(Conteudo(pasta.filePath(nfes[0].chave + ".pdf")));
    MostraOXml(texto, nfes[0]);
    // The company's line must appear when its template was stored and be absent otherwise;
    // MostraOXml has already shown that the DANFE was filled in.
    EXPECT_EQ(texto.find("MODELO PROPRIO DA EMPRESA") != std::string::npos, c.proprio) << texto;
  }
  // The temporary folder disappears with this test, so the setting must not go on pointing at it.
  DefinirPastaConfiguracaoComponentes(QString());
}

// How many pixels of the first page, rendered small, are close to the colour `rgb`.
int PixelsDaCor(const QString& pdf, unsigned rgb) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf.toStdString()));
  // -1 reports an unreadable PDF or rendering. It fails both the "more than 100" and the "exactly
  // 0" check of the caller, so a broken file cannot pass as one without the colour.
  if (!doc || doc->pages() < 1) return -1;
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  poppler::page_renderer r;
  const poppler::image img = r.render_page(page.get(), 60, 60);
  if (!img.is_valid() || img.format() != poppler::image::format_argb32) return -1;
  // Splits the colour into red, green and blue: 0x7A1E1E gives 122, 30 and 30.
  const int alvo[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
  int n = 0;
  for (int y = 0; y < img.height(); ++y) {
    // Rows are reached through bytes_per_row, since a row may be longer than its visible pixels.
    const auto* linha = reinterpret_cast<const unsigned char*>(img.const_data() + y * img.bytes_per_row());
    for (int x = 0; x < img.width(); ++x) {
      const unsigned char* px = linha + 4 * x;  // B, G, R, A
      // Each channel may differ by up to 23, so red 122 accepts 99 to 145. The two companies'
      // backgrounds differ by 92 in red, so one pixel cannot count for both.
      if (std::abs(px[2] - alvo[0]) < 24 && std::abs(px[1] - alvo[1]) < 24 && std::abs(px[0] - alvo[2]) < 24) ++n;
    }
  }
  return n;
}

// NF-e of the two first companies exported one after the other, the other company's parameters
// loaded last each time: every DANFE carries the logo of its own company.
TEST_F(ExportarTest, CadaDanfeLevaOLogotipoDaPropriaEmpresa) {
  QTemporaryDir logos;
  struct Empresa {
    int codigo;
    unsigned fundo;  // the demo logo's background
    int nfe;
  } empresas[] = {{1, 0x7A1E1E, 0}, {2, 0x1E3A7A, 0}};
  fakesefaz::OpcoesExemplo o;
  // Both companies receive the same sample document, wrapped as an nfeProc, so the logo cannot be
  // told apart by anything in the XML.
  const QByteArray proc = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
                          vendor::nfe::ConverterTx2(fakesefaz::Tx2Exemplo(o))[0].xml + "</nfeProc>";
  for (Empresa& e : empresas) {
    const std::string k = std::to_string(e.codigo);
    // The company's own logo as the file its components parameters name.
    const std::string png = Scalar("select logotipo from tavro_fis.empresa where codigo_empresa = " + k).s;
    const QString arquivo = QDir(logos.path()).filePath(QStringLiteral("logo%1.png").arg(e.codigo));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png.data(), qint64(png.size()));
    f.close();
    // One set of binds serves both updates below: the first uses the logo's path, the second the
    // XML.
    sqlengine::Binds b;
    b.set("L", sqlengine::Value::text(arquivo.toStdString()));
    b.set("X", sqlengine::Value::text(proc.toStdString()));
    Exec("update tavro_nfe.parametros set arquivo_logo = :l where codigo_empresa = " + k, b);
    // Takes the company's lowest invoice id and gives it the sample XML in place of whatever it
    // held.
    e.nfe = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = " + k).asInt());
    ASSERT_GT(e.nfe, 0);
    Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = :x where id_nota_fiscal = " + std::to_string(e.nfe), b);
  }
  for (const Empresa& e : empresas) {
    SCOPED_TRACE(e.codigo);
    // Picks the other entry of the pair: for company 1 it is index 1, for company 2 index 0.
    const Empresa& outra = empresas[e.codigo == 1 ? 1 : 0];
    // Loads the wrong company's parameters on purpose, so the export has to switch to those of the
    // company it is given.
    CarregarParametrosEdoc(outra.codigo);
    LimpaClausulaIn(25);
    InsereClausulaIn(25, e.nfe);
    for (const QString& a : Arquivos()) QFile::remove(pasta.filePath(a));
    ui.expectBox("Danfe(s) exportado(s) com sucesso!", mrOk);
    ExportarDocumentosNFe(1, 1, e.codigo, 1, pasta.path(), QString());
    const QStringList pdfs = Arquivos();
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = pasta.filePath(pdfs[0]);
    // The page must hold a clear area of its own company's background and not one pixel close to
    // the other's.
    EXPECT_GT(PixelsDaCor(pdf, e.fundo), 100) << "its own logo";
    EXPECT_EQ(PixelsDaCor(pdf, outra.fundo), 0) << "the other company's logo";
  }
  // Clears the parameters left loaded by the exports, so later tests do not start with them.
  LimparParametrosEdoc();
}

// The export's edge cases at the counts its callers use: three DANFEs exported leave only the
// archive in the folder; a preview of two still makes the (empty) archive in the folder passed
// and opens the two pages merged; with nothing listed the export only says it succeeded and the
// preview says nothing.
TEST_F(ExportarTest, CasosDeBordaPelasQuantidades) {
  const struct {
    const char* nome;
    int avisa;
    size_t quantas;
    QStringList arquivos;  // what the folder holds afterwards
    int paginasAbertas;    // -1: nothing opened
    QStringList caixas;
  } casos[] = {
      {"três Danfes exportadas", 1, 3, {"ArquivosCompactados - Danfe.zip"}, -1, {"Danfe(s) exportado(s) com sucesso!"}},
      {"duas Danfes visualizadas", 0, 2, {"ArquivosCompactados - Danfe.zip"}, 2,
       {"Donwload realizado com sucesso, abrindo arquivo ..."}},
      {"nada a exportar", 1, 0, {}, -1, {"Danfe(s) exportado(s) com sucesso!"}},
      {"nada a visualizar", 0, 0, {}, -1, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const QString& a : Arquivos()) QFile::remove(pasta.filePath(a));
    // The boxes pile up over the whole test, so each case counts those added since this point.
    const size_t caixasAntes = ui.boxes().size();
    Seleciona(c.quantas);
    std::vector<QString> abertos;
    const ShellRunner anterior = SetShellRunner([&](const QString&, const QStringList& args) {
      abertos.push_back(args.value(0));
      return true;
    });
    for (const QString& caixa : c.caixas) ui.expectBox(caixa, mrOk);
    ExportarDocumentosNFe(c.avisa, 1, 1, int(c.quantas), pasta.path(), QString());
    // Put back before the ASSERT below, which leaves the test when it fails and would otherwise
    // keep a runner that refers to a dead local.
    SetShellRunner(anterior);
    EXPECT_EQ(Arquivos(), c.arquivos);
    EXPECT_EQ(ui.boxes().size() - caixasAntes, size_t(c.caixas.size()));
    if (c.arquivos.size() == 1) {
      QStringList nomes = ZipEntryNames(pasta.filePath(c.arquivos[0]));
      QStringList esperados;
      // An export packs each DANFE into the archive, while a preview leaves the archive empty, so
      // the expected list stays empty there.
      if (c.avisa)
        for (size_t i = 0; i < c.quantas; ++i) esperados << nfes[i].chave + ".pdf";
      nomes.sort();
      esperados.sort();
      EXPECT_EQ(nomes, esperados);
    }
    if (c.paginasAbertas < 0) {
      EXPECT_TRUE(abertos.empty());
    } else {
      ASSERT_EQ(abertos.size(), 1u);
      // Checks the merged file by its page count, one page per selected document, and then deletes
      // it because it lies outside the test's folder.
      EXPECT_EQ(PdfPages(abertos[0]), c.paginasAbertas);
      QFile::remove(abertos[0]);
    }
  }
}

}  // namespace
