// PIS/COFINS of an item: the defaults its code takes from the fiscal class or the company, the
// credit base and type the CFOP allows, the court-order deduction of the bases and the copy of
// the ICMS value into the ICMS highlighted on the invoice.
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"

using namespace abas;
using namespace itemabas;

namespace {

// Credited exactly when the code is computed (type 1) and enters the average cost.
void MarcaCaixas(TDBCheckBox* pis, TDBCheckBox* cofins, int tipo, int incide, bool desabilita) {
  // Both boxes get the same state, so PIS and COFINS are credited together or not at all. For
  // example, tipo 1 with incide 1 ticks both, while tipo 1 with incide 0 clears both.
  for (TDBCheckBox* c : {pis, cofins}) {
    c->SetChecked(tipo == 1 && incide == 1);
    // This can only lock the boxes. With desabilita false, their enabled state stays as it was, so
    // a caller that wants them open again must do it itself.
    if (desabilita) c->SetEnabled(false);
  }
}

// The invoice's court-order flag, which decides whether the PIS and COFINS bases are rewritten in
// deduzirBasePisCofins and asked for in atualizarIcmsDestacado.
bool Liminar() { return Inteiro(ValorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS")) == 1; }

// Only digits of a code reach the search dialog's text.
QString Digitos(const QString& texto) {
  QString d;
  for (QChar c : texto)
    if (c.isDigit()) d += c;
  // A text without digits becomes "0", so the quoted value in the dialogs' SQL is never empty. A
  // code such as "1.102" becomes "1102".
  return d.isEmpty() ? QStringLiteral("0") : d;
}

}  // namespace

// Resets only the two credit boxes from the code shown in the edit. Unlike PadroesPisCofins, it
// reads the edit's text instead of the dataset and touches neither rates nor bases.
void TF_NotasEntradaDetalheItem::CaixasPisCofinsPorCodigo(bool desabilita) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ CODIGO_TIPO_TRIBUTACAO, NVL(INCIDE_CUSTO_MEDIO, 0) INCIDE_CUSTO_MEDIO\n"
      "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :codigo"));
  // A blank or non-numeric text is looked up as -1 instead of raising a conversion error.
  q->ParamByName(QStringLiteral("codigo")).SetAsFloat(StrToFloatDef(DBEdit51->Text(), -1));
  q->Open();
  // An unknown code leaves the boxes as they are, both their tick and their enabled state.
  if (q->IsEmpty()) return;
  MarcaCaixas(cbPis, cbCofins, q->Fields()[0]->AsInteger(), q->Fields()[1]->AsInteger(), desabilita);
}

