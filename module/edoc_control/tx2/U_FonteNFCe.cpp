/*
 * Supplies the data for the TX2 text of a point-of-sale coupon, nearly all of it from the
 * point-of-sale connection. The larger queries follow one path: consulta finds or creates a named
 * TQuery, atribuir sets its parameters, and lerLinhas copies out the rows and closes it for the
 * next use. Single values go through valorPdv in free functions, which can be used without a
 * source object and to which several methods simply forward. The source holds the reusable
 * queries, the environment answer once read, and the context with its callbacks and layout
 * versions.
 */
#include "module/edoc_control/tx2/U_FonteNFCe.h"

#include "module/edoc_control/tx2/SQL_TagsNFCe.h"
#include "module/framework/U_Global_Library.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "module/edoc_control/U_ValorConsulta.h"

namespace edoc::tx2 {

namespace {

using ParametrosFonteNFCe = std::initializer_list<std::pair<const char*, Variant>>;

// A name that the SQL does not contain is skipped without an error, so a misspelt name leaves its
// parameter unset. The list's values live only until the calling statement ends, so they are
// assigned at once and the list must not be stored.
void atribuir(TQuery& q, ParametrosFonteNFCe params) {
  for (const auto& [p, valor] : params)
    if (TParam* t = q.Params().FindParam(QString::fromLatin1(p))) t->SetValue(valor);
}

// Copies every row into plain values, so the result no longer depends on the query and stays valid
// when the same TQuery is opened again with other parameters.
TLinhas lerLinhas(TQuery& q) {
  TLinhas r;
  for (q.First(); !q.Eof(); q.Next()) {
    TLinha l;
    l.reserve(q.FieldCount());
    for (int i = 0; i < q.FieldCount(); ++i) {
      const TField* f = q.Fields()[i];
      // A database null stays nullopt, which keeps it distinct from a field whose text is empty.
      l.push_back({f->FieldName(), f->IsNull() ? std::nullopt : std::optional<QString>(f->AsString())});
    }
    r.push_back(std::move(l));
  }
  // The query object is reused, so it must be closed before the next call changes its parameters;
  // otherwise the following Open could leave the old rows in place.
  q.Close();
  return r;
}

Variant valorPdv(const QString& sql, ParametrosFonteNFCe params) {
  return edoc::consulta::PrimeiroValor(kConexaoPontoVenda, sql, params, edoc::consulta::Ausente::Ignora);
}

}  // namespace

// Gives 0 when no company is found, so callers must treat 0 as unknown and not as a company code.
int obterEmpresaCupom(double idCupom) {
  const Variant v =
      valorPdv(QStringLiteral("SELECT CODIGO_EMPRESA FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"), {{"ID_CUPOM", Variant(idCupom)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}

// The model code comes through a join, so a coupon without a linked model gives an empty string,
// as VarToStr turns Null into one.
QString obterModeloCupom(double idCupom) {
  return VarToStr(valorPdv(QStringLiteral("SELECT M.CODIGO FROM TAVRO_PDV.CUPOM C, TAVRO_PDV.MODELO_DOCUMENTO_EFD M\n"
                                          " WHERE M.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD AND C.ID_CUPOM = :ID_CUPOM"),
                           {{"ID_CUPOM", Variant(idCupom)}}));
}

// As with the company, 0 stands for a coupon without a category.
int obterCategoriaCupom(double idCupom) {
  const Variant v = valorPdv(QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"),
                             {{"ID_CUPOM", Variant(idCupom)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}

QString obterCnpjIntermediadorCategoria(int categoria) {
  return VarToStr(valorPdv(QStringLiteral("SELECT CNPJ_INTERMEDIADOR FROM TAVRO_PDV.CATEGORIA_PEDIDO\n"
                                          " WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA"),
                           {{"CATEGORIA", Variant(categoria)}}));
}

QString obterPerfilCategoriaCupom(int categoria) {
  return VarToStr(valorPdv(QStringLiteral("SELECT IDENTIFICACAO_PERFIL FROM TAVRO_PDV.CATEGORIA_PEDIDO\n"
                                          " WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA"),
                           {{"CATEGORIA", Variant(categoria)}}));
}

// The database function decides the date from the note, company, model, layout version and
// environment. A null answer becomes date zero, which callers must tell apart from a real start
// date.
TDateTime obterVigenciaNotaTecnicaCupom(const QString& nota, int empresa, const QString& modelo, const QString& ambiente,
                                        double versao) {
  const Variant v = valorPdv(QStringLiteral("SELECT TAVRO_PDV.DATAVIGENCIANOTATECNICA(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, "
                                            ":VERSAO, :AMBIENTE) DATA_VIGENCIA FROM DUAL"),
                             {{"CODTECNICO", Variant(nota)},
                              {"EMPRESA", Variant(empresa)},
                              {"MODELO_DOCUMENTO", Variant(modelo)},
                              {"VERSAO", Variant(versao)},
                              {"AMBIENTE", Variant(ambiente)}});
  return VarIsNull(v) ? TDateTime(0) : v.AsDateTime();
}

TFonteNFCeBanco::TFonteNFCeBanco(TContextoNFCe contexto) : contexto_(std::move(contexto)) {}
// Defined here, where TQuery is a complete type, as deleting the queries held by unique_ptr
// requires.
TFonteNFCeBanco::~TFonteNFCeBanco() = default;

// The name alone identifies a query: sql and banco count only on the first call with that name,
// and later values are ignored. Two different texts therefore need two names. The returned
// reference stays valid while the source keeps the entry, because the TQuery sits behind a
// unique_ptr.
TQuery& TFonteNFCeBanco::consulta(const char* nome, const QString& sql, const QString& banco) {
  std::unique_ptr<TQuery>& q = consultas_[nome];
  if (!q) {
    q = std::make_unique<TQuery>();
    q->SetName(QString::fromLatin1(nome));
    q->SetDatabaseName(banco);
    q->SQL().SetText(sql);
  }
  return *q;
}

QString TFonteNFCeBanco::ambiente() {
  // Read once per source: the status answer is asked at most once per coupon.
  if (!ambienteLido_) {
    // Without a callback the answer is empty. The separate flag records that the question was
    // asked, so even an empty answer is kept and not requested again.
    ambiente_ = contexto_.ambiente ? contexto_.ambiente() : QString();
    ambienteLido_ = true;
  }
  return ambiente_;
}

int TFonteNFCeBanco::empresa(double idCupom) { return obterEmpresaCupom(idCupom); }
QString TFonteNFCeBanco::modelo(double idCupom) { return obterModeloCupom(idCupom); }

bool TFonteNFCeBanco::existeCST900(double idCupom) {
  TQuery& q = consulta("Q_existeCST900_NFCe", sqlnfce::kExisteCST900, kConexaoPontoVenda);
  atribuir(q, {{"P_ID_CUPOM", Variant(idCupom)}});
  q.Open();
  // One row with a null first column, as an aggregate such as MAX gives when nothing matches,
  // counts as not found. The result must be taken before Close, and this method closes the query
  // itself because it does not use lerLinhas.
  const bool existe = !q.IsEmpty() && !q.Fields()[0]->IsNull();
  q.Close();
  return existe;
}

TLinhas TFonteNFCeBanco::cabecalho(double idCupom, const QString& tipoEnvio, const QString& ambiente, int empresa,
                                   const QString& modelo) {
  TQuery& q = consulta("Q_TagsNFCe", sqlnfce::kTagsNFCe(), kConexaoPontoVenda);
  // AMBIENTE is cut to its first character here, so "1-abc" is bound as "1" and an empty text
  // stays empty; itens and pagamentos bind the whole text. The parameter hides the method of the
  // same name, so the value is the caller's and not the cached one.
  atribuir(q, {{"P_ID_CUPOM", Variant(idCupom)},
               {"PVERSAO_XML", Variant(contexto_.parametros.versaoNFCe)},
               {"PVERSAO_XML_NFE", Variant(contexto_.parametros.versaoNFe)},
               {"PTIPO_ENVIO", Variant(tipoEnvio)},
               {"AMBIENTE", Variant(ambiente.left(1))},
               {"EMPRESA", Variant(empresa)},
               {"MODELO_DOC", Variant(modelo)}});
  q.Open();
  return lerLinhas(q);
}

TLinhas TFonteNFCeBanco::totais(double idCupom, bool existeCST900) {
  TQuery& q = consulta("Q_TagsNFCe_Soma_Totais", sqlnfce::kTagsNFCeSomaTotais(), kConexaoPontoVenda);
  atribuir(q, {{"P_ID_CUPOM", Variant(idCupom)},
               {"PVERSAO_XML_NFE", Variant(contexto_.parametros.versaoNFe)},
               {"PEXISTECST900", Variant(existeCST900 ? 1 : 0)}});
  q.Open();
  return lerLinhas(q);
}

TLinhas TFonteNFCeBanco::itens(double idCupom, bool versao3, const QString& ambiente, int empresa, const QString& modelo) {
  // The two layouts need separate names: under a shared one, consulta would keep the SQL of
  // whichever was asked for first and return the wrong columns for the other.
  TQuery& q = versao3 ? consulta("Q_TagsNFCeItem3", sqlnfce::tagsNFCeItem(true), kConexaoPontoVenda)
                      : consulta("Q_TagsNFCeItem", sqlnfce::tagsNFCeItem(false), kConexaoPontoVenda);
  atribuir(q, {{"MODELO_DOC", Variant(modelo)},
               {"AMBIENTE", Variant(ambiente)},
               {"EMPRESA", Variant(empresa)},
               {"P_ID_CUPOM", Variant(idCupom)}});
  q.Open();
  return lerLinhas(q);
}

// The intermediary's CNPJ comes from the coupon's category, so the order is categoria, then
// cnpjIntermediador, then this query.
TLinhas TFonteNFCeBanco::pagamentos(double idCupom, const QString& enviouB25c, const QString& cnpjIntermediador, int empresa,
                                    const QString& modelo, const QString& ambiente) {
  TQuery& q = consulta("Q_ParteNFCe", sqlnfce::kParteNFCe(), kConexaoPontoVenda);
  atribuir(q, {{"P_ID_CUPOM", Variant(idCupom)},
               {"PVERSAO_XML", Variant(contexto_.parametros.versaoNFCe)},
               {"ENVIOU_B25C", Variant(enviouB25c)},
               {"CNPJ_INTERMED", Variant(cnpjIntermediador)},
               {"EMPRESA", Variant(empresa)},
               {"MODELO_DOC", Variant(modelo)},
               {"AMBIENTE", Variant(ambiente)}});
  q.Open();
  return lerLinhas(q);
}

TLinhas TFonteNFCeBanco::parteYB(const QString& enviouB25c, const QString& cnpjIntermediador, const QString& perfil) {
  // Runs on "Data_Base" and not on the point-of-sale connection, and receives no coupon id: the
  // coupon's influence arrives only through these three values.
  TQuery& q = consulta("Q_Parte_YB", sqlnfce::kParteYB, QStringLiteral("Data_Base"));
  atribuir(q, {{"ENVIOU_B25C", Variant(enviouB25c)},
               {"CNPJ_INTERMED", Variant(cnpjIntermediador)},
               {"ID_PERFIL", Variant(perfil)}});
  q.Open();
  return lerLinhas(q);
}

TLinhas TFonteNFCeBanco::extra(double idCupom) {
  TQuery& q = consulta("Q_TagsNFCeExtra", sqlnfce::kTagsNFCeExtra, kConexaoPontoVenda);
  atribuir(q, {{"P_ID_CUPOM", Variant(idCupom)}});
  q.Open();
  return lerLinhas(q);
}

int TFonteNFCeBanco::categoria(double idCupom) { return obterCategoriaCupom(idCupom); }
QString TFonteNFCeBanco::cnpjIntermediador(int categoria) { return obterCnpjIntermediadorCategoria(categoria); }
QString TFonteNFCeBanco::perfil(int categoria) { return obterPerfilCategoriaCupom(categoria); }

TDateTime TFonteNFCeBanco::vigencia(const QString& nota, int empresa, const QString& modelo, const QString& ambiente,
                                    double versao) {
  return obterVigenciaNotaTecnicaCupom(nota, empresa, modelo, ambiente, versao);
}

// Asks the database for its clock on each call, whereas hoje takes the clock of the machine
// running the program; the two can differ.
TDateTime TFonteNFCeBanco::dataServidor() {
  return valorPdv(QStringLiteral("SELECT SYSDATE FROM DUAL"), {}).AsDateTime();
}

TDateTime TFonteNFCeBanco::hoje() { return Now(); }

// Gives an empty string when the coupon has no e-mail, and returns the stored text untrimmed.
QString TFonteNFCeBanco::email(double idCupom) {
  return VarToStr(valorPdv(QStringLiteral("SELECT EMAIL FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"),
                           {{"ID_CUPOM", Variant(idCupom)}}));
}

void TFonteNFCeBanco::log(const QString& texto, bool vermelho) {
  // The callback is optional; without it the message is dropped.
  if (contexto_.log) contexto_.log(texto, vermelho);
}

}  // namespace edoc::tx2
