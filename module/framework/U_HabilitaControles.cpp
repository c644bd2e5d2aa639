/*
 * Switches form controls between editable and locked, brings a control into view, and exports a
 * grid to a workbook. Two recursive walks cover a container: one sets read-only or enabled flags
 * directly, while the other passes edits and combo boxes to a per-control routine that also sets
 * colour and tab stop. The export asks for a file name through a replaceable chooser, settles the
 * final name, then writes titles and rows.
 */
#include "module/framework/U_HabilitaControles.h"

#include "module/framework/U_TAVRO.h"
#include "platform/data/DB.h"
#include "platform/files/Xlsx.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QFileDialog>
#include <QFileInfo>
#include <vector>

namespace {

template <class T>
bool Eh(const TControl* c) {
  return dynamic_cast<const T*>(c) != nullptr;
}

// Compares the exact class name, unlike Eh, which also accepts descendants; a subclass reporting
// its own name does not match.
bool MesmaClasse(const TControl* c, std::initializer_list<const char*> nomes) {
  const QString classe = c->ClassName();
  for (const char* n : nomes)
    if (classe == QLatin1String(n)) return true;
  return false;
}

// Buttons and boxes that are switched on and off rather than made read-only.
bool EhBotaoOuCaixa(const TControl* c) {
  return Eh<TButton>(c) || Eh<TSpeedButton>(c) || Eh<TRadioGroup>(c) || Eh<TCheckBox>(c) || Eh<TDBCheckBox>(c);
}

// Locking makes the control read-only and grey but does not disable it, so its enabled state stays
// as it was. Unlocking also enables it, which undoes an earlier SetEnabled(false).
void Edicao(TControl* c, bool editavel, bool tabStopSomenteLeitura) {
  auto* w = dynamic_cast<TWinControl*>(c);
  const auto somenteLeitura = [c](bool v) {
    if (auto* e = dynamic_cast<TCustomEdit*>(c)) e->SetReadOnly(v);
    else if (auto* cb = dynamic_cast<TCustomComboBox*>(c)) cb->SetReadOnly(v);
    else if (auto* l = dynamic_cast<TDBLookupComboBox*>(c)) l->SetReadOnly(v);
  };
  if (editavel) {
    c->SetEnabled(true);
    somenteLeitura(false);
    if (w) w->SetTabStop(true);
    c->SetColor(clWhite);
  } else {
    somenteLeitura(true);
    if (w) w->SetTabStop(tabStopSomenteLeitura);
    c->SetColor(clMenu);
  }
}

// Empty until DefineEscolhaArquivo fills it; while empty, the Qt save dialog is used.
TEscolheArquivo& Escolha() {
  static TEscolheArquivo escolha;
  return escolha;
}

// "Texto (*.a)|*.A|..." → "Texto (*.a);;..."
QString FiltroQt(const QString& filtro) {
  const QStringList partes = filtro.split(QLatin1Char('|'));
  QStringList saida;
  // Even positions hold the descriptions, which already carry the pattern in parentheses that Qt
  // reads. "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS" keeps parts 0 and 2 and gives
  // "Excel XLSX (*.xlsx);;Excel XLS (*.xls)".
  for (int i = 0; i < partes.size(); i += 2) saida << partes[i];
  return saida.join(QLatin1String(";;"));
}

bool EscolheArquivo(const QString& titulo, const QString& filtro, const QString& extensao, QString& arquivo) {
  if (Escolha()) return Escolha()(titulo, filtro, extensao, arquivo);
  // Qt's own overwrite question is turned off because the caller may still change the extension,
  // and asks about the final name itself.
  arquivo = QFileDialog::getSaveFileName(nullptr, titulo, QString(), FiltroQt(filtro), nullptr,
                                         QFileDialog::DontConfirmOverwrite);
  return !arquivo.isEmpty();
}

// Types exported as typed cell values; the rest go out as their display text.
bool TipoNativo(TFieldType t) {
  switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftBoolean: case ftDate: case ftTime: case ftDateTime:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DefineEscolhaArquivo(TEscolheArquivo escolha) { Escolha() = std::move(escolha); }

void HabilitaCampoDiferimento(const QString& CST, TDBEdit* Campo, int Diferimento) {
  if (!Campo) return;
  // -1 asks for the flag to be looked up by CST, a null result counting as 0. With an empty CST it
  // stays -1, and the field is locked like for any value other than 1.
  if (Diferimento == -1 && !CST.isEmpty()) {
    const Variant v = BuscaValorCampo(QStringLiteral("Tavro_fis.Situacao_Tributaria"), QStringLiteral("diferimento"),
                                      QStringLiteral("codigo_situacao_tributaria"), QString(), CST);
    Diferimento = VarIsEmptyOrNull(v) ? 0 : v.AsInteger();
  }
  if (Diferimento == 1) {
    Campo->SetEnabled(true);
    Campo->SetColor(clWhite);
    return;
  }
  Campo->SetEnabled(false);
  // The field takes 0 only while its row is being edited; a browsing row is left as it is.
  if (TField* f = Campo->Field(); f && f->DataSet() &&
                                  (f->DataSet()->State() == dsEdit || f->DataSet()->State() == dsInsert))
    f->SetAsInteger(0);
  Campo->SetColor(clMenu);
}

void HabilitaControles(TControl* Container, bool Habilita) {
  auto* pai = dynamic_cast<TWinControl*>(Container);
  if (!pai) return;
  for (int i = 0; i < pai->ControlCount(); ++i) {
    TControl* c = pai->Controls(i);
    // Children are handled first, then the container itself is still tested below, so a control
    // that has children can also be switched.
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->ControlCount() > 0) HabilitaControles(w, Habilita);
    // These stay enabled and only become read-only; the other TCustomEdit descendants, in the next
    // branch, are disabled outright.
    if (Eh<TEdit>(c) || Eh<TDBEdit>(c)) {
      static_cast<TCustomEdit*>(c)->SetReadOnly(!Habilita);
    } else if (Eh<TCustomEdit>(c)) {
      c->SetEnabled(Habilita);
    } else if (EhBotaoOuCaixa(c) || Eh<TDBRadioGroup>(c) || Eh<TDBLookupComboBox>(c) || Eh<TDBGrid>(c)) {
      c->SetEnabled(Habilita);
    }
  }
}

// Habilita is compared differently by kind: buttons and boxes need exactly 1, while radio groups
// and edits are unlocked by any nonzero value. A 2 would therefore open the edits and disable the
// buttons.
void HabilitaEdicaoContainer(TControl* Container, int Habilita) {
  auto* pai = dynamic_cast<TWinControl*>(Container);
  if (!pai) return;
  for (int i = 0; i < pai->ControlCount(); ++i) {
    TControl* c = pai->Controls(i);
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->ControlCount() > 1) {
      HabilitaEdicaoContainer(w, Habilita);
    } else if (Eh<TCustomEdit>(c)) {
      HabilitaEdicao(c, Habilita);
    } else if (EhBotaoOuCaixa(c)) {
      c->SetEnabled(Habilita == 1);
    } else if (auto* rg = dynamic_cast<TDBRadioGroup*>(c)) {
      rg->SetReadOnly(Habilita == 0);
    } else if (Eh<TDBLookupComboBox>(c) || Eh<TDBComboBox>(c)) {
      HabilitaEdicao(c, Habilita);
    }
  }
}

