// The bank registry as a user meets it over the demo banks: a new bank's defaults and its
// stored remittance start, the identity locked by homologated (or correspondent) accounts,
// the one default bar-code type per bank, products linked at once, the ISPB edit, the
// statement texts' checks, the field layouts with their column check, the deletion of a type
// with fields and the copy of a type to another bank.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTableView>

#include <functional>

#include <gtest/gtest.h>

#include "module/payment_modalities/U_Banco.h"
#include "module/payment_modalities/U_TipoCodBar.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

// Runs each case over the demo data of company 1 with the bank browse shown and message boxes
// answered from a script. The detail and its editors are modal, so a case pushes a callback first
// and then clicks the button that opens the form; the callback works while that click is still
// running and returns the modal result. Checks made inside it read the open datasets, and those
// made after it read what reached the tables.
class CadastroBancosTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    // The scripted boxes are in place before the form exists, so any question it raises goes to
    // the script.
    ui::SetBoxService(&ui.script());
    F_Banco = new TF_Banco(Application);
    ui::testing::showForm(*F_Banco);
  }
  void TearDown() override {
    // The form goes before the base class takes down what it set up, the reverse of the order in
    // SetUp.
    delete F_Banco;
    ModuleTest::TearDown();
  }
  // Opens bank `codigo` for change and runs `passo` on its detail.
  void Altera(int codigo, const std::function<void(TF_Banco_Detalhe&)>& passo) {
    // A failed ASSERT leaves only this helper: the case goes on, but without `passo` having run,
    // so its later checks can fail for that reason alone.
    ASSERT_TRUE(F_Banco->Q_Banco->Locate(QStringLiteral("CODIGO_BANCO"), codigo));
    // The callback holds `passo` by reference, which is enough because it runs inside the Click
    // below. It closes the detail with mrCancel, so a case that wants the bank's own changes
    // stored clicks B_Grava inside `passo`.
    ModalScript::push("F_Banco_Detalhe", [&](TForm&) {
      passo(*F_Banco_Detalhe);
      return mrCancel;
    });
    F_Banco->B_Altera->Click();
  }
  static TField* Campo(TDataSet* d, const char* nome) { return d->FieldByName(QString::fromLatin1(nome)); }
  int Conta(const std::string& sql) { return int(Scalar(sql).asInt()); }
  void Foto(TForm& f, const char* nome) {
    ui::testing::showForm(f);
    // The pictures land beside the test program as cadastro_<nome>.png, so `nome` must be unique
    // among the cases or one picture overwrites another.
    const QString png = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cadastro_") +
                                                                              QString::fromLatin1(nome) + ".png");
    ASSERT_TRUE(GrabToPng(f, png));
    // Reading the file back shows that a usable image was written, not only that the grab reported
    // success.
    EXPECT_FALSE(QImage(png).isNull());
  }
  ui::testing::ScriptedUi ui;
};

// Goes through B_Novo instead of Altera and therefore pushes its own callback. The defaults are
// read first, then the code's exit is tried with a known and an unknown bank, and the unknown one
// is saved and read back by SQL.
TEST_F(CadastroBancosTest, NovoBancoComSeusPadroesEAhRemessaInicialGravadaComoUm) {
  ModalScript::push("F_Banco_Detalhe", [&](TForm&) {
    TF_Banco_Detalhe& d = *F_Banco_Detalhe;
    TQuery* b = F_Banco->Q_Banco;
    // The detail edits the browse's own Q_Banco, so the new row's values are read there and not
    // from a query of the detail.
    EXPECT_EQ(Campo(b, "LEIAUTE_PAGFOR")->AsString(), "CNAB 240");
    EXPECT_EQ(Campo(b, "DESCRICAO_VENCIMENTO")->AsString(), "BOM PARA ");
    EXPECT_EQ(Campo(b, "ANO_QUANTIDADE_CASAS")->AsInteger(), 4);
    EXPECT_EQ(Campo(b, "NUMERO_INICIAL_REMESSA_PAGFOR")->AsInteger(), 1);
    EXPECT_EQ(Campo(b, "LINHA_VALOR")->AsInteger(), 0);
    EXPECT_FALSE(d.DBEdit1->ReadOnly());
    EXPECT_TRUE(d.DBCheckBox1->Enabled());
    // A typed code brings the registered bank's name and home page; an unknown one clears them.
    Campo(b, "CODIGO_BANCO")->SetAsInteger(341);
    // Setting the field moves no focus, so the exit handler that looks the code up has to be
    // called by hand.
    d.DBEdit1->OnExit(d.DBEdit1);
    EXPECT_EQ(Campo(b, "NOME")->AsString(), QString::fromUtf8("Itaú Unibanco"));
    EXPECT_EQ(Campo(b, "HOME_PAGE")->AsString(), "www.itau.com.br");
    Campo(b, "CODIGO_BANCO")->SetAsInteger(990);
    d.DBEdit1->OnExit(d.DBEdit1);
    EXPECT_TRUE(Campo(b, "NOME")->IsNull());
    EXPECT_TRUE(Campo(b, "HOME_PAGE")->IsNull());
    // The name is set after the exit, because the exit for 990 has just cleared it.
    Campo(b, "NOME")->SetAsString(QStringLiteral("Banco Novo"));
    // A 0 is put over the default 1 just before saving; the stored row must hold 1 again.
    Campo(b, "NUMERO_INICIAL_REMESSA_PAGFOR")->SetAsInteger(0);
    d.B_Grava->Click();
    return mrOk;
  });
  F_Banco->B_Novo->Click();
  EXPECT_EQ(Scalar("select numero_inicial_remessa_pagfor from tavro_fin.banco where codigo_banco = 990").asInt(), 1);
  // Oracle joins a null as empty text, so the closing 0 shows that banco_correspondente was stored
  // as 0 and not left null. The blank after PARA belongs to the default and must survive the save.
  EXPECT_EQ(Scalar("select leiaute_pagfor || '|' || descricao_vencimento || '|' || banco_correspondente "
                   "from tavro_fin.banco where codigo_banco = 990")
                .asText(),
            "CNAB 240|BOM PARA |0");
}

