// The freight letter and the refuelling orders of the trips of subcontracted CT-e, shared by
// the e-document managers.
#include "module/printing/U_CartaFrete.h"

#include <map>
#include <set>
#include <vector>

#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_Preview.h"
#include "module/printing/U_Printing_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Report.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

using edocbd::Campo;
using edocimp::NovaConsulta;

namespace cartafrete {

namespace {

// The CT-e's vehicles numbered in their order, the make or the equipment's description cut to 30.
#define VEICULOS_CTE                                                                                          \
  "(SELECT V.ID_CTE, V.CODIGO_EQUIPAMENTO, SUBSTR(NVL(V.MARCA, EQ.DESCRICAO), 1, 30) MARCA, V.PLACA,\n"         \
  "        NVL(V.MUNICIPIO_PLACA, '') || ' - ' || NVL(V.UF, EQ.UF_PLACA) CIDADE_UF,\n"                          \
  "        (SELECT COUNT(*) FROM TAVRO_FIS.CTE_VEICULO V2\n"                                          \
  "          WHERE V2.ID_CTE = V.ID_CTE AND V2.ID_CTE_VEICULO <= V.ID_CTE_VEICULO) ORDEM\n"                          \
  "   FROM TAVRO_FIS.CTE_VEICULO V, TAVRO_FRO.EQUIPAMENTO EQ\n"                                                \
  "  WHERE TO_CHAR(EQ.ID_EQUIPAMENTO) (+) = V.CODIGO_EQUIPAMENTO)"

// The letters of the CT-e under key 1 and under `chave` (6 first prints, 5 reprints); none for
// a subcontractor that is the company's own fleet (a carrier with a company's CNPJ).
QString SqlCartaFrete(int chave) {
  // %1 takes the chosen key, and the CT-e must be under key 1 as well. This class fills only keys
  // 5 and 6, so key 1 has to be loaded before the queries open. A series "1" with number "000123"
  // gives NUMERO_CARTA_FRETE "0000001000123". The outer joins keep a letter whose driver, payer or
  // subcontractor is not found, and each further driver of the CT-e repeats the letter's row.
  // ID_PAGADOR is the party that TOMADOR_PAPEL points to, 0 to 3, and ID_TOMADOR for anything
  // else.
  return QStringLiteral(
             "SELECT CF.SEQUENCIAL_CARTA_FRETE, C.ID_CTE, C.SERIE, C.NUMERO_DOCUMENTO, C.CHAVE_ACESSO, C.DATA_EMISSAO,\n"
             "       LPAD(TO_CHAR(TO_NUMBER(C.SERIE || C.NUMERO_DOCUMENTO)), 13, '0') NUMERO_CARTA_FRETE,\n"
             "       C.ID_CTE_VIAGEM, VP.REGISTRO_CIOT,\n"
             "       NVL(CF.TOTAL_SUBCONTRATACAO, 0) TOTAL_SUBCONTRATACAO, NVL(CF.CARTA_FRETE_SEGURO_VALOR, 0) VALOR_SEGURO,\n"
             "       NVL(CF.CARTA_FRETE_PEDAGIO_VALOR, 0) VALOR_PEDAGIO, NVL(CF.VALOR_INSS, 0) VALOR_INSS,\n"
             "       NVL(CF.VALOR_SEST_SENAT, 0) VALOR_SISTSENAT, NVL(CF.VALOR_IRRF, 0) VALOR_IRRF,\n"
             "       NVL(CF.OUTROS_DESCONTOS, 0) OUTROS_DESCONTOS, CF.VALOR_SUBCONTRATACAO VALOR_COMBINADO,\n"
             "       CF.QUANTIDADE_ENTREGUE, CF.PERCENTUAL_TOLERANCIA, CF.TIPO_TOLERANCIA,\n"
             "       (SELECT MIN(F.NOME) FROM TAVRO_RH.FUNCIONARIO F WHERE UPPER(F.USERNAME) = TRIM(USER)) FUNCINARIO,\n"
             "       E.ID_ENTIDADE EMITENTE_ID_ENTIDADE, E.NOME EMITENTE_RAZAO_SOCIAL, E.NOME_FANTASIA EMITENTE_FANTASIA,\n"
             "       E.CPF_CNPJ EMITENTE_CNPJ, E.INSCRICAO_ESTADUAL EMITENTE_INSCRICAO_ESTADUAL,\n"
             "       E.ENDERECO EMITENTE_LOGRADOURO, E.NUMERO EMITENTE_NUMERO, E.CEP EMITENTE_CEP, CE.DESCRICAO EMITENTE_CIDADE,\n"
             "       E.UF EMITENTE_UF,\n"
             "       E.ENDERECO || DECODE(E.NUMERO, NULL, NULL, ' - ' || E.NUMERO) EMITENTE_LOGRADOURO_COMPLETO,\n"
             "       E.CEP || ' - ' || CE.DESCRICAO || ' - ' || E.NUMERO EMITENTE_CEP_COMPLETO,\n"
             "       TM.NOME TOMADOR_NOME, TM.CPF_CNPJ TOMADOR_CNPJ, TM.INSCRICAO_ESTADUAL TOMADOR_IE,\n"
             "       TM.ENDERECO || DECODE(TM.NUMERO, NULL, NULL, ' - ' || TM.NUMERO) TOMADOR_LOGRADOURO_COMPLETO,\n"
             "       CT.DESCRICAO || ' - ' || TM.UF TOMADOR_CIDADE, TM.NOME_FANTASIA TOMADOR_FANTASIA,\n"
             "       TM.ENDERECO TOMADOR_LOGRADOURO, TM.NUMERO TOMADOR_NUMERO, TM.CEP TOMADOR_CEP, CT.DESCRICAO TOMADOR_MUNICIPIO,\n"
             "       TM.UF TOMADOR_UF,\n"
             "       MO.NOME MOTORISTA_NOME, MO.CPF MOTORISTA_CPF, MO.RG MOTORISTA_RG, MO.TELEFONE MOTORISTA_FONE,\n"
             "       MO.CIDADE MOTORISTA_CIDADE, MO.UF MOTORISTA_UF, MO.CNH MOTORISTA_CNH, MO.VALIDADE_CNH MOTORISTA_VALIDADE_CNH,\n"
             "       MO.PIS MOTORISTA_PIS,\n"
             "       S.ID_ENTIDADE SUBCONTRATADO_ID, S.NOME SUBCONTRATADO_NOME, S.ENDERECO SUBCONTRATADO_ENDERECO,\n"
             "       CS.DESCRICAO || ' - ' || S.UF SUBCONTRATADO_CIDADE, S.UF SUBCONTRATADO_UF, S.TELEFONE SUBCONTRATADO_FONE,\n"
             "       S.CPF_CNPJ SUBCONTRATADO_CPF_CNPJ, S.INSCRICAO_ESTADUAL SUBCONTRATADO_RG_IE,\n"
             "       NVL(CF.SUBCONTRATADO_ADIANTAMENTO, 0) SUBCONTRATADO_ADIANTAMENTO,\n"
             "       X.NOME || ' - ' || X.ENDERECO EXPEDIDOR, R.NOME || ' - ' || R.ENDERECO RECEBEDOR,\n"
             "       C.PRODUTO_PREDOMINANTE, C.VALOR_CARGA VALOR_TOTAL_CARGA,\n"
             "       (SELECT MIN(K.QUANTIDADE || ' ' || K.CODIGO_UNIDADE) FROM TAVRO_FIS.CTE_CARGA K WHERE K.ID_CTE = C.ID_CTE)\n"
             "         QUANTIDADE,\n"
             "       (SELECT LISTAGG(NVL(TO_CHAR(D.NUMERO_DOCUMENTO), SUBSTR(D.NFE_CHAVE_ACESSO, 26, 9)), ',')\n"
             "                 WITHIN GROUP (ORDER BY D.ID_CTE_DOCUMENTO)\n"
             "          FROM TAVRO_FIS.CTE_DOCUMENTO D WHERE D.ID_CTE = C.ID_CTE) NOTA_FISCAL,\n"
             "       C.VALOR_PRESTACAO_SERVICO_TOTAL,\n"
             "       (SELECT MIN(V.PLACA || ' - ' || V.UF) FROM TAVRO_FIS.CTE_VEICULO V WHERE V.ID_CTE = C.ID_CTE) PLACA_VEICULO,\n"
             "       (SELECT MIN(VX.CODIGO_EQUIPAMENTO) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 1) VEICULO1_CODIGO,\n"
             "       (SELECT MIN(VX.MARCA) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 1) VEICULO1_MARCA,\n"
             "       (SELECT MIN(VX.PLACA) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 1) VEICULO1_PLACA,\n"
             "       (SELECT MIN(VX.CIDADE_UF) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 1) VEICULO1_CIDADE_UF,\n"
             "       (SELECT MIN(VX.CODIGO_EQUIPAMENTO) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 2) VEICULO2_CODIGO,\n"
             "       (SELECT MIN(VX.MARCA) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 2) VEICULO2_MARCA,\n"
             "       (SELECT MIN(VX.PLACA) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 2) VEICULO2_PLACA,\n"
             "       (SELECT MIN(VX.CIDADE_UF) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 2) VEICULO2_CIDADE_UF,\n"
             "       (SELECT MIN(VX.CODIGO_EQUIPAMENTO) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 3) VEICULO3_CODIGO,\n"
             "       (SELECT MIN(VX.MARCA) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 3) VEICULO3_MARCA,\n"
             "       (SELECT MIN(VX.PLACA) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 3) VEICULO3_PLACA,\n"
             "       (SELECT MIN(VX.CIDADE_UF) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 3) VEICULO3_CIDADE_UF,\n"
             "       (SELECT MIN(VX.CODIGO_EQUIPAMENTO) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 4) VEICULO4_CODIGO,\n"
             "       (SELECT MIN(VX.MARCA) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 4) VEICULO4_MARCA,\n"
             "       (SELECT MIN(VX.PLACA) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 4) VEICULO4_PLACA,\n"
             "       (SELECT MIN(VX.CIDADE_UF) FROM " VEICULOS_CTE " VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ORDEM = 4) VEICULO4_CIDADE_UF,\n"
             "       NVL(CF.TOTAL_SUBCONTRATACAO, 0) - NVL(CF.VALOR_INSS, 0) - NVL(CF.VALOR_SEST_SENAT, 0)\n"
             "         - NVL(CF.SUBCONTRATADO_ADIANTAMENTO, 0) - NVL(CF.CARTA_FRETE_PEDAGIO_VALOR, 0) - NVL(CF.VALOR_IRRF, 0)\n"
             "         - NVL(CF.CARTA_FRETE_SEGURO_VALOR, 0) SALDO_RECEBER\n"
             "  FROM TAVRO_FIS.CTE_CARTA_FRETE CF, TAVRO_FIS.CTE_VIAGEM_PEDIDO VP, TAVRO_VEN.ENTIDADE E, TAVRO_FIN.CIDADE CE,\n"
             "       TAVRO_VEN.ENTIDADE TM, TAVRO_FIN.CIDADE CT, TAVRO_FIS.CTE_MOTORISTA MO, TAVRO_VEN.ENTIDADE S,\n"
             "       TAVRO_FIN.CIDADE CS, TAVRO_VEN.ENTIDADE X, TAVRO_VEN.ENTIDADE R,\n"
             "       (SELECT C.*, DECODE(C.TOMADOR_PAPEL, 0, C.ID_REMETENTE, 1, C.ID_EXPEDIDOR, 2, C.ID_RECEBEDOR,\n"
             "                           3, C.ID_DESTINATARIO, C.ID_TOMADOR) ID_PAGADOR\n"
             "          FROM TAVRO_FIS.CTE C\n"
             "         WHERE C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
             "           AND C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = %1)) C\n"
             " WHERE CF.ID_CTE = C.ID_CTE\n"
             "   AND VP.ID_CTE_VIAGEM_PEDIDO (+) = C.ID_CTE_VIAGEM_PEDIDO\n"
             "   AND E.ID_ENTIDADE (+) = C.ID_EMITENTE\n"
             "   AND CE.ID_CIDADE (+) = E.ID_CIDADE\n"
             "   AND TM.ID_ENTIDADE (+) = C.ID_PAGADOR\n"
             "   AND CT.ID_CIDADE (+) = TM.ID_CIDADE\n"
             "   AND MO.ID_CTE (+) = C.ID_CTE\n"
             "   AND S.ID_ENTIDADE (+) = CF.ID_SUBCONTRATADO\n"
             "   AND CS.ID_CIDADE (+) = S.ID_CIDADE\n"
             "   AND X.ID_ENTIDADE (+) = C.ID_EXPEDIDOR\n"
             "   AND R.ID_ENTIDADE (+) = C.ID_RECEBEDOR\n"
             "   AND NOT EXISTS (SELECT 1 FROM TAVRO_VEN.TRANSPORTADORA T, TAVRO_VEN.ENTIDADE TE, TAVRO_FIS.EMPRESA EM\n"
             "                    WHERE T.ID_ENTIDADE = CF.ID_SUBCONTRATADO AND TE.ID_ENTIDADE = T.ID_ENTIDADE\n"
             "                      AND TAVRO.SO_NUMERO(EM.CGC) = TAVRO.SO_NUMERO(TE.CPF_CNPJ))\n"
             " ORDER BY C.NUMERO_DOCUMENTO, CF.SEQUENCIAL_CARTA_FRETE")
      .arg(chave);
}

// The issue records of one letter. The parameter bears the name of the letter query's column but
// is compared with ID_CTE_CARTA_FRETE. registraEmissaoCartaFrete opens this mainly to have a
// dataset it can append to.
const QString kImpressaoCartaFrete = QStringLiteral(
    "SELECT E.ID_CTE_CARTA_FRETE_EMISSAO, E.ID_CTE_CARTA_FRETE, E.USUARIO, E.DATA\n"
    "  FROM TAVRO_FIS.CTE_CARTA_FRETE_EMISSAO E\n"
    " WHERE E.ID_CTE_CARTA_FRETE = :SEQUENCIAL_CARTA_FRETE");

// Money columns of SqlCartaFrete, by their aliases there. The AfterOpen handlers look each one up
// and pass over a name they do not find, so an alias renamed in the SQL loses its format without
// an error.
const QString kValores[] = {
    QStringLiteral("TOTAL_SUBCONTRATACAO"), QStringLiteral("VALOR_SEGURO"),     QStringLiteral("VALOR_PEDAGIO"),
    QStringLiteral("VALOR_INSS"),           QStringLiteral("VALOR_SISTSENAT"),  QStringLiteral("VALOR_IRRF"),
    QStringLiteral("OUTROS_DESCONTOS"),     QStringLiteral("VALOR_COMBINADO"),  QStringLiteral("SUBCONTRATADO_ADIANTAMENTO"),
    QStringLiteral("VALOR_TOTAL_CARGA"),    QStringLiteral("SALDO_RECEBER"),    QStringLiteral("VALOR_PRESTACAO_SERVICO_TOTAL")};

// The emitter block of each copy: shown or hidden together by the carrier's header rule.
const char* const kEmitente[] = {"ppLogoEmpresa",       "ppLogoEmpresa1",       "ppLogoEmpresa2",
                                 "DBEmitenteRazao1",    "DBEmitenteRazao2",     "DBEmitenteRazao3",
                                 "LblEmitenteCnpj1",    "LblEmitenteCnpj2",     "LblEmitenteCnpj3",
                                 "DBEmitenteCnpj1",     "DBEmitenteCnpj2",      "DBEmitenteCnpj3",
                                 "LblEmitenteIE1",      "LblEmitenteIE2",       "LblEmitenteIE3",
                                 "DBEmitenteIE1",       "DBEmitenteIE2",        "DBEmitenteIE3",
                                 "LblEmitenteEndereco1", "LblEmitenteEndereco2", "LblEmitenteEndereco3",
                                 "DBEmitenteEndereco1", "DBEmitenteEndereco2",  "DBEmitenteEndereco3",
                                 "LblEmitenteCep1",     "LblEmitenteCep2",      "LblEmitenteCep3",
                                 "DBEmitenteCep1",      "DBEmitenteCep2",       "DBEmitenteCep3",
                                 "LblAdiantamento",     "LblMotoristaVia",      "LblRodoviario"};

// One mark per copy of the letter. They are switched together by marcasSemValor: on for a reprint
// that is not registered, off for one that is.
const char* const kSemValor[] = {"pplblSemValor1", "pplblSemValor2", "pplblSemValor3"};

// The state registration as the issuer's state writes it; the digits as stored when the state's
// mask is not known here or the number has another length.
QString InscricaoEstadualFormatada(const QString& inscricao, const QString& uf) {
  // Each # takes one digit and any other character is copied as it stands. A state may have
  // several masks as long as their digit counts differ: BA has one for 8 digits and one for 9. The
  // map is built at the first call and kept.
  static const std::map<QString, std::vector<QString>> kMascaras = {
      {QStringLiteral("SP"), {QStringLiteral("###.###.###.###")}},
      {QStringLiteral("MS"), {QStringLiteral("##.###.###-#")}},
      {QStringLiteral("GO"), {QStringLiteral("##.###.###-#")}},
      {QStringLiteral("MG"), {QStringLiteral("###.###.###/####")}},
      {QStringLiteral("PR"), {QStringLiteral("########-##")}},
      {QStringLiteral("RS"), {QStringLiteral("###/#######")}},
      {QStringLiteral("SC"), {QStringLiteral("###.###.###")}},
      {QStringLiteral("RJ"), {QStringLiteral("##.###.##-#")}},
      {QStringLiteral("MT"), {QStringLiteral("##########-#")}},
      {QStringLiteral("BA"), {QStringLiteral("######-##"), QStringLiteral("#######-##")}},
  };
  // Only the digits are kept, so a number stored with punctuation is measured and laid out like a
  // bare one.
  QString digitos;
  for (const QChar c : inscricao)
    if (c.isDigit()) digitos += c;
  const auto m = kMascaras.find(uf.trimmed().toUpper());
  // For a state without a mask the text goes back exactly as stored, with its own punctuation, not
  // the stripped digits.
  if (m == kMascaras.end()) return inscricao;
  for (const QString& mascara : m->second) {
    // The mask must have as many places as there are digits. This picks between a state's masks
    // and also keeps the index below within the digits.
    if (mascara.count(u'#') != digitos.size()) continue;
    QString r;
    int i = 0;
    for (const QChar c : mascara) r += c == u'#' ? digitos[i++] : c;
    return r;
  }
  // No mask had the right length. A text such as "ISENTO" has no digits at all and comes back
  // unchanged.
  return inscricao;
}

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
    "       EM.UF EMITENTE_UF,\n"
    "       EM.ENDERECO || DECODE(EM.NUMERO, NULL, NULL, ', ' || EM.NUMERO) || DECODE(EM.BAIRRO, NULL, NULL, ', ' || EM.BAIRRO)\n"
    "         || ', ' || NVL(CE.DESCRICAO, EM.CIDADE) || ' - ' || EM.UF || '.' EMITENTE_ENDERECO_COMPLETO,\n"
    "       'Fone: ' || EM.TELEFONE EMITENTE_FONE_TEXTO,\n"
    "       CF.DESCRICAO || ' - ' || NVL(F.UF, CF.UF) FORNECEDOR_CIDADE_UF,\n"
    "       'Motorista: ' || MO.NOME MOTORISTA_TEXTO, 'CPF: ' || TAVRO.FORMATA_CNPJ(MO.CPF) MOTORISTA_CPF_TEXTO,\n"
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
    " WHERE A.ID_CTE_VIAGEM IN (SELECT " PRINTING_SQL_VIAGEM_DO_CTE " FROM TAVRO_FIS.CTE C, TAVRO_FIS.CATEGORIA_CTE K\n"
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


// The letters of the rows in their order, each once (a letter has a row per driver).
std::vector<double> Cartas(TQuery& q, const char* campo) {
  // Rows 10, 10, 12 give 10, 12. The set remembers what was seen and the vector keeps the order of
  // first appearance, so repeats need not be adjacent.
  std::vector<double> r;
  std::set<double> vistas;
  // The walk leaves the query at its end, so whoever prints from it afterwards has to call First
  // again.
  for (q.First(); !q.Eof(); q.Next()) {
    const double v = q.FieldByName(QString::fromLatin1(campo))->AsFloat();
    if (vistas.insert(v).second) r.push_back(v);
  }
  return r;
}

// The buttons on again however the operation ends.
struct ReligaCartaFrete {
  // Held by reference: the TGerenciador must outlive this guard. Both users pass their own g_
  // member to a local guard, which meets that.
  const TGerenciador& g;
  // Being a destructor, it runs on a normal end, on an early return and when Abort or a failed
  // query unwinds the method. The callback is optional, hence the test.
  ~ReligaCartaFrete() {
    if (g.habilitaBotoes) g.habilitaBotoes(true);
  }
};

}  // namespace

// ================================================================ the freight letter

struct TCartaFrete::Fontes {
  // One row source per query, so that the single report layout can be pointed at the first prints
  // or at the reprints without being loaded again.
  rpt::DataSetRowSource DS_CartaFrete, dsCartaFreteImpressa;
  Fontes(TQuery& primeiras, TQuery& reimpressas) : DS_CartaFrete(primeiras), dsCartaFreteImpressa(reimpressas) {}
};

// Members are built in the order the class declares them, whatever the order written here. fontes_
// dereferences both queries, so they must be declared before it.
TCartaFrete::TCartaFrete(TGerenciador Gerenciador)
    : Q_CartaFrete(NovaConsulta(SqlCartaFrete(6))),
      Q_CartaFreteImpressa(NovaConsulta(SqlCartaFrete(5))),
      qryImpressaocartaFrete(NovaConsulta(kImpressaoCartaFrete)),
      updImpressaoCartaFrete(std::make_unique<TUpdateSQL>()),
      ppCartaFrete(std::make_unique<TppReport>()),
      fontes_(std::make_unique<Fontes>(*Q_CartaFrete, *Q_CartaFreteImpressa)),
      g_(std::move(Gerenciador)) {
  Q_CartaFrete->SetName(QStringLiteral("Q_CartaFrete"));
  Q_CartaFreteImpressa->SetName(QStringLiteral("Q_CartaFreteImpressa"));
  qryImpressaocartaFrete->SetName(QStringLiteral("qryImpressaocartaFrete"));
  // With cached updates a Post stays in memory until ApplyUpdates sends it through the update
  // object below. The AfterPost handler does that.
  qryImpressaocartaFrete->SetCachedUpdates(true);
  updImpressaoCartaFrete->SetName(QStringLiteral("updImpressaoCartaFrete"));
  // The parameters are filled from the fields of the same names, so these names must match the
  // columns selected by kImpressaoCartaFrete.
  updImpressaoCartaFrete->InsertSQL().SetText(QStringLiteral(
      "INSERT INTO TAVRO_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, ID_CTE_CARTA_FRETE, USUARIO, DATA)\n"
      "VALUES (:ID_CTE_CARTA_FRETE_EMISSAO, :ID_CTE_CARTA_FRETE, :USUARIO, :DATA)"));
  // The OLD_ prefix asks for the key as it was read, before any edit. registraEmissaoCartaFrete
  // only appends, so it needs just the insert above.
  updImpressaoCartaFrete->ModifySQL().SetText(QStringLiteral(
      "UPDATE TAVRO_FIS.CTE_CARTA_FRETE_EMISSAO SET USUARIO = :USUARIO, DATA = :DATA\n"
      " WHERE ID_CTE_CARTA_FRETE_EMISSAO = :OLD_ID_CTE_CARTA_FRETE_EMISSAO"));
  updImpressaoCartaFrete->DeleteSQL().SetText(QStringLiteral(
      "DELETE FROM TAVRO_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE_EMISSAO = :OLD_ID_CTE_CARTA_FRETE_EMISSAO"));
  qryImpressaocartaFrete->SetUpdateObject(updImpressaoCartaFrete.get());
  // Runs inside Append, so user and server date are already in place when
  // registraEmissaoCartaFrete fills the two keys and posts.
  qryImpressaocartaFrete->AfterInsert = [](TDataSet* d) {
    d->FieldByName(QStringLiteral("USUARIO"))->SetAsString(UsuarioBanco());
    d->FieldByName(QStringLiteral("DATA"))->SetAsDateTime(DataServidor());
  };
  // Each record goes to the database as soon as it is posted. CommitUpdates then clears the cache;
  // without it the next letter's ApplyUpdates would still find this insert pending.
  qryImpressaocartaFrete->AfterPost = [](TDataSet* d) {
    auto* q = static_cast<TQuery*>(d);
    q->ApplyUpdates();
    q->CommitUpdates();
  };
  // The handler is set before any Open, because the fields it formats are looked up in the opened
  // query. It holds a plain pointer to the query that owns it, so the pointer cannot outlast its
  // target.
  for (TQuery* q : {Q_CartaFrete.get(), Q_CartaFreteImpressa.get()})
    q->AfterOpen = [q](TDataSet*) {
      for (const QString& c : kValores)
        if (TField* f = q->FindField(c)) f->SetDisplayFormat(QStringLiteral("#,0.00"));
    };
  // The layout comes first: the band and the elements looked up by name further on exist only once
  // it is loaded.
  edocimp::CarregarLayout(*ppCartaFrete, QStringLiteral("ppCartaFrete"));
  rpt::Report& r = ppCartaFrete->Design();
  // Each letter's texts follow its own CIOT; the logos are the company's, loaded at the first
  // print, all three together.
  if (rpt::Band* b = r.FindBand(QStringLiteral("ppDetailBand7")))
    b->beforePrint = [this](rpt::Band&, bool&) {
      // Reads the CIOT through atual_, so atual_ must already point to the query the report is
      // printing from when this band is reached.
      ppCartaFreteBeforePrint();
      for (const char* n : {"ppLogoEmpresa", "ppLogoEmpresa1", "ppLogoEmpresa2"})
        edocimp::CarregarLogotipo(ppCartaFrete->Design(), n);
    };
}

// Defined here and not in the class because the unique_ptr to Fontes can only be destroyed where
// Fontes is a complete type.
TCartaFrete::~TCartaFrete() = default;

namespace {
// Null when the layout has no element of that name. Mostrar and Escrever then do nothing, so a
// renamed layout element is skipped without an error.
rpt::Element* Elemento(TppReport& r, const char* nome) { return r.Design().FindElement(QString::fromLatin1(nome)); }
void Mostrar(TppReport& r, const char* nome, bool visivel) {
  if (rpt::Element* e = Elemento(r, nome)) e->enabled = visivel;
}
void Escrever(TppReport& r, const char* nome, const QString& t) {
  if (rpt::Element* e = Elemento(r, nome)) e->text = t;
}
}  // namespace

// The marks are a state of the shared layout and last until the next call. Each printing path
// therefore sets them itself before it prints.
void TCartaFrete::marcasSemValor(bool visiveis) {
  for (const char* n : kSemValor) Mostrar(*ppCartaFrete, n, visiveis);
}

// The permission is the mere presence of a row for the current database user; finding none reads
// as null and means no.
bool TCartaFrete::PermiteSegundaVia() {
  return !VarIsNull(
      edocbd::Valor(QStringLiteral("SELECT 1 FROM TAVRO_FIS.Parametros_Usuario_2via WHERE usuario = trim(user)"), {}));
}

// "0000001000123", read as a number, comes out as "1000123": no leading zeros, no decimals and no
// thousands separator.
QString TCartaFrete::NumeroSemZeros(double numero_carta_frete) { return FormatFloat(QStringLiteral("#0"), numero_carta_frete); }

// Sorts the selected CT-e into first prints (key 6) and reprints (key 5), opens both queries, then
// handles the first prints at once and leaves the reprints to reimprimeCartaFrete. True sends the
// letters to the printer, false shows them on screen.
void TCartaFrete::imprimeCartaFrete(bool p_imprimir) {
  // The lists keep what an earlier run put there, and the refuelling orders use key 5 too, so both
  // are emptied before being filled.
  LimpaClausulaIn(5);
  LimpaClausulaIn(6);
  // Set up before the buttons go off, so that every way out from here on turns them on again.
  ReligaCartaFrete religa{g_};
  if (g_.habilitaBotoes) g_.habilitaBotoes(false);
  // Unlike habilitaBotoes, this callback is not optional: it must be set and must return a
  // dataset.
  TQuery& selecao = *g_.selecionarCTe();
  if (selecao.IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"), mtWarning, mbOK);
    // Abort ends the method by a silent exception. The guard still restores the buttons, and the
    // queries are not reopened.
    Abort();
  }
  // Starts from the first row wherever the cursor was, and leaves the selection at its end.
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    // A CT-e in contingency prints whatever its state.
    if (Campo(&selecao, "SITUACAO") != QLatin1String("A") &&
        selecao.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
      // Only FORMA_EMISSAO 1 with a state other than "A" gets here. The CT-e is reported and left
      // out of both lists, while the rest of the selection goes on.
      MessageDlg(QStringLiteral("O CT-e ") + Campo(&selecao, "NUMERO_DOCUMENTO") +
                     QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."),
                 mtWarning, mbOK);
      continue;
    }
    // IMPRESSA 1 goes to key 5 and anything else to key 6, so a CT-e is in one list only and its
    // letters come out of one query only.
    InsereClausulaIn(selecao.FieldByName(QStringLiteral("IMPRESSA"))->AsInteger() == 1 ? 5 : 6,
                     Variant(selecao.FieldByName(QStringLiteral("ID_CTE"))->AsInteger()));
  }
  // Opening a query that is already open would keep the old rows, so each is closed first to read
  // the new lists. Both stay open afterwards, since geraNotaEntradaCartaFrete works from their
  // rows.
  Q_CartaFreteImpressa->Close();
  Q_CartaFreteImpressa->Open();
  Q_CartaFrete->Close();
  Q_CartaFrete->Open();
  // May be empty although CT-e were listed, for instance when every subcontractor is the company's
  // own fleet or no letter exists.
  if (!Q_CartaFrete->IsEmpty()) {
    // One issue record per letter, written before any output and for a preview as well as for a
    // print.
    for (double carta : Cartas(*Q_CartaFrete, "SEQUENCIAL_CARTA_FRETE")) registraEmissaoCartaFrete(carta);
    // A first print is an original: no marks an earlier draft reprint left on.
    marcasSemValor(false);
    // The band handler reads its texts from atual_, so it has to change together with the report's
    // row source.
    atual_ = Q_CartaFrete.get();
    // Passes the report's present source name back and changes only the rows behind it.
    ppCartaFrete->Design().SetSource(ppCartaFrete->Design().source, &fontes_->DS_CartaFrete);
    // Cartas left the query at its end.
    Q_CartaFrete->First();
    // The last argument asks for a preview, the opposite of p_imprimir.
    edocimp::ImprimirOuVisualizar(g_.dono, *ppCartaFrete, !p_imprimir);
  }
  // A mixed selection gives two separate outputs: the first prints above, then the reprints under
  // their own rules.
  if (!Q_CartaFreteImpressa->IsEmpty()) reimprimeCartaFrete(p_imprimir);
}

