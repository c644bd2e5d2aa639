// The components manager's shipping file of 2 000 records of 30 fields in the ";" kind (texts,
// numbers under "9" masks with a decimal comma, dates, fixed texts with the separator), as the
// layout's writer formats it value by value through the database. Anchor: one SELECT that
// formats the same fields in SQL, its rows written straight to a file. And the carrier e-mails
// of a shipping list of 500 invoices (50 e-mails per address), against building the same texts
// from one query and inserting them with one statement each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "module/edoc_control/U_ArquivoLayoutExpedicao.h"
#include "module/edoc_control/U_EmailTransportadora.h"
#include "module/entry/Exports.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kRegistros = 2000, kCampos = 30, kNotas = 500, kRomaneio = 99001;
// A double, as it is handed to gerarArquivoLayout; SQL text needs it converted to an integer
// first.
constexpr double kLayout = 860001;

// Members are destroyed in reverse order, so the open query goes before the connection it reads
// from. Keep db declared first.
struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<TQuery> dados;
  QString ancoraSql;
  QTemporaryDir pasta;
};

// Field i: its column, its name in the file, its mask and the anchor's SQL of it.
struct Campo {
  std::string coluna, nome, formato, sql;
};
// The field number modulo 5 picks the kind, with field 0 as a special text: field 7 gives 7 % 5 =
// 2, hence column D7 named "Data 7". The first letter of the column is also a type tag that
// instalacao() reads to choose the SQL type and the sample values, so a new kind needs a letter
// there too.
Campo CampoDe(int i) {
  const std::string n = std::to_string(i);
  // RPAD to 15 also cuts longer texts, so "CORTE BOVINO, EMBALADO 5" becomes "CORTE BOVINO, E" in
  // the anchor.
  if (i == 0) return {"T0", "Cliente", "XXXXXXXXXXXXXXX", "TRIM(RPAD(T0, 15))"};
  switch (i % 5) {
    case 0: return {"T" + n, "Produto " + n, "XXXXXXXXXXXX", "TRIM(REPLACE(T" + n + ", ',', '.'))"};
    // The anchor formats with a point and then swaps it for a comma, so 104.4 comes out as
    // "104,40". A null becomes one space, not an empty field.
    case 1: return {"N" + n, "Peso " + n, "9990,00", "NVL(REPLACE(TO_CHAR(N" + n + ", 'FM9990.00'), '.', ','), ' ')"};
    case 2: return {"D" + n, "Data " + n, "dd/mm/yyyy", "TO_CHAR(D" + n + ", 'DD/MM/YYYY')"};
    // The column is null in every row; the anchor writes a constant with a space where the mask
    // has the separator, "LOTE 3" for field 3.
    case 3: return {"F" + n, "Texto Fixo " + n, "LOTE;" + n, "'LOTE " + n + "'"};
    default: return {"Q" + n, "Caixas " + n, "99999", "TO_CHAR(Q" + n + ", 'FM99999')"};
  }
}

