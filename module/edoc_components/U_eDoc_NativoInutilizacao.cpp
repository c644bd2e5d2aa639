// Number voiding through the company's NF-e component for the voiding dialog, reachable
// without a components manager open; and
// what the EPEC dialog uses of the components manager.
#include "module/edoc_components/U_eDoc_Nativo.h"

#include <memory>

#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/U_eDocContingenciaEPEC.h"
#include "platform/data/DBTables.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/vendor/Componentes.h"

namespace {

TRetornoManager Inutilizar(vendor::TComponenteNFe& componente, const QString& aAno, const QString& aCNPJCPF,
                           const QString& aModelo, const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                           const QString& aJustificativa) {
  const QString resposta = componente.InutilizarNF(aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa);
  TRetornoManager r;
  LerRetornoInutilizacao(resposta, r);
  return r;
}

const bool kRegistradoNativoInutilizacao = (RegistrarInutilizacaoComponentes([](int pCodigoEmpresa, const QString& aAno, const QString& aCNPJCPF,
                                                              const QString& aModelo, const QString& aSerie,
                                                              const QString& aNFIni, const QString& aNFFin,
                                                              const QString& aJustificativa) {
                            // The company's own component: the manager open, if any, may hold another company's.
                            std::unique_ptr<vendor::TComponenteNFe> componente(CriarComponenteNFe(pCodigoEmpresa));
                            return Inutilizar(*componente, aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa);
                          }),
                          true);

// What the EPEC dialog uses of the components manager.
const bool kRegistradoEPEC =
    (RegistrarGerenciadorEPEC(TRotaEdoc::Componentes,
                              {[] { return F_eDoc_Nativo != nullptr; },
                               [] {
                                 F_eDoc_Nativo->Q_NFeSelecionada->Close();
                                 F_eDoc_Nativo->Q_NFeSelecionada->Open();
                               },
                               [](TQuery* q) { F_eDoc_Nativo->resolverNFeFacade(q); }, [] { return F_eDoc_Nativo->RichProgresso; }}),
     true);

}  // namespace
