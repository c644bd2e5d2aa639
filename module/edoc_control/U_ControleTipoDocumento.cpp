/*
 * Keeps the e-document parameters of the company loaded last and decides which manager handles its
 * documents. CriarGerenciadorEdoc loads the parameters, derives the route from MENSAGEIRO and
 * calls the creator registered for it, or the route's default one. The parameters are a single
 * state for the process, which each load overwrites, so code that reads ParametrosEdoc depends on
 * the latest load. The remaining functions run small queries or build SQL and leave that state
 * alone.
 */
#include "module/edoc_control/U_ControleTipoDocumento.h"

#include <QDir>
#include <QFileInfo>

#include <map>

#include "module/framework/U_Ganchos.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace {

TParametrosEdoc& Estado() {
  static TParametrosEdoc estado;
  return estado;
}

// Creators that take precedence over the defaults. The map is local to the function so that it
// exists on first use, even when another unit registers during static initialisation.
std::map<TRotaEdoc, TCriaGerenciadorEdoc>& Criadores() {
  static std::map<TRotaEdoc, TCriaGerenciadorEdoc> criadores;
  return criadores;
}

// The fallback creators; the start-up requirement below looks at these and not at the overriding
// ones.
std::map<TRotaEdoc, TCriaGerenciadorEdoc>& Padroes() {
  static std::map<TRotaEdoc, TCriaGerenciadorEdoc> padroes;
  return padroes;
}

