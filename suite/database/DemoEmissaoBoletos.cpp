// Demo rows of the slip issuing run: banks with their agencies and accounts (numbering by bank
// and by account, correspondents, an unregistered bank, a range near its end), charge species
// and portfolios, receivable titles of several banks on exit invoices and orders, an
// unapproved invoice, a title without bank, instructions, observations with placeholders, a
// PIX account, a stored slip and a credit-bureau item.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

#include <cstdio>
#include <vector>

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// A one-page PDF that says what it is; the merge of a run reads it like any slip.
std::string pdfDeUmaLinha(const std::string& texto) {
  // The text goes between the parentheses of a PDF string as it is, so a caller must pass plain
  // text without parentheses or backslashes.
  const std::string conteudo = "BT /F1 12 Tf 72 760 Td (" + texto + ") Tj ET";
  // Position in this array gives the object number: catalog 1, page tree 2, page 3, content 4,
  // font 5. The "n 0 R" references inside the strings rely on that order, so moving an entry means
  // renumbering them. The Length of object 4 counts only the content bytes, not the line breaks
  // around them.
  const std::string objetos[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> posicoes;
  int n = 1;
  for (const std::string& o : objetos) {
    // The offset is taken before the object is appended, so it points at the first digit of its "n
    // 0 obj" line. Object 1 starts at 9, the length of the header line with its line break.
    posicoes.push_back(pdf.size());
    pdf += std::to_string(n++) + " 0 obj\n" + o + "\nendobj\n";
  }
  // Byte position of the cross-reference table, which the end of the document repeats after
  // startxref so that a reader can find it.
  const std::size_t xref = pdf.size();
  // Six entries: the free entry 0 written here and one for each of the five objects. The trailer's
  // Size has to agree with this count.
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (std::size_t p : posicoes) {
    char linha[24];
    // A cross-reference entry is exactly 20 bytes, which is why a space precedes the line break.
    // Offset 9 gives "0000000009 00000 n " plus the break, and the 24-byte buffer also has room
    // for the terminating null.
    std::snprintf(linha, sizeof linha, "%010zu 00000 n \n", p);
    pdf += linha;
  }
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}
}  // namespace

