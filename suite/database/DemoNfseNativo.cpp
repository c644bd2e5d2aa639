// Demo NFS-e of the components company (the first whose MENSAGEIRO is not "M"), numbers 6801
// on, sent through the document server at 127.0.0.1:8118 (tavro-edoc-fake): one in typing with
// two receivable titles, one with none and an authorised one for the e-mail; a second
// components company in Birigui, for the city pattern, with one NFS-e of two titles and two
// service items and one of a single title. The takers and towns are those of the document
// server's NFS-e area (DemoNfseServidor.cpp).
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Fills the demo database with service invoices for two companies whose mensageiro is not 'M': one
// already present and one created here in Birigui. It first looks up the company, the taker, the
// client and the towns, and leaves before writing anything if a needed one is missing. The taker
// and the towns are rows that nfseDocumentServer inserts, so that function has to run earlier.
// Company settings are written next, then a table of notes drives one loop that writes the fiscal
// note, the exit invoice, its titles and its service items. Ids worked out before the loop tie
// those rows together.
void nfseComponents(Context& c) {
  // The comparison also leaves out companies whose mensageiro is null, and min picks the lowest
  // code when several match.
  const int64_t empresa = scalar(c, "select min(codigo_empresa) from tavro_nfe.parametros where mensageiro <> 'M'");
  // The taker is found by its fixed codigo_entidade, because its id_entidade is only assigned when
  // the row is inserted.
  const int64_t tomador = scalar(c, "select id_entidade from tavro_ven.entidade where codigo_entidade = 96701");
  const int64_t cliente = scalar(c, "select codigo_cliente from tavro_fin.cliente where id_entidade = " + std::to_string(tomador));
  const int64_t campoGrande = scalar(c, "select id_cidade from tavro_fin.cidade where codigo = 96701");
  const int64_t biriguiCidade = scalar(c, "select id_cidade from tavro_fin.cidade where codigo = 96702");
  // Zero is taken as not found. The test comes before the first write, so a database without these
  // rows is left as it was.
  if (empresa == 0 || tomador == 0 || cliente == 0 || biriguiCidade == 0) return;
  const std::string e = std::to_string(empresa);

  // The company's town through its CEP, its municipal registration and its server settings.
  c.db.execute("insert into tavro_fin.cep (cep, codigo_cidade, logradouro) select x.cep, 96701, 'Avenida' "
               "from tavro_fis.empresa x where x.codigo_empresa = " + e + " and x.cep is not null "
               "and not exists (select 1 from tavro_fin.cep y where y.cep = x.cep)");
  // The nvl keeps a town the company already has and sets Campo Grande only where id_cidade is
  // null; the registration and the e-mail are overwritten.
  c.db.execute("update tavro_fis.empresa set inscricao_municipal = '2233445', email_financeiro = "
               "'financeiro@componentes.com.br', id_cidade = nvl(id_cidade, " + std::to_string(campoGrande) +
               ") where codigo_empresa = " + e);
  // The part of the set clause that both companies share. edoc_grupo stays out of it because it
  // differs: COMPONENTES for one, BIRIGUIC for the other.
  const std::string servidor =
      "edoc_host = '127.0.0.1', edoc_porta = '8118', edoc_usuario = 'componentes', "
      "edoc_senha = 'demo-edoc-componentes', edoc_delimitador = '|', identificacao_ambiente_nfe = 2";
  c.db.execute("update tavro_nfe.parametros set edoc_grupo = 'COMPONENTES', " + servidor + " where codigo_empresa = " + e);

  // The components company in Birigui.
  const int64_t birigui = proxima(c, "tavro_fis.empresa", "codigo_empresa", 5);
  const std::string cnpjBirigui = c.newCnpj();
  // The fourteen digits are cut 2-3-3-4-2 and stored with their punctuation, so 12345678000195
  // would become 12.345.678/0001-95.
  c.insert("tavro_fis.empresa", {{"codigo_empresa", whole(birigui)},
                                 {"razao_social", txt("Boi Dourado Componentes Birigui Ltda")},
                                 {"nome_fantasia", txt("Componentes Birigui")},
                                 {"cgc", txt(cnpjBirigui.substr(0, 2) + "." + cnpjBirigui.substr(2, 3) + "." +
                                             cnpjBirigui.substr(5, 3) + "/" + cnpjBirigui.substr(8, 4) + "-" +
                                             cnpjBirigui.substr(12))},
                                 {"inscricao_estadual", txt("214000222")},
                                 {"endereco", txt("Rua Bandeirantes")},
                                 {"numero", txt("95")},
                                 {"bairro", txt("Centro")},
                                 {"cep", txt("16200-000")},
                                 {"cidade", txt("BIRIGUI")},
                                 {"id_cidade", whole(biriguiCidade)},
                                 {"uf", txt("SP")},
                                 {"pais", whole(1058)},
                                 {"id_pais", whole(1)},
                                 {"ramo_atividade", txt("SERV")},
                                 {"codigo_empresa_local", whole(birigui)},
                                 {"inscricao_municipal", txt("7655432")},
                                 {"email_financeiro", txt("financeiro.componentes@boidourado.com.br")}});
  // A mensageiro of "C" puts this company on the same side of the <> 'M' test as the first one.
  // The row must exist before the update below, which would otherwise change nothing.
  c.insert("tavro_nfe.parametros", {{"codigo_empresa", whole(birigui)}, {"mensageiro", txt("C")},
                                    {"edoc_motivos_contingencia", txt("Falha de comunicação com a SEFAZ;Serviço da SEFAZ paralisado;")}});
  c.db.execute("update tavro_nfe.parametros set edoc_grupo = 'BIRIGUIC', " + servidor +
               " where codigo_empresa = " + std::to_string(birigui));
  c.insert("tavro_ven.parametros", {{"codigo_empresa", whole(birigui)}, {"versao_xml_nfe", txt("4.00")},
                                    {"limite_quebra_peso", num(0.5)}, {"utiliza_nfe", whole(1)}});
  c.insert("tavro_fin.parametros", {{"codigo_empresa", whole(birigui)}, {"enviar_email_boleto", whole(0)}});
  c.insert("tavro_mat.parametro_materiais",
           {{"codigo_empresa", whole(birigui)}, {"codigo_tipo_ligacao", txt("03")}, {"codigo_grupo_tensao", txt("07")}});

  struct Servico {
    double quantidade;
    const char* descricao;
    double unitario;
  };
  // One NFS-e of the demo. The loop below derives the rows of four tables, and the links between
  // titles and invoices, from it.
  struct Nota {
    int numero;
    // Chooses the owning company and with it the activity code, the operation code and the ISSQN
    // rate.
    bool birigui;
    char situacao;
    // Value and days from issue to due date, one pair for each title. An empty list gives a note
    // without titles.
    std::vector<std::pair<double, int>> titulos;
    std::vector<Servico> servicos;
  };
  // Where there are titles, their values add up to the services: for 6811, 600 + 640 = 1240 and 2
  // x 500 + 4 x 60 = 1240. Nothing checks this, so change both lists together.
  const Nota notas[] = {
      {6801, false, 'D', {{700.0, 30}, {700.0, 60}}, {{2, "Manutenção de empilhadeiras", 700.0}}},
      {6802, false, 'D', {}, {{1, "Aferição de termômetros", 310.0}}},
      {6803, false, 'A', {{450.0, 30}}, {{1, "Revisão de compressores", 450.0}}},
      {6811, true, 'D', {{600.0, 30}, {640.0, 60}},
       {{2, "Reparo de esteiras transportadoras", 500.0}, {4, "Troca de rolamentos", 60.0}}},
      {6812, true, 'D', {{380.0, 30}}, {{1, "Inspeção de caldeira", 380.0}}},
  };
  const int64_t nota0 = proxima(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal", 96801);
  // Exit invoices in a range of their own, below the ranges other areas read by their floor.
  const int64_t saida0 = 968010;
  // The starting numbers for titles and items are read once and then advanced by hand, since a
  // note may use none, one or several of them.
  int64_t titulo = proxima(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber", 96801);
  int64_t item = proxima(c, "tavro_mat.item_saida_servico", "sequencial_item_saida_servico", 1);
  int64_t k = 0;
  for (const Nota& n : notas) {
    // Both ids advance by the same k, so note and exit invoice stay paired: 6811 is the fourth
    // entry, k is 3, and its exit invoice is 968013.
    const int64_t id = nota0 + k, saida = saida0 + k;
    ++k;
    const int64_t dono = n.birigui ? birigui : empresa;
    double total = 0;
    // The total comes from the services and not from the titles, so 6802, which has no titles,
    // still totals 310.
    for (const Servico& s : n.servicos) total += s.quantidade * s.unitario;
    // The last digit of the number is what dia receives, so 6801 and 6811 share the same issue
    // day.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                       {"codigo_empresa", whole(dono)},
                                       {"tipo_documento", whole(1)},
                                       {"especie", txt("NFSE")},
                                       {"serie", txt("1")},
                                       {"numero_documento", whole(n.numero)},
                                       {"data_emissao", dia(n.numero % 10)},
                                       {"data_saida_entrada", dia(n.numero % 10)},
                                       {"id_entidade_dest", whole(tomador)},
                                       {"nome_dest", txt("Clínica Veterinária Pantanal Ltda")},
                                       {"valor_total", num(total)},
                                       {"situacao", txt(std::string(1, n.situacao))},
                                       {"forma_emissao", whole(1)},
                                       {"emitente", whole(0)},
                                       {"origem", txt("NS")},
                                       {"usuario_criacao", txt("MSOUZA")},
                                       {"data_criacao", dia(n.numero % 10)}});
    // The taker's tax id is not held in this function, so it is copied from the entity row that
    // id_entidade_dest points to. The outer condition limits the update to the note just inserted.
    c.db.execute("update tavro_nfe.nota_fiscal n set cnpj_cpf_dest = (select x.cpf_cnpj from tavro_ven.entidade x "
                 "where x.id_entidade = n.id_entidade_dest) where n.id_nota_fiscal = " + std::to_string(id));
    // Only an authorised note gets an access key and a protocol; 6803 receives NFSE6803 and
    // PROT6803, and for the others neither column is written.
    if (n.situacao == 'A')
      c.db.execute("update tavro_nfe.nota_fiscal set chave_acesso = 'NFSE" + std::to_string(n.numero) +
                   "', numero_protocolo = 'PROT" + std::to_string(n.numero) + "' where id_nota_fiscal = " + std::to_string(id));
    // Carries the fiscal note's id, which is how the two rows are joined. Its own situacao is "F"
    // whatever state the NFS-e is in.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)},
                                      {"codigo_empresa", whole(dono)},
                                      {"nota_saida", whole(n.numero)},
                                      {"serie", txt("1")},
                                      {"data_emissao", dia(n.numero % 10)},
                                      {"codigo_cliente", whole(cliente)},
                                      {"valor_total", num(total)},
                                      {"situacao", txt("F")},
                                      {"id_nota_fiscal", whole(id)},
                                      {"codigo_atividade_servico", txt(n.birigui ? "1401" : "1406")},
                                      {"observacoes_corpo", txt("Manutenção conforme ordem " + std::to_string(n.numero) + ".")}});
    int parcela = 0;
    // Titles are numbered from 1 within the note, giving 6801-1 and 6801-2. The due date adds the
    // days to the issue offset: 1 + 30 = 31 and 1 + 60 = 61.
    for (const auto& [v, dias] : n.titulos) {
      c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)},
                                            {"codigo_empresa", whole(dono)},
                                            {"numero_titulo", txt(std::to_string(n.numero) + "-" + std::to_string(++parcela))},
                                            {"codigo_cliente", whole(cliente)},
                                            {"valor", num(v)},
                                            {"data_emissao", dia(n.numero % 10)},
                                            {"data_vencimento", dia(n.numero % 10 + dias)},
                                            // The homologated species and account of the slips' area.
                                            {"id_especie_cobranca", whole(1)},
                                            {"sequencial_conta_corrente", whole(1)}});
      c.insert("tavro_fin.relacionamento_titulo_receber",
               {{"sequencial_titulo_receber", whole(titulo)}, {"sequencial_nota_saida", whole(saida)}});
      // Advanced only after both inserts, because the title and its link row must carry the same
      // number.
      ++titulo;
    }
    int sequencia = 0;
    for (const Servico& s : n.servicos) {
      const double v = s.quantidade * s.unitario;
      // The braces are evaluated from left to right, so ++sequencia has already run when the
      // operation code and the ISSQN rate read it. The items of 6811 get 5934 at 4.0 and 5935 at
      // 5.0, while the first company's stay at 5933 and 2.5. Moving the sequencia entry below
      // those two would shift their values by one.
      c.insert("tavro_mat.item_saida_servico", {{"sequencial_item_saida_servico", whole(item++)},
                                                {"sequencial_nota_saida", whole(saida)},
                                                {"sequencia", whole(++sequencia)},
                                                {"quantidade", num(s.quantidade)},
                                                {"descricao", txt(s.descricao)},
                                                {"valor_unitario", num(s.unitario)},
                                                {"valor_total", num(v)},
                                                {"codigo_natureza_operacao", whole(5933 + (n.birigui ? sequencia : 0))},
                                                {"base_pis", num(v)},
                                                {"aliquota_pis", num(0.65)},
                                                {"base_cofins", num(v)},
                                                {"aliquota_cofins", num(3.0)},
                                                {"aliquota_csll", num(1.0)},
                                                {"aliquota_ir", num(1.5)},
                                                {"aliquota_inss", num(0)},
                                                {"base_issqn", num(v)},
                                                {"aliquota_issqn_nfe", num(n.birigui ? 3.0 + sequencia : 2.5)}});
    }
  }
}

}  // namespace suite::database::demo
