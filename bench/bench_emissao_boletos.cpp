// The issuing run as the managers call it, over 1 000 receivable titles of 100 invoices on the
// demo database (banks 341, 237 and 021 through its PIX-free account): nosso número drawn,
// slip filled, PDF rendered and stored, one merge at the end. Reports the time per title
// (s_per_title), the peak resident size against the size before the run, and, as the anchor,
// the time per title of the slip query alone: the rest of a title's time is drawing, filling,
// rendering and storing its slip (bench_boletos measures the PDF rendering by itself).
// BM_EmailEGuarda300 times the slip e-mail and the settings guard of 300 titles of homologated
// accounts; its anchor writes the same notification, attachment, divergence and history rows
// with prepared statements straight on the engine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/emissao/U_ValidacaoHomologacaoBoleto.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kNotas = 100;
constexpr int kTitulosPorNota = 10;
constexpr int kTitulos = kNotas * kTitulosPorNota;

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}
double startMegabytes = 0;

// Every box and modal form answered at once: the run must never wait for a user.
class SemUsuario : public ui::IBoxService, public IModalRunner {
 public:
  int caixas = 0;
  ui::BoxAnswer Show(const ui::Box& box) override {
    ++caixas;
    return {box.buttons.isEmpty() ? mrOk : box.buttons.front(), {}};
  }
  bool NextStep(TForm&, TModalResult& result) override {
    result = mrOk;
    return true;
  }
};

int64_t maximo(sqlengine::Connection& db, const std::string& coluna, const std::string& tabela) {
  auto c = db.query("SELECT NVL(MAX(" + coluna + "), 0) FROM " + tabela);
  c->next();
  return c->value(0).asInt();
}

// The first title key of the benchmark's own rows, after the demo's.
int64_t primeiroTitulo = 0;

// Invoices with ten titles each on the demo's banks, keys after the demo's own; clientes
// names the client of every title (0: a different one per invoice).
void titulos(sqlengine::Connection& db, int notas = kNotas, int cliente = 0) {
  const int bancos[] = {341, 237, 21};
  const int64_t baseNota = maximo(db, "SEQUENCIAL_NOTA_SAIDA", "TAVRO_MAT.NOTA_SAIDA") + 1;
  primeiroTitulo = maximo(db, "SEQUENCIAL_TITULO_RECEBER", "TAVRO_FIN.TITULO_RECEBER") + 1;
  db.execute("DELETE FROM TAVRO.CLAUSULA_IN");
  for (int n = 0; n < notas; ++n) {
    const int64_t nota = baseNota + n;
    const int cli = cliente ? cliente : 1 + n % 12;
    db.execute("INSERT INTO TAVRO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, "
               "CODIGO_CLIENTE, VALOR_TOTAL, SITUACAO, SITUACAO_APROVACAO) VALUES (" + std::to_string(nota) + ", 1, " +
               std::to_string(20000 + n) + ", '1', DATE '2026-01-15', " + std::to_string(cli) + ", 1000, 'I', 'A')");
    db.execute("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, " + std::to_string(nota) + ")");
    for (int t = 0; t < kTitulosPorNota; ++t) {
      const int64_t seq = primeiroTitulo + n * kTitulosPorNota + t;
      db.execute("INSERT INTO TAVRO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO, "
                 "CODIGO_CLIENTE, CODIGO_BANCO, VALOR, DATA_EMISSAO, DATA_VENCIMENTO, ID_ESPECIE_COBRANCA, MULTA, "
                 "MORA_DIARIA) VALUES (" + std::to_string(seq) + ", 1, 'B" + std::to_string(seq) + "/1', " +
                 std::to_string(cli) + ", " + std::to_string(bancos[t % 3]) + ", " + std::to_string(100 + t) +
                 ", DATE '2026-01-15', DATE '2026-02-" + std::to_string(10 + t) + "', 1, 2, 0.5)");
      db.execute("INSERT INTO TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
                 "VALUES (" + std::to_string(seq) + ", " + std::to_string(nota) + ")");
    }
  }
  // The demo's PIX account asks an outside service: not in a benchmark.
  db.execute("DELETE FROM TAVRO_FIN.PARAMETROS_COBRANCA");
}

