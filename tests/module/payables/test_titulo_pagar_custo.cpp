// The cost split of a payable title driven from its detail as a user does: the share editor's
// refusals in both charts of accounts, the grants a billing method skips, the invoice lock,
// the user's rights, the rebuild of an invoice title's split inside the save (its own failure
// and the save's), the split tables and a picture of the editor.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;
using Passo = std::function<void(TF_Titulo_Pagar_Detalhe&)>;

class CustoTituloTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    db->setLogging(false);
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    db->setFaultHook(nullptr);
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = nullptr;
    ModuleTest::TearDown();
  }

  int Chave(const std::string& numero) {
    return int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where numero_titulo = '" + numero + "'")
                   .asInt());
  }
  std::string Linhas(const std::string& sql) {
    std::string s;
    auto cur = db->query(sql);
    while (cur->next()) {
      for (std::size_t i = 0; i < cur->columns().size(); ++i) s += (i ? " " : "") + cur->value(i).asText();
      s += ";";
    }
    return s;
  }
  std::string Custos(const std::string& numero) {
    return Linhas("select c.codigo_empenho, c.codigo_objeto_custo, c.valor from tavro_fin.custo_titulo_pagar c "
                  "where c.sequencial_titulo_pagar = " + std::to_string(Chave(numero)) +
                  " order by c.id_custo_titulo_pagar");
  }

  // Opens the title in its detail from the browse, on the cost tab, and runs `passo` there.
  void Abre(const std::string& numero, const Passo& passo) {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Chave(numero))) << numero;
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
      auto& d = static_cast<TF_Titulo_Pagar_Detalhe&>(f);
      passo(d);
      return mrCancel;
    });
    F_Titulo_Pagar->B_Altera->Click();
  }

  // Adds a share in the editor with commitment and cost object (0: none) and saves it.
  static void Adiciona(TF_Titulo_Pagar_Detalhe& d, const char* empenho, const char* objeto, double valor = 10) {
    // On a stored, unchanged title the button only puts it back in edit.
    TQuery* t = F_Titulo_Pagar->Q_TituloPagar;
    if (t->State() != dsEdit && t->State() != dsInsert) {
      d.b_adiciona->Click();
      EXPECT_EQ(t->State(), dsEdit);
    }
    ModalScript::push("F_Titulo_Pagar_Detalhe_Custo", [=](TForm&) {
      TQuery* q = F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar;
      q->FieldByName("VALOR")->SetAsFloat(valor);
      q->FieldByName("CODIGO_EMPENHO")->SetAsString(QString::fromLatin1(empenho));
      if (*objeto) q->FieldByName("CODIGO_OBJETO_CUSTO")->SetAsString(QString::fromLatin1(objeto));
      try {
        F_Titulo_Pagar_Detalhe_Custo->B_Grava->Click();
      } catch (const EAbort&) {
      }
      return mrCancel;
    });
    d.b_adiciona->Click();
  }

  ui::testing::ScriptedUi ui;
};

