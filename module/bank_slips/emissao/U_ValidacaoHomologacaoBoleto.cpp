/*
 * Keeps a bank account's slip settings under guard: it joins the settings that shape a slip into
 * one "|"-separated key and either stores that key or compares it with the stored one.
 * ValidaHomologacaoBoleto drives a check: it drops old divergence rows, loads the account's row
 * into the one shared record, builds the key and branches on the homologado flag. The functions
 * that store, compare and insert rows take their ids from that record, so it must be filled before
 * they run. The outcome stays in the database, where ExisteDivergenciaHomologacao counts the rows
 * marked with this session's number.
 */
#include "module/bank_slips/emissao/U_ValidacaoHomologacaoBoleto.h"

#include <array>

#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

using boleto_p::Consulta;

namespace {

// Position, source column of the slip query (empty: another source) and label.
struct Posicao {
  const char* coluna;
  const char* rotulo;
};
// The order is the layout of version 1 keys, including those already stored, so moving an entry
// would put wrong labels on old values. MontaChaveHomologacaoBoleto also relies on it through its
// fixed numbers 42 to 44, 46 and 53.
const std::array<Posicao, 58> kPosicoes = {{
    {"NUMERO_DOCUMENTO_BOLETO", "Número Documento"},
    {"IMPRESSAO_VENCIMENTO_FAT", "Impressão Vencimento"},
    {"COMPLEMENTO_CEDENTE", "Complemento Cedente"},
    {"VALOR_MINIMO_BOLETO", "Valor Mínimo Boleto"},
    {"NAO_EMITE_BOLETO_FATURAMENTO", "Não Imprimir/Enviar Boleto no Faturamento"},
    {"TAXA_ADICIONAL", "Taxa Adicional"},
    {"PERCENTUAL_MORA_DIARIA", "Mora Diária"},
    {"LOCAL_PAGAMENTO", "Local Pagamento"},
    {"CARTEIRA", "Carteira"},
    {"CARTEIRA_IMPRESSAO", "Carteira Boleto"},
    {"ESPECIE_BOLETO", "Espécie Boleto"},
    {"NOME_CEDENTE", "Nome Cedente"},
    {"IMPRIME_ENDERECO_CEDENTE", "Imprime Endereço Cedente"},
    {"ENDERECO_CEDENTE", "Endereço Cedente"},
    {"IMPRIME_SACADOR_AVALISTA", "Imprime Sacador Avalista"},
    {"USO_BANCO_COBRANCA", "Uso Banco"},
    {"IMPRIME_DIGITO_VERIFICADOR", "Imprime Dígito Verificador"},
    {"NOSSO_NUMERO_REGRA_PADRAO", "Seguir Regra Padrão para o Nosso Número"},
    {"ACEITE_COBRANCA", "Aceite"},
    {"CODIGO_CEDENTE_FORMATADO", "Código Cedente Formatado"},
    {"CODIGO_CEDENTE", "Código Cedente"},
    {"DIGITO_CEDENTE", "Dígito Cedente"},
    {"CODIGO_EMPRESA_BANCO", "Código Empresa Banco"},
    {"IDENTIFICACAO_EMPRESA_COBRANCA", "Identificação Empresa"},
    {"SEQ_CONTA_CORRENTE_DEFAULT", "Sequencial Conta Corrente Default"},
    {"CONTA_CORRENTE_DEFAULT", "Conta Corrente Default"},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "Dígito Conta Corrente Default"},
    {"TIPO_CONTA", "Tipo Conta"},
    {"MULTA", "Multa"},
    {"TIPO_IDENTIFICADOR_BOLETO", "Tipo Identificador Boleto"},
    {"COBRANCA_REGISTRADA", "Cobrança Registrada"},
    {"TIPO_COBRANCA_CARTEIRA", "Tipo Cobrança"},
    {"CIP", "CIP"},
    {"BOLETO_RESPONSABILIDADE", "Responsabilidade Boleto"},
    {"DIAS_PROTESTO", "Dias Protesto"},
    {"CODIGO_CONVENIO_PAGAMENTO", "Convênio Pagamento"},
    {"LINHA_DIGITAVEL_RECIB_PAGADOR", "Imprime Linha Digitável no Recibo do Pagador"},
    {"OPERACAO_DAYCOVAL", "Operação DAYCOVAL"},
    {"CODIGO_CEDENTE_DAYCOVAL", "Código Cedente DAYCOVAL"},
    {"DIGITO_CEDENTE_DAYCOVAL", "Dígito Cedente DAYCOVAL"},
    {"NOME_BENEFICIARIO", "Nome Beneficiário"},
    {"", "Imprime Comprovante Entrega"},  // finance parameters
    {"", "Observação"},
    {"", "Posto Agência"},
    {"SEQ_CONTA_CORRESPONDENTE", "Conta Correspondente"},
    {"BANCO_CORRESPONDENTE", "Banco Correspondente"},
    {"", "Agencia Default"},  // 47 to 52: the agency text
    {"", "Dígito Agência Default"},
    {"", "Agência Correspondente"},
    {"", "Dígito Agência Correspondente"},
    {"", "Conta Correspondente"},
    {"", "Dígito Conta Correspondente"},
    {"", "Desconto Abatimento Boleto"},  // sales parameters
    {"NOSSO_NUMERO_INI", "Início Faixa"},
    {"NOSSO_NUMERO_FIM", "Fim Faixa"},
    {"PREFIXO_BOLETO", "Prefixo/Código Convenio"},
    {"QUANTIDADE_RESTA_MSG", "Quantidade para Aviso"},
    {"FLAG_MENSAGEM", "Exibir Aviso de Término da Faixa"},
}};

