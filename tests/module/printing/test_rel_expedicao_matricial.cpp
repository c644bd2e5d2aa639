// The dot-matrix run of the loading report: the text pages, their preview window and the
// bytes the device's file receives, against a golden file.
#include <QDir>
#include <map>
#include <QFile>
#include <QTemporaryDir>

#include "module/printing/U_RDprint.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "module/printing/expedicao_fixture.h"
#include "module/printing/U_PrintingExports.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "support/DecodificaMatricial.h"

using namespace expedicaotest;
using ui::testing::ModalScript;

namespace {

class MatricialTest : public ExpedicaoTest {
protected:
  void SetUp() override {
    ExpedicaoTest::SetUp();
    ASSERT_TRUE(pasta.isValid());
    arquivo = pasta.filePath(QStringLiteral("matricial.prn"));
    Exec("update tavro.config_tavro set dispositivo_matricial = :d",
         [&] {
           sqlengine::Binds b;
           b.set("D", sqlengine::Value::text(arquivo.toStdString()));
           return b;
         }());
  }
  void TearDown() override {
    delete F_Rel_Expedicao;
    ExpedicaoTest::TearDown();
  }
  // The run of the romaneios, the preview's pages kept and its print button pressed.
  QStringList Imprime(const std::set<int>& romaneios, bool imprimir = true) {
    Ex_F_Rel_Expedicao(nullptr, false);
    TF_Rel_Expedicao& f = *F_Rel_Expedicao;
    ui::testing::click(*f.CheckBox2);
    f.b_executa->Click();
    SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", romaneios);
    QStringList paginas;
    ModalScript::push("F_PreviewMatricial", [&](TForm& form) {
      auto& p = static_cast<TF_PreviewMatricial&>(form);
      ui::testing::picture(p, "rel_expedicao_matricial_preview");
      p.B_Ultima->Click();
      paginas << QString::number(p.Pagina() + 1);
      p.B_Primeira->Click();
      paginas << p.TextoDaPagina();
      // Condensed fields drawn whole, each at its place and width on the paper.
      for (const auto& [linha, texto] : desenhos) desenhado << p.Desenho(linha, texto);
      if (imprimir) p.B_Imprime->Click();
      return mrOk;
    });
    f.SpeedButton1->Click();
    return paginas;
  }
  QTemporaryDir pasta;
  QString arquivo;
  std::vector<std::pair<int, QString>> desenhos;  // texts to find on the first preview page
  QList<QRectF> desenhado;
};

QByteArray LeMatricial(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(MatricialTest, DoisRomaneiosIgualAoArquivoDeReferencia) {
  desenhos = {{16, QStringLiteral("2 - PORTA")}, {16, QStringLiteral("Casa de Carnes Sao Bento ME")},
              {22, QStringLiteral("Total(Unidades)")}};
  const QStringList preview = Imprime({9701, 9703});
  ASSERT_EQ(desenhado.size(), 3);
  const double ppp = TF_PreviewMatricial::kPixelsPorPolegada;
  const double cpi[] = {17, 17, 12};  // the fonts of those fields
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(desenhos[size_t(i)].second.toStdString());
    ASSERT_FALSE(desenhado[i].isEmpty());
    EXPECT_NEAR(desenhado[i].width(), ppp * double(desenhos[size_t(i)].second.size()) / cpi[i], 0.5);
  }
  EXPECT_LE(desenhado[0].right(), desenhado[1].left() + 0.5);  // side by side, not over each other
  ASSERT_EQ(preview.size(), 2);
  const QByteArray bytes = LeMatricial(arquivo);
  ASSERT_FALSE(bytes.isEmpty());
  const QString golden = QStringLiteral(TAVRO_SOURCE_ROOT "/tests/module/printing/golden/romaneio_matricial.prn");
  if (qEnvironmentVariableIsSet("TAVRO_UPDATE_GOLDEN")) {
    QFile g(golden);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(bytes);
  }
  EXPECT_EQ(bytes, LeMatricial(golden)) << "the device's file differs from " << golden.toStdString();

  // One form feed per page; the page number runs on across the romaneios.
  int paginas = 0;
  const auto papel = teste::DecodificaMatricial(bytes, &paginas);
  EXPECT_GE(paginas, 4);  // 9701: two places; 9703: an order longer than a page
  EXPECT_EQ(preview[0], QString::number(paginas));
  for (int n = 1; n <= paginas; ++n) EXPECT_TRUE(bytes.contains("Pag: " + QByteArray::number(n))) << n;
  EXPECT_FALSE(bytes.contains("Pag: " + QByteArray::number(paginas + 1)));
  // The first page: 9701's header with its invoice data, no accents, the place's summary.
  EXPECT_TRUE(preview[1].contains(QStringLiteral("Expedicao - Romaneio: 9701")));
  EXPECT_TRUE(preview[1].contains(QStringLiteral("Invoice: EXP-2026/0142")));
  EXPECT_TRUE(preview[1].contains(QStringLiteral("Resumo por Produto - Local Embarque 1")));
  // 9703 prints no invoice lines and its long order continues with the order repeated.
  int com9703 = 0;
  for (int p = 1; p <= paginas; ++p)
    if (teste::AchaNoPapel(papel, QStringLiteral("Romaneio: 9703"), 0, p)) {
      ++com9703;
      EXPECT_FALSE(teste::AchaNoPapel(papel, QStringLiteral("Invoice:"), 0, p));
      EXPECT_TRUE(teste::AchaNoPapel(papel, QStringLiteral("1 - FUNDO"), 0, p) ||
                  teste::AchaNoPapel(papel, QStringLiteral("2 - PORTA"), 0, p));
    }
  EXPECT_GE(com9703, 2);
}

TEST_F(MatricialTest, CadaPaginaTemUmRodapeNaLinha63) {
  Imprime({9701});
  int folhas = 0;
  const auto papel = teste::DecodificaMatricial(LeMatricial(arquivo), &folhas);
  ASSERT_EQ(folhas, 2);
  for (int p = 1; p <= folhas; ++p) {
    // At column 74 of the 10-cpi page: 7.3 inches from the margin.
    const teste::TextoNoPapel* pag = teste::AchaNoPapel(papel, QStringLiteral("Pag: %1").arg(p), 63, p);
    ASSERT_NE(pag, nullptr) << p;
    EXPECT_NEAR(pag->polegada, 7.3, 0.05);
    EXPECT_EQ(std::count_if(papel.begin(), papel.end(),
                            [&](const teste::TextoNoPapel& t) { return t.pagina == p && t.texto.contains("Pag: "); }),
              1);
  }
}

TEST_F(MatricialTest, SairDoPreviewNaoImprime) {
  Imprime({9703}, false);
  EXPECT_FALSE(QFile::exists(arquivo));
}

// 9703's place 1 holds its products in "Caixa Papelão" and "Saco Plástico" alternately: the
// summary has a line per product and package type, the kind's totals are those of all its
// boxes, and "Peças", which the place has none of, still prints its titles and zero totals.
TEST_F(MatricialTest, ResumoDoLocalPorTipoDeEmbalagemEPecasSemLinhas) {
  Imprime({9703});
  const auto papel = teste::DecodificaMatricial(LeMatricial(arquivo));
  const teste::TextoNoPapel* resumo = nullptr;
  for (const teste::TextoNoPapel& t : papel)
    if (t.texto == QStringLiteral("Resumo por Produto - Local Embarque 1")) resumo = &t;
  ASSERT_NE(resumo, nullptr);
  // The texts of each line after the summary's title, on its page.
  std::map<int, QStringList> linhas;
  for (const teste::TextoNoPapel& t : papel)
    if (t.pagina == resumo->pagina && t.linha > resumo->linha && t.linha < 63) linhas[t.linha] << t.texto.trimmed();
  std::vector<QStringList> corpo;
  for (const auto& [l, textos] : linhas) corpo.push_back(textos);
  const std::vector<QStringList> esperado = {
      {"Produto", "Total(Unidades)", "Total(Quilos)"},
      {"Caixas", "1003", "Alcatra Completa Resfriada", "47,00", "714,000"},
      {"Caixas", "1003", "Alcatra Completa Resfriada", "42,00", "630,000"},
      {"Caixas", "1002", "Contra File Bovino Resfriado", "460,00", "690,000"},
      {"Caixas", "1002", "Contra File Bovino Resfriado", "430,00", "645,000"},
      {"Caixas", "1009", "Musculo Dianteiro a Granel", "0,00", "35,000"},
      {"Caixas", "1001", "Picanha Bovina Resfriada", "525,00", "630,000"},
      {"Caixas", "1001", "Picanha Bovina Resfriada", "562,50", "675,000"},
      {"2.066,50", "4019,000"},
      {"Produto", "Total(Unidades)", "Total(Quilos)"},
      {"0,00", "0,000"},
  };
  ASSERT_EQ(corpo.size(), esperado.size());
  for (size_t i = 0; i < esperado.size(); ++i) EXPECT_EQ(corpo[i], esperado[i]) << i;
}

}  // namespace
