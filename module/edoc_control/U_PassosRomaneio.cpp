/*
 * Runs the steps that go along with sending NF-e: card payment checks, the Supplier Pay credit
 * service, trip monitoring, traceability and the SQL for duplicates and slips. The queries take
 * their documents or loads from TAVRO.CLAUSULA_IN, so the caller must have stored the ids under
 * the key each query names before calling. Outside services come from factories kept in one slot
 * per interface, filled through the Registrar functions. Progress and errors leave through the log
 * callback. In the loops an ordinary failure is generally confined to its item, while EAbort is
 * passed on and ends the whole run.
 */
#include "module/edoc_control/U_PassosRomaneio.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/edoc_control/U_eDocViagemCancelamento.h"

#include "module/framework/U_Ganchos.h"
#include "module/framework/U_SqlTitulo.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <utility>
#include <vector>

namespace edocpassos {

// The query comes back bound to the database but closed, so the caller can still set parameters
// before opening it. The caller owns it, and it closes with the pointer.
std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// A column that the dataset lacks reads as empty text, because FindField gives null where
// FieldByName is used for columns that must exist. A misspelled column name therefore shows up as
// a blank value and not as an error.
QString Texto(const TDataSet& q, const char* campo) {
  const TField* f = q.FindField(QString::fromLatin1(campo));
  return f ? f->AsString() : QString();
}

}  // namespace edocpassos

namespace {

// The slot of the installed factory, one per interface type. Being a static inside the function,
// it is built at the first call, so a unit that registers during static initialisation finds it
// ready whatever the order in which units are initialised. The reference lets the Registrar
// functions assign to it.
template <class T>
std::function<std::unique_ptr<T>()>& Fabrica() {
  static std::function<std::unique_ptr<T>()> cria;
  return cria;
}
// A second slot per interface, for the factory used when the first is empty. Keeping the two apart
// means that installing an override does not lose the default.
template <class T>
std::function<std::unique_ptr<T>()>& Padrao() {
  static std::function<std::unique_ptr<T>()> cria;
  return cria;
}
// Makes a new object at each call and gives null when no factory is installed; the caller has to
// test for it. The default slot is not looked at here, only in NovaOuPadrao.
template <class T>
std::unique_ptr<T> Nova() {
  return Fabrica<T>() ? Fabrica<T>()() : nullptr;
}
// Declared without a general body on purpose of use: an interface that has no specialisation below
// fails at link time instead of getting a wrong name. The specialisations must stand before the
// first use of the template for their type.
template <class T>
const char* NomeServico();
// These texts are the names under which each service is required and reported as absent, so the
// same interface has one name in both places.
template <> const char* NomeServico<ICheckoutCartao>() { return "ICheckoutCartao"; }
template <> const char* NomeServico<IGeracaoBoletos>() { return "IGeracaoBoletos"; }
template <> const char* NomeServico<IViagemFormulario>() { return "IViagemFormulario"; }
template <> const char* NomeServico<IViagemSoap>() { return "IViagemSoap"; }
template <> const char* NomeServico<IRastreabilidade>() { return "IRastreabilidade"; }
template <> const char* NomeServico<IRegistroBoletos>() { return "IRegistroBoletos"; }
// The text for a service that has no factory, for steps that log the absence and stop instead of
// raising an error.
template <class T>
QString Ausente() {
  return ganchos::Ausente(QString::fromLatin1(NomeServico<T>()));
}
// The installed factory wins over the default. With both slots empty control reaches Falta, and
// since no return follows it, that call must leave by an exception.
template <class T>
std::unique_ptr<T> NovaOuPadrao() {
  if (Fabrica<T>()) return Fabrica<T>()();
  if (Padrao<T>()) return Padrao<T>()();
  ganchos::Falta(QString::fromLatin1(NomeServico<T>()));
}
// Every service is installed by its own unit when the module starts (the slip form and the
// registration client as the default a test may override).
template <class T>
bool Requerer() {
  // The test is handed over as a function and not as a value, so the slots are read when the check
  // is run. During static initialisation other units may not have registered yet, and a value
  // taken here could be out of date.
  return ganchos::Requerer(QString::fromLatin1(NomeServico<T>()), [] { return Fabrica<T>() || Padrao<T>(); });
}
// The constant exists for the calls its initialiser makes while the module loads. The calls are
// joined by &&, so a false from one of them would leave the following services without their
// requirement. A new interface needs its own term here as well as a NomeServico.
const bool kServicosRequeridos = Requerer<ICheckoutCartao>() && Requerer<IGeracaoBoletos>() &&
                                 Requerer<IViagemFormulario>() && Requerer<IViagemSoap>() &&
                                 Requerer<IRastreabilidade>() && Requerer<IRegistroBoletos>();

using edocpassos::Consulta;
using edocpassos::Texto;

// Exception carries its text as a QString, which is taken as it is; other standard exceptions give
// bytes that are read as UTF-8. The callers that deal with database errors pass the result on to
// MensagemServidor.
QString MensagemPassosRomaneio(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

// The selected NF-e, authorised, whose order is paid by card through the checkout.
const QString kVendasCartao = QStringLiteral(
    "SELECT DISTINCT N.ID_NOTA_FISCAL, N.ESPECIE || ' ' || N.NUMERO_DOCUMENTO DOCUMENTO, P.SEQUENCIAL_PEDIDO,\n"
    "       E.TIPO_INTEGRACAO_API, N.VALOR_TOTAL\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIN.ESPECIE_COBRANCA E\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND N.SITUACAO = 'A'\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
    "   AND E.TIPO = 'CT'\n"
    "   AND E.TIPO_INTEGRACAO_API = 1\n"
    " ORDER BY N.ID_NOTA_FISCAL");

// The newest row comes first, and ConsultarPagamentosCartao reads just that one as the present
// state of the order. The last DECODE value has no code of its own, so a status outside 1 to 7, or
// a null one, is described as 'Chargeback'.
const QString kHistoricoTransacaoCartao = QStringLiteral(
    "SELECT H.VIGENCIA_AUTORIZACAO, H.STATUS,\n"
    "       DECODE(H.STATUS, 1, 'Pendente', 2, 'Pago', 3, 'Negado', 4, 'Expirado', 5, 'Cancelado', 6, 'Não Finalizado',\n"
    "              7, 'Autorizado', 'Chargeback') DESCRICAO_STATUS, H.VALOR\n"
    "  FROM TAVRO_VEN.HISTORICO_TRANSACAO_CARTAO H\n"
    " WHERE H.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND H.OPERACAO = 'F'\n"
    " ORDER BY H.DATA DESC");

// The selected NF-e of customers analysed by the credit service; with :FILTRAR_AUTORIZADA 1
// only those it may bill (FS-DA ones in processing only where the credit type allows it).
const QString kSupplierPayClientes = QStringLiteral(
    "SELECT DISTINCT N.ID_NOTA_FISCAL, N.ESPECIE || ' ' || N.NUMERO_DOCUMENTO DOCUMENTO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE CL,\n"
    "       TAVRO_FIN.TIPO_ANALISE_CREDITO T\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND CL.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
    "   AND CL.FORMA_ANALISE_CREDITO = 2\n"
    "   AND T.ID_TIPO_ANALISE_CREDITO (+) = CL.ID_TIPO_ANALISE_CREDITO\n"
    "   AND (:FILTRAR_AUTORIZADA = 0\n"
    "        OR (N.SITUACAO = 'A' AND N.FORMA_EMISSAO <> 5)\n"
    "        OR (N.SITUACAO = 'A' AND N.FORMA_EMISSAO = 5 AND NVL(T.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0)\n"
    "        OR (N.SITUACAO IN ('P', 'A') AND N.FORMA_EMISSAO = 5 AND NVL(T.SUPPLIER_ENVIO_NFE_FSDA, 0) = 1))\n"
    " ORDER BY N.ID_NOTA_FISCAL");

// The loads of the shipping lists `%1` names, each once: the carrier's and the company's
// monitoring flags, the load (the master of a transshipped list), its invoices pending ("G" or
// none) and approved ("I").
const QString kRomaneiosMonitoramento = QStringLiteral(
    "SELECT X.*, (SELECT COUNT(*) FROM TAVRO_VEN.ROMANEIO T WHERE T.SEQUENCIAL_ROMANEIO_MESTRE = X.SEQUENCIAL_ROMANEIO)\n"
    "         POSSUI_ROMANEIO_TRANSBORDO,\n"
    "       (SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS\n"
    "         WHERE N.SEQUENCIAL_ROMANEIO = X.SEQUENCIAL_ROMANEIO AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "           AND NVL(NS.SITUACAO, 'G') = 'G') POSSUI_NOTA_PENDENTES,\n"
    "       (SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS\n"
    "         WHERE N.SEQUENCIAL_ROMANEIO = X.SEQUENCIAL_ROMANEIO AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "           AND NS.SITUACAO = 'I') POSSUI_NOTA_APROVADAS\n"
    "  FROM (SELECT DISTINCT R.CODIGO_EMPRESA, NVL(TR.UTILIZA_SISTEMA_MONITORAMENTO, 0) UTILIZA_SISTEMA_MONITORAMENTO,\n"
    "               (SELECT NVL(MAX(PV.UTILIZA_MONITORAMENTO_VIAGEM), 0) FROM TAVRO_VEN.PARAMETROS PV\n"
    "                 WHERE PV.CODIGO_EMPRESA = R.CODIGO_EMPRESA) UTILIZA_MONITORAMENTO_VIAGEM,\n"
    "               DECODE(NVL(R.TRANSBORDO, 0), 1, NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO),\n"
    "                      R.SEQUENCIAL_ROMANEIO) SEQUENCIAL_ROMANEIO,\n"
    "               NVL(M.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO, M.PROTOCOLO_ENVIO_MONI\n"
    "          FROM TAVRO_VEN.ROMANEIO R, TAVRO_VEN.ROMANEIO M, TAVRO_VEN.TRANSPORTADORA TR\n"
    "         WHERE %1\n"
    "           AND M.SEQUENCIAL_ROMANEIO = DECODE(NVL(R.TRANSBORDO, 0), 1, NVL(R.SEQUENCIAL_ROMANEIO_MESTRE,\n"
    "                                              R.SEQUENCIAL_ROMANEIO), R.SEQUENCIAL_ROMANEIO)\n"
    "           AND TR.SEQUENCIAL_TRANSPORTADORA (+) = M.SEQUENCIAL_TRANSPORTADORA) X\n"
    " ORDER BY X.SEQUENCIAL_ROMANEIO");

