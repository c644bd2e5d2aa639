// The tax routines of the incoming-invoice line editors against the engine: situation codes,
// CFOP and credits, the looks of the edits, relief, DIFAL and the URL encoding.
#include "module/entry/test_entry_support.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"

using namespace entrytest;

namespace {

// Background an unlocked value edit is expected to take; kLiberado compares it exactly, so a shade
// changed in the routines fails these tests.
constexpr TColor kAmarelo = TColor(0xAEFFFF);
constexpr TColor kCinza = TColor(0x808080);

class FuncoesNotaEntradaTest : public ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    // The rows are picked so that each branch has a code: tax types 1, 2, 3 and 9, a deferred ICMS
    // code (051), zero-rated IPI 01 and PIS/Cofins 73, and exit codes (operacao 'S') that an entry
    // must refuse. Only PIS/Cofins 70 is barred to natural persons. ICMS 999 and IPI 77 are left
    // out on purpose: the tests use them as unregistered codes, so adding them here would break
    // those cases.
    for (const char* sql : {
             "insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, ressarcimento_st) values (1, 'Compra', 0)",
             "insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, ressarcimento_st) values (2, 'Ressarcimento ST', 1)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, codigo_tipo_tributacao, diferimento) values ('000', 'Tributada', 1, 0)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, codigo_tipo_tributacao, diferimento) values ('051', 'Diferida', 1, 1)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, codigo_tipo_tributacao, diferimento) values ('040', 'Isenta', 2, 0)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, codigo_tipo_tributacao, diferimento) values ('090', 'Outras', 9, 0)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero) values ('00', 'Tributada', 'E', 1, 0)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero) values ('01', 'Aliquota zero', 'E', 1, 1)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero) values ('02', 'Isenta', 'E', 2, 0)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero) values ('50', 'Saida', 'S', 1, 0)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero, permite_pessoa_fisica) values ('50', 'Credito', 'E', 1, 0, 1)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero, permite_pessoa_fisica) values ('73', 'Aliquota zero', 'E', 1, 1, 1)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero, permite_pessoa_fisica) values ('70', 'Sem credito', 'E', 2, 0, 0)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero, permite_pessoa_fisica) values ('60', 'Presumido', 'E', 3, 0, 1)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero, permite_pessoa_fisica) values ('98', 'Outras', 'E', 9, 0, 1)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, descricao, operacao, codigo_tipo_tributacao, tributado_aliquota_zero, permite_pessoa_fisica) values ('01', 'Saida', 'S', 1, 0, 1)",
         })
      Exec(sql);
  }
  // Returns the texts of the boxes shown since the last call, in order, and empties the list. Call
  // it after each step under test: a box left unread would show up in the next comparison.
  QStringList Caixas() {
    QStringList r;
    for (const auto& b : boxes.shown) r << b.text;
    boxes.shown.clear();
    return r;
  }
};

// The four properties that tell a released value edit from a blocked one, gathered so that a
// single comparison covers them.
struct Aparencia {
  TColor cor, fonte;
  bool habilitado, somenteLeitura;
};

// Takes a snapshot of the edit's present state; later changes to the edit do not reach it.
Aparencia De(TCustomEdit& e) { return {e.Color(), e.Font()->Color(), e.Enabled(), e.ReadOnly()}; }

const Aparencia kLiberado{kAmarelo, clBlack, true, false};
// A blocked edit stays enabled and is closed by read-only alone, so habilitado is true here as
// well.
const Aparencia kBloqueado{clBtnFace, kCinza, true, true};

// All four properties must agree; one differing colour or flag makes the looks unequal.
bool operator==(const Aparencia& a, const Aparencia& b) {
  return a.cor == b.cor && a.fonte == b.fonte && a.habilitado == b.habilitado && a.somenteLeitura == b.somenteLeitura;
}

}  // namespace

