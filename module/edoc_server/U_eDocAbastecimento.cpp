// The fuel orders of the trips of the selected CT-e: one half page per order, for the driver to
// hand at the station, with the company's logo and a cutting line between the two orders of a
// page.
#include <memory>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocImpressao.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"

using edocimp::NovaConsulta;

namespace {

// The open orders (neither cancelled nor on an incoming invoice yet) of the trips of the CT-e of
// key 5 whose category is not a manual document; the odd ones of the list carry the divider.
const QString kViagemAbastecimento = QStringLiteral(
    "SELECT A.ID_CTE_VIAGEM_ABASTECIMENTO, A.CODIGO_ORDEM_ABASTECIMENTO, A.ID_CTE_VIAGEM, A.DATA_ORDEM,\n"
    "       EM.RAZAO_SOCIAL EMITENTE_NOME, TAVRO.FORMATA_CNPJ(EM.CGC) EMITENTE_CNPJ,\n"
    "       EM.INSCRICAO_ESTADUAL EMITENTE_IE,\n"
    "       EM.ENDERECO || DECODE(EM.NUMERO, NULL, NULL, ', ' || EM.NUMERO) || DECODE(EM.BAIRRO, NULL, NULL, ' - ' || EM.BAIRRO)\n"
    "         EMITENTE_ENDERECO,\n"
    "       DECODE(EM.CEP, NULL, NULL, 'CEP ' || EM.CEP || ' - ') || NVL(CE.DESCRICAO, EM.CIDADE) || ' - ' || EM.UF\n"
    "         EMITENTE_CIDADE,\n"
    "       EM.TELEFONE EMITENTE_FONE,\n"
    "       F.RAZAO_SOCIAL FORNECEDOR_NOME, CF.DESCRICAO FORNECEDOR_CIDADE, NVL(F.UF, CF.UF) FORNECEDOR_UF,\n"
    "       A.PLACA_VEICULO, MO.NOME MOTORISTA_NOME, TAVRO.FORMATA_CNPJ(MO.CPF) MOTORISTA_CPF,\n"
    "       CASE WHEN NVL(A.COMPLETAR_TANQUE, 0) = 1 THEN 'COMPLETAR O TANQUE'\n"
    "            ELSE TO_CHAR(A.QUANTIDADE_LITROS) || ' LITROS' END QUANTIDADE,\n"
    "       CB.DESCRICAO COMBUSTIVEL, G.NOME GERENTE,\n"
    "       MOD(ROW_NUMBER() OVER (ORDER BY A.CODIGO_ORDEM_ABASTECIMENTO, A.ID_CTE_VIAGEM_ABASTECIMENTO), 2) PAG_PAR_IMPAR,\n"
    "       TRUNC(SYSDATE) DATA_ATUAL\n"
    "  FROM TAVRO_FIS.CTE_VIAGEM_ABASTECIMENTO A, TAVRO_FIS.CTE_VIAGEM V, TAVRO_FIS.EMPRESA EM, TAVRO_FIN.CIDADE CE,\n"
    "       TAVRO_MAT.FORNECEDOR F, TAVRO_FIN.CIDADE CF, TAVRO_FRO.COMBUSTIVEL CB, TAVRO_RH.FUNCIONARIO G,\n"
    "       (SELECT M.ID_CTE_VIAGEM, M.NOME, M.CPF FROM TAVRO_FIS.CTE_VIAGEM_MOTORISTA M\n"
    "         WHERE M.ID_CTE_VIAGEM_MOTORISTA = (SELECT MIN(M2.ID_CTE_VIAGEM_MOTORISTA) FROM TAVRO_FIS.CTE_VIAGEM_MOTORISTA M2\n"
    "                                             WHERE M2.ID_CTE_VIAGEM = M.ID_CTE_VIAGEM)) MO\n"
    " WHERE A.ID_CTE_VIAGEM IN (SELECT C.ID_CTE_VIAGEM FROM TAVRO_FIS.CTE C, TAVRO_FIS.CATEGORIA_CTE K\n"
    "                            WHERE C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 5)\n"
    "                              AND K.ID_CATEGORIA_CTE (+) = C.ID_CATEGORIA_CTE\n"
    "                              AND NVL(K.DOCUMENTO_MANUAL, 0) = 0)\n"
    "   AND NVL(A.CANCELADO, 0) = 0\n"
    "   AND A.SEQUENCIAL_NOTA_ENTRADA IS NULL\n"
    "   AND V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM\n"
    "   AND EM.CODIGO_EMPRESA (+) = V.CODIGO_EMPRESA\n"
    "   AND CE.ID_CIDADE (+) = EM.ID_CIDADE\n"
    "   AND F.CODIGO_FORNECEDOR (+) = A.CODIGO_FORNECEDOR\n"
    "   AND CF.ID_CIDADE (+) = F.ID_CIDADE\n"
    "   AND CB.CODIGO_COMBUSTIVEL (+) = A.CODIGO_COMBUSTIVEL\n"
    "   AND G.CODIGO_FUNCIONARIO (+) = A.CODIGO_FUNCIONARIO_GERENTE\n"
    "   AND MO.ID_CTE_VIAGEM (+) = A.ID_CTE_VIAGEM\n"
    " ORDER BY A.CODIGO_ORDEM_ABASTECIMENTO, A.ID_CTE_VIAGEM_ABASTECIMENTO");

}  // namespace

