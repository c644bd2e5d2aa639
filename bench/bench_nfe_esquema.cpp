// The published schema and the signature of a lot of 50 NF-e of 100 items: validation in the
// process (schema already parsed) against libxml2's own `xmllint --schema` over the same file;
// the component's signing against the bare steps done with libxml2 and OpenSSL (one C14N of
// infNFe, its SHA-1, the C14N of SignedInfo, one RSA signature per document); and the whole
// build, convert, sign and validate of the lot.
// Printed after the table, from rounds that take each side in turn: the component's convert
// and sign of the lot against those bare signing steps on the same documents (goal 2).

#include <benchmark/benchmark.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Esquema.h"
#include "platform/vendor/NFeXml.h"

namespace {

const fakesefaz::Pki& pki() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000190"), QStringLiteral("bench"));
  return p;
}

const vendor::CertificadoA1& certificado() {
  static std::shared_ptr<vendor::CertificadoA1> c = [] {
    vendor::Senha s(pki().senha);
    return vendor::CertificadoA1::Carregar(pki().a1, s);
  }();
  return *c;
}

// The document server builder's golden of 100 items, 50 times under numbers of their own.
QString textoLote() { return fakesefaz::LoteExemplo(QStringLiteral("venda_100_itens.tx2"), 50, 1000); }

QByteArray loteSemAssinatura() {
  static const QByteArray l = [] {
    std::vector<QByteArray> nfes;
    for (const auto& n : vendor::nfe::ConverterTx2(textoLote())) nfes.push_back(n.xml);
    return vendor::nfe::MontarLote(nfes, QStringLiteral("1"), false);
  }();
  return l;
}

QByteArray loteAssinado() {
  static const QByteArray l = vendor::AssinarXml(loteSemAssinatura(), QStringLiteral("infNFe"), certificado());
  return l;
}

void BM_ValidarLoteNoProcesso(benchmark::State& state) {
  const QByteArray lote = loteAssinado();
  if (!vendor::esquema::Verificar(lote, QStringLiteral("enviNFe_v4.00.xsd")).empty()) state.SkipWithError("lote inválido");
  for (auto _ : state) benchmark::DoNotOptimize(vendor::esquema::Verificar(lote, QStringLiteral("enviNFe_v4.00.xsd")));
  state.counters["bytes_lote"] = double(lote.size());
}
BENCHMARK(BM_ValidarLoteNoProcesso)->Unit(benchmark::kMillisecond);

// Anchor: libxml2's own validator program over the same signed lot.
void BM_AncoraXmllint(benchmark::State& state) {
  QTemporaryDir dir;
  const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("lote.xml"));
  QFile f(arquivo);
  f.open(QIODevice::WriteOnly);
  f.write(loteAssinado());
  f.close();
  const QStringList args = {QStringLiteral("--noout"), QStringLiteral("--schema"),
                            QStringLiteral(TAVRO_ESQUEMAS_NFE "/enviNFe_v4.00.xsd"), arquivo};
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("xmllint"), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) state.SkipWithError("xmllint recusou o lote");
  }
}
BENCHMARK(BM_AncoraXmllint)->Unit(benchmark::kMillisecond);

void BM_AssinarLote(benchmark::State& state) {
  const QByteArray lote = loteSemAssinatura();
  for (auto _ : state) benchmark::DoNotOptimize(vendor::AssinarXml(lote, QStringLiteral("infNFe"), certificado()));
}
BENCHMARK(BM_AssinarLote)->Unit(benchmark::kMillisecond);

// Anchor: the signature's own work on each document, straight through libxml2 and OpenSSL.
int visivel(void* alvo, xmlNodePtr no, xmlNodePtr pai) {
  const xmlNode* n = (!no || no->type == XML_NAMESPACE_DECL) ? pai : no;
  for (; n; n = n->parent)
    if (n == alvo) return 1;
  return 0;
}