// Runs each table row through ValidaSituacaoTributariaICMS with new controls, then checks the
// return value, the box shown and the state left on the rate, the value and the release check box.
TEST_F(FuncoesNotaEntradaTest, IcmsChecksRatesAndSetsTheLooksOfItsEdits) {
  // The first columns are the arguments of the call; resultado, caixa and the two flags are what
  // it must leave behind. An empty caixa means that no box may appear.
  struct Caso {
    const char* cst;
    bool valida;
    const char *aliquota, *valor;
    double transferencia, regime;
    const char* categoria;
    bool resultado;
    const char* caixa;
    bool aliquotaHabilitada, caixaHabilitada;
  };
  const char* semAliquota = "A alíquota de ICMS deve ser maior que zero. Por favor verifique!";
  const char* semValor = "O valor de ICMS deve ser maior que zero. Por favor verifique!";
  // Taxed codes need a rate and then a value above zero, unless the code is deferred or the
  // category refunds ST. For 040 the valida argument matters: with it the rate stays open while
  // the release box is closed, but a transferencia of 1 closes the rate again. Code 090 opens
  // everything when either transferencia or regime is 1, and closes everything when both are 0.
  const Caso casos[] = {
      {"000", true, "12", "120", 0, 0, "1", true, "", true, true},
      {"000", true, "0", "0", 0, 0, "1", false, semAliquota, true, true},  // the value test is skipped
      {"000", true, "12", "0", 0, 0, "1", false, semValor, true, true},
      {"051", true, "12", "0", 0, 0, "1", true, "", true, true},         // deferred: no value needed
      {"000", true, "0", "0", 0, 0, "2", true, "", true, true},          // ST refund skips both checks
      {"000", true, "0", "0", 0, 0, "x", false, semAliquota, true, true}, // a key that is no number
      {"040", false, "7", "7", 0, 0, "1", true, "", false, false},
      {"040", true, "7", "7", 0, 0, "1", true, "", true, false},
      {"040", true, "7", "7", 1, 0, "1", true, "", false, false},
      {"090", false, "7", "7", 0, 1, "1", true, "", true, true},         // special regime
      {"090", false, "7", "7", 1, 0, "1", true, "", true, true},         // ICMS transfer
      {"090", false, "7", "7", 0, 0, "1", true, "", false, false},
      {"999", true, "7", "7", 0, 0, "1", false, "Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!", true, true},
  };
  for (const Caso& c : casos) {
    // New controls for each row, so that no colour, text or tick left by the previous case can
    // satisfy this one.
    TEdit aliquota, valor;
    TDBCheckBox liberado;
    aliquota.SetText(c.aliquota);
    valor.SetText(c.valor);
    // Ticked beforehand, so a box found unticked afterwards was cleared by the routine.
    liberado.SetChecked(true);
    EXPECT_EQ(ValidaSituacaoTributariaICMS(c.cst, c.valida, aliquota, c.transferencia, valor, &liberado, c.categoria,
                                           c.regime),
              c.resultado)
        << c.cst;
    // Reading the boxes also empties the list, which keeps each row's messages apart.
    EXPECT_EQ(Caixas(), *c.caixa ? QStringList{c.caixa} : QStringList{}) << c.cst;
    // An unregistered code must leave the value edit enabled and writable. The colours in the
    // expected look are read from the edit itself, so the comparison turns on those two flags. The
    // checks further down describe registered codes and are skipped.
    if (QString(c.cst) == "999") {
      EXPECT_TRUE(De(valor) == (Aparencia{valor.Color(), valor.Font()->Color(), true, false})) << "untouched";
      continue;
    }
    EXPECT_EQ(aliquota.Enabled(), c.aliquotaHabilitada) << c.cst << c.valida;
    // A closed rate also loses its figures: the rows that get here start with 7 in both edits, so
    // the two zeros come from the routine.
    if (!c.aliquotaHabilitada) {
      EXPECT_EQ(aliquota.Color(), clMenu);
      EXPECT_EQ(aliquota.Text(), "0");
      EXPECT_EQ(valor.Text(), "0");
    } else {
      EXPECT_EQ(aliquota.Color(), clWindow);
    }
    // The release box is either enabled and still ticked or disabled and unticked. The value edit
    // follows it and not the rate: for 040 with valida true the rate is open while the value is
    // blocked.
    EXPECT_EQ(liberado.Enabled(), c.caixaHabilitada) << c.cst;
    EXPECT_EQ(liberado.Checked(), c.caixaHabilitada) << c.cst;
    EXPECT_TRUE(De(valor) == (c.caixaHabilitada ? kLiberado : kBloqueado)) << c.cst << c.transferencia;
  }
}

