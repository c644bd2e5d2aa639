#pragma once
// The in-process NF-e builder's rows read from the database on "Data_Base": the queries it
// shares with the document server's builder through that builder's source, its own ones
// (SQL_TX2NFeNativo.h) beside them.
#include <memory>

#include "module/edoc_components/U_TX2NFeNativo.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"

namespace nativo {

class TFonteTX2NFeBanco : public TFonteTX2NFe {
 public:
  // `contexto.impressoraEdoc` as the manager's impressoraEdoc gives it.
  explicit TFonteTX2NFeBanco(edoc::tx2::TContextoNFe contexto);
  ~TFonteTX2NFeBanco() override;

  TLinhas documento(int idNota) override;
  bool emitentePessoaFisica(int idNota) override;
  QString categoriaSemEstorno(int idNota) override;
  int reformaTributariaAtiva(int idNota) override;
  TLinhas guiasTransito(int idNota) override;
  TLinhas fatura(int idNota) override;
  TLinhas duplicatas(int idNota) override;
  TLinhas exportacao(int idNota) override;
  TLinhas obsCont(int idNota) override;
  TLinhas autorizadosXML(int idNota) override;
  TLinhas itens(int idNota, int reforma) override;
  TLinhas documentoReferenciadoItem(int idItem) override;
  TLinhas di(int idItem) override;
  TLinhas adicoes(int idItem) override;
  TLinhas creditoPresumido(int idItem) override;
  TLinhas detExportItem(int idItem) override;
  TLinhas exportIndireta(int idItem) override;
  std::optional<QString> drawback(int idItem) override;
  TLinhas origemCombustivel(int idItem) override;
  TLinhas rastro(int idItem) override;
  TLinhas referencias(int idNota, int consulta) override;
  void registrarChaveReferenciada(const QString& chave) override;
  void limparChavesReferenciadas() override;
  TDateTime hoje() override;
  TDateTime dataServidor() override;
  TDateTime vigenciaPagamento(int idNota) override;
  QString ambiente() override;
  bool notaSaida(int idNota) override;
  TLinhas pagamentoCartao(int idNota, const QString& enviouB25c) override;
  TLinhas pagamentoGeral(int idNota, const QString& enviouB25c) override;
  QString cnpjIntermediador(int idNota) override;
  QString perfilIntermediador(int idNota) override;
  void setarDigitacao(int idNota) override;
  void log(const QString& texto, bool erro) override;
  std::pair<QString, QString> emails(int idNota) override;
  QString numero(int idNota) override;
  void gravarTX2(int idNota, const QString& texto) override;

 private:
  TLinhas pagamento(const char* nome, const QString& sql, int idNota, const QString& enviouB25c);
  edoc::tx2::TContextoNFe contexto_;
  edoc::tx2::TFonteNFeBanco banco_;
  bool enviaCredito_ = false;  // the presumed-credit group of the NF-e whose items are read
};

}  // namespace nativo
