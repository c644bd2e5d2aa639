// Demo rows of the CT-e operations after a send and of the cargo insurance: an insurer that
// registers through the web service and one that does not, authorised normal CT-e of
// responsible 4 (one in a trip order with two insurance rows and carried by an MDF-e with two
// insurance rows, one whose taker is the receiver with two billing addresses), cancelled CT-e
// whose registration's cancellation is pending (one inside the insurer's days, one beyond), an
// authorised CT-e with a received title, one carried by an authorised MDF-e, one of a category
// issued outside the system, and the integration row of the registration service.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// A CT-e key of the company (model 57, series 1): 44 digits with a modulo-11 check digit.
std::string chaveCTe(const std::string& cnpj, int64_t numero) {
  std::string n = std::to_string(numero);
  std::string base = "50" + std::string("2612") + std::string(14 - std::min<size_t>(14, cnpj.size()), '0') + cnpj.substr(0, 14) +
                     "57" + "001" + std::string(9 - n.size(), '0') + n + "1" + "8640" + std::string(4 - std::min<size_t>(4, n.size()), '0') +
                     n.substr(n.size() > 4 ? n.size() - 4 : 0);
  int peso = 2, soma = 0;
  for (auto it = base.rbegin(); it != base.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return base + std::to_string(resto < 2 ? 0 : 11 - resto);
}

// The authorised XML the insurer receives: key, number, series, issuer and an accented party.
std::string xmlCTe(const std::string& chave, int64_t numero, const std::string& cnpj) {
  return "<cteProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte Id=\"CTe" + chave +
         "\" versao=\"3.00\"><ide><serie>1</serie><nCT>" + std::to_string(numero) +
         "</nCT><xMunIni>São José do Rio Preto</xMunIni></ide><emit><CNPJ>" + cnpj +
         "</CNPJ><xNome>Transportes Conceição Ltda</xNome></emit></infCte></CTe><protCTe versao=\"3.00\"><infProt><chCTe>" +
         chave + "</chCTe><cStat>100</cStat></infProt></protCTe></cteProc>";
}

std::string xmlCancelamento(const std::string& chave) {
  return "<procEventoCTe versao=\"3.00\"><eventoCTe><infEvento><chCTe>" + chave +
         "</chCTe><tpEvento>110111</tpEvento></infEvento></eventoCTe></procEventoCTe>";
}

// The protocol the scripted insurer gives a key: "ATM" and the key's last 12 digits.
std::string protocoloATM(const std::string& chave) { return "ATM" + chave.substr(chave.size() - 12); }
}  // namespace

