/*
 * Finds the module's shared library, loads it and collects its entry points as function pointers.
 * Load either returns a Module with each pointer filled in or throws, so callers need no null
 * checks after it. The library handle belongs to the Module, which closes it on destruction,
 * though the code stays mapped for the rest of the process.
 */
#include "suite/host/Module.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <stdexcept>

namespace host {

namespace {
// Looks up one export and casts it to F. The cast cannot check the signature, so the types in
// Module.h must match what the library really exports.
template <class F>
F resolve(void* handle, const char* name) {
  void* sym = dlsym(handle, name);
  if (!sym) throw std::runtime_error(std::string("o módulo não exporta ") + name);
  return reinterpret_cast<F>(sym);
}
}  // namespace

std::unique_ptr<Module> Module::Load(const QString& executableDir) {
  const QDir dir(executableDir);
  // The executable's own folder is tried first, so a library there wins over an installed one in
  // ../lib.
  const QStringList candidates = {dir.filePath(QStringLiteral("libtavro_module.so")),
                                  dir.filePath(QStringLiteral("../lib/libtavro_module.so"))};
  std::string errors;
  for (const QString& candidate : candidates) {
    if (!QFileInfo::exists(candidate)) continue;
    // Resolves links and "..", so Path() names the file actually loaded.
    const QString path = QFileInfo(candidate).canonicalFilePath();
    // Never unmapped: forms the module made may still be freed by the application object
    // after LibExit, and their code must stay in place until the process ends.
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      // dlerror clears its message when read, so it is called only once for each failure. The loop
      // then goes on to the next candidate.
      errors += dlerror();
      errors += "; ";
      continue;
    }
    // The constructor is private, which rules out std::make_unique. The handle is stored before
    // the lookups so that the destructor closes it if one of them throws; a missing export ends
    // the search without trying the other folder.
    std::unique_ptr<Module> module(new Module);
    module->handle_ = handle;
    module->path_ = path;
    module->DBSync = resolve<DBSyncFn>(handle, "DBSync");
    module->DBSyncPontoVenda = resolve<DBSyncPontoVendaFn>(handle, "DBSyncPontoVenda");
    module->Ex_F_NotasEntrada = resolve<ExNotasEntradaFn>(handle, "Ex_F_NotasEntrada");
    module->Ex_F_Titulo_Pagar = resolve<ExNotasEntradaFn>(handle, "Ex_F_Titulo_Pagar");
    module->Ex_F_Rel_Expedicao = resolve<ExNotasEntradaFn>(handle, "Ex_F_Rel_Expedicao");
    module->Ex_F_RRelacaoCanhotoMotorista = resolve<ExNotasEntradaFn>(handle, "Ex_F_RRelacaoCanhotoMotorista");
    module->Ex_F_ImprimeDocumento = resolve<ExNotasEntradaFn>(handle, "Ex_F_ImprimeDocumento");
    module->Ex_F_LayoutNotaFiscal = resolve<ExNotasEntradaFn>(handle, "Ex_F_LayoutNotaFiscal");
    module->LibExit = resolve<LibExitFn>(handle, "LibExit");
    module->Screenshot = resolve<ScreenshotFn>(handle, "TavroScreenshot");
    module->Notify = resolve<NotifyFn>(handle, "TavroNotify");
    module->Monitoramento = resolve<MonitoramentoFn>(handle, "TavroMonitoramento");
    module->Roteirizacao = resolve<MonitoramentoFn>(handle, "TavroRoteirizacao");
    return module;
  }
  // No collected text means that neither file existed, as a failed load would have left the
  // loader's message.
  if (errors.empty()) errors = "libtavro_module.so não encontrada em " + executableDir.toStdString();
  throw std::runtime_error(errors);
}

Module::~Module() {
  if (handle_) dlclose(handle_);  // RTLD_NODELETE keeps the code mapped
}

}  // namespace host
