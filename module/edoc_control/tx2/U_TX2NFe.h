#pragma once
// The TX2 of one NF-e for the document server, from the rows of its tag queries.
#include <utility>

#include "module/edoc_control/tx2/U_GruposTX2.h"

namespace edoc::tx2 {

// The rows the builder reads, query by query; each row ends with its key column.
class TFonteNFe : public TFontePagamento {
 public:
  virtual TLinhas cabecalho(int idNota) = 0;        // one row per NF-e, key id_nota
  virtual bool emitentePessoaFisica(int idNota) = 0;
  // "<number>-<description>" of an incoming NF-e's entry category that needs a reversal
  // movement type and has none; empty when it passes.
  virtual QString categoriaSemEstorno(int idNota) = 0;
  virtual std::vector<TLinhas> referenciadas(int idNota) = 0;  // the reference queries in order
  virtual TLinhas fatura(int idNota) = 0;
  virtual TLinhas duplicatas(int idNota) = 0;
  virtual TLinhas exportacao(int idNota) = 0;
  virtual TLinhas obsCont(int idNota) = 0;
  virtual TLinhas autorizaXML(int idNota) = 0;
  virtual TLinhas itens(int idNota) = 0;  // key id_item_nota
  virtual TLinhas di(int idItem) = 0;
  virtual TLinhas adicoes(int idItem) = 0;
  virtual TLinhas creditoPresumido(int idItem) = 0;
  virtual TLinhas exportacaoItem(int idItem) = 0;
  virtual TLinhas exportIndireta(int idItem) = 0;
  virtual std::optional<QString> drawback(int idItem) = 0;
  virtual TLinhas origemCombustivel(int idItem) = 0;
  virtual TLinhas rastro(int idItem) = 0;
  // Recipients and carriers of the e-mail, and the NF-e's number.
  virtual std::pair<QString, QString> emails(int idNota) = 0;
  virtual QString numero(int idNota) = 0;
  // Stores the text on the NF-e's row; raises on failure.
  virtual void gravarTX2(int idNota, const QString& texto) = 0;
};

struct TNFeTX2 {
  int id_nota = 0;
  QString chave_acesso;
  QStringList NFe;
};

// Builds nfe.NFe, sets its key and stores the text. Raises on a blank key, on the entry
// category check and on the series check; a failing store is only logged in red.
void gerarNFe(TNFeTX2& nfe, TFonteNFe& fonte);

// The e-mail lines of the document server.
void incluirEmailNFe(QStringList& lista, const QString& destinatarios, const QString& transportadoras,
                     const QString& numero);

}  // namespace edoc::tx2
