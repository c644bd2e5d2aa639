/*
 * Gives the newer report screens their buttons, preview and exports. Clicks run through the same
 * guard as in the older print form. The two workbook routes differ: one guesses each cell's type
 * from its text, the other goes by the field's declared type. The exports move the cursor of the
 * caller's dataset and leave it at the end, and they differ in how they report failure, by an
 * exception or by a message box.
 */
#include "module/framework/C_Print_Form5.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/C_Print_Form_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_RelatorioExportar.h"
#include "platform/data/DB.h"
#include "platform/files/Csv.h"
#include "platform/files/Shell.h"
#include "platform/files/Xlsx.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"

namespace {

// The wait cursor while an export runs, given back however it ends.
struct WaitCursor {
  // This initialiser runs before the constructor body, so it saves the old cursor before the wait
  // cursor replaces it.
  TCursor previous = Screen->Cursor();
  WaitCursor() { Screen->SetCursor(crSQLWait); }
  ~WaitCursor() { Screen->SetCursor(previous); }
};

// No ends the export; Yes (or a new file) goes on.
bool MayOverwrite(const QString& path) {
  // A new path is accepted without a question. For an existing file any answer but Yes, closing
  // the box included, counts as a refusal.
  if (!QFile::exists(path)) return true;
  return MessageDlg(QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"),
                    mtWarning, mbYesNo) == mrYes;
}

// A screen that calls an export before it has its query or report gets an error, not a crash.
template <class T>
T* Required(T* p) {
  if (!p) throw Exception(QStringLiteral("Não há dados para exportar."));
  return p;
}

// Exception carries its text as a QString. Others, such as the JSON parser's errors, offer only
// what(), which is read as UTF-8.
QString MessageOf(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

}  // namespace

TF_Print_Form5::TF_Print_Form5(TComponent* AOwner)
    : TF_Global_Form5(AOwner), PrintDialog1(std::make_unique<TPrintDialog>()) {
  SetName(QStringLiteral("F_Print_Form5"));
  SetCaption(QStringLiteral("Relatorio"));
  SetKeyPreview(true);

  B_Visualiza = barra::Botao(this, ToolBar1, "B_Visualiza", QStringLiteral("&Visualiza"),
                             QStringLiteral("Exibir o relatório em vídeo"), false);
  B_Imprime = barra::Botao(this, ToolBar1, "B_Imprime", QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), false);
  B_Exportar = barra::Botao(this, ToolBar1, "B_Exportar", QStringLiteral("E&xportar"), QString(), false);
  // Starts hidden, as does B_Envia, and Wire binds neither. A descendant that shows one must also
  // give it an OnClick.
  B_Exportar->SetVisible(false);
  B_Envia = barra::Botao(this, ToolBar1, "B_Envia", QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"), false);
  B_Envia->SetVisible(false);
  B_Sair = barra::Botao(this, ToolBar1, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), false);
  ToolBar1->Arrange();

  printform::Wire(*this);
}

// Kept in this file because destroying PrintDialog1 needs the full TPrintDialog type, which the
// header only declares.
TF_Print_Form5::~TF_Print_Form5() = default;

// Descendants must have their OnClick handlers in place before this runs, since the guard wraps
// whatever is bound now.
void TF_Print_Form5::FormCreate(TObject*) { printform::GuardButtons(*this); }

void TF_Print_Form5::FormShow(TObject*) {}
void TF_Print_Form5::B_VisualizaClick(TObject*) {}
void TF_Print_Form5::B_ImprimeClick(TObject*) {}
void TF_Print_Form5::B_ConfiguraClick(TObject*) { PrintDialog1->Execute(); }
void TF_Print_Form5::B_SairClick(TObject*) { Close(); }
void TF_Print_Form5::ToolButton6Click(TObject*) { Close(); }

void TF_Print_Form5::FormKeyPress(TObject*, char16_t& Key) { printform::EnterNavigation(*this, Key, true); }

void TF_Print_Form5::Preview(TObject*, TppReport& Report) {
  // The preview window lives for this call only, and the report stays the caller's.
  auto preview = std::make_unique<TF_Preview>(nullptr);
  preview->Execute(Report);
}

