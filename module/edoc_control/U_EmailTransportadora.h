#pragma once
// The suite's notification queue as both managers fill it: one queued e-mail with its
// attachments, the carrier e-mail of a selection's shipping lists (one e-mail per vehicle load
// of at most ten invoices) and the e-mail that carries a customer's shipping file.
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

#include "platform/ui/Graphics.h"

class TQuery;
class Variant;

namespace edocbd {

// Queues one e-mail (kind "E", waiting to be sent) about an NF-e in TAVRO.NOTIFICACAO; gives its
// id. `comHora`: the server's date and time, else the date alone. `confirma`: the block commits
// by itself; without it the caller's transaction holds the row with its attachments.
double InserirNotificacao(double processo, const Variant& remetente, const QString& destinatario, const QString& assunto,
                          const QString& mensagem, const QString& chave, double codigo_empresa, bool comHora = true,
                          bool confirma = true);
// One attachment of a queued e-mail: the file's bytes under its name without the folder.
void InserirAnexoNotificacao(double id_notificacao, const QString& arquivo);

}  // namespace edocbd

namespace edocnotif {

using TLog = std::function<void(const QString& texto, TColor cor)>;
// The files a carrier e-mail attaches for the selection's current row (its XML and DANFE).
using TAnexosNota = std::function<QStringList(TQuery& selecao)>;

// The selection's authorised NF-e under work-table key 15; for each shipping list holding one,
// whose carrier takes e-mails, the highest list first: one e-mail per carrier address and group
// of at most ten invoices. With `anexos`, the selected invoices of a group go with their files,
// the e-mail and its files queued together or not at all.
void EnviarEmailTransportadora(TQuery& selecao, const TLog& log, const TAnexosNota& anexos = {});

// An error's text as the log writes it.
QString MensagemErro(const std::exception& e);

// A value as the log lines write numbers: whole numbers without decimals or separators.
QString NumeroSimples(const Variant& valor);

// A text with every `marcador` (in any case) replaced by `valor`.
QString SubstituiMarcador(QString texto, const QString& marcador, const QString& valor);

// The shipping-file e-mail of one address (notification process 7) with the file attached;
// false when the company has no shipping-file text (its red line written). `atomica`: the
// notification and its file are queued together or not at all.
bool NotificarArquivoExpedicao(const TLog& log, const QString& arquivo, const QString& destinatario, double codigo_empresa,
                               const QString& chave, const QString& numero_pedido, bool atomica);

}  // namespace edocnotif
