#pragma once
// The CT-e tag queries where this builder's rules differ from the document server's
// (module/edoc_control/tx2/SQL_TagsCTe.h, whose fragments serve everything else): the party names
// of a 4.00 CT-e in homologation, the IBS/CBS group, and the four vehicles taken with the traction
// ones first.
#include <algorithm>
#include <deque>

#include "module/edoc_control/tx2/SQL_TagsCTe.h"
#include "module/edoc_control/tx2/SQL_TagsNFe.h"

namespace nativosql::cte {

inline const char* kHomologacao4 = "'CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'";

// The IBS/CBS group of a 4.00 CT-e with its situation, only under the reform
// (REFORMA_TRIBUTARIA_ATIVA 1): the deferral, returned-tax and rate-reduction fields only
// above 0, the regular taxation only with IND_GTRIBREGULAR 1, and the document's total with both
// taxes. The older layouts have no place for it.
inline std::vector<edoc::sqlcte::TColunaCTe> colunasReforma() {
  using edoc::sqlcte::f2;
  using edoc::sqlnfe::f4;
  const std::string ref = ":REFORMA_TRIBUTARIA_ATIVA = 1 AND V.SITUACAO_TRIBUTARIA_IBSCBS IS NOT NULL";
  auto col = [&](const char* campo, const std::string& x, const std::string& cond = std::string()) {
    return edoc::sqlcte::TColunaCTe{campo, "CASE WHEN " + ref + cond + " THEN " + x + " END", "NULL", ""};
  };
  auto acima = [](const std::string& x) { return " AND NVL(V." + x + ", 0) > 0"; };
  std::vector<edoc::sqlcte::TColunaCTe> c = {col("CST_1580", "V.SITUACAO_TRIBUTARIA_IBSCBS"),
                                             col("cClassTrib_1581", "V.CLASSIFICACAO_TRIBUTARIA_IBSCBS"),
                                             col("vBC_1582", f2("NVL(V.BASE_CALCULO_IBS_CBS, 0)"))};
  // The state's IBS, the town's and the CBS share one shape, numbered on.
  int n = 1583;
  auto tributo = [&](const std::string& t, const char* aliquota, const char* valor) {
    auto id = [&](const char* nome) { return std::string(nome) + "_" + std::to_string(n++); };
    static std::deque<std::string> nomes;  // the ids outlive this call
    auto campo = [&](const char* nome) { return nomes.emplace_back(id(nome)).c_str(); };
    const std::string dif = acima("PERC_DIFERIMENTO_" + t), dev = acima("VALOR_" + t + "_DEVOLVIDO"),
                      red = acima("ALIQUOTA_REDUCAO_" + t);
    c.push_back(col(campo(aliquota), f4("NVL(V.ALIQUOTA_" + t + ", 0)")));
    c.push_back(col(campo("pDif"), f4("V.PERC_DIFERIMENTO_" + t), dif));
    c.push_back(col(campo("vDif"), f2("NVL(V.VALOR_DIFERIMENTO_" + t + ", 0)"), dif));
    c.push_back(col(campo("vDevTrib"), f2("V.VALOR_" + t + "_DEVOLVIDO"), dev));
    c.push_back(col(campo("pRedAliq"), f4("V.ALIQUOTA_REDUCAO_" + t), red));
    c.push_back(col(campo("pAliqEfet"), f4("NVL(V.ALIQUOTA_EFETIVA_" + t + ", 0)"), red));
    c.push_back(col(campo(valor), f2("NVL(V.VALOR_" + t + ", 0)")));
  };
  tributo("IBS_UF", "pIBSUF", "vIBSUF");
  tributo("IBS_MUN", "pIBSMun", "vIBSMun");
  c.push_back(col("vIBS_1597", f2("NVL(V.VALOR_IBS_UF, 0) + NVL(V.VALOR_IBS_MUN, 0)")));
  n = 1598;
  tributo("CBS", "pCBS", "vCBS");
  const std::string reg = " AND NVL(V.IND_GTRIBREGULAR, 0) = 1";
  c.push_back(col("CSTReg_1605", "V.SITUACAO_TRIBUTARIA_REGULAR", reg));
  c.push_back(col("cClassTribReg_1606", "V.CLASSIFICACAO_TRIBUTARIA_REGULAR", reg));
  c.push_back(col("pAliqEfetRegIBSUF_1607", f4("NVL(V.ALIQUOTA_EFETIVA_REG_IBS_UF, 0)"), reg));
  c.push_back(col("vTribRegIBSUF_1608", f2("NVL(V.VALOR_TRIB_REG_IBS_UF, 0)"), reg));
  c.push_back(col("pAliqEfetRegIBSMun_1609", f4("NVL(V.ALIQUOTA_EFETIVA_REG_IBS_MUN, 0)"), reg));
  c.push_back(col("vTribRegIBSMun_1610", f2("NVL(V.VALOR_TRIB_REG_IBS_MUN, 0)"), reg));
  c.push_back(col("pAliqEfetRegCBS_1611", f4("NVL(V.ALIQUOTA_EFETIVA_REG_CBS, 0)"), reg));
  c.push_back(col("vTribRegCBS_1612", f2("NVL(V.VALOR_TRIB_REG_CBS, 0)"), reg));
  c.push_back(col("vTotDFe_1621", f2("NVL(V.VALOR_PRESTACAO_SERVICO_TOTAL, 0) + NVL(V.VALOR_IBS_UF, 0) + "
                                     "NVL(V.VALOR_IBS_MUN, 0) + NVL(V.VALOR_CBS, 0)")));
  return c;
}

// Parameters ID_CTE, HASHCSRT and REFORMA_TRIBUTARIA_ATIVA.
inline QString sqlTagsCTe() {
  namespace s = edoc::sqlcte;
  std::vector<s::TColunaCTe> c = s::colunasTagsCTe();
  // The reform group follows the interstate sharing, as in the layout.
  {
    auto depois = std::find_if(c.begin(), c.end(), [](const s::TColunaCTe& x) { return std::string(x.campo) == "vFCPUFFim_683"; });
    const std::vector<s::TColunaCTe> r = colunasReforma();
    c.insert(depois + 1, r.begin(), r.end());
  }
  for (s::TColunaCTe& x : c) {
    const std::string campo = x.campo;
    if (x.e3.empty() || (campo != "xNome_97" && campo != "xNome_115" && campo != "xNome_168" && campo != "xNome_185" &&
                         campo != "xNome_202"))
      continue;
    std::string e4 = x.e3;
    const std::string antigo = s::kHomologacao;
    for (std::size_t p = e4.find(antigo); p != std::string::npos; p = e4.find(antigo, p + 1)) e4.replace(p, antigo.size(), kHomologacao4);
    x.e4 = e4;
  }
  const std::string corpo =
      "\n  FROM TAVRO_FIS.V_CTE V, TAVRO_NFE.PARAMETROS P\n"
      " WHERE V.ID_CTE = :ID_CTE\n"
      "   AND P.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n   AND ";
  return QString::fromStdString(s::selecionarCTe(c, 4) + corpo + s::layout4("V") + "\nUNION ALL\n" +
                                s::selecionarCTe(c, 3) + corpo + s::layout3("V") + "\nUNION ALL\n" +
                                s::selecionarCTe(c, 0) + corpo + s::layoutAntigo("V"));
}

// Traction vehicles (wheel type other than "00") first, then the trailers, four at most.
inline QString sqlTagsCTeVeiculos() {
  return QStringLiteral("SELECT *\n  FROM (SELECT U.*\n          FROM (") + edoc::sqlcte::sqlUniaoVeiculosCTe() +
         QStringLiteral(") U\n"
                        "         ORDER BY (SELECT DECODE(NVL(X.TIPO_RODADO, '00'), '00', 1, 0) FROM TAVRO_FIS.CTE_VEICULO X\n"
                        "                    WHERE X.ID_CTE_VEICULO = U.\"id_cte_veiculo\"), U.\"id_cte_veiculo\")\n"
                        " WHERE ROWNUM <= 4");
}

}  // namespace nativosql::cte
