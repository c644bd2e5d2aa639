// One manifest of 2 000 NF-e through the in-process MDF-e road: the components manager's TX2 text
// from the database (gerarTX2MDFe, reached from gerenciarMDFe), the component's conversion with
// its layout check, and the signature; each step on its own and the whole. Anchors on the same
// XML: `xmllint --noout` (the project holds no MDF-e schema package, so the parse only) and
// `xmlsec1 --sign` over the manifest with an enveloped signature template.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "bench/PassoModal.h"
#include "FakeSefaz.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Forms.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/MDFeXml.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// A temporary folder, an in-memory database, a generated certificate and a fake authority are
// built once, on first use, and shared by the benchmarks. The manifest passes from database rows
// to TX2 lines, then to XML, then to a signed XML; tx2() and xml() keep the first two results so
// that a later step can start from them without building them in its loop. Building the TX2 text
// needs the manager's form, so that work runs as a callback inside the modal runner.
constexpr int kManifesto = 741006, kDocumentos = 2000;

// Members are destroyed in reverse order, so the temporary folder, declared first, is removed
// after the authority whose certificate and configuration were made in it.
struct Installation {
  QTemporaryDir pasta;
  std::shared_ptr<sqlengine::Connection> db;
  fakesefaz::Pki pki;
  std::unique_ptr<fakesefaz::Autoridade> sefaz;
  QString ini;
};

// Modulo 11 check digit: the weights run 2 to 9 from the right and then start again at 2. For "43"
// the sum is 3 x 2 + 4 x 3 = 18, the remainder 7 and the digit 4; a remainder of 0 or 1 gives 0,
// so the result is one digit. The text must hold decimal digits only.
int digito(const std::string& k) {
  int soma = 0, peso = 2;
  for (auto it = k.rbegin(); it != k.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

Installation& installation() {
  static Installation i;
  static const bool pronto = [] {
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // The issuer's CNPJ goes into the generated certificate and the company code picks the rows
    // updated below, so this manifest must be in the demo data.
    auto q = i.db->query("select emitente_cnpj, codigo_empresa from tavro_fis.mdfe where id_mdfe = " + std::to_string(kManifesto));
    q->next();
    const std::string cnpj = q->value(0).asText(), empresa = q->value(1).asText();
    i.pki = fakesefaz::GerarPki(i.pasta.path(), QString::fromStdString(cnpj), QStringLiteral("bench-mdfe"));
    i.sefaz = std::make_unique<fakesefaz::Autoridade>(i.pki);
    const QString config = i.sefaz->Configuracao(i.pasta.filePath("envio"), i.pasta.filePath("xml"));
    // The three component files get the same text. Each QFile closes at the end of its pass, so
    // the content is on disk before a component loads it.
    for (const char* nome : {"nfeConfig.ini", "cteConfig.ini", "mdfeConfig.ini"}) {
      QFile ini(QDir(i.pasta.path()).filePath(nome));
      ini.open(QIODevice::WriteOnly);
      ini.write(config.toUtf8());
    }
    i.ini = QDir(i.pasta.path()).filePath("mdfeConfig.ini");
    DefinirPastaConfiguracaoComponentes(i.pasta.path());
    sqlengine::Binds b;
    b.set("C", sqlengine::Value::text(i.pki.a1.toStdString()));
    b.set("S", sqlengine::Value::text("bench-mdfe"));
    i.db->execute("update tavro_nfe.parametros set caminho_certificado = :C, senha_certificado = :S where codigo_empresa = " +
                      empresa,
                  b);
    i.db->execute("update tavro_fis.empresa set uf = 'SP' where codigo_empresa = " + empresa);
    i.db->execute("update tavro_ven.parametros set utiliza_nfe = 1 where codigo_empresa = " + empresa);
    // The manifest's own NF-e and 1 999 more, all unloaded in its town.
    auto d = i.db->query("select chave_acesso, municipio_descarregamento_id from tavro_fis.mdfe_documento where id_mdfe = " +
                         std::to_string(kManifesto));
    d->next();
    // The first 25 digits of an NF-e key are state, year and month, CNPJ, model and series, which
    // the new keys share.
    const std::string base = d->value(0).asText().substr(0, 25), cidade = d->value(1).asText();
    i.db->startTransaction();
    for (int k = 1; k < kDocumentos; ++k) {
      // 25 + 9 + 1 + 8 = 43 digits, and the check digit makes 44. For k = 7 the number is
      // 000500007 and the code 00000007, so no two of these keys are equal.
      std::string chave = base + std::string(9 - std::to_string(500000 + k).size(), '0') + std::to_string(500000 + k) + "1" +
                          std::string(8 - std::to_string(k).size(), '0') + std::to_string(k);
      chave += char('0' + digito(chave));
      i.db->execute("insert into tavro_fis.mdfe_documento (id_mdfe_documento, id_mdfe, modelo_tipo, chave_acesso, "
                    "municipio_descarregamento_id) values (" + std::to_string(9740000 + k) + ", " + std::to_string(kManifesto) +
                    ", 3, '" + chave + "', " + cidade + ")");
    }
    i.db->commit();
    // Receives a raw pointer; the static installation keeps the connection alive for the rest of
    // the run.
    DBSync(nullptr, i.db.get(), nullptr);
    return true;
  }();
  (void)pronto;
  return i;
}

vendor::TComponenteMDFe& componente() {
  static vendor::TComponenteMDFe c;
  static const bool pronto = [] {
    // The ini file and the certificate must exist before the component is configured.
    Installation& i = installation();
    c.LoadConfig(i.ini);
    c.CNPJ = i.pki.cnpj;
    c.UF = QStringLiteral("SP");
    c.CaminhoCertificado = i.pki.a1;
    c.SetSenhaCertificado(i.pki.senha);
    return true;
  }();
  (void)pronto;
  return c;
}

// The manager's text of the manifest, through the factory's gerenciarMDFe.
QString texto(const std::function<void(TF_eDoc_Nativo&)>& mais = {}) {
  installation();
  QString t;
  benchedoc::Passo passo;
  // Runs when the manager shows its form. t is filled by reference, so it stays empty if no form
  // is shown; mais runs last, while the form is still alive.
  passo.passo = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    TMDFe m;
    m.id_mdfe = kManifesto;
    f.gerarTX2MDFe(m, 1);
    t = m.MDFe->ToQStringList().join(QStringLiteral("\r\n"));
    if (mais) mais(f);
  };
  Application->SetModalRunner(&passo);
  // texto runs more than once per process, so the list is cleared before the manifest is put in.
  LimpaClausulaIn(16);
  InsereClausulaIn(16, kManifesto);
  IImplementsEdoc* g = CriarGerenciadorEdoc(0, 2);
  g->fncSetIdentificador("Ex_F_MDFe");
  g->gerenciarMDFe();
  QCoreApplication::processEvents();
  // passo is a local, so the runner must be cleared before it goes out of scope.
  Application->SetModalRunner(nullptr);
  return t;
}

const QString& tx2() {
  static const QString t = texto();
  return t;
}
// The first call may also build the TX2 text and configure the component; calling it before a loop
// keeps that cost out of the timing.
const QString& xml() {
  static const QString x = componente().ConverterTx2ParaXml(tx2());
  return x;
}

// The loop runs inside the callback, so opening the form and the first build made by texto are not
// timed. Each pass uses a new TMDFe and so starts without the lines of the pass before.
void ConstruirTX2Mil(benchmark::State& state) {
  int linhas = 0;
  texto([&](TF_eDoc_Nativo& f) {
    for (auto _ : state) {
      TMDFe m;
      m.id_mdfe = kManifesto;
      f.gerarTX2MDFe(m, 1);
      linhas = m.MDFe->Count();
    }
  });
  state.counters["lines"] = linhas;
}

void ConverterValidar(benchmark::State& state) {
  const QString t = tx2();
  for (auto _ : state) benchmark::DoNotOptimize(componente().ConverterTx2ParaXml(t));
  state.counters["documents"] = double(xml().count(QStringLiteral("<chNFe>")));
  state.counters["bytes"] = double(xml().toUtf8().size());
}

void Assinar(benchmark::State& state) {
  const QString x = xml();
  for (auto _ : state) benchmark::DoNotOptimize(componente().AssinarMDFe(x));
}

// Starts from the database rows in each pass and does not use the kept tx2() and xml() results.
void ConstruirConverterValidarAssinar(benchmark::State& state) {
  texto([&](TF_eDoc_Nativo& f) {
    for (auto _ : state) {
      TMDFe m;
      m.id_mdfe = kManifesto;
      f.gerarTX2MDFe(m, 1);
      const QString x = componente().ConverterTx2ParaXml(m.MDFe->ToQStringList().join(QStringLiteral("\r\n")));
      benchmark::DoNotOptimize(componente().AssinarMDFe(x));
    }
  });
}

// Replaces an existing file of that name. The QFile closes on return, so the content is written
// out before another process opens the path.
QString arquivo(const QString& nome, const QByteArray& conteudo) {
  const QString caminho = QDir(installation().pasta.path()).filePath(nome);
  QFile f(caminho);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(conteudo);
  return caminho;
}

void AncoraXmllint(benchmark::State& state) {
  const QString caminho = arquivo(QStringLiteral("mdfe.xml"), xml().toUtf8());
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), caminho});
    p.waitForFinished(-1);
    if (p.exitCode() != 0) state.SkipWithError("xmllint recusou o MDF-e");
  }
}

