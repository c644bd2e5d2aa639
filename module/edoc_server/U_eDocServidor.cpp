// The manager's checks at the document server (mode, certificate, numbering, paralysis) and
// the services shared across document kinds (mode box, communication notice, TX2 of an NF-e).
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_FaturamentoEdoc.h"

#include <QDir>
#include <QRegularExpression>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_DataFaturamento.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/edoc_control/tx2/SQL_TagsNFe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Campo;
using edocbd::Executa;
using edocbd::PaginaMostrada;
using edocbd::Valor;
using edocbd::Vazia;

}  // namespace

// ------------------------------------------------------------------------------- server checks

QString TF_eDoc::retornaModoCTe() {
  // In normal mode it returns before touching the screen. In contingency it also fills the
  // environment caption and sets the mode box, so calling it is not a plain query.
  const QString r = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/modo?getconfig"));
  edoc::validaException(r, cliente_->delimitador());
  const edoc::TModoCTeServidor m = edoc::LerModoCTeServidor(r);
  if (!m.contingencia) return QStringLiteral("NORMAL");
  // Only '2' gives Homologação; any other value is shown as Produção.
  lblAmbiente->SetCaption(m.ambiente == u'2' ? QStringLiteral("Homologação") : QStringLiteral("Produção"));
  // This index has to be set here: the text returned below is none of those selecionarModoServidor
  // maps outside the MDF-e page, so the box keeps the 1 chosen here.
  comboModo->SetItemIndex(1);
  GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() == 1);
  return QStringLiteral("CONTINGENCIA");
}

// `tipo` is the path segment of the document kind, and "nfse" also needs the town in the address.
// Failures end in a message box, EAbort apart, so the caller continues even when the validity is
// unknown.
void TF_eDoc::VerificaVencimentoCertificado(const QString& tipo) {
  try {
    // Cleared first because a certificate with enough days left writes no notice, and an old one
    // would stay on the screen.
    lblInfoCertificado->SetCaption({});
    const QString grupo = Campo(Q_Parametros, "EDOC_GRUPO"), cnpj = Campo(Q_Parametros, "CNPJ");
    // The town goes encoded: a blank or an accent would not make an address.
    const QString caminho = tipo == QLatin1String("nfse")
                                ? edoc::kPrefixo + tipo + QStringLiteral("/modo?GETVENCIMENTOCERTIFICADO&nomecidade=") +
                                      edoc::CodificaURL(Campo(Q_Parametros, "CIDADE")) + QStringLiteral("&Grupo=") + grupo +
                                      QStringLiteral("&CNPJ=") + cnpj
                                : edoc::kPrefixo + tipo + QStringLiteral("/modo?GETVENCIMENTOCERTIFICADO&Grupo=") + grupo +
                                      QStringLiteral("&CNPJ=") + cnpj;
    const QString r = cliente_->Get(caminho);
    edoc::validaException(r, cliente_->delimitador());
    const QString data = r.trimmed();
    if (data.isEmpty()) {
      lblInfoCertificado->SetCaption(QStringLiteral("Data de Validade do Certificado não encontrada!"));
      return;
    }
    lblInfoDataCertificado->SetCaption(data);
    lblInfoDataCertificado->Font()->SetColor(clNavy);
    // Both dates lose their time, so the difference is in whole days: a certificate ending today
    // at 23:59 gives 0 all day long. A date in another format makes the query fail and leads to
    // the message below.
    const Variant dias = Valor(QStringLiteral("SELECT TRUNC(TO_DATE(:DATA, 'dd/mm/yyyy hh24:mi:ss')) - TRUNC(SYSDATE) "
                                              "FROM DUAL"),
                               {{"DATA", Variant(data)}});
    const int restam = VarIsNull(dias) ? 0 : dias.AsInteger();
    const QString n = Campo(Q_Parametros, "QTD_DIAS_NOTIFICACAO");
    // Without a configured number the warning starts below 50 days: 49 left gives the red notice,
    // 50 stays navy. A text that is not a number becomes 0, which leaves no advance warning.
    const int aviso = n.isEmpty() ? 50 : n.toInt();
    if (restam > 0 && restam < aviso) {
      lblInfoCertificado->SetCaption(QStringLiteral("Faltam ") + QString::number(restam) +
                                     QStringLiteral(" Dia(s) para vencer o Certificado Digital!"));
      lblInfoDataCertificado->Font()->SetColor(clRed);
    } else if (restam == 0) {
      lblInfoCertificado->SetCaption(QStringLiteral("O Certificado Digital Vence Hoje!"));
      lblInfoDataCertificado->Font()->SetColor(clRed);
    } else if (restam < 0) {
      lblInfoCertificado->SetCaption(QStringLiteral("O Certificado Digital expirou!"));
      lblInfoDataCertificado->Font()->SetColor(clRed);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    MessageDlg(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager "
                              "eDoc!\r") +
                   e.Message(),
               mtError, mbOK);
  }
}

