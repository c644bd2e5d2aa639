// The NF-e's TX2 read from the database: the tag queries over a small company's rows (a
// sale, an import, a return, an export), their telling rules and the refusals.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "module/edoc_control/tx2/SQL_TagsNFe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/entry/test_entry_support.h"
#include "platform/rtl/SysUtils.h"
#include "tests/module/edoc_server/TX2Fixture.h"
#include "support/ZonaHost.h"

namespace {

using namespace edoc::tx2;

using tx2fixture::kHoje;

// Runs the builder against the module's database. SetUp loads the fixture company's rows under a
// fixed clock; a test then changes rows with Exec and calls Gerar, which reads them through a new
// TFonteNFeBanco. logs and chave carry the side results: logs grows over the calls of one test,
// while chave holds the key of the last note that was built without an exception.
class TX2Banco : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Fixed before the rows are loaded, so that sysdate gives the same day to the fixture, to the
    // rules' date changes and to the queries. An expression such as trunc(sysdate) + 1 then means
    // 2026-03-11 on whatever day the tests run.
    db->setClock([] { return kHoje; });
    tx2fixture::Carregar([this](const std::string& sql) { Exec(sql); });
    Sync();
  }
  // The NF-e's TX2 as lines joined by "\n"; the log lines kept.
  QString Gerar(int id, const QString& ambiente = QStringLiteral("Produção")) {
    TContextoNFe ctx;
    ctx.ambiente = ambiente;
    // Obtained again on each call, so a test's changes to printers and user preferences must be
    // made before Gerar.
    ctx.impressoraEdoc = obterImpressoraEdoc(1);
    ctx.log = [this](const QString& t, bool erro) { logs.emplace_back(t, erro); };
    // ctx is moved into the source and must not be used afterwards. The log callback captures
    // this, so lines logged by the builder land in the fixture's logs even when gerarNFe throws.
    TFonteNFeBanco fonte(std::move(ctx));
    TNFeTX2 nfe{id, {}, {}};
    gerarNFe(nfe, fonte);
    // Not reached when gerarNFe throws: a refused note leaves chave as it was, while the lines
    // logged up to then stay.
    chave = nfe.chave_acesso;
    return nfe.NFe.join(QLatin1Char('\n'));
  }
  // Finds a field by its full name, since the "=" is part of the match. It returns the first hit,
  // so for a field that repeats per item the first occurrence is what a rule checks. A missing
  // field gives an empty string, while a field sent with no value gives its name and "=", so the
  // two can be told apart.
  static QString Linha(const QString& texto, const QString& campo) {
    for (const QString& l : texto.split(QLatin1Char('\n')))
      if (l.startsWith(campo + QLatin1Char('='))) return l;
    return QString();
  }
  std::vector<std::pair<QString, bool>> logs;
  QString chave;
};

// The golden files beside this source; __FILE__ may be relative to the build folder.
QString CaminhoNfeBanco(const char* nome) {
  // QDir::filePath returns an absolute argument unchanged and resolves a relative one against the
  // folder above the executable's, which covers both forms of __FILE__.
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// In a dump run this returns an empty text without opening the file, so GoldenTexts reports
// mismatches while it writes the new files. To check them, run again without the variable. In a
// normal run a file that cannot be opened is reported by name.
QString GoldenNfeBanco(const char* nome) {
  QFile f(CaminhoNfeBanco(nome));
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) return {};
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  return QString::fromUtf8(f.readAll());
}

// Rewrites the golden file when the variable is set and does nothing otherwise. The file is opened
// without QIODevice::Text, so line feeds are written as they are on any platform. The function has
// to return void because ASSERT_TRUE leaves it with a bare return.
void DumpNfeBanco(const char* nome, const QString& texto) {
  if (!qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) return;
  QFile f(CaminhoNfeBanco(nome));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(texto.toUtf8());
}

