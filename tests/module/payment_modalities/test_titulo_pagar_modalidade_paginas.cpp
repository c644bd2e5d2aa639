// The modality form's lists and page configuration as a user meets them over the demo titles:
// what choosing an entry writes, how a new row is adjusted at the database-listed banks, which
// sub-page and panels each bank shows per modality, the favoured party of a new row, and how a
// row opens (PIX rows, a closed invoice, a favoured supplier).
#include <QComboBox>
#include <QRegularExpression>

#include "module/framework/U_PesquisaGlobal.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Paginas.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "module/payment_modalities/test_modalidade_support.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using modalidadetest::ModalidadeTest;
using ui::testing::ModalScript;
using TForm_ = TF_Titulo_Pagar_Detalhe_Modalidade;

// ---------------------------------------------------------------- lists without a screen

TEST(ModalidadeListas, EntradasCodigosEGrupos) {
  const struct {
    const char* lista;
    size_t tamanho;
    int entrada;
    const char* caption;
    const char* codigo;
  } casos[] = {
      {"DBComboBox1", 8, 7, "Rastreamento de Titulo (DDA)", "30"},
      {"DBComboBox2", 9, 8, " ", ""},
      {"dbFormaLancamentoReal", 19, 4, "Pagamento de Contas e Tributos com Código de Barras", "11"},
      {"dbFormaLancamentoUnb", 9, 6, "Tributo - DARF Simples", "05"},
      {"dbFormaLancamentoCtb", 5, 2, "Cheque administrativo", "073"},
      {"dbFormaLancamentoItau", 23, 2, "DOC \"C\"", "03"},
      {"dbFormaLancamentoItau", 23, 21, "PIX TRANSFERÊNCIA", "45"},
      {"dbFormaLancamentoSantander", 18, 8, "Caixa \"Autenticação\"", "20"},
      {"DBCBFormaLancamentoBradesco", 33, 0, "Cadastro de favorecidos \t", "99"},
      {"DBCBFormaLancamentoBradesco", 33, 12, "Liquidação de Títulos do Próprio Banco", "30"},
      {"DBCBFormaLancamentoBradesco", 33, 13, "OP à Disposição\t", "10"},
      {"DBCBFormaLancamentoBradesco", 33, 20, "TED - Outra Titularidade \t", "41"},
      {"DBCBFormaLancamentoBradesco", 33, 31, "Tributo - IPVA\t", "25"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lista);
    const auto& l = ListaFixa(QString::fromLatin1(c.lista));
    ASSERT_EQ(l.size(), c.tamanho);
    EXPECT_EQ(QString::fromUtf8(l[size_t(c.entrada)].caption), QString::fromUtf8(c.caption));
    EXPECT_STREQ(l[size_t(c.entrada)].codigo, c.codigo);
  }
  // Only the four entries without a tab are stored as they read.
  int semTab = 0;
  for (const auto& e : ListaFixa(QStringLiteral("DBCBFormaLancamentoBradesco"))) semTab += !QString::fromUtf8(e.caption).endsWith(u'\t');
  EXPECT_EQ(semTab, 4);
  EXPECT_TRUE(ListaFixa(QStringLiteral("cmbSofisaModalidade")).empty());
  EXPECT_TRUE(NoGrupo(QStringLiteral("01, 03, 10, 41"), QStringLiteral("03")));
  EXPECT_FALSE(NoGrupo(QStringLiteral("01, 03, 10, 41"), QStringLiteral("05")));
  EXPECT_FALSE(NoGrupo(QStringLiteral("01, 03"), QString()));
  const struct {
    const char* tipo;
    const char* chave;
    bool passa;
  } chaves[] = {{"02", "sem-arroba", false}, {"02", "a@b", true}, {"02", "", true}, {"03", "123456789012", false},
                {"03", "12345678901", true}, {"03", "12345678901234", true}, {"04", "qualquer coisa", true}};
  for (const auto& k : chaves)
    EXPECT_EQ(!ChecaChavePix(QString::fromLatin1(k.tipo), QString::fromLatin1(k.chave)), k.passa) << k.tipo << k.chave;
}

// ---------------------------------------------------------------- the form over the demo titles

class PaginasTest : public ModalidadeTest {
protected:
  // Picks entry `i` of a fixed list as the mouse does.
  static void Escolhe(TForm_& f, const char* lista, int i) {
    auto* c = qobject_cast<QComboBox*>(f.Ctl<TDBComboBox>(lista)->Widget());
    ASSERT_TRUE(c);
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  // Picks the row of a database list whose code is `codigo`.
  static void EscolheCodigo(TForm_& f, const char* lista, const char* codigo) {
    TQuery* q = f.Q_ModalidadePagFor;
    int i = 0;
    for (q->First(); !q->Eof(); q->Next(), ++i)
      if (q->FieldByName("MODALIDADE_PAGAMENTO")->AsString() == QLatin1String(codigo)) break;
    ASSERT_FALSE(q->Eof()) << codigo;
    f.Ctl<TDBLookupComboBox>(lista)->SelectIndex(i);
  }
  // Runs `passo` on the form over a new row (or the first stored row) of paying bank `banco`;
  // the row is given up afterwards.
  void NaLinha(TF_Titulo_Pagar_Detalhe& d, bool nova, int banco, const char* leiaute,
               const std::function<void(TForm_&, TQuery&)>& passo) {
    TQuery& m = *d.Q_Titulo_Modalidade;
    if (!nova) m.First();
    ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
      auto& mf = static_cast<TForm_&>(f);
      m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(banco);
      mf.leiaute_pagfor = QString::fromLatin1(leiaute);
      mf.MostraTabBanco();
      passo(mf, m);
      ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
      return mrCancel;
    });
    (nova ? d.SpeedButton1 : d.SpeedButton2)->Click();
  }
  static QString C(TQuery& m, const char* campo) { return m.FieldByName(campo)->AsString(); }
  static void SaidaDe(TForm_& f, const char* edit) {
    auto* e = f.Ctl<TDBEdit>(edit);
    e->OnExit(e);
  }
};

TEST_F(PaginasTest, EntradasDasListasFixasGravamCodigoEColunas) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    // Real: a bar-coded bill's purpose follows the FGTS flag on a new row; a tribute empties the name.
    for (const auto& [fgts, finalidade] : {std::pair{1, "22"}, std::pair{0, "98"}})
      NaLinha(d, true, 356, "", [&](TForm_& f, TQuery& m) {
        m.FieldByName("PAGAMENTO_FGTS")->SetAsInteger(fgts);
        Escolhe(f, "dbFormaLancamentoReal", 4);
        EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "11");
        EXPECT_EQ(C(m, "FINALIDADE_DOC"), finalidade);
        EXPECT_EQ(C(m, "DESCRICAO_MODALIDADE"), "Pagamento de Contas e Tributos com Código de Barras");
      });
    NaLinha(d, false, 356, "", [&](TForm_& f, TQuery& m) {
      // The list shows the entry of the stored description, whatever its case; none for another text.
      m.FieldByName("DESCRICAO_MODALIDADE")->SetAsString("crédito em conta corrente");
      EXPECT_EQ(f.Ctl<TDBComboBox>("dbFormaLancamentoReal")->ItemIndex(), 0);
      m.FieldByName("DESCRICAO_MODALIDADE")->SetAsString("Crédito Conta Corrente");
      EXPECT_EQ(f.Ctl<TDBComboBox>("dbFormaLancamentoReal")->ItemIndex(), -1);
      m.FieldByName("CODIGO_RECEITA_TRIBUTO")->SetAsString("1234");
      Escolhe(f, "dbFormaLancamentoReal", 7);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "18");
      EXPECT_EQ(C(m, "RAZAO_SOCIAL_FAVORECIDO"), "");
      EXPECT_EQ(C(m, "TIPO_PESSOA_FAVORECIDO"), "");
      EXPECT_EQ(C(m, "CODIGO_RECEITA_TRIBUTO"), "1234");  // only a new row gets 6106
    });
    // Citibank: leaving the administrative cheque drops its branch for good.
    NaLinha(d, true, 745, "", [&](TForm_& f, TQuery& m) {
      Escolhe(f, "dbFormaLancamentoCtb", 2);
      m.FieldByName("CODIGO_FILIAL")->SetAsString("012");
      Escolhe(f, "dbFormaLancamentoCtb", 0);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "071");
      EXPECT_TRUE(m.FieldByName("CODIGO_FILIAL")->IsNull());
      Escolhe(f, "dbFormaLancamentoCtb", 2);
      EXPECT_TRUE(m.FieldByName("CODIGO_FILIAL")->IsNull());
    });
    // Santander: a credit needs a Santander account; another entry takes the supplier's bank back.
    NaLinha(d, true, 33, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(237);
      ui.expectBox(QStringLiteral("Atenção !\r\n\r\nÉ necessário que o fornecedor, possua uma conta no Banco Santander "
                                  "para efetuar o pagamento!!"),
                   mrOk);
      Escolhe(f, "dbFormaLancamentoSantander", 0);
      EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "33");
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "000");
      Escolhe(f, "dbFormaLancamentoSantander", 1);
      EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "341");
      EXPECT_EQ(C(m, "BANCO_CREDITO"), "Itaú Unibanco");
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "700");
    });
    // Itaú: PIX by key takes the supplier's key and drops the account; by QR code drops the key.
    NaLinha(d, true, 341, "", [&](TForm_& f, TQuery& m) {
      Escolhe(f, "dbFormaLancamentoItau", 21);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "45");
      EXPECT_EQ(C(m, "CHAVE_PIX"), "financeiro@fornecedor.com.br");
      EXPECT_EQ(C(m, "TIPO_CHAVE"), "02");
      for (const char* c : {"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR"})
        EXPECT_TRUE(m.FieldByName(c)->IsNull()) << c;
      EXPECT_EQ(C(m, "FINALIDADE_DOC"), "20");
      EXPECT_EQ(f.Ctl<TPageControl>("pgFormaLancItau")->ActivePage()->Name(), "tbPIX");
      Escolhe(f, "dbFormaLancamentoItau", 22);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "47");
      EXPECT_TRUE(m.FieldByName("CHAVE_PIX")->IsNull());
    });
    // Bradesco CNAB 240 keeps the captions' trailing tab; Unibanco forces its own bank for an OCT.
    NaLinha(d, true, 237, "CNAB 240", [&](TForm_& f, TQuery& m) {
      Escolhe(f, "DBCBFormaLancamentoBradesco", 31);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "25");
      EXPECT_EQ(C(m, "DESCRICAO_MODALIDADE"), "Tributo - IPVA\t");
      Escolhe(f, "DBCBFormaLancamentoBradesco", 12);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "30");
      EXPECT_EQ(C(m, "DESCRICAO_MODALIDADE"), "Liquidação de Títulos do Próprio Banco");
    });
    NaLinha(d, true, 409, "", [&](TForm_& f, TQuery& m) {
      Escolhe(f, "dbFormaLancamentoUnb", 2);
      EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "409");
      EXPECT_EQ(C(m, "FINALIDADE_DOC"), "");
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "5");
    });
    // The old Bradesco, HSBC and Banco do Brasil lists take no key.
    NaLinha(d, false, 237, "", [&](TForm_& f, TQuery&) {
      for (const char* l : {"DBComboBox1", "DBComboBox2", "dbFormaLancamento"}) {
        auto* c = f.Ctl<TDBComboBox>(l);
        Word k = 40;
        char16_t p = u'a';
        c->OnKeyDown(c, k, TShiftState());
        c->OnKeyPress(c, p);
        EXPECT_EQ(k, 0) << l;
        EXPECT_EQ(p, 0) << l;
      }
    });
  });
}

