// Demo rows of the romaneio's delivery papers and the customers' shipping files: the demo
// romaneio's NF-e with their items (the first one fills three receipt pages, a KG line first;
// the others two lines each), outgoing invoices, receivable titles and the company's receipt
// text, each NF-e naming its own customer; an order category without fiscal validity;
// customers of their own with a shipping layout of each kind and the boxes the readers shipped
// for their NF-e. Last, the receipt's own romaneio with one NF-e of three items.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
// One NF-e of the demo romaneio, as the steps of deliveryPapers share it. An entidade of 0 means
// that the NF-e names no customer yet, and saida stays 0 until the invoice loop finds or creates
// the outgoing invoice.
struct NotaComprovante {
  int64_t id, empresa, entidade, saida;
};
}  // namespace

// Fills in everything around NF-e that must already stand on romaneio 1 with an access key. The
// steps build on each other: the customer comes first, because names, orders and layouts are
// looked up through entidade; the invoices come next, because titles and the category hang on
// saida. The position in notas also decides what an NF-e gets: the first has the long item list,
// the last has the category, and the layouts are dealt out from the front.
void deliveryPapers(Context& c) {
  std::vector<NotaComprovante> notas;
  {
    // The order by fixes which NF-e is first and last, so the same data gives the same demo rows.
    // A missing recipient is read as 0, which the customer loop tests. The enclosing block ends
    // the cursor before the loops below update the same table.
    auto cur = c.db.query("select n.id_nota_fiscal, n.codigo_empresa, nvl(n.id_entidade_dest, 0) from tavro_nfe.nota_fiscal n "
                          "where n.sequencial_romaneio = 1 and n.chave_acesso is not null order by n.id_nota_fiscal");
    while (cur->next()) notas.push_back({cur->value(0).asInt(), cur->value(1).asInt(), cur->value(2).asInt(), 0});
  }
  // The code further down calls notas.front() and notas.back(), which need at least one element.
  // Leaving here also skips the category, the e-mail text and the layouts.
  if (notas.empty()) return;
  // The min over no rows gives null, so the nvl turns an absent city into id 1 and the customers
  // still get a city id.
  const int64_t campoGrande = scalar(c, "select nvl(min(id_cidade), 1) from tavro_fin.cidade where codigo_ibge = 5002704");
  // The romaneio's NF-e go to the demo's customers, one each, where they name none.
  // Customers of their own, so that their billing addresses reach no other area's customer.
  for (size_t k = 0; k < notas.size(); ++k) {
    // An NF-e that already names a recipient keeps it; only those read as 0 get a new entity and
    // client.
    if (notas[k].entidade) continue;
    // The number follows the position of the NF-e and not the count of customers created: if the
    // first NF-e already has a recipient, the second one still gets number 2.
    const std::string nome = "Atacadista Expedição " + std::to_string(k + 1) + " Ltda";
    const std::string d = c.newCnpj();
    // Cuts the digits into groups of 2, 3, 3, 4 and the rest, so 12345678000195 becomes
    // 12.345.678/0001-95. The entity and the client both store this punctuated form, and the NF-e
    // later copies it from the entity.
    const std::string cnpj = d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12);
    // The next id is read from the table, so the insert below must happen before the next pass
    // asks again. Keeping the id in notas lets the later loops find this customer without another
    // query.
    notas[k].entidade = scalar(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
    // The street number and the state registration vary with k, so the customers differ: k = 0
    // gives number 100 and registration 283456710, k = 1 gives 110 and 283456711.
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(notas[k].entidade)}, {"codigo_entidade", whole(notas[k].entidade)},
                                    {"nome", txt(nome)}, {"tipo_entidade", txt("J")}, {"cpf_cnpj", txt(cnpj)},
                                    {"ativa", whole(1)}, {"endereco", txt("Avenida Costa e Silva")},
                                    {"numero", txt(std::to_string(100 + 10 * k))}, {"bairro", txt("Universitário")},
                                    {"cep", txt("79070-900")}, {"id_cidade", whole(campoGrande)}, {"uf", txt("MS")},
                                    {"inscricao_estadual", txt("28" + std::to_string(3456710 + k))}, {"indicador_ie", whole(1)}});
    // The invoice and layout loops find the customer's code through id_entidade, so without this
    // row the orders would have a null client and the NF-e would get no layout.
    c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(scalar(c, "select nvl(max(codigo_cliente), 0) + 1 from tavro_fin.cliente"))},
                                   {"id_entidade", whole(notas[k].entidade)}, {"razao_social", txt(nome)}, {"cgc", txt(cnpj)}});
    // Brings the table in line with notas, which already holds the new entity.
    c.db.execute("update tavro_nfe.nota_fiscal set id_entidade_dest = " + std::to_string(notas[k].entidade) +
                 " where id_nota_fiscal = " + std::to_string(notas[k].id));
  }
  // The receipt names one customer: the NF-e's recipient is its entity; a sale of goods.
  for (const NotaComprovante& n : notas)
    c.db.execute("update tavro_nfe.nota_fiscal set natureza_operacao = nvl(natureza_operacao, 'VENDA DE MERCADORIA'), "
                 "nome_dest = (select e.nome from tavro_ven.entidade e where e.id_entidade = " +
                 std::to_string(n.entidade) + "), cnpj_cpf_dest = (select e.cpf_cnpj from tavro_ven.entidade e "
                 "where e.id_entidade = " + std::to_string(n.entidade) + ") where id_nota_fiscal = " + std::to_string(n.id));
  // What each NF-e carries.
  int64_t item = scalar(c, "select nvl(max(id_item_nota), 0) from tavro_nfe.item_nota");
  // Item ids run on across all the NF-e from the highest one stored, while numero_item starts
  // again at 1 for each NF-e.
  for (size_t k = 0; k < notas.size(); ++k)
    for (int n = 1; n <= (k == 0 ? 27 : 2); ++n) {
      // The first line of each NF-e is the weighed one; this flag also picks its description,
      // unit, price and ICMS-ST value.
      const bool kg = n == 1;
      const double quantidade = kg ? 125.5 : double(n % 4 + 1), unitario = kg ? 21.9 : 48;
      // Beef sold inside the state without ICMS (deferred to the end of the chain) nor PIS/COFINS.
      c.insert("tavro_nfe.item_nota",
               {{"id_item_nota", whole(++item)}, {"id_nota_fiscal", whole(notas[k].id)}, {"numero_item", whole(n)},
                {"codigo_produto", txt(std::to_string(5100 + n))},
                {"descricao", txt(kg ? std::string("CARNE BOVINA RESFRIADA") : "CORTE EMBALADO " + std::to_string(n))},
                {"ncm", txt("02013000")}, {"cfop", whole(5101)}, {"unidade_medida", txt(kg ? "KG" : "CX")},
                {"quantidade", Value::number(quantidade)}, {"valor_unitario", Value::number(unitario)},
                {"valor_total", Value::number(quantidade * unitario)}, {"tag_icms", txt("041")},
                {"cst_pis", txt("08")}, {"cst_cofins", txt("08")},
                {"unidade_comercial", txt(kg ? "KG" : "CX")}, {"quantidade_comercial", Value::number(quantidade)},
                {"valor_unitario_comercial", Value::number(unitario)},
                {"valor_icms_st", Value::number(kg ? 3.25 : 0)}});
    }
  // The company of the first NF-e stands for the whole romaneio here: the receipt parameter and
  // the e-mail text below are set for this company alone.
  const std::string empresa = std::to_string(notas.front().empresa);
  c.db.execute("update tavro_ven.parametros set imprime_recibo_pgto_entrega = 1 where codigo_empresa = " + empresa);

  // Makes sure that each NF-e has an outgoing invoice and that each invoice has titles. The two
  // checks are separate, so an invoice that was already there but has no titles still receives
  // them.
  for (size_t k = 0; k < notas.size(); ++k) {
    // This has to be a reference: saida is written back into notas, and the category update after
    // the loop reads it from the last element.
    NotaComprovante& n = notas[k];
    const std::string id = std::to_string(n.id);
    // With several invoices for one NF-e the lowest number is taken. With none the min is null,
    // and the test below counts on scalar giving 0 for that.
    n.saida = scalar(c, "select min(sequencial_nota_saida) from tavro_mat.nota_saida where id_nota_fiscal = " + id);
    if (!n.saida) {
      const int64_t pedido = scalar(c, "select nvl(max(sequencial_pedido), 0) + 1 from tavro_ven.pedido");
      // An entity may have more than one client, and the min settles on one. The layout loop uses
      // the same query, so order, invoice and layout agree on the client. A result of 0 is stored
      // as null in both rows below.
      const int64_t cliente = scalar(c, "select min(codigo_cliente) from tavro_fin.cliente where id_entidade = " +
                                           std::to_string(n.entidade));
      // The order travels on the romaneio that carries its NF-e.
      c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)}, {"codigo_empresa", whole(n.empresa)},
                                    {"numero_pedido", whole(7700 + int64_t(k))},
                                    {"codigo_cliente", cliente ? whole(cliente) : Value::null()},
                                    {"data_pedido", Value::date(c.today - 2)}, {"sequencial_romaneio", whole(1)}});
      // The order is inserted before the invoice because the invoice row carries its
      // sequencial_pedido.
      n.saida = scalar(c, "select nvl(max(sequencial_nota_saida), 0) + 1 from tavro_mat.nota_saida");
      // The invoice repeats the document number of its NF-e and points back to it through
      // id_nota_fiscal, the column by which the query above would find it.
      c.insert("tavro_mat.nota_saida",
               {{"sequencial_nota_saida", whole(n.saida)}, {"codigo_empresa", whole(n.empresa)},
                {"nota_saida", whole(scalar(c, "select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id))},
                {"serie", txt("1")}, {"data_emissao", Value::date(c.today)},
                {"codigo_cliente", cliente ? whole(cliente) : Value::null()}, {"sequencial_pedido", whole(pedido)},
                {"situacao", txt("I")}, {"id_nota_fiscal", whole(n.id)}});
    }
    // Titles are added only where the invoice has none linked, so existing ones are neither
    // doubled nor changed.
    if (!scalar(c, "select count(*) from tavro_fin.relacionamento_titulo_receber where sequencial_nota_saida = " +
                      std::to_string(n.saida))) {
      // Two titles per invoice: 150 due in 28 days and 300 due in 56. For NF-e 40 they would be
      // numbered 40/1 and 40/2.
      for (int p = 1; p <= 2; ++p) {
        // Read again on each pass, since the title inserted by the pass before has raised the
        // maximum.
        const int64_t titulo = scalar(c, "select nvl(max(sequencial_titulo_receber), 0) + 1 from tavro_fin.titulo_receber");
        c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)}, {"codigo_empresa", whole(n.empresa)},
                                              {"numero_titulo", txt(id + "/" + std::to_string(p))},
                                              {"valor", Value::number(150.0 * p)},
                                              {"data_emissao", Value::date(c.today)},
                                              {"data_vencimento", Value::date(c.today + 28 * p)}});
        // This link is what ties a title to its invoice, and what the count above looks for.
        c.insert("tavro_fin.relacionamento_titulo_receber",
                 {{"sequencial_titulo_receber", whole(titulo)}, {"sequencial_nota_saida", whole(n.saida)}});
      }
    }
  }
  // Bonus goods travel without fiscal validity: the last NF-e's invoice is of that category.
  c.insert("tavro_ven.categoria_pedido", {{"sequencial_categoria_pedido", whole(9851)},
                                          {"descricao", txt("BONIFICAÇÃO SEM VALOR FISCAL")},
                                          {"gera_doc_sem_validade_fiscal", whole(1)}});
  // The loop above has given the last NF-e its saida by now. If the romaneio has a single NF-e,
  // that one has both the long item list and this category.
  c.db.execute("update tavro_mat.nota_saida set sequencial_categoria_pedido = 9851 where sequencial_nota_saida = " +
               std::to_string(notas.back().saida));

  // The company's e-mail text of the shipping files (notification process 7).
  if (!scalar(c, "select count(*) from tavro.processo_notificacao where id_processo_notificacao = 7"))
    c.insert("tavro.processo_notificacao", {{"id_processo_notificacao", whole(7)},
                                            {"descricao", txt("Arquivo da Expedição")},
                                            {"remetente_default", txt("expedicao@boidourado.com.br")}});
  // A company that already has a text keeps it. The max gives one row even when the company has no
  // parameter row, and the nvl makes a missing text 0.
  if (!scalar(c, "select nvl(max(id_auto_texto_exped_fat_email), 0) from tavro_ven.parametros where codigo_empresa = " + empresa)) {
    // The id is drawn first because two places need it: the text row itself and the company's
    // parameter, which is set only once the text exists.
    const int64_t texto = scalar(c, "select tavro.sq_auto_texto.nextval from dual");
    c.insert("tavro.auto_texto", {{"id_auto_texto", whole(texto)},
                                  {"id_processo_notificacao", whole(7)},
                                  {"assunto", txt("Expedição do pedido <NUMERO_PEDIDO>")},
                                  {"mensagem", txt("Segue o arquivo da expedição do pedido <numero_pedido>.")}});
    c.db.execute("update tavro_ven.parametros set id_auto_texto_exped_fat_email = " + std::to_string(texto) +
                 " where codigo_empresa = " + empresa);
  }

  // The customers' shipping layouts, one kind each, in the order of their NF-e.
  struct Campo {
    // One field of a layout. For most fields formato is a mask; for TEXTO_FIXO it holds the
    // literal text itself.
    const char *campo, *descricao, *formato;
  };
  const struct {
    const char* formato;
    std::vector<Campo> campos;
  } layouts[] = {
      {"F",
       {{"NUMERO_NOTA", "Nota", "000000000"}, {"TEXTO_FIXO", "Texto Fixo Remetente", "BOI DOURADO"},
        {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXXXXXXXXXXXXXXXXX"}, {"PESO_LIQUIDO", "Peso", "0000000,000"},
        {"DATA_PRODUCAO", "Data Producao", "dd/mm/yyyy"}, {"HORA_LEITURA", "HORA", "hh24:mi"},
        {"ZEROS", "Zeros Reservado", "00000"}, {"LOTE", "Lote", "XXXXXXXXXX"}}},
      {"P",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXXXXX"}, {"TEXTO_FIXO", "Texto Fixo Origem", "FRIGORIFICO; UNIDADE 1"},
        {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXXXXXXXXXXXX"}, {"PESO_BRUTO", "Peso Bruto", "9.990,00"},
        {"DATA_VALIDADE", "Data Validade", "dd/mm/yyyy"}}},
      {"T",
       {{"NUMERO_NOTA", "Nota", "9999999"}, {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXXXXXXXXXXXX"},
        {"QUANTIDADE", "Quantidade", "9990,00"}, {"ZEROS", "Zeros", "000"}}},
      {"I",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXXXXX"}, {"TEXTO_FIXO", "Texto Fixo Marca", "BOI|DOURADO"},
        {"PESO_LIQUIDO", "Peso", "9990,000"}, {"LOTE", "Lote", "XXXXXXXXXX"}}},
      {"J",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXXXXX"}, {"PESO_LIQUIDO", "Peso", "9999,999"},
        {"DATA_PRODUCAO", "Data Producao", "dd/mm/yyyy"}, {"TEXTO_FIXO", "Texto Fixo Cliente", "PEDIDO EDI"}}},
  };
  // Holds the highest id in use; it is raised just before each insert, so the first new layout
  // gets the next free number.
  int64_t layout = scalar(c, "select nvl(max(id_layout_arquivo_exp_rec), 0) from tavro_ven.layout_arquivo_exp_rec");
  // Box ids run on from 1 across all the NF-e. Each NF-e that gets a layout has three boxes,
  // numbered from its position: the first NF-e has CX1001 to CX1003. Box 2 has a comma in its
  // product name and box 3 has no net weight, so both cases occur in each customer's data. With
  // today as a whole day, the reading time is yesterday at 10:30 (0.4375 of a day) plus one minute
  // per box: 10:31, 10:32 and 10:33.
  int64_t leitora = 0;
  // Serves both as the list of clients already handled and, through its size, as the count of
  // layouts given out.
  std::vector<int64_t> clientes;
  // Stops when the NF-e or the layouts run out, whichever comes first; the size check also keeps
  // the index into layouts within range.
  for (size_t k = 0; k < notas.size() && clientes.size() < std::size(layouts); ++k) {
    const int64_t cliente = scalar(c, "select min(codigo_cliente) from tavro_fin.cliente where id_entidade = " +
                                         std::to_string(notas[k].entidade));
    // A client row holds a single layout id, so a second NF-e of the same client must not assign
    // another. With clients 10, 10 and 12, client 10 gets F, the second NF-e is passed over and
    // gets no boxes, and client 12 gets P.
    if (!cliente || std::find(clientes.begin(), clientes.end(), cliente) != clientes.end()) continue;
    clientes.push_back(cliente);
    // The client has just been added, so the size is one ahead of the index: the first client
    // reads layouts[0].
    const auto& l = layouts[clientes.size() - 1];
    ++layout;
    c.insert("tavro_ven.layout_arquivo_exp_rec", {{"id_layout_arquivo_exp_rec", whole(layout)},
                                                  {"descricao", txt(std::string("Expedição ") + l.formato)},
                                                  {"formato", txt(l.formato)},
                                                  {"ativo", whole(1)},
                                                  {"expedicao", whole(1)}});
    // Restarts for each layout, so the eight fields of layout F are numbered 1 to 8.
    int ordem = 0;
    for (const Campo& f : l.campos)
      c.insert("tavro_ven.layout_exp_rec_campos", {{"id_layout_arquivo_exp_rec", whole(layout)},
                                                   {"ordem", whole(++ordem)},
                                                   {"campo", txt(f.campo)},
                                                   {"descricao", txt(f.descricao)},
                                                   {"formato", txt(f.formato)}});
    // The layout row exists by now, and this switches the client to receiving the file by e-mail
    // in that layout.
    c.db.execute("update tavro_fin.cliente set enviar_arquivo_expedicao_email = 1, id_layout_arquivo_exp_rec = " +
                 std::to_string(layout) + " where codigo_cliente = " + std::to_string(cliente));
    // An entity that already has an address of type FA keeps it; otherwise one is made from the
    // client code, which differs for each client handled here.
    if (!scalar(c, "select count(*) from tavro_ven.entidade_email where tipo_mail = 'FA' and id_entidade = " +
                      std::to_string(notas[k].entidade)))
      c.insert("tavro_ven.entidade_email", {{"id_entidade_email", whole(scalar(c, "select tavro_ven.sq_entidade_email.nextval from dual"))},
                                            {"id_entidade", whole(notas[k].entidade)},
                                            {"tipo_mail", txt("FA")},
                                            {"email", txt("edi" + std::to_string(cliente) + "@cliente-demo.com.br")}});
    // The boxes the readers shipped for the NF-e.
    for (int b = 1; b <= 3; ++b)
      c.insert("tavro_ven.expedicao_leitora",
               {{"id_expedicao_leitora", whole(++leitora)}, {"id_nota_fiscal", whole(notas[k].id)},
                {"codigo_produto", txt(std::to_string(5100 + b))},
                {"descricao_produto", txt(b == 2 ? "PICANHA, PECA" : "CORTE EMBALADO " + std::to_string(b))},
                {"numero_caixa", txt("CX" + std::to_string(1000 * int64_t(k + 1) + b))},
                {"quantidade", Value::number(double(b))},
                {"peso_liquido", b == 3 ? Value::null() : Value::number(18.25 * b)},
                {"peso_bruto", Value::number(1234.5 * b)},
                {"data_producao", Value::date(c.today - 3)},
                {"data_validade", Value::date(c.today + 27)},
                {"data_leitura", Value::date(c.today - 1 + 0.4375 + b / 1440.0)},
                {"lote", txt("L" + std::to_string(2400 + b))}});
  }
}

