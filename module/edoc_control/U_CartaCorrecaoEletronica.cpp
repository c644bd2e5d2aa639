/*
 * Runs the list window of one NF-e's correction letters: it sends a new letter to the e-document
 * server, records it, e-mails it to the recipient, previews it and prints it. gerenciarCCE loads
 * the NF-e into Q_NFe and its letters into MainTable, then shows the window; enviarCCE does the
 * sending with the text held by Detalhe. An answer passes first through validaException, which
 * raises the server's error, and for queries and letters then through validaRetorno, which puts
 * the parsed fields in Valores(), a state shared by the instances. setarParametrosCookie has to
 * come before a request, because it configures the client and sets the delimiter used to read the
 * answer.
 */
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/U_CartaCorrecaoEletronica.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include "module/edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"
#include "module/edoc_control/U_CartaCorrecaoEletronicaImpressao.h"
#include "module/edoc_control/U_CartaCorrecao_p.h"
#include "module/edoc_control/U_ClienteEdoc.h"
// The server's file downloads (one rule for every screen that takes a file from it).
#include "module/edoc_control/U_eDocArquivo.h"
#include "module/framework/U_Controles.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

// Set by the one-argument constructor alone; the destructor clears it when it still points to the
// window being destroyed.
TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica = nullptr;

using abas::Cria;

namespace cartacorrecao {

// Goes into the statements as an SQL comment, so it has no effect on their result.
const QString kMarca = QStringLiteral("/*PRG# 8994*/");

QString SqlNFe(const QString& extras) {
  return QStringLiteral(
             "SELECT %1 N.ID_NOTA_FISCAL, N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO, N.CHAVE_ACESSO, N.DATA_EMISSAO,\n"
             "       N.DATA_SAIDA_ENTRADA, N.ID_ENTIDADE_DEST CODIGO_ENTIDADE, N.CNPJ_CPF_DEST, N.NOME_DEST, N.VALOR_TOTAL,\n"
             "       N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, UF.UF, UF.CODIGO_ORGAO_SEFAZ, UF.FUSO_HORARIO,\n"
             "       N.SEQUENCIAL_TRANSPORTADORA, E.MAIL_FATURAMENTO_SAIDA, E.SMTP, E.SENHA_FATURAMENTO, E.PORTA,\n"
             "       E.UTILIZA_AUTENTICACAO_SERVIDOR, E.POSSUI_CONEXAO_SEGURA_SSL, E.POSSUI_CONEXAO_SEGURA_TLS,\n"
             "       TAVRO.SO_NUMERO(E.CGC) CNPJ_EMITENTE_NFE, E.RAZAO_SOCIAL%2\n"
             "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.ESTADO UF, TAVRO_FIS.EMPRESA E\n"
             " WHERE N.UF = UF.CODIGO_ORGAO_SEFAZ\n"
             "   AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
             "   AND N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL")
      .arg(kMarca, extras);
}

// The outer join returns one row even when the NF-e has no letter, with the C columns null, so the
// row count is not the letter count; callers test ID_NOTA_FISCAL_CCE for null. ID_NOTA_FISCAL of N
// is renamed CODIGO because C.* already brings a column of that name. For a letter not yet
// e-mailed, EMAIL is not null but the two separating blanks.
QString SqlCartas() {
  return QStringLiteral(
             "SELECT %1 C.*, N.ID_NOTA_FISCAL CODIGO, N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO, N.CHAVE_ACESSO,\n"
             "       N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.ID_ENTIDADE_DEST CODIGO_ENTIDADE, N.CNPJ_CPF_DEST,\n"
             "       N.NOME_DEST, N.VALOR_TOTAL, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO,\n"
             "       TO_CHAR(C.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') || '  ' || C.USUARIO_CRIACAO CRIACAO,\n"
             "       TO_CHAR(C.DATA_ULTIMO_EMAIL, 'DD/MM/YYYY HH24:MI:SS') || '  ' || C.USUARIO_ULTIMO_EMAIL EMAIL\n"
             "  FROM TAVRO_NFE.NOTA_FISCAL_CCE C, TAVRO_NFE.NOTA_FISCAL N\n"
             " WHERE N.ID_NOTA_FISCAL = C.ID_NOTA_FISCAL(+)\n"
             "   AND N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
             " ORDER BY C.SEQUENCIAL_EVENTO")
      .arg(kMarca);
}

// Keeps letters, digits, blanks and the listed signs, and drops other characters, tabs and line
// feeds included. A typed break "a\r\nb" becomes "a  b": the carriage return turns into two blanks
// and the line feed disappears.
QString LimpaTexto(const QString& texto) {
  static const QString kSinais = QStringLiteral("<>!@#$%¨&*()_-+={}[]?;:,.|/*~^´\"`");
  QString t = texto;
  // Has to be done before the filter, which would let the cedilla through as a letter; other
  // accented letters stay as typed.
  t.replace(u'ç', u'c').replace(u'Ç', u'C');
  QString r;
  r.reserve(t.size());
  for (const QChar c : t) {
    if (c == u'\r') r += QStringLiteral("  ");
    else if (c.isLetterOrNumber() || c == u' ' || kSinais.contains(c)) r += c;
  }
  return r;
}

// Keeps the digits in their order: "12.3-4" gives "1234", and a text without digits gives an empty
// string.
QString SoDigitos(const QString& texto) {
  QString r;
  for (const QChar c : texto)
    if (c.isDigit()) r += c;
  return r;
}

bool PareceEndereco(const QString& texto) {
  const QUrl url(texto.trimmed());
  const QString esquema = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (esquema == QLatin1String("http") || esquema == QLatin1String("https"));
}

}  // namespace cartacorrecao

