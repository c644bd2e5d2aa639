/*
 * Generates further installments of a payable title from a small dialog, and holds the detail
 * form's part of that work. b_parcelaClick saves the title, prefills the dialog and shows it;
 * B_OKClick then checks the input, computes each due date, number and value, and inserts the new
 * titles with their cost rows in one transaction. The new rows are copied from the stored title by
 * SQL, so pending edits have to be saved first. v_new_sequencial carries the result back: the key
 * of the last installment, or 0 when none was generated, which decides the title the detail
 * reopens on.
 */
#include "module/payables/U_Titulo_Pagar_Parcelas.h"

#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <algorithm>
#include <cmath>

// b_parcelaClick dereferences this without a test, so the form has to exist before that button is
// used. Verifica_Rateio does test it.
TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar = nullptr;

using namespace tpdetalhe;

namespace parcelas {

// Splits a title number into prefix, installment and suffix, treating "/" and "-" alike, and
// returns the number that follows. "123-1/2024" gives prefix "123", suffix "2024" and proxima 2.
// An empty installment part counts as 1, so "123-" also gives 2, while a part that is no integer,
// as in "123-A", restarts the series at 1.
Numeracao LeNumero(const QString& numero) {
  QString formatado = numero;
  formatado.replace(QChar('/'), QChar('-'));
  // Positions as the database counts them: 1-based, 0 when absent.
  const int primeiro = formatado.indexOf(QChar('-')) + 1;
  // The 1-based position of the first separator is also the 0-based index of the character after
  // it, so the search starts just past that separator. In "123-1/2024" primeiro is 4 and segundo
  // 6, which makes inicio and fim both 5.
  const int segundo = primeiro > 0 ? formatado.indexOf(QChar('-'), primeiro) + 1 : 0;
  const int inicio = primeiro + 1;
  const int fim = segundo - 1;
  // The length test matters because QString::mid takes a length of -1 as "up to the end"; here a
  // length below 1 has to give an empty text.
  const auto sub = [](const QString& s, int pos, int len) { return pos < 1 || len < 1 ? QString() : s.mid(pos - 1, len); };
  Numeracao n;
  // Prefix and suffix are cut from the untouched number with positions found in formatado. That
  // works because the replacement swaps one character for one, so both texts have the same length.
  n.prefixo = sub(numero, 1, inicio - 2);
  if (fim > 0) n.sufixo = sub(numero, fim + 2, 100);
  QString parte = fim < inicio ? sub(formatado, inicio, 100) : sub(formatado, inicio, fim - inicio + 1);
  if (parte.isEmpty()) parte = QStringLiteral("1");
  bool ok = false;
  const long long p = parte.trimmed().toLongLong(&ok);
  n.proxima = ok ? p + 1 : 1;
  return n;
}

// Joins the parts with fixed separators, whatever the source title used: "123/1-2024" continues as
// "123-2/2024". This function needs its parcelas:: qualifier; the unqualified Numero calls that
// take the query and a column name are a different function.
QString Numero(const Numeracao& n, long long parcela) {
  QString s = n.prefixo + QChar('-') + QString::number(parcela);
  if (!n.sufixo.isEmpty()) s += QChar('/') + n.sufixo;
  return s;
}

// Rescales the shares to `total` cents so that they add up to it exactly. Every share but the last
// is rounded down and the last takes the rest: 3333, 3333 and 3334 scaled to 5000 give 1666, 1666
// and 1668. Sorting by key fixes which row absorbs the rounding, whatever order the query
// returned. When the shares sum to zero, the last one receives the whole total; an empty list
// stays empty.
std::vector<Cota> Escala(std::vector<Cota> cotas, int64_t total) {
  if (cotas.empty()) return cotas;
  std::sort(cotas.begin(), cotas.end(), [](const Cota& a, const Cota& b) { return a.chave < b.chave; });
  int64_t soma = 0;
  for (const Cota& c : cotas) soma += c.centavos;
  int64_t distribuido = 0;
  for (std::size_t i = 0; i + 1 < cotas.size(); ++i) {
    // The cast comes before the multiplication so that the product is formed in floating point and
    // cannot overflow int64_t.
    const long double parte = soma == 0 ? 0.0L : static_cast<long double>(cotas[i].centavos) * total / soma;
    cotas[i].centavos = static_cast<int64_t>(std::floor(parte));
    distribuido += cotas[i].centavos;
  }
  cotas.back().centavos = total - distribuido;
  return cotas;
}

}  // namespace parcelas

