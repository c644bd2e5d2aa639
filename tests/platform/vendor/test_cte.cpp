// The CT-e component: its layout table against the transcription of the manual's annex, the
// conversion of a 4.00 TX2 and its refusals, and the component against the fake authority
// (status, synchronous send with its cteProc, duplicate, consultation, cancellation event,
// voiding turned off; the EPEC and its CT-e of emission type 4).
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "Regras.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/CTeXml.h"
#include "platform/vendor/Componentes.h"

namespace {

const QString kSenha = QStringLiteral("Segredo#CTe-2025");

const fakesefaz::Pki& pki() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), kSenha);
  return p;
}

QString lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}
QString fonte(const char* relativo) { return QDir(QStringLiteral(TAVRO_SOURCE_ROOT)).filePath(QString::fromLatin1(relativo)); }

// The TX2 the components manager wrote for the demo's 4.00 CT-e (number 7301 of company 2).
QString exemplo() { return lerArquivo(fonte("tests/platform/vendor/cte/exemplo_cte_4.00.tx2")); }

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

struct Cenario {
  QTemporaryDir dir;
  fakesefaz::Autoridade sefaz{pki()};
  vendor::TComponenteCTe cte;
  QString envio, destino;
  Cenario() {
    envio = QDir(dir.path()).filePath(QStringLiteral("envio"));
    destino = QDir(dir.path()).filePath(QStringLiteral("xml"));
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("cteConfig.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(sefaz.Configuracao(envio, destino).toUtf8());
    f.close();
    cte.LoadConfig(ini);
    cte.CNPJ = pki().cnpj;
    cte.UF = QStringLiteral("SP");
    cte.CaminhoCertificado = pki().a1;
    cte.SetSenhaCertificado(kSenha);
  }
};

}  // namespace

TEST(CTeLeiaute, TheComponentsTableIsTheTranscriptionOfTheAnnex) {
  const QString texto = lerArquivo(fonte("tests/platform/vendor/cte/leiaute_cte_v4.00.txt"));
  ASSERT_FALSE(texto.isEmpty());
  const vendor::cte::Leiaute anexo = vendor::cte::LerLeiaute(texto);
  const vendor::cte::Leiaute& tabela = vendor::cte::LeiauteCTe();
  ASSERT_EQ(anexo.size(), tabela.size());
  for (size_t i = 0; i < anexo.size(); ++i) {
    SCOPED_TRACE(anexo[i].caminho.toStdString());
    EXPECT_EQ(tabela[i].caminho, anexo[i].caminho);
    EXPECT_EQ(tabela[i].minimo, anexo[i].minimo);
    EXPECT_EQ(tabela[i].maximo, anexo[i].maximo);
    EXPECT_EQ(tabela[i].padrao, anexo[i].padrao);
  }
}

TEST(CTeXml, The40TextBecomesACTeOfTheLayoutWithItsQrCode) {
  const QString tx2 = exemplo();
  ASSERT_FALSE(tx2.isEmpty());
  const auto c = vendor::cte::ConverterTx2(tx2, QString(), QStringLiteral("https://homologacao.example/cte/qrCode"));
  EXPECT_EQ(c.chave.size(), 44);
  EXPECT_TRUE(vendor::cte::VerificarLeiaute(c.xml, vendor::cte::LeiauteCTe()).isEmpty())
      << vendor::cte::VerificarLeiaute(c.xml, vendor::cte::LeiauteCTe()).join('\n').toStdString();
  EXPECT_NO_THROW(vendor::cte::ValidarCTe(c.xml));
  const QString xml = QString::fromUtf8(c.xml);
  EXPECT_EQ(valor(xml, "infCte/ide/nCT"), "7301");
  EXPECT_EQ(valor(xml, "infCte/ide/tpEmis"), "1");
  EXPECT_TRUE(valor(xml, "infCTeSupl/qrCodCTe").contains(QStringLiteral("chCTe=") + c.chave));
  // The mode's own emission type goes through with the database's key; another one (the text's
  // type, or only its key's digit, not the mode's) is refused: the component never re-keys.
  EXPECT_EQ(vendor::cte::ConverterTx2(tx2, QStringLiteral("1"), QStringLiteral("https://q")).chave, c.chave);
  const QString recusa = QStringLiteral("CT-e 7301 com tipo de emissão 1 (chave %1) diferente do modo de transmissão (tipo 7): "
                                        "nada foi enviado.")
                             .arg(c.chave);
  EXPECT_EQ(mensagem([&] { vendor::cte::ConverterTx2(tx2, QStringLiteral("7"), QStringLiteral("https://q")); }), recusa);
  QString tipo7 = tx2;
  tipo7.replace(QStringLiteral("tpEmis_15=1"), QStringLiteral("tpEmis_15=7"));
  ASSERT_NE(tipo7, tx2);
  EXPECT_TRUE(mensagem([&] { vendor::cte::ConverterTx2(tipo7, QStringLiteral("7"), QStringLiteral("https://q")); })
                  .startsWith(QStringLiteral("CT-e 7301 com tipo de emissão 7 (chave ")));
}

