#pragma once
// The goods item editor opened on item 1 of invoice 1 the way the invoice's header leaves it,
// and closed again with the invoice's forms so that a case may open them anew.
#include <QString>

#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/data/DBTables.h"
#include "platform/ui/testing/UiTest.h"

namespace itemtest {

class EditorDoItem {
protected:
  // Only the invoice's row, read by `sql`: the browse's filter and its after-open reads stay out.
  static void AbreNota(const QString& sql) {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    F_NotasEntrada->Q_Nota_Entrada->Close();
    F_NotasEntrada->Q_Nota_Entrada->BeforeOpen = nullptr;
    F_NotasEntrada->Q_Nota_Entrada->AfterOpen = nullptr;
    F_NotasEntrada->Q_Nota_Entrada->SQL().SetText(sql);
    F_NotasEntrada->Q_Nota_Entrada->Open();
  }

  // The editor shown on the item row `sql` reads, in edit with cached updates.
  TF_NotasEntradaDetalheItem& AbreItem(const QString& sql = QStringLiteral(
                                           "SELECT V.*, V.NCM NCM_ITEM FROM TAVRO_MAT.V_ITEM_ENTRADA V "
                                           "WHERE V.SEQUENCIAL_ITEM_ENTRADA = 1")) {
    q_ = new TQuery;
    q_->SetDatabaseName(QStringLiteral("Data_Base"));
    q_->SQL().SetText(sql);
    q_->SetCachedUpdates(true);
    q_->Open();
    ds_ = new TDataSource;
    ds_->SetDataSet(q_);
    TF_NotasEntradaDetalheItem& f = *F_NotasEntradaDetalheItem;
    f.LigaDados(ds_);
    f.MainTable = q_;
    q_->Edit();
    ui::testing::showForm(f);
    return f;
  }

  void FechaEditor() {
    if (q_) {
      if (F_NotasEntradaDetalheItem) {
        if (q_->State() == dsEdit || q_->State() == dsInsert) q_->Cancel();
        F_NotasEntradaDetalheItem->Close();
        F_NotasEntradaDetalheItem->LigaDados(nullptr);
        F_NotasEntradaDetalheItem->MainTable = nullptr;
      }
      delete ds_;
      delete q_;
    }
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    q_ = nullptr;
    ds_ = nullptr;
  }

  TQuery* q_ = nullptr;
  TDataSource* ds_ = nullptr;
};

}  // namespace itemtest