// Every entry of every list, on a new row and on a stored one, reaches its writes and its page
// configuration: a control a routine names and the form lacks would surface here.
TEST_F(PaginasTest, CadaEntradaDeCadaListaConfiguraSuaPagina) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    for (const TPaginaBanco& pb : PaginasBanco())
      for (const bool nova : {true, false}) {
        SCOPED_TRACE(std::string(pb.nome) + (nova ? " new" : " stored"));
        NaLinha(d, nova, pb.banco, pb.leiaute == 1 ? "CNAB 240" : "", [&](TForm_& f, TQuery& m) {
          m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(237);
          if (pb.listaDoBanco) {
            QStringList codigos;
            TQuery* q = f.Q_ModalidadePagFor;
            for (q->First(); !q->Eof(); q->Next()) codigos << q->FieldByName("MODALIDADE_PAGAMENTO")->AsString();
            EXPECT_FALSE(codigos.isEmpty());
            for (const QString& c : codigos) {
              EscolheCodigo(f, pb.lista, c.toLatin1().constData());
              EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), c);
            }
            return;
          }
          const auto& entradas = ListaFixa(QString::fromLatin1(pb.lista));
          for (size_t i = 0; i < entradas.size(); ++i) {
            // Santander's credit asks for a Santander account each time the favoured bank is another.
            if (pb.banco == 33 && i == 0 && m.FieldByName("CODIGO_BANCO_FORNECEDOR")->AsString() != "33")
              ui.expectBox(QRegularExpression(QStringLiteral("possua uma conta no Banco Santander")), mrOk);
            Escolhe(f, pb.lista, int(i));
            if (*entradas[i].codigo) EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), entradas[i].codigo) << i;
          }
        });
      }
  });
}

TEST_F(PaginasTest, ListasDoBancoAjustamALinhaNovaPorGrupo) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    // Sicoob: a transfer after a slip drops the slip's bar-code type; after another transfer keeps it.
    NaLinha(d, true, 756, "", [&](TForm_& f, TQuery& m) {
      EXPECT_GT(f.Q_ModalidadePagFor->RecordCount(), 5);
      EscolheCodigo(f, "DBLkC_ModalidadeSicoob", "30");
      EXPECT_EQ(C(m, "DESCRICAO_MODALIDADE"), "Liquidação de Títulos do Próprio Banco");
      EXPECT_EQ(C(m, "FINALIDADE_DOC"), "3");
      m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(7);
      f.Ctl<TLabel>("LblTipoCodigoBarraSicoob")->SetCaption("Boleto");
      EscolheCodigo(f, "DBLkC_ModalidadeSicoob", "03");
      EXPECT_TRUE(m.FieldByName("ID_TIPO_CODBAR")->IsNull());
      EXPECT_EQ(f.Ctl<TLabel>("LblTipoCodigoBarraSicoob")->Caption(), "");
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "700");
      EXPECT_FALSE(f.Ctl<TDBRadioGroup>("cxDBRadioGroup28")->Enabled());
      m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(7);
      EscolheCodigo(f, "DBLkC_ModalidadeSicoob", "41");
      EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "7");
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "018");
      EscolheCodigo(f, "DBLkC_ModalidadeSicoob", "01");
      EXPECT_TRUE(m.FieldByName("CODIGO_COMPENSACAO")->IsNull());
      EXPECT_TRUE(f.Ctl<TDBRadioGroup>("cxDBRadioGroup28")->Enabled());
      EXPECT_EQ(C(m, "INDICATIVO_FORMA_PAGAMENTO"), "01");
    });
    // Sofisa's "50" is a transfer, but not a previous transfer: the next transfer drops the type.
    NaLinha(d, true, 637, "", [&](TForm_& f, TQuery& m) {
      EscolheCodigo(f, "cmbSofisaModalidade", "50");
      m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(7);
      EscolheCodigo(f, "cmbSofisaModalidade", "01");
      EXPECT_TRUE(m.FieldByName("ID_TIPO_CODBAR")->IsNull());
      m.FieldByName("CODIGO_RECEITA_TRIBUTO")->SetAsString("0211");
      m.FieldByName("NUMERO_REFERENCIA_TRIBUTO")->SetAsString("99");
      EscolheCodigo(f, "cmbSofisaModalidade", "17");
      EXPECT_TRUE(m.FieldByName("NUMERO_REFERENCIA_TRIBUTO")->IsNull());
      EXPECT_EQ(C(m, "FINALIDADE_DOC"), "3");
    });
    // Banrisul's PIX: clearing chamber 009 and the supplier's key instead of the account.
    NaLinha(d, true, 41, "", [&](TForm_& f, TQuery& m) {
      EscolheCodigo(f, "cmbBanrisulModalidade", "45");
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "009");
      EXPECT_EQ(C(m, "CHAVE_PIX"), "financeiro@fornecedor.com.br");
      EXPECT_TRUE(m.FieldByName("CODIGO_BANCO_FORNECEDOR")->IsNull());
      EXPECT_EQ(C(m, "DESCRICAO_MODALIDADE"), "Transferências via PIX");
    });
    // Safra's slips drop the transfer columns and set its document type.
    NaLinha(d, true, 422, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("CODIGO_COMPENSACAO")->SetAsString("018");
      EscolheCodigo(f, "cmbSafraModalidade", "CAB");
      EXPECT_TRUE(m.FieldByName("CODIGO_COMPENSACAO")->IsNull());
      EXPECT_EQ(C(m, "TIPO_DOCUMENTO"), "OUT");
    });
    // A stored row keeps its columns: only the code and its description change.
    NaLinha(d, false, 756, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(7);
      m.FieldByName("CODIGO_COMPENSACAO")->SetAsString("000");
      EscolheCodigo(f, "DBLkC_ModalidadeSicoob", "03");
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "03");
      EXPECT_EQ(C(m, "DESCRICAO_MODALIDADE"), "DOC/TED");
      EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "7");
      // The adjustment leaves it; the page's clearing-house rule gives an edited DOC "700".
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "700");
    });
  });
}

// What a bank shows for a code: the active sub-page, tabs shown and hidden, controls visible or
// hidden, enabled or disabled, and captions.
struct CasoPagina {
  int banco;
  const char* leiaute;
  const char* codigo;
  int fgts;
  const char* ativa;
  std::vector<const char*> visiveis, escondidos, habilitados, desabilitados;
  std::vector<std::pair<const char*, const char*>> legendas;
};

