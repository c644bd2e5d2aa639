/*
 * Browses incoming invoices and takes the chosen one to the header editor, the export and the
 * electronic-document screens. Two queries built from one text run side by side: qryGrid feeds the
 * list and its tick column, Q_Nota_Entrada holds the record that is edited and posted, and
 * LocalizaSelecionada moves the second to the row current in the first. Both read the filter panel
 * just before they open. A post passes the checks of Q_Nota_EntradaBeforePost first and is
 * followed by a stored procedure. Counting, ticking and exporting skip rows hidden by the filter
 * row.
 */
#include "module/incoming_invoices/U_NotasEntrada.h"

#include "module/incoming_invoices/U_Consultar_Eventos_NFe.h"
#include "module/incoming_invoices/U_ExportarDocumentos.h"
#include "module/edoc_control/U_ExportarDocumentosNFe.h"

#include <memory>

#include "module/edoc_control/U_CartaCorrecaoEletronica.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "module/incoming_invoices/U_HistoricoAlteracaoNFEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/incoming_invoices/U_NotasEntrada_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <optional>
#include <set>

TF_NotasEntrada* F_NotasEntrada = nullptr;

namespace {

// Hands back a query that is not yet open: the caller binds the parameters and then calls Open or
// ExecSQL. The unique_ptr frees it at the end of the caller's scope, so fields read from it must
// not be used after that.
std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// Abort raises the silent EAbort, so control never comes back to the caller. Inside a BeforePost
// handler this cancels the post. Aviso, by contrast, does return, and callers that have to stop
// call Abort themselves.
void Erro(const QString& texto) {
  MessageDlg(texto, mtError, mbOK);
  Abort();
}

void Aviso(const QString& texto) { MessageDlg(texto, mtWarning, mbOK); }

// The session's company; 0 before the host sets one.
int EmpresaDaSessao() { return StrToIntDef(VarToStr(EmpresaAtual()), 0); }

// Null and empty text both count as blank, so a field that was typed and then cleared is treated
// like one never filled.
bool Vazio(const TField* f) { return f->IsNull() || f->AsString().isEmpty(); }

// Compares the value read from the database with the present one. Testing for vrEqual, not for
// less or greater, also catches a null replaced by a value or the reverse, which have no order
// between them.
bool Mudou(const TField* f) { return VarCompareValue(f->OldValue(), f->Value()) != vrEqual; }

// Focus on a control of the header editor, on its data tab when asked.
void FocaNoCabecalho(TWinControl* controle, bool abaDados) {
  TF_NotasEntradaDetalhe* d = F_NotasEntradaDetalhe;
  // Callers may pass a null control when the editor does not exist; the message they showed is
  // then the only effect.
  if (!d || !controle) return;
  // The page comes first, because a control on a hidden page cannot take the focus.
  if (abaDados) d->PageControl1->SetActivePage(d->TabSheet1);
  // SetFocus raises an error on a disabled or invisible control, which would replace the Abort
  // that the caller is about to raise.
  if (controle->CanFocus()) controle->SetFocus();
}

// Fields that get the two-decimal money format at each opening of the main query. A name the query
// does not return is skipped there, so the list may be wider than the result.
const char* const kTotais[] = {"TOTAL_PRODUTOS", "DESCONTOS", "FRETE", "DESPESAS_ACESSORIAS", "VALOR_TOTAL",
                               "VALOR_IPI", "VALOR_SERVICO", "PESO_BRUTO", "PESO_LIQUIDO",
                               "BASE_CALCULO_IBS_CBS", "VALOR_DIFERIMENTO_IBS_UF", "VALOR_IBS_UF_DEVOLVIDO",
                               "VALOR_TOTAL_IBS_UF", "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_IBS_MUN_DEVOLVIDO",
                               "VALOR_TOTAL_IBS_MUN", "VALOR_TOTAL_IBS", "VALOR_TOTAL_PRESUMIDO_IBS",
                               "VALOR_TOTAL_PRESUMIDO_IBS_SUS", "VALOR_DIFERIMENTO_CBS", "VALOR_CBS_DEVOLVIDO",
                               "VALOR_TOTAL_CBS", "VALOR_TOTAL_PRESUMIDO_CBS", "VALOR_TOTAL_PRESUMIDO_CBS_SUS"};

// The statement that writes a changed row when the cached updates are applied. Parameters are
// named after the fields, and the OLD_ prefix takes the value as read, so the row is found by its
// original key. Blank amounts are stored as 0 and a blank CONFERIDA as 'N'. CODIGO_CLIENTE 0
// becomes NULL, and with ORIGEM 'D' the carrier keeps the value already in the table, whatever the
// record holds. A new editable column has to be added here, or its edits are not written.
QString AtualizaNota() {
  return QStringLiteral(
      "UPDATE /*PRG# 6773*/ TAVRO_MAT.NOTA_ENTRADA SET\n"
      "  CODIGO_EMPRESA = :CODIGO_EMPRESA, NOTA_ENTRADA = :NOTA_ENTRADA, SERIE = :SERIE, ESPECIE = :ESPECIE,\n"
      "  DATA_EMISSAO = :DATA_EMISSAO, DATA_ENTRADA = :DATA_ENTRADA,\n"
      "  USUARIO_BAIXA_DIVERGENCIA = :USUARIO_BAIXA_DIVERGENCIA, DATA_BAIXA_DIVERGENCIA = :DATA_BAIXA_DIVERGENCIA,\n"
      "  JUSTIFICATIVA_BAIXA_DIVERGENCIA = :JUSTIFICATIVA_BAIXA_DIVERGENCIA,\n"
      "  DESPESAS_ACESSORIAS = NVL(:DESPESAS_ACESSORIAS, 0), VALOR_TOTAL = NVL(:VALOR_TOTAL, 0),\n"
      "  DESCONTOS = NVL(:DESCONTOS, 0), TOTAL_PRODUTOS = NVL(:TOTAL_PRODUTOS, 0), VALOR_IPI = NVL(:VALOR_IPI, 0),\n"
      "  FRETE = NVL(:FRETE, 0), SUBSTITUICAO_ICMS = NVL(:SUBSTITUICAO_ICMS, 0), VALOR_SERVICO = NVL(:VALOR_SERVICO, 0),\n"
      "  NOTA_SAIDA = :NOTA_SAIDA, ORIGEM = :ORIGEM, CONFERIDA = NVL(:CONFERIDA, 'N'), SITUACAO = :SITUACAO,\n"
      "  CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO,\n"
      "  SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA, DOCUMENTO = :DOCUMENTO,\n"
      "  CODIGO_CLIENTE = DECODE(:CODIGO_CLIENTE, 0, NULL, :CODIGO_CLIENTE),\n"
      "  SEQUENCIAL_TRANSPORTADORA = DECODE(:ORIGEM, 'D', SEQUENCIAL_TRANSPORTADORA, :SEQUENCIAL_TRANSPORTADORA),\n"
      "  CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR, NUMERO_COMPLEMENTO = :NUMERO_COMPLEMENTO,\n"
      "  CODIGO_INDICE = :CODIGO_INDICE, ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL,\n"
      "  ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO, ESPECIE_VOLUMES = :ESPECIE_VOLUMES,\n"
      "  PLACA_VEICULO = :PLACA_VEICULO, PESO_BRUTO = :PESO_BRUTO, PESO_LIQUIDO = :PESO_LIQUIDO, UF = :UF,\n"
      "  DATA_BAIXA_AJUSTE = :DATA_BAIXA_AJUSTE, USUARIO_BAIXA_AJUSTE = :USUARIO_BAIXA_AJUSTE,\n"
      "  TIPO_FRETE = :TIPO_FRETE, CHAVE_ACESSO_NFE = :CHAVE_ACESSO_NFE, UF_DESTINO = :UF_DESTINO,\n"
      "  UF_PLACA = :UF_PLACA, ID_MODALIDADE_TRANSPORTE = :ID_MODALIDADE_TRANSPORTE,\n"
      "  ID_MODELO_DOCUMENTO_EFD = :ID_MODELO_DOCUMENTO_EFD, ID_CONTROLE_TIMBRADO = :ID_CONTROLE_TIMBRADO,\n"
      "  FORMA_PAGAMENTO = :FORMA_PAGAMENTO, CODIGO_TIPO_LIGACAO = :CODIGO_TIPO_LIGACAO,\n"
      "  CODIGO_GRUPO_TENSAO = :CODIGO_GRUPO_TENSAO, ORIGEM_FRETE = :ORIGEM_FRETE, DESTINO_FRETE = :DESTINO_FRETE,\n"
      "  BASE_CALCULO_IBS_CBS = :BASE_CALCULO_IBS_CBS, VALOR_DIFERIMENTO_IBS_UF = :VALOR_DIFERIMENTO_IBS_UF,\n"
      "  VALOR_IBS_UF_DEVOLVIDO = :VALOR_IBS_UF_DEVOLVIDO, VALOR_TOTAL_IBS_UF = :VALOR_TOTAL_IBS_UF,\n"
      "  VALOR_DIFERIMENTO_IBS_MUN = :VALOR_DIFERIMENTO_IBS_MUN, VALOR_IBS_MUN_DEVOLVIDO = :VALOR_IBS_MUN_DEVOLVIDO,\n"
      "  VALOR_TOTAL_IBS_MUN = :VALOR_TOTAL_IBS_MUN, VALOR_TOTAL_IBS = :VALOR_TOTAL_IBS,\n"
      "  VALOR_TOTAL_PRESUMIDO_IBS = :VALOR_TOTAL_PRESUMIDO_IBS, VALOR_TOTAL_PRESUMIDO_IBS_SUS = :VALOR_TOTAL_PRESUMIDO_IBS_SUS,\n"
      "  VALOR_DIFERIMENTO_CBS = :VALOR_DIFERIMENTO_CBS, VALOR_CBS_DEVOLVIDO = :VALOR_CBS_DEVOLVIDO,\n"
      "  VALOR_TOTAL_CBS = :VALOR_TOTAL_CBS, VALOR_TOTAL_PRESUMIDO_CBS = :VALOR_TOTAL_PRESUMIDO_CBS,\n"
      "  VALOR_TOTAL_PRESUMIDO_CBS_SUS = :VALOR_TOTAL_PRESUMIDO_CBS_SUS,\n"
      "  OBSERVACAO_MANUAL_LIVRO = :OBSERVACAO_MANUAL_LIVRO\n"
      "WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA");
}

// The form owns the button and frees it; the tool bar is just its parent. The constructor calls
// Arrange after the last button, so the position given here is a starting value.
TSpeedButton* BotaoBarra(TForm* form, TToolBar* bar, const char* name, const QString& caption, const QString& hint) {
  auto* b = new TSpeedButton(form);
  b->SetName(QString::fromLatin1(name));
  b->SetParent(bar);
  b->SetCaption(caption);
  b->SetHint(hint);
  // An empty hint switches the hint off, as for btnHistorico and btnEventos.
  b->SetShowHint(!hint.isEmpty());
  b->SetFlat(true);
  b->SetBounds(0, 0, 90, 26);
  return b;
}

// The item gets no action here; the constructor assigns OnClick later. Items without a key
// combination pass scNone.
TMenuItem* ItemMenu(TForm* form, TPopupMenu* menu, const char* name, const QString& caption, TShortCut atalho) {
  auto* i = new TMenuItem(form);
  i->SetName(QString::fromLatin1(name));
  i->SetCaption(caption);
  i->SetShortCut(atalho);
  menu->Items()->Add(i);
  return i;
}

TLabel* Rotulo(TForm* form, TWinControl* parent, const QString& caption, int left, int top) {
  auto* l = new TLabel(form);
  l->SetParent(parent);
  l->SetCaption(caption);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

TCheckBox* Caixa(TForm* form, TWinControl* parent, const char* name, const QString& caption, int left) {
  auto* c = new TCheckBox(form);
  c->SetName(QString::fromLatin1(name));
  c->SetParent(parent);
  c->SetCaption(caption);
  c->SetBounds(left, 24, 110, 17);
  // The boxes start ticked, so BindFiltro sends 'S' for the three situations until the user clears
  // one.
  c->SetChecked(true);
  return c;
}

TMaskEdit* Data(TForm* form, TWinControl* parent, const char* name, int left) {
  auto* e = new TMaskEdit(form);
  e->SetName(QString::fromLatin1(name));
  e->SetParent(parent);
  // The 1 in the second part of the mask keeps the slashes in the text, so Text gives a form such
  // as 05/03/2024, which StrToDate can read in BindFiltro.
  e->SetEditMask(QStringLiteral("!99/99/0000;1;_"));
  e->SetBounds(left, 22, 90, 21);
  return e;
}

TButton* BotaoBaixo(TForm* form, TWinControl* parent, const char* name, const QString& caption, int left) {
  auto* b = new TButton(form);
  b->SetName(QString::fromLatin1(name));
  b->SetParent(parent);
  b->SetCaption(caption);
  b->SetBounds(left, 6, 120, 25);
  return b;
}

}  // namespace

// Holds the datasets by value, while the form's public members are pointers into this struct. It
// dies after the destructor body but before the base class, which is why the controls are detached
// from the data sources in that body.
struct TF_NotasEntrada::Proprios {
  TQuery Q_Nota_Entrada, qryGrid, Q_Observacoes, Q_Empresa, Q_Categoria, Q_ConfigTavro, Q_NotaEntradaParametro,
      Q_ParametrosNFe;
  TUpdateSQL Upd_Nota_Entrada, updGrid, Update_Observacoes;
  TDataSource DS_Nota_Entrada, dsGrid, DS_Observacoes, DS_Empresa;
  TStoredProc SP_DESCRICAO_SITUACAO_TELAS;
};

TF_NotasEntrada::TF_NotasEntrada(TComponent* AOwner) : TF_EntryGrid2(AOwner), proprios_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_NotasEntrada"));
  SetCaption(QStringLiteral("Notas Entrada"));
  SetBounds(0, 0, 1024, 640);
  // The pointers assigned below lend out members of Proprios: they are valid as long as proprios_
  // lives and must not be deleted.
  Proprios& p = *proprios_;

