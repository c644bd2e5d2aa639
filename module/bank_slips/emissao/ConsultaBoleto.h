#pragma once
// The slip query in its two variants: one row per receivable title to issue with every setting
// of its slip. Parameters OPCAO_VALOR and DATA_BASE; the blocks CRITERIO-00 (titles under key 10
// of TAVRO.CLAUSULA_IN) and CRITERIO-01 (invoices under key 9) restrict the rows.
#include <QString>

// Titles with or without an invoice or a bank.
const QString& SqlBoletoLaser();
// Titles of an invoice with a bank only; the charge parameters of account and species.
const QString& SqlBoletoAvulso();