// Loads of key 14 of companies that monitor their trips with a layout "T" or "A".
const QString kFiltroLotes = QStringLiteral(
    "R.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
    "           AND EXISTS (SELECT 1 FROM TAVRO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    "                          AND NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) = 1 AND P.LAYOUT_INTEGRACAO IN ('T', 'A'))");

// Shipping lists of the selected NF-e (key 1).
const QString kFiltroSelecao = QStringLiteral(
    "R.SEQUENCIAL_ROMANEIO IN (SELECT N.SEQUENCIAL_ROMANEIO FROM TAVRO_NFE.NOTA_FISCAL N\n"
    "                                     WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1))");

// The shipping lists of the selected outgoing invoices approved ("I") whose customer has
// traceability on.
const QString kRomaneiosSafeTrace = QStringLiteral(
    "SELECT DISTINCT N.CODIGO_EMPRESA, N.SEQUENCIAL_ROMANEIO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.CLIENTE CL\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND N.SEQUENCIAL_ROMANEIO IS NOT NULL\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND NS.SITUACAO = 'I'\n"
    "   AND CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "   AND NVL(CL.ATIVO_SAFE_TRACE, 0) = 1\n"
    " ORDER BY N.SEQUENCIAL_ROMANEIO");

// The receivable titles of the outgoing invoices of the NF-e of key 7 by charge kind, account
// (the corresponding one, else the title's, else the bank's default) and supplier code.
const QString kTitulosHomologacao = QStringLiteral(
    "SELECT T.*, (SELECT CC.NUMERO_CONTA || '-' || CC.DIGITO_CONTA FROM TAVRO_FIN.CONTA_CORRENTE CC\n"
    "              WHERE CC.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE) CONTA\n"
    "  FROM (SELECT DISTINCT TR.ID_ESPECIE_COBRANCA, TR.SUPPLIER_CODIGO_AUTORIZACAO,\n"
    "               NVL(TR.SEQ_CONTA_CORRESPONDENTE, NVL(TR.SEQUENCIAL_CONTA_CORRENTE,\n"
    "                   (SELECT B.SEQ_CONTA_CORRENTE_DEFAULT FROM TAVRO_FIN.BANCO B WHERE B.CODIGO_BANCO = TR.CODIGO_BANCO)))\n"
    "                 SEQUENCIAL_CONTA_CORRENTE\n"
    "          FROM TAVRO_FIN.TITULO_RECEBER TR, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA NS\n"
    "         WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 7)\n"
    "           AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "           AND TR.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER) T\n"
    " ORDER BY T.ID_ESPECIE_COBRANCA, T.SEQUENCIAL_CONTA_CORRENTE");

// A routine name cannot be a bind variable in PL/SQL, so it is joined into the text and must come
// from a literal in the code. The invoice id stays a parameter. Each routine called this way has
// to accept P_ID_NOTA_FISCAL by name.
QString BlocoSupplierPay(const char* rotina) {
  return QStringLiteral("BEGIN TAVRO_VEN.PKG_SUPPLIER_PAY.") + QString::fromLatin1(rotina) +
         QStringLiteral("(P_ID_NOTA_FISCAL => :P_ID_NOTA_FISCAL); END;");
}

