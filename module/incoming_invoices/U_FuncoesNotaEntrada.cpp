/*
 * Checks the tax codes of an incoming invoice item against the database, opens or locks the edits
 * that depend on them, and computes ICMS relief and the DIFAL. The situation-code checks look up
 * the code's row, compare rate and value with what it demands, then set the edits and the release
 * boxes from the same row. For the DIFAL, FormaCalculoDifal picks the method, DiferencialAliquota
 * gives the rate gap, and CalculaDifal gets first the base and then the value from a database
 * package. Nothing is kept between calls: results go into the controls, the reference parameters
 * and the return value.
 */
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"

#include <memory>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

namespace {

constexpr TColor kLiberado = TColor(0xAEFFFF);
constexpr TColor kFonteBloqueada = TColor(0x808080);

// The caller owns the query, so every return path of the functions below frees it without a
// further step.
std::unique_ptr<TQuery> NovaQuery(const QString& alias = QStringLiteral("Data_Base")) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(alias);
  return q;
}

void Erro(const QString& texto) { MessageDlg(texto, mtError, mbOK); }

TField* CampoDe(TCustomEdit& edit) {
  // A cross-cast: it succeeds only when the edit's class also derives from TDataAware. Null
  // therefore means a plain edit or a data-aware one whose Field() is null, and callers treat both
  // as unbound.
  auto* dados = dynamic_cast<TDataAware*>(&edit);
  return dados ? dados->Field() : nullptr;
}

// The edit's value: its field when bound, else its text; empty counts as 0.
double ValorDe(TCustomEdit& edit) {
  if (TField* f = CampoDe(edit)) return f->IsNull() ? 0 : f->AsFloat();
  // Text that is not a number counts as 0 as well, so the "greater than zero" checks below refuse
  // it like an empty edit.
  return StrToFloatDef(edit.Text(), 0);
}

void Zera(TCustomEdit& edit) {
  TField* f = CampoDe(edit);
  if (!f) {
    edit.SetText(QStringLiteral("0"));
    return;
  }
  TDataSet* ds = f->DataSet();
  // A bound field is written only while its dataset is being edited or inserted. On a record that
  // is merely being viewed the stored value stays, since assigning a field outside those states is
  // an error.
  if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) f->SetAsFloat(0);
}

// Closing an edit also discards its amount, so a tax that does not apply leaves no old number
// behind in a record being edited.
void NaoAplicavel(TCustomEdit& edit) {
  edit.SetColor(clMenu);
  edit.SetEnabled(false);
  Zera(edit);
}

// Restores the colour and the enabled state only. The amount NaoAplicavel zeroed is not kept
// anywhere and has to be entered or calculated again.
void Aplicavel(TCustomEdit& edit) {
  edit.SetColor(clWindow);
  edit.SetEnabled(true);
}

// Released (the user's override) or locked by its release box.
void LiberaValor(TCustomEdit& valor, bool liberado) {
  // Read-only is separate from the enabled state that NaoAplicavel and Aplicavel set: releasing a
  // value here does not enable an edit they disabled. The colour is shared, so whichever runs last
  // decides it.
  valor.SetReadOnly(!liberado);
  valor.SetColor(liberado ? kLiberado : clBtnFace);
  valor.Font()->SetColor(liberado ? clBlack : kFonteBloqueada);
}

// The box is usable only where the situation code computes the value.
void AjustaLiberacao(TDBCheckBox* caixa, TCustomEdit& valor, bool permitido) {
  // Without a box there is nothing to release by, and the value edit keeps its present state.
  if (!caixa) return;
  caixa->SetEnabled(permitido);
  // The tick is removed before the lock is set, so an override from an earlier code does not come
  // back when a later code enables the box again.
  if (!permitido) caixa->SetChecked(false);
  LiberaValor(valor, permitido && caixa->Checked());
}

double NumeroDef(const QString& texto) {
  bool ok = false;
  const double v = texto.trimmed().toDouble(&ok);
  return ok ? v : 0;
}