  // ---- data
  Q_Nota_Entrada = &p.Q_Nota_Entrada;
  Upd_Nota_Entrada = &p.Upd_Nota_Entrada;
  DS_Nota_Entrada = &p.DS_Nota_Entrada;
  qryGrid = &p.qryGrid;
  updGrid = &p.updGrid;
  dsGrid = &p.dsGrid;
  Q_Observacoes = &p.Q_Observacoes;
  Update_Observacoes = &p.Update_Observacoes;
  DS_Observacoes = &p.DS_Observacoes;
  Q_Empresa = &p.Q_Empresa;
  DS_Empresa = &p.DS_Empresa;
  Q_Categoria = &p.Q_Categoria;
  Q_ConfigTavro = &p.Q_ConfigTavro;
  Q_NotaEntradaParametro = &p.Q_NotaEntradaParametro;
  Q_ParametrosNFe = &p.Q_ParametrosNFe;
  SP_DESCRICAO_SITUACAO_TELAS = &p.SP_DESCRICAO_SITUACAO_TELAS;

  const auto nomeia = [](TDBDataSet& ds, const char* nome) {
    ds.SetName(QString::fromLatin1(nome));
    ds.SetDatabaseName(QStringLiteral("Data_Base"));
  };
  nomeia(p.Q_Nota_Entrada, "Q_Nota_Entrada");
  nomeia(p.qryGrid, "qryGrid");
  nomeia(p.Q_Observacoes, "Q_Observacoes");
  nomeia(p.Q_Empresa, "Q_Empresa");
  nomeia(p.Q_Categoria, "Q_Categoria");
  nomeia(p.Q_ConfigTavro, "Q_ConfigTavro");
  nomeia(p.Q_NotaEntradaParametro, "Q_NotaEntradaParametro");
  nomeia(p.Q_ParametrosNFe, "Q_ParametrosNFe");
  nomeia(p.SP_DESCRICAO_SITUACAO_TELAS, "SP_DESCRICAO_SITUACAO_TELAS");

  // One text serves both queries, and ConsultaGrade derives the list's version from it. That is
  // why BindFiltro can bind the same parameter names on either; a filter parameter added to the
  // text needs its binding there.
  const QString consulta = TextoConsulta();
  Q_Nota_Entrada->SQL().SetText(consulta);
  // With cached updates a Post stays in memory until the updates are applied, and then the
  // statements of Upd_Nota_Entrada write it. No insert statement is set, as this browse creates no
  // invoices.
  Q_Nota_Entrada->SetCachedUpdates(true);
  Upd_Nota_Entrada->SetName(QStringLiteral("Upd_Nota_Entrada"));
  Upd_Nota_Entrada->ModifySQL().SetText(AtualizaNota());
  Upd_Nota_Entrada->DeleteSQL().SetText(
      QStringLiteral("DELETE /*PRG# 6773*/ FROM TAVRO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA"));
  Q_Nota_Entrada->SetUpdateObject(Upd_Nota_Entrada);
  DS_Nota_Entrada->SetDataSet(Q_Nota_Entrada);

  qryGrid->SQL().SetText(notasentrada::ConsultaGrade(consulta));
  // The cache is what lets the tick column be edited and posted on the client. updGrid gets no
  // statements here, so a tick lives in memory and goes when the query is closed.
  qryGrid->SetCachedUpdates(true);
  updGrid->SetName(QStringLiteral("updGrid"));
  qryGrid->SetUpdateObject(updGrid);
  dsGrid->SetDataSet(qryGrid);

  Q_Observacoes->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6773*/ SEQUENCIAL_NOTA_ENTRADA, OBSERVACOES, OBSERVACOES_ADICIONAIS\n"
      "  FROM TAVRO_MAT.NOTA_ENTRADA\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
  Q_Observacoes->SetCachedUpdates(true);
  Update_Observacoes->SetName(QStringLiteral("Update_Observacoes"));
  // Applying the cached notes runs these harmless statements and changes nothing in the table. The
  // real write happens in Q_ObservacoesAfterPost, so an edit of the notes that bypasses that
  // handler is not stored.
  for (TUpdateKind k : {ukModify, ukInsert, ukDelete}) Update_Observacoes->SQL(k).SetText(QStringLiteral("SELECT 1 FROM DUAL"));
  Q_Observacoes->SetUpdateObject(Update_Observacoes);
  DS_Observacoes->SetDataSet(Q_Observacoes);

