// Demo NFS-e of the document server, numbers 6701 on. Company 1 ("M"): one with a single
// receivable title, one with two, one without any (its print data is null), and NFS-e in P, A
// and C; company 4, in Birigui and also "M", with its own server settings at 127.0.0.1:8118 and
// an NFS-e of two titles and two service items. The recipient of most has two billing
// addresses; the one of the cancelled NFS-e has none. The company's city is found through its
// CEP. Tax ids and dates are fixed so that the RPS texts can be compared byte for byte.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// The CNPJ of twelve digits with its two check digits.
std::string cnpj(const std::string& base) {
  // Works on a copy that grows by one digit in each pass. The base must be exactly twelve decimal
  // digits, since the weight table has thirteen entries and the characters are turned into numbers
  // by subtracting '0'.
  std::string n = base;
  // The second check digit also covers the first one, so the passes cannot be swapped or merged.
  for (int passo = 0; passo < 2; ++passo) {
    static const int kPesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    // The first pass skips the leading 6, which lines twelve digits up with the weights 5 to 2;
    // the second uses all thirteen weights.
    const int inicio = passo == 0 ? 1 : 0;
    for (std::size_t i = 0; i < n.size(); ++i) soma += (n[i] - '0') * kPesos[inicio + int(i)];
    const int resto = soma % 11;
    // A remainder of 0 or 1 gives the digit 0, which keeps the result to one character. For
    // 445566770001 the first sum is 256, remainder 3, digit 8; the second is 269, remainder 5,
    // digit 6, so the result ends in 86.
    n += char('0' + (resto < 2 ? 0 : 11 - resto));
  }
  return n;
}
}  // namespace

