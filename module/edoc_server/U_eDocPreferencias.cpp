// The user's choice of the document server's printer, kept from one use of the manager to the
// next; the form's close; the access key's pop-up; the romaneio grid's export.
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Keeps one preference row per staff entity in step with a check box and a printer list, and wires
// a few small form actions. criarPreferenciaImpressao must run first, as it builds the query and
// connects the events; carregarPreferenciaImpressao then opens the row and leaves it in edit or
// insert state. The handlers write each choice to that pending row only. Closing the form posts
// it, and the AfterPost event carries it to the database.
const QString kUsuarioPreferencias = QStringLiteral(
    "SELECT UP.ID_USUARIO_PREFERENCIAS, UP.UTILIZA_IMPRESSAO_EDOC, UP.IMPRESSORA, UP.ID_ENTIDADE\n"
    "  FROM TAVRO.USUARIO_PREFERENCIAS UP\n"
    " WHERE UP.ID_ENTIDADE = :ID_ENTIDADE");

// MIN returns one row even when no staff matches; its null is then read as entity 0, the mark for
// "nothing to save". If several staff rows share the user name, the lowest entity is taken.
const QString kEntidadeUsuario = QStringLiteral(
    "SELECT MIN(F.ID_ENTIDADE) FROM TAVRO_RH.FUNCIONARIO F WHERE UPPER(F.USERNAME) = TRIM(USER)");

}  // namespace

void TF_eDoc::criarPreferenciaImpressao() {
  // The shared pointers own the two objects; the plain pointers set below are only aliases and
  // must not be deleted.
  qPreferencias_ = std::make_shared<TQuery>();
  updPreferencias_ = std::make_shared<TUpdateSQL>();
  Q_UsuarioPreferencias = qPreferencias_.get();
  UPD_UsuarioPreferencias = updPreferencias_.get();
  Q_UsuarioPreferencias->SetName(QStringLiteral("Q_UsuarioPreferencias"));
  Q_UsuarioPreferencias->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_UsuarioPreferencias->SQL().SetText(kUsuarioPreferencias);
  // With cached updates a Post stays in memory until ApplyUpdates, which then runs the statements
  // of the update object below.
  Q_UsuarioPreferencias->SetCachedUpdates(true);
  UPD_UsuarioPreferencias->SetName(QStringLiteral("UPD_UsuarioPreferencias"));
  // The OLD_ prefix binds the key as it was read. ID_ENTIDADE is written only by the insert, so a
  // row never changes its owner through an update.
  UPD_UsuarioPreferencias->ModifySQL().SetText(QStringLiteral(
      "UPDATE TAVRO.USUARIO_PREFERENCIAS\n"
      "   SET UTILIZA_IMPRESSAO_EDOC = :UTILIZA_IMPRESSAO_EDOC, IMPRESSORA = :IMPRESSORA\n"
      " WHERE ID_USUARIO_PREFERENCIAS = :OLD_ID_USUARIO_PREFERENCIAS"));
  UPD_UsuarioPreferencias->InsertSQL().SetText(QStringLiteral(
      "INSERT INTO TAVRO.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE)\n"
      "VALUES (:ID_USUARIO_PREFERENCIAS, :UTILIZA_IMPRESSAO_EDOC, :IMPRESSORA, :ID_ENTIDADE)"));
  Q_UsuarioPreferencias->SetUpdateObject(UPD_UsuarioPreferencias);
  Q_UsuarioPreferencias->AfterInsert = [this](TDataSet* d) { Q_UsuarioPreferenciasAfterInsert(d); };
  Q_UsuarioPreferencias->AfterPost = [this](TDataSet* d) { Q_UsuarioPreferenciasAfterPost(d); };

  CheckUtilizaImpressaoEdoc->OnClick = [this](TObject* s) { CheckUtilizaImpressaoEdocClick(s); };
  ComboBoxImpressoras->SetStyle(csDropDownList);
  ComboBoxImpressoras->OnCloseUp = [this](TObject* s) { ComboBoxImpressorasCloseUp(s); };
  // A pick from the list closes it.
  ComboBoxImpressoras->OnSelect = [this](TObject* s) { ComboBoxImpressorasCloseUp(s); };
  ComboBoxImpressoras->SetVisible(false);

  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

  ppChaveAcesso = new TPopupMenu(this);
  ppChaveAcesso->SetName(QStringLiteral("ppChaveAcesso"));
  CopiarChaveAcesso1 = new TMenuItem(this);
  CopiarChaveAcesso1->SetName(QStringLiteral("CopiarChaveAcesso1"));
  CopiarChaveAcesso1->SetCaption(QStringLiteral("Copiar Chave Acesso"));
  CopiarChaveAcesso1->OnClick = [this](TObject* s) { CopiarChaveAcesso1Click(s); };
  ppChaveAcesso->Items()->Add(CopiarChaveAcesso1);
  // FindComponent may find nothing and the cast may fail; both leave null, which the loop below
  // skips.
  DBText4 = dynamic_cast<TControl*>(FindComponent(QStringLiteral("DBTextChaveAcesso")));
  DBText18 = dynamic_cast<TControl*>(FindComponent(QStringLiteral("DBText_CHAVE_ACESSO_NFE_TabSheetDFe")));
  for (TControl* t : {DBText4, DBText18})
    if (t) {
      // A plain click opens the same menu that the right button gets through SetPopupMenu.
      t->OnClick = [this](TObject* s) { DBText4Click(s); };
      t->SetPopupMenu(ppChaveAcesso);
    }

  btnExportarExcel->SetCaption(QStringLiteral("Exportar para Excel"));
  btnExportarExcel->OnClick = [this](TObject* s) { btnExportaRomaneioExcelClick(s); };
  for (TButton* b : {btnComprovante, btnComprovanteImpressao}) b->OnClick = [this](TObject* s) { btnComprovanteClick(s); };
}

