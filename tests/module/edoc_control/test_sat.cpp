// The CF-e SAT client over the demo's SAT points of sale: the answer readers and the exception
// rule as tables, the accent stripping, the set-up's checks in their order, the coupon's TX2
// byte for byte (production and homologation), the item tags by CST, the payments' order, and
// the consultation's outcomes against the scripted fiscal-manager service.
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

#include "module/edoc_control/U_SAT.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Global_Library.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "support/FakeEdocServer.h"
#include "support/FakeSat.h"

namespace {

using sat::TRespostaSAT;

// The readers and the consultation's HTML case compare this text whole, so a change to the
// client's message has to be repeated here letter for letter, its spelling included.
const QString kSemDelimitador = QStringLiteral(
    "O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está diferente do Delimitador "
    "configurado no NeverStop, por favor verifique.");

// Gives both outcomes as one string: the message of the Exception that f raised, or "<nenhum>"
// when it returned normally. A table can therefore compare success and refusal with the same
// EXPECT_EQ. Anything that is not an Exception passes through and fails the running test.
QString Erro(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<nenhum>");
}

// The sending answer has four fields: protocol, key, status and description. The description is
// the rest of the text, not one field, so "Emitido|com sucesso" keeps its inner delimiter.
TEST(SatLeitor, ReadersTakeTheirFieldsOrRefuseWithoutTheDelimiter) {
  const QString d = QStringLiteral("|");
  const TRespostaSAT e = sat::LerRetornoEnvioSAT(QStringLiteral("123|3526...|06000|Emitido|com sucesso"), d);
  EXPECT_EQ(e.protocolo, QStringLiteral("123"));
  EXPECT_EQ(e.chave, QStringLiteral("3526..."));
  EXPECT_EQ(e.stat, QStringLiteral("06000"));
  EXPECT_EQ(e.descricao, QStringLiteral("Emitido|com sucesso"));
  // A cancellation answer carries no key, so the status comes second: "77|07000|Cancelado" gives
  // protocol 77, status 07000 and the description.
  const TRespostaSAT c = sat::LerRetornoCancelamentoSAT(QStringLiteral("77|07000|Cancelado"), d);
  EXPECT_EQ(c.protocolo + u'/' + c.stat + u'/' + c.descricao, QStringLiteral("77/07000/Cancelado"));

  // Positions in the consultation's answer: key first, date fifth, time sixth, coupon number
  // seventh, description tenth. Unlike the sending answer, the description stops at the next
  // delimiter: in the first case "resto" is the eleventh field and is dropped. The number stays
  // text, so 000045 keeps its zeros while 7 gains none.
  struct Caso {
    const char* resposta;
    const char* data;
    const char* hora;
    const char* numero;
    const char* descricao;
  } consultas[] = {
      {"K|h|06000|EMITIDO|2026-01-12|10:15:30|000045|9,90||Emitido|resto", "12/01/2026", "10:15:30", "000045", "Emitido"},
      {"K|h|06000|EMITIDO|20260112|101530|000046|9,90||Emitido", "12/01/2026", "10:15:30", "000046", "Emitido"},
      {"K|h|07000|CANCELADO|2025-12-31|235959|7|||Cancelado", "31/12/2025", "23:59:59", "7", "Cancelado"},
      {"K|h|06000", "", "", "", ""},  // fields missing read empty
  };
  // Dates and times come with or without separators and must read alike: 2026-01-12 and 20260112
  // both give 12/01/2026, 101530 gives 10:15:30. The row text follows each check, since the loop
  // alone would not say which case failed.
  for (const Caso& k : consultas) {
    const TRespostaSAT r = sat::LerRetornoConsultaSAT(QString::fromUtf8(k.resposta), d);
    EXPECT_EQ(r.chave, QStringLiteral("K")) << k.resposta;
    EXPECT_EQ(r.dataEmissao, QString::fromUtf8(k.data)) << k.resposta;
    EXPECT_EQ(r.horaEmissao, QString::fromUtf8(k.hora)) << k.resposta;
    EXPECT_EQ(r.numeroCupom, QString::fromUtf8(k.numero)) << k.resposta;
    EXPECT_EQ(r.descricao, QString::fromUtf8(k.descricao)) << k.resposta;
  }
  // A date that is no date, and every reader without its delimiter.
  EXPECT_EQ(Erro([&] { sat::LerRetornoConsultaSAT(QStringLiteral("K|h|06000|x|2026-13-45|1|2|3|4|5"), d); }),
            QStringLiteral("A data de emissão informada pelo SAT é inválida: 2026-13-45"));
  // The three readers share one signature, so one loop covers them. A text without a single "|" is
  // refused whole, be it fields split by ";" or a gateway's HTML page; otherwise the page would be
  // taken for a protocol or a key.
  for (const auto& ler : {sat::LerRetornoEnvioSAT, sat::LerRetornoCancelamentoSAT, sat::LerRetornoConsultaSAT}) {
    EXPECT_EQ(Erro([&] { ler(QStringLiteral("123;3526;06000"), d); }), kSemDelimitador);
    EXPECT_EQ(Erro([&] { ler(QStringLiteral("<html>Bad gateway</html>"), d); }), kSemDelimitador);
  }
}

// The word is found in any letter case and also in the second field, as in "Erro|exception
// interna|detalhe|mais", which raises " detalhe|mais". With fewer than two delimiters, what
// follows the last one found is raised, or the whole text if there is none. The message always
// starts with a space, which the expected strings must keep.
TEST(SatLeitor, ExceptionAnswersRaiseTheRestAfterTwoFields) {
  const struct {
    const char* resposta;
    const char* mensagem;  // nullptr: no error
  } casos[] = {
      {"EXCEPTION|EspdSatException|Falha na comunicação com o SAT", " Falha na comunicação com o SAT"},
      {"Erro|exception interna|detalhe|mais", " detalhe|mais"},
      {"EXCEPTION|apenas um campo", " apenas um campo"},
      {"Exception sem delimitador algum", " Exception sem delimitador algum"},
      {"123|chave|06000|Emitido", nullptr},
  };
  for (const auto& c : casos) {
    const QString m = Erro([&] { sat::VerificarExcecaoSAT(QString::fromUtf8(c.resposta), QStringLiteral("|")); });
    EXPECT_EQ(m, c.mensagem ? QString::fromUtf8(c.mensagem) : QStringLiteral("<nenhum>")) << c.resposta;
  }
}

// Each accented letter is exchanged for one plain letter and the ordinal signs for a full stop, so
// "nº 1ª" becomes "n. 1.". The replacement is one for one: delimiters, tabs and digits stay where
// they were, and a text cut to a field's width keeps that width.
TEST(SatLeitor, ReplaceCaracteresKeepsTheLengthAndEveryOtherCharacter) {
  const struct {
    const char* de;
    const char* para;
  } casos[] = {{"Ação nº 1ª | São José", "Acao n. 1. | Sao Jose"},
               {"ÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜ", "ACEIOUAEIOUAEIOUAOEU"},
               {"áçéíóúàèìòùâêîôûãõëü", "aceiouaeiouaeiouaoeu"},
               {"0123 |;;\t-_/", "0123 |;;\t-_/"}};
  for (const auto& c : casos) {
    const QString de = QString::fromUtf8(c.de);
    const QString r = TF_SAT::ReplaceCaracteres(de);
    EXPECT_EQ(r, QString::fromUtf8(c.para)) << c.de;
    EXPECT_EQ(r.size(), de.size()) << c.de;
  }
}

// Joins the demo database to a scripted service in the same process. The points of sale are
// pointed at the fake's port, so TSAT makes its real requests and the tests can look at both the
// rows it wrote and the requests it sent.
class SatTest : public entrytest::ModuleTest {
 protected:
  // The demo rows must be there before the update can set their port, and the update must precede
  // Sync. Rows without sat_ip are left alone. The port is known by now because peer is a member,
  // built before SetUp runs.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("update tavro_pdv.pdv set sat_porta = " + std::to_string(peer.Porta()) + " where sat_ip is not null");
    Sync();
    DBSyncPontoVenda(db.get());
  }
  // Withdraws the database pointer handed over in SetUp while the base fixture is still up, so the
  // point-of-sale side is not left holding it after the base teardown.
  void TearDown() override {
    DBSyncPontoVenda(nullptr);
    ModuleTest::TearDown();
  }
  // Turns a coupon number into its row id: 6901 gives 69000 + 1 = 69001. The SQL in the tests
  // writes these ids out, so 69004 there is the coupon of Criar(6904).
  static double Id(int numero) { return 69000 + numero % 100; }
  // Only constructs and drops the object: the set-up's checks run in the constructor, so its
  // message is the whole result.
  QString Criar(int numero) {
    return Erro([&] { TSAT s(Id(numero), tcDBE); });
  }
  // Returns the coupon's TX2 as a list of lines. The point of sale's print settings come from a
  // query opened here and passed to GerarTX2Sat. The constructor's checks run here as well, so a
  // coupon with a missing setting raises out of this method instead of giving an empty list.
  QStringList Texto(int numero, const char* pdv) {
    TQuery p;
    p.SetDatabaseName(kConexaoPontoVenda);
    p.SQL().SetText(QStringLiteral("SELECT FORMA_IMPRESSAO, NFCE_IMPRESSORA FROM TAVRO_PDV.PDV WHERE SEQUENCIAL_PDV = ") +
                    QLatin1String(pdv));
    p.Open();
    TSAT s(Id(numero), tcDBE);
    TNFCe cfe;
    cfe.id_NFCe = Id(numero);
    s.GerarTX2Sat(cfe, p);
    return cfe.NFCe->ToQStringList();
  }
  // A file that cannot be opened is reported by name and read as empty text, so the caller's
  // comparison fails too.
  static QString Golden(const char* nome) {
    QFile g(QString::fromUtf8(TAVRO_SOURCE_ROOT) + QStringLiteral("/tests/module/edoc_control/golden/") + QLatin1String(nome));
    EXPECT_TRUE(g.open(QIODevice::ReadOnly)) << nome;
    return QString::fromUtf8(g.readAll());
  }
  tavrotest::FakeEdocServer peer;
  // Declared after peer because it is built on it: members are constructed in this order and
  // destroyed in reverse, so the service never outlives its server.
  tavrotest::ServicoSAT servico{peer};
};

