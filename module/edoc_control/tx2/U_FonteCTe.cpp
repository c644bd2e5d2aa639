/*
 * Reads from the database the rows and e-mails needed for a CT-e's TX2 text, and writes the text
 * back to the CT-e's own record. The row methods pair a query name with its SQL and hand both to
 * linhasConsulta, mostly through porCTe, keeping no result between calls. enviaCSRT and codigoCSRT
 * supply the switch and the code for the CSRT hash, while the hash itself reaches the SQL only as
 * an argument of cabecalho, so it must be ready before the header is read. The log callback is the
 * only state an instance holds.
 */
#include "module/edoc_control/tx2/U_FonteCTe.h"

#include "module/edoc_control/tx2/SQL_TagsCTe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Variant.h"

namespace edoc::tx2 {

namespace {
// Serves the queries whose only parameter is ID_CTE. A query with another parameter goes to
// linhasConsulta directly, as in cabecalho and componentesComplemento. nome is converted as
// Latin-1, so keep it plain ASCII.
TLinhas porCTe(const char* nome, const QString& sql, int idCte) {
  return linhasConsulta(QString::fromLatin1(nome), sql, {{"ID_CTE", Variant(idCte)}});
}
}  // namespace

TFonteCTeBanco::TFonteCTeBanco(std::function<void(const QString&, bool)> log) : log_(std::move(log)) {}

TLinhas TFonteCTeBanco::cabecalho(int idCte, const QString& hashCSRT) {
  // Built on the first call, then kept until the program ends and shared by all instances, so the
  // builder must not depend on the CT-e or on a setting that can change later. The other static
  // sql locals here follow the same rule.
  static const QString sql = sqlcte::sqlTagsCTe();
  // An empty hash is bound as Null, not as an empty text, so the query can test for a missing hash
  // with IS NULL.
  return linhasConsulta(QStringLiteral("Q_TagsCTe"), sql,
                        {{"ID_CTE", Variant(idCte)}, {"HASHCSRT", hashCSRT.isEmpty() ? Variant(Null()) : Variant(hashCSRT)}});
}
TLinhas TFonteCTeBanco::infNFe(int idCte) {
  static const QString sql = sqlcte::sqlTagsCTeInfNFe();
  return porCTe("Q_TagsCTeInfNFe", sql, idCte);
}
TLinhas TFonteCTeBanco::infOutros(int idCte) { return porCTe("Q_TagsCTeInfOutros", sqlcte::kTagsCTeInfOutros, idCte); }
TLinhas TFonteCTeBanco::componentes(int idCte) { return porCTe("Q_TagsCTeCompPrest", sqlcte::kTagsCTeCompPrest, idCte); }
TLinhas TFonteCTeBanco::carga(int idCte) { return porCTe("Q_TagsCTeCarga", sqlcte::kTagsCTeCarga, idCte); }
TLinhas TFonteCTeBanco::seguro(int idCte) {
  static const QString sql = sqlcte::sqlTagsCTeSeguro();
  return porCTe("Q_TagsCTeSeguro", sql, idCte);
}
TLinhas TFonteCTeBanco::emissoresDocAnterior(int idCte) {
  static const QString sql = sqlcte::sqlCTeDocAnteriorEmissor();
  return porCTe("Q_CTeDocAnteeriorEmissor", sql, idCte);
}
TLinhas TFonteCTeBanco::docAnterior(int idCte) {
  static const QString sql = sqlcte::sqlCteDocAnterior();
  return porCTe("Q_CteDocAnterior", sql, idCte);
}
TLinhas TFonteCTeBanco::multimodal(int idCte) {
  static const QString sql = sqlcte::sqlTagsCTeDocMultimodal();
  return porCTe("Q_TagsCTeDocMultimodal", sql, idCte);
}
TLinhas TFonteCTeBanco::complementos(int idCte) {
  return porCTe("Q_TagsCTeComplemento", sqlcte::kTagsCTeComplemento, idCte);
}
// Keyed by the complement's own id, not the CT-e's. Both are plain ints, so the compiler will not
// catch a swap.
TLinhas TFonteCTeBanco::componentesComplemento(int idComplemento) {
  return linhasConsulta(QStringLiteral("Q_TagsCTeComplementoCompPrest"), sqlcte::kTagsCTeComplementoCompPrest,
                        {{"ID_CTE_COMPLEMENTO", Variant(idComplemento)}});
}
TLinhas TFonteCTeBanco::valePedagio(int idCte) {
  static const QString sql = sqlcte::sqlTagsCTeValePedagio();
  return porCTe("Q_TagsCTeValePedagio", sql, idCte);
}
TLinhas TFonteCTeBanco::veiculos(int idCte) {
  static const QString sql = sqlcte::sqlTagsCTeVeiculos();
  return porCTe("Q_TagsCTeVeiculos", sql, idCte);
}
TLinhas TFonteCTeBanco::motoristas(int idCte) {
  static const QString sql = sqlcte::sqlTagsCTeMotoristas();
  return porCTe("Q_TagsCTeMotoristas", sql, idCte);
}

QString TFonteCTeBanco::emails(int idCte) { return emailsCTe(idCte, log_); }

// True only when the first row's flag is exactly 1. A null flag becomes 0 through NVL, and a
// company without a PARAMETROS row drops out of the join and leaves no row, so both cases give
// false.
bool TFonteCTeBanco::enviaCSRT(int idCte) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA\n"
                                 "  FROM TAVRO_FIS.CTE C, TAVRO_NFE.PARAMETROS P\n"
                                 " WHERE C.ID_CTE = :ID_CTE\n"
                                 "   AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"));
  q.ParamByName(QStringLiteral("ID_CTE")).SetAsInteger(idCte);
  q.Open();
  return !q.IsEmpty() && q.Fields()[0]->AsInteger() == 1;
}

