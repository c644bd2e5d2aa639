// Demo rows of the document models (company 1, user TAVRO):
//  9801 the commitment term: an .odt made here, its list of romaneios read from IN-list key
//       41 (its ORDEM), one main statement over the romaneios and their orders; company 1's
//       sales parameters name it;
//  9802 a supply contract (.docx) with a placeholder in its header and a client search;
//  9803 a report model with parameters of every kind, a master and a detail statement;
//  9804 a model in a group the demo user is not in.
// Romaneios 9711 and 9712 carry one NF-e and two orders each, for the manager's page.
#include <zip.h>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// A zip of stored (uncompressed) entries, in the given order and with one fixed date: all a
// word processor needs, the same bytes on every run.
std::string zipStored(const std::vector<std::pair<std::string, std::string>>& files) {
  // The archive is built in a libzip memory buffer, so no temporary file is needed. The steps are
  // tied together: add the entries, close the archive, which is when libzip writes it, then read
  // the finished bytes back from the same buffer.
  zip_error_t erro;
  zip_error_init(&erro);
  zip_source_t* memoria = zip_source_buffer_create(nullptr, 0, 0, &erro);
  if (!memoria) throw std::runtime_error(zip_error_strerror(&erro));
  // Owns the buffer on every way out, including the throws below. If the archive cannot be opened,
  // libzip leaves the source with the caller, and this guard frees it.
  std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> guarda(memoria, zip_source_free);
  // ZIP_TRUNCATE starts a new archive on the still empty buffer instead of looking for an existing
  // one in it.
  zip_t* za = zip_open_from_source(memoria, ZIP_TRUNCATE, &erro);
  if (!za) throw std::runtime_error(zip_error_strerror(&erro));
  zip_source_keep(memoria);  // the archive's reference goes with zip_close; this one stays for reading
  std::tm dia{};
  dia.tm_year = 125;  // 2025-01-01 00:00
  dia.tm_mday = 1;
  // mktime reads the fields as local time and libzip turns the result back into local time for the
  // entry header. The stored date is therefore the same in whatever time zone the program runs.
  const time_t quando = mktime(&dia);
  for (const auto& [nome, dados] : files) {
    // The last argument, 0, means libzip neither copies nor frees the data. It reads the strings
    // during zip_close, so the caller's vector has to live until then, as it does for a parameter
    // of this function.
    zip_source_t* s = zip_source_buffer(za, dados.data(), dados.size(), 0);
    // A null source becomes -1 here, so one test covers both failures. There is no overwrite flag,
    // so a name given twice fails too.
    const zip_int64_t i = s ? zip_file_add(za, nome.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
    if (i < 0) {
      // After a successful add the archive owns the source. After a failed one it is still ours
      // and must be freed here.
      if (s) zip_source_free(s);
      // The message belongs to the archive, so it is copied before zip_discard destroys it.
      const std::string motivo = zip_strerror(za);
      zip_discard(za);
      throw std::runtime_error(motivo);
    }
    // Without this call libzip would pick its default method and deflate the entries. OpenDocument
    // wants its mimetype entry stored plain.
    zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_STORE, 0);
    zip_file_set_mtime(za, zip_uint64_t(i), quando, 0);
  }
  if (zip_close(za) != 0) {
    const std::string motivo = zip_strerror(za);
    // A failed zip_close leaves the archive open, so it still has to be thrown away explicitly.
    zip_discard(za);
    throw std::runtime_error(motivo);
  }
  std::string out;
  // Reading is possible only because of the extra reference taken above: zip_close has already
  // dropped the archive's own.
  if (zip_source_open(memoria) != 0) throw std::runtime_error(zip_error_strerror(zip_source_error(memoria)));
  char bloco[8192];
  // Each pass appends just the n bytes it received. An archive of 20000 bytes arrives as 8192,
  // 8192 and 3616, and the next read returns 0 and ends the loop.
  for (zip_int64_t n; (n = zip_source_read(memoria, bloco, sizeof bloco)) > 0;) out.append(bloco, size_t(n));
  zip_source_close(memoria);
  return out;
}

// Root element attributes shared by content.xml and styles.xml. The text starts with a space so
// that it can follow the element name directly, and it leaves the closing bracket to the caller.
const char* kOdtNs =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( office:version="1.2")";
}  // namespace

