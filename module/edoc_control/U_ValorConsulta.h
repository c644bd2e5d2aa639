#pragma once
// The first column of the first row of a statement (Null without a row), the one lookup the
// e-document units each ran on their own connection.
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/data/DBTables.h"
#include "platform/rtl/Variant.h"

namespace edoc::consulta {

// How a parameter the statement lacks is taken: ParamByName raises, FindParam leaves it out.
enum class Ausente { Recusa, Ignora };

template <class Lista>
Variant PrimeiroValor(const QString& banco, const QString& sql, const Lista& params, Ausente ausente) {
  TQuery q;
  q.SetDatabaseName(banco);
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params) {
    if (ausente == Ausente::Recusa) {
      q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
    } else if (TParam* p = q.Params().FindParam(QString::fromLatin1(nome))) {
      p->SetValue(valor);
    }
  }
  q.Open();
  return q.IsEmpty() ? Null() : q.Fields()[0]->Value();
}

inline Variant PrimeiroValor(const QString& banco, const QString& sql,
                             std::initializer_list<std::pair<const char*, Variant>> params, Ausente ausente) {
  return PrimeiroValor<std::initializer_list<std::pair<const char*, Variant>>>(banco, sql, params, ausente);
}

}  // namespace edoc::consulta
