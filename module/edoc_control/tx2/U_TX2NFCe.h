#pragma once
// The TX2 of a point-of-sale coupon (an NFC-e, or the coupon sent as an NF-e), from the rows
// of its tag queries: header, totals, items, payments with the intermediary, the printer and
// the e-mail lines.
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/tx2/U_TX2.h"
#include "platform/rtl/DateTime.h"

namespace edoc::tx2 {

// What the point of sale's parameter row gives the builder.
struct TParametrosCupom {
  QString versaoNFCe, versaoNFe;  // VERSAO_XML_NFCE, VERSAO_XML
  QString formaImpressao;         // E, P or L
  QString impressora;             // NFCE_IMPRESSORA
};

// The rows the builder reads; each tag row ends with the coupon id.
class TFonteNFCe {
 public:
  virtual ~TFonteNFCe() = default;
  virtual TParametrosCupom parametros() = 0;
  // The environment's text (the status label's, else the server's status answer); may be empty.
  virtual QString ambiente() = 0;
  virtual int empresa(double idCupom) = 0;
  virtual QString modelo(double idCupom) = 0;
  virtual bool existeCST900(double idCupom) = 0;
  // PTIPO_ENVIO "NFCE" or "NFE"; `ambiente` one letter.
  virtual TLinhas cabecalho(double idCupom, const QString& tipoEnvio, const QString& ambiente, int empresa,
                            const QString& modelo) = 0;
  virtual TLinhas totais(double idCupom, bool existeCST900) = 0;
  virtual TLinhas itens(double idCupom, bool versao3, const QString& ambiente, int empresa, const QString& modelo) = 0;
  virtual TLinhas pagamentos(double idCupom, const QString& enviouB25c, const QString& cnpjIntermediador, int empresa,
                             const QString& modelo, const QString& ambiente) = 0;
  virtual TLinhas parteYB(const QString& enviouB25c, const QString& cnpjIntermediador, const QString& perfil) = 0;
  virtual TLinhas extra(double idCupom) = 0;
  virtual int categoria(double idCupom) = 0;
  virtual QString cnpjIntermediador(int categoria) = 0;
  virtual QString perfil(int categoria) = 0;
  virtual TDateTime vigencia(const QString& nota, int empresa, const QString& modelo, const QString& ambiente,
                             double versao) = 0;
  virtual TDateTime dataServidor() = 0;
  virtual TDateTime hoje() = 0;  // the workstation's
  virtual QString email(double idCupom) = 0;
  // A line of the manager's progress log (red: an error).
  virtual void log(const QString& texto, bool vermelho) = 0;
};

// The header's environment letter: the text's P or H, else P.
QString letraCupom(const QString& ambiente);

// The coupon's lines from "INCLUIR" to "SALVAR" (and the 3.10 change after it). Raises for a
// coupon the header does not find; aborts silently (after its red line) for a payment code 16
// to 19 before the technical note's date.
QStringList gerarNFCe(double idCupom, TTipoEnvioNFCe tipo, TFonteNFCe& fonte);
void gerarItensNFCe(QStringList& lista, double idCupom, TTipoEnvioNFCe tipo, const QString& ambiente, TFonteNFCe& fonte);
void gerarPagamentosNFCe(QStringList& lista, double idCupom, TFonteNFCe& fonte);
void gerarEmailNFCe(QStringList& lista, const QString& email, TTipoEnvioNFCe tipo);

}  // namespace edoc::tx2
