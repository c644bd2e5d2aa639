// The header fields of the payable detail: the searches, the checks on leaving each code, the
// number as stored, the charges and discounts and the net value they give.
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"

#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <cmath>

using namespace tpdetalhe;

namespace {

// The title dataset belongs to the list form, not to this detail. Without that form the result is
// null, and the handlers below use it without a null test, so they count on the list form being
// alive.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// Abort raises the silent exception, so this does not return: what follows the call in the handler
// is skipped once the message is closed.
void Recusa(const QString& texto, TMsgDlgType tipo) {
  MessageDlg(texto, tipo, mbOK);
  Abort();
}

void Foca(TWinControl* c) {
  if (c && c->CanFocus() && !c->Focused()) c->SetFocus();
}

// Cents, halves away from zero, without the binary error of the products.
double Centavos(double v) { return std::round(v * 100.0 + (v >= 0 ? 1e-7 : -1e-7)) / 100.0; }

// Needed where a value is spliced into statement text instead of bound. An inner quote is doubled:
// D'AVILA becomes 'D''AVILA'.
QString Aspas(const QString& s) {
  QString t = s;
  t.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The statement that takes this condition must name ESPECIE_TITULO as E. The search and
// DBEdit15Exit share it, so the list offers only what the exit accepts.
QString CondicaoEspecieDoUsuario() {
  return QStringLiteral(
             "EXISTS (SELECT 1 FROM TAVRO_FIN.ESPECIE_TITULO_USUARIO EU WHERE EU.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO "
             "AND EU.USUARIO = %1)")
      .arg(Aspas(UsuarioBanco().trimmed().toUpper()));
}

const QString kEmpresas = QStringLiteral(
    "SELECT /*PRG #4044*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\"\n"
    "  FROM tavro_fis.empresa\n"
    " WHERE codigo_empresa in (select * from tavro.empresas_permitidas)");

// The search form is shared, so its statement, result column and word mode are set on each call
// and nothing stays from the search before. The column counts from 1: the callers pass 2 for a
// code listed second.
Variant Pesquisa(const QString& sql, int campo, bool palavra) {
  F_PesquisaGlobal->Query->SQL().SetText(sql);
  F_PesquisaGlobal->ResultField = campo;
  F_PesquisaGlobal->WordSearch = palavra;
  return F_PesquisaGlobal->Open();
}

}  // namespace

// ---------------------------------------------------------------- searches

namespace {
// A chosen value goes into the field and the edit's own exit runs.
void Escolhido(TDBEdit* edit, const Variant& v) {
  // A null result means nothing was chosen; the title is then neither changed nor put in edit.
  if (VarIsNull(v)) return;
  TQuery* t = Titulo();
  // The field can be written only in edit or insert, and several of the exits do nothing outside
  // those states.
  if (!Editando(t)) t->Edit();
  t->FieldByName(edit->DataField())->SetValue(v);
  // Writing the field from code does not leave the control, so the exit is called by hand. It
  // comes after the write because the exits read the code from the dataset.
  if (edit->OnExit) edit->OnExit(edit);
}
}  // namespace

// The code is the first column of kEmpresas, hence the leading 1; the supplier search lists the
// name first and passes 2.
void TF_Titulo_Pagar_Detalhe::b_EmpresaClick(TObject*) {
  Foca(DBEdit20);
  Escolhido(DBEdit20, F_PesquisaGlobal5->Open(kEmpresas, 1, 2, 1, pgWordSearch, {}));
}

void TF_Titulo_Pagar_Detalhe::B_LocalClick(TObject*) {
  Foca(DBEdit13);
  Escolhido(DBEdit13, F_PesquisaGlobal5->Open(kEmpresas, 1, 2, 1, pgWordSearch, {}));
}

// The list requires an entity and status 'A', yet DBEdit2Exit still runs on the choice and can
// refuse it for an inactive entity or a blocked supplier.
void TF_Titulo_Pagar_Detalhe::b_FornecedorClick(TObject*) {
  Foca(DBEdit2);
  Escolhido(DBEdit2, F_PesquisaGlobal5->Open(
                         QStringLiteral("SELECT /*PRG #4044*/ F.razao_social \"Nome\", F.codigo_fornecedor \"Código\", "
                                        "F.cgc \"CNPJ\", F.nome_fantasia \"Nome Fantasia\"\n"
                                        "  FROM TAVRO_MAT.Fornecedor F, tavro_ven.v_entidade e\n"
                                        " WHERE F.id_entidade = e.id_entidade\n"
                                        "   AND F.situacao = 'A'"),
                         2, 1, 1, pgWordSearch, {}));
}

void TF_Titulo_Pagar_Detalhe::B_EspecieClick(TObject*) {
  Foca(DBEdit15);
  Escolhido(DBEdit15, Pesquisa(QStringLiteral("SELECT /*PRG #4044*/ E.descricao \"Descrição\", E.Codigo_especie \"Código\"\n"
                                              "  FROM TAVRO_FIN.ESPECIE_TITULO E\n"
                                              " WHERE ") +
                                   CondicaoEspecieDoUsuario() + QStringLiteral("\n ORDER BY E.descricao"),
                               2, false));
}

// The true goes with the :wordsearch placeholder in this statement; the species and currency
// searches have no placeholder and pass false.
void TF_Titulo_Pagar_Detalhe::b_BancoClick(TObject*) {
  Foca(DBEdit10);
  Escolhido(DBEdit10, Pesquisa(QStringLiteral("SELECT /*PRG #4044*/ Nome \"Banco\", Codigo_Banco \"Código\"\n"
                                              "  FROM TAVRO_FIN.Banco\n"
                                              " WHERE nome like :wordsearch"),
                               2, true));
}

void TF_Titulo_Pagar_Detalhe::b_indiceClick(TObject*) {
  Foca(DBEdit4);
  Escolhido(DBEdit4, Pesquisa(QStringLiteral("SELECT /*PRG #4044*/ descricao \"Descricao\", codigo_indice \"Código\"\n"
                                             "  FROM TAVRO_FIN.Indice"),
                              2, false));
}

// ---------------------------------------------------------------- exits

void TF_Titulo_Pagar_Detalhe::VerificaEmpresaPermitida(const Variant& CodigoEmpresa, TWinControl* Controle) {
  // A row in empresas_permitidas is the whole permission, the same table that filters the company
  // searches, so a typed code meets the same rule as a chosen one.
  auto q = Consulta(QStringLiteral("select * from tavro.empresas_permitidas where codigo_empresa = :codigo_empresa"));
  q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(CodigoEmpresa);
  q->Open();
  if (!q->IsEmpty()) return;
  // The focus moves before the throw, since nothing after it runs. No dialog is shown here: the
  // text travels in the exception.
  Foca(Controle);
  throw Exception(QStringLiteral("Empresa não permitida!"));
}

namespace {
QString RazaoSocial(const Variant& codigo) {
  return VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                  QStringLiteral("Codigo_Empresa"), {}, codigo));
}
}  // namespace

