#pragma once
// A filled sample slip for the layout tests, and the form its bank calls for, filled.

#include <memory>

#include "module/bank_slips/gbCobranca.h"
#include "gbFixture.h"  // QString in failure messages
#include "module/bank_slips/layouts/TBoleto_p.h"

namespace gblayout_teste {

// 14/12/2026 12:50:29, the moment the layout tests run at.
TDateTime Agora();
class RelogioFixo {
 public:
  RelogioFixo();
  ~RelogioFixo();
};

// A complete title of that bank: issuer with address, payer, value, dates and two
// instruction lines.
std::unique_ptr<TgbTitulo> Amostra(const QString& banco);

// The form of the title's bank, filled.
inline std::unique_ptr<TBoleto> Preenchido(TgbTitulo& t) { return gbLayout::CriaEPreenche(t); }

}  // namespace gblayout_teste
