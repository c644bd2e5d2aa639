// The in-process manager's NF-e as TX2 over fixtures of query rows: its order of groups, the
// livestock guides, the referenced item, one reference per key, and the payment dates, each
// beside what the document server's builder writes for the same rows.
#include <map>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_components/U_TX2NFeNativo.h"
#include "module/edoc_control/tx2/U_TX2NFe.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace edoc::tx2;

// Both helpers copy the text into a QString at once, so a caller may pass a pointer into a
// temporary buffer.
TColuna c(const char* nome, const char* valor) { return {QString::fromUtf8(nome), QString::fromUtf8(valor)}; }
// A column whose value is null, as opposed to an empty string. The golden text of the last test
// expects no line at all for such a column.
TColuna n(const char* nome) { return {QString::fromUtf8(nome), std::nullopt}; }

// TDateTime counts days from 1899-12-30, so whole numbers are midnights and dates compare as plain
// numbers.
constexpr TDateTime kHoje = 46091.0;  // 2026-03-10
const char* kChave = "35260312345678000190550010000012341000012345";
// The key that devolucao() puts both on the returned item and in a reference query, so that one of
// the two has to give way.
const char* kRef = "35260111111111000111550010000000011000000010";

// One fixture for both builders: the rows by query.
struct Fonte : nativo::TFonteTX2NFe, TFonteNFe {
  // Document groups are looked up by the note's id and item groups by the item's id_item_nota:
  // its[1] holds the item with id 11, and that item's rows then sit in vcs[11] or combs[11]. An id
  // without an entry acts as a query that found nothing.
  std::map<int, TLinhas> doc, gta, fat, dups, exp, obs, aut, its, vcs, dis, adis, creds, expItem, expInd, combs, rastros,
      cartao, geral;
  std::map<int, std::vector<TLinhas>> refs;  // by query, 0 to 8
  std::map<int, QString> draw;
  int reforma = 0;
  TDateTime vigencia = 44300.0;  // 2021-04-14
  // The workstation's date and the server's are separate fields because the payment rules read
  // both, and several cases only differ in which of the two is past the note's date.
  TDateTime dia = kHoje, servidor = kHoje;
  bool saida = true, falhaReferencia = false;
  // The same values that parteYB() returns, so both builders can be given an equal intermediary.
  QString intermediador = QStringLiteral("99888777000166"), perfil = QStringLiteral("LOJA1");
  // Only a record of what the builder registers. The reference rows are handed out unfiltered, so
  // a repeated key that is absent from the text was dropped by the builder and not by this
  // fixture.
  std::vector<QString> chaves33;
  // Counts the clearings, since an empty chaves33 alone does not show how often it was emptied.
  int limpezas33 = 0;
  std::vector<std::pair<QString, bool>> linhasLog;
  std::vector<int> digitacao;

