/*
 * Builds the text of one CT-e from the rows a TFonteCTe supplies, and separately writes the lot
 * envelope and checks the tags. gerarTX2CTe drives the build: it asks for the header row first,
 * takes the access key from it, then appends each group to cte.CTe in a fixed order and hands the
 * joined text back to the source to be stored. The group writers share that one list, so moving a
 * call moves its block in the document. validarTagsCTe stands apart from the build and reports
 * through the log function it is given.
 */
#include "module/edoc_control/tx2/U_TX2CTe.h"

#include "module/edoc_control/tx2/U_GruposTX2.h"
#include "platform/rtl/SysUtils.h"

#include <vector>

namespace edoc::tx2 {

// A column that is missing and one that is null both come back as nullopt. The first column of
// that name decides, even when its value is null.
std::optional<QString> colunaCTe(const TLinha& l, const char* nome) {
  for (const TColuna& c : l)
    if (c.nome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return c.valor;
  return std::nullopt;
}

namespace {

// The key is the last column, the one adicionarTags leaves out of the text. An empty row, a null
// key or text that is not a number gives 0.
int chaveTX2CTe(const TLinha& l) { return l.empty() ? 0 : l.back().valor.value_or(QString()).toInt(); }

void bloco(QStringList& lista, const QString& grupo, const TLinha& linha) {
  lista.append(QStringLiteral("incluir") + grupo);
  adicionarTags(lista, linha);
  lista.append(QStringLiteral("salvar") + grupo);
}

void blocos(QStringList& lista, const QString& grupo, const TLinhas& linhas) {
  for (const TLinha& l : linhas) bloco(lista, grupo, l);
}

// The layout's infDoc is a choice: paper invoices, NF-e or other documents, one kind per CT-e.
void gerarDocumentosCTe(QStringList& l, int id, TFonteCTe& f, const QString& numero) {
  const TLinhas notas = f.infNFe(id), outros = f.infOutros(id);
  bool nf = false, nfe = false;
  // A row with a value in mod_605 counts as a paper invoice, and one without it as an NF-e; the
  // same test picks the block name below.
  for (const TLinha& d : notas) (colunaCTe(d, "mod_605") ? nf : nfe) = true;
  QStringList tipos;
  if (nf) tipos << QStringLiteral("NF");
  if (nfe) tipos << QStringLiteral("NF-e");
  if (!outros.empty()) tipos << QStringLiteral("outros");
  // One row with mod_605 and one without give "NF, NF-e" and raise here. No document block has
  // been written yet, and the exception leaves gerarTX2CTe before the text is stored.
  if (tipos.size() > 1)
    throw Exception(QStringLiteral("CT-e %1: documentos de tipos diferentes (%2) no mesmo conhecimento; o leiaute 4.00 "
                                   "aceita um tipo por CT-e.")
                        .arg(numero, tipos.join(QStringLiteral(", "))));
  for (const TLinha& d : notas) bloco(l, colunaCTe(d, "mod_605") ? QStringLiteral("InfNF") : QStringLiteral("InfNFe"), d);
  blocos(l, QStringLiteral("InfOutros"), outros);
}

// One block per issuer, each holding the keys it issued (characters 7 to 20 of the key); a key of
// none of them, as when a role names the issuer, goes under the first. The layout repeats
// emiDocAnt per issuer: keys under another issuer's name would misstate who issued them.
void gerarDocAnteriorCTe(QStringList& l, int id, TFonteCTe& f) {
  const TLinhas emissores = f.emissoresDocAnterior(id);
  if (emissores.empty()) return;
  const TLinhas documentos = f.docAnterior(id);
  // A CT-e key opens with two digits of state and four of year and month, so index 6 is where the
  // issuer's 14-character CNPJ begins. A missing key gives an empty text instead of an error.
  auto emissorDaChave = [](const TLinha& d) { return colunaCTe(d, "chCTe_1410").value_or(QString()).mid(6, 14); };
  auto cnpj = [](const TLinha& e) { return colunaCTe(e, "CNPJ_284").value_or(QString()).trimmed(); };
  // Runs parallel to emissores: grupos[i] holds the documents of emissores[i].
  std::vector<TLinhas> grupos(emissores.size());
  for (const TLinha& d : documentos) {
    std::size_t dono = 0;
    for (std::size_t i = 0; i < emissores.size(); ++i)
      if (cnpj(emissores[i]) == emissorDaChave(d)) {
        dono = i;
        // The first match wins: if two issuer rows have the same CNPJ, the documents go to the
        // earlier one.
        break;
      }
    grupos[dono].push_back(d);
  }
  for (std::size_t i = 0; i < emissores.size(); ++i) {
    // An issuer left without documents gets no block at all.
    if (grupos[i].empty()) continue;
    // The layout takes the issuer's state only with its registration.
    TLinha emissor = emissores[i];
    // Setting the state to null makes adicionarTags drop the line, while a blank value would still
    // write "UF_287=". The change is made on a copy of the row.
    if (colunaCTe(emissor, "IE_286").value_or(QString()).trimmed().isEmpty())
      for (TColuna& c : emissor)
        if (c.nome.compare(QLatin1String("UF_287"), Qt::CaseInsensitive) == 0) c.valor.reset();
    l.append(QStringLiteral("incluiremiDocAnt"));
    adicionarTags(l, emissor);
    // The keys must be written before the closing line, because their blocks are nested in the
    // issuer's.
    blocos(l, QStringLiteral("idDocAntEle"), grupos[i]);
    l.append(QStringLiteral("salvaremiDocAnt"));
  }
}

// Each complement's components follow its block, not inside it.
void gerarComplementoCTe(QStringList& l, int id, TFonteCTe& f) {
  for (const TLinha& c : f.complementos(id)) {
    bloco(l, QStringLiteral("infCTeComp"), c);
    const int complemento = chaveTX2CTe(c);
    // A complement without a positive key has nothing to look its components up by, so the query
    // is not made.
    if (complemento > 0) blocos(l, QStringLiteral("compComp"), f.componentesComplemento(complemento));
  }
}

// Layouts 3.00 and 4.00 carry vehicles and drivers as the taxpayer's observations.
void gerarObservados(QStringList& l, const QString& grupo, const TLinhas& linhas) {
  // The block name is chosen row by row: a row with a value in xCampo_89 goes out as ObsCont, any
  // other under the group the caller passed.
  for (const TLinha& r : linhas) bloco(l, colunaCTe(r, "xCampo_89") ? QStringLiteral("ObsCont") : grupo, r);
}

}  // namespace

void gerarTX2CTe(TCTeTX2& cte, TFonteCTe& fonte) {
  // Starts from an empty list, so building the same CT-e again does not append to its earlier
  // lines.
  cte.CTe = QStringList();
  const int id = cte.id_cte;
  // The hash needs the key that came in, so it is made before chave_acesso is replaced below.
  // Without the setting it stays empty.
  const QString hash = fonte.enviaCSRT(id) ? hashCSRT(fonte.codigoCSRT(), cte.chave_acesso) : QString();
  const TLinhas cabecalho = fonte.cabecalho(id, hash);
  const QString idTag = cabecalho.empty() ? QString() : colunaCTe(cabecalho.front(), "id_3").value_or(QString());
  // The id is "CTe" followed by the 44-digit key, so the first three characters are skipped.
  cte.chave_acesso = idTag.mid(3, 44);
  // A header query without rows also ends here, because its id is empty; the calls to front()
  // below rely on that. By now chave_acesso has already lost its incoming value.
  if (cte.chave_acesso.trimmed().isEmpty())
    throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
  QStringList& l = cte.CTe;
  bloco(l, QStringLiteral("CTe"), cabecalho.front());
  // The CT-e's number is passed only to name the document in the error message.
  gerarDocumentosCTe(l, id, fonte, colunaCTe(cabecalho.front(), "nCT_12").value_or(QString()));
  blocos(l, QStringLiteral("Comp"), fonte.componentes(id));
  blocos(l, QStringLiteral("infQ"), fonte.carga(id));
  blocos(l, QStringLiteral("seg"), fonte.seguro(id));
  gerarDocAnteriorCTe(l, id, fonte);
  blocos(l, QStringLiteral("infCTeMultimodal"), fonte.multimodal(id));
  gerarComplementoCTe(l, id, fonte);
  blocos(l, QStringLiteral("valePed"), fonte.valePedagio(id));
  gerarObservados(l, QStringLiteral("veic"), fonte.veiculos(id));
  gerarObservados(l, QStringLiteral("moto"), fonte.motoristas(id));
  if (fonte.linhaEmail()) l.append(QStringLiteral("emaildestinatario=") + fonte.emails(id));
  // Only the storing is guarded. Errors raised by the queries or the checks above go to the
  // caller, while after a failed store cte.CTe still holds the complete text.
  try {
    fonte.gravarTX2(id, l.join(QStringLiteral("\r\n")));
  } catch (const std::exception& e) {
    fonte.log(QStringLiteral("Não foi possível gravar o TX2 do CT-e ") + cte.chave_acesso + QStringLiteral(": ") +
                  QString::fromUtf8(e.what()),
              true);
  }
}

void gerarLoteCTe(QStringList& lote, double numeroLote, const QString& versaoCTeModal) {
  // " 4.00 " writes nothing; "3.00" writes the envelope with the version exactly as it was passed.
  if (versaoCTeModal.trimmed() == QStringLiteral("4.00")) return;
  lote.append(QStringLiteral("incluirenviCTe"));
  lote.append(QStringLiteral("idLote=") + FloatToStr(numeroLote));
  lote.append(QStringLiteral("versao=") + versaoCTeModal);
  lote.append(QStringLiteral("salvarenviCTe"));
}

bool validarUF(const QString& uf) {
  if (uf.isEmpty()) return true;
  static const QStringList kUFs = {QStringLiteral("SP"), QStringLiteral("MG"), QStringLiteral("RJ"), QStringLiteral("RS"),
                                   QStringLiteral("SC"), QStringLiteral("PR"), QStringLiteral("ES"), QStringLiteral("DF"),
                                   QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("GO"), QStringLiteral("TO"),
                                   QStringLiteral("BA"), QStringLiteral("SE"), QStringLiteral("AL"), QStringLiteral("PB"),
                                   QStringLiteral("PE"), QStringLiteral("MA"), QStringLiteral("RN"), QStringLiteral("CE"),
                                   QStringLiteral("PI"), QStringLiteral("PA"), QStringLiteral("AM"), QStringLiteral("AP"),
                                   QStringLiteral("FN"), QStringLiteral("AC"), QStringLiteral("RR"), QStringLiteral("RO")};
  // Case is ignored but spaces are not: "sp" passes and "SP " does not.
  return kUFs.contains(uf.toUpper());
}

bool validarTagsCTe(const QString& documento, const TLinhas& veiculos, const TLinha& cabecalho,
                    const std::function<void(const QString&, bool)>& log) {
  bool ok = true;
  // Every failure goes through here: it clears ok, which is the result, and uses ok's old value to
  // write the empty line once, before the first message.
  auto falha = [&](const QString& texto) {
    if (ok) log(QString(), true);
    ok = false;
    log(QStringLiteral("ERRO TAG CTe ") + documento + texto, true);
  };
  if (veiculos.empty())
    log(QStringLiteral("ERRO CTE: ") + documento + QStringLiteral(". É necessário informar um veículo."), false);
  for (const TLinha& v : veiculos) {
    const QString placa = colunaCTe(v, "placa_334").value_or(QString());
    // The limit is on characters, not on the amount: "100000" passes and "1000000" fails.
    if (colunaCTe(v, "capKG_336").value_or(QString()).size() > 6)
      falha(QStringLiteral(".O campo Capacidade (KG) do Veículo ") + placa + QStringLiteral(" ultrapassou 6 caracteres."));
    if (!validarUF(colunaCTe(v, "uf_342").value_or(QString())))
      falha(QStringLiteral(".O campo UF Placa do Veículo ") + placa + QStringLiteral(" está incorreto."));
    if (!validarUF(colunaCTe(v, "UF_349").value_or(QString())))
      falha(QStringLiteral(".O campo UF do Proprietário do Veículo ") + placa + QStringLiteral(" está incorreto."));
  }
  const QString base = QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido.");
  const QString aliquota = QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.");
  const QString valor = QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.");
  const QString reducao = QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido.");
  // A missing column, a null and a value of only spaces all count as not filled.
  auto vazio = [&](const char* campo) { return colunaCTe(cabecalho, campo).value_or(QString()).trimmed().isEmpty(); };
  // Each tax group is checked only when its own CST is filled, so a header without any of the
  // three passes this part.
  if (!vazio("cst_609")) {
    if (vazio("vBC_610")) falha(base);
    if (vazio("pICMS_611")) falha(aliquota);
    if (vazio("vICMS_612")) falha(valor);
  }
  if (!vazio("cst_613")) {
    // The order of the tests matters: vazio is true when there is no value, so the right side
    // dereferences only a value that exists. A reduction of "0.00" counts as not filled.
    if (vazio("pRedBC_614") || colunaCTe(cabecalho, "pRedBC_614")->trimmed() == QStringLiteral("0.00")) falha(reducao);
    if (vazio("vBC_615")) falha(base);
    if (vazio("pICMS_616")) falha(aliquota);
    if (vazio("vICMS_617")) falha(valor);
  }
  if (!vazio("cst_619")) {
    if (vazio("vBCSTRet_620")) falha(base);
    if (vazio("vICMSSTRet_621")) falha(valor);
    if (vazio("pICMSSTRet_622")) falha(aliquota);
  }
  return ok;
}

}  // namespace edoc::tx2
