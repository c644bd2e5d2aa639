// The components manager on a shipping list of 500 NF-e, as the suite's shipping-list screen
// opens it (key 14, the factory, gerenciarRomaneio): from the entry until the form shows, the
// whole list selected with "Selecionar Todos"; the anchor is the grid's own statement run once
// on the engine alone, rows walked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "bench/AutoridadeFake.h"
#include "bench/PassoModal.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/ui/StdCtrls.h"

namespace {

constexpr int kNotas = 500;
constexpr int kLista = 7690;

struct Installation {
  benchedoc::AutoridadeFake autoridade;
  std::shared_ptr<sqlengine::Connection> db;
};

Installation& installation() {
  static Installation i;
  static const bool pronto = [] {
    i.autoridade.Abrir(QStringLiteral("69260154000119"), QStringLiteral("bench-A1"), QStringLiteral("nfeConfig.ini"));
    i.db = i.autoridade.DemoDaEmpresa2();
    i.db->execute("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao) values (" +
                  std::to_string(kLista) + ", 2, sysdate, 'Carga de 500 notas')");
    // Each NF-e with its exit invoice and order on the list, as the grid lists them; half of
    // them charged by slip with one title each.
    const std::string especie = "(select min(id_especie_cobranca) from tavro_fin.especie_cobranca where tipo = 'CO')";
    for (int k = 0; k < kNotas; ++k) {
      const std::string id = std::to_string(790000 + k), numero = std::to_string(40000 + k), lista = std::to_string(kLista);
      i.db->execute("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, sequencial_romaneio, "
                    "codigo_cliente, id_especie_cobranca) values (" + id + ", 2, " + numero + ", " + lista +
                    ", (select min(codigo_cliente) from tavro_fin.cliente), " + especie + ")");
      i.db->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
                    "numero_documento, situacao, forma_emissao, sequencial_romaneio, sequencial_pedido, nome_dest, valor_total, "
                    "data_emissao, data_saida_entrada) values (" + id + ", 2, 1, 'NFe', '1', " + numero + ", 'D', 1, " + lista +
                    ", " + id + ", 'Cliente ' || " + numero + ", 100 + " + std::to_string(k) + ", sysdate, sysdate)");
      i.db->execute("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, id_nota_fiscal, "
                    "sequencial_pedido, sequencial_romaneio, codigo_cliente) values (" + id + ", 2, " + numero + ", '1', " + id +
                    ", " + id + ", " + lista + ", (select min(codigo_cliente) from tavro_fin.cliente))");
      if (k % 2 == 0) {
        i.db->execute("insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, valor, "
                      "id_especie_cobranca) values (" + id + ", 2, '" + numero + "/1', 100, " + especie + ")");
        i.db->execute("insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida, "
                      "sequencial_pedido) values (" + id + ", " + id + ", " + id + ")");
      }
    }
    DBSync(nullptr, i.db.get(), nullptr);
    return true;
  }();
  (void)pronto;
  return i;
}

using benchedoc::Nao;
using benchedoc::Passo;

// From gerenciarRomaneio until the form shows (the grid, the company's parameters, the
// certificate, the service status at the fake authority), then the whole list selected.
void RomaneioNativo500AteMostrarESelecionar(benchmark::State& state) {
  installation();
  Nao nao;
  ui::SetBoxService(&nao);
  Passo passo;
  int linhas = 0, marcados = 0;
  passo.passo = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    f.b_SelecionarTodos->Click();
    linhas = f.Q_Romaneio->RecordCount();
    marcados = 0;
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      marcados += f.Q_Romaneio->FieldByName("SEL")->AsInteger();
  };
  Application->SetModalRunner(&passo);
  for (auto _ : state) {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, kLista);
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();  // the closed form frees itself
  }
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  state.counters["rows"] = linhas;
  state.counters["marked"] = marcados;
}

// The anchor: the grid's statement over the same key 14, on the engine alone, rows walked.
void AncoraConsultaRomaneio500(benchmark::State& state) {
  Installation& i = installation();
  i.db->execute("delete from tavro.clausula_in where chave = 14");
  i.db->execute("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(kLista) + ")");
  const std::string sql = nativosql::kRomaneio.toStdString();
  int linhas = 0;
  for (auto _ : state) {
    auto cur = i.db->query(sql);
    linhas = 0;
    while (cur->next()) ++linhas;
    benchmark::DoNotOptimize(linhas);
  }
  state.counters["rows"] = linhas;
}

BENCHMARK(RomaneioNativo500AteMostrarESelecionar)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AncoraConsultaRomaneio500)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
