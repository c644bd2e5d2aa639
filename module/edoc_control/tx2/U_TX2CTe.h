#pragma once
// The TX2 of one CT-e for the document server, from the rows of its tag queries, the lot
// envelope of the layouts before 4.00 and the CT-e's checks before a send.
#include <functional>

#include "module/edoc_control/tx2/U_TX2.h"

namespace edoc::tx2 {

// The rows the builder reads, query by query; each row ends with its key column.
class TFonteCTe {
 public:
  virtual ~TFonteCTe() = default;
  virtual TLinhas cabecalho(int idCte, const QString& hashCSRT) = 0;  // key id_cte
  virtual TLinhas infNFe(int idCte) = 0;
  virtual TLinhas infOutros(int idCte) = 0;
  virtual TLinhas componentes(int idCte) = 0;
  virtual TLinhas carga(int idCte) = 0;
  virtual TLinhas seguro(int idCte) = 0;
  virtual TLinhas emissoresDocAnterior(int idCte) = 0;
  virtual TLinhas docAnterior(int idCte) = 0;
  virtual TLinhas multimodal(int idCte) = 0;
  virtual TLinhas complementos(int idCte) = 0;  // key id_cte_complemento
  virtual TLinhas componentesComplemento(int idComplemento) = 0;
  virtual TLinhas valePedagio(int idCte) = 0;
  virtual TLinhas veiculos(int idCte) = 0;   // key id_cte_veiculo
  virtual TLinhas motoristas(int idCte) = 0;  // key id_cte_motorista
  // The recipients of the e-mail, comma-separated (the parties without one are logged).
  virtual QString emails(int idCte) = 0;
  // The company's settings: send the CSRT (envia_hash_resp_tecnico = 1), its code.
  virtual bool enviaCSRT(int idCte) = 0;
  virtual QString codigoCSRT() = 0;
  // Stores the text on the CT-e's row; raises on failure.
  virtual void gravarTX2(int idCte, const QString& texto) = 0;
  virtual void log(const QString& texto, bool erro) = 0;
  // The document server's text carries the taker's e-mails as "emaildestinatario=".
  virtual bool linhaEmail() const { return true; }
};

struct TCTeTX2 {
  int id_cte = 0;
  QString chave_acesso;  // in: the key the CSRT hash is made of; out: the built CT-e's key
  QStringList CTe;
};

// Builds cte.CTe, sets its key and stores the text (a failing store is logged in red and the
// CT-e keeps its previous text). Raises on a blank key.
void gerarTX2CTe(TCTeTX2& cte, TFonteCTe& fonte);

// The lot envelope for the company's layout: nothing for "4.00" (trimmed), else the four lines.
void gerarLoteCTe(QStringList& lote, double numeroLote, const QString& versaoCTeModal);

// A state code of the layout (empty passes; "EX" does not).
bool validarUF(const QString& uf);

// The CT-e's checks on its vehicle rows and its header row: every check runs, each failure a
// red line (the first preceded by an empty red one); no vehicle is a black line that passes.
bool validarTagsCTe(const QString& documento, const TLinhas& veiculos, const TLinha& cabecalho,
                    const std::function<void(const QString&, bool)>& log);

// The value of a row's column (names compared without case), if any and not null.
std::optional<QString> colunaCTe(const TLinha& l, const char* nome);

}  // namespace edoc::tx2
