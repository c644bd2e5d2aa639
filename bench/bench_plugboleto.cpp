// The JSON of 1 000 titles for the slip-registration service built through the column map
// (every member by its entry's type rule, in map order) against the anchor: the same objects
// written straight from the fetched rows with nlohmann-json.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "module/bank_slips/plugboleto/U_PlugBoleto.h"
#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Fills an in-memory dataset with titles and times two ways of turning it into one JSON text: the
// module's MontaJSONTitulos and a direct loop over the fields. Each benchmark builds its own
// Titulos outside the timed loop, with the row count taken from state.range(0), and times both
// building the JSON tree and dumping it. openCursor() defines the columns that the constructor
// fills after Open(), so a column added to one needs adding to the other.
class Titulos : public TDataSet {
public:
  explicit Titulos(int n) {
    // Set before Open(), since the rows appended below have no table behind them to be written to.
    SetCachedUpdates(true);
    Open();
    for (int i = 0; i < n; ++i) {
      Append();
      FieldByName("SEQUENCIAL_TITULO_RECEBER")->SetValue(Variant(double(90000 + i)));
      FieldByName("NUMERO_TITULO_BANCO")->SetValue(Variant(QString::number(70000 + i)));
      FieldByName("NUMERO_TITULO")->SetValue(Variant(QStringLiteral("%1/1").arg(8000 + i)));
      FieldByName("NOME_CLIENTE")->SetValue(Variant(QStringLiteral("Casa de Carnes Ávila")));
      FieldByName("ENDERECO")->SetValue(Variant(QStringLiteral("Avenida Álvares Cabral")));
      FieldByName("CODIGO_BANCO")->SetValue(Variant(979.0));
      FieldByName("VALOR")->SetValue(Variant(1234.5 + i));
      // Due dates cover 60 consecutive days and then start again: row 59 gets 46459, row 60 gets
      // 46400.
      FieldByName("DATA_VENCIMENTO")->SetValue(Variant(TDateTime(46400 + i % 60)));
      Post();
    }
    // Appending leaves the cursor at the end, so it is moved back to the first row for the reader.
    First();
  }

protected:
  void openCursor() override {
    defineColumns({{"SEQUENCIAL_TITULO_RECEBER", ftFloat}, {"NUMERO_TITULO_BANCO", ftString, 30},
                   {"NUMERO_TITULO", ftString, 20}, {"NOME_CLIENTE", ftString, 100}, {"ENDERECO", ftString, 100},
                   {"CODIGO_BANCO", ftFloat}, {"VALOR", ftFloat}, {"DATA_VENCIMENTO", ftDate}});
  }
};

// The dataset is filled once and not rewound between iterations, so repeated runs rely on
// MontaJSONTitulos starting from the first row by itself.
void BM_PeloMapa(benchmark::State& state) {
  Titulos t(int(state.range(0)));
  for (auto _ : state) {
    const std::string s = plugboleto::MontaJSONTitulos(t, nullptr).dump();
    benchmark::DoNotOptimize(s.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same members written by hand from each row: the 51 members no column feeds as their
// defaults, the fed ones by their rules.
void BM_Ancora(benchmark::State& state) {
  Titulos t(int(state.range(0)));
  // None of these names is assigned again below, so each object ends with 51 + 8 = 59 members.
  // JSON keys are case-sensitive, so the lower-case spelling of titulocodprotesto matters.
  static const char* const kVazios[] = {
      "TituloLocalPagamento", "CedenteContaNumero", "CedenteContaNumeroDV", "CedenteConvenioNumero", "SacadoCPFCNPJ",
      "SacadoEmail", "SacadoEnderecoNumero", "SacadoEnderecoBairro", "SacadoEnderecoCep", "SacadoEnderecoCidade",
      "SacadoEnderecoComplemento", "SacadoEnderecoPais", "SacadoEnderecoUf", "SacadoTelefone", "SacadoCelular",
      "TituloDataEmissao", "TituloAceite", "TituloDocEspecie", "TituloCodDesconto", "TituloDataDesconto",
      "TituloValorDescontoTaxa", "TituloCodDesconto2", "TituloDataDesconto2", "TituloValorDescontoTaxa2",
      "TituloCodigoJuros", "TituloDataJuros", "TituloValorJuros", "TituloCodigoMulta", "TituloDataMulta",
      "TituloValorMultaTaxa", "titulocodprotesto", "TituloPrazoProtesto", "TituloCodBaixaDevolucao", "TituloPrazoBaixa",
      "TituloSacadorAvalista", "TituloSacadorAvalistaEndereco", "TituloSacadorAvalistaCidade",
      "TituloSacadorAvalistaCEP", "TituloSacadorAvalistaUF", "TituloInscricaoSacadorAvalista", "TituloEmissaoBoleto",
      "TituloCategoria", "TituloPostagemBoleto", "TituloCodEmissaoBloqueto", "TituloOutrosAcrescimos",
      "TituloInformacoesAdicionais", "TituloInstrucoes", "TituloParcela", "TituloVariacaoCarteira",
      "TituloCodigoReferencia", "TituloTipoCobranca"};
  for (auto _ : state) {
    // ordered_json keeps members in insertion order and looks a key up by scanning them, so each
    // of the 59 assignments also pays for a search through the members already there.
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (t.First(); !t.Eof(); t.Next()) {
      nlohmann::ordered_json o = nlohmann::ordered_json::object();
      for (const char* m : kVazios) o[m] = "";
      // Replaces just the capital Á, so "Avenida Álvares Cabral" becomes "Avenida Alvares Cabral";
      // other accented letters stay and are written as UTF-8.
      auto texto = [&](const char* c) { return t.FieldByName(c)->AsString().replace(u'Á', u'A').toStdString(); };
      o["CedenteContaCodigoBanco"] = texto("CODIGO_BANCO");
      o["SacadoEnderecoLogradouro"] = texto("ENDERECO");
      o["SacadoNome"] = texto("NOME_CLIENTE");
      o["TituloDataVencimento"] = FormatDateTime("dd/mm/yyyy", t.FieldByName("DATA_VENCIMENTO")->AsDateTime()).toStdString();
      o["TituloNossoNumero"] = texto("NUMERO_TITULO_BANCO");
      o["TituloNumeroDocumento"] = texto("NUMERO_TITULO");
      // The amount travels as formatted text, not as a JSON number: 1234.5 gets a thousands
      // separator and two decimals.
      o["TituloValor"] = FormatFloat("#,##0.00", t.FieldByName("VALOR")->AsFloat()).toStdString();
      o["hibrido"] = false;
      // Moving hands the finished object to the array without copying its 59 members.
      a.push_back(std::move(o));
    }
    const std::string s = a.dump();
    benchmark::DoNotOptimize(s.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Both benchmarks take the same argument, so their times can be compared directly.
BENCHMARK(BM_PeloMapa)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ancora)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