void AncoraXmlsec1(benchmark::State& state) {
  QByteArray modelo = xml().toUtf8();
  // Skips the 4 characters of Id=" and takes 48: the prefix MDFe and the 44-digit key, which the
  // signature's Reference points to.
  const QByteArray id = modelo.mid(modelo.indexOf("Id=\"") + 4, 48);
  // DigestValue, SignatureValue and X509Data are left empty for xmlsec1 to fill in.
  const QByteArray assinatura =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#" + id + "\"><Transforms>"
      "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
      "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
      "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference></SignedInfo>"
      "<SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature>";
  modelo.insert(modelo.lastIndexOf("</MDFe>"), assinatura);
  const QString caminho = arquivo(QStringLiteral("modelo.xml"), modelo);
  const QString saida = QDir(installation().pasta.path()).filePath(QStringLiteral("assinado.xml"));
  // Without a DTD, xmlsec1 has to be told that Id on infMDFe is an identifier, or the Reference
  // would not resolve.
  const QStringList args = {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), installation().pki.a1, QStringLiteral("--pwd"),
                            installation().pki.senha, QStringLiteral("--id-attr:Id"),
                            QStringLiteral("http://www.portalfiscal.inf.br/mdfe:infMDFe"), QStringLiteral("--output"), saida,
                            caminho};
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("xmlsec1"), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) state.SkipWithError(p.readAllStandardError().left(200).constData());
  }
}

BENCHMARK(ConstruirTX2Mil)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConverterValidar)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Assinar)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ConstruirConverterValidarAssinar)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AncoraXmllint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AncoraXmlsec1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication reads it; a platform already chosen in the environment is
  // kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
