/*
 * Fills a demonstration database of a meat packer with invented rows through one Context, which
 * holds the connection, the seeded random generator, the demo's date and the ids handed out so
 * far. Master data goes in first, and later functions pick from the id lists it leaves: cities
 * before suppliers and clients, companies and suppliers before invoiceRegisters, then
 * incomingInvoices and last otherInvoices. Invoice rows name tax codes, materials and categories
 * by literal value, so these must match the register rows. Random values share one stream, so an
 * added or removed draw changes what follows it.
 */
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace suite::database::demo {

using sqlengine::Value;

namespace {
// One row of tavro_mat.estado. The ibge number is stored as codigo_orgao_sefaz, which
// otherInvoices reads back as the first two digits of a CT-e access key, so it has to keep two
// digits.
struct Uf {
  const char* uf;
  const char* name;
  int region;  // 1 Norte, 2 Nordeste, 3 Sudeste, 4 Sul, 5 Centro-Oeste
  int ibge;
  const char* zone;
};

// The order is free, since rows are found by uf and not by position. The list has to cover each uf
// used in kCities, because otherInvoices joins a supplier's uf to this table.
const Uf kUfs[] = {
    {"AC", "Acre", 1, 12, "-05:00"},           {"AL", "Alagoas", 2, 27, "-03:00"},
    {"AP", "Amapá", 1, 16, "-03:00"},          {"AM", "Amazonas", 1, 13, "-04:00"},
    {"BA", "Bahia", 2, 29, "-03:00"},          {"CE", "Ceará", 2, 23, "-03:00"},
    {"DF", "Distrito Federal", 5, 53, "-03:00"}, {"ES", "Espírito Santo", 3, 32, "-03:00"},
    {"GO", "Goiás", 5, 52, "-03:00"},          {"MA", "Maranhão", 2, 21, "-03:00"},
    {"MT", "Mato Grosso", 5, 51, "-04:00"},    {"MS", "Mato Grosso do Sul", 5, 50, "-04:00"},
    {"MG", "Minas Gerais", 3, 31, "-03:00"},   {"PA", "Pará", 1, 15, "-03:00"},
    {"PB", "Paraíba", 2, 25, "-03:00"},        {"PR", "Paraná", 4, 41, "-03:00"},
    {"PE", "Pernambuco", 2, 26, "-03:00"},     {"PI", "Piauí", 2, 22, "-03:00"},
    {"RJ", "Rio de Janeiro", 3, 33, "-03:00"}, {"RN", "Rio Grande do Norte", 2, 24, "-03:00"},
    {"RS", "Rio Grande do Sul", 4, 43, "-03:00"}, {"RO", "Rondônia", 1, 11, "-04:00"},
    {"RR", "Roraima", 1, 14, "-04:00"},        {"SC", "Santa Catarina", 4, 42, "-03:00"},
    {"SP", "São Paulo", 3, 35, "-03:00"},      {"SE", "Sergipe", 2, 28, "-03:00"},
    {"TO", "Tocantins", 1, 17, "-03:00"},
};

// The id of a city is not a member: it is the position in kCities counted from 1.
struct City {
  const char* name;
  const char* uf;
  int ibge;
};

// Positions matter here. cities() numbers the rows from 1 in this order, entity() goes back with
// city - 1, and companies() names its towns by number: 1 is Campo Grande, 2 Três Lagoas and 11 São
// Paulo. A town inserted before these would move the companies, while one added at the end keeps
// the existing ids.
const City kCities[] = {
    {"Campo Grande", "MS", 5002704},   {"Três Lagoas", "MS", 5008305},   {"Dourados", "MS", 5003702},
    {"Naviraí", "MS", 5005707},        {"Cuiabá", "MT", 5103403},        {"Rondonópolis", "MT", 5107602},
    {"Goiânia", "GO", 5208707},        {"Rio Verde", "GO", 5218805},     {"Anápolis", "GO", 5201108},
    {"Brasília", "DF", 5300108},       {"São Paulo", "SP", 3550308},     {"Campinas", "SP", 3509502},
    {"Barretos", "SP", 3505500},       {"Araçatuba", "SP", 3502804},     {"Presidente Prudente", "SP", 3541406},
    {"Santos", "SP", 3548500},         {"Ribeirão Preto", "SP", 3543402}, {"Rio de Janeiro", "RJ", 3304557},
    {"Belo Horizonte", "MG", 3106200}, {"Uberlândia", "MG", 3170206},    {"Curitiba", "PR", 4106902},
    {"Londrina", "PR", 4113700},       {"Florianópolis", "SC", 4205407}, {"Chapecó", "SC", 4204202},
    {"Porto Alegre", "RS", 4314902},   {"Salvador", "BA", 2927408},      {"Recife", "PE", 2611606},
    {"Fortaleza", "CE", 2304400},      {"Belém", "PA", 1501402},         {"Marabá", "PA", 1504208},
    {"Manaus", "AM", 1302603},         {"Palmas", "TO", 1721000},
};

// One of these 16 names with two of the 16 surnames gives 4096 combinations, so a name can repeat.
// People are told apart by id and CPF, not by name.
const char* const kFirstNames[] = {"João", "Maria", "José", "Ana", "Antônio", "Francisca", "Carlos", "Luíza",
                                   "Paulo", "Helena", "Pedro", "Beatriz", "Lucas", "Juliana", "Marcos", "Fernanda"};
const char* const kSurnames[] = {"Silva", "Santos", "Oliveira", "Souza", "Pereira", "Lima", "Carvalho", "Ferreira",
                                 "Rodrigues", "Almeida", "Costa", "Gomes", "Martins", "Araújo", "Barbosa", "Ribeiro"};
// Shared by the names of suppliers, clients, hauliers and farms, so unrelated rows can carry the
// same place.
const char* const kPlaces[] = {"Santa Fé", "Boa Vista", "Pantanal", "Serra Azul", "Bom Jardim", "Três Irmãos",
                               "São Bento", "Água Limpa", "Campo Belo", "Rio Pardo", "Vale Verde", "Ouro Branco"};
const char* const kSupplierKinds[] = {"Agropecuária", "Embalagens", "Transportes", "Nutrição Animal",
                                      "Química Industrial", "Refrigeração", "Sal Mineral", "Madeireira"};
const char* const kClientKinds[] = {"Supermercado", "Açougue", "Distribuidora de Carnes", "Casa de Carnes",
                                    "Restaurante", "Churrascaria", "Atacadista", "Mercearia"};
const char* const kSuffixes[] = {"Ltda", "S.A.", "Eireli", "ME"};

// The two surnames are drawn without comparing them, so they can be equal. The first piece is
// turned into a std::string because two character pointers cannot be joined with +.
std::string personName(Random& r) {
  return std::string(r.pick(kFirstNames)) + " " + r.pick(kSurnames) + " " + r.pick(kSurnames);
}

// An entity with its tax id; returns its ID_ENTIDADE.
int entity(Context& c, const std::string& name, char kind, const std::string& taxId, int city) {
  // Companies, suppliers, clients, staff and hauliers share this counter, so an id_entidade
  // belongs to one of them only. The caller stores the returned id in its own row, which is why
  // the entity is inserted first.
  const int id = c.nextEntity++;
  // The city is the 1-based id given by cities(): 5 reads kCities[4], Cuiabá. Zero or a number
  // past the table would read outside it. Taking the uf from the same entry keeps town and state
  // in agreement.
  const City& place = kCities[static_cast<std::size_t>(city - 1)];
  // Kind 'J' formats the tax id as a CNPJ and any other kind as a CPF, so the caller must pass the
  // digits that belong to the kind.
  c.insert("tavro_ven.entidade",
           {{"id_entidade", whole(id)},
            {"codigo_entidade", whole(id)},
            {"nome", txt(name)},
            {"tipo_entidade", txt(std::string(1, kind))},
            {"cpf_cnpj", txt(kind == 'J' ? formatCnpj(taxId) : formatCpf(taxId))},
            {"endereco", txt("Rua " + std::string(c.random.pick(kSurnames)) + ", " + std::to_string(c.random.between(10, 2500)))},
            {"bairro", txt("Centro")},
            {"cep", txt(c.random.digits(5) + "-" + c.random.digits(3))},
            {"id_cidade", whole(city)},
            {"uf", txt(place.uf)},
            {"ativa", whole(1)}});
  return id;
}

// Draws one of the ids that cities() stored, so that function has to run first. On an empty list
// the range would be 0 to -1, and between() would divide by zero.
int someCity(Context& c) { return c.cities[static_cast<std::size_t>(c.random.between(0, int(c.cities.size()) - 1))]; }
}  // namespace

// One step of the SplitMix64 generator: the state advances by a fixed odd constant and a mixed
// copy is returned. The arithmetic relies on unsigned 64-bit wraparound, and the sequence depends
// on the seed alone, which makes a demo repeatable.
std::uint64_t Random::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Both ends are included: between(10, 2500) takes the remainder by 2491, which is 0 to 2490, and
// adds 10. The caller must keep low at or below high, since an empty range gives a divisor of
// zero.
int Random::between(int low, int high) {
  return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
}

// Returns text and not a number so that leading zeros survive, as tax ids and postal codes need.
// Each digit costs one draw; a count of zero gives an empty string.
std::string Random::digits(int count) {
  std::string d;
  for (int i = 0; i < count; ++i) d += static_cast<char>('0' + between(0, 9));
  return d;
}

// Gives the day number that the engine's dates use here, with whole days as units, so callers add
// 1 for a day and 0.5 for noon. The month and day are taken as valid and are not checked. Years
// are counted from March, so January and February belong to the year before.
double dateOf(int year, int month, int day) {
  // Days from the civil calendar (proleptic Gregorian), shifted to 1899-12-30.
  year -= month <= 2;
  // Eras are blocks of 400 years. The subtraction of 399 makes the division round down for
  // negative years: -1 gives era -1, where plain integer division would give 0.
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  // Days since 1 March. With the year starting in March the leap day falls at its end and the
  // month lengths follow one formula: for January, (153 * 10 + 2) / 5 is 306 days, so 15 January
  // gives 306 + 14 = 320.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  // Adds the leap days of the era so far, one for each fourth year less one for each hundredth.
  // For 15 January 2026 the year of the era is 25, giving 9125 + 6 - 0 + 320 = 9451.
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Continuing that date, 5 * 146097 + 9451 - 719468 is 20468 days since 1970, and the shift of
  // 25569 makes it 46037.
  const long days = static_cast<long>(era) * 146097 + doe - 719468;  // since 1970-01-01
  return static_cast<double>(days + 25569);
}

// A given date loses its time of day, so that offsets such as + 0.375 mean a clock time. Without
// one the demo is dated 15 January 2026 and not by the clock, which keeps its rows the same
// whatever day it is built.
Context::Context(sqlengine::Connection& c, const DemoOptions& o)
    : db(c), options(o), random(o.seed), today(o.today > 0 ? std::floor(o.today) : dateOf(2026, 1, 15)) {
  // The scale multiplies the number of suppliers, clients and invoices. Zero or less would leave
  // lists empty that later functions index with a remainder.
  if (options.scale < 1) options.scale = 1;
}

// Builds one insert statement in which each column name is also the name of its bind: uf and
// descricao_uf become "(uf, descricao_uf) values (:uf, :descricao_uf)". Values travel as binds and
// need no quoting, while the table and column names go into the text as they are and must be
// literals of the program. At least one column is needed for valid SQL.
void Context::insert(const std::string& table,
                     std::initializer_list<std::pair<const char*, sqlengine::Value>> columns) {
  std::string names, values;
  sqlengine::Binds binds;
  for (const auto& [name, value] : columns) {
    // The separator goes before each column except the first, into both lists at once, so names
    // and values stay in step.
    if (!names.empty()) names += ", ", values += ", ";
    names += name;
    values += std::string(":") + name;
    binds.set(name, value);
  }
  db.execute("insert into " + table + " (" + names + ") values (" + values + ")", binds);
}

// Draws eight digits, appends 0001 as the branch number and lets the helper add the two check
// digits, for 14 in all. A number already in taxIds or refused by validCnpj is thrown away and
// drawn again, so the count of random draws can vary. The result is bare digits; callers format it
// when storing.
std::string Context::newCnpj() {
  for (;;) {
    std::string d = cnpjWithCheckDigits(random.digits(8) + "0001");
    if (std::find(taxIds.begin(), taxIds.end(), d) == taxIds.end() && validCnpj(d)) {
      taxIds.push_back(d);
      return d;
    }
  }
}

// Works as newCnpj does, with nine random digits and two check digits. Both kinds share the taxIds
// list without clashing, since a CPF has 11 digits and a CNPJ 14.
std::string Context::newCpf() {
  for (;;) {
    std::string d = cpfWithCheckDigits(random.digits(9));
    if (std::find(taxIds.begin(), taxIds.end(), d) == taxIds.end() && validCpf(d)) {
      taxIds.push_back(d);
      return d;
    }
  }
}

// Writes the single settings row, and some of its numbers point at rows of other functions:
// currencies 1 and 2 are the real and the dollar of invoiceRegisters, function 7 is the one
// staff() gives to drivers, and country 1058 is repeated in each company's pais column. Change
// them together.
void configuration(Context& c) {
  c.insert("tavro.config_tavro",
           {{"ativa_log_auditoria", whole(0)},  // 0 keeps the audit log on
            {"codigo_pais_empresa", whole(1058)},
            {"moeda_nacional", whole(1)},
            {"moeda_estrangeira1", whole(2)},
            {"mascara_cnpj", txt("99.999.999/9999-99;0;_")},
            {"mascara_cpf", txt("999.999.999-99;0;_")},
            {"validar_cnpj_cpf", whole(1)},
            {"calculo_faturamento", txt("METODO_M")},
            {"calculo_mora", txt("SIMPLES")},
            {"calculo_multa", txt("PERCENTUAL")},
            {"plano_contas_unificado", whole(0)},
            {"aprovacao_pagamento", whole(1)},
            {"insere_titulo_automatico_nf", whole(0)},
            {"imprime_recibo_pagar", txt("LAYOUT_A")},
            {"recibo_titulo_pagar", whole(1)},
            {"imprime_duplicata", txt("PADRAO")},
            {"codigo_funcao_motorista", whole(7)},
            {"utiliza_objeto_custo_entrada", whole(1)},
            {"data_sistema_custo_ne", Value::date(dateOf(2024, 1, 1))},
            {"documento_nota_entrada", whole(1)},
            {"gerar_item_entrada", whole(0)},
            {"recupera_ipi", whole(0)},
            {"visualiza_numero_complemento", whole(0)},
            {"ativa_nota_entrada_unificada", whole(1)},
            {"inicio_imposto_entrada_auto", txt("01/01/2024")},
            {"inicio_reforma_tributaria", txt("01/01/2026")},
            {"inicio_vigor_ref_tributaria", txt("01/01/2026")},
            {"utiliza_replicacao_dados", whole(0)}});
  c.insert("tavro.parameters", {{"name", txt("Frigorífico Boi Dourado")}, {"value", txt("DEMONSTRACAO")}});
}

// Inserts the states that the CT-e key in otherInvoices later looks up by uf. It draws nothing at
// random.
void states(Context& c) {
  for (const Uf& u : kUfs)
    c.insert("tavro_mat.estado", {{"uf", txt(u.uf)},
                                  {"descricao_uf", txt(u.name)},
                                  {"codigo_regiao_uf", whole(u.region)},
                                  {"codigo_orgao_sefaz", whole(u.ibge)},
                                  {"fuso_horario", txt(u.zone)}});
}

// Gives each town its position as id, code and later index, and collects the ids in c.cities for
// someCity(). The pre-increment makes the first id 1, which entity() relies on.
void cities(Context& c) {
  int id = 0;
  for (const City& city : kCities) {
    ++id;
    c.insert("tavro_fin.cidade", {{"id_cidade", whole(id)},
                                  {"codigo", whole(id)},
                                  {"descricao", txt(city.name)},
                                  {"uf", txt(city.uf)},
                                  {"codigo_ibge", whole(city.ibge)}});
    c.cities.push_back(id);
  }
}

// Creates three companies with codes 1 to 3 in table order. Other functions use those codes as
// literals, for instance the clerk's restriction to company 2 and the approval of a due date in
// company 1, so the order of the table is part of the data.
void companies(Context& c) {
  struct Company {
    const char* name;
    const char* fantasy;
    int city;  // index into kCities, 1-based
    std::uint32_t background, foreground;
  };
  // The third value is a 1-based id of kCities, not an array index.
  static const Company kCompanies[] = {
      {"Frigorífico Boi Dourado S.A.", "Boi Dourado", 1, 0x7A1E1E, 0xE8C547},
      {"Boi Dourado Alimentos Ltda", "Boi Dourado Três Lagoas", 2, 0x1E3A7A, 0xF2F2F2},
      {"Boi Dourado Comercial Exportadora Ltda", "Boi Dourado Export", 11, 0x1E5E2E, 0xE8C547},
  };
  int code = 0;
  for (const Company& k : kCompanies) {
    ++code;
    const std::string cnpj = c.newCnpj();
    // The entity comes first because the company row stores its id. Both rows get the same CNPJ,
    // formatted in the same way, but each has an address of its own.
    const int id = entity(c, k.name, 'J', cnpj, k.city);
    const City& place = kCities[static_cast<std::size_t>(k.city - 1)];
    c.insert("tavro_fis.empresa",
             {{"codigo_empresa", whole(code)},
              {"razao_social", txt(k.name)},
              {"nome_fantasia", txt(k.fantasy)},
              {"cgc", txt(formatCnpj(cnpj))},
              {"inscricao_estadual", txt(c.random.digits(9))},
              {"id_entidade", whole(id)},
              {"endereco", txt("Rodovia BR-" + std::to_string(c.random.between(100, 499)) + ", km " +
                               std::to_string(c.random.between(1, 400)))},
              {"numero", txt("S/N")},
              {"bairro", txt("Distrito Industrial")},
              {"cep", txt(c.random.digits(5) + "-" + c.random.digits(3))},
              {"cidade", txt(place.name)},
              {"id_cidade", whole(k.city)},
              {"uf", txt(place.uf)},
              {"pais", whole(1058)},
              {"logotipo", Value::blob(demoLogoPng(96, 48, k.background, k.foreground))},
              {"ramo_atividade", txt("FRIG")},
              {"incide_ipi", whole(0)},
              {"deduz_icms_pis", whole(code == 1 ? 1 : 0)},
              {"deduz_icms_cofins", whole(code == 1 ? 1 : 0)},
              {"codigo_empresa_local", whole(code)},
              {"mail_faturamento_saida", txt("faturamento" + std::to_string(code) + "@boidourado.com.br")}});
    // invoiceRegisters writes one set of parameters for each code in this list, and the invoices
    // take their company from it.
    c.companies.push_back(code);
  }
}

// Creates 12 suppliers per unit of scale. At scale 1 the codes 3, 6, 9 and 12 are ranchers, and
// supplier 11 is the one marked inactive, by code % 11. Codes 1 and 2 are always firms, which
// otherInvoices depends on.
void suppliers(Context& c) {
  const int count = 12 * c.options.scale;
  for (int code = 1; code <= count; ++code) {
    // One in three is a cattle rancher selling as a person; the rest are firms.
    const bool rancher = code % 3 == 0;
    // The kind of tax id has to follow the rancher flag here, in the call to entity() and in the
    // cgc column below, or a CPF would be formatted as a CNPJ.
    const std::string taxId = rancher ? c.newCpf() : c.newCnpj();
    const std::string name = rancher ? personName(c.random)
                                     : std::string(c.random.pick(kSupplierKinds)) + " " + c.random.pick(kPlaces) + " " +
                                           c.random.pick(kSuffixes);
    // One draw serves both the entity and the supplier row, so the two agree on town and state.
    const int city = someCity(c);
    const int id = entity(c, name, rancher ? 'F' : 'J', taxId, city);
    c.insert("tavro_mat.fornecedor",
             {{"codigo_fornecedor", whole(code)},
              {"id_entidade", whole(id)},
              {"razao_social", txt(name)},
              {"cgc", txt(rancher ? formatCpf(taxId) : formatCnpj(taxId))},
              {"inscricao_estadual", txt(rancher ? "ISENTO" : c.random.digits(9))},
              {"uf", txt(kCities[static_cast<std::size_t>(city - 1)].uf)},
              {"id_cidade", whole(city)},
              {"codigo_banco", whole(c.random.pick({1, 33, 104, 237, 341, 748}))},
              {"situacao", txt(code % 11 == 0 ? "I" : "A")}});
    c.suppliers.push_back(code);
    // These two lists grow together and share their index: ranchers[i] is the supplier code of the
    // person whose entity id is rancherEntities[i]. invoiceRegisters adds farms in the same order,
    // so one index later finds a rancher and his farm.
    if (rancher) c.ranchers.push_back(code), c.rancherEntities.push_back(id);
  }
}

// Creates 12 clients per unit of scale, all of them firms with a CNPJ. incomingInvoices gives its
// customer returns to the first client in the list and otherInvoices to the last.
void clients(Context& c) {
  const int count = 12 * c.options.scale;
  for (int code = 1; code <= count; ++code) {
    const std::string taxId = c.newCnpj();
    const std::string name = std::string(c.random.pick(kClientKinds)) + " " + c.random.pick(kPlaces) + " " +
                             c.random.pick(kSuffixes);
    const int city = someCity(c);
    const int id = entity(c, name, 'J', taxId, city);
    c.insert("tavro_fin.cliente",
             {{"codigo_cliente", whole(code)},
              {"id_entidade", whole(id)},
              {"razao_social", txt(name)},
              {"cgc", txt(formatCnpj(taxId))},
              {"inscricao_estadual", txt(c.random.digits(9))},
              {"bairro", txt("Centro")},
              {"id_cidade", whole(city)},
              {"uf", txt(kCities[static_cast<std::size_t>(city - 1)].uf)},
              {"situacao", txt("A")}});
    c.clients.push_back(code);
  }
}

// Creates six fixed people and, above scale 1, extra drivers. People with a login also get an
// entry in c.users and an e-mail address. The logins reappear as literals in rights, approvals and
// invoice rows, so a renamed user has to be changed there as well.
void staff(Context& c) {
  struct Person {
    const char* name;
    const char* user;
    // Function 7 is the driver function set in configuration().
    int function;
    int cte;  // -1: not set
  };
  // TAVRO is the installation's own login; the others are the office and the drivers.
  static const Person kPeople[] = {
      {"Administrador do Sistema", "TAVRO", 1, 1},   {"Marcos Souza", "MSOUZA", 2, 1},
      {"Juliana Oliveira", "JOLIVEIRA", 3, 0},       {"Carlos Ferreira", "CFERREIRA", 3, -1},
      {"Helena Costa", "HCOSTA", 4, 1},              {"Pedro Almeida", nullptr, 7, -1},
  };
  int code = 0;
  for (const Person& p : kPeople) {
    ++code;
    const int id = entity(c, p.name, 'F', c.newCpf(), 1);
    // A missing login and a cte of -1 are both stored as null, which keeps "not set" apart from an
    // explicit 0. The right alterar_distribuicao goes to codes 1 and 2, the administrator and
    // MSOUZA.
    c.insert("tavro_rh.funcionario", {{"codigo_funcionario", whole(code)},
                                      {"id_entidade", whole(id)},
                                      {"nome", txt(p.name)},
                                      {"username", p.user ? txt(p.user) : Value::null()},
                                      {"codigo_funcao", whole(p.function)},
                                      {"cte_permitir_faturar", p.cte < 0 ? Value::null() : whole(p.cte)},
                                      {"alterar_distribuicao", whole(code <= 2 ? 1 : 0)},
                                      {"situacao", txt("A")}});
    // The driver in the table has no login and so gets neither a user entry nor an address.
    if (p.user) {
      c.users.emplace_back(p.user);
      std::string mail = p.user;
      // The conversion to unsigned char is required by std::tolower, whose behaviour is undefined
      // for negative values of a signed char. TAVRO becomes tavro in the address.
      for (char& ch : mail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      c.insert("tavro_ven.entidade_email", {{"id_entidade_email", whole(nextval(c, "tavro_ven.sq_entidade_email"))},
                                            {"id_entidade", whole(id)},
                                            {"tipo_mail", txt("FA")},
                                            {"email", txt(mail + "@boidourado.com.br")}});
    }
  }
  // More drivers for bigger demos.
  for (int k = 1; k < c.options.scale; ++k) {
    // Numbering goes on after the six fixed people: scale 1 adds nobody, and scale 3 adds drivers
    // 7 and 8. Their rows leave out the login, so they get no e-mail either.
    ++code;
    const std::string name = personName(c.random);
    const int id = entity(c, name, 'F', c.newCpf(), someCity(c));
    c.insert("tavro_rh.funcionario", {{"codigo_funcionario", whole(code)},
                                      {"id_entidade", whole(id)},
                                      {"nome", txt(name)},
                                      {"codigo_funcao", whole(7)},
                                      {"situacao", txt("A")}});
  }
  c.insert("tavro.processo_notificacao", {{"id_processo_notificacao", whole(1)},
                                          {"descricao", txt("Envio de documentos fiscais")},
                                          {"remetente_default", txt("nfe@boidourado.com.br")}});
  // Rights: the clerk may not delete payable titles and sees only the second company.
  c.insert("tavro.permissao_form",
           {{"usuario", txt("JOLIVEIRA")}, {"form", txt("F_TITULO_PAGAR")}, {"no_insert", whole(0)},
            {"no_update", whole(0)}, {"no_delete", whole(1)}});
  c.insert("tavro.usuario_empresa", {{"usuario", txt("JOLIVEIRA")}, {"codigo_empresa", whole(2)}});
}

// Writes the approval state of three pairs of charge kind and current account: kind 1 is approved
// for accounts 1 and 2, and kind 2 is still open for account 1. It draws nothing at random and
// uses suppliers() only for the last row.
void bankSlips(Context& c) {
  // Homologated under version 2, whose fingerprint is not kept; species 2 is still under
  // homologation and has stored none yet.
  c.insert("tavro_fin.homologacao_boleto", {{"id_especie_cobranca", whole(1)},
                                            {"sequencial_conta_corrente", whole(1)},
                                            {"versao_patch", txt("2026.01.1")},
                                            {"homologado", whole(1)},
                                            {"versao_chave_boleto", whole(2)}});
  // The open pair has homologado 0, an explicit null for the stored key and no key version, unlike
  // the two approved ones.
  c.insert("tavro_fin.homologacao_boleto", {{"id_especie_cobranca", whole(2)},
                                            {"sequencial_conta_corrente", whole(1)},
                                            {"versao_patch", txt("2025.11.3")},
                                            {"homologado", whole(0)},
                                            {"chave_boleto", Value::null()}});
  c.insert("tavro_fin.homologacao_boleto", {{"id_especie_cobranca", whole(1)},
                                            {"sequencial_conta_corrente", whole(2)},
                                            {"versao_patch", txt("2026.01.1")},
                                            {"homologado", whole(1)},
                                            {"versao_chave_boleto", whole(2)}});
  // The release needs a supplier to refer to, so it is left out when the list is empty. It allows
  // a due date ten days after the demo's date and is itself dated on that day.
  if (!c.suppliers.empty())
    c.insert("tavro_fin.liberacao_vencimento_pagar", {{"codigo_empresa", whole(1)},
                                                      {"codigo_fornecedor", whole(c.suppliers.front())},
                                                      {"numero_titulo", txt("000123/1")},
                                                      {"usuario_liberado", txt("MSOUZA")},
                                                      {"data_vencimento", Value::date(c.today + 10)},
                                                      {"data_liberacao", Value::date(c.today)}});
}

// Registers two services, each with one resource. The id of a service is drawn from the sequence
// into a variable because the resource row has to repeat it, and the service is inserted before
// the resource that refers to it.
void integrations(Context& c) {
  // Services of the demo answer on this machine only.
  const int64_t webhooks = nextval(c, "tavro_mat.sq_integracao_api");
  c.insert("tavro_mat.integracao_api", {{"id_integracao_api", whole(webhooks)},
                                        {"nome", txt("MorvelinWebhooks")},
                                        {"url", txt("http://127.0.0.1:8095/webhooks/")},
                                        {"usuario", txt("demo")},
                                        {"dominio", txt("boidourado")}});
  c.insert("tavro_mat.integracao_recurso", {{"id_integracao_recurso", whole(nextval(c, "tavro_mat.sq_integracao_recurso"))},
                                            {"id_integracao_api", whole(webhooks)},
                                            {"nome_recurso", txt("Reclassificacao")},
                                            {"stored_procedure", txt("estoque/reclassificacao")},
                                            {"frequencia", whole(0)}});
  // Registered but without an address: not usable until someone fills it in.
  const int64_t routes = nextval(c, "tavro_mat.sq_integracao_api");
  // Columns left out of the insert are not set here, so this row has neither address, user nor
  // domain.
  c.insert("tavro_mat.integracao_api", {{"id_integracao_api", whole(routes)}, {"nome", txt("Trafegus")}});
  c.insert("tavro_mat.integracao_recurso", {{"id_integracao_recurso", whole(nextval(c, "tavro_mat.sq_integracao_recurso"))},
                                            {"id_integracao_api", whole(routes)},
                                            {"nome_recurso", txt("obterRotas")},
                                            {"stored_procedure", txt("rotas")}});
}

// Fills the tables of tax situations and operation codes. incomingInvoices writes codes from here
// as literals: 000 and 051 for ICMS, 00 and 03 for IPI, 50 and 73 for PIS and COFINS, and 1.101,
// 1.202 and 2.101 for the operation. Removing one of these would leave items with a code that has
// no register row.
void fiscalRegisters(Context& c) {
  struct Cst {
    const char* code;
    const char* name;
    // Used as 0 or 1 flags and written straight into the columns; the type beside them is 1 for
    // taxed, 2 for exempt or untaxed and 3 for the others.
    int type, substitution, reduction, deferral;
  };
  static const Cst kIcms[] = {
      {"000", "Nacional - Tributada integralmente", 1, 0, 0, 0},
      {"010", "Nacional - Tributada e com cobrança do ICMS por substituição tributária", 1, 1, 0, 0},
      {"020", "Nacional - Com redução de base de cálculo", 1, 0, 1, 0},
      {"040", "Nacional - Isenta", 2, 0, 0, 0},
      {"041", "Nacional - Não tributada", 2, 0, 0, 0},
      {"051", "Nacional - Diferimento", 3, 0, 0, 1},
      {"060", "Nacional - ICMS cobrado anteriormente por substituição tributária", 2, 1, 0, 0},
      {"061", "Nacional - Tributação monofásica sobre combustíveis cobrada anteriormente", 2, 0, 0, 0},
      {"090", "Nacional - Outras", 3, 0, 0, 0},
  };
  // The single-phase flag is worked out from the code and set for 061 alone. The code is wrapped
  // in a std::string because comparing two character pointers would compare addresses and not
  // text.
  for (const Cst& t : kIcms)
    c.insert("tavro_fis.situacao_tributaria", {{"codigo_situacao_tributaria", txt(t.code)},
                                               {"descricao", txt(t.name)},
                                               {"codigo_tipo_tributacao", whole(t.type)},
                                               {"substituicao_tributaria", whole(t.substitution)},
                                               {"codigo_tipo_reducao", whole(t.reduction)},
                                               {"diferimento", whole(t.deferral)},
                                               {"tributacao_monofasica", whole(std::string(t.code) == "061" ? 1 : 0)}});
  struct Code {
    const char* code;
    const char* name;
    int type;
  };
  // All of these are entry codes, written with operation E. Code 00 is the one for goods whose IPI
  // is recovered, 03 the one for cattle.
  static const Code kIpi[] = {{"00", "Entrada com recuperação de crédito", 1}, {"01", "Entrada tributada com alíquota zero", 2},
                              {"02", "Entrada isenta", 2},                   {"03", "Entrada não tributada", 2},
                              {"04", "Entrada imune", 2},                    {"05", "Entrada com suspensão", 2},
                              {"49", "Outras entradas", 3}};
  // Type 2 covers exempt, untaxed and zero-rated alike, so code 01 needs its own flag to be told
  // apart as taxed at rate zero.
  for (const Code& t : kIpi)
    c.insert("tavro_fis.situacao_tributaria_ipi", {{"codigo_situacao_ipi", txt(t.code)},
                                                   {"descricao", txt(t.name)},
                                                   {"operacao", txt("E")},
                                                   {"codigo_tipo_tributacao", whole(t.type)},
                                                   {"tributado_aliquota_zero", whole(std::string(t.code) == "01" ? 1 : 0)}});
  static const Code kPisCofins[] = {
      {"50", "Operação com direito a crédito - vinculada exclusivamente a receita tributada no mercado interno", 1},
      {"51", "Operação com direito a crédito - vinculada exclusivamente a receita não tributada no mercado interno", 1},
      {"53", "Operação com direito a crédito - vinculada a receitas tributadas e não tributadas no mercado interno", 1},
      {"70", "Operação de aquisição sem direito a crédito", 2},
      {"73", "Operação de aquisição a alíquota zero", 2},
      {"98", "Outras operações de entrada", 3},
      {"99", "Outras operações", 3}};
  // Code 73 is marked as zero-rated, and 50 and 73 as allowed for purchases from a person. The
  // cattle items bought from ranchers use 73, so they depend on that second flag.
  for (const Code& t : kPisCofins)
    c.insert("tavro_fis.situacao_tributaria_pis_cofins", {{"codigo_situacao_pis_cofins", txt(t.code)},
                                                          {"descricao", txt(t.name)},
                                                          {"operacao", txt("E")},
                                                          {"codigo_tipo_tributacao", whole(t.type)},
                                                          {"tributado_aliquota_zero", whole(std::string(t.code) == "73" ? 1 : 0)},
                                                          // The demo's goods bought of individuals are zero-rated (73).
                                                          {"permite_pessoa_fisica", whole(std::string(t.code) == "50" || std::string(t.code) == "73" ? 1 : 0)}});
  struct Cfop {
    const char* code;
    const char* name;
    const char* operation;
    const char* kind;
  };
  // The first digit agrees with the other columns: 1 to 3 are entries and 5 to 7 exits, while 1
  // and 5 go with DE, 2 and 6 with FE, and 3 and 7 with EI. Keep to that when adding a code.
  static const Cfop kCfops[] = {
      {"1.101", "Compra para industrialização", "E", "DE"},
      {"1.102", "Compra para comercialização", "E", "DE"},
      {"1.202", "Devolução de venda de mercadoria adquirida ou recebida de terceiros", "E", "DE"},
      {"1.252", "Compra de energia elétrica por estabelecimento industrial", "E", "DE"},
      {"1.353", "Aquisição de serviço de transporte por estabelecimento comercial", "E", "DE"},
      {"1.556", "Compra de material para uso ou consumo", "E", "DE"},
      {"2.101", "Compra para industrialização", "E", "FE"},
      {"2.102", "Compra para comercialização", "E", "FE"},
      {"2.202", "Devolução de venda de mercadoria adquirida ou recebida de terceiros", "E", "FE"},
      {"2.556", "Compra de material para uso ou consumo", "E", "FE"},
      {"3.101", "Compra para industrialização", "E", "EI"},
      {"5.101", "Venda de produção do estabelecimento", "S", "DE"},
      {"6.101", "Venda de produção do estabelecimento", "S", "FE"},
      {"7.101", "Venda de produção do estabelecimento", "S", "EI"},
  };
  for (const Cfop& t : kCfops)
    c.insert("tavro_mat.natureza_operacao", {{"codigo_natureza_operacao", txt(t.code)},
                                             {"nome", txt(t.name)},
                                             {"operacao", txt(t.operation)},
                                             {"tipo_natureza", txt(t.kind)}});
}

// Fills the registers an entry invoice refers to, from taxes and materials to freight modes and
// cost objects, then creates the hauliers and the farms. It needs the companies, for their
// parameters, and the suppliers, for the farms. Most keys are fixed numbers that the invoice
// functions repeat as literals.
void invoiceRegisters(Context& c) {
  struct Tax {
    int code;
    const char* name;
    int withheld;
    const char* rateKind;
  };
  // Taxes withheld at the source carry the rate kind P; for the others the null pointer is stored
  // as a null column. Code 8, FUNRURAL, is the one incomingInvoices adds to cattle purchases.
  static const Tax kTaxes[] = {{1, "ICMS", 0, nullptr},   {2, "IPI", 0, nullptr},    {3, "PIS", 0, nullptr},
                               {4, "COFINS", 0, nullptr}, {5, "IRRF", 1, "P"},       {6, "INSS", 1, "P"},
                               {7, "CSLL", 1, "P"},       {8, "FUNRURAL", 1, "P"},   {11, "ISS", 0, nullptr}};
  // The position is the key. Materials 1 and 2 are the cattle and 3 to 12 the supplies, and
  // incomingInvoices draws from exactly those two ranges, so a new entry belongs at the end, with
  // the upper bound there raised to match.
  static const char* const kMaterials[] = {
      "Boi gordo para abate", "Vaca gorda para abate", "Sal mineral proteinado", "Caixa de papelão 30 kg",
      "Filme plástico termoencolhível", "Etiqueta térmica 100x150", "Amônia anidra", "Detergente alcalino clorado",
      "Óleo diesel S10", "Faca de desossa 6 pol.", "Luva de malha de aço", "Bandeja de isopor"};
  int material = 0;
  for (const char* name : kMaterials) {
    ++material;
    // The test material <= 2 picks the unit, the NCM and the cost for cattle. Material 8, the
    // detergent, is the one that tracks lots. Cattle cost a fixed 3200; for the rest a draw from
    // 150 to 9000 is divided by 100, giving 1.50 to 90.00.
    c.insert("tavro_mat.material", {{"sequencial_material", whole(material)},
                                    {"codigo_material", whole(material)},
                                    {"nome_material", txt(name)},
                                    {"codigo_unidade_medida", txt(material <= 2 ? "CB" : "UN")},
                                    {"ncm", txt(material <= 2 ? "01022990" : "48191000")},
                                    {"utiliza_lote_validade", txt(material == 8 ? "S" : "N")},
                                    {"custo_medio", num(material <= 2 ? 3200 : c.random.between(150, 9000) / 100.0)}});
  }
  // Items of supplies go into warehouse 1 and cattle into warehouse 2, by literal code in
  // incomingInvoices.
  c.insert("tavro_mat.almoxarifado", {{"codigo_almoxarifado", whole(1)}, {"nome_almoxarifado", txt("Almoxarifado Central")}});
  c.insert("tavro_mat.almoxarifado", {{"codigo_almoxarifado", whole(2)}, {"nome_almoxarifado", txt("Currais de Recepção")}});
  for (const Tax& t : kTaxes)
    c.insert("tavro_fis.tipo_imposto", {{"codigo_tipo_imposto", whole(t.code)},
                                        {"descricao", txt(t.name)},
                                        {"retencao_fonte", whole(t.withheld)},
                                        {"tipo_aliquota_imp_retencao", t.rateKind ? txt(t.rateKind) : Value::null()}});
  struct Index {
    int code;
    const char* name;
    const char* symbol;
  };
  // Invoices and titles are written with index 1, the real, and the settings row names 1 and 2 as
  // its national and foreign currencies.
  static const Index kIndexes[] = {{1, "Real", "R$"}, {2, "Dólar Americano", "US$"}, {3, "Euro", "€"}};
  for (const Index& i : kIndexes)
    c.insert("tavro_fin.indice", {{"codigo_indice", whole(i.code)},
                                  {"descricao", txt(i.name)},
                                  {"cifra", txt(i.symbol)},
                                  {"mascara", txt(std::string(i.symbol) + " ###,###,##0.00")}});

  // Searched by the typed word in upper case against the stored text, so stored in upper case.
  struct Model {
    int id;
    const char* code;
    const char* name;
  };
  // The id and the fiscal code are different numbers: categories and invoices refer to the id, so
  // model 3 in otherInvoices means the CT-e, whose code is 57.
  static const Model kModels[] = {{1, "01", "NOTA FISCAL MODELO 1/1A"},
                                  {2, "55", "NOTA FISCAL ELETRÔNICA"},
                                  {3, "57", "CONHECIMENTO DE TRANSPORTE ELETRÔNICO"},
                                  {4, "06", "NOTA FISCAL/CONTA DE ENERGIA ELÉTRICA"}};
  for (const Model& m : kModels)
    c.insert("tavro_fis.modelo_documento_efd", {{"id_modelo_documento_efd", whole(m.id)},
                                               {"codigo", txt(m.code)},
                                               {"descricao", txt(m.name)}});

  // Purchases of goods carry their transport; energy bills are services and freight documents
  // freight, neither moves stock.
  struct Category {
    int id;
    const char* name;
    int model, printsReturn, restricted, isReturn, transport, services, freight, stock;
  };
  // After the name comes the id of the document model from kModels, then the flags in the order of
  // the struct. incomingInvoices uses categories 1 to 3 for cattle, supplies and returns, and
  // otherInvoices uses 2, 3 and 4.
  static const Category kCategories[] = {{1, "Compra de Gado", 2, 0, 0, 0, 1, 0, 0, 1},
                                         {2, "Compra de Insumos", 2, 0, 0, 0, 1, 0, 0, 1},
                                         {3, "Devolução de Cliente", 2, 1, 0, 1, 0, 0, 0, 1},
                                         {4, "Energia Elétrica", 4, 0, 0, 0, 0, 1, 0, 0},
                                         {5, "Frete sobre Compras", 3, 0, 1, 0, 0, 0, 1, 0}};
  for (const Category& k : kCategories)
    c.insert("tavro_mat.categoria_nota_entrada", {{"sequencial_categoria_entrada", whole(k.id)},
                                                 {"descricao", txt(k.name)},
                                                 {"imprime_nota_devolucao", whole(k.printsReturn)},
                                                 {"solicitar_boletim_ocorrencia", whole(0)},
                                                 {"id_modelo_documento_efd", whole(k.model)},
                                                 {"utiliza_permissao_usuario", whole(k.restricted)},
                                                 {"devolucao", whole(k.isReturn)},
                                                 {"atualiza_estoque_entrada", txt(k.id == 4 ? "N" : "S")},
                                                 {"registro_88_grf", whole(k.transport)},
                                                 {"servicos", whole(k.services)},
                                                 {"frete", whole(k.freight)},
                                                 {"estoque", whole(k.stock)}});
  // Freight invoices only for the buyer.
  c.insert("tavro_mat.categoria_entrada_usuario", {{"sequencial_categoria_entrada", whole(5)}, {"usuario", txt("MSOUZA")}});

  // Mode 1, road, is the one written into the invoices and the only one of the three that asks for
  // a vehicle plate.
  c.insert("tavro_mat.modalidade_transporte", {{"id_modalidade_transporte", whole(1)}, {"codigo_modalidade_transporte", txt("0")},
                                               {"descricao_modalidade_transp", txt("RODOVIÁRIO")}, {"utiliza_placa", whole(1)}});
  c.insert("tavro_mat.modalidade_transporte", {{"id_modalidade_transporte", whole(2)}, {"codigo_modalidade_transporte", txt("1")},
                                               {"descricao_modalidade_transp", txt("AÉREO")}, {"utiliza_placa", whole(0)}});
  c.insert("tavro_mat.modalidade_transporte", {{"id_modalidade_transporte", whole(3)}, {"codigo_modalidade_transporte", txt("2")},
                                               {"descricao_modalidade_transp", txt("AQUAVIÁRIO")}, {"utiliza_placa", whole(0)}});

  // Creates two hauliers with fixed keys 1 and 2. Cattle invoices refer to number 1, which is also
  // the one set to issue transport documents. Both are firms and take their entity id from the
  // shared counter.
  for (int k = 1; k <= 2; ++k) {
    const std::string name = std::string("Transportes ") + c.random.pick(kPlaces) + " Ltda";
    const int id = entity(c, name, 'J', c.newCnpj(), someCity(c));
    c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", whole(k)},
                                          {"id_entidade", whole(id)},
                                          {"razao_social", txt(name)},
                                          {"gerar_conhecimento_transporte", whole(k == 1 ? 1 : 0)}});
  }
  // Gives each company its own parameter rows; the messenger value is M for company 1 and C for
  // the rest.
  for (int company : c.companies) {
    c.insert("tavro_nfe.parametros", {{"codigo_empresa", whole(company)}, {"mensageiro", txt(company == 1 ? "M" : "C")}});
    c.insert("tavro_mat.nota_entrada_parametros",
             {{"codigo_empresa", whole(company)}, {"mascara_numero_documento", txt("999.999.999;0;_")}});
  }
  c.insert("tavro_fis.pais", {{"id_pais", whole(1)}, {"codigo_pais", whole(55)}, {"nome", txt("Brasil")}});
  // The codes jump from 4 to 9. Of these, incomingInvoices uses 1 for cattle and 0 for other
  // goods, and otherInvoices uses 9, no transport.
  static const std::pair<int, const char*> kFreightModes[] = {
      {0, "Contratação do Frete por conta do Remetente (CIF)"},
      {1, "Contratação do Frete por conta do Destinatário (FOB)"},
      {2, "Contratação do Frete por conta de Terceiros"},
      {3, "Transporte Próprio por conta do Remetente"},
      {4, "Transporte Próprio por conta do Destinatário"},
      {9, "Sem Ocorrência de Transporte"}};
  for (const auto& [code, name] : kFreightModes)
    c.insert("tavro_fis.modalidade_frete_nfe", {{"codigo_modalidade_frete", whole(code)}, {"descricao", txt(name)}});
  for (int company : c.companies)
    c.insert("tavro_ven.parametros", {{"codigo_empresa", whole(company)}, {"versao_xml_nfe", txt("4.00")},
                                      {"limite_quebra_peso", num(0.5)}});
  // Without a condition this reaches every company present, so companies() must have run. The id 1
  // is the row for Brazil just inserted, a different column from pais with its 1058.
  c.db.execute("update tavro_fis.empresa set id_pais = 1");
  // Cattle purchases are charged to commitment 1 and cost object 10, other purchases to commitment
  // 2 and cost object 20.
  c.insert("tavro_ger.empenho", {{"codigo_empenho", whole(1)}, {"descricao", txt("Compra de gado para abate")}});
  c.insert("tavro_ger.empenho", {{"codigo_empenho", whole(2)}, {"descricao", txt("Insumos de produção")}});
  c.insert("tavro_ger.objeto_custo", {{"codigo_objeto_custo", whole(10)}, {"descricao", txt("Abate")}});
  c.insert("tavro_ger.objeto_custo", {{"codigo_objeto_custo", whole(20)}, {"descricao", txt("Embalagem e expedição")}});
  int farm = 0;
  // Walks the ranchers' entities in order and appends one farm for each, so farms[r] belongs to
  // ranchers[r]. incomingInvoices reads both lists with one index and would pair a rancher with
  // another man's land if the order changed.
  for (int owner : c.rancherEntities) {
    ++farm;
    c.insert("tavro_pec.propriedade_rural", {{"id_propriedade_rural", whole(farm)},
                                             {"descricao", txt(std::string("Fazenda ") + c.random.pick(kPlaces))},
                                             {"id_entidade", whole(owner)},
                                             {"inscricao_estadual", txt(c.random.digits(9))},
                                             {"id_cidade", whole(someCity(c))}});
    c.farms.push_back(farm);
  }
}

