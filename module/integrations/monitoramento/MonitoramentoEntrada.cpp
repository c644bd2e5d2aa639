// How the rest of the system reaches the trip-monitoring form: the manager's send of a load
// and the module's entry that shows the form for a load.
#include "module/integrations/monitoramento/MonitoramentoEntrada.h"

#include <memory>

#include "module/edoc_server/U_eDocServicos.h"
#include "module/entry/Exports.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/ui/ComCtrls.h"

namespace {

struct Libera {
  void operator()(TF_IntegracaoMonitoramentoViagens* f) const {
    if (F_IntegracaoMonitoramentoViagens == f) F_IntegracaoMonitoramentoViagens = nullptr;
    f->Free();
  }
};
using Formulario = std::unique_ptr<TF_IntegracaoMonitoramentoViagens, Libera>;

Formulario Cria(TComponent* dono, int empresa, double romaneio) {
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
    const Formulario f = Cria(dono, codigo_empresa, romaneio);
    f->FormShow(nullptr);
    f->btn_EnviaClick(nullptr);
    retorno = f->memoRetorno->Lines()->Text();
    return f->vViagemFaturada;
  }
};

}  // namespace

void RegistraMonitoramentoViagens() {
  RegistrarViagemFormulario([] { return std::make_unique<ViagemFormulario>(); });
}

TAVRO_EXPORT int TavroMonitoramento(int Empresa, double Romaneio, const char* Screenshot) {
  IniciaBiblioteca();
  try {
    const Formulario f = Cria(nullptr, Empresa, Romaneio);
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
