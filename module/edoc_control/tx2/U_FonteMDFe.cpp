/*
 * Reads from the database the row sets of an MDF-e's TX2 text and stores the text back in the
 * manifest's record. Most queries need only the manifest id and go through porMDFe; those for
 * unloaded documents also take a municipality, and some take technical-note gates as 1 or 0. The
 * gates come from the notas callback, but the row methods never call it themselves: the caller
 * fetches them once through notas and passes the same value to each method that asks for it.
 * Nothing is cached, so a repeated call queries again.
 */
#include "module/edoc_control/tx2/U_FonteMDFe.h"

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/tx2/SQL_TagsMDFe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Variant.h"

namespace edoc::tx2 {

namespace {
TLinhas porMDFe(const char* nome, const QString& sql, int id) {
  return linhasConsulta(QString::fromLatin1(nome), sql, {{"ID_MDFE", Variant(id)}});
}
// Narrows a manifest's documents to one municipality, so it is called once for each municipality
// wanted.
TLinhas porMunicipio(const char* nome, const QString& sql, int id, const QString& ibge) {
  // The code is bound as a number: "0012345" becomes 12345. Text that is empty or not a whole
  // number becomes 0 without an error, so the query would then look for municipality 0.
  return linhasConsulta(QString::fromLatin1(nome), sql,
                        {{"ID_MDFE", Variant(id)}, {"CODIGO_MUNICIPIO_IBGE", Variant(ibge.toLongLong())}});
}
// Oracle SQL has no boolean to compare with in a query, so the gates travel as 1 or 0.
Variant flag(bool b) { return Variant(b ? 1 : 0); }

// The defaults, an empty uf and envia false, are also the answer for a manifest that the query
// does not find.
struct Emitente {
  QString uf;
  bool envia = false;
};
Emitente emitente(int id) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sqlmdfe::kEmitenteMDFe);
  q.ParamByName(QStringLiteral("ID_MDFE")).SetAsInteger(id);
  q.Open();
  if (q.IsEmpty()) return {};
  // Columns are read by position: the state must stay first and the CSRT switch second in
  // kEmitenteMDFe. Only a switch equal to 1 counts as on.
  return {q.Fields()[0]->AsString(), q.Fields()[1]->AsInteger() == 1};
}
}  // namespace

TFonteMDFeBanco::TFonteMDFeBanco(std::function<TNotasMDFe(int)> notas, std::function<void(const QString&, bool)> log)
    : notas_(std::move(notas)), log_(std::move(log)) {}

