// The Trafegus trip insertion: the "viagem" document of the load, its company, its delivery
// addresses and their authorised CT-e, posted; the trip code stored on the load (state 1).
#include <QDateTime>
#include <QTimeZone>

#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/DateTime.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::TJSONValue;

namespace {

// Gathers one load's data with a set of SQL queries, turns it into an indented JSON document,
// posts that and records the outcome on the load and in the integration log. InserirViagem drives
// the work: it has DocumentoViagemTrafegus build the text, sends it and judges the answer by the
// trip code in it. The document builder runs its statements through ConsultaTrafegusViagem, while
// Endereco and Conhecimentos turn rows into JSON and Indenta writes the finished tree. Company,
// load and the request itself are form members, so they must be set for the right load before the
// call.
const char* const kVeiculoTrafegus =
    "SELECT REPLACE(E.PLACA, ' ', '') PLACA\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_FRO.EQUIPAMENTO E\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND R.CODIGO_VEICULO IS NOT NULL\n"
    "   AND E.ID_EQUIPAMENTO = R.CODIGO_VEICULO";

// Reaches the driver's CPF in two steps, from the load to the employee and from the employee to
// the entity. The joins are inner, so a load without a driver gives no row and the document gets
// an empty "motoristas" array.
const char* const kMotoristaTrafegus =
    "SELECT EM.CPF_CNPJ CPF_MOTO\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_RH.FUNCIONARIO F, TAVRO_VEN.ENTIDADE EM\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA\n"
    "   AND EM.ID_ENTIDADE = F.ID_ENTIDADE";

// The company's coordinates are those of the customer registration with its CNPJ.
const char* const kOrigemEmpresaTrafegus =
    "SELECT EMP.NOME_FANTASIA, EMP.ENDERECO, EMP.CEP, EMP.NUMERO, EMP.BAIRRO, EMP.CIDADE, EMP.UF,\n"
    "       REPLACE(TO_CHAR(C.LATITUDE), ',', '.') REFE_LATITUDE, REPLACE(TO_CHAR(C.LONGITUDE), ',', '.') REFE_LONGITUDE\n"
    "  FROM TAVRO_FIS.EMPRESA EMP, TAVRO_FIN.CLIENTE C\n"
    " WHERE EMP.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND C.CGC (+) = EMP.CGC";

// One row per delivery address of the load's orders: the order's delivery place, else the
// address of its customer (the remittance customer when the order has one).
#define MONITORAMENTO_ENDERECOS_PEDIDOS                                                                         \
  "SELECT C.CODIGO_CLIENTE, C.NOME_FANTAZIA FANTASIA, C.CGC CNPJ_CLIENTE,\n"                                     \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.ENDERECO, L.ENDERECO) RUA,\n"                                       \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.NUMERO, L.NUMERO) NUMERO_RUA,\n"                                    \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO) BAIRRO_RUA,\n"                                    \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.CEP, L.CEP) CEP_RUA,\n"                                             \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, CC.DESCRICAO, CL.DESCRICAO) CIDADE_RUA,\n"                            \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, NVL(CC.UF, C.UF), CL.UF) UF_RUA,\n"                                   \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, CC.CODIGO_IBGE, CL.CODIGO_IBGE) IBGE_RUA,\n"                          \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.LATITUDE, L.LATITUDE) LATITUDE_RUA,\n"                              \
  "       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.LONGITUDE, L.LONGITUDE) LONGITUDE_RUA,\n"                           \
  "       P.ORDEM_CARREGAMENTO, P.SEQUENCIAL_PEDIDO\n"                                                           \
  "  FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C, TAVRO_FIN.CIDADE CC, TAVRO_FIN.LOCAL_ENTREGA L,\n"             \
  "       TAVRO_FIN.CIDADE CL\n"                                                                                 \
  " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"                                                                  \
  "   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"                                                        \
  "   AND C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)\n"                                  \
  "   AND CC.ID_CIDADE (+) = C.ID_CIDADE\n"                                                                      \
  "   AND L.ID_LOCAL_ENTREGA (+) = P.ID_LOCAL_ENTREGA\n"                                                         \
  "   AND CL.ID_CIDADE (+) = L.ID_CIDADE"

