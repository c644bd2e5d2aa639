#pragma once
// What the slip form's sources share: queries on "Data_Base" and the duplicate report's SQL.
#include <QString>
#include <memory>

#include "platform/data/DBTables.h"

class TDatabase;
class TQuery;

namespace boleto_p {
std::unique_ptr<TQuery> Consulta(const QString& sql);
TDatabase& Banco();
// An empty text is bound as Null.
void Liga(TQuery& q, const QString& nome, const QString& valor);
// A column of the current row; an empty number column counts as 0, as the slip object's
// fields start.
inline const TField& F(TQuery& q, const char* nome) { return *q.FieldByName(QString::fromLatin1(nome)); }
inline QString S(TQuery& q, const char* nome) { return F(q, nome).AsString(); }
inline double N(TQuery& q, const char* nome) {
  const TField& f = F(q, nome);
  return f.IsNull() ? 0 : f.AsFloat();
}
inline int I(TQuery& q, const char* nome) {
  const TField& f = F(q, nome);
  return f.IsNull() ? 0 : f.AsInteger();
}
inline bool Nulo(TQuery& q, const char* nome) { return F(q, nome).IsNull(); }
// The missing addresses of a slip e-mail were already reported in this form's life.
extern bool EmailSemEnderecoAvisado;
}  // namespace boleto_p

// The invoices of key 8 with their titles, for the duplicate report.
const QString& SqlDuplicata();
// The e-mail data of a title of a company that e-mails its slips, and an entity's finance
// addresses.
const QString& SqlDadosEmailBoleto();
const QString& SqlEntidadeEmailBoleto();