Instalacao& instalacao() {
  // The lambda runs once, on the first call, and each benchmark then shares the same tables, open
  // query and folder.
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    std::string colunas, lista, ancora;
    for (int c = 0; c < kCampos; ++c) {
      const Campo k = CampoDe(c);
      const char tipo = k.coluna[0];
      colunas += std::string(c ? ", " : "") + k.coluna +
                 (tipo == 'N' ? " NUMBER(15,2)" : tipo == 'Q' ? " NUMBER(10)" : tipo == 'D' ? " DATE" : " VARCHAR2(60)");
      // The quoted alias keeps the spaces and case of the field's name, which is also stored as
      // the description in the layout rows below.
      lista += std::string(c ? ", " : "") + k.coluna + " AS \"" + k.nome + "\"";
      ancora += std::string(c ? " || ';' || " : "") + k.sql;
    }
    i.db->execute("CREATE TABLE TAVRO_VEN.BENCH_EXP_NATIVO (ORDEM NUMBER(10), " + colunas + ")");
    // One transaction spans all the sample rows, which avoids a commit for each insert. It must be
    // committed before the queries below are opened.
    i.db->startTransaction();
    // The cast matters: std::to_string on the double itself would give "860001.000000".
    const std::string id = std::to_string(qint64(kLayout));
    i.db->execute("insert into tavro_ven.layout_arquivo_exp_rec (id_layout_arquivo_exp_rec, descricao, formato) values (" + id +
                  ", 'BENCH', 'P')");
    for (int c = 0; c < kCampos; ++c) {
      const Campo k = CampoDe(c);
      sqlengine::Binds b;
      b.set("C", sqlengine::Value::text(k.coluna));
      b.set("D", sqlengine::Value::text(k.nome));
      b.set("F", sqlengine::Value::text(k.formato));
      i.db->execute("insert into tavro_ven.layout_exp_rec_campos (id_layout_arquivo_exp_rec, ordem, campo, descricao, formato) "
                    "values (" + id + ", " + std::to_string(c + 1) + ", :c, :d, :f)", b);
    }
    for (int r = 0; r < kRegistros; ++r) {
      // The row number fills ORDEM, the first column. Both the writer's query and the anchor sort
      // by it, which gives them the same row order.
      std::string valores = std::to_string(r);
      for (int c = 0; c < kCampos; ++c) {
        const char tipo = CampoDe(c).coluna[0];
        // Values are derived from row and column, so each run builds the same data. Row 3, column
        // 11 gives v = 104, stored as 104.4 because v % 100 is appended without a leading zero.
        const int v = r * 31 + c;
        // Numbers are null where row and column agree modulo 17, as in rows 1, 18 and 35 of N1, so
        // that empty values are formatted too. In the dates, days stay within 1 to 28 and months
        // within 1 to 9, valid in any month and fitting the fixed "/0" before the month.
        if (tipo == 'N') valores += (r % 17 == c % 17) ? ", null" : ", " + std::to_string(v % 9000) + "." + std::to_string(v % 100);
        else if (tipo == 'Q') valores += ", " + std::to_string(1 + v % 400);
        else if (tipo == 'D') valores += ", to_date('" + std::to_string(1 + v % 28) + "/0" + std::to_string(1 + v % 9) + "/2026', 'dd/mm/yyyy')";
        else if (tipo == 'F') valores += ", null";
        else valores += ", 'CORTE BOVINO, EMBALADO " + std::to_string(v % 977) + "'";
      }
      // There is no column list, so the values must follow the order of the CREATE TABLE: ORDEM,
      // then the fields in CampoDe order.
      i.db->execute("insert into tavro_ven.bench_exp_nativo values (" + valores + ")");
    }

    // List 99001 of 500 authorised invoices of company 1 on the carrier with its text and two addresses.
    i.db->execute("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao, "
                  "sequencial_transportadora, placa_veiculo) values (" + std::to_string(kRomaneio) +
                  ", 1, sysdate, 'BENCH', 710101, 'BEN1C23')");
    for (int n = 0; n < kNotas; ++n) {
      // One key, 990001 to 990500, serves as invoice id, invoice number and order number, so the
      // two rows of an invoice match by construction. In the access key it is padded with zeros to
      // 17 places, which keeps the keys distinct and equally long.
      const std::string k = std::to_string(990001 + n);
      i.db->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento, "
                    "chave_acesso, data_emissao, valor_total, peso_bruto, situacao, forma_emissao, sequencial_romaneio) values (" +
                    k + ", 1, 1, '1', " + k + ", '35260100000000000191550010" + std::string(17 - k.size(), '0') + k +
                    "', sysdate, 1500.5, 820.25, 'A', 1, " + std::to_string(kRomaneio) + ")");
      i.db->execute("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, data_emissao, "
                    "sequencial_pedido, sequencial_romaneio, id_nota_fiscal) values (" + k + ", 1, " + k + ", '1', sysdate, " +
                    k + ", " + std::to_string(kRomaneio) + ", " + k + ")");
    }
    i.db->commit();
    // Comes before the first TQuery on "Data_Base", which is opened just below.
    DBSync(nullptr, i.db.get(), nullptr);
    i.dados = std::make_unique<TQuery>();
    i.dados->SetDatabaseName(QStringLiteral("Data_Base"));
    i.dados->SQL().SetText(QString::fromStdString("SELECT " + lista + " FROM TAVRO_VEN.BENCH_EXP_NATIVO ORDER BY ORDEM"));
    i.dados->Open();
    i.ancoraSql = QString::fromStdString("SELECT " + ancora + " FROM TAVRO_VEN.BENCH_EXP_NATIVO ORDER BY ORDEM");
    // Returning moves or elides the struct, but the connection object itself stays where it is, so
    // the raw pointer given to DBSync remains valid.
    return i;
  }();
  return inst;
}

QByteArray Ler(const QString& arquivo) {
  QFile f(arquivo);
  // A file that cannot be opened reads as empty, so the byte counters show 0 and no error is
  // raised.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Escritor(benchmark::State& state) {
  Instalacao& inst = instalacao();
  const QString arquivo = inst.pasta.filePath(QStringLiteral("escritor.txt"));
  for (auto _ : state) {
    // The query is opened once in instalacao() and shared, so it is rewound to start each pass at
    // the first record. Its opening is therefore outside this time, while the anchor opens its
    // query on every pass.
    inst.dados->First();
    edoclayout::gerarArquivoLayout(*inst.dados, QStringLiteral("P"), kLayout, arquivo, edoclayout::TRegras::Componentes);
  }
  state.counters["bytes"] = double(Ler(arquivo).size());
}
BENCHMARK(Escritor)->Unit(benchmark::kMillisecond)->Iterations(1);

