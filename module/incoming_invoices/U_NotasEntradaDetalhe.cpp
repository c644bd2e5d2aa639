#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"

#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe = nullptr;

namespace {

TDBEdit* Campo(TForm* form, TWinControl* parent, const char* name, int top) {
  auto* e = new TDBEdit(form);
  e->SetName(QString::fromLatin1(name));
  e->SetParent(parent);
  e->SetBounds(10, top, 240, 21);
  return e;
}

}  // namespace

TF_NotasEntradaDetalhe::TF_NotasEntradaDetalhe(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalhe"));
  SetCaption(QStringLiteral("Nota Entrada"));
  SetBounds(0, 0, 800, 560);
  SetPosition(poScreenCenter);
  PageControl1 = new TPageControl(this);
  PageControl1->SetName(QStringLiteral("PageControl1"));
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetName(QStringLiteral("TabSheet1"));
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption(QStringLiteral("Dados"));
  DBEdtModeloDocumento = Campo(this, TabSheet1, "DBEdtModeloDocumento", 10);
  DBEdit4 = Campo(this, TabSheet1, "DBEdit4", 40);
  DBEdit44 = Campo(this, TabSheet1, "DBEdit44", 70);
  DBEdit5 = Campo(this, TabSheet1, "DBEdit5", 100);
  b_empresa = new TSpeedButton(this);
  b_empresa->SetName(QStringLiteral("b_empresa"));
  b_empresa->SetParent(TabSheet1);
  b_empresa->SetBounds(254, 100, 23, 22);
  DBEdit_ChaveAcessoNFe = Campo(this, TabSheet1, "DBEdit_ChaveAcessoNFe", 130);
  DBEdit_ChaveAcessoNFe->SetEnabled(false);
  Q_ContaContabil = new TQuery;
  Q_ContaContabil->SetDatabaseName(QStringLiteral("Data_Base"));
  DoCreate();
}

TF_NotasEntradaDetalhe::~TF_NotasEntradaDetalhe() {
  delete Q_ContaContabil;
  if (F_NotasEntradaDetalhe == this) F_NotasEntradaDetalhe = nullptr;
}

// The category flag this depends on belongs to the header's own settings, not built yet.
bool TF_NotasEntradaDetalhe::validar_emissao_compra() { return false; }

void TF_NotasEntradaDetalhe::verifica_conta_contabil(double) {}

