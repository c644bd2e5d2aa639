// Occurrences of a payable title as a user records them from its detail: the complement each
// kind stores, kinds not granted to the user, the newest-first deletion of title-updating rows
// with the title's number set and given back by the database, the rows that cannot be deleted
// here, the note viewer and a picture of the dialog.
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
#include "module/payables/U_Titulo_Pagar_Ocorrencias.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using titulotest::Imagem;
using ui::testing::ModalScript;
using Passo = std::function<void(TF_Titulo_Pagar_Detalhe&)>;

// A click as the application runs it: a silent abort ends the handler and nothing else.
void Clica(TControl* c) {
  try {
    c->Click();
  } catch (const EAbort&) {
  }
}

class OcorrenciaTest : public titulotest::TituloDemoTest {
protected:

  std::string Complementos(int chave) {
    std::string s;
    auto cur = db->query("select id_ocorrencia_pagar, complemento from tavro_fin.historico_ocorrencia where "
                         "sequencial_titulo_pagar = " + std::to_string(chave) + " order by id_historico_ocorrencia");
    while (cur->next()) s += cur->value(0).asText() + "=" + cur->value(1).asText() + ";";
    return s;
  }

  // Opens the stored title in its detail and runs `passo` there; closing discards.
  void Abre(int chave, const Passo& passo) {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave)) << chave;
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
      passo(static_cast<TF_Titulo_Pagar_Detalhe&>(f));
      F_Titulo_Pagar->Q_TituloPagar->Cancel();
      return mrCancel;
    });
    F_Titulo_Pagar->B_Altera->Click();
  }

  // "Adiciona": the dialog gets the kind typed and left, `entrada` typed into the complement
  // (none: left as prepared), and is saved.
  static void Adiciona(TF_Titulo_Pagar_Detalhe& d, int tipo, const QString* entrada, QString* preparado = nullptr) {
    ModalScript::push("F_Titulo_Pagar_Detalhe_Ocorrencia", [=](TForm&) {
      TF_Titulo_Pagar_Detalhe_Ocorrencia& o = *F_Titulo_Pagar_Detalhe_Ocorrencia;
      o.MainTable->FieldByName("ID_OCORRENCIA_PAGAR")->SetAsInteger(tipo);
      try {
        o.DBEdit2->OnExit(o.DBEdit2);
        if (preparado) *preparado = o.edtComplemento->Text();
        if (entrada) o.edtComplemento->SetText(*entrada);
        o.B_Grava->Click();
      } catch (const EAbort&) {
      }
      return mrCancel;
    });
    d.b_add_ocorrencia->Click();
  }

};

// What each kind stores as complement, and what its entry starts with.
TEST_F(OcorrenciaTest, ComplementoDeCadaTipo) {
  const int chave = Chave("D-1004");
  Exec("update tavro_fin.titulo_pagar set numero_titulo_banco = '00012345' where sequencial_titulo_pagar = " +
       std::to_string(chave));
  struct Caso {
    int tipo;
    const char* digitado;  // nullptr: left as prepared
    const char* preparado;
    const char* guardado;  // nullptr: refused
  };
  const Caso casos[] = {
      {3, "15032026", "//", "15032026"},         // a date: eight digits
      {4, nullptr, "D-1004", "D-1004"},          // the title's number to type over
      {5, "00099999", "00012345", "00099999"},   // the bank's number
      {6, nullptr, ".", "."},                    // "G": fixed, not editable
      {7, nullptr, "", "."},                     // "V": no entry
      {8, nullptr, "", "."},                     // no complement
      {2, nullptr, "", nullptr},                 // a complement is required
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    Exec("delete from tavro_fin.historico_ocorrencia where sequencial_titulo_pagar = " + std::to_string(chave));
    if (!c.guardado) {
      ui.expectBox("Por Favor informe o Complemento!", mrOk);
      ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    }
    QString preparado;
    Abre(chave, [&](TF_Titulo_Pagar_Detalhe& d) {
      const QString digitado = QString::fromLatin1(c.digitado ? c.digitado : "");
      Adiciona(d, c.tipo, c.digitado ? &digitado : nullptr, &preparado);
    });
    EXPECT_EQ(preparado, QString::fromLatin1(c.preparado));
    EXPECT_EQ(Complementos(chave), c.guardado ? std::to_string(c.tipo) + "=" + c.guardado + ";" : std::string());
  }
}

