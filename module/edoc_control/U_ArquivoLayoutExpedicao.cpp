// The shipping file's kinds. Each value is formatted by its layout field's format text, mostly
// by the database, so a layout formats the same whichever manager writes it.
#include "module/edoc_control/U_ArquivoLayoutExpedicao.h"

#include <QFile>
#include <QTextStream>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/DBTables.h"
#include "platform/rtl/MaskUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "module/edoc_control/U_ValorConsulta.h"

namespace edoclayout {

namespace {

// The layout's fields numbered from 1 in their order; the one at a position.
const QString kLocalizaFormatoCampo = QStringLiteral(
    "SELECT T.CAMPO, T.FORMATO, T.ORDEM, T.DESCRICAO, T.PERMITE_EDICAO\n"
    "  FROM (SELECT C.CAMPO, C.FORMATO, C.ORDEM, NVL(C.DESCRICAO, D.DESCRICAO) DESCRICAO, D.PERMITE_EDICAO,\n"
    "               ROW_NUMBER() OVER (ORDER BY C.ORDEM) NUMERO\n"
    "          FROM TAVRO_VEN.LAYOUT_EXP_REC_CAMPOS C, TAVRO_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP D\n"
    "         WHERE C.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT\n"
    "           AND D.CAMPO (+) = C.CAMPO) T\n"
    " WHERE T.NUMERO = :VALOR");

// The single-value questions to the database go through here: the layout's kind, the padding, and
// the date and number masks. Values and masks travel as bound parameters, so quotes in a layout's
// format text cannot alter the statement.
Variant PrimeiroArquivoLayoutExpedicao(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  return edoc::consulta::PrimeiroValor(QStringLiteral("Data_Base"), sql, params, edoc::consulta::Ausente::Recusa);
}

// The column's type decides, not its name, and the writers ask this first: a number column whose
// description starts with "Data" is still formatted as a number.
bool Numerica(const TField& f) {
  switch (f.DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftLargeint:
      return true;
    default:
      return false;
  }
}

// Tells a number mask such as "0000" from a text mask such as "XXXXX", whose length alone matters.
bool ComecaNumerico(const QString& formato) {
  return formato.startsWith(u'0') || formato.startsWith(u'9');
}

// The format text of each column, read once per file (it does not change between rows).
class Formatos {
public:
  explicit Formatos(double idLayout) {
    q_.SetDatabaseName(QStringLiteral("Data_Base"));
    q_.SQL().SetText(kLocalizaFormatoCampo);
    q_.ParamByName(QStringLiteral("ID_LAYOUT")).SetAsFloat(idLayout);
  }
  // `posicao` counts from 1, as the query numbers the fields. A position without a row is
  // remembered as an empty format, so it is not asked for again on each record.
  const QString& operator()(int posicao) {
    auto it = lidos_.find(posicao);
    if (it != lidos_.end()) return it->second;
    q_.Close();
    q_.ParamByName(QStringLiteral("VALOR")).SetAsInteger(posicao);
    q_.Open();
    return lidos_[posicao] = q_.IsEmpty() ? QString() : q_.FieldByName(QStringLiteral("FORMATO"))->AsString();
  }

private:
  TQuery q_;
  // A map keeps its elements in place when others are added, so a reference returned for one
  // column stays valid while further formats are read.
  std::map<int, QString> lidos_;
};

// Step 1 of every kind: a number column; a null under a "9" format is one blank.
QString NumeroArquivoLayoutExpedicao(const TField& f, const QString& formato, bool brancoNulo) {
  if (brancoNulo && f.IsNull() && formato.startsWith(u'9')) return QStringLiteral(" ");
  return formatarNumeroMascara(formato, f.Value());
}

// The fixed-width kind's text of a column (number or other), before any trimming.
QString Fixo(const TField& f, const QString& formato) {
  // Numbers leave here and never reach aplicarFormato, which could take their text for a date or
  // mask it a second time.
  if (Numerica(f)) return NumeroArquivoLayoutExpedicao(f, formato, true);
  const QString nome = f.FieldName();
  QString r;
  // The order of these tests decides columns that fit several: "Data Hora" counts as a date, not
  // as a time. For fixed text the format is itself the content. The last two cases split on the
  // mask: "AB" under "XXXXX" is padded to "AB   ", while a text "12" under "0000" becomes "0012".
  if (colunaTextoFixo(nome)) r = formato;
  else if (colunaData(nome)) r = f.AsString();
  else if (colunaHora(nome)) r = formatarDataMascara(f.AsString(), formato);
  else if (!ComecaNumerico(formato)) r = completarTextoLayout(formato, f.Value());
  else r = formatarNumeroMascara(formato, f.IsNull() ? Variant(0) : f.Value());
  return aplicarFormato(r, formato, !colunaTextoFixo(nome));
}

}  // namespace

// One label for the whole process, written by the query builder and the writers and read by
// GerarArquivoExpedicao when an exception arrives. It has no lock, so files must be built one at a
// time.
QString& campoLayoutAtual() {
  static QString campo;
  return campo;
}

// These tests see the layout's descriptions, which the query sets as column aliases. Case counts
// except for HORA, which may also stand anywhere in the name; "Texto Fixo 2" matches by its first
// ten characters. Rewording a description in a layout can therefore change how its column is
// written.
bool colunaTextoFixo(const QString& nome) { return nome.left(10) == QLatin1String("Texto Fixo"); }
bool colunaData(const QString& nome) { return nome.startsWith(QLatin1String("Data")); }
bool colunaHora(const QString& nome) { return nome.toUpper().contains(QLatin1String("HORA")); }
bool colunaZeros(const QString& nome) { return nome.startsWith(QLatin1String("Zeros")); }

QString aplicarFormato(const QString& texto, const QString& formato, bool mascara) {
  TDateTime data;
  // Any text that reads as a date is rewritten with the format as a date pattern, whatever its
  // column is called: with day-first settings "15/03/2024" under "yyyymmdd" gives "20240315".
  // Whether it reads as a date depends on the program's date settings.
  if (!texto.trimmed().isEmpty() && TryStrToDate(texto.trimmed(), data)) return FormatDateTime(formato, data);
  // The suffix supplies the edit mask's other two parts: literals count as part of the text, and a
  // blank stands for a missing character.
  if (mascara && formato.contains(u'9')) return FormatMaskText(formato + QStringLiteral(";1; "), texto);
  return texto;
}

// Asks for one field's format by its position from 1, with a query of its own; a position past the
// last field gives empty text. Formatos does the same with a cache for use in loops.
QString formatoCampoLayout(double idLayout, int posicao) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(kLocalizaFormatoCampo);
  q.ParamByName(QStringLiteral("ID_LAYOUT")).SetAsFloat(idLayout);
  q.ParamByName(QStringLiteral("VALOR")).SetAsInteger(posicao);
  q.Open();
  return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("FORMATO"))->AsString();
}