// One step of the credit service over its invoices: a black line, the package, a green line;
// `falha` decides what an error does.
void PassoSupplierPay(const edocpassos::TLog& log, int filtrarAutorizada, const char* rotina, const QString& inicio,
                      const QString& sucesso, bool linhaVazia, const std::function<void(double, const QString&)>& falha) {
  // The invoice list is read before any package call, and each invoice is then handled on its own.
  const std::unique_ptr<TQuery> clientes = Consulta(kSupplierPayClientes);
  // With 0 the first term of the query's OR group is true and the situation is not looked at. With
  // 1 an authorised invoice whose issue form is not 5 passes, while one in situation 'P' passes
  // only with form 5 and SUPPLIER_ENVIO_NFE_FSDA equal to 1.
  clientes->ParamByName(QStringLiteral("FILTRAR_AUTORIZADA")).SetAsInteger(filtrarAutorizada);
  clientes->Open();
  for (clientes->First(); !clientes->Eof(); clientes->Next()) {
    const double id = clientes->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    log(inicio + Texto(*clientes, "DOCUMENTO"), clBlack);
    try {
      // A separate query object runs the block, so the open list that drives the loop is not
      // disturbed.
      TQuery bloco;
      bloco.SetDatabaseName(QStringLiteral("Data_Base"));
      bloco.SQL().SetText(BlocoSupplierPay(rotina));
      // The id was read as a floating number and is bound as a 64-bit integer, which keeps it
      // whole for the package parameter.
      bloco.ParamByName(QStringLiteral("P_ID_NOTA_FISCAL")).SetValue(Variant(qint64(id)));
      bloco.ExecSQL();
      // Only the pre-authorisation step asks for this empty line before its success text.
      if (linhaVazia) log(QString(), clGreen);
      log(sucesso, clGreen);
    } catch (const EAbort&) {
      // EAbort has to be caught ahead of the general handler, or a cancelled run would be logged
      // as the failure of one invoice and the loop would go on.
      throw;
    } catch (const std::exception& e) {
      // What happens next depends on the handler given. One that throws leaves the loop and the
      // remaining invoices are not processed; one that logs and returns lets the loop move to the
      // next invoice.
      falha(id, MensagemServidor(MensagemPassosRomaneio(e)));
    }
  }
}

// A load waiting to be sent: it monitors, none of its invoices is pending and it was not sent.
bool AEnviar(const TDataSet& q, const char* uso, bool zeroPendente) {
  // The query turns a missing status into 'P', so a load that never had a status counts as not
  // sent.
  const QString status = Texto(q, "STATUS_MONITORAMENTO");
  // The column named by `uso` decides whose flag counts, the carrier's or the company's. For
  // example, status "0" with no pending invoices is sent when zeroPendente is true and skipped
  // when it is false; one pending invoice keeps the load back in both cases.
  return Texto(q, uso) == QLatin1String("1") && q.FieldByName(QStringLiteral("POSSUI_NOTA_PENDENTES"))->AsInteger() <= 0 &&
         (status == QLatin1String("P") || (zeroPendente && status == QLatin1String("0")));
}

}  // namespace

// ------------------------------------------------------------------------------- registrations

void RegistrarCheckoutCartao(TCriaCheckoutCartao cria) { Fabrica<ICheckoutCartao>() = std::move(cria); }
// Null when nothing is installed; VendasCartao turns that into a red line.
std::unique_ptr<ICheckoutCartao> NovoCheckoutCartao() { return Nova<ICheckoutCartao>(); }
// Fills the slot that takes precedence. Registering an empty function clears it again, and the
// default then answers.
void RegistrarGeracaoBoletos(TCriaGeracaoBoletos cria) { Fabrica<IGeracaoBoletos>() = std::move(cria); }
// Hands back the default it replaces, so a caller that installs one for a while can put the former
// one back afterwards.
TCriaGeracaoBoletos RegistrarGeracaoBoletosPadrao(TCriaGeracaoBoletos cria) {
  return std::exchange(Padrao<IGeracaoBoletos>(), std::move(cria));
}
// Unlike the services made through Nova, this one does not give null for a missing factory: that
// case ends in ganchos::Falta. The slip registration below behaves in the same way.
std::unique_ptr<IGeracaoBoletos> NovaGeracaoBoletos() { return NovaOuPadrao<IGeracaoBoletos>(); }
void RegistrarViagemFormulario(TCriaViagemFormulario cria) { Fabrica<IViagemFormulario>() = std::move(cria); }
std::unique_ptr<IViagemFormulario> NovaViagemFormulario() { return Nova<IViagemFormulario>(); }
void RegistrarViagemSoap(TCriaViagemSoap cria) { Fabrica<IViagemSoap>() = std::move(cria); }
std::unique_ptr<IViagemSoap> NovaViagemSoap() { return Nova<IViagemSoap>(); }
void RegistrarRastreabilidade(TCriaRastreabilidade cria) { Fabrica<IRastreabilidade>() = std::move(cria); }
std::unique_ptr<IRastreabilidade> NovaRastreabilidade() { return Nova<IRastreabilidade>(); }
void RegistrarRegistroBoletos(TCriaRegistroBoletos cria) { Fabrica<IRegistroBoletos>() = std::move(cria); }
// Sets the default and drops the previous one, unlike the slip form's counterpart, which returns
// it.
void RegistrarRegistroBoletosPadrao(TCriaRegistroBoletos cria) { Padrao<IRegistroBoletos>() = std::move(cria); }
std::unique_ptr<IRegistroBoletos> NovoRegistroBoletos() { return NovaOuPadrao<IRegistroBoletos>(); }

