/*
 * Runs the detail window of one incoming invoice, working on the current row of the browse's
 * Q_Nota_Entrada rather than on a copy. The constructor builds controls, queries and item pages
 * once; FormShow then runs at each showing, binds the controls, reopens the queries on the
 * invoice's key and decides what can be seen and edited. That decision starts from the origin, is
 * refined by the category's switches in MostraFolders and Valida_UF_Destino, and ends with
 * configuration settings, so later steps deliberately override earlier ones. Campo, EmEdicao and
 * PoeEmEdicao are the common way to the row. The destructor unbinds controls before freeing the
 * data objects behind them.
 */
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>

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

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include "module/incoming_invoices/U_NotasEntradaDetalhe_p.h"

using namespace notadetalhe;

// The constructor does not assign it; the destructor clears it if it still points to the form
// being destroyed.
TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe = nullptr;

// Builds controls first and wires them afterwards, because the handlers and the Cria functions use
// the members assigned above them. CriaItensTexto, for one, needs TabSheet7 and DBGrid4. No
// invoice is read here: binding and opening wait for FormShow.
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
  GrSituacao = Cria<TGroupBox>(this, PanelTopo, "GrSituacao", 730, 4, 160, 80);
  GrSituacao->SetCaption(QStringLiteral("Situação"));
  DBTextSituacao = Cria<TDBText>(this, GrSituacao, "DBTextSituacao", 8, 18, 150, 17);
  Rotulo(this, GrSituacao, QStringLiteral("Senha"), 8, 40);
  DBTextSenha = Cria<TDBText>(this, GrSituacao, "DBTextSenha", 50, 40, 100, 17);
  Rotulo(this, PanelTopo, QStringLiteral("Chave de acesso NFe"), 490, 86)->SetWidth(200);
  // Wide enough for the whole mask of the key.
  DBEdit_ChaveAcessoNFe = Cria<TDBEdit>(this, PanelTopo, "DBEdit_ChaveAcessoNFe", 490, 102, 404, 21);
  // Starts locked; ExibeChaveAcesso decides for the invoice at hand whether the key may be typed.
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
  // Pages stand in the order of the calls below. Several share the caption "Itens" because each
  // serves another kind of invoice, and FormShow and MostraFolders choose which of them is seen.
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
  // The observation column keeps 500 characters: the memo takes no more than is stored.
  DBMemo1->SetMaxLength(500);
  // Sends the Tab key on to the next control instead of writing it into the text.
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
      // Position in the grid of four columns. For i = 5, the ICMS Subst. edit, left is 8 + 1 * 110
      // = 118 and top is 84 + 1 * 40 = 124.
      const int left = 8 + (i % 4) * 110, top = 84 + (i / 4) * 40;
      ++i;
      // The null entry is a gap: i has already advanced, so its cell stays empty and Peso Bruto,
      // at i = 8, opens the third row at left 8, top 164.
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
    // Steps of 86 put the five edits at 4, 90, 176, 262 and 348; the last ends at 430, inside the
    // panel's width of 436. A sixth would not fit without new measures.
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

  CriaConsultas();
  // Search buttons, F3 in their fields and the exit handlers.
  const auto f3 = [](TDBEdit* campo, TSpeedButton* botao, bool semTeste) {
    // The two values are captured by copy because the handler outlives this lambda. With semTeste
    // true F3 clicks even a disabled button, as the document model's field asks; the other fields
    // respect the button's state.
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
  // Keeps the category as it was before the user typed. FormShow stores the same value at opening,
  // so there is a starting point even before the field is first entered.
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
  // Closes the gap the hidden button leaves in the bar.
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

// Works from users to used: the item pages release their own objects, then the controls drop their
// data sources, and then data sources, queries and update objects go. Deleting a dataset ahead of
// its data source, or a data source ahead of its controls, would leave pointers to freed objects.
TF_NotasEntradaDetalhe::~TF_NotasEntradaDetalhe() {
  LiberaItensAnimal();
  LiberaItensDevolucao();
  LiberaItensTexto();
  LiberaItens();
  LiberaAbas();
  // The session flag outlives no header; a closed database just has nothing to reset.
  try {
    // The browse may already be gone, hence the test. An exception must not leave a destructor,
    // since that would end the program, so the catch swallows whatever the database call raises.
    if (F_NotasEntrada) SetarNotaSuprimento(false);
  } catch (...) {
  }
  // Data-aware controls let go of the browse's data sources before they go.
  for (TDBGrid* g : {DBGrid3, DBGrid10, DBGridEspecie, DBGrid4, DBGrid5, DBGrid6, DBGrid9}) g->SetDataSource(nullptr);
  // The data source goes before its query, the order followed by the pairs further down as well.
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
  // These two texts are not in the grid and lookup loops above, so they are unbound by hand before
  // the cost data sources are deleted.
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
  // Compares first, so destroying one instance does not wipe the pointer to another.
  if (F_NotasEntradaDetalhe == this) F_NotasEntradaDetalhe = nullptr;
}

// ---------------------------------------------------------------- helpers

TField* TF_NotasEntradaDetalhe::Campo(const char* nome) const {
  // Prefers the browse's query and falls back to MainTable when there is no browse. The result is
  // null when there is no query or the column is not selected, so callers test it unless the
  // column is known to be there.
  TQuery* n = F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : MainTable;
  return n ? n->FindField(QString::fromLatin1(nome)) : nullptr;
}

// Insert counts as editing too. Code that writes to the row while showing it asks this first, so
// merely looking at an invoice does not change it.
bool TF_NotasEntradaDetalhe::EmEdicao() const {
  TQuery* n = F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : MainTable;
  return n && (n->State() == dsEdit || n->State() == dsInsert);
}

void TF_NotasEntradaDetalhe::PoeEmEdicao() {
  // Unlike EmEdicao this has no fallback to MainTable: F_NotasEntrada must exist whenever the row
  // is not in edit state.
  if (!EmEdicao()) F_NotasEntrada->Q_Nota_Entrada->Edit();
}

// Tells whether the invoice itself is a return, by its DESC_ORIGEM. The category's own switch,
// kept in Chaves::devolucao and v_devolucao, is another matter, and the two can differ:
// MostraFolders handles each case.
bool TF_NotasEntradaDetalhe::Devolucao() const {
  const TField* f = Campo("DESC_ORIGEM");
  return f && f->AsString() == QLatin1String("DEVOLUCAO");
}

// Gives the origin's code, compared elsewhere with letters such as F, E, D, M and R. A missing
// column yields an empty text, which matches none of them.
QString TF_NotasEntradaDetalhe::Origem() const {
  const TField* f = Campo("ORIGEM");
  return f ? f->AsString() : QString();
}

// Needs the browse form and its dataset. FormShow calls it before anything else, so that the steps
// after it work with bound controls.
void TF_NotasEntradaDetalhe::LigaCampos() {
  TDataSource* ds = F_NotasEntrada->DS_Nota_Entrada;
  // Pairs each control with a column of the browse. DBTextSenha, captioned "Senha", displays the
  // invoice's key, and VALOR_TOTAL feeds two controls, DBEdit42 and DBTextValorNota.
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
  // The observations come from a data source of their own, not from the invoice row, so they are
  // bound outside the table.
  DBMemo1->SetDataSource(F_NotasEntrada->DS_Observacoes);
  DBMemo1->SetDataField(QStringLiteral("OBSERVACOES"));
}

// ---------------------------------------------------------------- services

bool TF_NotasEntradaDetalhe::usuario_autorizado_alterar_notas() {
  // USER is the Oracle login of the current session, so the answer belongs to the connected
  // database user. No employee with that user name, or a flag other than 1, means not authorised.
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ F.ALTERAR_VALOR_NOTA FROM TAVRO_RH.FUNCIONARIO F WHERE F.USERNAME = TRIM(USER)"));
  q->Open();
  return !q->IsEmpty() && q->Fields()[0]->AsInteger() == 1;
}

// Asks the category whether the purchase order's issue must be validated. A missing category binds
// null, which equals no key, so the query comes back empty and the answer is false.
bool TF_NotasEntradaDetalhe::validar_emissao_compra() {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ c.validar_emissao_ordem_compra FROM TAVRO_MAT.CATEGORIA_NOTA_ENTRADA c WHERE "
      "c.sequencial_categoria_entrada = :sequencial_categoria"));
  const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  q->ParamByName(QStringLiteral("sequencial_categoria")).SetValue(cat ? cat->Value() : Null());
  q->Open();
  return !q->IsEmpty() && q->Fields()[0]->AsInteger() == 1;
}

