// The NF-e's TX2 read from the database: the tag queries over a small company's rows (a
// sale, an import, a return, an export), their telling rules and the refusals.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "module/edoc_server/SQL_TagsNFe.h"
#include "module/edoc_server/U_FonteNFe.h"
#include "module/entry/test_entry_support.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace edoc::tx2;

// 2026-03-10 10:00, the server's clock.
constexpr double kHoje = 46091.0 + 10.0 / 24;

const char* const kLinhas[] = {
    "insert into tavro_mat.estado (uf, descricao_uf, codigo_orgao_sefaz) values ('SP', 'SAO PAULO', 35)",
    "insert into tavro_mat.estado (uf, descricao_uf, codigo_orgao_sefaz) values ('PR', 'PARANA', 41)",
    "insert into tavro_fin.cidade (id_cidade, descricao, uf, codigo_ibge) values (1, 'SAO PAULO', 'SP', 3550308)",
    "insert into tavro_fin.cidade (id_cidade, descricao, uf, codigo_ibge) values (2, 'CAMPINAS', 'SP', 3509502)",
    "insert into tavro_fin.cidade (id_cidade, descricao, uf, codigo_ibge) values (3, 'CURITIBA', 'PR', 4106902)",
    "insert into tavro_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cgc, inscricao_estadual, endereco, numero,"
    " bairro, cep, id_cidade, uf, telefone, regime_tributario) values (1, 'TAVRO DEMO LTDA', 'TAVRO', '12.345.678/0001-90',"
    " '111.222.333.444', 'RUA DAS FLORES', '100', 'CENTRO', '01001-000', 1, 'SP', '(11) 3333-4444', 3)",
    "insert into tavro_nfe.parametros (codigo_empresa, mensageiro, identificacao_ambiente_nfe, versao_processo,"
    " cnpj_resp_tecnico, contato_resp_tecnico, email_resp_tecnico, fone_resp_tecnico, envia_hash_resp_tecnico,"
    " id_csrt_resp_tecnico) values (1, 'M', 1, 'TAVRO 1.0', '99888777000166', 'SUPORTE', 'suporte@tavro.com.br',"
    " '1140040000', 0, '01')",
    "insert into tavro_ven.parametros (codigo_empresa, versao_xml_nfe, nao_enviar_transp_op_intermun) values (1, '4.00', 0)",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, inscricao_estadual, indicador_ie, endereco, numero,"
    " bairro, cep, id_cidade, uf, telefone, email) values (10, 'MERCADO BOM PRECO LTDA', '11.222.333/0001-81',"
    " '244.555.666.777', 1, 'AV BRASIL', '2000', 'JARDIM', '13010-000', 2, 'SP', '(19) 3232-1000', ' compras@bompreco.com.br ')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, inscricao_estadual, endereco, id_cidade, uf)"
    " values (11, 'TRANSPORTES RAPIDO LTDA', '22.333.444/0001-05', '333.444.555.666', 'ROD ANHANGUERA KM 10', 1, 'SP')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, uf) values (12, 'CONTABIL EXATA', '33.444.555/0001-10', 'SP')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, uf) values (13, 'REDE CARTOES SA', '01.425.787/0001-04', 'SP')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, endereco, uf) values (14, 'GLOBAL TRADING INC', 'US-7788',"
    " '5TH AVENUE', 'EX')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, id_cidade, uf) values (15, 'COMISSARIA PARANA LTDA',"
    " '44.555.666/0001-20', 3, 'PR')",
    "insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (1, 10, 'FA',"
    " 'nfe@bompreco.com.br')",
    "insert into tavro_ven.transportadora (sequencial_transportadora, id_entidade, razao_social) values (1, 11,"
    " 'TRANSPORTES RAPIDO LTDA')",
    "insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, placa_reboque) values (1, 1, 'xyz-9876')",
    "insert into tavro_fro.equipamento (id_equipamento, placa, uf_placa) values (1, 'XYZ9876', 'PR')",
    "insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, identificacao_perfil) values (1,"
    " 'VENDA', 'LOJA-01')",
    "insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, sub_operacao) values (2, 'EXPORTACAO', 'EXP')",
    "insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, tipo_especie_cobranca, obs_cont)"
    " values (100, 1, 500, 'CT', '01')",
    "insert into tavro_ven.transacao_cartao (id_transacao_cartao, sequencial_pedido, bandeira, codigo_autorizacao,"
    " id_entidade_credenciadora) values (1, 100, 'Mastercard', 'A1B2C3', 13)",
    "insert into tavro_ven.produto (sequencial_produto, codigo_material) values (7, 7)",
    "insert into tavro_ven.produto_origem_combustivel (id_produto_origem_combustivel, sequencial_produto,"
    " indicador_importacao, uf_origem, percentual) values (1, 7, 0, 'SP', 100)",
    // 1: a sale to Campinas, carried with a trailer, two instalments, paid by card.
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, situacao, forma_emissao, natureza_operacao,"
    " finalidade_emissao, senha_chave_acesso, sequencial_pedido, categoria, base_icms, valor_icms, base_icms_st,"
    " valor_icms_st, valor_produtos, valor_total, modalidade_frete, sequencial_transportadora, placa_veiculo, uf_placa,"
    " sequencial_romaneio, quantidade_volumes, especie_volumes, peso_liquido, peso_bruto, informacoes_complementares,"
    " origem) values (1, 1, 1, '1', 1234, '35260312345678000190550010000012341000012345',"
    " to_date('10/03/2026 09:30:00', 'dd/mm/yyyy hh24:mi:ss'), to_date('10/03/2026 09:45:00', 'dd/mm/yyyy hh24:mi:ss'),"
    " 10, 'D', 1, 'VENDA DE MERCADORIA', 1, 1000012, 100, 1, 200, 36, null, null, 300, 300, 0, 1, 'abc-1234', 'SP', 1, 3,"
    " 'CAIXA', 120.5, 130, 'Pedido 77' || chr(13) || chr(10) || '  entrega   ' || chr(10) || 'na doca 3', 'M')",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, ean, descricao, ncm,"
    " cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, modalidade_bc, base_icms, aliquota_icms,"
    " valor_icms, cst_pis, base_pis, aliquota_pis, valor_pis, cst_cofins, base_cofins, aliquota_cofins, valor_cofins)"
    " values (11, 1, 1, 'P-100', '7891234567895', 'ARROZ TIPO 1 5KG', '10063021', 5102, 'UN', 10, 20, 200, '000', 3,"
    " 200, 18, 36, '01', 200, 1.65, 3.3, '01', 200, 7.6, 15.2)",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, ncm, cfop,"
    " unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, base_icms_st_retido, valor_icms_st_retido,"
    " cst_pis, cst_cofins, pedido_cliente, item_pedido_cliente) values (12, 1, 2, 'P-200', 'OLEO DE SOJA 900ML', '15079011',"
    " 5405, 'UN', 20, 5, 100, '060', 80, 14.4, '04', '04', 'PC-2026-000123-XYZ', '7')",
    "insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, data_vencimento, valor)"
    " values (1, 1, 1, to_date('10/04/2026', 'dd/mm/yyyy'), 150)",
    "insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, data_vencimento, valor)"
    " values (2, 1, 2, to_date('10/05/2026', 'dd/mm/yyyy'), 150)",
    "insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, data_vencimento, valor)"
    " values (3, 1, 3, to_date('10/06/2026', 'dd/mm/yyyy'), 0)",
    "insert into tavro_nfe.nota_fiscal_autoriza_xml (id_nota_fiscal_autoriza_xml, id_nota_fiscal, id_entidade) values (1, 1, 12)",
    // 2: an import: one item with its declaration and two additions.
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, id_entidade_dest, natureza_operacao, finalidade_emissao, forma_pgto_sefaz, valor_ii,"
    " valor_produtos, valor_total, origem, modalidade_frete) values (2, 1, 0, '1', 1235,"
    " '35260312345678000190550010000012351000012350', to_date('10/03/2026 08:00:00', 'dd/mm/yyyy hh24:mi:ss'), 14,"
    " 'COMPRA PARA COMERCIALIZACAO', 1, '90', 50, 1000, 1050, 'M', 9)",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, ncm, cfop,"
    " unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, modalidade_bc, base_icms, aliquota_icms, valor_icms,"
    " base_ii, valor_ii, valor_despesas_aduaneiras, numero_di, data_desembaraco, local_desembaraco, uf_desembaraco,"
    " via_transporte, valor_afrmm, tipo_intermedio, id_entidade_exportador, cst_pis, cst_cofins) values (21, 2, 1, 'IMP-1',"
    " 'ROLAMENTO 6204', '84821010', 3102, 'UN', 100, 10, 1000, '100', 3, 0, 0, 0, 1000, 50, 12.5, '2612345678',"
    " to_date('01/03/2026', 'dd/mm/yyyy'), 'SANTOS', 'SP', 1, 25.5, 2, 15, '73', '73')",
    "insert into tavro_nfe.item_nota_adicao (id_item_nota_adicao, id_item_nota, numero_adicao, codigo_fabricante) values"
    " (1, 21, 1, 'SKF-BR')",
    "insert into tavro_nfe.item_nota_adicao (id_item_nota_adicao, id_item_nota, numero_adicao, codigo_fabricante,"
    " valor_desconto) values (2, 21, 2, 'SKF-BR', 5)",
    // 3: the return of the sale, which is authorised.
    "update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = 1",
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, id_entidade_dest, natureza_operacao, finalidade_emissao, valor_produtos, valor_total,"
    " origem, modalidade_frete) values (3, 1, 1, '1', 1236, '35260312345678000190550010000012361000012365',"
    " to_date('10/03/2026 09:00:00', 'dd/mm/yyyy hh24:mi:ss'), 10, 'DEVOLUCAO DE VENDA', 4, 20, 20, 'M', 9)",
    "insert into tavro_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal, id_nota_fiscal_devolvida)"
    " values (1, 3, 1)",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, cfop,"
    " unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, percentual_devolucao, cst_pis, cst_cofins)"
    " values (31, 3, 1, 'P-100', 'ARROZ TIPO 1 5KG', 5202, 'UN', 1, 20, 20, '041', 100, '49', '49')",
    // 4: an export of own goods with a drawback and a fuel origin.
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, id_entidade_dest, natureza_operacao, finalidade_emissao, cfop, categoria, uf_embarque,"
    " local_embarque, valor_produtos, valor_total, origem, modalidade_frete) values (4, 1, 1, '1', 1237,"
    " '35260312345678000190550010000012371000012370', to_date('10/03/2026 09:10:00', 'dd/mm/yyyy hh24:mi:ss'), 14,"
    " 'EXPORTACAO', 1, 7101, 2, 'SP', 'PORTO DE SANTOS', 500, 500, 'A', 9)",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, sequencial_produto, codigo_produto,"
    " descricao, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, cst_pis, cst_cofins,"
    " numero_drawback, codigo_produto_anp, descricao_anp, percentual_bio) values (41, 4, 1, 7, 'ETANOL', 'ETANOL ANIDRO',"
    " 7101, 'M3', 5, 100, 500, '041', '08', '08', '20269999999', '810101001', 'ETANOL ANIDRO', 0)",
    "insert into tavro_mat.item_nota_exportacao (id_item_nota_exportacao, id_item_nota, tipo, registro_exportacao,"
    " chave_acesso, quantidade) values (1, 41, 'R', '1234567890123', '35260211111111000111550010000000011000000010', 5)",
};

