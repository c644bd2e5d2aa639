/*
 * Gathers free routines of three kinds: lookups and calls into server packages, text and file
 * helpers, and tax calculations carried out by the server. The lookups take a query from
 * NovaQueryTAVRO, bind values by name, read the result and let the query die on return, whereas
 * AbreQuery leaves its query with the caller. Optional SQL blocks are switched by rewriting the
 * statement's text through TrocaBlocos. The changing state kept between calls is the audit flag,
 * which ArmaLogAuditoria must raise before either log writer records a line.
 */
#include "module/framework/U_TAVRO.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryFile>

#include <cstdio>

#include "platform/data/DBTables.h"
#include "platform/files/Folders.h"
#include "platform/files/PdfMerge.h"
#include "platform/files/Shell.h"
#include "platform/report/Extenso.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace {

const QString kDataBaseTAVRO = QStringLiteral("Data_Base");

// The version shown in the bank-slip approval warning.
const QString kVersaoSistema = QStringLiteral("1.0");

// Starts lowered, and ArmaLogAuditoria can only raise it, so nothing is logged before that call
// and logging stays armed until the process ends.
bool logAuditoriaArmado = false;

// A query on the shared connection, freed when the routine returns.
std::unique_ptr<TQuery> NovaQueryTAVRO(const QString& alias = kDataBaseTAVRO) {
  // The query works on the shared connection, so its statements take part in whatever transaction
  // is open there.
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(alias);
  return q;
}

// One pass of the optional-block switch over the whole text.
QString TrocaBlocos(QString s, const QString& nome, bool ativa) {
  const QString ativoAbre = QStringLiteral("/*") + nome + QStringLiteral("(I)*/");
  const QString ativoFecha = QStringLiteral("/*") + nome + QStringLiteral("(F)*/");
  const QString inativoAbre = QStringLiteral("/*") + nome + QStringLiteral("(R)");
  const QString inativoFecha = nome + QStringLiteral("(R)*/");
  // Only markers of the opposite state are searched for, so a block already in the wanted state is
  // left alone and its colons are not doubled a second time.
  const QString& procuraAbre = ativa ? inativoAbre : ativoAbre;
  const QString& procuraFecha = ativa ? inativoFecha : ativoFecha;
  const QString& escreveAbre = ativa ? ativoAbre : inativoAbre;
  const QString& escreveFecha = ativa ? ativoFecha : inativoFecha;

  // The closing marker is looked for after its opening one, and the search goes on after
  // the block just written, so a stray closing marker cannot make the loop run forever.
  qsizetype desde = 0;
  for (;;) {
    const qsizetype abre = s.indexOf(procuraAbre, desde);
    if (abre < 0) break;
    // The search starts past the whole opening marker because an inactive opening contains the
    // name and "(R)" too, which the closing marker begins with.
    const qsizetype fecha = s.indexOf(procuraFecha, abre + procuraAbre.size());
    if (fecha < 0) break;
    const qsizetype fim = fecha + procuraFecha.size();
    QString bloco = s.mid(abre, fim - abre);
    bloco.replace(procuraAbre, escreveAbre);
    bloco.replace(procuraFecha, escreveFecha);
    // Colons are doubled when a block goes off and halved when it comes back, so a round trip
    // restores the text: ":p" becomes "::p" and then ":p" again.
    if (ativa)
      bloco.replace(QStringLiteral("::"), QStringLiteral(":"));
    else
      bloco.replace(QStringLiteral(":"), QStringLiteral("::"));
    s = s.left(abre) + bloco + s.mid(fim);
    // Continues after the rewritten block, whose length may differ from the old one, so the
    // position is taken from the new text.
    desde = abre + bloco.size();
  }
  return s;
}


}  // namespace

// ---------------------------------------------------------------- lookups and configuration

Variant BuscaValorCampo(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                        const QString& Condicao, const Variant& Chave) {
  // Table, column and condition are joined into the statement because identifiers cannot be bound;
  // they must come from code and not from typed input. Only the key travels as a parameter.
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM ") + Tabela +
               QStringLiteral(" WHERE ") + CampoChave + QStringLiteral(" = :1"));
  // The parentheses keep an OR inside the condition from escaping the key test: "A = 1 OR B = 2"
  // still applies only to rows with the given key.
  if (!Condicao.isEmpty()) q->SQL().Add(QStringLiteral("AND (") + Condicao + QStringLiteral(")"));
  q->ParamByName(QStringLiteral("1")).SetAsString(VarToStr(Chave));  // Null gives "", which matches nothing
  q->Open();
  // Null stands both for no row and for a null column, so the caller cannot tell the two apart.
  // With several matching rows the first one fetched counts.
  if (q->IsEmpty()) return Null();
  return q->Fields()[0]->AsVariant();
}

std::unique_ptr<TParams> BuscaRegistro(const QString& Tabela, const QString& Campos,
                                       const QString& CampoChave, const QString& Condicao,
                                       const Variant& Chave) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("SELECT ") + Campos + QStringLiteral(" FROM ") + Tabela +
               QStringLiteral(" WHERE ") + CampoChave + QStringLiteral(" = :1"));
  if (!Condicao.isEmpty()) q->SQL().Add(QStringLiteral("AND (") + Condicao + QStringLiteral(")"));
  // The key is bound with its own variant type here, unlike BuscaValorCampo, which binds it as
  // text.
  q->ParamByName(QStringLiteral("1")).SetValue(Chave);
  q->Open();
  // No row gives a null pointer, so the caller must test the result before reading a parameter.
  if (q->IsEmpty()) return nullptr;
  auto params = std::make_unique<TParams>();
  for (int i = 0; i < q->FieldCount(); ++i) {
    TField* f = q->Fields()[i];
    // The row is copied into parameters named after the fields, so it outlives the query. Each
    // parameter is created with the field's type but receives the value as text, so what it holds
    // is the field's text form.
    TParam& p = params->CreateParam(f->DataType(), f->FieldName(), ptInputOutput);
    p.SetValue(Variant(f->AsString()));
  }
  return params;
}

Variant ValorConfiguracao(const QString& Coluna) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("SELECT ") + Coluna + QStringLiteral(" FROM TAVRO.CONFIG_TAVRO"));
  q->Open();
  if (q->IsEmpty()) return Null();
  // The column is read back under the name it was selected with, so Coluna must be a plain column
  // name and not an expression.
  return q->FieldByName(Coluna)->AsVariant();
}

Variant EmpresaAtual() {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual"));
  q->Open();
  // The function is a NUMBER: no company set reads as 0, as a numeric field's Null does.
  TField* empresa = q->FieldByName(QStringLiteral("EMPRESA"));
  // The result is an integer variant in both cases, so callers can compare it with 0 without
  // testing for Null first.
  return Variant(empresa->IsNull() ? 0 : empresa->AsInteger());
}

