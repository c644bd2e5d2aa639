// The item's taxation by its three situation codes: verifica_situacao, the one routine that
// recomputes the ICMS, IPI, PIS/COFINS and ISS bases and values, and the three code edits.
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"

using namespace abas;
using namespace itemabas;

namespace {

// A closed ST, reduction or DIFAL edit.
void Fecha(TWinControl* c) {
  c->SetEnabled(false);
  c->SetColor(clInactiveBorder);
}

// Counterpart of Fecha: enabled state and colour are set as a pair, so an edit that reopens also
// loses its closed colour.
void Abre(TWinControl* c) {
  c->SetEnabled(true);
  c->SetColor(clWindow);
}

void AbreOuFecha(TWinControl* c, bool abre) { abre ? Abre(c) : Fecha(c); }

// Reads a header-form number through a member pointer. With no header form open the answer is 0,
// so the tests for 1 below treat the transfer and special-regime flags as off.
double Cabecalho(double TF_NotasEntradaDetalhe::* campo) {
  return F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->*campo : 0;
}

// A null or empty invoice value counts as 0, which parte then turns into no share for the item.
double NumeroNota(const char* nome) {
  const Variant v = ValorNota(nome);
  return VarIsNull(v) || VarIsEmpty(v) ? 0 : v.AsFloat();
}

// Tax type of a code in one of the registers; a code without a row reads as type 0.
int TipoTributacao(const QString& tabela, const QString& chave, const QString& codigo) {
  // A blank code is answered without a query. Type 0 is neither 1 nor 3, so such an item takes the
  // untaxed branch for IPI and gets no new PIS or COFINS value.
  if (codigo.trimmed().isEmpty()) return 0;
  return Inteiro(BuscaValorCampo(tabela, QStringLiteral("codigo_tipo_tributacao"), chave, QString(), codigo));
}

}  // namespace