void cteInsurance(Context& c) {
  auto cur = c.db.query(
      "select p.codigo_empresa, e.cgc, e.uf from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and p.mensageiro = 'M' order by p.codigo_empresa");
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  const std::string cgc = cur->value(1).asText();
  const std::string uf = cur->value(2).isNull() ? "MS" : cur->value(2).asText();
  cur.reset();
  const std::string cnpj = digitos(cgc);
  const int64_t emitente = scalar(c, "select min(id_entidade) from tavro_ven.entidade where cpf_cnpj = '" + cgc + "'");
  const int64_t categoria = scalar(c, "select min(id_categoria_cte) from tavro_fis.categoria_cte where descricao = "
                                       "'FRETE RODOVIARIO' and documento_manual = 0");
  if (emitente == 0 || categoria == 0) return;
  const int64_t remetente = scalar(c, "select id_remetente from tavro_fis.cte where id_cte = 83102");
  const int64_t destinatario = scalar(c, "select id_destinatario from tavro_fis.cte where id_cte = 83102");

  // The registration service's address: the scripted insurer of tools/edoc-fake --averbacao 8120.
  c.insert("tavro_mat.integracao_api", {{"id_integracao_api", proximo(c, "tavro_mat.sq_integracao_api")},
                                        {"nome", txt("AVERBACAO SEGURO ATM")},
                                        {"url", txt("http://127.0.0.1:8120")}});
  c.insert("tavro_fis.seguradora", {{"id_seguradora", whole(86401)},
                                    {"nome", txt("Seguradora Averba Web S.A.")},
                                    {"utiliza_web_service", whole(1)},
                                    {"codigo_atm", txt("ATM0651")},
                                    {"usuario_web_service", txt("tavro.demo")},
                                    {"senha_web_service", txt("averba-demo")},
                                    {"bo_enviar_averbacao_pendente", whole(1)},
                                    {"numero_dia_envio", whole(30)}});
  c.insert("tavro_fis.seguradora", {{"id_seguradora", whole(86402)},
                                    {"nome", txt("Seguradora Balcão Ltda")},
                                    {"utiliza_web_service", whole(0)},
                                    {"bo_enviar_averbacao_pendente", whole(0)}});
  const int64_t foraSistema = scalar(c, "select nvl(max(id_categoria_cte), 0) + 1 from tavro_fis.categoria_cte");
  c.insert("tavro_fis.categoria_cte", {{"id_categoria_cte", whole(foraSistema)},
                                       {"descricao", txt("EMITIDO FORA DO SISTEMA")},
                                       {"documento_emitido_fora_sistema", whole(1)},
                                       {"documento_manual", whole(0)}});

  // The receiver billed at two addresses (a taker of role 2).
  const int64_t recebedor = scalar(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(recebedor)},
                                  {"codigo_entidade", whole(recebedor)},
                                  {"nome", txt("Atacado Recebedor Ltda")},
                                  {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt(c.newCnpj())},
                                  {"uf", txt(uf)},
                                  {"ativa", whole(1)}});
  for (const char* email : {"faturamento@recebedor.com.br", "financeiro@recebedor.com.br"})
    c.insert("tavro_ven.entidade_email", {{"id_entidade_email", proximo(c, "tavro_ven.sq_entidade_email")},
                                          {"id_entidade", whole(recebedor)},
                                          {"tipo_mail", txt("FA")},
                                          {"email", txt(email)}});

  struct Cte {
    int64_t id;
    const char* situacao;
    int dias;         // issued that many days before today
    int64_t seguradora;  // 0: no insurance row
    int responsavel;
    const char* averbacao;  // the insurance row's state
    int tipo;
    bool fora;
    int papel;
  };
  const Cte kCtes[] = {
      {86401, "A", 2, 86401, 4, "P", 0, false, 2},   // in a trip order and an MDF-e, taker the receiver
      {86402, "A", 2, 86401, 4, "P", 0, false, 0},   // the one the insurer refuses in the road
      {86403, "C", 5, 86401, 4, "P", 0, false, 0},   // cancelled, its registration's cancellation pending
      {86404, "C", 60, 86401, 4, "P", 0, false, 0},  // pending beyond the insurer's 30 days
      {86405, "A", 2, 86401, 4, "P", 0, false, 0},   // with a received title
      {86406, "A", 2, 86401, 4, "P", 0, false, 0},   // carried by an authorised MDF-e
      {86407, "A", 2, 0, 0, "P", 0, true, 0},        // of a category issued outside the system
      {86408, "A", 2, 86402, 4, "P", 0, false, 0},   // insurer without the web service
      {86409, "A", 2, 86401, 4, "P", 1, false, 0},   // a complement CT-e
      {86410, "A", 2, 86401, 5, "P", 0, false, 0},   // insured by the taker, not the issuer
  };
  for (const Cte& e : kCtes) {
    const int64_t numero = e.id - 80000;
    const std::string chave = chaveCTe(cnpj, numero);
    const bool cancelado = std::string(e.situacao) == "C";
    c.insert("tavro_fis.cte", {{"id_cte", whole(e.id)},
                               {"codigo_empresa", whole(empresa)},
                               {"numero_documento", whole(numero)},
                               {"serie", txt("1")},
                               {"modelo", txt("57")},
                               {"situacao", txt(e.situacao)},
                               {"fechado", whole(1)},
                               {"versao_modal", txt("3.00")},
                               {"tipo_cte", whole(e.tipo)},
                               {"tipo_servico", whole(0)},
                               {"data_emissao", Value::date(c.today - e.dias)},
                               {"forma_emissao", whole(1)},
                               {"tomador_papel", whole(e.papel)},
                               {"id_remetente", whole(remetente)},
                               {"id_destinatario", whole(destinatario)},
                               {"id_recebedor", e.papel == 2 ? whole(recebedor) : Value::null()},
                               {"id_emitente", whole(emitente)},
                               {"id_categoria_cte", whole(e.fora ? foraSistema : categoria)},
                               {"uf_inicio", txt(uf)},
                               {"uf_fim", txt(uf == "SP" ? "PR" : "SP")},
                               {"valor_prestacao_servico_total", num(1500.00)},
                               {"valor_carga", num(42000.00)},
                               {"chave_acesso", txt(chave)},
                               {"numero_protocolo", txt("135260000" + std::to_string(numero))},
                               {"data_autorizacao", Value::date(c.today - e.dias)},
                               {"arquivo_cte", txt(xmlCTe(chave, numero, cnpj))},
                               {"xml_cancelamento", cancelado ? txt(xmlCancelamento(chave)) : Value::null()},
                               {"data_cancelamento", cancelado ? Value::date(c.today - e.dias + 0.5) : Value::null()}});
    if (e.seguradora == 0) continue;
    // A cancelled CT-e was registered before: its reply is stored, its number is the insurer's.
    c.insert("tavro_fis.cte_seguro", {{"id_cte_seguro", proximo(c, "tavro_fis.sq_cte_seguro")},
                                      {"id_cte", whole(e.id)},
                                      {"responsavel_seguro", whole(e.responsavel)},
                                      {"id_seguradora", whole(e.seguradora)},
                                      {"numero_apolice", txt("AP-864001")},
                                      {"numero_averbacao", cancelado ? txt(protocoloATM(chave)) : Value::null()},
                                      {"valor_carga", num(42000.00)},
                                      {"situacao_averbacao", txt(e.averbacao)},
                                      {"xml_retorno_averbacao",
                                       cancelado ? txt("<Resposta><AVERBADO><PROTOCOLO><PROTOCOLONUMERO>" + protocoloATM(chave) +
                                                       "</PROTOCOLONUMERO></PROTOCOLO></AVERBADO></Resposta>")
                                                 : Value::null()}});
  }

  // The trip order of 86401 with two insurance rows of its insurer.
  c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(8641)},
                                    {"codigo_empresa", whole(empresa)},
                                    {"cpf_cnpj_emitente", txt(cgc)},
                                    {"data_viagem", Value::date(c.today)}});
  c.insert("tavro_fis.cte_viagem_pedido", {{"id_cte_viagem_pedido", whole(864101)}, {"id_cte_viagem", whole(8641)}, {"id_cte", whole(86401)}});
  c.db.execute("update tavro_fis.cte set id_cte_viagem = 8641, id_cte_viagem_pedido = 864101 where id_cte = 86401");
  for (const char* apolice : {"AP-864001", "AP-864002"})
    c.insert("tavro_fis.cte_viagem_pedido_seguro", {{"id_cte_viagem_pedido_seguro", proximo(c, "tavro_fis.sq_cte_viagem_pedido_seguro")},
                                                    {"id_cte_viagem_pedido", whole(864101)},
                                                    {"id_seguradora", whole(86401)},
                                                    {"responsavel_seguro", whole(4)},
                                                    {"numero_apolice", txt(apolice)}});

  // The manifests: one in typing with 86401 and two insurance rows, one cancelled with 86403 and
  // its registration, one authorised with 86406.
  struct Mdfe {
    int64_t id, cte;
    const char* situacao;
    int seguros;
  };
  for (const Mdfe& m : {Mdfe{86401, 86401, "D", 2}, Mdfe{86402, 86403, "C", 1}, Mdfe{86403, 86406, "A", 1}}) {
    c.insert("tavro_fis.mdfe", {{"id_mdfe", whole(m.id)},
                                {"codigo_empresa", whole(empresa)},
                                {"numero_mdfe", whole(m.id - 80000)},
                                {"serie", txt("1")},
                                {"situacao_mdfe", txt(m.situacao)},
                                {"situacao_fechamento", txt("F")},
                                {"emitente_cnpj", txt(cgc)},
                                {"total_quantidade_doc", whole(1)},
                                {"total_unidade_medida_carga", txt("01")},
                                {"total_peso_bruto_carga", num(12000.0)},
                                {"modelo_codigo_documento", txt("58")}});
    c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                          {"id_mdfe", whole(m.id)},
                                          {"id_cte", whole(m.cte)}});
    for (int s = 0; s < m.seguros; ++s) {
      const Value seguro = proximo(c, "tavro_fis.sq_mdfe_seguro");
      c.insert("tavro_fis.mdfe_seguro", {{"id_mdfe_seguro", seguro},
                                         {"id_mdfe", whole(m.id)},
                                         {"responsavel_seguro", whole(4)},
                                         {"cnpj_responsavel", txt(cgc)},
                                         {"nome_seguradora", txt("Seguradora Averba Web S.A.")},
                                         {"numero_apolice", txt(s == 0 ? "AP-864001" : "AP-864002")}});
      if (m.cte == 86403)
        c.insert("tavro_fis.mdfe_seguro_averbacao", {{"id_mdfe_seguro_averbacao", proximo(c, "tavro_fis.sq_mdfe_seguro_averbacao")},
                                                     {"id_mdfe_seguro", seguro},
                                                     {"numero_averbacao", txt(protocoloATM(chaveCTe(cnpj, 6403)))}});
    }
  }

  // The received title of 86405.
  const int64_t titulo = scalar(c, "select nvl(max(sequencial_titulo_receber), 0) + 1 from tavro_fin.titulo_receber");
  c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)},
                                        {"codigo_empresa", whole(empresa)},
                                        {"numero_titulo", txt("CTE6405-1")},
                                        {"valor", num(1500.00)},
                                        {"data_emissao", Value::date(c.today - 2)},
                                        {"data_vencimento", Value::date(c.today + 28)}});
  c.insert("tavro_fin.titulo_receber_recebimento",
           {{"id_recebimento", whole(scalar(c, "select nvl(max(id_recebimento), 0) + 1 from tavro_fin.titulo_receber_recebimento"))},
            {"sequencial_titulo_receber", whole(titulo)},
            {"data_recebimento", Value::date(c.today - 1)},
            {"valor", num(500.00)}});
  c.insert("tavro_fis.cte_titulo_receber", {{"id_cte_titulo_receber", proximo(c, "tavro_fis.sq_cte_titulo_receber")},
                                            {"id_cte", whole(86405)},
                                            {"sequencial_titulo_receber", whole(titulo)}});
}

}  // namespace suite::database::demo