QString NomeEmpresa(double CodigoEmpresa) {
  // Zero or a negative code stands for all companies and is answered without touching the
  // database.
  if (CodigoEmpresa <= 0) return QStringLiteral("<Todas>");
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select RAZAO_SOCIAL NOME from TAVRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
  q->ParamByName(QStringLiteral("empresa")).SetAsFloat(CodigoEmpresa);
  q->Open();
  return AnsiUpperCase(q->FieldByName(QStringLiteral("NOME"))->AsString());
}

// Loads the picture of the company set in the database session, not of one given by the caller. No
// row, a column that is not a blob, a null blob and bytes QImage cannot read all end in a null
// pointer, which TRelatorioFrame::CarregaLogotipo takes as "keep the design picture".
std::unique_ptr<QImage> LogotipoEmpresa() {
  try {
    auto q = NovaQueryTAVRO();
    q->SQL().Add(QStringLiteral("SELECT LOGOTIPO FROM TAVRO_FIS.EMPRESA") +
                 QStringLiteral(" WHERE CODIGO_EMPRESA = TAVRO.PKG_TAVRO.GET_EMPRESA"));
    q->Open();
    if (q->IsEmpty()) return nullptr;
    auto* f = dynamic_cast<TBlobField*>(q->FieldByName(QStringLiteral("LOGOTIPO")));
    if (!f || f->IsNull()) return nullptr;
    auto image = std::make_unique<QImage>();
    if (!image->loadFromData(f->AsBytes())) return nullptr;
    return image;
  } catch (...) {
    return nullptr;  // a missing logo never stops a report
  }
}

QString NomeInstalacao() {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select UPPER(min(name)) NAME from TAVRO.parameters"));
  q->Open();
  return q->FieldByName(QStringLiteral("NAME"))->AsString();
}

QString UsuarioBanco() {
  auto q = NovaQueryTAVRO();
  // The alias is quoted because USER is a reserved word in Oracle and could not be a bare alias.
  q->SQL().Add(QStringLiteral("select user \"USER\" from dual"));
  q->Open();
  return q->FieldByName(QStringLiteral("USER"))->AsString();
}

int CodigoUsuarioBanco() {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select uid \"CODIGO_USER\" from dual"));
  q->Open();
  return q->FieldByName(QStringLiteral("CODIGO_USER"))->AsInteger();
}

QString RamoAtividadeEmpresa(double CodigoEmpresa) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("SELECT RAMO_ATIVIDADE FROM TAVRO_FIS.EMPRESA ") +
               QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA "));
  q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(CodigoEmpresa);
  q->Open();
  return q->FieldByName(QStringLiteral("RAMO_ATIVIDADE"))->AsString();
}

int EntidadeAtiva(double IdEntidade) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral(" select ativa ") + QStringLiteral("   from tavro_ven.entidade ") +
               QStringLiteral("  where id_entidade = :id_entidade "));
  q->ParamByName(QStringLiteral("id_entidade")).SetAsFloat(IdEntidade);
  q->Open();
  return q->FieldByName(QStringLiteral("ativa"))->AsInteger();
}

QString RegiaoCliente(double CodigoCliente) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("Select uf"));
  q->SQL().Add(QStringLiteral(" from Tavro_Fin.Cliente "));
  q->SQL().Add(QStringLiteral(" where codigo_cliente = :codigo_cliente "));
  q->ParamByName(QStringLiteral("codigo_cliente")).SetAsFloat(CodigoCliente);
  q->Open();
  const QString uf = q->FieldByName(QStringLiteral("uf"))->AsString();
  // A blank state ends the lookup with an empty text, since there is nothing to search the state
  // table with.
  if (Trim(uf).isEmpty()) return QString();
  // The same query object serves both steps, so it is closed and its text cleared before the
  // second statement is put together; uf was copied out beforehand because the field belongs to
  // the first result.
  q->Close();
  q->SQL().Clear();
  q->SQL().Add(QStringLiteral("Select codigo_regiao_uf "));
  q->SQL().Add(QStringLiteral("  from tavro_mat.estado "));
  q->SQL().Add(QStringLiteral(" where uf = :uf "));
  q->ParamByName(QStringLiteral("uf")).SetAsString(uf);
  q->Open();
  return q->FieldByName(QStringLiteral("codigo_regiao_uf"))->AsString();
}

int LiberacaoVencimento(const QString& NumeroTitulo, const QString& UsuarioLiberado,
                        double CodigoEmpresa, double CodigoFornecedor, TDateTime DataVencimento) {
  auto q = NovaQueryTAVRO();
  // The decision is made by the server function; this routine only passes the five values and
  // hands back its number unchanged.
  q->SQL().Add(QStringLiteral(
      "select tavro_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa, :codigo_fornecedor, "
      ":numero_titulo, :usuario_liberado, :data_vencimento) liberacao from tavro.dual"));
  q->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(CodigoEmpresa);
  q->ParamByName(QStringLiteral("codigo_fornecedor")).SetAsFloat(CodigoFornecedor);
  q->ParamByName(QStringLiteral("numero_titulo")).SetAsString(NumeroTitulo);
  q->ParamByName(QStringLiteral("usuario_liberado")).SetAsString(UsuarioLiberado);
  q->ParamByName(QStringLiteral("data_vencimento")).SetAsDateTime(DataVencimento);
  q->Open();
  return q->FieldByName(QStringLiteral("liberacao"))->AsInteger();
}

// ---------------------------------------------------------------- sequences and clock

