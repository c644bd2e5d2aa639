// What the browse's statements write of a title beside the list's columns: the exchange
// closing, the tax entry behind it, the bank slip, the payee's account and the documents of
// other areas, on insert and on modify.
#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

// Puts titles through the payables browse's own query and then reads the table with plain SELECTs,
// so a column missing from the insert or update statement shows up. SetUp opens the global
// F_Titulo_Pagar on the demo data and runs its search; the tests edit its Q_TituloPagar and store
// through Grava. Posted rows wait in the query until ApplyUpdates sends them, which lets one test
// fail the write and try it again. TearDown frees the form before the base fixture ends.
class GravacaoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    // The session's number format matters here: the column table further down expects a decimal
    // comma from a bare TO_CHAR, as in 1234,56.
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    ui::SetBoxService(&ui.script());
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    F_Titulo_Pagar->Show();
    // Ticked before the search because the tests locate their titles in its result; a title
    // filtered out would stop them at Locate.
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
  }
  void TearDown() override {
    delete F_Titulo_Pagar;
    // The form is a global, so it is cleared as well as deleted and no later code finds a dangling
    // pointer.
    F_Titulo_Pagar = nullptr;
    ModuleTest::TearDown();
  }
  // The order matters: Post closes the edit into the pending changes, ApplyUpdates runs the SQL,
  // and CommitUpdates then drops the pending changes so the next Grava does not send them again.
  void Grava(TQuery& q) {
    q.Post();
    q.ApplyUpdates();
    q.CommitUpdates();
  }
  // Shares its name with the namespace; before a :: the compiler ignores variables, so
  // ui::SetBoxService in SetUp still finds the namespace.
  ui::testing::ScriptedUi ui;
};

TEST_F(GravacaoTest, FechamentoDeCambioETributacaoGravadosNaAlteracao) {
  TQuery& q = *F_Titulo_Pagar->Q_TituloPagar;
  const int chave = int(Scalar("select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'D-1001'").asInt());
  ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR", chave));
  q.Edit();
  q.FieldByName("DATA_FECHAMENTO_CAMBIO")->SetAsDateTime(EncodeDate(2026, 1, 12));
  q.FieldByName("VALOR_FECHAMENTO_CAMBIO")->SetAsFloat(5.25);
  q.FieldByName("SEQUENCIAL_TRIBUTACAO_ENTRADA")->SetAsInteger(77);
  Grava(q);
  // Holds the FROM as well as the WHERE and starts with a space, so each check only puts its own
  // select list in front.
  const std::string onde = " from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave);
  // Day 12 and month 1 differ, so a swap of the two would read 01/12/2026 and fail.
  EXPECT_EQ(Scalar("select to_char(data_fechamento_cambio, 'DD/MM/YYYY')" + onde).asText(), "12/01/2026");
  EXPECT_DOUBLE_EQ(Scalar("select valor_fechamento_cambio" + onde).asDouble(), 5.25);
  EXPECT_EQ(Scalar("select sequencial_tributacao_entrada" + onde).asInt(), 77);
  // An emptied rate is stored as 0, an emptied date as empty.
  q.Edit();
  q.FieldByName("DATA_FECHAMENTO_CAMBIO")->Clear();
  q.FieldByName("VALOR_FECHAMENTO_CAMBIO")->Clear();
  Grava(q);
  EXPECT_TRUE(Scalar("select data_fechamento_cambio" + onde).isNull());
  EXPECT_DOUBLE_EQ(Scalar("select valor_fechamento_cambio" + onde).asDouble(), 0);
}

// Column, the value the row gets (as typed, and as the session's TO_CHAR gives it back), and
// whether only the insert writes it.
struct Coluna {
  const char* nome;
  const char* valor;
  bool soInsercao;
};
// Leading zeros, as in 00012345678 and 01, catch a text column handled as a number. Each value
// must be one that TO_CHAR returns unchanged, since the same string is both typed and expected.
const Coluna kColunas[] = {
    {"CAMPO_LIVRE", "0001234567890123456789012", false},
    {"FATOR_VENCIMENTO", "9876", false},
    {"DIGITO_CODIGO_BARRA", "7", false},
    {"NOSSO_NUMERO", "00012345678", false},
    {"CARTEIRA", "109", false},
    {"VALOR_DOCUMENTO", "1234,56", false},
    {"CODIGO_BANCO_FORNECEDOR", "237", false},
    {"CODIGO_AGENCIA_FORNECEDOR", "4321", false},
    {"DIGITO_AGENCIA_FORNECEDOR", "X", false},
    {"CONTA_CORRENTE_FORNECEDOR", "9988776655", false},
    {"DIGITO_CONTA_FORNECEDOR", "0", false},
    {"TIPO_CONTA", "01", false},
    {"RAZAO_SOCIAL_FAVORECIDO", "Favorecida Ltda", false},
    {"TIPO_PESSOA_FAVORECIDO", "J", false},
    {"CNPJ_CPF_FAVORECIDO", "11.222.333/0001-81", false},
    {"TIPO_DOCUMENTO", "04", false},
    {"FINALIDADE_DOC", "12", false},
    {"INSTRUCAO", "Pagar no caixa", false},
    {"COMPRA_GADO_APROVADA", "1", false},
    {"ID_BOLETIM_OCORRENCIA_DEV", "501", false},
    {"ID_BOLETIM_OCORRENCIA_GNRE", "502", false},
    {"ID_CTE_VIAGEM", "503", false},
    {"ID_ADIANTAMENTO_FORNECEDOR", "504", true},
    {"SEQUENCIAL_ROMANEIO", "505", true},
};

