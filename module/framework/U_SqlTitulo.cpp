/*
 * Builds the text of a scalar subquery for a caller's statement; the alias goes in as text, so it
 * comes from code.
 */
#include "module/framework/U_SqlTitulo.h"

QString SqlDescontoAbatimento(const QString& Titulo, bool SemNaoEnviar) {
  QString s = QStringLiteral(
      "NVL((SELECT SUM(DECODE(IC.TIPO_MODIFICACAO, 'S', -1, 1) *\n"
      "                       TO_NUMBER(REPLACE(REPLACE(IT.COMPLEMENTO, ' ', ''), '.', ',')))\n"
      "              FROM TAVRO_FIN.INSTRUCAO_TITULO IT, TAVRO_FIN.INSTRUCAO_COBRANCA IC\n"
      "             WHERE IT.SEQUENCIAL_TITULO_RECEBER = %1.SEQUENCIAL_TITULO_RECEBER\n"
      "               AND IC.CODIGO_INSTRUCAO = IT.CODIGO_INSTRUCAO\n"
      "               AND IC.CAMPO_MODIFICACAO = 'A'\n"
      "               AND IC.TIPO_COMPLEMENTO = 'N'");
  if (SemNaoEnviar)
    s += QStringLiteral(
        "\n               AND NOT EXISTS (SELECT 1 FROM TAVRO_FIN.INSTRUCAO_BANCO IB\n"
        "                                WHERE IB.CODIGO_INSTRUCAO = IT.CODIGO_INSTRUCAO\n"
        "                                  AND IB.CODIGO_BANCO = %1.CODIGO_BANCO AND IB.NAO_ENVIAR = 1)");
  s += QStringLiteral("), 0)");
  // One arg call fills every %1, so the optional block has to be appended first. Alias T gives
  // T.SEQUENCIAL_TITULO_RECEBER and, with SemNaoEnviar, T.CODIGO_BANCO.
  return s.arg(Titulo);
}
