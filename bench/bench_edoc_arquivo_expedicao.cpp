// A customer's shipping file of 20 000 rows of 12 columns written by the layout's writer in the
// fixed-width kind "F" and the semicolon kind "E" (numbers, dates and paddings by the layout's
// masks, as the database formats them). Anchor: the same values read from the same rows,
// formatted in C++ and written with QTextStream.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <string>

#include "module/edoc_control/U_ArquivoLayoutExpedicao.h"
#include "module/entry/Exports.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"

namespace {

// Compares two layout writers with a hand-written QTextStream export of the same query.
// instalacao() creates the table, both layout definitions and one open TQuery, which the
// benchmarks then share. Each writer leaves its file in the common temporary folder, and the
// matching anchor later compares its own output with that file byte by byte. The anchors therefore
// depend on the writers having run earlier, which the registration order provides.
constexpr int kLinhas = 20000;
constexpr double kLayoutF = 850001, kLayoutE = 850002;

struct Campo {
  const char* nome;  // the column's name in the file
  const char* coluna;
  const char* formato;
};
// Fixed text, numbers under "9" and "0" masks with and without a decimal comma, padded texts,
// a date and a time.
const Campo kCampos[12] = {
    {"Texto Fixo Remetente", "FIXO", "TAVRO ALIMENTOS"},
    {"Documento", "DOCUMENTO", "9999999999"},
    {"Cliente", "CLIENTE", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
    {"Data Embarque", "EMBARQUE", "dd/mm/yyyy"},
    {"HORA Embarque", "HORA", "hh24:mi"},
    {"Produto", "PRODUTO", "XXXXXXXXXX"},
    {"Descricao Produto", "DESCRICAO", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
    {"Caixas", "CAIXAS", "99999"},
    {"Peso Liquido", "PESO", "9.990,00"},
    {"Valor Total", "VALOR", "999990,00"},
    {"Zeros Reserva", "RESERVA", "000000"},
    {"Lote Producao", "LOTE", "XXXXXXXXXXXX"},
};

// Members are destroyed in reverse order, so the query goes before the connection it reads; the
// folder and its files last until the static fixture is destroyed.
struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<TQuery> dados;
  QTemporaryDir pasta;
};

Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.db->execute("CREATE TABLE TAVRO_VEN.BENCH_EXPEDICAO (FIXO VARCHAR2(20), DOCUMENTO NUMBER(10), CLIENTE VARCHAR2(60), "
                  "EMBARQUE VARCHAR2(10), HORA VARCHAR2(19), PRODUTO VARCHAR2(10), DESCRICAO VARCHAR2(60), "
                  "CAIXAS NUMBER(5), PESO NUMBER(15,3), VALOR NUMBER(15,2), RESERVA VARCHAR2(6), LOTE VARCHAR2(12))");
    // One transaction covers the layout rows and the 20 000 inserts, sparing a commit for each
    // statement.
    i.db->startTransaction();
    for (double layout : {kLayoutF, kLayoutE}) {
      // Goes through an integer because to_string of the double would give "850001.000000".
      const std::string id = std::to_string(qint64(layout));
      i.db->execute("insert into tavro_ven.layout_arquivo_exp_rec (id_layout_arquivo_exp_rec, descricao, formato) values (" +
                    id + ", 'BENCH', '" + (layout == kLayoutF ? "F" : "E") + "')");
      // The field order follows kCampos, and the SELECT below lists its columns from the same
      // array. That is what lets the anchor use index c both for the field and for its mask.
      for (int c = 0; c < 12; ++c)
        i.db->execute("insert into tavro_ven.layout_exp_rec_campos (id_layout_arquivo_exp_rec, ordem, campo, descricao, "
                      "formato) values (" + id + ", " + std::to_string(c + 1) + ", '" + kCampos[c].coluna + "', '" +
                      kCampos[c].nome + "', '" + kCampos[c].formato + "')");
    }
    // Values cycle with n so that they vary yet stay repeatable. The minutes are 10 + n % 50,
    // always two digits; n = 1 gives 08:11, weight 17.25 and value 113.5. FIXO and RESERVA stay
    // null, since the anchor takes their text from the mask.
    for (int n = 0; n < kLinhas; ++n) {
      const std::string k = std::to_string(n);
      i.db->execute("insert into tavro_ven.bench_expedicao values (null, " + std::to_string(100000 + n) +
                    ", 'SUPERMERCADO BOA VISTA " + k + "', '15/01/2026', '15/01/2026 08:" + std::to_string(10 + n % 50) +
                    ":00', 'P" + std::to_string(5000 + n % 300) + "', 'CORTE BOVINO EMBALADO A VACUO " + k + "', " +
                    std::to_string(1 + n % 40) + ", " + std::to_string(10 + (n % 997) * 7.25) + ", " +
                    std::to_string(100 + (n % 1000) * 13.5) + ", null, 'L2601" + std::to_string(n % 900) + "')");
    }
    i.db->commit();
    DBSync(nullptr, i.db.get(), nullptr);
    QStringList colunas;
    // Each column is aliased to its name in the file, quoted because the names hold blanks and
    // mixed case.
    for (const Campo& c : kCampos) colunas << QStringLiteral("%1 AS \"%2\"").arg(QLatin1String(c.coluna), QString::fromUtf8(c.nome));
    i.dados = std::make_unique<TQuery>();
    i.dados->SetDatabaseName(QStringLiteral("Data_Base"));
    // Ordering by DOCUMENTO, which is unique here, fixes the row order, without which the byte
    // comparison could fail on equal content.
    i.dados->SQL().SetText(QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", ")) +
                           QStringLiteral(" FROM TAVRO_VEN.BENCH_EXPEDICAO ORDER BY DOCUMENTO"));
    i.dados->Open();
    return i;
  }();
  return inst;
}