void HabilitaEdicao(TControl* Controle, int Habilita) {
  if (!Controle) return;
  const bool editavel = Habilita != 0;
  // Only memos keep their tab stop when locked, so the keyboard can still reach them. A class not
  // named here is left untouched.
  if (MesmaClasse(Controle, {"TEdit", "TDBEdit"})) Edicao(Controle, editavel, false);
  else if (MesmaClasse(Controle, {"TMemo", "TDBMemo"})) Edicao(Controle, editavel, true);
  else if (MesmaClasse(Controle, {"TDBLookupComboBox", "TDBDateEdit", "TDBComboBox", "TDBNumberEdit"}))
    Edicao(Controle, editavel, false);
}

void HabilitaEdicaoControle(TWinControl* Controle, bool Habilita) { HabilitaEdicao(Controle, Habilita ? 1 : 0); }

void MostraControle(TControl* Controle) {
  if (!Controle) return;
  std::vector<TControl*> cadeia;
  // Collected from the control outwards, stopping before the form, then walked in reverse: an
  // outer tab page must be active before anything inside it can take focus. The target comes last
  // and so ends up with the focus if it can take it.
  for (TControl* c = Controle; c && !Eh<TForm>(c); c = c->Parent()) cadeia.push_back(c);
  for (auto it = cadeia.rbegin(); it != cadeia.rend(); ++it) {
    if (auto* folha = dynamic_cast<TTabSheet*>(*it))
      if (auto* paginas = dynamic_cast<TPageControl*>(folha->Parent())) paginas->SetActivePage(folha);
    if (auto* w = dynamic_cast<TWinControl*>(*it); w && w->CanFocus()) w->SetFocus();
  }
}

