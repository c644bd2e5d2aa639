// The customer's shipping file of one NF-e in its layout, queued by e-mail to the customer's
// billing addresses. Installed as the manager's layout-file sender when the module loads.
#include <memory>

#include "module/edoc_control/U_ArquivoExpedicao.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Graphics.h"

namespace {

// Keeps no state: it packs the form's log, notification and temporary folder into a TEnvioArquivo
// and leaves the work to GerarArquivoExpedicao.
class TArquivoLayoutExpedicao : public IArquivoLayoutExpedicao {
public:
  void enviarArquivoLayoutExpedicao(TF_eDoc& f, TDataSet& campos, const QString& numero_documento, double codigo_empresa,
                                    const QString&, double id_layout, double id_nota_fiscal,
                                    double id_entidade_dest) override {
    edocexpedicao::TEnvioArquivo envio;
    envio.regras = edoclayout::TRegras::Servidor;
    envio.pasta = TF_eDoc::GetNomeDiretorioTemp();
    // The callbacks hold the form by reference, so it must outlive the call below.
    envio.log = [&f](const QString& t, TColor c) { f.exibirLog(t, c); };
    envio.notificar = [&f](const QString& arquivo, const QString& destinatario, double empresa, const QString& numero,
                           const QString& chave) {
      f.gerarNotificacaoArquivoExpedicao(arquivo, destinatario, empresa, numero, chave);
    };
    // Points at the form's own field, so a value written through it is seen there directly.
    envio.produzido = &f.FcontrolaExibicaoMSGExpedicao;
    edocexpedicao::GerarArquivoExpedicao(envio, campos, numero_documento, codigo_empresa, id_layout, id_nota_fiscal,
                                         id_entidade_dest);
  }
};

// The comma drops the result of the registration and yields true, which lets it run as the
// initialiser of a constant. What gets registered is a factory that makes a new sender per call.
const bool kRegistradoEdocArquivoExpedicao = (RegistrarArquivoLayoutExpedicao([] { return std::make_unique<TArquivoLayoutExpedicao>(); }), true);

}  // namespace