TEST_F(PaginasTest, SubpaginasPaineisELegendasPorBancoEModalidade) {
  const CasoPagina casos[] = {
      {1, "", "01", 0, "TabCreditoCCBB", {"pnlFavorecidoBB", "pnlDadosFavorecidoBB", "pnlTipoServPagBB"},
       {"ckPagFGTSBB"}, {"dbeCodBancoForn", "dbAgFornBB"}, {}, {}},
      {1, "", "10", 0, "TabCreditoCCBB", {}, {}, {}, {"dbeCodBancoForn", "dbAgFornBB", "dbDigCcFornBB"}, {}},
      {1, "", "11", 1, "TabDupBancariaBB", {"pnlFavorecidoBB", "pnlFGTSBB", "ckPagFGTSBB", "TabTributoBB"},
       {"pnlDadosFavorecidoBB", "pnlDataExercicioBB"}, {}, {}, {}},
      {1, "", "18", 0, "TabTributoBB", {"pnlDataExercicioBB", "pnlReceitaTributoBB", "pnlValorOutrasEntidadesBB"},
       {"pnlFavorecidoBB", "pnlDadosFavorecidoBB", "pnlParcelaTributoBB", "pnlFGTSBB"}, {}, {},
       {{"lblExercicioBB", "Exercício (MMAAAA)"}}},
      {1, "", "04", 0, "TabCreditoCCBB", {}, {"pnlTipoServPagBB"}, {}, {}, {}},
      {1, "", "30", 0, "TabDupBancariaBB", {}, {}, {}, {"rgTipoServicoDupBB"}, {}},
      {33, "", "03", 0, "TabCreditoCCSantander",
       {"pnlTipoContaSantander", "pnlCamaraCompensacaoSantander", "pnlObservacao"}, {}, {"dbeCodBancoFornSantander"}, {},
       {{"TabCreditoCCSantander", "Transferências para outros bancos (DOC, TED CIP e TED STR)"}}},
      {33, "", "01", 0, "TabCreditoCCSantander", {"pnlTipoServicoSantander"}, {"pnlTipoContaSantander"}, {},
       {"dbeCodBancoFornSantander", "psqBancoSantander1"}, {}},
      {33, "", "35", 0, "TabCreditoCCSantander", {}, {"pnlObservacao"}, {}, {}, {}},
      {33, "", "16", 0, "TabTributoSantander", {"pnlTipoServicoTributoSantander"},
       {"pnlFavorecidoSantander", "pnlDadosFavorecidoSantander", "pnlParcelaTributoSantander"},
       {"dbeReferenciaTributoSantander"}, {}, {{"lblExercicioSantander", "Exercício (\"DDMMAAAA\")"},
                                              {"TabTributoSantander", "Tributos e Impostos SEM código de barras - Tributo - DARF Normal"}}},
      {33, "", "17", 0, "TabTributoSantander", {}, {}, {}, {"dbeReferenciaTributoSantander"}, {}},
      // 18 leaves the reference as the run before set it, on the reused form.
      {33, "", "18", 0, "TabTributoSantander", {"pnlReceitaTributoSantander"}, {}, {}, {"dbeReferenciaTributoSantander"}, {}},
      {33, "", "26", 0, "TabIpvaSantander", {}, {"pnlFavorecidoSantander"}, {}, {}, {}},
      {356, "", "11", 0, "TabDupBancariaReal", {"ckPagFGTSReal"}, {"TabTributoReal", "pnlFGTSReal", "pnlDadosFavorecidoReal"},
       {}, {}, {}},
      {356, "", "19", 0, "TabTributoReal", {"pnlTipoServicoTributoReal"}, {"pnlDataExercicio", "pnlFavorecidoReal"}, {}, {}, {}},
      {356, "", "27", 0, "TabIpvaReal", {}, {"pnlParcelaIpvaReal"}, {}, {}, {}},
      {356, "", "02", 0, "TabCreditoCCReal", {}, {}, {"dbeCodBancoFornReal"}, {"dbCcFornReal"}, {}},
      {409, "", "07", 0, "TabTributoUnb", {"pnlTipoDocumentoTribUnb", "psqCodPagGPSUnb", "pnlFavorecidoUnb"},
       {"pnlReceitaTributoUnb", "pnlDadosFavorecidoUnb"}, {"dbeReferenciaTributoUnb"}, {},
       {{"lblExercicioUnb", "Exercício (AAAAMM)"}}},
      {409, "", "05", 0, "TabTributoUnb", {"pnlReceitaTributoUnb"}, {"psqCodPagGPSUnb"}, {}, {"dbeReferenciaTributoUnb"}, {}},
      {237, "", "03", 0, "TabSheet_doc", {"TabSheet_doc"}, {"TabSheet_cc", "TabSheet_terceiro", "TabDDA"}, {}, {},
       {{"TabSheet_doc", "DOC - Documento de Ordem de Crédito"}}},
      {237, "", "08", 0, "TabSheet_doc", {}, {}, {}, {}, {{"TabSheet_doc", "TED STR"}}},
      {237, "", "30", 0, "TabDDA", {"TabDDA", "Panel14"}, {"TabSheet_doc"}, {}, {}, {}},
      {745, "", "073", 0, "TabCreditoCCCtb", {"pnlFilialCCCtb", "pnlFavorecidoCtb"}, {"TabDupBancariaCtb"}, {}, {}, {}},
      {745, "", "081", 0, "TabDupBancariaCtb", {}, {"pnlFilialCCCtb", "TabCreditoCCCtb"}, {}, {}, {}},
  };
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    for (const CasoPagina& c : casos) {
      SCOPED_TRACE(std::to_string(c.banco) + " " + c.codigo);
      NaLinha(d, false, c.banco, c.leiaute, [&](TForm_& f, TQuery& m) {
        m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(341);
        m.FieldByName("PAGAMENTO_FGTS")->SetAsInteger(c.fgts);
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(c.codigo);
        // The description is the caption when the list does not show the entry.
        const int i = PaginaDoBanco(c.banco, QString::fromLatin1(c.leiaute));
        for (const auto& e : ListaFixa(QString::fromLatin1(PaginasBanco()[size_t(i)].lista)))
          if (QLatin1String(e.codigo) == QLatin1String(c.codigo))
            m.FieldByName("DESCRICAO_MODALIDADE")->SetAsString(QString::fromUtf8(e.caption));
        f.ConfiguraPaginaModalidade();
        TTabSheet* ativa = f.Ctl<TTabSheet>(c.ativa);
        EXPECT_EQ(ativa->PageControl()->ActivePage(), ativa);
        const auto visivel = [&](const char* n) {
          auto* t = dynamic_cast<TTabSheet*>(f.Ctl<TControl>(n));
          return t ? t->TabVisible() : f.Ctl<TControl>(n)->Visible();
        };
        for (const char* n : c.visiveis) EXPECT_TRUE(visivel(n)) << n;
        for (const char* n : c.escondidos) EXPECT_FALSE(visivel(n)) << n;
        for (const char* n : c.habilitados) EXPECT_TRUE(f.Ctl<TControl>(n)->Enabled()) << n;
        for (const char* n : c.desabilitados) EXPECT_FALSE(f.Ctl<TControl>(n)->Enabled()) << n;
        for (const auto& [n, t] : c.legendas) EXPECT_EQ(f.Ctl<TControl>(n)->Caption(), QString::fromUtf8(t)) << n;
        Foto(f, QStringLiteral("config_%1_%2").arg(c.banco).arg(QLatin1String(c.codigo)));
      });
    }
    // Old Bradesco 31 adds the slip's tab and keeps the DDA tab and the active page.
    NaLinha(d, false, 237, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(341);
      for (const char* codigo : {"30", "31"}) {
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(codigo);
        f.ConfiguraPaginaModalidade();
      }
      EXPECT_EQ(f.Ctl<TPageControl>("PageControl2")->ActivePage()->Name(), "TabDDA");
      EXPECT_TRUE(f.Ctl<TTabSheet>("TabDDA")->TabVisible());
      EXPECT_TRUE(f.Ctl<TTabSheet>("TabSheet_terceiro")->TabVisible());
      EXPECT_FALSE(f.Ctl<TTabSheet>("TabSheet_cc")->TabVisible());
    });
    // Options of a group enabled one by one: Unibanco's "TED Especial" only for 01, the cheque
    // options for 04 and an empty code.
    for (const auto& [codigo, ted, cheque] : {std::tuple{"01", true, false}, {"04", false, true}, {"", false, true}})
      NaLinha(d, false, 409, "", [&](TForm_& f, TQuery& m) {
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(codigo);
        f.ConfiguraPaginaModalidade();
        EXPECT_EQ(f.Ctl<TDBRadioGroup>("rgCamaraCompensacaoUnb")->ButtonWidget(2)->isEnabled(), ted) << codigo;
        EXPECT_EQ(f.Ctl<TDBRadioGroup>("rgTipoServicoUnb")->ButtonWidget(5)->isEnabled(), cheque) << codigo;
      });
  });
}

TEST_F(PaginasTest, FavorecidoDaLinhaNovaSegueAPaginaEOTitulo) {
  // The title's supplier on a credit, nothing on a tribute, the supplier again on a credit.
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    const QString fornecedor = F_Titulo_Pagar->Q_TituloPagar->FieldByName("RAZAO_SOCIAL_FORNECEDOR")->AsString();
    const QString cnpj = F_Titulo_Pagar->Q_TituloPagar->FieldByName("CGC_FORNECEDOR")->AsString();
    ASSERT_FALSE(fornecedor.isEmpty());
    NaLinha(d, true, 1, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("01");
      f.ConfiguraPaginaModalidade();
      EXPECT_EQ(C(m, "RAZAO_SOCIAL_FAVORECIDO"), fornecedor);
      EXPECT_EQ(C(m, "CNPJ_CPF_FAVORECIDO"), cnpj);
      EXPECT_EQ(C(m, "RAZAO_SOCIAL_SACADOR"), fornecedor);
      EXPECT_FALSE(C(m, "RAZAO_SOCIAL_PAGADOR").isEmpty());  // the local company
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("16");
      f.ConfiguraPaginaModalidade();
      EXPECT_EQ(C(m, "RAZAO_SOCIAL_FAVORECIDO"), "");
      EXPECT_EQ(C(m, "CNPJ_CPF_FAVORECIDO"), "");
      m.FieldByName("RAZAO_SOCIAL_FAVORECIDO")->Clear();
      m.FieldByName("CNPJ_CPF_FAVORECIDO")->Clear();
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("03");
      f.ConfiguraPaginaModalidade();
      EXPECT_EQ(C(m, "RAZAO_SOCIAL_FAVORECIDO"), fornecedor);
    });
    // Sicredi never empties them; HSBC only while its page's tab is hidden.
    NaLinha(d, true, 748, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("17");
      f.ConfiguraPaginaModalidade();
      EXPECT_EQ(C(m, "RAZAO_SOCIAL_FAVORECIDO"), fornecedor);
    });
  });
  // A favoured supplier: its account comes back after every modality change, and its data are
  // locked on every page.
  Abre(
      [&](TF_Titulo_Pagar_Detalhe& d) {
        NaLinha(d, true, 341, "", [&](TForm_& f, TQuery& m) {
          EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "341");
          EXPECT_EQ(C(m, "CONTA_CORRENTE_FORNECEDOR"), "45120");
          m.FieldByName("CONTA_CORRENTE_FORNECEDOR")->SetAsString("999");
          Escolhe(f, "dbFormaLancamentoItau", 4);
          EXPECT_EQ(C(m, "CONTA_CORRENTE_FORNECEDOR"), "45120");
          for (TDBEdit* e : f.EditsFavorecido) EXPECT_TRUE(e->ReadOnly()) << e->Name().toStdString();
          for (TSpeedButton* b : f.PesquisasBancoFavorecido) EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
          for (TDBRadioGroup* r : f.TiposPessoa) EXPECT_TRUE(r->ReadOnly());
          EXPECT_EQ(f.PesquisasBancoFavorecido.size(), 10u);
          EXPECT_FALSE(f.B_AtualizaCadForn->Enabled());
        });
      },
      "FAV-01");
}

