#pragma once
// What the document server makes of a posted CT-e or MDF-e text before the authority gets it:
// the XML of the layout table, signed with a test certificate of the issuer, then the
// authority's schema step (tools/fake-sefaz). Empty when the document passes. The scripted
// document server refuses a lot so; the tests check a text with it.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

#include "EsquemaFakeDFe.h"
#include "FakeSefaz.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/CTeXml.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/MDFeXml.h"

namespace esquematx2 {

inline const fakesefaz::Pki& Certificados() {
  static QTemporaryDir pasta;
  static const fakesefaz::Pki pki =
      fakesefaz::GerarPki(pasta.path(), QStringLiteral("11222333000181"), QStringLiteral("Teste#Esquema-2026"));
  return pki;
}

// The text as posted: a "Formato=tx2" line first, the MDF-e's lot envelope around its manifest.
inline QString SemFormato(QString tx2) {
  tx2.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (tx2.startsWith(QStringLiteral("Formato=tx2\n"))) tx2 = tx2.mid(12);
  // The e-mail line is the server's own directive, not part of the document.
  QStringList linhas = tx2.split(QLatin1Char('\n'));
  linhas.erase(std::remove_if(linhas.begin(), linhas.end(),
                              [](const QString& l) { return l.startsWith(QStringLiteral("emaildestinatario="), Qt::CaseInsensitive); }),
               linhas.end());
  tx2 = linhas.join(QLatin1Char('\n'));
  return tx2.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

template <class Componente, class Assinar>
std::string Verificar(Componente& c, const QByteArray& xml, Assinar assinar, const char* pacote) {
  c.CaminhoCertificado = Certificados().a1;
  c.SetSenhaCertificado(Certificados().senha);
  try {
    const QString assinado = (c.*assinar)(QString::fromUtf8(xml));
    return fakesefaz::FalhaDeEsquemaDFe(assinado.toStdString(), pacote);
  } catch (const Exception& e) {
    return e.Message().toStdString();
  }
}

inline std::string FalhaCTe(const QString& tx2) {
  try {
    const auto c = vendor::cte::ConverterTx2(SemFormato(tx2), QString(), QStringLiteral("https://homologacao.example/cte/qrCode"));
    vendor::TComponenteCTe cte;
    return Verificar(cte, c.xml, &vendor::TComponenteCTe::AssinarCT, "cte");
  } catch (const Exception& e) {
    return e.Message().toStdString();
  }
}

inline std::string FalhaMDFe(const QString& tx2) {
  try {
    const auto m = vendor::mdfe::ConverterTx2(SemFormato(tx2), QString(), QStringLiteral("https://homologacao.example/mdfe/qrCode"));
    vendor::TComponenteMDFe mdfe;
    return Verificar(mdfe, m.xml, &vendor::TComponenteMDFe::AssinarMDFe, "mdfe");
  } catch (const Exception& e) {
    return e.Message().toStdString();
  }
}

// A posted MDF-e lot, manifest by manifest (each from its "incluirenviMDFe"): the first failure,
// preceded by the manifest's key; empty when every one passes.
inline std::string FalhaLoteMDFe(const QString& lote) {
  QString texto = lote;
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (texto.startsWith(QStringLiteral("Formato=tx2\n"))) texto = texto.mid(12);
  QStringList manifestos;
  for (const QString& linha : texto.split(QLatin1Char('\n'))) {
    if (linha.compare(QStringLiteral("incluirenviMDFe"), Qt::CaseInsensitive) == 0 || manifestos.isEmpty()) manifestos << QString();
    manifestos.last() += linha + QLatin1Char('\n');
  }
  for (const QString& m : manifestos) {
    if (m.trimmed().isEmpty()) continue;
    const std::string falha = FalhaMDFe(m);
    if (falha.empty()) continue;
    const qsizetype i = m.indexOf(QStringLiteral("id_3=MDFe"));
    const QString chave = i < 0 ? QString() : m.mid(i + 9, 44);
    return "MDF-e " + chave.toStdString() + ": " + falha;
  }
  return {};
}

}  // namespace esquematx2
