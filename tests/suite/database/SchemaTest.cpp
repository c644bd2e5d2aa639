// The schema loads and carries every table and column the module reads and writes.
#include <gtest/gtest.h>

#include "Support.h"
#include "suite/database/Schema.h"

namespace {

// A table or view and the columns it must have. The column text serves twice: as the select list
// of the query and, in upper case, as the expected result.
struct TableCase {
  const char* table;
  // Names are separated by exactly one comma and one blank, since the text is compared whole with
  // a list joined that way. Where a list is split over several literals, each piece but the last
  // must end in ", " or two names run together. Upper or lower case makes no difference.
  const char* columns;
};

// Each table stands here once: its name becomes the test's name, and gtest refuses duplicates
// within one instantiation. A column newly used by the module is added to its table's entry, in
// any position, because the query asks for the columns in the order written here.
const TableCase kTables[] = {
    {"tavro.tavro_session", "name, c_value, n_value"},
    {"TAVRO.CONFIG_TAVRO",
     "ativa_log_auditoria, codigo_pais_empresa, inicio_reforma_tributaria, inicio_vigor_ref_tributaria, "
     "calculo_faturamento, insere_titulo_automatico_nf, imprime_recibo_pagar, aprovacao_pagamento, moeda_nacional, "
     "moeda_estrangeira1, conta_moeda_internacional, plano_contas_unificado, validar_cnpj_cpf, mascara_cnpj, "
     "mascara_cpf, data_sistema_custo_ne, imprime_duplicata, codigo_funcao_motorista, calculo_mora, calculo_multa, "
     "ativa_nota_entrada_unificada, inicio_imposto_entrada_auto, utiliza_objeto_custo_entrada, "
     "visualiza_numero_complemento, recupera_ipi, gerar_item_entrada, documento_nota_entrada, recibo_titulo_pagar, "
     "utiliza_replicacao_dados"},
    {"TAVRO.CLAUSULA_IN", "CHAVE, NUMERO, DATA, CARACTER"},
    {"TAVRO.LOG_TAVRO", "USUARIO, DATA, FORM, ACTION, OBSERVACAO"},
    {"TAVRO.parameters", "name"},
    {"TAVRO.EMPRESAS_PERMITIDAS", "codigo_empresa"},
    {"TAVRO.PERMISSAO_FORM", "usuario, form, no_insert, no_update, no_delete"},
    {"TAVRO_FIS.EMPRESA",
     "CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO, RAMO_ATIVIDADE, CGC, ENDERECO, CEP, BAIRRO, CIDADE, UF, NOME_FANTASIA, "
     "NUMERO, INCIDE_IPI, DEDUZ_ICMS_PIS, DEDUZ_ICMS_COFINS, DEDUZ_FECP_BASE_PIS, DEDUZ_FECP_BASE_COFINS, "
     "EXIGE_BENEFICIO_FISCAL_ICMS, CODIGO_EMPRESA_LOCAL, MAIL_FATURAMENTO_SAIDA"},
    {"tavro_ven.entidade", "id_entidade, ativa, nome, cpf_cnpj, tipo_entidade, simples_nacional, consumidor_final"},
    {"Tavro_Fin.Cliente",
     "codigo_cliente, uf, id_entidade, cgc, beneficio_pis_cofins, suframa, data_validade_suframa, orgao_publico"},
    {"tavro_mat.estado", "uf, codigo_regiao_uf, descricao_uf, codigo_orgao_sefaz, fuso_horario"},
    {"tavro_fin.cidade", "id_cidade, nome, uf"},
    {"TAVRO_MAT.FORNECEDOR",
     "CODIGO_FORNECEDOR, ID_ENTIDADE, CODIGO_BANCO, CGC, SITUACAO, FORMA_CALCULO_DIFAL, "
     "LIMINAR_EXCLUIR_ICMS_BASE_PIS, NATUREZA_ESTABELECIMENTO"},
    {"tavro_fin.homologacao_boleto",
     "id_especie_cobranca, sequencial_conta_corrente, versao_patch, homologado, chave_boleto"},
    {"tavro_fin.liberacao_vencimento_pagar",
     "codigo_empresa, codigo_fornecedor, numero_titulo, usuario_liberado, data_vencimento"},
    {"tavro_rh.funcionario", "username, cte_permitir_faturar, codigo_funcionario, id_entidade, nome, codigo_funcao, "
                             "alterar_distribuicao"},
    {"tavro_mat.integracao_api", "id_integracao_api, nome, url, usuario, senha, token, dominio"},
    {"tavro_mat.integracao_recurso",
     "id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure, ponteiro_integracao, frequencia, "
     "ultima_mensagem"},
    {"TAVRO_MAT.INTEGRACAO_LOG",
     "id_integracao_log, id_integracao_recurso, timestamp_log, identificador, chave, situacao, json_envio, "
     "json_retorno, mensagem_retorno, resolve_integracao, id_resolve_integracao"},
    {"TAVRO_MAT.V_NOTA_ENTRADA",
     "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DOCUMENTO, NUMERO_COMPLEMENTO, "
     "DATA_EMISSAO, DATA_ENTRADA, DATA_LIVRO, ORIGEM, SITUACAO, CONFERIDA, SEQUENCIAL_CATEGORIA_ENTRADA, "
     "CODIGO_FORNECEDOR, CODIGO_CLIENTE, SEQUENCIAL_TRANSPORTADORA, CODIGO_INDICE, CODIGO_OBJETO_CUSTO, "
     "CODIGO_EMPENHO, ID_NOTA_FISCAL, NOTA_SAIDA, CHAVE_ACESSO_NFE, UF, UF_DESTINO, TOTAL_PRODUTOS, DESCONTOS, FRETE, "
     "DESPESAS_ACESSORIAS, VALOR_IPI, SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_TOTAL, DATA_BAIXA_DIVERGENCIA, "
     "USUARIO_BAIXA_AJUSTE, DATA_BAIXA_AJUSTE, ID_PROPRIEDADE_RURAL, ID_ORDEM_COMPRA_GADO, ESPECIE_VOLUMES, "
     "PLACA_VEICULO, UF_PLACA, PESO_BRUTO, PESO_LIQUIDO, TIPO_FRETE, ID_MODALIDADE_TRANSPORTE, ID_MODELO_DOCUMENTO_EFD, "
     "ID_CONTROLE_TIMBRADO, FORMA_PAGAMENTO, CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO, ORIGEM_FRETE, DESTINO_FRETE, "
     "OBSERVACOES, OBSERVACOES_ADICIONAIS, OBSERVACAO_MANUAL_LIVRO, BASE_CALCULO_IBS_CBS, VALOR_DIFERIMENTO_IBS_UF, "
     "VALOR_IBS_UF_DEVOLVIDO, VALOR_TOTAL_IBS_UF, VALOR_DIFERIMENTO_IBS_MUN, VALOR_IBS_MUN_DEVOLVIDO, "
     "VALOR_TOTAL_IBS_MUN, VALOR_TOTAL_IBS, VALOR_TOTAL_PRESUMIDO_IBS, VALOR_TOTAL_PRESUMIDO_IBS_SUS, "
     "VALOR_DIFERIMENTO_CBS, VALOR_CBS_DEVOLVIDO, VALOR_TOTAL_CBS, VALOR_TOTAL_PRESUMIDO_CBS, "
     "VALOR_TOTAL_PRESUMIDO_CBS_SUS, CGC_FORNECEDOR, RAZAO_SOCIAL_FORNECEDOR"},
    {"TAVRO_MAT.ITEM_NOTA_ENTRADA", "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL, VALOR_ICMS_ST"},
    {"TAVRO_MAT.CATEGORIA_NOTA_ENTRADA",
     "SEQUENCIAL_CATEGORIA_ENTRADA, NOME_CATEGORIA, IMPRIME_NOTA_DEVOLUCAO, SOLICITAR_BOLETIM_OCORRENCIA, "
     "ID_MODELO_DOCUMENTO_EFD, UTILIZA_PERMISSAO_USUARIO, DEVOLUCAO, ATUALIZA_ESTOQUE_ENTRADA, RESSARCIMENTO_ST"},
    {"TAVRO_MAT.CATEGORIA_ENTRADA_USUARIO", "SEQUENCIAL_CATEGORIA_ENTRADA, USUARIO"},
    {"TAVRO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA"},
    {"TAVRO_MAT.ENTRADA_TRANSFERENCIA", "SEQUENCIAL_NOTA_ENTRADA"},
    {"TAVRO_MAT.NOTA_ENTRADA_PARAMETROS", "CODIGO_EMPRESA, MASCARA_NUMERO_DOCUMENTO"},
    {"TAVRO_MAT.MODALIDADE_TRANSPORTE", "ID_MODALIDADE_TRANSPORTE, CODIGO_MODALIDADE_TRANSPORTE, UTILIZA_PLACA"},
    {"TAVRO_FIS.MODELO_DOCUMENTO_EFD", "ID_MODELO_DOCUMENTO_EFD, CODIGO_MODELO_DOCUMENTO, DESCRICAO_MODELO_DOCUMENTO"},
    {"TAVRO_FIS.CONTROLE_TIMBRADO", "ID_CONTROLE_TIMBRADO, NUMERO_TIMBRADO, DATA_VALIDADE"},
    {"TAVRO_FIS.V_TIPO_LIGACAO", "CODIGO_TIPO_LIGACAO, DESCRICAO"},
    {"TAVRO_FIS.V_GRUPO_TENSAO", "CODIGO_GRUPO_TENSAO, DESCRICAO"},
    {"TAVRO_FIN.INDICE", "CODIGO_INDICE, DESCRICAO, CIFRA"},
    {"TAVRO_FIN.CEP", "CEP, CODIGO_CIDADE"},
    {"TAVRO_VEN.TRANSPORTADORA", "SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, GERAR_CONHECIMENTO_TRANSPORTE"},
    {"TAVRO_VEN.DEVOLUCAO_CLIENTE", "ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA"},
    {"TAVRO_PEC.PROPRIEDADE_RURAL", "ID_PROPRIEDADE_RURAL, ID_ENTIDADE, CEP"},
    {"TAVRO_PEC.ITEM_ESPECIE_NOTA", "SEQUENCIAL_NOTA_ENTRADA"},
    {"TAVRO_NFE.NOTA_FISCAL",
     "ID_NOTA_FISCAL, CODIGO_EMPRESA, TIPO_DOCUMENTO, ESPECIE, SERIE, NUMERO_DOCUMENTO, CHAVE_ACESSO, DATA_EMISSAO, "
     "DATA_SAIDA_ENTRADA, ID_ENTIDADE_DEST, CNPJ_CPF_DEST, NOME_DEST, UF, VALOR_TOTAL, SITUACAO, FORMA_EMISSAO, "
     "EMITENTE, USUARIO_CRIACAO, DATA_CRIACAO"},
    {"TAVRO_NFE.NOTA_FISCAL_CCE", "ID_NOTA_FISCAL"},
    {"TAVRO_NFE.PARAMETROS", "CODIGO_EMPRESA, MENSAGEIRO, ARQUIVO_RTM"},
    {"TAVRO_FIS.SITUACAO_TRIBUTARIA",
     "CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO, "
     "CODIGO_TIPO_DIFERIMENTO, TRIBUTACAO_MONOFASICA"},
    {"TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI",
     "CODIGO_SITUACAO_TRIBUTARIA, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO"},
    {"TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS",
     "CODIGO_SITUACAO_TRIBUTARIA, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA"},
    {"TAVRO_MAT.NATUREZA_OPERACAO", "CODIGO_NATUREZA_OPERACAO, NOME, OPERACAO, TIPO_NATUREZA"},
    {"TAVRO_FIN.V_TITULO_PAGAR",
     "SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, SITUACAO_APROVACAO, ORIGEM, MASCARA, VALOR, VALOR_PAGO, "
     "DESPESAS, ABATIMENTO, DESCONTO, MULTA, MORA_DIARIA"},
    {"TAVRO_MAT.VENCIMENTOS_NOTA", "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR"},
    {"TAVRO_MAT.V_TRIBUTACAO_ENTRADA",
     "SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
     "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, ALIQUOTA_ICMS_CORRESP, OBSERVACOES, ORIGEM, "
     "DESTACADO, ID_TIPO_RETENCAO_IRRF, DESCRICAO_NATUREZA_OPERACAO, TRIBUTACAO"},
    {"TAVRO_FIS.TIPO_IMPOSTO", "CODIGO_TIPO_IMPOSTO, DESCRICAO, RETENCAO_FONTE, TIPO_ALIQUOTA_IMP_RETENCAO"},
    {"TAVRO.NOTIFICACAO",
     "ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, "
     "MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA"},
    {"TAVRO.NOTIFICACAO_ANEXO", "ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO"},
    {"TAVRO.PROCESSO_NOTIFICACAO", "ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT"},
    {"TAVRO.USUARIO_PREFERENCIAS", "ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE"},
    {"TAVRO_VEN.ENTIDADE_EMAIL", "ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL"},
};

// All table cases share one connection, so the whole schema is loaded once and not again for every
// entry of kTables. That works because the cases only read; a test that changes the schema needs a
// connection of its own, as SchemaLoad below has.
class SchemaTest : public ::testing::TestWithParam<TableCase> {
 protected:
  // gtest calls this once, before the first case of the suite. The cases therefore find `db_`
  // already set and the schema in place, whichever of them is selected to run.
  static void SetUpTestSuite() {
    db_ = sqlengine::Connection::open(":memory:");
    suite::database::createSchema(*db_);
  }
  // Lets go of the connection when the suite ends; without it the static pointer would hold on to
  // it until the program exits.
  static void TearDownTestSuite() { db_.reset(); }
  static std::shared_ptr<sqlengine::Connection> db_;
};
// The definition that the static member needs outside its class. It is null until SetUpTestSuite
// fills it.
std::shared_ptr<sqlengine::Connection> SchemaTest::db_;

TEST_P(SchemaTest, TableHasColumns) {
  const TableCase& t = GetParam();
  // The condition 1 = 0 returns no rows, yet the engine must still resolve the table and each
  // column to prepare the query. A missing name thus shows up without any data; if the query
  // throws, gtest reports that case as failed and goes on with the next.
  auto cur = db_->query(std::string("select ") + t.columns + " from " + t.table + " where 1 = 0");
  std::string names;
  // Joins the result's column names in select order, with the separator put before every name but
  // the first. For tavro.tavro_session this gives "NAME, C_VALUE, N_VALUE".
  for (const auto& c : cur->columns()) names += (names.empty() ? "" : ", ") + c.name;
  std::string expected = t.columns;
  // Only the expected side is put in upper case. The engine itself must therefore report
  // upper-case names even for a query written in lower case, and the comparison checks that too.
  // The cast to unsigned char is needed because std::toupper is undefined for negative values.
  for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(names, expected);
}

// Names each case after its table, so a failure tells at once which one is wrong. gtest accepts
// only letters, digits and underscores here, hence the dot is replaced: "tavro_fin.cidade" runs as
// Tables/SchemaTest.TableHasColumns/tavro_fin_cidade.
INSTANTIATE_TEST_SUITE_P(Tables, SchemaTest, ::testing::ValuesIn(kTables), [](const auto& info) {
  std::string n = info.param.table;
  for (char& ch : n)
    if (ch == '.') ch = '_';
  return n;
});

// Uses its own empty database, since the load has to fail midway and the shared one already holds
// the full schema.
TEST(SchemaLoad, FailedScriptLeavesNothingAndNamesTheScript) {
  auto db = sqlengine::Connection::open(":memory:");
  // Made before the load, this one-column table takes the name that the schema's own script wants,
  // so that script's CREATE TABLE is the one to fail.
  db->execute("create table tavro_mat.estado (uf varchar2(2))");  // clashes with the schema's
  try {
    suite::database::createSchema(*db);
    // Reached only if the load wrongly succeeds. FAIL records the failure and returns from the
    // test, so the checks below are not run against a complete schema.
    FAIL() << "a clash must fail";
  } catch (const sqlengine::Error& e) {
    // The message has to carry the script's path, so that whoever sees the error knows which file
    // to open. The full text is printed when the path is not in it.
    EXPECT_NE(std::string(e.what()).find("TAVRO_MAT/ESTADO.sql"), std::string::npos) << e.what();
  }
  // A complete load holds this table, as kTables requires, so a query that throws here shows that
  // the failed load did not leave it behind. It stands after the catch block because the state to
  // check is the one after the error has been raised and handled.
  EXPECT_THROW(db->query("select * from tavro.config_tavro"), sqlengine::Error);
}

}  // namespace
