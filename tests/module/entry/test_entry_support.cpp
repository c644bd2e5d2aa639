#include "module/entry/test_entry_support.h"

#include "platform/rtl/DateTime.h"

namespace entrytest {

namespace {

const char* const kTabelas[] = {
    "create table tavro.tavro_session (name varchar2(200), c_value varchar2(2000), n_value number)",
    "create table tavro.config_tavro (ativa_log_auditoria number, codigo_pais_empresa number)",
    "create table tavro.clausula_in (chave number, numero number, data date, caracter varchar2(4000))",
    "create table tavro.log_tavro (usuario varchar2(30), data date, form varchar2(100), "
    "action varchar2(100), observacao varchar2(4000))",
    "create table tavro.parameters (name varchar2(100))",
    "create table tavro_fis.empresa (codigo_empresa number, razao_social varchar2(100), logotipo blob, "
    "ramo_atividade varchar2(10))",
    "create table tavro_ven.entidade (id_entidade number, ativa number)",
    "create table tavro_fin.cliente (codigo_cliente number, uf varchar2(2))",
    "create table tavro_mat.estado (uf varchar2(2), codigo_regiao_uf number)",
    "create table tavro_fin.homologacao_boleto (id_especie_cobranca number, sequencial_conta_corrente number, "
    "versao_patch varchar2(20), homologado number, chave_boleto varchar2(100))",
    "create table tavro_rh.funcionario (username varchar2(30), cte_permitir_faturar number)",
    "create table tavro_mat.integracao_api (id_integracao_api number, nome varchar2(100), url varchar2(200))",
    "create table tavro_mat.integracao_recurso (id_integracao_api number, nome_recurso varchar2(100))",
    "create sequence tavro.seq_teste start with 41",
};

// Stand-ins of the suite's programs the entry and the routines call.
void RegistraProgramas(sqlengine::Connection& c) {
  using sqlengine::Program;
  using sqlengine::Value;
  auto& r = c.programs();
  r.add(Program{"TAVRO.PKG_TAVRO.SET_EMPRESA", {{"P_EMPRESA"}}, Program::Kind::Procedure,
                [](sqlengine::CallContext& ctx) {
                  ctx.session.company = ctx.args.at(0);
                  return Value::null();
                }, {}});
  r.add(Program{"TAVRO.PKG_TAVRO.GET_EMPRESA", {}, Program::Kind::Function,
                [](sqlengine::CallContext& ctx) { return ctx.session.company.value_or(Value::null()); }, {}});
  r.add(Program{"TAVRO.SET_NLS_PARAMETERS", {}, Program::Kind::Procedure,
                [](sqlengine::CallContext&) { return Value::null(); }, {}});
  r.add(Program{"TAVRO.PKG_ERRO.MENSAGEM_PKG", {{"P_MENSAGEM"}}, Program::Kind::Function,
                [](sqlengine::CallContext& ctx) {
                  const std::string m = ctx.args.at(0).asText();
                  return m == "ORA-00001" ? Value::text("Registro duplicado") : Value::null();
                }, {}});
  r.add(Program{"TAVRO_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR",
                {{"P_EMPRESA"}, {"P_FORNECEDOR"}, {"P_TITULO"}, {"P_USUARIO"}, {"P_DATA"}},
                Program::Kind::Function,
                [](sqlengine::CallContext& ctx) {
                  // 1 for the user allowed to release due dates
                  return Value::integer(ctx.args.at(3).asText() == "GERENTE" ? 1 : 0);
                }, {}});
}

}  // namespace

std::shared_ptr<sqlengine::Connection> NovoBanco() {
  auto c = sqlengine::Connection::open(":memory:");
  for (const char* ddl : kTabelas) c->execute(ddl);
  RegistraProgramas(*c);
  return c;
}

void ModuleTest::SetUp() {
  db = NovoBanco();
  ui::SetBoxService(&boxes);
  Application->SetModalRunner(&modals);
  db->setLogging(true);
}

void ModuleTest::TearDown() {
  LibExit();
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  SetClock(nullptr);
}

void ModuleTest::Sync() {
  DBSync(nullptr, db.get(), nullptr);
  db->clearLog();
}

void ModuleTest::Exec(const std::string& sql, sqlengine::Binds binds) {
  db->setLogging(false);
  db->execute(sql, binds);
  db->setLogging(true);
}

sqlengine::Value ModuleTest::Scalar(const std::string& sql) {
  db->setLogging(false);
  sqlengine::Value v;
  {
    auto cur = db->query(sql);
    if (cur->next()) v = cur->value(0);
  }
  db->setLogging(true);
  return v;
}

std::vector<std::string> ModuleTest::Statements() const {
  std::vector<std::string> out;
  for (const auto& e : db->log()) out.push_back(e.sql);
  return out;
}

}  // namespace entrytest