// Kind 9 is granted to nobody: not offered, refused when typed, when stored and when deleted.
TEST_F(OcorrenciaTest, TipoNaoConcedidoNaoEListadoGravadoNemExcluido) {
  const int chave = Chave("D-1004");
  const QString recusa = QStringLiteral(
      "Operação não permitida! Usuário: \"TAVRO\", não tem permissão na oocorrencia a pagar: \"Cancelamento de protesto\". "
      " Por favor, verifique!");
  int oferecidos = -1;
  bool nove = true;
  ui.expectBox(recusa, mrOk);
  Abre(chave, [&](TF_Titulo_Pagar_Detalhe& d) {
    ModalScript::push("F_Titulo_Pagar_Detalhe_Ocorrencia", [&](TForm&) {
      TF_Titulo_Pagar_Detalhe_Ocorrencia& o = *F_Titulo_Pagar_Detalhe_Ocorrencia;
      ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
        auto& p = dynamic_cast<TPesquisaSql&>(form);
        oferecidos = p.Query->RecordCount();
        nove = p.Query->Locate(QStringLiteral("Código"), 9);
        return mrCancel;
      });
      o.b_Ocorrencia->Click();
      o.MainTable->FieldByName("ID_OCORRENCIA_PAGAR")->SetAsInteger(9);
      EXPECT_THROW(o.DBEdit2->OnExit(o.DBEdit2), EAbort);
      // Stored without leaving the edit: the post refuses it again.
      ui.expectBox(recusa, mrOk);
      o.MainTable->FieldByName("COMPLEMENTO")->SetAsString("x");
      ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
      try {
        o.B_Grava->Click();
      } catch (const EAbort&) {
      }
      return mrCancel;
    });
    d.b_add_ocorrencia->Click();
  });
  EXPECT_EQ(oferecidos, 8);
  EXPECT_FALSE(nove);
  EXPECT_EQ(Complementos(chave), "");

  Exec("insert into tavro_fin.historico_ocorrencia (id_historico_ocorrencia, sequencial_titulo_pagar, id_ocorrencia_pagar, "
       "complemento, data_criacao) values (90, " + std::to_string(chave) + ", 9, 'x', sysdate)");
  ui.expectBox("Operação não permitida! Usuário: \"TAVRO\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!",
               mrOk);
  Abre(chave, [](TF_Titulo_Pagar_Detalhe& d) { d.b_del_ocorrencia->Click(); });
  EXPECT_EQ(Complementos(chave), "9=x;");
  // Without the employee's right nothing is even asked of the kind.
  Exec("update tavro_rh.funcionario set permite_excluir_ocorrencia = 0");
  ui.expectBox("Usuário não possui permissão para excluir a Ocorrência !", mrOk);
  Abre(chave, [](TF_Titulo_Pagar_Detalhe& d) { d.b_del_ocorrencia->Click(); });
}

// A then B change the number; the detail shows each change; B goes before A, each giving back
// the number it replaced.
TEST_F(OcorrenciaTest, NumeroTrocadoPorAEBDesfeitoDeBParaA) {
  const int chave = Chave("D-1004");
  const auto numero = [&] {
    return Scalar("select numero_titulo from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave))
        .asText();
  };
  const QString a = QStringLiteral("D-1004-A"), b = QStringLiteral("D-1004-B");
  Abre(chave, [&](TF_Titulo_Pagar_Detalhe& d) {
    Adiciona(d, 4, &a);
    EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("NUMERO_TITULO")->AsString(), a);
    Adiciona(d, 4, &b);
    EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("NUMERO_TITULO")->AsString(), b);
    EXPECT_EQ(d.Q_HistoricoOcorrencia->RecordCount(), 2);
  });
  EXPECT_EQ(numero(), "D-1004-B");

  Abre(chave, [&](TF_Titulo_Pagar_Detalhe& d) {
    TQuery* h = d.Q_HistoricoOcorrencia;
    h->First();  // A
    ui.expectBox("Deseja excluir registro?", mrYes);
    ui.expectBox(QStringLiteral("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo "
                                "devem ser excluídas de acordo com a ordem de criação das mesmas, a última criada deverá ser a "
                                "primeira a ser excluída."),
                 mrOk);
    Clica(d.b_del_ocorrencia);
    EXPECT_EQ(numero(), "D-1004-B");
    h->Last();  // B
    ui.expectBox("Deseja excluir registro?", mrYes);
    d.b_del_ocorrencia->Click();
    EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("NUMERO_TITULO")->AsString(), a);
    h->First();
    ui.expectBox("Deseja excluir registro?", mrYes);
    d.b_del_ocorrencia->Click();
    EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("NUMERO_TITULO")->AsString(), QStringLiteral("D-1004"));
  });
  EXPECT_EQ(numero(), "D-1004");
  EXPECT_EQ(Complementos(chave), "");
}

