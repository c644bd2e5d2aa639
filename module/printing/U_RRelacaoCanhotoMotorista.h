#pragma once
// "Relação de Canhotos Motorista": per romaneio with plate and driver, each NF-e with its
// access key as a bar code and the frame where the signed stub is pasted; by default only
// the stubs still missing.
#include <QString>

#include <memory>

#include "module/framework/C_Print_Form5.h"
#include "platform/rtl/DateTime.h"

class TQuery;
class TDataSource;
class TDBLookupComboBox;
class TEdit;
class TMaskEdit;
class TCheckBox;
class TLabel;
class TSpeedButton;
class TppReport;

namespace rpt {
struct Document;
class Band;
}  // namespace rpt

class TF_RRelacaoCanhotoMotorista : public TF_Print_Form5 {
public:
  explicit TF_RRelacaoCanhotoMotorista(TComponent* AOwner = nullptr);
  ~TF_RRelacaoCanhotoMotorista() override;
  QString ClassName() const override { return QStringLiteral("TF_RRelacaoCanhotoMotorista"); }

  void FormShow(TObject* Sender) override;
  void carregaFShow();
  // tela 0: the screen's options (Sender B_Imprime prints, any other previews); otherwise the
  // manager: the pending stubs of one romaneio and emission period, always previewed.
  void VisualizaImprimeCanhoto(int tela, TObject* Sender, int codigo_empresa, int sequencial_romenio,
                               const QString& dt_ini, const QString& dt_fim);
  void B_VisualizaClick(TObject* Sender) override;
  void btnRomaneioClick(TObject* Sender);
  void edtRomaneioExit(TObject* Sender);
  void edtRomaneioKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void btnEspecieClick(TObject* Sender);
  void edtEspecieExit(TObject* Sender);
  void edtEspecieKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ppRelatorioBeforePrint();
  void ppDetailBand1BeforePrint(rpt::Band& band);

  // The list laid out over the open Q_Relatorio (what the preview shows).
  rpt::Document MontaRelatorio();

  TDBLookupComboBox* cmbEmpresa;
  TEdit* edtRomaneio;
  TSpeedButton* btnRomaneio;
  TLabel* txtRomaneio;
  TMaskEdit* edtDataInicial;
  TMaskEdit* edtDataFinal;
  TEdit* edtEspecie;
  TSpeedButton* btnEspecie;
  TLabel* txtExpecie;
  TCheckBox* ckbCanhosPendentes;

  TQuery* Q_Empresa;
  TQuery* Q_Relatorio;
  TDataSource* DS_Empresa;

private:
  struct Proprios;
  std::unique_ptr<Proprios> p_;
  void desenhaRelatorio();
  void abre(int empresa, int romaneio, int especie, int pendente, TDateTime inicio, TDateTime fim);
};

extern TF_RRelacaoCanhotoMotorista* F_RRelacaoCanhotoMotorista;