// Decides what kind of copy a reprint is. Without the second-copy permission it is marked as
// having no value and no question is asked. With it the user chooses between a marked draft and a
// full reprint, and only the full one is registered.
void TCartaFrete::reimprimeCartaFrete(bool p_imprimir) {
  TQuery& q = *Q_CartaFreteImpressa;
  if (!PermiteSegundaVia()) {
    // Such users always reprint a copy without value, unregistered.
    marcasSemValor(true);
    imprimeSegundaViaCartaFrete(p_imprimir);
    return;
  }
  QStringList numeros;
  // The number derives from the CT-e's series and number, so two letters of one CT-e share it and
  // show once in the question. The registration below goes by SEQUENCIAL_CARTA_FRETE and still
  // counts both.
  for (double numero : Cartas(q, "NUMERO_CARTA_FRETE")) numeros << NumeroSemZeros(numero);
  // The form lives on the stack and owns the controls created below, which are freed with it; they
  // must not be deleted separately.
  TForm pergunta(g_.dono);
  pergunta.SetName(QStringLiteral("F_ReimpressaoCartaFrete"));
  pergunta.SetCaption(QStringLiteral("Reimpressão de Carta frete"));
  pergunta.SetBounds(0, 0, 420, 150);
  auto* texto = new TLabel(&pergunta);
  texto->SetName(QStringLiteral("lblMensagem"));
  texto->SetParent(&pergunta);
  texto->SetWordWrap(true);
  texto->SetBounds(8, 12, 400, 60);
  texto->SetCaption(QStringLiteral("Carta Frete  Nº [") + numeros.join(QStringLiteral(", ")) +
                    QStringLiteral("] já impressa.\rDeseja reimprimir?"));
  auto* rascunho = new TCheckBox(&pergunta);
  rascunho->SetName(QStringLiteral("chkModoRascunho"));
  rascunho->SetParent(&pergunta);
  rascunho->SetCaption(QStringLiteral("Modo Rascunho."));
  rascunho->SetBounds(8, 100, 300, 20);
  // Draft is the default, so answering yes without touching the box gives a marked, unregistered
  // copy.
  rascunho->SetChecked(true);
  auto* sim = new TButton(&pergunta);
  sim->SetName(QStringLiteral("btnSim"));
  sim->SetParent(&pergunta);
  sim->SetCaption(QStringLiteral("&Sim"));
  sim->SetBounds(250, 70, 75, 25);
  // A button's modal result closes the form, and ShowModal returns it.
  sim->SetModalResult(mrYes);
  auto* nao = new TButton(&pergunta);
  nao->SetName(QStringLiteral("btnNao"));
  nao->SetParent(&pergunta);
  nao->SetCaption(QStringLiteral("&Não"));
  nao->SetBounds(332, 70, 75, 25);
  nao->SetModalResult(mrNo);
  // Closing the window counts as a no. Nothing has been marked, registered or printed by then.
  if (pergunta.ShowModal() != mrYes) return;
  if (rascunho->Checked()) {
    marcasSemValor(true);
  } else {
    // The marks may still be on from an earlier draft, and a full reprint must not carry them.
    marcasSemValor(false);
    for (double carta : Cartas(q, "SEQUENCIAL_CARTA_FRETE")) registraEmissaoCartaFrete(carta);
  }
  imprimeSegundaViaCartaFrete(p_imprimir);
}

