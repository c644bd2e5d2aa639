// Demo rows of the components company's imported incoming documents: an NF-e and a CT-e the
// manifest import brought with their XML, and an NF-e whose XML the authority has not made
// available yet, so that the browse's e&Doc prints, previews and exports them or says why not;
// and its NFS-e, one authorised (its pages come from the document server) and one in typing
// (the conference report).
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"
#include "suite/database/DemoDocumentosXml.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void importedDocuments(Context& c) {
  if (c.companies.size() < 2) return;
  const int company = c.companies[1];
  auto cur = c.db.query("select cgc from tavro_fis.empresa where codigo_empresa = " + std::to_string(company));
  if (!cur->next()) return;
  std::string cnpj;
  for (char ch : cur->value(0).asText())
    if (ch >= '0' && ch <= '9') cnpj += ch;
  // The supplier's and the carrier's own tax ids, written by hand like their XML.
  const std::string emitente = "45987654000112", transportador = "12345678000195";
  const struct {
    int64_t id;
    int numero;
    const char* especie;
    std::string chave, xml;
  } documentos[] = {
      {872401, 3301, "nfe", demoxml::Chave(emitente, 55, 3301), demoxml::NFeRecebida(emitente, cnpj, 3301)},
      {872402, 9601, "cte", demoxml::Chave(transportador, 57, 9601),
       demoxml::CTe(transportador, 9601, demoxml::Chave(emitente, 55, 3301))},
      {872403, 3302, "nfe", demoxml::Chave(emitente, 55, 3302), ""},
  };
  // Each a copy of one of the company's closed purchases, as the browse lists it.
  cur = c.db.query("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = " +
                   std::to_string(company) + " and situacao = 'F' and id_nota_fiscal is null and codigo_fornecedor is not null");
  const int64_t modelo = cur->next() && !cur->value(0).isNull() ? cur->value(0).asInt() : 0;
  cur.reset();
  for (const auto& d : documentos) {
    if (!modelo) break;
    const int64_t entrada = copiaCompra(c, modelo, "M", d.numero);
    sqlengine::Binds b;
    b.set("C", txt(d.chave));
    c.db.execute("update tavro_mat.nota_entrada set id_nota_fiscal = " + std::to_string(d.id) + ", importada = 1, especie = '" +
                     d.especie + "', chave_acesso_nfe = :c, situacao = 'F' where sequencial_nota_entrada = " +
                     std::to_string(entrada),
                 b);
    // The issuer's document as the import registers it, and the purchase paid by its title.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(d.id)},
                                       {"codigo_empresa", whole(company)},
                                       {"tipo_documento", whole(1)},
                                       {"especie", txt(d.especie == std::string("cte") ? "CTe" : "NFe")},
                                       {"serie", txt("1")},
                                       {"numero_documento", whole(d.numero)},
                                       {"chave_acesso", txt(d.chave)},
                                       {"data_emissao", Value::date(c.today - 5)},
                                       {"nome_dest", txt("Frigorífico Componentes Demonstração Ltda")},
                                       {"cnpj_cpf_dest", txt(cnpj)},
                                       {"valor_total", Value::number(d.especie == std::string("cte") ? 1850.0 : 1200.0)},
                                       {"situacao", txt("A")},
                                       {"forma_emissao", whole(1)},
                                       {"emitente", whole(1)},
                                       {"usuario_criacao", txt("MSOUZA")},
                                       {"data_criacao", Value::date(c.today - 4)}});
    tituloUnicoDaCompra(c, entrada, std::to_string(d.numero) + "/1");
    if (d.xml.empty()) continue;
    c.insert("tavro_fis.mde_xmlnfe", {{"id_mde_xmlnfe", whole(d.id)},
                                      {"chave", txt(d.chave)},
                                      {"arquivo_zip_nome", txt(std::string(d.especie == std::string("cte") ? "CTe" : "NFe") + d.chave)},
                                      {"arquivo_xml", txt(d.xml)},
                                      {"data_recebimento", Value::date(c.today - 4)}});
  }
  const struct {
    int64_t id;
    int numero;
    const char* situacao;
  } servicos[] = {{872411, 4101, "A"}, {872412, 4102, "D"}};
  for (const auto& n : servicos)
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(n.id)},
                                       {"codigo_empresa", whole(company)},
                                       {"tipo_documento", whole(1)},
                                       {"especie", txt("NFSe")},
                                       {"serie", txt("RPS")},
                                       {"numero_documento", whole(n.numero)},
                                       {"chave_acesso", txt(std::string(n.situacao) == "A" ? "NFSE" + cnpj + std::to_string(n.numero) : "")},
                                       {"data_emissao", Value::date(c.today - 1)},
                                       {"nome_dest", txt("Supermercado Paraná Ltda")},
                                       {"cnpj_cpf_dest", txt("11.222.333/0001-81")},
                                       {"natureza_operacao", txt("PRESTAÇÃO DE SERVIÇO DE ARMAZENAGEM")},
                                       {"valor_total", Value::number(n.numero == 4101 ? 640.0 : 320.0)},
                                       {"situacao", txt(n.situacao)},
                                       {"forma_emissao", whole(1)},
                                       {"emitente", whole(0)},
                                       {"usuario_criacao", txt("MSOUZA")},
                                       {"data_criacao", Value::date(c.today - 1)}});
}

}  // namespace suite::database::demo
