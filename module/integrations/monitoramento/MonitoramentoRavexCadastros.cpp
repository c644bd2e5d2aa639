// The Ravex master data: reference points and groups, orders and their items, products, vehicle
// types, vehicles and the carrier, each sent one record at a time with the platform's id stored
// on the record's row.
#include "module/framework/U_TAVRO.h"
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"

#include <functional>
#include <optional>

using monitoramento::MensagemDe;
using monitoramento::Num;
using monitoramento::Resposta;
using net::TJSONValue;

namespace monitoramento {

// The order with its customer (the remittance customer when set), the customer's type and the
// delivery place: address, district, postal code, coordinates and city from the place when the
// order has one.
const char* const kPedidoRavex =
    "SELECT P.SEQUENCIAL_PEDIDO, P.DATA_ENTREGA, P.DATA_EMISSAO, P.VALOR, P.OBSERVACAO,\n"
    "       REPLACE(REPLACE(P.OBSERVACAO, CHR(10), ''), CHR(13), '') OBSERVACAO_RAVEX,\n"
    "       C.CODIGO_CLIENTE, C.CGC, C.INSCRICAO_ESTADUAL, C.RAZAO_SOCIAL,\n"
    "       SUBSTR(REGEXP_REPLACE(EN.TELEFONE, '[^0-9]', ''), 1, 20) TELEFONE, C.E_MAIL, C.CONTATO,\n"
    "       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.ENDERECO || ', ' || C.NUMERO, L.ENDERECO || ', ' || L.NUMERO) ENDERECO,\n"
    "       NVL(DECODE(P.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO), ' ') BAIRRO,\n"
    "       SUBSTR(REGEXP_REPLACE(DECODE(P.ID_LOCAL_ENTREGA, NULL, C.CEP, L.CEP), '[^0-9]', ''), 1, 10) CEP,\n"
    "       NVL(NVL(L.LONGITUDE, C.LONGITUDE), 0) LONGITUDE, NVL(NVL(L.LATITUDE, C.LATITUDE), 0) LATITUDE,\n"
    "       DECODE(CL.ID_CIDADE, NULL, C.UF, CL.UF) UF, DECODE(CL.ID_CIDADE, NULL, CC.DESCRICAO, CL.DESCRICAO) CIDADE,\n"
    "       DECODE(CL.ID_CIDADE, NULL, 'cliente', 'localEntrega') IDENTIFICAUF,\n"
    "       DECODE(CL.ID_CIDADE, NULL, C.ID_CIDADE_RAVEX, L.ID_CIDADE_RAVEX) ID_CIDADE_RAVEX,\n"
    "       DECODE(CL.ID_CIDADE, NULL, C.ID_UF_RAVEX, L.ID_UF_RAVEX) ID_UF_RAVEX,\n"
    "       L.ID_LOCAL_ENTREGA SEQUENCIAL_LOCAL_ENTREGA, T.ID_INTEGRACAO_RAVEX GRUPOREFERENCIAID,\n"
    "       C.ID_INTEGRACAO_RAVEX PONTOREFERENCIAID, P.ID_INTEGRACAO_RAVEX PED_INTEGRACAO_RAVEX\n"
    "  FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C, TAVRO_VEN.ENTIDADE EN, TAVRO_FIN.TIPO_CLIENTE T, TAVRO_FIN.CIDADE CC,\n"
    "       TAVRO_FIN.LOCAL_ENTREGA L, TAVRO_FIN.CIDADE CL\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)\n"
    "   AND EN.ID_ENTIDADE (+) = C.ID_ENTIDADE\n"
    "   AND T.SEQUENCIAL_TIPO_CLIENTE (+) = C.SEQUENCIAL_TIPO_CLIENTE\n"
    "   AND CC.ID_CIDADE (+) = C.ID_CIDADE\n"
    "   AND L.ID_LOCAL_ENTREGA (+) = P.ID_LOCAL_ENTREGA\n"
    "   AND CL.ID_CIDADE (+) = L.ID_CIDADE";

// One row per order item with the Ravex ids of the order, the item and the product side by side,
// so enviarProdutos and enviarItensPedido can both work from the current row. The ids are those
// stored when the query was opened: one written afterwards shows up after reopening.
// TOTAL_REGISTRO is counted apart from the product join, so it also counts an item whose product
// row is missing, though that item returns no row.
const char* const kItemPedido =
    "SELECT I.QUANTIDADE, I.VALOR_UNITARIO, I.SEQUENCIAL_ITEM_PEDIDO, I.ID_INTEGRACAO_RAVEX ITEM_INTEGRACAO_RAVEX,\n"
    "       P.ID_INTEGRACAO_RAVEX PED_INTEGRACAO_RAVEX, PR.ID_INTEGRACAO_RAVEX PROD_INTEGRACAO_RAVEX, PR.CODIGO_PRODUTO,\n"
    "       PR.SEQUENCIAL_PRODUTO, PR.DESCRICAO, PR.UNIDADE_MEDIDA_INDEA, PR.PESO_BRUTO, PR.PESO_LIQUIDO, PR.PRECO_VENDA,\n"
    "       (SELECT COUNT(*) FROM TAVRO_VEN.ITEM_PEDIDO X WHERE X.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) TOTAL_REGISTRO\n"
    "  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.PRODUTO PR\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
    "   AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO";

// Looks up by the order alone, with no company parameter, unlike the neighbouring order queries;
// set just SEQUENCIAL_PEDIDO before opening.
const char* const kPedidoIntegracao =
    "SELECT PI.ID_PEDIDO_INTEGRACAO, PI.SITUACAO_INTEGRACAO\n"
    "  FROM TAVRO_VEN.PEDIDO_INTEGRACAO PI\n"
    " WHERE PI.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO";

// Peso from the fleet type's volume capacity and cubagem from its weight capacity, as the
// platform's screens were first mapped; the tare is the heaviest of the type.
const char* const kTipoVeiculo =
    "SELECT PR.CNPJ_CPF, PR.ID_INTEGRACAO_RAVEX TRANSPORTADORID, TF.ID_INTEGRACAO_RAVEX TIPOVEICULOID,\n"
    "       V.NUMERO_PATRIMONIO FROTA, V.NUMERO_PLACA, TF.CAPACIDADE_M3 PESO, TF.CAPACIDADE_KG CUBAGEM,\n"
    "       (SELECT MAX(X.TARA_KG) FROM TAVRO_FRO.V_EQUIPAMENTO X WHERE X.CODIGO_TIPO = V.CODIGO_TIPO) TARA,\n"
    "       V.CODIGO_TIPO, PR.DESCRICAO NOME, PR.CODIGO_PROPRIETARIO, TF.ID_INTEGRACAO_RAVEX\n"
    "  FROM TAVRO_FRO.V_EQUIPAMENTO V, TAVRO_FRO.PROPRIETARIO PR, TAVRO_FRO.TIPO_FROTA TF\n"
    " WHERE V.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO\n"
    "   AND PR.CODIGO_PROPRIETARIO (+) = V.CODIGO_PROPRIETARIO\n"
    "   AND TF.CODIGO_TIPO (+) = V.CODIGO_TIPO";

// Shares the capacity mapping of kTipoVeiculo, but TARA is this vehicle's own and not the heaviest
// of its type. TIPO_RODADO is turned into the number sent as eixos: '02' and '05' give 2, while
// other codes, and null too, fall to the ELSE and give 3. The outer joins keep a vehicle without
// owner or type, with null platform ids.
const char* const kVeiculo =
    "SELECT PR.ID_INTEGRACAO_RAVEX TRANSPORTADORID, TF.ID_INTEGRACAO_RAVEX TIPOVEICULOID, V.NUMERO_PATRIMONIO FROTA,\n"
    "       V.NUMERO_PLACA PLACA, TF.CAPACIDADE_M3 PESO, TF.CAPACIDADE_KG CUBAGEM, V.TARA_KG TARA,\n"
    "       CASE WHEN V.TIPO_RODADO IN ('02', '05') THEN 2 ELSE 3 END TIPO_RODADO,\n"
    "       PR.ID_INTEGRACAO_RAVEX, PR.CODIGO_PROPRIETARIO, PR.CNPJ_CPF, V.CODIGO_EQUIPAMENTO,\n"
    "       V.ID_INTEGRACAO_RAVEX EQUIPAMENTOID\n"
    "  FROM TAVRO_FRO.V_EQUIPAMENTO V, TAVRO_FRO.PROPRIETARIO PR, TAVRO_FRO.TIPO_FROTA TF\n"
    " WHERE V.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO\n"
    "   AND PR.CODIGO_PROPRIETARIO (+) = V.CODIGO_PROPRIETARIO\n"
    "   AND TF.CODIGO_TIPO (+) = V.CODIGO_TIPO";

namespace {

// One row per order item: its weight and boxes. A shipped item (not boarded in bulk) weighs what
// was weighed at the dock; the others are estimated from the unit and the average weight.
const char* const kItensPeso =
    "SELECT TO_CHAR(PR.CODIGO_PRODUTO) CODIGO_PRODUTO, I.VALOR_UNITARIO,\n"
    "       CASE WHEN NVL(I.EXPEDIDO, 0) = 1 AND NVL(I.MODO_EMBARQUE, ' ') <> 'B'\n"
    "              THEN DECODE(NVL(I.QUANTIDADE_PESO, 0), 0, I.QUANTIDADE, I.QUANTIDADE_PESO)\n"
    "            WHEN PR.TIPO_UNIDADE = 'U' THEN I.QUANTIDADE * NVL(PR.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0))\n"
    "            ELSE NVL(I.QUANTIDADE, 0) END PESO,\n"
    "       CASE WHEN NVL(I.EXPEDIDO, 0) = 1 AND NVL(I.MODO_EMBARQUE, ' ') <> 'B' THEN NVL(I.QUANTIDADE_EXPEDIDA, I.QUANTIDADE)\n"
    "            WHEN PR.TIPO_UNIDADE = 'U' THEN NVL(I.QUANTIDADE, 1)\n"
    "            WHEN NVL(PR.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0)) >= 1\n"
    "              THEN I.QUANTIDADE / NVL(PR.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO)\n"
    "            ELSE 1 END CAIXAS\n"
    "  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.PRODUTO PR\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
    "   AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    "   AND (:CODIGO_PRODUTO = '0' OR TO_CHAR(PR.CODIGO_PRODUTO) = :CODIGO_PRODUTO)";

// An Oracle mask, with its quotes, ready to be pasted into the SQL. FM drops the leading blanks,
// the 0 keeps a digit before the point, and the literal point does not follow the session's
// decimal sign: 1234.5 becomes '1234.50' and 0.5 becomes '0.50'. Beyond twelve integer digits
// Oracle returns # signs instead of a number.
const char* const kDuasCasasRavexCadastros = "'FM999999999990.00'";

}  // namespace

// Q_Peso (with the total row, written as a UNION ALL for it works where ROLLUP does not) and
// Q_Peso_Alt (with the values); every value a text with two decimals and a point.
QString SqlPeso(bool comTotal) {
  // The item rows serve as a subquery in both variants. For an item not yet shipped, quantity 10
  // and average weight 2.5 give weight 25 and 10 boxes when the product's unit is 'U'; otherwise
  // they give weight 10 and 10 / 2.5 = 4 boxes. When that average is below 1, the second case
  // counts one box, which also avoids a division by zero.
  const QString itens = QString::fromLatin1(kItensPeso);
  const QString fmt = QString::fromLatin1(kDuasCasasRavexCadastros);
  // Boxes are rounded after the sum, not item by item: 2.4 and 2.4 make 4.8 and come out as
  // '5.00', where rounding first would give 4. Both uses of %1 receive the same mask.
  const QString colunas = QStringLiteral("TO_CHAR(ROUND(SUM(X.CAIXAS)), %1) QUANTIDADE_CAIXA, TO_CHAR(SUM(X.PESO), %1) PESO_BRUTO, 0 VOLUME").arg(fmt);
  // ORDEM is 0 for products and 1 for the total, which puts TOTAL last whatever the product codes
  // are; enviarPedido relies on that when it calls Last(). The total's SELECT has no GROUP BY, so
  // it yields a row even for an order without items, with null sums. The item subquery appears
  // twice, so its parameters do too, under the same names.
  if (comTotal)
    return QStringLiteral("SELECT CODIGO_PRODUTO, QUANTIDADE_CAIXA, PESO_BRUTO, VOLUME\n  FROM (SELECT X.CODIGO_PRODUTO, %1, 0 ORDEM\n"
                          "          FROM (%2) X\n         GROUP BY X.CODIGO_PRODUTO\n        UNION ALL\n"
                          "        SELECT 'TOTAL' CODIGO_PRODUTO, %1, 1 ORDEM\n          FROM (%2) X)\n"
                          " ORDER BY ORDEM, CODIGO_PRODUTO")
        .arg(colunas, itens);
  // Groups by product and price, so one product sold at two prices gives two rows. G is a single
  // row with the order's value, and MAX just lets it pass through the grouping. Weights 10 at 5.00
  // and 4 at 6.00 give item totals '50.00' and '24.00', with '74.00' as VALOR_TOTAL_GERAL on both
  // rows.
  return QStringLiteral("SELECT X.CODIGO_PRODUTO, %1, TO_CHAR(X.VALOR_UNITARIO, %2) VALOR_UNITARIO,\n"
                        "       TO_CHAR(SUM(X.PESO * X.VALOR_UNITARIO), %2) VALOR_TOTAL_ITEM, TO_CHAR(MAX(G.TOTAL), %2) VALOR_TOTAL_GERAL\n"
                        "  FROM (%3) X, (SELECT SUM(Y.PESO * Y.VALOR_UNITARIO) TOTAL FROM (%3) Y) G\n"
                        " GROUP BY X.CODIGO_PRODUTO, X.VALOR_UNITARIO\n ORDER BY X.CODIGO_PRODUTO")
      .arg(colunas, fmt, itens);
}

}  // namespace monitoramento

