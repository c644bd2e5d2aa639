// Demo rows of meat traceability: company 1 with traceability on (the fake library's address,
// a demo login, the failure recipient and a template in TAVRO.AUTO_TEXTO), its SIF, a traced
// head office and a branch traced through it, and the load "Rastreabilidade Safe Trace" with
// one order each. The head office's boxes come from a slaughter origin (twice the same
// production table, its quarter lot received from plant 2, which has a database link) and from
// a two-stage deboning; the branch's box from the two-stage deboning only.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
// Hands out primary keys per table, counting from 98501 for each table name: the first call for
// "tavro_pcp.familia" gives 98501, the next 98502, while another table still starts at 98501. The
// counters live in this object and never look at the database, so one instance must serve the
// whole run and the tables must hold no rows from 98501 upwards.
struct ChavesRastreio {
  std::map<std::string, int64_t> usadas;
  int64_t operator()(const std::string& tabela) { return 98501 + usadas[tabela]++; }
};

// Wraps text as an SQL literal without doubling inner quotes, so the value must hold no
// apostrophe.
std::string q(const std::string& v) { return "'" + v + "'"; }

// Punctuates a bare 14-digit CNPJ: "12345678000195" becomes "12.345.678/0001-95". With fewer than
// 12 characters a substr starts past the end and throws std::out_of_range.
std::string cnpjFormatado(const std::string& d) {
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
}
}  // namespace

