// Prints of the in-process manager. Preview of 50 authorised NF-e: 50 DANFE exported by the NF-e
// component and merged with JuntaPDFs; anchor: the same 50 exports joined by the `qpdf` program.
// Receipts of 50 NF-e of 27 items each laid out and written as one PDF.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "Exemplos.h"
#include "module/edoc_components/U_eDoc_NativoComprovante.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/sqlengine/Engine.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/NFeXml.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kNotas = 50, kItens = 27;

// 50 authorised nfeProc of the document server builder's golden of one item per ICMS tag (12).
const std::vector<QString>& Xmls() {
  static const std::vector<QString> xmls = [] {
    std::vector<QString> r;
    for (int n = 0; n < kNotas; ++n) {
      fakesefaz::OpcoesExemplo o;
      o.golden = QStringLiteral("icms_normal.tx2");
      o.nNF = QString::number(5000 + n);
      o.cNF = QString::number(5000 + n).rightJustified(8, u'0');
      const QString chave = fakesefaz::ChaveExemplo(o);
      r.push_back(QString::fromUtf8("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
                                    vendor::nfe::ConverterTx2(fakesefaz::Tx2Exemplo(o))[0].xml +
                                    "<protNFe versao=\"4.00\"><infProt><chNFe>" + chave.toUtf8() +
                                    "</chNFe><nProt>135250000000123</nProt><cStat>100</cStat></infProt></protNFe>"
                                    "</nfeProc>"));
    }
    return r;
  }();
  return xmls;
}

TStringList Exportar(vendor::TComponenteNFe& nfe, const QTemporaryDir& pasta) {
  TStringList arquivos;
  int n = 0;
  for (const QString& xml : Xmls()) {
    const QString destino = QDir(pasta.path()).filePath(QString::number(n++) + QStringLiteral(".pdf"));
    nfe.ExportarDanfe(QStringLiteral("1"), xml, QString(), 1, destino);
    arquivos.Add(destino);
  }
  return arquivos;
}

void Preview50Danfe(benchmark::State& state) {
  vendor::TComponenteNFe nfe;
  QTemporaryDir pasta;
  for (auto _ : state) {
    const TStringList arquivos = Exportar(nfe, pasta);
    benchmark::DoNotOptimize(JuntaPDFs(arquivos, QStringLiteral("Danfe01012026000000.pdf")));
  }
}
BENCHMARK(Preview50Danfe)->Unit(benchmark::kMillisecond)->Iterations(3);

void AnchorExportQpdfProgram50(benchmark::State& state) {
  vendor::TComponenteNFe nfe;
  QTemporaryDir pasta;
  for (auto _ : state) {
    const TStringList arquivos = Exportar(nfe, pasta);
    QStringList argumentos{QStringLiteral("--empty"), QStringLiteral("--pages")};
    for (int i = 0; i < arquivos.Count(); ++i) argumentos << arquivos.Strings(i);
    argumentos << QStringLiteral("--") << QDir(pasta.path()).filePath(QStringLiteral("junto.pdf"));
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), argumentos);
    qpdf.waitForFinished(120000);
  }
}
BENCHMARK(AnchorExportQpdfProgram50)->Unit(benchmark::kMillisecond)->Iterations(3);

// The demo database with 50 NF-e of 27 items under key 1.
std::shared_ptr<sqlengine::Connection> Banco() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto d = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*d);
    d->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    d->startTransaction();
    for (int n = 0; n < kNotas; ++n) {
      const std::string id = std::to_string(760000 + n);
      d->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, "
                 "numero_documento, nome_dest, cnpj_cpf_dest, data_emissao, situacao, forma_emissao) values (" +
                 id + ", 2, 1, '1', " + std::to_string(6000 + n) + ", 'Cliente', '11222333000181', sysdate, 'A', 1)");
      for (int i = 1; i <= kItens; ++i)
        d->execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, "
                   "unidade_comercial, quantidade_comercial, valor_unitario_comercial, valor_total) values (" +
                   std::to_string(76000000 + n * 100 + i) + ", " + id + ", " + std::to_string(i) +
                   ", 'P" + std::to_string(i) + "', 'Corte " + std::to_string(i) + "', 'KG', 10, 12.5, 125)");
      d->execute("insert into tavro.clausula_in (chave, numero) values (1, " + id + ")");
    }
    d->commit();
    DBSync(nullptr, d.get(), nullptr);
    return d;
  }();
  return db;
}

void Receipts50Of27ToPdf(benchmark::State& state) {
  Banco();
  QTemporaryDir pasta;
  int paginas = 0;
  for (auto _ : state) {
    const rpt::Document doc = nativo::MontarComprovante(13);
    paginas = doc.PageCount();
    rpt::SavePdf(doc, QDir(pasta.path()).filePath(QStringLiteral("comprovantes.pdf")));
  }
  state.counters["pages"] = paginas;
}
BENCHMARK(Receipts50Of27ToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
