#pragma once
// The RPS of one NFS-e as TX2 for the document server, in the standard layout or in the one of
// Birigui (titles and service items in groups of their own), and the lot text; the rows come
// from a source, so the builder is free of the form and of the database.
#include <optional>
#include <vector>

#include "module/edoc_control/tx2/U_TX2.h"

namespace edoc::tx2 {

// The rows the RPS builder reads; each tag row ends with its key column.
class TFonteNFSe {
 public:
  virtual ~TFonteNFSe() = default;
  // Q_DadosImpressaoNFSe: nothing when the NFS-e has no receivable title.
  virtual std::optional<QString> dadosImpressao(int idNota) = 0;
  virtual TLinhas tags(int idNota, const QString& dadosImpressao) = 0;         // Q_TagsNFSe
  virtual TLinhas tagsBirigui(int idNota, const QString& dadosImpressao) = 0;  // Q_TagsNFSeBirigui
  // Q_FaturaNFSe: NUMERO_TITULO, DATA_VENCIMENTO, VALOR, CONT.
  virtual TLinhas faturas(int idNota) = 0;
  virtual TLinhas itensBirigui(int idNota) = 0;  // Q_ItensNFSeBirigui
};

struct TOpcoesRPS {
  bool birigui = false;
  QString impressora;  // blank: no printer line
  QStringList email;   // the e-mail lines of the RPS
};

// The RPS block of one NFS-e.
QStringList gerarRPS(int idNota, const TOpcoesRPS& opcoes, TFonteNFSe& fonte);

// The e-mail lines of an RPS: the recipient's and the carrier's addresses, joined by ";"
// (a list in the recipient's place when there is only one), the subject and the text; none
// without any address.
QStringList linhasEmailNFSe(QString destinatarios, QString transportadoras, const QString& numero);

// "formato=tx2", "padrao=TecnoNFSe" outside Birigui, "nomecidade=" + the city, then each RPS.
QString textoLoteNFSe(const QString& cidade, const std::vector<QStringList>& rps);

// The city whose town hall takes the second layout, as the company's column holds it.
inline const QString kCidadeBirigui = QStringLiteral("BIRIGUI");

// The source on "Data_Base" through the queries of SQL_TagsNFSe.h.
class TFonteNFSeBanco : public TFonteNFSe {
 public:
  std::optional<QString> dadosImpressao(int idNota) override;
  TLinhas tags(int idNota, const QString& dadosImpressao) override;
  TLinhas tagsBirigui(int idNota, const QString& dadosImpressao) override;
  TLinhas faturas(int idNota) override;
  TLinhas itensBirigui(int idNota) override;
};

}  // namespace edoc::tx2