// Runs the issuer query first, because the time zone bound to FUSO depends on the issuer's state.
// ENVIA_CSRT follows the hash received, not the issuer's switch: a filled hash binds 1 and the
// hash, an empty one binds 0 and Null. The caller must therefore consult enviaCSRT before deciding
// whether to pass a hash.
TLinhas TFonteMDFeBanco::cabecalho(int id, const QString& hash) {
  return linhasConsulta(QStringLiteral("Q_TagsMDFe"), sqlmdfe::kTagsMDFe,
                        {{"ID_MDFE", Variant(id)},
                         {"FUSO", Variant(ObterFusoHorario(emitente(id).uf))},
                         {"ENVIA_CSRT", flag(!hash.isEmpty())},
                         {"HASHCSRT", hash.isEmpty() ? Variant(Null()) : Variant(hash)}});
}
TLinhas TFonteMDFeBanco::municipiosCarregamento(int id) {
  return porMDFe("Q_TagsMDFeMunicipioCarregamento", sqlmdfe::kTagsMDFeMunicipioCarregamento, id);
}
TLinhas TFonteMDFeBanco::percurso(int id) { return porMDFe("Q_TagsMDFePercurso", sqlmdfe::kTagsMDFePercurso, id); }
TLinhas TFonteMDFeBanco::municipiosDescarga(int id) {
  return porMDFe("Q_TagsMunicipioDescarga", sqlmdfe::kTagsMunicipioDescarga, id);
}
TLinhas TFonteMDFeBanco::cte(int id, const QString& ibge) {
  return porMunicipio("Q_TagsMDFeCTe", sqlmdfe::kTagsMDFeCTe, id, ibge);
}
TLinhas TFonteMDFeBanco::ct(int id, const QString& ibge) { return porMunicipio("Q_TagsMDFeCT", sqlmdfe::kTagsMDFeCT, id, ibge); }
TLinhas TFonteMDFeBanco::nfe(int id, const QString& ibge) {
  return porMunicipio("Q_TagsMDFeNFe", sqlmdfe::kTagsMDFeNFe, id, ibge);
}
TLinhas TFonteMDFeBanco::nf(int id, const QString& ibge) { return porMunicipio("Q_TagsMDFeNF", sqlmdfe::kTagsMDFeNF, id, ibge); }
TLinhas TFonteMDFeBanco::lacres(int id) { return porMDFe("Q_TagsMDFeLacre", sqlmdfe::kTagsMDFeLacre, id); }
// Uses the gates passed in and does not ask notas again, so this block agrees with valesPedagio,
// contratantes and pagamentos only if all four receive the same value.
TLinhas TFonteMDFeBanco::rodoviario(int id, const TNotasMDFe& n) {
  return linhasConsulta(QStringLiteral("Q_TagsMDFeModalRodoviario"), sqlmdfe::kTagsMDFeModalRodoviario,
                        {{"ID_MDFE", Variant(id)}, {"NT_2021_001", flag(n.nt2021001)}});
}
TLinhas TFonteMDFeBanco::ciot(int id) { return porMDFe("Q_TagsMDFeCiotRodoviario", sqlmdfe::kTagsMDFeCiotRodoviario, id); }
TLinhas TFonteMDFeBanco::condutores(int id) { return porMDFe("Q_TagsMDFeCondutor", sqlmdfe::kTagsMDFeCondutor, id); }
TLinhas TFonteMDFeBanco::reboques(int id) { return porMDFe("Q_TagsMDFeReboque", sqlmdfe::kTagsMDFeReboque, id); }
TLinhas TFonteMDFeBanco::valesPedagio(int id, const TNotasMDFe& n) {
  return linhasConsulta(QStringLiteral("Q_TagsMDFeValePedagio"), sqlmdfe::kTagsMDFeValePedagio,
                        {{"ID_MDFE", Variant(id)}, {"NT_2021_001", flag(n.nt2021001)}});
}
TLinhas TFonteMDFeBanco::contratantes(int id, const TNotasMDFe& n) {
  return linhasConsulta(QStringLiteral("Q_TagsMDFeContratante"), sqlmdfe::kTagsMDFeContratante,
                        {{"ID_MDFE", Variant(id)}, {"NT_2022_001", flag(n.nt2022001)}});
}
TLinhas TFonteMDFeBanco::seguros(int id) { return porMDFe("Q_TagsMDFeSeguro", sqlmdfe::kTagsMDFeSeguro, id); }
// Keyed by the insurance record's id, not the manifest's, so it is called per insurance.
TLinhas TFonteMDFeBanco::averbacoes(int idSeguro) {
  return linhasConsulta(QStringLiteral("Q_TagsMDFeAverbacao"), sqlmdfe::kTagsMDFeAverbacao,
                        {{"ID_MDFE_SEGURO", Variant(idSeguro)}});
}
// The one query here that depends on three gates; a gate added to its SQL must also be bound in
// this list.
TLinhas TFonteMDFeBanco::pagamentos(int id, const TNotasMDFe& n) {
  return linhasConsulta(QStringLiteral("Q_TagsMDFeInfPag"), sqlmdfe::kTagsMDFeInfPag,
                        {{"ID_MDFE", Variant(id)},
                         {"NT_2021_001", flag(n.nt2021001)},
                         {"NT_2021_002", flag(n.nt2021002)},
                         {"NT_2022_001", flag(n.nt2022001)}});
}
TLinhas TFonteMDFeBanco::componentes(int id) { return porMDFe("Q_TagsMDFeComp", sqlmdfe::kTagsMDFeComp, id); }
TLinhas TFonteMDFeBanco::prazos(int id) { return porMDFe("Q_TagsMDFeInfPrazo", sqlmdfe::kTagsMDFeInfPrazo, id); }
// Without a callback the gates keep the defaults of TNotasMDFe instead of failing on an empty
// std::function.
TNotasMDFe TFonteMDFeBanco::notas(int id) { return notas_ ? notas_(id) : TNotasMDFe{}; }
// Queries the issuer again on each call, separately from the lookup made by cabecalho.
bool TFonteMDFeBanco::enviaCSRT(int id) { return emitente(id).envia; }
QString TFonteMDFeBanco::codigoCSRT() { return codigoCSRTMDFe(); }

void TFonteMDFeBanco::gravarTX2(int id, const QString& texto) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  // An anonymous PL/SQL block that commits by itself, so the text stays stored even if a later
  // step fails. The COMMIT covers the whole database session, and other pending changes in that
  // session become permanent with it.
  q.SQL().SetText(QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET ARQUIVO_TX2 = :TX2 WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"));
  q.ParamByName(QStringLiteral("TX2")).SetAsString(texto);
  q.ParamByName(QStringLiteral("ID_MDFE")).SetAsInteger(id);
  q.ExecSQL();
}

void TFonteMDFeBanco::log(const QString& texto, bool erro) {
  // The callback is optional, and an empty std::function would throw when called.
  if (log_) log_(texto, erro);
}

QString codigoCSRTMDFe() { return qEnvironmentVariable("TAVRO_CSRT_MDFE"); }

// The number is returned as a double, which holds whole numbers exactly up to 9007199254740992.
double proximoLoteMDFe() { return ProximaSequencia(QStringLiteral("tavro_fis.sq_mdfe_numero_lote")); }

}  // namespace edoc::tx2
