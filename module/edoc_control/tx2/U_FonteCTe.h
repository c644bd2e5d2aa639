#pragma once
// The CT-e's TX2 rows read from the database through the tag queries (SQL_TagsCTe.h), on the
// connection "Data_Base".
#include <functional>

#include "module/edoc_control/tx2/U_TX2CTe.h"

namespace edoc::tx2 {

class TFonteCTeBanco : public TFonteCTe {
 public:
  // The log of the form (text, red); none: nothing is logged.
  explicit TFonteCTeBanco(std::function<void(const QString&, bool)> log = {});

  TLinhas cabecalho(int idCte, const QString& hashCSRT) override;
  TLinhas infNFe(int idCte) override;
  TLinhas infOutros(int idCte) override;
  TLinhas componentes(int idCte) override;
  TLinhas carga(int idCte) override;
  TLinhas seguro(int idCte) override;
  TLinhas emissoresDocAnterior(int idCte) override;
  TLinhas docAnterior(int idCte) override;
  TLinhas multimodal(int idCte) override;
  TLinhas complementos(int idCte) override;
  TLinhas componentesComplemento(int idComplemento) override;
  TLinhas valePedagio(int idCte) override;
  TLinhas veiculos(int idCte) override;
  TLinhas motoristas(int idCte) override;
  QString emails(int idCte) override;
  bool enviaCSRT(int idCte) override;
  QString codigoCSRT() override;
  void gravarTX2(int idCte, const QString& texto) override;
  void log(const QString& texto, bool erro) override;

 private:
  std::function<void(const QString&, bool)> log_;
};

// The taker's billing e-mails of a CT-e, comma-separated; each party without one is logged
// in red with how to register it.
QString emailsCTe(int idCte, const std::function<void(const QString&, bool)>& log);

// The CT-e's CSRT code: a secret of the installation (the environment's TAVRO_CSRT_CTE),
// never stored in the database nor logged.
QString codigoCSRTCTe();

// Next lot number of the CT-e sends.
double proximoLoteCTe();

}  // namespace edoc::tx2