namespace {

// Default ending of the red failure line; an operation can replace it or clear it through
// Cadastro::fim.
const QString kConsoleRavexCadastros = QStringLiteral(", verifique no console de integração");

// Columns are looked up by alias at run time, so renaming one in the SQL above compiles and then
// fails when the operation runs.
QString CampoRavexCadastros(const TQuery& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome))->AsString(); }
bool Nulo(const TQuery& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome))->IsNull(); }
// Sends the column as a JSON string even when it holds a number; most numeric fields of the bodies
// below go out this way.
TJSONValue TextoRavexCadastros(const TQuery& q, const char* nome) { return TJSONValue::String(CampoRavexCadastros(q, nome)); }
// A decimal column with a point.
TJSONValue Ponto(const TQuery& q, const char* nome) { return TJSONValue::String(monitoramento::Decimal(CampoRavexCadastros(q, nome))); }
// A null date has to become a JSON null here, before AsDateTime is read, otherwise an order
// without a delivery date would go out with a made-up one.
TJSONValue DataRavexCadastros(const TQuery& q, const char* nome) {
  return Nulo(q, nome) ? TJSONValue::Null()
                       : TJSONValue::String(monitoramento::Iso8601Utc(q.FieldByName(QString::fromLatin1(nome))->AsDateTime()));
}

