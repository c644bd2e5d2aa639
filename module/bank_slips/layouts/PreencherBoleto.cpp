// Filling the slip forms from a title: the working values, the instruction list and the
// field rules of every panel. The four forms follow one road; where a form differs the
// branch names it.

#include <QBuffer>
#include <QImage>
#include <map>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/bank_slips/layouts/TBoleto_p.h"
#include "platform/report/Barcode.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"

namespace gbLayout {

namespace {

using M = TBoleto::Modelo;

// A zero date is formatted like any other here, so callers that treat zero as "no date" must test
// for it first, as ListaInstrucoes does.
QString dataPreencherBoleto(TDateTime d) { return FormatDateTime(QStringLiteral("dd/mm/yyyy"), d); }
QString dinheiroPreencherBoleto(double v) { return FormatFloat(QStringLiteral("R$ #,##0.00"), v); }
QString valor(double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }
// Zero and negative amounts give an empty string, so the box on the slip stays blank instead of
// showing 0,00.
QString seAcimaDeZero(double v) { return v > 0 ? valor(v) : QString(); }

QByteArray png(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

QStringList linhas(const TStringList& l) {
  QStringList r;
  for (int i = 0; i < l.Count(); ++i) r << l[i];
  return r;
}

// The working values of one fill.
struct Trabalho {
  // codigo is the dispatch code, not the raw bank code, and the bank comparisons in the panels
  // test it. corr, the correspondent bank, changes some codes, legends and beneficiary names.
  QString codigo, corr;
  // ag, nosso and cart get defaults that the bank class may replace. esp and uso start empty and
  // stay so when the bank has no formatter. cip is not handed to the formatter at all.
  QString ag, nosso, cart, esp, uso, cip;
  QStringList instrucoes;
};

// Blank and zero numbers raise Exception, text that is not a number raises EConvertError. "000"
// parses to 0 and is refused like a blank. As trabalho runs before the form is touched, a refusal
// leaves no half-filled slip.
void confereNossoNumero(const TgbTitulo& t) {
  const QString mensagem = QString::fromUtf8("Nosso Número em branco ou Inválido (") + t.NossoNumero + ")!";
  if (t.NossoNumero.isEmpty()) throw Exception(mensagem);
  double n = 0;
  if (!TryStrToFloat(t.NossoNumero, n))
    throw EConvertError(QString::fromUtf8("'%1' não é um valor numérico válido").arg(t.NossoNumero));
  if (n == 0) throw Exception(mensagem);
}

// The bank's printed forms of the five fields, when its class has them.
void formataPeloBanco(TgbTitulo& t, Trabalho& w) {
  // The class is found by name at run time, "TgbBanco341" for code 341. Renaming a bank class
  // therefore silently drops its formatting: with no class, or no FormatarBoleto in it, the
  // defaults in w stand.
  const TgbFabricaBanco* fabrica = GetClass(QStringLiteral("TgbBanco") + w.codigo);
  if (!fabrica || !*fabrica) return;
  const std::unique_ptr<TgbBancoClasse> banco = (*fabrica)();
  const TOpFormatarBoleto* op = banco->MethodAddress<TOpFormatarBoleto>(QStringLiteral("FormatarBoleto"));
  if (!op || !*op) return;
  try {
    (*op)(t, w.ag, w.nosso, w.cart, w.esp, w.uso);
  } catch (const EConvertError& e) {
    // Conversion errors alone are caught, to be reported together with the bank code; other
    // exceptions go on to whoever asked for the slip.
    gbBancos_p::ErroConversao(w.codigo, e.Message());
  }
}

// The order matters: defaults first, then the number check, then the check digit, then the bank's
// own format, which has the last word on the fields it receives.
Trabalho trabalho(TgbTitulo& t, M m) {
  Trabalho w;
  const TgbContaBancaria& conta = t.Cedente.ContaBancaria;
  w.codigo = CodigoBancoDespacho(conta.Banco.Codigo());
  w.corr = conta.BancoCorrespondente;
  w.ag = conta.CodigoAgencia + u'/' + t.Cedente.CodigoCedente;
  // These slips print the beneficiary code alone; the others print agency/code, such as
  // 1234/56789.
  if (m == M::SemRegistro || (m == M::Comum && w.codigo == QLatin1String("399")))
    w.ag = t.Cedente.CodigoCedente;
  confereNossoNumero(t);
  w.nosso = t.NossoNumero;
  // With the account's flag at 1, number 12345 with check digit 7 becomes 12345-7. The form
  // without registration keeps the bare number.
  if (m != M::SemRegistro && conta.ImprimirDigitoBoleto == 1)
    w.nosso = t.NossoNumero + u'-' + t.CalcularDigitoNossoNumero();
  w.cart = t.Carteira;
  w.cip = conta.CIP;
  formataPeloBanco(t, w);
  // The last argument is the number of closing lines wanted for correspondent 320: two without
  // registration, none on the 021 form, three elsewhere. Only the common form lets bank 329 put
  // the title's own instructions first.
  w.instrucoes = ListaInstrucoes(t, m == M::Comum, m == M::SemRegistro ? 2 : m == M::Banco021 ? 0 : 3);
  return w;
}

// Expects the bare digits and adds the punctuation: 12345678000195 becomes 12.345.678/0001-95.
QString mascaraCNPJ(const QString& n) {
  return FormatarComMascara(QStringLiteral("!00\\.000\\.000\\/0000\\-00;0; "), n);
}

// Bank logos of the common form.
void logos(TBoleto& f, Painel p, const QString& codigo) {
  // Logos lie over one another in the panel, so all pictures are set aside and emptied, and at
  // most one is put back. The copies live only in this call: filling the same form again for
  // another bank would find that bank's logo already empty, so each fill needs a fresh form.
  const QString s = Sufixo(p);
  const QString rotulo = QStringLiteral("txtNomeBanco") + s;
  QStringList nomes{NomeGenerico(p, M::Comum)};
  // A word with no logo component in this panel gives an empty name and is skipped.
  for (const QString& w : PalavrasLogo())
    if (const QString n = NomeLogo(w, p); !n.isEmpty()) nomes << n;
  std::map<QString, QByteArray> guardadas;
  for (const QString& n : nomes) {
    guardadas[n] = f.C(n).picture;
    f.C(n).picture.clear();
  }
  // Dispatch code to the word NomeLogo builds the component name from. A new bank logo needs its
  // entry here and its word in PalavrasLogo; without the latter its picture is not set aside, and
  // the lookup below would put back an empty one.
  static const std::map<QString, QString> palavra = {
      {"033", "Santander"}, {"094", "Finaxis"}, {"133", "Cresol"}, {"208", "BTG"},  {"212", "Original"},
      {"224", "Fibra"},     {"246", "ABC"},     {"274", "BMP"},    {"329", "QI"},   {"336", "C6Bank"},
      {"341", "Itau"},      {"356", "Real"},    {"457", "UY3"},    {"604", "Industrial"},
      {"637", "Sofisa"},    {"643", "Pine"},    {"653", "Voiter"}, {"707", "Daycoval"},
      {"748", "Sicredi"},   {"756", "Sicoob"}};
  QString mostra;
  if (codigo == QLatin1String("399")) {
    mostra = NomeGenerico(p, M::Comum);
  } else if (const auto it = palavra.find(codigo); it != palavra.end()) {
    mostra = NomeLogo(it->second, p);
    // The logo takes the place of the printed name, except for 356, which keeps both.
    if (codigo != QLatin1String("356")) f.SetCaption(rotulo, QString());
  } else if (codigo == QLatin1String("594")) {
    // This bank has no picture here: its name is drawn as large text, brought to the front and set
    // at a height that differs by panel.
    f.SetCaption(rotulo, QStringLiteral("ASA"));
    f.SetFonte(rotulo, 19);
    f.BringToFront(rotulo);
    f.SetTop(rotulo, p == Painel::Recibo ? 4 : p == Painel::Registro ? 1 : 5);
  } else {
    // Remaining banks show their name as plain text, with no picture restored.
    f.SetFonte(rotulo, codigo == QLatin1String("004") ? 8 : 10);
  }
  if (!mostra.isEmpty()) {
    f.C(mostra).picture = guardadas[mostra];
    f.BringToFront(mostra);
  }
}

// The common form overrides the code and digit of the bank record for certain banks. Bank 237
// depends on the correspondent: 229 gives 237-2, 707 gives 237-4, and any other falls through to
// the record's own pair.
QString codigoBanco(const TgbTitulo& t, const Trabalho& w, Painel p, M m) {
  const TgbBanco& b = t.Cedente.ContaBancaria.Banco;
  const QString padrao = b.Codigo() + u'-' + b.Digito();
  if (m != M::Comum) return padrao;
  const QString& c = w.codigo;
  if (c == QLatin1String("237") && w.corr == QLatin1String("229")) return QStringLiteral("237-2");
  if (c == QLatin1String("237") && w.corr == QLatin1String("707")) return QStringLiteral("237-4");
  if (c == QLatin1String("094")) return p == Painel::Entrega ? QStringLiteral("094-9") : QStringLiteral("094-1");
  if (c == QLatin1String("748")) return QStringLiteral("748-X");
  if (c == QLatin1String("329")) return QStringLiteral("329-8");
  if (c == QLatin1String("208")) return QStringLiteral("208-1");
  return padrao;
}

// The first match wins. Bank 237 gets the short legend only with correspondent 229 or 707;
// otherwise it reaches the last line, which names the bank.
QString legendaLocal(const Trabalho& w, const QString& nomeBanco) {
  const QString& c = w.codigo;
  if (c == QLatin1String("341"))
    return QString::fromUtf8("Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
  if (c == QLatin1String("399")) return QString::fromUtf8("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
  if (c == QLatin1String("409"))
    return QString::fromUtf8("Local de Pagamento:   Até o vencimento pagável em qualquer Banco.");
  if (c == QLatin1String("001") || c == QLatin1String("329")) return QStringLiteral("Local de Pagamento");
  if (c == QLatin1String("237") && (w.corr == QLatin1String("229") || w.corr == QLatin1String("707")))
    return QStringLiteral("Local de Pagamento");
  return QString::fromUtf8("Local de Pagamento (Pagável preferencialmente em qualquer Agência ") + nomeBanco + u')';
}

// Only the name is put in capitals; suffixes are added afterwards as written. Without
// registration, correspondent 707 returns at once, so its suffix excludes the CNPJ. The delivery
// stub carries no CNPJ on any form.
QString beneficiario(const TgbTitulo& t, const Trabalho& w, Painel p, M m) {
  QString nome = AnsiUpperCase(t.Cedente.Nome);
  const QString& cnpj = t.Cedente.NumeroCPFCGC;
  const bool entrega = p == Painel::Entrega;
  if (m == M::SemRegistro) {
    if (w.corr == QLatin1String("707")) return nome + QStringLiteral(" / BANCO DAYCOVAL S.A");
    if (!entrega && !cnpj.isEmpty()) nome += QStringLiteral("      CNPJ: ") + cnpj;
    return nome;
  }
  // On the 021 form only the registration panel goes on to the correspondent suffixes.
  if (m == M::Banco021 && p != Painel::Registro) return nome;
  if (w.corr == QLatin1String("707")) nome += QStringLiteral(" / BANCO DAYCOVAL S.A");
  if (w.corr == QLatin1String("637") && !entrega && !cnpj.isEmpty())
    nome += QStringLiteral("      CNPJ: ") + cnpj;
  return nome;
}

void enderecoCedente(const TgbTitulo& t, TBoleto& f, Painel p, M m) {
  const QString s = Sufixo(p);
  // This receipt has its own address captions and a fixed layout, so nothing is moved.
  if (m == M::SemRegistro && p == Painel::Recibo) {
    f.SetCaption("txtCedenteRuaNumeroComplementoBairro", t.Cedente.Endereco.Rua);
    f.SetCaption("txtCedenteCEPEstado", t.Cedente.Endereco.Complemento);
    return;
  }
  // The first four values place name, address and legend when there is an address; the last two
  // are the tops of name and legend when there is none.
  struct Pos {
    double nome, esquerda, endereco, legenda, nomeVazio, legendaVazio;
  };
  static const std::map<Painel, Pos> pos = {{Painel::Recibo, {61, 48, 74, 63, 71, 61}},
                                            {Painel::Registro, {59, 48, 72, 61, 68, 59}},
                                            {Painel::Compensacao, {63, 48, 76, 65, 72, 61}}};
  // The delivery stub has no entry and at() would throw for it, which is why painel skips this
  // call for that panel.
  const Pos& q = pos.at(p);
  const QString nome = "txtNomeCedente" + s, endereco = "txtEnderecoCedente" + s, legenda = "lblNomeCedente" + s;
  // The 021 compensation panel is laid out as if the address were empty, even when the title has
  // one.
  const bool semEndereco = t.Cedente.EnderecoCedente.isEmpty() || (m == M::Banco021 && p == Painel::Compensacao);
  if (!semEndereco) {
    f.SetCaption(endereco, t.Cedente.EnderecoCedente);
    f.SetVisivel(endereco, true);
    f.SetPosicao(nome, q.nome, q.esquerda);
    f.SetTop(endereco, q.endereco);
    f.SetTop(legenda, q.legenda);
  } else {
    // With no address the name moves into the freed space: on the receipt its top goes from 61 to
    // 71 and its left from 48 to 8, while the legend rises from 63 to 61.
    f.SetCaption(endereco, QString());
    f.SetVisivel(endereco, false);
    f.SendToBack(endereco);
    f.SetPosicao(nome, q.nomeVazio, 8);
    f.SetTop(legenda, q.legendaVazio);
  }
}

QString tituloInstrucoes(const TgbTitulo& t, Painel p, M m) {
  const bool sacador = t.Cedente.ContaBancaria.BoletoResponsabilidade == QLatin1String("S");
  if (m == M::Banco104) {
    if (sacador)
      return p == Painel::Registro ? QString::fromUtf8("Instruções (Texto de Responsabilidade do Sacador/Avalista.)")
                                   : QString::fromUtf8("Instruções (Texto de Responsabilidade do Sacador/Avalista)");
    return QString::fromUtf8("Instruções (Texto de Responsabilidade do Beneficiário)");
  }
  return sacador ? QString::fromUtf8("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do Sacador/Avalista.)")
                 : QString::fromUtf8("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)");
}

void qrCode(const TgbTitulo& t, TBoleto& f, Painel p) {
  const QString s = Sufixo(p);
  const QString img = "ImgQRCode" + s, memo = "txtInstrucoes" + s;
  // Both the flag and a non-empty PIX text are needed. Either one missing takes the other branch,
  // which also resets the memo to full width and font.
  if (t.EmissaoQrCode.Gerar == 1 && !t.QRCodePix.QrCode.isEmpty()) {
    const rpt::BarcodeModules m = rpt::EncodeQrBytes(QByteArray("\xEF\xBB\xBF") + t.QRCodePix.QrCode.toUtf8());
    // A text that cannot be encoded stops the whole fill, so no slip comes out with its QR code
    // missing.
    if (!m.Ok()) throw Exception(QString::fromUtf8("QR Code do PIX não pôde ser gerado: ") + m.error);
    f.C(img).picture = png(rpt::ModulesImage(m, 1));
    f.SetVisivel(img, true);
    // The instructions give up 134 units of width, 502 down to 368, to make room for the image,
    // and a smaller font makes up for part of it.
    f.SetLargura(memo, 368);
    f.SetFonte(memo, 6);
  } else {
    f.C(img).picture.clear();
    f.SetVisivel(img, false);
    f.SetLargura(memo, 502);
    f.SetFonte(memo, 7);
  }
}

// Fills one panel. Component names are a stem plus the panel's suffix, so the same code serves
// each panel, and a renamed component breaks only at run time. The captions up to the payer's name
// are common to all panels; the rest is skipped for the delivery stub.
void painel(TgbTitulo& t, TBoleto& f, Painel p, const Trabalho& w) {
  const M m = f.ModeloBoleto();
  const QString s = Sufixo(p);
  auto n = [&s](const char* stem) { return QString::fromLatin1(stem) + s; };
  const bool entrega = p == Painel::Entrega;
  const QString& c = w.codigo;
  const TgbContaBancaria& conta = t.Cedente.ContaBancaria;

  // Bank name and logo.
  switch (m) {
    case M::Comum:
      f.SetCaption(n("txtNomeBanco"), conta.Banco.Nome());
      logos(f, p, c);
      break;
    case M::Banco104:
      f.SetCaption(n("txtNomeBanco"), QString());
      f.BringToFront(NomeGenerico(p, m));
      break;
    case M::SemRegistro:
      f.SetCaption(n("txtNomeBanco"), conta.Banco.Nome());
      f.C(NomeLogo(QStringLiteral("Real"), p)).picture.clear();
      // The registration panel borrows the picture of the compensation panel, which must still be
      // in place at this point.
      if (p == Painel::Registro) f.C(NomeGenerico(p, m)).picture = f.C(NomeGenerico(Painel::Compensacao, m)).picture;
      f.BringToFront(NomeGenerico(p, m));
      break;
    case M::Banco021: break;
  }
  f.SetCaption(n("txtCodigoBanco"), codigoBanco(t, w, p, m));
  switch (m) {
    // The legend may end in the bank name read back from the form, so this must follow the switch
    // that sets that caption; for 594 it reads ASA, the text logos puts there.
    case M::Comum: f.SetCaption(n("lblLocalPagamento"), legendaLocal(w, f.Caption(n("txtNomeBanco")))); break;
    case M::Banco104: f.SetCaption(n("lblLocalPagamento"), QStringLiteral("Local de Pagamento")); break;
    case M::SemRegistro:
      f.SetCaption(n("lblLocalPagamento"), QString::fromUtf8("Local de Pagamento (Pagar preferencialmente em agência do HSBC)"));
      break;
    case M::Banco021: break;
  }
  f.SetCaption(n("txtLocalPagamento"),
               m == M::Comum && c == QLatin1String("409") ? t.LocalPagamento : AnsiUpperCase(t.LocalPagamento));
  if (!entrega && (m == M::Comum || m == M::Banco021))
    f.SetFonte(n("txtLocalPagamento"), m == M::Comum && c == QLatin1String("001") ? 7 : 8);
  f.SetCaption(n("txtDataVencimento"), dataPreencherBoleto(t.DataVencimento));
  f.SetCaption(n("txtNomeCedente"), beneficiario(t, w, p, m));
  if (!entrega) enderecoCedente(t, f, p, m);
  f.SetCaption(n("txtAgenciaCodigoCedente"), w.ag);
  f.SetCaption(n("txtNumeroDocumento"), t.NumeroDocumento);
  const bool semReg = m == M::SemRegistro;
  // The processing date is the day of the fill, so refilling the same title later prints another
  // date.
  f.SetCaption(n("txtDataProcessamento"), semReg && !entrega ? QString() : dataPreencherBoleto(Date()));
  f.SetCaption(n("txtNossoNumero"), w.nosso);
  f.SetCaption(n("txtEspecieMoeda"), semReg || (m == M::Comum && c == QLatin1String("399")) ? QStringLiteral("REAL")
                                                                                               : QStringLiteral("R$"));
  f.SetCaption(n("txtValorDocumento"), valor(t.ValorDocumento));
  f.SetCaption(n("txtSacadoNome"), AnsiUpperCase(t.Sacado.Nome));
  // The delivery stub ends here; the fields below belong to the other panels.
  if (entrega) return;

  f.SetCaption(n("txtDataDocumento"), dataPreencherBoleto(t.DataDocumento));
  if (semReg) f.SetCaption(n("txtParcela"), t.Parcela);
  if (m == M::Comum || m == M::Banco021) f.SetCaption(NomeCIP(p), w.cip);
  f.SetCaption(n("txtEspecieDocumento"), semReg ? QString()
                                         : m == M::Comum && c == QLatin1String("399") ? QStringLiteral("PD")
                                                                                      : w.esp);
  // Any value other than adNao prints S.
  f.SetCaption(n("txtAceite"), semReg ? QString() : t.AceiteDocumento == adNao ? QStringLiteral("N") : QStringLiteral("S"));
  f.SetCaption(n("txtUsoBanco"), w.uso);
  f.SetCaption(n("txtQuantidadeMoeda"), QString());
  f.SetCaption(n("txtValorMoeda"), QString());
  f.SetLinhas(n("txtInstrucoes"), {});
  f.SetLinhas(n("txtInstrucoes"), w.instrucoes);
  f.SetCaption(n("lblInstrucoes"), tituloInstrucoes(t, p, m));

  // The value block.
  if (m != M::Comum || c != QLatin1String("341") || t.CobrancaRegistrada != 0) {
    f.SetCaption(n("txtCarteira"),
                 m == M::Comum && c == QLatin1String("033") && w.cart == QLatin1String("101") ? QStringLiteral("RCR") : w.cart);
    f.SetCaption(n("txtValorDescontoAbatimento"), seAcimaDeZero(t.DescontoAbatimento));
    f.SetCaption(n("txtValorCobrado"), seAcimaDeZero(t.ValorCobrado));
    f.SetCaption(n("txtValorMoraMultaB"), seAcimaDeZero(t.ValorOutrosCreditos));
  } else {
    for (const char* e : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado", "txtValorMoraMultaB",
                          "lblValorDescontoAbatimentoB", "lblValorMoraMultaB"})
      f.SetCaption(n(e), QString());
  }
  f.SetCaption(n("txtValorDescontoAbatimentoB"), QString());
  f.SetCaption(n("txtValorMoraMulta"), QString());

  // The payer.
  const TgbPessoa& sac = t.Sacado;
  switch (sac.TipoInscricao) {
    case tiPessoaFisica:
      // The masks expect bare digits, 12345678901 becoming 123.456.789-01. The tiOutro case prints
      // the number as it is stored.
      f.SetCaption(n("txtSacadoCPFCGC"), "CPF: " + FormatarComMascara(QStringLiteral("!000\\.000\\.000\\-00;0; "), sac.NumeroCPFCGC));
      break;
    case tiPessoaJuridica: f.SetCaption(n("txtSacadoCPFCGC"), "CNPJ: " + mascaraCNPJ(sac.NumeroCPFCGC)); break;
    case tiOutro: f.SetCaption(n("txtSacadoCPFCGC"), sac.NumeroCPFCGC); break;
  }
  const TgbEndereco& e = sac.Endereco;
  f.SetCaption(n("txtSacadoRuaNumeroComplemento"), AnsiUpperCase(e.Rua + ", " + e.Numero + "   " + e.Complemento));
  f.SetCaption(n("txtSacadoCEPBairroCidadeEstado"),
               AnsiUpperCase(FormatarComMascara(QStringLiteral("00000-000;0; "), e.CEP) + "    " + e.Bairro + "    " +
                             e.Cidade + "    " + e.Estado));
  // False without registration, and on the common form for an unregistered 399 title.
  // CriaEPreenche sends raw code 399 elsewhere in that case, but ImagemBoleto fills the common
  // form directly, so the test still matters.
  const bool baixa = m == M::Banco021 || m == M::Banco104 ||
                     (m == M::Comum && (c != QLatin1String("399") || t.CobrancaRegistrada != 0));
  f.SetCaption(n("txtCodigoBaixa"), baixa ? w.nosso : QString());

  if (p != Painel::Registro) {
    // With no guarantor the label is blanked too, so no empty heading is printed.
    if (!t.SacadoAvalista.Nome.isEmpty()) {
      f.SetCaption(n("txtSacadoAvalistaNome"), AnsiUpperCase(t.SacadoAvalista.Nome));
      f.SetCaption(n("txtSacadoAvalistaCPFCGC"), "CNPJ: " + mascaraCNPJ(t.SacadoAvalista.NumeroCPFCGC));
    } else {
      f.SetCaption(n("lblSacadoAvalista"), QString());
      f.SetCaption(n("txtSacadoAvalistaNome"), QString());
      f.SetCaption(n("txtSacadoAvalistaCPFCGC"), QString());
    }
  }

  // The typed line on the payer's receipt.
  if (p == Painel::Recibo && (m == M::Comum || m == M::Banco021)) {
    // The digit line and the lblReciboSacado heading exclude each other, so both branches set
    // visibility and stacking for each. Changing one branch calls for the mirror change in the
    // other.
    if (t.Cedente.LinhaDigitavelRecibPagador == QLatin1String("1")) {
      f.SetCaption("txtLinhaDigitavel", t.CodigoBarra()->LinhaDigitavel());
      f.SetVisivel("txtLinhaDigitavel", true);
      f.BringToFront("txtLinhaDigitavel");
      f.SetVisivel("lblReciboSacado", false);
      f.SendToBack("lblReciboSacado");
      f.SetVisivel("lblReciboPagador", true);
      f.SetCaption("lblReciboPagador", QStringLiteral("Recibo Pagador"));
    } else {
      f.SetCaption("txtLinhaDigitavel", QString());
      f.SetVisivel("txtLinhaDigitavel", false);
      f.SendToBack("txtLinhaDigitavel");
      f.SetVisivel("lblReciboSacado", true);
      f.BringToFront("lblReciboSacado");
      f.SetVisivel("lblReciboPagador", false);
      f.SetCaption("lblReciboPagador", QString());
    }
  }
  if (m == M::Comum) qrCode(t, f, p);
  if (m == M::Banco021) {
    // The last case can only be the compensation panel, as the delivery stub has already returned.
    const QString k = p == Painel::Recibo ? "1" : p == Painel::Registro ? "2" : "3";
    f.SetCaption("txtChaveASBACE" + k, QStringLiteral("CHAVE ASBACE: ") + t.ChaveASBACE);
  }
}

void preenche(TgbTitulo& t, TBoleto& f) {
  const M m = f.ModeloBoleto();
  // Computed once and shared by all panels, so they agree with each other; it also comes first so
  // that an invalid title throws before the form changes.
  const Trabalho w = trabalho(t, m);
  f.QuickRep().title = m == M::SemRegistro
                           ? QString::fromUtf8("Cobrança - ") + t.NumeroDocumento + " - " +
                                 t.Cedente.ContaBancaria.Banco.Nome() + " - Sacado: " + t.Sacado.Nome
                           : QString::fromUtf8(" Cobrança - ") + t.NumeroDocumento + "  " +
                                 t.Cedente.ContaBancaria.Banco.Nome() + " - Sacado: " + t.Sacado.Nome;
  // Receipt and compensation panels are always filled. The delivery and registration bands are
  // filled only when the title asks for them, and are otherwise disabled.
  const bool entrega = t.ImprimeComprovanteEntrega == aSim;
  f.Banda("QRBandComprovanteEntrega").enabled = entrega;
  if (entrega) painel(t, f, Painel::Entrega, w);
  painel(t, f, Painel::Recibo, w);
  const bool registro = t.ImprimeFichaRegistro == tSim;
  f.Banda("QRFichaRegistro").enabled = registro;
  if (registro) painel(t, f, Painel::Registro, w);
  painel(t, f, Painel::Compensacao, w);

  // One bar code object gives both the digit line and the image, so the two match.
  const std::unique_ptr<TgbCobCodBar> cb = t.CodigoBarra();
  const QString linha = cb->LinhaDigitavel();
  f.SetCaption("txtLinhaDigitavel3", linha);
  if (m == M::Banco104) f.SetCaption("txtLinhaDigitavel4", linha);
  f.C("imgCodigoBarras3").picture = png(cb->Imagem());
}

}  // namespace

// Builds the list in order: generated lines, the title's own instructions, then the closing lines
// for correspondent 320. For bank 329, when proprias329Antes is set, the own instructions move to
// the top instead; the flag antes makes sure they enter once.
QStringList ListaInstrucoes(const TgbTitulo& t, bool proprias329Antes, int linhas320) {
  QStringList l;
  const bool antes = proprias329Antes && CodigoBancoDespacho(t.Cedente.ContaBancaria.Banco.Codigo()) == QLatin1String("329");
  if (antes) l << linhas(t.Instrucoes);
  // A zero date means none was given. The abatement then falls back to the due date, while
  // discount and interest simply drop their date phrase.
  if (t.GeraObsevacaoPadraoVariaveis == 1) {
    if (t.DataProtesto.value != 0) l << "Protestar em " + dataPreencherBoleto(t.DataProtesto);
    if (t.ValorAbatimento != 0)
      l << "Conceder abatimento de " + dinheiroPreencherBoleto(t.ValorAbatimento) + QString::fromUtf8(" para pagamento até ") +
               dataPreencherBoleto(t.DataAbatimento.value != 0 ? t.DataAbatimento : t.DataVencimento);
    if (t.ValorDesconto != 0)
      l << "Conceder desconto de " + dinheiroPreencherBoleto(t.ValorDesconto) +
               (t.DataDesconto.value != 0 ? QString::fromUtf8(" para pagamento até ") + dataPreencherBoleto(t.DataDesconto) : QString());
    if (t.ValorMoraJuros != 0)
      l << "Cobrar juros de " + dinheiroPreencherBoleto(t.ValorMoraJuros) + " por dia de atraso" +
               (t.DataMoraJuros.value != 0 ? " para pagamento a partir de " + dataPreencherBoleto(t.DataMoraJuros) : QString());
  }
  if (!antes) l << linhas(t.Instrucoes);
  if (t.Cedente.ContaBancaria.BancoCorrespondente == QLatin1String("320") && linhas320 > 0) {
    const TgbCedente& c = t.Cedente;
    const TgbEndereco& e = c.Endereco;
    // Three adds the fiduciary notice before the company and address lines; any other positive
    // number gives those two alone, and zero gives nothing.
    if (linhas320 == 3)
      l << QString::fromUtf8("Titulo cedido fiduciariamente, não pagar diretamente a ") + c.RazaoSocial;
    l << c.RazaoSocial + " CNPJ: " + c.NumeroCPFCGC;
    l << e.Rua + ", " + e.Numero + " - " + e.CEP + " " + e.Bairro + " " + e.Cidade + " " + e.Estado;
  }
  return l;
}

// The four entry points differ only in the form type they accept; the rules applied come from the
// form's own ModeloBoleto.
void PreencherBoleto(TgbTitulo& t, TBoleto& f) { preenche(t, f); }
void PreencherBoleto021(TgbTitulo& t, TBoleto021& f) { preenche(t, f); }
void PreencherBoleto104(TgbTitulo& t, TBoleto104& f) { preenche(t, f); }
void PreencherBoletoSemRegistro(TgbTitulo& t, TBoletoSemRegistro& f) { preenche(t, f); }

// Picks the form by the raw bank code, whereas the panels compare the dispatch code. A registered
// 399 title passes the first test and ends on the common form. If the fill throws, the form is
// freed and nothing is returned.
std::unique_ptr<TBoleto> CriaEPreenche(TgbTitulo& t) {
  const QString codigo = t.Cedente.ContaBancaria.Banco.Codigo();
  if (codigo == QLatin1String("399") && t.CobrancaRegistrada == 0) {
    auto f = std::make_unique<TBoletoSemRegistro>();
    PreencherBoletoSemRegistro(t, *f);
    return f;
  }
  if (codigo == QLatin1String("104")) {
    auto f = std::make_unique<TBoleto104>();
    PreencherBoleto104(t, *f);
    return f;
  }
  if (codigo == QLatin1String("021")) {
    auto f = std::make_unique<TBoleto021>();
    PreencherBoleto021(t, *f);
    return f;
  }
  auto f = std::make_unique<TBoleto>();
  PreencherBoleto(t, *f);
  return f;
}

}  // namespace gbLayout