// Common body of the credit type and credit base checks. Table and column names cannot be bound as
// parameters, so they are joined into the SQL text and must be fixed names from the code; the CFOP
// and the credit code are bound.
bool ValidaCreditoCFOP(TDBText& Descricao, double CFOP, double Codigo, const QString& tabela,
                       const QString& tabelaCfop, const QString& coluna, const QString& mensagem) {
  auto q = NovaQuery();
  q->SQL().Add(QStringLiteral("SELECT /*PRG #1757*/ t.codigo_credito \"Código\", t.descricao \"Descrição\""));
  q->SQL().Add(QStringLiteral("  FROM ") + tabela + QStringLiteral(" t"));
  q->SQL().Add(QStringLiteral(" INNER JOIN ") + tabelaCfop + QStringLiteral(" tc ON (tc.") + coluna +
               QStringLiteral(" = t.codigo_credito)"));
  // Registers write the code with or without its dot ("1.102", "1102"): its digits compare.
  q->SQL().Add(QStringLiteral(" WHERE TAVRO.SO_NUMERO(tc.codigo_natureza_operacao) = :codigo_natureza_operacao"));
  q->SQL().Add(QStringLiteral("   AND t.codigo_credito = :codigo_credito"));
  q->SQL().Add(QStringLiteral(" ORDER BY t.codigo_credito"));
  // The CFOP must arrive as a whole number. 1102 becomes "1102" and equals the digits of a stored
  // "1.102"; a fraction such as 1.102 would keep its separator and match nothing.
  q->ParamByName(QStringLiteral("codigo_natureza_operacao")).SetAsString(FloatToStr(CFOP));
  q->ParamByName(QStringLiteral("codigo_credito")).SetAsFloat(Codigo);
  q->Open();
  TField* campo = Descricao.Field();
  const bool achou = !q->IsEmpty();
  // The description follows the result both ways: a refused code clears the text of the previous
  // one. Unlike Zera, this write does not look at the dataset state, so a bound dataset must
  // already be in edit or insert.
  if (campo) campo->SetAsString(achou ? q->FieldByName(QStringLiteral("Descrição"))->AsString() : QString());
  if (achou) return true;
  Erro(mensagem + FloatToStr(CFOP) + QStringLiteral("! "));
  return false;
}

// Runs a query for a single number. liga must bind the parameters, as it is called between setting
// the text and opening; the answer is the first column of the first row, or 0 when there is no
// row.
double UmValor(const QString& sql, const std::function<void(TQuery&)>& liga) {
  auto q = NovaQuery(QStringLiteral("Data_base"));
  q->SQL().SetText(sql);
  liga(*q);
  q->Open();
  return q->IsEmpty() ? 0 : q->Fields()[0]->AsFloat();
}

}  // namespace

// Only repeats the box's present tick on the value edit; it neither enables nor clears the box as
// AjustaLiberacao does. The result is true in every case, so it says nothing about validity.
bool HabilitaCampoLiberado(TCustomEdit& Valor, TDBCheckBox* Liberado) {
  if (Liberado) LiberaValor(Valor, Liberado->Checked());
  return true;
}

bool HabilitaLiberacaoISS(TCustomEdit& Base, TCustomEdit& Aliquota, TCustomEdit& Valor, TDBCheckBox* Liberado) {
  if (!Liberado) return true;
  // The ISS value counts as computed only with both factors above zero. With base 500 and rate 0
  // the box is disabled and unticked and the value locked, even if it had been released.
  AjustaLiberacao(Liberado, Valor, ValorDe(Base) > 0 && ValorDe(Aliquota) > 0);
  return true;
}