// The statements passed here share two parameter names: :VALOR takes the platform's id and :CHAVE
// the key of the row that receives it. A new statement has to use the same two.
void GravaRavexCadastros(const char* sql, const QString& valor, double chave) { monitoramento::GravaCodigo(QString::fromLatin1(sql), valor, chave); }

// The answer's field at the top level or inside "data", empty when absent.
QString CampoResposta(const QString& resposta, const QString& nome) {
  return TF_IntegracaoMonitoramentoViagens::getCamposJsonString(resposta, nome);
}

// "data" of the answer is present and not null.
bool ComDados(const QString& resposta) {
  // Text that does not parse, or whose root is not an object, counts as no data instead of raising
  // an error. {"data":null} gives false, while {"data":{}} gives true, since the content of the
  // field is not looked at.
  const auto raiz = TJSONValue::Parse(resposta);
  if (!raiz || !raiz->IsObject()) return false;
  const TJSONValue* d = raiz->Find(QStringLiteral("data"));
  return d && !d->IsNull();
}

// What one master-data call differs in within the frame.
struct Cadastro {
  QString linha;              // progress line
  // May stay empty: Roda then uses falha for the check as well.
  QString verificacao;        // failure name of the checks
  net::TRESTRequestMethod metodo = net::rmPOST;
  // Roda appends it as it comes out of Codifica, with no slash in between, so the configured
  // resource has to end where the value begins.
  QString sufixo;             // value after the resource's address
  // Placeholder and value pairs, replaced inside the configured address before the suffix is
  // added.
  std::vector<std::pair<QString, QString>> marcadores;
  // The GET operations keep this empty object, which is also what their log entries then show as
  // the body sent.
  QString corpo = QStringLiteral("{}");
  QString falha;              // failure name
  QString pendente;           // pending identifier
  QString texto;              // red text before the answer
  QString fim = kConsoleRavexCadastros;
  bool aborta = true;         // a failure ends with a silent abort (else False with vErro)
};

