// The invoice header's due dates: its payable titles in a read-only grid and the buttons that
// add, change and delete one through the payable screens.
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/payables/U_Titulo_Pagar_GeraTitulo.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"

using namespace abas;

namespace {

// Owns the query and the data source that the form reaches through the raw pointers Q_Empenho and
// DS_Titulo_Pagar. Those pointers stay valid only while vencimentos_ keeps this object.
struct Vencimentos {
  std::unique_ptr<TQuery> empenho;
  std::unique_ptr<TDataSource> titulos;
};

// One grid column. campo is converted as Latin-1 and titulo as UTF-8, so accents belong only in
// titulo.
struct Coluna {
  const char* campo;
  const char* titulo;
  int largura;
};

}  // namespace

void TF_NotasEntradaDetalhe::CriaVencimentos() {
  auto v = std::make_shared<Vencimentos>();
  v->empenho = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ CODIGO_EMPENHO FROM TAVRO_MAT.FORNECEDOR WHERE CGC = :CGC_FORNECEDOR"));
  v->empenho->SetName(QStringLiteral("Q_Empenho"));
  Q_Empenho = v->empenho.get();
  v->titulos = std::make_unique<TDataSource>();
  // Q_Titulo_Pagar has to be set before this method runs, since the pointer is handed over here
  // and the grid gets its rows through this data source.
  v->titulos->SetDataSet(Q_Titulo_Pagar);
  DS_Titulo_Pagar = v->titulos.get();
  // Without this copy both objects would be destroyed when v goes out of scope, leaving the form's
  // pointers dangling.
  vencimentos_ = v;

  tsVencimentos = new TTabSheet(this);
  tsVencimentos->SetName(QStringLiteral("tsVencimentos"));
  tsVencimentos->SetPageControl(PageControl1);
  tsVencimentos->SetCaption(QStringLiteral("Vencimentos"));
  auto* faixa = Cria<TPanel>(this, tsVencimentos, "pnlVencimentos", 0, 0, 880, 30);
  faixa->SetAlign(alTop);
  const auto botao = [this, faixa](const char* nome, const QString& caption, int left) {
    auto* b = Cria<TSpeedButton>(this, faixa, nome, left, 3, 90, 24);
    b->SetCaption(caption);
    return b;
  };
  b_add_vencimento = botao("b_add_vencimento", QStringLiteral("&Adiciona"), 4);
  b_modifica_vencimento = botao("b_modifica_vencimento", QStringLiteral("&Modifica"), 98);
  b_exclui_vencimento = botao("b_exclui_vencimento", QStringLiteral("&Exclui"), 192);
  DBGridVencimentos = Cria<TDBGrid>(this, tsVencimentos, "DBGridVencimentos", 0, 30, 880, 370);
  // The panel takes the top edge and the grid fills what is left, so the sizes given at creation
  // are only starting values.
  DBGridVencimentos->SetAlign(alClient);
  DBGridVencimentos->SetReadOnly(true);
  DBGridVencimentos->SetDataSource(DS_Titulo_Pagar);
  static const Coluna kColunas[] = {{"NUMERO_TITULO", "Número", 140},     {"DATA_EMISSAO", "Emissão", 90},
                                    {"DATA_VENCIMENTO", "Vencimento", 90}, {"VALOR", "Valor", 110},
                                    {"ORIGEM", "Origem", 60},              {"SITUACAO_APROVACAO", "Aprovação", 80},
                                    {"USUARIO_CRIACAO", "Usuário", 110}};
  for (const Coluna& c : kColunas) {
    TColumn* coluna = DBGridVencimentos->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(c.campo));
    coluna->Title()->SetCaption(QString::fromUtf8(c.titulo));
    coluna->SetWidth(c.largura);
  }
  b_add_vencimento->OnClick = [this](TObject* s) { b_add_vencimentoClick(s); };
  b_modifica_vencimento->OnClick = [this](TObject* s) { b_modifica_vencimentoClick(s); };
  b_exclui_vencimento->OnClick = [this](TObject* s) { b_exclui_vencimentoClick(s); };
  // A double click takes the same path as the change button; on an empty grid the handler's own
  // check returns at once.
  DBGridVencimentos->OnDblClick = [this](TObject* s) { b_modifica_vencimentoClick(s); };
}

// Closing and opening runs the query again, which brings in what the payable screens wrote. The
// click handlers come here only when titulonota returns true; otherwise the grid keeps the rows it
// has.
void TF_NotasEntradaDetalhe::ReleVencimentos() {
  MainTable = F_NotasEntrada->Q_Nota_Entrada;
  Q_Titulo_Pagar->Close();
  Q_Titulo_Pagar->Open();
}

// PoeEmEdicao and GravaCabecalho run before the header dataset goes to the payable screen, so
// their effect remains even if that screen then returns false.
void TF_NotasEntradaDetalhe::b_add_vencimentoClick(TObject*) {
  PoeEmEdicao();
  GravaCabecalho();
  Q_Empenho->Close();
  Q_Empenho->ParamByName(QStringLiteral("CGC_FORNECEDOR")).SetValue(ValorNota("CGC_FORNECEDOR"));
  Q_Empenho->Open();
  // A supplier without a row gives Null, so Fields()[0] is not read from an empty result.
  const Variant empenho = Q_Empenho->IsEmpty() ? Null() : Q_Empenho->Fields()[0]->Value();
  if (titulonota::AdicionaVencimento(*F_NotasEntrada->Q_Nota_Entrada, empenho)) ReleVencimentos();
}

void TF_NotasEntradaDetalhe::b_modifica_vencimentoClick(TObject*) {
  if (!Q_Titulo_Pagar->Active() || Q_Titulo_Pagar->IsEmpty()) return;
  const Variant titulo = Q_Titulo_Pagar->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))->Value();
  if (titulonota::ModificaVencimento(titulo)) ReleVencimentos();
}

void TF_NotasEntradaDetalhe::b_exclui_vencimentoClick(TObject*) {
  if (!Q_Titulo_Pagar->Active() || Q_Titulo_Pagar->IsEmpty()) return;
  const Variant titulo = Q_Titulo_Pagar->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))->Value();
  // Key and origin are both read from the selected row before the call, because ReleVencimentos
  // reopens the query afterwards.
  const QString origem = Q_Titulo_Pagar->FieldByName(QStringLiteral("ORIGEM"))->AsString();
  if (titulonota::ExcluiVencimento(titulo, origem)) ReleVencimentos();
}
