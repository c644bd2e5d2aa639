// The collection's remittance and return files: the batch or the file checked, the layout and
// the bank recognised, the lines handed to the bank class.
#include <QFile>
#include <QSaveFile>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/bank_slips/gbCobrancaArquivos.h"
#include "platform/rtl/SysUtils.h"

namespace {
// Passed to ChamaBanco by both the remittance and the return call, which is why the wording names
// both directions.
const QString kSemClasse =
    QString::fromUtf8("Processamento de arquivos remessa / retorno para o banco %1 não está disponível");

// Replaces the file only once every line is written: a failure leaves what was there.
void grava(const QString& nome, const TStringList& linhas) {
  // Latin-1 gives one byte per character, so the fixed columns built by the bank class keep their
  // positions in the file; in UTF-8 an accented letter would take two bytes and shift the rest of
  // its line.
  QByteArray dados;
  for (int i = 0; i < linhas.Count(); ++i) dados += linhas[i].toLatin1() + "\r\n";
  QSaveFile f(nome);
  // The order matters: commit() alone puts the new file in place, so a failed open or a short
  // write throws first and the pending data is discarded.
  if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
    throw Exception(QString::fromUtf8("Não foi possível gravar o arquivo remessa %1: %2").arg(nome, f.errorString()));
}
}  // namespace

bool TgbCobranca::GerarRemessa() {
  // Must come first, because the bank is taken from Titulos[0] below.
  if (Titulos.Count() == 0)
    throw Exception(QString::fromUtf8("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"));
  // A test remittance stays one; any other movement, including the default tmRetorno, becomes
  // tmRemessa and stays so on the object after the call.
  if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste) TipoMovimento = tmRemessa;
  const QString codigo = CodigoBancoDespacho(Titulos[0]->Cedente.ContaBancaria.Banco.Codigo());
  TStringList remessa;
  const bool ok = ChamaBanco<TOpArquivo>(
      codigo, codigo, QStringLiteral("GerarRemessa"), kSemClasse,
      QString::fromUtf8("A geração de arquivo remessa para o banco %1 não está disponível"), *this, remessa);
  // When the bank class answers false nothing is written, and the caller gets that false without
  // an exception.
  if (ok) grava(NomeArquivo, remessa);
  return ok;
}

bool TgbCobranca::LerRetorno() {
  // Cleared before the file is looked for, so a missing or unreadable file does not leave the
  // titles of an earlier read behind.
  Titulos = TgbTituloList();
  QFile f(NomeArquivo);
  if (!f.exists()) throw Exception(QString::fromUtf8("O arquivo %1 não foi localizado").arg(NomeArquivo));
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QString::fromUtf8("Não foi possível abrir o arquivo %1: %2").arg(NomeArquivo, f.errorString()));
  TStringList linhas = gbCobranca_p::LinhasRetorno(f.readAll());
  return gbCobranca_p::LerRetornoLinhas(*this, linhas);
}

namespace gbCobranca_p {

TStringList LinhasRetorno(const QByteArray& conteudo) {
  TStringList linhas;
  linhas.SetText(QString::fromLatin1(conteudo));
  // Empty lines after the last record and the end-of-file byte (alone or ending the last
  // line) are no records.
  while (linhas.Count() > 0) {
    // Works from the end: with "A", "" and a lone 0x1A, the last line is emptied and deleted, then
    // the blank one goes, and "A" stops the loop. Blank lines between records are kept.
    const int ultima = linhas.Count() - 1;
    QString l = linhas[ultima];
    if (l.endsWith(QChar(0x1A))) {
      l.chop(1);
      // The shortened line is stored back, since one extra character would spoil the record's
      // length.
      linhas.SetStrings(ultima, l);
    }
    if (!l.isEmpty()) break;
    linhas.Delete(ultima);
  }
  return linhas;
}

bool LerRetornoLinhas(TgbCobranca& c, TStringList& linhas) {
  c.Titulos = TgbTituloList();
  // Also guarantees that the first line exists; layout and movement keep their former values here.
  if (linhas.Count() < 3) return false;
  const QString& primeira = linhas[0];
  QString codigo;
  if (primeira.size() == 240) {
    c.LayoutArquivo = laCNAB240;
    // Index 142 is column 143 of the file header, where "2" marks a return.
    if (primeira[142] != u'2')
      throw Exception(c.NomeArquivo + QString::fromUtf8(" não é um arquivo de retorno de cobrança com layout CNAB240"));
    codigo = primeira.left(3);
  } else if (primeira.size() == 400) {
    c.LayoutArquivo = laCNAB400;
    if (!primeira.startsWith(QLatin1String("02RETORNO01COBRANCA")))
      throw Exception(c.NomeArquivo + QString::fromUtf8(" não é um arquivo de retorno de cobrança com layout CNAB400"));
    // Columns 77 to 79 of the CNAB400 header hold the bank code.
    codigo = primeira.mid(76, 3);
  } else {
    c.LayoutArquivo = laOutro;
    throw Exception(c.NomeArquivo +
                    QString::fromUtf8(" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"));
  }
  c.TipoMovimento = tmRetorno;
  try {
    return ChamaBanco<TOpArquivo>(
        codigo, codigo, QStringLiteral("LerRetorno"), kSemClasse,
        QString::fromUtf8("O processamento de arquivo retorno do banco %1 não está disponível"), c, linhas);
  } catch (...) {
    // The bank class may already have added titles when it throws; they are dropped before the
    // same exception goes on to the caller.
    c.Titulos = TgbTituloList();  // never part of a file
    throw;
  }
}

}  // namespace gbCobranca_p
