/*
 * Turns a CT-e's id into the insurer's answer. AverbarCTe loads the settings and both XML texts
 * with CarregarDadosAverbacao, checks that the document for the operation is a CT-e or an event,
 * sends it through the ATM proxy and hands the reply to LerRetornoAverbacao. Nothing is written to
 * the database here; storing the result is left to the caller. A refusal by the insurer is a
 * normal return value, while a missing document, a missing address or an unreadable reply is
 * raised.
 */
#include "module/edoc_control/U_AverbacaoSeguro.h"

#include <pugixml.hpp>

#include "module/edoc_control/U_AverbacaoSeguroATM.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace {

// Only a to z change case, as the service's words are compared.
QString Maiusculas(const QString& t) {
  QString r = t;
  // The two cases of a letter lie 32 code points apart: 'a' is 97 and becomes 65, 'A'. Accented
  // letters and digits stay as they are.
  for (QChar& c : r)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return r;
}

// A missing parent or child gives an empty text instead of an error, so the reader can ask for
// optional elements without testing each one.
QString TextoAverbacaoSeguro(const pugi::xml_node& pai, const char* nome) {
  return pai ? QString::fromUtf8(pai.child(nome).text().get()) : QString();
}

}  // namespace

// When several insurance rows qualify, the one with the lowest ID_CTE_SEGURO is used. The NVL on
// the situation is needed because in Oracle a null compared with 'C' is not true, and rows never
// handled before would drop out.
TEnvioAverbacao CarregarDadosAverbacao(double pIdCTe) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT C.ARQUIVO_CTE, C.XML_CANCELAMENTO, S.UTILIZA_WEB_SERVICE, S.CODIGO_ATM, S.USUARIO_WEB_SERVICE,\n"
      "       S.SENHA_WEB_SERVICE\n"
      "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.CTE_SEGURO CS, TAVRO_FIS.SEGURADORA S\n"
      " WHERE CS.ID_CTE = C.ID_CTE\n"
      "   AND S.ID_SEGURADORA = CS.ID_SEGURADORA\n"
      "   AND C.ID_CTE = :ID_CTE\n"
      "   AND C.TIPO_CTE = 0\n"
      "   AND CS.RESPONSAVEL_SEGURO = 4\n"
      "   AND NVL(CS.SITUACAO_AVERBACAO, 'P') <> 'C'\n"
      " ORDER BY CS.ID_CTE_SEGURO"));
  q.ParamByName(QStringLiteral("ID_CTE")).SetValue(Variant(pIdCTe));
  q.Open();
  TEnvioAverbacao e;
  // The untouched record carries retorno -1, which AverbarCTe reports as a CT-e without an
  // insurer.
  if (q.IsEmpty()) return e;
  const auto campo = [&q](const char* nome) { return q.FieldByName(QString::fromLatin1(nome))->AsString(); };
  // Any value other than "1", an empty one included, means that the insurer has no web service.
  e.utilizaWebService = campo("UTILIZA_WEB_SERVICE") == QLatin1String("1");
  e.usuario = campo("USUARIO_WEB_SERVICE");
  e.senha = campo("SENHA_WEB_SERVICE");
  e.codAtm = campo("CODIGO_ATM");
  e.xmlCte = campo("ARQUIVO_CTE");
  e.xmlCteCancel = campo("XML_CANCELAMENTO");
  e.retorno = e.utilizaWebService ? 1 : 0;
  return e;
}