// An unknown code returns before any control is touched. A failed rate or value check only turns
// the result false: the edits and the box are still set for the code, so the user can correct the
// amounts at once.
bool ValidaSituacaoTributariaICMS(const QString& CST, bool Valida, TCustomEdit& Aliquota, double TransferenciaICMS,
                                  TCustomEdit& Valor, TDBCheckBox* Liberado, const QString& CategoriaEntrada,
                                  double RegimeEspecial) {
  double ressarcimento = 0;
  {
    auto q = NovaQuery();
    q->SQL().Add(QStringLiteral("SELECT nvl(c.ressarcimento_st,0) ressarcimento_st FROM tavro_mat.categoria_nota_entrada c"));
    q->SQL().Add(QStringLiteral(" WHERE c.sequencial_categoria_entrada = :sequencial_categoria_entrada"));
    q->ParamByName(QStringLiteral("sequencial_categoria_entrada")).SetAsFloat(NumeroDef(CategoriaEntrada));
    q->Open();
    // A non-zero flag on the entry category switches off the rate and value checks below. A
    // category that is missing or not numeric leaves 0, and so the checks stay on.
    if (!q->IsEmpty()) ressarcimento = q->Fields()[0]->AsFloat();
  }
  auto q = NovaQuery();
  q->SQL().Add(QStringLiteral("SELECT st.codigo_tipo_tributacao, nvl(st.diferimento,0) diferimento, st.codigo_tipo_diferimento"));
  q->SQL().Add(QStringLiteral("  FROM tavro_fis.situacao_tributaria st"));
  q->SQL().Add(QStringLiteral(" WHERE st.codigo_situacao_tributaria = :codigo_situacao_tributaria"));
  q->ParamByName(QStringLiteral("codigo_situacao_tributaria")).SetAsString(CST);
  q->Open();
  if (q->IsEmpty()) {
    Erro(QStringLiteral("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"));
    return false;
  }
  const bool tributado = q->Fields()[0]->AsFloat() == 1;
  const bool diferido = q->Fields()[1]->AsFloat() != 0;
  bool resultado = true;
  // Only taxed codes (type 1) must carry amounts, and only when the caller asks with Valida. The
  // value is looked at once the rate has passed, so one message appears at a time.
  if (ressarcimento == 0 && Valida && tributado) {
    if (ValorDe(Aliquota) <= 0) {
      Erro(QStringLiteral("A alíquota de ICMS deve ser maior que zero. Por favor verifique!"));
      resultado = false;
    } else if (ValorDe(Valor) <= 0 && !diferido) {
      Erro(QStringLiteral("O valor de ICMS deve ser maior que zero. Por favor verifique!"));
      resultado = false;
    }
  }
  const bool especial = TransferenciaICMS == 1 || RegimeEspecial == 1;
  // The comparison is on the full three-character text, so "90" does not count as this code.
  const bool cst090 = CST == QLatin1String("090");
  // Untaxed codes close the rate in two cases: no validation, transfer or special regime at all,
  // or a transfer or special regime with a code other than 090. So TransferenciaICMS 1 with "090"
  // keeps the rate open, the same with "041" closes it, and Valida alone, without either, leaves
  // it open.
  if (!tributado && ((!Valida && TransferenciaICMS == 0 && RegimeEspecial == 0) || (especial && !cst090))) {
    NaoAplicavel(Aliquota);
    // The value is zeroed but not disabled; its lock comes from AjustaLiberacao below, which makes
    // it read-only when there is a release box.
    Zera(Valor);
  } else {
    Aplicavel(Aliquota);
  }
  // Besides taxed codes, 090 under a transfer or special regime may have its value released,
  // matching the case above that keeps the rate open.
  AjustaLiberacao(Liberado, Valor, tributado || (especial && cst090));
  return resultado;
}

// Each failure here returns at once, so the edits and the release box stay as the previous call
// left them. That differs from the ICMS check, which adjusts them even after a failed amount.
bool ValidaSituacaoTributariaIPI(const QString& CST, bool Valida, TCustomEdit& Aliquota, TCustomEdit& Valor,
                                 TDBCheckBox* Liberado) {
  auto q = NovaQuery();
  q->SQL().Add(QStringLiteral("SELECT st.operacao, st.codigo_tipo_tributacao, nvl(st.tributado_aliquota_zero,0) tributado_aliquota_zero"));
  q->SQL().Add(QStringLiteral("  FROM tavro_fis.situacao_tributaria_ipi st"));
  q->SQL().Add(QStringLiteral(" WHERE st.codigo_situacao_ipi = :codigo_situacao_ipi"));
  q->ParamByName(QStringLiteral("codigo_situacao_ipi")).SetAsString(CST);
  q->Open();
  if (q->IsEmpty()) {
    Erro(QStringLiteral("Código Situação Tributária de IPI não cadastrado. Por Favor verifique!"));
    return false;
  }
  if (q->Fields()[0]->AsString() != QLatin1String("E")) {
    Erro(QStringLiteral("Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!"));
    return false;
  }
  const bool tributado = q->Fields()[1]->AsFloat() == 1;
  const double aliquotaZero = q->Fields()[2]->AsFloat();
  // Amounts are demanded only where the zero-rate flag is 0, and a null flag is read as 0 by the
  // query. A taxed code flagged 1 passes with rate 0 and value 0.
  if (tributado && aliquotaZero == 0 && Valida) {
    if (ValorDe(Aliquota) <= 0) {
      Erro(QStringLiteral("A alíquota de IPI deve ser maior que zero. Por favor verifique!"));
      return false;
    }
    if (ValorDe(Valor) <= 0) {
      Erro(QStringLiteral("O valor de IPI deve ser maior que zero. Por favor verifique!"));
      return false;
    }
  }
  // Valida keeps the rate open for every code that got this far. Without it only taxed codes not
  // flagged as zero-rate stay open: type 1 with flag 1 is closed and zeroed, type 1 with flag 0 is
  // not.
  if ((tributado && aliquotaZero != 1) || Valida) {
    Aplicavel(Aliquota);
  } else {
    NaoAplicavel(Aliquota);
    Zera(Valor);
  }
  // The box looks at the type alone, so a taxed zero-rate code still allows the release although
  // its rate edit may have been closed above.
  AjustaLiberacao(Liberado, Valor, tributado);
  return true;
}