// One refusal per check, each with its message; nothing is stored.
TEST_F(CustoTituloTest, CadaRecusaDaLinhaDeCustoTemSuaMensagem) {
  // Object 60 may go with commitment 1 but is granted to nobody; commitment 7 is an investment.
  Exec("insert into tavro_ger.objeto_custo (codigo_objeto_custo, descricao) values (60, 'Frota')");
  Exec("insert into tavro_ger.empenho_conta (codigo_empenho, codigo_empresa, codigo_objeto_custo) values (1, 1, 60)");
  Exec("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (7, 'Investimento', 3)");
  Exec("insert into tavro_ger.empenho_conta (codigo_empenho, codigo_empresa, codigo_objeto_custo) values (7, 1, 10)");
  // Under the unified chart the commitments are account numbers.
  for (const char* e : {"3101", "3102", "31"})
    Exec(std::string("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (") + e +
         ", 'Conta " + e + "', 1)");
  struct Caso {
    const char* nome;
    int unificado;
    const char* metodo;
    std::string preparo;
    const char* empenho;
    const char* objeto;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"sem empenho", 0, "", "", "", "", "Cadastre um empenho válido!"},
      {"empenho sem concessao", 0, "", "", "99", "", "Empenho Inexistente ou não permitido para o usuário!"},
      {"objeto sem concessao", 0, "", "", "1", "20", "Objeto Custo Inexistente ou não permitido para o usuário!"},
      {"par sem objeto", 0, "", "", "1", "", "Empenho não cadastrado ou não permitido para o objeto de custo!"},
      {"objeto de ninguem (METODO_C)", 0, "METODO_C", "", "1", "60", "Objeto Custo não cadastrado ou não permitido para o usuário!"},
      {"sem objeto (METODO_C)", 0, "METODO_C", "", "1", "", "Empenho não cadastrado ou não permitido para o objeto de custo!"},
      {"grupo de investimento", 0, "", "", "7", "10",
       "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"},
      {"prazo do empenho", 0, "",
       "update tavro_fin.parametros set id_parametro = 7 where codigo_empresa = 1;"
       "insert into tavro_fin.parametros_empenho (id_parametro, codigo_empenho, dias_minimo_vencimento) values (7, '1', 20)",
       "1", "10", "O prazo de vencimento deve ser maior que 20 dias!"},
      {"objeto fora da conta", 1, "", "", "3102", "50",
       "Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a conta, verifique no Plano de "
       "Contas Unificado, aba Objeto Custo!"},
      {"objeto fora da conta (METODO_C)", 1, "METODO_C", "", "3102", "50",
       "Conta Contábil não cadastrada ou não permitida para o objeto de custo!"},
      {"conta sintetica", 1, "", "", "31", "", "Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário "
                                                 "configurá-la no cadastro de Plano de Contas! "},
      // last: it takes the user's grants away
      {"conta sem concessao", 1, "", "delete from tavro_ger.objeto_custo_funcionario where codigo_funcionario = 1", "3102", "",
       "Conta Contábil Inexistente ou não permitida para o usuário!"},
  };
  const std::string antes = Custos("4711");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro.config_tavro set plano_contas_unificado = " + std::to_string(c.unificado) + ", calculo_faturamento = '" +
         c.metodo + "'");
    for (const QString& sql : QString::fromStdString(c.preparo).split(';', Qt::SkipEmptyParts)) Exec(sql.toStdString());
    ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) { Adiciona(d, c.empenho, c.objeto); });
    EXPECT_EQ(Custos("4711"), antes);
  }
}

// Passing shares are stored; the account with one cost object fills and locks it.
TEST_F(CustoTituloTest, LinhasAceitasNosDoisPlanos) {
  Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) {
    Adiciona(d, "1", "10", 30);
    // Totals from the stored rows, and a new share proposes what is left.
    EXPECT_EQ(d.Q_Total_Custo->FieldByName("A_DISTRIBUIR")->AsFloat(), 50);
  });
  EXPECT_EQ(Custos("4711"), "1 10 30;");
  Exec("update tavro.config_tavro set plano_contas_unificado = 1");
  Exec("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (3101, 'Compra de gado', 1)");
  Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) {
    ModalScript::push("F_Titulo_Pagar_Detalhe_Custo", [](TForm&) {
      TF_Titulo_Pagar_Detalhe_Custo& e = *F_Titulo_Pagar_Detalhe_Custo;
      EXPECT_EQ(e.MainTable->FieldByName("VALOR")->AsFloat(), 50);
      EXPECT_EQ(e.Label2->Caption(), QStringLiteral("Conta Contábil"));
      e.MainTable->FieldByName("CODIGO_EMPENHO")->SetAsString("3101");
      e.DBEdit2Exit(e.DBEdit2);
      EXPECT_EQ(e.MainTable->FieldByName("CODIGO_OBJETO_CUSTO")->AsString(), QStringLiteral("10"));
      EXPECT_FALSE(e.b_ObjetoCusto->Enabled());
      e.B_Grava->Click();
      return mrCancel;
    });
    d.b_adiciona->Click();
  });
  EXPECT_EQ(Custos("4711"), "1 10 30;3101 10 50;");
  // Deleting leaves part of the value undistributed: the warning says how much.
  ui.expectBox("Deseja excluir registro?", mrYes);
  ui.expectBox(QRegularExpression(QStringLiteral("^Atenção! Faltam .*30,00 a serem distribuídos na apuração dos custos!!!$")),
               mrOk);
  Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) {
    ASSERT_TRUE(d.Q_Custo_Titulo_Pagar->Locate("CODIGO_EMPENHO", QStringLiteral("1")));
    d.b_exclui->Click();
  });
  EXPECT_EQ(Custos("4711"), "3101 10 50;");
}

