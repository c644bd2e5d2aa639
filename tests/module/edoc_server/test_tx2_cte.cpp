// The CT-e's TX2 read from the demo database: the golden texts of each kind and layout, the
// telling rules of the tag queries, the lot envelope and the CT-e's checks before a send.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "module/edoc_control/tx2/U_FonteCTe.h"
#include "module/edoc_control/tx2/U_GruposTX2.h"
#include "module/entry/test_entry_support.h"
#include "platform/rtl/SysUtils.h"
#include "support/ZonaHost.h"

namespace {

using namespace edoc::tx2;

// Shared ground for the database tests. A test changes rows, calls Gerar and reads the returned
// text, while the log stays in the fixture. chaveEntrada is an input and has to be set before
// Gerar; chave is an output filled by it.
class TX2CTe : public entrytest::ModuleTest {
 protected:
  // The base set-up runs first because the later steps already use the database. Oracle turns
  // numbers and dates into text by the session's NLS settings, and the tests compare such text, so
  // the settings are made before a test body reads anything.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Sync();
  }
  // The CT-e's TX2 as lines joined by "\n"; the log lines kept.
  QString Gerar(int id) {
    // The callback captures the fixture, which outlives this local source, so the lines are still
    // there for the test after Gerar returns.
    TFonteCTeBanco fonte([this](const QString& t, bool erro) { logs.emplace_back(t, erro); });
    // An empty chaveEntrada, the default, starts the build with no key given by the caller; the
    // list of lines starts empty.
    TCTeTX2 cte{id, chaveEntrada, {}};
    gerarTX2CTe(cte, fonte);
    chave = cte.chave_acesso;
    // The join puts no newline after the last line, so callers that compare with a file add one
    // themselves.
    return cte.CTe.join(QLatin1Char('\n'));
  }
  // The "=" is part of the prefix, so a field whose name merely begins like another is not taken
  // for it. The first match wins when a field repeats, as in vehicle blocks.
  static QString Linha(const QString& texto, const QString& campo) {
    for (const QString& l : texto.split(QLatin1Char('\n')))
      if (l.startsWith(campo + QLatin1Char('='))) return l;
    // An absent field gives an empty string, while a field written without a value gives "campo=".
    // Tests can therefore tell the two apart with isEmpty.
    return QString();
  }
  // The flag is true for an error line. Lines add up over the Gerar calls of one test; Gerar does
  // not clear them.
  std::vector<std::pair<QString, bool>> logs;
  QString chave, chaveEntrada;
};

// __FILE__ may be relative to the build directory, so it is resolved from the parent of the
// executable's directory; filePath returns an absolute path unchanged. The golden folder is then
// found beside this source, whatever the working directory is.
QString Caminho(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// TAVRO_GOLDEN_DUMP=1 writes the file instead of comparing.
void Comparar(const char* nome, const QString& texto) {
  // Opened without the Text flag in both modes, so line ends are not translated and the comparison
  // also covers them.
  QFile f(Caminho(nome));
  // In dump mode the test passes without checking the text, and WriteOnly replaces the old
  // contents of the file.
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
    return;
  }
  // A failed ASSERT leaves this helper only, not the test that called it, so the remaining files
  // are still compared.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  EXPECT_EQ(texto, QString::fromUtf8(f.readAll())) << nome;
}

