// The gate every goods item passes before it is posted: the fiscal checks in their fixed order,
// the stock quantity and batch total, and the few values the gate itself writes.
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/ui/Forms.h"

#include <QRegularExpression>

#include <cmath>

using namespace abas;

namespace {

// Controls of the tax pages that the editor names only here.
template <class T>
T& Controle(const TF_NotasEntradaDetalheItem& item, const char* nome) {
  // The cast checks the type as well as the presence: a control of another class ends in the same
  // exception as a missing one, so callers can use the reference without a null test.
  if (auto* c = dynamic_cast<T*>(item.ControleGate(nome))) return *c;
  throw Exception(QStringLiteral("Controle ") + QString::fromLatin1(nome) + QStringLiteral(" não encontrado"));
}

}  // namespace

// Gives null when no component has the name or when it is not a control. CriaControlesGate takes
// that null as the sign to build one.
TControl* TF_NotasEntradaDetalheItem::ControleGate(const char* nome) const {
  return dynamic_cast<TControl*>(FindComponent(QString::fromLatin1(nome)));
}

// The tax pages build most controls the gate names; those they do not have yet are made here,
// bound to the fields the gate reads through them.
void TF_NotasEntradaDetalheItem::CriaControlesGate() {
  // Skips a name that already exists, so a control built by the tax pages is kept and a repeated
  // call adds no duplicate.
  const auto edita = [this](const char* nome, TWinControl* pai, const QString& rotulo, int left, int top,
                            const char* campo) {
    if (ControleGate(nome)) return;
    Rotulo(this, pai, rotulo, left, top, 140);
    auto* e = Cria<TDBEdit>(this, pai, nome, left, top + 15, 90, 21);
    e->SetDataField(QString::fromLatin1(campo));
  };
  edita("DBEdit53", tsPISCOFINS, QStringLiteral("Alíquota PIS"), 8, 92, "ALIQUOTA_PERCENTUAL_PIS");
  edita("DBEdit54", tsPISCOFINS, QStringLiteral("Alíquota COFINS"), 260, 92, "ALIQUOTA_PERCENTUAL_COFINS");
  const auto texto = [this](const char* nome, const QString& rotulo, int top) {
    if (ControleGate(nome)) return;
    Rotulo(this, tsPISCOFINS, rotulo, 8, top, 110);
    // These texts get no data field here; the gate passes them to the credit checks as controls
    // and reads the credit codes from the row itself.
    Cria<TDBText>(this, tsPISCOFINS, nome, 120, top, 500, 17);
  };
  texto("DBText14", QStringLiteral("Base de Crédito"), 144);
  texto("DBText15", QStringLiteral("Tipo de Crédito"), 166);
  if (!ControleGate("DBLCBFormatoICMSST")) {
    Rotulo(this, tsICMSST, QStringLiteral("Formato ICMS ST Retido"), 8, 48, 200);
    auto* formato = Cria<TDBLookupComboBox>(this, tsICMSST, "DBLCBFormatoICMSST", 8, 63, 312, 21);
    DS_FormatoICMSSTRetido = new TDataSource();
    // The list comes from Q_FormatoICMSSTRetido, which must exist before this runs. The chosen
    // CODIGO is stored in FORMATO_ICMS_ST_RETIDO, the field whose values 1 and 2 the gate tests.
    DS_FormatoICMSSTRetido->SetDataSet(Q_FormatoICMSSTRetido);
    formato->SetListSource(DS_FormatoICMSSTRetido);
    formato->SetKeyField(QStringLiteral("CODIGO"));
    formato->SetListField(QStringLiteral("DESCRICAO"));
    formato->SetDataField(QStringLiteral("FORMATO_ICMS_ST_RETIDO"));
  }
}

