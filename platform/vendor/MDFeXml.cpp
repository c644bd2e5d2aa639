/*
 * Turns the TX2 text of one MDF-e into its XML and checks the result against the layout and its
 * own access key. ConverterTx2 picks out the enviMDFe block, flattens the insurance registrations
 * of the others, has cte::EscreverTx2 fill infMDFe, then settles the emission type and the key
 * before adding the QR code. ValidarMDFe runs last, on the very bytes that are returned, and
 * raises an Exception when anything disagrees.
 */
#include "platform/vendor/MDFeXml.h"

#include <pugixml.hpp>

#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Tx2.h"
#include "platform/vendor/Tx2Leiaute_p.h"

namespace vendor::mdfe {

namespace {

// pugixml may deliver its output in several pieces, so each one is appended.
struct Escritor : pugi::xml_writer {
  QByteArray out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

// A path that does not exist reads as an empty text, as pugixml's null nodes do, so callers need
// no check of their own.
QString texto(const pugi::xml_node& inf, const char* caminho) {
  return QString::fromUtf8(inf.first_element_by_path(caminho).text().get());
}

bool nomeE(const tx2::Bloco& b, const char* nome) { return b.nome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; }

// Each insurance registration ("INCLUIRNAVER" ... "SALVARNAVER") is one nAver of its insurance:
// its fields join the insurance's own.
tx2::Bloco semNAVER(tx2::Bloco b) {
  // The copy keeps the block's other members; the three lists are rebuilt because lifting fields
  // out of a NAVER shifts the indexes that ordem holds.
  tx2::Bloco r = b;
  r.campos.clear();
  r.blocos.clear();
  r.ordem.clear();
  // An entry of ordem points at a field or at a block, with -1 on the unused side. One field
  // followed by two NAVER blocks of one field each becomes three fields, with entries {0,-1},
  // {1,-1} and {2,-1}.
  for (const auto& o : b.ordem) {
    if (o.campo >= 0) {
      r.ordem.push_back({int(r.campos.size()), -1});
      r.campos.push_back(b.campos[size_t(o.campo)]);
    } else if (nomeE(b.blocos[size_t(o.bloco)], "NAVER")) {
      for (const tx2::Campo& c : b.blocos[size_t(o.bloco)].campos) {
        r.ordem.push_back({int(r.campos.size()), -1});
        r.campos.push_back(c);
      }
    } else {
      r.ordem.push_back({-1, int(r.blocos.size())});
      // Other blocks keep their place and are treated the same way inside, so a NAVER is found at
      // any depth below the starting block.
      r.blocos.push_back(semNAVER(b.blocos[size_t(o.bloco)]));
    }
  }
  return r;
}

}  // namespace

// An empty tpEmis keeps the emission type of the text; any other value replaces it, and the key
// changes with it. The Exceptions all come before a result is returned.
MDFeConvertido ConverterTx2(const QString& tx2Texto, const QString& tpEmis, const QString& urlQrCode) {
  const tx2::Texto t = tx2::Ler(tx2Texto);
  const tx2::Bloco* cab = nullptr;
  int quantos = 0;
  for (const tx2::Bloco& b : t.documentos)
    if (nomeE(b, "enviMDFe")) {
      // Points into t, which must therefore stay alive and unchanged until the XML is written.
      cab = &b;
      ++quantos;
    }
  if (!cab) throw Exception(QStringLiteral("TX2 sem o bloco incluirenviMDFe/salvarenviMDFe: nada foi convertido."));
  if (quantos > 1) throw Exception(QStringLiteral("O envio síncrono aceita um MDF-e por texto: nada foi convertido."));
  MDFeConvertido r;
  QString versao, versaoLote;
  // Field names match in any case, and a repeated one leaves its last value. Both versions must
  // then read exactly 3.00: a missing one is empty and is refused too.
  for (const tx2::Campo& f : cab->campos) {
    if (f.id.compare(QLatin1String("versao_2"), Qt::CaseInsensitive) == 0) versao = f.valor.trimmed();
    else if (f.id.compare(QLatin1String("versao"), Qt::CaseInsensitive) == 0) versaoLote = f.valor.trimmed();
    else if (f.id.compare(QLatin1String("idLote"), Qt::CaseInsensitive) == 0) r.idLote = f.valor.trimmed();
  }
  // The authority takes layout 3.00 only.
  for (const QString& v : {versao, versaoLote})
    if (v != u"3.00")
      throw Exception(QStringLiteral("MDF-e na versão %1 do leiaute: a SEFAZ aceita somente a versão 3.00. Nada foi enviado.")
                          .arg(v.isEmpty() ? QStringLiteral("(sem versão)") : v));
  std::vector<tx2::Bloco> grupos;
  for (const tx2::Bloco& b : t.documentos)
    if (&b != cab) grupos.push_back(semNAVER(b));
  // The addresses are taken only once grupos is complete, since a growing vector moves its
  // elements and would leave them dangling.
  std::vector<const tx2::Bloco*> ponteiros;
  for (const tx2::Bloco& b : grupos) ponteiros.push_back(&b);

  pugi::xml_document d;
  pugi::xml_node raiz = d.append_child("MDFe");
  raiz.append_attribute("xmlns").set_value(kNamespace);
  pugi::xml_node inf = raiz.append_child("infMDFe");
  cte::EscreverTx2(inf, QStringLiteral("MDFe/infMDFe"), LeiauteMDFe(), *cab, ponteiros,
                   {QStringLiteral("idLote"), QStringLiteral("versao")}, QStringLiteral("MDF-e"), QStringLiteral("3.00"));

  // The Id is "MDFe" followed by the key, hence the 4 characters skipped. Only the length is
  // tested here.
  QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(4);
  if (chave.size() != 44)
    throw Exception(QStringLiteral("MDF-e sem chave de acesso de 44 dígitos (Id \"%1\").")
                        .arg(QString::fromUtf8(inf.attribute("Id").value())));
  // The component's mode gives the emission type; the key follows it.
  if (!tpEmis.isEmpty() && texto(inf, "ide/tpEmis") != tpEmis) {
    inf.first_element_by_path("ide/tpEmis").text().set(tpEmis.toUtf8().constData());
    // The emission type is the character at position 34. The 34 before it and the 8 after it are
    // kept, making 43, and the check digit is computed anew over them as the 44th.
    chave = chave.left(34) + tpEmis.left(1) + chave.mid(35, 8);
    chave += QString::number(cte::DigitoChave(chave));
    // cDV and the Id repeat what the key says, so both follow it; ValidarMDFe would refuse the
    // document otherwise.
    inf.first_element_by_path("ide/cDV").text().set(chave.right(1).toUtf8().constData());
    inf.attribute("Id").set_value((QStringLiteral("MDFe") + chave).toUtf8().constData());
  }
  if (urlQrCode.trimmed().isEmpty())
    throw Exception(QStringLiteral("Endereço do QR Code do MDF-e não configurado (MDFeQRCode em [Servidores]). Nada foi enviado."));
  // Written after the key is settled, so the QR code carries the final one. The "&" is plain here
  // because pugixml escapes it on output.
  raiz.append_child("infMDFeSupl").append_child("qrCodMDFe").text().set(
      (urlQrCode.trimmed() + QStringLiteral("?chMDFe=") + chave + QStringLiteral("&tpAmb=") + texto(inf, "ide/tpAmb"))
          .toUtf8()
          .constData());
  Escritor w;
  // Printing the element rather than the document leaves out the XML declaration, and the raw
  // format adds no indentation or line breaks.
  raiz.print(w, "", pugi::format_raw);
  ValidarMDFe(w.out);
  r.chave = chave;
  r.xml = w.out;
  return r;
}

// Gathers the layout's faults first; the key is compared with the fields only when there are none,
// and all the faults found go into one Exception.
void ValidarMDFe(const QByteArray& xml) {
  QStringList erros = cte::VerificarLeiaute(xml, LeiauteMDFe());
  pugi::xml_document d;
  QString chave;
  pugi::xml_node inf;
  if (d.load_buffer(xml.constData(), size_t(xml.size()))) {
    // Goes down through first children, so the MDFe may be the root or lie first inside a wrapping
    // element.
    for (pugi::xml_node n = d.document_element(); n && !inf; n = n.first_child())
      if (QByteArray(n.name()) == "MDFe") inf = n.child("infMDFe");
    chave = QString::fromUtf8(inf.attribute("Id").value()).mid(4);
  }
  if (erros.isEmpty() && chave.size() == 44) {
    // Computed over the first 43 digits and compared with the 44th; the table below also compares
    // that digit with the cDV field.
    if (cte::DigitoChave(chave.left(43)) != chave.mid(43, 1).toInt()) erros << QStringLiteral("cDV: dígito verificador não confere");
    const QString dh = texto(inf, "ide/dhEmi");
    // Start and length of each part in the key; together they cover its 44 positions without a
    // gap. Fields shorter than their part are padded with zeros: series 1 is 001, number 123 is
    // 000000123 and an 11-digit CPF gets three zeros in front. From dhEmi come the year's last two
    // digits and the month, so 2031-07 gives 3107.
    const struct {
      const char* campo;
      int pos, tam;
      QString valor;
    } partes[] = {{"cUF", 0, 2, texto(inf, "ide/cUF")},
                  {"dhEmi", 2, 4, dh.mid(2, 2) + dh.mid(5, 2)},
                  {"CNPJ", 6, 14, texto(inf, "emit/CNPJ").isEmpty() ? texto(inf, "emit/CPF").rightJustified(14, u'0')
                                                                    : texto(inf, "emit/CNPJ")},
                  {"mod", 20, 2, texto(inf, "ide/mod")},
                  {"serie", 22, 3, texto(inf, "ide/serie").rightJustified(3, u'0')},
                  {"nMDF", 25, 9, texto(inf, "ide/nMDF").rightJustified(9, u'0')},
                  {"tpEmis", 34, 1, texto(inf, "ide/tpEmis")},
                  {"cMDF", 35, 8, texto(inf, "ide/cMDF")},
                  {"cDV", 43, 1, texto(inf, "ide/cDV")}};
    // Goes on after a mismatch, so the message names each field that disagrees.
    for (const auto& p : partes)
      if (chave.mid(p.pos, p.tam) != p.valor)
        erros << QStringLiteral("%1: não confere com a chave de acesso").arg(QLatin1String(p.campo));
  }
  if (erros.isEmpty()) return;
  throw Exception(QStringLiteral("MDF-e %1 fora do leiaute 3.00: %2. Nada foi enviado.")
                      .arg(chave.isEmpty() ? QStringLiteral("(sem chave)") : chave, erros.join(QStringLiteral("; "))));
}

}  // namespace vendor::mdfe