struct Ambiente {
  QTemporaryDir dir;
  std::shared_ptr<sqlengine::Connection> db;
  SemUsuario semUsuario;
  explicit Ambiente(int notas = kNotas, int cliente = 0) {
    qputenv("TMPDIR", dir.path().toUtf8());
    db = suite::database::openDatabase(dir.filePath("emissao.db").toStdString(), true);
    suite::database::fillDemo(*db);
    titulos(*db, notas, cliente);
    DBSync(nullptr, db.get(), nullptr);
    ui::SetBoxService(&semUsuario);
    Application->SetModalRunner(&semUsuario);
    SetShellRunner([](const QString&, const QStringList&) { return true; });
  }
  ~Ambiente() {
    SetShellRunner(nullptr);
    Application->SetModalRunner(nullptr);
    ui::SetBoxService(nullptr);
    LibExit();
    db.reset();
    qunsetenv("TMPDIR");
  }
};

void BM_ExecucaoMilTitulos(benchmark::State& state) {
  Ambiente a;
  int64_t boletos = 0;
  for (auto _ : state) {
    TF_eDocImpressaoBoleto form;
    form.Imprimir = 0;
    if (!form.GerenciarGeracaoBoleto(opVisualizar, false, false, false)) state.SkipWithError("the run failed");
    state.PauseTiming();
    auto c = a.db->query("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER >= " +
                         std::to_string(primeiroTitulo));
    c->next();
    boletos = c->value(0).asInt();
    state.ResumeTiming();
  }
  if (boletos != kTitulos) state.SkipWithError("not every title got its slip");
  state.counters["s_per_title"] =
      benchmark::Counter(kTitulos, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["slips"] = double(boletos);
  state.counters["boxes"] = a.semUsuario.caixas;
  state.counters["peak_rss_MB"] = peakMegabytes();
  state.counters["start_rss_MB"] = startMegabytes;
}
BENCHMARK(BM_ExecucaoMilTitulos)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The anchor: the slip query over the same 1 000 titles, opened and read to the end.
void BM_ConsultaMilTitulos(benchmark::State& state) {
  Ambiente a;
  TF_eDocImpressaoBoleto form;
  for (auto _ : state) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(form.sql_boleto_laser);
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00")}, false);
    q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
    q.ParamByName(QStringLiteral("DATA_BASE")).SetValue(Variant(Date()));
    q.Open();
    int n = 0;
    for (q.First(); !q.Eof(); q.Next()) ++n;
    if (n < kTitulos) state.SkipWithError("rows missing");
  }
  state.counters["s_per_title"] =
      benchmark::Counter(kTitulos, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConsultaMilTitulos)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kNotasGuarda = 30;
constexpr int kTitulosGuarda = kNotasGuarda * kTitulosPorNota;

// A slip's PDF as the run keeps it in the temporary folder.
QString pdfDeBoleto(const QString& pasta) {
  const QString caminho = pasta + QStringLiteral("/Tit-bench.pdf");
  QFile f(caminho);
  f.open(QIODevice::WriteOnly);
  f.write(QByteArray("%PDF-1.4\n") + QByteArray(40000, 'x') + "\n%%EOF\n");
  return caminho;
}

// The slip query over the benchmark's invoices, with the parameters of the company.
void abreConsulta(TF_eDocImpressaoBoleto& form) {
  TQuery& q = *form.Q_Impressao_Boleto_Laser;
  q.Close();
  q.SQL().SetText(form.sql_boleto_laser);
  AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00")}, false);
  q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
  q.ParamByName(QStringLiteral("DATA_BASE")).SetValue(Variant(Date()));
  q.Open();
  for (TQuery* p : {form.Q_ParametrosFinanceiro.get(), form.Q_Parametros.get()}) {
    p->Close();
    p->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(1);
    p->Open();
  }
}

// 300 titles of client 1 (two finance addresses) on accounts under homologation whose
// fingerprints the guard stores once, then approved.
struct AmbienteGuarda : Ambiente {
  QString pdf;
  AmbienteGuarda() : Ambiente(kNotasGuarda, 1) {
    db->execute("DELETE FROM TAVRO_FIN.HOMOLOGACAO_BOLETO WHERE ID_ESPECIE_COBRANCA = 1 AND "
                "SEQUENCIAL_CONTA_CORRENTE IN (101, 103, 104)");
    for (int conta : {101, 103, 104})
      db->execute("INSERT INTO TAVRO_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, HOMOLOGADO) "
                  "VALUES (1, " + std::to_string(conta) + ", 0)");
    TF_eDocImpressaoBoleto form;
    abreConsulta(form);
    for (TQuery& q = *form.Q_Impressao_Boleto_Laser; !q.Eof(); q.Next()) ValidaHomologacaoBoleto(form);
    db->execute("UPDATE TAVRO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1");
    pdf = pdfDeBoleto(dir.path());
  }
};

int64_t contagem(sqlengine::Connection& db, const std::string& tabela) {
  auto c = db.query("SELECT COUNT(*) FROM " + tabela);
  c->next();
  return c->value(0).asInt();
}

void BM_EmailEGuarda300(benchmark::State& state) {
  AmbienteGuarda a;
  int64_t notificacoes = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    TF_eDocImpressaoBoleto form;
    abreConsulta(form);
    const int64_t antes = contagem(*a.db, "TAVRO.NOTIFICACAO");
    state.ResumeTiming();
    for (TQuery& q = *form.Q_Impressao_Boleto_Laser; !q.Eof(); q.Next()) {
      ValidaHomologacaoBoleto(form);
      ok = ok && !ExisteDivergenciaHomologacao();
      ok = form.GerarNotificacaoEnvioBoleto(q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat(), a.pdf,
                                            true) && ok;
    }
    state.PauseTiming();
    notificacoes = contagem(*a.db, "TAVRO.NOTIFICACAO") - antes;
    state.ResumeTiming();
  }
  if (!ok || notificacoes != kTitulosGuarda) state.SkipWithError("a title was refused or not queued");
  state.counters["s_per_title"] =
      benchmark::Counter(kTitulosGuarda, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["notifications"] = double(notificacoes);
}
BENCHMARK(BM_EmailEGuarda300)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The anchor: per title one notification with its attachment, the divergence work rows
// emptied and counted, and one history row, through prepared statements on the engine.
void BM_AncoraEmailEGuarda300(benchmark::State& state) {
  AmbienteGuarda a;
  QFile f(a.pdf);
  f.open(QIODevice::ReadOnly);
  const std::string bytes = f.readAll().toStdString();
  sqlengine::Connection& db = *a.db;
  for (auto _ : state) {
    for (int i = 0; i < kTitulosGuarda; ++i) {
      auto id = db.query("SELECT TAVRO.SQ_NOTIFICACAO.NEXTVAL FROM DUAL");
      id->next();
      sqlengine::Binds n;
      n.set("ID", id->value(0));
      n.set("REMETENTE", sqlengine::Value::text("financeiro@boidourado.com.br"));
      n.set("DESTINATARIO", sqlengine::Value::text("financeiro@cliente1.com.br;contas@cliente1.com.br"));
      n.set("ASSUNTO", sqlengine::Value::text("Boleto da NF 20000"));
      n.set("MENSAGEM", sqlengine::Value::text(std::string(220, 'm')));
      n.set("CHAVE", sqlengine::Value::text(std::to_string(primeiroTitulo + i)));
      db.execute("INSERT INTO TAVRO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, "
                 "TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA) VALUES (:ID, 3, "
                 "SYSDATE, USER, 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, 'TAVRO_FIN.TITULO_RECEBER', :CHAVE, 1)",
                 n);
      sqlengine::Binds x;
      x.set("ID", id->value(0));
      x.set("ANEXO", sqlengine::Value::blob(bytes));
      db.execute("INSERT INTO TAVRO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO) VALUES "
                 "(TAVRO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID, :ANEXO, 'Tit-bench.pdf')",
                 x);
      sqlengine::Binds s;
      s.set("SESSAO", sqlengine::Value::integer(1));
      db.execute("DELETE FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SESSAO_HOMOLOGACAO = :SESSAO", s);
      db.query("SELECT COUNT(1) FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SESSAO_HOMOLOGACAO = :SESSAO", s)->next();
      sqlengine::Binds h;
      h.set("TITULO", sqlengine::Value::integer(primeiroTitulo + i));
      db.execute("INSERT INTO TAVRO_FIN.HISTORICO_HOMOLOGACAO (ID_HISTORICO_HOMOLOGACAO, SEQUENCIAL_CONTA_CORRENTE, "
                 "ID_ESPECIE_COBRANCA, TIPO, SEQUENCIAL_TITULO_RECEBER, USUARIO, DATA) VALUES "
                 "(TAVRO_FIN.SQ_HISTORICO_HOMOLOGACAO.NEXTVAL, 101, 1, 'B', :TITULO, USER, SYSDATE)",
                 h);
    }
  }
  state.counters["s_per_title"] =
      benchmark::Counter(kTitulosGuarda, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AncoraEmailEGuarda300)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  startMegabytes = peakMegabytes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