qint64 Tamanho(const QString& arquivo) { return QFile(arquivo).size(); }

void EscritorF(benchmark::State& state) {
  Instalacao& inst = instalacao();
  const QString arquivo = inst.pasta.filePath(QStringLiteral("layout_f.txt"));
  for (auto _ : state) {
    // The query is shared and may stand on any row after another run, so it is rewound before each
    // write.
    inst.dados->First();
    edoclayout::gerarArquivoLayout(*inst.dados, QStringLiteral("F"), kLayoutF, arquivo);
  }
  state.counters["bytes"] = double(Tamanho(arquivo));
}
BENCHMARK(EscritorF)->Unit(benchmark::kMillisecond)->Iterations(1);

void EscritorE(benchmark::State& state) {
  Instalacao& inst = instalacao();
  const QString arquivo = inst.pasta.filePath(QStringLiteral("layout_e.csv"));
  for (auto _ : state) edoclayout::gerarArquivoSemicolon(*inst.dados, kLayoutE, arquivo);
  state.counters["bytes"] = double(Tamanho(arquivo));
}
BENCHMARK(EscritorE)->Unit(benchmark::kMillisecond)->Iterations(1);

// The anchor's formatting of one value, the layout's rules written out in C++.
QString Valor(const TField& f, int c, bool semicolon) {
  const QLocale br(QLocale::Portuguese, QLocale::Brazil);
  const QString formato = QString::fromUtf8(kCampos[c].formato);
  // The cases are positions in kCampos: moving or inserting a column there means renumbering them
  // here.
  switch (c) {
    case 0: return formato;
    case 1: case 7: return QString::number(f.AsInteger());
    case 2: case 5: case 6: case 11: {
      // Pads to the mask's length and cuts anything longer. "P5000" under ten X becomes ten
      // characters with five trailing blanks; the semicolon kind trims it back to "P5000".
      const QString t = f.AsString().leftJustified(int(formato.size()), u' ', true);
      return semicolon ? t.trimmed() : t;
    }
    case 3: return f.AsString();
    // Takes the five characters after the date and its blank: "15/01/2026 08:10:00" gives "08:10".
    case 4: return f.AsString().mid(11, 5);
    // The Brazilian locale groups thousands, as in "7.231,00" for the largest weight; the value
    // column has no grouping, so its largest, 13586.5, becomes "13586,50".
    case 8: return br.toString(f.AsFloat(), 'f', 2);
    case 9: return QString::number(f.AsFloat(), 'f', 2).replace(u'.', u',');
    // Reached only by column 10, whose mask "000000" is itself the text.
    default: return formato;
  }
}

void AncoraQTextStream(benchmark::State& state, bool semicolon) {
  Instalacao& inst = instalacao();
  const QString arquivo = inst.pasta.filePath(semicolon ? QStringLiteral("ancora_e.csv") : QStringLiteral("ancora_f.txt"));
  for (auto _ : state) {
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Declared after the file so that it is destroyed first and flushes its buffer while the file
    // is still open.
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    TQuery& q = *inst.dados;
    if (semicolon) {
      // Only the semicolon kind has a heading line; the separator goes before each name but the
      // first, so no line ends in one.
      for (int c = 0; c < 12; ++c) out << (c ? ";" : "") << QString::fromUtf8(kCampos[c].nome);
      out << "\r\n";
    }
    for (q.First(); !q.Eof(); q.Next()) {
      for (int c = 0; c < 12; ++c) {
        if (semicolon && c) out << ';';
        out << Valor(*q.Fields()[c], c, semicolon);
      }
      out << "\r\n";
    }
  }
  state.counters["bytes"] = double(Tamanho(arquivo));
  // The anchor writes what the writer wrote.
  const QString escrito = inst.pasta.filePath(semicolon ? QStringLiteral("layout_e.csv") : QStringLiteral("layout_f.txt"));
  QFile a(arquivo), b(escrito);
  // 1 only if both files open and hold the same bytes. With the writer filtered out of the run its
  // file is missing and the counter is 0.
  state.counters["iguais"] = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll() ? 1 : 0;
}
BENCHMARK_CAPTURE(AncoraQTextStream, F, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(AncoraQTextStream, E, true)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
