#pragma once
// Statements of the document-server manager.
#include <QString>

#include "module/edoc_control/U_CancelamentoNota.h"
#include "module/edoc_control/U_eDocComum.h"
#include "platform/ui/Graphics.h"

#include <functional>
#include <initializer_list>
#include <utility>

class TComponent;
class TDatabase;
class TDataSet;
class TQuery;
class TTabSheet;
class Variant;
class TWinControl;
class TPanel;
class TLabel;
class TButton;
class TGroupBox;
class TF_eDoc;
class TDatabase;

namespace edocsql {

// The NF-e of a grid page; the ones that can still be sent come selected. %3: more columns.
inline const QString kDocumentosGrade = QStringLiteral(
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO,\n"
    "       N.SERIE, N.CHAVE_ACESSO, N.ID_ENTIDADE_DEST, N.NOME_DEST, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA,\n"
    "       N.VALOR_TOTAL, N.SITUACAO, SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       N.FORMA_EMISSAO, N.CODIGO_EMPRESA, N.SEQUENCIAL_ROMANEIO, N.ID_ORDEM_COMPRA_GADO,\n"
    "       (SELECT MAX(P.NUMERO_PEDIDO) FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P\n"
    "         WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO) NUMERO_PEDIDO%3\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE %1\n"
    " ORDER BY %2");

// What the romaneio page reads beside: the order and outgoing invoice, the re-delivery and the
// romaneio's count of re-deliveries, the weight.
inline const QString kColunasRomaneio = QStringLiteral(
    ",\n"
    "       (SELECT MAX(NS.SEQUENCIAL_PEDIDO) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)\n"
    "         SEQUENCIAL_PEDIDO,\n"
    "       (SELECT MAX(NS.SEQUENCIAL_NOTA_SAIDA) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)\n"
    "         SEQUENCIAL_NOTA_SAIDA,\n"
    "       DECODE(N.REENTREGA, 1, 'Sim', 'Não') REENTREGA,\n"
    "       (SELECT COUNT(*) FROM TAVRO_NFE.NOTA_FISCAL R\n"
    "         WHERE R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO AND R.REENTREGA = 1) QTDE_REENTREGA,\n"
    "       N.PESO_BRUTO");

// The observation text of a document and its kind, for the observations editor; the CT-e
// and MDF-e branches answer only when their key is given.
inline const QString kObservacoes = QStringLiteral(
    "SELECT 'ne' TIPO, NE.OBSERVACOES_ADICIONAIS OBSERVACOES\n"
    "  FROM TAVRO_MAT.NOTA_ENTRADA NE WHERE NE.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "UNION ALL\n"
    "SELECT 'ns' TIPO, NS.OBSERVACOES_CORPO OBSERVACOES\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "UNION ALL\n"
    "SELECT 'ct' TIPO, C.OBSERVACOES_GERAIS OBSERVACOES FROM TAVRO_FIS.CTE C WHERE C.ID_CTE = :ID_CTE\n"
    "UNION ALL\n"
    "SELECT 'mdf' TIPO, M.INFORMACAO_COMPLEMENTAR OBSERVACOES FROM TAVRO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE");

}  // namespace edocsql

// Statements run on "Data_Base" by the manager's routines.
namespace edocbd {
// The statement of the selected NF-e (`Q_NFeSelecionada`) over key 1 of the IN clauses, with
// what the cancellation dialog reads and its working columns.
const QString& SqlSelecaoNFe();
// One transaction for an operation's writes and the server's answer (the one both managers use).
using Transacao = edoccanc::Transacao;
// The cancellations' transaction is the manager's.
using TTransacaoCancelamento = Transacao;
// One document's e-mail through the server: one post per billing ("FA") address of the entity,
// each holding only its own fields; the first error ends this document's addresses in red.
struct TEmailDocumento {
  QString caminho;     // "nfe/email", "cte/email"
  QString assunto, texto;
  QString semEndereco;  // the red line when the entity has no address
  QString sufixo;       // after the server's answer: "! Nota: " + number + ...
  bool distintos = false;
};
void EnviarEmailDocumento(TF_eDoc& f, const QString& chave, double id_entidade, const TEmailDocumento& email);
// The document's XML saved as <pasta>/<the key's digits>.xml, an existing file replaced.
void GravarXMLDocumento(const QString& pasta, const QString& chave, const QString& xml, const QString& documento);
}  // namespace edocbd

// "Documentos" of the CT-e pages: the documents dialog of module/printing with this form's
// freight letter and refuelling.
void InstalaDocumentosCTe(TF_eDoc& f);

// The shared printing over this manager's form.
namespace edocimp {
// The paper forms of the selection, the selection marked again at the end.
void imprimirNotasFormulario(TF_eDoc& f, TQuery& selecao);
// The conference DACTE step of the CT-e preview, the buttons off while it is open.
std::function<void()> NovaDacteConferencia(TF_eDoc& f);
}  // namespace edocimp