// Expects the reprint query to be open and the marks already set by the caller. It registers
// nothing itself.
void TCartaFrete::imprimeSegundaViaCartaFrete(bool p_imprimir) {
  atual_ = Q_CartaFreteImpressa.get();
  ppCartaFrete->Design().SetSource(ppCartaFrete->Design().source, &fontes_->dsCartaFreteImpressa);
  Q_CartaFreteImpressa->First();
  edocimp::ImprimirOuVisualizar(g_.dono, *ppCartaFrete, !p_imprimir);
}

void TCartaFrete::registraEmissaoCartaFrete(double sequencial_carta_frete) {
  TQuery& q = *qryImpressaocartaFrete;
  // Opened once, with the first letter's number, and left open. Later letters are appended to the
  // same rows, which is harmless because each record gets its own letter number below.
  if (!q.Active()) {
    q.ParamByName(QStringLiteral("SEQUENCIAL_CARTA_FRETE")).SetAsFloat(sequencial_carta_frete);
    q.Open();
  }
  // Append fires AfterInsert, which fills user and date.
  q.Append();
  // The key is drawn from the sequence before the Post, as the insert statement passes it
  // explicitly.
  q.FieldByName(QStringLiteral("ID_CTE_CARTA_FRETE_EMISSAO"))
      ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIS.SQ_CTE_CARTA_FRETE_EMISSAO")));
  q.FieldByName(QStringLiteral("ID_CTE_CARTA_FRETE"))->SetAsFloat(sequencial_carta_frete);
  // Post fires AfterPost, which writes the record to the database at once.
  q.Post();
}