// A null field, an empty text and an empty dataset all give an empty string, so a setting that
// changes from null to empty is no divergence.
QString TextoValidacaoHomologacaoBoleto(TDataSet& d, const char* coluna) {
  if (d.IsEmpty()) return {};
  const TField* f = d.FieldByName(QString::fromLatin1(coluna));
  return f->IsNull() ? QString() : f->AsString();
}

// Empties the working record when the check ends, whichever way it ends.
struct Esvazia {
  ~Esvazia() { LimpaHomologacaoBoleto(); }
};

}  // namespace

// A function-local static: every caller in the process shares this record, so one check must end
// before another starts.
THomologacaoBoleto& HomologacaoBoleto() {
  static THomologacaoBoleto r;
  return r;
}

// Position 1 is index 0 and position 58 is index 57; anything outside that range gives an empty
// label.
QString RotuloHomologacaoBoleto(int Posicao) {
  if (Posicao < 1 || Posicao > int(kPosicoes.size())) return {};
  return QString::fromUtf8(kPosicoes[size_t(Posicao - 1)].rotulo);
}

// Assigns a fresh record over the old one, so a field added to the struct is reset here without
// further work.
void LimpaHomologacaoBoleto() { HomologacaoBoleto() = THomologacaoBoleto{}; }

double SessaoHomologacao() {
  static const void* conexao = nullptr;
  static double sessao = 0;
  TDatabase& db = boleto_p::Banco();
  const void* atual = db.Connection();
  // The sequence is read on the first call and again when the connection handle differs from the
  // remembered one; otherwise the kept number is returned. Rows written under an earlier number
  // then no longer count as this session's.
  if (sessao == 0 || atual != conexao) {
    auto q = Consulta(QStringLiteral("SELECT TAVRO_FIN.SQ_SESSAO_HOMOLOGACAO.NEXTVAL SESSAO FROM DUAL"));
    q->Open();
    sessao = q->FieldByName(QStringLiteral("SESSAO"))->AsFloat();
    conexao = atual;
  }
  return sessao;
}

// Builds the version 1 key: 46 values, the agency text, the discount flag and 5 more slip columns,
// 53 pieces in all. The agency text must bring its own five separators, which makes 46 + 6 + 1 + 5
// = 58 positions when the key is split again.
QString MontaChaveHomologacaoBoleto(TDataSet& S, TDataSet& F, TDataSet& V, const QString& Observacao,
                                    const QString& PostoAgencia, const QString& DadosAgencia) {
  QStringList valores;
  for (size_t i = 0; i < 46; ++i) {
    const int pos = int(i) + 1;
    // Positions 42 to 44 have no column in the slip query; the first comes from the finance
    // parameters and the other two from the caller.
    if (pos == 42) valores << TextoValidacaoHomologacaoBoleto(F, "IMPRIME_COMPROVANTE_ENTREGA");
    else if (pos == 43) valores << Observacao;
    else if (pos == 44) valores << PostoAgencia;
    else valores << TextoValidacaoHomologacaoBoleto(S, kPosicoes[i].coluna);
  }
  valores << DadosAgencia;
  valores << TextoValidacaoHomologacaoBoleto(V, "DESCONTO_ABATIMENTO_BOLETO");
  // Index 53 is position 54. Positions 47 to 53 were filled by the two lines above, so the table's
  // empty column names are never looked up.
  for (size_t i = 53; i < kPosicoes.size(); ++i) valores << TextoValidacaoHomologacaoBoleto(S, kPosicoes[i].coluna);
  return valores.join(QChar('|'));
}

