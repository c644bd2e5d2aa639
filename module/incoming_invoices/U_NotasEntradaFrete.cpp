/*
 * Links the invoice on the header to another invoice, identified by a supplier code and an invoice
 * number. The supplier can be typed or picked in a search, and leaving its edit refreshes the
 * displayed name. Saving runs the pending exit, looks the number up in the database and stores the
 * key it finds in the row before the inherited save. The supplier is read from the row and the
 * number from the edit's text, so the row must already hold the supplier when the lookup runs.
 */
#include "module/incoming_invoices/U_NotasEntradaFrete.h"

#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

TF_NotasEntradaFrete::TF_NotasEntradaFrete(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaFrete"));
  SetCaption(QStringLiteral("Rateio de Frete"));
  SetBounds(0, 0, 480, 180);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 480, 110);
  painel->SetAlign(alClient);
  Rotulo(this, painel, QStringLiteral("Fornecedor"), 8, 6);
  DBEdit1 = Cria<TDBEdit>(this, painel, "DBEdit1", 8, 22, 80, 21);
  b_fornecedor = BotaoPesquisa(this, painel, "b_fornecedor", DBEdit1, false);
  DBTextFornecedor = Cria<TDBText>(this, painel, "DBTextFornecedor", 118, 25, 350, 17);
  Rotulo(this, painel, QStringLiteral("Nota Entrada"), 8, 50);
  DBEdit2 = Cria<TDBEdit>(this, painel, "DBEdit2", 8, 66, 110, 21);
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  ToolBar1->Arrange();
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  b_fornecedor->OnClick = [this](TObject* s) { b_fornecedorClick(s); };
  FirstTabField = DBEdit1;
}

void TF_NotasEntradaFrete::LigaDados(TDataSource* ds) {
  Liga(ds, {
      {DBEdit1, "CODIGO_FORNECEDOR"}, {DBTextFornecedor, "RAZAO_SOCIAL"}, {DBEdit2, "NOTA_ENTRADA"}});
}

void TF_NotasEntradaFrete::FormShow(TObject* Sender) {
  FirstTabField = DBEdit1;
  TF_DetailGrid2::FormShow(Sender);
}

void TF_NotasEntradaFrete::b_fornecedorClick(TObject*) {
  Foca(DBEdit1);
  const Variant v = F_PesquisaGlobal2->Open(
      QStringLiteral("SELECT razao_social \"Razão Social\", codigo_fornecedor \"Código\", cgc \"CGC\", nome_fantasia "
                     "\"Fantasia\" FROM TAVRO_MAT.Fornecedor"),
      2, 1, 1, pgWordSearch);
  Escolhido(MainTable, DBEdit1, v);
}

// Rewrites the supplier name from the code in the row. An empty or non-numeric code sets the name
// to null, so the name of an earlier supplier does not stay beside it. Nothing is refused here; a
// wrong supplier is caught at save, when no invoice matches.
void TF_NotasEntradaFrete::DBEdit1Exit(TObject*) {
  if (!EmEdicao(MainTable)) return;
  const TField* codigo = MainTable->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"));
  double numero = 0;
  const bool valido = !Vazio(codigo) && TryStrToFloat(codigo->AsString().trimmed(), numero);
  MainTable->FieldByName(QStringLiteral("RAZAO_SOCIAL"))
      ->SetValue(valido ? BuscaValorCampo(QStringLiteral("TAVRO_MAT.Fornecedor"), QStringLiteral("Razao_Social"),
                                          QStringLiteral("codigo_fornecedor"), QString(), numero)
                        : Null());
}

void TF_NotasEntradaFrete::ObtemSequencialNota() {
  // A number that matches no invoice of this supplier and company is refused, not stored as 0.
  bool numero = false;
  // The flag turns false for empty text or for something like 12a, and then the query is skipped
  // and the refusal below follows. Surrounding spaces are trimmed first, so they do no harm.
  const qlonglong nota = DBEdit2->Text().trimmed().toLongLong(&numero);
  Variant achada = Null();
  if (numero) {
    auto q = Consulta(QStringLiteral(
        "SELECT SEQUENCIAL_NOTA_ENTRADA FROM TAVRO_MAT.Nota_Entrada\n"
        " WHERE nota_entrada = :nota_entrada AND codigo_fornecedor = :codigo_fornecedor\n"
        "   AND codigo_empresa = :codigo_empresa"));
    q->ParamByName(QStringLiteral("nota_entrada")).SetValue(double(nota));
    q->ParamByName(QStringLiteral("codigo_fornecedor"))
        .SetValue(MainTable->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->Value());
    // The company comes from the header invoice, not from this row, so an equal number in another
    // company does not match.
    q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
    q->Open();
    if (!q->IsEmpty()) achada = q->Fields()[0]->Value();
  }
  if (VarIsNull(achada)) {
    // The focus has to move before the refusal, because Recusa ends in Abort and nothing after it
    // runs: the row keeps its old key and the inherited save is not reached.
    Foca(DBEdit2);
    Recusa(QStringLiteral("Nota de entrada não localizada para este fornecedor!"));
  }
  if (!EmEdicao(MainTable)) MainTable->Edit();
  MainTable->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->SetValue(achada);
}

void TF_NotasEntradaFrete::B_GravaClick(TObject* Sender) {
  // The order matters: the exit handling comes first so that the lookup works with a settled
  // supplier, and the key must be in the row before the inherited handler saves it.
  ExecutaOnExit();
  ObtemSequencialNota();
  TF_DetailGrid2::B_GravaClick(Sender);
}
