// Around the NF-e send on the romaneio page: the card payments of the orders (checked before
// the send, captured after it and after a resolve), the credit service's steps run by the
// database, and the outside services of the romaneios.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_FaturamentoEdoc.h"
#include "module/edoc_server/U_eDocServicos.h"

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

const QString kNaoInstalada = QStringLiteral("Função ainda não instalada.");

TCriaCheckoutCartao& CriaCheckout() {
  static TCriaCheckoutCartao cria;
  return cria;
}

std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// The selected NF-e, authorised, whose order is paid by card through the checkout.
const QString kVendasCartao = QStringLiteral(
    "SELECT DISTINCT N.ID_NOTA_FISCAL, N.ESPECIE || ' ' || N.NUMERO_DOCUMENTO DOCUMENTO, P.SEQUENCIAL_PEDIDO,\n"
    "       E.TIPO_INTEGRACAO_API, N.VALOR_TOTAL\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIN.ESPECIE_COBRANCA E\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND N.SITUACAO = 'A'\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
    "   AND E.TIPO = 'CT'\n"
    "   AND E.TIPO_INTEGRACAO_API = 1\n"
    " ORDER BY N.ID_NOTA_FISCAL");

const QString kHistoricoTransacaoCartao = QStringLiteral(
    "SELECT H.VIGENCIA_AUTORIZACAO, H.STATUS,\n"
    "       DECODE(H.STATUS, 1, 'Pendente', 2, 'Pago', 3, 'Negado', 4, 'Expirado', 5, 'Cancelado', 6, 'Não Finalizado',\n"
    "              7, 'Autorizado', 'Chargeback') DESCRICAO_STATUS, H.VALOR\n"
    "  FROM TAVRO_VEN.HISTORICO_TRANSACAO_CARTAO H\n"
    " WHERE H.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND H.OPERACAO = 'F'\n"
    " ORDER BY H.DATA DESC");

// The selected NF-e of customers analysed by the credit service; with :FILTRAR_AUTORIZADA 1
// only those it may bill (FS-DA ones in processing only where the credit type allows it).
const QString kSupplierPayClientes = QStringLiteral(
    "SELECT DISTINCT N.ID_NOTA_FISCAL, N.ESPECIE || ' ' || N.NUMERO_DOCUMENTO DOCUMENTO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE CL,\n"
    "       TAVRO_FIN.TIPO_ANALISE_CREDITO T\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND CL.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
    "   AND CL.FORMA_ANALISE_CREDITO = 2\n"
    "   AND T.ID_TIPO_ANALISE_CREDITO (+) = CL.ID_TIPO_ANALISE_CREDITO\n"
    "   AND (:FILTRAR_AUTORIZADA = 0\n"
    "        OR (N.SITUACAO = 'A' AND N.FORMA_EMISSAO <> 5)\n"
    "        OR (N.SITUACAO = 'A' AND N.FORMA_EMISSAO = 5 AND NVL(T.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0)\n"
    "        OR (N.SITUACAO IN ('P', 'A') AND N.FORMA_EMISSAO = 5 AND NVL(T.SUPPLIER_ENVIO_NFE_FSDA, 0) = 1))\n"
    " ORDER BY N.ID_NOTA_FISCAL");


QString BlocoSupplierPay(const char* rotina) {
  return QStringLiteral("BEGIN TAVRO_VEN.PKG_SUPPLIER_PAY.") + QString::fromLatin1(rotina) +
         QStringLiteral("(P_ID_NOTA_FISCAL => :P_ID_NOTA_FISCAL); END;");
}

}  // namespace

void RegistrarCheckoutCartao(TCriaCheckoutCartao cria) { CriaCheckout() = std::move(cria); }

// ------------------------------------------------------------------------------- card payments

void TF_eDoc::consultarPagamentosCartao() {
  const std::unique_ptr<TQuery> vendas = Consulta(kVendasCartao);
  vendas->Open();
  if (vendas->IsEmpty()) return;
  if (!CriaCheckout()) {
    exibirLog(QStringLiteral("Integração Vendas Cartão: ") + kNaoInstalada, clRed);
    return;
  }
  const std::unique_ptr<ICheckoutCartao> checkout = CriaCheckout()();
  const std::unique_ptr<TQuery> historico = Consulta(kHistoricoTransacaoCartao);
  for (vendas->First(); !vendas->Eof(); vendas->Next()) {
    const double id = vendas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    const QString pedido = vendas->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsString();
    // A failing order leaves its NF-e in processing with a red line; the run goes on.
    auto marca = [&](const QString& texto) {
      setarSituacaoNFeProcessamento(id);
      exibirLog(texto, clRed);
    };
    try {
      exibirLog(QStringLiteral("Integração Vendas Cartão - Consultando Pagamento ...") +
                    vendas->FieldByName(QStringLiteral("DOCUMENTO"))->AsString(),
                clBlack);
      QString json;
      const QString r = checkout->ConsultarPagamentoCheckoutOrderNumber(pedido, json);
      if (r != QLatin1String("OK")) throw Exception(r);
      historico->Close();
      historico->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetValue(vendas->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->Value());
      historico->Open();
      historico->First();
      const Variant vigencia = historico->IsEmpty() ? Null() : historico->FieldByName(QStringLiteral("VIGENCIA_AUTORIZACAO"))->Value();
      const int status = historico->IsEmpty() ? 0 : historico->FieldByName(QStringLiteral("STATUS"))->AsInteger();
      const double autorizado = historico->IsEmpty() ? 0 : historico->FieldByName(QStringLiteral("VALOR"))->AsFloat();
      const double total = vendas->FieldByName(QStringLiteral("VALOR_TOTAL"))->AsFloat();
      // No history row: an empty validity, earlier than any server date.
      if (VarIsNull(vigencia) || DataServidor() > vigencia.AsFloat())
        marca(QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido + QStringLiteral(" expirou!"));
      else if (status != 2 && status != 7)
        marca(QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido + QStringLiteral(" está com status (") +
              historico->FieldByName(QStringLiteral("DESCRICAO_STATUS"))->AsString() + u')');
      else if (total > autorizado)
        marca(QStringLiteral("O Valor da Nota Fiscal (") + FormatFloat(QStringLiteral("#,##0.00"), total) +
              QStringLiteral(") ultrapassa o valor Pré Autorizado no Cartão de Crédito (") +
              FormatFloat(QStringLiteral("#,##0.00"), autorizado) + u')');
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      marca(MensagemServidor(e.Message()));
    }
  }
}

