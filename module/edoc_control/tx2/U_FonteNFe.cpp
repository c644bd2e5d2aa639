/*
 * Reads the rows and single values from which the NF-e text is built, on the connection
 * "Data_Base", and writes back the status and the finished text. Tag queries go through linhas,
 * which keeps one query object per name while the source lives; single lookups use a query that
 * ends with the call. nota() holds the data shared by the queries of one NF-e, and the header,
 * payment and item methods bind their parameters from it. The queries by item id that need the
 * document model take it from the NF-e read last, so an NF-e's items must be read before their
 * details.
 */
#include "module/edoc_control/tx2/U_FonteNFe.h"

#include <map>

#include "module/edoc_control/tx2/SQL_TagsNFe.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Variant.h"

namespace edoc::tx2 {

namespace {

using ParametrosFonteNFe = std::initializer_list<std::pair<const char*, Variant>>;

// Opens `sql` with the parameters it names; the others are ignored.
void abrir(TQuery& q, const QString& nome, const QString& sql, ParametrosFonteNFe params) {
  q.SetName(nome);
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  // The parameter list comes from the SQL text, so the text has to be set first. FindParam gives
  // null for a name the SQL lacks, which lets one list serve several queries; a misspelt name is
  // therefore skipped without an error too.
  for (const auto& [p, valor] : params)
    if (TParam* t = q.Params().FindParam(QString::fromLatin1(p))) t->SetValue(valor);
  q.Open();
}

// Copies the whole result into memory, so the rows stay valid after the query closes or is opened
// again. Columns keep the order of the SELECT, on which drawback relies when it takes the first
// one. A null column becomes nullopt and stays distinct from empty text.
TLinhas lerLinhasFonteNFe(TQuery& q) {
  TLinhas r;
  for (q.First(); !q.Eof(); q.Next()) {
    TLinha l;
    l.reserve(q.FieldCount());
    for (int i = 0; i < q.FieldCount(); ++i) {
      const TField* f = q.Fields()[i];
      l.push_back({f->FieldName(), f->IsNull() ? std::nullopt : std::optional<QString>(f->AsString())});
    }
    r.push_back(std::move(l));
  }
  // The queries kept by linhas come back here for the next document; closing lets them take new
  // parameters and run again instead of staying on the old result.
  q.Close();
  return r;
}

}  // namespace

TLinhas linhasConsulta(const QString& nome, const QString& sql, ParametrosFonteNFe params) {
  TQuery q;
  abrir(q, nome, sql, params);
  return lerLinhasFonteNFe(q);
}

namespace {

// Gives the first column of the first row. No row and a null column both come back as Null, so a
// caller can't tell them apart.
Variant valorFonteNFe(const QString& sql, ParametrosFonteNFe params) {
  TQuery q;
  abrir(q, QString(), sql, params);
  return q.IsEmpty() ? Null() : q.Fields()[0]->Value();
}

// ParamByName raises on a name the statement lacks, whereas abrir skips it, so a write never runs
// with a value silently dropped. No COMMIT is issued here; a statement that needs one carries it
// in its own block.
void executar(const QString& sql, ParametrosFonteNFe params) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  for (const auto& [p, v] : params) q.ParamByName(QString::fromLatin1(p)).SetValue(v);
  q.ExecSQL();
}

}  // namespace

// What every query of one NF-e shares, read once per NF-e.
struct TFonteNFeBanco::Nota {
  // Key of the one-entry cache, compared by nota() on each call.
  int id = 0;
  int empresa = 0;
  int tipoDocumento = 0;
  // The value that stays when the NF-e has no row, since nota() replaces it only after finding
  // one.
  QString modelo = QStringLiteral("55");
  // The number held in the company's parameters, used by fatura; the other queries bind the letter
  // P or H of the context instead.
  int ambienteEmpresa = 0;
  QString cnpjIntermediador, perfil, numero;
};

struct TFonteNFeBanco::Consultas {
  // The key is the pointer, not the text behind it, so a name should be a string literal or
  // something else that outlives the source.
  std::map<const char*, std::unique_ptr<TQuery>> porNome;
};

