// How the rest of the system reaches the trip-monitoring form: the manager's send of a load
// and the module's entry that shows the form for a load.
#include "module/integrations/monitoramento/MonitoramentoEntrada.h"

#include <memory>

#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/entry/Exports.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/ui/ComCtrls.h"

namespace {

// Creates the monitoring form for one load, either unseen to send it or on screen for a user.
// Every path goes through CriaEntrada, which publishes the form in the global pointer and gives it
// the company and load before anything else runs. The returned smart pointer owns the form, and
// its deleter withdraws the global pointer before freeing it. The routing entry also prepares an
// order list, freight modality and vehicle before the form is displayed.
struct Libera {
  void operator()(TF_IntegracaoMonitoramentoViagens* f) const {
    // Cleared only when it still points at this form, so a form published later keeps its pointer.
    if (F_IntegracaoMonitoramentoViagens == f) F_IntegracaoMonitoramentoViagens = nullptr;
    f->Free();
  }
};
using Formulario = std::unique_ptr<TF_IntegracaoMonitoramentoViagens, Libera>;

Formulario CriaEntrada(TComponent* dono, int empresa, double romaneio) {
  Formulario f(new TF_IntegracaoMonitoramentoViagens(dono));
  F_IntegracaoMonitoramentoViagens = f.get();
  f->vCodigoEmpresa = empresa;
  f->vSequencialRomaneio = romaneio;
  return f;
}

// The manager's send of one load: the form unseen, its memo and result handed back.
class ViagemFormulario final : public IViagemFormulario {
public:
  bool EnviarViagemFormulario(TComponent* dono, int codigo_empresa, double romaneio, QString& retorno) override {
    const Formulario f = CriaEntrada(dono, codigo_empresa, romaneio);
    // The form is never shown here, so its show handler is called by hand before the send.
    f->FormShow(nullptr);
    f->btn_EnviaClick(nullptr);
    // The memo must be copied now, because the form is freed when this method returns.
    retorno = f->memoRetorno->Lines()->Text();
    return f->vViagemFaturada;
  }
};

// What the suite's routing screen hands the form: the company's orders with no shipping list and
// not cancelled under key 1, its default freight modality and the load's vehicle.
void PreparaRoteirizacao(TF_IntegracaoMonitoramentoViagens& f) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  // Removes what an earlier run left under key 1, so that old orders do not join the new list.
  q.SQL().SetText(QStringLiteral("DELETE FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 1"));
  q.ExecSQL();
  // The NVL matters: in SQL a null SITUACAO compared by NOT IN is not true, and such orders would
  // drop out.
  q.SQL().SetText(QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO FROM TAVRO_VEN.PEDIDO P\n"
                                 " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.SEQUENCIAL_ROMANEIO IS NULL\n"
                                 "   AND NVL(P.SITUACAO, ' ') NOT IN ('C', 'R')\n"
                                 " ORDER BY P.SEQUENCIAL_PEDIDO"));
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(f.vCodigoEmpresa);
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) InsereClausulaIn(1, q.Fields()[0]->AsFloat());
  q.Close();
  // An aggregate without GROUP BY returns exactly one row, so the field can be read without an
  // empty test. No parameter row gives '0'.
  q.SQL().SetText(QStringLiteral("SELECT NVL(MAX(P.FRETE_PADRAO), '0') FRETE_PADRAO FROM TAVRO_VEN.PARAMETROS P\n"
                                 " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(f.vCodigoEmpresa);
  q.Open();
  f.vFretePadrao = q.Fields()[0]->AsString();
  q.Close();
  q.SQL().SetText(QStringLiteral("SELECT NVL(MAX(R.CODIGO_VEICULO), 0) FROM TAVRO_VEN.ROMANEIO R\n"
                                 " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
  q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(f.vSequencialRomaneio);
  q.Open();
  f.vCodigoVeiculo = q.Fields()[0]->AsFloat();
  f.ModoRoteirizacao();
}

}  // namespace

void RegistraMonitoramentoViagens() {
  RegistrarViagemFormulario([] { return std::make_unique<ViagemFormulario>(); });
}

namespace {

int Mostra(int Empresa, double Romaneio, const char* Screenshot, bool roteirizacao) {
  IniciaBiblioteca();
  try {
    const Formulario f = CriaEntrada(nullptr, Empresa, Romaneio);
    if (roteirizacao) PreparaRoteirizacao(*f);
    // A null or empty path opens the modal form. Otherwise the result is 0 for a saved picture and
    // 2 for a failed one, while 1 is left for exceptions.
    if (Screenshot && *Screenshot) {
      f->Show();
      Application->ProcessMessages();
      return GrabToPng(*f, QString::fromUtf8(Screenshot)) ? 0 : 2;
    }
    f->ShowModal();
    return 0;
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return 1;
  }
}

}  // namespace

TAVRO_EXPORT int TavroMonitoramento(int Empresa, double Romaneio, const char* Screenshot) {
  return Mostra(Empresa, Romaneio, Screenshot, false);
}

TAVRO_EXPORT int TavroRoteirizacao(int Empresa, double Romaneio, const char* Screenshot) {
  return Mostra(Empresa, Romaneio, Screenshot, true);
}
