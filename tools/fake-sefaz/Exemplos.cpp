/*
 * Reads the golden TX2 texts from the source tree and rewrites them so that each use can have a
 * number and key of its own. Golden loads a text and normalises its line ends, and the other
 * functions count on that, since they split or match on CR LF. Renumerar rebuilds the key and the
 * fields that repeat parts of it; LoteExemplo calls it once per document of a lot. Nothing is
 * cached: each call reads the file again.
 */
#include "Exemplos.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "Regras.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/NFeXml.h"

namespace fakesefaz {

namespace {

// Searched in this order: Golden returns the file of the first folder when both have the name.
const char* const kPastas[] = {"/tests/module/edoc_server/golden", "/tests/module/edoc_components/golden"};

bool ehNFe400(const QString& nome) {
  return nome.endsWith(QLatin1String(".tx2")) && !nome.startsWith(QLatin1String("cte_")) &&
         !nome.startsWith(QLatin1String("mdfe_")) && !nome.startsWith(QLatin1String("nfce_")) &&
         !nome.endsWith(QLatin1String("_310.tx2"));
}

// The line "campo=valor" of the first document, the field compared without case as the
// converter does; -1 when absent.
qsizetype linha(const QStringList& l, const QString& campo) {
  // SALVAR closes a document, so the search stays within the first one of a lot.
  for (qsizetype i = 0; i < l.size(); ++i) {
    if (l[i].compare(QLatin1String("SALVAR"), Qt::CaseInsensitive) == 0) break;
    // The "=" is part of the match, so a field whose name merely begins with this one is not
    // taken.
    if (l[i].startsWith(campo + u'=', Qt::CaseInsensitive)) return i;
  }
  return -1;
}

}  // namespace

QStringList GoldensNFe() {
  QStringList out;
  for (const char* p : kPastas)
    for (const QString& nome : QDir(QStringLiteral(TAVRO_FONTE) + QLatin1String(p)).entryList({QStringLiteral("*.tx2")}, QDir::Files))
      if (ehNFe400(nome)) out << nome;
  out.sort();
  return out;
}

QString Golden(const QString& nome) {
  for (const char* p : kPastas) {
    QFile f(QStringLiteral(TAVRO_FONTE) + QLatin1String(p) + u'/' + nome);
    if (!f.open(QIODevice::ReadOnly)) continue;
    QString t = QString::fromUtf8(f.readAll());
    // Brought to plain LF first, so that a file with mixed line ends does not come out with
    // doubled CRs; the blank lines at the end go as well.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (t.endsWith(u'\n')) t.chop(1);
    return t.replace(u'\n', QStringLiteral("\r\n"));
  }
  throw Exception(QStringLiteral("Texto de exemplo %1 não encontrado.").arg(nome));
}

QString Renumerar(const QString& tx2, const QString& nNF, const QString& cNF) {
  QStringList l = tx2.split(QStringLiteral("\r\n"));
  const qsizetype id = linha(l, QStringLiteral("ID_A03"));
  if (id < 0) throw Exception(QStringLiteral("Texto de exemplo sem ID_A03."));
  // Padding never shortens: without cNF the number may have eight digits at most, or the key grows
  // past 44.
  const QString codigo = (cNF.isEmpty() ? nNF : cNF).rightJustified(8, u'0');
  // Drops the "NFe" before the key.
  QString chave = l[id].section(u'=', 1).mid(3, 44);
  // The first 25 digits (state, year and month, CNPJ, model, series) stay, as does the emission
  // type at index 34. Number 12 gives "000000012" and code "00000012": 25 + 9 + 1 + 8 = 43 digits,
  // and the check digit makes 44.
  chave = chave.left(25) + nNF.rightJustified(9, u'0') + chave.mid(34, 1) + codigo;
  chave += QString::number(vendor::nfe::DigitoChave(chave));
  l[id] = l[id].section(u'=', 0, 0) + QStringLiteral("=NFe") + chave;
  const struct { const char* campo; QString valor; } trocas[] = {
      {"cNF_B03", codigo}, {"nNF_B08", nNF}, {"cDV_B23", chave.right(1)}};
  for (const auto& t : trocas) {
    // A field the text does not have is passed over, not added.
    const qsizetype i = linha(l, QLatin1String(t.campo));
    if (i >= 0) l[i] = l[i].section(u'=', 0, 0) + u'=' + t.valor;
  }
  return l.join(QStringLiteral("\r\n"));
}

QString ChaveTx2(const QString& tx2) {
  const QStringList l = tx2.split(QStringLiteral("\r\n"));
  const qsizetype id = linha(l, QStringLiteral("ID_A03"));
  return id < 0 ? QString() : l[id].section(u'=', 1).mid(3);
}

QString Tx2Exemplo(const OpcoesExemplo& o) {
  const QString t = Golden(o.golden);
  return o.nNF.isEmpty() ? t : Renumerar(t, o.nNF, o.cNF);
}

QString ChaveExemplo(const OpcoesExemplo& o) { return ChaveTx2(Tx2Exemplo(o)); }

QString LoteExemplo(const QString& golden, int documentos, int primeiro) {
  const QString t = Golden(golden);
  QStringList l;
  // With primeiro 7 and three documents the numbers are 7, 8 and 9, each with a key of its own.
  for (int i = 0; i < documentos; ++i) l << Renumerar(t, QString::number(primeiro + i));
  return l.join(QStringLiteral("\r\n"));
}

QString CTeEmEpec(QString tx2, const QString& extra) {
  const QString chave = QRegularExpression(QStringLiteral("id_3=CTe(\\d{44})")).match(tx2).captured(1);
  // Also the way out when the text has no id_3 line: the capture is then empty and the text
  // returns unchanged.
  if (chave.size() != 44) return tx2;
  // Index 34 is the emission type. 34 digits, the 4 and the next 8 make 43; the old check digit is
  // dropped and computed anew.
  QString nova = chave.left(34) + QStringLiteral("4") + chave.mid(35, 8);
  nova += QString::number(DigitoDaChave(nova.toStdString()));
  tx2.replace(chave, nova);
  tx2.replace(QRegularExpression(QStringLiteral("(?m)^cDV_16=\\d")), QStringLiteral("cDV_16=") + nova.right(1));
  tx2.replace(QRegularExpression(QStringLiteral("(?m)^tpEmis_15=\\d\r\n")), QStringLiteral("tpEmis_15=4\r\n") + extra);
  return tx2;
}

}  // namespace fakesefaz
