// The four references of a payable title beside its supplier: the favoured party with its
// account, the contract, the academic enrolment and the sales order; their searches (F3) and
// the checks when their edits are left.
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Controles.h"
#include "platform/ui/ComCtrls.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using abas::Foca;

// Goes through the global browse on every call instead of keeping a pointer, so the handlers below
// work on whichever browse is current. The result is null while there is none.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// A missing browse and a missing column both come back as null, so callers have a single pointer
// to test.
TField* DoTitulo(const char* nome) { return Titulo() ? Titulo()->FindField(QString::fromLatin1(nome)) : nullptr; }

// A code of the row as digits for a statement (0 when empty), so nothing typed reaches the SQL.
QString Codigo(const char* nome) {
  const TField* f = DoTitulo(nome);
  double d = 0;
  if (f && !f->IsNull()) TryStrToFloat(f->AsString().trimmed(), d);
  // The cast drops any fraction, so 45.9 becomes 45. What is left is plain digits, perhaps with a
  // minus sign, which is why callers can join it straight into a statement.
  return QString::number(qlonglong(d));
}

// Skips a column the row does not have. The title must already be in edit state, so callers call
// Edit first.
void Escreve(const char* nome, const Variant& v) {
  if (TField* f = DoTitulo(nome)) f->SetValue(v);
}

// Common end of the four searches. A null or empty result leaves the row as it was; otherwise the
// value goes into the column the edit is bound to.
void Escolhido(TDBEdit* edit, const Variant& v) {
  if (VarIsNull(v) || VarIsEmpty(v)) return;
  TQuery* t = Titulo();
  if (!tpdetalhe::Editando(t)) t->Edit();
  t->FieldByName(edit->DataField())->SetValue(v);
  // Setting the field from code is not the same as leaving the edit, so the exit handler is run by
  // hand. It applies the same checks and fills the same dependent columns as for a typed code, and
  // its Abort also ends the search click.
  if (edit->OnExit) edit->OnExit(edit);
}

// The contracts of kinds FO, DP and CG the title's supplier may use (its own or without one).
QString ContratosDoFornecedor(const QString& fornecedor) {
  // The supplier is joined into the text, so pass only what Codigo returns. The name comes from
  // the contract's supplier or, failing that, from its type: a contract with no supplier whose
  // type names 77 shows supplier 77, and the outer join keeps it listed when neither exists. The
  // kind and supplier conditions are repeated in DBEdit18Exit; change both together, or a contract
  // picked here is refused there.
  return QStringLiteral(
             "SELECT /*PRG #4044*/ C.CODIGO_EMPRESA \"Empresa\", C.ID_CONTRATO \"Contrato\", F.RAZAO_SOCIAL \"Fornecedor\",\n"
             "       C.DATA_EMISSAO \"Emissão\", C.DATA_VENCIMENTO \"Vencimento\", C.VALOR \"Valor\"\n"
             "  FROM TAVRO_FIN.CONTRATO C, TAVRO_FIN.TIPO_CONTRATO TC, TAVRO_MAT.FORNECEDOR F\n"
             " WHERE TC.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO\n"
             "   AND TC.TIPO IN ('FO', 'DP', 'CG')\n"
             "   AND (C.CODIGO_FORNECEDOR = ") +
         fornecedor +
         QStringLiteral(" OR C.CODIGO_FORNECEDOR IS NULL)\n"
                        "   AND F.CODIGO_FORNECEDOR (+) = NVL(C.CODIGO_FORNECEDOR, TC.CODIGO_FORNECEDOR_TIT)\n"
                        " ORDER BY C.ID_CONTRATO");
}

}  // namespace

