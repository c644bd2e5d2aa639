/*
 * Writes an NF-e as TX2 lines, asking a TFonteTX2NFe for the rows of each group. gerarTX2NFe
 * validates the document row first, then appends the groups in a fixed order between INCLUIR and
 * SALVAR, copies the lines to nfe.NFe and finally stores the text. Items and references share a
 * TChaves33, which tracks the document keys already written and empties the work table when it
 * goes out of scope. Payments come after the document tags because they read, and may remove, a
 * field already in the list.
 */
#include "module/edoc_components/U_TX2NFeNativo.h"

#include <set>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/tx2/U_GruposTX2.h"
#include "module/edoc_control/tx2/U_TX2NFe.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace nativo {

using namespace edoc::tx2;

namespace {

// A TDateTime counts days from 30 December 1899, so 44197 is 1 January 2021 at midnight.
constexpr TDateTime k01Jan2021 = 44197.0;

// Gives nullopt both for a column that is not in the row and for one whose value is null, so
// callers cannot tell the two apart. Names are compared without regard to case and the first match
// wins.
std::optional<QString> coluna(const TLinha& l, const char* nome) {
  for (const TColuna& c : l)
    if (c.nome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return c.valor;
  return std::nullopt;
}

// Relies on the key being the row's last column. An empty row, a null or text that is not a number
// gives 0.
int chave(const TLinha& l) { return l.empty() ? 0 : l.back().valor.value_or(QString()).toInt(); }

// Groups written as plain lines from their first row.
void primeiraLinha(QStringList& lista, const TLinhas& linhas) {
  // Further rows are ignored, and an empty result adds nothing.
  if (!linhas.empty()) adicionarTags(lista, linhas.front());
}

// Concerns incoming notes, those with tpNF "0"; a missing or null tpNF returns early as well. A
// category text coming back means its reversal movement is not set up, and the exception stops the
// build before any of the document's tags are written.
void validarCategoriaNotaEntrada(const TLinha& documento, int idNota, TFonteTX2NFe& fonte) {
  if (coluna(documento, "tpNF_B11").value_or(QString()) != QLatin1String("0")) return;
  fonte.log(QStringLiteral("Validando Categoria da Nota de Entrada"), false);
  const QString categoria = fonte.categoriaSemEstorno(idNota);
  if (!categoria.isEmpty())
    throw Exception(QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação "
                                   "de Estorno(Saída) na Categoria da Nota!\rCategoria de Entrada: ") +
                    categoria);
  fonte.log(QStringLiteral("Categoria da Nota de Entrada Validada!!"), false);
}

// Key 33 as the builder keeps it: the work table and the keys it holds now.
struct TChaves33 {
  // Held by reference, so the source must outlive this object: its destructor still calls it.
  TFonteTX2NFe& fonte;
  // An in-memory copy of the keys registered through this object. It lets referencias drop a
  // repeat even when the row had been fetched before the key was registered.
  std::set<QString> chaves;
  void limpar() {
    chaves.clear();
    fonte.limparChavesReferenciadas();
  }
  void registrar(const QString& k) {
    chaves.insert(k);
    fonte.registrarChaveReferenciada(k);
  }
  // Emptied on every way out, also when the build fails.
  ~TChaves33() {
    // A destructor that lets an exception out ends the program, so a failing clean-up is swallowed
    // here.
    try {
      fonte.limparChavesReferenciadas();
    } catch (...) {
      // The build's own error is the one reported.
    }
  }
};

// Declared ahead because the public functions below call them before their bodies appear.
void itens(QStringList& lista, int idNota, int reforma, TFonteTX2NFe& fonte, TChaves33& k33);
void referencias(QStringList& lista, int idNota, TFonteTX2NFe& fonte, TChaves33& k33);

}  // namespace

