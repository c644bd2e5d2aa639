#pragma once
// The own database connection of an integration module, copied from the main connection of
// the shared data module. Over an ODBC data source it is a second server connection; on the
// embedded engine it is the main file's own session, and its writes run as autonomous work,
// so a log row neither waits on the main transaction nor goes when that one rolls back.
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/rtl/Variant.h"

class TDatabase;

namespace integracoes {

using Parametros = std::initializer_list<std::pair<const char*, Variant>>;

class TConexaoIntegracao {
public:
  // Copies "SERVER NAME", "USER NAME" and "PASSWORD" (and "DEFAULT COMPANY" when asked), then
  // enables the application role (and the session's NLS settings when asked). Without the
  // shared data module: "Não foi possível conectar ao banco de dados.".
  TConexaoIntegracao(bool copiaEmpresa, bool ajustaNls);
  // A connection named `nome` with the main connection's whole parameter list, the
  // Name=Value `ajustes` over it, the role, the session's NLS settings and, on a connection of
  // its own, the company of "DEFAULT COMPANY" (1 when missing or not a number).
  TConexaoIntegracao(const QString& nome, const QStringList& ajustes);
  ~TConexaoIntegracao();
  TConexaoIntegracao(const TConexaoIntegracao&) = delete;
  TConexaoIntegracao& operator=(const TConexaoIntegracao&) = delete;

  const QString& Alias() const noexcept { return alias_; }  // DatabaseName of its queries
  TDatabase& Database() { return *database_; }
  // True when it is a connection of its own to the server (ODBC), not the main session.
  bool Separada() const noexcept { return separada_; }

  // Runs the writes of one call: committed by themselves, kept whatever the main connection's
  // transaction does afterwards; a failure takes them back and raises again.
  void Grava(const std::function<void()>& escrita);

  // One value (first column of the first row; Null when none) and one statement on this connection.
  Variant Valor(const QString& sql, Parametros params = {});
  void Executa(const QString& sql, Parametros params = {});

private:
  void Papel();
  void Abrir(bool copiaTudo, bool copiaEmpresa, const QStringList& ajustes);
  QString alias_;
  std::unique_ptr<TDatabase> database_;
  bool separada_ = false;
};

// The next value of a named sequence, on the connection of `alias`. Only a sequence name
// (optionally with its schema) is accepted; anything else, and any failure, raises
// "Sequence " + the trimmed name + " não existe!".
double Sequence(const QString& alias, const QString& nome);

// The CA file every integration trusts (the setting TAVRO_INTEGRACOES_CA); empty for the system's.
QString CaIntegracoes();

}  // namespace integracoes