// A sale (two ICMS families, two instalments, carrier and trailer, card), an import with
// its declaration and two additions, a return of an authorised NF-e, an export with a
// drawback; the sale also in the 3.x layout; one item of each ICMS tag of the normal and of the
// simple regime; 100 items cycling through those tags. The row keeps the text it was sent with.
TEST_F(TX2Banco, GoldenTexts) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Sao_Paulo");
  // The cases share one database without a reset, so each sets both the layout version and the tax
  // regime before building; otherwise the 3.10 of one case or the regime 1 of another would carry
  // over to the next. Note 1 is built twice, in 4.00 and in 3.10, and its stored text is replaced
  // the second time.
  struct Caso { int id; const char* arquivo; const char* versao; int regime; } casos[] = {
      {1, "venda.tx2", "4.00", 3}, {2, "importacao.tx2", "4.00", 3}, {3, "devolucao.tx2", "4.00", 3},
      {4, "exportacao.tx2", "4.00", 3}, {1, "venda_310.tx2", "3.10", 3}, {5, "icms_normal.tx2", "4.00", 3},
      {6, "icms_simples.tx2", "4.00", 1}, {7, "venda_100_itens.tx2", "4.00", 3}};
  // Adds rows on top of the ones SetUp loaded, so it has to run before the loop, whose last case
  // is the 100-item note 7.
  tx2fixture::CarregarCemItens([this](const std::string& sql) { Exec(sql); });
  for (const Caso& c : casos) {
    Exec(std::string("update tavro_ven.parametros set versao_xml_nfe = '") + c.versao + "'");
    Exec("update tavro_fis.empresa set regime_tributario = " + std::to_string(c.regime));
    const QString texto = Gerar(c.id);
    // The builder's text ends with SALVAR and no line break, while the golden files end with one,
    // so the break is added both when writing and when comparing.
    DumpNfeBanco(c.arquivo, texto + QLatin1Char('\n'));
    EXPECT_EQ(texto + QLatin1Char('\n'), GoldenNfeBanco(c.arquivo)) << c.arquivo;
    // Reads back the column that the builder filled. It holds CR LF, so the line feeds of the
    // returned text are widened before comparing; the trailing break added for the golden file is
    // not part of it.
    EXPECT_EQ(QString::fromStdString(
                  Scalar("select arquivo_tx2 from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(c.id)).asText()),
              QString(texto).replace(QLatin1Char('\n'), QStringLiteral("\r\n")))
        << c.arquivo;
  }
}

// One row per telling rule: rows changed -> the field's line, or none (nullptr).
struct RegraNfe {
  const char* nome;
  // Run in order, one statement per entry, so a later entry may rely on an earlier one: the
  // "transbordo" rule inserts romaneio 2 and then names it as the master of romaneio 1. An empty
  // list checks the fixture rows as they were loaded.
  std::vector<const char*> mudancas;
  int id;
  const char* campo;
  // The expected value without the field name. nullptr demands that the field have no line at all,
  // which differs from a field sent as "0" or "0.00".
  const char* valor;
};

// The rule's name in test listings, not the bytes of its pointers.
void PrintTo(const RegraNfe& r, std::ostream* os) { *os << r.nome; }



// Several rules on a dated note come in pairs, its date set to today and to tomorrow, so the first
// day in force is covered. Some values are worked out: 10 shipped with 4 to a package gives
// qCom_I10 2.5000 where the installation is listed; 10 units over three containers give 3.3334 in
// the first line, which with 3.3333 in the other two makes exactly 10; registration 55 from a
// container is padded to 000000000055. Plates lose their punctuation, so 'qwe 5.555' becomes
// QWE5555. A rule checks one field, so side effects on others go unseen.
const RegraNfe kRegrasNfe[] = {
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
    {"item monofásico: quantidade da nota", {"update tavro_nfe.item_nota set tag_icms = '002' where id_item_nota = 12"}, 1, "qBCMono_W06b1", "200.00"},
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
    {"emitente pessoa física, série 920", {"update tavro_fis.empresa set cgc = '123.456.789-09', tipo_pessoa = 'F'",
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
    {"embalagem da instalação", {"delete from tavro.config_tavro", "delete from tavro.parameters",
      "insert into tavro.parameters (name) values ('Atacado')",
      "insert into tavro.config_tavro (embalagem_nfe_instalacao) values ('VAREJO; ATACADO')",
      "update tavro_nfe.item_nota set qtd_embalagem = 4, qtd_embarcada_rateada = 10 where id_item_nota = 11"}, 1, "qCom_I10", "2.5000"},
    {"embalagem de outra instalação", {"delete from tavro.config_tavro", "delete from tavro.parameters",
      "insert into tavro.parameters (name) values ('Varejo')",
      "insert into tavro.config_tavro (embalagem_nfe_instalacao) values ('ATACADO')",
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
    {"registro da remessa: exportação em lote", {}, 4, "nRE_I53", "123456789012"},
    {"registro da remessa fora da exportação em lote", {"update tavro_ven.categoria_pedido set venda_exportacao_lote = 0"
      " where sequencial_categoria_pedido = 2"}, 4, "nRE_I53", nullptr},
    {"registro da entrada sem exportação em lote", {"update tavro_ven.categoria_pedido set venda_exportacao_lote = 0"
      " where sequencial_categoria_pedido = 2", "update tavro_mat.item_nota_exportacao set tipo = 'E'"}, 4, "nRE_I53",
     "123456789012"},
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

// TX2Banco already descends from the gtest Test class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base. Each rule is a test
// instance of its own, with its own SetUp, logs and chave, and can be run alone.
class TX2Regras : public TX2Banco, public ::testing::WithParamInterface<RegraNfe> {};

TEST_P(TX2Regras, LinhaDoCampo) {
  const RegraNfe& r = GetParam();
  // The statements go in before Gerar because the queries, the printer lookup included, run inside
  // it.
  for (const char* m : r.mudancas) Exec(m);
  const QString linha = Linha(Gerar(r.id), QLatin1String(r.campo));
  // The pointer, not the text, decides: a rule with a value compares the entire line, and a rule
  // with nullptr accepts only the absence of the field. In that case the line that was found is
  // printed, since a bare isEmpty() failure would not show it.
  if (r.valor)
    EXPECT_EQ(linha, QLatin1String(r.campo) + QLatin1Char('=') + QString::fromUtf8(r.valor)) << r.nome;
  else
    EXPECT_TRUE(linha.isEmpty()) << r.nome << ": " << qPrintable(linha);
}

// ValuesIn copies the array, but the copies still hold pointers to string literals, which live as
// long as the program. A new row in kRegrasNfe becomes a test without further code.
INSTANTIATE_TEST_SUITE_P(NFe, TX2Regras, ::testing::ValuesIn(kRegrasNfe));

// The CSRT goes out with the technical responsible's code of the installation, hashed with
// each NF-e's own key; without the code neither field is sent.
TEST_F(TX2Banco, CsrtOfEachKeyOnlyWithTheInstallationCode) {
  // The parameter stays switched on for the entire test, so the first check shows that it is not
  // enough without the token in the environment.
  Exec("update tavro_nfe.parametros set envia_hash_resp_tecnico = 1");
  // Cleared first, because a value inherited from the shell would make the next check fail.
  qunsetenv("TAVRO_CSRT_NFE");
  EXPECT_TRUE(Linha(Gerar(1), QStringLiteral("idCSRT_ZD08")).isEmpty());
  qputenv("TAVRO_CSRT_NFE", "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
  // The declarators are evaluated left to right, and chaveA has to be taken before the second
  // Gerar overwrites chave with the key of note 3.
  const QString a = Gerar(1), chaveA = chave, b = Gerar(3), chaveB = chave;
  // Removed before the checks, so the setting does not reach later tests in the same process.
  qunsetenv("TAVRO_CSRT_NFE");
  EXPECT_EQ(Linha(a, QStringLiteral("idCSRT_ZD08")), QStringLiteral("idCSRT_ZD08=01"));
  EXPECT_EQ(Linha(a, QStringLiteral("hashCSRT_ZD09")),
            QStringLiteral("hashCSRT_ZD09=") + hashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), chaveA));
  EXPECT_EQ(Linha(b, QStringLiteral("hashCSRT_ZD09")),
            QStringLiteral("hashCSRT_ZD09=") + hashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), chaveB));
  EXPECT_NE(chaveA, chaveB);
  // The token itself must not show in any log line, not even in part: its first five characters
  // are enough to fail the test.
  for (const auto& [texto, erro] : logs) EXPECT_FALSE(texto.contains(QStringLiteral("G8063"))) << qPrintable(texto);
}

TEST_F(TX2Banco, Refusals) {
  // The boundary cases surround the permitted series: 919 and 970 are refused, 920 and 969 pass.
  // The two category cases differ in tipo_movimentacao_cancelamento alone, so that column is what
  // turns the refusal into a pass. The series updates have no where clause and touch every note,
  // but one note is built per case.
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
        " atualiza_estoque_entrada, tipo_movimentacao_cancelamento) values (12, 'COMPRA SEM ESTOQUE', 'N', 3)",
        "update tavro_nfe.nota_fiscal set origem = 'ES', categoria = 12 where id_nota_fiscal = 2"}, 2, ""},
      {"série 919", {"update tavro_fis.empresa set tipo_pessoa = 'F'", "update tavro_nfe.nota_fiscal set serie = '919'"}, 1,
       "Atenção! Série 919 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"},
      {"série 970", {"update tavro_fis.empresa set tipo_pessoa = 'F'", "update tavro_nfe.nota_fiscal set serie = '970'"}, 1,
       "Atenção! Série 970 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"},
      {"série 920", {"update tavro_fis.empresa set tipo_pessoa = 'F'", "update tavro_nfe.nota_fiscal set serie = '920'"}, 1, ""},
      {"série 969", {"update tavro_fis.empresa set tipo_pessoa = 'F'", "update tavro_nfe.nota_fiscal set serie = '969'"}, 1, ""},
  };
  for (const Caso& c : casos) {
    // Each case runs in its own transaction, and the rollback at the end of the loop removes its
    // rows. Without it the second insert of category 12 would meet the first.
    db->startTransaction();
    for (const char* m : c.mudancas) Exec(m);
    // Empties the column on all notes so that the count below starts from zero.
    Exec("update tavro_nfe.nota_fiscal set arquivo_tx2 = null");
    QString mensagem;
    try {
      Gerar(c.id);
    } catch (const Exception& e) {
      mensagem = e.Message();
    }
    EXPECT_EQ(mensagem, c.mensagem) << c.nome;
    // count(column) skips nulls: one stored text after a pass, none after a refusal. As it spans
    // all notes, a text written to some other note during a refused case would also be caught.
    EXPECT_EQ(Scalar("select count(arquivo_tx2) from tavro_nfe.nota_fiscal").asInt(), c.mensagem.isEmpty() ? 1 : 0) << c.nome;
    db->rollback();
  }
}

