// Demo rows of the slip issuing run: banks with their agencies and accounts (numbering by bank
// and by account, correspondents, an unregistered bank, a range near its end), receivable
// titles of several banks, a title without bank, a stored slip and a credit-bureau item.
#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

namespace {

using sqlengine::Value;
Value txt(const std::string& s) { return Value::text(s); }
Value whole(int64_t i) { return Value::integer(i); }

}  // namespace

void slipIssuing(Context& c) {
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
    c.insert("tavro_fin.agencia", {{"sequencial_agencia", whole(conta)},
                                   {"codigo_banco", whole(b.codigo)},
                                   {"codigo_agencia", txt("0" + std::to_string(1000 + conta))},
                                   {"digito_agencia", txt("1")}});
    // Bank 104's account is close to the end of its range and warns.
    const bool perto = b.codigo == 104;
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
                                          {"quantidade_resta_msg", whole(10)}});
  }
  // Titles: one per bank, 237 twice through its correspondents 320 and 422, and one without bank.
  struct Titulo {
    int banco;
    int correspondente;
    double valor;
  } titulos[] = {{341, 0, 1500.00}, {104, 0, 250.40}, {21, 0, 99.90},  {237, 320, 3200.00},
                 {237, 422, 410.00}, {399, 0, 75.00},  {107, 0, 820.00}, {741, 0, 60.00}, {0, 0, 45.00}};
  int t = 1;
  for (const Titulo& x : titulos) {
    const int conta = [&] {
      int s = 101;
      for (const Banco& b : bancos) {
        if (b.codigo == (x.correspondente ? x.correspondente : x.banco)) return s;
        ++s;
      }
      return 0;
    }();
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
              {"data_vencimento", Value::date(c.today + 30)}});
    ++t;
  }
  // Title 1 already holds a slip; title 2 is the subject of a credit-bureau item.
  c.insert("tavro_fin.titulo_receber_boleto", {{"id_titulo_receber_boleto", whole(1)},
                                               {"sequencial_titulo_receber", whole(1)},
                                               {"nome_arquivo", txt("Tit1DM5001-1.pdf")},
                                               {"boleto_impresso", txt("%PDF-1.4\n%%EOF\n")},
                                               {"data_criacao", Value::date(c.today)},
                                               {"origem", txt("A")},
                                               {"valor_boleto", Value::number(1500.00)},
                                               {"linha_instrucao_1", txt("Não receber após o vencimento.")}});
  c.db.execute("SELECT TAVRO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL FROM DUAL");
  c.insert("tavro_fin.serasa_pefin_item", {{"id_serasa_pefin_item", whole(1)}, {"sequencial_titulo_receber", whole(2)}});
  c.db.execute("UPDATE TAVRO_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = 'V' WHERE ROWNUM = 1");
}

}  // namespace suite::database::demo
