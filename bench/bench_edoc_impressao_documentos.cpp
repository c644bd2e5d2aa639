// The companion documents of 100 CT-e of the demo's subcontracted trip, each with its contract:
// "Visualiza" of "Impressão de Documentos" over key 16 makes 100 documents, each with its CT-e
// under key 17, its own template file, its statement read again and one filled copy (the office
// program answers but converts nothing, so no conversion is timed). Anchor: the document-model
// engine filling the same 100 copies directly from one read of the contract's statement.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_ImprimeDocumento_p.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"
#include "platform/data/DBTables.h"
#include "platform/files/Office.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kCTe = 100, kPrimeiro = 640001;

struct Sim : ui::IBoxService {
  ui::BoxAnswer Show(const ui::Box&) override { return {mrOk, {}}; }
};

std::shared_ptr<sqlengine::Connection>& instalacao() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto d = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*d);
    d->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    d->execute("update tavro.config_tavro set programa_office = '/bin/sh'");
    d->startTransaction();
    // Copies of the trip's first CT-e, each an order of the subcontracted trip.
    for (int n = 0; n < kCTe; ++n) {
      const std::string id = std::to_string(kPrimeiro + n);
      d->execute("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, modelo, situacao, fechado, "
                 "versao_modal, tipo_cte, tipo_servico, data_emissao, forma_emissao, tomador_papel, id_remetente, "
                 "id_destinatario, id_emitente, id_categoria_cte, uf_inicio, uf_fim, subcontratado_id_entidade) "
                 "select " + id + ", codigo_empresa, " + std::to_string(64000 + n) + ", serie, modelo, situacao, fechado, "
                 "versao_modal, tipo_cte, tipo_servico, data_emissao, forma_emissao, 3, id_remetente, id_destinatario, "
                 "id_emitente, id_categoria_cte, uf_inicio, uf_fim, subcontratado_id_entidade "
                 "from tavro_fis.cte where id_cte = 620001");
      d->execute("insert into tavro_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, id_cte) values (" + id +
                 ", 6201, " + id + ")");
    }
    d->commit();
    DBSync(nullptr, d.get(), nullptr);
    return d;
  }();
  return db;
}

void Lista(int chave) {
  LimpaClausulaIn(chave);
  for (int n = 0; n < kCTe; ++n) InsereClausulaIn(chave, kPrimeiro + n);
}

void DocumentosCTe100Contratos(benchmark::State& state) {
  instalacao();
  Sim sim;
  ui::SetBoxService(&sim);
  SetOfficeRunner([](const QString&, const QStringList& args, int) { return args.contains(QStringLiteral("--version")); });
  Lista(16);
  int copias = 0;
  {
    // A manager's letter and refuelling are its own reports, not this bench's.
    TF_eDocImpressaoDocumentos::TGerenciador g;
    g.imprimeCartaFrete = [](bool) {};
    g.previewAbastecimentoViagem = [](bool) {};
    TF_eDocImpressaoDocumentos d(nullptr, std::move(g));
    d.FormShow(&d);
    d.chkDeclaracao->SetChecked(false);
    for (auto _ : state) {
      d.B_Visualiza->Click();
      copias = int(d.DocOpenOffice.size());
    }
  }
  SetOfficeRunner(nullptr);
  ui::SetBoxService(nullptr);
  state.counters["copias"] = copias;
}
BENCHMARK(DocumentosCTe100Contratos)->Unit(benchmark::kMillisecond)->Iterations(3);

void AncoraMotorDosModelos100Copias(benchmark::State& state) {
  instalacao();
  QTemporaryDir pasta;
  TQuery modelo;
  modelo.SetDatabaseName(QStringLiteral("Data_Base"));
  modelo.SQL().SetText(QStringLiteral("SELECT M.MODELO, Q.COMANDO_SQL FROM TAVRO.MODELO_DOCUMENTO M, TAVRO.MODELO_DOCUMENTO_QUERY Q "
                                      "WHERE M.ID_MODELO_DOCUMENTO = 9811 AND Q.ID_MODELO_DOCUMENTO = M.ID_MODELO_DOCUMENTO"));
  modelo.Open();
  Lista(17);
  int copias = 0;
  for (auto _ : state) {
    imprimedoc::EditorOffice editor;
    const QString arquivo = editor.GravaModelo(imprimedoc::BytesDo(modelo.FieldByName(QStringLiteral("MODELO"))),
                                               QStringLiteral("CONTRATO_TRANSPORTE.odt"), pasta.path() + u'/');
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(modelo.FieldByName(QStringLiteral("COMANDO_SQL"))->AsString());
    q.Open();
    QStringList feitas;
    int k = -1;
    imprimedoc::EditorOffice::PreencheLinhas(arquivo, q, k, feitas);
    copias = int(feitas.size());
  }
  state.counters["copias"] = copias;
}
BENCHMARK(AncoraMotorDosModelos100Copias)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
