// Demo rows of the slip settings guard in each of its states. Accounts 103, 105, 108 and 109
// are homologated with the fingerprint of their demo settings; species 5 to 8, copies of
// species 1, put account 101 under homologation (homologado null, then 0), homologated whose
// fine was changed afterwards (refused), and homologated under version 2 (never compared).
// The copies' titles are those of invoice 1008, whose authorised NF-e comes last in the fill
// order. Species 1 is under homologation on accounts 101, 110, 111 and 112, so the slip roads of
// invoices 1005 to 1008 get past the manager's approval check.
//
// The fingerprints were stored by the guard itself on these settings and enciphered with the
// demo installation's key; EmissaoHomologacaoDemoTest checks that the guard still reads them back
// unchanged and says how to store them anew when the settings move.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

int64_t proximaLivre(Context& c, const std::string& tabela, const std::string& coluna) {
  auto cur = c.db.query("select nvl(max(" + coluna + "), 0) + 1 from " + tabela);
  cur->next();
  return cur->value(0).asInt();
}

// Species, account and the enciphered fingerprint the guard stored (empty: none stored).
struct Homologacao {
  int especie, conta;
  const char* homologado;  // "" for null
  int versao;              // 0 for null
  const char* chave;
};

// clang-format off
const Homologacao kHomologacoes[] = {
    {1, 103, "1", 1,
     "7EB85AE3382C331D380E213B6184869B6DAAAFD62DEB7ABD4A0C4B0A77AE4A5ABF818ECA263A0759ED05A1B683D121AC"
     "B26F82DE4BA88F8C9165B424A5A680B396ADC197A6E631F77EDD6EBABE7382B9B797C369BE53A476B0051055F30D40F7"
     "0411A349C547152327055CE939C081BE549560A12735EB59A7B613EB7DD963B1739BAAB687DB6FCD22330C54E450C39A"
     "A4F86ACF39021F3207061A2E0858A27A8BDF76D266FF57F548E47E9BFE2BC98871C42D3FD8688B9BAFBA5AF34134DF35"
     "914AA953BD8F688B328E68F0430257AA4311AD49AC4FB98B283DD8320255FD431DF5132736DD2F"},
    {1, 105, "1", 1,
     "B16C87DE33273818370F223A6083879C6CADA8CF26E271B675F353127FB652A276C83612EF4C192F0310ACB98CA84AF7"
     "7EA448E451A28182879266F577F45FD08BD82D3B02020E1254F7485410021136381642E73DD125F60FA377F251D0043B"
     "C15FF11FEF293B094DFF5BE83AC180B14182949D2331170CFA4AE60756F24AA88576C794A7B98CAEC495A94B1374E575"
     "C3D91226D77DD26CCF394B1FF311340115F54D5DED77CD380CA88FB3102BC98E7FD12233CC9DA2F20B28C9913FF919FC"
     "599161E716F3142A60B551EC7ED83040152373C4283FC998E97FCE24C99462E070CD9CB24EEC491EFF5CB7C1B89EBED7"
     "55BE4E0D5CBC82"},
    {1, 108, "1", 1,
     "9B5AB9809480DF60FF56E972A8CB4ED325E2668D64A02FF03F39145582B14F5FB28C7ADE3A0653E5789B380D58FC16A3"
     "A59D73CF44AF7794996D8CCF1152FC2E2D3A4EE474B443D99FA2B2FE7BAFFE242A24301512E43ACD58EC383DEB35A85C"
     "A07CCE7CB26AF8470329B03ECD55142DFA7C8E97DC6FD54FB98825C5943108EA4AB283DF71C192AAFE50E37CDC68DB61"
     "FD120356A7AC481B3E495DF34E1EEC0C1D2904A0B188DF62FB58E9076AC42F12FA4EA6B650E131411520F15BE65EB55B"
     "F730C335C395769D20BC5AE275D064BC5DEB48A74DAF5EEE4B18F50F21341E233DD5330756BDCE"},
    {1, 109, "1", 1,
     "1CDA380115015EE666FC50EC375AD82EFF195C83919726E926203F3EAB9A76866AF40246A3BF8ADE7380DC6AFF54BF0D"
     "130FE27FEB072CE92FFA1EBD3F3C160940176BF94343CD521437091551C5D44A0442163BC85DB244C217E266C25EF32B"
     "F10FA14FDF392B393DEF6BF80A1150E131B245CC1222063FC99835D567C39A79B445142839095AE237085BE572DF53EA"
     "778B84D5272CC965F41064F44FE128C1D267C562F74114360EAABB59BC698BCE3F12E27592A34F5FEB7998B5037A997F"
     "DB1CF7010F21F919AF0CEB74C483D630C89C39D63AD03F11ADBA56AF81D47DC29A7B96A4B55DAE"},
    {5, 101, "", 0, ""},
    {6, 101, "0", 0, ""},
    {7, 101, "1", 1,
     "35CB27CADA4B143114203305020226EF3CDA2F6FD220A173BE42105C5CCD409CA54C0FFF51A1B0BF93A906E67DC09622"
     "DC4EF24F8FD038F8090917B7010149EA4B1D6FC79CE86ABC4C1E2E7FCF8EC19989DA7CFD2EF6091CE16BBB4E0323A047"
     "D32E82B075A362E375FA0445D12AF86FD366A377FB0258C36580916A87977DC333F20E53E47BCE6B81CA678ED0322734"
     "0016D661A8AD82D367A0F247AB490C59AA431060F24A1DEB409CBB9F3C07ED51B98B64F511203F4FAF947CDE6AA44EA3"
     "0038DB7886A871B521AF47C485B77ECD56DA62B2BB799760E530C50B202033F136F037CA51D065AEABE16D8A92DD73C1"
     "738F818191D52BA035F55CEB1EFF5CBC899AA8B18473C562BA56F20659A6A341162E045CFA14F414283782F1"},
    {8, 101, "1", 2, ""},
    // Species 1 on the slip roads' accounts: Itaú's 101 and Daycoval's 112 under homologation, and
    // the component's 110 and 111, which print before the guard is reached.
    {1, 101, "0", 0, ""},
    {1, 110, "0", 0, ""},
    {1, 111, "0", 0, ""},
    {1, 112, "0", 0, ""},
};
// clang-format on
}  // namespace

