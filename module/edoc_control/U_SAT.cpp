/*
 * Turns a coupon's database rows into tx2 text, posts it to the point of sale's SAT service over
 * HTTP and reads the delimited answers back into the coupon's state. A TSAT constructor creates
 * the shared form F_SAT, which holds the queries and the HTTP client, then loads and checks the
 * settings; the destructor deletes that form. Sending builds the text, posts it, stores it, reads
 * the answer, consults the coupon again for its final data and prints it. The time limits must be
 * set before a TSAT is built, because the form hands them to its client on creation.
 */
#include "module/edoc_control/U_SAT.h"

#include <QDate>
#include <QTime>
#include <QUrl>

#include <string>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_CupomEdoc.h"
#include "module/edoc_control/U_ReplaceCaracteres.h"
#include "module/edoc_control/U_eDocArquivo.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

// Created by a TSAT constructor that finds it null, and deleted by the TSAT destructor or by a
// constructor that fails. All TSAT objects use this one form, so their lifetimes must not overlap.
TF_SAT* F_SAT = nullptr;

// ------------------------------------------------------------------------------ answers

namespace sat {
std::chrono::milliseconds TempoConexao();
std::chrono::milliseconds TempoTotal();

namespace {

const QString kSemDelimitador = QStringLiteral(
    "O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está diferente do Delimitador "
    "configurado no NeverStop, por favor verifique.");

// The text up to the next delimiter, taken off the answer with the delimiter; the whole rest
// when no delimiter is left.
QString Proximo(QString& resto, const QString& d) {
  // With "|" as delimiter, "a|b|c" gives "a" and leaves "b|c", then gives "b", then "c", and from
  // there on empty text. An answer with too few fields therefore yields empty fields, not an
  // error.
  const qsizetype p = resto.indexOf(d);
  if (p < 0) {
    const QString tudo = resto;
    resto.clear();
    return tudo;
  }
  const QString campo = resto.left(p);
  resto.remove(0, p + d.size());
  return campo;
}

// The empty test is needed because every text contains the empty one: the check would pass, and
// Proximo would then find a match at position 0 each time and never consume anything.
void ExigirDelimitador(const QString& resposta, const QString& d) {
  if (d.isEmpty() || !resposta.contains(d)) throw Exception(kSemDelimitador);
}

// Hyphens are dropped first, so yyyy-mm-dd and yyyymmdd are both read. The result is dd/mm/yyyy,
// the order that the TO_DATE mask in AtualizarSituacaoCupom expects. Blank text gives an empty
// result; a date that does not exist raises.
QString LerData(const QString& texto) {
  QString digitos = texto.trimmed();
  digitos.remove(u'-');
  if (digitos.isEmpty()) return {};
  const QDate d = QDate::fromString(digitos, QStringLiteral("yyyyMMdd"));
  if (!d.isValid()) throw Exception(QStringLiteral("A data de emissão informada pelo SAT é inválida: ") + texto.trimmed());
  return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Tries the form with colons, then the bare digits: "093005" becomes "09:30:05". Blank gives
// empty, anything else raises.
QString LerHora(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return {};
  QTime h = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
  if (!h.isValid()) h = QTime::fromString(t, QStringLiteral("HHmmss"));
  if (!h.isValid()) throw Exception(QStringLiteral("A hora de emissão informada pelo SAT é inválida: ") + t);
  return h.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

// Order of the fields: protocol, key, status, description. The description is whatever remains, so
// delimiters inside it survive: "1|K|06000|ok|x" gives the description "ok|x".
TRespostaSAT LerRetornoEnvioSAT(const QString& resposta, const QString& delimitador) {
  ExigirDelimitador(resposta, delimitador);
  TRespostaSAT r;
  QString resto = resposta;
  r.protocolo = Proximo(resto, delimitador);
  r.chave = Proximo(resto, delimitador);
  r.stat = Proximo(resto, delimitador);
  r.descricao = resto;
  return r;
}

// A cancellation answer carries no key, so the status is the second field here. Read with
// LerRetornoEnvioSAT, the status would land in chave.
TRespostaSAT LerRetornoCancelamentoSAT(const QString& resposta, const QString& delimitador) {
  ExigirDelimitador(resposta, delimitador);
  TRespostaSAT r;
  QString resto = resposta;
  r.protocolo = Proximo(resto, delimitador);
  r.stat = Proximo(resto, delimitador);
  r.descricao = resto;
  return r;
}

// Reads ten fields by position; the calls whose result is dropped skip the second, fourth, eighth
// and ninth and must stay for the later ones to line up. Text after the tenth field is ignored. A
// bad date or time raises before the caller has taken over any value.
TRespostaSAT LerRetornoConsultaSAT(const QString& resposta, const QString& delimitador) {
  ExigirDelimitador(resposta, delimitador);
  TRespostaSAT r;
  QString resto = resposta;
  r.chave = Proximo(resto, delimitador);
  Proximo(resto, delimitador);
  r.stat = Proximo(resto, delimitador);
  Proximo(resto, delimitador);
  r.dataEmissao = LerData(Proximo(resto, delimitador));
  r.horaEmissao = LerHora(Proximo(resto, delimitador));
  r.numeroCupom = Proximo(resto, delimitador);
  Proximo(resto, delimitador);
  Proximo(resto, delimitador);
  r.descricao = Proximo(resto, delimitador);
  return r;
}

// Looks for the word in any letter case and anywhere in the answer. Up to two leading fields are
// cut so that the message remains: "EXCEPTION|EErro|Falha" raises " Falha". An empty answer
// passes, so callers test for that themselves.
void VerificarExcecaoSAT(const QString& resposta, const QString& delimitador) {
  if (!resposta.toUpper().contains(QLatin1String("EXCEPTION"))) return;
  QString resto = resposta;
  // Only the fields there are: an answer without delimiters stays whole.
  for (int i = 0; i < 2 && !delimitador.isEmpty(); ++i) {
    const qsizetype p = resto.indexOf(delimitador);
    if (p >= 0) resto.remove(0, p + delimitador.size());
  }
  throw Exception(u' ' + resto);
}

namespace {
// Shared by the whole process and zero until DefinirTempoLimite is called.
std::chrono::milliseconds tempoConexao{0}, tempoTotal{0};
}

// TF_SAT reads these once, in its constructor, so new limits reach the next form and not one that
// already exists.
void DefinirTempoLimite(std::chrono::milliseconds conexao, std::chrono::milliseconds total) {
  tempoConexao = conexao;
  tempoTotal = total;
}

std::chrono::milliseconds TempoConexao() { return tempoConexao; }
std::chrono::milliseconds TempoTotal() { return tempoTotal; }

// Without a date the result is empty even if the time is known; without a time it is the date
// alone.
QString DataHoraEmissao(const TRespostaSAT& r) {
  if (r.dataEmissao.isEmpty()) return {};
  return r.horaEmissao.isEmpty() ? r.dataEmissao : r.dataEmissao + u' ' + r.horaEmissao;
}

}  // namespace sat

// ------------------------------------------------------------------------------ queries

namespace {

// Amounts formatted by the database with the decimals given.
std::string v(const std::string& x, int casas) {
  return "TAVRO_PDV.FORMAT_VALOR_NFCE(" + x + ", " + std::to_string(casas) + ")";
}
// There is no ELSE, so a false condition gives NULL, and GerarTags writes no tag for a NULL
// column. This is how optional tags are left out.
std::string quando(const std::string& cond, const std::string& x) { return "CASE WHEN " + cond + " THEN " + x + " END"; }
// The list goes into the statement as SQL text, quotes included, so it takes constants such as
// kCst and not input.
std::string em(const std::string& coluna, const char* lista) { return coluna + " IN (" + lista + ")"; }

// The rural property's address when the coupon has one, else the customer's; the city and state
// of its CEP when the CEP is known.
std::string endereco(const char* coluna) {
  // The coupon's property id alone decides. A column that is null in the property does not fall
  // back to the customer's.
  return std::string("CASE WHEN C.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.") + coluna + " ELSE D." + coluna + " END";
}
// An unknown CEP finds no row and gives NULL, which the NVL in kMunicipio and kUF relies on.
// ROWNUM = 1 keeps the subquery to a single row; Oracle raises an error when a subquery used as a
// value returns more.
std::string daCidadeDoCep(const char* coluna) {
  return "(SELECT CI." + std::string(coluna) +
         " FROM TAVRO_FIN.CEP X, TAVRO_FIN.CIDADE CI WHERE CI.ID_CIDADE = X.CODIGO_CIDADE\n"
         "    AND TAVRO_PDV.SO_NUMERO(X.CEP) = TAVRO_PDV.SO_NUMERO(" + endereco("CEP") + ") AND ROWNUM = 1)";
}
// The city found through the CEP wins over the one typed in the address. The expression uses the
// aliases C, D and PR, so a query that includes it must define them, as those with kJuncoesSAT do.
const std::string kMunicipio = "INITCAP(TRIM(NVL(" + daCidadeDoCep("DESCRICAO") + ", " + endereco("MUNICIPIO") + ")))";
const std::string kUF = "NVL(" + daCidadeDoCep("UF") + ", " + endereco("UF") + ")";
// The outer joins keep the coupon's row when it has no customer or no rural property. The text
// begins with AND, so it must follow an existing WHERE condition.
const std::string kJuncoesSAT =
    "   AND D.CODIGO_CLIENTE (+) = C.CODIGO_CLIENTE\n"
    "   AND PR.ID_PROPRIEDADE_RURAL (+) = C.ID_PROPRIEDADE_RURAL\n";

// The parameter tables are outer joined so that a coupon whose company has no parameters still
// returns a row, and the TSAT constructor can then name the missing setting. INFORMADO_CLIENTE is
// 0 only for the all-zero CPF; a null CPF falls into the ELSE and counts as 1.
QString SqlPdvCupom() {
  return QString::fromStdString(
      "SELECT PV.SEQUENCIAL_PDV, PV.NFCE_IMPRESSORA, PV.SAT_SERIE, PV.SAT_PORTA, PV.SAT_IP, PV.SAT_VERSAO, PV.SAT_SIGN_AC,\n"
      "       PV.FORMA_IMPRESSAO, C.NUMERO_CUPOM, C.CHAVE_ACESSO, C.SITUACAO, C.CRIACAO_USER, C.TIPO_EMISSAO_NFCE,\n"
      "       P.SAT_DELIMITADOR, P.CNPJ_SOFTWARE_HOUSE, P.SAT_CNPJ, P.SAT_GRUPO, P.SAT_USUARIO, P.SAT_SENHA,\n"
      // The client's settings under the names it reads.
      "       PV.SAT_IP SAT_HOST, P.SAT_DELIMITADOR EDOC_DELIMITADOR, P.SAT_CNPJ CNPJ,\n"
      "       PE.SAT_ID_MODELO_DOCUMENTO,\n"
      "       CASE WHEN C.CPF = '00000000000' THEN 0 ELSE 1 END INFORMADO_CLIENTE,\n"
      "       " + endereco("LOGRADOURO") + " CLI_END, " + endereco("BAIRRO") + " CLI_BAIRRO,\n"
      "       " + kMunicipio + " CLI_MUNI,\n"
      "       " + kUF + " CLI_UF\n"
      "  FROM TAVRO_PDV.CUPOM C, TAVRO_PDV.PDV PV, TAVRO_PDV.PARAMETROS P, TAVRO_PDV.PARAMETRO_EMPRESA PE,\n"
      "       TAVRO_PDV.CLIENTE D, TAVRO_PDV.PROPRIEDADE_RURAL PR\n"
      " WHERE C.ID_CUPOM = :ID_CUPOM\n"
      "   AND PV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
      "   AND P.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
      "   AND PE.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n" +
      kJuncoesSAT);
}

// Needs no coupon: the settings come from the point of sale and its company. The SAT_HOST,
// EDOC_DELIMITADOR and CNPJ aliases repeat those of SqlPdvCupom because ConfigurarCliente receives
// either query.
const QString kParametroPdv = QStringLiteral(
    "SELECT PV.SAT_PORTA, PV.SAT_IP, PV.SEQUENCIAL_PDV, PV.NFCE_IMPRESSORA, PV.SAT_SERIE, PV.FORMA_IMPRESSAO,\n"
    "       P.SAT_DELIMITADOR, P.SAT_CNPJ, P.SAT_GRUPO, P.SAT_USUARIO, P.SAT_SENHA,\n"
    "       PV.SAT_IP SAT_HOST, P.SAT_DELIMITADOR EDOC_DELIMITADOR, P.SAT_CNPJ CNPJ\n"
    "  FROM TAVRO_PDV.PDV PV, TAVRO_PDV.PARAMETROS P\n"
    " WHERE PV.SEQUENCIAL_PDV = :SEQUENCIAL_PDV AND P.CODIGO_EMPRESA (+) = PV.CODIGO_EMPRESA");

// The quoted column aliases are the tag names themselves: GerarTags writes them as they stand, in
// SELECT order, up to FIM. Renaming or moving a column changes the text sent.
QString SqlTagsSAT() {
  // As the NFC-e of the same company: homologation only when the company set it.
  const std::string homologacao = "P.IDENTIFICACAO_AMBIENTE_NFCE = 2";
  const std::string anonimo = "C.CPF = '00000000000'";
  // NVL matters for a customer without a state: NULL <> 'EX' is not true in SQL, and the
  // customer's document would be left out.
  const std::string naoEstrangeiro = "NVL(D.UF, ' ') <> 'EX'";
  // An anonymous coupon gets NULL, so its address tags disappear instead of going out empty. A
  // null CPF does not count as anonymous.
  auto end = [&](const std::string& x) { return "CASE WHEN " + anonimo + " THEN NULL ELSE " + x + " END"; };
  // The rural property's CNPJ wins when there is one. Otherwise the length of C.CPF decides: 14
  // characters fill CNPJ_E02 and leave CPF_E03 out, while 11 give an empty "CNPJ_E02=" and fill
  // CPF_E03. The difference lies in the fallback value, ' ' for the first and NULL for the second.
  return QString::fromStdString(
      "SELECT TRIM(PV.SAT_VERSAO) \"versaoDadosEnt_A03\",\n"
      "       CASE WHEN " + homologacao + " THEN '22222222222222' ELSE P.CNPJ_SOFTWARE_HOUSE END \"CNPJ_B11\",\n"
      "       TRIM(PV.SAT_SIGN_AC) \"signAC_B12\",\n"
      "       LPAD(TO_CHAR(C.SEQUENCIAL_PDV), 3, '0') \"numeroCaixa_B14\",\n"
      "       CASE WHEN " + homologacao + " THEN '11111111111111' ELSE LPAD(TAVRO_PDV.SO_NUMERO(E.CGC), 14, '0') END \"CNPJ_C02\",\n"
      "       CASE WHEN " + homologacao + " THEN '111111111111' ELSE NVL(TAVRO_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL), ' ') END \"IE_C12\",\n"
      "       ' ' \"IM_C13\", ' ' \"cRegTribISSQN_C15\", 'N' \"indRatISSQN_C16\",\n"
      "       CASE WHEN PR.CNPJ IS NULL THEN\n"
      "              CASE WHEN LENGTH(C.CPF) = 14 AND C.CPF <> '00000000000' AND " + naoEstrangeiro + " THEN C.CPF ELSE ' ' END\n"
      "            WHEN C.CPF IS NOT NULL THEN TAVRO_PDV.SO_NUMERO(PR.CNPJ) END \"CNPJ_E02\",\n"
      "       CASE WHEN PR.CNPJ IS NULL AND LENGTH(C.CPF) < 14 AND C.CPF <> '00000000000' AND " + naoEstrangeiro +
      " THEN C.CPF END \"CPF_E03\",\n"
      "       D.NOME \"XNOME_E04\",\n"
      "       " + end(endereco("LOGRADOURO")) + " \"xLgr_G02\",\n"
      "       " + end("NVL(" + endereco("NUMERO") + ", 'S/N')") + " \"nro_G03\",\n"
      "       " + end(endereco("BAIRRO")) + " \"xBairro_G05\",\n"
      "       " + end(kMunicipio) + " \"xMun_G06\",\n"
      "       " + end(kUF) + " \"UF_G07\",\n"
      "       " + v("CASE WHEN NVL(C.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN C.VALOR_APROXIMADO_TRIBUTOS ELSE C.VALOR_TOTAL_TRIBUTOS END", 2) +
      " \"vCFeLei12741_W22\",\n"
      "       'FIM' FIM, C.ID_CUPOM\n"
      "  FROM TAVRO_PDV.CUPOM C, TAVRO_FIS.EMPRESA E, TAVRO_PDV.PARAMETROS P, TAVRO_PDV.PDV PV,\n"
      "       TAVRO_PDV.CLIENTE D, TAVRO_PDV.PROPRIEDADE_RURAL PR\n"
      " WHERE C.ID_CUPOM = :P_ID_CUPOM\n"
      "   AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
      "   AND P.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
      "   AND PV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n" +
      kJuncoesSAT);
}

// The CST lists of the item's ICMS tags.
const char* const kOrigem =
    "'000','010','020','030','040','041','050','051','060','070','090','100','101','102','110','120','130','140','141',"
    "'150','151','160','170','190','200','201','202','210','220','230','240','241','250','251','260','270','290','500',"
    "'900'";
// kCst and kCsosn share no code and together make up kOrigem, so an item gets either CST_N07 or
// CSOSN_N10. A code added to one of them belongs in kOrigem too, or the item goes out without
// Orig_N06.
const char* const kCst =
    "'000','010','020','030','040','041','050','051','060','070','090','100','110','120','130','140','141','150','151',"
    "'160','170','190','200','210','220','230','240','241','250','251','260','270','290'";
// Codes whose items carry the ICMS rate. Of those in kCsosn only '900' is here, so the others send
// no pICMS_N08.
const char* const kAliquota =
    "'000','010','020','051','070','090','100','110','120','151','170','190','200','210','220','251','270','290','900'";
const char* const kCsosn = "'101','102','201','202','500','900'";

QString SqlTagsSatItem() {
  // True for '01', '02' and every code outside the list, such as '49' or '99'. So '99' sends base
  // and rate, '03' sends the quantity tags instead, and '06' sends only its code. A null code
  // makes the test unknown and drops both tags.
  const std::string pisBase = "(I.CST_PIS IN ('01', '02') OR I.CST_PIS NOT IN ('01', '02', '03', '04', '06', '07', '08', '09'))";
  const std::string cofinsBase =
      "(I.CST_COFINS IN ('01', '02') OR I.CST_COFINS NOT IN ('01', '02', '03', '04', '06', '07', '08', '09'))";
  // nItem_H02 counts from 1 in the same order as the final ORDER BY, so gaps in SEQUENCIAL_INS do
  // not show. CST '010' goes out as "10", while '102' stays whole under CSOSN_N10. An NCM of '99'
  // is exempt from the padding, which would make it '00000099'. The PIS and COFINS rates are
  // divided by 100: 1.65 is sent as 0.0165.
  return QString::fromStdString(
      "SELECT ROW_NUMBER() OVER (ORDER BY I.SEQUENCIAL_INS) \"nItem_H02\",\n"
      "       I.CODIGO_PRODUTO \"cProd_I02\", NULL \"cEAN_I03\", I.DESCRICAO \"xProd_I04\",\n"
      "       CASE WHEN I.NCM = '99' THEN I.NCM ELSE LPAD(REPLACE(I.NCM, '.', ''), 8, '0') END \"NCM_I05\",\n"
      "       LPAD(REPLACE(I.CEST, '.', ''), 7, '0') \"CEST_I05C\",\n"
      "       TO_CHAR(I.CODIGO_NATUREZA) \"CFOP_I06\", I.UNIDADE \"uCom_I07\",\n"
      "       " + v("I.QUANTIDADE", 4) + " \"qCom_I08\", " + v("I.VALOR_UNITARIO", 2) + " \"vUnCom_I09\",\n"
      "       'A' \"indRegra_I11\",\n"
      "       " + quando("NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_DESCONTO_VENDA, 0) <> 0",
                       v("NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_DESCONTO_VENDA, 0)", 2)) + " \"vDesc_I12\",\n"
      "       " + quando("NVL(I.VALOR_OUTROS, 0) + NVL(I.VALOR_OUTROS_VENDA, 0) <> 0",
                       v("NVL(I.VALOR_OUTROS, 0) + NVL(I.VALOR_OUTROS_VENDA, 0)", 2)) + " \"vOutro_I13\",\n"
      "       " + v("CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN I.VALOR_APROXIMADO_TRIBUTOS ELSE I.VALOR_TRIBUTOS END", 2) +
      " \"VITEM12741_M02\",\n"
      "       " + quando(em("I.CST_ICMS", kOrigem), "DECODE(I.ORIGEM, 9, '0', TO_CHAR(I.ORIGEM))") + " \"Orig_N06\",\n"
      "       " + quando(em("I.CST_ICMS", kCst), "SUBSTR(I.CST_ICMS, 2, 2)") + " \"CST_N07\",\n"
      "       " + quando(em("I.CST_ICMS", kAliquota), v("I.ALIQUOTA_ICMS", 2)) + " \"pICMS_N08\",\n"
      // The whole code: the Simples Nacional's CSOSN has three digits.
      "       " + quando(em("I.CST_ICMS", kCsosn), "I.CST_ICMS") + " \"CSOSN_N10\",\n"
      "       I.CST_PIS \"CST_Q07\",\n"
      "       " + quando(pisBase, v("I.BASE_PIS", 2)) + " \"vBC_Q08\",\n"
      "       " + quando(pisBase, v("I.ALIQUOTA_PIS / 100", 4)) + " \"pPIS_Q09\",\n"
      "       " + quando("I.CST_PIS = '03'", "TO_CHAR(I.QUANTIDADE)") + " \"qBCProd_Q11\",\n"
      "       " + quando("I.CST_PIS = '03'", v("I.VALOR_PIS", 2)) + " \"vAliqProd_Q12\",\n"
      "       I.CST_COFINS \"CST_S07\",\n"
      "       " + quando(cofinsBase, v("I.BASE_COFINS", 2)) + " \"vBC_S08\",\n"
      "       " + quando(cofinsBase, v("I.ALIQUOTA_COFINS / 100", 4)) + " \"pCOFINS_S09\",\n"
      "       " + quando("I.CST_COFINS = '03'", v("I.QUANTIDADE", 2)) + " \"qBCProd_S11\",\n"
      "       " + quando("I.CST_COFINS = '03'", v("I.VALOR_COFINS", 2)) + " \"vAliqProd_S12\",\n"
      "       NULL \"vDeducISSQN_U02\", NULL \"vAliq_U04\", NULL \"cMunFG_U06\", NULL \"cListServ_U07\",\n"
      "       NULL \"cServTribMun_U08\", NULL \"cNatOp_U09\", NULL \"indIncFisc_U10\", NULL \"infAdProd_V01\",\n"
      "       'FIM' FIM, I.ID_CUPOM\n"
      "  FROM TAVRO_PDV.CUPOM_ITEM I\n"
      " WHERE I.ID_CUPOM = :P_ID_CUPOM\n"
      " ORDER BY I.SEQUENCIAL_INS");
}

// Terminal card payments first (a completed operation, none cancelled), then the manual ones,
// then cash with the coupon's change.
const QString kTagsRecebCupom = QStringLiteral(
    "SELECT G.CODIGO \"cMP_WA03\", TAVRO_PDV.FORMAT_VALOR_NFCE(G.VALOR, 2) \"vMP_WA04\", NULL \"cAdmC_WA05\",\n"
    "       'FIM' FIM, G.ID_CUPOM\n"
    "  FROM (SELECT F.CODIGO_FORMA_PGTO_SEFAZ CODIGO, R.ID_CUPOM, R.ID_CUPOM_RECEBIMENTO,\n"
    "               CASE WHEN NVL(R.ORIGEM, 'M') = 'M' AND F.CODIGO_FORMA_PGTO_SEFAZ = '01'\n"
    "                    THEN R.VALOR + NVL(C.VALOR_TROCO, 0) ELSE R.VALOR END VALOR,\n"
    "               CASE WHEN R.ORIGEM = 'T' AND F.CODIGO_FORMA_PGTO_SEFAZ <> '01'\n"
    "                     AND EXISTS (SELECT 1 FROM TAVRO_PDV.TEF_OPERACAO T\n"
    "                                  WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO = 'CRT')\n"
    "                     AND NOT EXISTS (SELECT 1 FROM TAVRO_PDV.TEF_OPERACAO T\n"
    "                                      WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO = 'CNC') THEN 1\n"
    "                    WHEN NVL(R.ORIGEM, 'M') = 'M' AND F.CODIGO_FORMA_PGTO_SEFAZ <> '01' THEN 2\n"
    "                    WHEN NVL(R.ORIGEM, 'M') = 'M' THEN 3 END GRUPO\n"
    "          FROM TAVRO_PDV.CUPOM_RECEBIMENTO R, TAVRO_PDV.FORMA_PAGAMENTO F, TAVRO_PDV.CUPOM C\n"
    "         WHERE R.ID_CUPOM = :P_ID_CUPOM\n"
    "           AND F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO\n"
    "           AND C.ID_CUPOM = R.ID_CUPOM) G\n"
    " WHERE G.GRUPO IS NOT NULL\n"
    " ORDER BY G.GRUPO, G.ID_CUPOM_RECEBIMENTO");

// Each name is set once, even where the statement uses it several times, as :SITUACAO is. Callers
// write their own COMMIT into the statement.
void ExecutaSAT(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  TQuery q;
  q.SetDatabaseName(kConexaoPontoVenda);
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q.ExecSQL();
}

// No row, no field and a blank value all come back as empty text, so one isEmpty test covers every
// way a setting can be missing.
QString CampoSAT(TDataSet& q, const char* nome) {
  if (q.IsEmpty()) return {};
  TField* f = q.FieldByName(QString::fromLatin1(nome));
  return f ? f->AsString().trimmed() : QString();
}


}  // namespace

// ------------------------------------------------------------------------------ holder form

TF_SAT::TF_SAT(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("F_SAT"));
  SetCaption(QStringLiteral("SAT"));
  // Each row ties a Q_ member to its name, connection and SQL. Nothing is opened here; the TSAT
  // methods set the parameters and open the queries.
  const struct {
    TQuery** destino;
    const char* nome;
    QString banco, sql;
  } queries[] = {{&Q_PDV_CUPOM, "Q_PDV_CUPOM", kConexaoPontoVenda, SqlPdvCupom()},
                 {&Q_PDV_CUPOM_DBE, "Q_PDV_CUPOM_DBE", QStringLiteral("Data_Base"), SqlPdvCupom()},
                 {&Q_PARAMETRO_PDV, "Q_PARAMETRO_PDV", kConexaoPontoVenda, kParametroPdv},
                 {&Q_TagsSAT, "Q_TagsSAT", kConexaoPontoVenda, SqlTagsSAT()},
                 {&Q_TagsSatItem, "Q_TagsSatItem", kConexaoPontoVenda, SqlTagsSatItem()},
                 {&Q_TagsRecebCupom, "Q_TagsRecebCupom", kConexaoPontoVenda, kTagsRecebCupom}};
  int i = 0;
  for (const auto& q : queries) {
    // queries_ owns the objects and the Q_ members only point at them, so they are valid as long
    // as the form is. The array needs a slot for each row of the table.
    queries_[i] = std::make_unique<TQuery>();
    TQuery* t = queries_[i++].get();
    t->SetName(QString::fromLatin1(q.nome));
    t->SetDatabaseName(q.banco);
    t->SQL().SetText(q.sql);
    *q.destino = t;
  }
  IdHTTP1 = std::make_unique<edoc::TClienteEdoc>();
  IdHTTP1->DefinirTempoLimite(sat::TempoConexao(), sat::TempoTotal());
}

TF_SAT::~TF_SAT() = default;

QString TF_SAT::ReplaceCaracteres(const QString& value) { return edoc::ReplaceCaracteres(value); }

// Writes the current row only; moving through the rows is the caller's task. A NULL column gives
// no line, a blank one gives a line such as "IM_C13=".
void TF_SAT::GerarTags(TStringList& arquivo, TDataSet& Q_Tags) {
  for (int i = 0; i < Q_Tags.FieldCount(); ++i) {
    TField* f = Q_Tags.Fields()[i];
    // Columns after FIM, such as ID_CUPOM, serve the query and are not tags. A query without this
    // marker would send them to the service.
    if (f->FieldName().toUpper() == QLatin1String("FIM")) break;
    if (f->IsNull()) continue;
    // A blank column asks for an empty tag.
    arquivo.Add(f->FieldName() + u'=' + TextoEmLinha(ReplaceCaracteres(f->AsString())).trimmed());
  }
}

// ------------------------------------------------------------------------------ TSAT

namespace {

void Exigir(bool condicao, const char* mensagem) {
  if (!condicao) throw Exception(QString::fromUtf8(mensagem));
}

void ChecarComunicacao(const QString& ip, const QString& porta) {
  Exigir(!ip.isEmpty() && !porta.isEmpty(),
         "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT.");
}

// The service's four access settings, the same for every point of sale of the company.
void ChecarAcesso(TDataSet& q) {
  Exigir(!CampoSAT(q, "SAT_CNPJ").isEmpty(), "O CNPJ de acesso ao gerenciador fiscal do SAT não está parametrizado.");
  Exigir(!CampoSAT(q, "SAT_GRUPO").isEmpty(), "O grupo de acesso ao gerenciador fiscal do SAT não está parametrizado.");
  Exigir(!CampoSAT(q, "SAT_USUARIO").isEmpty(), "O usuário de acesso ao gerenciador fiscal do SAT não está parametrizado.");
  Exigir(!CampoSAT(q, "SAT_SENHA").isEmpty(), "A senha de acesso ao gerenciador fiscal do SAT não está parametrizada.");
}

// Fifteen significant digits keep an id whole: 123456789 stays "123456789", while the default of
// six would give "1.23457e+08" and match no coupon. Ids above 15 digits would still turn to
// exponent form.
QString Decimal(double v) { return QString::number(v, 'g', 15); }

}  // namespace

TSAT::TSAT(double id_cupom, TTipoConexao tipoConexao) {
  if (!F_SAT) F_SAT = new TF_SAT(nullptr);
  try {
    // Both queries hold the same SQL; tcBDE only changes the connection, to Data_Base.
    TQuery& q = *(tipoConexao == tcBDE ? F_SAT->Q_PDV_CUPOM_DBE : F_SAT->Q_PDV_CUPOM);
    q.Close();
    q.ParamByName(QStringLiteral("ID_CUPOM")).SetValue(Variant(id_cupom));
    q.Open();
    FPortaSat = CampoSAT(q, "SAT_PORTA");
    FIpSat = CampoSAT(q, "SAT_IP");
    // A coupon that does not exist leaves every setting empty. The guard lets the code get as far
    // as ChecarComunicacao, which then raises its message.
    FSequencialPDV = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("SEQUENCIAL_PDV"))->AsFloat();
    FNumeroCupom = CampoSAT(q, "NUMERO_CUPOM");
    // Read without the trimming of CampoSAT, since a space or a tab may be the delimiter and
    // trimming would leave nothing of it.
    FDelimitador = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("SAT_DELIMITADOR"))->AsString();
    FNomeImpressora = CampoSAT(q, "NFCE_IMPRESSORA");
    FSerie = CampoSAT(q, "SAT_SERIE");
    FFormaImpressao = CampoSAT(q, "FORMA_IMPRESSAO");
    FIdCupom = Decimal(id_cupom);
    // The checks stop at the first missing setting, so their order decides which message the user
    // sees.
    ChecarComunicacao(FIpSat, FPortaSat);
    Exigir(!FDelimitador.isEmpty(),
           "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na "
           "tavro_pdv.parametros campo sat_delimitador.");
    Exigir(!CampoSAT(q, "CNPJ_SOFTWARE_HOUSE").isEmpty(), "O CNPJ da Software House não está parametrizado.");
    Exigir(!CampoSAT(q, "SAT_VERSAO").isEmpty(), "A versão do SAT utilizado não está parametrizada.");
    Exigir(!CampoSAT(q, "SAT_ID_MODELO_DOCUMENTO").isEmpty(), "O modelo de documento utilizado para o SAT não está parametrizado.");
    Exigir(!CampoSAT(q, "SAT_SIGN_AC").isEmpty(), "A assinatura do SAT não está parametrizada.");
    // An anonymous coupon skips these checks because SqlTagsSAT sends no address for it. The state
    // comes first: it is usually found through the CEP, which its message points to.
    if (CampoSAT(q, "INFORMADO_CLIENTE") == QLatin1String("1")) {
      Exigir(!CampoSAT(q, "CLI_UF").isEmpty(),
             "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado.");
      Exigir(!CampoSAT(q, "CLI_MUNI").isEmpty(),
             "O município do cliente não foi informado. Por favor verifique se o município está informado no cadastro do "
             "cliente.");
      Exigir(!CampoSAT(q, "CLI_BAIRRO").isEmpty(),
             "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro do cliente.");
      Exigir(!CampoSAT(q, "CLI_END").isEmpty(),
             "O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no cadastro do "
             "cliente.");
    }
    // The service's access settings, which no request goes without, after the coupon's own checks.
    ChecarAcesso(q);
    // Reads the host, the port and the access settings from the row, so the query must still be
    // open here.
    ConfigurarCliente(q);
  } catch (...) {
    // C++ runs no destructor for an object whose constructor throws, so the form has to be
    // released here. Setting the pointer to null lets the next TSAT create a new one.
    delete F_SAT;
    F_SAT = nullptr;
    throw;
  }
}