// The notes in force a year ago, in production and homologation.
const char* const kNotas[][2] = {{"2019.001", "1.62"}, {"2020.005", "1"}, {"2020.005", "1.2"}, {"2020.006", "1"},
                                 {"2020.006", "1.1"},  {"2020.006", "1.2"}, {"2023.004", "1.11"}};

class TX2Banco : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    db->setClock([] { return kHoje; });
    for (const char* l : kLinhas) Exec(l);
    for (const auto& n : kNotas)
      for (const char* amb : {"P", "H"})
        Exec(std::string("insert into tavro_nfe.nota_tecnica_vigencia (codigo_nota, versao, ambiente, data_vigencia) values ('") +
             n[0] + "', " + n[1] + ", '" + amb + "', to_date('10/03/2025', 'dd/mm/yyyy'))");
    Sync();
  }
  // The NF-e's TX2 as lines joined by "\n"; the log lines kept.
  QString Gerar(int id, const QString& ambiente = QStringLiteral("Produção")) {
    TContextoNFe ctx;
    ctx.ambiente = ambiente;
    ctx.impressoraEdoc = obterImpressoraEdoc(1);
    ctx.log = [this](const QString& t, bool erro) { logs.emplace_back(t, erro); };
    TFonteNFeBanco fonte(std::move(ctx));
    TNFeTX2 nfe{id, {}, {}};
    gerarNFe(nfe, fonte);
    chave = nfe.chave_acesso;
    return nfe.NFe.join(QLatin1Char('\n'));
  }
  static QString Linha(const QString& texto, const QString& campo) {
    for (const QString& l : texto.split(QLatin1Char('\n')))
      if (l.startsWith(campo + QLatin1Char('='))) return l;
    return QString();
  }
  std::vector<std::pair<QString, bool>> logs;
  QString chave;
};

