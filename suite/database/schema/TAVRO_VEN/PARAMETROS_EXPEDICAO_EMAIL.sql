-- The predefined text of the e-mail that carries a customer's expedition file.
ALTER TABLE TAVRO_VEN.PARAMETROS ADD (
  ID_AUTO_TEXTO_EXPED_FAT_EMAIL  NUMBER(10)
);