void ExportaGridExcel(TDBGrid* Grid) {
  if (!Grid) return;
  QString arquivo;
  if (!EscolheArquivo(QStringLiteral("Exportar dados do grid"),
                      QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"), QStringLiteral("Null"),
                      arquivo))
    return;
  // A name typed without extension takes the default one, as the save dialog does.
  if (QFileInfo(arquivo).suffix().isEmpty()) arquivo += QLatin1String(".Null");
  // Upper-cased so that "dados.xlsx" and "dados.XLSX" are treated alike.
  const QString extensao = QLatin1Char('.') + QFileInfo(arquivo).suffix().toUpper();
  // The old binary format is not written: an .xls choice gets a workbook named .xlsx.
  if (extensao == QLatin1String(".XLS")) arquivo += QLatin1Char('x');

  // Tested after the name is final: choosing "dados.xls" asks about "dados.xlsx", the file that
  // would be replaced.
  if (QFileInfo::exists(arquivo) &&
      MessageDlg(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), mtConfirmation, mbYesNo) != mrYes)
    return;
  if (extensao != QLatin1String(".XLS") && extensao != QLatin1String(".XLSX"))
    throw Exception(QStringLiteral("Extensão de arquivo não suportada!"));

  {
    TXlsxWriter planilha(arquivo);
    planilha.AddSheet(QStringLiteral("Dados"));
    // Hidden columns are dropped here, so an index into this list is also the sheet column, with
    // no gaps.
    std::vector<TColumn*> colunas;
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
      if (TColumn* c = Grid->Columns()->Items(i); c->Visible()) colunas.push_back(c);
    for (size_t j = 0; j < colunas.size(); ++j) {
      TColumn* c = colunas[j];
      QString titulo = c->Title()->Caption();
      if (titulo.isEmpty() && c->Field()) titulo = c->Field()->DisplayLabel();
      planilha.WriteString(0, int(j), titulo);
    }
    if (TDataSet* ds = Grid->DataSet(); ds && ds->Active()) {
      const int n = ds->RecordCount();
      // Records count from 1 and sheet row 0 holds the titles, so record r lands on row r. A
      // closed dataset gives a sheet with titles only.
      for (int r = 1; r <= n; ++r) {
        TDataSet::RecordView linha(*ds, r);
        for (size_t j = 0; j < colunas.size(); ++j) {
          TField* f = colunas[j]->Field();
          // A null value, or a column without a field, leaves its cell unwritten.
          if (!f || f->IsNull()) continue;
          if (TipoNativo(f->DataType())) planilha.WriteVariant(r, int(j), f->Value());
          else planilha.WriteString(r, int(j), f->DisplayText());
        }
      }
    }
    planilha.Close();
  }
  MessageDlg(QStringLiteral("Exportação do grid concluída."), mtInformation, mbOK);
}