// Builds the two search buttons and connects the handlers; the contract and enrolment buttons are
// only connected. Each click ends in Escolhido, which calls the OnExit of the same edit, so an
// exit handler serves both typed and searched values.
void TF_Titulo_Pagar_Detalhe::PreparaFavorecido() {
  btnFavorecido = abas::BotaoPesquisa(this, tbFavorecido, "btnFavorecido", edtFavorecido, true);
  btnOrdemVenda = abas::BotaoPesquisa(this, pnlOrdemVenda, "btnOrdemVenda", edtOrdemExp, true);
  // Placed from the button's final position, so the button has to exist first. With the button at
  // 100 and 24 wide, the label starts at 130; in a panel 400 wide it gets 400 - 130 - 4 = 266.
  lbl_ordem_venda->SetLeft(btnOrdemVenda->Left() + btnOrdemVenda->Width() + 6);
  lbl_ordem_venda->SetWidth(pnlOrdemVenda->Width() - lbl_ordem_venda->Left() - 4);
  // The contract's search runs from F3 even while its button is off; the enrolment's only when on.
  DBEdit18->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
    if (Key == VK_F3) B_Contrato->Click();
  };
  dbdtDocumento->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
    if (Key == VK_F3 && b_Matricula->Enabled()) b_Matricula->Click();
  };
  btnFavorecido->OnClick = [this](TObject* s) { btnFavorecidoClick(s); };
  edtFavorecido->OnExit = [this](TObject* s) { edtFavorecidoExit(s); };
  B_Contrato->OnClick = [this](TObject* s) { B_ContratoClick(s); };
  DBEdit18->OnExit = [this](TObject* s) { DBEdit18Exit(s); };
  b_Matricula->OnClick = [this](TObject* s) { b_MatriculaClick(s); };
  btnOrdemVenda->OnClick = [this](TObject* s) { btnOrdemVendaClick(s); };
  edtOrdemExp->OnExit = [this](TObject* s) { edtOrdemExpExit(s); };
}

// The search is limited to parties linked to the title's supplier through a bank account, so it
// means nothing until a supplier is filled in. The join gives one line per linked account.
void TF_Titulo_Pagar_Detalhe::btnFavorecidoClick(TObject*) {
  const TField* fornecedor = DoTitulo("CODIGO_FORNECEDOR");
  if (!fornecedor || fornecedor->IsNull() || fornecedor->AsString().trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("Informe o Fornecedor!"), mtError, mbOK);
    return;
  }
  Foca(edtFavorecido);
  Escolhido(edtFavorecido,
            F_PesquisaGlobal5->Open(QStringLiteral("SELECT /*PRG #4044*/ FAV.CODIGO_FORNECEDOR \"Código\", FAV.RAZAO_SOCIAL \"Razão Social\",\n"
                                                   "       C.CONTA || '-' || C.DIGITO_CONTA \"Conta\",\n"
                                                   "       C.AGENCIA || '-' || C.DIGITO_AGENCIA \"Agência\", FAV.CGC \"CNPJ\"\n"
                                                   "  FROM TAVRO_FIN.CONTA_CORRENTE_ENTIDADE C, TAVRO_MAT.FORNECEDOR FAV, TAVRO_MAT.FORNECEDOR F\n"
                                                   " WHERE FAV.ID_ENTIDADE = C.ID_ENTIDADE_FAVORECIDO\n"
                                                   "   AND F.ID_ENTIDADE = C.ID_ENTIDADE\n"
                                                   "   AND F.CODIGO_FORNECEDOR = ") +
                                        Codigo("CODIGO_FORNECEDOR"),
                                    1, 2, 3, pgWordSearch, {}));
}