// Each kind and layout of the demo, byte for byte; the 3.00 one after its lot envelope. The
// row keeps the text it was built into.
TEST_F(TX2CTe, GoldenTexts) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  // 83102 is left out of the table because its text is compared below together with the lot
  // envelope.
  struct Caso { int id; const char* arquivo; } casos[] = {
      {83101, "cte_normal_400.tx2"}, {83103, "cte_antigo.tx2"}, {83104, "cte_complemento.tx2"},
      {83105, "cte_substituto.tx2"}, {83106, "cte_anulacao.tx2"}, {83107, "cte_multimodal.tx2"}};
  for (const Caso& c : casos) {
    const QString texto = Gerar(c.id);
    Comparar(c.arquivo, texto + QLatin1Char('\n'));
    // The build also stores its text in the row, with "\r\n" between lines where the returned text
    // has "\n". The replace works in place, hence the copy of the const text.
    EXPECT_EQ(QString::fromStdString(
                  Scalar("select arquivo_tx2 from tavro_fis.cte where id_cte = " + std::to_string(c.id)).asText()),
              QString(texto).replace(QLatin1Char('\n'), QStringLiteral("\r\n")))
        << c.arquivo;
  }
  QStringList lote;
  // The envelope must be in the list before the CT-e's lines are appended, since the golden file
  // has it first. 17 is the lot number passed in.
  gerarLoteCTe(lote, 17, QStringLiteral("3.00"));
  lote.append(Gerar(83102).split(QLatin1Char('\n')));
  Comparar("cte_lote_300.tx2", lote.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

TEST_F(TX2CTe, EnvelopeOnlyBefore400) {
  QStringList l;
  // The trailing space is deliberate: the layout still has to be recognised as 4.00, which takes
  // no envelope, so the list stays empty and can be reused for the 3.00 call.
  gerarLoteCTe(l, 12, QStringLiteral("4.00 "));
  EXPECT_TRUE(l.isEmpty());
  gerarLoteCTe(l, 12, QStringLiteral("3.00"));
  EXPECT_EQ(l, (QStringList{QStringLiteral("incluirenviCTe"), QStringLiteral("idLote=12"), QStringLiteral("versao=3.00"),
                            QStringLiteral("salvarenviCTe")}));
  // The declarators are initialised in order, so a is drawn before b. The numbers are doubles, but
  // whole ones of this size compare exactly.
  const double a = proximoLoteCTe(), b = proximoLoteCTe();
  EXPECT_EQ(b, a + 1);
}

// One row per telling rule: rows changed -> the field's line, or none (nullptr).
struct Regra {
  // Shown by PrintTo when the row's test is reported, so it should tell the rows apart.
  const char* nome;
  // SQL statements run in order before the build; an empty list tests the demo rows as loaded.
  std::vector<const char*> mudancas;
  // The CT-e to build, which need not be the one changed: "substituto mesmo tomador" updates 83101
  // and then builds 83105.
  int id;
  // The name as it stands before "=" in the text, number suffix included.
  const char* campo;
  // nullptr demands that the field has no line at all. A value starting with "@" is a mark that
  // the test replaces with data read from the database; anything else is compared literally.
  const char* valor;
};
// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as Regra. Without it a failing row would be printed as raw bytes.
void PrintTo(const Regra& r, std::ostream* os) { *os << r.nome; }

// Many rules come in pairs, one row for the field that appears and one for the field that must go.
// With CST 90, 83101 as loaded writes cst_624; after uf_inicio becomes RJ it writes cst_630 and
// cst_624 must be absent. Likewise a difa_aliquota_uf_destino of 18 brings vBCUFFim_676, while 0
// leaves it out although the base is still 4500. Padding is checked by length: the ten-digit CPF
// 1234567890 comes out as 01234567890.
const Regra kRegras[] = {
    {"tomador remetente", {}, 83101, "toma_36", "0"},
    {"tomador remetente contribuinte", {}, 83101, "indIEToma_1406", "1"},
    {"tomador expedidor isento", {"update tavro_fis.cte set versao_modal = '4.00' where id_cte = 83102"}, 83102, "indIEToma_1406", "2"},
    {"tomador destinatário não contribuinte", {}, 83107, "indIEToma_1406", "9"},
    {"tomador outro", {"update tavro_fis.cte set versao_modal = '4.00' where id_cte = 83103"}, 83103, "toma_38", "4"},
    {"tomador outro sem toma_36", {}, 83103, "toma_36", nullptr},
    {"layout antigo sem indIEToma", {}, 83103, "indIEToma_1406", nullptr},
    {"CST 00", {}, 83101, "vBC_610", "4500.00"},
    {"CST 20 redução", {}, 83102, "pRedBC_614", "20.00"},
    {"CST 40", {}, 83106, "cst_618", "40"},
    {"CST 40 desoneração", {}, 83106, "vICMSDeson_524", "540.00"},
    {"CST 45 desoneração sem cst_618", {"update tavro_fis.cte set codigo_situacao_tributaria = '45' where id_cte = 83106"}, 83106, "cst_618", nullptr},
    {"CST 60 retido", {}, 83103, "vBCSTRet_620", "4500.00"},
    {"CST 60 sem desoneração no antigo", {"update tavro_fis.cte set valor_desoneracao_icms = 1 where id_cte = 83103"}, 83103, "vICMSDeson_526", nullptr},
    {"CST 90 mesmo estado", {"update tavro_fis.cte set codigo_situacao_tributaria = '90' where id_cte = 83101"}, 83101, "cst_624", "90"},
    {"CST 90 outro estado", {"update tavro_fis.cte set codigo_situacao_tributaria = '90', uf_inicio = 'RJ' where id_cte = 83101"}, 83101, "cst_630", "90"},
    {"CST 90 outro estado sem grupo do estado", {"update tavro_fis.cte set codigo_situacao_tributaria = '90', uf_inicio = 'RJ' where id_cte = 83101"}, 83101, "cst_624", nullptr},
    {"Simples Nacional", {"update tavro_fis.cte set icms_simples_nacional = 1 where id_cte = 83101"}, 83101, "indSN_635", "1"},
    {"Simples Nacional sem grupo", {"update tavro_fis.cte set icms_simples_nacional = 1 where id_cte = 83101"}, 83101, "cst_609", nullptr},
    {"partilha", {"update tavro_fis.cte set difa_aliquota_uf_destino = 18, difa_base_calculo = 4500 where id_cte = 83101"}, 83101, "vBCUFFim_676", "4500.00"},
    {"partilha com alíquota zero", {"update tavro_fis.cte set difa_aliquota_uf_destino = 0, difa_base_calculo = 4500 where id_cte = 83101"}, 83101, "vBCUFFim_676", nullptr},
    {"CSRT desligado", {}, 83101, "idCSRT_475", nullptr},
    {"CSRT sem código", {"update tavro_nfe.parametros set envia_hash_resp_tecnico = 1, id_csrt_resp_tecnico = '01'"}, 83101, "hashCSRT_476", nullptr},
    {"homologação 4.00", {}, 83101, "xNome_97", "@remetente"},
    {"homologação 3.00", {}, 83102, "xNome_97", "CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
    {"produção", {"update tavro_fis.cte set tipo_ambiente = 1 where id_cte = 83101"}, 83101, "xNome_97", "@emitente"},
    {"data com o fuso do estado", {"update tavro_mat.estado set fuso_horario = '-04:00'"}, 83101, "dhEmi_13", "@fuso-04:00"},
    {"data sem fuso no antigo", {}, 83103, "dhEmi_13", "@semfuso"},
    {"versão do antigo", {}, 83103, "versao_2", "2.00"},
    {"RENAVAM com zeros", {}, 83103, "renavam_333", "001234567"},
    {"CPF do motorista com zeros", {"update tavro_fis.cte_motorista set cpf = '1234567890' where id_cte = 83103"}, 83103, "CPF_355", "01234567890"},
    {"proprietário CNPJ", {}, 83103, "CNPJ_345", "07526557000100"},
    {"proprietário CPF", {"update tavro_fis.cte set versao_modal = '2.00' where id_cte = 83101"}, 83101, "CPF_344", "12345678909"},
    {"proprietário ISENTO", {"update tavro_fis.cte set versao_modal = '2.00' where id_cte = 83101"}, 83101, "IE_348", "ISENTO"},
    {"proprietário IE só dígitos", {}, 83103, "IE_348", "281234567"},
    {"RNTRC do proprietário com zeros", {}, 83103, "RNTRC_346", "00004567"},
    {"texto de várias linhas numa linha", {}, 83101, "xObs_87", "Carga refrigerada. Manter entre 0 e 4 graus."},
    {"coluna nula não escreve", {"update tavro_fis.cte set observacoes_gerais = null where id_cte = 83101"}, 83101, "xObs_87", nullptr},
    {"última coluna nunca", {}, 83101, "id_cte", nullptr},
    {"substituto altera tomador", {}, 83105, "indAlteraToma_1412", "1"},
    {"substituto mesmo tomador", {"update tavro_fis.cte set tomador_papel = 2 where id_cte = 83101"}, 83105, "indAlteraToma_1412", nullptr},
    {"complemento 3.00 no cabeçalho", {"update tavro_fis.cte set versao_modal = '3.00' where id_cte = 83104"}, 83104, "chCTE_1414", "@chave83101"},
    {"anulação 3.00", {}, 83106, "chCTe_509", "@chave83102"},
    {"SUFRAMA do destinatário 4.00", {"update tavro_ven.entidade set suframa = '200400029' where id_entidade = (select id_destinatario from tavro_fis.cte where id_cte = 83101)"}, 83101, "isuf_204", "200400029"},
    {"SUFRAMA do destinatário 3.00", {"update tavro_ven.entidade set suframa = '200400029' where id_entidade = (select id_destinatario from tavro_fis.cte where id_cte = 83101)"}, 83102, "isuf_204", "200400029"},
    {"SUFRAMA do destinatário no antigo", {"update tavro_ven.entidade set suframa = '200400029' where id_entidade = (select id_destinatario from tavro_fis.cte where id_cte = 83101)"}, 83103, "isuf_204", "200400029"},
    {"destinatário sem SUFRAMA", {}, 83101, "isuf_204", nullptr},
    {"SUFRAMA em branco", {"update tavro_ven.entidade set suframa = '   ' where id_entidade = (select id_destinatario from tavro_fis.cte where id_cte = 83101)"}, 83101, "isuf_204", nullptr},
};

// The fixture already brings in testing::Test, so only the parameter interface is added; deriving
// from TestWithParam would give a second Test base.
class RegrasCTe : public TX2CTe, public ::testing::WithParamInterface<Regra> {};

TEST_P(RegrasCTe, Campo) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  const Regra& r = GetParam();
  // The changes have to be made before Gerar, which reads the rows while building.
  for (const char* m : r.mudancas) Exec(m);
  const QString texto = Gerar(r.id);
  const QString linha = Linha(texto, QString::fromUtf8(r.campo));
  // Linha returns "campo=" for an empty value, so this fails for a field that was written blank as
  // well as for one with content.
  if (!r.valor) {
    EXPECT_TRUE(linha.isEmpty()) << linha.toStdString();
    return;
  }
  QString esperado = QString::fromUtf8(r.valor);
  // The marks are resolved from the view after the row's changes, so the expected text follows the
  // current data.
  auto de = [&](const std::string& sql) { return QString::fromStdString(Scalar(sql).asText()); };
  // "@fuso-04:00" drops its first five characters and adds "-04:00" to the formatted date;
  // "@chave83102" drops six and looks up the key of 83102. "@remetente", "@emitente" and "@fuso"
  // read 83101 and "@semfuso" reads 83103, whatever the row's id, so a new row with one of these
  // marks must build that same CT-e.
  if (esperado == QStringLiteral("@remetente"))
    esperado = de("select remetente_razao_social from tavro_fis.v_cte where id_cte = 83101");
  else if (esperado == QStringLiteral("@emitente"))
    esperado = de("select emitente_razao_social from tavro_fis.v_cte where id_cte = 83101");
  else if (esperado.startsWith(QStringLiteral("@fuso")))
    esperado = de("select data_emissao_formatada from tavro_fis.v_cte where id_cte = 83101") + esperado.mid(5);
  else if (esperado == QStringLiteral("@semfuso"))
    esperado = de("select data_emissao_formatada from tavro_fis.v_cte where id_cte = 83103");
  else if (esperado.startsWith(QStringLiteral("@chave")))
    esperado = de("select chave_acesso_cte from tavro_fis.v_cte where id_cte = " + esperado.mid(6).toStdString());
  EXPECT_EQ(linha, QString::fromUtf8(r.campo) + QLatin1Char('=') + esperado);
}

// Makes one test per row, each with its own SetUp. Default test names end in the row's index, so a
// row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Tabela, RegrasCTe, ::testing::ValuesIn(kRegras));

// The groups' shape: counted block openings for a CT-e.
TEST_F(TX2CTe, GroupShapes) {
  // Compares whole lines and is case-sensitive, so "incluirInfNF" does not count "incluirInfNFe",
  // nor "incluirComp" the "incluircompComp" lines.
  auto conta = [](const QString& texto, const char* linha) { return int(texto.split(QLatin1Char('\n')).count(QString::fromUtf8(linha))); };
  // Five vehicles give four, ordered by kind: the tractors (wheel type not "00") last.
  Exec("update tavro_fis.cte set versao_modal = '2.00' where id_cte = 83101");
  QString t = Gerar(83101);
  EXPECT_EQ(conta(t, "incluirveic"), 4);
  QStringList placas;
  // "placa_334=" has ten characters, so mid(10) leaves the plate. Plates are collected in text
  // order, which is what the next check is about.
  for (const QString& l : t.split(QLatin1Char('\n')))
    if (l.startsWith(QStringLiteral("placa_334="))) placas << l.mid(10);
  EXPECT_EQ(placas, (QStringList{QStringLiteral("QAB4C56"), QStringLiteral("QAB4C57"), QStringLiteral("HTK1A23"),
                                 QStringLiteral("HTK1A24")}));
  EXPECT_EQ(conta(t, "incluirmoto"), 2);
  EXPECT_EQ(conta(t, "incluirseg"), 1);
  EXPECT_EQ(conta(t, "incluirvalePed"), 1);
  // Layout 4.00: vehicles and drivers as observations, no insurance or vouchers.
  Exec("update tavro_fis.cte set versao_modal = '4.00' where id_cte = 83101");
  t = Gerar(83101);
  // Four plates and two drivers, one observation each; the next two checks split the six by kind.
  EXPECT_EQ(conta(t, "incluirObsCont"), 6);
  EXPECT_EQ(conta(t, "xCampo_89=PLACA"), 4);
  EXPECT_EQ(conta(t, "xCampo_89=MOTORISTA"), 2);
  for (const char* nenhum : {"incluirveic", "incluirmoto", "incluirseg", "incluirvalePed"}) EXPECT_EQ(conta(t, nenhum), 0) << nenhum;
  // Two issuers of previous documents, two keys each: one block per issuer, holding the keys
  // whose characters 7 to 20 are its CNPJ, in the documents' order.
  EXPECT_EQ(conta(t, "incluiremiDocAnt"), 2);
  EXPECT_EQ(conta(t, "incluiridDocAntEle"), 4);
  // Rebuilds the nesting from the flat lines: each opening line adds an issuer, and the CNPJ and
  // keys that follow go to the last one. The checks for an empty list keep back() from being
  // called before the first opening.
  std::vector<std::pair<QString, QStringList>> emissores;
  for (const QString& l : t.split(QLatin1Char('\n'))) {
    if (l == QStringLiteral("incluiremiDocAnt")) emissores.emplace_back();
    else if (l.startsWith(QStringLiteral("CNPJ_284=")) && !emissores.empty()) emissores.back().first = l.mid(9);
    else if (l.startsWith(QStringLiteral("chCTe_1410=")) && !emissores.empty()) emissores.back().second << l.mid(11);
  }
  // Has to stop the test on failure, because elements 0 and 1 are read further down.
  ASSERT_EQ(emissores.size(), 2u);
  for (const auto& [cnpj, chaves] : emissores) {
    EXPECT_EQ(chaves.size(), 2) << cnpj.toStdString();
    // An access key starts with two digits of state and four of year and month, so mid(6, 14) is
    // the issuer's CNPJ. A key starting 502601 has its CNPJ right after those six digits.
    for (const QString& ch : chaves) EXPECT_EQ(ch.mid(6, 14), cnpj) << ch.toStdString();
  }
  // Without this, two blocks for the same issuer would pass the checks above.
  EXPECT_NE(emissores[0].first, emissores[1].first);
  // A role naming the issuer (the sender): one block, the sender's, with the four keys.
  Exec("update tavro_fis.cte set emissor_doc_anterior_papel = 0 where id_cte = 83101");
  // Kept in its own variable because t, the 4.00 text built with no role set, is still used for
  // the document counts below.
  const QString papel = Gerar(83101);
  EXPECT_EQ(conta(papel, "incluiremiDocAnt"), 1);
  EXPECT_EQ(conta(papel, "incluiridDocAntEle"), 4);
  // The last key opens before the first issuer block closes, so all four keys lie inside that one
  // block.
  EXPECT_LT(papel.lastIndexOf(QStringLiteral("incluiridDocAntEle")), papel.indexOf(QStringLiteral("salvaremiDocAnt")));
  Exec("update tavro_fis.cte set emissor_doc_anterior_papel = null where id_cte = 83101");
  // One kind of transported document per CT-e: the normal one carries its NF-e, the substitute
  // its two other documents, the oldest one its paper invoice.
  EXPECT_EQ(conta(t, "incluirInfNFe"), 1);
  EXPECT_EQ(conta(t, "incluirInfNF"), 0);
  EXPECT_EQ(conta(t, "incluirInfOutros"), 0);
  const QString substituto = Gerar(83105);
  EXPECT_EQ(conta(substituto, "incluirInfOutros"), 2);
  // Counts cannot be negative, so a sum of zero means that both kinds are absent.
  EXPECT_EQ(conta(substituto, "incluirInfNFe") + conta(substituto, "incluirInfNF"), 0);
  EXPECT_EQ(conta(Gerar(83103), "incluirInfNF"), 1);
  // The complement: its components after each block, one more block with only chCTE_1414.
  t = Gerar(83104);
  EXPECT_EQ(conta(t, "incluirinfCTeComp"), 3);
  EXPECT_EQ(conta(t, "incluircompComp"), 4);
  for (const char* nenhum : {"incluirComp", "incluirinfQ", "incluirInfNFe", "incluirInfNF", "incluirInfOutros"})
    EXPECT_EQ(conta(t, nenhum), 0) << nenhum;
  const QStringList linhas = t.split(QLatin1Char('\n'));
  // indexOf gives -1 when the line is missing; value(salvar + 1) then reads the first line, and
  // past the end it gives an empty string instead of failing, so the check below simply reports a
  // mismatch.
  const int salvar = int(linhas.indexOf(QStringLiteral("salvarinfCTeComp")));
  EXPECT_EQ(linhas.value(salvar + 1), QStringLiteral("incluircompComp"));
  // The multimodal one: its keys, no previous documents.
  t = Gerar(83107);
  EXPECT_EQ(conta(t, "incluirinfCTeMultimodal"), 1);
  EXPECT_EQ(conta(t, "incluiremiDocAnt"), 0);
}

// With the installation's code the CSRT hash is the NF-e builder's over the key given.
TEST_F(TX2CTe, CsrtWithCode) {
  Exec("update tavro_nfe.parametros set envia_hash_resp_tecnico = 1, id_csrt_resp_tecnico = '01'");
  // Set before Gerar so that the build finds the code. The rule row "CSRT sem código" makes the
  // same parameter change without it and expects no hash line.
  qputenv("TAVRO_CSRT_CTE", "segredo-cte");
  // The hash covers the key handed in by the caller, so the row's own key is read first and passed
  // through chaveEntrada.
  chaveEntrada = QString::fromStdString(Scalar("select chave_acesso_cte from tavro_fis.v_cte where id_cte = 83101").asText());
  const QString t = Gerar(83101);
  // Removed before the first check, so a failing one cannot leave the code set for other tests in
  // the same process.
  qunsetenv("TAVRO_CSRT_CTE");
  EXPECT_EQ(Linha(t, QStringLiteral("idCSRT_475")), QStringLiteral("idCSRT_475=01"));
  EXPECT_EQ(Linha(t, QStringLiteral("hashCSRT_476")),
            QStringLiteral("hashCSRT_476=") + hashCSRT(QStringLiteral("segredo-cte"), chaveEntrada));
  // The code itself must not appear in a log line, error or not.
  for (const auto& [texto, erro] : logs) EXPECT_FALSE(texto.contains(QStringLiteral("segredo-cte")));
}

// A CT-e carries one kind of transported document: rows of more than one kind refuse the
// build, naming the kinds found, and the row keeps the text it had.
TEST_F(TX2CTe, DocumentsOfDifferentKindsRefused) {
  struct Caso {
    int id;
    std::vector<int> modelos;  // documents added to the demo's
    // The kinds come in a fixed order, not in order of insertion: 83101 already has its NF-e when
    // the model 1 document is added, yet NF is named first.
    const char* tipos;
  } casos[] = {{83101, {1}, "NF, NF-e"}, {83105, {55}, "NF-e, outros"}, {83103, {99}, "NF, outros"},
               {83101, {1, 99}, "NF, NF-e, outros"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipos);
    // A marker text, so that a build that stored anything before refusing would show.
    Exec("update tavro_fis.cte set arquivo_tx2 = 'anterior' where id_cte = " + std::to_string(c.id));
    // Date and CT-e id are copied from the CT-e's own row. Only model 55 gets an access key, and
    // number 4242 marks the added rows for the delete at the end of the case.
    for (int modelo : c.modelos)
      Exec("insert into tavro_fis.cte_documento (id_cte_documento, id_cte, modelo_documento, serie, numero_documento, "
           "data_emissao, valor_total, valor_produtos, nfe_chave_acesso) select tavro_fis.sq_cte_documento.nextval, id_cte, " +
           std::to_string(modelo) + ", '1', 4242, data_emissao, 10, 10, " +
           (modelo == 55 ? "'50260169260154000119550010000770011000770015'" : "null") + " from tavro_fis.cte where id_cte = " +
           std::to_string(c.id));
    const QString numero = QString::fromStdString(
        Scalar("select numero_documento from tavro_fis.cte where id_cte = " + std::to_string(c.id)).asText());
    try {
      Gerar(c.id);
      // Records the failure without leaving the test, so the delete below still runs and the other
      // cases follow.
      ADD_FAILURE() << "sem erro";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("CT-e %1: documentos de tipos diferentes (%2) no mesmo conhecimento; o leiaute 4.00 "
                                            "aceita um tipo por CT-e.")
                                 .arg(numero, QLatin1String(c.tipos)));
    }
    EXPECT_EQ(Scalar("select arquivo_tx2 from tavro_fis.cte where id_cte = " + std::to_string(c.id)).asText(), "anterior");
    // 83101 is used by the first and the last case, so the added documents must go before the next
    // one starts.
    Exec("delete from tavro_fis.cte_documento where numero_documento = 4242");
  }
}