// Without an invoice row the instalments are not even read. Otherwise the invoice and each
// instalment get a block of their own, so an invoice with three instalments writes four
// INCLUIRCOBRANCA/SALVARCOBRANCA pairs.
void gerarCobrancaNFe(QStringList& lista, int idNota, TFonteTX2NFe& fonte) {
  const TLinhas fatura = fonte.fatura(idNota);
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

void gerarDetExportItem(QStringList& lista, int idItem, TFonteTX2NFe& fonte) {
  primeiraLinha(lista, fonte.detExportItem(idItem));
}

// Called on its own, this keeps its own key list, and key 33 is empty again on return. gerarTX2NFe
// calls the inner itens instead, so that the references still see the registered key.
void gerarItensNFe(QStringList& lista, int idNota, int reforma, TFonteTX2NFe& fonte) {
  TChaves33 k33{fonte, {}};
  itens(lista, idNota, reforma, fonte, k33);
}

void gerarReferenciasNFe(QStringList& lista, int idNota, TFonteTX2NFe& fonte) {
  TChaves33 k33{fonte, {}};
  referencias(lista, idNota, fonte, k33);
}

namespace {

// Each item is one INCLUIRITEM to SALVARITEM block, and its details must be appended between the
// two. Key 33 is cleared per item, so after the loop it holds at most the last item's referenced
// key, and referencias starts from there.
void itens(QStringList& lista, int idNota, int reforma, TFonteTX2NFe& fonte, TChaves33& k33) {
  for (const TLinha& item : fonte.itens(idNota, reforma)) {
    const int idItem = chave(item);
    lista.append(QStringLiteral("INCLUIRITEM"));
    adicionarTags(lista, item);
    // The returned document's key: key 33 starts empty for it and then holds it.
    k33.limpar();
    const TLinhas vc = fonte.documentoReferenciadoItem(idItem);
    if (!vc.empty()) {
      adicionarTags(lista, vc.front());
      if (const auto k = coluna(vc.front(), "chaveAcesso_VC02"); k && !k->isEmpty()) k33.registrar(*k);
    }
    const TLinhas di = fonte.di(idItem);
    if (!di.empty()) {
      lista.append(QStringLiteral("INCLUIRPARTE=DI"));
      adicionarTags(lista, di.front());
      // The additions are nested parts, so they have to come before SALVARPARTE=DI closes the
      // import declaration.
      adicionarPartes(lista, QStringLiteral("ADI"), fonte.adicoes(idItem));
      lista.append(QStringLiteral("SALVARPARTE=DI"));
    }
    const TLinhas credito = fonte.creditoPresumido(idItem);
    if (!credito.empty()) adicionarParte(lista, QStringLiteral("I05G"), credito.front());
    gerarDetExportItem(lista, idItem, fonte);
    gerarExportacaoItem(lista, fonte.exportIndireta(idItem), fonte.drawback(idItem));
    gerarOrigemCombustivelItem(lista, fonte.origemCombustivel(idItem));
    const TLinhas rastro = fonte.rastro(idItem);
    if (!rastro.empty()) adicionarParte(lista, QStringLiteral("I80"), rastro.front());
    lista.append(QStringLiteral("SALVARITEM"));
  }
}

// The queries run in order, so a key found by an earlier one wins over a later one. A row without
// a key is always written, since there is nothing to compare.
void referencias(QStringList& lista, int idNota, TFonteTX2NFe& fonte, TChaves33& k33) {
  for (int consulta = 0; consulta < 9; ++consulta) {
    for (const TLinha& l : fonte.referencias(idNota, consulta)) {
      const auto k = coluna(l, "refNFe_BA02");
      // One key is referenced once, whichever step found it first.
      if (k && !k->isEmpty() && k33.chaves.count(*k)) continue;
      adicionarParte(lista, QStringLiteral("Nref"), l);
      // The fiscal-printer coupons (the sixth query) record nothing.
      if (k && !k->isEmpty() && consulta != 5) k33.registrar(*k);
    }
  }
}

}  // namespace

namespace {

// Only the first row's code is looked at. With a start date of tomorrow, a first row of 17 logs
// the refusal, returns the note to typing and aborts; 15, 20 or text that is not a number passes,
// and so does any code once the local date reaches the start date.
void recusarCodigoNovo(const TLinhas& linhas, int idNota, TDateTime vigencia, TFonteTX2NFe& fonte) {
  if (linhas.empty() || fonte.hoje() >= vigencia) return;
  bool ok = false;
  const int tipo = coluna(linhas.front(), "TPAG_YA02").value_or(QString()).toInt(&ok);
  if (!ok || tipo < 16 || tipo > 19) return;
  fonte.log(QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do "
                           "dia ") +
                DateToStr(vigencia) + QStringLiteral(" para o ambiente de ") + fonte.ambiente() + QStringLiteral("."),
            true);
  fonte.setarDigitacao(idNota);
  // Abort leaves by exception, so nothing after the payment check runs: the text gets no SALVAR
  // and is not stored.
  Abort();
}

// Empty texts become columns without a value, and ID_NOTA goes last because rows end with their
// key column.
void parteYB(QStringList& lista, int idNota, TFonteTX2NFe& fonte) {
  const QString cnpj = fonte.cnpjIntermediador(idNota), perfil = fonte.perfilIntermediador(idNota);
  const TLinha yb = {{QStringLiteral("CNPJ_YB02"), cnpj.isEmpty() ? std::nullopt : std::optional<QString>(cnpj)},
                     {QStringLiteral("idCadIntTran_YB03"), perfil.isEmpty() ? std::nullopt : std::optional<QString>(perfil)},
                     {QStringLiteral("ID_NOTA"), QString::number(idNota)}};
  adicionarParte(lista, QStringLiteral("YB"), yb);
}

}  // namespace

