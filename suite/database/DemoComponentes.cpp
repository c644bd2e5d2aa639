// The demo company that signs and sends its NF-e itself (MENSAGEIRO other than "M") works in
// homologation with the test certificate that tools/fake-sefaz makes in the user's own data
// folder (tavro/fake-sefaz under $XDG_DATA_HOME, else ~/.local/share), and carrier 1 issues its
// own CT-e and MDF-e with that folder's files.
#include <cstdlib>
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

namespace {

std::string PastaFakeSefaz() {
  const char* dados = std::getenv("XDG_DATA_HOME");
  const char* casa = std::getenv("HOME");
  const std::string base = dados && *dados ? dados : std::string(casa && *casa ? casa : ".") + "/.local/share";
  return base + "/tavro/fake-sefaz/";
}

}  // namespace

void edocComponents(Context& c) {
  using sqlengine::Value;
  const std::string pasta = PastaFakeSefaz();
  sqlengine::Binds b;
  b.set("CERT", Value::text(pasta + "empresa-a1.pfx"));
  // The fake authority's default password; the suite keeps passwords in this column.
  b.set("SENHA", Value::text("teste"));
  b.set("XML", Value::text(pasta + "xml"));
  c.db.execute("update tavro_nfe.parametros set identificacao_ambiente_nfe = 2, caminho_certificado = :CERT, "
               "senha_certificado = :SENHA, diretorio_xml_dest = :XML, "
               "edoc_motivos_contingencia = 'Falha de comunicação com a SEFAZ;Serviço da SEFAZ paralisado' "
               "where mensageiro <> 'M'",
               b);
  sqlengine::Binds t;
  t.set("CGC", Value::text(c.newCnpj()));
  t.set("CERT", Value::text(pasta + "empresa-a1.pfx"));
  t.set("SENHA", Value::text("teste"));
  t.set("CTE", Value::text(pasta + "cteConfig.ini"));
  t.set("MDFE", Value::text(pasta + "mdfeConfig.ini"));
  c.db.execute("update tavro_ven.transportadora set cgc = :CGC, uf = 'SP', caminho_certificado = :CERT, "
               "senha_certificado = :SENHA, caminho_ini_cte = :CTE, caminho_ini_mdfe = :MDFE "
               "where sequencial_transportadora = 1",
               t);
}

}  // namespace suite::database::demo
