// "Impressão de Documentos" as users and the managers reach it: a report model typed, its
// dialog, searches, preview and print; word-processor models filled per row, shown as one
// PDF or printed; the refusals; the typing of the statements' parameters.
#include <QPrinter>

#include "module/printing/imprime_documento_fixture.h"
#include "platform/report/Render.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

using namespace imprimedoctest;
using ui::testing::ModalScript;

namespace {

class DocumentoTest : public ImprimeDocumentoTest {
protected:
  int Chave(int chave) {
    return int(Scalar("select count(*) from tavro.clausula_in where chave = " + std::to_string(chave)).asInt());
  }
  TWinControl* C(TF_ImprimeDocumento& f, const char* nome) { return f.ControleParametro(QString::fromLatin1(nome)); }
  TComponent* Comp(TF_ImprimeDocumento& f, const char* nome) {
    return f.gbParametros->FindComponent(QString::fromLatin1(nome));
  }
};

TEST_F(DocumentoTest, ModeloDeRelatorioDaTelaAoPreviewEImpressao) {
  TF_ImprimeDocumento& f = Abre();
  EXPECT_EQ(f.Caption(), QStringLiteral("Impressão de Documentos"));
  EXPECT_EQ(f.lblDocumento->Caption(), QStringLiteral("<Nenhum>"));
  EXPECT_EQ(f.gbParametros->Height(), 25);
  EXPECT_TRUE(f.btnDocumento->HasGlyph());
  ui::testing::picture(f, "imprime_documento_vazio");

  Digita(f, QStringLiteral("9803"));
  EXPECT_EQ(f.lblDocumento->Caption(), QStringLiteral("Relação de Romaneios"));
  // Controls at their places: one row of 25 per parameter, the list 28 more; the internal one
  // is not shown.
  struct Lugar {
    const char* nome;
    int left, top, width, height;
  } lugares[] = {{"lblEMPRESA", 2, 28, 100, 13},       {"EMPRESA", 104, 25, 40, 21},
                 {"psqEMPRESA", 146, 25, 23, 22},      {"ROMANEIO_INICIAL", 104, 50, 80, 21},
                 {"DESCRICAO", 104, 75, 160, 21},       {"DATA_INICIAL", 104, 100, 90, 21},
                 {"psqDATA_INICIAL", 196, 100, 23, 22}, {"ROMANEIOS", 104, 125, 160, 50},
                 {"psqROMANEIOS", 266, 150, 23, 22}};
  for (const Lugar& l : lugares) {
    SCOPED_TRACE(l.nome);
    auto* c = dynamic_cast<TControl*>(Comp(f, l.nome));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Left(), l.left);
    EXPECT_EQ(c->Top(), l.top);
    EXPECT_EQ(c->Width(), l.width);
    EXPECT_EQ(c->Height(), l.height);
  }
  EXPECT_EQ(static_cast<TLabel*>(Comp(f, "lblPsqEMPRESA"))->Left(), 171);
  EXPECT_EQ(Comp(f, "USUARIO_EMISSAO"), nullptr);
  EXPECT_EQ(Comp(f, "lblPsqROMANEIOS"), nullptr);
  EXPECT_EQ(C(f, "ROMANEIOS")->Tag(), 42);
  EXPECT_EQ(f.gbParametros->Height(), 25 + 5 * 25 + 28);
  EXPECT_EQ(static_cast<TEdit*>(C(f, "EMPRESA"))->Text(), QStringLiteral("1"));
  EXPECT_TRUE(static_cast<TSpeedButton*>(Comp(f, "psqEMPRESA"))->HasGlyph());

  // F3 in the company: the chosen code and its name.
  EscolheNaPesquisa(Variant(2));
  ui::testing::pressKey(*C(f, "EMPRESA"), Qt::Key_F3);
  EXPECT_EQ(static_cast<TEdit*>(C(f, "EMPRESA"))->Text(), QStringLiteral("2"));
  const QString empresa2 = QString::fromStdString(Scalar("select razao_social from tavro_fis.empresa where codigo_empresa = 2").asText());
  EXPECT_EQ(static_cast<TLabel*>(Comp(f, "lblPsqEMPRESA"))->Caption(), empresa2);
  // Typed and left: a quote in the text is a value, not SQL.
  static_cast<TEdit*>(C(f, "EMPRESA"))->SetText(QStringLiteral("1' OR '1'='1"));
  f.ParametroExit(C(f, "EMPRESA"));
  EXPECT_EQ(static_cast<TLabel*>(Comp(f, "lblPsqEMPRESA"))->Caption(), QString());
  static_cast<TEdit*>(C(f, "EMPRESA"))->SetText(QStringLiteral("1"));
  f.ParametroExit(C(f, "EMPRESA"));
  const QString empresa1 = QString::fromStdString(Scalar("select razao_social from tavro_fis.empresa where codigo_empresa = 1").asText());
  EXPECT_EQ(static_cast<TLabel*>(Comp(f, "lblPsqEMPRESA"))->Caption(), empresa1);
  // The date box looks its description up on leaving.
  f.ParametroExit(C(f, "DATA_INICIAL"));
  EXPECT_TRUE(static_cast<TLabel*>(Comp(f, "lblPsqDATA_INICIAL"))->Caption().endsWith(QStringLiteral("romaneio(s)")));

