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

TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe = nullptr;

namespace {

std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// A refused value: the box, then a silent end; the abort of the exit keeps the focus in the
// field (moving it from inside the exit would run the same exit again).
void Recusa(const QString& texto, TMsgDlgType tipo, TWinControl*) {
  MessageDlg(texto, tipo, mbOK);
  Abort();
}

template <class T>
T* Cria(TComponent* dono, TWinControl* pai, const char* nome, int left, int top, int width, int height) {
  auto* c = new T(dono);
  c->SetName(QString::fromLatin1(nome));
  c->SetParent(pai);
  c->SetBounds(left, top, width, height);
  return c;
}

struct Coluna {
  const char* campo;
  const char* titulo;
  int largura;
};

// The grid's columns with their titles and widths wide enough for names and values.
void Colunas(TDBGrid* grade, std::initializer_list<Coluna> colunas) {
  for (const Coluna& c : colunas) {
    TColumn* coluna = grade->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(c.campo));
    coluna->Title()->SetCaption(QString::fromUtf8(c.titulo));
    coluna->SetWidth(c.largura);
  }
}

TLabel* Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int left, int top) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetBounds(left, top, 120, 14);
  l->SetAutoSize(true);  // as wide as its caption: nothing cut, nothing covered
  return l;
}

bool Vazio(const TField* f) { return !f || f->IsNull() || f->AsString().trimmed().isEmpty(); }

const QString kCategoriaPermitida = QStringLiteral(
    " AND t.ATIVA = 1 AND ((T.UTILIZA_PERMISSAO_USUARIO = 0) OR (T.UTILIZA_PERMISSAO_USUARIO = 1 AND EXISTS "
    "(SELECT 1 FROM TAVRO_MAT.CATEGORIA_ENTRADA_USUARIO Z WHERE Z.SEQUENCIAL_CATEGORIA_ENTRADA = "
    "T.SEQUENCIAL_CATEGORIA_ENTRADA AND Z.USUARIO = USER)))");

}  // namespace

