// The payable-titles browse driven as a user does over the demo installation: the state
// boxes, the search, the colours, editing, deleting and receipts, and the rules every
// stored title passes.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-page.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/C_FiltroGlobal.h"
#include "module/framework/U_Preview.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/sqlengine/Engine.h"

namespace {

using ui::testing::ModalScript;

// Fixture of the browse tests. Its helpers drive the form's own controls, and the expected titles
// come from separate SQL over the same tables, so a test compares two independent readings. The
// form is held by the global F_Titulo_Pagar, which means that only one browse opened through these
// helpers exists at a time.
class TituloPagarTest : public entrytest::ModuleTest {
protected:
  // The order counts: the base class sets up first, the demo rows follow, and the session is then
  // given its number and date settings and company 1 before a form opens. A new title later takes
  // that company as its default.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    // Message boxes go to the script from here on, so a test must queue the answer with expectBox
    // before the click that raises the box.
    ui::SetBoxService(&ui.script());
    // Read from the database instead of written as a constant, because the checks splice this name
    // into SQL against the grant, employee and creator columns, which hold the session's user.
    usuario = Scalar("select user from dual").asText();
  }
  // The form goes first because its queries work over the database that the base class set up.
  void TearDown() override {
    delete F_Titulo_Pagar;
    ModuleTest::TearDown();
  }

  // Replaces the browse with a new one, so a reference kept from an earlier call is dangling
  // afterwards. Tests that call this in a loop take a new reference on each pass.
  TF_Titulo_Pagar& Abre() {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    F_Titulo_Pagar->Show();
    return *F_Titulo_Pagar;
  }

  // The boxes correct one another, so the order matters: PagFor is set last, over the other three.
  // Ticking it while "Liquidados" is on ends with PagFor off again, so a caller who wants PagFor
  // passes l as false, as the picture test does with true, false, true, true.
  void Estados(TF_Titulo_Pagar& f, bool a, bool l, bool v, bool pagfor = false) {
    f.CheckBox1->SetChecked(a);
    f.CheckBox2->SetChecked(l);
    f.CheckBox3->SetChecked(v);
    f.CheckBox4->SetChecked(pagfor);
  }

  // Searches as the user does: field, operator, text, button. The field is a position in
  // ComboBox1, which is not always the number of the SQL block it switches on: 9 gives
  // CRITERIO-09, but 11 gives CRITERIO-10. The operator is found by its text and must be spelled
  // as in the list.
  void Pesquisa(TF_Titulo_Pagar& f, int campo, const QString& operador, const QString& texto) {
    f.ComboBox1->SetItemIndex(campo);
    f.ComboBox2->SetItemIndex(f.ComboBox2->Items()->IndexOf(operador));
    f.Word_Search->SetText(texto);
    f.B_Pesquisa->Click();
  }

  // Walks the whole dataset and leaves the cursor at the end, so a test that needs a certain row
  // must locate it again afterwards. As the result is a set, the sort order plays no part in the
  // comparison and a key listed twice counts once.
  static std::set<int> Chaves(TQuery& q) {
    std::set<int> out;
    for (q.First(); !q.Eof(); q.Next()) out.insert(q.FieldByName("SEQUENCIAL_TITULO_PAGAR")->AsInteger());
    return out;
  }

  // Titles the user may see (permitted companies, granted species) that also meet `where`.
  std::set<int> NoBanco(const std::string& where) {
    std::set<int> out;
    // The check's own query stays out of the statement log, which is meant to hold what the browse
    // sent. Logging is turned on again before returning, since UltimaLeitura depends on it.
    db->setLogging(false);
    // The condition is put in parentheses because some callers pass an "or". Without them,
    // "t.data_vencimento >= trunc(sysdate) or t.data_baixa is not null" would let settled titles
    // of a species the user was not granted through, as AND binds tighter than OR.
    auto cur = db->query(
        "select t.sequencial_titulo_pagar from tavro_fin.titulo_pagar t where t.sequencial_especie_titulo in "
        "(select id_especie_titulo from tavro_fin.especie_titulo_usuario where usuario = '" + usuario + "') and (" + where + ")");
    while (cur->next()) out.insert(int(cur->value(0).asInt()));
    db->setLogging(true);
    return out;
  }

  // Tests name titles by their number and get the key from here, so they do not depend on the key
  // values the demo rows receive. The number has to belong to one title, since a single value is
  // read.
  int Titulo(const std::string& numero) {
    return int(Scalar("select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = '" + numero + "'").asInt());
  }

  // Every title, positioned on `numero`.
  TF_Titulo_Pagar& NoTitulo(const std::string& numero) {
    // A new browse reads the tables afresh, so changes made with Exec before this call are seen.
    // With the three state boxes on there is no limit by state, and the title is found whether it
    // is open, settled or overdue.
    TF_Titulo_Pagar& f = Abre();
    Estados(f, true, true, true);
    f.B_Pesquisa->Click();
    // EXPECT and not ASSERT, because the fatal macros of GoogleTest return without a value and
    // can't be used in a function that returns a reference.
    EXPECT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Titulo(numero)));
    return f;
  }

  // The last statement of the log that reads the titles.
  std::string UltimaLeitura() {
    // Goes through the whole log and keeps the last match, or returns an empty text when there is
    // none. The match is case-sensitive. Callers clear the log just before the action under test,
    // otherwise the statement of an earlier opening could satisfy their check.
    std::string s;
    for (const std::string& st : Statements())
      if (st.find("FROM TAVRO_FIN.TITULO_PAGAR T") != std::string::npos) s = st;
    return s;
  }

  std::string usuario;
  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- the list

TEST_F(TituloPagarTest, CaixasDeEstadoListamAsChavesDaTabela) {
  const std::string hoje = "trunc(sysdate)";
  struct Caso {
    bool a, l, v;
    std::string onde;
  };
  // What the boxes mean, in SQL. A title due today is not overdue, because the comparison is with
  // the start of the day. "Liquidados" with "Vencidos" is narrower than the two added together: a
  // title settled ahead of a due date still to come is not listed. No box at all gives the same
  // list as all three.
  const Caso casos[] = {
      {true, false, false, "t.data_baixa is null and t.data_vencimento >= " + hoje},
      {true, true, false, "t.data_vencimento >= " + hoje + " or t.data_baixa is not null"},
      {true, false, true, "t.data_baixa is null"},
      {false, true, false, "t.data_baixa is not null"},
      {false, true, true, "t.data_vencimento < " + hoje},
      {false, false, true, "t.data_baixa is null and t.data_vencimento < " + hoje},
      {true, true, true, "1 = 1"},
      {false, false, false, "1 = 1"},
  };
  TF_Titulo_Pagar& f = Abre();
  EXPECT_EQ(Chaves(*f.Q_TituloPagar), NoBanco(casos[0].onde));  // the first show: open, not yet due
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.onde);
    Estados(f, c.a, c.l, c.v);
    f.B_Pesquisa->Click();
    const std::set<int> esperadas = NoBanco(c.onde);
    // Two empty sets would be equal too, so each case must have at least one title for the next
    // comparison to prove something.
    EXPECT_FALSE(esperadas.empty());
    EXPECT_EQ(Chaves(*f.Q_TituloPagar), esperadas);
  }
  // Rent is granted to nobody: never listed.
  EXPECT_FALSE(Chaves(*f.Q_TituloPagar).count(Titulo("ALU-01")));
}

TEST_F(TituloPagarTest, SemDireitoDeVerOuSemFuncionarioSoOsTitulosQueCriou) {
  const std::string criados = "t.usuario_criacao = '" + usuario + "'";
  // The demo data must hold titles created by someone else. If the user had created all of them,
  // the restricted list and the full list would be the same and the test could not tell them
  // apart.
  ASSERT_NE(NoBanco(criados), NoBanco("1 = 1"));
  const std::string casos[] = {
      "update tavro_rh.funcionario set visualizar_titulo_pagar = 0 where username = '" + usuario + "'",
      "delete from tavro_rh.funcionario where username = '" + usuario + "'"};
  // The cases run one after the other on the same database: first the employee row loses the right
  // to view, then the row itself is deleted. Both must lead to the same short list, even with all
  // the state boxes on.
  for (const std::string& c : casos) {
    SCOPED_TRACE(c);
    Exec(c);
    TF_Titulo_Pagar& f = Abre();
    Estados(f, true, true, true);
    f.B_Pesquisa->Click();
    EXPECT_EQ(Chaves(*f.Q_TituloPagar), NoBanco(criados));
  }
}

