// Demo CT-e of the components company (MENSAGEIRO other than "M"), ids from 731001: the CT-e of
// every TX2 group of the document server's area (a 4.00 one, now with six vehicles, a 3.00,
// an oldest-layout one, a complement, a substitute...), one of a category issued outside the system (authorised), one of a
// manual category, a cancelled one whose insurance cancellation is pending, one of the oldest
// layout with a seven-character capacity, three more 4.00 ones (10, 11 and 12 of three series),
// one (7317) whose documents are of three kinds, the closed trip CT-e of shipping list 2 and
// one (7321) sent in EPEC, waiting in process; the 4.00 one carries its IBS and CBS.
#include <string>
#include <tuple>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

void ctesTx2(Context& c, const std::string& mensageiro, int64_t b, int64_t n0);

namespace {

// Inserts a copy of the rows of `tabela` whose ID_CTE is `de` as rows of `para`, the key
// `chave` taken from `sequencia` (empty: the table is the CT-e itself).
void copiarLinhas(Context& c, const std::string& tabela, const std::string& chave, const std::string& sequencia,
                  int64_t de, int64_t para) {
  std::string nomes, valores;
  {
    auto cur = c.db.query("select * from " + tabela + " where 1 = 0");
    for (const auto& col : cur->columns()) {
      std::string v = col.name;
      if (col.name == "ID_CTE") v = std::to_string(para);
      else if (col.name == chave) v = sequencia + ".nextval";
      nomes += (nomes.empty() ? "" : ", ") + col.name;
      valores += (valores.empty() ? "" : ", ") + v;
    }
  }
  c.db.execute("insert into " + tabela + " (" + nomes + ") select " + valores + " from " + tabela +
               " where id_cte = " + std::to_string(de));
}

// A CT-e with its documents, components, cargo, insurance, previous documents, vehicles and
// drivers; `extra` then sets what differs.
void copiarCTe(Context& c, int64_t de, int64_t para, const std::string& extra) {
  copiarLinhas(c, "tavro_fis.cte", "ID_CTE", "", de, para);
  const char* const grupos[][3] = {{"tavro_fis.cte_documento", "ID_CTE_DOCUMENTO", "tavro_fis.sq_cte_documento"},
                                   {"tavro_fis.cte_servico_componente", "ID_CTE_SERVICO_COMPONENTE", "tavro_fis.sq_cte_servico_componente"},
                                   {"tavro_fis.cte_carga", "ID_CTE_CARGA", "tavro_fis.sq_cte_carga"},
                                   {"tavro_fis.cte_seguro", "ID_CTE_SEGURO", "tavro_fis.sq_cte_seguro"},
                                   {"tavro_fis.cte_docanterior", "ID_CTE_DOCANTERIOR", "tavro_fis.sq_cte_docanterior"},
                                   {"tavro_fis.cte_vale_pedagio", "ID_CTE_VALE_PEDAGIO", "tavro_fis.sq_cte_vale_pedagio"},
                                   {"tavro_fis.cte_veiculo", "ID_CTE_VEICULO", "tavro_fis.sq_cte_veiculo"},
                                   {"tavro_fis.cte_motorista", "ID_CTE_MOTORISTA", "tavro_fis.sq_cte_motorista"}};
  for (const auto& g : grupos) copiarLinhas(c, g[0], g[1], g[2], de, para);
  c.db.execute("update tavro_fis.cte set chave_acesso = null, " + extra + " where id_cte = " + std::to_string(para));
}

}  // namespace