double ProximaSequencia(const QString& NomeSequencia) {
  // The name is trimmed because it becomes part of the statement: a sequence cannot be bound as a
  // parameter.
  const QString nome = Trim(NomeSequencia);
  try {
    auto q = NovaQueryTAVRO();
    q->SQL().Add(QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
    q->Open();
    // Each call uses up a number, and a rollback does not give it back, so gaps are normal. A
    // double holds whole numbers exactly up to 2^53.
    return q->FieldByName(QStringLiteral("SEQUENCIAL"))->AsFloat();
  } catch (const std::exception&) {
    throw Exception(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
  }
}

TDateTime DataServidor() {
  auto q = NovaQueryTAVRO();
  // Takes the database server's clock, with its time part, so that workstations with differing
  // clocks agree on one time.
  q->SQL().Add(QStringLiteral("select sysdate \"Data\" from dual"));
  q->Open();
  return q->FieldByName(QStringLiteral("Data"))->AsDateTime();
}

// ---------------------------------------------------------------- IN-list work table

void LimpaClausulaIn(int Chave) {
  // Removes the rows of one key and leaves the lists under other keys alone. InsereClausulaIn only
  // adds, so a key that is used again has to be cleared here first, or the old values stay in the
  // list.
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave"));
  q->ParamByName(QStringLiteral("Chave")).SetAsInteger(Chave);
  q->ExecSQL();
}

void InsereClausulaIn(int Chave, const Variant& Valor) {
  QString coluna;
  // The variant's type picks the column that receives the value: 10 goes to NUMERO, a date to DATA
  // and "10" as text to CARACTER. The statement reading the list has to select the same column.
  switch (VarType(Valor)) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varByte:
      coluna = QStringLiteral("NUMERO ) ");
      break;
    case varDate:
      coluna = QStringLiteral("DATA )");
      break;
    case varString:
    case varUString:
      coluna = QStringLiteral("CARACTER ) ");
      break;
    default:
      // Null, empty and boolean variants end here too, before any query is made, so nothing is
      // inserted for them.
      throw Exception(QStringLiteral("Tipo de dado inválido!"));
  }
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , ") + coluna +
               QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
  q->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(Chave);
  // The value is bound as text whatever its type, so for NUMERO and DATA the database converts it
  // on insertion.
  q->ParamByName(QStringLiteral("DADOS")).SetAsString(VarToStr(Valor));
  q->ExecSQL();
}

// ---------------------------------------------------------------- audit and rights

void ArmaLogAuditoria() { logAuditoriaArmado = true; }
// Tells only whether the flag was raised; the log writers also look at the configuration and the
// user.
bool LogAuditoriaArmado() { return logAuditoriaArmado; }

namespace {
bool AuditoriaAtiva() {
  const Variant ativa = ValorConfiguracao(QStringLiteral("ativa_log_auditoria"));
  if (VarIsEmptyOrNull(ativa) || VarCompareValue(ativa, Variant(0)) != vrEqual) return false;
  // Sessions of this user are not audited. Oracle returns the user name in capitals unless it was
  // created quoted, so the exact comparison fits.
  if (UsuarioBanco() == QLatin1String("TAVRO")) return false;
  return logAuditoriaArmado;
}
}  // namespace

void GravaLogAuditoriaNaTransacao(const QString& Log, const QString& Acao, const QString& Form) {
  if (!AuditoriaAtiva()) return;
  // The line rides in the caller's transaction but never stops the work it records: a failed
  // insert goes back to its savepoint and the caller commits the rest.
  const auto executa = [](const QString& sql) {
    auto q = NovaQueryTAVRO();
    q->SQL().Add(sql);
    q->ExecSQL();
  };
  // The savepoint comes before the insert so that the handler has a point to return to. Using the
  // same name again later in the transaction moves the mark, so repeated calls do not pile up
  // savepoints.
  executa(QStringLiteral("SAVEPOINT LOG_AUDITORIA"));
  try {
    auto q = NovaQueryTAVRO();
    q->SQL().Add(QStringLiteral("insert into TAVRO.LOG_TAVRO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)"));
    q->SQL().Add(QStringLiteral("  values (USER, sysdate, :form, :action, :log)"));
    q->ParamByName(QStringLiteral("form")).SetAsString(Form);
    q->ParamByName(QStringLiteral("action")).SetAsString(Acao);
    q->ParamByName(QStringLiteral("log")).SetAsString(Log);
    q->ExecSQL();
  } catch (const Exception&) {
    // Only the work done since the savepoint is undone; the caller's earlier changes and its open
    // transaction remain.
    executa(QStringLiteral("ROLLBACK TO SAVEPOINT LOG_AUDITORIA"));
  }
}

void GravaLogAuditoria(QString& Log, const QString& Acao, const QString& Form) {
  if (!AuditoriaAtiva()) return;
  auto q = NovaQueryTAVRO();
  // The insert and its commit travel as one PL/SQL block, whose handler swallows a failed insert.
  // The commit ends the whole transaction of the connection, including changes the caller has
  // pending; a caller in the middle of its own transaction needs GravaLogAuditoriaNaTransacao
  // instead.
  q->SQL().Add(QStringLiteral("begin"));
  q->SQL().Add(QStringLiteral(" begin"));
  q->SQL().Add(QStringLiteral("  insert into TAVRO.LOG_TAVRO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)"));
  q->SQL().Add(QStringLiteral("    values (USER, sysdate, :form, :action, :log ); "));
  q->SQL().Add(QStringLiteral("  commit;"));
  q->SQL().Add(QStringLiteral(" EXCEPTION WHEN others THEN"));
  q->SQL().Add(QStringLiteral("   null;"));
  q->SQL().Add(QStringLiteral(" end;"));
  q->SQL().Add(QStringLiteral("end;"));
  q->ParamByName(QStringLiteral("form")).SetAsString(Form);
  q->ParamByName(QStringLiteral("action")).SetAsString(Acao);
  q->ParamByName(QStringLiteral("log")).SetAsString(Log);
  q->ExecSQL();
}

bool PermissaoFormulario(const QString& Acao, const QString& NomeForm) { return true; }

void VerificaPermissaoCTe() {
  auto q = NovaQueryTAVRO();
  // The nvl makes a flag that was never filled in count as 1, which permits; a stored 0 refuses.
  q->SQL().Add(QStringLiteral("Select nvl(cte_permitir_faturar,1) cte_permitir_faturar") +
               QStringLiteral("  from tavro_rh.funcionario") +
               QStringLiteral(" where username = TRIM(User) "));
  q->Open();
  if (q->FieldByName(QStringLiteral("cte_permitir_faturar"))->AsInteger() == 0) {
    MessageDlg(QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário "
                              "aba \"Permissões\" sub-aba \"CTe\". Por Favor Verifique!"),
               mtWarning, mbOK);
    // Abort raises the silent exception, so the caller's operation is unwound without a second
    // message; code after this call runs only for permitted users.
    Abort();
  }
}

bool BoletoHomologado(const QString& Conta, bool Avisa, double SequencialContaCorrente,
                      double IdEspecieCobranca) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select hb.versao_patch"));
  q->SQL().Add(QStringLiteral("    ,  nvl(hb.homologado,0)homologado"));
  q->SQL().Add(QStringLiteral("    ,  hb.chave_boleto"));
  q->SQL().Add(QStringLiteral("  from tavro_fin.homologacao_boleto hb"));
  q->SQL().Add(QStringLiteral(" where hb.id_especie_cobranca       = :id_especie_cobranca"));
  q->SQL().Add(QStringLiteral("   and hb.sequencial_conta_corrente = :sequencial_conta_corrente"));
  q->ParamByName(QStringLiteral("id_especie_cobranca")).SetAsFloat(IdEspecieCobranca);
  q->ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(SequencialContaCorrente);
  q->Open();
  if (!q->IsEmpty()) return true;
  if (Avisa) {
    // The collection kind is padded to five digits, so 12 shows as 00012.
    QString texto = QStringLiteral("ATENÇÃO: Não está homologada a impressão de boleto para a conta ") + Conta +
                    QStringLiteral(", espécie de cobrança ") + FormatFloat(QStringLiteral("00000"), IdEspecieCobranca) +
                    QStringLiteral(" #VERSAO_SISTEMA") +
                    QStringLiteral(" e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!");
    // The marker is replaced after the text is assembled, which puts the version between the
    // collection kind and the closing words.
    texto.replace(QStringLiteral("#VERSAO_SISTEMA"), QStringLiteral(" e versão do sistema  ") + kVersaoSistema);
    Application->MessageBox(texto, QStringLiteral(".:: Advertência ::."), MB_OK | MB_ICONWARNING);
  }
  return false;
}