// One code governs both contributions, so the four edits are opened or closed together, while each
// value has its own release box.
bool ValidaSituacaoTributariaPisCofins(const QString& CST, bool Valida, TCustomEdit& AliquotaPis, TCustomEdit& ValorPis,
                                       TCustomEdit& AliquotaCofins, TCustomEdit& ValorCofins,
                                       TDBCheckBox* LiberadoPis, TDBCheckBox* LiberadoCofins) {
  auto q = NovaQuery();
  q->SQL().Add(QStringLiteral("SELECT st.operacao, st.codigo_tipo_tributacao, nvl(st.tributado_aliquota_zero,0) tributado_aliquota_zero"));
  q->SQL().Add(QStringLiteral("  FROM tavro_fis.situacao_tributaria_pis_cofins st"));
  q->SQL().Add(QStringLiteral(" WHERE st.codigo_situacao_pis_cofins = :codigo_situacao_pis_cofins"));
  q->ParamByName(QStringLiteral("codigo_situacao_pis_cofins")).SetAsString(CST);
  q->Open();
  if (q->IsEmpty()) {
    Erro(QStringLiteral("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!"));
    return false;
  }
  const double tipo = q->Fields()[1]->AsFloat();
  const double aliquotaZero = q->Fields()[2]->AsFloat();
  // Types 1 and 3 both have computed values and may be released, but only type 1 is held to
  // non-zero amounts below.
  const bool calculado = tipo == 1 || tipo == 3;
  bool resultado = true;
  // The checks sit in a lambda so that its early returns end only the checks. The two release
  // boxes after it are set on every path once the code is found; a plain return would leave them
  // on the previous code.
  [&] {
    if (q->Fields()[0]->AsString() != QLatin1String("E")) {
      Erro(QStringLiteral("Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!"));
      resultado = false;
      return;
    }
    if (tipo == 1 && aliquotaZero == 0 && Valida) {
      // One missing side is enough to refuse: a PIS rate of 1.65 with a Cofins rate of 0 gives the
      // message.
      if (ValorDe(AliquotaPis) <= 0 || ValorDe(AliquotaCofins) <= 0) {
        Erro(QStringLiteral("A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!"));
        resultado = false;
        return;
      }
      if (ValorDe(ValorPis) <= 0 || ValorDe(ValorCofins) <= 0) {
        Erro(QStringLiteral("O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!"));
        resultado = false;
        return;
      }
    }
    TCustomEdit* edits[] = {&AliquotaPis, &ValorPis, &AliquotaCofins, &ValorCofins};
    // This test comes first because the zero-rate flag outranks the type: type 1 with flag 1
    // closes and zeroes all four edits, although type 1 alone would open them. A type other than
    // 1, 2 or 3 without the flag falls to the last branch, which returns false with no message.
    if (tipo == 2 || aliquotaZero == 1) {
      for (TCustomEdit* e : edits) NaoAplicavel(*e);
    } else if (calculado) {
      for (TCustomEdit* e : edits) Aplicavel(*e);
    } else {
      resultado = false;  // a type the edits do not know: left as they are
    }
  }();
  AjustaLiberacao(LiberadoPis, ValorPis, calculado);
  AjustaLiberacao(LiberadoCofins, ValorCofins, calculado);
  return resultado;
}

