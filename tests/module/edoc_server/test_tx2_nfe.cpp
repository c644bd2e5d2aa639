// The NF-e as TX2 text: the row writer, the builder's order of groups, the payment groups
// and the refusals, over fixtures of query rows.

#include <map>

#include <gtest/gtest.h>

#include "module/edoc_control/tx2/U_GruposTX2.h"
#include "module/edoc_control/tx2/U_TX2NFe.h"

namespace {

using namespace edoc::tx2;

std::optional<QString> nulo() { return std::nullopt; }
TColuna c(const char* nome, const char* valor) { return {QString::fromUtf8(nome), QString::fromUtf8(valor)}; }
// A column whose query value is NULL, kept apart from an empty string: the row writer leaves a
// null column out altogether, while a blank value still produces a line such as "b=".
TColuna n(const char* nome) { return {QString::fromUtf8(nome), nulo()}; }

QString texto(const QStringList& l) { return l.join(QLatin1Char('\n')); }

// Today 2026-03-10; note dates as TDateTime.
constexpr TDateTime kHojeNfe = 46091.0;

// In-memory query source for gerarNFe. A test fills the maps, calls the builder and then reads
// back what it did from gravado, linhasLog, digitacao and enviouVisto. Note-level rows sit under
// the note's id and item-level rows (dis, expItem, expInd, combs, draw) under the item's
// id_item_nota, so note 2 with item 21 uses its[2] but dis[21]. A key with no entry reads as a
// query without rows, so a test sets just the groups it wants in the text.
struct Fonte : TFonteNFe {
  std::map<int, TLinhas> cab, fat, dups, exp, obs, aut, its, dis, adis, creds, expItem, expInd, combs, rastros,
      cartao, outro, yb;
  std::map<int, std::vector<TLinhas>> refs;
  std::map<int, QString> draw;
  bool pessoaFisica = false;
  QString semEstorno;
  // With these defaults the payment note counts as in force: 44300 is past the 44197 limit that
  // notaVigente applies and not later than dia, 46091. Tests move it to kHojeNfe + 1 to get a note
  // that starts tomorrow.
  TDateTime vigencia = 44300.0;  // 2021-04-14
  TDateTime dia = kHojeNfe;
  bool saida = true;
  QString caption = QStringLiteral("Produção");
  std::pair<QString, QString> mail;
  bool falhaGravar = false;
  std::map<int, QString> gravado;
  std::vector<std::pair<QString, bool>> linhasLog;
  std::vector<int> digitacao;
  std::vector<QString> enviouVisto;