bool IntegracaoConfigurada(const QString& NomeApi, const QString& NomeRecurso) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select 1"));
  q->SQL().Add(QStringLiteral(" from tavro_mat.integracao_api     ia"));
  q->SQL().Add(QStringLiteral(" ,    tavro_mat.integracao_recurso ir"));
  // The resource must match by its whole name and the API by any part of its name, both regardless
  // of case: "pix" finds an API called "Api Pix". An API without a URL does not count as
  // configured.
  q->SQL().Add(QStringLiteral("where upper(ir.nome_recurso) = upper(:NomeRecurso)"));
  q->SQL().Add(QStringLiteral("  and ir.id_integracao_api   = ia.id_integracao_api"));
  q->SQL().Add(QStringLiteral("  and upper(ia.nome)         like ('%'||upper(:nomeApi)||'%')"));
  q->SQL().Add(QStringLiteral("  and ia.url                 is not null"));
  q->ParamByName(QStringLiteral("nomeApi")).SetAsString(NomeApi);
  q->ParamByName(QStringLiteral("NomeRecurso")).SetAsString(NomeRecurso);
  q->Open();
  return !q->IsEmpty();
}

QString MensagemServidor(const QString& Mensagem) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select tavro.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual"));
  q->ParamByName(QStringLiteral("mensagem")).SetAsString(Mensagem);
  q->Open();
  const QString texto = q->FieldByName(QStringLiteral("mensagem"))->AsString();
  // When the server has no text for the message, or only blanks, the original is returned, so the
  // user is not left with an empty box.
  return Trim(texto).isEmpty() ? Mensagem : texto;
}

// ---------------------------------------------------------------- query utilities

TQuery* AbreQuery(std::unique_ptr<TQuery>& Query, const QString& SQL) {
  // Replacing the pointer frees the query it held before, so pointers from an earlier call become
  // invalid. The new query is stored before it is opened: if Open throws, the caller's pointer
  // already holds the unopened one.
  Query = NovaQueryTAVRO(QStringLiteral("data_base"));
  Query->SQL().Add(SQL);
  Query->Open();
  // The raw pointer is for convenience only; ownership stays with Query, and the caller must not
  // delete it.
  return Query.get();
}

void FechaQueries(std::initializer_list<TDataSet*> Queries) {
  // Null entries and closed datasets are skipped, so a form can pass all its queries whether or
  // not they were created or opened.
  for (TDataSet* q : Queries)
    if (q && q->Active()) q->Close();
}

void SubstituiTextoSQL(TQuery& Query, const QString& De, const QString& Para) {
  // QString::replace with an empty search text would insert the replacement around every
  // character.
  if (De.isEmpty()) return;
  TStringList& sql = Query.SQL();
  // Each line is treated by itself, so a text that spans a line break is not found.
  for (int i = 0; i < sql.Count(); ++i) {
    QString linha = sql[i];
    sql.SetStrings(i, linha.replace(De, Para));
  }
}

void AtivaCriteriosSQL(TQuery& Query, const QStringList& Nomes, bool Ativa) {
  // The whole text is taken at once, unlike in SubstituiTextoSQL, because a block may open on one
  // line and close on another.
  QString s = Query.SQL().Text();
  // Each name works on the result of the one before, and the query's SQL is set once at the end,
  // so the query never holds a half-switched statement.
  for (const QString& nome : Nomes) s = TrocaBlocos(s, nome, Ativa);
  Query.SQL().SetText(s);
}

bool DadosAlterados(TQuery* Query) {
  // A missing or closed query counts as unchanged, so callers need no test of their own.
  if (!Query || !Query->Active()) return false;
  const TDataSetState state = Query->State();
  // A row being inserted is the current row, also in an empty dataset.
  if (state != dsInsert && Query->IsEmpty()) return false;
  for (int i = 0; i < Query->FieldCount(); ++i) {
    TField* f = Query->Fields()[i];
    if (f->IsBlob()) {
      // Blobs are judged by their modified flag, which avoids comparing their contents as text.
      if (f->Modified()) return true;
    } else if (state == dsEdit) {
      // In an edit the values are compared as text, so a field changed and then set back counts as
      // unchanged, and so does a change between Null and an empty text.
      if (VarToStr(f->NewValue()) != VarToStr(f->OldValue())) return true;
    } else if (state == dsInsert) {
      // In an insert there is no old row to compare with, so a field holding a value counts as a
      // change, even if a default put it there.
      if (!f->IsNull()) return true;
    }
  }
  return false;
}

// ================================================================ text, file and shell routines

QString SubstituiTexto(const QString& Texto, const QString& De, const QString& Para) {
  // An empty search text returns the input unchanged, for the same reason as in SubstituiTextoSQL.
  if (De.isEmpty()) return Texto;
  QString s = Texto;
  return s.replace(De, Para, Qt::CaseSensitive);
}

QString TextoEmLinha(const QString& Texto) {
  TStringList linhas;
  linhas.SetText(Texto);
  QString s;
  // Each line is trimmed and followed by one blank, so " a " and "b" on two lines give "a b". A
  // blank line in between still adds its own blank: the result then has two.
  for (int i = 0; i < linhas.Count(); ++i) s += Trim(linhas[i]) + u' ';
  return Trim(s);
}

QString NomeMes(int Mes) {
  static const char* const kMeses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                       "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  // The test protects the table index below: 1 reads entry 0, "Janeiro", and 12 reads entry 11,
  // while 0 or 13 raises the exception.
  if (Mes < 1 || Mes > 12) throw Exception(QStringLiteral("Mês inválido: %1").arg(Mes));
  // The names hold accented letters, so they are decoded as UTF-8 and this source has to stay in
  // that encoding.
  return QString::fromUtf8(kMeses[Mes - 1]);
}

Variant IIf(const Variant& Condicao, const Variant& SeVerdadeiro, const Variant& SeFalso) {
  // This is an ordinary function, so both values are worked out before the choice; an expression
  // that is valid only when the condition holds cannot be passed here.
  return Condicao.AsBoolean() ? SeVerdadeiro : SeFalso;
}

QStringList SeparaTexto(const QString& Texto, const QString& Separador) {
  QString s = Texto;
  // Line breaks are dropped before splitting and do not separate: "a", a break and "b" become the
  // one part "ab".
  s.remove(QStringLiteral("\r\n")).remove(u'\r').remove(u'\n');
  if (s.isEmpty()) return {};
  QStringList partes;
  QString atual;
  for (QChar ch : s) {
    // Every character of Separador separates by itself, not the text as a whole. With ";," the
    // text "a;b,,c" gives "a", "b", an empty part and "c".
    if (Separador.contains(ch)) {
      partes << atual;
      atual.clear();
    } else {
      atual += ch;
    }
  }
  // The last part is added even when empty, so a text ending in a separator yields an empty last
  // part, and a text of n separators yields n + 1 parts.
  partes << atual;
  return partes;
}