// A null kind becomes empty text, which GerarArquivoExpedicao turns away by its size test.
QString obterFormatoLayout(double idLayout) {
  return VarToStr(PrimeiroArquivoLayoutExpedicao(QStringLiteral("SELECT L.FORMATO FROM TAVRO_VEN.LAYOUT_ARQUIVO_EXP_REC L\n"
                                          " WHERE L.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT"),
                           {{"ID_LAYOUT", Variant(idLayout)}}));
}

QString completarTextoLayout(const QString& formato, const Variant& valor) {
  // Oracle treats empty text as null, and RPAD of a null is null; a single blank gives it
  // something to pad to the full width.
  const QString texto = VarIsNull(valor) || VarToStr(valor).isEmpty() ? QStringLiteral(" ") : VarToStr(valor);
  // RPAD also cuts, so the result has exactly the mask's length: "ABCDEFG" under "XXXXX" gives
  // "ABCDE".
  return VarToStr(PrimeiroArquivoLayoutExpedicao(QStringLiteral("SELECT RPAD(:VALOR, LENGTH(:FORMATO)) FROM DUAL"),
                           {{"VALOR", Variant(texto)}, {"FORMATO", Variant(formato)}}));
}

// The value must be day-first text, with or without a time; other text makes the database raise an
// error. A comma in the mask comes out as a point, so "HH24,MI" writes 10.30.
QString formatarDataMascara(const QString& data, const QString& mascara) {
  QString m = mascara;
  m.replace(u',', u'.');
  return VarToStr(PrimeiroArquivoLayoutExpedicao(QStringLiteral("SELECT TO_CHAR(TO_DATE(:VALOR,'DD/MM/YYYY HH24:MI:SS'),:MASCARA) FROM DUAL"),
                           {{"VALOR", Variant(data)}, {"MASCARA", Variant(m)}}));
}

namespace {
// "." and "," change places.
QString Trocar(QString s) {
  // Both changes are made in one pass; two replacements in a row would turn every mark into the
  // same one.
  for (QChar& c : s) c = c == u'.' ? u',' : c == u',' ? u'.' : c;
  return s;
}
}  // namespace