// The delivery receipt's own romaneio ("Entrega com comprovante"): one authorised NF-e of the
// first company, number 6301, with three items (a KG line and two of boxes) and two receivable
// titles. Its recipient's name is the one the customer had when it was issued; the entity has
// since been renamed, so the receipt shows the entity's current name.
void deliveryReceiptRomaneio(Context& c) {
  // The receipt needs an issuing company, and front() needs a list that is not empty.
  if (c.companies.empty()) return;
  const int empresa = c.companies.front();
  const int64_t campoGrande = scalar(c, "select nvl(min(id_cidade), 1) from tavro_fin.cidade where codigo_ibge = 5002704");
  // The entity and the NF-e store this value as it comes, while the client row stores it through
  // formatCnpj.
  const std::string cnpj = c.newCnpj();
  const int64_t entidade = scalar(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade)}, {"codigo_entidade", whole(entidade)},
                                  {"nome", txt("Supermercado Bom Preço Ltda")}, {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt(cnpj)}, {"ativa", whole(1)}, {"endereco", txt("Rua Rui Barbosa")},
                                  {"numero", txt("2150")}, {"bairro", txt("Centro")}, {"cep", txt("79002-360")},
                                  {"id_cidade", whole(campoGrande)}, {"uf", txt("MS")},
                                  {"telefone", txt("(67) 3384-6301")}, {"inscricao_estadual", txt("283456301")},
                                  {"indicador_ie", whole(1)}});
  const int64_t cliente = scalar(c, "select nvl(max(codigo_cliente), 0) + 1 from tavro_fin.cliente");
  c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(cliente)}, {"id_entidade", whole(entidade)},
                                 {"razao_social", txt("Supermercado Bom Preço Ltda")}, {"cgc", txt(formatCnpj(cnpj))},
                                 {"inscricao_estadual", txt("283456301")}, {"bairro", txt("Centro")},
                                 {"id_cidade", whole(campoGrande)}, {"uf", txt("MS")}, {"situacao", txt("A")}});
  // Takes the next free number but never one below 63001: a highest number of 40 gives 63001, one
  // of 63005 gives 63006.
  const int64_t romaneio = scalar(c, "select greatest(nvl(max(sequencial_romaneio), 0) + 1, 63001) from tavro_ven.romaneio");
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio)}, {"codigo_empresa", whole(empresa)},
                                  {"data_romaneio", Value::date(c.today)}, {"descricao", txt("Entrega com comprovante")},
                                  {"expedido", whole(1)}});
  // The three lines come to 1156.45, 192 and 213, in all 1561.45. Header, invoice and titles take
  // their amounts from this table, so a changed line carries through to them.
  const struct {
    const char *codigo, *descricao, *unidade;
    double quantidade, unitario;
  } itens[] = {{"6301", "CARNE BOVINA RESFRIADA", "KG", 50.5, 22.9},
               {"6302", "CORTE EMBALADO PICANHA", "CX", 4, 48},
               {"6303", "CORTE EMBALADO FRALDINHA", "CX", 6, 35.5}};
  // Summed before any insert, because the NF-e header is written ahead of its items and already
  // carries the total.
  double total = 0;
  for (const auto& i : itens) total += i.quantidade * i.unitario;
  // The id is needed before the row exists, as it also goes into the access key.
  const int64_t id = scalar(c, "select tavro_nfe.sq_nota_fiscal.nextval from dual");
  // The number 6301 is written out separately in this row, in the access key, in the outgoing
  // invoice and in the title numbers; change them together.
  c.insert("tavro_nfe.nota_fiscal",
           {{"id_nota_fiscal", whole(id)}, {"codigo_empresa", whole(empresa)}, {"tipo_documento", whole(1)},
            {"especie", txt("NFe")}, {"serie", txt("1")}, {"numero_documento", whole(6301)},
            {"chave_acesso", txt(accessKey(c, empresa, c.today, 1, 6301, id))}, {"data_emissao", Value::date(c.today)},
            {"data_saida_entrada", Value::date(c.today)}, {"nome_dest", txt("Mercado Bom Preço Ltda")},
            {"cnpj_cpf_dest", txt(cnpj)}, {"id_entidade_dest", whole(entidade)},
            {"natureza_operacao", txt("VENDA DE MERCADORIA")}, {"valor_total", Value::number(total)},
            {"situacao", txt("A")}, {"forma_emissao", whole(1)}, {"emitente", whole(0)}, {"origem", txt("RO")},
            {"sequencial_romaneio", whole(romaneio)}, {"versao_xml_nfe", txt("4.00")},
            {"usuario_criacao", txt("MSOUZA")}, {"data_criacao", Value::date(c.today)}});
  int64_t item = scalar(c, "select nvl(max(id_item_nota), 0) from tavro_nfe.item_nota");
  int numero = 0;
  // Uses the same price times quantity as the sum above, so the item totals add up to the header's
  // valor_total.
  for (const auto& i : itens)
    c.insert("tavro_nfe.item_nota",
             {{"id_item_nota", whole(++item)}, {"id_nota_fiscal", whole(id)}, {"numero_item", whole(++numero)},
              {"codigo_produto", txt(i.codigo)}, {"descricao", txt(i.descricao)}, {"ncm", txt("02013000")},
              {"cfop", whole(5101)}, {"unidade_medida", txt(i.unidade)}, {"quantidade", Value::number(i.quantidade)},
              {"valor_unitario", Value::number(i.unitario)}, {"valor_total", Value::number(i.quantidade * i.unitario)},
              {"tag_icms", txt("041")}, {"cst_pis", txt("08")}, {"cst_cofins", txt("08")},
              {"unidade_comercial", txt(i.unidade)}, {"quantidade_comercial", Value::number(i.quantidade)},
              {"valor_unitario_comercial", Value::number(i.unitario)}});
  // The titles below are linked to this number, so the invoice is inserted before them.
  const int64_t saida = scalar(c, "select nvl(max(sequencial_nota_saida), 0) + 1 from tavro_mat.nota_saida");
  c.insert("tavro_mat.nota_saida",
           {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(empresa)}, {"nota_saida", whole(6301)},
            {"serie", txt("1")}, {"data_emissao", Value::date(c.today)}, {"codigo_cliente", whole(cliente)},
            {"valor_total", Value::number(total)}, {"situacao", txt("I")}, {"id_nota_fiscal", whole(id)}});
  // Multiplying by 50 and dividing by 100 halves the total and rounds it to cents.
  const double parcela = std::round(total * 50) / 100;
  for (int p = 1; p <= 2; ++p) {
    const int64_t titulo = scalar(c, "select nvl(max(sequencial_titulo_receber), 0) + 1 from tavro_fin.titulo_receber");
    // The second title takes what the first leaves, so the two add up to the total. Half of
    // 1561.45 is 780.725, which cannot be split evenly in cents: one title is 780.73 and the other
    // 780.72. They fall due in 30 and 60 days.
    c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)}, {"codigo_empresa", whole(empresa)},
                                          {"numero_titulo", txt("6301/" + std::to_string(p))},
                                          {"valor", Value::number(p == 1 ? parcela : total - parcela)},
                                          {"data_emissao", Value::date(c.today)},
                                          {"data_vencimento", Value::date(c.today + 30 * p)}});
    c.insert("tavro_fin.relacionamento_titulo_receber",
             {{"sequencial_titulo_receber", whole(titulo)}, {"sequencial_nota_saida", whole(saida)}});
  }
}

}  // namespace suite::database::demo