QString ValorPorExtenso(double Valor) { return TExtenso().Texto(Valor); }

QString NomeArquivoValido(const QString& Texto) {
  static const QString kProibidos = QStringLiteral("\"*/:<>?\\|");
  QString s = Texto;
  // The replacement is one for one, so the length stays the same: "a/b:c" becomes "a-b-c". Slashes
  // are replaced too, so this takes a bare name and not a path.
  for (QChar& ch : s)
    if (kProibidos.contains(ch)) ch = u'-';
  return s;
}

QString NomeEstacao() {
  const QString cliente = qEnvironmentVariable("ClientName");
  const QString limpo = Trim(cliente);
  // The client name from the environment is refused when it is blank, one of the two fixed words,
  // shorter than four characters once trimmed, or holds a "?" or the character FF. "abc" is
  // therefore refused, and the host name is used.
  const bool recusado = limpo.isEmpty() || limpo == QLatin1String("Console") ||
                        limpo == QLatin1String("MS Sans Serif") || limpo.size() < 4 ||
                        cliente.contains(u'?') || cliente.contains(QChar(0x00FF));
  if (!recusado) return cliente.toUpper();
  // The fallback is cut to 15 characters, so hosts whose names differ only after that point get
  // the same station name.
  return QSysInfo::machineHostName().left(15).toUpper();
}

bool AbreArquivo(const QString& Arquivo) { return ShellOpen(Arquivo); }

bool ImprimeArquivo(const QString& Arquivo) { return ShellPrint(Arquivo); }

bool ExecutaElevado(const QString& Programa, const QString& Parametros) {
  // splitCommand breaks the parameters at blanks and keeps quoted parts together: a "b c" gives
  // two arguments. The callback keeps the windows alive during the run and answers false once the
  // application is closing.
  return ShellRunElevated(Programa, QProcess::splitCommand(Parametros), [] {
    Application->ProcessMessages();
    return !Application->Terminated();
  });
}

void RegistraDLL(const QString&, const QString& Dll, bool, bool Avisa) {
  // Here a library is registered by loading it: the loader resolves it and its dependencies.
  try {
    QLibrary biblioteca(Dll);
    if (!biblioteca.load()) return;
    biblioteca.unload();
    if (Avisa) MessageDlg(QStringLiteral("DLL %1 registrada com sucesso!").arg(Dll), mtInformation, mbOK);
  } catch (const std::exception& e) {
    // The application's own exception carries its message as a QString; for other types only
    // what() is available, read as UTF-8.
    const auto* x = dynamic_cast<const Exception*>(&e);
    MessageDlg(QStringLiteral("Atenção não foi possível registrar a DLL %1").arg(Dll) + u'\n' +
                   (x ? x->Message() : QString::fromUtf8(e.what())),
               mtError, mbOK);
  }
}

void RegistraPDFSplitMerge(bool Avisa) {
  // The folder is made first, and a failure is reported even when Avisa is false, since that flag
  // governs the success message alone.
  const QString pasta = PastaDadosComuns() + QStringLiteral("/Morvelin");
  if (!ForceDirectories(pasta)) {
    MessageDlg(QStringLiteral("Atenção não foi possível registrar a DLL %1").arg(PdfMergeLibrary()) + u'\n' +
                   QStringLiteral("Não foi possível criar a pasta ") + pasta,
               mtError, mbOK);
    return;
  }
  RegistraDLL({}, PdfMergeLibrary(), true, Avisa);
}

namespace {
QString SemBarraFinal(QString p) {
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  // A path of a single "/" is kept, so the root folder does not turn into an empty text;
  // "/var/lib//" becomes "/var/lib".
  return p;
}
}  // namespace

QString PastaSistema() { return QStringLiteral("/usr/lib"); }

QString PastaEspecial(int Pasta) { return SemBarraFinal(SpecialFolderPath(Pasta)); }

QString PastaDadosComuns() { return SemBarraFinal(SpecialFolderPath(SpecialFolder::CommonAppData)); }

bool DLLDisponivel(const QString& NomeDLL) {
  // The library is really loaded, so the test also fails when one of its dependencies is missing,
  // and its start-up code runs. The handle is given back right after, so a caller that needs the
  // library has to load it itself.
  QLibrary lib(NomeDLL);
  if (!lib.load()) return false;
  lib.unload();
  return true;
}

QString JuntaPDFs(const TStringList& Arquivos, const QString& NomeArquivo) {
  // Only the name, in the user's private folder; written to a new file and renamed into place,
  // so nothing planted under that name is written through.
  const QString nome = QFileInfo(NomeArquivo).fileName();
  if (nome.isEmpty()) throw Exception(QStringLiteral("Nome de arquivo inválido: ") + NomeArquivo);
  const QString pasta = PrivateTempDirectory();
  // Folder and name are joined without a separator, so PrivateTempDirectory has to return the
  // folder with its ending slash.
  const QString destino = pasta + nome;
  QString novo;
  {
    // The object serves only to reserve a unique name. Auto-removal is off because the file must
    // outlive this block, which closes it before the merge writes to it.
    QTemporaryFile f(pasta + QStringLiteral(".junta-XXXXXX.pdf"));
    f.setAutoRemove(false);
    if (!f.open()) throw Exception(QStringLiteral("Não foi possível criar um arquivo em ") + pasta);
    novo = f.fileName();
  }
  try {
    MergePdfFiles(Arquivos.ToQStringList(), novo);
  } catch (...) {
    // A failed merge leaves no partial file behind, and a result from an earlier call under the
    // final name is untouched; the error then goes on to the caller.
    QFile::remove(novo);
    throw;
  }
  // std::rename replaces an existing target, which QFile::rename refuses to do. Both names lie in
  // the same folder, so the move stays within one file system and a reader sees either the old
  // file or the complete new one.
  if (std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(destino).constData()) != 0) {
    QFile::remove(novo);
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + destino);
  }
  return destino;
}

namespace {

QString ChaveCifraInstalacao() {
  const QString chave = VarToStr(ValorConfiguracao(QStringLiteral("CHAVE_CIFRA_TEXTO")));
  // The length test also catches a key that is not set, because Null turns into an empty text.
  // Without it an empty key would reach the modulo in CifraTexto when the prefix is empty as well.
  if (chave.size() != 47)
    throw Exception(QStringLiteral("A chave de cifra da instalação (CHAVE_CIFRA_TEXTO) não está configurada."));
  return chave;
}

}  // namespace

