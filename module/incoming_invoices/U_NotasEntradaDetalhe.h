#pragma once
// The invoice header editor, opened by the browse on its current row. For now it holds only
// the controls the browse's checks move the focus to; the tabs of the header come later.
#include "module/framework/C_DetailGrid2.h"

class TPageControl;
class TTabSheet;
class TDBEdit;
class TSpeedButton;
class TQuery;

class TF_NotasEntradaDetalhe : public TF_DetailGrid2 {
public:
  explicit TF_NotasEntradaDetalhe(TComponent* AOwner = nullptr);
  ~TF_NotasEntradaDetalhe() override;
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalhe"); }

  // The browse's emission-date check against purchase orders runs only when this is true.
  bool validar_emissao_compra();
  // Fills Q_ContaContabil for the commitment under the unified chart of accounts.
  void verifica_conta_contabil(double codigo_empenho);

  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TDBEdit* DBEdtModeloDocumento = nullptr;
  TDBEdit* DBEdit4 = nullptr;   // NOTA_ENTRADA
  TDBEdit* DBEdit44 = nullptr;  // SERIE
  TDBEdit* DBEdit5 = nullptr;   // CODIGO_EMPRESA
  TSpeedButton* b_empresa = nullptr;
  TDBEdit* DBEdit_ChaveAcessoNFe = nullptr;
  TQuery* Q_ContaContabil = nullptr;
  int plano_contas_unificado = 0;
};

extern TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe;