  // The zero in front keeps the text order of column 2 in step with the codes: 3 becomes "(03) "
  // and sorts before "(12) ". Companies the user has no permission for are left out. The added row
  // has code 0, the same value EmpresaDoFiltro gives when nothing is chosen.
  Q_Empresa->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6773*/ CODIGO_EMPRESA,\n"
      "       '(' || CASE WHEN CODIGO_EMPRESA < 10 THEN '0' || TO_CHAR(CODIGO_EMPRESA) ELSE TO_CHAR(CODIGO_EMPRESA) END\n"
      "           || ') ' || RAZAO_SOCIAL RAZAO_SOCIAL,\n"
      "       CGC\n"
      "  FROM TAVRO_FIS.EMPRESA\n"
      " WHERE TAVRO.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1\n"
      "UNION ALL\n"
      "SELECT 0, '<Todas>', NULL FROM DUAL\n"
      " ORDER BY 2"));
  DS_Empresa->SetDataSet(Q_Empresa);
  Q_Categoria->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6773*/ ATUALIZA_ESTOQUE_ENTRADA FROM TAVRO_MAT.CATEGORIA_NOTA_ENTRADA\n"
      " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA"));
  Q_ConfigTavro->SQL().SetText(QStringLiteral("SELECT /*PRG# 6773*/ CODIGO_PAIS_EMPRESA FROM TAVRO.CONFIG_TAVRO"));
  Q_NotaEntradaParametro->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6773*/ MASCARA_NUMERO_DOCUMENTO FROM TAVRO_MAT.NOTA_ENTRADA_PARAMETROS\n"
      " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  Q_ParametrosNFe->SQL().SetText(
      QStringLiteral("SELECT /*PRG# 6773*/ * FROM TAVRO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  SP_DESCRICAO_SITUACAO_TELAS->SetStoredProcName(QStringLiteral("TAVRO_NFE.DESCRICAO_SITUACAO_TELAS"));

  // Binding the filter in BeforeOpen means that whoever opens the query, the base class included,
  // gets the values the panel shows at that moment.
  Q_Nota_Entrada->BeforeOpen = [this](TDataSet* d) { Q_Nota_EntradaBeforeOpen(d); };
  Q_Nota_Entrada->AfterOpen = [this](TDataSet* d) { Q_Nota_EntradaAfterOpen(d); };
  Q_Nota_Entrada->BeforePost = [this](TDataSet* d) { Q_Nota_EntradaBeforePost(d); };
  Q_Nota_Entrada->AfterPost = [this](TDataSet* d) { Q_Nota_EntradaAfterPost(d); };
  qryGrid->BeforeOpen = [this](TDataSet* d) { qryGridBeforeOpen(d); };
  // The grid shows money as the header does.
  qryGrid->AfterOpen = [this](TDataSet*) {
    // FindField gives null for an absent column, so a query text without VALOR_TOTAL still opens
    // without an error.
    if (TField* v = qryGrid->FindField(QStringLiteral("VALOR_TOTAL"))) v->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
  };
  Q_Observacoes->AfterPost = [this](TDataSet* d) { Q_ObservacoesAfterPost(d); };

  // ---- tool bar and menus
  B_Novo->SetVisible(false);
  // Buttons and menu items are hidden in pairs, so neither the bar nor the menu offers to insert
  // or delete.
  B_Exclui->SetVisible(false);
  Novo1->SetVisible(false);
  Exclui1->SetVisible(false);
  B_Print->SetCaption(QStringLiteral("&Imprimir"));
  B_Print->SetEnabled(true);  // the base keeps it off; this screen prints its list
  ToolBar1->SetButtonWidth(100);
  Altera1->SetShortCut(ShortCut(VK_RETURN, ssCtrl));
  Imprime1->SetCaption(QStringLiteral("&Imprimir"));
  BtneDoc = BotaoBarra(this, ToolBar1, "BtneDoc", QStringLiteral("e&Doc"), QStringLiteral("Abrir gerenciador eDoc"));
  btnCartaCorrecao = BotaoBarra(this, ToolBar1, "btnCartaCorrecao", QStringLiteral("&Carta Correção"),
                                QStringLiteral("Impressão da Carta de Correção"));
  btnHistorico = BotaoBarra(this, ToolBar1, "btnHistorico", QStringLiteral("&Histórico"), {});
  btnEventos = BotaoBarra(this, ToolBar1, "btnEventos", QStringLiteral("E&ventos"), {});
  btnExportar = BotaoBarra(this, ToolBar1, "btnExportar", QStringLiteral("E&xportar"),
                           QStringLiteral("Exportar o XML ou a Danfe da Nota"));
  btnVisualizar = BotaoBarra(this, ToolBar1, "btnVisualizar", QStringLiteral("Vi&sualizar"),
                             QStringLiteral("Visualizar Danfe da Nota"));
  ToolBar1->Arrange();
  eDoc1 = ItemMenu(this, PopupMenu1, "eDoc1", QStringLiteral("eDoc"), ShortCut(Word('E'), ssCtrl));
  CartaCorreo1 = ItemMenu(this, PopupMenu1, "CartaCorreo1", QStringLiteral("Carta Correção"), ShortCut(Word('R'), ssCtrl));
  Histrico1 = ItemMenu(this, PopupMenu1, "Histrico1", QStringLiteral("Histórico"), ShortCut(Word('H'), ssCtrl));
  ExecutaConsulta1 = ItemMenu(this, PopupMenu1, "ExecutaConsulta1", QStringLiteral("Executa Consulta"), ShortCut(VK_F9, 0));

  // ---- filter panel
  PanelFiltro = new TPanel(this);
  PanelFiltro->SetName(QStringLiteral("PanelFiltro"));
  PanelFiltro->SetParent(this);
  PanelFiltro->SetAlign(alTop);
  PanelFiltro->SetHeight(52);
  PanelFiltro->SetCaption({});
  LabelEmpresa = Rotulo(this, PanelFiltro, QStringLiteral("E&mpresa"), 8, 6);
  Combo_Empresa = new TDBLookupComboBox(this);
  Combo_Empresa->SetName(QStringLiteral("Combo_Empresa"));
  Combo_Empresa->SetParent(PanelFiltro);
  Combo_Empresa->SetBounds(8, 22, 330, 21);
  Combo_Empresa->SetListSource(DS_Empresa);
  Combo_Empresa->SetKeyField(QStringLiteral("CODIGO_EMPRESA"));
  Combo_Empresa->SetListField(QStringLiteral("RAZAO_SOCIAL"));
  // Ties the label's accelerator, Alt+M, to the combo, since a label cannot take the focus itself.
  LabelEmpresa->SetFocusControl(Combo_Empresa);
  LabelPeriodo = Rotulo(this, PanelFiltro, QStringLiteral("Período"), 350, 6);
  AdrockDateTimeEdit1 = Data(this, PanelFiltro, "AdrockDateTimeEdit1", 350);
  AdrockDateTimeEdit2 = Data(this, PanelFiltro, "AdrockDateTimeEdit2", 446);
  b_executa = new TButton(this);
  b_executa->SetName(QStringLiteral("b_executa"));
  b_executa->SetParent(PanelFiltro);
  b_executa->SetCaption(QStringLiteral("Executar"));
  b_executa->SetBounds(542, 20, 75, 25);
  LabelSituacao = Rotulo(this, PanelFiltro, QStringLiteral("Situação"), 630, 6);
  // The three captions are placeholders: FormShow replaces them with the texts and colours the
  // stored procedure returns. CorDaCelula later takes the row colours from these boxes.
  CkbFechadas = Caixa(this, PanelFiltro, "CkbFechadas", QStringLiteral("* Fechadas"), 630);
  CkbCanceladas = Caixa(this, PanelFiltro, "CkbCanceladas", QStringLiteral("* Canceladas"), 745);
  CkbDenegadas = Caixa(this, PanelFiltro, "CkbDenegadas", QStringLiteral("* Denegadas"), 860);

  // ---- bottom buttons
  PanelBotoes = new TPanel(this);
  PanelBotoes->SetName(QStringLiteral("PanelBotoes"));
  PanelBotoes->SetParent(this);
  PanelBotoes->SetAlign(alBottom);
  PanelBotoes->SetHeight(37);
  PanelBotoes->SetCaption({});
  btnSelecionarTodos = BotaoBaixo(this, PanelBotoes, "btnSelecionarTodos", QStringLiteral("Selecionar Todos"), 8);
  btnDesmarcarTodos = BotaoBaixo(this, PanelBotoes, "btnDesmarcarTodos", QStringLiteral("Desmarcar Todos"), 134);
  btnInverterSelecao = BotaoBaixo(this, PanelBotoes, "btnInverterSelecao", QStringLiteral("Inverter Seleção"), 260);

  // ---- grid
  gridNotas = new TDBGrid(this);
  gridNotas->SetName(QStringLiteral("gridNotas"));
  gridNotas->SetParent(this);
  gridNotas->SetAlign(alClient);
  gridNotas->SetDataSource(dsGrid);
  gridNotas->SetShowFooter(true);
  // A second name for the same grid, handed to the base class through cxGridTV below.
  cxDBTNotas = gridNotas;
  // The widths from SELECAO to VALOR_TOTAL add up to 990, which leaves 34 of the form's 1024
  // pixels for the scroll bar and borders. Widening one of these columns pushes the total out of
  // sight unless another gives way.
  struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
  };
  // Up to "Valor Total" the columns fit the screen's 1024 pixels, beside a vertical scroll bar.
  static const Coluna kColunas[] = {{"SELECAO", "", 20},
                                    // Wide enough for the filter row's hint.
                                    {"CODIGO_MODELO_DOCUMENTO", "Modelo", 60},
                                    {"ESPECIE", "Espécie", 60},
                                    {"SERIE", "Série", 60},
                                    {"NOTA_ENTRADA", "Documento", 78},
                                    {"DESC_SITUACAO", "Situação", 90},
                                    {"DESC_FORMA_EMISSAO", "Modo", 62},
                                    {"SEQUENCIAL_CATEGORIA_ENTRADA", "Categoria", 66},
                                    {"CODIGO_CLIENTE_FORNECEDOR", "Remetente", 74},
                                    {"NOME_CLIENTE_FORNECEDOR", "Razão Social", 170},
                                    {"DATA_EMISSAO", "Emissão", 80},
                                    {"DATA_ENTRADA", "Entrada", 80},
                                    {"VALOR_TOTAL", "Valor Total", 90},
                                    {"CCE", "CCE", 40},
                                    {"CRIACAO", "Criação", 175},
                                    {"SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", 64},
                                    {"ID_NOTA_FISCAL", "ID_NOTA_FISCAL", 64}};
  // BeginUpdate and EndUpdate hold back the redraw until the last column is in place.
  gridNotas->Columns()->BeginUpdate();
  for (const Coluna& c : kColunas) {
    TColumn* col = gridNotas->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    const bool selecao = col->FieldName() == QLatin1String("SELECAO");
    // The tick column is the one column left editable. Its "1" is the text that counting,
    // exporting and sorting compare with, so the three places must change together with it.
    if (selecao) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    else col->SetReadOnly(true);
    // Both keys stay out of sight. The handlers read them from the dataset, not from the column,
    // so hiding them does not disturb those lookups.
    if (col->FieldName() == QLatin1String("SEQUENCIAL_NOTA_ENTRADA") || col->FieldName() == QLatin1String("ID_NOTA_FISCAL"))
      col->SetVisible(false);
  }
  gridNotas->Columns()->EndUpdate();
  gridNotas->OnGetCellColor = [this](TObject*, TColumn* c, bool sel, TCellLook& look) { CorDaCelula(c, sel, look); };
  gridNotas->OnTitleClick = [this](TColumn* c) { OrdenaPelaColuna(c); };
  PopupGrid = new TPopupMenu(this);
  PopupGrid->SetName(QStringLiteral("PopupGrid"));
  AtivarFiltros1 = ItemMenu(this, PopupGrid, "AtivarFiltros1", QStringLiteral("A&tivar Filtros Dinâmicos"), scNone);
  DesativarFiltrosDinmicos1 =
      ItemMenu(this, PopupGrid, "DesativarFiltrosDinmicos1", QStringLiteral("D&esativar Filtros Dinâmicos"), scNone);
  gridNotas->SetPopupMenu(PopupGrid);

  // ---- handlers
  b_executa->OnClick = [this](TObject* s) { b_executaClick(s); };
  // The key goes through the button, and the test keeps it without effect while the button is
  // disabled.
  ExecutaConsulta1->OnClick = [this](TObject*) {
    if (b_executa->Enabled()) b_executa->Click();
  };
  BtneDoc->OnClick = [this](TObject* s) { BtneDocClick(s); };
  // Menu items click their button instead of calling the handler, so both ways in share one path.
  eDoc1->OnClick = [this](TObject*) { BtneDoc->Click(); };
  btnCartaCorrecao->OnClick = [this](TObject* s) { btnCartaCorrecaoClick(s); };
  CartaCorreo1->OnClick = [this](TObject*) { btnCartaCorrecao->Click(); };
  btnEventos->OnClick = [this](TObject* s) { btnEventosClick(s); };
  btnHistorico->OnClick = [this](TObject* s) { btnHistoricoClick(s); };
  Histrico1->OnClick = [this](TObject*) { btnHistorico->Click(); };
  btnExportar->OnClick = [this](TObject* s) { btnExportarClick(s); };
  btnVisualizar->OnClick = [this](TObject* s) { btnVisualizarClick(s); };
  btnSelecionarTodos->OnClick = [this](TObject* s) { btnSelecionarTodosClick(s); };
  btnDesmarcarTodos->OnClick = [this](TObject* s) { btnDesmarcarTodosClick(s); };
  btnInverterSelecao->OnClick = [this](TObject* s) { btnInverterSelecaoClick(s); };
  AtivarFiltros1->OnClick = [this](TObject* s) { AtivarFiltros1Click(s); };
  DesativarFiltrosDinmicos1->OnClick = [this](TObject* s) { DesativarFiltrosDinmicos1Click(s); };
  gridNotas->OnCellClick = nullptr;
  // A double click takes the same road as the edit button, ending in B_AlteraClick.
  gridNotas->OnDblClick = [this](TObject*) { B_Altera->Click(); };

  // DoCreate comes last, when the controls, queries and handlers it may reach already exist.
  // MainTable and cxGridTV are set before it and once more in FormCreate, after the base class has
  // run its own part.
  MainTable = Q_Nota_Entrada;
  cxGridTV = cxDBTNotas;
  DoCreate();
}

