// The CT-e of the document-server manager: its TX2 built from the database and the lot
// envelope of the sends; the pages of loose CT-e and of the trips' CT-e, their entries, the
// selection and its checks, the CT-e service status and emission mode.
#include "module/edoc_server/U_eDoc.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/tx2/U_FonteCTe.h"
#include "module/edoc_control/tx2/SQL_CTeSelecionado.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Campo;
using edocbd::PaginaMostrada;
using edocbd::Vazia;

// The first insurance row of responsible 4 (the lowest id) of each CT-e.
#define CTE_SEGURO_PRIMEIRO                                                                            \
  "(SELECT S1.ID_CTE, MIN(S1.ID_CTE_SEGURO) ID_CTE_SEGURO FROM TAVRO_FIS.CTE_SEGURO S1\n"             \
  "         WHERE S1.RESPONSAVEL_SEGURO = 4 GROUP BY S1.ID_CTE) SP, TAVRO_FIS.CTE_SEGURO S"

// Ticked unless sent or of a manual document's category; the ticks live in the cache only.
const QString kCte = QStringLiteral(
    "SELECT /*9038*/ CASE WHEN C.SITUACAO IN ('P', 'D') AND NVL(K.DOCUMENTO_MANUAL, 0) = 0 THEN 1 ELSE 0 END SEL,\n"
    "       C.ID_CTE, C.SITUACAO, C.CODIGO_EMPRESA, C.ID_EMITENTE, C.CODIGO_NATUREZA_OPERACAO, C.MODELO, C.SERIE,\n"
    "       C.NUMERO_DOCUMENTO, C.DATA_EMISSAO, C.FORMA_EMISSAO, " CTE_CHAVE " CHAVE_ACESSO,\n"
    "       C.ID_CATEGORIA_CTE, C.TIPO_CTE, C.TIPO_SERVICO, C.TOMADOR_PAPEL, C.ID_REMETENTE, C.ID_EXPEDIDOR,\n"
    "       C.ID_RECEBEDOR, C.ID_DESTINATARIO, C.ID_TOMADOR, C.CONTINGENCIA_DATA, C.CONTINGENCIA_JUSTIFICATIVA,\n"
    "       C.OBSERVACOES_GERAIS, C.CODIGO_SITUACAO_TRIBUTARIA, C.BASE_CALCULO_ICMS, C.ALIQUOTA_ICMS, C.VALOR_ICMS,\n"
    "       C.UF_INICIO, C.UF_FIM, C.VALOR_PRESTACAO_SERVICO_TOTAL, C.VALOR_CARGA VALOR_TOTAL_CARGA, C.VERSAO_MODAL,\n"
    "       C.ID_NOTA_FISCAL ID_NOTA_SAIDA, C.SEQUENCIAL_NOTA_ENTRADA, C.ID_CTE_VIAGEM, C.FECHADO,\n"
    "       C.ID_CTE ID_NOTA_FISCAL,\n"
    "       SUBSTR(TAVRO_FIS.PKG_CTE.DESCRICAO_SITUACAO(C.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(TAVRO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(C.FORMA_EMISSAO), 1, 100) MODO,\n"
    "       DECODE(C.TIPO_CTE, 0, 'Normal', 1, 'Complemento de Valores', 2, 'Anulação de Valores', 3, 'Substitutivo')"
    " DESCRICAO_TIPO_CTE,\n"
    "       DECODE(C.NUMERO_PROTOCOLO, NULL, NULL,\n"
    "              C.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(C.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS')) PROTOCOLO,\n"
    "       DECODE(C.NUMERO_PROTOCOLO_CANCELAMENTO, NULL, NULL,\n"
    "              C.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(C.DATA_CANCELAMENTO, 'dd/mm/yyyy HH24:MI:SS'))"
    " PROTOCOLO_CANCELAMENTO,\n"
    "       E.CPF_CNPJ CNPJ, E.NOME, NVL(C.VALOR_PRESTACAO_SERVICO_TOTAL, 0) VALOR_PREST_SERVICO_TOTAL,\n"
    "       NVL(K.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL, S.NUMERO_AVERBACAO,\n"
    "       DECODE(S.SITUACAO_AVERBACAO, 'A', 'Aut', 'P', 'Proc', 'C', 'Canc') SITUACAO_AVERBACAO,\n"
    "       CAST(NULL AS VARCHAR2(60)) LINHA_DIGITAVEL, NVL(C.CTE_IMPORTADO_TERCEIRO, 0) CTE_IMPORTADO_TERCEIRO\n"
    "  FROM TAVRO_FIS.CTE C, TAVRO_VEN.ENTIDADE E, TAVRO_FIS.CATEGORIA_CTE K,\n"
    "       " CTE_SEGURO_PRIMEIRO "\n"
    " WHERE C.FECHADO = 1\n"
    "   AND C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 15)\n"
    "   AND E.ID_ENTIDADE (+) = C.ID_EMITENTE\n"
    "   AND K.ID_CATEGORIA_CTE (+) = C.ID_CATEGORIA_CTE\n"
    "   AND SP.ID_CTE (+) = C.ID_CTE\n"
    "   AND S.ID_CTE_SEGURO (+) = SP.ID_CTE_SEGURO\n"
    " ORDER BY C.NUMERO_DOCUMENTO");

