// The CFOP of an item: its search by the places of company and partner, the checks when the
// edit (or the NCM edit beside it) is left, and what hangs on it: the PIS/COFINS credit boxes,
// the DIEF operation of the ICMS-ST and the PIS/COFINS credit base and type.
#include <QRegularExpression>

#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"

using namespace abas;
using namespace itemabas;

using TF = TF_NotasEntradaDetalheItem;

namespace {

// Trimming and upper-casing here lets the result be compared directly with the company's state and
// with "EX", however the field was typed.
QString Uf(const char* nome) { return VarToStr(ValorNota(nome)).trimmed().toUpper(); }

// The CFOP's place kind an invoice admits: inside the state, abroad or outside it.
QString TipoDoLugar(const QString& empresa, const QString& parceiro) {
  // Equality is tested first. With company PR, partner PR gives DE, partner EX gives EI and
  // partner SP gives FE. FE is also the fallback, so a partner state that is empty or unknown
  // counts as outside the state.
  if (empresa == parceiro) return QStringLiteral("DE");
  return parceiro == QLatin1String("EX") ? QStringLiteral("EI") : QStringLiteral("FE");
}

}  // namespace

// Needs DBEdit22, DBEdit24 and both ICMS tabs to exist already, and has to run before
// LigaCfopMonofasicaIva, which binds the combo created here. The data source and the credit query
// made here belong to the form until LiberaCfopMonofasicaIva deletes them.
void TF::CriaCfop() {
  b_cfop = BotaoPesquisa(this, tsICMS, "b_cfop", DBEdit22, true);
  b_cfop->OnClick = [this](TObject* s) { b_cfopClick(s); };
  // F3 in the NCM edit opens the CFOP search as well.
  DBEdit24->OnKeyDown = DBEdit22->OnKeyDown;
  // Entering either edit records the CFOP of the row, because the checks on leaving compare
  // against Cfop_Old. Without it the NCM edit would compare with a CFOP remembered from an earlier
  // visit.
  for (TDBEdit* e : {DBEdit22, DBEdit24}) e->OnEnter = [this](TObject* s) { DBEdit22Enter(s); };
  Rotulo(this, tsICMSST, QStringLiteral("Operação ST DIEF"), 8, 124, 200);
  lkpcb_Dief = Cria<TDBLookupComboBox>(this, tsICMSST, "lkpcb_Dief", 8, 139, 426, 21);
  DS_Dief = new TDataSource();
  DS_Dief->SetDataSet(qryDief);
  lkpcb_Dief->SetListSource(DS_Dief);
  // CODIGO is the value stored in the row's OPERACAO_ST_DIEF, while the user sees only DESCRITIVO.
  lkpcb_Dief->SetKeyField(QStringLiteral("CODIGO"));
  lkpcb_Dief->SetListField(QStringLiteral("DESCRITIVO"));
  // The two MIN sub-selects give one row at most, with the lowest code when a CFOP has several.
  // The outer WHERE drops that row when both codes are missing. If just one is missing the row
  // stays with a null column, so the reader has to test both columns as well as emptiness. The
  // release() hands the query over to the member, which must then be deleted by hand.
  Q_BaseCreditoCFOP = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ X.CODIGO_BASE_CREDITO, B.DESCRICAO DESCRICAO_BASE_CREDITO,\n"
      "       X.CODIGO_TIPO_CREDITO, T.DESCRICAO DESCRICAO_TIPO_CREDITO\n"
      "  FROM (SELECT (SELECT MIN(BC.CODIGO_BASE_CREDITO) FROM TAVRO_FIS.BASE_CREDITO_CFOP BC\n"
      "                 WHERE BC.CODIGO_NATUREZA_OPERACAO = :CFOP) CODIGO_BASE_CREDITO,\n"
      "               (SELECT MIN(TC.CODIGO_TIPO_CREDITO) FROM TAVRO_FIS.TIPO_CREDITO_CFOP TC\n"
      "                 WHERE TC.CODIGO_NATUREZA_OPERACAO = :CFOP) CODIGO_TIPO_CREDITO\n"
      "          FROM DUAL) X\n"
      "  LEFT JOIN TAVRO_FIS.BASE_CREDITO_PIS_COFINS B ON B.CODIGO_CREDITO = X.CODIGO_BASE_CREDITO\n"
      "  LEFT JOIN TAVRO_FIS.TIPO_CREDITO_PIS_COFINS T ON T.CODIGO_CREDITO = X.CODIGO_TIPO_CREDITO\n"
      " WHERE X.CODIGO_BASE_CREDITO IS NOT NULL OR X.CODIGO_TIPO_CREDITO IS NOT NULL")).release();
}

