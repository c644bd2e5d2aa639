/*
 * Decides whether a modality row is accepted, and holds the bank pages and fixed modality lists
 * the form offers. ChecaModalidade is the centre: it reads the row as text through small helpers,
 * runs its tests in a fixed order and stops at the first refusal. Documento and Pix are tests it
 * calls for certain banks, and CnpjValido and CpfValido work out the check digits. The row is also
 * changed on the way, with account types padded and fields filled or cleared. The tables are built
 * once and then only read.
 */
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Regras.h"

#include <cmath>

#include "module/framework/U_Utilitarios.h"

// Halves go to the even neighbour: with 2 digits 0.125 becomes 12.5, then 12, then 0.12, while
// 0.375 becomes 37.5, then 38, then 0.38.
double ArredondaValor(int digitos, double valor) {
  const double escala = std::pow(10.0, digitos);
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  return std::nearbyint(valor * escala) / escala;
}

namespace {

// Keeps the digits of a document number and skips dots, dashes, slashes and blanks. Any other
// character empties the result, so the callers' length test refuses the text.
QString Digitos(const QString& t) {
  QString d;
  for (QChar c : t)
    if (c.isDigit()) d += c;
    else if (c != u'.' && c != u'-' && c != u'/' && !c.isSpace()) return {};
  return d;
}

// Modulus 11 digit over the first `n` digits, each times its weight; `d` and `pesos` need at least
// `n` entries. The digits 111444777 with weights 10 down to 2 sum to 162, 162 % 11 is 8 and the
// digit is 3. A remainder of 0 or 1 gives 0, since 11 and 10 are not single digits.
int Dv(const QString& d, int n, const std::vector<int>& pesos) {
  int soma = 0;
  for (int i = 0; i < n; ++i) soma += d[i].digitValue() * pesos[size_t(i)];
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

// Equal digits can satisfy the check sums: eleven ones give 54 and 65, both leave 10, and both
// digits come out as 1. This test refuses them instead. `d` must not be empty, as d[0] is read;
// the callers test the size first.
bool Repetido(const QString& d) { return d.count(d[0]) == d.size(); }

double Num(const TLinhaModalidade& l, const char* c) { return l.value(QLatin1String(c)).trimmed().toDouble(); }
QString Txt(const TLinhaModalidade& l, const char* c) { return l.value(QLatin1String(c)); }
bool VazioModalidadeRegras(const TLinhaModalidade& l, const char* c) { return l.value(QLatin1String(c)).trimmed().isEmpty(); }
// The code as a number for range tests: "081" gives 81, and text that is no number gives 0, which
// lies in none of the ranges used below.
int Modalidade(const TLinhaModalidade& l) { return Txt(l, "MODALIDADE_PAGAMENTO").trimmed().toInt(); }
bool Entre(int m, std::initializer_list<std::pair<int, int>> faixas) {
  for (auto [a, b] : faixas)
    if (m >= a && m <= b) return true;
  return false;
}

const QString kVerificar = QStringLiteral("\nFavor Verificar!");

TRecusaModalidade Aviso(const QString& m, const char* foco = "") { return {m, false, QLatin1String(foco)}; }
TRecusaModalidade Erro(const QString& m) { return {m, true, {}}; }

// No test when the option is off or when name and document are both blank. A name alone is
// refused, because an empty document fails CnpjValido and CpfValido. A person type other than "J",
// a blank one included, is tested as a CPF.
std::optional<TRecusaModalidade> Documento(const TLinhaModalidade& l, const TContextoModalidade& ctx) {
  if (!ctx.validarCnpjCpf) return std::nullopt;
  if (VazioModalidadeRegras(l, "RAZAO_SOCIAL_FAVORECIDO") && VazioModalidadeRegras(l, "CNPJ_CPF_FAVORECIDO")) return std::nullopt;
  const QString doc = Txt(l, "CNPJ_CPF_FAVORECIDO");
  if (Txt(l, "TIPO_PESSOA_FAVORECIDO") == QLatin1String("J")) {
    if (!CnpjValido(doc)) return Erro(QStringLiteral("CNPJ do Favorecido inválido !"));
  } else if (!CpfValido(doc)) {
    return Erro(QStringLiteral("CPF do Favorecido inválido !"));
  }
  return std::nullopt;
}

// Pads "1" and "2" to "01" and "02" in the row itself. Other values stay as they are, so a second
// call changes nothing.
void TipoConta(TLinhaModalidade& l) {
  const QString t = Txt(l, "TIPO_CONTA");
  if (t == QLatin1String("1") || t == QLatin1String("2")) l[QStringLiteral("TIPO_CONTA")] = QLatin1Char('0') + t;
}

// Checks a PIX row of code 45 in stages: a type without its key, then the key's pattern, then the
// required fields. The order decides the message: type 02 with a blank key is told to fill in the
// key, where the pattern test would complain about the e-mail. A row with neither type nor key
// gets through the first two stages and is stopped by the last.
std::optional<TRecusaModalidade> Pix(TLinhaModalidade& l, int banco) {
  const auto a = [&]() -> std::optional<TRecusaModalidade> {
    if (!VazioModalidadeRegras(l, "TIPO_CHAVE") && VazioModalidadeRegras(l, "CHAVE_PIX"))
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
  // For 341 the account type is padded even when the pattern test below refuses the key; for 237
  // the padding comes after that test.
  if (banco == 341) TipoConta(l);
  if (auto r = bc()) return r;
  // 237 requires the account type as well, which the other branch leaves optional.
  if (banco == 237) {
    TipoConta(l);
    if (VazioModalidadeRegras(l, "TIPO_CHAVE") || VazioModalidadeRegras(l, "CHAVE_PIX") || VazioModalidadeRegras(l, "TIPO_CONTA") || VazioModalidadeRegras(l, "FINALIDADE_DOC"))
      return Aviso(QStringLiteral("Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são "
                                  "obrigatórios para a modalidade 45.") + kVerificar);
  } else if (VazioModalidadeRegras(l, "TIPO_CHAVE") || VazioModalidadeRegras(l, "CHAVE_PIX") || VazioModalidadeRegras(l, "FINALIDADE_DOC")) {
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
  // The size is tested first because Repetido and Dv index into the digits.
  if (d.size() != 14 || Repetido(d)) return false;
  // p1 serves the 12 base digits. p2 has one weight more, since the second sum also takes in the
  // first check digit, at weight 2.
  const std::vector<int> p1{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, p2{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  return Dv(d, 12, p1) == d[12].digitValue() && Dv(d, 13, p2) == d[13].digitValue();
}

bool CpfValido(const QString& texto) {
  const QString d = Digitos(texto);
  if (d.size() != 11 || Repetido(d)) return false;
  // Same scheme as the CNPJ with 9 base digits, but the weights fall straight to 2 with no restart
  // at 9.
  const std::vector<int> p1{10, 9, 8, 7, 6, 5, 4, 3, 2}, p2{11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  return Dv(d, 9, p1) == d[9].digitValue() && Dv(d, 10, p2) == d[10].digitValue();
}

// PaginaDoBanco returns a position in this table, so inserting or moving a row changes the numbers
// callers get. The fourth value is the layout: 237 has a row for 0 and one for 1, and the others
// hold -1 for any layout. The flag after the list control's name is true for 41, 422, 637, 748 and
// 756; ListaFixa has no entry for those controls, while it has one for each of the others.
const std::vector<TPaginaBanco>& PaginasBanco() {
  static const std::vector<TPaginaBanco> paginas{
      {1, "TabBrasil", "Banco do Brasil", -1, "dbFormaLancamento", false, "pgFormaLancBB",
       {{"TabCreditoCCBB", "Crédito em Conta Corrente"},
        {"TabDupBancariaBB", "Liquidação de Títulos em Carteira de Cobrança"},
        {"TabTributoBB", "Tributo"}},
       "pnlFavorecidoBB", "pnlDadosFavorecidoBB", 'P'},
      {33, "TabSantander", "Santander", -1, "dbFormaLancamentoSantander", false, "pgFormaLancSantander",
       {{"TabCreditoCCSantander", "Crédito em Conta Corrente"},
        {"TabDupBancariaSantander", "Liquidação de Títulos em Carteira de Cobrança"},
        {"TabTributoSantander", "Tributo "},
        {"TabIpvaSantander", "Ipva"},
        {"TabContasTributosComCodigoBarrasSantander", "Contas e Tributos com Código de Barras"}},
       "pnlFavorecidoSantander", "pnlDadosFavorecidoSantander", 'P'},
      {41, "tabBanrisul", "Banrisul", -1, "cmbBanrisulModalidade", true, "pgcBanrisulTipoDocumentos",
       {{"tabBanrisulContaCorrente", "Crédito em Conta Corrente"},
        {"tabBanrisulTT", "Liquidação de Títulos em Carteira de Cobrança"},
        {"tabBanrisulContasTributosComCodigoBarras", "Contas e Tributos com Código de Barras"},
        {"tabBanrisulTributo", "Tributo"}},
       "PnlBanrisulFavorecido", "PnlBanrisulFavorecido", 'P'},
      {237, "TabBradesco", "Bradesco", 0, "DBComboBox1", false, "PageControl2",
       {{"TabSheet_cc", "Crédito em Conta Corrente"},
        {"TabSheet_doc", "DOC - Documento de Ordem de Crédito"},
        {"TabSheet_terceiro", "Título de Terceiro"},
        {"TabSheet_ChequeOp", "Cheque OP"},
        {"TabDDA", "Rastreamento de Títulos (DDA)"}},
       "pnlFavorecidoBradescoPagfor", "pnlFavorecidoBradescoPagfor", 'T'},
      {237, "TabBradescoCNAB240", "Bradesco", 1, "DBCBFormaLancamentoBradesco", false, "pgFormaLancBradesco",
       {{"TabCreditoCCBradesco", "Crédito em Conta Corrente"},
        {"TabDupBancariaBradesco", "Liquidação de Títulos em Carteira de Cobrança"},
        {"TabTributoBradesco", "Tributo "},
        {"TabIpvaBradeco", "Ipva"},
        {"TabContasTributosComCodigoBarras", "Contas e Tributos com Código de Barras"},
        {"TabPix", "Pix"}},
       "pnlFavorecidoBradesco", "pnlDadosFavorecidoBradesco", 'P', "pnlDadosFavorecidoBradesco"},
      {341, "TabItau", "Itaú", -1, "dbFormaLancamentoItau", false, "pgFormaLancItau",
       {{"TabCreditoCCItau", "Crédito em Conta Corrente"},
        {"TabDupBancariaItau", "Liquidação de Títulos em Carteira de Cobrança"},
        {"TabTributoItau", "Tributo "},
        {"TabIpvaItau", "Ipva"},
        {"tbPIX", "Pix"}},
       "pnlFavorecidoItau", "pnlDadosFavorecidoItau", 'P'},
      {356, "TabReal", "Banco Real", -1, "dbFormaLancamentoReal", false, "pgFormaLancReal",
       {{"TabCreditoCCReal", "Crédito em Conta Corrente"},
        {"TabDupBancariaReal", "Liquidação de Títulos em Carteira de Cobrança"},
        {"TabTributoReal", "Tributo "},
        {"TabIpvaReal", "Ipva"}},
       "pnlFavorecidoReal", "pnlDadosFavorecidoReal", 'P'},
      {399, "TabHSBC", "HSBC", -1, "DBComboBox2", false, "pgcHSBC",
       {{"TabSheet1HSBC", "Crédito em Conta Corrente"},
        {"TabSheet2HSBC", "Liquidação de Títulos em Carteira de Cobrança no HSBC"}},
       "pnlFavorecidoHSBC", "pnlFavorecidoHSBC", 'T'},
      {409, "TabUnibanco", "Unibanco", -1, "dbFormaLancamentoUnb", false, "pgFormaLancUnb",
       {{"TabCreditoCCUnb", "Crédito em Conta Corrente"},
        {"TabDupBancariaUnb", "Liquidação de Títulos em Carteira de Cobrança"},
        {"TabTributoUnb", "Tributo "}},
       "pnlFavorecidoUnb", "pnlDadosFavorecidoUnb", 'P'},
      {422, "tabSafra", "Safra", -1, "cmbSafraModalidade", true, "pgcSafraTipoDocumentos",
       {{"tabSafraContaCorrente", "Crédito em Conta Corrente"},
        {"tabSafraTitulo", "Liquidação de Títulos em Carteira de Cobrança"}},
       "PnlSafraFavorecido", "PnlSafraFavorecido", 'P'},
      {637, "tabSofisa", "Sofisa", -1, "cmbSofisaModalidade", true, "pgcSofisaTipoDocumentos",
       {{"tabSofisaContaCorrente", "Crédito em Conta Corrente"},
        {"tabSofisaTT", "Liquidação de Títulos em Carteira de Cobrança"},
        {"tabSofisaContasTributosComCodigoBarras", "Contas e Tributos com Código de Barras"},
        {"tabSofisaTributo", "Tributo"},
        {"tabSofisaPIX", "PIX"}},
       "pnlSofisaFavorecido", "pnlSofisaFavorecido", 'P'},
      {745, "TabCitibank", "CitiBank", -1, "dbFormaLancamentoCtb", false, "pgFormaLancCtb",
       {{"TabCreditoCCCtb", "Crédito em Conta Corrente"},
        {"TabDupBancariaCtb", "Liquidação de Títulos em Carteira de Cobrança"}},
       "pnlFavorecidoCtb", "pnlDadosFavorecidoCtb", 'P'},
      {748, "TabSicredi", "Sicredi", -1, "LkCSicrediModalidade", true, "PgCSicredi",
       {{"TbSCreditoCCSicredi", "Crédito em Conta Corrente"},
        {"TbSDupBancariaSicredi", "Liquidação de Títulos Sicredi"},
        {"TbSContasTributosComCodigoBarrasSicredi", "Contas e Tributos com Código de Barras"},
        {"TbSTributoSicredi", "Tributo "}},
       "Pnl_FavorecidoCPF_CNPJSicredi", "Pnl_FavorecidoCPF_CNPJSicredi", 'N'},
      {756, "TbSSicoob", "SICOOB", -1, "DBLkC_ModalidadeSicoob", true, "PgCSicoob",
       {{"TbSCreditoCCSicoob", "Crédito em Conta Corrente"},
        {"TbSDupBancariaSicoob", "Liquidação de Títulos em Carteira de Cobrança"},
        {"TbSContasTributosComCodigoBarrasSicoob", "Contas e Tributos com Código de Barras"},
        {"TbSTributoSicoob", "Tributo "}},
       "PnlFavorecidoCPF_CNPJSicoob", "PnlFavorecidoCPF_CNPJSicoob", 'P'},
  };
  return paginas;
}

// The choices of one list control, as caption and code, looked up by the control's name. An
// unknown name gives an empty list rather than a failure. The reference stays valid for the whole
// run.
const std::vector<TEntradaLista>& ListaFixa(const QString& lista) {
  // A code has meaning only together with its list. "07" is TED CIP in DBComboBox1, DOC "D" in
  // dbFormaLancamentoItau and the GPS tribute in dbFormaLancamentoUnb, so a rule on codes has to
  // name the bank too. Codes are text: leading zeros count, and dbFormaLancamentoCtb uses three
  // digits.
  static const QMap<QString, std::vector<TEntradaLista>> listas{
      {QStringLiteral("DBComboBox1"),
       {{"Crédito Conta Corrente", "01"},
        {"Cheque OP - Ordem Pagamento", "02"},
        {"DOC - Documento Ordem de Crédito", "03"},
        {"Crédito Conta Corrente Real Time", "05"},
        {"TED CIP", "07"},
        {"TED STR", "08"},
        {"Título de Terceiro (Boleto Bancário)", "31"},
        {"Rastreamento de Titulo (DDA)", "30"}}},
      {QStringLiteral("DBComboBox2"),
       {{"Crédito Conta Corrente", "01"},
        {"Crédito Administrativo", "02"},
        {"DOC - Documento de Crédito", "03"},
        {"Crédito em Conta Poupança", "05"},
        {"Emissão de Cheque Salário", "07"},
        {"Arrecadação de Tributos Federais", "34"},
        {"Liquidação de Títulos em Carteira de Cobrança no HSBC", "30"},
        {"Liquidação de Títulos em Carteira em outros Bancos", "31"},
        {" ", ""}}},
      {QStringLiteral("dbFormaLancamento"),
       {{"Crédito em Conta Corrente", "01"},
        {"Crédito Administrativo", "02"},
        {"DOC/TED - Documento de Crédito", "03"},
        {"Cartão Salário", "04"},
        {"Crédito em Conta Poupança", "05"},
        {"OP à disposição", "10"},
        {"Liquidação de Títulos do próprio Banco", "30"},
        {"Pagamento de Títulos de outros Bancos", "31"},
        {"Pagamento de Contas e Tributos com Código de Barras", "11"},
        {"Tributo - DARF Normal", "16"},
        {"Tributo - GPS (Guia da Previdência Social)", "17"},
        {"Tributo - DARF Simples", "18"},
        {"Tributo - DARJ", "21"},
        {"Tributo - GARE-SP ICMS", "22"},
        {"Tributo - GARE-SP DR", "23"},
        {"Tributo - GARE-SP ITCMD", "24"}}},
      {QStringLiteral("dbFormaLancamentoReal"),
       {{"Crédito em Conta Corrente", "01"},
        {"Cheque Pagamento / Administrativo", "02"},
        {"DOC / TED", "03"},
        {"Recibo (OP à Disposição)", "10"},
        {"Pagamento de Contas e Tributos com Código de Barras", "11"},
        {"Tributo - DARF Normal", "16"},
        {"Tributo - GPS (Guia da Previdência Social)", "17"},
        {"Tributo - DARF Simples", "18"},
        {"Pagamento com Autenticação", "20"},
        {"Tributo - GARE SP ICMS", "22"},
        {"Tributo - GARE SP DR", "23"},
        {"Tributo - GARE SP ITCMD", "24"},
        {"Tributo - IPVA SP", "25"},
        {"Tributo - Licenciamento SP", "26"},
        {"Tributo - DPVAT SP", "27"},
        {"Liquidação de Títulos do Próprio Banco", "30"},
        {"Pagamento de Títulos de Outros Bancos", "31"},
        {"TED - Outra Titularidade", "41"},
        {"TED - Mesma Titularidade", "43"}}},
      {QStringLiteral("dbFormaLancamentoUnb"),
       {{"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01"},
        {"Crédito em Conta Corrente do Unibanco", "02"},
        {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03"},
        {"Ordem Pagamento/Cheque Administrativo", "04"},
        {"Liquidação de Títulos do Próprio Banco", "30"},
        {"Pagamento de Títulos de Outros Bancos", "31"},
        {"Tributo - DARF Simples", "05"},
        {"Tributo - DARF Normal", "06"},
        {"Tributo - GPS (Guia da Previdência Social)", "07"}}},
      {QStringLiteral("dbFormaLancamentoCtb"),
       {{"DOC COMPE", "071"},
        {"Transf. de fundos de uma conta Citibank para outra conta Citibank", "072"},
        {"Cheque administrativo", "073"},
        {"Pagamento de título bancário (Ficha de Compensação)", "081"},
        {"TED (novo)", "083"}}},
      {QStringLiteral("dbFormaLancamentoItau"),
       {{"CRÉDITO EM CONTA CORRENTE NO ITAÚ", "01"},
        {"CHEQUE PAGAMENTO/ADMINISTRATIVO", "02"},
        {"DOC \"C\"", "03"},
        {"CRÉDITO EM CONTA POUPANÇA NO ITAÚ", "05"},
        {"CRÉDITO EM CONTA CORRENTE DE MESMA TITULARIDADE", "06"},
        {"DOC \"D\"", "07"},
        {"ORDEM DE PAGAMENTO À DISPOSIÇÃO", "10"},
        {"PAGAMENTO DE CONCESSIONÁRIAS", "13"},
        {"DARF NORMAL", "16"},
        {"GPS - GUIA DA PREVIDÊNCIA SOCIAL", "17"},
        {"DARF SIMPLES", "18"},
        {"IPTU", "19"},
        {"GARE - SP ICMS", "22"},
        {"IPVA", "25"},
        {"DPVAT", "27"},
        {"GR-PR - COM CÓDIGO DE BARRAS", "28"},
        {"PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ", "30"},
        {"PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "31"},
        {"TED - OUTRO TITULAR", "41"},
        {"TED - MESMO TITULAR", "43"},
        {"CARTÃO SALÁRIO", "60"},
        {"PIX TRANSFERÊNCIA", "45"},
        {"PIX QR-CODE", "47"}}},
      {QStringLiteral("dbFormaLancamentoSantander"),
       {{"Crédito em Conta Corrente", "01"},
        {"Transferências para outros bancos (DOC, TED CIP e TED STR)", "03"},
        {"Crédito em Conta Poupança", "05"},
        {"Ordem de Pagamento/Recibo", "10"},
        {"Pagamento de Contas e Tributos com Código de Barras", "11"},
        {"Tributo - DARF Normal", "16"},
        {"Tributo - GPS (Guia da Previdência Social)", "17"},
        {"Tributo - DARF Simples", "18"},
        {"Caixa \"Autenticação\"", "20"},
        {"Tributo - GARE SP ICMS", "22"},
        {"Tributo - GARE SP DR", "23"},
        {"Tributo - GARE SP ITCMD", "24"},
        {"Tributo - IPVA SP, RS e MG", "25"},
        {"Tributo - LICENCIAMENTO SP, RS e MG", "26"},
        {"Tributo - DPVAT SP, RS e MG", "27"},
        {"Liquidação de Títulos do Próprio Banco", "30"},
        {"Liquidação de Títulos outros Bancos", "31"},
        {"Ordem de Crédito por Teleprocessamento - OCT", "35"}}},
      // Sorted as the combo shows it; the captions keep the trailing tab (and blank) they are stored with.
      {QStringLiteral("DBCBFormaLancamentoBradesco"),
       {{"Cadastro de favorecidos \t", "99"},
        {"Cartão Salário\t", "04"},
        {"Cheque Pagamento / Administrativo\t", "02"},
        {"Crédito em Conta Corrente\t", "01"},
        {"Crédito em Conta Poupança\t", "05"},
        {"Débito em Conta Corrente\t", "50"},
        {"Depósito Judicial em Conta Corrente\t", "71"},
        {"Depósito Judicial em Poupança\t", "72"},
        {"DOC/TED\t", "03"},
        {"Extrato de Conta Corrente\t", "40"},
        {"Extrato de Conta Investimento\t", "73"},
        {"Extrato para Gestão de Caixa\t", "70"},
        {"Liquidação de Títulos do Próprio Banco", "30"},
        {"OP à Disposição\t", "10"},
        {"Pagamento com Autenticação\t", "20"},
        {"Pagamento de Contas e Tributos com Código de Barras\t", "11"},
        {"Pagamento de Títulos de Outros Bancos", "31"},
        {"Pix QR-CODE", "47"},
        {"Pix Transferência", "45"},
        {"TED - Mesma Titularidade \t", "43"},
        {"TED - Outra Titularidade \t", "41"},
        {"TED para Transferência de Conta Investimento\t", "44"},
        {"Tributo - DARF Normal\t", "16"},
        {"Tributo - DARF Simples\t", "18"},
        {"Tributo - DARJ\t", "21"},
        {"Tributo - DPVAT\t", "27"},
        {"Tributo - GARE-SP DR\t", "23"},
        {"Tributo - GARE-SP ICMS\t", "22"},
        {"Tributo - GARE-SP ITCMD\t", "24"},
        {"Tributo - GPS (Guia da Previdência Social)\t", "17"},
        {"Tributo - IPTU - Prefeituras\t", "19"},
        {"Tributo - IPVA\t", "25"},
        {"Tributo - Licenciamento\t", "26"}}},
  };
  // Static, because a reference to a local list would dangle after the return.
  static const std::vector<TEntradaLista> nenhuma;
  const auto it = listas.constFind(lista);
  return it == listas.cend() ? nenhuma : *it;
}

// Substring search: "03" is found in "01 03 05". QString::contains is true for empty text, so
// without the first test a blank code would belong to every group. Pass a whole code, as a part
// such as "0" would be found too.
bool NoGrupo(const QString& grupo, const QString& codigo) { return !codigo.isEmpty() && grupo.contains(codigo); }

// Tests the key by itself and lets an empty one pass, unlike Pix, which refuses a type without a
// key. Types other than 02 and 03 have no pattern to meet.
std::optional<QString> ChecaChavePix(const QString& tipo, const QString& chave) {
  const QString t = chave.trimmed();
  if (tipo == QLatin1String("02") && !t.isEmpty() && !t.contains(u'@'))
    return QStringLiteral("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.");
  if (tipo == QLatin1String("03") && !t.isEmpty() && t.size() != 11 && t.size() != 14)
    return QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.");
  return std::nullopt;
}

// Position of the bank's row in PaginasBanco, or -1 when it has none, so test the result before
// using it as an index. For 237 exactly "CNAB 240" leads to the row with 1, and other text, blank
// included, to the row with 0.
int PaginaDoBanco(double banco, const QString& leiaute) {
  const bool cnab240 = leiaute == QLatin1String("CNAB 240");
  const auto& ps = PaginasBanco();
  for (size_t i = 0; i < ps.size(); ++i)
    if (ps[i].banco == banco && (ps[i].leiaute < 0 || ps[i].leiaute == int(cnab240))) return int(i);
  return -1;
}

// The first refusal ends the run and hides later ones, while changes already made stay in `l`: a
// PIX row of 237 can be refused for its amount with its account type already padded. An empty
// result means the row passed. `ctx` is read and not changed.
std::optional<TRecusaModalidade> ChecaModalidade(TLinhaModalidade& l, const TContextoModalidade& ctx) {
  // A blank bank becomes 0, which matches none of the bank rules; the row then meets the
  // missing-bank refusal further down, unless an earlier test stops it.
  const int b = int(Num(l, "CODIGO_BANCO_MODALIDADE"));
  const int s = int(Num(l, "CODIGO_BANCO_FORNECEDOR"));
  // Tests on `mt` tell "1" from "01"; tests on the number `m` do not.
  const QString mt = Txt(l, "MODALIDADE_PAGAMENTO");
  const int m = Modalidade(l);
  // 1. bank rules for PIX and the favoured party's document
  if (b == 237) {
    if (mt == QLatin1String("45"))
      if (auto r = Pix(l, 237)) return r;
    if (mt == QLatin1String("47")) {
      TipoConta(l);
      if (VazioModalidadeRegras(l, "PIX_QRCODE") || VazioModalidadeRegras(l, "TIPO_CONTA") || VazioModalidadeRegras(l, "FINALIDADE_DOC"))
        return Aviso(QStringLiteral("Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios "
                                    "para a modalidade 47.") + kVerificar);
    }
    // For 237 the PIX tests come before this one; for 341 below, the document comes first.
    if (auto r = Documento(l, ctx)) return r;
  } else if (b == 399) {
    // A FINALIDADE_DOC of 22 lifts the document test for this bank.
    if (Num(l, "FINALIDADE_DOC") != 22)
      if (auto r = Documento(l, ctx)) return r;
  } else if (b == 1) {
    // Codes 11, 16 to 18 and 21 to 24 are the bar-coded bills and tributes of dbFormaLancamento;
    // they go without the document test.
    if (!(m == 11 || Entre(m, {{16, 18}, {21, 24}})))
      if (auto r = Documento(l, ctx)) return r;
  } else if (b == 275) {
    // Unlike bank 1, codes 11 and 21 are tested here, while 25 to 27 are exempt.
    if (!Entre(m, {{16, 18}, {22, 27}}))
      if (auto r = Documento(l, ctx)) return r;
  } else if (b == 409) {
    // In dbFormaLancamentoUnb 05, 06 and 07 are the tributes, though 05 is a savings credit in
    // other lists.
    if (!Entre(m, {{5, 7}}))
      if (auto r = Documento(l, ctx)) return r;
  } else if (b == 341) {
    // The exempt codes are taxes in dbFormaLancamentoItau, such as DARF (16) and IPVA (25). 13,
    // PAGAMENTO DE CONCESSIONÁRIAS, is still tested.
    if (!(Entre(m, {{16, 19}}) || m == 22 || m == 25 || m == 27 || m == 28))
      if (auto r = Documento(l, ctx)) return r;
    if (mt == QLatin1String("45"))
      if (auto r = Pix(l, 341)) return r;
    if (mt == QLatin1String("47")) {
      TipoConta(l);
      // Unlike 237, a QR code row of 341 does not need the account type, though it is padded
      // above.
      if (VazioModalidadeRegras(l, "PIX_QRCODE") || VazioModalidadeRegras(l, "FINALIDADE_DOC"))
        return Aviso(QStringLiteral("Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a "
                                    "modalidade 47.") + kVerificar);
    }
  }
  // 3. amount against the title's net value, to the cent
  const double valor = Num(l, "VALOR");
  const double base = ctx.valorTotal - ctx.valorBaixada;
  // With valorTotal 800 and valorBaixada 100 the base is 700. A new row of 250 makes 950; the same
  // 250 typed over a row saved with 200 makes 700 - 200 + 250 = 750, so the old amount is not
  // counted twice.
  const double total = ArredondaValor(2, ctx.inserindo ? base + valor : base - ctx.valorGravado + valor);
  // Both sides are rounded to cents first, so tiny binary remainders cannot cause a refusal. An
  // equal amount passes.
  if (ArredondaValor(2, ctx.tituloLiquido) < total)
    return Aviso(QStringLiteral("O valor a pagar não pode ser maior que o valor do título!"), "VALOR");
  // 4. bill value against the title's values
  if (s != 33) {
    // Centavos passes each amount through its two-decimal text, so equal cents compare equal with
    // !=. A missing bill value reads as 0 and skips the test, and matching one of the three title
    // amounts is enough.
    const double doc = Centavos(Num(l, "VALOR_DOCUMENTO"));
    if (doc > 0 && doc != Centavos(ctx.tituloValor) && doc != Centavos(ctx.tituloAberto) &&
        doc != Centavos(ctx.tituloAtualizado))
      return Aviso(QStringLiteral("Atenção! O valor aberto do título é diferente do valor contido na linha "
                                  "digitável do Boleto. Verifique!"), "MODALIDADE");
  }
  // 5. Bradesco account digits
  if (s == 237 && mt == QLatin1String("31")) {
    // The condition looks at `s`, the supplier's bank, not at the paying bank `b`.
    const QString conta = Txt(l, "CONTA_CORRENTE_FORNECEDOR");
    // Refused before the digits are derived, so DigitoAgenciaConta gets an account without dots or
    // dashes.
    if (conta.contains(u'.') || conta.contains(u'-'))
      return Aviso(QStringLiteral("Atenção! A Conta Corrente informada(") + conta +
                   QStringLiteral(") possui caracteres especiais. Verifique o cadastro de Entidades!"));
    // Both digits are computed and written over those the row held.
    l[QStringLiteral("DIGITO_AGENCIA_FORNECEDOR")] = DigitoAgenciaConta(Txt(l, "CODIGO_AGENCIA_FORNECEDOR"));
    l[QStringLiteral("DIGITO_CONTA_FORNECEDOR")] = DigitoAgenciaConta(conta);
  }
  // 6. paying bank
  if (VazioModalidadeRegras(l, "CODIGO_BANCO_MODALIDADE")) return Erro(QStringLiteral("É necessário informar o Banco! "));
  // 7. same-bank and other-bank rules
  const auto em = [&](std::initializer_list<const char*> cs) {
    for (const char* c : cs)
      if (mt == QLatin1String(c)) return true;
    return false;
  };
  // Together with the next rule this covers the coded entries of DBComboBox2: these six need a
  // supplier at 399, while 03 and 31 need another bank.
  if (b == 399 && em({"01", "02", "05", "07", "34", "30"}) && s != b)
    return Aviso(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"));
  if (b == 399 && em({"03", "31"}) && s == b)
    return Aviso(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"));
  // 01 is left out, as dbFormaLancamentoUnb lists it as the credit to accounts at other banks.
  if (b == 409 && em({"02", "03", "04"}) && s != 409)
    return Aviso(QStringLiteral("Atenção! Esta modalidade de pagamento só é permitida entre contas do banco "
                                "409-Unibanco!."));
  // 8. Santander clears a bar code the modality does not use
  if (b == 33 && !em({"11", "30", "31"})) l[QStringLiteral("CODIGO_BARRA_BOLETO")].clear();
  // 9. bar-coded bills
  const auto boleto = [&]() -> std::optional<TRecusaModalidade> {
    // Runs before the test for 11, so the bank is filled in for other modalities as well.
    if (VazioModalidadeRegras(l, "CODIGO_BANCO")) l[QStringLiteral("CODIGO_BANCO")] = QString::number(b);
    if (mt != QLatin1String("11")) return std::nullopt;
    if (VazioModalidadeRegras(l, "CODIGO_BARRA_BOLETO"))
      return Erro(QStringLiteral("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."));
    // A date counts as missing when it is blank or "0".
    const auto semData = [&](const char* c) { return VazioModalidadeRegras(l, c) || Txt(l, c) == QLatin1String("0"); };
    if (semData("DATA_VENCIMENTO_BOLETO"))
      return Erro(QStringLiteral("Atenção! É obrigatório o preenchimento da data vencimento Por favor verique."));
    if (semData("DATA_PAGAMENTO_BOLETO"))
      return Erro(QStringLiteral("Atenção! É obrigatório o preenchimento da data pagamento Por favor verique."));
    return std::nullopt;
  };
  // The bill rules apply to 237 under this layout and to 756; a row with code 11 at another bank
  // is not held to them here.
  if (b == 237 && ctx.leiautePagfor == QLatin1String("CNAB 240")) {
    if (auto r = boleto()) return r;
  } else if (b == 756) {
    // For 756 the document test stands here, so the amount tests above speak first.
    if (auto r = Documento(l, ctx)) return r;
    if (auto r = boleto()) return r;
    // Clearing comes after both tests, so a row they refuse keeps its reference data. On
    // acceptance, code 16 alone keeps these four fields.
    if (mt != QLatin1String("16"))
      for (const char* c : {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS",
                            "ID_PARAMETRO_PAGAMENTO_INSS"})
        l[QLatin1String(c)].clear();
  }
  return std::nullopt;
}