// Separates a CFOP that is not registered from one registered for another kind of operation, with
// a message for each. As in the credit checks, CFOP must be whole, because its text is compared
// with digits.
bool ValidaCFOPEntrada(double CFOP) {
  auto q = NovaQuery();
  q->SQL().Add(QStringLiteral("SELECT n.operacao FROM tavro_mat.natureza_operacao n"));
  q->SQL().Add(QStringLiteral(" WHERE TAVRO.SO_NUMERO(n.codigo_natureza_operacao) = :codigo_natureza_operacao"));
  q->ParamByName(QStringLiteral("codigo_natureza_operacao")).SetAsString(FloatToStr(CFOP));
  q->Open();
  if (q->IsEmpty()) {
    Erro(QStringLiteral("É necessário informar um CFOP válido! Por favor verifique!"));
    return false;
  }
  if (q->Fields()[0]->AsString() != QLatin1String("E")) {
    Erro(QStringLiteral("O CFOP informado não é de Entrada! Por favor, verifique! "));
    return false;
  }
  return true;
}

// The message ends in a space because the common body appends the number and the mark: CFOP 1102
// gives "Tipo de Crédito não permitido para o CFOP 1102! ".
bool ValidaTipoCreditoCFOP(TDBText& Descricao, double CFOP, double TipoCredito) {
  return ValidaCreditoCFOP(Descricao, CFOP, TipoCredito, QStringLiteral("tavro_fis.tipo_credito_pis_cofins"),
                           QStringLiteral("tavro_fis.tipo_credito_cfop"), QStringLiteral("codigo_tipo_credito"),
                           QStringLiteral("Tipo de Crédito não permitido para o CFOP "));
}

// Differs from the credit type check only in the names passed: coluna must be a column of the CFOP
// link table, which is joined to codigo_credito of the main one.
bool ValidaBaseCreditoCFOP(TDBText& Descricao, double CFOP, double BaseCredito) {
  return ValidaCreditoCFOP(Descricao, CFOP, BaseCredito, QStringLiteral("tavro_fis.base_credito_pis_cofins"),
                           QStringLiteral("tavro_fis.base_credito_cfop"), QStringLiteral("codigo_base_credito"),
                           QStringLiteral("Base de Crédito não permitido para o CFOP "));
}

bool ValidaPisCofinsPessoaFisica(const QString& CST, double Fornecedor) {
  auto q = NovaQuery();
  q->SQL().Add(QStringLiteral("SELECT e.tipo_entidade, nvl(st.permite_pessoa_fisica,0) permite_pessoa_fisica"));
  // The situation table has no join to the supplier: each is picked by its own parameter. If
  // either is missing the product has no row at all.
  q->SQL().Add(QStringLiteral("  FROM tavro_mat.fornecedor f, tavro_ven.entidade e, tavro_fis.situacao_tributaria_pis_cofins st"));
  q->SQL().Add(QStringLiteral(" WHERE e.id_entidade = f.id_entidade"));
  q->SQL().Add(QStringLiteral("   AND f.codigo_fornecedor = :codigo_fornecedor"));
  q->SQL().Add(QStringLiteral("   AND st.codigo_situacao_pis_cofins = :codigo_situacao_pis_cofins"));
  q->ParamByName(QStringLiteral("codigo_fornecedor")).SetAsFloat(Fornecedor);
  q->ParamByName(QStringLiteral("codigo_situacao_pis_cofins")).SetAsString(CST);
  q->Open();
  // No row counts as allowed, so an unknown supplier or code is not reported here;
  // ValidaSituacaoTributariaPisCofins reports the unknown code. Only an entity of type "F" goes on
  // to the permission flag, where null, read as 0, refuses.
  if (q->IsEmpty() || q->Fields()[0]->AsString() != QLatin1String("F")) return true;
  if (q->Fields()[1]->AsFloat() != 0) return true;
  Application->MessageBox(QStringLiteral("Situação Tributária ") + CST +
                              QStringLiteral(" de Pis/Cofins não permitida para pessoa física!\r"
                                             "Verifique o parâmetro \"Permite Lançamento para Pessoa Fisica\" no "
                                             "cadastro de Situação Tributária de Pis/Cofins."),
                          QStringLiteral("..:: Atenção ::.."), MB_OK | MB_ICONWARNING);
  return false;
}

void CalculaDesoneracaoICMS(double& ValorICMS, double& ValorDesonerado, double Base, double Aliquota,
                            double AliquotaDesoneracao) {
  // The relief cuts the base before the rate applies. Base 1000, rate 18 and relief 10 leave a
  // base of 900 and a tax of 162; the full tax would be 180, so 18 is relieved.
  const double valor = (Base - Base * AliquotaDesoneracao / 100) * Aliquota / 100;
  ValorICMS = RoundTo(valor, -2);
  // Subtracts the unrounded tax and rounds once to cents, so the rounding of ValorICMS does not
  // carry over into the relieved amount.
  ValorDesonerado = RoundTo(Base * Aliquota / 100 - valor, -2);
}