TEST_F(TituloPagarTest, PagForSoAbertosAguardandoRetornoEAsCaixasSeCorrigem) {
  // "Liquidados" is ticked first on purpose. Ticking PagFor then turns on "Abertos" and "Vencidos"
  // and clears "Liquidados", and that last change switches PagFor itself off.
  TF_Titulo_Pagar& f = Abre();
  f.CheckBox2->SetChecked(true);
  f.CheckBox4->SetChecked(true);
  EXPECT_TRUE(f.CheckBox1->Checked());
  EXPECT_TRUE(f.CheckBox3->Checked());
  EXPECT_FALSE(f.CheckBox2->Checked());
  EXPECT_FALSE(f.CheckBox4->Checked());  // clearing "Liquidados" cleared it again
  // The second tick holds because "Liquidados" is already off, so nothing is left to be cleared
  // that would undo it.
  f.CheckBox4->SetChecked(true);
  EXPECT_TRUE(f.CheckBox4->Checked());
  f.B_Pesquisa->Click();
  EXPECT_EQ(Chaves(*f.Q_TituloPagar), (std::set<int>{Titulo("PF-9001"), Titulo("PF-9002")}));
  ASSERT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Titulo("PF-9001")));
  EXPECT_EQ(f.Q_TituloPagar->FieldByName("RETORNO")->AsInteger(), 1);
}

// ---------------------------------------------------------------- search

TEST_F(TituloPagarTest, PesquisaPorValorEPorFavorecidoComOperadorNaLinhaDoBloco) {
  TF_Titulo_Pagar& f = Abre();
  Estados(f, true, true, true);
  db->clearLog();
  Pesquisa(f, 9, ">=", "100");
  std::string sql = UltimaLeitura();
  // The whole line is compared, from its leading blanks to the line break, so an operator placed
  // outside the block's markers would fail. The operator goes into the text while the amount stays
  // a parameter, read on the next line as 100.
  EXPECT_NE(sql.find("   /*CRITERIO-09(I)*/ AND T.VALOR >= :VALOR /*CRITERIO-09(F)*/\n"), std::string::npos) << sql;
  EXPECT_EQ(f.Q_TituloPagar->ParamByName("VALOR").AsFloat(), 100.0);
  EXPECT_EQ(Chaves(*f.Q_TituloPagar), NoBanco("t.valor >= 100"));

  db->clearLog();
  Pesquisa(f, 4, "Contendo", "silva");
  sql = UltimaLeitura();
  EXPECT_NE(sql.find("   /*CRITERIO-04(I)*/ AND F.RAZAO_SOCIAL LIKE :FAVORECIDO /*CRITERIO-04(F)*/\n"), std::string::npos);
  // A second search starts again from the statement as loaded: the value block is off again.
  EXPECT_EQ(sql.find("T.VALOR >= :VALOR"), std::string::npos) << sql;
  // "Contendo" puts the wildcards around the text and raises it to capitals: "silva" is bound as
  // "%SILVA%". The check below therefore looks for the capital form in the supplier's name.
  EXPECT_EQ(f.Q_TituloPagar->ParamByName("FAVORECIDO").AsString(), "%SILVA%");
  EXPECT_EQ(Chaves(*f.Q_TituloPagar),
            NoBanco("t.codigo_fornecedor in (select codigo_fornecedor from tavro_mat.fornecedor where razao_social like '%SILVA%')"));

  // The company combo reopens without putting the statement back.
  f.Combo_Empresa->SetKeyValue(1);
  db->clearLog();
  // The event is called by hand because setting the key in code is not the user closing the list.
  // The supplier block must still be in the statement afterwards, now together with the company
  // block.
  f.Combo_Empresa->OnCloseUp(f.Combo_Empresa);
  sql = UltimaLeitura();
  EXPECT_NE(sql.find("F.RAZAO_SOCIAL LIKE :FAVORECIDO"), std::string::npos);
  EXPECT_NE(sql.find("/*CRITERIO-E(I)*/"), std::string::npos);
}

// A search with a comparison survives every reopen that keeps the statement: the company
// combo, a column title's sort and the filter each give the same block line, with its operator
// once, and the same titles.
TEST_F(TituloPagarTest, OperadorDaPesquisaSobreviveAReabertura) {
  // Two fields, five operators and three ways to reopen give thirty passes. A null text stands for
  // today, which is typed as dd/mm/yyyy on the form and written as trunc(sysdate) in the check.
  const struct {
    int campo;
    const char* texto;
    const char* coluna;  // as the block reads it
    const char* banco;   // as the check reads it
  } campos[] = {{9, "100", "T.VALOR", "t.valor"},
                {7, nullptr, "T.DATA_VENCIMENTO", "t.data_vencimento"}};
  const QString hoje = FormatDateTime("dd/mm/yyyy", Date());
  // "=" is absent here because each pass ends with a new search that uses it, and that search must
  // differ from the one before.
  const char* const operadores[] = {"<", "<=", ">", ">=", "<>"};
  enum Reabre { Empresa, Titulo, Filtro };
  for (const auto& c : campos)
    for (const char* op : operadores)
      for (Reabre r : {Empresa, Titulo, Filtro}) {
        SCOPED_TRACE(std::string(c.coluna) + " " + op + " " + std::to_string(int(r)));
        TF_Titulo_Pagar& f = Abre();
        Estados(f, true, true, true);
        const QString texto = c.texto ? QString::fromLatin1(c.texto) : hoje;
        Pesquisa(f, c.campo, op, texto);
        const std::string parametro = c.campo == 9 ? ":VALOR" : ":DATA_VENCIMENTO";
        // The comparison as it must stand in the statement after the reopen, for example "T.VALOR
        // >= :VALOR" or "T.DATA_VENCIMENTO <> :DATA_VENCIMENTO".
        const std::string linha = std::string(c.coluna) + " " + op + " " + parametro;
        const std::string valor = c.texto ? std::string(c.texto) : "trunc(sysdate)";
        std::string onde = std::string(c.banco) + " " + op + " " + valor;
        db->clearLog();
        // A statement the database rejects raises an exception here. It is recorded as a failure
        // of this combination and the loop goes on, so one bad operator does not hide the results
        // of the others.
        try {
        switch (r) {
          case Empresa:
            f.Combo_Empresa->SetKeyValue(1);
            f.Combo_Empresa->OnCloseUp(f.Combo_Empresa);
            // Of the three ways, the company combo alone narrows the list. The sort changes only
            // the order, and the filter's condition, a key above zero, is chosen to keep the same
            // titles.
            onde += " and t.codigo_empresa = 1";
            break;
          case Titulo:
            f.DBGrid1->OnTitleClick(f.DBGrid1->Columns()->ByFieldName("DATA_VENCIMENTO"));
            break;
          case Filtro:
            // The script is pushed before the button is clicked because the dialog runs inside
            // that click. The cast to a reference throws when a form of another type shows up, so
            // a wrong dialog can't pass for the filter.
            ModalScript::push([](TForm& d) {
              auto& dialogo = dynamic_cast<TF_FiltroGlobal&>(d);
              dialogo.MemoWhere->SetText(QStringLiteral("SEQUENCIAL_TITULO_PAGAR > 0"));
              dialogo.B_OK->Click();
              return mrNone;
            });
            f.B_Filtro->Click();
            break;
        }
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
          continue;
        }
        // The reads below need an open dataset, so the test stops here if the reopen left it
        // closed.
        ASSERT_TRUE(f.Q_TituloPagar->Active());
        if (c.campo == 9 && std::string(op) == ">=" && r == Empresa) {
          ui::testing::showForm(f);
          ui::testing::picture(f, "titulo_pagar_busca_valor_maior_igual_empresa");
        }
        const std::string sql = UltimaLeitura();
        EXPECT_NE(sql.find(linha), std::string::npos) << sql;
        // Looks for the operator written a second time over its own first character. For ">=" the
        // text searched is "T.VALOR >>=", and for "<" it is "T.VALOR <<"; neither may appear.
        EXPECT_EQ(sql.find(std::string(c.coluna) + " " + op[0] + op), std::string::npos) << sql;  // not applied twice
        EXPECT_EQ(Chaves(*f.Q_TituloPagar), NoBanco(onde));
        if (r == Titulo) EXPECT_NE(sql.find("ORDER BY"), std::string::npos) << sql;
        // A new search with another operator starts from the statement as loaded.
        db->clearLog();
        Pesquisa(f, c.campo, "=", texto);
        EXPECT_NE(UltimaLeitura().find(std::string(c.coluna) + " = " + parametro), std::string::npos);
        EXPECT_EQ(Chaves(*f.Q_TituloPagar), NoBanco(std::string(c.banco) + " = " + valor));
      }
}