// The fixed-day rule's row and a logistics row stay; the note of a row opens in the viewer.
TEST_F(OcorrenciaTest, LinhasDeOutrasTelasFicamEObservacaoAbreNoVisualizador) {
  const int cvf = int(Scalar("select sequencial_titulo_pagar from tavro_fin.historico_ocorrencia where id_historico_ocorrencia = 5").asInt());
  ui.expectBox("Deseja excluir registro?", mrYes);
  ui.expectBox("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de Vencimento em dias Fixo. "
               "Por favor verifique.",
               mrOk);
  Abre(cvf, [&](TF_Titulo_Pagar_Detalhe& d) {
    ASSERT_TRUE(d.Q_HistoricoOcorrencia->Locate("ID_HISTORICO_OCORRENCIA", 5));
    Clica(d.b_del_ocorrencia);
  });
  const int d1002 = Chave("D-1002");
  QString visto;
  ui.expectBox("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (71). Por favor, efetue a exclusão "
               "pela tela de Ocorrência de Logística.",
               mrOk);
  Abre(d1002, [&](TF_Titulo_Pagar_Detalhe& d) {
    ASSERT_TRUE(d.Q_HistoricoOcorrencia->Locate("ID_HISTORICO_OCORRENCIA", 4));
    d.b_del_ocorrencia->Click();
    ModalScript::push("F_Titulo_Pagar_Ocorrencia", [&](TForm&) {
      visto = F_Titulo_Pagar_Ocorrencia->Memo1->Text();
      return mrOk;
    });
    d.DBGrid4->OnCellClick(d.DBGrid4->Columns()->Items(4));
    // A row without a note opens nothing.
    ASSERT_TRUE(d.Q_HistoricoOcorrencia->Locate("ID_HISTORICO_OCORRENCIA", 1));
    d.DBGrid4->OnCellClick(d.DBGrid4->Columns()->Items(4));
  });
  EXPECT_EQ(visto, QStringLiteral("Entrega conferida pela logística."));
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.historico_ocorrencia where id_historico_ocorrencia in (4, 5)").asInt(), 2);
}

TEST_F(OcorrenciaTest, ImagemDoDialogoEDaPagina) {
  Abre(Chave("D-1002"), [&](TF_Titulo_Pagar_Detalhe& d) {
    d.PageControl1->SetActivePage(d.TabSheet5);
    Imagem(d, "titulo_pagar_ocorrencias.png");
    ModalScript::push("F_Titulo_Pagar_Detalhe_Ocorrencia", [&](TForm& f) {
      TF_Titulo_Pagar_Detalhe_Ocorrencia& o = *F_Titulo_Pagar_Detalhe_Ocorrencia;
      o.MainTable->FieldByName("ID_OCORRENCIA_PAGAR")->SetAsInteger(3);
      o.DBEdit2->OnExit(o.DBEdit2);
      o.MainTable->FieldByName("OBSERVACAO")->SetAsString("Protesto marcado para a data informada.");
      Imagem(f, "titulo_pagar_ocorrencia_dialogo.png");
      ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
      return mrCancel;
    });
    d.b_add_ocorrencia->Click();
  });
}