namespace edocpassos {

// The setting is a list separated by semicolons. It is put in upper case, each name is trimmed and
// blank pieces are dropped: "abc; ;Def" gives "ABC" and "DEF". An empty setting gives an empty
// list, and a name to be compared with these must be in upper case too.
QStringList LayoutsDuplicataAceitos() {
  QStringList nomes;
  for (const QString& n : VarToStr(ValorConfiguracao(QStringLiteral("LAYOUTS_DUPLICATA_EDOC"))).toUpper().split(u';'))
    if (!n.trimmed().isEmpty()) nomes << n.trimmed();
  return nomes;
}

// The invoices of key 7 with what is needed to choose their financial papers. DUPLICATA follows
// the charge kind of the order when the order has one, and otherwise that of the exit invoice.
// MARCHANT counts the orders of the shipping list whose representative and customer are the same
// entity, with a commission of composition 'R'. Orders and shipping lists are outer joined, so an
// invoice without them still comes, with a count of 0. The highest exit invoice number is the
// first row.
const QString& SqlDocumentosFinanceiros() {
  static const QString sql = QStringLiteral(
      "SELECT N.CODIGO_EMPRESA, N.SEQUENCIAL_ROMANEIO, R.DISTRIBUIR,\n"
      "       (SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO PM, TAVRO_FIN.CLIENTE CM, TAVRO_FIN.REPRESENTANTE RM,\n"
      "               TAVRO_FIN.TIPO_COMISSAO TC\n"
      "         WHERE PM.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO AND CM.CODIGO_CLIENTE = PM.CODIGO_CLIENTE\n"
      "           AND RM.CODIGO_REPRESENTANTE = PM.CODIGO_REPRESENTANTE AND RM.ID_ENTIDADE = CM.ID_ENTIDADE\n"
      "           AND TC.ID_TIPO_COMISSAO = RM.ID_TIPO_COMISSAO AND TC.COMPOSICAO = 'R') MARCHANT,\n"
      "       NS.SEQUENCIAL_NOTA_SAIDA, N.ORIGEM, N.ID_NOTA_FISCAL,\n"
      "       CASE WHEN NVL2(P.ID_ESPECIE_COBRANCA, EP.TIPO, EN.TIPO) = 'CA' THEN 'S' ELSE 'N' END DUPLICATA\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIN.ESPECIE_COBRANCA EP,\n"
      "       TAVRO_FIN.ESPECIE_COBRANCA EN, TAVRO_VEN.ROMANEIO R\n"
      " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 7)\n"
      "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
      "   AND R.SEQUENCIAL_ROMANEIO (+) = N.SEQUENCIAL_ROMANEIO\n"
      "   AND P.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO\n"
      "   AND EP.ID_ESPECIE_COBRANCA (+) = P.ID_ESPECIE_COBRANCA\n"
      "   AND EN.ID_ESPECIE_COBRANCA (+) = NS.ID_ESPECIE_COBRANCA\n"
      " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA DESC");
  // The text is built once and handed out by reference, which stays valid for the life of the
  // program; the other query functions of this kind work alike.
  return sql;
}

namespace {

// The receivable titles of the exit invoices of key 8, with their customer.
#define TITULOS_DA_CHAVE_8 \
  "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T,\n" \
  "       TAVRO_FIN.CLIENTE CL\n" \
  " WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 8)\n" \
  "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n" \
  "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n" \
  "   AND CL.CODIGO_CLIENTE (+) = T.CODIGO_CLIENTE\n"

// The duplicates of the exit invoices of key 8: each receivable title of the invoice.
const QString kImpressaoDuplicata = QStringLiteral(
    "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO, T.DATA_EMISSAO,\n"
    "       T.DATA_VENCIMENTO, T.VALOR, CL.RAZAO_SOCIAL, CL.CGC\n"
    TITULOS_DA_CHAVE_8
    " ORDER BY NS.NOTA_SAIDA, T.DATA_VENCIMENTO");
// The slaughterhouse's method C: one duplicate per invoice for the sum of its titles.
const QString kImpressaoDuplicataMetodoC = QStringLiteral(
    "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, MIN(T.DATA_EMISSAO) DATA_EMISSAO, MAX(T.DATA_VENCIMENTO) DATA_VENCIMENTO,\n"
    "       SUM(T.VALOR) VALOR, MAX(CL.RAZAO_SOCIAL) RAZAO_SOCIAL, MAX(CL.CGC) CGC\n"
    TITULOS_DA_CHAVE_8
    " GROUP BY NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA\n"
    " ORDER BY NS.NOTA_SAIDA");
#undef TITULOS_DA_CHAVE_8
// A marchant's duplicates: the titles of the invoices bought through the customer's own
// representative, by representative.
const QString kDuplicataMarchant = QStringLiteral(
    "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, P.CODIGO_REPRESENTANTE, T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR,\n"
    "       CL.RAZAO_SOCIAL, CL.CGC\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R,\n"
    "       TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.CLIENTE CL\n"
    " WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 8)\n"
    "   AND P.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND CL.CODIGO_CLIENTE (+) = T.CODIGO_CLIENTE\n"
    " ORDER BY P.CODIGO_REPRESENTANTE, NS.NOTA_SAIDA, T.DATA_VENCIMENTO");
// The invoices of key 8 with their totals, when the titles are the representatives' own.
const QString kDuplicataSemTitulo = QStringLiteral(
    "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, N.DATA_EMISSAO, N.VALOR_TOTAL VALOR, N.NOME_DEST RAZAO_SOCIAL\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 8)\n"
    "   AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    " ORDER BY NS.NOTA_SAIDA");
// The orders of a shipping list whose representative earns a commission of type 3.
const QString kVerificaMarchant = QStringLiteral(
    "SELECT COUNT(*) QTDE FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.REPRESENTANTE RP\n"
    " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND RP.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE\n"
    "   AND RP.ID_TIPO_COMISSAO = 3");

}  // namespace

// These five functions give access to constants that are private to this unit. The first four
// queries read the exit invoices of key 8, which must be filled before they are opened; the last
// takes a shipping list as its parameter.
const QString& SqlImpressaoDuplicata() { return kImpressaoDuplicata; }
const QString& SqlImpressaoDuplicataMetodoC() { return kImpressaoDuplicataMetodoC; }
const QString& SqlDuplicataMarchant() { return kDuplicataMarchant; }
const QString& SqlDuplicataSemTitulo() { return kDuplicataSemTitulo; }
const QString& SqlVerificaMarchant() { return kVerificaMarchant; }

// Chooses the duplicates query for a set of invoices from its first row alone: company, MARCHANT,
// DISTRIBUIR and shipping list are not compared with the other rows. The caller's dataset is left
// on that first row.
QString SqlDuplicataDoRamo(TDataSet& financeiros) {
  financeiros.First();
  // With no invoice there is no company to ask about, so the general query is returned before any
  // field is read.
  if (financeiros.IsEmpty()) return kImpressaoDuplicata;
  const QString ramo =
      RamoAtividadeEmpresa(financeiros.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat()).trimmed().toUpper();
  // Companies outside these two branches of activity take one duplicate per title, and the rules
  // below are not applied to them.
  if (ramo != QLatin1String("FRIG") && ramo != QLatin1String("SOAP")) return kImpressaoDuplicata;
  // Either condition is enough: at least one marchant order in the shipping list, or a list whose
  // DISTRIBUIR is "C". This comes first, so the commission query below is not run for such lists.
  if (financeiros.FieldByName(QStringLiteral("MARCHANT"))->AsInteger() > 0 || Texto(financeiros, "DISTRIBUIR") == QLatin1String("C"))
    return kDuplicataMarchant;
  auto marchant = Consulta(kVerificaMarchant);
  // A null shipping list equals no order in SQL, so the count is then 0 and the method C query is
  // chosen.
  marchant->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetValue(financeiros.FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value());
  marchant->Open();
  // One order with commission type 3 is enough to choose the invoices' own totals. With a count of
  // 0 the titles are summed instead: an invoice with titles of 100.00 and 150.00 gives one
  // duplicate of 250.00.
  return marchant->Fields()[0]->AsInteger() > 0 ? kDuplicataSemTitulo : kImpressaoDuplicataMetodoC;
}

// ------------------------------------------------------------------------------- the registration service's queries

// Every open slip title (charging "CO") with its slip data: the payer's address and finance
// e-mail, the default account, the charging parameters' certificate and environment; the two
// optional blocks keep the titles of key 10 or the titles of the outgoing invoices of key 9.
const QString& SqlParametrosPlugBoleto() {
  // OPCAO_VALOR selects the amount: 1 the open value and 2 the updated value, both at DATA_BASE,
  // and anything else the title's own value. VALOR_MULTA comes from a percentage: a title of
  // 1000.00 with MULTA 2 gives 20.00. The quoted aliases keep their lower case in Oracle, so the
  // readers must use them as written. The CRITERIO marks are plain comments to the database; with
  // both blocks left in, a title has to satisfy keys 10 and 9 together.
  static const QString sql = QString::fromUtf8(
    "SELECT T.* FROM (\n"
    "SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.CODIGO_EMPRESA, E.CGC CNPJ, NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA,\n"
    "       TR.NUMERO_TITULO, TR.CODIGO_CLIENTE, CL.RAZAO_SOCIAL NOME_CLIENTE, CL.CGC CNPJ_CLIENTE,\n"
    "       CL.EMAIL_FINANCEIRO, CL.ENDERECO, CL.NUMERO ENDERECO_NUMERO_PLUGBOLETO, CL.BAIRRO, CL.CEP,\n"
    "       CI.DESCRICAO CIDADE, CL.UF, CL.COMPLEMENTO COMPLEMENTO_CEDENTE, TR.CODIGO_BANCO, B.LOCAL_PAGAMENTO,\n"
    "       B.SEQ_CONTA_CORRENTE_DEFAULT, CC.NUMERO_CONTA CONTA_CORRENTE_DEFAULT,\n"
    "       CC.DIGITO_CONTA DIGITO_CONTA_CORRENTE_DEFAULT, CC.ACEITE_COBRANCA, CC.TIPO_IMPRESSAO_PLUGBOLETO,\n"
    "       NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQ_CONTA_CORRENTE_DEFAULT)\n"
    "         SEQUENCIAL_CONTA_CORRENTE, TR.NUMERO_TITULO_BANCO, TR.DATA_EMISSAO, TR.DATA_VENCIMENTO,\n"
    "       DECODE(:OPCAO_VALOR, 1, TAVRO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE),\n"
    "              2, TAVRO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(TR.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE),\n"
    "              TR.VALOR) VALOR,\n"
    "       TR.DESCONTO VALOR_DESCONTO, TR.DESCONTO, TR.DATA_DESCONTO, TR.MULTA,\n"
    "       ROUND(NVL(TR.VALOR, 0) * NVL(TR.MULTA, 0) / 100, 2) VALOR_MULTA,\n"
    "       ") + SqlDescontoAbatimento(QStringLiteral("TR"), true) + QString::fromUtf8(" DESCONTO_ABATIMENTO,\n"
    "       NVL(CA.DIAS_PROTESTO, 0) DIAS_PROTESTO, DECODE(NVL(CA.DIAS_PROTESTO, 0), 0, '3', '1') CODIGO_PROTESTO,\n"
    "       TR.ID_ESPECIE_COBRANCA, EC.CODIGO_CARTEIRA, TR.ID_INTEGRACAO_PLUGBOLETO,\n"
    "       NVL(PC.CONTA_HOMOLOGADA, 0) \"conta_homologada\",\n"
    "       PC.CERTIFICADO_BOLETO_VENCIMENTO \"certificado_boleto_vencimento\",\n"
    "       NVL(PC.CERTIFICADO_BOLETO_DIAS_AVISO, 0) \"certificado_boleto_dias_aviso\"\n"
    "  FROM TAVRO_FIN.TITULO_RECEBER TR, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA NS,\n"
    "       TAVRO_FIN.ESPECIE_COBRANCA EC, TAVRO_FIN.BANCO B, TAVRO_FIN.CLIENTE CL, TAVRO_FIS.EMPRESA E,\n"
    "       TAVRO_FIN.CONTA_CORRENTE CC, TAVRO_FIN.CIDADE CI, TAVRO_FIN.CARTEIRA CA, TAVRO_FIN.PARAMETROS_COBRANCA PC\n"
    " WHERE TR.DATA_BAIXA IS NULL\n"
    "   AND R.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND EC.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA\n"
    "   AND EC.TIPO = 'CO'\n"
    "   AND B.CODIGO_BANCO = TR.CODIGO_BANCO\n"
    "   AND CL.CODIGO_CLIENTE = TR.CODIGO_CLIENTE\n"
    "   AND E.CODIGO_EMPRESA = TR.CODIGO_EMPRESA\n"
    "   AND CC.SEQUENCIAL_CONTA_CORRENTE (+) = B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND CI.ID_CIDADE (+) = CL.ID_CIDADE\n"
    "   AND CA.CODIGO_CARTEIRA (+) = EC.CODIGO_CARTEIRA\n"
    "   AND PC.CODIGO_EMPRESA (+) = TR.CODIGO_EMPRESA\n"
    "   AND PC.SEQUENCIAL_CONTA (+) = B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND PC.ID_ESPECIE_COBRANCA (+) = TR.ID_ESPECIE_COBRANCA) T\n"
    " WHERE 1 = 1\n"
    "/*CRITERIO-00(I)*/ AND T.SEQUENCIAL_TITULO_RECEBER IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 10) "
    "/*CRITERIO-00(F)*/\n"
    "/*CRITERIO-01(I)*/ AND T.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 9) "
    "/*CRITERIO-01(F)*/");
  // Bank, customer and company are inner joins, so a title lacking one of them gives no row.
  // Account, city, portfolio and charging parameters are outer joins, and their absence gives null
  // or the NVL default. A title linked to two exit invoices appears twice.
  return sql;
}

// The outgoing invoices of the romaneios of key 13, a romaneio and its transhipment ones as one.
const QString& SqlNotasPlugBoleto() {
  // The master is followed in one direction. If key 13 holds list 10, the invoices of list 10 and
  // of the lists whose master is 10 are returned; if it holds just list 11, whose master is 10,
  // those of list 10 are not.
  static const QString sql = QStringLiteral(
    "SELECT DISTINCT N.ID_NOTA_FISCAL, NS.SEQUENCIAL_NOTA_SAIDA\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.ROMANEIO R\n"
    " WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO\n"
    "   AND (R.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "        OR R.SEQUENCIAL_ROMANEIO_MESTRE IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 13))\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA");
  return sql;
}

// The titles of one NF-e, reached through its exit invoice. Settled titles and every charge kind
// are included, since no filter is made here as it is in the parameters query.
const QString& SqlNotaSaidaPlugBoleto() {
  static const QString sql = QStringLiteral(
    "SELECT R.SEQUENCIAL_TITULO_RECEBER\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    " ORDER BY R.SEQUENCIAL_TITULO_RECEBER");
  return sql;
}

// With the environment and print kind of the title's default account, so the slips are asked
// where the titles were registered.
const QString& SqlSolicitaPlugBoleto() {
  // Reads the titles of key 12. Bank, account and parameters are outer joined, so a title without
  // them is still returned, with "conta_homologada" as 0. The parameters are matched by company,
  // the bank's default account and charge kind, the same three columns as in
  // SqlParametrosPlugBoleto.
  static const QString sql = QStringLiteral(
    "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.VALOR, T.ID_INTEGRACAO_PLUGBOLETO, E.CGC CNPJ,\n"
    "       CC.TIPO_IMPRESSAO_PLUGBOLETO, NVL(PC.CONTA_HOMOLOGADA, 0) \"conta_homologada\"\n"
    "  FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIS.EMPRESA E, TAVRO_FIN.BANCO B, TAVRO_FIN.CONTA_CORRENTE CC,\n"
    "       TAVRO_FIN.PARAMETROS_COBRANCA PC\n"
    " WHERE T.SEQUENCIAL_TITULO_RECEBER IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 12)\n"
    "   AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "   AND B.CODIGO_BANCO (+) = T.CODIGO_BANCO\n"
    "   AND CC.SEQUENCIAL_CONTA_CORRENTE (+) = B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND PC.CODIGO_EMPRESA (+) = T.CODIGO_EMPRESA\n"
    "   AND PC.SEQUENCIAL_CONTA (+) = B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND PC.ID_ESPECIE_COBRANCA (+) = T.ID_ESPECIE_COBRANCA\n"
    " ORDER BY T.SEQUENCIAL_TITULO_RECEBER");
  return sql;
}

// The account's own slip observation when it uses one, else its bank's.
const QString& SqlObsBancos() {
  // The DECODE has no default, so it gives null when the account's flag is not 1, and NVL then
  // takes the bank's text. The same happens when the flag is 1 but the account's observation is
  // empty. The outer join keeps the bank's row when no account matches.
  static const QString sql = QStringLiteral(
    "SELECT NVL(DECODE(CC.UTILIZA_OBSERVACAO_BOLETO, 1, CC.OBSERVACAO_BOLETO), B.OBSERVACAO_BOLETO) OBSERVACAO_BOLETO\n"
    "  FROM TAVRO_FIN.BANCO B, TAVRO_FIN.CONTA_CORRENTE CC\n"
    " WHERE B.CODIGO_BANCO = :BANCO\n"
    "   AND CC.SEQUENCIAL_CONTA_CORRENTE (+) = :SEQUENCIAL_CONTA_CORRENTE");
  return sql;
}


// ------------------------------------------------------------------------------- card sales

namespace {

// The card sales of the selection and the checkout client; none when there is no sale, or
// (with a red line) when no client is installed.
std::unique_ptr<ICheckoutCartao> VendasCartao(const TLog& log, std::unique_ptr<TQuery>& vendas) {
  // The query is handed to the caller already open through the reference, because the caller goes
  // on to walk the same rows.
  vendas = Consulta(kVendasCartao);
  vendas->Open();
  // No card sale is the ordinary case and ends without a log line. The client is created after
  // this test, so selections without card sales do not need one installed.
  if (vendas->IsEmpty()) return nullptr;
  std::unique_ptr<ICheckoutCartao> checkout = NovoCheckoutCartao();
  if (!checkout) log(QStringLiteral("Integração Vendas Cartão: ") + Ausente<ICheckoutCartao>(), clRed);
  return checkout;
}

}  // namespace

// Asks the checkout about each card order and then compares the recorded authorisation with the
// invoice. An invoice that passes gets no further line; one that fails is reported to
// emProcessamento by its id.
void ConsultarPagamentosCartao(const TLog& log, const TEmProcessamento& emProcessamento) {
  std::unique_ptr<TQuery> vendas;
  const std::unique_ptr<ICheckoutCartao> checkout = VendasCartao(log, vendas);
  if (!checkout) return;
  // One query object serves all the orders; it is closed and bound again for each of them.
  const std::unique_ptr<TQuery> historico = Consulta(kHistoricoTransacaoCartao);
  for (vendas->First(); !vendas->Eof(); vendas->Next()) {
    const double id = vendas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    const QString pedido = Texto(*vendas, "SEQUENCIAL_PEDIDO");
    // A failing order leaves its NF-e in processing with a red line; the run goes on.
    auto marca = [&](const QString& texto) {
      // The invoice is marked before the line is written, and both the rule checks and the handler
      // below go through here, so a failure is not logged without its mark.
      emProcessamento(id);
      log(texto, clRed);
    };
    try {
      log(QStringLiteral("Integração Vendas Cartão - Consultando Pagamento ...") + Texto(*vendas, "DOCUMENTO"), clBlack);
      QString json;
      const QString r = checkout->ConsultarPagamentoCheckoutOrderNumber(pedido, json);
      // Any answer other than "OK" is itself the error text. Throwing it sends refusals and
      // technical failures through the same handler.
      if (r != QLatin1String("OK")) throw Exception(r);
      // The query may still be open from the previous order, so it is closed before the parameter
      // changes; otherwise the old order's rows could be read. The history is consulted after the
      // checkout has answered.
      historico->Close();
      historico->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetValue(vendas->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->Value());
      historico->Open();
      historico->First();
      const Variant vigencia = historico->IsEmpty() ? Null() : historico->FieldByName(QStringLiteral("VIGENCIA_AUTORIZACAO"))->Value();
      // Without a history row this 0 and the amount below are mere fillers: the null validity
      // already takes the first branch.
      const int status = historico->IsEmpty() ? 0 : historico->FieldByName(QStringLiteral("STATUS"))->AsInteger();
      const double autorizado = historico->IsEmpty() ? 0 : historico->FieldByName(QStringLiteral("VALOR"))->AsFloat();
      // The checks form one chain, so an order gets at most one message: validity first, then
      // status, where 2 and 7 are accepted, then amount. The amount has to exceed the
      // authorisation to be marked: 1,050.00 against 1,000.00 is marked, and 1,000.00 against
      // 1,000.00 passes.
      const double total = vendas->FieldByName(QStringLiteral("VALOR_TOTAL"))->AsFloat();
      // No history row: an empty validity, earlier than any server date.
      if (VarIsNull(vigencia) || DataServidor() > vigencia.AsFloat())
        marca(QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido + QStringLiteral(" expirou!"));
      else if (status != 2 && status != 7)
        marca(QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido + QStringLiteral(" está com status (") +
              Texto(*historico, "DESCRICAO_STATUS") + u')');
      else if (total > autorizado)
        marca(QStringLiteral("O Valor da Nota Fiscal (") + FormatFloat(QStringLiteral("#,##0.00"), total) +
              QStringLiteral(") ultrapassa o valor Pré Autorizado no Cartão de Crédito (") +
              FormatFloat(QStringLiteral("#,##0.00"), autorizado) + u')');
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // Reached when the checkout refuses or a query fails; the loop then continues with the next
      // order.
      marca(MensagemServidor(MensagemPassosRomaneio(e)));
    }
  }
}

// Captures the card transaction of each sale found by the same query as the consultation. It does
// not repeat the checks on validity, status or amount, so these have to be made beforehand with
// ConsultarPagamentosCartao.
void CapturarTransacoesCartao(const TLog& log, const TEmProcessamento& emProcessamento) {
  std::unique_ptr<TQuery> vendas;
  const std::unique_ptr<ICheckoutCartao> checkout = VendasCartao(log, vendas);
  if (!checkout) return;
  for (vendas->First(); !vendas->Eof(); vendas->Next()) {
    try {
      log(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...") + Texto(*vendas, "DOCUMENTO"), clBlack);
      QString json;
      const QString r = checkout->CapturarTransacao(Texto(*vendas, "SEQUENCIAL_PEDIDO"), json);
      // A refusal becomes an exception, so the green line below is written just for captures that
      // were answered with "OK".
      if (r != QLatin1String("OK")) throw Exception(r);
      log(QStringLiteral("Integração Vendas Cartão - Transação OK"), clGreen);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // The failing invoice is handed back to the caller as in processing, and the remaining sales
      // are still captured.
      emProcessamento(vendas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
      log(MensagemServidor(MensagemPassosRomaneio(e)), clRed);
    }
  }
}

// ------------------------------------------------------------------------------- credit service

void ValidarPreAutorizacoesSupplierPay(const TLog& log) {
  // A refused pre-authorisation stops the send.
  PassoSupplierPay(log, 0, "REVALIDARPREAUTORIZACAO", QStringLiteral("Supplier Pay - Validando Pré-Autorizações..."),
                   QStringLiteral("Supplier Pay - Pré-Autorizações - Ok"), true,
                   [](double, const QString& mensagem) { throw Exception(mensagem); });
}

// Sends the billing of the invoices that the filter with 1 lets through. An error marks its
// invoice and the next one is tried, unlike the pre-authorisation step, where the first error ends
// everything.
void EnviarFaturamentoSupplierPay(const TLog& log, const TEmProcessamento& emProcessamento) {
  PassoSupplierPay(log, 1, "ENVIARFATURAMENTO", QStringLiteral("Supplier Pay - Enviando Faturamento ..."),
                   QStringLiteral("Supplier Pay - Faturamento OK"), false, [&](double id, const QString& mensagem) {
                     emProcessamento(id);
                     log(mensagem, clRed);
                   });
}

// The same filter as the billing step, but an error here writes a red line without marking the
// invoice, so its state is not touched when only the slips failed.
void SolicitarBoletosSupplierPay(const TLog& log) {
  PassoSupplierPay(log, 1, "SOLICITARBOLETOS", QStringLiteral("Supplier Pay - Solicitando Boletos ..."),
                   QStringLiteral("Supplier Pay - Boletos Ok"), false,
                   [&](double, const QString& mensagem) { log(mensagem, clRed); });
}

// ------------------------------------------------------------------------------- trip monitoring

void EnviarViagensMonitoramento(int codigo_empresa, bool manterXml, const TLog& log) {
  // Works from the NF-e of key 1 to their loads. If two selected invoices of one company are on
  // lists 11 and 12, both transshipped under master 10, the query gives a single row for load 10
  // and one trip is sent.
  const std::unique_ptr<TQuery> lotes = Consulta(kRomaneiosMonitoramento.arg(kFiltroSelecao));
  lotes->Open();
  // Created at the first load that qualifies and kept for the rest, so a selection with nothing to
  // send needs no service installed.
  std::unique_ptr<IViagemSoap> servico;
  for (lotes->First(); !lotes->Eof(); lotes->Next()) {
    // Here the carrier's flag is the one that counts, and status "0" is not taken as waiting.
    if (!AEnviar(*lotes, "UTILIZA_SISTEMA_MONITORAMENTO", false)) continue;
    const QString romaneio = Texto(*lotes, "SEQUENCIAL_ROMANEIO");
    try {
      log(QStringLiteral(" "), clBlack);
      log(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: ") + romaneio, clBlack);
      if (!servico && !(servico = NovaViagemSoap())) {
        log(QStringLiteral("Monitoramento de viagens: ") + Ausente<IViagemSoap>(), clRed);
        // Without the service no other load could be sent either, so the run ends after one red
        // line instead of repeating it for each load.
        return;
      }
      // Starts as a failure value: if the service leaves the number untouched, the result is
      // reported as an error. A protocol greater than 0 is what counts as sent, and the message
      // alone does not decide it.
      int protocolo = -1;
      const QString mensagem = servico->EnviarViagemMonitoramento(codigo_empresa, romaneio.toDouble(), manterXml, protocolo);
      if (protocolo <= 0) {
        log(QStringLiteral("Erro: ") + mensagem, clRed);
      } else {
        log(QStringLiteral("Envio do XML Concluído!"), clGreen);
        log(mensagem, clGreen);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // The failure is logged with its shipping list, and the next load is tried.
      log(QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") + romaneio + QStringLiteral(". Erro: ") +
              MensagemPassosRomaneio(e),
          clRed);
    }
  }
}

// Cancels the trips of the loads of the selected NF-e. It starts from the same query as the
// sending step but has its own conditions, because a trip has to have been sent before it can be
// cancelled.
void CancelarViagensMonitoramento(int codigo_empresa, const TLog& log) {
  const std::unique_ptr<TQuery> lotes = Consulta(kRomaneiosMonitoramento.arg(kFiltroSelecao));
  lotes->Open();
  std::unique_ptr<IViagemSoap> servico;
  for (lotes->First(); !lotes->Eof(); lotes->Next()) {
    const QString status = Texto(*lotes, "STATUS_MONITORAMENTO");
    // A load is passed over if its carrier does not use monitoring, if an invoice is pending, if
    // the status is neither "A" nor "M", or if an invoice is approved. For example, status "A"
    // with one approved invoice among five stays as it is, and a load still at "P" has nothing to
    // cancel.
    if (Texto(*lotes, "UTILIZA_SISTEMA_MONITORAMENTO") != QLatin1String("1") ||
        lotes->FieldByName(QStringLiteral("POSSUI_NOTA_PENDENTES"))->AsInteger() > 0 ||
        (status != QLatin1String("A") && status != QLatin1String("M")) ||
        lotes->FieldByName(QStringLiteral("POSSUI_NOTA_APROVADAS"))->AsInteger() > 0)
      continue;
    const QString romaneio = Texto(*lotes, "SEQUENCIAL_ROMANEIO");
    try {
      log(QString(), clBlack);
      log(QStringLiteral("Iniciando o cancelamento da Integração da Viagem..."), clBlack);
      if (!servico && !(servico = NovaViagemSoap())) {
        log(QStringLiteral("Monitoramento de viagens: ") + Ausente<IViagemSoap>(), clRed);
        return;
      }
      // As with the protocol when sending, the result starts below zero, and just a value above 0
      // counts as cancelled.
      int resultado = -1;
      const QString mensagem = servico->CancelarViagemMonitoramento(
          codigo_empresa, romaneio.toDouble(), lotes->FieldByName(QStringLiteral("PROTOCOLO_ENVIO_MONI"))->AsFloat(), false,
          resultado);
      if (resultado <= 0) {
        log(QStringLiteral("Erro: ") + mensagem, clRed);
      } else {
        log(QStringLiteral("Integração Viagem Cancelada! ") + mensagem, clGreen);
        log(mensagem, clGreen);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      log(QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") + romaneio + QStringLiteral(". Erro: ") +
              MensagemPassosRomaneio(e),
          clRed);
    }
  }
}

// Tells whether the company monitors trips with an accepted layout: "T" in any case, and "A" when
// tambemA is set. A company without parameters gives a count of 0 and so false.
bool IntegracaoMonitoramentoConfigurada(int codigo_empresa, bool tambemA) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT COUNT(*) FROM TAVRO_VEN.PARAMETROS P\n"
                                 " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                 "   AND NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) = 1\n"
                                 "   AND (P.LAYOUT_INTEGRACAO = 'T' OR (:TAMBEM_A = 1 AND P.LAYOUT_INTEGRACAO = 'A'))"));
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(codigo_empresa);
  // SQL has no boolean to bind here, so the flag travels as 1 or 0 and switches the "A" term of
  // the condition on or off.
  q.ParamByName(QStringLiteral("TAMBEM_A")).SetAsInteger(tambemA ? 1 : 0);
  q.Open();
  return q.Fields().Fields(0)->AsInteger() > 0;
}

// Sends loads through the form service. `dono` is passed on to it as the owner, and pelaEmpresa
// chooses whether the company's or the carrier's flag decides which loads go.
void EnviarIntegracaoMonitoramento(TComponent* dono, int codigo_empresa, bool pelaEmpresa, const TLog& log) {
  // The loads come directly from key 14, not from selected invoices, and the filter has already
  // limited them to companies that monitor with layout "T" or "A".
  const std::unique_ptr<TQuery> lotes = Consulta(kRomaneiosMonitoramento.arg(kFiltroLotes));
  lotes->Open();
  // Leaves before the opening line, so that nothing is logged when there is no load at all. If
  // loads exist but none qualifies, the opening line stands alone.
  if (lotes->IsEmpty()) return;
  log(QStringLiteral("Iniciando Integração"), clBlack);
  std::unique_ptr<IViagemFormulario> servico;
  for (lotes->First(); !lotes->Eof(); lotes->Next()) {
    // The last argument also admits status "0", which the sending by web service leaves out.
    if (!AEnviar(*lotes, pelaEmpresa ? "UTILIZA_MONITORAMENTO_VIAGEM" : "UTILIZA_SISTEMA_MONITORAMENTO", true)) continue;
    const QString romaneio = Texto(*lotes, "SEQUENCIAL_ROMANEIO");
    try {
      log(QStringLiteral(" "), clBlack);
      if (!servico && !(servico = NovaViagemFormulario())) {
        log(QStringLiteral("Monitoramento da viagem: ") + Ausente<IViagemFormulario>(), clRed);
        return;
      }
      QString retorno;
      // Success is the returned value, not the text: `retorno` is a result to show when true and
      // the error when false.
      if (servico->EnviarViagemFormulario(dono, codigo_empresa, romaneio.toDouble(), retorno)) {
        log(QStringLiteral("Envio da Integração Concluída!"), clGreen);
        // Empty when the run wrote its lines here already.
        if (!retorno.isEmpty()) log(retorno, clGreen);
      } else {
        log(QStringLiteral("Erro: ") + retorno, clRed);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      log(QStringLiteral("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: ") + romaneio +
              QStringLiteral(". Erro: ") + MensagemPassosRomaneio(e),
          clRed);
    }
  }
}

void EnviarRomaneiosSafeTrace(int codigo_empresa, const TLog& log) {
  // Each row is a shipping list with its company, taken from approved invoices of key 1 whose
  // customer has traceability on. Lists without such an invoice are not sent.
  const std::unique_ptr<TQuery> romaneios = Consulta(kRomaneiosSafeTrace);
  romaneios->Open();
  std::unique_ptr<IRastreabilidade> servico;
  for (romaneios->First(); !romaneios->Eof(); romaneios->Next()) {
    const QString romaneio = Texto(*romaneios, "SEQUENCIAL_ROMANEIO");
    try {
      log(QStringLiteral(" "), clBlack);
      log(QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: ") + romaneio, clBlack);
      if (!servico && !(servico = NovaRastreabilidade())) {
        log(QStringLiteral("Safe Trace: ") + Ausente<IRastreabilidade>(), clRed);
        return;
      }
      // A company code of 0 means none was given, and the list's own company is used. With any
      // other value that company is sent for every list, whatever company the row holds.
      servico->EnviarRomaneioSafeTrace(
          codigo_empresa ? codigo_empresa : romaneios->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(),
          romaneio.toDouble(), true);
      log(QStringLiteral("Envio do XML Concluído!"), clGreen);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // The traceability routine marked the list and notified; the send goes on.
    }
  }
}

// ------------------------------------------------------------------------------- slips

bool VerificarHomologacaoBoletos(bool semTitulos) {
  // Checks the accounts of the titles belonging to the NF-e of key 7. The query has already joined
  // equal combinations of charge kind, account and supplier code, so a hundred titles on one
  // account and kind, without a code, lead to one check.
  const std::unique_ptr<TQuery> titulos = Consulta(kTitulosHomologacao);
  titulos->Open();
  // With no titles there is nothing to check, and the caller decides through the parameter whether
  // that counts as approved.
  if (titulos->IsEmpty()) return semTitulos;
  for (titulos->First(); !titulos->Eof(); titulos->Next()) {
    // A title that carries a supplier authorisation code is not checked against an account.
    if (!Texto(*titulos, "SUPPLIER_CODIGO_AUTORIZACAO").isEmpty()) continue;
    // A title with neither account nor bank has an empty account: it reads as 0 and the
    // check answers with its own warning.
    auto numero = [&](const char* coluna) {
      // FieldByName is used here because both columns belong to the query; a null or blank value
      // is turned into 0.0 before any conversion to a number is tried.
      const TField* f = titulos->FieldByName(QString::fromLatin1(coluna));
      return f->IsNull() || f->AsString().trimmed().isEmpty() ? 0.0 : f->AsFloat();
    };
    // The first account that is refused ends the check, so later accounts are not examined and
    // cannot add further warnings.
    if (!BoletoHomologado(Texto(*titulos, "CONTA"), true, numero("SEQUENCIAL_CONTA_CORRENTE"),
                          numero("ID_ESPECIE_COBRANCA")))
      return false;
  }
  // Also reached when every title was skipped for having an authorisation code.
  return true;
}

// The three type codes that count as slip registration. The comparison is exact, so lower case or
// padded values give false.
bool RegistroDeBoletos(const QString& tipo) {
  return tipo == QLatin1String("PM") || tipo == QLatin1String("PA") || tipo == QLatin1String("PG");
}

// Has the database package generate the bank number of one title. Apart from EAbort, failures are
// not reported to the caller, which must read the title again if it needs to know whether a number
// was given.
void GerarNossoNumeroTitulo(double sequencial_titulo_receber) {
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  const bool propria = db && !db->InTransaction();
  try {
    if (propria) db->StartTransaction();
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("begin\n  tavro_fin.pkg_titulo_receber.geranossonumero(:p_sequencial_titulo_receber);\nend;"));
    q.ParamByName(QStringLiteral("p_sequencial_titulo_receber")).SetAsFloat(sequencial_titulo_receber);
    q.ExecSQL();
    if (db && db->InTransaction()) db->Commit();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // The title goes to the service without its number.
    if (db && db->InTransaction()) db->Rollback();
  }
}

}  // namespace edocpassos

// A door outside the namespace to the cancellation above. It spells out the type of the log
// callback, so a caller can use it without the names of edocpassos; key 1 still has to hold the
// selected NF-e.
void CancelarViagensMonitoramentoSelecao(int codigo_empresa, const std::function<void(const QString&, TColor)>& log) {
  edocpassos::CancelarViagensMonitoramento(codigo_empresa, log);
}