// The bare signing steps, once for each document.
void assinarDireto(const std::vector<QByteArray>& documentos, EVP_PKEY* chave) {
  for (const QByteArray& x : documentos) {
    xmlDocPtr d = xmlReadMemory(x.constData(), int(x.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    xmlNodePtr inf = xmlDocGetRootElement(d)->children;
    xmlChar* c14n = nullptr;
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    xmlC14NExecute(d, visivel, inf, XML_C14N_1_0, nullptr, 0, buf);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(xmlOutputBufferGetContent(buf), xmlOutputBufferGetSize(buf), md, &n, EVP_sha1(), nullptr);
    xmlOutputBufferClose(buf);
    const QByteArray si = "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><Reference URI=\"#x\"><DigestValue>" +
                          QByteArray(reinterpret_cast<const char*>(md), int(n)).toBase64() +
                          "</DigestValue></Reference></SignedInfo>";
    xmlDocPtr sd = xmlReadMemory(si.constData(), int(si.size()), nullptr, "UTF-8", 0);
    xmlC14NDocDumpMemory(sd, nullptr, XML_C14N_1_0, nullptr, 0, &c14n);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t tam = 0;
    unsigned char assinatura[512];
    EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
    EVP_DigestSignUpdate(ctx, c14n, size_t(xmlStrlen(c14n)));
    tam = sizeof assinatura;
    EVP_DigestSignFinal(ctx, assinatura, &tam);
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(assinatura);
    xmlFree(c14n);
    xmlFreeDoc(sd);
    xmlFreeDoc(d);
  }
}

std::vector<QByteArray> documentosDoLote() {
  std::vector<QByteArray> documentos;
  for (const auto& n : vendor::nfe::ConverterTx2(textoLote())) documentos.push_back(n.xml);
  return documentos;
}

void BM_AncoraAssinaturaDireta(benchmark::State& state) {
  const std::vector<QByteArray> documentos = documentosDoLote();
  EVP_PKEY* chave = certificado().Chave();
  for (auto _ : state) assinarDireto(documentos, chave);
}
BENCHMARK(BM_AncoraAssinaturaDireta)->Unit(benchmark::kMillisecond);

// The whole road of the lot inside the component: conversion, signature, schema.
void BM_MontarConverterAssinarValidar(benchmark::State& state) {
  vendor::TComponenteNFe nfe;
  nfe.CaminhoCertificado = pki().a1;
  nfe.SetSenhaCertificado(pki().senha);
  nfe.VencimentoCertificado();
  for (auto _ : state) {
    const QString assinado = nfe.AssinarNota(nfe.ConverterLoteParaXml(textoLote()));
    benchmark::DoNotOptimize(vendor::esquema::Verificar(assinado.toUtf8(), QStringLiteral("enviNFe_v4.00.xsd")));
  }
}
BENCHMARK(BM_MontarConverterAssinarValidar)->Unit(benchmark::kMillisecond);

// Rounds of the component's convert and sign of the lot, then the bare steps on its documents.
void figuras() {
  vendor::TComponenteNFe nfe;
  nfe.CaminhoCertificado = pki().a1;
  nfe.SetSenhaCertificado(pki().senha);
  nfe.VencimentoCertificado();
  const QString tx2 = textoLote();
  const std::vector<QByteArray> documentos = documentosDoLote();
  EVP_PKEY* chave = certificado().Chave();
  std::vector<double> razoes, nossos, ancoras;
  for (int rodada = 0; rodada < 7; ++rodada) {
    QElapsedTimer t;
    t.start();
    benchmark::DoNotOptimize(nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2)));
    const double nosso = double(t.nsecsElapsed()) / 1e6;
    t.start();
    assinarDireto(documentos, chave);
    const double ancora = double(t.nsecsElapsed()) / 1e6;
    if (rodada == 0) continue;  // the first round warms both up
    razoes.push_back(nosso / ancora);
    nossos.push_back(nosso);
    ancoras.push_back(ancora);
  }
  for (auto* v : {&razoes, &nossos, &ancoras}) std::sort(v->begin(), v->end());
  const size_t m = razoes.size() / 2;
  std::printf("50 NF-e x 100 items: convert and sign %.0f ms, the bare signing steps %.0f ms\n", nossos[m], ancoras[m]);
  std::printf("convert and sign / bare signing steps = %.3f (goal 2)\n", razoes[m]);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  figuras();
  return 0;
}
