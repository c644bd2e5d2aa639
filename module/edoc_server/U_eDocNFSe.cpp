// The NFS-e page of the document-server manager: the service invoices a caller lists under a
// key, their selection, the RPS in TX2, the send with the answers read by handle, "Resolve",
// the discard and handle look-up at the server, the page's fixed status and the e-mail.
#include "module/edoc_server/U_eDoc.h"

#include <memory>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocSetaChaveNFSe.h"
#include "module/edoc_server/SQL_TagsNFSe.h"
#include "module/edoc_server/U_FonteNFe.h"
#include "module/edoc_server/U_TX2NFSe.h"
#include "module/edoc_server/U_eDocNFSeLeitor.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Campo;
using edocbd::Valor;
using edocbd::Vazia;

// One row per NFS-e of the key; D and P come ticked. The title is the invoice's first.
const QString kNFSe = QStringLiteral(
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, M.CODIGO MODELO, N.ESPECIE, N.SERIE,\n"
    "       N.NUMERO_DOCUMENTO, SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, N.CATEGORIA,\n"
    "       N.ID_ENTIDADE_DEST, D.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, N.NOME_DEST, N.DATA_EMISSAO,\n"
    "       N.DATA_SAIDA_ENTRADA, N.VALOR_TOTAL, N.USUARIO_CRIACAO || ' ' || TO_CHAR(N.DATA_CRIACAO, 'DD/MM/YYYY') CRIACAO,\n"
    "       N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO,\n"
    "       S.SEQUENCIAL_NOTA_SAIDA, N.USUARIO_CRIACAO,\n"
    "       (SELECT MIN(R.SEQUENCIAL_TITULO_RECEBER) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "         WHERE R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_TITULO_RECEBER,\n"
    "       CAST(NULL AS VARCHAR2(60)) LINHA_DIGITAVEL\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA S, TAVRO_FIS.MODELO_DOCUMENTO_EFD M, TAVRO_VEN.ENTIDADE D\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = :ID_NOTA_FISCAL)\n"
    "   AND S.ID_NOTA_FISCAL (+) = N.ID_NOTA_FISCAL\n"
    "   AND M.ID_MODELO_DOCUMENTO_EFD (+) = N.ID_MODELO_DOCUMENTO_EFD\n"
    "   AND D.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
    " ORDER BY N.ESPECIE, N.SERIE, S.NOTA_SAIDA, N.ID_NOTA_FISCAL");

// Built when asked: the prefix and the fields are constants of other units.
QString Consulta() { return edoc::kPrefixo + QStringLiteral("nfse/consulta?Campos=") + edoc::nfse::kCampos; }

QString Texto(const TDataSet& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }
QString Id(double id) { return QString::number(qint64(id)); }

}  // namespace

struct TF_eDoc::DadosNFSe {
  TDataSource DS_NFSe;
};