// For 1234.5 under "9.990,00" the database gets "9,990.00" and returns "1,234.50", which is
// changed back to "1.234,50". TRIM takes off the blanks LPAD adds, so only zeros in the mask hold
// the width: 12 gives "0012" under "0000" but "12" under "9999". A number too wide for its mask
// raises no error and comes back as # signs: 1234 under "999" gives "###".
QString formatarNumeroMascara(const QString& mascara, const Variant& valor) {
  // A mask with a decimal comma writes its points as thousands separators ("9.999,99"): the
  // database gets them as "," and the comma as ".", and the result is changed back.
  const bool virgula = mascara.contains(u',');
  QString m = virgula ? Trocar(mascara) : mascara;
  // The statement puts FM in front itself, and LENGTH must count the mask without it.
  m.remove(QStringLiteral("FM"));
  Variant numero = VarIsNull(valor) || VarIsEmpty(valor) ? Variant(0) : valor;
  if (VarType(numero) == varString || VarType(numero) == varUString) {
    const QString texto = VarToStr(numero).trimmed();
    double d = 0;
    // Text that parses is bound as a number. Other text is bound as it stands, leaving the
    // database to convert or refuse it.
    numero = texto.isEmpty() ? Variant(0) : TryStrToFloat(texto, d) ? Variant(d) : Variant(texto);
  }
  QString r = VarToStr(PrimeiroArquivoLayoutExpedicao(QStringLiteral("SELECT TRIM(LPAD(TO_CHAR(:VALOR,'FM'||:MASCARA),LENGTH(TO_CHAR(:MASCARA)))) "
                                               "FROM DUAL"),
                                {{"VALOR", numero}, {"MASCARA", Variant(m)}}));
  return virgula ? Trocar(r) : r;
}

void gerarArquivoLayout(TDataSet& query, const QString& tipo, double idLayout, const QString& arquivo, TRegras regras) {
  const bool componentes = regras == TRegras::Componentes;
  QFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Não foi possível criar o arquivo ") + arquivo + QStringLiteral(": ") + f.errorString());
  QTextStream out(&f);
  out.setEncoding(QStringConverter::Utf8);
  Formatos formatos(idLayout);
  const QChar separador = tipo == QLatin1String("P") ? u';' : tipo == QLatin1String("I") ? u'|' : u',';
  const int colunas = query.FieldCount();
  for (; !query.Eof(); query.Next()) {
    for (int i = 0; i < colunas; ++i) {
      const TField& campo = *query.Fields()[i];
      const QString nome = campo.FieldName();
      campoLayoutAtual() = QString::number(i + 1) + QStringLiteral(" - ") + nome;
      const QString& formato = formatos(i + 1);
      if (tipo == QLatin1String("F")) {
        // Fixed-width values go out untrimmed and unseparated, because a reader finds each column
        // by its offset.
        out << Fixo(campo, formato);
        continue;
      }
      QString texto;
      if (tipo == QLatin1String("T")) {
        // The components manager keeps a NULL number's blank under a "9" mask.
        if (Numerica(campo)) {
          // A null under "999" shows the difference between the callers: the components manager
          // writes " " in any column, while the document server writes nothing in the first column
          // and "0" in the later ones.
          texto = NumeroArquivoLayoutExpedicao(campo, formato, i == 0 || componentes);
          if (!componentes) texto = texto.trimmed();
        } else {
          QString r;
          if (colunaTextoFixo(nome) || colunaZeros(nome)) r = formato;
          else if (colunaHora(nome)) r = formatarDataMascara(campo.AsString(), formato);
          else r = campo.AsString().replace(u',', u'.');
          // With `mascara` false only date-like text is reshaped and the 9s of the format are not
          // applied as a mask. The document server leaves the first column out even of that.
          texto = (i == 0 && !componentes ? r : aplicarFormato(r, formato, false)).trimmed();
        }
        // The comma separates columns in this kind, so one inside a value becomes a point:
        // "1.234,50" is written as "1.234.50".
        if (i > 0) texto = u',' + texto.replace(u',', u'.');
      } else if (i == 0) {
        // The components manager keeps the blank of a null first number, which the trimming in the
        // other branch would remove.
        texto = componentes && Numerica(campo) ? NumeroArquivoLayoutExpedicao(campo, formato, true) : Fixo(campo, formato).trimmed();
      } else {
        if (Numerica(campo)) {
          texto = NumeroArquivoLayoutExpedicao(campo, formato, true);
        } else {
          QString r;
          // A separator inside the fixed text would start an extra column, so it becomes a blank.
          if (colunaTextoFixo(nome)) r = QString(formato).replace(separador, u' ');
          else if (colunaHora(nome)) r = formatarDataMascara(campo.AsString(), formato);
          else if (colunaZeros(nome)) r = formato;
          else r = campo.AsString().replace(u',', u'.');
          texto = aplicarFormato(r, formato, !colunaTextoFixo(nome)).trimmed();
        }
        texto = separador + texto;
      }
      out << texto;
    }
    // The file is opened without text mode, so the line ending is written as given on every
    // platform.
    out << "\r\n";
  }
  // Pushes out the buffered text now, so that a write failure such as a full disk shows in
  // status() instead of passing unnoticed when the stream is destroyed.
  out.flush();
  if (out.status() != QTextStream::Ok) throw Exception(QStringLiteral("Falha ao gravar o arquivo ") + arquivo);
}

