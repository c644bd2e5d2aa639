// The trip of a load of 200 invoices of 50 lines each (20 customers): built from the database
// and copied as the SOAP send does, against the anchor, the same rows read by one plain query
// and written with pugixml by hand.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QApplication>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/integrations/soap_viagem/MonitoramentoViagem.h"
#include "module/integrations/soap_viagem/ObjetoXML.h"
#include "module/integrations/soap_viagem/SiviraFullWebService.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Measures how long it takes to build the trip of one load from the database, with and without the
// XML copy, against a hand-written equivalent. banco() creates the load once, and all three
// benchmarks call it before their timed loops. Montar stops at the object tree, MontarECopiar also
// turns it into text, and Ancora runs one flat query and groups its sorted rows into a pugixml
// tree. main must set the environment and create the QApplication before any of them runs.
constexpr int kNotas = 200, kLinhas = 50, kClientes = 20, kRomaneio = 600000;

// The static is filled on the first call, whichever benchmark makes it, and lives until after main
// returns, so the connection still exists when LibExit is called.
std::shared_ptr<sqlengine::Connection>& banco() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    using sqlengine::Value;
    auto d = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*d);
    d->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // Company 1 is the same one written into the load, order and invoice rows below.
    d->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    d->startTransaction();
    // MAX without GROUP BY always gives exactly one row, so exactly one load is inserted.
    d->execute("INSERT INTO TAVRO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, PLACA_VEICULO, "
               "ID_REGIAO_VENDA, SEQUENCIAL_TRANSPORTADORA) SELECT " + std::to_string(kRomaneio) +
               ", 1, SYSDATE, 'BEN1C23', MAX(ID_REGIAO_VENDA), 1 FROM TAVRO_FIN.REGIAO_VENDA");
    // Both MINs come back in a single row, so one next() is enough. Every invoice line then uses
    // this same product, and every order the same representative.
    auto produto = d->query("SELECT MIN(SEQUENCIAL_PRODUTO), MIN(CODIGO_REPRESENTANTE) FROM TAVRO_VEN.PRODUTO, "
                            "TAVRO_FIN.REPRESENTANTE WHERE TIPO_CLASSIFICACAO = 'CXA'");
    produto->next();
    const int64_t prod = produto->value(0).asInt(), rep = produto->value(1).asInt();
    // Incremented before use, so the line ids run from 80000001 to 80010000.
    int64_t linha = 80000000;
    for (int n = 0; n < kNotas; ++n) {
      sqlengine::Binds b;
      b.set("P", Value::integer(7000000 + n));
      // Spreads the invoices in turn over customers 1 to 20, ten each: n = 0, 20 and 40 all go to
      // customer 1. The order insert also uses the value as the loading position.
      b.set("C", Value::integer(1 + n % kClientes));
      b.set("R", Value::integer(kRomaneio));
      b.set("REP", Value::integer(rep));
      b.set("V", Value::number(100.05 + n));
      // The order goes in first because the invoice refers to it. One set of binds serves both
      // inserts, and :P is the order id here, then the invoice id, invoice number and order
      // reference below.
      d->execute("INSERT INTO TAVRO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
                 "ORDEM_CARREGAMENTO, CODIGO_REPRESENTANTE, DATA_ENTREGA) VALUES (:P, 1, :C, :R, :C, :REP, SYSDATE + 1)", b);
      d->execute("INSERT INTO TAVRO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, CODIGO_CLIENTE, "
                 "SEQUENCIAL_PEDIDO, VALOR_TOTAL, SITUACAO, SEQUENCIAL_ROMANEIO, PESO_BRUTO, PESO_LIQUIDO, DATA_SAIDA) "
                 "VALUES (:P, 1, :P, '1', :C, :P, :V, 'I', :R, 500, 480, SYSDATE)", b);
      for (int l = 0; l < kLinhas; ++l) {
        sqlengine::Binds bl;
        bl.set("I", Value::integer(++linha));
        bl.set("N", Value::integer(7000000 + n));
        bl.set("PR", Value::integer(prod));
        d->execute("INSERT INTO TAVRO_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, "
                   "QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (:I, :N, :PR, 10, 2.5, 10)", bl);
      }
    }
    d->commit();
    // Runs after the commit and receives a raw pointer; the static shared pointer remains the
    // owner.
    DBSync(nullptr, d.get(), nullptr);
    return d;
  }();
  return db;
}

// Does the same work as Montar plus the XML copy, so the difference between the two times is the
// cost of the copy.
void MontarECopiar(benchmark::State& state) {
  banco();
  std::size_t tamanho = 0;
  for (auto _ : state) {
    auto v = soapviagem::Criar("Viagem");
    soapviagem::MontarViagemMonitoramento(*v, kRomaneio);
    const QString copia = soapviagem::GerarXMLMonitoramento(*v, "demo", "x", soapviagem::TServico::ImportarViagem, false,
                                                            "urn:bench");
    tamanho = std::size_t(copia.size());
  }
  state.counters["chars"] = double(tamanho);
  state.counters["lines"] = kNotas * kLinhas;
}

// The trip alone, without its copy.
void Montar(benchmark::State& state) {
  banco();
  for (auto _ : state) {
    auto v = soapviagem::Criar("Viagem");
    soapviagem::MontarViagemMonitoramento(*v, kRomaneio);
    // Nothing else reads the tree here, so this keeps the compiler from discarding the work.
    benchmark::DoNotOptimize(v.get());
  }
  state.counters["lines"] = kNotas * kLinhas;
}

