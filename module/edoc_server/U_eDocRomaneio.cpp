// Around the NF-e send on the romaneio page: the card payments of the orders (checked before
// the send, captured after it and after a resolve), the credit service's steps run by the
// database, and the outside services of the romaneios.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_FaturamentoEdoc.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/edoc_control/U_PassosRomaneio.h"

#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

}  // namespace

// ------------------------------------------------------------------------------- card payments

void TF_eDoc::consultarPagamentosCartao() {
  edocpassos::ConsultarPagamentosCartao([this](const QString& t, TColor c) { exibirLog(t, c); },
                                        [this](double id) { setarSituacaoNFeProcessamento(id); });
}

void TF_eDoc::capturarPagamentosCartao() {
  edocpassos::CapturarTransacoesCartao([this](const QString& t, TColor c) { exibirLog(t, c); },
                                       [this](double id) { setarSituacaoNFeProcessamento(id); });
}

// ------------------------------------------------------------------------------- credit service

void TF_eDoc::validarPreAutorizacoesSupplierPay() {
  edocpassos::ValidarPreAutorizacoesSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::enviarFaturamentoSupplierPay() {
  edocpassos::EnviarFaturamentoSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); },
                                           [this](double id) { setarSituacaoNFeProcessamento(id); });
}

void TF_eDoc::solicitarBoletosSupplierPay() {
  edocpassos::SolicitarBoletosSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::cancelarSupplierPay(double id_nota_fiscal) {
  try {
    edocfat::CancelarFaturamentoSupplierPay(id_nota_fiscal,
                                            [this](const QString& t, bool ok) { exibirLog(t, ok ? clGreen : clBlack); });
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    setarSituacaoNFeProcessamento(id_nota_fiscal);
    throw Exception(MensagemServidor(e.Message()));
  }
}

// ------------------------------------------------------------------------------- outside services

bool TF_eDoc::monitoramentoAposLote() {
  const TQuery* doc = documentoAtual();
  return doc && edocpassos::IntegracaoMonitoramentoConfigurada(doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(),
                                                               true);
}

// ------------------------------------------------------------------------------- expedition file

void TF_eDoc::gerarNotificacaoArquivoExpedicao(const QString& arquivo, const QString& destinatario, double codigo_empresa,
                                               const QString&, const QString& chave) {
  const std::unique_ptr<TQuery> texto = Consulta(QStringLiteral(
      "SELECT P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL ID_AUTO_TEXTO, PN.REMETENTE_DEFAULT, AT.MENSAGEM, AT.ASSUNTO\n"
      "  FROM TAVRO_VEN.PARAMETROS P, TAVRO.AUTO_TEXTO AT, TAVRO.PROCESSO_NOTIFICACAO PN\n"
      " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
      "   AND AT.ID_AUTO_TEXTO (+) = P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL\n"
      "   AND PN.ID_PROCESSO_NOTIFICACAO (+) = AT.ID_PROCESSO_NOTIFICACAO\n"
      "   AND PN.ID_PROCESSO_NOTIFICACAO = 7"));
  texto->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(codigo_empresa));
  texto->Open();
  vExisteAutoTexto = !texto->IsEmpty();
  if (!vExisteAutoTexto) {
    exibirLog(QStringLiteral("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi "
                             "configurado! Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo "
                             "Expedição!"),
              clRed);
    return;
  }
  const QString pedido = Q_Romaneio->Active() && Q_Romaneio->FindField(QStringLiteral("NUMERO_PEDIDO"))
                             ? Q_Romaneio->FieldByName(QStringLiteral("NUMERO_PEDIDO"))->AsString()
                             : QString();
  const QRegularExpression marcador(QStringLiteral("<NUMERO_PEDIDO>"), QRegularExpression::CaseInsensitiveOption);
  const QString mensagem = texto->FieldByName(QStringLiteral("MENSAGEM"))->AsString().replace(marcador, pedido);
  const QString assunto = texto->FieldByName(QStringLiteral("ASSUNTO"))->AsString().replace(marcador, pedido);
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  try {
    if (!db->InTransaction()) db->StartTransaction();
    const double id = edocbd::InserirNotificacao(7, texto->FieldByName(QStringLiteral("REMETENTE_DEFAULT"))->Value(),
                                                 destinatario, assunto, mensagem, chave, codigo_empresa);
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Arquivo não encontrado: ") + arquivo);
    const std::unique_ptr<TQuery> anexo = Consulta(QStringLiteral(
        "INSERT INTO TAVRO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)\n"
        "VALUES (TAVRO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)"));
    anexo->ParamByName(QStringLiteral("ID_NOTIFICACAO")).SetAsFloat(id);
    TParam& bytes = anexo->ParamByName(QStringLiteral("ANEXO"));
    bytes.SetDataType(ftBlob);
    bytes.SetValue(Variant(QString::fromLatin1(f.readAll())));
    anexo->ParamByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(QFileInfo(arquivo).fileName());
    anexo->ExecSQL();
    if (db->InTransaction()) db->Commit();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(QStringLiteral("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ") +
                  e.Message(),
              clRed);
    // The notification row, committed by its block, stays; its attachment does not.
    if (db->InTransaction()) db->Rollback();
  }
}


namespace edocbd {

double InserirNotificacao(double processo, const Variant& remetente, const QString& destinatario, const QString& assunto,
                          const QString& mensagem, const QString& chave, double codigo_empresa) {
  const double id = ProximaSequencia(QStringLiteral("TAVRO.SQ_NOTIFICACAO"));
  Executa(QStringLiteral(
              "BEGIN\n"
              "  INSERT INTO TAVRO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO,\n"
              "    TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)\n"
              "  VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, SYSDATE, TRIM(USER), :TIPO, :REMETENTE,\n"
              "    :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA);\n"
              "  COMMIT;\n"
              "END;"),
          {{"ID_NOTIFICACAO", Variant(id)},
           {"ID_PROCESSO_NOTIFICACAO", Variant(processo)},
           {"TIPO", Variant(QStringLiteral("E"))},
           {"REMETENTE", remetente},
           {"DESTINATARIO", Variant(destinatario)},
           {"ASSUNTO", Variant(assunto)},
           {"MENSAGEM", Variant(mensagem)},
           {"TABELA", Variant(QStringLiteral("TAVRO_NFE.NOTA_FISCAL"))},
           {"CHAVE", Variant(chave)},
           {"CODIGO_EMPRESA", Variant(codigo_empresa)}});
  return id;
}

}  // namespace edocbd