// Each missing setting refuses with its own message, in the set-up's order: broken from the last
// to the first, the message is always that of the first one broken.
TEST_F(SatTest, SetUpChecksInTheirOrder) {
  // The starting point: the untouched demo coupon is accepted, so the refusals further down come
  // from the setting just broken.
  EXPECT_EQ(Criar(6901), QStringLiteral("<nenhum>"));
  // Read through the main connection as well.
  EXPECT_EQ(Erro([&] { TSAT s(Id(6901), tcBDE); }), QStringLiteral("<nenhum>"));
  // The service's access settings come after the coupon's own checks: the demo's customer
  // without a district is told so before the missing group.
  const std::string grupo = Scalar("select max(sat_grupo) from tavro_pdv.parametros").asText();
  Exec("update tavro_pdv.parametros set sat_grupo = null");
  EXPECT_EQ(Criar(6904),
            QStringLiteral("O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro do cliente."));
  // The group has to be back before the loop. The loop starts with the password, and a group still
  // null would be reported ahead of it.
  Exec("update tavro_pdv.parametros set sat_grupo = '" + grupo + "'");
  // Listed in the order the constructor checks them. The address and the port share one message,
  // so the table cannot tell which of those two is looked at first. A signature of blanks counts
  // as missing.
  const struct {
    const char* quebra;
    const char* mensagem;
  } casos[] = {
      {"update tavro_pdv.pdv set sat_ip = null where sequencial_pdv = 691",
       "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."},
      {"update tavro_pdv.pdv set sat_porta = null where sequencial_pdv = 691",
       "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."},
      {"update tavro_pdv.parametros set sat_delimitador = null",
       "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na tavro_pdv.parametros "
       "campo sat_delimitador."},
      {"update tavro_pdv.parametros set cnpj_software_house = null", "O CNPJ da Software House não está parametrizado."},
      {"update tavro_pdv.pdv set sat_versao = null", "A versão do SAT utilizado não está parametrizada."},
      {"update tavro_pdv.parametro_empresa set sat_id_modelo_documento = null",
       "O modelo de documento utilizado para o SAT não está parametrizado."},
      {"update tavro_pdv.pdv set sat_sign_ac = '  '", "A assinatura do SAT não está parametrizada."},
      {"update tavro_pdv.parametros set sat_cnpj = null",
       "O CNPJ de acesso ao gerenciador fiscal do SAT não está parametrizado."},
      {"update tavro_pdv.parametros set sat_grupo = null",
       "O grupo de acesso ao gerenciador fiscal do SAT não está parametrizado."},
      {"update tavro_pdv.parametros set sat_usuario = null",
       "O usuário de acesso ao gerenciador fiscal do SAT não está parametrizado."},
      {"update tavro_pdv.parametros set sat_senha = null",
       "A senha de acesso ao gerenciador fiscal do SAT não está parametrizada."},
  };
  // Nothing is restored between steps: when sat_cnpj is cleared, the group, the user and the
  // password are already null, and the CNPJ's message must still win. The index is signed because
  // an unsigned one would never fall below zero and the loop would not end.
  for (int i = int(std::size(casos)) - 1; i >= 0; --i) {
    Exec(casos[i].quebra);
    EXPECT_EQ(Criar(6901), QString::fromUtf8(casos[i].mensagem)) << casos[i].quebra;
  }
  // An id without a row fails at the first check.
  EXPECT_EQ(Erro([&] { TSAT s(1, tcDBE); }), QString::fromUtf8(casos[0].mensagem));
}

