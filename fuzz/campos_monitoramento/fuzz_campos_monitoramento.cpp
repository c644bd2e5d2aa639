// The trip-monitoring form's answer-field search on any bytes: the first line names the field,
// the rest is the platform's answer. It never raises, and gives the same text twice; so does
// the Trafegus answer's error list.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype quebra = texto.indexOf(u'\n');
  const QString campo = quebra < 0 ? QStringLiteral("codigo") : texto.left(quebra);
  const QString json = quebra < 0 ? texto : texto.mid(quebra + 1);
  const QString a = TF_IntegracaoMonitoramentoViagens::getCamposJsonString(json, campo);
  if (a != TF_IntegracaoMonitoramentoViagens::getCamposJsonString(json, campo)) std::abort();
  bool objeto = false;
  const QString erro = monitoramento::ErroTrafegus(json, &objeto);
  if (erro != monitoramento::ErroTrafegus(json) || (!objeto && !erro.isEmpty())) std::abort();
  return 0;
}