// Takes the text of an SQL expression, which must be a string literal because the pieces are
// joined by the preprocessor. Each replacement is one letter for one, so the length stays the
// same: 'CONCEIÇÃO' becomes 'CONCEICAO'. Only these three capitals are handled.
#define MONITORAMENTO_SEM_LETRAS(x) "REPLACE(REPLACE(REPLACE(" x ", 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O')"

// Needs a source with the alias X and ends without a comma, so the statement that uses it starts
// its next column with one. Both address queries share these names because Endereco reads them by
// name. TO_CHAR follows the session's decimal sign, hence the comma turned into a point before the
// cut to 10 characters: -23,5505199 becomes -23.550519.
#define MONITORAMENTO_COLUNAS_ENDERECO                                                                          \
  "       SUBSTR(" MONITORAMENTO_SEM_LETRAS("X.FANTASIA") ", 1, 30) NOME_FANTASIA,\n"                            \
  "       X.NUMERO_RUA NUMERO, SUBSTR(X.CIDADE_RUA, 1, 30) MUNICIPIO, SUBSTR(X.BAIRRO_RUA, 1, 30) BAIRRO,\n"     \
  "       X.UF_RUA ESTADO, TAVRO.SO_NUMERO(X.CEP_RUA) CEP,\n"                                                    \
  "       SUBSTR(REPLACE(TO_CHAR(X.LATITUDE_RUA), ',', '.'), 1, 10) LATITUDE,\n"                                 \
  "       SUBSTR(REPLACE(TO_CHAR(X.LONGITUDE_RUA), ',', '.'), 1, 10) LONGITUDE,\n"                               \
  "       SUBSTR(TAVRO.SO_NUMERO(X.CNPJ_CLIENTE), 1, 14) CNPJ, X.IBGE_RUA CODIGO_MUNICIPIO_IBGE\n"

// The street is shortened so that street, comma and number stay within 50 characters.
const char* const kLocalEntregaTrafegus =
    "SELECT X.CODIGO_CLIENTE,\n" MONITORAMENTO_COLUNAS_ENDERECO
    "       , SUBSTR(" MONITORAMENTO_SEM_LETRAS("TRIM(X.RUA)") ", 1, 49 - NVL(LENGTH(TRIM(X.NUMERO_RUA)), 0)) || ',' ||\n"
    "         TRIM(X.NUMERO_RUA) ENDERECO\n"
    "  FROM (SELECT CODIGO_CLIENTE, FANTASIA, CNPJ_CLIENTE, RUA, NUMERO_RUA, BAIRRO_RUA, CEP_RUA, CIDADE_RUA, UF_RUA,\n"
    "               IBGE_RUA, LATITUDE_RUA, LONGITUDE_RUA, MIN(ORDEM_CARREGAMENTO) ORDEM, MIN(SEQUENCIAL_PEDIDO) PEDIDO\n"
    "          FROM (" MONITORAMENTO_ENDERECOS_PEDIDOS ")\n"
    "         GROUP BY CODIGO_CLIENTE, FANTASIA, CNPJ_CLIENTE, RUA, NUMERO_RUA, BAIRRO_RUA, CEP_RUA, CIDADE_RUA, UF_RUA,\n"
    "                  IBGE_RUA, LATITUDE_RUA, LONGITUDE_RUA) X\n"
    " WHERE NVL(X.UF_RUA, 'EX') <> 'EX'\n"
    " ORDER BY X.ORDEM, X.PEDIDO";