TF_NotasEntradaDetalhe::TF_NotasEntradaDetalhe(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalhe"));
  SetCaption(QStringLiteral("Detalhes Nota Entrada"));
  SetBounds(0, 0, 900, 700);
  SetPosition(poScreenCenter);

  PanelTopo = Cria<TPanel>(this, this, "PanelTopo", 0, 0, 900, 176);
  PanelTopo->SetAlign(alTop);
  LabelFornecedor = Rotulo(this, PanelTopo, QStringLiteral("Fornecedor"), 8, 6);
  DBEdit1 = Cria<TDBEdit>(this, PanelTopo, "DBEdit1", 8, 22, 140, 21);
  b_fornecedor = Cria<TSpeedButton>(this, PanelTopo, "b_fornecedor", 150, 22, 23, 21);
  DBTextParceiro = Cria<TDBText>(this, PanelTopo, "DBTextParceiro", 178, 25, 300, 17);
  DBTextParceiro->SetWidth(300);
  Rotulo(this, PanelTopo, QStringLiteral("Empresa"), 8, 46);
  DBEdit5 = Cria<TDBEdit>(this, PanelTopo, "DBEdit5", 8, 62, 60, 21);
  b_empresa = Cria<TSpeedButton>(this, PanelTopo, "b_empresa", 70, 62, 23, 21);
  DBTextEmpresa = Cria<TDBText>(this, PanelTopo, "DBTextEmpresa", 98, 65, 300, 17);
  Rotulo(this, PanelTopo, QStringLiteral("Categoria"), 8, 86);
  DBEdit28 = Cria<TDBEdit>(this, PanelTopo, "DBEdit28", 8, 102, 60, 21);
  b_categoria = Cria<TSpeedButton>(this, PanelTopo, "b_categoria", 70, 102, 23, 21);
  DBTextCategoria = Cria<TDBText>(this, PanelTopo, "DBTextCategoria", 98, 105, 300, 17);
  // The number row: the document and complement edits trade places by configuration.
  Rotulo(this, PanelTopo, QStringLiteral("Nota"), 8, 130);
  DBEdit4 = Cria<TDBEdit>(this, PanelTopo, "DBEdit4", 8, 146, 150, 21);
  DBEdit25 = Cria<TDBEdit>(this, PanelTopo, "DBEdit25", 240, 146, 22, 21);
  LabelA = Rotulo(this, PanelTopo, QStringLiteral("a"), 265, 149);
  LabelA->SetWidth(10);
  DBEdit30 = Cria<TDBEdit>(this, PanelTopo, "DBEdit30", 331, 146, 60, 21);
  Rotulo(this, PanelTopo, QStringLiteral("Propriedade Rural"), 490, 6);
  DBEdit32 = Cria<TDBEdit>(this, PanelTopo, "DBEdit32", 490, 22, 80, 21);
  SpeedButton5 = Cria<TSpeedButton>(this, PanelTopo, "SpeedButton5", 572, 22, 23, 21);
  SpeedButton5->SetHint(QStringLiteral("Consulta Propriedade Rural"));
  DBTextPropriedade = Cria<TDBText>(this, PanelTopo, "DBTextPropriedade", 600, 25, 110, 17);
  GrSituacao = Cria<TGroupBox>(this, PanelTopo, "GrSituacao", 720, 4, 170, 80);
  GrSituacao->SetCaption(QStringLiteral("Situação"));
  DBTextSituacao = Cria<TDBText>(this, GrSituacao, "DBTextSituacao", 8, 18, 150, 17);
  Rotulo(this, GrSituacao, QStringLiteral("Senha"), 8, 40);
  DBTextSenha = Cria<TDBText>(this, GrSituacao, "DBTextSenha", 50, 40, 100, 17);
  Rotulo(this, PanelTopo, QStringLiteral("Chave de acesso NFe"), 490, 86)->SetWidth(200);
  // Wide enough for the whole mask of the key.
  DBEdit_ChaveAcessoNFe = Cria<TDBEdit>(this, PanelTopo, "DBEdit_ChaveAcessoNFe", 490, 102, 404, 21);
  DBEdit_ChaveAcessoNFe->SetEnabled(false);
  PnlControleTimbrado = Cria<TPanel>(this, PanelTopo, "PnlControleTimbrado", 490, 128, 404, 44);
  Rotulo(this, PnlControleTimbrado, QStringLiteral("Nº Timbrado"), 4, 2);
  DBETimbrado = Cria<TDBEdit>(this, PnlControleTimbrado, "DBETimbrado", 4, 18, 90, 21);
  DBETimbrado->SetReadOnly(true);
  Rotulo(this, PnlControleTimbrado, QStringLiteral("Validade"), 102, 2);
  DBTextValidade = Cria<TDBText>(this, PnlControleTimbrado, "DBTextValidade", 102, 21, 80, 17);
  Rotulo(this, PnlControleTimbrado, QStringLiteral("Forma Pagamento"), 190, 2);
  DBComboFormaPagamento = Cria<TDBComboBox>(this, PnlControleTimbrado, "DBComboFormaPagamento", 190, 18, 110, 21);
  DBComboFormaPagamento->Items()->Add(QStringLiteral("CONTADO"));
  DBComboFormaPagamento->Items()->Add(QStringLiteral("CREDITO"));

  PageControl1 = Cria<TPageControl>(this, this, "PageControl1", 0, 150, 900, 450);
  PageControl1->SetAlign(alClient);
  const auto aba = [this](const char* nome, const QString& titulo) {
    auto* t = new TTabSheet(this);
    t->SetName(QString::fromLatin1(nome));
    t->SetPageControl(PageControl1);
    t->SetCaption(titulo);
    return t;
  };
  const QString itens = QStringLiteral("Itens");
  TabSheet1 = aba("TabSheet1", QStringLiteral("Dados"));
  TabSheet2 = aba("TabSheet2", itens);
  TabSheet7 = aba("TabSheet7", itens);
  TabSheet8 = aba("TabSheet8", itens);
  TabSheet4 = aba("TabSheet4", itens);
  TabSheet10 = aba("TabSheet10", itens);
  TabSheet3 = aba("TabSheet3", QStringLiteral("Impostos"));
  TabSheet5 = aba("TabSheet5", QStringLiteral("Rateio de Frete"));
  TabSheet9 = aba("TabSheet9", QStringLiteral("Financeiro"));
  // The item tabs of the other kinds appear only when an invoice asks for them.
  for (TTabSheet* t : {TabSheet7, TabSheet8, TabSheet4, TabSheet10}) t->SetTabVisible(false);

  // Dados
  DBMemo1 = Cria<TDBMemo>(this, TabSheet1, "DBMemo1", 8, 8, 420, 60);
  DBMemo1->SetMaxLength(512);
  DBMemo1->OnKeyPress = [this](TObject* s, char16_t& k) { DBMemo1KeyPress(s, k); };
  GrComplemento = Cria<TGroupBox>(this, TabSheet1, "GrComplemento", 8, 72, 420, 210);
  GrComplemento->SetCaption(QStringLiteral("Complemento"));
  PnlTransportadora = Cria<TPanel>(this, GrComplemento, "PnlTransportadora", 4, 16, 412, 112);
  Rotulo(this, PnlTransportadora, QStringLiteral("Transportadora"), 4, 2);
  DBEdit52 = Cria<TDBEdit>(this, PnlTransportadora, "DBEdit52", 4, 16, 60, 21);
  SpeedButton10 = Cria<TSpeedButton>(this, PnlTransportadora, "SpeedButton10", 66, 16, 23, 21);
  DBTextTransportadora = Cria<TDBText>(this, PnlTransportadora, "DBTextTransportadora", 94, 19, 180, 17);
  LabelModalidadeFrete = Rotulo(this, PnlTransportadora, QStringLiteral("Modalidade Frete"), 278, 2);
  DBLookupComboBoxFrete = Cria<TDBLookupComboBox>(this, PnlTransportadora, "DBLookupComboBoxFrete", 278, 16, 130, 21);
  LabelModalidade = Rotulo(this, PnlTransportadora, QStringLiteral("Modalidade Transporte"), 4, 40);
  DBEdit17 = Cria<TDBEdit>(this, PnlTransportadora, "DBEdit17", 4, 54, 60, 21);
  b_modalidade = Cria<TSpeedButton>(this, PnlTransportadora, "b_modalidade", 66, 54, 23, 21);
  DBTextModalidade = Cria<TDBText>(this, PnlTransportadora, "DBTextModalidade", 94, 57, 160, 17);
  LabelPlaca = Rotulo(this, PnlTransportadora, QStringLiteral("Placa Veículo / UF"), 260, 40);
  DBEditPlaca = Cria<TDBEdit>(this, PnlTransportadora, "DBEditPlaca", 260, 54, 80, 21);
  DBEditUFPlaca = Cria<TDBEdit>(this, PnlTransportadora, "DBEditUFPlaca", 344, 54, 30, 21);
  Rotulo(this, PnlTransportadora, QStringLiteral("Origem / Destino"), 4, 76);
  DBEdit19 = Cria<TDBEdit>(this, PnlTransportadora, "DBEdit19", 4, 88, 50, 21);
  btnCidadeOrigem = Cria<TSpeedButton>(this, PnlTransportadora, "btnCidadeOrigem", 56, 88, 23, 21);
  DBTextCidadeOrigem = Cria<TDBText>(this, PnlTransportadora, "DBTextCidadeOrigem", 82, 91, 110, 17);
  DBEdit22 = Cria<TDBEdit>(this, PnlTransportadora, "DBEdit22", 200, 88, 50, 21);
  btnCidadeDestino = Cria<TSpeedButton>(this, PnlTransportadora, "btnCidadeDestino", 252, 88, 23, 21);
  DBTextCidadeDestino = Cria<TDBText>(this, PnlTransportadora, "DBTextCidadeDestino", 278, 91, 130, 17);
  PnlComplemento = Cria<TPanel>(this, GrComplemento, "PnlComplemento", 4, 128, 412, 67);
  LabelOrdemCompra = Rotulo(this, PnlComplemento, QStringLiteral("Ordem Compra"), 4, 2);
  DBEdit51 = Cria<TDBEdit>(this, PnlComplemento, "DBEdit51", 4, 16, 80, 21);
  SpeedButton9 = Cria<TSpeedButton>(this, PnlComplemento, "SpeedButton9", 86, 16, 23, 21);

  // The value panel: the document's dates and kind, then the values with the sign each takes
  // in the total, the weights and volumes, the reform's totals, the currency and the total.
  Panel3 = Cria<TPanel>(this, TabSheet1, "Panel3", 440, 8, 452, 318);
  Rotulo(this, Panel3, QStringLiteral("Data Entrada"), 8, 4);
  DBDateEdit3 = Cria<TDBDateEdit>(this, Panel3, "DBDateEdit3", 8, 18, 90, 21);
  Rotulo(this, Panel3, QStringLiteral("Data Emissão"), 104, 4);
  DBDateEdit4 = Cria<TDBDateEdit>(this, Panel3, "DBDateEdit4", 104, 18, 90, 21);
  Rotulo(this, Panel3, QStringLiteral("Espécie"), 200, 4);
  DBEditEspecie = Cria<TDBEdit>(this, Panel3, "DBEditEspecie", 200, 18, 56, 21);
  Rotulo(this, Panel3, QStringLiteral("Série"), 262, 4);
  DBEdit44 = Cria<TDBEdit>(this, Panel3, "DBEdit44", 262, 18, 40, 21);
  Rotulo(this, Panel3, QStringLiteral("UF"), 308, 4);
  DBComboUF = Cria<TDBComboBox>(this, Panel3, "DBComboUF", 308, 18, 56, 21);
  LabelUFDestino = Rotulo(this, Panel3, QStringLiteral("UF Destino"), 370, 4);
  DBComboUFDestino = Cria<TDBComboBox>(this, Panel3, "DBComboUFDestino", 370, 18, 66, 21);
  Rotulo(this, Panel3, QStringLiteral("Modelo Documento"), 8, 44);
  DBEdtModeloDocumento = Cria<TDBEdit>(this, Panel3, "DBEdtModeloDocumento", 8, 58, 40, 21);
  B_ModeloDocumento = Cria<TSpeedButton>(this, Panel3, "B_ModeloDocumento", 50, 58, 23, 21);
  DBTextModeloDocumento = Cria<TDBText>(this, Panel3, "DBTextModeloDocumento", 78, 61, 360, 17);
  {
    // Four to a row, each caption above its edit; the sign says how the value enters the total.
    const std::tuple<TDBEdit**, const char*, const char*> valores[] = {
        {&DBEdit37, "DBEdit37", "Produtos ( + )"},        {&DBEditServico, "DBEditServico", "Serviços ( + )"},
        {&DBEditFrete, "DBEditFrete", "Frete ( + )"},        {&DBEditDespesas, "DBEditDespesas", "Desp. Acess. ( + )"},
        {&DBEditIPI, "DBEditIPI", "IPI ( + )"},             {&DBEdit48, "DBEdit48", "ICMS Subst. ( + )"},
        {&DBEdit39, "DBEdit39", "Descontos ( - )"},          {nullptr, nullptr, nullptr},
        {&DBEditPesoBruto, "DBEditPesoBruto", "Peso Bruto"}, {&DBEditPesoLiquido, "DBEditPesoLiquido", "Peso Líquido"},
        {&DBEditEspecieVolumes, "DBEditEspecieVolumes", "Espécie Volumes"}};
    int i = 0;
    for (const auto& [edit, nome, titulo] : valores) {
      const int left = 8 + (i % 4) * 110, top = 84 + (i / 4) * 40;
      ++i;
      if (!edit) continue;
      Rotulo(this, Panel3, QString::fromUtf8(titulo), left, top);
      *edit = Cria<TDBEdit>(this, Panel3, nome, left, top + 14, 104, 21);
    }
  }
  pnlReformaTributaria = Cria<TPanel>(this, Panel3, "pnlReformaTributaria", 8, 204, 436, 48);
  {
    // The reform's totals come from the items (invoice totals); the header only shows them.
    const std::tuple<TDBEdit**, const char*, const char*> reforma[] = {
        {&DBEditBaseIBSCBS, "DBEditBaseIBSCBS", "Base IBS/CBS"},
        {&DBEditIBSUF, "DBEditIBSUF", "IBS UF"},
        {&DBEditIBSMun, "DBEditIBSMun", "IBS Mun."},
        {&DBEditIBS, "DBEditIBS", "Total IBS"},
        {&DBEditCBS, "DBEditCBS", "Total CBS"}};
    int left = 4;
    for (const auto& [edit, nome, titulo] : reforma) {
      Rotulo(this, pnlReformaTributaria, QString::fromUtf8(titulo), left, 4);
      *edit = Cria<TDBEdit>(this, pnlReformaTributaria, nome, left, 20, 82, 21);
      (*edit)->SetReadOnly(true);
      (*edit)->SetColor(clMenu);
      left += 86;
    }
  }
  Rotulo(this, Panel3, QStringLiteral("Moeda"), 8, 258);
  DBEdit50 = Cria<TDBEdit>(this, Panel3, "DBEdit50", 8, 272, 40, 21);
  SpeedButton8 = Cria<TSpeedButton>(this, Panel3, "SpeedButton8", 50, 272, 23, 21);
  DBTextIndice = Cria<TDBText>(this, Panel3, "DBTextIndice", 78, 275, 140, 17);
  auto* pnlValorTotal = Cria<TPanel>(this, Panel3, "pnlValorTotal", 228, 256, 216, 50);
  Rotulo(this, pnlValorTotal, QStringLiteral("Valor Total"), 6, 4);
  DBEdit42 = Cria<TDBEdit>(this, pnlValorTotal, "DBEdit42", 6, 20, 204, 21);
  pnlEmpenho = Cria<TPanel>(this, TabSheet1, "pnlEmpenho", 8, 290, 420, 50);
  LabelEmpenho = Rotulo(this, pnlEmpenho, QStringLiteral("Empenho"), 4, 4);
  DBEdit46 = Cria<TDBEdit>(this, pnlEmpenho, "DBEdit46", 4, 20, 80, 21);
  SpeedButton6 = Cria<TSpeedButton>(this, pnlEmpenho, "SpeedButton6", 86, 20, 23, 21);
  DBTextEmpenho = Cria<TDBText>(this, pnlEmpenho, "DBTextEmpenho", 112, 23, 150, 17);
  Rotulo(this, pnlEmpenho, QStringLiteral("Objeto Custo"), 266, 4);
  DBEdit47 = Cria<TDBEdit>(this, pnlEmpenho, "DBEdit47", 266, 20, 60, 21);
  SpeedButton7 = Cria<TSpeedButton>(this, pnlEmpenho, "SpeedButton7", 328, 20, 23, 21);
  DBTextObjetoCusto = Cria<TDBText>(this, pnlEmpenho, "DBTextObjetoCusto", 354, 23, 64, 17);
  pnlNotaEnergiaEletrica = Cria<TPanel>(this, TabSheet1, "pnlNotaEnergiaEletrica", 440, 332, 452, 50);
  Rotulo(this, pnlNotaEnergiaEletrica, QStringLiteral("Tipo Ligação / Grupo Tensão"), 4, 4);
  DBLookupComboBoxTipoLigacao =
      Cria<TDBLookupComboBox>(this, pnlNotaEnergiaEletrica, "DBLookupComboBoxTipoLigacao", 4, 22, 140, 21);
  DBLookupComboBoxGrupoTensao =
      Cria<TDBLookupComboBox>(this, pnlNotaEnergiaEletrica, "DBLookupComboBoxGrupoTensao", 150, 22, 280, 21);
  Rotulo(this, TabSheet1, QStringLiteral("Observação do Livro"), 8, 346);
  DBMemoOBSLivro = Cria<TDBMemo>(this, TabSheet1, "DBMemoOBSLivro", 8, 362, 420, 56);
  DBMemoOBSLivro->SetMaxLength(512);
  DBMemoOBSLivro->OnKeyPress = [this](TObject* s, char16_t& k) { DBMemoOBSLivroKeyPress(s, k); };

  // Every button that opens a search shows the search glyph.
  for (TSpeedButton* b : {b_fornecedor, b_empresa, b_categoria, SpeedButton5, SpeedButton10, b_modalidade, btnCidadeOrigem,
                          btnCidadeDestino, SpeedButton9, B_ModeloDocumento, SpeedButton8, SpeedButton6, SpeedButton7})
    b->SetSearchGlyph();

  // The datasets of the invoice.
  const auto consulta = [](const QString& sql) {
    auto* q = new TQuery;
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().SetText(sql);
    return q;
  };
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
  Q_Item_Entrada->SetCachedUpdates(true);
  DS_Item_Entrada = new TDataSource();
  DS_Item_Entrada->SetDataSet(Q_Item_Entrada);
  DBGrid3 = Cria<TDBGrid>(this, TabSheet2, "DBGrid3", 0, 0, 880, 400);
  DBGrid3->SetAlign(alClient);
  DBGrid3->SetDataSource(DS_Item_Entrada);
  DBGrid10 = Cria<TDBGrid>(this, TabSheet10, "DBGrid10", 0, 0, 880, 400);
  DBGrid10->SetAlign(alClient);
  DBGrid10->SetDataSource(DS_Item_Entrada);
  for (TDBGrid* grade : {DBGrid3, DBGrid10})
    Colunas(grade, {{"CODIGO_MATERIAL", "Material", 60}, {"CODIGO_MATERIAL_FORNECEDOR", "Cód Fabricante", 100},
                    {"NOME_MATERIAL", "Nome", 220}, {"NOTA_REMESSA", "Nota Remessa", 85}, {"CODIGO_ALMOXARIFADO", "Almox.", 50},
                    {"QUANTIDADE_CONVERSAO", "Quantidade", 80}, {"UNIDADE_ENTRADA", "Un.", 36},
                    {"VALOR_UNITARIO_ITEM", "Valor Unitário", 95}, {"VALOR_TOTAL", "Valor Total", 95}, {"ICMS", "ICMS", 66},
                    {"PERCENTUAL_DESCONTO", "% Desc.", 55}, {"VALOR_DESCONTO", "Desconto", 75},
                    {"PERCENTUAL_ACRESCIMO", "% Acrésc.", 62}, {"VALOR_ACRESCIMO", "Acréscimo", 75},
                    {"CUSTO_MEDIO_1", "Custo Médio", 85}});
  DBGrid3->OnTitleClick = [this](TColumn* c) { DBGrid3TitleClick(c); };
  // One handler for both item grids: it orders the grid that was clicked.
  DBGrid10->OnTitleClick = [this](TColumn* c) {
    TDBGrid* grade = DBGrid10;
    OrdenaGridPeloTitulo(grade, c);
  };
  TabSheet2->OnShow = [this](TObject* s) { TabSheet2Show(s); };
  Q_Titulo_Pagar = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ * FROM TAVRO_FIN.V_TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
  Q_Titulo_Pagar->SetCachedUpdates(true);
  Q_Titulo_Pagar->AfterOpen = [this](TDataSet* d) { Q_Titulo_PagarAfterOpen(d); };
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
  ds_vencimentos_nota->OnStateChange = [this](TDataSource* s) { DS_Titulo_PagarStateChange(s); };
  ds_vencimentos_nota->SetDataSet(Q_Vencimentos_Nota);
  Q_UF_Destino = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ NULL UF FROM DUAL UNION SELECT UF FROM TAVRO_MAT.ESTADO ORDER BY 1"));
  Q_UF = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ NULL UF FROM DUAL UNION SELECT UF FROM TAVRO_MAT.ESTADO ORDER BY 1"));
  Q_Parametros = consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ P.CODIGO_EMPRESA, NVL(P.VERSAO_XML_NFE, '3.10') VERSAO_XML_NFE, P.LIMITE_QUEBRA_PESO,\n"
      "       P.UTILIZA_NFE, P.SERIE_NFSE\n"
      "  FROM TAVRO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :codigo_empresa"));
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
  for (const auto& [combo, lista] : {std::pair{DBLookupComboBoxTipoLigacao, dsTipoLigacao},
                                     std::pair{DBLookupComboBoxGrupoTensao, dsGrupoTensao}}) {
    combo->SetListSource(lista);
    combo->SetKeyField(QStringLiteral("CODIGO"));
    combo->SetListField(QStringLiteral("DESCRICAO"));
  }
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
  Q_DistribuicaoCusto->SetCachedUpdates(true);
  Q_DistribuicaoCusto->AfterOpen = [](TDataSet* d) {
    if (TField* v = d->FindField(QStringLiteral("VALOR"))) v->SetDisplayFormat(QStringLiteral(",0.00"));
  };
  DS_DistribuicaoCusto = new TDataSource();
  DS_DistribuicaoCusto->SetDataSet(Q_DistribuicaoCusto);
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
  DBGrid9->OnDblClick = [this](TObject* s) { b_ModificaCustoClick(s); };
  Colunas(DBGrid9, {{"CODIGO_EMPENHO", "Cód.", 50}, {"DESCRICAO_EMPENHO", "Empenho", 200}, {"CODIGO_OBJETO_CUSTO", "Cód.", 50},
                    {"DESCRICAO_OBJETO_CUSTO", "Objeto Custo", 180}, {"CONTA", "Cód.", 80},
                    {"DESCRICAO_CONTA_CONTABIL", "Conta Contábil", 180}, {"VALOR", "Valor", 110}});
  Upd_DistribuicaoCusto = new TUpdateSQL;
  Upd_DistribuicaoCusto->SetName(QStringLiteral("Upd_DistribuicaoCusto"));
  Upd_DistribuicaoCusto->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG# 6774*/ INTO TAVRO_MAT.NOTA_ENTRADA_CUSTO\n"
      "  (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL,\n"
      "   VALOR, ORIGEM)\n"
      "VALUES (:ID_NOTA_ENTRADA_CUSTO, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_EMPENHO, :CODIGO_OBJETO_CUSTO,\n"
      "        :CODIGO_CONTA_CONTABIL, :VALOR, :ORIGEM)"));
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
  for (const auto& [nome, titulo, botao] :
       {std::tuple{"Adiciona10", "A&diciona", b_AdicionaCusto}, std::tuple{"Modifica10", "&Modifica", b_ModificaCusto},
        std::tuple{"Exclui10", "&Exclui", b_ExcluiCusto}})
    item(PopupMenu10, nome, QString::fromLatin1(titulo))->OnClick = [b = botao](TObject*) { b->Click(); };
  DBGrid9->SetPopupMenu(PopupMenu10);
  DBGrid5->OnDblClick = [this](TObject*) {
    if (Modifica5->Enabled()) b_adiciona_outros_impostosClick(b_modifica_outros_impostos);
  };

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
      "   AND V.CODIGO_TIPO_TRIBUTACAO IN (1, 2, 3, 4, 5)\n"
      "UNION ALL\n"
      "SELECT 2, 'IBS', NULL, NULL, NULL, NULL, 'Tributado', SUM(I.BASE_CALCULO_IBS_CBS), I.ALIQUOTA_IBS_UF,\n"
      "       SUM(NVL(I.VALOR_IBS_UF, 0) + NVL(I.VALOR_IBS_MUN, 0)), NULL, 100, NULL, NULL\n"
      "  FROM TAVRO_MAT.V_ITEM_ENTRADA I, TAVRO.CONFIG_TAVRO C\n"
      " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "   AND NVL(I.VALOR_IBS_UF, 0) + NVL(I.VALOR_IBS_MUN, 0) > 0\n"
      "   AND C.INICIO_REFORMA_TRIBUTARIA IS NOT NULL\n"
      "   AND SYSDATE >= TO_DATE(C.INICIO_REFORMA_TRIBUTARIA, 'DD/MM/YYYY')\n"
      " GROUP BY I.ALIQUOTA_IBS_UF\n"
      "UNION ALL\n"
      "SELECT 2, 'CBS', NULL, NULL, NULL, NULL, 'Tributado', SUM(I.BASE_CALCULO_IBS_CBS), I.ALIQUOTA_CBS,\n"
      "       SUM(I.VALOR_CBS), NULL, 101, NULL, NULL\n"
      "  FROM TAVRO_MAT.V_ITEM_ENTRADA I, TAVRO.CONFIG_TAVRO C\n"
      " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "   AND I.VALOR_CBS > 0\n"
      "   AND C.INICIO_REFORMA_TRIBUTARIA IS NOT NULL\n"
      "   AND SYSDATE >= TO_DATE(C.INICIO_REFORMA_TRIBUTARIA, 'DD/MM/YYYY')\n"
      " GROUP BY I.ALIQUOTA_CBS) X\n"
      " ORDER BY X.INDICE, X.ALIQUOTA"));
  Q_Grid_Tributacao->SetCachedUpdates(true);
  UPD_grid_Tributacao = new TUpdateSQL;
  UPD_grid_Tributacao->SetName(QStringLiteral("UPD_grid_Tributacao"));
  UPD_grid_Tributacao->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG# 6774*/ TAVRO_MAT.TRIBUTACAO_ENTRADA SET OBSERVACOES = :OBSERVACOES\n"
      " WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"));
  Q_Grid_Tributacao->SetUpdateObject(UPD_grid_Tributacao);
  Q_Grid_Tributacao->AfterOpen = [this](TDataSet* d) { Q_Grid_TributacaoAfterOpen(d); };
  Q_Grid_Tributacao->BeforePost = [this](TDataSet* d) { Q_Grid_TributacaoBeforePost(d); };
  DS_Grid_Tributacao = new TDataSource();
  DS_Grid_Tributacao->SetDataSet(Q_Grid_Tributacao);
  DS_Grid_Tributacao->OnDataChange = [this](TDataSource*, TField*) { HabilitaDesabilitaTributacao(); };
  DBGrid4->SetDataSource(DS_Grid_Tributacao);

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

  b_update_tributacao->OnClick = [this](TObject* s) { b_update_tributacaoClick(s); };
  Modificar1->OnClick = [this](TObject* s) { b_update_tributacaoClick(s); };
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

  // Search buttons, F3 in their fields and the exit handlers.
  const auto f3 = [](TDBEdit* campo, TSpeedButton* botao, bool semTeste) {
    campo->OnKeyDown = [botao, semTeste](TObject*, Word& Key, TShiftState) {
      if (Key == VK_F3 && (semTeste || botao->Enabled())) botao->Click();
    };
  };
  f3(DBEdit1, b_fornecedor, false);
  f3(DBEdit5, b_empresa, false);
  f3(DBEdit28, b_categoria, false);
  f3(DBEdit52, SpeedButton10, false);
  f3(DBEdit17, b_modalidade, false);
  f3(DBEdit19, btnCidadeOrigem, false);
  f3(DBEdit22, btnCidadeDestino, false);
  f3(DBEdtModeloDocumento, B_ModeloDocumento, true);
  f3(DBEdit32, SpeedButton5, false);
  f3(DBEdit51, SpeedButton9, false);
  f3(DBEdit50, SpeedButton8, false);
  f3(DBEdit46, SpeedButton6, false);
  f3(DBEdit47, SpeedButton7, false);
  DBEdit32->OnExit = [this](TObject* s) { DBEdit32Exit(s); };
  DBEdit50->OnExit = [this](TObject* s) { DBEdit50Exit(s); };
  DBEdit46->OnExit = [this](TObject* s) { DBEdit46Exit(s); };
  DBEdit47->OnExit = [this](TObject* s) { DBEdit47Exit(s); };
  DBETimbrado->OnExit = [this](TObject* s) { DBETimbradoExit(s); };
  SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
  SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
  SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
  SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
  SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit5->OnExit = [this](TObject* s) { DBEdit5Exit(s); };
  DBEdit28->OnExit = [this](TObject* s) { DBEdit28Exit(s); };
  DBEdit28->OnEnter = [this](TObject*) {
    const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
    categoria_ao_entrar_ = cat ? cat->AsString() : QString();
  };
  DBEdit52->OnExit = [this](TObject* s) { DBEdit52Exit(s); };
  DBEdit17->OnExit = [this](TObject* s) { DBEdit17Exit(s); };
  DBEdit19->OnExit = [this](TObject* s) { DBEdit19Exit(s); };
  DBEdit22->OnExit = [this](TObject* s) { DBEdit22Exit(s); };
  DBEdtModeloDocumento->OnExit = [this](TObject* s) { DBEdtModeloDocumentoExit(s); };
  b_fornecedor->OnClick = [this](TObject* s) { b_fornecedorClick(s); };
  b_empresa->OnClick = [this](TObject* s) { b_empresaClick(s); };
  b_categoria->OnClick = [this](TObject* s) { b_categoriaClick(s); };
  SpeedButton10->OnClick = [this](TObject* s) { SpeedButton10Click(s); };
  b_modalidade->OnClick = [this](TObject* s) { b_modalidadeClick(s); };
  btnCidadeOrigem->OnClick = [this](TObject* s) { btnCidadeOrigemClick(s); };
  btnCidadeDestino->OnClick = [this](TObject* s) { btnCidadeDestinoClick(s); };
  B_ModeloDocumento->OnClick = [this](TObject* s) { B_ModeloDocumentoClick(s); };
  // Invoices come from the database: the header offers no new row of its own.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  ToolBar1->Arrange();
  CriaAbas();
  CriaItens();
  CriaItensTexto();
  CriaItensAnimal();
  CriaItensDevolucao();
  CriaVencimentos();
  DoCreate();
  v_devolucao = 0;
}

