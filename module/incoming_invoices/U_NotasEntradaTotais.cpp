// The invoice's totals on the header: a new discount spread over the items, the items' IBS
// and CBS summed into the header with the invoice total, the substituted ICMS, and a customer
// return recomputed by the database and read back.
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "platform/rtl/DateTime.h"

using namespace abas;

// Takes the discount just typed, a null one counting as 0, and lets Valor_Total decide whether the
// items must be recalculated.
void TF_NotasEntradaDetalhe::DBEdit39Exit(TObject*) {
  const TField* descontos = Campo("DESCONTOS");
  new_descontos = descontos && !descontos->IsNull() ? descontos->AsFloat() : 0;
  Valor_Total();
}

void TF_NotasEntradaDetalhe::Valor_Total() {
  // Goes on only when the discount changed and one of the two values is positive: 0 to 50 and 50
  // to 0 both pass, while 0 to -5 stops here.
  if (new_descontos == old_descontos || (new_descontos <= 0 && old_descontos <= 0)) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ MAX(nvl(tributacao_alterada_manual,0)) tributacao_alterada_manual,\n"
      "       COUNT(tributacao_alterada_manual) qtd_itens\n"
      "  FROM tavro_mat.item_entrada WHERE sequencial_nota_entrada = :sequencial_nota_entrada"));
  q->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(ValorNota("SEQUENCIAL_NOTA_ENTRADA"));
  q->Open();
  // COUNT over a column skips nulls, so items whose flag is null are not counted here, although
  // the MAX beside it reads them as 0.
  if (q->FieldByName(QStringLiteral("QTD_ITENS"))->AsInteger() <= 0) return;
  if (q->FieldByName(QStringLiteral("TRIBUTACAO_ALTERADA_MANUAL"))->AsInteger() != 1) {
    rateioValor();
  } else if (MessageDlg(QStringLiteral("Existem tributações que foram alteradas manualmente, devido a essa alteração as "
                                       "tributações serão reprocessadas e as alterações manuais serão perdidas, deseja "
                                       "continuar?"),
                        mtWarning, mbYesNo) == mrYes) {
    rateioValor();
  } else {
    // The user kept the manual taxes, so the old discount goes back into the header. The row must
    // be in edit state before the field is written.
    PoeEmEdicao();
    Campo("DESCONTOS")->SetAsFloat(old_descontos);
  }
  new_descontos = old_descontos;
}

void TF_NotasEntradaDetalhe::rateioValor() {
  // The procedure receives only the invoice key and sees nothing of the form, so the header is
  // saved before the call. The row is then put back in edit state for the steps that follow.
  Grava();
  PoeEmEdicao();
  auto q = Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ tavro_mat.pkg_tributacao_entrada.gera_rateio_itens(:p_sequencial_nota_entrada); END;"));
  q->ParamByName(QStringLiteral("p_sequencial_nota_entrada")).SetValue(ValorNota("SEQUENCIAL_NOTA_ENTRADA"));
  q->ExecSQL();
}

