// The coupon interface of the document-server manager: the operations a point-of-sale program
// calls on this form, carried out by the coupon routines of module/edoc_control
// (`edoc::TCupomEdoc`) with this form's client, status label and progress log.
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_CupomEdoc.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

// Forwards the coupon operations called on the form to one edoc::TCupomEdoc, which is built at the
// first call and kept in cupomEdoc_ for the later ones, so they all share its state. Arguments and
// results pass through unchanged, except in enviarCupomComoNFe, which may replace the kind of
// sending. The static checks are called on the class and do not build the object, and the two
// automatic-numbering calls at the end go straight to the form's client. The client must therefore
// exist before the first call that needs the object or the numbering.
edoc::TCupomEdoc& TF_eDoc::CupomEdoc() {
  if (!cupomEdoc_) {
    // cliente_ is dereferenced here, and the object is not rebuilt if cliente_ is set to another
    // client later. The callback captures this form so that the coupon code can use its
    // certificate check; cupomEdoc_ belongs to the form, which keeps that pointer valid while the
    // object is in use through it.
    cupomEdoc_ = std::make_unique<edoc::TCupomEdoc>(edoc::ManagerCupomDoFormulario(
        *this, *cliente_, [this](const QString& retorno) { return verificarCertificadoVencido(retorno); }));
  }
  return *cupomEdoc_;
}

TQuery* TF_eDoc::Q_Parametros_NFCe_DBE() { return CupomEdoc().Q_Parametros_NFCe_DBE(); }

void TF_eDoc::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                      TOrigemEnvio_Log Origem_Envio_log) {
  CupomEdoc().setarParametrosEDocNFCe(empresa, tipoConexao, Sequencial_PDV, Origem_Envio_log);
}

bool TF_eDoc::EnviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                         TTipoEnvioNFCe TipoEnvio) {
  return CupomEdoc().EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

// Returns text, whereas ConsultarNFCe, with the same arguments, returns a whole TRetornoManager;
// the two are not interchangeable for a caller.
QString TF_eDoc::ResolverNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  return CupomEdoc().ResolverNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
}

TRetornoManager TF_eDoc::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  return CupomEdoc().ConsultarNFCe(id_Cupom, chave_Acesso, mmFita, TipoEnvio);
}

// The key and the justification are neighbouring strings, so swapping them still compiles.
// CancelarCFe keeps the same order.
void TF_eDoc::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                           const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  CupomEdoc().CancelarNFCe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

void TF_eDoc::DescartarNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  CupomEdoc().DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
}

// Works on a range of numbers, not on a coupon, so it takes neither a coupon id nor a tape. Its
// first four arguments are all strings and the compiler will not notice a wrong order: series,
// first number, last number, reason.
TRetornoManager TF_eDoc::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                        const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio) {
  return CupomEdoc().InutilizarNFCe(Serie, NotaIni, NotaFin, motivo, MostrarExcecao, TipoEnvio);
}

// The addresses come before the key here, as in enviarEmailDocumento, while most other calls put
// the key right after the id. Both are strings, so a swap compiles.
void TF_eDoc::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, TRichEdit* mmFita,
                              TTipoEnvioNFCe TipoEnvio) {
  CupomEdoc().EnviarEmailNFCe(idCupom, Emails, Chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc::ImprimirNFCe(const QString& chave_acesso, TRichEdit* mmFita) { CupomEdoc().ImprimirNFCe(chave_acesso, mmFita); }
void TF_eDoc::PreviewNFCe(const QString& chave_acesso, TRichEdit* mmFita) { CupomEdoc().PreviewNFCe(chave_acesso, mmFita); }

// The coupon id is a string in this call, unlike the double used by the other operations, and it
// is handed on without conversion.
QString TF_eDoc::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                             const QString& TipoImpressao) {
  return CupomEdoc().ImprimirNFe_NFCeManagerEdoc(ID_CUPOM, chave_acesso, TipoEnvio, TipoImpressao);
}

void TF_eDoc::RecuperarXMLNFCe(const QString& chave_acesso, TRichEdit* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio) {
  CupomEdoc().RecuperarXMLNFCe(chave_acesso, mmFita, id_Cupom, TipoEnvio);
}

void TF_eDoc::CarregarMotivosContingenciaNFCe(TComboBox* Combo) { CupomEdoc().CarregarMotivosContingenciaNFCe(Combo); }
TStatusNFCe TF_eDoc::ConsultarStatusNFCe(TRichEdit* mmFita) { return CupomEdoc().ConsultarStatusNFCe(mmFita); }
TStatusNFCe TF_eDoc::ConsultarStatusNFe(TRichEdit* mmFita) { return CupomEdoc().ConsultarStatusNFe(mmFita); }
// This method is const and CupomEdoc() is not, since it may create the object; calling the static
// check on the class is what lets it stay const. It also means a return can be checked before the
// client exists.
TStatusNFCe TF_eDoc::ValidarStatusNFCe(const QString& retorno) const { return edoc::TCupomEdoc::ValidarStatusNFCe(retorno); }
double TF_eDoc::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) { return CupomEdoc().GerarNFCeNumeroLote(TipoEnvio); }

