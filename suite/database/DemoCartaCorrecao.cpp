// Demo rows of the correction letters: for the document-server company ("M") an incoming
// invoice (number 6101) whose own NF-e is authorised with two letters, the second never
// e-mailed, and one (6102) whose authorised NF-e has none, both for a recipient billed at
// three addresses; for the components company one (6103) with an authorised NF-e. The "M"
// company lists its server's printers and the installation's login prefers the last one.
// Each NF-e keeps its authorised XML, so the browse shows and exports its DANFE and file.
#include <cctype>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoDocumentosXml.h"

namespace suite::database::demo {

namespace {

using sqlengine::Value;

// Creates incoming invoices whose own NF-e is authorised, some with correction letters, by copying
// a closed invoice that the company already has. The recipient is inserted first, then each listed
// note gets an id, a protocol, an access key and an XML, which are stored together in the fiscal
// document before the invoice copy and the letters that point to it. The small helpers read single
// values, draw sequence numbers and describe the issuer for the XML. A company without a closed
// invoice is passed over, and the printer settings are written at the end in either case.
std::string apenasDigitos(const std::string& s) {
  std::string r;
  for (char ch : s)
    if (std::isdigit(static_cast<unsigned char>(ch))) r += ch;
  return r;
}

// A missing row and a null column both come back as an empty string, so callers cannot tell them
// apart and need to test for just one case. Further rows are ignored.
std::string campoTexto(Context& c, const std::string& sql) {
  auto cur = c.db.query(sql);
  return cur->next() && !cur->value(0).isNull() ? cur->value(0).asText() : std::string();
}

// The company as the issuer of its NF-e, its town's code from the towns' register.
demoxml::Parte emitenteNFe(Context& c, int empresa) {
  const std::string k = std::to_string(empresa);
  const auto campo = [&](const char* coluna) {
    return campoTexto(c, std::string("select ") + coluna + " from tavro_fis.empresa where codigo_empresa = " + k);
  };
  const std::string cidade = campo("cidade"), uf = campo("uf");
  // The town is matched by name without regard to case, and by state because a name may occur in
  // several. The minimum gives one value, or null and thus an empty string when nothing matches.
  std::string codigo = campoTexto(c, "select min(codigo_ibge) from tavro_fin.cidade where upper(descricao) = upper('" + cidade +
                                    "') and uf = '" + uf + "'");
  // An unknown town falls back to the code that the recipient below uses for Campo Grande, so the
  // XML is not left without a town code.
  if (codigo.empty()) codigo = "5002704";
  // The fields are positional, so their order has to follow the structure. Tax number, state
  // registration and postal code are stripped to digits, while the street number is passed as it
  // is stored.
  return {apenasDigitos(campo("cgc")), campo("razao_social"), apenasDigitos(campo("inscricao_estadual")), campo("endereco"),
          campo("numero"), campo("bairro"), codigo, cidade, apenasDigitos(campo("cep")), uf};
}

// Calling this consumes a sequence value, so two calls give different numbers even when no row is
// inserted between them.
int64_t proximoValor(Context& c, const std::string& sequencia) {
  auto cur = c.db.query("select " + sequencia + ".nextval from dual");
  cur->next();
  return cur->value(0).asInt();
}

// A copy of one incoming invoice with its own key, number and NF-e.
void copiaNotaEntrada(Context& c, int64_t origem, int64_t chave, int numero, int64_t nfe) {
  // Selecting all columns lets the copy follow the table: a column added later is carried over
  // without a change here, unless it must be unique or reset.
  auto cur = c.db.query("select * from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(origem));
  // If the source invoice does not exist, the function returns without creating a copy and without
  // reporting it.
  if (!cur->next()) return;
  std::string colunas, valores;
  sqlengine::Binds b;
  const auto& cols = cur->columns();
  for (size_t i = 0; i < cols.size(); ++i) {
    std::string nome = cols[i].name;
    // Names are put in upper case so that the comparisons below hold whichever case the database
    // layer reports.
    for (char& ch : nome) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    Value v = cur->value(i);
    // The key, number and NF-e id must not be shared with the source row, so they are replaced;
    // columns not named in this chain keep the source's value.
    if (nome == "SEQUENCIAL_NOTA_ENTRADA") v = Value::integer(chave);
    else if (nome == "NOTA_ENTRADA") v = Value::integer(numero);
    else if (nome == "ID_NOTA_FISCAL") v = Value::integer(nfe);
    else if (nome == "OBSERVACOES" || nome == "OBSERVACOES_ADICIONAIS") v = Value::null();
    // Without items of its own: no value to distribute.
    else if (nome == "TOTAL_PRODUTOS" || nome == "FRETE" || nome == "VALOR_IPI" || nome == "DESCONTOS" ||
             nome == "VALOR_TOTAL")
      v = Value::number(0);
    colunas += (i ? ", " : "") + nome;
    // Each column gets a bind named after its position, so three columns produce :C0, :C1, :C2.
    // Dates, numbers and nulls pass as values and need no quoting.
    valores += (i ? ", :C" : ":C") + std::to_string(i);
    b.set("C" + std::to_string(i), v);
  }
  // The column list is a reference into the cursor, so it must not be used after this point. The
  // names and values needed for the insert have already been gathered.
  cur.reset();
  c.db.execute("insert into tavro_mat.nota_entrada (" + colunas + ") values (" + valores + ")", b);
}

}  // namespace

// The recipient's tax number and name are used in its register entry, the XML and the fiscal
// document, and have to agree in all three.
void correctionLetters(Context& c) {
  if (c.companies.size() < 2) return;
  auto& db = c.db;
  const auto whole = [](int64_t v) { return Value::integer(v); };
  const auto txt = [](const std::string& v) { return Value::text(v); };

  // The recipient, billed at three addresses.
  const int64_t destinatario = [&] {
    // The key is the highest existing one plus one, or 1 in an empty table, so the recipient has
    // to be inserted before the same question is asked again.
    auto cur = db.query("select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
    cur->next();
    return cur->value(0).asInt();
  }();
  const std::string cnpj = c.newCnpj();
  const int64_t campoGrande = [&] {
    auto cur = db.query("select min(id_cidade) from tavro_fin.cidade where codigo_ibge = 5002704");
    // If the town is not registered, id 1 is used so that the recipient still has a town.
    return cur->next() && !cur->value(0).isNull() ? cur->value(0).asInt() : int64_t(1);
  }();
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(destinatario)}, {"nome", txt("Laticínios Serra Azul Ltda")},
                                  {"tipo_entidade", txt("J")}, {"cpf_cnpj", txt(cnpj)}, {"uf", txt("MS")},
                                  {"endereco", txt("Avenida Afonso Pena")}, {"numero", txt("3210")},
                                  {"bairro", txt("Centro")}, {"cep", txt("79002-071")},
                                  {"id_cidade", whole(campoGrande)}, {"inscricao_estadual", txt("283456781")}});
  // The same recipient in the form the XML needs. It repeats the register entry above, with the
  // postal code reduced to digits, so a change to one has to be made in the other.
  const demoxml::Parte recebedor{cnpj, "Laticínios Serra Azul Ltda", "283456781", "Avenida Afonso Pena", "3210",
                                 "Centro", "5002704", "Campo Grande", "79002071", "MS"};
  for (const char* email : {"compras@serraazul.com.br", "fiscal@serraazul.com.br", "diretoria@serraazul.com.br"})
    c.insert("tavro_ven.entidade_email", {{"id_entidade_email", whole(proximoValor(c, "tavro_ven.sq_entidade_email"))},
                                          {"id_entidade", whole(destinatario)},
                                          {"tipo_mail", txt("FA")},
                                          {"email", txt(email)}});

