/*
 * Models a bank slip and turns it into its bar code, typed line and bar image. A TgbTitulo
 * collects the data; CodigoBarra asks the bank's class for the free field, adds bank, due factor
 * and value, and inserts the check digit. The resulting TgbCobCodBar derives the typed line and
 * the image from that one string. The shared routines at the end format text and compute check
 * digits, throwing EConvertError for input that is not all digits. TgbTituloList owns the slips
 * put into it.
 */
#include "module/bank_slips/gbCobranca.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbValorCodigoBarras.h"
#include "platform/rtl/MaskUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

const QString kSemBoletos = QString::fromUtf8("Os boletos para o banco %1 não estão disponíveis");

// Accepts ASCII digits only, unlike QChar::isDigit, which also takes digits of other scripts that
// digit() would turn into wrong numbers.
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
int digit(QChar c) { return c.unicode() - u'0'; }


// The bank of a slip as the dispatch looks it up, and as its messages name it: 229 issues
// its slips as 237.
struct BancoTitulo {
  QString codigo, nomeado;
};
BancoTitulo bancoDoTitulo(const TgbTitulo& t) {
  const QString codigo = CodigoBancoDespacho(t.Cedente.ContaBancaria.Banco.Codigo());
  return {codigo, codigo == QLatin1String("229") ? QStringLiteral("237") : codigo};
}

}  // namespace

// ---------------------------------------------------------------- people and accounts

void TgbBanco::SetCodigo(const QString& Value) {
  // Keeps the last three characters, padded with zeros: "1" becomes "001". Empty text and "0" both
  // become "000", which is stored as no bank at all.
  QString c = Formatar(Value, 3, false, u'0');
  if (c == QLatin1String("000")) c.clear();
  codigo_ = c;
}

// No code gives no digit; a code containing a letter throws EConvertError.
QString TgbBanco::Digito() const {
  return codigo_.isEmpty() ? QString() : Modulo11(ExigeDigitos(codigo_), 9, false);
}

QString TgbBanco::Nome() const {
  const QString codigo = CodigoBancoDespacho(codigo_);
  return ChamaBanco<TOpNomeBanco>(codigo, codigo, QStringLiteral("GetNomeBanco"),
                                  QString::fromUtf8("O banco %1 não está disponível"),
                                  QString::fromUtf8("O nome do banco %1 não está disponível"));
}

void TgbEndereco::Assign(const TgbEndereco& s) {
  Rua = s.Rua;
  Numero = s.Numero;
  Complemento = s.Complemento;
  Bairro = s.Bairro;
  Cidade = s.Cidade;
  EMail = s.EMail;
  Estado = s.Estado;
  CEP = s.CEP;
}

void TgbContaBancaria::Assign(const TgbContaBancaria& s) {
  Banco.Assign(s.Banco);
  CodigoAgencia = s.CodigoAgencia;
  DigitoAgencia = s.DigitoAgencia;
  PostoAgencia = s.PostoAgencia;
  NumeroConta = s.NumeroConta;
  DigitoConta = s.DigitoConta;
  NomeCliente = s.NomeCliente;
  TipoConta = s.TipoConta;
  UsoBanco = s.UsoBanco;
  TipoContrato = s.TipoContrato;
  NumeroContrato = s.NumeroContrato;
  DigitoContrato = s.DigitoContrato;
}

void TgbPessoa::Assign(const TgbPessoa& s) {
  TipoInscricao = s.TipoInscricao;
  NumeroCPFCGC = s.NumeroCPFCGC;
  Nome = s.Nome;
  EnderecoCedente = s.EnderecoCedente;
  RazaoSocial = s.RazaoSocial;
  Endereco.Assign(s.Endereco);
  ContaBancaria.Assign(s.ContaBancaria);
}