// The order loaded first is delivered last; its address closes the trip.
const char* const kClienteUltimaEntregaTrafegus =
    "SELECT\n" MONITORAMENTO_COLUNAS_ENDERECO
    "       , " MONITORAMENTO_SEM_LETRAS("X.RUA") " ENDERECO\n"
    "  FROM (" MONITORAMENTO_ENDERECOS_PEDIDOS ") X\n"
    " WHERE NVL(X.UF_RUA, 'EX') <> 'EX'\n"
    "   AND X.ORDEM_CARREGAMENTO = (SELECT MIN(P2.ORDEM_CARREGAMENTO)\n"
    "                                 FROM TAVRO_VEN.PEDIDO P2\n"
    "                                WHERE P2.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "                                  AND P2.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)\n"
    " ORDER BY X.SEQUENCIAL_PEDIDO";

// Leaves the WHERE clause open, so each user appends its own AND condition on NS and then a GROUP
// BY. The grouping is needed because a CT-e that covers several invoices of the load joins once
// per invoice and would otherwise be listed several times.
#define MONITORAMENTO_CTE_DAS_NOTAS                                                                             \
  "SELECT C.NUMERO_DOCUMENTO, C.VALOR_PRESTACAO_SERVICO_TOTAL, C.ID_CTE\n"                                       \
  "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.CTE_VIAGEM_PEDIDO VP, TAVRO_FIS.CTE_VIAGEM V, TAVRO_MAT.NOTA_SAIDA NS\n"      \
  " WHERE C.SITUACAO = 'A'\n"                                                                                    \
  "   AND VP.ID_CTE = C.ID_CTE\n"                                                                                \
  "   AND V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM\n"                                                                  \
  "   AND NS.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA\n"                                                 \
  "   AND NS.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"                                                                 \
  "   AND NS.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"

// The invoices of the orders delivered to that customer.
const char* const kConhecimentosTrafegus =
    MONITORAMENTO_CTE_DAS_NOTAS
    "   AND EXISTS (SELECT 1\n"
    "                 FROM TAVRO_VEN.PEDIDO P\n"
    "                WHERE P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "                  AND NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE) = :CODIGO_CLIENTE)\n"
    " GROUP BY C.NUMERO_DOCUMENTO, C.VALOR_PRESTACAO_SERVICO_TOTAL, C.ID_CTE\n"
    " ORDER BY C.NUMERO_DOCUMENTO";

// Follows the same choice as kClienteUltimaEntregaTrafegus: lowest ORDEM_CARREGAMENTO, then lowest
// SEQUENCIAL_PEDIDO. With orders 501 and 502 both at loading order 1, order 501 is taken. Change
// the two statements together, or the destination's address and its CT-e may come from different
// orders.
const char* const kConhecimentoUltimaEntregaTrafegus =
    MONITORAMENTO_CTE_DAS_NOTAS
    "   AND NS.SEQUENCIAL_PEDIDO = (SELECT MIN(P.SEQUENCIAL_PEDIDO)\n"
    "                                 FROM TAVRO_VEN.PEDIDO P\n"
    "                                WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "                                  AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "                                  AND P.ORDEM_CARREGAMENTO = (SELECT MIN(P2.ORDEM_CARREGAMENTO)\n"
    "                                                                FROM TAVRO_VEN.PEDIDO P2\n"
    "                                                               WHERE P2.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "                                                                 AND P2.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO))\n"
    " GROUP BY C.NUMERO_DOCUMENTO, C.VALOR_PRESTACAO_SERVICO_TOTAL, C.ID_CTE\n"
    " ORDER BY C.NUMERO_DOCUMENTO";

// Lists the invoices of one CT-e, limited to the current load since the CT-e is not tied to a load
// by its own key here. The aliases match the JSON names apart from case, which lets Conhecimentos
// use one string for both.
const char* const kNFeConhecimentosTrafegus =
    "SELECT N.NUMERO_DOCUMENTO VNFI_NUMERO, NS.SEQUENCIAL_PEDIDO VNFI_PEDIDO, N.VALOR_TOTAL VNFI_VALOR\n"
    "  FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO VP, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE VP.ID_CTE = :ID_CTE\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND NS.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND NS.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    " ORDER BY N.NUMERO_DOCUMENTO";