// The visa and approval columns show the user of the latest row of each, not the greatest name.
TEST_F(TituloPagarTest, UsuarioDoUltimoVistoEDaUltimaAprovacao) {
  const int chave = Titulo("D-1003");
  const std::string k = std::to_string(chave);
  // The demo rows for this title are removed first, so the four rows below are the only visas and
  // approvals that the columns can draw from.
  Exec("delete from tavro_fin.titulo_pagar_aprovacao where sequencial_titulo_pagar = " + k);
  // For each type U_Z acted earlier and U_A yesterday. The greatest name would be U_Z, so U_A can
  // only come from choosing the newest row. The newer row of each pair also has the higher id.
  const struct {
    const char* tipo;
    int id;
    const char* usuario;
    int dias;  // before today
  } linhas[] = {{"V", 9101, "U_Z", 3}, {"V", 9102, "U_A", 1}, {"A", 9103, "U_Z", 2}, {"A", 9104, "U_A", 1}};
  for (const auto& l : linhas)
    Exec(std::string("insert into tavro_fin.titulo_pagar_aprovacao (id_titulo_pagar_aprovacao, sequencial_titulo_pagar, tipo, "
                     "usuario, data) values (") + std::to_string(l.id) + ", " + k + ", '" + l.tipo + "', '" + l.usuario +
         "', sysdate - " + std::to_string(l.dias) + ")");
  TF_Titulo_Pagar& f = NoTitulo("D-1003");
  EXPECT_EQ(f.Q_TituloPagar->FieldByName("USUARIO_VISTO")->AsString(), "U_A");
  EXPECT_EQ(f.Q_TituloPagar->FieldByName("USUARIO_APROVACAO")->AsString(), "U_A");
}

// The redirection's day and time read as one text, empty when the title was never redirected.
TEST_F(TituloPagarTest, DataEHoraDoRedirecionamento) {
  const struct {
    const char* data;
    const char* esperado;
  } casos[] = {{"to_date('05/03/2025 14:07:09', 'dd/mm/yyyy hh24:mi:ss')", "05/03/2025 14:07:09"}, {"null", ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.data);
    // The value is spliced in as an SQL expression without quotes, which lets one case pass a
    // to_date call and the other a plain null.
    Exec(std::string("update tavro_fin.titulo_pagar set data_redirecionamento = ") + c.data +
         " where sequencial_titulo_pagar = " + std::to_string(Titulo("D-1003")));
    TF_Titulo_Pagar& f = NoTitulo("D-1003");
    EXPECT_EQ(f.Q_TituloPagar->FieldByName("DATA_HORA_REDIRECIONAMENTO")->AsString().toStdString(), c.esperado);
  }
}

TEST_F(TituloPagarTest, ChaveQueNaoENumeroDaErroDeConversaoEFechaALista) {
  TF_Titulo_Pagar& f = Abre();
  f.ComboBox1->SetItemIndex(1);
  // The change event is called by hand so that the operator list is filled for the key field,
  // whose first operator is "=".
  f.ComboBox1->OnChange(f.ComboBox1);
  EXPECT_EQ(f.ComboBox2->Items()->Strings(0), "=");
  f.Word_Search->SetText("abc");
  // The text can't become a number, so the search ends with the conversion error. The dataset is
  // closed by then and stays so, which means that code running after a failed search must not
  // expect rows.
  EXPECT_THROW(f.B_Pesquisa->Click(), EConvertError);
  EXPECT_FALSE(f.Q_TituloPagar->Active());
}

// ---------------------------------------------------------------- grid

TEST_F(TituloPagarTest, VenceHojeAzulOntemVermelhoLiquidadoComum) {
  TF_Titulo_Pagar& f = NoTitulo("D-1001");
  Exec("update tavro_fin.titulo_pagar set data_vencimento = trunc(sysdate) where numero_titulo = 'D-1002'");
  Exec("update tavro_fin.titulo_pagar set data_vencimento = trunc(sysdate) - 1 where numero_titulo = 'D-1003'");
  // The dates were changed behind the open list, so the search is run again to bring them into the
  // grid before the colours are read.
  f.B_Pesquisa->Click();
  const struct {
    const char* numero;
    TColor cor;
  } casos[] = {{"D-1002", clBlue}, {"D-1003", clRed}, {"D-1004", clWindowText}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero);
    ASSERT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Titulo(c.numero)));
    // The colour is asked for by record number, so the title has to be located first. D-1004 is
    // the settled one and keeps the normal text colour, while the other two are open titles whose
    // due dates were set above.
    EXPECT_EQ(f.DBGrid1->CellLook(f.Q_TituloPagar->RecNo(), 3, false).FontColor, c.cor);
  }
  // Ties position 10 to the PagFor column. The mouse release test reaches the same column by that
  // number, so inserting a column before it affects both.
  EXPECT_EQ(f.DBGrid1->Columns()->Items(10)->Title()->Caption(), "PagFor");
}

// ---------------------------------------------------------------- edit, delete, receipt

TEST_F(TituloPagarTest, AprovadoAbreSoParaConsultaSalvoQuandoAEmpresaPermite) {
  // D-1101 is an approved title too, as its delete refusal shows, yet it opens for editing, while
  // the approved T-2001 opens for reading only. D-1001 is the ordinary case.
  const struct {
    const char* numero;
    int ativa;
    TDataSetState estado;
  } casos[] = {{"T-2001", 0, dsBrowse}, {"D-1101", 1, dsEdit}, {"D-1001", 1, dsEdit}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero);
    TF_Titulo_Pagar& f = NoTitulo(c.numero);
    // Starts from a state that no case expects, so a detail dialog that never opens fails the
    // comparison. The state is taken inside the script because it has to be seen while the dialog
    // is up, before cancelling ends the edit.
    TDataSetState visto = dsInactive;
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      visto = f.Q_TituloPagar->State();
      return mrCancel;
    });
    f.B_Altera->Click();
    EXPECT_EQ(visto, c.estado);
    EXPECT_EQ(F_Titulo_Pagar_Detalhe->AtivaOuDesativa, c.ativa);
  }
}