void TgbCedente::Assign(const TgbCedente& s) {
  TgbPessoa::Assign(s);
  CodigoConvenio = s.CodigoConvenio;
  CodigoCedente = s.CodigoCedente;
  DigitoCodigoCedente = s.DigitoCodigoCedente;
  LinhaDigitavelRecibPagador = s.LinhaDigitavelRecibPagador;
  Cedente7posicoes = s.Cedente7posicoes;
}

// ---------------------------------------------------------------- the slip

TgbTitulo::TgbTitulo(TComponent* AOwner)
    : TComponent(AOwner),
      LocalPagamento(QString::fromUtf8("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO")) {}

TgbTitulo::~TgbTitulo() = default;

// Copies field by field, so a new field reaches copied slips, such as those made by
// TgbTituloList::Add, only once it is listed here. ChaveASBACE is not copied; CodigoBarra sets it.
void TgbTitulo::Assign(const TgbTitulo& s) {
  OcorrenciaOriginal = s.OcorrenciaOriginal;
  TipoOcorrencia = s.TipoOcorrencia;
  MotivoRejeicaoComando = s.MotivoRejeicaoComando;
  Cedente.Assign(s.Cedente);
  Sacado.Assign(s.Sacado);
  SacadoAvalista.Assign(s.SacadoAvalista);
  LocalPagamento = s.LocalPagamento;
  SeuNumero = s.SeuNumero;
  NossoNumero = s.NossoNumero;
  NumeroDocumento = s.NumeroDocumento;
  Carteira = s.Carteira;
  AceiteDocumento = s.AceiteDocumento;
  ImprimeComprovanteEntrega = s.ImprimeComprovanteEntrega;
  ImprimeFichaRegistro = s.ImprimeFichaRegistro;
  EspecieDocumento = s.EspecieDocumento;
  DataProcessamento = s.DataProcessamento;
  DataDocumento = s.DataDocumento;
  DataVencimento = s.DataVencimento;
  DataOcorrencia = s.DataOcorrencia;
  DataCredito = s.DataCredito;
  DataAbatimento = s.DataAbatimento;
  DataDesconto = s.DataDesconto;
  DataMoraJuros = s.DataMoraJuros;
  DataProtesto = s.DataProtesto;
  DataBaixa = s.DataBaixa;
  ValorDocumento = s.ValorDocumento;
  DescontoAbatimento = s.DescontoAbatimento;
  ValorCobrado = s.ValorCobrado;
  ValorDespesaCobranca = s.ValorDespesaCobranca;
  ValorAbatimento = s.ValorAbatimento;
  ValorDesconto = s.ValorDesconto;
  ValorMoraJuros = s.ValorMoraJuros;
  ValorIOF = s.ValorIOF;
  ValorOutrasDespesas = s.ValorOutrasDespesas;
  ValorOutrosCreditos = s.ValorOutrosCreditos;
  Instrucoes = s.Instrucoes;
  EmissaoBoleto = s.EmissaoBoleto;
  Parcela = s.Parcela;
  TipoIdentificadorBoleto = s.TipoIdentificadorBoleto;
  CobrancaRegistrada = s.CobrancaRegistrada;
  GeraObsevacaoPadraoVariaveis = s.GeraObsevacaoPadraoVariaveis;
}

QString TgbTitulo::CalcularDigitoNossoNumero() {
  const BancoTitulo b = bancoDoTitulo(*this);
  return ChamaBanco<TOpTitulo>(
      b.codigo, b.nomeado, QStringLiteral("CalcularDigitoNossoNumero"), kSemBoletos,
      QString::fromUtf8("O cálculo do dígito do nosso número para o banco %1 não está disponível"),
      *this);
}

void ValidaValorCodigoBarras(double Valor, const QString& Titulo) {
  // Compares whole cents, so binary rounding in the double cannot push a value at the limit over
  // it.
  if (std::llround(Valor * 100) <= std::llround(kValorMaximoCodigoBarras * 100)) return;
  throw Exception(QStringLiteral("O valor do título ") + Titulo + QStringLiteral(" (R$ ") +
                  FormatFloat(QStringLiteral(",0.00"), Valor) +
                  QStringLiteral(") ultrapassa o limite do código de barras do boleto (R$ 99.999.999,99)."));
}

