// The 400-position remittance and return files: the layout that banks 341 and 653 share, and
// bank 104's own.
#include "module/bank_slips/banks/gbBanco_p.h"
#include "module/bank_slips/banks/gbCNAB_p.h"
#include "platform/rtl/SysUtils.h"

using namespace gbBanco;

namespace gbCNAB {

namespace {

// Writes and reads 400-character lines for slip batches. A remittance goes out as a header taken
// from the first slip, one detail per slip and a trailer, numbered in sequence. A return has its
// header, bank and line lengths checked first; its details are then parsed into a holding list
// that reaches the collection after the last line. Banks 341 and 653 enter through the two
// factories, which bind code and name into an operation. Bank 104 has its own entry points but
// shares the header start, trailer, numbering and reading loop, and passes that loop a function
// for the fields it places differently.
constexpr int kTamGbCNAB400 = 400;
// Exactly 19 characters, compared as a whole with positions 1 to 19 of the first line; a change
// here must keep the length in step with that range.
const QString kCabecalhoRetorno = QStringLiteral("02RETORNO01COBRANCA");

// Run on each slip, because a batch may mix accounts while the header names one bank.
// BancoDoTitulo gives three digits, so `codigo` must be written the same way, "341" and not
// "0341". When it throws, lines added earlier are still in the list, so the list counts only if
// the function returns.
void exigeBancoGbCNAB400(const TgbTitulo& t, const QString& codigo, const QString& nome) {
  if (BancoDoTitulo(t) != codigo)
    throw Exception(QString::fromUtf8("Titulo não pertence ao banco %1 - %2").arg(codigo, nome));
}

// There is no return after the switch because OcorrenciaInvalida does not return: a movement
// without a code here stops the remittance instead of going out under a neighbouring code.
QString movimento341(const TgbTitulo& t) {
  switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return QStringLiteral("01");
    case toRemessaBaixar: return QStringLiteral("02");
    case toRemessaConcederAbatimento: return QStringLiteral("04");
    case toRemessaCancelarAbatimento: return QStringLiteral("05");
    case toRemessaAlterarVencimento: return QStringLiteral("06");
    case toRemessaAlterarNumeroControle: return QStringLiteral("08");
    case toRemessaProtestar: return QStringLiteral("09");
    case toRemessaCancelarInstrucaoProtesto: return QStringLiteral("18");
    case toRemessaDispensarJuros: return QStringLiteral("47");
    default: OcorrenciaInvalida(t);
  }
}

// Several kinds share one code, so the mapping cannot be fully undone: edNotaPromissoriaRural goes
// out as "02", and especieRetorno341 turns 2 into edNotaPromissoria. Kinds without a code of their
// own go out as "99" and do not stop the file, unlike an unmapped movement.
QString especie341(TEspecieDocumento e) {
  switch (e) {
    case edDuplicataMercantil: case edDuplicataMercantialIndicacao: return QStringLiteral("01");
    case edNotaPromissoria: case edNotaPromissoriaRural: return QStringLiteral("02");
    case edNotaSeguro: return QStringLiteral("03");
    case edMensalidadeEscolar: return QStringLiteral("04");
    case edRecibo: return QStringLiteral("05");
    case edContrato: return QStringLiteral("06");
    case edCosseguros: return QStringLiteral("07");
    case edDuplicataServico: case edDuplicataServicoIndicacao: return QStringLiteral("08");
    case edLetraCambio: return QStringLiteral("09");
    case edNotaDebito: return QStringLiteral("13");
    default: return QStringLiteral("99");
  }
}

// Takes the code as a number, so "06" in the file arrives as 6. Codes not listed become
// toRetornoOutrasOcorrencias, which lets the rest of the file be read.
TTipoOcorrencia retorno341(qint64 c) {
  switch (c) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
    case 6: case 8: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 16: case 17: return toRetornoComandoRecusado;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 32: return toRetornoProtestado;
    case 34: case 45: return toRetornoDespesasProtesto;
    case 35: case 46: return toRetornoDespesasSustacaoProtesto;
    case 26: case 27: case 28: case 29: case 30: case 33: case 36: case 37: case 38: case 39:
    case 40: case 41: case 42: case 43: case 44: case 48: case 51: case 52: case 53: case 54:
    case 55: case 56:
      return toRetornoDebitoTarifas;
    default: return toRetornoOutrasOcorrencias;
  }
}

