SELECT /*PRG# 6774*/ t.descricao "Descrição", t.sequencial_categoria_entrada "Código"
  FROM TAVRO_MAT.Categoria_Nota_Entrada t WHERE 1 = 1