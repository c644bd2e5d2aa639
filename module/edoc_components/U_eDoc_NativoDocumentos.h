#pragma once
// The installation's own duplicate layouts of "Documentos": a name of the configuration's list
// LAYOUTS_DUPLICATA_EDOC (TAVRO.CONFIG_TAVRO, names separated by ";") is printed by the routine
// registered under it; a listed name without a routine gives the error box and the button goes on.
#include <QString>

#include <functional>

class TF_eDoc_Nativo;

// Called with the manager: its `sql_impressao_duplicata` holds the duplicate query chosen by
// the company's line of business, the invoices are under key 8.
using TLayoutDuplicata = std::function<void(TF_eDoc_Nativo& manager)>;
// An empty routine takes the name's routine away.
void RegistrarLayoutDuplicata(const QString& nome, TLayoutDuplicata rotina);
