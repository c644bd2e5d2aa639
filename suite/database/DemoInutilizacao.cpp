// Demo rows of number voiding and EPEC contingency: voided ranges of the document-server
// company ("M") and of the components company, the "M" company's own carrier issuing CT-e
// (its own entity, the company's CNPJ), the EPEC control on for both companies and one NF-e
// of each left in EPEC (model 55, mode 4) waiting for authorisation.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
// The key with its emission-mode digit (the 35th) on EPEC and the check digit again.
std::string epecKey(std::string chave) {
  if (chave.size() != 44) return chave;
  chave[34] = '4';
  int soma = 0, peso = 2;
  for (int i = 42; i >= 0; --i) {
    soma += (chave[std::size_t(i)] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  chave[43] = char('0' + (resto < 2 ? 0 : 11 - resto));
  return chave;
}
}  // namespace

void edocVoidingEpec(Context& c) {
  if (c.companies.empty()) return;
  const int servidor = c.companies.front();
  const int componentes = int(scalar(c, "select min(codigo_empresa) from tavro_nfe.parametros where mensageiro <> 'M'"));

  // Ranges already voided, newest last.
  struct Faixa {
    int empresa;
    const char* serie;
    int inicial, final_;
    const char* motivo;
    const char* protocolo;
    int dias;
  };
  const Faixa faixas[] = {
      {servidor, "1", 6901, 6905, "Numeração pulada por falha no sistema de faturamento", "150260000001234", 40},
      {servidor, "1", 6950, 6950, "Nota cancelada antes da transmissão à SEFAZ", "150260000001290", 12},
      {componentes, "1", 3101, 3102, "Numeração pulada na troca do certificado digital", "135260000004321", 20},
  };
  for (const Faixa& f : faixas) {
    if (f.empresa == 0) continue;
    const int64_t id = scalar(c, "select tavro_mat.sq_inutilizacao_nfe.nextval from dual");
    c.insert("tavro_mat.inutilizacao_nfe", {{"id_inutilizacao_nfe", whole(id)},
                                            {"serie", txt(f.serie)},
                                            {"numero_inicial", whole(f.inicial)},
                                            {"numero_final", whole(f.final_)},
                                            {"data_criacao", Value::date(c.today - f.dias)},
                                            {"usuario_criacao", txt("MSOUZA")},
                                            {"motivo", txt(f.motivo)},
                                            {"codigo_empresa", whole(f.empresa)},
                                            {"numero_protocolo", txt(f.protocolo)},
                                            {"indicador_operacao", whole(1)}});
    if (f.empresa == componentes)
      c.db.execute("update tavro_mat.inutilizacao_nfe set xml = '<retInutNFe versao=\"4.00\"><infInut><cStat>102</cStat>"
                   "<xMotivo>Inutilizacao de numero homologado</xMotivo><nProt>" + std::string(f.protocolo) +
                   "</nProt></infInut></retInutNFe>' where id_inutilizacao_nfe = " + std::to_string(id));
  }

  // EPEC: the control on, and an NF-e of entry ('ES') issued in EPEC and not yet authorised,
  // made from one of the company's incoming invoices of a single goods line.
  int numero = 8190;
  for (const int empresa : {servidor, componentes}) {
    if (empresa == 0) continue;
    const std::string k = std::to_string(empresa);
    c.db.execute("update tavro_nfe.parametros set ativa_controle_epec = 1, controle_epec_intervalo = 5 where codigo_empresa = " + k);
    const std::string comItens = "select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n, tavro_mat.fornecedor f "
                                 " where n.codigo_empresa = " + k + " and f.codigo_fornecedor = n.codigo_fornecedor "
                                 "   and f.id_entidade is not null and (select count(*) from tavro_mat.item_entrada i "
                                 " where i.sequencial_nota_entrada = n.sequencial_nota_entrada) ";
    int64_t origem = scalar(c, comItens + "= 1");
    if (origem == 0) origem = scalar(c, comItens + "> 0");
    if (origem == 0) continue;
    const std::string o = std::to_string(origem);
    // The supplier is the recipient; without the full address the XML asks for, the company's
    // usual recipient stands in.
    int64_t destino = scalar(c, "select e.id_entidade from tavro_mat.nota_entrada n, tavro_mat.fornecedor f, tavro_ven.entidade e "
                                " where n.sequencial_nota_entrada = " + o + " and f.codigo_fornecedor = n.codigo_fornecedor "
                                "   and e.id_entidade = f.id_entidade and e.endereco is not null and e.numero is not null");
    if (destino == 0)
      destino = scalar(c, "select min(e.id_entidade) from tavro_ven.entidade e where e.endereco is not null and e.numero is not "
                          "null and e.id_entidade in (select id_entidade_dest from tavro_nfe.nota_fiscal where codigo_empresa = " +
                          k + ")");
    if (destino == 0) continue;
    const int64_t id = scalar(c, "select tavro_nfe.sq_nota_fiscal.nextval from dual");
    ++numero;
    c.db.execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
                 "numero_documento, chave_acesso, senha_chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, nome_dest, situacao, "
                 "forma_emissao, emitente, versao_xml_nfe, usuario_criacao, data_criacao, natureza_operacao, "
                 "finalidade_emissao, valor_produtos, valor_total, origem, sequencial_nota, data_contingencia, "
                 "justificativa_contingencia) "
                 "select " + std::to_string(id) + ", n.codigo_empresa, 0, 'NFe', '1', " + std::to_string(numero) + ", '" +
                 epecKey(accessKey(c, empresa, c.today - 1, 1, numero, 20000000 + id)) + "', " +
                 std::to_string(20000000 + id) + ", n.data_emissao, n.data_entrada, "
                 "e.id_entidade, e.nome, 'P', 4, 0, '4.00', 'MSOUZA', n.data_emissao, 'COMPRA DE MERCADORIA', 1, "
                 "n.total_produtos, n.valor_total, 'ES', n.sequencial_nota_entrada, n.data_emissao, "
                 "'Sefaz fora do ar no momento da emissão' "
                 "from tavro_mat.nota_entrada n, tavro_ven.entidade e "
                 "where n.sequencial_nota_entrada = " + o + " and e.id_entidade = " + std::to_string(destino));
    // One item per line, in the invoice's order; untaxed on entry, as the return's item.
    c.db.execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, ncm, "
                 "cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, cst_pis, base_pis, aliquota_pis, "
                 "valor_pis, cst_cofins, base_cofins, aliquota_cofins, valor_cofins) "
                 "select (select nvl(max(id_item_nota), 0) from tavro_nfe.item_nota) + p.posicao, " + std::to_string(id) +
                 ", p.posicao, nvl(i.codigo_material_fornecedor, 'MAT-' || i.codigo_material), "
                 "nvl(i.codigo_material_fornecedor, 'MATERIAL ' || i.codigo_material), nvl(substr(i.ncm, 1, 8), '10063021'), "
                 "1102, nvl(i.codigo_unidade_medida, 'UN'), i.quantidade, i.valor_unitario, i.valor_total, '041', '49', 0, 0, "
                 "0, '49', 0, 0, 0 "
                 "from tavro_mat.item_entrada i, (select o.sequencial_item_entrada chave, (select count(*) from "
                 "tavro_mat.item_entrada x where x.sequencial_nota_entrada = o.sequencial_nota_entrada and "
                 "x.sequencial_item_entrada <= o.sequencial_item_entrada) posicao from tavro_mat.item_entrada o "
                 "where o.sequencial_nota_entrada = " + o + ") p where i.sequencial_item_entrada = p.chave");
  }

  // The company's own entity carries its CT-e: a carrier row for it, when it has none.
  const int64_t entidade = scalar(c, "select id_entidade from tavro_fis.empresa where codigo_empresa = " + std::to_string(servidor));
  if (entidade != 0) {
    if (scalar(c, "select count(*) from tavro_ven.transportadora where id_entidade = " + std::to_string(entidade)) == 0) {
      const int64_t seq = scalar(c, "select nvl(max(sequencial_transportadora), 0) + 1 from tavro_ven.transportadora");
      c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", whole(seq)},
                                            {"id_entidade", whole(entidade)},
                                            {"razao_social", txt("Frigorífico Boi Dourado S.A.")},
                                            {"gerar_conhecimento_transporte", whole(1)}});
    } else {
      c.db.execute("update tavro_ven.transportadora set gerar_conhecimento_transporte = 1 where id_entidade = " +
                   std::to_string(entidade));
    }
  }
}

}  // namespace suite::database::demo