// Clears the shared record, not its parameter; the check passes that same record, so r starts
// empty as well.
void CarregaHomologacaoBoleto(THomologacaoBoleto& r, double Especie, double Conta) {
  LimpaHomologacaoBoleto();
  auto q = Consulta(QStringLiteral(
      "select hb.id_homologacao_boleto, hb.homologado, hb.chave_boleto, hb.data_chave_boleto,\n"
      "       hb.usuario_chave_boleto, hb.versao_chave_boleto, hb.id_especie_cobranca, hb.sequencial_conta_corrente\n"
      "  from tavro_fin.homologacao_boleto hb\n"
      " where hb.id_especie_cobranca = :id_especie_cobranca\n"
      "   and hb.sequencial_conta_corrente = :sequencial_conta_corrente"));
  q->ParamByName(QStringLiteral("id_especie_cobranca")).SetAsFloat(Especie);
  q->ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(Conta);
  q->Open();
  if (q->IsEmpty()) return;
  r.Id_homologacao_boleto = q->FieldByName(QStringLiteral("id_homologacao_boleto"))->AsFloat();
  const TField* h = q->FieldByName(QStringLiteral("homologado"));
  // Null is kept as an empty text, apart from "0", because GravaChaveHomologacaoBoleto sets the
  // flag to 0 only when it was null.
  r.Homologado = h->IsNull() ? Variant(QString()) : Variant(h->AsString());
  r.Chave_boleto = TextoValidacaoHomologacaoBoleto(*q, "chave_boleto");
  r.Data_chave_boleto = TextoValidacaoHomologacaoBoleto(*q, "data_chave_boleto");
  r.Usuario_chave_boleto = TextoValidacaoHomologacaoBoleto(*q, "usuario_chave_boleto");
  r.Versao_chave_boleto = TextoValidacaoHomologacaoBoleto(*q, "versao_chave_boleto");
  r.Id_especie_cobranca = q->FieldByName(QStringLiteral("id_especie_cobranca"))->AsFloat();
  r.sequencial_conta_corrente = q->FieldByName(QStringLiteral("sequencial_conta_corrente"))->AsFloat();
}

// Stores the key on the homologation row and adds a history row of type 'B'. It needs the record
// loaded, with the title number already set, since both statements are bound from it.
void GravaChaveHomologacaoBoleto(const QString& ChaveCifrada) {
  const THomologacaoBoleto& r = HomologacaoBoleto();
  // Time and user are read once, so the updated row and its history row carry identical values.
  const TDateTime agora = DataServidor();
  const QString usuario = UsuarioBanco();
  // A row whose flag is still null gets homologado = 0 in the same update; a flag that already
  // holds a value is left out of the statement.
  const bool nulo = VarToStr(r.Homologado).isEmpty();
  auto u = Consulta(QStringLiteral("update tavro_fin.homologacao_boleto\n"
                                   "   set chave_boleto = :chave_boleto,\n"
                                   "       data_chave_boleto = :data_chave_boleto,\n"
                                   "       usuario_chave_boleto = :usuario_chave_boleto,\n"
                                   "       versao_chave_boleto = :versao_chave_boleto") +
                    (nulo ? QStringLiteral(",\n       homologado = 0\n") : QStringLiteral("\n")) +
                    QStringLiteral(" where id_homologacao_boleto = :id_homologacao_boleto"));
  boleto_p::Liga(*u, QStringLiteral("chave_boleto"), ChaveCifrada);
  u->ParamByName(QStringLiteral("data_chave_boleto")).SetValue(Variant(agora));
  u->ParamByName(QStringLiteral("usuario_chave_boleto")).SetAsString(usuario);
  // The version travels as text in the record; a text that is no number is stored as 1.
  u->ParamByName(QStringLiteral("versao_chave_boleto")).SetAsInteger(StrToIntDef(r.Versao_chave_boleto, 1));
  u->ParamByName(QStringLiteral("id_homologacao_boleto")).SetAsFloat(r.Id_homologacao_boleto);
  u->ExecSQL();
  auto h = Consulta(QStringLiteral(
      "insert into tavro_fin.historico_homologacao (id_historico_homologacao, sequencial_conta_corrente,\n"
      "       id_especie_cobranca, tipo, sequencial_titulo_receber, usuario, data)\n"
      "values (tavro_fin.sq_historico_homologacao.nextval, :sequencial_conta_corrente, :id_especie_cobranca, 'B',\n"
      "       :sequencial_titulo_receber, :usuario, :data)"));
  h->ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(r.sequencial_conta_corrente);
  h->ParamByName(QStringLiteral("id_especie_cobranca")).SetAsFloat(r.Id_especie_cobranca);
  h->ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(r.Sequencial_titulo_receber);
  h->ParamByName(QStringLiteral("usuario")).SetAsString(usuario);
  h->ParamByName(QStringLiteral("data")).SetValue(Variant(agora));
  h->ExecSQL();
}