// The way back from especie341. Where that function merges kinds, the plain one is chosen: 8 gives
// edDuplicataServico, not the indicação variant. 99 has no case and falls to edOutros with the
// unknown codes.
TEspecieDocumento especieRetorno341(qint64 c) {
  switch (c) {
    case 1: return edDuplicataMercantil;
    case 2: return edNotaPromissoria;
    case 3: return edNotaSeguro;
    case 4: return edMensalidadeEscolar;
    case 5: return edRecibo;
    case 6: return edContrato;
    case 7: return edCosseguros;
    case 8: return edDuplicataServico;
    case 9: return edLetraCambio;
    case 13: return edNotaDebito;
    default: return edOutros;
  }
}

// Not interchangeable with retorno341, as the same number means different things: 6 is a
// settlement there and changed data here, where 21 and 22 are the settlements.
TTipoOcorrencia retorno104(qint64 c) {
  switch (c) {
    case 1: return toRetornoRegistroConfirmado;
    case 2: case 23: case 24: return toRetornoBaixado;
    case 3: return toRetornoAbatimentoConcedido;
    case 4: return toRetornoAbatimentoCancelado;
    case 5: return toRetornoVencimentoAlterado;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 30: return toRetornoDadosAlterados;
    case 20: return toRetornoTituloEmSer;
    case 21: case 22: return toRetornoLiquidado;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoEncaminhadoACartorio;
    case 27: return toRetornoProtestoSustado;
    case 28: case 29: return toRetornoProtestoOuSustacaoEstornado;
    case 31: case 32: return toRetornoDebitoTarifas;
    case 33: return toRetornoBaixaOuLiquidacaoEstornada;
    case 99: return toRetornoRegistroRecusado;
    default: return toRetornoOutrasOcorrencias;
  }
}

// Compares the two characters as text, so blanks or an unexpected code give tiOutro instead of
// refusing the line.
TTipoInscricao inscricao400(const QString& s) {
  return s == QLatin1String("01") ? tiPessoaFisica : s == QLatin1String("02") ? tiPessoaJuridica : tiOutro;
}

// The trailer of both layouts: its own line number after the header and the details.
QString trailer(int titulos) {
  return Registro(kTamGbCNAB400).Campo(1, 1, QStringLiteral("9")).Brancos(2, 394)
      .Campo(395, 400, Z(QString::number(titulos + 2), 6)).Linha();
}

// Positions 1 to 30 of both remittance headers.
Registro cabecalhoRemessa(const TgbContaBancaria& conta) {
  // The record is handed over unfinished at position 30, and each caller must go on from 31, where
  // the layouts part: "00" and a 5-position account for 341, an 11-position account for 104. The
  // temporary lives to the end of the caller's statement, so the reference that Linha() gives is
  // still valid while Add runs.
  Registro r(kTamGbCNAB400);
  r.Campo(1, 11, QStringLiteral("01REMESSA01"))
      .Campo(12, 26, E(QStringLiteral("COBRANCA"), 15))
      .Campo(27, 30, Z(conta.CodigoAgencia, 4));
  // The named record is returned because the chain above yields only a reference to it.
  return r;
}

QString sequencia(int i) { return Z(QString::number(i + 2), 6); }

// What both return readers check first: the header and the bank, then every line's length.
void confereCabecalho(const Leitor& l, const TgbCobranca& c, const QString& codigo,
                      const QString& nome, const QString& naoRetorno) {
  // The kind of file is checked before its bank and its lengths, so a wrong file is refused by the
  // most telling message. A short first line is harmless here: Texto fills it with blanks and the
  // comparison fails.
  if (l.Texto(0, 1, 19) != kCabecalhoRetorno) throw Exception(c.NomeArquivo + naoRetorno);
  if (l.Texto(0, 77, 79) != codigo)
    throw Exception(QString::fromUtf8("Este não é um retorno de cobrança do banco %1 - %2").arg(codigo, nome));
  // The header and the details are read; the other lines are skipped.
  l.ExigeTamanho(kTamGbCNAB400, QStringLiteral("CNAB400"),
                 [&l](int i) { return i == 0 || (i < l.Count() - 1 && l.Linha(i).startsWith(u'1')); });
}

