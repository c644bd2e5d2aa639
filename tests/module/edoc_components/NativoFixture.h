#pragma once
// The in-process manager's tests: the demo database with the components company (2) as shipped (MS),
// its certificate, the fake authority, nfeConfig.ini and cteConfig.ini, scripted boxes, a temporary folder and
// the entry that opens the manager as e&Doc does.
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "FakeSefaz.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/report/Printers.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace nativotest {

using ui::testing::ModalScript;

class NativoBase : public entrytest::ModuleTest {
protected:
  // The company's certificates the fake authority is made with.
  virtual const fakesefaz::Pki& Certificados() const = 0;

  QTemporaryDir pasta, temporaria;
  QString cadeiaEmail;  // the mail server's own chain, when a test has one
  std::unique_ptr<fakesefaz::Autoridade> sefaz;
  ui::testing::ScriptedUi ui;
  QByteArray tmpAnterior;
  bool tinhaTmp = false;
  rpt::PrinterList impressorasAnteriores;

  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    sefaz = std::make_unique<fakesefaz::Autoridade>(Certificados());
    tinhaTmp = qEnvironmentVariableIsSet("TMPDIR");
    tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporaria.path().toLocal8Bit());
    impressorasAnteriores = rpt::SetPrinterList([] { return QStringList{"Laser Fiscal", "Termica"}; });
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(2); END;");
    sqlengine::Binds b;
    b.set("C", sqlengine::Value::text(Certificados().a1.toStdString()));
    b.set("S", sqlengine::Value::text(Certificados().senha.toStdString()));
    Exec("update tavro_nfe.parametros set caminho_certificado = :C, senha_certificado = :S, qtd_dias_notificacao = null, "
         "edoc_motivos_contingencia = 'Falha na internet; ;SEFAZ fora do ar' where codigo_empresa = 2",
         b);
    Exec("update tavro_ven.parametros set utiliza_nfe = 1 where codigo_empresa = 2");
    Nota(9001, "A", 4711);
    Sync();
    Configuracao(2);
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    if (F_eDoc_Nativo) F_eDoc_Nativo->Free();
    QCoreApplication::processEvents();
    DefinirPastaConfiguracaoComponentes(QString());
    LimparParametrosEdoc();
    rpt::SetPrinterList(impressorasAnteriores);
    if (tinhaTmp) qputenv("TMPDIR", tmpAnterior);
    else qunsetenv("TMPDIR");
    sefaz.reset();
    ModuleTest::TearDown();
  }
  void Nota(int id, const char* situacao, int numero, int empresa = 2) {
    Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento, "
         "chave_acesso, nome_dest, data_emissao, valor_total, situacao, forma_emissao, usuario_criacao, origem) values (" +
         std::to_string(id) + ", " + std::to_string(empresa) + ", 1, '1', " + std::to_string(numero) +
         ", '3525011234567800019555001000004711100047110', 'Cliente Demonstração', sysdate, 1234.5, '" + situacao +
         "', 1, 'ANA', 'A')");
  }
  // nfeConfig.ini and cteConfig.ini for the fake authority in environment `ambiente`, with extra lines.
  void Configuracao(int ambiente, const QString& extra = {}) {
    QString s = sefaz->Configuracao(QDir(pasta.path()).filePath("envio"), QDir(pasta.path()).filePath("xml"), cadeiaEmail);
    // Production: every authoriser's line of the homologation one.
    if (ambiente == 1)
      s.replace("Ambiente=2", "Ambiente=1")
          .replace(QRegularExpression(QStringLiteral("^([A-Z*]+)\\.2\\."), QRegularExpression::MultilineOption), QStringLiteral("\\1.1."));
    // The CT-e and MDF-e components read their own files, pointed at the same server.
    for (const char* nome : {"nfeConfig.ini", "cteConfig.ini", "mdfeConfig.ini"}) {
      QFile ini(QDir(pasta.path()).filePath(nome));
      ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
      ini.write((s + extra).toUtf8());
      ini.close();
    }
    DefinirPastaConfiguracaoComponentes(pasta.path());
  }
  // e&Doc from the invoice browse's entry: the factory for company 2 and gerenciarNFe.
  TNFe Gerencia(int id, std::function<void(TF_eDoc_Nativo&)> passo) {
    ModalScript::push("F_eDoc_Nativo", [passo](TForm& f) {
      passo(static_cast<TF_eDoc_Nativo&>(f));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 2);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    const TNFe r = g->gerenciarNFe(id);
    QCoreApplication::processEvents();  // the closed form frees itself
    return r;
  }
  // The authority knows what the demo says it authorised: the company's authorised NF-e, with
  // their protocols.
  void ConhecerAutorizadas() {
    const QString lista = QString::fromStdString(
        Scalar("select listagg(chave_acesso || ':' || numero_protocolo, ',') within group (order by id_nota_fiscal) "
               "from tavro_nfe.nota_fiscal where codigo_empresa = 2 and situacao = 'A' and length(chave_acesso) = 44")
            .asText());
    for (const QString& par : lista.split(u',', Qt::SkipEmptyParts))
      sefaz->Conhecer(par.section(u':', 0, 0).toStdString(), par.section(u':', 1).toStdString());
  }
  // Events (cancellations) the fake authority received.
  int Eventos() const {
    int n = 0;
    for (const auto& ch : sefaz->Chamadas()) n += ch.servico == "NFeRecepcaoEvento4";
    return n;
  }
  // The incoming-invoice browse as the host opens it, searched over the components company.
  static TF_NotasEntrada& Navegacao() {
    Ex_F_NotasEntrada(nullptr, false);
    TF_NotasEntrada& b = *F_NotasEntrada;
    ui::testing::showForm(b);
    b.Combo_Empresa->SetKeyValue(2);
    b.AdrockDateTimeEdit1->SetText("01/01/2000");
    b.AdrockDateTimeEdit2->SetText("31/12/2099");
    ui::testing::pressKey(b, Qt::Key_F9);
    return b;
  }
  static void Png(TForm& f, const char* nome) {
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
  }
};


}  // namespace nativotest
