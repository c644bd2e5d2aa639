/*
 * Sends a load's traced orders to the outside library and records the outcome. For each order
 * EnviarRomaneioSafeTrace builds the document, stores it if asked, has EnviarPedidoSafeTrace read
 * the stored XML back and pass it to the library, and then marks the load. The database is the
 * hand-over point: what is sent is the stored text, not the object in memory, so storing must come
 * before sending. Any failure inside that loop sets the load to "P", queues a notification and is
 * raised again. RegistrarSafeTrace makes all this available to the document-server manager.
 */
#include <QCoreApplication>
#include <cmath>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_TAVRO.h"
#include "module/integrations/console/ConexaoIntegracao.h"
#include "module/integrations/rastreabilidade/SafeTrace.h"
#include "module/integrations/soap_viagem/MonitoramentoViagem.h"
#include "module/integrations/soap_viagem/ObjetoXML.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace safetrace {

// Declared here by hand, not in the header, so a change to the parameters in the defining file
// must be repeated here or the program will not link.
QString ConsultaPedidosSafeTrace(bool umPedido);  // SafeTraceDados.cpp
QString CondicaoMatrizAtiva();

using net::soap::TRemotable;

namespace {

const QString kParametrosSafeTraceEnvio = QStringLiteral(
    "SELECT P.INTEGRA_SAFE_TRACE, P.URL_SAFE_TRACE, P.USUARIO_SAFE_TRACE, P.SENHA_SAFE_TRACE,\n"
    "       P.DESTINATARIO_SAFE_TRACE, P.ID_AUTO_TEXTO_SAFE_TRACE\n"
    "  FROM TAVRO_VEN.PARAMETROS P\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");

// The alias defaults to the main database; EnviarPedidoSafeTrace passes the alias of its own
// integration connection instead. The query is returned unopened and belongs to the caller.
std::unique_ptr<TQuery> ConsultaSafeTraceEnvio(const QString& sql, const QString& alias = QStringLiteral("Data_Base")) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(alias);
  q->SQL().SetText(sql);
  return q;
}

QString TxtSafeTraceEnvio(const TDataSet& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }

QString MensagemSafeTraceEnvio(const std::exception& e) {
  const auto* ex = dynamic_cast<const Exception*>(&e);
  return ex ? ex->Message() : QString::fromUtf8(e.what());
}

// Stores one document: updates the row of `chave` in `tabela`, or inserts one.
void GravarSafeTraceEnvio(const QString& tabela, const QString& colunaChave, const QString& colunaId, const QString& sequencia,
            double chave, const QString& documento) {
  try {
    // Table, column and sequence names are joined into the text and must be constants of the
    // caller, as they are in GravarXMLSafeTrace; key and document go as parameters.
    const auto existe = ConsultaSafeTraceEnvio(QStringLiteral("SELECT COUNT(*) QTDE FROM ") + tabela + QStringLiteral(" WHERE ") +
                                 colunaChave + QStringLiteral(" = :CHAVE"));
    existe->ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
    existe->Open();
    const auto q = ConsultaSafeTraceEnvio(QString());
    if (existe->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0) {
      // An update replaces document, date and user but leaves SITUACAO and ENVIADO_MANUAL as they
      // were. Only a new row gets the starting values 'E' and 0.
      q->SQL().SetText(QStringLiteral("UPDATE ") + tabela +
                       QStringLiteral(" SET XML_REMESSA = :XML_REMESSA, DATA_GERACAO = :DATA_GERACAO,"
                                      " USUARIO_GERACAO = :USUARIO_GERACAO WHERE ") +
                       colunaChave + QStringLiteral(" = :CHAVE"));
    } else {
      q->SQL().SetText(QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" (") + colunaId + QStringLiteral(", ") +
                       colunaChave +
                       QStringLiteral(", XML_REMESSA, DATA_GERACAO, USUARIO_GERACAO, SITUACAO, ENVIADO_MANUAL)"
                                      " VALUES (:ID, :CHAVE, :XML_REMESSA, :DATA_GERACAO, :USUARIO_GERACAO, 'E', 0)"));
      // Only the INSERT has :ID, so the sequence is advanced just for new rows. The parameters
      // after the branch exist in both statements under the same names.
      q->ParamByName(QStringLiteral("ID")).SetAsFloat(ProximaSequencia(sequencia));
    }
    q->ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
    q->ParamByName(QStringLiteral("XML_REMESSA")).SetAsString(documento);
    q->ParamByName(QStringLiteral("DATA_GERACAO")).SetAsDateTime(DataServidor());
    q->ParamByName(QStringLiteral("USUARIO_GERACAO")).SetAsString(UsuarioBanco());
    q->ExecSQL();
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Erro na gravação do XML de Integração Safe Trace ") + MensagemSafeTraceEnvio(e));
  }
}

