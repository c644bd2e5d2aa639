/*
 * Fetches one server-made file with a single GET: the address is vetted before any request goes
 * out, the whole body is held in memory, and only then is the destination touched.
 */
#include "module/edoc_control/U_eDocArquivo.h"

#include <QSaveFile>
#include <QUrl>

#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"

namespace edoc {

void BaixarArquivo(const QString& endereco, const QString& destino) {
  const QUrl url(endereco.trimmed());
  const QString esquema = url.scheme().toLower();
  // The address comes from the server's answer: nothing but the web, and never a local file.
  if (!url.isValid() || url.host().isEmpty() || (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
    throw Exception(QStringLiteral("Endereço de arquivo não permitido: ") +
                    QString::fromStdString(net::enderecoParaMensagem(endereco.toStdString())));
  net::HttpClient http;
  // Fully encoded, so spaces and accented letters travel percent-encoded.
  const net::HttpResponse r = http.get(url.toString(QUrl::FullyEncoded).toStdString());
  if (r.status != 200)
    throw Exception(QStringLiteral("O arquivo não foi obtido do Manager eDoc (HTTP %1).").arg(r.status));
  // QSaveFile writes to a temporary file that commit() renames over the destination, so a failed
  // or short write leaves an earlier file there intact.
  QSaveFile arquivo(destino);
  if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(r.body.data(), qint64(r.body.size())) != qint64(r.body.size()) ||
      !arquivo.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + destino + QStringLiteral(": ") + arquivo.errorString());
}

}  // namespace edoc
