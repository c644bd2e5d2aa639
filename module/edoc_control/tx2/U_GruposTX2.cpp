/*
 * Checks NF-e data and appends groups to the text being built, each row framed by INCLUIRPARTE and
 * SALVARPARTE lines. The checks raise with a message for the user, and the simpler groups depend
 * on their arguments alone. Payment is the exception: it reads its rows and dates through
 * TFontePagamento, and can put the NF-e back to D and abort. It also reads and may remove a header
 * field, so the header must be in the list before it runs.
 */
#include "module/edoc_control/tx2/U_GruposTX2.h"

#include <QCryptographicHash>

namespace edoc::tx2 {

namespace {
// TDateTime counts days from 30/12/1899, so 44197 is 01/01/2021 at midnight.
constexpr TDateTime k01Jan2021GruposTX2 = 44197.0;
}

// Both limits are allowed: 920 and 969 pass, 919 and 970 raise. Other issuers may use any series
// here.
void validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica) {
  if (pessoaFisica && (serie < 920 || serie > 969))
    throw Exception(QStringLiteral("Atenção! Série ") + QString::number(serie) +
                    QStringLiteral(" não permitida para emitente Pessoa Física. Para este tipo de "
                                   "emitente utilize série entre 920 e 969"));
}

void validarCodigoNumerico(const QString& codigo, const QString& numero) {
  const QString cnf = codigo.trimmed();
  // Without the column the converter names the missing field; here only a code that is there.
  if (cnf.isEmpty()) return;
  // Exactly eight digits are required, so the code must come already padded: "00012345" passes,
  // "12345" raises.
  bool digitos = cnf.size() == 8;
  for (QChar c : cnf) digitos = digitos && c.isDigit();
  if (!digitos)
    throw Exception(QStringLiteral("Atenção! NF-e ") + numero + QStringLiteral(": o código numérico da chave de acesso (cNF_B03) \"") +
                    cnf + QStringLiteral("\" não cabe em oito dígitos. Informe uma senha da chave de acesso de até oito dígitos."));
}

// The lower limit is exclusive, so a date of 0 or of 01/01/2021 itself never counts as in force.
bool notaVigente(TDateTime vigencia, TDateTime hoje) { return vigencia > k01Jan2021GruposTX2 && vigencia <= hoje; }

QString codigoBandeira(const QString& nome) {
  // The position gives the code, index plus one in two digits: VISA "01", DINERS CLUB "05", TICKET
  // "27". Inserting or reordering names shifts the codes after them.
  static const char* const kBandeiras[] = {
      "VISA", "MASTERCARD", "AMERICAN EXPRESS", "SOROCRED", "DINERS CLUB", "ELO", "HIPERCARD",
      "AURA", "CABAL", "ALELO", "BANES CARD", "CALCARD", "CREDZ", "DISCOVER", "GOODCARD",
      "GREENCARD", "HIPER", "JCB", "MAIS", "MAXVAN", "POLICARD", "REDECOMPRAS", "SODEXO",
      "VALECARD", "VEROCHEQUE", "VR", "TICKET"};
  // The whole name must match after trimming and upper-casing; "Visa" is found, "VISA CREDITO"
  // gives "99".
  const QString n = nome.trimmed().toUpper();
  for (int i = 0; i < int(std::size(kBandeiras)); ++i)
    if (n == QLatin1String(kBandeiras[i])) return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
  return QStringLiteral("99");
}

QString hashCSRT(const QString& csrt, const QString& chave) {
  if (csrt.isEmpty()) return {};
  // Base64 is taken over the 20 raw bytes of the digest, not over its hexadecimal text, which
  // gives 28 characters.
  return QString::fromLatin1(
      QCryptographicHash::hash((csrt + chave).toLatin1(), QCryptographicHash::Sha1).toBase64());
}

void gerarAutorizacaoXMLNFe(QStringList& lista, const TLinhas& leitores) {
  adicionarPartes(lista, QStringLiteral("AUTXML"), leitores);
}

