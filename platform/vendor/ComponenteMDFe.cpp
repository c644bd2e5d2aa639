// The MDF-e component: conversion, signature, the synchronous send, consultation, the
// cancellation and closure events, status and mail on the MDF-e 3.00 web services.
#include <pugixml.hpp>

#include <QDate>
#include <QDir>
#include <QFile>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Componentes_p.h"
#include "platform/vendor/MDFeXml.h"

namespace vendor {

using detail::Escapar;
using detail::GravarArquivo;
using detail::gzip;
using detail::semCabecalho;
using detail::SoDigitos;
using detail::XmlDe;

namespace {

const QString kWsdlMDFe = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/");
// The MDF-e has one authoriser for every state.
const QString kAutorizador = QStringLiteral("SVRS");

// Callers go on with the trimmed result, which is also cut up for event Ids and cOrgao. The length
// test is needed beside the digit test, because an empty text equals its own digits.
QString chaveValida(const QString& chave) {
  const QString k = chave.trimmed();
  if (k.size() != 44 || SoDigitos(k) != k) throw ENadaEnviado(QStringLiteral("Chave de acesso inválida: %1").arg(k));
  return k;
}

// The protocol may carry punctuation or spaces: they are dropped and the digits counted, so "9352
// 0000 0000 001" comes back as the 15 digits "935200000000001". The message quotes the text as
// given.
QString protocoloValido(const QString& chave, const QString& protocolo) {
  const QString p = SoDigitos(protocolo);
  if (p.size() != 15) throw ENadaEnviado(QStringLiteral("Protocolo de autorização do MDF-e %1 inválido: \"%2\".").arg(chave, protocolo));
  return p;
}

}  // namespace

// Just the start is compared, after trimming and upper-casing: "contingencia" selects
// moContingencia, and other text, blank included, falls back to moNormal.
void TComponenteMDFe::ModoLido(const QString& modo) {
  const QString m = modo.trimmed().toUpper();
  ModoOperacao = m.startsWith(QLatin1String("CONTINGENC")) ? TModoOperacaoMDFe::moContingencia : TModoOperacaoMDFe::moNormal;
}

// Gives the tpAmb digit of the messages. It has to agree with the digit Endereco puts in its
// lookup key, or a message marked for one environment would go to the address of the other.
QString TComponenteMDFe::Ambiente12() const {
  return ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
}

// These messages go straight to Postar, because the schema table behind Chamar knows NF-e roots
// alone. Pass validado as true only when the plain XML was checked before, as EnviarMDFeSincrono
// does.
QString TComponenteMDFe::ChamarMDFe(const QString& servico, const QString& metodo, const QByteArray& conteudo,
                                    bool validado) {
  if (!validado) detail::ValidarMensagemDFe(conteudo, "3.00");
  return Postar(kAutorizador, servico, kWsdlMDFe, metodo, QStringLiteral("mdfeDadosMsg"), conteudo);
}

// The emission type and the QR address are fixed here, so ModoOperacao and the environment must be
// set before the call. Endereco throws when no MDFeQRCode address is configured, although nothing
// is sent at this point.
QString TComponenteMDFe::ConverterTx2ParaXml(const QString& tx2) {
  const QString url = Endereco(kAutorizador, QStringLiteral("MDFeQRCode"));
  const QString tpEmis = ModoOperacao == TModoOperacaoMDFe::moContingencia ? QStringLiteral("2") : QStringLiteral("1");
  return QString::fromUtf8(mdfe::ConverterTx2(tx2, tpEmis, url).xml);
}

QString TComponenteMDFe::AssinarMDFe(const QString& xml) {
  try {
    const CertificadoA1& cert = Certificado();
    cert.ExigirValido(Now());
    QByteArray x = semCabecalho(xml.toUtf8());
    // The QR group is outside the signed part and follows infMDFe, before the signature.
    QByteArray supl;
    // The group is cut out as text, so the other bytes stay as they were. The 14 is the length of
    // the closing tag, which has to leave with the group.
    const qsizetype de = x.indexOf("<infMDFeSupl"), ate = x.indexOf("</infMDFeSupl>");
    if (de >= 0 && ate > de) {
      supl = x.mid(de, ate + 14 - de);
      x.remove(de, ate + 14 - de);
    }
    QByteArray assinado = semCabecalho(AssinarXml(x, QStringLiteral("infMDFe"), cert));
    const qsizetype sig = assinado.indexOf("<Signature");
    // The group goes back just before the signature, or before the last closing MDFe tag if no
    // signature is found. It stays outside infMDFe, so the signed content does not change.
    if (!supl.isEmpty()) assinado.insert(sig >= 0 ? sig : assinado.lastIndexOf("</MDFe>"), supl);
    return QString::fromUtf8(assinado);
  } catch (const ENadaEnviado&) {
    throw;
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
}

// Local checks run inside the try block and come out as ENadaEnviado. Errors raised from the call
// to the service onwards are not converted here, so a caller can tell a refused manifest from one
// whose outcome is unknown.
QString TComponenteMDFe::EnviarMDFeSincrono(const QString& xmlAssinado) {
  QByteArray x;
  QString chave;
  try {
    x = semCabecalho(xmlAssinado.toUtf8());
    pugi::xml_document d;
    if (!d.load_buffer(x.constData(), size_t(x.size())))
      throw Exception(QStringLiteral("MDF-e com XML mal formado: nada foi enviado."));
    const pugi::xml_node raiz = d.document_element();
    if (QByteArray(raiz.name()) != "MDFe") throw Exception(QStringLiteral("Texto sem MDF-e: nada foi enviado."));
    // The Id is the four letters MDFe followed by the key, so mid(4) leaves the key. It is
    // compared with the reply's chMDFe and names the saved file.
    chave = QString::fromUtf8(raiz.child("infMDFe").attribute("Id").value()).mid(4);
    if (!raiz.child("Signature"))
      throw Exception(QStringLiteral("MDF-e %1: documento não assinado; nada foi enviado.").arg(chave));
    // The published schema has the last word on the signed MDF-e and its road modal; the
    // signature must verify before anything leaves.
    detail::ValidarMensagemDFe(x, "3.00");
    VerificarAssinatura(x, QStringLiteral("infMDFe"));
  } catch (const ENadaEnviado&) {
    throw;
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
  // Gzip and Base64 leave text that is no longer XML, hence the true: the schema check already ran
  // on the plain document.
  const QString resposta =
      ChamarMDFe(QStringLiteral("MDFeRecepcaoSinc"), QStringLiteral("mdfeRecepcao"), gzip(x).toBase64(), true);
  // mdfeProc of an authorised manifest beside the recipients' XML.
  const QByteArray r = resposta.toUtf8();
  pugi::xml_document d;
  if (d.load_buffer(r.constData(), size_t(r.size()))) {
    const pugi::xml_node prot = d.document_element().child("protMDFe");
    const QByteArray cStat = prot.child("infProt").child_value("cStat");
    // A file is saved only for one of these two codes and for the key just sent. With any other
    // reply nothing is written and the caller still receives the text.
    if (prot && (cStat == "100" || cStat == "150") && QString::fromUtf8(prot.child("infProt").child_value("chMDFe")) == chave) {
      QByteArray protXml = XmlDe(prot);
      // The protocol may inherit its namespace from the reply's root; cut out alone it loses the
      // declaration, which is put back here.
      if (!protXml.contains("xmlns="))
        protXml.replace("<protMDFe", QByteArray("<protMDFe xmlns=\"") + mdfe::kNamespace + "\"");
      GravarArquivo(QDir(DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-mdfe.xml")),
                    QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc xmlns=\"") + mdfe::kNamespace +
                        "\" versao=\"3.00\">" + x + protXml + "</mdfeProc>");
    }
  }
  return resposta;
}

QString TComponenteMDFe::ConsultarMDFe(const QString& chave) {
  const QString k = chaveValida(chave);
  const QByteArray xml = QStringLiteral("<consSitMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>%2</tpAmb><xServ>CONSULTAR</xServ>"
                                        "<chMDFe>%3</chMDFe></consSitMDFe>")
                             .arg(QString::fromLatin1(mdfe::kNamespace), Ambiente12(), k)
                             .toUtf8();
  return ChamarMDFe(QStringLiteral("MDFeConsulta"), QStringLiteral("mdfeConsultaMDF"), xml);
}

QString TComponenteMDFe::StatusDoServicoMDFe() {
  const QByteArray xml = QStringLiteral("<consStatServMDFe xmlns=\"%1\" versao=\"3.00\"><tpAmb>%2</tpAmb>"
                                        "<xServ>STATUS</xServ></consStatServMDFe>")
                             .arg(QString::fromLatin1(mdfe::kNamespace), Ambiente12())
                             .toUtf8();
  return ChamarMDFe(QStringLiteral("MDFeStatusServico"), QStringLiteral("mdfeStatusServicoMDF"), xml);
}

QString TComponenteMDFe::Evento(const QString& chave, const QString& tpEvento, const QString& sequencia,
                                const QString& dataHora, const QString& fuso, const QString& detalhe) {
  const int seq = sequencia.toInt() > 0 ? sequencia.toInt() : 1;
  QString dh = dataHora.trimmed();
  // A text of 19 characters is a date and time without an offset, so the offset is added: "-03:00"
  // makes it 25. Other lengths are kept as they come.
  if (dh.size() == 19) dh += fuso.trimmed();
  // ID, six digits of event type, the 44-digit key and a two-digit sequence make 54 characters.
  // Sequence 3 ends the Id in "03", while nSeqEvento carries a plain 3.
  const QString id = QStringLiteral("ID") + tpEvento + chave + QStringLiteral("%1").arg(seq, 2, 10, QLatin1Char('0'));
  // The order of the arg calls matters: detalhe goes in last because each call scans the text
  // built so far, and a "%9" typed in a justification would otherwise be taken for a placeholder.
  // It is inserted as XML, so callers escape their own values.
  const QString evento =
      QStringLiteral("<eventoMDFe xmlns=\"%1\" versao=\"3.00\"><infEvento Id=\"%2\"><cOrgao>%3</cOrgao><tpAmb>%4</tpAmb>"
                     "<CNPJ>%5</CNPJ><chMDFe>%6</chMDFe><dhEvento>%7</dhEvento><tpEvento>%8</tpEvento>"
                     "<nSeqEvento>%9</nSeqEvento><detEvento versaoEvento=\"3.00\">%10</detEvento></infEvento></eventoMDFe>")
          .arg(QString::fromLatin1(mdfe::kNamespace), id, chave.left(2), Ambiente12(), SoDigitos(CNPJ), chave, Escapar(dh),
               tpEvento)
          .arg(seq)
          .arg(detalhe);
  QByteArray assinado;
  try {
    assinado = semCabecalho(AssinarXml(evento.toUtf8(), QStringLiteral("infEvento"), Certificado()));
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
  return ChamarMDFe(QStringLiteral("MDFeRecepcaoEvento"), QStringLiteral("mdfeRecepcaoEvento"), assinado);
}

QString TComponenteMDFe::CancelarMDFe(const QString& chave, const QString& protocolo, const QString& justificativa,
                                      const QString& dataHora, const QString& sequencia, const QString& fuso) {
  const QString k = chaveValida(chave);
  const QString just = justificativa.simplified();
  if (just.size() < 15 || just.size() > 255)
    throw ENadaEnviado(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."));
  const QString prot = protocoloValido(k, protocolo);
  return Evento(k, QStringLiteral("110111"), sequencia, dataHora, fuso,
                QStringLiteral("<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>%1</nProt><xJust>%2</xJust></evCancMDFe>")
                    .arg(prot, Escapar(just)));
}

QString TComponenteMDFe::EncerrarMDFe(const QString& chave, const QString& protocolo, const QString& dataHora,
                                      const QString& sequencia, const QString& dataEncerramento, const QString& codigoUF,
                                      const QString& codigoMunicipio, const QString& fuso, const QString& encerradoPorTerceiro) {
  const QString k = chaveValida(chave);
  const QString prot = protocoloValido(k, protocolo);
  const QString dt = dataEncerramento.trimmed().left(10);
  if (!QDate::fromString(dt, QStringLiteral("yyyy-MM-dd")).isValid())
    throw ENadaEnviado(QStringLiteral("Data de encerramento do MDF-e %1 inválida: \"%2\".").arg(k, dataEncerramento));
  // Short codes are padded and long ones are not cut: "123" becomes "0000123", while eight digits
  // stay eight and are refused. A blank municipality becomes seven zeros, which the next test
  // catches.
  const QString uf = SoDigitos(codigoUF).rightJustified(2, u'0'), mun = SoDigitos(codigoMunicipio).rightJustified(7, u'0');
  if (uf.size() != 2 || mun.size() != 7 || mun == u"0000000")
    throw ENadaEnviado(QStringLiteral("Local de encerramento do MDF-e %1 inválido: UF \"%2\", município \"%3\".")
                           .arg(k, codigoUF, codigoMunicipio));
  return Evento(k, QStringLiteral("110112"), sequencia, dataHora, fuso,
                QStringLiteral("<evEncMDFe><descEvento>Encerramento</descEvento><nProt>%1</nProt><dtEnc>%2</dtEnc>"
                               "<cUF>%3</cUF><cMun>%4</cMun>%5</evEncMDFe>")
                    .arg(prot, dt, uf, mun,
                         encerradoPorTerceiro.trimmed() == u"1" ? QStringLiteral("<indEncPorTerceiro>1</indEncPorTerceiro>")
                                                                : QString()));
}

bool TComponenteMDFe::EnviaEmailXMLMDFe(const QString& caminhoXml, const QString& caminhoPdf, const QString& destinatario) {
  // A recipient given here replaces the one in EmailSettings and stays for later sends; a blank
  // one leaves the current setting in use.
  if (!destinatario.trimmed().isEmpty()) EmailSettings.EmailDestinatario = destinatario.trimmed();
  EnviarEmailAnexos(QStringList{caminhoXml, caminhoPdf});
  return true;
}

}  // namespace vendor
