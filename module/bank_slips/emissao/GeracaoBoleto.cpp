// The issuing run of the slip form: the slip query, per title the reuse of a stored slip or the
// generation of a new one (nosso número, range check, slip data, instructions, PIX, PDF,
// storage), and the merged print at the end.
#include <QStringList>
#include <cmath>

#include "module/bank_slips/emissao/DadosBoleto.h"
#include "module/bank_slips/emissao/GerenciadoresEdoc.h"
#include "module/bank_slips/emissao/InstrucoesBoleto.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto_p.h"
#include "module/bank_slips/emissao/U_Rel_DivergenciaHomologacao.h"
#include "module/bank_slips/emissao/U_ValidacaoHomologacaoBoleto.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/bank_slips/gbValorCodigoBarras.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

using boleto_p::Consulta;

namespace {

using boleto_p::F;
using boleto_p::I;
using boleto_p::N;
using boleto_p::Nulo;
using boleto_p::S;

// The account as the user knows it: number and digit.
QString ContaDoTitulo(TQuery& q) {
  // Used in the message that refuses a beneficiary code which is no number.
  return S(q, "CONTA_CORRENTE_DEFAULT") + QStringLiteral("-") + S(q, "DIGITO_CONTA_CORRENTE_DEFAULT");
}

// The library's money fields hold four decimals.
double Moeda(double v) { return std::round(v * 10000.0) / 10000.0; }

QStringList Linhas(const TStringList& l) {
  QStringList r;
  for (int i = 0; i < l.Count(); ++i) r << l[i];
  return r;
}

// The same query objects serve title after title, so each is closed before its parameters change
// and opened again to read the new rows.
void Abre(TQuery& q, std::initializer_list<std::pair<const char*, Variant>> parametros) {
  q.Close();
  for (const auto& [nome, valor] : parametros) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q.Open();
}

}  // namespace

// Turns the form's operation into the two letters GerarBoleto works with. Viewing from a visible
// NFSe tab gives M and I, so the rows are chosen by title; any other viewing gives A and I, and
// the other operations A and N, both chosen by invoice. Regeneration is off on this path, so a
// stored slip is reused.
bool TF_eDocImpressaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar,
                                                    bool SomenteLinhaDigitavel, bool SomenteGerado) {
  const auto nfse = [](const TEstadoGerenciadorEdoc& g) { return g.Atribuido && g.Visivel && g.TabNFSe; };
  QString origem, operacao;
  if ((nfse(EstadoEdoc()) || nfse(EstadoEdocNativo())) && Operacao == opVisualizar) {
    origem = QStringLiteral("M");
    operacao = QStringLiteral("I");
  } else {
    origem = QStringLiteral("A");
    operacao = Operacao == opVisualizar ? QStringLiteral("I") : QStringLiteral("N");
  }
  return GerarBoleto(origem, operacao, 0, Date(), QString(), false, Enviar, SomenteLinhaDigitavel, SomenteGerado);
}

// Does nothing when there is no divergence or when the slip is issued from the receivable title
// screen. Otherwise it tells the user, prints the report and sets VDivergenciaHomologacao, which
// GerarBoleto reads to hold back the slip.
void TF_eDocImpressaoBoleto::RecusaDivergenciaHomologacao() {
  if (!ExisteDivergenciaHomologacao() || ImpressaoBoletoPelaTelaTituloReceber) return;
  auto relatorio = std::make_unique<TF_Rel_DivergenciaHomologacao>();
  F_Rel_DivergenciaHomologacao = relatorio.get();
  // Frees the report on each way out, an exception included, and clears the global pointer so that
  // it does not point to a destroyed form. It is declared after the report and therefore runs
  // before the report's own unique_ptr goes.
  struct Libera {
    std::unique_ptr<TF_Rel_DivergenciaHomologacao>& r;
    ~Libera() {
      r.reset();
      F_Rel_DivergenciaHomologacao = nullptr;
    }
  } libera{relatorio};
  MessageDlg(QStringLiteral("Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi alterada!"),
             mtError, {mbOK});
  relatorio->Pr_ImprimeDivergenciaHomologacao();
  VDivergenciaHomologacao = true;
}

void TF_eDocImpressaoBoleto::VerificaHomologacao() {
  // The flag belongs to one title; without the reset, one divergence would also block the titles
  // after it.
  VDivergenciaHomologacao = false;
  try {
    ValidaHomologacaoBoleto(*this);
  } catch (...) {
    // A validation that throws may have found divergences already, so they are reported before the
    // same exception goes on to the caller.
    RecusaDivergenciaHomologacao();
    throw;
  }
  RecusaDivergenciaHomologacao();
}

// Under METODO_E the beneficiary data of companies 1 and 2 are read from companies 3 and 4; other
// numbers and other methods use the company as given.
void TF_eDocImpressaoBoleto::AbreDadosCedente(double EmpresaLocal) {
  double empresa = EmpresaLocal;
  if (Metodo_Faturamento == QLatin1String("METODO_E")) {
    if (empresa == 1) empresa = 3;
    else if (empresa == 2) empresa = 4;
  }
  Abre(*Q_DadosCedente, {{"EMPRESA", empresa}});
}