  // The list's search sees the company typed above as a bound value; two romaneios chosen.
  for (int r : {9711, 9712}) {
    EscolheNaPesquisa(Variant(r));
    static_cast<TSpeedButton*>(Comp(f, "psqROMANEIOS"))->Click();
    EXPECT_TRUE(pesquisaBinds.contains(QStringLiteral("EMPRESA=1"))) << pesquisaBinds.join(u',').toStdString();
    EXPECT_FALSE(pesquisaSql.contains(QStringLiteral("= 1"))) << pesquisaSql.toStdString();
  }
  EXPECT_EQ(static_cast<TMemo*>(C(f, "ROMANEIOS"))->Lines()->ToQStringList(), (QStringList{"9711", "9712"}));
  ui::testing::picture(f, "imprime_documento_parametros");

  rpt::Document doc;
  CapturaPreview(doc);
  f.B_Visualiza->Click();
  EXPECT_EQ(Chave(42), 2);
  EXPECT_EQ(Textos(doc, QStringLiteral("SequencialRomaneio")), (std::vector<QString>{"9711", "9712"}));
  EXPECT_EQ(Textos(doc, QStringLiteral("NumeroPedido")).size(), 4u);
  EXPECT_EQ(Textos(doc, QStringLiteral("Emissor")), (std::vector<QString>{"TAVRO", "TAVRO"}));
  EXPECT_EQ(f.Consulta(QStringLiteral("RBqry_ROMANEIO")), nullptr);  // released after the run
  ASSERT_GE(doc.PageCount(), 1);
  if (const char* dir = std::getenv("TAVRO_SCREENSHOT_DIR"))
    rpt::RenderPageImage(doc, 0, 110).save(QString::fromLocal8Bit(dir) + "/imprime_documento_preview.png");

  f.B_Imprime->Click();
  EXPECT_EQ(dialogos, 1);
  EXPECT_EQ(impressoraUsada, filaEfetiva);
  EXPECT_EQ(paginasImpressas, doc.PageCount());
  EXPECT_TRUE(office.empty());

  // The same number again keeps the dialog; another one builds it from nothing.
  TWinControl* lista = C(f, "ROMANEIOS");
  Digita(f, QStringLiteral("9803"));
  EXPECT_EQ(C(f, "ROMANEIOS"), lista);
  EXPECT_EQ(static_cast<TMemo*>(lista)->Lines()->Count(), 2);
  Digita(f, QStringLiteral("9802"));
  EXPECT_EQ(C(f, "ROMANEIOS"), nullptr);
  ASSERT_NE(C(f, "CODIGO_CLIENTE"), nullptr);
  EXPECT_EQ(f.gbParametros->Height(), 50);
  Digita(f, QStringLiteral("9803"));
  EXPECT_EQ(static_cast<TMemo*>(C(f, "ROMANEIOS"))->Lines()->Count(), 0);
}

