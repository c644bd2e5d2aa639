/*
 * Runs the whole cycle of a correction letter against the company's in-process NF-e component:
 * consult the note, send the event, store the letter, mail it, show its PDF. enviarCCE drives the
 * sequence and relies on the base class for storing, repositioning and failure handling. The steps
 * hand their outcome on through the shared TValores set: statusWord decides whether the sequence
 * goes on, and cStat tells the dialog whether the letter was accepted. spdNFe is made when the
 * form is shown, or on demand by the consultation and the preview, so sending can use it because
 * the consultation runs first.
 */
#include "module/edoc_control/U_CartaCorrecaoEletronicaComponente.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "module/edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"
#include "module/edoc_control/U_CartaCorrecao_p.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/vendor/Componentes.h"

namespace {

QString TextoCartaCorrecaoEletronicaComponente(const std::exception& e) {
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

// QSaveFile replaces the target only on commit, so a failed write leaves an earlier file of that
// name as it was. The byte count is compared to catch a partial write.
void GravaTexto(const QString& arquivo, const QString& texto) {
  QSaveFile f(arquivo);
  const QByteArray dados = texto.toUtf8();
  if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo + QStringLiteral(": ") + f.errorString());
}

// An unreadable file and an empty one both give an empty string; no error is raised.
QString LeTexto(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace

// The extra column brings the XML of the note's letter with the highest SEQUENCIAL_EVENTO into
// Q_NFe as XML_CCE, which the print dialog reads.
TF_CartaCorrecaoEletronicaComponente::TF_CartaCorrecaoEletronicaComponente(TComponent* AOwner)
    : TF_CartaCorrecaoEletronica(
          AOwner,
          QStringLiteral(",\n       (SELECT C2.XML FROM TAVRO_NFE.NOTA_FISCAL_CCE C2 WHERE C2.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
                         "           AND C2.SEQUENCIAL_EVENTO = (SELECT MAX(C3.SEQUENCIAL_EVENTO) FROM TAVRO_NFE.NOTA_FISCAL_CCE C3\n"
                         "                                        WHERE C3.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)) XML_CCE")) {
  F_CartaCorrecaoEletronicaComponente = this;
  SetName(QStringLiteral("F_CartaCorrecaoEletronicaComponente"));
  // With each address, the company's mail settings of the components (the password only to log in).
  Q_DadosEmail->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 8994*/ EM.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP, P.SENHA_EMAIL\n"
      "  FROM TAVRO_VEN.ENTIDADE_EMAIL EM, TAVRO_NFE.PARAMETROS P\n"
      " WHERE EM.TIPO_MAIL = 'FA' AND EM.ID_ENTIDADE = :ID_ENTIDADE AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
      " ORDER BY EM.ID_ENTIDADE_EMAIL"));
  // Comes last, once the name and the replaced mail query are in place.
  DoCreate();
}

TF_CartaCorrecaoEletronicaComponente::~TF_CartaCorrecaoEletronicaComponente() {
  // Cleared only while it still points here, because a list created later may have taken the
  // global over.
  if (F_CartaCorrecaoEletronicaComponente == this) F_CartaCorrecaoEletronicaComponente = nullptr;
}

std::unique_ptr<TF_CartaCorrecaoEletronica> CriarListaCCeComponentes(TComponent* Owner) {
  return std::make_unique<TF_CartaCorrecaoEletronicaComponente>(Owner);
}

// The function static gives all lists of this class one set that outlives the form, so values of
// an earlier send remain until they are cleared.
TF_CartaCorrecaoEletronica::TValores& TF_CartaCorrecaoEletronicaComponente::Valores() {
  static TValores valores;
  return valores;
}

// Each showing builds a new component for the current company and frees the previous one.
void TF_CartaCorrecaoEletronicaComponente::FormShow(TObject* Sender) {
  TF_CartaCorrecaoEletronica::FormShow(Sender);
  spdNFe.reset(CriarComponenteNFe(Empresa()));
}

