// The header's items tab: the item dataset's update statements and events, and the modify
// operation that opens the item editor and regenerates the invoice's taxation afterwards.
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

namespace {

// Columns the modify statement writes; those marked zero go in as 0 when null.
struct Escrita {
  // Names the column on the left of the assignment, and also the parameter that feeds it unless
  // origem is set.
  const char* coluna;
  bool zero;
  const char* origem = nullptr;  // the field that feeds it, when another
};

// Each entry becomes one assignment in ComandoAlteracao, and a column left out of this table is
// not written by the modify statement. An entry with a third value takes its data from another
// field: ALIQUOTA_PIS is written from :ALIQUOTA_PERCENTUAL_PIS, so both rate columns end up equal
// and whatever the dataset holds in ALIQUOTA_PIS itself is ignored. Columns not marked zero can go
// back to the database as null.
const Escrita kEscritas[] = {
    {"CODIGO_ALMOXARIFADO", false}, {"CODIGO_MATERIAL", false}, {"UTILIZACAO", false}, {"APLICACAO_DIRETA", false},
    {"CODIGO_UNIDADE_MEDIDA", false}, {"UNIDADE_ENTRADA", false}, {"QUANTIDADE", true},
    {"QUANTIDADE_CONFERIDA", true}, {"QUANTIDADE_CONVERSAO", true}, {"QUANTIDADE_UND", true},
    {"QUANTIDADE_CAIXA", false}, {"VALOR_UNITARIO_ITEM", false}, {"PERCENTUAL_DESCONTO_ITEM", false},
    {"VALOR_DESCONTO_ITEM", false}, {"VALOR_MERCADORIA", true}, {"VALOR_IPI", true}, {"VALOR_ICMS_ST", false},
    {"VALOR_TOTAL", true}, {"VALOR_UNITARIO", true}, {"PERCENTUAL_DESCONTO", true}, {"VALOR_DESCONTO", true},
    {"PERCENTUAL_ACRESCIMO", true}, {"VALOR_ACRESCIMO", true}, {"CREDITA_ICMS", true}, {"CREDITA_IPI", true},
    {"CREDITA_PIS", false}, {"CREDITA_COFINS", false}, {"CREDITA_ICMS_ST", false},
    {"CREDITA_DIFERENCIAL_ALIQUOTA", false},
    // ICMS, ICMS ST, IPI, PIS/COFINS, ISS
    {"CODIGO_NATUREZA_OPERACAO", false}, {"CODIGO_SITUACAO_TRIBUTARIA", false}, {"SITUACAO_TRIBUTARIA_IPI", false},
    {"SITUACAO_TRIBUTARIA_PIS", false}, {"SITUACAO_TRIBUTARIA_COFINS", false, "SITUACAO_TRIBUTARIA_PIS"},
    {"BASE_CALCULO_ICMS", false}, {"ICMS", true}, {"REDUCAO_ICMS", true}, {"VALOR_ICMS_NFE", false},
    {"VALOR_ICMS_DESTACADO_NFE", false}, {"ICMS_DIFERIDO", false}, {"ALIQUOTA_ICMS_INTERNO", false},
    {"ALIQUOTA_ESTADO_ORIGEM", false}, {"BASE_CALCULO_ICMS_ST", false}, {"ALIQUOTA_ICMS_ST", false},
    {"ALIQUOTA_REDUCAO_ICMS_ST", false}, {"BASE_CALCULO_ICMS_ST_RETIDO", false}, {"ALIQUOTA_ICMS_ST_RETIDO", false},
    {"ALIQUOTA_RED_ICMS_ST_RETIDO", false}, {"VALOR_ICMS_ST_RETIDO", false}, {"BASE_CALCULO_IPI", false},
    {"IPI", true}, {"VALOR_IPI_NFE", false}, {"BASE_CALCULO_PIS", false}, {"ALIQUOTA_PERCENTUAL_PIS", false}, {"ALIQUOTA_PIS", false, "ALIQUOTA_PERCENTUAL_PIS"},
    {"VALOR_PIS_NFE", false}, {"BASE_CALCULO_COFINS", false}, {"ALIQUOTA_PERCENTUAL_COFINS", false}, {"ALIQUOTA_COFINS", false, "ALIQUOTA_PERCENTUAL_COFINS"},
    {"VALOR_COFINS_NFE", false}, {"CREDITO_PRESUMIDO_PIS_COFINS", false}, {"BASE_CALCULO_ISS", false},
    {"ALIQUOTA_ISS", false}, {"VALOR_ISS", false}, {"LIBERADO_VALOR_ICMS_NFE", false},
    {"LIBERADO_VALOR_IPI_NFE", false}, {"LIBERADO_VALOR_PIS_NFE", false}, {"LIBERADO_VALOR_COFINS_NFE", false},
    {"LIBERADO_VALOR_ISS", false}, {"TRIBUTACAO_ALTERADA_MANUAL", false}, {"LIBERA_VALOR_DESONERACAO", false},
    {"FORMATO_ICMS_ST_RETIDO", false}, {"DESCRICAO_SITUACAO_TRIBUTARIA", false}, {"DESCRICAO_SITUACAO_IPI", false},
    {"DESCRICAO_SITUACAO_PIS_COFINS", false}, {"POSSUI_EXCECAO_BASE_PIS_COFINS", false},
    {"DEDUZ_ICMS_BASE_PIS", false}, {"DEDUZ_ICMS_BASE_COFINS", false}, {"DEDUZ_FECP_BASE_PIS", false},
    {"DEDUZ_FECP_BASE_COFINS", false}, {"CODIGO_BASE_CREDITO", false}, {"DESCRICAO_BASE_CREDITO", false},
    {"CODIGO_TIPO_CREDITO", false}, {"DESCRICAO_TIPO_CREDITO", false},
    // DIFAL, relief, monophasic fuels, withholding
    {"DIFERENCIAL_ALIQUOTA", false}, {"BASE_DIFERENCIAL_ALIQUOTA", false}, {"VALOR_DIFERENCIAL_ALIQUOTA", false},
    {"DIFAL_BASE_ICMS_DESTINO", false}, {"DIFAL_ALIQUOTA_ICMS_DESTINO", false}, {"DIFAL_ALIQUOTA_INTERESTADUAL", false},
    {"DIFAL_ALIQUOTA_REDUCAO_DESTINO", false}, {"DIFAL_PERCENTUAL_PARTILHA", false},
    {"DIFAL_PERCENTUAL_POBREZA", false}, {"DIFAL_VALOR_ICMS_INICIO", false}, {"DIFAL_VALOR_ICMS_DESTINO", false},
    {"DIFAL_VALOR_COMBATE_POBREZA", false}, {"ALIQUOTA_DESONERACAO", false}, {"VALOR_DESONERACAO", false},
    {"ANULACAO_PROPORCIONAL", false}, {"PERCENTUAL_DESTINO", false}, {"ADREMICMSRETEN", false},
    {"ADREMICMSRET", false}, {"QBCMONORETEN", false}, {"VICMSMONORETEN", false}, {"QBCMONORET", false},
    {"VICMSMONORET", false}, {"MOTREDADREM", false}, {"CODIGO_TIPO_IMPOSTO", false}, {"CODIGO_TIPO_SERVICO", false},
    {"VICMSMONOOP", false}, {"VICMSMONODIF", false}, {"PERCENTUAL_INDICE_MISTURA", false},
    {"LIBERA_QBCMONORETEN", false}, {"LIBERA_VICMSMONORETEN", false}, {"LIBERA_QBCMONORET", false},
    {"LIBERA_VICMSMONORET", false}, {"OPERACAO_ST_DIEF", false}, {"DESCRICAO_NATUREZA_OPERACAO", false},
    {"IVA_INCISO", false}, {"IVA_CAIXA", false},
    // IBS/CBS
    {"SITUACAO_TRIBUTARIA_IBSCBS", false, "CST_IBS_CBS"}, {"BASE_CALCULO_IBS_CBS", false}, {"ALIQUOTA_CBS", false},
    {"ALIQUOTA_REDUCAO_CBS", false}, {"PERC_DIFERIMENTO_CBS", false}, {"ALIQUOTA_EFETIVA_CBS", false},
    {"VALOR_DIFERIMENTO_CBS", false}, {"VALOR_CBS", false}, {"ALIQUOTA_IBS_MUN", false},
    {"ALIQUOTA_REDUCAO_IBS_MUN", false}, {"PERC_DIFERIMENTO_IBS_MUN", false}, {"ALIQUOTA_EFETIVA_IBS_MUN", false},
    {"VALOR_DIFERIMENTO_IBS_MUN", false}, {"VALOR_IBS_MUN", false}, {"ALIQUOTA_IBS_UF", false},
    {"ALIQUOTA_REDUCAO_IBS_UF", false}, {"PERC_DIFERIMENTO_IBS_UF", false}, {"ALIQUOTA_EFETIVA_IBS_UF", false},
    {"VALOR_DIFERIMENTO_IBS_UF", false}, {"VALOR_IBS_UF", false},
    {"SEQUENCIAL_NOTA_SAIDA", false}, {"NCM", false},
    // IBS/CBS classification and release flags, relief reason, DIFAL form, withholding
    {"CLASSIFICACAO_TRIB_IBSCBS", false}, {"ID_CCLASSTRIB_IBS_CBS", false},
    {"LIBERADO_BASE_CALCULO_IBS_CBS", false}, {"LIBERADO_DIFERIMENTO_IBS_UF", false}, {"LIBERADO_VALOR_IBS_UF", false},
    {"LIBERADO_DIFERIMENTO_IBS_MUN", false}, {"LIBERADO_VALOR_IBS_MUN", false}, {"LIBERADO_DIFERIMENTO_CBS", false},
    {"LIBERADO_VALOR_CBS", false}, {"MOTIVO_DESONERACAO_ICMS", false}, {"COD_AJUSTE_ICMS_DESONERADO", false},
    {"POSSUI_RESOLUCAO_ICMS_SEFAZ", false}, {"FORMA_CALCULO_DIFAL", false}, {"LIBERA_BASE_DIF_ALIQUOTA", false},
    {"PREV_POSSUI_CONTRIBUICAO", false}, {"DESCRICAO_TIPO_IMPOSTO", false}, {"DESCRICAO_TIPO_SERVICO", false},
    {"PREV_BASE_CALCULO", false}, {"PREV_ALIQUOTA", false}, {"PREV_RETENCAO_PRINCIPAL", false},
    {"LIBERA_RETENCAO_PRINCIPAL", false}, {"PREV_RETENCAO_SUBCONTRATADO", false}, {"PREV_BASE_15_ANOS", false},
    {"PREV_BASE_20_ANOS", false}, {"PREV_BASE_25_ANOS", false}, {"PREV_ALIQUOTA_15_ANOS", false},
    {"PREV_ALIQUOTA_20_ANOS", false}, {"PREV_ALIQUOTA_25_ANOS", false}, {"PREV_RETENCAO_ADICIONAL", false},
    {"LIBERA_RETENCAO_ADICIONAL", false},
};

// Builds the whole UPDATE from kEscritas, one assignment per entry. {"QUANTIDADE", true} gives
// "QUANTIDADE = NVL(:QUANTIDADE, 0)", {"NCM", false} gives "NCM = :NCM", and
// {"SITUACAO_TRIBUTARIA_IBSCBS", false, "CST_IBS_CBS"} gives "SITUACAO_TRIBUTARIA_IBSCBS =
// :CST_IBS_CBS".
QString ComandoAlteracao() {
  QStringList sets;
  for (const Escrita& e : kEscritas) {
    // Parameters are matched to dataset fields by name, so this must be the field's name, which is
    // the column's own name only when origem is null.
    const QString campo = QStringLiteral(":") + QString::fromLatin1(e.origem ? e.origem : e.coluna);
    sets << QStringLiteral("  %1 = %2").arg(QString::fromLatin1(e.coluna),
                                            e.zero ? QStringLiteral("NVL(%1, 0)").arg(campo) : campo);
  }
  // By the TUpdateSQL convention an OLD_ parameter carries the field's value from before the edit,
  // so the row is found by the key it was read with.
  return QStringLiteral("UPDATE /*PRG# 6774*/ TAVRO_MAT.ITEM_ENTRADA SET\n") + sets.join(QStringLiteral(",\n")) +
         QStringLiteral("\n WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA");
}

// Pairs one display mask with the fields that share it; Q_Item_EntradaAfterOpen applies it.
struct Formato {
  const char* mascara;
  // An initializer_list only points at its elements. That holds here because kFormatos is
  // initialized at namespace scope, which keeps the arrays alive for the whole program; a list
  // assigned later from a temporary would dangle.
  std::initializer_list<const char*> campos;
};

// The masks change only how a value is shown, not what is stored or written. With the usual
// meaning of 0 as a forced digit and # as an optional one, 1234.5 under ",0.00" shows two decimals
// and a thousands separator, while "#0.00" shows the same number without the separator. A field
// should stand under one mask only, because a later entry would override an earlier one.
const Formato kFormatos[] = {
    {"###,###,##0.00",
     {"VALOR_TOTAL", "VALOR_IPI", "VALOR_MERCADORIA", "IPI", "PERCENTUAL_DESCONTO", "PERCENTUAL_ACRESCIMO",
      "VALOR_DESCONTO", "VALOR_ACRESCIMO", "VALOR_FRETE", "BASE_CALCULO_ICMS", "VALOR_ICMS_NFE", "BASE_CALCULO_ICMS_ST",
      "VALOR_ICMS_ST", "BASE_CALCULO_IPI", "VALOR_IPI_NFE", "BASE_CALCULO_PIS", "BASE_CALCULO_COFINS",
      "CREDITO_PRESUMIDO_PIS_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "BASE_CALCULO_ISS", "VALOR_ISS",
      "BASE_CALCULO_ICMS_ST_RETIDO", "DIFAL_BASE_ICMS_DESTINO", "DIFAL_VALOR_ICMS_INICIO", "DIFAL_VALOR_ICMS_DESTINO",
      "DIFAL_VALOR_COMBATE_POBREZA", "BASE_DIFERENCIAL_ALIQUOTA", "VALOR_DIFERENCIAL_ALIQUOTA", "VALOR_DESONERACAO",
      "VALOR_ICMS_DESTACADO_NFE", "BASE_CALCULO_IBS_CBS", "ALIQUOTA_CBS", "ALIQUOTA_REDUCAO_CBS",
      "PERC_DIFERIMENTO_CBS", "ALIQUOTA_EFETIVA_CBS", "VALOR_DIFERIMENTO_CBS", "VALOR_CBS", "ALIQUOTA_IBS_MUN",
      "ALIQUOTA_REDUCAO_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN",
      "VALOR_IBS_MUN", "ALIQUOTA_IBS_UF", "ALIQUOTA_REDUCAO_IBS_UF", "PERC_DIFERIMENTO_IBS_UF",
      "ALIQUOTA_EFETIVA_IBS_UF", "VALOR_DIFERIMENTO_IBS_UF", "VALOR_IBS_UF"}},
    {",0.0000",
     {"QUANTIDADE_UND", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO", "ADREMICMSRETEN",
      "ADREMICMSRET", "PERCENTUAL_DESTINO"}},
    {"###,###,##0.0000", {"QUANTIDADE_CONVERSAO", "REDUCAO_ICMS", "ICMS"}},
    {"###,##0.0000000", {"VALOR_UNITARIO"}},
    {"###,##0.000000", {"CUSTO_MEDIO"}},
    {",0.0000000", {"VALOR_UNITARIO_ITEM"}},
    {",0.00",
     {"PERCENTUAL_DESCONTO_ITEM", "VALOR_DESCONTO_ITEM", "ALIQUOTA_ISS", "QBCMONORETEN", "VICMSMONORETEN",
      "QBCMONORET", "VICMSMONORET"}},
    {",0", {"QUANTIDADE_CAIXA"}},
    {"#0.0000", {"ALIQUOTA_REDUCAO_ICMS_ST", "ANULACAO_PROPORCIONAL"}},
    {"#0.00",
     {"ALIQUOTA_ICMS_INTERNO", "DIFERENCIAL_ALIQUOTA", "ALIQUOTA_ICMS_ST", "ALIQUOTA_ICMS_ST_RETIDO",
      "ALIQUOTA_RED_ICMS_ST_RETIDO", "VALOR_ICMS_ST_RETIDO", "DIFAL_ALIQUOTA_ICMS_DESTINO", "DIFAL_PERCENTUAL_PARTILHA",
      "DIFAL_ALIQUOTA_REDUCAO_DESTINO", "DIFAL_ALIQUOTA_INTERESTADUAL", "DIFAL_PERCENTUAL_POBREZA",
      "ALIQUOTA_DESONERACAO", "ALIQUOTA_ESTADO_ORIGEM"}},
};

// Fields whose change makes the open item editor compute the IBS/CBS again.
const char* const kMudamIBSCBS[] = {"TOTAL_PRODUTOS_NOTA", "FRETE_NOTA", "DESPESAS_ACESSORIAS_NOTA", "DESCONTOS_NOTA",
                                    "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "VALOR_ICMS_NFE", "VALOR_DESONERACAO",
                                    "VALOR_DIFERENCIAL_ALIQUOTA", "DIFAL_VALOR_ICMS_DESTINO",
                                    "DIFAL_VALOR_COMBATE_POBREZA", "VICMSMONORETEN", "VALOR_ISS"};

}  // namespace

