// Bank 104's 240-position files: a file header, one lot with its header, two records per slip
// (P and Q out, T and U back), the lot trailer and the file trailer; and the choice between
// its two layouts.
#include "module/bank_slips/banks/gbBanco_p.h"
#include "module/bank_slips/banks/gbCNAB_p.h"
#include "platform/rtl/SysUtils.h"

using namespace gbBanco;

namespace gbCNAB {

namespace {

constexpr int kTam = 240;

// The code is compared after zero-filling to three positions. The remittance applies this to the
// first slip before writing a header and again to each slip in segmentos, so slips of another bank
// cannot be mixed in.
void exigeBanco(const TgbTitulo& t) {
  if (BancoDoTitulo(t) != k104)
    throw Exception(QString::fromUtf8("O título (Nosso Número: %1) não pertence ao banco %2 (%3)")
                        .arg(t.NossoNumero, k104, kNome104));
}

QString inscricaoCabecalho(TTipoInscricao t) {
  return t == tiPessoaFisica ? QStringLiteral("1") : t == tiPessoaJuridica ? QStringLiteral("2") : QStringLiteral("3");
}
// Differs from inscricaoCabecalho in the last case alone: the payer's record writes "9" for other
// kinds of registration where the headers write "3". The two must not be merged.
QString inscricaoSacado(TTipoInscricao t) {
  return t == tiPessoaFisica ? QStringLiteral("1") : t == tiPessoaJuridica ? QStringLiteral("2") : QStringLiteral("9");
}
TTipoInscricao inscricaoLida(const QString& s) {
  return s == QLatin1String("1") ? tiPessoaFisica : s == QLatin1String("2") ? tiPessoaJuridica : tiOutro;
}

// Modulo11 of agency(5) + account(12) with weight 9.
QString digitoAgenciaConta(const TgbContaBancaria& cb) {
  // M11 accepts digits only, so an agency or account number containing a letter or a hyphen stops
  // the remittance here.
  return M11(Z(cb.CodigoAgencia, 5) + Z(cb.NumeroConta, 12), 9);
}

// Agency(5), its digit, account(12), its digit and the agency-and-account digit, from `de`.
Registro& contaCedente(Registro& r, int de, const TgbContaBancaria& cb) {
  // Fills 20 positions and needs the record complete up to de - 1. From 18 it ends at 37, from 53
  // at 72 and from 54 at 73; the caller's next field must start right after that.
  return r.Campo(de, de + 4, Z(cb.CodigoAgencia, 5))
      .Campo(de + 5, de + 5, Z(cb.DigitoAgencia, 1))
      .Campo(de + 6, de + 17, Z(cb.NumeroConta, 12))
      .Campo(de + 18, de + 18, Z(cb.DigitoConta, 1))
      .Campo(de + 19, de + 19, digitoAgenciaConta(cb));
}

// Gives the movement code that both the P and the Q record of a slip carry. Waiving interest and
// changing the payer's name or address share code "31".
QString movimentoGbCNAB240(const TgbTitulo& t) {
  switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return QStringLiteral("01");
    case toRemessaBaixar: return QStringLiteral("02");
    case toRemessaConcederAbatimento: return QStringLiteral("04");
    case toRemessaCancelarAbatimento: return QStringLiteral("05");
    case toRemessaAlterarVencimento: return QStringLiteral("06");
    case toRemessaConcederDesconto: return QStringLiteral("07");
    case toRemessaCancelarDesconto: return QStringLiteral("08");
    case toRemessaProtestar: return QStringLiteral("09");
    case toRemessaCancelarInstrucaoProtesto: return QStringLiteral("10");
    case toRemessaDispensarJuros: case toRemessaAlterarNomeEnderecoSacado: return QStringLiteral("31");
    default:
      // The exception ends this path, which is why no value is returned after the switch.
      // Occurrences without a code stop the whole remittance.
      OcorrenciaInvalida(t);
  }
}

// Gives the two characters of positions 61 and 62 together. There is no default case: a value
// outside the four listed falls through to the exception below.
QString emissao(const TgbTitulo& t) {
  switch (t.EmissaoBoleto) {
    case ebBancoEmite: return QStringLiteral("11");
    case ebClienteEmite: return QStringLiteral("22");
    case ebBancoReemite: return QStringLiteral("41");
    case ebBancoNaoReemite: return QStringLiteral("52");
  }
  throw Exception(
      QString::fromUtf8("Identificação inválida de emissão de boleto em remessa - Nosso número: %1 / Seu número: %2")
          .arg(t.NossoNumero, t.SeuNumero));
}

QString especie(TEspecieDocumento e) {
  switch (e) {
    case edCheque: return QStringLiteral("01");
    case edDuplicataMercantil: return QStringLiteral("02");
    case edDuplicataMercantialIndicacao: return QStringLiteral("03");
    case edDuplicataServico: return QStringLiteral("04");
    case edDuplicataServicoIndicacao: return QStringLiteral("05");
    case edDuplicataRural: return QStringLiteral("06");
    case edLetraCambio: return QStringLiteral("07");
    case edNotaCreditoComercial: return QStringLiteral("08");
    case edNotaCreditoExportacao: return QStringLiteral("09");
    case edNotaCreditoIndustrial: return QStringLiteral("10");
    case edNotaCreditoRural: return QStringLiteral("11");
    case edNotaPromissoria: return QStringLiteral("12");
    case edNotaPromissoriaRural: return QStringLiteral("13");
    case edTriplicataMercantil: return QStringLiteral("14");
    case edTriplicataServico: return QStringLiteral("15");
    case edNotaSeguro: return QStringLiteral("16");
    case edRecibo: return QStringLiteral("17");
    case edFatura: return QStringLiteral("18");
    case edNotaDebito: return QStringLiteral("19");
    case edApoliceSeguro: return QStringLiteral("20");
    case edMensalidadeEscolar: return QStringLiteral("21");
    case edParcelaConsorcio: return QStringLiteral("22");
    // Unlike an unknown occurrence, an unlisted kind of document is not refused but goes out as
    // "99".
    default: return QStringLiteral("99");
  }
}

// Maps the movement code of a T record. Codes 3 and 30 both mean a refused registration, and 6 and
// 17 both a settlement. An unlisted code becomes toRetornoOutrasOcorrencias, so a new one from the
// bank does not stop the reading.
TTipoOcorrencia ocorrenciaGbCNAB240(qint64 c) {
  switch (c) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: case 30: return toRetornoRegistroRecusado;
    case 6: case 17: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 12: return toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13: return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14: return toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoRetiradoDeCartorio;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoComandoRecusado;
    case 27: return toRetornoRecebimentoInstrucaoAlterarDados;
    case 28: return toRetornoDebitoTarifas;
    case 36: return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 37: return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 43: return toRetornoProtestoOuSustacaoEstornado;
    case 44: return toRetornoBaixaOuLiquidacaoEstornada;
    case 45: return toRetornoDadosAlterados;
    default: return toRetornoOutrasOcorrencias;
  }
}

