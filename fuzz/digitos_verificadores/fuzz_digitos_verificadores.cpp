// Any text through the check-digit routines: a digit, false, or EConvertError for a
// non-digit; never a crash. The first byte picks the modulo and the weights' base.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/framework/U_Utilitarios.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int escolha = data[0];
  const QString t = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const auto protegido = [](auto&& f) {
    try {
      f();
    } catch (const Exception&) {
    }
  };
  (void)ValidaCodigoBarras(t);
  (void)ValidaLinhaDigitavel(t);
  (void)CNPJSomenteNumeros(t);
  (void)DigitoModulo(t, 10 + (escolha & 1));
  (void)DigitoModulo(t, escolha);
  protegido([&] { (void)DigitoGeralCodigoBarras(t); });
  protegido([&] { (void)DigitoAgenciaConta(t); });
  protegido([&] { (void)Modulo11(t, 2 + (escolha & 15), (escolha & 16) != 0); });
  protegido([&] {
    (void)ValidaChaveAcesso(t, escolha, t.left(14), TDateTime(45000.0 + escolha), 55, escolha, escolha * 7,
                            t.right(14));
  });
  return 0;
}
