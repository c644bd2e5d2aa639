// How a payable title is paid: the checks a modality row passes before it is stored, the
// favoured party's documents, the page each paying bank shows, and the row editor driven as a
// user does over the demo title of 1000.00 with 600.00 already given to a row.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "module/payment_modalities/test_modalidade_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;
using modalidadetest::ModalidadeTest;

// ---------------------------------------------------------------- rules without a screen

TContextoModalidade Titulo1000() {
  // The rows already stored take 600 of 1000, which leaves 400 free. The updated value differs
  // from the other three amounts, so a bill of 1012.50 can match that one alone.
  TContextoModalidade c;
  c.valorTotal = 600;
  c.tituloValor = 1000;
  c.tituloLiquido = 1000;
  c.tituloAberto = 1000;
  c.tituloAtualizado = 1012.50;
  return c;
}

// Table of rows passed through ChecaModalidade, each with the exact message it must give. The
// cases sit in pairs around a limit where possible, so a new rule is best added with one row that
// passes and one that fails.
TEST(ModalidadeRegras, ChecagensAntesDeGravar) {
  // The new row is added to the 600 already given: 600 + 400.00 = 1000 is accepted, 600 + 400.01 =
  // 1000.01 is refused.
  const QString kValor = QStringLiteral("O valor a pagar não pode ser maior que o valor do título!");
  // A bill passes if it equals any one of the title's amounts: 1012.5 matches the updated value
  // although 1000 is open, while 999.99 matches none. With supplier bank 33 even a bill of 5
  // against 1000 goes through.
  const QString kBoleto = QStringLiteral("Atenção! O valor aberto do título é diferente do valor contido na linha "
                                         "digitável do Boleto. Verifique!");
  // The row that expects this text carries key type, key and service type, so the absent
  // TIPO_CONTA alone causes the refusal.
  const QString kPix237 = QStringLiteral("Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são "
                                         "obrigatórios para a modalidade 45.\nFavor Verificar!");
  const struct Caso {
    const char* nome;
    // Field values travel as text under their column names; a column left out of the list stands
    // for a field not filled in.
    TLinhaModalidade linha;
    // Copied to validarCnpjCpf. The same wrong CPF appears once with it on and once with it off,
    // which shows that the document is examined only on request.
    bool validar;
    QString mensagem;  // empty: stored
  } casos[] = {
      {"400.00 of the 400.00 free", {{"CODIGO_BANCO_MODALIDADE", "341"}, {"MODALIDADE_PAGAMENTO", "01"}, {"VALOR", "400.00"}}, false, {}},
      {"400.01 of the 400.00 free", {{"CODIGO_BANCO_MODALIDADE", "341"}, {"MODALIDADE_PAGAMENTO", "01"}, {"VALOR", "400.01"}}, false, kValor},
      {"bill equal to the updated value only",
       {{"CODIGO_BANCO_MODALIDADE", "341"}, {"VALOR", "10"}, {"VALOR_DOCUMENTO", "1012.5"}}, false, {}},
      {"bill equal to none", {{"CODIGO_BANCO_MODALIDADE", "341"}, {"VALOR", "10"}, {"VALOR_DOCUMENTO", "999.99"}}, false, kBoleto},
      {"bill at supplier bank 33 not compared",
       {{"CODIGO_BANCO_MODALIDADE", "341"}, {"CODIGO_BANCO_FORNECEDOR", "33"}, {"VALOR", "10"}, {"VALOR_DOCUMENTO", "5"}}, false, {}},
      {"45 at 237 without account type",
       {{"CODIGO_BANCO_MODALIDADE", "237"}, {"MODALIDADE_PAGAMENTO", "45"}, {"VALOR", "10"}, {"TIPO_CHAVE", "04"},
        {"CHAVE_PIX", "abc"}, {"FINALIDADE_DOC", "01"}}, false, kPix237},
      {"45 at 237 e-mail key without @",
       {{"CODIGO_BANCO_MODALIDADE", "237"}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "02"}, {"CHAVE_PIX", "x"}},
       false, QStringLiteral("O padrão do Tipo Chave E-mail está incorreto\nFavor verificar.")},
      {"45 at 341 key type without key",
       {{"CODIGO_BANCO_MODALIDADE", "341"}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "03"}}, false,
       QStringLiteral("O tipo de chave está marcado, necessário informar a chave pix.")},
      {"409 with 03 to another bank",
       {{"CODIGO_BANCO_MODALIDADE", "409"}, {"MODALIDADE_PAGAMENTO", "03"}, {"CODIGO_BANCO_FORNECEDOR", "341"}}, false,
       QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!.")},
      {"399 with 03 to itself",
       {{"CODIGO_BANCO_MODALIDADE", "399"}, {"MODALIDADE_PAGAMENTO", "03"}, {"CODIGO_BANCO_FORNECEDOR", "399"}}, false,
       QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes")},
      {"no paying bank", {{"MODALIDADE_PAGAMENTO", "01"}}, false, QStringLiteral("É necessário informar o Banco! ")},
      {"bad CPF checked", {{"CODIGO_BANCO_MODALIDADE", "237"}, {"RAZAO_SOCIAL_FAVORECIDO", "Ana"},
                           {"TIPO_PESSOA_FAVORECIDO", "F"}, {"CNPJ_CPF_FAVORECIDO", "111.444.777-36"}}, true,
       QStringLiteral("CPF do Favorecido inválido !")},
      {"bad CPF with the check off", {{"CODIGO_BANCO_MODALIDADE", "237"}, {"RAZAO_SOCIAL_FAVORECIDO", "Ana"},
                                      {"TIPO_PESSOA_FAVORECIDO", "F"}, {"CNPJ_CPF_FAVORECIDO", "111.444.777-36"}}, false, {}},
      {"good CNPJ", {{"CODIGO_BANCO_MODALIDADE", "756"}, {"TIPO_PESSOA_FAVORECIDO", "J"},
                     {"CNPJ_CPF_FAVORECIDO", "11.222.333/0001-81"}}, true, {}},
      {"Sicoob bar-coded bill without bar code",
       {{"CODIGO_BANCO_MODALIDADE", "756"}, {"MODALIDADE_PAGAMENTO", "11"}}, false,
       QStringLiteral("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique.")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // ChecaModalidade can rewrite the row it receives, so it works on a copy and the const table
    // stays as written.
    TLinhaModalidade l = c.linha;
    TContextoModalidade ctx = Titulo1000();
    ctx.validarCnpjCpf = c.validar;
    const auto r = ChecaModalidade(l, ctx);
    // No result means the row was accepted; it is turned into an empty string to compare equal to
    // the empty message of the table.
    EXPECT_EQ(r ? r->mensagem : QString(), c.mensagem);
  }
}

// Covers the changes ChecaModalidade makes to an accepted row. They are written into the caller's
// object, so the same variable is read again after the call.
TEST(ModalidadeRegras, AjustesDaLinha) {
  TContextoModalidade ctx = Titulo1000();
  // Santander keeps a bar code only where the modality uses one.
  TLinhaModalidade santander{{"CODIGO_BANCO_MODALIDADE", "33"}, {"MODALIDADE_PAGAMENTO", "01"}, {"CODIGO_BARRA_BOLETO", "123"}};
  EXPECT_FALSE(ChecaModalidade(santander, ctx));
  EXPECT_EQ(santander.value("CODIGO_BARRA_BOLETO"), QString());
  // An edited row counts its new value instead of the stored one.
  TLinhaModalidade editada{{"CODIGO_BANCO_MODALIDADE", "341"}, {"VALOR", "1000"}};
  ctx.inserindo = false;
  // With the row's own 600 taken out, the sum is 600 - 600 + 1000 = 1000, which just fits. Added
  // on top it would be 1600 and refused.
  ctx.valorGravado = 600;
  EXPECT_FALSE(ChecaModalidade(editada, ctx));
  // The account type becomes two digits for PIX, and a Sicoob row that is no INSS payment
  // drops its INSS parameter; an empty bill bank takes the paying bank.
  TLinhaModalidade pix{{"CODIGO_BANCO_MODALIDADE", "237"}, {"MODALIDADE_PAGAMENTO", "45"}, {"TIPO_CHAVE", "04"},
                       {"CHAVE_PIX", "k"}, {"TIPO_CONTA", "1"}, {"FINALIDADE_DOC", "01"}, {"VALOR", "1"}};
  EXPECT_FALSE(ChecaModalidade(pix, Titulo1000()));
  EXPECT_EQ(pix.value("TIPO_CONTA"), "01");
  TLinhaModalidade sicoob{{"CODIGO_BANCO_MODALIDADE", "756"}, {"MODALIDADE_PAGAMENTO", "01"},
                          {"ID_PARAMETRO_PAGAMENTO_INSS", "1"}, {"NUMERO_REFERENCIA_TRIBUTO", "9"}};
  EXPECT_FALSE(ChecaModalidade(sicoob, Titulo1000()));
  EXPECT_EQ(sicoob.value("ID_PARAMETRO_PAGAMENTO_INSS"), QString());
  EXPECT_EQ(sicoob.value("CODIGO_BANCO"), "756");
}

TEST(ModalidadeRegras, DocumentosArredondamentoEPaginas) {
  // The check digits of 11.222.333/0001 come from weighted sums modulo 11: 102 leaves 3, giving 8,
  // and 120 leaves 10, giving 1. Ending in 82 therefore breaks only the second digit. Punctuation
  // makes no difference.
  EXPECT_TRUE(CnpjValido("11.222.333/0001-81"));
  EXPECT_TRUE(CnpjValido("11222333000181"));
  EXPECT_FALSE(CnpjValido("11.222.333/0001-82"));
  // Zeros satisfy the modulo 11 arithmetic, since a sum of 0 yields check digits of 0, so this
  // number has to be refused as a special case.
  EXPECT_FALSE(CnpjValido("00000000000000"));
  // For 111.444.777 the sums are 162, leaving 8 and giving 3, then 204, leaving 6 and giving 5.
  // The next two lines try a missing digit and a letter in the last place.
  EXPECT_TRUE(CpfValido("111.444.777-35"));
  EXPECT_FALSE(CpfValido("111.444.777-3"));
  EXPECT_FALSE(CpfValido("111.444.777-3X"));
  // An exact half goes to the even cent: 12.5 cents become 12 and 2.5 cents become 2. Anything
  // above the half goes up, as 40000.5000001 cents become 40001.
  EXPECT_DOUBLE_EQ(ArredondaValor(2, 0.125), 0.12);
  EXPECT_DOUBLE_EQ(ArredondaValor(2, 400.005000001), 400.01);
  EXPECT_DOUBLE_EQ(ArredondaValor(2, 2.5 / 100), 0.02);
  // The layout text is compared exactly, case and space included: for 237 only "CNAB 240" selects
  // the CNAB page, and other spellings fall back to TabBradesco. Bank 756 gets its page even with
  // that layout, and a null page means the bank has none.
  const struct {
    double banco;
    const char* leiaute;
    const char* pagina;
  } paginas[] = {{237, "CNAB 240", "TabBradescoCNAB240"}, {237, "cnab 240", "TabBradesco"}, {237, "CNAB240", "TabBradesco"},
                 {341, "", "TabItau"}, {756, "CNAB 240", "TbSSicoob"}, {104, "", nullptr}, {0, "", nullptr}};
  for (const auto& p : paginas) {
    const int i = PaginaDoBanco(p.banco, QString::fromLatin1(p.leiaute));
    // A negative index means no page and must not reach PaginasBanco(). Both sides use "-" for
    // that case, which also avoids building a string from a null pointer.
    EXPECT_EQ(i < 0 ? std::string("-") : std::string(PaginasBanco()[size_t(i)].nome), p.pagina ? p.pagina : "-")
        << p.banco << p.leiaute;
  }
}

// ---------------------------------------------------------------- the row editor on the demo title

TEST_F(ModalidadeTest, NovaLinhaPropoeOLivreEPassaPelasChecagens) {
  // The checks run in nested steps: the detail is open, the click on SpeedButton1 opens the row
  // editor, and the queued script works in it. The lines after the click see the result once the
  // editor has closed.
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    TQuery& m = *d.Q_Titulo_Modalidade;
    EXPECT_EQ(m.RecordCount(), 2);
    // Supplier fallbacks reach a row without its own bank data.
    EXPECT_EQ(m.FieldByName("CODIGO_BANCO_FORNECEDOR")->AsString(), "341");
    EXPECT_EQ(m.FieldByName("BANCO_MODALIDADE")->AsString(), "Bradesco");
    EXPECT_TRUE(d.SpeedButton1->Enabled());
    // The rejected row does not count against the title: 1000 - 600 is proposed.
    ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
      auto& mf = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(f);
      EXPECT_DOUBLE_EQ(m.FieldByName("VALOR")->AsFloat(), 400.0);
      EXPECT_EQ(m.FieldByName("MODALIDADE_PAGAMENTO")->AsString(), "01");
      EXPECT_EQ(m.FieldByName("TIPO_CONTA")->AsString(), "2");
      EXPECT_FALSE(mf.PageControl1->Visible());  // no paying bank yet
      m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(341);
      // Setting the field from code does not move the focus out of the edit, so its exit handler
      // is called by hand; the page for bank 341 is expected right after it.
      mf.DBEdit2->OnExit(mf.DBEdit2);
      EXPECT_EQ(mf.PageControl1->ActivePage()->Name(), "TabItau");
      Foto(f, QStringLiteral("itau_nova"));
      m.FieldByName("VALOR")->SetAsFloat(400.01);
      ui.expectBox(QStringLiteral("O valor a pagar não pode ser maior que o valor do título!"), mrOk);
      // The refused save throws and leaves the row open for editing, so the same row can be
      // corrected to 400.00 and saved below without starting again.
      EXPECT_ANY_THROW(mf.Grava());
      m.FieldByName("VALOR")->SetAsFloat(400.00);
      mf.Grava();
      return mrOk;
    });
    d.SpeedButton1->Click();
    // The total is 600 + 400 + 150: the rejected row's 150 is still stored and summed here, though
    // it takes nothing from the title's free amount.
    EXPECT_DOUBLE_EQ(Armazenado(), 1150.0);
    EXPECT_FALSE(d.SpeedButton1->Enabled());  // nothing free any more
  });
}