// For work that is not tied to a coupon. FIdCupom is not set, so GerarTX2Sat, ConsultarCFeSAT and
// the updates of CUPOM need the other constructor. An empty delimiter is not refused here; the
// first answer read raises it through ExigirDelimitador.
TSAT::TSAT(double sequencialPDV) {
  if (!F_SAT) F_SAT = new TF_SAT(nullptr);
  try {
    TQuery& q = *F_SAT->Q_PARAMETRO_PDV;
    q.Close();
    q.ParamByName(QStringLiteral("SEQUENCIAL_PDV")).SetValue(Variant(sequencialPDV));
    q.Open();
    FPortaSat = CampoSAT(q, "SAT_PORTA");
    FIpSat = CampoSAT(q, "SAT_IP");
    FSequencialPDV = sequencialPDV;
    FNomeImpressora = CampoSAT(q, "NFCE_IMPRESSORA");
    FSerie = CampoSAT(q, "SAT_SERIE");
    FFormaImpressao = CampoSAT(q, "FORMA_IMPRESSAO");
    FDelimitador = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("SAT_DELIMITADOR"))->AsString();
    ChecarComunicacao(FIpSat, FPortaSat);
    ChecarAcesso(q);
    ConfigurarCliente(q);
  } catch (...) {
    delete F_SAT;
    F_SAT = nullptr;
    throw;
  }
}