  // The last field says how many letters a note gets; zero leaves it authorised without any.
  const struct {
    size_t empresa;  // index into c.companies
    int numero;
    int cartas;
  } kNotas[] = {{0, 6101, 2}, {0, 6102, 0}, {1, 6103, 0}};
  int64_t chave = [&] {
    // Keys start at 61001 at the lowest: a highest key of 500 gives 61001, and one of 70000 gives
    // 70001. The query runs once and the loop counts on from there.
    auto cur = db.query("select greatest(nvl(max(sequencial_nota_entrada), 0) + 1, 61001) from tavro_mat.nota_entrada");
    cur->next();
    return cur->value(0).asInt();
  }();
  const double emitida = c.today - 3;
  for (const auto& n : kNotas) {
    const int empresa = c.companies[n.empresa];
    auto origem = db.query("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where situacao = 'F' "
                           "and codigo_empresa = " + std::to_string(empresa));
    // A null minimum means that the company has no closed invoice to copy. The note is skipped
    // before any key is used up.
    if (!origem->next() || origem->value(0).isNull()) continue;
    const int64_t notaOrigem = origem->value(0).asInt();
    origem.reset();
    auto uf = db.query("select s.codigo_orgao_sefaz from tavro_fis.empresa e, tavro_mat.estado s "
                       "where s.uf = nvl(e.uf, 'MS') and e.codigo_empresa = " + std::to_string(empresa));
    // The state's authority code falls back to 50 when the lookup finds nothing.
    const int64_t orgao = uf->next() && !uf->value(0).isNull() ? uf->value(0).asInt() : 50;
    uf.reset();
    const int64_t id = proximoValor(c, "tavro_nfe.sq_nota_fiscal");
    // The id is added to a twelve-digit base, so id 123 gives 150270000000123, always 15 digits
    // for ids of ordinary size and different for each note.
    const std::string protocolo = "150" + std::to_string(270000000000LL + id);
    const std::string chaveAcesso = accessKey(c, empresa, emitida, 1, n.numero, id);
    const double valor = 8450.0 + n.numero;
    sqlengine::Binds quando;
    quando.set("D", Value::date(emitida));
    // The database turns the numeric date into ISO text, to which a fixed time and offset are
    // added for the XML.
    auto dia = db.query("select to_char(:D, 'YYYY-MM-DD') from dual", quando);
    dia->next();
    const std::string emissao = dia->value(0).asText() + "T09:00:00-04:00";
    dia.reset();
    // Key, number, protocol and value in the XML are the variables stored in the row below, which
    // keeps file and record consistent.
    const std::string xml =
        demoxml::NFeAutorizada(chaveAcesso, n.numero, emitenteNFe(c, empresa), recebedor, emissao, protocolo, valor);
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                       {"codigo_empresa", whole(empresa)},
                                       {"tipo_documento", whole(0)},
                                       {"especie", txt("NFe")},
                                       {"serie", txt("1")},
                                       {"numero_documento", whole(n.numero)},
                                       {"chave_acesso", txt(chaveAcesso)},
                                       {"data_emissao", Value::date(emitida)},
                                       {"data_saida_entrada", Value::date(emitida)},
                                       {"id_entidade_dest", whole(destinatario)},
                                       {"cnpj_cpf_dest", txt(cnpj)},
                                       {"nome_dest", txt("Laticínios Serra Azul Ltda")},
                                       {"uf", whole(orgao)},
                                       {"valor_total", Value::number(valor)},
                                       {"arquivo_nfe", txt(xml)},
                                       {"situacao", txt("A")},
                                       {"forma_emissao", whole(1)},
                                       {"emitente", whole(0)},
                                       {"versao_xml_nfe", txt("4.00")},
                                       {"usuario_criacao", txt("MSOUZA")},
                                       {"data_criacao", Value::date(emitida)},
                                       {"numero_protocolo", txt(protocolo)},
                                       {"data_autorizacao", Value::date(emitida + 0.01)}});
    // The copy follows the fiscal document because it carries its id. The key is raised only when
    // a copy is made.
    copiaNotaEntrada(c, notaOrigem, chave++, n.numero, id);
    for (int s = 1; s <= n.cartas; ++s) {
      // The first letter counts as e-mailed and the second does not, so both states can be seen on
      // one document.
      const bool enviada = s == 1;
      // The event number runs from 1 within the document, and the letter is dated that many days
      // after emission. The same digit is appended to the protocol of the NF-e, which keeps the
      // letters' protocols apart.
      c.insert("tavro_nfe.nota_fiscal_cce",
               {{"id_nota_fiscal_cce", whole(proximoValor(c, "tavro_nfe.sq_nota_fiscal_cce"))},
                {"id_nota_fiscal", whole(id)},
                {"texto_correcao", txt(s == 1 ? "Onde se lê peso bruto 18.500 kg, leia-se 18.340 kg."
                                              : "Placa do veículo transportador: leia-se HQX-4821.")},
                {"sequencial_evento", whole(s)},
                {"data_registro_evento", Value::date(emitida + s)},
                {"numero_protocolo", txt(protocolo + std::to_string(s))},
                {"data_criacao", Value::date(emitida + s)},
                {"usuario_criacao", txt("MSOUZA")},
                {"data_ultimo_email", enviada ? Value::date(emitida + s + 0.01) : Value::null()},
                {"usuario_ultimo_email", enviada ? txt("MSOUZA") : Value::null()}});
    }
  }

  // The document server's printers, a blank entry among them, and the login's preference.
  db.execute("update tavro_nfe.parametros set impressoras_edoc = 'Expedição; ;Faturamento' where codigo_empresa = " +
             std::to_string(c.companies.front()));
  auto usuario = db.query("select min(id_entidade) from tavro_rh.funcionario where upper(trim(username)) = 'TAVRO'");
  // Without a matching login the minimum is null and no preference is written.
  if (usuario->next() && !usuario->value(0).isNull()) {
    const int64_t entidade = usuario->value(0).asInt();
    usuario.reset();
    auto existe = db.query("select count(*) from tavro.usuario_preferencias where id_entidade = " + std::to_string(entidade));
    existe->next();
    // An existing preference row is updated and a new one is inserted only when there is none, so
    // the login does not end up with two. The printer name has to match an entry of the list
    // above.
    const bool tem = existe->value(0).asInt() > 0;
    existe.reset();
    if (tem)
      db.execute("update tavro.usuario_preferencias set utiliza_impressao_edoc = 1, impressora = 'Faturamento' "
                 "where id_entidade = " + std::to_string(entidade));
    else
      c.insert("tavro.usuario_preferencias",
               {{"id_usuario_preferencias", whole(proximoValor(c, "tavro.sq_usuario_preferencias"))},
                {"id_entidade", whole(entidade)},
                {"utiliza_impressao_edoc", whole(1)},
                {"impressora", txt("Faturamento")}});
  }
}

}  // namespace suite::database::demo