using SucessoRavexCadastros = std::function<void(const QString& resposta, const QString& corpo)>;
// What a refused answer does: empty, as a failure; else the operation's result.
using RecusaRavexCadastros = std::function<std::optional<bool>(const QString& resposta)>;

// The frame shared by the operations: check the resource, let prepara fill in the body and address
// parts, send, then hand the answer to sucesso or recusa. The description comes by value, so what
// prepara changes stays within this call. True means that the operation ended well, or that recusa
// decided so; a failure aborts or returns false with vErro set, depending on aborta.
bool Roda(TF_IntegracaoMonitoramentoViagens& f, double AIdAPI, const QString& ARecurso, Cadastro c,
          const std::function<void(Cadastro&)>& prepara, const SucessoRavexCadastros& sucesso, const RecusaRavexCadastros& recusa = {}) {
  // Has to come first, as the address is read from Q_ParametrosIntegracao right after it. A failed
  // check aborts even for operations with aborta false, so those callers still need to expect an
  // abort.
  if (!f.VerificaRecurso(AIdAPI, ARecurso, c.verificacao.isEmpty() ? c.falha : c.verificacao, c.linha)) Abort();
  // Runs outside the try below: an Abort or an error raised while the body is being built leaves
  // at once, with nothing sent and none of the failure fields filled in.
  prepara(c);
  QString endereco = f.Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString();
  // Replaces each occurrence of the marker: a resource ending in /:id_pedido/itens with the value
  // 42 becomes /42/itens. A marker absent from the configured address is passed over silently.
  for (const auto& [m, v] : c.marcadores) endereco.replace(m, monitoramento::Codifica(v));
  endereco += monitoramento::Codifica(c.sufixo);
  QString resposta;
  const Resposta r = monitoramento::ExecutaRavex(f, c.metodo, endereco, c.corpo, resposta);
  if (r == Resposta::Sucesso) {
    // By now the platform has accepted the request, so an exception here means that storing or
    // logging on our side failed. Its message takes the place of the answer and the flow drops
    // into the common failure path, instead of reporting success without the id on the row.
    try {
      sucesso(resposta, c.corpo);
      return true;
    } catch (const std::exception& e) {
      resposta = MensagemDe(e);
    }
  } else if (r == Resposta::Recusa && recusa) {
    // An engaged optional ends the operation with its value, without the red line or vErro being
    // touched here. An empty one, or an operation without recusa, lets the refusal go on as a
    // failure.
    if (const auto fim = recusa(resposta)) return *fim;
  }
  // Just the Falha outcome copies the status from restResponse; after a refusal, or an error while
  // storing, vStatusCode keeps the value it had.
  if (r == Resposta::Falha) f.vStatusCode = f.restResponse.StatusCode;
  // These fields are filled in before the red line and before Abort, so that they describe this
  // failure and remain on the form once the exception has left the method.
  f.vRecurso = c.falha;
  f.vIdentificador = c.pendente;
  f.vJsonEnvio = c.corpo;
  f.exibirLog(c.texto + resposta + c.fim, clRed);
  // Abort raises the silent exception, so the two lines after it run just for operations that let
  // their caller go on; vErro is not set here on the aborting road.
  if (c.aborta) Abort();
  f.vErro = true;
  return false;
}

}  // namespace

// Serves Q_Peso and Q_Peso_Alt alike, since both are built on the same item select and take the
// same three parameters. The product '0' means the whole order; another code narrows the sums to
// that product. It goes as text because the SQL compares it with TO_CHAR(CODIGO_PRODUTO). The
// query is closed first so that the new values take effect on Open.
void TF_IntegracaoMonitoramentoViagens::AbrePeso(TQuery& q, double ASequencialPedido, const QString& ACodigoProduto) {
  q.Close();
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
  q.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(ASequencialPedido);
  q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(ACodigoProduto);
  q.Open();
}

// Asks the platform for the customer by its code and, if found, stores its id on the customer's
// row. Not being found is no failure: the method returns true as well, so the caller has to look
// at vExistePontoReferencia to decide whether the point must be sent.
bool TF_IntegracaoMonitoramentoViagens::validarPontoReferencia(double AIdAPI, const QString& ARecurso) {
  // Cleared before the call, so that an abort or an unknown customer does not leave the answer of
  // the previous customer standing.
  vExistePontoReferencia = false;
  Cadastro c;
  c.linha = QStringLiteral("Alterando Ponto de Referência...");
  c.verificacao = QStringLiteral("AlterarPontoReferencia");
  c.metodo = net::rmGET;
  c.falha = QStringLiteral("ValidarPontoReferencia");
  c.texto = QStringLiteral("Atenção! Falha na Validação do Ponto de Referência - ");
  c.fim.clear();
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        // The lookup takes the customer from Q_Pedido, which is the remittance customer when the
        // order has one, but the UPDATE goes by vCodigoCliente. Both have to name the same
        // customer, or the id lands on another row.
        k.sufixo = CampoRavexCadastros(*Q_Pedido, "CODIGO_CLIENTE");
        k.pendente = Num(vSequencialRomaneio);
      },
      [&](const QString& resposta, const QString& corpo) {
        // Leaving here still counts as success in Roda, with nothing stored or logged and the flag
        // left false.
        if (!ComDados(resposta)) return;  // not known to the platform
        const QString id = CampoResposta(resposta, QStringLiteral("id"));
        GravaRavexCadastros("UPDATE TAVRO_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :VALOR WHERE CODIGO_CLIENTE = :CHAVE", id, vCodigoCliente);
        // Set after the write, so a failed UPDATE does not announce a reference point whose id is
        // not on the row.
        vExistePontoReferencia = true;
        exibirLog(QStringLiteral("Ponto de Referência validado com sucesso..."), clGreen);
        GravarLogIntegracao(ARecurso, 0, QStringLiteral("Update de Ponto de Referência Concluído"), resposta, corpo, id,
                            vStatusCode, AIdAPI);
      });
}