TXMLAverbacao LerRetornoAverbacao(const QString& retorno) {
  TXMLAverbacao r;
  r.XML = retorno;
  const QString m = Maiusculas(retorno);
  const char* tipo = "ERRO";
  // The tags are searched in the whole text, and AVERBADO wins over TESTE if both occur. What has
  // neither is treated as an error and read from the ERRO element.
  if (m.contains(QLatin1String("<AVERBADO>"))) {
    tipo = "AVERBADO";
    r.tipoRetorno = TTipoRetorno::trAverbado;
  } else if (m.contains(QLatin1String("<TESTE>"))) {
    tipo = "TESTE";
    r.tipoRetorno = TTipoRetorno::trTeste;
  } else {
    r.tipoRetorno = TTipoRetorno::trErroAverbacao;
  }
  pugi::xml_document d;
  const QByteArray b = retorno.toUtf8();
  // The text was just encoded as UTF-8, so the parser is told so explicitly; otherwise an
  // ISO-8859-1 declaration inside the reply could make it misread accented letters.
  if (!d.load_buffer(b.constData(), std::size_t(b.size()), pugi::parse_default, pugi::encoding_utf8) || !d.document_element())
    throw Exception(QStringLiteral("O retorno da averbação não é um XML válido."));
  const pugi::xml_node raiz = d.document_element();
  if (!raiz.child("AVERBADO") && !raiz.child("TESTE") && !raiz.child("ERRO"))
    throw Exception(QStringLiteral("O retorno da averbação não traz AVERBADO, TESTE nem ERRO."));
  const pugi::xml_node no = raiz.child(tipo);
  r.NumDoc = TextoAverbacaoSeguro(no, "NUMDOC");
  r.SerieDoc = TextoAverbacaoSeguro(no, "SERIEDOC");
  r.FilialDoc = TextoAverbacaoSeguro(no, "FILIALDOC");
  r.CNPJEmissor = TextoAverbacaoSeguro(no, "CNPJEMISSOR");
  // Registered and test replies keep the date, hour and number under PROTOCOLO. An error goes on
  // to ERRODETALHE instead and leaves those three fields empty, unless it is a "001" that has a
  // protocol.
  if (r.tipoRetorno != TTipoRetorno::trErroAverbacao) {
    const pugi::xml_node p = no.child("PROTOCOLO");
    r.DataAverbacao = TextoAverbacaoSeguro(p, "DATA");
    r.HoraAverbacao = TextoAverbacaoSeguro(p, "HORA");
    r.ProtocoloAverbacao = TextoAverbacaoSeguro(p, "PROTOCOLONUMERO");
    return r;
  }
  const pugi::xml_node det = no.child("ERRODETALHE");
  r.CodigoErro = TextoAverbacaoSeguro(det, "CODIGO");
  r.ValorEnviado = TextoAverbacaoSeguro(det, "VALORENVIADO");
  r.ValorEsperado = TextoAverbacaoSeguro(det, "VALORESPERADO");
  r.Limite = TextoAverbacaoSeguro(det, "LIMITE");
  r.DescCompletaErro = TextoAverbacaoSeguro(det, "DESCCOMPLETA");
  // "Already registered": the document stands registered with that protocol. Without one it
  // stays an error, which the manager logs and does not store.
  if (r.CodigoErro == QLatin1String("001")) {
    const pugi::xml_node p = det.child("PROTOCOLO");
    if (!TextoAverbacaoSeguro(p, "PROTOCOLONUMERO").trimmed().isEmpty()) {
      r.DataAverbacao = TextoAverbacaoSeguro(p, "DATA");
      r.HoraAverbacao = TextoAverbacaoSeguro(p, "HORA");
      r.ProtocoloAverbacao = TextoAverbacaoSeguro(p, "PROTOCOLONUMERO");
      r.tipoRetorno = TTipoRetorno::trAverbado;
    }
  }
  return r;
}

TXMLAverbacao AverbarCTe(int pOperacao, double pIdCTe) {
  const TEnvioAverbacao e = CarregarDadosAverbacao(pIdCTe);
  // Returns before any document is checked or address looked up, so a CT-e without an insurer's
  // web service cannot fail for lack of either.
  if (!e.utilizaWebService) {
    TXMLAverbacao r;
    r.tipoRetorno = e.retorno == -1 ? TTipoRetorno::trNaoPossuiSeguradora : TTipoRetorno::trNaoUtilizaWebService;
    return r;
  }
  const QString documento = pOperacao == 1 ? e.xmlCteCancel : e.xmlCte;
  // The insurer registers a CT-e or its cancellation event; anything else is never sent.
  pugi::xml_document d;
  const QByteArray b = documento.trimmed().toUtf8();
  // The root's name is compared without its namespace prefix: "cte:cteProc" gives "cteProc". Empty
  // or unparsable text gives an empty name, which is not in the list below and so raises.
  const QString raiz = !b.isEmpty() && d.load_buffer(b.constData(), std::size_t(b.size())) && d.document_element()
                           ? QString::fromUtf8(d.document_element().name()).section(u':', -1)
                           : QString();
  static const QStringList aceitas = {QStringLiteral("cteProc"), QStringLiteral("CTe"), QStringLiteral("procEventoCTe")};
  if (!aceitas.contains(raiz))
    throw ESemDocumentoAverbacao(pOperacao == 1 ? QStringLiteral("CTe sem o XML do cancelamento: nada foi enviado à seguradora.")
                                                : QStringLiteral("CTe sem o XML autorizado: nada foi enviado à seguradora."));
  auto proxy = GetATMWebSvrPortType(false, QString(), nullptr);
  // The document goes out as it is stored; the trimmed copy served only for the check above.
  const QString resposta = proxy->averbaCTe20(e.usuario, e.senha, e.codAtm, documento);
  return LerRetornoAverbacao(resposta);
}