void cteNativo(Context& c) {
  using sqlengine::Value;
  constexpr int64_t b = 731000;
  ctesTx2(c, "<> 'M'", b, 7300);
  auto id = [](int64_t n) { return std::to_string(b + n); };
  // A sixth vehicle: a traction one, so four groups are written with the traction ones first.
  c.db.execute("insert into tavro_fis.cte_veiculo (id_cte_veiculo, id_cte, codigo_equipamento, renavam, placa, tara, "
               "capacidade_kg, tipo_propriedade_veiculo, tipo_rodado, uf) select tavro_fis.sq_cte_veiculo.nextval, " +
               id(1) + ", 'EQ-HTK9Z99', '7654321', 'HTK9Z99', 8800, 0, 'P', '03', uf from tavro_fis.cte_veiculo "
               "where id_cte = " + id(1) + " and placa = 'HTK1A23'");
  // Insurance of the issuer on the 4.00 one of the insurer that retries for five days.
  c.db.execute("update tavro_fis.seguradora set bo_enviar_averbacao_pendente = 1, numero_dia_envio = 5, "
               "utiliza_web_service = 1, codigo_atm = 'ATM0731', usuario_web_service = 'tavro.transportes', "
               "senha_web_service = 'averba-demo' where id_seguradora = " + id(1));
  auto copia = [&](int64_t n, int64_t numero, const std::string& extra) {
    c.db.execute("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao, tomador_papel, "
                 "id_remetente, id_destinatario, tipo_cte, tipo_servico, versao_modal, data_emissao, codigo_natureza_operacao, "
                 "forma_pagamento, tipo_impressao, forma_emissao, tipo_ambiente, processo_emissao, versao_processo, "
                 "id_cidade_inicio, id_cidade_fim, uf_inicio, uf_fim, retira, valor_prestacao_servico_total, "
                 "valor_prestacao_serv_receber, valor_carga, produto_predominante, mrodo_rntrc, icms_simples_nacional, "
                 "codigo_situacao_tributaria, base_calculo_icms, aliquota_icms, valor_icms, fechado) "
                 "select " + id(n) + ", codigo_empresa, " + std::to_string(numero) + ", serie, situacao, tomador_papel, "
                 "id_remetente, id_destinatario, tipo_cte, tipo_servico, versao_modal, data_emissao, codigo_natureza_operacao, "
                 "forma_pagamento, tipo_impressao, forma_emissao, tipo_ambiente, processo_emissao, versao_processo, "
                 "id_cidade_inicio, id_cidade_fim, uf_inicio, uf_fim, retira, valor_prestacao_servico_total, "
                 "valor_prestacao_serv_receber, valor_carga, produto_predominante, mrodo_rntrc, icms_simples_nacional, "
                 "codigo_situacao_tributaria, base_calculo_icms, aliquota_icms, valor_icms, fechado "
                 "from tavro_fis.cte where id_cte = " + id(3));
    if (!extra.empty()) c.db.execute("update tavro_fis.cte set " + extra + " where id_cte = " + id(n));
  };
  // What the 4.00 layout requires and the document server's CT-e leave out: a unit of the
  // layout's list (00 to 05) and the previous documents' issuer named (the sender's, the other
  // issuer having no registration).
  c.db.execute("update tavro_fis.cte_carga set codigo_unidade = '03' where codigo_unidade = '07' and id_cte between " +
               id(1) + " and " + id(99));
  c.db.execute("update tavro_fis.cte set emissor_doc_anterior_papel = 0 where id_cte = " + id(1));
  // Categories: issued outside the system, and a manual document.
  c.insert("tavro_fis.categoria_cte", {{"id_categoria_cte", Value::integer(b + 1)},
                                       {"descricao", Value::text("Emitido fora do sistema")},
                                       {"documento_emitido_fora_sistema", Value::integer(1)}});
  c.insert("tavro_fis.categoria_cte", {{"id_categoria_cte", Value::integer(b + 2)},
                                       {"descricao", Value::text("Conhecimento manual")},
                                       {"documento_emitido_fora_sistema", Value::integer(0)}});
  c.db.execute("update tavro_fis.categoria_cte set documento_manual = 1 where id_categoria_cte = " + id(2));
  copia(9, 7309, "situacao = 'A', id_categoria_cte = " + id(1) + ", numero_protocolo = '135260000000731'");
  copia(10, 7310, "id_categoria_cte = " + id(2));
  // Cancelled, its registration's cancellation pending (it was registered once): its key, its
  // protocols and the cancellation event the insurer is sent.
  copia(11, 7311, "situacao = 'C'");
  {
    auto e = c.db.query("select codigo_empresa, data_emissao from tavro_fis.cte where id_cte = " + id(11));
    e->next();
    const int empresa = int(e->value(0).asInt());
    const double emissao = e->value(1).isNull() ? c.today - 3 : e->value(1).asDouble();
    e.reset();
    const std::string chave = accessKey(c, empresa, emissao, 1, 7311, 7311, "57");
    const std::string cnpj = chave.substr(6, 14), orgao = chave.substr(0, 2);
    const std::string evento =
        "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><eventoCTe versao=\"4.00\"><infEvento Id=\"ID110111" +
        chave + "001\"><cOrgao>" + orgao + "</cOrgao><tpAmb>2</tpAmb><CNPJ>" + cnpj + "</CNPJ><chCTe>" + chave +
        "</chCTe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"4.00\"><evCancCTe>"
        "<descEvento>Cancelamento</descEvento><nProt>143260000007311</nProt><xJust>Viagem cancelada pelo tomador</xJust>"
        "</evCancCTe></detEvento></infEvento></eventoCTe><retEventoCTe versao=\"4.00\"><infEvento><tpAmb>2</tpAmb>"
        "<cOrgao>" + orgao + "</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a CT-e</xMotivo><chCTe>" + chave +
        "</chCTe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><nProt>143260000017311</nProt></infEvento>"
        "</retEventoCTe></procEventoCTe>";
    sqlengine::Binds k;
    k.set("CHAVE", Value::text(chave));
    k.set("XML", Value::text(evento));
    c.db.execute("update tavro_fis.cte set chave_acesso = :CHAVE, numero_protocolo = '143260000007311', "
                 "numero_protocolo_cancelamento = '143260000017311', xml_cancelamento = :XML where id_cte = " + id(11),
                 k);
  }
  // Authorised and registered once, its XML not kept: the insurance run sends nothing for it.
  copia(20, 7320, "situacao = 'A', numero_protocolo = '143260000007320'");
  c.db.execute("insert into tavro_fis.cte_seguro (id_cte_seguro, id_cte, responsavel_seguro, id_seguradora, numero_apolice, "
               "numero_averbacao, valor_carga, situacao_averbacao) values "
               "(tavro_fis.sq_cte_seguro.nextval, " + id(20) + ", 4, " + id(1) + ", 'AP-778812', '0651310260007320', 98000, 'P')");
  c.db.execute("insert into tavro_fis.cte_seguro (id_cte_seguro, id_cte, responsavel_seguro, id_seguradora, numero_apolice, "
               "numero_averbacao, valor_carga, situacao_averbacao, xml_retorno_averbacao) values "
               "(tavro_fis.sq_cte_seguro.nextval, " + id(11) + ", 4, " + id(1) + ", 'AP-778812', '0651310260007311', 98000, "
               "'P', '<Response><Averbado><Protocolo>0651310260007311</Protocolo></Averbado></Response>')");
  // The trip CT-e of shipping list 2, closed, with the 4.00 one's content; and a CT-e of the
  // oldest layout whose trailer's capacity takes seven characters.
  c.db.execute("delete from tavro_fis.cte where id_cte = 82001");
  copiarCTe(c, b + 1, b + 12, "numero_documento = 3101, id_cte_viagem = 7001, id_cte_viagem_pedido = 7101, fechado = 1");
  copiarCTe(c, b + 3, b + 13, "numero_documento = 7313");
  c.db.execute("update tavro_fis.cte_veiculo set capacidade_kg = 1250000 where id_cte = " + id(13) + " and placa = 'QAD2E44'");
  // Three more of the 4.00 one in typing, numbers 10, 11 and 12 of the series 2, 3 and 1: by
  // number the grid shows 10, 11, 12; by series 12, 10, 11.
  for (const auto& [n, numero, serie] : {std::tuple{14, 10, "2"}, std::tuple{15, 11, "3"}, std::tuple{16, 12, "1"}})
    copiarCTe(c, b + 1, b + n, "numero_documento = " + std::to_string(numero) + ", serie = '" + serie + "'");
  // The 4.00 one's copy 7317 in typing whose rows hold, besides its NF-e, a paper invoice and
  // another document: the layout takes one kind per CT-e, so its send is refused before it leaves.
  copiarCTe(c, b + 1, b + 17, "numero_documento = 7317");
  for (const char* modelo : {"1", "99"})
    c.db.execute(std::string("insert into tavro_fis.cte_documento (id_cte_documento, id_cte, modelo_documento, serie, "
                             "numero_documento, data_emissao, valor_base_icms, valor_icms, valor_produtos, valor_total, "
                             "data_previsao_entrega) select tavro_fis.sq_cte_documento.nextval, id_cte, ") +
                 modelo + ", '1', 7317, data_emissao, 0, 0, 1000, 1000, data_emissao + 3 from tavro_fis.cte where id_cte = " +
                 id(17));
  // The 4.00 one (7301, issued after the reform's start) with its IBS and CBS: the test year's
  // rates, 10 % of the state's IBS deferred, and its regular taxation.
  c.db.execute("update tavro_fis.cte set situacao_tributaria_ibscbs = '000', classificacao_tributaria_ibscbs = '000001', "
               "base_calculo_ibs_cbs = 4500, aliquota_ibs_uf = 0.1, perc_diferimento_ibs_uf = 10, "
               "valor_diferimento_ibs_uf = 0.45, valor_ibs_uf = 4.05, aliquota_ibs_mun = 0, valor_ibs_mun = 0, "
               "aliquota_cbs = 0.9, valor_cbs = 40.5, ind_gtribregular = 1, situacao_tributaria_regular = '000', "
               "classificacao_tributaria_regular = '000001', aliquota_efetiva_reg_ibs_uf = 0.1, valor_trib_reg_ibs_uf = 4.5, "
               "aliquota_efetiva_reg_ibs_mun = 0, valor_trib_reg_ibs_mun = 0, aliquota_efetiva_reg_cbs = 0.9, "
               "valor_trib_reg_cbs = 40.5 where id_cte = " + id(1));
  // 7321, the 4.00 one sent in EPEC and waiting for the authoriser's return: in process, mode 2
  // on the row (its key, of emission type 4, the one its EPEC was registered under), the
  // contingency's time and motive.
  copiarCTe(c, b + 1, b + 21, "numero_documento = 7321, situacao = 'P', forma_emissao = 2, usuario_transmissao = 'TAVRO', "
                              "contingencia_data = data_emissao, contingencia_justificativa = 'SEFAZ fora do ar'");
}

}  // namespace suite::database::demo