// The trip page's CT-e: of the trips of key 14, issued by the trip's issuer, reached through
// the trip's orders or tied to the trip itself. `%1` the trips' condition.
#define VIAGEM_COLUNAS                                                                                                \
  "SELECT CASE WHEN C.SITUACAO IN ('P', 'D') AND NVL(K.DOCUMENTO_MANUAL, 0) = 0 THEN 1 ELSE 0 END SEL,\n"            \
  "       C.MODELO, 'CTE' ESPECIE, C.SERIE, C.NUMERO_DOCUMENTO, C.SITUACAO,\n"                                        \
  "       SUBSTR(TAVRO_FIS.PKG_CTE.DESCRICAO_SITUACAO(C.SITUACAO), 1, 100) SITUACAO_NOTA,\n"                          \
  "       K.DESCRICAO CATEGORIA, C.ID_DESTINATARIO ID_ENTIDADE_DEST, D.NOME NOME_DEST, C.DATA_EMISSAO,\n"             \
  "       C.VALOR_CARGA VALOR_TOTAL_CARGA, NVL(C.VALOR_PRESTACAO_SERVICO_TOTAL, 0) VALOR_PRESTACAO_SERVICO_TOTAL,\n"   \
  "       C.USUARIO_CRIACAO, C.FORMA_EMISSAO,\n"                                                                      \
  "       SUBSTR(TAVRO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(C.FORMA_EMISSAO), 1, 100) MODO,\n"                         \
  "       E.CPF_CNPJ CNPJ, C.CODIGO_EMPRESA, C.ID_CTE, C.ID_CTE ID_NOTA_FISCAL, T.ID_CTE_VIAGEM,\n"                   \
  "       NVL(K.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL, S.NUMERO_AVERBACAO,\n"                                        \
  "       DECODE(S.SITUACAO_AVERBACAO, 'A', 'Aut', 'P', 'Proc', 'C', 'Canc') SITUACAO_AVERBACAO"

// Ends inside the WHERE clause, so whoever uses it goes on with AND. The orders are tested with
// EXISTS and not joined, so a CT-e with several orders in one trip still gives one row for that
// trip. The issuer is an inner join, as its CNPJ has to match the trip's, while recipient,
// category and insurance are outer joins and may be absent.
#define VIAGEM_ORIGEM                                                                                               \
  "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.CTE_VIAGEM T, TAVRO_VEN.ENTIDADE E, TAVRO_VEN.ENTIDADE D,\n"                   \
  "       TAVRO_FIS.CATEGORIA_CTE K,\n"                                                                             \
  "       " CTE_SEGURO_PRIMEIRO "\n"                                                                                \
  " WHERE C.FECHADO = 1\n"                                                                                          \
  "   AND E.ID_ENTIDADE = C.ID_EMITENTE\n"                                                                          \
  "   AND TAVRO.SO_NUMERO(E.CPF_CNPJ) = TAVRO.SO_NUMERO(T.CPF_CNPJ_EMITENTE)\n"                                       \
  "   AND (C.ID_CTE_VIAGEM = T.ID_CTE_VIAGEM\n"                                                                     \
  "        OR EXISTS (SELECT 1 FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO P WHERE P.ID_CTE_VIAGEM = T.ID_CTE_VIAGEM\n"        \
  "                    AND (P.ID_CTE = C.ID_CTE OR P.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO)))\n"             \
  "   AND D.ID_ENTIDADE (+) = C.ID_DESTINATARIO\n"                                                                  \
  "   AND K.ID_CATEGORIA_CTE (+) = C.ID_CATEGORIA_CTE\n"                                                            \
  "   AND SP.ID_CTE (+) = C.ID_CTE\n"                                                                               \
  "   AND S.ID_CTE_SEGURO (+) = SP.ID_CTE_SEGURO\n"

// The order goes by position in VIAGEM_COLUNAS: 3 is ESPECIE, 4 is SERIE and 5 is
// NUMERO_DOCUMENTO. A column put in before the fifth would change the sorting without any error.
const QString kViagem = QStringLiteral(
    VIAGEM_COLUNAS ",\n       " CTE_CHAVE " CHAVE_ACESSO\n" VIAGEM_ORIGEM
    "   AND T.ID_CTE_VIAGEM IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 14)\n"
    " ORDER BY 3, 4, 5");