// The invoice title after the cost start: value alone passes; commitment, object, add and
// delete are refused.
TEST_F(CustoTituloTest, TituloDeNotaSoMudaOValorDaLinha) {
  const QString trava = QStringLiteral(
      "Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de Entrada, é "
      "necessário ajustar a Distribuição Financeira da Nota!");
  const std::string antes = Custos("123-1");
  ASSERT_EQ(antes, "1 10 60;2 20 40;");
  const auto muda = [&](const char* campo, const char* valor) {
    ModalScript::push("F_Titulo_Pagar_Detalhe_Custo", [=](TForm&) {
      TQuery* q = F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar;
      q->FieldByName(campo)->SetAsString(QString::fromLatin1(valor));
      try {
        F_Titulo_Pagar_Detalhe_Custo->B_Grava->Click();
      } catch (const EAbort&) {
      }
      return mrCancel;
    });
  };
  ui.expectBox(trava, mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  ui.expectBox(trava, mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  ui.expectBox(trava, mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  ui.expectBox("Deseja excluir registro?", mrYes);
  ui.expectBox(trava, mrOk);
  Abre("123-1", [&](TF_Titulo_Pagar_Detalhe& d) {
    Adiciona(d, "1", "10");
    muda("CODIGO_EMPENHO", "2");
    d.b_modifica->Click();
    d.Q_Custo_Titulo_Pagar->Last();  // 2 with 20: commitment 2 also goes with 10
    muda("CODIGO_OBJETO_CUSTO", "10");
    d.b_modifica->Click();
    try {
      d.b_exclui->Click();
    } catch (const std::exception&) {
    }
    muda("VALOR", "40");  // the same shares, the last one written again
    d.b_modifica->Click();
  });
  EXPECT_EQ(Custos("123-1"), antes);
  // An invoice entered before the cost system started leaves the split free.
  Exec("update tavro.config_tavro set data_sistema_custo_ne = to_date('01/01/2030', 'dd/mm/yyyy')");
  Abre("123-1", [&](TF_Titulo_Pagar_Detalhe& d) { Adiciona(d, "1", "10"); });
  EXPECT_EQ(Custos("123-1"), antes + "1 10 10;");
}

TEST_F(CustoTituloTest, LinhaDeAdiantamentoMantemEmpenhoEObjeto) {
  Exec("insert into tavro_fin.custo_titulo_pagar (id_custo_titulo_pagar, sequencial_titulo_pagar, codigo_empenho, "
       "codigo_objeto_custo, valor, origem) values (99201, " + std::to_string(Chave("4711")) + ", '1', '10', 80, 'A')");
  Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) {
    ModalScript::push("F_Titulo_Pagar_Detalhe_Custo", [](TForm&) {
      TF_Titulo_Pagar_Detalhe_Custo& e = *F_Titulo_Pagar_Detalhe_Custo;
      EXPECT_FALSE(e.DBEdit2->Enabled());
      EXPECT_FALSE(e.DBEdit1->Enabled());
      EXPECT_FALSE(e.b_empenho->Enabled());
      EXPECT_FALSE(e.b_ObjetoCusto->Enabled());
      EXPECT_TRUE(e.DBEdit4->Enabled());
      EXPECT_EQ(e.lblContaContabil->Caption(), QStringLiteral("3101 - Compra de gado"));
      return mrCancel;
    });
    d.b_modifica->Click();
  });
}

// Each search offers what the user may charge and writes the choice with its description.
TEST_F(CustoTituloTest, PesquisasDoEditorEDaTabelaDeRateio) {
  struct Caso {
    const char* dialogo;
    const char* botao;  // of the editor; empty: the table search of the tab
    const char* coluna;
    Variant valor;
    int oferecidos;
    const char* campo;
    const char* descricao;
    const char* texto;
  };
  const Caso casos[] = {
      {"F_PesquisaGlobal2", "b_empenho", "Código Empenho", 2, 2, "CODIGO_EMPENHO", "DESCRICAO_EMPENHO",
       "(2) Insumos de produção"},
      {"F_PesquisaGlobal2", "b_ObjetoCusto", "Código", 20, 2, "CODIGO_OBJETO_CUSTO", "DESCRICAO_OBJETO_CUSTO",
       "(20) Embalagem e expedição"},
      {"F_PesquisaGlobal2", "b_Historico", "Código", "205", 2, "CODIGO_HISTORICO", "DESCRICAO_HISTORICO",
       "Despesas bancárias"},
      {"F_PesquisaGlobal5", "", "Tabela", 2, 2, "", "", "Administrativo"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.botao);
    int oferecidos = -1;
    const auto pesquisa = [&] {
      ModalScript::push(c.dialogo, [&](TForm& form) {
        auto& p = dynamic_cast<TPesquisaSql&>(form);
        oferecidos = p.Query->RecordCount();
        EXPECT_TRUE(p.Query->Locate(QString::fromUtf8(c.coluna), c.valor));
        return mrOk;
      });
    };
    if (*c.botao) ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) {
      if (!*c.botao) {
        pesquisa();
        d.SpeedButton4->Click();
        EXPECT_EQ(d.Edit2->Text(), QStringLiteral("2"));
        EXPECT_EQ(d.lblTabela->Caption(), QString::fromUtf8(c.texto));
        return;
      }
      ModalScript::push("F_Titulo_Pagar_Detalhe_Custo", [&](TForm&) {
        TF_Titulo_Pagar_Detalhe_Custo& e = *F_Titulo_Pagar_Detalhe_Custo;
        e.MainTable->FieldByName("CODIGO_EMPENHO")->SetAsString("2");
        pesquisa();
        static_cast<TSpeedButton*>(e.FindComponent(QString::fromLatin1(c.botao)))->Click();
        EXPECT_EQ(e.MainTable->FieldByName(c.campo)->AsString(), VarToStr(c.valor));
        EXPECT_EQ(e.MainTable->FieldByName(c.descricao)->AsString(), QString::fromUtf8(c.texto));
        return mrCancel;
      });
      if (F_Titulo_Pagar->Q_TituloPagar->State() != dsEdit) d.b_adiciona->Click();
      d.b_adiciona->Click();
    });
    EXPECT_EQ(oferecidos, c.oferecidos);
  }
}

