/*
 * Forwards a statement to F_PesquisaGlobal5 with fixed columns and word search.
 */
#include "module/framework/U_Controles.h"

#include "module/framework/U_PesquisaGlobal5.h"

Variant abas::LinhaPesquisa(const QString& sql) { return F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgWordSearch); }
