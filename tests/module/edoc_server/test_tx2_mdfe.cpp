// The MDF-e's TX2 read from the demo database: the golden texts, a lot of two with the CSRT
// hash, the telling rules of the tag queries and the technical-note gates.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "module/edoc_control/tx2/U_FonteMDFe.h"
#include "module/edoc_control/tx2/U_GruposTX2.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "platform/ui/StdCtrls.h"
#include "support/EsquemaTx2.h"
#include "support/ZonaHost.h"

namespace {

using namespace edoc::tx2;

// The flags stand, in order, for notes 2021.001, 2021.002 and 2022.001, as the rows of
// TellingRules pass them. With all three true the builder writes the fields of each note, and
// Gerar uses this set unless a test gives its own.
const TNotasMDFe kTodas{true, true, true};

// Each test changes demo rows with Exec, builds a manifest with Gerar and looks at the returned
// lines, at the stored row or at logs. Manifests are named by their number and resolved to ids on
// each call, so no test depends on the ids the demo happens to hand out.
class TX2MDFe : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    // Oracle's NLS parameters decide how a session turns numbers and dates into text, so they are
    // set before any query whose text ends up in a compared line.
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Sync();
  }
  // The issuer's CNPJ is part of the filter because a manifest number identifies a row only within
  // its issuer. The numbers used by the tests are therefore those of this one company.
  int Id(int numero) {
    return int(Scalar("select id_mdfe from tavro_fis.mdfe where emitente_cnpj = '11222333000181' and numero_mdfe = " +
                      std::to_string(numero))
                   .asInt());
  }
  // The key is read from the row at the moment of the call, so a call after Gerar sees whatever
  // the build left there.
  std::string Chave(int numero) {
    return Scalar("select chave_acesso from tavro_fis.mdfe where id_mdfe = " + std::to_string(Id(numero))).asText();
  }
  // The block's lines joined by "\n"; the log lines kept.
  QString Gerar(int numero, TNotasMDFe notas = kTodas, double lote = 41) {
    // The source gets its notes from this function, which gives the same answer for every manifest
    // id. The dates in the validity table thus have no say in these builds, and a row can ask for
    // one note alone; TechnicalNoteGates covers the dates.
    TFonteMDFeBanco fonte([notas](int) { return notas; },
                          [this](const QString& t, bool erro) { logs.emplace_back(t, erro); });
    // The record starts with the id, the stored key and no lines; gerarTX2MDFe fills the lines in
    // place.
    TMDFeTX2 m{Id(numero), QString::fromStdString(Chave(numero)), {}};
    gerarTX2MDFe(m, lote, fonte);
    // Taken after the build, so that it is the key the builder ended with and not just the one
    // passed in. GoldenTexts compares it with the row.
    chave = m.chave_acesso;
    return m.MDFe.join(QLatin1Char('\n'));
  }
  // Counts by prefix and with case. A bare field name such as "tpTransp_20" counts the line
  // whatever its value, which is how absence is tested, while "tpTransp_20=1" would also count a
  // value of 10. A prefix must be long enough to tell its field or value apart.
  static int Contar(const QString& texto, const QString& inicio) {
    int n = 0;
    for (const QString& l : texto.split(QLatin1Char('\n')))
      if (l.startsWith(inicio)) ++n;
    return n;
  }
  // The parameters row is found through the company of manifest 601. The id '01' is written for
  // either flag, so between Csrt(0) and Csrt(1) only the flag differs.
  void Csrt(int envia) {
    Exec("update tavro_nfe.parametros set envia_hash_resp_tecnico = " + std::to_string(envia) +
         ", id_csrt_resp_tecnico = '01' where codigo_empresa = (select codigo_empresa from tavro_fis.mdfe where id_mdfe = " +
         std::to_string(Id(601)) + ")");
  }
  // Filled by each Gerar call and never cleared by it, so a check at the end of a test covers all
  // builds before it.
  std::vector<std::pair<QString, bool>> logs;
  QString chave;
};

QString CaminhoMdfe(const char* nome) {
  // The compiler may give __FILE__ as a path relative to the build directory, here taken as the
  // parent of the executable's directory. If it is absolute, QDir::filePath returns it unchanged,
  // so both forms lead to the golden directory beside this source.
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// TAVRO_GOLDEN_DUMP=1 writes the file instead of comparing.
void CompararMdfe(const char* nome, const QString& texto) {
  QFile f(CaminhoMdfe(nome));
  // Only the presence of the variable counts, not its value. In this mode the text is written and
  // nothing is compared.
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
    return;
  }
  // A fatal assertion leaves only this helper: the calling test goes on with its next check,
  // already marked as failed.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  EXPECT_EQ(texto, QString::fromUtf8(f.readAll())) << nome;
}