namespace cartacorrecao {

// Returns nothing when the answer is no exception; otherwise the text after the first two
// delimiters. With "|", "EXCEPTION|X|Text|more" gives "Text|more", while "EXCEPTION|Text" has one
// delimiter and gives "Text".
std::optional<QString> TextoExcecao(const QString& retorno, const QString& delimitador) {
  // The letter's own check keeps the letter case: an accepted answer may mention "exception".
  if (!retorno.contains(QLatin1String("EXCEPTION"))) return std::nullopt;
  QString resto = retorno;
  for (int i = 0; i < 2; ++i) {
    // An empty delimiter counts as not found, so the answer then comes back whole.
    const qsizetype p = delimitador.isEmpty() ? -1 : resto.indexOf(delimitador);
    if (p < 0) break;
    resto.remove(0, p + delimitador.size());
  }
  return resto;
}

// Only parses: showing the log and keeping the values are left to validaRetorno. `tipo` picks the
// layout, "C" for the query of the NF-e and "T" for the sending of the letter. `mensagem` is
// filled just when the server found no record, and the other fields then stay empty.
TResposta LerResposta(const QString& retorno, const QString& tipo, const QString& delimitador) {
  TResposta r;
  if (retorno.contains(QLatin1String("Nenhum registro encontrado"))) {
    r.mensagem = QStringLiteral("Nenhum registro encontrado.");
    return r;
  }
  // Reads the first line alone; value(0) gives an empty string for an answer without lines, and so
  // an empty status.
  const QString linha = edoc::LinhasResposta(retorno).value(0);
  const QStringList campos = edoc::CamposLinha(linha, delimitador);
  // A field beyond the end of the line reads as empty instead of failing, so a short answer yields
  // an empty status or protocol.
  const auto campo = [&campos](int i) { return campos.value(i).trimmed(); };
  // What follows the first `n` fields, as the server wrote it.
  const auto resto = [&campos, &delimitador](int n) { return campos.mid(n).join(delimitador); };
  if (tipo == QLatin1String("C")) {
    // These positions follow the order of `Campos` in consultarNFeManagerEdoc: nprotenvio 0, chave
    // 1, motivo 2, situacao 3. Changing that list means changing these indexes.
    r.log.emplace_back(campo(2), clBlack);
    r.statusWord = campo(3);
  } else if (tipo == QLatin1String("T")) {
    // An accepted letter "AUTORIZADA|123|Ok|x" gives protocol 123, with "Ok" and "x" logged in
    // black. In another answer, "A|B|C|D|E", the status comes from field 2, "C", and "D|E" is
    // logged in red.
    r.statusWord = campo(0);
    if (r.statusWord == QLatin1String("AUTORIZADA")) {
      r.protocolo = campo(1);
      r.terceiro = campo(2);
      r.log.emplace_back(r.terceiro, clBlack);
      if (campos.size() > 3) r.log.emplace_back(resto(3), clBlack);
    } else {
      r.statusWord = campo(2);
      if (campos.size() > 3) r.log.emplace_back(resto(3), clRed);
    }
  }
  return r;
}

}  // namespace cartacorrecao

