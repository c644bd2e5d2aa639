/*
 * Decides whether a payment-modality row may be stored, rewriting some of its columns on the way.
 * ChecaModalidade drives the checks: it reads the paying bank, the supplier's bank and the
 * modality from the row, calls the helpers of the unnamed namespace, and ends at the first
 * refusal. The row is changed in place, so later steps see what earlier ones wrote, and those
 * changes stay even when the row is refused. PaginaDoBanco works apart from this and searches a
 * constant table for a bank's page.
 */
#include "module/payables/U_Titulo_Pagar_Modalidade_Regras.h"

#include <cmath>

#include "module/framework/U_Utilitarios.h"

// With 2 digits, 0.125 is scaled to 12.5, rounds to 12 and gives 0.12; 0.375 is scaled to 37.5,
// rounds to 38 and gives 0.38.
double ArredondaValor(int digitos, double valor) {
  const double escala = std::pow(10.0, digitos);
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  return std::nearbyint(valor * escala) / escala;
}

namespace {

// A character that is neither a digit nor an accepted separator gives an empty string, which then
// fails the length tests in CnpjValido and CpfValido.
QString Digitos(const QString& t) {
  QString d;
  for (QChar c : t)
    if (c.isDigit()) d += c;
    else if (c != u'.' && c != u'-' && c != u'/' && !c.isSpace()) return {};
  return d;
}

int Dv(const QString& d, int n, const std::vector<int>& pesos) {
  int soma = 0;
  for (int i = 0; i < n; ++i) soma += d[i].digitValue() * pesos[size_t(i)];
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

// Reads d[0], so the callers test the length first. One repeated digit can satisfy the arithmetic:
// eleven ones sum to 54 and then 65, both with remainder 10 and digit 1.
bool Repetido(const QString& d) { return d.count(d[0]) == d.size(); }

double Num(const TLinhaModalidade& l, const char* c) { return l.value(QLatin1String(c)).trimmed().toDouble(); }
QString Txt(const TLinhaModalidade& l, const char* c) { return l.value(QLatin1String(c)); }
bool Vazio(const TLinhaModalidade& l, const char* c) { return l.value(QLatin1String(c)).trimmed().isEmpty(); }
// As a number, "05" and "5" are the same modality; the comparisons with the raw text tell them
// apart.
int Modalidade(const TLinhaModalidade& l) { return Txt(l, "MODALIDADE_PAGAMENTO").trimmed().toInt(); }
bool Entre(int m, std::initializer_list<std::pair<int, int>> faixas) {
  for (auto [a, b] : faixas)
    if (m >= a && m <= b) return true;
  return false;
}

const QString kVerificar = QStringLiteral("\nFavor Verificar!");

TRecusaModalidade Aviso(const QString& m, const char* foco = "") { return {m, false, QLatin1String(foco)}; }
TRecusaModalidade Erro(const QString& m) { return {m, true, {}}; }

// With the check switched on, it is skipped only when name and document are both blank; a name
// alone is refused, since a blank document has no digits. A person type other than J, blank
// included, is checked as a CPF.
std::optional<TRecusaModalidade> Documento(const TLinhaModalidade& l, const TContextoModalidade& ctx) {
  if (!ctx.validarCnpjCpf) return std::nullopt;
  if (Vazio(l, "RAZAO_SOCIAL_FAVORECIDO") && Vazio(l, "CNPJ_CPF_FAVORECIDO")) return std::nullopt;
  const QString doc = Txt(l, "CNPJ_CPF_FAVORECIDO");
  if (Txt(l, "TIPO_PESSOA_FAVORECIDO") == QLatin1String("J")) {
    if (!CnpjValido(doc)) return Erro(QStringLiteral("CNPJ do Favorecido inválido !"));
  } else if (!CpfValido(doc)) {
    return Erro(QStringLiteral("CPF do Favorecido inválido !"));
  }
  return std::nullopt;
}

// Turns 1 into 01 and 2 into 02 and leaves other values alone, so a second call changes nothing.
void TipoConta(TLinhaModalidade& l) {
  const QString t = Txt(l, "TIPO_CONTA");
  if (t == QLatin1String("1") || t == QLatin1String("2")) l[QStringLiteral("TIPO_CONTA")] = QLatin1Char('0') + t;
}

// Goes from the specific message to the general one: a key type without a key, then the key's
// format, then the columns the bank requires. Bank 237 requires TIPO_CONTA as well.
std::optional<TRecusaModalidade> Pix(TLinhaModalidade& l, int banco) {
  const auto a = [&]() -> std::optional<TRecusaModalidade> {
    if (!Vazio(l, "TIPO_CHAVE") && Vazio(l, "CHAVE_PIX"))
      return Aviso(QStringLiteral("O tipo de chave está marcado, necessário informar a chave pix."));
    return std::nullopt;
  };
  const auto bc = [&]() -> std::optional<TRecusaModalidade> {
    const QString tipo = Txt(l, "TIPO_CHAVE"), chave = Txt(l, "CHAVE_PIX");
    if (tipo == QLatin1String("02") && !chave.contains(u'@'))
      return Erro(QStringLiteral("O padrão do Tipo Chave E-mail está incorreto\nFavor verificar."));
    const qsizetype n = chave.trimmed().size();
    if (tipo == QLatin1String("03") && n != 11 && n != 14)
      return Erro(QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\nFavor verificar."));
    return std::nullopt;
  };
  if (auto r = a()) return r;
  if (banco == 341) TipoConta(l);
  if (auto r = bc()) return r;
  if (banco == 237) {
    TipoConta(l);
    if (Vazio(l, "TIPO_CHAVE") || Vazio(l, "CHAVE_PIX") || Vazio(l, "TIPO_CONTA") || Vazio(l, "FINALIDADE_DOC"))
      return Aviso(QStringLiteral("Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são "
                                  "obrigatórios para a modalidade 45.") + kVerificar);
  } else if (Vazio(l, "TIPO_CHAVE") || Vazio(l, "CHAVE_PIX") || Vazio(l, "FINALIDADE_DOC")) {
    return Aviso(QStringLiteral("Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço são obrigatórios para a "
                                "modalidade 45.") + kVerificar);
  }
  return std::nullopt;
}

// A value as "0.00" shows it, read back.
double Centavos(double v) { return QString::number(v, 'f', 2).toDouble(); }

}  // namespace

bool CnpjValido(const QString& texto) {
  const QString d = Digitos(texto);
  // The length goes first because Repetido and the positions 12 and 13 need characters to read.
  // 11.222.333/0001-81 passes: the sum 102 leaves 3 and gives 8, then 120 leaves 10 and gives 1.
  if (d.size() != 14 || Repetido(d)) return false;
  const std::vector<int> p1{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, p2{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  return Dv(d, 12, p1) == d[12].digitValue() && Dv(d, 13, p2) == d[13].digitValue();
}

bool CpfValido(const QString& texto) {
  const QString d = Digitos(texto);
  if (d.size() != 11 || Repetido(d)) return false;
  const std::vector<int> p1{10, 9, 8, 7, 6, 5, 4, 3, 2}, p2{11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  return Dv(d, 9, p1) == d[9].digitValue() && Dv(d, 10, p2) == d[10].digitValue();
}

const std::vector<TPaginaBanco>& PaginasBanco() {
  // Built on the first call and shared afterwards. The order matters, because PaginaDoBanco
  // returns a position in this vector: inserting an entry shifts the index of those after it.
  static const std::vector<TPaginaBanco> paginas{
      {1, "TabBrasil", "Banco do Brasil", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança", "Tributo"}},
      {33, "TabSantander", "Santander", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança", "Tributo ", "Ipva",
        "Contas e Tributos com Código de Barras"}},
      {41, "tabBanrisul", "Banrisul", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança",
        "Contas e Tributos com Código de Barras", "Tributo"}},
      {237, "TabBradesco", "Bradesco", 0,
       {"Crédito em Conta Corrente", "DOC - Documento de Ordem de Crédito", "Título de Terceiro", "Cheque OP",
        "Rastreamento de Títulos (DDA)"}},
      {237, "TabBradescoCNAB240", "Bradesco", 1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança", "Tributo ", "Ipva",
        "Contas e Tributos com Código de Barras", "Pix"}},
      {341, "TabItau", "Itaú", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança", "Tributo ", "Ipva", "Pix"}},
      {356, "TabReal", "Banco Real", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança", "Tributo ", "Ipva"}},
      {399, "TabHSBC", "HSBC", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança no HSBC"}},
      {409, "TabUnibanco", "Unibanco", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança", "Tributo "}},
      {422, "tabSafra", "Safra", -1, {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança"}},
      {637, "tabSofisa", "Sofisa", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança",
        "Contas e Tributos com Código de Barras", "Tributo", "PIX"}},
      {745, "TabCitibank", "CitiBank", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança"}},
      {748, "TabSicredi", "Sicredi", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos Sicredi", "Contas e Tributos com Código de Barras",
        "Tributo "}},
      {756, "TbSSicoob", "SICOOB", -1,
       {"Crédito em Conta Corrente", "Liquidação de Títulos em Carteira de Cobrança",
        "Contas e Tributos com Código de Barras", "Tributo "}},
  };
  return paginas;
}

int PaginaDoBanco(double banco, const QString& leiaute) {
  const bool cnab240 = leiaute == QLatin1String("CNAB 240");
  const auto& ps = PaginasBanco();
  // The first match wins. Bank 237 gives 4 with CNAB 240 and 3 with any other layout; bank 341
  // gives 5 whatever the layout, as its entry holds -1.
  for (size_t i = 0; i < ps.size(); ++i)
    if (ps[i].banco == banco && (ps[i].leiaute < 0 || ps[i].leiaute == int(cnab240))) return int(i);
  return -1;
}

std::optional<TRecusaModalidade> ChecaModalidade(TLinhaModalidade& l, const TContextoModalidade& ctx) {
  // A blank paying bank becomes 0, which no bank branch takes; step 6 refuses it if nothing
  // earlier has.
  const int b = int(Num(l, "CODIGO_BANCO_MODALIDADE"));
  const int s = int(Num(l, "CODIGO_BANCO_FORNECEDOR"));
  const QString mt = Txt(l, "MODALIDADE_PAGAMENTO");
  const int m = Modalidade(l);
  // 1. bank rules for PIX and the favoured party's document
  if (b == 237) {
    // For 237 the PIX columns are checked before the favoured party's document, for 341 after it.
    // When both are wrong, this order decides which message the user sees.
    if (mt == QLatin1String("45"))
      if (auto r = Pix(l, 237)) return r;
    if (mt == QLatin1String("47")) {
      TipoConta(l);
      if (Vazio(l, "PIX_QRCODE") || Vazio(l, "TIPO_CONTA") || Vazio(l, "FINALIDADE_DOC"))
        return Aviso(QStringLiteral("Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios "
                                    "para a modalidade 47.") + kVerificar);
    }
    if (auto r = Documento(l, ctx)) return r;
  } else if (b == 399) {
    if (Num(l, "FINALIDADE_DOC") != 22)
      if (auto r = Documento(l, ctx)) return r;
  } else if (b == 1) {
    if (!(m == 11 || Entre(m, {{16, 18}, {21, 24}})))
      if (auto r = Documento(l, ctx)) return r;
  } else if (b == 275) {
    if (!Entre(m, {{16, 18}, {22, 27}}))
      if (auto r = Documento(l, ctx)) return r;
  } else if (b == 409) {
    if (!Entre(m, {{5, 7}}))
      if (auto r = Documento(l, ctx)) return r;
  } else if (b == 341) {
    if (!(Entre(m, {{16, 19}}) || m == 22 || m == 25 || m == 27 || m == 28))
      if (auto r = Documento(l, ctx)) return r;
    if (mt == QLatin1String("45"))
      if (auto r = Pix(l, 341)) return r;
    if (mt == QLatin1String("47")) {
      TipoConta(l);
      if (Vazio(l, "PIX_QRCODE") || Vazio(l, "FINALIDADE_DOC"))
        return Aviso(QStringLiteral("Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a "
                                    "modalidade 47.") + kVerificar);
    }
  }
  // 3. amount against the title's net value, to the cent
  const double valor = Num(l, "VALOR");
  // When editing, the stored amount is taken out before the new one goes in, so it is not counted
  // twice. With valorTotal 800, valorBaixada 100, valorGravado 300 and a new VALOR of 350, the
  // total is 750.
  const double base = ctx.valorTotal - ctx.valorBaixada;
  const double total = ArredondaValor(2, ctx.inserindo ? base + valor : base - ctx.valorGravado + valor);
  // Both sides are rounded so that binary noise, as in 0.1 + 0.2 against 0.3, cannot refuse an
  // equal amount.
  if (ArredondaValor(2, ctx.tituloLiquido) < total)
    return Aviso(QStringLiteral("O valor a pagar não pode ser maior que o valor do título!"), "VALOR");
  // 4. bill value against the title's values
  if (s != 33) {
    // A blank or zero bill value is not compared, and matching one of the three title values is
    // enough. Centavos takes both sides through the same two-decimal text, so equal amounts
    // compare equal as doubles.
    const double doc = Centavos(Num(l, "VALOR_DOCUMENTO"));
    if (doc > 0 && doc != Centavos(ctx.tituloValor) && doc != Centavos(ctx.tituloAberto) &&
        doc != Centavos(ctx.tituloAtualizado))
      return Aviso(QStringLiteral("Atenção! O valor aberto do título é diferente do valor contido na linha "
                                  "digitável do Boleto. Verifique!"), "MODALIDADE");
  }
  // 5. Bradesco account digits
  if (s == 237 && mt == QLatin1String("31")) {
    const QString conta = Txt(l, "CONTA_CORRENTE_FORNECEDOR");
    // The same text goes to DigitoAgenciaConta below, so punctuation is refused before the digit
    // columns are overwritten.
    if (conta.contains(u'.') || conta.contains(u'-'))
      return Aviso(QStringLiteral("Atenção! A Conta Corrente informada(") + conta +
                   QStringLiteral(") possui caracteres especiais. Verifique o cadastro de Entidades!"));
    l[QStringLiteral("DIGITO_AGENCIA_FORNECEDOR")] = DigitoAgenciaConta(Txt(l, "CODIGO_AGENCIA_FORNECEDOR"));
    l[QStringLiteral("DIGITO_CONTA_FORNECEDOR")] = DigitoAgenciaConta(conta);
  }
  // 6. paying bank
  if (Vazio(l, "CODIGO_BANCO_MODALIDADE")) return Erro(QStringLiteral("É necessário informar o Banco! "));
  // 7. same-bank and other-bank rules
  const auto em = [&](std::initializer_list<const char*> cs) {
    for (const char* c : cs)
      if (mt == QLatin1String(c)) return true;
    return false;
  };
  // A blank supplier bank gives s = 0 and counts as another bank: refused for the same-bank
  // modalities, accepted for those that need different banks.
  if (b == 399 && em({"01", "02", "05", "07", "34", "30"}) && s != b)
    return Aviso(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"));
  if (b == 399 && em({"03", "31"}) && s == b)
    return Aviso(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"));
  if (b == 409 && em({"02", "03", "04"}) && s != 409)
    return Aviso(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do banco "
                                "409-Unibanco!."));
  // 8. Santander clears a bar code the modality does not use
  if (b == 33 && !em({"11", "30", "31"})) l[QStringLiteral("CODIGO_BARRA_BOLETO")].clear();
  // 9. bar-coded bills
  const auto boleto = [&]() -> std::optional<TRecusaModalidade> {
    // This default is filled for whatever modality reaches the lambda; the checks after it are for
    // 11 alone.
    if (Vazio(l, "CODIGO_BANCO")) l[QStringLiteral("CODIGO_BANCO")] = QString::number(b);
    if (mt != QLatin1String("11")) return std::nullopt;
    if (Vazio(l, "CODIGO_BARRA_BOLETO"))
      return Erro(QStringLiteral("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."));
    const auto semData = [&](const char* c) { return Vazio(l, c) || Txt(l, c) == QLatin1String("0"); };
    if (semData("DATA_VENCIMENTO_BOLETO"))
      return Erro(QStringLiteral("Atenção! É obrigatório o preenchimento da data vencimento Por favor verique."));
    if (semData("DATA_PAGAMENTO_BOLETO"))
      return Erro(QStringLiteral("Atenção! É obrigatório o preenchimento da data pagamento Por favor verique."));
    return std::nullopt;
  };
  if (b == 237 && ctx.leiautePagfor == QLatin1String("CNAB 240")) {
    if (auto r = boleto()) return r;
  } else if (b == 756) {
    // Step 1 has no branch for 756, so its document check happens here.
    if (auto r = Documento(l, ctx)) return r;
    if (auto r = boleto()) return r;
    // Modality 16 keeps these four columns; for the others they are emptied, so values from an
    // earlier choice are not stored.
    if (mt != QLatin1String("16"))
      for (const char* c : {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS",
                            "ID_PARAMETRO_PAGAMENTO_INSS"})
        l[QLatin1String(c)].clear();
  }
  return std::nullopt;
}