// Chooses the calculation method from three sources, the most specific first: the entry tax
// parameters (ordem 0 to 7), a fiscal classification marked as an exception (9) and the supplier
// (10). The first row in that order wins, whatever the later ones say.
void FormaCalculoDifal(const QString& CST, const QString& UFOrigem, const QString& UFDestino, double Fornecedor,
                       double Material, double CategoriaEntrada, double NaturezaEstabelecimento,
                       double EnquadramentoEstabelecimento, double ClassificacaoFiscal, double CFOP,
                       TDateTime DataEntrada, QString& Forma) {
  // The answer when no source has a row; a row found below replaces it.
  Forma = QStringLiteral("U");
  QString automatico = QStringLiteral("N");
  {
    auto q = NovaQuery(QStringLiteral("Data_base"));
    q->SQL().Add(QStringLiteral("SELECT c.inicio_imposto_entrada_auto, nvl(c.ativa_nota_entrada_unificada,0) ativa_nota_entrada_unificada"));
    q->SQL().Add(QStringLiteral("  FROM tavro.config_tavro c"));
    q->Open();
    // The parameter table takes part only if the start field is filled and the unified entry flag
    // is on. Only the presence of the start is tested here, not its date against DataEntrada.
    if (!q->IsEmpty() && !q->Fields()[0]->AsString().trimmed().isEmpty() && q->Fields()[1]->AsFloat() > 0)
      automatico = QStringLiteral("S");
  }
  auto q = NovaQuery(QStringLiteral("Data_base"));
  // The CASE ranks a parameter row by which of nature, classification of the establishment and
  // fiscal classification it fills: a row with the first and last gets 2 and beats one with the
  // nature alone, 4. Zero or null in a row matches any argument, and an argument of 0 matches any
  // row. CFOP and CST filter rows but do not affect the rank. The other two selects do not look at
  // :automatico, so they answer even when the parameters are off.
  const char* linhas[] = {
      "SELECT forma_calculo_difal FROM (",
      "  SELECT p.forma_calculo_difal,",
      "         CASE WHEN nvl(p.natureza_estabelecimento,0) <> 0 AND nvl(p.enquadramento_estabelecimento,0) <> 0 AND nvl(p.id_classificacao_fiscal,0) <> 0 THEN 0",
      "              WHEN nvl(p.natureza_estabelecimento,0) <> 0 AND nvl(p.enquadramento_estabelecimento,0) <> 0 AND nvl(p.id_classificacao_fiscal,0) = 0 THEN 1",
      "              WHEN nvl(p.natureza_estabelecimento,0) <> 0 AND nvl(p.enquadramento_estabelecimento,0) = 0 AND nvl(p.id_classificacao_fiscal,0) <> 0 THEN 2",
      "              WHEN nvl(p.natureza_estabelecimento,0) = 0 AND nvl(p.enquadramento_estabelecimento,0) <> 0 AND nvl(p.id_classificacao_fiscal,0) <> 0 THEN 3",
      "              WHEN nvl(p.natureza_estabelecimento,0) <> 0 AND nvl(p.enquadramento_estabelecimento,0) = 0 AND nvl(p.id_classificacao_fiscal,0) = 0 THEN 4",
      "              WHEN nvl(p.natureza_estabelecimento,0) = 0 AND nvl(p.enquadramento_estabelecimento,0) = 0 AND nvl(p.id_classificacao_fiscal,0) <> 0 THEN 5",
      "              WHEN nvl(p.natureza_estabelecimento,0) = 0 AND nvl(p.enquadramento_estabelecimento,0) <> 0 AND nvl(p.id_classificacao_fiscal,0) = 0 THEN 6",
      "              ELSE 7 END ordem",
      "    FROM tavro_fis.parametro_imp_ent_icms p",
      "   WHERE :automatico = 'S'",
      "     AND p.uf_origem = :uf_origem",
      "     AND p.uf_destino = :uf_destino",
      "     AND p.sequencial_categoria_entrada = :categoria",
      "     AND trunc(:data_entrada) >= nvl(p.data_inicial, trunc(:data_entrada))",
      "     AND trunc(:data_entrada) <= nvl(p.data_final, trunc(:data_entrada))",
      "     AND (nvl(p.natureza_estabelecimento,0) = 0 OR (:natureza <> 0 AND p.natureza_estabelecimento = :natureza) OR :natureza = 0)",
      "     AND (nvl(p.enquadramento_estabelecimento,0) = 0 OR (:enquadramento <> 0 AND p.enquadramento_estabelecimento = :enquadramento) OR :enquadramento = 0)",
      "     AND (nvl(p.id_classificacao_fiscal,0) = 0 OR (:classificacao <> 0 AND p.id_classificacao_fiscal = :classificacao) OR :classificacao = 0)",
      "     AND (nvl(p.codigo_natureza_operacao,0) = 0 OR (:cfop <> 0 AND p.codigo_natureza_operacao = :cfop) OR :cfop = 0)",
      "     AND (nvl(p.codigo_situacao_tributaria,'0') = '0' OR (:cst <> '0' AND p.codigo_situacao_tributaria = :cst) OR :cst = '0')",
      "  UNION ALL",
      "  SELECT cf.forma_calculo_difal, 9 ordem",
      "    FROM tavro_mat.material m",
      "   INNER JOIN tavro_fis.classificacao_fiscal cf ON (cf.id_classificacao_fiscal = m.id_classificacao_fiscal)",
      "   WHERE m.codigo_material = :material",
      "     AND cf.possui_excecao_regra_difal = 1",
      "  UNION ALL",
      "  SELECT f.forma_calculo_difal, 10 ordem",
      "    FROM tavro_mat.fornecedor f",
      "   WHERE f.codigo_fornecedor = :fornecedor",
      ") ORDER BY ordem",
  };
  for (const char* l : linhas) q->SQL().Add(QString::fromUtf8(l));
  q->ParamByName(QStringLiteral("automatico")).SetAsString(automatico);
  q->ParamByName(QStringLiteral("uf_origem")).SetAsString(UFOrigem);
  q->ParamByName(QStringLiteral("uf_destino")).SetAsString(UFDestino);
  q->ParamByName(QStringLiteral("categoria")).SetAsFloat(CategoriaEntrada);
  q->ParamByName(QStringLiteral("data_entrada")).SetDataType(ftDateTime);
  // The SQL truncates this to the day, so an entry at 15:30 on the final day still falls within a
  // rule ending at midnight of that day. A null limit is replaced by the entry day itself and so
  // leaves that side open.
  q->ParamByName(QStringLiteral("data_entrada")).SetAsDateTime(DataEntrada);
  q->ParamByName(QStringLiteral("natureza")).SetAsFloat(NaturezaEstabelecimento);
  q->ParamByName(QStringLiteral("enquadramento")).SetAsFloat(EnquadramentoEstabelecimento);
  q->ParamByName(QStringLiteral("classificacao")).SetAsFloat(ClassificacaoFiscal);
  q->ParamByName(QStringLiteral("cfop")).SetAsFloat(CFOP);
  // '0' is the "no code" mark the SQL tests for. Oracle treats an empty string as null, and no
  // comparison with it would be true, so rules with a specific code would drop out instead of
  // matching.
  q->ParamByName(QStringLiteral("cst")).SetAsString(CST.isEmpty() ? QStringLiteral("0") : CST);
  q->ParamByName(QStringLiteral("material")).SetAsFloat(Material);
  q->ParamByName(QStringLiteral("fornecedor")).SetAsFloat(Fornecedor);
  q->Open();
  if (!q->IsEmpty()) Forma = q->Fields()[0]->AsString();
}

