/*
 * Turns the server's NFS-e text lines into data without touching any form. A consultation line is
 * reshaped into the twelve-field layout of the NF-e reader, read there, and then corrected for
 * NFS-e; the small scanners below pick a handle or an existing RPS out of a send answer line.
 */
#include "module/edoc_control/U_eDocNFSeLeitor.h"

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfse {

const QString kCampos = QStringLiteral(
    "nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nrps,serie,nprotcanc");

void lerLinhaNFSe(const QString& linha, const QString& delimitador, TRetornoManager& r) {
  QStringList c = CamposLinha(linha, delimitador);
  if (c.size() < 11 || delimitador.isEmpty())
    throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r"
                                   "Resposta incompleta do servidor: ") +
                    QString::number(delimitador.isEmpty() ? 0 : c.size()) + QStringLiteral(" campo(s) em vez de 11."));
  qint64 id = 0;
  if (!c[1].isEmpty()) {
    bool inteiro = false;
    id = c[1].trimmed().toLongLong(&inteiro);
    if (!inteiro)
      throw Exception(QStringLiteral("Atenção! O Manager eDoc devolveu um código de integração inválido: ") + c[1]);
  }
  // The state's text, "AUTORIZADA" as "Autorizada", stands for an empty motive.
  const QString palavraServidor = c[3].trimmed();
  const QString textoSituacao = palavraServidor.left(1).toUpper() + palavraServidor.mid(1).toLower();
  // The NF-e reader takes a status code in third place, which the NFS-e answer lacks.
  c.insert(2, QString());
  // Read into a local record, so a throw in the NF-e reader leaves `r` untouched; of the old `r`
  // only the XML is carried over.
  TRetornoManager n;
  n.XML = r.XML;
  // Eleven fields plus the blank one make the twelve the NF-e reader wants; fields beyond them are
  // cut off.
  envio::lerLinhaNFe(c.mid(0, 12).join(delimitador), delimitador, double(id), false, n);
  n.retorno_completo = linha;
  n.xmlDestinatario.clear();
  n.id_documento = double(id);
  // The word is kept in descricaoSituacao before it turns into a letter: REGISTRADA leaves that
  // text there and D in situacao.
  if (!n.situacao.isEmpty()) n.descricaoSituacao = n.situacao;
  const QString palavra = UpperCase(n.situacao);
  if (palavra == QLatin1String("REGISTRADA") || palavra == QLatin1String("PENDENTE")) n.situacao = QStringLiteral("D");
  if (n.descricaoRetorno.isEmpty()) n.descricaoRetorno = textoSituacao;
  r = std::move(n);
}

QString handleDaLinha(const QString& linha, const QString& delimitador) {
  if (delimitador.isEmpty()) return linha;
  const qsizetype i = linha.indexOf(delimitador);
  return i < 0 ? linha : linha.left(i);
}

namespace {
// `valor` is written only when both marks are found: with "rps(" on "rps(123)", a is 0, b is 7 and
// mid(4, 3) gives 123.
bool entreNFSeLeitor(const QString& texto, const QString& abre, QString& valor) {
  const qsizetype a = texto.indexOf(abre);
  if (a < 0) return false;
  const qsizetype b = texto.indexOf(u')', a + abre.size());
  if (b < 0) return false;
  valor = texto.mid(a + abre.size(), b - a - abre.size());
  return true;
}
}  // namespace

bool rpsExistente(const QString& linha, QString& numero, QString& serie) {
  if (!UpperCase(linha).contains(QStringLiteral("ESPDMANNFSEJAEXISTE"))) return false;
  numero.clear();
  serie.clear();
  entreNFSeLeitor(linha, QStringLiteral("rps("), numero);
  entreNFSeLeitor(linha, QStringLiteral("série("), serie);
  return true;
}

}  // namespace edoc::nfse
