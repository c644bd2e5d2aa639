/*
 * Composes notifications to chosen recipients and queues them as database rows with their attached
 * files. gerenciarNotificacoes loads the recipients and the possible senders; the user then edits
 * the text, the files and the ticked rows. On sending, btnEnviarClick builds one record per ticked
 * row, checks them all, stores new addresses and has notificar insert each record, so nothing is
 * written until the whole set has passed the checks. The records borrow the form's attachments and
 * the caller's entities, which is why they are released through liberaListaNotificacoes and why
 * the caller's list must outlive the form.
 */
#include "module/framework/U_Notify.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <memory>
#include <vector>

#include "module/entry/Exports.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_PesquisaGlobal_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace {

const QString kDataBase = QStringLiteral("Data_Base");

QString TextoNotify(const Variant& v) { return VarToStr(v); }

// Null becomes 0, the owner number that notificar reads as "every recipient", so an attachment
// without an owner goes to all of them.
double NumeroNotify(const Variant& v) { return VarIsEmptyOrNull(v) ? 0 : v.AsFloat(); }

// Exception carries its text in Message(); any other exception gives what(), which is read as
// UTF-8.
QString MensagemNotify(const std::exception& e) {
  if (auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

void AvisoNotify(const QString& texto) { MessageDlg(texto, mtWarning, mbOK); }
void Erro(const QString& texto) { MessageDlg(texto, mtError, mbOK); }

// The address kind a process works with: "FI" for process 1, "CP" for process 2.
QString TipoDoProcesso(double processo, const QString& outros) {
  if (processo == 1) return QStringLiteral("FI");
  if (processo == 2) return QStringLiteral("CP");
  return outros;
}

// "chave - nome!" as the checks name a recipient.
QString Entidade(const TNotificacoes& n) { return TextoNotify(n.chave) + QStringLiteral(" - ") + TextoNotify(n.nome) + u'!'; }

// An unassigned value is bound as Null.
void Liga(TQuery& q, const QString& nome, const Variant& v) {
  q.ParamByName(nome).SetValue(VarIsEmptyOrNull(v) ? Null() : v);
}

// The owner argument is not used: the query belongs to whoever holds the pointer, and ~TF_Notify
// deletes each one by hand. A query added to the constructor has to be added to that list too.
TQuery* NovaQueryNotify(TComponent*, const QString& sql) {
  auto* q = new TQuery();
  q->SetDatabaseName(kDataBase);
  q->SQL().SetText(sql);
  return q;
}

template <class T>
T* CriaNotify(TForm* dono, TWinControl* pai, const char* nome, int left, int top, int width, int height) {
  T* c = pesquisa::Cria<T>(dono, nome, pai);
  c->SetBounds(left, top, width, height);
  return c;
}

TSpeedButton* BotaoNotify(TForm* dono, TWinControl* pai, const char* nome, const QString& caption, int left, int top,
                    int width) {
  auto* b = CriaNotify<TSpeedButton>(dono, pai, nome, left, top, width, 25);
  b->SetCaption(caption);
  return b;
}

TLabel* RotuloNotify(TForm* dono, TWinControl* pai, const QString& texto, int left, int top) {
  auto* l = CriaNotify<TLabel>(dono, pai, "", left, top, 80, 16);
  l->SetName(QString());
  l->SetCaption(texto);
  return l;
}

void ColunaNotify(TDBGrid* g, const char* campo, const QString& titulo, int largura, bool somenteLeitura) {
  TColumn* c = g->Columns()->Add();
  c->SetFieldName(QString::fromLatin1(campo));
  c->Title()->SetCaption(titulo);
  c->SetWidth(largura);
  c->SetReadOnly(somenteLeitura);
}

// The 62 characters an address may not hold ("*" is listed twice).
const QString& CaracteresInvalidos() {
  // Built once, on the first call. Besides accented letters the set holds + and &, so ValidaEmail
  // refuses an address that uses either.
  static const QString k = QString::fromUtf8(
      "àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");
  return k;
}

}  // namespace

// ---------------------------------------------------------------- records

TEntidade::TEntidade() : ListaTags(new TStringList) {}

// The entity owns its tags: the list holds plain pointers, so they are deleted one by one before
// the list itself.
TEntidade::~TEntidade() {
  if (!ListaTags) return;
  for (int i = 0; i < ListaTags->Count(); ++i) delete static_cast<TTag*>(ListaTags->Objects(i));
  delete ListaTags;
}

// Takes ownership of the tag. Its name is also stored as the list's string, which is how notificar
// finds LISTA_ANEXO with IndexOf; renaming the tag afterwards would not change that string.
bool TEntidade::adicionarTag(TTag* tag) {
  if (!ListaTags) ListaTags = new TStringList;
  ListaTags->AddObject(TextoNotify(tag->variavel), tag);
  return true;
}

bool TEntidade::adicionarTag(const Variant& variavel, const Variant& valor) {
  auto* tag = new TTag;
  tag->variavel = variavel;
  tag->valor = valor;
  return adicionarTag(tag);
}

// Starts with an entity of its own, so whoever replaces Entidade must delete this one first, as
// alimentarListaNotificacoes does.
TNotificacoes::TNotificacoes() : ListaAnexos(new TStringList), Entidade(new TEntidade) {}

// Frees the attachments and the entity as its own. A record that only borrows them must be
// detached first, otherwise the form's files or the caller's entities would be deleted here and
// again by their real owner.
TNotificacoes::~TNotificacoes() {
  if (ListaAnexos) {
    for (int i = 0; i < ListaAnexos->Count(); ++i) delete static_cast<TAnexo*>(ListaAnexos->Objects(i));
    delete ListaAnexos;
  }
  delete Entidade;
}

// ---------------------------------------------------------------- plain routines

bool ValidaEmail(const QString& Email) {
  // Seven characters are refused and eight is the shortest length accepted. These checks look at
  // the form of the text only; nothing is looked up.
  if (Email.size() < 8) return false;
  if (Email.count(u'@') != 1) return false;
  if (!Email.contains(u'.')) return false;
  const auto ponta = [](QChar c) { return c == u'.' || c == u'@'; };
  if (ponta(Email.front()) || ponta(Email.back())) return false;
  const qsizetype arroba = Email.indexOf(u'@');
  // The ends were checked above, so the @ is neither first nor last and both of its neighbours
  // exist.
  if (Email[arroba + 1] == u'.' || Email[arroba - 1] == u'.') return false;
  for (QChar c : CaracteresInvalidos())
    if (Email.contains(c)) return false;
  return true;
}

int64_t TamanhoArquivoBytes(const QString& arquivo) {
  const QFileInfo fi(arquivo);
  // -1 marks a path that is missing or is not a file, which keeps it apart from the 0 of an empty
  // file.
  return fi.isFile() ? int64_t(fi.size()) : -1;
}

QString getTamanhoArquivoFormatado(const QString& Caminho) {
  const int64_t tamanho = TamanhoArquivoBytes(Caminho);
  const double t = double(tamanho);
  // The limits lie one above the unit, so an exact unit stays in the smaller one: 1048576 bytes
  // gives 1024 Kb, and 1048577 moves on to Mb. Likewise 1024 is still shown in bytes, while 1536
  // becomes 1536 / 1024 = 1.5 Kb.
  if (tamanho >= 1073741825) return FormatFloat(QStringLiteral("#.##"), t / 1073741824.0) + QStringLiteral(" Gb");
  if (tamanho >= 1048577) return FormatFloat(QStringLiteral("#.##"), t / 1048576.0) + QStringLiteral(" Mb");
  if (tamanho <= 1024) return FormatFloat(QStringLiteral("#.##"), t) + QStringLiteral(" bytes");
  return FormatFloat(QStringLiteral("#.##"), t / 1024.0) + QStringLiteral(" Kb");
}

QString SubstituiVariavelMensagem(const TStringList* ListaTags, const QString& mensagemOriginal) {
  QString s = mensagemOriginal;
  if (!ListaTags) return s;
  for (int i = 0; i < ListaTags->Count(); ++i) {
    const auto* tag = static_cast<const TTag*>(ListaTags->Objects(i));
    if (!tag) continue;
    const QString variavel = TextoNotify(tag->variavel);
    // Tags are applied in list order, so a value that contains a later tag's name has that name
    // replaced in turn. An empty name is skipped because replacing an empty text would insert the
    // value between all the characters.
    if (!variavel.isEmpty()) s.replace(variavel, TextoNotify(tag->valor), Qt::CaseInsensitive);
  }
  return s;
}

// ---------------------------------------------------------------- the composer

TF_Notify::TF_Notify(TComponent* AOwner) : TF_Single_Form5(AOwner) {
  SetName(QStringLiteral("F_Notify"));
  SetCaption(QStringLiteral("Notificação"));
  SetBounds(0, 0, 724, 740);
  SetPosition(poScreenCenter);

  btnEnviar = new TSpeedButton(this);
  btnEnviar->SetName(QStringLiteral("btnEnviar"));
  btnEnviar->SetParent(ToolBar1);
  btnEnviar->SetCaption(QStringLiteral("&Enviar"));
  btnEnviar->SetHint(QStringLiteral("Enviar Notificação"));
  btnEnviar->SetShowHint(true);
  btnEnviar->SetFlat(true);
  ToolBar1->Arrange();

  // WHERE 1 = 0 opens an empty set with the right columns; with cached updates, the rows appended
  // for the grid stay in memory. The wide cast leaves room in EMAIL for several addresses joined
  // with semicolons.
  qryDestinatario = NovaQueryNotify(this,
                              QStringLiteral("SELECT 0 SELECIONADO, E.ID_ENTIDADE, E.CODIGO_ENTIDADE CODIGO_CLIENTE,\n"
                                             "       E.NOME RAZAO_SOCIAL, CAST(E.EMAIL AS VARCHAR2(4000)) EMAIL\n"
                                             "  FROM TAVRO_VEN.ENTIDADE E\n"
                                             " WHERE 1 = 0"));
  qryDestinatario->SetCachedUpdates(true);
  // ORDEM puts the process's default sender before the user's own addresses, and
  // gerenciarNotificacoes preselects the first row, so changing this order changes the sender
  // proposed.
  qryRemetente = NovaQueryNotify(this, QStringLiteral(
      "SELECT REMETENTE_DEFAULT FROM (\n"
      "  SELECT 1 ORDEM, 0 ID, PN.REMETENTE_DEFAULT\n"
      "    FROM TAVRO.PROCESSO_NOTIFICACAO PN\n"
      "   WHERE PN.ID_PROCESSO_NOTIFICACAO = :ID_PROCESSO\n"
      "  UNION ALL\n"
      "  SELECT 2 ORDEM, EE.ID_ENTIDADE_EMAIL ID, EE.EMAIL REMETENTE_DEFAULT\n"
      "    FROM TAVRO_VEN.ENTIDADE_EMAIL EE, TAVRO_RH.FUNCIONARIO F\n"
      "   WHERE EE.ID_ENTIDADE = F.ID_ENTIDADE\n"
      "     AND TRIM(F.USERNAME) = TRIM(:USUARIO))\n"
      " ORDER BY ORDEM, ID"));
  // The outer joins keep an entity that is not a customer or has no address, so it still yields a
  // row. The customer code is preferred to the entity code, and an address without a type counts
  // as PE.
  qryEntidade = NovaQueryNotify(this, QStringLiteral(
      "SELECT E.ID_ENTIDADE, NVL(C.CODIGO_CLIENTE, E.CODIGO_ENTIDADE) CODIGO_CLIENTE, E.NOME RAZAO_SOCIAL,\n"
      "       EE.EMAIL, NVL(EE.TIPO_MAIL, 'PE') TIPO_MAIL\n"
      "  FROM TAVRO_VEN.ENTIDADE E, TAVRO_FIN.CLIENTE C, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE E.ID_ENTIDADE = :id_entidade\n"
      "   AND C.ID_ENTIDADE(+) = E.ID_ENTIDADE\n"
      "   AND EE.ID_ENTIDADE(+) = E.ID_ENTIDADE\n"
      " ORDER BY EE.ID_ENTIDADE_EMAIL"));
  // The row only queues the message: ENVIADO starts at 0. Date and user are filled in by the
  // database, and CHAVE receives the recipient's entity id.
  qryInserirNotificacoes = NovaQueryNotify(this, QStringLiteral(
      "INSERT INTO TAVRO.NOTIFICACAO\n"
      "  (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO, REMETENTE,\n"
      "   DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)\n"
      "VALUES\n"
      "  (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, SYSDATE, TRIM(USER), 'E', :REMETENTE,\n"
      "   :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA)"));
  qryInserirAnexoNotificacao = NovaQueryNotify(this, QStringLiteral(
      "INSERT INTO TAVRO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)\n"
      "VALUES (TAVRO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)"));
  // The block commits by itself, so a new address stays stored even if the notification is then
  // not queued. It has to run before notificar opens its transaction, because the COMMIT would end
  // that transaction early.
  qryInserirEmailEntidade = NovaQueryNotify(this, QStringLiteral(
      "BEGIN\n"
      "  INSERT INTO TAVRO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL)\n"
      "  VALUES (TAVRO_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :ID_ENTIDADE, :TIPO_MAIL, LOWER(:EMAIL));\n"
      "  COMMIT;\n"
      "END;"));
  // COUNT returns one row even when nothing matches, so QTD can be read without testing for an
  // empty result. The NVL makes an untyped address match PE, as in qryEntidade.
  qryLocalizaEmailEntidade = NovaQueryNotify(this, QStringLiteral(
      "SELECT COUNT(*) QTD\n"
      "  FROM TAVRO_VEN.ENTIDADE_EMAIL\n"
      " WHERE ID_ENTIDADE = :ID_ENTIDADE\n"
      "   AND NVL(TIPO_MAIL, 'PE') = :TIPO_MAIL\n"
      "   AND LOWER(EMAIL) = LOWER(:EMAIL)"));
  // Another empty in-memory set, used for display: the attachments themselves are in listaAnexos,
  // and the two have to be changed together.
  cdsAnexos = NovaQueryNotify(this, QStringLiteral("SELECT CAST(NULL AS VARCHAR2(260)) ARQUIVO, CAST(NULL AS VARCHAR2(30)) "
                                             "TAMANHO FROM DUAL WHERE 1 = 0"));
  cdsAnexos->SetCachedUpdates(true);
  dsDestinatario = new TDataSource;
  dsDestinatario->SetDataSet(qryDestinatario);
  dsRemetente = new TDataSource;
  dsRemetente->SetDataSet(qryRemetente);
  dsAnexos = new TDataSource;
  dsAnexos->SetDataSet(cdsAnexos);

  lblRemetente = RotuloNotify(this, this, QStringLiteral("Remetente"), 8, 50);
  cmbRemetente = CriaNotify<TDBLookupComboBox>(this, this, "cmbRemetente", 90, 46, 360, 22);
  cmbRemetente->SetListSource(dsRemetente);
  // Key and display are the same field, so the text that alimentarListaNotificacoes reads from the
  // box is the sender's address itself.
  cmbRemetente->SetKeyField(QStringLiteral("REMETENTE_DEFAULT"));
  cmbRemetente->SetListField(QStringLiteral("REMETENTE_DEFAULT"));

  lblAssunto = RotuloNotify(this, this, QStringLiteral("Assunto"), 8, 80);
  edtAssunto = CriaNotify<TEdit>(this, this, "edtAssunto", 90, 76, 590, 22);
  btnLocalizarAssunto = CriaNotify<TSpeedButton>(this, this, "btnLocalizarAssunto", 684, 76, 23, 22);
  btnLocalizarAssunto->SetHint(QStringLiteral("Selecionar o Assunto"));
  btnLocalizarAssunto->SetShowHint(true);
  btnLocalizarAssunto->SetSearchGlyph();

  lblMensagem = RotuloNotify(this, this, QStringLiteral("Mensagem"), 8, 106);
  meMensagens = CriaNotify<TMemo>(this, this, "meMensagens", 8, 124, 700, 378);

  // The panel lies over the lower part of the full-height memo: both end at 502 (124 + 378 and 378
  // + 124). gerenciarNotificacoes therefore shortens the memo to 248 when the panel is shown, so
  // that it ends at 372, above the panel.
  pnlAnexo = CriaNotify<TPanel>(this, this, "pnlAnexo", 8, 378, 700, 124);
  pnlAnexo->SetCaption(QString());
  lblAnexo = RotuloNotify(this, pnlAnexo, QStringLiteral("Anexo"), 6, 4);
  lvAnexos = CriaNotify<TDBGrid>(this, pnlAnexo, "lvAnexos", 6, 22, 540, 96);
  lvAnexos->SetReadOnly(true);
  lvAnexos->SetDataSource(dsAnexos);
  ColunaNotify(lvAnexos, "ARQUIVO", QStringLiteral("Arquivo"), 400, true);
  ColunaNotify(lvAnexos, "TAMANHO", QStringLiteral("Tamanho"), 100, true);
  btnAnexarArquivo = BotaoNotify(this, pnlAnexo, "btnAnexarArquivo", QStringLiteral("Anexar Arquivo"), 554, 22, 138);
  btnRemoverAnexo = BotaoNotify(this, pnlAnexo, "btnRemoverAnexo", QStringLiteral("Remover Anexo"), 554, 52, 138);
  opdCaminhoDocumento = new TOpenDialog;
  opdCaminhoDocumento->Title = QStringLiteral("Anexar Arquivo");
  opdCaminhoDocumento->Filter = QStringLiteral("Todos os arquivos (*.*)|*.*");

  gbDestinatarios = CriaNotify<TGroupBox>(this, this, "gbDestinatarios", 8, 510, 700, 214);
  gbDestinatarios->SetCaption(QStringLiteral("Destinatários"));
  grdDestinatario = CriaNotify<TDBGrid>(this, gbDestinatarios, "grdDestinatario", 8, 20, 540, 186);
  grdDestinatario->SetDataSource(dsDestinatario);
  ColunaNotify(grdDestinatario, "SELECIONADO", QString(), 28, false);
  // The box writes 1 or 0 into SELECIONADO, the values that marcaTodos,
  // possuiDestinatarioSelecionado and the sending loops work with.
  grdDestinatario->Columns()->Items(0)->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
  ColunaNotify(grdDestinatario, "CODIGO_CLIENTE", QStringLiteral("Código"), 60, true);
  ColunaNotify(grdDestinatario, "RAZAO_SOCIAL", QStringLiteral("Razão Social"), 200, true);
  // Editable, so addresses can be typed directly; several go into the one field, separated by
  // semicolons.
  ColunaNotify(grdDestinatario, "EMAIL", QStringLiteral("e-mail"), 230, false);
  btnEmailDestinatario = BotaoNotify(this, gbDestinatarios, "btnEmailDestinatario", QStringLiteral("Outro e-mail"), 556, 20, 136);
  btnEmailDestinatario->SetHint(QStringLiteral("Escolher outro e-mail do destinatário"));
  btnEmailDestinatario->SetShowHint(true);
  btnEmailDestinatario->SetSearchGlyph();
  // The cast holds only while the widget behind TSpeedButton is a QToolButton. This style puts the
  // caption beside the search glyph.
  static_cast<QToolButton*>(btnEmailDestinatario->Widget())->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b_SelecionarTodos = BotaoNotify(this, gbDestinatarios, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"), 556, 50, 136);
  b_DesmarcarTodos = BotaoNotify(this, gbDestinatarios, "b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), 556, 80, 136);
  b_InverterSelecao = BotaoNotify(this, gbDestinatarios, "b_InverterSelecao", QStringLiteral("Inverter Seleção"), 556, 110, 136);

  btnEnviar->OnClick = [this](TObject* s) { btnEnviarClick(s); };
  btnLocalizarAssunto->OnClick = [this](TObject* s) { btnLocalizarAssuntoClick(s); };
  btnEmailDestinatario->OnClick = [this](TObject* s) { btnEmailDestinatarioClick(s); };
  b_SelecionarTodos->OnClick = [this](TObject* s) { b_SelecionarTodosClick(s); };
  b_DesmarcarTodos->OnClick = [this](TObject* s) { b_DesmarcarTodosClick(s); };
  b_InverterSelecao->OnClick = [this](TObject* s) { b_InverterSelecaoClick(s); };
  btnAnexarArquivo->OnClick = [this](TObject* s) { btnAnexarArquivoClick(s); };
  btnRemoverAnexo->OnClick = [this](TObject* s) { btnRemoverAnexoClick(s); };
  lvAnexos->OnDblClick = [this](TObject* s) { lvAnexosDblClick(s); };
  // Called last, so that creation code finds the queries, controls and click handlers already in
  // place.
  DoCreate();
}

TF_Notify::~TF_Notify() {
  BeforeDestruction();
  // The controls outlive this body: let go of the datasets first.
  grdDestinatario->SetDataSource(nullptr);
  lvAnexos->SetDataSource(nullptr);
  cmbRemetente->SetListSource(nullptr);
  // If records remain, this still reads the caller's list to tell borrowed entities from owned
  // ones, so that list must be alive here.
  liberaListaNotificacoes();
  // The data sources go before the queries they point at.
  delete dsDestinatario;
  delete dsRemetente;
  delete dsAnexos;
  for (TQuery* q : {qryDestinatario, qryRemetente, qryEntidade, qryInserirNotificacoes, qryInserirAnexoNotificacao,
                    qryInserirEmailEntidade, qryLocalizaEmailEntidade, cdsAnexos})
    delete q;
  delete opdCaminhoDocumento;
}

void TF_Notify::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  // Both search buttons use this shared form. It is created when first needed and belongs to
  // Application, so this form must not delete it.
  if (!F_PesquisaGlobal2) F_PesquisaGlobal2 = new TF_PesquisaGlobal2(Application);
  listaAnexos = new TStringList;
}

void TF_Notify::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  // Reopening empties the display set before the list refills it. Files passed to adicionarAnexo
  // before the form is shown are so far only in the list, and without the reopening a second show
  // would display them twice.
  cdsAnexos->Close();
  cdsAnexos->Open();
  if (!listaAnexos) return;
  for (int i = 0; i < listaAnexos->Count(); ++i) listaAnexoNaTela(static_cast<TAnexo*>(listaAnexos->Objects(i)));
}

// The attachments were copied for this form alone, so the form frees them.
void TF_Notify::FormDestroy(TObject* Sender) {
  TF_Single_Form5::FormDestroy(Sender);
  if (!listaAnexos) return;
  for (int i = 0; i < listaAnexos->Count(); ++i) delete static_cast<TAnexo*>(listaAnexos->Objects(i));
  delete listaAnexos;
  listaAnexos = nullptr;
}

// Entry point, to be called before the form is shown. The strings of ListaEntidade are entity ids
// and its objects, where present, are TEntidade records with the tags for the text. Only the
// pointer is kept, so neither the list nor its entities may be freed while the form lives.
void TF_Notify::gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, TStringList* ListaEntidade,
                                      double vCodigoEmpresa, bool vExibiListaAnexos) {
  idProcesso = idTipoProcesso;
  vTabela = tabela;
  codigoEmpresa = vCodigoEmpresa;
  pnlAnexo->SetVisible(vExibiListaAnexos);
  meMensagens->SetHeight(vExibiListaAnexos ? 248 : 378);
  qryDestinatario->Close();
  qryDestinatario->Open();
  qryRemetente->Close();
  qryRemetente->ParamByName(QStringLiteral("ID_PROCESSO")).SetAsFloat(idProcesso);
  qryRemetente->ParamByName(QStringLiteral("USUARIO")).SetAsString(Trim(UsuarioBanco()));
  qryRemetente->Open();
  qryRemetente->First();
  // The first row is the proposed sender. With no row nothing is selected here, and
  // validarListaDeEmail later refuses an empty sender.
  if (!qryRemetente->IsEmpty())
    cmbRemetente->SetKeyValue(qryRemetente->FieldByName(QStringLiteral("REMETENTE_DEFAULT"))->AsVariant());
  alimentarGridDestinatario(ListaEntidade);
  ListaEntidades = ListaEntidade;
}