void TF_eDoc::RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom) {
  CupomEdoc().RegistrarLogNFCe(Ocorrencia, mmFita, idCupom);
}

// The kind passes through as given, so nothing here forces an NFC-e. The outcome comes back in r,
// as the method returns nothing.
void TF_eDoc::enviarCupomComoNFCe(TRichEdit* mmFita, const TFormaEmissao& FormaEmissao, TRetornoManager& r,
                                  TTipoEnvioNFCe TipoEnvio, double idCupom) {
  CupomEdoc().enviarCupom(mmFita, FormaEmissao, r, TipoEnvio, idCupom);
}

void TF_eDoc::enviarCupomComoNFe(TRichEdit* mmFita, const TFormaEmissao& FormaEmissao, TRetornoManager& r,
                                 TTipoEnvioNFCe TipoEnvio, double idCupom) {
  // Both send methods end in the same enviarCupom, and only the kind makes the difference. teNFCE,
  // which would send the coupon as an NFC-e, is replaced by TeNFE; any other kind is kept, so a
  // caller that passes TeNFE gets the same result.
  CupomEdoc().enviarCupom(mmFita, FormaEmissao, r, TipoEnvio == teNFCE ? TeNFE : TipoEnvio, idCupom);
}

// The answer is delivered through r, where the public ConsultarNFCe returns it.
void TF_eDoc::consultarNFCePorChave(const QString& chave, double idCupom, TTipoEnvioNFCe TipoEnvio, TRetornoManager& r) {
  CupomEdoc().consultarNFCePorChave(chave, idCupom, TipoEnvio, r);
}

void TF_eDoc::interpretarRetornoNFCe(const QString& linha, double idCupom, TRetornoManager& r) {
  CupomEdoc().interpretarRetornoNFCe(linha, idCupom, r);
}

// Takes no coupon id, unlike interpretarRetornoNFCe, so the caller hands over only the return
// record, the tape and the kind.
void TF_eDoc::aplicarRetornoNFCe(TRetornoManager& r, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  CupomEdoc().aplicarRetornoNFCe(r, mmFita, TipoEnvio);
}

// Authorising needs the whole return record, while the three changes of state below need only the
// coupon id.
void TF_eDoc::setarSituacaoNFCeAutorizada(const TRetornoManager& r) { CupomEdoc().setarSituacaoNFCeAutorizada(r); }
void TF_eDoc::setarSituacaoNFCeDenegada(double idCupom) { CupomEdoc().setarSituacaoNFCeDenegada(idCupom); }
void TF_eDoc::setarSituacaoNFCeDigitacao(double idCupom) { CupomEdoc().setarSituacaoNFCeDigitacao(idCupom); }
void TF_eDoc::setarSituacaoNFCeProcessamento(double idCupom) { CupomEdoc().setarSituacaoNFCeProcessamento(idCupom); }

void TF_eDoc::setarProtocoloCancelamentoNFCe(double idCupom, const QString& protocolo) {
  CupomEdoc().setarProtocoloCancelamentoNFCe(idCupom, protocolo);
}

bool TF_eDoc::validarSituacaoNFCe(double idCupom, const QString& operacao, const TFormaEmissao& forma) {
  return CupomEdoc().validarSituacaoNFCe(idCupom, operacao, forma);
}

bool TF_eDoc::existeFechamentoCaixa(double idCupom) { return CupomEdoc().existeFechamentoCaixa(idCupom); }
// Generation comes before saving: gerarNFCe takes the record by a reference it can write to, and
// gravarTX2NFCe takes it as const and can only read what is already there.
void TF_eDoc::gerarNFCe(TNFCe& nfce, TRichEdit* mmFita) { CupomEdoc().gerarNFCe(nfce, mmFita); }
void TF_eDoc::gravarTX2NFCe(const TNFCe& nfce) { CupomEdoc().gravarTX2NFCe(nfce); }

// The XML that was sent comes first and the answer second; both are plain strings, so only the
// order tells them apart.
void TF_eDoc::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom) {
  CupomEdoc().GravarXMLRetornoSefaz(XMLEnvio_RetornadoSEFAZ, RetornoSEFAZ, id_cupom);
}

