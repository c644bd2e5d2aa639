// The coupon's TX2 read from the demo's point-of-sale rows on the point-of-sale connection:
// the golden texts of the NFC-e, of the test environment, of the coupon as NF-e and of the
// 3.10 layout, and one row per telling rule of the tag queries and of the builder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "module/edoc_control/tx2/U_FonteNFCe.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "platform/rtl/SysUtils.h"
#include "support/ZonaHost.h"

namespace {

using namespace edoc::tx2;

// Built on the source root fixed at compile time, so neither the working directory nor the place
// of the executable matters.
QString CaminhoNfce(const char* nome) {
  return QString::fromUtf8(TAVRO_SOURCE_ROOT) + QStringLiteral("/tests/module/edoc_server/golden/") + QLatin1String(nome);
}

QString GoldenNfce(const char* nome) {
  QFile f(CaminhoNfce(nome));
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) return {};
  // Google Test's fatal assertions need a function returning void, so a missing file is reported
  // with EXPECT here. The read then gives an empty text and the caller's comparison fails as well.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  return QString::fromUtf8(f.readAll());
}

// Does nothing in a normal run. Callers invoke it before the comparison, so a golden file that
// does not exist yet can be created.
void DumpNfce(const char* nome, const QString& texto) {
  if (!qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) return;
  QFile f(CaminhoNfce(nome));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(texto.toUtf8());
}

// Each test picks a demo coupon by its number, changes rows on the shared connection, builds the
// coupon with Gerar and inspects its lines or the log. The point-of-sale module is lent the
// fixture's own connection, so uncommitted changes made by a test are visible to the build.
class TX2Cupom : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Sync();
    // Comes last because the connection exists only after the base set-up, and the coupons only
    // after the demo is filled.
    DBSyncPontoVenda(db.get());
  }
  void TearDown() override {
    // The module holds a plain pointer to the fixture's connection, so it is withdrawn before the
    // base class tears down.
    DBSyncPontoVenda(nullptr);
    ModuleTest::TearDown();
  }
  // The demo coupon of that number.
  double Cupom(int numero) {
    return Scalar("select id_cupom from tavro_pdv.cupom where numero_cupom = " + std::to_string(numero)).asDouble();
  }
  // The point of sale's parameters as the manager reads them.
  TParametrosCupom Parametros(double id) {
    auto t = [this, id](const char* col) {
      return QString::fromStdString(Scalar(std::string("select ") + col +
                                           " from tavro_pdv.parametros p, tavro_pdv.pdv d, tavro_pdv.cupom c "
                                           "where c.id_cupom = " + std::to_string(qint64(id)) +
                                           " and d.sequencial_pdv = c.sequencial_pdv and p.codigo_empresa = c.codigo_empresa")
                                        .asText());
    };
    return {t("p.versao_xml_nfce"), t("p.versao_xml"), t("d.forma_impressao"), t("d.nfce_impressora")};
  }
  QString Gerar(int numero, TTipoEnvioNFCe tipo = teNFCE, const QString& ambiente = QStringLiteral("Produção")) {
    const double id = Cupom(numero);
    TContextoNFCe ctx;
    // Read again on every build, so an update of the layout version or of the terminal made by a
    // test takes effect in the next call.
    ctx.parametros = Parametros(id);
    ctx.ambiente = [ambiente] { return ambiente; };
    ctx.log = [this](const QString& t, bool vermelho) { logs.emplace_back(t, vermelho); };
    // The context is moved into the source, so everything it needs has to be set before this line.
    TFonteNFCeBanco fonte(std::move(ctx));
    return gerarNFCe(id, tipo, fonte).join(QLatin1Char('\n'));
  }
  // Finds a field with any value, ignoring case, or a line that is exactly the given text. The "="
  // added to the name keeps longer field names out. Lines come back as written, so expected values
  // must have the builder's own spelling.
  static QStringList Linhas(const QString& texto, const QString& campo) {
    QStringList r;
    for (const QString& l : texto.split(QLatin1Char('\n')))
      if (l.startsWith(campo + QLatin1Char('='), Qt::CaseInsensitive) || l == campo) r << l;
    return r;
  }
  std::vector<std::pair<QString, bool>> logs;
};

