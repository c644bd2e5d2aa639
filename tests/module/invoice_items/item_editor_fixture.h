#pragma once
// The goods item editor opened the way a user reaches it: the invoice found by the browse's own
// statement (its run button, then the row located), the item row of the header's `Q_Item_Entrada`
// in edit; closed again with the invoice's forms so that a case may open them anew. A case that
// needs other data adds rows to the database, never columns to a statement.
#include <QString>

#include <gtest/gtest.h>

#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/data/DBTables.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTest.h"

namespace itemtest {

class EditorDoItem {
protected:
  // What the browse's and the header's statements join that a bare case's invoice 1 lacks: the
  // currency, the invoice booked and closed, the supplier's tax id (the browse takes the partner's
  // state from the supplier only when it has one), the NF-e item behind its items.
  template <class Executa>
  static void Navegavel(Executa exec) {
    exec("insert into tavro_fin.indice (codigo_indice, descricao) values (1, 'Real')");
    exec("update tavro_mat.nota_entrada set codigo_indice = 1, origem = 'M', situacao = 'F', "
         "data_livro = nvl(data_entrada, date '2026-03-05') where sequencial_nota_entrada = 1");
    exec("update tavro_mat.fornecedor set cgc = '11.222.333/0001-81' where cgc is null");
    exec("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, ncm) values (1, 1, '02011000')");
    exec("update tavro_mat.item_entrada set id_item_nota = 1 where sequencial_nota_entrada = 1");
  }

  // The browse run over every company and a wide period, the invoice located in its list and in
  // the row the header edits.
  static void AbreNota(int nota) {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    F_NotasEntrada->Show();
    F_NotasEntrada->Combo_Empresa->SetKeyValue(0);
    F_NotasEntrada->AdrockDateTimeEdit1->SetText(QStringLiteral("01/01/2000"));
    F_NotasEntrada->AdrockDateTimeEdit2->SetText(QStringLiteral("31/12/2099"));
    F_NotasEntrada->b_executa->Click();
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), nota));
    ASSERT_TRUE(F_NotasEntrada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), nota));
  }

  // The editor shown on `item` of the header's item dataset, in edit as the header leaves it.
  TF_NotasEntradaDetalheItem& AbreItem(int item = 1) {
    TF_NotasEntradaDetalhe& d = *F_NotasEntradaDetalhe;
    q_ = d.Q_Item_Entrada;
    q_->Close();
    q_->Params()[0].SetValue(F_NotasEntrada->Q_Nota_Entrada->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value());
    q_->Open();
    EXPECT_TRUE(q_->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), item));
    TF_NotasEntradaDetalheItem& f = *F_NotasEntradaDetalheItem;
    q_->Edit();
    ui::testing::showForm(f);
    return f;
  }

  void FechaEditor() {
    if (q_ && F_NotasEntradaDetalheItem) {
      if (q_->State() == dsEdit || q_->State() == dsInsert) q_->Cancel();
      F_NotasEntradaDetalheItem->Close();
    }
    delete F_NotasEntradaDetalhe;  // with its item editor
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    q_ = nullptr;
  }

  TQuery* q_ = nullptr;
};

}  // namespace itemtest
