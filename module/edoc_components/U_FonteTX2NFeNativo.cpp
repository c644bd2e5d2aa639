/*
 * Supplies the NF-e builder with rows and values read from "Data_Base". Many requests pass
 * straight to banco_, while queries with SQL of their own go through banco_.linhas with a query
 * name and bound parameters. Reading the items also stores enviaCredito_, which later decides
 * whether creditoPresumido returns anything, so itens must run before the item details are asked
 * for. Key 33, the reform flag and the document model come from static methods of TF_eDoc_Nativo.
 */
#include "module/edoc_components/U_FonteTX2NFeNativo.h"

#include "module/edoc_components/SQL_TX2NFeNativo.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "module/edoc_control/U_ValorConsulta.h"

namespace nativo {

namespace {

using ParametrosTX2NFe = std::initializer_list<std::pair<const char*, Variant>>;

// Reads one value and lets an absent one pass without an error, so each caller handles null
// itself: itens tests VarIsNull and cnpjIntermediador converts through VarToStr.
Variant valorFonteTX2NFeNativo(const QString& sql, ParametrosTX2NFe params) {
  return edoc::consulta::PrimeiroValor(QStringLiteral("Data_Base"), sql, params, edoc::consulta::Ausente::Ignora);
}

// Falls back to "P" just for an empty caption; otherwise the first character is taken as it
// stands, so "Homologação" gives "H".
QString letraAmbiente(const QString& caption) { return caption.isEmpty() ? QStringLiteral("P") : caption.left(1); }

}  // namespace

// Members are initialised in declaration order, so contexto_ is copied before banco_ takes the
// parameter by move. Declaring banco_ first in the class would fill contexto_ from a moved-from
// object.
TFonteTX2NFeBanco::TFonteTX2NFeBanco(edoc::tx2::TContextoNFe contexto) : contexto_(contexto), banco_(std::move(contexto)) {}
TFonteTX2NFeBanco::~TFonteTX2NFeBanco() = default;

// The reform flag is read again here, while itens receives the one the builder read at its start.
TLinhas TFonteTX2NFeBanco::documento(int idNota) {
  return banco_.cabecalho(idNota, "Q_TagsNFeNativo", sql::sqlDocumento(), reformaTributariaAtiva(idNota));
}
bool TFonteTX2NFeBanco::emitentePessoaFisica(int idNota) { return banco_.emitentePessoaFisica(idNota); }
QString TFonteTX2NFeBanco::categoriaSemEstorno(int idNota) { return banco_.categoriaSemEstorno(idNota); }

int TFonteTX2NFeBanco::reformaTributariaAtiva(int idNota) { return TF_eDoc_Nativo::reformaTributariaAtiva(idNota); }

TLinhas TFonteTX2NFeBanco::guiasTransito(int idNota) {
  return banco_.linhas("Q_TagsNFeGTA", sql::kGuiasTransito, {{"ID_NOTA", Variant(idNota)}});
}
TLinhas TFonteTX2NFeBanco::fatura(int idNota) { return banco_.fatura(idNota); }
TLinhas TFonteTX2NFeBanco::duplicatas(int idNota) {
  return banco_.linhas("Q_TagsNFeDuplicatasNativo", sql::kDuplicatas, {{"ID_NOTA", Variant(idNota)}});
}
TLinhas TFonteTX2NFeBanco::exportacao(int idNota) {
  return banco_.linhas("Q_TagsNFeExportacaoNativo", sql::kExportacao, {{"ID_NOTA", Variant(idNota)}});
}
TLinhas TFonteTX2NFeBanco::obsCont(int idNota) {
  return banco_.linhas("Q_ObsContNativo", sql::kObsCont, {{"ID_NOTA", Variant(idNota)}});
}
TLinhas TFonteTX2NFeBanco::autorizadosXML(int idNota) { return banco_.autorizaXML(idNota); }

TLinhas TFonteTX2NFeBanco::itens(int idNota, int reforma) {
  // The setting belongs to the note, but creditoPresumido receives just an item id, so it is read
  // once here and kept. Null or a value other than 1 switches the group off, which also clears
  // what an earlier note left.
  const Variant envia = valorFonteTX2NFeNativo(sql::kEnviaCreditoPresumido, {{"ID_NOTA", Variant(idNota)}});
  enviaCredito_ = !VarIsNull(envia) && envia.AsInteger() == 1;
  return banco_.itens(idNota, "Q_TagsNFeItemNativo", sql::sqlItens(), reforma);
}

TLinhas TFonteTX2NFeBanco::documentoReferenciadoItem(int idItem) {
  return banco_.linhas("Q_TagsNFeItemDocReferenciado", sql::kDocumentoReferenciadoItem, {{"ID_ITEM_NOTA", Variant(idItem)}});
}
TLinhas TFonteTX2NFeBanco::di(int idItem) { return banco_.di(idItem); }
TLinhas TFonteTX2NFeBanco::adicoes(int idItem) { return banco_.adicoes(idItem); }
// With the flag off no query runs and the empty result makes the builder leave out the I05G part.
TLinhas TFonteTX2NFeBanco::creditoPresumido(int idItem) {
  return enviaCredito_ ? banco_.creditoPresumido(idItem) : TLinhas{};
}
TLinhas TFonteTX2NFeBanco::detExportItem(int idItem) {
  return banco_.linhas("Q_TagsNFeItemExportacaoNativo", sql::kTagsNFeItemExportacao, {{"ID_ITEM_NOTA", Variant(idItem)}});
}
TLinhas TFonteTX2NFeBanco::exportIndireta(int idItem) { return banco_.exportIndireta(idItem); }
std::optional<QString> TFonteTX2NFeBanco::drawback(int idItem) { return banco_.drawback(idItem); }
TLinhas TFonteTX2NFeBanco::origemCombustivel(int idItem) { return banco_.origemCombustivel(idItem); }
TLinhas TFonteTX2NFeBanco::rastro(int idItem) {
  return banco_.linhas("Q_TagsNfeItemRastroNativo", sql::kTagsNfeItemRastro, {{"ID_ITEM_NOTA", Variant(idItem)}});
}

// The index picks both the query's name and its SQL. at() raises std::out_of_range past the end of
// the list, and also for a negative index, which becomes a huge value in the cast.
TLinhas TFonteTX2NFeBanco::referencias(int idNota, int consulta) {
  const auto& r = edoc::sqlnfe::sqlReferencias().at(std::size_t(consulta));
  return banco_.linhas(r.nome, r.sql, {{"ID_NOTA", Variant(idNota)}});
}

void TFonteTX2NFeBanco::registrarChaveReferenciada(const QString& chave) {
  TF_eDoc_Nativo::registrarChaveReferenciada(chave);
}
void TFonteTX2NFeBanco::limparChavesReferenciadas() { TF_eDoc_Nativo::limparChavesReferenciadas(); }

// This is the local clock; dataServidor asks banco_ instead. The payment rules compare each of
// them with the note's start date at different points, so they are not interchangeable.
TDateTime TFonteTX2NFeBanco::hoje() { return Date(); }
TDateTime TFonteTX2NFeBanco::dataServidor() { return banco_.hoje(); }
TDateTime TFonteTX2NFeBanco::vigenciaPagamento(int idNota) { return banco_.vigenciaPagamento(idNota); }
QString TFonteTX2NFeBanco::ambiente() { return contexto_.ambiente; }
bool TFonteTX2NFeBanco::notaSaida(int idNota) { return banco_.notaSaida(idNota); }

// Both payment queries share this one set of seven parameters, so a parameter added to either SQL
// has to be bound here.
TLinhas TFonteTX2NFeBanco::pagamento(const char* nome, const QString& sql, int idNota, const QString& enviou) {
  // The company stays a Variant, so a null reaches the query as null and not as zero.
  const Variant empresa =
      valorFonteTX2NFeNativo(QStringLiteral("SELECT CODIGO_EMPRESA FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), {{"ID", Variant(idNota)}});
  return banco_.linhas(nome, sql,
                       {{"ID_NOTA_FISCAL", Variant(idNota)},
                        {"ENVIOU_B25C", Variant(enviou)},
                        {"CNPJ_INTERMED", Variant(cnpjIntermediador(idNota))},
                        {"ID_PERFIL", Variant(perfilIntermediador(idNota))},
                        {"EMPRESA", empresa},
                        {"MODELO_DOC", Variant(TF_eDoc_Nativo::modeloDocumentoNFe(idNota))},
                        {"AMBIENTE", Variant(letraAmbiente(contexto_.ambiente))}});
}

TLinhas TFonteTX2NFeBanco::pagamentoCartao(int idNota, const QString& enviou) {
  return pagamento("Q_TagsNFePagamentoCartaoNativo", sql::sqlPagamentoCartao(), idNota, enviou);
}
TLinhas TFonteTX2NFeBanco::pagamentoGeral(int idNota, const QString& enviou) {
  return pagamento("Q_TagsNFePagamentoNativo", sql::sqlPagamentoGeral(), idNota, enviou);
}

// VarToStr turns null into empty text, which parteYB then writes as a column without a value.
QString TFonteTX2NFeBanco::cnpjIntermediador(int idNota) {
  return VarToStr(valorFonteTX2NFeNativo(sql::kCnpjIntermediador, {{"ID_NOTA", Variant(idNota)}}));
}
QString TFonteTX2NFeBanco::perfilIntermediador(int idNota) { return edoc::tx2::obterPerfilCategoriaNFe(idNota); }
void TFonteTX2NFeBanco::setarDigitacao(int idNota) { banco_.setarDigitacao(idNota); }
void TFonteTX2NFeBanco::log(const QString& texto, bool erro) { banco_.log(texto, erro); }
std::pair<QString, QString> TFonteTX2NFeBanco::emails(int idNota) { return banco_.emails(idNota); }
QString TFonteTX2NFeBanco::numero(int idNota) { return banco_.numero(idNota); }
void TFonteTX2NFeBanco::gravarTX2(int idNota, const QString& texto) { banco_.gravarTX2(idNota, texto); }

}  // namespace nativo