TEST_F(PaginasTest, AberturaDeLinhasPixFechadasEDoBradescoAntigo) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    TQuery& m = *d.Q_Titulo_Modalidade;
    // A stored 45 row never shows the supplier's account; a 47 row loses the key when changed.
    for (const auto& [codigo, semConta, semChave] : {std::tuple{"45", true, false}, {"47", true, true}, {"01", false, false}}) {
      SCOPED_TRACE(codigo);
      Exec(std::string("update tavro_fin.titulo_pagar_modalidade set modalidade_pagamento = '") + codigo +
           "', chave_pix = 'K', pix_qrcode = 'Q' where id_titulo_pagar_modalidade = 901");
      m.Close();
      m.Open();
      ASSERT_TRUE(m.Locate("ID_TITULO_PAGAR_MODALIDADE", 901));
      ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm&) {
        EXPECT_EQ(m.FieldByName("CODIGO_BANCO_FORNECEDOR")->IsNull(), semConta) << codigo;
        EXPECT_EQ(m.FieldByName("CHAVE_PIX")->IsNull(), semChave) << codigo;
        EXPECT_EQ(m.FieldByName("PIX_QRCODE")->IsNull(), QLatin1String(codigo) == QLatin1String("45")) << codigo;
        return mrCancel;
      });
      ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
      d.SpeedButton2->Click();
    }
    // The old Bradesco page opens a DDA row on its DDA sub-page alone, then a credit row on credit alone.
    for (const auto& [codigo, sub] : {std::pair{"30", "TabDDA"}, std::pair{"01", "TabSheet_cc"}}) {
      NaLinha(d, false, 237, "", [&](TForm_& f, TQuery& mm) {
        mm.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(codigo);
        mm.FieldByName("LEIAUTE_PAGFOR")->SetAsString("PAGFOR");  // the stored row's bank is on CNAB 240
        f.FormShow(&f);
        auto* pc = f.Ctl<TPageControl>("PageControl2");
        EXPECT_EQ(pc->ActivePage()->Name(), sub);
        int abas = 0;
        for (int i = 0; i < pc->PageCount(); ++i) abas += pc->Pages(i)->TabVisible();
        EXPECT_EQ(abas, 1) << codigo;
      });
    }
    // HSBC: the sheet of the code, with its caption on opening.
    NaLinha(d, false, 399, "", [&](TForm_& f, TQuery& mm) {
      mm.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("31");
      f.FormShow(&f);
      EXPECT_EQ(f.Ctl<TPageControl>("pgcHSBC")->ActivePage()->Caption(),
                "Liquidação de Títulos em Carteira em outros Bancos");
      EXPECT_FALSE(f.Ctl<TTabSheet>("TabSheet1HSBC")->TabVisible());
      Escolhe(f, "DBComboBox2", 5);
      EXPECT_EQ(C(mm, "MODALIDADE_PAGAMENTO"), "34");
      EXPECT_EQ(C(mm, "FINALIDADE_DOC"), "95");
      EXPECT_TRUE(f.Ctl<TControl>("pnlCodPagInssHSBC")->Visible());
    });
  });
  // A closed invoice's row is looked at only.
  Abre(
      [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_TRUE(d.v_nota_entrada_fechado);
        ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
          auto& mf = static_cast<TForm_&>(f);
          for (TControl* c : std::initializer_list<TControl*>{mf.DBEdit2, mf.SpeedButton6, mf.SpeedButton7, mf.B_Novo,
                                                              mf.B_Grava, mf.B_AtualizaCadForn, mf.B_Leitor})
            EXPECT_FALSE(c->Enabled()) << c->Name().toStdString();
          EXPECT_TRUE(mf.Ctl<TDBEdit>("dbCcFornItau")->ReadOnly());
          EXPECT_EQ(mf.PageControl1->ActivePage()->Name(), "TabItau");
          return mrCancel;
        });
        // Closing asks nothing: nothing of the row can be stored.
        d.SpeedButton2->Click();
      },
      "MOD-9002");
  // Divergences written off close an invoice too; divergences alone keep it open.
  for (const auto& [baixa, fechada] : {std::pair{"sysdate", true}, std::pair{"null", false}}) {
    Exec(std::string("update tavro_mat.nota_entrada set situacao = 'D', data_baixa_divergencia = ") + baixa +
         " where sequencial_nota_entrada = (select sequencial_nota_entrada from tavro_fin.titulo_pagar "
         "where numero_titulo = 'MOD-9002')");
    Abre([&](TF_Titulo_Pagar_Detalhe& d) { EXPECT_EQ(d.v_nota_entrada_fechado, fechada) << baixa; }, "MOD-9002");
  }
}

// Stored rows opened with "&Modifica" from the detail's "Modalidade Pagamento" tab, one title
// after the other in one browse: the supplier's bank search is locked exactly when its edit is
// (Santander's and Banco Real's "01") or when the title has a favoured party, and a lock of one
// title does not stay on the next.
TEST_F(PaginasTest, PesquisaDoBancoDoFornecedorAoAbrirLinhaGuardada) {
  enum Fim { Cancela, GravaComo, BuscaBBEGrava };
  const struct {
    const char* numero;
    int id;
    std::vector<const char*> desabilitados;  // "*": every favoured-bank search
    std::vector<const char*> habilitados;
    Fim fim;
    const char* bancoGravado;
  } casos[] = {
      {"MOD-9013", 9131, {"dbeCodBancoFornSantander", "psqBancoSantander1"}, {}, GravaComo, "33"},
      {"MOD-9013", 9132, {"dbeCodBancoFornReal", "psqBancoReal1"}, {}, GravaComo, "356"},
      {"MOD-9001", 902, {}, {"dbeCodBancoFornSantander", "psqBancoSantander1"}, BuscaBBEGrava, "1"},
      {"MOD-9011", 9111, {"*"}, {}, Cancela, nullptr},
      {"MOD-9001", 901, {}, {"dbeCodBancoFornBradesco", "psqBancoBradesco"}, Cancela, nullptr},
  };
  const auto gravado = [&](int id) {
    return QString::fromStdString(
        Scalar("select codigo_banco_fornecedor from tavro_fin.titulo_pagar_modalidade where id_titulo_pagar_modalidade = " +
               std::to_string(id)).asText());
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.id));
    AlteraNoMesmo(c.numero, [&](TF_Titulo_Pagar_Detalhe& d) {
      d.PageControl1->SetActivePage(d.TabSheet4);
      TQuery& m = *d.Q_Titulo_Modalidade;
      ASSERT_TRUE(m.Locate("ID_TITULO_PAGAR_MODALIDADE", c.id));
      ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& form) {
        auto& f = static_cast<TForm_&>(form);
        ui::testing::showForm(f);
        for (const char* n : c.desabilitados) {
          if (QLatin1String(n) == QLatin1String("*")) {
            for (TSpeedButton* b : f.PesquisasBancoFavorecido) EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
          } else {
            EXPECT_FALSE(f.Ctl<TControl>(n)->Enabled()) << n;
          }
        }
        for (const char* n : c.habilitados) EXPECT_TRUE(f.Ctl<TControl>(n)->Enabled()) << n;
        if (c.id == 9131 || c.id == 9132) {
          TTabSheet* credito = f.Ctl<TTabSheet>(c.id == 9131 ? "TabCreditoCCSantander" : "TabCreditoCCReal");
          EXPECT_EQ(credito->PageControl()->ActivePage(), credito);
          ui::testing::picture(f, c.id == 9131 ? "modalidade_santander_01_aberta" : "modalidade_real_01_aberta");
        }
        if (c.fim == GravaComo) {
          // F3 in the locked edit opens nothing.
          const int antes = int(ModalScript::shown().size());
          Word f3 = VK_F3;
          auto* edit = f.Ctl<TDBEdit>(c.id == 9131 ? "dbeCodBancoFornSantander" : "dbeCodBancoFornReal");
          edit->OnKeyDown(edit, f3, {});
          EXPECT_EQ(int(ModalScript::shown().size()), antes);
        }
        if (c.fim == BuscaBBEGrava) {
          ModalScript::push("F_PesquisaGlobal", [](TForm& p) {
            EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal&>(p).Query->Locate(QStringLiteral("Código"), 1));
            return mrOk;
          });
          ui::testing::click(*f.Ctl<TSpeedButton>("psqBancoSantander1"));
          EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "1");
          EXPECT_EQ(f.Ctl<TDBEdit>("dbeCodBancoFornSantander")->Text(), "1");
        }
        if (c.fim == Cancela) {
          m.Cancel();
          return mrCancel;
        }
        ui::testing::click(*f.B_Grava);
        return f.ModalResult() != mrNone ? f.ModalResult() : mrOk;
      });
      ui::testing::click(*d.SpeedButton2);
      EXPECT_EQ(ui.script().pendingCount(), 0);
    });
    if (c.bancoGravado) EXPECT_EQ(gravado(c.id), QString::fromLatin1(c.bancoGravado));
  }
}

TEST_F(PaginasTest, GravaConfereAChavePixEGuardaEmMaiusculas) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    TQuery& m = *d.Q_Titulo_Modalidade;
    ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& form) {
      auto& f = static_cast<TForm_&>(form);
      m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(237);
      f.leiaute_pagfor = "CNAB 240";
      f.MostraTabBanco();
      Escolhe(f, "DBCBFormaLancamentoBradesco", 18);
      m.FieldByName("TIPO_CHAVE")->SetAsString("03");
      m.FieldByName("CHAVE_PIX")->SetAsString("123");
      ui.expectBox(QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar."), mrOk);
      EXPECT_ANY_THROW(f.B_GravaClick(&f));
      EXPECT_EQ(m.State(), dsInsert);
      m.FieldByName("TIPO_CHAVE")->SetAsString("04");
      m.FieldByName("CHAVE_PIX")->SetAsString("chave-aleatoria-1");
      m.FieldByName("TIPO_PESSOA_FAVORECIDO")->SetAsString("J");  // the list proposes a person; the supplier is a company
      f.B_GravaClick(&f);
      return mrOk;
    });
    d.SpeedButton1->Click();
    EXPECT_EQ(Scalar("select m.chave_pix from tavro_fin.titulo_pagar_modalidade m join tavro_fin.titulo_pagar t on "
                     "t.sequencial_titulo_pagar = m.sequencial_titulo_pagar where m.modalidade_pagamento = '45' "
                     "and m.codigo_banco_modalidade = 237 and t.numero_titulo = 'MOD-9001'").asText(),
              "CHAVE-ALEATORIA-1");
  });
}

TEST_F(PaginasTest, SantanderAvisaDaObservacaoQueAModalidadeNaoEnvia) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    TField* obs = F_Titulo_Pagar->Q_TituloPagar->FieldByName("OBSERVACAO_PAGFOR");
    const Variant antes = obs->Value();
    NaLinha(d, true, 33, "", [&](TForm_& f, TQuery& m) {
      obs->SetAsString("Pagar na data");
      ui.expectBox(QStringLiteral("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não "
                                  "permite o envio.\r\nPor Favor verificar."),
                   mrOk);
      Escolhe(f, "dbFormaLancamentoSantander", 4);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "11");  // nothing is undone
      Escolhe(f, "dbFormaLancamentoSantander", 2);      // a credit: no warning
      obs->SetValue(antes);
    });
  });
}

// The second "Finalidade" of the old Bradesco DOC page stands for the title itself.
TEST_F(PaginasTest, FinalidadeDoTituloNaPaginaDocDoBradescoLeEGravaOTitulo) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    TField* titulo = F_Titulo_Pagar->Q_TituloPagar->FieldByName("FINALIDADE_DOC");
    titulo->SetAsString("12");
    NaLinha(d, true, 237, "", [&](TForm_& f, TQuery& m) {
      auto* g = f.Ctl<TDBRadioGroup>("AdrockRadioGroup4");
      EXPECT_EQ(g->ItemIndex(), 1);
      g->SetItemIndex(0);
      EXPECT_EQ(titulo->AsString(), "1");
      EXPECT_TRUE(m.FieldByName("FINALIDADE_DOC")->IsNull());
    });
  });
}