// A split one cent short stops "Novo" and the close until it matches.
TEST_F(CustoTituloTest, RateioQueNaoConfereRecusaNovoEFechamento) {
  Exec("insert into tavro_fin.especie_titulo_usuario (id_especie_titulo, usuario) values (5, 'TAVRO')");
  const QString caixa = QStringLiteral("O total do rateio custo ( 99,99 ) não confere com o \nvalor do título ( 100,00 ) !");
  const std::string titulos = "select count(*) from tavro_fin.titulo_pagar";
  const int64_t antes = Scalar(titulos).asInt();
  ui.expectBox(caixa, mrOk);
  ui.expectBox(caixa, mrOk);
  Abre("RTX-1", [&](TF_Titulo_Pagar_Detalhe& d) {
    try {
      d.B_Novo->Click();
    } catch (const EAbort&) {
    }
    EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("NUMERO_TITULO")->AsString(), QStringLiteral("RTX-1"));
    // The close is refused: the user completes the split and leaves.
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      Exec("update tavro_fin.custo_titulo_pagar set valor = 100 where sequencial_titulo_pagar = " + std::to_string(Chave("RTX-1")));
      return mrCancel;
    });
  });
  EXPECT_EQ(Scalar(titulos).asInt(), antes);
}

TEST_F(CustoTituloTest, DireitosDoUsuarioSobreADistribuicao) {
  Exec("update tavro.config_tavro set aprovacao_pagamento = 1");
  struct Caso {
    const char* usuario;
    const char* situacao;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"MSOUZA", "P", "Usuário não possui permissão para adicionar a Distribuição Financeira !"},
      {"HCOSTA", "A", "Usuário não possui permissão para adicionar a Distribuição Financeira de Títulos Aprovados ou Vistados !"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.usuario);
    Exec(std::string("update tavro_fin.titulo_pagar set situacao_aprovacao = '") + c.situacao + "' where numero_titulo = '4711'");
    Exec(std::string("insert into tavro_fin.especie_titulo_usuario (id_especie_titulo, usuario) select 2, '") + c.usuario +
         "' from dual where not exists (select 1 from tavro_fin.especie_titulo_usuario where id_especie_titulo = 2 and usuario = '" +
         c.usuario + "')");
    db->session().user = c.usuario;
    ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
    Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) {
      F_Titulo_Pagar->Q_TituloPagar->FieldByName("SITUACAO_APROVACAO")->SetAsString(QString::fromLatin1(c.situacao));
      try {
        d.b_adicionaClick(&d);
      } catch (const EAbort&) {
      }
    });
    db->session().user = "TAVRO";
  }
}

