/*
 * Lists the EPEC NF-e still waiting for authorisation, lets the user tick rows and hands the
 * ticked ones to a manager that resolves them. Managers are registered by route in a map;
 * processarNotasEPEC picks one, writes the ticked ids to TAVRO.CLAUSULA_IN and opens Q_Envio,
 * which reads them back under key 1. Key 2 gathers the ids handled since the form was created, so
 * the list keeps showing them once their state changes. While the manager walks Q_Envio, its
 * scroll event moves the sent counter. The ids must be stored before Q_Envio is reopened, or it
 * would show the previous selection.
 */
#include "module/edoc_control/U_eDocContingenciaEPEC.h"

#include <algorithm>
#include <map>

#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/U_Controles.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

using abas::Cria;

namespace {

// The map is built on first call, so a registration made while another unit's statics are still
// being set up finds it ready.
std::map<TRotaEdoc, TGerenciadorEPEC>& Gerenciadores() {
  static std::map<TRotaEdoc, TGerenciadorEPEC> g;
  return g;
}

// The EPEC NF-e still to authorise, of every company, and those handled in this dialog
// (key 2), with the counters over the whole list. %1: the rows' condition.
QString SqlNotas(const QString& condicao) {
  // The three QTD_ columns are analytic sums without a partition, so every row carries the totals
  // of the whole result: with two rows in 'A' and three in 'R', each row says 2 authorised, 3 with
  // error, 5 in total. SEL starts ticked for 'P', 'D' and 'R' only. The outer join keeps an NF-e
  // whose recipient has no ENTIDADE row, and a model that is not found reads as '55'.
  return QStringLiteral(
             "SELECT CASE WHEN N.SITUACAO IN ('P', 'D', 'R') THEN 1 ELSE 0 END SEL,\n"
             "       NVL((SELECT M.CODIGO FROM TAVRO_FIS.MODELO_DOCUMENTO_EFD M\n"
             "             WHERE M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD), '55') MODELO, N.ESPECIE, N.SERIE,\n"
             "       N.NUMERO_DOCUMENTO, SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) DESCRICAO_SITUACAO,\n"
             "       SUBSTR(TAVRO_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) DESCRICAO_FORMA_EMISSAO,\n"
             "       N.ID_ENTIDADE_DEST, ETD.CODIGO_ENTIDADE, N.NOME_DEST, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA,\n"
             "       N.VALOR_TOTAL, N.CATEGORIA, N.USUARIO_CRIACAO, N.DATA_CRIACAO, N.ID_NOTA_FISCAL, N.CHAVE_ACESSO,\n"
             "       N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO, N.PESO_BRUTO, N.ARQUIVO_NFE,\n"
             "       TAVRO_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) LINHA_DIGITAVEL,\n"
             "       SUM(CASE WHEN N.SITUACAO IN ('R', 'P') THEN 1 ELSE 0 END) OVER () QTD_ERROS,\n"
             "       SUM(CASE WHEN N.SITUACAO = 'A' THEN 1 ELSE 0 END) OVER () QTD_AUTORIZADOS,\n"
             "       COUNT(*) OVER () QTD_TOTAL\n"
             "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.ENTIDADE ETD\n"
             " WHERE ETD.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
             "   AND (%1)\n"
             " ORDER BY N.NUMERO_DOCUMENTO")
      .arg(condicao);
}

// Rebuilds the NF-e header from its origin document, then each item from the table that v_origem
// selects. 'FE' runs both inner loops, while 'FEA' and 'FEM' run one each; an origin outside the
// list rebuilds the header alone. The block commits its own work, so the caller cannot roll it
// back afterwards. Replication mode is switched off on the normal path and again in the handler,
// which then re-raises; a new way out of the block must do the same.
const QString kRegeneracao = QStringLiteral(
    "DECLARE\n"
    "  v_sequencial NUMBER;\n"
    "  v_origem VARCHAR2(5);\n"
    "BEGIN\n"
    "  tavro.pkg_rpl.enable_replication_mode;\n"
    "  SELECT sequencial_nota, origem INTO v_sequencial, v_origem\n"
    "    FROM tavro_nfe.nota_fiscal WHERE id_nota_fiscal = :p_id_nota_fiscal;\n"
    "  tavro_nfe.pkg_nota_fiscal.gerar_nfe(v_sequencial, v_origem, 1);\n"
    "  IF v_origem = 'F' THEN\n"
    "    FOR r IN (SELECT id_item_saida_produto chave FROM tavro_ven.item_saida_produto\n"
    "               WHERE sequencial_nota_saida = v_sequencial) LOOP\n"
    "      tavro_nfe.pkg_item_nota.gerar_item_nfe(r.chave, v_origem, 1);\n"
    "    END LOOP;\n"
    "  ELSIF v_origem = 'A' THEN\n"
    "    FOR r IN (SELECT sequencial_item_nota_servico chave FROM tavro_mat.item_nota_servico\n"
    "               WHERE sequencial_nota_saida = v_sequencial) LOOP\n"
    "      tavro_nfe.pkg_item_nota.gerar_item_nfe(r.chave, v_origem, 1);\n"
    "    END LOOP;\n"
    "  ELSIF v_origem = 'ES' THEN\n"
    "    FOR r IN (SELECT sequencial_item_entrada chave FROM tavro_mat.item_entrada\n"
    "               WHERE sequencial_nota_entrada = v_sequencial) LOOP\n"
    "      tavro_nfe.pkg_item_nota.gerar_item_nfe(r.chave, v_origem, 1);\n"
    "    END LOOP;\n"
    "  ELSIF v_origem IN ('FEA', 'FEM', 'FE') THEN\n"
    "    IF v_origem IN ('FEA', 'FE') THEN\n"
    "      FOR r IN (SELECT id_item_especie_nota chave FROM tavro_pec.item_especie_nota\n"
    "                 WHERE sequencial_nota_entrada = v_sequencial) LOOP\n"
    "        tavro_nfe.pkg_item_nota.gerar_item_nfe(r.chave, v_origem, 1);\n"
    "      END LOOP;\n"
    "    END IF;\n"
    "    IF v_origem IN ('FEM', 'FE') THEN\n"
    "      FOR r IN (SELECT id_item_descricao_nota chave FROM tavro_pec.item_descricao_nota\n"
    "                 WHERE sequencial_nota_entrada = v_sequencial) LOOP\n"
    "        tavro_nfe.pkg_item_nota.gerar_item_nfe(r.chave, v_origem, 1);\n"
    "      END LOOP;\n"
    "    END IF;\n"
    "  ELSIF v_origem = 'DS' THEN\n"
    "    FOR r IN (SELECT i.id_devolucao_cliente_item chave\n"
    "                FROM tavro_ven.devolucao_cliente_item i, tavro_ven.devolucao_cliente_nota dn,\n"
    "                     tavro_ven.devolucao_cliente d\n"
    "               WHERE i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota\n"
    "                 AND dn.id_devolucao_cliente = d.id_devolucao_cliente\n"
    "                 AND d.sequencial_nota_entrada = v_sequencial) LOOP\n"
    "      tavro_nfe.pkg_item_nota.gerar_item_nfe(r.chave, v_origem, 1);\n"
    "    END LOOP;\n"
    "  ELSIF v_origem = 'DE' THEN\n"
    "    FOR r IN (SELECT i.id_item_nota_devolucao chave\n"
    "                FROM tavro_pec.item_nota_devolucao i, tavro_mat.entrada_nota_devolucao e,\n"
    "                     tavro_mat.nota_devolucao d\n"
    "               WHERE i.id_entrada_nota_devolucao = e.id_entrada_nota_devolucao\n"
    "                 AND e.id_nota_devolucao = d.id_nota_devolucao\n"
    "                 AND d.sequencial_nota_saida = v_sequencial) LOOP\n"
    "      tavro_nfe.pkg_item_nota.gerar_item_nfe(r.chave, v_origem, 1);\n"
    "    END LOOP;\n"
    "  END IF;\n"
    "  COMMIT;\n"
    "  tavro.pkg_rpl.disable_replication_mode;\n"
    "EXCEPTION\n"
    "  WHEN OTHERS THEN\n"
    "    tavro.pkg_rpl.disable_replication_mode;\n"
    "    RAISE;\n"
    "END;");

TButton* Botao(TComponent* dono, TWinControl* pai, const char* nome, const QString& titulo, int left) {
  auto* b = Cria<TButton>(dono, pai, nome, left, 6, 120, 25);
  b->SetCaption(titulo);
  return b;
}

}  // namespace