TEST_F(CadastroBancosTest, ContaHomologadaOuCorrespondenteTravaAhIdentidade) {
  const struct {
    int banco;
    bool travado;
  } casos[] = {{1, true}, {748, true}, {341, true} /* account 101's rows under homologation */, {237, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.banco);
    Altera(c.banco, [&](TF_Banco_Detalhe& d) {
      // The lock has to show in each of these controls together: both edits read-only, the first
      // one in the menu colour, and the check box disabled. Bank 237 proves the opposite state.
      EXPECT_EQ(d.DBEdit1->ReadOnly(), c.travado);
      EXPECT_EQ(d.DBEdit2->ReadOnly(), c.travado);
      EXPECT_EQ(d.DBEdit1->Color(), c.travado ? clMenu : clWindow);
      EXPECT_EQ(d.DBCheckBox1->Enabled(), !c.travado);
    });
  }
}

// Type 2 is the bank's default and type 3 is not. The case tries to make 3 a second default, then
// saves 2 again to show that the check does not count the row being saved against itself.
TEST_F(CadastroBancosTest, SoUmTipoPadraoPorBanco) {
  Altera(341, [&](TF_Banco_Detalhe& d) {
    EXPECT_EQ(d.Q_TipoCodBar->RecordCount(), 2);
    // The second type ticked as default is refused and stays as it was.
    ASSERT_TRUE(d.Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), 3));
    ModalScript::push("F_TipoCodBar", [&](TForm&) {
      F_TipoCodBar->DBCheckBoxPadrao->SetChecked(true);
      ui.expectBox(QStringLiteral("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco."),
                   mrOk);
      // Grava is called directly so that the EAbort which stops the save can be caught here; the
      // box it shows first must already be queued.
      EXPECT_THROW(F_TipoCodBar->Grava(), EAbort);
      // Cancelling the editor drops the refused tick, so type 3 is unchanged when the grid colours
      // are checked below.
      return mrCancel;
    });
    d.B_ModificaTipo->Click();
    // The default itself may be stored again.
    ASSERT_TRUE(d.Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), 2));
    ModalScript::push("F_TipoCodBar", [&](TForm&) {
      Campo(d.Q_TipoCodBar, "DESCRICAO")->SetAsString(QStringLiteral("Boleto Itaú padrão"));
      F_TipoCodBar->B_Grava->Click();
      return mrOk;
    });
    d.B_ModificaTipo->Click();
    // The default row is drawn in blue, the other in black.
    ASSERT_TRUE(d.Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), 2));
    // The grid is asked for the look of a record number, so the wanted type is located first and
    // its RecNo passed on.
    EXPECT_EQ(d.DBGrid_TipoCodBar->CellLook(d.Q_TipoCodBar->RecNo(), 0, false).FontColor, clBlue);
    ASSERT_TRUE(d.Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), 3));
    EXPECT_EQ(d.DBGrid_TipoCodBar->CellLook(d.Q_TipoCodBar->RecNo(), 0, false).FontColor, clBlack);
  });
  // A count of 2 would mean that the refused tick was stored, and 0 that saving type 2 again lost
  // its flag.
  EXPECT_EQ(Conta("select count(*) from tavro_fin.tipo_codbar where codigo_banco = 341 and codigo_barra_padrao = 1"), 1);
  EXPECT_EQ(Scalar("select descricao from tavro_fin.tipo_codbar where id_tipo_codbar = 2").asText(),
            "Boleto Itaú padrão");
}