// Builds the code anew from the current fields on each call and also updates ChaveASBACE. It
// throws when the value is too large, the bank lacks the operation or a part contains something
// other than digits.
std::unique_ptr<TgbCobCodBar> TgbTitulo::CodigoBarra() {
  ValidaValorCodigoBarras(ValorDocumento, NumeroDocumento);
  const BancoTitulo b = bancoDoTitulo(*this);
  const QString livre = ChamaBanco<TOpTitulo>(
      b.codigo, b.nomeado, QStringLiteral("GetCampoLivreCodigoBarra"), kSemBoletos,
      QString::fromUtf8("A geração de código de barras para títulos do banco %1 não está disponível"),
      *this);
  if (b.codigo == QLatin1String("021"))
    ChaveASBACE = livre;
  else
    ChaveASBACE.clear();

  const QString fator = Formatar(CalcularFatorVencimento(DataVencimento), 4, false, u'0');
  // Value in cents over ten digits: 1234.56 gives "0000123456". Padding does not shorten a longer
  // number, which is why the limit is checked first.
  const QString valor = QString::number(std::llround(ValorDocumento * 100)).rightJustified(10, u'0');
  // Three digits of bank, the 9, four of due factor, ten of value, then the free field. The bank
  // is the named one, so a slip of 229 carries 237 although class 229 supplied the free field.
  const QString corpo = b.nomeado + u'9' + fator + valor + livre;
  QString dv;
  try {
    dv = DigitoGeralCodigoBarras(ExigeDigitos(corpo));
  } catch (const EConvertError& e) {
    gbBancos_p::ErroConversao(b.nomeado, e.Message());
  }
  auto cb = std::make_unique<TgbCobCodBar>();
  // The check digit is computed over the text without it and then becomes the fifth character.
  cb->Codigo = corpo.left(4) + dv + corpo.mid(4);
  return cb;
}

// ---------------------------------------------------------------- bar code

QString TgbCobCodBar::LinhaDigitavel() const {
  // The field digits skip what is no digit: a damaged code still gives a line.
  const auto campo = [](const QString& s, int antes) {
    // The check digit is appended before the dot is placed, so nine digits give 5 + 5 characters
    // and ten digits give 5 + 6.
    const QString c = s + QString::number(DigitoModulo(s, 10));
    return c.left(antes) + u'.' + c.mid(antes);
  };
  const QString& c = Codigo;
  // The free field starts at offset 19: its first five digits join bank and 9 in the first group,
  // the next two tens form the second and third. The general check digit follows alone, then
  // factor and value as the last 14 digits.
  return campo(c.mid(0, 4) + c.mid(19, 5), 5) + u' ' + campo(c.mid(24, 10), 5) + u' ' +
         campo(c.mid(34, 10), 5) + u' ' + c.mid(4, 1) + u' ' + c.mid(5, 14);
}

// Returns the bar pattern, 0 for a narrow and 1 for a wide element, bars and spaces alternating. A
// character that is no digit gives the text "Erro", which Imagem tests for.
QString Codificar2de5(const QString& Codigo) {
  static const char* const kPadroes[10] = {"00110", "10001", "01001", "11000", "00101",
                                           "10100", "01100", "00011", "10010", "01010"};
  QString elementos;
  for (QChar c : Codigo) {
    if (!isDigit(c)) return QStringLiteral("Erro");
    elementos += QLatin1String(kPadroes[digit(c)]);
  }
  // Digits are coded in pairs, so an odd count gets a leading zero; without it the loop below
  // would read past the end.
  if (Codigo.size() % 2 != 0) elementos.prepend(QLatin1String(kPadroes[0]));
  QString r = QStringLiteral("0000");
  // Each pass weaves two digits together: "01" has the patterns 00110 and 10001 and gives
  // 0100101001.
  for (qsizetype i = 0; i < elementos.size(); i += 10)
    for (int k = 0; k < 5; ++k) {
      r += elementos[i + k];      // bar of the first digit
      r += elementos[i + 5 + k];  // space of the second
    }
  return r + QStringLiteral("100");
}

