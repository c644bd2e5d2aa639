// The CF-e SAT coupons of the coupon interface: the send through the point of sale's
// fiscal-manager service, the re-send after asking the SAT, and the cancellation, each step on
// the tape and in the coupon's log.
#include "module/edoc_control/U_CupomEdoc.h"
#include "module/edoc_control/U_CupomEdoc_p.h"
#include "module/edoc_control/U_SAT.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"

namespace edoc {

using namespace cupomdb;

// Sends one coupon and writes each step on the tape. Refusals come back in situacao, and an
// ordinary failure comes back as text in descricaoRetorno. Only an abort, or a failure to mark the
// coupon as processing, leaves as an exception, so callers must test the result.
TRetornoManager TCupomEdoc::EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                      TTipoEnvioNFCe TipoEnvio) {
  const TFormaEmissao forma = FormaEmissaoSelecionada;
  TSAT sat(id_Cupom, FtipoConexao);
  TNFCe cfe;
  cfe.id_NFCe = id_Cupom;
  cfe.TipoEnvio = TipoEnvio;
  TRetornoManager r;
  auto linha = [&](const QString& t, TColor cor = clBlack) { Linha(mmFita, id_Cupom, t, cor); };
  auto fim = [&] {
    linha(QStringLiteral(" "));
    linha(QStringLiteral("Término do Envio da CFe ao SAT"));
    linha(kSeparador);
  };
  linha(QString());
  linha(kSeparador);
  linha(QStringLiteral("Início do Envio da CFe ao SAT"));
  linha(QStringLiteral(" "));
  // Marking comes before the SAT is contacted: if it fails, nothing is sent, and the tape still
  // gets its closing lines before the error goes on.
  try {
    setarSituacaoNFCeProcessamento(id_Cupom);
  } catch (...) {
    fim();
    throw;
  }
  try {
    linha(QStringLiteral("   Enviando arquivo..."));
    r = sat.enviarCFESat(cfe, *Q_Parametros_NFCe_DBE());
    linha(QStringLiteral("   Aguardando retorno do SAT..."));
    linha(QStringLiteral("   Processando retorno do SAT..."));
    static const QStringList kAceitas = {QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("C")};
    // Only A is green whatever the form. With codigo 1, R or C is red; with another codigo both
    // are green. A situation outside the list, empty included, is red in either case.
    if (r.situacao == QLatin1String("A"))
      linha(QStringLiteral("   Autorizado o uso da CFe"), clGreen);
    else if (forma.codigo == 1 || !kAceitas.contains(r.situacao))
      linha(QStringLiteral("   ") + r.descricaoRetorno, clRed);
    else
      linha(QStringLiteral("   ") + r.descricaoRetorno, clGreen);
  } catch (const EAbort&) {
    // Caught ahead of Exception so that a silent stop is not printed as an error; the tape block
    // is still closed.
    fim();
    throw;
  } catch (const Exception& e) {
    // The coupon stays in processing: the re-send asks the SAT what it holds.
    linha(QStringLiteral("   ") + e.Message(), clRed);
    r.descricaoRetorno = e.Message();
  }
  fim();
  return r;
}

// Asks the SAT before sending, so a coupon it already holds as A or C is not sent twice. Returns
// true for those two, otherwise only when the new send ends in A.
bool TCupomEdoc::ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                          const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  Q_UNUSED(UserName);
  Q_UNUSED(TipoEnvio);
  const TFormaEmissao forma = FormaEmissaoSelecionada;
  TQuery q;
  AbrirNFCe(q, idCupom);
  const QString situacao = Campo(&q, "SITUACAO");
  TRetornoManager r;
  {
    TSAT sat(idCupom, FtipoConexao);
    try {
      r = sat.ConsultarCFeSAT();
    } catch (const TRegistroNaoEncontrado&) {
      // The blank result fails the A/C test below, which leads on to a new send. Other errors
      // leave the method, because without an answer a second send could duplicate the coupon.
      r = TRetornoManager{};  // the SAT does not know the coupon
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      throw Exception(e.Message());
    }
  }
  if (r.situacao == QLatin1String("A") || r.situacao == QLatin1String("C")) {
    Linha(mmFita, idCupom, QStringLiteral("Atualização realizada!"));
    Linha(mmFita, idCupom, r.descricaoRetorno);
    // situacao was read before the query to the SAT, so a difference means the opened row is out
    // of date.
    if (situacao != r.situacao) AbrirNFCe(q, idCupom);
    return true;
  }
  if (situacao == QLatin1String("P")) setarSituacaoNFCeDigitacao(idCupom);
  return EnviarCFeSAT(idCupom, mmFita, forma, TeCFE).situacao == QLatin1String("A");
}

void TCupomEdoc::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                             const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  Q_UNUSED(TipoEnvio);
  TSAT sat(id_Cupom, FtipoConexao);
  // The user's Justificativa goes to cancelarCupom, while the SAT request carries a fixed text.
  // The lambda holds sat and chave_Acesso by reference, so it must run before this method returns.
  cancelarCupom(id_Cupom, Justificativa, mmFita, UserName, QStringLiteral("CFe"),
                QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"),
                [&](TQuery&) { return sat.CancelarCFESAT(chave_Acesso, QStringLiteral("Cancelamento da CFe.")); });
}

}  // namespace edoc