// Origem "A" selects the rows by invoice, another value by title. Operacao "N" also sends the
// notification for a slip that is already stored. SomenteGerado generates nothing unless regerar
// applies, and SomenteLinhaDigitavel lifts the approval check. A refusal leaves through Abort, a
// silent exception, after the message has been shown.
bool TF_eDocImpressaoBoleto::GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor,
                                         TDateTime DataBase, const QString& Justificativa, bool regerar,
                                         bool Enviar, bool SomenteLinhaDigitavel, bool SomenteGerado) {
  TStringList impressao;
  TStringList mensagem;
  bool resultado = true;
  bool imprimeNoFim = false;
  VDivergenciaHomologacao = false;
  TQuery& q = *Q_Impressao_Boleto_Laser;
  q.Close();
  q.SQL().Clear();

  QString sql = sql_boleto_laser;
  const TEstadoGerenciadorEdoc edoc = EstadoEdoc(), nativo = EstadoEdocNativo();
  // The first manager decides when it is assigned and visible, whatever its tab; the native one is
  // looked at only otherwise. The invoice variant of the query is taken on the NFe or NFSe tab,
  // and the general one stays in the remaining cases.
  if (edoc.Atribuido && edoc.Visivel) {
    if (edoc.TabNFe || edoc.TabNFSe) sql = sql_boleto_avulso;
  } else if (nativo.Atribuido && nativo.Visivel) {
    if (nativo.TabNFe || nativo.TabNFSe) sql = sql_boleto_avulso;
  }
  q.SQL().SetText(sql);
  // Both blocks are switched off before one is switched on, so exactly one list restricts the
  // rows. With both active a title would have to be in both lists.
  AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
  if (Origem == QLatin1String("A")) {
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-01")}, true);
    // The sort also fixes the order of the merged print, as the paths are collected row by row.
    q.SQL().Add(QStringLiteral("ORDER BY NOTA_SAIDA, SEQUENCIAL_TITULO_RECEBER"));
  } else {
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00")}, true);
    q.SQL().Add(QStringLiteral("ORDER BY SEQUENCIAL_TITULO_RECEBER"));
  }
  q.ParamByName(QStringLiteral("DATA_BASE")).SetValue(Variant(DataBase));
  q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(OpcaoValor);
  q.Open();
  q.First();
  if (q.IsEmpty()) {
    Avisa(QStringLiteral("Não há boletos a serem impressos!"));
    Abort();
  }
  // A first row with a SUPPLIER_CODIGO_AUTORIZACAO needs neither a bank nor an account to go on.
  if (Trim(S(q, "SUPPLIER_CODIGO_AUTORIZACAO")).isEmpty()) {
    if (Nulo(q, "CODIGO_BANCO")) {
      Avisa(QStringLiteral("O título referente a nota ") + S(q, "NOTA_SAIDA") +
            QStringLiteral(" não esta relacionado a nenhum banco!"));
      Abort();
    }
    if (Nulo(q, "CONTA_CORRENTE_DEFAULT")) {
      Avisa(QStringLiteral("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"));
      Abort();
    }
  }
  // The PDF merge is linked in: there is no library to find or register before the run.
  Abre(*Q_ParametrosFinanceiro, {{"CODIGO_EMPRESA", N(q, "CODIGO_EMPRESA")}});
  // These settings and the beneficiary data are opened once, from the first row, and serve all
  // titles of the run.
  Abre(*Q_Parametros, {{"CODIGO_EMPRESA", N(q, "CODIGO_EMPRESA")}});
  AbreDadosCedente(N(q, "EMPRESA_LOCAL"));

  for (; !q.Eof(); q.Next()) {
    const double seq = N(q, "SEQUENCIAL_TITULO_RECEBER");
    // Tested title by title, so the titles before a refused one have already been through the loop
    // when the run stops.
    if (S(q, "SITUACAO_APROVACAO") != QLatin1String("A") && !SomenteLinhaDigitavel) {
      Avisa(QStringLiteral("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de "
                           "Saída não autorizada!"));
      Abort();
    }
    bool listar = true;
    bool email = Enviar;
    // Listing and mailing are decided apart from generation. In a run by invoice that sends mail,
    // a client marked to get no slip is neither printed nor mailed, yet the slip is still
    // generated and stored below. A title that already has a slip, with
    // FEnviaBoletoApenasSeNaoExistir on, is left off the print list but keeps its mail setting.
    if (Origem == QLatin1String("A") && Enviar && I(q, "NAO_EMITE_BOLETO_FATURAMENTO") == 1) {
      listar = false;
      email = false;
    } else if (FEnviaBoletoApenasSeNaoExistir == 1 && ExisteBoletoGerado(seq)) {
      listar = false;
      imprimeNoFim = false;
    } else {
      imprimeNoFim = true;
    }
    // PreencheBoleto fills these only for a new slip; a title that reuses a stored one would
    // otherwise show the texts of the title before it.
    V_DadosAgenciaBoleto.clear();
    V_PostoAgencia.clear();
    V_ObservacaoBoleto.clear();

    // A title with an authorisation code keeps its stored slip even when regeneration is asked
    // for.
    const bool regera = regerar && Trim(S(q, "SUPPLIER_CODIGO_AUTORIZACAO")).isEmpty();
    QString caminho;
    if (!regera) {
      // An empty path means that no stored slip can be used, and it leads to the generation below.
      caminho = carregarBoleto(seq);
      if (!caminho.isEmpty()) {
        if (Operacao == QLatin1String("N")) {
          resultado = GerarNotificacaoEnvioBoleto(seq, email);
          if (!resultado) imprimeNoFim = false;
        } else {
          resultado = true;
        }
      }
    }
    // Regeneration goes ahead even with SomenteGerado; without it, that option passes over a title
    // that has no stored slip.
    if (regera || (caminho.isEmpty() && !SomenteGerado)) {
      caminho.clear();
      // The members set here are input for the steps below: ValoresObservacao looks up Seq_Titulo,
      // and PreencheBoleto reads Codigo_Banco and Banco_Correspondente. They must be set before
      // either runs.
      Seq_Titulo = seq;
      Codigo_Banco = N(q, "CODIGO_BANCO");
      Banco_Correspondente = F(q, "BANCO_CORRESPONDENTE").Value();
      conta_correspondente = F(q, "SEQ_CONTA_CORRESPONDENTE").Value();
      Abre(*Q_AgenciaBoleto, {{"SEQUENCIAL_CONTA_CORRENTE", F(q, "SEQ_CONTA_CORRENTE_DEFAULT").Value()},
                              {"SEQ_CONTA_CORRESPONDENTE", conta_correspondente}});
      // What would refuse the slip after the draw is checked first: no number is used up.
      ValidaValorCodigoBarras(N(q, "VALOR"), S(q, "NUMERO_TITULO"));
      // The result is dropped, as only the exception counts here; PreencheBoleto calls it again
      // with the same columns.
      CodigoCedenteBoleto(int(Codigo_Banco), S(q, "CODIGO_CEDENTE"), S(q, "CODIGO_CEDENTE_DAYCOVAL"), ContaDoTitulo(q));
      NumeroBoletoTitulo = GeraNossoNumero();
      const bool temCorrespondente = !VarIsNull(Banco_Correspondente) && !VarIsEmpty(Banco_Correspondente);
      // With a correspondent bank, the number range and the charge parameters are those of that
      // bank and its account. Codigo_Banco stays the title's own bank and goes on steering the
      // rules of the slip.
      banco_NN = temCorrespondente ? Banco_Correspondente.AsFloat() : Codigo_Banco;
      sequencial_conta = temCorrespondente ? conta_correspondente.AsFloat() : N(q, "SEQ_CONTA_CORRENTE_DEFAULT");
      Abre(*Q_ParametrosCobranca, {{"CODIGO_EMPRESA", N(q, "EMPRESA_LOCAL")},
                                   {"SEQUENCIAL_CONTA", sequencial_conta},
                                   {"ID_ESPECIE_COBRANCA", F(q, "ID_ESPECIE_COBRANCA").Value()}});
      VerificaFaixaNossoNumero(banco_NN, sequencial_conta);
      // Each title starts from the design-time slip: nothing of the previous title is printed.
      NovoBoleto();
      // Has to follow both the opening of the charge parameters and NovoBoleto, which puts a fresh
      // slip in place. Without a parameter row the type is 0.
      gbBoleto->TipoImpressaoBoleto = Q_ParametrosCobranca->IsEmpty() ? 0 : I(*Q_ParametrosCobranca, "IMPRIME_BOLETO");
      if (I(q, "UTILIZA_COBREBEMX") == 1) {
        // Bank 104 hands its number over without the first character: "0123" becomes "123".
        if (int(Codigo_Banco) == 104) NumeroBoletoTitulo.remove(0, 1);
        ImprimeBoletoCobreBemX();
        // The slip has been issued by the other component, so Abort ends the run without a message
        // and the rows after this one are not reached.
        Abort();
      }
      PreencheBoleto(OpcaoValor);
      // Taken once PreencheBoleto has set the fields the bar code is built from, and stored later
      // with the slip.
      const QString linhaDigitavel = gbBoleto->CodigoBarra()->LinhaDigitavel();
      // Only the stored copy is cut to 70 characters; the slip itself keeps the full text.
      const QString localPagamento = gbBoleto->LocalPagamento.left(70);
      const std::array<QString, 8> linhas = LinhasInstrucaoArmazenadas(ObservacaoBoleto, Linhas(gbBoleto->Instrucoes));

      // Runs on the filled slip, because the validation receives the whole form. On a divergence
      // the title gets no PDF and the loop moves on to the next one.
      VerificaHomologacao();
      bool gera = !VDivergenciaHomologacao;

      TBoletoGerado b;
      if (gera && !Q_ParametrosCobranca->IsEmpty() && I(*Q_ParametrosCobranca, "QR_CODE_GERAR") == 1) {
        TEmissaoQrCode& e = gbBoleto->EmissaoQrCode;
        TQuery& pc = *Q_ParametrosCobranca;
        e.Gerar = I(pc, "QR_CODE_GERAR");
        e.ChavePIX = S(pc, "QR_CODE_CHAVE_PIX");
        e.RecebedorNome = gbBoleto->Cedente.Nome;
        const TgbEndereco& end = gbBoleto->Cedente.Endereco;
        // PreencheBoleto sets postal code, city and state of the beneficiary only for
        // correspondent bank 320. Each field that is empty falls back on its own column of the
        // row.
        e.RecebedorCEP = end.CEP.isEmpty() ? S(q, "CEP_CEDENTE") : end.CEP;
        e.RecebedorCidade = end.Cidade.isEmpty() ? S(q, "CIDADE_CEDENTE") : end.Cidade;
        e.RecebedorUF = end.Estado.isEmpty() ? S(q, "UF_CEDENTE") : end.Estado;
        e.Ambiente = 1;
        e.TimeOut = 90000;
        e.CodigoBanco = Codigo_Banco;
        e.ClientID = S(pc, "QR_CODE_CLIENT_ID");
        e.ClientSecret = S(pc, "QR_CODE_CLIENT_SECRET");
        e.ArqChavePrivada = S(pc, "QR_CODE_CAMINHO_ARQ_KEY");
        e.ArqCertificado = S(pc, "QR_CODE_CAMINHO_CERTIFICADO");
        // The payer, the due date and the amount come from the filled slip and not from the row,
        // so the charge carries the same values as the printed slip.
        e.CompradorDocumento = gbBoleto->Sacado.NumeroCPFCGC;
        e.CompradorNome = gbBoleto->Sacado.Nome;
        e.Vencimento = gbBoleto->DataVencimento;
        e.DiasPagarAposVenc = 0;
        e.ValorOriginal = gbBoleto->ValorDocumento;
        e.ValorAbatimento = e.MultaValorPerc = e.JurosValorPerc = e.DescontoValorPerc = 0;
        e.MultaModaliade = e.JurosModaliade = e.DescontoModaliade = 0;
        e.AlterarValor = false;
        // Whole days until the due date, in seconds, plus two more days (172800). A title due in
        // 10 days gives 864000 + 172800 = 1036800.
        e.TempoExpiracao =
            int(std::trunc(double(gbBoleto->DataVencimento) - double(DataServidor()))) * 86400 + 172800;
        e.TXID = S(q, "QR_CODE_ID_TX");
        e.idLocation = S(q, "QR_CODE_ID_LOCATION");
        e.Location = S(q, "QR_CODE_LOCATION");
        try {
          // The answer is read back from this member, so it is emptied first; what it held before
          // could otherwise be taken for this title's code.
          gbBoleto->QRCodePix = {};
          SolicitaLocationPix(*gbBoleto);
        } catch (const EAbort&) {
          // An abort has to end the run. Without this handler the wider one below could take it
          // for a failed service.
          throw;
        } catch (const std::exception&) {
          // A service that fails gives no code, as a blank answer does.
          gbBoleto->QRCodePix = {};
        }
        const TQrCodePIX& r = gbBoleto->QRCodePix;
        if (Trim(r.QrCode).isEmpty() || Trim(r.idLocation).isEmpty()) {
          // Without its code the title gets no slip and stays off the print list, quietly.
          gera = false;
        } else {
          // Code, location and identifier come from the service's answer, the key from the request
          // that was sent.
          b.QrCode = r.QrCode;
          b.IdLocation = r.idLocation;
          b.Location = r.Location;
          b.IdTX = r.IdTX;
          b.ChavePix = e.ChavePIX;
        }
      } else {
        gbBoleto->EmissaoQrCode.Gerar = 0;
      }
      if (gera) {
        // The list is shared by all titles of the run, and clearing it keeps the messages of one
        // slip out of the record of the next.
        mensagem.Clear();
        b.Caminho = gbBoleto->GerarPDF(QStringLiteral("X"), Origem, mensagem);
        b.Origem = Origem;
        b.SequencialTitulo = seq;
        b.Valor = N(q, "VALOR");
        b.Justificativa = Justificativa;
        b.LinhaDigitavel = linhaDigitavel;
        b.Linhas = linhas;
        b.LocalPagamento = localPagamento;
        b.Mensagem = Linhas(mensagem);
        // The slip is stored before the notification is sent, so a notification that fails leaves
        // the slip on record.
        GravaBoletoGerado(b);
        resultado = true;
        caminho = b.Caminho;
        // Outside a run by invoice the new path is passed on and a failed notification does not
        // change the result. In a run by invoice the failure is returned to the caller and holds
        // back the print.
        if (Origem != QLatin1String("A")) {
          GerarNotificacaoEnvioBoleto(seq, b.Caminho, email);
          resultado = true;
        } else if (!GerarNotificacaoEnvioBoleto(seq, email)) {
          imprimeNoFim = false;
          resultado = false;
        }
      }
    }
    // Takes reused and new slips alike. The path was emptied before generation, so a title refused
    // by the homologation or the PIX step adds nothing.
    if (listar && !caminho.isEmpty()) impressao.Add(caminho);
  }
  // Printing happens only with Faturamento at 0, and its outcome then replaces the result of the
  // loop.
  if (imprimeNoFim && Faturamento == 0) resultado = ImprimeBoletosGerados(impressao);
  return resultado;
}

