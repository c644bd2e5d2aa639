// The notification queue's rows as both managers write them: the carrier e-mail of the shipping
// lists and the e-mail that carries a customer's shipping file.
#include "module/edoc_control/U_EmailTransportadora.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <memory>

#include "module/edoc_control/U_PassosRomaneio.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace {

using edocpassos::Consulta;

// A missing column and a null both give empty text, so a template or list line is still built
// without that value.
QString TextoEmailTransportadora(const TDataSet& q, const char* campo) {
  const TField* f = q.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsString() : QString();
}

// Only the missing column is tested here; NumeroSimples turns a null into empty text itself.
QString NumeroEmailTransportadora(const TDataSet& q, const char* campo) {
  const TField* f = q.FindField(QString::fromLatin1(campo));
  return f ? edocnotif::NumeroSimples(f->Value()) : QString();
}

// Every invoice of the shipping lists holding an NF-e of key 15, for carriers that take the
// e-mail; the highest list first.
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

// Besides the subject and body, this brings the process number that each queued notification must
// carry.
const QString kAutoTexto = QStringLiteral(
    "SELECT A.ASSUNTO, A.MENSAGEM, A.ID_PROCESSO_NOTIFICACAO FROM TAVRO.AUTO_TEXTO A WHERE A.ID_AUTO_TEXTO = :ID_AUTO_TEXTO");

// One row per distinct address of the carrier, with the sender and name of the company repeated on
// each. A carrier without addresses gives no row at all, even when the company exists.
const QString kDadosEmailTransp = QStringLiteral(
    "SELECT DISTINCT EE.EMAIL DESTINO, E.MAIL_FATURAMENTO_SAIDA REMETENTE, E.RAZAO_SOCIAL\n"
    "  FROM TAVRO_VEN.TRANSPORTADORA T, TAVRO_VEN.ENTIDADE_EMAIL EE, TAVRO_FIS.EMPRESA E\n"
    " WHERE T.SEQUENCIAL_TRANSPORTADORA = :SEQUENCIAL_TRANSPORTADORA\n"
    "   AND EE.ID_ENTIDADE = T.ID_ENTIDADE\n"
    "   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    " ORDER BY EE.EMAIL");

// The company's shipping-file text; none unless it is of process 7.
const QString kAutoTextoExpedicao = QStringLiteral(
    "SELECT P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL ID_AUTO_TEXTO, PN.REMETENTE_DEFAULT, AT.MENSAGEM, AT.ASSUNTO\n"
    "  FROM TAVRO_VEN.PARAMETROS P, TAVRO.AUTO_TEXTO AT, TAVRO.PROCESSO_NOTIFICACAO PN\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND AT.ID_AUTO_TEXTO (+) = P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL\n"
    "   AND PN.ID_PROCESSO_NOTIFICACAO (+) = AT.ID_PROCESSO_NOTIFICACAO\n"
    "   AND PN.ID_PROCESSO_NOTIFICACAO = 7");

// A transaction of its own on the main connection, rolled back unless confirmed.
class TransacaoEmailTransportadora {
public:
  // Starts a transaction only when none is open. Inside a caller's transaction, or without the
  // connection, propria_ stays false, and neither Confirma nor the destructor touches db_.
  TransacaoEmailTransportadora() : db_(TDatabase::Find(QStringLiteral("Data_Base"))) {
    if (db_ && !db_->InTransaction()) {
      db_->StartTransaction();
      propria_ = true;
    }
  }
  // Runs while an exception unwinds, so a failed step is undone before the surrounding catch
  // writes its log line.
  ~TransacaoEmailTransportadora() {
    if (propria_ && db_->InTransaction()) db_->Rollback();
  }
  void Confirma() {
    if (propria_ && db_->InTransaction()) db_->Commit();
    // Cleared after the commit, so the destructor has nothing left to undo. If Commit throws, the
    // flag is still set and the destructor rolls back.
    propria_ = false;
  }

private:
  TDatabase* db_;
  bool propria_ = false;
};

}  // namespace

