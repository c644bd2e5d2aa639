// The header's "Impostos", "Rateio de Frete" and "Financeiro" tabs: the buttons that open the
// line editors, the rights and rules around the cost lines, the checks and defaults of the
// tabs' datasets and the split-table panel.
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheCusto.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheOutraTributacao.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheTributacao.h"
#include "module/incoming_invoices/U_NotasEntradaFrete.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <cmath>
#include <exception>

using namespace abas;

namespace {

// Owns what the tabs allocate beyond the components. The header stores it as a shared_ptr<void>,
// so the class declaration needs no knowledge of this type, and the query is still destroyed
// correctly because the shared_ptr remembers the real deleter.
struct DadosAbas {
  std::unique_ptr<TQuery> validaAlteracaoDistribuicao;
};

// The user's distribution rights; no staff row: none.
struct Direitos {
  // Set once a staff row is found. It tells a user without a row apart from one whose rights are
  // simply 0.
  bool funcionario = false;
  int permiteExcluir = 0;
  int alterarDistribuicao = 0;
};

// Reads the rights of the connected database user (Oracle's USER). The callers run it on each
// click, so a right granted or withdrawn counts from the next click. NULL columns read as 0, the
// same as no right.
Direitos DireitosDoUsuario() {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ NVL(F.PERMITE_EXCLUIR_DISTRIB_FIN, 0), NVL(F.ALTERAR_DISTRIBUICAO, 0)\n"
      "  FROM TAVRO_RH.FUNCIONARIO F WHERE F.USERNAME = USER"));
  q->Open();
  Direitos d;
  if (q->IsEmpty()) return d;
  d.funcionario = true;
  d.permiteExcluir = q->Fields()[0]->AsInteger();
  d.alterarDistribuicao = q->Fields()[1]->AsInteger();
  return d;
}

// A title approved or endorsed outside the purchasing module.
bool TituloAprovado(const TDataSet& t) {
  // Judges only the row the dataset stands on; moving through the titles is the caller's work.
  // Status A or V counts as approved unless ORIGEM is P, so an A title with ORIGEM P still leaves
  // the distribution open to change.
  const QString s = t.FieldByName(QStringLiteral("SITUACAO_APROVACAO"))->AsString();
  return (s == QLatin1String("A") || s == QLatin1String("V")) &&
         t.FieldByName(QStringLiteral("ORIGEM"))->AsString() != QLatin1String("P");
}

// Only the value 1 turns the approved-title checks on; with another value the cost buttons do not
// look at the titles.
bool AprovacaoPagamento() { return Inteiro(ValorConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) == 1; }

// Binds by position: the invoice's key must be the first parameter of the query passed in.
// Parameters are set while the query is closed, and the reopening loses the current row.
void Reabre(TQuery* q, const Variant& nota) {
  q->Close();
  q->Params()[0].SetValue(nota);
  q->Open();
}

}  // namespace