// The golden files beside this source; __FILE__ may be relative to the build folder.
QString Caminho(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

QString Golden(const char* nome) {
  QFile f(Caminho(nome));
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) return {};
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  return QString::fromUtf8(f.readAll());
}

void Dump(const char* nome, const QString& texto) {
  if (!qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) return;
  QFile f(Caminho(nome));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(texto.toUtf8());
}

// A sale (two ICMS families, two instalments, carrier and trailer, card), an import with
// its declaration and two additions, a return of an authorised NF-e, an export with a
// drawback; the sale also in the 3.x layout. The row keeps the text it was sent with.
TEST_F(TX2Banco, GoldenTexts) {
  struct Caso { int id; const char* arquivo; const char* versao; } casos[] = {
      {1, "venda.tx2", "4.00"}, {2, "importacao.tx2", "4.00"}, {3, "devolucao.tx2", "4.00"},
      {4, "exportacao.tx2", "4.00"}, {1, "venda_310.tx2", "3.10"}};
  for (const Caso& c : casos) {
    Exec(std::string("update tavro_ven.parametros set versao_xml_nfe = '") + c.versao + "'");
    const QString texto = Gerar(c.id);
    Dump(c.arquivo, texto + QLatin1Char('\n'));
    EXPECT_EQ(texto + QLatin1Char('\n'), Golden(c.arquivo)) << c.arquivo;
    EXPECT_EQ(QString::fromStdString(
                  Scalar("select arquivo_tx2 from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(c.id)).asText()),
              QString(texto).replace(QLatin1Char('\n'), QStringLiteral("\r\n")))
        << c.arquivo;
  }
}

// One row per telling rule: rows changed -> the field's line, or none (nullptr).
struct Regra {
  const char* nome;
  std::vector<const char*> mudancas;
  int id;
  const char* campo;
  const char* valor;
};



const Regra kRegras[] = {
    {"intermediador: nota em vigor hoje", {"update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) where codigo_nota = '2020.006'"}, 1, "indIntermed_b25c", "0"},
    {"intermediador: nota em vigor amanhã", {"update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) + 1 where codigo_nota = '2020.006'"}, 1, "indIntermed_b25c", nullptr},
    {"intermediador da venda", {"update tavro_nfe.nota_fiscal set utiliza_intermediador = 1 where id_nota_fiscal = 1"}, 1, "indIntermed_b25c", "1"},
    {"código de barras: nota em vigor hoje", {"update tavro_nfe.item_nota set codigo_barras = 'ABC123' where id_item_nota = 11",
      "update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) where codigo_nota = '2020.005'"}, 1, "cBarra_I03a", "ABC123"},
    {"código de barras: nota em vigor amanhã", {"update tavro_nfe.item_nota set codigo_barras = 'ABC123' where id_item_nota = 11",
      "update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) + 1 where codigo_nota = '2020.005'"}, 1, "cBarra_I03a", nullptr},
    {"homologação", {"update tavro_nfe.parametros set identificacao_ambiente_nfe = 2"}, 1, "xNome_E04",
     "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
    {"Simples Nacional sem CST 900", {"update tavro_fis.empresa set regime_tributario = 1"}, 1, "vBC_W03", "0"},
    {"Simples Nacional com CST 900", {"update tavro_fis.empresa set regime_tributario = 1",
      "update tavro_nfe.item_nota set tag_icms = '900' where id_item_nota = 12"}, 1, "vBC_W03", "200.00"},
    {"item monofásico zera a base", {"update tavro_nfe.item_nota set tag_icms = '002' where id_item_nota = 12"}, 1, "vBC_W03", "0"},
    {"item monofásico: quantidade da nota", {"update tavro_nfe.item_nota set tag_icms = '002' where id_item_nota = 12"}, 1, "qBCMono_W06b1", "200.0000"},
    {"destinatário em outro estado", {"update tavro_ven.entidade set id_cidade = 3, uf = 'PR' where id_entidade = 10"}, 1, "idDest_B11a", "2"},
    {"outro estado: sem placa", {"update tavro_ven.entidade set id_cidade = 3, uf = 'PR' where id_entidade = 10"}, 1, "placa_X19", nullptr},
    {"sem transporte intermunicipal, mesma cidade", {"update tavro_ven.parametros set nao_enviar_transp_op_intermun = 1",
      "update tavro_ven.entidade set id_cidade = 1 where id_entidade = 10"}, 1, "placa_X19", "ABC1234"},
    {"sem transporte intermunicipal, outra cidade", {"update tavro_ven.parametros set nao_enviar_transp_op_intermun = 1"}, 1, "placa_X19", nullptr},
    {"transbordo: reboque do romaneio mestre", {"insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, placa_reboque,"
      " placa_reboque2) values (2, 1, 'AAA-1111', 'qwe 5.555')", "update tavro_ven.romaneio set transbordo = 1,"
      " sequencial_romaneio_mestre = 2 where sequencial_romaneio = 1"}, 1, "placa_X23", "QWE5555"},
    {"transportadora sem documento", {"update tavro_ven.entidade set cpf_cnpj = null where id_entidade = 11"}, 1, "xNome_X06", nullptr},
    {"transportadora pessoa física", {"update tavro_ven.entidade set cpf_cnpj = '123.456.789-09' where id_entidade = 11"}, 1, "CPF_X05", "12345678909"},
    {"emitente pessoa física, série 920", {"update tavro_fis.empresa set cgc = '123.456.789-09'",
      "update tavro_nfe.nota_fiscal set serie = '920' where id_nota_fiscal = 1"}, 1, "CPF_C02a", "12345678909"},
    {"destinatário sem inscrição", {"update tavro_ven.entidade set inscricao_estadual = null where id_entidade = 10"}, 1, "IE_E17", nullptr},
    {"destinatário isento", {"update tavro_ven.entidade set indicador_ie = 2 where id_entidade = 10"}, 1, "indFinal_B25a", "1"},
    {"consumidor final interestadual sem IE: partilha", {"update tavro_ven.entidade set id_cidade = 3, uf = 'PR', consumidor_final = 1,"
      " indicador_ie = 9, inscricao_estadual = null where id_entidade = 10",
      "update tavro_nfe.nota_fiscal set valor_icms_inter_uf_destino = 5 where id_nota_fiscal = 1"}, 1, "vICMSUFDest_W04e", "5.00"},
    {"consumidor final interestadual sem IE: FCP zero", {"update tavro_ven.entidade set id_cidade = 3, uf = 'PR', consumidor_final = 1,"
      " indicador_ie = 9 where id_entidade = 10", "update tavro_nfe.nota_fiscal set valor_fcp = 3 where id_nota_fiscal = 1"}, 1, "vFCP_W04h", "0"},
    {"FCP fora da alíquota do ICMS", {"update tavro_nfe.item_nota set aliquota_fcp = 2, valor_fcp = 4, base_fcp = 200 where id_item_nota = 11"},
     1, "pICMS_N16", "16.0000"},
    {"FCP da família 00 sem base", {"update tavro_nfe.item_nota set aliquota_fcp = 2, valor_fcp = 4, base_fcp = 200 where id_item_nota = 11"},
     1, "vBCFCP_N17a", nullptr},
    {"embalagem da instalação", {"insert into tavro.parameters (name, value) values ('NomeInstalacao', 'ATACADO')",
      "insert into tavro.parameters (name, value) values ('EmbalagemNFeInstalacao', 'ATACADO')",
      "update tavro_nfe.item_nota set qtd_embalagem = 4, qtd_embarcada_rateada = 10 where id_item_nota = 11"}, 1, "qCom_I10", "2.5000"},
    {"embalagem de outra instalação", {"insert into tavro.parameters (name, value) values ('NomeInstalacao', 'VAREJO')",
      "insert into tavro.parameters (name, value) values ('EmbalagemNFeInstalacao', 'ATACADO')",
      "update tavro_nfe.item_nota set qtd_embalagem = 4, qtd_embarcada_rateada = 10 where id_item_nota = 11"}, 1, "uCom_I09", "UN"},
    {"crédito presumido", {"update tavro_nfe.item_nota set codigo_cred_presumido = 'SP000001', perc_cred_presumido = 5,"
      " valor_cred_presumido = 10 where id_item_nota = 11"}, 1, "pCredPresumido_I05i", "5.0000"},
    {"crédito presumido no leiaute 3", {"update tavro_ven.parametros set versao_xml_nfe = '3.10'", "update tavro_nfe.item_nota set"
      " codigo_cred_presumido = 'SP000001', perc_cred_presumido = 5, valor_cred_presumido = 10 where id_item_nota = 11"}, 1,
     "pCredPresumido_I05i", nullptr},
    {"lote no leiaute 3", {"update tavro_ven.parametros set versao_xml_nfe = '3.10'",
      "update tavro_nfe.item_nota set numero_lote = 'L-7', qtd_lote = 10 where id_item_nota = 11"}, 1, "nLote_I81", "L-7"},
    {"lote no leiaute 4", {"update tavro_nfe.item_nota set numero_lote = 'L-7', qtd_lote = 10 where id_item_nota = 11"}, 1, "nLote_I81", nullptr},
    {"desonerado com motivo 7: nota 2023.004 hoje", {"update tavro_nfe.item_nota set tag_icms = '020', valor_icms_desonerado = 5,"
      " motivo_desoneracao = 7 where id_item_nota = 11",
      "update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) where codigo_nota = '2023.004'"}, 1, "indDeduzDeson_N28b", "1"},
    {"desonerado com motivo 7: nota 2023.004 amanhã", {"update tavro_nfe.item_nota set tag_icms = '020', valor_icms_desonerado = 5,"
      " motivo_desoneracao = 7 where id_item_nota = 11",
      "update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) + 1 where codigo_nota = '2023.004'"}, 1, "indDeduzDeson_N28b", nullptr},
    {"DI: exportador pessoa física sob a nota 2023.004", {"update tavro_ven.entidade set cpf_cnpj = '123.456.789-09' where id_entidade = 15"},
     2, "CPF_I23d1", "12345678909"},
    {"DI: intermediação por conta própria", {"update tavro_nfe.item_nota set tipo_intermedio = 1 where id_item_nota = 21"}, 2, "ufTerceiro_I23e", nullptr},
    {"DI só na entrada", {"update tavro_nfe.nota_fiscal set tipo_documento = 1 where id_nota_fiscal = 2"}, 2, "nDI_I19", nullptr},
    {"desconto da fatura antes de 03/09/2018", {"update tavro_nfe.nota_fiscal set data_emissao = to_date('01/09/2018', 'dd/mm/yyyy')"
      " where id_nota_fiscal = 1"}, 1, "vDesc_Y05", nullptr},
    {"desconto da fatura em homologação", {"update tavro_nfe.parametros set identificacao_ambiente_nfe = 2",
      "update tavro_nfe.nota_fiscal set data_emissao = to_date('01/09/2018', 'dd/mm/yyyy') where id_nota_fiscal = 1"}, 1, "vDesc_Y05", "0.00"},
    {"exportação sem comércio exterior nem origem própria", {"update tavro_nfe.nota_fiscal set origem = 'M' where id_nota_fiscal = 4"},
     4, "UFSaidaPais_ZA02", nullptr},
    {"comércio exterior", {"update tavro_nfe.nota_fiscal set origem = 'M' where id_nota_fiscal = 4",
      "insert into tavro_nfe.nota_fiscal_comercio_exterior (id_nota_fiscal, uf_embarque, local_embarque) values (4, 'PR', 'PARANAGUA')"},
     4, "xLocExporta_ZA03", "PARANAGUA"},
    {"exportação indireta: registros do pedido pelo material", {"update tavro_nfe.nota_fiscal set origem = 'F',"
      " sequencial_pedido = 100 where id_nota_fiscal = 4", "delete tavro_mat.item_nota_exportacao",
      "insert into tavro_ven.item_pedido_exportacao (id_item_pedido_exportacao, sequencial_pedido, codigo_material, tipo,"
      " registro_exportacao, chave_acesso, quantidade) values (1, 100, 7, 'E', '9988776655', '" "35260299999999000199550010000000021000000020', 2)"},
     4, "nRE_I53", "9988776655"},
    {"exportação indireta: contêineres dividem a quantidade", {"update tavro_nfe.nota_fiscal set sequencial_pedido = 100"
      " where id_nota_fiscal = 4", "delete tavro_mat.item_nota_exportacao",
      "update tavro_nfe.item_nota set quantidade = 10 where id_item_nota = 41",
      "insert into tavro_ven.container_export_indireta (id_container_export_indireta, sequencial_pedido, registro_exportacao)"
      " values (1, 100, '77')", "insert into tavro_ven.container_export_indireta (id_container_export_indireta,"
      " sequencial_pedido, registro_exportacao) values (2, 100, '78')",
      "insert into tavro_ven.container_export_indireta (id_container_export_indireta, sequencial_pedido, registro_exportacao)"
      " values (3, 100, '79')"}, 4, "qExport_I55", "3.3334"},
    {"contêiner de pedido FE: sem exportação", {"update tavro_nfe.nota_fiscal set sequencial_pedido = 200 where id_nota_fiscal = 4",
      "insert into tavro_ven.ordem_venda (id_ordem_venda, tipo_ordem_venda) values (1, 'FE')",
      "insert into tavro_ven.invoice (id_invoice, id_ordem_venda) values (1, 1)",
      "insert into tavro_ven.pedido_container (id_pedido_container, sequencial_pedido, numero_container, id_invoice)"
      " values (1, 200, 'MSCU0000001', 1)"}, 4, "UFSaidaPais_ZA02", nullptr},
    {"contêiner de pedido FP: exportação", {"update tavro_nfe.nota_fiscal set sequencial_pedido = 200 where id_nota_fiscal = 4",
      "insert into tavro_ven.ordem_venda (id_ordem_venda, tipo_ordem_venda) values (1, 'FP')",
      "insert into tavro_ven.invoice (id_invoice, id_ordem_venda) values (1, 1)",
      "insert into tavro_ven.pedido_container (id_pedido_container, sequencial_pedido, numero_container, id_invoice)"
      " values (1, 200, 'MSCU0000001', 1)"}, 4, "UFSaidaPais_ZA02", "SP"},
    {"exportação indireta: contêineres da nota devolvida", {"delete tavro_mat.item_nota_exportacao",
      "insert into tavro_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal, id_nota_fiscal_devolvida)"
      " values (91, 4, 1)", "insert into tavro_ven.container_export_indireta (id_container_export_indireta, sequencial_pedido,"
      " registro_exportacao) values (1, 100, '55')"}, 4, "nRE_I53", "000000000055"},
    {"observação: só a primeira linha (filial)", {"insert into tavro_ven.parametros_exportacao (codigo_empresa, incluir_rcdc)"
      " values (1, 1)", "insert into tavro_ven.ordem_venda (id_ordem_venda, tipo_ordem_venda) values (1, 'EX')",
      "insert into tavro_ven.invoice (id_invoice, id_ordem_venda) values (1, 1)",
      "insert into tavro_ven.pedido_container (id_pedido_container, sequencial_pedido, id_invoice) values (1, 100, 1)"}, 1,
     "xCampo_Z05", "Filial"},
    {"observação: RCDC sem a filial", {"update tavro_ven.pedido set obs_cont = null",
      "insert into tavro_ven.parametros_exportacao (codigo_empresa, incluir_rcdc) values (1, 1)",
      "insert into tavro_ven.ordem_venda (id_ordem_venda, tipo_ordem_venda) values (1, 'EX')",
      "insert into tavro_ven.invoice (id_invoice, id_ordem_venda) values (1, 1)",
      "insert into tavro_ven.pedido_container (id_pedido_container, sequencial_pedido, id_invoice) values (1, 100, 1)"}, 1,
     "xTexto_Z06", "S"},
    {"pagamento pelo intermediador", {"update tavro_nfe.nota_fiscal set utiliza_intermediador = 1 where id_nota_fiscal = 1",
      "update tavro_ven.categoria_pedido set cnpj_intermediador = '55666777000188' where sequencial_categoria_pedido = 1"}, 1,
     "CNPJ_YA05", "55666777000188"},
    {"grupo do intermediador", {"update tavro_nfe.nota_fiscal set utiliza_intermediador = 1 where id_nota_fiscal = 1",
      "update tavro_ven.categoria_pedido set cnpj_intermediador = '55666777000188' where sequencial_categoria_pedido = 1"}, 1,
     "idCadIntTran_YB03", "LOJA-01"},
    {"pagamento em dinheiro pela espécie", {"update tavro_ven.pedido set tipo_especie_cobranca = 'AV'"}, 1, "TPAG_YA02", "01"},
    {"impressora do usuário no servidor", {"insert into tavro_rh.funcionario (codigo_funcionario, id_entidade, nome, username)"
      " values (1, 12, 'OPERADOR', user)", "update tavro_nfe.parametros set impressoras_edoc = 'PADRAO;HP-EXPEDICAO'",
      "insert into tavro.usuario_preferencias (id_usuario_preferencias, id_entidade, utiliza_impressao_edoc, impressora)"
      " values (1, 12, 1, 'HP-EXPEDICAO')"}, 1, "impressora", "HP-EXPEDICAO"},
    {"impressora padrão do servidor", {"insert into tavro_rh.funcionario (codigo_funcionario, id_entidade, nome, username)"
      " values (1, 12, 'OPERADOR', user)", "update tavro_nfe.parametros set impressoras_edoc = 'PADRAO;HP-EXPEDICAO'",
      "insert into tavro.usuario_preferencias (id_usuario_preferencias, id_entidade, utiliza_impressao_edoc, impressora)"
      " values (1, 12, 1, 'PADRAO')"}, 1, "impressora", nullptr},
    {"sem impressão no servidor", {"insert into tavro_rh.funcionario (codigo_funcionario, id_entidade, nome, username)"
      " values (1, 12, 'OPERADOR', user)", "insert into tavro.usuario_preferencias (id_usuario_preferencias, id_entidade,"
      " utiliza_impressao_edoc, impressora) values (1, 12, 0, 'HP-EXPEDICAO')"}, 1, "impressora", nullptr},
    {"boleto: CNPJ da agência do primeiro título", {"update tavro_ven.pedido set tipo_especie_cobranca = 'CO'",
      "insert into tavro_fin.agencia (sequencial_agencia, codigo_banco, codigo_agencia, cnpj_agencia, uf_agencia)"
      " values (1, 1, '1234', '60.746.948/0001-12', 'SP')",
      "insert into tavro_fin.conta_corrente (sequencial_conta_corrente, sequencial_agencia, codigo_empresa) values (1, 1, 1)",
      "insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, sequencial_conta_corrente, valor)"
      " values (1, 1, 1, 150)", "insert into tavro_nfe.nota_fiscal_titulo (id_nota_fiscal, sequencial_titulo_receber)"
      " values (1, 1)"}, 1, "CNPJPag_YA03c", "60746948000112"},
    {"descrição do pagamento 99", {"update tavro_ven.pedido set tipo_especie_cobranca = 'AV'",
      "update tavro_nfe.nota_fiscal set forma_pgto_sefaz = '99', descricao_pagamento = 'PERMUTA' where id_nota_fiscal = 1"}, 1,
     "xPag_YA02a", "PERMUTA"},
};

class TX2Regras : public TX2Banco, public ::testing::WithParamInterface<Regra> {};

TEST_P(TX2Regras, LinhaDoCampo) {
  const Regra& r = GetParam();
  for (const char* m : r.mudancas) Exec(m);
  const QString linha = Linha(Gerar(r.id), QLatin1String(r.campo));
  if (r.valor)
    EXPECT_EQ(linha, QLatin1String(r.campo) + QLatin1Char('=') + QString::fromUtf8(r.valor)) << r.nome;
  else
    EXPECT_TRUE(linha.isEmpty()) << r.nome << ": " << qPrintable(linha);
}

INSTANTIATE_TEST_SUITE_P(NFe, TX2Regras, ::testing::ValuesIn(kRegras));

// The CSRT goes out with the technical responsible's code of the installation, hashed with
// each NF-e's own key; without the code neither field is sent.
TEST_F(TX2Banco, CsrtOfEachKeyOnlyWithTheInstallationCode) {
  Exec("update tavro_nfe.parametros set envia_hash_resp_tecnico = 1");
  qunsetenv("TAVRO_CSRT_NFE");
  EXPECT_TRUE(Linha(Gerar(1), QStringLiteral("idCSRT_ZD08")).isEmpty());
  qputenv("TAVRO_CSRT_NFE", "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
  const QString a = Gerar(1), chaveA = chave, b = Gerar(3), chaveB = chave;
  qunsetenv("TAVRO_CSRT_NFE");
  EXPECT_EQ(Linha(a, QStringLiteral("idCSRT_ZD08")), QStringLiteral("idCSRT_ZD08=01"));
  EXPECT_EQ(Linha(a, QStringLiteral("hashCSRT_ZD09")),
            QStringLiteral("hashCSRT_ZD09=") + hashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), chaveA));
  EXPECT_EQ(Linha(b, QStringLiteral("hashCSRT_ZD09")),
            QStringLiteral("hashCSRT_ZD09=") + hashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), chaveB));
  EXPECT_NE(chaveA, chaveB);
  for (const auto& [texto, erro] : logs) EXPECT_FALSE(texto.contains(QStringLiteral("G8063"))) << qPrintable(texto);
}

