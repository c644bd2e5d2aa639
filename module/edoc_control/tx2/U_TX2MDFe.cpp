/*
 * Builds the text of one MDF-e from the rows a TFonteMDFe supplies, and joins the finished blocks
 * of several into a lot. gerarTX2MDFe takes the access key from the header row, writes the
 * envelope around the header's fields, then appends the groups one after another to mdfe.MDFe and
 * has the source store the result. Towns and insurances are parents: the key of each row is used
 * to query the rows nested inside its block. Row lookup and the CT-e's tag rules for values come
 * from the shared writers.
 */
#include "module/edoc_control/tx2/U_TX2MDFe.h"

#include "module/edoc_control/tx2/U_GruposTX2.h"
#include "module/edoc_control/tx2/U_TX2CTe.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::tx2 {

namespace {

// Kept as text because the towns pass it on as it is; the insurances convert it to a number
// themselves.
QString chaveTX2MDFe(const TLinha& l) { return l.empty() ? QString() : l.back().valor.value_or(QString()); }

// Takes both markers whole, since some groups open with "incluir" and others with "INCLUIR".
void blocoTX2MDFe(QStringList& lista, const QString& abre, const QString& fecha, const TLinha& linha) {
  lista.append(abre);
  adicionarTags(lista, linha);
  lista.append(fecha);
}
void blocosTX2MDFe(QStringList& lista, const QString& grupo, const TLinhas& linhas) {
  for (const TLinha& l : linhas) blocoTX2MDFe(lista, QStringLiteral("incluir") + grupo, QStringLiteral("salvar") + grupo, l);
}

// Each unloading town holds its CT-e, paper CT, NF-e and paper NF.
void gerarMunicipiosDescarga(QStringList& l, int id, TFonteMDFe& f) {
  for (const TLinha& m : f.municipiosDescarga(id)) {
    // adicionarTags leaves the key column out of the text, so the town's code is read here to
    // select its documents.
    const QString ibge = chaveTX2MDFe(m);
    l.append(QStringLiteral("incluirinfMunDescarga"));
    adicionarTags(l, m);
    blocosTX2MDFe(l, QStringLiteral("infCTe"), f.cte(id, ibge));
    blocosTX2MDFe(l, QStringLiteral("infCT"), f.ct(id, ibge));
    blocosTX2MDFe(l, QStringLiteral("infNFe"), f.nfe(id, ibge));
    blocosTX2MDFe(l, QStringLiteral("infNF"), f.nf(id, ibge));
    // Closes the town only after its four document groups, which keeps them nested in it.
    l.append(QStringLiteral("salvarinfMunDescarga"));
  }
}

}  // namespace

void gerarCIOTMDFe(QStringList& l, int id, TFonteMDFe& f) {
  for (const TLinha& r : f.ciot(id)) blocoTX2MDFe(l, QStringLiteral("INCLUIRINFCIOT"), QStringLiteral("SALVARINFCIOT"), r);
}

void gerarContratanteMDFe(QStringList& l, int id, const TNotasMDFe& notas, TFonteMDFe& f) {
  for (const TLinha& r : f.contratantes(id, notas))
    blocoTX2MDFe(l, QStringLiteral("INCLUIRINFCONTRATANTE"), QStringLiteral("SALVARINFCONTRATANTE"), r);
}

void gerarSeguroMDFe(QStringList& l, int id, TFonteMDFe& f) {
  for (const TLinha& s : f.seguros(id)) {
    l.append(QStringLiteral("incluirseg"));
    adicionarTags(l, s);
    // The endorsements belong to the insurance, not to the manifest, so they are queried by this
    // row's key; a null or non-numeric key becomes 0.
    const int seguro = chaveTX2MDFe(s).toInt();
    for (const TLinha& a : f.averbacoes(seguro)) blocoTX2MDFe(l, QStringLiteral("INCLUIRNAVER"), QStringLiteral("SALVARNAVER"), a);
    l.append(QStringLiteral("salvarseg"));
  }
}

