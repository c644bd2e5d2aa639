#pragma once
// The installation's own duplicate layouts of the document-server manager's "Documentos": a name
// of the configuration's LAYOUTS_DUPLICATA_EDOC is printed by the routine registered under it; a
// listed name without a routine gives the error box and the button goes on.
#include <QString>

#include <functional>

class TF_eDoc;

// Called once with the manager, the duplicate invoices under key 8.
using TLayoutDuplicataEdoc = std::function<void(TF_eDoc& manager)>;
// An empty routine takes the name's routine away.
void RegistrarLayoutDuplicataEdoc(const QString& nome, TLayoutDuplicataEdoc rotina);