namespace edocbd {

// Queues one e-mail row, marked as not yet sent, and returns its id so that attachments can be
// tied to it. With confirma the block ends in COMMIT, which closes all pending work on the
// connection and not just this row; leave it off when attachments must stand or fall with the
// notification.
double InserirNotificacao(double processo, const Variant& remetente, const QString& destinatario, const QString& assunto,
                          const QString& mensagem, const QString& chave, double codigo_empresa, bool comHora, bool confirma) {
  // The id is drawn before the insert because the caller needs it afterwards for the attachment
  // rows.
  const double id = ProximaSequencia(QStringLiteral("TAVRO.SQ_NOTIFICACAO"));
  const std::unique_ptr<TQuery> q = Consulta(
      QStringLiteral("BEGIN\n"
                     "  INSERT INTO TAVRO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO,\n"
                     "    TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)\n"
                     "  VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, %1, TRIM(USER), :TIPO, :REMETENTE,\n"
                     "    :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA);\n"
                     "%2"
                     "END;")
          .arg(comHora ? QStringLiteral("SYSDATE") : QStringLiteral("TRUNC(SYSDATE)"),
               confirma ? QStringLiteral("  COMMIT;\n") : QString()));
  const std::pair<const char*, Variant> params[] = {{"ID_NOTIFICACAO", Variant(id)},
                                                    {"ID_PROCESSO_NOTIFICACAO", Variant(processo)},
                                                    {"TIPO", Variant(QStringLiteral("E"))},
                                                    {"REMETENTE", remetente},
                                                    {"DESTINATARIO", Variant(destinatario)},
                                                    {"ASSUNTO", Variant(assunto)},
                                                    {"MENSAGEM", Variant(mensagem)},
                                                    {"TABELA", Variant(QStringLiteral("TAVRO_NFE.NOTA_FISCAL"))},
                                                    {"CHAVE", Variant(chave)},
                                                    {"CODIGO_EMPRESA", Variant(codigo_empresa)}};
  for (const auto& [nome, valor] : params) q->ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q->ExecSQL();
  return id;
}

// Ties a file's content to a notification already inserted under id_notificacao. It does not
// commit: that is left to the caller's transaction.
void InserirAnexoNotificacao(double id_notificacao, const QString& arquivo) {
  QFile f(arquivo);
  // Opening the file first means an unreadable one throws before a sequence number is drawn or a
  // row written.
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Arquivo não encontrado: ") + arquivo);
  const std::unique_ptr<TQuery> anexo = Consulta(QStringLiteral(
      "INSERT INTO TAVRO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)\n"
      "VALUES (:ID_NOTIFICACAO_ANEXO, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)"));
  anexo->ParamByName(QStringLiteral("ID_NOTIFICACAO_ANEXO"))
      .SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO.SQ_NOTIFICACAO_ANEXO")));
  anexo->ParamByName(QStringLiteral("ID_NOTIFICACAO")).SetAsFloat(id_notificacao);
  TParam& bytes = anexo->ParamByName(QStringLiteral("ANEXO"));
  bytes.SetDataType(ftBlob);
  // Latin-1 maps each byte to the one character of the same value, for example byte 0xE7 to
  // U+00E7, so binary content passes through the text unchanged. Decoding as UTF-8 would alter
  // bytes that are not valid sequences.
  bytes.SetValue(Variant(QString::fromLatin1(f.readAll())));
  // Only the name is stored, without its folder: /exped/123.txt becomes 123.txt.
  anexo->ParamByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(QFileInfo(arquivo).fileName());
  anexo->ExecSQL();
}

}  // namespace edocbd

