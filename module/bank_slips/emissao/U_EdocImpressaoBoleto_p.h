#pragma once
// What the slip form's sources share: queries on "Data_Base" and the duplicate report's SQL.
#include <QString>
#include <memory>

class TDatabase;
class TQuery;

namespace boleto_p {
std::unique_ptr<TQuery> Consulta(const QString& sql);
TDatabase& Banco();
// An empty text is bound as Null.
void Liga(TQuery& q, const QString& nome, const QString& valor);
}  // namespace boleto_p

// The invoices of key 8 with their titles, for the duplicate report.
const QString& SqlDuplicata();
