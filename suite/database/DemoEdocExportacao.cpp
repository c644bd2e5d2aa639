// Demo rows of the document server's export and of paper invoices: a romaneio of the "M" company
// with three authorised NF-e of outgoing invoices (found by its description, "Carga exportação
// XML"), an RPS of the company whose NFS-e is authorised (number 3101), and company 5, a copy of
// the first that prints its invoices on paper (`UTILIZA_NFE` 0), with two printed invoices in A
// (6201, 6202); last, a romaneio of company 5 with three invoices in typing to print on paper, with
// the whole paper form as its second category's layout.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Company code shared by both public functions here: edocExportAndPaper creates the company's rows
// under it, and paperFormRomaneio adds its shipping list to the same company. The first must have
// run before the second, which otherwise finds no sales parameters for this code and returns
// without adding a row.
constexpr int kEmpresaFormulario = 5;

// One NF-e row with its outgoing invoice; `chave` false for the documents without one.
int64_t nfeDeSaida(Context& c, int empresa, int64_t numero, const char* especie, const char* serie, bool chave,
                   int64_t romaneio, int64_t entidade, const std::string& nome, double valor) {
  // Both ids are drawn before either insert because the two rows point at each other: nota_saida
  // holds id_nota_fiscal, and nota_fiscal holds the invoice's number in sequencial_nota.
  const int64_t id = scalar(c, "select tavro_nfe.sq_nota_fiscal.nextval from dual");
  // One above the highest number in the table, but at least 61001: an empty table gives nvl 0,
  // plus 1, raised to 61001, and a table whose highest is 61001 gives 61002. The row has to be
  // inserted before the next call computes its own number, or both would get the same one.
  const int64_t saida = scalar(c, "select greatest(nvl(max(sequencial_nota_saida), 0) + 1, 61001) from tavro_mat.nota_saida");
  // The customer is always the first of c.clients, so callers must make sure the list is not
  // empty. The issue date is three days before c.today, the same as on the NF-e row below.
  c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(empresa)},
                                    {"nota_saida", whole(numero)}, {"serie", txt(serie)},
                                    {"data_emissao", Value::date(c.today - 3)}, {"codigo_cliente", whole(c.clients.front())},
                                    {"valor_total", Value::number(valor)}, {"situacao", txt("A")},
                                    {"id_nota_fiscal", whole(id)}});
  // A zero `romaneio` or `entidade` means none and is stored as null, as is the access key when
  // `chave` is false. The row starts in situation A; paperFormRomaneio, which needs invoices in
  // typing, changes it afterwards.
  c.insert("tavro_nfe.nota_fiscal",
           {{"id_nota_fiscal", whole(id)}, {"codigo_empresa", whole(empresa)}, {"tipo_documento", whole(1)},
            {"especie", txt(especie)}, {"serie", txt(serie)}, {"numero_documento", whole(numero)},
            {"chave_acesso", chave ? Value::text(accessKey(c, empresa, c.today - 3, 1, numero, id)) : Value::null()},
            {"data_emissao", Value::date(c.today - 3)}, {"nome_dest", Value::text(nome)},
            {"id_entidade_dest", entidade ? whole(entidade) : Value::null()}, {"valor_total", Value::number(valor)},
            {"situacao", txt("A")}, {"forma_emissao", whole(1)}, {"emitente", whole(0)}, {"origem", txt("RO")},
            {"sequencial_romaneio", romaneio ? whole(romaneio) : Value::null()}, {"sequencial_nota", whole(saida)},
            {"versao_xml_nfe", txt("4.00")}, {"usuario_criacao", txt("MSOUZA")}, {"data_criacao", Value::date(c.today - 3)}});
  // The NF-e id is returned, not the number of the outgoing invoice. A caller that wants the
  // nota_saida row finds it through its id_nota_fiscal.
  return id;
}
}  // namespace