void TF_Print_Form5::exportar_excel(TDataSet* Q_Registro, const QString& path, int NumeroTotalColunas) {
  Required(Q_Registro);
  if (!MayOverwrite(path)) return;
  TXlsxWriter xls(path);
  xls.AddSheet(QStringLiteral("Plan1"));
  // The limit is capped at the field count: with 8 fields, 5 gives 5 columns, 12 gives 8, and 0 or
  // a negative number gives 8.
  const int columns = NumeroTotalColunas <= 0 ? Q_Registro->FieldCount()
                                              : std::min(NumeroTotalColunas, Q_Registro->FieldCount());
  {
    // The inner block restores the normal cursor before the file is closed and the success box
    // appears.
    WaitCursor wait;
    std::vector<int> widths(size_t(columns), 8);
    Q_Registro->First();
    int row = 0;
    while (!Q_Registro->Eof()) {
      // Row 0 holds the titles, which are written along with the first record, so data starts at
      // row 1. An empty dataset gets no title row.
      ++row;
      for (int c = 0; c < columns; ++c) {
        TField* f = Q_Registro->Fields().Fields(c);
        int& width = widths[size_t(c)];
        if (row == 1) {
          xls.WriteString(0, c, f->DisplayName());
          // Widths start at 8 and grow with slack. A 10 character title gives 13, a 12 character
          // value then leaves it at 13, and a 14 character value raises it to 19.
          if (width < f->DisplayName().size()) width = int(f->DisplayName().size()) + 3;
        }
        // Comes after the title step, so a null in the first record still gets its column title.
        // The cell itself stays empty.
        if (f->IsNull()) continue;
        const QString text = f->AsString();
        if (width < text.size()) width = int(text.size()) + 5;
        double number = 0;
        TDateTime date = 0;
        // The number test comes first, so a text that could pass both tests is stored as a number.
        // Text fields are converted too: "0012" becomes 12.
        if (TryStrToFloat(text, number))
          xls.WriteNumber(row, c, number);
        else if (TryStrToDateTime(text, date))
          xls.WriteDateTime(row, c, date);
        else
          xls.WriteString(row, c, text);
      }
      Q_Registro->Next();
    }
    for (int c = 0; c < columns; ++c) xls.SetColumnWidth(c, widths[size_t(c)]);
  }
  // Closing precedes the message, so an exception raised here reaches the caller without a success
  // box.
  xls.Close();
  MessageDlg(QStringLiteral("Relatório exportado com sucesso"), mtInformation, mbOK);
}

// Picks the columns first, writes their titles, then writes the rows. Titles do not depend on a
// record, so an empty dataset still gets its title row. There is no question about overwriting on
// this route.
void TF_Print_Form5::writeWorkbook(TDataSet* ds, const QString& path, const QString& fields) {
  Required(ds);
  TXlsxWriter xls(path);
  xls.AddSheet(QStringLiteral("Relatório"));
  std::vector<TField*> chosen;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields().Fields(i);
    // A null list takes every field. The commas on both sides make the match exact: in
    // ",SOBRENOME,VALOR," the search for ",NOME," finds nothing, though NOME is part of a listed
    // name.
    if (fields.isNull() || fields.contains(QLatin1Char(',') + f->DisplayName() + QLatin1Char(','))) chosen.push_back(f);
  }
  for (size_t c = 0; c < chosen.size(); ++c) xls.WriteString(0, int(c), chosen[c]->DisplayName());
  ds->First();
  int row = 0;
  while (!ds->Eof()) {
    ++row;
    for (size_t i = 0; i < chosen.size(); ++i) {
      TField* f = chosen[i];
      const int c = int(i);
      // Numbers and dates become typed cells and are left out when null. Any type not listed is
      // written as its display text.
      switch (f->DataType()) {
        case ftFloat:
          if (!f->IsNull()) xls.WriteNumber(row, c, f->AsFloat());
          break;
        case ftInteger:
          if (!f->IsNull()) xls.WriteNumber(row, c, f->AsInteger());
          break;
        case ftDate: case ftDateTime:
          if (!f->IsNull()) xls.WriteDateTime(row, c, f->AsDateTime());
          break;
        default:
          xls.WriteString(row, c, f->DisplayText());
      }
    }
    ds->Next();
  }
  xls.Close();
}