// The remittance of the shared layout: a single header, then details in the order of the
// collection, then the trailer.
bool gerarRemessa400(TgbCobranca& cobranca, TStringList& remessa, const QString& codigo,
                     const QString& nome) {
  // Cleared before the first check, so a refused empty batch leaves no lines of an earlier run in
  // the list.
  remessa.Clear();
  // Must come before the header is built, since it refuses a batch with no slip to take the
  // account from.
  const TgbTitulo& primeiro = PrimeiroTitulo(cobranca);
  const TgbContaBancaria& conta = primeiro.Cedente.ContaBancaria;
  // Account, name and bank come from the first slip alone; each detail below repeats the data of
  // its own slip. The header's bank is checked against `codigo` only in the first pass of the
  // loop.
  remessa.Add(cabecalhoRemessa(conta)
                  .Campo(31, 32, QStringLiteral("00"))
                  .Campo(33, 37, Z(conta.NumeroConta, 5))
                  .Campo(38, 38, E(conta.DigitoConta, 1))
                  .Brancos(39, 46)
                  .Campo(47, 76, E(primeiro.Cedente.Nome, 30))
                  .Campo(77, 79, Z(conta.Banco.Codigo(), 3))
                  .Campo(80, 94, E(conta.Banco.Nome(), 15))
                  .Campo(95, 100, DDMMAA(cobranca.DataArquivo))
                  .Brancos(101, 394)
                  .Campo(395, 400, QStringLiteral("000001"))
                  .Linha());
  for (int i = 0; i < cobranca.Titulos.Count(); ++i) {
    const TgbTitulo& t = *cobranca.Titulos[i];
    exigeBancoGbCNAB400(t, codigo, nome);
    // Resolved before the record is begun, so an unmapped movement stops the slip ahead of its
    // field-by-field layout.
    const QString mov = movimento341(t);
    const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
    // The fields must cover 1 to 400 with no gap or overlap, so widening one means moving its
    // neighbours. Sacado400 fills 219 to 351, which is why the chain resumes at 352. Amounts go
    // out in centavos: 150,75 becomes 0000000015075. A discount date of 0 means no discount date
    // and is written as six zeros without passing through DDMMAA.
    remessa.Add(Registro(kTamGbCNAB400)
                    .Campo(1, 1, QStringLiteral("1"))
                    .Campo(2, 3, TipoInscricao400(t.Cedente.TipoInscricao))
                    .Campo(4, 17, Z(t.Cedente.NumeroCPFCGC, 14))
                    .Campo(18, 21, Z(cb.CodigoAgencia, 4))
                    .Campo(22, 23, QStringLiteral("00"))
                    .Campo(24, 28, Z(cb.NumeroConta, 5))
                    .Campo(29, 29, E(cb.DigitoConta, 1))
                    .Brancos(30, 37)
                    .Campo(38, 62, E(t.SeuNumero, 25))
                    .Campo(63, 70, Z(t.NossoNumero, 8))
                    .Zeros(71, 83)
                    .Campo(84, 86, Z(t.Carteira, 3))
                    .Brancos(87, 107)
                    .Campo(108, 108, QStringLiteral("I"))
                    .Campo(109, 110, mov)
                    .Campo(111, 120, E(t.NumeroDocumento, 10))
                    .Campo(121, 126, DDMMAA(t.DataVencimento))
                    .Campo(127, 139, Valor(t.ValorDocumento, 13))
                    .Campo(140, 142, Z(cb.Banco.Codigo(), 3))
                    .Zeros(143, 147)
                    .Campo(148, 149, especie341(t.EspecieDocumento))
                    .Campo(150, 150, t.AceiteDocumento == adSim ? QStringLiteral("A") : QStringLiteral("N"))
                    .Campo(151, 156, DDMMAA(t.DataDocumento))
                    .Brancos(157, 160)
                    .Campo(161, 173, Valor(t.ValorMoraJuros, 13))
                    .Campo(174, 179, t.DataDesconto == 0 ? QStringLiteral("000000") : DDMMAA(t.DataDesconto))
                    .Campo(180, 192, Valor(t.ValorDesconto, 13))
                    .Campo(193, 205, Valor(t.ValorIOF, 13))
                    .Campo(206, 218, Valor(t.ValorAbatimento, 13))
                    .Sacado400(t, 30)
                    .Brancos(352, 394)
                    .Campo(395, 400, sequencia(i))
                    .Linha());
  }
  // Gets the number of slips, not of lines; trailer() itself adds the header and its own line.
  remessa.Add(trailer(cobranca.Titulos.Count()));
  return true;
}

