/*
 * Opens a connection object under a numbered alias and lets queries reach it through that alias.
 * Both constructors go through Abrir, which chooses between lending the main session's handle and
 * opening a second session, and enables the role where one is needed, before they run their own
 * session settings. Valor and Executa build a short-lived TQuery per call, while Grava decides
 * whether a group of writes needs autonomous work. The choice is kept in separada_, which the
 * destructor reads too.
 */
#include "module/integrations/console/ConexaoIntegracao.h"

#include <QRegularExpression>

#include "module/framework/U_DataModule_Library.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Autonomo.h"
#include "platform/sqlengine/Engine.h"

namespace integracoes {

namespace {

// Shared by both constructors, so aliases differ even when the same name is asked for twice: the
// first connection gets suffix _1, the next _2.
int proximaConexao = 0;

// The role password goes into the statement text: a plain Oracle word only (as the main
// connection's role step accepts it).
bool SenhaValida(const QString& senha) {
  static const QRegularExpression kPalavra(QStringLiteral("^[A-Za-z0-9_$#]+$"));
  return kPalavra.match(senha).hasMatch();
}

// Binds by name, so each name in the list has to be a parameter of the statement already set in
// the query.
void LigaConexaoIntegracao(TQuery& q, Parametros params) {
  for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
}

}  // namespace

TConexaoIntegracao::TConexaoIntegracao(bool copiaEmpresa, bool ajustaNls) {
  alias_ = QStringLiteral("Integracoes_%1").arg(++proximaConexao);
  Abrir(false, copiaEmpresa, {});
  if (ajustaNls) Executa(QStringLiteral("BEGIN TAVRO.SET_NLS_PARAMETERS; END;"));
}

// The settings run only after Abrir returns, since Executa needs the alias to lead to a usable
// session.
TConexaoIntegracao::TConexaoIntegracao(const QString& nome, const QStringList& ajustes) {
  alias_ = nome + QStringLiteral("_%1").arg(++proximaConexao);
  Abrir(true, true, ajustes);
  Executa(QStringLiteral("BEGIN TAVRO.SET_NLS_PARAMETERS; END;"));
  // The shared main session keeps the company the host gave it.
  if (separada_) {
    bool ok = false;
    const int empresa = database_->Params().Values(QStringLiteral("DEFAULT COMPANY")).trimmed().toInt(&ok);
    Executa(QStringLiteral("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:EMPRESA); END;"), {{"EMPRESA", Variant(ok ? empresa : 1)}});
  }
}

void TConexaoIntegracao::Abrir(bool copiaTudo, bool copiaEmpresa, const QStringList& ajustes) {
  if (!DataModule_Library || !DataModule_Library->Database1)
    throw EDatabaseError(QStringLiteral("Não foi possível conectar ao banco de dados."));
  TDatabase& principal = *DataModule_Library->Database1;
  database_ = std::make_unique<TDatabase>();
  database_->SetDatabaseName(alias_);
  const QString servidor = principal.Params().Values(QStringLiteral("SERVER NAME"));
  // A main connection that is not open has no session to lend, so it leads to a separate
  // connection even without the "odbc:" prefix.
  separada_ = servidor.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive) || !principal.Connected();
  if (!separada_) {
    // The embedded engine has one writer per file: the main session serves, its writes apart.
    database_->SetHandle(principal.Connection());
  } else {
    TStringList& p = database_->Params();
    if (copiaTudo) {
      p.SetText(principal.Params().Text());
      // Applied after the whole list was copied, so an adjustment replaces the main connection's
      // value of the same name. The split is at the first "=", so "A=b=c" sets A to "b=c".
      for (const QString& a : ajustes) {
        const auto igual = a.indexOf(QLatin1Char('='));
        p.SetValues(a.left(igual), a.mid(igual + 1));
      }
    } else {
      for (const char* nome : {"SERVER NAME", "USER NAME", "PASSWORD", "ROLE PASSWORD"})
        p.SetValues(QString::fromLatin1(nome), principal.Params().Values(QString::fromLatin1(nome)));
      if (copiaEmpresa)
        p.SetValues(QStringLiteral("DEFAULT COMPANY"), principal.Params().Values(QStringLiteral("DEFAULT COMPANY")));
    }
    database_->Open();
    if (sqlengine::Connection* c = database_->Connection()) c->setSecretBinds({"SENHA", "PASSWORD", "ACCESS_TOKEN"});
  }
  // The main session shared on the embedded engine has the role the host gave it; it is
  // enabled again when a role password is configured, and always on a connection of its own.
  if (separada_ || !SenhaPapelAplicacao(principal).isEmpty()) Papel();
}