void AncoraSelect(benchmark::State& state) {
  Instalacao& inst = instalacao();
  const QString arquivo = inst.pasta.filePath(QStringLiteral("ancora.txt"));
  for (auto _ : state) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(inst.ancoraSql);
    q.Open();
    // Declared inside the loop, so the file is flushed and closed at the end of each pass, before
    // its size and contents are read below.
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (; !q.Eof(); q.Next()) {
      f.write(q.Fields()[0]->AsString().toUtf8());
      f.write("\r\n");
    }
  }
  state.counters["bytes"] = double(Ler(arquivo).size());
  // Compares the two files byte for byte, line ends included. Escritor must have run earlier in
  // the same process: if a filter leaves it out, its file is missing, reads as empty and the
  // result is 0.
  state.counters["iguais"] = Ler(arquivo) == Ler(inst.pasta.filePath(QStringLiteral("escritor.txt"))) ? 1 : 0;
}
BENCHMARK(AncoraSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

// The selection of the whole list, as the shipping-list tab hands it over.
std::unique_ptr<TQuery> Selecao() {
  // Needs instalacao() to have run, since that sets up the "Data_Base" connection and the list's
  // rows.
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(QStringLiteral("SELECT ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, CHAVE_ACESSO FROM TAVRO_NFE.NOTA_FISCAL "
                                  "WHERE SEQUENCIAL_ROMANEIO = %1 ORDER BY ID_NOTA_FISCAL").arg(kRomaneio));
  q->Open();
  return q;
}

void EmailTransportadora(benchmark::State& state) {
  Instalacao& inst = instalacao();
  const auto sel = Selecao();
  int linhas = 0;
  for (auto _ : state) {
    // Clearing the notices of process 9 gives every pass the same empty start, and the count after
    // the loop covers the last pass alone.
    inst.db->execute("delete from tavro.notificacao where id_processo_notificacao = 9");
    edocnotif::EnviarEmailTransportadora(*sel, [&](const QString&, TColor) { ++linhas; });
  }
  auto c = inst.db->query("select count(*) from tavro.notificacao where id_processo_notificacao = 9");
  c->next();
  state.counters["emails"] = double(c->value(0).asInt());
}
BENCHMARK(EmailTransportadora)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same e-mails: one query for the invoices, the texts built in C++, one insert each.
void AncoraEmailTransportadora(benchmark::State& state) {
  Instalacao& inst = instalacao();
  for (auto _ : state) {
    inst.db->execute("delete from tavro.notificacao where id_processo_notificacao = 9");
    auto notas = inst.db->query("select ns.sequencial_pedido, ns.nota_saida, to_char(n.data_emissao, 'dd/mm/yyyy'), "
                                "n.chave_acesso, n.peso_bruto, n.valor_total from tavro_nfe.nota_fiscal n, tavro_mat.nota_saida ns "
                                "where n.sequencial_romaneio = " + std::to_string(kRomaneio) +
                                " and ns.id_nota_fiscal = n.id_nota_fiscal order by ns.nota_saida");
    std::vector<std::string> grupos;
    std::string lista;
    int conta = 0;
    while (notas->next()) {
      lista += "     Pedido: " + notas->value(0).asText() + "\r\n     Nota: " + notas->value(1).asText() + "\r\n     Data: " +
               notas->value(2).asText() + "\r\n     Chave de Acesso: " + notas->value(3).asText() + "\r\n     Peso Bruto: " +
               notas->value(4).asText() + " Kg \r\n     Valor Total: R$ " + notas->value(5).asText() + "\r\n\r\n";
      // Ten invoices fill one e-mail, which ends with the continuation mark. The 500 invoices give
      // exactly 50 such groups.
      if (++conta == 10) {
        grupos.push_back(lista + "CONTINUE...");
        lista.clear();
        conta = 0;
      }
    }
    // Takes the incomplete last group, without the mark: 505 invoices would leave one of five.
    // With 500 the text is empty here and nothing is added.
    if (!lista.empty()) grupos.push_back(lista);
    inst.db->startTransaction();
    int id = 0;
    // Each address gets all the groups, so 2 addresses and 50 groups make 100 inserts.
    for (const char* destino : {"carga1@transp710101-demo.com.br", "carga2@transp710101-demo.com.br"})
      for (const std::string& g : grupos) {
        sqlengine::Binds b;
        // Ids run from 990001 to 990100 without a sequence. They can repeat on each pass because
        // the delete at its start removes the previous ones.
        b.set("I", sqlengine::Value::integer(990000 + ++id));
        b.set("D", sqlengine::Value::text(destino));
        b.set("M", sqlengine::Value::text("Prezada Transportes Avisados Ltda,\r\n" + g));
        inst.db->execute("insert into tavro.notificacao (id_notificacao, id_processo_notificacao, data_criacao, usuario_criacao, "
                         "tipo, remetente, destinatario, assunto, mensagem, enviado, tabela, chave, codigo_empresa) values (:i, 9, "
                         "trunc(sysdate), user, 'E', 'faturamento', :d, 'Carga', :m, 0, 'TAVRO_NFE.NOTA_FISCAL', '1', 1)",
                         b);
      }
    inst.db->commit();
  }
  // Worked out, not counted from the table. The integer division rounds up, (500 + 9) / 10 = 50,
  // and doubling for the two addresses gives 100.
  state.counters["emails"] = 2.0 * ((kNotas + 9) / 10);
}
BENCHMARK(AncoraEmailTransportadora)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Runs while the application object still exists and before the static installation, with its
  // connection, is destroyed after main returns.
  LibExit();
  return 0;
}