// A rebate's complement is its amount: stored with a decimal comma, anything else refused in
// the dialog; one stored elsewhere that is no amount stops the title's save and the receipt.
TEST_F(OcorrenciaTest, ComplementoDoAbatimentoEValor) {
  const int chave = Chave("D-1004");
  const std::string onde = " where sequencial_titulo_pagar = " + std::to_string(chave);
  const QString aviso = QStringLiteral("Informe no Complemento o valor do abatimento (por exemplo: 150,50)!");
  // The title is stored; its due period is not what this is about.
  Exec("update tavro_fin.parametros set dias_minimo_vencimento = 0");
  const struct {
    const char* digitado;
    const char* guardado;  // nullptr: refused
  } casos[] = {{"150,50", "150,50"}, {"150.50", "150,50"}, {"R$ 150", nullptr}, {"1.500,00,0", nullptr}, {"", nullptr}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitado);
    Exec("delete from tavro_fin.historico_ocorrencia" + onde);
    Exec("update tavro_fin.titulo_pagar set abatimento = 0" + onde);
    if (!c.guardado) {
      ui.expectBox(*c.digitado ? aviso : QStringLiteral("Por Favor informe o Complemento!"), mrOk);
      ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    }
    Abre(chave, [&](TF_Titulo_Pagar_Detalhe& d) {
      ModalScript::push("F_Titulo_Pagar_Detalhe_Ocorrencia", [&](TForm& f) {
        TF_Titulo_Pagar_Detalhe_Ocorrencia& o = *F_Titulo_Pagar_Detalhe_Ocorrencia;
        ui::testing::showForm(f);
        o.DBEdit2->SetFocus();
        ui::testing::typeInto(*o.DBEdit2, QStringLiteral("1"));
        ui::testing::pressKey(*o.DBEdit2, Qt::Key_Tab);
        o.edtComplemento->SetFocus();
        ui::testing::typeInto(*o.edtComplemento, QString::fromLatin1(c.digitado));
        Clica(o.B_Grava);
        if (std::string(c.digitado) == "R$ 150") Imagem(f, "titulo_pagar_ocorrencia_abatimento_recusado.png");
        return mrCancel;
      });
      d.b_add_ocorrencia->Click();
      if (c.guardado) d.B_Grava->Click();
    });
    EXPECT_EQ(Complementos(chave), c.guardado ? std::string("1=") + c.guardado + ";" : std::string());
    EXPECT_DOUBLE_EQ(Scalar("select abatimento from tavro_fin.titulo_pagar" + onde).asDouble(), c.guardado ? 150.5 : 0);
  }

  // Written elsewhere: the save names the occurrence and its text, and stores nothing.
  Exec("insert into tavro_fin.historico_ocorrencia (id_historico_ocorrencia, sequencial_titulo_pagar, id_ocorrencia_pagar, "
       "complemento, data_criacao) values (91, " + std::to_string(chave) + ", 1, 'R$ 150', sysdate)");
  const QString caixa = QStringLiteral("A ocorrência \"Abatimento\" do título D-1004 tem no Complemento \"R$ 150\", que não é um "
                                       "valor de abatimento. Corrija a ocorrência!");
  ui.expectBox(caixa, mrOk);
  Abre(chave, [&](TF_Titulo_Pagar_Detalhe& d) {
    F_Titulo_Pagar->Q_TituloPagar->FieldByName("OBSERVACAO_PAGFOR")->SetAsString(QStringLiteral("abat"));
    Clica(d.B_Grava);
  });
  EXPECT_EQ(Scalar("select nvl(observacao_pagfor, '-') from tavro_fin.titulo_pagar" + onde).asText(), "-");
  // The receipt too.
  Exec("update tavro.config_tavro set imprime_recibo_pagar = 'LAYOUT_B'");
  ui.expectBox(caixa, mrOk);
  delete F_Titulo_Pagar;
  F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
  F_Titulo_Pagar->Show();
  for (TCheckBox* b : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) b->SetChecked(true);
  F_Titulo_Pagar->B_Pesquisa->Click();
  ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave));
  F_Titulo_Pagar->DBGrid1->SelectedRows()->SetCurrentRowSelected(true);
  const auto mostrados = ModalScript::shown().size();
  Clica(F_Titulo_Pagar->B_Recibo);
  EXPECT_EQ(ModalScript::shown().size(), mostrados);  // no preview
}

}  // namespace