// Q_NFe is opened again after the base step because XML_CCE is computed when the query opens;
// without this it would still hold the earlier letter.
void TF_CartaCorrecaoEletronicaComponente::B_NovoClick(TObject* Sender) {
  TF_CartaCorrecaoEletronica::B_NovoClick(Sender);
  AbreNFe(MainTable->FieldByName(QStringLiteral("CODIGO"))->AsFloat());
}

// The callers compare this text with "Autorizada", so the wording kept in the database steers the
// sending. DUAL yields one row, so the field is read without an empty check.
QString TF_CartaCorrecaoEletronicaComponente::descricaoSituacao(const QString& situacao) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT /*PRG# 8994*/ SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(:SITUACAO), 1, 100) DESCRICAO FROM DUAL"));
  q.ParamByName(QStringLiteral("SITUACAO")).SetAsString(situacao);
  q.Open();
  return q.FieldByName(QStringLiteral("DESCRICAO"))->AsString();
}

// Brings a consultation's answer into one shape. With codigoRetorno empty and situacao "100", the
// result has codigoRetorno "100", and its situacao is then derived from the number 100.
TRetornoManager TF_CartaCorrecaoEletronicaComponente::formatarRetornoConsulta(double id_documento,
                                                                               const TRetornoManager& retorno) {
  try {
    TRetornoManager r;
    r.id_documento = id_documento;
    r.chaveAcesso = retorno.chaveAcesso;
    r.protocolo = retorno.protocolo;
    // The consultation's reader leaves the status code and its reason in situacao and descricaoSituacao.
    r.codigoRetorno = retorno.codigoRetorno.isEmpty() ? retorno.situacao : retorno.codigoRetorno;
    r.descricaoRetorno = retorno.descricaoRetorno.isEmpty() ? retorno.descricaoSituacao : retorno.descricaoRetorno;
    // From here situacao holds a document state, no longer a status code; that is the form
    // descricaoSituacao takes.
    r.situacao = SituacaoPorCodigoRetorno(CodigoRetornoInteiro(r.codigoRetorno));
    return r;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \n") + TextoCartaCorrecaoEletronicaComponente(e));
  }
}

// Type "C" is a consultation already normalised by formatarRetornoConsulta, so its situacao is
// described directly. Type "T" is the event's answer, whose situacao is still a status code and
// must be mapped first. Other types change nothing.
void TF_CartaCorrecaoEletronicaComponente::validaRetornoTratado(const TRetornoManager& retSefaz, const QString& tipo) {
  TValores& v = Valores();
  if (tipo == QLatin1String("C")) {
    v.mensagem = retSefaz.descricaoRetorno;
    v.statusWord = descricaoSituacao(retSefaz.situacao);
    exibirLog(v.mensagem, clBlack);
  } else if (tipo == QLatin1String("T")) {
    v.statusWord = descricaoSituacao(SituacaoEventoPorCodigoRetorno(CodigoRetornoInteiro(retSefaz.situacao)));
    if (v.statusWord == QLatin1String("Autorizada")) {
      v.protocolo = retSefaz.protocolo;
      exibirLog(retSefaz.descricaoRetorno, clGreen);
    } else {
      // A refused event leaves its raw code as the status word, which can't match "Autorizada" and
      // appears in the error text of enviarCCE.
      v.statusWord = retSefaz.situacao;
      exibirLog(retSefaz.descricaoRetorno, clRed);
    }
  }
}

void TF_CartaCorrecaoEletronicaComponente::consultarNFeManagerEdoc() {
  if (!spdNFe) spdNFe.reset(CriarComponenteNFe(Empresa()));
  // Cleared before the call, so that an exception can't leave the "Autorizada" of an earlier
  // consultation behind.
  Valores().statusWord.clear();
  const QString retorno = spdNFe->ConsultarNF(Chave());
  validaException(retorno);
  TRetornoManager r;
  LerRetornoConsulta(retorno, r);
  // The id may be 0 here because validaRetornoTratado doesn't read it.
  validaRetornoTratado(formatarRetornoConsulta(0, r), QStringLiteral("C"));
}