namespace {

// One box titled as the list's messages are.
void CaixaCartaCorrecaoEletronica(const QString& texto, unsigned icone) { Application->MessageBox(texto, QStringLiteral("Atenção"), MB_OK | icone); }

// The platform's Exception carries its text as a QString; for other exceptions what() is read as
// UTF-8.
QString TextoCartaCorrecaoEletronica(const std::exception& e) {
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

}  // namespace

// Members are destroyed in reverse order, so DS_NFe goes before the Q_NFe it points to; keep it
// declared after the queries.
struct TF_CartaCorrecaoEletronica::Dados {
  TQuery Q_NFe, Q_buscaEvento, Q_Parametros, Q_ParametrosEdoc, Q_DadosEmail, Q_UsuarioPreferencias;
  TDataSource DS_NFe;
  edoc::TClienteEdoc cliente;
};

// The window used on its own: it registers the global pointer and runs DoCreate once Monta has
// built the queries and controls.
TF_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica(TComponent* AOwner)
    : TF_EntryGrid5(AOwner), dados_(std::make_unique<Dados>()) {
  F_CartaCorrecaoEletronica = this;
  Monta(QString());
  DoCreate();
}

// For a window that needs more NF-e columns; see SqlNFe for the form of `colunasExtras`. It
// neither sets the global pointer nor calls DoCreate.
TF_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica(TComponent* AOwner, const QString& colunasExtras)
    : TF_EntryGrid5(AOwner), dados_(std::make_unique<Dados>()) {
  Monta(colunasExtras);
}

// Builds the window in code. The pointers into Dados are set first because the queries' texts, the
// header's data source and the handlers below go through them.
void TF_CartaCorrecaoEletronica::Monta(const QString& colunasExtras) {
  SetName(QStringLiteral("F_CartaCorrecaoEletronica"));
  SetCaption(QStringLiteral("Carta de Correção Eletrônica "));
  SetBounds(0, 0, 900, 520);
  Q_NFe = &dados_->Q_NFe;
  Q_buscaEvento = &dados_->Q_buscaEvento;
  Q_Parametros = &dados_->Q_Parametros;
  Q_ParametrosEdoc = &dados_->Q_ParametrosEdoc;
  Q_DadosEmail = &dados_->Q_DadosEmail;
  Q_UsuarioPreferencias = &dados_->Q_UsuarioPreferencias;
  DS_NFe = &dados_->DS_NFe;
  for (auto [q, nome] : {std::pair{Q_NFe, "Q_NFe"}, {Q_buscaEvento, "Q_buscaEvento"}, {Q_Parametros, "Q_Parametros"},
                         {Q_ParametrosEdoc, "Q_ParametrosEdoc"}, {Q_DadosEmail, "Q_DadosEmail"},
                         {Q_UsuarioPreferencias, "Q_UsuarioPreferencias"}}) {
    q->SetName(QString::fromLatin1(nome));
    q->SetDatabaseName(QStringLiteral("Data_Base"));
  }
  Q_NFe->SQL().SetText(cartacorrecao::SqlNFe(colunasExtras));
  // Set on opening, since the format belongs to the field object, which is looked up in the opened
  // query; reopening the query applies it again.
  Q_NFe->AfterOpen = [this](TDataSet*) {
    if (TField* v = Q_NFe->FindField(QStringLiteral("VALOR_TOTAL"))) v->SetDisplayFormat(QStringLiteral(",0.00"));
  };
  DS_NFe->SetDataSet(Q_NFe);
  MainTable->SQL().SetText(cartacorrecao::SqlCartas());
  // A changed row writes back the two e-mail columns and nothing else, found by the key's old
  // value. CarimbaEmail relies on this.
  UPD_MainTable->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG# 8994*/ TAVRO_NFE.NOTA_FISCAL_CCE\n"
      "   SET DATA_ULTIMO_EMAIL = :DATA_ULTIMO_EMAIL, USUARIO_ULTIMO_EMAIL = :USUARIO_ULTIMO_EMAIL\n"
      " WHERE ID_NOTA_FISCAL_CCE = :OLD_ID_NOTA_FISCAL_CCE"));
  // The next event number: 1 for an NF-e without letters, 3 when the highest recorded is 2.
  Q_buscaEvento->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 8994*/ NVL(MAX(SEQUENCIAL_EVENTO), 0) + 1 EVENTO FROM TAVRO_NFE.NOTA_FISCAL_CCE\n"
      " WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
  Q_Parametros->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 8994*/ P.* FROM TAVRO_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  Q_ParametrosEdoc->SQL().SetText(edoc::SqlParametros());
  // Just the addresses of type 'FA' receive the letter, in the order of their ids.
  Q_DadosEmail->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 8994*/ EM.EMAIL FROM TAVRO_VEN.ENTIDADE_EMAIL EM\n"
      " WHERE EM.TIPO_MAIL = 'FA' AND EM.ID_ENTIDADE = :ID_ENTIDADE\n"
      " ORDER BY EM.ID_ENTIDADE_EMAIL"));
  // Finds the preferences through the employee whose user name equals the database session's user,
  // ignoring case and outer blanks.
  Q_UsuarioPreferencias->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 8994*/ UP.ID_USUARIO_PREFERENCIAS, UP.UTILIZA_IMPRESSAO_EDOC, UP.IMPRESSORA, UP.ID_ENTIDADE\n"
      "  FROM TAVRO.USUARIO_PREFERENCIAS UP, TAVRO_RH.FUNCIONARIO F\n"
      " WHERE UP.ID_ENTIDADE = F.ID_ENTIDADE\n"
      "   AND UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))"));

  // ---- tool bar: change, delete and locate are not this list's
  B_Altera->SetVisible(false);
  B_Exclui->SetVisible(false);
  B_Localiza->SetVisible(false);
  Altera1->SetVisible(false);
  Exclui1->SetVisible(false);
  // The inherited search and filter buttons are reused here, the first to resend the e-mail and
  // the second to preview the letter, so their names no longer tell what they do.
  B_Pesquisa_Principal->SetVisible(true);
  B_Pesquisa_Principal->SetCaption(QStringLiteral("&Reenviar Email"));
  B_Pesquisa_Principal->SetHint(QStringLiteral("Reenviar o XML da carta ao destinatário"));
  B_Pesquisa_Principal->OnClick = [this](TObject* s) { B_Pesquisa_PrincipalClick(s); };
  B_Filtro->SetCaption(QStringLiteral("Pre&view"));
  B_Filtro->SetHint(QStringLiteral("Visualizar a carta"));
  B_Print->SetCaption(QStringLiteral("Im&prime"));
  ToolBar1->Arrange();
  Filtro1->SetVisible(false);
  ReenviarEmail1 = new TMenuItem(this);
  ReenviarEmail1->SetName(QStringLiteral("ReenviarEmail1"));
  ReenviarEmail1->SetCaption(QStringLiteral("Reenviar Email"));
  ReenviarEmail1->SetShortCut(ShortCut(Word('R'), ssCtrl));
  // The menu items click the buttons instead of repeating their work, so both ways run the same
  // handler.
  ReenviarEmail1->OnClick = [this](TObject*) { B_Pesquisa_Principal->Click(); };
  PopupMenu1->Items()->Add(ReenviarEmail1);
  Preview1 = new TMenuItem(this);
  Preview1->SetName(QStringLiteral("Preview1"));
  Preview1->SetCaption(QStringLiteral("Pre&view"));
  Preview1->SetShortCut(ShortCut(Word('V'), ssCtrl));
  Preview1->OnClick = [this](TObject*) { B_Filtro->Click(); };
  PopupMenu1->Items()->Add(Preview1);

  // ---- header of the NF-e
  auto* cabecalho = Cria<TPanel>(this, this, "P_Cabecalho", 0, 34, 900, 112);
  cabecalho->SetAlign(alTop);
  cabecalho->SetCaption({});
  // Puts a caption at `y` and its value 15 pixels lower, and names the value after its column, so
  // a column can appear once. It returns the caption so that the two which depend on the invoice's
  // direction can be changed later.
  auto campo = [this, cabecalho](const QString& rotulo, const char* coluna, int x, int y, int largura) {
    auto* l = Cria<TLabel>(this, cabecalho, nullptr, x, y, largura, 14);
    l->SetCaption(rotulo);
    auto* t = Cria<TDBText>(this, cabecalho, nullptr, x, y + 15, largura, 17);
    t->SetName(QStringLiteral("DBText_") + QString::fromLatin1(coluna));
    t->SetDataSource(DS_NFe);
    t->SetDataField(QString::fromLatin1(coluna));
    return l;
  };
  campo(QStringLiteral("Id"), "ID_NOTA_FISCAL", 8, 6, 70);
  campo(QStringLiteral("Espécie"), "ESPECIE", 86, 6, 60);
  campo(QStringLiteral("Série"), "SERIE", 154, 6, 44);
  campo(QStringLiteral("Número"), "NUMERO_DOCUMENTO", 206, 6, 80);
  campo(QStringLiteral("Chave de Acesso"), "CHAVE_ACESSO", 294, 6, 340);
  campo(QStringLiteral("Data Emissão"), "DATA_EMISSAO", 642, 6, 110);
  // The entry wording is a starting value; setaLabelsNotaEntradaSaida replaces it for an exit
  // invoice.
  lblDataSaidaEntrada = campo(QStringLiteral("Data Entrada"), "DATA_SAIDA_ENTRADA", 760, 6, 120);
  lblCodigoEntidade = campo(QStringLiteral("Código Fornecedor"), "CODIGO_ENTIDADE", 8, 56, 120);
  campo(QStringLiteral("CNPJ/CPF"), "CNPJ_CPF_DEST", 136, 56, 150);
  campo(QStringLiteral("Nome"), "NOME_DEST", 294, 56, 400);
  campo(QStringLiteral("Valor Total"), "VALOR_TOTAL", 702, 56, 120);

  // ---- the letters
  cxGrid1DBTableView1 = Cria<TDBGrid>(this, this, "cxGrid1DBTableView1", 0, 146, 900, 360);
  cxGrid1DBTableView1->SetAlign(alClient);
  cxGrid1DBTableView1->SetDataSource(DS_MainTable.get());
  cxGrid1DBTableView1->SetReadOnly(true);
  // Selects whole rows without a cell editor; the letters change through code, not through typing
  // in the grid.
  cxGrid1DBTableView1->SetOptions((cxGrid1DBTableView1->Options() & ~dgEditing) | dgRowSelect);
  const struct {
    const char* campo;
    const char* titulo;
    int largura;
  } colunas[] = {{"SEQUENCIAL_EVENTO", "Id Evento", 70}, {"NUMERO_PROTOCOLO", "Protocolo", 130},
                 {"DATA_REGISTRO_EVENTO", "Registrado em", 130}, {"CRIACAO", "Criado em", 170},
                 {"TEXTO_CORRECAO", "Texto Correção", 240}, {"EMAIL", "Último Email", 170}};
  for (const auto& c : colunas) {
    TColumn* col = cxGrid1DBTableView1->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
  }
  // A letter never e-mailed stands out in red.
  cxGrid1DBTableView1->OnGetCellColor = [this](TObject*, TColumn*, bool selecionada, TCellLook& look) {
    // Trimmed because the query joins date and user with two blanks, which remain when both are
    // null. The selected row keeps white text on its own background, whether the letter was
    // e-mailed or not.
    TField* email = MainTable->FindField(QStringLiteral("EMAIL"));
    const bool semEmail = email && email->AsString().trimmed().isEmpty();
    if (selecionada) {
      look.Background = TColor(6956042);
      look.FontColor = clWhite;
    } else {
      look.FontColor = semEmail ? clRed : clBlack;
    }
  };
  cxGridTV = cxGrid1DBTableView1;
}

