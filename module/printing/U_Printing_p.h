#pragma once
// What the shipping reports' screens and designs share: placing controls, bold and
// right-aligned report texts, and the company logo put into a report image once.
#include <QBuffer>
#include <QImage>
#include <QString>

#include "module/framework/U_TAVRO.h"
#include "platform/report/Report.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// The trip of the CT-e aliased C: its own trip column, else the trip of its orders. The
// documents dialog and the fuel orders decide by it alike.
#define PRINTING_SQL_VIAGEM_DO_CTE                                                                     \
  "NVL(C.ID_CTE_VIAGEM, (SELECT MIN(VPC.ID_CTE_VIAGEM) FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO VPC\n"         \
  "                       WHERE VPC.ID_CTE = C.ID_CTE))"

namespace printing {

template <class T>
T* Controle(TForm* form, TWinControl* parent, const char* nome, int left, int top, int width, int height) {
  auto* c = new T(form);
  c->SetName(QString::fromLatin1(nome));
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

inline TLabel* Rotulo(TForm* form, TWinControl* parent, const QString& caption, int left, int top) {
  auto* l = new TLabel(form);
  l->SetParent(parent);
  l->SetCaption(caption);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

inline rpt::Element& Negrito(rpt::Element& e) {
  e.font.bold = true;
  return e;
}

inline rpt::Element& Direita(rpt::Element& e) {
  e.align = rpt::Align::Right;
  return e;
}

// The current company's logo, when the image shows and has none yet (tag 0); a failure
// keeps the design's picture.
inline void CarregaLogotipo(rpt::Element& logo) {
  if (!logo.enabled || logo.tag != 0) return;
  logo.tag = 1;
  try {
    if (auto img = LogotipoEmpresa(); img && !img->isNull()) {
      QByteArray png;
      QBuffer buf(&png);
      buf.open(QIODevice::WriteOnly);
      if (img->save(&buf, "PNG")) logo.picture = png;
    }
  } catch (...) {
  }
}

}  // namespace printing