// Covers the two sibling validators with a table each. Both sort codes by tax type as the ICMS one
// does, but they also refuse codes registered for exit operations.
TEST_F(FuncoesNotaEntradaTest, IpiAndPisCofinsByTaxType) {
  struct CasoIpi {
    const char* cst;
    bool valida;
    const char *aliquota, *valor;
    bool resultado;
    const char* caixa;
    bool aplicavel, caixaHabilitada;
  };
  // Code 01 shows what valida changes on a zero-rated code: without it the rate is closed, with it
  // the rate stays open and 0 is accepted. In both cases the value can still be released. Code 50
  // exists but belongs to exits, while 77 is not registered, hence the two different messages.
  const CasoIpi ipi[] = {
      {"00", true, "10", "5", true, "", true, true},
      {"00", true, "0", "5", false, "A alíquota de IPI deve ser maior que zero. Por favor verifique!", true, true},
      {"00", true, "10", "0", false, "O valor de IPI deve ser maior que zero. Por favor verifique!", true, true},
      {"01", false, "10", "5", true, "", false, true},  // zero-rated
      {"01", true, "0", "0", true, "", true, true},
      {"02", false, "10", "5", true, "", false, false},
      {"50", true, "10", "5", false, "Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!", true, true},
      {"77", true, "10", "5", false, "Código Situação Tributária de IPI não cadastrado. Por Favor verifique!", true, true},
  };
  for (const CasoIpi& c : ipi) {
    TEdit aliquota, valor;
    TDBCheckBox liberado;
    aliquota.SetText(c.aliquota);
    valor.SetText(c.valor);
    liberado.SetChecked(true);
    EXPECT_EQ(ValidaSituacaoTributariaIPI(c.cst, c.valida, aliquota, valor, &liberado), c.resultado) << c.cst;
    EXPECT_EQ(Caixas(), *c.caixa ? QStringList{c.caixa} : QStringList{}) << c.cst;
    // For a refused code only the result and the message are checked, so the last two columns of
    // those rows are not read.
    if (!c.resultado) continue;
    EXPECT_EQ(aliquota.Enabled(), c.aplicavel) << c.cst;
    EXPECT_EQ(aliquota.Color(), c.aplicavel ? clWindow : clMenu) << c.cst;
    EXPECT_EQ(liberado.Enabled(), c.caixaHabilitada) << c.cst;
    EXPECT_TRUE(De(valor) == (c.caixaHabilitada ? kLiberado : kBloqueado)) << c.cst;
  }

  struct CasoPis {
    const char* cst;
    bool valida;
    const char* aliquotaCofins;
    bool resultado;
    const char* caixa;
    int aplicavel;  // 1 applicable, 0 not, -1 left as they were
    bool caixaHabilitada;
  };
  // Code 73 closes the edits yet leaves the release box enabled, while 70 closes both. Code 60
  // keeps them open even with valida false. Code 98 is registered with tax type 9, which the
  // routine turns down silently, so callers cannot count on a message whenever it returns false.
  const CasoPis pis[] = {
      {"50", true, "7,6", true, "", 1, true},
      {"50", true, "0", false, "A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!", -1, true},
      {"73", true, "0", true, "", 0, true},
      {"70", true, "7,6", true, "", 0, false},
      {"60", false, "7,6", true, "", 1, true},
      {"98", true, "7,6", false, "", -1, false},  // unknown type: false, no box
      {"01", true, "7,6", false, "Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!", -1, true},
  };
  for (const CasoPis& c : pis) {
    TEdit aPis, vPis, aCofins, vCofins;
    TDBCheckBox lPis, lCofins;
    // The PIS rate is above zero in every row; in the second one the Cofins rate alone is 0, and
    // that is enough for the refusal.
    aPis.SetText("1,65");
    vPis.SetText("1,65");
    aCofins.SetText(c.aliquotaCofins);
    vCofins.SetText("7,6");
    // Red is a marker that no expected look uses: if it is still there after the call, the rate
    // edits were left alone.
    aPis.SetColor(clRed);
    lPis.SetChecked(true);
    // The two boxes start in opposite states, so a routine that applied the PIS box to the Cofins
    // value would be caught.
    lCofins.SetChecked(false);
    EXPECT_EQ(ValidaSituacaoTributariaPisCofins(c.cst, c.valida, aPis, vPis, aCofins, vCofins, &lPis, &lCofins),
              c.resultado)
        << c.cst;
    EXPECT_EQ(Caixas(), *c.caixa ? QStringList{c.caixa} : QStringList{}) << c.cst;
    if (c.aplicavel == -1) EXPECT_EQ(aPis.Color(), clRed) << c.cst;
    if (c.aplicavel == 1) EXPECT_EQ(aPis.Color(), clWindow) << c.cst;
    // Checks the far end of the group, the Cofins value, together with the PIS rate, to show that
    // closing reaches both taxes.
    if (c.aplicavel == 0) {
      EXPECT_EQ(aPis.Color(), clMenu) << c.cst;
      EXPECT_FALSE(vCofins.Enabled()) << c.cst;
      EXPECT_EQ(vCofins.Text(), "0") << c.cst;
    }
    EXPECT_EQ(lPis.Enabled(), c.caixaHabilitada) << c.cst;
    // Colours and read-only come from the release box, while enabled comes from applicability.
    // Code 73 therefore expects the released colours on a disabled edit, and 70 the blocked
    // colours on a disabled edit.
    Aparencia esperada = c.caixaHabilitada ? kLiberado : kBloqueado;
    esperada.habilitado = c.aplicavel != 0;
    EXPECT_TRUE(De(vPis) == esperada) << c.cst;
    EXPECT_TRUE(De(vCofins).somenteLeitura) << c.cst;  // its box is not ticked
  }
}