// Sets up the item dataset first, then the buttons, grids and menu, and creates the item editor
// last. The dataset events are therefore live before the controls they touch exist, which is why
// Q_Item_EntradaAfterOpen tests b_modifica_item and the scroll and data-change handlers test
// F_NotasEntradaDetalheItem. LiberaItens undoes the parts that need an explicit release.
void TF_NotasEntradaDetalhe::CriaItens() {
  Upd_Item_Entrada = new TUpdateSQL;
  Upd_Item_Entrada->SetName(QStringLiteral("Upd_Item_Entrada"));
  // Only modify and delete statements are set here. New rows do not come from this update object:
  // GeraItens has the database package create them and then reads them back.
  Upd_Item_Entrada->ModifySQL().SetText(ComandoAlteracao());
  Upd_Item_Entrada->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6774*/ FROM TAVRO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA"));
  // ApplyUpdates in Q_Item_EntradaAfterPost sends the posted row through this object, so it must
  // stay attached for as long as items can be posted.
  Q_Item_Entrada->SetUpdateObject(Upd_Item_Entrada);
  Q_Item_Entrada->AfterOpen = [this](TDataSet* d) { Q_Item_EntradaAfterOpen(d); };
  Q_Item_Entrada->AfterInsert = [this](TDataSet* d) { Q_Item_EntradaAfterInsert(d); };
  Q_Item_Entrada->BeforePost = [this](TDataSet* d) { Q_Item_EntradaBeforePost(d); };
  Q_Item_Entrada->AfterPost = [this](TDataSet* d) { Q_Item_EntradaAfterPost(d); };
  Q_Item_Entrada->AfterScroll = [this](TDataSet* d) { Q_Item_EntradaAfterScroll(d); };
  // The data source is dropped and null is passed as sender; the handler looks only at the field.
  DS_Item_Entrada->OnDataChange = [this](TDataSource*, TField* f) { DS_Item_EntradaDataChange(nullptr, f); };

  // "Modifica" under each item grid.
  auto* rodape = Cria<TPanel>(this, TabSheet2, "Panel_Itens", 0, 370, 880, 32);
  rodape->SetAlign(alBottom);
  b_modifica_item = Cria<TButton>(this, rodape, "b_modifica_item", 4, 4, 80, 25);
  b_modifica_item->SetCaption(QStringLiteral("Modifica"));
  // This is the single entry to the modify operation. The second tab's button, the double-click on
  // either grid and the popup entry all call this button's Click, so checks added to its handler
  // cover every one of them.
  b_modifica_item->OnClick = [this](TObject* s) { b_modifica_itemClick(s); };
  auto* rodape2 = Cria<TPanel>(this, TabSheet10, "Panel_Itens2", 0, 370, 880, 32);
  rodape2->SetAlign(alBottom);
  SpeedButton1 = Cria<TSpeedButton>(this, rodape2, "SpeedButton1", 4, 4, 80, 25);
  SpeedButton1->SetCaption(QStringLiteral("Modifica"));
  SpeedButton1->OnClick = [this](TObject*) { b_modifica_item->Click(); };
  // The footers were given their bottom alignment after creation, so both tabs are laid out again
  // to make the grids leave room for them.
  TabSheet2->Realign();
  TabSheet10->Realign();
  // The grids are read-only, so changes go through the item editor and its follow-up work instead
  // of straight into a cell. The multi-select flag is or-ed in to keep the options already set.
  for (TDBGrid* g : {DBGrid3, DBGrid10}) {
    g->SetReadOnly(true);
    g->SetOptions(g->Options() | dgMultiSelect);
    g->OnDblClick = [this](TObject* s) { DBGrid3DblClick(s); };
  }
  PopupMenu3 = new TPopupMenu(this);
  PopupMenu3->SetName(QStringLiteral("PopupMenu3"));
  // Creates a menu entry, owned by the form, and appends it to PopupMenu3, so the order of the
  // calls below is the order on screen.
  const auto item = [this](const char* nome, const char* titulo) {
    auto* i = new TMenuItem(this);
    i->SetName(QString::fromLatin1(nome));
    i->SetCaption(QString::fromUtf8(titulo));
    PopupMenu3->Items()->Add(i);
    return i;
  };
  Adiciona3 = item("Adiciona3", "A&diciona");
  Adiciona3->SetVisible(false);
  Modifica3 = item("Modifica3", "&Modifica");
  Modifica3->OnClick = [this](TObject* s) { Modifica3Click(s); };
  Exclui3 = item("Exclui3", "&Exclui");
  Exclui3->SetVisible(false);
  for (TDBGrid* g : {DBGrid3, DBGrid10}) g->SetPopupMenu(PopupMenu3);

  // The editor is owned by Application and not by this form, so closing the form would not free
  // it; LiberaItens deletes it explicitly. It works on the same dataset as the grids, so an edit
  // made there is an edit of the grid's current row.
  F_NotasEntradaDetalheItem = new TF_NotasEntradaDetalheItem(Application);
  F_NotasEntradaDetalheItem->LigaDados(DS_Item_Entrada);
  F_NotasEntradaDetalheItem->MainTable = Q_Item_Entrada;
}

