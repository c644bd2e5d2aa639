-- The service taker's municipal registration, which the RPS of an NFS-e carries.
ALTER TABLE TAVRO_VEN.ENTIDADE ADD (INSCRICAO_MUNICIPAL VARCHAR2(20));
