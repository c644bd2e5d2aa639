// The coupon operations a point-of-sale caller drives on this form. They are the coupon routines
// both managers use (module/edoc_control's `edoc::TCupomEdoc`: the coupon's TX2, its answer
// reader, the letters, the log, the server's modes), on this form's client, label and log;
// this form keeps its own rules only where they differ: its resolve logs the authority's
// processing time, and its CF-e send is empty, so its CF-e re-send sends nothing.
#include <QTime>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_CupomEdoc.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace nativo::comum;

namespace {

// Copies the form's emission mode into the type the shared routines take, field by field. A field
// added to both types must be added here too, or it is lost on the way.
edoc::TFormaEmissaoEdoc Forma(const TFormaEmissao& f) {
  edoc::TFormaEmissaoEdoc r;
  r.codigo = f.codigo;
  r.descricao = f.descricao;
  r.MotivoContingencia = f.MotivoContingencia;
  return r;
}

// Replaces two virtual steps of the shared routines and inherits the rest. The form's methods
// reach these versions through a reference to the base type, so no caller needs to know this
// class.
class TCupomNativo : public edoc::TCupomEdoc {
 public:
  using edoc::TCupomEdoc::TCupomEdoc;
  // Empty: this form sends no CF-e.
  TRetornoManager EnviarCFeSAT(double, TRichEdit*, const TFormaEmissao&, TTipoEnvioNFCe) override { return {}; }

 protected:
  // Writes the elapsed time as a clock counted from midnight: 75000 milliseconds print as
  // 00:01:15. A span of a full day would start again at zero.
  void aposPostResolve(TRichEdit* mmFita, qint64 milissegundos) override {
    Linha(mmFita, 0,
          QStringLiteral("Tempo de processamento Sefaz..: ") +
              QTime(0, 0).addMSecs(int(milissegundos)).toString(QStringLiteral("HH:mm:ss")));
  }
};

}  // namespace

// Built on the first call and kept for the form's life, so state in the object, such as
// exceptionStandBy, carries over from one operation to the next. The client must exist before the
// first call, as it is dereferenced when the object is built.
edoc::TCupomEdoc& TF_eDoc_Nativo::cupomEdoc() {
  if (!cupomEdoc_) {
    // The callback captures this form. That holds because the form owns the object and destroys it
    // with itself.
    cupomEdoc_ = std::make_unique<TCupomNativo>(edoc::ManagerCupomDoFormulario(
        *this, *cliente_, [this](const QString& retorno) { return verificaCertificadoVencido(retorno); }));
    // Connection type and origin are starting values, set on creation alone, so a value given
    // later is not overwritten when cupomEdoc() is called again.
    cupomEdoc_->FtipoConexao = tcBDE;
    cupomEdoc_->fOrigemEnvioNota = oeGerenciadoreDOC;
  }
  return *cupomEdoc_;
}

// Configures the shared object first, then copies the server address and delimiter out of the
// client. Copied before the call, they could still be the previous ones; validarModo cuts its
// answers with this delimiter.
void TF_eDoc_Nativo::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                             TOrigemEnvio_Log Origem_Envio_log) {
  cupomEdoc().setarParametrosEDocNFCe(empresa, tipoConexao, Sequencial_PDV, Origem_Envio_log);
  ServerURL = cliente_->ServerURL();
  delimitador = cliente_->delimitador();
}

// The result comes back to the caller, while exceptionStandBy is mirrored on the form for those
// who read it there.
bool TF_eDoc_Nativo::EnviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                TTipoEnvioNFCe TipoEnvio) {
  edoc::TCupomEdoc& c = cupomEdoc();
  const bool r = c.EnviarNFCe(idCupom, mmFita, Forma(FormaEmissaoSelecionada), TipoEnvio);
  // Must follow the call, which may change the flag. If the send throws, this line is skipped and
  // the form keeps the earlier value.
  exceptionStandBy = c.exceptionStandBy;
  return r;
}

