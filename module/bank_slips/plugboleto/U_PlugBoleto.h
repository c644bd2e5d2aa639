#pragma once
// The client of the slip-registration service: the service's addresses, the title JSON built
// through the column map, the inclusion of titles, the status and PDF of each slip, the
// discard of a failed registration and the history row of every call.
#include <QByteArray>
#include <functional>
#include <QString>
#include <QStringList>
#include <string>

#include <nlohmann/json_fwd.hpp>

class TComponent;
class TDataSet;
class TQuery;
class TRichEdit;

namespace net {
class HttpClient;
}

// Settings of the installation (environment TAVRO_PLUGBOLETO_*). Hosts are base addresses
// with their scheme ("https://host:port"); the token only ever comes from the environment.
struct TConfiguracaoPlugBoleto {
  QString HostRegistro, HostRegistroHomologacao, HostImpressao, HostImpressaoHomologacao;
  QString CnpjSoftwareHouse, TokenSoftwareHouse, CnpjCedente;
  int TimeoutMs = 30000;
  static TConfiguracaoPlugBoleto DoAmbiente();
};

class TServicosPlugBoleto {
public:
  explicit TServicosPlugBoleto(TConfiguracaoPlugBoleto c = TConfiguracaoPlugBoleto::DoAmbiente()) : c_(std::move(c)) {}
  QString Producao;  // "1": production; anything else: homologation

  QString ConsultaBoleto() const;
  QString IncluiServicoBoleto() const;
  QString DescartaServicoBoleto() const;
  QString SolicitandoPDF() const;
  QString ProtocoloPDF() const;
  QString ConsultaRemessaAlteracao() const;
  QString ConsultaRemessaBaixa() const;
  QString GeraArquivoRemessa() const;
  QString GeraArquivoRemessaAlteracao() const;
  QString GeraArquivoRemessaBaixa() const;
  QString IncluiContaCorrente() const;
  QString AlteraContaCorrente() const;
  QString IncluiConvenioConta() const;
  QString AlteraConvenioConta() const;
  QString UploadArquivoRetornoRemessa() const;
  QString ConsultaArquivoRetornoRemessa() const;

  const TConfiguracaoPlugBoleto& Configuracao() const { return c_; }

private:
  bool producao() const { return Producao == QLatin1String("1"); }
  QString registro(const char* caminho, bool ambos = true) const;
  QString impressao(const char* caminho, bool ambos = true) const;
  TConfiguracaoPlugBoleto c_;
};

struct tLogBoleto {
  double sequencial_ttulo_receber = 0;
  QString json_envio, json_retorno, resultado, mensagem;
};

struct tplugBoleto {
  QString id_integracao, situacao;
};

struct TDadosBoleto {
  double sequencialTitulo = 0, valorBoleto = 0;
  QString nomeArquivo, origem, justificativa;
  QByteArray arquivoBoleto;
};

namespace plugboleto {

// The JSON array of the titles from the first row to the last (the dataset is left on the
// last row), message lines from the observation dataset's template.
nlohmann::ordered_json MontaJSONTitulos(TDataSet& titulos, TQuery* observacoes);
nlohmann::ordered_json MontaJSONImpressao(TDataSet& titulos, const QString& id);
// The message lines of a template already filled: cut at each ".", 70 characters, no accents.
QStringList LinhasMensagem(QString texto);
QString NomeArquivoBoleto(const QString& id, double hoje);

// Readers of the service's answers (after ReplaceHexToString); each raises Exception with a
// Portuguese message on an answer that is not what the service sends.
struct TRespostaInclusao {
  bool sucesso = false;
  QString id, erro;
};
TRespostaInclusao LeRespostaInclusao(const std::string& texto);
tplugBoleto LeRespostaSituacao(const QString& id, const std::string& texto);
struct TRespostaImpressao {
  bool falha = false, processando = false;
  QString protocolo;
};
TRespostaImpressao LeRespostaImpressao(const std::string& texto);

// The history row; its failure is ignored.
void InserirLog(const tLogBoleto& log);
// The pause between a print request and the fetch of its PDF (milliseconds); tests replace it.
std::function<void(int)>& Aguardar();
// The title's id and the remittance kind of its default account.
void GravaIdIntegracao(double titulo, const QString& id, double contaDefault);

}  // namespace plugboleto

void IncluiBoletosPlugBoleto(TComponent* form, TDataSet& titulos, TQuery* observacoes, TRichEdit* log);
void ConsultaBoletosPlugBoleto(TComponent* form, TDataSet& titulos, const QString& origem, const QString& programa,
                               const QString& justificativa, TRichEdit* log);
void DescartaBoletosPlugBoleto(TComponent* form, TDataSet& dados, const QString& id);

// Hands the client to both e-document managers; the module's start-up calls it.
void RegistrarPlugBoleto();
