// The browse's DANFE roads on the demo as shipped: the components company's two purchases whose
// supplier's NF-e came authorised with its nfeProc (8451, 8452), ticked in the browse and
// previewed or exported as a user does, with the built-in layout, the company's own template and
// a template of another format. The DANFE is drawn from each nfeProc: its items and totals.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_Erro.h"
#include "module/incoming_invoices/U_ExportarDocumentos.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/files/Zip.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Report.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/vendor/Danfe.h"

namespace {

using ui::testing::ModalScript;

// The loaded document reads straight from the bytes it was given, so the array passed in has to
// outlive the returned pointer. Data that poppler can't open gives a null pointer, which callers
// test before use.
std::unique_ptr<poppler::document> Pdf(const QByteArray& bytes) {
  return std::unique_ptr<poppler::document>(
      poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
}

// Each page's text.
QStringList Paginas(const QByteArray& bytes) {
  QStringList r;
  const auto doc = Pdf(bytes);
  // Bytes that are no readable PDF, including the empty array Ler gives for an absent file, come
  // out as an empty list, so the page-count checks fail instead of crashing here.
  if (!doc) return r;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> p(doc->create_page(i));
    const auto utf8 = p->text().to_utf8();
    // The UTF-8 buffer has no terminating zero, so its size goes along with the pointer.
    r << QString::fromUtf8(utf8.data(), int(utf8.size()));
  }
  return r;
}

// The first page as an image, kept for a look.
void Png(const QByteArray& bytes, const char* nome) {
  const auto doc = Pdf(bytes);
  // A failed ASSERT leaves this helper but not the test that called it; the caller goes on to its
  // own checks.
  ASSERT_TRUE(doc && doc->pages() > 0);
  std::unique_ptr<poppler::page> p(doc->create_page(0));
  poppler::page_renderer r;
  const poppler::image img = r.render_page(p.get(), 110, 110);
  ASSERT_TRUE(img.is_valid());
  const QImage q(reinterpret_cast<const uchar*>(img.const_data()), img.width(), img.height(), img.bytes_per_row(),
                 QImage::Format_ARGB32);
  // The QImage above only wraps poppler's pixel buffer, so a deep copy is handed over that no
  // longer depends on img, which dies at the end of this function.
  ui::testing::keep(q.copy(), QString::fromLatin1(nome));
}

QByteArray Ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One purchase under test. The key also names its PDF inside the exported archive.
struct Danfe {
  int numero;
  QString chave;
  QStringList esperados;  // what its DANFE must show, from its nfeProc
};

// Fixture for both tests. SetUp loads the demo and collects the expected texts, Browse() creates
// the form on its first call and reuses it afterwards, and the helpers drive its buttons as a user
// would. Dialogs are answered by scripts queued before the click that opens them.
class DanfeRoadsTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // The company passed here is 1, while the purchases and the template row belong to company 2,
    // which the browse gets through its own combo.
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    ui::SetBoxService(&ui.script());
    // The runner notes the first argument of each call and reports success, so no external viewer
    // starts. The previous runner is kept for TearDown to put back.
    shell = SetShellRunner([this](const QString&, const QStringList& a) {
      abertos << a.value(0);
      return true;
    });
    // Texts both DANFEs must show; the total and the key, which differ per purchase, are added in
    // the loop below.
    const char* comuns[] = {"Sal mineral proteinado", "Óleo diesel S10", "Faca de desossa 6 pol.", "19.787,43",
                            "Nutrição Animal Serra Azul S.A.", "Boi Dourado Alimentos Ltda", "Transportes Pantanal Ltda"};
    for (auto [numero, total] : {std::pair{8451, "36.907,39"}, std::pair{8452, "35.160,80"}}) {
      Danfe d{numero, QString::fromStdString(Scalar("select n.chave_acesso from tavro_nfe.nota_fiscal n, tavro_mat.nota_entrada e "
                                                   "where n.id_nota_fiscal = e.id_nota_fiscal and e.codigo_empresa = 2 "
                                                   "and e.nota_entrada = " + std::to_string(numero)).asText()), {}};
      for (const char* c : comuns) d.esperados << QString::fromUtf8(c);
      // The key is looked for as it is printed, in groups of four: one starting 12345678 is
      // expected as "1234 5678".
      d.esperados << QString::fromUtf8(total) << d.chave.left(4) + u' ' + d.chave.mid(4, 4);
      notas.push_back(d);
    }
    // A fatal failure in SetUp keeps the test body from running, so a demo without the key stops
    // here rather than in a confusing text comparison.
    ASSERT_EQ(notas[0].chave.size(), 44) << "the demo's purchase 8451 with its NF-e";
  }
  void TearDown() override {
    // The installed runner captures this fixture, so it must be gone before the fixture is
    // destroyed.
    SetShellRunner(shell);
    if (F_NotasEntrada) F_NotasEntrada->Free();  // its destroy handler frees the header too
    // Browse() creates the form only when this global is null; a stale pointer would make the next
    // test use a freed form.
    F_NotasEntrada = nullptr;
    ModuleTest::TearDown();
  }

  // The browse on company 2, January 2026, with only 8451 and 8452 ticked.
  TF_NotasEntrada& Browse() {
    // The filters are typed once per test; later calls in the same test find the form already set
    // up.
    if (!F_NotasEntrada) {
      F_NotasEntrada = new TF_NotasEntrada(Application);
      TF_NotasEntrada& f = *F_NotasEntrada;
      f.Show();
      f.Combo_Empresa->SetKeyValue(2);
      f.AdrockDateTimeEdit1->SetText("01/01/2026");
      f.AdrockDateTimeEdit2->SetText("31/01/2026");
      f.b_executa->Click();
    }
    TF_NotasEntrada& f = *F_NotasEntrada;
    if (!f.qryGrid->Active()) f.b_executa->Click();  // the settings changed under it
    // Clearing every tick first makes the result independent of what an earlier call left ticked.
    f.btnDesmarcarTodos->Click();
    for (const Danfe& d : notas) {
      const int64_t seq = Scalar("select sequencial_nota_entrada from tavro_mat.nota_entrada where codigo_empresa = 2 and "
                                 "nota_entrada = " + std::to_string(d.numero)).asInt();
      // Locate moves the dataset to the purchase's row, and the read of SELECAO and the toggle
      // below work on that current row.
      EXPECT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(double(seq)))) << d.numero;
      // ToggleCheck flips the tick, so it is called only on an unticked row; on a ticked one it
      // would take the tick away.
      if (f.qryGrid->FieldByName("SELECAO")->AsInteger() == 0) f.gridNotas->ToggleCheck(0);
    }
    return f;
  }

  // "Vi&sualizar": the merged PDF the viewer was handed.
  QByteArray Visualizar() {
    // Emptied so that the count below covers this click alone.
    abertos.clear();
    ui.expectBox("Donwload realizado com sucesso, abrindo arquivo ...", mrOk);
    ui::testing::click(*Browse().btnVisualizar);
    EXPECT_EQ(abertos.size(), 1);
    return abertos.isEmpty() ? QByteArray() : Ler(abertos.front());
  }

  // "E&xportar", "Danfe", the folder typed, "Exportar": the error dialog's text when `falha`.
  QString Exportar(bool falha) {
    QString erro;
    // The script is queued before the click further down, because the form is modal and the click
    // doesn't return until it closes. That is also why capturing the local erro by reference
    // works.
    ModalScript::push("F_ExportarDocumentos", [&](TForm& form) {
      auto& d = static_cast<TF_ExportarDocumentos&>(form);
      QWidget* danfe = d.rgTipoArquivo->ButtonWidget(1);
      // The click lands 7 pixels from the left edge at half height, on the button's mark rather
      // than in the empty space beside its caption; the next line confirms that the choice
      // changed.
      QTest::mouseClick(danfe, Qt::LeftButton, Qt::NoModifier, QPoint(7, danfe->height() / 2));
      EXPECT_EQ(d.rgTipoArquivo->ItemIndex(), 1);
      ui::testing::typeInto(*d.edtCaminho, pasta.path());
      // The error dialog opens on top of the export form, so its script is queued from inside this
      // one, and only when a failure is expected. Otherwise the returned text stays empty.
      if (falha)
        ModalScript::push("F_Erro", [&](TForm& e) {
          erro = static_cast<TF_Erro&>(e).Memo1->Text();
          return mrOk;
        });
      ui::testing::click(*d.btnExportar);
      d.B_Sair->Click();
      return mrCancel;
    });
    ui::testing::click(*Browse().btnExportar);
    return erro;
  }

  // The company's DANFE template: the built-in layout with a line of its own.
  QString ModeloDaEmpresa() {
    rpt::Report r;
    vendor::MontarDanfePadrao(r);
    // Under the additional information, where the built-in layout leaves room.
    rpt::Band& adicionais = r.BandAt(r.BandCount() - 1);
    // The band grows by 16 and the label starts 14 above the new bottom, so it sits 2 below the
    // old bottom edge. Being 12 high, it ends 2 before the new one and overlaps nothing of the
    // built-in layout.
    adicionais.height += 16;
    rpt::Element& e = adicionais.AddLabel(QStringLiteral("lblConferencia"), QStringLiteral("BOI DOURADO - CONFERIR NA DESCARGA"),
                                          0, adicionais.height - 14, 400, 12);
    e.font.bold = true;
    const QString caminho = modelos.filePath(QStringLiteral("danfe_boi_dourado.json"));
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rpt::SaveLayout(r));
    return caminho;
  }
  void DefineModelo(const QString& caminho) {
    sqlengine::Binds b;
    // An empty path is stored as null, which is the case of a company without a template.
    b.set("M", caminho.isEmpty() ? sqlengine::Value::null() : sqlengine::Value::text(caminho.toStdString()));
    Exec("update tavro_nfe.parametros set arquivo_rtm = :m where codigo_empresa = 2", b);
    Sync();
  }
  // Sorted by name, so the list can be compared whole.
  QStringList Arquivos() const { return QDir(pasta.path()).entryList(QDir::Files, QDir::Name); }

  std::vector<Danfe> notas;
  ui::testing::ScriptedUi ui;
  ShellRunner shell;
  // First argument of each shell call since the last clear.
  QStringList abertos;
  // Templates live apart from the export folder, so Arquivos() lists nothing but what the export
  // leaves there.
  QTemporaryDir pasta, modelos;
};