// Dresses the layout for the letter about to print. All letters share the same elements, so
// everything a previous letter may have changed is set again here.
void TCartaFrete::ppCartaFreteBeforePrint() {
  TppReport& r = *ppCartaFrete;
  // Without a current query the letter is treated as one without CIOT; a number of blanks only
  // counts as none too.
  const QString ciot = atual_ ? Campo(atual_, "REGISTRO_CIOT").trimmed() : QString();
  const QString atencao = QStringLiteral("A T E N Ç Ã O");
  // Each letter starts from the layout as designed; the header rule may take parts off.
  for (const char* n : kEmitente) Mostrar(r, n, true);
  // exibeCabecalhoCartaFrete may have hidden the title for the letter before.
  Mostrar(r, "pplblcontrato", true);
  // Both branches write the same five elements, so no wording of the previous letter can remain.
  if (!ciot.isEmpty()) {
    const QString linhas = atencao + QStringLiteral("\r\nNÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS\r\nREGISTRO NO CIOT: ") + ciot;
    for (const char* m : {"ppMemo3", "ppMemo1", "ppMemo2"}) Escrever(r, m, linhas);
    Escrever(r, "pplblcontrato", QStringLiteral("CONTRATO DE TRANSPORTES"));
    Escrever(r, "ppLabel278", QStringLiteral("RODOVIÁRIO DE BENS"));
  } else {
    Escrever(r, "ppMemo3", atencao + QStringLiteral("\r\nVALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS\r\nEM ATÉ 10 DIAS DA EMISSÃO"));
    Escrever(r, "ppMemo1",
             atencao + QStringLiteral("\r\nNO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,\r\nPLACA E DADOS DO MOTORISTA"));
    Escrever(r, "ppMemo2", atencao + QStringLiteral("\r\nNÃO VALE PARA RECEBIMENTO DE FRETE"));
    Escrever(r, "pplblcontrato", QStringLiteral("CARTA FRETE"));
    // Cleared on purpose: a letter with CIOT before this one leaves "RODOVIÁRIO DE BENS" here.
    Escrever(r, "ppLabel278", QString());
  }
  // Has to come last, because it hides parts that were switched on above.
  verificaCabecalhoCartaFrete();
}