// Queries are closed before the form that owns them goes. Pointers taken from F_SAT are invalid
// afterwards.
TSAT::~TSAT() {
  if (!F_SAT) return;
  for (TQuery* q : {F_SAT->Q_PDV_CUPOM, F_SAT->Q_PDV_CUPOM_DBE, F_SAT->Q_PARAMETRO_PDV, F_SAT->Q_TagsSAT, F_SAT->Q_TagsSatItem,
                    F_SAT->Q_TagsRecebCupom})
    q->Close();
  delete F_SAT;
  F_SAT = nullptr;
}

// Base "http://" + SAT_IP + ":" + SAT_PORTA, the cookie of the four access settings, the delimiter.
void TSAT::ConfigurarCliente(TDataSet& q) { F_SAT->IdHTTP1->Configurar(q, Null(), QStringLiteral("SAT_")); }

// ImprimirCFE compares the address of the PDF with this one, by host and port.
QString TSAT::Base() const { return QStringLiteral("http://") + FIpSat + u':' + FPortaSat; }

// The order of the lines is the structure of the tx2 text: the opening lines, INCLUIR, the header
// tags, a block for each item, a block for each payment, and SALVAR last. IdIntegracao carries the
// coupon's id, by which ConsultarCFeSAT later finds the document. The header is read by
// rCFe.id_NFCe and the blocks by FIdCupom, so both must name the same coupon.
void TSAT::GerarTX2Sat(TNFCe& rCFe, TDataSet& q_Parametros) {
  auto lista = std::make_shared<TStringList>();
  rCFe.NFCe = lista;
  lista->Add(QStringLiteral("Formato=tx2"));
  lista->Add(QStringLiteral("IdIntegracao=") + FIdCupom);
  lista->Add(QStringLiteral("INCLUIR"));
  TQuery& cab = *F_SAT->Q_TagsSAT;
  try {
    cab.Close();
    cab.ParamByName(QStringLiteral("P_ID_CUPOM")).SetValue(Variant(rCFe.id_NFCe));
    cab.Open();
    if (!cab.IsEmpty()) F_SAT->GerarTags(*lista, cab);
    const struct {
      TQuery* q;
      const char* abre;
      const char* fecha;
    } blocos[] = {{F_SAT->Q_TagsSatItem, "INCLUIRITEM", "SALVARITEM"},
                  {F_SAT->Q_TagsRecebCupom, "INCLUIRPARTE=PAGAMENTO", "SALVARPARTE=PAGAMENTO"}};
    // Items must come before payments. The queries fix the order within each kind: items by
    // SEQUENCIAL_INS, payments with terminal cards first, then other manual ones, then cash. Cash
    // goes out with the change added, so 50 received with 10 of change is sent as 60.
    for (const auto& b : blocos) {
      b.q->Close();
      b.q->ParamByName(QStringLiteral("P_ID_CUPOM")).SetValue(Variant(FIdCupom));
      b.q->Open();
      for (b.q->First(); !b.q->Eof(); b.q->Next()) {
        lista->Add(QString::fromLatin1(b.abre));
        F_SAT->GerarTags(*lista, *b.q);
        lista->Add(QString::fromLatin1(b.fecha));
      }
      b.q->Close();
    }
    // The printer is named only when the service itself prints, which "E" stands for here as in
    // ImprimirCFE.
    if (CampoSAT(q_Parametros, "FORMA_IMPRESSAO") == QLatin1String("E") && !CampoSAT(q_Parametros, "NFCE_IMPRESSORA").isEmpty())
      lista->Add(QStringLiteral("Impressora=") + q_Parametros.FieldByName(QStringLiteral("NFCE_IMPRESSORA"))->AsString());
    lista->Add(QStringLiteral("SALVAR"));
  } catch (const EAbort&) {
    // EAbort is the silent cancellation and passes on unchanged here and in the other methods. Its
    // handler must stand before the one for Exception, which would otherwise give it a message and
    // make it visible.
    cab.Close();
    throw;
  } catch (const Exception& e) {
    cab.Close();
    throw Exception(e.Message());
  }
  cab.Close();
}