void TF_Notify::alimentarGridDestinatario(TStringList* ListaEntidade) {
  if (!ListaEntidade) return;
  const QString tipo = TipoDoProcesso(idProcesso, QString());
  // The field belongs to qryDestinatario, which stays open during the loop, so one lookup serves
  // every row.
  TField* email = qryDestinatario->FieldByName(QStringLiteral("EMAIL"));
  for (int i = 0; i < ListaEntidade->Count(); ++i) {
    qryEntidade->Close();
    qryEntidade->ParamByName(QStringLiteral("id_entidade")).SetAsFloat(StrToFloat(Trim(ListaEntidade->Strings(i))));
    qryEntidade->Open();
    for (qryEntidade->First(); !qryEntidade->Eof(); qryEntidade->Next()) {
      // Each entity gets one grid row, made from its first result row and already ticked; later
      // rows only bring further addresses. An id that finds no entity adds nothing.
      if (qryEntidade->RecNo() == 1) {
        qryDestinatario->Append();
        qryDestinatario->FieldByName(QStringLiteral("SELECIONADO"))->SetAsInteger(1);
        qryDestinatario->FieldByName(QStringLiteral("CODIGO_CLIENTE"))
            ->SetAsVariant(qryEntidade->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsVariant());
        qryDestinatario->FieldByName(QStringLiteral("RAZAO_SOCIAL"))
            ->SetAsString(qryEntidade->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString());
        qryDestinatario->FieldByName(QStringLiteral("ID_ENTIDADE"))
            ->SetAsVariant(qryEntidade->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsVariant());
        qryDestinatario->Post();
      }
      // Addresses of the process's type are joined in the order read: a and then b gives a;b. For
      // a process other than 1 or 2 the type is empty, so the field stays empty and the user has
      // to fill it in.
      const QString endereco = qryEntidade->FieldByName(QStringLiteral("EMAIL"))->AsString();
      if (tipo.isEmpty() || endereco.isEmpty() ||
          qryEntidade->FieldByName(QStringLiteral("TIPO_MAIL"))->AsString() != tipo)
        continue;
      qryDestinatario->Edit();
      email->SetAsString(email->AsString().isEmpty() ? endereco : email->AsString() + u';' + endereco);
      qryDestinatario->Post();
    }
    qryEntidade->Close();
  }
  qryDestinatario->First();
}