TEST_F(TX2CTe, BlankKeyRefused) {
  // Oracle treats an empty string as null, so a single space is used to store a key that is blank
  // without being null. chaveEntrada is empty too, so the caller supplies none either.
  Exec("update tavro_fis.cte set chave_acesso = ' ' where id_cte = 83101");
  try {
    Gerar(83101);
    FAIL() << "sem erro";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
  }
}

// The CT-e's checks: each case's rows -> the lines logged and the result.
TEST(ValidarTagsCTe, Tabela) {
  // nullptr becomes nullopt, a null column, which differs from an empty text. This lets a case
  // leave out the plate's or the owner's state.
  auto veiculo = [](const char* placa, const char* cap, const char* uf, const char* ufProp) {
    auto v = [](const char* x) { return x ? std::optional<QString>(QString::fromUtf8(x)) : std::nullopt; };
    return TLinha{{QStringLiteral("placa_334"), v(placa)}, {QStringLiteral("capKG_336"), v(cap)},
                  {QStringLiteral("uf_342"), v(uf)}, {QStringLiteral("UF_349"), v(ufProp)},
                  {QStringLiteral("id_cte_veiculo"), QStringLiteral("1")}};
  };
  // Holds just the fields a case names, plus the id at the end. The checks must treat a missing
  // field as not filled: a header with only cst_609 = 00 gives the base, rate and value errors.
  auto cab = [](std::vector<std::pair<const char*, const char*>> campos) {
    TLinha l;
    for (auto [n, v] : campos) l.push_back({QString::fromUtf8(n), v ? std::optional<QString>(QString::fromUtf8(v)) : std::nullopt});
    l.push_back({QStringLiteral("id_cte"), QStringLiteral("1")});
    return l;
  };
  const QString p = QStringLiteral("ERRO TAG CTe 3301");
  const QString base = p + QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido.");
  const QString aliq = p + QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.");
  const QString valor = p + QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.");
  const QString red = p + QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido.");
  // The cases also fix limits and order. Capacity 270000 has six digits and passes, 2700000 has
  // seven and fails. A reduction of "0.00" counts as not filled. CST 60 reports base, value, rate,
  // whereas CST 00 reports base, rate, value. The last case shows that checking goes on after the
  // first failure, vehicles before the header.
  struct Caso {
    const char* nome;
    TLinhas veiculos;
    TLinha cabecalho;
    bool ok;
    QStringList vermelhas;  // without the leading empty one
    // Whether the missing-vehicle notice is expected. It is logged as a non-error line and does
    // not turn the result to false.
    bool preta;
  } casos[] = {
      {"capacidade de 6", {veiculo("AAA1111", "270000", "MS", nullptr)}, cab({}), true, {}, false},
      {"capacidade de 7", {veiculo("AAA1111", "2700000", "MS", nullptr)}, cab({}), false,
       {p + QStringLiteral(".O campo Capacidade (KG) do Veículo AAA1111 ultrapassou 6 caracteres.")}, false},
      {"placa EX", {veiculo("AAA1111", "1", "EX", nullptr)}, cab({}), false,
       {p + QStringLiteral(".O campo UF Placa do Veículo AAA1111 está incorreto.")}, false},
      {"placa XX", {veiculo("AAA1111", "1", "xx", nullptr)}, cab({}), false,
       {p + QStringLiteral(".O campo UF Placa do Veículo AAA1111 está incorreto.")}, false},
      {"placa vazia", {veiculo("AAA1111", "1", nullptr, nullptr)}, cab({}), true, {}, false},
      {"UF do proprietário", {veiculo("AAA1111", "1", "ms", "EX")}, cab({}), false,
       {p + QStringLiteral(".O campo UF do Proprietário do Veículo AAA1111 está incorreto.")}, false},
      {"sem veículo passa", {}, cab({}), true, {}, true},
      {"CST 00 vazio", {veiculo("A", "1", "MS", nullptr)}, cab({{"cst_609", "00"}}), false, {base, aliq, valor}, false},
      {"CST 20 redução 0.00", {veiculo("A", "1", "MS", nullptr)},
       cab({{"cst_613", "20"}, {"pRedBC_614", "0.00"}, {"vBC_615", "1"}, {"pICMS_616", "1"}, {"vICMS_617", "1"}}), false, {red}, false},
      {"CST 20 vazio", {veiculo("A", "1", "MS", nullptr)}, cab({{"cst_613", "20"}}), false, {red, base, aliq, valor}, false},
      {"CST 60 vazio", {veiculo("A", "1", "MS", nullptr)}, cab({{"cst_619", "60"}}), false, {base, valor, aliq}, false},
      {"todas as falhas", {veiculo("B", "1234567", "EX", "XX")}, cab({{"cst_609", "00"}, {"vBC_610", "1"}, {"pICMS_611", "1"}}), false,
       {p + QStringLiteral(".O campo Capacidade (KG) do Veículo B ultrapassou 6 caracteres."),
        p + QStringLiteral(".O campo UF Placa do Veículo B está incorreto."),
        p + QStringLiteral(".O campo UF do Proprietário do Veículo B está incorreto."), valor},
       false},
  };
  for (const Caso& c : casos) {
    std::vector<std::pair<QString, bool>> log;
    const bool ok = validarTagsCTe(QStringLiteral("3301"), c.veiculos, c.cabecalho,
                                   [&](const QString& t, bool erro) { log.emplace_back(t, erro); });
    EXPECT_EQ(ok, c.ok) << c.nome;
    QStringList vermelhas;
    bool preta = false;
    for (const auto& [t, erro] : log) {
      // Only the exact missing-vehicle text sets preta; other non-error lines are let through
      // unnoticed.
      if (erro) vermelhas << t;
      else preta = preta || t == QStringLiteral("ERRO CTE: 3301. É necessário informar um veículo.");
    }
    // When errors are expected, the first error line must be an empty one, removed here before the
    // comparison. When none are, the list has to be wholly empty, so a stray empty line fails
    // below.
    if (!c.vermelhas.isEmpty()) {
      // front() must not be called on an empty list, hence an ASSERT, which ends the whole test
      // and not just this case.
      ASSERT_FALSE(vermelhas.isEmpty()) << c.nome;
      EXPECT_EQ(vermelhas.front(), QString()) << c.nome;
      vermelhas.removeFirst();
    }
    EXPECT_EQ(vermelhas, c.vermelhas) << c.nome;
    EXPECT_EQ(preta, c.preta) << c.nome;
  }
}