// The date arrives as text and is passed on as it is, so its format is the caller's
// responsibility.
void TF_eDoc::setarSituacaoCupomCancelado(const QString& data, const QString& motivo, const QString& usuario, double idCupom) {
  CupomEdoc().setarSituacaoCupomCancelado(data, motivo, usuario, idCupom);
}

TDateTime TF_eDoc::fDataServidor() { return CupomEdoc().fDataServidor(); }
TDateTime TF_eDoc::ServerDate() { return CupomEdoc().ServerDate(); }
void TF_eDoc::atualizarDataEmissaoCupom(double idCupom) { CupomEdoc().atualizarDataEmissaoCupom(idCupom); }

// Key, answer and mode are three strings in a row; keep this order when adding a caller.
TRetornoManager TF_eDoc::tratarRetornoContingenciaNFCe(const QString& chave, const QString& resposta, const QString& modo,
                                                       TTipoEnvioNFCe TipoEnvio, double idCupom) {
  return CupomEdoc().tratarRetornoContingenciaNFCe(chave, resposta, modo, TipoEnvio, idCupom);
}

QString TF_eDoc::obterDescricaoSituacaoNFCe(const QString& situacao) { return CupomEdoc().obterDescricaoSituacaoNFCe(situacao); }

void TF_eDoc::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                       const QString& Motivo_Contingencia, TDateTime Data_Contingencia) {
  CupomEdoc().AtualizarTipoEmissaoPDVs(TipoEmissao, TipoConexao, Codigo_Empresa, Motivo_Contingencia, Data_Contingencia);
}

// The PDV, user and company numbers are all doubles and the texts are all strings, so a mistaken
// order within either group compiles and would put the values in the wrong places.
void TF_eDoc::InserirLogTipoEmissao(double SequencialPDV, const QString& TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                    const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                    TTipoConexao TipoConexao) {
  CupomEdoc().InserirLogTipoEmissao(SequencialPDV, TipoEmissao, IdUsuario, CodigoEmpresa, Motivo, Usuario, ContingenciaForma,
                                    TipoConexao);
}

bool TF_eDoc::ReenviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                           const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente) {
  return CupomEdoc().ReenviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, UserName, TipoEnvio, docPendente);
}

void TF_eDoc::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom) {
  CupomEdoc().TratarRejeicaoManagerNFCe(retorno, idCupom);
}

// Returns the full return record, whereas ReenviarCFe and EnviarNFCe report only a bool.
TRetornoManager TF_eDoc::EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                      TTipoEnvioNFCe TipoEnvio) {
  return CupomEdoc().EnviarCFeSAT(id_Cupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

bool TF_eDoc::ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                          const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  return CupomEdoc().ReenviarCFe(idCupom, mmFita, FormaEmissaoSelecionada, UserName, TipoEnvio);
}

void TF_eDoc::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                          const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  CupomEdoc().CancelarCFe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

QString TF_eDoc::enviarEmailDocumento(const QString& destinatarios, const QString& chave, bool nfe) {
  return CupomEdoc().enviarEmailDocumento(destinatarios, chave, nfe);
}

// Called on the class, so it neither builds the coupon object nor touches the client.
void TF_eDoc::setarSituacaoNFCeNaoTransmitida(double idCupom) { edoc::TCupomEdoc::setarSituacaoNFCeNaoTransmitida(idCupom); }

// The server's modes and the NF-e status for a point-of-sale caller.
QString TF_eDoc::ConsultaFormaEmissaoNFE() { return CupomEdoc().ConsultaFormaEmissaoNFE(); }
QString TF_eDoc::ConsultaFormaEmissaoNFCE() { return CupomEdoc().ConsultaFormaEmissaoNFCE(); }
// Static for the same reason as ValidarStatusNFCe: a const method cannot call CupomEdoc().
TStatusNFCe TF_eDoc::ValidarStatusNFeParametros(const QString& retorno) const {
  return edoc::TCupomEdoc::ValidarStatusNFeParametros(retorno);
}
void TF_eDoc::AlterarModoNFeParametros(const QString& modo) { CupomEdoc().AlterarModoNFeParametros(modo); }
void TF_eDoc::SetarModoManagerNFCe(const QString& modo) { CupomEdoc().SetarModoManagerNFCe(modo); }
bool TF_eDoc::verificarManagerAtivoNFCe() { return CupomEdoc().verificarManagerAtivoNFCe(); }
// This and the next call use the client directly and do not go through CupomEdoc(), so the guard
// there does not help them: cliente_ must already be set.
QString TF_eDoc::obterNumeroAutomatico(const QString& tipo) { return edoc::obterNumeroAutomatico(*cliente_, tipo); }
void TF_eDoc::verificarNumeracaoAutomatica(const QString& tipo) { edoc::verificarNumeracaoAutomatica(*cliente_, tipo); }