TF_CartaCorrecaoEletronica::~TF_CartaCorrecaoEletronica() {
  // The grid lets go of the data source before the window's members are destroyed.
  if (cxGrid1DBTableView1) cxGrid1DBTableView1->SetDataSource(nullptr);
  // Another instance may hold the global pointer, so it is cleared just when it is this one.
  if (F_CartaCorrecaoEletronica == this) F_CartaCorrecaoEletronica = nullptr;
}

// A single static object: the values outlive the window and are shared with other instances, so a
// step that depends on one of them clears it first.
TF_CartaCorrecaoEletronica::TValores& TF_CartaCorrecaoEletronica::Valores() {
  static TValores valores;
  return valores;
}

// The const_cast is needed because Valores() is not const. The value becomes "135" once enviarCCE
// has recorded the letter.
QString TF_CartaCorrecaoEletronica::getcStat() const {
  return const_cast<TF_CartaCorrecaoEletronica*>(this)->Valores().cStat;
}
// True after the loop over the recipient's addresses ended without an error; FormShow and a new
// e-mail run reset it.
bool TF_CartaCorrecaoEletronica::getcStatusEmail() const {
  return const_cast<TF_CartaCorrecaoEletronica*>(this)->Valores().emailEnviado;
}

edoc::TClienteEdoc& TF_CartaCorrecaoEletronica::IdHTTP1() { return dados_->cliente; }

void TF_CartaCorrecaoEletronica::FormCreate(TObject* Sender) {
  TF_EntryGrid5::FormCreate(Sender);
  // Created with the window and not at first use, since exibirLog writes to its log even when the
  // e-mail is resent from the list.
  Detalhe = new TF_CartaCorrecaoEletronicaDetalhe(this);
}

void TF_CartaCorrecaoEletronica::FormDestroy(TObject* Sender) {
  TF_EntryGrid5::FormDestroy(Sender);
  delete Detalhe;
  Detalhe = nullptr;
}

// Empresa and Chave read the current row of Q_NFe, so AbreNFe must have run before them.
int TF_CartaCorrecaoEletronica::Empresa() { return Q_NFe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(); }
QString TF_CartaCorrecaoEletronica::Chave() { return Q_NFe->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString(); }

void TF_CartaCorrecaoEletronica::AbreNFe(double id) {
  Q_NFe->Close();
  Q_NFe->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id);
  Q_NFe->Open();
}

// Counts the rows with a key, so the single empty row of an NF-e without letters gives 0; a closed
// table also gives 0. The walk moves the cursor, and the bookmark brings it back to the user's
// row.
short TF_CartaCorrecaoEletronica::QuantidadeCartas() {
  short n = 0;
  if (!MainTable->Active()) return 0;
  const TBookmark marca = MainTable->Bookmark();
  for (MainTable->First(); !MainTable->Eof(); MainTable->Next())
    if (!MainTable->FieldByName(QStringLiteral("ID_NOTA_FISCAL_CCE"))->IsNull()) ++n;
  if (MainTable->BookmarkValid(marca)) MainTable->GotoBookmark(marca);
  return n;
}

