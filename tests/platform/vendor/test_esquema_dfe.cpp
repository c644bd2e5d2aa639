// The authority's CT-e 4.00 and MDF-e 3.00 schemas against what the converters, the signature
// and the events make: the golden texts pass document and modal signed; broken documents are
// refused by the component before any request and by the fake authority when posted around it;
// every event the components send passes its envelope and its detail.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/CTeXml.h"
#include "platform/vendor/Certificado.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Esquema.h"
#include "platform/vendor/MDFeXml.h"

namespace {

const QString kSenha = QStringLiteral("Segredo#DFe-Esquema");

QString lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}
QString fonte(const QString& relativo) { return QDir(QStringLiteral(TAVRO_SOURCE_ROOT)).filePath(relativo); }

QString cteExemplo() { return lerArquivo(fonte(QStringLiteral("tests/platform/vendor/cte/exemplo_cte_4.00.tx2"))); }
QString mdfeExemplo() { return lerArquivo(fonte(QStringLiteral("tests/platform/vendor/mdfe/exemplo_mdfe_3.00.tx2"))); }

QString cnpjDe(const QString& tx2) {
  const auto m = QRegularExpression(QStringLiteral("(?im)^CNPJ_\\w*=(\\d{14})")).match(tx2);
  return m.hasMatch() ? m.captured(1) : QStringLiteral("69260154000119");
}

// One authority per issuer: the examples' CT-e and MDF-e are of different companies.
const fakesefaz::Pki& pkiDe(const QString& cnpj) {
  static QTemporaryDir dir;
  static std::map<QString, fakesefaz::Pki> pkis;
  auto it = pkis.find(cnpj);
  if (it == pkis.end()) it = pkis.emplace(cnpj, fakesefaz::GerarPki(QDir(dir.path()).filePath(cnpj), cnpj, kSenha)).first;
  return it->second;
}

QString mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

QString valor(const QString& xml, const char* caminho) {
  pugi::xml_document d;
  const QByteArray b = xml.toUtf8();
  d.load_buffer(b.constData(), size_t(b.size()));
  return QString::fromUtf8(d.document_element().first_element_by_path(caminho).text().get());
}

std::string falhas(const QByteArray& xml, const char* xsd) {
  std::string out;
  for (const auto& f : vendor::esquema::Verificar(xml, QString::fromLatin1(xsd)))
    out += (f.caminho + QStringLiteral(": ") + f.mensagem).toStdString() + "\n";
  return out;
}