TF_NotasEntrada::~TF_NotasEntrada() {
  // The controls outlive this body: let go of the datasets first.
  if (gridNotas) gridNotas->SetDataSource(nullptr);
  if (Combo_Empresa) Combo_Empresa->SetListSource(nullptr);
  // Only the instance the global points at clears it, so destroying another instance leaves the
  // pointer in use.
  if (F_NotasEntrada == this) F_NotasEntrada = nullptr;
}

QString TF_NotasEntrada::TextoConsulta() { return notasentrada::Consulta(); }

// ---------------------------------------------------------------- life cycle

void TF_NotasEntrada::FormCreate(TObject* Sender) {
  TF_EntryGrid2::FormCreate(Sender);
  MainTable = Q_Nota_Entrada;
  // There is one header editor, reached through a global. It is made on first need and deleted in
  // FormDestroy, although the application is named as its owner.
  if (!F_NotasEntradaDetalhe) F_NotasEntradaDetalhe = new TF_NotasEntradaDetalhe(Application);
  TF_NotasEntradaDetalhe* d = F_NotasEntradaDetalhe;
  // Ties an edit of the editor to this form's data source, so what is typed there goes straight
  // into the current record of Q_Nota_Entrada and passes this form's checks when posted.
  const auto liga = [this](TDBEdit* e, const char* campo) {
    e->SetDataSource(DS_Nota_Entrada);
    e->SetDataField(QString::fromLatin1(campo));
  };
  liga(d->DBEdtModeloDocumento, "CODIGO_MODELO_DOCUMENTO");
  liga(d->DBEdit4, "NOTA_ENTRADA");
  liga(d->DBEdit44, "SERIE");
  liga(d->DBEdit5, "CODIGO_EMPRESA");
  liga(d->DBEdit_ChaveAcessoNFe, "CHAVE_ACESSO_NFE");
  cxGridTV = cxDBTNotas;
}

void TF_NotasEntrada::FormShow(TObject* Sender) {
  // The screen starts with sorting and the filter row switched off.
  AtivarFiltrosDinamicos(false);
  Q_ConfigTavro->Close();
  Q_ConfigTavro->Open();
  Q_Empresa->Close();
  Q_Empresa->Open();
  // The combo and both dates are filled before the base FormShow runs, because a main query opened
  // from then on reads them in BindFiltro, and StrToDate raises an error on an empty text. A
  // session without a company gives 0, which selects "<Todas>".
  Combo_Empresa->SetKeyValue(EmpresaDaSessao());
  AdrockDateTimeEdit1->SetText(DateToStr(Date()));
  AdrockDateTimeEdit2->SetText(DateToStr(Date()));
  Q_Nota_Entrada->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(EmpresaDoFiltro());
  // BindFiltro leaves CHAVE alone, so it is set here for Q_Nota_Entrada; qryGridBeforeOpen sets it
  // for the list at each opening.
  Q_Nota_Entrada->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(0);
  TF_EntryGrid2::FormShow(Sender);
  // Each letter goes out in SITUACAO and the description comes back in the same parameter, while
  // COR_LABEL brings the colour as text. For "C" the caption and colour of CkbCanceladas are
  // replaced, and so on.
  const std::pair<const char*, TCheckBox*> situacoes[] = {{"C", CkbCanceladas}, {"R", CkbDenegadas}, {"F", CkbFechadas}};
  for (const auto& [letra, caixa] : situacoes) {
    TStoredProc& sp = *SP_DESCRICAO_SITUACAO_TELAS;
    // One procedure object serves the three passes; without clearing, each pass would add its
    // parameters to those of the pass before.
    sp.Params().Clear();
    sp.Params().CreateParam(ftString, QStringLiteral("SITUACAO"), ptInputOutput).SetAsString(QString::fromLatin1(letra));
    sp.Params().CreateParam(ftString, QStringLiteral("COR_LABEL"), ptOutput);
    sp.ExecProc();
    caixa->SetCaption(sp.ParamByName(QStringLiteral("SITUACAO")).AsString());
    caixa->Font()->SetColor(StringToColor(sp.ParamByName(QStringLiteral("COR_LABEL")).AsString()));
  }
}

void TF_NotasEntrada::FormDestroy(TObject* Sender) {
  TF_EntryGrid2::FormDestroy(Sender);
  // The editor's edits hang on this form's data source, so the editor must go while that still
  // exists. Clearing the pointer lets FormCreate build a new one next time and keeps the null
  // tests in the post checks meaningful.
  delete F_NotasEntradaDetalhe;
  F_NotasEntradaDetalhe = nullptr;
}

// ---------------------------------------------------------------- queries

int TF_NotasEntrada::EmpresaDoFiltro() const {
  const Variant k = Combo_Empresa->KeyValue();
  // With nothing chosen the key is null, which turns into an empty text and then into 0, the same
  // code as "<Todas>".
  return StrToIntDef(VarToStr(k), 0);
}

// Copies the filter panel into the parameters shared by both queries. An incomplete date makes
// StrToDate raise, so the query does not open. Company 0 is passed on as it is and the boxes
// travel as 'S' or 'N'. CHAVE is not bound here.
void TF_NotasEntrada::BindFiltro(TQuery* q) {
  q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(EmpresaDoFiltro());
  q->ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(StrToDate(AdrockDateTimeEdit1->Text()));
  q->ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(StrToDate(AdrockDateTimeEdit2->Text()));
  const auto sn = [](const TCheckBox* c) { return c->Checked() ? QStringLiteral("S") : QStringLiteral("N"); };
  q->ParamByName(QStringLiteral("FECHADA")).SetAsString(sn(CkbFechadas));
  q->ParamByName(QStringLiteral("CANCELADA")).SetAsString(sn(CkbCanceladas));
  q->ParamByName(QStringLiteral("DENEGADA")).SetAsString(sn(CkbDenegadas));
}

void TF_NotasEntrada::Q_Nota_EntradaBeforeOpen(TDataSet*) { BindFiltro(Q_Nota_Entrada); }

void TF_NotasEntrada::qryGridBeforeOpen(TDataSet*) {
  BindFiltro(qryGrid);
  qryGrid->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(0);
}

