#pragma once
// The NF-e as TX2 for the in-process components: the document row and its sub-groups, the
// items, the references and the payments, on the TX2 writer the document server's builder
// uses. What differs from that builder: the order of the groups, the livestock guides, the
// "OBSCONT" parts, the referenced item (VC), references written once per key (work-table
// key 33, emptied on every path) and the payment dates.
#include "module/edoc_control/tx2/U_TX2.h"
#include "platform/rtl/DateTime.h"

struct TNFe;

namespace nativo {

using edoc::tx2::TLinha;
using edoc::tx2::TLinhas;

// The rows the builder reads, query by query; each row ends with its key column.
class TFonteTX2NFe {
public:
  virtual ~TFonteTX2NFe() = default;
  virtual TLinhas documento(int idNota) = 0;  // one visible row, key id_nota
  virtual bool emitentePessoaFisica(int idNota) = 0;
  // "<id>-<description>" of an incoming NF-e's category without its reversal movement; empty: passes.
  virtual QString categoriaSemEstorno(int idNota) = 0;
  virtual int reformaTributariaAtiva(int idNota) = 0;  // 0 when the package fails
  virtual TLinhas guiasTransito(int idNota) = 0;
  virtual TLinhas fatura(int idNota) = 0;
  virtual TLinhas duplicatas(int idNota) = 0;
  virtual TLinhas exportacao(int idNota) = 0;
  virtual TLinhas obsCont(int idNota) = 0;
  virtual TLinhas autorizadosXML(int idNota) = 0;
  virtual TLinhas itens(int idNota, int reforma) = 0;  // key id_item_nota
  virtual TLinhas documentoReferenciadoItem(int idItem) = 0;
  virtual TLinhas di(int idItem) = 0;
  virtual TLinhas adicoes(int idItem) = 0;
  virtual TLinhas creditoPresumido(int idItem) = 0;
  virtual TLinhas detExportItem(int idItem) = 0;
  virtual TLinhas exportIndireta(int idItem) = 0;
  virtual std::optional<QString> drawback(int idItem) = 0;
  virtual TLinhas origemCombustivel(int idItem) = 0;
  virtual TLinhas rastro(int idItem) = 0;
  // The nine reference queries, `consulta` 0 to 8, each skipping the keys under key 33.
  virtual TLinhas referencias(int idNota, int consulta) = 0;
  virtual void registrarChaveReferenciada(const QString& chave) = 0;  // under key 33
  virtual void limparChavesReferenciadas() = 0;                       // empties key 33
  // Payments: the workstation's and the server's dates, the date of note "2020.006" version 1.
  virtual TDateTime hoje() = 0;
  virtual TDateTime dataServidor() = 0;
  virtual TDateTime vigenciaPagamento(int idNota) = 0;
  virtual QString ambiente() = 0;  // the environment's caption
  virtual bool notaSaida(int idNota) = 0;
  virtual TLinhas pagamentoCartao(int idNota, const QString& enviouB25c) = 0;
  virtual TLinhas pagamentoGeral(int idNota, const QString& enviouB25c) = 0;
  virtual QString cnpjIntermediador(int idNota) = 0;
  virtual QString perfilIntermediador(int idNota) = 0;
  virtual void setarDigitacao(int idNota) = 0;
  virtual void log(const QString& texto, bool erro) = 0;
  virtual std::pair<QString, QString> emails(int idNota) = 0;  // recipients, carriers
  virtual QString numero(int idNota) = 0;
  virtual void gravarTX2(int idNota, const QString& texto) = 0;  // a failure is ignored
};

void gerarItensNFe(QStringList& lista, int idNota, int reforma, TFonteTX2NFe& fonte);
void gerarReferenciasNFe(QStringList& lista, int idNota, TFonteTX2NFe& fonte);
// YA and YB; a code 16 to 19 before the note logs in red, sets the NF-e to D and aborts.
void gerarPagamentosNFe(QStringList& lista, int idNota, TFonteTX2NFe& fonte);
void gerarCobrancaNFe(QStringList& lista, int idNota, TFonteTX2NFe& fonte);
// The item's drawback and export registration from its ordered item's container product,
// as plain lines of the first row.
void gerarDetExportItem(QStringList& lista, int idItem, TFonteTX2NFe& fonte);

// Builds nfe.NFe and sets its access key; raises on the refusals of the document.
void gerarTX2NFe(TNFe& nfe, TFonteTX2NFe& fonte);

}  // namespace nativo