// Builds the rows from the bottom up: banks with agency and account, portfolios and species,
// orders and invoices, then the titles with their links, and last the settings that change rows
// already present. Local tables drive the loops, and the keys are fixed numbers that later
// statements repeat as literals. At least one company and one client must exist, since the first
// of each is taken without a check.
void slipIssuing(Context& c) {
  // The order of this table matters, because accounts are numbered by position. The last field
  // becomes the bank's own numero_boleto, separate from the counter kept on the account.
  struct Banco {
    int codigo;
    const char* nome;
    const char* tipo;
    int ultimo;
  } bancos[] = {{341, "Itaú Unibanco", "B", 1200}, {104, "Caixa Econômica Federal", "C", 0},
                {21, "Banestes", "B", 300},        {237, "Bradesco", "B", 5000},
                {320, "China Construction Bank", "B", 10}, {422, "Safra", "B", 77},
                {399, "HSBC", "B", 40},            {107, "BBM", "B", 12},
                {741, "Ribeirão Preto", "B", 3}};
  // Accounts run from 101 in table order: 341 gets 101, 104 gets 102, 21 gets 103, 237 gets 104,
  // 320 gets 105, 422 gets 106 and so on to 109. The literals 102 and 103 further down and the
  // search for a correspondent's account depend on this.
  int seq = 101;
  for (const Banco& b : bancos) {
    const int conta = seq++;
    c.insert("tavro_fin.banco", {{"codigo_banco", whole(b.codigo)},
                                 {"nome", txt(b.nome)},
                                 {"tipo_numeracao_boleto", txt(b.tipo)},
                                 {"numero_boleto", whole(b.ultimo)},
                                 {"codigo_empresa_banco", txt("123456")},
                                 {"digito_empresa_banco", txt("7")},
                                 {"seq_conta_corrente_default", whole(conta)}});
    // Agency and account share one key, so the account row can name its agency without a lookup.
    // Account 101 gets agency code "01101".
    c.insert("tavro_fin.agencia", {{"sequencial_agencia", whole(conta)},
                                   {"codigo_banco", whole(b.codigo)},
                                   {"codigo_agencia", txt("0" + std::to_string(1000 + conta))},
                                   {"digito_agencia", txt("1")}});
    // Bank 104's account is close to the end of its range and warns.
    const bool perto = b.codigo == 104;
    // Bank 104's counter stands at 995 in a range ending at 1000, so 5 numbers remain, fewer than
    // the 10 in quantidade_resta_msg. The other accounts start at 0 with a range up to 999999.
    c.insert("tavro_fin.conta_corrente", {{"sequencial_conta_corrente", whole(conta)},
                                          {"sequencial_agencia", whole(conta)},
                                          {"codigo_empresa", whole(c.companies.front())},
                                          {"numero_conta", txt(std::to_string(20000 + conta))},
                                          {"digito_conta", txt("5")},
                                          {"nome", txt(std::string("Cobrança ") + b.nome)},
                                          {"numero_boleto", whole(perto ? 995 : 0)},
                                          {"nosso_numero_ini", whole(1)},
                                          {"nosso_numero_fim", whole(perto ? 1000 : 999999)},
                                          {"flag_mensagem", whole(1)},
                                          {"quantidade_resta_msg", whole(10)},
                                          {"codigo_empresa_banco", txt("7654321")},
                                          {"digito_empresa_banco", txt("3")},
                                          {"aceite_cobranca", txt(b.codigo == 341 ? "S" : "N")},
                                          {"tipo_conta", txt("CC")},
                                          {"imprime_sacador_avalista", whole(b.codigo == 341 ? 1 : 0)},
                                          {"sacador_avalista", txt("Fomento Mercantil Demo S.A.")},
                                          {"sacador_avalista_cnpj", txt("11.222.333/0001-81")},
                                          {"endereco", txt("Avenida Paulista")},
                                          {"numero_endereco", txt("1000")},
                                          {"bairro", txt("Bela Vista")},
                                          {"cidade", txt("São Paulo")},
                                          {"uf", txt("SP")},
                                          {"cep", txt("01310-100")}});
  }
  c.db.execute("UPDATE TAVRO_FIN.BANCO SET LOCAL_PAGAMENTO = 'PAGÁVEL PREFERENCIALMENTE NA CAIXA' WHERE CODIGO_BANCO = 104");
  // The placeholders are stored as written. This has to follow the bank loop, as before it there
  // would be no row 341 to update.
  c.db.execute("UPDATE TAVRO_FIN.BANCO SET OBSERVACAO_BOLETO = 'Cliente <codigo cliente>. Referente à NF <numero nota>.', "
               "NUMERO_DOCUMENTO_BOLETO = 'T' WHERE CODIGO_BANCO = 341");
  // Bank 104's account has its own observation with the standard phrases.
  c.db.execute("UPDATE TAVRO_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 1, GERAR_OBS_PADRAO_VARIAVEIS = 1, "
               "OBSERVACAO_BOLETO = 'Multa de R$ <valor multa> após o vencimento.<valor abatimento>. <dias protesto>.', "
               "CODIGO_EMPRESA_BANCO = '123456' WHERE SEQUENCIAL_CONTA_CORRENTE = 102");

  // Charge species and portfolios: one registered and one unregistered, one species that
  // invoicing does not send and one that is no slip at all.
  c.insert("tavro_fin.carteira", {{"codigo_carteira", txt("109")}, {"descricao", txt("Simples com registro")},
                                  {"dias_protesto", whole(5)}});
  // Marked as unregistered by cobranca_registrada 0; the row for portfolio 109 leaves that column
  // out. Species 2 is the one that uses CNR.
  c.insert("tavro_fin.carteira", {{"codigo_carteira", txt("CNR")}, {"descricao", txt("Sem registro")},
                                  {"dias_protesto", whole(0)}, {"cobranca_registrada", whole(0)}});
  // Species 3 differs from species 1 by its last field, which becomes
  // nao_emite_boleto_faturamento, and species 4 by its tipo DP instead of CO.
  struct Especie {
    int id;
    const char* descricao;
    const char* tipo;
    const char* carteira;
    int naoEmite;
  } especies[] = {{1, "Duplicata em boleto", "CO", "109", 0},
                  {2, "Boleto sem registro", "CO", "CNR", 0},
                  {3, "Boleto fora do faturamento", "CO", "109", 1},
                  {4, "Depósito em conta", "DP", "109", 0}};
  for (const Especie& e : especies)
    c.insert("tavro_fin.especie_cobranca", {{"id_especie_cobranca", whole(e.id)},
                                            {"descricao", txt(e.descricao)},
                                            {"tipo", txt(e.tipo)},
                                            {"codigo_carteira", txt(e.carteira)},
                                            {"especie_boleto", txt("DM")},
                                            {"percentual_mora_diaria", Value::number(0.33)},
                                            {"multa", Value::number(2)},
                                            {"nao_emite_boleto_faturamento", whole(e.naoEmite)}});
  // Instruction 4 has to exist here because title 1 refers to it near the end.
  c.insert("tavro_fin.instrucao_cobranca", {{"codigo_instrucao", whole(4)}, {"descricao", txt("Conceder abatimento")},
                                            {"campo_modificacao", txt("A")}, {"tipo_complemento", txt("N")},
                                            {"tipo_modificacao", txt("A")}});
  // Titles: one per bank, 237 twice through its correspondents 320 and 422, and one without bank.
  struct Titulo {
    // Zero stands for no bank and is written as null; the correspondent follows the same rule.
    int banco;
    int correspondente;
    double valor;
    int especie;
    int nota;  // index into the invoices below; -1 only through the order
  } titulos[] = {{341, 0, 1500.00, 1, 0}, {104, 0, 250.40, 1, 0}, {21, 0, 99.90, 1, 1},   {237, 320, 3200.00, 1, 1},
                 {237, 422, 410.00, 3, 1}, {399, 0, 75.00, 2, 1},  {107, 0, 820.00, 1, 1}, {741, 0, 60.00, 1, 1},
                 {0, 0, 45.00, 1, 2},      {341, 0, 130.00, 1, 3}, {237, 0, 500.00, 1, -1}, {341, 0, 88.00, 4, 1}};
  // Exit invoices: 1001 and 1002 approved, 1004 whose title has no bank, 1003 not approved.
  struct Nota {
    // The last of the three numbers is a small offset: order 1 gets key 901 and number 5501. The
    // first is the invoice's key, while a title refers to an invoice by its index in this array,
    // so index 2 means key 3, number 1004.
    int seq, numero, pedido;
    // For invoice 1001 the total is the sum of its two titles, 1500.00 + 250.40 = 1750.40.
    double total;
    const char* aprovacao;
  } notas[] = {{1, 1001, 1, 1750.40, "A"}, {2, 1002, 2, 5133.90, "A"}, {3, 1004, 3, 45.00, "A"}, {4, 1003, 4, 130.00, "P"}};
  const int empresa = c.companies.front();
  // The order goes in before the invoice that names it. These invoices all belong to the first
  // client, whereas the titles below are spread over the clients.
  for (const Nota& n : notas) {
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(900 + n.pedido)}, {"codigo_empresa", whole(empresa)},
                                  {"numero_pedido", whole(5500 + n.pedido)}, {"codigo_cliente", whole(c.clients.at(0))},
                                  {"codigo_representante", whole(31)}, {"data_pedido", Value::date(c.today - 2)}});
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(n.seq)}, {"codigo_empresa", whole(empresa)},
                                      {"nota_saida", whole(n.numero)}, {"serie", txt("1")},
                                      {"data_emissao", Value::date(c.today)}, {"codigo_cliente", whole(c.clients.at(0))},
                                      {"sequencial_pedido", whole(900 + n.pedido)}, {"valor_total", Value::number(n.total)},
                                      {"situacao", txt("I")}, {"situacao_aprovacao", txt(n.aprovacao)}});
  }
  // Title keys follow the array from 1 to 12. Keys 1 and 2 are used as literals below, and the
  // next titles, added by slipIssuingRoads, begin at 13.
  int t = 1;
  for (const Titulo& x : titulos) {
    // Repeats the numbering of the bank loop to find an account, preferring the correspondent over
    // the title's own bank. Title 4, bank 237 through 320, gets 105, and title 5, through 422,
    // gets 106. The result is stored only when there is a correspondent, so the 0 returned for the
    // title without bank reaches no row.
    const int conta = [&] {
      int s = 101;
      for (const Banco& b : bancos) {
        if (b.codigo == (x.correspondente ? x.correspondente : x.banco)) return s;
        ++s;
      }
      return 0;
    }();
    // The client is picked by remainder, so the index stays in range however few clients there
    // are: with five, title 7 takes index 2. Title 2 alone carries a discount with its date. The
    // original due date is two days before the current one, so the two can be told apart.
    c.insert("tavro_fin.titulo_receber",
             {{"sequencial_titulo_receber", whole(t)},
              {"codigo_empresa", whole(c.companies.front())},
              {"numero_titulo", txt("DM" + std::to_string(5000 + t) + "/1")},
              {"codigo_cliente", whole(c.clients.at(static_cast<std::size_t>(t) % c.clients.size()))},
              {"codigo_banco", x.banco ? whole(x.banco) : Value::null()},
              {"banco_correspondente", x.correspondente ? whole(x.correspondente) : Value::null()},
              {"seq_conta_correspondente", x.correspondente ? whole(conta) : Value::null()},
              {"valor", Value::number(x.valor)},
              {"data_emissao", Value::date(c.today)},
              {"data_vencimento", Value::date(c.today + 30)},
              {"data_vencimento_original", Value::date(c.today + 28)},
              {"id_especie_cobranca", whole(x.especie)},
              {"desconto", t == 2 ? Value::number(5) : Value::null()},
              {"data_desconto", t == 2 ? Value::date(c.today + 20) : Value::null()},
              {"mora_diaria", Value::number(0.5)},
              {"multa", Value::number(2)}});
    // Title 11 has index -1 and borrows only the order of the second invoice, 902. Its invoice
    // column stays null, which makes it reachable through the order alone.
    const Nota* n = x.nota >= 0 ? &notas[x.nota] : &notas[1];
    c.insert("tavro_fin.relacionamento_titulo_receber",
             {{"sequencial_titulo_receber", whole(t)},
              {"sequencial_nota_saida", x.nota >= 0 ? whole(n->seq) : Value::null()},
              {"sequencial_pedido", whole(900 + n->pedido)}});
    // Advanced only after the link row, since the title and its link must carry the same key.
    ++t;
  }
  // Title 1 carries an abatement instruction; bank 341's observation names client and invoice.
  c.insert("tavro_fin.instrucao_titulo", {{"sequencial_titulo_receber", whole(1)}, {"codigo_instrucao", whole(4)},
                                          {"complemento", txt("12.50")}});
  // Bank 021's account issues its slips with a PIX charge.
  c.insert("tavro_fin.parametros_cobranca", {{"codigo_empresa", whole(empresa)},
                                             {"sequencial_conta", whole(103)},
                                             {"id_especie_cobranca", whole(1)},
                                             {"qr_code_gerar", whole(1)},
                                             {"qr_code_client_id", txt("demo-cliente")},
                                             {"qr_code_client_secret", txt("demo-segredo")},
                                             {"qr_code_chave_pix", txt("financeiro@demo.com.br")}});
  c.db.execute("UPDATE TAVRO_FIN.CLIENTE SET TIPO_INSCRICAO = 'J', NUMERO = '100', CEP = '01001-000', "
               "ENDERECO = 'Rua Direita' WHERE CODIGO_CLIENTE <= 12");
  // Client 2 gets a billing address that differs from the main address set just above for clients
  // up to 12.
  c.db.execute("UPDATE TAVRO_FIN.CLIENTE SET ENDERECO_COBRANCA = 'Caixa Postal', NUMERO_COBRANCA = '77', "
               "BAIRRO_COBRANCA = 'Centro', CEP_COBRANCA = '01002-000' WHERE CODIGO_CLIENTE = 2");
  // No condition here or in the next statement, so the setting applies to every row of the table.
  c.db.execute("UPDATE TAVRO_VEN.PARAMETROS SET DESCONTO_ABATIMENTO_BOLETO = 1");
  c.db.execute("UPDATE TAVRO_FIN.PARAMETROS SET IMPRIME_COMPROVANTE_ENTREGA = 1");
  // Title 1 already holds a slip; title 2 is the subject of a credit-bureau item.
  c.insert("tavro_fin.titulo_receber_boleto", {{"id_titulo_receber_boleto", whole(1)},
                                               {"sequencial_titulo_receber", whole(1)},
                                               {"nome_arquivo", txt("Tit1DM5001-1.pdf")},
                                               {"boleto_impresso", Value::blob(pdfDeUmaLinha("Boleto armazenado do titulo 1"))},
                                               {"data_criacao", Value::date(c.today)},
                                               {"origem", txt("A")},
                                               {"valor_boleto", Value::number(1500.00)},
                                               {"linha_instrucao_1", txt("Não receber após o vencimento.")}});
  // The slip above took id 1 by hand. Drawing one number and dropping it moves the sequence on, so
  // that with a sequence starting at 1 the next slip does not collide with it.
  c.db.execute("SELECT TAVRO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL FROM DUAL");
  c.insert("tavro_fin.serasa_pefin_item", {{"id_serasa_pefin_item", whole(1)}, {"sequencial_titulo_receber", whole(2)}});
  // ROWNUM = 1 changes a single employee; without an ordering, which one is left to the database.
  c.db.execute("UPDATE TAVRO_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = 'V' WHERE ROWNUM = 1");
  // Comes last because it builds on these rows: it uses bank 341 and species 1, and names the
  // agencies of both functions.
  slipIssuingRoads(c);
}

}  // namespace suite::database::demo
