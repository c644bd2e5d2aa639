/*
 * Builds in memory the romaneio document of a load: its orders, each with its boxes and the
 * origins of their meat. The class functions describe fields and nesting, the query functions
 * assemble Oracle text from shared fragments, and MontarRomaneioSafeTrace runs the queries and
 * fills the objects. Control goes from the order list to one box query per order; the production
 * table ids found there feed the link lookup and then the origin query, so the boxes must be read
 * before the entries. CriarRomaneioSafeTrace wraps this and gives failures one prefix. The
 * statements here are all SELECTs.
 */
#include "module/integrations/rastreabilidade/SafeTrace.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

#include "platform/data/DBTables.h"
#include "platform/rtl/Instante.h"
#include "platform/rtl/SysUtils.h"

namespace safetrace {

using net::soap::Campo;
using net::soap::Classe;
using net::soap::Presenca;
using net::soap::Tipo;
using net::soap::TRemotable;

namespace {

// These three helpers make required fields with no nested class. Fields that hold an object or a
// list are written out in full where they occur, because they are optional and need the class of
// their content.
Campo TextoSafeTraceDados(const char* nome) { return {nome, Tipo::Texto, Presenca::Obrigatorio, nullptr, ""}; }
Campo Int32(const char* nome) { return {nome, Tipo::Int32, Presenca::Obrigatorio, nullptr, ""}; }
Campo Int64(const char* nome) { return {nome, Tipo::Int64, Presenca::Obrigatorio, nullptr, ""}; }

}  // namespace

// The static inside the function is built at the first call and lives until the program ends, so
// the returned reference stays valid. It also lets ClasseCaixa take this class's address without
// depending on initialisation order.
const Classe& ClasseLoteDesossa() {
  static const Classe c{"loteDesossa", "", "", nullptr, {TextoSafeTraceDados("inter")}, {}};
  return c;
}

// In a box loteDesossa is a nested object, while the field of the same name in ClasseEntrada is
// plain text. The order of the list is the document order, so a new field has to be placed where
// the receiver expects it, not simply appended.
const Classe& ClasseCaixa() {
  static const Classe c{"caixa", "", "", nullptr,
                        {Int32("codigoArquivo"), TextoSafeTraceDados("numeroPedido"), Int64("codigoProduto"), TextoSafeTraceDados("nomeProduto"),
                         TextoSafeTraceDados("pesoLiquidoProduto"), TextoSafeTraceDados("idCaixa"), TextoSafeTraceDados("dataDesossa"),
                         {"loteDesossa", Tipo::Objeto, Presenca::Opcional, &ClasseLoteDesossa(), ""},
                         TextoSafeTraceDados("sifFrigorifico"), TextoSafeTraceDados("numeroNota"), TextoSafeTraceDados("palete"), Int64("cnpjDestino")},
                        {}};
  return c;
}

// MontarRomaneioSafeTrace sets these fields by name, so both places must keep the same spelling,
// including the lower-case "s" of razaosocialFrigorifico beside the capital one of
// razaoSocialPropriedade. The CNPJ fields are Int64 because a CNPJ has 14 digits and does not fit
// in 32 bits.
const Classe& ClasseEntrada() {
  static const Classe c{
      "entrada", "", "", nullptr,
      {Int32("codigoArquivo"), TextoSafeTraceDados("numeroPedido"), TextoSafeTraceDados("dataAbate"), TextoSafeTraceDados("loteAbate"),
       TextoSafeTraceDados("sequencialAbateLote"), TextoSafeTraceDados("sexo"), TextoSafeTraceDados("idBanda"), Int32("qtdeDentes"), TextoSafeTraceDados("acabamento"),
       TextoSafeTraceDados("pesoCarcacaQuente"), TextoSafeTraceDados("dataDesossa"), TextoSafeTraceDados("loteDesossa"), TextoSafeTraceDados("nomeQuarto"),
       TextoSafeTraceDados("sifFrigorifico"), TextoSafeTraceDados("razaosocialFrigorifico"), Int64("cnpjFrigorifico"), TextoSafeTraceDados("ufFrigorifico"),
       TextoSafeTraceDados("municipioFrigorifico"), TextoSafeTraceDados("nomePropriedade"), TextoSafeTraceDados("razaoSocialPropriedade"),
       Int64("cnpjPropriedade"), TextoSafeTraceDados("ufPropriedade"), TextoSafeTraceDados("nirfPropriedade"), TextoSafeTraceDados("municipioPropriedade"),
       TextoSafeTraceDados("latitudePropriedade"), TextoSafeTraceDados("longitudePropriedade"), TextoSafeTraceDados("CAR"), TextoSafeTraceDados("codPropriedade"),
       TextoSafeTraceDados("nfPropriedade"), TextoSafeTraceDados("GTA"), TextoSafeTraceDados("sifDesossa")},
      {}};
  return c;
}

// In the document the entries come before the boxes, although the builder has to read the boxes
// first to find the entries. Both lists are optional, and an order without production tables gets
// an empty entradas list.
const Classe& ClassePedido() {
  static const Classe c{"pedido", "", "", nullptr,
                        {TextoSafeTraceDados("tipoProteina"), TextoSafeTraceDados("numeroPedido"), TextoSafeTraceDados("emailRetorno"), TextoSafeTraceDados("sifFrigorifico"),
                         TextoSafeTraceDados("siglaWebService"),
                         {"entradas", Tipo::Lista, Presenca::Opcional, &ClasseEntrada(), ""},
                         {"caixas", Tipo::Lista, Presenca::Opcional, &ClasseCaixa(), ""}},
                        {}};
  return c;
}

// Root of the document. Its list may hold all traced orders of a load or just one, depending on
// the SequencialPedido given to the builder.
const Classe& ClasseRomaneio() {
  static const Classe c{"romaneio", "", "", nullptr,
                        {{"pedidos", Tipo::Lista, Presenca::Opcional, &ClassePedido(), ""}}, {}};
  return c;
}

void RegistrarLeitorCarnesWS() {
  // The vendor's namespace is an installation setting; the data classes stay unregistered.
  QString ns = qEnvironmentVariable("TAVRO_SAFETRACE_NAMESPACE");
  // An unset variable and one set to nothing both arrive as empty text, so both take the local
  // default.
  if (ns.isEmpty()) ns = QStringLiteral("http://127.0.0.1/safetrace/");
  net::soap::Registro::Global().RegistrarInterface({"LeitorCarnesWS", ns.toStdString(), "UTF-8", "", true, {"xml"}});
}

namespace {

// Kept apart from the rest of the order query because ORDER BY must come last, after kMatrizAtiva
// has added its condition to the WHERE.
const QString kOrdemPedidos = QStringLiteral(" ORDER BY PD.SEQUENCIAL_PEDIDO");

// The customer, or any customer of its head office, takes part in traceability.
const QString kMatrizAtiva = QStringLiteral(
    "   AND EXISTS (SELECT 1 FROM TAVRO_FIN.CLIENTE CM\n"
    "                WHERE NVL(CM.CGC_MATRIZ, CM.CGC) = NVL(CL.CGC_MATRIZ, CL.CGC)\n"
    "                  AND NVL(CM.ATIVO_SAFE_TRACE, 0) = 1)\n");

// ROWNUM = 1 stops at the first row, so QTDE is 0 or 1 and the table is not counted through. The
// answer only tells whether this database holds slaughter records at all.
const QString kFlagAbate =
    QStringLiteral("SELECT COUNT(*) QTDE FROM TAVRO_PEC.REGISTRO_ABATE WHERE ROWNUM = 1");

// One row per box lot of the order. The product code is the highest '13' EAN of the product in the
// order's company, or the product's own bar code when there is none. NOTA_SAIDA is an inner join,
// so an order without an outgoing invoice yields no boxes. The text is joined with kMatrizAtiva
// during static initialisation, so that constant must stay defined above this one, and the alias
// CL must stay because the condition refers to it.
const QString kCaixas = QString(
    "SELECT LE.ID_LOTE_ENTRADA, LE.NUMERO_CAIXA, LE.DATA_PRODUCAO, LE.ID_PALLET_EXPEDICAO, LE.ID_TABELA_PCP,\n"
    "       LE.DATA_ABATE, LE.CODIGO_SIF, IPL.PESO, PR.DESCRICAO, NS.NOTA_SAIDA,\n"
    "       NVL((SELECT MAX(EAN.CODIGO_EAN) FROM TAVRO_VEN.PRODUTO_EAN EAN\n"
    "             WHERE EAN.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO AND EAN.CODIGO_EMPRESA = PD.CODIGO_EMPRESA\n"
    "               AND EAN.PADRAO = '13'), PR.CODIGO_BARRAS) CODIGO_PRODUTO,\n"
    "       TAVRO.SO_NUMERO(CL.CGC) CNPJ_DESTINO\n"
    "  FROM TAVRO_VEN.PEDIDO PD, TAVRO_VEN.ITEM_PEDIDO IP, TAVRO_VEN.ITEM_PEDIDO_LOTE IPL, TAVRO_PCP.LOTE_ENTRADA LE,\n"
    "       TAVRO_VEN.PRODUTO PR, TAVRO_FIN.CLIENTE CL, TAVRO_MAT.NOTA_SAIDA NS\n"
    " WHERE PD.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND IP.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO\n"
    "   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO\n"
    "   AND LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE\n"
    "   AND PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
    "   AND CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE\n") +
    kMatrizAtiva + QStringLiteral(
    "   AND NS.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO\n"
    " ORDER BY NS.NOTA_SAIDA, IP.SEQUENCIAL_ITEM_PEDIDO, LE.ID_LOTE_ENTRADA");

// Finds slaughter date and SIF of a box through its production order, or through its reception
// item when it has one. The branches exclude each other: the first asks for a null
// ID_ITEM_RECEPCAO_PRODUTO, and in the second a null never equals the joined key. The date on the
// lot itself wins over the one from either source.
const QString kMateriaPrima = QStringLiteral(
    "SELECT NVL(LE.DATA_ABATE, OP.DATA_ABATE) INT_MATERIA_PRIMA, OP.SIF\n"
    "  FROM TAVRO_PCP.LOTE_ENTRADA LE, TAVRO_PCP.TABELA_PCP TP, TAVRO_PCP.ORDEM_PRODUCAO OP\n"
    " WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA AND LE.ID_ITEM_RECEPCAO_PRODUTO IS NULL\n"
    "   AND TP.ID_TABELA_PCP = LE.ID_TABELA_PCP AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP\n"
    "UNION ALL\n"
    "SELECT NVL(LE.DATA_ABATE, IRP.DATA_ABATE) INT_MATERIA_PRIMA, IRP.SIF\n"
    "  FROM TAVRO_PCP.LOTE_ENTRADA LE, TAVRO_VEN.ITEM_RECEPCAO_PRODUTO IRP\n"
    " WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA\n"
    "   AND IRP.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO");

// The plants with a link that sent raw material reaching the boxes' production tables (%1).
const QString kLink = QStringLiteral(
    "SELECT DISTINCT U.DBLINK\n"
    "  FROM TAVRO.UNIDADE U\n"
    " WHERE U.DBLINK IS NOT NULL\n"
    "   AND U.CODIGO_EMPRESA IN (\n"
    "       SELECT CIR.CODIGO_EMPRESA_ORIGEM FROM TAVRO_VEN.CONSISTENCIA_ITEM_RECEPCAO CIR\n"
    "        WHERE CIR.ID_ITEM_RECEPCAO_PRODUTO IN (\n"
    "              SELECT LMP.ID_ITEM_RECEPCAO_PRODUTO\n"
    "                FROM TAVRO_PCP.LOTE_ENTRADA LE, TAVRO_PCP.ORDEM_PRODUCAO OP, TAVRO_PEC.PESAGEM_DESOSSA PD,\n"
    "                     TAVRO_PCP.LOTE_ENTRADA LCMENOR, TAVRO_PCP.ORDEM_PRODUCAO OPCMENOR,\n"
    "                     TAVRO_PEC.PESAGEM_DESOSSA PDCMENOR, TAVRO_PCP.LOTE_ENTRADA LMP\n"
    "               WHERE LE.ID_TABELA_PCP IN (%1)\n"
    "                 AND OP.ID_TABELA_PCP = LE.ID_TABELA_PCP AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO\n"
    "                 AND PD.ID_REGISTRO_ABATE IS NULL AND LCMENOR.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA\n"
    "                 AND OPCMENOR.ID_TABELA_PCP = LCMENOR.ID_TABELA_PCP\n"
    "                 AND PDCMENOR.ID_ORDEM_PRODUCAO = OPCMENOR.ID_ORDEM_PRODUCAO\n"
    "                 AND LMP.ID_LOTE_ENTRADA = PDCMENOR.ID_LOTE_ENTRADA\n"
    "              UNION\n"
    "              SELECT LE.ID_ITEM_RECEPCAO_PRODUTO\n"
    "                FROM TAVRO_PCP.ORDEM_PRODUCAO OP, TAVRO_PEC.PESAGEM_DESOSSA PD, TAVRO_PCP.LOTE_ENTRADA LE\n"
    "               WHERE OP.ID_TABELA_PCP IN (%1) AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO\n"
    "                 AND PD.ID_REGISTRO_ABATE IS NOT NULL AND LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA\n"
    "                 AND LE.ID_QUARTEIO IS NOT NULL))\n"
    " ORDER BY 1");

// The origin columns; numeroPedido, the deboning weighing and the lot of the reception item vary by part.
QString ColunasSafeTraceDados(const QString& numero, const QString& pd, const QString& lmp, const QString& s) {
  // Returns only the SELECT list; the caller must go on with a FROM that defines the aliases used
  // here, such as LA, RA, Q, QC, CP, F, E, PRR, ET, CD, OC and LE. Since both part functions take
  // their columns from here, the UNION ALL branches agree in number and order. The subqueries use
  // MAX to give one value or null, so several invoices or GTAs of one purchase do not multiply the
  // rows. For the carcass weight, BANDA 1 takes PESO1 and other values take PESO2.
  return QStringLiteral(
             "SELECT 1 CODIGO_ARQUIVO, %1 NUMERO_PEDIDO, LA.DATA DATA_ABATE, LA.SEQUENCIA LOTE_ABATE,\n"
             "       RA.SEQUENCIA_ABATE SEQUENCIAL_ABATE_LOTE, RA.SEXO, Q.BANDA, RA.NUMERO_DENTES QTDE_DENTES,\n"
             "       QC.DESCRICAO ACABAMENTO, DECODE(Q.BANDA, 1, CP.PESO1, CP.PESO2) PESO_CARCACA_QUENTE,\n"
             "       %2.DATA_MOVIMENTO DATA_DESOSSA, %2.ID_PESAGEM_DESOSSA LOTE_DESOSSA, F.DESCRICAO NOME_QUARTO,\n"
             "       E.SIF SIF_FRIGORIFICO, E.RAZAO_SOCIAL RAZAO_SOCIAL_FRIGORIFICO, TAVRO.SO_NUMERO(E.CGC) CNPJ_FRIGORIFICO,\n"
             "       E.UF UF_FRIGORIFICO, E.CIDADE MUNICIPIO_FRIGORIFICO, PRR.DESCRICAO NOME_PROPRIEDADE,\n"
             "       DECODE(PRR.CNPJ_PROPRIEDADE, NULL, ET.NOME, PRR.DESCRICAO) RAZAO_SOCIAL_PROPRIEDADE,\n"
             "       TAVRO.SO_NUMERO(NVL(PRR.CNPJ_PROPRIEDADE, ET.CPF_CNPJ)) CNPJ_PROPRIEDADE, CD.UF UF_PROPRIEDADE,\n"
             "       PRR.NIRF NIRF_PROPRIEDADE, CD.DESCRICAO MUNICIPIO_PROPRIEDADE, CD.LATITUDE LATITUDE_PROPRIEDADE,\n"
             "       CD.LONGITUDE LONGITUDE_PROPRIEDADE, PRR.NUMERO_CAR CAR, PRR.ID_PROPRIEDADE_RURAL CODIGO_PROPRIEDADE,\n"
             "       (SELECT MAX(NFP.NUMERO_NOTA_FISCAL_PRODUTOR)\n"
             "          FROM TAVRO_PEC.RECEBIMENTO_GADO%4 RG, TAVRO_PEC.NOTA_FISCAL_PRODUTOR%4 NFP\n"
             "         WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO\n"
             "           AND NFP.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO) NF_PROPRIEDADE,\n"
             "       (SELECT MAX(G.NUMERO_GTA) FROM TAVRO_PEC.RECEBIMENTO_GADO%4 RG, TAVRO_PEC.GTA%4 G\n"
             "         WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO\n"
             "           AND G.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO) GTA,\n"
             "       LE.CODIGO_SIF SIF_DESOSSA,\n"
             "       (SELECT MAX(GE.DESCRICAO)\n"
             "          FROM TAVRO_PEC.RECEBIMENTO_GADO%4 RG, TAVRO_PEC.ITEM_RECEBIMENTO_GADO%4 IRG,\n"
             "               TAVRO_PEC.ESPECIE_GADO%4 EG, TAVRO_PEC.GRUPO_ESPECIE%4 GE\n"
             "         WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO\n"
             "           AND IRG.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO\n"
             "           AND EG.ID_ESPECIE_GADO = IRG.ID_ESPECIE_GADO\n"
             "           AND GE.ID_GRUPO_ESPECIE = EG.ID_GRUPO_ESPECIE) TIPO_PROTEINA,\n"
             "       %3.ID_ITEM_RECEPCAO_PRODUTO\n")
      .arg(numero, pd, lmp, s);
}

// The slaughter side, from quarter Q on; `s` is the link suffix ("" or "@NAME").
QString LadoAbate(const QString& s, const QString& entidade, bool cidadeObrigatoria) {
  // With the outer join marks, a property whose postal code or city is not on file still gives a
  // row, with null state, city and coordinates. Without them such a row disappears from the
  // result.
  const QString o = cidadeObrigatoria ? QString() : QStringLiteral(" (+)");
  // The text holds two pieces divided by "|": tables for the FROM and, after it, conditions for
  // the WHERE. Callers split on that character and put their own conditions between the halves, so
  // "|" may not appear anywhere else in it, and Oracle's "||" cannot be used here. The first
  // condition already starts with AND, so the caller's WHERE must come before it.
  return QStringLiteral(
             "       TAVRO_PEC.REGISTRO_ABATE%1 RA, TAVRO_PEC.CARCACA_PESAGEM%1 CP, TAVRO_PEC.QUALIDADE_CARCACA%1 QC,\n"
             "       TAVRO_PEC.LOTE_ABATE%1 LA, TAVRO_PEC.ORDEM_COMPRA_GADO%1 OC, TAVRO_PEC.PROPRIEDADE_RURAL%1 PRR,\n"
             "       TAVRO_VEN.ENTIDADE%1 ET, TAVRO_FIN.CEP%1 CEP, TAVRO_FIN.CIDADE%1 CD, TAVRO_FIS.EMPRESA%1 E\n"
             "|   AND RA.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE\n"
             "   AND CP.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE\n"
             "   AND QC.ID_QUALIDADE_CARCACA = RA.ID_QUALIDADE_CARCACA\n"
             "   AND LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE\n"
             "   AND OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO\n"
             "   AND PRR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL\n"
             "   AND ET.ID_ENTIDADE = %2\n"
             "   AND CEP.CEP%3 = PRR.CEP\n"
             "   AND CD.CODIGO%3 = CEP.CODIGO_CIDADE\n"
             "   AND E.CODIGO_EMPRESA = RA.CODIGO_EMPRESA\n")
      .arg(s, entidade, o);
}

// The direct path: production table, its production order, the deboning weighings, the weighed lot
// and that lot's quarter, from which LadoAbate continues to the animal and the property. The
// suffix goes only to the slaughter-side tables and the subqueries; production, weighing and
// quarter tables are read locally even for the remote part. The entry's numeroPedido is filled
// with the production table id. The text ends inside the WHERE, so a further AND can be appended.
QString ParteAbate(const QString& s) {
  const QStringList lado = LadoAbate(s, QStringLiteral("PRR.ID_ENTIDADE"), false).split(QLatin1Char('|'));
  return ColunasSafeTraceDados(QStringLiteral("TP.ID_TABELA_PCP"), QStringLiteral("PD"), QStringLiteral("LE"), s) +
         QStringLiteral(
             "  FROM TAVRO_PCP.TABELA_PCP TP, TAVRO_PCP.FAMILIA F, TAVRO_PCP.ORDEM_PRODUCAO OP,\n"
             "       TAVRO_PEC.PESAGEM_DESOSSA PD, TAVRO_PCP.LOTE_ENTRADA LE, TAVRO_PCP.QUARTEIO Q,\n") +
         lado[0] +
         QStringLiteral(
             " WHERE F.ID_FAMILIA = TP.ID_FAMILIA\n"
             "   AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP\n"
             "   AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO\n"
             "   AND LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA\n"
             "   AND Q.ID_QUARTEIO = LE.ID_QUARTEIO\n") +
         lado[1];
}

// The path for meat deboned twice. The weighing of the box's production has no slaughter record
// (ID_REGISTRO_ABATE IS NULL), so the lot it used, LCMENOR, is followed to its own production
// order and weighings, and from there to the raw lot LMP that has the quarter. Date, deboning lot
// and numeroPedido therefore come from the earlier production, while SIF_DESOSSA still comes from
// the later lot LE. Here the owner is read from the purchase order instead of the property, and
// postal code and city must exist.
QString ParteDesossaDupla() {
  const QStringList lado = LadoAbate(QString(), QStringLiteral("OC.ID_ENTIDADE_PROPRIETARIO"), true).split(QLatin1Char('|'));
  return ColunasSafeTraceDados(QStringLiteral("OPCMENOR.ID_TABELA_PCP"), QStringLiteral("PDCMENOR"), QStringLiteral("LMP"), QString()) +
         QStringLiteral(
             "  FROM TAVRO_PCP.TABELA_PCP TP, TAVRO_PCP.FAMILIA F, TAVRO_PCP.LOTE_ENTRADA LE, TAVRO_PCP.ORDEM_PRODUCAO OP,\n"
             "       TAVRO_PEC.PESAGEM_DESOSSA PD, TAVRO_PCP.LOTE_ENTRADA LCMENOR, TAVRO_PCP.ORDEM_PRODUCAO OPCMENOR,\n"
             "       TAVRO_PEC.PESAGEM_DESOSSA PDCMENOR, TAVRO_PCP.LOTE_ENTRADA LMP, TAVRO_PCP.QUARTEIO Q,\n") +
         lado[0] +
         QStringLiteral(
             " WHERE F.ID_FAMILIA = TP.ID_FAMILIA\n"
             "   AND LE.ID_TABELA_PCP = TP.ID_TABELA_PCP\n"
             "   AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP\n"
             "   AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO\n"
             "   AND PD.ID_REGISTRO_ABATE IS NULL\n"
             "   AND LCMENOR.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA\n"
             "   AND OPCMENOR.ID_TABELA_PCP = LCMENOR.ID_TABELA_PCP\n"
             "   AND PDCMENOR.ID_ORDEM_PRODUCAO = OPCMENOR.ID_ORDEM_PRODUCAO\n"
             "   AND LMP.ID_LOTE_ENTRADA = PDCMENOR.ID_LOTE_ENTRADA\n"
             "   AND Q.ID_QUARTEIO = LMP.ID_QUARTEIO\n") +
         lado[1];
}

// Returns a query on the main database, not yet opened and owned by the caller. Parameters are set
// after this and before Open.
std::unique_ptr<TQuery> ConsultaSafeTraceDados(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

QString Txt(const TDataSet& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }

// "YYYY-MM-DD HH24:MI:SS UTC", the stored wall time of the workstation as the instant in UTC;
// a date alone stays the calendar day it is. " UTC" alone without a date; the lot's `inter` is
// empty without one.
QString DataUtc(const TDataSet& q, const char* campo, bool comHora = true) {
  // The two forms treat the zone differently on purpose of their content: with the time, 22:30 on
  // a workstation three hours behind UTC is written as 01:30 of the following day, while the form
  // without the time formats the stored day unshifted, as a shift could move it to its neighbour.
  const TField* f = q.FieldByName(QString::fromLatin1(campo));
  if (f->IsNull()) return comHora ? QStringLiteral(" UTC") : QString();
  return comHora ? FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), HoraUtc(InstanteLocal(f->AsDateTime()))) + QStringLiteral(" UTC")
                 : FormatDateTime(QStringLiteral("yyyy-mm-dd"), f->AsDateTime()) + QStringLiteral(" UTC");
}

// A whole number of a text: the conversion's message when it is none (empty included).
std::int64_t NumeroSafeTraceDados(const QString& texto) { return StrToInt64(texto); }

}  // namespace