void TF_Titulo_Pagar_Detalhe::DBEdit20Exit(TObject*) {
  TQuery* t = Titulo();
  if (DBEdit20->Text().trimmed().isEmpty() || !Editando(t)) return;
  const Variant codigo = Campo(t, "CODIGO_EMPRESA")->Value();
  // The check comes first: when it throws, neither the default collection place nor the company
  // name is touched. An empty code has already returned above and is not refused here.
  VerificaEmpresaPermitida(codigo, DBEdit20);
  LocalCobrancaPadrao();
  Campo(t, "RAZAO_SOCIAL_EMPRESA")->SetAsString(RazaoSocial(codigo));
}

void TF_Titulo_Pagar_Detalhe::DBEdit13Exit(TObject*) {
  TQuery* t = Titulo();
  if (DBEdit13->Text().trimmed().isEmpty() || !Editando(t)) return;
  const Variant codigo = Campo(t, "CODIGO_EMPRESA_LOCAL")->Value();
  VerificaEmpresaPermitida(codigo, DBEdit13);
  Campo(t, "RAZAO_SOCIAL_LOCAL")->SetAsString(RazaoSocial(codigo));
}

void TF_Titulo_Pagar_Detalhe::DBEdit15Exit(TObject*) {
  TQuery* t = Titulo();
  QString descricao;
  // An empty description is the one sign of refusal, so an empty code ends in the same message as
  // a code not granted to the user. The alias E in the table name serves the shared condition.
  if (!DBEdit15->Text().trimmed().isEmpty() && Editando(t))
    descricao = VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIN.ESPECIE_TITULO E"), QStringLiteral("E.Descricao"),
                                         QStringLiteral("E.Codigo_Especie"), CondicaoEspecieDoUsuario(),
                                         Campo(t, "CODIGO_ESPECIE")->Value()));
  if (descricao.isEmpty()) {
    MessageDlg(QStringLiteral("Espécie de título não permitida para o usuário! Por favor, verifique!"), mtInformation, mbOK);
    DBEdit15->SetText({});
    // The refusal is also reached with the title out of edit, when its fields cannot be written.
    if (Editando(t)) {
      Campo(t, "CODIGO_ESPECIE")->Clear();
      Campo(t, "DESCRICAO_ESPECIE_TITULO")->Clear();
    }
    Abort();
  }
  Campo(t, "DESCRICAO_ESPECIE_TITULO")->SetAsString(descricao);
}