// Entry point. For an NF-e that is missing or not in A it warns and raises EAbort, leaving
// `qtdeCCe` as the caller had it. Otherwise `qtdeCCe` is set before the window opens and again
// after it closes, when letters may have been added.
void TF_CartaCorrecaoEletronica::gerenciarCCE(int id_nota_fiscal, short& qtdeCCe) {
  AbreNFe(id_nota_fiscal);
  if (Q_NFe->IsEmpty() || Q_NFe->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("A")) {
    CaixaCartaCorrecaoEletronica(QStringLiteral("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"), MB_ICONWARNING);
    Abort();
  }
  setaLabelsNotaEntradaSaida(short(Q_NFe->FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->AsInteger()));
  MainTable->Close();
  MainTable->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
  MainTable->Open();
  qtdeCCe = QuantidadeCartas();
  // Sets the parameter that enviarCCE reuses when it reopens this query for a fresh number.
  Q_buscaEvento->Close();
  Q_buscaEvento->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
  Q_buscaEvento->Open();
  idEvento = short(Q_buscaEvento->FieldByName(QStringLiteral("EVENTO"))->AsInteger());
  ShowModal();
  qtdeCCe = QuantidadeCartas();
}

// Needs Q_NFe open, because the parameters are read for its company, and MainTable loaded, because
// the buttons depend on it.
void TF_CartaCorrecaoEletronica::FormShow(TObject* Sender) {
  TF_EntryGrid5::FormShow(Sender);
  // These values are shared and would otherwise still show the result of an earlier window.
  Valores().protocolo.clear();
  Valores().emailEnviado = false;
  Q_UsuarioPreferencias->Close();
  Q_UsuarioPreferencias->Open();
  Q_Parametros->Close();
  Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(Empresa());
  Q_Parametros->Open();
  Atualiza_Tela();
}

void TF_CartaCorrecaoEletronica::Atualiza_Tela() {
  // IsEmpty alone is not enough: without letters the outer join still gives one row, with a null
  // key.
  const bool temCarta = MainTable->Active() && !MainTable->IsEmpty() &&
                        !MainTable->FieldByName(QStringLiteral("ID_NOTA_FISCAL_CCE"))->IsNull();
  for (TSpeedButton* b : {B_Print, B_Pesquisa_Principal, B_Filtro}) b->SetEnabled(temCarta);
  for (TMenuItem* m : {Imprime1, ReenviarEmail1, Preview1}) m->SetEnabled(temCarta);
}

// Type 1 is an exit invoice, whose other party is a customer; other values get the supplier and
// entry captions.
void TF_CartaCorrecaoEletronica::setaLabelsNotaEntradaSaida(short tipoDocumento) {
  const bool saida = tipoDocumento == 1;
  lblCodigoEntidade->SetCaption(saida ? QStringLiteral("Código Cliente") : QStringLiteral("Código Fornecedor"));
  lblDataSaidaEntrada->SetCaption(saida ? QStringLiteral("Data Saída") : QStringLiteral("Data Entrada"));
}

// The buttons are set again after the box closes, since the first letter may just have been
// recorded.
void TF_CartaCorrecaoEletronica::B_NovoClick(TObject*) {
  Detalhe->limparFormulario();
  Detalhe->vEmpresa = Empresa();
  Detalhe->ShowModal();
  Atualiza_Tela();
}

void TF_CartaCorrecaoEletronica::exibirLog(const QString& texto, TColor cor) {
  TRichEdit* log = Detalhe->logProgresso;
  // The attributes hold for the text inserted next, so they come before Add; red lines are also
  // bold.
  log->SelAttributes()->SetColor(cor);
  log->SelAttributes()->SetStyle(cor == clRed ? unsigned(fsBold) : 0u);
  log->Lines()->Add(texto);
  // The log may be written while its window is hidden, as when resending from the list, and then
  // takes no focus.
  if (Detalhe->Showing() && log->CanFocus()) log->SetFocus();
  // Paints the line while the sending still occupies the interface thread. It also delivers
  // pending clicks and keys, which is why enviarCCE disables the controls before its first log
  // line.
  QCoreApplication::processEvents();
}

QString TF_CartaCorrecaoEletronica::removeCaracteresEnter(const QString& texto) { return cartacorrecao::LimpaTexto(texto); }

// Reads the company's parameters again each time, so a change made while the window is open counts
// for the next request.
void TF_CartaCorrecaoEletronica::setarParametrosCookie() {
  Q_ParametrosEdoc->Close();
  Q_ParametrosEdoc->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(Empresa());
  Q_ParametrosEdoc->Open();
  dados_->cliente.Configurar(*Q_ParametrosEdoc, Null());
  ServerURL = dados_->cliente.ServerURL();
  Delimitador = dados_->cliente.delimitador();
}

// Turns the server's error answer into an exception carrying its text. It depends on Delimitador,
// so setarParametrosCookie must have run.
void TF_CartaCorrecaoEletronica::validaException(const QString& retorno) {
  if (const auto erro = cartacorrecao::TextoExcecao(retorno, Delimitador)) throw Exception(*erro);
}

// Copies the parsed answer into the shared values. When no record was found, it sets just
// `mensagem` and returns, leaving the status as the caller cleared it, so the caller's test for
// AUTORIZADA fails.
void TF_CartaCorrecaoEletronica::validaRetorno(const QString& retorno, const QString& tipo) {
  TValores& v = Valores();
  const cartacorrecao::TResposta r = cartacorrecao::LerResposta(retorno, tipo, Delimitador);
  if (!r.mensagem.isEmpty()) v.mensagem = r.mensagem;
  for (const auto& [texto, cor] : r.log) exibirLog(texto, cor);
  if (!r.mensagem.isEmpty()) return;
  v.statusWord = r.statusWord;
  // An answer without a protocol, as in the query of the NF-e, keeps the one already held.
  if (!r.protocolo.isEmpty()) v.protocolo = r.protocolo;
  if (tipo == QLatin1String("T")) v.terceiro = r.terceiro;
}