// "9G990D000" with "." as decimal and "," as group separator, trimmed; beyond its four
// integer digits the mask overflows as Oracle's does.
QString PesoMascara(double v) {
  // Rounds to thousandths before the range check, so a value that only reaches 10000 by rounding
  // is caught too: 9999.9996 becomes 10000.000 and gives ten "#".
  const double r = std::round(std::fabs(v) * 1000.0) / 1000.0;
  if (r >= 10000.0) return QString(10, QLatin1Char('#'));
  // From here on the digits come from a whole number of thousandths, which keeps binary fractions
  // out of the text. 1234.5678 gives 1234568, so the whole part is 1234 and the rest 568, written
  // "1,234.568"; 0.5 gives "0.500".
  const long long milesimos = std::llround(r * 1000.0);
  const long long inteiro = milesimos / 1000;
  QString texto = QString::number(inteiro);
  // One separator is enough, because the check above leaves at most four digits in the whole part.
  if (inteiro >= 1000) texto.insert(texto.size() - 3, QLatin1Char(','));
  texto += QLatin1Char('.') + QStringLiteral("%1").arg(milesimos % 1000, 3, 10, QLatin1Char('0'));
  // The sign is dropped when the value rounds to zero: -0.0004 gives "0.000", not "-0.000".
  return (v < 0 && milesimos != 0 ? QStringLiteral("-") : QString()) + texto;
}