// A payment code 17 before note "2020.006" is in force: a red line, the NF-e back to D, a
// silent end and nothing stored.
TEST_F(TX2Banco, NewPaymentCodeBeforeTheNote) {
  // Starts the note at P so that the D found afterwards must have come from the refusal.
  Exec("update tavro_nfe.nota_fiscal set forma_pgto_sefaz = '17', situacao = 'P' where id_nota_fiscal = 1");
  Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) + 1 where codigo_nota = '2020.006'");
  EXPECT_THROW(Gerar(1), EAbort);
  // One value checks two columns: D is the state and the dash replaces a null arquivo_tx2. Any
  // stored text would follow the D instead.
  EXPECT_EQ(Scalar("select situacao || nvl(arquivo_tx2, '-') from tavro_nfe.nota_fiscal where id_nota_fiscal = 1").asText(), "D-");
  // Stops here if nothing was logged, since back() on an empty vector is undefined.
  ASSERT_FALSE(logs.empty());
  EXPECT_TRUE(logs.back().second);
  // The date in the message is the note's own, tomorrow by the fixed clock: 2026-03-10 plus one
  // day, written 11/03/2026.
  EXPECT_EQ(logs.back().first.toStdString(), QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos "
                                              "a partir do dia 11/03/2026 para o ambiente de Produção.").toStdString());
}

