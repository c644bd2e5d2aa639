/*
 * Runs the database steps and the webhook notice that accompany a billing or its undoing. Every
 * function builds its SQL and goes through Abrir for a result or Executar for a statement, both on
 * "Data_Base"; the one state kept between calls is the registered webhook function behind Post().
 * When an exit invoice's ICMS-ST control is undone, LiberarControleICMSSTRetido has to run before
 * ExcluirControleICMSSTRetido, because it finds the entry items through the rows that the other
 * deletes.
 */
#include "module/edoc_control/U_FaturamentoEdoc.h"
#include "module/framework/U_Ganchos.h"

#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <utility>
#include <vector>

namespace {

// A static inside the function is built on first use, so a registration made during static
// initialisation finds it ready whatever the order of the source files. It stays empty until
// RegistrarPostReclassificacao fills it.
TPostReclassificacao& Post() {
  static TPostReclassificacao post;
  return post;
}

using ParametrosFaturamentoEdoc = std::vector<std::pair<const char*, Variant>>;

// The caller owns the open query, and its fields live only as long as it does. Chained calls such
// as Abrir(...)->Fields()[0]->AsInteger() work because the temporary lasts to the end of the full
// expression.
std::unique_ptr<TQuery> Abrir(const QString& sql, const ParametrosFaturamentoEdoc& params) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q->Open();
  return q;
}

// Adds no commit: a statement that must commit by itself carries the COMMIT in its own text, as
// the Supplier Pay block does.
void Executar(const QString& sql, const ParametrosFaturamentoEdoc& params) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q.ExecSQL();
}

// An Exception gives its QString text directly; any other std::exception has only bytes, which are
// read as UTF-8.
QString Mensagem(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

// The integrations' webhook registration installs it at start-up.
const bool kPostRequerido = ganchos::Requerer(QStringLiteral("TPostReclassificacao"), [] { return bool(Post()); });

}  // namespace

// A later registration replaces the earlier one, and registering an empty function leaves the hook
// missing again.
void RegistrarPostReclassificacao(TPostReclassificacao post) { Post() = std::move(post); }

namespace edocfat {

// COUNT gives one row even when nothing matches, so the first field can be read without an
// emptiness test. The joins are inner ones: an item without an entry current account drops out,
// and so does one whose material has a null TIPO_ITEM_EFD.
bool RomaneioPossuiItemContaCorrente(double sequencialRomaneio) {
  return Abrir(QStringLiteral("SELECT COUNT(*)\n"
                              "  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.CONTA_CORRENTE_PRODUTO CC,\n"
                              "       TAVRO_VEN.PRODUTO PR, TAVRO_MAT.MATERIAL M\n"
                              " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
                              "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
                              "   AND CC.SEQ_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA\n"
                              "   AND PR.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO\n"
                              "   AND M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL AND M.TIPO_ITEM_EFD IS NOT NULL\n"
                              "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_PEDIDO_LOTE L, TAVRO_VEN.PRODUTO LP\n"
                              "                WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
                              "                  AND LP.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO)"),
               {{"SEQUENCIAL_ROMANEIO", Variant(sequencialRomaneio)}})
             ->Fields()[0]
             ->AsInteger() > 0;
}

// The number made from the id serves only the stock query; the post receives the original text.
void EnviarReclassificacaoEstoque(const QString& AId_Reclassificacao, const QString& AOperacao) {
  try {
    const double romaneio = TextoParaValor(AId_Reclassificacao, 0);
    const auto itens = Abrir(QStringLiteral("SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, "
                                            "TAVRO_VEN.CONTA_ESTOQUE C\n"
                                            " WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO\n"
                                            "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
                                            "   AND C.ID_CONTA_ESTOQUE = I.ID_CONTA_ESTOQUE\n"
                                            "   AND C.ENTRADA = 1 AND C.CONTROLA_LOTE = 1"),
                             {{"ROMANEIO", Variant(romaneio)}});
    // Without a lot-controlled entry item the call ends quietly, before the webhook configuration
    // is even looked at.
    if (itens->Fields()[0]->AsInteger() == 0) return;
  } catch (const EAbort&) {
    // EAbort is the silent exception, so it passes unchanged; the handler below would turn it into
    // an ordinary error with a message.
    throw;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Erro ao comunicar com o WebHooks \r") + Mensagem(e));
  }
  // Stays outside the try because PostarReclassificacao puts the "Erro ao comunicar" text before
  // its own errors; inside, the text would appear twice.
  PostarReclassificacao(AId_Reclassificacao, AOperacao);
}

void PostarReclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao) {
  try {
    // The configuration is asked first, so an installation that does not use this webhook returns
    // here without needing the registered function.
    if (!IntegracaoConfigurada(QStringLiteral("MorvelinWebhooks"), QStringLiteral("Reclassificacao"))) return;
    // Calling an empty std::function would throw std::bad_function_call, which says nothing of
    // what is missing; the hook is therefore tested and named first.
    if (!Post()) ganchos::Falta(QStringLiteral("TPostReclassificacao"));
    const QString r = Post()(AId_Reclassificacao, AOperacao);
    // Anything but exactly "OK" is taken as the error text. It is thrown inside the try so that
    // the handler below adds the prefix: a reply "X" reaches the caller as "Erro ao comunicar com
    // o WebHooks ", a carriage return and "X".
    if (r != QLatin1String("OK")) throw Exception(r);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Erro ao comunicar com o WebHooks \r") + Mensagem(e));
  }
}

