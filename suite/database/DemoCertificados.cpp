// Demo rows of the sanitary certificates and transit guides: the document-server company's
// exit invoices with authorised NF-e (edible goods, a mixed load, inedible goods, one without
// lines), the certificate parameters of two companies (one without SIF), the installation's
// print routines by name, and an invoice print layout per order category.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Turns small in-memory tables of products and invoices into the rows that certificates and
// transit guides are printed from. It first gives two companies opposite settings, then inserts
// the products, then writes each invoice as an NF-e, an exit invoice and its lines. Lines find
// their product through the id used in these tables, which is not stored; the database rows carry
// the product code instead. At the end each order category gets its own layout, made from one JSON
// template.
struct ProdutoCertificado {
  int id;  // the lines' reference
  const char* codigo;
  const char* descricao;
  const char* certificado;  // nullptr: the line's own description
  const char* especie;
  int comestivel;  // -1: not set
};
// The rows cover edible, inedible and unset products, with and without a certificate description.
// Where that description is missing the column stays null, so the reader has to fall back on the
// ordinary one.
const ProdutoCertificado kProdutosCertificado[] = {
    {98301, "8301", "Carne Bovina Desossada Resfriada", "CARNE BOVINA DESOSSADA RESFRIADA", "CAIXAS", 1},
    {98302, "8302", "Costela Bovina Congelada", nullptr, "CAIXAS", 1},
    {98303, "8303", "Sebo Bovino Industrial", "SEBO BOVINO INDUSTRIAL", "TAMBORES", 0},
    {98304, "8304", "Farinha de Osso", nullptr, "SACOS", -1},
};

// produto has to equal an id in kProdutosCertificado. peso is the weight of the whole line, not of
// one unit, since the line's value is computed from it alone.
struct LinhaCertificado {
  int produto;
  const char* unidade;
  double quantidade, peso;
};
// linhas only refers to its elements. They live as long as the array declared with them, so a copy
// kept beyond that would point at nothing.
struct NotaCertificado {
  int numero;
  int cliente;  // index into the demo's clients
  const char* marca;
  std::initializer_list<LinhaCertificado> linhas;
};

// A tiny stored design: the layout's name and the invoice's number and recipient.
const char* kLayout =
    R"({"format":"tavro-report","version":1,"name":"%NOME%","page":{"widthMm":180,"heightMm":180,)"
    R"("marginTopMm":5,"marginLeftMm":5,"marginRightMm":5,"marginBottomMm":5},"bands":[)"
    R"({"name":"Cabecalho","kind":"pageHeader","height":60,"elements":[)"
    R"({"name":"Titulo","kind":"label","left":0,"top":0,"width":300,"height":18,"text":"%NOME%"},)"
    R"({"name":"Numero","kind":"field","left":400,"top":0,"width":200,"height":18,"field":"NUMERO_DOCUMENTO"}]},)"
    R"({"name":"Itens","kind":"detail","height":18,"elements":[)"
    R"({"name":"Descricao","kind":"field","left":0,"top":0,"width":400,"height":16,"field":"NOME_DEST"}]}]})";
}  // namespace

