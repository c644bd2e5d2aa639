// Demo rows of the manager's prints: the received XML of the invoice imported through the
// distribution of documents, as the manifest import keeps it, and the pallets of a romaneio's
// order.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

// Fills two print cases independently: the first query supplies the access key and number for a
// stored XML, the second an order that gets a pallet row. When either finds nothing, its rows are
// left out and the other still runs.
void edocPrinting(Context& c) {
  using sqlengine::Value;
  auto& db = c.db;
  auto imp = db.query("select min(ne.chave_acesso_nfe), min(ne.nota_entrada) from tavro_mat.nota_entrada ne "
                      "where ne.importada = 1 and ne.chave_acesso_nfe is not null");
  // min() without a group by returns one row even when no invoice matches, so the null test is
  // what detects an empty result.
  if (imp->next() && !imp->value(0).isNull()) {
    const std::string chave = imp->value(0).asText(), numero = imp->value(1).asText();
    imp.reset();
    // The key goes in twice, as the Id after the prefix NFe and as chNFe in the protocol, so both
    // must stay the value saved in chave below.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                            "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" + chave +
                            "\" versao=\"4.00\"><ide><nNF>" + numero + "</nNF></ide></infNFe></NFe><protNFe versao=\"4.00\">"
                            "<infProt><chNFe>" + chave + "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>";
    c.insert("tavro_fis.mde_xmlnfe", {{"id_mde_xmlnfe", Value::integer(1)},
                                      {"chave", Value::text(chave)},
                                      {"arquivo_zip_nome", Value::text(chave + "-procNFe")},
                                      {"arquivo_xml", Value::blob(xml)},
                                      {"data_recebimento", Value::date(c.today)}});
  }
  // A romaneio NF-e whose order went with pallets, shipped the day before.
  auto ped = db.query("select max(ns.sequencial_pedido) keep (dense_rank last order by n.numero_documento) "
                      "from tavro_nfe.nota_fiscal n, tavro_mat.nota_saida ns "
                      "where n.sequencial_romaneio is not null and n.situacao = 'A' and n.tipo_documento = 1 "
                      "and ns.id_nota_fiscal = n.id_nota_fiscal and ns.sequencial_pedido is not null");
  // The query takes the order of the highest document number, the largest order key on a tie; it
  // too gives a null row when nothing matches.
  if (ped->next() && !ped->value(0).isNull()) {
    const int64_t pedido = ped->value(0).asInt();
    ped.reset();
    c.insert("tavro_ven.controle_pallet", {{"id_controle_pallet", Value::integer(1)},
                                           {"sequencial_pedido", Value::integer(pedido)},
                                           {"quantidade_pallet", Value::integer(12)}});
    // The pallet row alone carries no date; shipping is recorded on the order itself.
    sqlengine::Binds b;
    b.set("D", Value::date(c.today - 1));
    b.set("P", Value::integer(pedido));
    db.execute("update tavro_ven.pedido set data_embarque = :d where sequencial_pedido = :p", b);
  }
}

}  // namespace suite::database::demo