TEST_F(GravacaoTest, BoletoFavorecidoEOrigensGravadosERelidosNaInsercaoENaAlteracao) {
  // TO_CHAR lets text and number columns be compared as strings, and a null comes back as an empty
  // string.
  const auto gravado = [&](int chave, const char* coluna) {
    const sqlengine::Value v = Scalar(std::string("select to_char(") + coluna +
                                      ") from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave));
    return v.isNull() ? std::string() : v.asText();
  };
  for (const bool insercao : {true, false}) {
    SCOPED_TRACE(insercao ? "insercao" : "alteracao");
    TQuery& q = *F_Titulo_Pagar->Q_TituloPagar;
    if (insercao) {
      q.Insert();
      q.FieldByName("CODIGO_FORNECEDOR")->SetAsInteger(int(Scalar("select min(codigo_fornecedor) from tavro_mat.fornecedor").asInt()));
      q.FieldByName("RAZAO_SOCIAL_FORNECEDOR")->SetAsString(QStringLiteral("Fornecedor"));
      q.FieldByName("NUMERO_TITULO")->SetAsString(QStringLiteral("GRAVA-1"));
      q.FieldByName("DATA_VENCIMENTO")->SetAsDateTime(Date() + 10);
      q.FieldByName("VALOR")->SetAsFloat(50);
    } else {
      // The title must start with all the listed columns empty, because the check after the failed
      // write expects to find nothing in them.
      ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR",
                           int(Scalar("select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'D-1001'").asInt())));
      q.Edit();
    }
    // The key is already set on an inserted row before Post, so the row can be looked up even
    // after its first write fails.
    const int chave = q.FieldByName("SEQUENCIAL_TITULO_PAGAR")->AsInteger();
    for (const Coluna& c : kColunas) q.FieldByName(QString::fromLatin1(c.nome))->SetAsString(QString::fromLatin1(c.valor));
    // A failed write stores nothing and keeps the row's values for the next try.
    db->setFaultHook([](const std::string& sql, int64_t) {
      // Only the title's own insert and update carry this tag; other statements, such as the
      // checks' selects, still run.
      if (sql.find("INSERT /*PRG #4043*/") != std::string::npos || sql.find("UPDATE /*PRG #4043*/") != std::string::npos)
        throw sqlengine::Error(20002, "disco cheio");
    });
    q.Post();
    EXPECT_ANY_THROW(q.ApplyUpdates());
    db->setFaultHook({});
    for (const Coluna& c : kColunas) {
      SCOPED_TRACE(c.nome);
      EXPECT_EQ(gravado(chave, c.nome), "");
      EXPECT_EQ(q.FieldByName(QString::fromLatin1(c.nome))->AsString(), QString::fromLatin1(c.valor));
    }
    // No second Post or typing: the row is still pending after the failure, so applying again is
    // enough once the hook is gone.
    q.ApplyUpdates();
    q.CommitUpdates();
    // Searching again reloads the list, so the field values checked below come from the database
    // and not from what was typed.
    F_Titulo_Pagar->B_Pesquisa->Click();
    ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR", chave));
    for (const Coluna& c : kColunas) {
      SCOPED_TRACE(c.nome);
      // On insert each column is expected; on modify the insert-only ones stay empty.
      // SEQUENCIAL_ROMANEIO, for example, gives 505 for GRAVA-1 and nothing for D-1001.
      const bool escrito = insercao || !c.soInsercao;
      EXPECT_EQ(gravado(chave, c.nome), escrito ? c.valor : "");
      EXPECT_EQ(q.FieldByName(QString::fromLatin1(c.nome))->AsString().toStdString(), escrito ? c.valor : "");
    }
  }
  // An empty slip amount is stored as 0 by the insert and stays empty on modify.
  TQuery& q = *F_Titulo_Pagar->Q_TituloPagar;
  q.Insert();
  q.FieldByName("CODIGO_FORNECEDOR")->SetAsInteger(int(Scalar("select min(codigo_fornecedor) from tavro_mat.fornecedor").asInt()));
  q.FieldByName("RAZAO_SOCIAL_FORNECEDOR")->SetAsString(QStringLiteral("Fornecedor"));
  q.FieldByName("NUMERO_TITULO")->SetAsString(QStringLiteral("GRAVA-2"));
  q.FieldByName("DATA_VENCIMENTO")->SetAsDateTime(Date() + 10);
  const int chave = q.FieldByName("SEQUENCIAL_TITULO_PAGAR")->AsInteger();
  Grava(q);
  EXPECT_EQ(gravado(chave, "VALOR_DOCUMENTO"), "0");
  // The query still stands on GRAVA-2 after the commit, so this edits the row just inserted.
  q.Edit();
  q.FieldByName("VALOR_DOCUMENTO")->Clear();
  Grava(q);
  EXPECT_EQ(gravado(chave, "VALOR_DOCUMENTO"), "");
}

}  // namespace