TF_NotasEntradaDetalhe::~TF_NotasEntradaDetalhe() {
  LiberaItensAnimal();
  LiberaItensDevolucao();
  LiberaItensTexto();
  LiberaItens();
  LiberaAbas();
  // The session flag outlives no header; a closed database just has nothing to reset.
  try {
    if (F_NotasEntrada) SetarNotaSuprimento(false);
  } catch (...) {
  }
  // Data-aware controls let go of the browse's data sources before they go.
  for (TDBGrid* g : {DBGrid3, DBGrid10, DBGridEspecie, DBGrid4, DBGrid5, DBGrid6, DBGrid9}) g->SetDataSource(nullptr);
  delete DS_ItemEspecieNota;
  DS_ItemEspecieNota = nullptr;
  delete Q_ItemEspecieNota;
  for (TDBLookupComboBox* c : {DBLookupComboBoxFrete, DBLookupComboBoxTipoLigacao, DBLookupComboBoxGrupoTensao})
    c->SetListSource(nullptr);
  for (TDataSource* ds : {DS_ModalidadeFrete, dsTipoLigacao, dsGrupoTensao}) delete ds;
  DS_ModalidadeFrete = dsTipoLigacao = dsGrupoTensao = nullptr;
  for (TQuery* q : {Q_UF, Q_Parametros, Q_ModalidadeFrete, qryTipoLigacao, qryGrupoTensao}) delete q;
  for (TDataSource* ds : {DS_Grid_Tributacao, DS_Outra_Tributacao, DS_Frete_Nota}) delete ds;
  DS_Grid_Tributacao = DS_Outra_Tributacao = DS_Frete_Nota = nullptr;
  for (TQuery* q : {Q_Grid_Tributacao, Q_Outra_Tributacao, Q_Frete_Nota}) delete q;
  for (TUpdateSQL* u : {UPD_grid_Tributacao, Upd_Outra_Tributacao, Upd_Frete_Nota}) delete u;
  DBTextDistribuido->SetDataSource(nullptr);
  DBTextADistribuir->SetDataSource(nullptr);
  delete DS_Total_Custo;
  DS_Total_Custo = nullptr;
  delete Q_Total_Custo;
  delete DS_DistribuicaoCusto;
  DS_DistribuicaoCusto = nullptr;
  delete Q_DistribuicaoCusto;
  delete Upd_DistribuicaoCusto;
  delete ds_vencimentos_nota;
  ds_vencimentos_nota = nullptr;
  delete Q_Vencimentos_Nota;
  delete Q_Titulo_Pagar;
  delete DS_Item_Entrada;
  DS_Item_Entrada = nullptr;
  delete Q_Item_Entrada;
  delete Q_UF_Destino;
  delete Q_ContaContabil;
  if (F_NotasEntradaDetalhe == this) F_NotasEntradaDetalhe = nullptr;
}

// ---------------------------------------------------------------- helpers

TField* TF_NotasEntradaDetalhe::Campo(const char* nome) const {
  TQuery* n = F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : MainTable;
  return n ? n->FindField(QString::fromLatin1(nome)) : nullptr;
}

bool TF_NotasEntradaDetalhe::EmEdicao() const {
  TQuery* n = F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : MainTable;
  return n && (n->State() == dsEdit || n->State() == dsInsert);
}

void TF_NotasEntradaDetalhe::PoeEmEdicao() {
  if (!EmEdicao()) F_NotasEntrada->Q_Nota_Entrada->Edit();
}

bool TF_NotasEntradaDetalhe::Devolucao() const {
  const TField* f = Campo("DESC_ORIGEM");
  return f && f->AsString() == QLatin1String("DEVOLUCAO");
}

QString TF_NotasEntradaDetalhe::Origem() const {
  const TField* f = Campo("ORIGEM");
  return f ? f->AsString() : QString();
}

namespace {
// Writes only a changed value, so an opening that recomputes a name leaves the row unchanged.
void Define(TField* f, const Variant& v) {
  if (!f) return;
  const bool nulo = VarIsNull(v) || VarIsEmpty(v) || (VarType(v) == varString && VarToStr(v).isEmpty());
  if (nulo ? f->IsNull() : (!f->IsNull() && VarCompareValue(f->Value(), v) == vrEqual)) return;
  f->SetValue(v);
}
}  // namespace

