// The demo installation: deterministic, valid tax ids, a logo that images load.
#include <gtest/gtest.h>

#include <QImage>

#include "Support.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

using suite::database::DemoOptions;

const char* const kDumps[] = {
    "select * from tavro.config_tavro",
    "select * from tavro.parameters order by name",
    "select * from tavro_mat.estado order by uf",
    "select * from tavro_fin.cidade order by id_cidade",
    "select * from tavro_fis.empresa order by codigo_empresa",
    "select * from tavro_ven.entidade order by id_entidade",
    "select * from tavro_mat.fornecedor order by codigo_fornecedor",
    "select * from tavro_fin.cliente order by codigo_cliente",
    "select * from tavro_rh.funcionario order by codigo_funcionario",
    "select * from tavro.permissao_form order by usuario, form",
    "select * from tavro.usuario_empresa order by usuario, codigo_empresa",
    "select * from tavro_fin.homologacao_boleto order by id_especie_cobranca, sequencial_conta_corrente",
    "select * from tavro_fin.liberacao_vencimento_pagar order by numero_titulo",
    "select * from tavro_mat.integracao_api order by id_integracao_api",
    "select * from tavro_mat.integracao_recurso order by id_integracao_recurso",
    "select * from tavro_mat.categoria_nota_entrada order by 1",
    "select * from tavro_pec.propriedade_rural order by 1",
    "select * from tavro_mat.nota_entrada order by sequencial_nota_entrada",
    "select * from tavro_mat.v_item_entrada order by sequencial_item_entrada",
    "select * from tavro_nfe.nota_fiscal order by id_nota_fiscal",
    "select * from tavro_nfe.nota_fiscal_cce order by 1",
    "select * from tavro_ven.entidade_email order by 1",
    "select * from tavro_fin.v_titulo_pagar order by 1",
    "select * from tavro_mat.vencimentos_nota order by 1",
    "select * from tavro_mat.v_tributacao_entrada order by 1",
};

std::vector<std::string> dump(const DemoOptions& options) {
  auto db = suite::database::openDatabase(":memory:", true);
  suite::database::fillDemo(*db, options);
  std::vector<std::string> lines;
  for (const char* sql : kDumps) {
    lines.emplace_back(sql);
    for (auto& row : suitedbtest::allRows(*db, sql)) lines.push_back(std::move(row));
  }
  return lines;
}

TEST(DemoData, SameOptionsGiveTheSameRows) {
  const auto first = dump({});
  EXPECT_EQ(first, dump({}));
  EXPECT_NE(first, dump({1, 99})) << "the seed drives the generated values";
}

TEST(DemoData, ScaleMultipliesThePartners) {
  for (int scale : {1, 3}) {
    auto db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*db, {scale, 7301});
    // and the Simples supplier of São Paulo of the interstate purchase, and the carrier of the
    // freight letters, and the two fuel stations of the trips' fuel orders
    EXPECT_EQ(suitedbtest::firstRow(*db, "select count(*) from tavro_mat.fornecedor"),
              std::vector<std::string>{std::to_string(12 * scale + 4)});
    // and the two depositaries of the storage remittances, the traced head office and its branch,
    // and the slip-registration customer, and the SMP load's two delivery customers, and the
    // six customers of the demo romaneio's shipping files, the service taker of the NFS-e, and
    // the two customers of the delivery receipt's load, and the five of the components
    // manager's shipping-list steps, and its six customers of the shipping files, and the
    // customer of the receipt's own romaneio, and the customer of the duplicates' shipping list
    EXPECT_EQ(suitedbtest::firstRow(*db, "select count(*) from tavro_fin.cliente"),
              std::vector<std::string>{std::to_string(12 * scale + 29)});
    EXPECT_EQ(suitedbtest::firstRow(*db, "select count(*), count(distinct cpf_cnpj) from tavro_ven.entidade"),
              suitedbtest::firstRow(*db, "select count(*), count(*) from tavro_ven.entidade"));
  }
}

