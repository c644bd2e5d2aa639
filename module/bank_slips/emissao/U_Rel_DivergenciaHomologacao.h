#pragma once
// The divergence report of the bank-slip settings guard: the settings changed since the
// account was homologated, shown in the preview. The form itself is never shown.
#include <memory>

#include "module/framework/C_Filter.h"

class TQuery;
class TppReport;
namespace rpt {
class Report;
}

class TF_Rel_DivergenciaHomologacao : public TFilter {
 public:
  explicit TF_Rel_DivergenciaHomologacao(TComponent* AOwner = nullptr);
  ~TF_Rel_DivergenciaHomologacao() override;
  QString ClassName() const override { return QStringLiteral("TF_Rel_DivergenciaHomologacao"); }

  // Reopens the query and shows the report in the preview.
  void Pr_ImprimeDivergenciaHomologacao();
  void ppR_DivergenciaHomologacaoBeforePrint(rpt::Report& Relatorio);

  std::unique_ptr<TQuery> Q_DivergenciaHomologacaoBoleto;
  std::unique_ptr<TppReport> ppR_DivergenciaHomologacao;
};

extern TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao;