// Follows the same steps as EnviarNFCe, flag included; the user name and `docPendente` pass
// through unchanged.
bool TF_eDoc_Nativo::ReenviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                  const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente) {
  edoc::TCupomEdoc& c = cupomEdoc();
  const bool r = c.ReenviarNFCe(idCupom, mmFita, Forma(FormaEmissaoSelecionada), UserName, TipoEnvio, docPendente);
  exceptionStandBy = c.exceptionStandBy;
  return r;
}

// Returns the interpreted answer and, unlike send, re-send and resolve, does not update the form's
// exceptionStandBy. Read after a query, that flag still belongs to an earlier operation.
TRetornoManager TF_eDoc_Nativo::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, TRichEdit* mmFita,
                                              TTipoEnvioNFCe TipoEnvio) {
  return cupomEdoc().ConsultarNFCe(id_Cupom, chave_Acesso, mmFita, TipoEnvio);
}

// Besides mirroring the flag, this is the operation whose processing time TCupomNativo writes to
// `mmFita`.
QString TF_eDoc_Nativo::ResolverNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  edoc::TCupomEdoc& c = cupomEdoc();
  const QString r = c.ResolverNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
  exceptionStandBy = c.exceptionStandBy;
  return r;
}

// Has no result and leaves the form's exceptionStandBy alone; failures surface as whatever the
// shared routine raises or logs.
void TF_eDoc_Nativo::DescartarNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  cupomEdoc().DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc_Nativo::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                                  const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  cupomEdoc().CancelarNFCe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

// The number range travels as text, and `MostrarExcecao` is handed on untouched, so the form adds
// no check of its own on the range.
TRetornoManager TF_eDoc_Nativo::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                               const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio) {
  return cupomEdoc().InutilizarNFCe(Serie, NotaIni, NotaFin, motivo, MostrarExcecao, TipoEnvio);
}

void TF_eDoc_Nativo::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, TRichEdit* mmFita,
                                     TTipoEnvioNFCe TipoEnvio) {
  cupomEdoc().EnviarEmailNFCe(idCupom, Emails, Chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc_Nativo::ImprimirNFCe(const QString& chave_acesso, TRichEdit* mmFita) {
  cupomEdoc().ImprimirNFCe(chave_acesso, mmFita);
}

void TF_eDoc_Nativo::PreviewNFCe(const QString& chave_acesso, TRichEdit* mmFita) {
  cupomEdoc().PreviewNFCe(chave_acesso, mmFita);
}

// Unlike the two print calls above, it takes the coupon's id as text and returns a text answer
// instead of writing to a log control.
QString TF_eDoc_Nativo::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso,
                                                    TTipoEnvioNFCe TipoEnvio, const QString& TipoImpressao) {
  return cupomEdoc().ImprimirNFe_NFCeManagerEdoc(ID_CUPOM, chave_acesso, TipoEnvio, TipoImpressao);
}

void TF_eDoc_Nativo::RecuperarXMLNFCe(const QString& chave_acesso, TRichEdit* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio) {
  cupomEdoc().RecuperarXMLNFCe(chave_acesso, mmFita, id_Cupom, TipoEnvio);
}

TStatusNFCe TF_eDoc_Nativo::ConsultarStatusNFCe(TRichEdit* mmFita) { return cupomEdoc().ConsultarStatusNFCe(mmFita); }
TStatusNFCe TF_eDoc_Nativo::ConsultarStatusNFe(TRichEdit* mmFita) { return cupomEdoc().ConsultarStatusNFe(mmFita); }
// Calls a static routine: reading a status answer needs neither the coupon object nor the client,
// so it does not create them.
TStatusNFCe TF_eDoc_Nativo::ValidarStatusNFCe(const QString& retorno) { return edoc::TCupomEdoc::ValidarStatusNFCe(retorno); }
bool TF_eDoc_Nativo::verificarManagerAtivoNFCe() { return cupomEdoc().verificarManagerAtivoNFCe(); }
void TF_eDoc_Nativo::CarregarMotivosContingenciaNFCe(TComboBox* Combo) { cupomEdoc().CarregarMotivosContingenciaNFCe(Combo); }
double TF_eDoc_Nativo::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) { return cupomEdoc().GerarNFCeNumeroLote(TipoEnvio); }

void TF_eDoc_Nativo::RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom) {
  cupomEdoc().RegistrarLogNFCe(Ocorrencia, mmFita, idCupom);
}