// Sums the item taxes of one source into the header and then rebuilds the invoice total from the
// header's fields. The argument is the index into kTabelas; a value outside 0 to 2 skips the sums
// and only rebuilds the total. The sums come first because the total reads two of the fields they
// fill.
void TF_NotasEntradaDetalhe::AtualizaTotaisNota(int tipo) {
  static const char* const kTabelas[] = {"tavro_mat.v_item_entrada", "tavro_pec.item_descricao_nota",
                                         "tavro_pec.item_especie_nota"};
  // Item columns and the header columns they are summed into.
  static const std::pair<const char*, const char*> kSomas[] = {
      {"VALOR_IBS", "VALOR_TOTAL_IBS"},
      {"VALOR_CBS", "VALOR_TOTAL_CBS"},
      {"BASE_CALCULO_IBS_CBS", "BASE_CALCULO_IBS_CBS"},
      {"VALOR_DIFERIMENTO_IBS_UF", "VALOR_DIFERIMENTO_IBS_UF"},
      {"VALOR_IBS_UF_DEVOLVIDO", "VALOR_IBS_UF_DEVOLVIDO"},
      {"VALOR_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN"},
      {"VALOR_IBS_MUN_DEVOLVIDO", "VALOR_IBS_MUN_DEVOLVIDO"},
      {"VALOR_DIFERIMENTO_CBS", "VALOR_DIFERIMENTO_CBS"},
      {"VALOR_CBS_DEVOLVIDO", "VALOR_CBS_DEVOLVIDO"},
      {"VALOR_IBS_UF", "VALOR_TOTAL_IBS_UF"},
      {"VALOR_IBS_MUN", "VALOR_TOTAL_IBS_MUN"}};
  PoeEmEdicao();
  // A column that is null or absent from the header counts as 0, so one empty part does not spoil
  // the total.
  const auto valor = [this](const char* nome) {
    const TField* f = Campo(nome);
    return f && !f->IsNull() ? static_cast<long double>(f->AsFloat()) : 0.0L;
  };
  if (tipo >= 0 && tipo <= 2) {
    QString sql = QStringLiteral("SELECT /*PRG# 6774*/ ");
    // The address test finds the last pair, which gets a line break instead of a comma, since a
    // comma before FROM would be invalid SQL. It works because the loop binds by reference; with
    // copies the addresses would never match. Each sum is aliased with its item column, the name
    // used to read it back below.
    for (const auto& [item, cabecalho] : kSomas)
      sql += QStringLiteral("SUM(") + QString::fromLatin1(item) + QStringLiteral(") ") + QString::fromLatin1(item) +
             (&item == &kSomas[std::size(kSomas) - 1].first ? QStringLiteral("\n") : QStringLiteral(",\n       "));
    // A table name cannot be a bound parameter, so it is taken from the fixed list, with the index
    // already checked above.
    sql += QStringLiteral("  FROM ") + QString::fromLatin1(kTabelas[tipo]) +
           QStringLiteral(" WHERE sequencial_nota_entrada = :sequencial_nota_entrada");
    auto q = Consulta(sql);
    q->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(ValorNota("SEQUENCIAL_NOTA_ENTRADA"));
    q->Open();
    // A kind without items sums to null, written as 0.
    for (const auto& [item, cabecalho] : kSomas)
      if (TField* destino = Campo(cabecalho)) {
        const TField* soma = q->FieldByName(QString::fromLatin1(item));
        destino->SetAsFloat(soma->IsNull() ? 0 : soma->AsFloat());
      }
    for (const char* presumido : {"VALOR_TOTAL_PRESUMIDO_IBS", "VALOR_TOTAL_PRESUMIDO_IBS_SUS",
                                  "VALOR_TOTAL_PRESUMIDO_CBS", "VALOR_TOTAL_PRESUMIDO_CBS_SUS"})
      if (TField* f = Campo(presumido)) f->SetAsFloat(0);
  }
  // Products 1000, freight 50, IPI 100, substituted ICMS 80 and a discount of 30 give 1200.
  long double total = valor("TOTAL_PRODUTOS") + valor("VALOR_SERVICO") + valor("FRETE") + valor("DESPESAS_ACESSORIAS") +
                      valor("VALOR_IPI") + valor("SUBSTITUICAO_ICMS") - valor("DESCONTOS");
  const Variant vigor = ValorConfiguracao(QStringLiteral("INICIO_VIGOR_REF_TRIBUTARIA"));
  TDateTime inicio{};
  // IBS and CBS enter the total only from the configured start date; a missing or unreadable date
  // leaves them out. Now carries the time of day, so the start day itself already counts. With IBS
  // 1 and CBS 9, the 1200 above becomes 1210.
  if (!VarIsNull(vigor) && !VarIsEmpty(vigor) && TryStrToDate(VarToStr(vigor), inicio) && double(Now()) >= double(inicio))
    total += valor("VALOR_TOTAL_IBS") + valor("VALOR_TOTAL_CBS");
  Campo("VALOR_TOTAL")->SetAsFloat(static_cast<double>(total));
}

// Without items the nvl makes the sum 0, so an earlier amount is overwritten. The invoice total is
// not touched here: it takes in the new amount when AtualizaTotaisNota next runs.
void TF_NotasEntradaDetalhe::SOMAICMSST() {
  auto q = Consulta(QStringLiteral(
      "SELECT nvl(SUM(t.valor_icms_st),0) valor_total_icms_st FROM tavro_mat.item_entrada t WHERE "
      "t.sequencial_nota_entrada = :sequencial_nota_entrada"));
  q->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(ValorNota("SEQUENCIAL_NOTA_ENTRADA"));
  q->Open();
  PoeEmEdicao();
  Campo("SUBSTITUICAO_ICMS")->SetAsFloat(q->Fields()[0]->AsFloat());
}

