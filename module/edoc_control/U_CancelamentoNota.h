#pragma once
// The steps of an NF-e or printed invoice's cancellation that both e-document managers take
// alike: the transaction of the database cancellation and the authority's or server's answer,
// the document as the cancellation reads it, its checks and boxes, and the cancellation of a
// printed invoice.
#include <QString>

#include <functional>
#include <memory>

class TDatabase;
class TQuery;

namespace edoccanc {

// One transaction for an operation's writes and the answer, unless the caller holds one
// already; what is not confirmed is undone when it goes out of scope.
struct Transacao {
  TDatabase* db = nullptr;
  bool propria = false;
  void Inicia();
  void Confirma();
  void Desfaz();
  ~Transacao() { Desfaz(); }
};

// `Q_cancelamento`: the document by its id, the stored cancellation date or the server's
// ("dd/mm/yyyy hh24:mi:ss"), the time zone of the company's state and the exit invoice's coupon.
std::unique_ptr<TQuery> ConsultaCancelamento(double id_nota_fiscal);

// The first manifest holding the NF-e (or the CT-e) decides: true when it is neither D nor C;
// `descricao` gets its situation in words.
bool DocumentoVinculadoMDFe(double id_nota_fiscal, double id_cte, QString* descricao);

// The document can be cancelled with the authority: in A and on no open manifest; otherwise its
// warning is shown and false returned (the next document goes on).
bool VerificaCancelamentoNFe(TQuery& documento, double id_nota_fiscal);

// The box of a cancellation that failed, by whether the company uses NF-e.
void AvisaErroCancelamentoNFe(bool utilizaNFe, const QString& erro);

// A printed invoice of a company without NF-e: in A, else the "Impressa" warning and nothing;
// when `confirmado`, `cancelarBanco` (the database cancellation with the document's date) in a
// transaction of its own. A failure rolls back and is raised again with its text, after the
// error box unless the installation is Paraguay's (5860).
void CancelarNotaImpressa(double id_nota_fiscal, bool confirmado,
                          const std::function<void(double id, const QString& dataCancelamento)>& cancelarBanco);

}  // namespace edoccanc