void TF_eDoc_Nativo::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom) {
  cupomEdoc().GravarXMLRetornoSefaz(XMLEnvio_RetornadoSEFAZ, RetornoSEFAZ, id_cupom);
}

void TF_eDoc_Nativo::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom) {
  cupomEdoc().TratarRejeicaoManagerNFCe(retorno, idCupom);
}

// `nfe` is a number used as a switch: 1 means NF-e, and any other value, 0 included, is treated as
// NFC-e.
TRetornoManager TF_eDoc_Nativo::interpretarRetornoContingenciaNFCe(const QString& resposta, const QString& modo, int nfe,
                                                                   double idCupom) {
  return cupomEdoc().tratarRetornoContingenciaNFCe(QString(), resposta, modo, nfe == 1 ? TeNFE : teNFCE, idCupom);
}

// The call lands in TCupomNativo's empty version through virtual dispatch. The default result is
// dropped here, so the caller gets no sign of whether anything was sent.
void TF_eDoc_Nativo::EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                  TTipoEnvioNFCe TipoEnvio) {
  cupomEdoc().EnviarCFeSAT(id_Cupom, mmFita, Forma(FormaEmissaoSelecionada), TipoEnvio);
}

// The boolean comes from the shared re-send as it stands; the form adds no test and does not touch
// exceptionStandBy.
bool TF_eDoc_Nativo::ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                 const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  return cupomEdoc().ReenviarCFe(idCupom, mmFita, Forma(FormaEmissaoSelecionada), UserName, TipoEnvio);
}

void TF_eDoc_Nativo::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                                 const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  cupomEdoc().CancelarCFe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

QString TF_eDoc_Nativo::ConsultaFormaEmissaoNFCE() { return cupomEdoc().ConsultaFormaEmissaoNFCE(); }
QString TF_eDoc_Nativo::ConsultaFormaEmissaoNFE() { return cupomEdoc().ConsultaFormaEmissaoNFE(); }
// Goes to the shared coupon object. The form's own alterarModoNFe is a separate path that sets the
// component's mode and updates the reason box; neither is done here.
void TF_eDoc_Nativo::SetarModoManagerNFCe(const QString& modo) { cupomEdoc().SetarModoManagerNFCe(modo); }
void TF_eDoc_Nativo::AlterarModoNFeParametros(const QString& modo) { cupomEdoc().AlterarModoNFeParametros(modo); }

// The connection type is given per call and passed on, rather than taken from the value set when
// the object was created.
void TF_eDoc_Nativo::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                              const QString& Motivo_Contingencia, TDateTime Data_Contingencia) {
  cupomEdoc().AtualizarTipoEmissaoPDVs(TipoEmissao, TipoConexao, Codigo_Empresa, Motivo_Contingencia, Data_Contingencia);
}

void TF_eDoc_Nativo::InserirLogTipoEmissao(double SequencialPDV, const QString& TipoEmissao, double IdUsuario,
                                           double CodigoEmpresa, const QString& Motivo, const QString& Usuario,
                                           const QString& ContingenciaForma, TTipoConexao TipoConexao) {
  cupomEdoc().InserirLogTipoEmissao(SequencialPDV, TipoEmissao, IdUsuario, CodigoEmpresa, Motivo, Usuario, ContingenciaForma,
                                        TipoConexao);
}

// Asks through the client directly, so it works without building the coupon object.
QString TF_eDoc_Nativo::numeroAutomaticoServidor(const QString& tipo) {
  // Only NFCE, NFE, CTE and MDFE are asked of the server; the NFS-e has no such setting.
  return edoc::obterNumeroAutomatico(*cliente_, tipo);
}

// Does nothing on purpose of the interface: the caller's string keeps the value it came with.
void TF_eDoc_Nativo::nomeImpressoraManager(QString&) const {}

// Reads over the main connection, whereas empresaCupom reads the same table over the point-of-sale
// one; the two calls therefore depend on different connections being open.
double TF_eDoc_Nativo::categoriaPedidoCupom(double id_cupom) {
  return Valor(QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"),
               {{"ID_CUPOM", Variant(id_cupom)}})
      .AsFloat();
}
