// Demo rows of the document server's export and of paper invoices: a romaneio of the "M" company
// with three authorised NF-e of outgoing invoices (found by its description, "Carga exportação
// XML"), an RPS of the company whose NFS-e is authorised (number 3101), and company 5, a copy of
// the first that prints its invoices on paper (`UTILIZA_NFE` 0), with two printed invoices in A
// (6201, 6202); last, a romaneio of company 5 with two invoices in typing to print on paper.
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

constexpr int kEmpresaFormulario = 5;

// One NF-e row with its outgoing invoice; `chave` false for the documents without one.
int64_t nfeDeSaida(Context& c, int empresa, int64_t numero, const char* especie, const char* serie, bool chave,
                   int64_t romaneio, int64_t entidade, const std::string& nome, double valor) {
  const int64_t id = scalar(c, "select tavro_nfe.sq_nota_fiscal.nextval from dual");
  const int64_t saida = scalar(c, "select greatest(nvl(max(sequencial_nota_saida), 0) + 1, 61001) from tavro_mat.nota_saida");
  c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(empresa)},
                                    {"nota_saida", whole(numero)}, {"serie", txt(serie)},
                                    {"data_emissao", Value::date(c.today - 3)}, {"codigo_cliente", whole(c.clients.front())},
                                    {"valor_total", Value::number(valor)}, {"situacao", txt("A")},
                                    {"id_nota_fiscal", whole(id)}});
  c.insert("tavro_nfe.nota_fiscal",
           {{"id_nota_fiscal", whole(id)}, {"codigo_empresa", whole(empresa)}, {"tipo_documento", whole(1)},
            {"especie", txt(especie)}, {"serie", txt(serie)}, {"numero_documento", whole(numero)},
            {"chave_acesso", chave ? Value::text(accessKey(c, empresa, c.today - 3, 1, numero, id)) : Value::null()},
            {"data_emissao", Value::date(c.today - 3)}, {"nome_dest", Value::text(nome)},
            {"id_entidade_dest", entidade ? whole(entidade) : Value::null()}, {"valor_total", Value::number(valor)},
            {"situacao", txt("A")}, {"forma_emissao", whole(1)}, {"emitente", whole(0)}, {"origem", txt("RO")},
            {"sequencial_romaneio", romaneio ? whole(romaneio) : Value::null()}, {"sequencial_nota", whole(saida)},
            {"versao_xml_nfe", txt("4.00")}, {"usuario_criacao", txt("MSOUZA")}, {"data_criacao", Value::date(c.today - 3)}});
  return id;
}
}  // namespace

void edocExportAndPaper(Context& c) {
  if (c.companies.empty() || c.clients.empty()) return;
  const int empresa = c.companies.front();
  const int64_t entidade =
      scalar(c, "select id_entidade from tavro_fin.cliente where codigo_cliente = " + std::to_string(c.clients.front()));
  std::string nome = "Cliente " + std::to_string(c.clients.front());
  if (entidade) {
    auto cur = c.db.query("select nome from tavro_ven.entidade where id_entidade = " + std::to_string(entidade));
    if (cur->next() && !cur->value(0).isNull()) nome = cur->value(0).asText();
  }

  // The romaneio whose three NF-e are exported together.
  const int64_t romaneio = scalar(c, "select greatest(nvl(max(sequencial_romaneio), 0) + 1, 61001) from tavro_ven.romaneio");
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio)}, {"codigo_empresa", whole(empresa)},
                                  {"data_romaneio", Value::date(c.today - 3)}, {"descricao", txt("Carga exportação XML")},
                                  {"expedido", whole(0)}});
  for (int i = 0; i < 3; ++i)
    nfeDeSaida(c, empresa, 6101 + i, "NFe", "1", true, romaneio, entidade, nome, 1500.0 + 250.0 * i);

  // An RPS whose NFS-e the server authorised.
  nfeDeSaida(c, empresa, 3101, "NFSe", "RPS", false, 0, entidade, nome, 820.0);

  // Company 5 prints its invoices on paper.
  const std::string k = std::to_string(kEmpresaFormulario);
  const std::string cnpj = "'" + formatCnpj(c.newCnpj()) + "'";
  c.db.execute(colunas(c, "tavro_fis.empresa",
                       {{"codigo_empresa", k},
                        {"codigo_empresa_local", k},
                        {"razao_social", "'Boi Dourado Formulário Contínuo Ltda'"},
                        {"nome_fantasia", "'Boi Dourado Formulário'"},
                        {"cgc", cnpj},
                        {"mail_faturamento_saida", "'faturamento5@boidourado.com.br'"}}) +
               " where codigo_empresa = " + std::to_string(empresa));
  for (const char* tabela : {"tavro_nfe.parametros", "tavro_mat.nota_entrada_parametros", "tavro_ven.parametros",
                             "tavro_mat.parametro_materiais", "tavro_fin.parametros"})
    c.db.execute(colunas(c, tabela, {{"codigo_empresa", k}}) + " where codigo_empresa = " + std::to_string(empresa));
  c.db.execute("update tavro_ven.parametros set utiliza_nfe = 0 where codigo_empresa = " + k);
  for (int i = 0; i < 2; ++i)
    nfeDeSaida(c, kEmpresaFormulario, 6201 + i, "NF", "1", false, 0, entidade, nome, 640.0 + 100.0 * i);
}

}  // namespace suite::database::demo

namespace suite::database::demo {

// Company 5's romaneio to print on paper: two invoices in typing (D), numbers 6203 and 6204, of
// the first two order categories, each with its layout.
void paperFormRomaneio(Context& c) {
  if (c.clients.empty()) return;
  if (scalar(c, "select count(*) from tavro_ven.parametros where codigo_empresa = " + std::to_string(kEmpresaFormulario)) == 0)
    return;
  const int64_t entidade =
      scalar(c, "select id_entidade from tavro_fin.cliente where codigo_cliente = " + std::to_string(c.clients.front()));
  std::string nome = "Cliente " + std::to_string(c.clients.front());
  if (entidade) {
    auto cur = c.db.query("select nome from tavro_ven.entidade where id_entidade = " + std::to_string(entidade));
    if (cur->next() && !cur->value(0).isNull()) nome = cur->value(0).asText();
  }
  std::vector<int64_t> categorias;
  auto cats = c.db.query("select sequencial_categoria_pedido from tavro_ven.categoria_pedido "
                         "where id_layout_nota_fiscal is not null order by sequencial_categoria_pedido");
  while (cats->next() && categorias.size() < 2) categorias.push_back(cats->value(0).asInt());
  if (categorias.size() < 2) return;
  const int64_t romaneio = scalar(c, "select greatest(nvl(max(sequencial_romaneio), 0) + 1, 62001) from tavro_ven.romaneio");
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio)}, {"codigo_empresa", whole(kEmpresaFormulario)},
                                  {"data_romaneio", Value::date(c.today)}, {"descricao", txt("Carga formulário contínuo")},
                                  {"expedido", whole(0)}});
  for (int i = 0; i < 2; ++i) {
    const int64_t id = nfeDeSaida(c, kEmpresaFormulario, 6203 + i, "NF", "1", false, romaneio, entidade, nome,
                                  880.0 + 120.0 * i);
    c.db.execute("update tavro_nfe.nota_fiscal set situacao = 'D', categoria = " + std::to_string(categorias[size_t(i)]) +
                 " where id_nota_fiscal = " + std::to_string(id));
  }
}

}  // namespace suite::database::demo