// Offers the CFOPs whose place kind DBEdit22Exit would accept in its step 4, so a change to the
// pairing of states and kinds belongs in both. A freight invoice gets the unfiltered list.
void TF::b_cfopClick(TObject*) {
  Foca(DBEdit22);
  QString sql = QStringLiteral(
      "SELECT /*PRG# 6775*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\"\n"
      "  FROM TAVRO_MAT.NATUREZA_OPERACAO\n");
  // The kind comes from the fixed set above, never from typed text.
  if (Inteiro(ValorNota("EH_FRETE")) != 1)
    sql += QStringLiteral(" WHERE TIPO_NATUREZA = '") + TipoDoLugar(UfEmpresa(MainTable), Uf("UF_CLIENTE_FORNECEDOR")) +
           QStringLiteral("'\n");
  // Added last because the optional WHERE has to stand before it.
  sql += QStringLiteral(" ORDER BY NOME");
  Escolhido(MainTable, DBEdit22, F_PesquisaGlobal5->Open(sql, 2, 1, 1, pgWordSearch));
}

// Both this value and the one compared in step 10 of DBEdit22Exit pass through CfopNumero, so the
// comparison is between numbers and not between texts.
void TF::DBEdit22Enter(TObject*) { Cfop_Old = CfopNumero(Texto(MainTable, "CODIGO_NATUREZA_OPERACAO")); }

// One matching row is enough, either of this company or with no company, which then holds for all
// of them. A null Empresa matches only the rows without a company, since "= NULL" is never true in
// SQL. The callers use Imposto 3 for the PIS box and 4 for the COFINS box.
bool TF::possuiObservacaoImposto(const Variant& Empresa, const QString& Cfop, int Imposto) {
  try {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6775*/ 1 FROM TAVRO_MAT.OBSERVACAO_IMPOSTO O\n"
        " WHERE O.SEQUENCIAL_NATUREZA_OPERACAO = :CFOP AND O.CODIGO_TIPO_IMPOSTO = :IMPOSTO\n"
        "   AND (O.CODIGO_EMPRESA = :EMPRESA OR O.CODIGO_EMPRESA IS NULL)"));
    q->ParamByName(QStringLiteral("CFOP")).SetAsString(Cfop);
    q->ParamByName(QStringLiteral("IMPOSTO")).SetAsInteger(Imposto);
    q->ParamByName(QStringLiteral("EMPRESA")).SetValue(Empresa);
    q->Open();
    return !q->IsEmpty();
  } catch (const std::exception&) {
    return false;  // a failing look-up ticks nothing
  }
}

// One positive amount is enough for ComST: ST 0 with retained ST 12.50 takes ComST, and both at 0
// take SemST. The value already in the row is overwritten.
void TF::operacaoStDiefPadrao(const Variant& ComST, const Variant& SemST) {
  const bool semValor = Numero("VALOR_ICMS_ST") <= 0 && Numero("VALOR_ICMS_ST_RETIDO") <= 0;
  Escreve(MainTable, "OPERACAO_ST_DIEF", semValor ? SemST : ComST);
}

void TF::configurarDief(const QString& operacao, const QString& tipo_natureza, double valor_icms_st) {
  const bool exterior = tipo_natureza == QLatin1String("EI");
  lkpcb_Dief->SetEnabled(!exterior);
  // The combo is disabled for a CFOP from abroad, so the user could not clear an old choice there.
  if (exterior) Escreve(MainTable, "OPERACAO_ST_DIEF", Null());
  // The parameters change what the list holds, so the query is closed, given the new values and
  // opened again.
  qryDief->Close();
  qryDief->ParamByName(QStringLiteral("P_OPERACAO")).SetAsString(operacao);
  qryDief->ParamByName(QStringLiteral("P_TIPO")).SetAsString(tipo_natureza);
  qryDief->ParamByName(QStringLiteral("P_VALOR")).SetAsFloat(valor_icms_st);
  qryDief->Open();
}