namespace {

// Rounds instead of truncating, because a decimal amount is rarely exact in binary: 19.99 * 100
// comes out just below 1999 and a plain cast would lose a cent.
int64_t Centavos(double v) { return static_cast<int64_t>(std::llround(v * 100.0)); }

// The form `f` owns the control while `pai` only hosts it, so a label inside pnlPrevisao still
// belongs to the form. The same split holds for Campo below.
TLabel* Rotulo(TForm* f, TWinControl* pai, const char* nome, const QString& texto, int x, int y) {
  auto* l = new TLabel(f);
  l->SetName(QString::fromLatin1(nome));
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetAutoSize(false);
  l->SetBounds(x, y, 84, 17);
  return l;
}

// Takes the control class as its template argument. The calls of the form Campo(t, "COLUMN")
// further down go to another function, which returns a field of the query.
template <class E>
E* Campo(TForm* f, TWinControl* pai, const char* nome, int x, int y, int w) {
  auto* e = new E(f);
  e->SetName(QString::fromLatin1(nome));
  e->SetParent(pai);
  e->SetBounds(x, y, w, 21);
  return e;
}

TRadioGroup* Grupo(TForm* f, const char* nome, const QString& titulo, const QStringList& itens, int x, int y, int w, int h) {
  auto* g = new TRadioGroup(f);
  g->SetName(QString::fromLatin1(nome));
  g->SetParent(f);
  g->SetCaption(titulo);
  g->SetBounds(x, y, w, h);
  for (const QString& i : itens) g->Items()->Add(i);
  return g;
}

// Columns an installment takes unchanged from its title; those the installation lacks are left out.
const char* const kCopiadas[] = {
    "CODIGO_EMPENHO", "CODIGO_FORNECEDOR", "MULTA", "MORA_DIARIA", "DESCONTO", "TIPO_DESCONTO", "DATA_DESCONTO",
    "SEQUENCIAL_ESPECIE_TITULO", "ABATIMENTO", "DESPESAS", "CODIGO_EMPRESA", "CODIGO_INDICE", "NUMERO_TITULO_BANCO",
    "CODIGO_OBJETO_CUSTO", "CODIGO_BANCO", "DESCONTO_DIARIO", "SEQUENCIAL_NOTA_ENTRADA", "JUROS_MULTA", "JUROS_MORA",
    "ID_CONTRATO", "VALOR_JUROS", "OBSERVACAO", "MODALIDADE_PAGAMENTO", "CAMPO_LIVRE", "CODIGO_AGENCIA_FORNECEDOR",
    "DIGITO_AGENCIA_FORNECEDOR", "CODIGO_BANCO_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR",
    "TIPO_DOCUMENTO", "FINALIDADE_DOC", "TIPO_CONTA", "INSTRUCAO", "CARTEIRA", "FATOR_VENCIMENTO", "DIGITO_CODIGO_BARRA",
    "NOSSO_NUMERO"};

// Builds the INSERT that clones the source title. The empty SELECT is opened only to learn which
// columns exist, and the same `lista` goes into the column list and the SELECT list, which keeps
// both in step. With :ORIGEM 'P' the issue date and local company come from the parameters,
// otherwise from the source row. A column that must differ per installment belongs in the fixed
// part, not in kCopiadas.
QString InsereParcela() {
  auto colunas = Consulta(QStringLiteral("SELECT * FROM TAVRO_FIN.TITULO_PAGAR WHERE 1 = 0"));
  colunas->Open();
  QString lista;
  for (const char* c : kCopiadas)
    if (colunas->FindField(QString::fromLatin1(c))) lista += QStringLiteral(", ") + QString::fromLatin1(c);
  return QStringLiteral(
             "INSERT INTO TAVRO_FIN.TITULO_PAGAR\n"
             "  (SEQUENCIAL_TITULO_PAGAR, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, NUMERO_TITULO, ORIGEM,\n"
             "   CODIGO_USUARIO, USUARIO_CRIACAO, CODIGO_EMPRESA_LOCAL") +
         lista +
         QStringLiteral(
             ")\n"
             "SELECT :NOVO, DECODE(:ORIGEM, 'P', :DATA_EMISSAO, DATA_EMISSAO), :VENCIMENTO, :VENCIMENTO, :VALOR, :NUMERO, :ORIGEM,\n"
             "   UID, USER, DECODE(:ORIGEM, 'P', :CODIGO_EMPRESA_LOCAL, CODIGO_EMPRESA_LOCAL)") +
         lista + QStringLiteral("\n  FROM TAVRO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL");
}

// Null until the browse form exists, so callers test the result before using it.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// Does not return: Abort leaves the calling handler too, so the code after a call to Erro can rely
// on the check having passed.
void Erro(const QString& texto, TWinControl* foco) {
  MessageDlg(texto, mtError, mbOK);
  if (foco && foco->CanFocus()) foco->SetFocus();
  Abort();
}

}  // namespace