// A query with its database and the parameters common to this document already bound. It is left
// closed, so that a caller can bind further parameters, such as CODIGO_CLIENTE or ID_CTE, before
// opening it.
struct ConsultaTrafegusViagem {
  TQuery q;
  ConsultaTrafegusViagem(const char* sql, int empresa, double romaneio) {
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QString::fromUtf8(sql));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresa);
    // The load is looked up rather than demanded because kOrigemEmpresaTrafegus filters by company
    // alone and has no such parameter. CODIGO_EMPRESA, by contrast, must appear in every statement
    // passed in.
    if (TParam* p = q.Params().FindParam(QStringLiteral("SEQUENCIAL_ROMANEIO"))) p->SetAsFloat(romaneio);
  }
  // Reads the row the cursor stands on, so the query must be open and positioned first.
  QString s(const char* campo) const { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }
};

// Every leaf value of the document goes through here, so codes, amounts and coordinates travel as
// JSON strings, not as numbers.
TJSONValue TextoTrafegusViagem(const QString& v) { return TJSONValue::String(v); }

}  // namespace

// A TDateTime carries no zone, so its parts are read as the workstation's local time. The offset
// is therefore the one in force on that date, not the one in force today.
QString monitoramento::Iso8601(TDateTime t) {
  int a, m, d, h, n, sg, ms;
  DecodeDateTime(t, a, m, d, h, n, sg, ms);
  const QDateTime local(QDate(a, m, d), QTime(h, n, sg, ms), Qt::LocalTime);
  const int desvio = local.offsetFromUtc();
  QString texto = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
  if (desvio == 0) return texto + u'Z';
  // The sign is written apart, so the division works on the absolute value. An offset of -12600
  // seconds gives 210 minutes, then 3 hours and 30 minutes, written "-03:30".
  const int minutos = std::abs(desvio) / 60;
  return texto + (desvio < 0 ? u'-' : u'+') + QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QChar(u'0')).arg(minutos % 60, 2, 10, QChar(u'0'));
}

// Reads the parts as local time, like Iso8601, but shifts the clock instead of stating the offset.
QString monitoramento::Iso8601Utc(TDateTime t) {
  int a, m, d, h, n, sg, ms;
  DecodeDateTime(t, a, m, d, h, n, sg, ms);
  // The conversion can change the date as well: at three hours behind UTC, 22:00 on the 5th
  // becomes 01:00 on the 6th. The "Z" is right only because toUTC comes before the formatting.
  return QDateTime(QDate(a, m, d), QTime(h, n, sg, ms), Qt::LocalTime).toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) +
         u'Z';
}