// Whole days from the due date to d, when d is after it.
int diasApos(TDateTime venc, TDateTime d) {
  // The time of day is dropped from both dates before subtracting. From the 10th at 18:00 to the
  // 12th at 09:00 this gives 2, whereas truncating the difference itself would give 1.
  return static_cast<int>(Trunc(d) - Trunc(venc));
}

// A date of zero stands for one not filled in; formatting it would print a real calendar date
// instead of zeros.
QString dataOuZeros(TDateTime d) { return d == 0 ? QStringLiteral("00000000") : DDMMAAAA(d); }

// Appends the P and Q records of one slip, where i is its index from 0. The record numbers follow
// from it as 2 * i + 1 and 2 * i + 2: the first slip gets 00001 and 00002, the fourth 00007 and
// 00008.
void segmentos(TStringList& remessa, const TgbTitulo& t, int i) {
  exigeBanco(t);
  // The movement and issue codes are worked out before anything is added, so a slip refused for
  // either leaves no P record without its Q.
  const QString mov = movimentoGbCNAB240(t);
  const QString emis = emissao(t);
  const TgbContaBancaria& cb = t.Cedente.ContaBancaria;
  // Each flag governs a code, a date and an amount that must agree. Interest of 1.50 without a
  // date gives "1", eight zeros and 000000000000150; without interest the code is "4" and both
  // other fields are zeros.
  const bool juros = t.ValorMoraJuros > 0, desconto = t.ValorDesconto > 0;
  // An unset date is zero and so not later than the due date, which yields the codes for no
  // protest and no write-off with zero days.
  const bool protesto = t.DataProtesto > t.DataVencimento, baixa = t.DataBaixa > t.DataVencimento;
  // The record needs a name because contaCedente takes it by non-const reference, which a
  // temporary cannot bind to. The Q record has no account block and can be built in one chain.
  Registro p(kTam);
  p.Campo(1, 3, k104)
      .Campo(4, 7, QStringLiteral("0001"))
      .Campo(8, 8, QStringLiteral("3"))
      .Campo(9, 13, Z(QString::number(2 * i + 1), 5))
      .Campo(14, 14, QStringLiteral("P"))
      .Brancos(15, 15)
      .Campo(16, 17, mov);
  // contaCedente fills 18 to 37, so the chain resumes at 38. SeuNumero goes out twice with
  // different cuts: its last 11 characters, zero-filled, at 63 and its first 25, blank-filled, at
  // 196. A protest 5 days after the due date writes "1" and "05", and a write-off after 60 days
  // "1" and "060".
  remessa.Add(contaCedente(p, 18, cb)
                  .Brancos(38, 46)
                  .Campo(47, 57, Z(t.NossoNumero, 11))
                  .Campo(58, 60, QStringLiteral("111"))
                  .Campo(61, 62, emis)
                  .Campo(63, 73, Z(t.SeuNumero, 11))
                  .Brancos(74, 77)
                  .Campo(78, 85, DDMMAAAA(t.DataVencimento))
                  .Campo(86, 100, Valor(t.ValorDocumento, 15))
                  .Zeros(101, 105)
                  .Brancos(106, 106)
                  .Campo(107, 108, especie(t.EspecieDocumento))
                  .Campo(109, 109, t.AceiteDocumento == adSim ? QStringLiteral("A") : QStringLiteral("N"))
                  .Campo(110, 117, DDMMAAAA(t.DataDocumento))
                  .Campo(118, 118, juros ? QStringLiteral("1") : QStringLiteral("4"))
                  .Campo(119, 126, juros ? dataOuZeros(t.DataMoraJuros) : QStringLiteral("00000000"))
                  .Campo(127, 141, Valor(juros ? t.ValorMoraJuros : 0, 15))
                  .Campo(142, 142, desconto ? QStringLiteral("1") : QStringLiteral("0"))
                  .Campo(143, 150, desconto ? dataOuZeros(t.DataDesconto) : QStringLiteral("00000000"))
                  .Campo(151, 165, Valor(desconto ? t.ValorDesconto : 0, 15))
                  .Campo(166, 180, Valor(t.ValorIOF, 15))
                  .Campo(181, 195, Valor(t.ValorAbatimento, 15))
                  .Campo(196, 220, E(t.SeuNumero, 25))
                  .Campo(221, 221, protesto ? QStringLiteral("1") : QStringLiteral("3"))
                  .Campo(222, 223, protesto ? Z(QString::number(diasApos(t.DataVencimento, t.DataProtesto)), 2)
                                            : QStringLiteral("00"))
                  .Campo(224, 224, baixa ? QStringLiteral("1") : QStringLiteral("2"))
                  .Campo(225, 227, baixa ? Z(QString::number(diasApos(t.DataVencimento, t.DataBaixa)), 3)
                                         : QStringLiteral("000"))
                  .Campo(228, 229, QStringLiteral("09"))
                  .Brancos(230, 240)
                  .Linha());
  const TgbPessoa& s = t.Sacado;
  // The postal code is zero-filled on the right, so a five-digit 12345 becomes 12345000 and keeps
  // its leading digits in place.
  remessa.Add(Registro(kTam)
                  .Campo(1, 3, k104)
                  .Campo(4, 7, QStringLiteral("0001"))
                  .Campo(8, 8, QStringLiteral("3"))
                  .Campo(9, 13, Z(QString::number(2 * i + 2), 5))
                  .Campo(14, 14, QStringLiteral("Q"))
                  .Brancos(15, 15)
                  .Campo(16, 17, mov)
                  .Campo(18, 18, inscricaoSacado(s.TipoInscricao))
                  .Campo(19, 33, Z(s.NumeroCPFCGC, 15))
                  .Campo(34, 73, E(s.Nome, 40))
                  .Campo(74, 113, E(EnderecoSacado(t), 40))
                  .Campo(114, 128, E(s.Endereco.Bairro, 15))
                  .Campo(129, 136, EZ(s.Endereco.CEP, 8))
                  .Campo(137, 151, E(s.Endereco.Cidade, 15))
                  .Campo(152, 153, B(s.Endereco.Estado, 2))
                  .Campo(154, 154, QStringLiteral("0"))
                  .Zeros(155, 169)
                  .Brancos(170, 240)
                  .Linha());
}

}  // namespace

