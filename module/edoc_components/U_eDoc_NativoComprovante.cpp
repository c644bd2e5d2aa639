// "Comprovantes": the delivery receipt `ppComprovante` of each selected NF-e (the one both
// managers print), the stub list `ppCanhotos`, and the driver's stub control and the loading
// list of the printing subsystem, as the receipts dialog ticks them.
#include "module/edoc_components/U_eDoc_NativoComprovante.h"

#include <memory>
#include <vector>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"
#include "module/edoc_control/impressao/U_eDocRelacaoCanhotos.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_RRelacaoCanhotoMotorista.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

using namespace nativo::comum;

namespace nativo {

namespace {

using namespace rpt;

QString Text(const TDataSet* q, const char* campo) { return nativo::comum::Texto(q, campo); }

}  // namespace

// Hands the job to the receipt object the form keeps; `linhas` sets how many item lines a page
// takes.
void imprimeComprovante(TF_eDoc_Nativo& f, int linhas, bool Visualiza) {
  f.comprovanteEntrega().imprimeComprovante(&f, linhas, Visualiza);
}

void imprimirRelacaoCanhotos(TF_eDoc_Nativo& f, bool Visualizar) {
  f.relacaoCanhotos().imprimirRelacaoCanhotos(&f, *f.selecionarNFe(), Visualizar);
}

// One pass over the selection does two jobs: it gathers the numbers of refused documents and fills
// key 12 with the loading lists. A single refused number ends the run before the dialog opens;
// otherwise the ticked boxes decide what prints, in the order tested below.
void btnComprovanteClick(TF_eDoc_Nativo& f) {
  try {
    TQuery* sel = f.selecionarNFe();
    if (Vazia(sel)) {
      MessageDlg(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), mtWarning, mbOK);
      return;
    }
    // The loop below adds to key 12, so ids left by an earlier run have to go first.
    LimpaClausulaIn(12);
    QStringList numeros;
    for (sel->First(); !sel->Eof(); sel->Next()) {
      const QString s = Text(sel, "SITUACAO");
      // Refusal needs all three conditions: SITUACAO neither A nor C, FORMA_EMISSAO 1, and a zero
      // from documentoSemValidadeFiscal. A row in P with form 1 and zero is refused; the same row
      // with form 4 passes.
      if (s != u"A" && s != u"C" && sel->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1 &&
          edocimp::documentoSemValidadeFiscal(sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat()) == 0)
        numeros << Text(sel, "NUMERO_DOCUMENTO");
      const Variant romaneio = sel->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value();
      // A document with no loading list adds nothing to key 12 but still takes part in the run.
      if (!VarIsNull(romaneio)) InsereClausulaIn(12, romaneio);
    }
    if (!numeros.isEmpty()) {
      MessageDlg(QStringLiteral("Os Documentos ") + numeros.join(QStringLiteral(", ")) +
                     QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!") +
                     QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"),
                 mtWarning, mbOK);
      return;
    }
    // Cleared after the refusal check, so a refused run leaves key 13 as it was.
    LimpaClausulaIn(13);
    // The loop ended past the last row; this returns to a real one. Company, loading list and date
    // below are therefore those of the last selected document, whatever the others hold.
    sel->Last();
    const int empresa = sel->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
    const int romaneio = sel->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
    const QString emissao = FormatDateTime(QStringLiteral("dd/mm/yyyy"), sel->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime());
    TF_eDoc_Impressao_Comprovantes dialogo(&f);
    // Cancelling prints nothing, though keys 12 and 13 have already been changed.
    if (dialogo.ShowModal() != mrOk) return;
    const bool visualiza = dialogo.vVisualiza;
    if (dialogo.cbxComprovanteEntrega->Checked()) imprimeComprovante(f, 13, visualiza);
    if (dialogo.cbxRelacaoCanhotos->Checked()) f.relacaoCanhotos().imprimirRelacaoCanhotos(&f, *sel, visualiza);
    if (dialogo.cbxControleCanhoto->Checked()) {
      TF_RRelacaoCanhotoMotorista controle(&f);
      controle.carregaFShow();
      // The same date goes in as start and end, so the period is one day.
      controle.VisualizaImprimeCanhoto(1, nullptr, empresa, romaneio, emissao, emissao);
    }
    if (dialogo.cbxRomaneioExpedicao->Checked()) {
      F_Rel_Expedicao = new TF_Rel_Expedicao(&f);
      // The form lives in a global pointer. The guard frees it and sets it back to null on leaving
      // the block, also when a call below throws; without it the global would outlive this run.
      struct Libera {
        ~Libera() {
          delete F_Rel_Expedicao;
          F_Rel_Expedicao = nullptr;
        }
      } libera;
      F_Rel_Expedicao->SetCaption(QStringLiteral("Romaneio para Carregamento"));
      F_Rel_Expedicao->carregaFShow(nullptr);
      // The report form is driven as a user would: search by company and day, select the result,
      // then press the view button. The search has to come before the selection.
      F_Rel_Expedicao->executaPesquisa(nullptr, empresa, emissao, emissao);
      F_Rel_Expedicao->b_selecionaClick(nullptr);
      F_Rel_Expedicao->B_Visualiza->Click();
    }
  } catch (const std::exception& e) {
    // The receipts end silently; what failed is written to the log.
    f.exibirLog(Mensagem(e), clBlack);
  }
}

}  // namespace nativo