// The notes are those listed under key 1 of CLAUSULA_IN, so the list has to be filled before the
// call. One choice is made for all of them together.
void TF_eDoc::configurarImpressaoUnidadeTributada() {
  // NVL is needed because in Oracle a comparison with NULL is never true. An item with just one of
  // the two units filled in counts as different; one with neither does not.
  const Variant n = Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_NFE.ITEM_NOTA I\n"
                                         " WHERE I.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C "
                                         "WHERE C.CHAVE = 1)\n"
                                         "   AND NVL(I.UNIDADE_MEDIDA, ' ') <> NVL(I.UNIDADE_TRIBUTAVEL, ' ')"),
                          {});
  // A single differing item is enough to switch the whole list to the taxable unit.
  bool tributada = n.AsInteger() > 0;
  // The installations that always print the taxable unit are a setting of the installation.
  const Variant sempre = Valor(QStringLiteral("SELECT MIN(EDOC_UNIDADE_TRIBUTAVEL) FROM TAVRO.CONFIG_TAVRO"), {});
  if (!VarIsNull(sempre)) {
    const QString instalacao = NomeInstalacao();
    // Names are separated by ";", trimmed and put in upper case: "abc; Def" matches "DEF". The
    // other side is compared as it comes, so NomeInstalacao has to give upper case.
    for (const QString& nome : VarToStr(sempre).split(u';'))
      if (!nome.trimmed().isEmpty() && nome.trimmed().toUpper() == instalacao) tributada = true;
  }
  // The value is sent in both cases, 0 included, so the choice made for an earlier list does not
  // carry over to this one.
  const QString r = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/modo?ImprimirUnidadeTributada=") +
                                  (tributada ? QStringLiteral("1") : QStringLiteral("0")));
  edoc::validaException(r, cliente_->delimitador());
}

// The code and the word must both be present, because the digits 108 or 109 can also turn up
// inside a longer number such as an access key. Code 108 is tested first and wins if both appear.
bool TF_eDoc::verificarServicoParalisado(const QString& retorno) {
  const bool paralisado = retorno.toUpper().contains(QLatin1String("PARALISADO"));
  if (retorno.contains(QLatin1String("108")) && paralisado) {
    exibirLog(QStringLiteral("SEFAZ: Serviço paralizado Momentaneamente"), clRed);
    return true;
  }
  if (retorno.contains(QLatin1String("109")) && paralisado) {
    exibirLog(QStringLiteral("SEFAZ: Serviço paralizado sem Previsão"), clRed);
    return true;
  }
  return false;
}

namespace {
// Drops nine leading characters and cuts after the closing tag. For "</cteProc>", 10 characters
// long, found at position 500, it returns 510 characters. Without the tag the whole remainder
// comes back, and a reply of nine characters or fewer gives an empty text.
QString CortarAte(const QString& retorno, const QString& fim) {
  const QString resto = retorno.mid(9);
  const qsizetype p = resto.indexOf(fim);
  return p < 0 ? resto : resto.left(p + fim.size());
}
}  // namespace

QString TF_eDoc::extrairProcEventoCTe(const QString& retorno) {
  return CortarAte(retorno, QStringLiteral("</procEventoCTe>"));
}

// ------------------------------------------------------------------------------- services across kinds

void TF_eDoc::selecionarModoServidor(const QString& modo) {
  const QString m = modo.toUpper();
  // The MDF-e page uses two positions: NORMAL or an empty name gives 0, any other name gives 1.
  if (PaginaMostrada(TabSheetMDFe)) comboModo->SetItemIndex(m == QLatin1String("NORMAL") || m.isEmpty() ? 0 : 1);
  else if (m == QLatin1String("NORMAL")) comboModo->SetItemIndex(0);
  else if (m == QLatin1String("FSDA") || m == QLatin1String("FS")) comboModo->SetItemIndex(1);
  else if (m == QLatin1String("SVCAN") || m == QLatin1String("SVCRS")) comboModo->SetItemIndex(2);
  else if (m == QLatin1String("EPEC")) comboModo->SetItemIndex(3);
  GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() != 0);
  // Taken from the box after the choice, so it also holds the right position when the name matched
  // nothing.
  modoAnterior_ = comboModo->ItemIndex();
}