void TF_CartaCorrecaoEletronica::consultarNFeManagerEdoc() {
  setarParametrosCookie();
  // Cleared before the request, so a query that fails cannot leave an earlier AUTORIZADA behind.
  Valores().statusWord.clear();
  const QString retorno = dados_->cliente.Get(
      edoc::kPrefixo + QStringLiteral("nfe/consulta?limite=1&Campos=nprotenvio,chave,motivo,situacao,envemail,email,"
                                      "dtCancelamento,dtAutorizacao&Filtro=chave=") +
      Chave());
  validaException(retorno);
  validaRetorno(retorno, QStringLiteral("C"));
}

// Inserts the letter and returns its key, by which ReabreNaCarta finds the row. With
// `protocoloNaLinha` the protocol is part of the insert, null if not authorized; without it, an
// authorized letter gets its protocol by a second statement in the same transaction. enviarCCE
// uses the second way.
double TF_CartaCorrecaoEletronica::GravaCarta(const QString& xml, bool autorizada, bool protocoloNaLinha) {
  TValores& v = Valores();
  const double chave = ProximaSequencia(QStringLiteral("tavro_nfe.sq_nota_fiscal_cce"));
  TDatabase* db = TDatabase::Find(Q_NFe->DatabaseName());
  db->StartTransaction();
  try {
    TQuery insere;
    insere.SetDatabaseName(Q_NFe->DatabaseName());
    insere.SQL().SetText(QStringLiteral(
        "BEGIN /*PRG# 8994*/\n"
        "  INSERT INTO TAVRO_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, TEXTO_CORRECAO, SEQUENCIAL_EVENTO,\n"
        "         DATA_REGISTRO_EVENTO, XML%1)\n"
        "  VALUES (:ID_NOTA_FISCAL_CCE, :ID_NOTA_FISCAL, :TEXTO_CORRECAO, :SEQUENCIAL_EVENTO, :DATA_REGISTRO_EVENTO,\n"
        "          :XML%2);\n"
        "END;")
                             .arg(protocoloNaLinha ? QStringLiteral(", NUMERO_PROTOCOLO") : QString(),
                                  protocoloNaLinha ? QStringLiteral(", :NUMERO_PROTOCOLO") : QString()));
    insere.ParamByName(QStringLiteral("ID_NOTA_FISCAL_CCE")).SetAsFloat(chave);
    insere.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
    // Stored as TextoDigitado gives it; the text cleaned by LimpaTexto goes to the server alone.
    insere.ParamByName(QStringLiteral("TEXTO_CORRECAO")).SetAsString(Detalhe->TextoDigitado());
    insere.ParamByName(QStringLiteral("SEQUENCIAL_EVENTO")).SetAsInteger(idEvento);
    insere.ParamByName(QStringLiteral("DATA_REGISTRO_EVENTO")).SetAsDateTime(DataServidor());
    TParam& pXml = insere.ParamByName(QStringLiteral("XML"));
    pXml.SetDataType(ftMemo);
    pXml.SetValue(Variant(xml));
    if (protocoloNaLinha) {
      TParam& p = insere.ParamByName(QStringLiteral("NUMERO_PROTOCOLO"));
      // The type is stated because a null value carries none of its own.
      p.SetDataType(ftString);
      p.SetValue(autorizada ? Variant(v.protocolo) : Null());
    }
    insere.ExecSQL();
    if (!protocoloNaLinha && autorizada) {
      // The server has already accepted the letter here, so a failure to store the protocol is
      // logged and the row is still committed. An EAbort goes on to the outer handler, which
      // undoes the insert too.
      try {
        TQuery protocolo;
        protocolo.SetDatabaseName(Q_NFe->DatabaseName());
        protocolo.SQL().SetText(QStringLiteral(
            "UPDATE /*PRG# 8994*/ TAVRO_NFE.NOTA_FISCAL_CCE SET NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO\n"
            " WHERE ID_NOTA_FISCAL_CCE = :ID_NOTA_FISCAL_CCE"));
        protocolo.ParamByName(QStringLiteral("NUMERO_PROTOCOLO")).SetAsString(v.protocolo);
        protocolo.ParamByName(QStringLiteral("ID_NOTA_FISCAL_CCE")).SetAsFloat(chave);
        protocolo.ExecSQL();
      } catch (const std::exception& e) {
        if (dynamic_cast<const EAbort*>(&e)) throw;
        exibirLog(QStringLiteral("Evento registrado porém houve erro ao recuperar número do protocolo! Erro ") + TextoCartaCorrecaoEletronica(e),
                  clRed);
      }
    }
    db->Commit();
  } catch (...) {
    // The rollback is skipped when the transaction is no longer open; the error then goes on to
    // the caller, which shows it.
    if (db->InTransaction()) db->Rollback();
    throw;
  }
  return chave;
}

// The parameter set by gerenciarCCE stays, so the same NF-e's letters are read again. Closing
// loses the position, hence the search by key.
void TF_CartaCorrecaoEletronica::ReabreNaCarta(double idCarta) {
  MainTable->Close();
  MainTable->Open();
  MainTable->Locate(QStringLiteral("ID_NOTA_FISCAL_CCE"), Variant(idCarta));
}

// Common end of a failed sending: the controls come back first, so the user can correct the text
// and try again.
void TF_CartaCorrecaoEletronica::FalhaEnvio(const QString& erro) {
  Detalhe->habilitarControles(true);
  exibirLog(erro, clRed);
  CaixaCartaCorrecaoEletronica(QStringLiteral("Ocorreu um erro durante a transmissão da CCe.\rVerifique a mensagem destacada em vermelho no "
                       "campo \"Progresso da Operação\" !"),
        MB_ICONERROR);
}

