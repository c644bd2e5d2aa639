/*
 * Finds a marker in SQL text only where it stands as statement text, passing over quoted text and
 * comments. One left-to-right scan collects the positions, and the other functions reduce them to
 * a first position, a yes or no, or the last line that holds the marker. No state is kept between
 * calls.
 */
#include "module/framework/U_TextoSQL.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "platform/rtl/Classes.h"

namespace textosql {

namespace {

bool Letra(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// The word boundary is checked only at an end of the marker that is itself a word character:
// "FROM" is refused inside "FROMX", while ":" matches anywhere. The marker must not be empty.
bool CasaEm(const QString& sql, int i, const QString& marca, Qt::CaseSensitivity cs) {
  if (QStringView(sql).mid(i, marca.size()).compare(marca, cs) != 0) return false;
  if (Letra(marca.front()) && i > 0 && Letra(sql[i - 1])) return false;
  const int fim = i + int(marca.size());
  if (Letra(marca.back()) && fim < sql.size() && Letra(sql[fim])) return false;
  return true;
}

// Every position where `marca` stands as statement text, in order.
std::vector<int> Posicoes(const QString& sql, const QString& marca, Qt::CaseSensitivity cs, bool soPrimeira,
                          int desde) {
  std::vector<int> achadas;
  // An empty marker would have no front or back character to test.
  if (marca.isEmpty()) return achadas;
  const int n = int(sql.size());
  int i = 0;
  while (i < n) {
    if (i >= desde && CasaEm(sql, i, marca, cs)) {
      achadas.push_back(i);
      if (soPrimeira) break;
      i += int(marca.size());
      continue;
    }
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
      // A doubled quote inside stays inside; an unclosed literal runs to the end.
      int j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      i = j + 1;
    } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      const int fim = int(sql.indexOf(u'\n', i));
      i = fim < 0 ? n : fim + 1;
    } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      const int fim = int(sql.indexOf(QLatin1String("*/"), i + 2));
      i = fim < 0 ? n : fim + 2;
    } else {
      ++i;
    }
  }
  return achadas;
}

}  // namespace

int Procura(const QString& sql, const QString& marca, Qt::CaseSensitivity cs, int desde) {
  const std::vector<int> p = Posicoes(sql, marca, cs, true, desde);
  return p.empty() ? -1 : p.front();
}

bool Contem(const QString& sql, const QString& marca, Qt::CaseSensitivity cs) { return Procura(sql, marca, cs) >= 0; }

int UltimaLinha(const QStringList& linhas, const QString& marca, int primeira) {
  // Joined so that a literal or comment spanning several lines is recognised.
  const QString texto = linhas.join(u'\n');
  const std::vector<int> p = Posicoes(texto, marca, Qt::CaseSensitive, false, 0);
  int linha = 0, inicio = 0;
  std::vector<int> inicios;
  for (const QString& l : linhas) {
    inicios.push_back(inicio);
    inicio += int(l.size()) + 1;
  }
  for (auto it = p.rbegin(); it != p.rend(); ++it) {
    linha = int(std::upper_bound(inicios.begin(), inicios.end(), *it) - inicios.begin()) - 1;
    if (linha >= primeira) return linha;
    // Earlier positions cannot lie on a later line, so the last one decides.
    break;
  }
  return -1;
}

int UltimaLinha(const TStringList& linhas, const QString& marca, int primeira) {
  return UltimaLinha(linhas.ToQStringList(), marca, primeira);
}

}  // namespace textosql
