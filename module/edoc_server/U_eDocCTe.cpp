// The CT-e of the document-server manager: its TX2 built from the database and the lot
// envelope of the sends.
#include "module/edoc_server/U_eDoc.h"

#include "module/edoc_server/U_FonteCTe.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "platform/data/DBTables.h"

void TF_eDoc::gerarTX2CTe(TCTe& cte) {
  edoc::tx2::TFonteCTeBanco fonte([this](const QString& texto, bool erro) { exibirLog(texto, erro ? clRed : clBlack); });
  edoc::tx2::TCTeTX2 tx2{cte.id_cte, cte.chave_acesso, {}};
  edoc::tx2::gerarTX2CTe(tx2, fonte);
  cte.chave_acesso = tx2.chave_acesso;
  cte.CTe = std::make_shared<TStringList>();
  for (const QString& l : tx2.CTe) cte.CTe->Add(l);
}

double TF_eDoc::gerarLoteCTe(TStringList& lote) {
  if (!Q_Parametros->Active()) Q_Parametros->Open();
  const double numero = edoc::tx2::proximoLoteCTe();
  QStringList linhas;
  edoc::tx2::gerarLoteCTe(linhas, numero, Q_Parametros->FieldByName(QStringLiteral("VERSAO_CTE_MODAL"))->AsString());
  for (const QString& l : linhas) lote.Add(l);
  return numero;
}
