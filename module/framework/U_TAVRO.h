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
// The same line inside the caller's transaction: it commits or rolls back with the change it
// audits; a failed insert is undone alone and ignored.
void GravaLogAuditoriaNaTransacao(const QString& Log, const QString& Acao, const QString& Form);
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

// ================================================================ text, file and shell routines

class TStringList;

// Every occurrence of De replaced by Para, left to right, case-sensitive, the replaced text
// not scanned again; an empty De leaves the text as it is.
QString SubstituiTexto(const QString& Texto, const QString& De, const QString& Para);
// The lines, each trimmed and followed by one blank, joined and trimmed.
QString TextoEmLinha(const QString& Texto);
// "Janeiro" ... "Dezembro"; Mes must be 1 to 12.
QString NomeMes(int Mes);
Variant IIf(const Variant& Condicao, const Variant& SeVerdadeiro, const Variant& SeFalso);
// Line breaks removed, then split at every character of Separador (empty pieces kept).
QStringList SeparaTexto(const QString& Texto, const QString& Separador);
// The amount in Portuguese words with the currency's words "real", "reais", "centavo",
// "centavos" ("mil duzentos e trinta e quatro reais e cinquenta e seis centavos").
QString ValorPorExtenso(double Valor);
// Characters a file name may not hold (" * / : < > ? \ |) replaced by "-".
QString NomeArquivoValido(const QString& Texto);
// The terminal client's name (ClientName) in upper case when it looks like one, else the
// computer's name, at most 15 characters, in upper case.
QString NomeEstacao();

// Opens the file with the desktop's program; false when the file does not exist or the
// program cannot be started.
bool AbreArquivo(const QString& Arquivo);
// Sends the file to the default print queue; false as AbreArquivo.
bool ImprimeArquivo(const QString& Arquivo);
// Runs Programa with raised rights (pkexec), Parametros split into arguments as a command
// line is (quotes group words; no shell). False when it cannot be started; otherwise waits,
// keeping the screens alive, until it ends or the application is closing, and gives true.
bool ExecutaElevado(const QString& Programa, const QString& Parametros);
// Registering is loading here: a library that loads is told registered (when Avisa), one that
// cannot be loaded does nothing, an error is shown with its text.
void RegistraDLL(const QString& Programa, const QString& Dll, bool Registrar, bool Avisa);
// Creates "Morvelin" in the common data folder and registers the PDF library the module links.
void RegistraPDFSplitMerge(bool Avisa);
// The folders that stand for the Windows ones: the system libraries, the shell folder of a
// CSIDL number (empty when none), the data shared by the programs. No final "/".
QString PastaSistema();
QString PastaEspecial(int Pasta);
QString PastaDadosComuns();
// True when the library can be loaded (it is unloaded again).
bool DLLDisponivel(const QString& NomeDLL);
// Joins the PDF files of the list, in order, into NomeArquivo (its name only) in the
// temporary folder; returns its path. Failures of the merge raise Exception.
QString JuntaPDFs(const TStringList& Arquivos, const QString& NomeArquivo);

// Reversible cipher of settings: Modo "E" enciphers, "D" deciphers, any other gives "". The
// key is Prefixo followed by the installation's key (TAVRO.CONFIG_TAVRO.CHAVE_CIFRA_TEXTO,
// 47 characters). It hides a setting from a casual look and protects nothing. A pair that
// is not hexadecimal raises EConvertError.
QString CifraTexto(const QString& Modo, const QString& Texto, const QString& Prefixo);

// ================================================================ monophasic fuels and the tax reform

// True for a monophasic ICMS code ending in 02, 15, 53 or 61 (three characters at least).
bool TributacaoMonofasica(const QString& CST);
int ProdutoTributacaoMonofasica(const QString& Tipo, double SequencialProduto);
QString UnidadeTributavelProduto(double SequencialProduto);
// The ad-rem ICMS and blend index of a material's fuel valid on the entry date, else 0.
void DadosCombustivelMonofasico(double& AdRemICMS, double& IndiceMistura, double CodigoMaterial,
                                TDateTime DataEntrada);
// The IBS/CBS of an item, computed by the database; in/out values are sent and written back,
// out values start at 0 (or empty). An empty document model is sent as "55".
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
    double InfPercDiferimentoCBS, double InfAliquotaEfetivaCBS);
// Checks the reform's rules from its start on; a refusal is shown in an error box and the
// caller goes on.
void ValidaRegrasReformaTributaria(const QString& UF, const QString& IdCidade, const QString& IdCnae,
                                   const QString& IdClassificacaoFiscal, TDateTime DataEmissao,
                                   const QString& IdEntidade, int ItemDeDevolucao);