TFonteNFeBanco::TFonteNFeBanco(TContextoNFe contexto)
    : contexto_(std::move(contexto)), consultas_(std::make_unique<Consultas>()) {}

// The SQL is stored only on the first call under a name; later calls change just the parameters. A
// name must therefore go with one SQL text, and a variant query, such as one for the tax reform,
// needs a name of its own.
TLinhas TFonteNFeBanco::linhas(const char* nome, const QString& sql, ParametrosFonteNFe params) {
  std::unique_ptr<TQuery>& q = consultas_->porNome[nome];
  if (!q) {
    q = std::make_unique<TQuery>();
    q->SetName(QString::fromLatin1(nome));
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().SetText(sql);
  }
  // Runs on each call, also for a query already kept, because its parameters still hold the
  // previous document's values.
  for (const auto& [p, valor] : params)
    if (TParam* t = q->Params().FindParam(QString::fromLatin1(p))) t->SetValue(valor);
  q->Open();
  return lerLinhasFonteNFe(*q);
}
// Defined here because Nota and Consultas are complete only in this file, and unique_ptr needs the
// complete type to delete them.
TFonteNFeBanco::~TFonteNFeBanco() = default;

QString obterModeloNFe(int idNota) {
  // The outer join keeps an NF-e without a model in the result, where NVL gives it '55'.
  const QString s = VarToStr(valorFonteNFe(QStringLiteral("SELECT NVL(M.CODIGO, '55') FROM TAVRO_NFE.NOTA_FISCAL N, "
                                                  "TAVRO_FIS.MODELO_DOCUMENTO_EFD M\n"
                                                  " WHERE M.ID_MODELO_DOCUMENTO_EFD (+) = N.ID_MODELO_DOCUMENTO_EFD\n"
                                                  "   AND N.ID_NOTA_FISCAL = :ID"),
                                   {{"ID", Variant(idNota)}}));
  // Covers the case NVL can't: no NF-e with this id, hence no row and an empty text.
  return s.isEmpty() ? QStringLiteral("55") : s;
}

QString obterPerfilCategoriaNFe(int idNota) {
  return VarToStr(valorFonteNFe(sqlnfe::kPerfilCategoriaNFe, {{"ID_NOTA", Variant(idNota)}}));
}

QString obterImpressoraEdoc(int codigoEmpresa) {
  TQuery q;
  // The preferences are those of the user logged on to the database (USER), matched to the
  // employee without regard to case or outer blanks. The outer join on the parameters keeps the
  // row when the company has none, leaving its printer list null.
  abrir(q, QStringLiteral("Q_UsuarioPreferencias"),
        QStringLiteral("SELECT UP.UTILIZA_IMPRESSAO_EDOC, UP.IMPRESSORA, P.IMPRESSORAS_EDOC\n"
                       "  FROM TAVRO.USUARIO_PREFERENCIAS UP, TAVRO_RH.FUNCIONARIO F, TAVRO_NFE.PARAMETROS P\n"
                       " WHERE F.ID_ENTIDADE = UP.ID_ENTIDADE\n"
                       "   AND UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))\n"
                       "   AND P.CODIGO_EMPRESA (+) = :CODIGO_EMPRESA"),
        {{"CODIGO_EMPRESA", Variant(codigoEmpresa)}});
  if (q.IsEmpty()) return {};
  const int utiliza = q.FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->AsInteger();
  const QString impressora = q.FieldByName(QStringLiteral("IMPRESSORA"))->AsString();
  // 0 means the user doesn't print there, whatever printer is stored.
  if (utiliza == 0) return {};
  if (utiliza == 1) {
    // As the page's printer list shows it: only the company's printers, a stored one not among
    // them leaving the list on its first, which names no printer.
    QStringList listadas;
    // Blank entries are dropped before positions are counted. With "A;;B; C" the list is A, B, C:
    // a stored "C" has index 2 and is returned, "A" has index 0 and "X" gives -1, and both of
    // these end as empty.
    for (const QString& e : q.FieldByName(QStringLiteral("IMPRESSORAS_EDOC"))->AsString().split(u';'))
      if (!e.trimmed().isEmpty()) listadas << e.trimmed();
    if (listadas.indexOf(impressora.trimmed()) <= 0) return {};
  }
  // Reached for the choice 1 after the list check, and for other non-zero choices without any
  // check. The name is returned as stored, blanks included.
  return impressora;
}