// Exercises the helper that paints a value edit from its release box, first alone and then through
// the ISS routine, which decides whether the box may be used at all.
TEST_F(FuncoesNotaEntradaTest, ReleaseLooksAndIss) {
  TEdit valor, base, aliquota;
  TDBCheckBox liberado;
  // The red marker shows that a null check box is accepted: the call returns true and does not
  // repaint the edit.
  valor.SetColor(clRed);
  EXPECT_TRUE(HabilitaCampoLiberado(valor, nullptr));
  EXPECT_EQ(valor.Color(), clRed);
  liberado.SetChecked(true);
  HabilitaCampoLiberado(valor, &liberado);
  EXPECT_TRUE(De(valor) == kLiberado);
  liberado.SetChecked(false);
  HabilitaCampoLiberado(valor, &liberado);
  EXPECT_TRUE(De(valor) == kBloqueado);

  struct Caso {
    const char *base, *aliquota;
    bool habilitada;
  };
  // Releasing the ISS value needs both a base and a rate above zero; an empty rate counts as zero.
  for (const Caso& c : {Caso{"100", "5", true}, Caso{"0", "5", false}, Caso{"100", "", false}}) {
    base.SetText(c.base);
    aliquota.SetText(c.aliquota);
    // Ticked again on each pass, because a row that does not qualify leaves the box unticked.
    liberado.SetChecked(true);
    // The result is true even when the release is refused; the outcome shows only in the controls.
    EXPECT_TRUE(HabilitaLiberacaoISS(base, aliquota, valor, &liberado));
    EXPECT_EQ(liberado.Enabled(), c.habilitada) << c.base << c.aliquota;
    EXPECT_EQ(liberado.Checked(), c.habilitada);
    EXPECT_TRUE(De(valor) == (c.habilitada ? kLiberado : kBloqueado));
  }
}