void TF_eDoc::criarPaginaNFSe() {
  nfse_ = std::make_shared<DadosNFSe>();
  Q_NFSe->SQL().SetText(kNFSe);
  // The ticks and the refreshed number, series and key live in the cache only.
  Q_NFSe->SetCachedUpdates(true);
  Q_NFSe->AfterOpen = [this](TDataSet* ds) {
    Q_NFSeAfterOpen(ds);
    ds->DisableControls();
    ds->EnableControls();
  };
  nfse_->DS_NFSe.SetDataSet(Q_NFSe);
  cxGridNFSeDBTb = new TDBGrid(this);
  cxGridNFSeDBTb->SetName(QStringLiteral("cxGridNFSeDBTb"));
  cxGridNFSeDBTb->SetParent(TabSheetNFSe);
  cxGridNFSeDBTb->SetAlign(alClient);
  cxGridNFSeDBTb->SetDataSource(&nfse_->DS_NFSe);
  struct Coluna {
    const char *campo, *titulo;
    int largura;
  };
  static const Coluna kColunas[] = {{"SEL", "", 24},
                                    {"NUMERO_DOCUMENTO", "Número", 70},
                                    {"SERIE", "Série", 45},
                                    {"SITUACAO_NOTA", "Situação", 130},
                                    {"CODIGO_ENTIDADE_DEST", "Cliente", 60},
                                    {"NOME_DEST", "Razão Social", 230},
                                    {"DATA_EMISSAO", "Emissão", 80},
                                    {"VALOR_TOTAL", "Valor", 90},
                                    {"CHAVE_ACESSO", "Chave", 110},
                                    {"CRIACAO", "Criação", 150}};
  for (const Coluna& c : kColunas) {
    TColumn* col = cxGridNFSeDBTb->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
    if (col->FieldName() == QLatin1String("SEL")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    else col->SetReadOnly(true);
  }
}

void TF_eDoc::Q_NFSeAfterOpen(TDataSet* DataSet) {
  if (TField* v = DataSet->FindField(QStringLiteral("VALOR_TOTAL"))) v->SetDisplayFormat(QStringLiteral("#,0.00"));
}

// ------------------------------------------------------------------------------- opening

void TF_eDoc::gerenciarNFSe(int id_nota_fiscal) {
  for (TTabSheet* t : {TabSheetMDFe, TabSheetCTe, TabSheetOrdemCompra, TabSheetRomaneio, TabSheetViagem, TabSheetNFe,
                       TabSheetDFe})
    t->SetTabVisible(false);
  TabSheetNFSe->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetNFSe);
  btnExportarExcel->SetVisible(false);
  btnDesfazer->SetVisible(false);
  btnComprovante->SetVisible(false);
  Q_NFSe->Close();
  Q_NFSe->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
  Q_NFSe->Open();
  Panel4->SetVisible(true);
  if (Q_NFSe->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  AbrirParametros();
  setarParametrosEDoc(Null());
  VerificaVencimentoCertificado(QStringLiteral("nfse"));
  carregarMotivosContingencia();
  if (UtilizaNFe() != 1) LayoutImpressao();
  else LayoutServidor(600);
  ShowModal();
  carregarModosNFSe();
}

void TF_eDoc::carregarModosNFSe() {
  comboModo->Clear();
  desabilitados_.erase(comboModo);
  comboModo->Items()->Add(QStringLiteral("Normal"));
  comboModo->SetItemIndex(0);
  modoAnterior_ = 0;
}

// ------------------------------------------------------------------------------- selection

TQuery* TF_eDoc::selecionarNFSe() {
  LimpaClausulaIn(1);
  if (Q_NFSe->Active()) {
    if (Q_NFSe->State() != dsBrowse) Q_NFSe->Post();
    for (Q_NFSe->First(); !Q_NFSe->Eof(); Q_NFSe->Next())
      if (Texto(*Q_NFSe, "SEL") == QLatin1String("1"))
        InsereClausulaIn(1, Variant(Q_NFSe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
    Q_NFSe->First();
  }
  TQuery* q = reabrirSelecaoNFe();
  q->First();
  return q;
}

// ------------------------------------------------------------------------------- RPS

void TF_eDoc::adicionarImpressoraEdoc(TStringList& tx2, int codigo_empresa) {
  const QString impressora = edoc::tx2::obterImpressoraEdoc(codigo_empresa);
  if (!impressora.trimmed().isEmpty()) tx2.Add(QStringLiteral("IMPRESSORA=") + impressora);
}

void TF_eDoc::gerarNFSe(TNFe& rNFe) {
  const int empresa = obterEmpresaNotaFiscal(rNFe.id_nota);
  edoc::tx2::TOpcoesRPS opcoes;
  opcoes.birigui = Campo(Q_Parametros, "CIDADE") == edoc::tx2::kCidadeBirigui;
  TStringList impressora;
  adicionarImpressoraEdoc(impressora, empresa);
  if (impressora.Count() > 0) opcoes.impressora = impressora.Strings(0).mid(int(qstrlen("IMPRESSORA=")));
  TNFe email;
  email.id_nota = rNFe.id_nota;
  incluirEmailNFSe(email);
  for (int i = 0; i < email.NFe->Count(); ++i) opcoes.email << email.NFe->Strings(i);
  edoc::tx2::TFonteNFSeBanco fonte;
  const QStringList rps = edoc::tx2::gerarRPS(rNFe.id_nota, opcoes, fonte);
  rNFe.NFe = std::make_shared<TStringList>();
  for (const QString& l : rps) rNFe.NFe->Add(l);
  gravarTX2NFe(rNFe.id_nota, *rNFe.NFe);
}

// ------------------------------------------------------------------------------- send

void TF_eDoc::enviarNFSeSelecionadas(TQuery* selecao) {
  if (!selecao || !verificaSelecaoEnvio(QStringLiteral("E"))) return;
  try {
    if (!selecao->IsEmpty()) atualizarStatusNFSe();
    RichProgresso->Lines()->Clear();
    enviarLoteNFSe(*selecao);
    exibirLog(QString(), clBlack);
    gerenciarBoletosNFe(*selecionarNFSe());
    reselecionarDocumentos(selecionarNFSe());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

void TF_eDoc::enviarLoteNFSe(TQuery& selecao) {
  const QString cidade = Campo(Q_Parametros, "CIDADE"), cnpj = Campo(Q_Parametros, "CNPJ");
  exibirLog(QStringLiteral("Montando lote de envio NFSe..."), clBlack);
  std::vector<QStringList> blocos;
  QStringList numeros;
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    const int id = selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
    setarSituacaoNFeProcessamento(id);
    atualizarNumeracaoNFe(selecao);
    TNFe nfse;
    nfse.id_nota = id;
    gerarNFSe(nfse);
    QStringList linhas;
    for (int i = 0; i < nfse.NFe->Count(); ++i) linhas << nfse.NFe->Strings(i);
    blocos.push_back(linhas);
    numeros << Texto(selecao, "NUMERO_DOCUMENTO");
    exibirLog(QStringLiteral("NFSe ") + Texto(selecao, "NUMERO_DOCUMENTO") + QStringLiteral(" adicionada ao lote."), clBlack);
  }
  exibirLog(QStringLiteral("Enviando Lote...aguardando retorno..."), clBlack);
  TStringList campos;
  campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(edoc::tx2::textoLoteNFSe(cidade, blocos)));
  const QString resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("nfse/envia"), campos);
  const QStringList linhas = edoc::LinhasResposta(resposta);
  for (int i = 0; i < linhas.size(); ++i) {
    const QString& linha = linhas[i];
    try {
      QString consulta, rps, serie;
      if (edoc::nfse::rpsExistente(linha, rps, serie)) {
        consulta = consultarNFSeExistente(cnpj, rps, serie);
      } else {
        const QString handle = edoc::nfse::handleDaLinha(linha, cliente_->delimitador());
        if (handle.isEmpty()) break;
        edoc::validaException(linha, cliente_->delimitador());
        {
          // The server answers one line per RPS in the lot's order: this line's RPS.
          auto dialogo = std::make_unique<TF_eDocSetaChaveNFSe>(this);
          dialogo->edNFSe->SetText(numeros.value(i, numeros.isEmpty() ? QString() : numeros.last()));
          dialogo->ShowModal();
        }
        TStringList resolve;
        resolve.Add(QStringLiteral("NomeCidade=") + edoc::CodificaURL(cidade));
        resolve.Add(QStringLiteral("Handle=") + edoc::CodificaURL(handle));
        cliente_->Post(edoc::kPrefixo + QStringLiteral("nfse/resolve"), resolve);
        consulta = cliente_->Get(Consulta() + QStringLiteral("&visao=TspdNFSe&Filtro=handle=") + edoc::CodificaURL(handle));
      }
      edoc::validaException(consulta, cliente_->delimitador());
      TRetornoManager r;
      interpretarRetornoNFSe(edoc::LinhasResposta(consulta).value(0), r);
      aplicarRetornoNFSe(r);
      exibirRetornoDocumento(r, QStringLiteral("NFS-e"));
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      exibirLog(e.Message(), clRed);
      reselecionarDocumentos(&selecao);
    }
  }
}

// ------------------------------------------------------------------------------- answers

void TF_eDoc::interpretarRetornoNFSe(const QString& linha, TRetornoManager& r) {
  edoc::nfse::lerLinhaNFSe(linha, cliente_->delimitador(), r);
}

void TF_eDoc::aplicarRetornoNFSe(TRetornoManager& r) {
  const QString& s = r.situacao;
  if (s == QLatin1String("A")) {
    setarSituacaoNFeAutorizada(r);
  } else if (s == QLatin1String("G")) {
    setarSituacaoNFeDenegada(r.id_documento);
  } else if (s == QLatin1String("C")) {
    setarSituacaoNFeCancelada(r.id_documento, r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento);
  } else if (s == QLatin1String("P")) {
    setarSituacaoNFeProcessamento(r.id_documento);
  } else if (s == QLatin1String("D")) {
    descartarNFSe(r.id_documento);
    setarSituacaoNFeDigitacao(r.id_documento);
  }
}

QString TF_eDoc::consultarNFSeExistente(const QString& cnpj, const QString& rps, const QString& serie) {
  return cliente_->Get(Consulta() + QStringLiteral("&Visao=TspdNFSe&Filtro=cnpj=") + cnpj + QStringLiteral("+and+nrps=") +
                       edoc::CodificaURL(rps) + QStringLiteral("+and+serie=") + edoc::CodificaURL(serie));
}

void TF_eDoc::obterHandleNFSe(double id_nota_fiscal, QString& handle) {
  const QString cnpj = Campo(Q_Parametros, "CNPJ");
  const QString resposta = cliente_->Get(edoc::kPrefixo +
                                         QStringLiteral("nfse/consulta?limite=1&Campos=handle&Visao=TspdNFSe&Filtro=cnpj=") +
                                         cnpj + QStringLiteral("+and+idintegracao=") + Id(id_nota_fiscal));
  if (UpperCase(resposta).contains(QStringLiteral("NENHUM")))
    throw Exception(QStringLiteral("NFSe não encontrada no Manager e-Doc! CNPJ ") + cnpj +
                    QStringLiteral("Código Integração: ") + Id(id_nota_fiscal));
  // The whole answer is the handle; only its line break is the transport's.
  handle = resposta.trimmed();
}

void TF_eDoc::descartarNFSe(double id_nota_fiscal) {
  try {
    QString handle;
    obterHandleNFSe(id_nota_fiscal, handle);
    TStringList campos;
    campos.Add(QStringLiteral("NomeCidade=") + edoc::CodificaURL(Campo(Q_Parametros, "CIDADE")));
    campos.Add(QStringLiteral("handle=") + edoc::CodificaURL(handle));
    edoc::validaException(cliente_->Post(edoc::kPrefixo + QStringLiteral("nfse/descarta"), campos), cliente_->delimitador());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas ao descartar NFse do Manager e-Doc!") + e.Message());
  }
}

// ------------------------------------------------------------------------------- resolve

void TF_eDoc::resolverNFSeSelecionadas(TQuery* selecao) {
  if (!selecao || !verificaSelecaoEnvio(QStringLiteral("R"))) return;
  try {
    if (!selecao->IsEmpty()) atualizarStatusNFSe();
    RichProgresso->Lines()->Clear();
    exibirLog(QStringLiteral("Resolvendo..."), clBlack);
    resolverNFSe(*selecao);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

void TF_eDoc::resolverNFSe(TQuery& selecao) {
  const QString cnpj = Campo(Q_Parametros, "CNPJ");
  auto semRegistro = [](const QString& r) { return UpperCase(r).contains(QStringLiteral("NENHUM")); };
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    try {
      const double id = selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
      exibirLog(QStringLiteral("NFSe ") + Texto(selecao, "NUMERO_DOCUMENTO"), clBlack);
      exibirLog(QStringLiteral("Consultando primeira tentativa..."), clBlack);
      QString resposta = cliente_->Get(Consulta() + QStringLiteral("&visao=TspdNFSe&Filtro=idintegracao=") + Id(id));
      edoc::validaException(resposta, cliente_->delimitador());
      bool nfseLocalizada = !semRegistro(resposta);
      if (!nfseLocalizada) {
        exibirLog(QStringLiteral("  NFSe não localizada..."), clBlack);
        exibirLog(QStringLiteral("Consultando segunda tentativa......"), clBlack);
        resposta = consultarNFSeExistente(cnpj, Texto(selecao, "NUMERO_DOCUMENTO"), Texto(selecao, "SERIE"));
        edoc::validaException(resposta, cliente_->delimitador());
        nfseLocalizada = !semRegistro(resposta);
      }
      if (nfseLocalizada) {
        exibirLog(QStringLiteral("Resolvendo NFSe..."), clBlack);
        TRetornoManager r;
        interpretarRetornoNFSe(edoc::LinhasResposta(resposta).value(0), r);
        // An RPS found by its number may carry no integration id: it is the row's NFS-e.
        if (r.id_documento == 0) r.id_documento = id;
        aplicarRetornoNFSe(r);
        exibirRetornoDocumento(r, QStringLiteral("NFS-e"));
      } else {
        setarSituacaoNFeDigitacao(id);
        exibirLog(QStringLiteral("  NFSe não localizada, envie-a novamente..."), clBlack);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      exibirLog(e.Message(), clRed);
      reselecionarDocumentos(&selecao);
    }
  }
  exibirLog(QString(), clBlack);
  reselecionarDocumentos(&selecao);
}

// ------------------------------------------------------------------------------- status

void TF_eDoc::atualizarStatusNFSe() {
  if (!btnAtualizaStatus->Enabled()) return;
  try {
    btnAtualizaStatus->SetEnabled(false);
    verificarCertificadoVencido(QString());
    // The service has no status request: production and the normal mode.
    lblAmbiente->SetCaption(QStringLiteral("Produção"));
    comboModo->SetItemIndex(0);
    comboModo->SetEnabled(false);
    GroupBoxMotivoContingencia->SetVisible(false);
    lblSefaz->SetCaption(QStringLiteral("-"));
    lblScan->SetCaption(QStringLiteral("-"));
    TimerAtualizaStatus->SetEnabled(false);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(e.Message());
  }
}

// ------------------------------------------------------------------------------- e-mail

void TF_eDoc::verificaSelecaoReenviarEmailNFSe(TQuery& query) {
  int linhas = 0;
  QStringList numeros;
  for (query.First(); !query.Eof(); query.Next()) {
    ++linhas;
    const QString s = Texto(query, "SITUACAO");
    if (s != QLatin1String("A") && s != QLatin1String("C")) numeros << Texto(query, "NUMERO_DOCUMENTO");
  }
  query.First();
  if (!numeros.isEmpty()) {
    MessageDlg(QStringLiteral("Para a(s) NFSe(s) ") + numeros.join(u',') +
                   QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                                  "NFSes Autorizadas ou Canceladas! "),
               mtWarning, mbOK);
    Abort();
  }
  if (linhas == 0) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma NFS-e para prosseguir! "), mtWarning, mbOK);
    Abort();
  }
}

void TF_eDoc::gerenciaReenvioemailsNFSe(TQuery& query) {
  verificaSelecaoReenviarEmailNFSe(query);
  if (MessageDlg(QStringLiteral("Deseja reenviar o email da NFS-e?"), mtConfirmation, mbYesNo) != mrYes) return;
  RichProgresso->Lines()->Clear();
  gerenciaEnvioemailsNFSe(query);
}

void TF_eDoc::enviarEmailNFSe(const QString&, double id_nota_fiscal, double id_entidade, const QString& numero,
                              const QString& nome) {
  try {
    const QString assunto = QStringLiteral("Envio de Nota de Serviço Eletronica - ") + numero;
    const QString texto =
        QStringLiteral("Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: ") + numero;
    exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
    exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
    TQuery Q_email;
    Q_email.SetName(QStringLiteral("Q_email"));
    Q_email.SetDatabaseName(QStringLiteral("Data_Base"));
    Q_email.SQL().SetText(edoc::sqlnfse::kEmailNFSe);
    Q_email.ParamByName(QStringLiteral("ID_ENTIDADE")).SetValue(Variant(id_entidade));
    Q_email.Open();
    if (Q_email.IsEmpty()) {
      exibirLog(QStringLiteral("Não existe email cadastrado para destinatário: ") + nome + QStringLiteral(", nota :") + numero,
                clRed);
      return;
    }
    for (Q_email.First(); !Q_email.Eof(); Q_email.Next()) {
      QString handle;
      obterHandleNFSe(id_nota_fiscal, handle);
      TStringList campos;
      campos.SetValues(QStringLiteral("EmailTomador"), Texto(Q_email, "EMAIL"));
      campos.SetValues(QStringLiteral("Handle"), handle);
      campos.SetValues(QStringLiteral("CNPJ"), Campo(Q_Parametros, "CNPJ"));
      campos.SetValues(QStringLiteral("NomeCidade"), Campo(Q_Parametros, "CIDADE"));
      campos.SetValues(QStringLiteral("EmailCCo"), QString());
      campos.SetValues(QStringLiteral("EmailCC"), QString());
      campos.SetValues(QStringLiteral("Assunto"), assunto);
      campos.SetValues(QStringLiteral("Texto"), texto);
      QStringList linhas;
      for (int i = 0; i < campos.Count(); ++i) linhas << campos.Strings(i);
      exibirLog(QStringLiteral("Enviando email..."), clBlack);
      const QString resposta = cliente_->PostTexto(edoc::kPrefixo + QStringLiteral("nfse/email"),
                                                   edoc::CodificaURL(linhas.join(QStringLiteral("\r\n"))));
      exibirLog(QStringLiteral("Recuperando retorno..."), clBlack);
      edoc::validaException(resposta, cliente_->delimitador());
      exibirLog(resposta + QStringLiteral("! Nota: ") + numero + QStringLiteral(" ! Destinatário :") + nome, clGreen);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    habilitaBotoes(true, false);
    exibirLog(e.Message(), clRed);
  }
}