// Expects the header's datasets, data sources, TabSheet9 and DBEdit39 to exist already, since it
// binds editors and events to them. LiberaAbas undoes the parts that need an explicit order.
void TF_NotasEntradaDetalhe::CriaAbas() {
  auto dados = std::make_shared<DadosAbas>();
  F_NotasEntradaDetalheTributacao = new TF_NotasEntradaDetalheTributacao(this);
  F_NotasEntradaDetalheTributacao->LigaDados(DS_Grid_Tributacao);
  F_NotasEntradaDetalheOutraTributacao = new TF_NotasEntradaDetalheOutraTributacao(this);
  F_NotasEntradaDetalheOutraTributacao->LigaDados(DS_Outra_Tributacao);
  F_NotasEntradaFrete = new TF_NotasEntradaFrete(this);
  F_NotasEntradaFrete->LigaDados(DS_Frete_Nota);
  F_NotasEntradaDetalheCusto = new TF_NotasEntradaDetalheCusto(this);
  F_NotasEntradaDetalheCusto->LigaDados(DS_DistribuicaoCusto, DS_Total_Custo);
  // The editors' rows are the header's from the start: the datasets' checks call into them.
  F_NotasEntradaDetalheTributacao->MainTable = Q_Grid_Tributacao;
  F_NotasEntradaDetalheOutraTributacao->MainTable = Q_Outra_Tributacao;
  F_NotasEntradaFrete->MainTable = Q_Frete_Nota;
  F_NotasEntradaDetalheCusto->MainTable = Q_DistribuicaoCusto;

  // Finds the cost lines of one invoice and commitment that also have an item-level distribution.
  // The match is by invoice and commitment, not by line, so one item charged to commitment 120
  // marks every cost line of that invoice with commitment 120 as coming from the items.
  dados->validaAlteracaoDistribuicao = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ C.ID_NOTA_ENTRADA_CUSTO FROM TAVRO_MAT.NOTA_ENTRADA_CUSTO C\n"
      " WHERE C.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND C.CODIGO_EMPENHO = :codigo_empenho\n"
      "   AND EXISTS (SELECT 1 FROM TAVRO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O\n"
      "                WHERE O.CODIGO_EMPENHO = C.CODIGO_EMPENHO\n"
      "                  AND O.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA)"));
  Q_validaAlteracaoDistribuicao = dados->validaAlteracaoDistribuicao.get();
  // From here the form keeps the query alive. Q_validaAlteracaoDistribuicao is only a plain
  // pointer into this object and is valid until LiberaAbas resets it.
  abas_ = dados;

  // "Tabela": a split table applied to the distribution.
  Panel19 = Cria<TPanel>(this, TabSheet9, "Panel19", 0, 40, 880, 30);
  Panel19->SetAlign(alTop);
  Rotulo(this, Panel19, QStringLiteral("Tabela"), 8, 8, 40);
  Edit2 = Cria<TEdit>(this, Panel19, "Edit2", 50, 4, 60, 21);
  SpeedButton11 = BotaoPesquisa(this, Panel19, "SpeedButton11", Edit2, false);
  SpeedButton11->SetHint(QStringLiteral("Consulta Tabela de Rateio"));
  Label39 = Rotulo(this, Panel19, QString(), 140, 8, 300);
  Label39->SetName(QStringLiteral("Label39"));
  SpeedButton12 = Cria<TSpeedButton>(this, Panel19, "SpeedButton12", 450, 3, 80, 23);
  SpeedButton12->SetCaption(QStringLiteral("Aplicar"));
  SpeedButton12->SetHint(QStringLiteral("Inclui a distribuição pela tabela"));
  // Starts hidden; the tab's OnShow below decides whether it appears.
  Panel19->SetVisible(false);
  TabSheet9->Realign();
  SpeedButton11->OnClick = [this](TObject* s) { SpeedButton11Click(s); };
  SpeedButton12->OnClick = [this](TObject* s) { SpeedButton12Click(s); };
  TabSheet9->OnShow = [this](TObject*) {
    // Decided at each showing, because the visibility of the items tab depends on the invoice on
    // screen. The panel needs both conditions: with the unified chart on and TabSheet2 visible it
    // stays hidden, as the items are then there to carry the distribution.
    Panel19->SetVisible(plano_contas_unificado == 1 && !TabSheet2->TabVisible());
  };

  // These handlers capture the form itself, so the datasets must not fire them after the form's
  // members are gone.
  Q_Outra_Tributacao->AfterInsert = [this](TDataSet* d) { Q_Outra_TributacaoAfterInsert(d); };
  Q_Outra_Tributacao->BeforePost = [this](TDataSet* d) { Q_Outra_TributacaoBeforePost(d); };
  Q_DistribuicaoCusto->AfterInsert = [this](TDataSet* d) { Q_DistribuicaoCustoAfterInsert(d); };
  Q_DistribuicaoCusto->AfterScroll = [this](TDataSet* d) { Q_DistribuicaoCustoAfterScroll(d); };
  Q_DistribuicaoCusto->BeforePost = [this](TDataSet* d) { Q_DistribuicaoCustoBeforePost(d); };
  DBEdit39->OnExit = [this](TObject* s) { DBEdit39Exit(s); };
}

void TF_NotasEntradaDetalhe::LiberaAbas() {
  // The editors are bound to the header's data sources, which go before the owned components.
  delete F_NotasEntradaDetalheTributacao;
  delete F_NotasEntradaDetalheOutraTributacao;
  delete F_NotasEntradaFrete;
  delete F_NotasEntradaDetalheCusto;
  // Cleared so that code running later in the destruction finds null and not a freed editor.
  F_NotasEntradaDetalheTributacao = nullptr;
  F_NotasEntradaDetalheOutraTributacao = nullptr;
  F_NotasEntradaFrete = nullptr;
  F_NotasEntradaDetalheCusto = nullptr;
  Q_validaAlteracaoDistribuicao = nullptr;
  // Destroys the query, which is why the plain pointer to it is cleared just before.
  abas_.reset();
}

// Refuses an entry date earlier than the cost system's date. It runs before anything is saved,
// both when a cost line is added and when a split table is applied.
void TF_NotasEntradaDetalhe::RegraDataCusto() {
  const Variant sistema = ValorConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
  const TField* entrada = Campo("DATA_ENTRADA");
  // Without a configured date, or without an entry date on the invoice, there is nothing to
  // compare and the rule does not apply.
  if (VarIsNull(sistema) || VarIsEmpty(sistema) || !entrada || entrada->IsNull()) return;
  TDateTime limite{};
  // The setting may hold text or a real date: text in the local date format is tried first, then
  // the variant's own conversion.
  if (!TryStrToDate(VarToStr(sistema), limite)) limite = TDateTime(VarToDateTime(sistema));
  // Whole days are compared, so the time of day has no effect. With a limit of 45000, an entry at
  // 45000.75 gives 45000 < 45000 and passes, while 44999.9 gives 44999 and is refused.
  if (std::floor(entrada->AsFloat()) < std::floor(double(limite)))
    Recusa(QStringLiteral("Data de Entrada menor que a Data do Sistema de Custo!!!"));
}