bool TF_Notify::possuiDestinatarioSelecionado() {
  // Locate leaves the cursor on the row it finds, so a caller must not count on its earlier
  // position.
  return qryDestinatario->Locate(QStringLiteral("SELECIONADO"), Variant(1));
}

void TF_Notify::marcaTodos(int como) {
  // A row still being edited is posted first, so an address just typed is kept when the loop moves
  // through the set.
  if (qryDestinatario->State() == dsEdit || qryDestinatario->State() == dsInsert) qryDestinatario->Post();
  TField* f = qryDestinatario->FieldByName(QStringLiteral("SELECIONADO"));
  qryDestinatario->DisableControls();
  // The bookmark brings the user back to the same row afterwards, and the disabled controls keep
  // the grid from following the loop.
  const TBookmark onde = qryDestinatario->Bookmark();
  for (qryDestinatario->First(); !qryDestinatario->Eof(); qryDestinatario->Next()) {
    qryDestinatario->Edit();
    // `como` 1 ticks, 0 unticks and -1 inverts: with -1 a ticked row becomes 0 and an unticked one
    // 1.
    f->SetAsInteger(como >= 0 ? como : (f->AsInteger() != 0 ? 0 : 1));
    qryDestinatario->Post();
  }
  if (qryDestinatario->BookmarkValid(onde)) qryDestinatario->GotoBookmark(onde);
  qryDestinatario->EnableControls();
}