QImage TgbCobCodBar::Imagem() const {
  const QString e = Codificar2de5(Codigo);
  constexpr int kAltura = 50;
  if (e == QLatin1String("Erro")) {
    QImage img(40, kAltura, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (QGuiApplication::instance()) {  // text needs the font system
      QPainter p(&img);
      p.setPen(Qt::black);
      const QFontMetrics fm(p.font());
      p.drawText(0, fm.ascent(), e);
    }
    return img;
  }
  int largura = 0;
  // Wide elements take 3 pixels and narrow ones 1, so a digit takes 9. A 44-digit code is 396
  // wide, plus 4 for the start and 5 for the stop: 405.
  for (QChar c : e) largura += c == u'1' ? 3 : 1;
  QImage img(largura, kAltura, QImage::Format_RGB32);
  img.fill(Qt::white);
  int x = 0;
  for (qsizetype i = 0; i < e.size(); ++i) {
    const int w = e[i] == u'1' ? 3 : 1;
    // Even positions are bars and odd ones stay white. The start has four elements and each pair
    // ten, so this parity holds up to the stop.
    if (i % 2 == 0)
      for (int k = 0; k < w; ++k)
        for (int y = 0; y < kAltura; ++y) img.setPixel(x + k, y, qRgb(0, 0, 0));
    x += w;
  }
  return img;
}

// ---------------------------------------------------------------- lists of slips

namespace {
[[noreturn]] void foraDosLimites(int index) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
}  // namespace

// Stores a copy: the caller keeps its own slip, and later changes to it do not reach the list.
int TgbTituloList::Add(const TgbTitulo& ATitulo) {
  auto t = std::make_unique<TgbTitulo>();
  t->Assign(ATitulo);
  itens_.push_back(std::move(t));
  return Count() - 1;
}

// Takes ownership of the pointer; an index equal to Count() appends. When the index is out of
// range it throws before taking over, and the slip remains the caller's.
void TgbTituloList::Insert(int Index, TgbTitulo* ATitulo) {
  if (Index < 0 || Index > Count()) foraDosLimites(Index);
  itens_.insert(itens_.begin() + Index, std::unique_ptr<TgbTitulo>(ATitulo));
}

void TgbTituloList::SetItem(int Index, TgbTitulo* ATitulo) {
  if (Index < 0 || Index >= Count()) foraDosLimites(Index);
  // The replaced slip is deleted. Setting the pointer already held must do nothing, because reset
  // would delete the very object being kept.
  if (itens_[size_t(Index)].get() != ATitulo) itens_[size_t(Index)].reset(ATitulo);
}

TgbTitulo* TgbTituloList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) foraDosLimites(Index);
  return itens_[size_t(Index)].get();
}

// Looks for the same object, not for equal contents, so the original of a slip copied in by Add is
// not found.
int TgbTituloList::IndexOf(const TgbTitulo* ATitulo) const {
  for (int i = 0; i < Count(); ++i)
    if (itens_[size_t(i)].get() == ATitulo) return i;
  return -1;
}

// Deletes the slip as well, so the pointer passed in is dangling afterwards. Returns its former
// index, or -1 when it was not in the list.
int TgbTituloList::Remove(TgbTitulo* ATitulo) {
  const int i = IndexOf(ATitulo);
  if (i >= 0) itens_.erase(itens_.begin() + i);
  return i;
}

// ---------------------------------------------------------------- shared routines

const QString& ExigeDigitos(const QString& Valor) {
  for (QChar c : Valor)
    if (!isDigit(c))
      throw EConvertError(
          QString::fromUtf8("\"%1\" não é um número para o cálculo do dígito verificador.").arg(Valor));
  return Valor;
}

