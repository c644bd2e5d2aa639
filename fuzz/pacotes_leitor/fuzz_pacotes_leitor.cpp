// Any bytes from a reader, in pieces of any size: the packets are the same however the bytes
// arrive, none holds the stop string or is longer than the bound, and the buffer stays within it.
// The first byte picks the start string and the cuts.
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/serial/ComPort.h"

namespace {

QStringList Pacotes(const QByteArray& dados, bool comInicio, size_t passo, qsizetype* pico = nullptr) {
  TComDataPacket p;
  p.StartString = comInicio ? QStringLiteral("\x02") : QString();
  p.StopString = QStringLiteral("\r\n");
  QStringList lidos;
  p.OnPacket = [&](TObject*, const QString& t) { lidos << t; };
  for (qsizetype i = 0; i < dados.size(); i += qsizetype(passo)) p.Receive(dados.mid(i, qsizetype(passo)));
  if (pico) *pico = p.PeakBuffered();
  return lidos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool comInicio = (data[0] & 1) != 0;
  const size_t passo = 1 + (data[0] >> 1) % 7;
  const QByteArray dados(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  qsizetype pico = 0;
  const QStringList inteiro = Pacotes(dados, comInicio, dados.size() + 1, &pico);
  if (pico > TComDataPacket::MaxPacketSize + 2) std::abort();
  if (Pacotes(dados, comInicio, passo) != inteiro) std::abort();
  for (const QString& t : inteiro)
    if (t.contains(QStringLiteral("\r\n")) || t.size() > TComDataPacket::MaxPacketSize) std::abort();
  return 0;
}