TEST_F(CadastroBancosTest, ProdutosListamOsNaoLigadosEGravamNaHora) {
  Altera(341, [&](TF_Banco_Detalhe& d) {
    ModalScript::push("F_PesquisaGlobal5", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
      QStringList listados;
      for (p.Query->First(); !p.Query->Eof(); p.Query->Next()) listados << p.Query->Fields()[1]->AsString();
      // Bank 341 starts with two products linked, so the search offers just the remaining two, in
      // this order.
      EXPECT_EQ(listados, (QStringList{QString::fromUtf8("Poupança"), QStringLiteral("Capital de Giro")}));
      // The row left current when the search closes with mrOk is the one that gets linked, here
      // code 3.
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), 3));
      return mrOk;
    });
    d.B_AdicionaProduto->Click();
    // Counted while the detail is still open and the bank unsaved: the link is written by the
    // button itself, and the mrCancel that closes the detail does not take it back.
    EXPECT_EQ(Conta("select count(*) from tavro_fin.banco_produto_financeiro where codigo_banco = 341 "
                    "and id_produto_financeiro = 3"),
              1);
    EXPECT_EQ(Campo(d.Q_ProdutoFinanceiro, "DESCRICAO")->AsString(), QString::fromUtf8("Poupança"));
    // A cancelled search adds nothing.
    ModalScript::push("F_PesquisaGlobal5", [](TForm&) { return mrCancel; });
    d.B_AdicionaProduto->Click();
    // Two products linked at the start plus the one just added make 3; the cancelled search leaves
    // that number alone.
    EXPECT_EQ(d.Q_ProdutoFinanceiro->RecordCount(), 3);
    ASSERT_TRUE(d.Q_ProdutoFinanceiro->Locate(QStringLiteral("ID_PRODUTO_FINANCEIRO"), 1));
    ui.expectBox(QStringLiteral("Deseja excluir o registro ?"), mrYes);
    d.B_ExcluiProduto->Click();
    // The removal is also written at once: 3 links less the confirmed one leave 2.
    EXPECT_EQ(Conta("select count(*) from tavro_fin.banco_produto_financeiro where codigo_banco = 341"), 2);
  });
}

TEST_F(CadastroBancosTest, IspbSoAceitaOitoDigitos) {
  Altera(237, [&](TF_Banco_Detalhe& d) {
    // The ISPB edit sits on this page, which must be the active one before keys can be typed into
    // it.
    d.PageControl1->SetActivePage(d.TabPagamento);
    d.DBEdit_ISPB->SetText(QString());
    ui::testing::typeInto(*d.DBEdit_ISPB, QStringLiteral("12a34567x89"));
    // The letters are dropped and the digits cut at eight: 12a34567x89 gives 123456789, of which
    // 12345678 stays.
    EXPECT_EQ(d.DBEdit_ISPB->Text(), "12345678");
    // This answer is used after `passo` returns, when the detail closes with the ISPB changed.
    // With mrNo the typed value is not stored.
    ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
  });
}