// Serialises one object, the whole romaneio or a single order. It runs while the arguments of
// GravarSafeTraceEnvio are prepared, outside that function's try, so a serialisation error carries
// its own prefix and not both.
QString DocumentoSafeTraceEnvio(const TRemotable& obj) {
  try {
    return soapviagem::GerarXMLSafeTrace(obj);
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Erro na gravação do XML de Integração Safe Trace - Serialização dos dados - ") +
                    MensagemSafeTraceEnvio(e));
  }
}

// The statement with DATA_ENVIO and USUARIO_ENVIO is used only when a send is recorded, and those
// two parameters are set under the same condition because the shorter text lacks them. A load
// without a row in SAFETRACE is left without one, since this only updates.
void SituacaoSafeTraceEnvio(const QString& situacao, double romaneio, bool comEnvio) {
  const auto q = ConsultaSafeTraceEnvio(
      comEnvio ? QStringLiteral("UPDATE TAVRO_VEN.SAFETRACE SET SITUACAO = :SITUACAO, DATA_ENVIO = :DATA_ENVIO,"
                                " USUARIO_ENVIO = :USUARIO_ENVIO WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO")
               : QStringLiteral("UPDATE TAVRO_VEN.SAFETRACE SET SITUACAO = :SITUACAO"
                                " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
  q->ParamByName(QStringLiteral("SITUACAO")).SetAsString(situacao);
  q->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(romaneio);
  if (comEnvio) {
    q->ParamByName(QStringLiteral("DATA_ENVIO")).SetAsDateTime(DataServidor());
    q->ParamByName(QStringLiteral("USUARIO_ENVIO")).SetAsString(UsuarioBanco());
  }
  q->ExecSQL();
}

}  // namespace

// Must be a bare file name: ChamarEnvioXML joins it to the host's folder and loads that exact
// path.
QString ArquivoBiblioteca() {
#if defined(Q_OS_WIN)
  return QStringLiteral("DLLSafeTrace.dll");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("libDLLSafeTrace.dylib");
#else
  return QStringLiteral("libDLLSafeTrace.so");
#endif
}

// Stores the romaneio under the load's number, then each order's own document under the order's
// number. The order rows are the ones EnviarPedidoSafeTrace reads later.
void GravarXMLSafeTrace(const TRemotable& Romaneio, double SequencialRomaneio) {
  GravarSafeTraceEnvio(QStringLiteral("TAVRO_VEN.SAFETRACE"), QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("ID_SAFETRACE"),
         QStringLiteral("TAVRO_VEN.SQ_SAFETRACE"), SequencialRomaneio, DocumentoSafeTraceEnvio(Romaneio));
  for (const auto& pedido : Romaneio.Lista("pedidos")) {
    const QString documento = DocumentoSafeTraceEnvio(*pedido);
    bool ok = false;
    // The key is recovered from the text the builder wrote, such as "12345" back to 12345. Text
    // that is no number raises before anything is written for that order.
    const double numero = pedido->Texto("numeroPedido").toDouble(&ok);
    if (!ok) throw Exception(QStringLiteral("Erro na gravação do XML de Integração Safe Trace ") + pedido->Texto("numeroPedido"));
    GravarSafeTraceEnvio(QStringLiteral("TAVRO_VEN.SAFETRACE_PEDIDO"), QStringLiteral("SEQUENCIAL_PEDIDO"),
           QStringLiteral("ID_SAFETRACE_PEDIDO"), QStringLiteral("TAVRO_VEN.SQ_SAFETRACE_PEDIDO"), numero, documento);
  }
}

void ChamarEnvioXML(const QByteArray& URL, const QByteArray& XML, const QByteArray& Usuario, const QByteArray& Senha,
                    QString& Resposta) {
  // The host folder known to the library module comes first; without that module, or when it gives
  // an empty folder, the folder of the running executable is used.
  QString pasta = DataModule_Library ? DataModule_Library->HostFolder() : QString();
  if (pasta.isEmpty()) pasta = QCoreApplication::applicationDirPath();
  // Only the host's own folder: never a search path.
  const QString caminho = QDir(pasta).absoluteFilePath(ArquivoBiblioteca());
  // Tested before loading so that a missing file gets its own message, distinct from a file that
  // exists but cannot be loaded.
  if (!QFileInfo::exists(caminho))
    throw Exception(QStringLiteral("DLLSafeTrace não localizada na raiz da aplicação! Por favor verifique."));
  QLibrary biblioteca(caminho);
  if (!biblioteca.load()) throw Exception(biblioteca.errorString());
  // Unloads the library on every way out once load has succeeded, including the exceptions below.
  // It is declared after the load check, so a failed load is not followed by an unload.
  struct Descarga {
    QLibrary& b;
    ~Descarga() { b.unload(); }
  } descarga{biblioteca};
  using TEnvioXML = const char* (*)(const char*, const char*, const char*, const char*);
  // The cast is not checked by anyone: envioXML must be exported under this plain name and take
  // and return zero-terminated texts exactly as TEnvioXML says.
  const auto envio = reinterpret_cast<TEnvioXML>(biblioteca.resolve("envioXML"));
  if (!envio)
    throw Exception(QStringLiteral("Falha na comunicação com o WebService Safe Trace ") + biblioteca.errorString());
  const char* resposta = envio(URL.constData(), XML.constData(), Usuario.constData(), Senha.constData());
  if (!resposta)
    throw Exception(QStringLiteral("Falha na comunicação com o WebService Safe Trace ") +
                    QStringLiteral("a biblioteca não devolveu resposta."));
  // fromLatin1 makes a copy, and it must happen here, because descarga unloads the library on
  // return and the pointer must not be used after that.
  Resposta = QString::fromLatin1(resposta);  // the library keeps its text
}

void EnviarPedidoSafeTrace(const QString& URL, const QString& Usuario, const QString& Senha, double SequencialRomaneio,
                           double SequencialPedido, QString& Resposta) {
  // Cleared first, so a failure further down does not leave the previous order's answer with the
  // caller.
  Resposta.clear();
  // Declared before docs so that it is destroyed after it; the query works on this connection's
  // alias.
  integracoes::TConexaoIntegracao conexao(QStringLiteral("SafeTrace"),
                                          {QStringLiteral("BLOB SIZE=32768"), QStringLiteral("BLOBS TO CACHE=32768")});
  // The documents whose order is traced through its customer or its head office (the builder's test).
  const auto docs = ConsultaSafeTraceEnvio(QStringLiteral(
                                 "SELECT SP.XML_REMESSA\n"
                                 "  FROM TAVRO_VEN.SAFETRACE_PEDIDO SP, TAVRO_VEN.PEDIDO PD, TAVRO_FIN.CLIENTE CL\n"
                                 " WHERE SP.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                                 "   AND SP.XML_REMESSA IS NOT NULL\n"
                                 "   AND PD.SEQUENCIAL_PEDIDO = SP.SEQUENCIAL_PEDIDO\n"
                                 "   AND PD.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
                                 "   AND CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE\n") +
                                 CondicaoMatrizAtiva() + QStringLiteral(" ORDER BY SP.ID_SAFETRACE_PEDIDO"),
                             conexao.Alias());
  docs->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(SequencialPedido);
  docs->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
  docs->Open();
  QStringList respostas;
  for (docs->First(); !docs->Eof(); docs->Next()) {
    QString resposta;
    // The library is loaded, called and unloaded once per document.
    ChamarEnvioXML(URL.toLatin1(), TxtSafeTraceEnvio(*docs, "XML_REMESSA").toLatin1(), Usuario.toLatin1(), Senha.toLatin1(), resposta);
    respostas << resposta;
  }
  // Several answers become one text, for example "OK, Falha: x". The caller searches that text as
  // a whole, so a failure in any of them is found, but only after all documents of the order were
  // passed on. Without documents the text is empty.
  Resposta = respostas.join(QStringLiteral(", "));
}

// Always stamps date and user of the send, whatever the status given.
void AtualizarEnvioSafeTrace(const QString& Situacao, double SequencialRomaneio) {
  safetrace::SituacaoSafeTraceEnvio(Situacao, SequencialRomaneio, true);
}

// Stamps date and user only for "E". Another status, such as the "P" set after a failure, leaves
// the data of an earlier send untouched.
void AtualizarSituacaoSafeTrace(const QString& Situacao, double SequencialRomaneio) {
  safetrace::SituacaoSafeTraceEnvio(Situacao, SequencialRomaneio, Situacao == QLatin1String("E"));
}

// Queues an e-mail notice as a row in NOTIFICACAO, with subject and text from the configured
// template or from fixed ones. Its own errors end in a dialog and are not raised, so the caller
// can still report the failure that led here.
void NotificarFalhaSafeTrace(const QString& Destinatario, const QString& Resposta, double SequencialRomaneio,
                             double IdAutoTexto, double CodigoEmpresa) {
  try {
    const auto modelo = ConsultaSafeTraceEnvio(QStringLiteral(
        "SELECT AT.ASSUNTO, AT.MENSAGEM, PN.ID_PROCESSO_NOTIFICACAO, PN.REMETENTE_DEFAULT\n"
        "  FROM TAVRO.AUTO_TEXTO AT, TAVRO.PROCESSO_NOTIFICACAO PN\n"
        " WHERE AT.ID_AUTO_TEXTO = :ID_AUTO_TEXTO\n"
        "   AND PN.ID_PROCESSO_NOTIFICACAO = AT.ID_PROCESSO_NOTIFICACAO"));
    modelo->ParamByName(QStringLiteral("ID_AUTO_TEXTO")).SetAsFloat(IdAutoTexto);
    modelo->Open();
    // A missing template is allowed: process id 0, no sender, and the default subject and message
    // below.
    const bool temModelo = !modelo->Eof();
    const double processo = temModelo ? modelo->FieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO"))->AsFloat() : 0;
    const QString remetente = temModelo ? TxtSafeTraceEnvio(*modelo, "REMETENTE_DEFAULT") : QString();
    QString assunto = temModelo ? TxtSafeTraceEnvio(*modelo, "ASSUNTO") : QString();
    QString mensagem = temModelo ? TxtSafeTraceEnvio(*modelo, "MENSAGEM") : QString();

    const auto chave = ConsultaSafeTraceEnvio(QStringLiteral(
        "SELECT ID_SAFETRACE FROM TAVRO_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
    chave->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
    chave->Open();
    // The notice points to the stored load by this id, written as text in CHAVE; 0 means that no
    // row was stored for the load.
    const double id = chave->Eof() ? 0 : chave->FieldByName(QStringLiteral("ID_SAFETRACE"))->AsFloat();

    if (mensagem.isEmpty())
      mensagem = QStringLiteral("Falha ao enviar o XML de Integração Safe Trace para o romanenio <SEQUENCIAL_ROMANEIO>.");
    // The answer is appended before the placeholder is replaced, so the load number goes into both
    // the template and the answer. The search ignores case.
    mensagem += Resposta;
    mensagem.replace(QStringLiteral("<SEQUENCIAL_ROMANEIO>"), QString::number(SequencialRomaneio, 'f', 0),
                     Qt::CaseInsensitive);
    if (assunto.isEmpty()) assunto = QStringLiteral("Falha envio/estrutura Integração Safe Trace");

    // An anonymous block, so that the COMMIT goes with the INSERT and the notice is kept although
    // the caller raises right afterwards. It ends the transaction of the session it runs in,
    // including other work still open there.
    const auto q = ConsultaSafeTraceEnvio(QStringLiteral(
        "BEGIN\n"
        "  INSERT INTO TAVRO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO,\n"
        "                                 REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE,\n"
        "                                 CODIGO_EMPRESA)\n"
        "  VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, :DATA_CRIACAO, :USUARIO_CRIACAO, 'E', :REMETENTE,\n"
        "          :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, 'TAVRO_VEN.SAFETRACE', :CHAVE, :CODIGO_EMPRESA);\n"
        "  COMMIT;\n"
        "END;"));
    q->ParamByName(QStringLiteral("ID_NOTIFICACAO")).SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO.SQ_NOTIFICACAO")));
    q->ParamByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).SetAsFloat(processo);
    // The whole part of a date value is the day and the fraction the time, so floor keeps only the
    // date: 45000.75 becomes 45000.
    q->ParamByName(QStringLiteral("DATA_CRIACAO")).SetAsDateTime(std::floor(double(DataServidor())));
    q->ParamByName(QStringLiteral("USUARIO_CRIACAO")).SetAsString(UsuarioBanco().trimmed());
    q->ParamByName(QStringLiteral("REMETENTE")).SetAsString(remetente);
    q->ParamByName(QStringLiteral("DESTINATARIO")).SetAsString(Destinatario);
    q->ParamByName(QStringLiteral("ASSUNTO")).SetAsString(assunto);
    q->ParamByName(QStringLiteral("MENSAGEM")).SetAsString(mensagem);
    q->ParamByName(QStringLiteral("CHAVE")).SetAsString(QString::number(id, 'f', 0));
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(CodigoEmpresa);
    q->ExecSQL();
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("Erro ao gerar Notificação. Erro: ") + MensagemSafeTraceEnvio(e), mtError, mbOK);
  }
}

// Checks the company's settings, then handles the orders one by one and stops at the first
// failure, so orders earlier in the list may already have been sent when this raises.
void EnviarRomaneioSafeTrace(QString& XML, bool Gravar, double CodigoEmpresa, double SequencialRomaneio) {
  (void)XML;  // callers pass it empty and it stays so
  const auto p = ConsultaSafeTraceEnvio(kParametrosSafeTraceEnvio);
  p->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(CodigoEmpresa);
  p->Open();
  // A company without a parameter row or with the integration off is no error: the call returns
  // without doing anything, and the caller gets no sign of it.
  if (p->Eof() || TxtSafeTraceEnvio(*p, "INTEGRA_SAFE_TRACE") != QLatin1String("1")) return;
  const QString url = TxtSafeTraceEnvio(*p, "URL_SAFE_TRACE");
  const QString destinatario = TxtSafeTraceEnvio(*p, "DESTINATARIO_SAFE_TRACE");
  // These checks stand before the try, so an incomplete configuration is only raised: the load's
  // status is not changed and no notification is queued.
  if (url.isEmpty()) throw Exception(QStringLiteral("URL do webservice não está parametrizado!"));
  if (TxtSafeTraceEnvio(*p, "USUARIO_SAFE_TRACE").isEmpty())
    throw Exception(QStringLiteral("O Usuário do webservice não está parametrizado!"));
  if (TxtSafeTraceEnvio(*p, "SENHA_SAFE_TRACE").isEmpty())
    throw Exception(QStringLiteral("A Senha do webservice não está parametrizado!"));
  if (destinatario.isEmpty())
    throw Exception(QStringLiteral(
        "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"));
  const double idAutoTexto = p->FieldByName(QStringLiteral("ID_AUTO_TEXTO_SAFE_TRACE"))->AsFloat();

  QString resposta;
  try {
    const QString usuario = TxtSafeTraceEnvio(*p, "USUARIO_SAFE_TRACE").trimmed();
    const QString senha = TxtSafeTraceEnvio(*p, "SENHA_SAFE_TRACE").trimmed();
    // The same query the builder uses, here for the whole load. Each order found is then built by
    // its own number, which gives a romaneio with just that order.
    const auto pedidos = ConsultaSafeTraceEnvio(ConsultaPedidosSafeTrace(false));
    pedidos->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(SequencialRomaneio);
    pedidos->Open();
    for (pedidos->First(); !pedidos->Eof(); pedidos->Next()) {
      const double pedido = pedidos->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat();
      const TObjeto romaneio = CriarRomaneioSafeTrace(SequencialRomaneio, pedido);
      // Without Gravar nothing is stored, and the send below takes whatever documents the order
      // already has in the database.
      if (Gravar) GravarXMLSafeTrace(*romaneio, SequencialRomaneio);
      EnviarPedidoSafeTrace(url, usuario, senha, SequencialRomaneio, pedido, resposta);
      // The library reports a refusal in its text, not by an error code, so the word is searched
      // in any case: "Falha", "falha" and "FALHA" all count.
      if (resposta.toUpper().contains(QLatin1String("FALHA")))
        throw Exception(resposta + QStringLiteral(" Pedido: ") + QString::number(pedido, 'f', 0));
      AtualizarEnvioSafeTrace(QStringLiteral("E"), SequencialRomaneio);
    }
  } catch (const std::exception& e) {
    // The text is saved first and raised at the end, after the status is set to "P" and the
    // notification is queued. The notification gets the library's answer, not this text.
    const QString falha = MensagemSafeTraceEnvio(e);
    AtualizarSituacaoSafeTrace(QStringLiteral("P"), SequencialRomaneio);
    NotificarFalhaSafeTrace(destinatario, resposta, SequencialRomaneio, idAutoTexto, CodigoEmpresa);
    throw Exception(QStringLiteral("Falha no envio do XML. Erro: ") + falha);
  }
}

void ExibirLogSafeTrace(TRichEdit& Log, const QString& Texto, TColor Cor) {
  soapviagem::ExibirLogMonitoramento(Log, Texto, Cor);
}

namespace {

// The manager's view: every romaneio stored (Gravar set); a failure reaches the manager raised.
class Rastreabilidade final : public IRastreabilidade {
public:
  // The returned text is empty, because the send leaves its XML argument as it came. manterXml
  // takes the place of Gravar and decides whether the documents are stored before sending.
  QString EnviarRomaneioSafeTrace(int codigo_empresa, double romaneio, bool manterXml) override {
    QString xml;
    // The namespace is needed here: inside the class the bare name would find this method itself
    // and hide the free function.
    safetrace::EnviarRomaneioSafeTrace(xml, manterXml, codigo_empresa, romaneio);
    return xml;
  }
};

}  // namespace

void RegistrarSafeTrace() {
  RegistrarLeitorCarnesWS();
  // Registers a factory, not an object, so each call of it makes a new Rastreabilidade; the class
  // holds no state that would have to be shared.
  RegistrarRastreabilidade([] { return std::make_unique<Rastreabilidade>(); });
}

}  // namespace safetrace
