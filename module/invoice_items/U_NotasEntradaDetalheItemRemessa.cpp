// The remittance note an item of a storage-return invoice comes back from: an exit invoice of a
// storage-remittance order, to the invoice's supplier, carrying the item's material.
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"

using namespace abas;
using namespace itemabas;

using TF = TF_NotasEntradaDetalheItem;

namespace {

// The qualifying notes; supplier and material are bound.
const QString kNotasRemessa = QStringLiteral(
    "  FROM TAVRO_MAT.NOTA_SAIDA NS\n"
    "  JOIN TAVRO_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO\n"
    "  JOIN TAVRO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "  JOIN TAVRO_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE\n"
    " WHERE NS.SITUACAO = 'I'\n"
    "   AND CP.REMESSA_ARMAZENAGEM = 1\n"
    "   AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR\n"
    "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_SAIDA_PRODUTO IP\n"
    "                 JOIN TAVRO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
    "                WHERE IP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "                  AND P.CODIGO_MATERIAL = :CODIGO_MATERIAL)\n");

void LigaItemRemessa(TQuery& q, const TDataSet* item) {
  const Variant fornecedor = ValorNota("CODIGO_FORNECEDOR");
  const TField* material = item ? item->FindField(QStringLiteral("CODIGO_MATERIAL")) : nullptr;
  q.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetValue(fornecedor);
  q.ParamByName(QStringLiteral("CODIGO_MATERIAL")).SetValue(material ? material->Value() : Null());
}

}  // namespace

void TF::CriaRemessa() {
  edtNotaRemessa = DBEditNotaSaida;
  edtNotaRemessa->SetName(QStringLiteral("edtNotaRemessa"));
  pnlNotaSaida->SetWidth(134);
  btnNotaRemessa = BotaoPesquisa(this, pnlNotaSaida, "btnNotaRemessa", edtNotaRemessa, true);
  btnNotaRemessa->OnClick = [this](TObject* s) { btnNotaRemessaClick(s); };
  edtNotaRemessa->OnExit = [this](TObject* s) { edtNotaRemessaExit(s); };
}

void TF::btnNotaRemessaClick(TObject*) {
  if (!btnNotaRemessa->Enabled()) return;
  Foca(edtNotaRemessa);
  const QString sql = QStringLiteral("SELECT /*PRG# 6775*/ DISTINCT NS.NOTA_SAIDA \"Nota Saída\", NS.DATA_SAIDA \"Data Saída\"\n") +
                      kNotasRemessa + QStringLiteral(" ORDER BY 2");
  // The dialog keeps the values of parameters of the same name when it wraps the statement.
  TQuery& lista = *F_PesquisaGlobal5->Query;
  lista.Close();
  lista.SQL().SetText(sql);
  LigaItemRemessa(lista, MainTable);
  Escolhido(MainTable, edtNotaRemessa, F_PesquisaGlobal5->Open(sql, 1, 1, 1, pgWordSearch));
}

void TF::edtNotaRemessaExit(TObject*) {
  if (!EmEdicao()) return;
  if (Vazio(Campo("NOTA_REMESSA"))) {
    Preenche("SEQUENCIAL_NOTA_SAIDA", Null());
    return;
  }
  // Of two notes of one number the lowest key answers, whatever order the rows come in.
  auto q = Consulta(QStringLiteral("SELECT /*PRG# 6775*/ MIN(NS.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_NOTA_SAIDA\n") +
                    kNotasRemessa + QStringLiteral("   AND NS.NOTA_SAIDA = :NOTA_SAIDA"));
  LigaItemRemessa(*q, MainTable);
  q->ParamByName(QStringLiteral("NOTA_SAIDA")).SetValue(Campo("NOTA_REMESSA")->Value());
  q->Open();
  if (q->Fields()[0]->IsNull()) {
    MessageDlg(QStringLiteral("Atenção! Nota Remessa não localizada. Por favor verifique."), mtInformation, mbOK);
    Preenche("SEQUENCIAL_NOTA_SAIDA", Null());
    Abort();
  }
  Preenche("SEQUENCIAL_NOTA_SAIDA", q->Fields()[0]->Value());
}
