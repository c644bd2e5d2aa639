#pragma once
// Expressions over a receivable title that more than one statement selects, written once so
// that the slip printed here and the slip sent to the registration service agree.
#include <QString>

// The abatement the title grants (DESCONTO_ABATIMENTO): the sum of the complements of its
// instructions that change the abatement with a numeric complement (read with blanks removed and
// "." as ","), negative for the instructions that subtract; 0 when none. `Titulo` is the alias of
// TAVRO_FIN.TITULO_RECEBER in the caller's statement. `SemNaoEnviar` leaves out the instructions
// the title's bank marks not to be sent (TAVRO_FIN.INSTRUCAO_BANCO.NAO_ENVIAR = 1).
QString SqlDescontoAbatimento(const QString& Titulo, bool SemNaoEnviar);