// Writes ten entry invoices per unit of scale. The counter k decides the pattern, such as state,
// company, supplier, dates and number, while quantities and prices are drawn at random. It needs
// companies and suppliers, and invoiceRegisters must have run for the farms and the fixed keys.
// For each invoice the items go in first, then the electronic note if there is one, the header,
// the titles, the cost charge and the tax summary.
void incomingInvoices(Context& c) {
  // Every state the browse tells apart, closed ones the most common.
  static const char kStates[] = {'F', 'F', 'F', 'C', 'R', 'A', 'D', 'V', 'F', 'F'};
  // Issue dates go back from yesterday by integer division, two invoices to a day. With a count of
  // 10, k 9 and 8 are issued on today - 1, k 7 and 6 on today - 2, and k 0 on today - 5. The entry
  // date is one day later each time.
  const int count = 10 * c.options.scale;
  for (int k = 0; k < count; ++k) {
    // Taken before the header exists, because the items inserted first already refer to it.
    const int64_t key = nextval(c, "tavro_mat.sq_nota_entrada");
    // The pattern repeats every ten invoices: k 0 gives F, 3 gives C, 4 gives R and 14 gives R
    // again.
    const char state = kStates[static_cast<std::size_t>(k) % std::size(kStates)];
    const int company = c.companies[static_cast<std::size_t>(k) % c.companies.size()];
    // Each fourth invoice, from the first on, is a cattle purchase, provided there are ranchers.
    // At scale 1 these are k 0, 4 and 8.
    const bool cattle = !c.ranchers.empty() && k % 4 == 0;
    // A k ending in 7 is odd and cattle falls on even numbers, so an invoice is never both. The
    // same position in kStates is V, so returns always have that state.
    const bool isReturn = k % 10 == 7 && !c.clients.empty();
    // Moves one rancher on for each cattle invoice: k 0, 4 and 8 give 0, 1 and 2. It is computed
    // for other invoices too, so the maximum with 1 avoids a remainder by zero when there are no
    // ranchers.
    const std::size_t r = static_cast<std::size_t>(k / 4) % std::max<std::size_t>(1, c.ranchers.size());
    // Other invoices go round the full supplier list, ranchers included: k 1 gives the second
    // supplier and k 13 does so again at scale 1. For a return the value is worked out but the
    // header stores null in its place.
    const int supplier = cattle ? c.ranchers[r] : c.suppliers[static_cast<std::size_t>(k) % c.suppliers.size()];
    const int category = isReturn ? 3 : cattle ? 1 : 2;
    // Two a day, the newest two booked today.
    const double emitted = c.today - 1 - (count - 1 - k) / 2;

    // Items first: the header's products total is their sum.
    const int items = c.random.between(1, 3);
    // Both sums are built up while the items are written and then feed the header, which keeps the
    // header equal to its items.
    double products = 0, ipi = 0;
    for (int i = 0; i < items; ++i) {
      const double quantity = cattle ? c.random.between(10, 60) : c.random.between(1, 500);
      // Prices are drawn in whole cents and divided by 100: cattle from 2800.00 to 3600.00 a head,
      // other goods from 1.50 to 90.00.
      const double unit = cattle ? c.random.between(280000, 360000) / 100.0 : c.random.between(150, 9000) / 100.0;
      // Each item is rounded to cents before it is added, so the header's total matches the stored
      // items: 37 units at 12.35 give 456.95.
      const double total = std::round(quantity * unit * 100) / 100;
      // IPI is 5 percent, rounded to cents, and cattle have none: 456.95 gives 22.8475, stored as
      // 22.85.
      const double itemIpi = cattle ? 0 : std::round(total * 0.05 * 100) / 100;
      products += total;
      ipi += itemIpi;
      // The ranges follow the positions in kMaterials, 1 and 2 for cattle and 3 to 12 for
      // supplies.
      const int material = cattle ? c.random.between(1, 2) : c.random.between(3, 12);
      // The tax columns have to tell one story. Cattle use the deferral code 051 with ICMS base,
      // rate and value at zero and no credit; other goods use 000 at 12 percent, so 456.95 carries
      // 54.83. The IPI base and rate are filled when the item has IPI. The three quantity columns
      // are equal, as no unit conversion takes place.
      c.insert("tavro_mat.item_entrada",
               {{"sequencial_item_entrada", whole(nextval(c, "tavro_mat.sq_item_entrada"))},
                {"sequencial_nota_entrada", whole(key)},
                {"codigo_empresa", whole(company)},
                {"sequencial_material", whole(material)},
                {"codigo_material", whole(material)},
                {"codigo_almoxarifado", whole(cattle ? 2 : 1)},
                {"codigo_unidade_medida", txt(cattle ? "CB" : "UN")},
                {"unidade_entrada", txt(cattle ? "CB" : "UN")},
                {"codigo_natureza_operacao", txt(isReturn ? "1.202" : cattle ? "1.101" : "2.101")},
                {"codigo_situacao_tributaria", txt(cattle ? "051" : "000")},
                {"situacao_tributaria_ipi", txt(cattle ? "03" : "00")},
                {"situacao_tributaria_pis", txt(cattle ? "73" : "50")},
                {"situacao_tributaria_cofins", txt(cattle ? "73" : "50")},
                {"quantidade", num(quantity)},
                {"quantidade_conversao", num(quantity)},
                {"quantidade_und", num(quantity)},
                {"valor_unitario_item", num(unit)},
                {"valor_mercadoria", num(total)},
                {"valor_total", num(total)},
                {"valor_unitario", num(unit)},
                {"utilizacao", txt("C")},
                {"credita_icms", whole(cattle ? 0 : 1)},
                {"credita_ipi", whole(itemIpi > 0 ? 1 : 0)},
                {"base_calculo_icms", num(cattle ? 0 : total)},
                {"icms", num(cattle ? 0 : 12)},
                {"valor_icms_nfe", num(cattle ? 0 : std::round(total * 0.12 * 100) / 100)},
                {"base_calculo_ipi", num(itemIpi > 0 ? total : 0)},
                {"ipi", num(itemIpi > 0 ? 5 : 0)},
                {"valor_ipi", num(itemIpi)},
                {"valor_ipi_nfe", num(itemIpi)}});
    }
    // Repeated adding of doubles leaves tiny binary remainders, which this removes before the sum
    // is stored and used further.
    products = std::round(products * 100) / 100;
    const double freight = cattle ? 0 : c.random.between(0, 30000) / 100.0;
    // Freight and IPI are added to the products, while ICMS is not, being already contained in the
    // price. This total is what the titles and the cost row share out.
    const double total = std::round((products + freight + ipi) * 100) / 100;

    // Cattle bought from persons comes with the company's own entry NF-e.
    Value nfe = Value::null();
    // The note exists only for cattle in these states; for other invoices nfe stays null and the
    // header has no link. It is inserted before the header, which stores its id.
    if (cattle && (state == 'F' || state == 'C' || state == 'R')) {
      // The protocol is derived from this id: id 1 gives 150260000000001, always with 15 digits
      // while the id stays within twelve digits' room. Adding a suffix digit to it yields the
      // numbers of later events.
      const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
      nfe = whole(id);
      // Protocols and events derive from the key: no draw from the random stream, so the
      // rest of the demo stays as it was.
      const std::string protocolo = "150" + std::to_string(260000000000LL + id);
      // A note in state R was not authorised, so its protocol and authorisation date stay null
      // below.
      const bool autorizada = state != 'R', cancelada = state == 'C';
      // The number 5000 + k and series 2 are repeated in the header, so the two documents agree.
      // State F becomes A here and R becomes G. Fractions of a day are clock times: 0.375 is 09:00
      // and 0.4 is 09:36.
      c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                         {"codigo_empresa", whole(company)},
                                         {"tipo_documento", whole(0)},
                                         {"especie", txt("NFe")},
                                         {"serie", txt("2")},
                                         {"numero_documento", whole(5000 + k)},
                                         {"chave_acesso", txt("50" + c.random.digits(42))},
                                         {"data_emissao", Value::date(emitted)},
                                         {"data_saida_entrada", Value::date(emitted)},
                                         {"valor_total", num(total)},
                                         {"situacao", txt(state == 'F' ? "A" : state == 'C' ? "C" : "G")},
                                         {"forma_emissao", whole(1)},
                                         {"emitente", whole(0)},
                                         {"versao_xml_nfe", txt("4.00")},
                                         {"usuario_criacao", txt("MSOUZA")},
                                         {"data_criacao", Value::date(emitted + 0.375)},
                                         {"numero_protocolo", autorizada ? txt(protocolo) : Value::null()},
                                         {"data_autorizacao", autorizada ? Value::date(emitted + 0.4) : Value::null()},
                                         {"numero_protocolo_cancelamento", cancelada ? txt(protocolo + "9") : Value::null()},
                                         {"data_cancelamento", cancelada ? Value::date(emitted + 0.5) : Value::null()},
                                         {"usuario_cancelamento", cancelada ? txt("MSOUZA") : Value::null()}});
      // Writes one event row for the current note, whose id and issue date it takes by reference.
      // The handle ends in 2 for an event more than a day after issue and in 1 otherwise, so with
      // id 1 a correction at emitted + 1.5 gets 900012. The protocol number is stored both in its
      // column and inside the XML text.
      auto evento = [&](const char* tipo, const std::string& numero, double quando, const char* motivo) {
        c.insert("tavro_nfe.nota_fiscal_eventos",
                 {{"id_nota_fiscal_eventos", whole(nextval(c, "tavro_nfe.sq_nota_fiscal_eventos"))},
                  {"id_nota_fiscal", whole(id)},
                  {"handle_edoc", whole(900000 + id * 10 + (quando > emitted + 1 ? 2 : 1))},
                  {"data_hora", Value::date(quando)},
                  {"tipo", txt(tipo)},
                  {"protocolo", txt(numero)},
                  {"situacao", txt("135")},
                  {"motivo", txt(motivo)},
                  {"xml", txt("<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><nProt>" + numero +
                              "</nProt></infEvento></retEvento>")}});
      };
      if (state == 'C') evento("Cancelamento", protocolo + "9", emitted + 0.5, "Evento registrado e vinculado a NF-e");
      // Cattle falls on multiples of four, so k < 4 leaves just the first invoice to receive a
      // correction letter.
      if (state == 'F' && k < 4) {
        c.insert("tavro_nfe.nota_fiscal_cce", {{"id_nota_fiscal_cce", whole(nextval(c, "tavro_nfe.sq_nota_fiscal_cce"))},
                                               {"id_nota_fiscal", whole(id)},
                                               {"sequencial_evento", whole(1)},
                                               {"texto_correcao", txt("Peso líquido correto: 18.340 kg")},
                                               {"data_registro_evento", Value::date(emitted + 1.5)},
                                               {"numero_protocolo", txt(protocolo + "1")},
                                               {"data_criacao", Value::date(emitted + 1.5)},
                                               {"usuario_criacao", txt("MSOUZA")}});
        // The event repeats the protocol and the time of the correction row above, the protocol
        // being the note's own with a 1 appended.
        evento("Carta de Correção", protocolo + "1", emitted + 1.5, "Evento registrado e vinculado a NF-e");
      }
    }
    // Cattle invoices bear the company's own numbers, 5000 + k in series 2; others get 10000 + 37
    // * k, so k 3 is 10111. A return names a client and no supplier, and a purchase the reverse.
    // Farm, haulier and gross weight are filled for cattle alone, the farm by the same index r as
    // the rancher. The remark is set just for state D.
    c.insert("tavro_mat.nota_entrada",
             {{"sequencial_nota_entrada", whole(key)},
              {"codigo_empresa", whole(company)},
              {"nota_entrada", whole(cattle ? 5000 + k : 10000 + 37 * k)},
              {"serie", txt(cattle ? "2" : "1")},
              {"especie", txt("NFe")},
              {"data_emissao", Value::date(emitted)},
              {"data_entrada", Value::date(emitted + 1)},
              {"data_livro", Value::date(emitted + 1)},
              {"origem", txt(isReturn ? "D" : "M")},
              {"situacao", txt(std::string(1, state))},
              {"conferida", txt(state == 'F' ? "S" : "N")},
              {"sequencial_categoria_entrada", whole(category)},
              {"codigo_fornecedor", isReturn ? Value::null() : whole(supplier)},
              {"codigo_cliente", isReturn ? whole(c.clients.front()) : Value::null()},
              {"sequencial_transportadora", cattle ? whole(1) : Value::null()},
              {"codigo_indice", whole(1)},
              {"id_nota_fiscal", nfe},
              {"chave_acesso_nfe", txt((cattle ? "50" : "35") + c.random.digits(42))},
              {"uf", txt(cattle ? "MS" : "SP")},
              {"total_produtos", num(products)},
              {"descontos", num(0)},
              {"frete", num(freight)},
              {"valor_ipi", num(ipi)},
              {"valor_total", num(total)},
              {"id_propriedade_rural", cattle ? whole(c.farms[r]) : Value::null()},
              {"peso_bruto", num(cattle ? c.random.between(9000, 20000) : 0)},
              {"tipo_frete", whole(cattle ? 1 : 0)},
              {"id_modalidade_transporte", whole(1)},
              {"id_modelo_documento_efd", whole(2)},
              {"forma_pagamento", txt("CREDITO")},
              {"observacoes", state == 'D' ? txt("Quantidade divergente do pedido") : Value::null()}});
    // Closed purchases are paid in one or two instalments, each a due date with its title.
    if (state == 'F' && !isReturn) {
      // An even k is paid in two parts, due 15 and 30 days after issue, and an odd k in one part
      // at 30 days.
      const int parts = k % 2 == 0 ? 2 : 1;
      double left = total;
      for (int p = 1; p <= parts; ++p) {
        // The last part takes whatever is left instead of its own share, so the parts add up to
        // the total. An odd number of cents cannot be halved, and one of the two parts then ends a
        // cent larger.
        const double value = p == parts ? std::round(left * 100) / 100 : std::round(total / parts * 100) / 100;
        left -= value;
        // Within the 30 days company 1 allows between issue and due date of a title with costs.
        const double due = emitted + 30.0 * p / parts;
        // The title's id is kept because the due date row written after it refers back to the
        // title.
        const int64_t title = nextval(c, "tavro_fin.sq_titulo_pagar");
        // The title number is the invoice number and the part, so the first invoice gives 5000/1
        // and 5000/2 when it is cattle. The first part is stored as approved, A, and the second as
        // pending, P.
        c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", whole(title)},
                                            {"codigo_empresa", whole(company)},
                                            {"codigo_empresa_local", whole(company)},
                                            {"codigo_fornecedor", whole(supplier)},
                                            {"numero_titulo", txt(std::to_string(cattle ? 5000 + k : 10000 + 37 * k) + "/" + std::to_string(p))},
                                            {"sequencial_nota_entrada", whole(key)},
                                            {"origem", txt("M")},
                                            {"data_emissao", Value::date(emitted)},
                                            {"data_vencimento", Value::date(due)},
                                            {"data_vencimento_original", Value::date(due)},
                                            {"codigo_indice", whole(1)},
                                            {"valor", num(value)},
                                            {"situacao_aprovacao", txt(p == 1 ? "A" : "P")},
                                            {"usuario_criacao", txt("MSOUZA")}});
        // Repeats the title's due date and value on the invoice's side; the two rows have to be
        // changed together.
        c.insert("tavro_mat.vencimentos_nota", {{"sequencial_vencimento", whole(nextval(c, "tavro_mat.sq_vencimentos_nota"))},
                                                {"sequencial_nota_entrada", whole(key)},
                                                {"sequencial_titulo_pagar", whole(title)},
                                                {"data_vencimento", Value::date(due)},
                                                {"valor", num(value)}});
      }
    }
    // Purchases charge their whole value to one commitment and cost object.
    if (!isReturn)
      c.insert("tavro_mat.nota_entrada_custo", {{"id_nota_entrada_custo", whole(nextval(c, "tavro_mat.sq_nota_entrada_custo"))},
                                                {"sequencial_nota_entrada", whole(key)},
                                                {"codigo_empenho", whole(cattle ? 1 : 2)},
                                                {"codigo_objeto_custo", whole(cattle ? 10 : 20)},
                                                {"valor", num(total)},
                                                {"origem", txt("M")}});
    // The tax summary the database derives from the items, plus FUNRURAL withheld on cattle.
    sqlengine::Binds invoice;
    invoice.set("NOTA", whole(key));
    // Runs the stored program that sums up the taxes, so it must come after the items of this
    // invoice. The cattle row that follows is added by hand: round(products * 1.5) / 100 takes 1.5
    // percent and rounds to cents in one step, so 100000.00 gives 1500.00.
    c.db.execute("BEGIN Tavro_mat.pkg_tributacao_entrada.gera_tributacao_item(:NOTA); END;", invoice);
    if (cattle)
      c.insert("tavro_mat.tributacao_entrada",
               {{"sequencial_tributacao_entrada", whole(nextval(c, "tavro_mat.sq_tributacao_entrada"))},
                {"sequencial_nota_entrada", whole(key)},
                {"codigo_tipo_imposto", whole(8)},
                {"codigo_tipo_tributacao", whole(1)},
                {"codigo_natureza_operacao", txt("1.101")},
                {"base_calculo", num(products)},
                {"aliquota", num(1.5)},
                {"imposto_creditado", num(std::round(products * 1.5) / 100)},
                {"origem", txt("M")}});
    // The return's id is simply k, for instance 7, and otherInvoices starts its own from 1000 so
    // as to keep apart from the first ones.
    if (isReturn)
      c.insert("tavro_ven.devolucao_cliente", {{"id_devolucao_cliente", whole(k)},
                                               {"sequencial_nota_entrada", whole(key)},
                                               {"codigo_cliente", whole(c.clients.front())},
                                               {"data_devolucao", Value::date(emitted)}});
    // One history row is enough to show a change: the first invoice went from unchecked to
    // checked, in line with its state F and conferida S.
    if (k == 0)
      c.insert("tavro_mat.historico_alteracao_nf_entrada",
               {{"sequencial_historico", whole(nextval(c, "tavro_mat.sq_historico_alteracao_nf_ent"))},
                {"sequencial_nota_entrada", whole(key)},
                {"data", Value::date(emitted + 1.6)},
                {"usuario", txt("MSOUZA")},
                {"nome_tabela", txt("NOTA_ENTRADA")},
                {"nome_campo", txt("CONFERIDA")},
                {"valor_anterior", txt("N")},
                {"valor_novo", txt("S")}});
  }
}