void TF_Titulo_Pagar_Detalhe::edtFavorecidoExit(TObject*) {
  const TField* favorecido = DoTitulo("CODIGO_FAVORECIDO");
  // An empty or zero code means no favoured party, so there is nothing to check.
  if (!favorecido || favorecido->IsNull() || favorecido->AsFloat() == 0) return;
  // The first account linking the title's supplier to the favoured supplier, with its bank.
  auto conta = tpdetalhe::Consulta(QStringLiteral(
      "SELECT /*PRG #4044*/ FAV.ID_ENTIDADE, FAV.RAZAO_SOCIAL, FAV.CGC, FAV.TIPO_PESSOA, C.CODIGO_BANCO, C.AGENCIA,\n"
      "       C.DIGITO_AGENCIA, C.CONTA, C.DIGITO_CONTA, B.NOME, C.TIPO_PESSOA_FAVORECIDO\n"
      "  FROM TAVRO_FIN.CONTA_CORRENTE_ENTIDADE C\n"
      "  JOIN TAVRO_MAT.FORNECEDOR FAV ON FAV.ID_ENTIDADE = C.ID_ENTIDADE_FAVORECIDO\n"
      "  JOIN TAVRO_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE\n"
      "  LEFT JOIN TAVRO_FIN.BANCO B ON B.CODIGO_BANCO = C.CODIGO_BANCO\n"
      " WHERE FAV.CODIGO_FORNECEDOR = :CODIGO_FAVORECIDO AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR\n"
      " ORDER BY C.ID_CONTA_CORRENTE_ENTIDADE"));
  conta->ParamByName(QStringLiteral("CODIGO_FAVORECIDO")).SetValue(favorecido->Value());
  conta->ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(DoTitulo("CODIGO_FORNECEDOR")->Value());
  conta->Open();
  TQuery* t = Titulo();
  // Needed before the branch, because both outcomes write to the row: a failed lookup blanks
  // columns, a successful one fills them.
  if (!tpdetalhe::Editando(t)) t->Edit();
  if (conta->IsEmpty()) {
    // Clears the details of the party shown before, so that a refused code does not stand beside
    // another party's name and account.
    for (const char* n : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV"})
      Escreve(n, Null());
    MessageDlg(QStringLiteral("Favorecido inválido, ou não ativo no Sistema!"), mtWarning, mbOK);
    Foca(edtFavorecido);
    // Ends the handler here; the code below reads fields of a query that has no row in this case.
    Abort();
  }
  const auto valor = [&](const char* n) { return conta->FieldByName(QString::fromLatin1(n))->AsString(); };
  Escreve("RAZAO_FAVORECIDO", Variant(valor("RAZAO_SOCIAL")));
  Escreve("CGC_FAVORECIDO", Variant(valor("CGC")));
  // Code and name are joined for display, as in "12-Some Bank". The left join lets an account with
  // an unknown bank through, which then shows as "12-".
  Escreve("BANCO_FAV", Variant(valor("CODIGO_BANCO") + u'-' + valor("NOME")));
  Escreve("CODIGO_AGENCIA_FAV", Variant(valor("AGENCIA") + u'-' + valor("DIGITO_AGENCIA")));
  Escreve("CONTA_CORRENTE_FAV", Variant(valor("CONTA") + u'-' + valor("DIGITO_CONTA")));
  // The same account again, in separate parts: agency 1234 with digit 5 is "1234-5" above, and
  // "1234" and "5" here.
  Escreve("CODIGO_BANCO_FAVORECIDO_CCE", Variant(valor("CODIGO_BANCO")));
  Escreve("AGENCIA_FAVORECIDO_CCE", Variant(valor("AGENCIA")));
  Escreve("DIGITO_AGENCIA_CCE", Variant(valor("DIGITO_AGENCIA")));
  Escreve("CONTA_FAVORECIDO_CCE", Variant(valor("CONTA")));
  Escreve("DIGITO_CONTA_FAVORECIDO_CCE", Variant(valor("DIGITO_CONTA")));
  const QString tipo = valor("TIPO_PESSOA_FAVORECIDO");
  Escreve("TIPO_PESSOA_FAVORECIDO_CCE", Variant(tipo));
  // Every type other than "J", an empty one included, is captioned CPF. The mask below is
  // stricter: it changes only for exactly "J" or "F" and otherwise stays as it was.
  lblCNPJ->SetCaption(tipo == QLatin1String("J") ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
  auto mascara = tpdetalhe::Consulta(QStringLiteral("SELECT MASCARA_CNPJ, MASCARA_CPF FROM TAVRO.CONFIG_TAVRO"));
  mascara->Open();
  if (TField* f = DoTitulo("CGC_FAVORECIDO"); f && !mascara->IsEmpty()) {
    if (tipo == QLatin1String("J")) f->SetEditMask(mascara->Fields()[0]->AsString());
    else if (tipo == QLatin1String("F")) f->SetEditMask(mascara->Fields()[1]->AsString());
  }
}

void TF_Titulo_Pagar_Detalhe::B_ContratoClick(TObject*) {
  Foca(DBEdit18);
  // Codigo gives 0 while the supplier is empty, so the list then comes down to contracts of no
  // particular supplier.
  Escolhido(DBEdit18, F_PesquisaGlobal5->Open(ContratosDoFornecedor(Codigo("CODIGO_FORNECEDOR")), 2, 1, 1, pgWordSearch, {}));
}

void TF_Titulo_Pagar_Detalhe::DBEdit18Exit(TObject*) {
  // The contract is checked only for origin "T"; with any other origin the edit can be left
  // freely.
  if (LetraOrigem(RG_Origem->ItemIndex()) != QLatin1String("T")) return;
  const TField* contrato = DoTitulo("ID_CONTRATO");
  if (!contrato || contrato->IsNull() || contrato->AsString().trimmed().isEmpty()) return;
  auto q = tpdetalhe::Consulta(QStringLiteral(
      "SELECT /*PRG #4044*/ COUNT(*) FROM TAVRO_FIN.CONTRATO C, TAVRO_FIN.TIPO_CONTRATO TC\n"
      " WHERE C.ID_CONTRATO = :ID_CONTRATO AND TC.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO AND TC.TIPO IN ('FO', 'DP', 'CG')\n"
      "   AND (C.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR OR C.CODIGO_FORNECEDOR IS NULL)"));
  q->ParamByName(QStringLiteral("ID_CONTRATO")).SetValue(contrato->Value());
  // With an empty supplier the equality is not true in SQL, so only a contract without a supplier
  // passes.
  q->ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(DoTitulo("CODIGO_FORNECEDOR")->Value());
  q->Open();
  // COUNT returns a row even when nothing matches, so the first field can be read without testing
  // for an empty result.
  if (q->Fields()[0]->AsInteger() > 0) return;
  MessageDlg(QStringLiteral("Este contrato não pertence a este fornecedor !"), mtWarning, mbOK);
  Foca(DBEdit18);
  Abort();
}

void TF_Titulo_Pagar_Detalhe::b_MatriculaClick(TObject*) {
  Foca(dbdtDocumento);
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT /*PRG #4044*/ M.ID_MATRICULA \"Matricula\", M.ANO \"Ano\", P.ID_PESSOA \"Código\", P.NOME \"Aluno\",\n"
                     "       M.SITUACAO \"Situação\"\n"
                     "  FROM TAVRO_ACAD.MATRICULA M, TAVRO_ACAD.PESSOA P, TAVRO_ACAD.SERIE S, TAVRO_ACAD.CURSO C\n"
                     " WHERE P.ID_PESSOA = M.ID_PESSOA AND S.ID_SERIE = M.ID_SERIE AND C.ID_CURSO = S.ID_CURSO\n"
                     "   AND C.CODIGO_EMPRESA = ") +
          Codigo("CODIGO_EMPRESA") + QStringLiteral("\n ORDER BY P.NOME, M.ANO"),
      1, 1, 1, pgWordSearch, {});
  // Null must pass through unconverted: VarToStr would turn it into empty text, which Escolhido
  // would take for a choice and write over the enrolment.
  Escolhido(dbdtDocumento, VarIsNull(v) ? v : Variant(VarToStr(v)));
}

