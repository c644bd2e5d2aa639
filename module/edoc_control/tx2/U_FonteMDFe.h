#pragma once
// The MDF-e's TX2 rows read from the database through the tag queries (SQL_TagsMDFe.h), on the
// connection "Data_Base".
#include <functional>

#include "module/edoc_control/tx2/U_TX2MDFe.h"

namespace edoc::tx2 {

class TFonteMDFeBanco : public TFonteMDFe {
 public:
  // notas: the manager's gates for a manifest; log: the form's (text, red).
  TFonteMDFeBanco(std::function<TNotasMDFe(int)> notas, std::function<void(const QString&, bool)> log = {});

  TLinhas cabecalho(int idMdfe, const QString& hashCSRT) override;
  TLinhas municipiosCarregamento(int idMdfe) override;
  TLinhas percurso(int idMdfe) override;
  TLinhas municipiosDescarga(int idMdfe) override;
  TLinhas cte(int idMdfe, const QString& ibge) override;
  TLinhas ct(int idMdfe, const QString& ibge) override;
  TLinhas nfe(int idMdfe, const QString& ibge) override;
  TLinhas nf(int idMdfe, const QString& ibge) override;
  TLinhas lacres(int idMdfe) override;
  TLinhas rodoviario(int idMdfe, const TNotasMDFe& notas) override;
  TLinhas ciot(int idMdfe) override;
  TLinhas condutores(int idMdfe) override;
  TLinhas reboques(int idMdfe) override;
  TLinhas valesPedagio(int idMdfe, const TNotasMDFe& notas) override;
  TLinhas contratantes(int idMdfe, const TNotasMDFe& notas) override;
  TLinhas seguros(int idMdfe) override;
  TLinhas averbacoes(int idSeguro) override;
  TLinhas pagamentos(int idMdfe, const TNotasMDFe& notas) override;
  TLinhas componentes(int idMdfe) override;
  TLinhas prazos(int idMdfe) override;
  TNotasMDFe notas(int idMdfe) override;
  bool enviaCSRT(int idMdfe) override;
  QString codigoCSRT() override;
  void gravarTX2(int idMdfe, const QString& texto) override;
  void log(const QString& texto, bool erro) override;

 private:
  std::function<TNotasMDFe(int)> notas_;
  std::function<void(const QString&, bool)> log_;
};

// The MDF-e's CSRT code: a secret of the installation (the environment's TAVRO_CSRT_MDFE),
// never stored in the database nor logged.
QString codigoCSRTMDFe();

// Next lot number of the MDF-e sends.
double proximoLoteMDFe();

}  // namespace edoc::tx2