// One new statement text is carried through the whole case: codes refused and accepted on both
// sides, a debit code chosen by search, a save refused for a missing text, and the save that
// succeeds.
TEST_F(CadastroBancosTest, TextosDoExtratoConferemCreditoEDebito) {
  Altera(341, [&](TF_Banco_Detalhe& d) {
    ModalScript::push("F_Banco_Detalhe_Extrato_Bancario", [&](TForm&) {
      TF_Banco_Detalhe_Extrato_Bancario& e = *F_Banco_Detalhe_Extrato_Bancario;
      TQuery* h = d.Q_HistConcBanco;
      EXPECT_EQ(Campo(h, "CODIGO_BANCO")->AsInteger(), 341);
      EXPECT_EQ(Campo(h, "ATUALIZA_EXTRATO")->AsInteger(), 1);
      // The refused codes come first and the accepted ones last, so the row leaves the loop
      // holding credit 11 and debit 21. Code 20 is a debit history tried as credit, and 10 a
      // credit history tried as debit.
      const struct {
        bool credito;
        int codigo;
        const char* caixa;  // null: accepted
        const char* descricao;
      } casos[] = {{true, 99, "Histórico Bancário Inexistente.", nullptr},
                   {true, 20, "Histórico Bancário não é do tipo 'Crédito'.", nullptr},
                   {false, 10, "Histórico Bancário não é do tipo 'Débito'.", nullptr},
                   {true, 11, nullptr, "Transferência recebida"},
                   {false, 21, nullptr, "Pagamento de título"}};
      for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        // The flag picks the side: the same exit check serves the credit and the debit code, each
        // with its own field and description.
        Campo(h, c.credito ? "CODIGO_HISTORICO_BANCARIO" : "CODIGO_HISTORICO_BANCARIO_DEB")->SetAsInteger(c.codigo);
        if (c.caixa) {
          ui.expectBox(QString::fromUtf8(c.caixa), mrOk);
          EXPECT_THROW(e.CodigoExit(c.credito), EAbort);
          // Left empty, the edit that got the focus back lets it go.
          Campo(h, c.credito ? "CODIGO_HISTORICO_BANCARIO" : "CODIGO_HISTORICO_BANCARIO_DEB")->Clear();
        } else {
          e.CodigoExit(c.credito);
          EXPECT_EQ(Campo(h, c.credito ? "DESC_HIST_CRE" : "DESC_HIST_DEB")->AsString(), QString::fromUtf8(c.descricao));
        }
      }
      // The debit search lists only debit histories; the choice runs the code's check.
      ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
        auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
        QStringList codigos;
        // In this search the second column holds the code, while in the product search it holds
        // the description.
        for (p.Query->First(); !p.Query->Eof(); p.Query->Next()) codigos << p.Query->Fields()[1]->AsString();
        EXPECT_EQ(codigos.size(), 2);
        EXPECT_TRUE(codigos.contains("20") && codigos.contains("21"));
        EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), 20));
        return mrOk;
      });
      e.B_PesquisaDebito->Click();
      // The choice replaces the 21 left by the loop with 20, and the new description shows that
      // the exit check ran for it.
      EXPECT_EQ(Campo(h, "DESC_HIST_DEB")->AsString(), QString::fromUtf8("Tarifa bancária"));
      ui.expectBox(QStringLiteral("Campo descrição precisa ser preenchido."), mrOk);
      // Both codes are valid by now, so the empty text is all that stops the save; the row stays
      // open to be completed and saved below.
      EXPECT_THROW(e.Grava(), EAbort);
      Campo(h, "HISTORICO_CORRESPONDENTE")->SetAsString(QStringLiteral("TED ENVIADA"));
      e.B_Grava->Click();
      return mrOk;
    });
    d.B_AdicionaHist->Click();
  });
  // Credit 11 comes from the loop and debit 20 from the search, so both ways of entering a code
  // reached the table.
  EXPECT_EQ(Scalar("select codigo_historico_bancario || '/' || codigo_historico_bancario_deb from "
                   "tavro_fin.historico_conciliacao_extrato where historico_correspondente = 'TED ENVIADA'")
                .asText(),
            "11/20");
}

TEST_F(CadastroBancosTest, BancoSemTiposAvisaAoExcluirECopiar) {
  Altera(33, [&](TF_Banco_Detalhe& d) {
    ASSERT_TRUE(d.Q_TipoCodBar->IsEmpty());
    for (const auto& [botao, texto] :
         {std::pair{d.B_ExcluiTipo, "Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"},
          {d.B_CopiaTipo, "Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!"}}) {
      // Each button answers an empty type list with its own warning, queued just before the click
      // that raises it.
      ui.expectBox(QString::fromUtf8(texto), mrOk);
      botao->Click();
    }
    // A hidden button does nothing, from the menu either.
    d.B_ExcluiTipo->SetVisible(false);
    // No box is queued this time: the hidden button must not even give the empty-list warning.
    d.B_ExcluiTipo->Click();
  });
  // The copy button stopped at its warning and did not open the copy dialog.
  EXPECT_EQ(ModalScript::shown().count(QStringLiteral("F_Copia_Config_Boleto")), 0);
}

// A new type of bank 237 with field rows entered through the editors.
class LeiauteTest : public CadastroBancosTest {
protected:
  // Adds a field row on the open type editor, `passo` filling it before the save.
  void NovoCampo(const std::function<void(TF_Config_Boleto&, TQuery&)>& passo) {
    // The type editor must already be open, since the row belongs to its Q_Config_Boleto. `passo`
    // has to click B_Grava itself, as the callback only closes the editor afterwards.
    ModalScript::push("F_Config_Boleto", [&, passo](TForm&) {
      passo(*F_Config_Boleto, *F_TipoCodBar->Q_Config_Boleto);
      return mrOk;
    });
    F_TipoCodBar->B_Adiciona->Click();
  }
};