// Account, species and title come from the shared record, while the time is the database's own
// sysdate, the clock LimpaDivergenciaHomologacao later measures the row's age with.
void InsereDivergenciaHomologacao(const QString& Campo, const QString& ValorAntigo, const QString& ValorNovo) {
  const THomologacaoBoleto& r = HomologacaoBoleto();
  auto q = Consulta(QStringLiteral(
      "insert into tavro_fin.divergencia_homologacao_boleto (sequencial_conta_corrente, id_especie_cobranca,\n"
      "       sequencial_titulo_receber, campo_alterado, valor_antigo, valor_novo, sessao_homologacao,\n"
      "       data_divergencia)\n"
      "values (:sequencial_conta_corrente, :id_especie_cobranca, :sequencial_titulo_receber, :campo_alterado,\n"
      "       :valor_antigo, :valor_novo, :sessao_homologacao, sysdate)"));
  q->ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(r.sequencial_conta_corrente);
  q->ParamByName(QStringLiteral("id_especie_cobranca")).SetAsFloat(r.Id_especie_cobranca);
  q->ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(r.Sequencial_titulo_receber);
  boleto_p::Liga(*q, QStringLiteral("campo_alterado"), Campo);
  boleto_p::Liga(*q, QStringLiteral("valor_antigo"), ValorAntigo);
  boleto_p::Liga(*q, QStringLiteral("valor_novo"), ValorNovo);
  q->ParamByName(QStringLiteral("sessao_homologacao")).SetAsFloat(SessaoHomologacao());
  q->ExecSQL();
}

namespace {
// A statement over this session's divergence rows.
std::unique_ptr<TQuery> DaSessao(const QString& sql) {
  // The where clause is appended here, so the statement passed in must not have one of its own.
  auto q = Consulta(sql + QStringLiteral("\n where sessao_homologacao = :sessao_homologacao"));
  q->ParamByName(QStringLiteral("sessao_homologacao")).SetAsFloat(SessaoHomologacao());
  return q;
}
}  // namespace

void LimpaDivergenciaHomologacao() {
  // This session's rows go whatever their age, so what is counted after a check comes from that
  // check alone.
  DaSessao(QStringLiteral("delete from tavro_fin.divergencia_homologacao_boleto"))->ExecSQL();
  // Another session's rows serve its refusal's report only: past a day they are nobody's.
  // Rows without their check's time come from before it was kept: old as well.
  auto q = Consulta(QStringLiteral("delete from tavro_fin.divergencia_homologacao_boleto\n"
                                   " where sessao_homologacao <> :sessao_homologacao\n"
                                   "   and nvl(data_divergencia, sysdate - 2) < sysdate - 1"));
  q->ParamByName(QStringLiteral("sessao_homologacao")).SetAsFloat(SessaoHomologacao());
  q->ExecSQL();
}

// A count without grouping returns one row even when nothing matches, so the field can be read
// without testing for an empty result.
bool ExisteDivergenciaHomologacao() {
  auto q = DaSessao(QStringLiteral("select count(1)qtde from tavro_fin.divergencia_homologacao_boleto"));
  q->Open();
  return q->FieldByName(QStringLiteral("qtde"))->AsInteger() > 0;
}

