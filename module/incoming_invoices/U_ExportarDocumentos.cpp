/*
 * Builds a small modal dialog in code that asks for a file type and a folder, then passes both to
 * ExportarDocumentosNFe with the count, company and layout received from the browse. Callers go in
 * through pCarregarParametros, which stores its three values before it shows the form, because the
 * export click reads them from the fields. The folder goes on exactly as the edit holds it, typed
 * or picked.
 */
#include "module/incoming_invoices/U_ExportarDocumentos.h"

#include "module/edoc_control/U_ExportarDocumentosNFe.h"
#include "platform/files/Folders.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TF_ExportarDocumentos::TF_ExportarDocumentos(TComponent* AOwner) : TF_Single_Form5(AOwner) {
  SetName(QStringLiteral("F_ExportarDocumentos"));
  SetCaption(QString());
  SetBounds(0, 0, 420, 210);
  SetPosition(poScreenCenter);

  btnExportar = new TSpeedButton(this);
  btnExportar->SetName(QStringLiteral("btnExportar"));
  btnExportar->SetParent(ToolBar1);
  btnExportar->SetCaption(QStringLiteral("&Exportar"));
  btnExportar->SetFlat(true);
  ToolBar1->Arrange();

  rgTipoArquivo = new TRadioGroup(this);
  rgTipoArquivo->SetName(QStringLiteral("rgTipoArquivo"));
  rgTipoArquivo->SetParent(this);
  rgTipoArquivo->SetCaption(QStringLiteral("Tipo de Arquivo"));
  rgTipoArquivo->SetBounds(8, 64, 396, 44);
  rgTipoArquivo->SetColumns(2);
  rgTipoArquivo->Items()->Add(QStringLiteral("XML"));
  rgTipoArquivo->Items()->Add(QStringLiteral("PDF"));
  // The index follows the order of the Add calls, 0 for XML and 1 for PDF, and reaches the export
  // as that bare number, so the items cannot be reordered alone.
  rgTipoArquivo->SetItemIndex(0);

  lblCaminho = new TLabel(this);
  lblCaminho->SetName(QStringLiteral("lblCaminho"));
  lblCaminho->SetParent(this);
  lblCaminho->SetCaption(QStringLiteral("Pasta"));
  lblCaminho->SetBounds(8, 116, 60, 16);

  edtCaminho = new TEdit(this);
  edtCaminho->SetName(QStringLiteral("edtCaminho"));
  edtCaminho->SetParent(this);
  edtCaminho->SetBounds(8, 134, 364, 22);

  btnPesquisa = new TSpeedButton(this);
  btnPesquisa->SetName(QStringLiteral("btnPesquisa"));
  btnPesquisa->SetParent(this);
  btnPesquisa->SetCaption(QStringLiteral("..."));
  btnPesquisa->SetBounds(378, 134, 26, 22);

  btnPesquisa->OnClick = [this](TObject* s) { btnPesquisaClick(s); };
  btnExportar->OnClick = [this](TObject* s) { btnExportarClick(s); };
  // Last, so that whatever runs on creation finds the controls built and the click handlers
  // assigned.
  DoCreate();
}

void TF_ExportarDocumentos::pCarregarParametros(int pQtdRegistros, int pCodigoEmpresa, const QString& pCaminhoRTM) {
  vQtdRegistros = pQtdRegistros;
  vCodigoEmpresa = pCodigoEmpresa;
  vCaminhoRTM = pCaminhoRTM;
  ShowModal();
}

void TF_ExportarDocumentos::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  if (edtCaminho->CanFocus()) edtCaminho->SetFocus();
}

void TF_ExportarDocumentos::btnPesquisaClick(TObject*) {
  QString pasta = edtCaminho->Text();
  // pasta carries the current text in and the choice out; when the call answers false the edit
  // keeps its text.
  if (SelectDirectory(QStringLiteral("Pasta"), SpecialFolderPath(SpecialFolder::Desktop), pasta))
    edtCaminho->SetText(pasta);
}

void TF_ExportarDocumentos::btnExportarClick(TObject*) {
  ExportarDocumentosNFe(1, rgTipoArquivo->ItemIndex(), vCodigoEmpresa, vQtdRegistros, edtCaminho->Text(), vCaminhoRTM);
}
