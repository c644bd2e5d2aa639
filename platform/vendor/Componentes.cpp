#include "platform/vendor/Componentes.h"

#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <map>

#include "platform/files/IniFiles.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Danfe.h"
#include "platform/vendor/NFeXml.h"

namespace vendor {

namespace {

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
  s.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
  return s.replace(u'"', QLatin1String("&quot;"));
}

struct Escritor : pugi::xml_writer {
  QByteArray out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

QByteArray xmlDe(const pugi::xml_node& n) {
  Escritor w;
  n.print(w, "", pugi::format_raw);
  return w.out;
}

void gravarArquivo(const QString& caminho, const QByteArray& dados) {
  // Written aside and renamed: a reader never sees half a file.
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(caminho));
}

QString soDigitos(const QString& s) {
  QString out;
  for (QChar c : s)
    if (c.isDigit()) out += c;
  return out;
}

}  // namespace

QString CodigoUFDe(const QString& uf) {
  auto it = codigosUF().find(uf.trimmed().toUpper());
  return it == codigosUF().end() ? QString() : it->second;
}

struct TComponenteDFe::Interno {
  Senha senha;
  std::shared_ptr<CertificadoA1> cert;
  QString caminhoAberto;
  std::map<QString, QString> servidores;  // upper-case key -> address
};

TComponenteDFe::TComponenteDFe() : d_(std::make_unique<Interno>()) {}
TComponenteDFe::~TComponenteDFe() = default;

void TComponenteDFe::NaoInstalada() { throw Exception(QStringLiteral("Função ainda não instalada.")); }

void TComponenteDFe::EnviarEmailAnexos(const QStringList& anexos) {
  TEnvioEmail envio;
  envio.cadeiaCertificados = cadeia_;
  envio.tempoLimiteMs = tempoConexao_ + tempoResposta_;
  EnviarEmail(EmailSettings, anexos, envio);
}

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

void TComponenteDFe::SetSenhaCertificado(const QString& senha) {
  d_->senha.Definir(senha);
  d_->cert.reset();
}

void TComponenteDFe::LoadConfig(const QString& arquivo) {
  if (!QFileInfo(arquivo).isReadable())
    throw Exception(QStringLiteral("Arquivo de configuração %1 não pode ser lido.").arg(arquivo));
  const TIniFile ini(arquivo);
  const QString s = QStringLiteral("Componente");
  arquivo_ = arquivo;
  ambiente_ = ini.ReadInteger(s, QStringLiteral("Ambiente"), 2) == 1 ? TAmbienteDFe::akProducao : TAmbienteDFe::akHomologacao;
  dirDestinatario_ = ini.ReadString(s, QStringLiteral("DiretorioXmlDestinatario"), dirDestinatario_);
  dirTemplates_ = ini.ReadString(s, QStringLiteral("DiretorioTemplates"), dirTemplates_);
  dirEnvio_ = ini.ReadString(s, QStringLiteral("DiretorioEnvio"), dirEnvio_);
  cadeia_ = ini.ReadString(s, QStringLiteral("CadeiaCertificados"), cadeia_);
  tempoConexao_ = ini.ReadInteger(s, QStringLiteral("TempoConexao"), tempoConexao_);
  tempoResposta_ = ini.ReadInteger(s, QStringLiteral("TempoResposta"), tempoResposta_);
  modoConfigurado_ = ini.ReadString(s, QStringLiteral("ModoOperacao"), QStringLiteral("Normal"));
  ModoLido(modoConfigurado_);
  d_->servidores.clear();
  for (const QString& linha : ini.ReadSectionValues(QStringLiteral("Servidores"))) {
    const int igual = linha.indexOf(u'=');
    if (igual > 0) d_->servidores[linha.left(igual).trimmed().toUpper()] = linha.mid(igual + 1).trimmed();
  }
}

const CertificadoA1& TComponenteDFe::Certificado() {
  if (!d_->cert || d_->caminhoAberto != CaminhoCertificado) {
    d_->cert = CertificadoA1::Carregar(CaminhoCertificado, d_->senha);
    d_->caminhoAberto = CaminhoCertificado;
  }
  return *d_->cert;
}

TDateTime TComponenteDFe::VencimentoCertificado() { return Certificado().Vencimento(); }

