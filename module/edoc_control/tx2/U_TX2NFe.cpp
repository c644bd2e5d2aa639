/*
 * Builds the TX2 text of one NF-e between INCLUIR and SALVAR and stores it. gerarNFe drives the
 * work: the header gives the access key and passes the checks, then come references, billing,
 * items, payment and e-mail lines, each appended to the same list. The rows come from a TFonteNFe,
 * by invoice id or, below the items, by the item key found in each item row's last column. A
 * failed check raises and stops the build, while a failed store is only logged.
 */
#include "module/edoc_control/tx2/U_TX2NFe.h"

namespace edoc::tx2 {

namespace {

// Returns nullopt both for a column that is not there and for one that is null, so callers choose
// the fallback with value_or.
std::optional<QString> colunaTX2NFe(const TLinha& l, const char* nome) {
  for (const TColuna& c : l)
    if (c.nome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return c.valor;
  return std::nullopt;
}

// The key is found by position, not by name: a query that gains a column after its key would break
// this. No columns, a null or a text that is not a number gives 0.
int chaveTX2NFe(const TLinha& l) { return l.empty() ? 0 : l.back().valor.value_or(QString()).toInt(); }

void validarCategoriaNotaEntradaTX2NFe(const TLinha& cabecalho, int idNota, TFonteNFe& fonte) {
  // Only a header with tpNF "0" is checked; with any other value, or none, the category query is
  // not run.
  if (colunaTX2NFe(cabecalho, "tpNF_B11").value_or(QString()) != QStringLiteral("0")) return;
  fonte.log(QStringLiteral("Validando Categoria da Nota de Entrada"), false);
  const QString categoria = fonte.categoriaSemEstorno(idNota);
  if (!categoria.isEmpty())
    throw Exception(QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de "
                                   "Movimentação de Estorno(Saída) na Categoria da Nota!\rCategoria de "
                                   "Entrada: ") + categoria);
  fonte.log(QStringLiteral("Categoria da Nota de Entrada Validada!!"), false);
}

void gerarNotasReferenciadas(QStringList& lista, int idNota, TFonteNFe& fonte) {
  for (const TLinhas& consulta : fonte.referenciadas(idNota)) adicionarPartes(lista, QStringLiteral("Nref"), consulta);
}

void gerarCobrancaNFe(QStringList& lista, int idNota, TFonteNFe& fonte) {
  const TLinhas fatura = fonte.fatura(idNota);
  // Without an invoice row the instalments are not even queried, so they can't appear without the
  // group they belong to.
  if (fatura.empty()) return;
  lista.append(QStringLiteral("INCLUIRCOBRANCA"));
  adicionarTags(lista, fatura.front());
  lista.append(QStringLiteral("SALVARCOBRANCA"));
  for (const TLinha& d : fonte.duplicatas(idNota)) {
    lista.append(QStringLiteral("INCLUIRCOBRANCA"));
    adicionarTags(lista, d);
    lista.append(QStringLiteral("SALVARCOBRANCA"));
  }
}

// Only the first row of these queries is written, without a group.
void primeiraLinhaTX2NFe(QStringList& lista, const TLinhas& linhas) {
  if (!linhas.empty()) adicionarTags(lista, linhas.front());
}

void gerarItensNFe(QStringList& lista, int idNota, TFonteNFe& fonte) {
  for (const TLinha& item : fonte.itens(idNota)) {
    const int idItem = chaveTX2NFe(item);
    lista.append(QStringLiteral("INCLUIRITEM"));
    adicionarTags(lista, item);
    const TLinhas di = fonte.di(idItem);
    // Only the first import declaration is written. Its additions must go in before
    // SALVARPARTE=DI, which closes the part that holds them.
    if (!di.empty()) {
      lista.append(QStringLiteral("INCLUIRPARTE=DI"));
      adicionarTags(lista, di.front());
      adicionarPartes(lista, QStringLiteral("ADI"), fonte.adicoes(idItem));
      lista.append(QStringLiteral("SALVARPARTE=DI"));
    }
    const TLinhas credito = fonte.creditoPresumido(idItem);
    if (!credito.empty()) adicionarParte(lista, QStringLiteral("I05G"), credito.front());
    primeiraLinhaTX2NFe(lista, fonte.exportacaoItem(idItem));
    gerarExportacaoItem(lista, fonte.exportIndireta(idItem), fonte.drawback(idItem));
    gerarOrigemCombustivelItem(lista, fonte.origemCombustivel(idItem));
    const TLinhas rastro = fonte.rastro(idItem);
    if (!rastro.empty()) adicionarParte(lista, QStringLiteral("I80"), rastro.front());
    lista.append(QStringLiteral("SALVARITEM"));
  }
}

}  // namespace

void incluirEmailNFe(QStringList& lista, const QString& destinatarios, const QString& transportadoras,
                     const QString& numero) {
  const bool d = !destinatarios.trimmed().isEmpty(), t = !transportadoras.trimmed().isEmpty();
  if (!d && !t) return;
  if (d && t) {
    lista.append(QStringLiteral("EmailDestinatario=") + destinatarios);
    lista.append(QStringLiteral("EmailCCo=") + transportadoras);
  } else {
    lista.append(QStringLiteral("EmailDestinatario=") + (d ? destinatarios : transportadoras));
  }
  lista.append(QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : ") + numero);
  lista.append(QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica "));
  lista.append(QStringLiteral("AnexaPDF=1"));
}

void gerarNFe(TNFeTX2& nfe, TFonteNFe& fonte) {
  // The list is the caller's own: when a check raises, nfe.NFe keeps the lines written so far,
  // without SALVAR, and nothing is stored.
  QStringList& lista = nfe.NFe;
  lista.clear();
  lista.append(QStringLiteral("INCLUIR"));
  const TLinhas cabecalho = fonte.cabecalho(nfe.id_nota);
  // The first three characters are the "NFe" prefix of the identifier; the 44 after them are the
  // key. No header row leaves the key empty, which raises just below.
  nfe.chave_acesso = cabecalho.empty() ? QString()
                                       : colunaTX2NFe(cabecalho.front(), "ID_A03").value_or(QString()).mid(3, 44);
  if (nfe.chave_acesso.trimmed().isEmpty())
    throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
  for (const TLinha& linha : cabecalho) {
    // The checks come before any line of the header is appended.
    validarCodigoNumerico(colunaTX2NFe(linha, "cNF_B03").value_or(QString()), colunaTX2NFe(linha, "nNF_B08").value_or(QString()));
    validarCategoriaNotaEntradaTX2NFe(linha, nfe.id_nota, fonte);
    validarSerieEmitentePessoaFisica(colunaTX2NFe(linha, "serie_B07").value_or(QString()).toInt(),
                                     fonte.emitentePessoaFisica(nfe.id_nota));
    adicionarTags(lista, linha);
    gerarNotasReferenciadas(lista, nfe.id_nota, fonte);
    gerarCobrancaNFe(lista, nfe.id_nota, fonte);
    primeiraLinhaTX2NFe(lista, fonte.exportacao(nfe.id_nota));
    primeiraLinhaTX2NFe(lista, fonte.obsCont(nfe.id_nota));
    gerarAutorizacaoXMLNFe(lista, fonte.autorizaXML(nfe.id_nota));
  }
  gerarItensNFe(lista, nfe.id_nota, fonte);
  gerarPagamentoNFe(lista, nfe.id_nota, fonte);
  const auto [destinatarios, transportadoras] = fonte.emails(nfe.id_nota);
  incluirEmailNFe(lista, destinatarios, transportadoras, fonte.numero(nfe.id_nota));
  lista.append(QStringLiteral("SALVAR"));
  try {
    // The list is already complete with SALVAR here, so after a failed store the caller still has
    // the whole text in nfe.NFe.
    fonte.gravarTX2(nfe.id_nota, lista.join(QStringLiteral("\r\n")));
  } catch (const std::exception& e) {
    fonte.log(QStringLiteral("Atenção! O TX2 da NFe não foi gravado: ") + QString::fromUtf8(e.what()), true);
  }
}

}  // namespace edoc::tx2