// Everything is built from the first company and the first customer: the NF-e to export and the
// RPS belong to that company, while the paper company is copied from its rows. All six invoices go
// through nfeDeSaida with the same recipient and differ in company, kind, number, key and value.
void edocExportAndPaper(Context& c) {
  // Both lists are read with front() below and in nfeDeSaida, which is undefined on an empty list,
  // so without a company or a customer no demo rows are written.
  if (c.companies.empty() || c.clients.empty()) return;
  const int empresa = c.companies.front();
  // Zero is taken as a customer without an entity. The name then stays at its fallback, and
  // nfeDeSaida stores a null id_entidade_dest.
  const int64_t entidade =
      scalar(c, "select id_entidade from tavro_fin.cliente where codigo_cliente = " + std::to_string(c.clients.front()));
  // Fallback recipient name built from the customer code. It is replaced only when the entity
  // exists and its name is not null, so nome_dest gets a text in every case.
  std::string nome = "Cliente " + std::to_string(c.clients.front());
  if (entidade) {
    auto cur = c.db.query("select nome from tavro_ven.entidade where id_entidade = " + std::to_string(entidade));
    if (cur->next() && !cur->value(0).isNull()) nome = cur->value(0).asText();
  }

  // The romaneio whose three NF-e are exported together.
  const int64_t romaneio = scalar(c, "select greatest(nvl(max(sequencial_romaneio), 0) + 1, 61001) from tavro_ven.romaneio");
  // The list is inserted before its invoices because nfeDeSaida writes its number into each NF-e.
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio)}, {"codigo_empresa", whole(empresa)},
                                  {"data_romaneio", Value::date(c.today - 3)}, {"descricao", txt("Carga exportação XML")},
                                  {"expedido", whole(0)}});
  // Gives 6101 at 1500, 6102 at 1750 and 6103 at 2000. These are the only calls that ask for an
  // access key.
  for (int i = 0; i < 3; ++i)
    nfeDeSaida(c, empresa, 6101 + i, "NFe", "1", true, romaneio, entidade, nome, 1500.0 + 250.0 * i);

  // An RPS whose NFS-e the server authorised.
  nfeDeSaida(c, empresa, 3101, "NFSe", "RPS", false, 0, entidade, nome, 820.0);

  // Company 5 prints its invoices on paper.
  const std::string k = std::to_string(kEmpresaFormulario);
  // The values handed to colunas go into the statement as SQL text, so strings carry their own
  // single quotes while the company code goes in bare. A new CNPJ is drawn so that the copy does
  // not repeat the first company's.
  const std::string cnpj = "'" + formatCnpj(c.newCnpj()) + "'";
  // The where clause picks the row to copy from, the first company's; the list gives the columns
  // that must differ in the copy. Any further column that has to be distinct for each company
  // belongs in this list.
  c.db.execute(colunas(c, "tavro_fis.empresa",
                       {{"codigo_empresa", k},
                        {"codigo_empresa_local", k},
                        {"razao_social", "'Boi Dourado Formulário Contínuo Ltda'"},
                        {"nome_fantasia", "'Boi Dourado Formulário'"},
                        {"cgc", cnpj},
                        {"mail_faturamento_saida", "'faturamento5@boidourado.com.br'"}}) +
               " where codigo_empresa = " + std::to_string(empresa));
  // Each table gets company 5's parameters from the first company's row, with only the company
  // code replaced. The tavro_ven.parametros row has to exist before the update below, and it is
  // also the one paperFormRomaneio counts.
  for (const char* tabela : {"tavro_nfe.parametros", "tavro_mat.nota_entrada_parametros", "tavro_ven.parametros",
                             "tavro_mat.parametro_materiais", "tavro_fin.parametros"})
    c.db.execute(colunas(c, tabela, {{"codigo_empresa", k}}) + " where codigo_empresa = " + std::to_string(empresa));
  // This runs after the copy, which brings over the first company's own setting. The where clause
  // keeps the change to company 5, so the first company goes on as it was.
  c.db.execute("update tavro_ven.parametros set utiliza_nfe = 0 where codigo_empresa = " + k);
  // Gives 6201 at 640 and 6202 at 740. They belong to no shipping list and have no key, and they
  // keep the situation A that nfeDeSaida writes.
  for (int i = 0; i < 2; ++i)
    nfeDeSaida(c, kEmpresaFormulario, 6201 + i, "NF", "1", false, 0, entidade, nome, 640.0 + 100.0 * i);
}

}  // namespace suite::database::demo

