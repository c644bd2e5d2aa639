#pragma once
// What the coupon units of the document-server manager share: statements on the
// point-of-sale connection, the coupon's log lines and the send of one coupon.
#include <initializer_list>
#include <utility>

#include <QString>

#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Global_Library.h"
#include "platform/ui/Graphics.h"

class Variant;
class TRichEdit;
class TQuery;
class TDatabase;

namespace edoccupom {
using Parametros = std::initializer_list<std::pair<const char*, Variant>>;
extern const QString kSeparador;
// The first column of the first row (Null without a row), on `banco`.
Variant Valor(const QString& sql, Parametros params, const QString& banco = kConexaoPontoVenda);
void Executa(const QString& sql, Parametros params, const QString& banco = kConexaoPontoVenda);
// Executa whose failure names the step before the database's own text.
void Escreve(const QString& erro, const QString& sql, Parametros params);
// "NFCe" or "NFe"; the server's path of the kind ("nfce/" or "nfe/").
QString Palavra(TTipoEnvioNFCe tipo);
QString Caminho(TTipoEnvioNFCe tipo);
// A column of the point of sale's parameter row.
QString Parametro(TF_eDoc& f, const char* coluna);
// One coloured line through the coupon log (id 0: the tape only); the tape back to black.
void Linha(TF_eDoc& f, TRichEdit* fita, double id, const QString& texto, TColor cor = clBlack);
// Q_NFCe and Q_Cancelamento_NFCe opened for the coupon on the point-of-sale connection.
void AbrirNFCe(TQuery& q, double id);
void AbrirCancelamentoNFCe(TQuery& q, double id);
// A failed cancellation: the error box, the transaction opened for it rolled back, the red line.
void FalhaCancelamento(TF_eDoc& f, TRichEdit* fita, double id, const QString& mensagem, TDatabase* pdv, bool abriu);
// The send of one coupon as an NFC-e (teNFCE) or an NF-e; never raises.
void EnviarLote(TF_eDoc& f, TRichEdit* fita, const TF_eDoc::TFormaEmissao& forma, TRetornoManager& r, TTipoEnvioNFCe tipo,
                double id);
}  // namespace edoccupom