// Tries the fiscal class's row first and falls back to the code's own defaults. The flag mudou
// says that the code has changed: only then are the item's rates replaced and recalcula called, so
// a call without a change keeps the rates already on the item.
void TF_NotasEntradaDetalheItem::PadroesPisCofins(bool mudou, const std::function<void()>& recalcula) {
  const QString codigo = Texto(MainTable, "SITUACAO_TRIBUTARIA_PIS");
  // a. the fiscal class of the item's NCM; b. the supplier's kind.
  QString ncm = Texto(MainTable, "NCM");
  // The item's NCM column has priority; NCM_ITEM is used only when the first is blank or holds
  // just spaces.
  if (ncm.trimmed().isEmpty()) ncm = Texto(MainTable, "NCM_ITEM");
  auto classe = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ ID_CLASSIFICACAO_FISCAL FROM TAVRO_FIS.CLASSIFICACAO_FISCAL\n"
      " WHERE TAVRO.SO_NUMERO(CODIGO_NCM) = :ncm"));
  classe->ParamByName(QStringLiteral("ncm")).SetAsString(ncm);
  classe->Open();
  // Becomes true only when both the fiscal class and the supplier's kind are found. It is tested
  // after the block to tell "found, but nothing to change" from "not found".
  bool conhecidos = false;
  if (!classe->IsEmpty()) {
    auto tipo = Consulta(QStringLiteral(
        "SELECT /*PRG# 6775*/ E.TIPO_ENTIDADE FROM TAVRO_VEN.ENTIDADE E, TAVRO_MAT.FORNECEDOR F\n"
        " WHERE F.ID_ENTIDADE = E.ID_ENTIDADE AND F.CODIGO_FORNECEDOR = :codigo_fornecedor"));
    tipo->ParamByName(QStringLiteral("codigo_fornecedor")).SetValue(ValorNota("CODIGO_FORNECEDOR"));
    tipo->Open();
    if (!tipo->IsEmpty()) {
      conhecidos = true;
      // c. the class's row for the CFOP and the code, by the supplier's kind.
      if (mudou) {
        // Only "J" selects the first rate table; any other kind, an empty one included, reads the
        // _FISICA table, which must offer the same columns.
        const bool juridica = tipo->Fields()[0]->AsString() == QLatin1String("J");
        auto pc = Consulta(
            QStringLiteral("SELECT /*PRG# 6775*/ PC.ALIQUOTA_PIS, PC.ALIQUOTA_COFINS, ST.CODIGO_TIPO_TRIBUTACAO,\n"
                           "       NVL(ST.INCIDE_CUSTO_MEDIO, 0) INCIDE_CUSTO_MEDIO\n"
                           "  FROM %1 PC, TAVRO_FIS.NATUREZA_RECEITA_PIS_COFINS NR,\n"
                           "       TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ST, TAVRO_FIS.OBSERVACAO_PIS_COFINS OB,\n"
                           "       TAVRO_MAT.NATUREZA_OPERACAO NOP\n"
                           " WHERE NR.CODIGO_NATUREZA_RECEITA(+) = PC.CODIGO_NATUREZA_RECEITA\n"
                           "   AND ST.CODIGO_SITUACAO_PIS_COFINS(+) = PC.CODIGO_SITUACAO_PIS_COFINS\n"
                           "   AND OB.CODIGO_OBSERVACAO(+) = PC.CODIGO_OBSERVACAO\n"
                           "   AND NOP.CODIGO_NATUREZA_OPERACAO = PC.CODIGO_NATUREZA_OPERACAO\n"
                           "   AND PC.ID_CLASSIFICACAO_FISCAL = :id_classificacao_fiscal\n"
                           "   AND PC.CODIGO_NATUREZA_OPERACAO = :codigo_natureza_operacao\n"
                           "   AND PC.CODIGO_SITUACAO_PIS_COFINS = :codigo_situacao\n"
                           " ORDER BY PC.CODIGO_NATUREZA_OPERACAO")
                .arg(juridica ? QStringLiteral("TAVRO_FIS.CLASSIFICACAO_FISCAL_PC")
                              : QStringLiteral("TAVRO_FIS.CLASSIFICACAO_FISCAL_PC_FISICA")));
        // The class query is still open on its first row here, so it must not be closed or reused
        // before this point.
        pc->ParamByName(QStringLiteral("id_classificacao_fiscal")).SetValue(classe->Fields()[0]->Value());
        pc->ParamByName(QStringLiteral("codigo_natureza_operacao"))
            .SetAsString(Texto(MainTable, "CODIGO_NATUREZA_OPERACAO"));
        pc->ParamByName(QStringLiteral("codigo_situacao")).SetAsString(codigo);
        pc->Open();
        // Without a row for this class, CFOP and code, control leaves the nested blocks and
        // reaches the defaults below.
        if (!pc->IsEmpty()) {
          // The class's row settles the matter: boxes and rates come from it, and the return skips
          // the defaults, so the exception and deduction flags of the item are not rewritten on
          // this path.
          MarcaCaixas(cbPis, cbCofins, pc->Fields()[2]->AsInteger(), pc->Fields()[3]->AsInteger(), true);
          Escreve(MainTable, "ALIQUOTA_PERCENTUAL_PIS", pc->Fields()[0]->Value());
          Escreve(MainTable, "ALIQUOTA_PERCENTUAL_COFINS", pc->Fields()[1]->Value());
          // The callback runs after both rates are in the dataset, so that it can work with the
          // new ones.
          recalcula();
          return;
        }
      }
    }
  }
  // With class and supplier known and the code unchanged, nothing is touched. If either is
  // missing, the defaults below still refresh the boxes and flags even when mudou is false.
  if (conhecidos && !mudou) return;
  // d. the code's defaults under the company's incidence.
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ ST.CODIGO_TIPO_TRIBUTACAO, NVL(ST.INCIDE_CUSTO_MEDIO, 0) INCIDE_CUSTO_MEDIO,\n"
      "       DECODE(NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1), 1, ST.ALIQ_PIS_NAO_CUMULATIVO, ST.ALIQ_PIS_CUMULATIVO) ALIQ_PIS,\n"
      "       DECODE(NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1), 1, ST.ALIQ_COFINS_NAO_CUMULATIVO, ST.ALIQ_COFINS_CUMULATIVO)\n"
      "         ALIQ_COFINS,\n"
      "       NVL(ST.POSSUI_EXCECAO_BASE_PIS_COFINS, 0) POSSUI_EXCECAO_BASE_PIS_COFINS,\n"
      "       NVL(ST.DEDUZ_ICMS_BASE_PIS, 0) DEDUZ_ICMS_BASE_PIS, NVL(ST.DEDUZ_ICMS_BASE_COFINS, 0) DEDUZ_ICMS_BASE_COFINS,\n"
      "       NVL(ST.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS, NVL(ST.DEDUZ_FECP_BASE_COFINS, 0) DEDUZ_FECP_BASE_COFINS\n"
      "  FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS ST, TAVRO_FIS.EMPRESA E\n"
      " WHERE ST.CODIGO_SITUACAO_PIS_COFINS = :codigo AND E.CODIGO_EMPRESA = :codigo_empresa"));
  // A null company incidence counts as 1 and takes the non-cumulative rates; any other value takes
  // the cumulative ones.
  q->ParamByName(QStringLiteral("codigo")).SetAsString(codigo);
  // The two tables are not joined to each other. Each is filtered by its own parameter, so a
  // missing company empties the result just as a missing code does.
  q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
  q->Open();
  if (q->IsEmpty()) return;
  MarcaCaixas(cbPis, cbCofins, q->Fields()[0]->AsInteger(), q->Fields()[1]->AsInteger(), true);
  // The flags are copied onto the item because deduzirBasePisCofins reads them there and not from
  // the code's table.
  for (const char* c : {"POSSUI_EXCECAO_BASE_PIS_COFINS", "DEDUZ_ICMS_BASE_PIS", "DEDUZ_ICMS_BASE_COFINS",
                        "DEDUZ_FECP_BASE_PIS", "DEDUZ_FECP_BASE_COFINS"})
    Escreve(MainTable, c, q->FieldByName(QString::fromLatin1(c))->Value());
  // Boxes and flags are refreshed in any case, but the rates on the item survive unless the code
  // changed.
  if (!mudou) return;
  Escreve(MainTable, "ALIQUOTA_PERCENTUAL_PIS", q->FieldByName(QStringLiteral("ALIQ_PIS"))->Value());
  Escreve(MainTable, "ALIQUOTA_PERCENTUAL_COFINS", q->FieldByName(QStringLiteral("ALIQ_COFINS"))->Value());
  recalcula();
}

