// Demo rows of the CF-e SAT coupons: the "M" company's fiscal-manager settings, two SAT points of
// sale at 127.0.0.1:8169 (one printing on the service's printer, whose name holds a blank, one
// printing a PDF), a known consumer with an address, one whose district is missing, a rural
// property with its CNPJ and address, coupons with every kind of payment and change, two
// authorised CF-e (the cash of the second closed after it), and two NFC-e for the re-send: one in
// I the point of sale set aside ("N") and one in processing waiting for the offline resolve.
#include <cstdio>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

// A key of 43 digits closed by its modulo-11 check digit (DemoCupomNFCe.cpp).
std::string comDigitoModulo11(const std::string& k);

namespace {
using sqlengine::Value;
// Turns a null pointer into a null column, so the optional fields of the tables below can be
// written as nullptr.
Value opt(const char* v) { return v ? Value::text(v) : Value::null(); }

// Unlike Item in DemoCupomNFCe.cpp it has no ICMS base, which is derived from the line's value
// when the rate is above zero. Discount and other charges are amounts for the whole line, not per
// unit, and a zero in either is written as null.
struct ItemSAT {
  const char* produto;
  const char* descricao;
  const char* ncm;
  const char* cest;
  const char* cst;
  double quantidade, unitario, aliquota, desconto, outros, aproximado;
};

// No acquirer is kept here, because the terminal's data is the same fixed text for any 'T'
// payment. As in the other file, the change isn't part of the value.
struct PagamentoSAT {
  int forma;
  char origem;  // T terminal, M manual
  double valor, troco;
};
}  // namespace