void TF_NotasEntrada::Q_Nota_EntradaAfterOpen(TDataSet*) {
  int empresa = EmpresaDoFiltro();
  // The parameters are kept per company, so a list of all companies needs one to go by: with 0 in
  // the filter and 3 in the session, the parameters of company 3 are read.
  if (empresa <= 0) empresa = EmpresaDaSessao();
  Q_NotaEntradaParametro->Close();
  Q_NotaEntradaParametro->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresa);
  Q_NotaEntradaParametro->Open();
  if (Q_ConfigTavro->Active() && !Q_ConfigTavro->IsEmpty() &&
      Q_ConfigTavro->FieldByName(QStringLiteral("CODIGO_PAIS_EMPRESA"))->AsInteger() == 5860) {
    // A company without a parameter row gives an empty mask, which leaves the number without
    // special formatting. The same mask then serves for showing and for typing it.
    const QString mascara = Q_NotaEntradaParametro->IsEmpty()
                                ? QString()
                                : Q_NotaEntradaParametro->FieldByName(QStringLiteral("MASCARA_NUMERO_DOCUMENTO"))->AsString();
    TField* numero = Q_Nota_Entrada->FieldByName(QStringLiteral("NOTA_ENTRADA"));
    numero->SetDisplayFormat(mascara);
    numero->SetEditMask(mascara);
  }
  // Formats are set after each opening because the fields come into being with the result.
  for (const char* campo : kTotais)
    if (TField* f = Q_Nota_Entrada->FindField(QString::fromLatin1(campo))) f->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
  // Unlike the totals above, this field and the access key are fetched with FieldByName, so a
  // query text without them fails on opening.
  Q_Nota_Entrada->FieldByName(QStringLiteral("SUBSTITUICAO_ICMS"))->SetDisplayFormat(QStringLiteral(",0.00"));
  // The 0 in the second part of the mask keeps dots and dashes out of the value: the field holds
  // the bare 44 digits, 2+4+14+2+3+9+9+1, and that is what the check of the key receives before a
  // post.
  Q_Nota_Entrada->FieldByName(QStringLiteral("CHAVE_ACESSO_NFE"))
      ->SetEditMask(QStringLiteral("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_"));
}

void TF_NotasEntrada::b_executaClick(TObject*) {
  // Both queries are reopened together so that they hold the same period and company; otherwise
  // LocalizaSelecionada would look for a listed invoice among rows of the earlier filter. Ticks
  // are lost here, since closing qryGrid drops its cache.
  Q_Nota_Entrada->Close();
  Q_Nota_Entrada->Open();
  qryGrid->Close();
  qryGrid->Open();
}

// A grid whose filter row hides the current row shows the user no invoice: it counts as empty.
bool TF_NotasEntrada::LocalizaSelecionada() {
  if (!qryGrid->Active() || qryGrid->IsEmpty() || !LinhaVisivel()) return false;
  // The match goes by key and not by position, as the list may be sorted differently from the main
  // query. False also comes back when the key is not among the rows of Q_Nota_Entrada.
  return Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"),
                                qryGrid->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value());
}

// ---------------------------------------------------------------- opening an invoice

