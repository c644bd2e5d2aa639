// Bank slips on the modality form: the FEBRABAN tests of a typed code, the typed line turned
// into its bar code, the cut of a code into the row by the bar-code type's layout with its
// field grid, and the paying bank's exit, over the demo slip title.
#include "module/framework/U_PesquisaGlobal.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Boleto.h"
#include "module/payment_modalities/test_modalidade_support.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"

namespace {

using modalidadetest::ModalidadeTest;
using ui::testing::ModalScript;
using TForm_ = TF_Titulo_Pagar_Detalhe_Modalidade;

// Made apart from the code under test: banks 001, 341 and 237 with their digits.
const char* const kBarra001 = "00196100000000123450000001234567890123456789";
const char* const kLinha001 = "00190000090123456789701234567897610000000012345";
const char* const kBarra341 = "34192987600001500001091234567812345678901000";
const char* const kLinha341 = "34191091233456781234156789010008298760000150000";
const char* const kBarra237 = "23798100000000123451234509876543210987654321";
const char* const kLinha237 = "23791234540987654321709876543217810000000012345";

const QString kCaixaDigitoBarra =
    QStringLiteral("Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!");
const QString kCaixaDigitoLinha = QStringLiteral("Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!");
const QString kCaixaTamanhoBarra = QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra Incorreta!");
const QString kCaixaTamanhoLinha = QStringLiteral("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!");

QString TrocaDigito(const char* codigo, int posicao, char digito) {
  QString s = QString::fromLatin1(codigo);
  s[posicao - 1] = QLatin1Char(digito);
  return s;
}

TEST(BoletoCodigos, VetoresFebraban) {
  const struct {
    QString codigo;
    bool linha;
    QString caixa;  // empty: accepted
  } casos[] = {
      {kBarra001, false, {}},
      {kBarra341, false, {}},
      {kBarra237, false, {}},
      {TrocaDigito(kBarra001, 5, '7'), false, kCaixaDigitoBarra},        // wrong general digit
      {TrocaDigito(kBarra341, 30, '0'), false, kCaixaDigitoBarra},       // a digit the general digit covers
      {QString::fromLatin1(kBarra001) + "1", false, kCaixaTamanhoBarra},
      {QStringLiteral("0019"), false, kCaixaTamanhoBarra},          // does not reach its digit
      {TrocaDigito(kBarra001, 20, 'A'), false, kCaixaDigitoBarra},       // a letter: refused, no crash
      {kLinha001, true, {}},
      {kLinha341, true, {}},
      {kLinha237, true, {}},
      {TrocaDigito(kLinha001, 10, '0'), true, kCaixaDigitoLinha},        // field 1
      {TrocaDigito(kLinha341, 21, '0'), true, kCaixaDigitoLinha},        // field 2
      {TrocaDigito(kLinha237, 32, '0'), true, kCaixaDigitoLinha},        // field 3
      {QString::fromLatin1(kLinha001) + "0", true, kCaixaTamanhoLinha},
      {kBarra001, true, kCaixaDigitoLinha},                         // 44 digits read as a typed line
      {QString::fromLatin1(kLinha001).left(20), true, kCaixaTamanhoLinha},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo.toStdString());
    const auto caixa = ChecaCodigoBoleto(c.codigo, c.linha);
    EXPECT_EQ(caixa.value_or(QString()), c.caixa);
  }
  for (const auto& [linha, barra] : {std::pair{kLinha001, kBarra001}, {kLinha341, kBarra341}, {kLinha237, kBarra237}})
    EXPECT_EQ(LinhaDigitavelParaCodigoBarras(QString::fromLatin1(linha)), QString::fromLatin1(barra));
  // Bank 237, currency 9, general digit 1, factor 1000 and 123.45: the slices land in the bar-code order.
  QString linha = QStringLiteral("2379") + "ABCDE" + "x" + "FGHIJKLMNO" + "y" + "PQRSTUVWXY" + "z" + "1" + "1000" +
                  "0000012345";
  ASSERT_EQ(linha.size(), 47);
  EXPECT_EQ(LinhaDigitavelParaCodigoBarras(linha), QStringLiteral("237911000000001234") + "5" + "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(LinhaDigitavelParaCodigoBarras(linha.left(30)).size(), 3 + 1 + 5 + 10 + 9);
  EXPECT_EQ(MensagemCodigoCurto(44, 40),
            QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização desse "
                           "banco!\rExistem campos parametrizados que vão até a posição 44 e o código de barras "
                           "informado possui apenas 40 posições."));
  // The pages in the bank order, 237 by its layout.
  EXPECT_STREQ(PaginaBoleto(237, QStringLiteral("CNAB 240"))->sub, "TabDupBancariaBradesco");
  EXPECT_STREQ(PaginaBoleto(237, QString())->sub, "TabSheet_terceiro");
  EXPECT_STREQ(PaginaBoleto(237, QStringLiteral("CNAB 240 "))->sub, "TabSheet_terceiro");
  EXPECT_STREQ(PaginaBoleto(756, QString())->codigo, "EdtCodBarraSicoob");
  EXPECT_EQ(PaginaBoleto(104, QString()), nullptr);
  EXPECT_EQ(PaginasBoleto().size(), 14u);
}