void TF_Notify::b_SelecionarTodosClick(TObject*) { marcaTodos(1); }
void TF_Notify::b_DesmarcarTodosClick(TObject*) { marcaTodos(0); }
void TF_Notify::b_InverterSelecaoClick(TObject*) { marcaTodos(-1); }

void TF_Notify::btnEmailDestinatarioClick(TObject*) {
  if (qryDestinatario->IsEmpty()) return;
  if (qryDestinatario->State() == dsEdit || qryDestinatario->State() == dsInsert) qryDestinatario->Post();
  // The row is put in edit mode before the search opens; leaving the search without a choice
  // cancels the edit, so the row stays as it was.
  qryDestinatario->Edit();
  // The process's own type is left out of the search because alimentarGridDestinatario has already
  // put those addresses in the row. For process 1 the FI addresses are therefore not offered
  // again.
  const QString tipo = TipoDoProcesso(idProcesso, QStringLiteral("TODOS"));
  // The whole number goes into the SQL text as plain digits, with no decimal part or exponent.
  const qint64 entidade = qint64(qryDestinatario->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsFloat());
  const QString sql = QStringLiteral(
      "SELECT EE.EMAIL \"Email\",\n"
      "       DECODE(NVL(EE.TIPO_MAIL, 'PE'), 'FI', 'Financeiro', 'FA', 'Faturamento', 'CO', 'Comercial',\n"
      "              'EX', 'Exportação', 'PE', 'Pessoal', 'CP', 'Compras', 'Transferencia de Arquivos') \"Tipo de Email\"\n"
      "  FROM TAVRO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE EE.ID_ENTIDADE = %1\n"
      "   AND NVL(EE.TIPO_MAIL, 'PE') <> '%2'")
                          .arg(entidade)
                          .arg(tipo);
  const Variant escolhido = F_PesquisaGlobal2->Open(sql, 1, 2, 3, pgWordSearch);
  if (VarIsEmptyOrNull(escolhido)) {
    qryDestinatario->Cancel();
    return;
  }
  TField* email = qryDestinatario->FieldByName(QStringLiteral("EMAIL"));
  const QString antigo = email->AsString();
  email->SetAsString(antigo.isEmpty() ? TextoNotify(escolhido) : antigo + u';' + TextoNotify(escolhido));
  qryDestinatario->Post();
}