// Checks the rules that tie a CFOP to entries and to its permitted credits, then the one that bars
// some PIS/Cofins codes for suppliers who are natural persons.
TEST_F(FuncoesNotaEntradaTest, CfopCreditsAndNaturalPerson) {
  // CFOP 1102 is an entry and 5102 an exit, and only 1102 is linked to credit type 101 and credit
  // base 1. Supplier 10 leads through its entity to a natural person ('F') and supplier 20 to a
  // company ('J'). CFOP 9999 and supplier 99 stay unregistered for the negative cases.
  for (const char* sql : {
           "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) values ('1102', 'Compra', 'E', 'DE')",
           "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) values ('5102', 'Venda', 'S', 'DE')",
           "insert into tavro_fis.tipo_credito_pis_cofins (codigo_credito, descricao) values (101, 'Aliquota basica')",
           "insert into tavro_fis.tipo_credito_cfop (codigo_natureza_operacao, codigo_tipo_credito) values ('1102', 101)",
           "insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (1, 'Aquisicao de bens para revenda')",
           "insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('1102', 1)",
           "insert into tavro_ven.entidade (id_entidade, nome, tipo_entidade) values (1, 'Produtor', 'F')",
           "insert into tavro_ven.entidade (id_entidade, nome, tipo_entidade) values (2, 'Empresa', 'J')",
           "insert into tavro_mat.fornecedor (codigo_fornecedor, id_entidade) values (10, 1)",
           "insert into tavro_mat.fornecedor (codigo_fornecedor, id_entidade) values (20, 2)",
       })
    Exec(sql);
  EXPECT_TRUE(ValidaCFOPEntrada(1102));
  EXPECT_FALSE(ValidaCFOPEntrada(5102));
  EXPECT_FALSE(ValidaCFOPEntrada(9999));
  // Two messages for three calls: the valid CFOP shows none, and the exit one is told apart from
  // the unregistered one. The trailing space is part of the text compared.
  EXPECT_EQ(Caixas(), (QStringList{"O CFOP informado não é de Entrada! Por favor, verifique! ",
                                   "É necessário informar um CFOP válido! Por favor verifique!"}));

  TDBText descricao;
  EXPECT_TRUE(ValidaTipoCreditoCFOP(descricao, 1102, 101));
  EXPECT_TRUE(ValidaBaseCreditoCFOP(descricao, 1102, 1));
  // One refusal comes from a credit type not linked to the CFOP, the other from a CFOP without any
  // linked base; both messages name the CFOP and not the credit.
  EXPECT_FALSE(ValidaTipoCreditoCFOP(descricao, 1102, 102));
  EXPECT_FALSE(ValidaBaseCreditoCFOP(descricao, 5102, 1));
  EXPECT_EQ(Caixas(), (QStringList{"Tipo de Crédito não permitido para o CFOP 1102! ",
                                   "Base de Crédito não permitido para o CFOP 5102! "}));

  // These three pass for different reasons: code 50 admits natural persons, supplier 20 is a
  // company, and supplier 99 is not registered, which the routine lets through.
  EXPECT_TRUE(ValidaPisCofinsPessoaFisica("50", 10));
  EXPECT_TRUE(ValidaPisCofinsPessoaFisica("70", 20));
  EXPECT_TRUE(ValidaPisCofinsPessoaFisica("70", 99));
  EXPECT_TRUE(Caixas().isEmpty());
  EXPECT_FALSE(ValidaPisCofinsPessoaFisica("70", 10));
  // An assertion that ends the test, since the lines below index the first box. The count is exact
  // because the Caixas call above emptied the list.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "..:: Atenção ::..");
  EXPECT_EQ(boxes.shown[0].icon, ui::BoxIcon::Warning);
  EXPECT_EQ(boxes.shown[0].text,
            "Situação Tributária 70 de Pis/Cofins não permitida para pessoa física!\rVerifique o parâmetro "
            "\"Permite Lançamento para Pessoa Fisica\" no cadastro de Situação Tributária de Pis/Cofins.");
}

// Uses plain TEST because neither routine here needs the seeded tables.
TEST(FuncoesNotaEntrada, ReliefRoundsHalvesToEvenAndUrlEncoding) {
  struct Caso {
    double base, aliquota, desoneracao;
    int64_t icms, desonerado;  // cents
  };
  // In the first row 1000 at 12 % gives 120.00; 33.33 % of that is 39.996, rounded to 40.00, and
  // 80.00 of tax remains. In the second, 250 at 18 % gives 45.00, of which 9.00 is relieved and
  // 36.00 stays.
  const Caso casos[] = {
      {1000, 12, 33.33, 8000, 4000},
      {250, 18, 20, 3600, 900},
      {100, 12.5, 0, 1250, 0},
      {0, 12, 50, 0, 0},
  };
  for (const Caso& c : casos) {
    // Starting from -1 makes sure that the zeros expected for an empty base are really written by
    // the routine.
    double icms = -1, desonerado = -1;
    CalculaDesoneracaoICMS(icms, desonerado, c.base, c.aliquota, c.desoneracao);
    // Compared as whole cents, so binary noise in the doubles does not matter.
    EXPECT_EQ(std::llround(icms * 100), c.icms) << c.base;
    EXPECT_EQ(std::llround(desonerado * 100), c.desonerado) << c.base;
  }
  QString codificado;
  // A space becomes a plus sign, and ç becomes its two UTF-8 bytes, each escaped.
  CodificaURL(QStringLiteral("a b&c=ç"), codificado);
  EXPECT_EQ(codificado, "a+b%26c%3D%C3%A7");
  // The same string is passed again, so this also shows that the result replaces the old content
  // instead of being appended. Of these characters only the tilde and the slash are escaped.
  CodificaURL(QStringLiteral("!$'()*-.@_~/"), codificado);
  EXPECT_EQ(codificado, "!$'()*-.@_%7E%2F");
}