// ---------------------------------------------------------------- on the form

class BoletoTest : public ModalidadeTest {
protected:
  // Runs `passo` over the stored slip row of MOD-9004 (paying bank 1, form "31", type 1).
  void NaLinhaBoleto(const std::function<void(TForm_&, TQuery&)>& passo, bool nova = false,
                     const char* titulo = "MOD-9004") {
    Abre(
        [&](TF_Titulo_Pagar_Detalhe& d) {
          ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
            passo(static_cast<TForm_&>(f), *d.Q_Titulo_Modalidade);
            ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
            return mrCancel;
          });
          (nova ? d.SpeedButton1 : d.SpeedButton2)->Click();
        },
        titulo);
  }
  static void Enter(TForm_& f, const char* edit) {
    Word k = VK_RETURN;
    f.Ctl<TEdit>(edit)->OnKeyDown(nullptr, k, {});
  }
  static void Sai(TForm_& f, const char* edit) { f.Ctl<TEdit>(edit)->OnExit(nullptr); }
  static QString C(TQuery& m, const char* campo) { return m.FieldByName(campo)->AsString(); }
  // A picture of a slip sub-page with its split fields.
  void FotoSub(TForm_& f, const char* sub, const QString& nome) {
    TTabSheet* t = f.Ctl<TTabSheet>(sub);
    t->SetTabVisible(true);
    t->PageControl()->SetActivePage(t);
    Foto(f, nome);
  }
  static void Banco(TForm_& f, TQuery& m, int banco, const char* leiaute = "PAGFOR") {
    m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(banco);
    f.leiaute_pagfor = QString::fromLatin1(leiaute);
    f.MostraTabBanco();
  }
};