TEST_F(LeiauteTest, OrdemNumeradaENomeDeCampoConferido) {
  Altera(237, [&](TF_Banco_Detalhe& d) {
    ModalScript::push("F_TipoCodBar", [&](TForm&) {
      Campo(d.Q_TipoCodBar, "DESCRICAO")->SetAsString(QStringLiteral("Boleto de concessionária"));
      NovoCampo([&](TF_Config_Boleto& f, TQuery& c) {
        // The order number follows entry, not position: this row gets 1 and starts at position 10,
        // the next gets 2 and starts at position 4.
        EXPECT_EQ(Campo(&c, "ORDEM")->AsInteger(), 1);
        EXPECT_EQ(Campo(&c, "TIPO")->AsInteger(), 0);
        // A valid name fills the empty description; a lower-case one is no column.
        Campo(&c, "NOME_CAMPO")->SetAsString(QStringLiteral("VALOR_DOCUMENTO"));
        f.DBEditCampo->SetText(QStringLiteral("VALOR_DOCUMENTO"));
        f.DBEditCampoExit(f.DBEditCampo);
        EXPECT_EQ(Campo(&c, "DESCRICAO")->AsString(), "VALOR_DOCUMENTO");
        for (const char* ruim : {"valor_documento", "NAO_EXISTE"}) {
          Campo(&c, "NOME_CAMPO")->SetAsString(QString::fromLatin1(ruim));
          // Saving runs the field's exit first, then the row's own check refuses the post.
          ui.expectBox(QString::fromUtf8("Nome de Campo Inválido!"), mrOk);
          // Each bad name therefore uses two boxes, four for the two names.
          ui.expectBox(QString::fromUtf8("Nome de Campo Inválido!"), mrOk);
          // The refused save leaves the row in the editor, so the next name can be tried on it and
          // the right one set after the loop.
          EXPECT_THROW(f.Grava(), EAbort);
        }
        Campo(&c, "NOME_CAMPO")->SetAsString(QStringLiteral("VALOR_DOCUMENTO"));
        Campo(&c, "POSICAO")->SetAsInteger(10);
        Campo(&c, "TAMANHO")->SetAsInteger(10);
        Campo(&c, "TIPO")->SetAsInteger(1);
        f.B_Grava->Click();
      });
      NovoCampo([&](TF_Config_Boleto& f, TQuery& c) {
        EXPECT_EQ(Campo(&c, "ORDEM")->AsInteger(), 2);
        Campo(&c, "NOME_CAMPO")->SetAsString(QStringLiteral("MOEDA"));
        Campo(&c, "DESCRICAO")->SetAsString(QStringLiteral("Moeda"));
        f.DBEditCampoExit(f.DBEditCampo);
        // The exit fills only an empty description: here "Moeda" was set before it and is not
        // replaced by the column name MOEDA.
        EXPECT_EQ(Campo(&c, "DESCRICAO")->AsString(), "Moeda");
        Campo(&c, "POSICAO")->SetAsInteger(4);
        Campo(&c, "TAMANHO")->SetAsInteger(1);
        f.B_Grava->Click();
      });
      EXPECT_EQ(F_TipoCodBar->Q_Config_Boleto->RecordCount(), 2);
      F_TipoCodBar->B_Grava->Click();
      return mrOk;
    });
    d.B_AdicionaTipo->Click();
  });
  // The new type's key is not known here, so it is found by its description and bank. Each piece
  // reads name:order:kind; MOEDA set no kind and keeps the default 0.
  EXPECT_EQ(Scalar("select listagg(c.nome_campo || ':' || c.ordem || ':' || c.tipo, ',') within group (order by c.ordem) "
                   "from tavro_fin.config_boleto c join tavro_fin.tipo_codbar t on t.id_tipo_codbar = c.id_tipo_codbar "
                   "where t.descricao = 'Boleto de concessionária' and t.codigo_banco = 237")
                .asText(),
            "VALOR_DOCUMENTO:1:1,MOEDA:2:0");
  EXPECT_EQ(Scalar("select codigo_barra_padrao from tavro_fin.tipo_codbar where descricao = 'Boleto de concessionária'")
                .asInt(),
            0);
}

