#pragma once
// Small routines the manager's units share: a row's text, an error's message, the
// environment's name, one anonymous block or one value on the main connection.
#include <QString>

#include <utility>
#include <vector>

#include "platform/data/DBTables.h"
#include "platform/ui/DBGrids.h"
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

// Each ticked row the grid shows (a filtered grid hides some), made current in turn; the grid
// stays still meanwhile and the current row comes back at the end.
template <class F>
void ParaCadaMarcadaVisivel(TQuery* q, TDBGrid* g, F&& f) {
  if (!q->Active()) return;
  const int atual = q->RecNo();
  std::vector<int> mostradas;
  for (int i = 1; i <= q->RecordCount(); ++i)
    if (g->RowShown(i)) mostradas.push_back(i);
  q->DisableControls();
  struct Reabilita {
    TQuery* q;
    ~Reabilita() { q->EnableControls(); }
  } reabilita{q};
  for (int i : mostradas) {
    q->SetRecNo(i);
    if (q->FieldByName(QStringLiteral("SEL"))->AsString() == QLatin1String("1")) f();
  }
  if (atual > 0) q->SetRecNo(atual);
}

}  // namespace nativo::comum