// The full manifest, the one with a contracting party and the bare one, byte for byte; the row
// keeps the text it was built into.
TEST_F(TX2MDFe, GoldenTexts) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  // A secret set on the host would add the CSRT lines to a company whose flag is on, so it is
  // removed to keep the texts the same on every machine.
  qunsetenv("TAVRO_CSRT_MDFE");
  struct Caso {
    int numero;
    const char* arquivo;
  } casos[] = {{601, "mdfe_completo.tx2"}, {602, "mdfe_contratante.tx2"}, {603, "mdfe_sem_grupos.tx2"}};
  for (const Caso& c : casos) {
    const QString texto = Gerar(c.numero);
    // The joined lines have no final line break while the golden files end with one, hence the
    // added character.
    CompararMdfe(c.arquivo, texto + QLatin1Char('\n'));
    // The row stores the block with CRLF and Gerar joins it with LF. The replacement works on a
    // copy because QString::replace changes its object, and the text itself must stay as built.
    EXPECT_EQ(QString::fromStdString(
                  Scalar("select arquivo_tx2 from tavro_fis.mdfe where id_mdfe = " + std::to_string(Id(c.numero))).asText()),
              QString(texto).replace(QLatin1Char('\n'), QStringLiteral("\r\n")))
        << c.arquivo;
    EXPECT_EQ(chave.toStdString(), Chave(c.numero));
  }
  EXPECT_TRUE(logs.empty());
}