TEST_F(PaginasTest, ListasEmbutidasEFilialDoCitibank) {
  TQuery gps;
  gps.SetDatabaseName("Data_Base");
  gps.SQL().SetText(TForm_::ListaTipoDocUnb());
  gps.Open();
  EXPECT_EQ(gps.RecordCount(), 76);
  EXPECT_EQ(gps.FieldByName("Tipo documento")->AsString(), "1");
  ASSERT_TRUE(gps.Locate("Código", 2100));
  EXPECT_EQ(gps.FieldByName("Descrição")->AsString(), "Empresas em Geral CNPJ");
  EXPECT_EQ(gps.FieldByName("Tipo documento")->AsString(), "3");
  // The branch's name shows while the credit tab does; a bank slip leaves the label alone.
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    NaLinha(d, false, 745, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("CODIGO_FILIAL")->SetAsString("021");
      Escolhe(f, "dbFormaLancamentoCtb", 2);
      EXPECT_EQ(f.Ctl<TLabel>("lblFilialCitiBank")->Caption(), "CAMPO GRANDE");
      Escolhe(f, "dbFormaLancamentoCtb", 3);
      EXPECT_EQ(f.Ctl<TLabel>("lblFilialCitiBank")->Caption(), "CAMPO GRANDE");
      EXPECT_FALSE(f.Ctl<TControl>("pnlFilialCCCtb")->Visible());
      Escolhe(f, "dbFormaLancamentoCtb", 4);
      EXPECT_EQ(f.Ctl<TLabel>("lblFilialCitiBank")->Caption(), "");
      // The slip-field grid takes no row of its own.
      f.Q_Grid->Open();
      EXPECT_THROW(f.Q_Grid->Insert(), EAbort);
      EXPECT_EQ(f.Q_Grid->RecordCount(), 1);
    });
  });
}

// Sub-page, clearing house and CODIGO_COMPENSACAO of the database-listed pages on a stored row.
TEST_F(PaginasTest, PaginasListadasSeguemOCodigo) {
  const struct {
    int banco;
    const char* codigo;
    const char* sub;  // null: the bank page shows no sub-page
    int camara;       // clearing-house group enabled; -1 not looked at
    const char* antes;
    const char* depois;
  } casos[] = {
      {41, "45", "tabBanrisulContaCorrente", 0, "700", "009"},
      {41, "01", "tabBanrisulContaCorrente", 1, "018", "018"},
      {41, "10", "tabBanrisulContaCorrente", 1, "", ""},
      {41, "05", "tabBanrisulContaCorrente", 0, "", "700"},
      {41, "20", "tabBanrisulTT", -1, "018", "018"},
      {748, "20", nullptr, -1, "018", "018"},
      {748, "43", "TbSCreditoCCSicredi", 1, "700", ""},
      {748, "41", "TbSCreditoCCSicredi", 0, "", "018"},
      {756, "43", "TbSCreditoCCSicoob", 0, "", "018"},
      {756, "05", "TbSCreditoCCSicoob", 1, "700", ""},
      {637, "44", "tabSofisaContaCorrente", 0, "", "018"},
      {637, "70", "tabSofisaContaCorrente", 1, "018", ""},
      {637, "47", "tabSofisaPIX", -1, "", ""},
      {637, "21", "tabSofisaTributo", -1, "", ""},
      {756, "11", "TbSContasTributosComCodigoBarrasSicoob", -1, "", ""},
      {756, "16", "TbSTributoSicoob", -1, "", ""},
      {41, "", nullptr, -1, "", ""},
      {422, "CAB", "tabSafraTitulo", -1, "", ""},
  };
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    for (const auto& k : casos)
      NaLinha(d, false, k.banco, "", [&](TForm_& f, TQuery& m) {
        SCOPED_TRACE(std::to_string(k.banco) + " " + k.codigo);
        m.FieldByName("CODIGO_COMPENSACAO")->SetAsString(k.antes);
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(k.codigo);
        f.ConfiguraPaginaModalidade();
        const TPaginaListaBanco& p = *PaginaListaBanco(k.banco);
        TPageControl* pc = f.Ctl<TPageControl>(p.controle);
        EXPECT_EQ(pc->Visible(), k.sub != nullptr);
        int abas = 0;
        for (int i = 0; i < pc->PageCount(); ++i) abas += pc->Pages(i)->TabVisible();
        EXPECT_EQ(abas, k.sub ? 1 : 0);
        if (k.sub) {
          EXPECT_EQ(pc->ActivePage()->Name(), k.sub);
          EXPECT_TRUE(f.Ctl<TTabSheet>(k.sub)->TabVisible());
        }
        if (k.camara >= 0) EXPECT_EQ(f.Ctl<TControl>(p.camara)->Enabled(), k.camara == 1);
        EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), k.depois);
      });
  });
}

TEST_F(PaginasTest, PaginasListadasPaineisESafra) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    // Tributes: the reference and INSS controls only for 16, the favoured party never.
    for (const auto& [codigo, legenda, tamanho] : {std::tuple{"16", "Exercício (DDMMAAAA)", 8},
                                                   std::tuple{"17", "Exercício (MMAAAA)", 6},
                                                   std::tuple{"18", "Exercício (DDMMAAAA)", 8}})
      NaLinha(d, false, 748, "", [&](TForm_& f, TQuery& m) {
        SCOPED_TRACE(codigo);
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(codigo);
        f.ConfiguraPaginaModalidade();
        const TPaginaListaBanco& p = *PaginaListaBanco(748);
        for (const char* r : p.referencia) EXPECT_EQ(f.Ctl<TControl>(r)->Visible(), qstrcmp(codigo, "16") == 0) << r;
        EXPECT_FALSE(f.Ctl<TControl>(p.favorecido)->Visible());
        EXPECT_EQ(f.Ctl<TLabel>(p.rotuloExercicio)->Caption(), QString::fromUtf8(legenda));
        EXPECT_EQ(f.Ctl<TDBEdit>(p.exercicio)->MaxLength(), tamanho);
      });
    // Safra: a cheque hides the clearing house; a later DOC brings caption and group back; a slip
    // keeps a document type already chosen, a transfer resets it.
    NaLinha(d, false, 422, "", [&](TForm_& f, TQuery& m) {
      const auto roda = [&](const char* codigo) {
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(codigo);
        f.ConfiguraPaginaModalidade();
      };
      roda("CHQ");
      EXPECT_FALSE(f.Ctl<TControl>("pnlSafraCamaraCompensacao")->Visible());
      EXPECT_EQ(f.Ctl<TTabSheet>("tabSafraContaCorrente")->Caption(), "Cheque Administrativo");
      roda("TED");
      EXPECT_TRUE(f.Ctl<TControl>("pnlSafraCamaraCompensacao")->Visible());
      EXPECT_EQ(f.Ctl<TTabSheet>("tabSafraContaCorrente")->Caption(), "DOC / TED / Crédito em Conta");
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "02");
      EXPECT_FALSE(f.Ctl<TControl>("rgpSafraCamaraCompensacao")->Enabled());
      roda("CC");
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "03");
      EXPECT_EQ(C(m, "TIPO_DOCUMENTO"), "OUT");
      EXPECT_EQ(C(m, "INDICATIVO_FORMA_PAGAMENTO"), "01");
      // A slip fills only what has no option chosen; the entries before "Outros" store nothing.
      m.FieldByName("TIPO_DOCUMENTO")->Clear();
      m.FieldByName("INDICATIVO_FORMA_PAGAMENTO")->SetAsString("01");
      roda("CAB");
      EXPECT_EQ(f.Ctl<TTabSheet>("tabSafraTitulo")->Caption(), "Liquidação de cobrança");
      EXPECT_EQ(C(m, "TIPO_DOCUMENTO"), "OUT");
      EXPECT_EQ(C(m, "INDICATIVO_FORMA_PAGAMENTO"), "01");
      auto* tt = f.Ctl<TDBRadioGroup>("rgSafraTipoDocumentoTT");
      for (int i = 0; i < 5; ++i) EXPECT_FALSE(tt->ButtonWidget(i)->isEnabled()) << i;
      m.FieldByName("TIPO_DOCUMENTO")->Clear();
      roda("CC");
      EXPECT_EQ(C(m, "TIPO_DOCUMENTO"), "OUT");
    });
    // Banrisul PIX: the key controls open and the account follows the key type.
    NaLinha(d, false, 41, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("45");
      m.FieldByName("TIPO_CHAVE")->SetAsString("02");
      f.ConfiguraPaginaModalidade();
      EXPECT_TRUE(f.Ctl<TControl>("pnlBanrisulPix")->Enabled());
      EXPECT_FALSE(f.edt_Banrisul_chave_pix->ReadOnly());
      EXPECT_TRUE(f.Ctl<TDBEdit>("edtBanrisulAgenciaFornecedor")->ReadOnly());
      f.ckb_Banrisul_tipo_chave_pix->SetItemIndex(4);
      f.ckb_Banrisul_tipo_chave_pixClick();
      EXPECT_FALSE(f.Ctl<TDBEdit>("edtBanrisulAgenciaFornecedor")->ReadOnly());
      EXPECT_TRUE(f.Ctl<TControl>("btnBanrisulBancoFornecedor")->Enabled());
      // A DOC locks the PIX controls and frees the account whatever the key type.
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("03");
      m.FieldByName("TIPO_CHAVE")->SetAsString("02");
      f.ConfiguraPaginaModalidade();
      EXPECT_FALSE(f.Ctl<TControl>("pnlBanrisulPix")->Enabled());
      EXPECT_TRUE(f.edt_Banrisul_chave_pix->ReadOnly());
      EXPECT_FALSE(f.Ctl<TDBEdit>("edtBanrisulAgenciaFornecedor")->ReadOnly());
      // Choosing PIX away from "45" is refused; the key goes with the DOC.
      m.FieldByName("CHAVE_PIX")->SetAsString("X@Y");
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("01");
      f.ConfiguraPaginaModalidade();
      ui.expectBox(QString::fromUtf8("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\""),
                   mrOk);
      EXPECT_THROW(f.rgpBanrisulCamaraCompensacao->SetItemIndex(2), EAbort);
      EXPECT_TRUE(m.FieldByName("CHAVE_PIX")->IsNull());
      EXPECT_TRUE(f.Ctl<TControl>("pnlBanrisulPix")->Enabled());
      f.rgpBanrisulCamaraCompensacao->SetItemIndex(0);
      EXPECT_FALSE(f.Ctl<TControl>("pnlBanrisulPix")->Enabled());
    });
  });
}

