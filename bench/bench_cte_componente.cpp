// The CT-e component on 50 CT-e of the components company's 4.00 text (four vehicles, two
// drivers, documents, components and cargo), each of its own number: converted into the
// official XML, checked against the layout and signed, against the anchor of xmlsec1 --sign
// over the same 50 unsigned XML (one process per document, as a shell script would do it);
// and the 50 signed CT-e sent one synchronous call each to the fake authority on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "bench/AutoridadeFake.h"
#include "FakeSefaz.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/vendor/CTeXml.h"
#include "platform/vendor/Componentes.h"

namespace {

constexpr int kCTe = 50;

struct Instalacao {
  benchedoc::AutoridadeFake autoridade;
  vendor::TComponenteCTe cte;
  QString modelo;  // the 4.00 text as the manager stores it
};

Instalacao& instalacao() {
  static Instalacao i;
  static const bool pronto = [] {
    QFile g(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/module/edoc_components/golden/cte_nativo_4.00.tx2")));
    g.open(QIODevice::ReadOnly);
    i.modelo = QString::fromUtf8(g.readAll());
    const QString ini =
        i.autoridade.Abrir(QStringLiteral("69260154000119"), QStringLiteral("bench-cte"), QStringLiteral("cteConfig.ini"));
    i.autoridade.Configurar(i.cte, ini);
    return true;
  }();
  (void)pronto;
  return i;
}

// The transmission text of CT-e number `n`: the model's number and key rewritten.
QString Texto(const QString& modelo, int n) {
  QStringList linhas = modelo.split(QStringLiteral("\r\n"));
  int dv = 0;
  for (QString& l : linhas) {
    if (l.startsWith(QLatin1String("nCT_12="))) l = QStringLiteral("nCT_12=%1").arg(n);
    if (l.startsWith(QLatin1String("id_3=CTe"))) {
      QString chave = l.mid(8, 43);
      chave.replace(25, 9, QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')));
      dv = vendor::cte::DigitoChave(chave);
      l = QStringLiteral("id_3=CTe") + chave + QString::number(dv);
    }
    if (l.startsWith(QLatin1String("cDV_16="))) l = QStringLiteral("cDV_16=%1").arg(dv);
  }
  return QStringLiteral("Formato=tx2\r\n") + linhas.join(QStringLiteral("\r\n"));
}

std::vector<QString> Textos(int& numero) {
  std::vector<QString> r;
  for (int k = 0; k < kCTe; ++k) r.push_back(Texto(instalacao().modelo, ++numero));
  return r;
}

void ConverterValidarAssinar50CTe(benchmark::State& state) {
  Instalacao& i = instalacao();
  int numero = 200000;
  const std::vector<QString> textos = Textos(numero);
  qsizetype bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const QString& t : textos) {
      const QString xml = i.cte.GerarXMLporTX2(t);
      vendor::cte::ValidarCTe(xml.toUtf8());
      bytes += i.cte.AssinarCT(xml).size();
    }
  }
  state.counters["signed_bytes"] = double(bytes);
}
BENCHMARK(ConverterValidarAssinar50CTe)->Unit(benchmark::kMillisecond);

// Anchor: the same 50 XML with an enveloped-signature template, signed by xmlsec1.
void Ancora_Xmlsec1Sign50CTe(benchmark::State& state) {
  Instalacao& i = instalacao();
  int numero = 300000;
  QTemporaryDir dir;
  QStringList arquivos;
  for (const QString& t : Textos(numero)) {
    QByteArray xml = i.cte.GerarXMLporTX2(t).toUtf8();
    const qsizetype supl = xml.indexOf("<infCTeSupl");
    if (supl >= 0) xml.truncate(supl), xml += "</CTe>";
    const QByteArray id = xml.mid(xml.indexOf("Id=\"") + 4, 47);
    xml.replace("</CTe>", "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                          "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                          "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#" +
                              id +
                              "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
                              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference>"
                              "</SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature></CTe>");
    const QString nome = dir.filePath(QString::fromLatin1(id) + QStringLiteral(".xml"));
    QFile f(nome);
    f.open(QIODevice::WriteOnly);
    f.write(xml);
    arquivos << nome;
  }
  int assinados = 0;
  for (auto _ : state) {
    assinados = 0;
    for (const QString& a : arquivos) {
      QProcess p;
      p.start(QStringLiteral("xmlsec1"),
              {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), i.autoridade.pki.a1, QStringLiteral("--pwd"),
               i.autoridade.pki.senha, QStringLiteral("--id-attr:Id"), QStringLiteral("infCte"), QStringLiteral("--output"),
               a + QStringLiteral(".sig"), a});
      p.waitForFinished(-1);
      assinados += p.exitCode() == 0;
    }
  }
  state.counters["signed"] = assinados;
}
BENCHMARK(Ancora_Xmlsec1Sign50CTe)->Unit(benchmark::kMillisecond);

// The 50 signed CT-e sent to the fake authority, one call each; new numbers every round (the
// authority refuses a key it has authorised), made outside the timing.
void Enviar50CTeAoFake(benchmark::State& state) {
  Instalacao& i = instalacao();
  int numero = 400000, autorizados = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<QString> assinados;
    for (const QString& t : Textos(numero)) assinados.push_back(i.cte.AssinarCT(i.cte.GerarXMLporTX2(t)));
    state.ResumeTiming();
    autorizados = 0;
    for (const QString& x : assinados) {
      TRetornoManager lido;
      LerRetornoProtocolo(i.cte.EnviarCTSincrono(x), lido);
      autorizados += lido.codigoRetorno == u"100" || lido.situacao == u"100";
    }
  }
  state.counters["authorised"] = autorizados;
}
BENCHMARK(Enviar50CTeAoFake)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