TEST_F(ModalidadeTest, PaginasDeCadaBancoNoFormularioReutilizado) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    TQuery& m = *d.Q_Titulo_Modalidade;
    const struct {
      int banco;
      const char* leiaute;
      const char* pagina;
    } bancos[] = {{237, "CNAB 240", "TabBradescoCNAB240"}, {237, "PAGFOR", "TabBradesco"}, {41, "", "tabBanrisul"},
                  {1, "", "TabBrasil"}, {33, "", "TabSantander"}, {756, "", "TbSSicoob"}};
    for (const auto& b : bancos) {
      // Returns to the same row for each bank, so the passes differ only in the bank and layout
      // set by the script.
      m.First();
      ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
        auto& mf = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(f);
        m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(b.banco);
        // Set before MostraTabBanco, because the layout decides between the two pages of bank 237.
        mf.leiaute_pagfor = QString::fromLatin1(b.leiaute);
        mf.MostraTabBanco();
        EXPECT_EQ(mf.PageControl1->ActivePage()->Name(), b.pagina);
        int visiveis = 0;
        // Counts the visible tabs, each true adding 1. Exactly one must remain, so a page shown
        // for one bank may not stay visible beside another's.
        for (const auto& p : mf.Paginas) visiveis += p.aba->TabVisible();
        EXPECT_EQ(visiveis, 1);
        Foto(f, QString::fromLatin1(b.pagina));
        return mrCancel;
      });
      // The page configuration fills the drawer and the payer of every row: always a change to give up.
      ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
      // The script and the answer to the question are both queued by now, since the editor opens
      // and closes within this click. Answering no drops the bank change before the next pass.
      d.SpeedButton2->Click();
    }
  });
}