void TF_NotasEntradaDetalhe::LigaCampos() {
  TDataSource* ds = F_NotasEntrada->DS_Nota_Entrada;
  const std::pair<TDataAware*, const char*> campos[] = {
      {DBEdit5, "CODIGO_EMPRESA"},          {DBTextEmpresa, "RAZAO_SOCIAL_EMPRESA"},
      {DBEdit28, "SEQUENCIAL_CATEGORIA_ENTRADA"}, {DBTextCategoria, "NOME_CATEGORIA"},
      {DBEdit4, "NOTA_ENTRADA"},            {DBEdit25, "DOCUMENTO"},
      {DBEdit30, "NUMERO_COMPLEMENTO"},     {DBEdit32, "ID_PROPRIEDADE_RURAL"},
      {DBTextSituacao, "DESCRICAO_SITUACAO"}, {DBTextSenha, "SEQUENCIAL_NOTA_ENTRADA"},
      {DBEdit_ChaveAcessoNFe, "CHAVE_ACESSO_NFE"}, {DBETimbrado, "NUMERO_TIMBRADO"},
      {DBEdit52, "SEQUENCIAL_TRANSPORTADORA"}, {DBTextTransportadora, "RAZAO_SOCIAL_TRANSPORTADORA"},
      {DBEdit17, "CODIGO_MODALIDADE_TRANSPORTE"}, {DBTextModalidade, "DESCRICAO_MODALIDADE_TRANSP"},
      {DBEditPlaca, "PLACA_VEICULO"},       {DBEditUFPlaca, "UF_PLACA"},
      {DBEdit19, "ORIGEM_FRETE"},           {DBTextCidadeOrigem, "CID_ORIG_DESC"},
      {DBEdit22, "DESTINO_FRETE"},          {DBTextCidadeDestino, "CID_DEST_DESC"},
      {DBDateEdit3, "DATA_ENTRADA"},        {DBDateEdit4, "DATA_EMISSAO"},
      {DBEdit44, "SERIE"},                  {DBEdtModeloDocumento, "CODIGO_MODELO_DOCUMENTO"},
      {DBEditEspecie, "ESPECIE"},           {DBTextModeloDocumento, "DESCRICAO_MODELO_DOCUMENTO"},
      {DBEdit37, "TOTAL_PRODUTOS"},         {DBEdit48, "SUBSTITUICAO_ICMS"},
      {DBEditServico, "VALOR_SERVICO"},     {DBEditFrete, "FRETE"},
      {DBEditDespesas, "DESPESAS_ACESSORIAS"}, {DBEditIPI, "VALOR_IPI"},
      {DBEdit39, "DESCONTOS"},              {DBEditPesoBruto, "PESO_BRUTO"},
      {DBEditPesoLiquido, "PESO_LIQUIDO"},  {DBEditEspecieVolumes, "ESPECIE_VOLUMES"},
      {DBEdit42, "VALOR_TOTAL"},            {DBComboUFDestino, "UF_DESTINO"},
      {DBTextPropriedade, "PROPRIEDADE_RURAL"}, {DBTextValidade, "DATA_VALIDADE"},
      {DBComboFormaPagamento, "FORMA_PAGAMENTO"}, {DBEdit51, "ID_ORDEM_COMPRA_GADO"},
      {DBEdit50, "CODIGO_INDICE"},          {DBTextIndice, "DESCRICAO_INDICE"},
      {DBEdit46, "CODIGO_EMPENHO"},         {DBTextEmpenho, "DESCRICAO_EMPENHO"},
      {DBEdit47, "CODIGO_OBJETO_CUSTO"},    {DBTextObjetoCusto, "DESCRICAO_OBJETO_CUSTO"},
      {DBEditBaseIBSCBS, "BASE_CALCULO_IBS_CBS"}, {DBEditIBSUF, "VALOR_TOTAL_IBS_UF"},
      {DBEditIBSMun, "VALOR_TOTAL_IBS_MUN"}, {DBEditIBS, "VALOR_TOTAL_IBS"},
      {DBEditCBS, "VALOR_TOTAL_CBS"},       {DBTextValorNota, "VALOR_TOTAL"},
      {DBLookupComboBoxFrete, "TIPO_FRETE"}, {DBComboUF, "UF"},
      {DBLookupComboBoxTipoLigacao, "CODIGO_TIPO_LIGACAO"}, {DBLookupComboBoxGrupoTensao, "CODIGO_GRUPO_TENSAO"},
      {DBMemoOBSLivro, "OBSERVACAO_MANUAL_LIVRO"},
  };
  for (const auto& [controle, campo] : campos) {
    const QString nome = QString::fromLatin1(campo);
    // A column the browse does not select stays unbound rather than failing the opening.
    if (!F_NotasEntrada->Q_Nota_Entrada->FindField(nome)) continue;
    controle->SetDataSource(ds);
    controle->SetDataField(nome);
  }
  DBMemo1->SetDataSource(F_NotasEntrada->DS_Observacoes);
  DBMemo1->SetDataField(QStringLiteral("OBSERVACOES"));
}

// Binds the partner edit and its name to the supplier or the client columns.
namespace {
void LigaParceiro(TF_NotasEntradaDetalhe& f, bool cliente) {
  f.LabelFornecedor->SetCaption(cliente ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor"));
  f.DBEdit1->SetDataSource(F_NotasEntrada->DS_Nota_Entrada);
  f.DBEdit1->SetDataField(cliente ? QStringLiteral("CGC_CLIENTE") : QStringLiteral("CGC_FORNECEDOR"));
  f.DBTextParceiro->SetDataSource(F_NotasEntrada->DS_Nota_Entrada);
  f.DBTextParceiro->SetDataField(cliente ? QStringLiteral("RAZAO_SOCIAL_CLIENTE")
                                         : QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"));
}

bool ParceiroCliente(const TF_NotasEntradaDetalhe& f) {
  return f.DBEdit1->DataField().compare(QLatin1String("CGC_CLIENTE"), Qt::CaseInsensitive) == 0;
}

int Inteiro(const Variant& v) { return VarIsNull(v) || VarIsEmpty(v) ? 0 : StrToIntDef(VarToStr(v), 0); }

// The edit is writable white, or locked with the menu colour.
void Libera(TWinControl* c, bool sim, TColor cor = clWhite) {
  c->SetEnabled(sim);
  c->SetColor(sim ? cor : clMenu);
}
}  // namespace

// ---------------------------------------------------------------- services

bool TF_NotasEntradaDetalhe::usuario_autorizado_alterar_notas() {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ F.ALTERAR_VALOR_NOTA FROM TAVRO_RH.FUNCIONARIO F WHERE F.USERNAME = TRIM(USER)"));
  q->Open();
  return !q->IsEmpty() && q->Fields()[0]->AsInteger() == 1;
}

bool TF_NotasEntradaDetalhe::validar_emissao_compra() {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ c.validar_emissao_ordem_compra FROM TAVRO_MAT.CATEGORIA_NOTA_ENTRADA c WHERE "
      "c.sequencial_categoria_entrada = :sequencial_categoria"));
  const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  q->ParamByName(QStringLiteral("sequencial_categoria")).SetValue(cat ? cat->Value() : Null());
  q->Open();
  return !q->IsEmpty() && q->Fields()[0]->AsInteger() == 1;
}

void TF_NotasEntradaDetalhe::SetarNotaSuprimento(bool v_nota_suprimento) {
  auto q = Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ Tavro_mat.pkg_nota_entrada.set_nota_suprimento(:p_nota_suprimento); COMMIT; END;"));
  q->ParamByName(QStringLiteral("p_nota_suprimento")).SetAsInteger(v_nota_suprimento ? 1 : 0);
  q->ExecSQL();
}

void TF_NotasEntradaDetalhe::ExibeChaveAcesso() {
  const TField* id = Campo("ID_MODELO_DOCUMENTO_EFD");
  const Variant eletronico = BuscaValorCampo(QStringLiteral("TAVRO_FIS.MODELO_DOCUMENTO_EFD"),
                                             QStringLiteral("ELETRONICO"), QStringLiteral("ID_MODELO_DOCUMENTO_EFD"),
                                             QString(), id ? id->Value() : Null());
  const TField* imprime = Campo("IMPRIME_NOTA");
  const bool libera = (!imprime || imprime->AsInteger() == 0) && Inteiro(eletronico) == 1;
  DBEdit_ChaveAcessoNFe->SetEnabled(libera);
  DBEdit_ChaveAcessoNFe->SetColor(libera ? clWindow : clMenu);
}

void TF_NotasEntradaDetalhe::ExibeNotaEnergiaEletrica() {
  const TField* modelo = Campo("CODIGO_MODELO_DOCUMENTO");
  const QString m = modelo ? modelo->AsString() : QString();
  TField* ligacao = Campo("CODIGO_TIPO_LIGACAO");
  TField* tensao = Campo("CODIGO_GRUPO_TENSAO");
  if (m == QLatin1String("06") || m == QLatin1String("28") || m == QLatin1String("29")) {
    pnlNotaEnergiaEletrica->SetVisible(true);
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO FROM TAVRO_MAT.PARAMETRO_MATERIAIS WHERE "
        "CODIGO_EMPRESA = :codigo_empresa"));
    const TField* empresa = Campo("CODIGO_EMPRESA");
    q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa ? empresa->Value() : Null());
    q->Open();
    if (q->IsEmpty()) return;
    // The codes are texts: an empty one counts as 0, as does one that is no number.
    const auto numero = [](const TField* f) { return Vazio(f) ? 0.0 : StrToFloatDef(f->AsString().trimmed(), 0); };
    const auto padrao = [this, &numero](TField* coluna, const TField* parametro) {
      if (!coluna || numero(coluna) != 0 || numero(parametro) <= 0) return;
      PoeEmEdicao();
      coluna->SetValue(parametro->Value());
    };
    padrao(ligacao, q->Fields()[0]);
    padrao(tensao, q->Fields()[1]);
    return;
  }
  // An empty column already reads as no connection type; only a set one is zeroed.
  for (TField* c : {ligacao, tensao})
    if (c && !Vazio(c) && c->AsString() != QLatin1String("0") && EmEdicao()) c->SetValue(0);
  pnlNotaEnergiaEletrica->SetVisible(false);
}

void TF_NotasEntradaDetalhe::ExibePlacaVeiculo(bool exibe) {
  LabelPlaca->SetVisible(exibe);
  DBEditPlaca->SetVisible(exibe);
  DBEditUFPlaca->SetVisible(exibe);
}

// ---------------------------------------------------------------- tabs by category

namespace {
struct Chaves {
  int servicos = 0, frete = 0, estoque = 0, livro_fiscal = 0, conta_debito = 0, objeto_custo = 0, devolucao = 0,
      imprime_nota_devolucao = 0, registro_88_grf = 0, importacao = 0, nota_complemento = 0,
      realizar_apontamento = 0;
};

// The category's switches; false when there is no such category.
bool LeChaves(const Variant& categoria, Chaves& c) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ nvl(t.servicos,0) servicos, nvl(t.frete,0) frete, nvl(t.estoque,0) estoque,\n"
      "       nvl(t.livro_fiscal,0) livro_fiscal, nvl(t.conta_debito,0) conta_debito,\n"
      "       nvl(t.objeto_custo_item_nota_entrada,0) objeto_custo_item_nota_entrada, nvl(t.devolucao,0) devolucao,\n"
      "       nvl(t.imprime_nota_devolucao,0) imprime_nota_devolucao, nvl(t.registro_88_grf,0) registro_88_grf,\n"
      "       nvl(t.importacao,0) importacao, nvl(t.nota_complemento,0) nota_complemento,\n"
      "       nvl(t.realizar_apontamento_ret_rem,0) realizar_apontamento_ret_rem\n"
      "  FROM TAVRO_MAT.CATEGORIA_NOTA_ENTRADA t\n"
      " WHERE t.sequencial_categoria_entrada = :sequencial_categoria_entrada"));
  q->ParamByName(QStringLiteral("sequencial_categoria_entrada")).SetValue(categoria);
  q->Open();
  if (q->IsEmpty()) return false;
  int* destino[] = {&c.servicos,  &c.frete,           &c.estoque,        &c.livro_fiscal,
                    &c.conta_debito, &c.objeto_custo, &c.devolucao,      &c.imprime_nota_devolucao,
                    &c.registro_88_grf, &c.importacao, &c.nota_complemento, &c.realizar_apontamento};
  for (int i = 0; i < 12; ++i) *destino[i] = q->Fields()[i]->AsInteger();
  return true;
}
}  // namespace