void TF_Titulo_Pagar_Detalhe::DBEdit2Exit(TObject*) {
  TQuery* t = Titulo();
  if (DBEdit2->Text().trimmed().isEmpty() || !Editando(t)) return;
  // In the WHERE clause situacao is the table's column, because Oracle does not see select aliases
  // there. The column read back as "situacao" is the function's result, which is how a row with
  // stored status 'A' can still come back as "B".
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG #4044*/ codigo_fornecedor, razao_social, cgc, "
      "       TAVRO_MAT.SITUACAO_FORNECEDOR(codigo_fornecedor) situacao, tipo_pessoa, id_entidade "
      "  FROM tavro_mat.fornecedor "
      " WHERE codigo_fornecedor = :codigo_fornecedor and situacao = 'A' "));
  q->ParamByName(QStringLiteral("codigo_fornecedor")).SetValue(Campo(t, "CODIGO_FORNECEDOR")->Value());
  q->Open();
  // An unknown or inactive code only loses its name: no message, no abort, and the typed code
  // stays.
  if (q->IsEmpty()) {
    Campo(t, "RAZAO_SOCIAL_FORNECEDOR")->Clear();
    return;
  }
  Campo(t, "RAZAO_SOCIAL_FORNECEDOR")->SetValue(Campo(q.get(), "razao_social")->Value());
  Campo(t, "CGC_FORNECEDOR")->SetValue(Campo(q.get(), "cgc")->Value());
  if (TField* f = Campo(t, "TIPO_PESSOA_FORNECEDOR")) f->SetValue(Campo(q.get(), "tipo_pessoa")->Value());
  const TField* entidade = Campo(q.get(), "id_entidade");
  // The name and CNPJ are already in the title when this or the next check refuses, so the user
  // sees which supplier was meant. A supplier without an entity skips this check.
  if (!entidade->IsNull() && EntidadeAtiva(entidade->AsFloat()) == 0)
    Recusa(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "),
           mtError);
  if (Campo(q.get(), "situacao")->AsString() == QLatin1String("B")) {
    Application->MessageBox(QStringLiteral("Não é possível realizar esta operação com um fornecedor bloqueado"),
               QStringLiteral("Fornecedor bloqueado"), MB_ICONWARNING | MB_OK);
    Abort();  // the focus stays in the supplier's code
  }
}

void TF_Titulo_Pagar_Detalhe::DBEdit10Exit(TObject*) {
  TQuery* t = Titulo();
  if (DBEdit10->Text().trimmed().isEmpty() || !Editando(t)) return;
  if (TField* f = Campo(t, "NOME_BANCO"))
    f->SetAsString(VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIN.Banco"), QStringLiteral("Nome"),
                                            QStringLiteral("Codigo_Banco"), {}, Campo(t, "CODIGO_BANCO")->Value())));
}