// Walks down the whole search for the DIFAL form: parameter rows from most to least specific, then
// the class of the material, then the supplier, then a default. Each step removes what won before
// and expects the next candidate.
TEST_F(FuncoesNotaEntradaTest, FormaCalculoDifalTakesTheFirstByPriority) {
  // Material 100 belongs to class 5, which is flagged as an exception with form D; material 200
  // has no class. Supplier 10 has a form, and supplier 20 is registered with none.
  for (const char* sql : {
           "insert into tavro.config_tavro (ativa_nota_entrada_unificada, inicio_imposto_entrada_auto) values (1, '01/01/2024')",
           "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, id_classificacao_fiscal, codigo_ncm, forma_calculo_difal, possui_excecao_regra_difal) values (5, 5, '27101921', 'D', 1)",
           "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, id_classificacao_fiscal) values (1, 100, 'Diesel', 5)",
           "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material) values (2, 200, 'Parafuso')",
           "insert into tavro_mat.fornecedor (codigo_fornecedor, forma_calculo_difal) values (10, 'U')",
           "insert into tavro_mat.fornecedor (codigo_fornecedor, forma_calculo_difal) values (20, null)",
       })
    Exec(sql);
  // One parameter row per priority, each with its own form letter to tell which one won.
  struct Linha {
    // A 0 in one of these columns means that the row does not restrict that criterion. The form is
    // the row's own position in the list, which the removal loop relies on: reordering the rows
    // changes the priority being tested.
    int natureza, enquadramento, classificacao;
    const char* forma;
  };
  // The most specific row wins: all three set first, none set last.
  const Linha linhas[] = {{1, 2, 5, "0"}, {1, 2, 0, "1"}, {1, 0, 5, "2"}, {0, 2, 5, "3"},
                          {1, 0, 0, "4"}, {0, 0, 5, "5"}, {0, 2, 0, "6"}, {0, 0, 0, "7"}};
  int id = 0;
  for (const Linha& l : linhas) {
    sqlengine::Binds b;
    // Gives ids 1 to 8; the row added later takes 20 and so cannot clash with them.
    b.set("ID", sqlengine::Value::integer(++id));
    b.set("N", sqlengine::Value::integer(l.natureza));
    b.set("E", sqlengine::Value::integer(l.enquadramento));
    b.set("C", sqlengine::Value::integer(l.classificacao));
    b.set("F", sqlengine::Value::text(l.forma));
    Exec("insert into tavro_fis.parametro_imp_ent_icms (id_parametro_imp_ent_icms, uf_origem, uf_destino, "
         "sequencial_categoria_entrada, data_inicial, natureza_estabelecimento, enquadramento_estabelecimento, "
         "id_classificacao_fiscal, forma_calculo_difal) values (:id, 'SP', 'RS', 1, date '2025-01-01', :n, :e, :c, :f)",
         b);
  }
  const TDateTime hoje = EncodeDate(2026, 3, 10);
  QString forma;
  // Holds everything else fixed, with 1, 2 and 5 as the nature, the classification of the
  // establishment and the fiscal class, so all eight rows match and only priority decides.
  // Material comes first here but supplier comes first in FormaCalculoDifal.
  auto forma_de = [&](double material, double fornecedor, double categoria, TDateTime data) {
    FormaCalculoDifal("000", "SP", "RS", fornecedor, material, categoria, 1, 2, 5, 1102, data, forma);
    return forma;
  };
  EXPECT_EQ(forma_de(100, 10, 1, hoje), "0");
  // Each priority in turn, removing the row that won.
  for (int ordem = 0; ordem < 8; ++ordem) {
    // Each pass checks the present winner before deleting it, so a failure names the priority that
    // was out of place.
    EXPECT_EQ(forma_de(100, 10, 1, hoje), QString::number(ordem));
    Exec("delete from tavro_fis.parametro_imp_ent_icms where forma_calculo_difal = '" + std::to_string(ordem) + "'");
  }
  EXPECT_EQ(forma_de(100, 10, 1, hoje), "D");   // the material's exception class
  // Class 5 is still passed as an argument, yet D is not returned: the exception is looked up
  // through the material, and 200 has no class.
  EXPECT_EQ(forma_de(200, 10, 1, hoje), "U");   // the supplier's form
  // The variable still holds U from the call before, so the empty result shows that the routine
  // overwrites it. A registered supplier without a form does not fall through to the default,
  // unlike an unknown one.
  EXPECT_EQ(forma_de(200, 20, 1, hoje), "");    // a supplier without a form
  EXPECT_EQ(forma_de(200, 99, 1, hoje), "U");   // nothing at all: the default

  // This row leaves the three criteria null instead of 0 and still matches. Its closing date
  // allows the period to be tested, which the open-ended rows above could not do.
  Exec("insert into tavro_fis.parametro_imp_ent_icms (id_parametro_imp_ent_icms, uf_origem, uf_destino, "
       "sequencial_categoria_entrada, data_inicial, data_final, forma_calculo_difal) "
       "values (20, 'SP', 'RS', 1, date '2025-01-01', date '2025-12-31', 'X')");
  // Half a day is added to the last valid date: noon of 31 December must still fall inside the
  // period.
  EXPECT_EQ(forma_de(100, 10, 1, EncodeDate(2025, 12, 31) + 0.5), "X");  // the entry date counts by day
  EXPECT_EQ(forma_de(100, 10, 1, hoje), "D");                            // outside the period
  EXPECT_EQ(forma_de(100, 10, 2, EncodeDate(2025, 6, 1)), "D");          // another category
  // With the flag off, the row with form X is ignored although its category and dates match, and
  // the search goes straight to the material.
  Exec("update tavro.config_tavro set ativa_nota_entrada_unificada = 0");
  EXPECT_EQ(forma_de(100, 10, 1, EncodeDate(2025, 6, 1)), "D");          // automatic flag "N"
}