// Goes through the invoice's control rows joined to their entry items and, for each, works out the
// item's quantity less the units used by the other exit invoices. The result goes to the lowest
// control id among those others. For an entry of 100 units with 30 and 20 used elsewhere, that row
// gets 50 available; this invoice's own use does not count.
void LiberarControleICMSSTRetido(double sequencialNotaSaida) {
  const auto q = Abrir(QStringLiteral("SELECT C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_ENTRADA, C.SEQUENCIAL_MATERIAL, "
                                      "I.QUANTIDADE\n"
                                      "  FROM TAVRO_VEN.CONTROLE_ICMSST_RETIDO C, TAVRO_MAT.ITEM_ENTRADA I\n"
                                      " WHERE C.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA\n"
                                      "   AND I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA\n"
                                      "   AND I.SEQUENCIAL_MATERIAL = C.SEQUENCIAL_MATERIAL\n"
                                      " ORDER BY C.ID_CONTROLE_ICMSST_RETIDO"),
                       {{"SEQUENCIAL_NOTA_SAIDA", Variant(sequencialNotaSaida)}});
  // The first row, the one with the lowest control id, decides for the whole invoice: no row, or
  // an entry invoice number of zero or less, leaves everything untouched.
  if (q->IsEmpty() || q->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsFloat() <= 0) return;
  for (q->First(); !q->Eof(); q->Next()) {
    // What the other exit invoices left of the entry item.
    const auto resto = Abrir(QStringLiteral("SELECT :QUANTIDADE - NVL(SUM(C.UNIDADES_UTILIZADAS), 0) QUANTIDADE, "
                                            "MIN(C.ID_CONTROLE_ICMSST_RETIDO) ID\n"
                                            "  FROM TAVRO_VEN.CONTROLE_ICMSST_RETIDO C\n"
                                            " WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                                            "   AND C.SEQUENCIAL_MATERIAL = :SEQUENCIAL_MATERIAL\n"
                                            "   AND C.SEQUENCIAL_NOTA_SAIDA <> :SEQUENCIAL_NOTA_SAIDA"),
                             {{"QUANTIDADE", Variant(q->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat())},
                              {"SEQUENCIAL_NOTA_ENTRADA", q->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value()},
                              {"SEQUENCIAL_MATERIAL", q->FieldByName(QStringLiteral("SEQUENCIAL_MATERIAL"))->Value()},
                              {"SEQUENCIAL_NOTA_SAIDA", Variant(sequencialNotaSaida)}});
    const double quantidade = resto->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
    // Nothing is written when the others used up the entry (100 less 60 and 40 gives 0), or when
    // no other exit invoice has a control row. In that second case the aggregate still returns one
    // row, with a null MIN, hence the test on ID.
    if (quantidade <= 0 || resto->FieldByName(QStringLiteral("ID"))->IsNull()) continue;
    // The balance is set and not added to, and it is computed from the used units alone, so
    // repeating the call on the same rows writes the same value.
    Executar(QStringLiteral("UPDATE TAVRO_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :QUANTIDADE\n"
                            " WHERE ID_CONTROLE_ICMSST_RETIDO = :ID"),
             {{"QUANTIDADE", Variant(quantidade)}, {"ID", resto->FieldByName(QStringLiteral("ID"))->Value()}});
  }
}

// The block holds no COMMIT, so the delete stays in the caller's transaction together with the
// release that has to come before it.
void ExcluirControleICMSSTRetido(double sequencialNotaSaida) {
  Executar(QStringLiteral("BEGIN DELETE FROM TAVRO_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = "
                          ":SEQUENCIAL_NOTA_SAIDA; END;"),
           {{"SEQUENCIAL_NOTA_SAIDA", Variant(sequencialNotaSaida)}});
}

