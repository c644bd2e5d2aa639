// The in-process manager's NF-e as TX2 read from the demo database: the components
// company's cattle entry with its transit guides, its return under the tax reform with the
// referenced item, and its marketplace sale paid by card through an intermediary.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_components/U_FonteTX2NFeNativo.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/entry/test_entry_support.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Esquema.h"
#include "platform/vendor/NFeXml.h"
#include "FakeSefaz.h"
#include "tests/module/edoc_server/TX2Fixture.h"
#include "support/ZonaHost.h"

namespace {

// The demo's today, 15/01/2026 at 10:00.
constexpr double kHojeBanco = 46037.0 + 10.0 / 24;

QString CaminhoNfeBanco(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// TAVRO_GOLDEN_DUMP=1 writes the files instead of comparing.
QString GoldenNfeBanco(const char* nome, const QString& texto) {
  QFile f(CaminhoNfeBanco(nome));
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
    return texto;
  }
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  return QString::fromUtf8(f.readAll());
}

// A certificate to sign with: the authority's schema demands the signature.
const vendor::CertificadoA1& CertificadoDoTeste() {
  static QTemporaryDir dir;
  static const std::shared_ptr<vendor::CertificadoA1> c = [] {
    const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("tx2-banco"));
    vendor::Senha s(p.senha);
    return vendor::CertificadoA1::Carregar(p.a1, s);
  }();
  return *c;
}

// The component's conversion of one text, its layout check, and the signed lot against the
// authority's published schema.
void ConverteEValida(const QString& texto) {
  try {
    const auto nfes = vendor::nfe::ConverterTx2(QString(texto).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    ASSERT_EQ(nfes.size(), 1u);
    vendor::nfe::ValidarNFe(nfes.front().xml);
    const QByteArray lote = vendor::AssinarXml(vendor::nfe::MontarLote({nfes.front().xml}, QStringLiteral("1"), false),
                                               QStringLiteral("infNFe"), CertificadoDoTeste());
    for (const auto& f : vendor::esquema::Verificar(lote, QStringLiteral("enviNFe_v4.00.xsd")))
      ADD_FAILURE() << (nfes.front().chave + QStringLiteral(" ") + f.caminho + QStringLiteral(": ") + f.mensagem).toStdString();
  } catch (const Exception& e) {
    ADD_FAILURE() << e.Message().toStdString();
  }
}

// The document server's builder over the same rows.
QString GerarServidor(int id) {
  edoc::tx2::TContextoNFe ctx;
  ctx.ambiente = QStringLiteral("Produção");
  edoc::tx2::TFonteNFeBanco fonte(std::move(ctx));
  edoc::tx2::TNFeTX2 nfe{id, {}, {}};
  edoc::tx2::gerarNFe(nfe, fonte);
  return nfe.NFe.join(QLatin1Char('\n'));
}

class TX2NativoBanco : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    db->setClock([] { return kHojeBanco; });
    FillDemo();
    Sync();
  }
  int Id(int numero) {
    return int(Scalar("select n.id_nota_fiscal from tavro_nfe.nota_fiscal n, tavro_nfe.parametros p where "
                      "p.codigo_empresa = n.codigo_empresa and p.mensageiro <> 'M' and n.numero_documento = " +
                      std::to_string(numero))
                   .asInt());
  }
  QString Gerar(int id) {
    edoc::tx2::TContextoNFe ctx;
    ctx.ambiente = QStringLiteral("Produção");
    // The user's printer as the manager reads it from its preference row.
    auto* f = new TF_eDoc_Nativo(Application);
    f->carregaPreferenciasUsuario();
    ctx.impressoraEdoc = f->impressoraEdoc();
    f->Free();
    ctx.log = [this](const QString& t, bool erro) { logs.emplace_back(t, erro); };
    nativo::TFonteTX2NFeBanco fonte(std::move(ctx));
    TNFe nfe;
    nfe.id_nota = id;
    nativo::gerarTX2NFe(nfe, fonte);
    return nfe.NFe->Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }
  std::vector<std::pair<QString, bool>> logs;
};

