// The favoured party, contract, enrolment and sales order of a payable title as the user
// fills them: the account that must link the supplier to the favoured party, the document
// label by person kind, the contracts a supplier may use, and the searches' choices.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/titulo_demo_fixture.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;
using PassoComQuery = std::function<void(TF_Titulo_Pagar_Detalhe&, TQuery&)>;

// Calls the exit handler directly instead of moving the focus. EAbort is swallowed so that the
// checks after the call still run when the handler refuses the value; other exceptions go on to
// the test.
void Sai(TWinControl* c) {
  try {
    c->OnExit(c);
  } catch (const EAbort&) {
  }
}

class FavorecidoTest : public titulotest::TituloDemoTest {
protected:
  // Takes a zero-based position in code order: Fornecedor(1) asks for r = 2, the second lowest
  // code. The sort sits in the innermost query because Oracle assigns rownum before an order by of
  // the same level, and r is an alias because a direct test for rownum = 2 would match no row.
  int Fornecedor(int i) {
    return int(Scalar("select codigo_fornecedor from (select codigo_fornecedor, rownum r from (select codigo_fornecedor from "
                      "tavro_mat.fornecedor order by codigo_fornecedor)) where r = " + std::to_string(i + 1))
                   .asInt());
  }
  // Opens the title through the list form and runs passo while its detail form is open. passo
  // receives the list's own query, so it reads and sets the fields of the row being edited. A
  // failed Locate returns from here only: passo is skipped and the calling test goes on.
  void Abre(const std::string& numero, const PassoComQuery& passo) {
    // The global form is rebuilt on each call, so no filter, cursor or edit is carried over from
    // the case before.
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    const int chave =
        int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where numero_titulo = '" + numero + "'").asInt());
    ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave)) << numero;
    // Queued before B_Altera is clicked, because the script has to be waiting when the detail form
    // opens, and after the Locate check, so that a missing title leaves no script behind.
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
      passo(static_cast<TF_Titulo_Pagar_Detalhe&>(f), *F_Titulo_Pagar->Q_TituloPagar);
      // Drops the field changes made by passo, so they are not posted and the next case starts
      // from the stored row.
      F_Titulo_Pagar->Q_TituloPagar->Cancel();
      return mrCancel;
    });
    F_Titulo_Pagar->B_Altera->Click();
  }
};

