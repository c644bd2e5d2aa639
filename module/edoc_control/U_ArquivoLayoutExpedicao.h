#pragma once
// The writer of the customers' shipping files in the kinds of their layout: "F" fixed width,
// "P" separated by ";", "T" by ",", "I" by "|", "E" semicolon values with a header and "J"
// JSON; and the value formatters (the database formats dates and numbers by the layout's
// masks). Both managers write through it; where their rules part, `TRegras` says whose.
#include <QString>

class TDataSet;
class Variant;

namespace edoclayout {

// The column being written, as its position (from 1), " - " and its name; quoted when the
// writing fails.
QString& campoLayoutAtual();

// Whose rules a file follows. The components manager's "," kind gives its first field the
// date rewriting and every null number under a "9" mask one blank; its JSON numbers are 0
// when null.
enum class TRegras { Servidor, Componentes };

// Writes every row of `query` from the current one, each column by its layout field's format
// text; the file is created anew.
void gerarArquivoLayout(TDataSet& query, const QString& tipo, double idLayout, const QString& arquivo,
                        TRegras regras = TRegras::Servidor);
// The semicolon kind ("E"): a line of the column names, then each row from the first, each
// value by its field's format (numbers and dates by the layout's masks).
void gerarArquivoSemicolon(TDataSet& query, double idLayout, const QString& arquivo);
// The JSON kind ("J"): one array on one line, an object per row from the first whose keys are
// the column names in their order.
void gerarArquivoJson(TDataSet& query, double idLayout, const QString& arquivo, TRegras regras = TRegras::Servidor);
// The format text of the layout's field at a position (from 1, in the layout's order).
QString formatoCampoLayout(double idLayout, int posicao);
// The layout's kind (FORMATO).
QString obterFormatoLayout(double idLayout);
// The value (a blank when null) filled on the right with blanks to the length of `formato`.
QString completarTextoLayout(const QString& formato, const Variant& valor);
// A "DD/MM/YYYY HH24:MI:SS" text written with the date mask.
QString formatarDataMascara(const QString& data, const QString& mascara);
// The number written with the numeric mask; a null number counts as 0. A mask with a decimal
// comma gives the decimal comma.
QString formatarNumeroMascara(const QString& mascara, const Variant& valor);

// What a column's name says it holds.
bool colunaTextoFixo(const QString& nome);
bool colunaData(const QString& nome);
bool colunaHora(const QString& nome);
bool colunaZeros(const QString& nome);
// A text that reads as a date (day/month/year) written with the format as a date pattern, or
// laid into it as an edit mask when it holds "9" (`mascara`), else the text.
QString aplicarFormato(const QString& texto, const QString& formato, bool mascara);

}  // namespace edoclayout