TEST_F(DocumentoTest, RecusasDoNumeroDoModelo) {
  TF_ImprimeDocumento& f = Abre();
  struct Caso {
    const char* numero;
    const char* mensagem;
  } casos[] = {{"9804", "Atenção! Documento não localizado. Por favor verifique."},  // a group the user is not in
               {"987654", "Atenção! Documento não localizado. Por favor verifique."}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
    Digita(f, QString::fromLatin1(c.numero));
    EXPECT_EQ(f.gbParametros->ComponentCount(), 0);
  }
  // A model outside the user's groups, refused on leaving the box, is refused again on leaving
  // it again, and neither button builds, runs, shows or prints anything of it.
  ui.expectBox(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."), mrOk);
  Digita(f, QStringLiteral("9804"));
  ui.expectBox(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."), mrOk);
  ui::testing::pressKey(*f.edtDocumento, Qt::Key_Tab);
  EXPECT_EQ(ui.script().pendingCount(), 0);
  // No preview is scripted: one shown would fail the test as an unexpected window.
  const QString statement = QStringLiteral("RBqry_") + QString::fromStdString(Scalar(
      "select min(nome) from tavro.modelo_documento_query where id_modelo_documento = 9804").asText());
  for (TSpeedButton* botao : {f.B_Visualiza, f.B_Imprime}) {
    SCOPED_TRACE(botao->Name().toStdString());
    // Clicked, the box is left and refuses the number again.
    ui.expectBox(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."), mrOk);
    EXPECT_THROW(botao->Click(), EAbort);
    // Run with the focus kept in the box (the button's shortcut): the model's row is read
    // through the user's groups and is not there.
    ui.expectBox("Problemas ao buscar o modelo. Verifique o cadastro de modelos!", mrOk);
    f.B_VisualizaClick(botao);
    EXPECT_EQ(ui.script().pendingCount(), 0);
    EXPECT_EQ(f.Consulta(statement), nullptr);
    EXPECT_EQ(dialogos, 0);
    EXPECT_EQ(paginasImpressas, 0);
    EXPECT_TRUE(office.empty());
    EXPECT_TRUE(abertos.empty());
    EXPECT_TRUE(impressos.empty());
    EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
  }
  f.edtDocumento->SetText(QString());
  f.edtDocumentoExit(f.edtDocumento);
  ui.expectBox("Informe um modelo antes !!!", mrOk);
  f.B_Visualiza->Click();
  // A model reached by the user whose row can no longer be read: the run goes on without a kind.
  Digita(f, QStringLiteral("9802"));
  Exec("delete from tavro.modelo_documento where id_modelo_documento = 9802");
  ui.expectBox("Problemas ao buscar o modelo. Verifique o cadastro de modelos!", mrOk);
  ui.expectBox(QRegularExpression("^Não foi possível acessar o modelo do OpenOffice\\.\r\n"), mrOk);
  f.B_Visualiza->Click();
  EXPECT_TRUE(abertos.empty());
}

// How the statements' parameters are typed and valued, after the dialog's values are bound.
TEST_F(DocumentoTest, TiposDosParametrosDasConsultas) {
  Exec("insert into tavro.modelo_documento_parametro (id_modelo_documento, nome, label, tipo, valor_default, tamanho, ordem, "
       "pesquisa_descricao, parametro_interno) values (9803, 'FILTRO_FIXO', 'Filtro', 'Texto Livre', 'X', 50, 6, 0, 0)");
  const std::string original = Scalar("select comando_sql from tavro.modelo_documento_query where id_modelo_documento_query = 98031").asText();
  auto grava = [&](std::string sql) {
    sqlengine::Binds b;
    b.set("S", sqlengine::Value::text(std::move(sql)));
    Exec("update tavro.modelo_documento_query set comando_sql = :s where id_modelo_documento_query = 98031", b);
  };
  std::string comFiltros = original;
  comFiltros.insert(comFiltros.find(" ORDER BY"), "\n   AND NVL(:USUARIO_EMISSAO, 'x') IS NOT NULL AND :FILTRO_FIXO = 'X'\n");
  grava(comFiltros);
  TF_ImprimeDocumento& f = Abre();
  Digita(f, QStringLiteral("9803"));
  EXPECT_NE(Comp(f, "lblFILTRO_FIXO"), nullptr);  // a caption without a control
  EXPECT_EQ(C(f, "FILTRO_FIXO"), nullptr);
  f.CriaConsultas(QStringLiteral("D"), 9803);
  f.AtribuiParametros(QStringLiteral("D"), 9803);
  TQuery* q = f.Consulta(QStringLiteral("RBqry_ROMANEIO"));
  ASSERT_NE(q, nullptr);
  struct Caso {
    const char* nome;
    TFieldType tipo;
    bool valorado;
    Variant valor;
  } casos[] = {
      {"EMPRESA", ftString, true, Variant(QStringLiteral("1"))},          // "NUMÉRICO": untyped, the text as it is
      {"ROMANEIO_INICIAL", ftFloat, true, Variant(0.0)},                   // "Numérico": a number
      {"DESCRICAO", ftString, true, Variant(QString())},                   // "Caracter"
      {"DATA_INICIAL", ftDateTime, true, Variant(Date())},                 // "Data": the date box's day
      {"USUARIO_EMISSAO", ftString, false, Null()},                        // internal: typed, its default kept out
      {"FILTRO_FIXO", ftString, true, Variant(QStringLiteral("X"))},       // no control: keeps its default
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const TParam& p = q->ParamByName(QString::fromLatin1(c.nome));
    EXPECT_EQ(p.DataType(), c.tipo);
    EXPECT_EQ(p.Bound(), c.valorado);
    if (c.valorado) EXPECT_EQ(VarToStr(p.Value()), VarToStr(c.valor));
  }
  f.LiberaConsultas(9803);
  EXPECT_EQ(f.Consulta(QStringLiteral("RBqry_ROMANEIO")), nullptr);

  // Without the form: a parameter that names no control is ignored.
  TParams params;
  params.CreateParam(ftString, QStringLiteral("ROMANEIOS"), ptInput).SetAsString(QStringLiteral("9712"));
  params.CreateParam(ftInteger, QStringLiteral("NAO_EXISTE"), ptInput).SetAsInteger(5);
  Exec("delete from tavro.modelo_documento_parametro where nome = 'FILTRO_FIXO'");
  grava(original);
  rpt::Document doc;
  CapturaPreview(doc);
  f.VisualizaDocumentoSemTela(9803, params, f.B_Visualiza);
  EXPECT_EQ(Textos(doc, QStringLiteral("SequencialRomaneio")), (std::vector<QString>{"9712"}));
  EXPECT_EQ(Chave(42), 1);
}

}  // namespace