namespace {

void GravarArquivoLayoutExpedicao(const QString& arquivo, const QByteArray& bytes) {
  QFile f(arquivo);
  // A short write counts as a failure too, so a truncated file is not taken for a finished one.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo + QStringLiteral(": ") + f.errorString());
}

// Reads the formats before the first row. The vector counts from 0 and the layout's positions from
// 1, hence i + 1 here and plain i in the callers.
std::vector<QString> FormatosDasColunas(TDataSet& q, double idLayout) {
  Formatos formatos(idLayout);
  std::vector<QString> r;
  for (int i = 0; i < q.FieldCount(); ++i) r.push_back(formatos(i + 1));
  return r;
}

// Rule A of a column that is not the fixed-width kind's: trimmed, but a NULL number's blank.
QString ValorSemicolon(const TField& f, const QString& formato) {
  return Numerica(f) ? NumeroArquivoLayoutExpedicao(f, formato, true) : Fixo(f, formato).trimmed();
}

}  // namespace

// The whole text is built in memory and written at the end, so a value that cannot be formatted
// raises before any file exists. The heading line is written even when there are no rows.
void gerarArquivoSemicolon(TDataSet& q, double idLayout, const QString& arquivo) {
  const std::vector<QString> formatos = FormatosDasColunas(q, idLayout);
  QStringList nomes;
  for (int i = 0; i < q.FieldCount(); ++i) nomes << q.Fields()[i]->FieldName();
  QString texto = nomes.join(u';') + QStringLiteral("\r\n");
  for (q.First(); !q.Eof(); q.Next()) {
    QStringList valores;
    for (int i = 0; i < q.FieldCount(); ++i) {
      const TField& c = *q.Fields()[i];
      campoLayoutAtual() = QString::number(i + 1) + QStringLiteral(" - ") + c.FieldName();
      valores << ValorSemicolon(c, formatos[size_t(i)]);
    }
    texto += valores.join(u';') + QStringLiteral("\r\n");
  }
  GravarArquivoLayoutExpedicao(arquivo, texto.toUtf8());
}

void gerarArquivoJson(TDataSet& q, double idLayout, const QString& arquivo, TRegras regras) {
  const std::vector<QString> formatos = FormatosDasColunas(q, idLayout);
  nlohmann::ordered_json registros = nlohmann::ordered_json::array();
  for (q.First(); !q.Eof(); q.Next()) {
    // The keys keep the layout's order.
    nlohmann::ordered_json registro = nlohmann::ordered_json::object();
    for (int i = 0; i < q.FieldCount(); ++i) {
      const TField& c = *q.Fields()[i];
      const QString nome = c.FieldName();
      campoLayoutAtual() = QString::number(i + 1) + QStringLiteral(" - ") + nome;
      const std::string chave = nome.toStdString();
      const QString& formato = formatos[size_t(i)];
      if (Numerica(c)) {
        if (c.IsNull()) {
          // A null number becomes 0 for the components manager and null for the document server.
          registro[chave] = regras == TRegras::Componentes ? nlohmann::ordered_json(0) : nlohmann::ordered_json(nullptr);
          continue;
        }
        const double v = c.AsFloat();
        // A whole number is stored as an integer, or the library would print 15 as 15.0. The limit
        // stays below 2^53, about 9.007e15, up to which a double holds every whole number exactly.
        // Number masks are not applied in this kind.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) registro[chave] = qint64(v);
        else registro[chave] = v;
      } else {
        // Fixed text takes its content from the format; in other columns only date-like text is
        // reshaped, and a null text is written as an empty string.
        registro[chave] = aplicarFormato(colunaTextoFixo(nome) ? formato : c.AsString(), formato, false).toStdString();
      }
    }
    registros.push_back(std::move(registro));
  }
  // Printed on one line, with accented letters kept as UTF-8 instead of escapes. The replace
  // handler swaps an invalid byte sequence for the replacement character, where the default would
  // throw and lose the file.
  const std::string texto = registros.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  GravarArquivoLayoutExpedicao(arquivo, QByteArray::fromStdString(texto) + "\r\n");
}

}  // namespace edoclayout
