#pragma once
// Small routines the manager's units share: a row's text, an error's message, the
// environment's name, one anonymous block or one value on the main connection.
#include <QString>

#include <utility>
#include <vector>

#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "module/edoc_control/U_ValorConsulta.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_Utilitarios.h"
#include "platform/vendor/Componentes.h"

namespace nativo::comum {

using edoctela::kIdentificadorNotasEntrada;

// A column of the current row as text; empty when the query is closed or empty.
inline QString CampoNativo(const TDataSet* q, const char* nome) {
  if (!q || !q->Active() || q->IsEmpty()) return {};
  const TField* f = q->FindField(QString::fromLatin1(nome));
  return f ? f->AsString() : QString();
}

inline QString TextoAmbiente(vendor::TAmbienteDFe a) {
  return a == vendor::TAmbienteDFe::akProducao ? QStringLiteral("Produção") : QStringLiteral("Homologação");
}

inline void Reabrir(TQuery* q) {
  q->Close();
  q->Open();
}

inline bool Vazia(const TQuery* q) { return !q || !q->Active() || q->IsEmpty(); }

inline QString Texto(const TDataSet* q, const char* campo) {
  const TField* f = q ? q->FindField(QString::fromLatin1(campo)) : nullptr;
  return f && !f->IsNull() ? f->AsString() : QString();
}

inline QString Mensagem(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

using Parametros = std::vector<std::pair<const char*, Variant>>;

// One anonymous block with its parameters; a failure is raised as the prefix, a carriage
// return and the database's message (the message alone without a prefix).
inline void Executar(const QString& prefixo, const QString& bloco, const Parametros& params) {
  try {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(bloco);
    for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
    q.ExecSQL();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(prefixo.isEmpty() ? Mensagem(e) : prefixo + u'\r' + Mensagem(e));
  }
}

// The first column of the first row; Null without a row.
inline Variant Valor(const QString& sql, const Parametros& params) {
  return edoc::consulta::PrimeiroValor(QStringLiteral("Data_Base"), sql, params, edoc::consulta::Ausente::Recusa);
}

// A file name from an access key: its digits only, so no key can reach another folder.
inline QString NomeDaChave(const QString& chave) {
  QString r;
  for (QChar c : chave)
    if (c.isDigit()) r += c;
  return r;
}

}  // namespace nativo::comum