void TF_eDoc::carregarPreferenciaImpressao() {
  ComboBoxImpressoras->Items()->Clear();
  idEntidadePreferencia_ = edocbd::Valor(kEntidadeUsuario, {}).AsInteger();
  // Closed before the parameter changes, so that Open runs again for the present user.
  Q_UsuarioPreferencias->Close();
  Q_UsuarioPreferencias->ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsInteger(idEntidadePreferencia_);
  Q_UsuarioPreferencias->Open();
  // Append fires AfterInsert, which takes a sequence number at once, even if the row is never
  // posted.
  if (Q_UsuarioPreferencias->IsEmpty()) Q_UsuarioPreferencias->Append();
  else Q_UsuarioPreferencias->Edit();
  // A null reads as 0, so a freshly appended row starts unticked.
  if (Q_UsuarioPreferencias->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->AsInteger() == 0) {
    CheckUtilizaImpressaoEdoc->SetChecked(false);
    // Hidden explicitly, because clearing a box that is already clear fires no click.
    ComboBoxImpressoras->SetVisible(false);
  } else {
    // Ticking runs the box's click, which fills the list.
    if (CheckUtilizaImpressaoEdoc->Checked()) CheckUtilizaImpressaoEdocClick(CheckUtilizaImpressaoEdoc);
    else CheckUtilizaImpressaoEdoc->SetChecked(true);
  }
}

void TF_eDoc::CheckUtilizaImpressaoEdocClick(TObject*) {
  if (!Q_UsuarioPreferencias->Active()) return;
  // A field can be written only in edit or insert state; a row already in either is left as it is.
  if (Q_UsuarioPreferencias->State() == dsBrowse) Q_UsuarioPreferencias->Edit();
  TField* utiliza = Q_UsuarioPreferencias->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"));
  if (CheckUtilizaImpressaoEdoc->Checked()) {
    ComboBoxImpressoras->SetVisible(true);
    utiliza->SetAsInteger(1);
    carregarImpressorasEdoc();
  } else {
    ComboBoxImpressoras->Items()->Clear();
    ComboBoxImpressoras->SetVisible(false);
    utiliza->SetAsInteger(0);
  }
}

void TF_eDoc::carregarImpressorasEdoc() {
  ComboBoxImpressoras->Items()->Clear();
  // The list only needs the company's printers: the client keeps its own settings (cookie and
  // issuer) however Q_Parametros was left.
  if (!Q_Parametros->Active()) {
    const TQuery* doc = documentoAtual();
    if (doc && doc->Active() && !doc->IsEmpty()) {
      // The printers belong to the company of the current document. If the parameters are already
      // open they are used as they stand.
      Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
      Q_Parametros->Open();
    }
  }
  const QString lista = edocbd::Campo(Q_Parametros, "IMPRESSORAS_EDOC");
  const QString guardada = Q_UsuarioPreferencias->FieldByName(QStringLiteral("IMPRESSORA"))->AsString();
  int escolhida = 0;
  for (const QString& entrada : lista.split(u';')) {
    if (entrada.trimmed().isEmpty()) continue;
    // Count before the Add is the index this entry will get. For "P1;;P2;P3" with P2 stored, the
    // blank is skipped, Count is 1 at P2, and item 1 is selected. With no match the first item
    // stays selected.
    if (entrada == guardada) escolhida = ComboBoxImpressoras->Items()->Count();
    ComboBoxImpressoras->Items()->Add(entrada);
  }
  if (ComboBoxImpressoras->Items()->Count() > 0) ComboBoxImpressoras->SetItemIndex(escolhida);
}