TEST(CTeXml, RefusesAnotherVersionAndAFieldWithoutPlace) {
  const QString tx2 = exemplo();
  QString v3 = tx2;
  v3.replace(QStringLiteral("versao_2=4.00"), QStringLiteral("versao_2=3.00"));
  ASSERT_NE(v3, tx2);
  EXPECT_EQ(mensagem([&] { vendor::cte::ConverterTx2(v3, {}, QStringLiteral("https://q")); }),
            "CT-e na versão 3.00 do leiaute: a SEFAZ aceita somente a versão 4.00. Nada foi enviado.");
  QString campo = tx2;
  campo.replace(QStringLiteral("\r\nsalvarCTe"), QStringLiteral("\r\ncampoInexistente_99=1\r\nsalvarCTe"));
  ASSERT_NE(campo, tx2);
  EXPECT_TRUE(mensagem([&] { vendor::cte::ConverterTx2(campo, {}, QStringLiteral("https://q")); }).contains("campoInexistente_99"));
  // A value out of its pattern is named with its element.
  const auto c = vendor::cte::ConverterTx2(tx2, {}, QStringLiteral("https://q"));
  QByteArray errado = c.xml;
  errado.replace("<mod>57</mod>", "<mod>55</mod>");
  EXPECT_TRUE(mensagem([&] { vendor::cte::ValidarCTe(errado); }).contains("mod")) << mensagem([&] { vendor::cte::ValidarCTe(errado); }).toStdString();
}

TEST(ComponenteCTe, StatusSendDuplicateConsultationAndCancellationAgainstTheAuthority) {
  Cenario s;
  EXPECT_EQ(valor(s.cte.StatusDoServico(), "cStat"), "107");
  const QString assinado = s.cte.AssinarCT(s.cte.GerarXMLporTX2(exemplo()));
  EXPECT_TRUE(assinado.contains("<Signature"));
  EXPECT_LT(assinado.indexOf("<infCTeSupl>"), assinado.indexOf("<Signature")) << "the QR code comes before the signature";
  const QString chave = valor(assinado, "infCTeSupl/qrCodCTe").section(QStringLiteral("chCTe="), 1).left(44);
  const QString r = s.cte.EnviarCTSincrono(assinado);
  EXPECT_EQ(valor(r, "protCTe/infProt/cStat"), "100") << r.toStdString();
  const QString protocolo = valor(r, "protCTe/infProt/nProt");
  EXPECT_EQ(protocolo.size(), 15);
  const QString proc = lerArquivo(QDir(s.destino).filePath(chave + QStringLiteral("-cte.xml")));
  EXPECT_TRUE(proc.startsWith(QStringLiteral("<?xml")) || proc.startsWith(QStringLiteral("<cteProc")));
  EXPECT_TRUE(proc.contains("<cteProc")) << "authorised: cteProc kept for the taker";
  EXPECT_EQ(valor(proc, "protCTe/infProt/nProt"), protocolo);
  const auto chamadas = s.sefaz.Chamadas();
  ASSERT_FALSE(chamadas.empty());
  EXPECT_EQ(chamadas.back().servico, "CTeRecepcaoSincV4");
  EXPECT_TRUE(chamadas.back().esquema.empty()) << chamadas.back().esquema;
  // The same CT-e again: a duplicate.
  EXPECT_EQ(valor(s.cte.EnviarCTSincrono(assinado), "cStat"), "204");
  EXPECT_EQ(valor(s.cte.ConsultarCT(chave), "cStat"), "100");
  const QString ev = s.cte.CancelarCTEvento(chave, protocolo, QStringLiteral("1"), QStringLiteral("2025-01-15T10:00:00-03:00"),
                                            QStringLiteral("Cancelamento de teste do conhecimento"));
  EXPECT_EQ(valor(ev, "infEvento/cStat"), "135") << ev.toStdString();
  EXPECT_TRUE(QFile::exists(QDir(s.destino).filePath(chave + QStringLiteral("-caneve.xml"))));
  EXPECT_EQ(valor(s.cte.ConsultarCT(chave), "cStat"), "101");
  EXPECT_TRUE(mensagem([&] { s.cte.InutilizarCT("25", pki().cnpj, "1", "10", "12", "Numeracao nao utilizada"); })
                  .contains("Nota Técnica 2023.001"));
  // An unsigned CT-e does not leave.
  EXPECT_TRUE(mensagem([&] { s.cte.EnviarCTSincrono(s.cte.GerarXMLporTX2(exemplo())); }).contains("não assinado"));
}