TEST_F(TX2Banco, Refusals) {
  struct Caso {
    const char* nome;
    std::vector<const char*> mudancas;
    int id;
    QString mensagem;  // empty: passes
  } casos[] = {
      {"chave em branco", {"update tavro_nfe.nota_fiscal set chave_acesso = null where id_nota_fiscal = 1"}, 1,
       "Atenção! A Chave de acesso não foi gerada corretamente!"},
      {"categoria sem estorno", {"insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao,"
        " atualiza_estoque_entrada) values (12, 'COMPRA SEM ESTOQUE', 'N')",
        "update tavro_nfe.nota_fiscal set origem = 'ES', categoria = 12 where id_nota_fiscal = 2"}, 2,
       "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na "
       "Categoria da Nota!\rCategoria de Entrada: 12-COMPRA SEM ESTOQUE"},
      {"categoria com estorno", {"insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao,"
        " atualiza_estoque_entrada, tipo_movimento_estorno) values (12, 'COMPRA SEM ESTOQUE', 'N', 3)",
        "update tavro_nfe.nota_fiscal set origem = 'ES', categoria = 12 where id_nota_fiscal = 2"}, 2, ""},
      {"série 919", {"update tavro_fis.empresa set cgc = '123.456.789-09'", "update tavro_nfe.nota_fiscal set serie = '919'"}, 1,
       "Atenção! Série 919 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"},
      {"série 970", {"update tavro_fis.empresa set cgc = '123.456.789-09'", "update tavro_nfe.nota_fiscal set serie = '970'"}, 1,
       "Atenção! Série 970 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"},
      {"série 920", {"update tavro_fis.empresa set cgc = '123.456.789-09'", "update tavro_nfe.nota_fiscal set serie = '920'"}, 1, ""},
      {"série 969", {"update tavro_fis.empresa set cgc = '123.456.789-09'", "update tavro_nfe.nota_fiscal set serie = '969'"}, 1, ""},
  };
  for (const Caso& c : casos) {
    db->startTransaction();
    for (const char* m : c.mudancas) Exec(m);
    Exec("update tavro_nfe.nota_fiscal set arquivo_tx2 = null");
    QString mensagem;
    try {
      Gerar(c.id);
    } catch (const Exception& e) {
      mensagem = e.Message();
    }
    EXPECT_EQ(mensagem, c.mensagem) << c.nome;
    EXPECT_EQ(Scalar("select count(arquivo_tx2) from tavro_nfe.nota_fiscal").asInt(), c.mensagem.isEmpty() ? 1 : 0) << c.nome;
    db->rollback();
  }
}

