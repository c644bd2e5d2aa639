// The change history of one invoice: its rows in date order, re-sorted by a title click.
#include <gtest/gtest.h>

#include <string>

#include "module/entry/test_entry_support.h"
#include "module/incoming_invoices/U_HistoricoAlteracaoNFEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"

namespace {

using ui::testing::ModalScript;

// Opens the history form modally on one invoice and compares the order of its rows before and
// after a title click.
class HistoricoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Sync();
  }
};

TEST_F(HistoricoTest, TituloClicadoReordenaSoAsAlteracoesDaNota) {
  // Clears the table so that only the rows below can appear.
  Exec("delete from tavro_mat.historico_alteracao_nf_entrada");
  const int nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada").asInt());
  // Dates and users in opposite orders, and a row of another invoice.
  const struct {
    int seq, nota;
    const char *usuario, *data;
  } linhas[] = {{1, nota, "ZECA", "01/01/2026"}, {2, nota, "BETO", "02/01/2026"}, {3, nota, "ANA", "03/01/2026"},
                {4, nota + 1, "AAA", "04/01/2026"}};
  for (const auto& l : linhas)
    Exec("insert into tavro_mat.historico_alteracao_nf_entrada (sequencial_historico, sequencial_nota_entrada, "
         "usuario, data, nome_tabela, nome_campo, valor_anterior, valor_novo) values (" + std::to_string(l.seq) + ", " +
         std::to_string(l.nota) + ", '" + l.usuario + "', to_date('" + l.data +
         "', 'dd/mm/yyyy'), 'NOTA_ENTRADA', 'SERIE', '1', '2')");
  // Walks the whole query from the first row and leaves it at the end.
  auto usuarios = [](TQuery& q) {
    std::string s;
    for (q.First(); !q.Eof(); q.Next()) s += q.FieldByName("USUARIO")->AsString().toStdString() + " ";
    return s;
  };
  TF_HistoricoAlteracaoNFEntrada h(nullptr);
  h.SetSequencialNota(nota);
  std::string antes, depois;
  // Queued before ShowModal, which blocks until this script returns its result.
  ModalScript::push("F_HistoricoAlteracaoNFEntrada", [&](TForm&) {
    antes = usuarios(*h.Q_Historico);
    // Calls the grid's handler directly with the USUARIO column, as a title click would.
    h.DBGrid1->OnTitleClick(h.DBGrid1->Columns()->ByFieldName("USUARIO"));
    depois = usuarios(*h.Q_Historico);
    return mrOk;
  });
  h.ShowModal();
  EXPECT_EQ(antes, "ZECA BETO ANA ");
  // Sorting by user reverses the date order. AAA, from the next invoice number, would come first
  // if the re-sort lost the invoice filter.
  EXPECT_EQ(depois, "ANA BETO ZECA ");
}

}  // namespace