void ComparaCamposHomologacaoBoleto(const QStringList& Antigos, const QStringList& Novos) {
  // With different counts the positions no longer line up: one value missing at position 10 would
  // make nearly all later ones look changed. A single row with both counts, say 58 and 57, is
  // written instead.
  if (Antigos.size() != Novos.size()) {
    InsereDivergenciaHomologacao(QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE"),
                                 QString::number(Antigos.size()), QString::number(Novos.size()));
    Application->MessageBox(QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!"),
                            QStringLiteral(".:: Erro ::."), MB_OK | MB_ICONWARNING);
    return;
  }
  // Capped at the number of labels, so each compared position has a name for its row.
  const qsizetype n = std::min<qsizetype>(Novos.size(), qsizetype(kPosicoes.size()));
  for (qsizetype i = 0; i < n; ++i)
    if (Antigos[i] != Novos[i]) InsereDivergenciaHomologacao(RotuloHomologacaoBoleto(int(i) + 1), Antigos[i], Novos[i]);
}

// Deciphers the stored key and splits both keys into positions. Comparing plain values rather than
// the two ciphered texts is what lets each changed setting be named with its old and new value.
void ComparaChaveHomologacaoBoleto(const QString& Chave) {
  const THomologacaoBoleto& r = HomologacaoBoleto();
  const QString armazenada =
      r.Chave_boleto.isEmpty() ? QString() : CifraTexto(QStringLiteral("D"), r.Chave_boleto, QString());
  const QStringList antigos = SeparaTexto(armazenada, QStringLiteral("|"));
  const QStringList novos = SeparaTexto(Chave, QStringLiteral("|"));
  // Only version 1 has a known layout; with another version no row is written.
  if (r.Versao_chave_boleto == QLatin1String("1")) ComparaCamposHomologacaoBoleto(antigos, novos);
}

// Runs the whole check for the current title. An account without a homologation row passes with no
// rows and no message; one still under homologation gets its key stored anew and a warning; a
// homologated one is compared.
void ValidaHomologacaoBoleto(TF_eDocImpressaoBoleto& Form) {
  Esvazia esvazia;
  LimpaHomologacaoBoleto();
  TQuery& S = *Form.Q_Impressao_Boleto_Laser;
  if (S.IsEmpty()) return;
  // Done before the account is looked up, so an account that needs no check does not inherit the
  // divergences of the previous slip.
  LimpaDivergenciaHomologacao();
  // The correspondent account, when the slip has one, is the one whose homologation counts; the
  // default account is used only when that column is null.
  const TField* correspondente = S.FieldByName(QStringLiteral("SEQ_CONTA_CORRESPONDENTE"));
  const double conta = correspondente->IsNull() ? S.FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))->AsFloat()
                                                : correspondente->AsFloat();
  const double especie = S.FieldByName(QStringLiteral("ID_ESPECIE_COBRANCA"))->AsFloat();
  THomologacaoBoleto& r = HomologacaoBoleto();
  CarregaHomologacaoBoleto(r, especie, conta);
  // The id stays 0 when no row was found, which is how the load reports it.
  if (r.Id_homologacao_boleto == 0) return;
  r.Sequencial_titulo_receber = S.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat();
  // A row without a version, or with 0, is treated as version 1. This must precede the next step,
  // which builds a key for version 1 only, and it is also the version the update stores.
  if (r.Versao_chave_boleto.isEmpty() || r.Versao_chave_boleto == QLatin1String("0"))
    r.Versao_chave_boleto = QStringLiteral("1");
  QString chave;
  if (r.Versao_chave_boleto == QLatin1String("1"))
    chave = MontaChaveHomologacaoBoleto(S, *Form.Q_ParametrosFinanceiro, *Form.Q_Parametros, Form.V_ObservacaoBoleto,
                                        Form.V_PostoAgencia, Form.V_DadosAgenciaBoleto);
  const QString cifrada = chave.isEmpty() ? QString() : CifraTexto(QStringLiteral("E"), chave, QString());
  const QString homologado = VarToStr(r.Homologado);
  // Null and 0 both mean the account is still under homologation; any other value leads to the
  // comparison.
  if (homologado.isEmpty() || homologado == QLatin1String("0")) {
    GravaChaveHomologacaoBoleto(cifrada);
    Application->MessageBox(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"), QStringLiteral(".:: Advertência ::."),
                            MB_OK | MB_ICONWARNING);
  } else {
    ComparaChaveHomologacaoBoleto(chave);
  }
}
