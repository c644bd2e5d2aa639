// Relieved ICMS of an item: the value, the reason of the electronic invoice and the adjustment
// code of the tax bookkeeping, by the company's billing method, its SUFRAMA, a public body and
// the benefits it holds; and which relief edits the user may type in.
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"

using namespace abas;
using namespace itemabas;

using TF = TF_NotasEntradaDetalheItem;

// Only the existence of a row counts, the benefit code itself is not used. calcularDesoneracao
// asks this last, after its cheaper conditions.
bool TF::possuiBeneficioIcms(const QString& CST, double Empresa) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ CODIGO_BENEFICIO FROM TAVRO_FIS.EMPRESA_BENEFICIO_ICMS\n"
      " WHERE CODIGO_EMPRESA = :codigo_empresa AND CODIGO_SITUACAO_TRIBUTARIA = :codigo_situacao_tributaria"));
  q->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(Empresa);
  q->ParamByName(QStringLiteral("codigo_situacao_tributaria")).SetAsString(CST);
  q->Open();
  return !q->IsEmpty();
}

void TF::codigoAjusteDesoneracao(const QString& UF, QString& Codigo, double Categoria) {
  QString achado;
  struct AoFim {
    QString& destino;
    // Codigo is assigned when the function is left, by return or by exception, so the caller gets
    // an empty text if no row is found or the query fails. An old value in Codigo never survives
    // the call.
    QString& valor;
    ~AoFim() { destino = valor; }
  } aoFim{Codigo, achado};
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ CODIGO_AJUSTE COD_AJUSTE_ICMS_DESONERADO FROM TAVRO_MAT.CATEGORIA_AJUSTES_EFD\n"
      " WHERE UF = :uf AND FINALIDADE = 'ID' AND SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada\n"
      " ORDER BY ID_CATEGORIA_AJUSTES_EFD"));
  q->ParamByName(QStringLiteral("uf")).SetAsString(UF);
  q->ParamByName(QStringLiteral("sequencial_categoria_entrada")).SetAsFloat(Categoria);
  q->Open();
  // With several adjustments for the state and category, the one with the lowest
  // ID_CATEGORIA_AJUSTES_EFD wins.
  if (!q->IsEmpty()) achado = q->Fields()[0]->AsString();
}