void TF_Notify::btnLocalizarAssuntoClick(TObject*) {
  const QString sql = QStringLiteral(
      "SELECT AT.ID_AUTO_TEXTO \"Código\", AT.ASSUNTO \"Assunto\", AT.MENSAGEM \"Mensagem\"\n"
      "  FROM TAVRO.AUTO_TEXTO AT\n"
      " WHERE AT.ID_PROCESSO_NOTIFICACAO = %1")
                          .arg(qint64(idProcesso));
  const Variant id = F_PesquisaGlobal2->Open(sql, 1, 2, 3, pgWordSearch);
  if (VarIsEmptyOrNull(id)) return;
  const QString tabela = QStringLiteral("tavro.auto_texto");
  const QString chave = QStringLiteral("id_auto_texto");
  edtAssunto->SetText(TextoNotify(BuscaValorCampo(tabela, QStringLiteral("assunto"), chave, QString(), id)));
  // The subject is replaced, but the message is added below what is already typed.
  meMensagens->Lines()->Add(TextoNotify(BuscaValorCampo(tabela, QStringLiteral("mensagem"), chave, QString(), id)));
}

// ---------------------------------------------------------------- attachments

bool TF_Notify::adicionarAnexo(const TAnexo* anexo, double idEntidade) {
  if (!listaAnexos) listaAnexos = new TStringList;
  const QString nome = TextoNotify(anexo->nomeArquivo);
  // Files are told apart by name without folder, so two files of the same name from different
  // folders cannot both be attached. Removing and opening a file look it up by this name too.
  if (listaAnexos->IndexOf(nome) >= 0) {
    AvisoNotify(QStringLiteral("ATENÇÃO: O Arquivo \" ") + nome + QStringLiteral("\" já foi anexado. Por favor verifique."));
    return false;
  }
  // The form keeps its own copy, so the caller may pass a local variable, as btnAnexarArquivoClick
  // does, and still owns what it passed.
  auto* copia = new TAnexo(*anexo);
  copia->idEntidade = Variant(idEntidade);
  listaAnexos->AddObject(nome, copia);
  return true;
}

void TF_Notify::removerAnexo(const QString& arquivo) {
  if (!listaAnexos) return;
  const int i = listaAnexos->IndexOf(arquivo);
  if (i < 0) return;
  delete static_cast<TAnexo*>(listaAnexos->Objects(i));
  listaAnexos->Delete(i);
}

