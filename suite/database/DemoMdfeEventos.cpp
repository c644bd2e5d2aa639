// Demo manifests of the document-server company for the events of its MDF-e page, numbers 621
// on: 621 authorised, its CT-e and NF-e going to recipients with two billing addresses between
// them (and one address of another kind); 622 authorised, its parties without any address; 623
// closed; 624 cancelled; 625 in typing with its complementary information. And two staff
// drivers with their CPF, of the suite's driver function.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// 12/01/2026 plus an hour of the day.
Value emHoras(double horas) { return Value::date(46034.0 + horas / 24.0); }
// A key of model 58, series 1, emission mode 1, of the issuer of the MDF-e page.
std::string chaveMDFe(int numero) {
  // The pieces add up to the 44 digits of an access key: the number is padded to 9 digits and
  // again to 8, so 621 appears as 000000621 and 00000621. It may have 8 digits at most, or the
  // padding length would wrap around. State, issuer and final digit match what the manifest row
  // stores.
  const std::string n = std::to_string(numero);
  return "50" "2601" "11222333000181" "58" "001" + std::string(9 - n.size(), '0') + n + "1" +
         std::string(8 - n.size(), '0') + n + "3";
}
}  // namespace

// Writes the parties first, then their documents, the manifests and the links between them,
// because each step uses keys of the one before. The drivers come last and depend on none of
// these.
void mdfeEvents(Context& c) {
  auto cur = c.db.query(
      "select p.codigo_empresa from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and p.mensageiro = 'M' order by p.codigo_empresa");
  // The company is the lowest code whose messenger is 'M'; without one, no demo manifests or
  // drivers are made.
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  // The company code has been copied out, so the query is released before the inserts begin.
  cur.reset();

  // The parties: two with billing addresses, one without any.
  const int64_t entidade0 = proxima(c, "tavro_ven.entidade", "id_entidade", 97101);
  // The position counts: 0 and 1 get billing addresses below and 2 gets none. The same index is
  // added to entidade0 to find the party's key.
  const char* const nomes[] = {"Distribuidora Serra Azul Ltda", "Mercado Horizonte Ltda", "Armazém Sem Contato Ltda"};
  for (int i = 0; i < 3; ++i)
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade0 + i)},
                                    {"nome", txt(nomes[i])},
                                    {"tipo_entidade", txt("J")},
                                    {"cpf_cnpj", txt(c.newCnpj())}});
  // An address of a party, given by its index in nomes.
  struct Email {
    int entidade;
    const char *tipo, *endereco;
  };
  // "FA" is the billing kind and "CO" the other one, which gives party 0 one address that a search
  // for billing addresses must leave out.
  for (const Email& e : {Email{0, "FA", "fiscal@serraazul.com.br"}, Email{0, "CO", "vendas@serraazul.com.br"},
                         Email{1, "FA", "notas@horizonte.com.br"}})
    c.insert("tavro_ven.entidade_email", {{"id_entidade_email", proximo(c, "tavro_ven.sq_entidade_email")},
                                          {"id_entidade", whole(entidade0 + e.entidade)},
                                          {"tipo_mail", txt(e.tipo)},
                                          {"email", txt(e.endereco)}});

  // Their CT-e and NF-e, authorised.
  const int64_t cte0 = proxima(c, "tavro_fis.cte", "id_cte", 97101);
  const int64_t nota0 = proxima(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal", 97101);
  // The first pass sends the CT-e to party 0 and the NF-e to party 1, so one manifest reaches both
  // billing addresses. The second sends both documents to party 2, which has none.
  for (int i = 0; i < 2; ++i) {
    const int64_t destinatario = entidade0 + (i == 0 ? 0 : 2);
    c.insert("tavro_fis.cte", {{"id_cte", whole(cte0 + i)},
                               {"codigo_empresa", whole(empresa)},
                               {"numero_documento", whole(9711 + i)},
                               {"serie", txt("1")},
                               {"situacao", txt("A")},
                               {"id_destinatario", whole(destinatario)}});
    // The recipient's key and name are chosen by the same index and must be changed together.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(nota0 + i)},
                                       {"codigo_empresa", whole(empresa)},
                                       {"tipo_documento", whole(1)},
                                       {"especie", txt("NFE")},
                                       {"id_entidade_dest", whole(entidade0 + (i == 0 ? 1 : 2))},
                                       {"nome_dest", txt(nomes[i == 0 ? 1 : 2])},
                                       {"serie", txt("1")},
                                       {"numero_documento", whole(9711 + i)},
                                       {"situacao", txt("A")},
                                       {"forma_emissao", whole(1)}});
  }

  // The manifests: 621 A, 622 A, 623 E, 624 C, 625 D.
  const int64_t mdfe0 = proxima(c, "tavro_fis.mdfe", "id_mdfe", 97101);
  // One letter for each manifest by position, so its length must cover the loop's five passes.
  const char* situacoes = "AAECD";
  for (int m = 0; m < 5; ++m) {
    const char s = situacoes[m];
    // Closed and cancelled manifests were authorised before that, so they too carry a protocol and
    // an authorisation time; only the one in typing has neither.
    const bool autorizado = s != 'D';
    // Each manifest is authorised an hour after its issue, and later events follow that: 623 is
    // issued at 10:00, authorised at 11:00 and closed at 20:00; 624 is authorised at 12:00 and
    // cancelled at 21:00. Event columns stay null unless the letter calls for them. The document
    // counts are 1 only for the first two, in step with the links below.
    c.insert("tavro_fis.mdfe",
             {{"id_mdfe", whole(mdfe0 + m)},
              {"codigo_empresa", whole(empresa)},
              {"numero_mdfe", whole(621 + m)},
              {"serie", txt("1")},
              {"chave_acesso", txt(chaveMDFe(621 + m))},
              {"chave_acesso_digito", whole(3)},
              {"situacao_mdfe", txt(std::string(1, s))},
              {"situacao_fechamento", txt("F")},
              {"modelo_codigo_documento", txt("58")},
              {"tipo_ambiente", whole(2)},
              {"tipo_emitente", whole(1)},
              {"tipo_transportador", txt("ETC")},
              {"modalidade_transporte", whole(1)},
              {"data_emissao", emHoras(8 + m)},
              {"forma_emissao", whole(1)},
              {"uf_carregamento_inicial", txt("MS")},
              {"uf_descarregamento_final", txt("SP")},
              {"emitente_uf_codigo_ibge", whole(50)},
              {"emitente_cnpj", txt("11222333000181")},
              {"emitente_nome", txt("Transportadora Demonstração Ltda")},
              {"emitente_municipio_codigo", whole(5002704)},
              {"emitente_municipio", txt("Campo Grande")},
              {"emitente_uf", txt("MS")},
              {"total_quantidade_cte", whole(m < 2 ? 1 : 0)},
              {"total_quantidade_nfe", whole(m < 2 ? 1 : 0)},
              {"total_valor_mercadoria_transp", Value::number(31000.0 + 1000 * m)},
              {"total_peso_bruto_carga", Value::number(1500.0 + m)},
              {"informacao_complementar", s == 'D' ? txt("Carga paletizada; descarregar pela doca 3") : Value::null()},
              {"numero_protocolo", autorizado ? txt("95026000000" + std::to_string(621 + m)) : Value::null()},
              {"data_autorizacao", autorizado ? emHoras(9 + m) : Value::null()},
              {"data_encerramento", s == 'E' ? emHoras(20) : Value::null()},
              {"numero_protocolo_encerramento", s == 'E' ? txt("950260000009623") : Value::null()},
              {"usuario_encerramento", s == 'E' ? txt("MSOUZA") : Value::null()},
              {"data_cancelamento", s == 'C' ? emHoras(21) : Value::null()},
              {"numero_protocolo_cancelamento", s == 'C' ? txt("950260000009624") : Value::null()},
              {"justificativa_cancelamento", s == 'C' ? txt("Carga devolvida antes da viagem") : Value::null()},
              {"usuario_cancelamento", s == 'C' ? txt("MSOUZA") : Value::null()}});
  }
  // Each of the first two manifests gets two rows, one naming a CT-e and one an NF-e, matching the
  // counts of 1 stored above. The other three have no documents.
  for (int m = 0; m < 2; ++m) {
    c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                          {"id_mdfe", whole(mdfe0 + m)},
                                          {"id_cte", whole(cte0 + m)}});
    c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                          {"id_mdfe", whole(mdfe0 + m)},
                                          {"id_nota_fiscal", whole(nota0 + m)}});
  }

  // Two drivers of the suite's driver function.
  auto funcao = c.db.query("select max(codigo_funcao_motorista) from tavro.config_tavro");
  // max() gives a row even when the table is empty; the function is then null and the drivers are
  // stored with it.
  funcao->next();
  const Value motorista = funcao->value(0);
  funcao.reset();
  // Both keys are asked for once and counted on in memory for the second driver.
  int64_t codigo = proxima(c, "tavro_rh.funcionario", "codigo_funcionario", 1);
  int64_t entidade = proxima(c, "tavro_ven.entidade", "id_entidade", entidade0 + 3);
  for (const char* nome : {"João Conceição Brandão", "Rodrigo Antunes"}) {
    // The person's entity comes before the employee row that refers to it. entidade advances only
    // in the second insert, so both rows of a driver share the same key.
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade)},
                                    {"nome", txt(nome)},
                                    {"tipo_entidade", txt("F")},
                                    {"cpf_cnpj", txt(c.newCpf())}});
    c.insert("tavro_rh.funcionario", {{"codigo_funcionario", whole(codigo++)},
                                      {"id_entidade", whole(entidade++)},
                                      {"nome", txt(nome)},
                                      {"codigo_funcao", motorista},
                                      {"situacao", txt("A")}});
  }
}

}  // namespace suite::database::demo
