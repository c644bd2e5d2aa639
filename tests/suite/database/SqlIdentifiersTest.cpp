// Every table, view, sequence, program and column that the module's SQL names exists in the
// schema under that name: a name the embedded demo would take but the company's server refuses
// (ORA-00904, ORA-00942) is caught here, before it reaches a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"

namespace {

namespace fs = std::filesystem;

// What the schema holds, names in upper case.
struct Catalogo {
  std::map<std::string, std::set<std::string>> colunas;  // table or view -> its columns
  std::set<std::string> objetos;                         // sequences, stored programs, synonyms
  const sqlengine::Registry* programas = nullptr;

  bool tabela(const std::string& nome) const { return colunas.count(nome) > 0; }
  bool programa(const std::string& nome) const {
    return objetos.count(nome) || (programas && programas->find(nome));
  }
};

Catalogo carregaCatalogo(sqlengine::Connection& db) {
  Catalogo c;
  auto cols = db.query("select owner || '.' || table_name, column_name from all_tab_columns");
  while (cols->next()) c.colunas[cols->value(0).asText()].insert(cols->value(1).asText());
  for (const char* sql : {"select upper(name) from \"ORA$SEQUENCES\"", "select upper(name) from \"ORA$SOURCE\"",
                          "select upper(name) from \"ORA$SYNONYMS\""}) {
    try {
      auto cur = db.query(sql);
      while (cur->next()) c.objetos.insert(cur->value(0).asText());
    } catch (const sqlengine::Error&) {
      // a dictionary the schema never needed (no synonym made)
    }
  }
  c.programas = &db.programs();
  return c;
}

std::string maiusculas(std::string s) {
  for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// One run of adjacent string literals of a source file (a statement, or a piece of one), and
// the C++ statement it belongs to (pieces joined with `+` around a variable share one).
struct Trecho {
  int linha;
  std::string texto;
  int instrucao;
};

// The string literals of C++ text, adjacent ones (only blanks or comments between) joined.
std::vector<Trecho> trechos(const std::string& fonte) {
  std::vector<Trecho> out;
  bool juntando = false;  // the last token was a literal
  int linha = 1, instrucao = 0;
  for (size_t i = 0; i < fonte.size();) {
    const char ch = fonte[i];
    if (ch == '\n') {
      ++linha;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(ch))) {
      ++i;
    } else if (fonte.compare(i, 2, "//") == 0) {
      i = fonte.find('\n', i);
      if (i == std::string::npos) break;
    } else if (fonte.compare(i, 2, "/*") == 0) {
      const size_t fim = fonte.find("*/", i + 2);
      const size_t ate = fim == std::string::npos ? fonte.size() : fim + 2;
      linha += int(std::count(fonte.begin() + long(i), fonte.begin() + long(ate), '\n'));
      i = ate;
    } else if (ch == '\'') {  // a character literal
      size_t j = i + 1;
      while (j < fonte.size() && fonte[j] != '\'') j += fonte[j] == '\\' ? 2 : 1;
      i = j + 1;
      juntando = false;
    } else if (ch == '"') {
      std::string s;
      size_t j = i + 1;
      for (; j < fonte.size() && fonte[j] != '"'; ++j) {
        if (fonte[j] == '\\' && j + 1 < fonte.size()) {
          ++j;
          s += fonte[j] == 'n' ? '\n' : fonte[j] == 't' ? ' ' : fonte[j];
        } else {
          s += fonte[j];
        }
      }
      if (juntando && !out.empty()) out.back().texto += s;
      else out.push_back({linha, s, instrucao});
      juntando = true;
      i = j + 1;
    } else {
      // A prefix glued to the literal (u8"", L"") keeps nothing apart; anything else ends the run.
      size_t j = i;
      while (j < fonte.size() && (std::isalnum(static_cast<unsigned char>(fonte[j])) || fonte[j] == '_')) ++j;
      if (j == i) j = i + 1;
      const bool prefixo = j < fonte.size() && fonte[j] == '"' && (fonte.compare(i, j - i, "u8") == 0 ||
                                                                     fonte.compare(i, j - i, "L") == 0 ||
                                                                     fonte.compare(i, j - i, "u") == 0);
      if (!prefixo) juntando = false;
      if (ch == ';' || ch == '{' || ch == '}') ++instrucao;
      i = j;
    }
  }
  return out;
}

const std::set<std::string>& palavrasReservadas() {
  static const std::set<std::string> k = {
      "WHERE", "ON",    "AND",   "OR",    "SET",    "LEFT",   "RIGHT",   "INNER",  "JOIN", "FULL",  "OUTER",
      "GROUP", "ORDER", "UNION", "VALUES", "SELECT", "FROM",  "WITH",    "CONNECT", "START", "HAVING", "MINUS",
      "INTERSECT", "INTO", "USING", "WHEN", "THEN",  "ELSE",   "END",     "IS",     "NOT",  "IN",    "CROSS",
      "NATURAL", "FOR", "RETURNING", "WHERE", "LOOP", "BEGIN", "DECLARE", "EXCEPTION", "PARTITION", "SAMPLE"};
  return k;
}

// The names of one piece of SQL that the schema does not hold: "SCHEMA.OBJECT" for an unknown
// table, view, sequence or program, "SCHEMA.TABLE.COLUMN" for an unknown column of a known one
// (reached through the table's own name or an alias the piece gives it, or named in the column
// list of an INSERT or the SET list of an UPDATE), "SCHEMA.TABLE+.COLUMN" for a bare name that none of a query's several
// tables (the first named) holds.
// An alias may also be given in `vizinhos`, the other pieces of its statement (a column is
// known when a table the alias names there or here has it).
std::set<std::string> desconhecidos(const std::string& sql, const Catalogo& cat, const std::string& vizinhos = {}) {
  static const std::regex qualificado(
      R"(\b(TAVRO(?:_[A-Z]+)?)\s*\.\s*([A-Z_][A-Z0-9_$#]*)(?:\s*\.\s*([A-Z_][A-Z0-9_$#]*))?)");
  static const std::regex ligado(R"(\b(TAVRO(?:_[A-Z]+)?)\.([A-Z_][A-Z0-9_$#]*)(?:@[A-Z_]+)?\s+(?:AS\s+)?([A-Z_][A-Z0-9_]*)\b)");
  static const std::regex derivado(R"(\)\s*(?:AS\s+)?([A-Z_][A-Z0-9_]*)\b)");
  static const std::regex referencia(R"((^|[^\w.:$#"])([A-Z_][A-Z0-9_]*)\s*\.\s*([A-Z_][A-Z0-9_$#]*)\b(\s*\()?)");
  static const std::regex esquema(R"(TAVRO(?:_[A-Z]+)?)");
  static const std::set<std::string> pseudo = {"NEXTVAL", "CURRVAL", "ROWID", "ROWNUM", "LEVEL", "COUNT", "FIRST",
                                               "LAST", "EXISTS", "DELETE", "EXTEND", "PRIOR", "NEXT"};
  // Comments (the statements' "/*PRG# n*/" tags) stand between keywords: they read as blanks.
  static const std::regex comentario(R"(/\*[\s\S]*?\*/)");
  const std::string s = std::regex_replace(maiusculas(sql), comentario, " ");
  std::set<std::string> out;
  for (std::sregex_iterator m(s.begin(), s.end(), qualificado), e; m != e; ++m) {
    const std::string objeto = (*m)[1].str() + "." + (*m)[2].str();
    const std::string parte = (*m)[3].str();
    if (cat.tabela(objeto)) {
      if (!parte.empty() && !cat.colunas.at(objeto).count(parte) && !pseudo.count(parte)) out.insert(objeto + "." + parte);
    } else if (!cat.programa(objeto) && !(!parte.empty() && cat.programa(objeto + "." + parte))) {
      out.insert(objeto);
    }
  }
  std::map<std::string, std::set<std::string>> aliases;
  std::set<std::string> derivados;
  const auto liga = [&](const std::string& t) {
    std::map<std::string, std::set<std::string>> achados;
    for (std::sregex_iterator m(t.begin(), t.end(), ligado), e; m != e; ++m) {
      const std::string alias = (*m)[3].str();
      if (!palavrasReservadas().count(alias) && !std::regex_match(alias, esquema))
        achados[alias].insert((*m)[1].str() + "." + (*m)[2].str());
    }
    for (auto& [alias, tabelas] : achados) aliases[alias].insert(tabelas.begin(), tabelas.end());
    for (std::sregex_iterator m(t.begin(), t.end(), derivado), e; m != e; ++m) derivados.insert((*m)[1].str());
  };
  liga(s);
  liga(maiusculas(vizinhos));
  for (std::sregex_iterator m(s.begin(), s.end(), referencia), e; m != e; ++m) {
    const std::string alias = (*m)[2].str(), coluna = (*m)[3].str();
    if ((*m)[4].matched || derivados.count(alias) || pseudo.count(coluna) || std::regex_match(alias, esquema)) continue;
    const auto a = aliases.find(alias);
    if (a == aliases.end()) continue;
    bool conhecida = false, tabelas = false;
    for (const std::string& t : a->second) {
      if (!cat.tabela(t)) continue;
      tabelas = true;
      conhecida = conhecida || cat.colunas.at(t).count(coluna);
    }
    if (tabelas && !conhecida) out.insert(*a->second.begin() + "." + coluna);
  }
  // A query of one table by bare names: "SELECT a, b x FROM SCHEMA.T [t] [WHERE c = ...]", the
  // select list plain columns (each perhaps with its alias) and the conditions plain comparisons.
  static const std::regex simples(
      R"(\bSELECT\s+((?:[A-Z_][A-Z0-9_$#]*(?:\s+[A-Z_][A-Z0-9_$#]*)?\s*,\s*)*[A-Z_][A-Z0-9_$#]*(?:\s+[A-Z_][A-Z0-9_$#]*)?)\s+)"
      R"(FROM\s+(TAVRO(?:_[A-Z]+)?\.[A-Z_][A-Z0-9_$#]*)(?:\s+[A-Z_][A-Z0-9_]*)?\s*(?:WHERE\s+((?:[A-Z_][A-Z0-9_$#]*\s*(?:=|<>)\s*[^()\s]+\s*(?:AND\s+)?)+))?(?=\)|$|\s*;))");
  static const std::regex nomeDaLista(R"((?:^|,)\s*([A-Z_][A-Z0-9_$#]*))");
  static const std::regex nomeDaCondicao(R"((?:^|AND\s+)([A-Z_][A-Z0-9_$#]*)\s*(?:=|<>))");
  static const std::set<std::string> naoColunas = {"DISTINCT", "NULL", "SYSDATE", "USER", "ROWNUM", "LEVEL", "UID"};
  for (std::sregex_iterator m(s.begin(), s.end(), simples), e; m != e; ++m) {
    const std::string tabela = (*m)[2].str();
    if (!cat.tabela(tabela)) continue;
    const std::set<std::string>& colunas = cat.colunas.at(tabela);
    const std::string lista = (*m)[1].str(), condicoes = (*m)[3].str();
    const auto confere = [&](const std::string& texto, const std::regex& r) {
      for (std::sregex_iterator n(texto.begin(), texto.end(), r), f; n != f; ++n) {
        const std::string coluna = (*n)[1].str();
        if (!colunas.count(coluna) && !naoColunas.count(coluna) && !pseudo.count(coluna))
          out.insert(tabela + "." + coluna);
      }
    };
    confere(lista, nomeDaLista);
    confere(condicoes, nomeDaCondicao);
  }
  // A query of several tables by bare names: "SELECT a, b x FROM S.T1 t1, S.T2 t2 WHERE ...", each
  // name of the select list a column of one of them.
  static const std::regex varias(
      R"(\bSELECT\s+((?:[A-Z_][A-Z0-9_$#]*(?:\s+[A-Z_][A-Z0-9_$#]*)?\s*,\s*)*[A-Z_][A-Z0-9_$#]*(?:\s+[A-Z_][A-Z0-9_$#]*)?)\s+)"
      R"(FROM\s+((?:TAVRO(?:_[A-Z]+)?\.[A-Z_][A-Z0-9_$#]*(?:\s+[A-Z_][A-Z0-9_]*)?\s*,\s*)+TAVRO(?:_[A-Z]+)?\.[A-Z_][A-Z0-9_$#]*(?:\s+[A-Z_][A-Z0-9_]*)?)\s*(?=WHERE\b|ORDER\b|GROUP\b|\)|$|;))");
  static const std::regex tabelaDaLista(R"((TAVRO(?:_[A-Z]+)?\.[A-Z_][A-Z0-9_$#]*))");
  for (std::sregex_iterator m(s.begin(), s.end(), varias), e; m != e; ++m) {
    const std::string tabelas = (*m)[2].str(), lista = (*m)[1].str();
    std::vector<const std::set<std::string>*> colunas;
    bool todas = true;
    for (std::sregex_iterator t(tabelas.begin(), tabelas.end(), tabelaDaLista), f; t != f; ++t) {
      if (!cat.tabela((*t)[1].str())) todas = false;
      else colunas.push_back(&cat.colunas.at((*t)[1].str()));
    }
    if (!todas) continue;  // a table the first pass already names
    for (std::sregex_iterator n(lista.begin(), lista.end(), nomeDaLista), f; n != f; ++n) {
      const std::string coluna = (*n)[1].str();
      if (naoColunas.count(coluna) || pseudo.count(coluna)) continue;
      if (std::none_of(colunas.begin(), colunas.end(), [&](const std::set<std::string>* c) { return c->count(coluna) > 0; }))
        out.insert(tabelas.substr(0, tabelas.find_first_of(" ,")) + "+." + coluna);
    }
  }
  // The column list of an INSERT: each name a column of its table.
  static const std::regex insercao(
      R"(\bINSERT\s+INTO\s+(TAVRO(?:_[A-Z]+)?\.[A-Z_][A-Z0-9_$#]*)(?:\s+(?!VALUES\b|SELECT\b|WITH\b)[A-Z_][A-Z0-9_]*)?\s*\(([^()]*)\))");
  static const std::regex nomeDaInsercao(R"((?:^|,)\s*(?:[A-Z_][A-Z0-9_]*\s*\.\s*)?([A-Z_][A-Z0-9_$#]*)\s*(?=,|$))");
  for (std::sregex_iterator m(s.begin(), s.end(), insercao), e; m != e; ++m) {
    const std::string tabela = (*m)[1].str(), lista = (*m)[2].str();
    if (!cat.tabela(tabela)) continue;
    const std::set<std::string>& colunas = cat.colunas.at(tabela);
    for (std::sregex_iterator n(lista.begin(), lista.end(), nomeDaInsercao), f; n != f; ++n)
      if (!colunas.count((*n)[1].str())) out.insert(tabela + "." + (*n)[1].str());
  }
  // The SET list of an UPDATE: each name assigned outside parentheses a column of its table.
  static const std::regex atualizacao(
      R"(\bUPDATE\s+(TAVRO(?:_[A-Z]+)?\.[A-Z_][A-Z0-9_$#]*)(?:\s+(?!SET\b)[A-Z_][A-Z0-9_]*)?\s+SET\s+)");
  static const std::regex atribuido(R"(^\s*(?:[A-Z_][A-Z0-9_]*\s*\.\s*)?([A-Z_][A-Z0-9_$#]*)\s*=)");
  for (std::sregex_iterator m(s.begin(), s.end(), atualizacao), e; m != e; ++m) {
    const std::string tabela = (*m)[1].str();
    if (!cat.tabela(tabela)) continue;
    const std::set<std::string>& colunas = cat.colunas.at(tabela);
    // The assignments: split at the commas of depth 0, up to WHERE, RETURNING or the end.
    size_t i = size_t(m->position() + m->length());
    int nivel = 0;
    bool aspas = false;
    std::string item;
    const auto confere = [&] {
      std::smatch n;
      if (std::regex_search(item, n, atribuido) && !colunas.count(n[1].str())) out.insert(tabela + "." + n[1].str());
      item.clear();
    };
    for (; i < s.size(); ++i) {
      const char ch = s[i];
      if (ch == '\'') aspas = !aspas;
      if (!aspas && nivel == 0 && (s.compare(i, 6, "WHERE ") == 0 || s.compare(i, 10, "RETURNING ") == 0 || ch == ';' ||
                                   ch == ')'))
        break;
      if (!aspas && ch == '(') ++nivel;
      if (!aspas && ch == ')') --nivel;
      if (!aspas && nivel == 0 && ch == ',') confere();
      else item += ch;
    }
    confere();
  }
  return out;
}

const Catalogo& catalogo() {
  static const std::shared_ptr<sqlengine::Connection> db = suite::database::openDatabase(":memory:", true);
  static const Catalogo c = carregaCatalogo(*db);
  return c;
}

// The checker on pieces written for it: each fault is named, and what the schema holds passes.
TEST(SqlIdentifiers, TheCheckNamesWhatTheSchemaLacks) {
  const struct {
    const char* caso;
    const char* fonte;
    std::set<std::string> esperado;
  } casos[] = {
      {"columns through an alias",
       R"(q->SQL().Add("SELECT T.SEQUENCIAL_TITULO_PAGAR, T.VALOR_INEXISTENTE"); x = "  FROM TAVRO_FIN.TITULO_PAGAR T";)",
       {}},
      {"one statement of adjacent literals",
       "QStringLiteral(\"SELECT T.SEQUENCIAL_TITULO_PAGAR, T.VALOR_INEXISTENTE\\n\"\n"
       "               \"  FROM TAVRO_FIN.TITULO_PAGAR T\")",
       {"TAVRO_FIN.TITULO_PAGAR.VALOR_INEXISTENTE"}},
      {"pieces joined around a variable",
       "QString sql = \"SELECT C.DESCRICAO, C.NAO_HA FROM \" + tabela + \" X, TAVRO_VEN.CATEGORIA_PEDIDO C\";",
       {"TAVRO_VEN.CATEGORIA_PEDIDO.NAO_HA"}},
      {"a table that is not there", R"(QStringLiteral("select 1 from tavro_fin.titulos_pagar where 1 = 0"))",
       {"TAVRO_FIN.TITULOS_PAGAR"}},
      {"the table's own name", R"("update tavro_mat.nota_entrada set tavro_mat.nota_entrada.situacaoo = 'A'")",
       {"TAVRO_MAT.NOTA_ENTRADA.SITUACAOO"}},
      {"programs and sequences",
       R"("begin tavro.pkg_tavro.set_empresa(1); tavro.pkg_tavro.nao_existe(2); end;" "select tavro_mat.sq_integracao_log.nextval from dual")",
       {"TAVRO.PKG_TAVRO"}},
      {"a derived table's alias and a comment",
       "\"select nf.qualquer from (select 1 qualquer from dual) nf, tavro_mat.nota_saida n\" // tavro_x.y\n", {}},
      {"bare names of a one-table query",
       "\"FOR r IN (SELECT id_item_saida chave FROM tavro_ven.item_saida_produto WHERE sequencial_nota = v_seq) LOOP\"",
       {"TAVRO_VEN.ITEM_SAIDA_PRODUTO.ID_ITEM_SAIDA", "TAVRO_VEN.ITEM_SAIDA_PRODUTO.SEQUENCIAL_NOTA"}},
      {"bare names that the one table holds",
       "\"SELECT codigo_empresa, razao_social nome FROM tavro_fis.empresa e WHERE codigo_empresa = :empresa\"", {}},
      {"the column list of an insert",
       "\"INSERT /*PRG# 1*/ INTO tavro_fis.empresa (codigo_empresa, razao_socal) VALUES (:a, :b)\" "
       "\"insert into tavro_mat.nota_saida n (n.nota_saida, n.nao_ha) select 1, 2 from dual\"",
       {"TAVRO_FIS.EMPRESA.RAZAO_SOCAL", "TAVRO_MAT.NOTA_SAIDA.NAO_HA"}},
      {"an insert whose columns the table holds",
       "\"insert into tavro_fis.empresa (codigo_empresa, razao_social, cgc) values (1, 'x', '2')\"", {}},
      {"the SET list of an update",
       "\"UPDATE tavro_fis.empresa e SET e.razao_social = nvl(:a, 'x, y = z'), cgcc = (select 1 from dual where 1 = 1), "
       "uf = :u WHERE codigo_empresa = 1\"",
       {"TAVRO_FIS.EMPRESA.CGCC"}},
      {"bare names of a query of two tables",
       "\"select razao_social, nota_saida numero, sem_dono from tavro_fis.empresa e, tavro_mat.nota_saida n where "
       "n.codigo_empresa = e.codigo_empresa\"",
       {"TAVRO_FIS.EMPRESA+.SEM_DONO"}},
      {"an alias over two tables",
       "\"select n.nota_saida from tavro_mat.nota_saida n where exists (select 1 from tavro_nfe.nota_fiscal n "
       "where n.chave_acesso is null)\"",
       {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    std::set<std::string> achados;
    const std::vector<Trecho> ts = trechos(c.fonte);
    for (const Trecho& t : ts) {
      std::string vizinhos;
      for (const Trecho& o : ts)
        if (o.instrucao == t.instrucao && &o != &t) vizinhos += o.texto + "\n";
      for (const std::string& n : desconhecidos(t.texto, catalogo(), vizinhos)) achados.insert(n);
    }
    EXPECT_EQ(achados, c.esperado);
  }
}

// The module's sources: every name its SQL uses is the schema's. The list shows where each
// unknown name is, so the statement or the schema can follow the right name.
TEST(SqlIdentifiers, TheModulesSqlNamesOnlyWhatTheSchemaHolds) {
  const char* raiz = std::getenv("TAVRO_SOURCE_DIR");
  const fs::path modulo = fs::path(raiz ? raiz : TAVRO_SOURCE_ROOT) / "module";
  ASSERT_TRUE(fs::is_directory(modulo)) << modulo;
  // A file name (the dot-matrix printer's spool) that reads like a qualified name.
  static const std::set<std::string> naoSql = {"TAVRO_MATRICIAL.PRN"};
  std::vector<std::string> achados;
  size_t arquivos = 0, comSql = 0;
  for (const auto& e : fs::recursive_directory_iterator(modulo)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    ++arquivos;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::vector<Trecho> ts = trechos(ss.str());
    for (const Trecho& t : ts) {
      std::string vizinhos;
      for (const Trecho& o : ts)
        if (o.instrucao == t.instrucao && &o != &t) vizinhos += o.texto + "\n";
      const std::set<std::string> nomes = desconhecidos(t.texto, catalogo(), vizinhos);
      if (t.texto.find('.') != std::string::npos) ++comSql;
      for (const std::string& n : nomes)
        if (!naoSql.count(n))
          achados.push_back(fs::relative(e.path(), modulo.parent_path()).string() + ":" + std::to_string(t.linha) +
                            ": " + n);
    }
  }
  EXPECT_GT(arquivos, 300u);
  EXPECT_GT(comSql, 1000u);
  std::string lista;
  for (const std::string& a : achados) lista += "\n  " + a;
  EXPECT_TRUE(achados.empty()) << achados.size() << " nomes que o esquema não tem:" << lista;
}

}  // namespace
