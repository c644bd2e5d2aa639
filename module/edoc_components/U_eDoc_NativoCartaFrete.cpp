// The freight letter of the trip's subcontracted CT-e and the trip's refuelling orders, as the
// CT-e documents dialog prints them for this manager: the routines both managers share, over
// this form's CT-e selection and buttons.
#include <memory>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/printing/U_CartaFrete.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"

using namespace nativo::comum;

namespace {
cartafrete::TGerenciador Gerenciador(TF_eDoc_Nativo& f, const std::function<void(bool)>& habilitar) {
  cartafrete::TGerenciador g;
  g.dono = &f;
  g.selecionarCTe = [&f] { return f.selecionarCTe(); };
  g.habilitaBotoes = habilitar;
  return g;
}
}  // namespace

cartafrete::TCartaFrete& TF_eDoc_Nativo::cartaFrete() {
  if (!cartaFrete_)
    cartaFrete_ = std::make_shared<cartafrete::TCartaFrete>(
        Gerenciador(*this, [this](bool ligar) { habilitaBotoes(ligar, false); }));
  return *cartaFrete_;
}

cartafrete::TAbastecimentoViagem& TF_eDoc_Nativo::abastecimento() {
  if (!abastecimento_)
    abastecimento_ = std::make_shared<cartafrete::TAbastecimentoViagem>(
        Gerenciador(*this, [this](bool ligar) { habilitaBotoes(ligar, false); }));
  return *abastecimento_;
}

void TF_eDoc_Nativo::imprimeCartaFrete(bool p_imprimir) { cartaFrete().imprimeCartaFrete(p_imprimir); }
void TF_eDoc_Nativo::reimprimeCartaFrete(bool p_imprimir) { cartaFrete().reimprimeCartaFrete(p_imprimir); }
void TF_eDoc_Nativo::imprimeSegundaViaCartaFrete(bool p_imprimir) { cartaFrete().imprimeSegundaViaCartaFrete(p_imprimir); }
void TF_eDoc_Nativo::registraEmissaoCartaFrete(double sequencial_carta_frete) {
  cartaFrete().registraEmissaoCartaFrete(sequencial_carta_frete);
}
void TF_eDoc_Nativo::verificaCabecalhoCartaFrete() { cartaFrete().verificaCabecalhoCartaFrete(); }
void TF_eDoc_Nativo::exibeCabecalhoCartaFrete() { cartaFrete().exibeCabecalhoCartaFrete(); }
void TF_eDoc_Nativo::ppCartaFreteBeforePrint() { cartaFrete().ppCartaFreteBeforePrint(); }

void TF_eDoc_Nativo::geraNotaEntradaCartaFrete() {
  // Nothing was printed in this form yet: no letters of a last run.
  if (!cartaFrete_) return;
  cartaFrete_->geraNotaEntradaCartaFrete();
}

void TF_eDoc_Nativo::previewAbastecimentoViagem(bool p_imprimir) { abastecimento().previewAbastecimentoViagem(p_imprimir); }

void TF_eDoc_Nativo::formatoLayoutArquivo(QString& Formato, double IdLayout) {
  const Variant v = Valor(QStringLiteral("SELECT FORMATO FROM TAVRO_VEN.LAYOUT_ARQUIVO_EXP_REC WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :ID"),
                          {{"ID", Variant(IdLayout)}});
  Formato = VarIsNull(v) ? QString() : v.AsString();
}

// The CT-e documents dialog prints this manager's letter and refuelling.
void InstalaDocumentosCTe(TF_eDoc_Nativo& f) {
  f.DocumentosCTe = [&f] {
    TF_eDocImpressaoDocumentos::TGerenciador g;
    g.imprimeCartaFrete = [&f](bool imprimir) { f.imprimeCartaFrete(imprimir); };
    g.previewAbastecimentoViagem = [&f](bool imprimir) { f.previewAbastecimentoViagem(imprimir); };
    MostraDocumentosCTe(&f, std::move(g));
  };
}