void TF_Titulo_Pagar_Detalhe::DBEdit4Exit(TObject*) {
  TQuery* t = Titulo();
  bool invalida = false;
  if (Editando(t)) {
    if (!DBEdit4->Text().trimmed().isEmpty()) {
      Campo(t, "DESCRICAO_INDICE")->SetAsString(VarToStr(BuscaValorCampo(
          QStringLiteral("TAVRO_FIN.indice"), QStringLiteral("Descricao"), QStringLiteral("Codigo_indice"), {},
          Campo(t, "CODIGO_INDICE")->Value())));
    } else {
      MessageDlg(QStringLiteral("Moeda Inválida"), mtWarning, mbOK);
      invalida = true;
    }
    // The charge fields take the number format of VALOR, so they show the same decimals as the
    // title's value.
    const QString formato = Campo(t, "VALOR")->DisplayFormat();
    for (const char* n : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"}) Campo(t, n)->SetDisplayFormat(formato);
  }
  const TField* indice = Campo(t, "CODIGO_INDICE");
  const QString nacional = ConfiguracaoTexto("MOEDA_NACIONAL"), estrangeira = ConfiguracaoTexto("MOEDA_ESTRANGEIRA1");
  // A daily quote is shown only for an index that is neither the national currency nor the first
  // foreign one; no index means no quote.
  const bool cotada = !indice->IsNull() && indice->AsString() != nacional && indice->AsString() != estrangeira;
  if (cotada) {
    // The database builds the whole text, date and quote together; FM9990D000 fixes three
    // decimals, so 5.1 appears as 5 followed by the separator and 100.
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG #4044*/ trunc(sysdate) || ' - ' || TO_CHAR(tavro_fin.valor_indice(:codigo_indice,TRUNC(SYSDATE)),'FM9990D000') "
        "Cotacao_Dia From dual"));
    q->ParamByName(QStringLiteral("codigo_indice")).SetValue(indice->Value());
    q->Open();
    if (TField* f = Campo(t, "COTACAO_DIA"); f && Editando(t)) f->SetAsString(q->Fields()[0]->AsString());
  }
  Label45->SetVisible(cotada);
  DBText28->SetVisible(cotada);
  AjustaFechamentoCambio();
  // This test is wider than cotada: the first foreign currency shows no quote, yet it does get the
  // foreign currency panels.
  if (indice->AsString() != nacional) {
    MostraPaineisMoeda(true);
    lbMoedaEstrangeira->SetCaption(CifraIndice(indice->AsFloat()));
  } else {
    MostraPaineisMoeda(false);
  }
  // An empty currency keeps the focus here once the rest has run.
  if (invalida) Abort();
}

// Each character is replaced by one character or kept, so the length does not change: "Nº 12É"
// becomes "N. 12E". Letters outside the table, such as Ç, pass through.
QString TF_Titulo_Pagar_Detalhe::NormalizaNumero(const QString& Texto) {
  static const struct {
    const char* de;
    char para;
  } kTrocas[] = {{"$@^`~ª´º", '.'}, {"ÀÁÂÃÄ", 'A'}, {"ÈÉÊË", 'E'}, {"ÌÍÎÏ", 'I'}, {"ÒÓÔÕÖ", 'O'}, {"ÙÚÛÜ", 'U'},
                 {"àáâãä", 'a'},    {"èéêë", 'e'},  {"ìíîï", 'i'}, {"òóôõö", 'o'}, {"ùúûü", 'u'}};
  QString out;
  out.reserve(Texto.size());
  for (const QChar c : Texto) {
    QChar troca = c;
    for (const auto& t : kTrocas)
      if (QString::fromUtf8(t.de).contains(c)) troca = QLatin1Char(t.para);
    out += troca;
  }
  return out;
}

void TF_Titulo_Pagar_Detalhe::DBEdit1Exit(TObject*) {
  TQuery* t = Titulo();
  const QString numero = NormalizaNumero(DBEdit1->Text());
  if (!Editando(t)) return;
  // The write happens only on a difference, so passing through the field with the same number does
  // not touch the record.
  if (numero != Campo(t, "NUMERO_TITULO")->AsString()) Campo(t, "NUMERO_TITULO")->SetAsString(numero);
}

void TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit(TObject*) {
  TQuery* t = Titulo();
  // The initial due date serves as a default for the due date, so one already filled in, or one
  // the user cannot reach, is left alone.
  if (!DBDateEdit3->CanFocus() || !Editando(t) || !Campo(t, "DATA_VENCIMENTO")->IsNull()) return;
  DBDateEdit3->SetText(DBDateEdit2->Text());
  // An empty date mask still returns its slashes and spaces, so both forms of empty text are ruled
  // out before the copy.
  if (DBDateEdit3->Text() != QLatin1String("  /  /    ") && !DBDateEdit3->Text().trimmed().isEmpty())
    Campo(t, "DATA_VENCIMENTO")->SetValue(Campo(t, "DATA_VENCIMENTO_ORIGINAL")->Value());
}

namespace {
bool VazioData(const QString& texto) {
  QString s = texto;
  s.remove(QLatin1Char('/')).remove(QLatin1Char(' '));
  return s.isEmpty();
}
}  // namespace

void TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit(TObject*) {
  TQuery* t = Titulo();
  if (Campo(t, "DATA_VENCIMENTO")->IsNull()) {
    MessageDlg(QStringLiteral("Atenção! Informe a data de vencimento! "), mtInformation, mbOK);
    Abort();  // the focus stays in the due date
  }
  if (!VazioData(DBDateEdit4->Text()) && !Campo(t, "DATA_DESCONTO")->IsNull() &&
      Campo(t, "DATA_VENCIMENTO")->AsDateTime() < Campo(t, "DATA_DESCONTO")->AsDateTime())
    LimiteDesconto(DBDateEdit3);
}

// Keeps the discount limit on or before the due date, compared by whole days: due on the 10th, a
// limit of the 10th stays and one of the 12th is cleared. It does not abort; it sends the user
// back to the limit.
void TF_Titulo_Pagar_Detalhe::LimiteDesconto(TObject* Sender) {
  TQuery* t = Titulo();
  const TField* vencimento = Campo(t, "DATA_VENCIMENTO");
  const TField* limite = Campo(t, "DATA_DESCONTO");
  if (!vencimento->IsNull() && !limite->IsNull() && Trunc(vencimento->AsDateTime()) < Trunc(limite->AsDateTime())) {
    MessageDlg(QStringLiteral("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!"),
               mtInformation, mbOK);
    if (Editando(t)) Campo(t, "DATA_DESCONTO")->Clear();
    DBDateEdit4->SetText({});
    Foca(DBDateEdit4);
  }
  // DBDateEdit3Exit passes the due date as sender and so gets the check without a recalculation.
  if (Sender == DBEdit8 || Sender == DBDateEdit4) Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::dbMultaPercExit(TObject*) {
  TQuery* t = Titulo();
  // The rate is a percentage of the title's value: 2 on 150.25 gives 3.005, stored as 3.01. With
  // no rate, a fine typed as an amount is kept.
  if (Numero(t, "JUROS_MULTA") > 0 && Editando(t))
    Campo(t, "MULTA")->SetAsFloat(Centavos(Numero(t, "JUROS_MULTA") * Numero(t, "VALOR") / 100.0));
  Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::dbMoraPercExit(TObject*) {
  TQuery* t = Titulo();
  if (!Editando(t)) return;
  if (Numero(t, "JUROS_MORA") > 0)
    Campo(t, "MORA_DIARIA")->SetAsFloat(Centavos(Numero(t, "JUROS_MORA") * Numero(t, "VALOR") / 100.0));
  // Daily interest and a fixed interest amount exclude each other, and the one left last wins:
  // here the fixed amount goes, in DBEdit12Exit the daily one.
  if (Numero(t, "MORA_DIARIA") != 0 && Numero(t, "VALOR_JUROS") != 0) Campo(t, "VALOR_JUROS")->SetAsFloat(0);
  Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit12Exit(TObject*) {
  TQuery* t = Titulo();
  if (!Editando(t)) return;
  if (Numero(t, "VALOR_JUROS") != 0 && Numero(t, "MORA_DIARIA") != 0) {
    Campo(t, "MORA_DIARIA")->SetAsFloat(0);
    // The rate goes too, otherwise the next dbMoraPercExit would work the daily amount out again
    // from it.
    Campo(t, "JUROS_MORA")->SetAsFloat(0);
  }
  Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit9Exit(TObject*) { Calcula_Valor_Liquido(); }

void TF_Titulo_Pagar_Detalhe::DBEdit16Exit(TObject*) {
  TQuery* t = Titulo();
  if (!Editando(t)) return;
  // A daily discount replaces the fixed one and takes the limit date with it, since that date
  // governs only the fixed discount. AdrockDBCalcEdit4Exit does the reverse.
  if (Numero(t, "DESCONTO_DIARIO") > 0 && Numero(t, "DESCONTO") > 0) {
    Campo(t, "DESCONTO")->SetAsFloat(0);
    Campo(t, "DATA_DESCONTO")->Clear();
  }
  Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::AdrockDBCalcEdit4Exit(TObject*) {
  TQuery* t = Titulo();
  if (!Editando(t)) return;
  if (Numero(t, "DESCONTO") != 0) {
    // The limit date and the discount type are open only while there is a discount. They are
    // enabled before Foca, which passes over a control that cannot take the focus.
    DBDateEdit4->SetEnabled(true);
    Liga(DBComboBox1, true);
    if (Numero(t, "DESCONTO_DIARIO") != 0) Campo(t, "DESCONTO_DIARIO")->SetAsFloat(0);
    Calcula_Valor_Liquido();
    Foca(DBComboBox1);
  } else {
    Campo(t, "DATA_DESCONTO")->Clear();
    DBDateEdit4->SetEnabled(false);
    Liga(DBComboBox1, false, clMenu);
    Calcula_Valor_Liquido();
    Foca(DBEdit16);
  }
}

// ---------------------------------------------------------------- net value

void TF_Titulo_Pagar_Detalhe::Calcula_Valor_Liquido() {
  TQuery* t = Titulo();
  Q_ValorAtualizado->Close();
  Q_ValorAtualizado->ParamByName(QStringLiteral("sequencial_titulo_pagar"))
      .SetValue(Campo(t, "SEQUENCIAL_TITULO_PAGAR")->Value());
  Q_ValorAtualizado->Open();
  // Outside edit only the query is refreshed; the two values are written only while the title can
  // be changed.
  if (!Editando(t)) return;
  Campo(t, "VALOR_ATUALIZADO")->SetValue(Q_ValorAtualizado->IsEmpty() ? Null() : Q_ValorAtualizado->Fields()[0]->Value());
  Campo(t, "VALOR_LIQUIDO")->SetAsFloat(ValorLiquidoCalculado());
}

double TF_Titulo_Pagar_Detalhe::ValorLiquidoCalculado() {
  TQuery* t = Titulo();
  // A settled title has nothing left to pay.
  if (!Campo(t, "DATA_BAIXA")->IsNull()) return 0;
  const double hoje = Date();
  const double valor = Numero(t, "VALOR"), abatimento = Numero(t, "ABATIMENTO");
  double base = valor;
  if (abatimento > 0) base -= abatimento;
  const TField* original = Campo(t, "DATA_VENCIMENTO_ORIGINAL");
  // Without an initial due date there is nothing overdue: no fine and no interest.
  const bool semVencimento = original->IsNull();
  double referencia = semVencimento ? 0 : Trunc(original->AsDateTime());
  // DayOfWeek counts from Sunday as 1, so this acts on Mondays only. Due Saturday the 6th, on
  // Monday the 8th: referencia becomes the 8th and nothing is overdue. On Tuesday the 9th it stays
  // the 6th and interest covers three days.
  if (!semVencimento && DayOfWeek(hoje) == 2) {
    if (DayOfWeek(referencia) == 7) referencia += 2;
    else if (DayOfWeek(referencia) == 1) referencia += 1;
  }
  const bool vencido = !semVencimento && hoje > referencia;
  const double multa = vencido && Numero(t, "MULTA") > 0 ? Numero(t, "MULTA") : 0;
  // The fine is charged once, the interest per day: 3 days late at 2.50 a day give 7.50.
  const double mora = vencido && Numero(t, "MORA_DIARIA") > 0 ? (hoje - referencia) * Numero(t, "MORA_DIARIA") : 0;
  const double juros = Numero(t, "VALOR_JUROS") > 0 ? Numero(t, "VALOR_JUROS") : 0;
  const TField* limite = Campo(t, "DATA_DESCONTO");
  double desconto = 0;
  // The limit day itself still earns the discount. A percentage is taken on the full value, not on
  // the reduced base: 5% of 1000 is 50 even with an abatement of 100.
  if (!limite->IsNull() && Trunc(limite->AsDateTime()) >= hoje && Numero(t, "DESCONTO") > 0)
    desconto = Texto(t, "DESC_TIPO_DESCONTO") != QLatin1String("%") ? Numero(t, "DESCONTO")
                                                                    : Numero(t, "DESCONTO") / 100.0 * valor;
  double diario = 0;
  // Days in advance count from the initial due date without the weekend shift: 10 days early at
  // 1.00 a day take off 10.
  if (!semVencimento && Trunc(original->AsDateTime()) > hoje && Numero(t, "DESCONTO_DIARIO") > 0)
    diario = Numero(t, "DESCONTO_DIARIO") * (Trunc(original->AsDateTime()) - hoje);
  double total = base + multa + mora + juros;
  // Without an abatement both discounts come off: 1000 - 50 - 10 = 940. With one of 100 only one
  // does, the fixed discount first: 900 - 50 = 850.
  if (abatimento <= 0) total = total - desconto - diario;
  else total = desconto > 0 ? total - desconto : total - diario;
  return Centavos(total + Numero(t, "TAXA_BOLETO"));
}