// Creates the customer's reference point from the current row of Q_Pedido and stores the new id by
// vCodigoCliente, which has to be that row's customer. The customer type should have its Ravex id
// before Q_Pedido is opened, since grupoReferenciaId is read from there.
bool TF_IntegracaoMonitoramentoViagens::enviarPontoReferencia(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Enviando Ponto de Referencia...");
  c.falha = QStringLiteral("enviarPontoReferencia");
  c.pendente = QStringLiteral("Envio de Ponto de Referência Pendente");
  c.texto = QStringLiteral("Atenção! Falha no Envio do Ponto de Referência - ");
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        const TQuery& p = *Q_Pedido;
        // Without the platform's city id the record is stopped before being sent, with a message
        // telling the operator what to register. When the delivery place has a city, the id
        // checked is the place's and not the customer's.
        if (Nulo(p, "ID_CIDADE_RAVEX")) {
          exibirLog(QStringLiteral("cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na "
                                   "plataforma Ravex e envie novamente."),
                    clRed);
          Abort();
        }
        TJSONValue o = TJSONValue::Object();
        o.AddPair(QStringLiteral("codigo"), TextoRavexCadastros(p, "CODIGO_CLIENTE"));
        o.AddPair(QStringLiteral("tipoPessoa"), TJSONValue::String(QStringLiteral("F")));
        o.AddPair(QStringLiteral("cnPjCpf"), TextoRavexCadastros(p, "CGC"));
        o.AddPair(QStringLiteral("numeroIdentificacao"), TextoRavexCadastros(p, "INSCRICAO_ESTADUAL"));
        o.AddPair(QStringLiteral("nome"), TextoRavexCadastros(p, "RAZAO_SOCIAL"));
        o.AddPair(QStringLiteral("telefone"), TextoRavexCadastros(p, "TELEFONE"));
        o.AddPair(QStringLiteral("email"), TextoRavexCadastros(p, "E_MAIL"));
        o.AddPair(QStringLiteral("contato"), TextoRavexCadastros(p, "CONTATO"));
        o.AddPair(QStringLiteral("endereco"), TextoRavexCadastros(p, "ENDERECO"));
        o.AddPair(QStringLiteral("complemento"), TJSONValue::String({}));
        o.AddPair(QStringLiteral("bairro"), TextoRavexCadastros(p, "BAIRRO"));
        o.AddPair(QStringLiteral("cep"), TextoRavexCadastros(p, "CEP"));
        // The SQL takes the coordinates from the delivery place, then from the customer, then 0,
        // so a point without coordinates goes out as 0 and not as an empty text.
        o.AddPair(QStringLiteral("latitude"), Ponto(p, "LATITUDE"));
        o.AddPair(QStringLiteral("longitude"), Ponto(p, "LONGITUDE"));
        o.AddPair(QStringLiteral("grupoReferenciaId"), TextoRavexCadastros(p, "GRUPOREFERENCIAID"));
        o.AddPair(QStringLiteral("cidadeId"), TextoRavexCadastros(p, "ID_CIDADE_RAVEX"));
        k.corpo = o.ToJSON();
      },
      [&](const QString& resposta, const QString& corpo) {
        // On creation "data" is the id itself: {"data":812} gives "812". The lookup in
        // validarPontoReferencia differs, its "data" being an object with an "id" inside.
        const QString id = CampoResposta(resposta, QStringLiteral("data"));
        GravaRavexCadastros("UPDATE TAVRO_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :VALOR WHERE CODIGO_CLIENTE = :CHAVE", id, vCodigoCliente);
        exibirLog(QStringLiteral("Ponto de Referência enviado com sucesso..."), clGreen);
        GravarLogIntegracao(ARecurso, 0, QStringLiteral("Envio de Ponto de Referência Concluído"), resposta, corpo, id,
                            vStatusCode, AIdAPI);
      });
}

// Sends the customer's type as a reference group, with the description as its name, and stores the
// id on the type's row, so customers of the same type share it. Q_ValidaClienteRavex has to be
// open on a customer whose type is vSequencialTipoCliente.
bool TF_IntegracaoMonitoramentoViagens::enviarGrupoReferencia(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Enviando Tipo de Cliente...");
  c.falha = QStringLiteral("enviarGrupoReferencia");
  c.pendente = QStringLiteral("Envio de Grupo de Referência Pendente");
  c.texto = QStringLiteral("Atenção! Falha no Envio do Grupo de Referência - ");
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        TJSONValue o = TJSONValue::Object();
        o.AddPair(QStringLiteral("nome"), TextoRavexCadastros(*Q_ValidaClienteRavex, "DESCRICAO_TIPO_CLIENTE"));
        k.corpo = o.ToJSON();
      },
      [&](const QString& resposta, const QString& corpo) {
        GravaRavexCadastros("UPDATE TAVRO_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = :VALOR WHERE SEQUENCIAL_TIPO_CLIENTE = :CHAVE",
              CampoResposta(resposta, QStringLiteral("data")), vSequencialTipoCliente);
        exibirLog(QStringLiteral("Tipo de Cliente enviado com sucesso..."), clGreen);
        GravarLogIntegracao(ARecurso, 0, QStringLiteral("Confirmação de Envio do Grupo de Referência Concluído"), resposta,
                            corpo, CampoRavexCadastros(*Q_ValidaClienteRavex, "TIPO_CLIENTE_INTEGRACAO_RAVEX"), vStatusCode, AIdAPI);
      });
}