TEST_F(TituloPagarTest, ExclusaoRecusadaPelaOrigemEPelaAprovacaoNaOrdem) {
  const std::string reprovado = std::to_string(Titulo("D-1004"));
  Exec("insert into tavro_fin.titulo_pagar_aprovacao (sequencial_titulo_pagar, tipo, usuario) values (" + reprovado +
       ", 'R', 'MSOUZA')");
  const QString origem = "Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, Adiantamentos e "
                         "Conversão por suas respectivas Telas!";
  // The order of the refusals is what the cases fix. T-2001 breaks both the origin and the
  // approval rule: normally the origin message comes, and only when v_origem is no longer "T" does
  // the approval message take its place. Each case names a single refusal, so a second box would
  // not be answered.
  const struct {
    const char* numero;
    bool mostrada;  // v_origem "T"
    QString mensagem;
  } casos[] = {
      {"T-2001", true, origem},
      {"T-2001", false, "Atenção! Não é permitido excluir um título já aprovado!"},
      {"O-6001", true, origem},
      {"D-1101", true, "Atenção! Não é permitido excluir um título já aprovado!"},
      {"D-1103", true, "Atenção! Não é permitido excluir um título já vistado!"},
      {"P-4001", true, "Atenção! Não é permitido excluir um título já vistado!"},
      {"D-1004", true, "Atenção! Não é permitido excluir um título reprovado!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero);
    TF_Titulo_Pagar& f = NoTitulo(c.numero);
    if (!c.mostrada) f.v_origem = "O";
    // Two boxes are queued in the order they appear: the question is answered with yes, and only
    // then comes the refusal.
    ui.expectBox("Deseja excluir registro?", mrYes);
    ui.expectBox(c.mensagem, mrOk);
    // Whether the refusal also raises an exception is not what is tested, so one is swallowed
    // here. The proof lies in the message and in the title still being counted below.
    try {
      f.B_Exclui->Click();
    } catch (...) {
    }
    EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where numero_titulo = '" + std::string(c.numero) + "'").asInt(), 1);
  }
}

TEST_F(TituloPagarTest, ExclusaoDeTituloAvulsoLivreApagaEFalhaNaGravacaoMantemOTitulo) {
  // A failure while the delete is written leaves the title in the database and in the grid.
  Exec("CREATE OR REPLACE TRIGGER TAVRO_FIN.TG_FALHA BEFORE DELETE ON TAVRO_FIN.TITULO_PAGAR FOR EACH ROW "
       "BEGIN IF :OLD.NUMERO_TITULO = 'D-1002' THEN RAISE_APPLICATION_ERROR(-20001, 'falha de gravação'); END IF; END;");
  // The trigger raises its error for D-1002 alone. It stays in place for the rest of the test, and
  // the delete of PF-9002 further down still goes through.
  TF_Titulo_Pagar& f = NoTitulo("D-1002");
  const int chave = Titulo("D-1002");
  ui.expectBox("Deseja excluir registro?", mrYes);
  EXPECT_ANY_THROW(f.B_Exclui->Click());
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where numero_titulo = 'D-1002'").asInt(), 1);
  // The count above looked at the table; this looks at the list, which must not drop a row whose
  // delete was not written.
  EXPECT_TRUE(Chaves(*f.Q_TituloPagar).count(chave));

  // A free manual title goes.
  ASSERT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Titulo("PF-9002")));
  ui.expectBox("Deseja excluir registro?", mrYes);
  f.B_Exclui->Click();
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where numero_titulo = 'PF-9002'").asInt(), 0);
}

TEST_F(TituloPagarTest, ReciboRecusadoQuandoALinhaAtualNaoEstaSelecionada) {
  TF_Titulo_Pagar& f = NoTitulo("D-1001");
  TBookmarkList* sel = f.DBGrid1->SelectedRows();
  // The first row is selected and the cursor then moves to the second. The selection is not empty,
  // but the current row is not part of it, and that alone must bring the refusal.
  f.Q_TituloPagar->First();
  sel->SetCurrentRowSelected(true);
  f.Q_TituloPagar->Next();
  ui.expectBox("ATENÇÃO: É necessário selecionar o(s) Título(s) !", mrOk);
  f.B_Recibo->Click();
  // With the current row selected the keys go to the IN-list and one receipt per title shows.
  Exec("update tavro.config_tavro set imprime_recibo_pagar = 'LAYOUT_A'");
  // Now two rows are selected, the first from before and the current one, so the key list and the
  // receipt query must both have two entries.
  sel->SetCurrentRowSelected(true);
  ModalScript::push("F_Preview", [](TForm&) { return mrOk; });
  f.B_Recibo->Click();
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 0").asInt(), 2);
  EXPECT_EQ(F_Titulo_Pagar_DataPagamento->Q_Recibo_layoutA->RecordCount(), 2);
}

// Each layout's road: the date asked or not, the refusals, and the report that shows.
TEST_F(TituloPagarTest, ReciboPorLayoutPedeDataConfereOPagamentoEMostraORelatorio) {
  // The date has three meanings. Null says the dialog must not open, an empty text accepts the
  // date it proposes, and anything else is typed over it. LAYOUT_C refuses D-1001 before asking
  // for a date, since it has no payment at all, while the empty layout prints a receipt for that
  // same title without one.
  const struct {
    const char* layout;
    const char* titulo;
    const char* data;    // typed in the date dialog; nullptr: the dialog must not show
    TModalResult resposta;
    const char* aviso;   // the refusal, or nullptr
    const char* relatorio;
  } casos[] = {
      {"LAYOUT_C", "D-1001", nullptr, mrOk, "Não existe Pagamento nesta data!", nullptr},
      {"LAYOUT_C", "D-1004", "", mrOk, nullptr, nullptr},  // the last payment's date as it is
      {"LAYOUT_D", "D-1004", "", mrCancel, nullptr, nullptr},
      {"LAYOUT_D", "D-1004", "  /  /    ", mrOk, "Informe uma data válida !", nullptr},
      {"LAYOUT_C", "D-1004", "01/01/2001", mrOk, "Não existe pagamento para o título D-1004!", nullptr},
      {"LAYOUT_B", "D-1001", nullptr, mrOk, "Não existe pagamento para o título D-1001!", nullptr},
      {"LAYOUT_B", "D-1004", nullptr, mrOk, nullptr, "ppReport1"},
      {"LAYOUT_E", "D-1004", nullptr, mrOk, nullptr, "ppReport5"},
      {"LAYOUT_F", "D-1004", nullptr, mrOk, nullptr, "ppRLayout_F"},
      {"", "D-1001", nullptr, mrOk, nullptr, "ppReport4"},
  };
  // The date the dialog should propose: the latest payment of D-1004, the title in every case that
  // opens the dialog.
  const QString pago = QString::fromStdString(Scalar(
      "select to_char(max(data_pagamento), 'DD/MM/YYYY') from tavro_fin.pagamento_titulo where sequencial_titulo_pagar = " +
      std::to_string(Titulo("D-1004"))).asText());
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.titulo + " " + (c.data ? c.data : "-"));
    Exec(std::string("update tavro.config_tavro set imprime_recibo_pagar = '") + c.layout + "'");
    TF_Titulo_Pagar& f = NoTitulo(c.titulo);
    f.DBGrid1->SelectedRows()->SetCurrentRowSelected(true);
    TF_Titulo_Pagar_DataPagamento& d = *F_Titulo_Pagar_DataPagamento;
    QString proposta;
    if (c.data)
      ModalScript::push("F_Titulo_Pagar_DataPagamento", [&](TForm&) {
        proposta = d.data_pagamento->Text();
        ui::testing::picture(d, "recibo_data_pagamento");
        if (*c.data) d.data_pagamento->SetText(QString::fromUtf8(c.data));
        // A cancel is returned straight away. For OK the dialog's own button is clicked instead,
        // so its check of the date runs: the blank mask "  /  /    " brings the warning about an
        // invalid date.
        if (c.resposta != mrOk) return c.resposta;
        d.B_OK->Click();
        return d.ModalResult();
      });
    if (c.aviso) ui.expectBox(c.aviso, mrOk);
    // A preview is expected when a report is named, and also when the proposed date is accepted
    // with OK, as for LAYOUT_C with D-1004, where the report's name is not compared. LAYOUT_D with
    // the same empty date but a cancel gives false, so no preview script is left waiting.
    const bool mostra = c.relatorio || (c.data && !*c.data && c.resposta == mrOk);
    QString mostrado;
    rpt::Document doc;
    if (mostra)
      ModalScript::push("F_Preview", [&](TForm& form) {
        auto& preview = static_cast<TF_Preview&>(form);
        preview.ppViewer1->RenderPages();
        // The document is copied out of the viewer, because the page count and the picture are
        // taken after the click has returned and the preview has ended.
        doc = *preview.ppViewer1->Document();
        mostrado = doc.title;
        return mrOk;
      });
    f.B_Recibo->Click();
    if (c.data) EXPECT_EQ(proposta, pago);
    if (c.relatorio) EXPECT_EQ(mostrado, QString::fromLatin1(c.relatorio));
    if (mostra) EXPECT_GE(doc.PageCount(), 1);
    if (c.relatorio && std::getenv("TAVRO_SCREENSHOT_DIR"))
      ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), QStringLiteral("recibo_") + QString::fromLatin1(c.relatorio));
  }
}