// The records are appended in file order, and both trailers take their totals from the length of
// remessa, so adding, removing or moving a record changes them. A slip refused midway throws with
// the earlier records still in remessa; the file is complete only when this returns true.
bool GerarRemessaCNAB240(TgbCobranca& cobranca, TStringList& remessa) {
  remessa.Clear();
  // The headers take the beneficiary and the account from the first slip alone. An empty list is
  // refused here, before a header is written.
  const TgbTitulo& primeiro = PrimeiroTitulo(cobranca);
  exigeBanco(primeiro);
  const TgbCedente& ced = primeiro.Cedente;
  const TgbContaBancaria& cb = ced.ContaBancaria;
  const QString numero = QString::number(cobranca.NumeroArquivo);
  Registro arquivo(kTam);
  // Position 143 tells the direction: "1" is written here, while LerRetornoCNAB240 insists on "2".
  // DataArquivo supplies both the date at 144 and the time at 152, and positions 192 to 211 stay
  // blank unless this is a test remittance.
  arquivo.Campo(1, 3, k104)
      .Campo(4, 7, QStringLiteral("0000"))
      .Campo(8, 8, QStringLiteral("0"))
      .Brancos(9, 17)
      .Campo(18, 18, inscricaoCabecalho(ced.TipoInscricao))
      .Campo(19, 32, Z(ced.NumeroCPFCGC, 14))
      .Campo(33, 48, Z(ced.CodigoCedente, 16))
      .Brancos(49, 52);
  remessa.Add(contaCedente(arquivo, 53, cb)
                  .Campo(73, 102, E(ced.Nome, 30))
                  .Campo(103, 132, E(QStringLiteral("CAIXA ECONOMICA FEDERAL"), 30))
                  .Brancos(133, 142)
                  .Campo(143, 143, QStringLiteral("1"))
                  .Campo(144, 151, DDMMAAAA(cobranca.DataArquivo))
                  .Campo(152, 157, HHMMSS(cobranca.DataArquivo))
                  .Campo(158, 163, Z(numero, 6))
                  .Campo(164, 166, QStringLiteral("030"))
                  .Zeros(167, 171)
                  .Brancos(172, 191)
                  .Campo(192, 211, E(cobranca.TipoMovimento == tmRemessaTeste ? QStringLiteral("REMESSA-TESTE")
                                                                             : QString(), 20))
                  .Brancos(212, 240)
                  .Linha());
  Registro lote(kTam);
  // The registration number takes 15 positions here against 14 in the file header. That moves the
  // following fields one place to the right, so the account block starts at 54 instead of 53.
  lote.Campo(1, 3, k104)
      .Campo(4, 7, QStringLiteral("0001"))
      .Campo(8, 8, QStringLiteral("1"))
      .Campo(9, 9, QStringLiteral("R"))
      .Campo(10, 11, QStringLiteral("01"))
      .Campo(12, 13, QStringLiteral("00"))
      .Campo(14, 16, QStringLiteral("020"))
      .Brancos(17, 17)
      .Campo(18, 18, inscricaoCabecalho(ced.TipoInscricao))
      .Campo(19, 33, Z(ced.NumeroCPFCGC, 15))
      .Campo(34, 49, Z(ced.CodigoCedente, 16))
      .Brancos(50, 53);
  remessa.Add(contaCedente(lote, 54, cb)
                  .Campo(74, 103, E(ced.Nome, 30))
                  .Brancos(104, 183)
                  .Campo(184, 191, Z(numero, 8))
                  .Campo(192, 199, DDMMAAAA(cobranca.DataArquivo))
                  .Brancos(200, 240)
                  .Linha());
  const int n = cobranca.Titulos.Count();
  for (int i = 0; i < n; ++i) segmentos(remessa, *cobranca.Titulos[i], i);
  // Count() is read before this record is added. For three slips it is 8: the file header, the lot
  // header and six slip records. The lot also has 8 records, since its own trailer takes the place
  // of the file header in the count.
  remessa.Add(Registro(kTam)
                  .Campo(1, 3, k104)
                  .Campo(4, 7, QStringLiteral("0001"))
                  .Campo(8, 8, QStringLiteral("5"))
                  .Brancos(9, 17)
                  .Campo(18, 23, Z(QString::number(remessa.Count()), 6))
                  .Zeros(24, 29)
                  .Zeros(30, 46)
                  .Brancos(47, 69)
                  .Zeros(70, 75)
                  .Zeros(76, 92)
                  .Brancos(93, 240)
                  .Linha());
  // Here the lot trailer is already in the list, and the 1 added stands for this record itself:
  // three slips give 9 + 1 = 10 records in the file.
  remessa.Add(Registro(kTam)
                  .Campo(1, 3, k104)
                  .Campo(4, 7, QStringLiteral("9999"))
                  .Campo(8, 8, QStringLiteral("9"))
                  .Brancos(9, 17)
                  .Campo(18, 23, QStringLiteral("000001"))
                  .Campo(24, 29, Z(QString::number(remessa.Count() + 1), 6))
                  .Brancos(30, 240)
                  .Linha());
  return true;
}

