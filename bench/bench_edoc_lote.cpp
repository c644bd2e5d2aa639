// "Envia" of the document-server manager on a romaneio of 50 NF-e of 100 items each: every
// NF-e put in processing and built as TX2 from the database, the lot posted to the fake
// server's document book on 127.0.0.1 and consulted, and the 50 answer lines applied (each
// AUTORIZADA with its nfeProc). Anchor: the same TX2 builds, the same two HTTP exchanges and
// the same rows written, without the manager (no form, grids, log or selection).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/PassoModal.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/entry/Exports.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "support/FakeEdocServer.h"

namespace {

// Seeds 50 draft notes with 5000 items once and times two ways of sending them as one lot. The
// first clicks the manager's button from inside the modal step, since the form lives only while
// gerenciarRomaneio runs. The second calls the TX2 builder, the HTTP client and the answer reader
// directly and writes the rows itself. Both change the same notes, so each round first puts them
// back to 'D' with the clock stopped, and both report how many ended as 'A'.
constexpr int kNotas = 50, kItens = 100, kRomaneio = 7001;

struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<tavrotest::FakeEdocServer> servidor;
};

// First column of the first row, as text. It does not check that a row came, so callers pass min()
// or count(*) without a group by, which give one row even when nothing matches.
std::string Texto(sqlengine::Connection& db, const std::string& sql) {
  auto c = db.query(sql);
  c->next();
  return c->value(0).asText();
}

Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.servidor = std::make_unique<tavrotest::FakeEdocServer>();
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      i.servidor->Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    i.servidor->Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 23:59:59"});
    // The answer to a consultation depends on the lot that was posted, so it comes from the
    // server's book rather than from a fixed text like those above.
    i.servidor->Livro(true);
    i.db->execute("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(i.servidor->Porta()) +
                  "' where codigo_empresa = 1");
    const std::string venda = Texto(*i.db, "select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 "
                                           "and numero_documento = 8101");
    i.db->startTransaction();
    for (int n = 0; n < kNotas; ++n) {
      // Number 70003 becomes 000070003 in characters 26 to 34 of the copied key. The keys must
      // differ, because the answer lines are matched to notes by key. The copies start as 'D' with
      // the romaneio of this bench in place of the model's.
      const std::string id = std::to_string(600000 + n), numero = std::to_string(70000 + n);
      i.db->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, "
                    "numero_documento, chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, nome_dest, situacao, "
                    "forma_emissao, natureza_operacao, finalidade_emissao, sequencial_pedido, categoria, valor_produtos, "
                    "valor_total, modalidade_frete, sequencial_transportadora, sequencial_romaneio, origem) "
                    "select " + id + ", codigo_empresa, tipo_documento, serie, " + numero +
                    ", substr(chave_acesso, 1, 25) || lpad(" + numero + ", 9, '0') || substr(chave_acesso, 35), data_emissao, "
                    "data_saida_entrada, id_entidade_dest, nome_dest, 'D', 1, natureza_operacao, finalidade_emissao, "
                    "sequencial_pedido, categoria, valor_produtos, valor_total, modalidade_frete, sequencial_transportadora, " +
                    std::to_string(kRomaneio) + ", origem from tavro_nfe.nota_fiscal where id_nota_fiscal = " + venda);
      // An item id is the note id times 1000 plus k: note 600001 with k = 2 gives 600001002. Ids
      // stay distinct while a note has at most 1000 items, and the largest, 600049099, fits an
      // int. numero_item counts from 1, and 10 units at 2.5 give the total of 25.
      for (int k = 0; k < kItens; ++k)
        i.db->execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, "
                      "ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, cst_pis, cst_cofins) "
                      "values (" + std::to_string((600000 + n) * 1000 + k) + ", " + id + ", " + std::to_string(k + 1) +
                      ", 'P-" + std::to_string(k) + "', 'PRODUTO " + std::to_string(k) +
                      "', '10063021', 5102, 'UN', 10, 2.5, 25, '000', '01', '01')");
    }
    i.db->commit();
    // Called after the commit, with a raw pointer that the static inst keeps valid for the rest of
    // the run.
    DBSync(nullptr, i.db.get(), nullptr);
    return i;
  }();
  return inst;
}

using benchedoc::Passo;

struct Sim : ui::IBoxService {
  // Answers mrOk whatever the box says, so the send goes on without a user.
  ui::BoxAnswer Show(const ui::Box&) override { return {mrOk, {}}; }
};

void EnviarLote50x100(benchmark::State& state) {
  Instalacao& inst = instalacao();
  Sim sim;
  ui::SetBoxService(&sim);
  Passo passo;
  int autorizadas = 0;
  // Runs with the manager's form already made; the cast relies on gerenciarRomaneio showing a
  // TF_eDoc.
  passo.passo = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    for (auto _ : state) {
      // The last round left the notes sent. They are reset in the database, and the form's query
      // is reopened so that it holds the 'D' rows instead of the old ones; neither is part of the
      // send.
      state.PauseTiming();
      inst.db->execute("update tavro_nfe.nota_fiscal set situacao = 'D' where sequencial_romaneio = " +
                       std::to_string(kRomaneio));
      f.Q_Romaneio->Close();
      f.Q_Romaneio->Open();
      state.ResumeTiming();
      f.btnEnvia->Click();
    }
    // Since each round starts from 'D', this counts the last round alone: 50 when the whole lot
    // was authorised.
    autorizadas = std::stoi(Texto(*inst.db, "select count(*) from tavro_nfe.nota_fiscal where situacao = 'A' and "
                                            "sequencial_romaneio = " + std::to_string(kRomaneio)));
  };
  Application->SetModalRunner(&passo);
  // The list under 14 tells the manager which romaneio to open, so it is emptied of earlier
  // entries and filled before the call.
  LimpaClausulaIn(14);
  InsereClausulaIn(14, kRomaneio);
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  // Both objects are locals of this function; the globals must not keep pointing at them.
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  state.counters["authorised"] = autorizadas;
}

