// The places that write a date and time for a peer, each under a host kept on UTC, on Brasília
// and on Cuiabá, for a company in SP, MT and AM: every text is the same instant, in the form its
// peer reads (the document's state with its offset, UTC with "Z", or the host's own).
#include <gtest/gtest.h>

#include <functional>

#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/tx2/U_TX2.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_TAVRO.h"
#include "module/integrations/console/ConsoleIntegracao.h"
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "platform/rtl/Instante.h"
#include "support/ZonaHost.h"

namespace {

// 2026-12-15 14:00:00 UTC: 11:00 in São Paulo, 10:00 in Cuiabá and Manaus.
const QDateTime kInstante(QDate(2026, 12, 15), QTime(14, 0), Qt::UTC);

// The clocks of the workstation and of the server: the host's wall time of kInstante.
TDateTime ParedeHost() {
  const QDateTime l = kInstante.toLocalTime();
  return EncodeDateTime(l.date().year(), l.date().month(), l.date().day(), l.time().hour(), l.time().minute(), 0, 0);
}

class HorariosTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    db->setClock([] { return double(ParedeHost()); });
    SetClock(&ParedeHost);
  }
  void TearDown() override {
    SetClock(nullptr);
    ModuleTest::TearDown();
  }
};

TEST_F(HorariosTest, EveryPlaceWritesTheTrueInstantInItsPeersForm) {
  // What the host's own form (the Trafegus trip) gives on each host.
  const std::map<std::string, QString> local = {{"UTC", "2026-12-15T14:00:00.000Z"},
                                                {"America/Sao_Paulo", "2026-12-15T11:00:00.000-03:00"},
                                                {"America/Cuiaba", "2026-12-15T10:00:00.000-04:00"}};
  const std::map<QString, QString> estado = {{"SP", "2026-12-15T11:00:00-03:00"},
                                             {"MT", "2026-12-15T10:00:00-04:00"},
                                             {"AM", "2026-12-15T10:00:00-04:00"}};
  const struct {
    const char* lugar;
    std::function<QString(const QString& uf)> escreve;
    TFormaInstante forma;
  } lugares[] = {
      // Cancellation, correction letter, EPEC, CT-e cancellation and the MDF-e events all date
      // their event so, from the server's SYSDATE.
      {"dhEvento", [](const QString& uf) { return HoraEventoEstado(DataServidor(), uf).Completa(); }, TFormaInstante::Estado},
      {"dhEvento sem fuso + fuso", [](const QString& uf) {
         const THoraEvento h = HoraEventoEstado(DataServidor(), uf);
         return h.dataHora.size() == 19 ? h.dataHora + h.fuso : QStringLiteral("<com fuso>");
       }, TFormaInstante::Estado},
      {"Ravex (estimativaInicio, dataEmissaoCte, dataPedido)", [](const QString&) { return monitoramento::Iso8601Utc(Now()); },
       TFormaInstante::Utc},
      {"checkout: createdDate do pagamento expirado", [](const QString&) {
         const QString json = integracoes::RetornaJsonExpirado(Now());
         const int i = json.indexOf(QStringLiteral("\"createdDate\":\""));
         return i < 0 ? json : json.mid(i + 15, 24);
       }, TFormaInstante::Utc},
      {"Trafegus (viag_previsao_inicio)", [](const QString&) { return monitoramento::Iso8601(Now()); }, TFormaInstante::Local},
      // Issue, exit and contingency times (SYSDATE stored) written to the TX2 of the NF-e, the
      // NFC-e and the CT-e as their tag queries give them: the wall time and the state's offset.
      {"dhEmi, dhSaiEnt, dhCont (TX2)", [this](const QString& uf) {
         sqlengine::Binds b;
         b.set("FUSO", sqlengine::Value::text(FusoEstado(kInstante, uf).toStdString()));
         auto c = db->query("select to_char(sysdate, 'YYYY-MM-DD\"T\"HH24:MI:SS') || :FUSO from dual", b);
         const QString valor = c->next() ? QString::fromStdString(c->value(0).asText()) : QString();
         QStringList lista;
         const QStringList tags = {"dhEmi_B09", "dhSaiEnt_B10", "dhCont_B28", "DHEMI_B09", "dhEmi_13", "dhCont_602"};
         for (const QString& t : tags) edoc::tx2::adicionarTags(lista, {{t, valor}, {"ID", QStringLiteral("1")}});
         for (int i = 0; i < tags.size(); ++i)
           if (lista.value(i).mid(tags[i].size() + 1) != lista.value(0).mid(tags[0].size() + 1)) return lista.join(u' ');
         return lista.value(0).mid(tags[0].size() + 1);
       }, TFormaInstante::Estado},
      {"SYSDATE de uma sessão no fuso do estado", [this](const QString& uf) {
         Exec("ALTER SESSION SET TIME_ZONE = '" + ZonaEstado(uf).id().toStdString() + "'");
         const QString s = QString::fromStdString(Scalar("select to_char(sysdate, 'YYYY-MM-DD\"T\"HH24:MI:SS') from dual").asText());
         Exec("ALTER SESSION SET TIME_ZONE = LOCAL");
         return s + FusoEstado(kInstante, uf);
       }, TFormaInstante::Estado},
  };
  for (const char* host : tavrotest::kZonasHost) {
    tavrotest::ZonaHost zona(host);
    for (const char* uf : {"SP", "MT", "AM"})
      for (const auto& l : lugares) {
        const QString esperado = l.forma == TFormaInstante::Estado ? estado.at(uf)
                                 : l.forma == TFormaInstante::Utc  ? QStringLiteral("2026-12-15T14:00:00.000Z")
                                                     : local.at(host);
        EXPECT_EQ(l.escreve(uf), esperado) << l.lugar << ", host " << host << ", empresa em " << uf;
      }
  }
}

}  // namespace
