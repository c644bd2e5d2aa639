/*
 * Compresses a whole byte array in one call: the output gets deflateBound plus 32 bytes, so a
 * single deflate with Z_FINISH has room to complete, and is then cut to the bytes written.
 */
#pragma once
// A body compressed by zlib: window 15 zlib-wrapped, -15 raw deflate, 31 gzip.
#include <QByteArray>
#include <zlib.h>

inline QByteArray Compactar(const QByteArray& dados, int janela) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, janela, 8, Z_DEFAULT_STRATEGY);
  QByteArray saida(int(deflateBound(&z, uLong(dados.size()))) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = uInt(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = uInt(saida.size());
  deflate(&z, Z_FINISH);
  saida.resize(int(z.total_out));
  deflateEnd(&z);
  return saida;
}