// Every demo manifest of the document-server company as the authority takes it: its XML passes
// the published schema; its key is the concatenation of its fields with the true check digit; a
// transport service (issuer type 1) lists CT-e and no NF-e, own cargo (type 2) NF-e and no CT-e;
// it loads in towns of its start state, unloads in towns of its end state, and its route names
// neither.
TEST_F(TX2MDFe, EveryDemoManifestObeysTheAuthority) {
  tavrotest::ZonaHost zona("America/Campo_Grande");
  // State abbreviations against the two-digit IBGE codes that open every town code. A state
  // outside this map makes at() throw, which fails the test, so a demo manifest for a new state
  // needs its entry here.
  const std::map<QString, QString> ufs = {{"MS", "50"}, {"SP", "35"}, {"PR", "41"}};
  for (int n = 601; n <= 610; ++n) {
    SCOPED_TRACE(n);
    const QString texto = Gerar(n);
    EXPECT_EQ(esquematx2::FalhaMDFe(texto), "");
    // A field may repeat, so each name keeps all its values in the order written. The cut is at
    // the first "=", which leaves later ones inside the value, and lines without one, such as
    // group markers, are passed over.
    std::map<QString, QStringList> v;
    for (const QString& l : texto.split(QLatin1Char('\n'))) {
      const qsizetype i = l.indexOf(QLatin1Char('='));
      if (i > 0) v[l.left(i)] << l.mid(i + 1);
    }
    // Gives the first value, or an empty string if the field is absent. Reading through v[] also
    // creates an empty entry, so a field whose absence is tested with count() below must not be
    // read this way first.
    auto um = [&](const char* campo) { return v[QString::fromLatin1(campo)].value(0); };
    // The 43 digits before the check digit: state 2, year and month 4, CNPJ 14, model 2, series 3,
    // number 9, emission type 1 and code 8. An emission starting 2026-01 gives 2601, series 1
    // becomes 001 and number 601 becomes 000000601.
    const QString semDv = um("cUF_5") + um("dhEmi_14").mid(2, 2) + um("dhEmi_14").mid(5, 2) + um("CNPJ_26") + um("mod_8") +
                          um("serie_9").rightJustified(3, u'0') + um("nMDF_10").rightJustified(9, u'0') + um("tpEmis_15") +
                          um("cMDF_11");
    // Modulo 11 from the right, with weights 2 to 9 that then start again at 2.
    int soma = 0, peso = 2;
    for (qsizetype i = semDv.size() - 1; i >= 0; --i) {
      soma += semDv[i].digitValue() * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0. A
    // sum of 500 leaves 5 and gives the digit 6.
    const int dv = soma % 11 <= 1 ? 0 : 11 - soma % 11;
    EXPECT_EQ(um("cDV_12"), QString::number(dv));
    // The id is the key behind the four letters "MDFe", which the next check cuts off to compare
    // it with the stored key.
    EXPECT_EQ(um("id_3"), QStringLiteral("MDFe") + semDv + QString::number(dv));
    EXPECT_EQ(um("id_3").mid(4).toStdString(), Chave(n));
    const bool servico = um("tpEmit_7") == QLatin1String("1");
    // The checks below treat whatever is not a transport service as own cargo, so any third issuer
    // type has to fail here.
    EXPECT_TRUE(servico || um("tpEmit_7") == QLatin1String("2"));
    // count() on the map tells whether the field occurs, not how many lines it has: 1 means at
    // least one document of that kind.
    EXPECT_EQ(v.count(QStringLiteral("chNFe_58")), servico ? 0u : 1u);
    EXPECT_EQ(v.count(QStringLiteral("chCTe_49")), servico ? 1u : 0u);
    // Without this the loops over towns would pass on a manifest that lists none. The route loop
    // has no such guard, because a manifest between neighbouring states has no state to name.
    ASSERT_FALSE(v[QStringLiteral("cMunCarrega_21")].isEmpty());
    ASSERT_FALSE(v[QStringLiteral("cMunDescarga_46")].isEmpty());
    for (const QString& m : v[QStringLiteral("cMunCarrega_21")]) EXPECT_EQ(m.left(2), ufs.at(um("UFIni_18"))) << m.toStdString();
    for (const QString& m : v[QStringLiteral("cMunDescarga_46")]) EXPECT_EQ(m.left(2), ufs.at(um("UFFim_19"))) << m.toStdString();
    for (const QString& uf : v[QStringLiteral("UFPer_24")]) {
      EXPECT_NE(uf, um("UFIni_18"));
      EXPECT_NE(uf, um("UFFim_19"));
    }
  }
}

// The road modal's purchase number is digits only: a voucher with anything else refuses the
// build, naming the manifest, the number and the supplier; the row keeps its text.
TEST_F(TX2MDFe, TollVoucherPurchaseNumberOfDigitsOnly) {
  const std::string id = std::to_string(Id(601));
  // A marker the builder would never produce: finding it again after the refusal proves that the
  // row was not rewritten.
  Exec("update tavro_fis.mdfe set arquivo_tx2 = 'anterior' where id_mdfe = " + id);
  // Letters with a hyphen, a letter O among digits, and a thousands point: each looks like a
  // number to somebody typing it, and none is made of digits alone.
  for (const char* compra : {"VP-1001", "10O1", "1.001"}) {
    SCOPED_TRACE(compra);
    // Only the voucher numbered 1001 is changed. The update at the end of the pass sets it back,
    // and without that the next value would find no row to change.
    Exec(std::string("update tavro_fis.mdfe_vale_pedagio set numero_compra = '") + compra + "' where id_mdfe = " + id +
         " and numero_compra = '1001'");
    try {
      Gerar(601);
      // A non-fatal failure, so a build that is wrongly accepted still reaches the update that
      // restores the voucher.
      ADD_FAILURE() << "sem erro";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("MDF-e 601: o vale-pedágio de número de compra \"%1\" (fornecedor 66777888000181) "
                                            "não é aceito: o leiaute 3.00 pede somente dígitos, até 20, no número de compra.")
                                 .arg(QLatin1String(compra)));
    }
    EXPECT_EQ(Scalar("select arquivo_tx2 from tavro_fis.mdfe where id_mdfe = " + id).asText(), "anterior");
    Exec(std::string("update tavro_fis.mdfe_vale_pedagio set numero_compra = '1001' where id_mdfe = ") + id +
         " and numero_compra = '" + compra + "'");
  }
  // The line break in the searched text pins the end of the value, so 10010 would not pass for
  // 1001.
  EXPECT_TRUE(Gerar(601).contains(QStringLiteral("nCompra_rodo_27=1001\n")));
}