void TSAT::GravarTX2Cupom(const QString& texto) {
  try {
    // The COMMIT inside the block ends the whole transaction of the session, including any other
    // pending work on this connection.
    ExecutaSAT(QStringLiteral("BEGIN UPDATE TAVRO_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"),
            {{"TXT2", Variant(texto)}, {"ID_CUPOM", Variant(FIdCupom)}});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Erro ao atualizar o TX2!\r") + e.Message());
  }
}

void TSAT::AtualizarSituacaoCupom(const QString& situacao) {
  // Empty means that the consultation found neither an authorised nor a cancelled coupon; the
  // stored state then stays as it is.
  if (situacao.isEmpty()) return;
  try {
    // The last condition makes a repeated consultation harmless: a coupon already in state A is
    // not written again. NVL lets a coupon without a state through, since NULL <> 'A' is not true.
    // Going from A to C rewrites state, key, number and series but keeps DATA_AUTORIZACAO, which
    // is set only on authorisation and only while null. The date is passed through a TRespostaSAT
    // filled by position, so the order of that struct's fields matters.
    ExecutaSAT(QStringLiteral(
                "BEGIN\n"
                "  UPDATE TAVRO_PDV.CUPOM SET SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE, NUMERO_DOCUMENTO = :NUMERO,\n"
                "         SERIE_NFE = :SERIE,\n"
                "         DATA_AUTORIZACAO = CASE WHEN :SITUACAO = 'A'\n"
                "                                 THEN NVL(DATA_AUTORIZACAO, TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'))\n"
                "                                 ELSE DATA_AUTORIZACAO END\n"
                "   WHERE ID_CUPOM = :ID_CUPOM AND NVL(SITUACAO, ' ') <> :SITUACAO;\n"
                "  COMMIT;\n"
                "END;"),
            {{"SITUACAO", Variant(situacao)},
             {"CHAVE", Variant(FChave)},
             {"NUMERO", Variant(FNumeroCupomConsulta)},
             {"SERIE", Variant(FSerie)},
             {"DATA", Variant(sat::DataHoraEmissao({{}, {}, {}, {}, {}, FDataEmissao, FHoraEmissao}))},
             {"ID_CUPOM", Variant(FIdCupom)}});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Falha ao atualizar o cupom! ") + e.Message());
  }
}

