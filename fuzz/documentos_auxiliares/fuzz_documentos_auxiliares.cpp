// The DANFE, DANFCE, DACTE and DAMDFE layouts on any XML: none may crash; an input that holds no
// document of the kind raises its message.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QGuiApplication>

#include "platform/report/Layout.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Danfe.h"
#include "platform/vendor/DocumentosAuxiliares.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Text is measured with the application's fonts.
  static int argc = 1;
  static char nome[] = "fuzz_documentos_auxiliares";
  static char* argv[] = {nome, nullptr};
  if (!QGuiApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  }
  const QByteArray xml(reinterpret_cast<const char*>(data), int(size));
  for (auto montar : {&vendor::MontarDanfce, &vendor::MontarDacte, &vendor::MontarDamdfe}) {
    try {
      const rpt::Document doc = montar(xml, QString());
      if (doc.PageCount() < 1) __builtin_trap();
    } catch (const Exception&) {
    }
  }
  try {
    if (vendor::MontarDanfe(xml).PageCount() < 1) __builtin_trap();
  } catch (const Exception&) {
  }
  return 0;
}