// A lot of two with the hash: each block carries the hash over its own key; with the flag 0,
// or without the installation's secret, neither CSRT field.
TEST_F(TX2MDFe, LotWithTheCsrtHashOfEachKey) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  const QString segredo = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
  // The secret comes from the environment while the flag and the id come from the company's
  // parameters; the hash needs both sides.
  qputenv("TAVRO_CSRT_MDFE", segredo.toUtf8());
  Csrt(1);
  const QString a = Gerar(601, kTodas, 77), b = Gerar(602, kTodas, 77);
  // The lot text comes with CRLF and is brought to LF, the form in which the golden files are
  // kept.
  CompararMdfe("mdfe_lote_csrt.tx2", textoLoteMDFe({a.split(QLatin1Char('\n')), b.split(QLatin1Char('\n'))})
                                         .replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
                                     QLatin1Char('\n'));
  for (auto [texto, numero] : {std::pair{a, 601}, std::pair{b, 602}}) {
    EXPECT_EQ(Contar(texto, QStringLiteral("idCSRT_183=01")), 1) << numero;
    EXPECT_EQ(Contar(texto, QStringLiteral("hashCSRT_184=") + hashCSRT(segredo, QString::fromStdString(Chave(numero)))), 1)
        << numero;
  }
  // Guards the loop above: if the hash ignored the key, both blocks would carry the same value and
  // still match their expected lines.
  EXPECT_NE(hashCSRT(segredo, QString::fromStdString(Chave(601))), hashCSRT(segredo, QString::fromStdString(Chave(602))));
  // The secret is still set here, so the flag alone removes the fields. Afterwards the flag goes
  // back to 1 and the secret is taken away, which tests the other condition by itself.
  Csrt(0);
  const QString sem = Gerar(601);
  EXPECT_EQ(Contar(sem, QStringLiteral("idCSRT_183")) + Contar(sem, QStringLiteral("hashCSRT_184")), 0);
  Csrt(1);
  qunsetenv("TAVRO_CSRT_MDFE");
  const QString semSegredo = Gerar(601);
  EXPECT_EQ(Contar(semSegredo, QStringLiteral("idCSRT_183")) + Contar(semSegredo, QStringLiteral("hashCSRT_184")), 0);
}