TF_GerarParcelasContasPagar::TF_GerarParcelasContasPagar(TComponent* AOwner) : TF_Single_Form(AOwner) {
  SetName(QStringLiteral("F_GerarParcelasContasPagar"));
  SetCaption(QStringLiteral("Gerar Parcelas Contas Pagar"));
  SetBounds(0, 0, 480, 310);
  SetPosition(poScreenCenter);

  B_OK = new TSpeedButton(this);
  B_OK->SetName(QStringLiteral("B_OK"));
  B_OK->SetParent(ToolBar1);
  B_OK->SetCaption(QStringLiteral("&OK"));
  B_OK->SetHint(QStringLiteral("Grava e fecha a tela"));
  B_OK->SetShowHint(true);
  B_OK->SetFlat(true);
  B_OK->SetBounds(0, 0, 70, 26);
  ToolBar1->Arrange();

  const int topo = 50;
  Rotulo(this, this, "Label1", QStringLiteral("Parcelas"), 12, topo + 4);
  Edit1 = Campo<TEdit>(this, this, "Edit1", 80, topo, 60);
  Rotulo(this, this, "Label6", QStringLiteral("Valor Parcela"), 166, topo + 4);
  Label7 = Rotulo(this, this, "Label7", QString(), 260, topo + 4);
  Label7->SetAutoSize(false);
  Label7->SetBounds(260, topo + 4, 180, 17);

  // The order of the items is part of the logic: AdrockRadioGroup1Click and B_OKClick compare
  // ItemIndex with 0 for a fixed date, 1 for monthly steps and 2 for steps of a number of days.
  AdrockRadioGroup1 = Grupo(this, "AdrockRadioGroup1", QStringLiteral("Prazo"),
                            {QStringLiteral("Data Fixa"), QStringLiteral("Dia Fixo"), QStringLiteral("Projeção Dias")}, 12,
                            topo + 32, 160, 100);
  cxDateEdit1 = Campo<TMaskEdit>(this, this, "cxDateEdit1", 184, topo + 56, 90);
  // The "1" in the mask keeps the slashes in Text, which the date conversions need. A field left
  // blank therefore still holds the slashes, so it is checked by converting it and not by testing
  // for an empty text.
  cxDateEdit1->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
  edtDiaFixo = Campo<TEdit>(this, this, "edtDiaFixo", 184, topo + 81, 40);
  Edit2 = Campo<TEdit>(this, this, "Edit2", 184, topo + 106, 40);
  Edit2->SetText(QStringLiteral("30"));

  // Index 1 is the forecast; cxRadioGroup1Click and B_OKClick both test for it.
  cxRadioGroup1 = Grupo(this, "cxRadioGroup1", QStringLiteral("Origem"),
                        {QStringLiteral("Manter  Origem"), QStringLiteral("Previsão")}, 12, topo + 142, 160, 70);
  pnlPrevisao = new TPanel(this);
  pnlPrevisao->SetName(QStringLiteral("pnlPrevisao"));
  pnlPrevisao->SetParent(this);
  pnlPrevisao->SetCaption(QString());
  pnlPrevisao->SetBevelOuter(bvNone);
  pnlPrevisao->SetBounds(180, topo + 142, 284, 80);
  Rotulo(this, pnlPrevisao, "Label3", QStringLiteral("Local"), 4, 8)->SetWidth(52);
  EditEmpresaLocal = Campo<TEdit>(this, pnlPrevisao, "EditEmpresaLocal", 60, 4, 50);
  b_EmpresaLocal = new TSpeedButton(this);
  b_EmpresaLocal->SetName(QStringLiteral("b_EmpresaLocal"));
  b_EmpresaLocal->SetParent(pnlPrevisao);
  b_EmpresaLocal->SetBounds(112, 4, 23, 22);
  b_EmpresaLocal->SetSearchGlyph();
  lblEmpresaLocal = Rotulo(this, pnlPrevisao, "lblEmpresaLocal", QString(), 140, 8);
  lblEmpresaLocal->SetAutoSize(false);
  lblEmpresaLocal->SetBounds(140, 8, 140, 17);
  Rotulo(this, pnlPrevisao, "Label4", QStringLiteral("Emissão"), 4, 40)->SetWidth(54);
  cxDateEdit2 = Campo<TMaskEdit>(this, pnlPrevisao, "cxDateEdit2", 60, 36, 90);
  cxDateEdit2->SetEditMask(QStringLiteral("!99/99/9999;1;_"));

  B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
  AdrockRadioGroup1->OnClick = [this](TObject* s) { AdrockRadioGroup1Click(s); };
  cxRadioGroup1->OnClick = [this](TObject* s) { cxRadioGroup1Click(s); };
  Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
  EditEmpresaLocal->OnExit = [this](TObject* s) { EditEmpresaLocalExit(s); };
  EditEmpresaLocal->OnKeyDown = [this](TObject* s, Word& k, TShiftState) {
    if (k == VK_F3) b_EmpresaLocalClick(s);
  };
  b_EmpresaLocal->OnClick = [this](TObject* s) { b_EmpresaLocalClick(s); };
  DoCreate();
}