void TF_NotasEntradaDetalhe::AtualizaValorNota() {
  // The return's lines are those of the header's return (the return items' dataset shows them).
  const Variant devolucao = ValorNota("ID_DEVOLUCAO_CLIENTE");
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ nvl(SUM(t.valor_seguro),0) valor_seguro, nvl(SUM(t.valor_frete),0) valor_frete\n"
      "  FROM tavro_ven.devolucao_cliente_item t, tavro_ven.devolucao_cliente_nota dn\n"
      " WHERE dn.id_devolucao_cliente_nota = t.id_devolucao_cliente_nota\n"
      "   AND dn.id_devolucao_cliente = :id_devolucao_cliente"));
  q->ParamByName(QStringLiteral("id_devolucao_cliente")).SetValue(devolucao);
  q->Open();
  // An aggregate without GROUP BY returns one row even when the return has no lines, so both reads
  // get a number.
  const double seguro = q->FieldByName(QStringLiteral("VALOR_SEGURO"))->AsFloat();
  const double frete = q->FieldByName(QStringLiteral("VALOR_FRETE"))->AsFloat();
  TQuery* nota = F_NotasEntrada->Q_Nota_Entrada;
  PoeEmEdicao();
  nota->FieldByName(QStringLiteral("FRETE"))->SetAsFloat(frete);
  nota->Post();
  // Settled without applying: the database recomputes the invoice next.
  nota->CommitUpdates();
  // Post ended the edit state, and the row is reopened so that the caller finds it still being
  // edited.
  nota->Edit();
  // One positive amount is enough to write both: freight 0 with insurance 15 stores 0 and 15. When
  // both are 0 the return keeps the amounts it has. Insurance goes only to the return, freight
  // also to the invoice header.
  if (frete > 0 || seguro > 0) {
    auto u = Consulta(QStringLiteral(
        "UPDATE TAVRO_VEN.DEVOLUCAO_CLIENTE SET VALOR_FRETE = :VALOR_FRETE, VALOR_SEGURO = :VALOR_SEGURO Where "
        "ID_DEVOLUCAO_CLIENTE = :ID_DEVOLUCAO_CLIENTE"));
    u->ParamByName(QStringLiteral("VALOR_FRETE")).SetAsFloat(frete);
    u->ParamByName(QStringLiteral("VALOR_SEGURO")).SetAsFloat(seguro);
    u->ParamByName(QStringLiteral("ID_DEVOLUCAO_CLIENTE")).SetValue(devolucao);
    u->ExecSQL();
  }
}

// Does nothing unless the invoice is a customer return. Otherwise the steps build on each other:
// the header is saved, freight and insurance are brought up to date, the database recomputes the
// invoice, and only then are the header, its total and both tax grids read again.
void TF_NotasEntradaDetalhe::CalculaValores() {
  if (!Devolucao()) return;
  PoeEmEdicao();
  Grava();
  AtualizaValorNota();
  // Key and company are kept in variables because the header query is closed and reopened below,
  // possibly on another row.
  const Variant chave = ValorNota("SEQUENCIAL_NOTA_ENTRADA");
  const Variant empresaDaNota = ValorNota("CODIGO_EMPRESA");
  auto q = Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ tavro_ven.pkg_devolucao_cliente.atualizar_nota(:id_devolucao_cliente, "
      ":sequencial_nota_entrada); COMMIT; END;"));
  q->ParamByName(QStringLiteral("id_devolucao_cliente")).SetValue(ValorNota("ID_DEVOLUCAO_CLIENTE"));
  q->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(chave);
  q->ExecSQL();
  TQuery* nota = F_NotasEntrada->Q_Nota_Entrada;
  TQuery* empresas = F_NotasEntrada->Q_Empresa;
  const auto reabre = [nota](const Variant& empresa) {
    nota->Close();
    nota->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa);
    nota->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(0);
    nota->Open();
  };
  // The company selected in the filter is tried first, so the list stays as the user had it;
  // without an open, filled company query the invoice's own company is used.
  reabre(empresas->Active() && !empresas->IsEmpty() ? empresas->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value()
                                                    : empresaDaNota);
  // A company filter that leaves the invoice out would lose the row being edited: its own company finds it.
  if (!nota->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), chave)) {
    reabre(empresaDaNota);
    nota->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), chave);
  }
  nota->Edit();
  // The total is read from the table by key and put into the row being edited, so the form
  // continues with the figure the database holds.
  nota->FieldByName(QStringLiteral("VALOR_TOTAL"))
      ->SetValue(BuscaValorCampo(QStringLiteral("tavro_mat.nota_entrada"), QStringLiteral("valor_total"),
                                 QStringLiteral("sequencial_nota_entrada"), QString(), chave));
  // The summary must be generated before Q_Grid_Tributacao is opened below, or the grid would show
  // the lines from before the recalculation.
  auto resumo = Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ tavro_mat.pkg_tributacao_entrada.gera_tributacao_resumida(:sequencial_nota_entrada); COMMIT; "
      "END;"));
  resumo->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(chave);
  resumo->ExecSQL();
  const Variant frete = Inteiro(ValorNota("EH_FRETE"));
  Q_Grid_Tributacao->Close();
  Q_Grid_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(chave);
  Q_Grid_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(frete);
  Q_Grid_Tributacao->Open();
  Q_Outra_Tributacao->Close();
  Q_Outra_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(chave);
  // The lookup names two tables and passes their join as the extra condition, so the company code
  // leads to the code of its country.
  Q_Outra_Tributacao->ParamByName(QStringLiteral("codigo_pais"))
      .SetValue(BuscaValorCampo(QStringLiteral("tavro_fis.pais, tavro_fis.empresa"), QStringLiteral("pais.codigo_pais"),
                                QStringLiteral("empresa.codigo_empresa"), QStringLiteral("pais.id_pais = empresa.id_pais"),
                                empresaDaNota));
  Q_Outra_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(frete);
  Q_Outra_Tributacao->Open();
}