double DiferencialAliquota(double AliquotaInterna, double AliquotaOrigem) {
  // The absolute value makes the order of the rates irrelevant: 18 against 12 and 12 against 18
  // both give 6.
  return UmValor(QStringLiteral("SELECT  ABS(NVL(:ALIQUOTA_ICMS,0) - NVL(:ALIQUOTA_ICMS_ORIGEM,0))DIFERENCIAL_ALIQUOTA "
                                "FROM TAVRO.DUAL"),
                 [&](TQuery& q) {
                   q.ParamByName(QStringLiteral("ALIQUOTA_ICMS")).SetAsFloat(AliquotaInterna);
                   q.ParamByName(QStringLiteral("ALIQUOTA_ICMS_ORIGEM")).SetAsFloat(AliquotaOrigem);
                 });
}

// The formula lives in the database package, so its rules for each Forma are changed there. The
// release flag and the informed base are passed through untested.
double CalculaBaseDifAliquota(const QString& Forma, double ValorMercadoria, double Diferencial, double AliquotaOrigem,
                              double AliquotaInterna, double LiberaBase, double BaseInformada) {
  return UmValor(
      QStringLiteral("SELECT tavro_mat.pkg_item_entrada.calcula_base_dif_aliquota(:p_forma_calculo_difal, "
                     ":p_valor_mercadoria, :p_diferencial_aliquota, :p_aliquota_estado_origem, "
                     ":p_aliquota_icms_interno, :p_libera_base_dif_aliquota, :p_base_diferencial_aliquota) base "
                     "FROM tavro.dual"),
      [&](TQuery& q) {
        q.ParamByName(QStringLiteral("p_forma_calculo_difal")).SetAsString(Forma);
        q.ParamByName(QStringLiteral("p_valor_mercadoria")).SetAsFloat(ValorMercadoria);
        q.ParamByName(QStringLiteral("p_diferencial_aliquota")).SetAsFloat(Diferencial);
        q.ParamByName(QStringLiteral("p_aliquota_estado_origem")).SetAsFloat(AliquotaOrigem);
        q.ParamByName(QStringLiteral("p_aliquota_icms_interno")).SetAsFloat(AliquotaInterna);
        q.ParamByName(QStringLiteral("p_libera_base_dif_aliquota")).SetAsFloat(LiberaBase);
        q.ParamByName(QStringLiteral("p_base_diferencial_aliquota")).SetAsFloat(BaseInformada);
      });
}