// The same CT-e of the trips whose orders carry the outgoing invoices of one load.
// The NF-e of a trip order: by its outgoing invoice's sequential or through that invoice.
#define CTE_VIAGENS_ROMANEIO                                                                     \
  "SELECT DISTINCT P.ID_CTE_VIAGEM FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO P, TAVRO_NFE.NOTA_FISCAL N\n" \
  " WHERE " NFE_DO_PEDIDO " AND N.TIPO_DOCUMENTO = 1\n"                                          \
  "   AND N.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"

// Takes its trips from the load number in :SEQUENCIAL_ROMANEIO and not from list 14, so the
// parameter must be set before the query is opened.
const QString kViagemCteNfe = QStringLiteral(
    VIAGEM_COLUNAS "\n" VIAGEM_ORIGEM "   AND T.ID_CTE_VIAGEM IN (" CTE_VIAGENS_ROMANEIO ")\n"
    " ORDER BY 3, 4, 5");

// The trip subquery of kViagemCteNfe on its own: one row per trip of the load, and no row when the
// load has no CT-e trip.
const QString kVerificaFatNFeCTe = QStringLiteral(CTE_VIAGENS_ROMANEIO);

using edoc::sqlcte::kBuscaNotaporCte;
using edoc::sqlcte::kCTeSelecionado;

// Selected CT-e that may not take the operation: not in the state it needs, or not closed.
const QString kForaDaSituacao = QStringLiteral(
    "SELECT C.NUMERO_DOCUMENTO FROM TAVRO_FIS.CTE C\n"
    " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
    "   AND C.SITUACAO <> :SITUACAO\n"
    "UNION ALL\n"
    "SELECT C.NUMERO_DOCUMENTO FROM TAVRO_FIS.CTE C\n"
    " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
    "   AND NVL(C.FECHADO, 0) = 0");