TEST_F(BoletoTest, CorteDoCodigoPeloLeiauteEGradeDosCampos) {
  NaLinhaBoleto([&](TForm_& f, TQuery& m) {
    EXPECT_EQ(f.PageControl1->ActivePage()->Name(), "TabBrasil");
    // The demo slip's stored codes carry their digits.
    EXPECT_FALSE(ChecaCodigoBoleto(C(m, "CODIGO_BARRA_BOLETO"), false));
    EXPECT_FALSE(ChecaCodigoBoleto(C(m, "LINHA_DIGITAVEL_BOLETO"), true));
    TEdit* e = f.Ctl<TEdit>("edtCodBarBB");
    auto* rg = f.Ctl<TDBRadioGroup>("rgTipoLayoutBB");
    e->SetText(kBarra001);
    Enter(f, "edtCodBarBB");
    EXPECT_DOUBLE_EQ(m.FieldByName("VALOR_DOCUMENTO")->AsFloat(), 123.45);  // "0000012345"
    EXPECT_EQ(C(m, "FATOR_VENCIMENTO"), "1000");
    EXPECT_EQ(C(m, "DIGITO_CODIGO_BARRA"), "6");
    EXPECT_EQ(C(m, "CAMPO_LIVRE"), "0000001234567890123456789");
    ASSERT_TRUE(f.Q_Grid->Active());
    EXPECT_EQ(f.Q_Grid->RecordCount(), 5);
    QStringList valores;
    for (f.Q_Grid->First(); !f.Q_Grid->Eof(); f.Q_Grid->Next())
      valores << f.Q_Grid->FieldByName("NOME_CAMPO")->AsString() + "=" + f.Q_Grid->FieldByName("VALOR_CAMPO")->AsString();
    valores.sort();
    EXPECT_EQ(valores.join(u';').toStdString(), QStringLiteral("CAMPO_LIVRE=0000001234567890123456789;DIGITO_CODIGO_BARRA=6;"
                                                 "FATOR_VENCIMENTO=1000;MOEDA=9;VALOR_DOCUMENTO=123%1")
                                      .arg(QString(FormatSettings.DecimalSeparator) + "45").toStdString());
    EXPECT_ANY_THROW(f.Q_Grid->Append());  // the grid takes no new rows
    // A correction in the grid reaches the row.
    ASSERT_TRUE(f.Q_Grid->Locate("NOME_CAMPO", QStringLiteral("FATOR_VENCIMENTO")));
    f.Q_Grid->Edit();
    f.Q_Grid->FieldByName("VALOR_CAMPO")->SetAsString("2000");
    f.SetaValorCampoBoleto(true);
    EXPECT_EQ(C(m, "FATOR_VENCIMENTO"), "2000");

    // The typed line: the free field's three slices joined in order; the layout's label follows.
    rg->SetItemIndex(1);
    EXPECT_EQ(f.Ctl<TLabel>("lblCodBarBB")->Caption(), "Linha Digitável");
    e->SetText(kLinha237);
    Sai(f, "edtCodBarBB");  // leaving in typed-line mode splits
    EXPECT_EQ(C(m, "CAMPO_LIVRE"), "1234509876543210987654321");
    EXPECT_EQ(C(m, "DIGITO_CODIGO_BARRA"), "8");
    EXPECT_DOUBLE_EQ(m.FieldByName("VALOR_DOCUMENTO")->AsFloat(), 123.45);

    // Too short for the layout: the box names 44 and 40, nothing changes.
    rg->SetItemIndex(0);
    e->SetText(QString::fromLatin1(kBarra341).left(40));
    ui.expectBox(MensagemCodigoCurto(44, 40), mrOk);
    EXPECT_THROW(Enter(f, "edtCodBarBB"), EAbort);
    EXPECT_EQ(C(m, "CAMPO_LIVRE"), "1234509876543210987654321");
    // "!" is never split; the clear button empties the edit only.
    e->SetText("!");
    Enter(f, "edtCodBarBB");
    EXPECT_EQ(C(m, "FATOR_VENCIMENTO"), "1000");
    f.Ctl<TSpeedButton>("btnLimpaCodBarBB")->Click();
    EXPECT_EQ(e->Text(), "");
    EXPECT_EQ(C(m, "FATOR_VENCIMENTO"), "1000");

    // Leaving in bar-code mode: "31" tests the digit and does not split; another form tests nothing.
    e->SetText(TrocaDigito(kBarra341, 5, '3'));
    ui.expectBox(kCaixaDigitoBarra, mrOk);
    EXPECT_THROW(Sai(f, "edtCodBarBB"), EAbort);
    m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("01");
    Sai(f, "edtCodBarBB");
    EXPECT_EQ(C(m, "FATOR_VENCIMENTO"), "1000");
    Enter(f, "edtCodBarBB");  // Enter splits whatever the digits
    EXPECT_EQ(C(m, "FATOR_VENCIMENTO"), "9876");

    // A numeric column left empty shows 0 and holds 0 after a scroll.
    m.FieldByName("FATOR_VENCIMENTO")->Clear();
    m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(1);
    rg->SetItemIndex(1);
    rg->SetItemIndex(0);
    ASSERT_TRUE(f.Q_Grid->Locate("NOME_CAMPO", QStringLiteral("FATOR_VENCIMENTO")));
    EXPECT_EQ(f.Q_Grid->FieldByName("VALOR_CAMPO")->AsString(), "0");
    f.Q_Grid->First();
    EXPECT_TRUE(!m.FieldByName("FATOR_VENCIMENTO")->IsNull() && m.FieldByName("FATOR_VENCIMENTO")->AsFloat() == 0);

    // A type without a typed-line layout: empty grid, nothing cut.
    m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(3);
    rg->SetItemIndex(1);
    EXPECT_FALSE(f.Q_Grid->Active());
    FotoSub(f, "TabDupBancariaBB", QStringLiteral("boleto_bb"));
  });
}