using LeDetalhe = void (*)(const Leitor& l, int i, TgbTitulo& t);

// What both readers share: the header, then each line from the second to the last but one
// that begins with "1" is a detail; the last line is never one.
bool lerRetorno400(TgbCobranca& cobranca, const TStringList& retorno, const QString& codigo,
                   const QString& nome, const QString& naoRetorno, int numeroDe, int numeroAte,
                   LeDetalhe detalhe) {
  // Keeps a reference to `retorno`, not a copy, so the list must stay unchanged while the file is
  // being read.
  const Leitor l(cobranca, retorno);
  // Must precede the other reads: it ensures that the lines taken by the loop are 400 long, so the
  // fixed positions below fall on real characters.
  confereCabecalho(l, cobranca, codigo, nome, naoRetorno);
  // The beneficiary's name is read from the header once and then given to each slip.
  const QString cedente = Trim(l.Texto(0, 47, 76));
  const TDateTime data = l.Data(0, 95, 100, QStringLiteral("Data do arquivo"));
  // The place differs by layout, 109 to 113 for 341 and 390 to 394 for 104, so the caller passes
  // it. The final `true` accepts blanks around the digits, but a wholly blank number is still
  // refused.
  const int numero = int(l.Numero(0, numeroDe, numeroAte, QString::fromUtf8("Número do arquivo"), true));

  // One object serves all the lines. This works because the fields read below and in `detalhe` are
  // assigned on every pass; a field set only under a condition would carry its value into the next
  // slip.
  TgbTitulo t;
  Lidos lidos;
  // The bounds and the "1" test must match the filter given to ExigeTamanho, or a line could be
  // read without its length having been checked. A file with only a header and a trailer delivers
  // no slips and still succeeds.
  for (int i = 1; i < l.Count() - 1; ++i) {
    if (l.Texto(i, 1, 1) != QLatin1String("1")) continue;
    TgbCedente& c = t.Cedente;
    c.TipoInscricao = inscricao400(l.Texto(i, 2, 3));
    c.NumeroCPFCGC = l.Texto(i, 4, 17);
    c.ContaBancaria.Banco.SetCodigo(l.Texto(0, 77, 79));
    c.Nome = cedente;
    t.SeuNumero = l.Texto(i, 38, 62);
    // From here on the positions are common to both layouts. The last two digits are centavos:
    // 0000000015075 gives 150.75, and a blank amount is refused.
    t.ValorDocumento = l.Valor(i, 153, 165, QStringLiteral("Valor do título"));
    t.ValorDespesaCobranca = l.Valor(i, 176, 188, QString::fromUtf8("Despesa de cobrança"));
    t.ValorIOF = l.Valor(i, 215, 227, QStringLiteral("Valor do IOF"));
    t.ValorAbatimento = l.Valor(i, 228, 240, QStringLiteral("Valor do abatimento"));
    t.ValorDesconto = l.Valor(i, 241, 253, QStringLiteral("Valor do desconto"));
    t.ValorMoraJuros = l.Valor(i, 267, 279, QStringLiteral("Valor de mora e juros"));
    // The one amount read with trimming, so digits padded with blanks pass; a field that is all
    // blank does not.
    t.ValorOutrosCreditos = l.Valor(i, 280, 292, QString::fromUtf8("Outros créditos"), true);
    t.Sacado.Nome = l.Texto(i, 325, 354);
    // Runs after the common fields, so the bank's function completes the slip and may replace what
    // was set above.
    detalhe(l, i, t);
    lidos.Adiciona(t);
  }
  lidos.Entrega(cobranca, data, numero);
  return true;
}