TRetornoManager TSAT::enviarCFESat(TNFCe& rCFe, TDataSet& q_Parametros) {
  TRetornoManager r;
  try {
    GerarTX2Sat(rCFe, q_Parametros);
    const QString texto = rCFe.NFCe->Text();
    const QString resposta = F_SAT->IdHTTP1->PostTexto(edoc::kPrefixo + QStringLiteral("nfce/envia"), edoc::CodificaURL(texto));
    // Stored as soon as the post returns and before the answer is judged, so a refused coupon
    // keeps the text that was sent. If the post itself raises, nothing is stored.
    GravarTX2Cupom(texto);
    // Comes before the reader so that the service's own message reaches the user instead of a
    // complaint about the delimiter.
    sat::VerificarExcecaoSAT(resposta, FDelimitador);
    if (resposta.isEmpty())
      throw Exception(QStringLiteral("Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT"));
    const sat::TRespostaSAT e = sat::LerRetornoEnvioSAT(resposta, FDelimitador);
    FProtocolo = e.protocolo;
    FChave = e.chave;
    FStat = e.stat;
    FDescricao = e.descricao;
    // Only "06000" counts as accepted. The error carries the whole answer, since its fields may
    // not mean much when the sending failed.
    if (FStat != QLatin1String("06000")) throw Exception(QStringLiteral("Problema ao Enviar CFe ao SAT: ") + resposta);
    // The answer to the sending has no date, time or coupon number. The consultation brings them,
    // saves the state to CUPOM and sets FChave again, so the printing after it uses the consulted
    // key and starts with the state already committed.
    r = ConsultarCFeSAT();
    ImprimirCFE(FChave);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r") + e.Message());
  }
  return r;
}