// An unset variable reads as empty text, for which hashCSRT returns an empty hash.
QString codigoCSRT() { return qEnvironmentVariable("TAVRO_CSRT_NFE"); }

// The reference is valid until a call with another id replaces the entry, so don't hold it across
// NF-e. While the id stays the same the row isn't read again, and later changes to it in the
// database go unseen.
const TFonteNFeBanco::Nota& TFonteNFeBanco::nota(int idNota) {
  if (nota_ && nota_->id == idNota) return *nota_;
  auto n = std::make_unique<Nota>();
  n->id = idNota;
  TQuery q;
  abrir(q, QStringLiteral("Q_NotaTX2"),
        QStringLiteral("SELECT N.CODIGO_EMPRESA, NVL(N.TIPO_DOCUMENTO, 0) TIPO_DOCUMENTO, N.NUMERO_DOCUMENTO,\n"
                       "       NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 0) AMBIENTE, C.CNPJ_INTERMEDIADOR, C.IDENTIFICACAO_PERFIL\n"
                       "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_NFE.PARAMETROS P, TAVRO_VEN.CATEGORIA_PEDIDO C\n"
                       " WHERE N.ID_NOTA_FISCAL = :ID_NOTA\n"
                       "   AND P.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
                       "   AND C.SEQUENCIAL_CATEGORIA_PEDIDO (+) = N.CATEGORIA"),
        {{"ID_NOTA", Variant(idNota)}});
  // Without a row the defaults stay (company 0, type 0, model "55") and are cached like any other
  // result, with no error raised.
  if (!q.IsEmpty()) {
    n->empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
    n->tipoDocumento = q.FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->AsInteger();
    n->numero = q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
    n->ambienteEmpresa = q.FieldByName(QStringLiteral("AMBIENTE"))->AsInteger();
    n->cnpjIntermediador = q.FieldByName(QStringLiteral("CNPJ_INTERMEDIADOR"))->AsString();
    n->perfil = q.FieldByName(QStringLiteral("IDENTIFICACAO_PERFIL"))->AsString();
    n->modelo = obterModeloNFe(idNota);
  }
  // The entry is replaced only after all reads have succeeded; an exception above leaves the
  // former one in place.
  nota_ = std::move(n);
  return *nota_;
}


// Only the first character after the blanks decides, in either case: " 2 Homologação" gives H
// through the 2, "produção" gives P through its p.
QString letraDoAmbiente(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return {};
  const QChar c = t.at(0).toUpper();
  if (c == u'1' || c == u'P') return QStringLiteral("P");
  if (c == u'2' || c == u'H') return QStringLiteral("H");
  return {};
}

namespace {
// The letter the form worked out, else the caption's, "P" when neither says.
QString letraAmbienteFonteNFe(const QString& letra, const QString& caption) {
  // A letter from the context is passed on as it is; only the caption is interpreted.
  if (!letra.isEmpty()) return letra;
  const QString l = letraDoAmbiente(caption);
  return l.isEmpty() ? QStringLiteral("P") : l;
}
}  // namespace

QString TFonteNFeBanco::ambiente() {
  // This text wins over the letter and is returned unchanged, so messages may show a caption other
  // than the two names below.
  if (!contexto_.ambientePagamento.isEmpty()) return contexto_.ambientePagamento;
  // Named as the server names it, whatever form the caption took ("2 Homologação", "H"...).
  return letraAmbienteFonteNFe(contexto_.letraPagamento, contexto_.ambiente) == QLatin1String("H") ? QStringLiteral("Homologação")
                                                                                         : QStringLiteral("Produção");
}

// The database server's clock, not the workstation's. SYSDATE carries the time of day, so a note
// dated today at midnight already counts as reached.
TDateTime TFonteNFeBanco::hoje() {
  return valorFonteNFe(QStringLiteral("SELECT SYSDATE FROM DUAL"), {}).AsFloat();
}