// Sends the order's header with weight and value computed from its items. Q_Pedido has to be open
// on vSequencialPedido and Q_Parametros on the company. A failure returns false with vErro set,
// leaving the caller free to go on with other work.
bool TF_IntegracaoMonitoramentoViagens::enviarPedido(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Enviando Pedido");
  c.falha = QStringLiteral("enviarPedido");
  c.pendente = QStringLiteral("Envio de Pedido Pendente");
  c.texto = QStringLiteral("Atenção! Falha no Envio do Pedido - ");
  c.fim = QStringLiteral(", verique no console de integração");
  c.aborta = false;
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        AbrePeso(*Q_Peso, vSequencialPedido, QStringLiteral("0"));
        // Moves to the TOTAL row, which the SQL sorts last. Without this the weight read below
        // would be that of the first product alone.
        Q_Peso->Last();
        // No positioning is needed here, as the grand total is repeated on the rows of Q_Peso_Alt
        // and the first one serves.
        AbrePeso(*Q_Peso_Alt, vSequencialPedido, QStringLiteral("0"));
        const TQuery& p = *Q_Pedido;
        TJSONValue o = TJSONValue::Object();
        o.AddPair(QStringLiteral("numero"), TextoRavexCadastros(p, "SEQUENCIAL_PEDIDO"));
        o.AddPair(QStringLiteral("estimativaEntrega"), DataRavexCadastros(p, "DATA_ENTREGA"));
        o.AddPair(QStringLiteral("dataPedido"), DataRavexCadastros(p, "DATA_EMISSAO"));
        // The weight query yields a single weight, so the gross and net fields are both filled
        // from it.
        o.AddPair(QStringLiteral("pesoBruto"), TextoRavexCadastros(*Q_Peso, "PESO_BRUTO"));
        o.AddPair(QStringLiteral("pesoLiquido"), TextoRavexCadastros(*Q_Peso, "PESO_BRUTO"));
        o.AddPair(QStringLiteral("valorPedido"), TextoRavexCadastros(*Q_Peso_Alt, "VALOR_TOTAL_GERAL"));
        o.AddPair(QStringLiteral("observacoes"), TextoRavexCadastros(p, "OBSERVACAO_RAVEX"));
        o.AddPair(QStringLiteral("unidadeId"), TextoRavexCadastros(*Q_Parametros, "ID_EMPRESA_RAVEX"));
        // Read from the customer's row as it was when Q_Pedido was opened; after the reference
        // point has been created, the query has to be reopened for its id to be sent.
        o.AddPair(QStringLiteral("pontoReferenciaId"), TextoRavexCadastros(p, "PONTOREFERENCIAID"));
        k.corpo = o.ToJSON();
      },
      [&](const QString& resposta, const QString& corpo) {
        const QString id = CampoResposta(resposta, QStringLiteral("data"));
        // The items depend on this id: enviarItensPedido puts it in the address through
        // PED_INTEGRACAO_RAVEX, so Q_ItemPedido has to be opened after this write.
        GravaRavexCadastros("UPDATE TAVRO_VEN.PEDIDO SET ID_INTEGRACAO_RAVEX = :VALOR WHERE SEQUENCIAL_PEDIDO = :CHAVE", id, vSequencialPedido);
        GravarLogIntegracao(ARecurso, 0, QStringLiteral("Confirmação de Envio do Pedido Concluído"), resposta, corpo, id,
                            vStatusCode, AIdAPI);
      });
}

// Sends the item on the current row of Q_ItemPedido, which has to be the one in
// vSequencialItemPedido, since the id is stored by that key. The order and the product need their
// Ravex ids by then. A refused item returns false without the red line or vErro, whereas a failure
// sets both.
bool TF_IntegracaoMonitoramentoViagens::enviarItensPedido(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Enviando Item: ") + Num(vSequencialItemPedido);
  c.falha = QStringLiteral("enviarItensPedido");
  c.pendente = QStringLiteral("Envio de Itens do Pedido Pendente");
  c.texto = QStringLiteral("Atenção! Falha no Envio de Itens do Pedido - ");
  c.aborta = false;
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        const TQuery& i = *Q_ItemPedido;
        // Limits the weights to this item's product, so the sums cover that product within the
        // order.
        AbrePeso(*Q_Peso, vSequencialPedido, CampoRavexCadastros(i, "CODIGO_PRODUTO"));
        // With a product given the query still returns two rows, the product and TOTAL; the first
        // is the product's own.
        Q_Peso->First();
        // The item is created under its order, whose platform id goes into the address and not
        // into the body.
        k.marcadores = {{QStringLiteral(":id_pedido"), CampoRavexCadastros(i, "PED_INTEGRACAO_RAVEX")}};
        TJSONValue o = TJSONValue::Object();
        o.AddPair(QStringLiteral("quantidade"), Ponto(i, "QUANTIDADE"));
        o.AddPair(QStringLiteral("valorUnitario"), Ponto(i, "VALOR_UNITARIO"));
        o.AddPair(QStringLiteral("produtoId"), TextoRavexCadastros(i, "PROD_INTEGRACAO_RAVEX"));
        o.AddPair(QStringLiteral("pesoBruto"), TextoRavexCadastros(*Q_Peso, "PESO_BRUTO"));
        o.AddPair(QStringLiteral("pesoLiquido"), TextoRavexCadastros(*Q_Peso, "PESO_BRUTO"));
        k.corpo = o.ToJSON();
      },
      [&](const QString& resposta, const QString& corpo) {
        GravaRavexCadastros("UPDATE TAVRO_VEN.ITEM_PEDIDO SET ID_INTEGRACAO_RAVEX = :VALOR WHERE SEQUENCIAL_ITEM_PEDIDO = :CHAVE",
              CampoResposta(resposta, QStringLiteral("data")), vSequencialItemPedido);
        exibirLog(QStringLiteral("Itens do Pedido: ") + Num(vSequencialItemPedido) + QStringLiteral(" enviado com sucesso..."), clGreen);
        GravarLogIntegracao(ARecurso, 0, QStringLiteral("Confirmação de Envio de Itens do Pedido Concluído"), resposta,
                            corpo, Num(vSequencialItemPedido), vStatusCode, AIdAPI);
      },
      [](const QString&) { return std::optional<bool>(false); });
}

