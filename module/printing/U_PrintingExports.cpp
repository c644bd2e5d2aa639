// The host's entries to the shipping reports, as the suite's menu opens them.
#include "module/printing/U_PrintingExports.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "module/printing/U_LayoutNotaFiscal.h"
#include "module/printing/U_RRelacaoCanhotoMotorista.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"

namespace {
template <class Form>
void AbrePrintingExports(Form*& global, bool Modal) {
  IniciaBiblioteca();
  delete global;
  global = new Form(Application);
  if (!Modal) {
    global->Show();  // stays alive until LibExit
    return;
  }
  global->ShowModal();
  FreeAndNil(global);
}
}  // namespace

void Ex_F_Rel_Expedicao(void* /*Application*/, bool Modal) { AbrePrintingExports(F_Rel_Expedicao, Modal); }
void Ex_F_RRelacaoCanhotoMotorista(void* /*Application*/, bool Modal) { AbrePrintingExports(F_RRelacaoCanhotoMotorista, Modal); }
void Ex_F_ImprimeDocumento(void* /*Application*/, bool Modal) { AbrePrintingExports(F_ImprimeDocumento, Modal); }
void Ex_F_LayoutNotaFiscal(void* /*Application*/, bool Modal) { AbrePrintingExports(F_LayoutNotaFiscal, Modal); }