void sanitaryCertificates(Context& c) {
  // The code below uses companies 0 and 1 and clients 0 to 2, so with fewer of either nothing is
  // written at all.
  if (c.companies.size() < 2 || c.clients.size() < 3) return;
  const int empresa = c.companies[0];
  // There is no where clause, so each configuration row gets these names. The certificate
  // routine's name is stored with blanks around it, and an exact comparison fails unless they are
  // trimmed first.
  c.db.execute("update tavro.config_tavro set imprime_guia_transito = 'ImprimeGuiaTransito01', "
               "imprime_certificado_inspecao = '  ImprimeCertificadoSanitario03 '");
  c.db.execute("update tavro_fis.empresa set sif = '2210', "
               "estabelecimento_origem = 'Frigorífico Boi Dourado - Campo Grande' where codigo_empresa = " +
               std::to_string(empresa));
  // The second company is the counterpart without SIF, but it still has an establishment name.
  c.db.execute("update tavro_fis.empresa set sif = null, estabelecimento_origem = 'Boi Dourado Três Lagoas' "
               "where codigo_empresa = " + std::to_string(c.companies[1]));
  c.db.execute("update tavro_ven.parametros set serie_certificado = 'A', graus_certificado = 4, "
               "vias_certificado = 3, informar_numero_sif = 1, imprime_dados_certificado = 1 where codigo_empresa = " +
               std::to_string(empresa));
  // Nulls and zeros are written explicitly, so settings from earlier demo rows cannot remain for
  // this company.
  c.db.execute("update tavro_ven.parametros set serie_certificado = null, graus_certificado = null, "
               "vias_certificado = null, informar_numero_sif = 0, imprime_dados_certificado = 0 where codigo_empresa = " +
               std::to_string(c.companies[1]));

  // nvl turns an empty table into 0, so numbering then starts at 1.
  auto maior = c.db.query("select nvl(max(sequencial_produto), 0) from tavro_ven.produto");
  maior->next();
  int64_t seq = maior->value(0).asInt();
  // seq is raised before use: after a highest number of 900, the products get 901 to 904. A
  // comestivel of -1 is stored as null, which keeps "not set" apart from 0, inedible.
  for (const ProdutoCertificado& p : kProdutosCertificado)
    c.insert("tavro_ven.produto", {{"sequencial_produto", whole(++seq)}, {"codigo_produto", txt(p.codigo)},
                                   {"descricao", txt(p.descricao)}, {"codigo_unidade_medida", txt("KG")},
                                   {"descricao_certificado", p.certificado ? txt(p.certificado) : Value::null()},
                                   {"especie_volume", txt(p.especie)},
                                   {"comestivel", p.comestivel < 0 ? Value::null() : whole(p.comestivel)}});

  // Guide: edible goods to one customer; certificate: a mixed load; then inedible goods only,
  // and an invoice whose lines were never typed.
  const NotaCertificado notas[] = {
      {83001, 0, "BOI DOURADO", {{98301, "CX", 40, 812.5}, {98302, "CX", 25, 498.25}, {98301, "CX", 10, 201.0}}},
      {83002, 1, "BOI DOURADO", {{98301, "CX", 12, 240.0}, {98303, "TB", 4, 760.0}}},
      {83003, 2, nullptr, {{98303, "TB", 6, 1140.0}, {98304, "SC", 30, 750.0}}},
      {83004, 0, nullptr, {}},
  };
  int64_t saida = 9830000, item = 9830000;
  for (const NotaCertificado& n : notas) {
    // The NF-e id is drawn ahead of the insert because the access key, the NF-e and the exit
    // invoice all need it.
    auto cur = c.db.query("select tavro_nfe.sq_nota_fiscal.nextval from dual");
    cur->next();
    const int64_t id = cur->value(0).asInt();
    ++saida;
    const int cliente = c.clients[size_t(n.cliente)];
    sqlengine::Binds b;
    b.set("C", Value::integer(cliente));
    // Name and tax number are copied into the NF-e as its recipient. The row is read without a
    // check, so the client codes in c.clients must exist in this table.
    auto dest = c.db.query("select razao_social, cgc from tavro_fin.cliente where codigo_cliente = :c", b);
    dest->next();
    // NF-e and exit invoice point at each other. Both keys are already known, so neither row needs
    // a later update.
    c.insert("tavro_nfe.nota_fiscal",
             {{"id_nota_fiscal", whole(id)}, {"codigo_empresa", whole(empresa)}, {"tipo_documento", whole(1)},
              {"especie", txt("NFe")}, {"serie", txt("1")}, {"numero_documento", whole(n.numero)},
              {"chave_acesso", txt(accessKey(c, empresa, c.today, 1, n.numero, id))},
              {"data_emissao", Value::date(c.today)}, {"data_saida_entrada", Value::date(c.today)},
              {"nome_dest", dest->value(0)}, {"cnpj_cpf_dest", dest->value(1)}, {"situacao", txt("A")},
              {"forma_emissao", whole(1)}, {"emitente", whole(0)}, {"origem", txt("A")},
              {"sequencial_nota", whole(saida)}, {"versao_xml_nfe", txt("4.00")},
              {"usuario_criacao", txt("MSOUZA")}, {"data_criacao", Value::date(c.today)}});
    c.insert("tavro_mat.nota_saida",
             {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(empresa)},
              {"nota_saida", whole(n.numero)}, {"serie", txt("1")}, {"data_emissao", Value::date(c.today)},
              {"codigo_cliente", whole(cliente)}, {"situacao", txt("I")}, {"id_nota_fiscal", whole(id)},
              {"origem", txt("A")}, {"marca", n.marca ? txt(n.marca) : Value::null()}});
    // Invoice 83004 has an empty list, so this loop does nothing and the invoice keeps its headers
    // without lines.
    for (const LinhaCertificado& l : n.linhas) {
      const ProdutoCertificado* p = nullptr;
      for (const ProdutoCertificado& q : kProdutosCertificado)
        if (q.id == l.produto) p = &q;
      // The value is weight times 21.5, whatever the quantity: 812.5 gives 17468.75.
      c.insert("tavro_mat.item_nota_servico",
               {{"sequencial_item_nota_servico", whole(++item)}, {"sequencial_nota_saida", whole(saida)},
                {"codigo_produto", txt(p->codigo)}, {"descricao", txt(p->descricao)}, {"unidade", txt(l.unidade)},
                {"quantidade", Value::number(l.quantidade)}, {"peso", Value::number(l.peso)},
                {"valor_total", Value::number(l.peso * 21.5)}});
    }
  }

  // A layout per order category, each with its design.
  auto cats = c.db.query("select sequencial_categoria_pedido from tavro_ven.categoria_pedido "
                         "order by sequencial_categoria_pedido");
  // The categories are read to the end before the loop starts updating the same table.
  std::vector<int64_t> categorias;
  while (cats->next()) categorias.push_back(cats->value(0).asInt());
  int64_t layout = 0;
  for (const int64_t cat : categorias) {
    auto seq = c.db.query("select tavro_fis.sq_layout_nota_fiscal.nextval from dual");
    seq->next();
    layout = seq->value(0).asInt();
    const std::string nome = "NOTA FISCAL CATEGORIA " + std::to_string(cat);
    std::string design = kLayout;
    // Replaces both markers, the layout's name and its title. The loop ends because nome does not
    // contain the marker itself; a name that did would be replaced forever.
    for (std::size_t at; (at = design.find("%NOME%")) != std::string::npos;) design.replace(at, 6, nome);
    // The search includes the quotes, so it finds the page key and not "pageHeader". The inserted
    // text ends with a comma to keep the JSON valid.
    design.insert(design.find("\"page\""), "\"printer\":\"Epson LX-300\",");  // the layouts' printer
    // The layout is stored before the category that is then made to refer to it.
    c.insert("tavro_fis.layout_nota_fiscal", {{"id_layout_nota_fiscal", whole(layout)}, {"descricao", txt(nome)},
                                              {"layout", Value::blob(design)}});
    c.db.execute("update tavro_ven.categoria_pedido set id_layout_nota_fiscal = " + std::to_string(layout) +
                 " where sequencial_categoria_pedido = " + std::to_string(cat));
  }
}

}  // namespace suite::database::demo
