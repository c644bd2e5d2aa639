#pragma once
// The manager's printing of auxiliary documents: the requests the document server takes for
// printing and for PDF files, and the conference reports of the documents it cannot render.
// The routines of the form are declared in U_eDoc.h; these are free of it.
#include <QString>

#include <memory>

class TQuery;
class TppReport;

namespace edocimp {

// The path after ServerURL of a server-side print (printer already URL-encoded by the caller
// or empty for the server's default). tipo: "nfe", "mdfe", "cte"; the NFS-e has its own.
QString CaminhoImpressao(const QString& tipo, const QString& chave, const QString& impressora);
QString CaminhoImpressaoNFSe(const QString& cidade, const QString& numero, const QString& serie, const QString& chave,
                             const QString& impressora);
// The path of a PDF request; the answer is the address of the file.
QString CaminhoPdf(const QString& tipo, const QString& chave);
QString CaminhoPdfNFSe(const QString& cidade, const QString& numero, const QString& serie, const QString& chave);
// "Danfe", "Dactes" or "MDFe" + ddmmyyyyhhmmss + ".pdf".
QString NomeArquivoJuncao(const QString& prefixo);

// Printable by the server: authorised, or issued in a contingency mode. Cancelled and closed
// documents of the kinds that allow it are passed in `outras`.
bool Imprimivel(const QString& situacao, int formaEmissao, const QString& outras = QString());

// A stored layout of the resources (":/layouts/<nome>.json") loaded into the report.
void CarregarLayout(TppReport& relatorio, const QString& nome);

}  // namespace edocimp