// The package takes the base third and the internal rate before the origin rate, unlike this
// function's own parameters and the base calculation above. The values are bound by name, so keep
// each name with its argument when changing either list.
double CalculaValorDifAliquota(const QString& Forma, double ValorMercadoria, double Diferencial,
                               double AliquotaOrigem, double AliquotaInterna, double Base) {
  return UmValor(
      QStringLiteral("SELECT tavro_mat.pkg_item_entrada.calcula_valor_dif_aliquota(:p_forma_calculo_difal, "
                     ":p_valor_mercadoria, :p_base_diferencial_aliquota, :p_diferencial_aliquota, "
                     ":p_aliquota_icms_interno, :p_aliquota_estado_origem) valor FROM tavro.dual"),
      [&](TQuery& q) {
        q.ParamByName(QStringLiteral("p_forma_calculo_difal")).SetAsString(Forma);
        q.ParamByName(QStringLiteral("p_valor_mercadoria")).SetAsFloat(ValorMercadoria);
        q.ParamByName(QStringLiteral("p_base_diferencial_aliquota")).SetAsFloat(Base);
        q.ParamByName(QStringLiteral("p_diferencial_aliquota")).SetAsFloat(Diferencial);
        q.ParamByName(QStringLiteral("p_aliquota_icms_interno")).SetAsFloat(AliquotaInterna);
        q.ParamByName(QStringLiteral("p_aliquota_estado_origem")).SetAsFloat(AliquotaOrigem);
      });
}

// The outputs are cleared first, so an exception from a query does not leave the previous item's
// base or value in them. The inputs are copies, so the caller may pass the same variable as
// BaseInformada and BaseDifal.
void CalculaDifal(const QString& Forma, double& ValorDifal, double& BaseDifal, double ValorMercadoria,
                  double Diferencial, double AliquotaOrigem, double AliquotaInterna, double LiberaBase,
                  double BaseInformada) {
  ValorDifal = 0;
  BaseDifal = 0;
  const double base = CalculaBaseDifAliquota(Forma, ValorMercadoria, Diferencial, AliquotaOrigem, AliquotaInterna,
                                             LiberaBase, BaseInformada);
  BaseDifal = base;
  // Uses the base just returned, not BaseInformada, so the value agrees with the base shown beside
  // it.
  ValorDifal = CalculaValorDifAliquota(Forma, ValorMercadoria, Diferencial, AliquotaOrigem, AliquotaInterna, base);
}

// Gives callers of this unit the document client's own encoding through an output parameter, so
// the rules stay in one place.
void CodificaURL(const QString& Texto, QString& Codificado) { Codificado = edoc::CodificaURL(Texto); }
