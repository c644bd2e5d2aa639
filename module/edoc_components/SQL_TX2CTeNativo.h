#pragma once
// The CT-e tag queries where this builder's rules differ from the document server's
// (module/edoc_control/tx2/SQL_TagsCTe.h, whose fragments serve everything else): the party names
// of a 4.00 CT-e in homologation, and the four vehicles taken with the traction ones first.
#include "module/edoc_control/tx2/SQL_TagsCTe.h"

namespace nativosql::cte {

inline const char* kHomologacao4 = "'CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'";

// Parameters ID_CTE and HASHCSRT.
inline QString sqlTagsCTe() {
  namespace s = edoc::sqlcte;
  std::vector<s::TColunaCTe> c = s::colunasTagsCTe();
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
