// The commitment term of the romaneio page: the company's document model printed, without its
// form, for the romaneios of the ticked NF-e.
#include <memory>

#include "module/edoc_server/U_eDoc.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"

void TF_eDoc::btnTermoCompromissoClick(TObject*) {
  // The company is bound only when the query is closed, so an already open one is used as it
  // stands. With no current document, company 0 is asked for.
  if (!Q_ParametrosVendas->Active()) {
    TQuery* atual = documentoAtual();
    Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetAsInteger(atual ? atual->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger() : 0);
    Q_ParametrosVendas->Open();
  }
  TField* modelo = Q_ParametrosVendas->FindField(QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO"));
  // The order matters: FindField gives null for a missing column, so the pointer is tested before
  // IsNull is called on it.
  if (Q_ParametrosVendas->IsEmpty() || !modelo || modelo->IsNull()) {
    MessageDlg(QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros "
                              "Comerciais aba Faturamento. Verifique!"),
               mtWarning, mbOK);
    return;
  }
  const double id = modelo->AsFloat();
  // Has to run before the query below, which takes its notes from CLAUSULA_IN under key 1.
  selecionarNFe();
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO\n"
      "  FROM TAVRO_MAT.NOTA_SAIDA NS\n"
      " WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
      "   AND NS.SEQUENCIAL_ROMANEIO IS NOT NULL\n"
      " ORDER BY NS.SEQUENCIAL_ROMANEIO"));
  q.Open();
  QStringList romaneios;
  for (; !q.Eof(); q.Next()) romaneios << q.Fields().Fields(0)->AsString();
  // Ticked notes without a romaneio end the routine here with no message and nothing printed.
  if (romaneios.isEmpty()) return;

  TParams params;
  // All the romaneios travel in one text parameter, one per line: 12 and 15 become "12", a line
  // break, "15".
  params.CreateParam(ftString, QStringLiteral("SEQUENCIAL_ROMANEIO"), ptInput).SetAsString(romaneios.join(QStringLiteral("\r\n")));
  // The printer finds its run-time parts through its global; it is released however the run ends.
  struct Impressora {
    Impressora() { F_ImprimeDocumento = new TF_ImprimeDocumento(Application); }
    ~Impressora() { FreeAndNil(F_ImprimeDocumento); }
  } impressora;
  F_ImprimeDocumento->ImprimeDocumentoSemTela(id, params, F_ImprimeDocumento->B_Visualiza);
}
