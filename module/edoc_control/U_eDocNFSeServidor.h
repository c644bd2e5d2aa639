#pragma once
// The NFS-e at the document server, free of either manager: the lot posted and its answer
// lines (an RPS the server holds already, the key dialog, resolve and the consultation by
// handle), the letters applied, resolve by integration id and then by RPS, the handle look-up,
// the discard and the e-mail per billing address. The manager lends its log, its state
// writers, the key dialog and the re-marking of its grid.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "platform/ui/Graphics.h"

struct TRetornoManager;
namespace edoc {
class TClienteEdoc;
}

namespace edoc::nfse {

// What a manager lends these routines.
struct TFormularioNFSe {
  std::function<void(const QString& texto, TColor cor)> log;
  std::function<void(const TRetornoManager&)> autorizada;  // A with protocol and date
  std::function<void(const TRetornoManager&)> cancelada;   // C with its protocol and date
  std::function<void(double id)> denegada, processamento, digitacao;
  std::function<void(const TRetornoManager&)> exibirRetorno;  // the result line, kind "NFS-e"
  std::function<void(const QString& numero)> chave;           // the key dialog, shown modally
  std::function<void()> remarcar;                              // the grid after a failed line
};

// One NFS-e of a lot or a resolve, in the selection's order.
struct TDocumentoNFSe {
  double id = 0;
  QString numero, serie;
};

// Which number the key dialog shows for an answer line.
enum class TNumeroChave {
  OrdemDoLote,     // the document in the line's place in the lot
  PelaConsulta,    // the document the handle's consultation names by its integration id
};

// True unless the answer holds "NENHUM" in any case.
bool NFSeLocalizada(const QString& resposta);

// The e-mail of a selection goes only for authorised or cancelled NFS-e: the others are named
// in the warning and the run stops; an empty selection stops too. Leaves the query on its first row.
void VerificarSelecaoEmailNFSe(TDataSet& selecao);

class TServicoNFSe {
 public:
  // `cidade` and `cnpj` of the company's parameters (CIDADE, CNPJ).
  TServicoNFSe(TClienteEdoc& cliente, QString cidade, QString cnpj, TFormularioNFSe formulario);

  QString consultarPorHandle(const QString& handle);
  QString consultarPorIntegracao(double id);
  QString consultarPorRps(const QString& rps, const QString& serie);
  // A line naming an RPS the server holds ("EspdManNFSeJaExiste"): consulted by its number and series.
  QString consultarExistente(const QString& linha);
  // The handle of the document; "NENHUM" raises the not-found message.
  QString handle(double id);
  // Raises "Problemas ao descartar NFse do Manager e-Doc!" followed by the failure's text.
  void descartar(double id);
  void lerRetorno(const QString& resposta, TRetornoManager& r);
  void aplicarRetorno(TRetornoManager& r);
  // Posts the lot of `rps` (one block per document of `lote`) and handles each answer line;
  // a failure of one line goes to the log in red, the grid is re-marked and the next follows.
  void enviarLote(const std::vector<QStringList>& rps, const std::vector<TDocumentoNFSe>& lote, TNumeroChave numero);
  // Each document consulted by integration id, then by RPS; found by neither: D.
  void resolver(const std::vector<TDocumentoNFSe>& documentos);
  // One post per "FA" address of the recipient; none: a red line and nothing posted.
  void enviarEmail(double id, double idEntidade, const QString& numero, const QString& nome);

 private:
  QString numeroDaLinha(int linha, const QString& handle, const std::vector<TDocumentoNFSe>& lote, TNumeroChave numero);
  TClienteEdoc& cliente_;
  QString cidade_, cnpj_;
  TFormularioNFSe f_;
};

}  // namespace edoc::nfse