void TF_Notify::listaAnexoNaTela(const TAnexo* anexo) {
  if (!cdsAnexos->Active()) cdsAnexos->Open();
  cdsAnexos->Append();
  cdsAnexos->FieldByName(QStringLiteral("ARQUIVO"))->SetAsString(TextoNotify(anexo->nomeArquivo));
  cdsAnexos->FieldByName(QStringLiteral("TAMANHO"))->SetAsString(TextoNotify(anexo->tamanhoArquivo));
  cdsAnexos->Post();
}

void TF_Notify::btnAnexarArquivoClick(TObject*) {
  if (!opdCaminhoDocumento->Execute()) return;
  const QFileInfo fi(opdCaminhoDocumento->FileName);
  if (!fi.isFile()) return;
  TAnexo anexo;
  anexo.nomeArquivo = fi.fileName();
  anexo.caminhoArquivo = fi.absoluteFilePath();
  anexo.tamanhoArquivo = getTamanhoArquivoFormatado(fi.absoluteFilePath());
  anexo.idEntidade = Variant(0);
  // Owner 0 sends the file to every recipient. The grid row is added only when the list accepted
  // the file, which keeps the two alike.
  if (adicionarAnexo(&anexo, 0)) listaAnexoNaTela(&anexo);
}

void TF_Notify::btnRemoverAnexoClick(TObject*) {
  if (!cdsAnexos->Active() || cdsAnexos->IsEmpty()) return;
  // The name is read before the row is deleted, as it is the link to the entry in listaAnexos.
  const QString nome = cdsAnexos->FieldByName(QStringLiteral("ARQUIVO"))->AsString();
  cdsAnexos->Delete();
  removerAnexo(nome);
}

void TF_Notify::lvAnexosDblClick(TObject*) {
  if (!cdsAnexos->Active() || cdsAnexos->IsEmpty() || !listaAnexos) return;
  const int i = listaAnexos->IndexOf(cdsAnexos->FieldByName(QStringLiteral("ARQUIVO"))->AsString());
  if (i >= 0) AbreArquivo(TextoNotify(static_cast<TAnexo*>(listaAnexos->Objects(i))->caminhoArquivo));
}

// ---------------------------------------------------------------- sending

void TF_Notify::alimentarListaNotificacoes() {
  // Records left by an earlier attempt are released first; the pointer to them is overwritten
  // next.
  liberaListaNotificacoes();
  listaNotificacoes = new TStringList;
  for (qryDestinatario->First(); !qryDestinatario->Eof(); qryDestinatario->Next()) {
    if (qryDestinatario->FieldByName(QStringLiteral("SELECIONADO"))->AsInteger() != 1) continue;
    notificacoes = new TNotificacoes;
    // Added to the list before it is filled, so an exception halfway still leaves the record to
    // liberaListaNotificacoes.
    listaNotificacoes->AddObject(qryDestinatario->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsString(), notificacoes);
    notificacoes->assunto = edtAssunto->Text();
    notificacoes->mensagem = meMensagens->Text();
    notificacoes->remetente = cmbRemetente->Text();
    notificacoes->destinatario = qryDestinatario->FieldByName(QStringLiteral("EMAIL"))->AsString();
    notificacoes->tabela = vTabela;
    notificacoes->chave = qryDestinatario->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsVariant();
    notificacoes->nome = qryDestinatario->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString();
    notificacoes->idProcesso = Variant(idProcesso);
    notificacoes->codigoEmpresa = Variant(codigoEmpresa);
    // Only pointers are copied: all the records share the same TAnexo objects, which stay with the
    // form.
    if (listaAnexos)
      for (int i = 0; i < listaAnexos->Count(); ++i)
        notificacoes->ListaAnexos->AddObject(listaAnexos->Strings(i), listaAnexos->Objects(i));
    if (ListaEntidades) {
      // The caller's entity brings the tags. It is found by the text of the id, so the caller's
      // string must be exactly that text. The record's own empty entity is deleted before being
      // replaced.
      const int i = ListaEntidades->IndexOf(TextoNotify(notificacoes->chave));
      if (i >= 0 && ListaEntidades->Objects(i)) {
        delete notificacoes->Entidade;
        notificacoes->Entidade = static_cast<TEntidade*>(ListaEntidades->Objects(i));
      }
    }
  }
  notificacoes = nullptr;
}

// The composer's notifications share the form's attachments and the caller's entities:
// those are let go before each notification is freed.
void TF_Notify::liberaListaNotificacoes() {
  if (!listaNotificacoes) return;
  for (int i = 0; i < listaNotificacoes->Count(); ++i) {
    auto* n = static_cast<TNotificacoes*>(listaNotificacoes->Objects(i));
    if (!n) continue;
    n->ListaAnexos->Clear();
    // An entity found among the caller's objects is borrowed and set to null, so the record's
    // destructor passes over it; one that the record made itself stays and is freed with it.
    if (ListaEntidades && ListaEntidades->IndexOfObject(n->Entidade) >= 0) n->Entidade = nullptr;
    delete n;
  }
  delete listaNotificacoes;
  listaNotificacoes = nullptr;
}

bool TF_Notify::validarListaDeEmail(TStringList* pListaNotificacoes) {
  if (!pListaNotificacoes) return true;
  // Stops at the first problem and names that recipient. The fields are tested in the order of the
  // table below, so a record without message and sender reports the message. A missing list counts
  // as valid.
  for (int i = 0; i < pListaNotificacoes->Count(); ++i) {
    const auto& n = *static_cast<const TNotificacoes*>(pListaNotificacoes->Objects(i));
    const struct {
      const Variant& campo;
      const char* texto;
    } obrigatorios[] = {
        {n.mensagem, "É Necessário Informar uma Mensagem para a Entidade: "},
        {n.remetente, "É Necessário Informar o Remetente para a Entidade: "},
        {n.assunto, "É Necessário Informar o Assunto para a Entidade: "},
        {n.destinatario, "É Necessário informar o Email para a Entidade: "},
    };
    for (const auto& o : obrigatorios) {
      if (Trim(TextoNotify(o.campo)).isEmpty()) {
        AvisoNotify(QString::fromUtf8(o.texto) + Entidade(n));
        return false;
      }
    }
    // Every part before a ";" and what follows the last one: a final ";" leaves an empty,
    // refused address.
    const QStringList enderecos = Trim(TextoNotify(n.destinatario)).split(u';');
    for (const QString& e : enderecos) {
      if (!ValidaEmail(e)) {
        AvisoNotify(QStringLiteral("Email Inválido para a Entidade: ") + Entidade(n));
        return false;
      }
    }
  }
  return true;
}