// Inserts parents before children, since later rows carry the keys drawn earlier: cattle purchase,
// receipt, slaughter lot, animals and quarters, then production, then the load with its boxes.
// Dates count back from :hoje in the order of the real process: purchase 12 days, receipt 10,
// slaughter 8, debonings 7 to 5, boxes 4. A rancher entity must already exist, because the farm
// and the purchase need an owner; without one nothing is written.
void traceability(Context& c) {
  if (c.rancherEntities.empty()) return;
  ChavesRastreio chave;
  const int64_t processo = chave("tavro.processo_notificacao");
  exec(c, "insert into tavro.processo_notificacao (id_processo_notificacao, descricao, remetente_default) values (" +
              s(processo) + ", 'Integração Safe Trace', 'nao-responda@frigorificodemo.com.br')");
  const int64_t texto = chave("tavro.auto_texto");
  // The <SEQUENCIAL_ROMANEIO> mark is stored literally in the message; nothing here replaces it.
  exec(c, "insert into tavro.auto_texto (id_auto_texto, id_processo_notificacao, assunto, mensagem) values (" + s(texto) +
              ", " + s(processo) + ", 'Safe Trace: romaneio pendente', "
              "'O romaneio <SEQUENCIAL_ROMANEIO> não foi aceito pela Safe Trace. Resposta: ')");
  // An update, not an insert: company 1 needs its parameter row beforehand, otherwise this changes
  // nothing and the template stays unreferenced.
  exec(c, "update tavro_ven.parametros set integra_safe_trace = 1, url_safe_trace = "
          "'http://127.0.0.1:8095/safetrace/envio', usuario_safe_trace = 'demo', senha_safe_trace = 'demo-safetrace', "
          "destinatario_safe_trace = 'rastreabilidade@frigorificodemo.com.br', id_auto_texto_safe_trace = " + s(texto) +
          " where codigo_empresa = 1");
  // The SIF is overwritten but a state already filled in is kept. The lots and production orders
  // below repeat '2210' as a literal, and the received quarter repeats plant 2's '4507', so these
  // values must change together.
  exec(c, "update tavro_fis.empresa set sif = '2210', uf = nvl(uf, 'MS') where codigo_empresa = 1");
  exec(c, "update tavro_fis.empresa set sif = '4507', uf = nvl(uf, 'MT') where codigo_empresa = 2");
  // Plant 2 runs its own database, reached through a link.
  exec(c, "insert into tavro.unidade (id_unidade, codigo_empresa, descricao, dblink) values (" +
              s(chave("tavro.unidade")) + ", 2, 'FRIGORIFICO NORTE', 'FRIGORIFICO_NORTE')");

  // The head office traced and its branch, traced through it.
  int64_t cliente[2];
  // Drawn before the loop because both passes need it: the first as the head office's own number,
  // the second as the branch's cgc_matriz.
  const std::string matriz = c.newCnpj();
  const char* nome[2] = {"CARNES DO CERRADO LTDA", "CARNES DO CERRADO LTDA FILIAL"};
  for (int n = 0; n < 2; ++n) {
    const std::string cnpj = n == 0 ? matriz : c.newCnpj();
    // The max() without a group by returns one row even from an empty table, so exactly one entity
    // is inserted and its id starts at 1 there. This key comes from the table, not from the
    // counters.
    exec(c, "insert into tavro_ven.entidade (id_entidade, nome, tipo_entidade, cpf_cnpj, id_cidade) select "
            "nvl(max(id_entidade), 0) + 1, " + q(nome[n]) + ", 'J', " + q(cnpj) + ", 1 from tavro_ven.entidade");
    // The id was computed inside the insert, so it is found again by CNPJ. The number must be
    // unique among entities, or the subquery returns several rows and the next insert fails.
    const std::string entidade = "(select id_entidade from tavro_ven.entidade where cpf_cnpj = " + q(cnpj) + ")";
    cliente[n] = chave("tavro_fin.cliente");
    // The entity holds the CNPJ as bare digits, the customer holds it punctuated. The head office
    // gets a null cgc_matriz and ativo_safe_trace 1; the branch gets the head office's number and
    // 0.
    exec(c, "insert into tavro_fin.cliente (codigo_cliente, id_entidade, razao_social, cgc, cgc_matriz, bairro, id_cidade, "
            "uf, situacao, ativo_safe_trace) values (" + s(cliente[n]) + ", " + entidade + ", " + q(nome[n]) + ", " +
            q(cnpjFormatado(cnpj)) + ", " + (n == 0 ? "null" : q(cnpjFormatado(matriz))) + ", 'Centro', 1, 'MS', 'A', " +
            (n == 0 ? "1" : "0") + ")");
  }

  // Where the farm lies: its postal code and town, with coordinates.
  exec(c, "insert into tavro_fin.cep (cep, codigo_cidade, logradouro) select '79950-000', cd.codigo, 'Rodovia MS-040' "
          "from tavro_fin.cidade cd where cd.id_cidade = 1");
  exec(c, "update tavro_fin.cidade set latitude = -20.4486, longitude = -54.6295 where id_cidade = 1");
  const int64_t farm = chave("tavro_pec.propriedade_rural");
  const std::string dono = s(c.rancherEntities[0]);
  exec(c, "insert into tavro_pec.propriedade_rural (id_propriedade_rural, descricao, id_entidade, cep, id_cidade, nirf, "
          "numero_car) values (" + s(farm) + ", 'FAZENDA SANTA LUZIA', " + dono + ", '79950-000', 1, '7.123.456-0', "
          "'MS-5003207-8F2C1A0B')");
  const int64_t compra = chave("tavro_pec.ordem_compra_gado");
  exec(c, "insert into tavro_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_entidade_proprietario, "
          "id_propriedade_rural, data_ordem, situacao) values (" + s(compra) + ", 1, " + dono + ", " + s(farm) +
          ", trunc(:hoje) - 12, 'FE')");
  const int64_t recebimento = chave("tavro_pec.recebimento_gado");
  exec(c, "insert into tavro_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, data_recebimento) values (" +
              s(recebimento) + ", " + s(compra) + ", trunc(:hoje) - 10)");
  for (const char* nf : {"4521", "4533"})
    exec(c, "insert into tavro_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_recebimento_gado, "
            "numero_nota_fiscal_produtor) values (" + s(chave("tavro_pec.nota_fiscal_produtor")) + ", " + s(recebimento) +
            ", '" + nf + "')");
  exec(c, "insert into tavro_pec.gta (id_gta, id_acerto, uf, serie, numero, numero_gta, id_recebimento_gado) values (" +
              s(chave("tavro_pec.gta")) + ", 0, 'MS', 'E', '000123', '000123', " + s(recebimento) + ")");
  const int64_t grupo = chave("tavro_pec.grupo_especie");
  exec(c, "insert into tavro_pec.grupo_especie (id_grupo_especie, descricao) values (" + s(grupo) + ", 'BOVINA')");
  // The species is the one with the lowest id, and the receipt item below picks it by the same
  // min(), so the received cattle fall under this group.
  exec(c, "update tavro_pec.especie_gado set id_grupo_especie = " + s(grupo) +
              " where id_especie_gado = (select min(id_especie_gado) from tavro_pec.especie_gado)");
  exec(c, "insert into tavro_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado, id_especie_gado, "
          "quantidade) select " + s(chave("tavro_pec.item_recebimento_gado")) + ", " + s(recebimento) +
          ", min(id_especie_gado), 18 from tavro_pec.especie_gado");

  // The slaughter lot with two animals, a quarter of each.
  const int64_t loteAbate = chave("tavro_pec.lote_abate");
  // Date arithmetic is in days: minus 8 plus 6 / 24 is 06:00 eight days before :hoje.
  exec(c, "insert into tavro_pec.lote_abate (id_lote_abate, data, sequencia, id_ordem_compra_gado) values (" +
              s(loteAbate) + ", trunc(:hoje) - 8 + 6 / 24, 31, " + s(compra) + ")");
  const int64_t qualidade = chave("tavro_pec.qualidade_carcaca");
  exec(c, "insert into tavro_pec.qualidade_carcaca (id_qualidade_carcaca, descricao) values (" + s(qualidade) +
              ", 'MEDIANA')");
  // Kept past the loop: quarter 0 feeds the slaughter origin, quarter 1 the two-stage deboning.
  int64_t quarteio[2];
  for (int n = 0; n < 2; ++n) {
    const int64_t animal = chave("tavro_pec.registro_abate");
    exec(c, "insert into tavro_pec.registro_abate (id_registro_abate, id_lote_abate, codigo_empresa, sequencia_abate, sexo, "
            "numero_dentes, id_qualidade_carcaca) values (" + s(animal) + ", " + s(loteAbate) + ", 1, " + s(17 + n) +
            ", " + (n == 0 ? "'M', 4" : "'F', 2") + ", " + s(qualidade) + ")");
    exec(c, "insert into tavro_pec.carcaca_pesagem (id_carcaca_pesagem, id_registro_abate, peso1, peso2) values (" +
                s(chave("tavro_pec.carcaca_pesagem")) + ", " + s(animal) + ", " + (n == 0 ? "1128.4, 127.95" : "119.2, 118.6") +
                ")");
    quarteio[n] = chave("tavro_pcp.quarteio");
    exec(c, "insert into tavro_pcp.quarteio (id_quarteio, id_registro_abate, banda) values (" + s(quarteio[n]) + ", " +
                s(animal) + ", " + s(n + 1) + ")");
  }

  // Production: tables with their family, an order each, the deboning weighings.
  const int64_t familia[2] = {chave("tavro_pcp.familia"), chave("tavro_pcp.familia")};
  exec(c, "insert into tavro_pcp.familia (id_familia, descricao) values (" + s(familia[0]) + ", 'TRASEIRO')");
  exec(c, "insert into tavro_pcp.familia (id_familia, descricao) values (" + s(familia[1]) + ", 'DIANTEIRO')");
  // Creates a production table with its single order and returns both keys, table first. Only the
  // creation date follows dias; the order's slaughter date is fixed at 8 days back to match the
  // slaughter lot.
  auto tabela = [&](int64_t fam, int dias) {
    const int64_t tp = chave("tavro_pcp.tabela_pcp");
    exec(c, "insert into tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, operacao, data_criacao, id_familia) values (" +
                s(tp) + ", 1, 'D', trunc(:hoje) - " + s(dias) + ", " + s(fam) + ")");
    const int64_t op = chave("tavro_pcp.ordem_producao");
    exec(c, "insert into tavro_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, data_abate, sif) values (" + s(op) +
                ", " + s(tp) + ", trunc(:hoje) - 8, '2210')");
    return std::pair<int64_t, int64_t>{tp, op};
  };
  // Both strings are spliced after the fixed columns, so each must start with a comma and list its
  // entries in the same order, for example ", id_quarteio" with ", 98501".
  auto lote = [&](const std::string& colunas, const std::string& valores) {
    const int64_t id = chave("tavro_pcp.lote_entrada");
    exec(c, "insert into tavro_pcp.lote_entrada (id_lote_entrada, quantidade" + colunas + ") values (" + s(id) + ", 1" +
                valores + ")");
    return id;
  };
  // Weighs an entry lot into a production order at 14:00, dias days back. The animal is raw SQL,
  // either a subquery or "null", so it must not be quoted.
  auto desossa = [&](int64_t op, int64_t entrada, const std::string& animal, int dias) {
    exec(c, "insert into tavro_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, peso, data_movimento, "
            "id_lote_entrada, id_registro_abate) values (" + s(chave("tavro_pec.pesagem_desossa")) + ", " + s(op) +
            ", 60, trunc(:hoje) - " + s(dias) + " + 14 / 24, " + s(entrada) + ", " + animal + ")");
  };
  // Slaughter origin: the first animal's quarter, received from plant 2.
  const int64_t recepcao = chave("tavro_ven.item_recepcao_produto");
  exec(c, "insert into tavro_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto, sequencial_produto, "
          "quantidade, peso, data_abate, sif) values (" + s(recepcao) + ", " + s(recepcao) + ", 0, 1, 128.4, "
          "trunc(:hoje) - 8, '4507')");
  // Marks company 2 as the origin of the received item; that company's unit row above carries the
  // database link.
  exec(c, "insert into tavro_ven.consistencia_item_recepcao (id_consistencia_item_recepcao, id_item_recepcao_produto, "
          "codigo_empresa_origem) values (" + s(chave("tavro_ven.consistencia_item_recepcao")) + ", " + s(recepcao) + ", 2)");
  const auto [tpAbate, opAbate] = tabela(familia[0], 6);
  const int64_t loteQuarto = lote(", id_quarteio, codigo_sif, id_item_recepcao_produto",
                                  ", " + s(quarteio[0]) + ", '4507', " + s(recepcao));
  desossa(opAbate, loteQuarto, "(select id_registro_abate from tavro_pcp.quarteio where id_quarteio = " +
                                   s(quarteio[0]) + ")", 6);
  // Two-stage deboning: the second animal's quarter deboned into an intermediate lot, deboned again.
  const auto [tpMenor, opMenor] = tabela(familia[1], 7);
  const int64_t loteQuarto2 = lote(", id_quarteio, codigo_sif", ", " + s(quarteio[1]) + ", '2210'");
  desossa(opMenor, loteQuarto2, "null", 7);
  // This lot names the table that produced it instead of a quarter, which joins the two stages.
  // From a box of tpDupla the path runs through opDupla's weighing to this lot, on to tpMenor,
  // opMenor's weighing, loteQuarto2 and finally the second animal's quarter. The weighings on this
  // path carry no animal, so the quarter is the only way to it.
  const int64_t intermediario = lote(", id_tabela_pcp, codigo_sif", ", " + s(tpMenor) + ", '2210'");
  const auto [tpDupla, opDupla] = tabela(familia[1], 5);
  desossa(opDupla, intermediario, "null", 5);

  // The products: one with its EAN, one with only a bar code.
  int64_t produto[2];
  const char* descricao[2] = {"PICANHA BOVINA RESFRIADA EMBALADA A VACUO", "ACEM BOVINO CONGELADO"};
  for (int n = 0; n < 2; ++n) {
    produto[n] = chave("tavro_ven.produto");
    exec(c, "insert into tavro_ven.produto (sequencial_produto, codigo_unidade_medida, codigo_produto, descricao, "
            "codigo_barras) values (" + s(produto[n]) + ", 'KG', 'ST" + s(produto[n]) + "', '" + descricao[n] + "', '" +
            (n == 0 ? "2000000000015" : "7898357410015") + "')");
  }
  exec(c, "insert into tavro_ven.produto_ean (sequencial_produto, codigo_empresa, padrao, codigo_ean) values (" +
              s(produto[0]) + ", 1, '13', '7891234567895')");

  const int64_t romaneio = chave("tavro_ven.romaneio");
  exec(c, "insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao) values (" +
              s(romaneio) + ", 1, trunc(:hoje), 'Rastreabilidade Safe Trace')");
  // The head office's order: two boxes of the slaughter table, one of the two-stage one.
  // The branch's: one box of the two-stage table.
  struct Caixa {
    int64_t tabela;
    const char* peso;
  };
  // Index 0 is the head office, 1 the branch, matching cliente and produto. The weights are text
  // because they go into the SQL unquoted, as numeric literals with a decimal point.
  const std::vector<Caixa> caixas[2] = {{{tpAbate, "18.35"}, {tpAbate, "1234.5"}, {tpDupla, "9.99"}},
                                        {{tpDupla, "22.4"}}};
  // Serves as both order and invoice number: 98501 for the head office, 98502 for the branch.
  int numero = 98501;
  // Declared outside the order loop so that box numbers never repeat: the head office gets
  // CX2210000001 to CX2210000003, the branch CX2210000004.
  int caixaNumero = 1;
  for (int n = 0; n < 2; ++n) {
    const int64_t pedido = chave("tavro_ven.pedido");
    exec(c, "insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente, data_pedido, "
            "sequencial_romaneio) values (" + s(pedido) + ", 1, " + s(numero) + ", " + s(cliente[n]) + ", trunc(:hoje), " +
            s(romaneio) + ")");
    exec(c, "insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, data_emissao, "
            "codigo_cliente, sequencial_pedido, valor_total, situacao, sequencial_romaneio) values (" +
            s(chave("tavro_mat.nota_saida")) + ", 1, " + s(numero) + ", '1', trunc(:hoje), " + s(cliente[n]) + ", " +
            s(pedido) + ", 1850.4, 'I', " + s(romaneio) + ")");
    const int64_t item = chave("tavro_ven.item_pedido");
    // The quantity is the number of boxes, 3 and 1, in step with the one-piece lot rows inserted
    // below.
    exec(c, "insert into tavro_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade, "
            "peso) values (" + s(item) + ", " + s(pedido) + ", " + s(produto[n]) + ", " + s(int64_t(caixas[n].size())) +
            ", 40)");
    for (const Caixa& cx : caixas[n]) {
      const int64_t ipl = chave("tavro_ven.item_pedido_lote");
      exec(c, "insert into tavro_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, sequencial_produto, "
              "quantidade, peso) values (" + s(ipl) + ", " + s(item) + ", " + s(produto[n]) + ", 1, " + cx.peso + ")");
      char caixaTexto[32];
      std::snprintf(caixaTexto, sizeof caixaTexto, "CX2210%06d", caixaNumero++);
      // A box is also an entry lot, tied to the order through id_item_pedido_lote and to its
      // origin through id_tabela_pcp. Three lots came before, so the boxes take keys 98504 to
      // 98507. Production time is 09:30 four days back, after the last deboning.
      lote(", id_item_pedido_lote, numero_caixa, data_producao, id_pallet_expedicao, id_tabela_pcp, data_abate, codigo_sif",
           ", " + s(ipl) + ", '" + caixaTexto + "', trunc(:hoje) - 4 + 9.5 / 24, 7701, " + s(cx.tabela) +
               ", trunc(:hoje) - 8, '2210'");
    }
    ++numero;
  }
}

}  // namespace suite::database::demo
