#pragma once
// The accounting inconsistencies left by a failed operation of the on-line accounting,
// listed and printable. The error dialog creates it for one error and frees it afterwards.
#include "module/framework/C_SingleForm.h"

#include <functional>
#include <memory>

class TQuery;
class TDataSource;
class TDBGrid;

namespace rpt {
class Report;
struct Document;
}  // namespace rpt

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
public:
  explicit TF_ProcessarContabilizacaoInconsistencia(TComponent* AOwner = nullptr);
  ~TF_ProcessarContabilizacaoInconsistencia() override;
  QString ClassName() const override { return QStringLiteral("TF_ProcessarContabilizacaoInconsistencia"); }

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void B_ImprimeClick(TObject* Sender);
  void RelatorioBeforePrint(rpt::Report& Sender);

  // Where B_ImprimeClick sends the laid-out report: the system's default printer, unless
  // replaced (nullptr restores it).
  using TImpressora = std::function<void(const rpt::Document&)>;
  static void SetImpressora(TImpressora impressora);

  TSpeedButton* B_Imprime;
  TDBGrid* DBGrid1;
  std::unique_ptr<TQuery> Q_Inconsistencia;
  std::unique_ptr<TDataSource> DS_Inconsistencia;
  std::unique_ptr<rpt::Report> Relatorio;

  QString sEmpresaContabil;
  QString sPeriodoContabil;

private:
  void MontaRelatorio();
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