QString TFonteCTeBanco::codigoCSRT() { return codigoCSRTCTe(); }

// Replaces whatever text the record held before; for an unknown id the UPDATE matches no row.
void TFonteCTeBanco::gravarTX2(int idCte, const QString& texto) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("UPDATE TAVRO_FIS.CTE SET ARQUIVO_TX2 = :TX2 WHERE ID_CTE = :ID_CTE"));
  q.ParamByName(QStringLiteral("TX2")).SetAsString(texto);
  q.ParamByName(QStringLiteral("ID_CTE")).SetAsInteger(idCte);
  q.ExecSQL();
}

void TFonteCTeBanco::log(const QString& texto, bool erro) {
  // Calling an empty std::function throws, and the constructor allows a source without a callback.
  if (log_) log_(texto, erro);
}

// Keeps the query's order and any repeats. Rows with " a ", a blank and "b" give "a,b"; the blank
// one logs three red lines, with the party's role, the hint, and its id and name. Without a
// callback a blank row is passed over silently.
QString emailsCTe(int idCte, const std::function<void(const QString&, bool)>& log) {
  TQuery q;
  q.SetName(QStringLiteral("Q_EnvEmail"));
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sqlcte::kEnvEmailCTe);
  q.ParamByName(QStringLiteral("ID_CTE")).SetAsInteger(idCte);
  q.Open();
  QString lista;
  for (q.First(); !q.Eof(); q.Next()) {
    const QString email = q.FieldByName(QStringLiteral("EMAIL"))->AsString().trimmed();
    const QString papel = q.FieldByName(QStringLiteral("PAPEL"))->AsString();
    if (!email.isEmpty()) {
      lista = lista.trimmed();
      lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + email;
    } else if (log) {
      log(QStringLiteral("Email não enviado ao ") + papel, true);
      log(QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""), true);
      log(papel + QStringLiteral(": ") + q.FieldByName(QStringLiteral("ID_ENTIDADE"))->AsString() + QStringLiteral(" - ") +
              q.FieldByName(QStringLiteral("NOME"))->AsString(),
          true);
    }
  }
  return lista;
}

// Reads the environment on each call; an unset variable gives an empty string.
QString codigoCSRTCTe() { return qEnvironmentVariable("TAVRO_CSRT_CTE"); }

double proximoLoteCTe() { return ProximaSequencia(QStringLiteral("tavro_fis.sq_cte_numero_lote")); }

}  // namespace edoc::tx2
