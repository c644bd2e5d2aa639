// The coupon operations a point-of-sale caller drives on this form. They are the document
// server manager's own routines (U_eDocCupom.cpp, U_eDocCupomOperacoes.cpp, U_eDocCupomSAT.cpp:
// the coupon's TX2, its answer reader, the letters, the log), reached through one hidden
// instance of that form made at the first call; only the CF-e re-send is this form's own, as
// its CF-e send is empty.
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_SAT.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace nativo::comum;

namespace {

TF_eDoc::TFormaEmissao Forma(const TFormaEmissao& f) {
  TF_eDoc::TFormaEmissao r;
  r.codigo = f.codigo;
  r.descricao = f.descricao;
  r.MotivoContingencia = f.MotivoContingencia;
  return r;
}

// Whether the lines the operation added to the tape name the server's stand-by exception.
struct TStandBy {
  TRichEdit* fita;
  int antes;
  explicit TStandBy(TRichEdit* f) : fita(f), antes(f ? f->Lines()->Count() : 0) {}
  bool houve() const {
    if (!fita) return false;
    for (int i = antes; i < fita->Lines()->Count(); ++i)
      if (fita->Lines()->Strings(i).contains(QLatin1String("EspdManNFCeStandByException"), Qt::CaseInsensitive)) return true;
    return false;
  }
};

}  // namespace

TF_eDoc& TF_eDoc_Nativo::cupomServidor() {
  if (!cupomServidor_) {
    cupomServidor_ = new TF_eDoc(this);  // owned by this form
    cupomServidor_->fOrigemEnvioNota = fOrigemEnvioNota;
    cupomServidor_->FtipoConexao = FtipoConexao;
  }
  return *cupomServidor_;
}

void TF_eDoc_Nativo::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                             TOrigemEnvio_Log Origem_Envio_log) {
  TF_eDoc& s = cupomServidor();
  s.setarParametrosEDocNFCe(empresa, tipoConexao, Sequencial_PDV, Origem_Envio_log);
  FtipoConexao = s.FtipoConexao;
  fOrigemEnvioNota = s.fOrigemEnvioNota;
  ServerURL = s.Cliente().ServerURL();
  delimitador = s.Cliente().delimitador();
}

bool TF_eDoc_Nativo::EnviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                TTipoEnvioNFCe TipoEnvio) {
  TF_eDoc& s = cupomServidor();
  const TStandBy standBy(mmFita);
  const bool r = s.EnviarNFCe(idCupom, mmFita, Forma(FormaEmissaoSelecionada), TipoEnvio);
  exceptionStandBy = standBy.houve();
  return r;
}

bool TF_eDoc_Nativo::ReenviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                  const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente) {
  TF_eDoc& s = cupomServidor();
  const TStandBy standBy(mmFita);
  const bool r = s.ReenviarNFCe(idCupom, mmFita, Forma(FormaEmissaoSelecionada), UserName, TipoEnvio, docPendente);
  exceptionStandBy = standBy.houve();
  return r;
}

TRetornoManager TF_eDoc_Nativo::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, TRichEdit* mmFita,
                                              TTipoEnvioNFCe TipoEnvio) {
  return cupomServidor().ConsultarNFCe(id_Cupom, chave_Acesso, mmFita, TipoEnvio);
}

QString TF_eDoc_Nativo::ResolverNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  TF_eDoc& s = cupomServidor();
  const TStandBy standBy(mmFita);
  const QString r = s.ResolverNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
  exceptionStandBy = standBy.houve();
  return r;
}

void TF_eDoc_Nativo::DescartarNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  cupomServidor().DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc_Nativo::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                                  const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  cupomServidor().CancelarNFCe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

TRetornoManager TF_eDoc_Nativo::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                               const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio) {
  return cupomServidor().InutilizarNFCe(Serie, NotaIni, NotaFin, motivo, MostrarExcecao, TipoEnvio);
}

void TF_eDoc_Nativo::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, TRichEdit* mmFita,
                                     TTipoEnvioNFCe TipoEnvio) {
  cupomServidor().EnviarEmailNFCe(idCupom, Emails, Chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc_Nativo::ImprimirNFCe(const QString& chave_acesso, TRichEdit* mmFita) {
  cupomServidor().ImprimirNFCe(chave_acesso, mmFita);
}

void TF_eDoc_Nativo::PreviewNFCe(const QString& chave_acesso, TRichEdit* mmFita) {
  cupomServidor().PreviewNFCe(chave_acesso, mmFita);
}

QString TF_eDoc_Nativo::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso,
                                                    TTipoEnvioNFCe TipoEnvio, const QString& TipoImpressao) {
  return cupomServidor().ImprimirNFe_NFCeManagerEdoc(ID_CUPOM, chave_acesso, TipoEnvio, TipoImpressao);
}

void TF_eDoc_Nativo::RecuperarXMLNFCe(const QString& chave_acesso, TRichEdit* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio) {
  cupomServidor().RecuperarXMLNFCe(chave_acesso, mmFita, id_Cupom, TipoEnvio);
}

TStatusNFCe TF_eDoc_Nativo::ConsultarStatusNFCe(TRichEdit* mmFita) { return cupomServidor().ConsultarStatusNFCe(mmFita); }
TStatusNFCe TF_eDoc_Nativo::ConsultarStatusNFe(TRichEdit* mmFita) { return cupomServidor().ConsultarStatusNFe(mmFita); }
TStatusNFCe TF_eDoc_Nativo::ValidarStatusNFCe(const QString& retorno) { return cupomServidor().ValidarStatusNFCe(retorno); }
bool TF_eDoc_Nativo::verificarManagerAtivoNFCe() { return cupomServidor().verificarManagerAtivoNFCe(); }
void TF_eDoc_Nativo::CarregarMotivosContingenciaNFCe(TComboBox* Combo) { cupomServidor().CarregarMotivosContingenciaNFCe(Combo); }
double TF_eDoc_Nativo::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) { return cupomServidor().GerarNFCeNumeroLote(TipoEnvio); }

