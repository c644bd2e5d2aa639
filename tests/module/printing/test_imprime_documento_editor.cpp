// Word-processor models: the commitment term from the document-server manager's romaneio page,
// copies per row, the PDF shown, the print queue and its wait, and what happens without the
// office program or with the print dialog cancelled.
#include <QPrinter>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/ui/ComCtrls.h"
#include "module/printing/imprime_documento_fixture.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "support/FakeEdocServer.h"

using namespace imprimedoctest;
using ui::testing::ModalScript;

namespace {

class EditorTest : public ImprimeDocumentoTest {
protected:
  void SetUp() override {
    ImprimeDocumentoTest::SetUp();
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO",
                       {Scalar("select to_char(sysdate + 200, 'dd/mm/yyyy') || ' 10:00:00' from dual").asText()});
  }
  void TearDown() override {
    delete F_eDoc;
    ImprimeDocumentoTest::TearDown();
  }
  QString Pasta() const { return PrivateTempDirectory(); }
  // The commitment term from the manager's romaneio page over romaneios 9711 and 9712.
  void TermoPelaPagina() {
    LimpaClausulaIn(14);
    for (int r : {9711, 9712}) InsereClausulaIn(14, r);
    ModalScript::push("F_eDoc", [](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
      EXPECT_TRUE(f.btnTermoCompromisso->Visible());
      f.b_SelecionarTodos->Click();
      f.btnTermoCompromisso->Click();
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  }
  tavrotest::FakeEdocServer servidor;
};

TEST_F(EditorTest, TermoDeCompromissoDaPaginaDeRomaneios) {
  // With the office program on this machine its own conversion runs; otherwise the fake's.
  const bool real = !FindOfficeProgram(QString()).isEmpty();
  if (real) {
    SetOfficeRunner(nullptr);
    Exec("update tavro.config_tavro set programa_office = null");
  }
  else std::fprintf(stderr, "note: no office program here; the conversion is the test's fake\n");
  copias = 2;
  ui.expectBox("Processo Concluído!", mrOk);
  TermoPelaPagina();
  // One copy per romaneio, filled, the header too.
  for (int k = 0; k < 2; ++k) {
    const QString copia = Pasta() + QStringLiteral("TERMO_COMPROMISSO%1.odt").arg(k);
    ASSERT_TRUE(QFile::exists(copia)) << copia.toStdString();
    const QString texto = TextoDaCopia(copia);
    EXPECT_TRUE(texto.contains(QStringLiteral("Romaneio nº %1").arg(9711 + k))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("TRC4A1%1").arg(k + 1)));
    EXPECT_FALSE(texto.contains(QStringLiteral("<<")));
  }
  // Merged, opened, then printed: each copy's PDF to the chosen queue with the dialog's copies.
  ASSERT_EQ(abertos.size(), 1u);
  EXPECT_EQ(abertos[0].programa, QStringLiteral("xdg-open"));
  const QString pdf = abertos[0].argumentos.value(0);
  const QString texto = TextoDoPdf(pdf);
  for (const char* valor : {"9711", "TRC4A11", "9712", "TRC4A12"}) EXPECT_TRUE(texto.contains(QLatin1String(valor))) << valor;
  EXPECT_EQ(dialogos, 1);
  ASSERT_EQ(impressos.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(impressos[size_t(k)].programa, QStringLiteral("lp"));
    EXPECT_EQ(impressos[size_t(k)].argumentos.mid(0, impressos[size_t(k)].argumentos.size() - 1), ArgumentosLp(2));
    EXPECT_TRUE(impressos[size_t(k)].argumentos.last().endsWith(QStringLiteral("TERMO_COMPROMISSO%1.pdf").arg(k)));
  }
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 41").asInt(), 2);
  EXPECT_EQ(F_ImprimeDocumento, nullptr);  // released after the run
}

TEST_F(EditorTest, TermoSemModeloDaEmpresaSoAvisa) {
  Exec("update tavro_ven.parametros set id_documento_termo_compromisso = null where codigo_empresa = 1");
  ui.expectBox("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros Comerciais aba "
               "Faturamento. Verifique!",
               mrOk);
  TermoPelaPagina();
  EXPECT_TRUE(office.empty());
  EXPECT_TRUE(abertos.empty());
  EXPECT_EQ(dialogos, 0);
}

TEST_F(EditorTest, UmaCopiaPorLinhaSubstituindoAsAnteriores) {
  TF_ImprimeDocumento& f = Abre();
  TParams params;
  params.CreateParam(ftString, QStringLiteral("SEQUENCIAL_ROMANEIO"), ptInput)
      .SetAsString(QStringLiteral("9711\r\n9712\r\n9701"));
  ui.expectBox("Processo Concluído!", mrOk);
  f.VisualizaDocumentoSemTela(9801, params, f.B_Visualiza);
  ASSERT_EQ(f.DocOpenOffice.size(), 3);  // left for the user, as the editor's open documents
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(QFile::exists(Pasta() + QStringLiteral("TERMO_COMPROMISSO%1.odt").arg(k)));
  // In the statement's order: 9701 first.
  EXPECT_TRUE(TextoDaCopia(Pasta() + "TERMO_COMPROMISSO0.odt").contains(QStringLiteral("Romaneio nº 9701")));
  EXPECT_TRUE(TextoDaCopia(Pasta() + "TERMO_COMPROMISSO2.odt").contains(QStringLiteral("Romaneio nº 9712")));
  // Left open to edit: one run of the office program on the three copies, in the statement's
  // order, and on nothing else; no PDF made.
  ASSERT_EQ(abertos.size(), 1u);
  EXPECT_EQ(abertos[0].programa, QStringLiteral("/bin/sh"));
  QStringList copias;
  for (int k = 0; k < 3; ++k) copias << QFileInfo(Pasta() + QStringLiteral("TERMO_COMPROMISSO%1.odt").arg(k)).absoluteFilePath();
  EXPECT_EQ(abertos[0].argumentos, copias);
  EXPECT_TRUE(f.UltimoPdf.isEmpty());
  EXPECT_TRUE(QDir(Pasta()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
  // A second run's copy 0 replaces the first run's.
  params.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsString(QStringLiteral("9712"));
  ui.expectBox("Processo Concluído!", mrOk);
  f.VisualizaDocumentoSemTela(9801, params, f.B_Visualiza);
  EXPECT_TRUE(TextoDaCopia(Pasta() + "TERMO_COMPROMISSO0.odt").contains(QStringLiteral("Romaneio nº 9712")));

  // The contract: its header filled with the company; without main statements one unfilled copy.
  TParams cliente;
  const int codigo = int(Scalar("select min(codigo_cliente) from tavro_fin.cliente").asInt());
  cliente.CreateParam(ftString, QStringLiteral("CODIGO_CLIENTE"), ptInput).SetAsString(QString::number(codigo));
  ui.expectBox("Processo Concluído!", mrOk);
  f.VisualizaDocumentoSemTela(9802, cliente, f.B_Visualiza);
  const QString empresa = QString::fromStdString(Scalar("select razao_social from tavro_fis.empresa where codigo_empresa = 1").asText());
  EXPECT_TRUE(TextoDaCopia(Pasta() + "CONTRATO0.docx")
                  .contains(empresa.simplified() + QStringLiteral(" - Contrato do cliente ") + QString::number(codigo)));
  Exec("delete from tavro.modelo_documento_query where id_modelo_documento_query = 98021");
  ui.expectBox("Processo Concluído!", mrOk);
  f.VisualizaDocumentoSemTela(9802, cliente, f.B_Visualiza);
  EXPECT_TRUE(TextoDaCopia(Pasta() + "CONTRATO0.docx").contains(QStringLiteral("CNPJ <<CNPJ>>")));
}

TEST_F(EditorTest, SemProgramaConversaoFalhaEDialogoCancelado) {
  TF_ImprimeDocumento& f = Abre();
  Digita(f, QStringLiteral("9802"));
  static_cast<TEdit*>(f.ControleParametro(QStringLiteral("CODIGO_CLIENTE")))
      ->SetText(QString::number(Scalar("select min(codigo_cliente) from tavro_fin.cliente").asInt()));
  // No office program: the box, nothing written.
  officeResponde = false;
  ui.expectBox("Não existe nenhum Software necessário para visualizar o documento!\rVerifique a instalação do Microsoft "
               "Office ou OpenOffice",
               mrOk);
  f.B_Visualiza->Click();
  EXPECT_TRUE(abertos.empty());
  // A conversion that fails, on the print road (a preview converts nothing): no print dialog.
  officeResponde = true;
  falhaConversao = true;
  ui.expectBox("Não foi possível acessar o modelo do OpenOffice.\r\nVerifique se existe layout do modelo cadastrado ou se o "
               "mesmo não está sendo visualizado!",
               mrOk);
  f.B_Imprime->Click();
  EXPECT_TRUE(abertos.empty());
  EXPECT_EQ(dialogos, 0);
  // The program ran headless with a profile of its own, the copy as an absolute path.
  ASSERT_FALSE(office.empty());
  const QStringList args = office.back().argumentos;
  EXPECT_TRUE(args.contains(QStringLiteral("--headless")));
  EXPECT_TRUE(args.front().startsWith(QStringLiteral("-env:UserInstallation=file://")));
  EXPECT_TRUE(args.front().contains(QStringLiteral("/perfil_office")));
  EXPECT_EQ(args.back(), Pasta() + QStringLiteral("CONTRATO0.docx"));
  // The print dialog cancelled: nothing printed, nothing said, the profile removed.
  falhaConversao = false;
  imprimeDialogo = false;
  f.B_Imprime->Click();
  EXPECT_EQ(dialogos, 1);
  EXPECT_TRUE(impressos.empty());
  EXPECT_TRUE(abertos.empty());  // from the print button the copies are not shown
  EXPECT_FALSE(QDir(Pasta() + "perfil_office").exists());
}

// The queue is looked at every half second on the form's own clock: until it empties, or for
// the configured seconds at most (a paused printer); no wall-clock wait in the test.
TEST_F(EditorTest, EsperaDaFilaTerminaVaziaOuNoLimite) {
  TF_ImprimeDocumento& f = Abre();
  std::vector<int> esperas;
  f.Aguardar = [&](int ms) { esperas.push_back(ms); };
  Digita(f, QStringLiteral("9802"));
  static_cast<TEdit*>(f.ControleParametro(QStringLiteral("CODIGO_CLIENTE")))
      ->SetText(QString::number(Scalar("select min(codigo_cliente) from tavro_fin.cliente").asInt()));
  struct Caso {
    std::vector<int> trabalhos;
    int fixo, espera, consultas;
  } casos[] = {{{2, 1, 0}, 0, 120, 3},  // empties after three looks
               {{}, 1, 1, 2},           // never empties: ends at the configured second
               {{}, 1, 5, 10}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.espera);
    Exec("update tavro.config_tavro set espera_impressao_documento = " + std::to_string(c.espera));
    trabalhos = c.trabalhos;
    trabalhoFixo = c.fixo;
    filasConsultadas.clear();
    impressos.clear();
    esperas.clear();
    copias = 3;
    ui.expectBox("Processo Concluído!", mrOk);
    f.B_Imprime->Click();
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].argumentos.mid(0, impressos[0].argumentos.size() - 1), ArgumentosLp(3));
    EXPECT_EQ(filasConsultadas.size(), c.consultas);
    EXPECT_EQ(esperas, std::vector<int>(size_t(c.consultas), 500));
    for (const QString& q : filasConsultadas) EXPECT_EQ(q, filaEfetiva);
  }
}

}  // namespace