// Byte for byte: the anonymous consumer's NFC-e 4.00 with cash and change, two terminal cards
// and a manual one, the printer and the e-mail; the known consumer in the test environment;
// the same coupon as NF-e 4.00; the first coupon in layout 3.10.
TEST_F(TX2Cupom, GoldenTexts) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  struct Caso {
    int numero;
    TTipoEnvioNFCe tipo;
    const char* arquivo;
    // Changes are not undone between cases. The second switches to the test environment and the
    // third has to switch back to 1; the last moves both layout versions to 3.10. A null means the
    // demo rows as they are.
    const char* mudanca;
  } casos[] = {
      {101, teNFCE, "nfce_anonimo.tx2", nullptr},
      {102, teNFCE, "nfce_homologacao.tx2", "update tavro_pdv.parametros set identificacao_ambiente_nfce = 2"},
      {102, TeNFE, "nfce_como_nfe.tx2", "update tavro_pdv.parametros set identificacao_ambiente_nfce = 1"},
      {101, teNFCE, "nfce_310.tx2", "update tavro_pdv.parametros set versao_xml_nfce = '3.10', versao_xml = '3.10'"},
  };
  for (const Caso& c : casos) {
    if (c.mudanca) Exec(c.mudanca);
    const QString texto = Gerar(c.numero, c.tipo);
    DumpNfce(c.arquivo, texto + QLatin1Char('\n'));
    EXPECT_EQ(texto + QLatin1Char('\n'), GoldenNfce(c.arquivo)) << c.arquivo;
  }
  EXPECT_TRUE(logs.empty());
}

// One row per telling rule: the rows changed, the coupon, the kind, and the lines of a field
// that must come out (empty: none).
TEST_F(TX2Cupom, TellingRules) {
  struct Regra {
    const char* nome;
    std::vector<const char*> mudancas;
    int numero;
    TTipoEnvioNFCe tipo;
    const char* campo;
    // Whole lines in the order they appear, so a repeated field is checked for count, order and
    // values at once.
    QStringList linhas;
  };
  // Both documents are read from the demo before any rule changes a row, so these expectations
  // follow the demo data.
  const std::string fazenda = Scalar("select cnpj from tavro_pdv.propriedade_rural where id_propriedade_rural = 1").asText();
  const std::string cpfCliente = Scalar("select cpf_cnpj from tavro_pdv.cliente where codigo_cliente = 1").asText();
  // The padded NCM shows how a row is worked out: '6.30.21' loses its points to become 63021, and
  // three zeros in front bring it to the eight digits 00063021. The other items of the coupon keep
  // their codes, and 99 is not padded.
  const Regra regras[] = {
      {"anonymous consumer: no name", {}, 101, teNFCE, "XNOME_E04", {}},
      {"anonymous consumer: no address", {}, 101, teNFCE, "XLGR_E06", {}},
      {"anonymous consumer: no country", {}, 101, teNFCE, "XPAIS_E15", {}},
      {"rural property's CNPJ is the recipient", {}, 102, teNFCE, "CNPJ_E02",
       {QStringLiteral("CNPJ_E02=") + QString::fromStdString(fazenda)}},
      {"rural property: no CPF beside it", {}, 102, teNFCE, "CPF_E03", {}},
      {"known consumer without property: the CPF",
       {"update tavro_pdv.cupom set id_propriedade_rural = null where numero_cupom = 102"}, 102, teNFCE, "CPF_E03",
       {QStringLiteral("CPF_E03=") + QString::fromStdString(cpfCliente)}},
      {"foreign client: no CNPJ", {}, 103, teNFCE, "CNPJ_E02", {}},
      {"foreign client: no CPF", {}, 103, teNFCE, "CPF_E03", {}},
      {"foreign client: its country", {}, 103, teNFCE, "XPAIS_E15", {QStringLiteral("XPAIS_E15=ARGENTINA")}},
      {"CST 900 opens the ICMS base in the simple regime",
       {"update tavro_fis.empresa set regime_tributario = 1"}, 102, teNFCE, "VBC_W03", {QStringLiteral("VBC_W03=779.60")}},
      {"no CST 900 in the simple regime: base 0.00",
       {"update tavro_fis.empresa set regime_tributario = 1"}, 101, teNFCE, "VBC_W03", {QStringLiteral("VBC_W03=0.00")}},
      {"normal regime: the bases of the listed CSTs",
       {}, 101, teNFCE, "VBC_W03", {QStringLiteral("VBC_W03=61.99")}},
      {"NCM 99 stays", {}, 101, teNFCE, "NCM_I05",
       {QStringLiteral("NCM_I05=10063021"), QStringLiteral("NCM_I05=15079011"), QStringLiteral("NCM_I05=99"),
        QStringLiteral("NCM_I05=09012100")}},
      {"short NCM padded with zeros", {"update tavro_pdv.cupom_item set ncm = '6.30.21' where codigo_produto = '1001'"}, 101,
       teNFCE, "NCM_I05",
       {QStringLiteral("NCM_I05=00063021"), QStringLiteral("NCM_I05=15079011"), QStringLiteral("NCM_I05=99"),
        QStringLiteral("NCM_I05=09012100")}},
      {"first brand in order: HIPERCARD is 07, not 17", {}, 101, teNFCE, "tBand_YA06",
       {QStringLiteral("tBand_YA06=01"), QStringLiteral("tBand_YA06=07"), QStringLiteral("tBand_YA06=06")}},
      {"xPag only for code 99", {}, 103, teNFCE, "xPag_YA02a", {QStringLiteral("xPag_YA02a=VALE CASA DO CAMPO")}},
      {"no xPag for cash", {}, 101, teNFCE, "xPag_YA02a", {}},
      {"cash: amount plus change, and the change", {}, 101, teNFCE, "vTroco_YA09", {QStringLiteral("vTroco_YA09=7.82")}},
      {"the intermediary indicator with the note in force", {}, 102, teNFCE, "indIntermed_b25c",
       {QStringLiteral("indIntermed_b25c=1")}},
      {"YB with the flag", {}, 102, teNFCE, "INCLUIRPARTE=YB", {QStringLiteral("INCLUIRPARTE=YB")}},
      {"intermediary line removed before the note",
       {"update tavro_nfe.nota_tecnica_vigencia set data_vigencia = to_date('01/01/2099', 'DD/MM/YYYY') where "
        "codigo_nota = '2020.006'"},
       102, teNFCE, "indIntermed_b25c", {}},
      {"no YB before the note",
       {"update tavro_nfe.nota_tecnica_vigencia set data_vigencia = to_date('01/01/2099', 'DD/MM/YYYY') where "
        "codigo_nota = '2020.006'"},
       102, teNFCE, "INCLUIRPARTE=YB", {}},
      {"no YB without the flag", {}, 101, teNFCE, "INCLUIRPARTE=YB", {}},
      {"NF-e kind: the NF-e's series and number", {}, 102, TeNFE, "SERIE_B07", {QStringLiteral("SERIE_B07=7")}},
      {"NF-e kind: its state registration", {}, 102, TeNFE, "IE_E17", {QStringLiteral("IE_E17=283456789")}},
      {"NFC-e kind: no state registration", {}, 102, teNFCE, "IE_E17", {}},
      {"NF-e kind: a contributor with registration is 1",
       {"update tavro_pdv.cliente set contribuinte_icms = 1 where codigo_cliente = 1"}, 102, TeNFE, "INDIEDEST_E16A",
       {QStringLiteral("INDIEDEST_E16A=1")}},
      {"NF-e kind: a non-contributor is 9", {}, 102, TeNFE, "INDIEDEST_E16A", {QStringLiteral("INDIEDEST_E16A=9")}},
      {"no printer line for the print manager's terminal",
       {"update tavro_pdv.cupom set sequencial_pdv = 2 where numero_cupom = 101"}, 101, teNFCE, "Impressora", {}},
  };
  for (const Regra& r : regras) {
    // Each rule starts from the same rows, whatever the one before it changed. This holds only
    // while nothing commits during the build, since a commit discards the savepoint.
    Exec("SAVEPOINT regra");
    for (const char* m : r.mudancas) Exec(m);
    const QString texto = Gerar(r.numero, r.tipo);
    const QString campo = QString::fromLatin1(r.campo);
    // A rule that already contains "=" looks for a field with its value, such as INCLUIRPARTE=YB,
    // and is searched as a substring. Linhas would append a second "=" and miss it.
    const QStringList achadas = campo.contains(u'=') ? QStringList(texto.split(u'\n').filter(campo)) : Linhas(texto, campo);
    EXPECT_EQ(achadas, r.linhas) << r.nome;
    // Reached after a mismatch too, because the expectation above is not fatal.
    Exec("ROLLBACK TO SAVEPOINT regra");
  }
}

