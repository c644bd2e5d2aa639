#pragma once
// Writing the XML or the DANFE of the NF-es listed under key 25 of TAVRO.CLAUSULA_IN: one file
// per document, or one ZIP of them when several are exported; the DANFE preview merges the
// PDFs and opens them with the desktop's viewer.
#include <QString>

// Tipo 0 writes each stored XML as <access key>.xml, Tipo 1 each DANFE as <access key>.pdf
// (from the layout file CaminhoRTM, a built-in one when it is empty or missing). Quantidade
// above 1 puts the documents in one ZIP in Pasta. Avisa 1 ends with the success box; Avisa 0
// previews: the PDFs are merged into one file in Pasta and opened, without a message.
// Raises Exception when the folder does not exist or no listed NF-e has its XML.
void ExportarDocumentosNFe(int Avisa, int Tipo, int CodigoEmpresa, int Quantidade, const QString& Pasta,
                           const QString& CaminhoRTM);

namespace rpt {
class Report;
}
// The built-in DANFE: one page over the fields of one TAVRO_NFE.NOTA_FISCAL row.
void MontaDanfePadrao(rpt::Report& Relatorio);
