/*
 * Stores finished bank slips, brings them back for printing, and holds the form object with the
 * queries and per-title state that issuing needs. The constructor builds the form's queries
 * unopened; their keys are bound later. GravaBoletoGerado reads a PDF from disk and writes it to
 * the database with its payment data. carregarBoleto does the reverse: it puts the newest stored
 * copy into a temporary file, which ImprimeBoletoGerado then opens or prints.
 * ImprimeBoletosGerados works from a list of files instead and merges them into one. Writes begin
 * with Banco(), which refuses when no "Data_Base" connection is registered.
 */
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "module/bank_slips/emissao/ConsultaBoleto.h"
#include "module/bank_slips/emissao/FaixaNossoNumero.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto_p.h"
#include "module/bank_slips/emissao/U_MensagemNossoNumero.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/framework/U_Notify.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

// The destructor clears this pointer when it refers to the form being destroyed, so it does not
// outlive that form.
TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto = nullptr;

namespace {

using boleto_p::Banco;
using boleto_p::Consulta;
using boleto_p::Liga;

// Raises an exception when the file cannot be opened, so a caller does not mistake a missing slip
// for an empty one.
QByteArray LeArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Não foi possível ler o arquivo ") + caminho + QStringLiteral("."));
  return f.readAll();
}

// Latin-1 maps each byte to the character with the same code, so byte 0xE2 travels as U+00E2. A
// UTF-8 conversion here would alter the binary content of a PDF. carregarBoleto uses the matching
// toLatin1 when the column does not arrive as a blob field.
void LigaBlob(TQuery& q, const QString& nome, const QByteArray& bytes) {
  TParam& p = q.ParamByName(nome);
  p.SetDataType(ftBlob);
  p.SetValue(Variant(QString::fromLatin1(bytes)));
}

// Builds a fallback name from the title key and the current time with everything but digits
// removed. Title 123 at 05/03/2024 14:07:09 gives Tit12305032024140709.pdf. The seconds keep two
// copies of one title apart unless both are made within the same second.
QString NomeArquivoBoletoPadrao(double SequencialTitulo) {
  QString digitos = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Now());
  digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  return QStringLiteral("Tit") + FloatToStr(SequencialTitulo) + digitos + QStringLiteral(".pdf");
}

}  // namespace

// The query comes back unopened and belongs to the caller, who binds the parameters and then calls
// Open or ExecSQL.
std::unique_ptr<TQuery> boleto_p::Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

// Raises an exception instead of returning null, so callers can start a transaction on the result
// without a check of their own.
TDatabase& boleto_p::Banco() {
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  if (!db) throw Exception(QStringLiteral("Banco de dados não conectado."));
  return *db;
}

void boleto_p::Liga(TQuery& q, const QString& nome, const QString& valor) {
  q.ParamByName(nome).SetValue(valor.isEmpty() ? Null() : Variant(valor));
}