// Also the NF-e the components once refused or sent invalid, the fake authority's examples of
// those groups: the fuel sale (a 4-digit password, the four monophasic tags, two seals, RECOPI),
// the import on behalf of a natural person and the government sale.
TEST_F(TX2NativoBanco, GoldenTextsOfTheComponentsCompany) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  const struct { int numero; const char* natureza; int tipo; const char* arquivo; } casos[] = {
      {8201, nullptr, 0, "entrada_gado.tx2"}, {8203, nullptr, 0, "devolucao_reforma.tx2"},
      {8204, nullptr, 0, "venda_intermediador.tx2"}, {8205, nullptr, 0, "exportacao_container.tx2"},
      {8206, nullptr, 0, "venda_reforma.tx2"}, {0, "VENDA DE COMBUSTIVEIS", 1, "venda_combustiveis.tx2"},
      {0, "COMPRA PARA COMERCIALIZACAO", 0, "importacao_pessoa_fisica.tx2"},
      {0, "VENDA A ORGAO PUBLICO", 1, "venda_governo.tx2"}};
  for (const auto& c : casos) {
    const int id = c.natureza ? int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 2 and "
                                           "situacao = 'D' and tipo_documento = " + std::to_string(c.tipo) +
                                           " and natureza_operacao = '" + c.natureza + "'").asInt())
                              : Id(c.numero);
    ASSERT_GT(id, 0) << c.numero;
    const QString texto = Gerar(id);
    EXPECT_EQ(texto, GoldenNfeBanco(c.arquivo, texto)) << c.arquivo;
    EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 33").asInt(), 0) << c.arquivo;
  }
}

// What the NF-e component makes of the texts: XML that passes the layout's checks, for
// every NF-e with items the demo emits, of either company, by either builder. A company that
// prints its invoices on paper (`UTILIZA_NFE` 0) emits none.
TEST_F(TX2NativoBanco, EveryTextConvertsIntoValidXml) {
  std::vector<std::pair<int, std::string>> notas;
  auto cur = db->query("select n.id_nota_fiscal, p.mensageiro || ' ' || n.numero_documento from tavro_nfe.nota_fiscal n, "
                       "tavro_nfe.parametros p where p.codigo_empresa = n.codigo_empresa and n.emitente = 0 and exists "
                       "(select 1 from tavro_nfe.item_nota i where i.id_nota_fiscal = n.id_nota_fiscal) and not exists "
                       "(select 1 from tavro_ven.parametros v where v.codigo_empresa = n.codigo_empresa and "
                       "v.utiliza_nfe = 0) order by 1");
  while (cur->next()) notas.emplace_back(int(cur->value(0).asInt()), cur->value(1).asText());
  cur.reset();
  for (int numero : {8201, 8203, 8204, 8205, 8206})
    EXPECT_NE(std::find_if(notas.begin(), notas.end(), [&](const auto& n) { return n.first == Id(numero); }), notas.end())
        << numero;
  EXPECT_GE(std::count_if(notas.begin(), notas.end(), [](const auto& n) { return n.second.rfind("M ", 0) == 0; }), 4);
  for (const auto& [id, nome] : notas) {
    SCOPED_TRACE(nome);
    try {
      ConverteEValida(Gerar(id));
      ConverteEValida(GerarServidor(id));
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message().toStdString();
    }
  }
}