// The payments' bank, agency, account and document, and the modalities, one or several.
TEST_F(TituloPagarTest, ColunasDosPagamentosEDaModalidade) {
  // The expected agency is that of the checking account with the lowest key, which is the one the
  // demo payments in these cases were made from.
  const std::string agencia = Scalar(
      "select a.codigo_agencia from tavro_fin.conta_corrente c join tavro_fin.agencia a on a.sequencial_agencia = c.sequencial_agencia "
      "where c.sequencial_conta_corrente = (select min(sequencial_conta_corrente) from tavro_fin.conta_corrente)").asText();
  // Several different values collapse into one word: "DIVERSAS" for the modalities and "DIVERSOS"
  // for the documents. A single payment shows its own document, as "(TED) 5521" does, and a title
  // without payments leaves the columns empty.
  const struct {
    const char* titulo;
    const char* modalidade;
    const char* documento;
    bool comConta;
  } casos[] = {{"H-8101", "CRÉDITO EM CONTA CORRENTE NO ITAÚ", "DIVERSOS", true},  // its one modality row
               {"T-2001", "DIVERSAS", "", false},
               {"D-1004", "", "(TED) 5521", true},
               {"D-1001", "", "", false}};
  TF_Titulo_Pagar& f = NoTitulo("D-1001");
  TQuery& q = *f.Q_TituloPagar;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.titulo);
    ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR", Titulo(c.titulo)));
    EXPECT_EQ(q.FieldByName("DESCRICAO_MODALIDADE_PAGAMENTO")->AsString(), QString::fromUtf8(c.modalidade));
    EXPECT_EQ(q.FieldByName("DOCUMENTO_PAGAMENTO")->AsString(), QString::fromUtf8(c.documento));
    EXPECT_EQ(q.FieldByName("CODIGO_AGENCIA_PAGAMENTO")->AsString(),
              c.comConta ? QString::fromStdString(agencia) : QString());
    EXPECT_EQ(q.FieldByName("NUMERO_CONTA_PAGAMENTO")->IsNull(), !c.comConta);
    EXPECT_EQ(q.FieldByName("TIPO_PESSOA_FORNECEDOR")->AsString(), QStringLiteral("J"));
  }
}

// ---------------------------------------------------------------- the title's rules

class RegrasTest : public TituloPagarTest {
public:
  // The table of refusals prepares its cases through these.
  using TituloPagarTest::Exec;
  using TituloPagarTest::usuario;

protected:
  // A new manual title that stores as it stands.
  TF_Titulo_Pagar& Novo() {
    // Returns the browse with the new row still being inserted, so the caller has to post or
    // cancel it. The values set here pass the checks made on posting, which lets a test break
    // exactly one rule and know which refusal to expect.
    TF_Titulo_Pagar& f = Abre();
    TQuery& q = *f.Q_TituloPagar;
    q.Insert();
    const int fornecedor = int(Scalar("select min(codigo_fornecedor) from tavro_mat.fornecedor").asInt());
    q.FieldByName("CODIGO_FORNECEDOR")->SetAsInteger(fornecedor);
    // The name is filled in by hand because an empty one is taken as a supplier that does not
    // exist or is inactive, and the post would be refused for that reason.
    q.FieldByName("RAZAO_SOCIAL_FORNECEDOR")->SetAsString("Fornecedor");
    q.FieldByName("NUMERO_TITULO")->SetAsString("NOVO-1");
    q.FieldByName("DATA_VENCIMENTO")->SetAsDateTime(Date() + 10);
    q.FieldByName("VALOR")->SetAsFloat(50);
    return f;
  }
};

TEST_F(RegrasTest, NovoTituloTomaOsPadroesEAEspecieDUPDepoisTITDepoisQualquer) {
  struct Caso {
    const char* remove;  // grants taken away before
    const char* especie;
  };
  // The deletes add up over the loop, and each list repeats the species already gone. With 1
  // removed the choice falls from DUP to TIT, with 1 and 2 to whatever is left, here NF, and with
  // all three the species stays blank.
  const Caso casos[] = {{nullptr, "DUP"}, {"1", "TIT"}, {"1, 2", "NF"}, {"1, 2, 3", ""}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.especie);
    if (c.remove)
      Exec("delete from tavro_fin.especie_titulo_usuario where usuario = '" + usuario + "' and id_especie_titulo in (" +
           c.remove + ")");
    TF_Titulo_Pagar& f = Novo();
    TQuery& q = *f.Q_TituloPagar;
    EXPECT_EQ(q.FieldByName("CODIGO_ESPECIE")->AsString(), c.especie);
    EXPECT_EQ(q.FieldByName("ORIGEM")->AsString(), "D");
    EXPECT_EQ(q.FieldByName("CODIGO_EMPRESA")->AsInteger(), 1);  // "<Todas>" takes the current company
    EXPECT_EQ(q.FieldByName("MODALIDADE_PAGAMENTO")->AsString(), "00");
    EXPECT_EQ(q.FieldByName("TIPO_DESCONTO")->AsString(), "P");
    EXPECT_EQ(q.FieldByName("DATA_EMISSAO")->AsDateTime(), Date());
    q.Cancel();
  }
}

struct Recusa {
  const char* nome;
  // Gets the query in insert state and spoils one thing, in the record or in the tables. It also
  // gets the test itself, by its base type. Protected members can't be reached through that type
  // from a derived test, which is why RegrasTest makes Exec and usuario public.
  std::function<void(RegrasTest&, TQuery&)> prepara;
  QString mensagem;
};