TDateTime obterVigenciaNotaTecnica(const QString& nota, const QString& modelo, const QString& ambiente, double versao,
                                   int empresa) {
  // The function takes its arguments in another order than this method does (company second,
  // environment last). Binding by name keeps them right, so a change on either side must keep the
  // names matched.
  return valorFonteNFe(QStringLiteral("SELECT TAVRO_PDV.DATAVIGENCIANOTATECNICA(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, :VERSAO, "
                              ":AMBIENTE) DATA_VIGENCIA FROM DUAL"),
               {{"CODTECNICO", Variant(nota)},
                {"EMPRESA", Variant(empresa)},
                {"MODELO_DOCUMENTO", Variant(modelo)},
                {"VERSAO", Variant(versao)},
                {"AMBIENTE", Variant(ambiente)}})
      .AsFloat();
}

// Uses the payment letter, not the header's, so the date and the payment queries refer to the same
// environment even when the two letters differ.
TDateTime TFonteNFeBanco::vigenciaPagamento(int idNota) {
  const Nota& n = nota(idNota);
  return obterVigenciaNotaTecnica(QStringLiteral("2020.006"), n.modelo, letraAmbienteFonteNFe(contexto_.letraPagamento, contexto_.ambiente), 1,
                                  n.empresa);
}

// A null type is read as 0 and an unknown NF-e keeps 0, so both count as not outgoing.
bool TFonteNFeBanco::notaSaida(int idNota) { return nota(idNota).tipoDocumento == 1; }

// The flag is the caller's, "1" or "0"; the intermediary and profile come from the order category
// cached with the NF-e.
TLinhas TFonteNFeBanco::pagamentoCartao(int idNota, const QString& enviou) {
  const Nota& n = nota(idNota);
  return linhas("Q_TagsNFePagamentoCartao", sqlnfe::sqlTagsNFePagamentoCartao(),
                {{"ID_NOTA_FISCAL", Variant(idNota)},
                 {"ENVIOU_B25C", Variant(enviou)},
                 {"CNPJ_INTERMED", Variant(n.cnpjIntermediador)},
                 {"ID_PERFIL", Variant(n.perfil)},
                 {"EMPRESA", Variant(n.empresa)},
                 {"MODELO_DOC", Variant(n.modelo)},
                 {"AMBIENTE", Variant(letraAmbienteFonteNFe(contexto_.letraPagamento, contexto_.ambiente))}});
}

// Binds the same parameters as the card query. gerarPagamentoNFe calls it only when the card query
// gave no rows, and may have turned the flag to "0" by then.
TLinhas TFonteNFeBanco::pagamentoOutro(int idNota, const QString& enviou) {
  const Nota& n = nota(idNota);
  return linhas("Q_ParteNFe", sqlnfe::sqlParteNFe(),
                {{"ID_NOTA_FISCAL", Variant(idNota)},
                 {"ENVIOU_B25C", Variant(enviou)},
                 {"CNPJ_INTERMED", Variant(n.cnpjIntermediador)},
                 {"ID_PERFIL", Variant(n.perfil)},
                 {"EMPRESA", Variant(n.empresa)},
                 {"MODELO_DOC", Variant(n.modelo)},
                 {"AMBIENTE", Variant(letraAmbienteFonteNFe(contexto_.letraPagamento, contexto_.ambiente))}});
}

// The profile is looked up on each call by obterPerfilCategoriaNFe, while the payment queries bind
// the one cached by nota(); the tax id comes from the cache in both.
TLinhas TFonteNFeBanco::parteYB(int idNota, const QString& enviou) {
  const Nota& n = nota(idNota);
  return linhas("Q_Parte_YB", sqlnfe::kParte_YB,
                {{"ENVIOU_B25C", Variant(enviou)},
                 {"CNPJ_INTERMED", Variant(n.cnpjIntermediador)},
                 {"ID_PERFIL", Variant(obterPerfilCategoriaNFe(idNota))}});
}

