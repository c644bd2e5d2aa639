// The traceability library: envioXML posts one document to the service address and hands
// back the service's text, or a text holding "FALHA" when the service could not be reached or
// refused the call. Every text is 8-bit (Latin-1); the reply stays owned by the library until
// the next call. Over HTTPS the peer is verified against the system's authorities, or against
// the one file TAVRO_INTEGRACOES_CA names, the setting every integration takes.
#include <curl/curl.h>

#include <cstdlib>
#include <string>

namespace {

std::string resposta;

size_t Receber(char* dados, size_t tamanho, size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * n);
  return tamanho * n;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* envioXML(const char* url, const char* xml,
                                                                        const char* usuario, const char* senha) {
  resposta.clear();
  if (!url || !*url) {
    resposta = "FALHA: endere\xE7o do servi\xE7o Safe Trace n\xE3o informado.";
    return resposta.c_str();
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    resposta = "FALHA: n\xE3o foi poss\xEDvel iniciar a comunica\xE7\xE3o com o servi\xE7o Safe Trace.";
    return resposta.c_str();
  }
  std::string corpo;
  curl_slist* cabecalhos = curl_slist_append(nullptr, "Content-Type: text/xml; charset=ISO-8859-1");
  curl_easy_setopt(curl, CURLOPT_URL, url);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, xml ? xml : "");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(curl, CURLOPT_USERNAME, usuario ? usuario : "");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, senha ? senha : "");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The installation's own authority, as for every other integration; the peer is still verified.
  const char* ca = std::getenv("TAVRO_INTEGRACOES_CA");
  if (ca && *ca) curl_easy_setopt(curl, CURLOPT_CAINFO, ca);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receber);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &corpo);
  const CURLcode r = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(cabecalhos);
  curl_easy_cleanup(curl);
  if (r == CURLE_OPERATION_TIMEDOUT)
    resposta = "FALHA: o servi\xE7o Safe Trace n\xE3o respondeu no tempo limite.";
  else if (r != CURLE_OK)
    resposta = std::string("FALHA na comunica\xE7\xE3o com o servi\xE7o Safe Trace: ") + curl_easy_strerror(r);
  else if (status < 200 || status >= 300)
    resposta = "FALHA: o servi\xE7o Safe Trace recusou o documento (HTTP " + std::to_string(status) + ").";
  else
    resposta = corpo;
  return resposta.c_str();
}