void TF_NotasEntradaDetalhe::MostraFolders() {
  PnlTransportadora->SetVisible(false);
  GrComplemento->SetVisible(false);
  const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  const Variant categoria = cat ? cat->Value() : Null();
  if (EmEdicao()) {
    auto q = Consulta(QStringLiteral(
                          "SELECT /*PRG# 6774*/ t.descricao, nota_transferencia_icms, nvl(possui_regime_especial,0) "
                          "possui_regime_especial FROM TAVRO_MAT.Categoria_Nota_Entrada t WHERE "
                          "t.Sequencial_Categoria_Entrada = :Sequencial_Categoria_Entrada") +
                      kCategoriaPermitida);
    q->ParamByName(QStringLiteral("Sequencial_Categoria_Entrada")).SetValue(categoria);
    q->Open();
    if (!q->IsEmpty()) {
      Define(Campo("NOME_CATEGORIA"), q->Fields()[0]->Value());
      vnotaTransferenciaICMS = q->Fields()[1]->AsFloat();
      V_PossuiRegimeEspecial = q->Fields()[2]->AsFloat();
    } else {
      Define(Campo("NOME_CATEGORIA"), QString());
    }
  }
  Chaves c;
  if (!LeChaves(categoria, c)) return;
  if (EmEdicao()) Define(Campo("IMPRIME_NOTA"), c.imprime_nota_devolucao);

  const QString origem = Origem();
  const bool fe = origem == QLatin1String("F") || origem == QLatin1String("E");
  const TField* automatica = Campo("AUTOMATICA");
  const bool gado = automatica && automatica->AsInteger() != 0;
  const bool devolucao = Devolucao();
  if (!devolucao) {
    if (c.estoque != 1 && c.nota_complemento != 1) {
      TabSheet2->SetTabVisible(false);
    } else if (!fe) {
      TabSheet2->SetTabVisible(true);
    } else {
      TabSheet2->SetTabVisible(false);
      TabSheet8->SetTabVisible(gado);
      TabSheet7->SetTabVisible(!gado);
    }
  } else {
    TabSheet2->SetTabVisible(false);
    TabSheet7->SetTabVisible(false);
    TabSheet8->SetTabVisible(false);
    TabSheet4->SetTabVisible(true);
  }

  GrComplemento->SetVisible(true);
  PnlComplemento->SetVisible(false);
  PnlComplemento->SetHeight(0);
  // What a previous invoice hid of the transport panel comes back first.
  const auto transporte = [this](bool visivel) {
    for (int i = 0; i < PnlTransportadora->ControlCount(); ++i) PnlTransportadora->Controls(i)->SetVisible(visivel);
  };
  transporte(true);
  if (!fe) {
    if (c.importacao != 1 && !(c.registro_88_grf == 1 && origem == QLatin1String("M"))) {
      GrComplemento->SetVisible(false);
      if (EmEdicao())
        for (const char* nome : {"CODIGO_MODALIDADE_TRANSPORTE", "SEQUENCIAL_TRANSPORTADORA", "PLACA_VEICULO", "UF_PLACA",
                                 "DESCRICAO_MODALIDADE_TRANSP", "RAZAO_SOCIAL_TRANSPORTADORA", "PESO_LIQUIDO",
                                 "PESO_BRUTO"})
          if (TField* f = Campo(nome)) f->Clear();
    } else {
      PnlTransportadora->SetVisible(true);
      HabilitaControles(PnlTransportadora, true);
      PnlComplemento->SetVisible(true);
      PnlComplemento->SetHeight(67);
      for (TControl* o : std::initializer_list<TControl*>{LabelOrdemCompra, DBEdit51, SpeedButton9})
        o->SetVisible(c.importacao != 1);
    }
  } else {
    PnlTransportadora->SetVisible(true);
    HabilitaControles(PnlTransportadora, false);
    for (TControl* m : std::initializer_list<TControl*>{LabelModalidade, DBEdit17, b_modalidade, DBTextModalidade})
      m->SetVisible(false);
  }
  Q_ModalidadeFrete->Close();
  Q_ModalidadeFrete->ParamByName(QStringLiteral("VERSAO_XML_NFE"))
      .SetValue(Q_Parametros->Active() && !Q_Parametros->IsEmpty()
                    ? Q_Parametros->FieldByName(QStringLiteral("VERSAO_XML_NFE"))->Value()
                    : Variant(QStringLiteral("3.10")));
  Q_ModalidadeFrete->Open();
  if (c.frete == 1 && !PnlTransportadora->Visible()) {
    // A freight category asks only the freight mode.
    GrComplemento->SetVisible(true);
    PnlTransportadora->SetVisible(true);
    HabilitaControles(PnlTransportadora, false);
    transporte(false);
    LabelModalidadeFrete->SetVisible(true);
    DBLookupComboBoxFrete->SetVisible(true);
  }
  TabSheet5->SetTabVisible(false);
  if (c.livro_fiscal == 0 && c.conta_debito == 0) {
    TabSheet3->SetTabVisible(false);
  } else {
    TabSheet3->SetTabVisible(true);
    GrIcmsIpi->SetVisible(c.livro_fiscal == 1);
    if ((c.conta_debito == 1 && origem == QLatin1String("M")) || fe || devolucao) GrIcmsIpi->SetHeight(253);
    if (c.conta_debito != 1 && !fe && !devolucao) {
      GrOutrosImpostos->SetVisible(false);
    } else {
      GrOutrosImpostos->SetVisible(true);
      GrOutrosImpostos->SetAlign(alClient);
    }
  }
  if (Inteiro(ValorConfiguracao(QStringLiteral("Utiliza_Objeto_Custo_Entrada"))) == 1 && c.objeto_custo == 1)
    pnlEmpenho->SetVisible(false);

  if (!devolucao && c.devolucao == 1) {
    LigaParceiro(*this, true);
    if (TField* f = Campo("CGC_FORNECEDOR"); f && !f->IsNull()) {
      PoeEmEdicao();
      f->Clear();
    }
  } else if (!devolucao) {
    LigaParceiro(*this, false);
    if (TField* f = Campo("CGC_CLIENTE"); f && !f->IsNull()) {
      PoeEmEdicao();
      f->Clear();
    }
  } else {
    LigaParceiro(*this, true);
    if (TField* f = Campo("CGC_FORNECEDOR"); f && !f->IsNull()) {
      PoeEmEdicao();
      f->Clear();
    }
  }
  const bool segunda = (c.servicos == 1 && !TabSheet7->TabVisible() && !TabSheet8->TabVisible()) ||
                       (c.frete == 1 && !TabSheet4->TabVisible() && !TabSheet7->TabVisible() &&
                        !TabSheet8->TabVisible());
  TabSheet10->SetTabVisible(segunda);
  if (segunda) TabSheet2->SetTabVisible(false);
}

void TF_NotasEntradaDetalhe::Valida_UF_Destino() {
  vRealizaApontamentoRetornoNotaRemessa = 0;
  // The remittance column only where the category asks for the remittance of each item.
  const auto remessa = [this] {
    if (TColumn* c = DBGrid3->Columns()->ByFieldName(QStringLiteral("NOTA_REMESSA")))
      c->SetVisible(vRealizaApontamentoRetornoNotaRemessa == 1);
  };
  const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  Chaves c;
  if (!LeChaves(cat ? cat->Value() : Null(), c)) return remessa();
  vRealizaApontamentoRetornoNotaRemessa = c.realizar_apontamento;
  remessa();
  v_devolucao = c.devolucao;
  const bool frete = c.frete == 1;
  LabelUFDestino->SetVisible(frete);
  DBComboUFDestino->SetVisible(frete);
  Q_UF_Destino->Close();
  if (frete) {
    Q_UF_Destino->Open();
    DBComboUFDestino->Items()->Clear();
    for (Q_UF_Destino->First(); !Q_UF_Destino->Eof(); Q_UF_Destino->Next())
      DBComboUFDestino->Items()->Add(Q_UF_Destino->Fields()[0]->AsString());
  } else if (TField* f = Campo("UF_DESTINO"); f && !f->IsNull() && EmEdicao()) {
    f->Clear();
  }
}

// ---------------------------------------------------------------- due dates and titles