// A second registration for the same route replaces the first. ReabrirSelecao and Resolver must be
// filled in, since processarNotasEPEC calls them unchecked and an empty std::function throws; an
// empty Aberto counts as a closed manager, and an empty Log just gives no text to copy.
void RegistrarGerenciadorEPEC(TRotaEdoc Rota, TGerenciadorEPEC Gerenciador) { Gerenciadores()[Rota] = std::move(Gerenciador); }

// Holds the datasets by value so that the header needs only forward declarations. The public
// Q_Nota, Q_Envio and DS_Nota point into this object and must never be deleted on their own.
struct TF_eDocContingenciaEPEC::Dados {
  TQuery Q_Nota, Q_Envio;
  TDataSource DS_Nota;
};

// Wires the datasets first, then builds the toolbar, counters, progress box, buttons and grid,
// because the event handlers and the grid refer to objects created earlier here.
TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(TComponent* AOwner)
    : TF_DetailGrid5(AOwner), dados_(std::make_unique<Dados>()) {
  SetName(QStringLiteral("F_eDocContingenciaEPEC"));
  SetCaption(QStringLiteral("Documentos em Contingência EPEC não Autorizados"));
  SetBounds(0, 0, 980, 600);
  SetPosition(poScreenCenter);
  Q_Nota = &dados_->Q_Nota;
  Q_Envio = &dados_->Q_Envio;
  DS_Nota = &dados_->DS_Nota;
  for (TQuery* q : {Q_Nota, Q_Envio}) {
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SetCachedUpdates(true);  // the ticks are the user's, never stored
  }
  Q_Nota->SetName(QStringLiteral("Q_Nota"));
  // The second branch keeps an NF-e of this session in the list after it leaves 'P' or 'R'.
  // Without it a newly authorised NF-e would vanish on the next reopening and could not be counted
  // under "Autorizados".
  Q_Nota->SQL().SetText(SqlNotas(QStringLiteral(
      "(N.FORMA_EMISSAO = 4 AND N.SITUACAO IN ('P', 'R'))\n"
      "        OR N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 2)")));
  // The ticked NF-e only: the manager walks every row it is handed.
  Q_Envio->SQL().SetText(SqlNotas(QStringLiteral("N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)")));
  DS_Nota->SetDataSet(Q_Nota);
  // Tied to the opening itself, so every route that reopens the list also refreshes the labels.
  Q_Nota->AfterOpen = [this](TDataSet*) { mostrarContadores(); };
  // Each NF-e the manager reaches counts once, however often it scrolls back to it.
  Q_Envio->AfterScroll = [this](TDataSet*) {
    // Scrolling counts only during a run; an empty dataset has no id to read.
    if (!vEnviandoSefaz || Q_Envio->IsEmpty()) return;
    alcancados_.insert(Q_Envio->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger());
    // The total is the number of rows listed, not of rows ticked: three NF-e reached in a list of
    // ten shows "3 / 10". The cap keeps the first number from passing the second.
    qtdEnvio = std::min(int(alcancados_.size()), qtdTotal_);
    lblEnviados->SetCaption(QStringLiteral("Documentos Enviados: %1 / %2").arg(qtdEnvio).arg(qtdTotal_));
  };

  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  // The inherited save button becomes the transmit button; its click arrives at the overridden
  // B_GravaClick.
  B_Grava->SetCaption(QStringLiteral("&Transmitir"));
  B_Grava->SetHint(QStringLiteral("Transmitir NFe"));
  b_Resolver = barra::Botao(this, ToolBar1, "b_Resolver", QStringLiteral("&Resolver"), QStringLiteral("Resolver NFe"));
  b_localiza = barra::Botao(this, ToolBar1, "b_localiza", QStringLiteral("&Localiza"), QStringLiteral("Localizar documentos"));
  b_Resolver->OnClick = [this](TObject* s) { b_ResolverClick(s); };
  b_localiza->OnClick = [this](TObject* s) { b_localizaClick(s); };
  ToolBar1->Arrange();

  auto* contadores = Cria<TPanel>(this, this, "PanelContadores", 0, 37, 980, 30);
  contadores->SetAlign(alTop);
  lblEnviados = abas::Rotulo(this, contadores, QStringLiteral("Documentos Enviados: 0 / 0"), 8, 8, 260);
  lblAutorizados = abas::Rotulo(this, contadores, QStringLiteral("Autorizados: 0"), 280, 8, 200);
  lblComErro = abas::Rotulo(this, contadores, QStringLiteral("Com Erro: 0"), 490, 8, 200);

  auto* progresso = Cria<TGroupBox>(this, this, "GroupBoxProgresso", 0, 400, 980, 160);
  progresso->SetAlign(alBottom);
  progresso->SetCaption(QStringLiteral("Progresso"));
  RichProgresso = Cria<TRichEdit>(this, progresso, "RichProgresso", 6, 16, 966, 136);
  RichProgresso->SetAlign(alClient);
  RichProgresso->SetReadOnly(true);

  auto* botoes = Cria<TPanel>(this, this, "PanelBotoes", 0, 360, 980, 38);
  botoes->SetAlign(alBottom);
  b_SelecionarTodos = Botao(this, botoes, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"), 8);
  b_DesmarcarTodos = Botao(this, botoes, "b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), 134);
  b_InverterSelecao = Botao(this, botoes, "b_InverterSelecao", QStringLiteral("Inverter Seleção"), 260);
  btnExportarExcel = Botao(this, botoes, "btnExportarExcel", QStringLiteral("Exportar para Excel"), 386);
  btnExportarExcel->SetVisible(false);
  b_SelecionarTodos->OnClick = [this](TObject*) { marcarNotas(1); };
  b_DesmarcarTodos->OnClick = [this](TObject*) { marcarNotas(0); };
  b_InverterSelecao->OnClick = [this](TObject*) { marcarNotas(2); };
  btnExportarExcel->OnClick = [this](TObject*) {
    if (Q_Nota->Active() && !Q_Nota->IsEmpty()) ExportaGridExcel(GridNotas);
  };

  GridNotas = Cria<TDBGrid>(this, this, "GridNotas", 0, 67, 980, 290);
  GridNotas->SetAlign(alClient);
  GridNotas->SetDataSource(DS_Nota);
  const struct {
    const char* campo;
    const char* titulo;
    int largura;
  } colunas[] = {{"SEL", "", 24},
                 {"MODELO", "Mod.", 40},
                 {"ESPECIE", "Esp.", 45},
                 {"SERIE", "Serie ", 45},
                 {"NUMERO_DOCUMENTO", "Documento", 80},
                 {"ID_NOTA_FISCAL", "Chave", 70},
                 {"DESCRICAO_FORMA_EMISSAO", "Modo ", 90},
                 {"DESCRICAO_SITUACAO", "Situação", 120},
                 {"CODIGO_ENTIDADE", "Destinatário", 85},
                 {"NOME_DEST", "Razão Social", 220},
                 {"DATA_EMISSAO", "Emissão", 90},
                 {"DATA_SAIDA_ENTRADA", "Saída/Entrada", 95},
                 {"VALOR_TOTAL", "Valor Total", 95},
                 {"CATEGORIA", "Categoria ", 70},
                 {"USUARIO_CRIACAO", "Usuário Criação", 100},
                 {"CHAVE_ACESSO", "Chave de Acesso", 320}};
  for (const auto& c : colunas) {
    TColumn* col = GridNotas->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    // The titles hold accented letters and need UTF-8 decoding, while the field names are plain
    // ASCII, for which Latin-1 is enough.
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    // The tick is the one column the user may edit. Its checked and unchecked texts must match the
    // 1 and 0 that the query computes for SEL and that processarNotasEPEC tests.
    if (col->FieldName() == QLatin1String("SEL")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    else col->SetReadOnly(true);
  }
  // Comes last so that any creation handler it runs finds the datasets and controls in place.
  DoCreate();
}

// Defined here because unique_ptr needs the complete Dados type to delete it, and the header only
// declares it.
TF_eDocContingenciaEPEC::~TF_eDocContingenciaEPEC() = default;

void TF_eDocContingenciaEPEC::FormCreate(TObject* Sender) {
  TF_DetailGrid5::FormCreate(Sender);
  vEnviandoSefaz = false;
  qtdEnvio = 0;
  // Emptied so that the first list holds only pending NF-e and none left under key 2 by an earlier
  // dialog.
  LimpaClausulaIn(2);
}

void TF_eDocContingenciaEPEC::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  abrirLista();
}

void TF_eDocContingenciaEPEC::b_localizaClick(TObject*) { abrirLista(); }

// Closing first makes the query run again, which brings the current states and puts the ticks back
// to what SEL computes. Ticks the user changed by hand are lost, and an NF-e now in 'A' comes back
// unticked.
void TF_eDocContingenciaEPEC::abrirLista() {
  Q_Nota->Close();
  Q_Nota->Open();
}

// Reads the totals from the current row, since the query repeats them on each one. An empty list
// has no row to read, so every counter falls to 0. The sent count is not reset here: the reopening
// at the end of a run still shows how many that run reached.
void TF_eDocContingenciaEPEC::mostrarContadores() {
  auto contagem = [this](const char* campo) {
    return Q_Nota->IsEmpty() ? 0 : Q_Nota->FieldByName(QString::fromLatin1(campo))->AsInteger();
  };
  qtdTotal_ = contagem("QTD_TOTAL");
  lblEnviados->SetCaption(QStringLiteral("Documentos Enviados: %1 / %2").arg(qtdEnvio).arg(qtdTotal_));
  lblAutorizados->SetCaption(QStringLiteral("Autorizados: %1").arg(contagem("QTD_AUTORIZADOS")));
  lblComErro->SetCaption(QStringLiteral("Com Erro: %1").arg(contagem("QTD_ERROS")));
}

// Visits the whole list and leaves the cursor on the first row. Each change is posted to the
// cached updates, which is where processarNotasEPEC later finds it.
void TF_eDocContingenciaEPEC::marcarNotas(int modo) {
  if (!Q_Nota->Active()) Q_Nota->Open();
  for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
    TField* sel = Q_Nota->FieldByName(QStringLiteral("SEL"));
    const int atual = sel->AsInteger();
    Q_Nota->Edit();
    // Modes 0 and 1 are written as they are; mode 2 swaps the old value, so a row at 1 becomes 0
    // and a row at 0 becomes 1.
    sel->SetAsInteger(modo == 2 ? (atual == 1 ? 0 : 1) : modo);
    Q_Nota->Post();
  }
  Q_Nota->First();
}

// The send buttons and grid editing switch together, so the ticks cannot be edited in the grid
// while a run is reading them. processarNotasEPEC passes false at the start and its Libera guard
// passes true on the way out.
void TF_eDocContingenciaEPEC::habilitarControlesEnvio(bool habilita) {
  B_Grava->SetEnabled(habilita);
  b_Resolver->SetEnabled(habilita);
  GridNotas->SetReadOnly(!habilita);
}

void TF_eDocContingenciaEPEC::exibirProgresso(const QString& texto, TColor cor) {
  // The attributes must be set before the text is added, because they apply to what is inserted
  // next. Any colour other than black also makes the line bold.
  RichProgresso->SelAttributes()->SetColor(cor);
  RichProgresso->SelAttributes()->SetStyle(cor != clBlack ? fsBold : 0);
  RichProgresso->Lines()->Add(texto);
}

// Clears the box before copying, even when there is no log, so messages that must survive have to
// be added after this call. That is why processarNotasEPEC writes the other companies' lines and
// the closing line later.
void TF_eDocContingenciaEPEC::copiarLogGerenciador(TRichEdit* origem) {
  RichProgresso->Lines()->Clear();
  if (origem && origem->Lines()->Count() > 0) {
    // The manager's whole text at once, in the colour and style its log has at this moment.
    RichProgresso->SelAttributes()->SetColor(origem->SelAttributes()->Color());
    RichProgresso->SelAttributes()->SetStyle(origem->SelAttributes()->Style());
    RichProgresso->Lines()->Add(origem->Lines()->ToQStringList().join(u'\n'));
  }
  if (RichProgresso->CanFocus()) RichProgresso->SetFocus();
}

// The two buttons differ in one argument: transmitting sends the stored data as it stands,
// resolving rebuilds each ticked NF-e first.
void TF_eDocContingenciaEPEC::B_GravaClick(TObject*) { processarNotasEPEC(false); }
void TF_eDocContingenciaEPEC::b_ResolverClick(TObject*) { processarNotasEPEC(true); }

// Uses no form state, so it can be called without the dialog. An id with no NOTA_FISCAL row makes
// the block's SELECT INTO fail rather than pass quietly.
void TF_eDocContingenciaEPEC::regerarNotaEPEC(int id_nota_fiscal) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(kRegeneracao);
  q.ParamByName(QStringLiteral("p_id_nota_fiscal")).SetAsInteger(id_nota_fiscal);
  q.ExecSQL();
}