// The rebuild runs inside the title's save behind a savepoint: its own failure shows the box
// and the title is stored; a failure of the save afterwards takes back both.
TEST_F(CustoTituloTest, RefazOCustoDaNotaDentroDaGravacao) {
  const int chave = Chave("123-1");
  const auto valor = [&] {
    return Scalar("select valor from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave)).asDouble();
  };
  const std::string antes = Custos("123-1");
  // Saves the title at a new value with `falha` failing statements of that save only.
  const auto grava = [&](double novo, sqlengine::FaultHook falha) {
    Abre("123-1", [&](TF_Titulo_Pagar_Detalhe& d) {
      F_Titulo_Pagar->Q_TituloPagar->FieldByName("VALOR")->SetAsFloat(novo);
      db->setFaultHook(falha);
      try {
        d.B_Grava->Click();
      } catch (const std::exception&) {
        // the failed save stays open on the user's values
      }
      db->setFaultHook(nullptr);
    });
  };
  // The save fails at its commit, after the rebuild.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  grava(150, [](const std::string& sql, int64_t) {
    if (sql == "COMMIT") throw sqlengine::Error(20999, "falha simulada");
  });
  EXPECT_DOUBLE_EQ(valor(), 100);
  EXPECT_EQ(Custos("123-1"), antes);
  // The rebuild fails: the box, and the title is stored with its old split.
  ui.expectBox(QRegularExpression(QStringLiteral("^Erro ao atualizar a Distribuição Financeira\\. \\(.*sem distribuição.*\\)$")),
               mrOk);
  grava(150, [](const std::string& sql, int64_t) {
    if (sql.find("GERA_CUSTO_TITULO_PAGAR") != std::string::npos) throw sqlengine::Error(20998, "sem distribuição");
  });
  EXPECT_DOUBLE_EQ(valor(), 150);
  EXPECT_EQ(Custos("123-1"), antes);
  // Without faults the split follows the invoice's distribution at the new value.
  grava(200, nullptr);
  EXPECT_DOUBLE_EQ(valor(), 200);
  const std::string nota = std::to_string(
      Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave))
          .asInt());
  EXPECT_DOUBLE_EQ(Scalar("select sum(valor) from tavro_fin.custo_titulo_pagar where sequencial_titulo_pagar = " +
                          std::to_string(chave)).asDouble(),
                   200);
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.custo_titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave))
                .asInt(),
            Scalar("select count(*) from tavro_mat.nota_entrada_custo where sequencial_nota_entrada = " + nota).asInt());
}