TEST_F(BoletoTest, ItauSantanderEBancoDoFornecedor) {
  // Sicoob joins the registry here: leaving the paying bank's edit looks it up.
  Exec("insert into tavro_fin.banco (codigo_banco, nome, leiaute_pagfor, remessa_pagamento_eletronico) "
       "values (756, 'Sicoob', 'PAGFOR', '/pagfor/756/remessa')");
  NaLinhaBoleto([&](TForm_& f, TQuery& m) {
    // Itaú: Enter keeps a typed line and its bar code, a bar code alone, nothing of another length
    // (type 3 cuts only up to position 30).
    Banco(f, m, 341);
    m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(3);
    f.Ctl<TDBRadioGroup>("rgTipoLayoutItau")->SetItemIndex(0);
    const struct {
      QString codigo;
      const char* linha;
      const char* barra;
    } itau[] = {{kLinha341, kLinha341, kBarra341}, {QString::fromLatin1(kLinha341).left(45), "", ""}};
    for (const auto& c : itau) {
      f.Ctl<TEdit>("edtCodBarItau")->SetText(c.codigo);
      Enter(f, "edtCodBarItau");
      EXPECT_EQ(C(m, "LINHA_DIGITAVEL_BOLETO"), c.linha);
      EXPECT_EQ(C(m, "CODIGO_BARRA_BOLETO"), c.barra);
    }
    EXPECT_EQ(C(m, "CARTEIRA"), "");  // type 3 has no wallet
    m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(2);
    f.Ctl<TEdit>("edtCodBarItau")->SetText(kBarra341);
    Enter(f, "edtCodBarItau");
    EXPECT_EQ(C(m, "CARTEIRA"), "109");
    EXPECT_EQ(C(m, "NOSSO_NUMERO"), "12345678");
    EXPECT_EQ(C(m, "CODIGO_BARRA_BOLETO"), kBarra341);
    FotoSub(f, "TabDupBancariaItau", QStringLiteral("boleto_itau"));

    // Santander stores the tested code, a typed line as its bar code.
    Banco(f, m, 33);
    m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("30");
    f.Ctl<TDBRadioGroup>("rgTipoLayoutSantander")->SetItemIndex(1);
    m.FieldByName("CODIGO_BARRA_BOLETO")->Clear();
    f.Ctl<TEdit>("edtCodBarSantander")->SetText(kLinha237);
    Sai(f, "edtCodBarSantander");
    EXPECT_EQ(C(m, "CODIGO_BARRA_BOLETO"), kBarra237);

    // The five database-listed pages want the supplier's bank first.
    for (const int banco : {41, 422, 637, 748, 756}) {
      SCOPED_TRACE(banco);
      Banco(f, m, banco);
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->Clear();
      const TPaginaBoleto* p = PaginaBoleto(banco, QString());
      f.Ctl<TEdit>(p->codigo)->SetText(kBarra001);
      ui.expectBox(QStringLiteral("Informe o banco do fornecedor/pagamento para continuar!"), mrOk);
      EXPECT_THROW(Sai(f, p->codigo), EAbort);
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(1);
      f.Ctl<TEdit>(p->codigo)->SetText("");
      Sai(f, p->codigo);  // an empty code needs no bank
    }
  });
}