// The steps run from refusing to filling. Abort raises an exception that ends the handler, so
// steps 2 to 4 reject a CFOP before its name, boxes or DIEF operation are written. Step 9 comes
// after those writes, and they stay in the row when it aborts.
void TF::DBEdit22Exit(TObject*) {
  // Whatever the checks decide, the DIFAL page follows the CFOP left in the row.
  struct AoFim {
    TF& f;
    // The destructor runs on each return and also while Abort unwinds the stack. For that reason
    // configurarAbaDifal must let no exception out, as one escaping a destructor ends the program.
    ~AoFim() { f.configurarAbaDifal(); }
  } aoFim{*this};
  if (!EmEdicao()) return;
  const QString cfop = Texto(MainTable, "CODIGO_NATUREZA_OPERACAO").trimmed();
  // 1
  if (cfop.isEmpty()) {
    // An empty CFOP is let through without a message, and nothing is looked up for it.
    cbPis->SetChecked(false);
    cbCofins->SetChecked(false);
    return;
  }
  // 2
  if (!ValidaCFOPEntrada(CfopNumero(cfop))) {
    // Takes away the name of the earlier CFOP, so that it does not stand beside the refused code.
    Escreve(MainTable, "DESCRICAO_NATUREZA_OPERACAO", Null());
    Abort();
  }
  // 3
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ TIPO_NATUREZA, NOME, OPERACAO, OPERACAO_ST_DIEF, OPERACAO_ST_DIEF_SEM\n"
      "  FROM TAVRO_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :CFOP"));
  q->ParamByName(QStringLiteral("CFOP")).SetAsString(cfop);
  q->Open();
  if (q->IsEmpty()) {
    MessageDlg(QStringLiteral("CFOP inexistente !"), mtError, mbOK);
    Foca(DBEdit22);
    Abort();
  }
  const QString tipo = q->FieldByName(QStringLiteral("TIPO_NATUREZA"))->AsString().trimmed();
  const QString operacao = q->FieldByName(QStringLiteral("OPERACAO"))->AsString();
  // 4
  if (Inteiro(ValorNota("EH_FRETE")) == 0) {
    const QString empresa = UfEmpresa(MainTable), parceiro = Uf("UF_CLIENTE_FORNECEDOR");
    QString erro;
    // The three tests exclude each other. The last one leaves out EX because company and partner
    // differ there too, and a correct EI would otherwise be refused as not being FE. With company
    // PR and partner SP, a CFOP of kind DE gets the third message.
    if (empresa == parceiro && tipo != QLatin1String("DE"))
      erro = QStringLiteral("Não pode utilizar esta CFOP, pois não é de Dentro do Estado!");
    else if (parceiro == QLatin1String("EX") && tipo != QLatin1String("EI"))
      erro = QStringLiteral("Não pode utilizar esta CFOP, pois não é Exportação/Importação !");
    else if (empresa != parceiro && tipo != QLatin1String("FE") && parceiro != QLatin1String("EX"))
      erro = QStringLiteral("Não pode utilizar esta CFOP, pois não é Fora do Estado!");
    if (!erro.isEmpty()) {
      MessageDlg(erro, mtError, mbOK);
      Foca(DBEdit22);
      Abort();
    }
  }
  // 5, 6
  Escreve(MainTable, "DESCRICAO_NATUREZA_OPERACAO", q->FieldByName(QStringLiteral("NOME"))->Value());
  const Variant empresa = ValorNota("CODIGO_EMPRESA");
  cbPis->SetChecked(possuiObservacaoImposto(empresa, cfop, 3));
  cbCofins->SetChecked(possuiObservacaoImposto(empresa, cfop, 4));
  // 7, 8
  configurarDief(operacao, tipo, Numero("VALOR_ICMS_ST"));
  // Comes after configurarDief so that the default is written once the list holds the choices of
  // the new CFOP.
  operacaoStDiefPadrao(q->FieldByName(QStringLiteral("OPERACAO_ST_DIEF"))->Value(),
                       q->FieldByName(QStringLiteral("OPERACAO_ST_DIEF_SEM"))->Value());
  // 9
  Q_BaseCreditoCFOP->Close();
  Q_BaseCreditoCFOP->ParamByName(QStringLiteral("CFOP")).SetAsString(cfop);
  Q_BaseCreditoCFOP->Open();
  const auto credito = [this](const char* coluna) { return Q_BaseCreditoCFOP->FieldByName(QString::fromLatin1(coluna)); };
  // IsEmpty has to come first, as the columns are only worth reading when there is a row. A CFOP
  // with a credit base but no credit type is refused just like one with neither.
  if (Q_BaseCreditoCFOP->IsEmpty() || credito("CODIGO_BASE_CREDITO")->IsNull() ||
      credito("CODIGO_TIPO_CREDITO")->IsNull()) {
    PoeEmEdicao();
    // Codes and descriptions are cleared together, so no description is left without its code.
    for (const char* c : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO"})
      Preenche(c, Null());
    MessageDlg(QStringLiteral("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza "
                              "de Operação, para o CFOP ") +
                   cfop + QStringLiteral("! Por favor, verifique!"),
               mtError, mbOK);
    Abort();
  }
  // 10: an unchanged CFOP keeps what the user chose.
  const bool outro = CfopNumero(cfop) != Cfop_Old;
  // With Cfop_Old 1102 and 1102 still in the row, a filled base stays and an empty one is filled.
  // After a change to 2102 it is replaced. Base and type are judged apart, so one may be kept
  // while the other is filled.
  if (outro || Vazio(Campo("CODIGO_BASE_CREDITO"))) {
    Preenche("CODIGO_BASE_CREDITO", credito("CODIGO_BASE_CREDITO")->Value());
    Preenche("DESCRICAO_BASE_CREDITO", credito("DESCRICAO_BASE_CREDITO")->Value());
  }
  if (outro || Vazio(Campo("CODIGO_TIPO_CREDITO"))) {
    Preenche("CODIGO_TIPO_CREDITO", credito("CODIGO_TIPO_CREDITO")->Value());
    Preenche("DESCRICAO_TIPO_CREDITO", credito("DESCRICAO_TIPO_CREDITO")->Value());
  }
}