// Releases what CriaItens allocated outside the form's ownership. Once the editor pointer is null,
// the scroll and data-change handlers return early instead of touching a deleted form.
void TF_NotasEntradaDetalhe::LiberaItens() {
  delete F_NotasEntradaDetalheItem;
  F_NotasEntradaDetalheItem = nullptr;
  // The callback captured the editor by reference in b_modifica_itemClick, so it must not outlive
  // the editor.
  vRecalculaIBSCBS = nullptr;
  // Detach before deleting, or the dataset would keep a pointer to a freed update object.
  Q_Item_Entrada->SetUpdateObject(nullptr);
  delete Upd_Item_Entrada;
  Upd_Item_Entrada = nullptr;
}

// Opens the editor on the current item and, if a change was posted, updates the invoice totals,
// saves the header, has the database regenerate the taxation and reloads both tax grids. The order
// matters: the package receives only the invoice key and so works from what is already in the
// database.
void TF_NotasEntradaDetalhe::b_modifica_itemClick(TObject*) {
  // Q_Item_EntradaAfterOpen disables the button when there are no items, and this test makes the
  // double-click and the menu respect that too.
  if (!b_modifica_item->Enabled()) return;
  // Abort raises the silent exception, so whatever called Click stops as well, without a message.
  if (!Q_Item_Entrada->Active() || Q_Item_Entrada->IsEmpty()) Abort();
  TF_NotasEntradaDetalheItem& item = *F_NotasEntradaDetalheItem;
  item.DBEdit11->SetEnabled(true);
  item.b_almoxarifado->SetEnabled(true);
  // The material cannot be changed on an existing item. The lock sits on the shared dataset field
  // and not on the editor's control, so it has to be lifted again once the editor returns.
  Q_Item_Entrada->FieldByName(QStringLiteral("CODIGO_MATERIAL"))->SetReadOnly(true);
  item.b_fornecedor->SetEnabled(false);
  // Gives DS_Item_EntradaDataChange a way to reach the editor's IBS/CBS calculation. It stays set
  // after the editor closes, which is valid because the editor object lives until LiberaItens.
  vRecalculaIBSCBS = [&item](TObject* s, bool foco, bool validar) { item.prc_liberadoIBSCBS(s, foco, validar); };
  TQuery* tabela = Q_Item_Entrada;
  item.AlteraRegistro(tabela);
  Q_Item_Entrada->FieldByName(QStringLiteral("CODIGO_MATERIAL"))->SetReadOnly(false);
  // Q_Item_EntradaAfterPost sets v_ConfirmaAlteracao once the row has been written. If either flag
  // is false, nothing is recalculated, saved or regenerated.
  if (!(v_AlterouQuery && v_ConfirmaAlteracao)) return;
  // Both flags are lowered before the long part, so the next modification has to raise them again.
  v_AlterouQuery = false;
  v_ConfirmaAlteracao = false;
  AtualizaTotaisNota(0);
  // The header is put in edit state for the save and again after it, so the user can go on editing
  // the invoice.
  PoeEmEdicao();
  Grava();
  PoeEmEdicao();
  const Variant nota = Campo("SEQUENCIAL_NOTA_ENTRADA")->Value();
  // The block commits by itself, so the regenerated taxation, and whatever else is pending in the
  // same transaction, becomes permanent even if the header is cancelled later.
  auto gera = Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ Tavro_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota); COMMIT; END;"));
  gera->ParamByName(QStringLiteral("sequencial_nota")).SetValue(nota);
  gera->ExecSQL();
  // Closing and reopening rereads the rows the package has just written; this query keeps its
  // parameters.
  Q_Grid_Tributacao->Close();
  Q_Grid_Tributacao->Open();
  Q_Outra_Tributacao->Close();
  Q_Outra_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(nota);
  // The country is not on the invoice: it is looked up through the company's id_pais and passed as
  // the country's code.
  Q_Outra_Tributacao->ParamByName(QStringLiteral("codigo_pais"))
      .SetValue(BuscaValorCampo(QStringLiteral("tavro_fis.pais, tavro_fis.empresa"), QStringLiteral("pais.codigo_pais"),
                                QStringLiteral("empresa.codigo_empresa"), QStringLiteral("pais.id_pais = empresa.id_pais"),
                                Campo("CODIGO_EMPRESA")->Value()));
  Q_Outra_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(Inteiro(ValorNota("EH_FRETE")));
  Q_Outra_Tributacao->Open();
}

