// The CT-e 4.00 layout (the manual's annex I and the road modal's), in schema order, with the
// TX2 ids each element is written from, and the check over any such table.
#include <pugixml.hpp>

#include <QRegularExpression>
#include <map>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/CTeXml.h"

namespace vendor::cte {

namespace {

// Value types of the annex, by short names the table uses ("$S2-60": a text of 2 to 60
// characters without blanks at its ends).
QString tipo(const QString& t) {
  // Built once, on the first call. Several of these patterns are bare alternations such as
  // "AC|AL|...", so whoever anchors them has to put them in a group first, as Verificador does.
  // The amount patterns take no decimals or exactly two: $V13 accepts "0", "0.50" and "1234.56"
  // but not "1234.5", "01.00" or a comma.
  static const std::map<QString, QString> m = {
      {"$UF", "AC|AL|AM|AP|BA|CE|DF|ES|GO|MA|MG|MS|MT|PA|PB|PE|PI|PR|RJ|RN|RO|RR|RS|SC|SE|SP|TO|EX"},
      {"$V13", "0|0\\.[0-9]{2}|[1-9][0-9]{0,12}(\\.[0-9]{2})?"},
      {"$V3", "0|0\\.[0-9]{2}|[1-9][0-9]{0,2}(\\.[0-9]{2})?"},
      {"$P4", "0|0\\.[0-9]{2,4}|[1-9][0-9]{0,2}(\\.[0-9]{2,4})?"},
      {"$Q4", "0|0\\.[0-9]{4}|[1-9][0-9]{0,10}(\\.[0-9]{4})?"},
      {"$DH", "[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9][-+]([01][0-9]|2[0-3]):[0-5][0-9]"},
      {"$D", "[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])"},
      {"$CNPJ", "[0-9]{14}"},
      {"$CPF", "[0-9]{11}"},
      {"$IE", "ISENTO|[0-9]{2,14}"},
      {"$CHAVE", "[0-9]{44}"},
      {"$MUN", "[0-9]{7}"},
      {"$CEP", "[0-9]{8}"},
      {"$FONE", "[0-9]{6,14}"},
  };
  auto it = m.find(t);
  // The short name must be the whole field, since the lookup is by exact text. A field that mixes
  // a short name with another alternative, say "$D|x", is not expanded.
  if (it != m.end()) return it->second;
  static const QRegularExpression texto(QStringLiteral("^\\$S([0-9]+)-([0-9]+)$"));
  const auto x = texto.match(t);
  // The lookahead limits the total length and the rest demands a non-blank first and last
  // character. "$S2-60" becomes (?=[\s\S]{2,60}$)\S([\s\S]*\S)?: "AB" passes, with A taken by the
  // first \S and B by the group, while "A" is too short and " AB" starts with a blank. The group
  // is optional so that a one-character text can pass when the minimum is 1. [\s\S] is used
  // because a plain dot would stop at a line break.
  if (x.hasMatch())
    return QStringLiteral("(?=[\\s\\S]{%1,%2}$)\\S([\\s\\S]*\\S)?").arg(x.captured(1), x.captured(2));
  // Anything else is already a pattern ("57", "4\.00") or is empty, which marks a group element. A
  // misspelt short name also ends up here, and as a pattern its leading "$" means end of text, so
  // it would reject every value.
  return t;
}

// The component's table: path|min|max|type|TX2 ids ("#Block" opens a repeated group, "=v"
// is written whenever its group is). max 0: unbounded.
const char* const kTabela = R"(
CTe|1|1||
CTe/infCte|1|1||
CTe/infCte/@versao|1|1|4\.00|versao_2
CTe/infCte/@Id|1|1|CTe[0-9]{44}|id_3
CTe/infCte/ide|1|1||
CTe/infCte/ide/cUF|1|1|[0-9]{2}|cUF_5
CTe/infCte/ide/cCT|1|1|[0-9]{8}|cCT_6
CTe/infCte/ide/CFOP|1|1|[123567][0-9]{3}|CFOP_7
CTe/infCte/ide/natOp|1|1|$S1-60|natOp_8
CTe/infCte/ide/mod|1|1|57|mod_10
CTe/infCte/ide/serie|1|1|0|[1-9][0-9]{0,2}|serie_11
CTe/infCte/ide/nCT|1|1|[1-9][0-9]{0,8}|nCT_12
CTe/infCte/ide/dhEmi|1|1|$DH|dhEmi_13
CTe/infCte/ide/tpImp|1|1|1|2|tpImp_14
CTe/infCte/ide/tpEmis|1|1|1|3|4|5|7|8|tpEmis_15
CTe/infCte/ide/cDV|1|1|[0-9]|cDV_16
CTe/infCte/ide/tpAmb|1|1|1|2|tpAmb_17
CTe/infCte/ide/tpCTe|1|1|0|1|3|tpCTE_18
CTe/infCte/ide/procEmi|1|1|0|3|procEmi_19
CTe/infCte/ide/verProc|1|1|$S1-20|verProc_20
CTe/infCte/ide/indGlobalizado|0|1|1|
CTe/infCte/ide/cMunEnv|1|1|$MUN|cMunEnv_672
CTe/infCte/ide/xMunEnv|1|1|$S2-60|xMunEnv_673
CTe/infCte/ide/UFEnv|1|1|$UF|UFEnv_674
CTe/infCte/ide/modal|1|1|01|modal_25
CTe/infCte/ide/tpServ|1|1|[0-4]|tpServ_26
CTe/infCte/ide/cMunIni|1|1|$MUN|cMunIni_27
CTe/infCte/ide/xMunIni|1|1|$S2-60|xMunIni_28
CTe/infCte/ide/UFIni|1|1|$UF|UFini_29
CTe/infCte/ide/cMunFim|1|1|$MUN|cMunFim_30
CTe/infCte/ide/xMunFim|1|1|$S2-60|xMunFim_31
CTe/infCte/ide/UFFim|1|1|$UF|UFFim_32
CTe/infCte/ide/retira|1|1|0|1|retira_33
CTe/infCte/ide/xDetRetira|0|1|$S1-160|
CTe/infCte/ide/indIEToma|1|1|1|2|9|indIEToma_1406
CTe/infCte/ide/toma3|0|1||
CTe/infCte/ide/toma3/toma|1|1|[0-3]|toma_36
CTe/infCte/ide/toma4|0|1||
CTe/infCte/ide/toma4/toma|1|1|4|toma_38
CTe/infCte/ide/toma4/CNPJ|0|1|$CNPJ|cnpj_39
CTe/infCte/ide/toma4/CPF|0|1|$CPF|cpf_40
CTe/infCte/ide/toma4/IE|0|1|$IE|IE_41
CTe/infCte/ide/toma4/xNome|1|1|$S2-60|xNome_42
CTe/infCte/ide/toma4/xFant|0|1|$S2-60|xFant_43
CTe/infCte/ide/toma4/fone|0|1|$FONE|fone_44
CTe/infCte/ide/toma4/enderToma|1|1||
CTe/infCte/ide/toma4/enderToma/xLgr|1|1|$S2-255|xlgr_46
CTe/infCte/ide/toma4/enderToma/nro|1|1|$S1-60|nro_47
CTe/infCte/ide/toma4/enderToma/xCpl|0|1|$S1-60|xcpl_48
CTe/infCte/ide/toma4/enderToma/xBairro|1|1|$S2-60|xBairro_49
CTe/infCte/ide/toma4/enderToma/cMun|1|1|$MUN|cMun_50
CTe/infCte/ide/toma4/enderToma/xMun|1|1|$S2-60|xMun_51
CTe/infCte/ide/toma4/enderToma/CEP|0|1|$CEP|cep_52
CTe/infCte/ide/toma4/enderToma/UF|1|1|$UF|uf_53
CTe/infCte/ide/toma4/enderToma/cPais|0|1|[0-9]{1,4}|cPais_54
CTe/infCte/ide/toma4/enderToma/xPais|0|1|$S2-60|xPais_55
CTe/infCte/ide/toma4/email|0|1|$S1-60|Email_601
CTe/infCte/ide/dhCont|0|1|$DH|dhCont_602
CTe/infCte/ide/xJust|0|1|$S15-256|xJust_603
CTe/infCte/compl|0|1||
CTe/infCte/compl/xCaracAd|0|1|$S1-15|
CTe/infCte/compl/xCaracSer|0|1|$S1-30|
CTe/infCte/compl/xEmi|0|1|$S1-20|
CTe/infCte/compl/xObs|0|1|$S1-2000|xObs_87
CTe/infCte/compl/ObsCont|0|10||#ObsCont
CTe/infCte/compl/ObsCont/@xCampo|1|1|$S1-20|xCampo_89
CTe/infCte/compl/ObsCont/xTexto|1|1|$S1-160|xTexto_90
CTe/infCte/compl/ObsFisco|0|10||
CTe/infCte/emit|1|1||
CTe/infCte/emit/CNPJ|0|1|$CNPJ|cnpj_95
CTe/infCte/emit/CPF|0|1|$CPF|
CTe/infCte/emit/IE|1|1|$IE|ie_96
CTe/infCte/emit/IEST|0|1|[0-9]{2,14}|
CTe/infCte/emit/xNome|1|1|$S2-60|xNome_97
CTe/infCte/emit/xFant|0|1|$S2-60|xFant_98
CTe/infCte/emit/enderEmit|1|1||
CTe/infCte/emit/enderEmit/xLgr|1|1|$S2-255|xLgr_100
CTe/infCte/emit/enderEmit/nro|1|1|$S1-60|nro_101
CTe/infCte/emit/enderEmit/xCpl|0|1|$S1-60|xCpl_102
CTe/infCte/emit/enderEmit/xBairro|1|1|$S2-60|xBairro_103
CTe/infCte/emit/enderEmit/cMun|1|1|$MUN|cMun_104
CTe/infCte/emit/enderEmit/xMun|1|1|$S2-60|xMun_105
CTe/infCte/emit/enderEmit/CEP|0|1|$CEP|cep_106
CTe/infCte/emit/enderEmit/UF|1|1|$UF|uf_107
CTe/infCte/emit/enderEmit/fone|0|1|$FONE|fone_110
CTe/infCte/emit/CRT|1|1|1|2|3|4|CRT_1573
CTe/infCte/rem|0|1||
CTe/infCte/rem/CNPJ|0|1|$CNPJ|cnpj_112
CTe/infCte/rem/CPF|0|1|$CPF|cpf_113
CTe/infCte/rem/IE|0|1|$IE|ie_114
CTe/infCte/rem/xNome|1|1|$S2-60|xNome_115
CTe/infCte/rem/xFant|0|1|$S2-60|xFant_116
CTe/infCte/rem/fone|0|1|$FONE|fone_117
CTe/infCte/rem/enderReme|1|1||
CTe/infCte/rem/enderReme/xLgr|1|1|$S2-255|xLgr_119
CTe/infCte/rem/enderReme/nro|1|1|$S1-60|nro_120
CTe/infCte/rem/enderReme/xCpl|0|1|$S1-60|xCpl_121
CTe/infCte/rem/enderReme/xBairro|1|1|$S2-60|xBairro_122
CTe/infCte/rem/enderReme/cMun|1|1|$MUN|cMun_123
CTe/infCte/rem/enderReme/xMun|1|1|$S2-60|xMun_124
CTe/infCte/rem/enderReme/CEP|0|1|$CEP|cep_125
CTe/infCte/rem/enderReme/UF|1|1|$UF|uf_126
CTe/infCte/rem/enderReme/cPais|0|1|[0-9]{1,4}|cPais_127
CTe/infCte/rem/enderReme/xPais|0|1|$S2-60|xPais_128
CTe/infCte/rem/email|0|1|$S1-60|email_604
CTe/infCte/exped|0|1||
CTe/infCte/exped/CNPJ|0|1|$CNPJ|cnpj_165
CTe/infCte/exped/CPF|0|1|$CPF|cpf_166
CTe/infCte/exped/IE|0|1|$IE|ie_167
CTe/infCte/exped/xNome|1|1|$S2-60|xNome_168
CTe/infCte/exped/fone|0|1|$FONE|fone_169
CTe/infCte/exped/enderExped|1|1||
CTe/infCte/exped/enderExped/xLgr|1|1|$S2-255|xLgr_171
CTe/infCte/exped/enderExped/nro|1|1|$S1-60|nro_172
CTe/infCte/exped/enderExped/xCpl|0|1|$S1-60|xCpl_173
CTe/infCte/exped/enderExped/xBairro|1|1|$S2-60|xBairro_174
CTe/infCte/exped/enderExped/cMun|1|1|$MUN|cMun_175
CTe/infCte/exped/enderExped/xMun|1|1|$S2-60|xMun_176
CTe/infCte/exped/enderExped/CEP|0|1|$CEP|CEP_177
CTe/infCte/exped/enderExped/UF|1|1|$UF|UF_178
CTe/infCte/exped/enderExped/cPais|0|1|[0-9]{1,4}|cpais_179
CTe/infCte/exped/enderExped/xPais|0|1|$S2-60|xPais_180
CTe/infCte/exped/email|0|1|$S1-60|
CTe/infCte/receb|0|1||
CTe/infCte/receb/CNPJ|0|1|$CNPJ|cnpj_182
CTe/infCte/receb/CPF|0|1|$CPF|cpf_183
CTe/infCte/receb/IE|0|1|$IE|ie_184
CTe/infCte/receb/xNome|1|1|$S2-60|xNome_185
CTe/infCte/receb/fone|0|1|$FONE|fone_186
CTe/infCte/receb/enderReceb|1|1||
CTe/infCte/receb/enderReceb/xLgr|1|1|$S2-255|xLgr_188
CTe/infCte/receb/enderReceb/nro|1|1|$S1-60|nro_189
CTe/infCte/receb/enderReceb/xCpl|0|1|$S1-60|xCpl_190
CTe/infCte/receb/enderReceb/xBairro|1|1|$S2-60|xBairro_191
CTe/infCte/receb/enderReceb/cMun|1|1|$MUN|cMun_192
CTe/infCte/receb/enderReceb/xMun|1|1|$S2-60|xMun_193
CTe/infCte/receb/enderReceb/CEP|0|1|$CEP|CEP_194
CTe/infCte/receb/enderReceb/UF|1|1|$UF|UF_195
CTe/infCte/receb/enderReceb/cPais|0|1|[0-9]{1,4}|cpais_196
CTe/infCte/receb/enderReceb/xPais|0|1|$S2-60|xPais_197
CTe/infCte/receb/email|0|1|$S1-60|
CTe/infCte/dest|0|1||
CTe/infCte/dest/CNPJ|0|1|$CNPJ|cnpj_199
CTe/infCte/dest/CPF|0|1|$CPF|cpf_200
CTe/infCte/dest/IE|0|1|$IE|ie_201
CTe/infCte/dest/xNome|1|1|$S2-60|xNome_202
CTe/infCte/dest/fone|0|1|$FONE|fone_203
CTe/infCte/dest/ISUF|0|1|[0-9]{8,9}|isuf_204
CTe/infCte/dest/enderDest|1|1||
CTe/infCte/dest/enderDest/xLgr|1|1|$S2-255|xLgr_206
CTe/infCte/dest/enderDest/nro|1|1|$S1-60|nro_207
CTe/infCte/dest/enderDest/xCpl|0|1|$S1-60|xCpl_208
CTe/infCte/dest/enderDest/xBairro|1|1|$S2-60|xBairro_209
CTe/infCte/dest/enderDest/cMun|1|1|$MUN|cMun_210
CTe/infCte/dest/enderDest/xMun|1|1|$S2-60|xMun_211
CTe/infCte/dest/enderDest/CEP|0|1|$CEP|cep_212
CTe/infCte/dest/enderDest/UF|1|1|$UF|uf_213
CTe/infCte/dest/enderDest/cPais|0|1|[0-9]{1,4}|cPais_214
CTe/infCte/dest/enderDest/xPais|0|1|$S2-60|xPais_215
CTe/infCte/dest/email|0|1|$S1-60|email_608
CTe/infCte/vPrest|1|1||
CTe/infCte/vPrest/vTPrest|1|1|$V13|vTPrest_228
CTe/infCte/vPrest/vRec|1|1|$V13|vRec_229
CTe/infCte/vPrest/Comp|0|0||#Comp #compComp
CTe/infCte/vPrest/Comp/xNome|1|1|$S1-15|xNome_231 xNome_471
CTe/infCte/vPrest/Comp/vComp|1|1|$V13|vComp_232 vComp_472
CTe/infCte/imp|1|1||
CTe/infCte/imp/ICMS|1|1||
CTe/infCte/imp/ICMS/ICMS00|0|1||
CTe/infCte/imp/ICMS/ICMS00/CST|1|1|00|cst_609
CTe/infCte/imp/ICMS/ICMS00/vBC|1|1|$V13|vBC_610
CTe/infCte/imp/ICMS/ICMS00/pICMS|1|1|$V3|pICMS_611
CTe/infCte/imp/ICMS/ICMS00/vICMS|1|1|$V13|vICMS_612
CTe/infCte/imp/ICMS/ICMS20|0|1||
CTe/infCte/imp/ICMS/ICMS20/CST|1|1|20|cst_613
CTe/infCte/imp/ICMS/ICMS20/pRedBC|1|1|$V3|pRedBC_614
CTe/infCte/imp/ICMS/ICMS20/vBC|1|1|$V13|vBC_615
CTe/infCte/imp/ICMS/ICMS20/pICMS|1|1|$V3|pICMS_616
CTe/infCte/imp/ICMS/ICMS20/vICMS|1|1|$V13|vICMS_617
CTe/infCte/imp/ICMS/ICMS20/vICMSDeson|0|1|$V13|vICMSDeson_522
CTe/infCte/imp/ICMS/ICMS20/cBenef|0|1|[!-ÿ]{8}|[!-ÿ]{10}|cBenef_523
CTe/infCte/imp/ICMS/ICMS45|0|1||
CTe/infCte/imp/ICMS/ICMS45/CST|1|1|40|41|51|cst_618
CTe/infCte/imp/ICMS/ICMS45/vICMSDeson|0|1|$V13|vICMSDeson_524
CTe/infCte/imp/ICMS/ICMS45/cBenef|0|1|[!-ÿ]{8}|[!-ÿ]{10}|cBenef_525
CTe/infCte/imp/ICMS/ICMS60|0|1||
CTe/infCte/imp/ICMS/ICMS60/CST|1|1|60|cst_619
CTe/infCte/imp/ICMS/ICMS60/vBCSTRet|1|1|$V13|vBCSTRet_620
CTe/infCte/imp/ICMS/ICMS60/vICMSSTRet|1|1|$V13|vICMSSTRet_621
CTe/infCte/imp/ICMS/ICMS60/pICMSSTRet|1|1|$V3|pICMSSTRet_622
CTe/infCte/imp/ICMS/ICMS60/vCred|0|1|$V13|
CTe/infCte/imp/ICMS/ICMS60/vICMSDeson|0|1|$V13|vICMSDeson_526
CTe/infCte/imp/ICMS/ICMS60/cBenef|0|1|[!-ÿ]{8}|[!-ÿ]{10}|cBenef_527
CTe/infCte/imp/ICMS/ICMS90|0|1||
CTe/infCte/imp/ICMS/ICMS90/CST|1|1|90|cst_624
CTe/infCte/imp/ICMS/ICMS90/pRedBC|0|1|$V3|pRedBC_625
CTe/infCte/imp/ICMS/ICMS90/vBC|1|1|$V13|vBC_626
CTe/infCte/imp/ICMS/ICMS90/pICMS|1|1|$V3|pICMS_627
CTe/infCte/imp/ICMS/ICMS90/vICMS|1|1|$V13|vICMS_628
CTe/infCte/imp/ICMS/ICMS90/vCred|0|1|$V13|
CTe/infCte/imp/ICMS/ICMS90/vICMSDeson|0|1|$V13|vICMSDeson_528
CTe/infCte/imp/ICMS/ICMS90/cBenef|0|1|[!-ÿ]{8}|[!-ÿ]{10}|cBenef_529
CTe/infCte/imp/ICMS/ICMSOutraUF|0|1||
CTe/infCte/imp/ICMS/ICMSOutraUF/CST|1|1|90|cst_630
CTe/infCte/imp/ICMS/ICMSOutraUF/pRedBCOutraUF|0|1|$V3|pRedBCOutraUF_631
CTe/infCte/imp/ICMS/ICMSOutraUF/vBCOutraUF|1|1|$V13|vBCOutraUF_632
CTe/infCte/imp/ICMS/ICMSOutraUF/pICMSOutraUF|1|1|$V3|pICMSOutraUF_633
CTe/infCte/imp/ICMS/ICMSOutraUF/vICMSOutraUF|1|1|$V13|vICMSOutraUF_634
CTe/infCte/imp/ICMS/ICMSOutraUF/vICMSDeson|0|1|$V13|vICMSDeson_530
CTe/infCte/imp/ICMS/ICMSOutraUF/cBenef|0|1|[!-ÿ]{8}|[!-ÿ]{10}|cBenef_531
CTe/infCte/imp/ICMS/ICMSSN|0|1||
CTe/infCte/imp/ICMS/ICMSSN/CST|1|1|90|=90
CTe/infCte/imp/ICMS/ICMSSN/indSN|1|1|1|indSN_635
CTe/infCte/imp/vTotTrib|0|1|$V13|
CTe/infCte/imp/infAdFisco|0|1|$S1-2000|infAdFisco_267
CTe/infCte/imp/ICMSUFFim|0|1||
CTe/infCte/imp/ICMSUFFim/vBCUFFim|1|1|$V13|vBCUFFim_676
CTe/infCte/imp/ICMSUFFim/pFCPUFFim|1|1|$V3|pFCPUFFim_682
CTe/infCte/imp/ICMSUFFim/pICMSUFFim|1|1|$V3|pICMSUFFim_677
CTe/infCte/imp/ICMSUFFim/pICMSInter|1|1|$V3|pICMSInter_678
CTe/infCte/imp/ICMSUFFim/vFCPUFFim|1|1|$V13|vFCPUFFim_683
CTe/infCte/imp/ICMSUFFim/vICMSUFFim|1|1|$V13|vICMSUFFim_680
CTe/infCte/imp/ICMSUFFim/vICMSUFIni|1|1|$V13|vICMSUFIni_681
CTe/infCte/imp/IBSCBS|0|1||
CTe/infCte/imp/IBSCBS/CST|1|1|[0-9]{3}|CST_1580
CTe/infCte/imp/IBSCBS/cClassTrib|1|1|[0-9]{6}|cClassTrib_1581
CTe/infCte/imp/IBSCBS/indDoacao|0|1|1|
CTe/infCte/imp/IBSCBS/gIBSCBS|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/vBC|1|1|$V13|vBC_1582
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF|1|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/pIBSUF|1|1|$P4|pIBSUF_1583
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/gDif|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/gDif/pDif|1|1|$P4|pDif_1584
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/gDif/vDif|1|1|$V13|vDif_1585
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/gDevTrib|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/gDevTrib/vDevTrib|1|1|$V13|vDevTrib_1586
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/gRed|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/gRed/pRedAliq|1|1|$P4|pRedAliq_1587
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/gRed/pAliqEfet|1|1|$P4|pAliqEfet_1588
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSUF/vIBSUF|1|1|$V13|vIBSUF_1589
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun|1|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/pIBSMun|1|1|$P4|pIBSMun_1590
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/gDif|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/gDif/pDif|1|1|$P4|pDif_1591
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/gDif/vDif|1|1|$V13|vDif_1592
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/gDevTrib|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/gDevTrib/vDevTrib|1|1|$V13|vDevTrib_1593
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/gRed|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/gRed/pRedAliq|1|1|$P4|pRedAliq_1594
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/gRed/pAliqEfet|1|1|$P4|pAliqEfet_1595
CTe/infCte/imp/IBSCBS/gIBSCBS/gIBSMun/vIBSMun|1|1|$V13|vIBSMun_1596
CTe/infCte/imp/IBSCBS/gIBSCBS/vIBS|1|1|$V13|vIBS_1597
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS|1|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/pCBS|1|1|$P4|pCBS_1598
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/gDif|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/gDif/pDif|1|1|$P4|pDif_1599
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/gDif/vDif|1|1|$V13|vDif_1600
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/gDevTrib|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/gDevTrib/vDevTrib|1|1|$V13|vDevTrib_1601
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/gRed|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/gRed/pRedAliq|1|1|$P4|pRedAliq_1602
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/gRed/pAliqEfet|1|1|$P4|pAliqEfet_1603
CTe/infCte/imp/IBSCBS/gIBSCBS/gCBS/vCBS|1|1|$V13|vCBS_1604
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular/CSTReg|1|1|[0-9]{3}|CSTReg_1605
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular/cClassTribReg|1|1|[0-9]{6}|cClassTribReg_1606
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular/pAliqEfetRegIBSUF|1|1|$P4|pAliqEfetRegIBSUF_1607
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular/vTribRegIBSUF|1|1|$V13|vTribRegIBSUF_1608
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular/pAliqEfetRegIBSMun|1|1|$P4|pAliqEfetRegIBSMun_1609
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular/vTribRegIBSMun|1|1|$V13|vTribRegIBSMun_1610
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular/pAliqEfetRegCBS|1|1|$P4|pAliqEfetRegCBS_1611
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribRegular/vTribRegCBS|1|1|$V13|vTribRegCBS_1612
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribCompraGov|0|1||
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribCompraGov/pAliqIBSUF|1|1|$P4|pAliqIBSUF_1613
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribCompraGov/vTribIBSUF|1|1|$V13|vTribIBSUF_1614
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribCompraGov/pAliqIBSMun|1|1|$P4|pAliqIBSMun_1615
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribCompraGov/vTribIBSMun|1|1|$V13|vTribIBSMun_1616
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribCompraGov/pAliqCBS|1|1|$P4|pAliqCBS_1617
CTe/infCte/imp/IBSCBS/gIBSCBS/gTribCompraGov/vTribCBS|1|1|$V13|vTribCBS_1618
CTe/infCte/imp/IBSCBS/gEstornoCred|0|1||
CTe/infCte/imp/IBSCBS/gEstornoCred/vIBSEstCred|1|1|$V13|vIBSEstCred_1619
CTe/infCte/imp/IBSCBS/gEstornoCred/vCBSEstCred|1|1|$V13|vCBSEstCred_1620
CTe/infCte/imp/vTotDFe|0|1|$V13|vTotDFe_1621
CTe/infCte/infCTeNorm|0|1||
CTe/infCte/infCTeNorm/infCarga|1|1||
CTe/infCte/infCTeNorm/infCarga/vCarga|0|1|$V13|vCarga_671
CTe/infCte/infCTeNorm/infCarga/proPred|1|1|$S1-60|proPred_271
CTe/infCte/infCTeNorm/infCarga/xOutCat|0|1|$S1-30|
CTe/infCte/infCTeNorm/infCarga/infQ|1|0||#infQ
CTe/infCte/infCTeNorm/infCarga/infQ/cUnid|1|1|0[0-5]|cUnid_274
CTe/infCte/infCTeNorm/infCarga/infQ/tpMed|1|1|$S1-20|tpMed_275
CTe/infCte/infCTeNorm/infCarga/infQ/qCarga|1|1|$Q4|qCarga_276
CTe/infCte/infCTeNorm/infCarga/vCargaAverb|0|1|$V13|
CTe/infCte/infCTeNorm/infDoc|0|1||
CTe/infCte/infCTeNorm/infDoc/infNF|0|0||#InfNF
CTe/infCte/infCTeNorm/infDoc/infNF/nRoma|0|1|$S1-20|
CTe/infCte/infCTeNorm/infDoc/infNF/nPed|0|1|$S1-20|
CTe/infCte/infCTeNorm/infDoc/infNF/mod|1|1|01|04|mod_605
CTe/infCte/infCTeNorm/infDoc/infNF/serie|1|1|$S1-3|serie_132
CTe/infCte/infCTeNorm/infDoc/infNF/nDoc|1|1|$S1-20|nDoc_133
CTe/infCte/infCTeNorm/infDoc/infNF/dEmi|1|1|$D|dEmi_134
CTe/infCte/infCTeNorm/infDoc/infNF/vBC|1|1|$V13|vBC_135
CTe/infCte/infCTeNorm/infDoc/infNF/vICMS|1|1|$V13|vICMS_136
CTe/infCte/infCTeNorm/infDoc/infNF/vBCST|1|1|$V13|vBCST_137
CTe/infCte/infCTeNorm/infDoc/infNF/vST|1|1|$V13|vST_138
CTe/infCte/infCTeNorm/infDoc/infNF/vProd|1|1|$V13|vProd_139
CTe/infCte/infCTeNorm/infDoc/infNF/vNF|1|1|$V13|vNF_140
CTe/infCte/infCTeNorm/infDoc/infNF/nCFOP|1|1|[123567][0-9]{3}|nCFOP_141
CTe/infCte/infCTeNorm/infDoc/infNF/nPeso|0|1|$Q4|
CTe/infCte/infCTeNorm/infDoc/infNF/PIN|0|1|[1-9][0-9]{1,8}|
CTe/infCte/infCTeNorm/infDoc/infNF/dPrev|0|1|$D|
CTe/infCte/infCTeNorm/infDoc/infNFe|0|0||#InfNFe
CTe/infCte/infCTeNorm/infDoc/infNFe/chave|1|1|$CHAVE|chave_156
CTe/infCte/infCTeNorm/infDoc/infNFe/PIN|0|1|[1-9][0-9]{1,8}|pin_157
CTe/infCte/infCTeNorm/infDoc/infNFe/dPrev|0|1|$D|
CTe/infCte/infCTeNorm/infDoc/infOutros|0|0||#InfOutros
CTe/infCte/infCTeNorm/infDoc/infOutros/tpDoc|1|1|00|10|59|65|99|tpDoc_159
CTe/infCte/infCTeNorm/infDoc/infOutros/descOutros|0|1|$S1-100|descOutros_160
CTe/infCte/infCTeNorm/infDoc/infOutros/nDoc|0|1|$S1-20|nDoc_161
CTe/infCte/infCTeNorm/infDoc/infOutros/dEmi|0|1|$D|dEmi_162
CTe/infCte/infCTeNorm/infDoc/infOutros/vDocFisc|0|1|$V13|vDocFisc_163
CTe/infCte/infCTeNorm/infDoc/infOutros/dPrev|0|1|$D|dPrev_801
CTe/infCte/infCTeNorm/docAnt|0|1||
CTe/infCte/infCTeNorm/docAnt/emiDocAnt|1|0||#emiDocAnt
CTe/infCte/infCTeNorm/docAnt/emiDocAnt/CNPJ|0|1|$CNPJ|CNPJ_284
CTe/infCte/infCTeNorm/docAnt/emiDocAnt/CPF|0|1|$CPF|
CTe/infCte/infCTeNorm/docAnt/emiDocAnt/IE|0|1|$IE|IE_286
CTe/infCte/infCTeNorm/docAnt/emiDocAnt/UF|0|1|$UF|UF_287
CTe/infCte/infCTeNorm/docAnt/emiDocAnt/xNome|1|1|$S1-60|xNome_288
CTe/infCte/infCTeNorm/docAnt/emiDocAnt/idDocAnt|1|2||
CTe/infCte/infCTeNorm/docAnt/emiDocAnt/idDocAnt/idDocAntEle|0|0||#idDocAntEle
CTe/infCte/infCTeNorm/docAnt/emiDocAnt/idDocAnt/idDocAntEle/chCTe|1|1|$CHAVE|chCTe_1410
CTe/infCte/infCTeNorm/infModal|1|1||
CTe/infCte/infCTeNorm/infModal/@versaoModal|1|1|4\.00|versaoModal_636
CTe/infCte/infCTeNorm/infModal/rodo|1|1||
CTe/infCte/infCTeNorm/infModal/rodo/RNTRC|1|1|[0-9]{8}|ISENTO|rntrc_305
CTe/infCte/infCTeNorm/cobr|0|1||
CTe/infCte/infCTeNorm/cobr/fat|0|1||
CTe/infCte/infCTeNorm/cobr/fat/nFat|0|1|$S1-60|nfat_637
CTe/infCte/infCTeNorm/cobr/fat/vOrig|0|1|$V13|vOrig_638
CTe/infCte/infCTeNorm/cobr/fat/vDesc|0|1|$V13|vDesc_639
CTe/infCte/infCTeNorm/cobr/fat/vLiq|0|1|$V13|vLiq_640
CTe/infCte/infCTeNorm/infCteSub|0|1||
CTe/infCte/infCTeNorm/infCteSub/chCte|1|1|$CHAVE|chcte_452
CTe/infCte/infCTeNorm/infCteSub/indAlteraToma|0|1|1|indAlteraToma_1412
CTe/infCte/infCTeNorm/infServVinc|0|1||
CTe/infCte/infCTeNorm/infServVinc/infCTeMultimodal|1|0||#infCTeMultimodal
CTe/infCte/infCTeNorm/infServVinc/infCTeMultimodal/chCTeMultimodal|1|1|$CHAVE|ChCTeMultimodal_1415
CTe/infCte/infCteComp|0|10||#infCTeComp
CTe/infCte/infCteComp/chCTe|1|1|$CHAVE|chave_467 chCTE_1414
CTe/infCte/autXML|0|10||
CTe/infCte/autXML/CNPJ|0|1|$CNPJ|
CTe/infCte/autXML/CPF|0|1|$CPF|
CTe/infCte/infRespTec|0|1||
CTe/infCte/infRespTec/CNPJ|1|1|$CNPJ|CNPJ_471
CTe/infCte/infRespTec/xContato|1|1|$S2-60|xContato_472
CTe/infCte/infRespTec/email|1|1|$S6-60|email_473
CTe/infCte/infRespTec/fone|1|1|[0-9]{7,12}|fone_474
CTe/infCte/infRespTec/idCSRT|0|1|[0-9]{3}|idCSRT_475
CTe/infCte/infRespTec/hashCSRT|0|1|[A-Za-z0-9+/]{27}=|hashCSRT_476
CTe/infCTeSupl|1|1||
CTe/infCTeSupl/qrCodCTe|1|1|((HTTPS?|https?)://.*\?chCTe=[0-9]{44}&tpAmb=[1-2](&sign=[!-ÿ]{1}[ -ÿ]{0,}[!-ÿ]{1})?)|
CTe/Signature|0|1||
)";

}  // namespace

// Turns the table text into lines in the same order. That order carries meaning for the check: the
// first line names the document element and the position of a line is its place in the schema
// sequence, so rows cannot be sorted or moved freely.
Leiaute LerLeiaute(const QString& texto) {
  Leiaute out;
  for (const QString& bruta : texto.split(u'\n')) {
    const QString l = bruta.trimmed();
    // Blank lines include the one right after the opening of the raw string. "#" marks a comment
    // only at the start of a line; the "#ObsCont" kind of entry sits in the last field and is not
    // affected.
    if (l.isEmpty() || l.startsWith(u'#')) continue;
    // The pattern may hold "|": the first three fields and the last one are fixed.
    const QStringList p = l.split(u'|');
    // Path, minimum, maximum and type are the least a line can have. One malformed line stops the
    // whole reading, so no partial layout is returned.
    if (p.size() < 4) throw Exception(QStringLiteral("Linha de leiaute inválida: %1").arg(l));
    Linha x;
    x.caminho = p[0].trimmed();
    // toInt gives 0 for text that is not a number, so a typing error here reads as "optional", and
    // in the maximum below as "unbounded", without an exception.
    x.minimo = p[1].toInt();
    x.maximo = p[2].toInt();
    // With five or more fields the last one is taken as the ids. A line whose pattern contains "|"
    // must therefore end with an ids field, even an empty one: "x|1|1|1|2|" gives the pattern
    // "1|2", but "x|1|1|1|2" gives the pattern "1" and the id "2".
    const bool comIds = p.size() >= 5;
    // Puts back together a pattern that the split cut at its own "|". For
    // "CTe/infCte/ide/serie|1|1|0|[1-9][0-9]{0,2}|serie_11" there are 6 fields, so 6 - 4 = 2 are
    // taken from index 3 and joined as "0|[1-9][0-9]{0,2}". Short names are expanded after the
    // join, so tipo sees the complete field.
    x.padrao = tipo(p.mid(3, comIds ? p.size() - 4 : p.size() - 3).join(u'|').trimmed());
    // Ids are separated by blanks, as in "xNome_231 xNome_471", which gives two. An empty field
    // gives an empty list because empty parts are dropped.
    if (comIds) x.ids = p.last().split(u' ', Qt::SkipEmptyParts);
    out.push_back(std::move(x));
  }
  return out;
}

// The table is parsed on the first call and the same object is handed out afterwards, so the
// reference stays valid for the rest of the program and callers can keep it.
const Leiaute& LeiauteCTe() {
  // The decoding matters because some patterns hold the range "!-ÿ". Taken byte by byte, the "ÿ"
  // would become two characters and the range would change.
  static const Leiaute l = LerLeiaute(QString::fromUtf8(kTabela));
  return l;
}

namespace {

// Gives the name without its namespace prefix: "ds:Signature" becomes "Signature" and "CTe" stays
// as it is. Names are compared this way throughout the check, so the prefix a sender chose makes
// no difference, and the namespace address itself is not compared.
QString local(const pugi::xml_node& n) {
  const QString s = QString::fromUtf8(n.name());
  const qsizetype p = s.indexOf(u':');
  return p < 0 ? s : s.mid(p + 1);
}

// Walks one document against one layout. The constructor turns the table into lookups by path,
// elemento recurses through the XML building the same kind of path, and valor tests the texts.
// Faults are gathered in falhas and the walk goes on, so one run reports many problems at once.
// Use a new object for each document, because falhas is never cleared.
struct Verificador {
  std::map<QString, int> indice;                  // path -> line
  std::map<QString, std::vector<int>> filhos;     // path -> lines of its children
  std::map<QString, QRegularExpression> padroes;  // path -> anchored pattern
  // A reference, not a copy: the layout has to outlive this object, and the line numbers kept in
  // the maps index into it.
  const Leiaute& l;
  QStringList falhas;
  QString rotulo;  // the document and its layout version, in the faults