// Wraps two XML fragments into a complete .odt. Both are pasted in as they are, without escaping,
// so they must be well-formed and use only the prefixes declared in kOdtNs. A placeholder's angle
// brackets have to come as &lt; and &gt;. It stands outside the anonymous namespace because the
// transport documents build their contract with it too.
std::string odtDocument(const std::string& textXml, const std::string& headerXml) {
  const std::string content =
      std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)") + kOdtNs +
      R"(><office:body><office:text>)" + textXml + R"(</office:text></office:body></office:document-content>)";
  // An OpenDocument page header belongs to the master page, so headerXml ends up in styles.xml and
  // not beside the body text. The master page finds its A4 layout through the name pm1, which has
  // to be the same in both places.
  const std::string styles =
      std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document-styles)") + kOdtNs +
      R"(><office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style/></style:page-layout></office:automatic-styles>)"
      R"(<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header>)" +
      headerXml + R"(</style:header></style:master-page></office:master-styles></office:document-styles>)";
  // The manifest names each content part by its path in the zip. A part added to the list below
  // needs an entry here too, and the media type of "/" must equal the text of the mimetype entry.
  const std::string manifest =
      R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
      R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
      R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
      R"(<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/></manifest:manifest>)";
  // The mimetype entry goes first because OpenDocument readers recognise the format from the start
  // of the file. zipStored keeps the order given.
  return zipStored({{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"META-INF/manifest.xml", manifest},
                    {"content.xml", content},
                    {"styles.xml", styles}});
}

namespace {
// The placeholders are the column aliases of statement 98011, so renaming one means changing both.
// PLACA is split over two spans, "<<PLA" and "CA>>", as an editor may leave it: whatever fills the
// text has to join the pieces before looking for a name.
std::string termoOdt() {
  return odtDocument(
      R"(<text:h text:outline-level="1">TERMO DE COMPROMISSO DE TRANSPORTE</text:h>)"
      R"(<text:p>Romaneio nº &lt;&lt;ROMANEIO&gt;&gt; de &lt;&lt;DATA&gt;&gt;, veículo de placa <text:span>&lt;&lt;PLA</text:span><text:span>CA&gt;&gt;</text:span>.</text:p>)"
      R"(<text:p>Eu, &lt;&lt;MOTORISTA&gt;&gt;, comprometo-me a entregar os &lt;&lt;PEDIDOS&gt;&gt; pedido(s) aos clientes &lt;&lt;CLIENTES&gt;&gt; nas condições de conservação exigidas.</text:p>)"
      R"(<text:p>______________________________ Assinatura do motorista</text:p>)",
      R"(<text:p>&lt;&lt;EMPRESA&gt;&gt;</text:p>)");
}

// Builds the smallest set of parts for a .docx with a header. The placeholders are the aliases of
// statement 98021. CLIENTE is cut into three runs, "<<CLI", "EN" and "TE>>", with the middle one
// bold, so a search run by run would miss it.
std::string contratoDocx() {
  const std::string w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
  // The extension defaults cover the relationship files and plain XML. The two overrides give the
  // body and the header their real types, and their part names must match the zip paths with a
  // leading slash.
  const std::string types =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
      R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/></Types>)";
  // The package's entry point: it leads a reader from the root to word/document.xml.
  const std::string rels =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
  // Relationships of the body itself. The target is relative to word/, and this rId1 is separate
  // from the one in the package relationships, since ids are local to each relationship file.
  const std::string docRels =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/></Relationships>)";
  // The header reference in sectPr uses rId1 of docRels; without that link the header part would
  // be in the zip but on no page. Page sizes are in twentieths of a point: 11906 / 20 is 595.3 pt,
  // the 210 mm width of A4.
  const std::string document =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )" + w + R"(><w:body>)"
      R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>CONTRATO DE FORNECIMENTO DE CARNES</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t xml:space="preserve">Contratante: &lt;&lt;CLI</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>EN</w:t></w:r><w:r><w:t xml:space="preserve">TE&gt;&gt;, CNPJ &lt;&lt;CNPJ&gt;&gt;.</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t>Contratada: &lt;&lt;EMPRESA&gt;&gt;.</w:t></w:r></w:p>)"
      R"(<w:sectPr><w:headerReference w:type="default" r:id="rId1"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"
      R"(</w:body></w:document>)";
  const std::string header =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr )" + w +
      R"(><w:p><w:r><w:t>&lt;&lt;EMPRESA&gt;&gt; - Contrato do cliente &lt;&lt;CODIGO_CLIENTE&gt;&gt;</w:t></w:r></w:p></w:hdr>)";
  return zipStored({{"[Content_Types].xml", types},
                    {"_rels/.rels", rels},
                    {"word/document.xml", document},
                    {"word/_rels/document.xml.rels", docRels},
                    {"word/header1.xml", header}});
}