// Deletes type 3 of bank 341, which has field rows. The two cases that stop at a question come
// first because they must leave the type in place for the last one.
TEST_F(CadastroBancosTest, ExcluirTipoComCamposPedeAsDuasConfirmacoes) {
  const int campos = Conta("select count(*) from tavro_fin.config_boleto where id_tipo_codbar = 3");
  // Without field rows the first question would have no reason to appear, so the case makes no
  // sense on such data.
  ASSERT_GT(campos, 0);
  const struct {
    int primeira, segunda;  // 0: not asked
    bool apagado;
  } casos[] = {{mrNo, 0, false}, {mrYes, mrNo, false}, {mrYes, mrYes, true}};
  for (const auto& c : casos) {
    // Packs both answers into one number, which tells the cases apart in a failure message.
    SCOPED_TRACE(c.primeira * 10 + c.segunda);
    Altera(341, [&](TF_Banco_Detalhe& d) {
      ASSERT_TRUE(d.Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), 3));
      ui.expectBox(QStringLiteral("Existem registros de campos para esse tipo de CodBar.\r"
                                  "Deseja excluir eles para poder continuar?"),
                   c.primeira);
      // The second question comes only after a yes to the first, so its answer is queued only
      // then.
      if (c.segunda) ui.expectBox(QStringLiteral("Deseja excluir registro?"), c.segunda);
      d.B_ExcluiTipo->Click();
    });
    EXPECT_EQ(Conta("select count(*) from tavro_fin.tipo_codbar where id_tipo_codbar = 3"), c.apagado ? 0 : 1);
    // After yes and then no, the field rows are still all there: nothing is deleted until both
    // questions are confirmed.
    EXPECT_EQ(Conta("select count(*) from tavro_fin.config_boleto where id_tipo_codbar = 3"), c.apagado ? 0 : campos);
  }
}

TEST_F(CadastroBancosTest, CopiaDeTipoParaOutroBanco) {
  // A type with no field rows, to show that the type itself is copied even when there are no
  // fields to go with it.
  Exec("insert into tavro_fin.tipo_codbar (id_tipo_codbar, codigo_banco, descricao) values (50, 1, 'Sem campos')");
  const int camposOrigem = Conta("select count(*) from tavro_fin.config_boleto where id_tipo_codbar = 1");
  // Copies type `tipo` of bank 1 to the bank typed as `destino`. `antes` runs when the dialog is
  // filled in, just before OK; a box the copy should raise must be queued before the call.
  const auto copia = [&](int tipo, const char* destino, const std::function<void()>& antes = {}) {
    Altera(1, [&](TF_Banco_Detalhe& d) {
      // Reading the types again makes sure that the one inserted above by SQL can be located.
      d.Q_TipoCodBar->Close();
      d.Q_TipoCodBar->Open();
      ASSERT_TRUE(d.Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), tipo));
      ModalScript::push("F_Copia_Config_Boleto", [&](TForm&) {
        TF_Copia_Config_Boleto& f = *F_Copia_Config_Boleto;
        EXPECT_EQ(f.L_BancoOrigem->Caption(), "1 - Banco do Brasil");
        f.EdBancoDestino->SetText(QString::fromLatin1(destino));
        f.EdBancoDestinoExit(f.EdBancoDestino);
        if (antes) antes();
        f.B_OK->Click();
        return mrOk;
      });
      d.B_CopiaTipo->Click();
      // Whether the copy worked or not, the list stays on the type it was made from.
      EXPECT_EQ(Campo(d.Q_TipoCodBar, "ID_TIPO_CODBAR")->AsInteger(), tipo);
    });
  };
  const auto tipos237 = [&] { return Conta("select count(*) from tavro_fin.tipo_codbar where codigo_banco = 237"); };
  const int antes = tipos237();
  copia(1, "237");
  ASSERT_EQ(tipos237(), antes + 1);
  // The bank code is kept in both tables, so the copied field rows must carry 237 themselves and
  // not the 1 of their source.
  EXPECT_EQ(Conta("select count(*) from tavro_fin.config_boleto c join tavro_fin.tipo_codbar t "
                  "on t.id_tipo_codbar = c.id_tipo_codbar where t.codigo_banco = 237 and c.codigo_banco = 237 "
                  "and t.descricao = 'Boleto Banco do Brasil'"),
            camposOrigem);
  // The copy arrives with no default flag, so it cannot become a second default of the target
  // bank.
  EXPECT_EQ(Conta("select count(*) from tavro_fin.tipo_codbar where codigo_banco = 237 "
                  "and descricao = 'Boleto Banco do Brasil' and codigo_barra_padrao is null"),
            1);
  copia(50, "237");
  EXPECT_EQ(Conta("select count(*) from tavro_fin.tipo_codbar where codigo_banco = 237 and descricao = 'Sem campos'"), 1);
  // A single box is queued for both the edit's exit and the OK click that follows it; the unknown
  // bank gets no type.
  ui.expectBox(QStringLiteral("Banco Destino informado (555) não encontrado !\nInforme um Banco válido!"), mrOk);
  copia(1, "555");
  EXPECT_EQ(Conta("select count(*) from tavro_fin.tipo_codbar where codigo_banco = 555"), 0);
  // A failing field insert undoes the whole copy.
  const int tipos = Conta("select count(*) from tavro_fin.tipo_codbar");
  // The box must pass on the database's own message: code 1652 thrown by the hook below shows up
  // as ORA-01652.
  ui.expectBox(QRegularExpression(QStringLiteral("^Problemas ao Copiar Tipo\\. Processo Cancelado!\n\n.*ORA-01652")), mrOk);
  copia(1, "341", [&] {
    // Set only now, so that opening the dialog and checking the bank run normally. The match is
    // case-sensitive and hits the program's upper-case insert of the field rows, not the insert of
    // the type.
    db->setFaultHook([](const std::string& sql, int64_t) {
      if (sql.find("INSERT INTO TAVRO_FIN.CONFIG_BOLETO") != std::string::npos)
        throw sqlengine::Error(1652, "unable to extend temp segment");
    });
  });
  // The hook outlives the dialog, so it is removed before the database is used again.
  db->setFaultHook({});
  // An equal total means that the type row went too, not just the field rows whose insert failed.
  EXPECT_EQ(Conta("select count(*) from tavro_fin.tipo_codbar"), tipos);
}

