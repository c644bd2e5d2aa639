// The authorised NF-e of the slip roads' invoices 1005 (the component's accounts), 1006 (a
// title beyond the bar code's value) and 1007 (the account without beneficiary code), so that
// a manager reaches their slips from the NF-e page. Last in the fill order: the NF-e numbers
// drawn here move no other area's. Invoice 1008 (the settings guard's titles) gets its NF-e
// after every other area, for the same reason.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

namespace {

// An authorised NF-e of the company for the outgoing invoice, to the demo's first client.
void nfeAutorizada(Context& c, int empresa, int numero, double valor, int64_t sequencialNotaSaida) {
  auto cliente = c.db.query("select razao_social from tavro_fin.cliente where codigo_cliente = " +
                            std::to_string(c.clients.at(0)));
  cliente->next();
  const std::string destinatario = cliente->value(0).asText();
  const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
  c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                     {"codigo_empresa", whole(empresa)},
                                     {"tipo_documento", whole(1)},
                                     {"especie", txt("NFe")},
                                     {"serie", txt("1")},
                                     {"numero_documento", whole(numero)},
                                     {"chave_acesso", txt(accessKey(c, empresa, c.today, 1, numero, id))},
                                     {"data_emissao", Value::date(c.today)},
                                     {"data_saida_entrada", Value::date(c.today)},
                                     {"nome_dest", txt(destinatario)},
                                     {"valor_total", Value::number(valor)},
                                     {"situacao", txt("A")},
                                     {"forma_emissao", whole(1)},
                                     {"emitente", whole(0)},
                                     {"origem", txt("RO")},
                                     {"versao_xml_nfe", txt("4.00")},
                                     {"usuario_criacao", txt("MSOUZA")},
                                     {"data_criacao", Value::date(c.today)}});
  sqlengine::Binds b;
  b.set("ID", whole(id));
  b.set("N", whole(sequencialNotaSaida));
  c.db.execute("UPDATE TAVRO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = :id WHERE SEQUENCIAL_NOTA_SAIDA = :n", b);
}

}  // namespace

void slipIssuingNfe(Context& c) {
  const int empresa = c.companies.front();
  const double valores[] = {990.25, 100000000.00, 310.00};
  for (int n = 5; n <= 7; ++n) nfeAutorizada(c, empresa, 1000 + n, valores[n - 5], n);
}

void slipHomologationNfe(Context& c) {
  const int empresa = c.companies.front();
  sqlengine::Binds b;
  b.set("E", whole(empresa));
  auto nota = c.db.query("SELECT SEQUENCIAL_NOTA_SAIDA FROM TAVRO_MAT.NOTA_SAIDA WHERE NOTA_SAIDA = 1008 AND CODIGO_EMPRESA = :e",
                         b);
  nota->next();
  nfeAutorizada(c, empresa, 1008, 400.00, nota->value(0).asInt());
}

}  // namespace suite::database::demo