// The report model's design: one line per romaneio, its orders below it.
const char* kRelacaoRomaneios = R"({
  "format": "tavro-report", "version": 1, "name": "Relação de Romaneios", "title": "Relação de Romaneios",
  "source": "ROMANEIO",
  "page": {"widthMm": 210, "heightMm": 297, "orientation": "portrait",
           "marginTopMm": 10, "marginLeftMm": 10, "marginRightMm": 10, "marginBottomMm": 10},
  "bands": [
    {"name": "Cabecalho", "kind": "pageHeader", "height": 48, "elements": [
      {"name": "Titulo", "kind": "label", "left": 0, "top": 0, "width": 500, "height": 24, "text": "Relação de Romaneios",
       "font": {"name": "Arial", "size": 14, "bold": true}},
      {"name": "Emissao", "kind": "system", "left": 560, "top": 4, "width": 150, "height": 17, "system": "dateTime", "text": "Emissão: "},
      {"name": "TituloRomaneio", "kind": "label", "left": 0, "top": 28, "width": 80, "height": 17, "text": "Romaneio", "font": {"name": "Arial", "size": 8, "bold": true}},
      {"name": "TituloDescricao", "kind": "label", "left": 80, "top": 28, "width": 260, "height": 17, "text": "Descrição", "font": {"name": "Arial", "size": 8, "bold": true}},
      {"name": "TituloPlaca", "kind": "label", "left": 340, "top": 28, "width": 90, "height": 17, "text": "Placa", "font": {"name": "Arial", "size": 8, "bold": true}},
      {"name": "TituloData", "kind": "label", "left": 430, "top": 28, "width": 90, "height": 17, "text": "Data", "font": {"name": "Arial", "size": 8, "bold": true}},
      {"name": "TituloEmissor", "kind": "label", "left": 520, "top": 28, "width": 180, "height": 17, "text": "Emitido por", "font": {"name": "Arial", "size": 8, "bold": true}}]},
    {"name": "Romaneio", "kind": "detail", "height": 20, "elements": [
      {"name": "SequencialRomaneio", "kind": "field", "left": 0, "top": 2, "width": 80, "height": 17, "field": "SEQUENCIAL_ROMANEIO"},
      {"name": "Descricao", "kind": "field", "left": 80, "top": 2, "width": 260, "height": 17, "field": "DESCRICAO"},
      {"name": "Placa", "kind": "field", "left": 340, "top": 2, "width": 90, "height": 17, "field": "PLACA_VEICULO"},
      {"name": "Data", "kind": "field", "left": 430, "top": 2, "width": 90, "height": 17, "field": "DATA"},
      {"name": "Emissor", "kind": "field", "left": 520, "top": 2, "width": 180, "height": 17, "field": "EMISSOR"}],
     "subReports": [{"name": "Pedidos", "source": "PEDIDOS", "top": 20,
       "title": {"name": "PedidosTitulo", "height": 16, "elements": [
         {"name": "TituloPedido", "kind": "label", "left": 40, "top": 0, "width": 80, "height": 15, "text": "Pedido", "font": {"name": "Arial", "size": 7, "italic": true}},
         {"name": "TituloCliente", "kind": "label", "left": 120, "top": 0, "width": 300, "height": 15, "text": "Cliente", "font": {"name": "Arial", "size": 7, "italic": true}},
         {"name": "TituloOrdem", "kind": "label", "left": 420, "top": 0, "width": 100, "height": 15, "text": "Ordem", "font": {"name": "Arial", "size": 7, "italic": true}}]},
       "detail": {"name": "PedidosLinha", "height": 15, "elements": [
         {"name": "NumeroPedido", "kind": "field", "left": 40, "top": 0, "width": 80, "height": 15, "field": "NUMERO_PEDIDO", "font": {"name": "Arial", "size": 7}},
         {"name": "Cliente", "kind": "field", "left": 120, "top": 0, "width": 300, "height": 15, "field": "CLIENTE", "font": {"name": "Arial", "size": 7}},
         {"name": "Ordem", "kind": "field", "left": 420, "top": 0, "width": 100, "height": 15, "field": "ORDEM_CARREGAMENTO", "font": {"name": "Arial", "size": 7}}]}}]},
    {"name": "Rodape", "kind": "pageFooter", "height": 20, "elements": [
      {"name": "Pagina", "kind": "system", "left": 600, "top": 2, "width": 100, "height": 17, "system": "pageNumber", "text": "Página "}]}
  ]
})";