// ---------------------------------------------------------------- credit base and credit type

void TF_NotasEntradaDetalheItem::b_base_creditoClick(TObject*) {
  // The join limits the list to credit bases linked to the item's CFOP, the same pairing that is
  // checked when the edit is left.
  Foca(DBEdit49);
  Escolhido(MainTable, DBEdit49,
            F_PesquisaGlobal5->Open(QStringLiteral("SELECT /*PRG #6775*/ b.codigo_credito \"Código\", b.descricao \"Descrição\"\n"
                                                   "  FROM tavro_fis.base_credito_pis_cofins b\n"
                                                   " INNER JOIN tavro_fis.base_credito_cfop c ON (c.codigo_base_credito = b.codigo_credito)\n"
                                                   " WHERE c.codigo_natureza_operacao = '%1'\n"
                                                   " ORDER BY b.codigo_credito")
                                        .arg(Digitos(Texto(MainTable, "CODIGO_NATUREZA_OPERACAO"))),
                                    1, 2, 1, pgWordSearch));
}

// Works like the search for the credit base, but through the CFOP links of the credit types.
void TF_NotasEntradaDetalheItem::b_tipo_creditoClick(TObject*) {
  Foca(DBEdit50);
  Escolhido(MainTable, DBEdit50,
            F_PesquisaGlobal5->Open(QStringLiteral("SELECT /*PRG #1757*/ t.codigo_credito \"Código\", t.descricao \"Descrição\"\n"
                                                   "  FROM tavro_fis.tipo_credito_pis_cofins t\n"
                                                   " INNER JOIN tavro_fis.tipo_credito_cfop c ON (c.codigo_tipo_credito = t.codigo_credito)\n"
                                                   " WHERE c.codigo_natureza_operacao = '%1'\n"
                                                   " ORDER BY t.codigo_credito")
                                        .arg(Digitos(Texto(MainTable, "CODIGO_NATUREZA_OPERACAO"))),
                                    1, 2, 1, pgWordSearch));
}

void TF_NotasEntradaDetalheItem::DBEdit49Exit(TObject*) {
  // A blank base is accepted without a check, so the user can leave the field empty.
  if (!EmEdicao() || DBEdit49->Text().trimmed().isEmpty()) return;
  if (!ValidaBaseCreditoCFOP(*DBText14, CfopNumero(Texto(MainTable, "CODIGO_NATUREZA_OPERACAO")), Numero("CODIGO_BASE_CREDITO"))) {
    Foca(DBEdit49);
    // Abort raises the silent exception, so the handler ends without a further message and focus
    // has already been sent back to the edit.
    Abort();
  }
}