// Opens each form of the registry from the button that leads to it and saves its picture. The
// editors are closed with mrCancel, so the pictures are the only result.
TEST_F(CadastroBancosTest, FormulariosDoCadastro) {
  Foto(*F_Banco, "bancos");
  Altera(341, [&](TF_Banco_Detalhe& d) {
    for (TTabSheet* t : {d.TabPagamento, d.TabCheque, d.TabTipoCodBar, d.TabExtrato, d.TabProduto}) {
      d.PageControl1->SetActivePage(t);
      Foto(d, ("banco_" + t->Name().toStdString()).c_str());
    }
    ASSERT_TRUE(d.Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), 2));
    ModalScript::push("F_TipoCodBar", [&](TForm& f) {
      Foto(f, "tipo_codbar");
      // Pushed from inside the type editor because the field editor opens on top of it, from that
      // editor's own button.
      ModalScript::push("F_Config_Boleto", [&](TForm& c) {
        Foto(c, "config_boleto");
        return mrCancel;
      });
      F_TipoCodBar->B_Modifica->Click();
      return mrCancel;
    });
    d.B_ModificaTipo->Click();
    ModalScript::push("F_Banco_Detalhe_Extrato_Bancario", [&](TForm& f) {
      Foto(f, "extrato");
      return mrCancel;
    });
    d.B_ModificaHist->Click();
    ModalScript::push("F_Detalhe_Banco_Cheque_Ano", [&](TForm& f) {
      Foto(f, "cheque_ano");
      return mrCancel;
    });
    // The cheque buttons are indexed by the kind of detail, and the dialog's scripted name ends in
    // that same kind.
    d.B_Cheque[TF_Detalhe_Banco_Cheque::Ano]->Click();
    ModalScript::push("F_Copia_Config_Boleto", [&](TForm& f) {
      Foto(f, "copia");
      return mrCancel;
    });
    d.B_CopiaTipo->Click();
  });
}

}  // namespace

namespace {

TEST_F(CadastroBancosTest, DialogoDoChequeGuardaOQueFoiDigitadoAoSair) {
  Altera(341, [&](TF_Banco_Detalhe& d) {
    ModalScript::push("F_Detalhe_Banco_Cheque_Valores", [&](TForm& form) {
      // One dialog class serves several form names, so the form is reached by a cast and not
      // through a global of its own.
      auto& c = dynamic_cast<TF_Detalhe_Banco_Cheque&>(form);
      EXPECT_EQ(c.Caption(), "Detalhes do Valor...");
      ui::testing::showForm(c);
      c.DBEditLinha->SetText(QString());
      ui::testing::typeInto(*c.DBEditLinha, QStringLiteral("7"));
      // Leaves straight after the key, with no move to another control: the 7 must still reach the
      // field.
      c.B_Sair->Click();
      return mrOk;
    });
    d.B_Cheque[TF_Detalhe_Banco_Cheque::Valores]->Click();
    // The dialog writes to the browse's Q_Banco, so the value is there before the bank is saved.
    EXPECT_EQ(Campo(F_Banco->Q_Banco, "LINHA_VALOR")->AsInteger(), 7);
    // Passing through the layout list keeps a stored layout the list does not offer.
    d.PageControl1->SetActivePage(d.TabPagamento);
    ui::testing::showForm(d);
    // Entering the list and leaving it again is enough to make the control write its value back,
    // which is where a layout missing from the list could be lost.
    d.DBComboBox_Leiaute->SetFocus();
    d.DBEdit_ISPB->SetFocus();
    d.B_Grava->Click();
  });
  // The 7 comes from the cheque dialog; PAGFOR is the layout stored beforehand, unchanged by the
  // pass through the list.
  EXPECT_EQ(Scalar("select linha_valor || '|' || leiaute_pagfor from tavro_fin.banco where codigo_banco = 341").asText(),
            "7|PAGFOR");
}

}  // namespace