void TF_eDoc::capturarPagamentosCartao() {
  const std::unique_ptr<TQuery> vendas = Consulta(kVendasCartao);
  vendas->Open();
  if (vendas->IsEmpty()) return;
  if (!CriaCheckout()) {
    exibirLog(QStringLiteral("Integração Vendas Cartão: ") + kNaoInstalada, clRed);
    return;
  }
  const std::unique_ptr<ICheckoutCartao> checkout = CriaCheckout()();
  for (vendas->First(); !vendas->Eof(); vendas->Next()) {
    try {
      exibirLog(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...") +
                    vendas->FieldByName(QStringLiteral("DOCUMENTO"))->AsString(),
                clBlack);
      QString json;
      const QString r = checkout->CapturarTransacao(vendas->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsString(), json);
      if (r != QLatin1String("OK")) throw Exception(r);
      exibirLog(QStringLiteral("Integração Vendas Cartão - Transação OK"), clGreen);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      setarSituacaoNFeProcessamento(vendas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
      exibirLog(MensagemServidor(e.Message()), clRed);
    }
  }
}

// ------------------------------------------------------------------------------- credit service

namespace {

// One step of the credit service over its NF-e: a black line, the package, a green line;
// `falha` decides what an error does.
void PassoSupplierPay(TF_eDoc& f, int filtrarAutorizada, const char* rotina, const QString& inicio,
                      const QString& sucesso, bool linhaVazia, const std::function<void(double, const QString&)>& falha) {
  const std::unique_ptr<TQuery> clientes = Consulta(kSupplierPayClientes);
  clientes->ParamByName(QStringLiteral("FILTRAR_AUTORIZADA")).SetAsInteger(filtrarAutorizada);
  clientes->Open();
  for (clientes->First(); !clientes->Eof(); clientes->Next()) {
    const double id = clientes->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    f.exibirLog(inicio + clientes->FieldByName(QStringLiteral("DOCUMENTO"))->AsString(), clBlack);
    try {
      edocbd::Executa(BlocoSupplierPay(rotina), {{"P_ID_NOTA_FISCAL", Variant(qint64(id))}});
      if (linhaVazia) f.exibirLog(QString(), clGreen);
      f.exibirLog(sucesso, clGreen);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      falha(id, MensagemServidor(e.Message()));
    }
  }
}

}  // namespace

void TF_eDoc::validarPreAutorizacoesSupplierPay() {
  // A refused pre-authorisation stops the send.
  PassoSupplierPay(*this, 0, "REVALIDARPREAUTORIZACAO", QStringLiteral("Supplier Pay - Validando Pré-Autorizações..."),
                   QStringLiteral("Supplier Pay - Pré-Autorizações - Ok"), true,
                   [](double, const QString& mensagem) { throw Exception(mensagem); });
}

void TF_eDoc::enviarFaturamentoSupplierPay() {
  PassoSupplierPay(*this, 1, "ENVIARFATURAMENTO", QStringLiteral("Supplier Pay - Enviando Faturamento ..."),
                   QStringLiteral("Supplier Pay - Faturamento OK"), false, [this](double id, const QString& mensagem) {
                     setarSituacaoNFeProcessamento(id);
                     exibirLog(mensagem, clRed);
                   });
}

void TF_eDoc::solicitarBoletosSupplierPay() {
  PassoSupplierPay(*this, 1, "SOLICITARBOLETOS", QStringLiteral("Supplier Pay - Solicitando Boletos ..."),
                   QStringLiteral("Supplier Pay - Boletos Ok"), false,
                   [this](double, const QString& mensagem) { exibirLog(mensagem, clRed); });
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
  if (!doc) return false;
  return edocbd::Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_VEN.PARAMETROS P\n"
                                      " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                      "   AND NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) = 1\n"
                                      "   AND P.LAYOUT_INTEGRACAO IN ('T', 'A')"),
                       {{"CODIGO_EMPRESA", doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value()}})
             .AsInteger() > 0;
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
