// The markers a screen looks for in its own statement are found only as statement text: a
// value typed into a literal cannot move the cut of the filter, the search or the title sort.
#include <gtest/gtest.h>

#include <QStringList>

#include "module/framework/C_EntryGrid2.h"
#include "module/framework/C_FiltroGlobal.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_TextoSQL.h"
#include "platform/rtl/Classes.h"

namespace {

TEST(TextoSql, ProcuraSoForaDeLiteraisEComentarios) {
  struct Caso {
    const char *sql, *marca;
    bool semCaixa;
    int esperado;
  };
  const Caso casos[] = {
      {"select * from t where a = 1", "where", false, 16},
      {"select 'where' from t WHERE a = 1", "where", true, 22},          // in a literal, skipped
      {"select 'it''s where' x from t where b", "where", false, 30},     // doubled quote stays inside
      {"select \"where\" from t", "where", false, -1},                   // a quoted name
      {"select 1 -- where\nfrom t", "where", false, -1},                 // a line comment
      {"select 1 /* where */ from t", "where", false, -1},               // another comment
      {"select somewhere_x from t", "where", false, -1},                 // part of a word
      {"select a from t order by a", "order by", true, 16},
      {"x = '/* Clausula ORDER BY */'\n/* Clausula ORDER BY */", "/* Clausula ORDER BY */", false, 30},
      {"x = '/* Clausula ORDER BY */", "/* Clausula ORDER BY */", false, -1},  // unclosed literal
      {"/* Clausula WHERE */ where", "where", true, 21},                 // the marker's word is no cut
      {"", "where", false, -1},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(textosql::Procura(QString::fromUtf8(c.sql), QString::fromUtf8(c.marca),
                                c.semCaixa ? Qt::CaseInsensitive : Qt::CaseSensitive),
              c.esperado)
        << c.sql;
}

TEST(TextoSql, UltimaLinhaLeAsLinhasComoUmTexto) {
  struct Caso {
    QStringList linhas;
    int primeira, esperado;
  };
  const QString m = QStringLiteral("/* Clausula ORDER BY */");
  const Caso casos[] = {
      {{"SELECT 1", m, "ORDER BY 1"}, 0, 1},
      {{"SELECT 1", m, "ORDER BY 1", m, "ORDER BY 2"}, 0, 3},
      {{"SELECT 1", "WHERE A = '", m, "'"}, 0, -1},  // a literal across lines
      {{m, "SELECT 1"}, 1, -1},                     // before the first line wanted
      {{"SELECT '" + m + "'"}, 0, -1},
  };
  for (const Caso& c : casos) EXPECT_EQ(textosql::UltimaLinha(c.linhas, m, c.primeira), c.esperado) << c.linhas.join('|').toStdString();
}

// A typed value holding the markers stays whole through the title sort and the search.
TEST(TextoSql, ValorDigitadoNaoCortaOComando) {
  const QString valor = QStringLiteral("WHERE NOME = 'x /* Clausula ORDER BY */ order by where'");
  TStringList sql;
  sql.Add(QStringLiteral("SELECT * FROM T"));
  sql.Add(filtro::MarcadorWhere);
  sql.Add(valor);
  ordemtitulo::PorLinhas(sql, QStringLiteral("ORDER BY NOME"), ordemtitulo::Where::SeNaoHouver);
  EXPECT_EQ(sql.ToQStringList(), (QStringList{QStringLiteral("SELECT * FROM T"), filtro::MarcadorWhere, valor,
                                              filtro::MarcadorOrderBy, QStringLiteral("ORDER BY NOME")}));

  TStringList texto;
  texto.Add(QStringLiteral("SELECT * FROM T ") + valor);
  ordemtitulo::PorTexto(texto, QStringLiteral("ORDER BY NOME"));
  EXPECT_TRUE(texto.Text().contains(valor));
  EXPECT_TRUE(texto.Text().startsWith(QStringLiteral("SELECT * FROM (SELECT * FROM T ") + valor));

  TStringList pesquisa;
  pesquisa.Add(QStringLiteral("SELECT * FROM T"));
  pesquisa.Add(pesquisa::MarcadorWhere);
  pesquisa.Add(valor);
  pesquisa::TrocaCondicao(pesquisa, QStringLiteral("WHERE A = 1"));
  EXPECT_EQ(pesquisa.ToQStringList(),
            (QStringList{QStringLiteral("SELECT * FROM T"), pesquisa::MarcadorWhere, QStringLiteral("WHERE A = 1")}));
}

}  // namespace
