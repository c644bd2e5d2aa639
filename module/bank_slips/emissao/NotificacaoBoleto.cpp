// The slip e-mail: one notification per slip to the client's finance addresses, in the
// company's own text, with the slip's PDF, queued through the framework's notification queue.
#include <QFileInfo>
#include <QStringList>
#include <memory>

#include "module/bank_slips/emissao/GerenciadoresEdoc.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto_p.h"
#include "module/framework/U_Notify.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

// Set after the first missing-address warning; while it is true, GerarNotificacaoEnvioBoleto lets
// further slips without an address pass silently and returns true.
bool boleto_p::EmailSemEnderecoAvisado = false;

namespace {

const char kSemParametros[] = "Esta empresa não está com parâmetros de Notificação configurados.";

QString SNotificacao(const TQuery& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome))->AsString(); }
Variant V(const TQuery& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome))->Value(); }

}  // namespace

// Gives one title's mail data, and no row unless its company has ENVIAR_EMAIL_BOLETO at 1. The
// outer joins (+) keep the row when the company has no text or notification process, leaving those
// columns null, so a missing sender is noticed later, not here. MAX reduces several related notes
// to one, so they do not multiply the row.
const QString& SqlDadosEmailBoleto() {
  static const QString sql = QStringLiteral(
      "SELECT P.ENVIAR_EMAIL_BOLETO, P.ID_AUTO_TEXTO, A.ASSUNTO, A.MENSAGEM, N.REMETENTE_DEFAULT,\n"
      "       N.ID_PROCESSO_NOTIFICACAO, C.ID_ENTIDADE, C.RAZAO_SOCIAL, C.CGC CLIENTE_CNPJ, T.CODIGO_EMPRESA,\n"
      "       T.SEQUENCIAL_TITULO_RECEBER, T.DATA_VENCIMENTO, E.CGC EMPRESA_CNPJ, E.RAZAO_SOCIAL EMPRESA_RAZAO_SOCIAL,\n"
      "       E.ENDERECO EMPRESA_ENDERECO, E.CEP EMPRESA_CEP, E.UF EMPRESA_UF, E.CIDADE EMPRESA_CIDADE,\n"
      "       (SELECT MAX(NS.NOTA_SAIDA) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA NS\n"
      "         WHERE R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER\n"
      "           AND NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA) NOTA_SAIDA\n"
      "  FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.PARAMETROS P, TAVRO.AUTO_TEXTO A, TAVRO.PROCESSO_NOTIFICACAO N,\n"
      "       TAVRO_FIN.CLIENTE C, TAVRO_FIS.EMPRESA E\n"
      " WHERE T.SEQUENCIAL_TITULO_RECEBER = :sequencial_titulo_receber\n"
      "   AND P.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
      "   AND P.ENVIAR_EMAIL_BOLETO = 1\n"
      "   AND A.ID_AUTO_TEXTO (+) = P.ID_AUTO_TEXTO\n"
      "   AND N.ID_PROCESSO_NOTIFICACAO (+) = A.ID_PROCESSO_NOTIFICACAO\n"
      "   AND C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
      "   AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA");
  return sql;
}

// Restricts the addresses to type 'FI'; the order by key keeps the recipient list the same from
// one run to the next.
const QString& SqlEntidadeEmailBoleto() {
  static const QString sql = QStringLiteral(
      "SELECT E.ID_ENTIDADE CODIGO_ENTIDADE, E.NOME, M.EMAIL, M.TIPO_MAIL\n"
      "  FROM TAVRO_VEN.ENTIDADE E, TAVRO_VEN.ENTIDADE_EMAIL M\n"
      " WHERE E.ID_ENTIDADE = :id_entidade\n"
      "   AND M.ID_ENTIDADE = E.ID_ENTIDADE\n"
      "   AND M.TIPO_MAIL = 'FI'\n"
      " ORDER BY M.ID_ENTIDADE_EMAIL");
  return sql;
}

