#pragma once
// The demo's incoming invoice of company 1 whose own NF-e (the import) waits in typing: the
// invoice, its NF-e and the NF-e's key, read through the fixture's scalar query.
#include <string>

namespace edoctest {

struct ImportacaoDemo {
  int entrada = 0, id = 0;
  std::string chave;
};

template <class Scalar>
ImportacaoDemo LerImportacaoDemo(Scalar scalar) {
  ImportacaoDemo r;
  r.entrada = int(scalar("select min(ne.sequencial_nota_entrada) from tavro_mat.nota_entrada ne, tavro_nfe.nota_fiscal n "
                         "where n.id_nota_fiscal = ne.id_nota_fiscal and ne.codigo_empresa = 1 and n.situacao = 'D' "
                         "and n.tipo_documento = 0 and n.natureza_operacao = 'COMPRA PARA INDUSTRIALIZACAO'")
                      .asInt());
  if (r.entrada <= 0) return r;
  r.id = int(scalar("select id_nota_fiscal from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                    std::to_string(r.entrada))
                 .asInt());
  r.chave = scalar("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(r.id)).asText();
  return r;
}

}  // namespace edoctest