namespace suite::database::demo {

namespace {
// The paper form of the second category: the recipient and the condition, the carrier with its
// plate and the plate's state, the driver and the route; the items with their quantities,
// weights and bases by rate; the tax groups at 5 and 10 per cent, the total and the footer.
const char* kFormularioCompleto =
    R"({"format":"tavro-report","version":1,"name":"%NOME%","printer":"Epson LX-300","page":{"widthMm":180,)"
    R"("heightMm":180,"marginTopMm":5,"marginLeftMm":5,"marginRightMm":5,"marginBottomMm":5},"bands":[)"
    R"({"name":"Cabecalho","kind":"pageHeader","height":100,"elements":[)"
    R"({"name":"Titulo","kind":"label","left":0,"top":0,"width":300,"height":18,"text":"%NOME%"},)"
    R"({"name":"Numero","kind":"field","left":400,"top":0,"width":200,"height":18,"field":"NUMERO_DOCUMENTO"},)"
    R"({"name":"LblDestinatario","kind":"label","left":0,"top":20,"width":90,"height":16,"text":"Destinatário:"},)"
    R"({"name":"Descricao","kind":"field","left":94,"top":20,"width":346,"height":16,"field":"NOME_DEST"},)"
    R"({"name":"LblCondicao","kind":"label","left":450,"top":20,"width":60,"height":16,"text":"Condição:"},)"
    R"({"name":"Condicao","kind":"field","left":510,"top":20,"width":130,"height":16,"field":"CONDICAO_PAGAMENTO"},)"
    R"({"name":"LblTransportador","kind":"label","left":0,"top":38,"width":90,"height":16,"text":"Transportador:"},)"
    R"({"name":"Transportador","kind":"field","left":94,"top":38,"width":290,"height":16,)"
    R"("field":"RAZAO_SOCIAL_TRANSPORTADORA"},)"
    R"({"name":"LblPlaca","kind":"label","left":390,"top":38,"width":40,"height":16,"text":"Placa:"},)"
    R"({"name":"Placa","kind":"field","left":430,"top":38,"width":90,"height":16,"field":"PLACA_VEICULO"},)"
    R"({"name":"LblUfPlaca","kind":"label","left":525,"top":38,"width":25,"height":16,"text":"UF:"},)"
    R"({"name":"UfPlaca","kind":"field","left":550,"top":38,"width":40,"height":16,"field":"UF_PLACA"},)"
    R"({"name":"LblMotorista","kind":"label","left":0,"top":56,"width":90,"height":16,"text":"Motorista:"},)"
    R"({"name":"Motorista","kind":"field","left":94,"top":56,"width":290,"height":16,"field":"NOME_MOTORISTA"},)"
    R"({"name":"LblRota","kind":"label","left":390,"top":56,"width":40,"height":16,"text":"Rota:"},)"
    R"({"name":"Rota","kind":"field","left":430,"top":56,"width":210,"height":16,"field":"ROTA"},)"
    R"({"name":"LblProduto","kind":"label","left":0,"top":80,"width":240,"height":16,"text":"Produto"},)"
    R"({"name":"LblQuantidade","kind":"label","left":240,"top":80,"width":70,"height":16,"text":"Qtde","align":"right"},)"
    R"({"name":"LblPesoBruto","kind":"label","left":310,"top":80,"width":80,"height":16,"text":"Peso Bruto","align":"right"},)"
    R"({"name":"LblPesoLiquido","kind":"label","left":390,"top":80,"width":80,"height":16,"text":"Peso Líq.","align":"right"},)"
    R"({"name":"LblBase5","kind":"label","left":470,"top":80,"width":85,"height":16,"text":"Base 5%","align":"right"},)"
    R"({"name":"LblBase10","kind":"label","left":555,"top":80,"width":85,"height":16,"text":"Base 10%","align":"right"},)"
    R"({"name":"Linha","kind":"shape","shape":"horizontalLine","left":0,"top":97,"width":640,"height":2}]},)"
    R"({"name":"Itens","kind":"detail","height":2,"elements":[],"subReports":[{"name":"ItensNota","source":"RBpp_ItemNota",)"
    R"("top":0,"detail":{"name":"ItemNota","kind":"detail","height":16,"elements":[)"
    R"({"name":"ItemDescricao","kind":"field","left":0,"top":0,"width":240,"height":16,"field":"DESCRICAO"},)"
    R"({"name":"ItemQuantidade","kind":"field","left":240,"top":0,"width":70,"height":16,"field":"QUANTIDADE",)"
    R"("mask":"###,##0.000","align":"right"},)"
    R"({"name":"ItemPesoBruto","kind":"field","left":310,"top":0,"width":80,"height":16,"field":"PESO_BRUTO",)"
    R"("mask":"###,##0.000","align":"right"},)"
    R"({"name":"ItemPesoLiquido","kind":"field","left":390,"top":0,"width":80,"height":16,"field":"PESO_LIQUIDO",)"
    R"("mask":"###,##0.000","align":"right"},)"
    R"({"name":"ItemBase5","kind":"field","left":470,"top":0,"width":85,"height":16,"field":"BASE_5",)"
    R"("mask":"###,##0.00","align":"right"},)"
    R"({"name":"ItemBase10","kind":"field","left":555,"top":0,"width":85,"height":16,"field":"BASE_10",)"
    R"("mask":"###,##0.00","align":"right"}]}}]},)"
    R"({"name":"Totais","kind":"summary","height":110,"elements":[)"
    R"({"name":"LinhaTotais","kind":"shape","shape":"horizontalLine","left":0,"top":0,"width":640,"height":2},)"
    R"({"name":"LblGrupoBase5","kind":"label","left":0,"top":6,"width":80,"height":16,"text":"Base 5%:"},)"
    R"({"name":"Base5","kind":"field","left":80,"top":6,"width":90,"height":16,"field":"BASE_5_TEXTO","align":"right"},)"
    R"({"name":"LblImposto5","kind":"label","left":180,"top":6,"width":80,"height":16,"text":"Imposto 5%:"},)"
    R"({"name":"Imposto5","kind":"field","left":260,"top":6,"width":90,"height":16,"field":"IMPOSTO_5_TEXTO","align":"right"},)"
    R"({"name":"LblGrupoBase10","kind":"label","left":0,"top":24,"width":80,"height":16,"text":"Base 10%:"},)"
    R"({"name":"Base10","kind":"field","left":80,"top":24,"width":90,"height":16,"field":"BASE_10_TEXTO","align":"right"},)"
    R"({"name":"LblImposto10","kind":"label","left":180,"top":24,"width":80,"height":16,"text":"Imposto 10%:"},)"
    R"({"name":"Imposto10","kind":"field","left":260,"top":24,"width":90,"height":16,"field":"IMPOSTO_10_TEXTO",)"
    R"("align":"right"},)"
    R"({"name":"LblTotal","kind":"label","left":430,"top":6,"width":50,"height":16,"text":"Total:"},)"
    R"({"name":"Total","kind":"field","left":480,"top":6,"width":160,"height":16,"field":"VALOR_TOTAL_TEXTO","align":"right"},)"
    R"({"name":"Extenso","kind":"field","left":0,"top":44,"width":640,"height":16,"field":"VALOR_EXTENSO"},)"
    R"({"name":"Rodape","kind":"field","left":0,"top":64,"width":640,"height":40,"field":"TEXTO_RODAPE","wordWrap":true}]}]})";

// One item line repeated on each of the three paper invoices. Quantity and weights are the same on
// all of them, while the value follows the invoice's total through `parte`.
struct ItemFormulario {
  const char* descricao;
  // `aliquota` is in per cent, 5 and not 0.05: the tax calculation below divides by 100 itself.
  double quantidade, pesoLiquido, pesoBruto, parte, aliquota;  // parte: share of the invoice's total
};
const ItemFormulario kItensFormulario[] = {
    {"Carne Bovina Desossada Resfriada", 12, 240.5, 252.0, 0.4, 5},
    {"Costela Bovina Congelada", 8, 160.25, 171.75, 0.6, 10},
};
}  // namespace

// Company 5's romaneio to print on paper: three invoices in typing (D), numbers 6203 to 6205, of
// the first three order categories, each with its layout; the second category's layout is the
// whole paper form. The invoices have their carrier, plate, condition (6203 paid at sight),
// footer text, items at 5 and at 10 per cent and the order items' weights; the romaneio its
// driver and route.
void paperFormRomaneio(Context& c) {
  // The recipient and the orders use the first customer, so there is nothing to build without one.
  if (c.clients.empty()) return;
  // No parameters row means that edocExportAndPaper has not created company 5, so nothing is added
  // for a company that does not exist.
  if (scalar(c, "select count(*) from tavro_ven.parametros where codigo_empresa = " + std::to_string(kEmpresaFormulario)) == 0)
    return;
  const int64_t entidade =
      scalar(c, "select id_entidade from tavro_fin.cliente where codigo_cliente = " + std::to_string(c.clients.front()));
  std::string nome = "Cliente " + std::to_string(c.clients.front());
  if (entidade) {
    auto cur = c.db.query("select nome from tavro_ven.entidade where id_entidade = " + std::to_string(entidade));
    if (cur->next() && !cur->value(0).isNull()) nome = cur->value(0).asText();
  }
  // Filled in ascending order of category number and only with categories that have a layout, so
  // index 1 is the second such category, the one whose layout is replaced at the end. Reading
  // stops once three are held.
  std::vector<int64_t> categorias;
  auto cats = c.db.query("select sequencial_categoria_pedido from tavro_ven.categoria_pedido "
                         "where id_layout_nota_fiscal is not null order by sequencial_categoria_pedido");
  while (cats->next() && categorias.size() < 3) categorias.push_back(cats->value(0).asInt());
  // Two are required because categorias[1] is read below without another check. A third is
  // optional, as the loop over the invoices reuses the last one.
  if (categorias.size() < 2) return;
  const int64_t romaneio = scalar(c, "select greatest(nvl(max(sequencial_romaneio), 0) + 1, 62001) from tavro_ven.romaneio");
  // Driver, route and plate are left out here and set by the update further down, once the driver
  // and route rows exist and their ids are known.
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio)}, {"codigo_empresa", whole(kEmpresaFormulario)},
                                  {"data_romaneio", Value::date(c.today)}, {"descricao", txt("Carga formulário contínuo")},
                                  {"expedido", whole(0)}});
  const int64_t transportadora = proxima(c, "tavro_ven.transportadora", "sequencial_transportadora", 62001);
  c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", whole(transportadora)},
                                        {"razao_social", txt("Transportes Fronteira Oeste Ltda")}});
  const int64_t motorista = proxima(c, "tavro_rh.funcionario", "codigo_funcionario", 62001);
  c.insert("tavro_rh.funcionario", {{"codigo_funcionario", whole(motorista)}, {"nome", txt("ANTÔNIO CARLOS MOTORISTA")}});
  const int64_t regiao = proxima(c, "tavro_fin.regiao_venda", "id_regiao_venda", 62001);
  c.insert("tavro_fin.regiao_venda", {{"id_regiao_venda", whole(regiao)}, {"descricao", txt("ROTA PONTA PORÃ")}});
  // The plate is the same literal that each invoice gets below, so the shipping list and its
  // invoices name one vehicle. Change both together.
  c.db.execute("update tavro_ven.romaneio set codigo_motorista = " + std::to_string(motorista) +
               ", id_regiao_venda = " + std::to_string(regiao) + ", placa_veiculo = 'QAB1C23' where sequencial_romaneio = " +
               std::to_string(romaneio));
  for (int i = 0; i < 3; ++i) {
    // Totals are 880, 1000 and 1120 for invoices 6203, 6204 and 6205.
    const double total = 880.0 + 120.0 * i;
    // The index is held at the last category: with only two found, the third invoice has min(2, 1)
    // = 1 and takes the second category again.
    const int64_t categoria = categorias[std::min<size_t>(size_t(i), categorias.size() - 1)];
    const int64_t id = nfeDeSaida(c, kEmpresaFormulario, 6203 + i, "NF", "1", false, romaneio, entidade, nome, total);
    // Puts the NF-e in typing and fills what nfeDeSaida leaves out: category, carrier, plate,
    // payment and footer text. forma_pagamento is 0 for the first invoice, the one paid at sight,
    // and 1 for the other two.
    c.db.execute("update tavro_nfe.nota_fiscal set situacao = 'D', categoria = " + std::to_string(categoria) +
                 ", sequencial_transportadora = " + std::to_string(transportadora) +
                 ", placa_veiculo = 'QAB1C23', uf_placa = 'MS', forma_pagamento = " + std::to_string(i == 0 ? 0 : 1) +
                 ", valor_produtos = " + std::to_string(total) +
                 ", informacoes_complementares = 'Entrega pela rota Ponta Porã. Pedido " + std::to_string(6203 + i) +
                 " conferido na expedição.' where id_nota_fiscal = " + std::to_string(id));
    // The order the invoice bills, its items with their weights.
    const int64_t pedido = proxima(c, "tavro_ven.pedido", "sequencial_pedido", 62001);
    // Dated four days back, one day before the issue date nfeDeSaida gives the invoice, so the
    // order precedes what it bills.
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)}, {"codigo_empresa", whole(kEmpresaFormulario)},
                                  {"numero_pedido", whole(pedido)}, {"codigo_cliente", whole(c.clients.front())},
                                  {"data_pedido", Value::date(c.today - 4)}});
    // The order is tied to the outgoing invoice, not to the NF-e. The row is found by
    // id_nota_fiscal because that is the only id nfeDeSaida returns.
    c.db.execute("update tavro_mat.nota_saida set sequencial_pedido = " + std::to_string(pedido) +
                 " where id_nota_fiscal = " + std::to_string(id));
    // Starts again for each invoice, so its items are numbered 1 and 2.
    int numero = 0;
    for (const ItemFormulario& it : kItensFormulario) {
      const int64_t itemPedido = proxima(c, "tavro_ven.item_pedido", "sequencial_item_pedido", 62001);
      // The net and gross weights are written only here, on the order's item. The invoice's item
      // has no weight of its own and leads to them through sequencial_item_pedido, so this row
      // comes first.
      c.insert("tavro_ven.item_pedido", {{"sequencial_item_pedido", whole(itemPedido)}, {"sequencial_pedido", whole(pedido)},
                                         {"quantidade", Value::number(it.quantidade)},
                                         {"quantidade_peso", Value::number(it.pesoLiquido)},
                                         {"quantidade_peso_bruto", Value::number(it.pesoBruto)}});
      // For the total of 880 this is 352 for the first item and 528 for the second; it serves both
      // as the item's value and as its tax base.
      const double valor = total * it.parte;
      // Value times a rate in per cent is already the tax in cents, so rounding it and dividing by
      // 100 gives two decimals: 352 * 5 = 1760 gives 17.60, and 528 * 10 = 5280 gives 52.80. The
      // unit price is not rounded: 352 / 12 is 29.333 and so on.
      c.insert("tavro_nfe.item_nota",
               {{"id_item_nota", whole(proxima(c, "tavro_nfe.item_nota", "id_item_nota", 62001))}, {"id_nota_fiscal", whole(id)},
                {"numero_item", whole(++numero)}, {"descricao", txt(it.descricao)}, {"unidade_comercial", txt("CX")},
                {"quantidade", Value::number(it.quantidade)}, {"valor_unitario", Value::number(valor / it.quantidade)},
                {"valor_total", Value::number(valor)}, {"base_icms", Value::number(valor)},
                {"aliquota_icms", Value::number(it.aliquota)},
                {"valor_icms", Value::number(std::round(valor * it.aliquota) / 100.0)},
                {"sequencial_item_pedido", whole(itemPedido)}});
    }
  }
  // The second category prints the whole form.
  std::string design = kFormularioCompleto;
  // The layout keeps its own description, which becomes both the report's name and the title
  // printed on the form.
  const std::string nomeLayout =
      texto(c, "select l.descricao from tavro_fis.layout_nota_fiscal l, tavro_ven.categoria_pedido cp "
               "where l.id_layout_nota_fiscal = cp.id_layout_nota_fiscal and cp.sequencial_categoria_pedido = " +
                   std::to_string(categorias[1]));
  // Replaces every marker, two in this design; 6 is the length of %NOME%, and both must change
  // together. Each search starts again from the beginning, so the loop relies on a layout name
  // that does not itself contain the marker.
  for (std::size_t at; (at = design.find("%NOME%")) != std::string::npos;) design.replace(at, 6, nomeLayout);
  sqlengine::Binds b;
  // The design is bound as a blob instead of being joined into the statement, so its quotes and
  // accented text need no escaping.
  b.set("L", Value::blob(design));
  // Overwrites the layout row the second category already points to, without creating a new one,
  // so any other category that shares this layout prints the whole form too. The subquery finds an
  // id because only categories with a layout were collected above.
  c.db.execute("update tavro_fis.layout_nota_fiscal set layout = :l where id_layout_nota_fiscal = (select "
               "id_layout_nota_fiscal from tavro_ven.categoria_pedido where sequencial_categoria_pedido = " +
                   std::to_string(categorias[1]) + ")",
               b);
}

}  // namespace suite::database::demo
