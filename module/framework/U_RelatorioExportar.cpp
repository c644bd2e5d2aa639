/*
 * Asks for a path and a format, then exports either the report as PDF or the query as Excel. It
 * reuses the consult form, whose search button becomes the save button, and leaves the writing to
 * a print form that FormCreate makes and FormDestroy frees.
 */
#include "module/framework/U_RelatorioExportar.h"

#include "module/framework/C_Print_Form5.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

TF_RelatorioExportar::TF_RelatorioExportar(TComponent* AOwner) : TF_Consult_Form5(AOwner) {
  SetName(QStringLiteral("F_RelatorioExportar"));
  SetCaption(QStringLiteral("Exportar"));
  SetClientWidth(460);
  SetClientHeight(150);

  B_Localiza->SetCaption(QStringLiteral("&Salvar"));
  B_Localiza->SetHint(QStringLiteral("Salvar"));
  b_detalhe->SetVisible(false);
  b_imprime->SetVisible(false);
  ToolBar1->Arrange();

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetCaption(QStringLiteral("Caminho"));
  Label1->SetBounds(10, 70, 60, 15);
  caminho = new TEdit(this);
  caminho->SetName(QStringLiteral("caminho"));
  caminho->SetParent(this);
  caminho->SetBounds(75, 66, 330, 22);
  b_arquivo = new TButton(this);
  b_arquivo->SetName(QStringLiteral("b_arquivo"));
  b_arquivo->SetParent(this);
  b_arquivo->SetCaption(QStringLiteral("..."));
  b_arquivo->SetBounds(410, 66, 30, 22);
  Label2 = new TLabel(this);
  Label2->SetParent(this);
  Label2->SetCaption(QStringLiteral("Formato"));
  Label2->SetBounds(10, 104, 60, 15);
  cxComboFormaExportar = new TComboBox(this);
  cxComboFormaExportar->SetName(QStringLiteral("cxComboFormaExportar"));
  cxComboFormaExportar->SetParent(this);
  cxComboFormaExportar->SetStyle(csDropDownList);
  cxComboFormaExportar->SetBounds(75, 100, 120, 22);
  // Excel must stay first, because FormShow selects index 0 as the default. The text "PDF" is
  // compared in B_LocalizaClick, so changing it here alone would send PDF exports to Excel.
  cxComboFormaExportar->Items()->Add(QStringLiteral("Excel"));
  cxComboFormaExportar->Items()->Add(QStringLiteral("PDF"));

  b_arquivo->OnClick = [this](TObject* s) { b_arquivoClick(s); };
  DoCreate();
}

void TF_RelatorioExportar::FormCreate(TObject* Sender) {
  TF_Consult_Form5::FormCreate(Sender);
  // Owned by Application rather than by this dialog, so closing the dialog would not free it;
  // FormDestroy does that explicitly and clears the shared pointer.
  F_Print_Form5 = new TF_Print_Form5(Application);
  F_Print_Form5->DoCreate();
}

void TF_RelatorioExportar::FormDestroy(TObject* Sender) {
  TF_Consult_Form5::FormDestroy(Sender);
  delete F_Print_Form5;
  F_Print_Form5 = nullptr;
}

void TF_RelatorioExportar::FormShow(TObject* Sender) {
  TF_Consult_Form5::FormShow(Sender);
  cxComboFormaExportar->SetItemIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick(TObject*) {
  TSaveDialog dialog;
  dialog.DefaultExt = QStringLiteral("xlsx");
  dialog.FileName = caminho->Text();
  // Cancelling the dialog leaves the typed path as it was.
  if (dialog.Execute()) caminho->SetText(dialog.FileName);
}

void TF_RelatorioExportar::B_LocalizaClick(TObject* Sender) {
  TF_Consult_Form5::B_LocalizaClick(Sender);
  // Trimming makes a path of blanks count as empty, which stops the export with a message and
  // returns the cursor to the field.
  const QString path = caminho->Text().trimmed();
  if (path.isEmpty()) {
    MessageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
               mtInformation, mbOK);
    // SetFocus fails on a control that cannot take focus, hence the test.
    if (caminho->CanFocus()) caminho->SetFocus();
    return;
  }
  // Anything other than PDF goes to Excel. The PDF branch appends its extension, so "saida"
  // becomes "saida.pdf", while the Excel branch passes the path on unchanged.
  if (cxComboFormaExportar->Text() == QStringLiteral("PDF"))
    F_Print_Form5->exportar_pdf(ppRelatorio, path + QStringLiteral(".pdf"));
  else
    F_Print_Form5->exportar_excel2(Q_Registro, path);
}
