// The header's new, save (with the audit line of a renumbered invoice) and close.
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include <QDate>

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <cmath>
#include <memory>
#include <tuple>
#include "module/incoming_invoices/U_NotasEntradaDetalhe_p.h"

using namespace notadetalhe;

// ---------------------------------------------------------------- new, save, close

void TF_NotasEntradaDetalhe::B_NovoClick(TObject* Sender) {
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  const TField* s = Campo("SITUACAO");
  if (s && s->AsString() == QLatin1String("D")) {
    PoeEmEdicao();
    Abort();
  }
  TF_DetailGrid2::B_NovoClick(Sender);
  DBDateEdit3->SetEnabled(true);
  DBDateEdit4->SetEnabled(true);
}

// The observation memo has a dataset of its own: it is posted inside the invoice's save, after the
// invoice's update, so a refused save keeps both and a good one writes both.
void TF_NotasEntradaDetalhe::Grava() {
  TQuery* obs = F_NotasEntrada->Q_Observacoes;
  const bool obsPendente = obs->Active() && (obs->State() == dsEdit || obs->State() == dsInsert);
  const TCommitEvent dono = OnCommit;
  OnCommit = [obs, obsPendente, dono](int operacao) {
    if (dono) dono(operacao);
    if (obsPendente && (obs->State() == dsEdit || obs->State() == dsInsert)) obs->Post();
  };
  try {
    TF_DetailGrid2::Grava();
  } catch (...) {
    OnCommit = dono;
    // The text stays typed for the next try.
    if (obsPendente && obs->Active() && obs->State() == dsBrowse) obs->Edit();
    throw;
  }
  OnCommit = dono;
}

void TF_NotasEntradaDetalhe::B_GravaClick(TObject* Sender) {
  PoeEmEdicao();
  // Leaving the focused edit runs its pending check before the post.
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  const int novo = F_NotasEntrada->MainTable->FieldByName(QStringLiteral("Nota_Entrada"))->AsInteger();
  const bool renumerada = novo != numero_antigo;
  if (renumerada) {
    auto q = Consulta(QStringLiteral("SELECT /*PRG# 6774*/ USER FROM DUAL"));
    q->Open();
    Usuario = q->Fields()[0]->AsString();
    Log_Tavro = QStringLiteral("(Alteração) Numero Antigo da Nota: ") + QString::number(numero_antigo) +
                QStringLiteral(" - ") + QStringLiteral("Numero Novo da Nota: ") + QString::number(novo) +
                QStringLiteral(" - Usuário: ") + Usuario + QStringLiteral(" - Data: ") + DateToStr(DataServidor());
  }
  // The audit line goes in the save's transaction; its own failure never stops the save.
  const TCommitEvent dono = OnCommit;
  if (renumerada)
    OnCommit = [this, dono](int operacao) {
      if (dono) dono(operacao);
      GravaLogAuditoriaNaTransacao(Log_Tavro, QStringLiteral("update"), QStringLiteral("F_NotasEntradaDetalhe"));
    };
  try {
    Grava();
  } catch (...) {
    OnCommit = dono;
    throw;
  }
  OnCommit = dono;
  Close();
}

void TF_NotasEntradaDetalhe::FormClose(TObject* Sender, TCloseAction& Action) {
  const TField* s = Campo("SITUACAO");
  const QString origem = Origem();
  if (s && s->AsString() == QLatin1String("D") && origem != QLatin1String("F") && origem != QLatin1String("E") &&
      MainTable && MainTable->State() != dsEdit)
    MainTable->Edit();
  // Text typed only in the observation memo is a change of the invoice too: the same question.
  TQuery* obs = F_NotasEntrada->Q_Observacoes;
  if (auto* edit = dynamic_cast<TDataAware*>(ActiveControl())) edit->UpdateRecord();
  if (MainTable && !NO_Update && DadosAlterados(obs) && !MainTable->UpdatesPending() && !DadosAlterados(MainTable)) {
    switch (MessageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mtConfirmation, mbYesNoCancel)) {
      case mrYes:
        PoeEmEdicao();
        Grava();
        break;
      case mrNo: obs->Cancel(); break;
      default: Action = caNone; return;
    }
  }
  TF_DetailGrid2::FormClose(Sender, Action);
  if (Action == caNone) return;
  if (alterou_tributacao) {
    auto q = Consulta(QStringLiteral(
        "BEGIN /*PRG# 6774*/ TAVRO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO(:SEQUENCIAL_NOTA); END;"));
    const TField* chave = Campo("SEQUENCIAL_NOTA_ENTRADA");
    q->ParamByName(QStringLiteral("SEQUENCIAL_NOTA")).SetValue(chave ? chave->Value() : Null());
    q->ExecSQL();
  }
  VerificaTotalDistribuicao();
}

