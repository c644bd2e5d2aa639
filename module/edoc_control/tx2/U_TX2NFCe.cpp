/*
 * Builds the text of one sale as an NFC-e or NF-e from the rows a TFonteNFCe supplies. gerarNFCe
 * reads the header and totals, writes them, then calls the item, payment and e-mail writers on the
 * same list and returns it. The payment step also reads that list and may remove a line from it,
 * so it has to run after the header's fields are in.
 */
#include "module/edoc_control/tx2/U_TX2NFCe.h"

#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::tx2 {

namespace {

QString tipoEnvio(TTipoEnvioNFCe tipo) { return tipo == teNFCE ? QStringLiteral("NFCE") : QStringLiteral("NFE"); }

// The technical note of the intermediary and of the payment codes.
const QString kNota = QStringLiteral("2020.006");
constexpr double kVersaoNota = 1.10;

}  // namespace

QString letraCupom(const QString& ambiente) {
  // An environment that yields no letter is treated as "P".
  const QString l = letraDoAmbiente(ambiente);
  return l.isEmpty() ? QStringLiteral("P") : l;
}

void gerarItensNFCe(QStringList& lista, double idCupom, TTipoEnvioNFCe tipo, const QString& ambiente, TFonteNFCe& fonte) {
  const TParametrosCupom p = fonte.parametros();
  const QString versao = tipo == teNFCE ? p.versaoNFCe : p.versaoNFe;
  // Only the leading digit counts: "3.10" gives true and "4.00" false. The version tested is that
  // of the document type being sent.
  const bool versao3 = versao.startsWith(QLatin1Char('3'));
  for (const TLinha& item :
       fonte.itens(idCupom, versao3, letraCupom(ambiente), fonte.empresa(idCupom), fonte.modelo(idCupom))) {
    lista.append(QStringLiteral("INCLUIRITEM"));
    adicionarTags(lista, item);
    lista.append(QStringLiteral("SALVARITEM"));
  }
}

void gerarPagamentosNFCe(QStringList& lista, double idCupom, TFonteNFCe& fonte) {
  QString enviou = QStringLiteral("0");
  // Looks for the intermediary flag among the lines already written. Any value but "1", or no such
  // line, counts as "0".
  if (const auto v = valorCampo(lista, QStringLiteral("indIntermed_B25c")))
    enviou = v->trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
  const int categoria = fonte.categoria(idCupom);
  const QString texto = fonte.ambiente();
  const QString letra = letraCupom(texto);
  const int empresa = fonte.empresa(idCupom);
  const QString modelo = fonte.modelo(idCupom);
  const TDateTime vigencia = fonte.vigencia(kNota, empresa, modelo, letra, kVersaoNota);
  const double inicio = double(EncodeDate(2021, 1, 1));
  // The flag stays only if the note's start date is later than 1 January 2021 and the server's
  // date has reached it. With a start on 5 April 2021 and a server date of 4 April, the line is
  // removed and enviou returns to "0", which also keeps the YB group out.
  if (!(double(vigencia) > inicio && double(fonte.dataServidor()) >= double(vigencia))) {
    removerCampo(lista, QStringLiteral("indIntermed_b25c"));
    enviou = QStringLiteral("0");
  }
  const QString cnpj = fonte.cnpjIntermediador(categoria);
  const TLinhas pagamentos = fonte.pagamentos(idCupom, enviou, cnpj, empresa, modelo, letra);
  if (!pagamentos.empty()) {
    QString codigo;
    for (const TColuna& c : pagamentos.front())
      if (c.nome.compare(QLatin1String("tPag_YA02"), Qt::CaseInsensitive) == 0) codigo = c.valor.value_or(QString());
    // A missing or non-numeric code becomes 0, which is outside the range tested next.
    const int n = codigo.toInt();
    if (n >= 16 && n <= 19 && double(fonte.hoje()) < double(vigencia)) {
      fonte.log(QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia ") +
                    FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), vigencia) + QStringLiteral(" para o ambiente de ") +
                    (texto.isEmpty() ? letra : texto) + QStringLiteral("."),
                true);
      // Stops the build after the message is logged and before any payment line is added.
      Abort();
    }
  }
  const TLinhas yb = fonte.parteYB(enviou, cnpj, fonte.perfil(categoria));
  adicionarPartes(lista, QStringLiteral("YA"), pagamentos);
  // The YB group needs both the flag and a row, and takes only the first row.
  if (enviou == QLatin1String("1") && !yb.empty()) {
    lista.append(QStringLiteral("INCLUIRPARTE=YB"));
    adicionarTags(lista, yb.front());
    lista.append(QStringLiteral("SALVARPARTE=YB"));
  }
}

void gerarEmailNFCe(QStringList& lista, const QString& email, TTipoEnvioNFCe tipo) {
  // Without an address the whole group is left out, including the subject, the text and the PDF
  // request.
  if (email.trimmed().isEmpty()) return;
  lista.append(QStringLiteral("EmailDestinatario=") + email);
  if (tipo == teNFCE) {
    lista.append(QStringLiteral("Assunto= Você recebeu uma NFC-e!"));
    lista.append(QStringLiteral("Texto=Segue em anexo o XML e o PDF da NFC-e"));
  } else {
    lista.append(QStringLiteral("Assunto= Você recebeu uma NF-e!"));
    lista.append(QStringLiteral("Texto=Segue em anexo o XML e o PDF da NF-e"));
  }
  lista.append(QStringLiteral("AnexaPDF=1"));
}

QStringList gerarNFCe(double idCupom, TTipoEnvioNFCe tipo, TFonteNFCe& fonte) {
  const QString ambiente = fonte.ambiente();
  QStringList lista{QStringLiteral("INCLUIR")};
  const int empresa = fonte.empresa(idCupom);
  const QString modelo = fonte.modelo(idCupom);
  const bool cst900 = fonte.existeCST900(idCupom);
  const TParametrosCupom p = fonte.parametros();
  const TLinhas cabecalho = fonte.cabecalho(idCupom, tipoEnvio(tipo), letraCupom(ambiente), empresa, modelo);
  // Raised before any field is written; front() below needs this row.
  if (cabecalho.empty())
    throw Exception(QStringLiteral("Cupom ") + QString::number(qint64(idCupom)) + QStringLiteral(" não encontrado."));
  const TLinhas totais = fonte.totais(idCupom, cst900);
  // Depends on the NF-e version setting even when an NFC-e is being sent.
  const bool v310 = p.versaoNFe == QLatin1String("3.10");
  const TLinhas extra = v310 ? fonte.extra(idCupom) : TLinhas{};
  // Must come before gerarPagamentosNFCe, which searches these lines for the intermediary flag.
  adicionarTags(lista, cabecalho.front());
  if (!totais.empty()) adicionarTags(lista, totais.front());
  gerarItensNFCe(lista, idCupom, tipo, ambiente, fonte);
  // An NFC-e gets its payments in any version, an NF-e only in 4.00.
  if (tipo == teNFCE || (p.versaoNFe == QLatin1String("4.00") && tipo == TeNFE)) gerarPagamentosNFCe(lista, idCupom, fonte);
  if (tipo == teNFCE && p.formaImpressao == QLatin1String("E") && !p.impressora.isEmpty())
    lista.append(QStringLiteral("Impressora=") + p.impressora);
  gerarEmailNFCe(lista, fonte.email(idCupom), tipo);
  lista.append(QStringLiteral("SALVAR"));
  // The extra fields go after the closing SALVAR, outside the document's block.
  if (v310 && !extra.empty()) adicionarTags(lista, extra.front());
  return lista;
}

}  // namespace edoc::tx2