TEST(DemoData, EveryTaxIdHasValidCheckDigits) {
  auto db = suite::database::openDatabase(":memory:", true);
  suite::database::fillDemo(*db, {2, 7301});
  const char* const queries[] = {
      "select cpf_cnpj, tipo_entidade from tavro_ven.entidade where nvl(uf, ' ') <> 'EX'",  // foreign ids have no check digits
      "select cgc, 'J' from tavro_fis.empresa",
      "select cgc, 'J' from tavro_fin.cliente",
      "select cgc, decode(length(cgc), 18, 'J', 'F') from tavro_mat.fornecedor",
  };
  int checked = 0;
  for (const char* sql : queries) {
    auto cur = db->query(sql);
    while (cur->next()) {
      const std::string id = cur->value(0).asText();
      const bool company = cur->value(1).asText() == "J";
      EXPECT_TRUE(company ? suite::database::validCnpj(id) : suite::database::validCpf(id)) << sql << ": " << id;
      ++checked;
    }
  }
  EXPECT_GT(checked, 90);
}

TEST(DemoData, AllStatesWithTheirRegions) {
  auto db = suitedbtest::demoDatabase();
  EXPECT_EQ(suitedbtest::allRows(*db, "select codigo_regiao_uf, count(*) from tavro_mat.estado "
                                      "group by codigo_regiao_uf order by 1"),
            (std::vector<std::string>{"1|7", "2|9", "3|4", "4|3", "5|4"}));
}

TEST(DemoData, InvoicesInEveryStateWithTheirItems) {
  auto db = suitedbtest::demoDatabase();
  EXPECT_EQ(suitedbtest::allRows(*db, "select situacao, count(*) from tavro_mat.nota_entrada group by situacao order by 1"),
            // F: 12, the copy whose category requires every item's split, the fuel purchase and the
            // storage return, the trading company's customer return, the closed import whose own
            // NF-e waits to be sent through the document server (closed, so the browse lists it),
            // the interstate purchase of the company in Rio Grande do Sul and the cattle entry whose
            // own NF-e waits to be sent through the components (closed likewise)
            // F: also the three invoices of the correction letters (6101 to 6103) and the
            // components company's own entry whose authorised NF-e is cancelled from the browse;
            // and its three imported documents (an NF-e and a CT-e with their XML, an NF-e without)
            // and its two purchases whose supplier's nfeProc is stored (8451, 8452)
            (std::vector<std::string>{"A|1", "C|1", "D|1", "F|28", "R|1", "V|1"}));
  // Header totals agree with the items (to the cent), and every key points at a row.
  EXPECT_EQ(suitedbtest::firstRow(*db,
                                  "select count(*) from tavro_mat.nota_entrada n "
                                  " where abs(n.total_produtos - (select sum(i.valor_total) "
                                  "                              from tavro_mat.item_entrada i "
                                  "                             where i.sequencial_nota_entrada = n.sequencial_nota_entrada)) > 0.005 "
                                  "    or abs(n.valor_total - (n.total_produtos + n.frete + n.valor_ipi - n.descontos)) > 0.005"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(suitedbtest::firstRow(*db,
                                  "select count(*) from tavro_mat.v_nota_entrada n, tavro_mat.categoria_nota_entrada c, "
                                  "       tavro_fis.empresa e, tavro_nfe.nota_fiscal f, tavro_pec.propriedade_rural p "
                                  " where c.sequencial_categoria_entrada = n.sequencial_categoria_entrada "
                                  "   and e.codigo_empresa = n.codigo_empresa "
                                  "   and f.id_nota_fiscal(+) = n.id_nota_fiscal "
                                  "   and p.id_propriedade_rural(+) = n.id_propriedade_rural "
                                  "   and (n.id_nota_fiscal is null or f.id_nota_fiscal is not null) "
                                  "   and (n.id_propriedade_rural is null or p.id_propriedade_rural is not null) "
                                  "   and (n.codigo_fornecedor is null or n.cgc_fornecedor is not null)"),
            suitedbtest::firstRow(*db, "select count(*) from tavro_mat.nota_entrada"));
}

TEST(DemoData, ClosedPurchasesArePaidByTheirTitles) {
  auto db = suitedbtest::demoDatabase();
  // Titles add up to the invoice, and each due date points at its own title.
  EXPECT_EQ(suitedbtest::firstRow(*db,
                                  "select count(*), sum(case when abs(n.valor_total - (select sum(t.valor) "
                                  "   from tavro_fin.v_titulo_pagar t "
                                  "  where t.sequencial_nota_entrada = n.sequencial_nota_entrada)) < 0.005 then 1 else 0 end) "
                                  "  from tavro_mat.nota_entrada n "
                                  " where n.situacao = 'F' and n.origem = 'M' and exists (select 1 from "
                                  "       tavro_mat.item_entrada i where i.sequencial_nota_entrada = n.sequencial_nota_entrada)"),
            // the sixth is the closed import of the document-server road, the seventh the cattle entry
            // of the components' road, the eighth the own entry cancelled from the browse, the
            // last three the components company's imported documents, each with its one title;
            // then its two purchases with their supplier's nfeProc, paid by their instalments
            (std::vector<std::string>{"13", "13"}));
  EXPECT_EQ(suitedbtest::firstRow(*db,
                                  "select count(*) from tavro_mat.vencimentos_nota v, tavro_fin.titulo_pagar t "
                                  " where t.sequencial_titulo_pagar = v.sequencial_titulo_pagar "
                                  "   and t.sequencial_nota_entrada = v.sequencial_nota_entrada "
                                  "   and t.data_vencimento = v.data_vencimento"),
            suitedbtest::firstRow(*db, "select count(*) from tavro_mat.vencimentos_nota"));
}

TEST(DemoData, CompanyLogosAreImages) {
  auto db = suitedbtest::demoDatabase();
  auto cur = db->query("select codigo_empresa, logotipo from tavro_fis.empresa order by 1");
  int companies = 0;
  while (cur->next()) {
    const std::string& png = cur->value(1).s;
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"))
        << "company " << cur->value(0).asText();
    EXPECT_EQ(image.size(), QSize(96, 48));
    ++companies;
  }
  // The fourth, in Rio Grande do Sul, the fifth, printing its invoices on paper, the sixth, in
  // Birigui with its own NFS-e layout, and the seventh, the components manager's in Birigui, with
  // the first one's logo.
  EXPECT_EQ(companies, 7);
}

TEST(DemoData, LargeLogoSpansSeveralStoredBlocks) {
  const std::string png = suite::database::demoLogoPng(400, 200, 0x112233, 0xFFEEDD);
  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0xFF, 0xEE, 0xDD));      // border
  EXPECT_EQ(image.pixel(200, 195), qRgb(0x11, 0x22, 0x33));  // background under the bars
}