// Stores the flag on the server through the package. The block's COMMIT also ends any transaction
// open in the same session, so this must not be called in the middle of unsaved database work.
// FormShow sets the flag for the invoice shown, and the destructor resets it.
void TF_NotasEntradaDetalhe::SetarNotaSuprimento(bool v_nota_suprimento) {
  auto q = Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ Tavro_mat.pkg_nota_entrada.set_nota_suprimento(:p_nota_suprimento); COMMIT; END;"));
  q->ParamByName(QStringLiteral("p_nota_suprimento")).SetAsInteger(v_nota_suprimento ? 1 : 0);
  q->ExecSQL();
}

// The access key can be typed when the document model is marked electronic and IMPRIME_NOTA is 0
// or absent. MostraFolders copies that column from the category during editing, so a change of
// category can change the answer here.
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

// Shows the connection and tension fields for three document models and fills them from the
// company's parameters; for any other model it zeroes what was set and hides the panel. Both
// lookup queries are opened by FormShow before it calls this.
void TF_NotasEntradaDetalhe::ExibeNotaEnergiaEletrica() {
  const TField* modelo = Campo("CODIGO_MODELO_DOCUMENTO");
  const QString m = modelo ? modelo->AsString() : QString();
  TField* ligacao = Campo("CODIGO_TIPO_LIGACAO");
  TField* tensao = Campo("CODIGO_GRUPO_TENSAO");
  // The codes are compared as text, leading zero included: "6" would not match "06".
  if (m == QLatin1String("06") || m == QLatin1String("28") || m == QLatin1String("29")) {
    pnlNotaEnergiaEletrica->SetVisible(true);
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 6774*/ CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO FROM TAVRO_MAT.PARAMETRO_MATERIAIS WHERE "
        "CODIGO_EMPRESA = :codigo_empresa"));
    const TField* empresa = Campo("CODIGO_EMPRESA");
    q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa ? empresa->Value() : Null());
    q->Open();
    // A company without parameters keeps the panel visible and the columns as they are.
    if (q->IsEmpty()) return;
    // The codes are texts: an empty one counts as 0, as does one that is no number.
    const auto numero = [](const TField* f) { return Vazio(f) ? 0.0 : StrToFloatDef(f->AsString().trimmed(), 0); };
    const auto padrao = [this, &numero](TField* coluna, const TField* parametro) {
      // A default goes in when the column holds nothing or 0 and the parameter is positive. An
      // empty column with parameter "2" receives "2"; a column already at "1" keeps it, and a
      // parameter "0" writes nothing.
      if (!coluna || numero(coluna) != 0 || numero(parametro) <= 0) return;
      // Edit state is entered here, after the tests, so an invoice whose codes are complete is
      // shown without being put into editing.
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
// The zeros are what a caller holds when LeChaves finds no category; such a caller gets false and
// stops before using them.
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
  // Fields are copied by position, so this list must follow the SELECT column by column: index 5
  // takes objeto_custo_item_nota_entrada into c.objeto_custo. A new switch needs a field, a column
  // and an entry here at the same place, and a higher loop limit.
  int* destino[] = {&c.servicos,  &c.frete,           &c.estoque,        &c.livro_fiscal,
                    &c.conta_debito, &c.objeto_custo, &c.devolucao,      &c.imprime_nota_devolucao,
                    &c.registro_88_grf, &c.importacao, &c.nota_complemento, &c.realizar_apontamento};
  for (int i = 0; i < 12; ++i) *destino[i] = q->Fields()[i]->AsInteger();
  return true;
}
}  // namespace