namespace {
using monitoramento::Iso8601;

// Appends `v` to `saida`, calling itself for nested values with one level more. The caller has
// already written whatever precedes the value on its line, so the opening bracket gets no
// indentation here.
void Indenta(const TJSONValue& v, int nivel, QString& saida) {
  // Members stand four spaces deeper than the closing bracket: at level 0 that is 4 spaces against
  // none, at level 1 it is 8 against 4.
  const QString dentro(4 * (nivel + 1), u' ');
  const QString fora(4 * nivel, u' ');
  if (v.IsObject() && v.Count() > 0) {
    saida += QStringLiteral("{\n");
    bool primeiro = true;
    for (const auto& [nome, valor] : v.Members()) {
      // The comma goes before each member except the first, so none is left after the last one.
      if (!primeiro) saida += QStringLiteral(",\n");
      primeiro = false;
      saida += dentro + net::JsonQuote(nome) + QStringLiteral(": ");
      Indenta(valor, nivel + 1, saida);
    }
    saida += u'\n' + fora + u'}';
  } else if (v.IsArray() && v.Count() > 0) {
    saida += QStringLiteral("[\n");
    bool primeiro = true;
    for (const TJSONValue& item : v.Items()) {
      if (!primeiro) saida += QStringLiteral(",\n");
      primeiro = false;
      saida += dentro;
      Indenta(item, nivel + 1, saida);
    }
    saida += u'\n' + fora + u']';
  } else {
    // Plain values and empty containers end up here, so an empty array stays on one line.
    v.WriteTo(saida);
  }
}

// An address object of the document; "conhecimentos" follows when `ctes` is not empty.
TJSONValue Endereco(const ConsultaTrafegusViagem& c, const char* cidade, const char* uf, const char* lat, const char* lon) {
  // City, state and coordinates come under different column names in the company query and the
  // delivery queries, so the caller names them; the other columns have the same alias in all
  // three. The row read is the current one. The city column given decides what the document
  // carries: the company's city name for the origin, the IBGE code for stops and destination.
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("vloc_descricao"), TextoTrafegusViagem(c.s("NOME_FANTASIA")));
  o.AddPair(QStringLiteral("logradouro"), TextoTrafegusViagem(c.s("ENDERECO")));
  // Complement and country have no column in these queries; their keys are still sent, with an
  // empty text.
  o.AddPair(QStringLiteral("complemento"), TextoTrafegusViagem({}));
  o.AddPair(QStringLiteral("cep"), TextoTrafegusViagem(c.s("CEP")));
  o.AddPair(QStringLiteral("numero"), TextoTrafegusViagem(c.s("NUMERO")));
  o.AddPair(QStringLiteral("bairro"), TextoTrafegusViagem(c.s("BAIRRO")));
  o.AddPair(QStringLiteral("cida_descricao_ibge"), TextoTrafegusViagem(c.s(cidade)));
  o.AddPair(QStringLiteral("sigla_estado"), TextoTrafegusViagem(c.s(uf)));
  o.AddPair(QStringLiteral("pais"), TextoTrafegusViagem({}));
  o.AddPair(QStringLiteral("refe_latitude"), TextoTrafegusViagem(c.s(lat)));
  o.AddPair(QStringLiteral("refe_longitude"), TextoTrafegusViagem(c.s(lon)));
  return o;
}

// Expects `ctes` with all its parameters bound but not yet open, and adds the list to `endereco`
// in place. Each CT-e carries its own invoices, fetched by a second query, so the cost is one
// extra query per CT-e.
void Conhecimentos(TJSONValue& endereco, ConsultaTrafegusViagem& ctes, int empresa, double romaneio, bool primeiro) {
  ctes.q.Open();
  if (ctes.q.IsEmpty()) return;
  TJSONValue lista = TJSONValue::Array();
  for (ctes.q.First(); !ctes.q.Eof(); ctes.q.Next()) {
    TJSONValue cte = TJSONValue::Object();
    cte.AddPair(QStringLiteral("vlco_numero"), TextoTrafegusViagem(ctes.s("NUMERO_DOCUMENTO")));
    // Values with a point, as the trip's cargo value.
    cte.AddPair(QStringLiteral("vlco_valor"), TextoTrafegusViagem(monitoramento::Decimal(ctes.s("VALOR_PRESTACAO_SERVICO_TOTAL"))));
    // Built anew in each turn because the invoices depend on the CT-e of the current row. It
    // starts on its first row once opened, so the loop below needs no First.
    ConsultaTrafegusViagem nfe(kNFeConhecimentosTrafegus, empresa, romaneio);
    nfe.q.ParamByName(QStringLiteral("ID_CTE")).SetAsFloat(ctes.q.FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
    nfe.q.Open();
    TJSONValue notas = TJSONValue::Array();
    for (; !nfe.q.Eof(); nfe.q.Next()) {
      TJSONValue n = TJSONValue::Object();
      // The same lower-case text serves as JSON key and as column name. The amount is kept out of
      // this loop because its decimal comma must become a point.
      for (const char* campo : {"vnfi_numero", "vnfi_pedido"}) n.AddPair(QString::fromLatin1(campo), TextoTrafegusViagem(nfe.s(campo)));
      n.AddPair(QStringLiteral("vnfi_valor"), TextoTrafegusViagem(monitoramento::Decimal(nfe.s("vnfi_valor"))));
      notas.Add(std::move(n));
    }
    cte.AddPair(QStringLiteral("notas_fiscais"), std::move(notas));
    lista.Add(std::move(cte));
    // The query is sorted by NUMERO_DOCUMENTO, so the one kept is the first in that order. The
    // break comes after the Add, so its invoices are complete.
    if (primeiro) break;  // the last delivery names one CT-e
  }
  endereco.AddPair(QStringLiteral("conhecimentos"), std::move(lista));
}

}  // namespace