// A payment code 16 to 19 before the note's date: a red line and a silent stop.
TEST_F(TX2Cupom, PaymentCodeBeforeTheNoteStopsSilently) {
  Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = to_date('01/01/2099', 'DD/MM/YYYY') "
       "where codigo_nota = '2020.006'");
  // EAbort is the exception that ends an operation without a message to the user, so the log line
  // checked next is the only explanation given.
  EXPECT_THROW(Gerar(108), EAbort);
  // Fatal, because the lines below index the first entry.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(logs[0].second);
  // The text carries the date from the changed row, with its midnight time, and the environment
  // name that Gerar passes by default.
  EXPECT_EQ(logs[0].first, QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a "
                                          "partir do dia 01/01/2099 00:00:00 para o ambiente de Produção."));
  // With the note in force the same coupon is written.
  logs.clear();
  Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = to_date('05/04/2021', 'DD/MM/YYYY') "
       "where codigo_nota = '2020.006'");
  // Code 17 is one of the four the note introduces, so its presence shows that the date alone had
  // stopped the first build.
  EXPECT_EQ(Linhas(Gerar(108), QStringLiteral("tPag_YA02")), QStringList{QStringLiteral("tPag_YA02=17")});
  EXPECT_TRUE(logs.empty());
}

}  // namespace