void TF_eDoc_Nativo::RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom) {
  cupomServidor().RegistrarLogNFCe(Ocorrencia, mmFita, idCupom);
}

void TF_eDoc_Nativo::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom) {
  cupomServidor().GravarXMLRetornoSefaz(XMLEnvio_RetornadoSEFAZ, RetornoSEFAZ, id_cupom);
}

void TF_eDoc_Nativo::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom) {
  cupomServidor().TratarRejeicaoManagerNFCe(retorno, idCupom);
}

TRetornoManager TF_eDoc_Nativo::interpretarRetornoContingenciaNFCe(const QString& resposta, const QString& modo, int nfe,
                                                                   double idCupom) {
  return cupomServidor().tratarRetornoContingenciaNFCe(QString(), resposta, modo, nfe == 1 ? TeNFE : teNFCE, idCupom);
}

void TF_eDoc_Nativo::EnviarCFeSAT(double, TRichEdit*, const TFormaEmissao&, TTipoEnvioNFCe) {}

bool TF_eDoc_Nativo::ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                 const QString&, TTipoEnvioNFCe TipoEnvio) {
  TF_eDoc& s = cupomServidor();
  TQuery q;
  q.SetDatabaseName(kConexaoPontoVenda);
  q.SQL().SetText(QStringLiteral("SELECT SITUACAO FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"));
  q.ParamByName(QStringLiteral("ID_CUPOM")).SetValue(Variant(idCupom));
  q.Open();
  const QString situacao = Texto(&q, "SITUACAO");
  TRetornoManager r;
  {
    TSAT sat(idCupom, FtipoConexao);
    try {
      r = sat.ConsultarCFeSAT();
    } catch (const TRegistroNaoEncontrado&) {
      r = TRetornoManager{};  // the SAT does not know the coupon
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      throw Exception(e.Message());
    }
  }
  if (r.situacao == QLatin1String("A") || r.situacao == QLatin1String("C")) {
    s.RegistrarLogNFCe(QStringLiteral("Atualização realizada!"), mmFita, idCupom);
    s.RegistrarLogNFCe(r.descricaoRetorno, mmFita, idCupom);
    return true;
  }
  if (situacao == QLatin1String("P")) s.setarSituacaoNFCeDigitacao(idCupom);
  // The CF-e send of this form is empty: nothing goes out, so nothing is authorised.
  EnviarCFeSAT(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
  return false;
}

void TF_eDoc_Nativo::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                                 const QString& UserName, TTipoEnvioNFCe TipoEnvio) {
  cupomServidor().CancelarCFe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

QString TF_eDoc_Nativo::ConsultaFormaEmissaoNFCE() { return cupomServidor().ConsultaFormaEmissaoNFCE(); }
QString TF_eDoc_Nativo::ConsultaFormaEmissaoNFE() { return cupomServidor().ConsultaFormaEmissaoNFE(); }
void TF_eDoc_Nativo::SetarModoManagerNFCe(const QString& modo) { cupomServidor().SetarModoManagerNFCe(modo); }
void TF_eDoc_Nativo::AlterarModoNFeParametros(const QString& modo) { cupomServidor().AlterarModoNFeParametros(modo); }

void TF_eDoc_Nativo::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                              const QString& Motivo_Contingencia, TDateTime Data_Contingencia) {
  cupomServidor().AtualizarTipoEmissaoPDVs(TipoEmissao, TipoConexao, Codigo_Empresa, Motivo_Contingencia, Data_Contingencia);
}

void TF_eDoc_Nativo::InserirLogTipoEmissao(double SequencialPDV, const QString& TipoEmissao, double IdUsuario,
                                           double CodigoEmpresa, const QString& Motivo, const QString& Usuario,
                                           const QString& ContingenciaForma, TTipoConexao TipoConexao) {
  cupomServidor().InserirLogTipoEmissao(SequencialPDV, TipoEmissao, IdUsuario, CodigoEmpresa, Motivo, Usuario, ContingenciaForma,
                                        TipoConexao);
}

QString TF_eDoc_Nativo::numeroAutomaticoServidor(const QString& tipo) {
  // The NFS-e has no numbering at the server to ask about.
  if (tipo.compare(QLatin1String("NFSE"), Qt::CaseInsensitive) == 0) return {};
  return cupomServidor().obterNumeroAutomatico(tipo);
}

void TF_eDoc_Nativo::nomeImpressoraManager(QString&) const {}

double TF_eDoc_Nativo::categoriaPedidoCupom(double id_cupom) {
  return Valor(QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"),
               {{"ID_CUPOM", Variant(id_cupom)}})
      .AsFloat();
}