// A payment code 17 before note "2020.006" is in force: a red line, the NF-e back to D, a
// silent end and nothing stored.
TEST_F(TX2Banco, NewPaymentCodeBeforeTheNote) {
  Exec("update tavro_nfe.nota_fiscal set forma_pgto_sefaz = '17', situacao = 'P' where id_nota_fiscal = 1");
  Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) + 1 where codigo_nota = '2020.006'");
  EXPECT_THROW(Gerar(1), EAbort);
  EXPECT_EQ(Scalar("select situacao || nvl(arquivo_tx2, '-') from tavro_nfe.nota_fiscal where id_nota_fiscal = 1").asText(), "D-");
  ASSERT_FALSE(logs.empty());
  EXPECT_TRUE(logs.back().second);
  EXPECT_EQ(logs.back().first.toStdString(), QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos "
                                              "a partir do dia 11/03/2026 para o ambiente de Produção.").toStdString());
}

TEST_F(TX2Banco, AFailingStoreIsLoggedInRed) {
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.find("SET ARQUIVO_TX2") != std::string::npos) throw sqlengine::Error(1031, "insufficient privileges");
  });
  const QString texto = Gerar(1);
  db->setFaultHook({});
  EXPECT_TRUE(texto.endsWith(QStringLiteral("SALVAR")));
  ASSERT_FALSE(logs.empty());
  EXPECT_TRUE(logs.back().second);
  EXPECT_TRUE(logs.back().first.startsWith(QStringLiteral("Atenção! O TX2 da NFe não foi gravado: ORA-01031"))) << qPrintable(logs.back().first);
}