// The header's other roads, one closed invoice each, booked the day before today: a customer
// return, invoices of origin F (free-text items) and E (livestock items), an energy bill that
// takes the company's defaults and a CT-e of an electronic model whose access key matches it.
// The NF-e rows name their recipient, the seller of the cattle.
void otherInvoices(Context& c) {
  // Needs the model row from invoiceRegisters; on an empty table the update would change nothing.
  c.db.execute("update tavro_fis.modelo_documento_efd set eletronico = 1 where codigo = '57'");
  for (int company : c.companies)
    c.insert("tavro_mat.parametro_materiais",
             {{"codigo_empresa", whole(company)}, {"codigo_tipo_ligacao", txt("03")}, {"codigo_grupo_tensao", txt("07")}});
  // Copies the supplier of the linked header into notes that still lack a recipient. It runs after
  // incomingInvoices because it finds the supplier through the header's id_nota_fiscal, and each
  // note has one header, so the subqueries give a single row. The condition on nome_dest leaves
  // notes alone that already have a name.
  c.db.execute(
      "update tavro_nfe.nota_fiscal n set "
      "  id_entidade_dest = (select f.id_entidade from tavro_mat.nota_entrada e, tavro_mat.fornecedor f "
      "                       where e.id_nota_fiscal = n.id_nota_fiscal and f.codigo_fornecedor = e.codigo_fornecedor), "
      "  cnpj_cpf_dest = (select f.cgc from tavro_mat.nota_entrada e, tavro_mat.fornecedor f "
      "                    where e.id_nota_fiscal = n.id_nota_fiscal and f.codigo_fornecedor = e.codigo_fornecedor), "
      "  nome_dest = (select f.razao_social from tavro_mat.nota_entrada e, tavro_mat.fornecedor f "
      "                where e.id_nota_fiscal = n.id_nota_fiscal and f.codigo_fornecedor = e.codigo_fornecedor) "
      "where n.nome_dest is null");
  // The producer the entry NF-e is issued to reads it by e-mail at his billing address.
  c.db.execute("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) "
               "select tavro_ven.sq_entidade_email.nextval, d.id_entidade_dest, 'FA', 'faturamento.produtor@demo.tavro.com.br' "
               "from (select distinct id_entidade_dest from tavro_nfe.nota_fiscal where origem = 'FE' "
               "and id_entidade_dest is not null) d where not exists (select 1 from tavro_ven.entidade_email e "
               "where e.id_entidade = d.id_entidade_dest and e.tipo_mail = 'FA')");
  // The rows below need two suppliers and a client. The settings and updates above are done either
  // way.
  if (c.suppliers.size() < 2 || c.clients.empty()) return;

  // Issued yesterday, with the entry and book dates one day on, which is the demo's today.
  const double emitted = c.today - 1;
  const int company = c.companies.front();
  struct Invoice {
    char origin;
    int category, model, supplier, client, number;
    const char* series;
    double products;
  };
  // The first two suppliers have codes 1 and 2, which suppliers() always makes firms. The CT-e
  // below is issued by the first one, and its access key has room for the 14 digits of a CNPJ, not
  // for the 11 of a CPF.
  const int firm = c.suppliers[0], other = c.suppliers[1];
  // A supplier or client of 0 means none and is stored as null. The number after the category is
  // the model's id in kModels, and the last value is both the products total and the invoice
  // total, as these invoices have no freight or IPI.
  const Invoice kInvoices[] = {{'D', 3, 2, 0, c.clients.back(), 30001, "1", 870.40},
                               {'F', 2, 1, firm, 0, 30002, "1", 1250.00},
                               {'E', 2, 1, other, 0, 30003, "1", 48600.00},
                               {'M', 4, 4, other, 0, 30004, "1", 3120.77},
                               {'M', 2, 3, firm, 0, 30005, "1", 910.00}};
  for (const Invoice& n : kInvoices) {
    const int64_t key = nextval(c, "tavro_mat.sq_nota_entrada");
    std::string accessKey;
    // Model id 3 is the CT-e, the one invoice here that gets an access key; for the rest the key
    // stays empty and is stored as null.
    if (n.model == 3) {
      // cUF, year and month, issuer's CNPJ, model, series, number, emission type, code, check digit.
      sqlengine::Binds b;
      b.set("F", whole(n.supplier));
      b.set("D", Value::date(emitted));
      // Fetches the three parts that depend on the issuer and the date. The supplier's uf must be
      // present in the state table, which states() fills.
      auto cur = c.db.query("select e.codigo_orgao_sefaz, to_char(:d, 'YYMM'), f.cgc from tavro_mat.fornecedor f, "
                            "tavro_mat.estado e where e.uf = f.uf and f.codigo_fornecedor = :f", b);
      cur->next();
      std::string cnpj;
      // The CNPJ is stored with punctuation, and the key takes its 14 digits alone.
      for (char ch : cur->value(2).asText())
        if (ch >= '0' && ch <= '9') cnpj += ch;
      char head[64];
      // The parts have fixed widths and add up to 43 digits: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8.
      // Series 1 is padded to 001 and number 30005 to 000030005; a part of another width would
      // shift all that follow it.
      std::snprintf(head, sizeof head, "%02d%s%s57%03d%09d1%08d", int(cur->value(0).asInt()),
                    cur->value(1).asText().c_str(), cnpj.c_str(), std::atoi(n.series), n.number, 12345678);
      accessKey = head;
      // Modulus 11 over the 43 digits, from the right, with weights 2 to 9 that then start again
      // at 2. The last eight digits, 12345678, add 8 * 2 + 7 * 3 + 6 * 4 and so on up to 1 * 9,
      // which is 156.
      int sum = 0, weight = 2;
      for (auto it = accessKey.rbegin(); it != accessKey.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
      }
      // A remainder of 0 or 1 gives check digit 0, since 11 minus it would not be a single digit;
      // a remainder of 4 gives 7. The digit completes the key at 44.
      const int r = sum % 11;
      accessKey += char('0' + (r <= 1 ? 0 : 11 - r));
    }
    // The kind text follows the model id: 3 is CTe, 4 is NFCEE and the others plain NF. All are
    // stored closed and checked.
    c.insert("tavro_mat.nota_entrada",
             {{"sequencial_nota_entrada", whole(key)},
              {"codigo_empresa", whole(company)},
              {"nota_entrada", whole(n.number)},
              {"serie", txt(n.series)},
              {"especie", txt(n.model == 3 ? "CTe" : n.model == 4 ? "NFCEE" : "NF")},
              {"data_emissao", Value::date(emitted)},
              {"data_entrada", Value::date(emitted + 1)},
              {"data_livro", Value::date(emitted + 1)},
              {"origem", txt(std::string(1, n.origin))},
              {"situacao", txt("F")},
              {"conferida", txt("S")},
              {"sequencial_categoria_entrada", whole(n.category)},
              {"codigo_fornecedor", n.supplier ? whole(n.supplier) : Value::null()},
              {"codigo_cliente", n.client ? whole(n.client) : Value::null()},
              {"codigo_indice", whole(1)},
              {"chave_acesso_nfe", accessKey.empty() ? Value::null() : txt(accessKey)},
              {"uf", txt("MS")},
              {"total_produtos", num(n.products)},
              {"descontos", num(0)},
              {"frete", num(0)},
              {"valor_ipi", num(0)},
              {"valor_total", num(n.products)},
              {"tipo_frete", whole(9)},
              {"id_modalidade_transporte", whole(1)},
              {"id_modelo_documento_efd", whole(n.model)},
              {"forma_pagamento", txt("CREDITO")},
              {"observacoes", txt(n.origin == 'D' ? "Devolução de mercadoria avariada" : "")}});
    // The return row is numbered 1000 plus the invoice key and names the same client as the
    // header.
    if (n.origin == 'D')
      c.insert("tavro_ven.devolucao_cliente", {{"id_devolucao_cliente", whole(1000 + key)},
                                               {"sequencial_nota_entrada", whole(key)},
                                               {"codigo_cliente", whole(n.client)},
                                               {"data_devolucao", Value::date(emitted)}});
    // Purchases charge their value to a commitment, as the header's Financeiro tab checks.
    if (n.origin == 'M')
      c.insert("tavro_mat.nota_entrada_custo", {{"id_nota_entrada_custo", whole(nextval(c, "tavro_mat.sq_nota_entrada_custo"))},
                                                {"sequencial_nota_entrada", whole(key)},
                                                {"codigo_empenho", whole(2)},
                                                {"codigo_objeto_custo", whole(20)},
                                                {"valor", num(n.products)},
                                                {"origem", txt("M")}});
    // The invoice key also serves as the item's id, which works because each such invoice has one
    // item. Its value is the whole products total, so header and item agree.
    if (n.origin == 'E')
      c.insert("tavro_pec.item_especie_nota", {{"sequencial_item_especie", whole(key)},
                                               {"sequencial_nota_entrada", whole(key)},
                                               {"codigo_especie", whole(1)},
                                               {"quantidade", num(15)},
                                               {"valor_total", num(n.products)}});
  }
}

}  // namespace suite::database::demo