void TF_Notify::registrarEmailsDestinatarios() {
  if (!listaNotificacoes) return;
  const QString tipo = TipoDoProcesso(idProcesso, QStringLiteral("PE"));
  for (int i = 0; i < listaNotificacoes->Count(); ++i) {
    const auto& n = *static_cast<const TNotificacoes*>(listaNotificacoes->Objects(i));
    QString lista = Trim(TextoNotify(n.destinatario)) + u';';
    // Line breaks typed inside the field are removed, so an address split over two lines is joined
    // again. The semicolon added above gives at least one empty part, which the loop skips.
    lista.remove(u'\r').remove(u'\n');
    for (const QString& parte : lista.split(u';')) {
      const QString email = Trim(parte);
      if (email.isEmpty()) continue;
      try {
        TQuery& l = *qryLocalizaEmailEntidade;
        l.Close();
        Liga(l, QStringLiteral("ID_ENTIDADE"), n.chave);
        l.ParamByName(QStringLiteral("TIPO_MAIL")).SetAsString(tipo);
        l.ParamByName(QStringLiteral("EMAIL")).SetAsString(email);
        l.Open();
        const bool existe = l.FieldByName(QStringLiteral("QTD"))->AsInteger() > 0;
        l.Close();
        // The lookup includes the type, so an address known only under another type is still
        // inserted for this one.
        if (existe) continue;
        TQuery& q = *qryInserirEmailEntidade;
        Liga(q, QStringLiteral("ID_ENTIDADE"), n.chave);
        q.ParamByName(QStringLiteral("TIPO_MAIL")).SetAsString(tipo);
        q.ParamByName(QStringLiteral("EMAIL")).SetAsString(email);
        q.ExecSQL();
      } catch (const std::exception&) {
        // An address that cannot be kept does not stop the notifications.
      }
    }
  }
}

namespace {

// Pairs a borrowed attachment with the bytes read from its file, held in memory until they are
// inserted.
struct ArquivoLido {
  const TAnexo* anexo;
  QByteArray bytes;
};

}  // namespace

bool TF_Notify::notificar(TStringList* pListaNotificacoes) {
  // The list restarts at each call, and btnEnviarClick reads it afterwards. An empty or missing
  // input returns false without naming anyone.
  naoEnfileirados.clear();
  if (!pListaNotificacoes || pListaNotificacoes->Count() == 0) return false;
  TDatabase* db = DataModule_Library ? DataModule_Library->Database1 : nullptr;
  bool todas = true;
  for (int i = 0; i < pListaNotificacoes->Count(); ++i) {
    auto& n = *static_cast<TNotificacoes*>(pListaNotificacoes->Objects(i));
    // Reports one failure and lets the loop go on with the next recipient. btnEnviarClick cuts the
    // key from this text at the first " - ", so both places must keep the same format.
    const auto falhou = [&](const QString& box) {
      Erro(box);
      naoEnfileirados << TextoNotify(n.chave) + QStringLiteral(" - ") + TextoNotify(n.nome);
      todas = false;
    };

    // The files of this recipient: those of every recipient (entity 0) and its own.
    const bool temEntidade = n.Entidade && !VarIsEmptyOrNull(n.Entidade->idEntidade);
    const double entidade = temEntidade ? n.Entidade->idEntidade.AsFloat() : 0;
    std::vector<ArquivoLido> arquivos;
    QStringList nomes;
    if (n.ListaAnexos)
      for (int a = 0; a < n.ListaAnexos->Count(); ++a) {
        const auto* anexo = static_cast<const TAnexo*>(n.ListaAnexos->Objects(a));
        const double dono = NumeroNotify(anexo->idEntidade);
        // Owner 0 goes to everyone, owner 7 only to the recipient whose entity id is 7. A
        // recipient without an entity id gets just the files of owner 0.
        if (dono != 0 && !(temEntidade && dono == entidade)) continue;
        arquivos.push_back({anexo, {}});
        nomes << TextoNotify(anexo->nomeArquivo);
      }
    if (n.Entidade && n.Entidade->ListaTags) {
      const int t = n.Entidade->ListaTags->IndexOf(QStringLiteral("<LISTA_ANEXO>"));
      // Filled for each recipient before the substitution below, so the text can name that
      // recipient's own files, such as "a.pdf; b.pdf". The tag must already exist, and the value
      // is written into the entity itself, even when that is the caller's.
      if (t >= 0) static_cast<TTag*>(n.Entidade->ListaTags->Objects(t))->valor = nomes.join(QStringLiteral("; "));
    }
    const TStringList* tags = n.Entidade ? n.Entidade->ListaTags : nullptr;
    const QString mensagem = SubstituiVariavelMensagem(tags, TextoNotify(n.mensagem));
    const QString assunto = SubstituiVariavelMensagem(tags, TextoNotify(n.assunto));

    // Files are read before anything is written, so a missing one queues nothing.
    bool lidos = true;
    for (ArquivoLido& arq : arquivos) {
      QFile f(TextoNotify(arq.anexo->caminhoArquivo));
      if (!f.open(QIODevice::ReadOnly)) {
        falhou(QStringLiteral("Erro ao gerar Notificação. Erro: Não foi possível ler o arquivo ") +
               TextoNotify(arq.anexo->caminhoArquivo) + QStringLiteral(": ") + f.errorString());
        lidos = false;
        break;
      }
      arq.bytes = f.readAll();
    }
    if (!lidos) continue;

    // The row and its files in one transaction: the sender never sees one without the other.
    // Inside the caller's transaction the row and its files stand behind a savepoint, so a
    // notification reported as not queued is not committed with the caller's work.
    const bool propria = db && !db->InTransaction();
    // `propria` means this method starts and ends the transaction; `marca` means it works inside
    // the caller's and may undo only its own part. Without a database both are false, and the
    // inserts run with neither.
    const bool marca = db && !propria && db->Connection();
    bool linhaGravada = false;
    bool marcado = false;
    try {
      const double id = ProximaSequencia(QStringLiteral("TAVRO.SQ_NOTIFICACAO"));
      if (propria) db->StartTransaction();
      if (marca) {
        // The same name is set again for each recipient, which moves the savepoint, so a rollback
        // undoes the current recipient only.
        db->Connection()->execute("SAVEPOINT NOTIFICACAO");
        marcado = true;
      }
      TQuery& q = *qryInserirNotificacoes;
      q.ParamByName(QStringLiteral("ID_NOTIFICACAO")).SetAsFloat(id);
      Liga(q, QStringLiteral("ID_PROCESSO_NOTIFICACAO"), n.idProcesso);
      Liga(q, QStringLiteral("REMETENTE"), n.remetente);
      Liga(q, QStringLiteral("DESTINATARIO"), n.destinatario);
      q.ParamByName(QStringLiteral("ASSUNTO")).SetAsString(assunto);
      q.ParamByName(QStringLiteral("MENSAGEM")).SetAsString(mensagem);
      Liga(q, QStringLiteral("TABELA"), n.tabela);
      q.ParamByName(QStringLiteral("CHAVE")).SetAsString(TextoNotify(n.chave));
      Liga(q, QStringLiteral("CODIGO_EMPRESA"), n.codigoEmpresa);
      q.ExecSQL();
      // From here on a failure comes from an attachment or the commit, and the message chosen in
      // the catch block changes accordingly.
      linhaGravada = true;
      for (const ArquivoLido& arq : arquivos) {
        TQuery& a = *qryInserirAnexoNotificacao;
        a.ParamByName(QStringLiteral("ID_NOTIFICACAO")).SetAsFloat(id);
        TParam& anexo = a.ParamByName(QStringLiteral("ANEXO"));
        anexo.SetDataType(ftBlob);
        // Latin-1 maps each byte to the character of the same code, so binary content is carried
        // as text; decoding it as UTF-8 would change bytes that are not valid text.
        anexo.SetValue(Variant(QString::fromLatin1(arq.bytes)));
        a.ParamByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(TextoNotify(arq.anexo->nomeArquivo));
        a.ExecSQL();
      }
      if (propria) db->Commit();
    } catch (const std::exception& e) {
      // Asked again because the exception may have come before the transaction was started, for
      // instance while getting the id.
      if (propria && db->InTransaction()) db->Rollback();
      // `marcado` is true only once this recipient's own savepoint exists. If getting the id
      // failed, a rollback would reach the previous recipient's savepoint and remove rows already
      // counted as queued.
      if (marcado && db->InTransaction()) {
        try {
          db->Connection()->execute("ROLLBACK TO NOTIFICACAO");
        } catch (const std::exception&) {
          // the caller's transaction reports its own failure
        }
      }
      falhou((linhaGravada ? QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ")
                           : QStringLiteral("Erro ao gerar Notificação. Erro: ")) +
             MensagemNotify(e));
    }
  }
  return todas;
}

