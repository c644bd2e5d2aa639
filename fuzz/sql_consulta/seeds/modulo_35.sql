SELECT /*PRG# 6774*/ descricao "Descrição", Codigo_Objeto_Custo "Código" FROM TAVRO_ger.Objeto_Custo
 WHERE Ativo = 1