// The order matters in places: the duplicate query must exist before the report is laid out over
// it, and the two slip queries before their text is copied. FormCreate and DoCreate come last,
// when the buttons, queries and report are in place.
TF_eDocImpressaoBoleto::TF_eDocImpressaoBoleto(TComponent* AOwner) : TFilter(AOwner) {
  SetName(QStringLiteral("F_eDocImpressaoBoleto"));
  SetCaption(QStringLiteral("Detalhe Nota Faturada"));
  b_Sair = new TButton(this);
  b_Sair->SetName(QStringLiteral("b_Sair"));
  b_Sair->SetParent(this);
  b_Sair->SetCaption(QStringLiteral("&Sair"));
  b_Sair->SetBounds(268, 120, 80, 25);
  b_Sair->OnClick = [this](TObject*) { Close(); };
  B_ImpressaoLaser = new TButton(this);
  B_ImpressaoLaser->SetName(QStringLiteral("B_ImpressaoLaser"));
  B_ImpressaoLaser->SetParent(this);
  B_ImpressaoLaser->SetCaption(QStringLiteral("&Impressão"));
  B_ImpressaoLaser->SetBounds(180, 120, 80, 25);
  B_ImpressaoLaser->SetVisible(false);
  B_ImpressaoLaser->OnClick = [this](TObject* s) { B_ImpressaoLaserClick(s); };
  // Gives the form a slip object from the start, so gbBoleto is already set before the first title
  // is processed.
  NovoBoleto();
  SolicitaLocationPix = [](TgbTitulo& t) { t.GerarLocationPix(); };
  Q_Impressao_Boleto_Laser = Consulta(SqlBoletoLaser());
  Q_Impressao_Boleto_Avulsa_Laser = Consulta(SqlBoletoAvulso());
  Q_Parametros = Consulta(QStringLiteral(
      "SELECT VALOR_MINIMO_BOLETO, TAXA_ADICIONAL, DESCONTO_ABATIMENTO_BOLETO FROM TAVRO_VEN.PARAMETROS\n"
      " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  Q_ParametrosFinanceiro = Consulta(QStringLiteral(
      "SELECT IMPRIME_COMPROVANTE_ENTREGA, CAMINHO_IMAGENS_COBREBEMX FROM TAVRO_FIN.PARAMETROS\n"
      " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  // The company parameter is called EMPRESA here, while the two parameter queries above call it
  // CODIGO_EMPRESA; binding by the wrong name would miss it.
  Q_DadosCedente = Consulta(QStringLiteral(
      "SELECT RAZAO_SOCIAL CEDENTE, CGC, ENDERECO, CEP, BAIRRO, CIDADE, UF FROM TAVRO_FIS.EMPRESA\n"
      " WHERE CODIGO_EMPRESA = :EMPRESA"));
  // The account's own observation wins only when its flag is 1 and its text is not null; otherwise
  // the bank's text is used and GERAR_OBS_PADRAO_VARIAVEIS is forced to 0. With a flag of 1 and an
  // empty account text, for instance, the bank's text comes back with 0. The left join keeps the
  // bank's row even when no account matches the key.
  Q_Observacao_Banco = Consulta(QStringLiteral(
      "SELECT CASE WHEN C.UTILIZA_OBSERVACAO_BOLETO = 1 AND C.OBSERVACAO_BOLETO IS NOT NULL\n"
      "            THEN C.OBSERVACAO_BOLETO ELSE B.OBSERVACAO_BOLETO END OBSERVACAO_BOLETO,\n"
      "       CASE WHEN C.UTILIZA_OBSERVACAO_BOLETO = 1 AND C.OBSERVACAO_BOLETO IS NOT NULL\n"
      "            THEN NVL(C.GERAR_OBS_PADRAO_VARIAVEIS, 0) ELSE 0 END GERAR_OBS_PADRAO_VARIAVEIS\n"
      "  FROM TAVRO_FIN.BANCO B\n"
      "  LEFT JOIN TAVRO_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
      " WHERE B.CODIGO_BANCO = :BANCO"));
  // Fetches the slip's own account and its correspondent account in one row. Each half of the
  // union fills its own columns and leaves the others null, and MAX ignores nulls, so agency 1234
  // from the first half and 5678 from the second end up side by side. An aggregate without GROUP
  // BY yields one row even when neither key matches, so a missing account shows as null columns
  // and not as an empty result.
  Q_AgenciaBoleto = Consulta(QStringLiteral(
      "SELECT MAX(CODIGO_AGENCIA_DEFAULT) CODIGO_AGENCIA_DEFAULT, MAX(DIGITO_AGENCIA_DEFAULT) DIGITO_AGENCIA_DEFAULT,\n"
      "       MAX(NUMERO_CONTA_DEFAULT) NUMERO_CONTA_DEFAULT, MAX(DIGITO_CONTA_DEFAULT) DIGITO_CONTA_DEFAULT,\n"
      "       MAX(PREFIXO_BOLETO_DEFAULT) PREFIXO_BOLETO_DEFAULT,\n"
      "       MAX(CODIGO_AGENCIA_CORRESPONDENTE) CODIGO_AGENCIA_CORRESPONDENTE,\n"
      "       MAX(DIGITO_AGENCIA_CORRESPONDENTE) DIGITO_AGENCIA_CORRESPONDENTE,\n"
      "       MAX(NUMERO_CONTA_CORRESPONDENTE) NUMERO_CONTA_CORRESPONDENTE,\n"
      "       MAX(DIGITO_CONTA_CORRESPONDENTE) DIGITO_CONTA_CORRESPONDENTE,\n"
      "       MAX(PREFIXO_BOLETO_CORRESPONDENTE) PREFIXO_BOLETO_CORRESPONDENTE, MAX(POSTO_AGENCIA) POSTO_AGENCIA\n"
      "  FROM (SELECT A.CODIGO_AGENCIA CODIGO_AGENCIA_DEFAULT, A.DIGITO_AGENCIA DIGITO_AGENCIA_DEFAULT,\n"
      "               C.NUMERO_CONTA NUMERO_CONTA_DEFAULT, C.DIGITO_CONTA DIGITO_CONTA_DEFAULT,\n"
      "               C.PREFIXO_BOLETO PREFIXO_BOLETO_DEFAULT, NULL CODIGO_AGENCIA_CORRESPONDENTE,\n"
      "               NULL DIGITO_AGENCIA_CORRESPONDENTE, NULL NUMERO_CONTA_CORRESPONDENTE,\n"
      "               NULL DIGITO_CONTA_CORRESPONDENTE, NULL PREFIXO_BOLETO_CORRESPONDENTE, A.POSTO_AGENCIA\n"
      "          FROM TAVRO_FIN.CONTA_CORRENTE C, TAVRO_FIN.AGENCIA A\n"
      "         WHERE A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
      "           AND C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
      "        UNION ALL\n"
      "        SELECT NULL, NULL, NULL, NULL, NULL, A.CODIGO_AGENCIA, A.DIGITO_AGENCIA, C.NUMERO_CONTA,\n"
      "               C.DIGITO_CONTA, C.PREFIXO_BOLETO, NULL\n"
      "          FROM TAVRO_FIN.CONTA_CORRENTE C, TAVRO_FIN.AGENCIA A\n"
      "         WHERE A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
      "           AND C.SEQUENCIAL_CONTA_CORRENTE = :SEQ_CONTA_CORRESPONDENTE)"));
  // The settings depend on three keys together: company, account and collection type. All three
  // must be bound before opening.
  Q_ParametrosCobranca = Consulta(QStringLiteral(
      "SELECT QR_CODE_GERAR, QR_CODE_CLIENT_ID, QR_CODE_CLIENT_SECRET, QR_CODE_CAMINHO_CERTIFICADO,\n"
      "       QR_CODE_CAMINHO_ARQ_KEY, QR_CODE_CHAVE_PIX, IMPRIME_BOLETO\n"
      "  FROM TAVRO_FIN.PARAMETROS_COBRANCA\n"
      " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
      "   AND SEQUENCIAL_CONTA = :SEQUENCIAL_CONTA\n"
      "   AND ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA"));
  Q_Duplicata = Consulta(SqlDuplicata());
  qryDadosEmail = Consulta(SqlDadosEmailBoleto());
  qryEntidade = Consulta(SqlEntidadeEmailBoleto());
  // The report works over Q_Duplicata through a plain pointer. The class declares the report after
  // the query, so members are destroyed in the right order: report first, then query.
  ppRpDuplicata = std::make_unique<TppReport>();
  MontaRelatorioDuplicata(*ppRpDuplicata, Q_Duplicata.get());
  // Copies of the two statements as first built, kept apart from the query objects so the starting
  // text is still at hand if a query's SQL is changed.
  sql_boleto_laser = Q_Impressao_Boleto_Laser->SQL().Text();
  sql_boleto_avulso = Q_Impressao_Boleto_Avulsa_Laser->SQL().Text();
  // Called directly so that the counters, flags and calculation settings have their values before
  // DoCreate runs.
  FormCreate(this);
  DoCreate();
}

// Releases the notification queue in the body, while the form's other members still exist.
TF_eDocImpressaoBoleto::~TF_eDocImpressaoBoleto() {
  if (F_eDocImpressaoBoleto == this) F_eDocImpressaoBoleto = nullptr;
  Notify.reset();
}

// Puts the run options back to their defaults: printing on, no invoicing or return note, no SERASA
// item and no correspondent bank. It also clears the shared flag for missing e-mail addresses, so
// each new form may report them once more.
void TF_eDocImpressaoBoleto::FormCreate(TObject*) {
  Empresa = 0;
  FEnviaBoletoApenasSeNaoExistir = 0;
  Imprimir = 1;
  Faturamento = 0;
  NotaDevolucao = 0;
  ID_SERASA_PEFIN_ITEM = 0;
  Banco_Correspondente = Null();
  conta_correspondente = Null();
  boleto_p::EmailSemEnderecoAvisado = false;
  // Without a connection the form can still be built; the three calculation settings below then
  // stay empty, because reading them needs the database.
  if (!TDatabase::Find(QStringLiteral("Data_Base"))) return;
  Metodo_Faturamento = VarToStr(ValorConfiguracao(QStringLiteral("calculo_faturamento")));
  Calculo_Mora = VarToStr(ValorConfiguracao(QStringLiteral("calculo_mora")));
  Calculo_Multa = VarToStr(ValorConfiguracao(QStringLiteral("calculo_multa")));
}

void TF_eDocImpressaoBoleto::FormShow(TObject*) { ObservacaoDiasProtesto = 0; }

// Replaces gbBoleto and destroys the previous slip object, so references taken from the old one
// must not be used after this call. Starting afresh keeps values of one title from leaking into
// the next. Both parties and the guarantor start as natural persons until the title's data says
// otherwise.
void TF_eDocImpressaoBoleto::NovoBoleto() {
  gbBoleto = std::make_unique<TgbTitulo>();
  TgbTitulo& b = *gbBoleto;
  b.TipoOcorrencia = toRemessaRegistrar;
  b.LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
  b.Cedente.TipoInscricao = tiPessoaFisica;
  b.Sacado.TipoInscricao = tiPessoaFisica;
  b.SacadoAvalista.TipoInscricao = tiPessoaFisica;
  b.AceiteDocumento = adNao;
  b.ImprimeComprovanteEntrega = aNao;
  b.ImprimeFichaRegistro = tNao;
  b.EspecieDocumento = edRecibo;
  b.EmissaoBoleto = ebClienteEmite;
  b.TipoIdentificadorBoleto = 4;
  b.CobrancaRegistrada = 1;
  b.GeraObsevacaoPadraoVariaveis = 0;
}

// In the receivable-title mode control does not come back to the caller, so nothing after the call
// may be relied on to run. In the other mode the box closes and the caller goes on.
void TF_eDocImpressaoBoleto::Avisa(const QString& Texto, bool Informacao) {
  if (ImpressaoBoletoPelaTelaTituloReceber) throw Exception(Texto);
  MessageDlg(Texto, Informacao ? mtInformation : mtError, {mbOK});
}

// COUNT gives exactly one row, zero included, so the field is read without an empty check. Slips
// stored for a SERASA item are not counted, since GravaBoletoGerado puts those in another table.
bool TF_eDocImpressaoBoleto::ExisteBoletoGerado(double SequencialTitulo) {
  auto q = Consulta(QStringLiteral(
      "SELECT COUNT(*) QTDE FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ"));
  q->ParamByName(QStringLiteral("SEQ")).SetAsFloat(SequencialTitulo);
  q->Open();
  return q->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0;
}

// The database procedure draws the number and stores it on the title without returning it, so the
// number is read back from the title's row afterwards. Seq_Titulo must already hold the current
// title. On failure the transaction is rolled back and the exception goes on to the caller.
QString TF_eDocImpressaoBoleto::GeraNossoNumero() {
  TDatabase& db = Banco();
  if (!db.InTransaction()) db.StartTransaction();
  try {
    auto q = Consulta(QStringLiteral(
        "BEGIN TAVRO_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(:p_sequencial_titulo_receber); END;"));
    q->ParamByName(QStringLiteral("p_sequencial_titulo_receber")).SetAsFloat(Seq_Titulo);
    q->ExecSQL();
    db.Commit();
  } catch (...) {
    if (db.InTransaction()) db.Rollback();
    throw;
  }
  return VarToStr(BuscaValorCampo(QStringLiteral("TAVRO_FIN.TITULO_RECEBER"), QStringLiteral("NUMERO_TITULO_BANCO"),
                                  QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), QString(), Seq_Titulo));
}

// Tells whether the account's number range is used up and shows the evaluation's message when
// there is one. The message and the result are separate: a range running short can warn and still
// return false. Inside this method Banco names the parameter, which hides the helper function of
// that name.
bool TF_eDocImpressaoBoleto::VerificaFaixaNossoNumero(const Variant& Banco, const Variant& Conta) {
  bool esgotada = false;
  try {
    // The numbering type picks the counter: B, also assumed when the column is null, takes the
    // bank's counter, and any other type takes the account's. With a bank counter of 500 and an
    // account counter of 120, a null type gives 500. A null counter counts as 0.
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG# 4405*/ NVL(B.TIPO_NUMERACAO_BOLETO, 'B') TIPO_NUMERACAO_BOLETO,\n"
        "       DECODE(NVL(B.TIPO_NUMERACAO_BOLETO, 'B'), 'B', NVL(B.NUMERO_BOLETO, 0), NVL(C.NUMERO_BOLETO, 0)) NUMERO_BOLETO,\n"
        "       B.NOME NOME_BANCO, C.NUMERO_CONTA || '-' || C.DIGITO_CONTA || '(' || C.NOME || ')' NOME_CONTA,\n"
        "       C.NOSSO_NUMERO_INI, C.NOSSO_NUMERO_FIM, C.FLAG_MENSAGEM, C.QUANTIDADE_RESTA_MSG\n"
        "  FROM TAVRO_FIN.BANCO B, TAVRO_FIN.AGENCIA A, TAVRO_FIN.CONTA_CORRENTE C\n"
        " WHERE A.CODIGO_BANCO = B.CODIGO_BANCO\n"
        "   AND C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA\n"
        "   AND B.CODIGO_BANCO = :CODIGO_BANCO\n"
        "   AND C.SEQUENCIAL_CONTA_CORRENTE = :SEQ_NUMERO_CONTA"));
    q->ParamByName(QStringLiteral("CODIGO_BANCO")).SetValue(Banco);
    q->ParamByName(QStringLiteral("SEQ_NUMERO_CONTA")).SetValue(Conta);
    q->Open();
    // An account without an upper limit has no range to exhaust, so nothing is evaluated or shown.
    if (q->IsEmpty() || q->FieldByName(QStringLiteral("NOSSO_NUMERO_FIM"))->IsNull()) return false;
    TFaixaNossoNumero f;
    f.TipoNumeracao = q->FieldByName(QStringLiteral("TIPO_NUMERACAO_BOLETO"))->AsString();
    f.NumeroBoleto = q->FieldByName(QStringLiteral("NUMERO_BOLETO"))->AsFloat();
    f.NomeBanco = q->FieldByName(QStringLiteral("NOME_BANCO"))->AsString();
    f.NomeConta = q->FieldByName(QStringLiteral("NOME_CONTA"))->AsString();
    f.NossoNumeroFim = q->FieldByName(QStringLiteral("NOSSO_NUMERO_FIM"))->AsFloat();
    f.FlagMensagem = q->FieldByName(QStringLiteral("FLAG_MENSAGEM"))->AsInteger();
    f.QuantidadeRestaMsg = q->FieldByName(QStringLiteral("QUANTIDADE_RESTA_MSG"))->AsFloat();
    const TAvaliacaoFaixa r = AvaliaFaixaNossoNumero(f);
    // Set before the message is shown, so a failure while showing it does not lose the result.
    esgotada = r.Esgotada;
    if (!r.Mensagem.isEmpty()) ExibeMensagemNossoNumero(r.Mensagem, Conta);
  } catch (const EAbort&) {
    // Passed on explicitly, because the general handler below would otherwise swallow an abort.
    throw;
  } catch (const std::exception&) {
    // The check only informs: a failing read shows nothing.
  }
  return esgotada;
}

