#pragma once
// The loading report's own parts: its queries, the report object and what its events keep
// of the row being printed (group footers print after the rows moved on).
#include <memory>

#include "module/framework/U_Preview.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/RowSource.h"

struct TF_Rel_Expedicao::Proprios {
  TQuery Q_Empresa, Q_Romaneio, Q_Relatorio, Q_ResumoLocalEmbarque, Q_ResumoDataProducao, Q_ResumoAbate;
  TDataSource DS_Empresa, DS_Romaneio;
  TppReport ppRpt_Romaneio_Carregamento;
  bool semPesquisa = false;

  // The last order line printed.
  struct Linha {
    Variant romaneio, local, tipoEmbalagem;
    int habilitaPeps = 0;
    bool temInvoice = false;
  } linha;

  // The summary and slaughter-lot regions read these.
  std::unique_ptr<rpt::DataSetRowSource> resumo, abate;
  std::unique_ptr<rpt::FilterRowSource> resumoCaixas, resumoPecas;
};
