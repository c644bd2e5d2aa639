#pragma once
// Writing the XML or the DANFE of the NF-es listed under key 25 of TAVRO.CLAUSULA_IN: one file
// per document, or one ZIP of them when several are exported; the DANFE preview merges the
// PDFs and opens them with the desktop's viewer.
#include <QString>

// Tipo 0 writes each stored XML as <access key>.xml, Tipo 1 each DANFE as <access key>.pdf
// drawn from its stored XML by the company's NF-e component with the template CaminhoRTM (a
// layout of the report format over the DANFE's fields, platform/vendor/README.md), else the
// templates folder's "Danfe/retrato.rtm", else the built-in layout. Quantidade above 1 puts
// the documents in "ArquivosCompactados - XML.zip" / "ArquivosCompactados - Danfe.zip" in Pasta.
// Avisa 1 ends with the success box; Avisa 0 previews: the DANFEs are merged into one PDF in the
// temporary folder and opened. Raises Exception when the folder does not exist, and
// " Falha ao obter a DANFE da NFe!" with the reason when a DANFE cannot be made (an NF-e
// without XML, a template that is not one of this system's), leaving no file of it in Pasta.
// The rows under key 25 are left for the caller to clear.
void ExportarDocumentosNFe(int Avisa, int Tipo, int CodigoEmpresa, int Quantidade, const QString& Pasta,
                           const QString& CaminhoRTM);