// The origin query of the boxes' production tables; `link` empty for no remote part.
QString ConsultaOrigem(const QString& tabelas, const QString& link) {
  // Works for each part because all of them name the production table TP and end within their
  // WHERE. The ids go into the text as they are, so `tabelas` must be a non-empty, comma-separated
  // list of numbers, as the builder makes it.
  const QString filtro = QStringLiteral(" AND TP.ID_TABELA_PCP IN (") + tabelas + QStringLiteral(")");
  QString partes = ParteAbate(QString()) + filtro;
  // The remote part repeats the direct path with the slaughter side read over the link. The double
  // deboning part below is only ever built for the local database.
  if (!link.isEmpty()) partes += QStringLiteral("\nUNION ALL ") + ParteAbate(QStringLiteral("@") + link) + filtro;
  partes += QStringLiteral("\nUNION ALL ") + ParteDesossaDupla() + filtro;
  // UNION ALL keeps rows that several joins or parts produce alike; the DISTINCT around all parts
  // then reduces them to one entry each.
  return QStringLiteral("SELECT X.*, COUNT(*) OVER () QTDE_REG FROM (SELECT DISTINCT Y.* FROM (\n") + partes +
         QStringLiteral("\n) Y) X");
}

// A database link goes into the statement text: an Oracle name only.
bool LinkValido(const QString& nome) {
  // Letters, digits, "_", "$" and "#" are accepted after a leading letter, in parts divided by
  // single dots. "FILIAL.REDE" matches; "2FILIAL", "FILIAL-2" and a name with a blank or quote do
  // not. An empty name does not match either, so the caller tests for that first.
  static const QRegularExpression kNome(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z][A-Za-z0-9_$#]*)*$"));
  return kNome.match(nome).hasMatch();
}

// Lists the traced orders of a load: the order's company must have the integration switched on,
// and the customer's head office group must take part. With umPedido the text has a second
// parameter, SEQUENCIAL_PEDIDO, which the caller must then set. The send uses this same query to
// choose its orders, so a change here alters both which orders are sent and what the builder finds
// for them.
QString ConsultaPedidosSafeTrace(bool umPedido) {
  return QStringLiteral(
             "SELECT PD.SEQUENCIAL_PEDIDO, PD.CODIGO_EMPRESA, E.SIF, P.DESTINATARIO_SAFE_TRACE\n"
             "  FROM TAVRO_VEN.PEDIDO PD, TAVRO_VEN.PARAMETROS P, TAVRO_FIN.CLIENTE CL, TAVRO_FIS.EMPRESA E\n"
             " WHERE PD.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n") +
         (umPedido ? QStringLiteral("   AND PD.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n") : QString()) +
         QStringLiteral(
             "   AND P.CODIGO_EMPRESA = PD.CODIGO_EMPRESA\n"
             "   AND NVL(P.INTEGRA_SAFE_TRACE, 0) = 1\n"
             "   AND CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE\n"
             "   AND E.CODIGO_EMPRESA = PD.CODIGO_EMPRESA\n") +
         kMatrizAtiva + kOrdemPedidos;
}

// Hands the condition to the send, which needs the same customer test on the stored documents. The
// enclosing statement must name the customer table CL and already have a WHERE, since the text
// begins with AND.
QString CondicaoMatrizAtiva() { return kMatrizAtiva; }

// Fills the given romaneio with a list of its orders. The list is set only at the very end, so
// after a failure in between the caller's object has received nothing.
void MontarRomaneioSafeTrace(TRemotable& Romaneio, double SequencialRomaneio, double SequencialPedido) {
  const auto flag = ConsultaSafeTraceDados(kFlagAbate);
  flag->Open();
  // Decides for all boxes of this call where date and SIF come from: from the box lot itself when
  // slaughter is recorded here, otherwise from the raw material lookup.
  const bool abate = flag->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0;

  // Zero means all traced orders of the load. The same test guards the parameter below, because
  // the statement has SEQUENCIAL_PEDIDO only in the other case.
  const auto pedidos = ConsultaSafeTraceDados(ConsultaPedidosSafeTrace(SequencialPedido != 0));
  pedidos->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
  if (SequencialPedido != 0) pedidos->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(SequencialPedido);
  pedidos->Open();
  std::vector<TObjeto> lista;
  for (pedidos->First(); !pedidos->Eof(); pedidos->Next()) {
    auto pedido = std::make_unique<TRemotable>(ClassePedido());
    const double numero = pedidos->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat();
    // Format 'f' with no decimals writes the plain digits. The default number format would turn
    // 12345678 into "1.23457e+07".
    const QString numeroTexto = QString::number(numero, 'f', 0);
    pedido->SetTexto("numeroPedido", numeroTexto);
    pedido->SetTexto("sifFrigorifico", Txt(*pedidos, "SIF"));
    pedido->SetTexto("emailRetorno", Txt(*pedidos, "DESTINATARIO_SAFE_TRACE"));
    pedido->SetTexto("siglaWebService", QStringLiteral("SAFETRACE"));

    // Boxes, and their production tables read as numbers.
    const auto caixas = ConsultaSafeTraceDados(kCaixas);
    caixas->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(numero);
    caixas->Open();
    std::vector<TObjeto> listaCaixas;
    QStringList tabelas;
    for (caixas->First(); !caixas->Eof(); caixas->Next()) {
      auto caixa = std::make_unique<TRemotable>(ClasseCaixa());
      // Boxes carry file code 2; the entries get 1 from the literal in the origin query's column
      // list.
      caixa->SetInteiro("codigoArquivo", 2);
      caixa->SetTexto("numeroPedido", numeroTexto.left(10));
      // The conversion raises on empty or non-numeric text, so one product without a usable code
      // stops the whole romaneio. The same holds for cnpjDestino below and for the two CNPJs of an
      // entry.
      caixa->SetInteiro("codigoProduto", NumeroSafeTraceDados(Txt(*caixas, "CODIGO_PRODUTO").left(13)));
      caixa->SetTexto("nomeProduto", Txt(*caixas, "DESCRICAO").left(25));
      caixa->SetTexto("pesoLiquidoProduto", PesoMascara(caixas->FieldByName(QStringLiteral("PESO"))->AsFloat()));
      caixa->SetTexto("idCaixa", Txt(*caixas, "NUMERO_CAIXA").left(15));
      caixa->SetTexto("dataDesossa", DataUtc(*caixas, "DATA_PRODUCAO"));
      auto lote = std::make_unique<TRemotable>(ClasseLoteDesossa());
      if (abate) {
        lote->SetTexto("inter", DataUtc(*caixas, "DATA_ABATE", false));
        caixa->SetTexto("sifFrigorifico", Txt(*caixas, "CODIGO_SIF"));
      } else {
        // One more query per box, run only on a database without slaughter records. Just the first
        // row is used.
        const auto mp = ConsultaSafeTraceDados(kMateriaPrima);
        mp->ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).SetAsFloat(
            caixas->FieldByName(QStringLiteral("ID_LOTE_ENTRADA"))->AsFloat());
        mp->Open();
        // Without a row, inter and sifFrigorifico are left unset for this box, but the lot object
        // is still attached below.
        if (!mp->Eof()) {
          lote->SetTexto("inter", DataUtc(*mp, "INT_MATERIA_PRIMA", false));
          caixa->SetTexto("sifFrigorifico", Txt(*mp, "SIF"));
        }
      }
      caixa->SetObjeto("loteDesossa", std::move(lote));
      caixa->SetTexto("numeroNota", Txt(*caixas, "NOTA_SAIDA"));
      caixa->SetTexto("palete", Txt(*caixas, "ID_PALLET_EXPEDICAO"));
      caixa->SetInteiro("cnpjDestino", NumeroSafeTraceDados(Txt(*caixas, "CNPJ_DESTINO")));
      const TField* tabela = caixas->FieldByName(QStringLiteral("ID_TABELA_PCP"));
      // Boxes often share a production table, so the list may look like "101,101,205"; IN treats
      // the repeats as one. A null id is left out, since it would put an empty place in the list.
      if (!tabela->IsNull()) tabelas << QString::number(tabela->AsFloat(), 'f', 0);
      listaCaixas.push_back(std::move(caixa));
    }

    std::vector<TObjeto> entradas;
    QString tipoProteina;
    // Without any id the statements would contain "IN ()", which Oracle rejects. The order then
    // goes out with no entries and an empty tipoProteina.
    if (!tabelas.isEmpty()) {
      const QString lista = tabelas.join(QLatin1Char(','));
      const auto link = ConsultaSafeTraceDados(kLink.arg(lista));
      link->Open();
      // The links come sorted and only the first is taken, so the origin query has at most one
      // remote part. Blanks are trimmed before the name is checked and joined after "@".
      const QString nomeLink = link->Eof() ? QString() : Txt(*link, "DBLINK").trimmed();
      // A link name cannot be bound as a parameter, so it has to pass this check before it becomes
      // part of the SQL. An empty name is valid and means no remote part.
      if (!nomeLink.isEmpty() && !LinkValido(nomeLink))
        throw Exception(QStringLiteral("Nome de link de banco de dados inválido: ") + nomeLink);
      const auto origem = ConsultaSafeTraceDados(ConsultaOrigem(lista, nomeLink));
      origem->Open();
      for (origem->First(); !origem->Eof(); origem->Next()) {
        auto e = std::make_unique<TRemotable>(ClasseEntrada());
        const TDataSet& o = *origem;
        e->SetInteiro("codigoArquivo", o.FieldByName(QStringLiteral("CODIGO_ARQUIVO"))->AsInteger());
        e->SetTexto("numeroPedido", Txt(o, "NUMERO_PEDIDO"));
        e->SetTexto("dataAbate", DataUtc(o, "DATA_ABATE"));
        e->SetTexto("loteAbate", Txt(o, "LOTE_ABATE"));
        e->SetTexto("sequencialAbateLote", Txt(o, "SEQUENCIAL_ABATE_LOTE"));
        e->SetTexto("sexo", Txt(o, "SEXO"));
        e->SetTexto("idBanda", Txt(o, "BANDA"));
        e->SetInteiro("qtdeDentes", o.FieldByName(QStringLiteral("QTDE_DENTES"))->AsInteger());
        e->SetTexto("acabamento", Txt(o, "ACABAMENTO"));
        const TField* peso = o.FieldByName(QStringLiteral("PESO_CARCACA_QUENTE"));
        // A missing weight stays empty text, so that it can be told from a real weight of zero,
        // which would read "0.000".
        e->SetTexto("pesoCarcacaQuente", peso->IsNull() ? QString() : PesoMascara(peso->AsFloat()));
        e->SetTexto("dataDesossa", DataUtc(o, "DATA_DESOSSA"));
        e->SetTexto("loteDesossa", Txt(o, "LOTE_DESOSSA"));
        e->SetTexto("nomeQuarto", Txt(o, "NOME_QUARTO"));
        e->SetTexto("sifFrigorifico", Txt(o, "SIF_FRIGORIFICO"));
        e->SetTexto("razaosocialFrigorifico", Txt(o, "RAZAO_SOCIAL_FRIGORIFICO"));
        e->SetInteiro("cnpjFrigorifico", NumeroSafeTraceDados(Txt(o, "CNPJ_FRIGORIFICO")));
        e->SetTexto("ufFrigorifico", Txt(o, "UF_FRIGORIFICO"));
        e->SetTexto("municipioFrigorifico", Txt(o, "MUNICIPIO_FRIGORIFICO"));
        e->SetTexto("nomePropriedade", Txt(o, "NOME_PROPRIEDADE"));
        e->SetTexto("razaoSocialPropriedade", Txt(o, "RAZAO_SOCIAL_PROPRIEDADE"));
        e->SetInteiro("cnpjPropriedade", NumeroSafeTraceDados(Txt(o, "CNPJ_PROPRIEDADE")));
        e->SetTexto("ufPropriedade", Txt(o, "UF_PROPRIEDADE"));
        e->SetTexto("nirfPropriedade", Txt(o, "NIRF_PROPRIEDADE"));
        e->SetTexto("municipioPropriedade", Txt(o, "MUNICIPIO_PROPRIEDADE"));
        e->SetTexto("latitudePropriedade", Txt(o, "LATITUDE_PROPRIEDADE"));
        e->SetTexto("longitudePropriedade", Txt(o, "LONGITUDE_PROPRIEDADE"));
        e->SetTexto("CAR", Txt(o, "CAR"));
        e->SetTexto("codPropriedade", Txt(o, "CODIGO_PROPRIEDADE"));
        e->SetTexto("nfPropriedade", Txt(o, "NF_PROPRIEDADE"));
        e->SetTexto("GTA", Txt(o, "GTA"));
        e->SetTexto("sifDesossa", Txt(o, "SIF_DESOSSA"));
        // The order has one protein type although it is read per entry: each row overwrites it,
        // and the value of the last one remains.
        tipoProteina = Txt(o, "TIPO_PROTEINA");
        entradas.push_back(std::move(e));
      }
    }
    pedido->SetTexto("tipoProteina", tipoProteina);
    // Both lists are moved into the order and must not be used after this.
    pedido->SetLista("entradas", std::move(entradas));
    pedido->SetLista("caixas", std::move(listaCaixas));
    lista.push_back(std::move(pedido));
  }
  Romaneio.SetLista("pedidos", std::move(lista));
}

// Returns a finished romaneio or raises; a partly built one is released by its unique_ptr when the
// exception leaves.
TObjeto CriarRomaneioSafeTrace(double SequencialRomaneio, double SequencialPedido) {
  auto romaneio = std::make_unique<TRemotable>(ClasseRomaneio());
  try {
    MontarRomaneioSafeTrace(*romaneio, SequencialRomaneio, SequencialPedido);
  } catch (const std::exception& e) {
    // The application's Exception carries its text as a QString, taken directly; for other
    // standard exceptions what() is read as UTF-8.
    const auto* ex = dynamic_cast<const Exception*>(&e);
    throw Exception(QStringLiteral("Erro na geração dos dados de Integração Safe Trace: ") +
                    (ex ? ex->Message() : QString::fromUtf8(e.what())));
  }
  return romaneio;
}

}  // namespace safetrace
