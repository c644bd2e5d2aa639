// The header's datasets and the grids of its cost, tax and freight tabs, built with the form.
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include <QDate>

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <cmath>
#include <memory>
#include <tuple>
#include "module/incoming_invoices/U_NotasEntradaDetalhe_p.h"

using namespace notadetalhe;

// Builds the queries, update statements, data sources, grids, buttons and menus behind the
// invoice's item, cost, tax and freight tabs, and wires their events to the form's methods. The
// chain is the same for each grid: a query holds the SQL, a data source exposes it, the grid reads
// the data source, and where rows can be saved a TUpdateSQL supplies the statements. Nothing is
// opened here, so parameters such as the invoice key must be filled before a query is opened. The
// tab sheets, PageControl1 and the lookup combos are used without being created, so they must
// exist before this runs. Buttons are created before the menus that capture them, and click
// handlers are attached last.
void TF_NotasEntradaDetalhe::CriaConsultas() {
  // The datasets of the invoice.
  const auto consulta = [](const QString& sql) {
    // Unlike the controls below, which receive the form as their first argument, the query is
    // created without an owner. It comes back closed with its parameters unset, so the caller can
    // still attach events and an update object before the first open.
    auto* q = new TQuery;
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().SetText(sql);
    return q;
  };
  // CUSTO_MEDIO_1 falls back to the unit value when the average cost is null, zero or negative.
  // ALIQUOTAESTADOORIGEM is worked out when the item has a rate difference but no origin rate: an
  // internal rate of 18 with a difference of 6 gives 12, and in other cases it stays null. The
  // join to ITEM_NOTA is an inner one, so an item without a matching row there is missing from the
  // result, while a missing product, company, supplier or client merely leaves nulls. The
  // supplier's entity wins over the client's.
  Q_Item_Entrada = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ V.*,\n"
      "       CASE WHEN NVL(V.CUSTO_MEDIO, 0) > 0 THEN V.CUSTO_MEDIO ELSE V.VALOR_UNITARIO END CUSTO_MEDIO_1,\n"
      "       SUBSTR(TO_CHAR(V.CODIGO_MATERIAL, 'FM000009') || ' - ' || V.NOME_MATERIAL, 1, 200) MATERIAL,\n"
      "       SUBSTR(TO_CHAR(V.CODIGO_ALMOXARIFADO, 'FM0009') || ' - ' || V.NOME_ALMOXARIFADO, 1, 50) ALMOXARIFADO,\n"
      "       NVL(V.NCM, INF.NCM) NCM_ITEM,\n"
      "       CASE WHEN V.DIFERENCIAL_ALIQUOTA > 0 AND NVL(V.ALIQUOTA_ESTADO_ORIGEM, 0) = 0\n"
      "             AND V.ALIQUOTA_ICMS_INTERNO > 0 THEN V.ALIQUOTA_ICMS_INTERNO - V.DIFERENCIAL_ALIQUOTA END\n"
      "         ALIQUOTAESTADOORIGEM,\n"
      "       NVL((SELECT SUM(P.VALOR) FROM TAVRO_MAT.ITEM_ENTRADA_PROCESSO P\n"
      "             WHERE P.SEQUENCIAL_ITEM_ENTRADA = V.SEQUENCIAL_ITEM_ENTRADA AND P.TIPO = 'P'), 0)\n"
      "         PREV_VALOR_PROCESSO_PRINCIPAL,\n"
      "       NVL((SELECT SUM(P.VALOR) FROM TAVRO_MAT.ITEM_ENTRADA_PROCESSO P\n"
      "             WHERE P.SEQUENCIAL_ITEM_ENTRADA = V.SEQUENCIAL_ITEM_ENTRADA AND P.TIPO = 'A'), 0)\n"
      "         PREV_VALOR_PROCESSO_ADICIONAL,\n"
      "       0 PREV_TOTAL_PRINCIPAL, 0 PREV_TOTAL_ADICIONAL, 0 PREV_TOTAL_GERAL,\n"
      "       CID.ID_CIDADE ID_CIDADE_EMPRESA, E.UF UF_EMPRESA, CN.ID_CNAE ID_CNAE_EMPRESA,\n"
      "       NVL(EF.ID_ENTIDADE, EC.ID_ENTIDADE) ENTIDADE_FORNECEDOR,\n"
      "       PR.SEQUENCIAL_PRODUTO,\n"
      "       V.SITUACAO_TRIBUTARIA_IBSCBS CST_IBS_CBS,\n"
      "       (SELECT S.DESCRICAO FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IBSCBS S\n"
      "         WHERE S.CODIGO_SIT_TRIBUTARIA_IBSCBS = V.SITUACAO_TRIBUTARIA_IBSCBS) DESCRICAO_CST_IBSCBS,\n"
      "       (SELECT CT.NOME_CCLASS_TRIB FROM TAVRO_FIS.CCLASSTRIB CT\n"
      "         WHERE CT.ID_CCLASSTRIB = V.ID_CCLASSTRIB_IBS_CBS) DESC_CCLASS_TRIB\n"
      "  FROM TAVRO_MAT.V_ITEM_ENTRADA V\n"
      " INNER JOIN TAVRO_NFE.ITEM_NOTA INF ON INF.ID_ITEM_NOTA = V.ID_ITEM_NOTA\n"
      "  LEFT JOIN TAVRO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = INF.CODIGO_PRODUTO\n"
      "  LEFT JOIN TAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = V.EMPRESA_NOTA\n"
      "  LEFT JOIN TAVRO_FIN.CIDADE CID ON CID.ID_CIDADE = E.ID_CIDADE\n"
      "  LEFT JOIN TAVRO_VEN.CNAE CN ON CN.ID_CNAE = E.ID_CNAE\n"
      "  LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = V.FORNECEDOR_NOTA\n"
      "  LEFT JOIN TAVRO_VEN.ENTIDADE EF ON EF.ID_ENTIDADE = F.ID_ENTIDADE\n"
      "  LEFT JOIN TAVRO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = V.CLIENTE_NOTA\n"
      "  LEFT JOIN TAVRO_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = C.ID_ENTIDADE\n"
      " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      " ORDER BY V.SEQUENCIAL_ITEM_ENTRADA"));
  // Posted changes are held in the dataset until they are applied, so editing an item does not by
  // itself touch the database.
  Q_Item_Entrada->SetCachedUpdates(true);
  DS_Item_Entrada = new TDataSource();
  DS_Item_Entrada->SetDataSet(Q_Item_Entrada);
  DBGrid3 = Cria<TDBGrid>(this, TabSheet2, "DBGrid3", 0, 0, 880, 400);
  DBGrid3->SetAlign(alClient);
  DBGrid3->SetDataSource(DS_Item_Entrada);
  DBGrid10 = Cria<TDBGrid>(this, TabSheet10, "DBGrid10", 0, 0, 880, 400);
  DBGrid10->SetAlign(alClient);
  // Both item grids read the same data source, so they share one current record: moving in one tab
  // moves the other, and closing or reordering the query affects both.
  DBGrid10->SetDataSource(DS_Item_Entrada);
  // Each entry gives the field name, the caption and the width. One list serves both grids so that
  // their columns stay identical. The cost column shows CUSTO_MEDIO_1, the value with the
  // fallback, rather than the raw CUSTO_MEDIO.
  for (TDBGrid* grade : {DBGrid3, DBGrid10})
    Colunas(grade, {{"CODIGO_MATERIAL", "Material", 60}, {"CODIGO_MATERIAL_FORNECEDOR", "Cód Fabricante", 100},
                    {"NOME_MATERIAL", "Nome", 220}, {"NOTA_REMESSA", "Nota Remessa", 85}, {"CODIGO_ALMOXARIFADO", "Almox.", 50},
                    {"QUANTIDADE_CONVERSAO", "Quantidade", 80}, {"UNIDADE_ENTRADA", "Un.", 36},
                    {"VALOR_UNITARIO_ITEM", "Valor Unitário", 110}, {"VALOR_TOTAL", "Valor Total", 95}, {"ICMS", "ICMS", 66},
                    {"PERCENTUAL_DESCONTO", "% Desc.", 55}, {"VALOR_DESCONTO", "Desconto", 75},
                    {"PERCENTUAL_ACRESCIMO", "% Acrésc.", 68}, {"VALOR_ACRESCIMO", "Acréscimo", 75},
                    {"CUSTO_MEDIO_1", "Custo Médio", 85}});
  DBGrid3->OnTitleClick = [this](TColumn* c) { DBGrid3TitleClick(c); };
  // One handler for both item grids: it orders the grid that was clicked.
  DBGrid10->OnTitleClick = [this](TColumn* c) {
    // The grid is fixed here instead of being taken from the clicked column, so this lambda serves
    // DBGrid10 alone. DBGrid3 goes through DBGrid3TitleClick.
    TDBGrid* grade = DBGrid10;
    OrdenaGridPeloTitulo(grade, c);
  };
  TabSheet2->OnShow = [this](TObject* s) { TabSheet2Show(s); };
  Q_Titulo_Pagar = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ * FROM TAVRO_FIN.V_TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
  Q_Titulo_Pagar->SetCachedUpdates(true);
  Q_Titulo_Pagar->AfterOpen = [this](TDataSet* d) { Q_Titulo_PagarAfterOpen(d); };
  // Collects the payable titles of the invoice from two places: those linked through
  // VENCIMENTOS_NOTA and those that merely carry the invoice key. The NOT EXISTS looks for a link
  // to any invoice, not just this one. Say title 10 is linked here, title 11 has the key but no
  // link, and title 12 has the key but is linked to another invoice: the result is 10 and 11.
  // UNION also removes duplicates, so a title linked twice appears once.
  Q_Vencimentos_Nota = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ V.SEQUENCIAL_TITULO_PAGAR FROM TAVRO_MAT.VENCIMENTOS_NOTA V\n"
      " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "UNION\n"
      "SELECT T.SEQUENCIAL_TITULO_PAGAR FROM TAVRO_FIN.TITULO_PAGAR T\n"
      " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.VENCIMENTOS_NOTA X\n"
      "                    WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"));
  Q_Vencimentos_Nota->SetCachedUpdates(true);
  ds_vencimentos_nota = new TDataSource();
  // Despite its name, the handler follows the state of Q_Vencimentos_Nota, the dataset attached on
  // the next line, and not that of Q_Titulo_Pagar.
  ds_vencimentos_nota->OnStateChange = [this](TDataSource* s) { DS_Titulo_PagarStateChange(s); };
  ds_vencimentos_nota->SetDataSet(Q_Vencimentos_Nota);
  // The NULL row offers a blank choice. Oracle sorts nulls last in ascending order, so it comes
  // after the states. Q_UF repeats the same text as a separate query, which gives each its own
  // current row.
  Q_UF_Destino = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ NULL UF FROM DUAL UNION SELECT UF FROM TAVRO_MAT.ESTADO ORDER BY 1"));
  Q_UF = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ NULL UF FROM DUAL UNION SELECT UF FROM TAVRO_MAT.ESTADO ORDER BY 1"));
  // The NVL covers a parameter row with no version, which then reads as 3.10. It does not cover a
  // company without a row in PARAMETROS: the dataset is then empty and there is no version to
  // read.
  Q_Parametros = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ P.CODIGO_EMPRESA, P.SERIE_MATERIA_PRIMA, P.ESPECIE_MATERIA_PRIMA, P.CONTROLE_NUMERACAO,\n"
      "       P.SERIE_DEVOLUCAO, P.ESPECIE_DEVOLUCAO, P.FECHAMENTO_FRETE, P.DESCONTO_ACORDO_COMERCIAL,\n"
      "       P.SERIE_PRODUTOR_RURAL_NFE, P.ESPECIE_PRODUTOR_RURAL_NFE, P.LIMITE_QUEBRA_PESO,\n"
      "       NVL(P.VERSAO_XML_NFE, '3.10') VERSAO_XML_NFE\n"
      "  FROM TAVRO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :codigo_empresa"));
  // Only the first character of the version is compared, and as text. With 4.00 the test '4' > '3'
  // holds and every freight mode is listed; with 3.10 it fails and the list is limited to 0, 1, 2,
  // 3, 4 and 9. A null version also ends in the limited list, because the comparison is then
  // unknown. CODIGO turns mode 0 into C and 1 into F and keeps the other numbers as text, so it
  // differs from the numeric key the combo uses.
  Q_ModalidadeFrete = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ M.CODIGO_MODALIDADE_FRETE,\n"
      "       SUBSTR(M.CODIGO_MODALIDADE_FRETE || ' - ' || M.DESCRICAO, 1, 120) DESCRICAO,\n"
      "       DECODE(M.CODIGO_MODALIDADE_FRETE, 0, 'C', 1, 'F', TO_CHAR(M.CODIGO_MODALIDADE_FRETE)) CODIGO\n"
      "  FROM TAVRO_FIS.MODALIDADE_FRETE_NFE M\n"
      " WHERE (SUBSTR(:VERSAO_XML_NFE, 1, 1) > '3' OR M.CODIGO_MODALIDADE_FRETE IN (0, 1, 2, 3, 4, 9))\n"
      " ORDER BY M.CODIGO_MODALIDADE_FRETE"));
  DS_ModalidadeFrete = new TDataSource();
  DS_ModalidadeFrete->SetDataSet(Q_ModalidadeFrete);
  DBLookupComboBoxFrete->SetListSource(DS_ModalidadeFrete);
  DBLookupComboBoxFrete->SetKeyField(QStringLiteral("CODIGO_MODALIDADE_FRETE"));
  DBLookupComboBoxFrete->SetListField(QStringLiteral("DESCRICAO"));
  qryTipoLigacao = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ CODIGO, DESCRICAO FROM TAVRO_FIS.V_TIPO_LIGACAO ORDER BY CODIGO"));
  dsTipoLigacao = new TDataSource();
  dsTipoLigacao->SetDataSet(qryTipoLigacao);
  qryGrupoTensao = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ CODIGO, DESCRICAO FROM TAVRO_FIS.V_GRUPO_TENSAO ORDER BY CODIGO"));
  dsGrupoTensao = new TDataSource();
  dsGrupoTensao->SetDataSet(qryGrupoTensao);
  // Both views expose the same CODIGO and DESCRICAO pair, which is what lets one loop set up the
  // two combos. The data sources are copied into the list here, so they have to be created first.
  for (const auto& [combo, lista] : {std::pair{DBLookupComboBoxTipoLigacao, dsTipoLigacao},
                                     std::pair{DBLookupComboBoxGrupoTensao, dsGrupoTensao}}) {
    combo->SetListSource(lista);
    combo->SetKeyField(QStringLiteral("CODIGO"));
    combo->SetListField(QStringLiteral("DESCRICAO"));
  }
  // The parameter called codigo_empenho is compared with the account number CONTA, and that number
  // is returned again as CODIGO_EMPENHO. POSSUI_OBJETO_CUSTO is a count, not a flag.
  // CODIGO_OBJETO_CUSTO is filled when the account has exactly one cost object; with none or with
  // three it is null, and so is DESCRICAO. An account qualifies through the company itself or
  // through a company that has it as a branch in FILIAL, so one number can return several rows.
  Q_ContaContabil = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ X.CONTA CODIGO_EMPENHO, X.POSSUI_CENTRO_CUSTO, X.POSSUI_OBJETO_CUSTO,\n"
      "       X.CODIGO_OBJETO_CUSTO, X.CODIGO_CONTA_CONTABIL, X.CONTA, O.DESCRICAO\n"
      "  FROM (SELECT CC.CODIGO_CONTA_CONTABIL, CC.CONTA, NVL(CC.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,\n"
      "               (SELECT COUNT(*) FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
      "                 WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,\n"
      "               (SELECT CASE WHEN COUNT(*) = 1 THEN MAX(CO.CODIGO_OBJETO_CUSTO) END\n"
      "                  FROM TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
      "                 WHERE CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL) CODIGO_OBJETO_CUSTO\n"
      "          FROM TAVRO_FIS.CONTA_CONTABIL CC\n"
      "         WHERE CC.CONTA = :codigo_empenho\n"
      "           AND (CC.CODIGO_EMPRESA = :codigo_empresa\n"
      "                OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM TAVRO_FIS.FILIAL F\n"
      "                                          WHERE F.CODIGO_EMPRESA_FILIAL = :codigo_empresa))) X\n"
      "  LEFT JOIN TAVRO_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = X.CODIGO_OBJETO_CUSTO"));

  // Financeiro: the cost distribution and its totals.
  Q_DistribuicaoCusto = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ C.*, E.DESCRICAO DESCRICAO_EMPENHO, O.DESCRICAO DESCRICAO_OBJETO_CUSTO, CC.CONTA,\n"
      "       CC.DESCRICAO DESCRICAO_CONTA_CONTABIL\n"
      "  FROM TAVRO_MAT.NOTA_ENTRADA_CUSTO C, TAVRO_GER.EMPENHO E, TAVRO_GER.OBJETO_CUSTO O,\n"
      "       TAVRO_FIS.CONTA_CONTABIL CC\n"
      " WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND E.CODIGO_EMPENHO(+) = C.CODIGO_EMPENHO\n"
      "   AND O.CODIGO_OBJETO_CUSTO(+) = C.CODIGO_OBJETO_CUSTO\n"
      "   AND CC.CODIGO_CONTA_CONTABIL(+) = C.CODIGO_CONTA_CONTABIL\n"
      " ORDER BY C.ID_NOTA_ENTRADA_CUSTO"));
  // The select joins four tables, so the dataset cannot write itself back. Changes wait in the
  // cache, and Upd_DistribuicaoCusto, attached further down, provides the statements that store
  // them in NOTA_ENTRADA_CUSTO.
  Q_DistribuicaoCusto->SetCachedUpdates(true);
  // The format is set after opening because the fields are created from the result of the query,
  // and it has to be set again at each open. The comma in the mask turns on thousands separators.
  Q_DistribuicaoCusto->AfterOpen = [](TDataSet* d) {
    if (TField* v = d->FindField(QStringLiteral("VALOR"))) v->SetDisplayFormat(QStringLiteral(",0.00"));
  };
  DS_DistribuicaoCusto = new TDataSource();
  DS_DistribuicaoCusto->SetDataSet(Q_DistribuicaoCusto);
  // An invoice of 1000 with costs of 600 and 150 gives 750 distributed and 250 left; if the costs
  // exceed the total, the remainder is negative. The outer join keeps an invoice that has no cost
  // rows, and NVL then yields 0 distributed and the full total left. The sums come from the
  // tables, so changes still cached in Q_DistribuicaoCusto do not count until they are saved and
  // this query is opened again.
  Q_Total_Custo = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ NVL(SUM(C.VALOR), 0) VALOR_DISTRIBUIDO, N.VALOR_TOTAL - NVL(SUM(C.VALOR), 0) A_DISTRIBUIR\n"
      "  FROM TAVRO_MAT.NOTA_ENTRADA N, TAVRO_MAT.NOTA_ENTRADA_CUSTO C\n"
      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND C.SEQUENCIAL_NOTA_ENTRADA(+) = N.SEQUENCIAL_NOTA_ENTRADA\n"
      " GROUP BY N.VALOR_TOTAL"));
  Q_Total_Custo->AfterOpen = [](TDataSet* d) {
    for (const char* nome : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
      if (TField* v = d->FindField(QString::fromLatin1(nome))) v->SetDisplayFormat(QStringLiteral(",0.00"));
  };
  DS_Total_Custo = new TDataSource();
  DS_Total_Custo->SetDataSet(Q_Total_Custo);
  auto* painelCusto = Cria<TPanel>(this, TabSheet9, "PanelTotalCusto", 0, 0, 880, 40);
  // The panel takes the top of the tab and DBGrid9, aligned to the client area, takes the rest, so
  // the grid's coordinates are just starting values.
  painelCusto->SetAlign(alTop);
  Rotulo(this, painelCusto, QStringLiteral("Valor Nota"), 8, 4);
  DBTextValorNota = Cria<TDBText>(this, painelCusto, "DBTextValorNota", 8, 20, 110, 17);
  Rotulo(this, painelCusto, QStringLiteral("Distribuído"), 140, 4);
  DBTextDistribuido = Cria<TDBText>(this, painelCusto, "DBTextDistribuido", 140, 20, 110, 17);
  DBTextDistribuido->SetDataSource(DS_Total_Custo);
  DBTextDistribuido->SetDataField(QStringLiteral("VALOR_DISTRIBUIDO"));
  Rotulo(this, painelCusto, QStringLiteral("A Distribuir"), 272, 4);
  DBTextADistribuir = Cria<TDBText>(this, painelCusto, "DBTextADistribuir", 272, 20, 110, 17);
  DBTextADistribuir->SetDataSource(DS_Total_Custo);
  DBTextADistribuir->SetDataField(QStringLiteral("A_DISTRIBUIR"));
  b_AdicionaCusto = Cria<TButton>(this, painelCusto, "b_AdicionaCusto", 420, 8, 80, 25);
  b_AdicionaCusto->SetCaption(QStringLiteral("&Adiciona"));
  b_ModificaCusto = Cria<TButton>(this, painelCusto, "b_ModificaCusto", 504, 8, 80, 25);
  b_ModificaCusto->SetCaption(QStringLiteral("M&odifica"));
  b_ExcluiCusto = Cria<TButton>(this, painelCusto, "b_ExcluiCusto", 588, 8, 80, 25);
  b_ExcluiCusto->SetCaption(QStringLiteral("E&xclui   "));
  DBGrid9 = Cria<TDBGrid>(this, TabSheet9, "DBGrid9", 0, 40, 880, 360);
  DBGrid9->SetAlign(alClient);
  DBGrid9->SetDataSource(DS_DistribuicaoCusto);
  DBGrid9->OnTitleClick = [this](TColumn* c) { DBGrid9TitleClick(c); };
  // Double-click calls the handler directly instead of pressing the button as the popup menu does,
  // so the state of b_ModificaCusto plays no part on this route.
  DBGrid9->OnDblClick = [this](TObject* s) { b_ModificaCustoClick(s); };
  Colunas(DBGrid9, {{"CODIGO_EMPENHO", "Cód.", 50}, {"DESCRICAO_EMPENHO", "Empenho", 200}, {"CODIGO_OBJETO_CUSTO", "Cód.", 50},
                    {"DESCRICAO_OBJETO_CUSTO", "Objeto Custo", 180}, {"CONTA", "Cód.", 80},
                    {"DESCRICAO_CONTA_CONTABIL", "Conta Contábil", 180}, {"VALOR", "Valor", 110}});
  Upd_DistribuicaoCusto = new TUpdateSQL;
  Upd_DistribuicaoCusto->SetName(QStringLiteral("Upd_DistribuicaoCusto"));
  // The parameters are filled from the dataset fields of the same name, so the new row must
  // already hold its ID and the invoice key when it is applied. ORIGEM is written here and left
  // out of the update below, so a later edit keeps the original value.
  Upd_DistribuicaoCusto->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG# 6774*/ INTO TAVRO_MAT.NOTA_ENTRADA_CUSTO\n"
      "  (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL,\n"
      "   VALOR, ORIGEM)\n"
      "VALUES (:ID_NOTA_ENTRADA_CUSTO, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_EMPENHO, :CODIGO_OBJETO_CUSTO,\n"
      "        :CODIGO_CONTA_CONTABIL, :VALOR, :ORIGEM)"));
  // The OLD_ prefix takes the value the field had before the edit, so the statement finds the
  // stored row even if the key field was changed in memory. The delete uses the same rule.
  Upd_DistribuicaoCusto->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG# 6774*/ TAVRO_MAT.NOTA_ENTRADA_CUSTO\n"
      "   SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO,\n"
      "       CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL, VALOR = :VALOR\n"
      " WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO"));
  Upd_DistribuicaoCusto->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6774*/ FROM TAVRO_MAT.NOTA_ENTRADA_CUSTO WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO"));
  Q_DistribuicaoCusto->SetUpdateObject(Upd_DistribuicaoCusto);

  // Impostos: the tax summary the database derives from the items, and the other taxes.
  GrIcmsIpi = Cria<TGroupBox>(this, TabSheet3, "GrIcmsIpi", 0, 0, 880, 200);
  GrIcmsIpi->SetAlign(alTop);
  GrIcmsIpi->SetCaption(QStringLiteral("ICMS/IPI/PIS/COFINS/ISS"));
  b_update_tributacao = Cria<TButton>(this, GrIcmsIpi, "b_update_tributacao", 790, 16, 80, 25);
  b_update_tributacao->SetCaption(QStringLiteral("M&odifica"));
  DBGrid4 = Cria<TDBGrid>(this, GrIcmsIpi, "DBGrid4", 4, 16, 780, 176);
  Colunas(DBGrid4, {{"TIPO_IMPOSTO", "Tipo Imposto", 85}, {"CODIGO_NATUREZA_OPERACAO", "Natureza", 65},
                    {"DESCRICAO_NATUREZA_OPERACAO", "Descrição", 170}, {"TRIBUTACAO", "Tipo", 120},
                    {"BASE_CALCULO", "Base Cálculo", 95}, {"ALIQUOTA", "Aliquota", 65}, {"IMPOSTO_CREDITADO", "Valor Imposto", 95},
                    {"OBSERVACOES", "Observações", 160}});
  // This group has no alignment: its top of 200 matches the height of GrIcmsIpi above it, so the
  // two numbers have to change together.
  GrOutrosImpostos = Cria<TGroupBox>(this, TabSheet3, "GrOutrosImpostos", 0, 200, 880, 200);
  GrOutrosImpostos->SetCaption(QStringLiteral("Outros Impostos"));
  DBGrid5 = Cria<TDBGrid>(this, GrOutrosImpostos, "DBGrid5", 4, 16, 780, 176);
  Colunas(DBGrid5, {{"NOME_IMPOSTO", "Imposto", 200}, {"CODIGO_NATUREZA_OPERACAO", "Natureza", 70},
                    {"BASE_CALCULO", "Base Cálculo", 110}, {"ALIQUOTA", "Alíquota", 80}, {"IMPOSTO_CREDITADO", "Valor", 110}});
  b_adiciona_outros_impostos = Cria<TButton>(this, GrOutrosImpostos, "b_adiciona_outros_impostos", 790, 16, 80, 25);
  b_adiciona_outros_impostos->SetCaption(QStringLiteral("A&diciona"));
  b_modifica_outros_impostos = Cria<TButton>(this, GrOutrosImpostos, "b_modifica_outros_impostos", 790, 44, 80, 25);
  b_modifica_outros_impostos->SetCaption(QStringLiteral("Modifica"));
  b_del_tributacao = Cria<TButton>(this, GrOutrosImpostos, "b_del_tributacao", 790, 72, 80, 25);
  b_del_tributacao->SetCaption(QStringLiteral("Exclui   "));
  // The item is owned by the form and added at the end of the menu, so the order of the calls is
  // the order on screen. It is returned so that the caller can keep it or attach a click to it.
  const auto item = [this](TPopupMenu* menu, const char* nome, const QString& titulo) {
    auto* i = new TMenuItem(this);
    i->SetName(QString::fromLatin1(nome));
    i->SetCaption(titulo);
    menu->Items()->Add(i);
    return i;
  };
  PopupMenu9 = new TPopupMenu(this);
  PopupMenu9->SetName(QStringLiteral("PopupMenu9"));
  Adicionar1 = item(PopupMenu9, "Adicionar1", QStringLiteral("Adiciona"));
  // Adding and deleting stay hidden in the tax summary's menu, which fits the update object of
  // that grid: it has a modify statement and no insert or delete.
  Adicionar1->SetVisible(false);
  Modificar1 = item(PopupMenu9, "Modificar1", QStringLiteral("Modifica"));
  Excluir1 = item(PopupMenu9, "Excluir1", QStringLiteral("Exclui"));
  Excluir1->SetVisible(false);
  DBGrid4->SetPopupMenu(PopupMenu9);
  PopupMenu7 = new TPopupMenu(this);
  PopupMenu7->SetName(QStringLiteral("PopupMenu7"));
  Adiciona5 = item(PopupMenu7, "Adiciona5", QStringLiteral("Adiciona"));
  Modifica5 = item(PopupMenu7, "Modifica5", QStringLiteral("Modifica"));
  Exclui5 = item(PopupMenu7, "Exclui5", QStringLiteral("Exclui"));
  DBGrid5->SetPopupMenu(PopupMenu7);
  // The cost grid's menu presses the buttons, which check their own state.
  PopupMenu10 = new TPopupMenu(this);
  PopupMenu10->SetName(QStringLiteral("PopupMenu10"));
  // The tuples copy the button pointers at this moment, so the buttons must already exist. Each
  // lambda then takes its own copy of the pointer, because the loop variable is gone by the time
  // the item is clicked.
  for (const auto& [nome, titulo, botao] :
       {std::tuple{"Adiciona10", "A&diciona", b_AdicionaCusto}, std::tuple{"Modifica10", "&Modifica", b_ModificaCusto},
        std::tuple{"Exclui10", "&Exclui", b_ExcluiCusto}})
    item(PopupMenu10, nome, QString::fromLatin1(titulo))->OnClick = [b = botao](TObject*) { b->Click(); };
  DBGrid9->SetPopupMenu(PopupMenu10);
  // The enabled state of the menu item decides whether double-click edits. The modify button is
  // passed as sender because the same handler also serves adding, and the sender is all that tells
  // the two requests apart.
  DBGrid5->OnDblClick = [this](TObject*) {
    if (Modifica5->Enabled()) b_adiciona_outros_impostosClick(b_modifica_outros_impostos);
  };

  // Part 2: the IBS and CBS of each kind of line, per rate, once the reform is in force.
  QString reforma;
  // Three tables times two taxes give six branches. The first arg call fills %1 to %3, and the
  // next two fill %4 and %5, so their order matters. Each branch must return the same 14 columns
  // in the same order as the first select of the query below. Rows are summed per rate: bases of
  // 100 and 200 at one rate become a single row of 300, and another rate gets its own. Each table
  // keeps separate rows. CONFIG_TAVRO is joined without a condition, so the sums rely on it having
  // one row.
  for (const char* tabela : {"TAVRO_MAT.V_ITEM_ENTRADA", "TAVRO_PEC.ITEM_DESCRICAO_NOTA", "TAVRO_PEC.ITEM_ESPECIE_NOTA"})
    for (const auto& [imposto, aliquota, valor, tributacao] :
         {std::tuple{"IBS", "ALIQUOTA_IBS_UF", "VALOR_IBS", 100}, std::tuple{"CBS", "ALIQUOTA_CBS", "VALOR_CBS", 101}})
      reforma += QStringLiteral(
                     "UNION ALL\n"
                     "SELECT 2, '%1', NULL, NULL, NULL, NULL, 'Tributado', SUM(I.BASE_CALCULO_IBS_CBS), I.%2,\n"
                     "       SUM(I.%3), NULL, %4, NULL, NULL\n"
                     "  FROM %5 I, TAVRO.CONFIG_TAVRO C\n"
                     " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
                     "   AND I.%3 > 0\n"
                     "   AND C.INICIO_REFORMA_TRIBUTARIA IS NOT NULL\n"
                     "   AND SYSDATE >= TO_DATE(C.INICIO_REFORMA_TRIBUTARIA, 'DD/MM/YYYY')\n"
                     " GROUP BY I.%2\n")
                     .arg(QLatin1String(imposto), QLatin1String(aliquota), QLatin1String(valor))
                     .arg(tributacao)
                     .arg(QLatin1String(tabela));
  // Part 1 lists the taxes 1, 2, 3 and 4, plus 11 when :frete is 0; with :frete at 1 type 11 is
  // left to Q_Outra_Tributacao, and any other value returns nothing from this part. INDICE is 1
  // here and 2 in the reform branches, so IBS and CBS sort after the other taxes, and by rate
  // within each part. The start date is tested when the query runs, so reopening it is enough to
  // pick up the reform.
  Q_Grid_Tributacao = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ X.* FROM (\n"
      "SELECT 1 INDICE,\n"
      "       DECODE(V.CODIGO_TIPO_IMPOSTO, 1, DECODE(C.CODIGO_PAIS_EMPRESA, 5860, 'IVA', 'ICMS'), 2, 'IPI', 3, 'PIS',\n"
      "              4, 'COFINS', 11, 'ISS') TIPO_IMPOSTO,\n"
      "       V.ALIQUOTA_ICMS_CORRESP, V.CODIGO_TIPO_IMPOSTO, V.CODIGO_NATUREZA_OPERACAO, V.DESCRICAO_NATUREZA_OPERACAO,\n"
      "       V.TRIBUTACAO, V.BASE_CALCULO, V.ALIQUOTA, V.IMPOSTO_CREDITADO, V.OBSERVACOES, V.CODIGO_TIPO_TRIBUTACAO,\n"
      "       V.ORIGEM, V.SEQUENCIAL_TRIBUTACAO_ENTRADA\n"
      "  FROM TAVRO_MAT.V_TRIBUTACAO_ENTRADA V, TAVRO.CONFIG_TAVRO C\n"
      " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "   AND ((:frete = 0 AND V.CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11))\n"
      "        OR (:frete = 1 AND V.CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4)))\n"
      "   AND V.CODIGO_TIPO_TRIBUTACAO IN (1, 2, 3, 4, 5)\n") +
      reforma + QStringLiteral(") X\n ORDER BY X.INDICE, X.ALIQUOTA"));
  Q_Grid_Tributacao->SetCachedUpdates(true);
  UPD_grid_Tributacao = new TUpdateSQL;
  UPD_grid_Tributacao->SetName(QStringLiteral("UPD_grid_Tributacao"));
  // The notes are the one column written back; the amounts are read-only as far as the database is
  // concerned. The reform rows have a null SEQUENCIAL_TRIBUTACAO_ENTRADA, so this condition can
  // match no record for them.
  UPD_grid_Tributacao->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG# 6774*/ TAVRO_MAT.TRIBUTACAO_ENTRADA SET OBSERVACOES = :OBSERVACOES\n"
      " WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));
  Q_Grid_Tributacao->SetUpdateObject(UPD_grid_Tributacao);
  Q_Grid_Tributacao->AfterOpen = [this](TDataSet* d) { Q_Grid_TributacaoAfterOpen(d); };
  Q_Grid_Tributacao->BeforePost = [this](TDataSet* d) { Q_Grid_TributacaoBeforePost(d); };
  DS_Grid_Tributacao = new TDataSource();
  DS_Grid_Tributacao->SetDataSet(Q_Grid_Tributacao);
  // The event also fires when the current row changes, so the tax controls are re-evaluated for
  // each row the user moves to and not just when the query opens.
  DS_Grid_Tributacao->OnDataChange = [this](TDataSource*, TField*) { HabilitaDesabilitaTributacao(); };
  DBGrid4->SetDataSource(DS_Grid_Tributacao);

  // For country 55 this grid complements the summary. Type 11 with :frete at 0 appears in the
  // summary and is excluded here; with :frete at 1 the summary drops it and the last branch lets
  // it in here. For another country, or a null one, no type is excluded, so types 1 to 4 can show
  // in both grids. The tax type must exist in TIPO_IMPOSTO for a row to appear, while the
  // retention type is optional.
  Q_Outra_Tributacao = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ V.*, T.DESCRICAO NOME_IMPOSTO, T.RETENCAO_FONTE, T.TIPO_ALIQUOTA_IMP_RETENCAO,\n"
      "       R.CODIGO_RETENCAO, R.DESCRICAO DESCRICAO_CODIGO_RETENCAO\n"
      "  FROM TAVRO_MAT.V_TRIBUTACAO_ENTRADA V, TAVRO_FIS.TIPO_IMPOSTO T, TAVRO_FIS.TIPO_RETENCAO_IRRF R\n"
      " WHERE T.CODIGO_TIPO_IMPOSTO = V.CODIGO_TIPO_IMPOSTO\n"
      "   AND R.ID_TIPO_RETENCAO_IRRF(+) = V.ID_TIPO_RETENCAO_IRRF\n"
      "   AND V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "   AND V.CODIGO_TIPO_TRIBUTACAO = 1\n"
      "   AND ((:codigo_pais = 55 AND V.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11))\n"
      "        OR (NVL(:codigo_pais, 0) <> 55)\n"
      "        OR (:frete = 1 AND V.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)))\n"
      " ORDER BY V.SEQUENCIAL_TRIBUTACAO_ENTRADA"));
  Q_Outra_Tributacao->SetCachedUpdates(true);
  Upd_Outra_Tributacao = new TUpdateSQL;
  Upd_Outra_Tributacao->SetName(QStringLiteral("Upd_Outra_Tributacao"));
  // CODIGO_TIPO_TRIBUTACAO is written as the constant 1, the same value the select filters on, so
  // a new row is found again when the query is reopened. Empty base, rate and amount are stored as
  // 0 rather than null. The update applies the same zero rule but does not touch
  // CODIGO_TIPO_TRIBUTACAO.
  Upd_Outra_Tributacao->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG# 6774*/ INTO TAVRO_MAT.TRIBUTACAO_ENTRADA\n"
      "  (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO,\n"
      "   BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, CODIGO_NATUREZA_OPERACAO, DESTACADO, ID_TIPO_RETENCAO_IRRF)\n"
      "VALUES (:SEQUENCIAL_TRIBUTACAO_ENTRADA, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_TIPO_IMPOSTO, 1,\n"
      "        NVL(:BASE_CALCULO, 0), NVL(:ALIQUOTA, 0), NVL(:IMPOSTO_CREDITADO, 0), :CODIGO_NATUREZA_OPERACAO,\n"
      "        :DESTACADO, :ID_TIPO_RETENCAO_IRRF)"));
  Upd_Outra_Tributacao->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG# 6774*/ TAVRO_MAT.TRIBUTACAO_ENTRADA\n"
      "   SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO,\n"
      "       BASE_CALCULO = NVL(:BASE_CALCULO, 0), ALIQUOTA = NVL(:ALIQUOTA, 0),\n"
      "       IMPOSTO_CREDITADO = NVL(:IMPOSTO_CREDITADO, 0), CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO,\n"
      "       DESTACADO = :DESTACADO, ID_TIPO_RETENCAO_IRRF = :ID_TIPO_RETENCAO_IRRF\n"
      " WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));
  Upd_Outra_Tributacao->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6774*/ FROM TAVRO_MAT.TRIBUTACAO_ENTRADA\n"
      " WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));
  Q_Outra_Tributacao->SetUpdateObject(Upd_Outra_Tributacao);
  Q_Outra_Tributacao->AfterOpen = [this](TDataSet* d) { Q_Outra_TributacaoAfterOpen(d); };
  DS_Outra_Tributacao = new TDataSource();
  DS_Outra_Tributacao->SetDataSet(Q_Outra_Tributacao);
  DBGrid5->SetDataSource(DS_Outra_Tributacao);

  // Rateio de Frete: the invoices whose freight this one carries.
  b_modifica_frete = Cria<TButton>(this, TabSheet5, "b_modifica_frete", 790, 4, 80, 25);
  b_modifica_frete->SetCaption(QStringLiteral("Modifica"));
  DBGrid6 = Cria<TDBGrid>(this, TabSheet5, "DBGrid6", 0, 0, 780, 400);
  Colunas(DBGrid6, {{"ESPECIE", "Esp.", 45}, {"NOTA_ENTRADA", "Nota Entrada", 90}, {"SERIE", "Sér.", 40},
                    {"CODIGO_FORNECEDOR", "Fornecedor", 75}, {"RAZAO_SOCIAL", "Razão Social", 260}, {"VALOR_TOTAL", "Valor", 110}});
  // Two invoices meet in each row. The parameter SEQUENCIAL_NOTA_ENTRADA holds the key of this
  // invoice and is matched against SEQUENCIAL_NOTA_FRETE, while the field of the same name in the
  // result is the invoice being carried. Number, series, value and supplier all describe the
  // carried one, and a missing supplier leaves RAZAO_SOCIAL null.
  Q_Frete_Nota = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ F.*, N.NOTA_ENTRADA, N.SERIE, N.ESPECIE, N.DATA_ENTRADA, N.VALOR_TOTAL, N.CODIGO_FORNECEDOR,\n"
      "       FO.RAZAO_SOCIAL\n"
      "  FROM TAVRO_MAT.FRETE_NOTA_ENTRADA F, TAVRO_MAT.NOTA_ENTRADA N, TAVRO_MAT.FORNECEDOR FO\n"
      " WHERE F.SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND N.SEQUENCIAL_NOTA_ENTRADA = F.SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND FO.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR"));
  Q_Frete_Nota->SetCachedUpdates(true);
  Upd_Frete_Nota = new TUpdateSQL;
  Upd_Frete_Nota->SetName(QStringLiteral("Upd_Frete_Nota"));
  // Here :SEQUENCIAL_NOTA_ENTRADA comes from the dataset field, so it is the carried invoice,
  // unlike the parameter of that name in the select. The key of this invoice has to be in
  // SEQUENCIAL_NOTA_FRETE before a new row is applied.
  Upd_Frete_Nota->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG# 6774*/ INTO TAVRO_MAT.FRETE_NOTA_ENTRADA\n"
      "  (SEQUENCIAL_FRETE_NOTA_ENTRADA, SEQUENCIAL_NOTA_FRETE, SEQUENCIAL_NOTA_ENTRADA)\n"
      "VALUES (:SEQUENCIAL_FRETE_NOTA_ENTRADA, :SEQUENCIAL_NOTA_FRETE, :SEQUENCIAL_NOTA_ENTRADA)"));
  Upd_Frete_Nota->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG# 6774*/ TAVRO_MAT.FRETE_NOTA_ENTRADA\n"
      "   SET SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_FRETE, SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      " WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA"));
  Upd_Frete_Nota->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6774*/ FROM TAVRO_MAT.FRETE_NOTA_ENTRADA\n"
      " WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA"));
  Q_Frete_Nota->SetUpdateObject(Upd_Frete_Nota);
  Q_Frete_Nota->AfterOpen = [this](TDataSet* d) { Q_Frete_NotaAfterOpen(d); };
  DS_Frete_Nota = new TDataSource();
  DS_Frete_Nota->SetDataSet(Q_Frete_Nota);
  DBGrid6->SetDataSource(DS_Frete_Nota);

  // Buttons and their menu items share handlers, so a change in one of these methods reaches both.
  b_update_tributacao->OnClick = [this](TObject* s) { b_update_tributacaoClick(s); };
  Modificar1->OnClick = [this](TObject* s) { b_update_tributacaoClick(s); };
  // Four controls lead to this one method, two for adding and two for modifying. It receives the
  // sender unchanged, so a new control connected to it must also be recognised there.
  b_adiciona_outros_impostos->OnClick = [this](TObject* s) { b_adiciona_outros_impostosClick(s); };
  b_modifica_outros_impostos->OnClick = [this](TObject* s) { b_adiciona_outros_impostosClick(s); };
  Adiciona5->OnClick = [this](TObject* s) { b_adiciona_outros_impostosClick(s); };
  Modifica5->OnClick = [this](TObject* s) { b_adiciona_outros_impostosClick(s); };
  b_del_tributacao->OnClick = [this](TObject* s) { b_del_tributacaoClick(s); };
  Exclui5->OnClick = [this](TObject* s) { b_del_tributacaoClick(s); };
  b_modifica_frete->OnClick = [this](TObject* s) { b_modifica_freteClick(s); };
  b_AdicionaCusto->OnClick = [this](TObject* s) { b_AdicionaCustoClick(s); };
  b_ModificaCusto->OnClick = [this](TObject* s) { b_ModificaCustoClick(s); };
  b_ExcluiCusto->OnClick = [this](TObject* s) { b_ExcluiCustoClick(s); };
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };

}