void TF_Notify::btnEnviarClick(TObject*) {
  if (MessageDlg(QStringLiteral("Deseja Enviar as Notificações?"), mtConfirmation, mbYesNo) != mrYes) return;
  // A row still being edited is posted, so a box just ticked or an address just typed takes part
  // in the sending.
  if (qryDestinatario->State() == dsEdit || qryDestinatario->State() == dsInsert) qryDestinatario->Post();
  if (!possuiDestinatarioSelecionado()) {
    AvisoNotify(QStringLiteral("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique."));
    return;
  }
  bool enviadas = false;
  try {
    alimentarListaNotificacoes();
    // A failed check keeps the composer open with everything typed.
    if (validarListaDeEmail(listaNotificacoes)) {
      registrarEmailsDestinatarios();
      if (notificar(listaNotificacoes)) {
        AvisoNotify(QStringLiteral("Notificações Geradas com Sucesso!"));
        enviadas = true;
      } else {
        // The recipients queued are unticked, so sending again retries only the others.
        QStringList chaves;
        // Takes the key in front of the first separator: "123 - Loja - Filial" gives "123", even
        // though the name contains the separator as well.
        for (const QString& nome : naoEnfileirados) chaves << nome.section(QStringLiteral(" - "), 0, 0);
        TField* sel = qryDestinatario->FieldByName(QStringLiteral("SELECIONADO"));
        for (qryDestinatario->First(); !qryDestinatario->Eof(); qryDestinatario->Next()) {
          if (sel->AsInteger() != 1 ||
              chaves.contains(qryDestinatario->FieldByName(QStringLiteral("ID_ENTIDADE"))->AsString()))
            continue;
          qryDestinatario->Edit();
          sel->SetAsInteger(0);
          qryDestinatario->Post();
        }
        qryDestinatario->First();
        AvisoNotify(QStringLiteral("Não foi possível gerar as notificações de:\n") + naoEnfileirados.join(u'\n') +
              QStringLiteral("\nAs demais foram geradas e seus destinatários desmarcados."));
      }
    }
  } catch (const std::exception& e) {
    // The form stays open after an exception, because `enviadas` is still false.
    AvisoNotify(QStringLiteral("Erro: ") + MensagemNotify(e));
  }
  // Runs after success, a failed check or an exception alike, as the records are rebuilt at each
  // attempt. It comes before Close so that no borrowed pointers remain when the form goes away.
  liberaListaNotificacoes();
  if (enviadas) Close();
}

// ---------------------------------------------------------------- host

// For trying the composer by hand from the host: the first demo customers as recipients,
// with their names as a variable. With a path, the composer is written to that PNG instead
// of shown. 0 when done, 2 when the picture failed.
TAVRO_EXPORT int TavroNotify(const char* Screenshot) {
  IniciaBiblioteca();
  TStringList entidades;
  // `donos` owns the entities and `entidades` only points at them. Both are declared before the
  // form, so the form is destroyed first, while its destructor can still consult the list.
  std::vector<std::unique_ptr<TEntidade>> donos;
  TQuery q;
  q.SetDatabaseName(kDataBase);
  q.SQL().SetText(QStringLiteral(
      "SELECT ID_ENTIDADE, RAZAO_SOCIAL FROM TAVRO_FIN.CLIENTE WHERE CODIGO_CLIENTE <= 4 ORDER BY CODIGO_CLIENTE"));
  q.Open();
  for (; !q.Eof(); q.Next()) {
    auto e = std::make_unique<TEntidade>();
    e->idEntidade = q.FieldByName(QStringLiteral("ID_ENTIDADE"))->AsVariant();
    e->adicionarTag(QStringLiteral("<NOME>"), q.FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsVariant());
    // Starts empty; notificar looks this tag up and fills in the names of the files attached.
    e->adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QString());
    entidades.AddObject(q.FieldByName(QStringLiteral("ID_ENTIDADE"))->AsString(), e.get());
    donos.push_back(std::move(e));
  }
  q.Close();
  std::unique_ptr<TF_Notify> form(new TF_Notify());
  form->gerenciarNotificacoes(1, QStringLiteral("TAVRO_FIN.CLIENTE"), &entidades, 1, true);
  if (Screenshot && *Screenshot) {
    // Shown without being modal, with the pending messages processed, so that the window is
    // painted before it is grabbed.
    form->Show();
    Application->ProcessMessages();
    return GrabToPng(*form, QString::fromUtf8(Screenshot)) ? 0 : 2;
  }
  form->ShowModal();
  return 0;
}