// Registers the product of the current Q_ItemPedido row and stores the id by vSequencialProduto,
// which has to be that row's product. For the item to carry the new produtoId, Q_ItemPedido has to
// be read again between this call and enviarItensPedido.
bool TF_IntegracaoMonitoramentoViagens::enviarProdutos(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Enviando Produto: ") + Num(vSequencialProduto);
  c.falha = QStringLiteral("enviarProdutos");
  c.pendente = QStringLiteral("Envio de Produto Pendente");
  c.texto = QStringLiteral("Atenção! Falha no Envio do Produto - ");
  c.aborta = false;
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        const TQuery& i = *Q_ItemPedido;
        TJSONValue o = TJSONValue::Object();
        o.AddPair(QStringLiteral("codigo"), TextoRavexCadastros(i, "CODIGO_PRODUTO"));
        o.AddPair(QStringLiteral("descricao"), TextoRavexCadastros(i, "DESCRICAO"));
        o.AddPair(QStringLiteral("unidade"), TextoRavexCadastros(i, "UNIDADE_MEDIDA_INDEA"));
        // The platform takes the product's weights as the column text.
        o.AddPair(QStringLiteral("pesoLiquido"), TextoRavexCadastros(i, "PESO_LIQUIDO"));
        o.AddPair(QStringLiteral("pesoBruto"), TextoRavexCadastros(i, "PESO_BRUTO"));
        k.corpo = o.ToJSON();
      },
      [&](const QString& resposta, const QString& corpo) {
        GravaRavexCadastros("UPDATE TAVRO_VEN.PRODUTO SET ID_INTEGRACAO_RAVEX = :VALOR WHERE SEQUENCIAL_PRODUTO = :CHAVE",
              CampoResposta(resposta, QStringLiteral("data")), vSequencialProduto);
        exibirLog(QStringLiteral("Produto: ") + Num(vSequencialProduto) + QStringLiteral(" enviado com sucesso!"), clGreen);
        GravarLogIntegracao(ARecurso, 0, QStringLiteral("Envio de Produto Concluído"), resposta, corpo,
                            Num(vSequencialProduto), vStatusCode, AIdAPI);
      });
}

// Registers the fleet type of the vehicle on which Q_TipoVeiculo is open. The id is stored on the
// type, so other vehicles of the same CODIGO_TIPO reuse it, and enviarVeiculoRavex reads it as
// tipoVeiculoId.
bool TF_IntegracaoMonitoramentoViagens::enviarTipoVeiculo(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Enviando Tipo Veículo...");
  c.falha = QStringLiteral("enviarTipoVeiculo");
  c.pendente = QStringLiteral("Envio de Tipo Veículo Pendente");
  c.texto = QStringLiteral("Atenção! Falha no Envio do Tipo Veículo - ");
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        const TQuery& t = *Q_TipoVeiculo;
        TJSONValue o = TJSONValue::Object();
        // The JSON names double as column aliases, so the lookup has to ignore letter case: "peso"
        // finds PESO. Renaming an alias in kTipoVeiculo breaks this loop.
        for (const char* n : {"nome", "peso", "cubagem", "tara"}) o.AddPair(QString::fromLatin1(n), TextoRavexCadastros(t, n));
        o.AddPair(QStringLiteral("descricao"), TJSONValue::String({}));
        o.AddPair(QStringLiteral("ehCavalo"), TJSONValue::Bool(false));
        k.corpo = o.ToJSON();
      },
      [&](const QString& resposta, const QString& corpo) {
        // The key comes from the query's row and not from a form field, so the id goes to the very
        // type that was sent.
        const double tipo = Q_TipoVeiculo->FieldByName(QStringLiteral("CODIGO_TIPO"))->AsFloat();
        GravaRavexCadastros("UPDATE TAVRO_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = :VALOR WHERE CODIGO_TIPO = :CHAVE",
              CampoResposta(resposta, QStringLiteral("data")), tipo);
        exibirLog(QStringLiteral("Tipo Veículo enviado com sucesso..."), clGreen);
        GravarLogIntegracao(ARecurso, 0, QStringLiteral("Envio de Tipo Veículo Concluído"), resposta, corpo, Num(tipo),
                            vStatusCode, AIdAPI);
      });
}

namespace {

// The vehicle's id stored and logged, for its insertion and its update alike.
void GravaVeiculo(TF_IntegracaoMonitoramentoViagens& f, double AIdAPI, const QString& ARecurso, const QString& resposta,
                  const QString& corpo) {
  // The code read from V_EQUIPAMENTO is used as ID_EQUIPAMENTO of the EQUIPAMENTO table; kVeiculo
  // selects that column for this purpose.
  const double equipamento = f.Q_Veiculo->FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->AsFloat();
  const QString id = CampoResposta(resposta, QStringLiteral("data"));
  GravaRavexCadastros("UPDATE TAVRO_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = :VALOR WHERE ID_EQUIPAMENTO = :CHAVE", id, equipamento);
  f.exibirLog(QStringLiteral("Veículo enviado com sucesso..."), clGreen);
  // Here the platform's id takes the place where other operations pass a sentence, and the
  // vehicle's own code goes as the identifier.
  f.GravarLogIntegracao(ARecurso, 0, id, resposta, corpo, Num(equipamento), f.vStatusCode, AIdAPI);
}

}  // namespace