// Collects the values for the placeholders of the bank's observation: four codes looked up by
// Seq_Titulo, the rest from the current row. For the codes, an empty text and a missing value
// differ: a title that is not found gives empty texts, while a failed lookup gives nullopt.
TValoresObservacao TF_eDocImpressaoBoleto::ValoresObservacao() {
  TQuery& q = *Q_Impressao_Boleto_Laser;
  TValoresObservacao v;
  try {
    // MAX brings several links down to one value, so a title tied to invoices 101 and 105 shows
    // 105 and the query still returns a single row.
    auto t = Consulta(QStringLiteral(
        "SELECT (SELECT MAX(N.NOTA_SAIDA) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA N\n"
        "         WHERE R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER\n"
        "           AND N.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA) NOTA_SAIDA,\n"
        "       (SELECT MAX(P.NUMERO_PEDIDO) FROM TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_VEN.PEDIDO P\n"
        "         WHERE R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER\n"
        "           AND P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO) NUMERO_PEDIDO,\n"
        "       T.CODIGO_CLIENTE, T.CODIGO_REPRESENTANTE\n"
        "  FROM TAVRO_FIN.TITULO_RECEBER T WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"));
    t->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(Seq_Titulo);
    t->Open();
    const bool linha = !t->IsEmpty();
    v.NumeroNota = linha ? S(*t, "NOTA_SAIDA") : QString();
    v.NumeroPedido = linha ? S(*t, "NUMERO_PEDIDO") : QString();
    v.CodigoCliente = linha ? S(*t, "CODIGO_CLIENTE") : QString();
    v.CodigoAgente = linha ? S(*t, "CODIGO_REPRESENTANTE") : QString();
  } catch (const EAbort&) {
    // Kept apart from the handler below, which would turn an abort into missing values and let the
    // run go on.
    throw;
  } catch (const std::exception&) {
    // No values: the placeholders stay as they were.
    v.NumeroNota = v.NumeroPedido = v.CodigoCliente = v.CodigoAgente = std::nullopt;
  }
  v.ValorMulta = N(q, "VALOR_MULTA");
  v.Multa = N(q, "MULTA");
  v.MoraDiaria = N(q, "MORA_DIARIA");
  v.PercentualMoraDiaria = N(q, "PERCENTUAL_MORA_DIARIA");
  v.ValorDesconto = N(q, "VALOR_DESCONTO");
  v.PercentualDesconto = N(q, "DESCONTO");
  // A null date becomes an empty text, so no made-up date reaches the observation.
  v.DataDesconto = Nulo(q, "DATA_DESCONTO") ? QString()
                                            : FormatDateTime(QStringLiteral("dd/mm/yyyy"), F(q, "DATA_DESCONTO").AsDateTime());
  v.DataProtesto = S(q, "DATA_PROTESTO");
  v.DescontoAbatimento = N(q, "DESCONTO_ABATIMENTO");
  v.DiasProtesto = N(q, "DIAS_PROTESTO");
  return v;
}

