// The page "IVA" of a company that charges VAT: the heading is the item's ICMS code, the rate,
// base and amount its ICMS ones, so the item's taxation computes them.
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"

using namespace abas;
using namespace itemabas;

using TF = TF_NotasEntradaDetalheItem;

// Builds the edits first, then wires them. For the code, base and rate, the Enter handler keeps
// the value found on arrival and the Exit handler compares it with the value left behind, so
// passing through an edit requests no recalculation. The tax amount has only an Exit handler.
void TF::CriaIva() {
  DBEditRubro = Edita(this, tsIVA, "DBEditRubro", QStringLiteral("Rubro"), 8, 4, 45, 80);
  B_Rubro = BotaoPesquisa(this, tsIVA, "B_Rubro", DBEditRubro, true);
  DBText20 = Cria<TDBText>(this, tsIVA, "DBText20", 82, 22, 580, 17);
  DBEditAliquotaIVA = Edita(this, tsIVA, "DBEditAliquotaIVA", QStringLiteral("Alíquota"), 8, 48, 70, 80);
  DBEditBaseIVA = Edita(this, tsIVA, "DBEditBaseIVA", QStringLiteral("Base Cálculo"), 90, 48, 100);
  DBEditImpostoIVA = Edita(this, tsIVA, "DBEditImpostoIVA", QStringLiteral("Valor Imposto"), 202, 48, 100);
  DBEditInciso = Edita(this, tsIVA, "DBEditInciso", QStringLiteral("Inciso"), 8, 92, 100);
  DBEditCasilla = Edita(this, tsIVA, "DBEditCasilla", QStringLiteral("Casilla"), 120, 92, 100);
  B_Rubro->OnClick = [this](TObject* s) { B_RubroClick(s); };
  DBEditRubro->OnEnter = [this](TObject* s) { DBEditRubroEnter(s); };
  DBEditRubro->OnExit = [this](TObject* s) { DBEditRubroExit(s); };
  DBEditBaseIVA->OnEnter = [this](TObject* s) { DBEditBaseIVAEnter(s); };
  DBEditBaseIVA->OnExit = [this](TObject* s) { DBEditBaseIVAExit(s); };
  DBEditAliquotaIVA->OnEnter = [this](TObject* s) { DBEditAliquotaIVAEnter(s); };
  DBEditAliquotaIVA->OnExit = [this](TObject* s) { DBEditAliquotaIVAExit(s); };
  DBEditImpostoIVA->OnExit = [this](TObject* s) { DBEditImpostoIVAExit(s); };
}

void TF::DBEditRubroEnter(TObject*) { sit_trib_Old = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA"); }
void TF::DBEditBaseIVAEnter(TObject*) { base_Old = Numero("BASE_CALCULO_ICMS"); }
void TF::DBEditAliquotaIVAEnter(TObject*) { aliq_Old = Numero("ICMS"); }

// Focus goes to the edit before the search opens, so DBEditRubroEnter can take the code held
// before the choice.
void TF::B_RubroClick(TObject*) {
  Foca(DBEditRubro);
  Escolhido(MainTable, DBEditRubro, F_PesquisaGlobal5->Open(kPesquisaSituacaoIcms, 2, 1, 1, pgWordSearch));
}

void TF::DBEditRubroExit(TObject*) {
  const QString codigo = Texto(MainTable, "CODIGO_SITUACAO_TRIBUTARIA");
  // Without the invoice form both figures count as 0.
  const double transferencia = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->vnotaTransferenciaICMS : 0;
  const double regime = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->V_PossuiRegimeEspecial : 0;
  // A refused code stops here: Abort leaves the handler before the description is written,
  // sit_trib_New changes or a recalculation runs. The page is activated first so that the edit can
  // take the focus.
  if (!ValidaSituacaoTributariaICMS(codigo, false, *DBEditAliquotaIVA, transferencia, *DBEditImpostoIVA, nullptr,
                                    QString(), regime)) {
    PageControl2->SetActivePage(tsIVA);
    Foca(DBEditRubro);
    Abort();
  }
  // The register's key is the code as written ("010"), so it is looked up as text.
  if (!codigo.trimmed().isEmpty())
    Escreve(MainTable, "DESCRICAO_SITUACAO_TRIBUTARIA",
            BuscaValorCampo(QStringLiteral("Tavro_fis.Situacao_tributaria"),
                            QStringLiteral("descricao"), QStringLiteral("codigo_situacao_tributaria"),
                            QString(), codigo.trimmed()));
  if (DBEditRubro->Text().isEmpty()) {
    MessageDlg(QStringLiteral("Informe uma situação tributária válida"), mtError, mbOK);
    Foca(DBEditRubro);
  }
  sit_trib_New = codigo;
  Recalculo r;
  // The first heading of a new item computes nothing it did not have.
  r.base = r.valor = sit_trib_New != sit_trib_Old && !sit_trib_Old.isEmpty();
  // From "010" to "040" both flags are set; from empty to "010", or with "010" unchanged, neither
  // is, yet Recalcula is still called.
  Recalcula(*this, r);
  Valor_Unitario(DBEditRubro);
}

// Requests the tax value alone, since the base is what was just typed: 100 changed to 120 sets
// r.valor and leaves r.base untouched.
void TF::DBEditBaseIVAExit(TObject*) {
  Valor_Unitario(DBEditBaseIVA);
  base_New = Numero("BASE_CALCULO_ICMS");
  Recalculo r;
  r.valor = base_New != base_Old;
  Recalcula(*this, r);
}

// A new rate, unlike a new base, requests both base and value.
void TF::DBEditAliquotaIVAExit(TObject*) {
  Valor_Unitario(DBEditAliquotaIVA);
  aliq_New = Numero("ICMS");
  Recalculo r;
  r.base = r.valor = aliq_New != aliq_Old;
  Recalcula(*this, r);
}

// Calls no Recalcula, so leaving the edit does not itself request a new amount over the typed one.
void TF::DBEditImpostoIVAExit(TObject*) { Valor_Unitario(DBEditImpostoIVA); }