// Has the database create the items of an invoice that has none yet. Requiring an open and empty
// item dataset keeps a second call from generating the rows twice.
void TF_NotasEntradaDetalhe::GeraItens() {
  if (GERAR_ITEM_ENTRADA != 1 || !Q_Item_Entrada->Active() || !Q_Item_Entrada->IsEmpty()) return;
  // One of the two references is enough: it gives up only when the invoice has neither
  // ID_NOTA_FISCAL nor an access key.
  if (VarIsNull(ValorNota("ID_NOTA_FISCAL")) && Vazio(Nota("CHAVE_ACESSO_NFE"))) return;
  // The header is saved below, so this runs only while the user is already editing or inserting
  // it.
  if (!MainTable || (MainTable->State() != dsEdit && MainTable->State() != dsInsert)) return;
  // The header must be stored before the package is called, since only its key is passed on. The
  // key is read after the save for the same reason.
  PoeEmEdicao();
  Grava();
  PoeEmEdicao();
  const Variant nota = Campo("SEQUENCIAL_NOTA_ENTRADA")->Value();
  // Unlike the taxation block in b_modifica_itemClick, this one contains no COMMIT of its own.
  auto gera = Consulta(
      QStringLiteral("BEGIN /*PRG# 6774*/ TAVRO_MAT.PKG_ITEM_ENTRADA.gera_item_entrada(:sequencial_nota); END;"));
  gera->ParamByName(QStringLiteral("sequencial_nota")).SetValue(nota);
  gera->ExecSQL();
  Q_Item_Entrada->Close();
  // Set by position, so the invoice key has to remain the first parameter of the item query.
  Q_Item_Entrada->Params()[0].SetValue(nota);
  Q_Item_Entrada->Open();
  if (TColumn* c = DBGrid3->Columns()->ByFieldName(QStringLiteral("NOTA_REMESSA")))
    c->SetVisible(vRealizaApontamentoRetornoNotaRemessa == 1);
}