// Checks the DIFAL arithmetic for both forms, the base supplied by the user and the failure when
// no base can be computed.
TEST_F(FuncoesNotaEntradaTest, DifalInTheDatabase) {
  EXPECT_DOUBLE_EQ(DiferencialAliquota(18, 12), 6);
  // The difference is taken without its sign: 7 against 12 gives 5, not -5.
  EXPECT_DOUBLE_EQ(DiferencialAliquota(7, 12), 5);
  struct Caso {
    const char* forma;
    double mercadoria, diferencial, origem, interna, libera, informada;
    int64_t base, valor;  // cents
  };
  // Form U applies the difference to the goods value: 1000 at 6 % is 60.00. In the last row libera
  // is 1, so the informed 500 replaces the 1000 and the tax is 30.00.
  const Caso casos[] = {
      {"U", 1000, 6, 12, 18, 0, 0, 100000, 6000},
      {"D", 1000, 6, 12, 18, 0, 0, 107317, 7317},  // (1000 - 120) / 0.82 = 1073.17; x 18% - 120
      {"U", 1000, 6, 12, 18, 1, 500, 50000, 3000},   // a released base is kept
  };
  for (const Caso& c : casos) {
    // Both outputs start at -1, a value no row expects, so a result that was not written would be
    // noticed.
    double valor = -1, base = -1;
    CalculaDifal(c.forma, valor, base, c.mercadoria, c.diferencial, c.origem, c.interna, c.libera, c.informada);
    EXPECT_EQ(std::llround(base * 100), c.base) << c.forma;
    EXPECT_EQ(std::llround(valor * 100), c.valor) << c.forma;
  }
  double valor = 0, base = 0;
  // With an internal rate of 100 % the divisor of form D, 1 - 100/100, is zero. The error must
  // reach the caller as an exception rather than as a meaningless amount.
  EXPECT_THROW(CalculaDifal("D", valor, base, 1000, 6, 12, 100, 0, 0), std::exception);
}