void TF_NotasEntradaDetalheItem::DBEdit50Exit(TObject*) {
  if (!EmEdicao()) return;
  // Here emptiness is judged on the dataset field and not on the edit's text. Clearing the code
  // also clears its description, so no old text stays beside an empty code.
  if (Vazio(Campo("CODIGO_TIPO_CREDITO"))) {
    Escreve(MainTable, "DESCRICAO_TIPO_CREDITO", Null());
    return;
  }
  if (!ValidaTipoCreditoCFOP(*DBText15, CfopNumero(Texto(MainTable, "CODIGO_NATUREZA_OPERACAO")), Numero("CODIGO_TIPO_CREDITO"))) Abort();
}

// ---------------------------------------------------------------- the bases under a court order

void TF_NotasEntradaDetalheItem::deduzirBasePisCofins(double ValorMercadoria, double Despesas, double Descontos,
                                                      double Outros) {
  // Without the court order the bases already on the item stay untouched.
  if (!Liminar()) return;
  double icmsPis = 0, icmsCofins = 0, fecpPis = 0, fecpCofins = 0;
  // The item's exception replaces the company's setting as a whole; the four flags are never mixed
  // from both sources.
  if (Numero("POSSUI_EXCECAO_BASE_PIS_COFINS") == 1) {
    icmsPis = Numero("DEDUZ_ICMS_BASE_PIS");
    icmsCofins = Numero("DEDUZ_ICMS_BASE_COFINS");
    fecpPis = Numero("DEDUZ_FECP_BASE_PIS");
    fecpCofins = Numero("DEDUZ_FECP_BASE_COFINS");
  } else {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6775*/ NVL(DEDUZ_ICMS_PIS, 0), NVL(DEDUZ_ICMS_COFINS, 0), NVL(DEDUZ_FECP_BASE_PIS, 0),\n"
        "       NVL(DEDUZ_FECP_BASE_COFINS, 0)\n"
        "  FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :codigo_empresa"));
    q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(ValorNota("CODIGO_EMPRESA"));
    q->Open();
    // If the company has no row, the flags stay 0 and both bases equal the full total.
    if (!q->IsEmpty()) {
      icmsPis = q->Fields()[0]->AsFloat();
      icmsCofins = q->Fields()[1]->AsFloat();
      fecpPis = q->Fields()[2]->AsFloat();
      fecpCofins = q->Fields()[3]->AsFloat();
    }
  }
  // For example, 1000 of goods + 50 of expenses - 30 of discounts + 0 gives 1020. With a
  // highlighted ICMS of 180 and a poverty fund value of 20, deducting only the ICMS gives 840, and
  // deducting both gives 820.
  const double total = ValorMercadoria + Despesas - Descontos + Outros;
  const double icms = Numero("VALOR_ICMS_DESTACADO_NFE");
  const double fecp = Numero("DIFAL_VALOR_COMBATE_POBREZA");
  // Only a flag of exactly 1 deducts. PIS and COFINS have separate flags, so the two bases can
  // differ.
  Escreve(MainTable, "BASE_CALCULO_PIS", total - (icmsPis == 1 ? icms : 0) - (fecpPis == 1 ? fecp : 0));
  Escreve(MainTable, "BASE_CALCULO_COFINS", total - (icmsCofins == 1 ? icms : 0) - (fecpCofins == 1 ? fecp : 0));
}

void TF_NotasEntradaDetalheItem::atualizarIcmsDestacado() {
  // The copy is made only while editing, for tax type 1 and outside single-phase taxation;
  // otherwise the highlighted ICMS keeps its value.
  if (!EmEdicao() || V_CodigoTipoTributacao != 1 || V_TributacaoMonofasica) return;
  // This must come before the recalculation, because deduzirBasePisCofins takes the ICMS to deduct
  // from this field.
  Escreve(MainTable, "VALOR_ICMS_DESTACADO_NFE", Campo("VALOR_ICMS_NFE")->Value());
  Recalculo r;
  // The bases depend on the highlighted ICMS only under the court order, so only then are they
  // requested.
  r.basePisCofins = Liminar();
  // A ticked release box leaves its tax's value out of the request, which keeps an amount the user
  // has taken over.
  r.valorPis = !chkLiberadoPIS->Checked();
  r.valorCofins = !chkLiberadoCOFINS->Checked();
  Recalcula(*this, r);
}