TConexaoIntegracao::~TConexaoIntegracao() {
  // The shared session belongs to the main TDatabase. The borrowed handle is let go here, before
  // the member database_ is destroyed.
  if (!separada_) database_->SetHandle(nullptr);
}

// The password is checked before it is joined to the statement. An empty one fails the check too,
// so a separate connection cannot be built without a role password.
void TConexaoIntegracao::Papel() {
  const QString senha = SenhaPapelAplicacao(*DataModule_Library->Database1);
  if (!SenhaValida(senha))
    throw EDatabaseError(QStringLiteral(
        "A senha do papel TAVRO_USER não está configurada ou é inválida (parâmetro ROLE PASSWORD "
        "da conexão ou variável TAVRO_ROLE_PASSWORD)."));
  try {
    Executa(QStringLiteral("SET ROLE TAVRO_USER IDENTIFIED BY ") + senha);
  } catch (const std::exception& e) {
    QString texto = QString::fromUtf8(e.what());
    // The error text may quote the statement, which holds the password, so it is masked before the
    // message travels on.
    texto.replace(senha, QStringLiteral("********"));
    throw EDatabaseError(texto);
  }
}

void TConexaoIntegracao::Grava(const std::function<void()>& escrita) {
  sqlengine::Connection* c = database_->Connection();
  // Without a session handle there is nothing to run autonomous work on, so the writes are simply
  // called.
  if (separada_ || !c) return escrita();  // its own server session commits by itself
  sqlengine::autonomous(*c, escrita);
}

Variant TConexaoIntegracao::Valor(const QString& sql, Parametros params) {
  TQuery q;
  q.SetDatabaseName(alias_);
  q.SQL().SetText(sql);
  LigaConexaoIntegracao(q, params);
  q.Open();
  return q.Eof() ? Null() : q.Fields()[0]->Value();
}

void TConexaoIntegracao::Executa(const QString& sql, Parametros params) {
  TQuery q;
  q.SetDatabaseName(alias_);
  q.SQL().SetText(sql);
  LigaConexaoIntegracao(q, params);
  q.ExecSQL();
}

// The name becomes part of the SELECT, as an identifier cannot be a bind parameter; hence the
// pattern check first. "tavro_mat.sq_integracao_log" passes, while "a.b.c" or a name starting with
// a digit raises.
double Sequence(const QString& alias, const QString& nome) {
  const QString n = nome.trimmed();
  const QString erro = QStringLiteral("Sequence ") + n + QStringLiteral(" não existe!");
  static const QRegularExpression kNome(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z][A-Za-z0-9_$#]*)?$"));
  if (!kNome.match(n).hasMatch()) throw Exception(erro);
  try {
    TQuery q;
    q.SetDatabaseName(alias);
    q.SQL().SetText(QStringLiteral("SELECT ") + n + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
    q.Open();
    return q.FieldByName(QStringLiteral("SEQUENCIAL"))->AsFloat();
  } catch (const std::exception&) {
    throw Exception(erro);
  }
}

QString CaIntegracoes() { return qEnvironmentVariable("TAVRO_INTEGRACOES_CA"); }

}  // namespace integracoes