// Finds the document by the IdIntegracao that GerarTX2Sat wrote, so it works without knowing the
// key.
TRetornoManager TSAT::ConsultarCFeSAT() {
  const QString resposta = F_SAT->IdHTTP1->Get(edoc::kPrefixo +
                                               QStringLiteral("nfce/consultaoffline?consulta=sat&filtro=idintegracao=") + FIdCupom);
  if (resposta.isEmpty())
    throw Exception(QStringLiteral("Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT"));
  // Tested before the delimiter, and raised as a type of its own, so that a caller can tell a
  // coupon unknown to the SAT from a failed consultation.
  if (resposta.toUpper().contains(QLatin1String("NENHUM REGISTRO FOI ENCONTRADO")))
    throw TRegistroNaoEncontrado(QStringLiteral("O Cupom Consultado não foi encontrado no SAT."));
  sat::VerificarExcecaoSAT(resposta, FDelimitador);
  const sat::TRespostaSAT c = sat::LerRetornoConsultaSAT(resposta, FDelimitador);
  // Taken over only after the whole answer has been read; an answer that raises leaves the earlier
  // values in place.
  FChave = c.chave;
  FStat = c.stat;
  FDataEmissao = c.dataEmissao;
  FHoraEmissao = c.horaEmissao;
  FNumeroCupomConsulta = c.numeroCupom;
  FNumeroCupom = c.numeroCupom;
  FDescricao = c.descricao;
  TRetornoManager r;
  r.id_documento = FIdCupom.toDouble();
  r.numero_documento = FNumeroCupomConsulta;
  r.chaveAcesso = FChave;
  // Translates the SAT status into a state letter and a return code: "06000" gives A and 100,
  // "07000" gives C and 101. Any other status leaves the state empty, and AtualizarSituacaoCupom
  // then writes nothing.
  if (FStat == QLatin1String("06000")) {
    r.situacao = QStringLiteral("A");
    r.codigoRetorno = QStringLiteral("100");
    r.descricaoRetorno = QStringLiteral("Autorizado o uso da CFe pelo SAT.");
  } else if (FStat == QLatin1String("07000")) {
    r.situacao = QStringLiteral("C");
    r.codigoRetorno = QStringLiteral("101");
    r.descricaoRetorno = QStringLiteral("Cancelamento Homologado pelo SAT.");
  }
  AtualizarSituacaoCupom(r.situacao);
  return r;
}

