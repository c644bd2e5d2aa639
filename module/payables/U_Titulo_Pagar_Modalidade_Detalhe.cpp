// The payable detail's side of the payment-modality rows: the rows' statements, what opening
// them does to the title's portfolio value, a new row's defaults, the checks before a row is
// stored and the tab's buttons.
#include <QStringList>

#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_Satelites.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

using namespace tpdetalhe;

namespace {

// Null when the browse form is not there. AfterOpen and AbreModalidades test for it; the insert
// and post handlers count on the title being present.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// Stored columns the query takes from the row as they are; the favoured party's bank data,
// person type and PIX key come with their supplier fallbacks ahead of them.
const char* const kDiretas[] = {
    "ID_TITULO_PAGAR_MODALIDADE", "SEQUENCIAL_TITULO_PAGAR", "VALOR", "CODIGO_INDICE", "CODIGO_EMPRESA_LOCAL",
    "CODIGO_BANCO_MODALIDADE", "MODALIDADE_PAGAMENTO", "DESCRICAO_MODALIDADE", "CODIGO_COMPENSACAO", "FINALIDADE_DOC",
    "FINALIDADE_TED", "COMP_TIPO_SERVICO", "INDICATIVO_FORMA_PAGAMENTO", "TIPO_DOCUMENTO", "CAMPO_LIVRE", "INSTRUCAO",
    "HORA_CONSULTA_SALDO", "TIPO_CONTA", "CODIGO_FILIAL", "RAZAO_SOCIAL_FAVORECIDO", "CNPJ_CPF_FAVORECIDO",
    "PIX_QRCODE", "RAZAO_SOCIAL_PAGADOR", "TIPO_PESSOA_PAGADOR", "CNPJ_CPF_PAGADOR", "RAZAO_SOCIAL_SACADOR",
    "TIPO_PESSOA_SACADOR", "CNPJ_CPF_SACADOR", "ID_TIPO_CODBAR", "CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BOLETO",
    "CODIGO_BANCO", "MOEDA", "DIGITO_CODIGO_BARRA", "FATOR_VENCIMENTO", "VALOR_DOCUMENTO", "NOSSO_NUMERO", "CARTEIRA",
    "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO", "CODIGO_RASTREAMENTO", "RECONHECIMENTO_DIVIDA",
    "CODIGO_MOTIVO_ALEGACAO", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE", "CODIGO_RECEITA_TRIBUTO",
    "NUMERO_REFERENCIA_TRIBUTO", "CODIGO_DIVIDA_ATIVA", "INSCRICAO_ESTADUAL", "NUMERO_PARCELA_NOTIFICACAO",
    "EXERCICIO", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_OUTRAS_ENTIDADES", "VALOR_HONORARIO",
    "ID_PARAMETRO_PAGAMENTO_INSS", "RENAVAM", "NOVO_RENAVAM", "PLACA", "UNIDADE_FEDERATIVA", "CODIGO_MUNICIPIO",
    "PAGAMENTO_FGTS", "ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL"};

// A value the row lacks is sought in the supplier, then in the supplier entity's first active
// account. A null conta ends the search at the supplier.
struct Recaida {
  const char* coluna;
  const char* fornecedor;  // column of TAVRO_MAT.FORNECEDOR
  const char* conta;       // column of the entity's first active account, or null
};
const Recaida kRecaidas[] = {{"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO", "CODIGO_BANCO"},
                             {"CODIGO_AGENCIA_FORNECEDOR", "CODIGO_AGENCIA", "AGENCIA"},
                             {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA", "DIGITO_AGENCIA"},
                             {"CONTA_CORRENTE_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "CONTA"},
                             {"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_CORRENTE", "DIGITO_CONTA"},
                             {"TIPO_PESSOA_FAVORECIDO", "TIPO_PESSOA", nullptr},
                             {"TIPO_CHAVE", "TIPO_CHAVE", nullptr},
                             {"CHAVE_PIX", "CHAVE_PIX", nullptr}};

// Columns written by both INSERT and UPDATE. The fallback columns are among them, and the query
// returns the fallback under the column's own name, so saving a row also stores the bank data it
// had taken from the supplier.
QStringList Gravadas() {
  QStringList c;
  for (const char* d : kDiretas) c << QString::fromLatin1(d);
  for (const Recaida& r : kRecaidas) c << QString::fromLatin1(r.coluna);
  return c;
}

// Assembles the SELECT from the two column tables, so a stored column added there reaches the
// query, the INSERT and the UPDATE together. The three totals are subqueries over the whole title,
// hence the same in each row.
QString SqlModalidades() {
  QString s = QStringLiteral("SELECT /*PRG #4044*/\n");
  for (const Recaida& r : kRecaidas) {
    // TO_CHAR brings the sources to one type for NVL, so these columns arrive as text.
    // CODIGO_AGENCIA_FORNECEDOR, for instance, takes M.CODIGO_AGENCIA_FORNECEDOR, then
    // F.CODIGO_AGENCIA, then AGENCIA of the active account with the lowest key.
    s += QStringLiteral("       NVL(TO_CHAR(M.%1), NVL(TO_CHAR(F.%2), ").arg(QLatin1String(r.coluna), QLatin1String(r.fornecedor));
    if (r.conta)
      s += QStringLiteral(
               "(SELECT TO_CHAR(C.%1) FROM TAVRO_FIN.CONTA_CORRENTE_ENTIDADE C WHERE C.ID_CONTA_CORRENTE_ENTIDADE = "
               "(SELECT MIN(C2.ID_CONTA_CORRENTE_ENTIDADE) FROM TAVRO_FIN.CONTA_CORRENTE_ENTIDADE C2 "
               "WHERE C2.ID_ENTIDADE = F.ID_ENTIDADE AND C2.ATIVA = 1))")
               .arg(QLatin1String(r.conta));
    else
      s += QStringLiteral("NULL");
    // The two brackets close both NVL calls, whichever branch supplied the last argument.
    s += QStringLiteral(")) %1,\n").arg(QLatin1String(r.coluna));
  }
  // Cuts the slip's typed line into blocks of 12 characters, starting at 1, 13, 25 and 37. In the
  // totals, the COUNT test counts a modality once even if it has several electronic items with
  // that return.
  s += QStringLiteral(
      "       BC.NOME BANCO_CREDITO, BM.NOME BANCO_MODALIDADE, BM.LEIAUTE_PAGFOR,\n"
      "       P.CODIGO CODIGO_PARAMETRO_PAG_INSS, SUBSTR(P.DESCRICAO, 1, 250) DESCRICAO_PARAMETRO_PAG_INSS,\n"
      "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 1, 12) LINHA_DIGITAVEL_BLOCO1,\n"
      "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 13, 12) LINHA_DIGITAVEL_BLOCO2,\n"
      "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 25, 12) LINHA_DIGITAVEL_BLOCO3,\n"
      "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 37, 12) LINHA_DIGITAVEL_BLOCO4,\n"
      "       (SELECT NVL(SUM(X.VALOR), 0) FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE X\n"
      "         WHERE X.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      "           AND (SELECT COUNT(*) FROM TAVRO_FIN.ITEM_PAGAMENTO_ELETRONICO I\n"
      "                 WHERE I.ID_TITULO_PAGAR_MODALIDADE = X.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'O') > 0)\n"
      "         VALOR_TOTAL_LIQUIDADO,\n"
      "       (SELECT NVL(SUM(X.VALOR), 0) FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE X\n"
      "         WHERE X.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      "           AND (SELECT COUNT(*) FROM TAVRO_FIN.ITEM_PAGAMENTO_ELETRONICO I\n"
      "                 WHERE I.ID_TITULO_PAGAR_MODALIDADE = X.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'R') > 0)\n"
      "         VALOR_TOTAL_REJEITADO,\n"
      "       (SELECT NVL(SUM(X.VALOR), 0) FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE X\n"
      "         WHERE X.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR) VALOR_TOTAL_LANCADO");
  // Each direct column brings its own leading comma, so the block before must end without one.
  for (const char* d : kDiretas) s += QStringLiteral(",\n       M.") + QLatin1String(d);
  s += QStringLiteral(
      "\n  FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE M\n"
      "  JOIN TAVRO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR\n"
      "  JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
      "  LEFT JOIN TAVRO_FIN.BANCO BC ON BC.CODIGO_BANCO = NVL(M.CODIGO_BANCO_FORNECEDOR, F.CODIGO_BANCO)\n"
      "  LEFT JOIN TAVRO_FIN.BANCO BM ON BM.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE\n"
      "  LEFT JOIN TAVRO_RH.PARAMETRO_PAGAMENTO_INSS P ON P.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS\n"
      " WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      " ORDER BY M.ID_TITULO_PAGAR_MODALIDADE");
  return s;
}

// Without GROUP BY it returns one row even for a title with no modalities, and NVL makes that row
// zeros. With rows of 100, 200 rejected and 300 already paid, VALOR_TOTAL is 400 and
// VALOR_MODALIDADE_BAIXADA is 300.
const QString kTotal = QStringLiteral(
    "SELECT /*PRG #4044*/\n"
    "       NVL(SUM(M.VALOR), 0) - NVL(SUM(CASE WHEN (SELECT COUNT(*) FROM TAVRO_FIN.ITEM_PAGAMENTO_ELETRONICO I\n"
    "           WHERE I.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'R') > 0\n"
    "           THEN M.VALOR END), 0) VALOR_TOTAL,\n"
    "       NVL(SUM(CASE WHEN (SELECT COUNT(*) FROM TAVRO_FIN.PAGAMENTO_TITULO P\n"
    "           WHERE P.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE) > 0\n"
    "           THEN M.VALOR END), 0) VALOR_MODALIDADE_BAIXADA\n"
    "  FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE M\n"
    " WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR");

double Num(TDataSet* d, const char* c) { return Numero(d, c); }

}  // namespace

// Builds the statements and hooks the events that carry the rules for the rows. The last step
// binds the modality form to the data source, so that form must have been created before.
void TF_Titulo_Pagar_Detalhe::PreparaModalidades() {
  Q_Titulo_Modalidade->SQL().SetText(SqlModalidades());
  Q_Total_Modalidade->SQL().SetText(kTotal);
  const QStringList cols = Gravadas();
  QStringList sets, params;
  for (const QString& c : cols) {
    // Parameters carry the column names, which is how the update object matches them to the row's
    // fields; each name in the list must therefore also be selected by the query.
    sets << c + QStringLiteral(" = :") + c;
    params << QStringLiteral(":") + c;
  }
  Upd_Titulo_Modalidade->InsertSQL().SetText(QStringLiteral("INSERT /*PRG #4044*/ INTO TAVRO_FIN.TITULO_PAGAR_MODALIDADE (") +
                                             cols.join(QStringLiteral(", ")) + QStringLiteral(")\nVALUES (") +
                                             params.join(QStringLiteral(", ")) + QStringLiteral(")"));
  // The OLD_ prefix takes the key as it was read, so the right row is found even though the key is
  // also among the columns being set.
  Upd_Titulo_Modalidade->ModifySQL().SetText(QStringLiteral("UPDATE /*PRG #4044*/ TAVRO_FIN.TITULO_PAGAR_MODALIDADE SET ") +
                                             sets.join(QStringLiteral(", ")) +
                                             QStringLiteral("\n WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE"));
  Upd_Titulo_Modalidade->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG #4044*/ FROM TAVRO_FIN.TITULO_PAGAR_MODALIDADE\n"
      " WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE"));
  Q_Titulo_Modalidade->SetUpdateObject(Upd_Titulo_Modalidade);

  // Works out how much of the title has no modality yet, allows new rows while something is left,
  // and carries that amount to VALOR_CARTEIRA. Because it hangs on the opening, reopening the
  // query is how the other methods refresh it all.
  Q_Titulo_Modalidade->AfterOpen = [this](TDataSet* d) {
    for (const char* c : {"VALOR", "VALOR_DOCUMENTO", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_HONORARIO",
                          "VALOR_OUTRAS_ENTIDADES"})
      if (TField* f = Campo(d, c)) f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    TQuery* t = Titulo();
    if (!t || !t->Active()) return;
    // Net value less what was settled outside the modalities. With 1000 net and 200 so settled,
    // aberto is 800; with 500 launched, 100 of it rejected, livre is 800 - (500 - 100) = 400.
    const double aberto = ValorLiquidoCalculado() - TotalBaixadoSemModalidade();
    // The totals are read from the current row, so an empty result has none and counts as nothing
    // launched.
    const double livre =
        aberto - (d->IsEmpty() ? 0 : Num(d, "VALOR_TOTAL_LANCADO") - Num(d, "VALOR_TOTAL_REJEITADO"));
    SpeedButton1->SetEnabled(livre > 0);
    if (MenuItem1) MenuItem1->SetEnabled(livre > 0);
    // The favoured party carries the rows' account: it changes only while there are none.
    edtFavorecido->SetEnabled(d->IsEmpty());
    btnFavorecido->SetEnabled(d->IsEmpty() && !edtFavorecido->ReadOnly());
    // The read-only view shows the free amount without storing the title.
    if (Campo(t, "DATA_BAIXA")->IsNull() && Editando(t) && (d->IsEmpty() || aberto > 0)) {
      // The floor at zero covers modalities that add up to more than the open amount.
      Campo(t, "VALOR_CARTEIRA")->SetAsFloat(std::max(0.0, d->IsEmpty() ? aberto : livre));
      Calcula_Valor_Liquido();
      // A title still being inserted is not stored from here; it just gets the new amount. Storing
      // may end the edit, so the title is put back into it and the user can go on.
      if (t->State() == dsEdit) {
        Grava();
        if (!Editando(t)) t->Edit();
      }
    }
  };
  // Gives a new row its key, its link to the title and its starting values. The code "01" and its
  // description are stored side by side and have to be changed together.
  Q_Titulo_Modalidade->AfterInsert = [this](TDataSet* d) {
    TQuery* t = Titulo();
    Campo(d, "ID_TITULO_PAGAR_MODALIDADE")->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIN.SQ_TITULO_PAGAR_MODALIDADE")));
    Campo(d, "SEQUENCIAL_TITULO_PAGAR")->SetValue(Campo(t, "SEQUENCIAL_TITULO_PAGAR")->Value());
    Campo(d, "MODALIDADE_PAGAMENTO")->SetAsString(QStringLiteral("01"));
    Campo(d, "DESCRICAO_MODALIDADE")->SetAsString(QStringLiteral("Crédito Conta Corrente"));
    for (const char* c : {"VALOR_RECEITA_BRUTA_ACUMULADA", "PAGAMENTO_FGTS", "VALOR_OUTRAS_ENTIDADES"})
      Campo(d, c)->SetAsFloat(0);
    Campo(d, "CODIGO_INDICE")->SetAsFloat(1);
    // Reopened so that rows stored since the last opening count in the amount proposed next.
    Reabre(*Q_Total_Modalidade);
    // Proposes the updated value less the valid rows not yet paid. With 1000 updated, 400 in valid
    // rows and 300 of those paid, it proposes 1000 - (400 - 300) = 900.
    Campo(d, "VALOR")->SetAsFloat(Num(t, "VALOR_ATUALIZADO") -
                                  (Num(Q_Total_Modalidade, "VALOR_TOTAL") - Num(Q_Total_Modalidade, "VALOR_MODALIDADE_BAIXADA")));
    const QString tipo = VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_MAT.FORNECEDOR"), QStringLiteral("TIPO_CONTA"),
                                                  QStringLiteral("CODIGO_FORNECEDOR"), QString(),
                                                  Campo(t, "CODIGO_FORNECEDOR")->Value()));
    // Whatever is not "2", an absent value included, becomes "1", so the row does not start
    // without an account type.
    Campo(d, "TIPO_CONTA")->SetAsString(tipo == QLatin1String("2") ? QStringLiteral("2") : QStringLiteral("1"));
  };
  // Copies the row into a map of texts, lets ChecaModalidade test and correct it against the
  // totals and the title, writes the corrections back and stops the post on a refusal.
  Q_Titulo_Modalidade->BeforePost = [this](TDataSet* d) {
    TQuery* t = Titulo();
    // The slip-field grid's values are part of the row the checks read.
    if (F_Titulo_Pagar_Detalhe_Modalidade) F_Titulo_Pagar_Detalhe_Modalidade->SetaValorCampoBoleto(true);
    // Keyed by the upper-case field name, with a null as an empty text. Seventeen significant
    // digits bring a double back unchanged: 0.1 travels as 0.10000000000000001.
    TLinhaModalidade linha;
    for (TField* f : d->Fields()) {
      // numbers as plain text, free of the display locale
      linha[f->FieldName().toUpper()] = f->IsNull()                  ? QString()
                                        : dynamic_cast<TNumericField*>(f) ? QString::number(f->AsFloat(), 'g', 17)
                                                                         : f->AsString();
    }
    // Kept to tell what the check changed, so that untouched fields are not written again.
    const TLinhaModalidade antes = linha;
    // Read again just before the check, so it works with the rows as they are stored now. When a
    // row is being changed, these totals come from its stored version, not from the edited one.
    Reabre(*Q_Total_Modalidade);
    TContextoModalidade ctx;
    ctx.validarCnpjCpf = Configuracao("VALIDAR_CNPJ_CPF") == 1;
    ctx.inserindo = d->State() == dsInsert;
    ctx.valorTotal = Num(Q_Total_Modalidade, "VALOR_TOTAL");
    ctx.valorBaixada = Num(Q_Total_Modalidade, "VALOR_MODALIDADE_BAIXADA");
    // The stored value as a number: its text carries the locale's decimal comma.
    const Variant gravado = Campo(d, "VALOR")->OldValue();
    // A new row has no earlier value and counts as 0. For a changed row this is the amount the
    // stored totals were summed with.
    ctx.valorGravado = gravado.IsNull() || gravado.IsEmpty() ? 0 : gravado.AsFloat();
    ctx.tituloValor = Num(t, "VALOR");
    ctx.tituloLiquido = Num(t, "VALOR_LIQUIDO");
    ctx.tituloAberto = Num(t, "VALOR_ABERTO");
    ctx.tituloAtualizado = Num(t, "VALOR_ATUALIZADO");
    ctx.leiautePagfor = F_Titulo_Pagar_Detalhe_Modalidade ? F_Titulo_Pagar_Detalhe_Modalidade->leiaute_pagfor : QString();
    const auto recusa = ChecaModalidade(linha, ctx);
    // Runs before the refusal is looked at, so corrections stay in the row even when the post is
    // stopped.
    for (auto it = linha.cbegin(); it != linha.cend(); ++it)
      if (antes.value(it.key()) != it.value())
        if (TField* f = d->FindField(it.key())) {
          if (it.value().isEmpty()) f->Clear();
          else if (dynamic_cast<TNumericField*>(f)) f->SetAsFloat(it.value().toDouble());
          else f->SetAsString(it.value());
        }
    if (!recusa) return;
    MessageDlg(recusa->mensagem, recusa->erro ? mtError : mtWarning, mbOK);
    if (auto* m = F_Titulo_Pagar_Detalhe_Modalidade) {
      // Just two refusals point at a field; for others the focus stays where it is.
      TWinControl* alvo = recusa->foco == QLatin1String("VALOR")        ? static_cast<TWinControl*>(m->DBEdit1)
                          : recusa->foco == QLatin1String("MODALIDADE") ? static_cast<TWinControl*>(m->DBComboBox1)
                                                                        : nullptr;
      // SetFocus on a control that is hidden or disabled would raise an error of its own, hence
      // the test.
      if (alvo && alvo->CanFocus()) alvo->SetFocus();
    }
    // Raises the silent exception that cancels the post. The message has already been shown, and
    // the row stays in editing for the user to correct.
    Abort();
  };
  F_Titulo_Pagar_Detalhe_Modalidade->LigaDados(DS_Titulo_Modalidade);
}

// Settles whether the title's invoice is closed, then reloads totals and rows. The row query opens
// last, since its AfterOpen can write to the title and store it.
void TF_Titulo_Pagar_Detalhe::AbreModalidades() {
  TQuery* t = Titulo();
  if (!t || !t->Active()) return;
  const Variant chave = Campo(t, "SEQUENCIAL_TITULO_PAGAR")->Value();
  // Closed as the invoice screens define it: past the open, cancelled, denied, divergent and
  // warned states, or with its divergences written off.
  auto nota = Consulta(QStringLiteral(
      "SELECT /*PRG #4044*/ COUNT(*) FECHADAS FROM TAVRO_FIN.TITULO_PAGAR T\n"
      "  JOIN TAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n"
      " WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      "   AND (NVL(N.SITUACAO, 'A') NOT IN ('A', 'C', 'R', 'D', 'V') OR N.DATA_BAIXA_DIVERGENCIA IS NOT NULL)"));
  nota->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(chave);
  nota->Open();
  // The count comes back as 0 for a title with no invoice, which therefore does not count as
  // closed.
  v_nota_entrada_fechado = Numero(nota.get(), "FECHADAS") > 0;
  // Both queries are closed and given the new key before either is opened, so the two are not left
  // on different titles.
  for (TQuery* q : {Q_Total_Modalidade, Q_Titulo_Modalidade}) {
    q->Close();
    q->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(chave);
  }
  Q_Total_Modalidade->Open();
  Q_Titulo_Modalidade->Open();
}

// Reopens after the form returns, whatever the user did there, so the free amount, the buttons and
// the title's portfolio value are worked out again. The two methods below refresh the same way.
void TF_Titulo_Pagar_Detalhe::AdicionaModalidade() {
  TQuery* q = Q_Titulo_Modalidade;
  F_Titulo_Pagar_Detalhe_Modalidade->NovoRegistro(q);
  AbreModalidades();
}

void TF_Titulo_Pagar_Detalhe::ModificaModalidade() {
  TQuery* q = Q_Titulo_Modalidade;
  // With no current row there is nothing to hand to the form, but the reload below still runs.
  if (q->Active() && !q->IsEmpty()) F_Titulo_Pagar_Detalhe_Modalidade->AlteraRegistro(q);
  AbreModalidades();
}

void TF_Titulo_Pagar_Detalhe::ExcluiModalidade() {
  TQuery* q = Q_Titulo_Modalidade;
  // The same test as for a change: the form is called just when there is a row to delete, and the
  // rows are reloaded either way.
  if (q->Active() && !q->IsEmpty()) F_Titulo_Pagar_Detalhe_Modalidade->ExcluiRegistro(q);
  AbreModalidades();
}