void TF_NotasEntradaDetalhe::Q_Titulo_PagarAfterOpen(TDataSet* DataSet) {
  if (!DataSet->IsEmpty())
    if (TField* mascara = DataSet->FindField(QStringLiteral("MASCARA")))
      if (TField* valor = DataSet->FindField(QStringLiteral("VALOR"))) valor->SetDisplayFormat(mascara->AsString());
  for (const char* nome : {"VALOR_PAGO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA", "MORA_DIARIA"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
}

void TF_NotasEntradaDetalhe::DS_Titulo_PagarStateChange(TDataSource*) {
  if (!F_NotasEntrada || !Q_Vencimentos_Nota->Active()) return;
  const TField* nfe = Campo("SITUACAO_NFE");
  if (Devolucao() || (nfe && nfe->AsString() == QLatin1String("A"))) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ 1 FROM TAVRO_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_MATERIAL IS NOT NULL AND "
      "I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
  const TField* chave = Campo("SEQUENCIAL_NOTA_ENTRADA");
  q->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetValue(chave ? chave->Value() : Null());
  q->Open();
  DBDateEdit3->SetEnabled(Q_Vencimentos_Nota->IsEmpty() && q->IsEmpty());
}

// ---------------------------------------------------------------- show

namespace {
// The header's EH_FRETE as the tax queries take it (0 when the row has none).
Variant Frete(const TF_NotasEntradaDetalhe&) {
  const TField* f = F_NotasEntrada->Q_Nota_Entrada->FindField(QStringLiteral("EH_FRETE"));
  return f && !f->IsNull() ? f->Value() : Variant(0);
}

void AbreTributacao(TF_NotasEntradaDetalhe& d, const Variant& nota) {
  d.Q_Grid_Tributacao->Close();
  d.Q_Grid_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(nota);
  d.Q_Grid_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(Frete(d));
  d.Q_Grid_Tributacao->Open();
}
}  // namespace


void TF_NotasEntradaDetalhe::FormShow(TObject* Sender) {
  LigaCampos();
  TField* chave = Campo("SEQUENCIAL_NOTA_ENTRADA");
  const Variant nota = chave ? chave->Value() : Null();
  // 1
  dif_mercadoria = 0;
  ExibeChaveAcesso();
  DBEdit48->SetEnabled(false);
  DBEdit48->SetColor(clMenu);
  PageControl1->SetActivePage(TabSheet1);
  FirstTabField = DBEdit28;
  if (const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA")) categoria_ao_entrar_ = cat->AsString();
  TF_DetailGrid2::FormShow(Sender);
  // 2
  Q_Parametros->Close();
  Q_Parametros->ParamByName(QStringLiteral("codigo_empresa")).SetValue(Campo("CODIGO_EMPRESA")->Value());
  Q_Parametros->Open();
  GERAR_ITEM_ENTRADA = Inteiro(ValorConfiguracao(QStringLiteral("GERAR_ITEM_ENTRADA")));
  alterou_tributacao = false;
  // 3
  LigaParceiro(*this, Devolucao());
  if (Devolucao()) B_Sair->SetEnabled(true);
  // 4
  for (TQuery* q : {Q_Titulo_Pagar, Q_Vencimentos_Nota, Q_Item_Entrada, Q_Frete_Nota}) {
    q->Close();
    q->Params()[0].SetValue(nota);
    q->Open();
  }
  Q_UF->Close();
  Q_UF->Open();
  DBComboUF->Items()->Clear();
  for (Q_UF->First(); !Q_UF->Eof(); Q_UF->Next()) DBComboUF->Items()->Add(Q_UF->Fields()[0]->AsString());
  AbreTributacao(*this, nota);
  Q_Outra_Tributacao->Close();
  Q_Outra_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(nota);
  Q_Outra_Tributacao->ParamByName(QStringLiteral("codigo_pais"))
      .SetValue(BuscaValorCampo(QStringLiteral("tavro_fis.pais, tavro_fis.empresa"), QStringLiteral("pais.codigo_pais"),
                                QStringLiteral("empresa.codigo_empresa"), QStringLiteral("pais.id_pais = empresa.id_pais"),
                                Campo("CODIGO_EMPRESA")->Value()));
  Q_Outra_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(Frete(*this));
  Q_Outra_Tributacao->Open();
  qrNotaRef->Close();
  qrNotaRef->Params()[0].SetValue(nota);
  qrNotaRef->Open();
  // 5, 6
  const bool documento = Inteiro(ValorConfiguracao(QStringLiteral("Documento_Nota_Entrada"))) == 1;
  DBEdit25->SetVisible(documento);
  DBEdit25->SetLeft(documento ? 240 : 331);
  DBEdit25->SetTabOrder(documento ? 3 : 4);
  LabelA->SetLeft(documento ? 265 : 177);
  DBEdit30->SetLeft(documento ? 331 : 240);
  DBEdit30->SetTabOrder(documento ? 4 : 3);
  const bool complemento = Inteiro(ValorConfiguracao(QStringLiteral("VISUALIZA_NUMERO_COMPLEMENTO"))) == 1;
  DBEdit30->SetVisible(complemento);
  LabelA->SetVisible(complemento);
  // 7, 8
  pnlEmpenho->SetVisible(Inteiro(ValorConfiguracao(QStringLiteral("Utiliza_Objeto_Custo_Entrada"))) == 1);
  for (TQuery* q : {qryTipoLigacao, qryGrupoTensao}) {
    q->Close();
    q->Open();
  }
  ExibeNotaEnergiaEletrica();
  // 9, 10
  if (MainTable && MainTable->State() == dsEdit) numero_antigo = Campo("NOTA_ENTRADA")->AsInteger();
  const QString origem = Origem();
  Panel3->SetEnabled(origem != QLatin1String("R"));
  // 11
  const bool fe = origem == QLatin1String("F") || origem == QLatin1String("E");
  bool suprimento = false;
  for (TControl* c : std::initializer_list<TControl*>{b_adiciona_outros_impostos, b_del_tributacao})
    c->SetEnabled(!Devolucao());
  for (TMenuItem* m : {Excluir1, Adicionar1, Adiciona5, Exclui5}) m->SetEnabled(!Devolucao());
  if (!Devolucao()) {
    TabSheet4->SetTabVisible(false);
    if (!fe) {
      TabSheet2->SetTabVisible(true);
      GrComplemento->SetVisible(true);
      PnlComplemento->SetVisible(true);
      PnlComplemento->SetHeight(67);
      TabSheet7->SetTabVisible(false);
      TabSheet8->SetTabVisible(false);
      suprimento = true;
    } else {
      const TField* automatica = Campo("AUTOMATICA");
      const bool gado = automatica && automatica->AsInteger() != 0;
      TabSheet2->SetTabVisible(false);
      TabSheet8->SetTabVisible(gado);
      TabSheet7->SetTabVisible(!gado);
      if (!gado) AbreItensTexto(nota);
      if (gado) AbreItensAnimal(nota);
    }
  } else {
    TabSheet2->SetTabVisible(false);
    TabSheet7->SetTabVisible(false);
    TabSheet8->SetTabVisible(false);
    TabSheet4->SetTabVisible(true);
    AbreItensDevolucao(nota);
  }
  // 12
  MostraFolders();
  SetarNotaSuprimento(suprimento);
  // 13
  const bool autorizado = (fe || origem == QLatin1String("D")) && usuario_autorizado_alterar_notas();
  const TField* nfe = Campo("SITUACAO_NFE");
  if (fe) {
    Libera(DBEdit32, true);
    SpeedButton5->SetEnabled(true);
    Libera(DBEdit37, autorizado);
    Libera(DBEdit42, autorizado);
  } else if (origem == QLatin1String("D")) {
    if (!nfe || nfe->AsString() != QLatin1String("A")) {
      HabilitaControles(Panel3, true);
      Libera(DBEdit32, false);
      SpeedButton5->SetEnabled(false);
      GrComplemento->SetVisible(false);
      Libera(DBEdit37, autorizado);
      Libera(DBEdit42, autorizado);
    } else {
      HabilitaControles(Panel3, false);
    }
  } else if (!Devolucao()) {
    Libera(DBEdit32, false);
    SpeedButton5->SetEnabled(false);
    Libera(DBEdit37, true, clWindow);
    Libera(DBEdit42, true, clWindow);
  }
  // 14, 15
  Valida_UF_Destino();
  plano_contas_unificado = Inteiro(ValorConfiguracao(QStringLiteral("plano_contas_unificado")));
  if (MainTable && MainTable->State() == dsEdit && plano_contas_unificado == 1)
    if (const TField* e = Campo("CODIGO_EMPENHO")) verifica_conta_contabil(StrToFloatDef(e->AsString(), 0));
  LabelEmpenho->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
  // 16, 17
  HabilitaDesabilitaTributacao();
  v_AlterouQuery = false;
  v_ConfirmaAlteracao = false;
  if (TabSheet4->TabVisible()) {
    b_adiciona_outros_impostos->SetEnabled(false);
    b_modifica_outros_impostos->SetEnabled(false);
    Modifica5->SetEnabled(false);
  }
  // 18
  TabSheet9->SetTabVisible(origem == QLatin1String("M") &&
                           !VarIsNull(ValorConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"))));
  // 19
  DBGrid9->Columns()->Items(1)->Title()->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil")
                                                                                : QStringLiteral("Empenho"));
  for (int i : {4, 5}) DBGrid9->Columns()->Items(i)->SetVisible(plano_contas_unificado != 1);
  for (TQuery* q : {Q_DistribuicaoCusto, Q_Total_Custo}) {
    q->Close();
    q->Params()[0].SetValue(nota);
    q->Open();
  }
  // 20
  if (const TField* d = Campo("DESCONTOS")) new_descontos = old_descontos = d->AsFloat();
  // 21
  const TField* pais =
      F_NotasEntrada->Q_ConfigTavro ? F_NotasEntrada->Q_ConfigTavro->FindField(QStringLiteral("CODIGO_PAIS_EMPRESA"))
                                    : nullptr;
  const bool paraguai = pais && pais->AsInteger() == 5860;
  PnlControleTimbrado->SetVisible(paraguai);
  GrIcmsIpi->SetCaption(paraguai ? QStringLiteral("IVA") : QStringLiteral("ICMS/IPI/PIS/COFINS/ISS"));
  if (TColumn* icms = DBGrid3->Columns()->ByFieldName(QStringLiteral("ICMS")))
    icms->Title()->SetCaption(paraguai ? QStringLiteral("IVA") : QStringLiteral("ICMS"));
  b_update_tributacao->SetEnabled(!paraguai);
  Modificar1->SetEnabled(!paraguai);
  // 22
  pnlReformaTributaria->SetVisible(false);
  const Variant inicio = ValorConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA"));
  const Variant vigor = ValorConfiguracao(QStringLiteral("INICIO_VIGOR_REF_TRIBUTARIA"));
  // Both settings are dates written as text; one that does not read as a date keeps the panel hidden.
  TDateTime dataInicio{}, dataVigor{};
  if (!VarIsNull(inicio) && !VarIsNull(vigor) && TryStrToDate(VarToStr(inicio), dataInicio) &&
      TryStrToDate(VarToStr(vigor), dataVigor)) {
    const double agora = double(Now());
    pnlReformaTributaria->SetVisible(agora >= double(dataInicio) && agora >= double(dataVigor));
  }
  GeraItens();
}

// ---------------------------------------------------------------- new, save, close

void TF_NotasEntradaDetalhe::B_NovoClick(TObject* Sender) {
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  const TField* s = Campo("SITUACAO");
  if (s && s->AsString() == QLatin1String("D")) {
    PoeEmEdicao();
    Abort();
  }
  TF_DetailGrid2::B_NovoClick(Sender);
  DBDateEdit3->SetEnabled(true);
  DBDateEdit4->SetEnabled(true);
}

// The observation memo has a dataset of its own: it is posted inside the invoice's save, after the
// invoice's update, so a refused save keeps both and a good one writes both.
void TF_NotasEntradaDetalhe::Grava() {
  TQuery* obs = F_NotasEntrada->Q_Observacoes;
  const bool obsPendente = obs->Active() && (obs->State() == dsEdit || obs->State() == dsInsert);
  const TCommitEvent dono = OnCommit;
  OnCommit = [obs, obsPendente, dono](int operacao) {
    if (dono) dono(operacao);
    if (obsPendente && (obs->State() == dsEdit || obs->State() == dsInsert)) obs->Post();
  };
  try {
    TF_DetailGrid2::Grava();
  } catch (...) {
    OnCommit = dono;
    // The text stays typed for the next try.
    if (obsPendente && obs->Active() && obs->State() == dsBrowse) obs->Edit();
    throw;
  }
  OnCommit = dono;
}

void TF_NotasEntradaDetalhe::B_GravaClick(TObject* Sender) {
  PoeEmEdicao();
  // Leaving the focused edit runs its pending check before the post.
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  const int novo = F_NotasEntrada->MainTable->FieldByName(QStringLiteral("Nota_Entrada"))->AsInteger();
  const bool renumerada = novo != numero_antigo;
  if (renumerada) {
    auto q = Consulta(QStringLiteral("SELECT /*PRG# 6774*/ USER FROM DUAL"));
    q->Open();
    Usuario = q->Fields()[0]->AsString();
    Log_Tavro = QStringLiteral("(Alteração) Numero Antigo da Nota: ") + QString::number(numero_antigo) +
                QStringLiteral(" - ") + QStringLiteral("Numero Novo da Nota: ") + QString::number(novo) +
                QStringLiteral(" - Usuário: ") + Usuario + QStringLiteral(" - Data: ") + DateToStr(DataServidor());
  }
  // The audit line goes in the save's transaction: both are written or neither.
  const TCommitEvent dono = OnCommit;
  if (renumerada)
    OnCommit = [this, dono](int operacao) {
      if (dono) dono(operacao);
      GravaLogAuditoriaNaTransacao(Log_Tavro, QStringLiteral("update"), QStringLiteral("F_NotasEntradaDetalhe"));
    };
  try {
    Grava();
  } catch (...) {
    OnCommit = dono;
    throw;
  }
  OnCommit = dono;
  Close();
}

void TF_NotasEntradaDetalhe::FormClose(TObject* Sender, TCloseAction& Action) {
  const TField* s = Campo("SITUACAO");
  const QString origem = Origem();
  if (s && s->AsString() == QLatin1String("D") && origem != QLatin1String("F") && origem != QLatin1String("E") &&
      MainTable && MainTable->State() != dsEdit)
    MainTable->Edit();
  // Text typed only in the observation memo is a change of the invoice too: the same question.
  TQuery* obs = F_NotasEntrada->Q_Observacoes;
  if (auto* edit = dynamic_cast<TDataAware*>(ActiveControl())) edit->UpdateRecord();
  if (MainTable && !NO_Update && DadosAlterados(obs) && !MainTable->UpdatesPending() && !DadosAlterados(MainTable)) {
    switch (MessageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mtConfirmation, mbYesNoCancel)) {
      case mrYes:
        PoeEmEdicao();
        Grava();
        break;
      case mrNo: obs->Cancel(); break;
      default: Action = caNone; return;
    }
  }
  TF_DetailGrid2::FormClose(Sender, Action);
  if (Action == caNone) return;
  if (alterou_tributacao) {
    auto q = Consulta(QStringLiteral(
        "BEGIN /*PRG# 6774*/ TAVRO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO(:SEQUENCIAL_NOTA); END;"));
    const TField* chave = Campo("SEQUENCIAL_NOTA_ENTRADA");
    q->ParamByName(QStringLiteral("SEQUENCIAL_NOTA")).SetValue(chave ? chave->Value() : Null());
    q->ExecSQL();
  }
  VerificaTotalDistribuicao();
}

// ---------------------------------------------------------------- exit handlers

void TF_NotasEntradaDetalhe::DBEdit1Exit(TObject*) {
  if (!EmEdicao()) return;
  const bool cliente = ParceiroCliente(*this);
  const auto limpa = [this](std::initializer_list<const char*> nomes) {
    for (const char* n : nomes)
      if (TField* f = Campo(n)) f->Clear();
  };
  const auto define = [this](const char* nome, const Variant& v) { Define(Campo(nome), v); };
  if (cliente) {
    limpa({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR", "CODIGO_CLIENTE_FORNECEDOR"});
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ codigo_cliente, Razao_Social FROM TAVRO_FIN.cliente WHERE (cgc = :cgc)"));
    q->ParamByName(QStringLiteral("cgc")).SetValue(Campo("CGC_CLIENTE")->Value());
    q->Open();
    if (!q->IsEmpty()) {
      define("CODIGO_CLIENTE", q->Fields()[0]->Value());
      define("CODIGO_CLIENTE_FORNECEDOR", q->Fields()[0]->Value());
      define("RAZAO_SOCIAL_CLIENTE", q->Fields()[1]->Value());
      define("NOME_CLIENTE_FORNECEDOR", q->Fields()[1]->Value());
    } else {
      limpa({"CODIGO_CLIENTE", "RAZAO_SOCIAL_CLIENTE"});
    }
    return;
  }
  limpa({"CODIGO_CLIENTE", "RAZAO_SOCIAL_CLIENTE", "CODIGO_CLIENTE_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR"});
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ codigo_fornecedor, Razao_Social, id_entidade FROM TAVRO_MAT.Fornecedor WHERE (cgc = :cgc)"));
  q->ParamByName(QStringLiteral("cgc")).SetValue(Campo("CGC_FORNECEDOR")->Value());
  q->Open();
  if (!q->IsEmpty()) {
    define("CODIGO_FORNECEDOR", q->Fields()[0]->Value());
    define("CODIGO_CLIENTE_FORNECEDOR", q->Fields()[0]->Value());
    define("RAZAO_SOCIAL_FORNECEDOR", q->Fields()[1]->Value());
    define("NOME_CLIENTE_FORNECEDOR", q->Fields()[1]->Value());
    define("ID_ENTIDADE", q->Fields()[2]->Value());
  } else {
    limpa({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR"});
  }
}

void TF_NotasEntradaDetalhe::DBEdit5Exit(TObject*) {
  if (!EmEdicao()) return;
  Define(Campo("RAZAO_SOCIAL_EMPRESA"),
         BuscaValorCampo(QStringLiteral("TAVRO_FIS.Empresa"), QStringLiteral("Razao_Social"),
                         QStringLiteral("Codigo_Empresa"), QString(), Campo("CODIGO_EMPRESA")->AsInteger()));
}

void TF_NotasEntradaDetalhe::DBEdit28Exit(TObject*) {
  // Tabs, partner and key edit follow a new category; leaving the same one keeps them.
  const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  const QString atual = cat ? cat->AsString() : QString();
  if (atual == categoria_ao_entrar_) return;
  categoria_ao_entrar_ = atual;
  PoeEmEdicao();
  MostraFolders();
  Valida_UF_Destino();
  ExibeChaveAcesso();
}

void TF_NotasEntradaDetalhe::DBEdit52Exit(TObject*) {
  if (!EmEdicao()) return;
  const TField* t = Campo("SEQUENCIAL_TRANSPORTADORA");
  if (!Vazio(t) && t->AsFloat() == 0) return;
  Define(Campo("RAZAO_SOCIAL_TRANSPORTADORA"),
         Vazio(t) ? Null()
                  : BuscaValorCampo(QStringLiteral("TAVRO_VEN.TRANSPORTADORA"), QStringLiteral("RAZAO_SOCIAL"),
                                    QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), QString(), t->Value()));
}

void TF_NotasEntradaDetalhe::DBEdit17Exit(TObject*) {
  if (!MainTable || MainTable->State() != dsEdit) return;
  if (DBEdit17->Text().trimmed().isEmpty()) {
    Define(Campo("ID_MODALIDADE_TRANSPORTE"), Null());
    Define(Campo("DESCRICAO_MODALIDADE_TRANSP"), QString());
    Define(Campo("UTILIZA_PLACA"), 0);
    return;
  }
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ * FROM TAVRO_MAT.modalidade_transporte WHERE codigo_modalidade_transporte = "
      ":codigo_modalidade_transporte"));
  q->ParamByName(QStringLiteral("codigo_modalidade_transporte")).SetAsString(DBEdit17->Text());
  q->Open();
  if (q->IsEmpty()) Recusa(QStringLiteral("Modalidade de Transporte não encontrada!"), mtWarning, DBEdit17);
  const int placa = q->FieldByName(QStringLiteral("UTILIZA_PLACA"))->AsInteger();
  Define(Campo("ID_MODALIDADE_TRANSPORTE"), q->FieldByName(QStringLiteral("ID_MODALIDADE_TRANSPORTE"))->Value());
  Define(Campo("DESCRICAO_MODALIDADE_TRANSP"), q->FieldByName(QStringLiteral("DESCRICAO_MODALIDADE_TRANSP"))->Value());
  Define(Campo("UTILIZA_PLACA"), placa);
  ExibePlacaVeiculo(placa == 1);
}

namespace {
Variant NomeDaCidade(const TField* id) {
  return BuscaValorCampo(QStringLiteral("tavro_fin.cidade"), QStringLiteral("descricao"), QStringLiteral("id_cidade"),
                         QString(), id ? id->Value() : Null());
}
}  // namespace

void TF_NotasEntradaDetalhe::DBEdit19Exit(TObject*) {
  if (EmEdicao()) Define(Campo("CID_ORIG_DESC"), NomeDaCidade(Campo("ORIGEM_FRETE")));
}

void TF_NotasEntradaDetalhe::DBEdit22Exit(TObject*) {
  if (EmEdicao()) Define(Campo("CID_DEST_DESC"), NomeDaCidade(Campo("DESTINO_FRETE")));
}

void TF_NotasEntradaDetalhe::DBEdtModeloDocumentoExit(TObject*) {
  TField* modelo = Campo("CODIGO_MODELO_DOCUMENTO");
  if (Vazio(modelo)) {
    Define(Campo("DESCRICAO_MODELO_DOCUMENTO"), QString());
    Define(Campo("ID_MODELO_DOCUMENTO_EFD"), Null());
  } else {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ Descricao, id_modelo_documento_efd FROM TAVRO_fis.modelo_documento_efd WHERE codigo = "
        ":codigo"));
    q->ParamByName(QStringLiteral("codigo")).SetAsString(modelo->AsString());
    q->Open();
    if (!q->IsEmpty()) {
      Define(Campo("DESCRICAO_MODELO_DOCUMENTO"), q->Fields()[0]->Value());
      Define(Campo("ID_MODELO_DOCUMENTO_EFD"), q->Fields()[1]->Value());
      ExibeNotaEnergiaEletrica();
    } else {
      Define(Campo("DESCRICAO_MODELO_DOCUMENTO"), QString());
      Define(Campo("ID_MODELO_DOCUMENTO_EFD"), Null());
      PageControl1->SetActivePage(TabSheet1);
      Recusa(QStringLiteral("Modelo do Documento inválido ou não cadastrado!"), mtWarning, DBEdtModeloDocumento);
    }
  }
  ExibeChaveAcesso();
}

// ---------------------------------------------------------------- search buttons

namespace {
// A value chosen in a search goes into the field and the field's exit handler runs.
void Escolhido(TF_NotasEntradaDetalhe& f, TDBEdit* campo, const Variant& v) {
  if (VarIsNull(v)) return;
  if (F_NotasEntrada->Q_Nota_Entrada->State() != dsEdit && F_NotasEntrada->Q_Nota_Entrada->State() != dsInsert)
    F_NotasEntrada->Q_Nota_Entrada->Edit();
  F_NotasEntrada->Q_Nota_Entrada->FieldByName(campo->DataField())->SetValue(v);
  if (campo->OnExit) campo->OnExit(campo);
  (void)f;
}

Variant Pesquisa(const QString& sql, int campo, bool palavra) {
  F_PesquisaGlobal->Query->SQL().SetText(sql);
  F_PesquisaGlobal->ResultField = campo;
  F_PesquisaGlobal->WordSearch = palavra;
  return F_PesquisaGlobal->Open();
}

void Foca(TWinControl* c) {
  if (c->CanFocus()) c->SetFocus();
}
}  // namespace

void TF_NotasEntradaDetalhe::b_fornecedorClick(TObject*) {
  Foca(DBEdit1);
  const bool cliente = ParceiroCliente(*this);
  SQL = cliente ? QStringLiteral("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_cliente \"Código\", cgc "
                                 "\"CGC\", nome_fantazia \"Fantasia\" FROM TAVRO_FIN.Cliente")
                : QStringLiteral("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_fornecedor \"Código\", cgc "
                                 "\"CGC\", nome_fantasia \"Fantasia\" FROM TAVRO_MAT.Fornecedor");
  Escolhido(*this, DBEdit1, F_PesquisaGlobal5->Open(SQL, 3, 1, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::b_empresaClick(TObject*) {
  Foca(DBEdit5);
  SQL = QStringLiteral(
      "select /*PRG# 6774*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from tavro_fis.empresa\n"
      " where tavro.permissao_empresa(empresa.codigo_empresa) = 1 ");
  Escolhido(*this, DBEdit5, Pesquisa(SQL, 1, false));
}

void TF_NotasEntradaDetalhe::b_categoriaClick(TObject*) {
  Foca(DBEdit28);
  SQL = QStringLiteral(
            "SELECT /*PRG# 6774*/ t.descricao \"Descrição\", t.sequencial_categoria_entrada \"Código\"\n"
            "  FROM TAVRO_MAT.Categoria_Nota_Entrada t WHERE 1 = 1") +
        kCategoriaPermitida;
  Escolhido(*this, DBEdit28, Pesquisa(SQL, 2, false));
}

void TF_NotasEntradaDetalhe::SpeedButton10Click(TObject*) {
  Foca(DBEdit52);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ sequencial_transportadora \"Código\", Razao_Social \"Razão Social\" FROM "
      "tavro_ven.transportadora");
  Escolhido(*this, DBEdit52, F_PesquisaGlobal5->Open(SQL, 1, 2, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::b_modalidadeClick(TObject*) {
  Foca(DBEdit17);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ codigo_modalidade_transporte \"Código\", descricao_modalidade_transp \"Descrição\"\n"
      "  FROM TAVRO_MAT.MODALIDADE_TRANSPORTE WHERE descricao_modalidade_transp like :wordsearch");
  Result = Pesquisa(SQL, 1, true);
  Escolhido(*this, DBEdit17, Result);
}

void TF_NotasEntradaDetalhe::btnCidadeOrigemClick(TObject*) {
  Foca(DBEdit19);
  SQL = QStringLiteral("SELECT /*PRG# 6774*/ id_cidade \"Código\", Descricao \"Cidade\", UF FROM tavro_fin.cidade");
  Escolhido(*this, DBEdit19, F_PesquisaGlobal5->Open(SQL, 1, 2, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::btnCidadeDestinoClick(TObject*) {
  Foca(DBEdit22);
  SQL = QStringLiteral("SELECT /*PRG# 6774*/ id_cidade \"Código\", Descricao \"Cidade\", UF FROM tavro_fin.cidade");
  Escolhido(*this, DBEdit22, F_PesquisaGlobal5->Open(SQL, 1, 2, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::B_ModeloDocumentoClick(TObject*) {
  Foca(DBEdtModeloDocumento);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ Codigo \"Código\", Descricao \"Descrição\"\n"
      "  FROM tavro_fis.modelo_documento_efd WHERE Descricao like :WordSearch");
  const Variant v = Pesquisa(SQL, 1, true);
  Escolhido(*this, DBEdtModeloDocumento, VarIsNull(v) ? v : Variant(VarToStr(v)));
}

void TF_NotasEntradaDetalhe::SpeedButton5Click(TObject*) {
  Foca(DBEdit32);
  const TField* entidade = Campo("ID_ENTIDADE");
  SQL = QStringLiteral(
            "SELECT /*PRG# 6774*/ id_propriedade_rural \"Propriedade Rural\", descricao \"Descrição\", cep \"Cep\",\n"
            "       endereco || ' ' || numero \"Endereço\", telefone \"Telefone\"\n"
            "  FROM tavro_pec.propriedade_rural WHERE id_entidade = ") +
        QString::number(entidade ? entidade->AsInteger() : 0);
  const Variant v = F_PesquisaGlobal5->Open(SQL, 1, 2, 3, pgWordSearch);
  Escolhido(*this, DBEdit32, VarIsNull(v) ? v : Variant(StrToFloatDef(VarToStr(v), 0)));
}

void TF_NotasEntradaDetalhe::SpeedButton9Click(TObject*) {
  Foca(DBEdit51);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ o.id_ordem_compra_gado \"Ordem Compra\", E.nome \"Pecuarista\"\n"
      "  FROM tavro_pec.ordem_compra_gado o, tavro_ven.entidade e\n"
      " WHERE e.id_entidade = o.id_entidade_proprietario AND o.situacao <> 'CA'");
  const TField* fornecedor = Campo("CODIGO_FORNECEDOR");
  if (fornecedor && fornecedor->AsInteger() != 0)
    SQL += QStringLiteral("  AND e.codigo_entidade = ") + QString::number(fornecedor->AsInteger());
  Escolhido(*this, DBEdit51, F_PesquisaGlobal5->Open(SQL, 1, 1, 1, pgWordSearch));
}

void TF_NotasEntradaDetalhe::SpeedButton8Click(TObject*) {
  Foca(DBEdit50);
  SQL = QStringLiteral("SELECT /*PRG# 6774*/ descricao \"Descrição\", codigo_indice \"Código\" FROM TAVRO_FIN.indice");
  Escolhido(*this, DBEdit50, Pesquisa(SQL, 2, false));
}

namespace {
// The text of a company code for a statement; only digits reach the text.
QString EmpresaDaNota() {
  const TField* e = F_NotasEntrada->MainTable->FindField(QStringLiteral("CODIGO_EMPRESA"));
  return QString::number(e ? e->AsInteger() : 0);
}

// A typed code as the number the registers key on; a text that is no number finds nothing.
Variant Codigo(const TField* f) {
  if (Vazio(f)) return Null();
  double d = 0;
  return TryStrToFloat(f->AsString().trimmed(), d) ? Variant(d) : Variant(f->AsString());
}
}  // namespace

void TF_NotasEntradaDetalhe::SpeedButton6Click(TObject*) {
  Foca(DBEdit46);
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ X.* FROM (SELECT descricao \"Descrição\", Codigo_Empenho \"Código\"\n"
      "                                 FROM TAVRO_ger.Empenho\n"
      "                                WHERE ativo = 1 AND tipo_empenho_financeiro = 1) X");
  if (plano_contas_unificado == 1) {
    const QString empresa = EmpresaDaNota();
    SQL += QStringLiteral(
               ", tavro_fis.conta_contabil cc\n"
               " WHERE x.\"Código\" = cc.conta\n"
               "   AND (cc.codigo_empresa = ") +
           empresa +
           QStringLiteral(
               "\n        OR cc.codigo_empresa IN (SELECT f.codigo_empresa FROM tavro_fis.filial f\n"
               "                                  WHERE f.codigo_empresa_filial = ") +
           empresa +
           QStringLiteral("))\n   AND tavro_fis.pkg_conta_contabil.possui_filhos(cc.codigo_conta_contabil) = 0");
  }
  Escolhido(*this, DBEdit46, Pesquisa(SQL, 2, false));
}

void TF_NotasEntradaDetalhe::SpeedButton7Click(TObject*) {
  Foca(DBEdit47);
  if (plano_contas_unificado == 1) verifica_conta_contabil(StrToFloatDef(Campo("CODIGO_EMPENHO")->AsString(), 0));
  SQL = QStringLiteral(
      "SELECT /*PRG# 6774*/ descricao \"Descrição\", Codigo_Objeto_Custo \"Código\" FROM TAVRO_ger.Objeto_Custo\n"
      " WHERE Ativo = 1");
  const bool daConta = plano_contas_unificado == 1 && !Q_ContaContabil->IsEmpty() &&
                       Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() > 1;
  if (daConta)
    SQL += QStringLiteral(
        "\n   AND Codigo_Objeto_Custo IN (SELECT c.codigo_objeto_custo FROM tavro_fis.conta_contabil_objeto_custo c\n"
        "                                WHERE c.codigo_conta_contabil = :codigo_conta_contabil)");
  F_PesquisaGlobal->Query->SQL().SetText(SQL);
  if (daConta)
    F_PesquisaGlobal->Query->ParamByName(QStringLiteral("codigo_conta_contabil"))
        .SetValue(Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))->Value());
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = false;
  Escolhido(*this, DBEdit47, F_PesquisaGlobal->Open());
}

// ---------------------------------------------------------------- cost panel and other exits

void TF_NotasEntradaDetalhe::verifica_conta_contabil(double codigo_empenho) {
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(codigo_empenho);
  const TField* empresa = F_NotasEntrada->MainTable->FindField(QStringLiteral("CODIGO_EMPRESA"));
  Q_ContaContabil->ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa ? empresa->Value() : Null());
  Q_ContaContabil->Open();
  PoeEmEdicao();
  const bool conta = !Q_ContaContabil->IsEmpty();
  const int centro = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO"))->AsInteger() : 0;
  const int objetos = conta ? Q_ContaContabil->FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO"))->AsInteger() : 0;
  const auto trava = [this](bool livre) {
    SpeedButton7->SetEnabled(livre);
    DBEdit47->SetReadOnly(!livre);
  };
  if (centro == 1 && objetos == 1) {
    Define(Campo("CODIGO_OBJETO_CUSTO"), Q_ContaContabil->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->Value());
    Define(Campo("DESCRICAO_OBJETO_CUSTO"), Q_ContaContabil->FieldByName(QStringLiteral("DESCRICAO"))->Value());
    trava(false);
  } else if (centro != 0) {
    trava(true);
  } else {
    Define(Campo("CODIGO_OBJETO_CUSTO"), Null());
    Define(Campo("DESCRICAO_OBJETO_CUSTO"), Null());
    trava(false);
  }
}

void TF_NotasEntradaDetalhe::DBEdit32Exit(TObject*) {
  if (!EmEdicao()) return;
  const TField* id = Campo("ID_PROPRIEDADE_RURAL");
  if (Vazio(id) || id->AsFloat() == 0) return;
  const Variant nome = BuscaValorCampo(QStringLiteral("TAVRO_PEC.PROPRIEDADE_RURAL"), QStringLiteral("DESCRICAO"),
                                       QStringLiteral("ID_PROPRIEDADE_RURAL"), QString(), id->AsFloat());
  Define(Campo("PROPRIEDADE_RURAL"), VarIsNull(nome) ? nome : Variant(VarToStr(nome)));
}

void TF_NotasEntradaDetalhe::DBEdit50Exit(TObject*) {
  if (!EmEdicao()) return;
  Define(Campo("DESCRICAO_INDICE"), BuscaValorCampo(QStringLiteral("tavro_fin.indice"), QStringLiteral("descricao"),
                                                    QStringLiteral("codigo_indice"), QString(),
                                                    Codigo(Campo("CODIGO_INDICE"))));
}

void TF_NotasEntradaDetalhe::DBEdit46Exit(TObject*) {
  if (!EmEdicao()) return;
  const TField* empenho = Campo("CODIGO_EMPENHO");
  Define(Campo("DESCRICAO_EMPENHO"), BuscaValorCampo(QStringLiteral("TAVRO_ger.Empenho"), QStringLiteral("Descricao"),
                                                     QStringLiteral("Codigo_Empenho"), QString(), Codigo(empenho)));
  if (DBEdit46->Text().trimmed().isEmpty()) return;
  if (plano_contas_unificado == 1) verifica_conta_contabil(StrToFloatDef(empenho->AsString(), 0));
  auto q = Consulta(QStringLiteral(
      "Select /*PRG# 6774*/ ativo, tipo_empenho_financeiro from tavro_ger.empenho Where codigo_empenho = :codigo_empenho"));
  q->ParamByName(QStringLiteral("codigo_empenho")).SetValue(Codigo(empenho));
  q->Open();
  if (q->IsEmpty()) return;
  if (q->Fields()[0]->AsInteger() == 0) Recusa(QStringLiteral("Empenho Desativado!!"), mtWarning, DBEdit46);
  if (q->Fields()[1]->AsInteger() == 0)
    Recusa(QStringLiteral("Empenho não ativado para Financeiro!!"), mtWarning, DBEdit46);
}

void TF_NotasEntradaDetalhe::DBEdit47Exit(TObject*) {
  if (!EmEdicao()) return;
  const TField* objeto = Campo("CODIGO_OBJETO_CUSTO");
  Define(Campo("DESCRICAO_OBJETO_CUSTO"),
         BuscaValorCampo(QStringLiteral("TAVRO_GER.Objeto_Custo"), QStringLiteral("Descricao"),
                         QStringLiteral("Codigo_Objeto_Custo"), QString(), Codigo(objeto)));
  if (DBEdit47->Text().trimmed().isEmpty()) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ ativo from TAVRO_ger.objeto_custo where codigo_objeto_custo = :codigo_objeto_custo"));
  q->ParamByName(QStringLiteral("codigo_objeto_custo")).SetValue(Codigo(objeto));
  q->Open();
  if (q->IsEmpty() || q->Fields()[0]->AsInteger() == 0)
    Recusa(QStringLiteral("Objeto de Custo não esta Ativo!!"), mtWarning, DBEdit47);
}

void TF_NotasEntradaDetalhe::DBETimbradoExit(TObject*) {
  if (!EmEdicao()) return;
  const TField* numero = Campo("NUMERO_TIMBRADO");
  if (!numero || numero->IsNull()) {
    Define(Campo("ID_CONTROLE_TIMBRADO"), Null());
    Define(Campo("DATA_VALIDADE"), Null());
    return;
  }
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ c.id_controle_timbrado, c.numero_timbrado, c.data_validade FROM tavro_fis.controle_timbrado c "
      "WHERE c.codigo_fornecedor = :codigo_fornecedor AND c.numero_timbrado = :numero_timbrado"));
  const TField* fornecedor = Campo("CODIGO_FORNECEDOR");
  q->ParamByName(QStringLiteral("codigo_fornecedor")).SetValue(fornecedor ? fornecedor->Value() : Null());
  q->ParamByName(QStringLiteral("numero_timbrado")).SetAsString(numero->AsString());
  q->Open();
  if (q->IsEmpty())
    Recusa(QStringLiteral("Número Timbrado inválido ou não cadastrado! Por favor, verifique!"), mtError, DBETimbrado);
  Define(Campo("ID_CONTROLE_TIMBRADO"), q->Fields()[0]->Value());
  Define(Campo("DATA_VALIDADE"), q->Fields()[2]->Value());
}

// ---------------------------------------------------------------- NCM, tabs and the cost total

void TF_NotasEntradaDetalhe::validaNcm(const QString& ncm) {
  if (ncm.left(2) == QLatin1String("99")) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ t.* FROM TAVRO_FIS.CLASSIFICACAO_FISCAL t WHERE TAVRO.SO_NUMERO(t.codigo_ncm) = :ncm"));
  q->ParamByName(QStringLiteral("ncm")).SetAsString(ncm);
  q->Open();
  if (q->IsEmpty())
    Recusa(QStringLiteral("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"),
           mtError, nullptr);
}

void TF_NotasEntradaDetalhe::PageControl1Change(TObject*) {
  HabilitaDesabilitaTributacao();
  const TField* chave = Campo("SEQUENCIAL_NOTA_ENTRADA");
  if (PageControl1->ActivePage() == TabSheet3) AbreTributacao(*this, chave ? chave->Value() : Null());
  for (TQuery* q : {Q_DistribuicaoCusto, Q_Total_Custo}) {
    q->Close();
    q->Params()[0].SetValue(chave ? chave->Value() : Null());
    q->Open();
  }
  // Re-attaching the item grid repaints it.
  DBGrid3->SetDataSource(nullptr);
  DBGrid3->SetDataSource(DS_Item_Entrada);
}

void TF_NotasEntradaDetalhe::VerificaTotalDistribuicao() {
  if (!TabSheet9->TabVisible()) return;
  const TField* valor = Campo("VALOR_TOTAL");
  const double total = valor ? valor->AsFloat() : 0;
  const double distribuido = Q_Total_Custo->Active() && !Q_Total_Custo->IsEmpty()
                                 ? Q_Total_Custo->FieldByName(QStringLiteral("VALOR_DISTRIBUIDO"))->AsFloat()
                                 : 0;
  // Money compared in cents, so a sum of lines equal to the total is never refused by a binary remainder.
  if (std::llround((total + dif_mercadoria) * 100) == std::llround(distribuido * 100)) return;
  MessageDlg(QStringLiteral("O total do rateio custo ( ") + FormatFloat(QStringLiteral("#,###,##0.00"), distribuido) +
                 QStringLiteral(" ) não confere com o ") + QStringLiteral("\n") + QStringLiteral("valor da nota ( ") +
                 FormatFloat(QStringLiteral("#,###,##0.00"), total) + QStringLiteral(" ) !"),
             mtError, mbOK);
  PageControl1->SetActivePage(TabSheet9);
  Foca(DBGrid9);
  PoeEmEdicao();
  Abort();
}

// ---------------------------------------------------------------- taxes, freight and cost tabs

void TF_NotasEntradaDetalhe::HabilitaDesabilitaTributacao() {
  if (Devolucao()) return;
  if (!TabSheet2->TabVisible()) {
    Adicionar1->SetEnabled(true);
    Excluir1->SetEnabled(true);
    return;
  }
  const TField* origem = Q_Grid_Tributacao->Active() && !Q_Grid_Tributacao->IsEmpty()
                             ? Q_Grid_Tributacao->FindField(QStringLiteral("ORIGEM"))
                             : nullptr;
  Excluir1->SetEnabled(!origem || origem->AsString() != QLatin1String("A"));
}

void TF_NotasEntradaDetalhe::Q_Grid_TributacaoAfterOpen(TDataSet* DataSet) {
  for (const char* nome : {"ALIQUOTA", "ALIQUOTA_ICMS_CORRESP"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("##,###,##0.0000"));
  for (const char* nome : {"BASE_CALCULO", "IMPOSTO_CREDITADO"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("#,###,###,##0.00"));
}

void TF_NotasEntradaDetalhe::Q_Grid_TributacaoBeforePost(TDataSet* DataSet) {
  alterou_tributacao = true;
  static const char* const kTipos[] = {"ICMS", "IPI", "PIS", "COFINS"};
  static const char* const kTributacoes[] = {"Tributado", "Isentas", "Outras", "Diferença"};
  const int tipo = DataSet->FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO"))->AsInteger();
  if (tipo >= 1 && tipo <= 4)
    DataSet->FieldByName(QStringLiteral("TIPO_IMPOSTO"))->SetAsString(QString::fromLatin1(kTipos[tipo - 1]));
  const int tributacao = DataSet->FieldByName(QStringLiteral("CODIGO_TIPO_TRIBUTACAO"))->AsInteger();
  if (tributacao >= 1 && tributacao <= 4)
    DataSet->FieldByName(QStringLiteral("TRIBUTACAO"))->SetAsString(QString::fromUtf8(kTributacoes[tributacao - 1]));
}

void TF_NotasEntradaDetalhe::Q_Outra_TributacaoAfterOpen(TDataSet* DataSet) {
  for (const char* nome : {"BASE_CALCULO", "IMPOSTO_CREDITADO"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
  if (TField* f = DataSet->FindField(QStringLiteral("ALIQUOTA"))) f->SetDisplayFormat(QStringLiteral("##,###,##0.0000"));
  b_modifica_outros_impostos->SetEnabled(!DataSet->IsEmpty());
  Modifica5->SetEnabled(!DataSet->IsEmpty());
}

void TF_NotasEntradaDetalhe::Q_Frete_NotaAfterOpen(TDataSet* DataSet) {
  if (TField* f = DataSet->FindField(QStringLiteral("VALOR_TOTAL"))) f->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
  b_modifica_frete->SetEnabled(!DataSet->IsEmpty());
}

// ---------------------------------------------------------------- grids and memos

void TF_NotasEntradaDetalhe::TabSheet2Show(TObject*) {
  // Moving off the first row and back repaints the grid on its first item.
  if (!Q_Item_Entrada->Active()) return;
  Q_Item_Entrada->Next();
  Q_Item_Entrada->First();
}

void TF_NotasEntradaDetalhe::DBGrid3TitleClick(TColumn* Column) {
  TDBGrid* grade = DBGrid3;
  OrdenaGridPeloTitulo(grade, Column);
}

void TF_NotasEntradaDetalhe::DBGrid9TitleClick(TColumn* Column) {
  TDBGrid* grade = DBGrid9;
  OrdenaGridPeloTitulo(grade, Column);
}

void TF_NotasEntradaDetalhe::DBMemo1KeyPress(TObject* Sender, char16_t& Key) {
  if (Key != u'\t') return;
  Key = 0;
  SelectNext(dynamic_cast<TWinControl*>(Sender), true, true);
}

void TF_NotasEntradaDetalhe::DBMemoOBSLivroKeyPress(TObject* Sender, char16_t& Key) { DBMemo1KeyPress(Sender, Key); }
