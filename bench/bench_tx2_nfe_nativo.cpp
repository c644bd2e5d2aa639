// The in-process manager's TX2 of a lot of 50 NF-e of 100 items each, from rows in memory,
// with one reference per document recorded under key 33: time and peak memory.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_components/U_TX2NFeNativo.h"
#include "platform/rtl/Classes.h"

namespace {

using namespace edoc::tx2;

// Times the building of a batch of 50 invoice texts by nativo::gerarTX2NFe, with Fonte answering
// its requests from generated rows. Each document starts from a new TNFe, and its finished text is
// split into lines and joined with the others by textoLote, all inside the timed loop. One Fonte
// serves every iteration, so the list of referenced keys is the state that can pass from one
// document to the next.
TColuna c(const QString& nome, const QString& valor) { return {nome, valor}; }

struct Fonte : nativo::TFonteTX2NFe {
  // Grows through registrarChaveReferenciada and is emptied only by limparChavesReferenciadas; the
  // benchmark loop itself does not clear it between documents.
  std::vector<QString> chaves33;
  TLinhas linhas(int colunas, const QString& prefixo, int chave) {
    TLinha l;
    for (int i = 0; i < colunas; ++i) l.push_back(c(prefixo + QString::number(i), QStringLiteral("valor %1").arg(i)));
    l.push_back(c(QStringLiteral("k"), QString::number(chave)));
    return {l};
  }
  TLinhas documento(int id) override {
    TLinhas l = linhas(130, QStringLiteral("H_"), id);
    // Goes in ahead of H_0, giving a row of 132 columns with k. Padding the id to 17 digits keeps
    // the keys the same length.
    l.front().insert(l.front().begin(), c(QStringLiteral("ID_A03"),
                                          QStringLiteral("NFe3526031234567800019055001%1").arg(id, 17, 10, QLatin1Char('0'))));
    return l;
  }
  bool emitentePessoaFisica(int) override { return false; }
  QString categoriaSemEstorno(int) override { return {}; }
  int reformaTributariaAtiva(int) override { return 1; }
  TLinhas guiasTransito(int) override { return {}; }
  TLinhas fatura(int id) override { return linhas(4, QStringLiteral("Y_"), id); }
  TLinhas duplicatas(int id) override { TLinhas d = linhas(3, QStringLiteral("D_"), id); d.push_back(d.front()); return d; }
  TLinhas exportacao(int) override { return {}; }
  TLinhas obsCont(int id) override { return {{c("xCampo_Z05", "Filial"), c("xTexto_Z06", "01"), c("k", QString::number(id))}}; }
  TLinhas autorizadosXML(int) override { return {}; }
  TLinhas itens(int id, int) override {
    TLinhas r;
    // Each call yields one row, taken out with front(). Keys do not collide since i is below 100:
    // document 3 uses 3000 to 3099.
    for (int i = 0; i < 100; ++i) r.push_back(linhas(130, QStringLiteral("I_"), id * 1000 + i).front());
    return r;
  }
  TLinhas documentoReferenciadoItem(int) override { return {}; }
  TLinhas di(int) override { return {}; }
  TLinhas adicoes(int) override { return {}; }
  TLinhas creditoPresumido(int) override { return {}; }
  TLinhas detExportItem(int) override { return {}; }
  TLinhas exportIndireta(int) override { return {}; }
  std::optional<QString> drawback(int) override { return std::nullopt; }
  TLinhas origemCombustivel(int id) override { return linhas(3, QStringLiteral("LA_"), id); }
  TLinhas rastro(int) override { return {}; }
  TLinhas referencias(int id, int consulta) override {
    // Only query 2 finds a reference, so a document gets one row however many other queries are
    // tried.
    if (consulta != 2) return {};
    // The id fills the last 19 digits, so each document refers to a different key.
    return {{c("refNFe_BA02", QStringLiteral("3526011111111100011155001%1").arg(id, 19, 10, QLatin1Char('0'))), c("k", "0")}};
  }
  void registrarChaveReferenciada(const QString& k) override { chaves33.push_back(k); }
  void limparChavesReferenciadas() override { chaves33.clear(); }
  TDateTime hoje() override { return 46091; }
  TDateTime dataServidor() override { return 46091; }
  TDateTime vigenciaPagamento(int) override { return 44300; }
  QString ambiente() override { return QStringLiteral("Produção"); }
  bool notaSaida(int) override { return true; }
  TLinhas pagamentoCartao(int id, const QString&) override { return linhas(8, QStringLiteral("YA_"), id); }
  TLinhas pagamentoGeral(int, const QString&) override { return {}; }
  QString cnpjIntermediador(int) override { return {}; }
  QString perfilIntermediador(int) override { return {}; }
  void setarDigitacao(int) override {}
  void log(const QString&, bool) override {}
  std::pair<QString, QString> emails(int) override { return {QStringLiteral("a@b.com"), QString()}; }
  QString numero(int id) override { return QString::number(id); }
  void gravarTX2(int, const QString& t) override { benchmark::DoNotOptimize(t.size()); }
};

void BM_LoteTX2NFeNativo(benchmark::State& state) {
  Fonte fonte;
  qsizetype tamanho = 0;
  for (auto _ : state) {
    std::vector<QStringList> lote;
    for (int id = 1; id <= 50; ++id) {
      TNFe nfe;
      nfe.id_nota = id;
      nativo::gerarTX2NFe(nfe, fonte);
      // textoLote takes lists of lines, so the text is cut at its CRLF breaks; split keeps empty
      // parts, so blank lines survive. This conversion is part of the measured time.
      lote.push_back(nfe.NFe->Text().split(QStringLiteral("\r\n")));
    }
    // Overwritten in each pass, so the counter reports the size of one batch, not a sum.
    tamanho = textoLote(lote).size();
  }
  rusage uso{};
  // Reads the peak of the whole process since it started, in kilobytes on Linux, not just that of
  // the loop.
  getrusage(RUSAGE_SELF, &uso);
  state.counters["chars"] = double(tamanho);
  state.counters["peak_kb"] = double(uso.ru_maxrss);
}
BENCHMARK(BM_LoteTX2NFeNativo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