TEST_F(SatTest, TheCustomersAddressIsCheckedOnlyForAKnownConsumer) {
  // Again in the order of the checks. The first case clears the CEP with the UF, as its message
  // sends the user to the CEP. A town of one blank is treated as not informed.
  const struct {
    const char* quebra;
    const char* mensagem;
  } casos[] = {
      {"update tavro_pdv.cliente set uf = null, cep = null where codigo_cliente = 691",
       "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
      {"update tavro_pdv.cliente set municipio = ' ' where codigo_cliente = 691",
       "O município do cliente não foi informado. Por favor verifique se o município está informado no cadastro do "
       "cliente."},
      {"update tavro_pdv.cliente set bairro = null where codigo_cliente = 691",
       "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro do cliente."},
      {"update tavro_pdv.cliente set logradouro = null where codigo_cliente = 691",
       "O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no cadastro do "
       "cliente."},
  };
  EXPECT_EQ(Criar(6902), QStringLiteral("<nenhum>"));
  // Broken from the last to the first without repair, as in the set-up's test, so each message
  // also proves that its check comes before those below it in the table.
  for (int i = int(std::size(casos)) - 1; i >= 0; --i) {
    Exec(casos[i].quebra);
    EXPECT_EQ(Criar(6902), QString::fromUtf8(casos[i].mensagem)) << casos[i].quebra;
  }
  // The demo's customer without a district: refused; as an anonymous consumer, taken; with a
  // null CPF the address is still needed.
  EXPECT_EQ(Criar(6904), QString::fromUtf8(casos[2].mensagem));
  // Eleven zeros mark the anonymous consumer. The same row, still without a district, is now
  // accepted, which shows that the CPF alone switches the address check off.
  Exec("update tavro_pdv.cupom set cpf = '00000000000' where id_cupom = 69004");
  EXPECT_EQ(Criar(6904), QStringLiteral("<nenhum>"));
  Exec("update tavro_pdv.cupom set cpf = null where id_cupom = 69004");
  EXPECT_EQ(Criar(6904), QString::fromUtf8(casos[2].mensagem));
  // The rural property's address, its town by the CEP.
  EXPECT_EQ(Criar(6903), QStringLiteral("<nenhum>"));
  // The property's own district is cleared, not the customer's, and the same message comes back:
  // for this coupon the address is read from the rural property.
  Exec("update tavro_pdv.propriedade_rural set bairro = null where id_propriedade_rural = 691");
  EXPECT_EQ(Criar(6903), QString::fromUtf8(casos[2].mensagem));
}

// The CF-e texts byte for byte: the anonymous consumer with three kinds of payment in production,
// the known consumer and the rural property in homologation.
TEST_F(SatTest, GoldenTexts) {
  const struct {
    int numero;
    const char* pdv;
    int ambiente;
    const char* golden;
  } casos[] = {{6901, "691", 1, "cfe_anonimo.tx2"}, {6902, "692", 2, "cfe_consumidor_homologacao.tx2"},
               {6903, "691", 1, "cfe_propriedade_rural.tx2"}};
  for (const auto& c : casos) {
    // Set on every pass, since the parameter is shared by all points of sale and would otherwise
    // carry over from the case before: 1 is production, 2 homologation.
    Exec("update tavro_pdv.parametros set identificacao_ambiente_nfce = " + std::to_string(c.ambiente));
    const QString texto = Texto(c.numero, c.pdv).join(u'\n') + u'\n';
    // With the variable set, the run records the present output as the golden text and then
    // compares it with itself, so the changed files have to be read before they are kept. The
    // QFile lives inside this block: leaving it flushes and closes the file before Golden reads it
    // again.
    if (qEnvironmentVariableIsSet("TAVRO_GRAVAR_GOLDEN")) {
      QFile g(QString::fromUtf8(TAVRO_SOURCE_ROOT) + QStringLiteral("/tests/module/edoc_control/golden/") +
              QLatin1String(c.golden));
      ASSERT_TRUE(g.open(QIODevice::WriteOnly));
      g.write(texto.toUtf8());
    }
    EXPECT_EQ(texto, Golden(c.golden)) << c.golden;
  }
  // The payments in their order: terminal card, manual card, cash with the change.
  Exec("update tavro_pdv.parametros set identificacao_ambiente_nfce = 1");
  QStringList pagamentos;
  // Keeps the code and value lines in the order they were written, so one joined string checks
  // both the pairing and the sequence: 03 with 49.33, 04 with 25.00, then 01 with 33.50.
  for (const QString& l : Texto(6901, "691"))
    if (l.startsWith(QLatin1String("cMP_WA03=")) || l.startsWith(QLatin1String("vMP_WA04="))) pagamentos << l;
  EXPECT_EQ(pagamentos.join(u' '), QStringLiteral("cMP_WA03=03 vMP_WA04=49.33 cMP_WA03=04 vMP_WA04=25.00 cMP_WA03=01 "
                                                  "vMP_WA04=33.50"));
  // A terminal payment whose operation was cancelled is left out.
  Exec("insert into tavro_pdv.tef_operacao (id_tef_operacao, id_cupom_recebimento, situacao, tipo) "
       "select 69099, id_cupom_recebimento, 'X', 'CNC' from tavro_pdv.tef_operacao where id_tef_operacao = 69001");
  // Code 03 belongs to the terminal card alone here, the manual card being 04, so its absence
  // shows that the payment was dropped. The original operation stays in place; the added 'CNC' row
  // on the same receipt is what cancels it.
  EXPECT_FALSE(Texto(6901, "691").join(u'\n').contains(QStringLiteral("cMP_WA03=03")));
}

// The item's ICMS tags by CST: origin (9 read as 0), CST, rate and CSOSN.
TEST_F(SatTest, ItemTagsByCst) {
  // A null pointer means the tag must not be written at all. Codes starting with 0 go to CST_N07
  // by their last two digits, so "020" gives "20"; 101, 102, 500 and 900 go whole to CSOSN_N10.
  // The rate appears for 00, 20 and 900, and 300 writes none of the four tags.
  const struct {
    const char* cst;
    int origem;
    const char* orig;
    const char* cstTag;
    const char* aliquota;
    const char* csosn;
  } casos[] = {
      {"000", 0, "0", "00", "17.00", nullptr}, {"020", 2, "2", "20", "17.00", nullptr},
      {"040", 0, "0", "40", nullptr, nullptr},  {"060", 9, "0", "60", nullptr, nullptr},
      {"101", 0, "0", nullptr, nullptr, "101"}, {"102", 0, "0", nullptr, nullptr, "102"},
      {"500", 1, "1", nullptr, nullptr, "500"}, {"900", 0, "0", nullptr, "17.00", "900"},
      {"300", 0, nullptr, nullptr, nullptr, nullptr},
  };
  for (const auto& c : casos) {
    // Overwrites the CST and origin of coupon 69005's items on each pass, so no case depends on
    // the one before.
    Exec(std::string("update tavro_pdv.cupom_item set cst_icms = '") + c.cst + "', origem = " + std::to_string(c.origem) +
         " where id_cupom = 69005");
    const QStringList t = Texto(6905, "691");
    // Finds the first line of a tag. The "=" is part of the match, so a longer tag with the same
    // beginning is not taken; for "CST_N07=20" the value starts at 7 + 1. "<sem>" keeps a missing
    // tag apart from one written empty.
    auto valor = [&](const char* tag) -> QString {
      for (const QString& l : t)
        if (l.startsWith(QLatin1String(tag) + u'=')) return l.mid(int(qstrlen(tag)) + 1);
      return QStringLiteral("<sem>");
    };
    auto esperado = [](const char* v) { return v ? QString::fromUtf8(v) : QStringLiteral("<sem>"); };
    EXPECT_EQ(valor("Orig_N06"), esperado(c.orig)) << c.cst;
    EXPECT_EQ(valor("CST_N07"), esperado(c.cstTag)) << c.cst;
    EXPECT_EQ(valor("pICMS_N08"), esperado(c.aliquota)) << c.cst;
    EXPECT_EQ(valor("CSOSN_N10"), esperado(c.csosn)) << c.cst;
  }
}

// The consultation against the service: authorised, unknown (its own exception), empty,
// an exception answer, and an answer without the delimiter; only the first writes.
TEST_F(SatTest, ConsultationOutcomes) {
  // Queries the table again on each call, so it shows what the consultation wrote and not a value
  // read earlier.
  auto situacao = [&] { return Scalar("select situacao from tavro_pdv.cupom where id_cupom = 69001").asText(); };
  // The series checked below is cut from this key: the nine digits after the model "59" are
  // 900001234.
  const std::string chave = "50260100000000000000599000012340000011000017";
  servico.Conhecer("69001", chave);
  {
    TSAT s(69001, tcDBE);
    const TRetornoManager r = s.ConsultarCFeSAT();
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("100"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Autorizado o uso da CFe pelo SAT."));
    EXPECT_EQ(r.chaveAcesso, QString::fromStdString(chave));
  }
  EXPECT_EQ(situacao(), "A");
  EXPECT_EQ(Scalar("select serie_nfe from tavro_pdv.cupom where id_cupom = 69001").asText(), "900001234");
  // Back to 'P' before the failures: if the coupon stayed at 'A', a failing answer that wrongly
  // authorised it would leave no trace.
  Exec("update tavro_pdv.cupom set situacao = 'P' where id_cupom = 69001");
  const struct {
    const char* resposta;
    const char* mensagem;
  } falhas[] = {{"Nenhum registro foi encontrado", "O Cupom Consultado não foi encontrado no SAT."},
                {"", "Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT"},
                {"EXCEPTION|EspdSatException|SAT não responde", " SAT não responde"},
                {"<html>502 Bad Gateway</html>", nullptr}};
  for (const auto& f : falhas) {
    peer.Responder("GET", "/ManagerAPIWeb/nfce/consultaoffline", {f.resposta});
    TSAT s(69001, tcDBE);
    bool naoEncontrado = false;
    QString m;
    // Handlers are tried in order, so the not-found type stands ahead of the general one; the flag
    // records which of them took the exception.
    try {
      s.ConsultarCFeSAT();
    } catch (const TRegistroNaoEncontrado& e) {
      naoEncontrado = true;
      m = e.Message();
    } catch (const Exception& e) {
      m = e.Message();
    }
    // rfind with position 0 tests for a beginning: just the answer starting with "Nenhum" may
    // raise the not-found type, while the others must arrive as plain exceptions.
    EXPECT_EQ(naoEncontrado, std::string(f.resposta).rfind("Nenhum", 0) == 0) << f.resposta;
    // Here a null message stands for the missing-delimiter text, not for success as in the
    // exception table: none of these answers may pass.
    EXPECT_EQ(m, f.mensagem ? QString::fromUtf8(f.mensagem) : kSemDelimitador) << f.resposta;
    EXPECT_EQ(situacao(), "P") << f.resposta;
  }
  // The request carries the cookie of the company's four settings.
  const auto pedidos = peer.Pedidos();
  // ASSERT and not EXPECT, because back() on an empty list is undefined and the test has to stop
  // here.
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos.back().consulta, "consulta=sat&filtro=idintegracao=69001");
  // The last request is that of the HTML answer. The cookie is checked from its start and then for
  // group, user and password in sequence; the values of the CNPJ and the password are not
  // compared.
  EXPECT_EQ(pedidos.back().cookie.rfind("ManagerAPIWeb=cnpj=", 0), 0u);
  EXPECT_NE(pedidos.back().cookie.find("&grupo=SAT&usuario=caixa&senha="), std::string::npos);
}

}  // namespace
