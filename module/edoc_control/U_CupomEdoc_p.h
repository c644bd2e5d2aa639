#pragma once
// What the coupon units share: statements on the point-of-sale connection, the kind's word and
// path, the coupon queries and the failed cancellation.
#include <initializer_list>
#include <utility>

#include <QString>

#include "module/edoc_control/U_CupomEdoc.h"
#include "module/framework/U_Global_Library.h"

class Variant;
class TDataSet;
class TDatabase;

namespace edoc::cupomdb {
using Parametros = std::initializer_list<std::pair<const char*, Variant>>;
extern const QString kSeparador;
extern const QString kCamposConsulta;
// The first column of the first row (Null without a row), on `banco`.
Variant Valor(const QString& sql, Parametros params, const QString& banco = kConexaoPontoVenda);
void Executa(const QString& sql, Parametros params, const QString& banco = kConexaoPontoVenda);
// Executa whose failure names the step before the database's own text.
void Escreve(const QString& erro, const QString& sql, Parametros params);
// A column of the current row as text; empty when the query is closed or empty.
QString Campo(const TDataSet* q, const char* nome);
// "NFCe" or "NFe"; the server's path of the kind ("nfce/" or "nfe/").
QString Palavra(TTipoEnvioNFCe tipo);
QString Caminho(TTipoEnvioNFCe tipo);
// Q_NFCe and Q_Cancelamento_NFCe opened for the coupon on the point-of-sale connection.
void AbrirNFCe(TQuery& q, double id);
void AbrirCancelamentoNFCe(TQuery& q, double id);
}  // namespace edoc::cupomdb