TEST_F(RegrasTest, CadaVerificacaoRecusaComSuaMensagem) {
  const Recusa casos[] = {
      {"sem fornecedor", [](RegrasTest&, TQuery& q) { q.FieldByName("RAZAO_SOCIAL_FORNECEDOR")->Clear(); },
       "Fornecedor inexistente ou inativo!"},
      {"academico", [](RegrasTest&, TQuery& q) {
         q.FieldByName("ORIGEM")->SetAsString("C");
         q.FieldByName("DOCUMENTO")->SetAsString("1234");
       }, "A matrícula informada não pertence a mesma empresa do título!"},
      {"31 dias com custo", [](RegrasTest&, TQuery& q) {
         // A query that returns one row stands for a title with cost entries. The limit of 30 days
         // holds only for those: the limits test stores a title due in 31 days without cost.
         F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar->SQL().SetText("SELECT 1 X FROM DUAL");
         F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar->Open();
         q.FieldByName("DATA_VENCIMENTO")->SetAsDateTime(Date() + 31);
       }, "Data vencimento maior que 30 dias!"},
      {"fornecedor inativo", [](RegrasTest& t, TQuery& q) {
         t.Exec("update tavro_mat.fornecedor set situacao = 'I' where codigo_fornecedor = " +
                q.FieldByName("CODIGO_FORNECEDOR")->AsString().toStdString());
       }, "ATENÇÃO: Este fornecedor está inativo !"},
      {"contrato ausente", [](RegrasTest&, TQuery& q) { q.FieldByName("ORIGEM")->SetAsString("T"); },
       "É necessário informar o contrato !"},
      {"contrato de outro tipo", [](RegrasTest&, TQuery& q) {
         q.FieldByName("ORIGEM")->SetAsString("T");
         q.FieldByName("ID_CONTRATO")->SetAsInteger(3);
       }, "Este contrato não pertence a este fornecedor !"},
      {"empresa", [](RegrasTest& t, TQuery&) {
         // A user without rows in this table is not restricted, as the other cases show. One row
         // for company 2 turns the restriction on, and company 1, the title's default, is then
         // outside the list.
         t.Exec("insert into tavro.usuario_empresa (usuario, codigo_empresa) values ('" + t.usuario + "', 2)");
       }, "Empresa não permitida para este usuário! "},
      {"local", [](RegrasTest& t, TQuery& q) {
         // Company 1 is granted here so that the company check passes and the place of collection,
         // company 2, is what gets refused.
         t.Exec("insert into tavro.usuario_empresa (usuario, codigo_empresa) values ('" + t.usuario + "', 1)");
         q.FieldByName("CODIGO_EMPRESA_LOCAL")->SetAsInteger(2);
       }, "Local de Cobrança não permitido para este usuário! "},
      {"desconto sem data", [](RegrasTest&, TQuery& q) { q.FieldByName("DESCONTO")->SetAsFloat(5); },
       "Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por favor, verifique!"},
      {"especie", [](RegrasTest&, TQuery& q) { q.FieldByName("CODIGO_ESPECIE")->SetAsString("ALU"); },
       "Espécie de título não permitida para o usuário! Por favor, verifique!"},
      {"emissao 6 dias", [](RegrasTest&, TQuery& q) { q.FieldByName("DATA_EMISSAO")->SetAsDateTime(Date() - 6); },
       "Data de Emissão não permitida!\n Informe uma data entre " + FormatDateTime("dd/mm/yyyy", Date() - 5) + " e " +
           FormatDateTime("dd/mm/yyyy", Date())},
  };
  for (const Recusa& c : casos) {
    SCOPED_TRACE(c.nome);
    TF_Titulo_Pagar& f = Novo();
    TQuery& q = *f.Q_TituloPagar;
    c.prepara(*this, q);
    ui.expectBox(c.mensagem, mrOk);
    // After the message the post is given up with EAbort, and the row must remain in insert state
    // so that the user can correct it without typing it again.
    EXPECT_THROW(q.Post(), EAbort);
    EXPECT_EQ(q.State(), dsInsert);
    q.Cancel();
    // Puts back what a case may have changed: the cost query, the supplier's status and the user's
    // companies. All cases share one database, and a leftover such as an inactive supplier would
    // make the next ones fail with the wrong message.
    F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar->Close();
    Exec("update tavro_mat.fornecedor set situacao = 'A'");
    Exec("delete from tavro.usuario_empresa where usuario = '" + usuario + "'");
  }
}

TEST_F(RegrasTest, JanelasDeDiasAceitasNoLimite) {
  const struct {
    const char* nome;
    // Days counted from today. These are the last accepted values: 5 days back for the issue date,
    // where the refusal test uses 6, and 30 days ahead for the due date with cost, where it uses
    // 31.
    double emissao, vencimento;
    bool custo;
  } casos[] = {{"emissão há 5 dias", -5, 10, false}, {"30 dias com custo", 0, 30, true}, {"31 dias sem custo", 0, 31, false}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TF_Titulo_Pagar& f = Novo();
    TQuery& q = *f.Q_TituloPagar;
    // These titles are really stored, so each pass takes its own number, LIM-1 to LIM-3, which the
    // final count uses to find the row.
    q.FieldByName("NUMERO_TITULO")->SetAsString(QStringLiteral("LIM-%1").arg(++n));
    q.FieldByName("DATA_EMISSAO")->SetAsDateTime(Date() + c.emissao);
    q.FieldByName("DATA_VENCIMENTO")->SetAsDateTime(Date() + c.vencimento);
    TQuery* custo = F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar;
    custo->Close();
    if (c.custo) {
      custo->SQL().SetText("SELECT 1 X FROM DUAL");
      custo->Open();
    }
    // Post only places the row in the cache of pending changes; ApplyUpdates writes it to the
    // database and CommitUpdates empties the cache. The count below needs the second step.
    q.Post();
    q.ApplyUpdates();
    q.CommitUpdates();
    EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where numero_titulo = 'LIM-" + std::to_string(n) + "'").asInt(), 1);
  }
}

TEST_F(RegrasTest, AbatimentoSegueAsOcorrenciasENotaLongaSobreviveAEdicao) {
  TF_Titulo_Pagar& f = NoTitulo("D-1002");
  TQuery& q = *f.Q_TituloPagar;
  // Nothing is changed between Edit and Post, so the rebate of 20.50 has to come from the posting
  // itself, which works it out from the title's occurrences.
  q.Edit();
  q.Post();
  EXPECT_DOUBLE_EQ(q.FieldByName("ABATIMENTO")->AsFloat(), 20.50);
  Exec("delete from tavro_fin.historico_ocorrencia");
  // With the occurrences deleted the same empty edit must bring the rebate down to zero, not keep
  // the old 20.50. The value is then written and read back from the table.
  q.Edit();
  q.Post();
  EXPECT_DOUBLE_EQ(q.FieldByName("ABATIMENTO")->AsFloat(), 0);
  q.ApplyUpdates();
  q.CommitUpdates();
  EXPECT_DOUBLE_EQ(Scalar("select abatimento from tavro_fin.titulo_pagar where numero_titulo = 'D-1002'").asDouble(), 0);

  const std::string longa = Scalar("select observacao from tavro_fin.titulo_pagar where numero_titulo = 'D-1001'").asText();
  // The note must be longer than 255 characters, or the test would not show that a text beyond the
  // usual short string length survives. Only the amount is edited below, and the note has to come
  // back whole.
  ASSERT_GT(longa.size(), 255u);
  ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR", Titulo("D-1001")));
  q.Edit();
  q.FieldByName("VALOR")->SetAsFloat(1600);
  q.Post();
  q.ApplyUpdates();
  q.CommitUpdates();
  EXPECT_EQ(Scalar("select observacao from tavro_fin.titulo_pagar where numero_titulo = 'D-1001'").asText(), longa);
}

// ---------------------------------------------------------------- favoured party and origin choices

TEST_F(RegrasTest, ContaDoFavorecidoDerivadaETrocaRecusadaNoTituloAprovado) {
  // The first supplier is also the one Novo puts on its titles. The second is the favoured party
  // of FAV-01, for which that supplier keeps an account.
  const int s1 = int(Scalar("select min(codigo_fornecedor) from tavro_mat.fornecedor").asInt());
  const int s2 = int(Scalar("select codigo_favorecido from tavro_fin.titulo_pagar where numero_titulo = 'FAV-01'").asInt());
  ASSERT_GT(s2, 0);
  // A new title paid to the favoured party takes the account the supplier keeps for it.
  TF_Titulo_Pagar& f = Novo();
  TQuery& q = *f.Q_TituloPagar;
  q.FieldByName("CODIGO_FAVORECIDO")->SetAsInteger(s2);
  q.Post();
  EXPECT_EQ(q.FieldByName("ID_CONTA_CORRENTE_ENTIDADE")->AsInteger(), 1);
  q.Edit();
  q.FieldByName("CODIGO_FAVORECIDO")->SetAsInteger(s1);  // no account kept for it
  q.Post();
  EXPECT_TRUE(q.FieldByName("ID_CONTA_CORRENTE_ENTIDADE")->IsNull());
  q.Edit();
  q.FieldByName("CODIGO_FAVORECIDO")->Clear();
  // An account is set by hand without a favoured party, and the post must remove it: the account
  // is always worked out from the party and has no life of its own.
  q.FieldByName("ID_CONTA_CORRENTE_ENTIDADE")->SetAsInteger(1);
  q.Post();
  EXPECT_TRUE(q.FieldByName("ID_CONTA_CORRENTE_ENTIDADE")->IsNull());
  // Drops the posted row from the cache, so this title is never written to the table.
  q.CancelUpdates();

  // An approved duplicate ("DUP" needs approval): changing the party is refused while approval
  // is in force, clearing it is not.
  Exec("update tavro_fin.titulo_pagar set codigo_favorecido = " + std::to_string(s2) + " where numero_titulo = 'T-2001'");
  const QString recusa = "Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário desfaça o "
                         "processo de aprovação!";
  const struct {
    int aprovacao;
    int novo;  // 0 clears
    bool recusado;
  } casos[] = {{1, s1, true}, {0, s1, false}, {1, 0, false}};
  for (const auto& c : casos) {
    // The number in the trace tells the cases apart: 11 for approval in force with a new party, 1
    // for approval off, and 10 for clearing the party with approval in force.
    SCOPED_TRACE(c.aprovacao * 10 + (c.novo != 0));
    Exec("update tavro.config_tavro set aprovacao_pagamento = " + std::to_string(c.aprovacao));
    TF_Titulo_Pagar& t = NoTitulo("T-2001");
    TQuery& r = *t.Q_TituloPagar;
    r.Edit();
    if (c.novo) r.FieldByName("CODIGO_FAVORECIDO")->SetAsInteger(c.novo);
    else r.FieldByName("CODIGO_FAVORECIDO")->Clear();
    if (c.recusado) {
      ui.expectBox(recusa, mrOk);
      EXPECT_THROW(r.Post(), EAbort);
      EXPECT_EQ(r.State(), dsEdit);
    } else {
      r.Post();
      EXPECT_EQ(r.State(), dsBrowse);
    }
    // Undoes the change in both outcomes, the refused row still in edit and the accepted one
    // waiting in the cache, so T-2001 keeps its favoured party for the next case.
    r.CancelUpdates();
  }
}