void TCartaFrete::verificaCabecalhoCartaFrete() {
  if (!atual_) return;
  // The emitter's entity id is looked up as the carrier's number. The query runs for each letter,
  // since the emitter may change from one to the next.
  const bool retirar =
      !VarIsNull(edocbd::Valor(QStringLiteral("SELECT 1 FROM TAVRO_VEN.PARAMETROS P\n"
                                              " WHERE P.SEQUENCIAL_TRANSPORTADORA = :TRANSPORTADORA\n"
                                              "   AND P.RETIRAR_CABECALHO_CARTA_FRETE = 1"),
                               {{"TRANSPORTADORA", atual_->FieldByName(QStringLiteral("EMITENTE_ID_ENTIDADE"))->Value()}}));
  if (retirar) exibeCabecalhoCartaFrete();
}

// Called only when the carrier wants the header removed. A letter with CIOT keeps its emitter
// block and loses just the title; one without CIOT loses both.
void TCartaFrete::exibeCabecalhoCartaFrete() {
  const bool ciot = atual_ && !Campo(atual_, "REGISTRO_CIOT").trimmed().isEmpty();
  for (const char* n : kEmitente) Mostrar(*ppCartaFrete, n, ciot);
  Mostrar(*ppCartaFrete, "pplblcontrato", false);
}