// Service-type options, sub-page and tabs of the Itaú and Bradesco CNAB 240 pages.
TEST_F(PaginasTest, ItauEBradescoCnab240SeguemOCodigo) {
  const struct {
    int banco;
    const char* codigo;
    const char* ativa;    // active sub-page after the run; null when the run leaves it to the tabs
    const char* abas;     // visible tabs, in page order, 1 shown
    const char* servico;  // enabled options of the credit sub-page's group
    const char* dup;      // enabled options of the title-settlement group
    bool conta;           // agency and account edits enabled
    char pagador;         // Itaú's payer panel: 'S' shown, 'H' hidden, 0 not looked at
  } casos[] = {
      {341, "05", "TabCreditoCCItau", "10000", "10100100111", "000", true},
      {341, "10", "TabCreditoCCItau", "10000", "11101111111", "000", false},
      {341, "30", "TabDupBancariaItau", "01000", "00100000111", "110", true, 'S'},
      {341, "31", "TabDupBancariaItau", "01000", "00100000111", "110", true, 'S'},
      {341, "13", "TabDupBancariaItau", "01000", "00100000111", "110", true, 'H'},
      {341, "28", "TabDupBancariaItau", "01000", "00010000011", "001", true, 'H'},
      {341, "16", "TabTributoItau", "10100", "00010000011", "000", true},
      {341, "45", nullptr, "10001", "00000000011", "000", true},
      {341, "", nullptr, "10000", "00000000011", "000", true},
      {237, "02", "TabCreditoCCBradesco", "100000", "11101111111111111", "000", false},
      {237, "16", "TabTributoBradesco", "001000", "00010000011111111", "000", true},
      {237, "47", nullptr, "000001", "00000000011111111", "000", true},
      {237, "31", "TabDupBancariaBradesco", "010000", "00100000111111111", "110", true},
      {237, "", nullptr, "100000", "00000000011111111", "000", true},
  };
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    for (const auto& k : casos)
      NaLinha(d, false, k.banco, k.banco == 237 ? "CNAB 240" : "", [&](TForm_& f, TQuery& m) {
        SCOPED_TRACE(std::to_string(k.banco) + " " + k.codigo);
        const bool itau = k.banco == 341;
        const QString x = itau ? "Itau" : "Bradesco";
        TTabSheet* ipva = f.Ctl<TTabSheet>(itau ? "TabIpvaItau" : "TabIpvaBradeco");
        TPageControl* pc = ipva->PageControl();
        // In sequence on the reused form: each case starts from the credit row the opening
        // configured, after whatever the case before left (a PIX row's tab included).
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(k.codigo);
        f.ConfiguraPaginaModalidade();
        if (k.ativa) EXPECT_EQ(pc->ActivePage()->Name(), k.ativa);
        QString abas;
        for (int i = 0; i < pc->PageCount(); ++i) abas += pc->Pages(i)->TabVisible() ? u'1' : u'0';
        EXPECT_EQ(abas, k.abas);
        const auto opcoes = [&](const QString& grupo) {
          QString r;
          auto* g = f.Ctl<TDBRadioGroup>(grupo.toLatin1().constData());
          for (int i = 0; i < g->Items()->Count(); ++i) r += g->ButtonWidget(i)->isEnabled() ? u'1' : u'0';
          return r;
        };
        EXPECT_EQ(opcoes("rgTipoServico" + x), k.servico);
        EXPECT_EQ(opcoes("rgTipoServicoDup" + x), k.dup);
        for (const char* e : {"dbAgForn", "dbCcForn", "lblDigContaForn"})
          EXPECT_EQ(f.Ctl<TControl>((e + x).toLatin1().constData())->Enabled(), k.conta) << e;
        if (k.pagador) EXPECT_EQ(f.Ctl<TControl>("pnlPagadorItau")->Visible(), k.pagador == 'S');
      });
  });
}

// PIX keys typed as a user types them: the key type's characters and length, "+55" on a
// telephone, the exit checks and the upper-casing.
TEST_F(PaginasTest, ChavesPixPorTipoAoDigitar) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    NaLinha(d, false, 237, "CNAB 240", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("45");
      f.ConfiguraPaginaModalidade();
      TTabSheet* pix = f.Ctl<TTabSheet>("TabPix");
      pix->PageControl()->SetActivePage(pix);
      auto* tipo = f.Ctl<TDBRadioGroup>("cxDBRG_tipo_chave_pix");
      auto* chave = f.Ctl<TDBMemo>("DBM_chave_pix");
      const struct {
        int tipo;
        const char* digitado;
        const char* fica;
      } casos[] = {
          {0, "1", "1"},
          {0, "11", "+5511"},
          {0, "11a98765432199", "+5511987654321"},  // letters dropped, no fifteenth character
          {2, "1234x5678901", "12345678901"},
          {3, "abcdefgh-1234-5678-9012-abcdefghijklmnopq", "abcdefgh-1234-5678-9012-abcdefghijklmnop"},
      };
      for (const auto& k : casos) {
        SCOPED_TRACE(k.digitado);
        tipo->SetItemIndex(k.tipo);
        m.FieldByName("CHAVE_PIX")->Clear();
        ui::testing::typeInto(*chave, QString::fromLatin1(k.digitado));
        EXPECT_EQ(chave->Text(), QString::fromLatin1(k.fica));
      }
      // Backspace after one telephone digit leaves the prefix.
      tipo->SetItemIndex(0);
      m.FieldByName("CHAVE_PIX")->Clear();
      ui::testing::typeInto(*chave, QStringLiteral("9"));
      ui::testing::pressKey(*chave, Qt::Key_Backspace);
      EXPECT_EQ(chave->Text(), "+55");
      // Leaving the key: refusals keep the key as typed, the rest is stored upper-cased.
      const struct {
        int tipo;
        const char* chave;
        const char* recusa;
        const char* gravada;
      } saidas[] = {
          {1, "financeiro.fornecedor.com", "O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.", nullptr},
          {1, "financeiro@fornecedor.com", nullptr, "FINANCEIRO@FORNECEDOR.COM"},
          {2, "123456789012", "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.", nullptr},
          {2, "12345678000195", nullptr, "12345678000195"},
          {2, "", nullptr, ""},
          {3, "1b2c3d4e-5f60-7182-93a4-b5c6d7e8f901", nullptr, "1B2C3D4E-5F60-7182-93A4-B5C6D7E8F901"},
      };
      for (const auto& k : saidas) {
        SCOPED_TRACE(k.chave);
        tipo->SetItemIndex(k.tipo);
        m.FieldByName("CHAVE_PIX")->SetAsString(k.chave);
        if (k.recusa) {
          ui.expectBox(QString::fromUtf8(k.recusa), mrOk);
          EXPECT_THROW(chave->OnExit(chave), EAbort);
          EXPECT_EQ(C(m, "CHAVE_PIX"), k.chave);
        } else {
          chave->OnExit(chave);
          EXPECT_EQ(C(m, "CHAVE_PIX"), k.gravada);
        }
      }
      // On this page a new type keeps the key and only changes its length.
      m.FieldByName("CHAVE_PIX")->SetAsString("A@B");
      tipo->SetItemIndex(0);
      EXPECT_EQ(C(m, "CHAVE_PIX"), "A@B");
      EXPECT_EQ(chave->MaxLength(), 14);
      tipo->SetItemIndex(1);
      EXPECT_EQ(chave->MaxLength(), 77);
    });
    // Itaú empties the key when the user switches its type.
    NaLinha(d, false, 341, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("45");
      f.ConfiguraPaginaModalidade();
      TTabSheet* pix = f.Ctl<TTabSheet>("tbPIX");
      pix->PageControl()->SetActivePage(pix);
      auto* tipo = f.Ctl<TDBRadioGroup>("cxTipoChave");
      tipo->SetItemIndex(1);
      m.FieldByName("CHAVE_PIX")->SetAsString("A@B");
      tipo->SetItemIndex(0);
      EXPECT_TRUE(m.FieldByName("CHAVE_PIX")->IsNull());
    });
  });
}