// One row per telling rule: a change to the fixture, and how often a line starting so appears.
TEST_F(TX2MDFe, TellingRules) {
  const std::string m601 = std::to_string(Id(601)), m602 = std::to_string(Id(602));
  // The NF-e of manifest 602 that has a contingency key. The row using it changes only
  // forma_emissao, which this query does not look at, so the same text finds the same invoice
  // again when restoring it.
  const std::string nfeFsda =
      "(select d.id_nota_fiscal from tavro_fis.mdfe_documento d, tavro_nfe.nota_fiscal n where d.modelo_tipo = 3 and "
      "d.id_mdfe = " + m602 + " and n.id_nota_fiscal = d.id_nota_fiscal and n.chave_acesso_contingencia is not null)";
  const TNotasMDFe nenhuma{false, false, false}, so2021001{true, false, false};
  struct Caso {
    const char* regra;
    // SQL run before and after the build. Rows run in order on the same data, and an empty depois
    // leaves the change for the following row: the CIOT stripped of its CNPJ is still so when the
    // next row deletes the vouchers. Moving such a row changes what it tests.
    std::vector<std::string> antes, depois;
    int numero;
    TNotasMDFe notas;
    // A prefix as Contar takes it, and the number of lines that must start with it; 0 asks for
    // absence.
    const char* linha;
    int vezes;
  } casos[] = {
      {"ETC is 1", {}, {}, 601, kTodas, "tpTransp_20=1", 1},
      {"TAC is 2", {}, {}, 602, kTodas, "tpTransp_20=2", 1},
      {"another carrier type is empty",
       {"update tavro_fis.mdfe set tipo_transportador = 'XYZ' where id_mdfe = " + m601},
       {"update tavro_fis.mdfe set tipo_transportador = 'ETC' where id_mdfe = " + m601}, 601, kTodas, "tpTransp_20", 0},
      {"a quantity of 0 is not written", {}, {}, 602, kTodas, "qCTe_69", 0},
      {"a quantity is written", {}, {}, 601, kTodas, "qCTe_69=2", 1},
      {"cargo value with a decimal point", {}, {}, 601, kTodas, "vCarga_73=154320.75", 1},
      {"gross weight as stored, four decimals", {}, {}, 601, kTodas, "qCarga_75=24500.1234", 1},
      {"a whole weight with four decimals", {}, {}, 602, kTodas, "qCarga_75=1001.0000", 1},
      {"a zero weight goes out as the least one",
       {"update tavro_fis.mdfe set total_peso_bruto_carga = 0 where id_mdfe = " + m602}, {}, 602, kTodas, "qCarga_75=0.0001", 1},
      {"and so does one never typed",
       {"update tavro_fis.mdfe set total_peso_bruto_carga = null where id_mdfe = " + m602},
       {"update tavro_fis.mdfe set total_peso_bruto_carga = 1001 where id_mdfe = " + m602}, 602, kTodas, "qCarga_75=0.0001", 1},
      {"towns grouped by IBGE code", {}, {}, 601, kTodas, "cMunDescarga_46=3550308", 1},
      {"two unloading groups", {}, {}, 601, kTodas, "incluirinfMunDescarga", 2},
      {"a document without a town row is left out", {}, {}, 601, kTodas,
       "chCTe_49=50260111222333000181570010000099991000099998", 0},
      {"a CT-e by its link's key", {}, {}, 601, kTodas, "chCTe_49=50260111222333000181570010000096011000096016", 1},
      {"a transport service lists no NF-e", {}, {}, 601, kTodas, "incluirinfNFe", 0},
      // Paper documents, which no demo manifest lists (the layout 3.00 has none).
      {"a paper CT under its unloading town",
       {"insert into tavro_fis.mdfe_documento (id_mdfe_documento, id_mdfe, modelo_tipo, municipio_descarregamento_id, numero, "
        "serie, data_emissao, valor) select 990601, id_mdfe, 2, municipio_descarregamento_id, 4321, '1', sysdate, 3500.5 from "
        "tavro_fis.mdfe_documento where id_cte is not null and id_mdfe = " + m601},
       {"delete from tavro_fis.mdfe_documento where id_mdfe_documento = 990601"}, 601, kTodas, "nCT_52=4321", 1},
      {"a paper NF with its issuer",
       {"insert into tavro_fis.mdfe_documento (id_mdfe_documento, id_mdfe, modelo_tipo, municipio_descarregamento_id, numero, "
        "serie, data_emissao, valor, cnpj_emitente) select 990602, id_mdfe, 4, municipio_descarregamento_id, 778, '1', sysdate, "
        "1250, '55666777000181' from tavro_fis.mdfe_documento where id_cte is not null and id_mdfe = " + m601},
       {"delete from tavro_fis.mdfe_documento where id_mdfe_documento = 990602"}, 601, kTodas, "CNPJ_61=55666777000181", 1},
      {"own cargo lists its NF-e", {}, {}, 602, kTodas, "incluirinfNFe", 2},
      {"SegCodBarra_59 for an NF-e in FS-DA", {}, {}, 602, kTodas, "SegCodBarra_59=501000000009601500000000000000961234", 1},
      {"no SegCodBarra_59 otherwise",
       {"update tavro_nfe.nota_fiscal set forma_emissao = 1 where id_nota_fiscal = " + nfeFsda},
       {"update tavro_nfe.nota_fiscal set forma_emissao = 5 where id_nota_fiscal = " + nfeFsda}, 602, kTodas, "SegCodBarra_59", 0},
      {"the tractor's owner when another's", {}, {}, 602, kTodas, "CPF_rodo_28=12345678909", 1},
      {"no owner fields for the company's tractor", {}, {}, 601, kTodas, "tpProp_33", 0},
      {"one trailer of another owner", {}, {}, 601, kTodas, "CNPJ_rodo_38=44555666000181", 1},
      {"trailers 2 to 4", {}, {}, 601, kTodas, "incluirveicReboque", 3},
      {"vehicle combination with note 2021.001", {}, {}, 601, so2021001, "CATEGCOMBVEIC_RODO_213=07", 1},
      {"no vehicle combination before it", {}, {}, 601, nenhuma, "CATEGCOMBVEIC_RODO_213", 0},
      {"a PIX key with note 2021.001", {}, {}, 601, so2021001, "PIX_215=financeiro@pantanal.com.br", 1},
      {"the PIX key suppresses the bank", {}, {}, 601, so2021001, "codBanco_191", 0},
      {"a payment by bank keeps it", {}, {}, 602, so2021001, "codBanco_191=104", 1},
      {"the PIX key suppresses IPEF", {}, {}, 601, so2021001, "CNPJIPEF_193", 0},
      {"before the note the PIX payment has its bank too", {}, {}, 601, nenhuma, "codBanco_191", 1},
      {"high performance with note 2021.001", {}, {}, 601, so2021001, "indAltoDesemp_214=1", 1},
      {"advance with note 2021.002", {}, {}, 601, TNotasMDFe{false, true, false}, "vAdiant_216=2000.00", 1},
      {"no advance before it", {}, {}, 601, so2021001, "vAdiant_216", 0},
      {"anticipation with note 2022.001", {}, {}, 601, TNotasMDFe{false, false, true}, "tpAntecip_218=1", 1},
      {"and on a payment by bank", {}, {}, 602, TNotasMDFe{false, false, true}, "tpAntecip_218=0", 1},
      {"no anticipation before it", {}, {}, 601, so2021001, "tpAntecip_218", 0},
      {"instalments by due date", {}, {}, 601, kTodas, "dVenc_198=2026-01-28", 1},
      {"a contracting party stays out with a CIOT", {}, {}, 601, kTodas, "INCLUIRINFCONTRATANTE", 0},
      {"and with vouchers only",
       {"update tavro_fis.mdfe_ciot set cnpj = null where id_mdfe = " + m601}, {}, 601, kTodas, "INCLUIRINFCONTRATANTE", 0},
      {"without CIOT and vouchers it is written",
       {"delete from tavro_fis.mdfe_vale_pedagio where id_mdfe = " + m601}, {}, 601, kTodas, "INCLUIRINFCONTRATANTE", 1},
      {"contract fields with note 2022.001", {}, {}, 602, kTodas, "vContratoGlobal_220=12500.50", 1},
      {"no contract fields before it", {}, {}, 602, so2021001, "NroContrato_219", 0},
      {"responsible 4 goes out as 1", {}, {}, 601, kTodas, "respSeg_153=1", 1},
      {"responsible 5 goes out as 2", {}, {}, 602, kTodas, "respSeg_153=2", 1},
      {"both registrations inside the insurance", {}, {}, 601, kTodas, "nAver_159=", 2},
      {"a line break of a value made one line", {}, {}, 601, kTodas, "xCpl_33=Sala 4 Bloco B", 1},
  };
  for (const Caso& c : casos) {
    for (const std::string& s : c.antes) Exec(s);
    // The failure is not fatal, so depois still runs and one broken rule does not spoil the data
    // of the rows after it.
    EXPECT_EQ(Contar(Gerar(c.numero, c.notas), QString::fromUtf8(c.linha)), c.vezes) << c.regra;
    for (const std::string& s : c.depois) Exec(s);
  }
}