// "Vi&sualizar" and "E&xportar" with the built-in layout and with the company's template: one
// DANFE per NF-e, each page with its nfeProc's items and totals (and the template's own line).
TEST_F(DanfeRoadsTest, TheBrowseDrawsEachDanfeFromItsNFesXml) {
  const struct {
    const char* nome;
    bool modelo;
  } casos[] = {{"sem modelo: a DANFE do sistema", false}, {"com o modelo da empresa", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    DefineModelo(c.modelo ? ModeloDaEmpresa() : QString());
    const QByteArray juntas = Visualizar();
    const QStringList paginas = Paginas(juntas);
    // Fatal, because the loop below indexes both pages.
    ASSERT_EQ(paginas.size(), 2) << "one page per DANFE";
    Png(juntas, c.modelo ? "danfe_modelo_empresa" : "danfe_exportada_itens");
    for (int i = 0; i < 2; ++i) {
      // Pages are expected in the order of notas: 8451 first, then 8452.
      const Danfe& d = notas[size_t(i)];
      const QString& texto = paginas[i];
      for (const QString& e : d.esperados) EXPECT_TRUE(texto.contains(e)) << d.numero << " sem " << e.toStdString();
      // Checks both ways: the extra line must appear with the company's template and be absent
      // with the built-in layout.
      EXPECT_EQ(texto.contains("BOI DOURADO - CONFERIR NA DESCARGA"), c.modelo) << d.numero;
    }

    // Removes the archive of the previous round, so the one found below comes from this export.
    for (const QString& a : Arquivos()) QFile::remove(pasta.filePath(a));
    ui.expectBox("Danfe(s) exportado(s) com sucesso!", mrOk);
    Exportar(false);
    // The archive must be the sole file: loose PDFs left beside it would fail here too.
    ASSERT_EQ(Arquivos(), QStringList{"ArquivosCompactados - Danfe.zip"});
    const QString zip = pasta.filePath("ArquivosCompactados - Danfe.zip");
    QStringList nomes = ZipEntryNames(zip);
    // The entries are sorted but the expected list is not, so the comparison relies on the key of
    // 8451 sorting before that of 8452.
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{notas[0].chave + ".pdf", notas[1].chave + ".pdf"}));
    for (const Danfe& d : notas) {
      const QStringList pdf = Paginas(ReadZipEntry(zip, d.chave + ".pdf"));
      ASSERT_EQ(pdf.size(), 1) << d.numero;
      for (const QString& e : d.esperados) EXPECT_TRUE(pdf[0].contains(e)) << d.numero << " sem " << e.toStdString();
      EXPECT_EQ(pdf[0].contains("BOI DOURADO - CONFERIR NA DESCARGA"), c.modelo);
    }
  }
}