// Reads the PDF at B.Caminho and stores it either on a SERASA item or as a new slip row of the
// title. Failures are reported by exception and not by the result, which is true whenever the
// method returns.
bool TF_eDocImpressaoBoleto::GravaBoletoGerado(const TBoletoGerado& B) {
  // Read before any transaction starts, so an unreadable file leaves the database untouched.
  const QByteArray pdf = LeArquivo(B.Caminho);
  const QString nome = QFileInfo(B.Caminho).fileName();
  TDatabase& db = Banco();
  // Remembers whether the transaction was started here. When the caller already has one open, the
  // commit and the rollback are left to the caller, so the slip stands or falls with the rest of
  // that work.
  const bool propria = !db.InTransaction();
  if (propria) db.StartTransaction();
  try {
    // A nonzero item key sends the slip to that item's existing row. Neither the slip table nor
    // the title is touched in this case.
    if (ID_SERASA_PEFIN_ITEM != 0) {
      auto q = Consulta(QStringLiteral(
          "UPDATE TAVRO_FIN.SERASA_PEFIN_ITEM SET BOLETO_IMPRESSO = :BOLETO, NOME_ARQUIVO = :NOME,\n"
          "       LINHA_DIGITAVEL = :LINHA, LINHA_INSTRUCAO_1 = :L1, LINHA_INSTRUCAO_2 = :L2,\n"
          "       LINHA_INSTRUCAO_3 = :L3, LINHA_INSTRUCAO_4 = :L4, LINHA_INSTRUCAO_5 = :L5,\n"
          "       LINHA_INSTRUCAO_6 = :L6, LINHA_INSTRUCAO_7 = :L7, LINHA_INSTRUCAO_8 = :L8,\n"
          "       LOCAL_PAGAMENTO = :LOCAL\n"
          " WHERE ID_SERASA_PEFIN_ITEM = :ID"));
      LigaBlob(*q, QStringLiteral("BOLETO"), pdf);
      Liga(*q, QStringLiteral("NOME"), nome);
      Liga(*q, QStringLiteral("LINHA"), B.LinhaDigitavel);
      // The array counts from 0 and the parameters from 1: Linhas[0] goes to L1 and Linhas[7] to
      // L8. The bound of 8 must match both the array's size and the statement.
      for (int i = 0; i < 8; ++i) Liga(*q, QStringLiteral("L%1").arg(i + 1), B.Linhas[i]);
      Liga(*q, QStringLiteral("LOCAL"), B.LocalPagamento.left(70));
      q->ParamByName(QStringLiteral("ID")).SetAsFloat(ID_SERASA_PEFIN_ITEM);
      q->ExecSQL();
    } else {
      // Each call adds a row and earlier slips of the title stay, which is why carregarBoleto
      // sorts by creation date to find the newest.
      auto ins = Consulta(QStringLiteral(
          "INSERT INTO TAVRO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER,\n"
          "       NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO,\n"
          "       LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4,\n"
          "       LINHA_INSTRUCAO_5, LINHA_INSTRUCAO_6, LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8,\n"
          "       MENSAGEM_COMPLETA, JUSTIFICATIVA, QR_CODE_COPIA_COLA, QR_CODE_ID_LOCATION,\n"
          "       QR_CODE_LOCATION, QR_CODE_ID_TX, QR_CODE_CHAVE_PIX)\n"
          "VALUES (TAVRO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQ, :NOME, :BOLETO, USER, SYSDATE, :ORIGEM,\n"
          "       :VALOR, :L1, :L2, :L3, :L4, :L5, :L6, :L7, :L8, :MENSAGEM, :JUSTIFICATIVA,\n"
          "       :QR_CODE, :ID_LOCATION, :LOCATION, :ID_TX, :CHAVE_PIX)"));
      ins->ParamByName(QStringLiteral("SEQ")).SetAsFloat(B.SequencialTitulo);
      Liga(*ins, QStringLiteral("NOME"), nome);
      LigaBlob(*ins, QStringLiteral("BOLETO"), pdf);
      Liga(*ins, QStringLiteral("ORIGEM"), B.Origem);
      ins->ParamByName(QStringLiteral("VALOR")).SetAsFloat(B.Valor);
      for (int i = 0; i < 8; ++i) Liga(*ins, QStringLiteral("L%1").arg(i + 1), B.Linhas[i]);
      QString mensagem;
      // Each line ends with a line break, the last one too. An empty list leaves an empty text,
      // which Liga binds as null.
      for (const QString& l : B.Mensagem) mensagem += l + QStringLiteral("\r\n");
      Liga(*ins, QStringLiteral("MENSAGEM"), mensagem);
      Liga(*ins, QStringLiteral("JUSTIFICATIVA"), B.Justificativa);
      Liga(*ins, QStringLiteral("QR_CODE"), B.QrCode);
      Liga(*ins, QStringLiteral("ID_LOCATION"), B.IdLocation);
      Liga(*ins, QStringLiteral("LOCATION"), B.Location);
      Liga(*ins, QStringLiteral("ID_TX"), B.IdTX);
      Liga(*ins, QStringLiteral("CHAVE_PIX"), B.ChavePix);
      ins->ExecSQL();
      // The title's row carries the payment line and QR code data of the slip just stored,
      // replacing those of an earlier slip. Values that are empty in B become null here, so old
      // data does not remain beside the new slip.
      auto upd = Consulta(QStringLiteral(
          "UPDATE TAVRO_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = :LINHA, QR_CODE_COPIA_COLA = :QR_CODE,\n"
          "       QR_CODE_ID_LOCATION = :ID_LOCATION, QR_CODE_LOCATION = :LOCATION, QR_CODE_ID_TX = :ID_TX,\n"
          "       QR_CODE_CHAVE_PIX = :CHAVE_PIX\n"
          " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ"));
      Liga(*upd, QStringLiteral("LINHA"), B.LinhaDigitavel);
      Liga(*upd, QStringLiteral("QR_CODE"), B.QrCode);
      Liga(*upd, QStringLiteral("ID_LOCATION"), B.IdLocation);
      Liga(*upd, QStringLiteral("LOCATION"), B.Location);
      Liga(*upd, QStringLiteral("ID_TX"), B.IdTX);
      Liga(*upd, QStringLiteral("CHAVE_PIX"), B.ChavePix);
      upd->ParamByName(QStringLiteral("SEQ")).SetAsFloat(B.SequencialTitulo);
      upd->ExecSQL();
    }
    if (propria) db.Commit();
  } catch (...) {
    // The check for an open transaction covers a failure that has already ended it.
    if (propria && db.InTransaction()) db.Rollback();
    throw;
  }
  return true;
}