bool PossuiControleICMSSTRetido(double sequencialNotaSaida) {
  return !Abrir(QStringLiteral("SELECT C.ID_CONTROLE_ICMSST_RETIDO FROM TAVRO_VEN.CONTROLE_ICMSST_RETIDO C\n"
                               " WHERE C.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA"),
                {{"SEQUENCIAL_NOTA_SAIDA", Variant(sequencialNotaSaida)}})
              ->IsEmpty();
}

// The query is the guard: the NF-e must be cancelled, the customer must have credit analysis form
// 2, and the order must carry a transaction code without a cancellation date. Once
// SUPPLIER_DATA_CANCELAMENTO is filled, another call returns false and requests nothing.
bool CancelarFaturamentoSupplierPay(double id_nota_fiscal, const std::function<void(const QString&, bool)>& log) {
  const auto nota = Abrir(QStringLiteral("SELECT N.ID_NOTA_FISCAL\n"
                                         "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE CL\n"
                                         " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
                                         "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
                                         "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
                                         "   AND CL.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
                                         "   AND CL.FORMA_ANALISE_CREDITO = 2\n"
                                         "   AND P.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL\n"
                                         "   AND N.DATA_CANCELAMENTO IS NOT NULL\n"
                                         "   AND P.SUPPLIER_DATA_CANCELAMENTO IS NULL"),
                          {{"ID_NOTA_FISCAL", Variant(qint64(id_nota_fiscal))}});
  if (nota->IsEmpty()) return false;
  if (log) log(QStringLiteral("Supplier Pay - Solicitando Cancelamento ..."), false);
  // The block commits by itself, so changes still pending in the same session are committed with
  // it. If it raises, the closing "Ok" line is not logged and the exception goes to the caller.
  Executar(QStringLiteral("BEGIN TAVRO_VEN.PKG_SUPPLIER_PAY.CANCELARFATURAMENTO(P_ID_NOTA_FISCAL => "
                          ":P_ID_NOTA_FISCAL); COMMIT; END;"),
           {{"P_ID_NOTA_FISCAL", Variant(qint64(id_nota_fiscal))}});
  if (log) log(QStringLiteral("Supplier Pay - Cancelamento Ok"), true);
  return true;
}

// The apportionment must match both the slaughter date and the lot. NVL turns a null SITUACAO into
// a blank so that it counts as different from 'A'; a plain comparison with null would not be true
// in Oracle and would drop the row.
bool ApuracaoAbateFechada(double id_ordem_compra_gado) {
  return Abrir(QStringLiteral("SELECT COUNT(*)\n"
                              "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_LOTE AL, TAVRO_PEC.LOTE_ABATE LA,\n"
                              "       TAVRO_PCP.SIGSIF_APURACAO_ABATE S, TAVRO_PCP.SIGSIF_APURACAO_ABATE_LOTE SL\n"
                              " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
                              "   AND AL.ID_ACERTO = A.ID_ACERTO\n"
                              "   AND LA.ID_LOTE_ABATE = AL.ID_LOTE_ABATE\n"
                              "   AND S.DATA_ABATE = LA.DATA_ABATE\n"
                              "   AND SL.ID_SIGSIF_APURACAO_ABATE = S.ID_SIGSIF_APURACAO_ABATE\n"
                              "   AND SL.ID_LOTE_ABATE = LA.ID_LOTE_ABATE\n"
                              "   AND S.FECHAMENTO_DATA IS NOT NULL\n"
                              "   AND NVL(S.SITUACAO, ' ') <> 'A'"),
               {{"ID_ORDEM_COMPRA_GADO", Variant(id_ordem_compra_gado)}})
             ->Fields()[0]
             ->AsInteger() > 0;
}

// MAX with NVL gives 0 for a company without a parameter row, so such a company does not ask for
// guides and the second query is skipped. COUNT(NUMERO_GUIA) passes over nulls: a guide row
// without a number does not count.
bool ExisteGuiaRecolhimentoICMS(double id_ordem_compra_gado, double codigo_empresa) {
  const auto exige = Abrir(QStringLiteral("SELECT NVL(MAX(INFORMAR_GUIA_RECOLHIMENTO), 0) FROM TAVRO_PEC.PARAMETRO_ORDEM_COMPRA_GADO\n"
                                          " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                           {{"CODIGO_EMPRESA", Variant(codigo_empresa)}});
  if (exige->Fields()[0]->AsInteger() != 1) return false;
  return Abrir(QStringLiteral("SELECT COUNT(NUMERO_GUIA) FROM TAVRO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS\n"
                              " WHERE ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO"),
               {{"ID_ORDEM_COMPRA_GADO", Variant(id_ordem_compra_gado)}})
             ->Fields()[0]
             ->AsInteger() > 0;
}

}  // namespace edocfat