void TF_NotasEntradaDetalhe::DBGrid3DblClick(TObject*) { b_modifica_item->Click(); }
void TF_NotasEntradaDetalhe::Modifica3Click(TObject*) { b_modifica_item->Click(); }

// Runs on each open, including the reopening in GeraItens. Fields the query does not return are
// skipped, so kFormatos may name more fields than a given query has.
void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterOpen(TDataSet* DataSet) {
  for (const Formato& f : kFormatos)
    for (const char* nome : f.campos)
      if (TField* campo = DataSet->FindField(QString::fromLatin1(nome)))
        campo->SetDisplayFormat(QString::fromLatin1(f.mascara));
  if (b_modifica_item) b_modifica_item->SetEnabled(!DataSet->IsEmpty());
}

// Gives a new item zeros in place of nulls. None of these columns is marked zero in kEscritas, so
// a null left here would also be written as null. Fields missing from the dataset are skipped.
void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterInsert(TDataSet* DataSet) {
  for (const char* nome :
       {"CREDITA_PIS", "CREDITA_COFINS", "CREDITA_ICMS_ST", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST",
        "ALIQUOTA_REDUCAO_ICMS_ST", "VALOR_ICMS_ST", "LIBERADO_VALOR_ICMS_NFE", "LIBERADO_VALOR_IPI_NFE",
        "LIBERADO_VALOR_PIS_NFE", "LIBERADO_VALOR_COFINS_NFE", "LIBERADO_VALOR_ISS", "ICMS_DIFERIDO",
        "ALIQUOTA_DESONERACAO", "VALOR_DESONERACAO", "VALOR_ICMS_DESTACADO_NFE", "QBCMONORETEN", "ADREMICMSRETEN",
        "VICMSMONORETEN", "QBCMONORET", "ADREMICMSRET", "VICMSMONORET", "PERCENTUAL_DESTINO"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetAsFloat(0);
  if (TField* f = DataSet->FindField(QStringLiteral("MOTREDADREM"))) f->SetAsInteger(9);  // "Outros"
}

// The row is written at once in the save's transaction, so the ST sum reads its new value.
void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterPost(TDataSet*) {
  // ApplyUpdates sends the row to the database, and CommitUpdates then clears the cached change so
  // it is not sent again by the next post.
  Q_Item_Entrada->ApplyUpdates();
  Q_Item_Entrada->CommitUpdates();
  SOMAICMSST();
  // Raised last: if the write or the ST sum throws, the flag stays as it was and
  // b_modifica_itemClick does not take this post as confirmed.
  v_ConfirmaAlteracao = true;
}

// Edit1 is filled by hand on each row change, and emptied when the query has no such field. The
// editor is missing until the end of CriaItens and again after LiberaItens, hence the first test.
void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterScroll(TDataSet* DataSet) {
  if (!F_NotasEntradaDetalheItem) return;
  const TField* f = DataSet->FindField(QStringLiteral("CODIGO_MATERIAL_FORNECEDOR"));
  F_NotasEntradaDetalheItem->Edit1->SetText(f ? f->AsString() : QString());
}

void TF_NotasEntradaDetalhe::DS_Item_EntradaDataChange(TObject* Sender, TField* Field) {
  // A null field signals a change of the whole row, such as scrolling or opening, and not the edit
  // of one value, so nothing is recalculated then.
  if (!Field || !F_NotasEntradaDetalheItem) return;
  const QString nome = Field->FieldName().toUpper();
  if (nome == QLatin1String("VALOR_ICMS_ST")) {
    // A field absent from the query reads as null, the same as an empty one.
    const auto valor = [this](const char* n) {
      const TField* f = Q_Item_Entrada->FindField(QString::fromLatin1(n));
      return f ? f->Value() : Null();
    };
    // The new ST value, with null taken as 0, decides the editor's setup together with the
    // operation and nature type. This field is not in kMudamIBSCBS, so returning here skips no
    // recalculation.
    F_NotasEntradaDetalheItem->configurarDief(VarToStr(valor("OPERACAO")), VarToStr(valor("TIPO_NATUREZA")),
                                              VarIsNull(valor("VALOR_ICMS_ST")) ? 0.0 : valor("VALOR_ICMS_ST").AsFloat());
    return;
  }
  // The list holds inputs of the calculation and none of the IBS/CBS result fields, so storing a
  // result such as VALOR_CBS does not start another round from here.
  for (const char* n : kMudamIBSCBS)
    if (nome == QLatin1String(n)) {
      // The callback is empty until the editor has been opened once, and calling an empty one
      // would throw.
      if (vRecalculaIBSCBS) vRecalculaIBSCBS(nullptr, false, false);  // the data source as sender
      (void)Sender;
      return;
    }
}