void TF_NotasEntrada::B_AlteraClick(TObject* Sender) {
  TF_EntryGrid2::B_AlteraClick(Sender);
  // The browse never inserts: with no invoice in the list there is nothing to open.
  if (!LocalizaSelecionada()) return;
  // The notes have a query of their own, read for the one invoice being opened. It is closed first
  // so that the new key takes effect on opening.
  Q_Observacoes->Close();
  Q_Observacoes->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
      .SetValue(MainTable->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value());
  Q_Observacoes->Open();
  Q_Categoria->Close();
  Q_Categoria->ParamByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"))
      .SetValue(MainTable->FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"))->Value());
  Q_Categoria->Open();
  TF_NotasEntradaDetalhe* d = F_NotasEntradaDetalhe;
  const QString atualiza = Q_Categoria->IsEmpty() ? QString() : Q_Categoria->Fields()[0]->AsString();
  // Only a category holding 'N' locks the company. A missing category row or a blank flag leaves
  // it editable, because the text is then empty and differs from 'N'.
  const bool empresaLivre = atualiza != QLatin1String("N");
  d->DBEdit5->SetEnabled(empresaLivre);
  d->b_empresa->SetEnabled(empresaLivre);

  // Both positions are noted before the editor runs, since it works on this very query and may
  // move or reopen it.
  const TBookmark marcaNota = Q_Nota_Entrada->Bookmark();
  const bool comGrade = qryGrid->Active() && !qryGrid->IsEmpty();
  const TBookmark marcaGrade = comGrade ? qryGrid->Bookmark() : TBookmark{};

  d->AlteraRegistro(Q_Nota_Entrada);

  if (Q_Nota_Entrada->BookmarkValid(marcaNota)) Q_Nota_Entrada->GotoBookmark(marcaNota);
  if (comGrade && qryGrid->Active() && !qryGrid->IsEmpty()) {
    // Running the filter again brings the edited values into the list and refreshes both queries
    // at once. The mark was taken on the earlier result, hence the test before going back to it.
    b_executa->Click();
    if (qryGrid->BookmarkValid(marcaGrade)) qryGrid->GotoBookmark(marcaGrade);
  }
}

// ---------------------------------------------------------------- checks of a post

void TF_NotasEntrada::Q_Nota_EntradaBeforePost(TDataSet* DataSet) {
  // Abort in a check ends the post and skips the checks after it. The order matters: step 2
  // compares the supplier code with the stored one, and step 3 then overwrites that code from the
  // tax id. Step 7 may also change the record by clearing the cost object.
  TDataSet& n = *DataSet;
  const auto campo = [&n](const char* nome) { return n.FieldByName(QString::fromLatin1(nome)); };
  // The editor may be missing; steps that need its controls or settings are then passed over,
  // while the pure data checks still run.
  TF_NotasEntradaDetalhe* d = F_NotasEntradaDetalhe;
  const QString chave = QStringLiteral("SEQUENCIAL_NOTA_ENTRADA");

  // 1. document model
  if (Vazio(campo("CODIGO_MODELO_DOCUMENTO"))) {
    MessageDlg(QStringLiteral("É necessário informar o Modelo do Documento na Aba Dados! "), mtError, mbOK);
    FocaNoCabecalho(d ? d->DBEdtModeloDocumento : nullptr, true);
    Abort();
  }

  // 2. numbering of a transmitted document
  {
    // Reads the invoice as stored, to compare it with the record being posted. The inner join to
    // NOTA_FISCAL gives no row for an invoice without an electronic document, so such an invoice
    // skips this whole step.
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6773*/ N.NOTA_ENTRADA, N.CODIGO_FORNECEDOR, NF.SITUACAO, NF.NUMERO_DOCUMENTO, NF.SERIE,\n"
        "       NF.CODIGO_EMPRESA, NF.ESPECIE, C.IMPRIME_NOTA_DEVOLUCAO\n"
        "  FROM TAVRO_MAT.NOTA_ENTRADA N\n"
        "  JOIN TAVRO_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
        "  LEFT JOIN TAVRO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
        " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota_entrada"));
    q->ParamByName(QStringLiteral("nota_entrada")).SetValue(n.FieldByName(chave)->Value());
    q->Open();
    if (!q->IsEmpty()) {
      const auto gravado = [&q](const char* nome) { return q->FieldByName(QString::fromLatin1(nome))->AsString(); };
      const bool numero = campo("NOTA_ENTRADA")->AsString() != gravado("NOTA_ENTRADA");
      const bool especie = campo("ESPECIE")->AsString() != gravado("ESPECIE");
      const bool serie = campo("SERIE")->AsString() != gravado("SERIE");
      // With situation 'A' the number is locked while species, series, company and supplier equal
      // the stored ones. Changing 1200 to 1201 alone is refused here; if the series changes as
      // well, the decision falls to the next test.
      const bool mesmos = !especie && !serie && campo("CODIGO_EMPRESA")->AsString() == gravado("CODIGO_EMPRESA") &&
                          campo("CODIGO_FORNECEDOR")->AsString() == gravado("CODIGO_FORNECEDOR");
      if (numero && gravado("SITUACAO") == QLatin1String("A") && mesmos) {
        MessageDlg(QStringLiteral("Esta nota já foi transmitida, impossível alterar sua numeração!"), mtError, mbOK);
        FocaNoCabecalho(d ? d->DBEdit4 : nullptr, false);
        Abort();
      }
      // This test ignores the situation and looks at the category: one that prints return notes
      // locks number, species and series alike. An invoice without a category reads as 0 and
      // passes.
      if ((numero || especie || serie) && q->FieldByName(QStringLiteral("IMPRIME_NOTA_DEVOLUCAO"))->AsInteger() == 1) {
        MessageDlg(QStringLiteral("Não é permitido alterar série, espécie ou numeração de notas quando Categoria Imprime "
                                  "Nota Devolução! Pois notas com esta opção são transmitidas!"),
                   mtError, mbOK);
        FocaNoCabecalho(d ? d->DBEdit4 : nullptr, false);
        Abort();
      }
    }
  }

  // 3. partner codes from their tax ids
  if (!Vazio(campo("CGC_FORNECEDOR"))) {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6773*/ CODIGO_FORNECEDOR FROM TAVRO_MAT.FORNECEDOR WHERE CGC = :CGC"));
    q->ParamByName(QStringLiteral("CGC")).SetAsString(campo("CGC_FORNECEDOR")->AsString());
    q->Open();
    // The tax id rules over a typed code: a match replaces it, and an id that finds no supplier
    // sets it to 0.
    campo("CODIGO_FORNECEDOR")->SetAsInteger(q->IsEmpty() ? 0 : q->Fields()[0]->AsInteger());
  }
  if (!campo("CGC_CLIENTE")->IsNull()) {
    auto q = Consulta(QStringLiteral("SELECT /*PRG# 6773*/ CODIGO_CLIENTE FROM TAVRO_FIN.CLIENTE WHERE CGC = :CGC"));
    q->ParamByName(QStringLiteral("CGC")).SetAsString(campo("CGC_CLIENTE")->AsString());
    q->Open();
    // A 0 for an unknown customer does not reach the table as such, since the update statement
    // decodes it to NULL.
    campo("CODIGO_CLIENTE")->SetAsInteger(q->IsEmpty() ? 0 : q->Fields()[0]->AsInteger());
  }

  // 4. purchase orders issued after the invoice
  if (Mudou(campo("DATA_EMISSAO")) && d && d->validar_emissao_compra()) {
    // Runs only when the emission date was changed and the editor asks for the check. The
    // comparison uses the new date from the record, not the stored one, and a single later order
    // is enough to refuse.
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6773*/ 1 FROM TAVRO_MAT.V_ORDEM_COMPRA_ENTREGUE O\n"
        " WHERE O.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND O.DATA_EMISSAO > :DATA_EMISSAO"));
    q->ParamByName(QStringLiteral("NOTA")).SetValue(n.FieldByName(chave)->Value());
    q->ParamByName(QStringLiteral("DATA_EMISSAO")).SetAsDateTime(campo("DATA_EMISSAO")->AsDateTime());
    q->Open();
    if (!q->IsEmpty()) Erro(QStringLiteral("ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !"));
  }

  // 5. emission after entry
  if (!campo("DATA_ENTRADA")->IsNull() && !campo("DATA_EMISSAO")->IsNull() &&
      campo("DATA_ENTRADA")->AsDateTime() < campo("DATA_EMISSAO")->AsDateTime())
    Erro(QStringLiteral("ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!"));

  // 6. a return invoice issued before the returned order was billed
  {
    // Finds the returned orders of this invoice by two roads: from the return report itself or,
    // where that names no order, from its items. Each order comes with its earliest billing date.
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6773*/ P.NUMERO_PEDIDO, MIN(P.DATA_FATURAMENTO) DATA_FATURAMENTO\n"
        "  FROM TAVRO_VEN.PEDIDO P\n"
        " WHERE P.SEQUENCIAL_PEDIDO IN (SELECT B.SEQUENCIAL_PEDIDO FROM TAVRO_VEN.BOLETIM_OCORRENCIA_DEV B\n"
        "                                WHERE B.SEQUENCIAL_NOTA_ENTRADA = :NOTA\n"
        "                               UNION\n"
        "                               SELECT BI.SEQUENCIAL_PEDIDO\n"
        "                                 FROM TAVRO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI\n"
        "                                 JOIN TAVRO_VEN.BOLETIM_OCORRENCIA_DEV B ON B.ID_BOLETIM_OCORRENCIA = BI.ID_BOLETIM_OCORRENCIA\n"
        "                                WHERE B.SEQUENCIAL_NOTA_ENTRADA = :NOTA\n"
        "                                  AND B.SEQUENCIAL_PEDIDO IS NULL)\n"
        " GROUP BY P.NUMERO_PEDIDO"));
    q->ParamByName(QStringLiteral("NOTA")).SetValue(n.FieldByName(chave)->Value());
    q->Open();
    if (!q->IsEmpty()) {
      TField* faturamento = q->FieldByName(QStringLiteral("DATA_FATURAMENTO"));
      // A missing date on either side passes. An order billed on 10 March refuses a return emitted
      // on 9 March; equal dates are accepted.
      if (!faturamento->IsNull() && !campo("DATA_EMISSAO")->IsNull() &&
          faturamento->AsDateTime() > campo("DATA_EMISSAO")->AsDateTime())
        Erro(QStringLiteral("ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data faturamento do "
                            "pedido devolvido! Pedido: ") +
             q->FieldByName(QStringLiteral("NUMERO_PEDIDO"))->AsString() + QStringLiteral(" Data Faturamento: ") +
             faturamento->AsString());
    }
  }

  // 7. cost object and commitment under the unified chart of accounts
  if (d && d->plano_contas_unificado == 1) {
    TField* empenho = campo("CODIGO_EMPENHO");
    TField* objeto = campo("CODIGO_OBJETO_CUSTO");
    // This call has to come first: the lines below read the account from the editor's
    // Q_ContaContabil. A blank commitment is looked up as 0.
    d->verifica_conta_contabil(StrToFloatDef(empenho->AsString(), 0));
    TQuery* conta = d->Q_ContaContabil;
    // Without an account row the lambda gives null, which inteiro turns into 0, so a missing
    // account behaves like one with neither cost object nor cost centre.
    const auto daConta = [conta](const char* nome) {
      return conta->IsEmpty() ? Variant(Null()) : conta->FieldByName(QString::fromLatin1(nome))->Value();
    };
    const auto inteiro = [](const Variant& v) { return VarIsNull(v) ? 0 : StrToIntDef(VarToStr(v), 0); };
    if (inteiro(daConta("POSSUI_OBJETO_CUSTO")) >= 1) {
      // The cost object must be active and linked to this account. A blank one is looked up as
      // code 0, so it passes only if such a link exists.
      auto q = Consulta(QStringLiteral(
          "SELECT /*PRG# 6773*/ 1 FROM TAVRO_GER.OBJETO_CUSTO O, TAVRO_FIS.CONTA_CONTABIL_OBJETO_CUSTO C\n"
          " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND O.ATIVO = 1\n"
          "   AND C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
          "   AND C.CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL"));
      q->ParamByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetAsFloat(StrToFloatDef(objeto->AsString(), 0));
      q->ParamByName(QStringLiteral("CODIGO_CONTA_CONTABIL")).SetValue(daConta("CODIGO_CONTA_CONTABIL"));
      q->Open();
      if (q->IsEmpty()) Erro(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "));
    }
    // An account without cost centres cannot carry a cost object, so the field is emptied in the
    // record instead of refusing the post. This also happens when no account was found.
    if (inteiro(daConta("POSSUI_CENTRO_CUSTO")) == 0 && !objeto->IsNull()) objeto->Clear();
    if (!Vazio(empenho)) {
      // The commitment must be active, of financial type 1 and match an account that has no child
      // accounts. That account may belong to the invoice's company or to a company that FILIAL
      // ties to it as a branch.
      auto q = Consulta(QStringLiteral(
          "SELECT /*PRG# 6773*/ 1 FROM TAVRO_GER.EMPENHO E, TAVRO_FIS.CONTA_CONTABIL CC\n"
          " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND E.CODIGO_EMPENHO = CC.CONTA\n"
          "   AND (CC.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
          "        OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM TAVRO_FIS.FILIAL F\n"
          "                                  WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))\n"
          "   AND TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n"
          "   AND E.CODIGO_EMPENHO = :CODIGO_EMPENHO"));
      q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(campo("CODIGO_EMPRESA")->Value());
      q->ParamByName(QStringLiteral("CODIGO_EMPENHO")).SetAsFloat(StrToFloatDef(empenho->AsString(), 0));
      q->Open();
      if (q->IsEmpty())
        Erro(QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É "
                            "necessário configurá-la no cadastro de Plano de Contas! "));
    }
  }

  // 8. category change across the print and asset flags
  TField* categoria = campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  if (Mudou(categoria)) {
    // Returns the print flag and the asset flag of a category. A category that is null or not
    // found counts as 0 for both, so old and new value can be compared without special cases.
    const auto flags = [](const Variant& cat) {
      auto q = Consulta(QStringLiteral(
          "SELECT /*PRG# 6773*/ IMPRIME_NOTA_DEVOLUCAO, CONTROLE_PATRIMONIAL FROM TAVRO_MAT.CATEGORIA_NOTA_ENTRADA\n"
          " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"));
      q->ParamByName(QStringLiteral("CATEGORIA")).SetValue(cat);
      q->Open();
      const auto flag = [&q](int i) { return q->IsEmpty() ? 0 : q->Fields()[i]->AsInteger(); };
      return std::pair{flag(0), flag(1)};
    };
    const auto [imprimeNova, patrimonioNova] = flags(categoria->Value());
    const auto [imprimeAntiga, patrimonioAntiga] = flags(categoria->OldValue());
    const QString antiga = VarToStr(categoria->OldValue());
    const QString nova = categoria->AsString();
    const QString inicio = QStringLiteral("Não é possível alterar a categoria ") + antiga;
    // Category changes are allowed only between categories with equal flags. From one with print 1
    // to one with print 0 is refused here; if both print and differ in the asset flag, the next
    // test refuses.
    if (imprimeNova != imprimeAntiga)
      Erro(imprimeNova == 0 ? inicio + QStringLiteral(" que imprime nota, para a ") + nova + QStringLiteral(" que não imprime!")
                            : inicio + QStringLiteral(" que não imprime nota, para a ") + nova + QStringLiteral(" que imprime!"));
    if (patrimonioNova != patrimonioAntiga)
      Erro(patrimonioNova == 0
               ? inicio + QStringLiteral(" que Gera Patrimonio/Bem, para a ") + nova + QStringLiteral(" que Não Gera Patrimonio/Bem!")
               : inicio + QStringLiteral(" que Não Gera Patrimonio/Bem, para a ") + nova + QStringLiteral(" que Gera Patrimonio/Bem!"));
  }

  // 9. access key of an electronic document
  if (d && d->DBEdit_ChaveAcessoNFe->Enabled()) {
    // The enabled state of the edit decides whether a key is required, so code that enables or
    // disables it also switches this whole step on or off.
    TField* chaveAcesso = campo("CHAVE_ACESSO_NFE");
    if (Vazio(chaveAcesso)) {
      Aviso(QStringLiteral("Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!"));
      FocaNoCabecalho(d->DBEdit_ChaveAcessoNFe, true);
      Abort();
    }
    int serie = 0;
    if (!TryStrToInt(campo("SERIE")->AsString(), serie)) {
      Aviso(QStringLiteral("Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!"));
      FocaNoCabecalho(d->DBEdit44, true);
    }
    const QString uf = campo("UF_CLIENTE_FORNECEDOR")->AsString();
    // The state comes from the partner's registration and is turned into the code of its tax
    // authority, which the check of the key needs below.
    auto q = Consulta(QStringLiteral("SELECT /*PRG #1754*/ CODIGO_ORGAO_SEFAZ FROM TAVRO_MAT.ESTADO WHERE UF = :uf"));
    q->ParamByName(QStringLiteral("uf")).SetAsString(uf);
    q->Open();
    if (q->IsEmpty()) {
      Aviso(QStringLiteral("Estado (") + uf +
            QStringLiteral(") Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado, Por Favor Verifique o Cadastro!"));
      Abort();
    }
    // A null code and a 0 are treated alike: both mean that the state has none registered, and the
    // post stops.
    const int orgao = q->Fields()[0]->IsNull() ? 0 : q->Fields()[0]->AsInteger();
    if (orgao == 0) {
      Aviso(QStringLiteral("É Necessário informar o Código do Orgão Sefaz para o Estado ") + uf +
            QStringLiteral(", Essa Código deve ser informado no Cadastro de estado!"));
      Abort();
    }
    // Passes the state code, tax id, date, model, series and number along with the key. An empty
    // answer lets the post go on; any text is shown as it is and stops it.
    const QString mensagem = ValidaChaveAcesso(
        chaveAcesso->AsString(), orgao, campo("CGC_FORNECEDOR")->AsString(), campo("DATA_EMISSAO")->AsDateTime(),
        StrToIntDef(campo("CODIGO_MODELO_DOCUMENTO")->AsString(), 0), StrToIntDef(campo("SERIE")->AsString(), 0),
        StrToIntDef(campo("NOTA_ENTRADA")->AsString(), 0), QString());
    if (!mensagem.isEmpty()) {
      Aviso(mensagem);
      FocaNoCabecalho(d->DBEdit_ChaveAcessoNFe, true);
      Abort();
    }
  }
}

