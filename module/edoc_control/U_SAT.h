#pragma once
// The client of a point of sale's fiscal-manager service, which drives its SAT device: one
// coupon of TAVRO_PDV.CUPOM built as TX2, sent, consulted, cancelled and printed, its outcome
// written on the coupon row. The holder form TF_SAT (F_SAT) carries the queries and the HTTP
// client; it is never shown. The answer readers are free of the form (namespace sat).
#include <QString>

#include <chrono>
#include <memory>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"

class TDataSet;
class TQuery;
class TStringList;

namespace edoc {
class TClienteEdoc;
}

// The service does not know the coupon.
class TRegistroNaoEncontrado : public Exception {
 public:
  using Exception::Exception;
};

namespace sat {

// What one answer of the service says; the readers fill the fields they read.
struct TRespostaSAT {
  QString protocolo, chave, stat, descricao, numeroCupom, dataEmissao, horaEmissao;
};

// Each reader first requires the delimiter in the answer.
TRespostaSAT LerRetornoEnvioSAT(const QString& resposta, const QString& delimitador);
TRespostaSAT LerRetornoCancelamentoSAT(const QString& resposta, const QString& delimitador);
// The emission date comes as yyyy-mm-dd (or yyyymmdd) and is kept as dd/mm/yyyy; the time as
// "HH:MM:SS" or "HHMMSS" and is kept as HH:MM:SS.
TRespostaSAT LerRetornoConsultaSAT(const QString& resposta, const QString& delimitador);
// Raises " " + the answer less its first two fields when it holds "EXCEPTION" in any case.
void VerificarExcecaoSAT(const QString& resposta, const QString& delimitador);
// Time-outs of the clients made from now on; zero keeps the net layer's own.
void DefinirTempoLimite(std::chrono::milliseconds conexao, std::chrono::milliseconds total);

// The text joined to the emission date of a consultation, as the coupon row stores it.
QString DataHoraEmissao(const TRespostaSAT& r);

}  // namespace sat

class TF_SAT : public TForm {
 public:
  explicit TF_SAT(TComponent* AOwner = nullptr);
  ~TF_SAT() override;

  // The coupon's SAT settings on the point-of-sale connection, and the same on "Data_Base".
  TQuery *Q_PDV_CUPOM, *Q_PDV_CUPOM_DBE, *Q_PARAMETRO_PDV;
  TQuery *Q_TagsSAT, *Q_TagsSatItem, *Q_TagsRecebCupom;
  std::unique_ptr<edoc::TClienteEdoc> IdHTTP1;

  // Appends the current row as TX2 field lines, up to the column FIM.
  void GerarTags(TStringList& arquivo, TDataSet& Q_Tags);
  static QString ReplaceCaracteres(const QString& value);

 private:
  std::unique_ptr<TQuery> queries_[6];
};

extern TF_SAT* F_SAT;

class TSAT {
 public:
  TSAT(double id_cupom, TTipoConexao tipoConexao);
  explicit TSAT(double sequencialPDV);
  ~TSAT();  // Destroy: closes F_SAT's queries and frees it
  TSAT(const TSAT&) = delete;
  TSAT& operator=(const TSAT&) = delete;

  TRetornoManager enviarCFESat(TNFCe& rCFe, TDataSet& q_Parametros);
  TRetornoManager ConsultarCFeSAT();
  TRetornoManager CancelarCFESAT(const QString& Chave_Acesso, const QString& justificativa);
  QString ImprimirCFE(const QString& chaveAcesso);
  void GerarTX2Sat(TNFCe& rCFe, TDataSet& q_Parametros);

  const QString& chave() const { return FChave; }
  const QString& descricao() const { return FDescricao; }
  const QString& numeroCupom() const { return FNumeroCupom; }
  const QString& protocolo() const { return FProtocolo; }
  const QString& delimitador() const { return FDelimitador; }
  const QString& Stat() const { return FStat; }
  const QString& NomeImpressora() const { return FNomeImpressora; }
  const QString& Serie() const { return FSerie; }

 private:
  void ConfigurarCliente(TDataSet& q);
  QString Base() const;
  void GravarTX2Cupom(const QString& texto);
  void AtualizarSituacaoCupom(const QString& situacao);

  QString FIdCupom, FIpSat, FPortaSat, FNumeroCupom, FDelimitador, FNomeImpressora, FSerie, FFormaImpressao;
  double FSequencialPDV = 0;
  QString FChave, FProtocolo, FStat, FDescricao, FNumeroCupomConsulta, FDataEmissao, FHoraEmissao;
};
