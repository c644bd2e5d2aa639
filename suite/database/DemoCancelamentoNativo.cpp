// Demo rows of the components manager's cancellation: authorised NF-e of the components
// company ready to be cancelled (one sent in SCAN, one whose order has return occurrences, one
// on an authorised MDF-e), each under its own recipient so tests find them by name; and, on
// shipping list 2, the exit invoice of its NF-e in typing with its billed order and retained
// ICMS-ST control, so that its billing can be undone.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

int64_t proxima(Context& c, const std::string& tabela, const std::string& coluna) {
  auto cur = c.db.query("select nvl(max(" + coluna + "), 0) + 1 from " + tabela);
  cur->next();
  return cur->value(0).asInt();
}

// The 44 digits with their check digit (modulus 11, weights 2 to 9 from the right).
std::string chaveAcesso(const std::string& cnpj, int numero, int forma) {
  char corpo[64];
  std::snprintf(corpo, sizeof corpo, "352501%s55001%09d%d%08d", cnpj.c_str(), numero, forma, 10000000 + numero);
  const std::string k(corpo);
  int soma = 0, peso = 2;
  for (auto it = k.rbegin(); it != k.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return k + std::to_string(resto < 2 ? 0 : 11 - resto);
}
}  // namespace

void nativeCancellation(Context& c) {
  if (c.companies.size() < 2) return;
  const int company = c.companies[1];
  const std::string cnpj = c.newCnpj();
  const struct {
    const char* destinatario;
    int forma;
    bool devolucao, mdfe;
  } notas[] = {{"Cancela Componentes Ltda", 1, false, false},
               {"Cancela Segunda Ltda", 1, false, false},
               {"Cancela Scan Ltda", 3, false, false},
               {"Cancela Devolucao Ltda", 1, true, false},
               {"Cancela Manifesto Ltda", 1, false, true}};
  int numero = 8300;
  for (const auto& n : notas) {
    ++numero;
    const int64_t id = proxima(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal");
    const int64_t pedido = proxima(c, "tavro_ven.pedido", "sequencial_pedido");
    const int64_t saida = proxima(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", Value::integer(pedido)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"numero_pedido", Value::integer(numero)},
                                  {"data_pedido", Value::date(c.today - 2)},
                                  {"data_faturamento", Value::date(c.today - 1)}});
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", Value::integer(id)},
                                       {"codigo_empresa", Value::integer(company)},
                                       {"tipo_documento", Value::integer(1)},
                                       {"especie", Value::text("NFe")},
                                       {"serie", Value::text("1")},
                                       {"numero_documento", Value::integer(numero)},
                                       {"chave_acesso", Value::text(chaveAcesso(cnpj, numero, n.forma))},
                                       {"numero_protocolo", Value::text("135250000" + std::to_string(numero))},
                                       {"data_emissao", Value::date(c.today - 1)},
                                       {"data_saida_entrada", Value::date(c.today - 1)},
                                       {"nome_dest", Value::text(n.destinatario)},
                                       {"valor_total", Value::number(2100.0 + numero)},
                                       {"situacao", Value::text("A")},
                                       {"forma_emissao", Value::integer(n.forma)},
                                       {"emitente", Value::integer(0)},
                                       {"origem", Value::text("PE")},
                                       {"sequencial_pedido", Value::integer(pedido)},
                                       {"versao_xml_nfe", Value::text("4.00")},
                                       {"usuario_criacao", Value::text("MSOUZA")},
                                       {"data_criacao", Value::date(c.today - 1)}});
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", Value::integer(saida)},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"nota_saida", Value::integer(numero)},
                                      {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today - 1)},
                                      {"sequencial_pedido", Value::integer(pedido)},
                                      {"id_nota_fiscal", Value::integer(id)}});
    if (n.devolucao) {
      const int64_t bo = proxima(c, "tavro_ven.boletim_ocorrencia_dev", "id_boletim_ocorrencia");
      c.insert("tavro_ven.boletim_ocorrencia_dev", {{"id_boletim_ocorrencia", Value::integer(bo)},
                                                    {"sequencial_pedido", Value::integer(pedido)},
                                                    {"data_ocorrencia", Value::date(c.today)}});
      c.insert("tavro_ven.boletim_ocorrencia_dev_item",
               {{"id_boletim_ocorrencia_item", Value::integer(proxima(c, "tavro_ven.boletim_ocorrencia_dev_item", "id_boletim_ocorrencia_item"))},
                {"id_boletim_ocorrencia", Value::integer(bo)},
                {"sequencial_pedido", Value::integer(pedido)},
                {"quantidade", Value::integer(1)}});
    }
    if (n.mdfe) {
      const int64_t mdfe = proxima(c, "tavro_fis.mdfe", "id_mdfe");
      c.insert("tavro_fis.mdfe", {{"id_mdfe", Value::integer(mdfe)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"numero_mdfe", Value::integer(numero)},
                                  {"serie", Value::text("1")},
                                  {"situacao_mdfe", Value::text("A")},
                                  {"situacao_fechamento", Value::text("F")},
                                  {"emitente_cnpj", Value::text(cnpj)}});
      c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", Value::integer(proxima(c, "tavro_fis.mdfe_documento", "id_mdfe_documento"))},
                                            {"id_mdfe", Value::integer(mdfe)},
                                            {"id_nota_fiscal", Value::integer(id)}});
    }
  }
}

}  // namespace suite::database::demo
