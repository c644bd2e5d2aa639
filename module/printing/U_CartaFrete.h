#pragma once
// The papers both e-document managers print for the trips of subcontracted CT-e: the freight
// letter (three copies, its first print registered, reprints by the users allowed second copies
// or marked "Sem Valor", the texts of the trip order's CIOT, the carrier's header rule, the
// incoming invoice that books the subcontracted freight) and the trip's refuelling orders.
// Free of the managers' forms: each manager hands in its selection and its buttons.
#include <QString>

#include <functional>
#include <memory>

class TQuery;
class TForm;
class TppReport;
class TUpdateSQL;

namespace cartafrete {

// What the papers need of the manager that prints them.
struct TGerenciador {
  TForm* dono = nullptr;
  // The manager's selected CT-e (under key 1), with SITUACAO, FORMA_EMISSAO, NUMERO_DOCUMENTO,
  // IMPRESSA and ID_CTE.
  std::function<TQuery*()> selecionarCTe;
  // The operation buttons off (false) and on again (true).
  std::function<void(bool)> habilitaBotoes;
};

// The letters of the selected CT-e: `Q_CartaFrete` (first prints, key 6) and
// `Q_CartaFreteImpressa` (reprints, key 5), over key 1.
class TCartaFrete {
public:
  explicit TCartaFrete(TGerenciador Gerenciador);
  ~TCartaFrete();
  TCartaFrete(const TCartaFrete&) = delete;
  TCartaFrete& operator=(const TCartaFrete&) = delete;

  // Printed without the print dialog (true) or previewed; first prints are registered, also
  // when only previewed. The buttons are on again however it ends.
  void imprimeCartaFrete(bool p_imprimir);
  // The letters printed before: asked and registered for the users allowed second copies,
  // marked "Sem Valor" otherwise.
  void reimprimeCartaFrete(bool p_imprimir);
  void imprimeSegundaViaCartaFrete(bool p_imprimir);
  // One print-register row of the letter, applied at once.
  void registraEmissaoCartaFrete(double sequencial_carta_frete);
  // The current letter's texts by its CIOT, then the header rule.
  void ppCartaFreteBeforePrint();
  void verificaCabecalhoCartaFrete();
  void exibeCabecalhoCartaFrete();
  // The incoming invoices of the letters of the last run: every first print, and the reprints
  // whose letter has none yet. A failure stops the rest and reaches the caller.
  void geraNotaEntradaCartaFrete();
  // The three "Sem Valor" labels.
  void marcasSemValor(bool visiveis);
  // The database user is listed for second copies.
  static bool PermiteSegundaVia();
  // "1123" for series 1 and CT-e 123: the letter's number without its leading zeros.
  static QString NumeroSemZeros(double numero_carta_frete);

  std::unique_ptr<TQuery> Q_CartaFrete, Q_CartaFreteImpressa, qryImpressaocartaFrete;
  std::unique_ptr<TUpdateSQL> updImpressaoCartaFrete;
  std::unique_ptr<TppReport> ppCartaFrete;

private:
  struct Fontes;
  std::unique_ptr<Fontes> fontes_;
  TGerenciador g_;
  // The rows the report walks now (first prints or reprints).
  TQuery* atual_ = nullptr;
};

// The open refuelling orders of the trips of the selected CT-e (key 5), two to a page with a
// divider line between them, the company's logo loaded at the first print.
class TAbastecimentoViagem {
public:
  explicit TAbastecimentoViagem(TGerenciador Gerenciador);
  ~TAbastecimentoViagem();
  TAbastecimentoViagem(const TAbastecimentoViagem&) = delete;
  TAbastecimentoViagem& operator=(const TAbastecimentoViagem&) = delete;

  // Printed without the print dialog (true), or previewed with the buttons off until the
  // preview closes. No orders: the warning, nothing printed.
  void previewAbastecimentoViagem(bool p_imprimir);
  void ppRViagemAbastecimentoBeforePrint();
  void ppDetailBand12BeforePrint();

  std::unique_ptr<TQuery> Q_CTE_Viagem_Abastecimento;
  std::unique_ptr<TppReport> ppRViagemAbastecimento;

private:
  struct Fonte;
  std::unique_ptr<Fonte> fonte_;
  TGerenciador g_;
};

}  // namespace cartafrete