// Works on the rows left by the last imprimeCartaFrete, so it belongs after it. A query that is
// not open is passed over.
void TCartaFrete::geraNotaEntradaCartaFrete() {
  const QString bloco = QStringLiteral("BEGIN\n  TAVRO_FIS.PKG_CTE.gerar_nota_entrada_carta_frete(:id_cte);\nEND;");
  // Each call uses a query of its own, closed and freed on return, so the two being walked are not
  // disturbed.
  auto gerar = [&](const Variant& id_cte) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(bloco);
    q.ParamByName(QStringLiteral("id_cte")).SetValue(id_cte);
    q.ExecSQL();
  };
  // A letter of several drivers has a row each: its invoice is asked for once.
  std::set<double> feitas;
  // The set of CT-e already done is shared by both loops. The procedure takes a CT-e and not a
  // letter, so a CT-e with two letters is asked for once.
  TQuery& primeiras = *Q_CartaFrete;
  if (primeiras.Active())
    for (primeiras.First(); !primeiras.Eof(); primeiras.Next())
      if (feitas.insert(primeiras.FieldByName(QStringLiteral("ID_CTE"))->AsFloat()).second)
        gerar(primeiras.FieldByName(QStringLiteral("ID_CTE"))->Value());
  TQuery& reimpressas = *Q_CartaFreteImpressa;
  // A reprint asks for an invoice only if its letter has none. The invoice test comes before the
  // insert: if letter 10 of a CT-e has an invoice and letter 11 has not, row 10 leaves the CT-e
  // unmarked and row 11 still generates.
  if (reimpressas.Active())
    for (reimpressas.First(); !reimpressas.Eof(); reimpressas.Next())
      if (VarIsNull(BuscaValorCampo(QStringLiteral("tavro_mat.nota_entrada"), QStringLiteral("sequencial_nota_entrada"),
                                    QStringLiteral("sequencial_carta_frete"), QString(),
                                    reimpressas.FieldByName(QStringLiteral("SEQUENCIAL_CARTA_FRETE"))->Value())) &&
          feitas.insert(reimpressas.FieldByName(QStringLiteral("ID_CTE"))->AsFloat()).second)
        gerar(reimpressas.FieldByName(QStringLiteral("ID_CTE"))->Value());
}