// Works on the row in place: each step writes fields that later steps read back, so bases come
// before values and the reduction is settled before the base. The atualiza flags decide which
// bases and values are rewritten. Other effects do not wait for a flag, such as clearing the
// reduction or the rate of an untaxed item, opening and closing edits, and zeroing the ICMS ST
// side that is not in use.
void TF_NotasEntradaDetalheItem::verifica_situacao(
    const QString& situacao_icms, const QString& situacao_ipi, const QString& situacao_pis_cofins, bool pergunta,
    bool atualiza_base, bool atualiza_valor_imposto, bool atualiza_base_ipi, bool atualiza_valor_ipi,
    bool atualiza_base_pis_cofins, bool atualiza_base_iss, bool atualiza_valor_pis, bool atualiza_valor_cofins,
    bool atualiza_valor_iss, bool atualiza_valor_desoneracao) {
  if (!MainTable || !MainTable->Active()) return;
  // Reads the field at the moment of the call, so a value written by grava a line earlier is the
  // one used. Caching these numbers at the top would break the steps that build on each other.
  const auto n = [this](const char* nome) { return Numero(nome); };
  const auto grava = [this](const char* nome, const Variant& v) { Escreve(MainTable, nome, v); };

  // 1. The ICMS register row and the other two tax types.
  int ti = 0, st = 0;
  {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG #6775*/ NVL(CODIGO_TIPO_TRIBUTACAO, 0) CODIGO_TIPO_TRIBUTACAO,\n"
        "       NVL(SUBSTITUICAO_TRIBUTARIA, 0) SUBSTITUICAO_TRIBUTARIA, NVL(CODIGO_TIPO_REDUCAO, 0) CODIGO_TIPO_REDUCAO,\n"
        "       NVL(DIFERIMENTO, 0) DIFERIMENTO\n"
        "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :codigo"));
    q->ParamByName(QStringLiteral("codigo")).SetAsString(situacao_icms);
    q->Open();
    // A code without a register row gives 0 in each column: not taxed, no ST credit, no reduction
    // and no deferral.
    const auto col = [&q](int i) { return q->IsEmpty() ? 0 : q->Fields()[i]->AsInteger(); };
    ti = col(0);
    st = col(1);
    // These results go into members because the steps below and other methods of the form work
    // from them; ti and st are short local copies for this run.
    V_Codigo_TipoTributacao = ti;
    V_CodigoTipoReducao = col(2);
    V_Diferimento = col(3);
    V_CodigoSituacaoTributaria = situacao_icms;
  }
  const int tipi = TipoTributacao(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI"),
                                   QStringLiteral("codigo_situacao_ipi"), situacao_ipi);
  const int tpc = TipoTributacao(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"),
                                  QStringLiteral("codigo_situacao_pis_cofins"), situacao_pis_cofins);
  // 2
  V_TributacaoMonofasica = TributacaoMonofasica(situacao_icms);
  // 3. DIFAL edits by where the CFOP comes from.
  Fecha(DBEdit45);
  // Stays false when the item has no CFOP yet, so DBEdit37 opens just for a CFOP whose register
  // type is FE.
  bool foraDoEstado = false;
  if (!Vazio(Campo("CODIGO_NATUREZA_OPERACAO")))
    foraDoEstado = VarToStr(BuscaValorCampo(QStringLiteral("Tavro_Mat.NATUREZA_OPERACAO"), QStringLiteral("TIPO_NATUREZA"),
                                            QStringLiteral("CODIGO_NATUREZA_OPERACAO"), QString(),
                                            Campo("CODIGO_NATUREZA_OPERACAO")->Value())) == QLatin1String("FE");
  AbreOuFecha(DBEdit37, foraDoEstado);
  // 4. Price-list value.
  double pauta = 0;
  // An empty, zero or negative unit value leaves pauta at 0, which the base formula takes as no
  // price list. A unit value of 12.50 on a converted quantity of 4 gives 50.00.
  if (!Vazio(Campo("VALOR_UNITARIO_PAUTA")) && n("VALOR_UNITARIO_PAUTA") > 0)
    pauta = Redonda(2, n("VALOR_UNITARIO_PAUTA") * n("QUANTIDADE_CONVERSAO"));
  // 5
  HabilitaCampoDiferimento(situacao_icms, edtIcmsDiferido, V_Diferimento);
  // 6. Shares of the invoice's totals, unrounded; a total of 0 gives no share.
  const double mercadoria = n("VALOR_MERCADORIA");
  // Discounts and accessory expenses are spread over goods plus services, while freight is spread
  // over goods alone; hence the two totals.
  const double produtosServicos = NumeroNota("TOTAL_PRODUTOS") + NumeroNota("VALOR_SERVICO");
  const double produtos = NumeroNota("TOTAL_PRODUTOS");
  // The item's percentage of the total applied to the amount. For goods of 200 in a total of 1000,
  // an amount of 50 gives 50 * 20 / 100 = 10. An amount of zero or less gives 0.
  const auto parte = [mercadoria](double valor, double total) {
    return valor > 0 && total != 0 ? valor * (mercadoria * 100 / total) / 100 : 0.0;
  };
  const double r = parte(NumeroNota("DESCONTOS"), produtosServicos);
  const double e = parte(NumeroNota("DESPESAS_ACESSORIAS"), produtosServicos) + parte(NumeroNota("FRETE"), produtos);
  // Net item value that most of the bases below start from. With goods of 200, invoice products
  // 800, services 200, discount 50, expenses 30 and freight 40: r = 10, e = 6 + 10 = 16, and g =
  // 200 + 16 - 10 = 206.
  const double g = mercadoria + e - r;
  // 7. The base formula, read when it is used (after the reduction may have been cleared).
  const auto formula = [&] {
    // The reduction is a percentage taken off the base. With price-list mode 1, pauta 300, e 16, r
    // 10 and a reduction of 10, the base is 306 - 30.6 = 275.4. Without a usable price-list value
    // the base starts from g, and the percentage is applied to VALOR_TOTAL plus e minus r.
    const double red = n("REDUCAO_ICMS");
    if (n("MODALIDADE_ICMS") == 1 && pauta > 0) return (pauta + e - r) - red * (pauta + e - r) / 100;
    return g - red * (n("VALOR_TOTAL") + e - r) / 100;
  };
  // Writes the full tax first and then takes the deferred percentage off what it has just written.
  // A base of 1000 at 18 percent with 40 percent deferred gives 180 and then 108. The base has to
  // be final before this runs.
  const auto valorIcms = [&] {
    grava("VALOR_ICMS_NFE", n("ICMS") * n("BASE_CALCULO_ICMS") / 100);
    grava("VALOR_ICMS_NFE", n("VALOR_ICMS_NFE") * (1 - n("ICMS_DIFERIDO") / 100));
  };
  // Taken before the branches write anything. An item with no base gets one even when the caller
  // did not ask for it with atualiza_base.
  const bool semBase = Vazio(Campo("BASE_CALCULO_ICMS")) || n("BASE_CALCULO_ICMS") == 0;
  if (ti == 1) {
    // 8
    AbreOuFecha(DBEdit20, V_CodigoTipoReducao != 0);
    // Must come before formula runs: a percentage left from an earlier code would otherwise still
    // lower the new base.
    if (V_CodigoTipoReducao == 0) grava("REDUCAO_ICMS", 0);
    // Single-phase items keep base and value untouched here; calcularIcmsMonofasico handles them
    // in the last step.
    if (!V_TributacaoMonofasica) {
      // A missing base or an explicit request recomputes without asking. The question below is
      // reached when a base already exists, atualiza_base is off and the caller allows questions.
      if (semBase || atualiza_base) {
        grava("BASE_CALCULO_ICMS", formula());
        if (atualiza_valor_imposto) grava("VALOR_ICMS_NFE", n("ICMS") * n("BASE_CALCULO_ICMS") / 100);
      } else if (pergunta &&
                 MessageDlg(QStringLiteral("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo "
                                           "de ICMS e Valor Imposto! Deseja reprocessar o valor destes campos? "),
                            mtConfirmation, mbYesNo) == mrYes) {
        grava("BASE_CALCULO_ICMS", g - n("REDUCAO_ICMS") * g / 100);
        if (atualiza_valor_imposto) grava("VALOR_ICMS_NFE", n("ICMS") * n("BASE_CALCULO_ICMS") / 100);
      }
      // Runs even when the base was kept, so a changed rate still reaches the value. It also
      // applies the deferral, which the direct writes above leave out.
      if (atualiza_valor_imposto) valorIcms();
    }
    atualizarDifal();
  } else {
    // 9
    Fecha(DBEdit20);
    // Either header flag is enough. Combined with code 090 it lets an item outside tax type 1 keep
    // a rate and a value.
    const bool especial = Cabecalho(&TF_NotasEntradaDetalhe::vnotaTransferenciaICMS) == 1 ||
                          Cabecalho(&TF_NotasEntradaDetalhe::V_PossuiRegimeEspecial) == 1;
    const bool outras = situacao_icms == QLatin1String("090");
    if (especial && outras) {
      // The rate comes back from aliq_New, since a plain untaxed item has it set to 0 in the other
      // branch. It must be in place before valorIcms reads it.
      grava("ICMS", aliq_New);
      Abre(DBEdit4);
      Abre(DBEdit18);
    } else {
      grava("ICMS", 0);
    }
    // Cleared before formula is called, so the base here is the full amount: 206 in the example
    // above, or the price-list value plus e minus r.
    grava("REDUCAO_ICMS", 0);
    if (!V_TributacaoMonofasica) {
      if (semBase || atualiza_base) grava("BASE_CALCULO_ICMS", formula());
      // The value is zeroed except for code 090 under a special header flag. When the flag is set
      // but the code is another one, valorIcms below still runs, yet the rate is already 0 and the
      // result stays 0.
      if (!(especial && outras)) grava("VALOR_ICMS_NFE", 0);
      if (atualiza_valor_imposto && especial) valorIcms();
    }
    atualizarDifal();
  }
  // 10. IPI
  if (tipi == 1) {
    // Base before value, because the value is computed from the stored base. If the base is not
    // refreshed, the value uses the one already in the row.
    if (atualiza_base_ipi) grava("BASE_CALCULO_IPI", g);
    if (atualiza_valor_ipi) grava("VALOR_IPI_NFE", n("IPI") * n("BASE_CALCULO_IPI") / 100);
  } else {
    // The rate is cleared whatever the flags say. The base takes in VALOR_IPI, a different field
    // from VALOR_IPI_NFE, which is the one set to 0 here.
    grava("IPI", 0);
    if (atualiza_base_ipi) grava("BASE_CALCULO_IPI", n("VALOR_IPI") + g);
    if (atualiza_valor_ipi) grava("VALOR_IPI_NFE", 0);
  }
  // 11. ICMS ST with or without the use of its credit.
  const bool credito = st == 1;
  // The two ICMS ST groups exclude each other. The side not in use is closed and its fields are
  // reset, so numbers entered under an earlier code are not posted with the new one.
  gbAproveitamentoCredito->SetEnabled(credito);
  gbSemAproveitamentoCredito->SetEnabled(!credito);
  for (TWinControl* c : std::initializer_list<TWinControl*>{DbEdtBaseCalculoAproveitamentoICMSST, DbEdtAliquotaAproveitamentoICMSST, DBEditReducaoICMSST,
                                                            DbEdtValorAproveitamentoICMSST, DBEditAnulacaoProporcional})
    AbreOuFecha(c, credito);
  if (credito) {
    for (TWinControl* c : std::initializer_list<TWinControl*>{DBLCBFormatoICMSST, DBEditBaseICMSSTRetido,
                                                              DBEditAliquotaICMSSTRetido, DBEditReducaoICMSSTRetido,
                                                              DbEdtValorSAproveitamentoICMSST})
      Fecha(c);
    grava("FORMATO_ICMS_ST_RETIDO", Null());
    for (const char* c : {"BASE_CALCULO_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO", "ALIQUOTA_RED_ICMS_ST_RETIDO"})
      grava(c, 0);
  } else {
    // Mirror of the branch above, but VALOR_ICMS_ST is left out of the reset: the edit below may
    // show it and the post gate still reads it.
    for (const char* c : {"BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST", "ANULACAO_PROPORCIONAL"})
      grava(c, 0);
    Abre(DBLCBFormatoICMSST);
    Abre(DbEdtValorSAproveitamentoICMSST);
    // Formats 1 and 2 open the withheld base, rate and reduction; another value keeps them closed.
    const int formato = int(n("FORMATO_ICMS_ST_RETIDO"));
    const bool retido = formato == 1 || formato == 2;
    for (TWinControl* c : std::initializer_list<TWinControl*>{DBEditBaseICMSSTRetido, DBEditAliquotaICMSSTRetido,
                                                              DBEditReducaoICMSSTRetido})
      AbreOuFecha(c, retido);
    // One edit serves two fields. Under format 1 or 2 it is bound to the withheld value; otherwise
    // it shows VALOR_ICMS_ST and is closed just below, so the binding has to follow the format
    // each time this runs.
    DbEdtValorSAproveitamentoICMSST->SetDataField(retido ? QStringLiteral("VALOR_ICMS_ST_RETIDO")
                                                         : QStringLiteral("VALOR_ICMS_ST"));
    if (!retido) Fecha(DbEdtValorSAproveitamentoICMSST);
    if (formato == 1 && n("VALOR_ICMS_ST_RETIDO") == 0) grava("VALOR_ICMS_ST", 0);
  }
  // 12, 13. PIS/COFINS bases
  if (atualiza_base_pis_cofins) {
    grava("BASE_CALCULO_PIS", g);
    // Copied from the PIS base just written, so both taxes start from the same amount.
    grava("BASE_CALCULO_COFINS", n("BASE_CALCULO_PIS"));
  }
  // Placed after the bases are rewritten and before the values are computed, so that a base
  // changed here reaches both taxes. It does not depend on atualiza_base_pis_cofins.
  if (n("VALOR_ICMS_DESTACADO_NFE") > 0) deduzirBasePisCofins(mercadoria, e, r, 0);
  // 14
  if (tpc == 1 || tpc == 3) {
    // For the other tax types the value fields are left as they stand. A base of 206 at 1.65
    // percent gives 3.399.
    if (atualiza_valor_pis) grava("VALOR_PIS_NFE", n("ALIQUOTA_PERCENTUAL_PIS") * n("BASE_CALCULO_PIS") / 100);
    if (atualiza_valor_cofins)
      grava("VALOR_COFINS_NFE", n("ALIQUOTA_PERCENTUAL_COFINS") * n("BASE_CALCULO_COFINS") / 100);
  }
  // 15. ISS
  if (atualiza_base_iss) grava("BASE_CALCULO_ISS", g);
  if (atualiza_valor_iss) grava("VALOR_ISS", n("ALIQUOTA_ISS") * n("BASE_CALCULO_ISS") / 100);
  // 16. The credit boxes from their fields, each with its click.
  cbIcms->SetChecked(n("CREDITA_ICMS") == 1);
  cbIcmsClick(cbIcms);
  CBICMSST->SetChecked(n("CREDITA_ICMS_ST") == 1);
  CBICMSSTClick(CBICMSST);
  cbIpi->SetChecked(n("CREDITA_IPI") == 1);
  cbIpiClick(cbIpi);
  // Both boxes are set before either click runs, so a click that looks at the pair finds both up
  // to date.
  cbPis->SetChecked(n("CREDITA_PIS") == 1);
  cbCofins->SetChecked(n("CREDITA_COFINS") == 1);
  cbPisClick(cbPis);
  cbCofinsClick(cbCofins);
  // 17
  sit_trib_Old = sit_trib_New;
  // 18. Relief under a special regime.
  if (atualiza_valor_desoneracao && Cabecalho(&TF_NotasEntradaDetalhe::V_PossuiRegimeEspecial) == 1 && EmEdicao()) {
    // Reset so that amounts from an earlier calculation are not carried into this one.
    V_Valor_ICMS = 0;
    V_Valor_Desonerado = 0;
    if (n("ALIQUOTA_DESONERACAO") > 0) {
      CalculaDesoneracaoICMS(V_Valor_ICMS, V_Valor_Desonerado, n("BASE_CALCULO_ICMS"), n("ICMS"),
                             n("ALIQUOTA_DESONERACAO"));
      // Replaces the ICMS value written in steps 8 and 9, so the relief has to come after them.
      // With no relief rate, that value stays and a leftover relief amount is cleared instead.
      grava("VALOR_ICMS_NFE", V_Valor_ICMS);
      grava("VALOR_DESONERACAO", V_Valor_Desonerado);
    } else if (n("VALOR_DESONERACAO") > 0) {
      grava("VALOR_DESONERACAO", 0);
    }
  }
  // 19
  if (V_TributacaoMonofasica) calcularIcmsMonofasico();
}

