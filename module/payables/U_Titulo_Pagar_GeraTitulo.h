#pragma once
// The due dates of an incoming invoice as payable titles of origin "M": the invoice header
// adds, changes and deletes them through a hidden payable browse and its detail. Each call
// creates the browse, works through it and releases it; it returns true when the header's
// list of titles should be read again, and a failure propagates after the release.
#include <QString>

class TDataSet;
class Variant;

namespace titulonota {

// A new title filled from the invoice row (the browse's current invoice), stored at once with
// one cost row when `insere_titulo_automatico_nf` is 1, then completed in the detail.
bool AdicionaVencimento(TDataSet& Nota, const Variant& Empenho);
// The title opened in the detail, when the user may see it.
bool ModificaVencimento(const Variant& Titulo);
// An advance or contract title is only unlinked from the invoice; any other is deleted.
bool ExcluiVencimento(const Variant& Titulo, const QString& Origem);

// "1234" + "/A" + " a 5": the invoice number, the company's complement and the invoice's.
QString NumeroDoTitulo(const QString& Nota, const QString& Complemento, const QString& NumeroComplemento);

}  // namespace titulonota
