#pragma once
// Records of the Central Bank's PIX API that a receiver's client sends and reads: the
// location (/loc), the problem report of a failed call, the immediate charge (/cob) and the
// due charge (/cobv). Writers give compact JSON; readers take what the answer holds and
// return false for a body that is not a JSON object of that shape, leaving the record clear.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace pix {

enum TACBrPIXTipoCobranca { tcoNenhuma, tcoCob, tcoCobV };
enum TACBrPIXStatusCobranca {
  stcNENHUM, stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stcREMOVIDA_PELO_PSP
};
QString StatusCobrancaToString(TACBrPIXStatusCobranca s);
TACBrPIXStatusCobranca StringToStatusCobranca(const QString& s);

struct TACBrPIXViolacao {
  QString razao, propriedade, valor;
};

struct TACBrPIXProblema {
  QString type, title, detail, correlationId;
  int status = 0;
  std::vector<TACBrPIXViolacao> violacoes;
  void Clear() { *this = {}; }
  bool LerJson(const QByteArray& json);
  QByteArray AsJSON() const;
};

struct TACBrPIXLocation {
  TACBrPIXTipoCobranca tipoCob = tcoNenhuma;
  void Clear() { *this = {}; }
  QByteArray AsJSON() const;  // "{}" when nothing is set
};

struct TACBrPIXLocationCompleta {
  int64_t id = 0;
  QString location, txId;
  TACBrPIXTipoCobranca tipoCob = tcoNenhuma;
  TDateTime criacao;
  void Clear() { *this = {}; }
  bool LerJson(const QByteArray& json);
  QByteArray AsJSON() const;
};

struct TACBrPIXDevedor {
  QString cpf, cnpj, nome;
};

struct TACBrPIXPagamento {
  QString endToEndId, txid;
  double valor = 0;
  TDateTime horario;
};

// Immediate charge: what is asked (PUT /cob/{txid}) and what comes back.
struct TACBrPIXCobSolicitada {
  int expiracao = 0;  // seconds
  TACBrPIXDevedor devedor;
  double original = 0;
  bool modalidadeAlteracao = false;
  QString chave, solicitacaoPagador;
  void Clear() { *this = {}; }
  QByteArray AsJSON() const;
};

struct TACBrPIXCobCompleta : TACBrPIXCobSolicitada {
  QString txid, location, pixCopiaECola;
  int revisao = 0;
  TDateTime criacao;
  TACBrPIXStatusCobranca status = stcNENHUM;
  TACBrPIXLocationCompleta loc;
  std::vector<TACBrPIXPagamento> pix;
  void Clear() { *this = {}; }
  bool LerJson(const QByteArray& json);
  QByteArray AsJSON() const;
};

struct TACBrPIXModalidadeValor {
  int modalidade = 0;
  double valorPerc = 0;
};
struct TACBrPIXDescontoDataFixa {
  TDateTime data;
  double valorPerc = 0;
};

// Due charge: what is asked (PUT /cobv/{txid}), the revision (PATCH) and what comes back.
struct TACBrPIXCobVSolicitada {
  TDateTime dataDeVencimento;
  int validadeAposVencimento = 0;
  TACBrPIXDevedor devedor;
  double original = 0;
  TACBrPIXModalidadeValor multa, juros, desconto;
  std::vector<TACBrPIXDescontoDataFixa> descontosDataFixa;  // for discount modes 1 and 2
  QString chave, solicitacaoPagador;
  void Clear() { *this = {}; }
  QByteArray AsJSON() const;
};

struct TACBrPIXCobVRevisada {
  TACBrPIXStatusCobranca status = stcNENHUM;
  void Clear() { *this = {}; }
  QByteArray AsJSON() const;  // only what is set
};

struct TACBrPIXCobVGerada : TACBrPIXCobVSolicitada {
  QString txid, pixCopiaECola;
  int revisao = 0;
  TACBrPIXStatusCobranca status = stcNENHUM;
  TACBrPIXLocationCompleta loc;
  void Clear() { *this = {}; }
  bool LerJson(const QByteArray& json);
};

// The OAuth2 token answer of a client-credentials request.
struct TACBrPIXRespostaToken {
  QString access_token, refresh_token, token_type;
  int64_t expires_in = 0;  // seconds
  void Clear() { *this = {}; }
  bool LerJson(const QByteArray& json);
};

// Amounts as the API writes them: two decimals, point as separator.
QString ValorPix(double v);

}  // namespace pix