QString CifraTexto(const QString& Modo, const QString& Texto, const QString& Prefixo) {
  // Any mode other than "E" or "D" gives an empty text before the key is read, so it raises no
  // error.
  if (Modo != QLatin1String("E") && Modo != QLatin1String("D")) return {};
  // The prefix becomes part of the key, so a text must be decoded with the same prefix it was
  // encoded with.
  const QString chave = Prefixo + ChaveCifraInstalacao();
  int k = 0;
  // Hands out the key's characters in turn and starts over at the end. Both directions use one
  // character per text character, which keeps them in step.
  auto proxima = [&] {
    const int c = chave[k].unicode();
    k = (k + 1) % int(chave.size());
    return c;
  };
  QString saida;
  if (Modo == QLatin1String("E")) {
    // A character 255 after a byte FF would come back as 0: such a seed is passed over, so
    // every text reads back as it was with the same decoding.
    const int primeira = int(QRandomGenerator::global()->bounded(256));
    for (int tentativa = 0; tentativa < 256; ++tentativa) {
      int p = (primeira + tentativa) % 256;
      // Every attempt begins again with the key's first character and a new output, since the one
      // before may have stopped halfway.
      k = 0;
      saida = IntToHex(p, 2);
      bool volta = true;
      for (QChar ch : Texto) {
        if (p == 255 && ch.unicode() == 255) {
          volta = false;
          break;
        }
        // Each output value depends on the one before it. With p = 10, the letter A (65) and a key
        // character of 49, the sum is 75 and 75 xor 49 is 122, written as 7A; 122 then serves as p
        // for the next character.
        const int v = ((p + ch.unicode()) % 255) ^ proxima();
        saida += IntToHex(v, 2);
        p = v;
      }
      if (volta) return saida;
    }
    throw Exception(QStringLiteral("O texto não pode ser cifrado."));
  }
  // The first two digits are the start value and carry no text, so an encoded empty text is just
  // these two digits. A pair that is not hexadecimal makes StrToInt raise an exception.
  int p = StrToInt(QStringLiteral("$") + Texto.mid(0, 2));
  for (qsizetype i = 2; i < Texto.size(); i += 2) {
    const int c = StrToInt(QStringLiteral("$") + Texto.mid(i, 2));
    const int d = c ^ proxima();
    // Undoes the sum modulo 255: with p = 10 and d = 75 the result is 65. If the sum had wrapped,
    // d is not above p and 255 is added back: p = 250 and 65 give 315, so d = 60, and 60 - 250 +
    // 255 is 65.
    saida += QChar(char16_t(p < d ? d - p : d - p + 255));
    // The next character was chained to the encoded value, not to the decoded one.
    p = c;
  }
  return saida;
}

// ================================================================ monophasic fuels and the tax reform

bool TributacaoMonofasica(const QString& CST) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select st.tributacao_monofasica from tavro_fis.situacao_tributaria st where "
                              "nvl(st.tributacao_monofasica,0) = 1 and st.codigo_situacao_tributaria = "
                              ":codigo_situacao_tributaria"));
  q->ParamByName(QStringLiteral("codigo_situacao_tributaria")).SetAsString(CST);
  q->Open();
  // The table has to mark the code as monophasic, and the code must also have at least three
  // characters, so a bare two-digit code gives false.
  if (q->IsEmpty() || CST.size() < 3) return false;
  // Only the last two digits are compared, the leading one being left aside: "061" gives 61 and is
  // accepted, "060" gives 60 and is not. Digits that are no number become 0, which is not in the
  // list.
  const int final = StrToIntDef(CST.right(2), 0);
  return final == 2 || final == 15 || final == 53 || final == 61;
}

int ProdutoTributacaoMonofasica(const QString& Tipo, double SequencialProduto) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select tavro_ven.pkg_produto_origem_combustivel.produto_tributacao_monofasica("
                              ":sequencial_produto, :tipo) tributacao_monofasica from tavro.dual"));
  q->ParamByName(QStringLiteral("sequencial_produto")).SetAsFloat(SequencialProduto);
  q->ParamByName(QStringLiteral("tipo")).SetAsString(Tipo);
  q->Open();
  // No row reads as 0; otherwise the package function's number is returned as it is.
  return q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("tributacao_monofasica"))->AsInteger();
}

QString UnidadeTributavelProduto(double SequencialProduto) {
  auto q = NovaQueryTAVRO();
  q->SQL().Add(QStringLiteral("select cf.unidade_tributavel from tavro_ven.produto p inner join "
                              "tavro_fis.classificacao_fiscal cf on(p.id_classificacao_fiscal = "
                              "cf.id_classificacao_fiscal) where p.sequencial_produto = :sequencial_produto"));
  q->ParamByName(QStringLiteral("sequencial_produto")).SetAsFloat(SequencialProduto);
  q->Open();
  // An empty text means either that the product has no row with a fiscal classification or that
  // the unit is not filled in.
  return q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("unidade_tributavel"))->AsString();
}

void DadosCombustivelMonofasico(double& AdRemICMS, double& IndiceMistura, double CodigoMaterial,
                                TDateTime DataEntrada) {
  // Both outputs are cleared first, so a material without a valid row returns 0 and 0 and not what
  // the caller's variables held.
  AdRemICMS = 0;
  IndiceMistura = 0;
  auto q = NovaQueryTAVRO();
  for (const char* linha : {
           "  select decode(m.tipo_material,'P',p.codigo_produto_anp,m.codigo_produto_anp) codigo_produto_anp",
           "     ,   c.adrem_icms",
           "     ,   decode(m.tipo_material,'P',p.indice_mistura,m.indice_mistura) indice_mistura",
           "    from tavro_mat.material  m",
           "   inner join(tavro_ven.produto  p )",
           "           on(p.codigo_material       = m.codigo_material and",
           "              p.codigo_unidade_medida = m.codigo_unidade_medida)",
           "   inner join tavro_fis.combustiveis_trib_monofasic c",
           "          on(c.codigo_produto_anp = p.codigo_produto_anp)",
           "  where (trunc(:data_entrada) >= trunc(nvl(c.inicio_vigencia, sysdate)) or (c.inicio_vigencia is null))",
           "    and (trunc(:data_entrada) <= trunc(nvl(c.fim_vigencia, sysdate))  or (c.fim_vigencia is null))",
           "    and m.codigo_material      = :codigo_material",
       })
    q->SQL().Add(QString::fromUtf8(linha));
  // The entry date appears twice in the statement, for the start and the end of validity, but is
  // set once by name. Its time part is cut by trunc, so the first and the last day of validity
  // both count.
  q->ParamByName(QStringLiteral("CODIGO_MATERIAL")).SetAsFloat(CodigoMaterial);
  q->ParamByName(QStringLiteral("DATA_ENTRADA")).SetAsDateTime(DataEntrada);
  q->Open();
  if (q->IsEmpty()) return;
  AdRemICMS = q->FieldByName(QStringLiteral("ADREM_ICMS"))->AsFloat();
  IndiceMistura = q->FieldByName(QStringLiteral("INDICE_MISTURA"))->AsFloat();
}