// The user types a new value in "Valor" of an invoice title: leaving the field, pressing
// "&Grava" at once or closing the detail, the split is rebuilt for the new value, and a species
// that must be split lets the detail close.
TEST_F(CustoTituloTest, ValorDigitadoRefazOCustoDaNota) {
  const std::string chave = std::to_string(Chave("123-1"));
  Exec("update tavro_fin.especie_titulo set obrigatorio_rateio_custo_pagar = 1 where sequencial_especie_titulo = "
       "(select sequencial_especie_titulo from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + chave + ")");
  const std::string nota = std::to_string(
      Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + chave).asInt());
  enum Saida { Tab, Grava, Fecha };
  const struct {
    Saida saida;
    const char* valor;
    double esperado;
  } casos[] = {{Tab, "150", 150}, {Grava, "180,50", 180.5}, {Fecha, "210", 210}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    // After leaving the field the title is stored already: what the close offers to save is
    // declined, so what is checked below is what the exit stored.
    if (c.saida != Grava) ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    Abre("123-1", [&](TF_Titulo_Pagar_Detalhe& d) {
      ui::testing::showForm(d);
      d.PageControl1->SetActivePage(d.TabSheet1);
      d.DBEdit7->SetFocus();
      d.DBEdit7->SelectAll();
      ui::testing::typeInto(*d.DBEdit7, QString::fromLatin1(c.valor));
      if (c.saida == Tab) ui::testing::pressKey(*d.DBEdit7, Qt::Key_Tab);
      if (c.saida == Grava) ui::testing::click(*d.B_Grava);
      if (c.saida == Fecha) {
        ui::testing::pressKey(*d.DBEdit7, Qt::Key_Tab);
        d.PageControl1->SetActivePage(d.TabSheet2);
        ui::testing::showForm(d);
        if (std::getenv("TAVRO_PNG_DIR"))
          d.Widget()->grab().toImage().save(QString::fromLocal8Bit(std::getenv("TAVRO_PNG_DIR")) + "/custo_apos_valor.png");
        // The tab lists the rebuilt rows.
        double total = 0;
        TQuery* q = d.Q_Custo_Titulo_Pagar;
        for (q->First(); !q->Eof(); q->Next()) total += q->FieldByName("VALOR")->AsFloat();
        EXPECT_DOUBLE_EQ(total, c.esperado);
      }
    });
    EXPECT_DOUBLE_EQ(Scalar("select valor from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + chave).asDouble(),
                     c.esperado);
    EXPECT_DOUBLE_EQ(Scalar("select sum(valor) from tavro_fin.custo_titulo_pagar where sequencial_titulo_pagar = " + chave)
                         .asDouble(),
                     c.esperado);
    EXPECT_EQ(Scalar("select count(*) from tavro_fin.custo_titulo_pagar where sequencial_titulo_pagar = " + chave).asInt(),
              Scalar("select count(*) from tavro_mat.nota_entrada_custo where sequencial_nota_entrada = " + nota).asInt());
  }
}

TEST_F(CustoTituloTest, TabelaDeRateioSubstituiADistribuicao) {
  Exec("update tavro.config_tavro set plano_contas_unificado = 1");
  ui.expectBox("Deseja incluir a Distribuição Financeira com base na Tabela Abate e expedição 70/30?", mrYes);
  Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) {
    EXPECT_TRUE(d.Panel12->Visible());
    d.Edit2->SetText("1");
    d.SpeedButton5->Click();
    EXPECT_EQ(d.Q_Custo_Titulo_Pagar->RecordCount(), 0);  // the commitments 3101/3102 are not registered here
  });
  // Accounts 902 and 903 are 3101 and 3102; 70% and the rest of 80.
  EXPECT_EQ(Custos("4711"), "3101 10 56;3102 20 24;");
}

TEST_F(CustoTituloTest, EditorDeCustoEmImagem) {
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Abre("4711", [&](TF_Titulo_Pagar_Detalhe& d) {
    d.PageControl1->SetActivePage(d.TabSheet2);
    ModalScript::push("F_Titulo_Pagar_Detalhe_Custo", [](TForm& f) {
      ui::testing::showForm(f);
      const QImage img = f.Widget()->grab().toImage();
      EXPECT_FALSE(img.isNull());
      if (const char* dir = std::getenv("TAVRO_PNG_DIR")) img.save(QString::fromLocal8Bit(dir) + "/custo_titulo.png");
      EXPECT_TRUE(F_Titulo_Pagar_Detalhe_Custo->pnlHistorico->Visible());
      return mrCancel;
    });
    d.b_adiciona->Click();
    ui::testing::showForm(d);
    const QImage aba = d.Widget()->grab().toImage();
    if (const char* dir = std::getenv("TAVRO_PNG_DIR")) aba.save(QString::fromLocal8Bit(dir) + "/aba_custo_titulo.png");
  });
}

}  // namespace
