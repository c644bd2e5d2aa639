#pragma once
// Switching fields between editable (white) and read-only (menu colour) by the control's
// class, bringing a control into view, and exporting a grid to a spreadsheet.
#include <QString>
#include <functional>

class TControl;
class TWinControl;
class TDBEdit;
class TDBGrid;

// The ICMS-deferral field of an item editor: Diferimento -1 reads the situation code's flag.
void HabilitaCampoDiferimento(const QString& CST, TDBEdit* Campo, int Diferimento);
// Every control inside Container, nested containers first.
void HabilitaControles(TControl* Container, bool Habilita);
// Editing inside Container: 1 enables buttons and boxes, not 0 makes edits editable.
void HabilitaEdicaoContainer(TControl* Container, int Habilita);
// One edit-like control by its own class; read-only never disables it.
void HabilitaEdicao(TControl* Controle, int Habilita);
void HabilitaEdicaoControle(TWinControl* Controle, bool Habilita);
// Activates the tab pages that hold the control, outermost first, and focuses it.
void MostraControle(TControl* Controle);
// Writes the grid's columns and rows to a spreadsheet chosen by the user.
void ExportaGridExcel(TDBGrid* Grid);

// Who chooses the file to save: true with `arquivo` set to the name as typed, false when
// cancelled. Tests put their own; nullptr gives back the desktop's dialog.
using TEscolheArquivo =
    std::function<bool(const QString& titulo, const QString& filtro, const QString& extensaoPadrao, QString& arquivo)>;
void DefineEscolhaArquivo(TEscolheArquivo escolha);
