// Demo rows of the components manager's carrier e-mail and customers' shipping files: list 7104
// of twelve authorised invoices on a carrier with its own e-mail text and two addresses, list
// 7105 of two more on the same carrier, 7106 on a carrier without a text and 7107 on one
// without an address; six customers, one per shipping-file kind, with the boxes the readers
// shipped for their first invoice of list 7104, and the company's shipping-file e-mail text.
#include <string>
#include <vector>

#include "suite/database/DemoData.h"
#include "suite/database/DemoValues_p.h"
#include "suite/database/DemoDocumentosXml.h"
#include "suite/database/DemoFaixaComponentes.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Fills the demo for the second company in the list and returns without touching the database when
// there are fewer than two. The steps depend on each other: carriers and customers come first,
// because the lists refer to the carriers by their fixed numbers and the invoices pick their
// recipients from the customers just created. Carrier and list numbers are inserted without
// checking for existing rows, so the function expects a database where they are not yet present.
void nativeShippingFiles(Context& c) {
  if (c.companies.size() < 2) return;
  const int company = c.companies[1];
  const std::string empresa = std::to_string(company);
  // The tax number goes into the access keys and the XML as bare digits, hence the check for
  // exactly 14. A substitute lives only in this variable; the company's own row keeps what it had.
  std::string cnpj = digitos(texto(c, "select cgc from tavro_fis.empresa where codigo_empresa = " + empresa));
  if (cnpj.size() != 14) cnpj = c.newCnpj();
  // The nvl keeps a billing address that is already set, so only a null one is filled.
  c.db.execute("update tavro_fis.empresa set mail_faturamento_saida = nvl(mail_faturamento_saida, "
               "'faturamento@componentes-demo.com.br') where codigo_empresa = " + empresa);

  // Creates a company-type entity with a fresh tax number and returns its id, which carriers,
  // customers and addresses then hang on. The tax number is not returned, so callers that need it
  // read it back from the row.
  auto entidade = [&](const std::string& nome) {
    // The highest id is read again on each call, so the row must be inserted before the next call
    // or two entities would get the same id. On an empty table nvl gives 0 and the first id is 1.
    const int64_t id = scalar(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(id)}, {"codigo_entidade", whole(id)}, {"nome", txt(nome)},
                                    {"tipo_entidade", txt("J")}, {"cpf_cnpj", txt(formatCnpj(c.newCnpj()))}, {"ativa", whole(1)},
                                    {"id_cidade", whole(1)}});
    return id;
  };
  // Carriers and customers share this helper, so their addresses all get the type FA. Calling it
  // twice for one entity adds a second address and replaces nothing.
  auto endereco = [&](int64_t ent, const std::string& mail) {
    c.insert("tavro_ven.entidade_email", {{"id_entidade_email", whole(scalar(c, "select tavro_ven.sq_entidade_email.nextval from dual"))},
                                          {"id_entidade", whole(ent)}, {"tipo_mail", txt("FA")}, {"email", txt(mail)}});
  };

  // The carriers' e-mail text, the plate's placeholder written in capitals.
  if (!scalar(c, "select count(*) from tavro.processo_notificacao where id_processo_notificacao = 9"))
    c.insert("tavro.processo_notificacao",
             {{"id_processo_notificacao", whole(9)}, {"descricao", txt("Cargas às transportadoras (componentes)")}});
  // The id is drawn before the insert because the carriers below store it too. The list number's
  // placeholder is in small letters in the subject and in capitals in the message, so the row
  // holds both spellings of one name.
  const int64_t textoTransp = scalar(c, "select tavro.sq_auto_texto.nextval from dual");
  c.insert("tavro.auto_texto",
           {{"id_auto_texto", whole(textoTransp)},
            {"id_processo_notificacao", whole(9)},
            {"assunto", txt("Carga <sequencial_romaneio> - <Razao_Social_Empresa>")},
            {"mensagem", txt("Prezada <razao_social_transportadora>,\r\nseguem as notas da carga <SEQUENCIAL_ROMANEIO>, veículo "
                             "<PLACA_VEICULO>:\r\n\r\n<lista_dados_notas>\r\nAtenciosamente,\r\nExpedição")}});
  // comTexto decides between the shared text's id and a null, and enderecos is how many addresses
  // the carrier's entity receives.
  struct Transp {
    int64_t seq;
    const char* nome;
    bool comTexto;
    int enderecos;
  };
  // The second and third carriers each lack exactly one thing: 710102 has an address but no text,
  // 710103 has the text but no address. The lists further down repeat these numbers, so a change
  // here must be made there as well.
  const Transp transps[] = {{710101, "Transportes Avisados Ltda", true, 2},
                            {710102, "Transportes Sem Texto Ltda", false, 1},
                            {710103, "Transportes Sem Endereço Ltda", true, 0}};
  for (const Transp& t : transps) {
    const int64_t ent = entidade(t.nome);
    // The sending flag is 1 for all three carriers, so they differ only in their text and
    // addresses, not in whether e-mail is switched on.
    c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", whole(t.seq)},
                                          {"razao_social", txt(t.nome)},
                                          {"id_entidade", whole(ent)},
                                          {"enviar_email_transportadora", whole(1)},
                                          {"id_auto_texto", t.comTexto ? whole(textoTransp) : Value::null()}});
    // Counting from 1 gives 710101 the mailboxes carga1 and carga2; with 0 addresses the loop body
    // never runs.
    for (int k = 1; k <= t.enderecos; ++k)
      endereco(ent, "carga" + std::to_string(k) + "@transp" + std::to_string(t.seq) + "-demo.com.br");
  }

  // The company's shipping-file e-mail (process 7).
  if (!scalar(c, "select count(*) from tavro.processo_notificacao where id_processo_notificacao = 7"))
    c.insert("tavro.processo_notificacao", {{"id_processo_notificacao", whole(7)},
                                            {"descricao", txt("Arquivo da expedição")},
                                            {"remetente_default", txt("expedicao@boidourado.com.br")}});
  // The max makes the query return one row in every case, with 0 for a null setting or an absent
  // row. A text the company already has is therefore left alone, and no second one is created.
  if (!scalar(c, "select nvl(max(id_auto_texto_exped_fat_email), 0) from tavro_ven.parametros where codigo_empresa = " + empresa)) {
    const int64_t t = scalar(c, "select tavro.sq_auto_texto.nextval from dual");
    c.insert("tavro.auto_texto", {{"id_auto_texto", whole(t)},
                                  {"id_processo_notificacao", whole(7)},
                                  {"assunto", txt("Arquivo da expedição do pedido <NUMERO_PEDIDO>")},
                                  {"mensagem", txt("Segue o arquivo da expedição do pedido <Numero_Pedido>.")}});
    // The link is written after the text it points to exists. It is an update, so the company must
    // already have its row in parametros for the text to be attached.
    c.db.execute("update tavro_ven.parametros set id_auto_texto_exped_fat_email = " + std::to_string(t) +
                 " where codigo_empresa = " + empresa);
  }

  // Six customers, one per kind, each with its billing address and layout.
  struct Campo {
    // For most columns formato is a mask for the value, but for TEXTO_FIXO it holds the literal
    // text itself.
    const char *campo, *descricao, *formato;
  };
  // The array order is the customer order: T is index 0, P 1, F 2, J 3, E 4 and I 5. The fixed
  // texts and labels carry punctuation on purpose of variety: a semicolon in P, double quotes in J
  // and a bar in I. The weight masks also differ in grouping, decimals and leading zeros.
  const struct {
    const char* formato;
    std::vector<Campo> campos;
  } layouts[] = {
      {"T",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXXXXX"}, {"DATA_PRODUCAO", "Data Producao", "dd/mm/yyyy"},
        {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXXXXXXXXXXXX"}, {"PESO_LIQUIDO", "Peso", "9990,000"}, {"ZEROS", "Zeros", "000"}}},
      {"P",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXXXXX"}, {"TEXTO_FIXO", "Texto Fixo Origem", "COMPONENTES; UNIDADE 2"},
        {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXXXXXXXXXXXX"}, {"PESO_BRUTO", "Peso Bruto", "9.990,00"},
        {"DATA_VALIDADE", "Data Validade", "dd/mm/yyyy"}}},
      {"F",
       {{"NUMERO_NOTA", "Nota", "000000000"}, {"TEXTO_FIXO", "Texto Fixo Remetente", "COMPONENTES"},
        {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXX"}, {"PESO_LIQUIDO", "Peso", "0000000,000"},
        {"HORA_LEITURA", "Hora Leitura", "hh24:mi"}, {"LOTE", "Lote", "XXXXXXXXXX"}}},
      {"J",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXXXXX"}, {"PESO_LIQUIDO", "Peso", "9999,999"},
        {"DATA_PRODUCAO", "Data Producao", "dd/mm/yyyy"}, {"DESCRICAO_PRODUTO", "Produto \"EDI\"", "XXXXXXXXXXXXXXXXXXXX"},
        {"TEXTO_FIXO", "Texto Fixo Cliente", "PEDIDO \"EDI\""}}},
      {"E",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXXXXX"}, {"DESCRICAO_PRODUTO", "Produto", "XXXXXXXXXX"},
        {"PESO_LIQUIDO", "Peso", "9990,000"}, {"DATA_VALIDADE", "Data Validade", "dd/mm/yyyy"}}},
      {"I",
       {{"NUMERO_CAIXA", "Caixa", "XXXXXXXXXX"}, {"TEXTO_FIXO", "Texto Fixo Marca", "BOI|COMPONENTES"},
        {"PESO_LIQUIDO", "Peso", "9990,000"}, {"LOTE", "Lote", "XXXXXXXXXX"}}},
  };
  // Holds entity ids, not customer codes, because the invoices name their recipient by entity.
  std::vector<int64_t> clientes;
  // Read once and then counted up in memory, unlike the entity and customer numbers, which are
  // queried again for each customer.
  int64_t layout = scalar(c, "select nvl(max(id_layout_arquivo_exp_rec), 0) from tavro_ven.layout_arquivo_exp_rec");
  for (const auto& l : layouts) {
    const std::string nome = std::string("Cliente Arquivo ") + l.formato + " Componentes Ltda";
    const int64_t ent = entidade(nome);
    // The customer code has its own numbering and need not equal the entity id; the customer row
    // stores both.
    const int64_t codigo = scalar(c, "select nvl(max(codigo_cliente), 0) + 1 from tavro_fin.cliente");
    ++layout;
    c.insert("tavro_ven.layout_arquivo_exp_rec", {{"id_layout_arquivo_exp_rec", whole(layout)},
                                                  {"descricao", txt(std::string("Componentes ") + l.formato)},
                                                  {"formato", txt(l.formato)},
                                                  {"ativo", whole(1)},
                                                  {"expedicao", whole(1)}});
    // Restarts for each layout, so columns are numbered from 1 in the order they are written
    // above. In T, NUMERO_CAIXA is 1 and ZEROS is 5.
    int ordem = 0;
    for (const Campo& f : l.campos)
      c.insert("tavro_ven.layout_exp_rec_campos", {{"id_layout_arquivo_exp_rec", whole(layout)}, {"ordem", whole(++ordem)},
                                                   {"campo", txt(f.campo)}, {"descricao", txt(f.descricao)},
                                                   {"formato", txt(f.formato)}});
    // The tax number is copied from the entity's row so that both records carry the same one. The
    // layout and its columns are already inserted when the customer refers to them.
    c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(codigo)}, {"id_entidade", whole(ent)}, {"razao_social", txt(nome)},
                                   {"cgc", txt(texto(c, "select cpf_cnpj from tavro_ven.entidade where id_entidade = " +
                                                            std::to_string(ent)))},
                                   {"bairro", txt("Centro")}, {"id_cidade", whole(1)}, {"uf", txt("MS")},
                                   {"situacao", txt("A")}, {"enviar_arquivo_expedicao_email", whole(1)},
                                   {"id_layout_arquivo_exp_rec", whole(layout)}});
    endereco(ent, std::string("edi-") + l.formato + "@cliente-componentes-demo.com.br");
    clientes.push_back(ent);
  }

  // The lists and their authorised invoices, each with its order, exit invoice, key and XML.
  struct Lista {
    int romaneio;
    int64_t transportadora;
    int notas;
    const char* placa;
  };
  // The first two lists share carrier 710101 but have different plates; the other two take the
  // carriers without a text and without an address.
  const Lista listas[] = {{7104, 710101, 12, "RST5F67"}, {7105, 710101, 2, "UVW8G90"}, {7106, 710102, 1, "XYZ1H23"},
                          {7107, 710103, 1, "ABC4J56"}};
  // Raised before use and never reset between lists, so the 16 invoices run from 8801 to 8816:
  // 8801 to 8812 in list 7104, 8813 and 8814 in 7105, 8815 in 7106 and 8816 in 7107. The same
  // number serves the order, the invoice, the exit invoice and the access key.
  int numero = 8800;
  int64_t leitora = scalar(c, "select nvl(max(id_expedicao_leitora), 0) from tavro_ven.expedicao_leitora");
  for (const Lista& l : listas) {
    c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(l.romaneio)},
                                    {"codigo_empresa", whole(company)},
                                    {"data_romaneio", Value::date(c.today)},
                                    {"descricao", txt("Carga componentes " + std::to_string(l.romaneio))},
                                    {"sequencial_transportadora", whole(l.transportadora)},
                                    {"placa_veiculo", txt(l.placa)}});
    for (int k = 0; k < l.notas; ++k) {
      ++numero;
      // The remainder deals the invoices out in turn, starting again with each list. In 7104 the
      // customer of layout T gets k = 0 and k = 6; 7105 goes to T and P, and the one-invoice lists
      // go to T.
      const int64_t ent = clientes[size_t(k) % clientes.size()];
      // The three keys are obtained before any of the rows is written, because the rows refer to
      // each other: the invoice carries the order, and the exit invoice carries both.
      const int64_t id = proximaFaixaComponentes(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal");
      const int64_t pedido = proximaFaixaComponentes(c, "tavro_ven.pedido", "sequencial_pedido");
      const int64_t saida = proximaFaixaComponentes(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
      // The key and the XML below are built from the same tax number and invoice number; change
      // one call's arguments and the other must follow.
      const std::string chave = demoxml::Chave(cnpj, 55, numero);
      const std::string destinatario = texto(c, "select nome from tavro_ven.entidade where id_entidade = " + std::to_string(ent));
      c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)},
                                    {"codigo_empresa", whole(company)},
                                    {"numero_pedido", whole(numero)},
                                    {"data_pedido", Value::date(c.today - 1)},
                                    {"data_faturamento", Value::date(c.today)},
                                    {"sequencial_romaneio", whole(l.romaneio)}});
      // Name, entity id and the XML's recipient all come from the same entity. Its tax number is
      // stored formatted, so it is reduced to digits for the XML. The total varies with the
      // number: invoice 8801 is worth 10801.
      c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                         {"codigo_empresa", whole(company)},
                                         {"tipo_documento", whole(1)},
                                         {"especie", txt("NFe")},
                                         {"serie", txt("1")},
                                         {"numero_documento", whole(numero)},
                                         {"data_emissao", Value::date(c.today)},
                                         {"data_saida_entrada", Value::date(c.today)},
                                         {"nome_dest", txt(destinatario)},
                                         {"id_entidade_dest", whole(ent)},
                                         {"sequencial_transportadora", whole(l.transportadora)},
                                         {"valor_total", Value::number(2000.0 + numero)},
                                         {"peso_bruto", Value::number(850.25)},
                                         {"situacao", txt("A")},
                                         {"forma_emissao", whole(1)},
                                         {"emitente", whole(0)},
                                         {"origem", txt("RO")},
                                         {"chave_acesso", txt(chave)},
                                         {"arquivo_nfe", txt(demoxml::NFeRecebida(cnpj, digitos(texto(c,
                                             "select cpf_cnpj from tavro_ven.entidade where id_entidade = " + std::to_string(ent))),
                                             numero))},
                                         {"sequencial_pedido", whole(pedido)},
                                         {"sequencial_romaneio", whole(l.romaneio)},
                                         {"versao_xml_nfe", txt("4.00")},
                                         {"usuario_criacao", txt("MSOUZA")},
                                         {"data_criacao", Value::date(c.today)}});
      // Written last, since it points to both the order and the invoice. The order goes into two
      // columns, the order itself and the one invoiced.
      c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)},
                                        {"codigo_empresa", whole(company)},
                                        {"nota_saida", whole(numero)},
                                        {"serie", txt("1")},
                                        {"data_emissao", Value::date(c.today)},
                                        {"sequencial_pedido", whole(pedido)},
                                        {"sequencial_pedido_faturado", whole(pedido)},
                                        {"sequencial_romaneio", whole(l.romaneio)},
                                        {"id_nota_fiscal", whole(id)}});
      // The readers' boxes of each customer's first invoice of list 7104.
      if (l.romaneio != 7104 || k >= int(clientes.size())) continue;
      // Invoice 8801 gets boxes CP88011 and CP88012, with products 6101 and 6102. The second box
      // has no net weight, so an empty value reaches the layouts with that column, and its
      // 28-character description is longer than their product masks. With c.today at midnight,
      // 0.375 of a day is 09:00 and b / 1440 adds b minutes, so the readings fall at 09:01 and
      // 09:02 the day before.
      for (int b = 1; b <= 2; ++b)
        c.insert("tavro_ven.expedicao_leitora",
                 {{"id_expedicao_leitora", whole(++leitora)}, {"id_nota_fiscal", whole(id)}, {"sequencial_pedido", whole(pedido)},
                  {"codigo_produto", txt(std::to_string(6100 + b))},
                  {"descricao_produto", txt(b == 1 ? "FRALDINHA, PECA" : "CONTRA FILE EMBALADO A VACUO")},
                  {"numero_caixa", txt("CP" + std::to_string(numero * 10 + b))},
                  {"quantidade", Value::number(double(b))},
                  {"peso_liquido", b == 2 ? Value::null() : Value::number(21.5)},
                  {"peso_bruto", Value::number(1500.75 * b)},
                  {"data_producao", Value::date(c.today - 2)},
                  {"data_validade", Value::date(c.today + 28)},
                  {"data_leitura", Value::date(c.today - 1 + 0.375 + b / 1440.0)},
                  {"lote", txt("LC" + std::to_string(2600 + b))}});
    }
  }
}

}  // namespace suite::database::demo
