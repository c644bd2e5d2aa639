/*
 * Talks to the document server about NFS-e and turns its answers into state changes of the
 * manager's documents. Sending posts a lot, then takes the answer lines through key dialog,
 * resolve and consultation; resolving starts at the consultation. Both paths end the same way:
 * lerRetorno fills a record, aplicarRetorno acts on its letter and exibirRetorno shows it. The
 * client, the company's town and CNPJ and the manager's callbacks are shared by the methods. In
 * both loops a failure of one document is logged and the next follows, while an abort stops the
 * run.
 */
#include "module/edoc_control/U_eDocNFSeServidor.h"

#include <utility>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/tx2/SQL_TagsNFSe.h"
#include "module/edoc_control/tx2/U_TX2NFSe.h"
#include "module/edoc_control/U_eDocNFSeLeitor.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"

namespace edoc::nfse {

namespace {

// Built when asked: the prefix and the fields are constants of other units.
QString ConsultaNFSeServidor() { return kPrefixo + QStringLiteral("nfse/consulta?Campos=") + kCampos; }
// Ids travel as double; the cast to qint64 keeps the digits whole, where QString::number on the
// double 1234567 would give 1.23457e+06.
QString Id(double id) { return QString::number(qint64(id)); }

// The server names its NFS-e towns by these fixed texts on resolve and discard, whatever the
// company's own city; the e-mail names the company's.
const QString kCidadeResolve = QStringLiteral("BiriguiSP");
const QString kCidadeDescarte = QStringLiteral("Birigui");

}  // namespace

void VerificarSelecaoEmailNFSe(TDataSet& selecao) {
  int linhas = 0;
  QStringList numeros;
  // The whole selection is walked before anything is said, so one warning names the refused
  // documents together; only the first letter of SITUACAO counts.
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    ++linhas;
    const QString s = selecao.FieldByName(QStringLiteral("SITUACAO"))->AsString().left(1);
    if (s != QLatin1String("A") && s != QLatin1String("C"))
      numeros << selecao.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
  }
  selecao.First();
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

// An empty answer counts as located, since it lacks the word; lerRetorno then raises on it for
// want of fields.
bool NFSeLocalizada(const QString& resposta) { return !UpperCase(resposta).contains(QStringLiteral("NENHUM")); }

TServicoNFSe::TServicoNFSe(TClienteEdoc& cliente, QString cidade, QString cnpj, TFormularioNFSe formulario)
    : cliente_(cliente), cidade_(std::move(cidade)), cnpj_(std::move(cnpj)), f_(std::move(formulario)) {}

QString TServicoNFSe::consultarPorHandle(const QString& handle) {
  return cliente_.Get(ConsultaNFSeServidor() + QStringLiteral("&visao=TspdNFSe&Filtro=handle=") + CodificaURL(handle));
}

QString TServicoNFSe::consultarPorIntegracao(double id) {
  return cliente_.Get(ConsultaNFSeServidor() + QStringLiteral("&visao=TspdNFSe&Filtro=idintegracao=") + Id(id));
}

QString TServicoNFSe::consultarPorRps(const QString& rps, const QString& serie) {
  return cliente_.Get(ConsultaNFSeServidor() + QStringLiteral("&Visao=TspdNFSe&Filtro=cnpj=") + cnpj_ + QStringLiteral("+and+nrps=") +
                      CodificaURL(rps) + QStringLiteral("+and+serie=") + CodificaURL(serie));
}

QString TServicoNFSe::consultarExistente(const QString& linha) {
  QString rps, serie;
  rpsExistente(linha, rps, serie);
  return consultarPorRps(rps, serie);
}

QString TServicoNFSe::handle(double id) {
  // Only the handle field and at most one record are asked for, so the answer has no delimiters to
  // split.
  const QString resposta = cliente_.Get(kPrefixo + QStringLiteral("nfse/consulta?limite=1&Campos=handle&Visao=TspdNFSe&Filtro=cnpj=") +
                                        cnpj_ + QStringLiteral("+and+idintegracao=") + Id(id));
  if (!NFSeLocalizada(resposta))
    throw Exception(QStringLiteral("NFSe não encontrada no Manager e-Doc! CNPJ ") + cnpj_ + QStringLiteral("Código Integração: ") +
                    Id(id));
  // The whole answer is the handle; only its line break is the transport's.
  return resposta.trimmed();
}

void TServicoNFSe::descartar(double id) {
  try {
    const QString h = handle(id);
    TStringList campos;
    campos.Add(QStringLiteral("NomeCidade=") + CodificaURL(kCidadeDescarte));
    campos.Add(QStringLiteral("handle=") + CodificaURL(h));
    validaException(cliente_.Post(kPrefixo + QStringLiteral("nfse/descarta"), campos), cliente_.delimitador());
  } catch (const EAbort&) {
    // An abort keeps its type, so callers that let EAbort through still see it as one; other
    // failures get the prefix.
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas ao descartar NFse do Manager e-Doc!") + e.Message());
  }
}

void TServicoNFSe::lerRetorno(const QString& resposta, TRetornoManager& r) {
  // value(0) gives an empty string when the answer has no lines, and the line reader raises on
  // that instead of reading past the list.
  lerLinhaNFSe(LinhasResposta(resposta).value(0), cliente_.delimitador(), r);
}

// Hands the record to the callback of its letter; a letter without a branch here, such as E,
// changes nothing.
void TServicoNFSe::aplicarRetorno(TRetornoManager& r) {
  const QString& s = r.situacao;
  if (s == QLatin1String("A")) {
    f_.autorizada(r);
  } else if (s == QLatin1String("G")) {
    f_.denegada(r.id_documento);
  } else if (s == QLatin1String("C")) {
    f_.cancelada(r);
  } else if (s == QLatin1String("P")) {
    f_.processamento(r.id_documento);
  } else if (s == QLatin1String("D")) {
    // The discard comes first: when it raises, digitacao is not called and the failure reaches the
    // log of the calling loop.
    descartar(r.id_documento);
    f_.digitacao(r.id_documento);
  }
}

QString TServicoNFSe::numeroDaLinha(int linha, const QString& h, const std::vector<TDocumentoNFSe>& lote, TNumeroChave numero) {
  const QString ultimo = lote.empty() ? QString() : lote.back().numero;
  if (numero == TNumeroChave::OrdemDoLote) return linha < int(lote.size()) ? lote[std::size_t(linha)].numero : ultimo;
  // A line names its document only by the handle: the server's record of it says which.
  try {
    const QString resposta = consultarPorHandle(h);
    if (validaExceptionSemRetornarExcecao(resposta) || !NFSeLocalizada(resposta)) return ultimo;
    TRetornoManager r;
    lerRetorno(resposta, r);
    for (const TDocumentoNFSe& d : lote)
      if (qint64(d.id) == qint64(r.id_documento)) return d.numero;
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    // The consultation after the resolve reports what is wrong with this line.
  }
  return ultimo;
}

void TServicoNFSe::enviarLote(const std::vector<QStringList>& rps, const std::vector<TDocumentoNFSe>& lote,
                              TNumeroChave numero) {
  TStringList campos;
  campos.Add(QStringLiteral("arquivo=") + CodificaURL(tx2::textoLoteNFSe(cidade_, rps)));
  const QString resposta = cliente_.Post(kPrefixo + QStringLiteral("nfse/envia"), campos);
  const QStringList linhas = LinhasResposta(resposta);
  for (int i = 0; i < linhas.size(); ++i) {
    const QString& linha = linhas[i];
    try {
      QString consulta, rpsExiste, serie;
      // An RPS the server already holds is recognised before validaException sees the line, so it
      // is consulted by number and series with no key dialog and no resolve.
      if (rpsExistente(linha, rpsExiste, serie)) {
        consulta = consultarPorRps(rpsExiste, serie);
      } else {
        const QString h = handleDaLinha(linha, cliente_.delimitador());
        // A line without a handle ends the whole loop, not just this turn: later lines are not
        // handled.
        if (h.isEmpty()) break;
        validaException(linha, cliente_.delimitador());
        // The dialog runs before the resolve is posted, and the consultation after it, so that the
        // line read reflects the resolve.
        f_.chave(numeroDaLinha(i, h, lote, numero));
        TStringList resolve;
        resolve.Add(QStringLiteral("NomeCidade=") + kCidadeResolve);
        resolve.Add(QStringLiteral("Handle=") + h);
        cliente_.Post(kPrefixo + QStringLiteral("nfse/resolve"), resolve);
        consulta = consultarPorHandle(h);
      }
      validaException(consulta, cliente_.delimitador());
      TRetornoManager r;
      lerRetorno(consulta, r);
      // Applied before shown: if the discard inside fails, the catch logs the failure and no
      // result line appears.
      aplicarRetorno(r);
      f_.exibirRetorno(r);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      f_.log(e.Message(), clRed);
      f_.remarcar();
    }
  }
}

void TServicoNFSe::resolver(const std::vector<TDocumentoNFSe>& documentos) {
  for (const TDocumentoNFSe& d : documentos) {
    try {
      f_.log(QStringLiteral("NFSe ") + d.numero, clBlack);
      f_.log(QStringLiteral("Consultando primeira tentativa..."), clBlack);
      QString resposta = consultarPorIntegracao(d.id);
      // An exception answer leaves the turn here, so it does not reach digitacao as if the
      // document were missing; the second search is for an answer that plainly finds nothing.
      validaException(resposta, cliente_.delimitador());
      bool localizada = NFSeLocalizada(resposta);
      if (!localizada) {
        f_.log(QStringLiteral("  NFSe não localizada..."), clBlack);
        f_.log(QStringLiteral("Consultando segunda tentativa......"), clBlack);
        resposta = consultarPorRps(d.numero, d.serie);
        validaException(resposta, cliente_.delimitador());
        localizada = NFSeLocalizada(resposta);
      }
      if (localizada) {
        f_.log(QStringLiteral("Resolvendo NFSe..."), clBlack);
        TRetornoManager r;
        lerRetorno(resposta, r);
        // An RPS found by its number may carry no integration id: it is this NFS-e.
        if (r.id_documento == 0) r.id_documento = d.id;
        aplicarRetorno(r);
        f_.exibirRetorno(r);
      } else {
        // Here there is no record to discard at the server, so digitacao is called directly
        // instead of through aplicarRetorno.
        f_.digitacao(d.id);
        f_.log(QStringLiteral("  NFSe não localizada, envie-a novamente..."), clBlack);
      }
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      f_.log(e.Message(), clRed);
      f_.remarcar();
    }
  }
}

// Sends one message per address row of the recipient. Nothing is caught here, so a failure at one
// address stops the ones after it and reaches the caller.
void TServicoNFSe::enviarEmail(double id, double idEntidade, const QString& numero, const QString& nome) {
  const QString assunto = QStringLiteral("Envio de Nota de Serviço Eletronica - ") + numero;
  const QString texto = QStringLiteral("Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: ") + numero;
  f_.log(QStringLiteral("Configurando envio de email..."), clBlack);
  f_.log(QStringLiteral("Carregando parâmetros..."), clBlack);
  TQuery Q_email;
  Q_email.SetName(QStringLiteral("Q_email"));
  Q_email.SetDatabaseName(QStringLiteral("Data_Base"));
  Q_email.SQL().SetText(sqlnfse::kEmailNFSe);
  Q_email.ParamByName(QStringLiteral("ID_ENTIDADE")).SetValue(Variant(idEntidade));
  Q_email.Open();
  if (Q_email.IsEmpty()) {
    f_.log(QStringLiteral("Não existe email cadastrado para destinatário: ") + nome + QStringLiteral(", nota :") + numero, clRed);
    return;
  }
  for (Q_email.First(); !Q_email.Eof(); Q_email.Next()) {
    TStringList campos;
    campos.SetValues(QStringLiteral("EmailTomador"), Q_email.FieldByName(QStringLiteral("EMAIL"))->AsString());
    // The handle is looked up again for each address, and raises the not-found message before
    // anything is posted for it.
    campos.SetValues(QStringLiteral("Handle"), handle(id));
    campos.SetValues(QStringLiteral("CNPJ"), cnpj_);
    campos.SetValues(QStringLiteral("NomeCidade"), cidade_);
    // Empty values leave no line.
    campos.SetValues(QStringLiteral("EmailCCo"), QString());
    campos.SetValues(QStringLiteral("EmailCC"), QString());
    campos.SetValues(QStringLiteral("Assunto"), assunto);
    campos.SetValues(QStringLiteral("Texto"), texto);
    QStringList linhas;
    // The name=value lines are joined with CR LF and encoded as one text, so the separators are
    // encoded too.
    for (int i = 0; i < campos.Count(); ++i) linhas << campos.Strings(i);
    f_.log(QStringLiteral("Enviando email..."), clBlack);
    const QString resposta =
        cliente_.PostTexto(kPrefixo + QStringLiteral("nfse/email"), CodificaURL(linhas.join(QStringLiteral("\r\n"))));
    f_.log(QStringLiteral("Recuperando retorno..."), clBlack);
    validaException(resposta, cliente_.delimitador());
    f_.log(resposta + QStringLiteral("! Nota: ") + numero + QStringLiteral(" ! Destinatário :") + nome, clGreen);
  }
}

}  // namespace edoc::nfse