// "Atualizar Fornecedor" over MOD-9001's supplier: the path by bank and modality, the row read
// back, the refusals and a failing statement.
TEST_F(PaginasTest, AtualizaFornecedorPelaContaOuPelaChave) {
  const std::string fornecedor =
      std::to_string(Scalar("select codigo_fornecedor from tavro_fin.titulo_pagar where numero_titulo = 'MOD-9001'").asInt());
  const auto leitura = [&](const char* colunas) {
    return QString::fromStdString(
        Scalar(std::string("select ") + colunas + " from tavro_mat.fornecedor where codigo_fornecedor = " + fornecedor)
            .asText());
  };
  const QString pergunta = QString::fromUtf8(
      "Confirma a atualização dos dados referente \r\n a banco, agência e conta-corrente no cadastro do fornecedor?");
  const QString recusa = QString::fromUtf8("Não foi possível atualizar os dados no cad. do fornecedor! (");
  const struct {
    int banco;
    const char* modalidade;
    const char* depois;  // supplier's columns after the click; null when nothing is written
  } casos[] = {
      {341, "45", "04|ABCD-1234|341|1234|98765"},   {237, "47", "04|ABCD-1234|341|1234|98765"},
      {41, "45", "04|ABCD-1234|341|1234|98765"},    {637, "47", "04|ABCD-1234|341|1234|98765"},
      {748, "45", "02|financeiro@fornecedor.com.br|1|77|5544"},
      {341, "03", "02|financeiro@fornecedor.com.br|1|77|5544"},
  };
  const char* colunas = "tipo_chave || '|' || chave_pix || '|' || codigo_banco || '|' || codigo_agencia || '|' || "
                        "conta_corrente_fornecedor";
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    for (const auto& k : casos) {
      Exec("update tavro_mat.fornecedor set codigo_banco = 341, codigo_agencia = '1234', conta_corrente_fornecedor = "
           "'98765', tipo_chave = '02', chave_pix = 'financeiro@fornecedor.com.br' where codigo_fornecedor = " + fornecedor);
      NaLinha(d, false, k.banco, k.banco == 237 ? "CNAB 240" : "", [&](TForm_& f, TQuery& m) {
        SCOPED_TRACE(std::to_string(k.banco) + " " + k.modalidade);
        for (const auto& [c, v] : {std::pair{"MODALIDADE_PAGAMENTO", k.modalidade}, {"TIPO_CHAVE", "04"},
                                   {"CHAVE_PIX", "abcd-1234"}, {"CODIGO_BANCO_FORNECEDOR", "1"},
                                   {"CODIGO_AGENCIA_FORNECEDOR", "77"}, {"DIGITO_AGENCIA_FORNECEDOR", "0"},
                                   {"CONTA_CORRENTE_FORNECEDOR", "5544"}, {"DIGITO_CONTA_FORNECEDOR", "3"}})
          m.FieldByName(c)->SetAsString(v);
        const bool pix = QString::fromLatin1(k.depois).startsWith("04");
        ui.expectBox(pergunta, mrYes);
        // Only the account path tells that it wrote; the key path shows nothing more.
        if (!pix) ui.expectBox("Dados atualizados!", mrOk);
        f.B_AtualizaCadForn->Click();
        EXPECT_EQ(ui.script().pendingCount(), 0);
        EXPECT_EQ(leitura(colunas).toStdString(), pix ? "04|ABCD-1234|341|1234|98765" : "02|financeiro@fornecedor.com.br|1|77|5544");
      });
      // Cancelling the row afterwards keeps what was written.
      EXPECT_EQ(leitura(colunas), k.depois);
    }
    const QString antes = leitura(colunas);
    NaLinha(d, false, 341, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("03");
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsString("1");
      // No writes nothing.
      ui.expectBox(pergunta, mrNo);
      f.B_AtualizaCadForn->Click();
      // An empty agency or bank warns and writes nothing.
      m.FieldByName("CODIGO_AGENCIA_FORNECEDOR")->Clear();
      ui.expectBox(pergunta, mrYes);
      ui.expectBox(QRegularExpression("^" + QRegularExpression::escape(recusa)), mrOk);
      EXPECT_THROW(f.B_AtualizaCadForn->Click(), EAbort);
      m.FieldByName("CODIGO_AGENCIA_FORNECEDOR")->SetAsString("88");
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->Clear();
      ui.expectBox(pergunta, mrYes);
      ui.expectBox(recusa + QString::fromUtf8("Banco do fornecedor não informado)"), mrOk);
      EXPECT_THROW(f.B_AtualizaCadForn->Click(), EAbort);
      // A PIX row with no key keeps the supplier's.
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("45");
      m.FieldByName("CHAVE_PIX")->Clear();
      ui.expectBox(pergunta, mrYes);
      ui.expectBox(recusa + QString::fromUtf8("Chave PIX não informada)"), mrOk);
      EXPECT_THROW(f.B_AtualizaCadForn->Click(), EAbort);
      // ... and so does one with a key but no key type.
      m.FieldByName("TIPO_CHAVE")->Clear();
      m.FieldByName("CHAVE_PIX")->SetAsString("abcd-1234");
      ui.expectBox(pergunta, mrYes);
      ui.expectBox(recusa + QString::fromUtf8("Tipo da chave PIX não informado)"), mrOk);
      EXPECT_THROW(f.B_AtualizaCadForn->Click(), EAbort);
      // A failing statement has its box and nothing changes.
      m.FieldByName("TIPO_CHAVE")->SetAsString("04");
      m.FieldByName("CHAVE_PIX")->SetAsString("chave-nova");
      db->setFaultHook([](const std::string& sql, int64_t) {
        if (sql.find("UPDATE /*PRG #6018 */ tavro_mat.fornecedor") != std::string::npos)
          throw sqlengine::Error(20002, "disco cheio");
      });
      ui.expectBox(pergunta, mrYes);
      ui.expectBox(QRegularExpression("^Erro ao atualizar os dados do fornecedor\\. \\(.*disco cheio.*\\)$"), mrOk);
      f.B_AtualizaCadForn->Click();
      db->setFaultHook({});
    });
    EXPECT_EQ(leitura(colunas), antes);
  });
  // A title whose supplier is not in the registry: both paths say so, and the account path never
  // says "Dados atualizados!".
  const std::string original =
      std::to_string(Scalar("select codigo_fornecedor from tavro_fin.titulo_pagar where numero_titulo = 'MOD-9001'").asInt());
  const struct {
    const char* modalidade;
    std::vector<std::pair<const char*, const char*>> colunas;
  } desconhecido[] = {
      {"45", {{"TIPO_CHAVE", "04"}, {"CHAVE_PIX", "xyz"}}},
      {"03", {{"CODIGO_BANCO_FORNECEDOR", "1"}, {"CODIGO_AGENCIA_FORNECEDOR", "77"}, {"CONTA_CORRENTE_FORNECEDOR", "5544"}}},
  };
  for (const auto& k : desconhecido) {
    SCOPED_TRACE(k.modalidade);
    Exec("update tavro_fin.titulo_pagar set codigo_fornecedor = " + original + " where numero_titulo = 'MOD-9001'");
    Abre([&](TF_Titulo_Pagar_Detalhe& d) {
      Exec("update tavro_fin.titulo_pagar set codigo_fornecedor = 999999 where numero_titulo = 'MOD-9001'");
      F_Titulo_Pagar->Q_TituloPagar->FieldByName("CODIGO_FORNECEDOR")->SetAsInteger(999999);
      NaLinha(d, false, 341, "", [&](TForm_& f, TQuery& m) {
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(k.modalidade);
        for (const auto& [c, v] : k.colunas) m.FieldByName(c)->SetAsString(v);
        ui.expectBox(pergunta, mrYes);
        ui.expectBox(QString::fromUtf8("Fornecedor não encontrado no cadastro. Nenhum dado foi atualizado."), mrOk);
        f.B_AtualizaCadForn->Click();
        EXPECT_EQ(ui.script().pendingCount(), 0);
      });
    });
  }
  // The demo's stored Sofisa QR-code row: its opening clears the key type and key, so the button
  // refuses and the supplier keeps its key.
  const std::string chaveDoFornecedor =
      "select f.tipo_chave || '|' || f.chave_pix from tavro_mat.fornecedor f, tavro_fin.titulo_pagar t "
      "where f.codigo_fornecedor = t.codigo_fornecedor and t.numero_titulo = 'MOD-9010'";
  const std::string antes = Scalar(chaveDoFornecedor).asText();
  ASSERT_EQ(antes, "04|7D9F0335-8DCC-4054-9BF9-0DBD61D36906");
  Abre(
      [&](TF_Titulo_Pagar_Detalhe& d) {
        TQuery& m = *d.Q_Titulo_Modalidade;
        ASSERT_TRUE(m.Locate("ID_TITULO_PAGAR_MODALIDADE", 9104));
        ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& form) {
          auto& f = static_cast<TForm_&>(form);
          EXPECT_TRUE(f.B_AtualizaCadForn->Enabled());
          ui.expectBox(pergunta, mrYes);
          ui.expectBox(recusa + QString::fromUtf8("Tipo da chave PIX não informado)"), mrOk);
          EXPECT_THROW(f.B_AtualizaCadForn->Click(), EAbort);
          m.Cancel();
          return mrCancel;
        });
        d.SpeedButton2->Click();
      },
      "MOD-9010");
  EXPECT_EQ(Scalar(chaveDoFornecedor).asText(), antes);
}