namespace {

// The road modal's purchase number of a toll voucher is digits only (up to 20).
void gerarValesPedagioMDFe(QStringList& l, const TLinhas& vales, const QString& numero) {
  // All vouchers are checked before the first is written, so a bad one leaves no "disp" block
  // behind.
  for (const TLinha& v : vales) {
    const QString compra = colunaCTe(v, "nCompra_rodo_27").value_or(QString());
    bool digitos = !compra.isEmpty() && compra.size() <= 20;
    // Comparing with '0' and '9' accepts only the ASCII digits, which QChar::isDigit would not
    // ensure. "12345" passes; "123-4" and an empty or null number are refused.
    for (QChar ch : compra) digitos = digitos && ch >= u'0' && ch <= u'9';
    if (!digitos)
      throw Exception(QStringLiteral("MDF-e %1: o vale-pedágio de número de compra \"%2\" (fornecedor %3) não é aceito: o "
                                     "leiaute 3.00 pede somente dígitos, até 20, no número de compra.")
                          .arg(numero, compra, colunaCTe(v, "CNPJForn_rodo_25").value_or(QString())));
  }
  blocosTX2MDFe(l, QStringLiteral("disp"), vales);
}

}  // namespace

void gerarTX2MDFe(TMDFeTX2& mdfe, double numeroLote, TFonteMDFe& fonte) {
  mdfe.MDFe = QStringList();
  const int id = mdfe.id_mdfe;
  const QString segredo = fonte.enviaCSRT(id) ? fonte.codigoCSRT() : QString();
  // Made from the incoming key, so it must come before chave_acesso is replaced. An empty secret
  // gives an empty hash, the same as when the setting is off.
  const QString hash = segredo.isEmpty() ? QString() : hashCSRT(segredo, mdfe.chave_acesso);
  const TLinhas cabecalho = fonte.cabecalho(id, hash);
  const QString idTag = cabecalho.empty() ? QString() : colunaCTe(cabecalho.front(), "id_3").value_or(QString());
  // The prefix here is "MDFe", four characters, and the 44-digit key follows it.
  mdfe.chave_acesso = idTag.mid(4, 44);
  if (mdfe.chave_acesso.trimmed().isEmpty())
    throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
  // Read once and handed to the queries that take it, so they all work with the same set of notes
  // in force.
  const TNotasMDFe notas = fonte.notas(id);
  QStringList& l = mdfe.MDFe;
  l.append(QStringLiteral("incluirenviMDFe"));
  // The conversion to a whole number keeps decimals and exponents out of the line: 12.0 gives
  // "idLote=12".
  l.append(QStringLiteral("idLote=") + QString::number(qint64(numeroLote)));
  l.append(QStringLiteral("versao=3.00"));
  adicionarTags(l, cabecalho.front());
  l.append(QStringLiteral("salvarenviMDFe"));
  blocosTX2MDFe(l, QStringLiteral("infMunCarrega"), fonte.municipiosCarregamento(id));
  blocosTX2MDFe(l, QStringLiteral("infPercurso"), fonte.percurso(id));
  gerarMunicipiosDescarga(l, id, fonte);
  blocosTX2MDFe(l, QStringLiteral("lacres"), fonte.lacres(id));
  blocosTX2MDFe(l, QStringLiteral("Rodo"), fonte.rodoviario(id, notas));
  gerarCIOTMDFe(l, id, fonte);
  blocosTX2MDFe(l, QStringLiteral("condutor"), fonte.condutores(id));
  blocosTX2MDFe(l, QStringLiteral("veicReboque"), fonte.reboques(id));
  // A refused purchase number raises here, before gravarTX2, so the unfinished text is not stored.
  gerarValesPedagioMDFe(l, fonte.valesPedagio(id, notas), colunaCTe(cabecalho.front(), "nMDF_10").value_or(QString()));
  gerarContratanteMDFe(l, id, notas, fonte);
  gerarSeguroMDFe(l, id, fonte);
  blocosTX2MDFe(l, QStringLiteral("infPag"), fonte.pagamentos(id, notas));
  blocosTX2MDFe(l, QStringLiteral("Comp"), fonte.componentes(id));
  blocosTX2MDFe(l, QStringLiteral("infPrazo"), fonte.prazos(id));
  // Only a failure to store is caught; errors from the queries above reach the caller.
  try {
    fonte.gravarTX2(id, l.join(QStringLiteral("\r\n")));
  } catch (const std::exception& e) {
    fonte.log(QStringLiteral("Não foi possível gravar o TX2 do MDF-e ") + mdfe.chave_acesso + QStringLiteral(": ") +
                  QString::fromUtf8(e.what()),
              true);
  }
}

QString textoLoteMDFe(const std::vector<QStringList>& blocos) {
  // The format line goes in as a document of its own, so textoLote separates it from the first
  // block with the same CR LF. Without blocks the lot is just this line.
  std::vector<QStringList> lote{QStringList{QStringLiteral("Formato=tx2")}};
  lote.insert(lote.end(), blocos.begin(), blocos.end());
  return textoLote(lote);
}

}  // namespace edoc::tx2