  static TLinhas de(const std::map<int, TLinhas>& m, int id) {
    auto it = m.find(id);
    return it == m.end() ? TLinhas{} : it->second;
  }
  TDateTime hoje() override { return dia; }
  TDateTime vigenciaPagamento(int) override { return vigencia; }
  QString ambiente() override { return caption; }
  bool notaSaida(int) override { return saida; }
  TLinhas pagamentoCartao(int id, const QString& e) override { enviouVisto.push_back(e); return de(cartao, id); }
  TLinhas pagamentoOutro(int id, const QString& e) override { enviouVisto.push_back(e); return de(outro, id); }
  // Answers only when the indicator is "1", so a YB row left in the map stays out of the text when
  // the builder passes anything else.
  TLinhas parteYB(int id, const QString& e) override { return e == QStringLiteral("1") ? de(yb, id) : TLinhas{}; }
  void setarDigitacao(int id) override { digitacao.push_back(id); }
  void log(const QString& t, bool erro) override { linhasLog.emplace_back(t, erro); }
  TLinhas cabecalho(int id) override { return de(cab, id); }
  bool emitentePessoaFisica(int) override { return pessoaFisica; }
  QString categoriaSemEstorno(int) override { return semEstorno; }
  std::vector<TLinhas> referenciadas(int id) override { auto it = refs.find(id); return it == refs.end() ? std::vector<TLinhas>{} : it->second; }
  TLinhas fatura(int id) override { return de(fat, id); }
  TLinhas duplicatas(int id) override { return de(dups, id); }
  TLinhas exportacao(int id) override { return de(exp, id); }
  TLinhas obsCont(int id) override { return de(obs, id); }
  TLinhas autorizaXML(int id) override { return de(aut, id); }
  TLinhas itens(int id) override { return de(its, id); }
  TLinhas di(int id) override { return de(dis, id); }
  TLinhas adicoes(int id) override { return de(adis, id); }
  TLinhas creditoPresumido(int id) override { return de(creds, id); }
  TLinhas exportacaoItem(int id) override { return de(expItem, id); }
  TLinhas exportIndireta(int id) override { return de(expInd, id); }
  // No entry gives nullopt, an entry may be an empty string, and a real number opens a detExport
  // group. ItemWithoutSubGroupsIsOnlyItsFields checks that the first two write nothing.
  std::optional<QString> drawback(int id) override {
    auto it = draw.find(id);
    return it == draw.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  TLinhas origemCombustivel(int id) override { return de(combs, id); }
  TLinhas rastro(int id) override { return de(rastros, id); }
  std::pair<QString, QString> emails(int) override { return mail; }
  QString numero(int) override { return QStringLiteral("1234"); }
  void gravarTX2(int id, const QString& t) override {
    if (falhaGravar) throw Exception(QStringLiteral("ORA-01031: privilégios insuficientes"));
    gravado[id] = t;
  }
};

const char* kChave = "35260312345678000190550010000012341000012345";

// Builds the header row. Position matters: ID_A03 must stay at index 1, since other tests
// overwrite front()[1] to change the key, and id_nota must stay last because the row writer drops
// the final column. dEmi_B09 is null and so leaves no line, and infCpl_Z03 holds line breaks that
// have to come out as single spaces.
TLinha cabecalho(int id, const char* tpNF, const char* serie, const char* indIntermed) {
  TLinha l{c("versao_A02", "4.00"), c("ID_A03", (QStringLiteral("NFe") + QLatin1String(kChave)).toUtf8().constData()),
           c("serie_B07", serie), n("dEmi_B09"), c("tpNF_B11", tpNF)};
  if (indIntermed) l.push_back(c("indIntermed_b25c", indIntermed));
  l.push_back(c("infCpl_Z03", "Pedido 77\r\n  entrega   \nna doca 3"));
  l.push_back(c("id_nota", QByteArray::number(id).constData()));
  return l;
}

// The last column is not written but identifies the item: the builder uses id_item_nota, not
// nItem_H02, to ask for the item's sub-groups. item(1, "00", 21) is item number 1 of its note, and
// its import declaration is found in dis[21].
TLinha item(int nItem, const char* tag, int idItem) {
  return {c("nItem_H02", QByteArray::number(nItem).constData()), c("cProd_I02", "P1"), c("CST_N12", tag),
          n("vBCFCP_N17a"), c("id_item_nota", QByteArray::number(idItem).constData())};
}

// An outgoing sale: two items of two ICMS families, two duplicates, a card payment.
Fonte venda() {
  Fonte f;
  f.cab[1] = {cabecalho(1, "1", "1", "0")};
  f.fat[1] = {{c("nFat_Y03", "1234"), c("vOrig_Y04", "300.00"), c("vDesc_Y05", "0.00"), c("vLiq_Y06", "300.00"), c("k", "1")}};
  f.dups[1] = {{c("nDup_Y08", "001"), c("dVenc_Y09", "2026-04-10"), c("vDup_Y10", "150.00"), c("k", "1")},
               {c("nDup_Y08", "002"), c("dVenc_Y09", "2026-05-10"), c("vDup_Y10", "150.00"), c("k", "1")}};
  f.aut[1] = {{c("CNPJ_GA02", "11222333000181"), n("CPF_GA03"), c("k", "1")}};
  f.its[1] = {item(1, "00", 11), item(2, "60", 12)};
  f.cartao[1] = {{c("TPAG_YA02", "03"), c("VPAG_YA03", "300.00"), c("TBAND_YA06", "02"), c("CAUT_YA07", "A1B2"), c("k", "1")}};
  f.mail = {QStringLiteral("cliente@exemplo.com.br"), QString()};
  return f;
}

TEST(TX2RowWriter, WritesEveryNonNullColumnButTheLastOnOneLine) {
  // The final column is dropped by position, whatever its name, so a one-column row and an empty
  // row both give no text. A blank value is trimmed but still written, as "b=", and " x \r\n y\n"
  // becomes "x y", because a line break inside a value would split the field over two lines.
  struct Caso { TLinha linha; QString esperado; } casos[] = {
      {{c("a", "1"), c("k", "9")}, "a=1"},
      {{n("a"), c("b", " "), c("k", "9")}, "b="},
      {{c("a", " x \r\n y\n"), c("k", "9")}, "a=x y"},
      {{c("k", "9")}, ""},
      {{}, ""},
  };
  for (const Caso& caso : casos) {
    QStringList l;
    adicionarTags(l, caso.linha);
    EXPECT_EQ(texto(l), caso.esperado);
  }
}

TEST(TX2Lot, JoinsDocumentsWithCrLf) {
  EXPECT_EQ(textoLote({{"INCLUIR", "a=1", "SALVAR"}, {"INCLUIR", "SALVAR"}}),
            QStringLiteral("INCLUIR\r\na=1\r\nSALVAR\r\nINCLUIR\r\nSALVAR"));
}

// Two duplicates give two more INCLUIRCOBRANCA blocks after the invoice's own, three in total. The
// nulls in the fixture (dEmi_B09, CPF_GA03, vBCFCP_N17a) have no line, and no YB group appears
// with indIntermed at 0. The expected text also pins the e-mail lines after the payment and before
// SALVAR.
TEST(TX2NFe, OutgoingSaleGolden) {
  Fonte f = venda();
  TNFeTX2 nfe{1, {}, {}};
  gerarNFe(nfe, f);
  EXPECT_EQ(nfe.chave_acesso, QLatin1String(kChave));
  EXPECT_EQ(texto(nfe.NFe), QStringLiteral(
      "INCLUIR\nversao_A02=4.00\nID_A03=NFe35260312345678000190550010000012341000012345\nserie_B07=1\n"
      "tpNF_B11=1\nindIntermed_b25c=0\ninfCpl_Z03=Pedido 77 entrega na doca 3\n"
      "INCLUIRCOBRANCA\nnFat_Y03=1234\nvOrig_Y04=300.00\nvDesc_Y05=0.00\nvLiq_Y06=300.00\nSALVARCOBRANCA\n"
      "INCLUIRCOBRANCA\nnDup_Y08=001\ndVenc_Y09=2026-04-10\nvDup_Y10=150.00\nSALVARCOBRANCA\n"
      "INCLUIRCOBRANCA\nnDup_Y08=002\ndVenc_Y09=2026-05-10\nvDup_Y10=150.00\nSALVARCOBRANCA\n"
      "INCLUIRPARTE=AUTXML\nCNPJ_GA02=11222333000181\nSALVARPARTE=AUTXML\n"
      "INCLUIRITEM\nnItem_H02=1\ncProd_I02=P1\nCST_N12=00\nSALVARITEM\n"
      "INCLUIRITEM\nnItem_H02=2\ncProd_I02=P1\nCST_N12=60\nSALVARITEM\n"
      "INCLUIRPARTE=YA\nTPAG_YA02=03\nVPAG_YA03=300.00\nTBAND_YA06=02\nCAUT_YA07=A1B2\nSALVARPARTE=YA\n"
      "EmailDestinatario=cliente@exemplo.com.br\nAssunto=NOTA FISCAL ELETRÔNICA : 1234\n"
      "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica \nAnexaPDF=1\nSALVAR"));
  EXPECT_EQ(f.gravado[1], nfe.NFe.join(QStringLiteral("\r\n")));
}

// Groups nest here: both ADI blocks open and close inside DI, which itself closes before
// SALVARITEM. The first addition has a null vDescDI_I29 and loses that line, the second writes
// 5.00. With fat and mail empty, neither billing nor e-mail lines are produced, and the payment
// comes from the non-card query.
TEST(TX2NFe, IncomingImportWithDeclarationAndTwoAdditionsGolden) {
  Fonte f;
  f.cab[2] = {cabecalho(2, "0", "1", nullptr)};
  f.its[2] = {item(1, "00", 21)};
  f.dis[21] = {{c("nDI_I19", "2612345678"), c("dDI_I20", "2026-02-01"), c("UFDesemb_I22", "SP"), n("ufTerceiro_I23e"), c("k", "21")}};
  f.adis[21] = {{c("nAdicao_I26", "1"), c("nSeqAdic_I27", "1"), c("cFabricante_I28", "FAB"), n("vDescDI_I29"), c("k", "21")},
                {c("nAdicao_I26", "2"), c("nSeqAdic_I27", "2"), c("cFabricante_I28", "FAB"), c("vDescDI_I29", "5.00"), c("k", "21")}};
  f.outro[2] = {{c("TPAG_YA02", "99"), c("VPAG_YA03", "10.00"), c("k", "2")}};
  f.saida = false;
  TNFeTX2 nfe{2, {}, {}};
  gerarNFe(nfe, f);
  EXPECT_EQ(texto(nfe.NFe), QStringLiteral(
      "INCLUIR\nversao_A02=4.00\nID_A03=NFe35260312345678000190550010000012341000012345\nserie_B07=1\n"
      "tpNF_B11=0\ninfCpl_Z03=Pedido 77 entrega na doca 3\n"
      "INCLUIRITEM\nnItem_H02=1\ncProd_I02=P1\nCST_N12=00\n"
      "INCLUIRPARTE=DI\nnDI_I19=2612345678\ndDI_I20=2026-02-01\nUFDesemb_I22=SP\n"
      "INCLUIRPARTE=ADI\nnAdicao_I26=1\nnSeqAdic_I27=1\ncFabricante_I28=FAB\nSALVARPARTE=ADI\n"
      "INCLUIRPARTE=ADI\nnAdicao_I26=2\nnSeqAdic_I27=2\ncFabricante_I28=FAB\nvDescDI_I29=5.00\nSALVARPARTE=ADI\n"
      "SALVARPARTE=DI\nSALVARITEM\n"
      "INCLUIRPARTE=YA\nTPAG_YA02=99\nVPAG_YA03=10.00\nSALVARPARTE=YA\nSALVAR"));
  EXPECT_EQ(f.linhasLog.front().first, QStringLiteral("Validando Categoria da Nota de Entrada"));
  EXPECT_EQ(f.linhasLog.back().first, QStringLiteral("Categoria da Nota de Entrada Validada!!"));
}

// Empty reference sets write no Nref group, so the three sets give one block. Of the two export
// rows the first alone is used: SP appears and PR does not. The drawback number is written twice,
// once loose among the item's fields and once inside detExport, where the indirect export record
// is nested.
TEST(TX2NFe, ReturnReferencesAndExportWithDrawbackGolden) {
  Fonte f;
  f.cab[3] = {cabecalho(3, "1", "1", nullptr)};
  f.refs[3] = {{}, {}, {{n("refNFe_B13"), c("refNFe_BA02", "35260111111111000111550010000000011000000010"), c("k", "3")}}};
  f.exp[3] = {{c("UFSaidaPais_ZA02", "SP"), c("xLocExporta_ZA03", "SANTOS"), n("UFEmbarq_ZA02"), c("k", "3")},
              {c("UFSaidaPais_ZA02", "PR"), c("k", "3")}};
  f.obs[3] = {{c("xCampo_Z05", "Filial"), c("xTexto_Z06", "01"), c("k", "3")}};
  f.its[3] = {item(1, "41", 31)};
  f.expItem[31] = {{c("nDraw_I51", "20269999999"), c("k", "31")}};
  f.expInd[31] = {{c("nRE_I53", "000000000012"), c("chNFe_I54", kChave), c("qExport_I55", "5.0000"), c("k", "31")}};
  f.draw[31] = QStringLiteral("20269999999");
  f.combs[31] = {{c("indImport_LA19", "0"), c("cUFOrig_LA20", "35"), c("pOrig_LA21", "100.0000"), c("k", "31")}};
  TNFeTX2 nfe{3, {}, {}};
  gerarNFe(nfe, f);
  EXPECT_EQ(texto(nfe.NFe), QStringLiteral(
      "INCLUIR\nversao_A02=4.00\nID_A03=NFe35260312345678000190550010000012341000012345\nserie_B07=1\n"
      "tpNF_B11=1\ninfCpl_Z03=Pedido 77 entrega na doca 3\n"
      "INCLUIRPARTE=Nref\nrefNFe_BA02=35260111111111000111550010000000011000000010\nSALVARPARTE=Nref\n"
      "UFSaidaPais_ZA02=SP\nxLocExporta_ZA03=SANTOS\nxCampo_Z05=Filial\nxTexto_Z06=01\n"
      "INCLUIRITEM\nnItem_H02=1\ncProd_I02=P1\nCST_N12=41\nnDraw_I51=20269999999\n"
      "INCLUIRPARTE=detExport\nnDraw_I51=20269999999\nINCLUIRPARTE=ExportInd\nnRE_I53=000000000012\n"
      "chNFe_I54=35260312345678000190550010000012341000012345\nqExport_I55=5.0000\nSALVARPARTE=ExportInd\n"
      "SALVARPARTE=detExport\n"
      "INCLUIRPARTE=LA18\nindImport_LA19=0\ncUFOrig_LA20=35\npOrig_LA21=100.0000\nSALVARPARTE=LA18\n"
      "SALVARITEM\nSALVAR"));
}

TEST(TX2NFe, ItemWithoutSubGroupsIsOnlyItsFields) {
  QStringList l;
  gerarExportacaoItem(l, {}, std::nullopt);
  gerarExportacaoItem(l, {}, QString());
  EXPECT_TRUE(l.isEmpty());
  gerarExportacaoItem(l, {}, QStringLiteral("77"));
  EXPECT_EQ(texto(l), QStringLiteral("INCLUIRPARTE=detExport\nnDraw_I51=77\nSALVARPARTE=detExport"));
}

TEST(TX2NFe, BillingNeedsTheInvoiceRow) {
  Fonte f = venda();
  // The duplicates stay in the fixture, so the missing group shows that the billing block hangs on
  // the invoice row and not on the instalments.
  f.fat.clear();
  TNFeTX2 nfe{1, {}, {}};
  gerarNFe(nfe, f);
  EXPECT_FALSE(nfe.NFe.contains(QStringLiteral("INCLUIRCOBRANCA")));
}

// Every case starts from a fresh venda() that muda then changes, so the cases do not affect one
// another. A key of blanks and a missing header end in the same message. The category case leaves
// saida at true and sets the header's tpNF_B11 to 0, so that refusal does not rest on notaSaida.
// After a refusal gravado must be empty, which means the checks have to come before the store.
TEST(TX2NFe, Refusals) {
  struct Caso {
    const char* nome;
    void (*muda)(Fonte&);
    QString mensagem;
  } casos[] = {
      {"chave em branco", [](Fonte& f) { f.cab[1].front()[1] = c("ID_A03", "NFe   "); },
       "Atenção! A Chave de acesso não foi gerada corretamente!"},
      {"sem cabeçalho", [](Fonte& f) { f.cab.clear(); }, "Atenção! A Chave de acesso não foi gerada corretamente!"},
      {"categoria sem estorno", [](Fonte& f) { f.cab[1] = {cabecalho(1, "0", "1", nullptr)}; f.semEstorno = "12-COMPRA"; },
       "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na "
       "Categoria da Nota!\rCategoria de Entrada: 12-COMPRA"},
      {"série 919 pessoa física", [](Fonte& f) { f.pessoaFisica = true; f.cab[1] = {cabecalho(1, "1", "919", nullptr)}; },
       "Atenção! Série 919 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"},
      {"série 970 pessoa física", [](Fonte& f) { f.pessoaFisica = true; f.cab[1] = {cabecalho(1, "1", "970", nullptr)}; },
       "Atenção! Série 970 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"},
  };
  for (const Caso& caso : casos) {
    Fonte f = venda();
    caso.muda(f);
    TNFeTX2 nfe{1, {}, {}};
    try {
      gerarNFe(nfe, f);
      ADD_FAILURE() << caso.nome;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), caso.mensagem) << caso.nome;
    }
    EXPECT_TRUE(f.gravado.empty()) << caso.nome;
  }
}