TEST_F(BoletoTest, BancoPagadorRecusaSemRemessaEPropoeOBancoDoFornecedor) {
  Exec("update tavro_fin.banco set remessa_pagamento_eletronico = null where codigo_banco = 409");
  Exec("update tavro_fin.banco set leiaute_pagfor = '   ' where codigo_banco = 356");
  Sync();
  NaLinhaBoleto([&](TForm_& f, TQuery& m) {
    for (const int banco : {409, 356, 999}) {
      SCOPED_TRACE(banco);
      m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(banco);
      ui.expectBox(QStringLiteral("Banco não Localizado! Por favor, verifique!"), mrOk);
      EXPECT_THROW(f.DBEdit2->OnExit(f.DBEdit2), EAbort);
      EXPECT_FALSE(f.PageControl1->Visible());
    }
    EXPECT_EQ(C(m, "BANCO_MODALIDADE"), "");
    // A stored row gets back the supplier's bank stored on it.
    m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(237);
    m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(341);
    f.DBEdit2->OnExit(f.DBEdit2);
    EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "1");
    EXPECT_EQ(C(m, "BANCO_CREDITO"), "Banco do Brasil");
    EXPECT_EQ(C(m, "BANCO_MODALIDADE"), "Itaú Unibanco");
    EXPECT_EQ(f.leiaute_pagfor, "PAGFOR");
    EXPECT_EQ(f.PageControl1->ActivePage()->Name(), "TabItau");
  });
  // A new row without a supplier's bank takes the supplier registry's, else its entity's active account.
  const struct {
    const char* titulo;
    const char* banco;
    const char* nome;
  } novas[] = {{"MOD-9001", "341", "Itaú Unibanco"}, {"MOD-9003", "756", ""}};
  for (const auto& n : novas)
    NaLinhaBoleto(
        [&](TForm_& f, TQuery& m) {
          m.FieldByName("CODIGO_BANCO_FORNECEDOR")->Clear();
          m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(1);
          f.DBEdit2->OnExit(f.DBEdit2);
          EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), n.banco);
          EXPECT_EQ(C(m, "BANCO_CREDITO"), n.nome);
        },
        true, n.titulo);
}

TEST_F(BoletoTest, BancoDoFornecedorNasPaginasDeCredito) {
  NaLinhaBoleto([&](TForm_& f, TQuery& m) {
    const auto sai = [&](const char* edit) { f.Ctl<TDBEdit>(edit)->OnExit(nullptr); };
    const auto banco = [&](const char* codigo) {
      if (*codigo) m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsString(codigo);
      else m.FieldByName("CODIGO_BANCO_FORNECEDOR")->Clear();
    };
    // Lenient: the name or nothing; Banco do Brasil itself drops the clearing house.
    m.FieldByName("CODIGO_COMPENSACAO")->SetAsString("018");
    banco("341");
    sai("dbeCodBancoForn");
    EXPECT_EQ(C(m, "BANCO_CREDITO"), "Itaú Unibanco");
    EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "018");
    banco("1");
    sai("dbeCodBancoForn");
    EXPECT_EQ(C(m, "CODIGO_COMPENSACAO"), "");
    for (const char* codigo : {"999", ""}) {
      banco(codigo);
      sai("dbeCodBancoFornItau");
      EXPECT_EQ(C(m, "BANCO_CREDITO"), "") << codigo;
    }
    // Bradesco CNAB 240 warns and goes on; the code stays.
    banco("999");
    ui.expectBox(QStringLiteral("Banco não encontrado. Verifique!"), mrOk);
    sai("dbeCodBancoFornBradesco");
    EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "999");
    // Strict: an unknown bank is refused with the page's wording; an empty edit keeps the name.
    const struct {
      const char* edit;
      const char* caixa;
    } estritas[] = {{"DBEdit156", "Banco do Fornecedor não Localizado! Por favor, verifique!"},
                    {"edtSafraBancoFornecedor", "Banco do Fornecedor não Localizado! Por favor, verifique!"},
                    {"Edt_CredioBancoFornecedorSicredi", "Banco do fornecedor não localizado! Por favor, verifique."}};
    for (const auto& e : estritas) {
      SCOPED_TRACE(e.edit);
      m.FieldByName("BANCO_CREDITO")->SetAsString("x");
      banco("999");
      ui.expectBox(QString::fromUtf8(e.caixa), mrOk);
      EXPECT_THROW(sai(e.edit), EAbort);
      EXPECT_EQ(C(m, "BANCO_CREDITO"), "");
      m.FieldByName("BANCO_CREDITO")->SetAsString("x");
      banco("");
      sai(e.edit);
      EXPECT_EQ(C(m, "BANCO_CREDITO"), "x");
      banco("237");
      sai(e.edit);
      EXPECT_EQ(C(m, "BANCO_CREDITO"), "Bradesco");
    }
    // HSBC's silent exit skips a zero code.
    banco("0");
    sai("dbeCodBancoFornHSBC");
    EXPECT_EQ(C(m, "BANCO_CREDITO"), "Bradesco");
    // F3 searches; the choice runs the exit, a cancel changes nothing.
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), 409));
      return mrOk;
    });
    Word f3 = VK_F3;
    f.Ctl<TDBEdit>("dbeCodBancoFornUnb")->OnKeyDown(nullptr, f3, {});
    EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "409");
    EXPECT_EQ(C(m, "BANCO_CREDITO").toStdString(),
              Scalar("select nome from tavro_fin.banco where codigo_banco = 409").asText());
    ModalScript::push("F_PesquisaGlobal", [](TForm&) { return mrCancel; });
    f.Ctl<TSpeedButton>("psqBancoUnb1")->Click();
    EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "409");
    // The paying bank's search lists only remittance banks and runs the paying bank's exit.
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), 237));
      return mrOk;
    });
    f.SpeedButton6->Click();
    EXPECT_EQ(C(m, "CODIGO_BANCO_MODALIDADE"), "237");
    EXPECT_EQ(f.leiaute_pagfor, "CNAB 240");
    EXPECT_EQ(f.PageControl1->ActivePage()->Name(), "TabBradescoCNAB240");
  });
}