// ---------------------------------------------------------------- the three code edits

void TF_NotasEntradaDetalheItem::DBEdit23Enter(TObject*) { sit_trib_Old = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA"); }

// Focus moves to the edit before the search opens, so its Enter handler can record the old code
// that DBEdit23Exit compares with the picked one.
void TF_NotasEntradaDetalheItem::b_STributariaClick(TObject*) {
  Foca(DBEdit23);
  Escolhido(MainTable, DBEdit23, F_PesquisaGlobal5->Open(kPesquisaSituacaoIcms, 2, 1, 1, pgWordSearch));
}

void TF_NotasEntradaDetalheItem::DBEdit23Exit(TObject*) {
  if (DBEdit23->Text().isEmpty()) {
    Escreve(MainTable, "DESCRICAO_SITUACAO_TRIBUTARIA", Null());
    // An empty code clears the description and lets the user leave, while the IPI and PIS/COFINS
    // edits abort in the same case.
    return;
  }
  validarSituacaoMonofasica();
  sit_trib_New = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA");
  // Has to be captured before the recalculation, because verifica_situacao copies sit_trib_New
  // into sit_trib_Old. That copy also means a second exit with the same code does not count as a
  // change.
  const bool mudou = sit_trib_New != sit_trib_Old;
  // Done before the validation and before r.valor is read, since both work from the state of this
  // box.
  if (mudou) DesmarcaOuAtualiza(chkLiberadoICMS);
  const double transferencia = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->vnotaTransferenciaICMS : 0;
  const double regime = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->V_PossuiRegimeEspecial : 0;
  if (!ValidaSituacaoTributariaICMS(sit_trib_New, false, *DBEdit18, transferencia, *DBEdit5, chkLiberadoICMS, QString(),
                                    regime)) {
    // Abort leaves the handler, so a refused code gets no description and triggers no
    // recalculation.
    PageControl2->SetActivePage(tsICMS);
    Foca(DBEdit23);
    Abort();
  }
  if (!sit_trib_New.trimmed().isEmpty()) {
    const auto busca = [this](const char* coluna) {
      return BuscaValorCampo(QStringLiteral("Tavro_fis.Situacao_tributaria"), QString::fromLatin1(coluna),
                             QStringLiteral("codigo_situacao_tributaria"), QString(), sit_trib_New);
    };
    Escreve(MainTable, "DESCRICAO_SITUACAO_TRIBUTARIA", busca("descricao"));
    V_CodigoTipoTributacao = Inteiro(busca("codigo_tipo_tributacao"));
  }
  if (DBEdit23->Text().isEmpty()) {
    MessageDlg(QStringLiteral("Informe uma situação tributária válida"), mtError, mbOK);
    Foca(DBEdit23);
  }
  const bool monofasica = TributacaoMonofasica(sit_trib_New);
  if (mudou && monofasica) {
    // Entering a single-phase code loads its data and resets the release flags. Leaving for
    // another code zeroes the single-phase amounts instead, and both happen before the
    // recalculation reads the row.
    carregarDadosMonofasicos();
    for (const char* c : {"LIBERA_QBCMONORETEN", "LIBERA_VICMSMONORETEN", "LIBERA_QBCMONORET", "LIBERA_VICMSMONORET"})
      Escreve(MainTable, c, 0);
  } else if (mudou) {
    for (const char* c : {"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "QBCMONORET", "ADREMICMSRET",
                          "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF", "PERCENTUAL_INDICE_MISTURA",
                          "PERCENTUAL_DESTINO"})
      Escreve(MainTable, c, 0);
    Escreve(MainTable, "MOTREDADREM", 9);
    configurarRotulosMonofasicos(false);
  }
  configurarCamposDesoneracao(DBEdit25, DBEdit26, regime);
  // A changed code refreshes the base; the value is refreshed unless the release box is ticked.
  // The same code with the box ticked therefore asks for neither.
  Recalculo r;
  r.base = mudou;
  r.valor = !chkLiberadoICMS->Checked();
  Recalcula(*this, r);
  Valor_Unitario(DBEdit23);
  Foca(DBEdit18);
  // Cleared before the PIS/COFINS pass below, because verifica_situacao tests this field when
  // deciding whether to deduct from those bases.
  if (mudou) Escreve(MainTable, "VALOR_ICMS_DESTACADO_NFE", 0);
  configurarIcmsDestacado(V_CodigoTipoTributacao);
  if (mudou && Inteiro(ValorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS")) == 1) {
    // A second pass limited to PIS and COFINS, needed when the invoice's flag ties their bases to
    // the ICMS. A ticked release box keeps the value of its own tax.
    Recalculo p;
    p.basePisCofins = true;
    p.valorPis = !chkLiberadoPIS->Checked();
    p.valorCofins = !chkLiberadoCOFINS->Checked();
    Recalcula(*this, p);
  }
  // Comes last, so the relief starts from the bases and values the passes above have settled.
  if (mudou) calcularDesoneracao();
}

void TF_NotasEntradaDetalheItem::DBEdit38Enter(TObject*) { sitTribIPIOld = Texto(MainTable, "SITUACAO_TRIBUTARIA_IPI"); }

void TF_NotasEntradaDetalheItem::SpeedButton11Click(TObject*) {
  Foca(DBEdit38);
  // The code is the second column of this list and the numbers passed start with 2, 1. The
  // PIS/COFINS search lists the code first and passes 1, 2, so column order and these numbers have
  // to change together.
  Escolhido(MainTable, DBEdit38,
            F_PesquisaGlobal5->Open(QStringLiteral("SELECT /*PRG #1757*/ DESCRICAO \"Descrição\",\n"
                                                   "       CODIGO_SITUACAO_IPI \"Código\"\n"
                                                   "  FROM TAVRO_FIS.Situacao_Tributaria_ipi WHERE OPERACAO = 'E'\n"
                                                   " ORDER BY 1"),
                                    2, 1, 1, pgWordSearch));
}

void TF_NotasEntradaDetalheItem::DBEdit38Exit(TObject*) {
  sitTribIPINew = Texto(MainTable, "SITUACAO_TRIBUTARIA_IPI");
  if (DBEdit38->Text().isEmpty()) {
    Escreve(MainTable, "DESCRICAO_SITUACAO_IPI", Null());
    // Stops the exit once the description is cleared, so no recalculation runs with an empty code.
    Abort();
  }
  const bool mudou = sitTribIPINew != sitTribIPIOld;
  if (mudou) DesmarcaOuAtualiza(chkLiberadoIPI);
  if (!ValidaSituacaoTributariaIPI(sitTribIPINew, false, *DBEdit21, *DBEdit48, chkLiberadoIPI)) {
    PageControl2->SetActivePage(tsIPI);
    Foca(DBEdit38);
    Abort();
  }
  // Reached after the validation has passed, so a refused code keeps the previous description.
  Escreve(MainTable, "DESCRICAO_SITUACAO_IPI",
          BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI"),
                          QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_SITUACAO_IPI"),
                          QString(), sitTribIPINew));
  Recalculo r;
  // A new code rebuilds the IPI base, while the value follows the release box even when the code
  // is unchanged.
  r.baseIpi = mudou;
  r.valorIpi = !chkLiberadoIPI->Checked();
  Recalcula(*this, r);
}

void TF_NotasEntradaDetalheItem::DBEdit51Enter(TObject*) {
  sit_trib_pis_cofins_old = Texto(MainTable, "SITUACAO_TRIBUTARIA_PIS");
}

void TF_NotasEntradaDetalheItem::b_sit_pis_cofinsClick(TObject*) {
  Foca(DBEdit51);
  Escolhido(MainTable, DBEdit51,
            F_PesquisaGlobal5->Open(QStringLiteral("SELECT /*PRG# 6775*/ CODIGO_SITUACAO_PIS_COFINS \"Código\",\n"
                                                   "       DESCRICAO \"Descrição\"\n"
                                                   "  FROM tavro_fis.situacao_tributaria_pis_cofins WHERE operacao = 'E'\n"
                                                   " ORDER BY 1"),
                                    1, 2, 1, pgWordSearch));
}

void TF_NotasEntradaDetalheItem::DBEdit51Exit(TObject*) {
  if (DBEdit51->Text().isEmpty()) {
    Escreve(MainTable, "DESCRICAO_SITUACAO_PIS_COFINS", Null());
    Abort();
  }
  sit_trib_pis_cofins_new = Texto(MainTable, "SITUACAO_TRIBUTARIA_PIS");
  const bool mudou = sit_trib_pis_cofins_new != sit_trib_pis_cofins_old;
  // One code serves both taxes, so a change touches both release boxes, and later each box decides
  // about its own value.
  if (mudou) {
    DesmarcaOuAtualiza(chkLiberadoPIS);
    DesmarcaOuAtualiza(chkLiberadoCOFINS);
  }
  if (!ValidaSituacaoTributariaPisCofins(sit_trib_pis_cofins_new, false, *DBEdit53, *DBEdit56, *DBEdit54, *DBEdit57,
                                         chkLiberadoPIS, chkLiberadoCOFINS)) {
    PageControl2->SetActivePage(tsPISCOFINS);
    Foca(DBEdit51);
    Abort();
  }
  // Null for a code that is not one of entries.
  Escreve(MainTable, "DESCRICAO_SITUACAO_PIS_COFINS",
          BuscaValorCampo(QStringLiteral("TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"),
                          QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"),
                          QStringLiteral(" OPERACAO = 'E' "), sit_trib_pis_cofins_new));
  Recalculo r;
  r.basePisCofins = mudou;
  r.valorPis = !chkLiberadoPIS->Checked();
  r.valorCofins = !chkLiberadoCOFINS->Checked();
  Recalcula(*this, r);
  // The callback holds its own copy of r, so PadroesPisCofins can repeat the recalculation with
  // the same flags after changing the row.
  PadroesPisCofins(mudou, [this, r] { Recalcula(*this, r); });
}

// ---------------------------------------------------------------- DIFAL refresh

void TF_NotasEntradaDetalheItem::atualizarDifal() {
  // verifica_situacao calls this on each run that gets past its own check, also outside editing or
  // on a half-filled item. The rate difference is computed once the row is being edited and the
  // material, fiscal classification, CFOP and ICMS code are all filled.
  if (!EmEdicao()) return;
  for (const char* c : {"CODIGO_MATERIAL", "ID_CLASSIFICACAO_FISCAL", "CODIGO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA"})
    if (Vazio(Campo(c))) return;
  calcularDiferencialAliquota();
}
