#pragma once
// Groups and checks that the NF-e builders share: authorised readers, indirect export,
// fuel origin, payment (YA/YB), the natural-person series, technical-note dates, CSRT.
#include "module/edoc_control/tx2/U_TX2.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::tx2 {

// Raises when a natural-person issuer uses a series outside 920..969.
void validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica);

// Raises, naming the document, when the key's numeric code (cNF_B03, the password or the id
// left-padded with zeros) does not fit its eight digits.
void validarCodigoNumerico(const QString& cnf, const QString& numero);

// A note is in force when its date is after 01/01/2021 and not after the server's date.
bool notaVigente(TDateTime vigencia, TDateTime hoje);

// The NF-e card-brand code of a brand name ("01" VISA ... "99" any other).
QString codigoBandeira(const QString& nome);

// The CSRT hash of the technical note: SHA-1 of the CSRT code followed by the 44-digit
// key, in Base64. Empty without a code (the fields are then not sent).
QString hashCSRT(const QString& csrt, const QString& chave);

// "INCLUIRPARTE=AUTXML" ... per reader.
void gerarAutorizacaoXMLNFe(QStringList& lista, const TLinhas& leitores);
// detExport/ExportInd per export record, or detExport with the drawback number alone.
void gerarExportacaoItem(QStringList& lista, const TLinhas& exportacoes,
                         const std::optional<QString>& drawback);
// "INCLUIRPARTE=LA18" ... per fuel origin.
void gerarOrigemCombustivelItem(QStringList& lista, const TLinhas& origens);

// What the payment groups read of the database and the form.
class TFontePagamento {
 public:
  virtual ~TFontePagamento() = default;
  virtual TDateTime hoje() = 0;
  // The date note "2020.006" version 1 is in force for the NF-e's company and model.
  virtual TDateTime vigenciaPagamento(int idNota) = 0;
  virtual QString ambiente() = 0;  // the environment caption of the form
  virtual bool notaSaida(int idNota) = 0;  // TIPO_DOCUMENTO 1
  virtual TLinhas pagamentoCartao(int idNota, const QString& enviouB25c) = 0;
  virtual TLinhas pagamentoOutro(int idNota, const QString& enviouB25c) = 0;
  virtual TLinhas parteYB(int idNota, const QString& enviouB25c) = 0;
  virtual void setarDigitacao(int idNota) = 0;  // the NF-e back to D
  virtual void log(const QString& texto, bool erro) = 0;
};

// YA and YB. A payment code 16 to 19 before the note is in force logs in red, sets the
// NF-e back to D and aborts silently (EAbort).
void gerarPagamentoNFe(QStringList& lista, int idNota, TFontePagamento& fonte);

}  // namespace edoc::tx2
