// Demo rows of the coupons sent through the document server: the "M" company's points of sale
// reach the server at 127.0.0.1:8118 and print in the three modes (E with a printer, P, L);
// payment forms, point-of-sale clients (a known consumer with a rural property's CNPJ, a
// foreign client), coupons with items of several CSTs and payments in cash with change, by
// card terminal (VISA and HIPERCARD acquirers) and manual; coupons in D, P and A, one whose key
// carries the emission digit 9, a cash closing after one coupon, the technical notes of model 65.
#include <cstdio>
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

// Seeds the rows an electronic consumer coupon needs, from company settings, terminals, payment
// forms and clients down to the coupons with their items and payments. couponDocumentServer finds
// the company first and writes nothing without one; its digits then go into each key that
// chaveCupom lays out and comDigitoModulo11 closes. Master rows go in before the coupons that name
// them, and three running counters hand out item, payment and card-operation ids.
// comDigitoModulo11 stays outside the unnamed namespace because DemoCupomSAT.cpp declares it again
// and links to it.
std::string comDigitoModulo11(const std::string& k) {
  // Weights run 2, 3, ... 9 from the rightmost digit and then start again at 2, which is why the
  // loop walks the string backwards. Each character is turned into a number by subtracting '0', so
  // the input must hold digits alone.
  int sum = 0, weight = 2;
  for (auto it = k.rbegin(); it != k.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  // Remainders 0 and 1 would give 11 and 10, which don't fit in one digit, so both become 0. For
  // "43" the sum is 3*2 + 4*3 = 18, the remainder is 7 and the digit is 4, giving "434".
  const int r = sum % 11;
  return k + char('0' + (r <= 1 ? 0 : 11 - r));
}

namespace {
using sqlengine::Value;

// A model-65 key: state 50, year and month, the CNPJ, series, number, emission digit, code and
// the modulo-11 check digit.
std::string chaveCupom(const std::string& cnpj, int serie, int64_t numero, char emissao, int64_t codigo) {
  // The body is 6 + 14 + 2 + 3 + 9 + 1 + 8 = 43 characters, so 64 leaves room for the terminator.
  // The length holds only with a 14-digit CNPJ, a series up to 999 and a code up to 8 digits,
  // since the widths in the format are minimums and a longer value would stretch the key.
  char head[64];
  // The casts to long long match %lld whatever type int64_t stands for on the platform. Year and
  // month are the literal 2601, so the key doesn't follow c.today as the coupon's dates do.
  std::snprintf(head, sizeof head, "502601%s65%03d%09lld%c%08lld", cnpj.c_str(), serie, (long long)numero, emissao,
                (long long)codigo);
  return comDigitoModulo11(head);
}

// One product line, filled by position, so the order of the fields matters to the lists below. The
// ICMS base is typed in by hand and not derived from quantity and price, which lets an exempt line
// carry 0 and a reduced one carry less than its value. A null barras becomes a null column.
struct Item {
  const char* produto;
  const char* descricao;
  const char* ncm;
  const char* cst;
  double quantidade, unitario, base, aliquota;
  const char* barras;
};

struct Pagamento {
  int forma;
  char origem;  // T terminal, M manual
  double valor, troco;
  const char* adquirente;  // the terminal's acquirer, or the manual card's administrator
  const char* autorizacao;
};
}  // namespace

// Needs points of sale 1 and 2 to exist already: 2 is only updated here and 1 is used as it
// stands, while 4 is inserted. The ids of clients, property and payment forms are fixed, so a
// second run over the same rows would write the same ids again.
void couponDocumentServer(Context& c) {
  auto cur = c.db.query("select min(codigo_empresa) from tavro_nfe.parametros where mensageiro = 'M'");
  // min() over no rows still returns one row holding null, so the null test is the one that
  // catches a base without an "M" company. The function then leaves before its first insert.
  if (!cur->next() || cur->value(0).isNull()) return;
  const int64_t empresa = cur->value(0).asInt();
  // The order of the columns is the contract with the reads by position below: 0 to 3 are the
  // account's settings and 4 is the company's CNPJ.
  cur = c.db.query("select edoc_usuario, edoc_grupo, edoc_senha, edoc_delimitador, e.cgc from tavro_nfe.parametros p, "
                   "tavro_fis.empresa e where e.codigo_empresa = p.codigo_empresa and p.codigo_empresa = " +
                   std::to_string(empresa));
  cur->next();
  // The server's account is the company's own setting, copied as the installer does.
  const Value usuario = cur->value(0), grupo = cur->value(1), senha = cur->value(2), delim = cur->value(3);
  std::string cnpj;
  // Keeps digits alone, as the CNPJ may be stored with its punctuation: 12.345.678/0001-90 becomes
  // 12345678000190.
  for (char ch : cur->value(4).asText())
    if (ch >= '0' && ch <= '9') cnpj += ch;
  // Forces exactly 14 digits, which the fixed layout of the key relies on. A shorter number is
  // filled with zeros on the right and a longer one is cut.
  cnpj.resize(14, '0');
  cur.reset();
  // A null delimiter falls back to "|". The contingency reasons are one text split by semicolons,
  // with a blank after the first separator and an empty entry between the second and third
  // reasons, so whatever splits it meets both cases. couponSat later updates this table for the
  // same company.
  c.insert("tavro_pdv.parametros", {{"codigo_empresa", whole(empresa)},
                                    {"edoc_usuario", usuario},
                                    {"edoc_host", txt("127.0.0.1")},
                                    {"edoc_porta", txt("8118")},
                                    {"edoc_grupo", grupo},
                                    {"edoc_senha", senha},
                                    {"edoc_serie_scan", txt("900")},
                                    {"edoc_motivos_contingencia",
                                     txt("Falha de comunicação com a SEFAZ; Sem acesso à internet;;SEFAZ fora do ar")},
                                    {"edoc_delimitador", delim.isNull() ? txt("|") : delim},
                                    {"versao_xml_nfce", txt("4.00")},
                                    {"versao_xml", txt("4.00")},
                                    {"impressoras_edoc", txt("NFCE;BALCAO")},
                                    {"identificacao_ambiente_nfce", whole(1)},
                                    {"cnpj_resp_tecnico", txt("11222333000181")},
                                    {"contato_resp_tecnico", txt("Suporte TAVRO")},
                                    {"email_resp_tecnico", txt("suporte@tavro.example")},
                                    {"fone_resp_tecnico", txt("6733334444")}});
  // Series 7 is not the one the coupons below carry: each of those takes the number of its point
  // of sale as its series.
  c.insert("tavro_pdv.parametros_venda", {{"codigo_empresa", whole(empresa)}, {"serie_nfe", whole(7)}});
  c.insert("tavro_pdv.parametro_empresa", {{"codigo_empresa", whole(empresa)}, {"utiliza_nfce", whole(1)}});
  // Terminal 1 prints on its own printer (E); 2 through the print manager (P); 4 locally (L).
  c.db.execute("update tavro_pdv.pdv set forma_impressao = 'P', nfce_impressora = null where sequencial_pdv = 2");
  // The series equals the terminal's number, in step with the coupons, whose series is taken from
  // their point of sale. Coupons 104 and 107 and the cash closing at the end refer to this row.
  c.insert("tavro_pdv.pdv", {{"sequencial_pdv", whole(4)},
                             {"codigo_empresa", whole(empresa)},
                             {"descricao", txt("Caixa 04 (impressão local)")},
                             {"ativo", whole(1)},
                             {"modo_integracao", txt("ONLINE")},
                             {"tipo_emissao", txt("1")},
                             {"serie_nota", whole(4)},
                             {"forma_impressao", txt("L")}});
  // Touches only categories that already hold an intermediary's CNPJ. Coupon 102 is written on
  // category 2, so it depends on that row being there.
  c.db.execute("update tavro_pdv.categoria_pedido set utiliza_intermediador = 1 where cnpj_intermediador is not null");

  // The id is what Pagamento::forma refers to, while codigo is the tax authority's own code for
  // the means of payment. The two differ, as PIX has id 6 and code "17", so a payment must be
  // given the id.
  struct Forma {
    int id;
    const char* descricao;
    const char* codigo;
    int tipo;
  };
  const Forma formas[] = {{1, "DINHEIRO", "01", 1},          {2, "CARTÃO DE CRÉDITO", "03", 3},
                          {3, "CARTÃO DE DÉBITO", "04", 3},  {4, "CREDIÁRIO DA LOJA", "05", 1},
                          {5, "VALE CASA DO CAMPO", "99", 1}, {6, "PIX", "17", 1}};
  // These rows go in before any coupon, since every payment below names one of the six ids. SAT
  // coupons use ids 1 to 4 as well, so renumbering the forms changes both sets.
  for (const Forma& f : formas)
    c.insert("tavro_pdv.forma_pagamento", {{"id_forma_pagamento", whole(f.id)},
                                           {"descricao", txt(f.descricao)},
                                           {"codigo_forma_pgto_sefaz", txt(f.codigo)},
                                           {"tipo", whole(f.tipo)},
                                           {"ativo", whole(1)}});

  // Clients: a known consumer (a person with a rural property), a foreign tourist.
  const std::string cpf = c.newCpf();
  const std::string cnpjFazenda = c.newCnpj();
  c.insert("tavro_pdv.cliente", {{"codigo_cliente", whole(1)},
                                 {"nome", txt("JOÃO DA SILVA PRODUTOR")},
                                 {"cpf_cnpj", txt(cpf)},
                                 {"inscricao_estadual", txt("ISENTO")},
                                 {"logradouro", txt("RUA DAS PALMEIRAS")},
                                 {"numero", txt("120")},
                                 {"bairro", txt("CENTRO")},
                                 {"codigo_municipio", whole(5002704)},
                                 {"municipio", txt("CAMPO GRANDE")},
                                 {"uf", txt("MS")},
                                 {"cep", txt("79002-000")},
                                 {"fone", txt("(67) 99999-1111")}});
  // The person is registered by CPF and as "ISENTO", while the property has its own CNPJ and state
  // registration. Coupon 102 names both rows, so the buyer's identity has two candidates there.
  c.insert("tavro_pdv.propriedade_rural", {{"id_propriedade_rural", whole(1)},
                                           {"codigo_cliente", whole(1)},
                                           {"nome", txt("FAZENDA BOA VISTA")},
                                           {"cnpj", txt(cnpjFazenda)},
                                           {"inscricao_estadual", txt("283456789")}});
  // The foreign client's document holds letters, the state is "EX" and a country is given, while
  // the municipality code and postal code stay out. Code that expects a CPF or CNPJ made of digits
  // meets its exception here.
  c.insert("tavro_pdv.cliente", {{"codigo_cliente", whole(2)},
                                 {"nome", txt("MARÍA GONZÁLEZ")},
                                 {"cpf_cnpj", txt("AR30111222")},
                                 {"logradouro", txt("AV. CORRIENTES")},
                                 {"numero", txt("1500")},
                                 {"municipio", txt("BUENOS AIRES")},
                                 {"uf", txt("EX")},
                                 {"codigo_pais", whole(639)},
                                 {"pais", txt("ARGENTINA")}});

  // The first user of the context signs the rows; with no users the fixed name is used, so front()
  // is never called on an empty list.
  const std::string criador = c.users.empty() ? "TAVRO" : c.users.front();
  // Zero in cliente, propriedade or categoria means none and is written as null, as is a null cpf
  // or email. The emission character goes both into the key and into the coupon's own column, so
  // the two agree.
  struct Cupom {
    int64_t numero;
    int pdv;
    const char* situacao;
    char emissao;
    const char* cpf;
    int cliente, propriedade, categoria;
    const char* email;
    std::vector<Item> itens;
    std::vector<Pagamento> pagamentos;
  };
  // The lines come to 49.80 + 22.47 + 0.10 + 18.75 = 91.12, the sum of coupon 101's four payments.
  // The 020 line's base is 18.75 less 35%, 12.1875 rounded to 12.19, and must move together with
  // the 35 written as its reduction further down.
  const std::vector<Item> mercearia = {
      {"1001", "ARROZ TIPO 1 5KG", "1006.30.21", "000", 2, 24.90, 49.80, 17, "7891234567895"},
      {"1002", "ÓLEO DE SOJA 900ML", "1507.90.11", "060", 3, 7.49, 0, 0, "7896543210982"},
      {"1003", "SACOLA PLÁSTICA", "99", "040", 1, 0.10, 0, 0, nullptr},
      {"1004", "CAFÉ TORRADO 500G", "0901.21.00", "020", 1, 18.75, 12.19, 17, "7890000000017"}};
  const std::vector<Item> rural = {{"2001", "SAL MINERAL 25KG", "2309.90.90", "900", 4, 89.90, 359.60, 12, "7899999999991"},
                                   {"2002", "ARAME FARPADO 500M", "7313.00.00", "000", 1, 420.00, 420.00, 17, nullptr}};
  const std::vector<Item> lembranca = {{"3001", "ERVA MATE 1KG", "0903.00.10", "000", 2, 21.50, 43.00, 17, "7891111111112"}};
  // Each coupon's payments must match its items: rural gives 359.60 + 420.00 = 779.60 and
  // lembranca 2 * 21.50 = 43.00. Changing a price or a quantity above means changing the payments
  // here too.
  const std::vector<Cupom> cupons = {
      // Cash with change, a VISA and a HIPERCARD card by the terminal, and a manual debit card.
      {101, 1, "D", '1', "00000000000", 0, 0, 0, "cliente@example.com", mercearia,
       {{1, 'M', 42.18, 7.82, nullptr, nullptr},
        {2, 'T', 30.00, 0, "VISA CREDITO", "AUT123"},
        {2, 'T', 10.00, 0, "HIPERCARD", "AUT456"},
        {3, 'M', 8.94, 0, "ELO DEBITO", "AUT789"}}},
      // A known consumer buying for the rural property, on the intermediary category.
      {102, 1, "D", '1', nullptr, 1, 1, 2, nullptr, rural, {{4, 'M', 779.60, 0, nullptr, nullptr}}},
      // A foreign client paying with the store's voucher.
      {103, 1, "D", '1', nullptr, 2, 0, 0, nullptr, lembranca, {{5, 'M', 43.00, 0, nullptr, nullptr}}},
      // Sent offline before: its key carries the emission digit 9.
      {104, 4, "D", '9', "00000000000", 0, 0, 0, nullptr, lembranca, {{1, 'M', 43.00, 0, nullptr, nullptr}}},
      {105, 2, "P", '1', "00000000000", 0, 0, 0, nullptr, lembranca, {{1, 'M', 43.00, 0, nullptr, nullptr}}},
      // Authorised: the first on terminal 1 may be cancelled, the second's cash is closed.
      {106, 1, "A", '1', "00000000000", 0, 0, 0, nullptr, lembranca, {{1, 'M', 43.00, 0, nullptr, nullptr}}},
      {107, 4, "A", '1', "00000000000", 0, 0, 0, nullptr, lembranca, {{1, 'M', 43.00, 0, nullptr, nullptr}}},
      // A PIX payment: a code the technical note dates.
      {108, 2, "D", '1', "00000000000", 0, 0, 0, nullptr, lembranca, {{6, 'M', 43.00, 0, nullptr, nullptr}}},
  };
  // The counters live outside the loop so that ids keep rising from one coupon to the next.
  // couponSat starts its own at 69001, clear of these.
  int64_t item = 1, recebimento = 1, tef = 1;
  for (const Cupom& k : cupons) {
    // Ids of their own range: the sequence's first values belong to the coupons the tests write.
    const int64_t id = 1000 + k.numero;
    const int serie = k.pdv;
    // The last argument is the key's numeric code and has to equal senha_chave_acesso in the
    // insert below. Coupon 104 gives series 004, number 000000104, emission 9 and code 10000104.
    const std::string chave = chaveCupom(cnpj, serie, k.numero, k.emissao, 10000000 + k.numero);
    double total = 0;
    // Each line is rounded to cents before it is added, with the same formula as the item's
    // valor_total, so the coupon's total equals the sum of its rows. Adding 0.5 before the cut to
    // int rounds halves up, which holds for amounts that aren't negative.
    for (const Item& i : k.itens) total += int(i.quantidade * i.unitario * 100 + 0.5) / 100.0;
    double troco = 0;
    for (const Pagamento& p : k.pagamentos) troco += p.troco;
    const bool autorizado = std::string(k.situacao) == "A";
    // The coupon goes in before its items and payments, which carry its id. Only situation "A"
    // gets a protocol and an authorisation date; the others leave both null. The dates stand at
    // today + 0.5, and the cash closing of terminal 4 at today + 0.9, so the closing falls after
    // coupon 107.
    c.insert("tavro_pdv.cupom", {{"id_cupom", whole(id)},
                                 {"codigo_empresa", whole(empresa)},
                                 {"sequencial_pdv", whole(k.pdv)},
                                 {"numero_cupom", whole(k.numero)},
                                 {"serie", whole(serie)},
                                 {"numero_documento", whole(9000 + k.numero)},
                                 {"senha_chave_acesso", whole(10000000 + k.numero)},
                                 {"chave_acesso", txt(chave)},
                                 {"situacao", txt(k.situacao)},
                                 {"id_modelo_documento_efd", whole(65)},
                                 {"sequencial_categoria_pedido", k.categoria ? whole(k.categoria) : Value::null()},
                                 {"cpf", k.cpf ? txt(k.cpf) : Value::null()},
                                 {"codigo_cliente", k.cliente ? whole(k.cliente) : Value::null()},
                                 {"id_propriedade_rural", k.propriedade ? whole(k.propriedade) : Value::null()},
                                 {"email", k.email ? txt(k.email) : Value::null()},
                                 {"observacoes", txt("Cupom " + std::to_string(k.numero) + " - obrigado pela preferência")},
                                 {"valor_total", num(total)},
                                 {"valor_troco", num(troco)},
                                 {"data_emissao", Value::date(c.today + 0.5)},
                                 {"tipo_emissao_nfce", txt(std::string(1, k.emissao))},
                                 {"numero_protocolo", autorizado ? txt("150260000" + std::to_string(k.numero)) : Value::null()},
                                 {"data_autorizacao", autorizado ? Value::date(c.today + 0.5) : Value::null()},
                                 {"criacao_user", txt(criador)},
                                 {"criacao_data", Value::date(c.today + 0.5)}});
    // The step is added before use, so the first item gets 20, then 30, 40 and so on.
    int seq = 10;
    for (const Item& i : k.itens) {
      const double valor = int(i.quantidade * i.unitario * 100 + 0.5) / 100.0;
      // A base times a percentage is already an amount in cents, hence the division by 100 after
      // rounding: 49.80 * 17 = 846.6 becomes 847, or 8.47. ICMS uses the typed base, whereas PIS,
      // COFINS and the total tax work on the line's full value. The reduction and the benefit code
      // depend on the CST alone, 020 and 040.
      c.insert("tavro_pdv.cupom_item", {{"id_cupom_item", whole(item++)},
                                        {"id_cupom", whole(id)},
                                        {"sequencial_ins", whole(seq += 10)},
                                        {"codigo_produto", txt(i.produto)},
                                        {"descricao", txt(i.descricao)},
                                        {"codigo_barras", i.barras ? txt(i.barras) : Value::null()},
                                        {"ncm", txt(i.ncm)},
                                        {"cfop", whole(5102)},
                                        {"codigo_natureza", whole(5102)},
                                        {"natureza_operacao", txt("VENDA DE MERCADORIA")},
                                        {"unidade", txt("UN")},
                                        {"quantidade", num(i.quantidade)},
                                        {"valor_unitario", num(i.unitario)},
                                        {"valor_total", num(valor)},
                                        {"origem", whole(0)},
                                        {"cst_icms", txt(i.cst)},
                                        {"base_icms", num(i.base)},
                                        {"aliquota_icms", num(i.aliquota)},
                                        {"valor_icms", num(int(i.base * i.aliquota + 0.5) / 100.0)},
                                        {"reducao_base_icms", std::string(i.cst) == "020" ? num(35) : Value::null()},
                                        {"codigo_beneficio", std::string(i.cst) == "040" ? txt("MS800001") : Value::null()},
                                        {"cst_pis", txt("01")},
                                        {"base_pis", num(valor)},
                                        {"aliquota_pis", num(1.65)},
                                        {"valor_pis", num(int(valor * 1.65 + 0.5) / 100.0)},
                                        {"cst_cofins", txt("01")},
                                        {"base_cofins", num(valor)},
                                        {"aliquota_cofins", num(7.6)},
                                        {"valor_cofins", num(int(valor * 7.6 + 0.5) / 100.0)},
                                        {"valor_tributos", num(int(valor * 31.45 + 0.5) / 100.0)}});
    }
    // Card data goes to one of two places. A manual payment keeps the administrator and
    // authorisation in its own row, while a terminal payment leaves them null there and gets a
    // tef_operacao row instead.
    for (const Pagamento& p : k.pagamentos) {
      // The id is kept in a variable because the terminal's operation must point at the same
      // payment after the counter has moved on.
      const int64_t r = recebimento++;
      const bool terminal = p.origem == 'T';
      c.insert("tavro_pdv.cupom_recebimento",
               {{"id_cupom_recebimento", whole(r)},
                {"id_cupom", whole(id)},
                {"id_forma_pagamento", whole(p.forma)},
                {"origem", txt(std::string(1, p.origem))},
                {"valor", num(p.valor)},
                {"valor_troco", p.troco > 0 ? num(p.troco) : Value::null()},
                {"nome_administradora", !terminal && p.adquirente ? txt(p.adquirente) : Value::null()},
                {"cnpj_administradora", !terminal && p.adquirente ? txt("01027058000191") : Value::null()},
                {"autorizacao", !terminal && p.autorizacao ? txt(p.autorizacao) : Value::null()}});
      // The acquirer and authorisation are written with no null test, so a payment marked 'T' must
      // supply both.
      if (terminal)
        c.insert("tavro_pdv.tef_operacao", {{"id_tef_operacao", whole(tef++)},
                                            {"id_cupom_recebimento", whole(r)},
                                            {"situacao", txt("C")},
                                            {"adquirente", txt(p.adquirente)},
                                            {"cnpj_adquirente", txt("01425787000104")},
                                            {"autorizacao", txt(p.autorizacao)}});
    }
  }
  // The cash of terminal 4 was closed after its authorised coupon.
  c.insert("tavro_pdv.fechamento", {{"id_fechamento", whole(1)}, {"sequencial_pdv", whole(4)},
                                    {"data_fechamento", Value::date(c.today + 0.9)}});
  // Model 65's technical notes in force in both environments.
  for (const char* ambiente : {"P", "H"})
    for (double versao : {1.00, 1.10, 1.20})
      c.insert("tavro_nfe.nota_tecnica_vigencia", {{"codigo_nota", txt("2020.006")},
                                                   {"versao", num(versao)},
                                                   {"modelo", txt("65")},
                                                   {"ambiente", txt(ambiente)},
                                                   {"data_vigencia", Value::date(dateOf(2021, 4, 5))}});
}

}  // namespace suite::database::demo
