// The schema loads and carries every table and column the module reads and writes.
#include <gtest/gtest.h>

#include "Support.h"
#include "suite/database/Schema.h"

namespace {

struct TableCase {
  const char* table;
  const char* columns;
};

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
    {"tavro_ven.entidade", "id_entidade, ativa, nome, cpf_cnpj, tipo_entidade"},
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
};

class SchemaTest : public ::testing::TestWithParam<TableCase> {
 protected:
  static void SetUpTestSuite() {
    db_ = sqlengine::Connection::open(":memory:");
    suite::database::createSchema(*db_);
  }
  static void TearDownTestSuite() { db_.reset(); }
  static std::shared_ptr<sqlengine::Connection> db_;
};
std::shared_ptr<sqlengine::Connection> SchemaTest::db_;

TEST_P(SchemaTest, TableHasColumns) {
  const TableCase& t = GetParam();
  auto cur = db_->query(std::string("select ") + t.columns + " from " + t.table + " where 1 = 0");
  std::string names;
  for (const auto& c : cur->columns()) names += (names.empty() ? "" : ", ") + c.name;
  std::string expected = t.columns;
  for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, SchemaTest, ::testing::ValuesIn(kTables), [](const auto& info) {
  std::string n = info.param.table;
  for (char& ch : n)
    if (ch == '.') ch = '_';
  return n;
});

TEST(SchemaLoad, FailedScriptLeavesNothingAndNamesTheScript) {
  auto db = sqlengine::Connection::open(":memory:");
  db->execute("create table tavro_mat.estado (uf varchar2(2))");  // clashes with the schema's
  try {
    suite::database::createSchema(*db);
    FAIL() << "a clash must fail";
  } catch (const sqlengine::Error& e) {
    EXPECT_NE(std::string(e.what()).find("TAVRO_MAT/ESTADO.sql"), std::string::npos) << e.what();
  }
  EXPECT_THROW(db->query("select * from tavro.config_tavro"), sqlengine::Error);
}

}  // namespace