// The typed NF-e of the document server's shipping list reaches the send with a key of its
// own data: the year and month of its emission, the company's CNPJ and a sound check digit.
TEST_F(TX2NativoBanco, TypedNfeOfTheShippingListHasItsKey) {
  const int id = int(Scalar("select n.id_nota_fiscal from tavro_nfe.nota_fiscal n, tavro_nfe.parametros p where "
                            "p.codigo_empresa = n.codigo_empresa and p.mensageiro = 'M' and n.numero_documento = 7001")
                         .asInt());
  ASSERT_GT(id, 0);
  const std::string chave = Scalar("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                                   std::to_string(id)).asText();
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(chave.substr(2, 4), "2601");
  EXPECT_EQ(chave.substr(6, 14), Scalar("select tavro.so_numero(e.cgc) from tavro_fis.empresa e, tavro_nfe.nota_fiscal n "
                                        "where e.codigo_empresa = n.codigo_empresa and n.id_nota_fiscal = " +
                                        std::to_string(id)).asText());
  EXPECT_EQ(chave.substr(25, 9), "000007001");
  int soma = 0, peso = 2;
  for (int i = 42; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1) soma += (chave[std::size_t(i)] - '0') * peso;
  EXPECT_EQ(chave[43] - '0', soma % 11 < 2 ? 0 : 11 - soma % 11);
  try {
    EXPECT_TRUE(GerarServidor(id).contains(QString::fromStdString("ID_A03=NFe" + chave)));
  } catch (const Exception& e) {
    ADD_FAILURE() << e.Message().toStdString();
  }
}

// An item of CST 60 whose ST goes on to the destination state: both builders write the
// base and value for it, which the component places in ICMSST.
TEST_F(TX2NativoBanco, StOfCst60PassedOnConvertsInIcmsst) {
  const int id = Id(8204);
  Exec("update tavro_nfe.item_nota set tag_icms = '060', base_icms_st_retido = 80, valor_icms_st_retido = 14.4, "
       "base_icms_st = 80, valor_icms_st = 9.6 where id_item_nota = (select min(id_item_nota) from tavro_nfe.item_nota "
       "where id_nota_fiscal = " + std::to_string(id) + ")");
  for (const QString& texto : {Gerar(id), GerarServidor(id)}) {
    ASSERT_TRUE(texto.contains(QStringLiteral("vBCSTDest_N31=80.00\nvICMSSTDest_N32=9.60"))) << texto.toStdString();
    ConverteEValida(texto);
    const auto nfes = vendor::nfe::ConverterTx2(QString(texto).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    EXPECT_TRUE(nfes.at(0).xml.contains("<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>80.00</vBCSTRet>"));
  }
}

// The rules the golden texts show, read where they differ from the document server's.
TEST_F(TX2NativoBanco, GuidesReferencedItemAndIntermediary) {
  const QString gado = Gerar(Id(8201));
  // The first guide of live cattle only; the carcass guide never.
  EXPECT_TRUE(gado.contains("TPGUIA_ZF05=1\nUFGUIA_ZF06=MS\nSERIEGUIA_ZF07=A\nNGUIA_ZF08=551122\n", Qt::CaseInsensitive)) << gado.toStdString();
  EXPECT_FALSE(gado.contains("551123"));
  EXPECT_FALSE(gado.contains("000912"));
  // One instalment due on the issue date: the invoice, no duplicate.
  EXPECT_EQ(gado.count("INCLUIRCOBRANCA"), 1);

  const QString retorno = Gerar(Id(8203));
  const QString vendida = QString::fromStdString(
      Scalar("select chave_acesso from tavro_nfe.nota_fiscal n, tavro_nfe.parametros p where p.codigo_empresa = "
             "n.codigo_empresa and p.mensageiro <> 'M' and n.numero_documento = 8202")
          .asText());
  EXPECT_TRUE(retorno.contains("CHAVEACESSO_VC02=" + vendida + "\nNITEM_VC03=1\n", Qt::CaseInsensitive)) << retorno.toStdString();
  // The returned key is referenced once: by the item, not again by the return's references.
  EXPECT_EQ(retorno.count(vendida), 1);
  EXPECT_EQ(retorno.count("INCLUIRPARTE=Nref"), 1);

  // Without the reform the returned document is a reference again.
  Exec("update tavro.config_tavro set inicio_reforma_tributaria = '01/01/2027'");
  const QString antes = Gerar(Id(8203));
  EXPECT_FALSE(antes.contains("VC02", Qt::CaseInsensitive));
  EXPECT_EQ(antes.count("INCLUIRPARTE=Nref"), 2);

  const QString mkt = Gerar(Id(8204));
  EXPECT_TRUE(mkt.contains("INCLUIRPARTE=YA\n")) << mkt.toStdString();
  EXPECT_TRUE(mkt.contains("TBAND_YA06=01\n", Qt::CaseInsensitive));
  EXPECT_TRUE(mkt.contains("INCLUIRPARTE=YB\nCNPJ_YB02=", Qt::CaseInsensitive));
  EXPECT_TRUE(mkt.contains("idCadIntTran_YB03=MKT-COMPONENTES\nSALVARPARTE=YB", Qt::CaseInsensitive));
}

// A government customer's purchase: its fields only under the reform and for an entity type.
TEST_F(TX2NativoBanco, GovernmentPurchaseUnderTheReform) {
  const struct { const char* nome; int tipo; const char* inicio; bool campos; } casos[] = {
      {"government customer under the reform", 2, "01/01/2026", true},
      {"government customer before the reform", 2, "01/01/2027", false},
      {"ordinary customer", 0, "01/01/2026", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro_ven.entidade set tipo_ente_governamental = " + std::to_string(c.tipo) +
         ", percentual_redutor_gov = 12.5, tipo_operacao_gov = 1 where nome = 'SUPERMERCADO DOURADOS LTDA'");
    Exec(std::string("update tavro.config_tavro set inicio_reforma_tributaria = '") + c.inicio + "'");
    const QString t = Gerar(Id(8204));
    EXPECT_EQ(t.contains("indIntermed_b25c=1\ntpEnteGov_B32=2\npRedutor_B33=12.5000\ntpOperGov_B34=1\nprocEmi_B26=0"), c.campos)
        << t.toStdString();
    EXPECT_EQ(t.contains("B32"), c.campos);
  }
}

// The user's printer goes only with a preference other than 0 and 1; the document server
// also takes it at 1 when it is not the company's first printer.
TEST_F(TX2NativoBanco, PrinterOfTheUsersPreference) {
  Exec("delete from tavro.usuario_preferencias");
  Exec("delete from tavro_rh.funcionario where upper(username) = upper(user)");
  Exec("insert into tavro_rh.funcionario (codigo_funcionario, id_entidade, nome, username) values (99901, 99901, "
       "'OPERADOR', user)");
  Exec("update tavro_nfe.parametros set impressoras_edoc = 'PADRAO;HP-EXPEDICAO'");
  const struct { int utiliza; bool nativa, servidor; } casos[] = {{0, false, false}, {1, false, true}, {2, true, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.utiliza);
    Exec("delete from tavro.usuario_preferencias");
    Exec("insert into tavro.usuario_preferencias (id_usuario_preferencias, id_entidade, utiliza_impressao_edoc, impressora) "
         "values (1, 99901, " + std::to_string(c.utiliza) + ", 'HP-EXPEDICAO')");
    const int empresa = int(Scalar("select codigo_empresa from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                                   std::to_string(Id(8204))).asInt());
    EXPECT_EQ(edoc::tx2::obterImpressoraEdoc(empresa) == QLatin1String("HP-EXPEDICAO"), c.servidor);
    EXPECT_EQ(Gerar(Id(8204)).contains("\nimpressora=HP-EXPEDICAO\n"), c.nativa);
  }
}

// The export fields of the first container product of the ordered item.
TEST_F(TX2NativoBanco, ExportFieldsOfTheOrderedItemsContainer) {
  const QString t = Gerar(Id(8205));
  EXPECT_TRUE(t.contains("nDraw_I51=20261234567\nINCLUIRPARTE=detExport\nnDraw_I51=20261234567\n"
                         "SALVARPARTE=detExport\n",
                         Qt::CaseInsensitive))
      << t.toStdString();
  EXPECT_FALSE(t.contains("261234567002"));
  EXPECT_FALSE(t.contains("chNFe_I54", Qt::CaseInsensitive));
}

// The reform's groups, the observations and the export group over the demo's NF-e: rows
// changed -> the text holds the lines or not.
struct RegraNativa {
  const char* nome;
  std::vector<const char*> mudancas;
  int numero;
  const char* trecho;
  bool presente;
};

// The rule's name in test listings, not the bytes of its pointers.
void PrintTo(const RegraNativa& r, std::ostream* os) { *os << r.nome; }

#define ANTES_DA_REFORMA "update tavro.config_tavro set inicio_reforma_tributaria = '01/01/2027'"
#define SEM_IBS "update tavro_nfe.item_nota set situacao_tributaria_ibscbs = null where codigo_produto = 'MOT-30'"
#define DIFERIMENTO "update tavro_nfe.item_nota set perc_diferimento_ibs_uf = 100, valor_diferimento_ibs_uf = 2" \
                    " where codigo_produto = 'MOT-30'"
#define FABRICANTE "update tavro_nfe.item_nota set cnpj_fabricante = '11222333000181', extipi = '01'"
#define SO_2020_006_100 "delete from tavro_nfe.nota_tecnica_vigencia where codigo_nota = '2020.006' and versao = 1.1"
#define LEIAUTE_310 "update tavro_ven.parametros set versao_xml_nfe = '3.10'"
#define ORDEM_DE_TIPO(t) "update tavro_ven.ordem_venda set tipo_ordem_venda = '" t "' where descricao = 'MOTORS TRADING 2026/01'"

const RegraNativa kRegrasNativas[] = {
    {"item groups before the reform", {ANTES_DA_REFORMA}, 8206, "CST_UB13=", false},
    {"delivery place before the reform", {ANTES_DA_REFORMA}, 8206, "CNPJ_G02=", false},
    {"totals before the reform", {ANTES_DA_REFORMA}, 8206, "vBCIBSCBS_W35=", false},
    {"no item of IBS/CBS: no totals", {SEM_IBS}, 8206, "vBCIBSCBS_W35=", false},
    {"no item of IBS/CBS: no item total", {SEM_IBS}, 8206, "vItem_VB01=", false},
    {"no item of IBS/CBS: the delivery place stays", {SEM_IBS}, 8206, "CNPJ_G02=", true},
    {"rate reduction", {"update tavro_nfe.item_nota set ind_gred = 1, aliquota_reducao_cbs = 60, aliquota_efetiva_cbs = 0.36"
                        " where codigo_produto = 'MOT-30'"}, 8206, "pRedAliq_UB65=60.0000\npAliqEfet_UB66=0.3600\n", true},
    {"no rate reduction", {}, 8206, "pRedAliq_UB", false},
    {"deferral", {DIFERIMENTO}, 8206, "pIBSUF_UB18=0.1000\npDif_UB22=100.0000\nvDif_UB23=2.00\n", true},
    {"deferral in the totals", {DIFERIMENTO}, 8206, "vDif_W38=2.00\n", true},
    {"government customer", {"update tavro_ven.entidade set tipo_ente_governamental = 1 where nome = 'SUPERMERCADO DOURADOS LTDA'"},
     8206, "pAliqIBSUF_UB82b=0.1000\nvTribIBSUF_UB82c=2.00\n", true},
    {"ordinary customer: no government purchase", {}, 8206, "UB82", false},
    {"container on the invoice of an FP order: no export group", {ORDEM_DE_TIPO("FP")}, 8205, "UFSaidaPais_ZA02=", false},
    {"container on the invoice of an FE order: no export group", {ORDEM_DE_TIPO("FE")}, 8205, "UFSaidaPais_ZA02=", false},
    {"container on the invoice of another order: export group", {}, 8205, "UFSaidaPais_ZA02=SP\n", true},
    {"a by-product: RCDC N", {"insert into tavro_ven.produto (sequencial_produto, classificacao_exportacao) values (99990, 'SUB')",
                              "update tavro_nfe.item_nota set sequencial_produto = 99990 where codigo_produto = 'MOT-75'"},
     8205, "xCampo_Z05=RCDC\nxTexto_Z06=N\n", true},
    {"container value not asked", {"update tavro_ven.parametros_exportacao set inclui_valor_container_xml = 0"}, 8205,
     "ValorContainer", false},
    {"containers without an invoice: no RCDC", {"update tavro_ven.pedido_container set id_invoice = null"}, 8205, "RCDC", false},
    {"branch text of an invoice of origin F", {"update tavro_ven.pedido set obs_cont = 'MATRIZ' where numero_pedido = 9201",
                                               "update tavro_nfe.nota_fiscal set origem = 'F' where numero_documento = 8204"},
     8204, "xCampo_Z05=Filial\nxTexto_Z06=MATRIZ\n", true},
    {"branch text of another origin: none", {"update tavro_ven.pedido set obs_cont = 'MATRIZ' where numero_pedido = 9201"},
     8204, "Filial", false},
    {"manufacturer's CNPJ never written", {FABRICANTE}, 8206, "CNPJFab_I05e", false},
    {"IPI table exception never written", {FABRICANTE}, 8206, "EXTIPI_I06", false},
    {"intermediary indicator under note 2020.006 1.10", {}, 8204, "indIntermed_b25c=1\n", true},
    {"note 2020.006 1.00 alone: no indicator in the 4.00 layout", {SO_2020_006_100}, 8204, "indIntermed_b25c", false},
    {"note 2020.006 1.00 alone: the indicator in the 3.10 layout", {SO_2020_006_100, LEIAUTE_310}, 8204,
     "indIntermed_b25c=1\n", true},
    {"3.10 layout under 1.10: the indicator", {LEIAUTE_310}, 8204, "indIntermed_b25c=1\n", true},
    {"complementary document: no indicator", {"update tavro_nfe.nota_fiscal set finalidade_emissao = 2 where numero_documento = 8204"},
     8204, "indIntermed_b25c", false},
    {"no early-slaughter item: no incentive map", {"update tavro_nfe.item_nota set incentivo_precoce = 0"}, 8201, "Precoce_MS",
     false},
};

class TX2RegrasNativas : public TX2NativoBanco, public ::testing::WithParamInterface<RegraNativa> {};

TEST_P(TX2RegrasNativas, TrechoDoTexto) {
  const RegraNativa& r = GetParam();
  for (const char* m : r.mudancas) Exec(m);
  const QString t = Gerar(Id(r.numero));
  EXPECT_EQ(t.contains(QString::fromUtf8(r.trecho), Qt::CaseInsensitive), r.presente) << r.nome << "\n" << t.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Nativo, TX2RegrasNativas, ::testing::ValuesIn(kRegrasNativas));

// The document server builder's rows built by this builder: where the texts differ from that
// builder's golden files is where the two builders' rules differ: the branch text only for
// origin "F", the card's state, the references after the items, the item's export fields from its
// ordered item's container rather than from the item.
class TX2NativoServidor : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    db->setClock([] { return tx2fixture::kHoje; });
    tx2fixture::Carregar([this](const std::string& sql) { Exec(sql); });
    Sync();
  }
};

TEST_F(TX2NativoServidor, GoldenTextsOfTheServersFixtures) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Sao_Paulo");
  const struct { int id; const char* arquivo; } casos[] = {
      {1, "servidor_venda.tx2"}, {2, "servidor_importacao.tx2"}, {3, "servidor_devolucao.tx2"}, {4, "servidor_exportacao.tx2"}};
  for (const auto& c : casos) {
    edoc::tx2::TContextoNFe ctx;
    ctx.ambiente = QStringLiteral("Produção");
    nativo::TFonteTX2NFeBanco fonte(std::move(ctx));
    TNFe nfe;
    nfe.id_nota = c.id;
    nativo::gerarTX2NFe(nfe, fonte);
    const QString texto = nfe.NFe->Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(texto, GoldenNfeBanco(c.arquivo, texto)) << c.arquivo;
  }
}


}  // namespace