// Asks the server for the mode of the page's document kind, shows it, and uses the same request as
// the test of communication. Failures other than EAbort become the notice on the panel and do not
// reach the caller.
void TF_eDoc::carregarModoManager() {
  try {
    QString modo;
    if (TabSheetCTe->TabVisible() || PaginaMostrada(TabSheetViagem)) {
      modo = retornaModoCTe();
    } else {
      const QString caminho = PaginaMostrada(TabSheetMDFe) ? QStringLiteral("mdfe/modo?getconfig")
                                                                                     : QStringLiteral("nfe/modo?getconfig");
      modo = edoc::ValorConfiguracaoServidor(cliente_->Get(edoc::kPrefixo + caminho), QStringLiteral("ModoOperacao"));
    }
    selecionarModoServidor(modo);
    // Placed after the request and the selection, so the normal panels return only when both
    // succeeded.
    exibirFalhaComunicacao(false, {});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    FSemControle = true;
    exibirFalhaComunicacao(
        true, QStringLiteral("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. [") +
                  e.Message() + u']');
  }
}

// The notice and the working panels exclude each other: showing one hides the other and disables
// the buttons. Call it with false after a good reply, or the notice of an earlier failure stays.
void TF_eDoc::exibirFalhaComunicacao(bool mostrar, const QString& texto) {
  edoctela::MensagemFalhaComunicacao(MemoMensagemFalhaComunicacao, texto);
  pnlStatusComunicacaoManager->SetVisible(mostrar);
  GroupBoxProgresso->SetVisible(!mostrar);
  // An imported note keeps this group hidden even when communication works.
  GroupBoxEdoc->SetVisible(!mostrar && !NotaImportada());
  habilitaBotoes(!mostrar, pnlStatusComunicacaoManager->Visible());
}

// Returns whether the reply reports an expired certificate, and sets the screen in both cases:
// without the phrase it removes the notice and brings the panels back.
bool TF_eDoc::verificarCertificadoVencido(const QString& retorno) {
  const qsizetype p = retorno.toUpper().indexOf(QLatin1String("CERTIFICADO VENCIDO EM"));
  if (p < 0) {
    exibirFalhaComunicacao(false, {});
    return false;
  }
  // The notice takes 43 characters from the phrase on: 22 for the phrase itself and 21 for what
  // follows it. A shorter reply gives what there is.
  exibirFalhaComunicacao(true, QStringLiteral("Atenção! ") + retorno.mid(p, 43));
  return true;
}

bool TF_eDoc::existeGuiaRecolhimentoICMS(double id_ordem_compra_gado, double codigo_empresa) {
  return edocfat::ExisteGuiaRecolhimentoICMS(id_ordem_compra_gado, codigo_empresa);
}

void TF_eDoc::gravarTX2NFe(int id_nota_fiscal, const TStringList& tx2) { gravarTX2NFe(id_nota_fiscal, tx2.Text()); }

