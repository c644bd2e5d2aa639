// The cargo insurance of the CT-e: "Averbar Seguro" on the CT-e and trip pages, and the run
// after every send, resolve and cancellation, over the registration runs of U_AverbacaoCTe.h.
#include <memory>
#include <vector>

#include "module/edoc_control/U_AverbacaoSeguro.h"
#include "module/edoc_control/U_AverbacaoCTe.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

void TF_eDoc::criarAverbacaoCTe() {
  consultasCTe_.push_back(std::make_unique<TQuery>());
  Q_CtePendenteAverbacaoSeguro = consultasCTe_.back().get();
  Q_CtePendenteAverbacaoSeguro->SetName(QStringLiteral("Q_CtePendenteAverbacaoSeguro"));
  Q_CtePendenteAverbacaoSeguro->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_CtePendenteAverbacaoSeguro->SQL().SetText(edocseg::ConsultaCtePendenteAverbacaoSeguro());
  // A strip above each CT-e grid with its page's button.
  auto faixa = [this](TTabSheet* pagina, const char* painel, const char* nome) {
    TPanel* p = edoctela::Painel(this, pagina, painel, alTop, 34);
    TButton* b = edoctela::Botao(this, p, nome, QStringLiteral("Averbar Seguro"), 6, 4, 120);
    b->OnClick = [this](TObject* s) { btnAverbarSeguroClick(s); };
    return b;
  };
  btnAverbarSeguroManual = faixa(TabSheetCTe, "pnlAverbacaoCTe", "btnAverbarSeguroManual");
  btnAverbarSeguro = faixa(TabSheetViagem, "pnlAverbacaoViagem", "btnAverbarSeguro");
}

void TF_eDoc::btnAverbarSeguroClick(TObject*) {
  if (FSemControle) {
    MessageDlg(QStringLiteral("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle."),
               mtWarning, mbOK);
    return;
  }
  // The run ends its own errors in the log's red line; the abort of a refused check ends silently.
  try {
    RichProgresso->Lines()->Clear();
    exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."), clBlack);
    processarAverbacaoSeguro(*selecionarCTe(), false);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

void TF_eDoc::processarAverbacaoSeguro(TQuery& selecao, bool status) {
  // The pending list takes key 1 and the selection's query; the processed CT-e come back after.
  std::vector<Variant> processados;
  if (selecao.Active())
    for (selecao.First(); !selecao.Eof(); selecao.Next()) processados.push_back(selecao.FieldByName(QStringLiteral("ID_CTE"))->Value());
  const auto restaura = [&] {
    if (&selecao != Q_CTeSelecionado) return;
    LimpaClausulaIn(1);
    for (const Variant& id : processados) InsereClausulaIn(1, id);
    Q_CTeSelecionado->Close();
    Q_CTeSelecionado->Open();
  };
  try {
    if (status && !processados.empty()) consultarStatusCTe();
    averbarCTes(selecao);
    averbarCTes(*selecionarCTeAverbacaoPendente());
    restaura();
    reselecionarCTe(&selecao);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    restaura();
    reselecionarCTe(&selecao);
    exibirLog(e.Message(), clRed);
  }
}

TQuery* TF_eDoc::selecionarCTeAverbacaoPendente() {
  LimpaClausulaIn(1);
  Q_CtePendenteAverbacaoSeguro->Close();
  Q_CtePendenteAverbacaoSeguro->Open();
  for (Q_CtePendenteAverbacaoSeguro->First(); !Q_CtePendenteAverbacaoSeguro->Eof(); Q_CtePendenteAverbacaoSeguro->Next())
    InsereClausulaIn(1, Q_CtePendenteAverbacaoSeguro->FieldByName(QStringLiteral("ID_CTE"))->Value());
  Q_CTeSelecionado->Close();
  Q_CTeSelecionado->Open();
  return Q_CTeSelecionado;
}

void TF_eDoc::averbarCTes(TQuery& query) {
  edocseg::ProcessarAverbacaoCTe(query, [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::gravarAverbacao(const TXMLAverbacao& r, bool cancelamento, double id_cte) {
  edocseg::GravarRetornoAverbacao(r, cancelamento, id_cte);
}