// The company's parameters joined with the company and its state.
std::unique_ptr<TQuery> AbreParametros(double codigoEmpresa) {
  // The outer join on ES keeps the row when the company's state is not in the state table.
  // Unquoted aliases come back in upper case, hence names such as CAMINHOCERTIFICADO in the
  // look-ups.
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().Add(QStringLiteral(
      "SELECT E.UF, TAVRO.SO_NUMERO(E.CGC) CNPJ,\n"
      "       ARQUIVO_SERVIDORES_HOM ArquivoServidoresHom, ARQUIVO_SERVIDORES_PROD ArquivoServidoresProd,\n"
      "       DIRETORIO_ESQUEMAS DiretorioEsquemas, DIRETORIO_TEMPLATES DiretorioTemplates,\n"
      "       DIRETORIO_LOG DiretorioLog, DIRETORIO_XML_DEST Destinatario, TIPO_CERTIFICADO TipoCertificado,\n"
      "       CAMINHO_CERTIFICADO CaminhoCertificado, SENHA_CERTIFICADO SenhaCertificado,\n"
      "       IDENTIFICACAO_AMBIENTE_NFE Ambiente, P.MENSAGEIRO, ES.FUSO_HORARIO, P.ARQUIVO_LOGO\n"
      "  FROM TAVRO_NFE.PARAMETROS P, TAVRO_FIS.EMPRESA E, TAVRO_MAT.ESTADO ES\n"
      " WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
      "   AND ES.UF (+) = E.UF\n"
      "   AND P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA"));
  q->ParamByName(QStringLiteral("P_CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
  q->Open();
  return q;
}

// No row and no such column both read as empty, so a misspelt name raises no error.
QString Coluna(const TQuery& q, const char* nome) {
  if (q.IsEmpty()) return {};
  TField* f = q.FindField(QString::fromLatin1(nome));
  return f ? f->AsString() : QString();
}

// Each route's manager unit installs its creator; the module does not start without both.
const bool kGerenciadoresRequeridos =
    ganchos::Requerer(QStringLiteral("gerenciador e-Doc do servidor"),
                      [] { return Padroes().count(TRotaEdoc::Servidor) && Padroes()[TRotaEdoc::Servidor]; }) &&
    ganchos::Requerer(QStringLiteral("gerenciador e-Doc dos componentes"),
                      [] { return Padroes().count(TRotaEdoc::Componentes) && Padroes()[TRotaEdoc::Componentes]; });

}  // namespace

// Assigns the fields even when the company has no row; they become empty then, and nothing of the
// previous company remains. The password stays in memory until EsquecerSenhaCertificado is called.
void CarregarParametrosEdoc(double pCodigoEmpresa) {
  const auto q = AbreParametros(pCodigoEmpresa);
  TParametrosEdoc& e = Estado();
  e.MENSAGEIRO = Coluna(*q, "MENSAGEIRO");
  e.CNPJ = Coluna(*q, "CNPJ");
  e.UF = Coluna(*q, "UF");
  e.CaminhoCertificado = Coluna(*q, "CAMINHOCERTIFICADO");
  e.SenhaCertificado = Coluna(*q, "SENHACERTIFICADO");
  e.ARQUIVO_LOGO = Coluna(*q, "ARQUIVO_LOGO");
}

// Refers to the live state: a reference kept across another load shows the new company's values.
const TParametrosEdoc& ParametrosEdoc() { return Estado(); }

void EsquecerSenhaCertificado() {
  QString& s = Estado().SenhaCertificado;
  // Overwritten before clearing, because clear() alone would let go of the buffer with the text
  // still in it.
  s.fill(QChar(u'\0'));
  s.clear();
  s.squeeze();
}

void LimparParametrosEdoc() {
  // Has to come first: the assignment below would drop the password without overwriting it.
  EsquecerSenhaCertificado();
  Estado() = TParametrosEdoc{};
}

// A second registration for a route replaces the first; an empty function makes the route fall
// back to its default.
void RegistrarGerenciadorEdoc(TRotaEdoc Rota, TCriaGerenciadorEdoc Cria) { Criadores()[Rota] = std::move(Cria); }

void RegistrarGerenciadorPadrao(TRotaEdoc Rota, TCriaGerenciadorEdoc Cria) { Padroes()[Rota] = std::move(Cria); }

// Loading the parameters is also a side effect the caller sees: they stay loaded, password
// included, after the manager is created. A company without a row has an empty MENSAGEIRO and so
// takes the components route.
IImplementsEdoc* CriarGerenciadorEdoc(int pTransportadora, double pCodigoEmpresa) {
  CarregarParametrosEdoc(pCodigoEmpresa);
  // Exactly "M": the comparison is case-sensitive and nothing is trimmed.
  const TRotaEdoc rota = ParametrosEdoc().MENSAGEIRO == QLatin1String("M") ? TRotaEdoc::Servidor : TRotaEdoc::Componentes;
  const auto it = Criadores().find(rota);
  if (it != Criadores().end() && it->second) return it->second(Application, pTransportadora);
  const auto padrao = Padroes().find(rota);
  if (padrao != Padroes().end() && padrao->second) return padrao->second(Application, pTransportadora);
  // This call has to end in an exception, as the function has no value to return after it.
  ganchos::Falta(rota == TRotaEdoc::Servidor ? QStringLiteral("gerenciador e-Doc do servidor")
                                             : QStringLiteral("gerenciador e-Doc dos componentes"));
}

// Runs its own query, so asking about another company does not disturb the loaded parameters.
QString ObterMensageiro(int pCodigoEmpresa) { return Coluna(*AbreParametros(pCodigoEmpresa), "MENSAGEIRO"); }

// `marca` goes right after SELECT, and `filtro` must be a complete condition because the text
// before it ends in AND. The caller binds :ID_NOTA_FISCAL; a note without a row in VW_NFE2 gives
// no result.
QString SqlNotaFiscalDescrita(const QString& marca, const QString& filtro) {
  return QStringLiteral("SELECT ") + marca +
         QStringLiteral(
             " N.*, NF.CNPJ_EMIT,\n"
             "       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN 'Saída' ELSE 'Entrada' END TIPO,\n"
             "       SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
             "       SUBSTR(TAVRO_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO,\n"
             "       N.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(N.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS') PROTOCOLO,\n"
             "       N.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(N.DATA_CANCELAMENTO, 'dd/mm/yyyy HH24:MI:SS') "
             "PROTOCOLO_CANCELAMENTO,\n"
             "       TAVRO_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) LINHA_DIGITAVEL\n"
             "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_NFE.VW_NFE2 NF\n"
             " WHERE N.ID_NOTA_FISCAL = NF.ID_NOTA\n"
             "   AND N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
             "   AND ") +
         filtro;
}

QString ObterFusoHorario(const QString& pUF) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().Add(QStringLiteral("SELECT FUSO_HORARIO FROM TAVRO_MAT.ESTADO WHERE UF = :UF"));
  q.ParamByName(QStringLiteral("UF")).SetAsString(pUF);
  q.Open();
  return q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
}

// The result ends in a separator, so a file name can be appended directly: on Windows "C:/Temp"
// becomes "C:\Temp\". It is empty when the folder does not exist, which callers have to check
// before appending.
QString ObterDiretorioTemporario() {
  const QString pasta = QDir::tempPath();
  if (pasta.isEmpty() || !QFileInfo(pasta).isDir()) return {};
  return QDir::toNativeSeparators(pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/'));
}