namespace edocnotif {

// The platform's Exception already holds its message as a QString; what() of other exceptions is
// read as UTF-8.
QString MensagemErro(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

// Writes a number as plain digits, without exponent or thousands separator, so it can serve as a
// key or be compared as text. Null and empty give empty text, and a string passes through
// untouched.
QString NumeroSimples(const Variant& valor) {
  if (VarIsNull(valor) || VarIsEmpty(valor)) return QString();
  if (VarIsStr(valor)) return VarToStr(valor);
  const double d = valor.AsFloat();
  // Below 9.0e15 a double still holds every whole number exactly and fits in qint64, so 1234567.0
  // becomes 1234567.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return QString::number(qint64(d));
  // Fractions are written with ten decimals and lose the trailing zeros: 12.5 goes through
  // 12.5000000000 back to 12.5.
  return QString::number(d, 'f', 10).remove(QRegularExpression(QStringLiteral("0+$")));
}

// Replaces every occurrence, ignoring case, so <numero_pedido> in a text matches <NUMERO_PEDIDO>.
// The marker is escaped to be matched literally and not as a pattern.
QString SubstituiMarcador(QString texto, const QString& marcador, const QString& valor) {
  return texto.replace(QRegularExpression(QRegularExpression::escape(marcador), QRegularExpression::CaseInsensitiveOption),
                       valor);
}

// Queues one e-mail per carrier address for each block of up to ten invoices of a shipping list.
// The authorized NF-e of the selection go to key 15, kTransportadora widens them to whole lists,
// and the loop below cuts the result into blocks. The cursor of selecao is moved along the way, so
// the caller cannot count on its position afterwards.
void EnviarEmailTransportadora(TQuery& selecao, const TLog& log, const TAnexosNota& anexos) {
  // Ids left under key 15 by an earlier use would bring their shipping lists into this run.
  LimpaClausulaIn(15);
  for (selecao.First(); !selecao.Eof(); selecao.Next())
    if (TextoEmailTransportadora(selecao, "SITUACAO") == QLatin1String("A"))
      InsereClausulaIn(15, Variant(selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
  const std::unique_ptr<TQuery> notas = Consulta(kTransportadora);
  notas->Open();
  if (notas->IsEmpty()) return;
  log(QStringLiteral("Enviando e-mail para Transportadora ..."), clBlack);
  // The selection stands on its last NF-e: its company and id go on every notification of the
  // run, whichever rows the attachments visit.
  const QString chave = selecao.IsEmpty() ? QString() : NumeroSimples(selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  // Read now because the attachment search further down moves the selection to other rows.
  const double empresa = selecao.IsEmpty() ? 0 : selecao.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
  const std::unique_ptr<TQuery> texto = Consulta(kAutoTexto);
  const std::unique_ptr<TQuery> enderecos = Consulta(kDadosEmailTransp);
  QString atual, transportadora, lista, assunto, mensagem;
  QStringList chaves;
  int conta = 0;
  const QString crlf = QStringLiteral("\r\n");
  notas->First();
  while (!notas->Eof()) {
    // An empty atual marks the start of a block. Texts and addresses are loaded here once and
    // serve all its invoices; the list marker stays in mensagem until the block is complete.
    if (atual.isEmpty()) {
      texto->Close();
      texto->ParamByName(QStringLiteral("ID_AUTO_TEXTO")).SetValue(notas->FieldByName(QStringLiteral("ID_AUTO_TEXTO"))->Value());
      texto->Open();
      enderecos->Close();
      enderecos->ParamByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"))
          .SetValue(notas->FieldByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"))->Value());
      enderecos->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(empresa));
      enderecos->Open();
      assunto = TextoEmailTransportadora(*texto, "ASSUNTO");
      mensagem = TextoEmailTransportadora(*texto, "MENSAGEM");
      for (QString* t : {&assunto, &mensagem}) {
        *t = SubstituiMarcador(*t, QStringLiteral("<placa_veiculo>"), TextoEmailTransportadora(*notas, "PLACA_VEICULO"));
        *t = SubstituiMarcador(*t, QStringLiteral("<sequencial_romaneio>"), NumeroEmailTransportadora(*notas, "SEQUENCIAL_ROMANEIO"));
        *t = SubstituiMarcador(*t, QStringLiteral("<razao_social_empresa>"), TextoEmailTransportadora(*enderecos, "RAZAO_SOCIAL"));
        *t = SubstituiMarcador(*t, QStringLiteral("<razao_social_transportadora>"), TextoEmailTransportadora(*notas, "RAZAO_SOCIAL"));
      }
    }
    lista += QStringLiteral("     Pedido: ") + TextoEmailTransportadora(*notas, "SEQUENCIAL_PEDIDO") + crlf + QStringLiteral("     Nota: ") +
             TextoEmailTransportadora(*notas, "NOTA_SAIDA") + crlf + QStringLiteral("     Data: ") +
             FormatDateTime(QStringLiteral("dd/mm/yyyy"), notas->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime()) +
             crlf + QStringLiteral("     Chave de Acesso: ") + TextoEmailTransportadora(*notas, "CHAVE_ACESSO") + crlf +
             QStringLiteral("     Peso Bruto: ") + TextoEmailTransportadora(*notas, "PESO_BRUTO") + QStringLiteral(" Kg ") + crlf +
             QStringLiteral("     Valor Total: R$ ") + TextoEmailTransportadora(*notas, "VALOR_TOTAL") + crlf + crlf;
    chaves << TextoEmailTransportadora(*notas, "CHAVE_ACESSO");
    // Kept in variables because Next moves on before the block is sent, and the log lines must
    // still name this list and carrier.
    atual = NumeroEmailTransportadora(*notas, "SEQUENCIAL_ROMANEIO");
    transportadora = NumeroEmailTransportadora(*notas, "SEQUENCIAL_TRANSPORTADORA");
    ++conta;
    notas->Next();
    // A block ends at the tenth invoice or when the list changes. With 23 invoices it gives 10, 10
    // and 3, the first two ending in CONTINUE...; with exactly 10 there is one block and no such
    // mark.
    const bool mesmo = !notas->Eof() && NumeroEmailTransportadora(*notas, "SEQUENCIAL_ROMANEIO") == atual;
    if (mesmo && conta < 10) continue;
    if (mesmo) lista += QStringLiteral("CONTINUE...");
    conta = 0;
    // The list goes into a copy, after the other markers were filled at the start of the block.
    const QString corpo = SubstituiMarcador(mensagem, QStringLiteral("<lista_dados_notas>"), lista);
    // A missing text or address is only logged; the run goes on to the next block.
    if (texto->IsEmpty()) {
      log(QStringLiteral("Texto de E-mail da Transportadora (") + transportadora + QStringLiteral(") não configurado!"), clBlack);
    } else if (enderecos->IsEmpty()) {
      log(QStringLiteral("Nenhum e-mail da Transportadora (") + transportadora + QStringLiteral(") configurado!"), clBlack);
    } else {
      // The group's selected invoices and their files, made once for every address.
      std::map<QString, QStringList> arquivos;
      bool algum = false;
      for (enderecos->First(); !enderecos->Eof(); enderecos->Next()) {
        // The try is inside the address loop, so an address that fails is rolled back and logged
        // while the others are still queued.
        try {
          TransacaoEmailTransportadora transacao;
          const double id =
              edocbd::InserirNotificacao(texto->FieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO"))->AsFloat(),
                                         enderecos->FieldByName(QStringLiteral("REMETENTE"))->Value(), TextoEmailTransportadora(*enderecos, "DESTINO"),
                                         assunto, corpo, chave, empresa, false, !anexos);
          // Without an attachment maker the insert was told to commit by itself. With one, it is
          // left pending so that the notification and its files are confirmed together.
          if (anexos) {
            for (const QString& k : chaves) {
              if (k.isEmpty()) continue;
              // Files are made on the first address and reused for the next ones. The entry is
              // stored only after anexos returns, so a failure there is tried again with the next
              // address.
              auto it = arquivos.find(k);
              if (it == arquivos.end()) {
                // The block can list invoices of the shipping list that are not in the selection;
                // those find no row, keep an empty list and get no attachment.
                QStringList feitos;
                for (selecao.First(); !selecao.Eof(); selecao.Next())
                  if (TextoEmailTransportadora(selecao, "CHAVE_ACESSO") == k) {
                    feitos = anexos(selecao);
                    break;
                  }
                it = arquivos.emplace(k, feitos).first;
              }
              for (const QString& a : it->second) edocbd::InserirAnexoNotificacao(id, a);
            }
          }
          transacao.Confirma();
          // One queued address is enough for the success line after the loop.
          algum = true;
        } catch (const EAbort&) {
          throw;
        } catch (const std::exception&) {
          log(QStringLiteral("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"), clBlack);
        }
      }
      if (algum)
        log(QStringLiteral("E-mail do Romaneio (") + atual + QStringLiteral(") enviado para Transportadora (") + transportadora +
                QStringLiteral(")."),
            clBlack);
    }
    // Emptying atual makes the next pass load texts and addresses again. assunto and mensagem need
    // no clearing, since that pass overwrites them.
    atual.clear();
    transportadora.clear();
    lista.clear();
    chaves.clear();
  }
  log(QStringLiteral("Envio de email para Transportadora finalizado."), clBlack);
}

// Queues the shipping file for one customer address, using the company's configured text with the
// order number filled in. With atomica the notification is not committed by its own insert, so it
// is confirmed or undone together with the attachment; if the caller already has a transaction
// open, that one decides.
bool NotificarArquivoExpedicao(const TLog& log, const QString& arquivo, const QString& destinatario, double codigo_empresa,
                               const QString& chave, const QString& numero_pedido, bool atomica) {
  const std::unique_ptr<TQuery> texto = Consulta(kAutoTextoExpedicao);
  texto->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(codigo_empresa));
  texto->Open();
  if (texto->IsEmpty()) {
    log(QStringLiteral("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi configurado! "
                       "Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo Expedição!"),
        clRed);
    // False tells the caller that no text is configured; nothing has been written at this point.
    return false;
  }
  const QString marcador = QStringLiteral("<NUMERO_PEDIDO>");
  const QString mensagem = SubstituiMarcador(TextoEmailTransportadora(*texto, "MENSAGEM"), marcador, numero_pedido);
  const QString assunto = SubstituiMarcador(TextoEmailTransportadora(*texto, "ASSUNTO"), marcador, numero_pedido);
  try {
    TransacaoEmailTransportadora transacao;
    // Process 7 is the one kAutoTextoExpedicao filters on. Unlike the carrier e-mails, these rows
    // keep the time of creation.
    const double id = edocbd::InserirNotificacao(7, texto->FieldByName(QStringLiteral("REMETENTE_DEFAULT"))->Value(),
                                                 destinatario, assunto, mensagem, chave, codigo_empresa, true, !atomica);
    edocbd::InserirAnexoNotificacao(id, arquivo);
    transacao.Confirma();
  } catch (const EAbort&) {
    // A silent stop must reach the caller and not be logged as a failed notification.
    throw;
  } catch (const std::exception& e) {
    log(QStringLiteral("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ") + MensagemErro(e),
        clRed);
  }
  return true;
}

}  // namespace edocnotif