// Each gate the day before and on its in-force date, in the environment of the status text.
TEST_F(TX2MDFe, TechnicalNoteGates) {
  TF_eDoc f;
  // The form takes the environment from this caption, and the leading 2 selects the rows marked
  // 'H' that the updates below change.
  f.lblAmbiente->SetCaption(QStringLiteral("2 Homologação"));
  const int id = Id(601);
  struct Nota {
    const char* codigo;
    double versao;
  };
  for (const Nota& n : {Nota{"2021.001", 1.01}, Nota{"2021.002", 1.02}, Nota{"2022.001", 1.00}}) {
    // The note's rows for every model count too.
    const std::string onde = " where codigo_nota = '" + std::string(n.codigo) + "' and nvl(modelo, '58') = '58' and "
                             "ambiente = 'H'";
    // The demo data must already have the note in force, which shows that the later refusal comes
    // from the moved date.
    EXPECT_TRUE(f.notaTecnicaVigente(QString::fromLatin1(n.codigo), n.versao, id)) << n.codigo;
    // trunc drops the time of day, so the date is tomorrow's midnight and the result does not
    // depend on the hour of the run.
    Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate) + 1" + onde);
    EXPECT_FALSE(f.notaTecnicaVigente(QString::fromLatin1(n.codigo), n.versao, id)) << n.codigo << " the day before";
    // The in-force date itself counts. This also leaves the note in force for the checks after the
    // loop.
    Exec("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = trunc(sysdate)" + onde);
    EXPECT_TRUE(f.notaTecnicaVigente(QString::fromLatin1(n.codigo), n.versao, id)) << n.codigo << " on its date";
  }
  EXPECT_TRUE(f.notaTecnica2021001Vigente(id));
  // Production has the notes in 2100.
  f.lblAmbiente->SetCaption(QStringLiteral("1 Produção"));
  // Same manifest and same form: only the caption has changed, so the answer must come from the
  // environment read at each call.
  EXPECT_FALSE(f.notaTecnica2021001Vigente(id));
  // A manifest that does not exist is never under a note.
  EXPECT_FALSE(f.notaTecnica2021001Vigente(999999));
}

}  // namespace
