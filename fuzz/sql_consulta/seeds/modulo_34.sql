SELECT /*PRG# 6774*/ o.id_ordem_compra_gado "Ordem Compra", E.nome "Pecuarista"
  FROM tavro_pec.ordem_compra_gado o, tavro_ven.entidade e
 WHERE e.id_entidade = o.id_entidade_proprietario AND o.situacao <> 'CA'