// Arranges tabs and panels after the category's switches, the origin and whether the invoice is a
// return. It runs after FormShow has made a first choice by origin and refines it. Some branches
// also write to the invoice row, clearing columns whose controls are being hidden.
void TF_NotasEntradaDetalhe::MostraFolders() {
  PnlTransportadora->SetVisible(false);
  GrComplemento->SetVisible(false);
  const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  const Variant categoria = cat ? cat->Value() : Null();
  // The name is rewritten only during editing, because it is a column of the invoice row. The
  // condition in kCategoriaPermitida narrows the search, so a category it does not let through
  // leaves the name empty; the two category values below then keep what they had.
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
  // With an unknown category the transport and complement groups stay hidden and the tabs remain
  // as FormShow left them.
  if (!LeChaves(categoria, c)) return;
  // Takes the print switch over into the invoice, where ExibeChaveAcesso reads it to decide about
  // the access key.
  if (EmEdicao()) Define(Campo("IMPRIME_NOTA"), c.imprime_nota_devolucao);

  const QString origem = Origem();
  const bool fe = origem == QLatin1String("F") || origem == QLatin1String("E");
  const TField* automatica = Campo("AUTOMATICA");
  // Within origins F and E this flag picks the item page: nonzero gives TabSheet8, zero gives
  // TabSheet7.
  const bool gado = automatica && automatica->AsInteger() != 0;
  const bool devolucao = Devolucao();
  if (!devolucao) {
    // Item pages hang on the category asking for stock or being a complement. Without either only
    // TabSheet2 is hidden here, and for origins F and E the page chosen in FormShow stays as it
    // was.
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
  // Height zero as well as invisible; the branch that brings the panel back restores the 67
  // pixels.
  PnlComplemento->SetHeight(0);
  // What a previous invoice hid of the transport panel comes back first.
  const auto transporte = [this](bool visivel) {
    for (int i = 0; i < PnlTransportadora->ControlCount(); ++i) PnlTransportadora->Controls(i)->SetVisible(visivel);
  };
  transporte(true);
  if (!fe) {
    // Transport data is asked for on an import, or on register 88 with origin M. In other cases
    // the group is hidden and, during editing, its columns are cleared, so values typed under a
    // previous category are not saved out of sight.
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
      // On an import the purchase order is left out, so in this branch its controls remain for
      // register 88 invoices of origin M.
      for (TControl* o : std::initializer_list<TControl*>{LabelOrdemCompra, DBEdit51, SpeedButton9})
        o->SetVisible(c.importacao != 1);
    }
  } else {
    PnlTransportadora->SetVisible(true);
    // For origins F and E the transport data is for reading: the panel is shown with its controls
    // disabled and without the transport mode.
    HabilitaControles(PnlTransportadora, false);
    for (TControl* m : std::initializer_list<TControl*>{LabelModalidade, DBEdit17, b_modalidade, DBTextModalidade})
      m->SetVisible(false);
  }
  Q_ModalidadeFrete->Close();
  // Q_Parametros is opened by FormShow before this runs. When the company has no parameter row,
  // the list of freight modes is asked for version 3.10.
  Q_ModalidadeFrete->ParamByName(QStringLiteral("VERSAO_XML_NFE"))
      .SetValue(Q_Parametros->Active() && !Q_Parametros->IsEmpty()
                    ? Q_Parametros->FieldByName(QStringLiteral("VERSAO_XML_NFE"))->Value()
                    : Variant(QStringLiteral("3.10")));
  Q_ModalidadeFrete->Open();
  {
    // The list opens as wide as its longest description, wider than the edit itself.
    auto* combo = static_cast<QComboBox*>(DBLookupComboBoxFrete->Widget());
    const QFontMetrics fm(combo->view()->font());
    int largura = DBLookupComboBoxFrete->Width();
    // Starts from the control's own width, so the list is never narrower than the edit. With an
    // edit of 130 and a longest text of 210 pixels, the list gets 242. The query must be open by
    // now, or there would be no texts to measure.
    for (int i = 0; i < combo->count(); ++i) largura = std::max(largura, fm.horizontalAdvance(combo->itemText(i)) + 32);
    combo->view()->setMinimumWidth(largura);
  }
  if (c.frete == 1 && !PnlTransportadora->Visible()) {
    // A freight category asks only the freight mode.
    GrComplemento->SetVisible(true);
    PnlTransportadora->SetVisible(true);
    HabilitaControles(PnlTransportadora, false);
    // Hides every control of the panel and then brings back the label and the list. The next call
    // undoes this with transporte(true) near the top.
    transporte(false);
    LabelModalidadeFrete->SetVisible(true);
    DBLookupComboBoxFrete->SetVisible(true);
  }
  TabSheet5->SetTabVisible(false);
  // The tax page exists for categories that use the fiscal book or a debit account. The ICMS group
  // follows the book, and the other taxes follow the debit account, or appear regardless of it for
  // origins F and E and for returns. GrOutrosImpostos then fills the space left beside the fixed
  // height of GrIcmsIpi.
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

  // Settles which partner the invoice has. If the category or the invoice is a return,
  // LigaParceiro gets true and the supplier's CGC is cleared; otherwise it gets false and the
  // client's is cleared. The row thus does not keep the document of both kinds of partner.
  if (!devolucao && c.devolucao == 1) {
    LigaParceiro(*this, true);
    // The null test keeps the row out of edit state when there is nothing to clear, so just
    // showing a consistent invoice changes nothing.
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
  // Decides on TabSheet10, the item page for service and freight categories, shown when no other
  // special item page is. It has to come last, since it reads the visibilities set above.
  const bool segunda = (c.servicos == 1 && !TabSheet7->TabVisible() && !TabSheet8->TabVisible()) ||
                       (c.frete == 1 && !TabSheet4->TabVisible() && !TabSheet7->TabVisible() &&
                        !TabSheet8->TabVisible());
  TabSheet10->SetTabVisible(segunda);
  // Both pages are captioned "Itens", so the stock page gives way. A category with services and
  // stock and origin M has TabSheet2 switched on above and replaced here.
  if (segunda) TabSheet2->SetTabVisible(false);
}

// Besides the destination state, this loads the category's remittance and return switches into the
// form's members, so it must run again whenever the category changes.
void TF_NotasEntradaDetalhe::Valida_UF_Destino() {
  // Reset before the category is read, so an unknown category also hides the remittance column.
  vRealizaApontamentoRetornoNotaRemessa = 0;
  // The remittance column only where the category asks for the remittance of each item.
  const auto remessa = [this] {
    if (TColumn* c = DBGrid3->Columns()->ByFieldName(QStringLiteral("NOTA_REMESSA")))
      c->SetVisible(vRealizaApontamentoRetornoNotaRemessa == 1);
  };
  const TField* cat = Campo("SEQUENCIAL_CATEGORIA_ENTRADA");
  Chaves c;
  // Leaves early after adjusting the column; v_devolucao and the destination controls keep their
  // former state.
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
    // Emptied before filling, because the form is reused and the states would otherwise be listed
    // twice at the second showing.
    DBComboUFDestino->Items()->Clear();
    for (Q_UF_Destino->First(); !Q_UF_Destino->Eof(); Q_UF_Destino->Next())
      DBComboUFDestino->Items()->Add(Q_UF_Destino->Fields()[0]->AsString());
  } else if (TField* f = Campo("UF_DESTINO"); f && !f->IsNull() && EmEdicao()) {
    // Reached when the category has no freight: the state's control is hidden, so its value is
    // removed too, but only if the row is already being edited.
    f->Clear();
  }
}