// Returns the text of an object whose "viagem" array has one entry per row of
// Q_InserirViagemTrafegus. Nothing is sent or stored here.
QString TF_IntegracaoMonitoramentoViagens::DocumentoViagemTrafegus() {
  AbreDoRomaneio(*Q_InserirViagemTrafegus);
  // These four queries depend only on company and load, not on the trip row, so they are opened
  // once before the loop and rewound with First on each turn.
  ConsultaTrafegusViagem veiculos(kVeiculoTrafegus, vCodigoEmpresa, vSequencialRomaneio);
  ConsultaTrafegusViagem motoristas(kMotoristaTrafegus, vCodigoEmpresa, vSequencialRomaneio);
  ConsultaTrafegusViagem origem(kOrigemEmpresaTrafegus, vCodigoEmpresa, vSequencialRomaneio);
  ConsultaTrafegusViagem ultima(kClienteUltimaEntregaTrafegus, vCodigoEmpresa, vSequencialRomaneio);
  veiculos.q.Open();
  motoristas.q.Open();
  origem.q.Open();
  ultima.q.Open();
  // The clock is read once, so the expected start and end of the trip are measured from the same
  // moment.
  const TDateTime agora = Now();
  TJSONValue viagens = TJSONValue::Array();
  TQuery& v = *Q_InserirViagemTrafegus;
  for (v.First(); !v.Eof(); v.Next()) {
    const auto campo = [&v](const char* nome) { return v.FieldByName(QString::fromLatin1(nome))->AsString(); };
    TJSONValue o = TJSONValue::Object();
    o.AddPair(QStringLiteral("viag_codigo_externo"), TextoTrafegusViagem(campo("VIAG_CODIGO_EXTERNO")));
    o.AddPair(QStringLiteral("viag_ttra_codigo"), TextoTrafegusViagem(campo("VIAG_TTRA_CODIGO")));
    o.AddPair(QStringLiteral("viag_pgpg_codigo"), TextoTrafegusViagem(campo("VIAG_PGPG_CODIGO")));
    o.AddPair(QStringLiteral("documento_transportador"), TextoTrafegusViagem(campo("DOCUMENTO_TRANSPORTADOR")));
    o.AddPair(QStringLiteral("cnpj_emba"), TextoTrafegusViagem(campo("CNPJ_EMBA")));
    o.AddPair(QStringLiteral("viag_valor_carga"), TextoTrafegusViagem(monitoramento::Decimal(campo("VIAG_VALOR_CARGA"))));
    TJSONValue placas = TJSONValue::Array();
    // First is needed on each turn: after one trip row the cursor is at the end, and a second row
    // would get no vehicles. The drivers below follow the same pattern.
    for (veiculos.q.First(); !veiculos.q.Eof(); veiculos.q.Next()) {
      TJSONValue p = TJSONValue::Object();
      p.AddPair(QStringLiteral("placa"), TextoTrafegusViagem(veiculos.s("PLACA")));
      placas.Add(std::move(p));
    }
    o.AddPair(QStringLiteral("veiculos"), std::move(placas));
    TJSONValue cpfs = TJSONValue::Array();
    for (motoristas.q.First(); !motoristas.q.Eof(); motoristas.q.Next()) {
      TJSONValue p = TJSONValue::Object();
      p.AddPair(QStringLiteral("cpf_moto"), TextoTrafegusViagem(motoristas.s("CPF_MOTO")));
      cpfs.Add(std::move(p));
    }
    o.AddPair(QStringLiteral("motoristas"), std::move(cpfs));
    // TDateTime counts in days, so 600 / 86400 is ten minutes. With the clock at 08:00 the trip is
    // expected to start at 08:10 and, by the next line, to end at 08:00 the following day.
    o.AddPair(QStringLiteral("viag_previsao_inicio"), TextoTrafegusViagem(Iso8601(agora + 600.0 / 86400.0)));
    o.AddPair(QStringLiteral("viag_previsao_fim"), TextoTrafegusViagem(Iso8601(agora + 1.0)));
    o.AddPair(QStringLiteral("coordenadas"), TextoTrafegusViagem(Q_Romaneio->FieldByName(QStringLiteral("POLYLINE_ROTEIRIZADOR"))->AsString()));
    origem.q.First();
    o.AddPair(QStringLiteral("origem"), Endereco(origem, "CIDADE", "UF", "REFE_LATITUDE", "REFE_LONGITUDE"));
    // Unlike the queries above, this one is created and opened afresh for each trip row, so it
    // needs no rewinding.
    ConsultaTrafegusViagem locais(kLocalEntregaTrafegus, vCodigoEmpresa, vSequencialRomaneio);
    locais.q.Open();
    TJSONValue lista = TJSONValue::Array();
    for (; !locais.q.Eof(); locais.q.Next()) {
      TJSONValue e = Endereco(locais, "CODIGO_MUNICIPIO_IBGE", "ESTADO", "LATITUDE", "LONGITUDE");
      ConsultaTrafegusViagem ctes(kConhecimentosTrafegus, vCodigoEmpresa, vSequencialRomaneio);
      // Must be bound before Conhecimentos, which opens the query. It narrows the load's CT-e to
      // those with an invoice for an order of this stop's customer.
      ctes.q.ParamByName(QStringLiteral("CODIGO_CLIENTE")).SetAsFloat(locais.q.FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsFloat());
      Conhecimentos(e, ctes, vCodigoEmpresa, vSequencialRomaneio, false);
      // The move empties `e`, so the CT-e have to be attached before this point.
      lista.Add(std::move(e));
    }
    o.AddPair(QStringLiteral("locais"), std::move(lista));
    // Several orders may share the lowest loading order; the query sorts them by
    // SEQUENCIAL_PEDIDO, and only the first row becomes the destination.
    ultima.q.First();
    TJSONValue destino = Endereco(ultima, "CODIGO_MUNICIPIO_IBGE", "ESTADO", "LATITUDE", "LONGITUDE");
    ConsultaTrafegusViagem cteUltima(kConhecimentoUltimaEntregaTrafegus, vCodigoEmpresa, vSequencialRomaneio);
    // Passing true keeps a single CT-e, and the list is still an array, so the destination has the
    // same shape as a stop.
    Conhecimentos(destino, cteUltima, vCodigoEmpresa, vSequencialRomaneio, true);
    o.AddPair(QStringLiteral("destino"), std::move(destino));
    viagens.Add(std::move(o));
  }
  TJSONValue raiz = TJSONValue::Object();
  raiz.AddPair(QStringLiteral("viagem"), std::move(viagens));
  QString texto;
  Indenta(raiz, 0, texto);
  return texto;
}

