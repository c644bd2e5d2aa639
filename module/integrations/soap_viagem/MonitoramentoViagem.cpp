/*
 * Sends a romaneio as a trip to a SOAP monitoring service, cancels it there, and keeps the outcome
 * on the romaneio's row. Both public routines run through Atender, which reads the company's
 * settings, opens the proxy, makes the call it was handed, turns the answer into protocol and
 * message, and only then runs the optional store. For a send, the trip is built first as a tree:
 * header, deliveries, invoices of each delivery, items of each invoice. Protocolo decides what is
 * stored, since above zero counts as accepted. ViagemSoap offers the same two routines to the
 * manager, and RegistrarMonitoramentoSoap must run before the manager can use them.
 */
#include "module/integrations/soap_viagem/MonitoramentoViagem.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "module/integrations/soap_viagem/ObjetoXML.h"
#include "module/integrations/soap_viagem/RotasVisiLog.h"
#include "module/integrations/soap_viagem/SiviraFullWebService.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Instante.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"

namespace soapviagem {

using net::soap::TRemotable;

namespace {

// Leads the text of any raised failure, on a cancel as well as on a send. The messages about a
// missing setting and the service's own answers go without it.
const QString kFalhaSoapViagem = QStringLiteral("Falha no envio do XML. Erro: ");

// Settings are kept per company. CODIGO_CANCELAMENTO is read with the rest but only the cancel
// passes it on.
const char* const kParametrosSoapViagem =
    "SELECT P.UTILIZA_MONITORAMENTO_VIAGEM, P.LAYOUT_INTEGRACAO, P.WEB_SERVICE_URL, P.WEB_SERVICE_USUARIO,\n"
    "       P.WEB_SERVICE_SENHA, P.CODIGO_CANCELAMENTO\n"
    "  FROM TAVRO_VEN.PARAMETROS P\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA";

// The romaneio, or its transhipment loads when it was transhipped.
const char* const kConjunto =
    "(SELECT R1.SEQUENCIAL_ROMANEIO FROM TAVRO_VEN.ROMANEIO R1\n"
    "   WHERE R1.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO AND NVL(R1.POSSUI_ROMANEIO_TRANSBORDO, 0) = 0\n"
    " UNION\n"
    " SELECT R2.SEQUENCIAL_ROMANEIO FROM TAVRO_VEN.ROMANEIO R2\n"
    "   WHERE R2.SEQUENCIAL_ROMANEIO_MESTRE = :SEQUENCIAL_ROMANEIO AND R2.TRANSBORDO = 1)";

// Company, parameters, postal code, city and sales region are inner joins, so a romaneio lacking
// one of them yields no row at all. Driver, the driver's entity and the weighing are outer joins,
// so a trip without them still goes, with a weight of 0 when there was no weighing.
const char* const kCabecalhoSoapViagem =
    "SELECT R.SEQUENCIAL_ROMANEIO, E.CGC, R.SEQUENCIAL_TRANSPORTADORA, CD.CODIGO_IBGE, RV.ID_REGIAO_VENDA,\n"
    "       RV.DESCRICAO NOME_REGIAO, P.TEMPERATURA_MINIMA, P.TEMPERATURA_MAXIMA, F.NOME NOME_MOTORISTA,\n"
    "       R.PLACA_VEICULO, EN.TELEFONE FONE_MOTORISTA, P.TIPO_MONITORAMENTO, PS.PESO_BRUTO\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_FIS.EMPRESA E, TAVRO_VEN.PARAMETROS P, TAVRO_FIN.CEP CEP, TAVRO_FIN.CIDADE CD,\n"
    "       TAVRO_FIN.REGIAO_VENDA RV, TAVRO_RH.FUNCIONARIO F, TAVRO_VEN.ENTIDADE EN, TAVRO_PEC.PESAGEM PS\n"
    " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND E.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    "   AND P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
    "   AND CEP.CEP = E.CEP\n"
    "   AND CD.CODIGO = CEP.CODIGO_CIDADE\n"
    "   AND RV.ID_REGIAO_VENDA = R.ID_REGIAO_VENDA\n"
    "   AND F.CODIGO_FUNCIONARIO (+) = R.CODIGO_MOTORISTA\n"
    "   AND EN.ID_ENTIDADE (+) = F.ID_ENTIDADE\n"
    "   AND PS.ID_PESAGEM (+) = R.ID_PESAGEM";

// One delivery per delivery place, and one per customer for the orders without one; each
// column the greatest over the group's invoices.
const char* const kEntregas =
    "SELECT MAX(PD.ORDEM_CARREGAMENTO) SEQUENCIA,\n"
    "       MAX(NVL2(PD.ID_LOCAL_ENTREGA, LE.CODIGO_LOCAL, CL.CGC)) CODIGO,\n"
    "       MAX(CL.RAZAO_SOCIAL) REFERENCIA,\n"
    "       MAX(NVL(NVL2(PD.ID_LOCAL_ENTREGA, LE.LATITUDE, CL.LATITUDE), 0)) LATITUDE,\n"
    "       MAX(NVL(NVL2(PD.ID_LOCAL_ENTREGA, LE.LONGITUDE, CL.LONGITUDE), 0)) LONGITUDE,\n"
    "       MAX(NVL2(PD.ID_LOCAL_ENTREGA, LE.ENDERECO || ' ' || LE.NUMERO, CL.ENDERECO || ' ' || CL.NUMERO)) ENDERECO,\n"
    "       MAX(NVL2(PD.ID_LOCAL_ENTREGA, LE.BAIRRO, CL.BAIRRO)) BAIRRO,\n"
    "       MAX(NVL2(PD.ID_LOCAL_ENTREGA, LC.DESCRICAO, CC.DESCRICAO)) CIDADE,\n"
    "       MAX(NVL(PD.ID_LOCAL_ENTREGA, 0)) SEQUENCIAL_LOCAL_ENTREGA, MAX(CL.CODIGO_CLIENTE) CODIGO_CLIENTE,\n"
    "       MAX(NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA)) ESTIMATIVA\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO PD, TAVRO_FIN.CLIENTE CL, TAVRO_FIN.LOCAL_ENTREGA LE,\n"
    "       TAVRO_FIN.CIDADE CC, TAVRO_FIN.CIDADE LC\n"
    " WHERE NS.SITUACAO = 'I'\n"
    "   AND PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND PD.SEQUENCIAL_ROMANEIO IN %1\n"
    "   AND CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE\n"
    "   AND LE.ID_LOCAL_ENTREGA (+) = PD.ID_LOCAL_ENTREGA\n"
    "   AND CC.ID_CIDADE (+) = CL.ID_CIDADE\n"
    "   AND LC.ID_CIDADE (+) = LE.ID_CIDADE\n"
    " GROUP BY NVL(TO_CHAR(PD.ID_LOCAL_ENTREGA), 'C' || CL.CODIGO_CLIENTE)\n"
    " ORDER BY 1";

// The invoices of one delivery: of its place, or of its customer's orders without a place (a
// place's delivery does not also take the orders without a place of one of its customers).
const char* const kNotas =
    "SELECT PD.ORDEM_CARREGAMENTO, NS.NOTA_SAIDA, NS.SERIE, CL.RAZAO_SOCIAL, NS.PESO_BRUTO, NS.PESO_LIQUIDO,\n"
    "       NS.VALOR_TOTAL, NS.OBSERVACOES_CORPO, NS.OBSERVACOES_ADICIONAIS, PD.CODIGO_REPRESENTANTE,\n"
    "       RP.RAZAO_SOCIAL NOME_VENDEDOR, RP.FONE FONE_VENDEDOR, RP.E_MAIL EMAIL_VENDEDOR, NS.SEQUENCIAL_NOTA_SAIDA,\n"
    "       NS.SEQUENCIAL_PEDIDO, NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA) ESTIMATIVA\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO PD, TAVRO_FIN.CLIENTE CL, TAVRO_FIN.REPRESENTANTE RP\n"
    " WHERE NS.SITUACAO = 'I'\n"
    "   AND NS.SEQUENCIAL_ROMANEIO IN %1\n"
    "   AND PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE\n"
    "   AND RP.CODIGO_REPRESENTANTE = PD.CODIGO_REPRESENTANTE\n"
    "   AND (NVL(PD.ID_LOCAL_ENTREGA, -1) = :SEQUENCIAL_LOCAL_ENTREGA\n"
    "        OR (:SEQUENCIAL_LOCAL_ENTREGA = 0 AND PD.CODIGO_CLIENTE = :CODIGO_CLIENTE AND PD.ID_LOCAL_ENTREGA IS NULL))\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA";

// The lines of an invoice with the lot summary of their product in the invoice's order.
const char* const kItensSoapViagem =
    "SELECT PR.CODIGO_PRODUTO, PR.DESCRICAO, UM.DESCRICAO UNIDADE, ISP.QUANTIDADE, ISP.VALOR_UNITARIO, ISP.PESO,\n"
    "       LT.PESO PESO_LOTE, LT.TARA1, LT.TARA2, LT.PESO_BRUTO_EXPEDIDO, LT.DATA_PRODUCAO, LT.DATA_VALIDADE\n"
    "  FROM TAVRO_VEN.ITEM_SAIDA_PRODUTO ISP, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PRODUTO PR, TAVRO_MAT.UNIDADE_MEDIDA UM,\n"
    "       (SELECT IP.SEQUENCIAL_PRODUTO, MIN(L.DATA_PRODUCAO) DATA_PRODUCAO, MIN(L.DATA_VALIDADE) DATA_VALIDADE,\n"
    "               SUM(NVL(IPL.PESO, 0)) PESO, SUM(L.TARA_TOTAL) TARA1,\n"
    "               SUM(NVL(L.QUANTIDADE, 0) * NVL(P2.EMBALAGEM_INDIVIDUAL, 0) + NVL(EM.PESO, 0)\n"
    "                   + NVL(P2.EMBALAGEM_COLETIVA, 0)) TARA2,\n"
    "               SUM(DECODE(IP.MODO_EMBARQUE, 'B', NVL(IP.QUANTIDADE_PESO_BRUTO, 0), NVL(IP.QUANTIDADE_PESO, 0))\n"
    "                   + DECODE(P2.TIPO_CLASSIFICACAO, 'CCO', 0,\n"
    "                            (NVL(P2.EMBALAGEM_INDIVIDUAL, 0) * NVL(P2.QUANTIDADE_EMBALAGEM, 0) + NVL(EM.PESO, 0)\n"
    "                             + NVL(P2.TARA_PRODUCAO, 0)) * NVL(IP.QUANTIDADE_FATURAR, 0))) PESO_BRUTO_EXPEDIDO\n"
    "          FROM TAVRO_VEN.ITEM_PEDIDO IP, TAVRO_VEN.ITEM_PEDIDO_LOTE IPL, TAVRO_PCP.LOTE_ENTRADA L,\n"
    "               TAVRO_VEN.PRODUTO P2, TAVRO_VEN.EMBALAGEM EM\n"
    "         WHERE IP.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "           AND IPL.SEQUENCIAL_ITEM_PEDIDO (+) = IP.SEQUENCIAL_ITEM_PEDIDO\n"
    "           AND L.ID_ITEM_PEDIDO_LOTE (+) = IPL.ID_ITEM_PEDIDO_LOTE\n"
    "           AND P2.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
    "           AND EM.ID_EMBALAGEM (+) = P2.ID_EMBALAGEM\n"
    "         GROUP BY IP.SEQUENCIAL_PRODUTO) LT\n"
    " WHERE ISP.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA = ISP.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND NS.SITUACAO = 'I'\n"
    "   AND PR.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO\n"
    "   AND UM.CODIGO_UNIDADE_MEDIDA = NVL(ISP.CODIGO_UNIDADE_MEDIDA, PR.CODIGO_UNIDADE_MEDIDA)\n"
    "   AND LT.SEQUENCIAL_PRODUTO (+) = ISP.SEQUENCIAL_PRODUTO\n"
    " ORDER BY ISP.ID_ITEM_SAIDA_PRODUTO";

// The text is set before the query is handed out, so callers can bind parameters by name at once.
// The caller owns the query.
std::unique_ptr<TQuery> ConsultaSoapViagem(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

QString TxtSoapViagem(const TQuery& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }
// Null reads as 0, which the code relies on for missing weights, tares and coordinates, and for
// the flag test in Configurado.
double NumSoapViagem(const TQuery& q, const char* campo) {
  const TField* f = q.FieldByName(QString::fromLatin1(campo));
  return f->IsNull() ? 0 : f->AsFloat();
}
// A delivery estimate, the workstation's wall time, as its instant in UTC; the zero date (no
// delivery) stays as it is. Production and validity days go as the days they are.
TDateTime InstanteUtc(TDateTime local) { return double(local) == 0 ? local : HoraUtc(InstanteLocal(local)); }

// Null becomes the zero date, the value that InstanteUtc and Entre both take as "no date".
TDateTime DataSoapViagem(const TQuery& q, const char* campo) {
  const TField* f = q.FieldByName(QString::fromLatin1(campo));
  return f->IsNull() ? TDateTime(0) : f->AsDateTime();
}

// "0.0" with "." whatever the program's separator is.
QString UmaCasa(double v) { return FormatFloat(QStringLiteral("0.0"), v, TFormatSettings::Invariant()); }

// Filled by position in Configurado, so the order of the fields must match the order of the values
// there.
struct ParametrosSoapViagem {
  QString url, usuario, senha, cancelamento;
};

// The first steps of both routines: false, with Protocolo -1 and the message of a missing
// setting (empty when the integration is off), when nothing may be sent.
bool Configurado(double empresa, ParametrosSoapViagem& p, int& Protocolo, QString& Mensagem) {
  // Mensagem must come in empty, because the result is read from it at the end: text left from an
  // earlier call would look like a missing setting. Both public routines clear it first.
  auto q = ConsultaSoapViagem(QString::fromLatin1(kParametrosSoapViagem));
  q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
  q->Open();
  // Set ahead of the first exit, so an integration that is off also reports -1. Atender replaces
  // it once the service has answered.
  Protocolo = -1;
  // Three cases end here without a message: no settings row, the flag other than 1, or a layout
  // other than "R". The caller sees an empty Mensagem and no call is made.
  if (q->IsEmpty() || NumSoapViagem(*q, "UTILIZA_MONITORAMENTO_VIAGEM") != 1 || TxtSoapViagem(*q, "LAYOUT_INTEGRACAO") != QLatin1String("R"))
    return false;
  p = {TxtSoapViagem(*q, "WEB_SERVICE_URL"), TxtSoapViagem(*q, "WEB_SERVICE_USUARIO"), TxtSoapViagem(*q, "WEB_SERVICE_SENHA"),
       TxtSoapViagem(*q, "CODIGO_CANCELAMENTO")};
  // Only the first missing setting is named, in the order address, user, password. The
  // cancellation code is not checked here and goes to the service as it is.
  if (p.url.isEmpty()) Mensagem = QStringLiteral("URL do webservice não está parametrizado!");
  else if (p.usuario.isEmpty()) Mensagem = QStringLiteral("O Usuário do webservice não está parametrizado!");
  else if (p.senha.isEmpty()) Mensagem = QStringLiteral("A Senha do webservice não está parametrizado!");
  return Mensagem.isEmpty();
}

// One update of the romaneio in a transaction of its own unless the caller has one open.
void Atualizar(const QString& sql, const std::function<void(TQuery&)>& parametros) {
  // Without a database of that name, propria is false and the statement runs without any
  // transaction handling here.
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  // When the caller already has a transaction open, neither commit nor rollback happens here: the
  // update stands or falls with the caller's work.
  const bool propria = db && !db->InTransaction();
  if (propria) db->StartTransaction();
  try {
    auto q = ConsultaSoapViagem(sql);
    parametros(*q);
    q->ExecSQL();
    if (propria) db->Commit();
  } catch (...) {
    // InTransaction is asked again because the failure may come from the commit itself, when there
    // may be nothing left to roll back.
    if (propria && db->InTransaction()) db->Rollback();
    // Passed on so that the caller learns the row was not written; inside Atender it becomes the
    // message.
    throw;
  }
}

// Widens the span menor..maior to take in d. The zero date means "none" on both sides: as d it is
// skipped, and as a bound it is replaced by the first real date. From 0 and 0, the dates 105 and
// then 103 give 105..105 and then 103..105.
void Entre(TDateTime d, TDateTime& menor, TDateTime& maior) {
  if (double(d) == 0) return;
  if (double(menor) == 0 || d < menor) menor = d;
  if (double(maior) == 0 || d > maior) maior = d;
}

// Appends one Item per line of the invoice to itens. The query is the caller's and is reused for
// each invoice, so it is closed before the new parameters are bound. The order's number is needed
// besides the invoice's because the lot summary is grouped by product over the order.
void Itens(TQuery& q, double notaSaida, double pedido, TDateTime agora, TLista& itens) {
  q.Close();
  q.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).SetAsFloat(notaSaida);
  q.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(pedido);
  q.Open();
  // Counts from 1 within each invoice, in the order of the query, and does not come from a column.
  std::int64_t ordinal = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    TObjeto it = Criar("Item");
    it->SetInteiro("Sequencia", ++ordinal);
    it->SetTexto("Codigo", TxtSoapViagem(q, "CODIGO_PRODUTO"));
    it->SetTexto("Descricao", TxtSoapViagem(q, "DESCRICAO"));
    it->SetTexto("Unidade", TxtSoapViagem(q, "UNIDADE"));
    it->SetDecimal("Quantidade", NumSoapViagem(q, "QUANTIDADE"));
    it->SetDecimal("ValorUnitario", NumSoapViagem(q, "VALOR_UNITARIO"));
    it->SetDecimal("PesoUnitario", NumSoapViagem(q, "PESO"));
    it->SetDecimal("PesoTotalLiquido", NumSoapViagem(q, "PESO"));
    // TARA1 is the sum of the lots' own tare and is null only when no lot has one. A recorded tare
    // of 0 is therefore kept and does not fall back to TARA2, the tare worked out from the
    // packaging.
    const bool semTara1 = q.FieldByName(QStringLiteral("TARA1"))->IsNull();
    const double pesoLote = NumSoapViagem(q, "PESO_LOTE");
    // Gross weight is lot weight plus tare when there is a lot weight: 500 with TARA1 12 gives
    // 512, and 500 with TARA1 null and TARA2 8 gives 508. A lot weight of 0, which also covers a
    // product with no lot summary, takes the shipped gross weight computed from the order's items.
    it->SetDecimal("PesoTotalBruto", pesoLote == 0 ? NumSoapViagem(q, "PESO_BRUTO_EXPEDIDO")
                                                   : (semTara1 ? NumSoapViagem(q, "TARA2") : NumSoapViagem(q, "TARA1")) + pesoLote);
    it->SetDecimal("PesoLiquidoUnitario", 0);
    it->SetDecimal("CubagemUnitaria", 0);
    it->SetTexto("Lote", QStringLiteral(" "));
    it->SetDataHora("FabricadoEm", DataSoapViagem(q, "DATA_PRODUCAO"));
    // The days left are cut to whole days towards zero: a validity of 110 against a present moment
    // of 105.75 is 4.25 and goes as 4. A validity already past gives a negative count, so 100
    // against 105.75 goes as -5.
    const TDateTime validade = DataSoapViagem(q, "DATA_VALIDADE");
    it->SetDataHora("ValidoAte", validade);
    // Counted to the date that is sent, so the two fields agree even without a lot.
    it->SetInteiro("DiasValidade", Trunc(double(validade) - double(agora)));
    itens.push_back(std::move(it));
  }
}

}  // namespace

