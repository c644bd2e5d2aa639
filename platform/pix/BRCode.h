#pragma once
// The PIX BR Code payload (EMV QR Code for payment systems as the Central Bank's BR Code
// standard lays it out): fields "id, two-digit size, value", ended by the CRC16 field 63.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace pix {

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF), as the payload's field 63 carries it.
uint16_t Crc16(const QByteArray& dados);
// Four upper-case hexadecimal digits.
QString Crc16Hex(const QByteArray& dados);

// Text without accents (the letters keep their base form), for names and cities.
QString RemoverAcentos(const QString& texto);

struct TBRCodeDados {
  QString NomeRecebedor, CidadeRecebedor, CEPRecebedor;
  int CategoriaComerciante = 0;  // merchant category code; 0 writes "0000"
  double Valor = 0;              // 0: no amount field
  QString TxId;                  // empty: "***"
};

// A static code: the key and the additional information in the merchant account field.
QString BRCodeEstatico(const TBRCodeDados& d, const QString& chave, const QString& infoAdicional);
// A dynamic code: the location URL (its "https://" is left out), point of initiation 12.
QString BRCodeDinamico(const TBRCodeDados& d, const QString& url);

}  // namespace pix