// Saves pending header changes before work on the cost lines, then returns the header to edit
// state so the user can go on typing. A header that is not being edited is left as it is. If Grava
// throws, the return to edit state is not reached and the exception goes to the caller.
void TF_NotasEntradaDetalhe::GravaCabecalho() {
  if (!EmEdicao()) return;
  Grava();
  PoeEmEdicao();
}

// ---------------------------------------------------------------- Impostos

void TF_NotasEntradaDetalhe::b_update_tributacaoClick(TObject*) {
  // The visibility of TabSheet4 serves as the flag for a return invoice. It is handed over before
  // AlteraRegistro, so the editor already has it when it opens.
  F_NotasEntradaDetalheTributacao->nota_devolucao = TabSheet4->TabVisible() ? 1 : 0;
  if (Q_Grid_Tributacao->Active() && !Q_Grid_Tributacao->IsEmpty()) {
    // The line already exists, so its kind cannot be switched here. The form's height follows the
    // panel: a panel of 300 gives a form of 380.
    F_NotasEntradaDetalheTributacao->cxDBRadioGroup1->SetEnabled(false);
    F_NotasEntradaDetalheTributacao->PnlTributacao->SetVisible(true);
    F_NotasEntradaDetalheTributacao->SetHeight(F_NotasEntradaDetalheTributacao->PnlTributacao->Height() + 80);
    TQuery* tabela = Q_Grid_Tributacao;
    F_NotasEntradaDetalheTributacao->AlteraRegistro(tabela);
  }
  // Runs even when there was no line to edit.
  PageControl1Change(this);
}

// One handler serves both adding and modifying, and the sender decides: the add button or the
// Adiciona5 menu entry starts a new line, and another sender opens the current one. A new control
// meant for adding has to be named in this test.
void TF_NotasEntradaDetalhe::b_adiciona_outros_impostosClick(TObject* Sender) {
  if (!GrOutrosImpostos->Visible()) return;
  TQuery* tabela = Q_Outra_Tributacao;
  if (Sender == b_adiciona_outros_impostos || Sender == Adiciona5)
    F_NotasEntradaDetalheOutraTributacao->NovoRegistro(tabela);
  else
    F_NotasEntradaDetalheOutraTributacao->AlteraRegistro(tabela);
}

void TF_NotasEntradaDetalhe::b_del_tributacaoClick(TObject*) {
  // Nothing to delete without a line.
  if (!GrOutrosImpostos->Visible() || !Q_Outra_Tributacao->Active() || Q_Outra_Tributacao->IsEmpty()) return;
  TQuery* tabela = Q_Outra_Tributacao;
  F_NotasEntradaDetalheOutraTributacao->ExcluiRegistro(tabela);
}

// Completes a new tax line before the user sees it: its key, its link to the invoice and DESTACADO
// set to 1. The key is drawn at insert time, and a line cancelled later does not give its number
// back here.
void TF_NotasEntradaDetalhe::Q_Outra_TributacaoAfterInsert(TDataSet* DataSet) {
  DataSet->FieldByName(QStringLiteral("SEQUENCIAL_TRIBUTACAO_ENTRADA"))
      ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_MAT.SQ_TRIBUTACAO_ENTRADA")));
  DataSet->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->SetValue(Campo("SEQUENCIAL_NOTA_ENTRADA")->Value());
  DataSet->FieldByName(QStringLiteral("DESTACADO"))->SetAsInteger(1);
}

