#include "module/bank_slips/banks/gbBanco_p.h"

#include "platform/rtl/SysUtils.h"

namespace gbBanco {

QString CedW(const QString& ced) {
  const int n = static_cast<int>(Trim(ced).size());
  return Z(ced, n > 7 ? n : 7);
}

QString AnoHoje() { return FormatDateTime(QStringLiteral("yy"), Date()); }

QString M10(const QString& s) { return Modulo10(s); }
int R11(const QString& s, int base) { return Modulo11Variante(s, base, true).toInt(); }
QString M11(const QString& s, int base) {
  const int r = R11(s, base);
  return QString::number(r <= 1 ? 0 : 11 - r);
}
QString M11V(const QString& s, int base) { return Modulo11Variante(s, base, false); }

QString RegraP(int r) {
  if (r == 1) return QStringLiteral("P");
  if (r == 0) return QStringLiteral("0");
  return QString::number(11 - r);
}

Campos::Campos(const TgbTitulo& t) {
  const TgbCedente& c = t.Cedente;
  const TgbContaBancaria& cb = c.ContaBancaria;
  ag = cb.CodigoAgencia;
  dvag = cb.DigitoAgencia;
  posto = cb.PostoAgencia;
  conta = cb.NumeroConta;
  dvconta = cb.DigitoConta;
  tipoconta = cb.TipoConta;
  tipocontrato = cb.TipoContrato;
  contrato = cb.NumeroContrato;
  dvcontrato = cb.DigitoContrato;
  corr = cb.BancoCorrespondente;
  agcorr = cb.CodigoAgenciaCorrespondente;
  uso = cb.UsoBanco;
  ced = c.CodigoCedente;
  dvced = c.DigitoCodigoCedente;
  conv = c.CodigoConvenio;
  emp = c.CodigoEmpresaBanco;
  cart = t.Carteira;
  nosso = t.NossoNumero;
  parcela = t.Parcela;
  juliana = t.DataJuliana;
  venc = t.DataVencimento;
}

TgbMetodos Publica(const Regras& r) {
  TgbMetodos m;
  const QString nome = r.nome;
  m[QStringLiteral("GetNomeBanco")] = TOpNomeBanco([nome] { return nome; });
  if (r.digito) m[QStringLiteral("CalcularDigitoNossoNumero")] = r.digito;
  if (r.campoLivre) m[QStringLiteral("GetCampoLivreCodigoBarra")] = r.campoLivre;
  if (r.formatar) m[QStringLiteral("FormatarBoleto")] = r.formatar;
  if (r.dataJuliano) m[QStringLiteral("DataJuliano")] = r.dataJuliano;

  QString remessa = QString::fromUtf8("Geração de arquivo remessa não está disponível para o banco %1 - %2");
  QString retorno = QString::fromUtf8("Processamento de arquivo retorno não está disponível para o banco %1 - %2");
  switch (r.arquivos) {
    case Arquivos::RecusadosOutroRetorno:
      retorno = QString::fromUtf8("Processamento de arquivo remessa não está disponível para o banco %1 - %2");
      [[fallthrough]];
    case Arquivos::Recusados:
      remessa = remessa.arg(r.codigo, r.nome);
      retorno = retorno.arg(r.codigo, r.nome);
      m[QStringLiteral("GerarRemessa")] =
          TOpArquivo([remessa](TgbCobranca&, TStringList&) -> bool { throw Exception(remessa); });
      m[QStringLiteral("LerRetorno")] =
          TOpArquivo([retorno](TgbCobranca&, TStringList&) -> bool { throw Exception(retorno); });
      break;
    case Arquivos::Nenhum:
      m[QStringLiteral("GerarRemessa")] = TOpArquivo([](TgbCobranca&, TStringList&) { return false; });
      m[QStringLiteral("LerRetorno")] = TOpArquivo([](TgbCobranca&, TStringList&) { return false; });
      break;
    case Arquivos::Proprios:
      break;
  }
  return m;
}

TgbMetodos Publica(const Regras& r, TOpArquivo remessa, TOpArquivo retorno) {
  TgbMetodos m = Publica(r);
  m[QStringLiteral("GerarRemessa")] = std::move(remessa);
  m[QStringLiteral("LerRetorno")] = std::move(retorno);
  return m;
}

namespace comum {

QString DigitoCart2Nosso11(TgbTitulo& t) {
  const Campos f(t);
  return RegraP(R11(Z(f.cart, 2) + Z(f.nosso, 11), 7));
}

QString LivreAgCart2Nosso11Conta7(TgbTitulo& t) {
  const Campos f(t);
  return Z(f.ag, 4) + Z(f.cart, 2) + Z(f.nosso, 11) + Z(f.conta, 7) + u'0';
}

QString DigitoAgCart3Nosso10(TgbTitulo& t) {
  const Campos f(t);
  return M10(Z(f.ag, 4) + Z(f.cart, 3) + Z(f.nosso, 10));
}

QString LivreAgCart3Conv7Nosso10(TgbTitulo& t) {
  const Campos f(t);
  return Z(f.ag, 4) + Z(f.cart, 3) + Z(f.conv, 7) + Z(f.nosso, 10) + DigitoAgCart3Nosso10(t);
}

QString DigitoNosso15AgConta7(TgbTitulo& t) {
  const Campos f(t);
  return M10(Z(f.nosso, 15) + Z(f.ag, 4) + Z(f.conta, 7));
}

QString DigitoCorrespondente(TgbTitulo& t) {
  const Campos f(t);
  QString s;
  if (f.corr == QLatin1String("320"))
    s = Z(f.cart, 2) + Z(f.agcorr, 2) + Z(f.nosso, 9);
  else if (f.corr == QLatin1String("422"))
    s = Z(f.cart, 2) + AnoHoje() + Z(f.nosso, 8) + M11V(Z(f.nosso, 8), 9);
  else
    s = Z(f.cart, 2) + Z(f.nosso, 11);
  return RegraP(R11(s, 7));
}

QString LivreCorrespondente(TgbTitulo& t) {
  const Campos f(t);
  const QString inicio = Z(f.ag, 4) + Z(f.cart, 2);
  if (f.corr == QLatin1String("229") || f.corr == QLatin1String("707"))
    return inicio + Z(f.nosso, 11) + Z(f.ced, 7) + u'0';
  if (f.corr == QLatin1String("422"))
    return inicio + AnoHoje() + Z(f.nosso, 8) + M11V(Z(f.nosso, 8), 9) + Z(f.conta, 7) + u'0';
  return inicio + Z(f.nosso, 11) + Z(f.conta, 7) + u'0';
}

void FormatarAgCart2Nosso11(TgbTitulo& t, QString& ag, QString& nosso, QString& cart,
                            QString& especie, QString& uso, const QString& dv) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'-' + f.dvag + u'/' + CedW(f.ced) + u'-' + f.dvced;
  nosso = Z(f.cart, 2) + u'/' + Z(f.nosso, 11) + u'-' + dv;
  cart = Z(f.cart, 2);
  especie = QStringLiteral("DM");
  uso = f.uso;
}

void FormatarNosso11(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie,
                     QString& uso, const QString& dv) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + CedW(f.ced) + u'-' + f.dvced;
  nosso = Z(f.nosso.left(11), 11) + u'-' + dv;
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
  UsoSePreenchido(f.uso, uso);
}

void FormatarAg5Ced8(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie,
                     QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 5) + u'/' + Z(f.ced, 8) + f.dvced;
  nosso = Z(f.ag, 4) + Z(f.dvag, 1) + u'/' + Z(f.cart, 3) + u'/' + Z(f.nosso, 10) + u'-' +
          DigitoAgCart3Nosso10(t);
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

void UsoSePreenchido(const QString& usoBanco, QString& uso) {
  if (!Trim(usoBanco).isEmpty()) uso = Z(usoBanco, 7);
}

}  // namespace comum
}  // namespace gbBanco