namespace {

// The columns read back, in the order the statement names them.
const char* const kColunasReforma[] = {
    "cst_ibs_cbs", "id_cclasstrib_ibs_cbs", "base_calculo_ibs_cbs", "aliquota_ibs_uf", "perc_diferimento_ibs_uf",
    "valor_diferimento_ibs_uf", "valor_ibs_uf_devolvido", "aliquota_reducao_ibs_uf", "aliquota_efetiva_ibs_uf",
    "valor_ibs_uf", "aliquota_ibs_mun", "perc_diferimento_ibs_mun", "valor_diferimento_ibs_mun",
    "valor_ibs_mun_devolvido", "aliquota_reducao_ibs_mun", "aliquota_efetiva_ibs_mun", "valor_ibs_mun", "valor_ibs",
    "aliquota_cbs", "perc_diferimento_cbs", "valor_diferimento_cbs", "valor_cbs_devolvido", "aliquota_reducao_cbs",
    "aliquota_efetiva_cbs", "valor_cbs", "aliquota_ibs_uf_gov", "valor_ibs_uf_gov", "aliquota_ibs_mun_gov",
    "valor_ibs_mun_gov", "aliquota_cbs_gov", "valor_cbs_gov",
};

}  // namespace

void CalculaImpostosReformaTributaria(
    const QString& UFDestino, const QString& IdCidade, const QString& IdCnae, const QString& IdClassificacaoFiscal,
    TDateTime DataEmissao, const QString& IdCClassTribDevolucao, const QString& IdEntidade, double ValorTotalProduto,
    double ValorServico, double ValorFrete, double ValorSeguro, double ValorOutrasDespesas, double ValorIS,
    double ValorImpostoImportacao, double ValorDesconto, double ValorPis, double ValorCofins, double ValorICMS,
    double ValorICMSUFDestino, double ValorFCP, double ValorFCPUFDestino, double ValorICMSMonofasico,
    double ValorISSQN, bool CalculaBase, bool CalculaValorIBSUF, bool CalculaValorIBSMun, double& BaseCalculo,
    double& ValorDiferimentoIBSUF, double& ValorIBSUF, double& ValorDiferimentoIBSMun, double& ValorIBSMun,
    double& ValorDiferimentoCBS, double& ValorCBS, double& ValorIBS, double& AliquotaIBSUF,
    double& PercDiferimentoIBSUF, double& AliquotaReducaoIBSUF, double& AliquotaEfetivaIBSUF, double& AliquotaIBSMun,
    double& PercDiferimentoIBSMun, double& AliquotaReducaoIBSMun, double& AliquotaEfetivaIBSMun,
    double& AliquotaCBS, double& PercDiferimentoCBS, double& AliquotaReducaoCBS, double& AliquotaEfetivaCBS,
    QString& IdCClassTrib, QString& CSTIBSCBS, bool RealizaValidacoes, const QString& ModeloDocumento,
    double InfAliquotaIBSUF, double InfAliquotaReducaoIBSUF, double InfPercDiferimentoIBSUF,
    double InfAliquotaIBSMun, double InfAliquotaReducaoIBSMun, double InfPercDiferimentoIBSMun,
    double InfAliquotaEfetivaIBS, double InfAliquotaCBS, double InfAliquotaReducaoCBS,
    double InfPercDiferimentoCBS, double InfAliquotaEfetivaCBS) {
  // The order of these twelve pointers must match colunasTaxas at the end of the routine, since
  // the two are paired by position.
  double* taxas[] = {&AliquotaIBSUF,  &PercDiferimentoIBSUF,  &AliquotaReducaoIBSUF, &AliquotaEfetivaIBSUF,
                     &AliquotaIBSMun, &PercDiferimentoIBSMun, &AliquotaReducaoIBSMun, &AliquotaEfetivaIBSMun,
                     &AliquotaCBS,    &PercDiferimentoCBS,    &AliquotaReducaoCBS,   &AliquotaEfetivaCBS};
  for (double* t : taxas) *t = 0;
  // IdCClassTribDevolucao is a reference that is bound further down, so the caller must not pass
  // the same object as IdCClassTrib: this line would empty it first. The Inf rates come by value
  // and are not affected by the clearing above.
  IdCClassTrib.clear();
  CSTIBSCBS.clear();

  // The binds in the order of the program's parameters: texts, the date, flags and numbers.
  enum class Tipo { Texto, Data, Flag, Numero };
  // One record form serves every kind of bind: texts use texto, while dates, flags and numbers
  // share numero.
  struct Bind {
    const char* nome;
    Tipo tipo;
    QString texto;
    double numero;
  };
  const auto texto = [](const char* n, const QString& v) { return Bind{n, Tipo::Texto, v, 0}; };
  const auto numero = [](const char* n, double v) { return Bind{n, Tipo::Numero, {}, v}; };
  const auto flag = [](const char* n, bool v) { return Bind{n, Tipo::Flag, {}, v ? 1.0 : 0.0}; };
  // The call passes its arguments by position, so this order has to follow the server function's
  // parameter list; a new parameter goes in at the same place in both. BaseCalculo, ValorIBSUF and
  // ValorIBSMun are sent with the caller's values here and overwritten with the result later, so
  // they must be set before the call.
  const Bind binds[] = {
      texto("p_uf_destino", UFDestino),
      texto("p_id_cidade", IdCidade),
      texto("p_id_cnae", IdCnae),
      texto("p_id_classificacao_fiscal", IdClassificacaoFiscal),
      Bind{"p_data_emissao", Tipo::Data, {}, double(DataEmissao)},
      texto("p_id_cclasstrib_ibs_cbs_dev", IdCClassTribDevolucao),
      texto("p_id_entidade", IdEntidade),
      flag("p_calcula_base_ibs_cbs", CalculaBase),
      numero("p_base_calculo_ibs_cbs", BaseCalculo),
      numero("p_valor_total_produto", ValorTotalProduto),
      numero("p_valor_servico", ValorServico),
      numero("p_valor_frete", ValorFrete),
      numero("p_valor_seguro", ValorSeguro),
      numero("p_valor_outras_despesas", ValorOutrasDespesas),
      numero("p_valor_is", ValorIS),
      numero("p_valor_imposto_imp", ValorImpostoImportacao),
      numero("p_valor_desconto", ValorDesconto),
      numero("p_valor_pis", ValorPis),
      numero("p_valor_cofins", ValorCofins),
      numero("p_valor_icms", ValorICMS),
      numero("p_valor_icms_uf_dest", ValorICMSUFDestino),
      numero("p_valor_fcp", ValorFCP),
      numero("p_valor_fcp_uf_dest", ValorFCPUFDestino),
      numero("p_valor_icms_mono", ValorICMSMonofasico),
      numero("p_valor_issqn", ValorISSQN),
      flag("p_calcula_valor_ibs_uf", CalculaValorIBSUF),
      numero("p_valor_ibs_uf", ValorIBSUF),
      flag("p_calcula_valor_ibs_mun", CalculaValorIBSMun),
      numero("p_valor_ibs_mun", ValorIBSMun),
      flag("p_realiza_validacoes", RealizaValidacoes),
      texto("p_modelo_documento", ModeloDocumento.isEmpty() ? QStringLiteral("55") : ModeloDocumento),
      numero("p_aliquota_ibs_uf", InfAliquotaIBSUF),
      numero("p_aliquota_red_ibs_uf", InfAliquotaReducaoIBSUF),
      numero("p_perc_diferimento_ibs_uf", InfPercDiferimentoIBSUF),
      numero("p_aliquota_ibs_mun", InfAliquotaIBSMun),
      numero("p_aliquota_red_ibs_mun", InfAliquotaReducaoIBSMun),
      numero("p_perc_diferimento_ibs_mun", InfPercDiferimentoIBSMun),
      numero("p_aliquota_efetiva_ibs", InfAliquotaEfetivaIBS),
      numero("p_aliquota_cbs", InfAliquotaCBS),
      numero("p_aliquota_red_cbs", InfAliquotaReducaoCBS),
      numero("p_perc_diferimento_cbs", InfPercDiferimentoCBS),
      numero("p_aliquota_efetiva_cbs", InfAliquotaEfetivaCBS),
  };
  // The statement is built on the first call and kept. That works because names and order are the
  // same in every call; only the values differ, and they are bound anew each time.
  static const QString sql = [&binds] {
    QStringList colunas, parametros;
    for (const char* c : kColunasReforma) colunas << QString::fromLatin1(c);
    for (const Bind& b : binds) parametros << QStringLiteral(":") + QString::fromLatin1(b.nome);
    return QStringLiteral("select ") + colunas.join(QStringLiteral(", ")) +
           QStringLiteral(" from table(tavro_fis.pkg_reforma_tributaria_consumo.calcula_impostos_reforma_trib(") +
           parametros.join(QStringLiteral(", ")) + QStringLiteral("))");
  }();
  auto q = NovaQueryTAVRO(QStringLiteral("data_base"));
  q->SQL().Add(sql);
  for (const Bind& b : binds) {
    // Values are set by name, so the order matters only for the statement's text.
    TParam& p = q->ParamByName(QString::fromLatin1(b.nome));
    switch (b.tipo) {
      case Tipo::Texto: p.SetAsString(b.texto); break;
      case Tipo::Data: p.SetAsDateTime(TDateTime(b.numero)); break;
      case Tipo::Flag: p.SetAsInteger(int(b.numero)); break;
      case Tipo::Numero: p.SetAsFloat(b.numero); break;
    }
  }
  q->Open();
  const bool vazio = q->IsEmpty();
  // With no row every number reads as 0, so the caller's base and tax values are then overwritten
  // with 0 too.
  const auto valor = [&](const char* coluna) {
    return vazio ? 0.0 : q->FieldByName(QString::fromLatin1(coluna))->AsFloat();
  };
  IdCClassTrib = vazio ? QString() : q->FieldByName(QStringLiteral("id_cclasstrib_ibs_cbs"))->AsString();
  CSTIBSCBS = vazio ? QString() : q->FieldByName(QStringLiteral("cst_ibs_cbs"))->AsString();
  // The outputs are written only after the query has opened. If Open throws, the base and the tax
  // values keep what the caller had, while the rates and the two codes are already cleared.
  BaseCalculo = valor("base_calculo_ibs_cbs");
  ValorDiferimentoIBSUF = valor("valor_diferimento_ibs_uf");
  ValorIBSUF = valor("valor_ibs_uf");
  ValorDiferimentoIBSMun = valor("valor_diferimento_ibs_mun");
  ValorIBSMun = valor("valor_ibs_mun");
  ValorDiferimentoCBS = valor("valor_diferimento_cbs");
  ValorCBS = valor("valor_cbs");
  ValorIBS = valor("valor_ibs");
  const char* colunasTaxas[] = {"aliquota_ibs_uf",  "perc_diferimento_ibs_uf",  "aliquota_reducao_ibs_uf",
                                "aliquota_efetiva_ibs_uf", "aliquota_ibs_mun", "perc_diferimento_ibs_mun",
                                "aliquota_reducao_ibs_mun", "aliquota_efetiva_ibs_mun", "aliquota_cbs",
                                "perc_diferimento_cbs", "aliquota_reducao_cbs", "aliquota_efetiva_cbs"};
  // Pairs by position: index 4 puts aliquota_ibs_mun into AliquotaIBSMun.
  for (std::size_t i = 0; i < std::size(taxas); ++i) *taxas[i] = valor(colunasTaxas[i]);
}