void TFonteNFeBanco::setarDigitacao(int idNota) {
  try {
    // The COMMIT makes the new status last even if the caller rolls back after the abort that
    // follows in gerarPagamentoNFe. It also commits whatever else is pending in the same session.
    executar(QStringLiteral("BEGIN\n  UPDATE TAVRO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :ID_NOTA;\n"
                            "  COMMIT;\nEND;"),
             {{"ID_NOTA", Variant(idNota)}});
  } catch (const Exception& e) {
    // The new exception leaves gerarPagamentoNFe before its Abort, so a failed update reaches the
    // user as an error with this text instead of ending silently.
    throw Exception(QStringLiteral("Problemas ao setar a NFe em digitação\r") + e.Message());
  }
}

void TFonteNFeBanco::log(const QString& texto, bool erro) {
  // The log is optional; without one the text is dropped.
  if (contexto_.log) contexto_.log(texto, erro);
}

TLinhas TFonteNFeBanco::cabecalho(int idNota) { return cabecalho(idNota, "Q_TagsNFe", sqlnfe::sqlTagsNFe(), 0); }

// Collects the flags the header query needs through several small lookups, then binds them all.
// The name must differ from "Q_TagsNFe" when the SQL does, as linhas keeps the first text it gets
// for a name.
TLinhas TFonteNFeBanco::cabecalho(int idNota, const char* nome, const QString& sql, int reforma) {
  const Nota& n = nota(idNota);
  // Gives 1 when the lookup returns a value and 0 when it returns none. The codes are passed
  // already quoted and separated by commas, as they are to stand in the SQL.
  auto existe = [&](const char* tags) {
    return VarIsNull(valorFonteNFe(sqlnfe::sqlExisteCST(tags), {{"ID_NOTA", Variant(idNota)}})) ? 0 : 1;
  };
  const int cst900 = existe("'900'"), cst51 = existe("'051', '151', '251'"), mono = existe("'002', '015', '053'");
  // A company without a parameter row yields Null here, which NVL can't catch; the binding below
  // turns it into 0.
  const Variant naoEnvia = valorFonteNFe(QStringLiteral("SELECT NVL(NAO_ENVIAR_TRANSP_OP_INTERMUN, 0) FROM TAVRO_VEN.PARAMETROS\n"
                                                " WHERE CODIGO_EMPRESA = :EMPRESA"),
                                 {{"EMPRESA", Variant(n.empresa)}});
  // The CSRT hash only where the company sends it and the installation holds the code.
  QString hash;
  if (valorFonteNFe(QStringLiteral("SELECT NVL(ENVIA_HASH_RESP_TECNICO, 0) FROM TAVRO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"),
            {{"EMPRESA", Variant(n.empresa)}})
          .AsInteger() == 1) {
    // The hash covers the access key, so the key must already be stored on the NF-e when the
    // header is read.
    const QString chave = VarToStr(valorFonteNFe(QStringLiteral("SELECT CHAVE_ACESSO FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                                         {{"ID", Variant(idNota)}}));
    hash = hashCSRT(codigoCSRT(), chave);
  }
  // HASHCSRT is empty text when the company doesn't send it or there is no code. AMBIENTE takes
  // the header's letter, not the payment one.
  return linhas(nome, sql,
                {{"ID_NOTA", Variant(idNota)},
                 {"REFORMA", Variant(reforma)},
                 {"EXISTECST900", Variant(cst900)},
                 {"EXISTECST51", Variant(cst51)},
                 {"EXISTECSTMONOFASICA", Variant(mono)},
                 {"IMPRESSORA_EDOC", Variant(contexto_.impressoraEdoc)},
                 {"NAO_ENVIA_TRANSP", Variant(VarIsNull(naoEnvia) ? 0 : naoEnvia.AsInteger())},
                 {"AMBIENTE", Variant(letraAmbienteFonteNFe(contexto_.letra, contexto_.ambiente))},
                 {"HASHCSRT", Variant(hash)}});
}

// Any type but "F" counts as a legal person here, and so does a company that isn't found.
bool TFonteNFeBanco::emitentePessoaFisica(int idNota) {
  // The company's own person type, whatever its tax id looks like.
  return VarToStr(valorFonteNFe(QStringLiteral("SELECT E.TIPO_PESSOA FROM TAVRO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = :EMPRESA"),
                                {{"EMPRESA", Variant(nota(idNota).empresa)}}))
             .trimmed() == QLatin1String("F");
}

QString TFonteNFeBanco::categoriaSemEstorno(int idNota) {
  return VarToStr(valorFonteNFe(sqlnfe::kCategoriaSemEstorno, {{"ID_NOTA", Variant(idNota)}}));
}

// Returns one entry per reference query, in the order of sqlReferencias and with empty results
// kept, so a position always stands for the same query.
std::vector<TLinhas> TFonteNFeBanco::referenciadas(int idNota) {
  std::vector<TLinhas> r;
  for (const auto& ref : sqlnfe::sqlReferencias())
    r.push_back(linhas(ref.nome, ref.sql, {{"ID_NOTA", Variant(idNota)}}));
  return r;
}

// AMBIENTE is here the number from the company's parameters, not the P or H bound under the same
// name elsewhere.
TLinhas TFonteNFeBanco::fatura(int idNota) {
  return linhas("Q_TagsNFeFatura", sqlnfe::kTagsNFeFatura,
                {{"ID_NOTA", Variant(idNota)}, {"AMBIENTE", Variant(nota(idNota).ambienteEmpresa)}});
}

TLinhas TFonteNFeBanco::duplicatas(int idNota) {
  return linhas("Q_TagsNFeDuplicatas", sqlnfe::kTagsNFeDuplicatas, {{"ID_NOTA", Variant(idNota)}});
}

TLinhas TFonteNFeBanco::exportacao(int idNota) {
  return linhas("Q_TagsNFeExportacao", sqlnfe::kTagsNFeExportacao, {{"ID_NOTA", Variant(idNota)}});
}

TLinhas TFonteNFeBanco::obsCont(int idNota) {
  return linhas("Q_ObsCont", sqlnfe::kObsCont, {{"ID_NOTA", Variant(idNota)}});
}

TLinhas TFonteNFeBanco::autorizaXML(int idNota) {
  return linhas("Q_TagsNFeAutorizaXML", sqlnfe::kTagsNFeAutorizaXML, {{"ID_NOTA", Variant(idNota)}});
}

TLinhas TFonteNFeBanco::itens(int idNota) { return itens(idNota, "Q_TagsNFeItem", sqlnfe::sqlTagsNFeItem(), 0); }

// The call to nota() also leaves this NF-e in the cache, from which di and creditoPresumido take
// the model for its items.
TLinhas TFonteNFeBanco::itens(int idNota, const char* nome, const QString& sql, int reforma) {
  const Nota& n = nota(idNota);
  return linhas(nome, sql,
                {{"ID_NOTA_FISCAL", Variant(idNota)},
                 {"MODELO_DOC", Variant(n.modelo)},
                 {"AMBIENTE", Variant(letraAmbienteFonteNFe(contexto_.letra, contexto_.ambiente))},
                 {"EMPRESA", Variant(n.empresa)},
                 {"REFORMA", Variant(reforma)}});
}

// Knows only the item, so the model is that of the NF-e read last, or "55" when none was read.
// Calling it for an item of another NF-e would bind the wrong model.
TLinhas TFonteNFeBanco::di(int idItem) {
  return linhas("Q_TagsNFeItemDI", sqlnfe::sqlTagsNFeItemDI(),
                {{"ID_ITEM_NOTA", Variant(idItem)},
                 {"MODELO_DOC", Variant(nota_ ? nota_->modelo : QStringLiteral("55"))},
                 {"AMBIENTE", Variant(letraAmbienteFonteNFe(contexto_.letra, contexto_.ambiente))}});
}

TLinhas TFonteNFeBanco::adicoes(int idItem) {
  return linhas("Q_TagsNFeItemDIAdicoes", sqlnfe::kTagsNFeItemDIAdicoes, {{"ID_ITEM_NOTA", Variant(idItem)}});
}

// Depends on the NF-e read last for the model, in the same way as di.
TLinhas TFonteNFeBanco::creditoPresumido(int idItem) {
  return linhas("Q_TagsNFeItemCredPresumido", sqlnfe::sqlTagsNFeItemCredPresumido(),
                {{"ID_ITEM_NOTA", Variant(idItem)},
                 {"MODELO_DOC", Variant(nota_ ? nota_->modelo : QStringLiteral("55"))},
                 {"AMBIENTE", Variant(letraAmbienteFonteNFe(contexto_.letra, contexto_.ambiente))}});
}

TLinhas TFonteNFeBanco::exportacaoItem(int idItem) {
  return linhas("Q_TagsNFeItemExportacao", sqlnfe::kTagsNFeItemExportacao, {{"ID_ITEM_NOTA", Variant(idItem)}});
}

TLinhas TFonteNFeBanco::exportIndireta(int idItem) {
  return linhas("Q_DetExportIndireta", sqlnfe::kDetExportIndireta, {{"ID_ITEM_NOTA", Variant(idItem)}});
}

// nullopt stands both for no row and for a null number; further rows are ignored.
std::optional<QString> TFonteNFeBanco::drawback(int idItem) {
  const TLinhas l = linhas("Q_buscaDrawBack", sqlnfe::kBuscaDrawBack, {{"ID_ITEM_NOTA", Variant(idItem)}});
  if (l.empty()) return std::nullopt;
  return l.front().front().valor;
}

TLinhas TFonteNFeBanco::origemCombustivel(int idItem) {
  return linhas("Q_TagsNFeItemIndicadorOrigemCombustivel", sqlnfe::kTagsNFeItemIndicadorOrigemCombustivel,
                {{"ID_ITEM_NOTA", Variant(idItem)}});
}

TLinhas TFonteNFeBanco::rastro(int idItem) {
  return linhas("Q_TagsNfeItemRastro", sqlnfe::kTagsNfeItemRastro, {{"ID_ITEM_NOTA", Variant(idItem)}});
}

// Returns the recipient's addresses first and the carrier's second, each as one comma-separated
// text, empty when there are none. UNION ALL keeps repeated addresses.
std::pair<QString, QString> TFonteNFeBanco::emails(int idNota) {
  TQuery q;
  abrir(q, QStringLiteral("Q_EmailsNFe"),
        QStringLiteral("SELECT 'D' TIPO, EE.EMAIL\n"
                       "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
                       " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND EE.ID_ENTIDADE = N.ID_ENTIDADE_DEST AND EE.TIPO_MAIL = 'FA'\n"
                       "UNION ALL\n"
                       "SELECT 'T' TIPO, EE.EMAIL\n"
                       "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.TRANSPORTADORA T, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
                       " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA\n"
                       "   AND EE.ID_ENTIDADE = T.ID_ENTIDADE AND EE.TIPO_MAIL = 'FA'"),
        {{"ID_NOTA_FISCAL", Variant(idNota)}});
  QString dest, transp;
  for (q.First(); !q.Eof(); q.Next()) {
    // A reference, so the lines below extend the chosen list itself.
    QString& lista = q.FieldByName(QStringLiteral("TIPO"))->AsString() == QLatin1String("D") ? dest : transp;
    lista = lista.trimmed();
    // The comma goes in only when the list already has text: A alone gives "A", then B gives
    // "A,B".
    lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + q.FieldByName(QStringLiteral("EMAIL"))->AsString();
  }
  return {dest, transp};
}

// Empty when the NF-e isn't found.
QString TFonteNFeBanco::numero(int idNota) { return nota(idNota).numero; }

void TFonteNFeBanco::gravarTX2(int idNota, const QString& texto) {
  // A store given in the context replaces the UPDATE entirely; the column is then not written
  // here.
  if (contexto_.gravar) return contexto_.gravar(idNota, texto);
  executar(QStringLiteral("UPDATE TAVRO_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :TX2 WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
           {{"TX2", Variant(texto)}, {"ID_NOTA_FISCAL", Variant(idNota)}});
}

}  // namespace edoc::tx2