// Runs one header query, one query for the deliveries, then one for the invoices of each delivery
// and one for the items of each invoice. Children are moved into their parent only when complete,
// so Viagem receives its deliveries in one step at the end.
void MontarViagemMonitoramento(TRemotable& Viagem, double SequencialRomaneio) {
  // The subquery picks whose orders and invoices make up the trip. Romaneio 100 without the
  // transhipment flag gives 100 itself; with the flag set and loads 101 and 102 pointing to it as
  // their master, it gives 101 and 102 and leaves 100 out. The header is still read from 100.
  const QString conjunto = QString::fromLatin1(kConjunto);
  auto cab = ConsultaSoapViagem(QString::fromLatin1(kCabecalhoSoapViagem));
  cab->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
  cab->Open();
  // Viagem stays untouched when the header finds no row, and the caller gets no sign of it.
  if (cab->IsEmpty()) return;
  Viagem.SetTexto("Identificador", TxtSoapViagem(*cab, "SEQUENCIAL_ROMANEIO"));
  // These fields, and the other fixed zeros and single blanks below, are set explicitly because
  // the queries bring no value for them.
  for (const char* c : {"IdCliente", "IdEmbarcador", "IdUnidade", "IdCooperativa"}) Viagem.SetInteiro(c, 0);
  Viagem.SetTexto("CNPJUnidade", TxtSoapViagem(*cab, "CGC"));
  Viagem.SetInteiro("IdTransportadora", std::int64_t(NumSoapViagem(*cab, "SEQUENCIAL_TRANSPORTADORA")));
  Viagem.SetTexto("CodigoOrigem", TxtSoapViagem(*cab, "CODIGO_IBGE"));
  for (const char* c : {"Origem", "Produto", "Observacoes"}) Viagem.SetTexto(c, QStringLiteral(" "));
  Viagem.SetTexto("CodigoDestino", TxtSoapViagem(*cab, "ID_REGIAO_VENDA"));
  Viagem.SetTexto("Destino", TxtSoapViagem(*cab, "NOME_REGIAO"));
  // The cast drops the fraction towards zero, so a minimum of -18.5 goes as -18.
  Viagem.SetInteiro("TemperaturaMinima", std::int64_t(NumSoapViagem(*cab, "TEMPERATURA_MINIMA")));
  Viagem.SetInteiro("TemperaturaMaxima", std::int64_t(NumSoapViagem(*cab, "TEMPERATURA_MAXIMA")));
  Viagem.SetTexto("Motorista", TxtSoapViagem(*cab, "NOME_MOTORISTA"));
  Viagem.SetTexto("Placa", TxtSoapViagem(*cab, "PLACA_VEICULO"));
  Viagem.SetTexto("FoneMotorista", TxtSoapViagem(*cab, "FONE_MOTORISTA"));
  Viagem.SetTexto("Tipo", TxtSoapViagem(*cab, "TIPO_MONITORAMENTO"));
  Viagem.SetDecimal("Peso", NumSoapViagem(*cab, "PESO_BRUTO"));
  Viagem.SetDecimal("Cubagem", 0);
  Viagem.SetInteiro("ViagemPrioritaria", 0);

  // The set is pasted in as text and brings its own :SEQUENCIAL_ROMANEIO, which is why that
  // parameter must be bound although kEntregas itself does not name it. The grouping key puts a
  // "C" before a customer's code, so place 7 and customer 7 remain two deliveries.
  auto entregas = ConsultaSoapViagem(QString::fromLatin1(kEntregas).arg(conjunto));
  entregas->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
  entregas->Open();
  TDateTime estimativa = 0;  // the latest over every invoice of the trip
  // A pass of its own, because each delivery below carries the latest estimate of the whole trip,
  // known only after the last row. The second loop rewinds the same open query with First.
  for (entregas->First(); !entregas->Eof(); entregas->Next())
    estimativa = std::max(double(estimativa), double(DataSoapViagem(*entregas, "ESTIMATIVA")));

  auto notas = ConsultaSoapViagem(QString::fromLatin1(kNotas).arg(conjunto));
  // Prepared once and refilled by Itens for every invoice.
  auto itens = ConsultaSoapViagem(QString::fromLatin1(kItensSoapViagem));
  // Read once, so the days of validity of all items are counted from the same moment.
  const TDateTime agora = DataServidor();
  TDateTime inicio = 0, fim = 0;
  double valorViagem = 0;
  TLista lista;
  for (entregas->First(); !entregas->Eof(); entregas->Next()) {
    TObjeto e = Criar("Entrega");
    e->SetInteiro("Sequencia", std::int64_t(NumSoapViagem(*entregas, "SEQUENCIA")));
    e->SetTexto("Codigo", TxtSoapViagem(*entregas, "CODIGO"));
    e->SetTexto("Referencia", TxtSoapViagem(*entregas, "REFERENCIA"));
    e->SetDecimal("Latitude", NumSoapViagem(*entregas, "LATITUDE"));
    e->SetDecimal("Longitude", NumSoapViagem(*entregas, "LONGITUDE"));
    e->SetDataHora("EstimativaInicio", InstanteUtc(estimativa));
    e->SetDataHora("EstimativaFim", InstanteUtc(estimativa));
    e->SetDecimal("Cubagem", 0);
    e->SetTexto("Endereco", TxtSoapViagem(*entregas, "ENDERECO"));
    e->SetTexto("Bairro", TxtSoapViagem(*entregas, "BAIRRO"));
    e->SetTexto("Cidade", TxtSoapViagem(*entregas, "CIDADE"));

    // The same query serves all deliveries and has to be closed before it takes the parameters of
    // the next one.
    notas->Close();
    notas->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
    // A place number of 0 stands for a delivery to the customer itself. An order without a place
    // becomes -1 in kNotas, so it never equals this parameter and is reached only through the
    // branch that compares the customer. With place 7 that branch is shut and the customer code
    // plays no part.
    notas->ParamByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).SetAsFloat(NumSoapViagem(*entregas, "SEQUENCIAL_LOCAL_ENTREGA"));
    notas->ParamByName(QStringLiteral("CODIGO_CLIENTE")).SetAsFloat(NumSoapViagem(*entregas, "CODIGO_CLIENTE"));
    notas->Open();
    // The latest estimate within this delivery, found in a first pass because its first invoice
    // already needs it. Invoices carry this date while the delivery carries the trip's.
    TDateTime estimativaNotas = 0;
    for (notas->First(); !notas->Eof(); notas->Next())
      estimativaNotas = std::max(double(estimativaNotas), double(DataSoapViagem(*notas, "ESTIMATIVA")));
    // Totals of this delivery alone; valorViagem runs on over all of them. Deliveries are found
    // through the romaneio of their orders and invoices through their own, so a delivery may have
    // no invoices, and its totals then go as "0.0".
    double peso = 0, valor = 0;
    TLista nfs;
    for (notas->First(); !notas->Eof(); notas->Next()) {
      TObjeto nf = Criar("NotaFiscal");
      nf->SetInteiro("Sequencia", std::int64_t(NumSoapViagem(*notas, "ORDEM_CARREGAMENTO")));
      nf->SetTexto("Numero", TxtSoapViagem(*notas, "NOTA_SAIDA"));
      // An invoice without a series goes with series 0.
      nf->SetInteiro("Serie", notas->FieldByName(QStringLiteral("SERIE"))->IsNull()
                                  ? 0
                                  : notas->FieldByName(QStringLiteral("SERIE"))->AsInteger());
      nf->SetTexto("TipoOperacao", QStringLiteral("E"));
      nf->SetTexto("Referencia", TxtSoapViagem(*notas, "RAZAO_SOCIAL"));
      nf->SetDataHora("EstimativaInicio", InstanteUtc(estimativaNotas));
      nf->SetDataHora("EstimativaFim", InstanteUtc(estimativaNotas));
      nf->SetDecimal("Peso", NumSoapViagem(*notas, "PESO_BRUTO"));
      nf->SetDecimal("PesoLiquido", NumSoapViagem(*notas, "PESO_LIQUIDO"));
      nf->SetDecimal("Cubagem", 0);
      nf->SetDecimal("Valor", NumSoapViagem(*notas, "VALOR_TOTAL"));
      nf->SetTexto("Observacoes", TxtSoapViagem(*notas, "OBSERVACOES_CORPO") + u' ' + TxtSoapViagem(*notas, "OBSERVACOES_ADICIONAIS"));
      nf->SetTexto("CodigoVendedor", TxtSoapViagem(*notas, "CODIGO_REPRESENTANTE"));
      nf->SetTexto("NomeVendedor", TxtSoapViagem(*notas, "NOME_VENDEDOR"));
      nf->SetTexto("FoneVendedor", TxtSoapViagem(*notas, "FONE_VENDEDOR"));
      nf->SetTexto("EmailVendedor", TxtSoapViagem(*notas, "EMAIL_VENDEDOR"));
      for (const char* c : {"CodigoPromotor", "CodigoSupervisor", "CodigoGerente", "NomePromotor", "FonePromotor",
                            "EmailPromotor", "NomeSupervisor", "FoneSupervisor", "EmailSupervisor", "NomeGerente",
                            "FoneGerente", "EmailGerente"})
        nf->SetTexto(c, QStringLiteral(" "));
      nf->SetInteiro("DivisaoEmpresarial", 1);
      TLista linhas;
      // The invoice and its order go in together: the first selects the lines, the second the lots
      // weighed against them.
      Itens(*itens, NumSoapViagem(*notas, "SEQUENCIAL_NOTA_SAIDA"), NumSoapViagem(*notas, "SEQUENCIAL_PEDIDO"), agora, linhas);
      nf->SetLista("Itens", std::move(linhas));
      peso += NumSoapViagem(*notas, "PESO_BRUTO");
      valor += NumSoapViagem(*notas, "VALOR_TOTAL");
      valorViagem += NumSoapViagem(*notas, "VALOR_TOTAL");
      nfs.push_back(std::move(nf));
    }
    e->SetLista("NotasFiscais", std::move(nfs));
    // The totals are rounded to one decimal and handed over as text, so 1234.56 goes as "1234.6".
    // The single invoices above pass their unrounded figures, and the rounding is applied after
    // the sum, not to each invoice.
    e->SetDecimalTexto("Valor", UmaCasa(valor));
    e->SetDecimalTexto("Peso", UmaCasa(peso));
    Entre(estimativa, inicio, fim);
    lista.push_back(std::move(e));
  }
  Viagem.SetLista("Entregas", std::move(lista));
  Viagem.SetDecimalTexto("Valor", UmaCasa(valorViagem));
  // Converted to UTC only here, after the comparisons were made in local time. Without deliveries
  // Entre is never called and both dates stay the zero date, which InstanteUtc leaves alone.
  Viagem.SetDataHora("EstimativaInicio", InstanteUtc(inicio));
  Viagem.SetDataHora("EstimativaFim", InstanteUtc(fim));
}

