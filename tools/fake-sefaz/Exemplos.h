#pragma once
// TX2 texts of NF-e as the builders write them (ids upper-cased), for tests, benchmarks and
// the fake authority's users: every group of the layout the builders fill, items cycling
// through the ICMS tags.
#include <QString>
#include <QStringList>

namespace fakesefaz {

struct OpcoesExemplo {
  int itens = 3;
  QString nNF = QStringLiteral("1234");
  QString cNF = QStringLiteral("12345678");
  QString cnpj = QStringLiteral("12345678000195");
  QString dhEmi = QStringLiteral("2025-12-15T10:00:00-03:00");
  bool simples = false;        // CSOSN tags (CRT 1) instead of CST tags
  bool todosOsGrupos = true;   // references, billing, transport, import, export, fuel, ...
  QStringList tagsIcms;        // the items' tags in turn; empty: every tag of the regime
};

QString ChaveExemplo(const OpcoesExemplo& o);
QString Tx2Exemplo(const OpcoesExemplo& o);
QStringList TagsIcmsExemplo(bool simples);

}  // namespace fakesefaz
