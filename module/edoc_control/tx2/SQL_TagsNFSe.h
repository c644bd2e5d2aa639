/*
 * Holds the queries as ready constants; the shared parts are macros because QStringLiteral needs
 * literals that the compiler can join, and they are undefined at the end so they do not leak into
 * including files. Both RPS queries use the same source tables and differ in the closing city
 * test, so a given note gets a row from one of them at most. Service totals are grouped per
 * outgoing invoice before the join, which keeps several items from multiplying the RPS row. The
 * print text enters those queries as :DADOS_IMPRESSAO and therefore has to be read before them.
 */
#pragma once
// The Oracle SQL of the NFS-e's RPS: the header of the standard layout and of Birigui's, the
// receivable titles, Birigui's service items and the print data. Each tag query ends with its
// key column, which writes no line; column names are the TX2 field names.
#include <QString>

namespace edoc::sqlnfse {

// The service items of the outgoing invoice summed for the header: federal taxes of the
// items, the largest description, unit value, ISS rate and nature of operation.
#define NFSE_TOTAIS_SERVICOS                                                                                \
  "(SELECT I.SEQUENCIAL_NOTA_SAIDA,\n"                                                                      \
  "        ROUND(SUM(NVL(I.BASE_PIS, 0) * NVL(I.ALIQUOTA_PIS, 0) / 100), 2) PIS,\n"                        \
  "        ROUND(SUM(NVL(I.BASE_COFINS, 0) * NVL(I.ALIQUOTA_COFINS, 0) / 100), 2) COFINS,\n"               \
  "        ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_CSLL, 0) / 100), 2) CSLL,\n"                   \
  "        ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_IR, 0) / 100), 2) IR,\n"                       \
  "        ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_INSS, 0) / 100), 2) INSS,\n"                   \
  "        SUM(I.QUANTIDADE) QUANTIDADE, MAX(I.DESCRICAO) DESCRICAO, MAX(I.VALOR_UNITARIO) VALOR_UNITARIO,\n" \
  "        MAX(I.ALIQUOTA_ISSQN_NFE) ALIQUOTA_ISS, MAX(I.CODIGO_NATUREZA_OPERACAO) NATUREZA\n"            \
  "   FROM TAVRO_MAT.ITEM_SAIDA_SERVICO I\n"                                                                \
  "  GROUP BY I.SEQUENCIAL_NOTA_SAIDA) T"

// The NF-e row, its outgoing invoice, the company with its city through its CEP, the
// parameters and the recipient; %1 the city test.
#define NFSE_ORIGEM                                                                                          \
  "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA S, TAVRO_FIS.EMPRESA E, TAVRO_NFE.PARAMETROS P,\n"   \
  "       TAVRO_FIN.CEP CP, TAVRO_FIN.CIDADE CE, TAVRO_VEN.ENTIDADE D, TAVRO_FIN.CIDADE CD,\n"              \
  "       " NFSE_TOTAIS_SERVICOS "\n"                                                                         \
  " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"                                                              \
  "   AND S.ID_NOTA_FISCAL (+) = N.ID_NOTA_FISCAL\n"                                                         \
  "   AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"                                                             \
  "   AND P.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"                                                         \
  "   AND CP.CEP (+) = E.CEP\n"                                                                              \
  "   AND CE.CODIGO (+) = CP.CODIGO_CIDADE\n"                                                                \
  "   AND D.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"                                                          \
  "   AND CD.ID_CIDADE (+) = D.ID_CIDADE\n"                                                                  \
  "   AND T.SEQUENCIAL_NOTA_SAIDA (+) = S.SEQUENCIAL_NOTA_SAIDA\n"

#define NFSE_VALOR(x) "TO_CHAR(" x ", 'FM999999999990.00')"

// Q_TagsNFSe: the RPS of a company outside Birigui. TipoTributacao: 1 exempt, 2 immune, 3 not
// levied in the municipality, 4 not taxable, 5 withheld, 6 taxable within the municipality,
// 7 taxable outside it.
inline const QString kTagsNFSe = QStringLiteral(
    "SELECT TO_CHAR(N.NUMERO_DOCUMENTO) \"NumeroRps\", N.SERIE \"SerieRps\",\n"
    "       TO_CHAR(N.DATA_EMISSAO, 'YYYY-MM-DD') \"DataEmissao\", '6' \"TipoTributacao\",\n"
    "       TO_CHAR(CE.CODIGO_IBGE) \"CodigoCidadePrestacao\", NVL(N.NOME_DEST, D.NOME) \"RazaoSocialTomador\",\n"
    "       D.ENDERECO \"EnderecoTomador\", D.NUMERO \"NumeroTomador\", CD.DESCRICAO \"DescricaoCidadeTomador\",\n"
    "       TO_CHAR(CD.CODIGO_IBGE) \"CodigoCidadeTomador\", D.UF \"UfTomador\", 'Brasil' \"PaisTomador\",\n"
    "       TAVRO.SO_NUMERO(D.TELEFONE) \"TelefoneTomador\", TAVRO.SO_NUMERO(D.CEP) \"CepTomador\",\n"
    "       D.BAIRRO \"BairroTomador\", TAVRO.SO_NUMERO(NVL(N.CNPJ_CPF_DEST, D.CPF_CNPJ)) \"CpfCnpjTomador\",\n"
    "       TAVRO.SO_NUMERO(D.INSCRICAO_ESTADUAL) \"InscricaoEstadualTomador\",\n"
    "       DECODE(P.IDENTIFICACAO_AMBIENTE_NFE, 2, '555555', E.INSCRICAO_MUNICIPAL) \"InscricaoMunicipalPrestador\",\n"
    "       E.RAZAO_SOCIAL \"razaoSocialPrestador\", S.CODIGO_ATIVIDADE_SERVICO \"CodigoTributacaoMunicipio\",\n"
    "       D.INSCRICAO_MUNICIPAL \"InscricaoMunicipalTomador\",\n"
    "       " NFSE_VALOR("NVL(T.PIS, 0)") " \"ValorPis\", " NFSE_VALOR("NVL(T.COFINS, 0)") " \"ValorCofins\",\n"
    "       " NFSE_VALOR("NVL(T.CSLL, 0)") " \"ValorCsll\", " NFSE_VALOR("NVL(T.IR, 0)") " \"ValorIr\",\n"
    "       " NFSE_VALOR("NVL(T.INSS, 0)") " \"ValorInss\",\n"
    "       REPLACE(TO_CHAR(T.QUANTIDADE), ',', '.') \"QuantidadeServicos\", T.DESCRICAO \"DiscriminacaoServico\",\n"
    "       " NFSE_VALOR("T.VALOR_UNITARIO") " \"ValorUnitarioServico\",\n"
    "       REPLACE(TO_CHAR(T.ALIQUOTA_ISS), ',', '.') \"AliquotaISS\", '2' \"IssRetido\",\n"
    "       TO_CHAR(N.ID_NOTA_FISCAL) \"idIntegracao\",\n"
    "       :DADOS_IMPRESSAO || '|Observacao=' || S.OBSERVACOES_CORPO \"dadosimpressao\",\n"
    "       N.ID_NOTA_FISCAL\n" NFSE_ORIGEM "   AND UPPER(E.CIDADE) <> 'BIRIGUI'");

// Q_TagsNFSeBirigui: the RPS of a company in Birigui; the carrier and deduction columns are
// always empty.
inline const QString kTagsNFSeBirigui = QStringLiteral(
    "SELECT TO_CHAR(N.NUMERO_DOCUMENTO) \"Numerort\", N.SERIE \"codigoseriert\",\n"
    "       TO_CHAR(N.DATA_EMISSAO, 'DD/MM/YYYY') \"DataEmissaoRT\", '0' \"NumeroNfd\", N.SERIE \"CodSerieDocumento\",\n"
    "       TO_CHAR(T.NATUREZA) \"CodNaturezaOperacao\", TO_CHAR(CE.CODIGO_IBGE) \"CodigoCidade\",\n"
    "       DECODE(P.IDENTIFICACAO_AMBIENTE_NFE, 2, '555555', E.INSCRICAO_MUNICIPAL) \"InscricaoMunicipalEmissor\",\n"
    "       TO_CHAR(N.DATA_EMISSAO, 'DD/MM/YYYY') \"DataEmissao\", NVL(N.NOME_DEST, D.NOME) \"RazaoTomador\",\n"
    "       NVL(N.NOME_DEST, D.NOME) \"NomeFantasiaTomador\",\n"
    "       D.ENDERECO \"EnderecoTomador\", D.NUMERO \"NumeroEnderecoTomador\", CD.DESCRICAO \"CidadeTomador\",\n"
    "       D.UF \"EstadoTomador\", 'Brasil' \"PaisTomador\", TAVRO.SO_NUMERO(D.TELEFONE) \"FoneTomador\",\n"
    "       TAVRO.SO_NUMERO(D.TELEFONE) \"FaxTomador\", TAVRO.SO_NUMERO(D.CEP) \"CepTomador\", D.BAIRRO \"BairroTomador\",\n"
    "       E.EMAIL_FINANCEIRO \"EmailTomador\", D.TIPO_ENTIDADE \"tppessoa\",\n"
    "       TAVRO.SO_NUMERO(NVL(N.CNPJ_CPF_DEST, D.CPF_CNPJ)) \"CpfCnpjTomador\",\n"
    "       TAVRO.SO_NUMERO(D.INSCRICAO_ESTADUAL) \"InscricaoEstadualTomador\",\n"
    "       D.INSCRICAO_MUNICIPAL \"InscricaoMunicipalTomador\", S.OBSERVACOES_CORPO \"Observacao\",\n"
    "       " NFSE_VALOR("NVL(T.PIS, 0)") " \"Pis\", " NFSE_VALOR("NVL(T.COFINS, 0)") " \"Cofins\",\n"
    "       " NFSE_VALOR("NVL(T.CSLL, 0)") " \"Csll\", " NFSE_VALOR("NVL(T.IR, 0)") " \"Irrf\",\n"
    "       " NFSE_VALOR("NVL(T.INSS, 0)") " \"Inss\",\n"
    "       CAST(NULL AS VARCHAR2(100)) \"RazaoTransportadora\", CAST(NULL AS VARCHAR2(18)) \"CpfCnpjTransportadora\",\n"
    "       CAST(NULL AS VARCHAR2(100)) \"EnderecoTransportadora\", CAST(NULL AS VARCHAR2(100)) \"DescDeducoesConstrucao\",\n"
    "       '0' \"TotalDeducoesConstrucao\", 'True' \"TributadoNoMunicipio\", :DADOS_IMPRESSAO \"DADOSIMPRESSAO\",\n"
    "       TO_CHAR(N.ID_NOTA_FISCAL) \"idIntegracao\",\n"
    "       N.ID_NOTA_FISCAL\n" NFSE_ORIGEM "   AND UPPER(E.CIDADE) = 'BIRIGUI'");

// The receivable titles of the NFS-e's outgoing invoice, with their count.
#define NFSE_TITULOS                                                                                         \
  "  FROM TAVRO_MAT.NOTA_SAIDA S, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"   \
  " WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"                                                              \
  "   AND R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA\n"                                               \
  "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"

// COUNT(*) OVER () counts the whole result without grouping it, so each title's row repeats the
// total: three titles give three rows with CONT 3, and no titles give no row rather than a count
// of 0. The ORDER BY names T.DATA_VENCIMENTO with its alias to sort by the real date; the
// formatted column of the same name would sort as text and put day 05 of March before day 10 of
// January.
inline const QString kFaturaNFSe = QStringLiteral(
    "SELECT T.NUMERO_TITULO, TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY') DATA_VENCIMENTO,\n"
    "       " NFSE_VALOR("T.VALOR") " VALOR, COUNT(*) OVER () CONT\n" NFSE_TITULOS
    " ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO");

// Q_ItensNFSeBirigui, by the item's sequence.
inline const QString kItensNFSeBirigui = QStringLiteral(
    "SELECT REPLACE(TO_CHAR(I.QUANTIDADE), ',', '.') \"Quantidade\", I.DESCRICAO \"Descricao\",\n"
    "       S.CODIGO_ATIVIDADE_SERVICO \"Codatividade\", " NFSE_VALOR("I.VALOR_UNITARIO") " \"ValorUnitario\",\n"
    "       REPLACE(TO_CHAR(I.ALIQUOTA_ISSQN_NFE), ',', '.') \"Aliquota\", 'False' \"ImpostoRetido\"\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA S, TAVRO_MAT.ITEM_SAIDA_SERVICO I\n"
    " WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND I.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA\n"
    " ORDER BY I.SEQUENCIA, I.SEQUENCIAL_ITEM_SAIDA_SERVICO");

// Q_DadosImpressaoNFSe: the titles for the printed RPS; no row (a null text) without titles.
inline const QString kDadosImpressaoNFSe = QStringLiteral(
    "SELECT 'NumeroFatura=' || MAX(T.NUMERO_TITULO) || '|ValorTotalLiquido=' || " NFSE_VALOR("SUM(T.VALOR)") " ||\n"
    "       '|DataVencimentoFatura=' || DECODE(COUNT(*), 1, TO_CHAR(MAX(T.DATA_VENCIMENTO), 'DD/MM/YYYY'), 'Parcelado') ||\n"
    "       '|PrestacaoServ=xxxxx' || '|ValorExtenso=' || TAVRO.EXTENSO(SUM(T.VALOR)) ||\n"
    "       '|EndCobranca=' || MAX(NVL(CL.ENDERECO_COBRANCA, D.ENDERECO)) DADOSIMPRESSAO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA S, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R,\n"
    "       TAVRO_FIN.TITULO_RECEBER T, TAVRO_VEN.ENTIDADE D,\n"
    "       (SELECT C.ID_ENTIDADE, MAX(C.ENDERECO_COBRANCA) ENDERECO_COBRANCA FROM TAVRO_FIN.CLIENTE C\n"
    "         GROUP BY C.ID_ENTIDADE) CL\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND D.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
    "   AND CL.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
    " GROUP BY N.ID_NOTA_FISCAL");

// The e-mail addresses of kind "FA" of the NFS-e's recipient (Q_email).
inline const QString kEmailNFSe = QStringLiteral(
    "SELECT DISTINCT E.EMAIL FROM TAVRO_VEN.ENTIDADE_EMAIL E\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE AND E.TIPO_MAIL = 'FA'\n"
    " ORDER BY E.EMAIL");

#undef NFSE_TITULOS
#undef NFSE_VALOR
#undef NFSE_ORIGEM
#undef NFSE_TOTAIS_SERVICOS

}  // namespace edoc::sqlnfse
