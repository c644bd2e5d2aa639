#pragma once
// The module's shared library, loaded at run time as the suite loads its modules.
#include <QString>

#include <memory>

namespace host {

class Module {
public:
  using DBSyncFn = void (*)(void* application, void* handle, void* screen);
  using DBSyncPontoVendaFn = void (*)(void* handle);
  using ExNotasEntradaFn = void (*)(void* application, bool modal);
  using LibExitFn = void (*)();
  using ScreenshotFn = int (*)(const char* path);
  using NotifyFn = int (*)(const char* screenshot);
  using MonitoramentoFn = int (*)(int empresa, double romaneio, const char* screenshot);

  // Loads libtavro_module.so from the executable's folder or from ../lib beside it.
  // Throws std::runtime_error with the loader's text when neither loads or an export is missing.
  static std::unique_ptr<Module> Load(const QString& executableDir);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  QString Path() const { return path_; }
  DBSyncFn DBSync = nullptr;
  DBSyncPontoVendaFn DBSyncPontoVenda = nullptr;  // the point-of-sale connection
  ExNotasEntradaFn Ex_F_NotasEntrada = nullptr;
  ExNotasEntradaFn Ex_F_Titulo_Pagar = nullptr;  // the payable-titles browse
  ExNotasEntradaFn Ex_F_Rel_Expedicao = nullptr;  // the romaneio loading report
  ExNotasEntradaFn Ex_F_RRelacaoCanhotoMotorista = nullptr;  // the driver's stub list
  ExNotasEntradaFn Ex_F_ImprimeDocumento = nullptr;  // the document models' printer
  ExNotasEntradaFn Ex_F_LayoutNotaFiscal = nullptr;  // the invoice print layouts
  LibExitFn LibExit = nullptr;
  ScreenshotFn Screenshot = nullptr;
  NotifyFn Notify = nullptr;  // the notification composer on some demo customers
  MonitoramentoFn Monitoramento = nullptr;  // the trip-monitoring form of a load
  MonitoramentoFn Roteirizacao = nullptr;   // the same form in the routing setting

private:
  Module() = default;
  void* handle_ = nullptr;
  QString path_;
};

}  // namespace host