  explicit Verificador(const Leiaute& leiaute) : l(leiaute) {
    const QString raiz = l.empty() ? QString() : l.front().caminho;
    // Chosen by the root path of the table. Any root other than "MDFe", and an empty layout too,
    // gets the CT-e label, so a layout for another document needs its own case here or its
    // messages will name the wrong one.
    rotulo = raiz == u"MDFe" ? QStringLiteral("MDF-e 3.00") : QStringLiteral("CT-e 4.00");
    for (int i = 0; i < int(l.size()); ++i) {
      // emplace keeps the first entry, so if a path were listed twice its position and pattern
      // would come from the earlier line.
      indice.emplace(l[i].caminho, i);
      const qsizetype barra = l[i].caminho.lastIndexOf(u'/');
      // The parent is what precedes the last "/", so "CTe/infCte/@Id" is filed under "CTe/infCte"
      // together with the child elements, and attributes share the occurrence check. The root has
      // no slash, lastIndexOf gives -1 and it gets no parent.
      if (barra > 0) filhos[l[i].caminho.left(barra)].push_back(i);
      // Group elements get no entry, and elemento relies on that to tell them from elements with a
      // value. The (?:...) keeps the anchors around the whole alternation: in "\A0|1\z" the first
      // anchor would bind to "0" alone and the last to "1", so "05" would pass. \z, unlike $, also
      // refuses a trailing line break.
      if (!l[i].padrao.isEmpty())
        padroes.emplace(l[i].caminho, QRegularExpression(QStringLiteral("\\A(?:") + l[i].padrao + QStringLiteral(")\\z")));
    }
  }

