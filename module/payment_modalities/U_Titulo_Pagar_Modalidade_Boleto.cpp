/*
 * Tells which controls hold a bank slip's code and judges the code itself. PaginaBoleto picks the
 * paying bank's row from a fixed table. ChecaCodigoBoleto tests a code as typed line or as bar
 * code and returns the message to show, if there is one. LinhaDigitavelParaCodigoBarras reorders a
 * typed line without testing it, so a wrong line gives a wrong bar code.
 */
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Boleto.h"

#include "module/framework/U_Utilitarios.h"

const std::vector<TPaginaBoleto>& PaginasBoleto() {
  using E = TPaginaBoleto;
  // Built on the first call and kept for the whole run, so the pointers PaginaBoleto hands out
  // stay valid. Values are positional and must follow the struct's field order. Bank 237 has two
  // rows, told apart by the second value.
  static const std::vector<TPaginaBoleto> kPaginas = {
      {1, -1, "TabDupBancariaBB", "edtCodBarBB", "rgTipoLayoutBB", "lblCodBarBB", "btnLimpaCodBarBB", "30, 31", nullptr,
       E::Comum, false},
      {33, -1, "TabDupBancariaSantander", "edtCodBarSantander", "rgTipoLayoutSantander", "lblCodBarSantander",
       "btnLimpaCodBarSantander", "11, 30, 31", nullptr, E::Comum, true},
      {41, -1, "tabBanrisulTT", "edtBanrisulCodBarraTT", "rgTipoLayoutBanrisul", "lblCodBarBanrisul",
       "btnLimpaCodBarBanrisul", "30, 31", "edtBanrisulBancoFornecedorTT", E::Comum, false},
      {237, 1, "TabDupBancariaBradesco", "edtCodBarBradesco", "rgTipoLayoutBradesco", "Label230",
       "btnLimpaCodBarBradesco", "19, 30, 31", nullptr, E::Comum, false},
      {237, 0, "TabSheet_terceiro", "ed_Codigo_Barra", "rg_Linha_Barra", "lblCodigoBarraTerceiro", "btnLimpaCodigoBarra",
       "31", nullptr, E::Comum, false},
      {341, -1, "TabDupBancariaItau", "edtCodBarItau", "rgTipoLayoutItau", "lblCodBarItau", "btnLimpaCodBarItau",
       "13, 19, 28, 30, 31", nullptr, E::ComColunas, false},
      {356, -1, "TabDupBancariaReal", "edtCodBarReal", "rgTipoLayoutReal", "lblCodBarReal", "btnLimpaCodBarReal",
       "30, 31", nullptr, E::Comum, false},
      {399, -1, "TabSheet2HSBC", "edtCodBarHSBC", "rgTipoLayoutHSBC", "lblCodBarHSBC", "btnLimpaCodBarHSBC", "31", nullptr,
       E::Comum, false},
      {409, -1, "TabDupBancariaUnb", "edtCodBarUnb", "rgTipoLayoutUnb", "lblCodBarUnb", "btnLimpaCodBarUnb", "30, 31",
       nullptr, E::Comum, false},
      {422, -1, "tabSafraTitulo", "edtSafraCodBarraTT", "rgTipoLayoutSafra", "lblCodBarSafra", "btnLimpaCodBarSafra",
       "CAB, COB", "edtSafraBancoFornecedorTT", E::ComColunas, false},
      {637, -1, "tabSofisaTT", "edtSofisaCodBarraTT", "rgTipoLayoutSofisa", "lblCodBarSofisa", "btnLimpaCodBarSofisa",
       "30, 31", "edtSofisaBancoFornecedorTT", E::Comum, false},
      {745, -1, "TabDupBancariaCtb", "edtCodBarCtb", "rgTipoLayoutCtb", "lblCodBarCtb", "btnLimpaCodBarCtb", "081",
       nullptr, E::Aparado, false},
      {748, -1, "TbSDupBancariaSicredi", "Edt_CodBarraSicredi", "rgTipoLayoutSicredi", "lblCodBarSicredi",
       "btnLimpaCodBarSicredi", "30, 31", "DBEdt_CodBancoFornSicredi", E::Comum, false},
      {756, -1, "TbSDupBancariaSicoob", "EdtCodBarraSicoob", "RdGTipoLayoutSicoob", "lblCodBarSicoob",
       "btnLimpaCodBarSicoob", "30, 31", "DBEdtCodBancoFornSicoob", E::Comum, false},
  };
  return kPaginas;
}

const TPaginaBoleto* PaginaBoleto(double banco, const QString& leiautePagfor) {
  // Layout text other than exactly "CNAB 240" counts as 0. This matters for 237 alone, as the
  // other rows hold -1 and match either way.
  const int cnab = leiautePagfor == QLatin1String("CNAB 240") ? 1 : 0;
  for (const TPaginaBoleto& p : PaginasBoleto())
    if (p.banco == banco && (p.cnab240 < 0 || p.cnab240 == cnab)) return &p;
  return nullptr;
}

QString LinhaDigitavelParaCodigoBarras(const QString& linha) {
  // Positions are 1-based; QString::mid copes with a line that ends early.
  const auto p = [&](int de, int ate) { return linha.mid(de - 1, ate - de + 1); };
  // The parts add up to 3 + 1 + 1 + 14 + 5 + 10 + 10 = 44. Positions 10, 21 and 32, the check
  // digits of the typed line's first three fields, are dropped, and position 33 becomes position 5
  // of the bar code.
  return p(1, 3) + p(4, 4) + p(33, 33) + p(34, 47) + p(5, 9) + p(11, 20) + p(22, 31);
}

std::optional<QString> ChecaCodigoBoleto(const QString& codigo, bool linhaDigitavel) {
  // The check digits sit at 5 (bar code) and up to 32 (typed line): a shorter code is a length
  // fault, not a digit fault.
  if (linhaDigitavel) {
    // Lines of 32 to 46 characters pass here and fail below with the digit message, since only
    // those of 47 reach ValidaLinhaDigitavel.
    if (codigo.size() > 47 || codigo.size() < 32)
      return QStringLiteral("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!");
    bool ok = false;
    // An exception leaves `ok` false, so a code the validator throws on gets the same message as a
    // wrong one.
    try {
      ok = codigo.size() == 47 ? ValidaLinhaDigitavel(codigo) : false;
    } catch (...) {
    }
    if (!ok) return QStringLiteral("Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!");
    return std::nullopt;
  }
  // Unlike the typed line, every length from 5 to 44 goes on to the validator.
  if (codigo.size() > 44 || codigo.size() < 5)
    return QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra Incorreta!");
  bool ok = false;
  try {
    ok = ValidaCodigoBarras(codigo);
  } catch (...) {
  }
  if (!ok) return QStringLiteral("Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!");
  return std::nullopt;
}

QString MensagemCodigoCurto(int posicaoMaxima, int tamanho) {
  return QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização desse "
                        "banco!\rExistem campos parametrizados que vão até a posição ") +
         QString::number(posicaoMaxima) + QStringLiteral(" e o código de barras informado possui apenas ") +
         QString::number(tamanho) + QStringLiteral(" posições.");
}