void gerarExportacaoItem(QStringList& lista, const TLinhas& exportacoes,
                         const std::optional<QString>& drawback) {
  // A missing number and an empty one are treated alike.
  const bool comDrawback = drawback && !drawback->isEmpty();
  // The drawback number is repeated in each record's group, ahead of its ExportInd part.
  for (const TLinha& l : exportacoes) {
    lista.append(QStringLiteral("INCLUIRPARTE=detExport"));
    if (comDrawback) lista.append(QStringLiteral("nDraw_I51=") + *drawback);
    adicionarParte(lista, QStringLiteral("ExportInd"), l);
    lista.append(QStringLiteral("SALVARPARTE=detExport"));
  }
  // Without export records the number still gets one group of its own; with neither, nothing is
  // written.
  if (exportacoes.empty() && comDrawback) {
    lista.append(QStringLiteral("INCLUIRPARTE=detExport"));
    lista.append(QStringLiteral("nDraw_I51=") + *drawback);
    lista.append(QStringLiteral("SALVARPARTE=detExport"));
  }
}

void gerarOrigemCombustivelItem(QStringList& lista, const TLinhas& origens) {
  adicionarPartes(lista, QStringLiteral("LA18"), origens);
}

namespace {

// A missing column and a null value both give empty text, which isn't a number, so the check below
// lets that row pass.
QString tipoPagamento(const TLinha& l) {
  for (const TColuna& c : l)
    if (c.nome.compare(QLatin1String("TPAG_YA02"), Qt::CaseInsensitive) == 0) return c.valor.value_or(QString());
  return {};
}

// Codes 16 to 19 exist only from the note's date on.
void recusarCodigosNovos(const TLinhas& linhas, int idNota, TDateTime vigencia, TFontePagamento& fonte) {
  if (fonte.hoje() >= vigencia) return;
  for (const TLinha& l : linhas) {
    bool ok = false;
    const int tipo = tipoPagamento(l).toInt(&ok);
    if (ok && tipo >= 16 && tipo <= 19) {
      fonte.log(QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão "
                               "válidos a partir do dia ") +
                    DateTimeToStr(vigencia) + QStringLiteral(" para o ambiente de ") + fonte.ambiente() +
                    QStringLiteral("."),
                true);
      // The status is set before Abort because Abort throws and nothing after it runs.
      fonte.setarDigitacao(idNota);
      Abort();
    }
  }
}

}  // namespace

void gerarPagamentoNFe(QStringList& lista, int idNota, TFontePagamento& fonte) {
  // Anything but "1" in the header, a missing field included, counts as "0".
  QString enviou = valorCampo(lista, QStringLiteral("indIntermed_B25c")) == QStringLiteral("1")
                       ? QStringLiteral("1")
                       : QStringLiteral("0");
  const TDateTime vigencia = fonte.vigenciaPagamento(idNota);
  const TDateTime hoje = fonte.hoje();
  TLinhas linhas = fonte.pagamentoCartao(idNota, enviou);
  const bool porCartao = !linhas.empty();
  if (!porCartao) {
    // Without card rows and before the note is in force, the field leaves the header and the flag
    // turns to "0", so the query and the YB test below agree with the text sent.
    if (!(vigencia > k01Jan2021GruposTX2 && hoje >= vigencia)) {
      removerCampo(lista, QStringLiteral("indIntermed_B25c"));
      enviou = QStringLiteral("0");
    }
    linhas = fonte.pagamentoOutro(idNota, enviou);
  }
  // Runs before the YA rows are appended, so an abort leaves no payment group in the list.
  recusarCodigosNovos(linhas, idNota, vigencia, fonte);
  // Read after the flag has its final value; only the first row is used.
  const TLinhas yb = fonte.parteYB(idNota, enviou);
  adicionarPartes(lista, QStringLiteral("YA"), linhas);
  // By card the intermediary group also waits for the note.
  if (enviou == QStringLiteral("1") && fonte.notaSaida(idNota) && !yb.empty() &&
      (!porCartao || hoje >= vigencia))
    adicionarParte(lista, QStringLiteral("YB"), yb.front());
}

}  // namespace edoc::tx2
