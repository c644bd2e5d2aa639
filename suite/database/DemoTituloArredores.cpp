// Demo rows around a payable title: kinds of occurrence of every complement, granted to the demo
// user but one, recorded occurrences (a rebate, a number change, one raised by the logistics
// screens, one by the fixed-day due-date rule, the bank's number set by one), attachments of a title and of an invoice, the
// favoured accounts' person kinds, contracts of every kind with and without supplier, the
// conversion's header, enrolments of the academic module.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// When several titles share the number, the one with the lowest key is taken. The caller reads 0
// as no such title.
int64_t tituloDoNumero(Context& c, const std::string& numero) {
  return scalar(c, "select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where numero_titulo = '" + numero + "'");
}
}  // namespace

// Needs at least one company and one supplier in the context, because the contracts index both
// lists. Most keys are fixed numbers, so a second run would insert the same ids again. The kinds
// come first, since the grants and the recorded occurrences refer to their ids.
void payablesSurroundings(Context& c) {
  // Kinds: 1 rebate and 2 protest already exist; both take a complement.
  c.db.execute("update tavro_fin.ocorrencia_pagar set complemento = 1 where id_ocorrencia_pagar in (1, 2)");
  // The complement flag does not follow from the type letter: kinds 8 and 9 both have type "N",
  // but only 9 takes a complement. Just 4 and 5 update the title.
  const struct {
    int id;
    const char* descricao;
    const char* tipo;
    const char* campo;
    int complemento;
    int atualiza;
  } kTipos[] = {{3, "Data para protesto", "D", "N", 1, 0},   {4, "Alteração do número do título", "C", "U", 1, 1},
                {5, "Alteração do nosso número", "C", "R", 1, 1}, {6, "Baixa por acordo", "C", "G", 1, 0},
                {7, "Prorrogação", "V", "N", 1, 0},           {8, "Aviso ao fornecedor", "N", "N", 0, 0},
                {9, "Cancelamento de protesto", "N", "N", 1, 0}};
  // The one field atualiza fills two columns that must agree: 1 gives tipo_modificacao "A" with
  // atualiza_titulo 1, and 0 gives "N" with 0.
  for (const auto& t : kTipos)
    c.insert("tavro_fin.ocorrencia_pagar", {{"id_ocorrencia_pagar", whole(t.id)}, {"descricao", txt(t.descricao)},
                                            {"tipo_complemento", txt(t.tipo)}, {"campo_modificacao", txt(t.campo)},
                                            {"tipo_modificacao", txt(t.atualiza ? "A" : "N")},
                                            {"complemento", whole(t.complemento)}, {"atualiza_titulo", whole(t.atualiza)}});
  // Kind 9 is granted to nobody.
  std::vector<std::string> users = c.users;
  // Added to a copy, so the context's own user list stays unchanged for other callers.
  users.emplace_back("TAVRO");
  // Each select from dual yields one row, or none when the grant is already there. That covers
  // grants made earlier and a user who appears twice in the list.
  for (const std::string& u : users)
    for (int id = 1; id <= 8; ++id)
      c.db.execute("insert into tavro_fin.ocorrencia_pagar_usuario (id_ocorrencia_pagar, usuario) select " + std::to_string(id) +
                   ", '" + u + "' from dual where not exists (select 1 from tavro_fin.ocorrencia_pagar_usuario where "
                   "id_ocorrencia_pagar = " + std::to_string(id) + " and usuario = '" + u + "')");
  // Has no where clause, so it reaches every employee row present at this moment; employees
  // inserted later are not covered.
  c.db.execute("update tavro_rh.funcionario set permite_excluir_ocorrencia = 1");

  const int64_t d1002 = tituloDoNumero(c, "D-1002");
  // Without title D-1002 its occurrences and attachment are skipped, while the rest of the method
  // still runs.
  if (d1002) {
    sqlengine::Binds b;
    b.set("DIA", Value::date(c.today - 2));
    // The fraction is the time of day: 0.4 of 24 hours is 9 h 36 min, on the day before yesterday.
    b.set("CRIACAO", Value::date(c.today - 2 + 0.4));
    c.db.execute("update tavro_fin.historico_ocorrencia set usuario = 'TAVRO', data = :dia, data_criacao = :criacao "
                 " where id_historico_ocorrencia = 1", b);
    // For kind 5 the complement is the new bank number itself.
    c.insert("tavro_fin.historico_ocorrencia",
             {{"id_historico_ocorrencia", whole(3)}, {"sequencial_titulo_pagar", whole(d1002)}, {"id_ocorrencia_pagar", whole(5)},
              {"complemento", txt("341910002")}, {"usuario", txt("TAVRO")}, {"data", Value::date(c.today - 1)},
              {"data_criacao", Value::date(c.today - 1 + 0.5)}, {"observacao", txt("Nosso número informado pelo banco.")}});
    // Kind 8 takes no complement, and the column gets "." in its place.
    c.insert("tavro_fin.historico_ocorrencia",
             {{"id_historico_ocorrencia", whole(4)}, {"sequencial_titulo_pagar", whole(d1002)}, {"id_ocorrencia_pagar", whole(8)},
              {"complemento", txt(".")}, {"usuario", txt("TAVRO")}, {"data", Value::date(c.today - 1)},
              {"data_criacao", Value::date(c.today - 1 + 0.6)}, {"observacao", txt("Entrega conferida pela logística.")}});
    // This row is what ties occurrence 4 to logistics, so the two ids must match.
    c.insert("tavro_fin.ocorrencia_logistica", {{"id_ocorrencia_logistica", whole(71)}, {"id_historico_ocorrencia", whole(4)}});
    c.insert("tavro_fin.titulo_pagar_anexos",
             {{"id_titulo_pagar_anexos", whole(1)}, {"sequencial_titulo_pagar", whole(d1002)},
              {"descricao", txt("Contrato assinado")}, {"nome_arquivo", txt("contrato fornecedor.txt")},
              {"arquivo", Value::blob("Contrato de fornecimento assinado pelas partes.\n")}});
  }
  // The fixed-day rule's occurrence on an invoice title.
  const int64_t nota = scalar(c, "select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where sequencial_nota_entrada is not null");
  // Despite its name, nota holds the key of a title, the lowest one that has an invoice, not the
  // invoice's key.
  if (nota) {
    // The invoice key is read back from that same title, so occurrence and title point to one
    // invoice.
    c.insert("tavro_fin.historico_ocorrencia",
             {{"id_historico_ocorrencia", whole(5)}, {"sequencial_titulo_pagar", whole(nota)}, {"id_ocorrencia_pagar", whole(7)},
              {"complemento", txt(".")}, {"usuario", txt("TAVRO")}, {"data", Value::date(c.today - 5)},
              {"data_criacao", Value::date(c.today - 5 + 0.3)},
              {"sequencial_nota_entrada", Value::integer(scalar(c, "select sequencial_nota_entrada from tavro_fin.titulo_pagar "
                                                                   "where sequencial_titulo_pagar = " + std::to_string(nota)))},
              {"origem", txt("A")}, {"observacao", txt("(CVF) Vencimento ajustado ao dia fixo do fornecedor.")}});
    // Attaches to the title's invoice by selecting its key. The file content is null, giving an
    // attachment with a name but no data.
    c.db.execute("insert into tavro_mat.nota_entrada_anexos (id_nota_entrada_anexos, sequencial_nota_entrada, descricao, "
                 "nome_arquivo, arquivo) select 1, sequencial_nota_entrada, 'DANFE digitalizado', 'danfe.pdf', "
                 "null from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(nota));
  }

  // Contracts of every kind the titles take.
  c.insert("tavro_fin.tipo_contrato", {{"id_tipo_contrato", whole(3)}, {"tipo", txt("DP")}});
  // The remainder picks the second supplier, or the first when it is the only one: 1 % 5 is 1, 1 %
  // 1 is 0.
  c.insert("tavro_fin.tipo_contrato", {{"id_tipo_contrato", whole(4)}, {"tipo", txt("CG")},
                                       {"codigo_fornecedor_tit", whole(c.suppliers.at(1 % c.suppliers.size()))}});
  c.insert("tavro_fin.contrato", {{"id_contrato", whole(4)}, {"id_tipo_contrato", whole(3)},
                                  {"codigo_fornecedor", whole(c.suppliers.at(0))}});
  // The contract has no supplier of its own, but its type 4 names one in codigo_fornecedor_tit.
  c.insert("tavro_fin.contrato", {{"id_contrato", whole(5)}, {"id_tipo_contrato", whole(4)}, {"codigo_fornecedor", Value::null()}});
  const int empresa = c.companies.at(0);
  sqlengine::Binds hoje;
  hoje.set("HOJE", Value::date(c.today));
  // Runs after the inserts because it fills every contract, these two included. The id spreads the
  // values: contract 4 was issued 86 days ago, falls due in 279 days and is worth 48000.
  c.db.execute("update tavro_fin.contrato set codigo_empresa = " + std::to_string(empresa) +
               ", data_emissao = :hoje - 90 + id_contrato, data_vencimento = :hoje + 275 + id_contrato, "
               "valor = 12000 * id_contrato", hoje);

  // The conversion of D-1004 into O-6001: its header and the part taken.
  c.db.execute("insert into tavro_fin.conversao_titulo_pagar (sequencial_conversao, codigo_empresa, data) "
               "select 1, t.codigo_empresa, :hoje - 10 from tavro_fin.titulo_pagar t, tavro_fin.item_conversao_pagar i "
               " where i.sequencial_conversao = 1 and t.sequencial_titulo_pagar = i.sequencial_titulo_destino", hoje);
  // Each item of conversion 1 takes the full value of its origin title.
  c.db.execute("update tavro_fin.item_conversao_pagar i set valor = (select t.valor from tavro_fin.titulo_pagar t "
               " where t.sequencial_titulo_pagar = i.sequencial_titulo_origem) where i.sequencial_conversao = 1");

  // Enrolments of the company's course.
  c.insert("tavro_acad.curso", {{"id_curso", whole(1)}, {"descricao", txt("Técnico em Agropecuária")}, {"codigo_empresa", whole(empresa)}});
  c.insert("tavro_acad.serie", {{"id_serie", whole(1)}, {"id_curso", whole(1)}, {"descricao", txt("1º Ano")}});
  const char* const kAlunos[] = {"Ana Beatriz Souza", "Carlos Eduardo Lima"};
  // The index keeps the keys in step: person 101 has enrolment 2001, "Ativa", and person 102 has
  // 2002, "Trancada". The bound must match the length of kAlunos.
  for (int i = 0; i < 2; ++i) {
    c.insert("tavro_acad.pessoa", {{"id_pessoa", whole(101 + i)}, {"nome", txt(kAlunos[i])}});
    c.insert("tavro_acad.matricula", {{"id_matricula", whole(2001 + i)}, {"id_pessoa", whole(101 + i)}, {"id_serie", whole(1)},
                                      {"ano", whole(2026)}, {"situacao", txt(i ? "Trancada" : "Ativa")}});
  }
}

}  // namespace suite::database::demo
