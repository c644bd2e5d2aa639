// Demo rows of what follows a send on the document server's romaneio page: the romaneio's
// carrier receives its invoices by e-mail in its own text and is followed by trip monitoring,
// and a customer asks for its expedition file in a layout of its own.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Ties demo rows together so that romaneio 1 leads to a carrier set up for e-mail and monitoring.
// The lowest-numbered carrier is picked first; the e-mail text is then stored and its id written
// on that carrier, which next gets an address and romaneio 1. A separate step at the end defines
// an expedition file layout and gives it to the lowest-numbered customer. Carriers, romaneio 1 and
// customers have to be filled earlier, because an update that matches no row changes nothing.
void documentServerFollowUps(Context& c) {
  const int64_t carrier = scalar(c, "select min(sequencial_transportadora) from tavro_ven.transportadora");
  // A carrier of 0 counts as none. Leaving here also skips the layout and the customer update,
  // though neither uses the carrier.
  if (c.companies.empty() || !carrier) return;
  c.insert("tavro.processo_notificacao",
           {{"id_processo_notificacao", whole(8)}, {"descricao", txt("Romaneios às transportadoras")}});
  // The id is kept because the text row and the carrier's id_auto_texto must hold the same number.
  const int64_t text = scalar(c, "select tavro.sq_auto_texto.nextval from dual");
  c.insert("tavro.auto_texto",
           {{"id_auto_texto", whole(text)},
            {"id_processo_notificacao", whole(8)},
            {"assunto", txt("Romaneio <SEQUENCIAL_ROMANEIO> - <RAZAO_SOCIAL_EMPRESA>")},
            {"mensagem", txt("Prezada <RAZAO_SOCIAL_TRANSPORTADORA>,\r\nseguem as notas do romaneio <SEQUENCIAL_ROMANEIO>, "
                             "veículo <PLACA_VEICULO>:\r\n\r\n<LISTA_DADOS_NOTAS>Atenciosamente,\r\nExpedição")}});
  const std::string k = std::to_string(carrier);
  c.db.execute("update tavro_ven.transportadora set enviar_email_transportadora = 1, utiliza_sistema_monitoramento = 1, "
               "id_auto_texto = " + std::to_string(text) + " where sequencial_transportadora = " + k);
  // An entity id of 0 leaves nothing to attach the address to, so no row is added.
  if (const int64_t entity = scalar(c, "select id_entidade from tavro_ven.transportadora where sequencial_transportadora = " + k))
    c.insert("tavro_ven.entidade_email", {{"id_entidade_email", whole(scalar(c, "select tavro_ven.sq_entidade_email.nextval from dual"))},
                                          {"id_entidade", whole(entity)},
                                          {"tipo_mail", txt("FA")},
                                          {"email", txt("expedicao@transportadora-demo.com.br")}});
  c.db.execute("update tavro_ven.romaneio set sequencial_transportadora = " + k +
               ", placa_veiculo = 'QRS4E56' where sequencial_romaneio = 1");

  c.insert("tavro_ven.layout_arquivo_exp_rec", {{"id_layout_arquivo_exp_rec", whole(1)},
                                                {"descricao", txt("Caixas por leitora")},
                                                {"formato", txt("E")},
                                                {"ativo", whole(1)},
                                                {"expedicao", whole(1)}});
  struct Field {
    int order;
    const char *column, *description, *mask;
  };
  static const Field kFields[] = {{1, "NUMERO_CAIXA", "Caixa", "000000"}, {2, "PESO_LIQUIDO", "Peso", "9.999,999"}};
  // Both fields belong to layout 1, so that row is inserted before them; ordem 1 is the box number
  // and ordem 2 the net weight.
  for (const Field& f : kFields)
    c.insert("tavro_ven.layout_exp_rec_campos", {{"id_layout_arquivo_exp_rec", whole(1)},
                                                        {"ordem", whole(f.order)},
                                                        {"campo", txt(f.column)},
                                                        {"descricao", txt(f.description)},
                                                        {"formato", txt(f.mask)}});
  c.db.execute("update tavro_fin.cliente set enviar_arquivo_expedicao_email = 1, id_layout_arquivo_exp_rec = 1 "
               "where codigo_cliente = (select min(codigo_cliente) from tavro_fin.cliente)");
}

}  // namespace suite::database::demo