TEST(TX2NFe, SeriesOfNaturalPersonIssuer) {
  // Both ends are inclusive: 920 and 969 pass, 919 and 970 do not. The range binds natural persons
  // alone, so 1 and 999 pass for a company.
  struct Caso { int serie; bool pf; bool passa; } casos[] = {
      {919, true, false}, {920, true, true}, {969, true, true}, {970, true, false}, {1, false, true}, {999, false, true}};
  for (const Caso& caso : casos) {
    bool passou = true;
    try { validarSerieEmitentePessoaFisica(caso.serie, caso.pf); } catch (const Exception&) { passou = false; }
    EXPECT_EQ(passou, caso.passa) << caso.serie;
  }
}

TEST(TX2Payment, NewPaymentCodeBeforeTheNoteSetsBackToDigitacao) {
  Fonte f = venda();
  f.vigencia = kHojeNfe + 1;  // in force tomorrow
  f.cartao[1].front()[0] = c("TPAG_YA02", "17");
  TNFeTX2 nfe{1, {}, {}};
  // The refusal ends in EAbort and its reason is found in the log line. The note must also be set
  // back exactly once, under its own id, and nothing may be stored.
  EXPECT_THROW(gerarNFe(nfe, f), EAbort);
  ASSERT_EQ(f.digitacao, std::vector<int>{1});
  EXPECT_TRUE(f.linhasLog.back().second);
  EXPECT_TRUE(f.linhasLog.back().first.startsWith(
      QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia ")));
  EXPECT_TRUE(f.linhasLog.back().first.endsWith(QStringLiteral(" para o ambiente de Produção.")));
  EXPECT_TRUE(f.gravado.empty());
}

// One row per rule: fixture change -> what the payment groups write.
TEST(TX2Payment, Rules) {
  const TLinha ybRow{c("CNPJ_YB02", "99888777000166"), c("idCadIntTran_YB03", "LOJA"), c("k", "0")};
  struct Caso {
    const char* nome;
    bool cartao;
    const char* intermed;  // indIntermed_B25c line already in the text
    TDateTime vigencia;
    bool saida;
    const char* tipo;
    // ya and yb say whether each group is written; intermedFica says whether the indicator line
    // survives. Take a non-card payment with the note starting tomorrow: the query is handed "0"
    // although the text says "1", YA is written, YB is not, and the indicator line is removed. A
    // card payment on the same date keeps the line and hands on "1", but still has no YB.
    bool ya, yb, intermedFica;
    const char* enviou;
  } casos[] = {
      {"cartão, nota em vigor, intermediador", true, "1", kHojeNfe, true, "03", true, true, true, "1"},
      {"cartão, nota amanhã: sem YB", true, "1", kHojeNfe + 1, true, "03", true, false, true, "1"},
      {"cartão, entrada: sem YB", true, "1", kHojeNfe, false, "03", true, false, true, "1"},
      {"cartão, sem intermediador", true, "0", kHojeNfe, true, "03", true, false, true, "0"},
      {"outro, nota em vigor", false, "1", kHojeNfe, true, "01", true, true, true, "1"},
      {"outro, nota amanhã: perde indicador", false, "1", kHojeNfe + 1, true, "01", true, false, false, "0"},
      {"outro, nota antes de 2021: perde indicador", false, "1", 44000.0, true, "01", true, false, false, "0"},
      {"código 16 no dia da nota passa", false, "0", kHojeNfe, true, "16", true, false, true, "0"},
      {"código 19 na véspera recusado", false, "0", kHojeNfe + 1, true, "19", false, false, false, "0"},
      {"código 20 antes da nota passa", false, "0", kHojeNfe + 1, true, "20", true, false, false, "0"},
  };
  for (const Caso& caso : casos) {
    Fonte f;
    f.vigencia = caso.vigencia;
    f.saida = caso.saida;
    const TLinha ya{c("TPAG_YA02", caso.tipo), c("k", "5")};
    (caso.cartao ? f.cartao : f.outro)[5] = {ya};
    f.yb[5] = {ybRow};
    // gerarPagamentoNFe takes the indicator from the text built so far, not from the source, so
    // the header must already be in the list when it is called.
    QStringList l{QStringLiteral("indIntermed_B25c=") + QLatin1String(caso.intermed)};
    try {
      gerarPagamentoNFe(l, 5, f);
    } catch (const EAbort&) {
    }
    EXPECT_EQ(l.contains(QStringLiteral("INCLUIRPARTE=YA")), caso.ya) << caso.nome;
    EXPECT_EQ(l.contains(QStringLiteral("INCLUIRPARTE=YB")), caso.yb) << caso.nome;
    // The second condition covers the refused code 19: the abort comes before the indicator is
    // removed, so the line is still first although intermedFica is false.
    EXPECT_EQ(l.first().startsWith(QStringLiteral("indIntermed")), caso.intermedFica || !caso.ya) << caso.nome;
    EXPECT_EQ(f.enviouVisto.back(), QLatin1String(caso.enviou)) << caso.nome;
  }
}

TEST(TX2Groups, CardBrands) {
  // HIPER and HIPERCARD have different codes, so matching by prefix could return the wrong one.
  // "mastercard" shows that lower case is accepted, and a name without its own code, or no name,
  // falls back to 99.
  struct Caso { const char* nome; const char* codigo; } casos[] = {
      {"VISA", "01"}, {"mastercard", "02"}, {"American Express", "03"}, {"ELO", "06"}, {"HIPER", "17"},
      {"HIPERCARD", "07"}, {"TICKET", "27"}, {"BANRICOMPRAS", "99"}, {"", "99"}};
  for (const Caso& caso : casos) EXPECT_EQ(codigoBandeira(QString::fromUtf8(caso.nome)), QLatin1String(caso.codigo)) << caso.nome;
}

TEST(TX2Groups, TechnicalNoteInForce) {
  // Two conditions hold together: the date must not be later than today and must be later than
  // 44197.0, which is 2021-01-01. So 44197.0 itself fails although it lies in the past, while
  // 44198.0 passes.
  struct Caso { TDateTime vigencia; bool vigente; } casos[] = {
      {kHojeNfe + 1, false}, {kHojeNfe, true}, {kHojeNfe - 1, true}, {44197.0, false}, {44198.0, true}};
  for (const Caso& caso : casos) EXPECT_EQ(notaVigente(caso.vigencia, kHojeNfe), caso.vigente) << caso.vigencia;
}

TEST(TX2Groups, CsrtHash) {
  // SHA-1 of "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO" + key, Base64 (the authority's worked example).
  EXPECT_EQ(hashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"),
                     QStringLiteral("41180678393592000146558900000006041028190697")),
            QStringLiteral("aWv6LeEM4X6u4+qBI2OYZ8grigw="));
  EXPECT_TRUE(hashCSRT(QString(), QLatin1String(kChave)).isEmpty());
}

TEST(TX2NFe, TwoNFeInOneLotAndAFailingStore) {
  Fonte f = venda();
  f.cab[2] = f.cab[1];
  f.cab[2].front()[1] = c("ID_A03", "NFe35260312345678000190550010000012351000012340");
  TNFeTX2 a{1, {}, {}}, b{2, {}, {}};
  gerarNFe(a, f);
  gerarNFe(b, f);
  EXPECT_NE(a.chave_acesso, b.chave_acesso);
  EXPECT_NE(hashCSRT(QStringLiteral("X"), a.chave_acesso), hashCSRT(QStringLiteral("X"), b.chave_acesso));
  const QString lote = textoLote({a.NFe, b.NFe});
  // The CR LF in the pattern keeps INCLUIRITEM, INCLUIRPARTE and INCLUIRCOBRANCA out of the count,
  // leaving one opening line per document.
  EXPECT_EQ(lote.count(QStringLiteral("INCLUIR\r\n")), 2);
  f.falhaGravar = true;
  // A failing store is not fatal: gerarNFe must return normally and report it as an error line. An
  // exception escaping here would fail the test.
  gerarNFe(a, f);
  EXPECT_TRUE(f.linhasLog.back().second);
  EXPECT_EQ(f.linhasLog.back().first,
            QStringLiteral("Atenção! O TX2 da NFe não foi gravado: ORA-01031: privilégios insuficientes"));
}

}  // namespace
