#pragma once
// The TX2 of one MDF-e for the document server, from the rows of its tag queries: the
// envelope and header, then the fourteen groups in their order (the unloading towns with
// their documents nested).
#include "module/edoc_control/tx2/U_TX2.h"

namespace edoc::tx2 {

// The technical notes that change the MDF-e's fields, each in force or not for the manifest.
struct TNotasMDFe {
  bool nt2021001 = false;  // "2021.001" 1.01
  bool nt2021002 = false;  // "2021.002" 1.02
  bool nt2022001 = false;  // "2022.001" 1.00
};

// The rows the builder reads, query by query; each row ends with its key column.
class TFonteMDFe {
 public:
  virtual ~TFonteMDFe() = default;
  // hashCSRT empty: neither CSRT field.
  virtual TLinhas cabecalho(int idMdfe, const QString& hashCSRT) = 0;
  virtual TLinhas municipiosCarregamento(int idMdfe) = 0;
  virtual TLinhas percurso(int idMdfe) = 0;
  virtual TLinhas municipiosDescarga(int idMdfe) = 0;  // key: the IBGE code
  virtual TLinhas cte(int idMdfe, const QString& ibge) = 0;
  virtual TLinhas ct(int idMdfe, const QString& ibge) = 0;
  virtual TLinhas nfe(int idMdfe, const QString& ibge) = 0;
  virtual TLinhas nf(int idMdfe, const QString& ibge) = 0;
  virtual TLinhas lacres(int idMdfe) = 0;
  virtual TLinhas rodoviario(int idMdfe, const TNotasMDFe& notas) = 0;
  virtual TLinhas ciot(int idMdfe) = 0;
  virtual TLinhas condutores(int idMdfe) = 0;
  virtual TLinhas reboques(int idMdfe) = 0;
  virtual TLinhas valesPedagio(int idMdfe, const TNotasMDFe& notas) = 0;
  virtual TLinhas contratantes(int idMdfe, const TNotasMDFe& notas) = 0;
  virtual TLinhas seguros(int idMdfe) = 0;  // key: ID_MDFE_SEGURO
  virtual TLinhas averbacoes(int idSeguro) = 0;
  virtual TLinhas pagamentos(int idMdfe, const TNotasMDFe& notas) = 0;
  virtual TLinhas componentes(int idMdfe) = 0;
  virtual TLinhas prazos(int idMdfe) = 0;
  virtual TNotasMDFe notas(int idMdfe) = 0;
  // The hash is sent only when the company asks for it and the installation has the secret.
  virtual bool enviaCSRT(int idMdfe) = 0;
  virtual QString codigoCSRT() = 0;
  // Stores the text on the row; raises on failure.
  virtual void gravarTX2(int idMdfe, const QString& texto) = 0;
  virtual void log(const QString& texto, bool erro) = 0;
};

struct TMDFeTX2 {
  int id_mdfe = 0;
  QString chave_acesso;  // in: the row's key, which the CSRT hash is made of; out: the block's key
  QStringList MDFe;
};

// Builds mdfe.MDFe for the lot, sets its key and stores the text (a failing store is logged in
// red and the send goes on). Raises on a blank key.
void gerarTX2MDFe(TMDFeTX2& mdfe, double numeroLote, TFonteMDFe& fonte);

// The groups written by the shared writers: INFCIOT, INFCONTRATANTE, seg with NAVER.
void gerarCIOTMDFe(QStringList& l, int id, TFonteMDFe& f);
void gerarContratanteMDFe(QStringList& l, int id, const TNotasMDFe& notas, TFonteMDFe& f);
void gerarSeguroMDFe(QStringList& l, int id, TFonteMDFe& f);

// The lot: "Formato=tx2", then each block in the order of the selection.
QString textoLoteMDFe(const std::vector<QStringList>& blocos);

}  // namespace edoc::tx2