QByteArray gzip(const QByteArray& dados) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&z, uLong(dados.size()))) + 32, Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = uInt(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.truncate(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

// The two components of one issuer configured against one fake authority.
struct Cenario {
  QTemporaryDir dir;
  const fakesefaz::Pki& pki;
  fakesefaz::Autoridade sefaz{pki};
  vendor::TComponenteCTe cte;
  vendor::TComponenteMDFe mdfe;
  explicit Cenario(const QString& cnpj) : pki(pkiDe(cnpj)) {
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("config.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(sefaz.Configuracao(QDir(dir.path()).filePath(QStringLiteral("envio")), QDir(dir.path()).filePath(QStringLiteral("xml")))
                .toUtf8());
    f.close();
    for (vendor::TComponenteDFe* c : {static_cast<vendor::TComponenteDFe*>(&cte), static_cast<vendor::TComponenteDFe*>(&mdfe)}) {
      c->LoadConfig(ini);
      c->CNPJ = pki.cnpj;
      c->UF = QStringLiteral("SP");
      c->CaminhoCertificado = pki.a1;
      c->SetSenhaCertificado(kSenha);
    }
  }
  int chamadas(const std::string& servico) const {
    int n = 0;
    for (const auto& c : sefaz.Chamadas()) n += c.servico == servico;
    return n;
  }
  // What the component would never send, posted to the authority with the company's certificate.
  QString posta(const std::string& servico, const std::string& metodo, bool mdfe, const QByteArray& conteudo) {
    net::HttpClient http;
    http.setCaFile(pki.ca.toStdString());
    vendor::Senha s(kSenha);
    auto cert = vendor::CertificadoA1::Carregar(pki.a1, s);
    http.setClientCertificate(cert->Certificado(), cert->Chave());
    const std::string wsdl = std::string("http://www.portalfiscal.inf.br/") + (mdfe ? "mdfe" : "cte") + "/wsdl/" + servico;
    const std::string dados = mdfe ? "mdfeDadosMsg" : "cteDadosMsg";
    return QString::fromStdString(net::postSoap12(http, sefaz.Url(servico), wsdl + "/" + metodo,
                                                  "<" + dados + " xmlns=\"" + wsdl + "\">" + conteudo.toStdString() + "</" +
                                                      dados + ">"));
  }
};

// A value of the reply inside the operation's result element.
QString resposta(const QString& resultado, const char* caminho) {
  pugi::xml_document d;
  const QByteArray b = resultado.toUtf8();
  d.load_buffer(b.constData(), size_t(b.size()));
  return QString::fromUtf8(d.document_element().first_child().first_element_by_path(caminho).text().get());
}

}  // namespace

TEST(EsquemaDFe, BothPackagesAreEmbeddedUnchangedAndEveryRootSchemaParses) {
  for (const char* pacote : {"cte", "mdfe"}) {
    SCOPED_TRACE(pacote);
    const QStringList arquivos = vendor::esquema::Arquivos(QLatin1String(pacote));
    const QDir pasta(fonte(QStringLiteral("platform/vendor/schemas/") + QLatin1String(pacote)));
    const QStringList noDisco = pasta.entryList({QStringLiteral("*.xsd")}, QDir::Files);
    EXPECT_EQ(arquivos.size(), noDisco.size());
    for (const QString& nome : noDisco) {
      SCOPED_TRACE(nome.toStdString());
      QFile f(pasta.filePath(nome));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(vendor::esquema::Texto(nome, QLatin1String(pacote)), f.readAll().replace("\r\n", "\n")) << "embedded unchanged";
      // Each file parses as a root from the embedded set alone: a document of another root
      // element gives faults, not an exception. The package's reply to the query of manifests
      // not closed, layout 1.00, includes a file the package does not carry; nothing here reads it.
      if (nome == u"retConsMDFeNaoEnc_v1.00.xsd") continue;
      const QString erro = mensagem([&] { EXPECT_FALSE(vendor::esquema::Verificar("<outro/>", nome).empty()); });
      EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    }
  }
  // The packages share file names that are not the same text: each keeps its own.
  EXPECT_NE(vendor::esquema::Texto(QStringLiteral("DFeTiposBasicos_v1.00.xsd"), QStringLiteral("cte")),
            vendor::esquema::Texto(QStringLiteral("DFeTiposBasicos_v1.00.xsd"), QStringLiteral("nfe")));
}

// Every golden CT-e and MDF-e text of the components' manager and of this folder, converted and
// signed as the components do: valid against the document's schema and its modal's.
TEST(EsquemaDFe, GoldenTextsConvertSignAndPassDocumentAndModal) {
  Cenario s(QStringLiteral("69260154000119"));
  struct Caso {
    const char* arquivo;
    bool mdfe;
  };
  const Caso casos[] = {{"tests/module/edoc_components/golden/cte_nativo_4.00.tx2", false},
                        {"tests/platform/vendor/cte/exemplo_cte_4.00.tx2", false},
                        {"tests/module/edoc_components/golden/mdfe_nativo_contratante.tx2", true},
                        {"tests/module/edoc_components/golden/mdfe_nativo_lista.tx2", true},
                        {"tests/module/edoc_components/golden/mdfe_nativo_mil.tx2", true},
                        {"tests/module/edoc_components/golden/mdfe_nativo_vales.tx2", true},
                        {"tests/platform/vendor/mdfe/exemplo_mdfe_3.00.tx2", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    const QString tx2 = lerArquivo(fonte(QLatin1String(c.arquivo)));
    ASSERT_FALSE(tx2.isEmpty());
    QByteArray assinado;
    QString lote;
    try {
      if (c.mdfe) {
        const auto m = vendor::mdfe::ConverterTx2(tx2, {}, QStringLiteral("https://q/mdfe"));
        lote = m.idLote;
        assinado = s.mdfe.AssinarMDFe(QString::fromUtf8(m.xml)).toUtf8();
      } else {
        assinado = s.cte.AssinarCT(QString::fromUtf8(vendor::cte::ConverterTx2(tx2, {}, QStringLiteral("https://q/cte")).xml)).toUtf8();
      }
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message().toStdString();
      continue;
    }
    EXPECT_EQ(falhas(assinado, c.mdfe ? "mdfe_v3.00.xsd" : "cte_v4.00.xsd"), "");
    EXPECT_TRUE(assinado.contains("<rodo")) << "the road modal is there to be checked";
    // The manifest in the lot of its text's number, its modal checked there too.
    if (c.mdfe)
      EXPECT_EQ(falhas(QByteArray("<enviMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><idLote>") +
                           lote.toUtf8() + "</idLote>" + assinado + "</enviMDFe>",
                       "enviMDFe_v3.00.xsd"),
                "");
  }
}

namespace {

QByteArray trocar(QByteArray xml, const char* de, const char* para) {
  EXPECT_TRUE(xml.contains(de)) << de;
  return xml.replace(de, para);
}

QByteArray semGrupo(QByteArray xml, const char* grupo) {
  const QByteArray abre = QByteArray("<") + grupo + ">", fecha = QByteArray("</") + grupo + ">";
  const qsizetype de = xml.indexOf(abre), ate = xml.indexOf(fecha);
  EXPECT_GE(de, 0) << grupo;
  if (de >= 0 && ate > de) xml.remove(de, ate + fecha.size() - de);
  return xml;
}

}  // namespace

// Broken documents, signed as the components sign: the component refuses each before any
// request, naming the document, the element and the validator's reason; posted around it, the
// authority answers 215 with the validator's text.
TEST(EsquemaDFe, BrokenDocumentsAreRefusedByTheComponentAndByTheAuthority) {
  const QString vales = lerArquivo(fonte(QStringLiteral("tests/module/edoc_components/golden/mdfe_nativo_vales.tx2")));
  struct Caso {
    const char* nome;
    bool mdfe;
    QString tx2;
    std::function<QByteArray(const QByteArray&)> quebrar;
    const char* elemento;
  };
  const std::vector<Caso> casos = {
      {"CT-e with two kinds of documents", false, cteExemplo(),
       [](const QByteArray& x) {
         return trocar(x, "</infNFe>",
                       "</infNFe><infOutros><tpDoc>99</tpDoc><descOutros>Outros</descOutros><nDoc>9901</nDoc>"
                       "<dEmi>2026-01-14</dEmi><vDocFisc>1000.00</vDocFisc></infOutros>");
       },
       "/CTe/infCte/infCTeNorm/infDoc/infOutros"},
      {"CT-e with a letter in the modal's RNTRC", false, cteExemplo(),
       [](const QByteArray& x) { return trocar(x, "<RNTRC>12345678</RNTRC>", "<RNTRC>1234567A</RNTRC>"); },
       "/CTe/infCte/infCTeNorm/infModal/rodo/RNTRC"},
      {"CT-e without its cargo", false, cteExemplo(), [](const QByteArray& x) { return semGrupo(x, "infCarga"); },
       "/CTe/infCte/infCTeNorm/infDoc"},
      {"MDF-e with a letter in a toll voucher's purchase number", true, vales,
       [](const QByteArray& x) { return trocar(x, "<nCompra>740301</nCompra>", "<nCompra>VP-7403-1</nCompra>"); },
       "/MDFe/infMDFe/infModal/rodo/infANTT/valePed/disp[1]/nCompra"},
      {"MDF-e without its loading city", true, mdfeExemplo(),
       [](const QByteArray& x) { return semGrupo(x, "infMunCarrega"); }, "/MDFe/infMDFe/ide"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Cenario s(cnpjDe(c.tx2));
    QByteArray xml, assinado;
    QString chave;
    if (c.mdfe) {
      const auto m = vendor::mdfe::ConverterTx2(c.tx2, {}, QStringLiteral("https://q/mdfe"));
      chave = m.chave;
      assinado = s.mdfe.AssinarMDFe(QString::fromUtf8(c.quebrar(m.xml))).toUtf8();
    } else {
      const auto t = vendor::cte::ConverterTx2(c.tx2, {}, QStringLiteral("https://q/cte"));
      chave = t.chave;
      assinado = s.cte.AssinarCT(QString::fromUtf8(c.quebrar(t.xml))).toUtf8();
    }
    const std::string servico = c.mdfe ? "MDFeRecepcaoSinc" : "CTeRecepcaoSincV4";
    QString recusa;
    try {
      if (c.mdfe) s.mdfe.EnviarMDFeSincrono(QString::fromUtf8(assinado));
      else s.cte.EnviarCTSincrono(QString::fromUtf8(assinado));
      ADD_FAILURE() << "sent";
    } catch (const vendor::ENadaEnviado& e) {
      recusa = e.Message();
    }
    EXPECT_TRUE(recusa.startsWith((c.mdfe ? QStringLiteral("MDF-e ") : QStringLiteral("CT-e ")) + chave +
                                  QStringLiteral(" recusado pelo esquema ") +
                                  (c.mdfe ? QStringLiteral("mdfe_v3.00.xsd") : QStringLiteral("cte_v4.00.xsd")) +
                                  QStringLiteral(" da SEFAZ, elemento ") + QLatin1String(c.elemento) + QStringLiteral(": ")))
        << recusa.toStdString();
    EXPECT_TRUE(recusa.endsWith(QStringLiteral("Nada foi enviado."))) << recusa.toStdString();
    EXPECT_EQ(s.chamadas(servico), 0);

    const QString r = s.posta(servico, c.mdfe ? "mdfeRecepcao" : "cteRecepcao", c.mdfe, gzip(assinado).toBase64());
    EXPECT_EQ(resposta(r, "cStat"), "215") << r.toStdString();
    EXPECT_TRUE(resposta(r, "xMotivo").startsWith(QStringLiteral("Rejeicao: Falha no schema XML ["))) << r.toStdString();
    const auto chamadas = s.sefaz.Chamadas();
    ASSERT_FALSE(chamadas.empty());
    EXPECT_EQ(chamadas.back().resposta, "215");
    EXPECT_FALSE(chamadas.back().esquema.empty());
    EXPECT_NE(resposta(r, "xMotivo").toStdString().find(chamadas.back().esquema), std::string::npos) << r.toStdString();
  }
}

// The events the components send, against the authority: each passes its envelope and its
// detail there, and the component's own validator takes the same bodies; a detail broken after
// signing is refused by both.
TEST(EsquemaDFe, EveryEventTheComponentsSendPassesItsEnvelopeAndItsDetail) {
  // Every call passed the authority's schema step, an event's detail checked after its envelope.
  auto verificados = [](const Cenario& s) {
    for (const auto& c : s.sefaz.Chamadas()) {
      EXPECT_TRUE(c.esquema.empty()) << c.servico << ": " << c.esquema;
      EXPECT_FALSE(c.esquemas.empty()) << c.servico;
      static const QRegularExpression evento(QStringLiteral("^evento(CTe_v4|MDFe_v3)\\.00\\.xsd ev[A-Za-z]+_v[0-9.]+\\.xsd$"));
      if (c.servico.find("Evento") != std::string::npos)
        EXPECT_TRUE(QString::fromStdString(c.esquemas).contains(evento)) << c.esquemas;
    }
  };
  auto ultimo = [](const Cenario& s, const std::string& servico) {
    fakesefaz::Chamada u;
    for (const auto& c : s.sefaz.Chamadas())
      if (c.servico == servico) u = c;
    return u;
  };
  {
    Cenario s(cnpjDe(cteExemplo()));
    const QString r = s.cte.EnviarCTSincrono(s.cte.AssinarCT(s.cte.GerarXMLporTX2(cteExemplo())));
    const QString chave = valor(r, "protCTe/infProt/chCTe"), protocolo = valor(r, "protCTe/infProt/nProt");
    ASSERT_EQ(protocolo.size(), 15) << r.toStdString();
    EXPECT_EQ(valor(s.cte.ConsultarCT(chave), "cStat"), "100");
    const QString ev = s.cte.CancelarCTEvento(chave, protocolo, QStringLiteral("1"), QStringLiteral("2026-01-15T10:00:00-03:00"),
                                              QStringLiteral("Cancelamento de teste do conhecimento"));
    EXPECT_EQ(valor(ev, "infEvento/cStat"), "135") << ev.toStdString();
    verificados(s);
    const QByteArray corpo = QByteArray::fromStdString(ultimo(s, "CTeRecepcaoEventoV4").corpo);
    EXPECT_EQ(falhas(corpo, "eventoCTe_v4.00.xsd"), "");
    const QByteArray quebrado = trocar(corpo, ("<nProt>" + protocolo + "</nProt>").toUtf8(), "<nProt>12345678901234X</nProt>");
    EXPECT_NE(falhas(quebrado, "eventoCTe_v4.00.xsd").find("/eventoCTe/infEvento/detEvento/evCancCTe/nProt: "), std::string::npos)
        << falhas(quebrado, "eventoCTe_v4.00.xsd");
    const QString volta = s.posta("CTeRecepcaoEventoV4", "cteRecepcaoEvento", false, quebrado);
    EXPECT_EQ(resposta(volta, "infEvento/cStat"), "215") << volta.toStdString();
  }
  {
    Cenario s(cnpjDe(mdfeExemplo()));
    const QString r = s.mdfe.EnviarMDFeSincrono(s.mdfe.AssinarMDFe(s.mdfe.ConverterTx2ParaXml(mdfeExemplo())));
    const QString chave = valor(r, "protMDFe/infProt/chMDFe"), protocolo = valor(r, "protMDFe/infProt/nProt");
    ASSERT_EQ(protocolo.size(), 15) << r.toStdString();
    const QString enc = s.mdfe.EncerrarMDFe(chave, protocolo, QStringLiteral("2026-01-15T11:00:00"), QStringLiteral("1"),
                                            QStringLiteral("2026-01-15"), QStringLiteral("35"), QStringLiteral("3543402"),
                                            QStringLiteral("-03:00"), QStringLiteral("1"));
    EXPECT_EQ(valor(enc, "infEvento/cStat"), "135") << enc.toStdString();
    const QByteArray encerramento = QByteArray::fromStdString(ultimo(s, "MDFeRecepcaoEvento").corpo);
    // A closed manifest cancels no more, but its cancellation is a valid message all the same.
    const QString canc = s.mdfe.CancelarMDFe(chave, protocolo, QStringLiteral("Cancelamento de teste do manifesto"),
                                             QStringLiteral("2026-01-15T12:00:00"), QStringLiteral("1"), QStringLiteral("-03:00"));
    EXPECT_EQ(valor(canc, "infEvento/cStat"), "609") << canc.toStdString();
    EXPECT_EQ(valor(s.mdfe.StatusDoServicoMDFe(), "cStat"), "107");
    verificados(s);
    EXPECT_EQ(falhas(encerramento, "eventoMDFe_v3.00.xsd"), "");
    EXPECT_EQ(falhas(QByteArray::fromStdString(ultimo(s, "MDFeRecepcaoEvento").corpo), "eventoMDFe_v3.00.xsd"), "");
    const QByteArray quebrado = trocar(encerramento, "<cMun>3543402</cMun>", "<cMun>354340</cMun>");
    EXPECT_NE(falhas(quebrado, "eventoMDFe_v3.00.xsd").find("/eventoMDFe/infEvento/detEvento/evEncMDFe/cMun: "),
              std::string::npos)
        << falhas(quebrado, "eventoMDFe_v3.00.xsd");
    const QString volta = s.posta("MDFeRecepcaoEvento", "mdfeRecepcaoEvento", true, quebrado);
    EXPECT_EQ(resposta(volta, "infEvento/cStat"), "215") << volta.toStdString();
  }
}

// A CT-e in EPEC: only its prior event (110113) leaves, to the state's contingency authoriser, and
// is answered as an EPEC; the CT-e itself is authorised later, and only after its EPEC.
TEST(EsquemaDFe, AnEpecCTeSendsItsPriorEventAndIsAuthorisedOnlyAfterIt) {
  const auto emitido = [](Cenario& s, const QString& xJust) {
    s.cte.ModoOperacao = vendor::TModoOperacaoCTe::moEPEC;
    QString xml = s.cte.GerarXMLporTX2(fakesefaz::CTeEmEpec(cteExemplo()));
    if (!xJust.isEmpty())
      xml.replace(QStringLiteral("</ide>"), QStringLiteral("<dhCont>2026-01-15T06:50:00-03:00</dhCont><xJust>") + xJust +
                                                QStringLiteral("</xJust></ide>"));
    return s.cte.AssinarCT(xml);
  };
  const auto servicos = [](const Cenario& s) {
    std::string r;
    for (const auto& c : s.sefaz.Chamadas())
      if (c.servico != "CTeStatusServicoV4") r += (r.empty() ? "" : " ") + c.servico + (c.autorizador.empty() ? "" : "@" + c.autorizador) + ":" + c.resposta;
    return r;
  };
  {
    Cenario s(cnpjDe(cteExemplo()));
    const QString assinado = emitido(s, QStringLiteral("Falha de comunicação com a SEFAZ"));
    const QString chave = QRegularExpression(QStringLiteral("Id=\"CTe(\\d{44})\"")).match(assinado).captured(1);
    ASSERT_EQ(chave.mid(34, 1), "4");
    const QString r = s.cte.EnviarCTSincrono(assinado);
    // What the sender reads: 124, "EPEC recebido", with the event's protocol under the CT-e's key.
    EXPECT_EQ(valor(r, "cStat"), "124") << r.toStdString();
    EXPECT_EQ(valor(r, "xMotivo"), "124 - EPEC recebido pela SVC-SP: Evento registrado, mas nao vinculado a CT-e");
    EXPECT_EQ(valor(r, "protCTe/infProt/chCTe"), chave);
    EXPECT_EQ(valor(r, "protCTe/infProt/nProt").size(), 15);
    EXPECT_EQ(servicos(s), "CTeRecepcaoEventoV4@SVCSP:136");
    const fakesefaz::Chamada epec = s.sefaz.Chamadas().back();
    EXPECT_EQ(epec.esquemas, "eventoCTe_v4.00.xsd evEPECCTe_v4.00.xsd");
    const std::string dhEmi = QRegularExpression(QStringLiteral("<dhEmi>[^<]+</dhEmi>")).match(assinado).captured(0).toStdString();
    for (const std::string campo : {std::string("<tpEvento>110113</tpEvento>"), std::string("<xJust>Falha de comunicação com a SEFAZ</xJust>"),
                                    std::string("<vTPrest>4500.00</vTPrest>"), std::string("<toma4><toma>0</toma><UF>MS</UF>"),
                                    std::string("<tpCTe>0</tpCTe>"), dhEmi})
      EXPECT_NE(epec.corpo.find(campo), std::string::npos) << campo << "\n" << epec.corpo;
    // No cteProc: the CT-e is not authorised; it waits to be sent when the authoriser is back.
    EXPECT_FALSE(QFile::exists(QDir(s.cte.DiretorioXmlTomadorServico()).filePath(chave + QStringLiteral("-cte.xml"))));
    EXPECT_EQ(valor(s.cte.ConsultarCT(chave), "cStat"), "217");
    // The same EPEC again is a duplicate event; the CT-e then goes to the state's authorisation.
    EXPECT_EQ(valor(s.cte.EnviarCTSincrono(assinado), "cStat"), "573");
    s.cte.ModoOperacao = vendor::TModoOperacaoCTe::moNormal;
    EXPECT_EQ(valor(s.cte.EnviarCTSincrono(assinado), "protCTe/infProt/cStat"), "100");
    EXPECT_EQ(valor(s.cte.ConsultarCT(chave), "cStat"), "100");
  }
  {
    // An EPEC CT-e sent as a normal one, with no EPEC before it, is refused; one without the
    // contingency's justification leaves nothing.
    Cenario s(cnpjDe(cteExemplo()));
    const QString assinado = emitido(s, QStringLiteral("Falha de comunicação com a SEFAZ"));
    s.cte.ModoOperacao = vendor::TModoOperacaoCTe::moNormal;
    const QString r = s.cte.EnviarCTSincrono(assinado);
    EXPECT_EQ(valor(r, "cStat"), "641") << r.toStdString();
    const QString semJust = mensagem([&] { s.cte.EnviarCTSincrono(emitido(s, {})); });
    EXPECT_TRUE(semJust.contains(QStringLiteral("a justificativa da contingência EPEC deve ter de 15 a 256 caracteres"))) << semJust.toStdString();
    EXPECT_EQ(servicos(s), "CTeRecepcaoSincV4@SP:641");
  }
}