// ---------------------------------------------------------------- due dates and titles

void TF_NotasEntradaDetalhe::Q_Titulo_PagarAfterOpen(TDataSet* DataSet) {
  // The amount uses the mask of the title the query stands on, for the whole column. An empty
  // result has no mask to offer, while the fixed masks below are set either way.
  if (!DataSet->IsEmpty())
    if (TField* mascara = DataSet->FindField(QStringLiteral("MASCARA")))
      if (TField* valor = DataSet->FindField(QStringLiteral("VALOR"))) valor->SetDisplayFormat(mascara->AsString());
  for (const char* nome : {"VALOR_PAGO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA", "MORA_DIARIA"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
}

// Decides whether the entry date may still be changed. For returns, and when SITUACAO_NFE is 'A',
// it leaves the field as other code has set it.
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
  // The date stays open while the invoice has neither due dates nor an item with a material; one
  // row of either kind locks it.
  DBDateEdit3->SetEnabled(Q_Vencimentos_Nota->IsEmpty() && q->IsEmpty());
}

// ---------------------------------------------------------------- show

namespace {
// The header's EH_FRETE as the tax queries take it (0 when the row has none).
Variant Frete(const TF_NotasEntradaDetalhe&) {
  const TField* f = F_NotasEntrada->Q_Nota_Entrada->FindField(QStringLiteral("EH_FRETE"));
  return f && !f->IsNull() ? f->Value() : Variant(0);
}

// Parameters are bound between Close and Open, so the query reads the given invoice afresh.
// FormShow and the change to the tax page both come through here, which keeps the two readings
// alike.
void AbreTributacao(TF_NotasEntradaDetalhe& d, const Variant& nota) {
  d.Q_Grid_Tributacao->Close();
  d.Q_Grid_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(nota);
  d.Q_Grid_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(Frete(d));
  d.Q_Grid_Tributacao->Open();
}
}  // namespace

// Prepares the window for the browse's current invoice. The order carries meaning: fields are
// bound first, Q_Parametros is opened before MostraFolders reads it, the queries' open events set
// button states that later steps may revoke, and the access rules come after the panels have been
// arranged. A step moved upwards can have its effect undone by those it used to follow.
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
  // Used without a null test, so the browse's query has to select CODIGO_EMPRESA.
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
    // The key is bound by position, so in each of these four queries the invoice must remain the
    // first parameter.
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
  // The other taxes are filtered by the country of the invoice's company, found by joining company
  // and country in one lookup.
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
  // The two edits swap places. With the document in use, DBEdit25 stands at 240, the "a" at 265
  // and DBEdit30 at 331; otherwise DBEdit30 moves to 240 and the "a" to 177, just after DBEdit4,
  // which ends at 158. The tab order is swapped along, so the keyboard follows what is seen.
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
  // Disabling the panel blocks the whole value block for origin R at once, whatever the state of
  // the single edits.
  Panel3->SetEnabled(origem != QLatin1String("R"));
  // 11
  const bool fe = origem == QLatin1String("F") || origem == QLatin1String("E");
  bool suprimento = false;
  // On a return the taxes can be neither added nor removed; the menu items below follow the same
  // rule as the buttons.
  for (TControl* c : std::initializer_list<TControl*>{b_adiciona_outros_impostos, b_del_tributacao})
    c->SetEnabled(!Devolucao());
  for (TMenuItem* m : {Excluir1, Adicionar1, Adiciona5, Exclui5}) m->SetEnabled(!Devolucao());
  // First choice of the item page, by kind of invoice. It also undoes what the previous invoice
  // left, since the form is reused, and it opens the dataset that belongs to the page.
  // MostraFolders repeats the page choice with the category's switches but opens no item dataset.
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
  // Rules for the product and total values: origins F, E and D leave them to authorised users,
  // while the remaining invoices that are not returns have them free. This stands after
  // MostraFolders so that hiding GrComplemento for origin D is not undone.
  if (fe) {
    Libera(DBEdit32, true);
    SpeedButton5->SetEnabled(true);
    Libera(DBEdit37, autorizado);
    Libera(DBEdit42, autorizado);
  } else if (origem == QLatin1String("D")) {
    // An invoice of origin D is open for changes until SITUACAO_NFE is 'A'; from then on the value
    // panel is locked completely, even for an authorised user.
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
  // Read before the account check and the captions that depend on it.
  plano_contas_unificado = Inteiro(ValorConfiguracao(QStringLiteral("plano_contas_unificado")));
  if (MainTable && MainTable->State() == dsEdit && plano_contas_unificado == 1)
    if (const TField* e = Campo("CODIGO_EMPENHO")) verifica_conta_contabil(StrToFloatDef(e->AsString(), 0));
  LabelEmpenho->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
  // 16, 17
  HabilitaDesabilitaTributacao();
  v_AlterouQuery = false;
  v_ConfirmaAlteracao = false;
  // Opening the other taxes has already enabled the modify button if there were rows, through
  // Q_Outra_TributacaoAfterOpen. On a return page that is taken back here, so this has to follow
  // the opening.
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
  // Columns are addressed by position, counted from 0, so rearranging DBGrid9 elsewhere means
  // changing these numbers too.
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
  // For this country the stamp panel appears, the tax is captioned IVA and the modification of
  // taxes is turned off further down, by button and by menu. Both directions are set, so the next
  // invoice gets the normal state back.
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
  // TryStrToDate answers false instead of raising an exception, so a badly written setting does
  // not prevent the window from opening.
  if (!VarIsNull(inicio) && !VarIsNull(vigor) && TryStrToDate(VarToStr(inicio), dataInicio) &&
      TryStrToDate(VarToStr(vigor), dataVigor)) {
    // Both dates must have been reached, so the later one decides: with 1 January and 1 February
    // the panel stays hidden through January. The time of day is part of the comparison, and the
    // panel appears from the first moment of that later day.
    const double agora = double(Now());
    pnlReformaTributaria->SetVisible(agora >= double(dataInicio) && agora >= double(dataVigor));
  }
  GeraItens();
}

// ---------------------------------------------------------------- NCM, tabs and the cost total

void TF_NotasEntradaDetalhe::validaNcm(const QString& ncm) {
  // Codes beginning with 99 are accepted without a lookup. For the others, the register's code
  // goes through SO_NUMERO and the argument does not, so `ncm` has to arrive in the form that
  // function returns. A missing NCM reaches this as an empty text and is looked up like any other.
  if (ncm.left(2) == QLatin1String("99")) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6774*/ t.* FROM TAVRO_FIS.CLASSIFICACAO_FISCAL t WHERE TAVRO.SO_NUMERO(t.codigo_ncm) = :ncm"));
  q->ParamByName(QStringLiteral("ncm")).SetAsString(ncm);
  q->Open();
  if (q->IsEmpty())
    Recusa(QStringLiteral("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"),
           mtError, nullptr);
}

// Refreshes what may have changed on another page: the cost distribution at each change, the taxes
// when their page is the one entered.
void TF_NotasEntradaDetalhe::PageControl1Change(TObject*) {
  HabilitaDesabilitaTributacao();
  const TField* chave = Campo("SEQUENCIAL_NOTA_ENTRADA");
  // Runs after the menu was adjusted above, so that adjustment was made from the tax rows as they
  // were before this reopening.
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

// Guards the save: the cost lines must add up to the invoice's value plus dif_mercadoria, or the
// operation is aborted. Where the cost page is hidden there is nothing to distribute, and the
// check is skipped.
void TF_NotasEntradaDetalhe::VerificaTotalDistribuicao() {
  if (!TabSheet9->TabVisible()) return;
  const TField* valor = Campo("VALOR_TOTAL");
  const double total = valor ? valor->AsFloat() : 0;
  // No distribution at all counts as 0, so an invoice with a value and an empty cost page is
  // refused. A total of 1000.10 against lines summing to 1000.0999999 compares as 100010 on both
  // sides and passes.
  const double distribuido = Q_Total_Custo->Active() && !Q_Total_Custo->IsEmpty()
                                 ? Q_Total_Custo->FieldByName(QStringLiteral("VALOR_DISTRIBUIDO"))->AsFloat()
                                 : 0;
  // Money compared in cents, so a sum of lines equal to the total is never refused by a binary remainder.
  if (std::llround((total + dif_mercadoria) * 100) == std::llround(distribuido * 100)) return;
  MessageDlg(QStringLiteral("O total do rateio custo ( ") + FormatFloat(QStringLiteral("#,###,##0.00"), distribuido) +
                 QStringLiteral(" ) não confere com o ") + QStringLiteral("\n") + QStringLiteral("valor da nota ( ") +
                 FormatFloat(QStringLiteral("#,###,##0.00"), total) + QStringLiteral(" ) !"),
             mtError, mbOK);
  // The page is brought to the front before its grid takes the focus, since a control on a hidden
  // page cannot receive it. The row goes back to editing so the user can correct it.
  PageControl1->SetActivePage(TabSheet9);
  Foca(DBGrid9);
  PoeEmEdicao();
  // Raises the silent exception that stops the caller, so it must stay the last step.
  Abort();
}

// ---------------------------------------------------------------- taxes, freight and cost tabs

void TF_NotasEntradaDetalhe::HabilitaDesabilitaTributacao() {
  // Returns are left alone, because FormShow has disabled their menu items for good. Without the
  // stock page both entries are free.
  if (Devolucao()) return;
  if (!TabSheet2->TabVisible()) {
    Adicionar1->SetEnabled(true);
    Excluir1->SetEnabled(true);
    return;
  }
  const TField* origem = Q_Grid_Tributacao->Active() && !Q_Grid_Tributacao->IsEmpty()
                             ? Q_Grid_Tributacao->FindField(QStringLiteral("ORIGEM"))
                             : nullptr;
  // With the stock page shown, a tax row whose ORIGEM is 'A' cannot be removed. The answer comes
  // from the current row, and an empty grid leaves the entry enabled.
  Excluir1->SetEnabled(!origem || origem->AsString() != QLatin1String("A"));
}

// Rates show four decimals and amounts two; columns the query does not return are passed over.
void TF_NotasEntradaDetalhe::Q_Grid_TributacaoAfterOpen(TDataSet* DataSet) {
  for (const char* nome : {"ALIQUOTA", "ALIQUOTA_ICMS_CORRESP"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("##,###,##0.0000"));
  for (const char* nome : {"BASE_CALCULO", "IMPOSTO_CREDITADO"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("#,###,###,##0.00"));
}

// Marks the taxes as changed, a flag FormShow resets, and fills in the descriptions that go with
// the codes, so the grid shows the right text without rereading the query.
void TF_NotasEntradaDetalhe::Q_Grid_TributacaoBeforePost(TDataSet* DataSet) {
  alterou_tributacao = true;
  static const char* const kTipos[] = {"ICMS", "IPI", "PIS", "COFINS"};
  static const char* const kTributacoes[] = {"Tributado", "Isentas", "Outras", "Diferença"};
  const int tipo = DataSet->FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO"))->AsInteger();
  // Codes start at 1 and the table at 0: code 3 gives kTipos[2], "PIS". A code outside 1 to 4
  // leaves the present text untouched and keeps the index inside the table.
  if (tipo >= 1 && tipo <= 4)
    DataSet->FieldByName(QStringLiteral("TIPO_IMPOSTO"))->SetAsString(QString::fromLatin1(kTipos[tipo - 1]));
  const int tributacao = DataSet->FieldByName(QStringLiteral("CODIGO_TIPO_TRIBUTACAO"))->AsInteger();
  // These texts are read as UTF-8 because "Diferença" has an accented letter; the tax names above
  // are plain ASCII.
  if (tributacao >= 1 && tributacao <= 4)
    DataSet->FieldByName(QStringLiteral("TRIBUTACAO"))->SetAsString(QString::fromUtf8(kTributacoes[tributacao - 1]));
}

void TF_NotasEntradaDetalhe::Q_Outra_TributacaoAfterOpen(TDataSet* DataSet) {
  for (const char* nome : {"BASE_CALCULO", "IMPOSTO_CREDITADO"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
  if (TField* f = DataSet->FindField(QStringLiteral("ALIQUOTA"))) f->SetDisplayFormat(QStringLiteral("##,###,##0.0000"));
  // With no rows there is nothing to modify, so button and menu go off together. FormShow may
  // later disable them for a return even when rows exist.
  b_modifica_outros_impostos->SetEnabled(!DataSet->IsEmpty());
  Modifica5->SetEnabled(!DataSet->IsEmpty());
}

void TF_NotasEntradaDetalhe::Q_Frete_NotaAfterOpen(TDataSet* DataSet) {
  if (TField* f = DataSet->FindField(QStringLiteral("VALOR_TOTAL"))) f->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
  // Set at each opening, so the button follows the invoice shown and not the one before it.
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

// A memo would take the Tab as text. Clearing the key drops the character, and the focus then
// moves forward to the next control in tab order, as it does from a single-line edit.
void TF_NotasEntradaDetalhe::DBMemo1KeyPress(TObject* Sender, char16_t& Key) {
  if (Key != u'\t') return;
  Key = 0;
  SelectNext(dynamic_cast<TWinControl*>(Sender), true, true);
}

// Works for either memo, since the shared handler starts from the sender and not from a fixed
// control.
void TF_NotasEntradaDetalhe::DBMemoOBSLivroKeyPress(TObject* Sender, char16_t& Key) { DBMemo1KeyPress(Sender, Key); }