// Works by the key alone; FIdCupom only labels the result. CUPOM is not updated here, so the new
// state reaches the table through the caller or a later ConsultarCFeSAT.
TRetornoManager TSAT::CancelarCFESAT(const QString& Chave_Acesso, const QString& justificativa) {
  Q_UNUSED(justificativa);  // the service takes none
  const QString resposta = F_SAT->IdHTTP1->PostTexto(edoc::kPrefixo + QStringLiteral("nfce/cancela"),
                                                     edoc::CodificaURL(QStringLiteral("chavenota=") + Chave_Acesso));
  sat::VerificarExcecaoSAT(resposta, FDelimitador);
  const sat::TRespostaSAT c = sat::LerRetornoCancelamentoSAT(resposta, FDelimitador);
  FProtocolo = c.protocolo;
  FStat = c.stat;
  FDescricao = c.descricao;
  TRetornoManager r;
  r.id_documento = FIdCupom.toDouble();
  r.chaveAcesso = Chave_Acesso;
  // The SAT's own code, such as "07000", and not the 101 that ConsultarCFeSAT gives for the same
  // state.
  r.codigoRetorno = FStat;
  // A refusal is returned, not raised, unlike in enviarCFESat: the state stays empty and the
  // description holds the SAT's code and text. Callers must look at situacao.
  if (FStat == QLatin1String("07000")) {
    r.situacao = QStringLiteral("C");
    r.descricaoRetorno = FDescricao;
  } else {
    r.descricaoRetorno = QStringLiteral("\r Problema ao Cancelar CFe pelo SAT. \r") + FStat + QStringLiteral(": ") + FDescricao;
  }
  return r;
}