// Must be called before a run to have effect. A company of 0 or less leaves the route fixed but
// turns off the company filter.
void TF_eDocContingenciaEPEC::definirGerenciador(TRotaEdoc Rota, int CodigoEmpresa) {
  rotaGerenciador_ = Rota;
  empresaGerenciador_ = CodigoEmpresa;
}

// Runs in a strict order: choose the route, lock the controls, check the manager, store the ticked
// ids, reset the counters, let the manager work, copy its log and reload the list.
void TF_eDocContingenciaEPEC::processarNotasEPEC(bool regenerate) {
  if (!Q_Nota->Active()) Q_Nota->Open();
  TRotaEdoc rota;
  if (rotaGerenciador_) {
    rota = *rotaGerenciador_;
  } else {
    // Read before First() moves the cursor, so the row the user stands on decides. With an empty
    // list the current company decides instead.
    const int empresa = Q_Nota->IsEmpty() ? EmpresaAtual().AsInteger()
                                          : Q_Nota->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
    // Only the answer "M" leads to the document server; every other value goes to the components.
    rota = ObterMensageiro(empresa) == QLatin1String("M") ? TRotaEdoc::Servidor : TRotaEdoc::Componentes;
  }
  const auto achado = Gerenciadores().find(rota);
  const TGerenciadorEPEC* gerenciador = achado == Gerenciadores().end() ? nullptr : &achado->second;
  // Its destructor unlocks the form and ends the sending state on each way out, whether the early
  // return, the normal end or an exception from the database or the manager.
  struct Libera {
    TF_eDocContingenciaEPEC* f;
    ~Libera() {
      f->habilitarControlesEnvio(true);
      f->vEnviandoSefaz = false;
      if (f->RichProgresso->CanFocus()) f->RichProgresso->SetFocus();
    }
  };
  habilitarControlesEnvio(false);
  vEnviandoSefaz = true;
  Libera libera{this};
  if (!gerenciador || !gerenciador->Aberto || !gerenciador->Aberto()) {
    // Nothing is regenerated or sent when no manager of that route can take the documents.
    RichProgresso->Lines()->Clear();
    exibirProgresso(rota == TRotaEdoc::Servidor
                        ? QStringLiteral("O Gerenciador e-Doc do servidor de documentos não está aberto. Nenhum documento foi enviado.")
                        : QStringLiteral("O Gerenciador e-Doc dos componentes não está aberto. Nenhum documento foi enviado."),
                    clRed);
    return;
  }
  Q_Nota->First();
  // Key 1 must start empty, or the NF-e of the previous run would be sent again with this one's.
  LimpaClausulaIn(1);
  LimpaClausulaIn(10);
  // A manager signs and consults with its own company's settings: another company's NF-e is not
  // handed to it, and says so.
  QStringList outrasEmpresas;
  for (; !Q_Nota->Eof(); Q_Nota->Next()) {
    if (Q_Nota->FieldByName(QStringLiteral("SEL"))->AsInteger() != 1) continue;
    const int empresaNota = Q_Nota->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
    // With the dialog opened for company 3, a ticked NF-e of company 5 is noted and skipped, while
    // with company 0 every ticked row goes through. The skip comes before regeneration, so a
    // refused NF-e keeps its data untouched.
    if (empresaGerenciador_ > 0 && empresaNota != empresaGerenciador_) {
      outrasEmpresas << QStringLiteral("NF-e %1 da empresa %2 não foi enviada: o Gerenciador e-Doc aberto é da empresa %3.")
                            .arg(Q_Nota->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString())
                            .arg(empresaNota)
                            .arg(empresaGerenciador_);
      continue;
    }
    const int id = Q_Nota->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
    // Regenerates before the id is stored. If this raises, the run stops with nothing sent, but
    // NF-e rebuilt earlier in the loop stay rebuilt because each block commits.
    if (regenerate) regerarNotaEPEC(id);
    InsereClausulaIn(1, Variant(id));
    // Key 2 is not cleared between runs, so it grows until the next FormCreate, unlike key 1.
    InsereClausulaIn(2, Variant(id));
  }
  // Both are reset before Q_Envio opens, since its scroll event starts adding to them from then
  // on.
  qtdEnvio = 0;
  alcancados_.clear();
  RichProgresso->Lines()->Clear();
  exibirProgresso(QStringLiteral("Aguarde o processamento em vermelho"), clRed);
  if (RichProgresso->CanFocus()) RichProgresso->SetFocus();
  // Has to follow the loop above, because the manager's selection also reads key 1.
  gerenciador->ReabrirSelecao();
  Q_Envio->Close();
  Q_Envio->Open();
  Q_Envio->First();
  gerenciador->Resolver(Q_Envio);
  copiarLogGerenciador(gerenciador->Log ? gerenciador->Log() : nullptr);
  // Added after the log copy, which would otherwise wipe them.
  for (const QString& linha : outrasEmpresas) exibirProgresso(linha, clRed);
  exibirProgresso(QStringLiteral("Processo Concluído"), clBlack);
  // Shows the states the run left behind; key 2 keeps the NF-e just authorised in view.
  abrirLista();
}