// Last check before a tax line is stored, in this order: the tax type is allowed, the retention
// code fits it, and the operation nature is filled. It also derives ID_TIPO_RETENCAO_IRRF, so that
// field should not be set elsewhere.
void TF_NotasEntradaDetalhe::Q_Outra_TributacaoBeforePost(TDataSet* DataSet) {
  const auto campo = [DataSet](const char* nome) { return DataSet->FieldByName(QString::fromLatin1(nome)); };
  // Taken from the grid query's own parameter, so the line is judged by the same country the grid
  // was opened with.
  const Variant pais = Q_Outra_Tributacao->ParamByName(QStringLiteral("codigo_pais")).Value();
  // The type must be an entry tax of the country and either open to all categories or listed for
  // the invoice's category. A NULL in PERMITIR_TODAS_CATEGORIAS counts as open to all. The outer
  // brackets around the OR matter, because a further AND may be appended below.
  QString sql = QStringLiteral(
      "SELECT /*PRG# 6774*/ 1 FROM TAVRO_FIS.PAIS PA, TAVRO_FIS.PAIS_TIPO_IMPOSTO PT, TAVRO_FIS.TIPO_IMPOSTO T\n"
      " WHERE PA.ID_PAIS = PT.ID_PAIS AND PT.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO AND T.ENTRADA = 1\n"
      "   AND PA.CODIGO_PAIS = :CODIGO_PAIS AND T.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO\n"
      "   AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1\n"
      "        OR (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 0\n"
      "            AND EXISTS (SELECT 1 FROM TAVRO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C\n"
      "                         WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA\n"
      "                           AND C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO)))");
  const bool frete = Inteiro(ValorNota("EH_FRETE")) != 0;
  // For country 55 types 1 to 4 are not accepted among the other taxes, and type 11 only on a
  // freight invoice. So type 11 with EH_FRETE 0 finds no row and is refused, while with EH_FRETE 1
  // this condition lets it through.
  if (Inteiro(pais) == 55)
    sql += frete ? QStringLiteral("\n   AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)")
                 : QStringLiteral("\n   AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11)");
  auto q = Consulta(sql);
  q->ParamByName(QStringLiteral("CODIGO_PAIS")).SetValue(pais);
  double tipo = 0;
  // Text that is not a number is bound as NULL. An SQL comparison with NULL matches no row, so the
  // line ends in the refusal below and not in a conversion error.
  q->ParamByName(QStringLiteral("CODIGO_TIPO_IMPOSTO"))
      .SetValue(TryStrToFloat(campo("CODIGO_TIPO_IMPOSTO")->AsString().trimmed(), tipo) ? Variant(tipo) : Null());
  q->ParamByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).SetValue(ValorNota("SEQUENCIAL_CATEGORIA_ENTRADA"));
  q->Open();
  if (q->IsEmpty()) Recusa(QStringLiteral("Tipo imposto inválido !"), mtError);
  TField* retencao = campo("CODIGO_RETENCAO");
  // The editor's panel decides whether the code is mandatory: only while it is visible is an empty
  // code refused. Changing when that panel shows therefore changes this rule too.
  if (F_NotasEntradaDetalheOutraTributacao->PanelCodigoRetencao->Visible() && retencao->IsNull())
    Recusa(QStringLiteral("Atenção! É obrigatório informar o Código de Retenção. Por favor verifique."));
  if (retencao->IsNull()) {
    // Without a code, the id left from an earlier one must go, or the line would keep a retention
    // nobody sees.
    campo("ID_TIPO_RETENCAO_IRRF")->Clear();
  } else {
    // The user types a retention code but the line stores its id. The join accepts the code only
    // if it is permitted for this tax type, so a code valid for another tax is still refused.
    auto r = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ TRI.ID_TIPO_RETENCAO_IRRF, TRI.DESCRICAO\n"
        "  FROM TAVRO_FIS.TIPO_IMPOSTO_RET_PERMITIDO TIRP, TAVRO_FIS.TIPO_RETENCAO_IRRF TRI\n"
        " WHERE TIRP.ID_TIPO_RETENCAO_IRRF = TRI.ID_TIPO_RETENCAO_IRRF\n"
        "   AND TRI.CODIGO_RETENCAO = :CODIGO_RETENCAO AND TIRP.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO"));
    double codigo = 0;
    r->ParamByName(QStringLiteral("CODIGO_RETENCAO"))
        .SetValue(TryStrToFloat(retencao->AsString().trimmed(), codigo) ? Variant(codigo) : Null());
    // Reuses the tax type already converted for the first query, so both checks judge the same
    // value.
    r->ParamByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).SetValue(q->ParamByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).Value());
    r->Open();
    if (r->IsEmpty())
      Recusa(QStringLiteral("Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de "
                            "Tipo Imposto!"));
    campo("ID_TIPO_RETENCAO_IRRF")->SetValue(r->Fields()[0]->Value());
  }
  if (campo("CODIGO_NATUREZA_OPERACAO")->IsNull())
    Recusa(QStringLiteral("É obrigatório informar a Natureza de Operação! Por favor Verifique!"));
}