namespace {

// A type's field rows grouped by layout kind, each group's rows by their order, as the grid
// draws them; a row of the second group clicked and changed is that row.
TEST_F(CadastroBancosTest, CamposDoTipoAgrupadosPorLeiaute) {
  Altera(341, [&](TF_Banco_Detalhe& d) {
    d.PageControl1->SetActivePage(d.TabTipoCodBar);
    ASSERT_TRUE(d.Q_TipoCodBar->Locate(QStringLiteral("ID_TIPO_CODBAR"), 2));
    ModalScript::push("F_TipoCodBar", [&](TForm& f) {
      ui::testing::showForm(f);
      TDBGrid* g = F_TipoCodBar->DBGrid1;
      TQuery* q = F_TipoCodBar->Q_Config_Boleto;
      // The grouping column is hidden, as its text already stands in the group rows.
      EXPECT_FALSE(g->Columns()->ByFieldName(QStringLiteral("DESCRICAO_TIPO"))->Visible());
      // Each view row: the group's text, or the row's kind and order.
      QStringList linhas;
      for (int r = 0; r < g->ViewRowCount(); ++r) {
        // A view row with record number 0 is a group heading and has no record behind it, so only
        // its text is read.
        const int rec = g->ViewRowRecNo(r);
        if (rec == 0) {
          linhas << g->GroupRowText(r);
          continue;
        }
        q->SetRecNo(rec);
        linhas << q->FieldByName(QStringLiteral("TIPO"))->AsString() + QLatin1Char('/') +
                      q->FieldByName(QStringLiteral("ORDEM"))->AsString();
      }
      // Two headings and fourteen records make 16 view rows: heading at 0, kind 0 at 1 to 7,
      // heading at 8, kind 1 at 9 to 15.
      EXPECT_EQ(linhas, (QStringList{"Tipo: Código Barra", "0/1", "0/2", "0/3", "0/4", "0/5", "0/6", "0/7",
                                     "Tipo: Linha Digitável", "1/1", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7"}));
      Foto(f, "tipo_codbar_grupos");
      // The fourth row of the typed line, clicked in the grid.
      auto* view = qobject_cast<QTableView*>(g->FocusWidget());
      if (!view) {
        // An ASSERT cannot be used in a callback that returns a value, so the failure is recorded
        // and the editor closed by hand.
        ADD_FAILURE() << "the grid has no table view";
        return mrCancel;
      }
      // View row 12 is the fourth of the second group: 9 is 1/1, 10 is 1/2, 11 is 1/3 and 12 is
      // 1/4.
      const QModelIndex alvo = view->model()->index(12, 1);
      // Scrolled to first, because the rectangle of a row out of view lies outside the viewport
      // and the click would miss it.
      view->scrollTo(alvo);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(alvo).center());
      // View rows and record numbers differ because the headings count as rows, so the expected
      // record is asked from the grid.
      EXPECT_EQ(q->RecNo(), g->ViewRowRecNo(12));
      const QString campo = q->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString();
      EXPECT_EQ(q->FieldByName(QStringLiteral("TIPO"))->AsString() + "/" + q->FieldByName(QStringLiteral("ORDEM"))->AsString(),
                "1/4");
      ModalScript::push("F_Config_Boleto", [&](TForm&) {
        EXPECT_EQ(q->State(), dsEdit);
        // The column name noted at the click must be the one in the editor, which proves that the
        // change opens the clicked row and not its neighbour.
        EXPECT_EQ(q->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString(), campo);
        return mrCancel;
      });
      ui::testing::click(*F_TipoCodBar->B_Modifica);
      return mrCancel;
    });
    d.B_ModificaTipo->Click();
  });
}

}  // namespace