// The database's NF-e programs on the fixture: the carrier rule, the denial and the mode.
TEST_F(TX2Banco, NFeProgramsOfTheDatabase) {
  struct Caso {
    const char* nome;
    const char* mudanca;
    const char* bloco;
    const char* erro;       // nullptr: runs
    const char* consulta;   // what it left on the rows
    const char* esperado;
  } casos[] = {
      {"frete do emitente com transportadora", nullptr, "BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(1); END;",
       nullptr, "select count(*) from dual", "1"},
      {"frete do emitente sem transportadora", "update tavro_nfe.nota_fiscal set sequencial_transportadora = null where id_nota_fiscal = 1",
       "BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(1); END;",
       "ORA-20101: A NF-e 1234 tem frete na modalidade 0 e não informa a transportadora.", nullptr, nullptr},
      {"sem frete com transportadora", "update tavro_nfe.nota_fiscal set modalidade_frete = 9 where id_nota_fiscal = 1",
       "BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(1); END;",
       "ORA-20102: A NF-e 1234 é sem frete e informa uma transportadora.", nullptr, nullptr},
      {"NF-e que não existe", nullptr, "BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(99); END;",
       "ORA-20100: NF-e 99 não encontrada.", nullptr, nullptr},
      {"denegada: o pedido volta a faturar", "update tavro_ven.pedido set data_faturamento = sysdate",
       "BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE(1); END;", nullptr,
       "select n.situacao || nvl(to_char(p.data_faturamento), '-') from tavro_nfe.nota_fiscal n, tavro_ven.pedido p"
       " where n.id_nota_fiscal = 1 and p.sequencial_pedido = n.sequencial_pedido", "G-"},
      {"contingência com justificativa", nullptr,
       "BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(p_id_nota => 1, p_forma_emissao => 9, p_justificativa => 'SEFAZ FORA'); END;",
       nullptr, "select forma_emissao || '/' || justificativa_contingencia || '/' || to_char(data_contingencia, 'dd/mm/yyyy')"
       " from tavro_nfe.nota_fiscal where id_nota_fiscal = 1", "9/SEFAZ FORA/10/03/2026"},
      {"contingência sem justificativa", nullptr,
       "BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(1, 9, ' '); END;",
       "ORA-20103: Informe a justificativa da contingência.", nullptr, nullptr},
      {"de volta à normal", "update tavro_nfe.nota_fiscal set forma_emissao = 9, data_contingencia = sysdate,"
       " justificativa_contingencia = 'X' where id_nota_fiscal = 1", "BEGIN TAVRO_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(1, 1, 'X'); END;",
       nullptr, "select forma_emissao || nvl(justificativa_contingencia, '-') || nvl(to_char(data_contingencia), '-')"
       " from tavro_nfe.nota_fiscal where id_nota_fiscal = 1", "1--"},
  };
  for (const Caso& c : casos) {
    db->startTransaction();
    if (c.mudanca) Exec(c.mudanca);
    std::string erro;
    try {
      db->execute(c.bloco);
    } catch (const sqlengine::Error& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, c.erro ? c.erro : "") << c.nome;
    if (c.consulta) EXPECT_EQ(Scalar(c.consulta).asText(), c.esperado) << c.nome;
    db->rollback();
  }
}

}  // namespace
