// What follows an NF-e lot of the document-server manager: the bank slips of the authorised
// NF-e, the customers' expedition files by e-mail and the trip monitoring of the loads, with
// the romaneio sends to the trip-monitoring and traceability services.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocViagemCancelamento.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/edoc_control/U_PassosRomaneio.h"

#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace {

const QString kNaoInstalada = QStringLiteral("Função ainda não instalada.");

template <class T>
std::function<std::unique_ptr<T>()>& Fabrica() {
  static std::function<std::unique_ptr<T>()> cria;
  return cria;
}

using edocpassos::Consulta;
using edocpassos::Texto;

}  // namespace

namespace {


// The remittance kind of the default account of the first open slip title (charging "CO") of
// the selected NF-e: "PG" when the account is bound to the slip-registration service.
const QString kTipoRemessa = QStringLiteral(
    "SELECT NVL(DECODE(CC.ID_CONTA_PLUGBOLETO, NULL, CC.TIPO_REMESSA, 'PG'), 'SM')\n"
    "  FROM (SELECT B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "          FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA NS,\n"
    "               TAVRO_FIN.BANCO B, TAVRO_FIN.ESPECIE_COBRANCA E\n"
    "         WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "           AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "           AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "           AND T.DATA_BAIXA IS NULL\n"
    "           AND E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
    "           AND E.TIPO = 'CO'\n"
    "           AND B.CODIGO_BANCO = T.CODIGO_BANCO\n"
    "         ORDER BY NS.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER) D, TAVRO_FIN.CONTA_CORRENTE CC\n"
    " WHERE CC.SEQUENCIAL_CONTA_CORRENTE = D.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND ROWNUM = 1");

// The customer's expedition-file settings with its layout's state.
const QString kPreferenciasExpedicao = QStringLiteral(
    "SELECT NVL(CL.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, 0) ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, CL.ID_LAYOUT_ARQUIVO_EXP_REC,\n"
    "       L.ATIVO, L.EXPEDICAO\n"
    "  FROM TAVRO_VEN.ENTIDADE E, TAVRO_FIN.CLIENTE CL, TAVRO_VEN.LAYOUT_ARQUIVO_EXP_REC L\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE_DEST\n"
    "   AND CL.ID_ENTIDADE = E.ID_ENTIDADE\n"
    "   AND L.ID_LAYOUT_ARQUIVO_EXP_REC (+) = CL.ID_LAYOUT_ARQUIVO_EXP_REC");

const QString kLayoutArquivoCampos = QStringLiteral(
    "SELECT C.CAMPO, NVL(C.DESCRICAO, D.DESCRICAO) DESCRICAO, C.FORMATO\n"
    "  FROM TAVRO_VEN.LAYOUT_EXP_REC_CAMPOS C, TAVRO_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP D\n"
    " WHERE C.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT\n"
    "   AND D.CAMPO (+) = C.CAMPO\n"
    " ORDER BY C.ORDEM");

}  // namespace

namespace {
using edocpassos::RegistroDeBoletos;
}  // namespace

void RegistrarArquivoLayoutExpedicao(TCriaArquivoLayoutExpedicao cria) {
  Fabrica<IArquivoLayoutExpedicao>() = std::move(cria);
}

// ------------------------------------------------------------------------------- bank slips

QString TF_eDoc::obterTipoRemessa() {
  const Variant tipo = edocbd::Valor(kTipoRemessa, {});
  return VarIsNull(tipo) ? QStringLiteral("SM") : tipo.AsString();
}