// ================================================================ the refuelling orders

struct TAbastecimentoViagem::Fonte {
  rpt::DataSetRowSource fonte;
  explicit Fonte(TQuery& q) : fonte(q) {}
};

// Unlike the letters there is one query and one row source, so the report is tied to them here for
// good. The query itself is opened at each preview.
TAbastecimentoViagem::TAbastecimentoViagem(TGerenciador Gerenciador)
    : Q_CTE_Viagem_Abastecimento(NovaConsulta(kViagemAbastecimento)),
      ppRViagemAbastecimento(std::make_unique<TppReport>()),
      fonte_(std::make_unique<Fonte>(*Q_CTE_Viagem_Abastecimento)),
      g_(std::move(Gerenciador)) {
  Q_CTE_Viagem_Abastecimento->SetName(QStringLiteral("Q_CTE_Viagem_Abastecimento"));
  // "CNPJ: " + CNPJ + " Insc. Estadual: " + the registration formatted for the issuer's state.
  Q_CTE_Viagem_Abastecimento->AddCalcField(QStringLiteral("EMITENTE_DOCUMENTOS"), ftString, 120);
  Q_CTE_Viagem_Abastecimento->OnCalcFields = [](TDataSet* q) {
    q->FieldByName(QStringLiteral("EMITENTE_DOCUMENTOS"))
        ->SetAsString(QStringLiteral("CNPJ: ") + q->FieldByName(QStringLiteral("EMITENTE_CNPJ"))->AsString() +
                      QStringLiteral(" Insc. Estadual: ") +
                      InscricaoEstadualFormatada(q->FieldByName(QStringLiteral("EMITENTE_IE"))->AsString(),
                                                 q->FieldByName(QStringLiteral("EMITENTE_UF"))->AsString()));
  };
  // Loaded before the source and the handlers are attached, as the band is looked up in the loaded
  // layout.
  edocimp::CarregarLayout(*ppRViagemAbastecimento, QStringLiteral("ppRViagemAbastecimento"));
  rpt::Report& r = ppRViagemAbastecimento->Design();
  r.SetSource(r.source, &fonte_->fonte);
  r.beforePrint = [this](rpt::Report&) { ppRViagemAbastecimentoBeforePrint(); };
  if (rpt::Band* b = r.FindBand(QStringLiteral("ppDetailBand12")))
    b->beforePrint = [this](rpt::Band&, bool&) { ppDetailBand12BeforePrint(); };
}