TEST_F(TX2Banco, AFailingStoreIsLoggedInRed) {
  // Makes the store alone fail. The search is case-sensitive and looks for the upper-case wording
  // of the store statement, so rewording that statement keeps the hook from firing and the log
  // checks below then fail. Error 1031 appears in the log as ORA-01031, filled up to five digits.
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.find("SET ARQUIVO_TX2") != std::string::npos) throw sqlengine::Error(1031, "insufficient privileges");
  });
  // The text must come back complete, down to SALVAR, although the store failed: the failure is
  // logged and does not interrupt Gerar.
  const QString texto = Gerar(1);
  db->setFaultHook({});
  EXPECT_TRUE(texto.endsWith(QStringLiteral("SALVAR")));
  ASSERT_FALSE(logs.empty());
  EXPECT_TRUE(logs.back().second);
  EXPECT_TRUE(logs.back().first.startsWith(QStringLiteral("Atenção! O TX2 da NFe não foi gravado: ORA-01031"))) << qPrintable(logs.back().first);
}

// The database's NF-e programs on the fixture: the carrier rule, the denial and the mode.
TEST_F(TX2Banco, NFeProgramsOfTheDatabase) {
  // A case expects either an error or a result. With erro set, the block must raise exactly that
  // text and consulta is null; otherwise consulta joins the columns of interest into one string.
  // After the denial it reads G-, state G and a null invoicing date, which mudanca had filled
  // first so that clearing it can be seen. Going back to mode 1 reads 1--, since both the reason
  // and the date are cleared even though a reason 'X' is passed.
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
      // Calls the engine directly and catches its exception, since an error is an expected result
      // in some of the cases.
      db->execute(c.bloco);
    } catch (const sqlengine::Error& e) {
      erro = e.what();
    }
    // erro stays empty when the block runs, so one comparison catches both an unexpected error and
    // an expected one that never came.
    EXPECT_EQ(erro, c.erro ? c.erro : "") << c.nome;
    if (c.consulta) EXPECT_EQ(Scalar(c.consulta).asText(), c.esperado) << c.nome;
    // Undoes both mudanca and what the program changed, so each case starts from the fixture rows.
    db->rollback();
  }
}

}  // namespace