bool TF_eDoc::devolucaoEntradaBoleto(double codigo_empresa) {
  return edocbd::Valor(QStringLiteral("SELECT NVL(P.DEVOLUCAO_ENTRADA_BOLETO, 0) FROM TAVRO_MAT.PARAMETRO_MATERIAIS P\n"
                                      " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                       {{"CODIGO_EMPRESA", Variant(codigo_empresa)}})
             .AsInteger() == 1;
}

void TF_eDoc::gerenciarBoletosNFe(TQuery& query) {
  try {
    query.Close();
    query.Open();
    const QString tipo = obterTipoRemessa();
    if (tipo == QLatin1String("SM")) {
      query.First();
      gerarBoletosNFe(query, Texto(query, "LINHA_DIGITAVEL").trimmed().isEmpty() ? opEnviar : opReenviar);
    } else if (RegistroDeBoletos(tipo)) {
      incluirBoletosPlugBoleto();
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

namespace {

// Key 7: the NF-e of the query (with `situacao` A only when asked), returns only where the
// company gives slips on returns.
void ListarNotasBoletos(TQuery& query, bool somenteAutorizadas) {
  LimpaClausulaIn(7);
  for (query.First(); !query.Eof(); query.Next()) {
    if (somenteAutorizadas && !Texto(query, "SITUACAO").startsWith(u'A')) continue;
    if (Texto(query, "ORIGEM") == QLatin1String("DE") &&
        !TF_eDoc::devolucaoEntradaBoleto(query.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat()))
      continue;
    InsereClausulaIn(7, Variant(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
  }
}


}  // namespace

void TF_eDoc::gerarBoletosNFe(TQuery& query, int operacao) {
  struct Limpa {
    ~Limpa() {
      LimpaClausulaIn(7);
      LimpaClausulaIn(9);
    }
  } limpa;
  try {
    ListarNotasBoletos(query, true);
    const std::unique_ptr<TQuery> financeiros = Consulta(edocpassos::SqlDocumentosFinanceiros());
    financeiros->Open();
    LimpaClausulaIn(9);
    bool existeNota = false;
    for (financeiros->First(); !financeiros->Eof(); financeiros->Next()) {
      if (Texto(*financeiros, "DUPLICATA") == QLatin1String("S")) continue;
      InsereClausulaIn(9, Variant(financeiros->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger()));
      existeNota = true;
    }
    if (obterTipoRemessa() != QLatin1String("SM") || !existeNota) return;
    financeiros->First();
    const std::unique_ptr<IGeracaoBoletos> boletos = NovaGeracaoBoletos();
    int devolucao = 0;
    if (!query.IsEmpty() && Texto(query, "ORIGEM") == QLatin1String("DE") &&
        devolucaoEntradaBoleto(query.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat())) {
      devolucao = 1;
      operacao = opVisualizar;
    }
    boletos->Configurar(financeiros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat(), 1, devolucao);
    exibirLog(QString(), clBlack);
    if (verificarHomologacaoBoletos()) {
      exibirLog(QStringLiteral("Iniciando geração e envio dos Boletos..."), clBlack);
      if (boletos->GerenciarGeracaoBoleto(operacao, true, false, false))
        exibirLog(QStringLiteral("Geração dos Boletos Concluída..."), clGreen);
      else
        exibirLog(QStringLiteral("Falha no Envio dos Boletos!"), clRed);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

void TF_eDoc::abrirBoletoRegistrado(double sequencial_titulo_receber) {
  NovaGeracaoBoletos()->ImprimeBoletoGerado(sequencial_titulo_receber, true);
}

bool TF_eDoc::verificarHomologacaoBoletos() { return edocpassos::VerificarHomologacaoBoletos(false); }

bool TF_eDoc::semTitulosEmAberto() {
  return edocbd::Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
                                      " WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 9)\n"
                                      "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
                                      "   AND T.DATA_BAIXA IS NULL"),
                       {})
             .AsInteger() == 0;
}

bool TF_eDoc::romaneioPossuiTipoItemEFD(int sequencial_romaneio) {
  return edocbd::Valor(QStringLiteral("SELECT COUNT(*)\n"
                                      "  FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, TAVRO_VEN.ITEM_PEDIDO_LOTE L,\n"
                                      "       TAVRO_VEN.CONTA_CORRENTE_ESTOQUE CC, TAVRO_VEN.PRODUTO PR, TAVRO_MAT.MATERIAL M,\n"
                                      "       TAVRO_FIS.TIPO_ITEM_EFD T\n"
                                      " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
                                      "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
                                      "   AND I.SEQ_CONTA_CORRENTE_ENTRADA IS NOT NULL\n"
                                      "   AND L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
                                      "   AND CC.SEQ_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA\n"
                                      "   AND PR.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO\n"
                                      "   AND M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
                                      "   AND T.CODIGO = M.TIPO_ITEM_EFD"),
                       {{"SEQUENCIAL_ROMANEIO", Variant(sequencial_romaneio)}})
             .AsInteger() > 0;
}

void TF_eDoc::btnDocumentosClick(TObject*) {
  TQuery& selecao = *selecionarNFe();
  const QString tipo = obterTipoRemessa();
  if (RegistroDeBoletos(tipo)) {
    incluirBoletosPlugBoleto();
    return;
  }
  if (tipo != QLatin1String("SM")) return;
  habilitaBotoes(false, false);
  struct Fim {
    TF_eDoc* f;
    ~Fim() {
      LimpaClausulaIn(7);
      LimpaClausulaIn(8);
      LimpaClausulaIn(9);
      f->habilitaBotoes(true, false);
    }
  } fim{this};
  if (abaCTeAtiva() || abaMDFeAtiva()) {
    LimpaClausulaIn(16);
    try {
      TQuery& ctes = *selecionarCTe();
      for (ctes.First(); !ctes.Eof(); ctes.Next())
        InsereClausulaIn(16, Variant(ctes.FieldByName(QStringLiteral("ID_CTE"))->AsInteger()));
    } catch (const EAbort&) {
    } catch (const std::exception&) {
    }
    // The CT-e documents dialog comes with its own unit.
    if (!imprimirDocumentosCTe) throw Exception(kNaoInstalada);
    imprimirDocumentosCTe();
    geraNotaEntradaCartaFrete();
    return;
  }
  ListarNotasBoletos(selecao, false);
  const std::unique_ptr<TQuery> financeiros = Consulta(edocpassos::SqlDocumentosFinanceiros());
  financeiros->Open();
  LimpaClausulaIn(8);
  LimpaClausulaIn(9);
  bool duplicatas = false, boletosAVer = false;
  for (financeiros->First(); !financeiros->Eof(); financeiros->Next()) {
    const bool duplicata = Texto(*financeiros, "DUPLICATA") == QLatin1String("S");
    InsereClausulaIn(duplicata ? 8 : 9, Variant(financeiros->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger()));
    (duplicata ? duplicatas : boletosAVer) = true;
  }
  const std::unique_ptr<IGeracaoBoletos> boletos = NovaGeracaoBoletos();
  financeiros->First();
  const double empresa = financeiros->IsEmpty() ? 0 : financeiros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
  financeiros->Last();
  const bool devolucao = !financeiros->IsEmpty() && Texto(*financeiros, "ORIGEM") == QLatin1String("DE") &&
                         devolucaoEntradaBoleto(empresa);
  boletos->Configurar(empresa, 0, devolucao ? 1 : 0);
  if (duplicatas) {
    const QString layout = VarToStr(ValorConfiguracao(QStringLiteral("imprime_duplicata"))).toUpper();
    if (layout == QLatin1String("PADRAO")) {
      boletos->VisualizarDuplicatas();
    } else if (!layout.isEmpty()) {
      MessageDlg(QStringLiteral("Layout de Duplicata (") + layout +
                     QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do sistema."),
                 mtWarning, mbOK);
      return;
    }
  }
  verificaSelecaoAutorizada(*selecionarNFe());
  if (boletosAVer) {
    if (semTitulosEmAberto())
      MessageDlg(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no "
                                "programa de Títulos a Receber."),
                 mtWarning, mbOK);
    else if (verificarHomologacaoBoletos())
      boletos->GerenciarGeracaoBoleto(opVisualizar, true, false, false);
  }
  // The check above leaves the selection on its last NF-e: its customer's unused vouchers.
  TQuery& ultima = *Q_NFeSelecionada();
  ultima.Last();
  if (!ultima.IsEmpty()) previewVoucher(ultima.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  // The overdue stubs and the pallet voucher never stop the flow.
  try {
    previewCanhotosPendentes();
  } catch (const std::exception&) {
  }
  try {
    ultima.Last();
    if (!ultima.IsEmpty()) previewValePallet(ultima.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  } catch (const std::exception&) {
  }
}

// ------------------------------------------------------------------------------- expedition file

void TF_eDoc::enviarArquivoExpedicaoEmail(TQuery& query) {
  bool configurado = false;
  std::unique_ptr<IArquivoLayoutExpedicao> remetente;
  const std::unique_ptr<TQuery> preferencias = Consulta(kPreferenciasExpedicao);
  const std::unique_ptr<TQuery> campos = Consulta(kLayoutArquivoCampos);
  for (query.First(); !query.Eof(); query.Next()) {
    FcontrolaExibicaoMSGExpedicao = 0;
    preferencias->Close();
    preferencias->ParamByName(QStringLiteral("ID_ENTIDADE_DEST")).SetValue(query.FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->Value());
    preferencias->Open();
    if (preferencias->IsEmpty()) continue;
    const QString layout = Texto(*preferencias, "ID_LAYOUT_ARQUIVO_EXP_REC");
    if (!layout.isEmpty() && !Texto(*preferencias, "ATIVO").isEmpty()) {
      const QString inicio = QStringLiteral("Arquivo Expedição não enviado porque o Layout ") + layout +
                             QStringLiteral(" parametrizado nas Preferências do Cliente ") + Texto(query, "ID_ENTIDADE_DEST");
      if (Texto(*preferencias, "ATIVO") == QLatin1String("0")) {
        exibirLog(inicio + QStringLiteral(" não está Ativo."), clRed);
        continue;
      }
      if (Texto(*preferencias, "EXPEDICAO") == QLatin1String("0")) {
        exibirLog(inicio + QStringLiteral(" não é do tipo Expedição."), clRed);
        continue;
      }
    }
    if (Texto(*preferencias, "ENVIAR_ARQUIVO_EXPEDICAO_EMAIL") != QLatin1String("1")) continue;
    if (!configurado) {
      exibirLog(QStringLiteral("Configurando Layout Da Expedição para envio de email..."), clBlack);
      exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
      configurado = true;
    }
    campos->Close();
    campos->ParamByName(QStringLiteral("ID_LAYOUT")).SetValue(preferencias->FieldByName(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC"))->Value());
    campos->Open();
    if (campos->IsEmpty()) continue;
    if (!remetente && Fabrica<IArquivoLayoutExpedicao>()) remetente = Fabrica<IArquivoLayoutExpedicao>()();
    if (!remetente) {
      exibirLog(QStringLiteral("Arquivo da expedição por e-mail: ") + kNaoInstalada, clRed);
      continue;
    }
    remetente->enviarArquivoLayoutExpedicao(*this, *campos, Texto(query, "NUMERO_DOCUMENTO"),
                                            query.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat(),
                                            Texto(query, "NOME_DEST"), layout.toDouble(),
                                            query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(),
                                            query.FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->AsFloat());
  }
  if (FcontrolaExibicaoMSGExpedicao == 1 && vExisteAutoTexto)
    exibirLog(QStringLiteral("Envio de email com o Layout da Expedição finalizado."), clBlack);
}

// ------------------------------------------------------------------------------- trip monitoring

namespace {

int EmpresaAtual(const TF_eDoc& f) {
  const TQuery* doc = f.documentoAtual();
  return doc && doc->Active() && !doc->IsEmpty() ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger() : 0;
}

}  // namespace

void TF_eDoc::enviarMonitoramentoViagem() {
  edocpassos::EnviarIntegracaoMonitoramento(this, EmpresaAtual(*this), false,
                                            [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::enviarViagensMonitoramento() {
  edocpassos::EnviarViagensMonitoramento(EmpresaAtual(*this), false, [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::cancelarViagensMonitoramento() {
  CancelarViagensMonitoramentoSelecao(EmpresaAtual(*this), [this](const QString& t, TColor c) { exibirLog(t, c); });
}

void CancelarViagensMonitoramentoSelecao(int codigo_empresa, const std::function<void(const QString&, TColor)>& log) {
  edocpassos::CancelarViagensMonitoramento(codigo_empresa, log);
}

void TF_eDoc::enviarRomaneiosSafeTrace() {
  edocpassos::EnviarRomaneiosSafeTrace(0, [this](const QString& t, TColor c) { exibirLog(t, c); });
}

// ------------------------------------------------------------------------------- carrier e-mail

namespace {

// Every invoice of the romaneios holding an NF-e of key 15, for carriers that want the e-mail;
// the highest romaneio first.
const QString kTransportadora = QStringLiteral(
    "SELECT N.SEQUENCIAL_ROMANEIO, T.SEQUENCIAL_TRANSPORTADORA, T.ID_AUTO_TEXTO, NS.SEQUENCIAL_PEDIDO, NS.NOTA_SAIDA,\n"
    "       N.DATA_EMISSAO, N.CHAVE_ACESSO, N.PESO_BRUTO, N.VALOR_TOTAL, R.PLACA_VEICULO, T.RAZAO_SOCIAL\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.ROMANEIO R, TAVRO_VEN.TRANSPORTADORA T\n"
    " WHERE N.SEQUENCIAL_ROMANEIO IN (SELECT S.SEQUENCIAL_ROMANEIO FROM TAVRO_NFE.NOTA_FISCAL S\n"
    "                                  WHERE S.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 15))\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND NVL(T.ENVIAR_EMAIL_TRANSPORTADORA, 0) = 1\n"
    " ORDER BY N.SEQUENCIAL_ROMANEIO DESC, NS.NOTA_SAIDA");

const QString kAutoTexto = QStringLiteral(
    "SELECT A.ASSUNTO, A.MENSAGEM, A.ID_PROCESSO_NOTIFICACAO FROM TAVRO.AUTO_TEXTO A WHERE A.ID_AUTO_TEXTO = :ID_AUTO_TEXTO");

const QString kDadosEmailTransp = QStringLiteral(
    "SELECT DISTINCT EE.EMAIL DESTINO, E.MAIL_FATURAMENTO_SAIDA REMETENTE, E.RAZAO_SOCIAL\n"
    "  FROM TAVRO_VEN.TRANSPORTADORA T, TAVRO_VEN.ENTIDADE_EMAIL EE, TAVRO_FIS.EMPRESA E\n"
    " WHERE T.SEQUENCIAL_TRANSPORTADORA = :SEQUENCIAL_TRANSPORTADORA\n"
    "   AND EE.ID_ENTIDADE = T.ID_ENTIDADE\n"
    "   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    " ORDER BY EE.EMAIL");

QString Substitui(QString texto, const QString& marcador, const QString& valor) {
  return texto.replace(QRegularExpression(QRegularExpression::escape(marcador), QRegularExpression::CaseInsensitiveOption),
                       valor);
}

}  // namespace

void TF_eDoc::EnviarEmailTransportadora(TQuery& query) {
  LimpaClausulaIn(15);
  for (query.First(); !query.Eof(); query.Next())
    if (Texto(query, "SITUACAO") == QLatin1String("A"))
      InsereClausulaIn(15, Variant(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
  const std::unique_ptr<TQuery> notas = Consulta(kTransportadora);
  notas->Open();
  if (notas->IsEmpty()) return;
  exibirLog(QStringLiteral("Enviando e-mail para Transportadora ..."), clBlack);
  // The selection stands on its last NF-e: its company and id go on every notification.
  const QString chave = Texto(query, "ID_NOTA_FISCAL");
  const double empresa = query.IsEmpty() ? 0 : query.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
  const std::unique_ptr<TQuery> texto = Consulta(kAutoTexto);
  const std::unique_ptr<TQuery> enderecos = Consulta(kDadosEmailTransp);
  QString atual, transportadora, lista, assunto, mensagem;
  int conta = 0;
  notas->First();
  while (!notas->Eof()) {
    if (atual.isEmpty()) {
      texto->Close();
      texto->ParamByName(QStringLiteral("ID_AUTO_TEXTO")).SetValue(notas->FieldByName(QStringLiteral("ID_AUTO_TEXTO"))->Value());
      texto->Open();
      enderecos->Close();
      enderecos->ParamByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"))
          .SetValue(notas->FieldByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"))->Value());
      enderecos->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(empresa));
      enderecos->Open();
      assunto = Texto(*texto, "ASSUNTO");
      mensagem = Texto(*texto, "MENSAGEM");
      for (QString* t : {&assunto, &mensagem}) {
        *t = Substitui(*t, QStringLiteral("<placa_veiculo>"), Texto(*notas, "PLACA_VEICULO"));
        *t = Substitui(*t, QStringLiteral("<sequencial_romaneio>"), Texto(*notas, "SEQUENCIAL_ROMANEIO"));
        *t = Substitui(*t, QStringLiteral("<razao_social_empresa>"), Texto(*enderecos, "RAZAO_SOCIAL"));
        *t = Substitui(*t, QStringLiteral("<razao_social_transportadora>"), Texto(*notas, "RAZAO_SOCIAL"));
      }
    }
    const QString crlf = QStringLiteral("\r\n");
    lista += QStringLiteral("     Pedido: ") + Texto(*notas, "SEQUENCIAL_PEDIDO") + crlf + QStringLiteral("     Nota: ") +
             Texto(*notas, "NOTA_SAIDA") + crlf + QStringLiteral("     Data: ") +
             FormatDateTime(QStringLiteral("dd/mm/yyyy"), notas->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime()) +
             crlf + QStringLiteral("     Chave de Acesso: ") + Texto(*notas, "CHAVE_ACESSO") + crlf +
             QStringLiteral("     Peso Bruto: ") + Texto(*notas, "PESO_BRUTO") + QStringLiteral(" Kg ") + crlf +
             QStringLiteral("     Valor Total: R$ ") + Texto(*notas, "VALOR_TOTAL") + crlf + crlf;
    atual = Texto(*notas, "SEQUENCIAL_ROMANEIO");
    transportadora = Texto(*notas, "SEQUENCIAL_TRANSPORTADORA");
    ++conta;
    notas->Next();
    const bool mesmo = !notas->Eof() && Texto(*notas, "SEQUENCIAL_ROMANEIO") == atual;
    if (mesmo && conta < 10) continue;
    if (mesmo) lista += QStringLiteral("CONTINUE...");
    conta = 0;
    const QString corpo = Substitui(mensagem, QStringLiteral("<lista_dados_notas>"), lista);
    if (texto->IsEmpty()) {
      exibirLog(QStringLiteral("Texto de E-mail da Transportadora (") + transportadora + QStringLiteral(") não configurado!"),
                clBlack);
    } else if (enderecos->IsEmpty()) {
      exibirLog(QStringLiteral("Nenhum e-mail da Transportadora (") + transportadora + QStringLiteral(") configurado!"), clBlack);
    } else {
      bool algum = false;
      for (enderecos->First(); !enderecos->Eof(); enderecos->Next()) {
        try {
          edocbd::InserirNotificacao(texto->FieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO"))->AsFloat(),
                                     enderecos->FieldByName(QStringLiteral("REMETENTE"))->Value(), Texto(*enderecos, "DESTINO"),
                                     assunto, corpo, chave, empresa);
          algum = true;
        } catch (const EAbort&) {
          throw;
        } catch (const Exception&) {
          exibirLog(QStringLiteral("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"), clBlack);
        }
      }
      if (algum)
        exibirLog(QStringLiteral("E-mail do Romaneio (") + atual + QStringLiteral(") enviado para Transportadora (") +
                      transportadora + QStringLiteral(")."),
                  clBlack);
    }
    atual.clear();
    transportadora.clear();
    lista.clear();
  }
  exibirLog(QStringLiteral("Envio de email para Transportadora finalizado."), clBlack);
}