// The database package works out the taxation, and the operation passed in plays no part. The tax
// rows change behind the grid's dataset, so it is closed and reopened with its current parameters
// to show them.
void TF_NotasEntradaDetalhe::GeraTributacaoGadoAvulsa(int) {
  auto q = Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ tavro_mat.pkg_tributacao_entrada.gera_trib_gado_avulsa(:p_sequencial_nota_entrada, "
      ":p_codigo_empresa); END;"));
  q->ParamByName(QStringLiteral("p_sequencial_nota_entrada")).SetValue(ValorNota("SEQUENCIAL_NOTA_ENTRADA"));
  q->ParamByName(QStringLiteral("p_codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  q->ExecSQL();
  Q_Grid_Tributacao->Close();
  Q_Grid_Tributacao->Open();
}

// ---------------------------------------------------------------- Rateio de Frete

void TF_NotasEntradaDetalhe::b_modifica_freteClick(TObject*) {
  TQuery* tabela = Q_Frete_Nota;
  F_NotasEntradaFrete->AlteraRegistro(tabela);
  // Read again after the editor closes, so the grid shows what the database now holds for the
  // freight lines.
  Q_Frete_Nota->Close();
  Q_Frete_Nota->Open();
}

// ---------------------------------------------------------------- Financeiro

void TF_NotasEntradaDetalhe::b_AdicionaCustoClick(TObject*) {
  // The order matters: the date rule comes first, so a refused date saves nothing; then the header
  // is saved, the balance checked, and only then a line started.
  if (!b_AdicionaCusto->Enabled()) return;
  RegraDataCusto();
  GravaCabecalho();
  // The balance is rounded to whole cents, so a floating-point remainder such as 0.004 gives 0 and
  // counts as nothing left, while 0.01 gives 1 and lets the line through. Something must also have
  // been distributed already, so an invoice with a zero balance and no lines can still receive its
  // first one.
  if (Q_Total_Custo->Active() && !Q_Total_Custo->IsEmpty() &&
      std::llround(Q_Total_Custo->FieldByName(QStringLiteral("A_DISTRIBUIR"))->AsFloat() * 100) == 0 &&
      Q_Total_Custo->FieldByName(QStringLiteral("VALOR_DISTRIBUIDO"))->AsFloat() > 0)
    Recusa(QStringLiteral("Não há mais Saldo a ser Distribuído!!!"));
  TQuery* tabela = Q_DistribuicaoCusto;
  F_NotasEntradaDetalheCusto->NovoRegistro(tabela);
  // The line just entered changes the balance, so the totals are read again.
  Reabre(Q_Total_Custo, Campo("SEQUENCIAL_NOTA_ENTRADA")->Value());
}

void TF_NotasEntradaDetalhe::b_ModificaCustoClick(TObject*) {
  const Variant nota = Campo("SEQUENCIAL_NOTA_ENTRADA")->Value();
  // Lines that come from the items are refused first, before the button's state or the user's
  // rights are looked at, because for them the answer does not depend on the user. The two would
  // disagree if the line were changed here and not in the item.
  if (Q_DistribuicaoCusto->Active() && !Q_DistribuicaoCusto->IsEmpty()) {
    Q_validaAlteracaoDistribuicao->Close();
    Q_validaAlteracaoDistribuicao->ParamByName(QStringLiteral("codigo_empenho"))
        .SetValue(Q_DistribuicaoCusto->FieldByName(QStringLiteral("CODIGO_EMPENHO"))->Value());
    Q_validaAlteracaoDistribuicao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(nota);
    Q_validaAlteracaoDistribuicao->Open();
    if (!Q_validaAlteracaoDistribuicao->IsEmpty())
      Recusa(QStringLiteral("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição "
                            "do item. Por favor, altere a distribuição pelo item !"),
             mtInformation);
  }
  if (!b_ModificaCusto->Enabled() || !Q_DistribuicaoCusto->Active() || Q_DistribuicaoCusto->IsEmpty()) return;
  const Direitos direitos = DireitosDoUsuario();
  // The right to delete distributions also governs changing them. A user without a staff row has 0
  // here and stops at this point.
  if (direitos.permiteExcluir == 0)
    Recusa(QStringLiteral("Usuário não possui permissão para alterar a Distribuição Financeira !"), mtInformation);
  // Goes through all the invoice's titles, since a single approved one is enough to require the
  // extra right. The loop leaves the titles dataset at its end.
  if (AprovacaoPagamento() && Q_Titulo_Pagar->Active())
    for (Q_Titulo_Pagar->First(); !Q_Titulo_Pagar->Eof(); Q_Titulo_Pagar->Next())
      if (TituloAprovado(*Q_Titulo_Pagar) && direitos.funcionario && direitos.alterarDistribuicao == 0)
        Recusa(QStringLiteral("Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados "
                              "ou Vistados !"),
               mtInformation);
  // The header's own save failing keeps the user's values in the header; the editor does not open.
  const auto aviso = [this](const std::exception& e) {
    Application->MessageBox(QString::fromUtf8(e.what()), QStringLiteral("Atenção"), MB_OK | MB_ICONWARNING);
  };
  try {
    GravaCabecalho();
  } catch (const EAbort&) {
    // A silent abort means the user has already been told, so it passes on without a second
    // message. This handler has to stand before the general one, which could otherwise take it.
    throw;
  } catch (const std::exception& e) {
    aviso(e);
    // The message has been shown, so the click ends with a silent abort and the editor is not
    // reached.
    Abort();
  }
  // Kept as one step because it may run twice, the second time after the header has been reset.
  // The totals are reopened only when the editor returns normally.
  const auto abre = [this, &nota] {
    F_NotasEntradaDetalheCusto->vchecaFormShow = false;
    TQuery* tabela = Q_DistribuicaoCusto;
    F_NotasEntradaDetalheCusto->AlteraRegistro(tabela);
    Reabre(Q_Total_Custo, nota);
  };
  try {
    abre();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    aviso(e);
    // The header was saved just above, so cancelling drops only what changed in it since then. It
    // goes back to edit state and the editor gets one more try; an exception from that second try
    // is not caught here.
    F_NotasEntrada->Q_Nota_Entrada->Cancel();
    PoeEmEdicao();
    abre();
  }
}

void TF_NotasEntradaDetalhe::b_ExcluiCustoClick(TObject*) {
  if (!b_ExcluiCusto->Enabled() || !Q_DistribuicaoCusto->Active() || Q_DistribuicaoCusto->IsEmpty()) return;
  // Checked before the editor is asked to delete, so a refused user never reaches its own deletion
  // step.
  const Direitos direitos = DireitosDoUsuario();
  if (direitos.permiteExcluir == 0)
    Recusa(QStringLiteral("Usuário não possui permissão para excluir a Distribuição Financeira !"), mtInformation);
  if (AprovacaoPagamento() && Q_Titulo_Pagar->Active() && !Q_Titulo_Pagar->IsEmpty() &&
      TituloAprovado(*Q_Titulo_Pagar) && direitos.funcionario && direitos.alterarDistribuicao == 0)
    Recusa(QStringLiteral("Usuário não possui permissão para excluir a Distribuição Financeira de Títulos Aprovados ou "
                          "Vistados !"),
           mtInformation);
  TQuery* tabela = Q_DistribuicaoCusto;
  F_NotasEntradaDetalheCusto->ExcluiRegistro(tabela);
  // The deleted line's value returns to the balance, so the totals are read again.
  Reabre(Q_Total_Custo, Campo("SEQUENCIAL_NOTA_ENTRADA")->Value());
}

// Prepares a new cost line: key, invoice, origin M and a suggested value. Later code that adds
// lines through this dataset gets the same defaults without setting them.
void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoAfterInsert(TDataSet* DataSet) {
  DataSet->FieldByName(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"))
      ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_MAT.SQ_NOTA_ENTRADA_CUSTO")));
  const Variant nota = Campo("SEQUENCIAL_NOTA_ENTRADA")->Value();
  DataSet->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->SetValue(nota);
  DataSet->FieldByName(QStringLiteral("ORIGEM"))->SetAsString(QStringLiteral("M"));
  // Reopened first, so the suggestion uses the balance of this moment and not the one from the
  // last scroll. With 400 still to distribute, VALOR starts at 400 and the user may lower it to
  // split the rest over more lines. Without a totals row VALOR is left alone.
  Reabre(Q_Total_Custo, nota);
  if (!Q_Total_Custo->IsEmpty())
    DataSet->FieldByName(QStringLiteral("VALOR"))->SetValue(Q_Total_Custo->FieldByName(QStringLiteral("A_DISTRIBUIR"))->Value());
}

// Keeps the totals current as the user moves through the lines. For an invoice in situation F
// nothing is reopened. Both header fields are tested for null, as the event may come while the
// header has none.
void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoAfterScroll(TDataSet*) {
  const TField* situacao = Campo("SITUACAO");
  if (situacao && situacao->AsString() == QLatin1String("F")) return;
  if (const TField* nota = Campo("SEQUENCIAL_NOTA_ENTRADA")) Reabre(Q_Total_Custo, nota->Value());
}

// Validates a cost line in numbered steps that each depend on the ones before. Recusa is counted
// on not to return: several lines after a refusal read the first row of a query that must not be
// empty. On a refusal the cursor is first put in the field to correct.
void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoBeforePost(TDataSet* DataSet) {
  const auto campo = [DataSet](const char* nome) { return DataSet->FieldByName(QString::fromLatin1(nome)); };
  // Turns a field's text into a number, or NULL when it is empty or not numeric. A badly typed
  // code therefore behaves as a missing one, or matches no row, and does not raise a conversion
  // error.
  const auto numero = [](const TField* f) {
    double d = 0;
    return !Vazio(f) && TryStrToFloat(f->AsString().trimmed(), d) ? Variant(d) : Null();
  };
  TF_NotasEntradaDetalheCusto* editor = F_NotasEntradaDetalheCusto;
  // A piece of SQL that restricts the account to the company. It brings the :codigo_empresa
  // parameter with it, so each query that uses it must also bind that name.
  const QString& empresaOuMatriz = kEmpresaOuMatriz;
  const Variant empresa = ValorNota("CODIGO_EMPRESA");
  const Variant empenho = numero(campo("CODIGO_EMPENHO"));
  const Variant objeto = numero(campo("CODIGO_OBJETO_CUSTO"));
  // 1. The cost object with the commitment, as the user may charge them.
  if (!VarIsNull(empenho) && !VarIsNull(objeto)) {
    QString sql = QStringLiteral(
        "SELECT /*PRG# 6774*/ 1 FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO C,\n"
        "       TAVRO_RH.FUNCIONARIO F");
    // With the unified chart, the cost object is tied to a commitment through its accounts. The
    // outer joins and the NVL let an untied object pass the commitment test: one tied to 120
    // passes with 120 and fails with 130, one tied to none passes that test with either. Without
    // the unified chart an EMPENHO_CONTA row must exist for the exact object, commitment and
    // company.
    if (plano_contas_unificado != 0)
      sql = QStringLiteral(
                "SELECT /*PRG# 6774*/ 1 FROM TAVRO_GER.OBJETO_CUSTO O\n"
                "  JOIN TAVRO_GER.OBJETO_CUSTO_FUNCIONARIO C ON C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
                "  JOIN TAVRO_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO\n"
                "  LEFT JOIN TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO E ON E.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
                "  LEFT JOIN TAVRO_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL\n"
                "  LEFT JOIN TAVRO_GER.EMPENHO EM ON EM.CODIGO_EMPENHO = CC.CONTA\n"
                " WHERE F.USERNAME = USER AND O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo\n"
                "   AND NVL(EM.CODIGO_EMPENHO, :codigo_empenho) = :codigo_empenho\n"
                "   AND ") +
            empresaOuMatriz + QStringLiteral("\n   AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0");
    else
      sql += QStringLiteral(
          ", TAVRO_GER.EMPENHO_CONTA E\n"
          " WHERE O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO AND C.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO\n"
          "   AND F.USERNAME = USER AND O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo\n"
          "   AND E.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND E.CODIGO_EMPENHO = :codigo_empenho\n"
          "   AND E.CODIGO_EMPRESA = :codigo_empresa");
    // Both forms of the query use the same three parameter names, so the binding below serves
    // either. A change to one form must keep them.
    auto q = Consulta(sql);
    q->ParamByName(QStringLiteral("codigo_objeto_custo")).SetValue(objeto);
    q->ParamByName(QStringLiteral("codigo_empenho")).SetValue(empenho);
    q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa);
    q->Open();
    if (q->IsEmpty()) {
      // Without the unified chart a missing combination is final. With it, the account still has a
      // say below.
      if (plano_contas_unificado == 0) {
        Foca(editor->DBEdit1);
        Recusa(QStringLiteral("Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"));
      }
      // The account judged is the line's commitment's (the editor's query of it).
      editor->verifica_conta_contabil(empenho.AsFloat());
      // Finding no row is an error here only if the account's POSSUI_OBJETO_CUSTO is above 1. With
      // 0 or 1 the line goes on, and step 4 still requires a linked object when the value is 1.
      if (plano_contas_unificado == 1 && !editor->Q_ContaContabil->IsEmpty() &&
          editor->Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() > 1) {
        Foca(editor->DBEdit1);
        Recusa(QStringLiteral("Objeto Custo e Conta Contábil não cadastrados ou não permitido para o usuário!"));
      }
    }
    // Runs whether or not the first query found a row, but only when both commitment and cost
    // object are given: the commitment's group must be of type D or I.
    auto g = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ 1 FROM TAVRO_GER.EMPENHO E, TAVRO_GER.GRUPO_EMPENHO G\n"
        " WHERE E.CODIGO_EMPENHO = :codigo_empenho AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO\n"
        "   AND G.TIPO IN ('D', 'I')"));
    g->ParamByName(QStringLiteral("codigo_empenho")).SetValue(empenho);
    g->Open();
    if (g->IsEmpty())
      Recusa(QStringLiteral("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"),
             mtError);
  }
  // 2.
  if (campo("CODIGO_EMPENHO")->IsNull()) return;
  // 3. The account typed, as a leaf of the company's chart.
  if (!Vazio(campo("CONTA"))) {
    // Looks the account up by the number typed, within the company's chart, and asks the database
    // package whether it has accounts below it.
    auto q = Consulta(QStringLiteral(
                          "SELECT /*PRG# 6774*/ CC.CODIGO_CONTA_CONTABIL,\n"
                          "       TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) POSSUI_FILHOS\n"
                          "  FROM TAVRO_FIS.CONTA_CONTABIL CC WHERE CC.CONTA = :conta AND ") +
                      empresaOuMatriz);
    q->ParamByName(QStringLiteral("conta")).SetValue(numero(campo("CONTA")));
    q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa);
    q->Open();
    if (q->IsEmpty()) {
      Foca(editor->DBEdit3);
      Recusa(QStringLiteral("Conta Contábil inválida !"), mtError);
    }
    // An account with others below it cannot take entries; the value 1 marks such an account.
    if (q->Fields()[1]->AsInteger() == 1) {
      Foca(editor->DBEdit3);
      Recusa(QStringLiteral("Conta Contábil não é do último nível !"), mtError);
    }
    // The user types the account's number, but the line also keeps its internal code, taken from
    // the row just validated.
    campo("CODIGO_CONTA_CONTABIL")->SetValue(q->Fields()[0]->Value());
  }
  // 4. Under the unified chart the commitment is a financial leaf account of the company.
  if (editor->plano_contas_unificado != 1) return;
  // Called again because step 1 loads the account only when its own query found nothing. Without
  // this call the editor's query could still hold the account of another line.
  editor->verifica_conta_contabil(empenho.AsFloat());
  TQuery* conta = editor->Q_ContaContabil;
  // An account that works with cost objects demands one linked to it. An empty cost object is
  // bound as NULL and matches nothing, so on these accounts leaving it out is refused as well.
  if (!conta->IsEmpty() && conta->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() >= 1) {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ 1 FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
        " WHERE O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo AND O.ATIVO = 1\n"
        "   AND CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND CO.CODIGO_CONTA_CONTABIL = :codigo_conta_contabil"));
    q->ParamByName(QStringLiteral("codigo_objeto_custo")).SetValue(numero(campo("CODIGO_OBJETO_CUSTO")));
    q->ParamByName(QStringLiteral("codigo_conta_contabil"))
        .SetValue(conta->FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->Value());
    q->Open();
    if (q->IsEmpty())
      Recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
             mtError);
  }
  // An account without a cost centre, or none found, must not keep a cost object, so it is cleared
  // silently and not refused. This follows the check above, which needs the object as the user
  // typed it.
  if ((conta->IsEmpty() || conta->FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO"))->AsInteger() == 0) &&
      !campo("CODIGO_OBJETO_CUSTO")->IsNull())
    campo("CODIGO_OBJETO_CUSTO")->Clear();
  // The final condition: an active commitment marked as financial, whose number is also a
  // lowest-level account of the company. It comes last because it applies whatever the cost object
  // was.
  auto q = Consulta(QStringLiteral(
                        "SELECT /*PRG# 6774*/ 1 FROM TAVRO_GER.EMPENHO E, TAVRO_FIS.CONTA_CONTABIL CC\n"
                        " WHERE E.CODIGO_EMPENHO = :codigo_empenho AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
                        "   AND CC.CONTA = E.CODIGO_EMPENHO\n"
                        "   AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n"
                        "   AND ") +
                    empresaOuMatriz);
  q->ParamByName(QStringLiteral("codigo_empenho")).SetValue(empenho);
  q->ParamByName(QStringLiteral("codigo_empresa"))
      .SetValue(F_NotasEntrada->MainTable->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
  q->Open();
  if (q->IsEmpty())
    Recusa(QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É "
                          "necessário configurá-la no cadastro de Plano de Contas! "),
           mtError);
}