// Registers the vehicle on which Q_Veiculo is open. The carrier and the vehicle type have to be
// stored first, by localizarTransportadora and enviarTipoVeiculo, and Q_Veiculo opened after them,
// since both ids in the body come from its row.
bool TF_IntegracaoMonitoramentoViagens::enviarVeiculoRavex(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Enviando Veículo");
  c.falha = QStringLiteral("enviarVeiculo");
  c.pendente = QStringLiteral("Envio de Veículo Pendente");
  c.texto = QStringLiteral("Atenção! Falha no Envio do Veículo - ");
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        const TQuery& v = *Q_Veiculo;
        TJSONValue o = TJSONValue::Object();
        o.AddPair(QStringLiteral("transportadoraId"), TextoRavexCadastros(v, "TRANSPORTADORID"));
        o.AddPair(QStringLiteral("tipoVeiculoId"), TextoRavexCadastros(v, "TIPOVEICULOID"));
        o.AddPair(QStringLiteral("frota"), TextoRavexCadastros(v, "FROTA"));
        o.AddPair(QStringLiteral("placa"), TextoRavexCadastros(v, "PLACA"));
        o.AddPair(QStringLiteral("peso"), Ponto(v, "PESO"));
        o.AddPair(QStringLiteral("cubagem"), TextoRavexCadastros(v, "CUBAGEM"));
        o.AddPair(QStringLiteral("tara"), Ponto(v, "TARA"));
        // Sends the 2 or 3 computed by the CASE in kVeiculo, not the wheel code stored for the
        // vehicle.
        o.AddPair(QStringLiteral("eixos"), TextoRavexCadastros(v, "TIPO_RODADO"));
        o.AddPair(QStringLiteral("spot"), TJSONValue::Bool(false));
        o.AddPair(QStringLiteral("estrangeiro"), TJSONValue::Bool(false));
        k.corpo = o.ToJSON();
      },
      [&](const QString& resposta, const QString& corpo) { GravaVeiculo(*this, AIdAPI, ARecurso, resposta, corpo); });
}

// Looks up the vehicle's owner by tax number and stores the platform's id on the owner's row. The
// number comes from Q_TipoVeiculo and the row's key from Q_Veiculo, so both have to be open on the
// same vehicle. A carrier the platform refuses is an answer and not an error: the method returns
// true and vExisteTransportadora tells the two cases apart.
bool TF_IntegracaoMonitoramentoViagens::localizarTransportadora(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Localizando Transportadora...");
  c.metodo = net::rmGET;
  c.falha = QStringLiteral("localizarTransportadora");
  c.pendente = QStringLiteral("Consulta de Transportadora Pendente");
  c.texto = QStringLiteral("Atenção! Falha na Consulta da Transportadora - ");
  return Roda(
      *this, AIdAPI, ARecurso, c, [&](Cadastro& k) { k.sufixo = CampoRavexCadastros(*Q_TipoVeiculo, "CNPJ_CPF"); },
      [&](const QString& resposta, const QString& corpo) {
        vExisteTransportadora = true;
        const double dono = Q_Veiculo->FieldByName(QStringLiteral("CODIGO_PROPRIETARIO"))->AsFloat();
        // The lookup answers with an object, so the id is its "id" field, as in
        // validarPontoReferencia and unlike the creations, where "data" is the id.
        const QString id = CampoResposta(resposta, QStringLiteral("id"));
        GravaRavexCadastros("UPDATE TAVRO_FRO.PROPRIETARIO SET ID_INTEGRACAO_RAVEX = :VALOR WHERE CODIGO_PROPRIETARIO = :CHAVE", id, dono);
        exibirLog(QStringLiteral("Atualização Transportadora enviado com sucesso..."), clGreen);
        GravarLogIntegracao(ARecurso, 0, id, resposta, corpo, Num(dono), vStatusCode, AIdAPI);
      },
      [&](const QString&) {
        vExisteTransportadora = false;
        // The engaged true makes Roda stop here, before the red line and the abort that a refusal
        // would otherwise cause.
        return std::optional<bool>(true);
      });
}

// The update goes to the vehicle's own id with its own type (no road calls it).
bool TF_IntegracaoMonitoramentoViagens::alterarVeiculoRavex(double AIdAPI, const QString& ARecurso) {
  Cadastro c;
  c.linha = QStringLiteral("Enviando Atualização Veículo...");
  c.metodo = net::rmPUT;
  c.falha = QStringLiteral("alterarVeiculo");
  c.pendente = QStringLiteral("Atualização de Veículo Pendente");
  c.texto = QStringLiteral("Atenção! Falha na Atualização do Veículo - ");
  return Roda(
      *this, AIdAPI, ARecurso, c,
      [&](Cadastro& k) {
        const TQuery& v = *Q_Veiculo;
        // The platform's own vehicle id ends the address, so the vehicle has to have been
        // registered and Q_Veiculo opened since; a null id would leave the address naming no
        // vehicle.
        k.sufixo = CampoRavexCadastros(v, "EQUIPAMENTOID");
        TJSONValue o = TJSONValue::Object();
        o.AddPair(QStringLiteral("tipoVeiculoId"), TextoRavexCadastros(v, "TIPOVEICULOID"));
        // As in enviarTipoVeiculo, the JSON names are also the aliases, here those of kVeiculo.
        // The plate and the carrier are not part of the update.
        for (const char* n : {"frota", "peso", "cubagem", "tara"}) o.AddPair(QString::fromLatin1(n), TextoRavexCadastros(v, n));
        o.AddPair(QStringLiteral("spot"), TJSONValue::Bool(true));
        k.corpo = o.ToJSON();
      },
      [&](const QString& resposta, const QString& corpo) { GravaVeiculo(*this, AIdAPI, ARecurso, resposta, corpo); });
}
