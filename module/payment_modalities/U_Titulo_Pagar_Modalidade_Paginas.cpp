/*
 * Holds as tables the control names and code lists that link a payment modality to its sub-page
 * and its service types. PaginaListaBanco finds a bank's row, and the list in that row which holds
 * the modality code stands next to the name of its sub-page. GruposServico keeps similar lists for
 * the options of each radio group. The tables are built on first use and not changed afterwards,
 * so pointers and references into them stay valid.
 */
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Paginas.h"


// A list is codes parted by single blanks: two digits for four of the banks, letters such as CC or
// TED for 422. For 637, code 30 is in codigosTitulo and leads to tabSofisaTT, while 47 is in
// codigosPix and leads to tabSofisaPIX.
const std::vector<TPaginaListaBanco>& PaginasListaBanco() {
  // Values follow the struct's field order; write nullptr for a name the bank lacks, or the later
  // values move up a field. 422 has null for bills, tributes and PIX, and its {} sets the six
  // reference names to null. 637 is the one row with a PIX sub-page. Test such names for null
  // before use.
  static const std::vector<TPaginaListaBanco> paginas{
      {41, "pgcBanrisulTipoDocumentos", "PnlBanrisulFavorecido", "tabBanrisulContaCorrente", "01 03 05 10 41 43 45",
       "rgpBanrisulCamaraCompensacao", "edtBanrisulBancoFornecedor", "tabBanrisulTT", "20 30 31",
       "edtBanrisulBancoFornecedorTT", "tabBanrisulContasTributosComCodigoBarras", "RdGTipoLayoutTributosBanrisul",
       "tabBanrisulTributo", "16 17 18",
       {"lblBanrisulTributoNumeroReferencia", "edtBanrisulTributoNumeroReferencia", "lblBanrisulTributoCodPagamento",
        "edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento", "ettBanrisulTributoCodPagamento"},
       "LblExercicioBanrisul", "edtExercicioBanrisul", nullptr, nullptr},
      {422, "pgcSafraTipoDocumentos", "PnlSafraFavorecido", "tabSafraContaCorrente", "CC DOC TED CHQ",
       "rgpSafraCamaraCompensacao", "edtSafraBancoFornecedor", "tabSafraTitulo", "CAB COB", "edtSafraBancoFornecedorTT",
       nullptr, nullptr, nullptr, nullptr, {}, nullptr, nullptr, nullptr, nullptr},
      {637, "pgcSofisaTipoDocumentos", "pnlSofisaFavorecido", "tabSofisaContaCorrente", "01 03 04 05 41 43 44 50 70",
       "rgpSofisaCamaraCompensacao", "edtSofisaBancoFornecedor", "tabSofisaTT", "30 31", "edtSofisaBancoFornecedorTT",
       "tabSofisaContasTributosComCodigoBarras", "RdGTipoLayoutTributosSofisa", "tabSofisaTributo",
       "16 17 18 19 20 21 22 23 24 25 26 27",
       {"lblSofisaTributoNumeroReferencia", "edtSofisaTributoNumeroReferencia", "lblSofisaTributoCodPagamento",
        "edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento", "ettSofisaTributoCodPagamento"},
       "LblExercicioSofisa", "edtExercicioSofisa", "tabSofisaPIX", "45 47"},
      {756, "PgCSicoob", "PnlFavorecidoCPF_CNPJSicoob", "TbSCreditoCCSicoob", "01 03 05 41 43", "cxDBRadioGroup28",
       "DBEdit156", "TbSDupBancariaSicoob", "30 31", "DBEdtCodBancoFornSicoob", "TbSContasTributosComCodigoBarrasSicoob",
       "RdGTipoLayoutTributosSicoob", "TbSTributoSicoob", "16 17 18",
       {"Label310", "DBEdit189", "Label320", "Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob", "DBText25"},
       "LblExercicioSicoob", "DBEditExercicioSicoob", nullptr, nullptr},
      {748, "PgCSicredi", "Pnl_FavorecidoCPF_CNPJSicredi", "TbSCreditoCCSicredi", "01 03 05 10 41 43",
       "RGCompensacaoSicredi", "Edt_CredioBancoFornecedorSicredi", "TbSDupBancariaSicredi", "30 31",
       "DBEdt_CodBancoFornSicredi", "TbSContasTributosComCodigoBarrasSicredi", "RdGTipoLayoutTributosSicredi",
       "TbSTributoSicredi", "16 17 18",
       {"LblSicrediTributoNumeroReferencia", "EdtSicrediTributoNumeroReferencia", "LblSicrediTributoCodPagamento",
        "EdtSicrediTributoCodPagamento", "SpbSicrediTributoCodPagamento", "TxtSicrediTributoCodPagamento"},
       "LblExercicioSicredi", "EdtExercicioSicredi", nullptr, nullptr},
  };
  return paginas;
}