// Sends the letter in a fixed order: check that the NF-e is authorized, post, record, reopen the
// list on the new row and e-mail it. Nothing is recorded unless the server answers AUTORIZADA.
// Errors end in FalhaEnvio, while an EAbort frees the controls and goes on.
void TF_CartaCorrecaoEletronica::enviarCCE(TObject*) {
  TValores& v = Valores();
  QString resposta;
  try {
    // Read again for each sending, because several letters can be sent while the window stays
    // open: after event 1 is recorded, the next one must go as 2.
    Q_buscaEvento->Close();
    Q_buscaEvento->Open();
    idEvento = short(Q_buscaEvento->FieldByName(QStringLiteral("EVENTO"))->AsInteger());
    v.cStat.clear();
    Detalhe->habilitarControles(false);
    Detalhe->logProgresso->Lines()->Clear();
    exibirLog(QStringLiteral("Configurando transmissão"), clBlack);
    exibirLog(QStringLiteral("Consultando situação da NFe..."), clBlack);
    // validaRetorno writes `mensagem` just when no record is found, so an older text would
    // otherwise remain.
    v.mensagem.clear();
    consultarNFeManagerEdoc();
    if (v.statusWord != QLatin1String("AUTORIZADA")) throw Exception(v.mensagem);

    try {
      const QString texto = removeCaracteresEnter(Detalhe->TextoDigitado()).trimmed();
      setarParametrosCookie();
      // Still AUTORIZADA from the query of the NF-e; without clearing it, a failed post would pass
      // the test below and record a letter that was not accepted.
      v.statusWord.clear();
      // The event carries the database server's time converted to the invoice's state, and the
      // matching zone goes in "fuso".
      const THoraEvento hora = HoraEventoEstado(DataServidor(), Q_NFe->FieldByName(QStringLiteral("UF"))->AsString());
      const QList<std::pair<QString, QString>> campos = {
          {QStringLiteral("DOCUMENTO"), QStringLiteral("CCE")},
          {QStringLiteral("chavenota"), Chave()},
          {QStringLiteral("dhEvento"), hora.dataHora},
          {QStringLiteral("orgao"), Q_NFe->FieldByName(QStringLiteral("CODIGO_ORGAO_SEFAZ"))->AsString()},
          {QStringLiteral("SeqEvento"), QString::number(idEvento)},
          {QStringLiteral("correcao"), texto},
          {QStringLiteral("lote"), QStringLiteral("0")},
          {QStringLiteral("fuso"), hora.fuso}};
      // The fields travel twice: one by one in the form, and together in "arquivo" as plain
      // name=value lines.
      QStringList linhas;
      TStringList formulario;
      for (const auto& [nome, valor] : campos) {
        linhas << nome + u'=' + valor;
        // Each value goes encoded: a sign of the text ("&", "=", "+") must not cut the form.
        formulario.Add(nome + u'=' + edoc::CodificaURL(valor));
      }
      // The lines are joined unencoded and encoded once as a whole, so their breaks and equal
      // signs stay inside this single form value.
      formulario.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
      const QString retorno = dados_->cliente.Post(edoc::kPrefixo + QStringLiteral("nfe/envia"), formulario);
      validaException(retorno);
      validaRetorno(retorno, QStringLiteral("T"));
      // Kept just after both checks have passed, and logged once the letter is recorded.
      resposta = retorno;
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // The error is shown here but not raised; the empty status makes the test below raise, so
      // the sending still ends in FalhaEnvio.
      v.statusWord.clear();
      CaixaCartaCorrecaoEletronica(QStringLiteral("Problemas ao enviar CCe!\n") + TextoCartaCorrecaoEletronica(e), MB_ICONERROR);
    }

    if (v.statusWord != QLatin1String("AUTORIZADA"))
      throw Exception(QStringLiteral("    > ") + v.statusWord + QStringLiteral("\r\n    > ") + v.mensagem +
                      QStringLiteral("\r\rFalha no envio, CCe não registrada."));
    const double carta = GravaCarta(QString(), true, false);
    exibirLog(resposta, clBlack);
    exibirLog(QStringLiteral("CCe enviada com sucesso!"), clGreen);
    v.cStat = QStringLiteral("135");
    // Puts the cursor on the new letter, since the e-mail step takes the key from the current row
    // and stamps that row.
    ReabreNaCarta(carta);
    EnviarXMLCCeDestinatario(false);
    Detalhe->habilitarControles(true);
  } catch (const EAbort&) {
    Detalhe->habilitarControles(true);
    throw;
  } catch (const std::exception& e) {
    FalhaEnvio(TextoCartaCorrecaoEletronica(e));
  }
}

// Stamps the current letter with the server's time and the database user; the empty row of an NF-e
// without letters is left alone. Post keeps the change in the table's cache, ApplyUpdates writes
// it with the ModifySQL set in Monta, and CommitUpdates then clears the cache.
void TF_CartaCorrecaoEletronica::CarimbaEmail() {
  if (MainTable->FieldByName(QStringLiteral("ID_NOTA_FISCAL_CCE"))->IsNull()) return;
  MainTable->Edit();
  MainTable->FieldByName(QStringLiteral("DATA_ULTIMO_EMAIL"))->SetAsDateTime(DataServidor());
  MainTable->FieldByName(QStringLiteral("USUARIO_ULTIMO_EMAIL"))->SetAsString(UsuarioBanco());
  MainTable->Post();
  MainTable->ApplyUpdates();
  MainTable->CommitUpdates();
}