// Writes the title's newest stored slip to the private temporary folder and returns its path. An
// empty result means no slip is stored or the file could not be written. The query runs outside
// the try block, so a database error while opening it still reaches the caller.
QString TF_eDocImpressaoBoleto::carregarBoleto(double SequencialTitulo) {
  auto q = Consulta(QStringLiteral(
      "SELECT BOLETO_IMPRESSO, NOME_ARQUIVO FROM TAVRO_FIN.TITULO_RECEBER_BOLETO\n"
      " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ\n"
      " ORDER BY DATA_CRIACAO DESC, ID_TITULO_RECEBER_BOLETO DESC"));
  q->ParamByName(QStringLiteral("SEQ")).SetAsFloat(SequencialTitulo);
  q->Open();
  if (q->IsEmpty()) return {};
  QString nome = Trim(q->FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString());
  if (nome.isEmpty()) nome = NomeArquivoBoletoPadrao(SequencialTitulo);
  // Only the name: a stored name never leads outside the temporary folder.
  nome = NomeArquivoValido(QFileInfo(nome).fileName());
  try {
    const QString caminho = PrivateTempDirectory() + nome;
    QFile f(caminho);
    // Truncating removes the old content when a file of the same name is already there; a shorter
    // PDF would otherwise keep the tail of the longer one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    const TField* campo = q->FieldByName(QStringLiteral("BOLETO_IMPRESSO"));
    const auto* blob = dynamic_cast<const TBlobField*>(campo);
    // A blob field gives its bytes directly; any other field type gives text with one character
    // per byte, which toLatin1 turns back into the same bytes.
    const QByteArray bytes = blob ? blob->AsBytes() : campo->AsString().toLatin1();
    // A partial write counts as a failure, so a cut-off PDF is not handed on for printing.
    if (f.write(bytes) != bytes.size()) return {};
    return caminho;
  } catch (const std::exception&) {
    return {};
  }
}