const TPaginaListaBanco* PaginaListaBanco(int banco) {
  for (const auto& p : PaginasListaBanco())
    if (p.banco == banco) return &p;
  // Null for a bank outside the table, such as 341, whose options are in GruposServico.
  return nullptr;
}

// An option allows the codes in its list. In rgTipoServicoItau, code 13 is listed by 20 and 80
// alone; 90 and 98 have no list to compare with.
const std::vector<TGrupoServico>& GruposServico() {
  // `valor` is unique within a group but not across groups: 22 stands in three of them, so find
  // the group by `nome` first. Values are text, and "01" is not "1".
  static const std::vector<TGrupoServico> grupos{
      {"rgTipoServicoItau",
       "TabCreditoCCItau",
       {{"Dividendos", "10", "01 02 03 05 10 41"},
        {"Debêntures ", "15", "01 02 03 10 41"},
        {"Fornecedores", "20", "01 02 03 05 06 07 10 13 30 31 41 43"},
        {"Tributos", "22", "16 17 18 19 21 22 25 27 28 29"},
        {"Salários", "30", "01 02 03 10 41 60"},
        {"Fundos De Investimentos", "40", "01 02 03 05 10 41"},
        {"Sinistros De Seguros", "50", "01 02 03 10 41"},
        {"Despesas Viajante Em Trânsito", "60", "01 02 03 10 41"},
        {"Representantes Autorizados", "80", "01 02 03 05 06 07 10 13 30 31 41 43"},
        {"Benefícios", "90", nullptr},
        {"Diversos", "98", nullptr}}},
      {"rgTipoServicoDupItau",
       "TabDupBancariaItau",
       {{"Pagamento Fornecedores", "20", "13 30 31"},
        {"Pagamentos Diversos", "98", "13 30 31"},
        {"Tributos", "22", "19 28"}}},
      {"rgTipoServicoBradesco",
       "TabCreditoCCBradesco",
       {{" Crédito em Conta", "01", "01 02 03 05 10 41"},
        {"Pagamento de Aluguel/Condomínio", "02", "01 02 03 10 41"},
        {"Pagamento de Duplicata/Títulos", "03", "01 02 03 05 10 30 31 41 43"},
        {"Pagamento de Dividendos", "04", "16 17 18 19 21 22 25 27"},
        {"Pagamento de Mensalidade Escolar", "05", "01 02 03 04 10 41"},
        {"Pagamento de Salários", "06", "01 02 03 05 10 41"},
        {"Pagamento a Fornecedores", "07", "01 02 03 10 41"},
        {"Operações de Câmbios/Fundos/Bolsa de Valores", "08", "01 02 03 10 41"},
        {"Repasse de Arrecadação/Pagamento de Tributos", "09", "01 02 03 05 06 10 30 31 41 43"},
        {"10", "10", nullptr},
        {"11", "11", nullptr},
        {"12", "12", nullptr},
        {"13", "13", nullptr},
        {"16", "16", nullptr},
        {"17", "17", nullptr},
        {"18", "18", nullptr},
        {"19", "19", nullptr}}},
      {"rgTipoServicoDupBradesco",
       "TabDupBancariaBradesco",
       {{"Pagamento Fornecedores", "20", "30 31"},
        {"Pagamentos Diversos", "98", "13 30 31"},
        {"Tributos", "22", "19 28"}}},
  };
  return grupos;
}
