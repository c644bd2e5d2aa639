// Demo coupons of the components company (the first whose MENSAGEIRO is not "M"), sent through
// the document server at 127.0.0.1:8118 (tavro-edoc-fake) by the in-process manager: an online
// terminal with coupons in typing (D), authorised (A) and in processing (P); a terminal whose
// cash was closed after its authorised coupon; a SAT terminal with an authorised CF-e. Ids
// 75001 on, terminals 751 to 753.
#include <cstdio>
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

// Declared by hand here, not through a header, so the signature and namespace must keep matching
// the definition or the link fails.
std::string comDigitoModulo11(const std::string& k);

namespace {
using sqlengine::Value;
}  // namespace

// Settings come first, then the terminals, then the coupons that refer to them by number, and last
// the cash closing. Without a suitable company it returns before writing anything.
void couponComponents(Context& c) {
  auto cur = c.db.query("select min(codigo_empresa) from tavro_nfe.parametros where mensageiro <> 'M'");
  // `min` returns a row even when nothing matches, so the null test is the one that catches a
  // missing company.
  if (!cur->next() || cur->value(0).isNull()) return;
  const int64_t empresa = cur->value(0).asInt();
  const std::string e = std::to_string(empresa);
  cur = c.db.query("select cgc from tavro_fis.empresa where codigo_empresa = " + e);
  if (!cur->next()) return;
  std::string cnpj;
  for (char ch : cur->value(0).asText())
    if (ch >= '0' && ch <= '9') cnpj += ch;
  // Pads a short CNPJ with zeros and cuts a long one. The key bodies below rely on exactly 14
  // digits.
  cnpj.resize(14, '0');
  cur = c.db.query("select count(*) from tavro_pdv.parametros where codigo_empresa = " + e);
  cur->next();
  // Decides only whether the main settings row is inserted. An existing one is left as it is, with
  // its own account and server.
  const bool temParametros = cur->value(0).asInt() > 0;
  cur.reset();

  // The server's account is the one the company's NFS-e uses (its document-server settings).
  if (!temParametros)
    c.insert("tavro_pdv.parametros", {{"codigo_empresa", whole(empresa)},
                                      {"edoc_usuario", txt("componentes")},
                                      {"edoc_host", txt("127.0.0.1")},
                                      {"edoc_porta", txt("8118")},
                                      {"edoc_grupo", txt("COMPONENTES")},
                                      {"edoc_senha", txt("demo-edoc-componentes")},
                                      {"edoc_serie_scan", txt("900")},
                                      {"edoc_motivos_contingencia", txt("Falha de comunicação com a SEFAZ;Sem acesso à internet")},
                                      {"edoc_delimitador", txt("|")},
                                      {"versao_xml_nfce", txt("4.00")},
                                      {"versao_xml", txt("4.00")},
                                      {"identificacao_ambiente_nfce", whole(2)},
                                      {"sat_delimitador", txt("|")},
                                      {"sat_cnpj", txt(cnpj)},
                                      {"sat_grupo", txt("SAT")},
                                      {"sat_usuario", txt("caixa")},
                                      {"sat_senha", txt("demo-edoc-componentes")},
                                      {"cnpj_software_house", txt("11222333000181")},
                                      {"cnpj_resp_tecnico", txt("11222333000181")},
                                      {"contato_resp_tecnico", txt("Suporte TAVRO")},
                                      {"email_resp_tecnico", txt("suporte@tavro.example")},
                                      {"fone_resp_tecnico", txt("6733334444")}});
  // This row and the next are outside the check above, so they are inserted whether or not the
  // company already had its main settings.
  c.insert("tavro_pdv.parametros_venda", {{"codigo_empresa", whole(empresa)}, {"serie_nfe", whole(8)}});
  c.insert("tavro_pdv.parametro_empresa",
           {{"codigo_empresa", whole(empresa)}, {"utiliza_nfce", whole(1)}, {"sat_id_modelo_documento", whole(59)}});

  struct Terminal {
    int64_t sequencial;
    const char* descricao;
    // Marks the terminal that gets the SAT address, serial number and signature in a separate
    // update.
    bool sat;
  };
  const Terminal terminais[] = {{751, "Componentes Caixa 01", false},
                                {752, "Componentes Caixa 02 (fechado)", false},
                                {753, "Componentes Caixa SAT", true}};
  for (const Terminal& t : terminais) {
    // The series is the last two digits of the terminal number, 751 giving 51. The coupons derive
    // theirs with the same formula, and the two must agree.
    c.insert("tavro_pdv.pdv", {{"sequencial_pdv", whole(t.sequencial)},
                               {"codigo_empresa", whole(empresa)},
                               {"descricao", txt(t.descricao)},
                               {"ativo", whole(1)},
                               {"modo_integracao", txt("ONLINE")},
                               {"tipo_emissao", txt("1")},
                               {"serie_nota", whole(t.sequencial % 100)},
                               {"forma_impressao", txt("L")}});
    // The serial number set here is also written out in the CF-e's key and in its `serie_nfe`, so
    // it has to be changed in all three places.
    if (t.sat)
      c.db.execute("update tavro_pdv.pdv set sat_ip = '127.0.0.1', sat_porta = 8169, sat_serie = '900007531', "
                   "sat_versao = '0.08', sat_sign_ac = 'SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT' "
                   "where sequencial_pdv = " + std::to_string(t.sequencial));
  }

  // The first demo user signs the coupons, or "TAVRO" when no users exist, as `front()` on an
  // empty container is undefined.
  const std::string criador = c.users.empty() ? "TAVRO" : c.users.front();
  struct Cupom {
    int64_t numero;
    int64_t pdv;
    const char* situacao;
    // 65 is an NFC-e and 59 a CF-e. It selects the key's shape and which columns are filled.
    int modelo;
  };
  // 7501 to 7503 on the online terminal; 7504 authorised before its cash was closed; 7505 the CF-e.
  const Cupom cupons[] = {{7501, 751, "D", 65}, {7502, 751, "A", 65}, {7503, 751, "P", 65},
                          {7504, 752, "A", 65}, {7505, 753, "A", 59}};
  for (const Cupom& k : cupons) {
    // 7501 gives 75001 and 7505 gives 75005. Two coupon numbers ending in the same two digits
    // would collide.
    const int64_t id = 75000 + k.numero % 100;
    const int serie = int(k.pdv % 100);
    const bool autorizado = std::string(k.situacao) == "A";
    // Both shapes make 43 characters, so 64 leaves room for the terminator.
    char corpo[64];
    // An NFC-e body is 6 + 14 + 2 + 3 + 9 + 1 + 8 digits. For coupon 7501 the series is "051", the
    // number "000007501" and the code "30007501". A CF-e has the nine-digit serial number and two
    // six-digit fields instead. The casts match `%lld`, since `int64_t` need not be `long long`.
    if (k.modelo == 65)
      std::snprintf(corpo, sizeof corpo, "502601%s65%03d%09lld1%08lld", cnpj.c_str(), serie, (long long)k.numero,
                    (long long)(30000000 + k.numero));
    else
      std::snprintf(corpo, sizeof corpo, "502601%s59900007531%06lld%06lld", cnpj.c_str(), (long long)k.numero,
                    (long long)(100000 + k.numero));
    const std::string chave = comDigitoModulo11(corpo);
    // `senha_chave_acesso` must equal the code placed in the key, so both use 30000000 plus the
    // number. An NFC-e has its key in any situation, a CF-e only once authorised. The protocol
    // belongs to authorised NFC-e alone. Dates fall at half a day, before the closing of terminal
    // 752 at 0.9, which is what puts that closing after its coupon.
    c.insert("tavro_pdv.cupom", {{"id_cupom", whole(id)},
                                 {"codigo_empresa", whole(empresa)},
                                 {"sequencial_pdv", whole(k.pdv)},
                                 {"numero_cupom", whole(k.numero)},
                                 {"serie", whole(serie)},
                                 {"numero_documento", whole(k.numero)},
                                 {"senha_chave_acesso", k.modelo == 65 ? whole(30000000 + k.numero) : Value::null()},
                                 {"chave_acesso", k.modelo == 65 || autorizado ? txt(chave) : Value::null()},
                                 {"serie_nfe", k.modelo == 59 ? txt("900007531") : Value::null()},
                                 {"situacao", txt(k.situacao)},
                                 {"id_modelo_documento_efd", whole(k.modelo)},
                                 {"cpf", txt("00000000000")},
                                 {"valor_total", num(37.80)},
                                 {"data_emissao", Value::date(c.today + 0.5)},
                                 {"tipo_emissao_nfce", txt("1")},
                                 {"numero_protocolo", autorizado && k.modelo == 65 ? txt("150260000" + std::to_string(k.numero))
                                                                                  : Value::null()},
                                 {"data_autorizacao", autorizado ? Value::date(c.today + 0.5) : Value::null()},
                                 {"criacao_user", txt(criador)},
                                 {"criacao_data", Value::date(c.today + 0.5)}});
    // One item per coupon, reusing the coupon's id. 2 at 18.90 make the 37.80 total, and the taxes
    // are rounded to cents: 17% is 6.426, stored as 6.43, 1.65% is 0.62 and 7.6% is 2.87. They are
    // literals, so a new price means working them out again.
    c.insert("tavro_pdv.cupom_item", {{"id_cupom_item", whole(id)},
                                      {"id_cupom", whole(id)},
                                      {"sequencial_ins", whole(10)},
                                      {"codigo_produto", txt("7501")},
                                      {"descricao", txt("CONECTOR ELÉTRICO 10MM")},
                                      {"ncm", txt("8536.90.90")},
                                      {"cfop", whole(5102)},
                                      {"codigo_natureza", whole(5102)},
                                      {"natureza_operacao", txt("VENDA DE MERCADORIA")},
                                      {"unidade", txt("UN")},
                                      {"quantidade", num(2)},
                                      {"valor_unitario", num(18.90)},
                                      {"valor_total", num(37.80)},
                                      {"origem", whole(0)},
                                      {"cst_icms", txt("000")},
                                      {"base_icms", num(37.80)},
                                      {"aliquota_icms", num(17)},
                                      {"valor_icms", num(6.43)},
                                      {"cst_pis", txt("01")},
                                      {"base_pis", num(37.80)},
                                      {"aliquota_pis", num(1.65)},
                                      {"valor_pis", num(0.62)},
                                      {"cst_cofins", txt("01")},
                                      {"base_cofins", num(37.80)},
                                      {"aliquota_cofins", num(7.6)},
                                      {"valor_cofins", num(2.87)},
                                      {"valor_tributos", num(11.89)}});
    // A single payment covers the whole 37.80, so receipts and coupon total agree.
    c.insert("tavro_pdv.cupom_recebimento", {{"id_cupom_recebimento", whole(id)},
                                             {"id_cupom", whole(id)},
                                             {"id_forma_pagamento", whole(1)},
                                             {"origem", txt("M")},
                                             {"valor", num(37.80)}});
  }
  // The cash of terminal 752 was closed after its authorised coupon.
  c.insert("tavro_pdv.fechamento", {{"id_fechamento", whole(75001)}, {"sequencial_pdv", whole(752)},
                                    {"data_fechamento", Value::date(c.today + 0.9)}});
}

}  // namespace suite::database::demo