// Runs the numbered steps in order, and a refusal calls Abort, which stops the post at that point.
// Values written by earlier steps stay in the row being edited, so a later attempt starts from
// them. The item form must exist, since its controls and batch query are used throughout.
void TF_NotasEntradaDetalhe::Q_Item_EntradaBeforePost(TDataSet* DataSet) {
  TF_NotasEntradaDetalheItem& item = *F_NotasEntradaDetalheItem;
  const auto campo = [DataSet](const char* n) { return DataSet->FindField(QString::fromLatin1(n)); };
  // A missing field and a null both read as 0, so the tests against 0 below also catch values that
  // were not filled in.
  const auto numero = [&campo](const char* n) {
    const TField* f = campo(n);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
  };
  const auto nulo = [&campo](const char* n) { return Vazio(campo(n)); };
  const auto texto = [&campo](const char* n) {
    const TField* f = campo(n);
    return f ? f->AsString() : QString();
  };
  // Ends in Abort, so code after a call to it does not run. The control is optional and gives the
  // user the place to correct.
  const auto recusa = [](const QString& mensagem, TControl* mostra = nullptr) {
    MessageDlg(mensagem, mtError, mbOK);
    MostraControle(mostra);
    Abort();
  };

  // 1
  if (campo("NCM") && campo("NCM_ITEM")) campo("NCM")->SetValue(campo("NCM_ITEM")->Value());
  // 2
  // The CFOP as its number: the row writes it as text ("2.101").
  const double cfop = CfopNumero(texto("CODIGO_NATUREZA_OPERACAO"));
  if (!ValidaCFOPEntrada(cfop)) Abort();
  // 3: 0 and 100 pass
  VerificaIcmsDiferido(DataSet);
  // 4
  if (!ValidaBaseCreditoCFOP(Controle<TDBText>(item, "DBText14"), cfop, numero("CODIGO_BASE_CREDITO"))) Abort();
  if (!ValidaTipoCreditoCFOP(Controle<TDBText>(item, "DBText15"), cfop, numero("CODIGO_TIPO_CREDITO"))) Abort();
  // 5
  const QString pis = texto("SITUACAO_TRIBUTARIA_PIS");
  // The checks are joined with ||, so the first failure skips the rest. A null supplier goes to
  // the last check as 0.
  if (!ValidaSituacaoTributariaICMS(texto("CODIGO_SITUACAO_TRIBUTARIA"), true,
                                    *item.DBEditAliquotaICMS,
                                    vnotaTransferenciaICMS, *item.DBEdit5, nullptr, QString(), V_PossuiRegimeEspecial) ||
      !ValidaSituacaoTributariaIPI(texto("SITUACAO_TRIBUTARIA_IPI"), true,
                                   *item.DBEditAliquotaIPI,
                                   *item.DBEditValorIPI, nullptr) ||
      !ValidaSituacaoTributariaPisCofins(pis, true, Controle<TCustomEdit>(item, "DBEdit53"),
                                         *item.DBEditValorPIS,
                                         Controle<TCustomEdit>(item, "DBEdit54"),
                                         *item.DBEditValorCOFINS, nullptr,
                                         nullptr) ||
      !ValidaPisCofinsPessoaFisica(pis, VarIsNull(ValorNota("CODIGO_FORNECEDOR")) ? 0 : ValorNota("CODIGO_FORNECEDOR").AsFloat()))
    Abort();
  // 6
  v_AlterouQuery = DadosAlterados(static_cast<TQuery*>(DataSet));
  // Settled together with v_AlterouQuery before the steps below write quantity, ST fields and the
  // remittance key, so DadosAlterados looks at the row without those writes.
  v_ConfirmaAlteracao = false;
  // 7
  {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ TAVRO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,:QUANTIDADE,:UNIDADE) "
        "QTDE FROM DUAL"));
    // These three fields are used without a null test, so the dataset must contain them, unlike
    // the ones read through numero or texto.
    q->ParamByName(QStringLiteral("MATERIAL")).SetValue(campo("CODIGO_MATERIAL")->Value());
    q->ParamByName(QStringLiteral("QUANTIDADE")).SetValue(campo("QUANTIDADE_UND")->Value());
    q->ParamByName(QStringLiteral("UNIDADE")).SetValue(campo("UNIDADE_ENTRADA")->Value());
    q->Open();
    // The converted quantity already in the row is the fallback when the query returns no row. A
    // returned row with a null result writes null.
    campo("QUANTIDADE")->SetValue(q->IsEmpty() ? campo("QUANTIDADE_CONVERSAO")->Value() : q->Fields()[0]->Value());
  }
  // 8: a new item has no batches yet
  if (texto("UTILIZA_LOTE_VALIDADE") == QLatin1String("S") && DataSet->State() == dsEdit) {
    // Closed first so that reopening sums the batches of this item and not those of the one
    // checked before.
    item.Q_TotalLote->Close();
    item.Q_TotalLote->ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetValue(campo("SEQUENCIAL_ITEM_ENTRADA")->Value());
    item.Q_TotalLote->Open();
    // Compared with a small tolerance because decimal fractions are not exact in floating point:
    // 0.1 + 0.2 differs from 0.3 in the last digits, which must not count as a divergence.
    if (std::abs(numero("QUANTIDADE_UND") - item.Q_TotalLote->Fields()[0]->AsFloat()) > 1e-9) {
      MessageDlg(QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!"), mtError, mbOK);
      if (DataSet->State() != dsEdit) DataSet->Edit();
      Abort();
    }
  }
  // 9
  campo("APLICACAO_DIRETA")->SetAsInteger(item.CheckBox1->Checked() ? 1 : 0);
  // 10: ICMS ST with credit use, or withheld without it
  {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ substituicao_tributaria FROM tavro_fis.situacao_tributaria\n"
        " WHERE codigo_situacao_tributaria = :situacao_icms"));
    q->ParamByName(QStringLiteral("situacao_icms")).SetAsString(texto("CODIGO_SITUACAO_TRIBUTARIA"));
    q->Open();
    // A code without a register row goes to the branch without credit, the same choice
    // verifica_situacao makes.
    if (!q->IsEmpty() && q->Fields()[0]->AsInteger() == 1) {
      // Base, rate and value are asked for one at a time: the first one at 0 stops the post and
      // its control is shown.
      if (numero("BASE_CALCULO_ICMS_ST") == 0)
        recusa(QStringLiteral("Informe Base Calculo ICMS ST "),
               item.DBEditBaseST);
      if (numero("ALIQUOTA_ICMS_ST") == 0)
        recusa(QStringLiteral("Informe Aliquota ICMS ST "),
               item.DBEditAliquotaST);
      if (numero("VALOR_ICMS_ST") == 0)
        recusa(QStringLiteral("Informe Valor ICMS ST "),
               item.DBEditValorST);
    } else {
      // Repeats the reset made by verifica_situacao for those three fields, so the row is posted
      // without them even if that routine did not run. VALOR_ICMS_ST stays, since the next check
      // needs it.
      for (const char* n : {"BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST"})
        if (TField* f = campo(n)) f->SetAsFloat(0);
      const auto semCredito = [&](const QString& mensagem) {
        MessageDlg(mensagem, mtError, mbOK);
        // The page is brought to the front before the focus moves, because the format box sits on
        // it.
        item.PageControl2->SetActivePage(item.tsICMSST);
        Foca(&Controle<TWinControl>(item, "DBLCBFormatoICMSST"));
        Abort();
      };
      const double formato = numero("FORMATO_ICMS_ST_RETIDO");
      // A null format counts as unknown. An ICMS ST value of 120 with no format is therefore
      // refused, while a value of 0 with no format passes.
      const bool conhecido = !nulo("FORMATO_ICMS_ST_RETIDO") && (formato == 1 || formato == 2);
      if (numero("VALOR_ICMS_ST") > 0 && !conhecido)
        semCredito(QStringLiteral("Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é "
                                  "Obrigatório Informar o Formato!"));
      // Format 2 needs a withheld base and rate here and a withheld value in the check below.
      // Format 1 needs just the value.
      if (formato == 2 && (numero("BASE_CALCULO_ICMS_ST_RETIDO") == 0 || numero("ALIQUOTA_ICMS_ST_RETIDO") == 0))
        semCredito(QStringLiteral("Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da "
                                  "Entrada no Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e Valor!"));
      // Zero or null only: a negative withheld value passes.
      if (conhecido && numero("VALOR_ICMS_ST_RETIDO") == 0)
        semCredito(QStringLiteral("Quando ICMS ST Sem Aproveitamento de Crédito for informado o Formato, é Obrigatório "
                                  "Informar o valor de ICMS ST!"));
    }
  }
  // 11
  if (!nulo("NCM")) validaNcm(texto("NCM"));
  // 12
  if (vRealizaApontamentoRetornoNotaRemessa == 1) {
    // Tests the key and not the typed note number. The key is filled when the remittance edit
    // finds a matching note, so a number that was not resolved is refused here.
    if (numero("SEQUENCIAL_NOTA_SAIDA") == 0)
      recusa(QStringLiteral("Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento "
                            "de Retorno por Nota de Remessa, portanto, torna-se obrigatório o preenchimento da Nota "
                            "Remessa!"),
             item.DBEditNotaSaida);
  } else if (TField* f = campo("SEQUENCIAL_NOTA_SAIDA")) {
    // Without that configuration a key left in the row is removed, so the item is posted with no
    // link to a remittance note.
    f->Clear();
  }
  // 13
  if (!campo("CODIGO_SITUACAO_TRIBUTARIA")->IsNull()) {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ t.* FROM TAVRO_FIS.Situacao_Tributaria t WHERE t.codigo_situacao_tributaria = :codigo"));
    q->ParamByName(QStringLiteral("codigo")).SetAsString(texto("CODIGO_SITUACAO_TRIBUTARIA"));
    q->Open();
    // Earlier steps read an unknown code as zeros and go on; here it stops the post. A null code
    // skips this whole step.
    if (q->IsEmpty()) recusa(QStringLiteral("Código Situação Tributária ICMS inválido!"));
    // A code with a reduction type above 0 must carry a percentage. Type 1 with REDUCAO_ICMS 0 is
    // refused, while type 0 asks for nothing.
    if (q->FieldByName(QStringLiteral("CODIGO_TIPO_REDUCAO"))->AsFloat() > 0 && numero("REDUCAO_ICMS") == 0)
      recusa(QStringLiteral("Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a "
                            "Aliquota de Redução."),
             item.DBEditReducaoICMS);
  }
  // 14
  const TField* forma = MainTable ? MainTable->FindField(QStringLiteral("FORMA_CALCULO_DIFAL")) : nullptr;
  // The calculation form is read from MainTable and the amounts from the row being posted. Form D
  // with a difference of 60 and an internal rate of 0 is refused; with no difference the rate is
  // not asked for.
  if (forma && forma->AsString() == QLatin1String("D") && numero("DIFERENCIAL_ALIQUOTA") > 0 &&
      numero("ALIQUOTA_ICMS_INTERNO") <= 0)
    recusa(QStringLiteral("Atenção! Para Forma de Base Calculo Dupla é necessário Informar a Aliquota Interna referente "
                          "ao Diferencial de Alíquota."),
           &Controle<TControl>(item, "DBEdit37"));
  // 15: the header compares its total plus this difference with its cost distribution
  const TField* total = campo("VALOR_TOTAL");
  const Variant antigo = total->OldValue();
  // Adds what this post changes in the item's total: an edit from 100 to 130 adds 30, and a new
  // item of 80, with no old value, adds 80. It stands after the last check so that a refused post
  // does not shift the running difference.
  dif_mercadoria += (total->IsNull() ? 0 : total->AsFloat()) -
                    (VarIsNull(antigo) || VarIsEmpty(antigo) ? 0 : antigo.AsFloat());
}