// Adds the bank's observation to the instructions and returns whether it did, which
// LinhasFixasInstrucao later takes into account. ObservacaoBoleto gets the text with its values
// filled in, V_ObservacaoBoleto the text as registered.
bool TF_eDocImpressaoBoleto::AdicionaObservacao(int OpcaoValor) {
  TQuery& q = *Q_Impressao_Boleto_Laser;
  TgbTitulo& b = *gbBoleto;
  const QString correspondente = b.Cedente.ContaBancaria.BancoCorrespondente;
  // The observation is that of the correspondent bank when there is one, so PreencheBoleto must
  // have set BancoCorrespondente before this call. The account is the title's own in both cases.
  Abre(*Q_Observacao_Banco,
       {{"BANCO", correspondente.isEmpty() ? Variant(Codigo_Banco) : Variant(StrToFloat(correspondente))},
        {"SEQUENCIAL_CONTA_CORRENTE", F(q, "SEQ_CONTA_CORRENTE_DEFAULT").Value()}});
  TQuery& o = *Q_Observacao_Banco;
  bool adicionada = false;
  if (!o.IsEmpty() && !Nulo(o, "OBSERVACAO_BOLETO")) {
    // A blank line sets the observation apart, except for correspondent bank 320.
    if (correspondente != QLatin1String("320")) b.Instrucoes.Add(QStringLiteral("  "));
    b.GeraObsevacaoPadraoVariaveis = I(o, "GERAR_OBS_PADRAO_VARIAVEIS");
    TValoresObservacao v = ValoresObservacao();
    // ObservacaoValorAbatimento and ObservacaoDiasProtesto go in as 0 from PreencheBoleto, which
    // reads them again after this call for the fixed lines and the discount.
    ObservacaoBoleto = SubstituiPlaceholders(S(o, "OBSERVACAO_BOLETO"), v, I(o, "GERAR_OBS_PADRAO_VARIAVEIS"),
                                             OpcaoValor, ObservacaoValorAbatimento, ObservacaoDiasProtesto);
    b.Instrucoes.Add(ObservacaoBoleto);
    adicionada = true;
  }
  V_ObservacaoBoleto = o.IsEmpty() ? QString() : S(o, "OBSERVACAO_BOLETO");
  o.Close();
  return adicionada;
}

