// The technical-note gates of an MDF-e: the note's date for the manifest's company, model and
// environment, and whether it is in force on the server's date.
#include "module/edoc_server/U_eDoc.h"

#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"

namespace {

// Notes older than the first gated layout change are never in force.
TDateTime PrimeiroDia2021() { return EncodeDate(2021, 1, 1); }

}  // namespace

bool TF_eDoc::obterEmpresaModeloMDFe(int id_mdfe, int& empresa, QString& modelo) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT CODIGO_EMPRESA, NVL(MODELO_CODIGO_DOCUMENTO, '58') MODELO FROM TAVRO_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"));
  q.ParamByName(QStringLiteral("ID_MDFE")).SetAsInteger(id_mdfe);
  q.Open();
  if (q.IsEmpty()) return false;
  empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
  modelo = q.FieldByName(QStringLiteral("MODELO"))->AsString();
  return true;
}

TDateTime TF_eDoc::obterVigenciaNotaTecnicaMDFe(const QString& nota, double versao, int id_mdfe) {
  int empresa = 0;
  QString modelo;
  if (!obterEmpresaModeloMDFe(id_mdfe, empresa, modelo)) return PrimeiroDia2021();
  QString letra;
  if (!enviandoMDFe_) {
    letra = letraAmbiente();
  } else {
    // Every gate of every manifest of the lot reads the same environment: asked once.
    if (letraAmbienteEnvioMDFe_.isEmpty()) letraAmbienteEnvioMDFe_ = letraAmbienteServidor(QStringLiteral("mdfe/status"));
    letra = letraAmbienteEnvioMDFe_;
  }
  return edoc::tx2::obterVigenciaNotaTecnica(nota, modelo, letra, versao, empresa);
}

bool TF_eDoc::notaTecnicaVigente(const QString& nota, double versao, int id_mdfe) {
  const TDateTime vigencia = obterVigenciaNotaTecnicaMDFe(nota, versao, id_mdfe);
  return vigencia > PrimeiroDia2021() && vigencia <= DataServidor();
}

bool TF_eDoc::notaTecnica2021001Vigente(int id_mdfe) {
  return notaTecnicaVigente(QStringLiteral("2021.001"), 1.01, id_mdfe);
}