QString TComponenteDFe::CodigoUF() const {
  const QString c = CodigoUFDe(UF);
  if (c.isEmpty()) throw Exception(QStringLiteral("UF do emitente \"%1\" desconhecida.").arg(UF));
  return c;
}

QString TComponenteDFe::Endereco(const QString& autorizador, const QString& servico) const {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  for (const QString& quem : {autorizador, QStringLiteral("*")}) {
    auto it = d_->servidores.find((quem + u'.' + amb + u'.' + servico).toUpper());
    if (it != d_->servidores.end() && !it->second.isEmpty()) return it->second;
  }
  throw Exception(QStringLiteral("Endereço do serviço %1 de %2 (ambiente %3) não configurado em %4.")
                      .arg(servico, autorizador, amb, arquivo_.isEmpty() ? QStringLiteral("a configuração") : arquivo_));
}

QString TComponenteDFe::Chamar(const QString& autorizador, const QString& servico, const QString& metodo,
                               const QByteArray& dados) {
  const CertificadoA1& cert = Certificado();
  cert.ExigirValido(Now());
  const std::string url = Endereco(autorizador, servico).toStdString();
  const std::string wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/" + servico.toStdString();
  net::HttpClient http;
  http.setConnectTimeout(std::chrono::milliseconds(tempoConexao_));
  http.setTimeout(std::chrono::milliseconds(tempoResposta_));
  if (!cadeia_.isEmpty()) http.setCaFile(cadeia_.toStdString());
  http.setClientCertificate(cert.Certificado(), cert.Chave());
  QByteArray corpo = dados;
  if (corpo.startsWith("<?xml")) corpo = corpo.mid(corpo.indexOf("?>") + 2);
  const std::string msg = "<nfeDadosMsg xmlns=\"" + wsdl + "\">" + corpo.toStdString() + "</nfeDadosMsg>";
  const std::string resultado = net::postSoap12(http, url, wsdl + "/" + metodo.toStdString(), msg);
  pugi::xml_document d;
  if (!d.load_buffer(resultado.data(), resultado.size()))
    throw Exception(QStringLiteral("Resposta do serviço %1 não é XML válido.").arg(servico));
  pugi::xml_node r = d.document_element();
  if (QByteArray(r.name()) == "nfeResultMsg") r = r.first_child();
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

void TComponenteNFe::ModoLido(const QString& modo) {
  const QString m = modo.trimmed().toUpper();
  ModoOperacao = m == u"SVCAN" ? TModoOperacaoNFe::moSVCAN
                 : m == u"SVCRS" ? TModoOperacaoNFe::moSVCRS
                 : m == u"EPEC"  ? TModoOperacaoNFe::moEPEC
                                 : TModoOperacaoNFe::moNormal;
}

QString TComponenteNFe::ConverterLoteParaXml(const QString& tx2, const QString&, const QString&, bool) {
  std::vector<QByteArray> nfes;
  for (const auto& n : nfe::ConverterTx2(tx2)) nfes.push_back(n.xml);
  return QString::fromUtf8(nfe::MontarLote(nfes, QStringLiteral("1"), false));
}

QString TComponenteNFe::AssinarNota(const QString& xml) {
  const CertificadoA1& cert = Certificado();
  cert.ExigirValido(Now());
  return QString::fromUtf8(AssinarXml(xml.toUtf8(), QStringLiteral("infNFe"), cert));
}

QString TComponenteNFe::EnviarNF(const QString& lote, const QString& xml, bool) { return EnviarLote(lote, xml, false); }
QString TComponenteNFe::EnviarNFSincrono(const QString& lote, const QString& xml, bool) {
  return EnviarLote(lote, xml, true);
}

QString TComponenteNFe::EnviarLote(const QString& lote, const QString& xmlAssinado, bool sincrono) {
  const QByteArray entrada = xmlAssinado.toUtf8();
  pugi::xml_document d;
  if (!d.load_buffer(entrada.constData(), size_t(entrada.size())))
    throw Exception(QStringLiteral("Lote de NF-e com XML mal formado: nada foi enviado."));
  pugi::xml_node raiz = d.document_element();
  std::vector<pugi::xml_node> nfes;
  if (QByteArray(raiz.name()) == "NFe") nfes.push_back(raiz);
  for (pugi::xml_node n = raiz.child("NFe"); n; n = n.next_sibling("NFe")) nfes.push_back(n);
  if (nfes.empty()) throw Exception(QStringLiteral("Lote sem NF-e: nada foi enviado."));
  if (nfes.size() > 50) throw Exception(QStringLiteral("Lote com mais de 50 NF-e: nada foi enviado."));
  if (sincrono && nfes.size() > 1)
    throw Exception(QStringLiteral("O envio síncrono aceita uma NF-e por lote: nada foi enviado."));
  // Every document checked before anything leaves: a refusal sends none of them.
  std::vector<QByteArray> xmls;
  std::vector<QString> chaves;
  for (const auto& n : nfes) {
    QByteArray x = xmlDe(n);
    if (!x.contains("xmlns=")) x.replace("<NFe>", QByteArray("<NFe xmlns=\"") + nfe::kNamespace + "\">");
    nfe::ValidarNFe(x);
    const QString chave = QString::fromUtf8(n.child("infNFe").attribute("Id").value()).mid(3);
    if (!n.child("Signature")) throw Exception(QStringLiteral("NF-e %1: documento não assinado; nada foi enviado.").arg(chave));
    VerificarAssinatura(x, QStringLiteral("infNFe"));
    xmls.push_back(x);
    chaves.push_back(chave);
  }
  const QString pasta = dirEnvio_.isEmpty() ? QDir::temp().filePath(QStringLiteral("nfe-envio")) : dirEnvio_;
  for (size_t i = 0; i < xmls.size(); ++i)
    gravarArquivo(QDir(pasta).filePath(chaves[i] + QStringLiteral("-nfe.xml")), xmls[i]);
  const QByteArray envio = nfe::MontarLote(xmls, lote.isEmpty() ? QStringLiteral("1") : lote, sincrono);
  const QString resposta =
      Chamar(Autorizador(), QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote"), envio);
  GuardarProtocolos(resposta);
  return resposta;
}

QString TComponenteNFe::ConsultarRecibo(const QString& recibo) {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QByteArray xml = QStringLiteral("<consReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><nRec>%3</nRec></consReciNFe>")
                             .arg(QString::fromLatin1(nfe::kNamespace), amb, escapar(recibo.trimmed()))
                             .toUtf8();
  const QString resposta =
      Chamar(Autorizador(), QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("nfeRetAutorizacaoLote"), xml);
  GuardarProtocolos(resposta);
  return resposta;
}

QString TComponenteNFe::ConsultarNF(const QString& chave) {
  const QString k = chave.trimmed();
  if (k.size() != 44 || soDigitos(k) != k) throw Exception(QStringLiteral("Chave de acesso inválida: %1").arg(k));
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QByteArray xml =
      QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><xServ>CONSULTAR</xServ><chNFe>%3</chNFe></consSitNFe>")
          .arg(QString::fromLatin1(nfe::kNamespace), amb, k)
          .toUtf8();
  const QString resposta =
      Chamar(Autorizador(), QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"), xml);
  GuardarProtocolos(resposta);
  return resposta;
}

QString TComponenteNFe::StatusDoServico() {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QByteArray xml = QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><cUF>%3</cUF><xServ>STATUS</xServ></consStatServ>")
                             .arg(QString::fromLatin1(nfe::kNamespace), amb, CodigoUF())
                             .toUtf8();
  return Chamar(Autorizador(), QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"), xml);
}

QString TComponenteNFe::CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& sequencia,
                                          const QString& fuso, const QString& dataHora, const QString& justificativa) {
  const QString k = chave.trimmed();
  if (k.size() != 44 || soDigitos(k) != k) throw Exception(QStringLiteral("Chave de acesso inválida: %1").arg(k));
  const QString just = justificativa.simplified();
  if (just.size() < 15 || just.size() > 255)
    throw Exception(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."));
  QString dh = dataHora.trimmed();
  if (!fuso.isEmpty() && !dh.endsWith(fuso)) dh += fuso;
  const int seq = sequencia.toInt() > 0 ? sequencia.toInt() : 1;
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QString id = QStringLiteral("ID110111") + k + QStringLiteral("%1").arg(seq, 2, 10, QLatin1Char('0'));
  const QString evento =
      QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\"><infEvento Id=\"%2\">"
                     "<cOrgao>%3</cOrgao><tpAmb>%4</tpAmb><CNPJ>%5</CNPJ><chNFe>%6</chNFe><dhEvento>%7</dhEvento>"
                     "<tpEvento>110111</tpEvento><nSeqEvento>%8</nSeqEvento><verEvento>1.00</verEvento>"
                     "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>%9</nProt><xJust>%10</xJust>"
                     "</detEvento></infEvento></evento></envEvento>")
          .arg(QString::fromLatin1(nfe::kNamespace), id, k.left(2), amb, soDigitos(CNPJ), k, escapar(dh))
          .arg(seq)
          .arg(escapar(protocolo.trimmed()), escapar(just));
  const CertificadoA1& cert = Certificado();
  const QByteArray assinado = AssinarXml(evento.toUtf8(), QStringLiteral("infEvento"), cert);
  return Chamar(Autorizador(), QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"), assinado);
}

QString TComponenteNFe::InutilizarNF(const QString& ano, const QString& cnpj, const QString& modelo, const QString& serie,
                                     const QString& numeroInicial, const QString& numeroFinal, const QString& justificativa) {
  const QString just = justificativa.simplified();
  if (just.size() < 15 || just.size() > 255)
    throw Exception(QStringLiteral("A justificativa da inutilização deve ter de 15 a 255 caracteres."));
  const QString a = QStringLiteral("%1").arg(ano.trimmed().toInt() % 100, 2, 10, QLatin1Char('0'));
  const QString c = soDigitos(cnpj);
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QString uf = CodigoUF();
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

QString TComponenteNFe::MontarEPEC(const QString& lote, const QString& xmlLote, const QString& dataHora, const QString& fuso) {
  const QByteArray entrada = xmlLote.toUtf8();
  pugi::xml_document d;
  if (!d.load_buffer(entrada.constData(), size_t(entrada.size())))
    throw Exception(QStringLiteral("Lote de NF-e com XML mal formado: EPEC não montado."));
  pugi::xml_node raiz = d.document_element();
  pugi::xml_node nfe = QByteArray(raiz.name()) == "NFe" ? raiz : raiz.child("NFe");
  if (!nfe) throw Exception(QStringLiteral("Lote sem NF-e: EPEC não montado."));
  const pugi::xml_node inf = nfe.child("infNFe");
  const QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(3);
  auto t = [&](const char* p) { return escapar(QString::fromUtf8(inf.first_element_by_path(p).text().get())); };
  QString dh = dataHora.trimmed();
  if (!fuso.isEmpty() && !dh.endsWith(fuso)) dh += fuso;
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  QString destDoc;
  for (const char* tag : {"CNPJ", "CPF", "idEstrangeiro"}) {
    const pugi::xml_node n = inf.child("dest").child(tag);
    if (n) destDoc = QStringLiteral("<%1>%2</%1>").arg(QString::fromLatin1(tag), escapar(QString::fromUtf8(n.text().get())));
  }
  const QString ie = t("dest/IE");
  const QString xml =
      QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>%2</idLote><evento versao=\"1.00\"><infEvento Id=\"ID110140%3"
                     "01\"><cOrgao>91</cOrgao><tpAmb>%4</tpAmb><CNPJ>%5</CNPJ><chNFe>%3</chNFe><dhEvento>%6</dhEvento>"
                     "<tpEvento>110140</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                     "<descEvento>EPEC</descEvento><cOrgaoAutor>%7</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>%8</verAplic>"
                     "<dhEmi>%9</dhEmi><tpNF>%10</tpNF><IE>%11</IE><dest><UF>%12</UF>%13%14<vNF>%15</vNF><vICMS>%16</vICMS>"
                     "<vST>%17</vST></dest></detEvento></infEvento></evento></envEvento>")
          .arg(QString::fromLatin1(nfe::kNamespace), lote.isEmpty() ? QStringLiteral("1") : escapar(lote), chave, amb,
               t("emit/CNPJ"), escapar(dh), chave.left(2), t("ide/verProc"), t("ide/dhEmi"))
          .arg(t("ide/tpNF"), t("emit/IE"), t("dest/enderDest/UF"), destDoc,
               ie.isEmpty() ? QString() : QStringLiteral("<IE>%1</IE>").arg(ie), t("total/ICMSTot/vNF"),
               t("total/ICMSTot/vICMS"), t("total/ICMSTot/vST"));
  return xml;
}

QString TComponenteNFe::AssinarEPEC(const QString& xmlEpec) {
  return QString::fromUtf8(AssinarXml(xmlEpec.toUtf8(), QStringLiteral("infEvento"), Certificado()));
}

QString TComponenteNFe::EnviarEPEC(const QString&, const QString& xmlEpecAssinado) {
  return Chamar(QStringLiteral("AN"), QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"),
                xmlEpecAssinado.toUtf8());
}

void TComponenteNFe::GuardarProtocolos(const QString& resposta) {
  const QByteArray r = resposta.toUtf8();
  pugi::xml_document d;
  if (!d.load_buffer(r.constData(), size_t(r.size()))) return;  // the caller's reader reports it
  const QString pasta = dirEnvio_.isEmpty() ? QDir::temp().filePath(QStringLiteral("nfe-envio")) : dirEnvio_;
  std::vector<pugi::xml_node> prots;
  for (pugi::xml_node p : d.document_element().children("protNFe")) prots.push_back(p);
  for (const pugi::xml_node& prot : prots) {
    const pugi::xml_node inf = prot.child("infProt");
    const QString cStat = QString::fromUtf8(inf.child("cStat").text().get());
    if (cStat != u"100" && cStat != u"150") continue;
    const QString chave = QString::fromUtf8(inf.child("chNFe").text().get());
    if (chave.size() != 44 || soDigitos(chave) != chave) continue;
    const QString pendente = QDir(pasta).filePath(chave + QStringLiteral("-nfe.xml"));
    QFile f(pendente);
    if (!f.open(QIODevice::ReadOnly)) continue;  // not sent from here
    QByteArray nfe = f.readAll();
    f.close();
    QByteArray protXml = xmlDe(prot);
    if (!protXml.contains("xmlns=")) protXml.replace("<protNFe", QByteArray("<protNFe xmlns=\"") + nfe::kNamespace + "\"");
    const QByteArray proc = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"") + nfe::kNamespace +
                            "\" versao=\"4.00\">" + nfe + protXml + "</nfeProc>";
    const QString destino = dirDestinatario_.isEmpty() ? pasta : dirDestinatario_;
    gravarArquivo(QDir(destino).filePath(chave + QStringLiteral("-nfe.xml")), proc);
    if (QDir(destino) != QDir(pasta)) QFile::remove(pendente);
  }
}

void TComponenteNFe::ExportarDanfe(const QString&, const QString& xml, const QString&, int, const QString& caminhoPdf, bool) {
  GravarDanfePdf(xml.toUtf8(), caminhoPdf, DanfeSettings.LogotipoEmitente);
}

void TComponenteNFe::ImprimirDanfe(const QString&, const QString& xml, const QString&, const QString& impressora) {
  ImprimirDanfeXml(xml.toUtf8(), impressora, DanfeSettings.LogotipoEmitente);
}

// ---- NFC-e: status and consultation only ----

QString TComponenteNFCe::ConsultarNF(const QString& chave) {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QByteArray xml =
      QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><xServ>CONSULTAR</xServ><chNFe>%3</chNFe></consSitNFe>")
          .arg(QString::fromLatin1(nfe::kNamespace), amb, escapar(chave.trimmed()))
          .toUtf8();
  return Chamar(UF.trimmed().toUpper(), QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"), xml);
}

QString TComponenteNFCe::StatusDoServico() {
  const QString amb = ambiente_ == TAmbienteDFe::akProducao ? QStringLiteral("1") : QStringLiteral("2");
  const QByteArray xml = QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><cUF>%3</cUF><xServ>STATUS</xServ></consStatServ>")
                             .arg(QString::fromLatin1(nfe::kNamespace), amb, CodigoUF())
                             .toUtf8();
  return Chamar(UF.trimmed().toUpper(), QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"), xml);
}

}  // namespace vendor