// Writes the romaneio named, not its transhipment loads. The two texts are stored whatever the
// outcome. A refusal also empties date, user and protocol, so a refused resend removes what an
// earlier accepted send had left there.
void GravarEnvioMonitoramento(const QString& XMLEnvio, const QString& XMLRetorno, int Protocolo,
                              double SequencialRomaneio) {
  const bool aceito = Protocolo > 0;
  const QString sql =
      QStringLiteral("UPDATE TAVRO_VEN.ROMANEIO\n"
                     "   SET XML_ENVIO_MONITORAMENTO = :XML_ENVIO, XML_RETORNO_MONITORAMENTO = :XML_RETORNO,\n") +
      (aceito ? QStringLiteral("       STATUS_MONITORAMENTO = 'A', DATA_ENVIO_MONITORAMENTO = :DATA,\n"
                               "       USUARIO_ENVIO_MONITORAMENTO = :USUARIO, PROTOCOLO_ENVIO_MONI = :PROTOCOLO\n")
              : QStringLiteral("       STATUS_MONITORAMENTO = 'P', DATA_ENVIO_MONITORAMENTO = NULL,\n"
                               "       USUARIO_ENVIO_MONITORAMENTO = NULL, PROTOCOLO_ENVIO_MONI = NULL\n")) +
      QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO");
  Atualizar(sql, [&](TQuery& q) {
    q.ParamByName(QStringLiteral("XML_ENVIO")).SetAsString(XMLEnvio);
    q.ParamByName(QStringLiteral("XML_RETORNO")).SetAsString(XMLRetorno);
    // DATA, USUARIO and PROTOCOLO occur only in the accepted form of the statement, so the binding
    // has to follow the same flag that chose the text.
    if (aceito) {
      q.ParamByName(QStringLiteral("DATA")).SetAsDateTime(DataServidor());
      q.ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
      q.ParamByName(QStringLiteral("PROTOCOLO")).SetAsInteger(Protocolo);
    }
    q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
  });
}

