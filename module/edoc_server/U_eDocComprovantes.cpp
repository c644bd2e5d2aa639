// The papers that travel with the goods of a romaneio: one delivery receipt per NF-e (the
// receipt both managers print), and the list of the invoices' stubs with their access keys.
#include <QStringList>

#include <memory>

#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/edoc_control/impressao/U_eDocRelacaoCanhotos.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

// The receipt and the stub list (one each for both managers), made with the first receipt.
struct TF_eDoc::Comprovantes {
  // Both printers sit in one object, so creating either creates both and they are released
  // together.
  edocimp::ComprovanteEntrega recibo;
  edocimp::RelacaoCanhotos canhotos;
};

// The pair is built at the first request and kept in comprovantes_, so the report accessors and
// both print methods work on the same objects. Opening the form costs nothing for receipts nobody
// prints.
TF_eDoc::Comprovantes& TF_eDoc::comprovantes() {
  if (!comprovantes_) comprovantes_ = std::make_shared<Comprovantes>();
  return *comprovantes_;
}

TppReport& TF_eDoc::relatorioComprovante() { return comprovantes().recibo.relatorio(); }
TppReport& TF_eDoc::relatorioCanhotos() { return comprovantes().canhotos.relatorio(); }

int TF_eDoc::documentoSemValidadeFiscal(double id_nota_fiscal) { return edocimp::documentoSemValidadeFiscal(id_nota_fiscal); }

void TF_eDoc::btnComprovanteClick(TObject*) {
  try {
    TQuery& selecao = *selecionarNFe();
    if (selecao.IsEmpty()) {
      MessageDlg(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), mtWarning, mbOK);
      return;
    }
    QStringList recusados;
    // An invoice is refused only if none of the three tests lets it through. SITUACAO 'P' with
    // FORMA_EMISSAO 1 and a documentoSemValidadeFiscal of 0 goes to recusados; the same invoice
    // with FORMA_EMISSAO 2 passes. The function call comes last, so it runs only for rows the two
    // column tests did not settle.
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
      const QString situacao = selecao.FieldByName(QStringLiteral("SITUACAO"))->AsString();
      if (situacao == QLatin1String("A") || situacao == QLatin1String("C")) continue;
      if (selecao.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() != 1) continue;
      if (documentoSemValidadeFiscal(selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat()) != 0) continue;
      recusados << selecao.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
    }
    // One refused invoice stops the whole batch before the dialog opens. Refusals 101 and 105 are
    // shown together as "101, 105".
    if (!recusados.isEmpty()) {
      MessageDlg(QStringLiteral("Os Documentos ") + recusados.join(QStringLiteral(", ")) +
                     QStringLiteral(" não serão impressos pois não se encontram Autorizados ou Cancelados! Nenhum "
                                    "comprovante foi impresso."),
                 mtWarning, mbOK);
      return;
    }
    // Key 13 is cleared only after the selection has passed, and before the dialog, so a cancelled
    // dialog still leaves it cleared. The same 13 goes to imprimeComprovante below.
    LimpaClausulaIn(13);
    TF_eDoc_Impressao_Comprovantes dialogo(this);
    if (dialogo.ShowModal() != mrOk) return;
    // The two boxes are independent: with both ticked the receipts come first, then the stub list,
    // under the same preview choice.
    if (dialogo.cbxComprovanteEntrega->Checked()) imprimeComprovante(13, dialogo.vVisualiza);
    if (dialogo.cbxRelacaoCanhotos->Checked()) imprimirRelacaoCanhotos(dialogo.vVisualiza);
  } catch (...) {
    // Every failure of the receipts ends them without a word.
  }
}

void TF_eDoc::imprimeComprovante(int linhas, bool visualizar) { comprovantes().recibo.imprimeComprovante(this, linhas, visualizar); }

void TF_eDoc::imprimirRelacaoCanhotos(bool visualizar) {
  comprovantes().canhotos.imprimirRelacaoCanhotos(this, *Q_NFeSelecionada(), visualizar);
}