void slipHomologation(Context& c) {
  const int empresa = c.companies.front();
  const struct {
    int id;
    const char* descricao;
  } copias[] = {{5, "Duplicata em boleto (em homologação)"},
                {6, "Duplicata em boleto (homologação iniciada)"},
                {7, "Duplicata em boleto (multa alterada)"},
                {8, "Duplicata em boleto (chave versão 2)"}};
  for (const auto& e : copias) {
    sqlengine::Binds b;
    b.set("ID", whole(e.id));
    b.set("D", txt(e.descricao));
    c.db.execute("INSERT INTO TAVRO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, "
                 "ESPECIE_BOLETO, PERCENTUAL_MORA_DIARIA, MULTA, NAO_EMITE_BOLETO_FATURAMENTO) "
                 "SELECT :ID, :D, TIPO, CODIGO_CARTEIRA, ESPECIE_BOLETO, PERCENTUAL_MORA_DIARIA, MULTA, "
                 "NAO_EMITE_BOLETO_FATURAMENTO FROM TAVRO_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = 1",
                 b);
  }
  for (const Homologacao& h : kHomologacoes)
    c.insert("tavro_fin.homologacao_boleto",
             {{"id_especie_cobranca", whole(h.especie)},
              {"sequencial_conta_corrente", whole(h.conta)},
              {"versao_patch", txt("2026.01.1")},
              {"homologado", *h.homologado ? whole(std::stoi(h.homologado)) : Value::null()},
              {"chave_boleto", *h.chave ? txt(h.chave) : Value::null()},
              {"data_chave_boleto", *h.chave ? Value::date(c.today - 10) : Value::null()},
              {"usuario_chave_boleto", *h.chave ? txt("MSOUZA") : Value::null()},
              {"versao_chave_boleto", h.versao ? whole(h.versao) : Value::null()}});
  // After species 7 was homologated on account 101 its fine went from 2 to 3.
  c.db.execute("UPDATE TAVRO_FIN.ESPECIE_COBRANCA SET MULTA = 3 WHERE ID_ESPECIE_COBRANCA = 7");

  // Invoice 1008: one title of Itaú's account 101 per copied species.
  const int64_t pedido = proximaLivre(c, "tavro_ven.pedido", "sequencial_pedido");
  const int64_t nota = proximaLivre(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
  const int cliente = c.clients.at(0);
  c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)}, {"codigo_empresa", whole(empresa)},
                                {"numero_pedido", whole(5508)}, {"codigo_cliente", whole(cliente)},
                                {"codigo_representante", whole(31)}, {"data_pedido", Value::date(c.today - 2)}});
  c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(nota)}, {"codigo_empresa", whole(empresa)},
                                    {"nota_saida", whole(1008)}, {"serie", txt("1")},
                                    {"data_emissao", Value::date(c.today)}, {"codigo_cliente", whole(cliente)},
                                    {"sequencial_pedido", whole(pedido)}, {"valor_total", Value::number(400.00)},
                                    {"situacao", txt("I")}, {"situacao_aprovacao", txt("A")}});
  for (const auto& e : copias) {
    const int64_t titulo = proximaLivre(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber");
    c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)},
                                          {"codigo_empresa", whole(empresa)},
                                          {"numero_titulo", txt("DM1008/" + std::to_string(e.id - 4))},
                                          {"codigo_cliente", whole(cliente)},
                                          {"codigo_banco", whole(341)},
                                          {"valor", Value::number(100.00)},
                                          {"data_emissao", Value::date(c.today)},
                                          {"data_vencimento", Value::date(c.today + 30)},
                                          {"data_vencimento_original", Value::date(c.today + 30)},
                                          {"id_especie_cobranca", whole(e.id)},
                                          {"mora_diaria", Value::number(0.5)},
                                          {"multa", Value::number(2)}});
    c.insert("tavro_fin.relacionamento_titulo_receber", {{"sequencial_titulo_receber", whole(titulo)},
                                                         {"sequencial_nota_saida", whole(nota)},
                                                         {"sequencial_pedido", whole(pedido)}});
  }
}

}  // namespace suite::database::demo