// Returns false both when there is no stored slip and when loading, opening or printing raises a
// standard exception, so the caller cannot tell these cases apart.
bool TF_eDocImpressaoBoleto::ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) {
  try {
    const QString caminho = carregarBoleto(SequencialTitulo);
    if (caminho.isEmpty()) return false;
    return Visualizar ? AbreArquivo(caminho) : ImprimeArquivo(caminho);
  } catch (const std::exception&) {
    return false;
  }
}

bool TF_eDocImpressaoBoleto::ImprimeBoletosGerados(const TStringList& Boletos) {
  try {
    // The user's employee record decides between viewing and printing. Both sides are trimmed, so
    // padding in the stored user name does not prevent the match.
    auto q = Consulta(QStringLiteral(
        "SELECT MODO_EMISSAO_DOCUMENTO_EDOC FROM TAVRO_RH.FUNCIONARIO WHERE TRIM(USERNAME) = TRIM(:USUARIO)"));
    q->ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
    q->Open();
    // A user without an employee row gets an empty mode, which leads to printing unless Imprimir
    // is 0.
    const QString modo = q->IsEmpty() ? QString() : q->Fields()[0]->AsString();
    // An empty list skips the merge and ends in the same notice as a merge that produced nothing.
    const QString merge = Boletos.Count() == 0 ? QString() : JuntaPDFs(Boletos, QStringLiteral("Merge.pdf"));
    if (merge.isEmpty()) {
      Avisa(QStringLiteral("Nenhum Boleto a Ser Impresso!"), true);
    } else if (modo == QLatin1String("V") || Imprimir == 0) {
      // Reached with mode V, or for any user when Imprimir is 0, so that setting overrides a user
      // whose mode would print.
      AbreArquivo(merge);
    } else {
      ImprimeArquivo(merge);
    }
    return true;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}