// Checks the file and lot headers, then reads T and U records in pairs, one slip per pair. The
// slips, date and number are held back until the whole file has been read, so a bad record
// delivers none of them.
bool LerRetornoCNAB240(TgbCobranca& cobranca, const TStringList& retorno) {
  IniciaRetorno(cobranca, retorno, kTam, laCNAB240);
  const Leitor l(cobranca, retorno);
  if (l.Texto(0, 143, 143) != QLatin1String("2"))
    throw Exception(cobranca.NomeArquivo + QString::fromUtf8(" não é um arquivo de retorno de cobrança com layout CNAB240"));
  if (l.Texto(0, 1, 3) != k104)
    throw Exception(QString::fromUtf8("Este não é um retorno de cobrança do banco %1 - %2").arg(k104, kNome104));
  if (l.Texto(0, 8, 8) != QLatin1String("0"))
    throw Exception(QString::fromUtf8(
        "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"));
  // The lot trailer and the file trailer are not read.
  l.ExigeTamanho(kTam, QStringLiteral("CNAB240"), [&l](int i) { return i < l.Count() - 2; });
  // The count is tested first because the second line may not exist. Positions 9 to 11 hold "T01"
  // in a return, where the remittance writes "R" and "01".
  if (l.Count() < 2 || l.Texto(1, 9, 11) != QLatin1String("T01"))
    throw Exception(QString::fromUtf8("Este não é um lote de retorno de cobrança"));
  const TDateTime data = l.Data(1, 192, 199, QStringLiteral("Data do arquivo"));
  // Blanks around the number are accepted, but a wholly blank field is refused.
  const int numero = int(l.Numero(1, 184, 191, QString::fromUtf8("Número do arquivo"), true));

  // One slip object serves the whole loop. The beneficiary data from the file header is set once
  // and goes into each copy; the fields of the pair are overwritten on each turn. A field filled
  // only under some condition would carry over the previous slip's value.
  TgbTitulo t;
  TgbCedente& c = t.Cedente;
  TgbContaBancaria& cb = c.ContaBancaria;
  c.TipoInscricao = inscricaoLida(l.Texto(0, 18, 18));
  // Codes and numbers keep their full width with leading zeros; only the names are trimmed.
  c.NumeroCPFCGC = l.Texto(0, 19, 32);
  c.CodigoCedente = l.Texto(0, 33, 48);
  c.Nome = Trim(l.Texto(0, 73, 102));
  cb.Banco.SetCodigo(k104);
  cb.CodigoAgencia = l.Texto(0, 53, 57);
  cb.DigitoAgencia = l.Texto(0, 58, 58);
  cb.NumeroConta = l.Texto(0, 59, 70);
  cb.DigitoConta = l.Texto(0, 71, 71);

  Lidos lidos;
  const int fim = l.Count() - 2;  // the lot trailer and the file trailer are not read
  int i = 2;
  while (i < fim) {
    const QString segmento = l.Texto(i, 14, 14);
    // This case is tested apart to give a more exact message than the general refusal that
    // follows.
    if (segmento == QLatin1String("U")) l.Recusa(i, QString::fromUtf8("segmento U sem o segmento T que o precede."));
    if (segmento != QLatin1String("T"))
      l.RecusaCampo(i, 14, 14, QStringLiteral("Segmento"), QString::fromUtf8("não é um segmento de retorno (T ou U)."));
    t.TipoOcorrencia = ocorrenciaGbCNAB240(l.Numero(i, 16, 17, QString::fromUtf8("Código de movimento")));
    t.NossoNumero = l.Texto(i, 47, 56);
    t.SeuNumero = l.Texto(i, 59, 69);
    t.DataVencimento = l.Data(i, 74, 81, QStringLiteral("Data de vencimento"));
    t.ValorDocumento = l.Valor(i, 82, 96, QStringLiteral("Valor do título"));
    t.Sacado.TipoInscricao = inscricaoLida(l.Texto(i, 133, 133));
    t.Sacado.NumeroCPFCGC = l.Texto(i, 134, 148);
    t.Sacado.Nome = Trim(l.Texto(i, 149, 188));
    t.ValorDespesaCobranca = l.Valor(i, 199, 213, QStringLiteral("Valor da tarifa"));
    t.MotivoRejeicaoComando = l.Texto(i, 214, 223);
    ++i;
    // The limit is tested first so that a trailer is not taken for the U record. The refusal names
    // i - 1, the T record left without its pair.
    if (i >= fim || l.Texto(i, 14, 14) != QLatin1String("U"))
      l.Recusa(i - 1, QString::fromUtf8("o segmento T não é seguido do seu segmento U."));
    t.ValorMoraJuros = l.Valor(i, 18, 32, QStringLiteral("Juros, multa e encargos"));
    t.ValorDesconto = l.Valor(i, 33, 47, QStringLiteral("Valor do desconto"));
    t.ValorAbatimento = l.Valor(i, 48, 62, QStringLiteral("Valor do abatimento"));
    t.ValorIOF = l.Valor(i, 63, 77, QStringLiteral("Valor do IOF"));
    // This amount and the next may come padded with blanks, which the other amounts of the record
    // may not.
    t.ValorOutrasDespesas = l.Valor(i, 108, 122, QStringLiteral("Outras despesas"), true);
    t.ValorOutrosCreditos = l.Valor(i, 123, 137, QString::fromUtf8("Outros créditos"), true);
    t.DataCredito = l.Data(i, 146, 153, QString::fromUtf8("Data do crédito"));
    ++i;
    // Adiciona stores a copy, which is what allows t to be filled again for the next pair.
    lidos.Adiciona(t);
  }
  lidos.Entrega(cobranca, data, numero);
  return true;
}