void TF_Titulo_Pagar_Detalhe::btnOrdemVendaClick(TObject*) {
  Foca(edtOrdemExp);
  // The statement has no condition, so orders are offered whatever the title's supplier or
  // company.
  Escolhido(edtOrdemExp, F_PesquisaGlobal5->Open(
                             QStringLiteral("SELECT /*PRG #7801*/ O.DESCRICAO \"Descrição\", O.ID_ORDEM_VENDA \"Nº Orden de Venda\",\n"
                                            "       O.NUMERO_REFERENCIA_FRIGORIFICO \"N° Ref. Frigorífico\",\n"
                                            "       O.NUMERO_REFERENCIA_CLIENTE \"N° Ref. Cliente\"\n"
                                            "  FROM TAVRO_VEN.ORDEM_VENDA O"),
                             2, 1, 1, pgWordSearch, {}));
}

// Only refreshes the description beside the order and refuses nothing. An empty or non-numeric
// value blanks the label, so it does not keep the previous order's text.
void TF_Titulo_Pagar_Detalhe::edtOrdemExpExit(TObject*) {
  const TField* ordem = DoTitulo("ID_ORDEM_VENDA");
  double id = 0;
  const bool numero = ordem && !ordem->IsNull() && TryStrToFloat(ordem->AsString().trimmed(), id);
  lbl_ordem_venda->SetCaption(
      numero ? VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_VEN.ORDEM_VENDA"), QStringLiteral("DESCRICAO"),
                                        QStringLiteral("ID_ORDEM_VENDA"), {}, Variant(id)))
             : QString());
}