void TF_NotasEntrada::Q_Nota_EntradaAfterPost(TDataSet* DataSet) {
  const Variant chave = DataSet->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value();
  // A record with no key gives the procedure nothing to work on.
  if (VarIsNull(chave) || chave.AsFloat() == 0) return;
  auto q = Consulta(QStringLiteral("BEGIN /*PRG# 6773*/ TAVRO_MAT.ATUALIZA_NOTA_ENTRADA(:SEQUENCIAL_NOTA); END;"));
  q->ParamByName(QStringLiteral("SEQUENCIAL_NOTA")).SetValue(chave);
  q->ExecSQL();
}

// Writes the notes to the invoice, since the update object of Q_Observacoes holds statements
// without effect. Each of the two fields goes out in its own block, and only if it changed.
void TF_NotasEntrada::Q_ObservacoesAfterPost(TDataSet* DataSet) {
  const Variant nota = DataSet->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value();
  // The column and parameter names are put into the text from the literals in the two calls below;
  // the note itself is always bound as a parameter.
  const auto grava = [&](const char* nomeCampo, const char* coluna, const char* parametro) {
    TField* f = DataSet->FieldByName(QString::fromLatin1(nomeCampo));
    // With cached updates the old value is still the one read from the database after the Post,
    // which is why the change can be seen here.
    if (!Mudou(f)) return;
    // Commits every pending change of the connection, as the suite's screens do.
    auto q = Consulta(QStringLiteral("BEGIN /*PRG# 6773*/\n  UPDATE TAVRO_MAT.NOTA_ENTRADA SET %1 = :%2\n"
                                     "   WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA_ENTRADA;\n  COMMIT;\nEND;")
                          .arg(QString::fromLatin1(coluna), QString::fromLatin1(parametro)));
    // Notes are stored up to 500 characters: from a text of 620, the last 120 are dropped.
    q->ParamByName(QString::fromLatin1(parametro)).SetAsString(f->AsString().left(500));
    q->ParamByName(QStringLiteral("NOTA_ENTRADA")).SetValue(nota);
    q->ExecSQL();
  };
  grava("OBSERVACOES", "OBSERVACOES", "OBS");
  grava("OBSERVACOES_ADICIONAIS", "OBSERVACOES_ADICIONAIS", "OBS_ADC");
}

// ---------------------------------------------------------------- buttons

void TF_NotasEntrada::B_ExcluiClick(TObject* Sender) {
  // MainTable is what the base class is given to work on, so the main query is first brought to
  // the row current in the list.
  LocalizaSelecionada();
  TF_EntryGrid2::B_ExcluiClick(Sender);
}

void TF_NotasEntrada::B_FiltroClick(TObject* Sender) {
  TF_EntryGrid2::B_FiltroClick(Sender);
  qryGrid->Close();
  qryGrid->SQL() = Q_Nota_Entrada->SQL();
  qryGrid->Open();
}

void TF_NotasEntrada::B_PrintClick(TObject* Sender) {
  LocalizaSelecionada();
  TF_EntryGrid2::B_PrintClick(Sender);
}

void TF_NotasEntrada::BtneDocClick(TObject*) {
  // Without a row in the list there is no invoice the user chose.
  if (!LocalizaSelecionada()) return;
  // A row without an electronic document ends here with a notice, as the manager is opened by that
  // document's id.
  if (Q_Nota_Entrada->IsEmpty() || Q_Nota_Entrada->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->IsNull()) {
    MessageDlg(QStringLiteral("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!"), mtInformation, mbOK);
    Abort();
  }
  const TBookmark marca = Q_Nota_Entrada->Bookmark();
  // The destructor reopens the main query when the handler ends, also when the manager raises an
  // error. Changes made there are thus read in, and the mark brings back the invoice if it is
  // still valid. It must be declared before the manager is called.
  struct Rele {
    TQuery* q;
    TBookmark marca;
    ~Rele() {
      q->Close();
      q->Open();
      if (q->BookmarkValid(marca)) q->GotoBookmark(marca);
    }
  } rele{Q_Nota_Entrada, marca};
  IImplementsEdoc* gerenciador = CriarGerenciadorEdoc(0, EmpresaDoFiltro());
  // Dropping the interface frees nothing: each manager decides its own life (the application owns it).
  gerenciador->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
  gerenciador->gerenciarNFe(Q_Nota_Entrada->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger());
}

void TF_NotasEntrada::btnCartaCorrecaoClick(TObject*) {
  // Letters are written for the invoice the user chose in the list, never for one it does not show.
  if (!LocalizaSelecionada()) return;
  short qtde = 0;
  {
    // The inner block destroys the list window before the invoice itself is edited below.
    std::unique_ptr<TF_CartaCorrecaoEletronica> lista;
    // Messenger "M" uses the plain letter window and the others get the one built by
    // CriarListaCCeComponentes. Both are handled through the same base type, so the call that
    // follows does not depend on the choice.
    if (ObterMensageiro(EmpresaDoFiltro()) != QLatin1String("M")) lista = CriarListaCCeComponentes(Application);
    else lista = std::make_unique<TF_CartaCorrecaoEletronica>(Application);
    // An NF-e that is not authorised ends here, silently, after the list's warning.
    lista->gerenciarCCE(MainTable->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger(), qtde);
  }
  try {
    // Storing the count is an ordinary post, so it passes the checks of Q_Nota_EntradaBeforePost
    // and may be refused for reasons unrelated to letters. The refusal arrives here as an EAbort
    // and, like other errors, ends in one warning.
    MainTable->Edit();
    MainTable->FieldByName(QStringLiteral("CCE"))->SetAsInteger(qtde);
    MainTable->Post();
  } catch (const Exception& e) {
    // A check that refused the post silently has told the user why already: its line stays empty.
    const QString motivo = dynamic_cast<const EAbort*>(&e) ? QString() : e.Message();
    Application->MessageBox(QStringLiteral("Problemas ao atualizar a quantidade de CCe´s!\r") + motivo,
                            QStringLiteral("Atenção"), MB_OK | MB_ICONWARNING);
  }
}

void TF_NotasEntrada::btnEventosClick(TObject*) {
  if (!LocalizaSelecionada()) return;
  // A positive EMITENTE marks an invoice that is not of the company's own emission. A null reads
  // as 0 and goes on.
  if (Q_Nota_Entrada->FieldByName(QStringLiteral("EMITENTE"))->AsInteger() > 0) {
    Aviso(QStringLiteral("Atenção! somente é possível visualizar eventos de NF-e com emissão própria."));
    Abort();
  }
  TF_Consultar_Eventos_NFe::Abrir(Q_Nota_Entrada->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
}

void TF_NotasEntrada::btnHistoricoClick(TObject*) {
  const bool mostra = qryGrid->Active() && !qryGrid->IsEmpty() && LinhaVisivel();
  // Without a visible row the key 0 is looked up, so the user gets the notice about missing
  // history instead of a window for an invoice not shown.
  const Variant nota = mostra ? qryGrid->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value() : Variant(0);
  if (PossuiHistorico(nota)) {
    LocalizaSelecionada();
    // Deletes the window when the block ends, even if ShowModal raises; otherwise the application
    // would keep it until the program closes.
    struct Libera {
      TF_HistoricoAlteracaoNFEntrada* f;
      ~Libera() { delete f; }
    } historico{new TF_HistoricoAlteracaoNFEntrada(Application)};
    // The key must be in place before ShowModal, because showing the window opens its query.
    historico.f->SetSequencialNota(nota.AsFloat());
    historico.f->ShowModal();
  } else {
    MessageDlg(QStringLiteral("Este documento não possui histórico de alteração para ser exibido."), mtInformation, mbOK);
  }
}

bool TF_NotasEntrada::PossuiHistorico(const Variant& SequencialNota) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6773*/ COUNT(*) QTDE FROM TAVRO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial"));
  q->ParamByName(QStringLiteral("sequencial")).SetValue(SequencialNota);
  q->Open();
  // A COUNT without grouping returns one row even when nothing matches, so no test for an empty
  // result is needed.
  return q->FieldByName(QStringLiteral("QTDE"))->AsInteger() != 0;
}

void TF_NotasEntrada::btnExportarClick(TObject*) { ExportarSelecionadas(false); }
void TF_NotasEntrada::btnVisualizarClick(TObject*) { ExportarSelecionadas(true); }