QString TSAT::ImprimirCFE(const QString& chaveAcesso) {
  try {
    const QString caminho = edoc::kPrefixo + QStringLiteral("nfce/imprime?ChaveNota=") + chaveAcesso;
    // With "E" the service prints on its own side, and its answer is returned unread. The printer
    // name is encoded because it may hold spaces or other characters that a query string cannot
    // carry.
    if (FFormaImpressao == QLatin1String("E"))
      return F_SAT->IdHTTP1->Get(caminho + QStringLiteral("&Url=0&ModoImpressao=impressora") +
                                 (FNomeImpressora.isEmpty() ? QString()
                                                            : QStringLiteral("&Impressora=") + edoc::CodificaURL(FNomeImpressora)) +
                                 QStringLiteral("&quantidade=1"));
    // Any other form of printing asks for the address of a PDF, which is then downloaded and
    // printed from this machine.
    const QString endereco = F_SAT->IdHTTP1->Get(caminho + QStringLiteral("&Url=1&ModoImpressao=PDF"));
    // Only a PDF the point of sale's own service serves, saved under the coupon's own key.
    const QUrl a(endereco.trimmed()), s(Base());
    // Port 80 is assumed on both sides when none is written, so an address without a port equals
    // the same one with ":80". The host is compared without regard to letter case.
    const bool daqui = a.isValid() && a.scheme() == QLatin1String("http") &&
                       a.host().compare(s.host(), Qt::CaseInsensitive) == 0 && a.port(80) == s.port(80);
    // The key becomes part of a file name, hence the check of its form. If either condition fails,
    // nothing is downloaded or printed, and the caller still receives the address.
    if (daqui && edoc::chaveValida(chaveAcesso)) {
      const QString pdf = ObterDiretorioTemporario() + chaveAcesso + QStringLiteral(".pdf");
      edoc::BaixarArquivo(endereco.trimmed(), pdf);
      ShellPrint(pdf);
    }
    return endereco;
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(e.Message());
  }
}