void gerarPagamentosNFe(QStringList& lista, int idNota, TFonteTX2NFe& fonte) {
  // The flag is read back from the lines already written, so the document's tags must be in the
  // list before this runs. A value other than "1" counts as "0".
  QString enviou = valorCampo(lista, QStringLiteral("indIntermed_B25c")) == QStringLiteral("1") ? QStringLiteral("1")
                                                                                                 : QStringLiteral("0");
  const TDateTime vigencia = fonte.vigenciaPagamento(idNota);
  const TLinhas cartao = fonte.pagamentoCartao(idNota, enviou);
  if (!cartao.empty()) {
    recusarCodigoNovo(cartao, idNota, vigencia, fonte);
    adicionarPartes(lista, QStringLiteral("YA"), cartao);
    // By card the intermediary group waits for the note on the workstation's date.
    if (enviou == QLatin1String("1") && fonte.notaSaida(idNota) && fonte.hoje() >= vigencia) parteYB(lista, idNota, fonte);
    return;
  }
  // Without a card the flag stays only once the note is in force on the server's date.
  if (!(vigencia > k01Jan2021) || fonte.dataServidor() < vigencia) {
    // The tag leaves the text and "0" goes to the query, so both tell the same story. A start date
    // of exactly 1 January 2021 or earlier counts as not in force.
    removerCampo(lista, QStringLiteral("indIntermed_B25c"));
    enviou = QStringLiteral("0");
  }
  const TLinhas geral = fonte.pagamentoGeral(idNota, enviou);
  recusarCodigoNovo(geral, idNota, vigencia, fonte);
  adicionarPartes(lista, QStringLiteral("YA"), geral);
  if (enviou == QLatin1String("1") && fonte.notaSaida(idNota)) parteYB(lista, idNota, fonte);
}

void gerarTX2NFe(TNFe& nfe, TFonteTX2NFe& fonte) {
  // Replaced before any check, so a refused document leaves an empty list and not an earlier
  // build's text.
  nfe.NFe = std::make_shared<TStringList>();
  QStringList lista;
  lista.append(QStringLiteral("INCLUIR"));
  const int id = nfe.id_nota;
  const int reforma = fonte.reformaTributariaAtiva(id);
  const TLinhas documento = fonte.documento(id);
  // ID_A03 carries a three-character prefix before the 44-digit key, so "NFe3521..." is read from
  // its fourth character. A missing row or null column gives an empty key, which is refused next.
  nfe.chave_acesso = documento.empty() ? QString() : coluna(documento.front(), "ID_A03").value_or(QString()).mid(3, 44);
  if (nfe.chave_acesso.trimmed().isEmpty())
    throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
  // The row exists here, because an empty result has already been refused through its blank key.
  const TLinha& d = documento.front();
  edoc::tx2::validarCodigoNumerico(coluna(d, "cNF_B03").value_or(QString()), coluna(d, "nNF_B08").value_or(QString()));
  validarCategoriaNotaEntrada(d, id, fonte);
  validarSerieEmitentePessoaFisica(coluna(d, "serie_B07").value_or(QString()).toInt(), fonte.emitentePessoaFisica(id));
  adicionarTags(lista, d);
  primeiraLinha(lista, fonte.guiasTransito(id));
  gerarCobrancaNFe(lista, id, fonte);
  primeiraLinha(lista, fonte.exportacao(id));
  for (const TLinha& o : fonte.obsCont(id))
    if (coluna(o, "xTexto_Z06").value_or(QString()).trimmed().size() > 0) adicionarParte(lista, QStringLiteral("OBSCONT"), o);
  gerarAutorizacaoXMLNFe(lista, fonte.autorizadosXML(id));
  {
    // One object serves both steps, so the references skip a key the items registered. The block
    // ends before the payments, and that is where the work table is emptied.
    TChaves33 k33{fonte, {}};
    itens(lista, id, reforma, fonte, k33);
    referencias(lista, id, fonte, k33);
  }
  gerarPagamentosNFe(lista, id, fonte);
  const auto [destinatarios, transportadoras] = fonte.emails(id);
  incluirEmailNFe(lista, destinatarios, transportadoras, fonte.numero(id));
  lista.append(QStringLiteral("SALVAR"));
  // The list is filled before the text is stored, so a failed store still leaves a complete
  // document to send.
  for (const QString& l : lista) nfe.NFe->Add(l);
  try {
    fonte.gravarTX2(id, lista.join(QStringLiteral("\r\n")));
  } catch (const std::exception&) {
    // The text is sent all the same; storing it is a convenience.
  }
}

}  // namespace nativo
