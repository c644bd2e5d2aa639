/*
 * Holds the fixed tables that say which dataset column feeds which JSON member, and under which
 * type rule. TDeDadosParaJSON::Create makes one entry, TMapaColunas::Add appends it and owns it,
 * and MapaBoleto and MapaImpressao fill a map on their first call and hand out the same constant
 * object afterwards. The JSON builder walks the entries in order, so the order of the table is
 * also the order in which members are written.
 */
#include "module/bank_slips/plugboleto/UDeDadosParaJSON.h"

std::unique_ptr<TDeDadosParaJSON> TDeDadosParaJSON::Create(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI,
                                                           TJSONTipoCampo ATipoDoCampoJSon) {
  auto e = std::make_unique<TDeDadosParaJSON>();
  e->NomeColunaDataSet = ANomeColunaDataSet;
  e->NomeColunaAPI = ANomeColunaAPI;
  e->TipoDoCampoJSON = ATipoDoCampoJSon;
  return e;
}

void TMapaColunas::Add(const QString& coluna, const QString& api, TJSONTipoCampo tipo) {
  entradas_.push_back(TDeDadosParaJSON::Create(coluna, api, tipo));
}

// Linear search that returns the first match, so with a repeated column the earlier entry wins.
// Entries without a column are skipped, which makes a search for an empty name give nullptr
// instead of some unfed member. The map keeps ownership; the pointer stays good while the map
// lives, even if Add is called again, because the vector holds pointers and not the entries
// themselves.
const TDeDadosParaJSON* TMapaColunas::Procura(const QString& coluna) const {
  for (const auto& e : entradas_)
    if (!e->NomeColunaDataSet.isEmpty() && e->NomeColunaDataSet.compare(coluna, Qt::CaseInsensitive) == 0) return e.get();
  return nullptr;
}

const TMapaColunas& MapaBoleto() {
  static const TMapaColunas mapa = [] {
    using T = TJSONTipoCampo;
    // The table puts the API name first and the column second, the reverse of the parameters of
    // Add.
    struct E {
      const char *api, *coluna;
      T tipo;
    };
    // An empty column still produces a member: no field is found for it, so a tpString entry is
    // sent as an empty string. A column absent from the dataset is treated the same way, which is
    // why a wrong column name shows up as a blank value and not as an error.
    static const E entradas[] = {
        {"TituloLocalPagamento", "LOCAL_PAGAMENTO", T::tpString},
        {"CedenteContaNumero", "CONTA_CORRENTE_DEFAULT", T::tpString},
        {"CedenteContaNumeroDV", "DIGITO_CONTA_CORRENTE_DEFAULT", T::tpString},
        {"CedenteConvenioNumero", "ID_ESPECIE_COBRANCA", T::tpString},
        {"CedenteContaCodigoBanco", "CODIGO_BANCO", T::tpString},
        {"SacadoCPFCNPJ", "CNPJ_CLIENTE", T::tpString},
        {"SacadoEmail", "EMAIL_FINANCEIRO", T::tpString},
        {"SacadoEnderecoNumero", "ENDERECO_NUMERO_PLUGBOLETO", T::tpString},
        {"SacadoEnderecoBairro", "BAIRRO", T::tpString},
        {"SacadoEnderecoCep", "CEP", T::tpString},
        {"SacadoEnderecoCidade", "CIDADE", T::tpString},
        {"SacadoEnderecoComplemento", "COMPLEMENTO_CEDENTE", T::tpString},
        {"SacadoEnderecoLogradouro", "ENDERECO", T::tpString},
        {"SacadoEnderecoPais", "SacadoEnderecoPais", T::tpString},
        {"SacadoEnderecoUf", "UF", T::tpString},
        {"SacadoNome", "NOME_CLIENTE", T::tpString},
        {"SacadoTelefone", "SacadoTelefone", T::tpString},
        {"SacadoCelular", "SacadoCelular", T::tpString},
        {"TituloDataEmissao", "DATA_EMISSAO", T::tpString},
        {"TituloDataVencimento", "DATA_VENCIMENTO", T::tpString},
        {"TituloNossoNumero", "NUMERO_TITULO_BANCO", T::tpString},
        {"TituloNumeroDocumento", "NUMERO_TITULO", T::tpString},
        {"TituloValor", "VALOR", T::tpMoney},
        {"TituloAceite", "ACEITE_COBRANCA", T::tpString},
        {"TituloDocEspecie", "TituloDocEspecie", T::tpString},
        {"TituloCodDesconto", "", T::tpString},
        {"TituloDataDesconto", "DATA_DESCONTO", T::tpString},
        {"TituloValorDescontoTaxa", "DESCONTO", T::tpString},
        {"TituloCodDesconto2", "", T::tpString},
        {"TituloDataDesconto2", "", T::tpString},
        {"TituloValorDescontoTaxa2", "", T::tpString},
        {"TituloCodigoJuros", "", T::tpString},
        {"TituloDataJuros", "", T::tpString},
        {"TituloValorJuros", "", T::tpString},
        {"TituloCodigoMulta", "TituloCodigoMulta", T::tpString},
        {"TituloDataMulta", "TituloDataMulta", T::tpString},
        {"TituloValorMultaTaxa", "MULTA", T::tpString},
        {"titulocodprotesto", "CODIGO_PROTESTO", T::tpString},
        {"TituloPrazoProtesto", "DIAS_PROTESTO", T::tpString},
        {"TituloCodBaixaDevolucao", "", T::tpString},
        {"TituloPrazoBaixa", "", T::tpString},
        {"TituloSacadorAvalista", "", T::tpString},
        {"TituloSacadorAvalistaEndereco", "", T::tpString},
        {"TituloSacadorAvalistaCidade", "", T::tpString},
        {"TituloSacadorAvalistaCEP", "", T::tpString},
        {"TituloSacadorAvalistaUF", "", T::tpString},
        {"TituloInscricaoSacadorAvalista", "", T::tpString},
        {"TituloEmissaoBoleto", "", T::tpString},
        {"TituloCategoria", "", T::tpString},
        {"TituloPostagemBoleto", "", T::tpString},
        {"TituloCodEmissaoBloqueto", "", T::tpString},
        {"TituloOutrosAcrescimos", "", T::tpString},
        {"TituloInformacoesAdicionais", "", T::tpString},
        {"TituloInstrucoes", "", T::tpString},
        {"TituloParcela", "", T::tpString},
        {"TituloVariacaoCarteira", "", T::tpString},
        {"TituloCodigoReferencia", "", T::tpString},
        {"TituloTipoCobranca", "", T::tpString},
        {"hibrido", "hibrido", T::tpBoolean},
    };
    TMapaColunas m;
    // Here the two names change places to suit Add; swapping them back would search the dataset
    // for API names.
    for (const E& e : entradas) m.Add(QString::fromLatin1(e.coluna), QString::fromLatin1(e.api), e.tipo);
    return m;
  }();
  return mapa;
}

const TMapaColunas& MapaImpressao() {
  static const TMapaColunas mapa = [] {
    TMapaColunas m;
    // A dataset without this column gives TipoImpressao the value 0, the default of tpInteger.
    m.Add(QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"), QStringLiteral("TipoImpressao"), TJSONTipoCampo::tpInteger);
    return m;
  }();
  return mapa;
}