void TF_eDoc::gravarTX2NFe(int id_nota_fiscal, const QString& texto) {
  try {
    Executa(QStringLiteral("UPDATE TAVRO_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :TX2 WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
            {{"TX2", Variant(texto)}, {"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The send goes on without the stored text; the user sees why in the log.
    exibirLog(QStringLiteral("Não foi possível gravar o TX2 da NFe ") + QString::number(id_nota_fiscal) +
                  QStringLiteral(": ") + e.Message(),
              clRed);
  }
}

// The form supplies the surroundings, environment, printer, log and storage, and the generator
// works from those and the note's id. On return nfe carries the access key and the TX2 lines.
void TF_eDoc::gerarNFe(TNFe& nfe) {
  edoc::tx2::TContextoNFe contexto;
  contexto.ambiente = lblAmbiente->Caption();
  contexto.letra = letraAmbiente();
  contexto.ambientePagamento = ambientePagamento();
  const QString pagamento = edoc::tx2::letraDoAmbiente(contexto.ambientePagamento);
  // The payment letter may differ from the environment letter, since ambientePagamento can ask the
  // server when the caption is empty. With no answer it falls back to "P".
  contexto.letraPagamento = pagamento.isEmpty() ? QStringLiteral("P") : pagamento;
  contexto.impressoraEdoc = obterImpressoraEdoc();
  contexto.log = [this](const QString& texto, bool erro) { exibirLog(texto, erro ? clRed : clBlack); };
  // The store logs its own failure in red and lets the send go on.
  contexto.gravar = [this](int id, const QString& texto) { gravarTX2NFe(id, texto); };
  // The context is moved into the source here, so it must be complete by this line and not be used
  // after it. Its lambdas hold `this`, so the form has to outlive the source.
  edoc::tx2::TFonteNFeBanco fonte(std::move(contexto));
  edoc::tx2::TNFeTX2 tx2{nfe.id_nota, {}, {}};
  edoc::tx2::gerarNFe(tx2, fonte);
  nfe.chave_acesso = tx2.chave_acesso;
  // A new list is created each time, so whoever still shares an earlier one keeps it unchanged.
  nfe.NFe = std::make_shared<TStringList>();
  for (const QString& l : tx2.NFe) nfe.NFe->Add(l);
}

// Looks at the caption alone, and an empty or unrecognised one gives "P". letraAmbienteServidor
// goes further and asks the server before settling for that.
QString TF_eDoc::letraAmbiente() {
  const QString letra = edoc::tx2::letraDoAmbiente(lblAmbiente->Caption());
  return letra.isEmpty() ? QStringLiteral("P") : letra;
}

// `status` is the path of the status request after the common prefix. The server is asked only
// when the caption gives no letter, so a caption already shown saves the request.
QString TF_eDoc::letraAmbienteServidor(const QString& status) {
  QString letra = edoc::tx2::letraDoAmbiente(lblAmbiente->Caption());
  if (letra.isEmpty()) {
    // The send leaves the caption empty: the server's status record says, the caption unchanged.
    try {
      const QString r = cliente_->Get(edoc::kPrefixo + status);
      if (!edoc::validaExceptionSemRetornarExcecao(r)) letra = edoc::tx2::letraDoAmbiente(ValidarStatusNFeParametros(r).Ambiente);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception&) {
      // Unreachable: production stands.
    }
  }
  return letra.isEmpty() ? QStringLiteral("P") : letra;
}

// Returns the environment's text, not its letter, and an empty text when neither the caption nor
// the server gives one; gerarNFe turns that into "P".
QString TF_eDoc::ambientePagamento() {
  const QString legenda = lblAmbiente->Caption().trimmed();
  if (!legenda.isEmpty()) return legenda;
  // No status was shown yet: the server's status record says, and the caption stays as it is.
  try {
    const QString r = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfce/status"));
    if (!edoc::validaExceptionSemRetornarExcecao(r)) return ValidarStatusNFeParametros(r).Ambiente.trimmed();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    // Unreachable: production stands.
  }
  return {};
}

QString TF_eDoc::extrairXMLProc(const QString& retorno) const {
  // The tab decides which closing tag is looked for, so the reply must belong to the page on
  // screen. With the wrong tag CortarAte would find nothing and return the reply uncut after its
  // prefix.
  const bool cte = TabSheetCTe->TabVisible() || PaginaMostrada(TabSheetViagem);
  return CortarAte(retorno, cte ? QStringLiteral("</cteProc>") : QStringLiteral("</nfeProc>"));
}

// Copies number, series and access key from the stored note into the rows on screen, without
// reopening their queries. If the note is not found, neither dataset is touched.
void TF_eDoc::atualizarNumeracaoNFe(TQuery& query) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM TAVRO_NFE.NOTA_FISCAL\n"
                                 " WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
  const Variant id = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
  q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(id);
  q.Open();
  if (!q.IsEmpty()) {
    auto escreve = [&q](TDataSet& d) {
      d.Edit();
      d.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->SetAsInteger(q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsInteger());
      // The series goes through an integer, so a stored "001" is shown as "1".
      d.FieldByName(QStringLiteral("SERIE"))->SetAsString(QString::number(q.FieldByName(QStringLiteral("SERIE"))->AsInteger()));
      d.FieldByName(QStringLiteral("CHAVE_ACESSO"))->SetAsString(q.FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString());
      d.Post();
    };
    // Located by the document's id, so two documents of one number each get their own.
    TQuery* doc = documentoAtual();
    // When both are the same dataset it is written just once, by the line below. If the id is not
    // in the document query, that query gets no edit; when found, it is left on that row.
    if (doc && doc != &query && doc->Locate(QStringLiteral("ID_NOTA_FISCAL"), id)) escreve(*doc);
    escreve(query);
  }
  // Lets the screen show the new numbers during a long run. It also handles any other waiting
  // event, so handlers of the form can run in the middle of the caller's loop.
  Application->ProcessMessages();
}

// 0 means that the note was not found or has no company, so callers must not take it for a company
// code.
int TF_eDoc::obterEmpresaNotaFiscal(double id_nota_fiscal) {
  const Variant v = Valor(QStringLiteral("SELECT CODIGO_EMPRESA FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                          {{"ID", Variant(id_nota_fiscal)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}