void GravarCancelamentoMonitoramento(int Protocolo, double SequencialRomaneio) {
  // A refused cancel changes nothing on the romaneio. An accepted one leaves the send's date,
  // user, protocol and texts in place and only adds its own date and user.
  if (Protocolo <= 0) return;
  Atualizar(QStringLiteral("UPDATE TAVRO_VEN.ROMANEIO\n"
                           "   SET STATUS_MONITORAMENTO = 'C', DATA_CANCELAMENTO_MONI = :DATA,\n"
                           "       USUARIO_CANCELAMENTO_MONI = :USUARIO\n"
                           " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
            [&](TQuery& q) {
              q.ParamByName(QStringLiteral("DATA")).SetAsDateTime(DataServidor());
              q.ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
              q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
            });
}

namespace {

// Both routines after the settings check: the service's answer copied, its Id the protocol and
// "<Id> - <message>" the outcome; any failure is the message, nothing is raised.
template <class Chamada>
void Atender(double CodigoEmpresa, TServico servico, int& Protocolo, QString& XMLRetorno, QString& Mensagem,
             Chamada&& chamada) {
  try {
    ParametrosSoapViagem p;
    // Leaves with the Protocolo and Mensagem that Configurado set; no proxy is created and nothing
    // is stored.
    if (!Configurado(CodigoEmpresa, p, Protocolo, Mensagem)) return;
    const auto proxy = GetSiviraFullWebServiceSoap(false, p.url);
    // Filled in by chamada when the caller wants the outcome stored, and empty otherwise. It is
    // handed over rather than run inside chamada because the answer's text and number do not exist
    // yet at that point.
    std::function<void()> gravar;
    const TObjeto retorno = chamada(*proxy, p, gravar);
    // Caught just below, so an answer without a result ends as a failure message like a transport
    // error does.
    if (!retorno) throw Exception(QStringLiteral("O serviço respondeu sem o retorno da operação."));
    // XMLRetorno, Protocolo and Mensagem are set before the store runs, since the store reads the
    // first two by reference.
    XMLRetorno = GerarXMLMonitoramento(*retorno, p.usuario, p.senha, servico, true, p.url);
    Protocolo = int(retorno->Inteiro("Id"));
    Mensagem = QString::number(Protocolo) + QStringLiteral(" - ") + retorno->Texto("Mensagem");
    // Reached only when the service answered: after a failed call the romaneio keeps its former
    // state. If the store itself fails, Mensagem becomes the failure text while Protocolo keeps
    // the number the service gave.
    if (gravar) gravar();
  } catch (const Exception& e) {
    Mensagem = kFalhaSoapViagem + e.Message();
  } catch (const std::exception& e) {
    Mensagem = kFalhaSoapViagem + QString::fromUtf8(e.what());
  }
}

}  // namespace

void EnviarViagemMonitoramento(QString& XMLEnvio, QString& XMLRetorno, int& Protocolo, double CodigoEmpresa,
                               double SequencialRomaneio, bool Gravar, QString& Mensagem) {
  // Cleared here because Configurado judges by an empty Mensagem, and so that no text of an
  // earlier send survives an early exit.
  Mensagem.clear();
  XMLEnvio.clear();
  XMLRetorno.clear();
  Atender(CodigoEmpresa, TServico::ImportarViagem, Protocolo, XMLRetorno, Mensagem,
          [&](SiviraFullWebServiceSoap& proxy, const ParametrosSoapViagem& p, std::function<void()>& gravar) {
            const TObjeto viagem = Criar("Viagem");
            MontarViagemMonitoramento(*viagem, SequencialRomaneio);
            // Made before the call, so the caller has the request's text even when the call fails.
            XMLEnvio = GerarXMLMonitoramento(*viagem, p.usuario, p.senha, TServico::ImportarViagem, false, p.url);
            if (Gravar)
              gravar = [&] { GravarEnvioMonitoramento(XMLEnvio, XMLRetorno, Protocolo, SequencialRomaneio); };
            // The trip is lent to the proxy as a plain pointer and stays owned by viagem, which
            // lives until the call has returned.
            return proxy.ImportarViagem(p.usuario, p.senha, viagem.get());
          });
}

void CancelarViagemMonitoramento(int IdViagem, const QString& Identificador, const QString& Cnpj, double CodigoEmpresa,
                                 QString& XMLRetorno, int& Protocolo, bool Gravar, QString& Mensagem) {
  Mensagem.clear();
  XMLRetorno.clear();
  Atender(CodigoEmpresa, TServico::CancelarViagem, Protocolo, XMLRetorno, Mensagem,
          [&](SiviraFullWebServiceSoap& proxy, const ParametrosSoapViagem& p, std::function<void()>& gravar) {
            // Identificador is turned into a number only when the store runs, after the service
            // has answered. Text that is no number then yields a failure message although the
            // cancel was already sent.
            if (Gravar) gravar = [&] { GravarCancelamentoMonitoramento(Protocolo, StrToFloat(Identificador)); };
            return proxy.CancelarViagem(p.usuario, p.senha, IdViagem, Identificador, Cnpj, p.cancelamento);
          });
}

void ExibirLogMonitoramento(TRichEdit& Log, const QString& Texto, TColor Cor) {
  // Colour and style must be set before the line is added, since they apply to text inserted from
  // then on. Any colour but black is also bold, and black resets the style so that it does not
  // carry over from the line before.
  Log.SelAttributes()->SetColor(Cor);
  if (Cor != clBlack) Log.SelAttributes()->SetStyle(fsBold);
  else Log.SelAttributes()->SetStyle(0);
  Log.Lines()->Add(Texto);
  if (Log.CanFocus()) Log.SetFocus();
  Log.Repaint();
  // Lets the window show the line during a long run. Other pending events are handled here too, so
  // handlers may run before this call returns.
  Application->ProcessMessages();
}

namespace {

// The manager's view: the send and cancel of one romaneio, always storing the outcome.
class ViagemSoap final : public IViagemSoap {
public:
  QString EnviarViagemMonitoramento(int codigo_empresa, double romaneio, bool, int& protocolo) override {
    QString envio, retorno, mensagem;
    // The namespace is spelled out because the method of the same name hides the free function.
    // Request and answer texts are dropped here, as the store has already put them on the
    // romaneio.
    soapviagem::EnviarViagemMonitoramento(envio, retorno, protocolo, codigo_empresa, romaneio, true, mensagem);
    return mensagem;
  }
  QString CancelarViagemMonitoramento(int codigo_empresa, double romaneio, double protocolo, bool,
                                      int& resultado) override {
    QString retorno, mensagem;
    // Written with format 'f' and no decimals because the default turns large numbers into
    // exponents: 1234567 would become "1.23457e+06" and no longer name the romaneio. The CNPJ goes
    // empty.
    soapviagem::CancelarViagemMonitoramento(int(protocolo), QString::number(romaneio, 'f', 0), QString(), codigo_empresa,
                                            retorno, resultado, true, mensagem);
    return mensagem;
  }
};

}  // namespace

void RegistrarMonitoramentoSoap() {
  // The contracts are registered before the factory is installed, so they are in place when the
  // manager first asks for an object. ViagemSoap keeps no state, and each request gets a new one.
  RegistrarSiviraFull();
  RegistrarRotasVisiLog();
  RegistrarViagemSoap([] { return std::make_unique<ViagemSoap>(); });
}

}  // namespace soapviagem