TAbastecimentoViagem::~TAbastecimentoViagem() = default;

// Lists the selected CT-e under key 5 and prints the open orders of their trips. Neither the
// CT-e's state nor IMPRESSA is looked at here.
void TAbastecimentoViagem::previewAbastecimentoViagem(bool p_imprimir) {
  try {
    // Replaces whatever a letter reprint left under the same key.
    LimpaClausulaIn(5);
    TQuery& selecao = *g_.selecionarCTe();
    for (selecao.First(); !selecao.Eof(); selecao.Next())
      InsereClausulaIn(5, Variant(selecao.FieldByName(QStringLiteral("ID_CTE"))->AsFloat()));
  } catch (...) {
    // Whatever could be listed is printed.
  }
  TQuery& q = *Q_CTE_Viagem_Abastecimento;
  // The query must be read again after the list has changed; an open one would keep the previous
  // rows.
  q.Close();
  q.Open();
  if (q.IsEmpty()) {
    // Nothing to print: an empty report would print a blank page.
    MessageDlg(QStringLiteral("Não foi Encontrado Dados para a Impressão!"), mtWarning, mbOK);
    return;
  }
  q.First();
  // Direct printing returns before the guard exists, so the buttons are switched off only around
  // the preview.
  if (p_imprimir) {
    edocimp::ImprimirSemDialogo(*ppRViagemAbastecimento);
    return;
  }
  ReligaCartaFrete religa{g_};
  if (g_.habilitaBotoes) g_.habilitaBotoes(false);
  edocimp::ImprimirOuVisualizar(g_.dono, *ppRViagemAbastecimento, true);
}

void TAbastecimentoViagem::ppRViagemAbastecimentoBeforePrint() {
  try {
    edocimp::CarregarLogotipo(ppRViagemAbastecimento->Design(), "ppImage1");
  } catch (...) {
    // A logo that cannot be read leaves the image empty.
  }
}

void TAbastecimentoViagem::ppDetailBand12BeforePrint() {
  // The rows are numbered in the same order they are sorted: orders 1, 2, 3 carry 1, 0, 1, so the
  // line shows after the first and the third and is hidden for the second. It is set for every row
  // because the element is shared.
  if (rpt::Element* linha = ppRViagemAbastecimento->Design().FindElement(QStringLiteral("ppLinhaDivisoria")))
    linha->enabled = Q_CTE_Viagem_Abastecimento->FieldByName(QStringLiteral("PAG_PAR_IMPAR"))->AsInteger() == 1;
}

}  // namespace cartafrete

// The SQL fragments are this file's own.
#undef VEICULOS_CTE
