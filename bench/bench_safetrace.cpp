// An order of 5 000 boxes of the demo's traced load, built from the database and written as its
// traceability document, against the anchor: the same box rows read by one plain query and
// written with pugixml by hand.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QApplication>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/integrations/rastreabilidade/SafeTrace.h"
#include "module/integrations/soap_viagem/ObjetoXML.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Times two ways of turning the same boxed order into XML. Both benchmarks first call banco(),
// whose first run fills an in-memory database with demo data, adds the boxes and stores the load's
// and the order's keys in two globals. MontarEGerar then goes through the object builder and the
// XML generator, while Ancora runs one flat query and writes the nodes itself. The globals hold
// zero until banco() has returned, so a new benchmark must call it before reading them.
constexpr int kCaixas = 5000;
// Keys of the demo load and of its order, set once inside banco() and only read afterwards.
double romaneio = 0, pedido = 0;

// The lambda initialises a function-local static, so the database is built on the first call only.
// The static also keeps the connection alive after DBSync has been given its raw pointer.
std::shared_ptr<sqlengine::Connection>& banco() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    using sqlengine::Value;
    auto d = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*d);
    d->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    d->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The inner joins reach down to LOTE_ENTRADA, so the demo load must already hold a traced box.
    // GROUP BY folds its rows into one, from which the order, the item and the table id for the
    // new boxes are taken.
    auto r = d->query("SELECT P.SEQUENCIAL_ROMANEIO, MIN(P.SEQUENCIAL_PEDIDO), MIN(IP.SEQUENCIAL_ITEM_PEDIDO), "
                      "MIN(LE.ID_TABELA_PCP) FROM TAVRO_VEN.ROMANEIO R, TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO IP, "
                      "TAVRO_VEN.ITEM_PEDIDO_LOTE IPL, TAVRO_PCP.LOTE_ENTRADA LE WHERE R.DESCRICAO = "
                      "'Rastreabilidade Safe Trace' AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND "
                      "IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
                      "AND LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE GROUP BY P.SEQUENCIAL_ROMANEIO");
    r->next();
    romaneio = double(r->value(0).asInt());
    pedido = double(r->value(1).asInt());
    const int64_t item = r->value(2).asInt(), tabela = r->value(3).asInt();
    // One transaction takes in all 10000 inserts, two for each box, instead of a commit after
    // every statement.
    d->startTransaction();
    // Keys run from 90000000 to 90004999, and the box number is the same figure behind "CX": n =
    // 12 gives CX90000012.
    for (int n = 0; n < kCaixas; ++n) {
      sqlengine::Binds b;
      b.set("K", Value::integer(90000000 + n));
      b.set("I", Value::integer(item));
      b.set("T", Value::integer(tabela));
      b.set("C", Value::text("CX" + std::to_string(90000000 + n)));
      // Weights repeat every seven boxes: n = 0 gives 18.5, n = 6 gives 24.5 and n = 7 is back at
      // 18.5.
      b.set("P", Value::number(18.5 + n % 7));
      d->execute("INSERT INTO TAVRO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, PESO) "
                 "VALUES (:K, :I, 1, :P)", b);
      // K serves as this row's own key and as ID_ITEM_PEDIDO_LOTE, which ties it to the row
      // inserted just above. Without that match the join in kPlana would drop the box.
      d->execute("INSERT INTO TAVRO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, QUANTIDADE, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA, "
                 "DATA_PRODUCAO, ID_PALLET_EXPEDICAO, ID_TABELA_PCP, DATA_ABATE, CODIGO_SIF) "
                 "VALUES (:K, 1, :K, :C, SYSDATE - 4, 7701, :T, SYSDATE - 8, '2210')", b);
    }
    d->commit();
    DBSync(nullptr, d.get(), nullptr);
    return d;
  }();
  return db;
}

// Each iteration repeats the whole path, from building the object tree to generating the text. The
// banco() call stays outside the loop, so the setup is not timed.
void MontarEGerar(benchmark::State& state) {
  banco();
  std::size_t tamanho = 0;
  for (auto _ : state) {
    const auto r = safetrace::CriarRomaneioSafeTrace(romaneio, pedido);
    // Only the first entry of "pedidos" is written; the load is built for a single order key.
    const QString doc = soapviagem::GerarXMLSafeTrace(*r->Lista("pedidos")[0]);
    // QString::size counts UTF-16 units, not encoded bytes.
    tamanho = std::size_t(doc.size());
  }
  state.counters["chars"] = double(tamanho);
  state.counters["boxes"] = kCaixas;
}