TEST_F(RegrasTest, EscolhasDeOrigemAposGravarEAoAlterar) {
  // Finds the item by its caption, so the test does not depend on positions in the group. A
  // caption that is missing counts as a failure and returns false before the button is looked up
  // with a negative index.
  const auto ligado = [](const char* caption) {
    TF_Titulo_Pagar_Detalhe* d = F_Titulo_Pagar_Detalhe;
    const int i = d->ItemOrigem(QString::fromUtf8(caption));
    EXPECT_GE(i, 0) << caption;
    return i >= 0 && d->RG_Origem->ButtonWidget(i)->isEnabled();
  };
  const struct {
    const char* numero;  // nullptr: a new manual title, stored
    bool adiantamento;
    bool escolha, conversao, folha, adiantamentoLigado;
  } casos[] = {
      {nullptr, false, true, false, false, false},
      // a stored "D" title with the browse on screen: the origin restriction runs last and
      // leaves only "Outras Despesas", so the advance item turns off again
      {nullptr, true, true, false, false, false},
      {"D-1001", false, true, false, false, false},
      {"O-6001", false, false, false, false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero ? c.numero : "novo");
    TF_Titulo_Pagar& f = c.numero ? NoTitulo(c.numero) : Novo();
    // Set after the browse is open and before Edit or Post, because the choices are worked out
    // when the title changes state.
    F_Titulo_Pagar_Detalhe->AdiantamentoFornecedorDetalhe = c.adiantamento;
    TQuery& q = *f.Q_TituloPagar;
    if (c.numero) q.Edit();
    else q.Post();
    EXPECT_EQ(F_Titulo_Pagar_Detalhe->RG_Origem->Enabled(), c.escolha);
    // When the whole group is off, as for O-6001, the single items are not looked at and the
    // remaining columns of that case have no effect.
    if (c.escolha) {
      EXPECT_EQ(ligado("Conversão"), c.conversao);
      EXPECT_EQ(ligado("Folha Pagamento"), c.folha);
      EXPECT_EQ(ligado("Adiantamento"), c.adiantamentoLigado);
    }
    q.Cancel();
    q.CancelUpdates();
  }
}

// ---------------------------------------------------------------- sales orders and accounts

TEST_F(TituloPagarTest, OrdensDeVendaPelosDoisRamosEContaDoFavorecidoComRecurso) {
  // A title tied to an invoice through the due dates of its entry note. This is one of the two
  // ways to reach a sales order; M-1201, checked first, is reached by the other.
  const int porVencimento = int(Scalar(
      "select min(v.sequencial_titulo_pagar) from tavro_mat.vencimentos_nota v, tavro_mat.nota_entrada_invoice i "
      " where i.sequencial_nota_entrada = v.sequencial_nota_entrada").asInt());
  TF_Titulo_Pagar& f = NoTitulo("M-1201");
  TQuery& q = *f.Q_TituloPagar;
  EXPECT_EQ(q.FieldByName("NUMERO_ORDEM_VENDA")->AsString(), "501");
  EXPECT_EQ(q.FieldByName("NUMERO_REFERENCIA_FRIGORIFICO")->AsString(), "FRI-501");
  EXPECT_EQ(q.FieldByName("NUMERO_REFERENCIA_CLIENTE")->AsString(), "CLI-601");
  ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR", porVencimento));
  // The orders arrive joined by commas in no promised order, so they are split and sorted before
  // being compared with 501 and 502.
  QStringList ordens = q.FieldByName("NUMERO_ORDEM_VENDA")->AsString().split(',');
  ordens.sort();
  EXPECT_EQ(ordens, (QStringList{"501", "502"}));
  ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR", Titulo("T-2001")));
  EXPECT_TRUE(q.FieldByName("NUMERO_ORDEM_VENDA")->IsNull());  // a sales order of its own is not an invoice's

  // Search by the order: both branches and the outer query carry the block.
  db->clearLog();
  Pesquisa(f, 11, "Contendo", "502");
  const std::string sql = UltimaLeitura();
  size_t blocos = 0;
  // Counts the block's opening marks, moving one character on after each find so that the same
  // mark is not found again. Three are expected: one in each branch and one in the outer query.
  for (size_t at = sql.find("/*CRITERIO-10(R)"); at != std::string::npos; at = sql.find("/*CRITERIO-10(R)", at + 1)) ++blocos;
  EXPECT_EQ(blocos, 3u) << sql;
  EXPECT_NE(sql.find("AND OV.NUMERO_ORDEM_VENDA LIKE :NUMERO_ORDEM_VENDA"), std::string::npos) << sql;
  EXPECT_EQ(Chaves(q), NoBanco("t.sequencial_titulo_pagar in (select v.sequencial_titulo_pagar from tavro_mat.vencimentos_nota v, "
                               "tavro_mat.nota_entrada_invoice i where i.sequencial_nota_entrada = v.sequencial_nota_entrada "
                               "and i.id_invoice = 7002)"));
  EXPECT_TRUE(Chaves(q).count(porVencimento));

  // The favoured account's data, each value falling back to the favoured supplier's own.
  Pesquisa(f, 0, "=", "FAV-01");
  ASSERT_EQ(Chaves(q).size(), 1u);
  EXPECT_EQ(q.FieldByName("CODIGO_AGENCIA_FAV")->AsString(), "0912-4");
  EXPECT_EQ(q.FieldByName("CONTA_CORRENTE_FAV")->AsString(), "45120-7");
  EXPECT_EQ(q.FieldByName("TIPO_PESSOA_FAVORECIDO_CCE")->AsString(), "J");
  // There is no condition, so every favoured account loses its agency and number. The same search
  // must now show the supplier's own data: agency 0912-4 becomes 1503-0 and account 45120-7
  // becomes 778812-3.
  Exec("update tavro_fin.conta_corrente_entidade set agencia = null, digito_agencia = null, conta = null, digito_conta = null");
  f.B_Pesquisa->Click();
  EXPECT_EQ(q.FieldByName("CODIGO_AGENCIA_FAV")->AsString(), "1503-0");
  EXPECT_EQ(q.FieldByName("CONTA_CORRENTE_FAV")->AsString(), "778812-3");
  EXPECT_EQ(q.FieldByName("CONTA_FAVORECIDO_CCE")->AsString(), "778812");
}

// ---------------------------------------------------------------- keys, widths, faults

