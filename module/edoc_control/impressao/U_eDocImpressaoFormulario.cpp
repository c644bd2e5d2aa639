// The print panel's "Imprime": invoices printed on pre-printed paper forms through the stored
// layout of their category, after the user confirms the first number; a printed invoice is A.
#include <QSet>

#include <memory>

#include "module/edoc_control/U_eDocValidaNumeroNota.h"
#include "module/edoc_control/impressao/SQL_NotaFiscalImpressao.h"
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Printers.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"

namespace edocimp {

namespace {

// The user's printer when set; else the layout's own when it is installed; else the
// application's (empty).
QString ImpressoraDaNota(const rpt::Report& layout, const QString& preferida) {
  if (!preferida.isEmpty()) return preferida;
  if (!layout.printer.isEmpty() && rpt::InstalledPrinters().contains(layout.printer)) return layout.printer;
  return QString();
}

}  // namespace

bool verificaSelecaoImpressao(TQuery& selecao) {
  bool ok = true;
  if (selecao.IsEmpty()) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "), mtWarning, mbOK);
    ok = false;
  }
  if (selecao.RecordCount() >= 51) {
    MessageDlg(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 Notas"), mtWarning, mbOK);
    return false;
  }
  const Variant fora = edocbd::Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL N\n"
                                                    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C "
                                                    "WHERE C.CHAVE = 1)\n"
                                                    "   AND NVL(N.SITUACAO, ' ') <> 'D'"),
                                     {});
  if (fora.AsInteger() > 0) {
    MessageDlg(QStringLiteral("Atenção! Somente é permitido imprimir Notas em Digitação!"), mtWarning, mbOK);
    ok = false;
  }
  return ok;
}

void setarSituacaoNotaImpressa(double id_nota_fiscal) {
  try {
    edocbd::Executa(QStringLiteral("BEGIN\n"
                                   "  UPDATE TAVRO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL;\n"
                                   "  COMMIT;\n"
                                   "END;"),
                    {{"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}});
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas ao setar a situação da Nota para Impressa! \r") + e.Message());
  }
}

void imprimirNotasFormulario(TComponent* dono, TQuery& selecao, const std::function<void()>& reselecionar,
                             const QString& impressora, const std::function<void(const QString&)>& formulario) {
  // Every error ends in the rows selected again, without a message of its own.
  struct Reseleciona {
    const std::function<void()>& reselecionar;
    ~Reseleciona() {
      try {
        reselecionar();
      } catch (...) {
      }
    }
  } reseleciona{reselecionar};
  try {
    if (!verificaSelecaoImpressao(selecao)) return;
    // The paper form on the user's printer, or on the current one; a layout's own printer gets
    // it before its first job.
    const QString preferida = impressora.trimmed();
    QSet<QString> comFormulario;  // the printers the paper form was set on in this run
    if (formulario) formulario(preferida);
    comFormulario.insert(preferida);
    selecao.First();
    TF_eDocValidaNumeroNota confirmacao(dono);
    confirmacao.v_numero_nota = selecao.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsFloat();
    if (confirmacao.ShowModal() != mrOk) return;
    const std::unique_ptr<TQuery> Q_NotaFiscal(NovaConsulta(edocsql::kNotaFiscal));
    const std::unique_ptr<TQuery> Q_ItemNota(NovaConsulta(edocsql::kItemNota));
    const std::unique_ptr<TQuery> ppQ_Reports(NovaConsulta(QStringLiteral(
        "SELECT L.DESCRICAO, L.LAYOUT FROM TAVRO_FIS.LAYOUT_NOTA_FISCAL L WHERE L.ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT")));
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
      const double id = selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
      for (TQuery* q : {Q_NotaFiscal.get(), Q_ItemNota.get()}) {
        q->Close();
        q->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id);
        q->Open();
      }
      const int layout = Q_NotaFiscal->FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))->AsInteger();
      if (layout <= 0) {
        MessageDlg(QStringLiteral("Layout não cadastrado na Categoria ") + edocbd::Campo(Q_NotaFiscal.get(), "DESC_CATEGORIA") +
                       QStringLiteral("! Por favor, verifique!"),
                   mtError, mbOK);
        return;
      }
      ppQ_Reports->Close();
      ppQ_Reports->ParamByName(QStringLiteral("ID_LAYOUT")).SetAsInteger(layout);
      ppQ_Reports->Open();
      // A new report per invoice, its rows under the names the layouts use.
      TppReport CurrentReport;
      TField* campo = ppQ_Reports->FieldByName(QStringLiteral("LAYOUT"));
      const auto* blob = dynamic_cast<TBlobField*>(campo);
      rpt::LoadLayout(CurrentReport.Design(), blob ? blob->AsBytes() : campo->AsString().toUtf8());
      CurrentReport.Design().name = edocbd::Campo(ppQ_Reports.get(), "DESCRICAO");
      rpt::DataSetRowSource nota(*Q_NotaFiscal), itens(*Q_ItemNota);
      CurrentReport.Design().SetSource(QStringLiteral("RBpp_NotaFiscal"), &nota);
      CurrentReport.Design().SetSource(QStringLiteral("RBpp_ItemNota"), &itens);
      if (CurrentReport.Design().source.isEmpty()) CurrentReport.Rows = &nota;
      // The printer's selected form gives the job its sheet.
      const QString destino = ImpressoraDaNota(CurrentReport.Design(), preferida);
      if (!comFormulario.contains(destino)) {
        if (formulario) formulario(destino);
        comFormulario.insert(destino);
      }
      ImprimirSemDialogo(CurrentReport, destino);
      setarSituacaoNotaImpressa(id);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace edocimp