  // Looks up with find, as operator[] would not compile on a const map and would insert empty
  // entries on a mutable one.
  static TLinhas de(const std::map<int, TLinhas>& m, int id) {
    auto it = m.find(id);
    return it == m.end() ? TLinhas{} : it->second;
  }
  // ---- this builder
  TLinhas documento(int id) override { return de(doc, id); }
  bool emitentePessoaFisica(int) override { return false; }
  QString categoriaSemEstorno(int) override { return {}; }
  int reformaTributariaAtiva(int) override { return reforma; }
  TLinhas guiasTransito(int id) override { return de(gta, id); }
  TLinhas fatura(int id) override { return de(fat, id); }
  TLinhas duplicatas(int id) override { return de(dups, id); }
  TLinhas exportacao(int id) override { return de(exp, id); }
  TLinhas obsCont(int id) override { return de(obs, id); }
  TLinhas autorizadosXML(int id) override { return de(aut, id); }
  TLinhas itens(int id, int) override { return de(its, id); }
  // Depends on reforma as well as on the rows: with 0 the item gets no referenced rows even when
  // vcs is filled, so a test can switch the reform off without touching the other fixtures.
  TLinhas documentoReferenciadoItem(int id) override { return reforma ? de(vcs, id) : TLinhas{}; }
  TLinhas di(int id) override { return de(dis, id); }
  TLinhas adicoes(int id) override { return de(adis, id); }
  TLinhas creditoPresumido(int id) override { return de(creds, id); }
  TLinhas detExportItem(int id) override { return de(expItem, id); }
  TLinhas exportIndireta(int id) override { return de(expInd, id); }
  // Null means no drawback row, which stays distinct from a row holding an empty string.
  std::optional<QString> drawback(int id) override {
    auto it = draw.find(id);
    return it == draw.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  TLinhas origemCombustivel(int id) override { return de(combs, id); }
  TLinhas rastro(int id) override { return de(rastros, id); }
  TLinhas referencias(int id, int consulta) override {
    // Fails on query 4 alone and before the lookup, so the error comes even when the fixture has
    // no rows for that query.
    if (falhaReferencia && consulta == 4) throw Exception(QStringLiteral("ORA-00942: table or view does not exist"));
    auto it = refs.find(id);
    // Queries past the end of the vector return no rows, so a fixture lists them only up to the
    // last one it needs; devolucao() gives six, and 6 to 8 read as empty.
    return it == refs.end() || consulta >= int(it->second.size()) ? TLinhas{} : it->second[size_t(consulta)];
  }
  void registrarChaveReferenciada(const QString& k) override { chaves33.push_back(k); }
  void limparChavesReferenciadas() override {
    chaves33.clear();
    ++limpezas33;
  }
  TDateTime hoje() override { return dia; }
  TDateTime dataServidor() override { return servidor; }
  TDateTime vigenciaPagamento(int) override { return vigencia; }
  QString ambiente() override { return QStringLiteral("Homologação"); }
  bool notaSaida(int) override { return saida; }
  TLinhas pagamentoCartao(int id, const QString&) override { return de(cartao, id); }
  TLinhas pagamentoGeral(int id, const QString&) override { return de(geral, id); }
  QString cnpjIntermediador(int) override { return intermediador; }
  QString perfilIntermediador(int) override { return perfil; }
  void setarDigitacao(int id) override { digitacao.push_back(id); }
  void log(const QString& t, bool erro) override { linhasLog.emplace_back(t, erro); }
  std::pair<QString, QString> emails(int) override { return {}; }
  QString numero(int) override { return QStringLiteral("1234"); }
  void gravarTX2(int, const QString&) override {}
  // ---- the document server's builder
  TLinhas cabecalho(int id) override { return de(doc, id); }
  // Hands over the rows of all queries in one go, where referencias() is asked for one query at a
  // time.
  std::vector<TLinhas> referenciadas(int id) override {
    auto it = refs.find(id);
    return it == refs.end() ? std::vector<TLinhas>{} : it->second;
  }
  TLinhas autorizaXML(int id) override { return de(aut, id); }
  TLinhas itens(int id) override { return de(its, id); }
  TLinhas exportacaoItem(int id) override { return de(expItem, id); }
  TLinhas pagamentoOutro(int id, const QString&) override { return de(geral, id); }
  TLinhas parteYB(int, const QString& e) override {
    // The intermediary's row exists only for the flag value 1; any other value gives no rows and
    // hence no data for a YB group.
    return e == QLatin1String("1") ? TLinhas{{c("CNPJ_YB02", "99888777000166"), c("idCadIntTran_YB03", "LOJA1"), c("k", "0")}}
                                   : TLinhas{};
  }
};

TLinha documento(int id, const char* tpNF, const char* indIntermed) {
  // The temporary QByteArray behind constData() lives until the whole initialiser ends, and c()
  // has copied its text by then.
  TLinha l{c("versao_A02", "4.00"), c("ID_A03", (QStringLiteral("NFe") + QLatin1String(kChave)).toUtf8().constData()),
           c("serie_B07", "1"), c("tpNF_B11", tpNF)};
  // A null argument leaves the column out altogether, so the header then carries no intermediary
  // flag; kCab is written for that form.
  if (indIntermed) l.push_back(c("indIntermed_B25c", indIntermed));
  // The id links the row to its note and is not expected in the text: kCab has no id_nota line.
  // The k columns of the other rows and id_item_nota are likewise absent from the golden texts.
  l.push_back(c("id_nota", QByteArray::number(id).constData()));
  return l;
}

TLinha item(int nItem, int idItem) {
  return {c("nItem_H02", QByteArray::number(nItem).constData()), c("cProd_I02", "P1"),
          c("id_item_nota", QByteArray::number(idItem).constData())};
}

// Takes the fixture by reference because the builder leaves its traces there, such as cleared keys
// and log lines, and the tests read them after the call, even after one that threw.
QString nativoTexto(Fonte& f, int id) {
  TNFe nfe;
  nfe.id_nota = id;
  nativo::gerarTX2NFe(nfe, f);
  // Text() ends its lines in the list's own way and closes the last one too, so line ends are
  // unified and the tail trimmed before comparing with literals that use \n.
  return nfe.NFe->Text().replace("\r\n", "\n").trimmed();
}

QString servidorTexto(Fonte& f, int id) {
  TNFeTX2 nfe{id, {}, {}};
  gerarNFe(nfe, f);
  return nfe.NFe.join('\n');
}

// Ends in a line break so that the expected groups can be appended directly. It fits documento(1,
// "1", nullptr) only.
const QString kCab = QStringLiteral("INCLUIR\nversao_A02=4.00\nID_A03=NFe35260312345678000190550010000012341000012345\n"
                                    "serie_B07=1\ntpNF_B11=1\n");

// A return under the tax reform: its item refers to the returned item (VC), the same key
// comes from two reference queries, an observation, and the document's livestock guide.
Fonte devolucao() {
  Fonte f;
  // Needed for the VC rows below: with 0 the fixture would withhold them.
  f.reforma = 1;
  f.doc[1] = {documento(1, "1", nullptr)};
  // Two guides for one note, of which the golden text holds only the first, 778899; 000001 must
  // not appear.
  f.gta[1] = {{c("tpGuia_ZF05", "1"), c("UFGuia_ZF06", "MS"), c("serieGuia_ZF07", "A"), c("nGuia_ZF08", "778899"), c("k", "1")},
              {c("tpGuia_ZF05", "1"), c("nGuia_ZF08", "000001"), c("k", "1")}};
  f.obs[1] = {{c("xCampo_Z05", "Filial"), c("xTexto_Z06", "01"), c("k", "1")},
              {c("xCampo_Z05", "RCDC"), c("xTexto_Z06", "S"), c("k", "1")}};
  f.its[1] = {item(1, 11)};
  f.vcs[11] = {{c("chaveAcesso_VC02", kRef), c("nitem_VC03", "2"), c("k", "11")}};
  // The position is the query number. Queries 2 and 3 share one key, query 3 adds kRef, and query
  // 5 has a coupon without a key. Of these four rows this builder writes two groups under the
  // reform: the shared key once and the coupon, as kRef was already used by the item.
  f.refs[1] = {{},
               {},
               {{c("refNFe_BA02", "35260122222222000122550010000000021000000020"), c("k", "1")}},
               {{c("refNFe_BA02", "35260122222222000122550010000000021000000020"), c("k", "1")},
                {c("refNFe_BA02", kRef), c("k", "1")}},
               {},
               {{c("mod_BA21", "2D"), c("nECF_BA22", "1"), c("nCOO_BA23", "55"), c("k", "1")}}};
  f.geral[1] = {{c("TPAG_YA02", "90"), c("VPAG_YA03", "0.00"), c("k", "1")}};
  return f;
}

TEST(TX2NFeNativo, ReturnUnderTheReformGoldenBesideTheServersBuilder) {
  Fonte f = devolucao();
  // Compares the full text because the order is the point: guides, observations, items,
  // references, payment. The references come after the items, so the item's key is already known
  // when the queries are read.
  EXPECT_EQ(nativoTexto(f, 1),
            kCab + QStringLiteral(
                       "tpGuia_ZF05=1\nUFGuia_ZF06=MS\nserieGuia_ZF07=A\nnGuia_ZF08=778899\n"
                       "INCLUIRPARTE=OBSCONT\nxCampo_Z05=Filial\nxTexto_Z06=01\nSALVARPARTE=OBSCONT\n"
                       "INCLUIRPARTE=OBSCONT\nxCampo_Z05=RCDC\nxTexto_Z06=S\nSALVARPARTE=OBSCONT\n"
                       "INCLUIRITEM\nnItem_H02=1\ncProd_I02=P1\nchaveAcesso_VC02=35260111111111000111550010000000011000000010\n"
                       "nitem_VC03=2\nSALVARITEM\n"
                       "INCLUIRPARTE=Nref\nrefNFe_BA02=35260122222222000122550010000000021000000020\nSALVARPARTE=Nref\n"
                       "INCLUIRPARTE=Nref\nmod_BA21=2D\nnECF_BA22=1\nnCOO_BA23=55\nSALVARPARTE=Nref\n"
                       "INCLUIRPARTE=YA\nTPAG_YA02=90\nVPAG_YA03=0.00\nSALVARPARTE=YA\nSALVAR"));
  EXPECT_TRUE(f.chaves33.empty()) << "key 33 is emptied once the references are written";

  // The server's builder: references right after the document, every query's rows, the
  // observations as plain lines of the first row, no guides and no referenced item.
  Fonte s = devolucao();
  const QString servidor = servidorTexto(s, 1);
  // One row from query 2, two from query 3 and one from query 5: repeated keys are kept here.
  EXPECT_EQ(servidor.count("INCLUIRPARTE=Nref"), 4);
  EXPECT_FALSE(servidor.contains("OBSCONT"));
  EXPECT_TRUE(servidor.contains("xCampo_Z05=Filial\nxTexto_Z06=01\nINCLUIRITEM"));
  EXPECT_FALSE(servidor.contains("nGuia_ZF08"));
  EXPECT_FALSE(servidor.contains("chaveAcesso_VC02"));
  // indexOf gives -1 for text that is not found, which would satisfy this comparison; the count of
  // 4 above rules that out.
  EXPECT_LT(servidor.indexOf("INCLUIRPARTE=Nref"), servidor.indexOf("INCLUIRITEM"));
}

TEST(TX2NFeNativo, WithoutTheReformNoReferencedItemAndEmptyObservationsAreDropped) {
  Fonte f = devolucao();
  f.reforma = 0;
  // A text of a single blank counts as empty, so this third observation leaves the count at two.
  f.obs[1].push_back({c("xCampo_Z05", "ValorContainer"), c("xTexto_Z06", " "), c("k", "1")});
  const QString t = nativoTexto(f, 1);
  EXPECT_FALSE(t.contains("VC02"));
  EXPECT_EQ(t.count("INCLUIRPARTE=OBSCONT"), 2);
  // The returned item's key is no longer recorded first: the reference query writes it.
  EXPECT_EQ(t.count("INCLUIRPARTE=Nref"), 3);
}

TEST(TX2NFeNativo, KeyThirtyThreeIsEmptiedAlsoWhenAReferenceQueryFails) {
  Fonte f = devolucao();
  f.falhaReferencia = true;
  EXPECT_THROW(nativoTexto(f, 1), Exception);
  EXPECT_TRUE(f.chaves33.empty());
  // At least two clearings show that the list is emptied again on the failing path and not just
  // once per run.
  EXPECT_GE(f.limpezas33, 2);
}

TEST(TX2NFeNativo, PaymentRulesAndTheirDates) {
  // 46000 is 2025-12-09 and 46200 is 2026-06-27, on either side of the workstation's 2026-03-10,
  // which stays the same in all the cases.
  const TDateTime depois = 46000.0, antes = 46200.0;  // the note's date before and after today
  struct Caso {
    const char* nome;
    bool cartao;
    const char* tipo;
    const char* segundo;  // a second row's code, or none
    TDateTime vigencia, servidor;
    // The expected outcome. On a refusal the loop moves on before b25c and yb are compared, so
    // their values in those rows have no effect.
    bool recusa, b25c, yb;
  } casos[] = {
      {"card, note in force: YB", true, "03", nullptr, depois, kHoje, false, true, true},
      {"card, note ahead of the workstation: no YB", true, "03", nullptr, antes, kHoje, false, true, false},
      {"card 17 before the note is refused", true, "17", nullptr, antes, kHoje, true, true, false},
      {"general 17 before the note is refused", false, "17", nullptr, antes, 46300.0, true, false, false},
      {"general 15 passes", false, "15", nullptr, antes, 46300.0, false, true, true},
      {"general 20 passes", false, "20", nullptr, antes, 46300.0, false, true, true},
      {"only the first row is looked at", false, "01", "18", antes, 46300.0, false, true, true},
      // The server's date decides the flag without a card, the workstation's the refusal.
      {"server behind the note: the flag goes", false, "01", nullptr, depois, 45900.0, false, false, false},
      {"note not after 2021-01-01: the flag goes", false, "01", nullptr, 44197.0, kHoje, false, false, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Fonte f;
    f.vigencia = k.vigencia;
    f.servidor = k.servidor;
    f.doc[1] = {documento(1, "1", "1")};
    TLinhas linhas = {{c("TPAG_YA02", k.tipo), c("VPAG_YA03", "10.00"), c("k", "1")}};
    // The second row carries code 18, which would be refused at this date if it came first; the
    // case passes because the check stops at the first row.
    if (k.segundo) linhas.push_back({c("TPAG_YA02", k.segundo), c("VPAG_YA03", "5.00"), c("k", "1")});
    (k.cartao ? f.cartao : f.geral)[1] = linhas;
    // The payment step works on a list that already holds the header lines and may take the flag
    // out of it, so the flag has to be there beforehand.
    QStringList lista = {QStringLiteral("indIntermed_B25c=1")};
    bool abortou = false;
    // Only EAbort counts as a refusal; any other exception leaves the loop and fails the test.
    try {
      nativo::gerarPagamentosNFe(lista, 1, f);
    } catch (const EAbort&) {
      abortou = true;
    }
    EXPECT_EQ(abortou, k.recusa);
    // A refusal sends the note back through setarDigitacao exactly once, and a payment that passes
    // never does.
    EXPECT_EQ(f.digitacao.size(), k.recusa ? 1u : 0u);
    if (k.recusa) {
      // Guards the back() calls below, which are undefined on an empty vector. A failed ASSERT
      // leaves the whole test, so later cases would not run.
      ASSERT_FALSE(f.linhasLog.empty());
      EXPECT_TRUE(f.linhasLog.back().second);
      // The date goes through DateToStr, as its format may vary with the settings, and the
      // environment's name is the one ambiente() returns.
      EXPECT_EQ(f.linhasLog.back().first,
                QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do "
                               "dia ") +
                    DateToStr(k.vigencia) + QStringLiteral(" para o ambiente de Homologação."));
      continue;
    }
    // On a QStringList contains() matches a whole line, not a part of one.
    EXPECT_EQ(lista.contains("indIntermed_B25c=1"), k.b25c);
    EXPECT_EQ(lista.contains("INCLUIRPARTE=YB"), k.yb);
    // Joined first, because the order of neighbouring lines cannot be checked line by line.
    if (k.yb) EXPECT_TRUE(lista.join('\n').contains("CNPJ_YB02=99888777000166\nidCadIntTran_YB03=LOJA1\nSALVARPARTE=YB"));
  }

  // The server's builder takes one date for both: with the server behind the note and the
  // workstation past it, it keeps the flag that this builder removes.
  Fonte f;
  f.vigencia = depois;
  // The server's 45900 lies before the note's 46000, while the workstation's 46091 lies after it,
  // so the two dates give opposite answers.
  f.servidor = 45900.0;
  f.geral[1] = {{c("TPAG_YA02", "01"), c("VPAG_YA03", "10.00"), c("k", "1")}};
  QStringList servidor = {QStringLiteral("indIntermed_B25c=1")}, nativa = servidor;
  gerarPagamentoNFe(servidor, 1, f);
  nativo::gerarPagamentosNFe(nativa, 1, f);
  EXPECT_TRUE(servidor.contains("indIntermed_B25c=1"));
  EXPECT_FALSE(nativa.contains("indIntermed_B25c=1"));
}

TEST(TX2NFeNativo, ItemSubGroupsInTheirOrderAndRefusals) {
  Fonte f;
  f.doc[1] = {documento(1, "1", nullptr)};
  // Two items with different sub-groups show that rows stay with their own item: the fuel origins
  // belong to 11 and the batch to 12.
  f.its[1] = {item(1, 11), item(2, 12)};
  // The number shows up twice in the expected text, as a plain line of the item and again inside
  // detExport, while the null chNFe_I54 yields no line.
  f.expItem[11] = {{c("nDraw_I51", "20269999999"), c("nRE_I53", "000000000012"), n("chNFe_I54"), c("k", "11")}};
  f.draw[11] = QStringLiteral("20269999999");
  // Two rows give two LA18 groups in row order, with shares of 60 and 40 percent.
  f.combs[11] = {{c("indImport_LA19", "0"), c("cUFOrig_LA20", "35"), c("pOrig_LA21", "60.0000"), c("k", "11")},
                 {c("indImport_LA19", "1"), c("cUFOrig_LA20", "41"), c("pOrig_LA21", "40.0000"), c("k", "11")}};
  f.rastros[12] = {{c("nLote_I81", "L1"), c("qLote_I82", "1.000"), c("dFab_I83", "2026-01-01"), c("dVal_I84", "2027-01-01"), c("k", "12")}};
  EXPECT_EQ(nativoTexto(f, 1),
            kCab + QStringLiteral(
                       "INCLUIRITEM\nnItem_H02=1\ncProd_I02=P1\nnDraw_I51=20269999999\nnRE_I53=000000000012\n"
                       "INCLUIRPARTE=detExport\nnDraw_I51=20269999999\nSALVARPARTE=detExport\n"
                       "INCLUIRPARTE=LA18\nindImport_LA19=0\ncUFOrig_LA20=35\npOrig_LA21=60.0000\nSALVARPARTE=LA18\n"
                       "INCLUIRPARTE=LA18\nindImport_LA19=1\ncUFOrig_LA20=41\npOrig_LA21=40.0000\nSALVARPARTE=LA18\n"
                       "SALVARITEM\n"
                       "INCLUIRITEM\nnItem_H02=2\ncProd_I02=P1\n"
                       "INCLUIRPARTE=I80\nnLote_I81=L1\nqLote_I82=1.000\ndFab_I83=2026-01-01\ndVal_I84=2027-01-01\nSALVARPARTE=I80\n"
                       "SALVARITEM\nSALVAR"));

  // An empty source has no document row for note 9, so no access key can come from it and the
  // build must stop with the message below.
  Fonte sem;
  TNFe nfe;
  nfe.id_nota = 9;
  try {
    nativo::gerarTX2NFe(nfe, sem);
    // Records the failure without throwing by default, so the handler below does not take it for
    // the expected refusal.
    ADD_FAILURE() << "built without a key";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
  }
}

}  // namespace