// The CT-e of EPEC against the fake authority: its event goes to the contingency authoriser and
// is answered as an EPEC (124), once per key (573); the CT-e of emission type 4 is refused by the
// state's authoriser until its EPEC is known (641) and when its key carries another type (502),
// and authorised once both hold; an EPEC of an authorised key is refused (204).
TEST(ComponenteCTe, TheEpecIsAnsweredAsAnEpecAndItsCTeOfTypeFourOnlyAfterIt) {
  Cenario s;
  // The document's code when the reply carries one, else the message's.
  const auto codigo = [](const QString& r) {
    const QString c = valor(r, "protCTe/infProt/cStat");
    return c.isEmpty() ? valor(r, "cStat") : c;
  };
  // As the manager writes it for a row in EPEC: type 4 and its key, the contingency's instant
  // and reason.
  const QString contingencia =
      QStringLiteral("dhCont_602=2026-01-15T09:50:00-03:00\r\nxJust_603=SEFAZ fora do ar desde as nove\r\n");
  const QString tx2 = fakesefaz::CTeEmEpec(exemplo(), contingencia);
  ASSERT_TRUE(tx2.contains("xJust_603"));
  s.cte.ModoOperacao = vendor::TModoOperacaoCTe::moEPEC;
  const QString assinado = s.cte.AssinarCT(s.cte.GerarXMLporTX2(tx2));
  ASSERT_EQ(valor(assinado, "infCte/ide/tpEmis"), "4");
  const QString chave = valor(assinado, "infCTeSupl/qrCodCTe").section(QStringLiteral("chCTe="), 1).left(44);
  ASSERT_EQ(chave.mid(34, 1), "4");

  // The same CT-e, its key carrying the type the row holds (2).
  QString outraChave = chave.left(34) + QStringLiteral("2") + chave.mid(35, 8);
  outraChave += QString::number(fakesefaz::DigitoDaChave(outraChave.toStdString()));
  QString rechaveado = s.cte.GerarXMLporTX2(tx2).replace(chave, outraChave);
  rechaveado.replace(QStringLiteral("<cDV>%1</cDV>").arg(chave.right(1)), QStringLiteral("<cDV>%1</cDV>").arg(outraChave.right(1)));

  s.cte.ModoOperacao = vendor::TModoOperacaoCTe::moNormal;
  EXPECT_EQ(codigo(s.cte.EnviarCTSincrono(assinado)), "641") << "no EPEC yet";

  s.cte.ModoOperacao = vendor::TModoOperacaoCTe::moEPEC;
  const QString epec = s.cte.EnviarCTSincrono(assinado);
  EXPECT_EQ(codigo(epec), "124") << epec.toStdString();
  EXPECT_EQ(valor(epec, "protCTe/infProt/nProt").size(), 15);
  EXPECT_EQ(s.sefaz.Chamadas().back().servico, "CTeRecepcaoEventoV4");
  EXPECT_EQ(s.sefaz.Chamadas().back().autorizador, "SVCSP");
  EXPECT_EQ(codigo(s.cte.EnviarCTSincrono(assinado)), "573") << "one EPEC per key";

  s.cte.ModoOperacao = vendor::TModoOperacaoCTe::moNormal;
  EXPECT_EQ(codigo(s.cte.EnviarCTSincrono(s.cte.AssinarCT(rechaveado))), "502")
      << "a key of type 2 for a CT-e of type 4";
  const QString r = s.cte.EnviarCTSincrono(assinado);
  EXPECT_EQ(codigo(r), "100") << r.toStdString();
  EXPECT_EQ(valor(r, "protCTe/infProt/chCTe"), chave);
  EXPECT_EQ(s.sefaz.Chamadas().back().autorizador, "SP") << "the state's own authoriser";

  EXPECT_EQ(codigo(s.cte.EnviarCTSincrono(assinado)), "204");
  // A CT-e authorised in the normal mode has no EPEC to come.
  Cenario n;
  const QString normal = n.cte.AssinarCT(n.cte.GerarXMLporTX2(
      exemplo().replace(QStringLiteral("tpEmis_15=1\r\n"), QStringLiteral("tpEmis_15=1\r\n") + contingencia)));
  EXPECT_EQ(codigo(n.cte.EnviarCTSincrono(normal)), "100");
  n.cte.ModoOperacao = vendor::TModoOperacaoCTe::moEPEC;
  EXPECT_EQ(codigo(n.cte.EnviarCTSincrono(normal)), "204") << "an EPEC of an authorised key";
}