// Joins the EMAIL values with semicolons, so two rows give "a;b" and no rows give an empty string.
// A null id matches nothing in SQL and so also ends up empty.
QString TF_eDocImpressaoBoleto::EmailsFinanceirosEntidade(const Variant& IdEntidade) {
  TQuery& q = *qryEntidade;
  q.Close();
  q.ParamByName(QStringLiteral("id_entidade")).SetValue(IdEntidade);
  q.Open();
  QStringList emails;
  for (q.First(); !q.Eof(); q.Next()) emails << SNotificacao(q, "EMAIL");
  q.Close();
  return emails.join(QChar(';'));
}

// Queues the mail for one slip. True does not prove that a mail was queued: it is also returned
// when sending is off, when the company has no parameters, or when a missing address is passed
// over. False comes from the first missing-address warning or from the queue itself.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar) {
  if (!Enviar) return true;
  const Variant envia = BuscaValorCampo(
      QStringLiteral("TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIN.PARAMETROS P"), QStringLiteral("P.ENVIAR_EMAIL_BOLETO"),
      QStringLiteral("T.SEQUENCIAL_TITULO_RECEBER"), QStringLiteral("P.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
      SequencialTitulo);
  // VarToStr turns a null into empty text, so a title without a matching parameter row counts as
  // switched off.
  if (VarToStr(envia) != QLatin1String("1")) return true;

  TQuery& d = *qryDadosEmail;
  d.Close();
  d.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(SequencialTitulo);
  d.Open();
  // Runs before the empty check below, so the id is read only if there is a row; otherwise Null
  // yields no addresses.
  const QString destinatarios = EmailsFinanceirosEntidade(d.IsEmpty() ? Null() : V(d, "ID_ENTIDADE"));
  if (d.IsEmpty()) {
    // The warning goes to a manager's log if one exists. Otherwise it is raised as an exception
    // when ImpressaoBoletoPelaTelaTituloReceber is set, which aborts the call, or shown in a
    // dialog, after which the slip counts as done.
    if (!ExibeLogGerenciadorEdoc(QString::fromUtf8(kSemParametros), clRed)) {
      const QString texto = QStringLiteral("ATENÇÃO! ") + QString::fromUtf8(kSemParametros);
      if (ImpressaoBoletoPelaTelaTituloReceber) throw Exception(texto);
      MessageDlg(texto, mtWarning, {mbOK});
    }
    return true;
  }

  // This pointer stays the owner: the list below receives a plain pointer, and the notification is
  // freed when the method returns.
  auto notificacao = std::make_unique<TNotificacoes>();
  TStringList lista;
  TNotificacoes& n = *notificacao;
  n.chave = Variant(SequencialTitulo);
  n.tabela = QStringLiteral("TAVRO_FIN.TITULO_RECEBER");
  n.remetente = V(d, "REMETENTE_DEFAULT");
  n.destinatario = destinatarios;
  n.assunto = V(d, "ASSUNTO");
  n.mensagem = V(d, "MENSAGEM");
  n.nome = V(d, "RAZAO_SOCIAL");
  n.codigoEmpresa = V(d, "CODIGO_EMPRESA");
  n.idProcesso = V(d, "ID_PROCESSO_NOTIFICACAO");
  n.Entidade->idEntidade = V(d, "ID_ENTIDADE");
  TEntidade& e = *n.Entidade;
  e.adicionarTag(QStringLiteral("<EMPRESA_CNPJ>"), V(d, "EMPRESA_CNPJ"));
  e.adicionarTag(QStringLiteral("<EMPRESA_RAZAO_SOCIAL>"), V(d, "EMPRESA_RAZAO_SOCIAL"));
  e.adicionarTag(QStringLiteral("<EMPRESA_ENDERECO>"), V(d, "EMPRESA_ENDERECO"));
  e.adicionarTag(QStringLiteral("<EMPRESA_CEP>"), V(d, "EMPRESA_CEP"));
  e.adicionarTag(QStringLiteral("<EMPRESA_UF>"), V(d, "EMPRESA_UF"));
  e.adicionarTag(QStringLiteral("<EMPRESA_CIDADE>"), V(d, "EMPRESA_CIDADE"));
  e.adicionarTag(QStringLiteral("<CLIENTE_CNPJ>"), V(d, "CLIENTE_CNPJ"));
  e.adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"), V(d, "RAZAO_SOCIAL"));
  // Registered with empty text because the query supplies no figures for these tags.
  for (const char* vazia : {"<CLIENTE_LISTA_ATRASADOS>", "<CLIENTE_TOTAL_ATRASADOS>", "<CLIENTE_LISTA_VENCER>",
                            "<CLIENTE_TOTAL_VENCER>", "<CLIENTE_LISTA_ABERTOS>", "<CLIENTE_TOTAL_ABERTOS>",
                            "<CLIENTE_LIMITE_CREDITO>", "<CLIENTE_SALDO_LIMITE_CREDITO>"})
    e.adicionarTag(QString::fromLatin1(vazia), QString());
  e.adicionarTag(QStringLiteral("<TITULO_DATA_VENCIMENTO>"), SNotificacao(d, "DATA_VENCIMENTO"));
  e.adicionarTag(QStringLiteral("<TITULO_NUMERO_NOTA>"), SNotificacao(d, "NOTA_SAIDA"));

  // A path from the caller wins; otherwise the slip is fetched by its title. If that gives no path
  // either, the mail goes out without attachment and without the LISTA_ANEXO tag.
  const QString caminho = Caminho.isEmpty() ? carregarBoleto(SequencialTitulo) : Caminho;
  if (!caminho.isEmpty()) {
    auto anexo = std::make_unique<TAnexo>();
    const QString nome = QFileInfo(caminho).fileName();
    anexo->nomeArquivo = nome;
    anexo->caminhoArquivo = caminho;
    anexo->tamanhoArquivo = getTamanhoArquivoFormatado(caminho);
    // release() hands the attachment to the list; until then the smart pointer frees it if a step
    // above throws.
    n.ListaAnexos->AddObject(nome, anexo.release());
    e.adicionarTag(QStringLiteral("<LISTA_ANEXO>"), nome);
  }

  const QString remetente = Trim(SNotificacao(d, "REMETENTE_DEFAULT"));
  // Both sides are needed, and blanks alone count as missing.
  if (!Trim(destinatarios).isEmpty() && !remetente.isEmpty()) {
    lista.AddObject(FloatToStr(SequencialTitulo), notificacao.get());
    // Created on first need and kept in the global for later slips.
    if (!Notify) Notify = std::make_unique<TF_Notify>();
    return Notify->notificar(&lista);
  }
  // Without a manager there is no log to write to, so the slip is passed over without a message.
  if (boleto_p::EmailSemEnderecoAvisado || !GerenciadorEdocAtribuido()) return true;
  // Looked up only to name the invoice in the messages below. If nothing matches, number and
  // series stay blank and the warnings are still written.
  auto nfe = boleto_p::Consulta(QStringLiteral(
      "SELECT F.NUMERO_DOCUMENTO, F.SERIE\n"
      "  FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL F\n"
      " WHERE R.SEQUENCIAL_TITULO_RECEBER = :sequencial_titulo_receber\n"
      "   AND NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
      "   AND NS.SITUACAO = 'I'\n"
      "   AND F.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
      "   AND F.SITUACAO = 'A'"));
  nfe->ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(SequencialTitulo);
  nfe->Open();
  const QString numero = nfe->IsEmpty() ? QString() : SNotificacao(*nfe, "NUMERO_DOCUMENTO");
  const QString serie = nfe->IsEmpty() ? QString() : SNotificacao(*nfe, "SERIE");
  // The two checks are independent, so a slip lacking both sender and recipient logs two lines.
  if (remetente.isEmpty())
    ExibeLogGerenciadorEdoc(QStringLiteral("É necessário informar o email do remetente(Processo Notificação 1) para a NFe ") +
                                numero + QStringLiteral(" série ") + serie,
                            clRed);
  if (Trim(destinatarios).isEmpty())
    ExibeLogGerenciadorEdoc(QStringLiteral("É necessário informar o email do destinatário(Grupo Financeiro dos emails da "
                                           "Entidade) para a NFe ") +
                                numero + QStringLiteral(" série ") + serie,
                            clRed);
  // Makes this the one call that reports failure: with the flag set, the next slip without an
  // address returns true above.
  boleto_p::EmailSemEnderecoAvisado = true;
  return false;
}