// Clears the previous run's result, so closing the dialog without generating leaves
// v_new_sequencial at 0. The panel is hidden explicitly and does not depend on SetItemIndex firing
// the click handler. The installment count set by b_parcelaClick is kept, only reformatted.
void TF_GerarParcelasContasPagar::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  bool ok = false;
  const double n = Edit1->Text().trimmed().toDouble(&ok);
  Edit1->SetText(FormatFloat(QStringLiteral("####"), ok ? n : 0));
  v_new_sequencial = 0;
  cxRadioGroup1->SetItemIndex(0);
  pnlPrevisao->SetVisible(false);
}

// Choosing the fixed date puts the title's original due date back and overwrites a date typed
// before. Mode 2 hides the date field but leaves its content, which B_OKClick still reads as the
// starting point.
void TF_GerarParcelasContasPagar::AdrockRadioGroup1Click(TObject*) {
  const int modo = AdrockRadioGroup1->ItemIndex();
  if (modo == 0) {
    TQuery* t = Titulo();
    if (t && t->Active()) cxDateEdit1->SetText(FormatDateTime(QStringLiteral("dd/mm/yyyy"),
                                                                t->FieldByName(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"))->AsDateTime()));
  }
  // The start date is the start of every mode; "Dia Fixo" keeps its day.
  cxDateEdit1->SetVisible(modo != 2);
  edtDiaFixo->SetVisible(false);
  Edit2->SetVisible(modo == 2);
}

// Switching to the forecast refills local company and issue date from the title each time, so
// earlier typing there is lost. A title without an issue date leaves the field blank, and
// B_OKClick then refuses to go on until one is entered.
void TF_GerarParcelasContasPagar::cxRadioGroup1Click(TObject*) {
  const bool previsao = cxRadioGroup1->ItemIndex() == 1;
  pnlPrevisao->SetVisible(previsao);
  TQuery* t = Titulo();
  if (!previsao || !t || !t->Active()) return;
  EditEmpresaLocal->SetText(Texto(t, "CODIGO_EMPRESA_LOCAL"));
  lblEmpresaLocal->SetCaption(Texto(t, "RAZAO_SOCIAL_LOCAL"));
  TField* emissao = Campo(t, "DATA_EMISSAO");
  cxDateEdit2->SetText(emissao && !emissao->IsNull() ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), emissao->AsDateTime())
                                                     : QString());
}

// Catches only a blank count; zero and negative counts are refused in B_OKClick.
void TF_GerarParcelasContasPagar::Edit1Exit(TObject*) {
  if (Edit1->Text().trimmed().isEmpty()) Erro(QStringLiteral("Digite a quantidade de parcelas !"), Edit1);
}

// Only refreshes the name shown beside the code. A blank code leaves the old name standing and is
// refused on OK when the forecast is chosen.
void TF_GerarParcelasContasPagar::EditEmpresaLocalExit(TObject*) {
  if (EditEmpresaLocal->Text().trimmed().isEmpty()) return;
  lblEmpresaLocal->SetCaption(BuscaValorCampo(QStringLiteral("TAVRO_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                              QStringLiteral("Codigo_Empresa"), QString(), EditEmpresaLocal->Text().trimmed())
                                  .AsString());
}

// An empty result from the search keeps the code already entered. After a choice the exit handler
// is called directly, since setting the text does not leave the field and the name would stay
// stale.
void TF_GerarParcelasContasPagar::b_EmpresaLocalClick(TObject*) {
  const Variant v = F_PesquisaGlobal2->Open(
      QStringLiteral("SELECT /*PRG #4044*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\"\n"
                     "  FROM tavro_fis.empresa\n"
                     " WHERE codigo_empresa in (select * from tavro.empresas_permitidas)"),
      1, 2, 1, pgWordSearch);
  if (v.IsNull() || v.AsString().isEmpty()) return;
  EditEmpresaLocal->SetText(v.AsString());
  EditEmpresaLocalExit(EditEmpresaLocal);
}

// Copies the cost rows of title `Origem` to installment `Parcela`, scaled so that they sum to
// `Total` to the cent. Nothing happens when the installment already has cost rows, which prevents
// doubling them, or when the source has none. Amounts are handled in whole cents and turned back
// into currency only when bound.
void TF_GerarParcelasContasPagar::GeraCustoParcela(int64_t Origem, int64_t Parcela, double Total) {
  auto ja = Consulta(QStringLiteral("SELECT COUNT(1) FROM TAVRO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"));
  ja->ParamByName(QStringLiteral("SEQUENCIAL")).SetValue(static_cast<double>(Parcela));
  ja->Open();
  if (ja->Fields()[0]->AsInteger() > 0) return;
  auto rows = Consulta(QStringLiteral(
      "SELECT ID_CUSTO_TITULO_PAGAR, VALOR FROM TAVRO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"));
  rows->ParamByName(QStringLiteral("SEQUENCIAL")).SetValue(static_cast<double>(Origem));
  rows->Open();
  std::vector<parcelas::Cota> cotas;
  for (; !rows->Eof(); rows->Next())
    cotas.push_back({static_cast<int64_t>(rows->Fields()[0]->AsFloat()), Centavos(rows->Fields()[1]->AsFloat())});
  auto ins = Consulta(QStringLiteral(
      "INSERT INTO TAVRO_FIN.CUSTO_TITULO_PAGAR\n"
      "  (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, VALOR, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO)\n"
      "SELECT TAVRO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :PARCELA, CODIGO_OBJETO_CUSTO, :VALOR, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO\n"
      "  FROM TAVRO_FIN.CUSTO_TITULO_PAGAR WHERE ID_CUSTO_TITULO_PAGAR = :CUSTO"));
  // Each pass copies one source row by its key and replaces only the value and the owning title,
  // so the remaining columns need no round trip through the program.
  for (const parcelas::Cota& c : parcelas::Escala(cotas, Centavos(Total))) {
    ins->ParamByName(QStringLiteral("PARCELA")).SetValue(static_cast<double>(Parcela));
    ins->ParamByName(QStringLiteral("VALOR")).SetValue(static_cast<double>(c.centavos) / 100.0);
    ins->ParamByName(QStringLiteral("CUSTO")).SetValue(static_cast<double>(c.chave));
    ins->ExecSQL();
  }
}

// Creates `quantidade` new titles in addition to the source, which is not itself changed by the
// inserts. Each carries the full value of the source title, not a fraction of it; only the last
// one may differ, to close an invoice.
void TF_GerarParcelasContasPagar::B_OKClick(TObject*) {
  TQuery* t = Titulo();
  TF_Titulo_Pagar_Detalhe* det = F_Titulo_Pagar_Detalhe;
  if (!t || !det) return;
  // StrToInt raises on text that is no number, so such input stops here, before the confirmation
  // is asked.
  const int quantidade = StrToInt(Edit1->Text().trimmed());
  if (MessageDlg(QStringLiteral("Confirma a criação das parcelas?"), mtConfirmation, mbYesNo) != mrYes) {
    if (Edit1->CanFocus()) Edit1->SetFocus();
    return;
  }
  // Nothing to generate is not a success.
  if (quantidade < 1) Erro(QStringLiteral("Digite a quantidade de parcelas !"), Edit1);
  // The INSERT and the cost check read the stored rows, so an edit still open in the form must be
  // saved first or the installments would copy the old values. This happens before the transaction
  // opens, so the rollbacks below do not cover it.
  if (det->AtivaOuDesativa && Campo(t, "DATA_BAIXA")->IsNull() && Editando(t)) det->Grava();

  const bool previsao = cxRadioGroup1->ItemIndex() == 1;
  if (previsao) {
    if (EditEmpresaLocal->Text().trimmed().isEmpty())
      Erro(QStringLiteral("É necessário informar a Empresa Local!  "), EditEmpresaLocal);
    TDateTime emissao;
    if (!TryStrToDate(cxDateEdit2->Text(), emissao)) Erro(QStringLiteral("É necessário informar data de Emissão!  "), cxDateEdit2);
  }
  // Aborts when the costs do not match the title's value; scaling such costs would spread the
  // mismatch to every installment.
  det->Verifica_Rateio();

  const int64_t origem = static_cast<int64_t>(Numero(t, "SEQUENCIAL_TITULO_PAGAR"));
  const double valor = Numero(t, "VALOR");
  const int modo = AdrockRadioGroup1->ItemIndex();
  const TDateTime inicio = StrToDate(cxDateEdit1->Text());
  // Edit2 is converted only in the mode that uses it, so its content cannot stop the other two.
  const int dias = modo == 2 ? StrToInt(Edit2->Text().trimmed()) : 0;
  const QString letraOrigem = previsao ? QStringLiteral("P") : Texto(t, "ORIGEM");

  auto fonte = Consulta(QStringLiteral(
      "SELECT NUMERO_TITULO, CODIGO_EMPRESA, SEQUENCIAL_ESPECIE_TITULO, CODIGO_FORNECEDOR, SEQUENCIAL_NOTA_ENTRADA,\n"
      "       DATA_EMISSAO, CODIGO_EMPRESA_LOCAL\n"
      "  FROM TAVRO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"));
  fonte->ParamByName(QStringLiteral("SEQUENCIAL")).SetValue(static_cast<double>(origem));
  fonte->Open();
  const parcelas::Numeracao numeracao = parcelas::LeNumero(fonte->Fields()[0]->AsString());

  auto data = Consulta(QStringLiteral("SELECT TO_CHAR(ADD_MONTHS(:INICIO, :MESES), 'DD/MM/YYYY') FROM DUAL"));
  auto chave = Consulta(QStringLiteral("SELECT TAVRO_FIN.SQ_TITULO_PAGAR.NEXTVAL FROM DUAL"));
  // Invoice total less the sum of all titles of that invoice. Run after the earlier inserts, it
  // counts them as well as the source title.
  auto resto = Consulta(QStringLiteral(
      "SELECT NVL(N.VALOR_TOTAL - SUM(NVL(T.VALOR, 0)), 0)\n"
      "  FROM TAVRO_FIN.TITULO_PAGAR T, TAVRO_MAT.NOTA_ENTRADA N\n"
      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND T.SEQUENCIAL_NOTA_ENTRADA = (SELECT S.SEQUENCIAL_NOTA_ENTRADA FROM TAVRO_FIN.TITULO_PAGAR S\n"
      "                                     WHERE S.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL)\n"
      " GROUP BY N.VALOR_TOTAL"));
  auto existe = Consulta(QStringLiteral(
      "SELECT COUNT(1) FROM TAVRO_FIN.TITULO_PAGAR\n"
      " WHERE NUMERO_TITULO = :NUMERO AND CODIGO_EMPRESA = :EMPRESA\n"
      "   AND SEQUENCIAL_ESPECIE_TITULO = :ESPECIE AND CODIGO_FORNECEDOR = :FORNECEDOR"));
  auto insere = Consulta(InsereParcela());

  // The whole run is one transaction: a stop stores none of its installments.
  TDatabase& db = insere->Database();
  // Only the code that opened the transaction ends it. When one is already active, commit and
  // rollback are left to whoever started it.
  const bool propria = !db.InTransaction();
  if (propria) db.StartTransaction();
  double ultimo = 0;
  try {
    for (int i = 1; i <= quantidade; ++i) {
      TDateTime vencimento = inicio;
      if (modo == 2) {
        // Counted from the start date and not from the previous installment: 01/03 with 30 days
        // gives 31/03, 30/04 and 30/05. Installment 1 is already one interval after the start.
        vencimento = inicio + double(i) * dias;
      } else if (modo == 1) {
        // Adding i months to the start, rather than one month to the previous date, keeps the day
        // from drifting: 31/01 gives the last day of February and then 31/03, where chaining
        // through a shortened day could not be relied on. In mode 0 neither branch runs and every
        // installment falls due on the start date.
        data->Close();
        data->ParamByName(QStringLiteral("INICIO")).SetAsDateTime(inicio);
        data->ParamByName(QStringLiteral("MESES")).SetAsInteger(i);
        data->Open();
        vencimento = StrToDate(data->Fields()[0]->AsString());
      }
      chave->Close();
      chave->Open();
      const double chaveNova = chave->Fields()[0]->AsFloat();

      double valorParcela = valor;
      // Lets the last installment absorb the cents missing from the invoice. With an invoice of
      // 1000.00 and a title of 333.33, two installments are 333.33 and 333.34. A remainder of zero
      // or less leaves the title's value in place, and forecasts or titles without an invoice skip
      // the step.
      if (!previsao && i == quantidade && !fonte->Fields()[4]->IsNull()) {
        resto->Close();
        resto->ParamByName(QStringLiteral("SEQUENCIAL")).SetValue(static_cast<double>(origem));
        resto->Open();
        if (!resto->Eof() && resto->Fields()[0]->AsFloat() > 0) {
          valorParcela = resto->Fields()[0]->AsFloat();
          Label7->SetCaption(FormatFloat(QStringLiteral("##,###,##0.00"), valorParcela));
        }
      }

      // The series was read once from the source, so i alone advances it: with proxima 2 the first
      // installment is number 2 and the third is number 4.
      v_numero_titulo = parcelas::Numero(numeracao, numeracao.proxima + i - 1);
      existe->Close();
      existe->ParamByName(QStringLiteral("NUMERO")).SetAsString(v_numero_titulo);
      existe->ParamByName(QStringLiteral("EMPRESA")).SetValue(fonte->Fields()[1]->AsFloat());
      existe->ParamByName(QStringLiteral("ESPECIE")).SetValue(fonte->Fields()[2]->AsFloat());
      existe->ParamByName(QStringLiteral("FORNECEDOR")).SetValue(fonte->Fields()[3]->AsFloat());
      existe->Open();
      if (existe->Fields()[0]->AsInteger() > 0) {
        // The rollback comes before the message so that a transaction opened here does not hold
        // its locks while the box waits for the user.
        if (propria) db.Rollback();
        v_new_sequencial = 0;
        MessageDlg(QStringLiteral("Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, "
                                  "espécie e empresa!"),
                   mtWarning, mbOK);
        return;
      }

      insere->ParamByName(QStringLiteral("NOVO")).SetValue(chaveNova);
      insere->ParamByName(QStringLiteral("ORIGEM")).SetAsString(letraOrigem);
      if (previsao) {
        insere->ParamByName(QStringLiteral("DATA_EMISSAO")).SetAsDateTime(StrToDate(cxDateEdit2->Text()));
        insere->ParamByName(QStringLiteral("CODIGO_EMPRESA_LOCAL")).SetValue(EditEmpresaLocal->Text().trimmed().toDouble());
      } else {
        // These values keep the source's date and company even when its own origin is already 'P',
        // the case in which the INSERT takes them from the parameters.
        insere->ParamByName(QStringLiteral("DATA_EMISSAO")).SetAsDateTime(fonte->Fields()[5]->AsDateTime());
        insere->ParamByName(QStringLiteral("CODIGO_EMPRESA_LOCAL")).SetValue(fonte->Fields()[6]->AsFloat());
      }
      insere->ParamByName(QStringLiteral("VENCIMENTO")).SetAsDateTime(vencimento);
      insere->ParamByName(QStringLiteral("VALOR")).SetValue(valorParcela);
      insere->ParamByName(QStringLiteral("NUMERO")).SetAsString(v_numero_titulo);
      insere->ParamByName(QStringLiteral("SEQUENCIAL")).SetValue(static_cast<double>(origem));
      insere->ExecSQL();
      GeraCustoParcela(origem, static_cast<int64_t>(chaveNova), valorParcela);
      ultimo = chaveNova;
    }
    if (propria) db.Commit();
  } catch (...) {
    // The InTransaction test avoids a rollback when the failure came after the transaction had
    // ended. The exception is passed on, so the caller learns that the run failed.
    if (propria && db.InTransaction()) db.Rollback();
    v_new_sequencial = 0;
    throw;
  }
  // Set only after the commit, so a nonzero value stands for installments that were really stored,
  // unless the transaction belongs to a caller.
  v_new_sequencial = ultimo;
  MessageDlg(QStringLiteral("Parcelas geradas com sucesso !"), mtInformation, mbOK);
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

// ---------------------------------------------------------------- the detail's side

void TF_Titulo_Pagar_Detalhe::Verifica_Rateio() {
  TQuery* t = Titulo();
  if (!AtivaOuDesativa || !t || !t->Active() || Numero(t, "VALOR") == 0) return;
  auto especie = Consulta(QStringLiteral(
      "SELECT NVL(OBRIGATORIO_RATEIO_CUSTO_PAGAR, 0) FROM TAVRO_FIN.ESPECIE_TITULO WHERE SEQUENCIAL_ESPECIE_TITULO = :ESPECIE"));
  especie->ParamByName(QStringLiteral("ESPECIE")).SetValue(Numero(t, "SEQUENCIAL_ESPECIE_TITULO"));
  especie->Open();
  if (especie->Eof() || especie->Fields()[0]->AsInteger() != 1) return;
  auto total = Consulta(QStringLiteral(
      "SELECT NVL(SUM(VALOR), 0) FROM TAVRO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"));
  total->ParamByName(QStringLiteral("SEQUENCIAL")).SetValue(Numero(t, "SEQUENCIAL_TITULO_PAGAR"));
  total->Open();
  const QString formato = QStringLiteral("##,###,###,##0.00");
  const QString rateio = FormatFloat(formato, total->Fields()[0]->AsFloat());
  const QString valor = FormatFloat(formato, Numero(t, "VALOR"));
  // Comparing the formatted texts compares at two decimals, so binary noise in the sum, such as
  // 0.1 + 0.2 against 0.3, is no mismatch.
  if (rateio == valor) return;
  if (F_GerarParcelasContasPagar) F_GerarParcelasContasPagar->v_new_sequencial = 0;
  if (!Editando(t)) t->Edit();
  MessageDlg(QStringLiteral("O total do rateio custo ( ") + rateio + QStringLiteral(" ) não confere com o ") + QChar('\n') +
                 QStringLiteral("valor do título ( ") + valor + QStringLiteral(" ) !"),
             mtError, mbOK);
  Abort();
}

// Needs an open title with a value. Costs are prepared and the title saved before the dialog
// opens, since the dialog works from stored rows.
void TF_Titulo_Pagar_Detalhe::b_parcelaClick(TObject*) {
  TQuery* t = Titulo();
  if (!t || !t->Active()) return;
  if (Campo(t, "VALOR")->IsNull()) {
    MessageDlg(QStringLiteral("Valor deve ser digitado !"), mtError, mbOK);
    if (DBEdit4->CanFocus()) DBEdit4->SetFocus();
    return;
  }
  GeraCustoTituloPagar();
  if (AtivaOuDesativa && Campo(t, "DATA_BAIXA")->IsNull() && Editando(t)) Grava();

  TF_GerarParcelasContasPagar& g = *F_GerarParcelasContasPagar;
  g.Edit1->SetText(QStringLiteral("1"));
  g.Label7->SetCaption(FormatFloat(QStringLiteral("##,###,##0.00"), Numero(t, "VALOR")));
  TField* original = Campo(t, "DATA_VENCIMENTO_ORIGINAL");
  g.cxDateEdit1->SetText(original->IsNull() ? QString()
                                            : FormatDateTime(QStringLiteral("dd/mm/yyyy"), original->AsDateTime()));
  g.AdrockRadioGroup1->SetItemIndex(2);
  // Called explicitly so that the visible fields match mode 2 whether or not SetItemIndex fires
  // the event.
  g.AdrockRadioGroup1Click(g.AdrockRadioGroup1);
  g.ShowModal();

  // Must be read before the query is closed below, because the fallback key comes from the title
  // that is still open.
  const double chave = g.v_new_sequencial != 0 ? g.v_new_sequencial : Numero(t, "SEQUENCIAL_TITULO_PAGAR");
  TF_Titulo_Pagar* browse = Browse(*this);
  if (browse) {
    TQuery& q = *browse->Q_TituloPagar;
    q.Close();
    // Restoring the main statement has to precede the parameters, since replacing the text
    // rebuilds the parameter list.
    if (!browse->GetSQLPrincipal().isEmpty()) q.SQL().SetText(browse->GetSQLPrincipal());
    q.ParamByName(QStringLiteral("CHAVE")).SetValue(chave);
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(0);
    q.ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
    for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(QString::fromLatin1(p)).SetAsString(QStringLiteral("S"));
    q.Open();
    q.Edit();
  }
  // The cost query follows the same key, so the costs shown belong to the title just reopened. An
  // empty statement is skipped because it could not be opened.
  if (!Q_Custo_Titulo_Pagar->SQL().Text().trimmed().isEmpty()) {
    Q_Custo_Titulo_Pagar->Close();
    if (TParam* p = Q_Custo_Titulo_Pagar->Params().FindParam(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))) p->SetValue(chave);
    Q_Custo_Titulo_Pagar->Open();
  }
  PageControl1->SetActivePage(TabSheet1);
  if (DBDateEdit2->Enabled() && DBDateEdit2->CanFocus()) DBDateEdit2->SetFocus();
  // Set whenever the dialog has been shown and closed, even if no installment was generated.
  gerou_parcela = 1;
}