// The checks read the demo's rows through the production queries.
TEST_F(TX2CTe, ChecksOnDemoRows) {
  TFonteCTeBanco fonte;
  std::vector<std::pair<QString, bool>> log;
  auto registra = [&](const QString& t, bool erro) { log.emplace_back(t, erro); };
  // front() needs the CT-e to exist, since the header query must give at least one row. Nothing
  // may be logged here, because the same log is counted after the second call.
  EXPECT_TRUE(validarTagsCTe(QStringLiteral("3303"), fonte.veiculos(83103), fonte.cabecalho(83103, QString()).front(), registra));
  Exec("update tavro_fis.cte_veiculo set uf = 'EX' where id_cte = 83103 and placa = 'QAD2E44'");
  Exec("update tavro_fis.cte set base_calculo_icms = null where id_cte = 83103");
  // The rows are queried again so that both updates are seen; a result kept from the first call
  // would still pass.
  EXPECT_FALSE(validarTagsCTe(QStringLiteral("3303"), fonte.veiculos(83103), fonte.cabecalho(83103, QString()).front(), registra));
  // The empty leading line, the plate's state and the missing base, in that order, which puts the
  // base at index 2.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].first, QStringLiteral("ERRO TAG CTe 3303.O campo Base de Cálculo ICMS deverá ser preenchido."));
}

TEST(ValidarUF, Codigos) {
  // A missing state is accepted, which is why a vehicle without a plate state passes the checks
  // above.
  EXPECT_TRUE(validarUF(QString()));
  // Lower case is accepted like upper case; the vehicle cases rely on the same for "ms" and the
  // refused "xx".
  EXPECT_TRUE(validarUF(QStringLiteral("fn")));
  EXPECT_TRUE(validarUF(QStringLiteral("RO")));
  EXPECT_FALSE(validarUF(QStringLiteral("EX")));
  EXPECT_FALSE(validarUF(QStringLiteral("XX")));
}

}  // namespace