// Fills what only the shared layout of 341 and 653 places here. It must assign its fields on every
// call, since the slip is reused from line to line.
void detalhe341(const Leitor& l, int i, TgbTitulo& t) {
  TgbCedente& c = t.Cedente;
  TgbContaBancaria& cb = c.ContaBancaria;
  cb.CodigoAgencia = l.Texto(i, 18, 21);
  cb.NumeroConta = l.Texto(i, 24, 28);
  // The account number and its digit also serve as the beneficiary code and digit.
  c.CodigoCedente = cb.NumeroConta;
  cb.DigitoConta = l.Texto(i, 29, 29);
  c.DigitoCodigoCedente = cb.DigitoConta;
  t.NossoNumero = l.Texto(i, 63, 70);
  // The return holds the carteira in 83 to 85, one position before the 84 to 86 used in the
  // remittance.
  t.Carteira = l.Texto(i, 83, 85);
  t.TipoOcorrencia = retorno341(l.Numero(i, 109, 110, QString::fromUtf8("Código de ocorrência")));
  // The blank test comes first because Numero refuses a blank field; here a missing kind is
  // accepted as edOutros.
  t.EspecieDocumento = Trim(l.Texto(i, 174, 175)).isEmpty()
                           ? edOutros
                           : especieRetorno341(l.Numero(i, 174, 175, QString::fromUtf8("Espécie do título")));
  t.DataCredito = l.Data(i, 296, 301, QString::fromUtf8("Data do crédito"));
  t.Sacado.TipoInscricao = tiOutro;
}

// Bank 104 reads its code in 80-82 and the credit date two positions before 341's; it does
// not read the beneficiary code, the kind of document nor the payer's kind.
void detalhe104(const Leitor& l, int i, TgbTitulo& t) {
  TgbContaBancaria& cb = t.Cedente.ContaBancaria;
  // Ten positions here against eight for 341. The check digit that the remittance puts in 73 is
  // not read.
  t.NossoNumero = l.Texto(i, 63, 72);
  cb.CodigoAgencia = l.Texto(i, 18, 21);
  cb.NumeroConta = l.Texto(i, 22, 32);
  cb.DigitoConta = l.Texto(i, 33, 33);
  // The same three positions are used twice: as a number to choose the occurrence, and as text
  // kept in the slip. "021" gives toRetornoLiquidado and leaves "021" in MotivoRejeicaoComando.
  t.TipoOcorrencia = retorno104(l.Numero(i, 80, 82, QString::fromUtf8("Código de ocorrência")));
  t.MotivoRejeicaoComando = l.Texto(i, 80, 82);
  t.Carteira = l.Texto(i, 107, 108);
  t.DataCredito = l.Data(i, 294, 299, QString::fromUtf8("Data do crédito"));
}

}  // namespace

// Code and name are captured by value because the operation is called after this function has
// returned.
TOpArquivo Remessa400(const QString& codigo, const QString& nome) {
  return [codigo, nome](TgbCobranca& c, TStringList& remessa) { return gerarRemessa400(c, remessa, codigo, nome); };
}

TOpArquivo Retorno400(const QString& codigo, const QString& nome) {
  return [codigo, nome](TgbCobranca& c, TStringList& retorno) {
    // Called without a length, so it neither compares the first line with 400 nor takes a CNAB400
    // layout; the length is enforced later by confereCabecalho.
    IniciaRetorno(c, retorno);
    return lerRetorno400(c, retorno, codigo, nome, QString::fromUtf8(" não é um arquivo de retorno de cobrança"), 109,
                         113, detalhe341);
  };
}

// ---------------------------------------------------------------- bank 104

