// The CT-e component: conversion, signature, the synchronous send, consultation, status and
// the cancellation event on the CT-e 4.00 web services.
#include <pugixml.hpp>
#include <zlib.h>

#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/CTeXml.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Componentes_p.h"
#include "platform/vendor/Esquema.h"

namespace vendor {

using detail::Escapar;
using detail::GravarArquivo;
using detail::SoDigitos;
using detail::XmlDe;
using detail::gzip;
using detail::semCabecalho;
using detail::ValidarMensagemDFe;

namespace detail {
// The manuals ask for the document compressed with gzip in the synchronous sends.
QByteArray gzip(const QByteArray& dados) {
  // A window of 15 bits plus 16 tells zlib to write the gzip header and trailer instead of its own
  // format.
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception(QStringLiteral("Não foi possível compactar o documento."));
  // The whole output has to fit, because deflate is called once with Z_FINISH. deflateBound gives
  // the worst case for this stream, and 32 bytes are added as slack.
  QByteArray out(int(deflateBound(&z, uLong(dados.size()))) + 32, Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = uInt(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int r = deflate(&z, Z_FINISH);
  // The count is read before deflateEnd, and the stream is released before the result is tested,
  // so a failure does not leak it.
  const qsizetype n = qsizetype(z.total_out);
  deflateEnd(&z);
  // Any result other than Z_STREAM_END means the output is incomplete and must not be sent.
  if (r != Z_STREAM_END) throw Exception(QStringLiteral("Não foi possível compactar o documento."));
  out.truncate(n);
  return out;
}

QByteArray semCabecalho(QByteArray x) {
  // XML allows the declaration only at the very start of a document, so it must go before the text
  // is placed inside another element such as cteProc.
  if (x.startsWith("<?xml")) x = x.mid(x.indexOf("?>") + 2);
  return x.trimmed();
}

// Checks a message against the schema chosen by its root element. Whatever fails, malformed XML
// included, leaves as ENadaEnviado, which tells the caller that the message did not leave.
void ValidarMensagemDFe(const QByteArray& xml, const char* versao) {
  try {
    pugi::xml_document d;
    if (!d.load_buffer(xml.constData(), size_t(xml.size())))
      throw Exception(QStringLiteral("Mensagem com XML mal formado. Nada foi enviado."));
    const pugi::xml_node raiz = d.document_element();
    const QString nome = QString::fromUtf8(raiz.name());
    // The model comes from the root's name, so the same check serves both kinds: "consSitMDFe" is
    // read as MDF-e and "consSitCTe" as CT-e.
    const bool mdfe = nome.contains(QLatin1String("MDFe"));
    const QString modelo = mdfe ? QStringLiteral("MDF-e") : QStringLiteral("CT-e");
    const char* chave = mdfe ? "chMDFe" : "chCTe";
    // How a refusal names the message when the fault lies outside a CT-e or MDF-e.
    QString documento;
    if (nome.startsWith(QLatin1String("evento"))) {
      const pugi::xml_node inf = raiz.child("infEvento");
      documento = QStringLiteral("Evento %1 do %2 %3")
                      .arg(QString::fromUtf8(inf.child_value("tpEvento")), modelo, QString::fromUtf8(inf.child_value(chave)));
    } else if (nome.startsWith(QLatin1String("consSit"))) {
      documento = QStringLiteral("Consulta do %1 %2").arg(modelo, QString::fromUtf8(raiz.child_value(chave)));
    } else if (nome.startsWith(QLatin1String("consStatServ"))) {
      documento = QStringLiteral("Consulta do status do serviço do %1").arg(modelo);
    } else if (nome.startsWith(QLatin1String("inut"))) {
      documento = QStringLiteral("Inutilização %1").arg(QString::fromUtf8(raiz.child("infInut").attribute("Id").value()));
    } else {
      documento = modelo;
    }
    // The documents' own schemas are named in lower case (cte_v4.00.xsd, mdfe_v3.00.xsd).
    const QString raizEsquema = nome == u"CTe" || nome == u"MDFe" ? nome.toLower() : nome;
    // The file name is root plus version: "eventoCTe" with "4.00" gives "eventoCTe_v4.00.xsd". A
    // new kind of message therefore needs a schema file named this way.
    esquema::Validar(xml, raizEsquema + QStringLiteral("_v") + QLatin1String(versao) + QStringLiteral(".xsd"), documento);
  } catch (const ENadaEnviado&) {
    // An ENadaEnviado passes through as it is; the handler below turns other exceptions into one
    // and keeps their message.
    throw;
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
}

}  // namespace detail

namespace {

const QString kWsdlCTe = QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/");

QString chaveValida(const QString& chave) {
  const QString k = chave.trimmed();
  // The key must be 44 characters long and unchanged by SoDigitos, so spaces or dots inside it are
  // refused and not silently removed.
  if (k.size() != 44 || SoDigitos(k) != k) throw ENadaEnviado(QStringLiteral("Chave de acesso inválida: %1").arg(k));
  return k;
}

// cteProc of each authorised protocol of the reply whose signed CT-e waits in `envio`.
void guardarProtocolos(const QString& resposta, const QString& envio, const QString& destino) {
  const QByteArray r = resposta.toUtf8();
  pugi::xml_document d;
  if (!d.load_buffer(r.constData(), size_t(r.size()))) return;  // the caller's reader reports it
  // Takes the protocols directly under the reply's root, a place shared by the answers of the send
  // and of the consultation. A reply without one leaves the folders untouched.
  for (pugi::xml_node prot : d.document_element().children("protCTe")) {
    const pugi::xml_node inf = prot.child("infProt");
    const QByteArray cStat = inf.child_value("cStat");
    // Only 100 and 150, the two authorised results, make a cteProc. With any other code the signed
    // CT-e stays in the sending folder.
    if (cStat != "100" && cStat != "150") continue;
    const QString chave = QString::fromUtf8(inf.child_value("chCTe"));
    // The key comes from the reply and becomes part of a file name, so anything but 44 digits is
    // skipped.
    if (chave.size() != 44 || SoDigitos(chave) != chave) continue;
    const QString pendente = QDir(envio).filePath(chave + QStringLiteral("-cte.xml"));
    QFile f(pendente);
    if (!f.open(QIODevice::ReadOnly)) continue;  // not sent from here
    // The signed bytes are copied as they were sent and not rewritten through the parser, since a
    // change in them could break the signature.
    const QByteArray cte = semCabecalho(f.readAll());
    f.close();
    QByteArray protXml = XmlDe(prot);
    // A protocol that inherited its namespace from the reply's root has no xmlns of its own once
    // written out alone, so it is added.
    if (!protXml.contains("xmlns=")) protXml.replace("<protCTe", QByteArray("<protCTe xmlns=\"") + cte::kNamespace + "\"");
    GravarArquivo(QDir(destino).filePath(chave + QStringLiteral("-cte.xml")),
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc xmlns=\"") + cte::kNamespace +
                      "\" versao=\"4.00\">" + cte + protXml + "</cteProc>");
    // Both files have the same name. When the two folders are one, the cteProc has just replaced
    // the pending file, and removing it would delete the result.
    if (QDir(destino) != QDir(envio)) QFile::remove(pendente);
  }
}

// The contingency authoriser of a state: SVC-SP for AP, PE, RR, SP, PR and MG, SVC-RS for the others.
QString svcDoEstado(const QString& uf) {
  static const QStringList sp = {QStringLiteral("AP"), QStringLiteral("PE"), QStringLiteral("RR"),
                                 QStringLiteral("SP"), QStringLiteral("PR"), QStringLiteral("MG")};
  return sp.contains(uf.trimmed().toUpper()) ? QStringLiteral("SVCSP") : QStringLiteral("SVCRS");
}

QString textoDe(const pugi::xml_node& n, const char* caminho) {
  // A missing step in the path gives a null node, whose value is empty text, so callers test for
  // empty and not for an error.
  return QString::fromUtf8(n.first_element_by_path(caminho).child_value());
}

// The first value named `nome` under `n` (the ICMS group of any situation).
QString primeiroValor(const pugi::xml_node& n, const char* nome) {
  // Searches all levels below the node and compares whole names, so "vICMS" does not match
  // "vICMSSTRet". The name of the tax situation's group need not be known.
  const pugi::xml_node v = n.find_node([nome](const pugi::xml_node& x) { return std::strcmp(x.name(), nome) == 0; });
  return QString::fromUtf8(v.child_value());
}

// The event's instant: now, written in the offset the CT-e's own emission was written in.
QString agoraNoFusoDe(const QString& dhEmi) {
  // A full instant such as "2024-05-10T08:30:00-04:00" has 25 characters and its last 6 are the
  // offset. At 15:00 UTC the result is then 11:00:00-04:00. With an empty emission instant both
  // the clock and the suffix use -03:00.
  const QString fuso = dhEmi.size() >= 25 ? dhEmi.right(6) : QStringLiteral("-03:00");
  const QDateTime emissao = QDateTime::fromString(dhEmi, Qt::ISODate);
  const int offset = emissao.isValid() ? emissao.offsetFromUtc() : -3 * 3600;
  return QDateTime::currentDateTimeUtc().toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fuso;
}

// The EPEC event (110113) of a signed CT-e: its taker, values, modal and route as the CT-e says.
QByteArray eventoEPEC(const pugi::xml_node& inf, const QString& chave, const QString& ambiente) {
  const pugi::xml_node ide = inf.child("ide");
  if (textoDe(inf, "ide/tpCTe") != u"0")
    throw ENadaEnviado(QStringLiteral("CT-e %1: só o CT-e normal (tipo 0) é emitido em EPEC; nada foi enviado.").arg(chave));
  // simplified() trims the text and joins runs of blanks, so padding with spaces does not help to
  // reach the 15 characters.
  const QString just = textoDe(inf, "ide/xJust").simplified();
  if (just.size() < 15)
    throw ENadaEnviado(QStringLiteral("CT-e %1: a justificativa da contingência EPEC deve ter de 15 a 256 caracteres; nada foi enviado.")
                           .arg(chave));
  // The taker: one of the parties (toma3) or a party of its own (toma4).
  QString papel = textoDe(inf, "ide/toma3/toma");
  pugi::xml_node parte, endereco;
  if (papel.isEmpty()) {
    papel = textoDe(inf, "ide/toma4/toma");
    parte = ide.child("toma4");
    endereco = parte.child("enderToma");
  } else {
    // The position in this table is the taker's code: 0 is rem, 1 exped, 2 receb and 3 dest, each
    // with the name of its address group. Code "3" therefore reads dest and enderDest.
    static const char* const partes[][2] = {{"rem", "enderReme"}, {"exped", "enderExped"}, {"receb", "enderReceb"}, {"dest", "enderDest"}};
    const int i = papel.toInt();
    if (i >= 0 && i < 4) {
      parte = inf.child(partes[i][0]);
      endereco = parte.child(partes[i][1]);
    }
  }
  // Reached with no party when the code is outside the table or the CT-e lacks the group it names.
  if (!parte) throw ENadaEnviado(QStringLiteral("CT-e %1 sem o tomador do serviço: EPEC não montado.").arg(chave));
  QString doc = parte.child("CNPJ") ? QStringLiteral("<CNPJ>%1</CNPJ>").arg(QString::fromUtf8(parte.child_value("CNPJ")))
                                    : QStringLiteral("<CPF>%1</CPF>").arg(QString::fromUtf8(parte.child_value("CPF")));
  const QString ie = QString::fromUtf8(parte.child_value("IE"));
  if (!ie.isEmpty()) doc += QStringLiteral("<IE>%1</IE>").arg(Escapar(ie));
  const pugi::xml_node imp = inf.child("imp").child("ICMS");
  // Some tax situations carry no vICMS. The value is then empty here and written as "0.00" below,
  // while an absent vICMSSTRet leaves vICMSST out altogether.
  const QString vICMS = primeiroValor(imp, "vICMS");
  const QString vST = primeiroValor(imp, "vICMSSTRet");
  const QString dhEmi = textoDe(inf, "ide/dhEmi");
  const QString vCarga = textoDe(inf, "infCTeNorm/infCarga/vCarga");
  // Each of the three templates is filled before the pieces are joined, so the numbering restarts
  // at %1 in each. The Id is "ID110113", the 44 digits of the key and "001", which has to agree
  // with nSeqEvento 1. The key's first two digits are the state's code, used as cOrgao.
  const QString evento =
      QStringLiteral("<eventoCTe xmlns=\"%1\" versao=\"4.00\"><infEvento Id=\"ID110113%2\"><cOrgao>%3</cOrgao><tpAmb>%4</tpAmb>"
                     "<CNPJ>%5</CNPJ><chCTe>%7</chCTe><dhEvento>%6</dhEvento><tpEvento>110113</tpEvento>"
                     "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"4.00\"><evEPECCTe><descEvento>EPEC</descEvento>")
          .arg(QString::fromLatin1(cte::kNamespace), chave + QStringLiteral("001"), chave.left(2), ambiente, textoDe(inf, "emit/CNPJ"),
               agoraNoFusoDe(dhEmi), chave) +
      QStringLiteral("<xJust>%1</xJust><vICMS>%2</vICMS>%3<vTPrest>%4</vTPrest><vCarga>%5</vCarga>")
          .arg(Escapar(just), vICMS.isEmpty() ? QStringLiteral("0.00") : vICMS,
               vST.isEmpty() ? QString() : QStringLiteral("<vICMSST>%1</vICMSST>").arg(vST), textoDe(inf, "vPrest/vTPrest"),
               vCarga.isEmpty() ? QStringLiteral("0.00") : vCarga) +
      QStringLiteral("<toma4><toma>%1</toma><UF>%2</UF>%3</toma4><modal>%4</modal><UFIni>%5</UFIni><UFFim>%6</UFFim>"
                     "<tpCTe>0</tpCTe><dhEmi>%7</dhEmi></evEPECCTe></detEvento></infEvento></eventoCTe>")
          .arg(papel, QString::fromUtf8(endereco.child_value("UF")), doc, textoDe(inf, "ide/modal"), textoDe(inf, "ide/UFIni"),
               textoDe(inf, "ide/UFFim"), dhEmi);
  return evento.toUtf8();
}

// What the sender reads of a synchronous send, made of the EPEC's answer: a registered EPEC (135,
// 136) answers 124, "EPEC recebido", with the event's protocol and instant; a refusal its own code.
QString respostaDoEPEC(const QString& retorno, const QString& chave, const QString& autorizador) {
  const QByteArray r = retorno.toUtf8();
  pugi::xml_document d;
  // An answer that cannot be parsed, or has no infEvento, is handed back unchanged so that the
  // authoriser's own text is not lost.
  if (!d.load_buffer(r.constData(), size_t(r.size()))) return retorno;  // the caller's reader reports it
  const pugi::xml_node inf = d.document_element().child("infEvento");
  if (!inf) return retorno;
  QString cStat = QString::fromUtf8(inf.child_value("cStat")), xMotivo = QString::fromUtf8(inf.child_value("xMotivo"));
  // An event answer says 135 or 136 where the reader of a send expects a code about the CT-e. Both
  // become 124, and other codes pass with their own number and reason.
  if (cStat == u"135" || cStat == u"136") {
    xMotivo = QStringLiteral("124 - EPEC recebido pela %1: %2").arg(autorizador == u"SVCSP" ? QStringLiteral("SVC-SP") : QStringLiteral("SVC-RS"), xMotivo);
    cStat = QStringLiteral("124");
  }
  // The code and reason are written twice, at the root and inside infProt, as in the answer to a
  // real send. The text is escaped again because reading it from the XML removed the escapes.
  // nProt is left out when the event brought none, as in a refusal.
  return QStringLiteral("<retCTe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><cUF>%3</cUF><verAplic>%4</verAplic><cStat>%5</cStat>"
                        "<xMotivo>%6</xMotivo><protCTe versao=\"4.00\"><infProt><tpAmb>%2</tpAmb><verAplic>%4</verAplic>"
                        "<chCTe>%7</chCTe><dhRecbto>%8</dhRecbto>%9<cStat>%5</cStat><xMotivo>%6</xMotivo></infProt></protCTe></retCTe>")
      .arg(QString::fromLatin1(cte::kNamespace), QString::fromUtf8(inf.child_value("tpAmb")), chave.left(2),
           Escapar(QString::fromUtf8(inf.child_value("verAplic"))), cStat, Escapar(xMotivo), chave,
           QString::fromUtf8(inf.child_value("dhRegEvento")),
           inf.child("nProt") ? QStringLiteral("<nProt>%1</nProt>").arg(QString::fromUtf8(inf.child_value("nProt"))) : QString());
}

}  // namespace

QString TComponenteCTe::DiretorioXmlTomadorServico() const {
  // A blank folder falls back to the recipient's, so authorised documents and cancellations have
  // somewhere to go without a setting of their own.
  return dirTomador_.trimmed().isEmpty() ? DiretorioXmlDestinatario() : dirTomador_;
}

void TComponenteCTe::ModoLido(const QString& modo) {
  // Case, outer blanks and hyphens do not matter: "svc-rs" and "SVCRS" give the same mode. Text
  // that is not recognised, empty included, means normal operation and raises no error.
  const QString m = modo.trimmed().toUpper().remove(u'-');
  ModoOperacao = m == u"FSDA"    ? TModoOperacaoCTe::moFSDA
                 : m == u"SVCRS" ? TModoOperacaoCTe::moSVCRS
                 : m == u"SVCSP" ? TModoOperacaoCTe::moSVCSP
                 : m == u"EPEC"  ? TModoOperacaoCTe::moEPEC
                 : m == u"NFF"   ? TModoOperacaoCTe::moNFF
                                 : TModoOperacaoCTe::moNormal;
}

QString TComponenteCTe::Autorizador() const {
  // Only the two SVC modes leave the state's own authoriser. EPEC falls in the default, so
  // consultations still go to the state; EnviarEPEC chooses the contingency address for its event
  // by itself.
  switch (ModoOperacao) {
    case TModoOperacaoCTe::moSVCRS: return QStringLiteral("SVCRS");
    case TModoOperacaoCTe::moSVCSP: return QStringLiteral("SVCSP");
    default: return UF.trimmed().toUpper();
  }
}

QString TComponenteCTe::Ambiente12() const {
  return ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
}

QString TComponenteCTe::ChamarCTe(const QString& servico, const QString& metodo, const QByteArray& conteudo, bool validado) {
  // A caller passing true must have checked the document already. The synchronous send does so
  // because its content is compressed and in base64, which cannot be parsed as XML here.
  if (!validado) ValidarMensagemDFe(conteudo, "4.00");
  return Postar(Autorizador(), servico, kWsdlCTe, metodo, QStringLiteral("cteDadosMsg"), conteudo);
}

QString TComponenteCTe::TipoEmissao() const {
  static const char* const kTpEmis[] = {"1", "5", "7", "8", "4", "3"};  // by TModoOperacaoCTe
  // The mode's number is the index, so the table must follow the order of the enumeration. A mode
  // added there without an entry here would read past the end.
  return QString::fromLatin1(kTpEmis[int(ModoOperacao)]);
}

QString TComponenteCTe::GerarXMLporTX2(const QString& tx2) {
  // The QR code address is looked up by the state and not through Autorizador(), so it stays the
  // same in the SVC modes. The emission type does follow the mode, which must be set before
  // converting.
  const QString url = Endereco(UF.trimmed().toUpper(), QStringLiteral("CTeQRCode"));
  return QString::fromUtf8(cte::ConverterTx2(tx2, TipoEmissao(), url).xml);
}

QString TComponenteCTe::AssinarCT(const QString& xml) {
  try {
    const CertificadoA1& cert = Certificado();
    // The certificate is checked against the present time before any signing, and its failure
    // reaches the caller as ENadaEnviado like the others here.
    cert.ExigirValido(Now());
    QByteArray x = semCabecalho(xml.toUtf8());
    // The QR group is outside the signed part and follows infCte, before the signature.
    QByteArray supl;
    const qsizetype de = x.indexOf("<infCTeSupl"), ate = x.indexOf("</infCTeSupl>");
    // The closing tag "</infCTeSupl>" is 13 characters long, so ate + 13 is the first position
    // after it. The group is cut out whole and put back byte for byte.
    if (de >= 0 && ate > de) {
      supl = x.mid(de, ate + 13 - de);
      x.remove(de, ate + 13 - de);
    }
    QByteArray assinado = semCabecalho(AssinarXml(x, QStringLiteral("infCte"), cert));
    // The group goes in front of the signature; if no signature is found it goes before the
    // closing CTe tag. AssinarXml must see the text without it, hence the cut before and the
    // insertion after.
    const qsizetype sig = assinado.indexOf("<Signature");
    if (!supl.isEmpty()) assinado.insert(sig >= 0 ? sig : assinado.lastIndexOf("</CTe>"), supl);
    return QString::fromUtf8(assinado);
  } catch (const ENadaEnviado&) {
    throw;
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
}

QString TComponenteCTe::EnviarCTSincrono(const QString& xmlAssinado) {
  QByteArray x;
  QString chave;
  try {
    // Everything inside this try happens before the document leaves, so its failures become
    // ENadaEnviado. Errors raised later, by the post itself, are not converted, because by then
    // the CT-e may have reached the authoriser.
    x = semCabecalho(xmlAssinado.toUtf8());
    pugi::xml_document d;
    if (!d.load_buffer(x.constData(), size_t(x.size())))
      throw Exception(QStringLiteral("CT-e com XML mal formado: nada foi enviado."));
    const pugi::xml_node raiz = d.document_element();
    if (QByteArray(raiz.name()) != "CTe") throw Exception(QStringLiteral("Texto sem CT-e: nada foi enviado."));
    // The Id is "CTe" followed by the key; dropping three characters leaves the 44 digits that
    // name the file.
    chave = QString::fromUtf8(raiz.child("infCte").attribute("Id").value()).mid(3);
    if (!raiz.child("Signature")) throw Exception(QStringLiteral("CT-e %1: documento não assinado; nada foi enviado.").arg(chave));
    // The published schema has the last word on the signed CT-e and its modal; the signature
    // must verify before anything leaves.
    ValidarMensagemDFe(x, "4.00");
    VerificarAssinatura(x, QStringLiteral("infCte"));
  } catch (const ENadaEnviado&) {
    throw;
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
  const QString envio = DiretorioEnvio();
  // Saved before the post on purpose. If the answer is lost, the signed CT-e is still here and a
  // later ConsultarCT can join it to its protocol.
  GravarArquivo(QDir(envio).filePath(chave + QStringLiteral("-cte.xml")), x);
  // In EPEC the CT-e waits here for the authoriser's return; only its EPEC event leaves, to the
  // state's contingency authoriser.
  if (ModoOperacao == TModoOperacaoCTe::moEPEC) return EnviarEPEC(x, chave);
  const QString resposta =
      ChamarCTe(QStringLiteral("CTeRecepcaoSincV4"), QStringLiteral("cteRecepcao"), gzip(x).toBase64(), true);
  // Needs the file written above: an authorised protocol turns it into a cteProc in the taker's
  // folder.
  guardarProtocolos(resposta, envio, DiretorioXmlTomadorServico());
  return resposta;
}

QString TComponenteCTe::EnviarEPEC(const QByteArray& cteAssinado, const QString& chave) {
  QByteArray assinado;
  try {
    pugi::xml_document d;
    // The same bytes were already parsed and validated by EnviarCTSincrono, so the result of the
    // load is not tested again.
    d.load_buffer(cteAssinado.constData(), size_t(cteAssinado.size()));
    const QByteArray evento = eventoEPEC(d.document_element().child("infCte"), chave, Ambiente12());
    assinado = semCabecalho(AssinarXml(evento, QStringLiteral("infEvento"), Certificado()));
    // The event goes out through Postar and not ChamarCTe, so it has to be validated here, after
    // signing.
    ValidarMensagemDFe(assinado, "4.00");
  } catch (const ENadaEnviado&) {
    throw;
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
  const QString svc = svcDoEstado(UF);
  const QString retorno =
      Postar(svc, QStringLiteral("CTeRecepcaoEventoV4"), kWsdlCTe, QStringLiteral("cteRecepcaoEvento"), QStringLiteral("cteDadosMsg"),
             assinado);
  // The event's answer is reshaped into the answer of a send, so the caller of EnviarCTSincrono
  // reads one format in every mode. No cteProc is made here: the CT-e itself is not authorised
  // yet.
  return respostaDoEPEC(retorno, chave, svc);
}

QString TComponenteCTe::ConsultarCT(const QString& chave) {
  // The key is checked before the message is built, so an invalid one raises ENadaEnviado without
  // any call.
  const QString k = chaveValida(chave);
  const QByteArray xml = QStringLiteral("<consSitCTe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><xServ>CONSULTAR</xServ>"
                                        "<chCTe>%3</chCTe></consSitCTe>")
                             .arg(QString::fromLatin1(cte::kNamespace), Ambiente12(), k)
                             .toUtf8();
  const QString resposta = ChamarCTe(QStringLiteral("CTeConsultaV4"), QStringLiteral("cteConsultaCT"), xml);
  // A CT-e sent from here and authorised meanwhile gets its cteProc now.
  guardarProtocolos(resposta, DiretorioEnvio(), DiretorioXmlTomadorServico());
  return resposta;
}

QString TComponenteCTe::StatusDoServico() {
  // The request goes to whatever Autorizador() gives, so in an SVC mode it asks about the
  // contingency service and not the state's own.
  const QByteArray xml = QStringLiteral("<consStatServCTe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><cUF>%3</cUF>"
                                        "<xServ>STATUS</xServ></consStatServCTe>")
                             .arg(QString::fromLatin1(cte::kNamespace), Ambiente12(), CodigoUF())
                             .toUtf8();
  return ChamarCTe(QStringLiteral("CTeStatusServicoV4"), QStringLiteral("cteStatusServicoCT"), xml);
}

QString TComponenteCTe::CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& sequencia,
                                         const QString& dataHora, const QString& justificativa) {
  const QString k = chaveValida(chave);
  // The length is counted after outer and repeated blanks are removed, and this cleaned text is
  // what is sent.
  const QString just = justificativa.simplified();
  if (just.size() < 15 || just.size() > 255)
    throw ENadaEnviado(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."));
  const QString prot = SoDigitos(protocolo);
  if (prot.size() != 15) throw ENadaEnviado(QStringLiteral("Protocolo de autorização do CT-e %1 inválido: \"%2\".").arg(k, protocolo));
  // Text that is empty, not a number, zero or negative counts as the first event.
  const int seq = sequencia.toInt() > 0 ? sequencia.toInt() : 1;
  // The sequence is padded to three digits in the Id but not in nSeqEvento: 12 gives "012" at the
  // end of the Id and 12 in the element.
  const QString id = QStringLiteral("ID110111") + k + QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0'));
  // The placeholders are filled in three steps: %1 to %7 together, then %8, then %9 and %10. The
  // justification is free text and goes in the last step, so a percent sign in it is not taken for
  // a placeholder.
  const QString evento =
      QStringLiteral("<eventoCTe xmlns=\"%1\" versao=\"4.00\"><infEvento Id=\"%2\"><cOrgao>%3</cOrgao><tpAmb>%4</tpAmb>"
                     "<CNPJ>%5</CNPJ><chCTe>%6</chCTe><dhEvento>%7</dhEvento><tpEvento>110111</tpEvento>"
                     "<nSeqEvento>%8</nSeqEvento><detEvento versaoEvento=\"4.00\"><evCancCTe><descEvento>Cancelamento</descEvento>"
                     "<nProt>%9</nProt><xJust>%10</xJust></evCancCTe></detEvento></infEvento></eventoCTe>")
          .arg(QString::fromLatin1(cte::kNamespace), id, k.left(2), Ambiente12(), SoDigitos(CNPJ), k, Escapar(dataHora.trimmed()))
          .arg(seq)
          .arg(prot, Escapar(just));
  QByteArray assinado;
  try {
    assinado = semCabecalho(AssinarXml(evento.toUtf8(), QStringLiteral("infEvento"), Certificado()));
  } catch (const Exception& e) {
    // Failures of the certificate or the signature come before the post, so they are reported as
    // ENadaEnviado.
    throw ENadaEnviado(e.Message());
  }
  const QString retorno = ChamarCTe(QStringLiteral("CTeRecepcaoEventoV4"), QStringLiteral("cteRecepcaoEvento"), assinado);
  // The registered event beside the authority's answer, for the service taker.
  const QByteArray r = retorno.toUtf8();
  pugi::xml_document d;
  // An answer that cannot be parsed is not an error here: no file is written and the text goes
  // back to the caller as it came.
  if (d.load_buffer(r.constData(), size_t(r.size()))) {
    const QByteArray cStat = d.document_element().child("infEvento").child_value("cStat");
    // These three codes count as a registered event. With others the answer is returned but no
    // -caneve.xml is written.
    if (cStat == "135" || cStat == "134" || cStat == "136") {
      // The answer loses its declaration because it is placed inside procEventoCTe, after the
      // signed event.
      QByteArray ret = semCabecalho(r);
      GravarArquivo(QDir(DiretorioXmlTomadorServico()).filePath(k + QStringLiteral("-caneve.xml")),
                    QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoCTe xmlns=\"") + cte::kNamespace +
                        "\" versao=\"4.00\">" + assinado + ret + "</procEventoCTe>");
    }
  }
  return retorno;
}

QString TComponenteCTe::InutilizarCT(const QString&, const QString&, const QString&, const QString&, const QString&,
                                     const QString&) {
  // Throws whatever the arguments are, so no request is ever built. The type is the general
  // Exception, so a caller that handles only ENadaEnviado does not catch it.
  throw Exception(QStringLiteral("A inutilização de numeração do CT-e foi desativada pela SEFAZ (Nota Técnica 2023.001): "
                                 "nada foi enviado."));
}

}  // namespace vendor
