#pragma once
// What both e-document managers do around a billing: the stock-reclassification notice to the
// webhook, the retained ICMS-ST control of an exit invoice when its billing is undone and the
// credit service's cancellation of an invoice's billing.
#include <QString>

#include <functional>
#include <memory>

// The post of one reclassification to the integrations' webhook ("OK" or the error text),
// installed with the webhook's own registration; required at start-up.
using TPostReclassificacao = std::function<QString(const QString& AId_Reclassificacao, const QString& AOperacao)>;
void RegistrarPostReclassificacao(TPostReclassificacao post);

namespace edocfat {

// Some order of the shipping list sells lots taken from a stock current account whose product's
// material has an EFD item type.
bool RomaneioPossuiItemContaCorrente(double sequencialRomaneio);
// The shipping list's reclassification ("D" undo, "F" billing) when it has lot-controlled
// entry stock and the webhook is configured; a failure raises "Erro ao comunicar com o
// WebHooks " + line break + its text.
void EnviarReclassificacaoEstoque(const QString& AId_Reclassificacao, const QString& AOperacao);
// The same post without the stock check, for callers that decided it themselves.
void PostarReclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao);

// Gives back to the other exit invoices' first control row what they left of each entry item.
// No commit of its own: it belongs to the caller's transaction.
void LiberarControleICMSSTRetido(double sequencialNotaSaida);
void ExcluirControleICMSSTRetido(double sequencialNotaSaida);
bool PossuiControleICMSSTRetido(double sequencialNotaSaida);

// The credit service's billing of a cancelled NF-e, when its order was granted by it: false
// when there is nothing to cancel. `log` gets the step lines; a failure raises the server's text.
bool CancelarFaturamentoSupplierPay(double id_nota_fiscal, const std::function<void(const QString&, bool ok)>& log);

// A settlement of the cattle purchase order has a slaughter lot whose SIGSIF apportionment of
// its slaughter date is closed and not "A".
bool ApuracaoAbateFechada(double id_ordem_compra_gado);
// The company asks for ICMS collection guides and the order has at least one.
bool ExisteGuiaRecolhimentoICMS(double id_ordem_compra_gado, double codigo_empresa);

}  // namespace edocfat