// The vector owns the query and the caller gets a borrowed pointer. As the vector holds
// unique_ptr, the query itself doesn't move when more are added, and the pointer stays good.
TQuery* NovaConsultaCTe(std::vector<std::unique_ptr<TQuery>>& dono, const char* nome, const QString& sql) {
  dono.push_back(std::make_unique<TQuery>());
  TQuery* q = dono.back().get();
  q->SetName(QString::fromLatin1(nome));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// campo is read as Latin-1 and titulo as UTF-8, because the titles carry accents, as in
// "Situação", and the field names don't.
struct ColunaCTe {
  const char* campo;
  const char* titulo;
  int largura;
};

// The grid's columns; the document number is the fifth on both pages.
void Colunas(TDBGrid* g, std::initializer_list<ColunaCTe> colunas) {
  g->Columns()->Clear();
  for (const ColunaCTe& c : colunas) {
    TColumn* col = g->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    // The tick column alone can be edited. Its checked value "1" is the text InserirMarcados looks
    // for, so the two must change together.
    if (col->FieldName() == QLatin1String("SEL")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    else col->SetReadOnly(true);
  }
}

// The marked rows of a grid in the order it shows them, under key 1.
void InserirMarcados(TDBGrid* g, TQuery* q) {
  // Adds to list 1 without clearing it; selecionarCTe does that beforehand. A closed or empty page
  // adds nothing.
  if (!q->Active() || q->IsEmpty()) return;
  for (int linha = 0; linha < g->ViewRowCount(); ++linha) {
    const int rec = g->ViewRowRecNo(linha);
    // A row of the view with no record behind it gives no positive number and is passed over.
    if (rec <= 0) continue;
    // Moves the page's own cursor, which is not put back: after the loop the query stands on the
    // last record visited.
    q->SetRecNo(rec);
    if (q->FieldByName(QStringLiteral("SEL"))->AsString() == QLatin1String("1"))
      InsereClausulaIn(1, Variant(q->FieldByName(QStringLiteral("ID_CTE"))->AsFloat()));
  }
}

// The text of the status answer after `marcador`, up to the next one, as the NF-e reader cuts it.
QString TrechoStatus(const QString& s, const QString& marcador, int salto, const QString& fim) {
  // The + 1 makes salto count from a position starting at one, so it is the marker's length less
  // one. With "AMBIENTE=" at index 0 and salto 8 the cut starts at 9, just past the equals sign. A
  // missing marker counts as position 0, and the min keeps the start inside the text.
  const qsizetype p = s.indexOf(marcador);
  const QString resto = s.mid(std::min<qsizetype>(s.size(), (p < 0 ? 0 : p + 1) + salto));
  const qsizetype f = resto.indexOf(fim);
  // Without the closing marker the result is empty, so a cut-off answer doesn't put its whole
  // remainder in a label.
  QString r = f < 0 ? QString() : resto.left(f);
  r.replace(u'|', u' ').replace(u';', u' ');
  return r.trimmed();
}

}  // namespace

// ------------------------------------------------------------------------------- TX2

void TF_eDoc::gerarTX2CTe(TCTe& cte) {
  // The source reads the CT-e from the database and sends its messages to the form's log, errors
  // in red and the rest in black.
  edoc::tx2::TFonteCTeBanco fonte([this](const QString& texto, bool erro) { exibirLog(texto, erro ? clRed : clBlack); });
  edoc::tx2::TCTeTX2 tx2{cte.id_cte, cte.chave_acesso, {}};
  edoc::tx2::gerarTX2CTe(tx2, fonte);
  // The access key goes in with the CT-e and is copied back afterwards, so the caller holds the
  // key the TX2 was built with.
  cte.chave_acesso = tx2.chave_acesso;
  // A new list is made for each build, so building the same CT-e twice doesn't double its lines.
  cte.CTe = std::make_shared<TStringList>();
  for (const QString& l : tx2.CTe) cte.CTe->Add(l);
}

// Appends the envelope to lote without clearing it, and returns the lot number written in it so
// that the caller can refer to the same lot.
double TF_eDoc::gerarLoteCTe(TStringList& lote) {
  // The modal version below is read from the parameters, which may not have been opened yet.
  if (!Q_Parametros->Active()) Q_Parametros->Open();
  const double numero = edoc::tx2::proximoLoteCTe();
  QStringList linhas;
  edoc::tx2::gerarLoteCTe(linhas, numero, Q_Parametros->FieldByName(QStringLiteral("VERSAO_CTE_MODAL"))->AsString());
  for (const QString& l : linhas) lote.Add(l);
  return numero;
}

bool TF_eDoc::validarTagsCTe(const QString& numero, int id_cte) {
  edoc::tx2::TFonteCTeBanco fonte;
  const edoc::tx2::TLinhas cabecalho = fonte.cabecalho(id_cte, QString());
  // When the header query brings no row, an empty line goes to the checks in its place, since
  // front() on an empty list is undefined.
  return edoc::tx2::validarTagsCTe(numero, fonte.veiculos(id_cte), cabecalho.empty() ? edoc::tx2::TLinha{} : cabecalho.front(),
                                   [this](const QString& texto, bool erro) { exibirLog(texto, erro ? clRed : clBlack); });
}

// ------------------------------------------------------------------------------- pages

namespace {

// A load scrolled to brings its CT-e trip and the load's MDF-e.
void Q_RomaneioAfterScroll(TF_eDoc& f, TDataSet* DataSet) {
  if (DataSet->IsEmpty()) return;
  const int romaneio = DataSet->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
  // The scroll event also comes when the same load is shown again; comparing with the last one
  // handled spares both lookups. The number is stored before they run, so a scroll to the same
  // load set off by them ends here.
  if (romaneio == f.v_sequencial_romaneio_selecionado) return;
  f.v_sequencial_romaneio_selecionado = romaneio;
  f.verificarViagemRomaneio(romaneio);
  f.verificarMDFeViagem(romaneio, 0);
}

// A trip scrolled to brings its MDF-e; on the load page the MDF-e follows the load instead.
void Q_ViagemAfterScroll(TF_eDoc& f, TDataSet* DataSet) {
  // PrepararPaginaCTe hides the load page before gerenciarViagem opens the trips, which is what
  // lets this handler work there.
  if (f.TabSheetRomaneio->TabVisible() || DataSet->IsEmpty()) return;
  const int viagem = DataSet->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger();
  if (viagem == f.v_sequencial_viagem_selecionada) return;
  f.v_sequencial_viagem_selecionada = viagem;
  f.verificarMDFeViagem(0, viagem);
}

}  // namespace

// Sets up both pages once: SQL, events, the helper queries and the grid columns. The queries made
// here are owned by consultasCTe_, and the members hold plain pointers to them.
void TF_eDoc::criarPaginasCTe() {
  Q_Cte->SQL().SetText(kCte);
  Q_Viagem->SQL().SetText(kViagem);
  // SEL is a CASE expression with no table column behind it. With cached updates, the Edit and
  // Post that tick a row stay in memory and are not sent to the database.
  for (TQuery* q : {Q_Cte, Q_Viagem}) q->SetCachedUpdates(true);
  Q_Cte->AfterOpen = [this](TDataSet* d) {
    Q_CteAfterOpen(d);
    // The pair has no work between its two calls; it is there so that the bound grid refreshes
    // with the formats Q_CteAfterOpen has just set.
    d->DisableControls();
    d->EnableControls();
  };
  Q_Viagem->AfterOpen = [this](TDataSet* d) {
    Q_CteAfterOpen(d);
    d->DisableControls();
    d->EnableControls();
  };
  Q_Viagem->AfterScroll = [this](TDataSet* d) { Q_ViagemAfterScroll(*this, d); };
  Q_Romaneio->AfterScroll = [this](TDataSet* d) { Q_RomaneioAfterScroll(*this, d); };
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
  Q_CTeSelecionado = NovaConsultaCTe(consultasCTe_, "Q_CTeSelecionado", kCTeSelecionado);
  Q_CTeSelecionado->SetCachedUpdates(true);
  Q_VerificaFat_NFe_CTe = NovaConsultaCTe(consultasCTe_, "Q_VerificaFat_NFe_CTe", kVerificaFatNFeCTe);
  Q_buscaNotaporCte = NovaConsultaCTe(consultasCTe_, "Q_buscaNotaporCte", kBuscaNotaporCte);
  criarAverbacaoCTe();
  criarBotoesViagem();
  Colunas(cxGridDBTCTeAvulso, {{"SEL", "", 24},
                               {"SITUACAO_NOTA", "Situação", 125},
                               {"MODO", "Modo", 130},
                               {"DESCRICAO_TIPO_CTE", "Tipo", 150},
                               {"NUMERO_DOCUMENTO", "Documento", 80},
                               {"SERIE", "Série", 45},
                               {"DATA_EMISSAO", "Emissão", 140},
                               {"VALOR_PREST_SERVICO_TOTAL", "Valor", 95},
                               {"NUMERO_AVERBACAO", "Averbação", 130},
                               {"SITUACAO_AVERBACAO", "Sit. Averb.", 70},
                               {"PROTOCOLO", "Protocolo", 230},
                               {"CHAVE_ACESSO", "Chave de Acesso", 330}});
  // The trip number takes the place that the CT-e type has on the other page, which keeps the
  // document number fifth on both.
  Colunas(cxGridDBTViagem, {{"SEL", "", 24},
                            {"SITUACAO_NOTA", "Situação", 125},
                            {"MODO", "Modo", 130},
                            {"ID_CTE_VIAGEM", "Viagem", 60},
                            {"NUMERO_DOCUMENTO", "Documento", 80},
                            {"SERIE", "Série", 45},
                            {"NOME_DEST", "Destinatário", 220},
                            {"DATA_EMISSAO", "Emissão", 140},
                            {"VALOR_TOTAL_CARGA", "Valor Carga", 95},
                            {"VALOR_PRESTACAO_SERVICO_TOTAL", "Valor Prestação", 100},
                            {"NUMERO_AVERBACAO", "Averbação", 130},
                            {"SITUACAO_AVERBACAO", "Sit. Averb.", 70},
                            {"CHAVE_ACESSO", "Chave de Acesso", 330}});
}

void TF_eDoc::Q_CteAfterOpen(TDataSet* DataSet) {
  // The two pages name their value columns differently, so one handler tries all the names.
  // FindField gives null for a field the query lacks, where FieldByName would raise an error.
  for (const char* nome : {"VALOR_PREST_SERVICO_TOTAL", "VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_TOTAL_CARGA"})
    if (TField* f = DataSet->FindField(QString::fromLatin1(nome))) f->SetDisplayFormat(QStringLiteral("#,0.00"));
}

// Hides the pages of the other documents and leaves one of the two CT-e pages visible. More than
// looks depends on this: selecionarCTe and reselecionarCTe choose their query by which tab is
// visible.
void TF_eDoc::PrepararPaginaCTe(bool viagem) {
  for (TTabSheet* t : {TabSheetMDFe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetRomaneio, TabSheetNFe, TabSheetDFe})
    t->SetTabVisible(false);
  TabSheetViagem->SetTabVisible(viagem);
  TabSheetCTe->SetTabVisible(!viagem);
  // The trip page keeps the page shown unless that page's tab is hidden now.
  if (!viagem) PageControl1->SetActivePage(TabSheetCTe);
  else if (!PaginaMostrada(TabSheetViagem)) PageControl1->SetActivePage(TabSheetViagem);
  btnExportarExcel->SetVisible(false);
  btnDesfazer->SetVisible(false);
  Panel4->SetVisible(true);
  btnDocumentos->SetVisible(true);
  for (TButton* b : {btnCertificados, btnTermoCompromisso, btnComprovante}) b->SetVisible(false);
  lblImpressao->SetCaption(QStringLiteral("DACTE"));
}

// Needs pagina open and on a row, because the CNPJ of its current row, the first one after
// opening, selects the server parameters for the whole page. Both callers test for an empty page
// first.
void TF_eDoc::AbrirServidorCTe(TQuery* pagina) {
  AbrirParametros();
  setarParametrosEDoc(pagina->FieldByName(QStringLiteral("CNPJ"))->Value());
  VerificaVencimentoCertificado(QStringLiteral("cte"));
  carregarMotivosContingencia();
  carregarModosCTe();
  LayoutServidor(605);
}

// Shows what list 15 holds at this moment, so the list must be filled before the call. With no
// rows it warns and returns before any server parameter is read or the form is shown.
void TF_eDoc::gerenciarCTe() {
  PrepararPaginaCTe(false);
  Q_Cte->Close();
  Q_Cte->Open();
  if (Q_Cte->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  AbrirServidorCTe(Q_Cte);
  Mostrar();
}

void TF_eDoc::gerenciarViagem() {
  PrepararPaginaCTe(true);
  Q_Viagem->Close();
  // habilitaEdoc_Nfe_Cte puts the load's SQL in this same query. Without setting the text again,
  // the page would go on asking for the trips of a load instead of those in list 14.
  Q_Viagem->SQL().SetText(kViagem);
  Q_Viagem->Open();
  if (Q_Viagem->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  AbrirServidorCTe(Q_Viagem);
  // Null stands in for the load, since here the MDF-e is looked up by the trip of the first row.
  verificarMDFeViagem(Null(), Q_Viagem->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->Value());
  Mostrar();
}

// ------------------------------------------------------------------------------- load and trip links

void TF_eDoc::verificarViagemRomaneio(int sequencial_romaneio) {
  // Closed before the parameter changes, so that Open runs the query for the new load.
  Q_VerificaFat_NFe_CTe->Close();
  Q_VerificaFat_NFe_CTe->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsInteger(sequencial_romaneio);
  Q_VerificaFat_NFe_CTe->Open();
  // A load without a CT-e trip changes neither the stored numbers nor the trip page.
  if (Q_VerificaFat_NFe_CTe->IsEmpty()) return;
  // Keeps the trip of the first row alone, though a load may have several. The page still shows
  // them all, because it is queried by the load number stored next.
  v_id_viagem_romaneio = Q_VerificaFat_NFe_CTe->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger();
  v_sequencial_romaneio_viagem = sequencial_romaneio;
  habilitaEdoc_Nfe_Cte();
}

// Turns the trip query over to the load's trips. The text is set before the parameter, since the
// parameter belongs to the new SQL and is not in kViagem.
void TF_eDoc::habilitaEdoc_Nfe_Cte() {
  Q_Viagem->Close();
  Q_Viagem->SQL().SetText(kViagemCteNfe);
  Q_Viagem->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsInteger(v_sequencial_romaneio_viagem);
  Q_Viagem->Open();
  // The tab is switched on when there are rows; with none its visibility stays as it was.
  if (!Q_Viagem->IsEmpty()) TabSheetViagem->SetTabVisible(true);
}


// ------------------------------------------------------------------------------- selection

void TF_eDoc::selecionarCTeAvulso() { InserirMarcados(cxGridDBTCTeAvulso, Q_Cte); }
void TF_eDoc::selecionarCTeViagem() { InserirMarcados(cxGridDBTViagem, Q_Viagem); }

// Rebuilds list 1 from the ticks of the visible page and reopens the selection over it. The query
// returned is shared and owned by the form: a later call, or selecionarCTeAverbacaoPendente,
// replaces its rows, so a caller that needs the old ones must copy them first.
TQuery* TF_eDoc::selecionarCTe() {
  LimpaClausulaIn(1);
  if (TabSheetCTe->TabVisible()) selecionarCTeAvulso();
  else selecionarCTeViagem();
  Q_CTeSelecionado->Close();
  Q_CTeSelecionado->Open();
  return Q_CTeSelecionado;
}

// Call selecionarCTe first: the checks read list 1 and the open selection. A failed check shows
// its message and the next one still runs, so the user sees all the problems in one go. "E" means
// sending, and any other value is treated as resolving.
bool TF_eDoc::validarSelecaoCTe(const QString& operacao) {
  const bool envio = operacao == QLatin1String("E");
  bool ok = true;
  if (Q_CTeSelecionado->IsEmpty()) {
    ok = false;
    MessageDlg(QStringLiteral("Atenção! Selecione um CTe para prosseguir! "), mtWarning, mbOK);
  }
  TQuery fora;
  fora.SetDatabaseName(QStringLiteral("data_base"));
  fora.SQL().SetText(kForaDaSituacao);
  // Sending needs state D and resolving needs P. A CT-e in P picked for sending therefore comes
  // back from the query and blocks the operation, and one that is not closed comes back in both
  // cases.
  fora.ParamByName(QStringLiteral("SITUACAO")).SetAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
  fora.Open();
  if (!fora.IsEmpty()) {
    ok = false;
    MessageDlg(envio ? QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão "
                                      "resolver caso tenha CTe em Processamento.")
                     : QStringLiteral("Atenção! Somente é permitido resolver CTe em Processamento!\rUtilize o botão "
                                      "enviar caso tenha CTe em Digitação."),
               mtWarning, mbOK);
  }
  Q_VerificaFat_NFe_CTe->Close();
  Q_VerificaFat_NFe_CTe->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsInteger(v_sequencial_romaneio_viagem);
  Q_VerificaFat_NFe_CTe->Open();
  // The invoices are looked at when the load last stored by verificarViagemRomaneio has a CT-e
  // trip; otherwise this check is skipped.
  if (!Q_VerificaFat_NFe_CTe->IsEmpty()) {
    QString lista;
    for (Q_CTeSelecionado->First(); !Q_CTeSelecionado->Eof(); Q_CTeSelecionado->Next()) {
      Q_buscaNotaporCte->Close();
      Q_buscaNotaporCte->ParamByName(QStringLiteral("ID_CTE")).SetValue(Q_CTeSelecionado->FieldByName(QStringLiteral("ID_CTE"))->Value());
      Q_buscaNotaporCte->Open();
      // A CT-e with no invoice found, or with the invoice in state A, is in order and stays out of
      // the list.
      if (Q_buscaNotaporCte->IsEmpty() || Campo(Q_buscaNotaporCte, "SITUACAO") == QLatin1String("A")) continue;
      // Two pending pairs read "CTe 10 - NFe 55,CTe 11 - NFe 56" in the message.
      lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("CTe ") +
               Q_CTeSelecionado->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString() + QStringLiteral(" - NFe ") +
               Campo(Q_buscaNotaporCte, "NUMERO_DOCUMENTO");
    }
    // The list is gathered for both operations but stops the send alone.
    if (envio && !lista.isEmpty()) {
      ok = false;
      MessageDlg(QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \r") + lista,
                 mtWarning, mbOK);
    }
  }
  // Code 5 is FS-DA in obterFormaEmissaoCTe, the mode that stores a reason with the CT-e. The trim
  // makes a reason of nothing but spaces count as missing.
  if (envio && obterFormaEmissaoCTe().codigo == 5 && obterMotivoContingencia().trimmed().isEmpty()) {
    ok = false;
    MessageDlg(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "), mtWarning, mbOK);
  }
  // The invoice check leaves the selection at its end, so it goes back to the first row for the
  // caller's own loop.
  Q_CTeSelecionado->First();
  return ok;
}

// Reloads the page after an operation and ticks again the CT-e it was run on. The reload alone
// would tick just those in state P or D, so one that has since moved to another state would lose
// its mark.
void TF_eDoc::reselecionarCTe(TDataSet* query) {
  try {
    TQuery* pagina = PaginaMostrada(TabSheetViagem) || !TabSheetCTe->TabVisible() ? Q_Viagem : Q_Cte;
    pagina->Close();
    pagina->Open();
    // The page is refreshed even without a selection to restore, so null or a closed query is
    // accepted here.
    if (!query || !query->Active()) return;
    for (query->First(); !query->Eof(); query->Next())
      if (pagina->Locate(QStringLiteral("ID_CTE"), query->FieldByName(QStringLiteral("ID_CTE"))->Value())) {
        pagina->Edit();
        pagina->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
        pagina->Post();
      }
  } catch (const EAbort&) {
    // An abort goes on to the caller, while any other error ends in the log, so a failed refresh
    // doesn't make the finished operation look failed.
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clBlack);
  }
}

// ------------------------------------------------------------------------------- status and mode

void TF_eDoc::consultarStatusCTe() {
  // The button's state doubles as the lock: while it is off, calls from code such as
  // processarAverbacaoSeguro return too, not just clicks. It is switched off before the request,
  // so a second query can't start meanwhile.
  if (!btnAtualizaStatus->Enabled()) return;
  btnAtualizaStatus->SetEnabled(false);
  exibirLog(QStringLiteral("Consultando Status do Serviço..."), clBlack);
  const QString retorno = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/status"));
  if (verificarCertificadoVencido(retorno)) return;
  // Hiding the notice switched the buttons on again: the cool-down still holds this one.
  btnAtualizaStatus->SetEnabled(false);
  // The answer is checked for an error before its pieces are cut out for the labels.
  edoc::validaException(retorno, cliente_->delimitador());
  validarStatusCTe(retorno);
  RichProgresso->Lines()->Clear();
  TimerAtualizaStatus->SetEnabled(true);
}

// Reads the labels and the emission mode out of the answer by its markers, and brings comboModo in
// line with the server's mode.
void TF_eDoc::validarStatusCTe(const QString& retorno) {
  lblAmbiente->SetCaption(TrechoStatus(retorno, QStringLiteral("AMBIENTE="), 8, QStringLiteral("MODOATUAL")));
  const qsizetype p = retorno.indexOf(QStringLiteral("MODOATUAL="));
  // The marker "MODOATUAL=" has ten characters, so the piece starts right after it, and ten more
  // are enough for the longest word looked for. For "Normal" followed by other text, the
  // upper-cased piece begins with NORMAL and left(6) cuts out the word. Without the marker modo
  // stays empty and the box keeps its entry.
  const QString trecho = p < 0 ? QString() : retorno.mid(p + 10, 10).toUpper();
  QString modo;
  if (trecho.contains(QStringLiteral("NORMAL"))) modo = trecho.left(6).trimmed();
  else if (trecho.contains(QStringLiteral("FSDA"))) modo = trecho.left(4).trimmed();
  else if (trecho.contains(QStringLiteral("SVCRS")) || trecho.contains(QStringLiteral("SVCSP"))) modo = trecho.left(5).trimmed();
  // The word is read upper-cased, so the normal mode is compared so too (as written, a server
  // back to normal would leave the box in contingency).
  if (modo == QLatin1String("NORMAL")) comboModo->SetItemIndex(0);
  else if (modo == QLatin1String("FSDA")) comboModo->SetItemIndex(1);
  else if (modo == QLatin1String("SVCRS")) comboModo->SetItemIndex(2);
  else if (modo == QLatin1String("SVCSP")) comboModo->SetItemIndex(3);
  // Goes by the box and not by modo, so the reason stays visible in FS-DA even when the answer
  // named no known mode.
  GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() == 1);
  lblScan->SetCaption(TrechoStatus(retorno, QStringLiteral("SCAN="), 4 + edoc::kSaltoStatusFormulario, QStringLiteral("NORMAL=")));
  lblSefaz->SetCaption(
      TrechoStatus(retorno, QStringLiteral("NORMAL="), 6 + edoc::kSaltoStatusFormulario, QStringLiteral("[Estatística]")));
}

void TF_eDoc::carregarModosCTe() {
  comboModo->Clear();
  // The items are built anew, so the record of those disabled before is dropped and the FS-DA rule
  // is applied afresh below.
  desabilitados_.erase(comboModo);
  // The order is a contract: validarStatusCTe sets these entries by index and obterFormaEmissaoCTe
  // reads them by index, so a new mode must go at the end or be changed in all three places.
  for (const char* m : {"Normal", "FS-DA", "SVC-RS", "SVC-SP"}) comboModo->Items()->Add(QString::fromLatin1(m));
  comboModo->SetItemIndex(0);
  // FS-DA is disabled and not removed, which keeps SVC-RS at 2 and SVC-SP at 3.
  if (!vPermiteContigenciaFSDA) desabilitarItemCombo(comboModo, 1, true);
}

// Turns the box's position into the code stored in FORMA_EMISSAO, so position 2 gives 7. The
// default covers position 0 and also a box with nothing selected, which counts as normal emission.
TF_eDoc::TFormaEmissao TF_eDoc::obterFormaEmissaoCTe() const {
  TFormaEmissao f;
  switch (comboModo->ItemIndex()) {
    case 1: f.codigo = 5, f.descricao = QStringLiteral("FS-DA"); break;
    case 2: f.codigo = 7, f.descricao = QStringLiteral("SVC-RS"); break;
    case 3: f.codigo = 8, f.descricao = QStringLiteral("SVC-SP"); break;
    default: f.codigo = 1, f.descricao = QStringLiteral("Normal"); break;
  }
  return f;
}

// Writes the mode chosen on the form to the CT-e's row, and puts its description in cte. For modes
// other than FS-DA the contingency date and reason are written as null, which clears what an
// earlier FS-DA attempt left there.
void TF_eDoc::setarFormaEmissaoCTe(TCTe& cte) {
  const TFormaEmissao forma = obterFormaEmissaoCTe();
  cte.descricaoFormaEmissao = forma.descricao;
  const bool fsda = forma.codigo == 5;
  // The block commits by itself, so the mode stays recorded even if the send that follows fails,
  // and a later rollback won't undo it.
  edocbd::Escreve(QStringLiteral("Problemas ao setar a forma de Emissão do CTe! "),
                  QStringLiteral("BEGIN\n"
                                 "  UPDATE TAVRO_FIS.CTE SET CONTINGENCIA_DATA = :CONTINGENCIA_DATA,\n"
                                 "         CONTINGENCIA_JUSTIFICATIVA = :CONTINGENCIA_JUSTIFICATIVA,\n"
                                 "         FORMA_EMISSAO = :FORMA_EMISSAO\n"
                                 "   WHERE ID_CTE = :ID_CTE;\n"
                                 "  COMMIT;\n"
                                 "END;"),
                  {{"CONTINGENCIA_DATA", fsda ? Variant(DataServidor()) : Null()},
                   {"CONTINGENCIA_JUSTIFICATIVA", fsda ? Variant(obterMotivoContingencia()) : Null()},
                   {"FORMA_EMISSAO", Variant(int(forma.codigo))},
                   {"ID_CTE", Variant(cte.id_cte)}});
}

// The SQL fragments are this file's own.
#undef CTE_SEGURO_PRIMEIRO
#undef CTE_VIAGENS_ROMANEIO
#undef VIAGEM_COLUNAS
#undef VIAGEM_ORIGEM
