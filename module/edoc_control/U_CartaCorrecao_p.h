#pragma once
// What both correction-letter lists and their print dialog share.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/Graphics.h"

class TF_CartaCorrecaoEletronica;

namespace cartacorrecao {

extern const QString kMarca;  // the lists' program tag
// The NF-e with its state and company; `extras` adds columns after the company's name.
QString SqlNFe(const QString& extras);
// The NF-e's letters, outer-joined to the NF-e so that one without letters gives one row.
QString SqlCartas();
QString LimpaTexto(const QString& texto);
QString SoDigitos(const QString& texto);
// True for an http or https address with a host.
bool PareceEndereco(const QString& texto);
// GETs `caminho` through the list's client and downloads the PDF whose address it answers
// into the temporary folder as the key's digits + ".pdf"; returns that file's name (which is
// missing when the answer was not an address).
QString PdfDoServidor(TF_CartaCorrecaoEletronica& lista, const QString& caminho);

// One answer of the document server as the list reads it: "C" a consultation, "T" a
// transmission; the fields cut at `delimitador`.
struct TResposta {
  QString statusWord, mensagem, protocolo, terceiro;
  std::vector<std::pair<QString, TColor>> log;  // lines for the progress log, in order
};
TResposta LerResposta(const QString& retorno, const QString& tipo, const QString& delimitador);
// The error text of an exception answer (what follows its second delimiter); nothing otherwise.
std::optional<QString> TextoExcecao(const QString& retorno, const QString& delimitador);

}  // namespace cartacorrecao
