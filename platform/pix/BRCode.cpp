/*
 * Builds the PIX payload as UTF-8 bytes: campo writes one field, montar joins the fields in a
 * fixed order and closes them with the CRC, which covers everything before it. The static and
 * dynamic builders differ in the account sub-fields they hand to montar and in the flag that adds
 * field 01. Accents stay in names and cities unless the caller has run RemoverAcentos.
 */
#include "platform/pix/BRCode.h"

#include "platform/rtl/SysUtils.h"

namespace pix {

uint16_t Crc16(const QByteArray& dados) {
  uint16_t crc = 0xFFFF;
  for (const char ch : dados) {
    crc ^= static_cast<uint16_t>(static_cast<unsigned char>(ch)) << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

QString Crc16Hex(const QByteArray& dados) {
  return QStringLiteral("%1").arg(Crc16(dados), 4, 16, QChar(u'0')).toUpper();
}

QString RemoverAcentos(const QString& texto) {
  // Form D splits "ã" into "a" and a combining tilde, so dropping the non-spacing marks leaves the
  // base letter.
  QString s = texto.normalized(QString::NormalizationForm_D);
  QString r;
  r.reserve(s.size());
  for (const QChar c : s)
    if (c.category() != QChar::Mark_NonSpacing) r.append(c);
  return r;
}

namespace {

// Sizes count bytes of the UTF-8 payload.
QByteArray campo(const char* id, const QByteArray& valor) {
  return QByteArray(id) + QByteArray::number(valor.size()).rightJustified(2, '0') + valor;
}
QByteArray campo(const char* id, const QString& valor) { return campo(id, valor.toUtf8()); }

QByteArray montar(const TBRCodeDados& d, bool dinamico, const QByteArray& conta) {
  QByteArray p = campo("00", QByteArray("01"));
  if (dinamico) p += campo("01", QByteArray("12"));
  p += campo("26", QByteArray(campo("00", QByteArray("br.gov.bcb.pix")) + conta));
  p += campo("52", QString::number(d.CategoriaComerciante).rightJustified(4, u'0'));
  p += campo("53", QByteArray("986"));
  // Rounded to whole cents first: 10.5 gives "10.50", written as "540510.50".
  if (d.Valor > 0) p += campo("54", QString::number(double(Round(d.Valor * 100)) / 100, 'f', 2));
  p += campo("58", QByteArray("BR"));
  p += campo("59", d.NomeRecebedor);
  p += campo("60", d.CidadeRecebedor);
  if (!d.CEPRecebedor.isEmpty()) p += campo("61", d.CEPRecebedor);
  const QString txid = d.TxId.trimmed().isEmpty() ? QStringLiteral("***") : d.TxId.trimmed();
  p += campo("62", campo("05", txid));
  // The CRC also covers its own id and size, so "6304" must be in the buffer before Crc16Hex runs.
  p += "6304";
  return p + Crc16Hex(p).toLatin1();
}

}  // namespace

QString BRCodeEstatico(const TBRCodeDados& d, const QString& chave, const QString& infoAdicional) {
  QByteArray conta = campo("01", chave.trimmed());
  if (!infoAdicional.trimmed().isEmpty()) conta += campo("02", infoAdicional.trimmed());
  return QString::fromUtf8(montar(d, false, conta));
}

QString BRCodeDinamico(const TBRCodeDados& d, const QString& url) {
  QString u = url.trimmed();
  for (const QString& esquema : {QStringLiteral("https://"), QStringLiteral("http://")})
    if (u.startsWith(esquema, Qt::CaseInsensitive)) u = u.mid(esquema.size());
  return QString::fromUtf8(montar(d, true, campo("25", u)));
}

}  // namespace pix
