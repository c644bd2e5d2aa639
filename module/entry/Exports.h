#pragma once
// The module's entry points as the host calls them, plus the start-up they rely on.
#include <QString>

#define TAVRO_EXPORT extern "C" __attribute__((visibility("default")))

// Hands the host's open connection (a sqlengine::Connection*) to the module; the first and
// third arguments are the host's and are ignored. Failures are raised to the host.
TAVRO_EXPORT void DBSync(void* Application, void* Handle, void* Screen);
// Hands the host's point-of-sale connection (a sqlengine::Connection* on the same database) to
// the data module Global_Library, made at the first hand-over; nullptr takes it back. The
// coupon paths of both e-document managers run on it.
TAVRO_EXPORT void DBSyncPontoVenda(void* Handle);
// Opens the incoming-invoices browse, modally (with the clock check) or not.
TAVRO_EXPORT void Ex_F_NotasEntrada(void* Application, bool Modal);
// Opens the payable-titles browse, modally or not; it runs its first search on showing.
TAVRO_EXPORT void Ex_F_Titulo_Pagar(void* Application, bool Modal);
// Frees the shared dialogs and the data module before the host unloads the library.
TAVRO_EXPORT void LibExit();
// For hosts without a display: writes the browse opened by a non-modal Ex_F_NotasEntrada
// or Ex_F_Titulo_Pagar to a PNG file. 0 when written, 1 when no browse is open, 2 when the file failed.
TAVRO_EXPORT int TavroScreenshot(const char* Path);

// Start-up: creates the shared dialogs and the data module once per load (again after
// LibExit, as a reload would). The exports call it first.
void IniciaBiblioteca();

// The host's session parameters, one Name=Value line per "*BDE*" row; the rows are deleted.
QString LeParametrosSessao();
