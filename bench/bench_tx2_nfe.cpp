// The TX2 of a lot of 50 NF-e of 100 items each, from rows in memory: time and peak memory.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "module/edoc_server/U_TX2NFe.h"

namespace {

using namespace edoc::tx2;

TColuna c(const QString& nome, const QString& valor) { return {nome, valor}; }

// Each NF-e: a header of 130 columns, 100 items of 130 columns with a fuel origin, two
// duplicates and a card payment.
struct Fonte : TFonteNFe {
  TLinhas linhas(int colunas, const QString& prefixo, int chave) {
    TLinha l;
    for (int i = 0; i < colunas; ++i) l.push_back(c(prefixo + QString::number(i), QStringLiteral("valor %1").arg(i)));
    l.push_back(c(QStringLiteral("k"), QString::number(chave)));
    return {l};
  }
  TDateTime hoje() override { return 46091; }
  TDateTime vigenciaPagamento(int) override { return 44300; }
  QString ambiente() override { return QStringLiteral("Produção"); }
  bool notaSaida(int) override { return true; }
  TLinhas pagamentoCartao(int id, const QString&) override { return linhas(8, QStringLiteral("YA_"), id); }
  TLinhas pagamentoOutro(int, const QString&) override { return {}; }
  TLinhas parteYB(int, const QString&) override { return {}; }
  void setarDigitacao(int) override {}
  void log(const QString&, bool) override {}
  TLinhas cabecalho(int id) override {
    TLinhas l = linhas(130, QStringLiteral("H_"), id);
    l.front().insert(l.front().begin(), c(QStringLiteral("ID_A03"),
                                          QStringLiteral("NFe3526031234567800019055001%1").arg(id, 17, 10, QLatin1Char('0'))));
    return l;
  }
  bool emitentePessoaFisica(int) override { return false; }
  QString categoriaSemEstorno(int) override { return {}; }
  std::vector<TLinhas> referenciadas(int) override { return std::vector<TLinhas>(9); }
  TLinhas fatura(int id) override { return linhas(4, QStringLiteral("Y_"), id); }
  TLinhas duplicatas(int id) override { TLinhas d = linhas(3, QStringLiteral("D_"), id); d.push_back(d.front()); return d; }
  TLinhas exportacao(int) override { return {}; }
  TLinhas obsCont(int) override { return {}; }
  TLinhas autorizaXML(int) override { return {}; }
  TLinhas itens(int id) override {
    TLinhas r;
    for (int i = 0; i < 100; ++i) r.push_back(linhas(130, QStringLiteral("I_"), id * 1000 + i).front());
    return r;
  }
  TLinhas di(int) override { return {}; }
  TLinhas adicoes(int) override { return {}; }
  TLinhas creditoPresumido(int) override { return {}; }
  TLinhas exportacaoItem(int) override { return {}; }
  TLinhas exportIndireta(int) override { return {}; }
  std::optional<QString> drawback(int) override { return std::nullopt; }
  TLinhas origemCombustivel(int id) override { return linhas(3, QStringLiteral("LA_"), id); }
  TLinhas rastro(int) override { return {}; }
  std::pair<QString, QString> emails(int) override { return {QStringLiteral("a@b.com"), QString()}; }
  QString numero(int id) override { return QString::number(id); }
  void gravarTX2(int, const QString& t) override { benchmark::DoNotOptimize(t.size()); }
};

void BM_LoteTX2NFe(benchmark::State& state) {
  Fonte fonte;
  qsizetype tamanho = 0;
  for (auto _ : state) {
    std::vector<QStringList> lote;
    for (int id = 1; id <= 50; ++id) {
      TNFeTX2 nfe{id, {}, {}};
      gerarNFe(nfe, fonte);
      lote.push_back(std::move(nfe.NFe));
    }
    tamanho = textoLote(lote).size();
  }
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["chars"] = double(tamanho);
  state.counters["peak_kb"] = double(uso.ru_maxrss);
}
BENCHMARK(BM_LoteTX2NFe)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