// The query, the report and the row source between them live and die together. The order of the
// members matters: fonte is initialised from the query, so the query is declared above it, and
// destruction runs the other way, with fonte gone before the query it refers to.
struct TF_eDoc::Abastecimento {
  std::unique_ptr<TQuery> Q_CTE_Viagem_Abastecimento{NovaConsulta(kViagemAbastecimento)};
  TppReport ppRViagemAbastecimento;
  rpt::DataSetRowSource fonte{*Q_CTE_Viagem_Abastecimento};

  Abastecimento() {
    Q_CTE_Viagem_Abastecimento->SetName(QStringLiteral("Q_CTE_Viagem_Abastecimento"));
    edocimp::CarregarLayout(ppRViagemAbastecimento, QStringLiteral("ppRViagemAbastecimento"));
    // Follows CarregarLayout because it hands the design's own source back to it and swaps in
    // nothing but the rows, which now come from the query through fonte.
    ppRViagemAbastecimento.Design().SetSource(ppRViagemAbastecimento.Design().source, &fonte);
  }
};

// Built on the first call and kept, so the layout is loaded once for the form. The pointer is set
// before the handlers are hooked up, and since they call abastecimento() again while printing,
// they find this same object and don't build a second one.
TF_eDoc::Abastecimento& TF_eDoc::abastecimento() {
  if (!abastecimento_) {
    abastecimento_ = std::make_shared<Abastecimento>();
    rpt::Report& r = abastecimento_->ppRViagemAbastecimento.Design();
    r.beforePrint = [this](rpt::Report&) { ppRViagemAbastecimentoBeforePrint(); };
    // A layout without this band gets no handler, and the dividing line then stays as the layout
    // has it.
    if (rpt::Band* b = r.FindBand(QStringLiteral("ppDetailBand12")))
      b->beforePrint = [this](rpt::Band&, bool&) { ppDetailBand12BeforePrint(); };
  }
  return *abastecimento_;
}

TppReport& TF_eDoc::relatorioAbastecimento() { return abastecimento().ppRViagemAbastecimento; }
// The query stays owned by the struct, so callers must not delete it. A call here can be the first
// one, in which case it loads the report layout too.
TQuery* TF_eDoc::Q_CTE_Viagem_Abastecimento() { return abastecimento().Q_CTE_Viagem_Abastecimento.get(); }

// Copies the selected CT-e to list 5, runs the order query over that list, then either prints
// straight away or goes through the preview, depending on p_imprimir.
void TF_eDoc::previewAbastecimentoViagem(bool p_imprimir) {
  Abastecimento& a = abastecimento();
  try {
    // Emptied first so that the CT-e of an earlier print don't come along. The selection has its
    // own list under key 1, which selecionarCTe clears and fills, so the two lists don't overwrite
    // each other.
    LimpaClausulaIn(5);
    TQuery& selecao = *selecionarCTe();
    for (selecao.First(); !selecao.Eof(); selecao.Next())
      InsereClausulaIn(5, Variant(selecao.FieldByName(QStringLiteral("ID_CTE"))->AsFloat()));
  } catch (...) {
    // Whatever could be listed is printed.
  }
  TQuery& q = *a.Q_CTE_Viagem_Abastecimento;
  // Closed and opened again so that the rows come from the list just written and not from the
  // previous run.
  q.Close();
  q.Open();
  if (q.IsEmpty()) {
    // Nothing to print: an empty report would print a blank page.
    MessageDlg(QStringLiteral("Não foi Encontrado Dados para a Impressão!"), mtWarning, mbOK);
    return;
  }
  q.First();
  // The direct print leaves before the buttons are touched, so it has nothing to restore.
  if (p_imprimir) {
    edocimp::ImprimirSemDialogo(a.ppRViagemAbastecimento);
    return;
  }
  // The destructor switches the buttons back on however the method ends, also when the preview
  // throws. It is set up before they are switched off, so no exit can leave them disabled.
  struct Religa {
    TF_eDoc* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  habilitaBotoes(false, false);
  edocimp::ImprimirOuVisualizar(this, a.ppRViagemAbastecimento, true);
}

void TF_eDoc::ppRViagemAbastecimentoBeforePrint() {
  try {
    edocimp::CarregarLogotipo(abastecimento().ppRViagemAbastecimento.Design(), "ppImage1");
  } catch (...) {
    // A logo that cannot be read leaves the image empty.
  }
}

// PAG_PAR_IMPAR is the row number modulo 2, so three orders give 1, 0, 1: the line shows on the
// first and third and is hidden on the second. The flag is written both ways for each band, since
// the element keeps the value of the band before. The value is read from the query's current row,
// so the report has to be walking this same query.
void TF_eDoc::ppDetailBand12BeforePrint() {
  Abastecimento& a = abastecimento();
  if (rpt::Element* linha = a.ppRViagemAbastecimento.Design().FindElement(QStringLiteral("ppLinhaDivisoria")))
    linha->enabled = a.Q_CTE_Viagem_Abastecimento->FieldByName(QStringLiteral("PAG_PAR_IMPAR"))->AsInteger() == 1;
}