void ValidaRegrasReformaTributaria(const QString& UF, const QString& IdCidade, const QString& IdCnae,
                                   const QString& IdClassificacaoFiscal, TDateTime DataEmissao,
                                   const QString& IdEntidade, int ItemDeDevolucao) {
  // The start is kept as "dd/mm/yyyy" text; a text that is no date counts as unset.
  const Variant inicio = ValorConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA"));
  TDateTime dataInicio;
  // The tests run in this order because TryStrToDate fills dataInicio for the comparison. With a
  // start of 01/01/2026, a document of 31/12/2025 returns here, and one of 01/01/2026 goes on to
  // validation, since equal dates are not greater.
  if (VarIsNull(inicio) || !TryStrToDate(VarToStr(inicio), dataInicio) || double(dataInicio) > double(DataEmissao))
    return;
  auto q = NovaQueryTAVRO(QStringLiteral("data_base"));
  // The validation is a procedure without a result, so it runs in an anonymous block through
  // ExecSQL; a broken rule arrives as an exception.
  q->SQL().Add(QStringLiteral("BEGIN   TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.VALIDAR_REGRAS_REFORMA_TRIB("));
  q->SQL().Add(QStringLiteral(":P_UF_DESTINO, :P_ID_CIDADE, :P_ID_CNAE, :P_ID_CLASSIFICACAO_FISCAL, :P_DATA_EMISSAO, "
                              ":P_ID_ENTIDADE, :P_ITEM_DE_DEVOLUCAO"));
  q->SQL().Add(QStringLiteral(");END;"));
  q->ParamByName(QStringLiteral("P_UF_DESTINO")).SetAsString(UF);
  q->ParamByName(QStringLiteral("P_ID_CIDADE")).SetAsString(IdCidade);
  q->ParamByName(QStringLiteral("P_ID_CNAE")).SetAsString(IdCnae);
  q->ParamByName(QStringLiteral("P_ID_CLASSIFICACAO_FISCAL")).SetAsString(IdClassificacaoFiscal);
  q->ParamByName(QStringLiteral("P_DATA_EMISSAO")).SetAsDateTime(DataEmissao);
  q->ParamByName(QStringLiteral("P_ID_ENTIDADE")).SetAsString(IdEntidade);
  q->ParamByName(QStringLiteral("P_ITEM_DE_DEVOLUCAO")).SetAsInteger(ItemDeDevolucao);
  try {
    q->ExecSQL();
  } catch (const std::exception& e) {
    // The error is shown and not passed on, so the routine returns normally, and the caller cannot
    // tell from it that a rule failed.
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
  }
}