struct TaxIdCase {
  const char* id;
  bool valid;
};

TEST(TaxIds, CheckDigits) {
  const TaxIdCase cnpjs[] = {{"11.222.333/0001-81", true}, {"11222333000181", true}, {"11.222.333/0001-82", false},
                             {"00.000.000/0000-00", false}, {"1122233300018", false}, {"", false}};
  for (const auto& c : cnpjs) EXPECT_EQ(suite::database::validCnpj(c.id), c.valid) << c.id;
  const TaxIdCase cpfs[] = {{"529.982.247-25", true}, {"52998224725", true}, {"529.982.247-24", false},
                            {"111.111.111-11", false}, {"5299822472", false}};
  for (const auto& c : cpfs) EXPECT_EQ(suite::database::validCpf(c.id), c.valid) << c.id;
  EXPECT_EQ(suite::database::cnpjWithCheckDigits("112223330001"), "11222333000181");
  EXPECT_EQ(suite::database::cpfWithCheckDigits("529982247"), "52998224725");
  EXPECT_EQ(suite::database::formatCnpj("11222333000181"), "11.222.333/0001-81");
  EXPECT_EQ(suite::database::formatCpf("52998224725"), "529.982.247-25");
}

// The demo reaches the header's roads: an electronic model in use, closed customer returns (of a
// meat packer and of a trading company),
// closed invoices of origin F and E, the energy-bill defaults of every company, NF-e recipients.
TEST(DemoData, ReachesTheOtherRoadsOfTheHeader) {
  auto db = suitedbtest::demoDatabase();
  const struct {
    const char* what;
    const char* sql;
    const char* expected;
  } cases[] = {
      {"electronic model in use", "select count(*) from tavro_mat.nota_entrada n, tavro_fis.modelo_documento_efd m "
       "where m.id_modelo_documento_efd = n.id_modelo_documento_efd and m.eletronico = 1 and n.situacao = 'F' "
       "and length(n.chave_acesso_nfe) = 44", "1"},
      {"closed customer return", "select count(*) from tavro_mat.nota_entrada n, tavro_ven.devolucao_cliente d "
       "where d.sequencial_nota_entrada = n.sequencial_nota_entrada and n.situacao = 'F'", "2"},
      {"origins F and E", "select count(distinct origem) from tavro_mat.nota_entrada where origem in ('F', 'E') "
       "and situacao = 'F'", "2"},
      {"energy-bill defaults", "select count(*) - (select count(*) from tavro_fis.empresa) from "
       "tavro_mat.parametro_materiais where codigo_tipo_ligacao is not null", "0"},
      {"NF-e without recipient", "select count(*) from tavro_nfe.nota_fiscal where nome_dest is null", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(suitedbtest::firstRow(*db, c.sql).at(0), c.expected) << c.what;
}

}  // namespace

namespace {

// The item editor's CFOP, fuel and remittance roads have their rows.
TEST(DemoData, ReachesTheFuelAndRemittanceRoadsOfTheItem) {
  auto db = suitedbtest::demoDatabase();
  const struct {
    const char* what;
    const char* sql;
    const char* expected;
  } cases[] = {
      {"CFOP without credit configuration", "select count(*) from tavro_mat.natureza_operacao n where n.codigo_natureza_operacao = '1.949' "
       "and not exists (select 1 from tavro_fis.base_credito_cfop b where b.codigo_natureza_operacao = "
       "n.codigo_natureza_operacao)", "1"},
      {"observations of one company and of all", "select count(distinct nvl(codigo_empresa, 0)) from "
       "tavro_mat.observacao_imposto", "3"},
      {"fuel items under the four codes", "select count(distinct i.codigo_situacao_tributaria) from "
       "tavro_mat.item_entrada i, tavro_ven.produto p, tavro_fis.combustiveis_trib_monofasic c "
       "where p.codigo_material = i.codigo_material and c.codigo_produto_anp = p.codigo_produto_anp "
       "and i.codigo_situacao_tributaria in ('002', '015', '053', '061')", "4"},
      {"ICMS group by region", "select count(distinct destino) from tavro_ven.item_grupo_icms", "5"},
      {"two qualifying remittances of one number", "select count(*) from tavro_mat.nota_saida n, "
       "tavro_ven.categoria_pedido p where p.sequencial_categoria_pedido = n.sequencial_categoria_pedido "
       "and p.remessa_armazenagem = 1 and n.situacao = 'I' and n.nota_saida = 7702", "2"},
      {"storage-return purchase", "select count(*) from tavro_mat.nota_entrada n, tavro_mat.categoria_nota_entrada c "
       "where c.sequencial_categoria_entrada = n.sequencial_categoria_entrada and c.realizar_apontamento_ret_rem = 1",
       "1"},
      {"DIEF operations of entries", "select count(*) from tavro_fis.v_op_st_dief_entrada", "5"},
  };
  for (const auto& c : cases) EXPECT_EQ(suitedbtest::firstRow(*db, c.sql).at(0), c.expected) << c.what;
}

}  // namespace

namespace {

// The free-text tab has lines tied to NF-e items, by the kilo and by quantity, and staff with
// and without the right to change values.
TEST(DemoData, ReachesTheFreeTextLines) {
  auto db = suitedbtest::demoDatabase();
  const struct {
    const char* what;
    const char* sql;
    const char* expected;
  } cases[] = {
      {"units KG and kg", "select count(distinct i.codigo_unidade_medida) from tavro_pec.item_descricao_nota i, "
       "tavro_nfe.item_nota n where n.id_item_nota = i.id_item_nota and i.codigo_unidade_medida in ('KG', 'kg')", "2"},
      {"exempt PIS/COFINS line", "select count(*) from tavro_pec.item_descricao_nota where situacao_tributaria_pis = '70'",
       "1"},
      {"staff with and without the right", "select count(distinct nvl(alterar_valor_nota, 0)) from tavro_rh.funcionario",
       "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(suitedbtest::firstRow(*db, c.sql).at(0), c.expected) << c.what;
}

// The demo reaches the customer-return lines' roads: a meat packer's and another company's
// returns of sold products, lines by the kilo below and above the list price, a public body,
// ICMS-ST with a margin, valid and expired SUFRAMA, a CFOP with and one without observations.
TEST(DemoData, ReachesTheCustomerReturnLines) {
  auto db = suitedbtest::demoDatabase();
  const std::string linhas =
      "from tavro_ven.devolucao_cliente d, tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente_item i, "
      "tavro_ven.produto p, tavro_mat.nota_entrada n where dn.id_devolucao_cliente = d.id_devolucao_cliente "
      "and i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota and p.sequencial_produto = i.sequencial_produto "
      "and n.sequencial_nota_entrada = d.sequencial_nota_entrada and exists (select 1 from tavro_ven.item_saida_produto s "
      "where s.sequencial_nota_saida = dn.sequencial_nota_saida and s.sequencial_produto = i.sequencial_produto) ";
  const struct {
    const char* what;
    std::string sql;
    const char* expected;
  } cases[] = {
      {"lines of business", "select count(distinct e.ramo_atividade) from tavro_fis.empresa e "
                            "where e.codigo_empresa in (select n.codigo_empresa " + linhas + ")",
       "2"},
      {"companies", "select count(distinct n.codigo_empresa) " + linhas, "2"},
      {"KG below and above the list price",
       "select count(distinct sign(i.valor_unitario - i.valor_unitario_pauta)) " + linhas +
           "and p.codigo_unidade_medida = 'KG' and i.valor_unitario_pauta > 0",
       "2"},
      {"public body", "select count(*) " + linhas + "and i.venda_orgao_publico = 1", "1"},
      {"ST with margin", "select count(*) " + linhas + "and i.situacao_tributaria_icms = '010' and i.margem_lucro > 0", "1"},
      {"SUFRAMA valid and expired",
       "select count(distinct case when c.data_validade_suframa >= r.data_emissao then 1 else 0 end) "
       "from tavro_fin.cliente c, (select distinct n.codigo_cliente, n.data_emissao " + linhas + ") r "
       "where c.codigo_cliente = r.codigo_cliente and c.suframa is not null",
       "2"},
      {"CFOPs with and without observations",
       "select count(distinct (select count(*) from tavro_mat.observacao_imposto o "
       "where o.sequencial_natureza_operacao = i.codigo_natureza_operacao)) " + linhas,
       "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(suitedbtest::firstRow(*db, c.sql).at(0), c.expected) << c.what;
}

// The point-of-sale rows of the document-server company: what the emission-mode change and the
// coupon readers reach.
TEST(DemoData, ReachesThePointOfSale) {
  auto db = suitedbtest::demoDatabase();
  const struct {
    const char* what;
    const char* sql;
    const char* expected;
  } cases[] = {
      {"terminals of the M company, active online",
       "select count(*) from tavro_pdv.pdv p, tavro_nfe.parametros n where n.codigo_empresa = p.codigo_empresa "
       "and n.mensageiro = 'M' and p.ativo = 1 and p.modo_integracao = 'ONLINE'", "5"},
      {"retired terminal", "select count(*) from tavro_pdv.pdv where ativo = 0", "1"},
      // The components company's three: online 751, closed 752, SAT 753.
      {"terminals of other companies", "select count(*) from tavro_pdv.pdv p, tavro_nfe.parametros n "
       "where n.codigo_empresa = p.codigo_empresa and n.mensageiro <> 'M'", "3"},
      {"components company's coupons by state and model",
       "select listagg(c.situacao || c.id_modelo_documento_efd, ',') within group (order by c.numero_cupom) "
       "from tavro_pdv.cupom c, tavro_pdv.pdv p, tavro_nfe.parametros n where n.codigo_empresa = c.codigo_empresa "
       "and p.sequencial_pdv = c.sequencial_pdv and p.codigo_empresa = c.codigo_empresa and n.mensageiro <> 'M'",
       "D65,A65,P65,A65,A59"},
      {"components company's closed till after its authorised coupon",
       "select count(*) from tavro_pdv.fechamento f, tavro_pdv.cupom c where c.sequencial_pdv = f.sequencial_pdv "
       "and c.situacao = 'A' and f.data_fechamento > c.data_emissao and c.numero_cupom between 7501 and 7505", "1"},
      {"coupon model", "select m.codigo from tavro_pdv.cupom c, tavro_pdv.modelo_documento_efd m "
       "where m.id_modelo_documento_efd = c.id_modelo_documento_efd", "65"},
      {"coupon's intermediary", "select length(g.cnpj_intermediador) from tavro_pdv.cupom c, "
       "tavro_pdv.categoria_pedido g where g.sequencial_categoria_pedido = c.sequencial_categoria_pedido", "14"},
      {"coupon on an active terminal of its company", "select count(*) from tavro_pdv.cupom c, tavro_pdv.pdv p "
       "where p.sequencial_pdv = c.sequencial_pdv and p.codigo_empresa = c.codigo_empresa and p.ativo = 1 "
       "and c.situacao = 'D'", "11"},  // with the components company's 7501
      {"SAT terminals on their fiscal-manager service",
       // with the components company's 753
       "select count(*) from tavro_pdv.pdv where sat_ip = '127.0.0.1' and sat_porta = 8169 and sat_sign_ac is not null", "3"},
      {"CF-e coupons, authorised ones with a 44-digit key",
       "select count(*) || '/' || sum(case when length(chave_acesso) = 44 then 1 else 0 end) from tavro_pdv.cupom "
       "where id_modelo_documento_efd = 59", "7/3"},  // with the components company's 7505
      {"coupon the point of sale set aside", "select count(*) from tavro_pdv.cupom where situacao = 'I' "
       "and situacao_cupom_ignorado = 'N'", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(suitedbtest::firstRow(*db, c.sql).at(0), c.expected) << c.what;
}

// The document-server company's freight documents reach the CT-e and MDF-e groups: one CT-e per
// ICMS group with its base and value agreeing, the interstate sharing, an own vehicle and a third
// party's with its owner; a manifest whose CIOT keeps its contracting party out and one whose
// party is written; insurances of both kinds of responsible with a registration still unnumbered.
// A contingency send of a components company finds its motives, and the CT-e company's documents
// print its phone.
TEST(DemoData, ReachesTheContingencyMotivesTheCarriersPhoneAndTheListsRecipient) {
  auto db = suitedbtest::demoDatabase();
  const struct {
    const char* what;
    const char* sql;
    const char* expected;
  } cases[] = {
      {"components companies without motives",
       "select count(*) from tavro_nfe.parametros where mensageiro <> 'M' and trim(replace(edoc_motivos_contingencia, ';')) "
       "is null", "0"},
      {"the CT-e company's phone", "select count(*) from tavro_fis.empresa e, tavro_fis.cte c where c.id_cte = 731001 "
       "and e.codigo_empresa = c.codigo_empresa and e.telefone is not null", "1"},
      {"shipping list 2's NF-e with their recipient's name",
       "select count(*) from tavro_nfe.nota_fiscal n, tavro_ven.entidade e where n.sequencial_romaneio = 2 and "
       "n.numero_documento between 8101 and 8103 and e.id_entidade = n.id_entidade_dest and e.nome = n.nome_dest", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(suitedbtest::firstRow(*db, c.sql).at(0), c.expected) << c.what;
}

TEST(DemoData, ReachesTheFreightDocuments) {
  auto db = suitedbtest::demoDatabase();
  const struct {
    const char* what;
    const char* sql;
    const char* expected;
  } cases[] = {
      // The CT-e of the TX2 groups (83101 on) are checked by their own builder tests.
      {"CT-e in typing of the M company, by ICMS group",
       "select listagg(t.codigo_situacao_tributaria, ',') within group (order by t.codigo_situacao_tributaria) "
       "from tavro_fis.cte t, tavro_nfe.parametros p where p.codigo_empresa = t.codigo_empresa "
       "and p.mensageiro = 'M' and t.situacao = 'D' and t.codigo_situacao_tributaria is not null and t.id_cte < 83101", "00,20,60,90"},
      {"ICMS value is the base times the rate",
       "select count(*) from tavro_fis.cte where codigo_situacao_tributaria is not null and id_cte < 83101 "
       "and abs(round(base_calculo_icms * aliquota_icms / 100, 2) - valor_icms) < 0.005", "4"},
      {"reduced base after its reduction",
       "select count(*) from tavro_fis.cte where percentual_reducao_base_icms > 0 and id_cte < 83101 "
       "and abs(base_calculo_icms - valor_prestacao_servico_total * (1 - percentual_reducao_base_icms / 100)) < 0.005", "2"},
      {"CST 90 starting in another state than the issuer's",
       "select count(*) from tavro_fis.cte t, tavro_fis.empresa e where e.codigo_empresa = t.codigo_empresa "
       "and t.codigo_situacao_tributaria = '90' and t.uf_inicio <> e.uf and t.id_cte < 83101", "1"},
      {"interstate sharing", "select count(*) from tavro_fis.cte where difa_aliquota_uf_destino > 0 and id_cte < 83101", "1"},
      {"vehicles, own and a third party's with its owner",
       "select listagg(v.tipo_propriedade_veiculo || nvl2(v.proprietario_cpf_cnpj, length(tavro.so_numero("
       "v.proprietario_cpf_cnpj)), 0), ',') within group (order by v.id_cte_veiculo) "
       "from tavro_fis.cte_veiculo v, tavro_fis.cte t where t.id_cte = v.id_cte and t.codigo_situacao_tributaria = '00' "
       "and t.id_cte < 83101",
       "P0,T14"},
      {"closed manifests of the M company", "select count(*) from tavro_fis.mdfe m, tavro_nfe.parametros p "
       "where p.codigo_empresa = m.codigo_empresa and p.mensageiro = 'M' and m.situacao_fechamento = 'F'", "21"},
      {"manifests whose contracting party is written (no CIOT, no toll voucher)",
       "select count(*) from tavro_fis.mdfe_contratante k where not exists (select 1 from tavro_fis.mdfe_ciot i "
       "where i.id_mdfe = k.id_mdfe and i.registro_ciot is not null and i.cnpj is not null) and not exists "
       "(select 1 from tavro_fis.mdfe_vale_pedagio v where v.id_mdfe = k.id_mdfe) and k.id_mdfe < 741001", "2"},
      {"contracting parties with CPF and with CNPJ",
       "select count(cpf) || '/' || count(cnpj) from tavro_fis.mdfe_contratante where id_mdfe < 741001", "2/2"},
      {"insurances by responsible", "select listagg(responsavel_seguro, ',') within group (order by responsavel_seguro) "
       "from tavro_fis.mdfe_seguro where id_mdfe < 741001", "4,4,4,4,4,4,5,5"},
      {"registrations with and without a number",
       "select count(numero_averbacao) || '/' || count(*) from tavro_fis.mdfe_seguro_averbacao a where exists (select 1 "
       "from tavro_fis.mdfe_seguro s where s.id_mdfe_seguro = a.id_mdfe_seguro and s.id_mdfe < 741001)", "5/6"},
      // The components company's own manifests (741001 on): shipping list 2's first, one authorised.
      {"the components company's manifests", "select count(*) || '/' || count(numero_protocolo) from tavro_fis.mdfe "
       "where id_mdfe between 741001 and 741999", "6/1"},
      {"shipping list 2's manifest", "select numero_mdfe from tavro_fis.mdfe where sequencial_romaneio = 2 "
       "and id_mdfe between 741001 and 741999", "7401"},
  };
  for (const auto& c : cases) EXPECT_EQ(suitedbtest::firstRow(*db, c.sql).at(0), c.expected) << c.what;
}

}  // namespace
