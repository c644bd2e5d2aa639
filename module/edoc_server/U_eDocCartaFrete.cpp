// The freight letter and the fuel orders of the trips of subcontracted CT-e: the routines both
// managers share, over this manager's CT-e selection and buttons.
#include <memory>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/printing/U_CartaFrete.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"

cartafrete::TGerenciador TF_eDoc::gerenciadorCartaFrete() {
  cartafrete::TGerenciador g;
  g.dono = this;
  g.selecionarCTe = [this] { return selecionarCTe(); };
  g.habilitaBotoes = [this](bool ligar) { habilitaBotoes(ligar, false); };
  return g;
}

cartafrete::TCartaFrete& TF_eDoc::cartaFrete() {
  if (!cartaFrete_) cartaFrete_ = std::make_shared<cartafrete::TCartaFrete>(gerenciadorCartaFrete());
  return *cartaFrete_;
}

cartafrete::TAbastecimentoViagem& TF_eDoc::abastecimento() {
  if (!abastecimento_) abastecimento_ = std::make_shared<cartafrete::TAbastecimentoViagem>(gerenciadorCartaFrete());
  return *abastecimento_;
}

TppReport& TF_eDoc::relatorioCartaFrete() { return *cartaFrete().ppCartaFrete; }
TQuery* TF_eDoc::Q_CartaFrete() { return cartaFrete().Q_CartaFrete.get(); }
TQuery* TF_eDoc::Q_CartaFreteImpressa() { return cartaFrete().Q_CartaFreteImpressa.get(); }
void TF_eDoc::imprimeCartaFrete(bool p_imprimir) { cartaFrete().imprimeCartaFrete(p_imprimir); }
void TF_eDoc::geraNotaEntradaCartaFrete() { cartaFrete().geraNotaEntradaCartaFrete(); }

TppReport& TF_eDoc::relatorioAbastecimento() { return *abastecimento().ppRViagemAbastecimento; }
TQuery* TF_eDoc::Q_CTE_Viagem_Abastecimento() { return abastecimento().Q_CTE_Viagem_Abastecimento.get(); }
void TF_eDoc::previewAbastecimentoViagem(bool p_imprimir) { abastecimento().previewAbastecimentoViagem(p_imprimir); }

// The CT-e documents dialog of the trip pages prints this manager's letter and refuelling.
void InstalaDocumentosCTe(TF_eDoc& f) {
  f.imprimirDocumentosCTe = [&f] {
    TF_eDocImpressaoDocumentos::TGerenciador g;
    g.imprimeCartaFrete = [&f](bool imprimir) { f.imprimeCartaFrete(imprimir); };
    g.previewAbastecimentoViagem = [&f](bool imprimir) { f.previewAbastecimentoViagem(imprimir); };
    MostraDocumentosCTe(&f, std::move(g));
  };
}