// FAV-01 belongs to the first supplier, who keeps an account for the second.
TEST_F(FavorecidoTest, FavorecidoPrecisaDaContaDoFornecedor) {
  const int segundo = Fornecedor(1);
  // A supplier the title's supplier keeps no account for.
  const int terceiro = int(Scalar("select min(v.codigo_fornecedor) from tavro_mat.fornecedor v, tavro_mat.fornecedor f, "
                                  "tavro_fin.titulo_pagar t where t.numero_titulo = 'FAV-01' and f.codigo_fornecedor = "
                                  "t.codigo_fornecedor and not exists (select 1 from tavro_fin.conta_corrente_entidade c "
                                  "where c.id_entidade = f.id_entidade and c.id_entidade_favorecido = v.id_entidade)")
                               .asInt());
  const std::string razao = Scalar("select razao_social from tavro_mat.fornecedor where codigo_fornecedor = " +
                                   std::to_string(segundo)).asText();
  // One favoured party tried against one account kind. For a refused party the name must end up
  // blank; for an accepted one it is the second supplier's name.
  struct Caso {
    const char* nome;
    const char* tipoPessoa;  // of the account row
    int favorecido;
    bool recusado;
    const char* rotulo;
    std::string razao;  // shown afterwards
  };
  const Caso casos[] = {
      {"conta de pessoa jurídica", "J", segundo, false, "CNPJ", razao},
      {"conta de pessoa física", "F", segundo, false, "CPF", razao},
      {"conta sem tipo", "", segundo, false, "CPF", razao},
      {"fornecedor sem conta", "J", terceiro, true, "CNPJ", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // With no where clause this changes every account row, so the result does not depend on which
    // account the handler picks.
    Exec(std::string("update tavro_fin.conta_corrente_entidade set tipo_pessoa_favorecido = '") + c.tipoPessoa + "'");
    // The box appears inside the exit handler, so its answer is registered before Abre runs the
    // step.
    if (c.recusado) ui.expectBox(QStringLiteral("Favorecido inválido, ou não ativo no Sistema!"), mrOk);
    Abre("FAV-01", [&](TF_Titulo_Pagar_Detalhe& d, TQuery& t) {
      // Gives the label a known start: the CPF cases then pass only if the caption really changed.
      d.lblCNPJ->SetCaption("CNPJ");
      t.FieldByName("CODIGO_FAVORECIDO")->SetAsInteger(c.favorecido);
      Sai(d.edtFavorecido);
      EXPECT_EQ(t.FieldByName("RAZAO_FAVORECIDO")->AsString().toStdString(), c.razao);
      EXPECT_EQ(d.lblCNPJ->Caption(), QString::fromLatin1(c.rotulo));
      // An accepted party brings its account number into the title, while a refused one must leave
      // the bank field null.
      if (!c.recusado) EXPECT_EQ(t.FieldByName("CONTA_CORRENTE_FAV")->AsString(), QStringLiteral("45120-7"));
      else EXPECT_TRUE(t.FieldByName("BANCO_FAV")->IsNull());
      // 0 checks nothing and leaves what is shown.
      const QString antes = t.FieldByName("RAZAO_FAVORECIDO")->AsString();
      t.FieldByName("CODIGO_FAVORECIDO")->SetAsInteger(0);
      Sai(d.edtFavorecido);
      EXPECT_EQ(t.FieldByName("RAZAO_FAVORECIDO")->AsString(), antes);
    });
  }
  // Without a supplier there is nothing to search.
  ui.expectBox("Informe o Fornecedor!", mrOk);
  // The supplier is cleared on the open row only, and no search form is scripted, since the click
  // should stop at the message.
  Abre("FAV-01", [&](TF_Titulo_Pagar_Detalhe& d, TQuery& t) {
    t.FieldByName("CODIGO_FORNECEDOR")->Clear();
    d.btnFavorecido->Click();
  });
}

// The label and mask of the favoured CNPJ/CPF follow the account's favoured person kind, the
// same on opening the page as after leaving the favoured edit, whatever the account's own kind.
TEST_F(FavorecidoTest, TipoDoFavorecidoIgualAoAbrirEAoSairDoCampo) {
  const int segundo = Fornecedor(1);
  const std::string mascaras = "select mascara_cnpj || '|' || mascara_cpf from tavro.config_tavro";
  // Both masks come back as one value, so for "A|B" section 1 gives "B", the CPF mask.
  const QString cpf = QString::fromStdString(Scalar(mascaras).asText()).section('|', 1);
  // The two kinds are opposite in each row: for J and F, reading the account's own kind would give
  // CNPJ instead of the expected CPF.
  const struct {
    const char* conta;
    const char* favorecido;
    const char* rotulo;
  } casos[] = {{"J", "F", "CPF"}, {"F", "J", "CNPJ"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.favorecido);
    Exec(std::string("update tavro_fin.conta_corrente_entidade set tipo_pessoa = '") + c.conta +
         "', tipo_pessoa_favorecido = '" + c.favorecido + "' where id_conta_corrente_entidade = 1");
    Abre("FAV-01", [&](TF_Titulo_Pagar_Detalhe& d, TQuery& t) {
      d.PageControl1->SetActivePage(d.tbFavorecido);
      // The page's change handler is called explicitly, so the test does not rely on SetActivePage
      // firing it.
      d.PageControl1Change(d.PageControl1);
      // Label and mask are copied before the exit handler runs, to be compared with what it
      // leaves.
      const QString aoAbrir = d.lblCNPJ->Caption();
      const QString mascaraAoAbrir = t.FieldByName("CGC_FAVORECIDO")->EditMask();
      t.FieldByName("CODIGO_FAVORECIDO")->SetAsInteger(segundo);
      Sai(d.edtFavorecido);
      EXPECT_EQ(aoAbrir, QString::fromLatin1(c.rotulo));
      EXPECT_EQ(d.lblCNPJ->Caption(), aoAbrir);
      EXPECT_EQ(t.FieldByName("CGC_FAVORECIDO")->EditMask(), mascaraAoAbrir);
      // The mask's content is checked only for CPF, and only when one is configured; for CNPJ the
      // test just requires that it stays the same.
      if (std::string(c.favorecido) == "F" && !cpf.isEmpty()) EXPECT_EQ(mascaraAoAbrir, cpf);
    });
  }
}

// Only contract titles check the contract: FO, DP or CG of the supplier or of nobody.
TEST_F(FavorecidoTest, ContratoDoFornecedorOuSemFornecedor) {
  Exec("update tavro_fin.contrato set codigo_fornecedor = " + std::to_string(Fornecedor(1)) + " where id_contrato = 4");
  // The last row reuses contract 3, refused under T, so only the origin can explain why it passes
  // under D.
  const struct {
    const char* origem;
    int contrato;
    bool recusado;
  } casos[] = {{"T", 1, false}, {"T", 2, false}, {"T", 5, false}, {"T", 3, true},  // 3 is of kind "LO"
               {"T", 4, true},                                                  // 4 is another supplier's
               {"D", 3, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.origem) + std::to_string(c.contrato));
    if (c.recusado) ui.expectBox("Este contrato não pertence a este fornecedor !", mrOk);
    Abre("FAV-01", [&](TF_Titulo_Pagar_Detalhe& d, TQuery& t) {
      t.FieldByName("ORIGEM")->SetAsString(QString::fromLatin1(c.origem));
      t.FieldByName("ID_CONTRATO")->SetAsInteger(c.contrato);
      bool recusou = false;
      try {
        // Called without Sai, which would hide the EAbort that tells a refusal from an acceptance
        // here.
        d.DBEdit18->OnExit(d.DBEdit18);
      } catch (const EAbort&) {
        recusou = true;
      }
      EXPECT_EQ(recusou, c.recusado);
    });
  }
}