QString CalcularFatorVencimento(TDateTime DataVencimento) {
  const int dia = static_cast<int>(std::floor(DataVencimento.value));
  const int base2025 = static_cast<int>(EncodeDate(2025, 2, 22).value);
  // The factor counts days from 7 October 1997 and reached 9999 on 21 February 2025; from the next
  // day it starts again at 1000, which keeps it within four digits.
  if (dia >= base2025) return QString::number(1000 + dia - base2025);
  return QString::number(dia - static_cast<int>(EncodeDate(1997, 10, 7).value));
}

QString Modulo10(const QString& Valor) { return QString::number(DigitoModulo(ExigeDigitos(Valor), 10)); }

QString Modulo11Simples(const QString& Valor) { return Modulo11(ExigeDigitos(Valor), 9, false); }

// With Resto the value from Modulo11 is returned as it is. Otherwise 0 becomes 1, 1 becomes 0 and
// the rest is taken from 11, so 4 gives 7 and 10 gives 1.
QString Modulo11Variante(const QString& Valor, int Base, bool Resto) {
  const QString r = Modulo11(ExigeDigitos(Valor), Base, true);
  if (Resto) return r;
  const int n = r.toInt();
  return QString::number(n == 0 ? 1 : n == 1 ? 0 : 11 - n);
}

// Weights are applied from the left and the first is 0, so the first digit has no effect. "1234"
// gives 0 + 2 + 27 + 28 = 57, and the result is the last digit, "7".
QString Modulo10Pesos1973(const QString& Valor) {
  static const QString kPesos = QStringLiteral("019731973197319731973");
  ExigeDigitos(Valor);
  if (Valor.size() > kPesos.size())
    throw EConvertError(
        QString::fromUtf8("\"%1\" tem mais de 21 dígitos para o cálculo do dígito verificador.").arg(Valor));
  int soma = 0;
  for (qsizetype i = 0; i < Valor.size(); ++i) soma += digit(Valor[i]) * digit(kPesos[i]);
  return QString::number(soma % 10);
}

// Brings text to a fixed width in upper case without accents. Filling on the right keeps the start
// of a long text, filling on the left keeps its end: "12345" at width 3 gives "345". A filler that
// is no ASCII letter or digit becomes a space.
QString Formatar(const QString& Texto, int Tamanho, bool PreencherDireita, QChar Preenchimento) {
  const auto asciiAlnum = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
  };
  Preenchimento = asciiAlnum(Preenchimento) ? Preenchimento.toUpper() : QChar(u' ');
  static const QString kSinais = QStringLiteral("`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>");
  static const QString kAcentos = QString::fromUtf8("ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜ");
  static const QString kLetras = QStringLiteral("AAAAACEEEEIIIINOOOOOUUUU");

  QString t = Trim(Texto.toUpper());
  for (QChar& c : t) {
    if (c == u' ' || asciiAlnum(c) || kSinais.contains(c)) continue;
    // The two tables run in parallel, index by index, and hold capitals only, which suffices
    // because the text was raised to upper case before. A character in none of the sets becomes a
    // space, so the length is unchanged.
    const qsizetype a = kAcentos.indexOf(c);
    c = a >= 0 ? kLetras[a] : QChar(u' ');
  }
  if (Tamanho <= 0) return QString();
  if (PreencherDireita) return t.left(Tamanho).leftJustified(Tamanho, Preenchimento);
  return t.right(Tamanho).rightJustified(Tamanho, Preenchimento);
}

QString FormatarComMascara(const QString& Mascara, const QString& Texto) {
  return FormatMaskText(Mascara, Texto);
}

// Skips everything before the first minus sign or digit from 1 to 9, not just zeros: "00120" gives
// "120". Text without such a character, like "000", gives an empty string.
QString TirarZerosEsquerda(const QString& Texto) {
  for (qsizetype i = 0; i < Texto.size(); ++i) {
    const QChar c = Texto[i];
    if (c == u'-' || (c.unicode() >= u'1' && c.unicode() <= u'9')) return Texto.mid(i);
  }
  return QString();
}