// ---------------------------------------------------------------- the new controls' fields

void TF::LigaCfopMonofasicaIva(TDataSource* itens) {
  // The IVA edits for rate, base and tax are bound to the ICMS columns and have none of their own,
  // so whatever writes ICMS, BASE_CALCULO_ICMS or VALOR_ICMS_NFE changes what they show.
  Liga(itens, {{lkpcb_Dief, "OPERACAO_ST_DIEF"}, {BEdt_qBCMonoReten, "QBCMONORETEN"},
               {BEdt_adRemICMSReten, "ADREMICMSRETEN"}, {Edt_vICMSMonoReten, "VICMSMONORETEN"},
               {Edt_PercentualDestino, "PERCENTUAL_DESTINO"}, {RdG_MotivoReducaoAdRem, "MOTREDADREM"},
               {Edt_qBCMonoRet, "QBCMONORET"}, {Edt_adRemICMSRet, "ADREMICMSRET"}, {Edt_vICMSMonoRet, "VICMSMONORET"},
               {CkB_Libera_qBCMonoReten, "LIBERA_QBCMONORETEN"}, {CkB_LiberavICMSMonoReten, "LIBERA_VICMSMONORETEN"},
               {CkB_LiberaqBCMonoRet, "LIBERA_QBCMONORET"}, {CkB_LiberavICMSMonoRet, "LIBERA_VICMSMONORET"},
               {DBEditRubro, "CODIGO_SITUACAO_TRIBUTARIA"}, {DBText20, "DESCRICAO_SITUACAO_TRIBUTARIA"},
               {DBEditAliquotaIVA, "ICMS"}, {DBEditBaseIVA, "BASE_CALCULO_ICMS"}, {DBEditImpostoIVA, "VALOR_ICMS_NFE"},
               {DBEditInciso, "IVA_INCISO"}, {DBEditCasilla, "IVA_CAIXA"}});
}

void TF::LiberaCfopMonofasicaIva() {
  // The combo lets go of the data source before it is deleted, otherwise it would keep a dangling
  // pointer. Because the members are set to null afterwards, a second call does no harm.
  if (lkpcb_Dief) lkpcb_Dief->SetListSource(nullptr);
  delete DS_Dief;
  DS_Dief = nullptr;
  delete Q_BaseCreditoCFOP;
  Q_BaseCreditoCFOP = nullptr;
}