// The caller chooses the layout through LayoutArquivo. A value other than these two gives false
// and leaves remessa as it was, since it is the writers that clear it.
bool GerarRemessa104(TgbCobranca& cobranca, TStringList& remessa) {
  switch (cobranca.LayoutArquivo) {
    case laCNAB240: return GerarRemessaCNAB240(cobranca, remessa);
    case laCNAB400: return GerarRemessaCNAB400(cobranca, remessa);
    default: return false;
  }
}

bool LerRetorno104(TgbCobranca& cobranca, const TStringList& retorno) {
  // Must come first: it refuses an empty return, and the switch below reads the first line.
  // LerRetornoCNAB240 calls it again with its own size and layout, which merely empties the list
  // once more.
  IniciaRetorno(cobranca, retorno);
  // The layout is recognised by the length of the first line alone; the CNAB240 reader then checks
  // the length of the other lines that it uses.
  switch (retorno[0].size()) {
    case 240: return LerRetornoCNAB240(cobranca, retorno);
    case 400: return LerRetornoCNAB400(cobranca, retorno);
    default:
      cobranca.LayoutArquivo = laOutro;
      throw Exception(QString::fromUtf8("Tamanho de registro inválido: %1").arg(retorno[0].size()));
  }
}

}  // namespace gbCNAB
