// Demo rows of the in-process manager's prints: of the components company an authorised CT-e
// and MDF-e with their XML written by hand after the published layouts, a CT-e of a manual
// category in typing and an MDF-e in typing, so that the CT-e and MDF-e entries print and
// preview both through the components and through the conference reports; an order category
// without a stored paper layout.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"
#include "suite/database/DemoDocumentosXml.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void edocNativePrinting(Context& c) {
  if (c.companies.size() < 2) return;
  const int company = c.companies[1];
  auto cur = c.db.query("select cgc from tavro_fis.empresa where codigo_empresa = " + std::to_string(company));
  if (!cur->next()) return;
  std::string cnpj;
  for (char ch : cur->value(0).asText())
    if (ch >= '0' && ch <= '9') cnpj += ch;
  const std::string chaveNFe = demoxml::Chave(cnpj, 55, 8103);
  const std::string chaveCTe = demoxml::Chave(cnpj, 57, 601);
  // An order category without a stored paper layout, beside those that have one.
  c.insert("tavro_ven.categoria_pedido", {{"sequencial_categoria_pedido", whole(87201)},
                                          {"descricao", txt("Venda sem formulário")}});
  c.insert("tavro_fis.categoria_cte", {{"id_categoria_cte", whole(87201)},
                                       {"descricao", txt("Conhecimento manual")},
                                       {"documento_emitido_fora_sistema", whole(1)}});
  c.insert("tavro_fis.cte", {{"id_cte", whole(87201)},
                             {"codigo_empresa", whole(company)},
                             {"numero_documento", whole(601)},
                             {"serie", txt("1")},
                             {"situacao", txt("A")},
                             {"forma_emissao", whole(1)},
                             {"fechado", whole(1)},
                             {"chave_acesso", txt(chaveCTe)},
                             {"data_emissao", Value::date(c.today)},
                             {"arquivo_cte", txt(demoxml::CTe(cnpj, 601, chaveNFe))}});
  c.insert("tavro_fis.cte", {{"id_cte", whole(87202)},
                             {"codigo_empresa", whole(company)},
                             {"numero_documento", whole(602)},
                             {"serie", txt("1")},
                             {"situacao", txt("D")},
                             {"forma_emissao", whole(1)},
                             {"fechado", whole(1)},
                             {"id_categoria_cte", whole(87201)},
                             {"data_emissao", Value::date(c.today)}});
  const struct {
    int64_t id;
    int numero;
    const char* situacao;
  } manifestos[] = {{87211, 701, "A"}, {87212, 702, "D"}};
  for (const auto& m : manifestos) {
    const bool autorizado = std::string(m.situacao) == "A";
    c.insert("tavro_fis.mdfe", {{"id_mdfe", whole(m.id)},
                                {"codigo_empresa", whole(company)},
                                {"numero_mdfe", whole(m.numero)},
                                {"serie", txt("1")},
                                {"situacao_mdfe", txt(m.situacao)},
                                {"situacao_fechamento", txt("F")},
                                {"forma_emissao", whole(1)},
                                {"chave_acesso", txt(autorizado ? demoxml::Chave(cnpj, 58, m.numero) : std::string())},
                                {"arquivo_mdfe", autorizado ? txt(demoxml::MDFe(cnpj, m.numero, chaveCTe)) : Value::null()}});
  }
}

}  // namespace suite::database::demo
