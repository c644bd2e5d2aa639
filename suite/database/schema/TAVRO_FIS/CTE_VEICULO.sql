-- What a CT-e's TX2 reads beyond its state: kind, service and layout, the ICMS of the
-- service (one CST, its base, reduction, rate and value; relief and benefit code; the
-- Simples Nacional flag) and the interstate sharing (DIFA_), the service values and the
-- road modal; and the vehicles of the trip, own ("P") or a third party's ("T") with
-- their owner (PROPRIETARIO_TIPO_PESSOA "F" person, "J" company).
ALTER TABLE TAVRO_FIS.CTE ADD (
  TIPO_CTE                       NUMBER(1) DEFAULT 0,
  TIPO_SERVICO                   NUMBER(1) DEFAULT 0,
  VERSAO_MODAL                   VARCHAR2(5),
  DATA_EMISSAO                   DATE,
  UF_INICIO                      CHAR(2),
  UF_FIM                         CHAR(2),
  VALOR_PRESTACAO_SERVICO_TOTAL  NUMBER(15,2),
  VALOR_PRESTACAO_SERV_RECEBER   NUMBER(15,2),
  VALOR_CARGA                    NUMBER(15,2),
  PRODUTO_PREDOMINANTE           VARCHAR2(60),
  MRODO_RNTRC                    VARCHAR2(8),
  ICMS_SIMPLES_NACIONAL          NUMBER(1) DEFAULT 0,
  CODIGO_SITUACAO_TRIBUTARIA     VARCHAR2(3),
  BASE_CALCULO_ICMS              NUMBER(15,2),
  PERCENTUAL_REDUCAO_BASE_ICMS   NUMBER(7,4),
  ALIQUOTA_ICMS                  NUMBER(7,4),
  VALOR_ICMS                     NUMBER(15,2),
  VALOR_DESONERACAO_ICMS         NUMBER(15,2),
  CODIGO_BENEFICIO_ICMS          VARCHAR2(10),
  DIFA_BASE_CALCULO              NUMBER(15,2),
  DIFA_ALIQUOTA_UF_DESTINO       NUMBER(7,4),
  DIFA_ALIQUOTA_INTERESTADUAL    NUMBER(7,4),
  DIFA_PERCENTUAL_PARTILHA       NUMBER(7,4),
  DIFA_VALOR_UF_DESTINO          NUMBER(15,2),
  DIFA_VALOR_UF_INICIO           NUMBER(15,2),
  DIFA_PERCENTUAL_FCP            NUMBER(7,4),
  DIFA_VALOR_FCP                 NUMBER(15,2)
);
CREATE TABLE TAVRO_FIS.CTE_VEICULO (
  ID_CTE_VEICULO             NUMBER(10) NOT NULL,
  ID_CTE                     NUMBER(10) NOT NULL,
  CODIGO_EQUIPAMENTO         VARCHAR2(10),
  RENAVAM                    VARCHAR2(11),
  PLACA                      VARCHAR2(7),
  TARA                       NUMBER(6),
  CAPACIDADE_KG              NUMBER(10),
  CAPACIDADE_M3              NUMBER(3),
  TIPO_PROPRIEDADE_VEICULO   CHAR(1) DEFAULT 'P',
  TIPO_RODADO                VARCHAR2(2),
  TIPO_CARROCERIA            VARCHAR2(2),
  UF                         CHAR(2),
  PROPRIETARIO_TIPO_PESSOA   CHAR(1),
  PROPRIETARIO_CPF_CNPJ      VARCHAR2(18),
  PROPRIETARIO_RNTRC         VARCHAR2(8),
  PROPRIETARIO_NOME          VARCHAR2(60),
  PROPRIETARIO_IE            VARCHAR2(20),
  PROPRIETARIO_UF            CHAR(2),
  CONSTRAINT PK_CTE_VEICULO PRIMARY KEY (ID_CTE_VEICULO)
);
CREATE SEQUENCE TAVRO_FIS.SQ_CTE_VEICULO START WITH 1;