  // Tests one text, of an attribute or of an element without children, against the pattern of its
  // path. A path without a pattern is accepted as it is.
  void valor(const QString& caminho, const QString& v) {
    auto p = padroes.find(caminho);
    if (p == padroes.end()) return;
    // Both arguments go into a single arg call so that they are replaced in one pass. With chained
    // calls, a "%2" inside the path would be taken for a placeholder.
    if (!p->second.match(v).hasMatch()) falhas << QStringLiteral("%1: valor \"%2\" fora do padrão do leiaute").arg(caminho, v);
  }

  // Checks a node and, through recursion, what is below it. The order is: the node itself, its
  // attributes, its child elements, its own text, and last the occurrence counts, which need the
  // attributes and children to have been counted. Faults inside a child thus come before a missing
  // sibling is reported.
  void elemento(const pugi::xml_node& n, const QString& caminho) {
    // An unknown element is reported once and its content is not visited; otherwise each of its
    // descendants would add a fault of its own.
    if (!indice.count(caminho)) {
      falhas << QStringLiteral("%1: elemento fora do leiaute do %2").arg(caminho, rotulo);
      return;
    }
    // This comes after the lookup, so a Signature in a place the layout does not list is still a
    // fault. Without this return, the elements inside it would be reported as unknown, since the
    // table stops at CTe/Signature.
    if (local(n) == u"Signature") return;  // the signature's own rules are xmldsig's
    // Local to the call, so occurrences are counted per parent instance: two Comp groups with one
    // xNome each give 1 and 1, not 2.
    std::map<QString, int> vistos;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      const QString nome = QString::fromUtf8(a.name());
      // pugixml does not process namespaces and hands their declarations over as ordinary
      // attributes; without this skip they would be reported as outside the layout.
      if (nome == u"xmlns" || nome.startsWith(QLatin1String("xmlns:"))) continue;
      const QString c = caminho + QStringLiteral("/@") + nome;
      if (!indice.count(c)) {
        falhas << QStringLiteral("%1: atributo fora do leiaute do %2").arg(c, rotulo);
        continue;
      }
      // Counted like a child element, so the loop at the end also finds a missing required
      // attribute such as CTe/infCte/@versao.
      ++vistos[c];
      valor(c, QString::fromUtf8(a.value()));
    }
    // Highest table position met so far among the children of this node; -1 lets any first child
    // pass.
    int ultimo = -1;
    bool temFilho = false;
    for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
      // Text, comments and processing instructions have no place in the sequence and do not make
      // the node a parent.
      if (f.type() != pugi::node_element) continue;
      temFilho = true;
      const QString c = caminho + u'/' + local(f);
      auto it = indice.find(c);
      // An unknown child has no position, so it is left out of the order and the counts. The
      // recursive call below is what reports it.
      if (it != indice.end()) {
        // Strictly less, so repetitions of the same element, which share a position, are accepted.
        if (it->second < ultimo) falhas << QStringLiteral("%1: fora da ordem do leiaute").arg(c);
        // The maximum is kept so that a misplaced element does not lower the mark. With cUF at 5,
        // cCT at 6 and CFOP at 7, the sequence cUF, CFOP, cCT flags cCT (6 < 7) and the mark stays
        // at 7, so natOp at 8 passes without a second fault.
        ultimo = std::max(ultimo, it->second);
        ++vistos[c];
      }
      elemento(f, c);
    }
    // Runs for elements without child elements whose path has a pattern. An empty element gives an
    // empty text, which is still tested, so a tag that is present but blank is a fault where the
    // pattern asks for content, even if its minimum is 0.
    if (!temFilho && padroes.count(caminho)) valor(caminho, QString::fromUtf8(n.text().get()));
    // operator[] creates an empty list for a path without children, so the loop simply does
    // nothing there; it is also why this method could not be const.
    for (int i : filhos[caminho]) {
      const Linha& x = l[i];
      const int q = vistos.count(x.caminho) ? vistos[x.caminho] : 0;
      // Reached only when the parent is in the document, so a required child of an absent optional
      // group is not demanded: toma4/xNome has minimum 1, yet nothing is reported when toma4
      // itself is missing.
      if (q < x.minimo) falhas << QStringLiteral("%1: obrigatório e ausente").arg(x.caminho);
      // The guard keeps 0 as "no limit", as for infNFe; autXML, with 10, is reported from the
      // eleventh on.
      if (x.maximo > 0 && q > x.maximo)
        falhas << QStringLiteral("%1: %2 ocorrências, o leiaute admite %3").arg(x.caminho).arg(q).arg(x.maximo);
    }
  }
};