// ---------------------------------------------------------------- split table

void TF_NotasEntradaDetalhe::SpeedButton11Click(TObject*) {
  Foca(Edit2);
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG# 6774*/ t.id_tabela_rateio \"Tabela\", t.descricao \"Descrição\" FROM "
                     "tavro_ger.tabela_rateio t"),
      1, 2, 1, pgWordSearch);
  // Closing the search without a choice keeps the table and description already there.
  if (VarIsNull(v)) return;
  Edit2->SetText(VarToStr(v));
  Label39->SetCaption(VarToStr(BuscaValorCampo(QStringLiteral("tavro_ger.tabela_rateio"), QStringLiteral("descricao"),
                                               QStringLiteral("id_tabela_rateio"), QString(), v)));
}

void TF_NotasEntradaDetalhe::SpeedButton12Click(TObject*) {
  // The date rule and the header's save come before the table is read, so the header is saved even
  // if the table field then proves empty.
  RegraDataCusto();
  GravaCabecalho();
  const QString texto = Edit2->Text().trimmed();
  if (texto.isEmpty()) return;
  // The table typed or chosen names itself in the question; an unknown one applies nothing.
  bool inteiro = false;
  // The whole text must be an integer: "12" gives 12, while "12a" and "1.5" fail and are treated
  // like a table that does not exist, without a database lookup.
  const qlonglong tabela = texto.toLongLong(&inteiro);
  const Variant descricao = inteiro ? BuscaValorCampo(QStringLiteral("tavro_ger.tabela_rateio"), QStringLiteral("descricao"),
                                                      QStringLiteral("id_tabela_rateio"), QString(), double(tabela))
                                    : Null();
  if (VarIsNull(descricao)) {
    // The old description is removed first, so it does not stay beside a number it does not belong
    // to.
    Label39->SetCaption(QString());
    Recusa(QStringLiteral("Tabela de rateio não cadastrada!"));
  }
  // Set here as well as in the search, because the number may have been typed directly. The
  // question below then names the table that will really be applied.
  Label39->SetCaption(VarToStr(descricao));
  if (MessageDlg(QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela ") + Label39->Caption() +
                     QStringLiteral("?"),
                 mtConfirmation, mbYesNo) != mrYes)
    return;
  // The package inserts the cost lines in the database, so the dataset's insert defaults and
  // checks do not run for them. The block also commits, which makes permanent any other pending
  // work of the same database session; the confirmation therefore has to come before it.
  auto q = Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ tavro_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo(:p_id_tabela_rateio, "
      ":p_sequencial_nota_entrada); COMMIT; END;"));
  q->ParamByName(QStringLiteral("p_id_tabela_rateio")).SetValue(double(tabela));
  const Variant nota = Campo("SEQUENCIAL_NOTA_ENTRADA")->Value();
  q->ParamByName(QStringLiteral("p_sequencial_nota_entrada")).SetValue(nota);
  q->ExecSQL();
  // The new lines were written outside the dataset, so both lines and totals are read again for
  // this invoice.
  Reabre(Q_DistribuicaoCusto, nota);
  Reabre(Q_Total_Custo, nota);
}