// Copies the current row into the fresh slip, with the agency, beneficiary and parameter queries
// already open. The order matters: the correspondent bank comes before the observation, the
// observation before the fixed lines, and the discount last, because it depends on what the
// observation decided.
void TF_eDocImpressaoBoleto::PreencheBoleto(int OpcaoValor) {
  TQuery& R = *Q_Impressao_Boleto_Laser;
  TQuery& A = *Q_AgenciaBoleto;
  TQuery& D = *Q_DadosCedente;
  TgbTitulo& b = *gbBoleto;
  TgbContaBancaria& conta = b.Cedente.ContaBancaria;
  const int banco = int(Codigo_Banco);
  // Each title's observation and its two decisions are its own.
  ObservacaoBoleto.clear();
  ObservacaoValorAbatimento = 0;
  ObservacaoDiasProtesto = 0;

  b.LocalPagamento = LocalPagamentoBoleto(
      Nulo(R, "LOCAL_PAGAMENTO") ? std::nullopt : std::optional<QString>(S(R, "LOCAL_PAGAMENTO")), banco,
      S(R, "CIDADE"));
  b.Cedente.LinhaDigitavelRecibPagador = S(R, "LINHA_DIGITAVEL_RECIB_PAGADOR");
  b.DataVencimento = F(R, "DATA_VENCIMENTO").AsDateTime();
  b.DataJuliana = S(R, "VENCIMENTO_JULIANO");
  b.Parcela = S(R, "PARCELA");
  b.TipoIdentificadorBoleto = I(R, "TIPO_IDENTIFICADOR_BOLETO");
  b.CobrancaRegistrada = I(R, "COBRANCA_REGISTRADA");
  const QString codigoBiblioteca = CodigoBancoBiblioteca(banco);
  // The account gets the library's code, while the rules below go on testing the real bank: 741 is
  // built as 237, yet CarteiraBoleto still gives it portfolio 19.
  conta.Banco.SetCodigo(codigoBiblioteca);

  b.Cedente.Nome = S(R, "NOME_CEDENTE").isEmpty() ? (D.IsEmpty() ? QString() : S(D, "CEDENTE")) : S(R, "NOME_CEDENTE");
  // Replaces the name chosen above: always for 604, and for 594 only when the row has a
  // beneficiary name.
  if (banco == 604 || (banco == 594 && !S(R, "NOME_BENEFICIARIO").isEmpty())) b.Cedente.Nome = S(R, "NOME_BENEFICIARIO");
  if (I(R, "IMPRIME_ENDERECO_CEDENTE") == 1) b.Cedente.EnderecoCedente = S(R, "ENDERECO_CEDENTE");
  b.Cedente.IdentificacaoEmpresa = S(R, "IDENTIFICACAO_EMPRESA_COBRANCA");
  b.Cedente.CodigoEmpresaBanco = S(R, "CODIGO_EMPRESA_BANCO");

  b.Cedente.CodigoCedente =
      CodigoCedenteBoleto(banco, S(R, "CODIGO_CEDENTE"), S(R, "CODIGO_CEDENTE_DAYCOVAL"), ContaDoTitulo(R));
  b.Cedente.DigitoCodigoCedente = banco == 707 ? S(R, "DIGITO_CEDENTE_DAYCOVAL") : S(R, "DIGITO_CEDENTE");
  b.Cedente.CodigoConvenio =
      (banco == 707 || banco == 224) ? S(R, "OPERACAO_DAYCOVAL") : S(R, "CODIGO_EMPRESA_BANCO");
  // Tested on the raw column, because the code stored in the slip is already padded to 9 digits
  // and no longer shows its length.
  b.Cedente.Cedente7posicoes = banco == 104 && S(R, "CODIGO_CEDENTE").size() == 7;

  conta.NumeroConta = S(R, "CONTA_CORRENTE_DEFAULT");
  conta.DigitoConta = S(R, "DIGITO_CONTA_CORRENTE_DEFAULT");
  conta.TipoConta = S(R, "TIPO_CONTA");
  // A null and an unassigned value both become an empty text, which is what the later tests take
  // as no correspondent bank.
  conta.BancoCorrespondente = VarIsNull(Banco_Correspondente) || VarIsEmpty(Banco_Correspondente)
                                  ? QString()
                                  : VarToStr(Banco_Correspondente);
  conta.UsoBanco = S(R, "USO_BANCO_COBRANCA");
  conta.ImprimirDigitoBoleto = I(R, "IMPRIME_DIGITO_VERIFICADOR");
  conta.CIP = S(R, "CIP");
  conta.NossoNumeroRegraPadrao = I(R, "NOSSO_NUMERO_REGRA_PADRAO");
  conta.BoletoResponsabilidade = Nulo(R, "BOLETO_RESPONSABILIDADE") ? QStringLiteral("B") : S(R, "BOLETO_RESPONSABILIDADE");
  b.AceiteDocumento = S(R, "ACEITE_COBRANCA") == QLatin1String("S") ? adSim : adNao;
  // Replaces the agreement code set further up for these two banks.
  if (banco == 246 || banco == 643) b.Cedente.CodigoConvenio = S(R, "CODIGO_CONVENIO_PAGAMENTO");
  if (banco == 453) {
    // The contract is cut out of one text by position: "00001234567890" gives type "12", number
    // "3456789" and digit "0". A shorter text gives shorter or empty parts.
    const QString id = S(R, "IDENTIFICACAO_EMPRESA_COBRANCA");
    conta.TipoContrato = id.mid(4, 2);
    conta.NumeroContrato = id.mid(6, 7);
    conta.DigitoContrato = id.mid(13, 1);
  }
  // Only this correspondent bank needs the beneficiary's company name, tax number and address in
  // the slip. Without a beneficiary row the fields stay as NovoBoleto left them.
  if (conta.BancoCorrespondente == QLatin1String("320") && !D.IsEmpty()) {
    b.Cedente.RazaoSocial = S(D, "CEDENTE");
    b.Cedente.NumeroCPFCGC = CNPJSomenteNumeros(S(D, "CGC"));
    b.Cedente.Endereco.Rua = S(D, "ENDERECO");
    b.Cedente.Endereco.CEP = S(D, "CEP").left(8);
    b.Cedente.Endereco.Bairro = S(D, "BAIRRO");
    b.Cedente.Endereco.Cidade = S(D, "CIDADE");
    b.Cedente.Endereco.Estado = S(D, "UF").left(2);
  }
  // Comes after the block above, so the street of the row wins when both apply.
  if (codigoBiblioteca == QLatin1String("399") && I(R, "COBRANCA_REGISTRADA") == 0) {
    b.Cedente.Endereco.Rua = S(R, "ENDERECO_CEDENTE");
    b.Cedente.Endereco.Complemento = S(R, "COMPLEMENTO_CEDENTE");
  }
  if (!A.IsEmpty()) {
    conta.CodigoAgencia = S(A, "CODIGO_AGENCIA_DEFAULT");
    conta.DigitoAgencia = S(A, "DIGITO_AGENCIA_DEFAULT");
    conta.CodigoAgenciaCorrespondente = S(A, "CODIGO_AGENCIA_CORRESPONDENTE");
    conta.DigitoAgenciaCorrespondente = S(A, "DIGITO_AGENCIA_CORRESPONDENTE");
    conta.NumeroContaCorrespondente = S(A, "NUMERO_CONTA_CORRESPONDENTE");
    conta.DigitoContaCorrespondente = S(A, "DIGITO_CONTA_CORRESPONDENTE");
    conta.PostoAgencia = S(A, "POSTO_AGENCIA");
    V_PostoAgencia = S(A, "POSTO_AGENCIA");
    // Six values in a fixed order; an empty one keeps its place between the bars, so the position
    // tells which value is which.
    V_DadosAgenciaBoleto = QStringList{S(A, "CODIGO_AGENCIA_DEFAULT"),        S(A, "DIGITO_AGENCIA_DEFAULT"),
                                       S(A, "CODIGO_AGENCIA_CORRESPONDENTE"), S(A, "DIGITO_AGENCIA_CORRESPONDENTE"),
                                       S(A, "NUMERO_CONTA_CORRESPONDENTE"),   S(A, "DIGITO_CONTA_CORRESPONDENTE")}
                               .join(QChar('|'));
  }
  A.Close();

  b.DataDocumento = F(R, "DATA_EMISSAO").AsDateTime();
  b.NumeroDocumento = NomeArquivoValido(S(R, "NUMERO_TITULO"));
  b.DataProcessamento = Now();
  b.NossoNumero = NumeroBoletoTitulo;
  TDadosCarteira carteira;
  // Null and empty are kept apart, since CarteiraBoleto goes on to its bank rules only when there
  // is no value at all.
  if (!Nulo(R, "CARTEIRA_IMPRESSAO")) carteira.CarteiraImpressao = S(R, "CARTEIRA_IMPRESSAO");
  carteira.Carteira = S(R, "CARTEIRA");
  carteira.Banco = banco;
  carteira.CobrancaRegistrada = I(R, "COBRANCA_REGISTRADA");
  carteira.TipoCobrancaCarteira = I(R, "TIPO_COBRANCA_CARTEIRA");
  carteira.MetodoFaturamento = Metodo_Faturamento;
  b.Carteira = CarteiraBoleto(carteira);
  b.ValorDocumento = Moeda(N(R, "VALOR"));
  // With OpcaoValor 2 no discount, abatement or interest is set on the slip.
  if (OpcaoValor != 2) {
    const bool abatimento = Metodo_Faturamento == QLatin1String("METODO_C") ||
                            Metodo_Faturamento == QLatin1String("METODO_H") ||
                            Metodo_Faturamento == QLatin1String("METODO_E");
    // VALOR_DESCONTO goes to just one of two places: the abatement under these three methods, the
    // discount under the others. Only METODO_E also gives the abatement a date.
    if (abatimento) {
      b.ValorAbatimento = Moeda(N(R, "VALOR_DESCONTO"));
      if (Metodo_Faturamento == QLatin1String("METODO_E")) b.DataAbatimento = F(R, "DATA_DESCONTO").AsDateTime();
    } else {
      b.DataDesconto = F(R, "DATA_DESCONTO").AsDateTime();
      b.ValorDesconto = Moeda(N(R, "VALOR_DESCONTO"));
    }
    // Under METODO_C the rate is a percentage per day: 1500.00 at 0.033 gives 0.495. Otherwise the
    // column already holds the amount per day.
    b.ValorMoraJuros = Calculo_Mora == QLatin1String("METODO_C") ? Moeda(N(R, "VALOR") * N(R, "MORA_DIARIA") / 100)
                                                                 : Moeda(N(R, "MORA_DIARIA"));
  }

  b.GeraObsevacaoPadraoVariaveis = 0;
  // Emptied before the observation is added, so the instructions hold the observation first and
  // the fixed lines after it.
  b.Instrucoes.Clear();
  const bool comObservacao = AdicionaObservacao(OpcaoValor);
  const QString especie = Trim(S(R, "ESPECIE_BOLETO"));
  // Any other species code leaves the kind of document as NovoBoleto set it.
  if (especie == QLatin1String("DM")) b.EspecieDocumento = edDuplicataMercantil;
  else if (especie == QLatin1String("DMI")) b.EspecieDocumento = edDuplicataMercantialIndicacao;
  TDadosLinhasFixas fixas;
  fixas.MetodoFaturamento = Metodo_Faturamento;
  fixas.EmpresaLocal = N(R, "EMPRESA_LOCAL");
  fixas.Banco = banco;
  fixas.BancoCorrespondente = conta.BancoCorrespondente;
  fixas.Valor = N(R, "VALOR");
  fixas.Multa = N(R, "MULTA");
  fixas.OpcaoValor = OpcaoValor;
  fixas.ObservacaoDiasProtesto = ObservacaoDiasProtesto;
  fixas.ObservacaoAdicionada = comObservacao;
  fixas.CGCCedente = D.IsEmpty() ? QString() : S(D, "CGC");
  fixas.CodigoClienteRepresentante = S(R, "CODIGO_CLIENTE_REPRESENTANTE");
  fixas.NotaSaida = N(R, "NOTA_SAIDA");
  bool fatura = false;
  // The call also sets fatura, which is why the document kind is changed after the loop; it then
  // overrides the one chosen from ESPECIE_BOLETO.
  for (const QString& l : LinhasFixasInstrucao(fixas, fatura)) b.Instrucoes.Add(l);
  if (fatura) b.EspecieDocumento = edFatura;

  b.Sacado.Nome = S(R, "NOME_CLIENTE");
  // Every type but "F" counts as a company, a blank one included. Only a company's number is
  // reduced to its digits; a person's is passed on as stored.
  if (S(R, "TIPO_INSCRICAO") != QLatin1String("F")) {
    b.Sacado.TipoInscricao = tiPessoaJuridica;
    b.Sacado.NumeroCPFCGC = CNPJSomenteNumeros(S(R, "CNPJ_CLIENTE"));
  } else {
    b.Sacado.TipoInscricao = tiPessoaFisica;
    b.Sacado.NumeroCPFCGC = S(R, "CNPJ_CLIENTE");
  }
  b.Sacado.Endereco.Rua = S(R, "ENDERECO");
  b.Sacado.Endereco.CEP = S(R, "CEP").left(8);
  b.Sacado.Endereco.Bairro = S(R, "BAIRRO");
  b.Sacado.Endereco.Cidade = S(R, "CIDADE");
  b.Sacado.Endereco.Estado = S(R, "UF").left(2);

  const bool descontoNoBoleto = !Q_Parametros->IsEmpty() && I(*Q_Parametros, "DESCONTO_ABATIMENTO_BOLETO") == 1;
  // The discount needs the company's parameter and an observation that has not dealt with the
  // abatement itself; in the other cases it is 0.
  b.DescontoAbatimento = descontoNoBoleto && ObservacaoValorAbatimento == 0 ? Moeda(N(R, "DESCONTO_ABATIMENTO")) : 0;
  // With a correspondent bank the guarantor is filled even when the row's own flag is off.
  if (!conta.BancoCorrespondente.isEmpty() || I(R, "IMPRIME_SACADOR_AVALISTA") == 1) {
    b.SacadoAvalista.Nome = S(R, "SACADOR_AVALISTA");
    b.SacadoAvalista.NumeroCPFCGC = FormataCNPJAvalista(S(R, "SACADOR_AVALISTA_CNPJ"));
  }
  // Without a parameter row the delivery receipt setting of the fresh slip stays.
  if (!Q_ParametrosFinanceiro->IsEmpty())
    b.ImprimeComprovanteEntrega = I(*Q_ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA") == 1 ? aSim : aNao;
}