// Takes the lowest-numbered company whose mensageiro is 'M' as the issuer, adds towns, a second
// company in Birigui, two takers and one client, and then writes the notes from a table in a
// single loop. Without such a company it returns before any write. nfseComponents later finds the
// clinic, its client and the towns by the fixed codes used here, so it depends on this function
// having run and on codes 96701 and 96702 staying as they are.
void nfseDocumentServer(Context& c) {
  // The join drops parameter rows that have no company, and the ordering makes the first row the
  // lowest company code.
  auto cur = c.db.query(
      "select p.codigo_empresa, e.cep from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and p.mensageiro = 'M' order by p.codigo_empresa");
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  const std::string cepEmpresa = cur->value(1).asText();
  // The code and the CEP have been copied out by now, so the cursor can be dropped before the
  // inserts start.
  cur.reset();

  // The towns by their city-hall codes, and the CEP that leads to each company's own.
  const int64_t cidade0 = proxima(c, "tavro_fin.cidade", "id_cidade", 96701);
  // A town has two keys here: id_cidade, taken from the next free range and used by companies,
  // entities and clients, and the fixed codigo, used by the CEP rows. Mixing them up would point
  // to another town or to none.
  c.insert("tavro_fin.cidade", {{"id_cidade", whole(cidade0)}, {"codigo", whole(96701)}, {"descricao", txt("Campo Grande")},
                                {"uf", txt("MS")}, {"codigo_ibge", whole(5002704)}});
  c.insert("tavro_fin.cidade", {{"id_cidade", whole(cidade0 + 1)}, {"codigo", whole(96702)}, {"descricao", txt("Birigui")},
                                {"uf", txt("SP")}, {"codigo_ibge", whole(3506508)}});
  c.insert("tavro_fin.cidade", {{"id_cidade", whole(cidade0 + 2)}, {"codigo", whole(96703)}, {"descricao", txt("Dourados")},
                                {"uf", txt("MS")}, {"codigo_ibge", whole(5003702)}});
  // The company's CEP may lead to its town already (the trip-monitoring area).
  if (!cepEmpresa.empty())
    c.db.execute("insert into tavro_fin.cep (cep, codigo_cidade, logradouro) select '" + cepEmpresa +
                 "', 96701, 'Rodovia' from dual where not exists (select 1 from tavro_fin.cep x where x.cep = '" +
                 cepEmpresa + "')");
  // Both Birigui companies use this CEP, the one below and the one nfseComponents creates, so it
  // is inserted once, here.
  c.insert("tavro_fin.cep", {{"cep", txt("16200-000")}, {"codigo_cidade", whole(96702)}, {"logradouro", txt("Centro")}});
  // id_cidade is not touched, so for this company the town has to come from the CEP row above.
  c.db.execute("update tavro_fis.empresa set inscricao_municipal = '1234567', email_financeiro = "
               "'financeiro@boidourado.com.br' where codigo_empresa = " + std::to_string(empresa));

  // Company 4 in Birigui, on its own server settings.
  const int64_t birigui = proxima(c, "tavro_fis.empresa", "codigo_empresa", 4);
  // A fixed base gives the same tax id on each run, where a generated one could change the text
  // built from it.
  const std::string cnpjBirigui = cnpj("445566770001");
  // This number is built by cnpj and not by c.newCnpj(), so it is added to the context's list by
  // hand, as are those of the two takers.
  c.taxIds.push_back(cnpjBirigui);
  // The tax id is stored with punctuation, here 44.556.677/0001-86, cut from the fourteen digits
  // in groups of 2-3-3-4-2.
  c.insert("tavro_fis.empresa", {{"codigo_empresa", whole(birigui)},
                                 {"razao_social", txt("Boi Dourado Serviços Birigui Ltda")},
                                 {"nome_fantasia", txt("Boi Dourado Birigui")},
                                 {"cgc", txt(cnpjBirigui.substr(0, 2) + "." + cnpjBirigui.substr(2, 3) + "." +
                                             cnpjBirigui.substr(5, 3) + "/" + cnpjBirigui.substr(8, 4) + "-" +
                                             cnpjBirigui.substr(12))},
                                 {"inscricao_estadual", txt("214000111")},
                                 {"endereco", txt("Rua Saudades")},
                                 {"numero", txt("410")},
                                 {"bairro", txt("Centro")},
                                 {"cep", txt("16200-000")},
                                 {"cidade", txt("BIRIGUI")},
                                 {"id_cidade", whole(cidade0 + 1)},
                                 {"uf", txt("SP")},
                                 {"pais", whole(1058)},
                                 {"id_pais", whole(1)},
                                 {"ramo_atividade", txt("SERV")},
                                 {"codigo_empresa_local", whole(birigui)},
                                 {"inscricao_municipal", txt("7654321")},
                                 {"email_financeiro", txt("financeiro.birigui@boidourado.com.br")}});
  // The logo is copied inside the database from the first company's row, so it never passes
  // through this program. If that company has none, this one's becomes null.
  c.db.execute("update tavro_fis.empresa set logotipo = (select l.logotipo from tavro_fis.empresa l "
               "where l.codigo_empresa = " + std::to_string(empresa) + ") where codigo_empresa = " + std::to_string(birigui));
  // Being 'M', this company is passed over by the search in nfseComponents, which looks for the
  // others.
  c.insert("tavro_nfe.parametros", {{"codigo_empresa", whole(birigui)}, {"mensageiro", txt("M")}});
  // Runs after the insert above because it updates that same row. The group and the user are this
  // company's own; the host and port are those nfseComponents also writes.
  c.db.execute("update tavro_nfe.parametros set edoc_host = '127.0.0.1', edoc_porta = '8118', edoc_grupo = 'BIRIGUI', "
               "edoc_usuario = 'birigui', edoc_senha = 'demo-edoc-birigui', edoc_delimitador = '|', "
               "identificacao_ambiente_nfe = 2 where codigo_empresa = " + std::to_string(birigui));
  // The sales, finance and materials areas each keep their own parameter row by company, so the
  // new company needs one in all three.
  c.insert("tavro_ven.parametros", {{"codigo_empresa", whole(birigui)}, {"versao_xml_nfe", txt("4.00")},
                                    {"limite_quebra_peso", num(0.5)}, {"utiliza_nfe", whole(1)}});
  c.insert("tavro_fin.parametros", {{"codigo_empresa", whole(birigui)}, {"enviar_email_boleto", whole(0)}});
  c.insert("tavro_mat.parametro_materiais",
           {{"codigo_empresa", whole(birigui)}, {"codigo_tipo_ligacao", txt("03")}, {"codigo_grupo_tensao", txt("07")}});

  // The service takers: one with two billing addresses, one with none.
  const int64_t entidade0 = proxima(c, "tavro_ven.entidade", "id_entidade", 96701);
  const std::string cnpjClinica = cnpj("556677880001"), cnpjTransportes = cnpj("667788990001");
  c.taxIds.push_back(cnpjClinica);
  c.taxIds.push_back(cnpjTransportes);
  // Here cpf_cnpj holds the bare digits, while the cgc of the client row below holds the same
  // number with punctuation.
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade0)},
                                  {"codigo_entidade", whole(96701)},
                                  {"nome", txt("Clínica Veterinária Pantanal Ltda")},
                                  {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt(cnpjClinica)},
                                  {"inscricao_estadual", txt("283.111.222")},
                                  {"inscricao_municipal", txt("99887")},
                                  {"endereco", txt("Avenida Afonso Pena")},
                                  {"numero", txt("1500")},
                                  {"bairro", txt("Centro")},
                                  {"cep", txt("79002-000")},
                                  {"id_cidade", whole(cidade0)},
                                  {"uf", txt("MS")},
                                  {"telefone", txt("(67) 3321-4455")}});
  // This taker is given no row in entidade_email, which makes it the case without a billing
  // address.
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade0 + 1)},
                                  {"codigo_entidade", whole(96702)},
                                  {"nome", txt("Transportes Aquidauana Ltda")},
                                  {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt(cnpjTransportes)},
                                  {"endereco", txt("Rua Hayel Bon Faker")},
                                  {"numero", txt("88")},
                                  {"bairro", txt("Jardim")},
                                  {"cep", txt("79800-000")},
                                  {"id_cidade", whole(cidade0 + 2)},
                                  {"uf", txt("MS")}});
  const int64_t email0 = proxima(c, "tavro_ven.entidade_email", "id_entidade_email", 96701);
  // Two rows of the same kind, "FA", for one entity: code that reads the billing address must cope
  // with more than one result.
  c.insert("tavro_ven.entidade_email", {{"id_entidade_email", whole(email0)}, {"id_entidade", whole(entidade0)},
                                        {"tipo_mail", txt("FA")}, {"email", txt("contas@clinicapantanal.com.br")}});
  c.insert("tavro_ven.entidade_email", {{"id_entidade_email", whole(email0 + 1)}, {"id_entidade", whole(entidade0)},
                                        {"tipo_mail", txt("FA")}, {"email", txt("fiscal@clinicapantanal.com.br")}});
  const int64_t cliente = proxima(c, "tavro_fin.cliente", "codigo_cliente", 96701);
  // Linked to the clinic by id_entidade, which is how nfseComponents finds the client again. The
  // billing address differs from the main one on purpose of the data: Rua da Paz against Avenida
  // Afonso Pena.
  c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(cliente)}, {"id_entidade", whole(entidade0)},
                                 {"razao_social", txt("Clínica Veterinária Pantanal Ltda")},
                                 {"cgc", txt(cnpjClinica.substr(0, 2) + "." + cnpjClinica.substr(2, 3) + "." +
                                             cnpjClinica.substr(5, 3) + "/" + cnpjClinica.substr(8, 4) + "-" +
                                             cnpjClinica.substr(12))},
                                 {"endereco", txt("Avenida Afonso Pena, 1500")},
                                 {"bairro", txt("Centro")},
                                 {"cep", txt("79002-000")},
                                 {"id_cidade", whole(cidade0)},
                                 {"uf", txt("MS")},
                                 {"endereco_cobranca", txt("Rua da Paz, 77 - Campo Grande/MS")}});

  // The NFS-e: number, company, state, taker, titles (value, days to due), service items.
  struct Servico {
    double quantidade;
    const char* descricao;
    double unitario;
  };
  struct Nota {
    // Besides being the document number, it feeds the access key, the protocol, the title numbers
    // and, through its last digit, the dates.
    int numero;
    bool birigui;
    // Stored as it stands in the fiscal note; 'A' and 'C' also bring an access key and a protocol.
    char situacao;
    int tomador;  // 0 or 1
    // Value and days to due. It may be empty, as for 6703, and then neither titles nor link rows
    // are written.
    std::vector<std::pair<double, int>> titulos;
    std::vector<Servico> servicos;
  };
  // Titles, where present, add up to the services: for 6711, 1000 + 1250 = 2250 and 2 x 800 + 5 x
  // 130 = 2250. The code does not compare them, so a changed value needs its counterpart changed
  // too.
  const Nota notas[] = {
      {6701, false, 'D', 0, {{1500.0, 30}}, {{1, "Consultoria sanitária do rebanho", 1500.0}}},
      {6702, false, 'D', 0, {{900.0, 30}, {900.0, 60}}, {{2, "Inspeção de carcaças", 900.0}}},
      {6703, false, 'D', 0, {}, {{1, "Análise laboratorial de amostras", 420.5}}},
      {6704, false, 'P', 0, {{300.0, 30}}, {{1, "Treinamento de boas práticas", 300.0}}},
      {6705, false, 'A', 0, {{250.0, 30}}, {{1, "Calibração de balanças", 250.0}}},
      {6706, false, 'C', 1, {{180.0, 30}}, {{1, "Higienização de câmara fria", 180.0}}},
      {6711, true, 'D', 0, {{1000.0, 30}, {1250.0, 60}},
       {{2, "Manutenção de câmaras frigoríficas", 800.0}, {5, "Transporte refrigerado de amostras", 130.0}}},
  };
  // The starting ids are read once, before the loop. Notes and exit invoices then advance by
  // position, titles and items by a running count.
  const int64_t nota0 = proxima(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal", 96701);
  const int64_t saida0 = proxima(c, "tavro_mat.nota_saida", "sequencial_nota_saida", 96701);
  const int64_t titulo0 = proxima(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber", 96701);
  const int64_t item0 = proxima(c, "tavro_mat.item_saida_servico", "sequencial_item_saida_servico", 1);
  int64_t titulo = titulo0, item = item0, k = 0;
  for (const Nota& n : notas) {
    // The same k serves both ids, so 6711, the seventh entry, gets nota0 + 6 and saida0 + 6.
    const int64_t id = nota0 + k, saida = saida0 + k;
    ++k;
    const int64_t dono = n.birigui ? birigui : empresa;
    double total = 0;
    // The note's total is the sum of its services, so 6703 has a value of 420.5 although it has no
    // titles.
    for (const Servico& s : n.servicos) total += s.quantidade * s.unitario;
    // The entity id, tax id and name of the taker are chosen separately from tomador, and the
    // three choices must agree. A third taker would need more than the present two-way tests.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                       {"codigo_empresa", whole(dono)},
                                       {"tipo_documento", whole(1)},
                                       {"especie", txt("NFSE")},
                                       {"serie", txt("1")},
                                       {"numero_documento", whole(n.numero)},
                                       {"data_emissao", dia(n.numero % 10)},
                                       {"data_saida_entrada", dia(n.numero % 10)},
                                       {"id_entidade_dest", whole(entidade0 + n.tomador)},
                                       {"cnpj_cpf_dest", txt(n.tomador == 0 ? cnpjClinica : cnpjTransportes)},
                                       {"nome_dest", txt(n.tomador == 0 ? "Clínica Veterinária Pantanal Ltda"
                                                                        : "Transportes Aquidauana Ltda")},
                                       {"valor_total", num(total)},
                                       {"situacao", txt(std::string(1, n.situacao))},
                                       {"forma_emissao", whole(1)},
                                       {"emitente", whole(0)},
                                       {"origem", txt("NS")},
                                       {"usuario_criacao", txt("MSOUZA")},
                                       {"data_criacao", dia(n.numero % 10)}});
    // A cancelled note keeps the key and protocol of its authorisation, so 6706 gets NFSE6706 and
    // PROT6706 just as 6705 gets its own. Notes in 'D' and 'P' are left without them.
    if (n.situacao == 'A' || n.situacao == 'C')
      c.db.execute("update tavro_nfe.nota_fiscal set chave_acesso = 'NFSE" + std::to_string(n.numero) +
                   "', numero_protocolo = 'PROT" + std::to_string(n.numero) + "' where id_nota_fiscal = " + std::to_string(id));
    // Comes after the fiscal note because it refers to it through id_nota_fiscal. Number, series,
    // date and total repeat those of the note.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)},
                                      {"codigo_empresa", whole(dono)},
                                      {"nota_saida", whole(n.numero)},
                                      {"serie", txt("1")},
                                      {"data_emissao", dia(n.numero % 10)},
                                      {"codigo_cliente", whole(cliente)},
                                      {"valor_total", num(total)},
                                      {"situacao", txt("F")},
                                      {"id_nota_fiscal", whole(id)},
                                      {"codigo_atividade_servico", txt(n.birigui ? "1401" : "0701")},
                                      {"observacoes_corpo", txt("Serviço prestado conforme contrato " +
                                                                std::to_string(n.numero) + ".")}});
    int parcela = 0;
    for (const auto& [valor, dias] : n.titulos) {
      ++parcela;
      // The due date is the issue offset plus the days of the pair: 6702 is issued at 2, so its
      // titles 6702-1 and 6702-2 fall due at 32 and 62.
      c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)},
                                            {"codigo_empresa", whole(dono)},
                                            {"numero_titulo", txt(std::to_string(n.numero) + "-" + std::to_string(parcela))},
                                            {"codigo_cliente", whole(cliente)},
                                            {"valor", num(valor)},
                                            {"data_emissao", dia(n.numero % 10)},
                                            {"data_vencimento", dia(n.numero % 10 + dias)}});
      // The title row itself does not name the invoice; this link is what lets the titles of a
      // note be found.
      c.insert("tavro_fin.relacionamento_titulo_receber",
               {{"sequencial_titulo_receber", whole(titulo)}, {"sequencial_nota_saida", whole(saida)}});
      // Must stay after both inserts, which share the number, and runs on across notes so that no
      // title number repeats.
      ++titulo;
    }
    int sequencia = 0;
    for (const Servico& s : n.servicos) {
      // This one value is the item's total and also the base for PIS, COFINS and ISSQN.
      const double valor = s.quantidade * s.unitario;
      // The entries are evaluated in the order written, so the operation code and the ISSQN rate
      // see sequencia already raised. The items of 6711 get 5934 with 4.0 and 5935 with 5.0, two
      // different pairs within one note; company 1's items get 5933 with 2.0.
      c.insert("tavro_mat.item_saida_servico", {{"sequencial_item_saida_servico", whole(item++)},
                                                {"sequencial_nota_saida", whole(saida)},
                                                {"sequencia", whole(++sequencia)},
                                                {"quantidade", num(s.quantidade)},
                                                {"descricao", txt(s.descricao)},
                                                {"valor_unitario", num(s.unitario)},
                                                {"valor_total", num(valor)},
                                                {"codigo_natureza_operacao", whole(n.birigui ? 5933 + sequencia : 5933)},
                                                {"base_pis", num(valor)},
                                                {"aliquota_pis", num(0.65)},
                                                {"base_cofins", num(valor)},
                                                {"aliquota_cofins", num(3.0)},
                                                {"aliquota_csll", num(1.0)},
                                                {"aliquota_ir", num(1.5)},
                                                {"aliquota_inss", num(0)},
                                                {"base_issqn", num(valor)},
                                                {"aliquota_issqn_nfe", num(n.birigui ? 3.0 + sequencia : 2.0)}});
    }
  }
}

}  // namespace suite::database::demo