// The sort order is part of the contract with Ancora, which opens a new element whenever the
// customer or invoice changes. The joins are inner, so a line lacking a product, unit, order or
// customer would drop out.
const char* const kPlana =
    "SELECT NS.SEQUENCIAL_NOTA_SAIDA, PD.ORDEM_CARREGAMENTO, CL.CODIGO_CLIENTE, CL.CGC, CL.RAZAO_SOCIAL, NS.NOTA_SAIDA,\n"
    "       NS.SERIE, NS.PESO_BRUTO, NS.VALOR_TOTAL, PR.CODIGO_PRODUTO, PR.DESCRICAO, UM.DESCRICAO UNIDADE, ISP.QUANTIDADE,\n"
    "       ISP.VALOR_UNITARIO, ISP.PESO\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO PD, TAVRO_FIN.CLIENTE CL, TAVRO_VEN.ITEM_SAIDA_PRODUTO ISP,\n"
    "       TAVRO_VEN.PRODUTO PR, TAVRO_MAT.UNIDADE_MEDIDA UM\n"
    " WHERE NS.SEQUENCIAL_ROMANEIO = :R AND NS.SITUACAO = 'I' AND PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE AND ISP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND PR.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO AND UM.CODIGO_UNIDADE_MEDIDA = PR.CODIGO_UNIDADE_MEDIDA\n"
    " ORDER BY CL.CODIGO_CLIENTE, NS.SEQUENCIAL_NOTA_SAIDA, ISP.ID_ITEM_SAIDA_PRODUTO";

// pugixml may hand over the document in several chunks, so each call appends rather than replaces.
struct Escritor : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The anchor: one query, the tree written field by field.
void Ancora(benchmark::State& state) {
  banco();
  std::size_t tamanho = 0;
  for (auto _ : state) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QString::fromLatin1(kPlana));
    q.ParamByName(QStringLiteral("R")).SetAsInteger(kRomaneio);
    q.Open();
    pugi::xml_document d;
    pugi::xml_node entregas = d.append_child("Viagem").append_child("Entregas");
    // These handles are empty until the first row; the -1 markers below match no id in the data,
    // so that row opens both a delivery and an invoice.
    pugi::xml_node entrega, itens;
    int cliente = -1, nota = -1;
    auto campo = [](pugi::xml_node pai, const char* nome, const QString& valor) {
      // The UTF-8 buffer is a temporary that lasts until the end of this statement, which is
      // enough because set copies the string into the document.
      pai.append_child(nome).text().set(valor.toUtf8().constData());
    };
    for (q.First(); !q.Eof(); q.Next()) {
      // Compares only with the previous row, so a customer whose rows were not adjacent would get
      // several deliveries.
      if (q.FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsInteger() != cliente) {
        cliente = q.FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsInteger();
        entrega = entregas.append_child("Entrega");
        campo(entrega, "Sequencia", q.FieldByName(QStringLiteral("ORDEM_CARREGAMENTO"))->AsString());
        campo(entrega, "Codigo", q.FieldByName(QStringLiteral("CGC"))->AsString());
        campo(entrega, "Referencia", q.FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString());
        // From here the handle points to the inner list, so the invoices that follow are added
        // there and not directly under the delivery.
        entrega = entrega.append_child("NotasFiscais");
      }
      // The marker is not cleared when the customer changes; an invoice has one order and so one
      // customer, which means its id cannot continue into the next delivery.
      if (q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger() != nota) {
        nota = q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger();
        pugi::xml_node nf = entrega.append_child("NotaFiscal");
        for (const char* c : {"NOTA_SAIDA", "SERIE", "PESO_BRUTO", "VALOR_TOTAL"})
          campo(nf, c, q.FieldByName(QString::fromLatin1(c))->AsString());
        itens = nf.append_child("Itens");
      }
      pugi::xml_node it = itens.append_child("Item");
      // Each name is both the column read and the element written, so the aliases in kPlana must
      // match this list.
      for (const char* c : {"CODIGO_PRODUTO", "DESCRICAO", "UNIDADE", "QUANTIDADE", "VALOR_UNITARIO", "PESO"})
        campo(it, c, q.FieldByName(QString::fromLatin1(c))->AsString());
    }
    Escritor w;
    // Writing the text, indented by two spaces, is inside the timed loop.
    d.save(w, "  ");
    tamanho = w.out.size();
  }
  state.counters["chars"] = double(tamanho);
  state.counters["lines"] = kNotas * kLinhas;
}

// Five iterations are fixed for each of the three, so their times are averages over the same
// number of runs.
BENCHMARK(Ancora)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Montar)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MontarECopiar)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed. A value
  // already in the environment is kept; an empty one counts as unset.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Supplies a local default only when the variable is absent; here, unlike above, an empty value
  // counts as set.
  if (!qEnvironmentVariableIsSet("TAVRO_SIVIRAFULL_NAMESPACE"))
    qputenv("TAVRO_SIVIRAFULL_NAMESPACE", "http://127.0.0.1:8095/sivirafull/Service.asmx");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Called after the last benchmark, while the application object and the database still exist.
  LibExit();
  return 0;
}