void TF_eDoc::ComboBoxImpressorasCloseUp(TObject*) {
  if (!Q_UsuarioPreferencias->Active()) return;
  if (Q_UsuarioPreferencias->State() == dsBrowse) Q_UsuarioPreferencias->Edit();
  // Runs for both the close-up and the selection event; writing the same text twice does no harm.
  Q_UsuarioPreferencias->FieldByName(QStringLiteral("IMPRESSORA"))->SetAsString(ComboBoxImpressoras->Text());
}

void TF_eDoc::Q_UsuarioPreferenciasAfterInsert(TDataSet* DataSet) {
  // The insert statement binds this key, so it must be set before the row is posted.
  DataSet->FieldByName(QStringLiteral("ID_USUARIO_PREFERENCIAS"))
      ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO.SQ_USUARIO_PREFERENCIAS")));
}

void TF_eDoc::Q_UsuarioPreferenciasAfterPost(TDataSet* DataSet) {
  auto* q = static_cast<TQuery*>(DataSet);
  // ApplyUpdates must come first: CommitUpdates only clears the cache, and the change would be
  // lost if the two were swapped.
  q->ApplyUpdates();
  q->CommitUpdates();
}

void TF_eDoc::salvarPreferenciaImpressao() {
  // A database user without a staff row has no entity to keep a preference for.
  if (!Q_UsuarioPreferencias->Active() || idEntidadePreferencia_ == 0) return;
  // Brings the row into a writable state whatever happened since loading, for instance after an
  // earlier Post returned it to browse.
  if (Q_UsuarioPreferencias->IsEmpty() && Q_UsuarioPreferencias->State() != dsInsert) Q_UsuarioPreferencias->Append();
  else if (Q_UsuarioPreferencias->State() == dsBrowse) Q_UsuarioPreferencias->Edit();
  TField* utiliza = Q_UsuarioPreferencias->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"));
  TField* impressora = Q_UsuarioPreferencias->FieldByName(QStringLiteral("IMPRESSORA"));
  if (CheckUtilizaImpressaoEdoc->Checked()) {
    utiliza->SetAsInteger(1);
    // An empty list, as when no company printers could be read, keeps the stored printer instead
    // of blanking it.
    if (!ComboBoxImpressoras->Text().isEmpty()) impressora->SetAsString(ComboBoxImpressoras->Text());
  } else {
    utiliza->SetAsInteger(0);
    // Unticking forgets the printer only here, at saving; the click handler leaves the field
    // alone.
    impressora->Clear();
  }
  // AfterInsert sets only the row's own key, so a new row gets its owner here.
  Q_UsuarioPreferencias->FieldByName(QStringLiteral("ID_ENTIDADE"))->SetAsInteger(idEntidadePreferencia_);
  Q_UsuarioPreferencias->Post();
}

void TF_eDoc::FormCloseQuery(TObject*, bool& CanClose) {
  salvarPreferenciaImpressao();
  CanClose = true;
}

void TF_eDoc::FormClose(TObject*, TCloseAction&) { RichProgresso->Lines()->Clear(); }

QString TF_eDoc::obterImpressoraEdoc() const {
  // Index 0 counts as no choice, just like -1: the first entry is also what the list falls back to
  // when the stored printer is not found. With P1, P2 and P3 listed, only P2 or P3 is returned.
  if (!CheckUtilizaImpressaoEdoc->Checked() || ComboBoxImpressoras->ItemIndex() <= 0) return {};
  return ComboBoxImpressoras->Text();
}

void TF_eDoc::DBText4Click(TObject*) {
  // QCursor::pos gives screen coordinates, so the menu opens at the pointer whichever label was
  // clicked.
  const QPoint p = QCursor::pos();
  ppChaveAcesso->Popup(p.x(), p.y());
}

void TF_eDoc::CopiarChaveAcesso1Click(TObject*) {
  QGuiApplication::clipboard()->setText(edocbd::Campo(Q_NFe, "CHAVE_ACESSO"));
}

void TF_eDoc::btnExportaRomaneioExcelClick(TObject*) {
  // An empty grid exports nothing.
  if (!Vazia(Q_Romaneio)) ExportaGridExcel(DBTVRomaneio);
}