// Returns true whenever an answer was processed, even one without a trip code; that case shows in
// vErro and vMsgRetorno. A failed request leaves by exception, so a caller must check all of these
// and not the result alone.
bool TF_IntegracaoMonitoramentoViagens::InserirViagem(double AIdAPI, const QString& ARecurso) {
  // Abort ends the operation by raising an exception, so nothing below runs when the resource
  // check fails.
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("InserirViagem"), QStringLiteral("Enviando Viagem"))) Abort();
  PreparaRequisicao(Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString(), true);
  // Built outside the try block: an error while reading the data goes straight to the caller,
  // without the sending failure message and without touching the fields that the handler fills.
  const QString envio = DocumentoViagemTrafegus();
  restRequest.Method = net::rmPOST;
  restRequest.SetBody(envio, QStringLiteral("application/json"));
  vMsgRetorno.clear();
  const QString romaneio = Num(vSequencialRomaneio);
  const QString identificador = QStringLiteral("InserirViagem Romaneio: ") + romaneio;
  // Declared before the try block because the handler uses both. A status still at 0 there means
  // that Execute threw before an answer could be read.
  QString erros;
  int status = 0;
  try {
    restRequest.Execute();
    const QString resposta = restResponse.Content;
    status = restResponse.StatusCode;
    // Taken from the answer before ValidaStatusCode, so that if that call throws, the handler can
    // already show the platform's own message.
    erros = monitoramento::ErroTrafegus(resposta);
    ValidaStatusCode(status);
    // The trip code, not the HTTP status, decides success: an answer that passes the status check
    // but has no "cod_viagem" is treated as a refusal.
    const QString codigo = getCamposJsonString(resposta, QStringLiteral("cod_viagem"));
    if (!codigo.isEmpty()) {
      vStatusCode = status;
      TQuery q;
      q.SetDatabaseName(QStringLiteral("Data_Base"));
      // State and trip code are set by one statement, so this update cannot mark the load as sent
      // without its code.
      q.SQL().SetText(QStringLiteral("UPDATE TAVRO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 1, ID_VIAGEM_TRAFEGUS = :ID_VIAGEM\n"
                                     " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
      q.ParamByName(QStringLiteral("ID_VIAGEM")).SetAsString(codigo);
      q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
      q.ExecSQL();
      exibirLog(QStringLiteral("Viagem enviado com sucesso!"), clGreen);
      vMsgRetorno = QStringLiteral("Sucesso");
      vViagemFaturada = true;
      GravarLogIntegracao(ARecurso, 0, identificador, resposta, envio, romaneio, status, AIdAPI);
    } else {
      exibirLog(erros, clRed);
      vErro = true;
      vMsgRetorno = QStringLiteral("Falha");
      // The log gets 999 instead of the status received. The answer had already passed
      // ValidaStatusCode, so its real status would not set the refusal apart from a success.
      GravarLogIntegracao(ARecurso, 0, identificador, resposta, envio, romaneio, 999, AIdAPI);
    }
    return true;
  } catch (const std::exception&) {
    exibirLog(QStringLiteral("Atenção! Falha no Envio de Viagem - ") + erros, clRed);
    // The handler writes no log entry itself. It leaves status, resource, body and identifier in
    // the form's members, where they remain available after the exception has left this method.
    vStatusCode = status;
    vRecurso = QStringLiteral("enviarViagem");
    vJsonEnvio = envio;
    vIdentificador = identificador;
    vMsgRetorno = QStringLiteral("Falha");
    // Rethrows the original exception, so its type and message reach the caller unchanged.
    throw;
  }
}

// The SQL fragments are this file's own.
#undef MONITORAMENTO_COLUNAS_ENDERECO
#undef MONITORAMENTO_CTE_DAS_NOTAS
#undef MONITORAMENTO_ENDERECOS_PEDIDOS
#undef MONITORAMENTO_SEM_LETRAS