BENCHMARK(EnviarLote50x100)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same work by hand: P, the TX2 from the database, one post and one consultation, A with
// protocol, date and XML.
void AnchorLote50x100(benchmark::State& state) {
  Instalacao& inst = instalacao();
  const std::string romaneio = std::to_string(kRomaneio);
  // Parameters are read and the client configured once, outside the timing.
  TQuery parametros;
  parametros.SetDatabaseName(QStringLiteral("Data_Base"));
  parametros.SQL().SetText(edoc::SqlParametros());
  parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(1);
  parametros.Open();
  edoc::TClienteEdoc cliente;
  cliente.Configurar(parametros, Null());
  // Raised before each use, so the rounds send lots 900001, 900002 and 900003. The consultation
  // filters by this number, and a repeated one would bring back lines of an earlier round.
  qint64 numeroLote = 900000;
  int autorizadas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    inst.db->execute("update tavro_nfe.nota_fiscal set situacao = 'D' where sequencial_romaneio = " + romaneio);
    state.ResumeTiming();
    std::vector<std::pair<int, QString>> notas;  // id, key
    {
      // The block ends the cursor before the loop below updates the table it reads.
      auto c = inst.db->query("select id_nota_fiscal, chave_acesso from tavro_nfe.nota_fiscal where sequencial_romaneio = " +
                              romaneio + " order by numero_documento");
      while (c->next()) notas.emplace_back(int(c->value(0).asInt()), QString::fromStdString(c->value(1).asText()));
    }
    edoc::tx2::TContextoNFe contexto;
    contexto.ambiente = QStringLiteral("2 Homologação");
    contexto.letra = contexto.letraPagamento = QStringLiteral("H");
    // Drops what the builder logs, as the anchor is to carry no log cost.
    contexto.log = [](const QString&, bool) {};
    // contexto is moved from here and must not be read afterwards; the next round makes a new one.
    edoc::tx2::TFonteNFeBanco fonte(std::move(contexto));
    QList<QStringList> nfes;
    for (const auto& [id, chave] : notas) {
      // One update per note, before its text is built, as the state 'P' is part of the work being
      // compared.
      inst.db->execute("update tavro_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = " + std::to_string(id));
      edoc::tx2::TNFeTX2 tx2{id, {}, {}};
      edoc::tx2::gerarNFe(tx2, fonte);
      nfes << tx2.NFe;
    }
    TStringList campos;
    const qint64 lote = ++numeroLote;
    // The whole lot travels as the value of one form field, so it is encoded: a raw "&" or "=" in
    // it would be read as form syntax.
    campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(edoc::envio::textoLote(lote, nfes, false)));
    cliente.Post(edoc::kPrefixo + QStringLiteral("nfe/envia"), campos);
    // Must follow the post, which puts the lot in the server's book. One request brings the lines
    // of the whole lot.
    const QString resposta = cliente.Get(edoc::kPrefixo + QStringLiteral("nfe/consulta?Campos=") + edoc::envio::kCamposLote +
                                         QStringLiteral("&Visao=TspdNFe&Filtro=lote=") + QString::number(lote));
    for (const QString& linha : edoc::LinhasResposta(resposta)) {
      const QString chave = edoc::envio::chaveDaLinha(linha);
      // A linear search is enough for 50 notes: at most 2500 comparisons a round. A line whose key
      // belongs to none of them is skipped.
      const auto nota = std::find_if(notas.begin(), notas.end(), [&](const auto& n) { return n.second == chave; });
      if (nota == notas.end()) continue;
      TRetornoManager r;
      edoc::envio::lerLinhaNFe(linha, cliente.delimitador(), nota->first, false, r);
      // Bound values, so quotes inside the XML need no escaping and the document does not lengthen
      // the SQL text.
      sqlengine::Binds b;
      b.set("DATA", sqlengine::Value::text(r.dataAutorizacao.toStdString()));
      b.set("PROTOCOLO", sqlengine::Value::text(r.protocolo.toStdString()));
      b.set("XML", sqlengine::Value::text(r.xmlDestinatario.toStdString()));
      b.set("ID", sqlengine::Value::integer(nota->first));
      // The date arrives as text such as 31/12/2099 23:59:59; in the mask MM is the month and MI
      // the minutes.
      inst.db->execute("update tavro_nfe.nota_fiscal set situacao = 'A', data_autorizacao = to_date(:data, "
                       "'dd/MM/YYYY HH24:MI:ss'), numero_protocolo = :protocolo, arquivo_nfe = :xml where id_nota_fiscal = :id",
                       b);
    }
  }
  // A note becomes 'A' when a line with its key came back, so the count shows how many notes of
  // the last round were answered.
  autorizadas = std::stoi(Texto(*inst.db, "select count(*) from tavro_nfe.nota_fiscal where situacao = 'A' and "
                                          "sequencial_romaneio = " + romaneio));
  state.counters["authorised"] = autorizadas;
}

BENCHMARK(AnchorLote50x100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which reads the variable when it is built; offscreen lets the forms
  // run without a display.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Deleted by hand while QApplication is still there to serve its widgets, then the library
  // closes. The database outlives both, being a static destroyed after main.
  delete F_eDoc;
  LibExit();
  return 0;
}
