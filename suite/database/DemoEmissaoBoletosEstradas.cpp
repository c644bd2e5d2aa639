// Demo rows that take the slip run down its other roads: the slip e-mail of the first company
// (its text, its sender and its clients' finance addresses), two accounts that print through
// the bank-slip component (one bank with its own receipt layout, one without), a title too
// large for a bar code and an account without beneficiary code, each on an approved invoice.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Adds the less common cases of a slip run on top of the rows of slipIssuing, which calls it last.
// It stores the e-mail text and switches slip e-mail on for the first company, then creates three
// banks with agency and account, three approved invoices with their orders, and four titles linked
// to them. Keys are fixed and continue the earlier ones: accounts from 110, titles from 13,
// invoices from 5. Title 15 uses bank 341 and all four use species 1, which must therefore exist
// already.
void slipIssuingRoads(Context& c) {
  const int empresa = c.companies.front();
  c.insert("tavro.processo_notificacao", {{"id_processo_notificacao", whole(3)},
                                          {"descricao", txt("Envio de boletos")},
                                          {"remetente_default", txt("financeiro@boidourado.com.br")}});
  // Drawn once and used twice, in the text row and in the company's parameters, so that the
  // parameters point at this text.
  const int64_t texto = nextval(c, "tavro.sq_auto_texto");
  c.insert("tavro.auto_texto",
           {{"id_auto_texto", whole(texto)},
            {"id_processo_notificacao", whole(3)},
            {"assunto", txt("Boleto da NF <TITULO_NUMERO_NOTA> - <EMPRESA_RAZAO_SOCIAL>")},
            {"mensagem", txt("Prezado cliente <CLIENTE_RAZAO_SOCIAL> (<CLIENTE_CNPJ>),\nsegue o boleto do título com "
                             "vencimento em <TITULO_DATA_VENCIMENTO>: <LISTA_ANEXO>.\n<EMPRESA_RAZAO_SOCIAL> - "
                             "<EMPRESA_CIDADE>/<EMPRESA_UF>")}});
  // The binds are set in upper case for the statement's :t and :e. Only the first company's
  // parameter row is changed.
  sqlengine::Binds b;
  b.set("T", whole(texto));
  b.set("E", whole(empresa));
  c.db.execute("UPDATE TAVRO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = :t, "
               "CAMINHO_IMAGENS_COBREBEMX = '/opt/tavro/cobrebemx' WHERE CODIGO_EMPRESA = :e",
               b);

  // An empty agency digit and a null html both end up as null columns. The digit must still be a
  // valid pointer, since its first character is read.
  struct Conta {
    int banco;
    const char* nome;
    int conta;
    const char* digitoAgencia;
    int cobreBemX;
    const char* html;
  } contas[] = {
      {4, "Banco do Nordeste", 110, "7", 1,
       "<h3>Banco do Nordeste</h3><p><b>Recibo do Pagador</b> - autenticação mecânica no verso.</p>"},
      {275, "Banco Real ABN", 111, "", 1, nullptr},
      {707, "Daycoval", 112, "2", 0, nullptr},
  };
  // Within a pass the bank comes first, then the agency naming it, then the account naming the
  // agency.
  for (const Conta& k : contas) {
    c.insert("tavro_fin.banco", {{"codigo_banco", whole(k.banco)},
                                 {"nome", txt(k.nome)},
                                 {"tipo_numeracao_boleto", txt("C")},
                                 {"numero_boleto", whole(0)},
                                 {"seq_conta_corrente_default", whole(k.conta)},
                                 {"html_boleto_cobrebemx", k.html ? txt(k.html) : Value::null()}});
    // Bank 275 has an empty digit and so gets null. The code is built from the account key: 110
    // gives "02110".
    c.insert("tavro_fin.agencia", {{"sequencial_agencia", whole(k.conta)},
                                   {"codigo_banco", whole(k.banco)},
                                   {"codigo_agencia", txt("0" + std::to_string(2000 + k.conta))},
                                   {"digito_agencia", *k.digitoAgencia ? txt(k.digitoAgencia) : Value::null()}});
    // Bank 707 gets no codigo_empresa_banco, the one account here without it, and it also leaves
    // the component flag at 0. Its title is thus the case of a missing beneficiary code.
    c.insert("tavro_fin.conta_corrente", {{"sequencial_conta_corrente", whole(k.conta)},
                                          {"sequencial_agencia", whole(k.conta)},
                                          {"codigo_empresa", whole(empresa)},
                                          {"numero_conta", txt(std::to_string(30000 + k.conta))},
                                          {"digito_conta", txt("4")},
                                          {"nome", txt(std::string("Cobrança ") + k.nome)},
                                          {"numero_boleto", whole(40)},
                                          {"nosso_numero_ini", whole(1)},
                                          {"nosso_numero_fim", whole(999999)},
                                          {"codigo_empresa_banco", k.banco == 707 ? Value::null() : txt("4455667")},
                                          {"digito_empresa_banco", txt("1")},
                                          {"aceite_cobranca", txt("N")},
                                          {"tipo_conta", txt("CC")},
                                          {"utiliza_cobrebemx", whole(k.cobreBemX)}});
  }

  // Covers the agencies 101 to 109 of slipIssuing as well as the three above, so it has to run
  // after both loops. Agency 101 becomes "Agência 01101".
  c.db.execute("UPDATE TAVRO_FIN.AGENCIA SET NOME = 'Agência ' || CODIGO_AGENCIA WHERE SEQUENCIAL_AGENCIA BETWEEN 101 AND 112");

  // Invoices 1005 (the component's two titles), 1006 (a title beyond the bar code's value)
  // and 1007 (the account without beneficiary code).
  struct Titulo {
    // The invoice field is a key and an offset at once: 5 means invoice key 5, number 1005, order
    // key 905 and order number 5505.
    int seq, nota, banco;
    // The value field of a bank slip's bar code has ten digits, cents included, so 99,999,999.99
    // is the largest amount that fits. Title 15's 100,000,000.00 needs eleven.
    double valor;
  } titulos[] = {{13, 5, 4, 870.25}, {14, 5, 275, 120.00}, {15, 6, 341, 100000000.00}, {16, 7, 707, 310.00}};
  const int cliente = c.clients.at(0);
  // The bounds must cover the invoice numbers used in the titles above, or a link row would name
  // an invoice that was not created.
  for (int n = 5; n <= 7; ++n) {
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(900 + n)}, {"codigo_empresa", whole(empresa)},
                                  {"numero_pedido", whole(5500 + n)}, {"codigo_cliente", whole(cliente)},
                                  {"codigo_representante", whole(31)}, {"data_pedido", Value::date(c.today - 2)}});
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(n)}, {"codigo_empresa", whole(empresa)},
                                      {"nota_saida", whole(1000 + n)}, {"serie", txt("1")},
                                      {"data_emissao", Value::date(c.today)}, {"codigo_cliente", whole(cliente)},
                                      {"sequencial_pedido", whole(900 + n)}, {"situacao", txt("I")},
                                      {"situacao_aprovacao", txt("A")}});
  }
  // Unlike most titles of slipIssuing, these four share one client, the same as on their invoices,
  // and their original due date equals the current one.
  for (const Titulo& t : titulos) {
    c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(t.seq)},
                                          {"codigo_empresa", whole(empresa)},
                                          {"numero_titulo", txt("DM" + std::to_string(5000 + t.seq) + "/1")},
                                          {"codigo_cliente", whole(cliente)},
                                          {"codigo_banco", whole(t.banco)},
                                          {"valor", Value::number(t.valor)},
                                          {"data_emissao", Value::date(c.today)},
                                          {"data_vencimento", Value::date(c.today + 30)},
                                          {"data_vencimento_original", Value::date(c.today + 30)},
                                          {"id_especie_cobranca", whole(1)},
                                          {"mora_diaria", Value::number(0.25)},
                                          {"multa", Value::number(2)}});
    // Invoice and order are both derived from the same number, which keeps the link consistent
    // with the order stored on the invoice.
    c.insert("tavro_fin.relacionamento_titulo_receber", {{"sequencial_titulo_receber", whole(t.seq)},
                                                         {"sequencial_nota_saida", whole(t.nota)},
                                                         {"sequencial_pedido", whole(900 + t.nota)}});
  }
}

}  // namespace suite::database::demo