// One row of the parameter table further down. Keeping the rows in an array lets a single insert
// serve all the models.
struct Parametro {
  int modelo;
  // For a scalar parameter this is also the bind name in the model's SQL: EMPRESA fills :EMPRESA.
  // A list parameter is not bound; the SQL reads its values from CLAUSULA_IN.
  const char* nome;
  const char* label;
  const char* tipo;
  // An empty text here is written as null, not as an empty default.
  const char* padrao;
  // ordem has a second role for a list parameter: it is the CHAVE under which the SQL looks up the
  // values, 41 for model 9801 and 42 for 9803. Renumbering such a row breaks its statement.
  // consulta is the id of the search statement, or 0 for none.
  int tamanho, ordem, pesquisa, interno, consulta;
};
}  // namespace

// Inserts from the outside in: folders and groups, models, their statements, their parameters, and
// last the romaneios that give them data. Employees, carriers, clients and the company's row in
// tavro_ven.parametros are looked up or updated, not created, so they have to be seeded earlier.
void documentModels(Context& c) {
  // The order loop at the end reads clients[0] and clients[1], hence the minimum of two.
  if (c.companies.empty() || c.clients.size() < 2) return;
  const int empresa = c.companies[0];
  const double hoje = c.today;

  // A model points to a folder and the folder to a group; users are linked to groups. Model 9804
  // thus goes through folder 2 and group 2 to MSOUZA, while 9801 to 9803 go through folder 1 and
  // group 1 to TAVRO.
  c.insert("tavro.grupo_documento_pasta", {{"id_grupo_documento_pasta", whole(1)}, {"id_grupo_documento", whole(1)},
                                           {"descricao", txt("Documentos Comerciais")}});
  c.insert("tavro.grupo_documento_pasta", {{"id_grupo_documento_pasta", whole(2)}, {"id_grupo_documento", whole(2)},
                                           {"descricao", txt("Diretoria")}});
  c.insert("tavro.grupo_documento_usuario", {{"id_grupo_documento", whole(1)}, {"usuario", txt("TAVRO")}});
  c.insert("tavro.grupo_documento_usuario", {{"id_grupo_documento", whole(2)}, {"usuario", txt("MSOUZA")}});
  // Stores the model's content as a blob whatever its kind: the zip bytes of a text document for
  // type D, the JSON design for type R. The report models carry no file name.
  auto modelo = [&](int id, const char* descricao, const char* tipo, const char* arquivo, const std::string& bytes,
                    int pasta) {
    c.insert("tavro.modelo_documento", {{"id_modelo_documento", whole(id)}, {"descricao", txt(descricao)},
                                        {"tipo", txt(tipo)}, {"nome_arquivo", txt(arquivo)},
                                        {"modelo", Value::blob(bytes)}, {"id_grupo_documento_pasta", whole(pasta)}});
  };
  modelo(9801, "Termo de Compromisso do Motorista", "D", "TERMO_COMPROMISSO.odt", termoOdt(), 1);
  modelo(9802, "Contrato de Fornecimento", "D", "CONTRATO.docx", contratoDocx(), 1);
  // The design finds its data by name: the sources ROMANEIO and PEDIDOS are the nome of statements
  // 98031 and 98032, and each field is one of their column aliases. Renaming a statement or an
  // alias means changing the JSON as well.
  modelo(9803, "Relação de Romaneios", "R", "", kRelacaoRomaneios, 1);
  modelo(9804, "Relatório da Diretoria", "R", "", kRelacaoRomaneios, 2);

  // Statement ids are the model id times ten plus a running number, so 9801 owns 98011. A pesquisa
  // of 1 marks a search list, and a master of 0 is stored as null, meaning the statement stands by
  // itself.
  auto consulta = [&](int id, int modeloId, const char* nome, const std::string& sql, int pesquisa, int master) {
    c.insert("tavro.modelo_documento_query",
             {{"id_modelo_documento_query", whole(id)}, {"id_modelo_documento", whole(modeloId)}, {"nome", txt(nome)},
              {"comando_sql", txt(sql)}, {"pesquisa", whole(pesquisa)},
              {"id_query_master", master ? whole(master) : Value::null()}});
  };
  // One row per chosen romaneio. The outer join and the NVL keep a romaneio without a driver and
  // show a blank name. The counts and client names come from subselects, so several orders do not
  // multiply the row: 9711 with its two orders gives PEDIDOS 2 and both names in alphabetical
  // order. An empty list under key 41 selects nothing.
  consulta(98011, 9801, "ROMANEIOS",
           "SELECT R.SEQUENCIAL_ROMANEIO ROMANEIO, R.PLACA_VEICULO PLACA, NVL(F.NOME, ' ') MOTORISTA,\n"
           "       E.RAZAO_SOCIAL EMPRESA, TO_CHAR(R.DATA_ROMANEIO, 'dd/mm/yyyy') DATA,\n"
           "       (SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) PEDIDOS,\n"
           "       (SELECT LISTAGG(C.RAZAO_SOCIAL, ', ') WITHIN GROUP (ORDER BY C.RAZAO_SOCIAL)\n"
           "          FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C\n"
           "         WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE) CLIENTES\n"
           "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_RH.FUNCIONARIO F, TAVRO_FIS.EMPRESA E\n"
           " WHERE F.CODIGO_FUNCIONARIO (+) = R.CODIGO_MOTORISTA\n"
           "   AND E.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
           "   AND R.SEQUENCIAL_ROMANEIO IN (SELECT TO_NUMBER(CL.CARACTER) FROM TAVRO.CLAUSULA_IN CL WHERE CL.CHAVE = 41)\n"
           " ORDER BY R.SEQUENCIAL_ROMANEIO",
           0, 0);
  // The two tables have no join condition because each is narrowed by its own code, giving one row
  // for one client and one company. The client is bound when the model runs; the company number is
  // written into the SQL now.
  consulta(98021, 9802, "CLIENTE",
           "SELECT C.CODIGO_CLIENTE, C.RAZAO_SOCIAL CLIENTE, C.CGC CNPJ, E.RAZAO_SOCIAL EMPRESA\n"
           "  FROM TAVRO_FIN.CLIENTE C, TAVRO_FIS.EMPRESA E\n"
           " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE AND E.CODIGO_EMPRESA = " + std::to_string(empresa),
           0, 0);
  consulta(98022, 9802, "PESQ_CLIENTE",
           "SELECT CODIGO_CLIENTE \"Código\", RAZAO_SOCIAL \"Razão Social\" FROM TAVRO_FIN.CLIENTE", 1, 0);
  // Both report models get the same five statements under their own ids, 98031 to 98035 and 98041
  // to 98045.
  for (int m : {9803, 9804}) {
    const int base = m * 10;
    // Without the NVL a romaneio with a null description would drop out, as null LIKE anything is
    // not true. An empty :DESCRICAO leaves the pattern '%%', which matches every text. Key 42
    // works the other way from key 41 above: with no rows under it, NOT EXISTS is true and the
    // list does not filter.
    consulta(base + 1, m, "ROMANEIO",
             "SELECT R.SEQUENCIAL_ROMANEIO, R.DESCRICAO, R.PLACA_VEICULO, TO_CHAR(R.DATA_ROMANEIO, 'dd/mm/yyyy') DATA,\n"
             "       USER EMISSOR\n"
             "  FROM TAVRO_VEN.ROMANEIO R\n"
             " WHERE R.CODIGO_EMPRESA = :EMPRESA\n"
             "   AND R.SEQUENCIAL_ROMANEIO >= :ROMANEIO_INICIAL\n"
             "   AND UPPER(NVL(R.DESCRICAO, ' ')) LIKE '%' || UPPER(:DESCRICAO) || '%'\n"
             "   AND R.DATA_ROMANEIO >= :DATA_INICIAL\n"
             "   AND (NOT EXISTS (SELECT 1 FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 42)\n"
             "        OR R.SEQUENCIAL_ROMANEIO IN (SELECT TO_NUMBER(C.CARACTER) FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 42))\n"
             " ORDER BY R.SEQUENCIAL_ROMANEIO",
             0, 0);
    // :SEQUENCIAL_ROMANEIO is no parameter of the model. It is a column of the master statement,
    // base + 1, so the detail belongs to one master row and that column must stay in the master's
    // select.
    consulta(base + 2, m, "PEDIDOS",
             "SELECT P.NUMERO_PEDIDO, C.RAZAO_SOCIAL CLIENTE, P.ORDEM_CARREGAMENTO\n"
             "  FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C\n"
             " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
             " ORDER BY P.ORDEM_CARREGAMENTO, P.NUMERO_PEDIDO",
             0, base + 1);
    consulta(base + 3, m, "PESQ_EMPRESA",
             "SELECT CODIGO_EMPRESA \"Código\", RAZAO_SOCIAL \"Razão Social\" FROM TAVRO_FIS.EMPRESA", 1, 0);
    // This search has a bind of its own, :EMPRESA, so the list depends on the value of another
    // parameter. EMPRESA has ordem 1 and comes before ROMANEIOS with 42.
    consulta(base + 4, m, "PESQ_ROMANEIO",
             "SELECT R.SEQUENCIAL_ROMANEIO \"Romaneio\", R.DESCRICAO \"Descrição\" FROM TAVRO_VEN.ROMANEIO R\n"
             " WHERE R.CODIGO_EMPRESA = :EMPRESA ORDER BY 1",
             1, 0);
    // TRUNC drops the time of day, so romaneios of one day fall into one row with their count.
    // Null dates are left out, or they would form a group with no date to choose.
    consulta(base + 5, m, "PESQ_DATA",
             "SELECT TO_CHAR(TRUNC(R.DATA_ROMANEIO), 'dd/mm/yyyy') \"Data\", COUNT(*) || ' romaneio(s)' \"Romaneios\"\n"
             "  FROM TAVRO_VEN.ROMANEIO R WHERE R.DATA_ROMANEIO IS NOT NULL GROUP BY TRUNC(R.DATA_ROMANEIO)",
             1, 0);
  }

  // The last column must name a statement of the same model: 98033, 98034 and 98035 are the
  // searches made above for 9803. The type of 9803's EMPRESA is in capitals while the other
  // numeric rows are not, so the data holds both spellings.
  const Parametro parametros[] = {
      {9801, "SEQUENCIAL_ROMANEIO", "Romaneios", "Lista de Valores", "", 200, 41, 0, 0, 0},
      {9802, "CODIGO_CLIENTE", "Cliente", "Numérico", "", 60, 1, 1, 0, 98022},
      {9803, "EMPRESA", "Empresa", "NUMÉRICO", "1", 40, 1, 1, 0, 98033},
      {9803, "ROMANEIO_INICIAL", "Do romaneio", "Numérico", "0", 80, 2, 0, 0, 0},
      {9803, "DESCRICAO", "Descrição", "Caracter", "", 160, 3, 0, 0, 0},
      {9803, "DATA_INICIAL", "Data inicial", "Data", "", 90, 4, 1, 0, 98035},
      {9803, "USUARIO_EMISSAO", "Emitido por", "Caracter", "INTERNO", 100, 5, 0, 1, 0},
      {9803, "ROMANEIOS", "Romaneios", "Lista de Valores", "", 160, 42, 1, 0, 98034},
      {9804, "EMPRESA", "Empresa", "Numérico", "1", 40, 1, 0, 0, 0},
  };
  // *p.padrao looks at the first character: "" gives the terminator and so null, while "0" of
  // ROMANEIO_INICIAL is a real character and is stored as a default.
  for (const Parametro& p : parametros)
    c.insert("tavro.modelo_documento_parametro",
             {{"id_modelo_documento", whole(p.modelo)}, {"nome", txt(p.nome)}, {"label", txt(p.label)},
              {"tipo", txt(p.tipo)}, {"valor_default", *p.padrao ? txt(p.padrao) : Value::null()},
              {"tamanho", whole(p.tamanho)}, {"ordem", whole(p.ordem)}, {"pesquisa_descricao", whole(p.pesquisa)},
              {"parametro_interno", whole(p.interno)},
              {"id_modelo_documento_query", p.consulta ? whole(p.consulta) : Value::null()}});
  // An update, so it has no effect unless the company already has its parameter row.
  c.db.execute("update tavro_ven.parametros set id_documento_termo_compromisso = 9801 where codigo_empresa = " +
               std::to_string(empresa));

  // Two romaneios with an NF-e and two orders each, for the manager's romaneio page.
  int motorista = 0;
  {
    auto cur = c.db.query("select min(codigo_funcionario) from tavro_rh.funcionario");
    // min over an empty table still returns one row, holding null. The driver then stays 0 and the
    // romaneios are inserted with a null driver.
    if (cur->next() && !cur->value(0).isNull()) motorista = int(cur->value(0).asInt());
  }
  // 9712 goes with a carrier of its own; its NF-e names none (the pallet voucher's carrier).
  const int64_t transportadora = scalar(c, "select min(sequencial_transportadora) from tavro_ven.transportadora where "
                                           "razao_social = 'Transportes Rio Pardo Ltda'");
  // A carrier of 0 is written as null, so 9711 has none.
  const struct {
    int seq;
    const char* placa;
    int64_t transportadora;
  } romaneios[] = {{9711, "TRC4A11", 0}, {9712, "TRC4A12", transportadora}};
  // Each counter is raised before use. The orders become 9880001 to 9880004 with printed numbers
  // 10001 to 10004 (9880001 - 9870000), and the invoices 53001 and 53002.
  int pedido = 9880000, saida = 9880000, numero = 53000;
  for (const auto& r : romaneios) {
    c.insert("tavro_ven.romaneio",
             {{"sequencial_romaneio", whole(r.seq)}, {"codigo_empresa", whole(empresa)},
              {"data_romaneio", Value::date(hoje)}, {"descricao", txt("Romaneio " + std::to_string(r.seq))},
              {"placa_veiculo", txt(r.placa)}, {"codigo_motorista", motorista ? whole(motorista) : Value::null()},
              {"sequencial_transportadora", r.transportadora ? whole(r.transportadora) : Value::null()}});
    // k picks the client and gives the loading order, 1 and then 2, which is what the PEDIDOS
    // statement sorts by.
    for (int k = 0; k < 2; ++k) {
      const int cliente = c.clients[size_t(k)];
      ++pedido;
      c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)}, {"codigo_empresa", whole(empresa)},
                                    {"numero_pedido", whole(pedido - 9870000)}, {"codigo_cliente", whole(cliente)},
                                    {"data_pedido", Value::date(hoje - 1)}, {"sequencial_romaneio", whole(r.seq)},
                                    {"ordem_carregamento", whole(k + 1)}, {"situacao", txt("F")}});
      // The romaneio's first order alone goes on to get an invoice; the second stays without one.
      if (k) continue;
      // The id comes from the database sequence, so unlike the fixed demo ids it can differ
      // between runs. It is kept because the outgoing note below has to refer to it.
      auto cur = c.db.query("select tavro_nfe.sq_nota_fiscal.nextval from dual");
      cur->next();
      const int64_t id = cur->value(0).asInt();
      ++numero;
      ++saida;
      sqlengine::Binds bc;
      bc.set("C", Value::integer(cliente));
      // The recipient's name and tax number are copied into the invoice from the client row. That
      // row must exist: the values are read without testing whether next() found one.
      auto dest = c.db.query("select razao_social, cgc from tavro_fin.cliente where codigo_cliente = :c", bc);
      dest->next();
      c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)}, {"codigo_empresa", whole(empresa)},
                                         {"tipo_documento", whole(1)}, {"especie", txt("NFe")}, {"serie", txt("1")},
                                         {"numero_documento", whole(numero)}, {"data_emissao", Value::date(hoje)},
                                         {"nome_dest", dest->value(0)}, {"cnpj_cpf_dest", dest->value(1)},
                                         {"situacao", txt("A")}, {"sequencial_romaneio", whole(r.seq)}});
      // The outgoing note repeats the invoice's number and series and links it to the order, the
      // client and the romaneio. nota_fiscal itself holds the romaneio but not the order, so this
      // row is the way from one to the other.
      c.insert("tavro_mat.nota_saida",
               {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(empresa)},
                {"nota_saida", whole(numero)}, {"serie", txt("1")}, {"data_emissao", Value::date(hoje)},
                {"codigo_cliente", whole(cliente)}, {"sequencial_pedido", whole(pedido)}, {"situacao", txt("N")},
                {"id_nota_fiscal", whole(id)}, {"origem", txt("A")}, {"sequencial_romaneio", whole(r.seq)}});
    }
  }
}

}  // namespace suite::database::demo