// The pages' small rules as a user leaves or clicks their controls.
TEST_F(PaginasTest, RegrasMiudasDasPaginas) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    // Leaving a payee name makes the payee a person; an empty name changes nothing.
    const struct {
      int banco;
      const char* leiaute;
      const char* edit;
    } favorecidos[] = {{237, "", "DBEdit32"},           {399, "", "DBEdit4"},
                       {748, "", "EdtSicrediFavorecido"}, {637, "", "edtSofisaFavorecido"},
                       {41, "", "edtBanrisulFavorecido"}, {422, "", "edtSafraFavorecido"}};
    for (const auto& k : favorecidos)
      NaLinha(d, false, k.banco, k.leiaute, [&](TForm_& f, TQuery& m) {
        SCOPED_TRACE(k.edit);
        auto* e = f.Ctl<TDBEdit>(k.edit);
        for (const auto& [nome, tipo] : {std::pair{"", "J"}, std::pair{"JOSE DA SILVA", "F"}}) {
          m.FieldByName("TIPO_PESSOA_FAVORECIDO")->SetAsString("J");
          m.FieldByName("RAZAO_SOCIAL_FAVORECIDO")->SetAsString(nome);
          e->OnExit(e);
          EXPECT_EQ(C(m, "TIPO_PESSOA_FAVORECIDO"), tipo) << nome;
        }
      });
    // HSBC: leaving the document or the account type fills an empty service type with 20 only.
    NaLinha(d, false, 399, "", [&](TForm_& f, TQuery& m) {
      for (const char* controle : {"DBEdit5", "AdrockDBRadioGroup6"})
        for (const auto& [antes, depois] : {std::pair{"", "20"}, std::pair{"01", "01"}}) {
          SCOPED_TRACE(std::string(controle) + " " + antes);
          m.FieldByName("FINALIDADE_DOC")->SetAsString(antes);
          auto* c = f.Ctl<TWinControl>(controle);
          c->OnExit(c);
          EXPECT_EQ(C(m, "FINALIDADE_DOC"), depois);
        }
    });
    // The old Bradesco DOC page, shown, as the user moves through it.
    NaLinha(d, false, 237, "", [&](TForm_& f, TQuery& m) {
      ui::testing::showForm(f);
      // Leaving the paying bank reads its layout: the old one is set again afterwards.
      f.Ctl<TDBEdit>("DBEdit32")->SetFocus();
      f.leiaute_pagfor.clear();
      f.MostraTabBanco();
      Escolhe(f, "DBComboBox1", 5);  // "08", with the balance time
      auto* tipo = f.Ctl<TDBRadioGroup>("AdrockRadioGroup2");
      auto* primeira = f.Ctl<TDBRadioGroup>("AdrockRadioGroup3");
      auto* segunda = f.Ctl<TDBRadioGroup>("AdrockRadioGroup4");
      auto* conta = f.Ctl<TDBRadioGroup>("AdrockDBRadioGroup1");
      auto* hora = f.Ctl<TDBEdit>("AdrockDBDateTimeEdit4");
      TWinControl* fora = f.Ctl<TDBEdit>("DBEdit32");  // where the user was before
      // The holder decides which purpose shows.
      tipo->SetItemIndex(1);
      EXPECT_TRUE(segunda->Visible());
      EXPECT_FALSE(primeira->Visible());
      Foto(f, "TabSheet_doc_mesma_titularidade");
      tipo->SetItemIndex(0);
      EXPECT_TRUE(primeira->Visible());
      EXPECT_FALSE(segunda->Visible());
      // Leaving the DOC/TED type: an empty purpose becomes 1 and takes the focus; a purpose kept
      // keeps the focus where it is.
      fora->SetFocus();
      m.FieldByName("FINALIDADE_DOC")->SetAsString("7");
      tipo->OnExit(tipo);
      EXPECT_EQ(C(m, "FINALIDADE_DOC"), "7");
      EXPECT_TRUE(fora->Focused());
      m.FieldByName("FINALIDADE_DOC")->Clear();
      tipo->OnExit(tipo);
      EXPECT_EQ(C(m, "FINALIDADE_DOC"), "1");
      EXPECT_TRUE(primeira->Focused());
      // Leaving the purpose: the other pages' short account codes become this page's current account.
      for (const auto& [antes, depois, foco] : {std::tuple{"", "01", true}, std::tuple{"1", "01", true},
                                                std::tuple{"2", "01", true}, std::tuple{"02", "02", false},
                                                std::tuple{"12", "12", false}}) {
        SCOPED_TRACE(antes);
        fora->SetFocus();
        m.FieldByName("TIPO_CONTA")->SetAsString(antes);
        primeira->OnExit(primeira);
        EXPECT_EQ(C(m, "TIPO_CONTA"), depois);
        EXPECT_EQ(conta->Focused(), foco);
      }
      // Leaving the balance time: "C" or "D" stay, anything else becomes "C"; the focus goes to the type.
      for (const auto& [antes, depois] : {std::pair{"D", "D"}, std::pair{"C", "C"}, std::pair{"", "C"}, std::pair{"X", "C"}}) {
        SCOPED_TRACE(antes);
        fora->SetFocus();
        m.FieldByName("CAMPO_LIVRE")->SetAsString(antes);
        hora->OnExit(hora);
        EXPECT_EQ(C(m, "CAMPO_LIVRE"), depois);
        EXPECT_TRUE(tipo->Focused());
      }
      // The DDA page: leaving the account type fills an empty document type while its group shows.
      auto* dda = f.Ctl<TDBRadioGroup>("cxDBRadioGroup10");
      auto* documento = f.Ctl<TDBRadioGroup>("cxDBRadioGroup18");
      for (const auto& [visivel, antes, depois] : {std::tuple{true, "", "01"}, std::tuple{true, "04", "04"},
                                                   std::tuple{false, "", ""}}) {
        documento->SetVisible(visivel);
        m.FieldByName("TIPO_DOCUMENTO")->SetAsString(antes);
        dda->OnExit(dda);
        EXPECT_EQ(C(m, "TIPO_DOCUMENTO"), depois) << visivel << antes;
      }
      documento->SetVisible(true);
    });
    // Safra's clearing house away from "45" empties the PIX key without a word.
    NaLinha(d, false, 422, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("CC");
      f.ConfiguraPaginaModalidade();
      m.FieldByName("TIPO_CHAVE")->SetAsString("02");
      m.FieldByName("CHAVE_PIX")->SetAsString("A@B");
      f.Ctl<TDBRadioGroup>("rgpSafraCamaraCompensacao")->SetItemIndex(1);
      EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "02");
      EXPECT_TRUE(m.FieldByName("CHAVE_PIX")->IsNull());
      EXPECT_TRUE(m.FieldByName("TIPO_CHAVE")->IsNull());
    });
    // Banrisul: PIX away from "45" is refused with its box, the key already gone.
    NaLinha(d, false, 41, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("10");
      f.ConfiguraPaginaModalidade();
      m.FieldByName("CHAVE_PIX")->SetAsString("A@B");
      ui.expectBox(QString::fromUtf8("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\""),
                   mrOk);
      EXPECT_THROW(f.rgpBanrisulCamaraCompensacao->SetItemIndex(2), EAbort);
      EXPECT_TRUE(m.FieldByName("CHAVE_PIX")->IsNull());
    });
    // The clear buttons of the bill pages: on a browsed row they only empty their edits.
    const struct {
      int banco;
      const char* leiaute;
      const char* botaoCodigo;
      const char* codigo;
      const char* botaoBlocos;  // the typed line's, or null
      const char* bloco1;
    } limpas[] = {{756, "", "SpeedButton30", "EdtCodBarraSicoobCtaTriComCodigoBarra", "SpeedButton32",
                   "EdtLinDig1SicoobCtaTriComCodigoBarra"},
                  {41, "", "SpeedButton39", "EdtCodBarraBanrisulCtaTriComCodigoBarra", nullptr, nullptr},
                  {237, "CNAB 240", "SpeedButton27", "edtCodBarraBradescoCtaTriComCodigoBarra", "SpeedButton13",
                   "edtLinDig1BradescoCtaTriComCodigoBarra"},
                  {33, "", "SpeedButton24", "edtCodBarraSantanderCtaTriComCodigoBarra", "SpeedButton28",
                   "edtLinDig1SantanderCtaTriComCodigoBarra"}};
    // Sicoob joins the registry here: leaving the paying bank's edit looks it up.
    Exec("insert into tavro_fin.banco (codigo_banco, nome, leiaute_pagfor, remessa_pagamento_eletronico) "
         "values (756, 'Sicoob', 'PAGFOR', '/pagfor/756/remessa')");
    for (const auto& k : limpas)
      NaLinha(d, false, k.banco, k.leiaute, [&](TForm_& f, TQuery& m) {
        SCOPED_TRACE(k.botaoCodigo);
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("11");
        m.FieldByName("CODIGO_BARRA_BOLETO")->SetAsString("83600000001234500000000000000000000000000000");
        m.FieldByName("LINHA_DIGITAVEL_BOLETO")->SetAsString("836000000012345000000000000000000000000000000000");
        m.FieldByName("LINHA_DIGITAVEL_BLOCO1")->SetAsString("836000000012");
        for (const char* data : {"DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"})
          m.FieldByName(data)->SetAsFloat(EncodeDate(2099, 1, 15));
        f.ConfiguraPaginaModalidade();
        ui::testing::showForm(f);
        f.DBEdit1->SetFocus();  // the user left the paying bank before the row was saved
        m.Post();
        f.Ctl<TSpeedButton>(k.botaoCodigo)->Click();
        if (k.botaoBlocos) f.Ctl<TSpeedButton>(k.botaoBlocos)->Click();
        EXPECT_EQ(m.State(), dsBrowse);
        EXPECT_EQ(C(m, "CODIGO_BARRA_BOLETO").size(), 44);
        EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BOLETO").size(), 48);
        EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BLOCO1"), "836000000012");
        EXPECT_EQ(f.Ctl<TDBEdit>(k.codigo)->Text(), "");
        if (k.bloco1) EXPECT_EQ(f.Ctl<TDBEdit>(k.bloco1)->Text(), "");
        m.Edit();
        m.FieldByName("VALOR")->SetAsFloat(m.FieldByName("VALOR")->AsFloat() + 1);
      });
    // SICOOB's slip grid: leaving the value edit copies the current field into the row.
    NaLinha(d, false, 756, "", [&](TForm_& f, TQuery& m) {
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("30");
      f.ConfiguraPaginaModalidade();
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsString("341");
      SaidaDe(f, "DBEdtCodBancoFornSicoob");
      ASSERT_TRUE(f.Q_Grid->Active());
      ASSERT_TRUE(f.Q_Grid->Locate("NOME_CAMPO", QStringLiteral("FATOR_VENCIMENTO")));
      f.Q_Grid->Edit();
      f.Q_Grid->FieldByName("VALOR_CAMPO")->SetAsString("4321");
      auto* valor = f.Ctl<TDBEdit>("DBEdit184");
      EXPECT_EQ(valor->Text(), "4321");
      valor->OnExit(valor);
      EXPECT_EQ(C(m, "FATOR_VENCIMENTO"), "4321");
    });
  });
}

// The demo title MOD-9010 has a stored row per listed, Itaú and Bradesco CNAB 240 page; each opens
// on its page and sub-page with the controls its code leads to.
TEST_F(PaginasTest, LinhasDeDemonstracaoAbremNaSuaPagina) {
  const struct {
    int id;
    const char* pagina;
    const char* sub;         // the visible tab of the bank's sub-pages that must be there
    const char* habilitado;  // a control the code enables
    const char* desabilitado;
    const char* compensacao;
  } casos[] = {
      {9101, "tabBanrisul", "tabBanrisulContaCorrente", "pnlBanrisulPix", "rgpBanrisulCamaraCompensacao", "009"},
      {9102, "TabItau", "tbPIX", "memoChave", "memoQRCode", ""},
      {9103, "TabBradescoCNAB240", "TabPix", "DBM_chave_pix", "DBM_pix_qrcode", ""},
      {9104, "tabSofisa", "tabSofisaPIX", "edt_sofisa_pix_qrcode", "edt_Sofisa_chave_pix", ""},
      {9105, "TbSSicoob", "TbSCreditoCCSicoob", "DBEdit156", "cxDBRadioGroup28", "700"},
      {9106, "TabSicredi", "TbSCreditoCCSicredi", "RGCompensacaoSicredi", nullptr, ""},
      {9107, "tabSafra", "tabSafraContaCorrente", "edtSafraContaCorrenteFornecedor", "rgpSafraCamaraCompensacao", "02"},
  };
  Abre(
      [&](TF_Titulo_Pagar_Detalhe& d) {
        TQuery& m = *d.Q_Titulo_Modalidade;
        for (const auto& k : casos) {
          SCOPED_TRACE(k.id);
          ASSERT_TRUE(m.Locate("ID_TITULO_PAGAR_MODALIDADE", k.id));
          ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& form) {
            auto& f = static_cast<TForm_&>(form);
            EXPECT_EQ(f.PageControl1->ActivePage()->Name(), k.pagina);
            TTabSheet* sub = f.Ctl<TTabSheet>(k.sub);
            EXPECT_TRUE(sub->TabVisible());
            EXPECT_TRUE(f.Ctl<TControl>(k.habilitado)->Enabled());
            if (k.desabilitado) EXPECT_FALSE(f.Ctl<TControl>(k.desabilitado)->Enabled());
            EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), k.compensacao);
            m.Cancel();
            return mrCancel;
          });
          d.SpeedButton2->Click();
        }
      },
      "MOD-9010");
}

TEST_F(PaginasTest, FotosDasPaginasESubpaginas) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    for (const TPaginaBanco& pb : PaginasBanco())
      NaLinha(d, false, pb.banco, pb.leiaute == 1 ? "CNAB 240" : "", [&](TForm_& f, TQuery& m) {
        // The paying bank's name, as the bank look-up shows it.
        m.FieldByName("BANCO_MODALIDADE")->SetAsString(QString::fromStdString(
            Scalar("select nvl(max(nome), '-') from tavro_fin.banco where codigo_banco = " + std::to_string(pb.banco)).asText()));
        for (const TSubpaginaBanco& s : pb.subpaginas) {
          TTabSheet* t = f.Ctl<TTabSheet>(s.nome);
          t->PageControl()->SetVisible(true);
          t->SetTabVisible(true);
          t->PageControl()->SetActivePage(t);
          Foto(f, QString::fromLatin1(s.nome));
        }
      });
  });
}

}  // namespace
