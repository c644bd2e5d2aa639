/*
 * Turns the rows of one service invoice into its RPS block of TX2 lines, in one of two layouts,
 * and joins finished blocks into the lot text. gerarRPS picks the layout by the birigui flag and
 * pulls its rows from a TFonteNFSe, which TFonteNFSeBanco serves from the database. The e-mail
 * lines are built apart by linhasEmailNFSe and reach gerarRPS through its options. textoLoteNFSe
 * puts a header document before the blocks and hands them all to textoLote.
 */
#include "module/edoc_control/tx2/U_TX2NFSe.h"

#include "module/edoc_control/tx2/SQL_TagsNFSe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "platform/rtl/Variant.h"

namespace edoc::tx2 {

namespace {

// A missing column and a null one both come back as empty text. The name matches in any letter
// case and the first match wins.
QString valorTX2NFSe(const TLinha& l, const char* nome) {
  for (const TColuna& c : l)
    if (c.nome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return c.valor.value_or(QString());
  return {};
}

void impressora(QStringList& rps, const TOpcoesRPS& o) {
  if (!o.impressora.trimmed().isEmpty()) rps << QStringLiteral("IMPRESSORA=") + o.impressora;
}

}  // namespace

QStringList gerarRPS(int idNota, const TOpcoesRPS& o, TFonteNFSe& fonte) {
  QStringList rps{QStringLiteral("INCLUIRRPS")};
  const std::optional<QString> dados = fonte.dadosImpressao(idNota);
  if (!o.birigui) {
    // The town hall's layout wants a value: a blank stands for the missing titles.
    for (const TLinha& l : fonte.tags(idNota, dados.value_or(QStringLiteral(" ")))) adicionarTags(rps, l);
    impressora(rps, o);
    // In this layout the e-mail lines stand inside the block, before SALVARRPS; the Birigui layout
    // puts them after the last service group.
    rps << o.email << QStringLiteral("SALVARRPS");
    return rps;
  }
  for (const TLinha& l : fonte.tagsBirigui(idNota, dados.value_or(QString()))) adicionarTags(rps, l);
  impressora(rps, o);
  rps << QStringLiteral("SALVARRPS");
  // CONT is read from the first row only: with CONT 3 each row gets a group of its own, while 1, a
  // null or no row at all writes none.
  const TLinhas faturas = fonte.faturas(idNota);
  // A single title is the invoice's own due date: no group.
  if (!faturas.empty() && valorTX2NFSe(faturas.front(), "CONT").toInt() > 1)
    for (const TLinha& f : faturas)
      rps << QStringLiteral("INCLUIRFATURA") << QStringLiteral("NumFatura=") + valorTX2NFSe(f, "NUMERO_TITULO")
          << QStringLiteral("VencimentoFatura=") + valorTX2NFSe(f, "DATA_VENCIMENTO")
          << QStringLiteral("ValorFatura=") + valorTX2NFSe(f, "VALOR") << QStringLiteral("SALVARFATURA");
  for (const TLinha& i : fonte.itensBirigui(idNota)) {
    rps << QStringLiteral("INCLUIRSERVICO");
    adicionarTags(rps, i);
    rps << QStringLiteral("SALVARSERVICO");
  }
  rps << o.email;
  return rps;
}

QStringList linhasEmailNFSe(QString destinatarios, QString transportadoras, const QString& numero) {
  destinatarios.replace(u',', u';');
  transportadoras.replace(u',', u';');
  const bool d = !destinatarios.trimmed().isEmpty(), t = !transportadoras.trimmed().isEmpty();
  if (!d && !t) return {};
  QStringList l;
  if (d && t) l << QStringLiteral("EmailDestinatario=") + destinatarios << QStringLiteral("EmailCCo=") + transportadoras;
  else l << QStringLiteral("EmailDestinatario=") + (d ? destinatarios : transportadoras);
  l << QStringLiteral("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : ") + numero
    << QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ");
  return l;
}

QString textoLoteNFSe(const QString& cidade, const std::vector<QStringList>& rps) {
  QStringList cabecalho{QStringLiteral("formato=tx2")};
  // The comparison is exact, capitals included: "BIRIGUI" leaves the padrao line out, while
  // "Birigui" would get it.
  if (cidade != kCidadeBirigui) cabecalho << QStringLiteral("padrao=TecnoNFSe");
  cabecalho << QStringLiteral("nomecidade=") + cidade;
  std::vector<QStringList> documentos{cabecalho};
  documentos.insert(documentos.end(), rps.begin(), rps.end());
  return textoLote(documentos);
}

namespace {
TLinhas porNota(const char* nome, const QString& sql, int id) {
  return linhasConsulta(QString::fromLatin1(nome), sql, {{"ID_NOTA_FISCAL", Variant(id)}});
}
TLinhas comDados(const char* nome, const QString& sql, int id, const QString& dados) {
  // An empty text binds as null, as Oracle keeps it.
  return linhasConsulta(QString::fromLatin1(nome), sql,
                        {{"ID_NOTA_FISCAL", Variant(id)}, {"DADOS_IMPRESSAO", Variant(dados)}});
}
}  // namespace

std::optional<QString> TFonteNFSeBanco::dadosImpressao(int idNota) {
  const TLinhas l = porNota("Q_DadosImpressaoNFSe", sqlnfse::kDadosImpressaoNFSe, idNota);
  // No row and a null value both end as nullopt. gerarRPS turns that into a blank for the standard
  // layout and into an empty text for Birigui.
  if (l.empty() || l.front().empty()) return std::nullopt;
  return l.front().front().valor;
}
TLinhas TFonteNFSeBanco::tags(int id, const QString& dados) { return comDados("Q_TagsNFSe", sqlnfse::kTagsNFSe, id, dados); }
TLinhas TFonteNFSeBanco::tagsBirigui(int id, const QString& dados) {
  return comDados("Q_TagsNFSeBirigui", sqlnfse::kTagsNFSeBirigui, id, dados);
}
TLinhas TFonteNFSeBanco::faturas(int id) { return porNota("Q_FaturaNFSe", sqlnfse::kFaturaNFSe, id); }
TLinhas TFonteNFSeBanco::itensBirigui(int id) { return porNota("Q_ItensNFSeBirigui", sqlnfse::kItensNFSeBirigui, id); }

}  // namespace edoc::tx2
