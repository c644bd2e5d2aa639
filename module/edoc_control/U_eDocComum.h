#pragma once
// What both NF-e managers share: the statements of the pages they build alike, the small reads
// and writes on "Data_Base" and the builders of their controls.
#include <QString>

#include <initializer_list>
#include <utility>

#include "platform/ui/Graphics.h"

class TComponent;
class TWinControl;
class TPanel;
class TLabel;
class TButton;
class TGroupBox;
class TMemo;
class TPageControl;
class TTabSheet;
class TDataSet;
class TQuery;
class Variant;

namespace edocsql {

// The NF-e page: for an installation outside country 5860 only the NF-e the view lets the
// user see.
inline const QString kFiltroNFe = QStringLiteral(
    "(NF.VISUALIZAR = 1 OR EXISTS (SELECT 1 FROM TAVRO.CONFIG_TAVRO C WHERE C.CODIGO_PAIS_EMPRESA = 5860))");

// The DFe page: the incoming invoice of that id, for the user's companies only.
inline const QString kNotasDestinadas = QStringLiteral(
    "SELECT NE.IMPORTADA, NE.ESPECIE, NE.CHAVE_ACESSO_NFE, NE.ID_NOTA_FISCAL, NE.SEQUENCIAL_NOTA_ENTRADA,\n"
    "       NE.NOTA_ENTRADA NUMERO_DOCUMENTO, NVL(NE.CODIGO_FORNECEDOR, NE.CODIGO_CLIENTE) CODIGO_PARCEIRO,\n"
    "       NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL) NOME_PARCEIRO, NE.DATA_EMISSAO, NE.DATA_ENTRADA, NE.VALOR_TOTAL,\n"
    "       DECODE(NE.SITUACAO, 'A', 'Aberta', 'F', 'Fechada', 'C', 'Cancelada', 'R', 'Denegada', 'D', 'Divergencias',\n"
    "              'V', 'Advertencias', 'O', 'Ag. Análise', 'L', 'Análisado', 'Desconhecida') SITUACAO_NOTA,\n"
    "       'Importação DFe' MODO, '-' PROTOCOLO, NE.USUARIO USUARIO_CRIACAO, NE.CODIGO_EMPRESA\n"
    "  FROM TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_MAT.FORNECEDOR F, TAVRO_FIN.CLIENTE C\n"
    " WHERE F.CODIGO_FORNECEDOR (+) = NE.CODIGO_FORNECEDOR\n"
    "   AND C.CODIGO_CLIENTE (+) = NE.CODIGO_CLIENTE\n"
    "   AND NE.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND NE.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS P)");

inline const QString kParametrosVendas = QStringLiteral(
    "SELECT CASE WHEN NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) = 1 AND P.LAYOUT_INTEGRACAO = 'R' THEN 1 ELSE 0 END\n"
    "         UTILIZA_MONITORAMENTO_VIAGEM,\n"
    "       P.IMPRIME_RECIBO_PGTO_ENTREGA, P.UTILIZA_NFE, P.INTEGRA_SAFE_TRACE, P.NAO_ENVIAR_TRANSP_OP_INTERMUN,\n"
    "       P.ID_DOCUMENTO_TERMO_COMPROMISSO,\n"
    "       E.TIPO_PESSOA\n"
    "  FROM TAVRO_VEN.PARAMETROS P, TAVRO_FIS.EMPRESA E\n"
    " WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");

}  // namespace edocsql

// Statements run on "Data_Base" by the managers' routines.
namespace edocbd {
using Parametros = std::initializer_list<std::pair<const char*, Variant>>;
// The first column of the first row, Null when the statement gives no row.
Variant Valor(const QString& sql, Parametros params);
void Executa(const QString& sql, Parametros params);
// Executa whose failure names the step (`erro`) before the database's own text.
void Escreve(const QString& erro, const QString& sql, Parametros params);
// A column of the current row as text; empty when the query is closed or empty.
QString Campo(const TDataSet* q, const char* nome);
bool Vazia(const TQuery* q);
// The page the user sees: its tab is shown and it is the active one.
bool PaginaMostrada(const TTabSheet* t);
}  // namespace edocbd

// Controls of the managers' forms, owned by `dono`. A panel aligned to a side takes `tamanho` as
// its width, any other as its height (0 keeps the default); a button's operation assigns its
// OnClick.
namespace edoctela {
// The caller the incoming-invoices browse names itself with (`fncSetIdentificador`).
inline const QString kIdentificadorNotasEntrada = QStringLiteral("Ex_F_Nota_Entrada_Novo");
TPanel* Painel(TComponent* dono, TWinControl* pai, const char* nome, TAlign a, int tamanho);
TLabel* Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int x, int y, int w);
TButton* Botao(TComponent* dono, TWinControl* pai, const char* nome, const QString& legenda, int x, int y, int w);
TGroupBox* Grupo(TComponent* dono, TWinControl* pai, const char* nome, const QString& legenda);
// The red, read-only memo on the communication-failure panel, and one page of the manager's tabs.
TMemo* MemoFalhaComunicacao(TComponent* dono, TWinControl* pai);
TTabSheet* Pagina(TComponent* dono, TPageControl* paginas, const char* nome, const QString& legenda);
// The communication-failure memo: a long text small and left-aligned, a short one large and bold.
void MensagemFalhaComunicacao(TMemo* m, const QString& texto);
}  // namespace edoctela
