/*
 * Turns pugixml nodes into text, unpacks gzip data in memory, wraps an answer in its SOAP 1.2
 * envelope and tells the time for the fake's services. The functions keep no state of their own
 * between calls, so they need no lock. A reception's document goes through gunzip before its
 * schema check; EnvelopeServico comes last, around the finished answer.
 */
#include "Comum.h"
#include "Regras.h"

#include <QDateTime>
#include <QString>
#include <zlib.h>

namespace fakesefaz {

std::string agora() { return AgoraBrasilia(); }

namespace {
struct Escritor : pugi::xml_writer {
  std::string out;
  void write(const void* d, size_t s) override { out.append(static_cast<const char*>(d), s); }
};
}  // namespace

std::string xmlDe(const pugi::xml_node& n) {
  Escritor w;
  n.print(w, "", pugi::format_raw);
  return w.out;
}

std::string gunzip(const QByteArray& dados, bool& ok) {
  ok = false;
  z_stream z{};
  // Window bits 15 plus 16 make zlib expect a gzip header; a bare zlib or deflate stream fails.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
  std::string out;
  char buf[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = uInt(dados.size());
  int r = Z_OK;
  // Input that stops early ends the loop with Z_BUF_ERROR: ok stays false, though the bytes
  // unpacked so far are returned.
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  ok = r == Z_STREAM_END;
  return out;
}

std::string EnvelopeServico(const std::map<std::string, std::string>& metodos, const std::string& padrao,
                            const std::string& wsdl, const std::string& servico, const std::string& corpo) {
  const auto it = metodos.find(servico);
  const std::string res = (it == metodos.end() ? padrao : it->second) + "Result";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><" + res + " xmlns=\"" + wsdl + servico + "\">" + corpo + "</" + res +
         "></soap:Body></soap:Envelope>";
}

}  // namespace fakesefaz
