/*
 * Builds, signs and checks NF-e and NFC-e messages, posts them to the tax authorities over SOAP,
 * and stores, mails and prints the resulting documents. LoadConfig comes first, since Endereco
 * finds service addresses in what it loaded. An NF-e passes through ConverterLoteParaXml,
 * AssinarNota and EnviarLote; Chamar checks the schema unless the caller did, and Postar adds the
 * certificate and unwraps the reply. Sent notes wait in the send folder until GuardarProtocolos
 * joins them to their protocol in the recipient's folder. ENadaEnviado marks a request refused
 * before it leaves.
 */
#include "platform/vendor/Componentes.h"

#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <map>

#include "platform/files/IniFiles.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/CartaCorrecaoPdf.h"
#include "platform/vendor/Danfe.h"
#include "platform/vendor/DocumentosAuxiliares.h"
#include "platform/report/Layout.h"
#include "platform/vendor/Esquema.h"
#include "platform/vendor/NFeXml.h"

namespace vendor {

namespace {

// The table is built on the first call and shared afterwards. Its keys are upper case, so a lookup
// must convert its text first, as CodigoUFDe does. The same two digits open an access key, which
// is why events take cOrgao from the key.
const std::map<QString, QString>& codigosUF() {
  static const std::map<QString, QString> m = {
      {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
      {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
      {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
      {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
  return m;
}

QString escapar(const QString& v) {
  QString s = v;
  // The ampersand has to be replaced first. Done later, it would catch the ampersands of the
  // entities just written, and a less-than sign would end up as &amp;lt;.
  s.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
  return s.replace(u'"', QLatin1String("&quot;"));
}

// pugixml hands over its output in pieces, so each call appends to out instead of replacing it.
struct Escritor : pugi::xml_writer {
  QByteArray out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

// The raw format adds no indentation or line breaks. Added white space inside a signed element
// would change the content its signature covers.
QByteArray xmlDe(const pugi::xml_node& n) {
  Escritor w;
  n.print(w, "", pugi::format_raw);
  return w.out;
}

void gravarArquivo(const QString& caminho, const QByteArray& dados) {
  // Written aside and renamed: a reader never sees half a file.
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QSaveFile f(caminho);
  // When the open, the write or the commit fails, QSaveFile drops its temporary copy and an
  // earlier file under this name keeps its content. A short write counts as a failure too.
  if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(caminho));
}

// The root schema of a message the components send, by its root element and event type.
QString esquemaDe(const pugi::xml_node& raiz) {
  // An envelope is classified by the tpEvento of its first event, so the events in one envelope
  // are expected to be of one type. Event types without a schema of their own here fall to the
  // general envEvento one.
  const QByteArray nome = raiz.name();
  if (nome == "envEvento") {
    const QByteArray tp = raiz.child("evento").child("infEvento").child_value("tpEvento");
    return tp == "110140"   ? QStringLiteral("envEPEC_v1.00.xsd")
           : tp == "110111" ? QStringLiteral("envEventoCancNFe_v1.00.xsd")
           : tp == "110110" ? QStringLiteral("envCCe_v1.00.xsd")
                            : QStringLiteral("envEvento_v1.00.xsd");
  }
  // The schema's name is the root's name plus a suffix: consSitNFe gives consSitNFe_v4.00.xsd. A
  // root outside this list yields an empty text, which Chamar turns into a refusal.
  for (const char* r : {"enviNFe", "consReciNFe", "consSitNFe", "inutNFe", "consStatServ"})
    if (nome == r) return QString::fromLatin1(r) + QStringLiteral("_v4.00.xsd");
  return {};
}

// How a refusal names the message when the fault lies outside an NF-e.
QString documentoDe(const pugi::xml_node& raiz) {
  // The text goes into the messages of esquema::Validar, so a refused event is reported with its
  // type and access key. Roots not named here are described as a lot of NF-e.
  const QByteArray nome = raiz.name();
  if (nome == "envEvento") {
    const pugi::xml_node inf = raiz.child("evento").child("infEvento");
    return QStringLiteral("Evento %1 da NF-e %2")
        .arg(QString::fromUtf8(inf.child_value("tpEvento")), QString::fromUtf8(inf.child_value("chNFe")));
  }
  if (nome == "inutNFe")
    return QStringLiteral("Inutilização %1").arg(QString::fromUtf8(raiz.child("infInut").attribute("Id").value()));
  if (nome == "consSitNFe") return QStringLiteral("Consulta da NF-e %1").arg(QString::fromUtf8(raiz.child_value("chNFe")));
  if (nome == "consReciNFe") return QStringLiteral("Consulta do recibo %1").arg(QString::fromUtf8(raiz.child_value("nRec")));
  if (nome == "consStatServ") return QStringLiteral("Consulta do status do serviço");
  return QStringLiteral("Lote de NF-e");
}

// Drops all but the digits and keeps their order: "01.234-5" gives "012345". Comparing the result
// with the input also serves as an all-digits test; an empty text passes that test, so callers
// check the length as well.
QString soDigitos(const QString& s) {
  QString out;
  for (QChar c : s)
    if (c.isDigit()) out += c;
  return out;
}

}  // namespace

namespace detail {
// These forward to the functions of the unnamed namespace above, which other source files cannot
// link to. The MDF-e component works through them.
void GravarArquivo(const QString& caminho, const QByteArray& dados) { gravarArquivo(caminho, dados); }
QByteArray XmlDe(const pugi::xml_node& n) { return xmlDe(n); }
QString Escapar(const QString& v) { return escapar(v); }
QString SoDigitos(const QString& s) { return soDigitos(s); }
}  // namespace detail

// Case and surrounding spaces do not matter: " sp " gives "35". An unknown state gives an empty
// text and no exception; CodigoUF is the variant that throws.
QString CodigoUFDe(const QString& uf) {
  auto it = codigosUF().find(uf.trimmed().toUpper());
  return it == codigosUF().end() ? QString() : it->second;
}

// Private state of a component. The open certificate belongs to the path in caminhoAberto and to
// the current password, so a change of either must lead to a new load. The keys of servidores have
// the form authoriser.environment.service.
struct TComponenteDFe::Interno {
  Senha senha;
  std::shared_ptr<CertificadoA1> cert;
  QString caminhoAberto;
  std::map<QString, QString> servidores;  // upper-case key -> address
};

TComponenteDFe::TComponenteDFe() : d_(std::make_unique<Interno>()) {}
// Defaulted at this point because Interno is a complete type here, which destroying it through d_
// requires.
TComponenteDFe::~TComponenteDFe() = default;

void TComponenteDFe::NaoInstalada() { throw Exception(QStringLiteral("Função ainda não instalada.")); }

void TComponenteDFe::EnviarEmailAnexos(const QStringList& anexos) {
  TEnvioEmail envio;
  // The mail server is no tax authority: its own chain, or the system's trust store.
  envio.cadeiaCertificados = cadeiaEmail_;
  // The mail has a single limit, made of both web service times: 5000 ms to connect and 30000 ms
  // to answer give it 35000 ms.
  envio.tempoLimiteMs = tempoConexao_ + tempoResposta_;
  EnviarEmail(EmailSettings, anexos, envio);
}

// The result is true whenever the call returns; a failure can reach the caller only as an
// exception. The PDF comes first among the attachments, then the XML, then the others.
bool TComponenteNFe::EnviarNotaDestinatarioAnexos(const QString& caminhoPdf, const QString& caminhoXml,
                                                  const QStringList& outros) {
  EnviarEmailAnexos(QStringList{caminhoPdf, caminhoXml} + outros);
  return true;
}

bool TComponenteCTe::EnviarConhecimentoTomadorAnexos(const QString& caminhoXml, const QString& caminhoPdf,
                                                     const QStringList& outros) {
  EnviarEmailAnexos(QStringList{caminhoXml, caminhoPdf} + outros);
  return true;
}

// The open certificate is dropped along with the old password, so the next call to Certificado
// loads the file again with the new one.
void TComponenteDFe::SetSenhaCertificado(const QString& senha) {
  d_->senha.Definir(senha);
  d_->cert.reset();
}

// Most settings pass their current value as the default, so loading a second file keeps what that
// file does not mention. The environment, the operation mode and the server list are the
// exceptions: they start afresh at each load.
void TComponenteDFe::LoadConfig(const QString& arquivo) {
  if (!QFileInfo(arquivo).isReadable())
    throw Exception(QStringLiteral("Arquivo de configuração %1 não pode ser lido.").arg(arquivo));
  const TIniFile ini(arquivo);
  const QString s = QStringLiteral("Componente");
  arquivo_ = arquivo;
  // Only the value 1 selects production. A missing entry reads as 2, so a configuration that says
  // nothing about it works against the test environment.
  ambiente_ = ini.ReadInteger(s, QStringLiteral("Ambiente"), 2) == 1 ? TAmbienteDFe::akProducao : TAmbienteDFe::akHomologacao;
  dirDestinatario_ = ini.ReadString(s, QStringLiteral("DiretorioXmlDestinatario"), dirDestinatario_);
  dirTemplates_ = ini.ReadString(s, QStringLiteral("DiretorioTemplates"), dirTemplates_);
  dirEnvio_ = ini.ReadString(s, QStringLiteral("DiretorioEnvio"), dirEnvio_);
  dirTomador_ = ini.ReadString(s, QStringLiteral("DiretorioXmlTomadorServico"), dirTomador_);
  cadeia_ = ini.ReadString(s, QStringLiteral("CadeiaCertificados"), cadeia_);
  cadeiaEmail_ = ini.ReadString(s, QStringLiteral("CadeiaCertificadosEmail"), cadeiaEmail_);
  tempoConexao_ = ini.ReadInteger(s, QStringLiteral("TempoConexao"), tempoConexao_);
  tempoResposta_ = ini.ReadInteger(s, QStringLiteral("TempoResposta"), tempoResposta_);
  modoConfigurado_ = ini.ReadString(s, QStringLiteral("ModoOperacao"), QStringLiteral("Normal"));
  // The component's own ModoLido translates the text into its ModoOperacao, since the modes differ
  // between document types. A mode set by hand before LoadConfig is therefore overwritten.
  ModoLido(modoConfigurado_);
  d_->servidores.clear();
  for (const QString& linha : ini.ReadSectionValues(QStringLiteral("Servidores"))) {
    // The line is split at its first equals sign, so an address may contain others. A line without
    // one, or with nothing before it, is skipped. Keys are upper-cased to match Endereco:
    // SP.2.NFeAutorizacao4 is stored as SP.2.NFEAUTORIZACAO4.
    const int igual = linha.indexOf(u'=');
    if (igual > 0) d_->servidores[linha.left(igual).trimmed().toUpper()] = linha.mid(igual + 1).trimmed();
  }
}

namespace {
// Fallback folder under the user's data location, used when the configuration leaves a directory
// blank. It is not created here; gravarArquivo makes the path on the first write.
QString pastaPropria(const char* nome) {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("tavro/documentos-fiscais/") + QLatin1String(nome));
}
}  // namespace

QString TComponenteDFe::DiretorioXmlDestinatario() const {
  return dirDestinatario_.trimmed().isEmpty() ? pastaPropria("xml") : dirDestinatario_;
}

QString TComponenteDFe::DiretorioEnvio() const {
  return dirEnvio_.trimmed().isEmpty() ? pastaPropria("envio") : dirEnvio_;
}

const CertificadoA1& TComponenteDFe::Certificado() {
  // The certificate is loaded on first use and kept while the path stays the same. The returned
  // reference points into this cache, so do not hold it across a change of CaminhoCertificado or
  // of the password.
  if (!d_->cert || d_->caminhoAberto != CaminhoCertificado) {
    d_->cert = CertificadoA1::Carregar(CaminhoCertificado, d_->senha);
    // Noted after the load has succeeded. If Carregar throws for a new path, the old path stays
    // recorded and the next call tries again.
    d_->caminhoAberto = CaminhoCertificado;
  }
  return *d_->cert;
}

TDateTime TComponenteDFe::VencimentoCertificado() { return Certificado().Vencimento(); }

// Used where a message needs cUF: an unknown state stops the work here and does not leave an empty
// element in the XML.
QString TComponenteDFe::CodigoUF() const {
  const QString c = CodigoUFDe(UF);
  if (c.isEmpty()) throw Exception(QStringLiteral("UF do emitente \"%1\" desconhecida.").arg(UF));
  return c;
}

QString TComponenteDFe::Endereco(const QString& autorizador, const QString& servico) const {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  // The authoriser's own entry is tried first, then the one for "*". For SP in the test
  // environment NFeAutorizacao4 is looked up as SP.2.NFEAUTORIZACAO4 and then as
  // *.2.NFEAUTORIZACAO4. An entry with an empty address counts as missing, but one that is not
  // https stops the search with an exception.
  for (const QString& quem : {autorizador, QStringLiteral("*")}) {
    auto it = d_->servidores.find((quem + u'.' + amb + u'.' + servico).toUpper());
    if (it == d_->servidores.end() || it->second.isEmpty()) continue;
    // The documents and the certificate's key travel only over TLS.
    if (!it->second.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
      throw ENadaEnviado(QStringLiteral("Endereço do serviço %1 de %2 (ambiente %3) não é https: %4. Nada foi enviado.")
                             .arg(servico, autorizador, amb, it->second.trimmed()));
    return it->second.trimmed();
  }
  throw Exception(QStringLiteral("Endereço do serviço %1 de %2 (ambiente %3) não configurado em %4.")
                      .arg(servico, autorizador, amb, arquivo_.isEmpty() ? QStringLiteral("a configuração") : arquivo_));
}

QString TComponenteDFe::Chamar(const QString& autorizador, const QString& servico, const QString& metodo,
                               const QByteArray& dados, bool validado) {
  QByteArray corpo = dados;
  // The message becomes part of a SOAP envelope, and an XML declaration is allowed only at the
  // very start of a document, so it is cut off here.
  if (corpo.startsWith("<?xml")) corpo = corpo.mid(corpo.indexOf("?>") + 2);
  // The check is skipped only for callers that have validated this very content, as EnviarLote and
  // EnviarEPEC do. A message whose root has no known schema is refused, not sent unchecked.
  if (!validado) {
    try {
      pugi::xml_document d;
      if (!d.load_buffer(corpo.constData(), size_t(corpo.size())))
        throw Exception(QStringLiteral("Mensagem ao serviço %1 com XML mal formado. Nada foi enviado.").arg(servico));
      const QString xsd = esquemaDe(d.document_element());
      if (xsd.isEmpty())
        throw Exception(QStringLiteral("Mensagem %1 sem esquema publicado da NF-e 4.00. Nada foi enviado.")
                            .arg(QString::fromUtf8(d.document_element().name())));
      esquema::Validar(corpo, xsd, documentoDe(d.document_element()));
    } catch (const ENadaEnviado&) {
      throw;
    } catch (const Exception& e) {
      throw ENadaEnviado(e.Message());
    }
  }
  // The service name is used twice: Endereco looks up the address with it, and Postar appends it
  // to this base to form the message namespace.
  return Postar(autorizador, servico, QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/"), metodo,
                QStringLiteral("nfeDadosMsg"), corpo);
}

// Loading the certificate, testing its validity and finding the address happen before any contact,
// so a failure there becomes ENadaEnviado. From postSoap12 on errors keep their type, because the
// authority may already have the message.
QString TComponenteDFe::Postar(const QString& autorizador, const QString& servico, const QString& wsdlBase,
                               const QString& metodo, const QString& elementoDados, const QByteArray& conteudo) {
  net::HttpClient http;
  std::string url;
  try {
    const CertificadoA1& cert = Certificado();
    cert.ExigirValido(Now());
    url = Endereco(autorizador, servico).toStdString();
    http.setClientCertificate(cert.Certificado(), cert.Chave());
  } catch (const ENadaEnviado&) {
    throw;
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
  const std::string wsdl = (wsdlBase + servico).toStdString();
  http.setConnectTimeout(std::chrono::milliseconds(tempoConexao_));
  http.setTimeout(std::chrono::milliseconds(tempoResposta_));
  // The configured chain replaces the client's default trust settings only when one is given; with
  // an empty setting the client keeps its own.
  if (!cadeia_.isEmpty()) http.setCaFile(cadeia_.toStdString());
  const std::string el = elementoDados.toStdString();
  // The content goes in unescaped, so it must be well-formed XML or plain text such as the Base64
  // of a compressed manifest. The element's namespace must be the service's own: for
  // NFeStatusServico4 it ends in that name, and the action adds "/nfeStatusServicoNF" to it.
  const std::string msg = "<" + el + " xmlns=\"" + wsdl + "\">" + conteudo.toStdString() + "</" + el + ">";
  const std::string resultado = net::postSoap12(http, url, wsdl + "/" + metodo.toStdString(), msg);
  pugi::xml_document d;
  if (!d.load_buffer(resultado.data(), resultado.size()))
    throw Exception(QStringLiteral("Resposta do serviço %1 não é XML válido.").arg(servico));
  pugi::xml_node r = d.document_element();
  // The operation's result wrapper (nfeResultMsg, cte...Result) holds the reply.
  const QByteArray nome = r.name();
  // One wrapper level is removed, recognised by the end of its name. The loop after it steps over
  // text and comments to the first element, so an empty wrapper leaves no node and is reported as
  // a reply without content.
  if (nome.endsWith("ResultMsg") || nome.endsWith("Result")) r = r.first_child();
  while (r && r.type() != pugi::node_element) r = r.next_sibling();
  if (!r) throw Exception(QStringLiteral("Resposta do serviço %1 sem conteúdo.").arg(servico));
  return QString::fromUtf8(xmlDe(r));
}

// ---- NF-e ----

QString TComponenteNFe::Autorizador() const {
  switch (ModoOperacao) {
    case TModoOperacaoNFe::moSVCAN: return QStringLiteral("SVCAN");
    case TModoOperacaoNFe::moSVCRS: return QStringLiteral("SVCRS");
    default: return UF.trimmed().toUpper();
  }
}

// The whole word must match, case and outer spaces aside; an unknown or blank mode means normal
// operation.
void TComponenteNFe::ModoLido(const QString& modo) {
  const QString m = modo.trimmed().toUpper();
  ModoOperacao = m == u"SVCAN" ? TModoOperacaoNFe::moSVCAN
                 : m == u"SVCRS" ? TModoOperacaoNFe::moSVCRS
                 : m == u"EPEC"  ? TModoOperacaoNFe::moEPEC
                                 : TModoOperacaoNFe::moNormal;
}

QString TComponenteNFe::ConverterLoteParaXml(const QString& tx2, const QString&, const QString&, bool) {
  std::vector<QByteArray> nfes;
  bool ignorar = false;
  const auto convertidas = nfe::ConverterTx2(tx2, &ignorar);
  for (const auto& n : convertidas) {
    nfes.push_back(n.xml);
    // Remembers which notes were converted with the flag raised, for EnviarLote to choose the
    // authoriser. A note converted again without it is taken out of the set, so the latest
    // conversion decides.
    if (ignorar) modoIgnorado_.insert(n.chave);
    else modoIgnorado_.erase(n.chave);
  }
  // Lot number 1 and the asynchronous form are provisional: EnviarLote takes the notes out and
  // builds a new lot with the number and mode of the actual send.
  return QString::fromUtf8(nfe::MontarLote(nfes, QStringLiteral("1"), false));
}

QString TComponenteNFe::AssinarNota(const QString& xml) {
  const CertificadoA1& cert = Certificado();
  // Tested before signing, so an expired certificate is reported here and not first at the send,
  // where Postar tests it again.
  cert.ExigirValido(Now());
  return QString::fromUtf8(AssinarXml(xml.toUtf8(), QStringLiteral("infNFe"), cert));
}

QString TComponenteNFe::EnviarNF(const QString& lote, const QString& xml, bool) { return EnviarLote(lote, xml, false); }
QString TComponenteNFe::EnviarNFSincrono(const QString& lote, const QString& xml, bool) {
  return EnviarLote(lote, xml, true);
}

// Works in three stages: check every note and the finished lot, save the notes in the send folder,
// then post. An exception in the first stage becomes ENadaEnviado, with nothing saved and nothing
// sent.
QString TComponenteNFe::EnviarLote(const QString& lote, const QString& xmlAssinado, bool sincrono) {
  std::vector<QByteArray> xmls;
  std::vector<QString> chaves;
  QByteArray envio;
  try {
    const QByteArray entrada = xmlAssinado.toUtf8();
    pugi::xml_document d;
    if (!d.load_buffer(entrada.constData(), size_t(entrada.size())))
      throw Exception(QStringLiteral("Lote de NF-e com XML mal formado: nada foi enviado."));
    pugi::xml_node raiz = d.document_element();
    std::vector<pugi::xml_node> nfes;
    // The input may be a single NFe or any root with NFe elements directly under it; deeper ones
    // are not found. Either way at least one and at most 50 must result.
    if (QByteArray(raiz.name()) == "NFe") nfes.push_back(raiz);
    for (pugi::xml_node n = raiz.child("NFe"); n; n = n.next_sibling("NFe")) nfes.push_back(n);
    if (nfes.empty()) throw Exception(QStringLiteral("Lote sem NF-e: nada foi enviado."));
    if (nfes.size() > 50) throw Exception(QStringLiteral("Lote com mais de 50 NF-e: nada foi enviado."));
    if (sincrono && nfes.size() > 1)
      throw Exception(QStringLiteral("O envio síncrono aceita uma NF-e por lote: nada foi enviado."));
    // Every document checked before anything leaves: a refusal sends none of them. The layout
    // names the field early; the published schema has the last word on the signed lot.
    for (const auto& n : nfes) {
      QByteArray x = xmlDe(n);
      // A note that inherited its namespace from the lot's root loses it when printed alone. It is
      // put back before the checks, because the namespace is part of what the signature was
      // computed on.
      if (!x.contains("xmlns=")) x.replace("<NFe>", QByteArray("<NFe xmlns=\"") + nfe::kNamespace + "\">");
      nfe::ValidarNFe(x);
      // The Id is the three letters NFe followed by the key, so mid(3) leaves the 44 digits. The
      // key later names the pending file and is looked up in modoIgnorado_.
      const QString chave = QString::fromUtf8(n.child("infNFe").attribute("Id").value()).mid(3);
      if (!n.child("Signature"))
        throw Exception(QStringLiteral("NF-e %1: documento não assinado; nada foi enviado.").arg(chave));
      VerificarAssinatura(x, QStringLiteral("infNFe"));
      xmls.push_back(x);
      chaves.push_back(chave);
    }
    envio = nfe::MontarLote(xmls, lote.isEmpty() ? QStringLiteral("1") : lote, sincrono);
    esquema::Validar(envio, QStringLiteral("enviNFe_v4.00.xsd"), QStringLiteral("Lote de NF-e"));
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
  const QString pasta = DiretorioEnvio();
  // Saved before the send because the protocol may come much later, through ConsultarRecibo or
  // ConsultarNF. GuardarProtocolos then finds exactly the text that was sent under the note's key.
  for (size_t i = 0; i < xmls.size(); ++i)
    gravarArquivo(QDir(pasta).filePath(chaves[i] + QStringLiteral("-nfe.xml")), xmls[i]);
  // The lot bypasses the component's contingency mode only if every note in it was converted with
  // the flag. In SVCRS mode, two marked notes go to the state's service, but one marked and one
  // unmarked go together to SVCRS.
  const bool normal = std::all_of(chaves.begin(), chaves.end(), [this](const QString& c) { return modoIgnorado_.count(c) > 0; });
  const QString autorizador = normal ? UF.trimmed().toUpper() : Autorizador();
  const QString resposta =
      Chamar(autorizador, QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote"), envio, true);
  const QByteArray r = resposta.toUtf8();
  pugi::xml_document d;
  if (d.load_buffer(r.constData(), size_t(r.size()))) {
    // A receipt number comes back when the lot is queued. It is tied to the authoriser used, since
    // asking another one about it would not find the lot.
    const QString nRec = QString::fromUtf8(d.document_element().first_element_by_path("infRec/nRec").text().get());
    if (!nRec.isEmpty()) autorizadorDoRecibo_[nRec] = autorizador;
  }
  GuardarProtocolos(resposta);
  return resposta;
}

QString TComponenteNFe::ConsultarRecibo(const QString& recibo) {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QByteArray xml = QStringLiteral("<consReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><nRec>%3</nRec></consReciNFe>")
                             .arg(QString::fromLatin1(nfe::kNamespace), amb, escapar(recibo.trimmed()))
                             .toUtf8();
  // The lot's receipt is the authoriser's that gave it (a lot of documents in their own mode went
  // to the state's own service whatever the component's mode).
  const auto deQuem = autorizadorDoRecibo_.find(recibo.trimmed());
  // A receipt that this component object did not obtain itself, for example after a restart, has
  // no entry and is asked of the authoriser of the current mode.
  const QString resposta = Chamar(deQuem != autorizadorDoRecibo_.end() ? deQuem->second : Autorizador(),
                                  QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("nfeRetAutorizacaoLote"), xml);
  GuardarProtocolos(resposta);
  return resposta;
}

QString TComponenteNFe::ConsultarNF(const QString& chave) {
  const QString k = chave.trimmed();
  // The key goes into the XML without escaping, which holds because only 44 digits get past this
  // test.
  if (k.size() != 44 || soDigitos(k) != k) throw Exception(QStringLiteral("Chave de acesso inválida: %1").arg(k));
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QByteArray xml =
      QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><xServ>CONSULTAR</xServ><chNFe>%3</chNFe></consSitNFe>")
          .arg(QString::fromLatin1(nfe::kNamespace), amb, k)
          .toUtf8();
  const QString resposta =
      Chamar(Autorizador(), QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"), xml);
  // A consultation can complete a note too: if the answer to its send was lost, the protocol found
  // here is joined to the copy still waiting in the send folder.
  GuardarProtocolos(resposta);
  return resposta;
}

QString TComponenteNFe::StatusDoServico() {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  // The request needs the state's numeric code, so an unknown UF makes CodigoUF throw before any
  // contact.
  const QByteArray xml = QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><cUF>%3</cUF><xServ>STATUS</xServ></consStatServ>")
                             .arg(QString::fromLatin1(nfe::kNamespace), amb, CodigoUF())
                             .toUtf8();
  return Chamar(Autorizador(), QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"), xml);
}

namespace {

// procEventoNFe of a registered event (its code among `registrados`) written aside and renamed
// as `nome` in `pasta`; nothing for any other answer.
void guardarProcEvento(const QByteArray& assinado, const QString& retorno, const QString& pasta, const QString& nome,
                       std::initializer_list<const char*> registrados) {
  const QByteArray r = retorno.toUtf8();
  pugi::xml_document d;
  if (!d.load_buffer(r.constData(), size_t(r.size()))) return;
  // Reads the first retEvento only, which suits the callers: their envelopes carry one event.
  const pugi::xml_node ret = d.document_element().child("retEvento");
  const QByteArray cStat = ret.child("infEvento").child("cStat").text().get();
  // An answer without one of the accepted codes returns quietly. Reporting the rejection is left
  // to the caller, who has the full reply.
  if (std::none_of(registrados.begin(), registrados.end(), [&](const char* c) { return cStat == c; })) return;
  // The event is cut from the signed text and not printed again from a parsed tree, so its signed
  // bytes stay the same. The 9 added below is the length of the closing evento tag.
  const qsizetype de = assinado.indexOf("<evento "), ate = assinado.lastIndexOf("</evento>");
  QByteArray retXml = xmlDe(ret);
  if (!retXml.contains("xmlns=")) retXml.replace("<retEvento", QByteArray("<retEvento xmlns=\"") + nfe::kNamespace + "\"");
  QByteArray ev = assinado.mid(de, ate + 9 - de);
  // Inside envEvento the event inherits the namespace. On its own it gets an explicit one, so the
  // stored element has the namespace it was signed under.
  if (!ev.contains("xmlns=\"" + QByteArray(nfe::kNamespace) + "\""))
    ev.replace("<evento ", QByteArray("<evento xmlns=\"") + nfe::kNamespace + "\" ");
  const QByteArray proc = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"") +
                          nfe::kNamespace + "\" versao=\"1.00\">" + ev + retXml + "</procEventoNFe>";
  gravarArquivo(QDir(pasta).filePath(nome), proc);
}

// The cancellation event (110111) of one document, unsigned.
QString eventoCancelamento(const QString& k, const QString& protocolo, const QString& sequencia, const QString& fuso,
                           const QString& dataHora, const QString& justificativa, TAmbienteDFe ambiente, const QString& cnpj) {
  if (k.size() != 44 || soDigitos(k) != k) throw Exception(QStringLiteral("Chave de acesso inválida: %1").arg(k));
  const QString just = justificativa.simplified();
  // Length is measured after simplified() has trimmed the ends and reduced runs of white space to
  // one space, so padding does not help to reach 15 characters.
  if (just.size() < 15 || just.size() > 255)
    throw Exception(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."));
  QString dh = dataHora.trimmed();
  // The offset is added unless the time already ends with it: "10:00:00" with "-03:00" becomes
  // "10:00:00-03:00", and a text that has it stays as it is.
  if (!fuso.isEmpty() && !dh.endsWith(fuso)) dh += fuso;
  const int seq = sequencia.toInt() > 0 ? sequencia.toInt() : 1;
  const QString amb = ambiente == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  // The Id joins the event type, the key and the sequence in two digits, 54 characters in all. A
  // sequence that is blank, not a number or below 1 has already become 1, which gives "01" here.
  const QString id = QStringLiteral("ID110111") + k + QStringLiteral("%1").arg(seq, 2, 10, QLatin1Char('0'));
  // The first call fills seven placeholders, the second the sequence, and the last one the
  // protocol and the justification together. With the user's text inserted last, a percent sign in
  // it is not read as a placeholder.
  return QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\"><infEvento Id=\"%2\">"
                        "<cOrgao>%3</cOrgao><tpAmb>%4</tpAmb><CNPJ>%5</CNPJ><chNFe>%6</chNFe><dhEvento>%7</dhEvento>"
                        "<tpEvento>110111</tpEvento><nSeqEvento>%8</nSeqEvento><verEvento>1.00</verEvento>"
                        "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>%9</nProt><xJust>%10</xJust>"
                        "</detEvento></infEvento></evento></envEvento>")
      .arg(QString::fromLatin1(nfe::kNamespace), id, k.left(2), amb, soDigitos(cnpj), k, escapar(dh))
      .arg(seq)
      .arg(escapar(protocolo.trimmed()), escapar(just));
}

}  // namespace

QString TComponenteNFe::CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& sequencia,
                                          const QString& fuso, const QString& dataHora, const QString& justificativa) {
  const QString k = chave.trimmed();
  const QString evento = eventoCancelamento(k, protocolo, sequencia, fuso, dataHora, justificativa, ambiente_, CNPJ);
  const CertificadoA1& cert = Certificado();
  // Any change to the event has to happen before this line, as the signature covers infEvento.
  // Chamar then checks the signed envelope against the cancellation schema before posting it.
  const QByteArray assinado = AssinarXml(evento.toUtf8(), QStringLiteral("infEvento"), cert);
  const QString retorno =
      Chamar(Autorizador(), QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"), assinado);
  // The registered cancellation for the recipient (155: registered out of time).
  guardarProcEvento(assinado, retorno, DiretorioXmlDestinatario(), k + QStringLiteral("-caneve.xml"), {"135", "155"});
  return retorno;
}

QString TComponenteNFe::InutilizarNF(const QString& ano, const QString& cnpj, const QString& modelo, const QString& serie,
                                     const QString& numeroInicial, const QString& numeroFinal, const QString& justificativa) {
  const QString just = justificativa.simplified();
  if (just.size() < 15 || just.size() > 255)
    throw Exception(QStringLiteral("A justificativa da inutilização deve ter de 15 a 255 caracteres."));
  // Two digits of the year: both "2031" and "31" give "31".
  const QString a = QStringLiteral("%1").arg(ano.trimmed().toInt() % 100, 2, 10, QLatin1Char('0'));
  const QString c = soDigitos(cnpj);
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QString uf = CodigoUF();
  // The Id has fixed widths: series 1 with numbers 5 to 8 ends in "001", "000000005" and
  // "000000008". With a 14-digit CNPJ and a two-digit model it has 43 characters. The elements
  // below carry the same numbers without padding, so both must come from the same arguments.
  const QString id = QStringLiteral("ID") + uf + a + c + modelo.trimmed() +
                     QStringLiteral("%1").arg(serie.trimmed().toInt(), 3, 10, QLatin1Char('0')) +
                     QStringLiteral("%1").arg(numeroInicial.trimmed().toLongLong(), 9, 10, QLatin1Char('0')) +
                     QStringLiteral("%1").arg(numeroFinal.trimmed().toLongLong(), 9, 10, QLatin1Char('0'));
  const QString xml =
      QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"4.00\"><infInut Id=\"%2\"><tpAmb>%3</tpAmb><xServ>INUTILIZAR</xServ>"
                     "<cUF>%4</cUF><ano>%5</ano><CNPJ>%6</CNPJ><mod>%7</mod><serie>%8</serie><nNFIni>%9</nNFIni>"
                     "<nNFFin>%10</nNFFin><xJust>%11</xJust></infInut></inutNFe>")
          .arg(QString::fromLatin1(nfe::kNamespace), id, amb, uf, a, c, modelo.trimmed())
          .arg(serie.trimmed().toInt())
          .arg(numeroInicial.trimmed().toLongLong())
          .arg(numeroFinal.trimmed().toLongLong())
          .arg(escapar(just));
  const QByteArray assinado = AssinarXml(xml.toUtf8(), QStringLiteral("infInut"), Certificado());
  return Chamar(Autorizador(), QStringLiteral("NFeInutilizacao4"), QStringLiteral("nfeInutilizacaoNF"), assinado);
}

namespace {

constexpr int kEventosPorEnvelope = 20;  // the most events one envEvento may carry

// The envelopes of a text made by MontarEPEC: one or more envEvento documents in a row.
std::vector<QByteArray> envelopes(const QByteArray& texto) {
  // Several envelopes in a row have no common root and cannot be parsed as one document, so they
  // are separated by searching the text. Anything between them is ignored.
  std::vector<QByteArray> out;
  int de = texto.indexOf("<envEvento");
  while (de >= 0) {
    const int fim = texto.indexOf("</envEvento>", de);
    if (fim < 0) throw ENadaEnviado(QStringLiteral("Evento EPEC incompleto: nada foi enviado."));
    // The 12 is the length of the closing envEvento tag, which belongs to the piece. The search
    // then goes on from that tag, so the pieces do not overlap.
    out.push_back(texto.mid(de, fim + 12 - de));
    de = texto.indexOf("<envEvento", fim);
  }
  if (out.empty()) throw ENadaEnviado(QStringLiteral("Texto sem evento EPEC: nada foi enviado."));
  return out;
}

}  // namespace

QString TComponenteNFe::MontarEPEC(const QString& lote, const QString& xmlLote, const QString& dataHora, const QString& fuso) {
  const QByteArray entrada = xmlLote.toUtf8();
  pugi::xml_document d;
  if (!d.load_buffer(entrada.constData(), size_t(entrada.size())))
    throw ENadaEnviado(QStringLiteral("Lote de NF-e com XML mal formado: EPEC não montado."));
  pugi::xml_node raiz = d.document_element();
  std::vector<pugi::xml_node> nfes;
  if (QByteArray(raiz.name()) == "NFe") nfes.push_back(raiz);
  for (pugi::xml_node n = raiz.child("NFe"); n; n = n.next_sibling("NFe")) nfes.push_back(n);
  if (nfes.empty()) throw ENadaEnviado(QStringLiteral("Lote sem NF-e: EPEC não montado."));
  QString dh = dataHora.trimmed();
  // One time serves all events of the lot, and the offset is added only if it is not there yet.
  if (!fuso.isEmpty() && !dh.endsWith(fuso)) dh += fuso;
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QString idLote = lote.isEmpty() ? QStringLiteral("1") : escapar(lote);
  // One event per document of the lot, each registered on its own; at most 20 per envelope.
  QString out;
  for (size_t i = 0; i < nfes.size(); ++i) {
    const pugi::xml_node inf = nfes[i].child("infNFe");
    const QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(3);
    // Reads a value by its path below infNFe. The parser has already decoded entities, so the
    // value is escaped again for the new XML; a missing element gives an empty text.
    auto t = [&](const char* p) { return escapar(QString::fromUtf8(inf.first_element_by_path(p).text().get())); };
    auto tag = [](const char* nome, const QString& valor) {
      return QStringLiteral("<%1>%2</%1>").arg(QString::fromLatin1(nome), valor);
    };
    QString autor;
    for (const char* n : {"CNPJ", "CPF"})
      if (inf.child("emit").child(n)) autor = tag(n, t(QByteArray("emit/").append(n).constData()));
    QString destDoc;
    for (const char* n : {"CNPJ", "CPF", "idEstrangeiro"})
      if (inf.child("dest").child(n)) destDoc = tag(n, t(QByteArray("dest/").append(n).constData()));
    const QString ie = t("dest/IE");
    // A new envelope opens at every twentieth note and closes below after twenty or at the last
    // one. With 45 notes the envelopes open at 0, 20 and 40 and close after 19, 39 and 44, holding
    // 20, 20 and 5 events under the same lot number.
    if (i % kEventosPorEnvelope == 0)
      out += QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>%2</idLote>")
                 .arg(QString::fromLatin1(nfe::kNamespace), idLote);
    // The sequence is fixed at 1, so the Id ends in "01" to agree with nSeqEvento. The author's
    // state comes from the first two digits of the key.
    out += QStringLiteral("<evento versao=\"1.00\"><infEvento Id=\"ID110140") + chave + QStringLiteral("01\">") +
           tag("cOrgao", QStringLiteral("91")) + tag("tpAmb", amb) + autor + tag("chNFe", chave) + tag("dhEvento", escapar(dh)) +
           QStringLiteral("<tpEvento>110140</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                          "<detEvento versao=\"1.00\"><descEvento>EPEC</descEvento>") +
           tag("cOrgaoAutor", chave.left(2)) + QStringLiteral("<tpAutor>1</tpAutor>") + tag("verAplic", t("ide/verProc")) +
           tag("dhEmi", t("ide/dhEmi")) + tag("tpNF", t("ide/tpNF")) + tag("IE", t("emit/IE")) + QStringLiteral("<dest>") +
           tag("UF", t("dest/enderDest/UF")) + destDoc + (ie.isEmpty() ? QString() : tag("IE", ie)) +
           tag("vNF", t("total/ICMSTot/vNF")) + tag("vICMS", t("total/ICMSTot/vICMS")) + tag("vST", t("total/ICMSTot/vST")) +
           QStringLiteral("</dest></detEvento></infEvento></evento>");
    if ((i + 1) % kEventosPorEnvelope == 0 || i + 1 == nfes.size()) out += QStringLiteral("</envEvento>");
  }
  return out;
}

QString TComponenteNFe::AssinarEPEC(const QString& xmlEpec) {
  try {
    QByteArray out;
    for (const QByteArray& e : envelopes(xmlEpec.toUtf8())) {
      QByteArray assinado = AssinarXml(e, QStringLiteral("infEvento"), Certificado());
      // The envelopes are signed one by one and joined again. A declaration in front of each would
      // put one in the middle of the text, so it is removed.
      if (assinado.startsWith("<?xml")) assinado = assinado.mid(assinado.indexOf("?>") + 2).trimmed();
      out += assinado;
    }
    return QString::fromUtf8(out);
  } catch (const ENadaEnviado&) {
    throw;
  } catch (const Exception& e) {
    throw ENadaEnviado(e.Message());
  }
}

QString TComponenteNFe::EnviarEPEC(const QString&, const QString& xmlEpecAssinado) {
  // Every envelope checked before the first one leaves.
  const std::vector<QByteArray> envs = envelopes(xmlEpecAssinado.toUtf8());
  for (const QByteArray& e : envs) {
    pugi::xml_document d;
    if (!d.load_buffer(e.constData(), size_t(e.size())))
      throw ENadaEnviado(QStringLiteral("Evento EPEC com XML mal formado: nada foi enviado."));
    esquema::Validar(e, QStringLiteral("envEPEC_v1.00.xsd"), documentoDe(d.document_element()));
  }
  // The answers of several envelopes read as one: the first one's header with every retEvento.
  QString resposta;
  for (const QByteArray& e : envs) {
    // The target is "AN" whatever ModoOperacao says, and true skips a second schema check, as the
    // loop above has checked every envelope.
    const QString r = Chamar(QStringLiteral("AN"), QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"),
                             e, true);
    if (resposta.isEmpty()) {
      resposta = r;
      continue;
    }
    // The block of retEvento elements is lifted from the later reply and inserted before the
    // closing tag of the first, so the result keeps one root. With 25 notes, the second envelope's
    // answers follow those of the first 20.
    const int de = r.indexOf(QLatin1String("<retEvento")), ate = r.lastIndexOf(QLatin1String("</retEvento>"));
    const int fim = resposta.lastIndexOf(QLatin1String("</retEnvEvento>"));
    if (de >= 0 && ate > de && fim > 0) resposta.insert(fim, r.mid(de, ate + 12 - de));
  }
  return resposta;
}

// Runs on replies to sending, receipts and consultations alike, since each may hold protNFe
// elements directly under its root. Protocols that do not fit a pending note are passed over
// without an error.
void TComponenteNFe::GuardarProtocolos(const QString& resposta) {
  const QByteArray r = resposta.toUtf8();
  pugi::xml_document d;
  if (!d.load_buffer(r.constData(), size_t(r.size()))) return;  // the caller's reader reports it
  const QString pasta = DiretorioEnvio();
  std::vector<pugi::xml_node> prots;
  for (pugi::xml_node p : d.document_element().children("protNFe")) prots.push_back(p);
  for (const pugi::xml_node& prot : prots) {
    const pugi::xml_node inf = prot.child("infProt");
    const QString cStat = QString::fromUtf8(inf.child("cStat").text().get());
    if (cStat != u"100" && cStat != u"150") continue;
    const QString chave = QString::fromUtf8(inf.child("chNFe").text().get());
    // The key becomes part of a file name, so nothing but 44 digits goes further.
    if (chave.size() != 44 || soDigitos(chave) != chave) continue;
    const QString pendente = QDir(pasta).filePath(chave + QStringLiteral("-nfe.xml"));
    QFile f(pendente);
    if (!f.open(QIODevice::ReadOnly)) continue;  // not sent from here
    // The saved note is taken as raw bytes and placed unchanged in nfeProc; parsing and printing
    // it again could alter what its signature covers.
    QByteArray nfe = f.readAll();
    f.close();
    QByteArray protXml = xmlDe(prot);
    if (!protXml.contains("xmlns=")) protXml.replace("<protNFe", QByteArray("<protNFe xmlns=\"") + nfe::kNamespace + "\"");
    const QByteArray proc = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"") + nfe::kNamespace +
                            "\" versao=\"4.00\">" + nfe + protXml + "</nfeProc>";
    const QString destino = DiretorioXmlDestinatario();
    gravarArquivo(QDir(destino).filePath(chave + QStringLiteral("-nfe.xml")), proc);
    // The pending copy goes only after the complete document is written, so an interruption leaves
    // both and not neither. If both folders are the same, the new file has replaced the pending
    // one under the same name, and removing it would delete the result.
    if (QDir(destino) != QDir(pasta)) QFile::remove(pendente);
  }
}

// The unnamed parameters have no effect here. The template is resolved by ModeloDanfe from its
// name and the templates folder, the same way as for printing, so PDF and paper use the same one.
void TComponenteNFe::ExportarDanfe(const QString&, const QString& xml, const QString& modelo, int, const QString& caminhoPdf,
                                   bool) {
  GravarDanfePdf(xml.toUtf8(), caminhoPdf, DanfeSettings.LogotipoEmitente, ModeloDanfe(modelo, DiretorioTemplates()));
}

void TComponenteNFe::ImprimirDanfe(const QString&, const QString& xml, const QString& modelo, const QString& impressora) {
  ImprimirDanfeXml(xml.toUtf8(), impressora, DanfeSettings.LogotipoEmitente, ModeloDanfe(modelo, DiretorioTemplates()));
}

// ---- NF-e: correction letter (event 110110) ----

namespace {

// The event layout prescribes this wording, so it must not be edited. It is plain ASCII without
// characters special to XML, which is why EnviarCCe inserts it without escaping.
const char kCondicaoUsoCCe[] =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e pode "
    "ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao esteja "
    "relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de "
    "preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que implique mudanca do "
    "remetente ou do destinatario; III - a data de emissao ou de saida.";

}  // namespace

// The authority's answer goes both to retorno and to the result. Invalid arguments throw before
// retorno is touched.
QString TComponenteNFe::EnviarCCe(const QString& chave, const QString& correcao, QString& retorno, const QString& fuso,
                                  int sequencia, const QString& lote, const QString& orgao, const QString& dataHora) {
  const QString k = chave.trimmed();
  if (k.size() != 44 || soDigitos(k) != k) throw Exception(QStringLiteral("Chave de acesso inválida: %1").arg(k));
  const QString texto = correcao.simplified();
  if (texto.size() < 15 || texto.size() > 1000)
    throw Exception(QStringLiteral("A correção da carta deve ter de 15 a 1000 caracteres."));
  if (sequencia < 1 || sequencia > 20)
    throw Exception(QStringLiteral("A sequência da carta de correção deve ser de 1 a 20."));
  QString dh = dataHora.trimmed();
  if (!fuso.isEmpty() && !dh.endsWith(fuso)) dh += fuso;
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QString id = QStringLiteral("ID110110") + k + QStringLiteral("%1").arg(sequencia, 2, 10, QLatin1Char('0'));
  // A lot number without digits becomes "0". The agency in the next line falls back to the state
  // in the key's first two digits, and a given "7" is written as "07".
  const QString idLote = soDigitos(lote).isEmpty() ? QStringLiteral("0") : soDigitos(lote);
  const QString cOrgao = soDigitos(orgao).isEmpty() ? k.left(2) : QStringLiteral("%1").arg(soDigitos(orgao).toInt(), 2, 10, QLatin1Char('0'));
  const QString evento =
      QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>%2</idLote><evento versao=\"1.00\"><infEvento Id=\"%3\">"
                     "<cOrgao>%4</cOrgao><tpAmb>%5</tpAmb><CNPJ>%6</CNPJ><chNFe>%7</chNFe><dhEvento>%8</dhEvento>"
                     "<tpEvento>110110</tpEvento><nSeqEvento>%9</nSeqEvento><verEvento>1.00</verEvento>"
                     "<detEvento versao=\"1.00\"><descEvento>Carta de Correcao</descEvento><xCorrecao>%10</xCorrecao>"
                     "<xCondUso>%11</xCondUso></detEvento></infEvento></evento></envEvento>")
          .arg(QString::fromLatin1(nfe::kNamespace), idLote, id, cOrgao, amb, soDigitos(CNPJ), k, escapar(dh))
          .arg(sequencia)
          .arg(escapar(texto), QString::fromLatin1(kCondicaoUsoCCe));
  const QByteArray assinado = AssinarXml(evento.toUtf8(), QStringLiteral("infEvento"), Certificado());
  retorno = Chamar(Autorizador(), QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"), assinado);
  // The registered event beside the authority's answer, for the recipient.
  guardarProcEvento(assinado, retorno, DiretorioXmlDestinatario(), k + QStringLiteral("-cce.xml"), {"135", "136"});
  return retorno;
}

void TComponenteNFe::ExportarCCe(const QString& xml, const QString& caminhoPdf) {
  GravarCCePdf(xml.toUtf8(), caminhoPdf, DanfeSettings.LogotipoEmitente);
}

void TComponenteNFe::ImprimirCCe(const QString& xml, int destino) {
  // 0: the letter's PDF in the temporary folder, for the caller to open.
  const QByteArray x = xml.toUtf8();
  pugi::xml_document d;
  QString chave;
  // Finds the key when evento lies directly under the root, as in a sent envelope or a stored
  // procEventoNFe. For other shapes the text search below takes the 44 characters after the first
  // opening chNFe tag, which is 7 characters long.
  if (d.load_buffer(x.constData(), size_t(x.size())))
    chave = QString::fromUtf8(d.document_element().first_element_by_path("evento/infEvento/chNFe").text().get());
  if (chave.isEmpty()) {
    const qsizetype p = xml.indexOf(QLatin1String("<chNFe>"));
    if (p >= 0) chave = xml.mid(p + 7, 44);
  }
  if (destino == 0) {
    // The caller has to form the same name to open the file: the key's digits plus ".pdf" in the
    // temporary folder. A second call for the same note uses the same name.
    GravarCCePdf(x, QDir(QDir::tempPath()).filePath(soDigitos(chave) + QStringLiteral(".pdf")), DanfeSettings.LogotipoEmitente);
    return;
  }
  ImprimirCCeXml(x, QString(), DanfeSettings.LogotipoEmitente);
}

// ---- NFC-e: status, consultation and cancellation ----

QString TComponenteNFCe::ConsultarNF(const QString& chave) {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  // Unlike the NF-e consultation, the key is not tested here but only escaped, and a schema
  // refusal comes from Chamar. The reply is returned without looking for protocols.
  const QByteArray xml =
      QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><xServ>CONSULTAR</xServ><chNFe>%3</chNFe></consSitNFe>")
          .arg(QString::fromLatin1(nfe::kNamespace), amb, escapar(chave.trimmed()))
          .toUtf8();
  return Chamar(UF.trimmed().toUpper(), QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"), xml);
}

QString TComponenteNFCe::CancelarNF(const QString& chave, const QString& protocolo, const QString& sequencia,
                                   const QString& fuso, const QString& dataHora, const QString& justificativa) {
  const QString k = chave.trimmed();
  // Shares the event builder with the NF-e, so the same key, length and sequence rules apply. The
  // request goes to the state's own service, as this method consults no operation mode.
  const QString evento = eventoCancelamento(k, protocolo, sequencia, fuso, dataHora, justificativa, ambiente_, CNPJ);
  const QByteArray assinado = AssinarXml(evento.toUtf8(), QStringLiteral("infEvento"), Certificado());
  const QString retorno =
      Chamar(UF.trimmed().toUpper(), QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"), assinado);
  // The same two codes and the same file suffix as for an NF-e are used; the key in the name keeps
  // the two apart.
  guardarProcEvento(assinado, retorno, DiretorioXmlDestinatario(), k + QStringLiteral("-caneve.xml"), {"135", "155"});
  return retorno;
}

QString TComponenteNFCe::StatusDoServico() {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QByteArray xml = QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><cUF>%3</cUF><xServ>STATUS</xServ></consStatServ>")
                             .arg(QString::fromLatin1(nfe::kNamespace), amb, CodigoUF())
                             .toUtf8();
  // Addressed by UF directly, while the numeric code in the message comes from the same UF through
  // CodigoUF.
  return Chamar(UF.trimmed().toUpper(), QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"), xml);
}

// Printing and PDF export lay the coupon out through the same MontarDanfce call, so a change of
// layout reaches both. The unnamed parameters are ignored.
void TComponenteNFCe::ImprimirDanfce(const QString&, const QString& xml, const QString&, const QString& impressora) {
  ImprimirDocumento(MontarDanfce(xml.toUtf8(), DanfceSettings.LogotipoEmitente), impressora, QStringLiteral("DANFCE"));
}

void TComponenteNFCe::ExportarDanfce(const QString&, const QString& xml, const QString&, int, const QString& caminhoPdf) {
  GravarDocumentoPdf(MontarDanfce(xml.toUtf8(), DanfceSettings.LogotipoEmitente), caminhoPdf, QStringLiteral("DANFCE"));
}

// The transport document follows the same pattern: the page is built from the XML alone, then sent
// to the printer here or written to caminhoPdf by the export below.
void TComponenteCTe::ImprimirDACTE(const QString& xml, const QString&, const QString& impressora) {
  ImprimirDocumento(MontarDacte(xml.toUtf8(), DacteSettings.LogotipoEmitente), impressora, QStringLiteral("DACTE"));
}

void TComponenteCTe::ExportarDACTEParaPDF(const QString& xml, const QString&, const QString& caminhoPdf, int) {
  GravarDocumentoPdf(MontarDacte(xml.toUtf8(), DacteSettings.LogotipoEmitente), caminhoPdf, QStringLiteral("DACTE"));
}

// The XML given here is what gets drawn, so pass the version with the protocol if the printout is
// to show it.
void TComponenteMDFe::ImprimirMDFe(const QString& xml, const QString&, const QString& impressora) {
  ImprimirDocumento(MontarDamdfe(xml.toUtf8(), DAMDFESettings.LogotipoEmitente), impressora, QStringLiteral("DAMDFE"));
}

void TComponenteMDFe::ExportarMDFe(const QString& xml, const QString&, const QString& caminhoPdf, int) {
  GravarDocumentoPdf(MontarDamdfe(xml.toUtf8(), DAMDFESettings.LogotipoEmitente), caminhoPdf, QStringLiteral("DAMDFE"));
}

}  // namespace vendor