void TF::calcularDesoneracao() {
  if (!EmEdicao()) return;
  const auto nota = [](const char* c) {
    const Variant v = ValorNota(c);
    return VarIsNull(v) || VarIsEmpty(v) ? 0.0 : v.AsFloat();
  };
  const QString metodo = VarToStr(ValorConfiguracao(QStringLiteral("calculo_faturamento"))).trimmed().toUpper();
  QString codigo = Texto(MainTable, "COD_AJUSTE_ICMS_DESONERADO");
  // A code already in the row is kept, and the table is searched only when it is blank.
  if (codigo.trimmed().isEmpty())
    codigoAjusteDesoneracao(UfEmpresa(MainTable), codigo, nota("SEQUENCIAL_CATEGORIA_ENTRADA"));
  // Stands before the method test, so the release flag goes back to 0 even for a method that
  // calculates nothing.
  Escreve(MainTable, "LIBERA_VALOR_DESONERACAO", 0);
  const QString m = metodo.startsWith(QLatin1String("METODO_")) ? metodo.mid(7) : QString();
  // "METODO_H" gives "H". The length test is needed because contains() also accepts an empty text
  // and pieces such as "EH".
  if (m.size() != 1 || !QStringLiteral("MEHOP").contains(m)) return;

  // Percentages become fractions. With goods of 1000, a base of 1000 and a rate of 18, A is 180
  // and B is 1000 / 0.82 * 0.18 = 219.51. With a reduction of 50, C is 1000 * 0.91 / 0.82 - 1000 =
  // 109.76. Without a reduction C is 0, and with a full one it equals B.
  const double a = Numero("ALIQUOTA_DESONERACAO") / 100, r = Numero("REDUCAO_ICMS") / 100,
               vm = Numero("VALOR_MERCADORIA");
  const double A = Numero("BASE_CALCULO_ICMS") * a;
  const double B = vm / (1 - a) * a;
  const double C = vm * (1 - a * (1 - r)) / (1 - a) - vm;
  const auto escreve = [this](double valor, int motivo) {
    Escreve(MainTable, "VALOR_DESONERACAO", valor);
    if (valor > 0) Escreve(MainTable, "MOTIVO_DESONERACAO_ICMS", motivo);
  };
  const auto comCodigo = [&](double valor) {
    escreve(valor, 9);
    if (valor > 0) Escreve(MainTable, "COD_AJUSTE_ICMS_DESONERADO", codigo.isEmpty() ? Null() : Variant(codigo));
  };
  // Does nothing when the row holds no positive value, so a reason entered without a value stays.
  const auto limpa = [this] {
    if (Numero("VALOR_DESONERACAO") <= 0) return;
    Escreve(MainTable, "VALOR_DESONERACAO", 0);
    Escreve(MainTable, "MOTIVO_DESONERACAO_ICMS", Null());
    Escreve(MainTable, "COD_AJUSTE_ICMS_DESONERADO", Null());
  };

  const QString suframa = VarToStr(ValorNota("SUFRAMA")).trimmed();
  const bool orgaoPublico = Inteiro(ValorNota("ORGAO_PUBLICO")) == 1;
  // A SUFRAMA registration still valid on the entry date, its last day included, or a public body
  // settles the matter here, without asking for a benefit. Reason 8 needs a public body whose
  // SUFRAMA is null, the others get 7.
  if (m == QLatin1String("M") || m == QLatin1String("H")) {
    const Variant validade = ValorNota("DATA_VALIDADE_SUFRAMA");
    const bool valida = !suframa.isEmpty() && !VarIsNull(validade) && nota("DATA_ENTRADA") <= validade.AsFloat();
    if (valida || orgaoPublico) {
      escreve(A, orgaoPublico && VarIsNull(ValorNota("SUFRAMA")) ? 8 : 7);
      return;
    }
  }
  // The row keeps its present relief here, it is not cleared.
  if ((m == QLatin1String("O") || m == QLatin1String("P")) && !suframa.isEmpty()) return;
  if (Inteiro(ValorNota("EXIGE_BENEFICIO_FISCAL_ICMS")) != 1 || a <= 0 ||
      !possuiBeneficioIcms(V_CodigoSituacaoTributaria, nota("CODIGO_EMPRESA"))) {
    limpa();
    return;
  }
  const int tipo = V_Codigo_TipoTributacao;
  const int resolucao = int(Numero("POSSUI_RESOLUCAO_ICMS_SEFAZ"));
  // Deferral 1 takes B and any other non-zero deferral clears. Without deferral, C applies only if
  // there is both a reduction type of at least 1 and a positive reduction.
  const auto regraTipo1 = [&] {
    if (V_Diferimento != 0 || V_CodigoTipoReducao < 1) {
      V_Diferimento == 1 ? comCodigo(B) : limpa();
    } else {
      Numero("REDUCAO_ICMS") > 0 ? comCodigo(C) : limpa();
    }
  };
  if (m == QLatin1String("M")) {
    if (resolucao == 0) return escreve(A, 9);
    if (tipo == 1) return regraTipo1();
    return comCodigo(B);
  }
  // Methods E, H, O and P calculate only with resolution 1, otherwise the row stays as it is.
  // Method M was dealt with above.
  if (resolucao != 1) return;
  if (tipo == 1) return regraTipo1();
  comCodigo(B);
}

void TF::configurarCamposDesoneracao(TDBEdit* Aliquota, TDBEdit* Valor, double Regime) {
  const bool boletim = Inteiro(ValorNota("SOLICITAR_BOLETIM_OCORRENCIA")) == 1;
  const bool motivo = !Vazio(Campo("MOTIVO_DESONERACAO_ICMS"));
  const bool exige = Inteiro(ValorNota("EXIGE_BENEFICIO_FISCAL_ICMS")) == 1;
  if (boletim && (motivo || exige)) {
    Aliquota->SetEnabled(true);
    // The rate is open to typing here, but the value only once its release box is ticked. In the
    // other branch both edits open and close together by Regime.
    Valor->SetEnabled(chkLiberadaValorDesoneracao->Checked());
  } else {
    Aliquota->SetEnabled(Regime == 1);
    Valor->SetEnabled(Aliquota->Enabled());
  }
  for (TDBEdit* e : {Aliquota, Valor}) e->SetColor(e->Enabled() ? clWindow : clMenu);
  if (!boletim && !motivo && Regime == 0) {
    // The column names come from the edits themselves, so the routine serves whichever pair the
    // caller passes.
    Escreve(MainTable, Valor->DataField().toLatin1().constData(), 0);
    Escreve(MainTable, Aliquota->DataField().toLatin1().constData(), 0);
  }
}