// Two levels of handling: an error while sending is shown and still leads to a stored row, while
// errors outside that block go to FalhaEnvio. EAbort passes through both levels, and the controls
// are enabled again on its way out.
void TF_CartaCorrecaoEletronicaComponente::enviarCCE(TObject*) {
  TValores& v = Valores();
  try {
    // Reopened to read the current EVENTO; this number goes into the event and later identifies
    // the letter's file.
    Q_buscaEvento->Close();
    Q_buscaEvento->Open();
    idEvento = short(Q_buscaEvento->FieldByName(QStringLiteral("EVENTO"))->AsInteger());
    // The dialog tests cStat after this call, so a "135" from an earlier send must not survive.
    v.cStat.clear();
    Detalhe->habilitarControles(false);
    Detalhe->logProgresso->Lines()->Clear();
    exibirLog(QStringLiteral("Configurando transmissão"), clBlack);
    exibirLog(QStringLiteral("Consultando situação da NFe..."), clBlack);
    v.mensagem.clear();
    consultarNFeManagerEdoc();
    // A note that isn't authorised stops here, before anything is sent or stored.
    if (v.statusWord != QLatin1String("Autorizada")) throw Exception(v.mensagem);

    QString xml;
    try {
      // Up to here the word described the note; from now on it describes the event.
      v.statusWord.clear();
      const QString texto = removeCaracteresEnter(Detalhe->TextoDigitado()).trimmed();
      // The time and its offset come from one result and are passed together, so they match each
      // other and the note's UF.
      const THoraEvento hora = HoraEventoEstado(DataServidor(), Q_NFe->FieldByName(QStringLiteral("UF"))->AsString());
      QString retorno;
      spdNFe->EnviarCCe(Chave(), texto, retorno, hora.fuso, idEvento, QStringLiteral("0"),
                        Q_NFe->FieldByName(QStringLiteral("CODIGO_ORGAO_SEFAZ"))->AsString(), hora.dataHora);
      validaException(retorno);
      // The component answers the retEnvEvento itself: the reader takes it inside an envelope.
      QString corpo = retorno.trimmed();
      // An XML declaration may stand only at the start of a document, so it is cut before the
      // wrapping. With a 21-character declaration, its closing mark is found at 19 and the body is
      // taken from 21.
      if (corpo.startsWith(QLatin1String("<?xml"))) corpo = corpo.mid(corpo.indexOf(QLatin1String("?>")) + 2);
      TRetornoManager r;
      LerRetornoEventoCTe(QStringLiteral("<retorno>") + corpo + QStringLiteral("</retorno>"), r);
      v.protocolo = r.protocolo;
      validaRetornoTratado(r, QStringLiteral("T"));
      // The file outlives its letter: it is this one's only for an authorised letter of this sequence.
      const QString arquivo = QDir(spdNFe->DiretorioXmlDestinatario()).filePath(Chave() + QStringLiteral("-cce.xml"));
      if (v.statusWord == QLatin1String("Autorizada") && QFile::exists(arquivo)) {
        xml = LeTexto(arquivo);
        // With idEvento 2, a file still holding sequence 1 fails this test and the letter is
        // stored without XML.
        if (!xml.contains(QStringLiteral("<nSeqEvento>%1</nSeqEvento>").arg(idEvento))) xml.clear();
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // An empty word makes autorizada false below, so the row is stored as not authorised and the
      // exception after it ends the send.
      v.statusWord.clear();
      Application->MessageBox(QStringLiteral("Problemas ao enviar CCe!\n") + TextoCartaCorrecaoEletronicaComponente(e), QStringLiteral("Atenção"),
                              MB_OK | MB_ICONERROR);
    }

    // Every send that reaches here leaves its row: a rejected one without protocol.
    const bool autorizada = v.statusWord.toUpper() == QLatin1String("AUTORIZADA");
    const double carta = GravaCarta(xml, autorizada, true);
    if (v.statusWord != QLatin1String("Autorizada"))
      throw Exception(QStringLiteral("    > ") + v.statusWord + QStringLiteral("\r\n    > ") + v.mensagem +
                      QStringLiteral("\r\rFalha no envio, CCe não registrada."));
    // Set only after the row is stored. It is a fixed value, whatever code the answer carried, and
    // it is what the dialog checks before closing.
    v.cStat = QStringLiteral("135");
    exibirLog(QStringLiteral("CCe enviada com sucesso!"), clGreen);
    // Must precede the mailing, which takes the XML from the current row of MainTable.
    ReabreNaCarta(carta);
    EnviarXMLCCeDestinatario(false);
    Detalhe->habilitarControles(true);
  } catch (const EAbort&) {
    Detalhe->habilitarControles(true);
    throw;
  } catch (const std::exception& e) {
    FalhaEnvio(TextoCartaCorrecaoEletronicaComponente(e));
  }
}

// The name depends on the key alone, so a later letter of the same note overwrites the file. The
// folder is joined without a separator and must therefore end in one.
QString TF_CartaCorrecaoEletronicaComponente::GravaXmlTemporario() {
  const QString arquivo = ObterDiretorioTemporario() + Chave() + QStringLiteral(".xml");
  GravaTexto(arquivo, MainTable->FieldByName(QStringLiteral("XML"))->AsString());
  return arquivo;
}

// Both files are made once for the current letter, and their paths are kept for the message to
// each address.
void TF_CartaCorrecaoEletronicaComponente::PreparaEmail() {
  xml_ = GravaXmlTemporario();
  pdf_ = ObterDiretorioTemporario() + Chave() + QStringLiteral(".pdf");
  spdNFe->ExportarCCe(MainTable->FieldByName(QStringLiteral("XML"))->AsString(), pdf_);
}

// Each row of Q_DadosEmail repeats the company's mail settings beside one address. They are
// written through a reference straight into the component, which uses them for the send below.
void TF_CartaCorrecaoEletronicaComponente::EnviaEmail(const QString& endereco) {
  vendor::TEmailSettings& s = spdNFe->EmailSettings;
  s.ServidorSmtp = Q_DadosEmail->FieldByName(QStringLiteral("SERVIDOR_SMTP"))->AsString();
  s.Porta = Q_DadosEmail->FieldByName(QStringLiteral("PORTA_SMTP"))->AsInteger();
  s.EmailRemetente = Q_DadosEmail->FieldByName(QStringLiteral("EMAIL_REMETENTE"))->AsString();
  s.Usuario = Q_DadosEmail->FieldByName(QStringLiteral("USUARIO_AUT_SMTP"))->AsString();
  s.Senha = Q_DadosEmail->FieldByName(QStringLiteral("SENHA_EMAIL"))->AsString();
  s.EmailDestinatario = endereco;
  // The settings object lives as long as the component, so copies left from before are removed.
  s.CC.clear();
  s.CCo.clear();
  s.Assunto = QStringLiteral("Envio de Nota Fiscal Eletrônica");
  s.Mensagem = QStringLiteral("Segue em anexo o XML da Carta de Correção Eletrônica");
  spdNFe->EnviarNotaDestinatarioAnexos(pdf_, xml_);
  exibirLog(QStringLiteral("Enviando email..."), clBlack);
}

// Previews the current row's letter. The PDF is looked up in the temporary folder under the digits
// of the key, and nothing opens when it isn't there.
void TF_CartaCorrecaoEletronicaComponente::B_FiltroClick(TObject*) {
  GravaXmlTemporario();
  if (!spdNFe) spdNFe.reset(CriarComponenteNFe(Empresa()));
  spdNFe->ImprimirCCe(MainTable->FieldByName(QStringLiteral("XML"))->AsString(), 0);
  const QString pdf = ObterDiretorioTemporario() + cartacorrecao::SoDigitos(Chave()) + QStringLiteral(".pdf");
  if (QFile::exists(pdf)) AbreArquivo(pdf);
}

// This list prints through the same step as its preview.
void TF_CartaCorrecaoEletronicaComponente::B_PrintClick(TObject* Sender) { B_FiltroClick(Sender); }
