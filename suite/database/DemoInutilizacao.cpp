// Demo rows of number voiding and EPEC contingency: voided ranges of the document-server
// company ("M") and of the components company, the "M" company's own carrier issuing CT-e
// (its own entity, the company's CNPJ), the EPEC control on for both companies and one NF-e
// of each left in EPEC (model 55, mode 4) waiting for authorisation.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
Value txt(const std::string& s) { return Value::text(s); }
Value whole(int64_t i) { return Value::integer(i); }
int64_t scalar(Context& c, const std::string& sql) {
  auto cur = c.db.query(sql);
  return cur->next() && !cur->value(0).isNull() ? cur->value(0).asInt() : 0;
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