// The document element the layout describes (its first line), the root or inside a message.
pugi::xml_node acharDocumento(const pugi::xml_node& n, const QString& nome) {
  // Depth first, testing the node before its children, so the first match in document order wins
  // and later documents in the same message are not looked at. A null node has an empty name and
  // no children, so it falls through to the null result.
  if (local(n) == nome) return n;
  for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling())
    if (f.type() == pugi::node_element)
      if (pugi::xml_node c = acharDocumento(f, nome)) return c;
  return {};
}

}  // namespace

// An empty list means no fault was found. Problems with the text itself come back as an entry
// starting with "/:", not as an exception, so callers have to look at the result.
QStringList VerificarLeiaute(const QByteArray& xml, const Leiaute& leiaute) {
  pugi::xml_document d;
  // load_buffer works on its own copy, so xml is left unchanged. The nodes used below are handles
  // into d, which has to live until the check ends.
  if (!d.load_buffer(xml.constData(), size_t(xml.size()))) return {QStringLiteral("/: o texto não é XML")};
  // With an empty layout the name falls back to "CTe"; the lookups are then empty as well, so a
  // document found under that name is reported as outside the layout instead of passing.
  const QString raiz = leiaute.empty() ? QStringLiteral("CTe") : leiaute.front().caminho;
  const pugi::xml_node doc = acharDocumento(d.document_element(), raiz);
  if (!doc) return {QStringLiteral("/: sem o elemento ") + raiz};
  Verificador v(leiaute);
  // The walk starts with the layout's root name as its path, not with the position in the message,
  // so the paths match the table even when the document is wrapped in other elements. What
  // surrounds it is not checked.
  v.elemento(doc, raiz);
  return v.falhas;
}

}  // namespace vendor::cte