// The (+) keeps boxes whose product has no EAN row, with a null code. The other joins are inner,
// so a box appears only if its order has a customer and a NOTA_SAIDA row.
const char* const kPlana =
    "SELECT LE.NUMERO_CAIXA, LE.DATA_PRODUCAO, LE.ID_PALLET_EXPEDICAO, LE.DATA_ABATE, LE.CODIGO_SIF, IPL.PESO,\n"
    "       PR.DESCRICAO, NS.NOTA_SAIDA, EAN.CODIGO_EAN, TAVRO.SO_NUMERO(CL.CGC) CNPJ\n"
    "  FROM TAVRO_VEN.PEDIDO PD, TAVRO_VEN.ITEM_PEDIDO IP, TAVRO_VEN.ITEM_PEDIDO_LOTE IPL, TAVRO_PCP.LOTE_ENTRADA LE,\n"
    "       TAVRO_VEN.PRODUTO PR, TAVRO_VEN.PRODUTO_EAN EAN, TAVRO_FIN.CLIENTE CL, TAVRO_MAT.NOTA_SAIDA NS\n"
    " WHERE PD.SEQUENCIAL_PEDIDO = :P AND IP.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO\n"
    "   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO AND LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE\n"
    "   AND PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO AND EAN.SEQUENCIAL_PRODUTO (+) = PR.SEQUENCIAL_PRODUTO\n"
    "   AND CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE AND NS.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO\n"
    " ORDER BY LE.ID_LOTE_ENTRADA";

// pugixml hands over its output in chunks, so write() appends to the string instead of replacing
// it.
struct Escritor : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The query object and the document are created inside the loop, so opening, reading, building and
// saving all count in the time of each iteration.
void Ancora(benchmark::State& state) {
  banco();
  std::size_t tamanho = 0;
  for (auto _ : state) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QString::fromLatin1(kPlana));
    q.ParamByName(QStringLiteral("P")).SetAsFloat(pedido);
    q.Open();
    pugi::xml_document d;
    pugi::xml_node caixas = d.append_child("pedido").append_child("caixas");
    // The UTF-8 buffer is a temporary that lives to the end of the statement. That is enough,
    // because pugixml's set() copies the text into the document.
    auto campo = [](pugi::xml_node pai, const char* nome, const QString& valor) {
      pai.append_child(nome).text().set(valor.toUtf8().constData());
    };
    for (q.First(); !q.Eof(); q.Next()) {
      pugi::xml_node c = caixas.append_child("caixa");
      campo(c, "codigoArquivo", QStringLiteral("2"));
      campo(c, "codigoProduto", q.FieldByName(QStringLiteral("CODIGO_EAN"))->AsString());
      // Names are cut to 25 characters; shorter ones pass whole.
      campo(c, "nomeProduto", q.FieldByName(QStringLiteral("DESCRICAO"))->AsString().left(25));
      campo(c, "pesoLiquidoProduto", q.FieldByName(QStringLiteral("PESO"))->AsString());
      campo(c, "idCaixa", q.FieldByName(QStringLiteral("NUMERO_CAIXA"))->AsString());
      campo(c, "dataDesossa", q.FieldByName(QStringLiteral("DATA_PRODUCAO"))->AsString());
      // This value sits one level deeper than its neighbours: the lambda receives the new
      // loteDesossa node as parent and adds "inter" below it.
      campo(c.append_child("loteDesossa"), "inter", q.FieldByName(QStringLiteral("DATA_ABATE"))->AsString());
      campo(c, "sifFrigorifico", q.FieldByName(QStringLiteral("CODIGO_SIF"))->AsString());
      campo(c, "numeroNota", q.FieldByName(QStringLiteral("NOTA_SAIDA"))->AsString());
      campo(c, "palete", q.FieldByName(QStringLiteral("ID_PALLET_EXPEDICAO"))->AsString());
      campo(c, "cnpjDestino", q.FieldByName(QStringLiteral("CNPJ"))->AsString());
    }
    Escritor w;
    // format_raw writes no indentation or line breaks, so the size holds only markup and data.
    d.save(w, "", pugi::format_raw);
    tamanho = w.out.size();
  }
  state.counters["chars"] = double(tamanho);
  state.counters["boxes"] = kCaixas;
}

}  // namespace

// Iterations(5) fixes the count instead of letting the library search for one, which keeps the run
// short with documents this large.
BENCHMARK(Ancora)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MontarEGerar)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  // The platform must be chosen before QApplication is constructed. A value already in the
  // environment wins; otherwise "offscreen" lets the program run without a display.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // LibExit runs while the QApplication still exists, since app is destroyed only when main
  // returns.
  LibExit();
  return 0;
}