// Each state's CT-e goes to the authoriser that serves it: a CT-e, consultation or EPEC reaching
// another is refused as there (226; an EPEC at a normal authoriser, 491).
TEST(ComponenteCTe, AnotherStatesAuthoriserRefusesTheCTe) {
  const auto codigo = [](const QString& r) {
    const QString c = valor(r, "protCTe/infProt/cStat");
    return c.isEmpty() ? valor(r, "cStat") : c;
  };
  Cenario s;
  const QString assinado = s.cte.AssinarCT(s.cte.GerarXMLporTX2(exemplo()));
  const QString chave = valor(assinado, "infCTeSupl/qrCodCTe").section(QStringLiteral("chCTe="), 1).left(44);
  s.cte.UF = QStringLiteral("RJ");
  EXPECT_EQ(codigo(s.cte.EnviarCTSincrono(assinado)), "226") << "a CT-e of São Paulo at SVRS";
  EXPECT_EQ(s.sefaz.Chamadas().back().autorizador, "SVRS");
  s.cte.UF = QStringLiteral("SP");
  EXPECT_EQ(codigo(s.cte.EnviarCTSincrono(assinado)), "100");
  s.cte.UF = QStringLiteral("PE");
  EXPECT_EQ(valor(s.cte.ConsultarCT(chave), "cStat"), "226") << "a key of São Paulo at SVSP";
  EXPECT_EQ(s.sefaz.Chamadas().back().autorizador, "SVSP");

  // A configuration whose contingency address is the state's own: the EPEC lands there.
  Cenario e;
  const QString ini = QDir(e.dir.path()).filePath(QStringLiteral("cteConfig.ini"));
  QString texto = lerArquivo(ini);
  texto.replace(QRegularExpression(QStringLiteral("(SVCSP\\.2\\.CTeRecepcaoEventoV4=[^\\n]*autorizador=)SVCSP")), QStringLiteral("\\1SP"));
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(texto.toUtf8());
  f.close();
  e.cte.LoadConfig(ini);
  e.cte.ModoOperacao = vendor::TModoOperacaoCTe::moEPEC;
  // As the manager writes a row in EPEC: type 4 and its key.
  const QString tx2 = fakesefaz::CTeEmEpec(
      exemplo(), QStringLiteral("dhCont_602=2026-01-15T09:50:00-03:00\r\nxJust_603=SEFAZ fora do ar desde as nove\r\n"));
  EXPECT_EQ(codigo(e.cte.EnviarCTSincrono(e.cte.AssinarCT(e.cte.GerarXMLporTX2(tx2)))), "491");
  EXPECT_EQ(e.sefaz.Chamadas().back().autorizador, "SP");
}