void TF_Print_Form5::openSpreadsheet(const QString& path) {
  if (ShellOpen(path)) return;
  Application->MessageBox(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                         "Verifique se algum destes softwares estão instalado!"),
                          QStringLiteral(".:: Advertência ::."), MB_OK | MB_ICONWARNING);
}

void TF_Print_Form5::exportar_excel2(TDataSet* Q_Registro, const QString& path) {
  // A null QString, unlike an empty one, tells writeWorkbook not to filter.
  exportar_excel_filtro_fields(Q_Registro, QString(), path);
}

void TF_Print_Form5::exportar_excel_filtro_fields(TDataSet* Q_Registro, const QString& pFields, const QString& path) {
  // Any std::exception, including the one for a missing dataset, ends in the same box. The return
  // then skips the offer to open the file.
  try {
    writeWorkbook(Q_Registro, path, pFields);
  } catch (const std::exception&) {
    MessageDlg(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou "
                              "OpenOffice."),
               mtInformation, mbOK);
    return;
  }
  if (Application->MessageBox(QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                              QStringLiteral(".:: Processo Concluído ::."), MB_YESNO | MB_ICONQUESTION) == IDYES)
    openSpreadsheet(path);
}

void TF_Print_Form5::exportar_csv_filtro_fields(TDataSet* DataSet, const QString& path, const QString& pJsonArrayStr) {
  try {
    // Checked inside the try, so a missing dataset is reported with the same prefix as the other
    // failures.
    Required(DataSet);
    const nlohmann::json lista = nlohmann::json::parse(pJsonArrayStr.toStdString());
    if (!lista.is_array()) throw Exception(QStringLiteral("a lista de campos não é um vetor JSON"));
    QStringList titles;
    std::vector<TField*> fields;
    for (const nlohmann::json& item : lista) {
      // A malformed entry stops the whole export before any row is read.
      if (!item.is_object() || !item.contains("campo") || !item.contains("descricao"))
        throw Exception(QStringLiteral("cada campo precisa de \"campo\" e \"descricao\""));
      const QString campo = QString::fromStdString(item.at("campo").get<std::string>());
      const QString descricao = QString::fromStdString(item.at("descricao").get<std::string>());
      // A field the dataset lacks is skipped together with its title, which keeps titles and
      // values in the same columns.
      if (TField* f = DataSet->FindField(campo)) {
        titles << descricao;
        fields.push_back(f);
      }
    }
    TCsvWriter csv;
    csv.AddLine(titles);
    // Reading starts at the current record, so a caller that wants all rows calls First() before.
    // A second export straight after this one would write only the titles.
    while (!DataSet->Eof()) {
      QStringList values;
      for (TField* f : fields) values << f->AsString();
      csv.AddLine(values);
      DataSet->Next();
    }
    csv.SaveToFile(path);
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Erro ao Gerar Arquivo!\r") + MessageOf(e));
  }
}

void TF_Print_Form5::exportar_pdf(TppReport* report, const QString& path) {
  Required(report);
  if (!MayOverwrite(path)) return;
  // These settings are not put back here. A caller that later sends the same report to a printer
  // has to set them again.
  report->DeviceType = QStringLiteral("PDFFile");
  report->TextFileName = path;
  report->ShowPrintDialog = false;
  report->Print();
  MessageDlg(QStringLiteral("Relatório exportado com sucesso"), mtInformation, mbOK);
}

void TF_Print_Form5::exportar_relatorio(TDataSet* Q_Registro, TppReport* report, int NumeroTotalColunas) {
  // The dataset, report and column limit are set between DoCreate() and ShowModal(), so the
  // dialog's create step cannot use them yet.
  auto dialog = std::make_unique<TF_RelatorioExportar>(nullptr);
  dialog->DoCreate();
  dialog->Q_Registro = Q_Registro;
  dialog->ppRelatorio = report;
  dialog->NumeroTotalColunas = NumeroTotalColunas;
  dialog->ShowModal();
}