bool GerarRemessaCNAB400(TgbCobranca& cobranca, TStringList& remessa) {
  // Cleared first for the same reason as in gerarRemessa400.
  remessa.Clear();
  const TgbTitulo& primeiro = PrimeiroTitulo(cobranca);
  const TgbContaBancaria& conta = primeiro.Cedente.ContaBancaria;
  // Unlike the shared layout, this header carries the file number, in 390 to 394, the same place
  // from which the return reads it.
  remessa.Add(cabecalhoRemessa(conta)
                  .Campo(31, 41, Z(conta.NumeroConta, 11))
                  .Campo(42, 42, E(conta.DigitoConta, 1))
                  .Brancos(43, 46)
                  .Campo(47, 76, E(primeiro.Cedente.Nome, 30))
                  .Campo(77, 79, Z(conta.Banco.Codigo(), 3))
                  .Campo(80, 94, E(QStringLiteral("C ECON FEDERAL"), 15))
                  .Campo(95, 100, DDMMAA(cobranca.DataArquivo))
                  .Brancos(101, 389)
                  .Campo(390, 394, Z(QString::number(cobranca.NumeroArquivo), 5))
                  .Campo(395, 400, QStringLiteral("000001"))
                  .Linha());
  for (int i = 0; i < cobranca.Titulos.Count(); ++i) {
    TgbTitulo& t = *cobranca.Titulos[i];
    exigeBancoGbCNAB400(t, k104, kNome104);
    const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
    // Differs from the 341 detail in more than positions: the movement is "01" whatever
    // TipoOcorrencia holds, 111 to 120 repeats SeuNumero instead of NumeroDocumento, and 161 to
    // 218 is zeros, so interest, discount, IOF and abatement are not sent.
    remessa.Add(Registro(kTamGbCNAB400)
                    .Campo(1, 1, QStringLiteral("1"))
                    .Campo(2, 3, TipoInscricao400(t.Cedente.TipoInscricao))
                    .Campo(4, 17, Z(t.Cedente.NumeroCPFCGC, 14))
                    .Campo(18, 21, Z(cb.CodigoAgencia, 4))
                    .Campo(22, 32, Z(cb.NumeroConta, 11))
                    .Campo(33, 33, E(cb.DigitoConta, 1))
                    .Brancos(34, 35)
                    .Campo(36, 37, QStringLiteral("00"))
                    .Campo(38, 62, E(t.SeuNumero, 25))
                    .Campo(63, 72, Z(t.NossoNumero, 10))
                    .Campo(73, 73, Z(t.CalcularDigitoNossoNumero(), 1))
                    .Brancos(74, 76)
                    .Campo(77, 106, E(t.Instrucoes.Text(), 30))
                    .Campo(107, 108, Z(t.Carteira, 2))
                    .Campo(109, 110, QStringLiteral("01"))
                    .Campo(111, 120, E(t.SeuNumero, 10))
                    .Campo(121, 126, DDMMAA(t.DataVencimento))
                    .Campo(127, 139, Valor(t.ValorDocumento, 13))
                    .Campo(140, 142, Z(cb.Banco.Codigo(), 3))
                    .Zeros(143, 147)
                    .Campo(148, 149, QStringLiteral("09"))
                    .Campo(150, 150, QStringLiteral("N"))
                    .Campo(151, 156, DDMMAA(t.DataDocumento))
                    .Brancos(157, 160)
                    .Zeros(161, 218)
                    .Sacado400(t, 40)
                    .Zeros(352, 367)
                    .Brancos(368, 389)
                    .Campo(390, 393, QStringLiteral("0000"))
                    .Campo(394, 394, QStringLiteral("1"))
                    .Campo(395, 400, sequencia(i))
                    .Linha());
  }
  remessa.Add(trailer(cobranca.Titulos.Count()));
  return true;
}

bool LerRetornoCNAB400(TgbCobranca& cobranca, const TStringList& retorno) {
  // Must run before the reader: it clears the collection's slips, refuses a first line that is not
  // 400 long and records laCNAB400 as the layout.
  IniciaRetorno(cobranca, retorno, kTamGbCNAB400, laCNAB400);
  return lerRetorno400(cobranca, retorno, k104, kNome104,
                       QString::fromUtf8(" não é um arquivo de retorno de cobrança com layout CNAB400"), 390, 394,
                       detalhe104);
}

}  // namespace gbCNAB