// Sends to one address. The server finds the letter by the invoice's access key, and its error
// answer is raised, so the caller's loop stops there.
void TF_CartaCorrecaoEletronica::EnviaEmail(const QString& endereco) {
  setarParametrosCookie();
  exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
  exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
  const std::pair<const char*, QString> campos[] = {
      {"DOCUMENTO", QStringLiteral("CCE")},
      {"EmailDestinatario", endereco},
      {"ChaveNota", Chave()},
      {"EmailCCo", QString()},
      {"EmailCC", QString()},
      {"Assunto", QStringLiteral("Envio de Nota Fiscal Eletrônica")},
      {"Texto", QStringLiteral("Segue em anexo o XML da Carta de Correção Eletrônica")},
      {"AnexaPDF", QStringLiteral("1")}};
  TStringList lista;
  // Encoded value by value here, and the joined list once more as a whole when posted.
  for (const auto& [nome, valor] : campos) lista.Add(QString::fromLatin1(nome) + u'=' + edoc::CodificaURL(valor));
  exibirLog(QStringLiteral("Enviando email..."), clBlack);
  const QString retorno =
      dados_->cliente.PostTexto(edoc::kPrefixo + QStringLiteral("nfe/email"), edoc::CodificaURL(lista.Text()));
  validaException(retorno);
}

// Serves both the first sending and the resend. With `reenviandoEmail` a recipient without
// addresses raises an error and success is shown in a box; otherwise both go to the log, as the
// letter itself is already recorded.
void TF_CartaCorrecaoEletronica::EnviarXMLCCeDestinatario(bool reenviandoEmail) {
  TValores& v = Valores();
  // Kept before the table is stamped and reopened, to return to the same letter at the end.
  const Variant carta = MainTable->FieldByName(QStringLiteral("ID_NOTA_FISCAL_CCE"))->Value();
  v.emailEnviado = false;
  exibirLog(QStringLiteral("Carregando dados de email do Destinatário..."), clBlack);
  Q_DadosEmail->Close();
  Q_DadosEmail->ParamByName(QStringLiteral("ID_ENTIDADE")).SetValue(Q_NFe->FieldByName(QStringLiteral("CODIGO_ENTIDADE"))->Value());
  // The query text set in Monta has no such parameter; FindParam then gives null and the line does
  // nothing.
  if (TParam* e = Q_DadosEmail->Params().FindParam(QStringLiteral("CODIGO_EMPRESA"))) e->SetAsInteger(Empresa());
  Q_DadosEmail->Open();
  if (Q_DadosEmail->IsEmpty()) {
    const QString semEmail = QStringLiteral("Não Existe Emails Cadastrados para o Destinatário.");
    if (reenviandoEmail) throw Exception(semEmail);
    exibirLog(semEmail, clRed);
  } else {
    exibirLog(QStringLiteral("Enviando XML para destinatarios..."), clBlack);
    QString ultimo;
    PreparaEmail();
    // The first address that fails ends the loop by its exception: the rest get nothing,
    // emailEnviado stays false and the letter is not stamped. With three addresses, the success
    // message names the third.
    for (Q_DadosEmail->First(); !Q_DadosEmail->Eof(); Q_DadosEmail->Next()) {
      ultimo = Q_DadosEmail->FieldByName(QStringLiteral("EMAIL"))->AsString();
      EnviaEmail(ultimo);
    }
    if (reenviandoEmail)
      CaixaCartaCorrecaoEletronica(QStringLiteral("XML da Carta de Correção Eletrônica enviado com sucesso para o Destinatário da NFe!\rEnviada "
                           "para: ") +
                ultimo,
            MB_ICONINFORMATION);
    else
      exibirLog(QStringLiteral("    > XML enviado para ") + ultimo, clGreen);
    v.emailEnviado = true;
    CarimbaEmail();
  }
  // Reopened because the EMAIL column is put together by the query and would not show the new
  // stamp otherwise.
  if (v.emailEnviado) ReabreNaCarta(carta.IsNull() ? 0 : carta.AsFloat());
}

// Nothing is sent unless the user confirms. An EAbort goes on, while other errors end here in a
// box.
void TF_CartaCorrecaoEletronica::B_Pesquisa_PrincipalClick(TObject*) {
  if (Application->MessageBox(QStringLiteral("Deseja reenviar XML da Carta de Correção Eletrônica ?"), QStringLiteral("Atenção"),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  try {
    EnviarXMLCCeDestinatario(true);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    CaixaCartaCorrecaoEletronica(QStringLiteral("Problemas ao reenviar e-mail!\n") + TextoCartaCorrecaoEletronica(e), MB_ICONERROR);
  }
}

namespace cartacorrecao {

// The server answers with the PDF's address, not with its content. The file goes to the temporary
// directory, named by the digits of the access key, so another preview of the same NF-e replaces
// it. The path is returned whether or not a file was downloaded.
QString PdfDoServidor(TF_CartaCorrecaoEletronica& lista, const QString& caminho) {
  const QString endereco = lista.IdHTTP1().Get(caminho).trimmed();
  const QString destino = ObterDiretorioTemporario() + SoDigitos(lista.Q_NFe->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString()) +
                          QStringLiteral(".pdf");
  // Without this, a preview whose download did not happen would open the PDF of an earlier one.
  QFile::remove(destino);
  // An answer that is not an address downloads nothing: no PDF, nothing opens.
  if (PareceEndereco(endereco)) edoc::BaixarArquivo(endereco, destino);
  return destino;
}

}  // namespace cartacorrecao

void TF_CartaCorrecaoEletronica::B_FiltroClick(TObject*) {
  // Must come first: it configures the client that PdfDoServidor uses through IdHTTP1.
  setarParametrosCookie();
  const QString arquivo = cartacorrecao::PdfDoServidor(
      *this, edoc::kPrefixo + QStringLiteral("nfe/imprime?DOCUMENTO=CCE&ChaveNota=") + Chave() +
                 QStringLiteral("&url=1&ModoImpressao=PDF"));
  AbreArquivo(arquivo);
}

void TF_CartaCorrecaoEletronica::B_PrintClick(TObject*) {
  // The pointer destroys the window on leaving, even when ShowModal raises.
  std::unique_ptr<TF_CartaCorrecaoEletronicaImpressao> f(new TF_CartaCorrecaoEletronicaImpressao(Application));
  f->v_cte = 0;
  f->vEmpresa = Empresa();
  f->ShowModal();
}