TEST_F(ModalidadeTest, BanrisulRecusaPixForaDaModalidade45) {
  Abre([&](TF_Titulo_Pagar_Detalhe& d) {
    TQuery& m = *d.Q_Titulo_Modalidade;
    ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
      auto& mf = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(f);
      m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(41);
      mf.MostraTabBanco();
      // Fills the four inputs of the PIX check, then expects Grava to show the given message and
      // throw. The row stays in edit after each refusal, so the calls can follow one another in
      // the same editor.
      const auto caso = [&](const char* modalidade, int camara, int tipo, const char* chave, const char* mensagem) {
        m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(QString::fromLatin1(modalidade));
        // Written past the group, whose click refuses PIX by itself: the save's own check is read here.
        m.FieldByName("CODIGO_COMPENSACAO")->SetAsString(mf.rgpBanrisulCamaraCompensacao->Values()->Strings(camara));
        // An index of -1 leaves the key type unselected.
        mf.ckb_Banrisul_tipo_chave_pix->SetItemIndex(tipo);
        mf.edt_Banrisul_chave_pix->SetText(QString::fromLatin1(chave));
        ui.expectBox(QString::fromUtf8(mensagem), mrOk);
        EXPECT_ANY_THROW(mf.Grava());
      };
      // The three calls follow the order of the checks, each getting past the one before: modality
      // 41 is refused outright, 45 then lacks a key type, and with a type chosen the key is
      // missing. A key of two spaces counts as missing.
      caso("41", 2, -1, "", "Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
      caso("45", 2, -1, "", "Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo "
                            "\"Tipo PIX\" prenchido! Por favor verifique");
      caso("45", 2, 1, "  ", "Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo "
                             "\"CHAVE PIX\" prenchido! Por favor verifique");
      // The refused saves leave the row changed, so closing with mrCancel raises this question; no
      // discards the edits.
      ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
      return mrCancel;
    });
    d.SpeedButton2->Click();
  });
}

}  // namespace