// A company template of another format (or naming a field the DANFE has not): the export stops
// with the message and the file's name, no archive is left and the preview opens nothing.
TEST_F(DanfeRoadsTest, ATemplateOfAnotherFormatStopsTheExportAndLeavesNothing) {
  const QString outro = modelos.filePath(QStringLiteral("retrato.rtm"));
  {
    // The inner block closes the file, so its content is on disk before the export reads it.
    QFile f(outro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("TPF0\x0bTppReport\x08ppReport1\x00\x01", 24));
  }
  rpt::Report r;
  vendor::MontarDanfePadrao(r);
  // This layout is well formed and loads as JSON; what makes it unusable is the one field bound to
  // a name the DANFE's data doesn't have.
  r.BandAt(0).AddField(QStringLiteral("txtPedido"), QStringLiteral("NUMERO_PEDIDO"), 10, 130, 100, 12);
  const QString semCampo = modelos.filePath(QStringLiteral("danfe_pedido.json"));
  {
    QFile f(semCampo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rpt::SaveLayout(r));
  }
  for (const QString& modelo : {outro, semCampo}) {
    SCOPED_TRACE(modelo.toStdString());
    DefineModelo(modelo);
    QFile antigo(pasta.filePath("ArquivosCompactados - Danfe.zip"));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    // An archive from an earlier export is planted under the same name. Since the folder must be
    // empty after the failure, the test also proves that the old file doesn't survive to be
    // mistaken for a new one.
    antigo.write("PK antigo");
    antigo.close();
    const QString erro = Exportar(true);
    const QStringList linhas = erro.split(QRegularExpression("\\r?\\n"));
    // value() gives an empty string past the end, so a shorter message fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(linhas.value(0), " Falha ao obter a DANFE da NFe!") << erro.toStdString();
    // The final full stop is chopped off, so the line has to begin with this sentence but may
    // continue after it.
    EXPECT_TRUE(linhas.value(1).startsWith(QStringLiteral("O arquivo %1 não é um modelo de DANFE deste sistema.")
                                               .arg(QDir::toNativeSeparators(modelo))
                                               .chopped(1)))
        << erro.toStdString();
    EXPECT_TRUE(Arquivos().isEmpty()) << Arquivos().join(u',').toStdString();

    abertos.clear();
    QString erroPrevia;
    // The preview reports the same failure through the error dialog, which needs its own script
    // because the one queued in Exportar has been used up.
    ModalScript::push("F_Erro", [&](TForm& e) {
      erroPrevia = static_cast<TF_Erro&>(e).Memo1->Text();
      return mrOk;
    });
    ui::testing::click(*Browse().btnVisualizar);
    EXPECT_TRUE(erroPrevia.startsWith(" Falha ao obter a DANFE da NFe!")) << erroPrevia.toStdString();
    EXPECT_TRUE(abertos.isEmpty());
  }
  // Checked after both templates, so neither the exports nor the previews may have shown a message
  // box.
  EXPECT_TRUE(ui.boxes().empty()) << "no success box";
}

}  // namespace