TEST_F(TituloPagarTest, F9PesquisaEALarguraDoPagForVoltaAoSoltarOMouse) {
  TF_Titulo_Pagar& f = Abre();
  ui::testing::showForm(f);
  f.CheckBox2->SetChecked(true);
  // The focus is put in the search text to show that F9 reaches the form from inside a control.
  // The form was shown first, since focus and keys need a visible window.
  f.Word_Search->SetFocus();
  db->clearLog();
  ui::testing::pressKey(f, Qt::Key_F9);
  EXPECT_NE(UltimaLeitura().find("/*CRITERIO-F(I)*/"), std::string::npos);
  TColumn* pagfor = f.DBGrid1->Columns()->Items(10);
  pagfor->SetWidth(90);
  // Releasing the mouse over the grid is what ends a column resize, and at that moment the PagFor
  // column goes back from 90 to its fixed 40.
  QTest::mouseRelease(f.DBGrid1->Widget(), Qt::LeftButton);
  EXPECT_EQ(pagfor->Width(), 40);
}

TEST_F(TituloPagarTest, EnterPassaAoProximoControleTambemDaGrade) {
  TF_Titulo_Pagar& f = Abre();
  ui::testing::showForm(f);
  for (TWinControl* c : {static_cast<TWinControl*>(f.Word_Search), static_cast<TWinControl*>(f.DBGrid1)}) {
    SCOPED_TRACE(c->Name().toStdString());
    c->SetFocus();
    // Kept before the key press, because a grid could also take Enter as a command on its current
    // row. The focus must leave the control while the row and the browse state remain as they
    // were.
    const int linha = f.Q_TituloPagar->RecNo();
    ui::testing::pressKey(f, Qt::Key_Return);
    EXPECT_NE(f.ActiveControl(), c);
    EXPECT_EQ(f.Q_TituloPagar->RecNo(), linha);  // Enter does not open or move the title
    EXPECT_EQ(f.Q_TituloPagar->State(), dsBrowse);
  }
}

TEST_F(TituloPagarTest, FalhaAoGravarAExclusaoMantemOTituloNoBancoENaLista) {
  TF_Titulo_Pagar& f = NoTitulo("D-1003");
  const int chave = Titulo("D-1003");
  // Makes the engine fail on the browse's own delete, recognised by the mark in its text, and lets
  // every other statement through. Unlike the trigger test, the error comes before the database
  // has worked on the row.
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.find("DELETE /*PRG #4043*/") != std::string::npos) throw sqlengine::Error(20002, "disco cheio");
  });
  ui.expectBox("Deseja excluir registro?", mrYes);
  EXPECT_ANY_THROW(f.B_Exclui->Click());
  // The hook is removed before the checks, so that they run against an engine behaving normally.
  db->setFaultHook({});
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where numero_titulo = 'D-1003'").asInt(), 1);
  EXPECT_TRUE(Chaves(*f.Q_TituloPagar).count(chave));
}

// ---------------------------------------------------------------- listing

std::string TextoDoPdf(const QString& path) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
  std::string text;
  // When the file can't be loaded the pointer is null, the loop does not start and the text comes
  // back empty, which makes the caller's searches fail instead of crashing.
  for (int i = 0; doc && i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    const auto bytes = page->text().to_utf8();
    text.append(bytes.begin(), bytes.end());
  }
  return text;
}

TEST_F(TituloPagarTest, ListagemEmPdfComEmpresaCaixasTotaisEUsuario) {
  TF_Titulo_Pagar& f = Abre();
  f.Combo_Empresa->SetKeyValue(1);
  Estados(f, true, false, true);
  f.B_Pesquisa->Click();
  TQuery& q = *f.Q_TituloPagar;
  // The totals are added up from the rows on screen, so the printed figures are compared with what
  // the user sees in the list and not with another query.
  double original = 0, aberto = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    original += q.FieldByName("VALOR")->AsFloat();
    aberto += q.FieldByName("VALOR_ABERTO")->AsFloat();
  }
  q.First();
  // The cursor is moved off the first row on purpose. A report that walks the list and goes back
  // to the start would otherwise look as if it had kept the row.
  q.Next();
  const int linha = q.RecNo();
  const QString empresa =
      QString::fromStdString(Scalar("select razao_social from tavro_fis.empresa where codigo_empresa = 1").asText());

  QTemporaryDir dir;
  const QString pdf = dir.filePath("listagem.pdf");
  rpt::Document doc;
  ModalScript::push("F_Preview", [&](TForm& form) {
    auto& preview = static_cast<TF_Preview&>(form);
    preview.ppViewer1->RenderPages();
    doc = *preview.ppViewer1->Document();
    return mrOk;
  });
  f.B_Print->Click();
  EXPECT_EQ(q.RecNo(), linha);  // the grid keeps its row
  ASSERT_GE(doc.PageCount(), 1);
  ASSERT_TRUE(rpt::SavePdf(doc, pdf));
  // The PDF's text joins "fi" into one ligature.
  const QString texto = QString::fromStdString(TextoDoPdf(pdf)).replace(QChar(0xFB01), QStringLiteral("fi"));
  for (const QString& esperado :
       {QStringLiteral("Listagem de Títulos a Pagar"), QStringLiteral("Empresa:"), empresa, QStringLiteral("Vr. Atualizado"),
        QStringLiteral("Total"), FormatFloat("##,##0.00", original), FormatFloat("##,##0.00", aberto),
        QStringLiteral("TAVRO - Sistemas Corporativos"), QStringLiteral("Emissão:"),
        QStringLiteral("Usuário: ") + QString::fromStdString(usuario)})
    EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
  // The boxes as the search had them: "Abertos" and "Vencidos" marked.
  const rpt::Page& p = doc.pages.front();
  // A box on the page has a mark element only when it is ticked, so a mark that is not found means
  // an empty box.
  EXPECT_NE(p.Find("ppCheckBox1Marca"), nullptr);
  EXPECT_EQ(p.Find("ppCheckBox2Marca"), nullptr);
  EXPECT_NE(p.Find("ppCheckBox3Marca"), nullptr);
  EXPECT_EQ(p.Find("ppCheckBox4Marca"), nullptr);
  if (std::getenv("TAVRO_SCREENSHOT_DIR")) ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), QStringLiteral("titulos_pagar_listagem"));
}

// A picture of the browse after its first search with every title, for a person to look at
// (written when TAVRO_SCREENSHOT_DIR names a folder).
TEST_F(TituloPagarTest, ImagemDaLista) {
  TF_Titulo_Pagar& f = NoTitulo("D-1001");
  ui::testing::showForm(f);
  EXPECT_FALSE(ui::testing::picture(f, "titulos_pagar").isNull());
}

}  // namespace

namespace {

// Pictures of the browse in its other main states: waiting for a return, liquidated only, and a
// search by supplier name (written when TAVRO_SCREENSHOT_DIR names a folder).
TEST_F(TituloPagarTest, ImagensDosEstados) {
  // The first case asks for PagFor together with "Abertos" and "Vencidos" and without
  // "Liquidados", the combination in which the box stays on.
  const struct {
    const char* arquivo;
    bool a, l, v, pagfor;
    int campo;
    const char* operador;
    const char* texto;
  } casos[] = {{"titulos_pagar_pagfor", true, false, true, true, 0, "Contendo", ""},
               {"titulos_pagar_liquidados", false, true, false, false, 0, "Contendo", ""},
               {"titulos_pagar_pesquisa", true, true, true, false, 4, "Contendo", "Serra"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    TF_Titulo_Pagar& f = Abre();
    ui::testing::showForm(f);
    Estados(f, c.a, c.l, c.v, c.pagfor);
    // By default the text is raised to capitals, and "Serra" would then miss a name stored in
    // mixed case. The option keeps it as typed.
    f.RadioIdentico->SetChecked(true);  // names are stored in mixed case
    Pesquisa(f, c.campo, c.operador, c.texto);
    // A picture of an empty grid would show nothing of the state, so each search must bring at
    // least one title.
    EXPECT_FALSE(f.Q_TituloPagar->IsEmpty());
    ui::testing::picture(f, c.arquivo);
  }
}

}  // namespace
