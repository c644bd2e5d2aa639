#pragma once
// Global database routines: every screen reaches the database through these when it has no
// form of its own. Each routine opens its own short-lived query on "Data_Base".
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

class TQuery;
class TParams;
class TDataSet;
class QImage;

// ---------------------------------------------------------------- lookups and configuration

// First column of the first row of Tabela where CampoChave = Chave (bound as text; Null
// matches nothing), or Null. A non-empty Condicao is added as "AND (Condicao)".
Variant BuscaValorCampo(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                        const QString& Condicao, const Variant& Chave);
// The first row as a parameter list (one parameter per column, values as text), or nullptr.
std::unique_ptr<TParams> BuscaRegistro(const QString& Tabela, const QString& Campos,
                                       const QString& CampoChave, const QString& Condicao,
                                       const Variant& Chave);
// A column of TAVRO.CONFIG_TAVRO, or Null when the table is empty.
Variant ValorConfiguracao(const QString& Coluna);
Variant EmpresaAtual();
QString NomeEmpresa(double CodigoEmpresa);
// The current company's logo, or nullptr (no row, no logo, or any failure).
std::unique_ptr<QImage> LogotipoEmpresa();
QString NomeInstalacao();
QString UsuarioBanco();
int CodigoUsuarioBanco();
QString RamoAtividadeEmpresa(double CodigoEmpresa);
int EntidadeAtiva(double IdEntidade);
QString RegiaoCliente(double CodigoCliente);
int LiberacaoVencimento(const QString& NumeroTitulo, const QString& UsuarioLiberado,
                        double CodigoEmpresa, double CodigoFornecedor, TDateTime DataVencimento);

// ---------------------------------------------------------------- sequences and clock

double ProximaSequencia(const QString& NomeSequencia);
TDateTime DataServidor();

// ---------------------------------------------------------------- IN-list work table

void LimpaClausulaIn(int Chave);
// Raises "Tipo de dado inválido!" for a kind that has no column (Null, Boolean, Int64...).
void InsereClausulaIn(int Chave, const Variant& Valor);

// ---------------------------------------------------------------- audit and rights

// The audit log writes only once a browse screen exists; the browse bases arm it.
void ArmaLogAuditoria();
bool LogAuditoriaArmado();
void GravaLogAuditoria(QString& Log, const QString& Acao, const QString& Form);
bool PermissaoFormulario(const QString& Acao, const QString& NomeForm);
// Warns and aborts silently when the user may not issue a CT-e.
void VerificaPermissaoCTe();
bool BoletoHomologado(const QString& Conta, bool Avisa, double SequencialContaCorrente,
                      double IdEspecieCobranca);
bool IntegracaoConfigurada(const QString& NomeApi, const QString& NomeRecurso);
QString MensagemServidor(const QString& Mensagem);

// ---------------------------------------------------------------- query utilities

// Creates an open query on "data_base" with the one line SQL; Query owns it.
TQuery* AbreQuery(std::unique_ptr<TQuery>& Query, const QString& SQL);
// Closes every open query of a form; the form lists its queries, which it holds as members.
void FechaQueries(std::initializer_list<TDataSet*> Queries);
// Replaces De by Para in every line of the query's SQL.
void SubstituiTextoSQL(TQuery& Query, const QString& De, const QString& Para);
// Switches the optional blocks /*N(I)*/ ... /*N(F)*/ of the query's SQL on or off.
void AtivaCriteriosSQL(TQuery& Query, const QStringList& Nomes, bool Ativa);
// True when the current row of an edited or inserted query holds changes.
bool DadosAlterados(TQuery* Query);