// Each search offers what its rule allows and puts the choice where it belongs.
TEST_F(FavorecidoTest, PesquisasDoContratoMatriculaEOrdemDeVenda) {
  // Filled by the search script and checked after Abre returns; if the script never runs they stay
  // empty and the final checks fail.
  std::string ofertados, fornecedorSemContrato;
  Abre("FAV-01", [&](TF_Titulo_Pagar_Detalhe& d, TQuery& t) {
    // All three searches open a form of this same name, so each script is queued just before its
    // own click.
    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      auto& p = dynamic_cast<TPesquisaSql&>(form);
      for (p.Query->First(); !p.Query->Eof(); p.Query->Next()) ofertados += p.Query->FieldByName("Contrato")->AsString().toStdString() + ";";
      // The loop above leaves the cursor at the end, so Locate sets the row that mrOk then hands
      // to ID_CONTRATO.
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Contrato"), 5));
      fornecedorSemContrato = p.Query->FieldByName("Fornecedor")->AsString().toStdString();
      return mrOk;
    });
    d.B_Contrato->Click();
    EXPECT_EQ(t.FieldByName("ID_CONTRATO")->AsInteger(), 5);

    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      auto& p = dynamic_cast<TPesquisaSql&>(form);
      EXPECT_EQ(p.Query->RecordCount(), 2);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Aluno"), QStringLiteral("Carlos Eduardo Lima")));
      return mrOk;
    });
    d.b_Matricula->Click();
    EXPECT_EQ(t.FieldByName("DOCUMENTO")->AsString(), QStringLiteral("2002"));

    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      auto& p = dynamic_cast<TPesquisaSql&>(form);
      EXPECT_TRUE(p.Query->Locate(QString::fromUtf8("Nº Orden de Venda"), 501));
      return mrOk;
    });
    d.btnOrdemVenda->Click();
    EXPECT_EQ(d.lbl_ordem_venda->Caption(), QString::fromUtf8("OV 501 - Exportação Hong Kong"));
    // After 501 has filled the label, a number expected to match no order must blank it rather
    // than leave the old text.
    t.FieldByName("ID_ORDEM_VENDA")->SetAsInteger(999);
    d.edtOrdemExp->OnExit(d.edtOrdemExp);
    EXPECT_EQ(d.lbl_ordem_venda->Caption(), QString());

    d.PageControl1->SetActivePage(d.tbFavorecido);
    ui::testing::showForm(d);
    // The page is always drawn, but the picture is saved only when TAVRO_PNG_DIR is set.
    const QImage img = d.Widget()->grab().toImage();
    if (const char* dir = std::getenv("TAVRO_PNG_DIR")) img.save(QString::fromLocal8Bit(dir) + "/titulo_pagar_favorecido.png");
  });
  // Ids are joined in the order listed, so a changed order fails too. Contract 3, refused in the
  // contract test, must be absent.
  EXPECT_EQ(ofertados, "1;2;4;5;");
  const std::string segundo =
      Scalar("select razao_social from tavro_mat.fornecedor where codigo_fornecedor = " + std::to_string(Fornecedor(1))).asText();
  EXPECT_EQ(fornecedorSemContrato, segundo);
}

}  // namespace
