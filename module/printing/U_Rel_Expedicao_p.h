#pragma once
// What the loading report's units share: its statements.
#include <QString>

namespace expedicao {

QString SqlEmpresa();
QString SqlRomaneio();
QString SqlRelatorio();
QString SqlResumoLocalEmbarque();
QString SqlResumoDataProducao();
QString SqlResumoAbate();
QString SqlProdutoCaixa();
QString SqlProdutoPeca();
QString SqlLinhaCaixa();
QString SqlLinhaPeca();
// What the summary's "/*FILTRO*/" becomes: the romaneios under IN-list key 0.
QString FiltroRomaneios();

}  // namespace expedicao
