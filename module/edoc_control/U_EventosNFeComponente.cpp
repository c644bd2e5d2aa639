/*
 * Asks the company's NF-e component about one access key and stores the events of the reply that
 * the invoice does not have yet. The reply is read whole into a TRetEventos before anything is
 * written, so a failed query or an empty reply stores nothing. After that each event costs one
 * count query and, when its protocol is new, one insert.
 */
#include "module/edoc_control/U_EventosNFeComponente.h"

#include <memory>

#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/vendor/Componentes.h"

int LocalizarEventosNFeComponente(double pIdNotaFiscal, int pCodigoEmpresa, const QString& pChaveAcesso) {
  pesquisa::Ampulheta ampulheta;
  TRetEventos eventos;
  // Creating the component, the query and the reading of its reply share this one handler, so a
  // failure in any of them ends in the box and -1. The component is destroyed at the end of the
  // try, before the first row is written.
  try {
    std::unique_ptr<vendor::TComponenteNFe> nfe(CriarComponenteNFe(pCodigoEmpresa));
    LerRetornoEventos(nfe->ConsultarNF(pChaveAcesso), eventos);
  } catch (const Exception& e) {
    MessageDlg(QStringLiteral("Erro ao executar consulta:") + e.Message(), mtError, mbOK);
    return -1;
  }
  if (eventos.Eventos.empty()) {
    MessageDlg(QStringLiteral("Nenhum registro encontrado."), mtInformation, mbOK);
    return -1;
  }
  // The XML belongs to the reply and not to one event: every row inserted below gets the same
  // text, or an empty one when the reply carried none.
  const QString xml = eventos.Xml ? eventos.Xml->Text() : QString();
  int gravados = 0;
  for (const TRecEvento& ev : eventos.Eventos) {
    TQuery existe;
    existe.SetDatabaseName(QStringLiteral("Data_Base"));
    existe.SQL().SetText(QStringLiteral("SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL_EVENTOS\n"
                                        " WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND PROTOCOLO = :PROTOCOLO"));
    existe.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(pIdNotaFiscal);
    existe.ParamByName(QStringLiteral("PROTOCOLO")).SetAsString(ev.protocolo);
    existe.Open();
    // The count runs again for each event and so also sees the rows inserted earlier in this loop.
    // For an invoice that already has protocol B, a reply with A, A and B stores one row.
    if (existe.Fields()[0]->AsInteger() > 0) continue;
    TQuery insere;
    insere.SetDatabaseName(QStringLiteral("Data_Base"));
    insere.SQL().SetText(QStringLiteral(
        "INSERT INTO TAVRO_NFE.NOTA_FISCAL_EVENTOS\n"
        "  (ID_NOTA_FISCAL_EVENTOS, ID_NOTA_FISCAL, DATA_HORA, TIPO, PROTOCOLO, SITUACAO, MOTIVO, XML)\n"
        "VALUES (:ID_NOTA_FISCAL_EVENTOS, :ID_NOTA_FISCAL, :DATA_HORA, :TIPO, :PROTOCOLO, :SITUACAO, :MOTIVO, :XML)"));
    insere.ParamByName(QStringLiteral("ID_NOTA_FISCAL_EVENTOS"))
        .SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_NFE.SQ_NOTA_FISCAL_EVENTOS")));
    insere.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(pIdNotaFiscal);
    // The date check stands outside the try above, so its exception reaches the caller instead of
    // becoming -1.
    TDateTime quando = 0;
    // A date that does not read ends the search; the events stored before it stay.
    if (!TryStrToDateTime(ev.data, quando))
      throw Exception(QStringLiteral("Data inválida no evento de protocolo %1: \"%2\".").arg(ev.protocolo, ev.data));
    insere.ParamByName(QStringLiteral("DATA_HORA")).SetAsDateTime(quando);
    insere.ParamByName(QStringLiteral("TIPO")).SetAsString(ev.evento);
    insere.ParamByName(QStringLiteral("PROTOCOLO")).SetAsString(ev.protocolo);
    insere.ParamByName(QStringLiteral("SITUACAO")).SetAsString(ev.situacao);
    insere.ParamByName(QStringLiteral("MOTIVO")).SetAsString(ev.retorno);
    insere.ParamByName(QStringLiteral("XML")).SetAsString(xml);
    insere.ExecSQL();
    ++gravados;
  }
  // 0 means that events came but all of them were already stored, which callers can tell from the
  // -1 of a failed or empty query.
  return gravados;
}