// Builds on rows couponDocumentServer writes: the company's parameters, payment forms 1 to 4,
// client 1 and terminal 4's neighbours 1 and 2. It completes the settings, adds terminals and
// clients, then writes the SAT coupons with their items and payments, and last two bare model-65
// coupons. Its ids sit in ranges of their own (69x for master rows, 69xxx for coupons and their
// children) so both sets can share the tables.
void couponSat(Context& c) {
  auto cur = c.db.query("select min(codigo_empresa) from tavro_nfe.parametros where mensageiro = 'M'");
  // The null test matters as much as next(), because min() answers with a null row when no company
  // uses the "M" messenger. Nothing has been written at that point.
  if (!cur->next() || cur->value(0).isNull()) return;
  const int64_t empresa = cur->value(0).asInt();
  cur = c.db.query("select cgc from tavro_fis.empresa where codigo_empresa = " + std::to_string(empresa));
  cur->next();
  std::string cnpj;
  // Strips the punctuation, leaving digits alone. This also keeps quotes out of the text joined
  // into the update below.
  for (char ch : cur->value(0).asText())
    if (ch >= '0' && ch <= '9') cnpj += ch;
  // The SAT key has a fixed place of 14 digits for the CNPJ, so a short one is filled with zeros
  // on the right and a long one is cut.
  cnpj.resize(14, '0');
  cur.reset();
  const std::string e = std::to_string(empresa);
  // An update and not an insert, as the company's row is the one couponDocumentServer creates;
  // with no such row it would change nothing. The password is read from the same row's edoc_senha,
  // which therefore has to be filled in beforehand to be the one used.
  c.db.execute("update tavro_pdv.parametros set sat_delimitador = '|', cnpj_software_house = '11222333000181', "
               "sat_cnpj = '" + cnpj + "', sat_grupo = 'SAT', sat_usuario = 'caixa', "
               // The service's password is the installation's setting, copied as the installer does.
               "sat_senha = nvl(edoc_senha, 'sat-demo') where codigo_empresa = " + e);
  // 59 is the model of the CF-e SAT and matches the model written on the SAT coupons and inside
  // their keys.
  c.db.execute("update tavro_pdv.parametro_empresa set sat_id_modelo_documento = 59 where codigo_empresa = " + e);

  // Two SAT terminals on the company's fiscal-manager service.
  struct TerminalSAT {
    int64_t sequencial;
    const char* descricao;
    const char* forma;
    const char* impressora;
    const char* serie;
  };
  // The serial has nine digits, the width its place in the key needs, and is repeated where the
  // coupons' keys are built, so both places must change together. Form "L" goes with a null
  // printer, since that terminal makes a PDF.
  const TerminalSAT terminais[] = {{691, "Caixa SAT 01", "E", "SAT CAIXA 01", "900001234"},
                                   {692, "Caixa SAT 02 (PDF)", "L", nullptr, "900005678"}};
  // The modulo keeps the series to three digits: 691 stays 691, while 1691 would also give 691.
  // The coupons apply the same modulo to their terminal, so the two agree.
  for (const auto& t : terminais)
    c.insert("tavro_pdv.pdv", {{"sequencial_pdv", whole(t.sequencial)},
                               {"codigo_empresa", whole(empresa)},
                               {"descricao", txt(t.descricao)},
                               {"ativo", whole(1)},
                               {"modo_integracao", txt("ONLINE")},
                               {"tipo_emissao", txt("1")},
                               {"serie_nota", whole(t.sequencial % 1000)},
                               {"forma_impressao", txt(t.forma)},
                               {"nfce_impressora", opt(t.impressora)},
                               {"sat_ip", txt("127.0.0.1")},
                               {"sat_porta", whole(8169)},
                               {"sat_serie", txt(t.serie)},
                               {"sat_versao", txt("0.08")},
                               {"sat_sign_ac", txt("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT")}});

  // A town known by its CEP, for the rural property.
  c.insert("tavro_fin.cidade", {{"id_cidade", whole(690001)}, {"codigo", whole(690001)}, {"descricao", txt("SIDROLÂNDIA")},
                                {"uf", txt("MS")}, {"codigo_ibge", whole(5007901)}});
  // The postal code points at the city by its code 690001, inserted just before. Its text is the
  // same as that of the rural property below, which is how the two can be matched.
  c.insert("tavro_fin.cep", {{"cep", txt("79170-000")}, {"codigo_cidade", whole(690001)}, {"logradouro", txt("Rodovia")}});
  // These strings must live until the coupons have been written, because the coupon table keeps
  // bare pointers to their characters.
  const std::string cpfMaria = c.newCpf(), cpfPedro = c.newCpf();
  // The town is stored in lower case with blanks around it and the street number is left out, so a
  // reader has to trim the name and cope with no number.
  c.insert("tavro_pdv.cliente", {{"codigo_cliente", whole(691)},
                                 {"nome", txt("MARIA APARECIDA DOS SANTOS")},
                                 {"cpf_cnpj", txt(cpfMaria)},
                                 {"logradouro", txt("RUA 14 DE JULHO")},
                                 {"bairro", txt("SÃO FRANCISCO")},
                                 {"municipio", txt("  campo grande ")},
                                 {"uf", txt("MS")},
                                 {"cep", txt("79010-470")}});
  // Bairro is left out on purpose for coupon 6904; filling it in would remove the refused case.
  // The postal code is absent as well.
  c.insert("tavro_pdv.cliente", {{"codigo_cliente", whole(692)},
                                 {"nome", txt("PEDRO ALVES")},
                                 {"cpf_cnpj", txt(cpfPedro)},
                                 {"logradouro", txt("RUA DOM AQUINO")},
                                 {"numero", txt("88")},
                                 {"municipio", txt("CAMPO GRANDE")},
                                 {"uf", txt("MS")}});
  // The rural property of the demo's producer (client 1), with its own CNPJ and address.
  auto prod = c.db.query("select cpf_cnpj from tavro_pdv.cliente where codigo_cliente = 1");
  // Takes the CPF already given to client 1, so that coupon 6903 and the client's row carry the
  // same one. A new number is made only when that client isn't found.
  const std::string cpfProdutor = prod->next() ? prod->value(0).asText() : c.newCpf();
  prod.reset();
  // Client 1 already owns property 1 from the other set, so he has two, and the coupon has to name
  // 691 to say which one is buying. The town is spelled without its accent here but with it in the
  // city table.
  c.insert("tavro_pdv.propriedade_rural", {{"id_propriedade_rural", whole(691)},
                                           {"codigo_cliente", whole(1)},
                                           {"nome", txt("SÍTIO ÁGUA BOA")},
                                           {"cnpj", txt(c.newCnpj())},
                                           {"logradouro", txt("RODOVIA MS-162 KM 12")},
                                           {"bairro", txt("ZONA RURAL")},
                                           {"municipio", txt("SIDROLANDIA")},
                                           {"uf", txt("MS")},
                                           {"cep", txt("79170-000")}});

  // The net lines are 45.80 - 1.80 = 44.00, then 25.35, 19.98 + 0.50 = 20.48 and 14.50, in all
  // 104.33. Approximate taxes add up to 19.57, with the second line's zero written as null on its
  // item.
  const std::vector<ItemSAT> cesta = {
      {"6901", "ARROZ PARBOILIZADO 5KG", "1006.30.21", nullptr, "000", 2, 22.90, 17, 1.80, 0, 9.14},
      {"6902", "FEIJÃO CARIOCA 1KG", "0713.33.19", nullptr, "020", 3, 8.45, 12, 0, 0, 0},
      {"6903", "REFRIGERANTE 2L", "2202.10.00", "03.007.00", "060", 2, 9.99, 0, 0, 0.50, 6.31},
      {"6904", "PÃO DE QUEIJO 400G", "1905.90.90", nullptr, "102", 1, 14.50, 0, 0, 0, 4.12}};
  const std::vector<ItemSAT> simples = {{"6905", "CARVÃO VEGETAL 3KG", "4402.90.00", nullptr, "000", 1, 19.90, 17, 0, 0, 6.18}};
  const std::string criador = c.users.empty() ? "TAVRO" : c.users.front();
  // A zero client or property means none. The items are copied into each coupon, but cpf is only a
  // pointer, so whatever it points to must outlast the list.
  struct CupomSAT {
    int64_t numero;
    int pdv;
    const char* situacao;
    const char* cpf;
    int cliente, propriedade;
    std::vector<ItemSAT> itens;
    std::vector<PagamentoSAT> pagamentos;
  };
  // Payments have to match the net total: 30.00 + 25.00 + 49.33 = 104.33 for the first coupon and
  // 19.90 for the others. The 3.50 and 0.10 of change come on top and aren't counted.
  const std::vector<CupomSAT> cupons = {
      // Cash with change, a manual card and a card by the terminal, written in that order.
      {6901, 691, "D", "00000000000", 0, 0, cesta, {{1, 'M', 30.00, 3.50}, {3, 'M', 25.00, 0}, {2, 'T', 49.33, 0}}},
      // A known consumer with her address, on the PDF terminal.
      {6902, 692, "D", cpfMaria.c_str(), 691, 0, simples, {{1, 'M', 19.90, 0.10}}},
      // The producer buying for his rural property: the property's CNPJ and address.
      {6903, 691, "D", cpfProdutor.c_str(), 1, 691, simples, {{4, 'M', 19.90, 0}}},
      // A customer whose district is missing: refused before anything is sent.
      {6904, 691, "D", cpfPedro.c_str(), 692, 0, simples, {{1, 'M', 19.90, 0}}},
      // Authorised CF-e: the first may be cancelled, the second's cash was closed after it.
      {6905, 691, "A", "00000000000", 0, 0, simples, {{1, 'M', 19.90, 0}}},
      {6906, 692, "A", "00000000000", 0, 0, simples, {{1, 'M', 19.90, 0}}},
  };
  int64_t item = 69001, recebimento = 69001, tef = 69001;
  for (const CupomSAT& k : cupons) {
    // Takes the last two digits of the number, so 6905 becomes 69005. A new coupon needs an ending
    // of its own, and not 10 or 11, which the re-send rows below already use.
    const int64_t id = 69000 + k.numero % 100;
    // Decides whether the coupon has a fiscal identity at all: key, document number, equipment
    // serial and authorisation date are written only for "A" and stay null for "D".
    const bool autorizado = std::string(k.situacao) == "A";
    // Picks the serial by terminal, with 691 on one side and any other terminal on the other, so a
    // third terminal would need a case here.
    const std::string serieSat = k.pdv == 691 ? "900001234" : "900005678";
    char corpo[64];
    // Lays out 6 + 14 + 2 + 9 + 6 + 6 = 43 digits, with the equipment's serial where a model-65
    // key has series and number. Coupon 6905 gives number 006905 and code 106905. The body is
    // built for each coupon but used only when authorised.
    std::snprintf(corpo, sizeof corpo, "502601%s59%s%06lld%06lld", cnpj.c_str(), serieSat.c_str(), (long long)k.numero,
                  (long long)(100000 + k.numero));
    double total = 0, aproximado = 0, troco = 0;
    for (const ItemSAT& i : k.itens) {
      // The gross value is rounded to cents first, then the line's discount is taken off and its
      // other charges added: 2 * 22.90 = 45.80, less 1.80, gives 44.00.
      total += int(i.quantidade * i.unitario * 100 + 0.5) / 100.0 - i.desconto + i.outros;
      aproximado += i.aproximado;
    }
    for (const PagamentoSAT& p : k.pagamentos) troco += p.troco;
    // The total is net of discounts, and the tax total is worked out on it: 104.33 * 31.45 =
    // 3281.18 rounds to 3281 cents, or 32.81. Change is null when there is none, whereas the
    // coupons of the other file store a zero.
    c.insert("tavro_pdv.cupom", {{"id_cupom", whole(id)},
                                 {"codigo_empresa", whole(empresa)},
                                 {"sequencial_pdv", whole(k.pdv)},
                                 {"numero_cupom", whole(k.numero)},
                                 {"serie", whole(k.pdv % 1000)},
                                 {"chave_acesso", autorizado ? txt(comDigitoModulo11(corpo)) : Value::null()},
                                 {"numero_documento", autorizado ? whole(k.numero) : Value::null()},
                                 {"serie_nfe", autorizado ? txt(serieSat) : Value::null()},
                                 {"situacao", txt(k.situacao)},
                                 {"id_modelo_documento_efd", whole(59)},
                                 {"cpf", opt(k.cpf)},
                                 {"codigo_cliente", k.cliente ? whole(k.cliente) : Value::null()},
                                 {"id_propriedade_rural", k.propriedade ? whole(k.propriedade) : Value::null()},
                                 {"valor_total", num(total)},
                                 {"valor_troco", troco > 0 ? num(troco) : Value::null()},
                                 {"valor_aproximado_tributos", num(aproximado)},
                                 {"valor_total_tributos", num(int(total * 31.45 + 0.5) / 100.0)},
                                 {"data_emissao", Value::date(c.today + 0.5)},
                                 {"tipo_emissao_nfce", txt("1")},
                                 {"data_autorizacao", autorizado ? Value::date(c.today + 0.5) : Value::null()},
                                 {"criacao_user", txt(criador)},
                                 {"criacao_data", Value::date(c.today + 0.5)}});
    // Starting from 0 makes the first item 10, then 20, 30 and 40.
    int seq = 0;
    for (const ItemSAT& i : k.itens) {
      // This is the value before discount and charges, which go in columns of their own. The item
      // rows therefore add up to the coupon's total only once both are applied.
      const double valor = int(i.quantidade * i.unitario * 100 + 0.5) / 100.0;
      // The ICMS base is the full line value when there is a rate and 0 otherwise. The 000 line
      // gives 45.80 * 17 = 778.6, rounded to 779 cents, or 7.79; with no rate both base and tax
      // are 0. Discount, other charges and approximate taxes turn a zero into null.
      c.insert("tavro_pdv.cupom_item", {{"id_cupom_item", whole(item++)},
                                        {"id_cupom", whole(id)},
                                        {"sequencial_ins", whole(seq += 10)},
                                        {"codigo_produto", txt(i.produto)},
                                        {"descricao", txt(i.descricao)},
                                        {"ncm", txt(i.ncm)},
                                        {"cest", opt(i.cest)},
                                        {"cfop", whole(5102)},
                                        {"codigo_natureza", whole(5102)},
                                        {"natureza_operacao", txt("VENDA DE MERCADORIA")},
                                        {"unidade", txt("UN")},
                                        {"quantidade", num(i.quantidade)},
                                        {"valor_unitario", num(i.unitario)},
                                        {"valor_total", num(valor)},
                                        {"valor_desconto", i.desconto > 0 ? num(i.desconto) : Value::null()},
                                        {"valor_outros", i.outros > 0 ? num(i.outros) : Value::null()},
                                        {"origem", whole(std::string(i.cst) == "060" ? 9 : 0)},
                                        {"cst_icms", txt(i.cst)},
                                        {"base_icms", num(i.aliquota > 0 ? valor : 0)},
                                        {"aliquota_icms", num(i.aliquota)},
                                        {"valor_icms", num(int(valor * i.aliquota + 0.5) / 100.0)},
                                        {"cst_pis", txt("01")},
                                        {"base_pis", num(valor)},
                                        {"aliquota_pis", num(1.65)},
                                        {"valor_pis", num(int(valor * 1.65 + 0.5) / 100.0)},
                                        {"cst_cofins", txt("01")},
                                        {"base_cofins", num(valor)},
                                        {"aliquota_cofins", num(7.6)},
                                        {"valor_cofins", num(int(valor * 7.6 + 0.5) / 100.0)},
                                        {"valor_tributos", num(int(valor * 31.45 + 0.5) / 100.0)},
                                        {"valor_aproximado_tributos", i.aproximado > 0 ? num(i.aproximado) : Value::null()}});
    }
    // Ids rise in the order of the list, so it fixes the order of the payments: coupon 6901 gets
    // 69001 for cash, 69002 for the manual card and 69003 for the terminal's.
    for (const PagamentoSAT& p : k.pagamentos) {
      const int64_t r = recebimento++;
      c.insert("tavro_pdv.cupom_recebimento", {{"id_cupom_recebimento", whole(r)},
                                               {"id_cupom", whole(id)},
                                               {"id_forma_pagamento", whole(p.forma)},
                                               {"origem", txt(std::string(1, p.origem))},
                                               {"valor", num(p.valor)},
                                               {"valor_troco", p.troco > 0 ? num(p.troco) : Value::null()}});
      // Only a terminal payment has an operation row, tied to it by the id saved in r. In this
      // data that is the last payment of coupon 6901.
      if (p.origem == 'T')
        c.insert("tavro_pdv.tef_operacao", {{"id_tef_operacao", whole(tef++)},
                                            {"id_cupom_recebimento", whole(r)},
                                            {"situacao", txt("C")},
                                            {"tipo", txt("CRT")},
                                            {"adquirente", txt("REDE")},
                                            {"cnpj_adquirente", txt("01425787000104")},
                                            {"autorizacao", txt("SAT691")}});
    }
  }
  // The cash of the PDF terminal was closed after its authorised coupon.
  c.insert("tavro_pdv.fechamento", {{"id_fechamento", whole(69001)}, {"sequencial_pdv", whole(692)},
                                    {"data_fechamento", Value::date(c.today + 0.9)}});

  // NFC-e for the re-send: one the point of sale set aside (I, "N"), one in processing whose
  // offline contingency waits to be resolved.
  struct Reenvio {
    // Ids are given outright here instead of being derived from the number, and they must stay
    // clear of the 69001 to 69006 of the SAT coupons.
    int64_t id, numero;
    int pdv;
    const char* situacao;
    const char* ignorado;
    int resolver;
  };
  // Both rows sit on points of sale 1 and 2 of the NFC-e set, not on the SAT terminals. A null in
  // ignorado leaves the second row's column null, so only the first counts as set aside.
  const Reenvio reenvios[] = {{69010, 6910, 1, "I", "N", 0}, {69011, 6911, 2, "P", nullptr, 1}};
  for (const Reenvio& r : reenvios) {
    char corpo[64];
    // Follows the model-65 layout of chaveCupom, which is local to the other file and can't be
    // called from here. The emission digit is a literal 1, and the code starts at 20000000, so
    // 6910 gives 20006910, apart from the 10000000 range of the other coupons.
    std::snprintf(corpo, sizeof corpo, "502601%s65%03d%09lld1%08lld", cnpj.c_str(), r.pdv, (long long)r.numero,
                  (long long)(20000000 + r.numero));
    // Only the coupon itself is written, with a fixed total and no items or payments, so a query
    // that joins those tables won't return these two. The resolver flag also sets the emission
    // type, 9 when it is on and 1 when it is off.
    c.insert("tavro_pdv.cupom", {{"id_cupom", whole(r.id)},
                                 {"codigo_empresa", whole(empresa)},
                                 {"sequencial_pdv", whole(r.pdv)},
                                 {"numero_cupom", whole(r.numero)},
                                 {"serie", whole(r.pdv)},
                                 {"chave_acesso", txt(comDigitoModulo11(corpo))},
                                 {"situacao", txt(r.situacao)},
                                 {"situacao_cupom_ignorado", opt(r.ignorado)},
                                 {"resolver_contingencia_offline", whole(r.resolver)},
                                 {"id_modelo_documento_efd", whole(65)},
                                 {"cpf", txt("00000000000")},
                                 {"valor_total", num(19.90)},
                                 {"data_emissao", Value::date(c.today + 0.5)},
                                 {"tipo_emissao_nfce", txt(r.resolver ? "9" : "1")},
                                 {"criacao_user", txt(criador)},
                                 {"criacao_data", Value::date(c.today + 0.5)}});
  }
}

}  // namespace suite::database::demo
