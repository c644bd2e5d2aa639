SELECT EE.EMAIL "Email",
       DECODE(NVL(EE.TIPO_MAIL, 'PE'), 'FI', 'Financeiro', 'FA', 'Faturamento', 'CO', 'Comercial',
              'EX', 'Exportação', 'PE', 'Pessoal', 'CP', 'Compras', 'Transferencia de Arquivos') "Tipo de Email"
  FROM TAVRO_VEN.ENTIDADE_EMAIL EE
 WHERE EE.ID_ENTIDADE = %1
   AND NVL(EE.TIPO_MAIL, 'PE') <> '%2'