TEST_F(BoletoTest, BancoDoTituloPropoeSeuTipoPadrao) {
  NaLinhaBoleto([&](TForm_& f, TQuery& m) {
    Banco(f, m, 41);
    TDBEdit* e = f.Ctl<TDBEdit>("edtBanrisulBancoFornecedorTT");
    const auto sai = [&](const char* banco) {
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsString(banco);
      e->OnExit(nullptr);
    };
    EXPECT_EQ(TForm_::TipoCodigoBarrasPadrao(237), 4);
    EXPECT_EQ(TForm_::TipoCodigoBarrasPadrao(33), 0);  // Santander has no type
    // A new bank brings its default and the grid of its fields; the same bank does not fetch again.
    sai("341");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "2");
    EXPECT_EQ(f.Ctl<TLabel>("LblBancoFornBanrisul")->Caption(), "Itaú Unibanco");
    m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(3);
    sai("341");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "3");
    ASSERT_TRUE(f.Q_Grid->Active());
    EXPECT_EQ(f.Q_Grid->RecordCount(), 1);  // type 3: the bar code's own number only
    // A bank without a default keeps the type; an unknown bank empties the label.
    sai("33");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "3");
    sai("999");
    EXPECT_EQ(f.Ctl<TLabel>("LblBancoFornBanrisul")->Caption(), "");
    // Without a type the default is fetched even for the same bank.
    m.FieldByName("ID_TIPO_CODBAR")->Clear();
    sai("237");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "4");
    // Bradesco's third-party page: its layout choice goes through the bank's exit when a bank is set.
    Banco(f, m, 237, "");
    auto* rg = f.Ctl<TDBRadioGroup>("rg_Linha_Barra");
    m.FieldByName("ID_TIPO_CODBAR")->Clear();
    m.FieldByName("CODIGO_BANCO_FORNECEDOR")->Clear();
    rg->SetItemIndex(1);
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "");
    m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(237);
    rg->SetItemIndex(0);
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "4");
    EXPECT_EQ(f.Ctl<TLabel>("lblCodigoBarraTerceiro")->Caption(), "Código de Barra");
    EXPECT_EQ(f.Q_Grid->RecordCount(), 7);
  });
}

}  // namespace