// Collects the document ids of the ticked, visible rows in clause list 25 and then opens the
// viewer or the export window. It is all or nothing: with three ticked and one lacking its XML,
// the list is emptied and none goes out.
void TF_NotasEntrada::ExportarSelecionadas(bool Visualizar) {
  // The count is 0 for a closed or empty list as well, so past this test the query is open and has
  // at least one row to walk through.
  const int selecionadas = ContarSelecionadas();
  if (selecionadas == 0) {
    Aviso(QStringLiteral("Selecione ao menos uma nota para continuar."));
    Abort();
  }
  // Ids left by an earlier export would otherwise go out with this one.
  LimpaClausulaIn(25);
  bool semXml = false;
  // The walk moves the cursor, so the row is noted and restored. The controls are switched off
  // meanwhile to keep the grid from following each step.
  const int volta = qryGrid->RecNo();
  qryGrid->DisableControls();
  qryGrid->First();
  while (!qryGrid->Eof()) {
    if (LinhaVisivel() && qryGrid->FieldByName(QStringLiteral("SELECAO"))->AsString() == QLatin1String("1")) {
      // A row without an electronic document gives id 0 and, when no document has that id, is
      // treated as lacking its XML.
      const int id = StrToIntDef(qryGrid->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsString(), 0);
      auto q = Consulta(
          QStringLiteral("SELECT /*PRG# 6773*/ ARQUIVO_NFE FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"));
      q->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
      q->Open();
      const bool temXml = !q->IsEmpty() && !q->Fields()[0]->AsString().isEmpty();
      if (temXml) InsereClausulaIn(25, id);
      else semXml = true;
    }
    qryGrid->Next();
  }
  if (volta > 0) qryGrid->SetRecNo(volta);
  qryGrid->EnableControls();
  if (semXml) {
    Aviso(QStringLiteral("Existe(m) Nota(s) selecionada(s) sem arquivo XML, por favor verifique."));
    // The ids gathered before the gap was noticed are removed, so they cannot turn up in a later
    // use of the list.
    LimpaClausulaIn(25);
    Abort();
  }
  Q_ParametrosNFe->Close();
  Q_ParametrosNFe->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(EmpresaDoFiltro());
  Q_ParametrosNFe->Open();
  const QString modelo = Q_ParametrosNFe->FieldByName(QStringLiteral("ARQUIVO_RTM"))->AsString();
  if (Visualizar) {
    // Only the count travels in the call; the ids themselves wait in clause list 25.
    ExportarDocumentosNFe(0, 1, EmpresaDoFiltro(), selecionadas, ObterDiretorioTemporario(), modelo);
  } else {
    // The window lives on the stack and has no owner, so it is destroyed once, on return.
    TF_ExportarDocumentos exportar(nullptr);
    exportar.pCarregarParametros(selecionadas, EmpresaDoFiltro(), modelo);
  }
}

// ---------------------------------------------------------------- selection and filters

// The filter row hides rows in the grid only: selection, counting and export stay on what is shown.
bool TF_NotasEntrada::LinhaVisivel() const {
  // The answer is about the row the cursor stands on, so a caller has to move there first. Without
  // a grid, rows count as visible.
  return !gridNotas || gridNotas->RowShown(qryGrid->RecNo());
}

// Walks the list and puts the cursor back where it was. A closed or empty query gives 0 without
// being touched.
int TF_NotasEntrada::ContarSelecionadas() {
  if (!qryGrid->Active() || qryGrid->IsEmpty()) return 0;
  const int volta = qryGrid->RecNo();
  int n = 0;
  qryGrid->DisableControls();
  qryGrid->First();
  while (!qryGrid->Eof()) {
    // A ticked row hidden by the filter row is left out: five ticks with two of them hidden give
    // 3. The export applies the same condition, so its count and its ids agree.
    if (LinhaVisivel() && qryGrid->FieldByName(QStringLiteral("SELECAO"))->AsString() == QLatin1String("1")) ++n;
    qryGrid->Next();
  }
  qryGrid->SetRecNo(volta);
  qryGrid->EnableControls();
  return n;
}

void TF_NotasEntrada::InverterSelecao() { MarcarSelecao(2); }

// Mode 1 ticks, 0 clears and 2 inverts. Hidden rows keep the tick they have, whichever mode is
// used, and the cursor returns to its row by bookmark.
void TF_NotasEntrada::MarcarSelecao(int Modo) {
  if (!qryGrid->Active()) return;
  const bool vazio = qryGrid->IsEmpty();
  const TBookmark marca = vazio ? TBookmark{} : qryGrid->Bookmark();
  if (!vazio) {
    qryGrid->DisableControls();
    qryGrid->First();
    while (!qryGrid->Eof()) {
      TField* s = qryGrid->FieldByName(QStringLiteral("SELECAO"));
      const int atual = s->AsInteger();
      // Inverting works by subtraction: 1 - 0 gives 1 and 1 - 1 gives 0. A null tick reads as 0
      // and so becomes 1.
      const int novo = Modo == 2 ? 1 - atual : Modo;
      // Rows that already hold the wanted value are not edited, which spares a needless change in
      // the cache.
      if (novo != atual && LinhaVisivel()) {
        qryGrid->Edit();
        s->SetAsInteger(novo);
        qryGrid->Post();
      }
      qryGrid->Next();
    }
    qryGrid->First();
    qryGrid->EnableControls();
  }
  if (!vazio && qryGrid->BookmarkValid(marca)) qryGrid->GotoBookmark(marca);
}

void TF_NotasEntrada::btnSelecionarTodosClick(TObject*) { MarcarSelecao(1); }
void TF_NotasEntrada::btnDesmarcarTodosClick(TObject*) { MarcarSelecao(0); }
void TF_NotasEntrada::btnInverterSelecaoClick(TObject*) { MarcarSelecao(2); }

void TF_NotasEntrada::AtivarFiltrosDinamicos(bool Ativa) {
  // OrdenaPelaColuna reads this flag too, so a click on a title sorts only while the filters are
  // on. It is kept even when there is no grid yet.
  filtrosDinamicos_ = Ativa;
  if (!gridNotas) return;
  // Filtering and sorting in the view need every row; otherwise rows are read as they are shown.
  gridNotas->SetGridMode(!Ativa);
  for (int i = 0; i < gridNotas->Columns()->Count(); ++i) {
    TColumn* c = gridNotas->Columns()->Items(i);
    c->SetFiltering(Ativa);
    c->SetSorting(Ativa);
  }
  // Each column gets its filter box; switching off clears them.
  gridNotas->SetShowFilterRow(Ativa);
}

void TF_NotasEntrada::AtivarFiltros1Click(TObject*) {
  if (qryGrid->Active()) {
    qryGrid->First();
    // Going to the last row makes the query fetch the rest of its rows, which filtering and
    // sorting in the grid need. It also leaves the cursor at the end of the list.
    qryGrid->Last();
  }
  AtivarFiltrosDinamicos(true);
}

void TF_NotasEntrada::DesativarFiltrosDinmicos1Click(TObject*) {
  if (qryGrid->Active()) {
    qryGrid->First();
    qryGrid->Last();
  }
  AtivarFiltrosDinamicos(false);
}

void TF_NotasEntrada::OrdenaPelaColuna(TColumn* Column) {
  // With the filters off, or nothing opened yet, a click on a title does nothing.
  if (!filtrosDinamicos_ || !qryGrid->Active()) return;
  // The sorted view shows the same rows: ticks and the current row stay with their invoices.
  const QString chave = QStringLiteral("SEQUENCIAL_NOTA_ENTRADA");
  // The current row is remembered by its key, since its position changes with the new order. An
  // empty list gives an empty text, which leads to no search later.
  const QString atual = qryGrid->IsEmpty() ? QString() : qryGrid->FieldByName(chave)->AsString();
  // Ticks exist only in the cache of qryGrid and would not survive a reopening for the new order,
  // so the keys of the ticked invoices are kept aside. Unlike counting and exporting, this takes
  // in rows hidden by the filter row, and their ticks come back too.
  std::set<QString> marcadas;
  qryGrid->DisableControls();
  for (qryGrid->First(); !qryGrid->Eof(); qryGrid->Next())
    if (qryGrid->FieldByName(QStringLiteral("SELECAO"))->AsString() == QLatin1String("1"))
      marcadas.insert(qryGrid->FieldByName(chave)->AsString());
  qryGrid->EnableControls();
  CliqueTituloGrid(gridNotas, Column);
  if (marcadas.empty()) {
    // With no ticks to restore, finding the invoice by key is enough and the second walk is
    // spared.
    if (!atual.isEmpty()) qryGrid->Locate(chave, atual);
    return;
  }
  qryGrid->DisableControls();
  // Stays empty when the current invoice does not turn up in the sorted rows; the cursor then goes
  // to the first row.
  std::optional<TBookmark> volta;
  for (qryGrid->First(); !qryGrid->Eof(); qryGrid->Next()) {
    const QString nota = qryGrid->FieldByName(chave)->AsString();
    // The mark is taken during the same walk that sets the ticks again, so no separate search is
    // needed afterwards.
    if (nota == atual) volta = qryGrid->Bookmark();
    if (!marcadas.count(nota)) continue;
    qryGrid->Edit();
    qryGrid->FieldByName(QStringLiteral("SELECAO"))->SetAsInteger(1);
    qryGrid->Post();
  }
  if (volta) qryGrid->GotoBookmark(*volta);
  else qryGrid->First();
  qryGrid->EnableControls();
}

void TF_NotasEntrada::CorDaCelula(TColumn*, bool Selected, TCellLook& Look) {
  // The row takes the colour of the matching check box, which FormShow loaded from the stored
  // procedure, so the boxes serve as the legend. The texts are compared exactly; a situation
  // outside the four keeps the grid's own look.
  const QString situacao = qryGrid->FieldByName(QStringLiteral("DESC_SITUACAO"))->AsString();
  if (situacao == QLatin1String("Fechada") || situacao == QLatin1String("Autorizada"))
    Look.FontColor = CkbFechadas->Font()->Color();
  else if (situacao == QLatin1String("Cancelada"))
    Look.FontColor = CkbCanceladas->Font()->Color();
  else if (situacao == QLatin1String("Denegada"))
    Look.FontColor = CkbDenegadas->Font()->Color();
  // Comes last so that the selection overrides the colour of the situation. TColor keeps blue in
  // the high byte, so 0x6A240A is red 10, green 36, blue 106, a dark blue behind white text.
  if (Selected) {
    Look.FontColor = clWhite;
    Look.Background = TColor(0x6A240A);
  }
}
