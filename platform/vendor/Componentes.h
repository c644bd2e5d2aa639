#pragma once
// The in-process document components: one object per document kind that takes the issuer's
// settings (configuration file, tax id, state, A1 certificate, logo) and does the operations
// on the tax authority's web services. The configuration file's format is in CONFIG.md.
// Operations the component does not have raise "Função ainda não instalada.".
#include <QString>

#include <memory>
#include <map>
#include <set>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Email.h"

namespace vendor {

class CertificadoA1;
class Senha;

// A refusal raised before the message left (conversion, schema, signature, certificate,
// address): the authority never saw it, so the documents may be typed and sent again.
class ENadaEnviado : public Exception {
public:
  using Exception::Exception;
};

enum class TAmbienteDFe { akProducao, akHomologacao };
enum class TModoOperacaoNFe { moNormal, moSVCAN, moSVCRS, moEPEC };
enum class TModoOperacaoCTe { moNormal, moFSDA, moSVCRS, moSVCSP, moEPEC, moNFF };
enum class TModoOperacaoMDFe { moNormal, moContingencia };

// Print settings of a component (DanfeSettings, DacteSettings, ...).
struct TConfiguracaoImpressao {
  QString LogotipoEmitente;
};

class TComponenteDFe {
public:
  TComponenteDFe();
  virtual ~TComponenteDFe();
  TComponenteDFe(const TComponenteDFe&) = delete;
  TComponenteDFe& operator=(const TComponenteDFe&) = delete;

  // The list of the authority's servers comes only from the configuration file.
  bool AtualizarArquivoServidores = false;
  // Reads the file's settings; a file that cannot be read raises Exception.
  void LoadConfig(const QString& arquivo);

  QString CNPJ;
  QString UF;
  QString CaminhoCertificado;
  // Kept only until the certificate is opened, then wiped.
  void SetSenhaCertificado(const QString& senha);

  TAmbienteDFe Ambiente() const { return ambiente_; }
  void SetAmbiente(TAmbienteDFe a) { ambiente_ = a; }
  // The configured folders, or, when the configuration sets none, the installation's own under
  // the user's data folder: always the folder the files are actually written to.
  QString DiretorioXmlDestinatario() const;
  QString DiretorioTemplates() const { return dirTemplates_; }
  QString DiretorioEnvio() const;
  QString ArquivoConfiguracao() const { return arquivo_; }

  // The certificate's expiry; raises when it cannot be opened.
  TDateTime VencimentoCertificado();
  TDateTime GetVencimentoCertificado() { return VencimentoCertificado(); }

  // Mail settings of the next message (server, port, sender, login, recipients, texts).
  TEmailSettings EmailSettings;

protected:
  friend struct Servico;
  const CertificadoA1& Certificado();  // opened on first use
  // The address of a service from the [Servidores] section (see CONFIG.md).
  QString Endereco(const QString& autorizador, const QString& servico) const;
  // Posts a SOAP 1.2 message to the service and returns the reply element's XML. The message
  // is first checked against its published schema (unless the caller just did); every refusal
  // before it leaves is an ENadaEnviado.
  QString Chamar(const QString& autorizador, const QString& servico, const QString& metodo, const QByteArray& dados,
                 bool validado = false);
  // Posts `conteudo` inside <elementoDados xmlns=wsdlBase+servico> to the service and returns
  // the reply element's XML; the certificate and the address are checked first (ENadaEnviado).
  QString Postar(const QString& autorizador, const QString& servico, const QString& wsdlBase, const QString& metodo,
                 const QString& elementoDados, const QByteArray& conteudo);
  [[noreturn]] static void NaoInstalada();
  // One message of EmailSettings with the files, verified with the configured chain.
  void EnviarEmailAnexos(const QStringList& anexos);
  // The configuration's ModoOperacao, for the component that has that mode.
  virtual void ModoLido(const QString&) {}
  QString CodigoUF() const;  // the state's IBGE code

  QString dirDestinatario_, dirTemplates_, dirEnvio_, arquivo_, cadeia_, cadeiaEmail_, dirTomador_;
  TAmbienteDFe ambiente_ = TAmbienteDFe::akHomologacao;
  int tempoConexao_ = 10000, tempoResposta_ = 60000;
  QString modoConfigurado_;

private:
  struct Interno;
  std::unique_ptr<Interno> d_;
};

class TComponenteNFe : public TComponenteDFe {
public:
  TConfiguracaoImpressao DanfeSettings;
  TModoOperacaoNFe ModoOperacao = TModoOperacaoNFe::moNormal;

  // Every document of the TX2 text in one enviNFe lot (checked against the layout).
  // `tipo` and `versao` are the caller's names of the input kind and layout package; only
  // TX2 and the 4.00 layout exist.
  QString ConverterLoteParaXml(const QString& tx2, const QString& tipo = QStringLiteral("lkTXTDataSet"),
                               const QString& versao = QStringLiteral("pl_010b"), bool = false);
  // Signs every infNFe of the lot (or of one NFe).
  QString AssinarNota(const QString& xml);
  // Sends the signed lot; the signed documents wait in DiretorioEnvio until a reply brings
  // their protocol. The reply XML (retEnviNFe) comes back.
  QString EnviarNF(const QString& lote, const QString& xmlAssinado, bool = false);
  QString EnviarNFSincrono(const QString& lote, const QString& xmlAssinado, bool = false);
  QString ConsultarRecibo(const QString& recibo);
  QString ConsultarNF(const QString& chave);
  QString CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& sequencia,
                            const QString& fuso, const QString& dataHora, const QString& justificativa);
  QString InutilizarNF(const QString& ano, const QString& cnpj, const QString& modelo, const QString& serie,
                       const QString& numeroInicial, const QString& numeroFinal, const QString& justificativa);
  QString StatusDoServico();
  // The EPEC event of the lot's documents; sent to the national environment.
  QString MontarEPEC(const QString& lote, const QString& xmlLote, const QString& dataHora, const QString& fuso);
  QString AssinarEPEC(const QString& xmlEpec);
  QString EnviarEPEC(const QString& lote, const QString& xmlEpecAssinado);
  // DANFE of the nfeProc (or a signed NFe) as a PDF / on a printer, drawn from the XML with the
  // template `modelo` (Danfe.h's ModeloDanfe: empty or the templates folder's absent
  // "Danfe/retrato.rtm" is the built-in layout).
  void ExportarDanfe(const QString& lote, const QString& xml, const QString& modelo, int tipo, const QString& caminhoPdf,
                     bool = false);
  void ImprimirDanfe(const QString& lote, const QString& xml, const QString& modelo, const QString& impressora);
  // The correction letter (event 110110) of an authorised NF-e: built, signed and sent with
  // the state's authority code; the reply XML comes back in `retorno` and is returned. An
  // authorised one is kept as procEventoNFe in DiretorioXmlDestinatario as key + "-cce.xml".
  QString EnviarCCe(const QString& chave, const QString& correcao, QString& retorno, const QString& fuso, int sequencia,
                    const QString& lote, const QString& orgao, const QString& dataHora);
  // The letter's PDF from its procEventoNFe; ImprimirCCe with 0 writes it to the temporary
  // folder as the key + ".pdf", any other value prints it on the default printer.
  void ExportarCCe(const QString& xml, const QString& caminhoPdf);
  void ImprimirCCe(const QString& xml, int destino);
  // E-mails the DANFE and the XML (and the other files) with EmailSettings.
  bool EnviarNotaDestinatarioAnexos(const QString& caminhoPdf, const QString& caminhoXml, const QStringList& outros = {});

protected:
  void ModoLido(const QString& modo) override;

private:
  QString EnviarLote(const QString& lote, const QString& xmlAssinado, bool sincrono);
  // Keys converted from a text with "ignorarmodo=true": their lot goes to the state's own
  // service whatever ModoOperacao.
  std::set<QString> modoIgnorado_;
  // The authoriser each lot's receipt came from: its result is asked of that one alone.
  std::map<QString, QString> autorizadorDoRecibo_;
  QString Autorizador() const;
  // Writes nfeProc for every authorised protocol of the reply whose document waits here.
  void GuardarProtocolos(const QString& resposta);
};

class TComponenteNFCe : public TComponenteDFe {
public:
  TConfiguracaoImpressao DanfceSettings;
  QString ConsultarNF(const QString& chave);
  QString StatusDoServico();
  // The cancellation event of an NFC-e at the state's NFC-e service; the registered one is kept
  // as procEventoNFe in DiretorioXmlDestinatario as key + "-caneve.xml".
  QString CancelarNF(const QString& chave, const QString& protocolo, const QString& sequencia, const QString& fuso,
                     const QString& dataHora, const QString& justificativa);
  // DANFCE of the nfeProc (its QR code from infNFeSupl) on a printer (empty: the default) / as a PDF.
  void ImprimirDanfce(const QString& lote, const QString& xml, const QString& modelo, const QString& impressora);
  void ExportarDanfce(const QString& lote, const QString& xml, const QString& modelo, int tipo, const QString& caminhoPdf);
};

class TComponenteCTe : public TComponenteDFe {
public:
  TConfiguracaoImpressao DacteSettings;
  // The emission type of what is converted (tpEmis) and the authoriser reached: SVC-RS and
  // SVC-SP their own services, every other mode the state's.
  TModoOperacaoCTe ModoOperacao = TModoOperacaoCTe::moNormal;
  // cteProc of each authorised CT-e: <key>-cte.xml (configured, else the NF-e's folder).
  QString DiretorioXmlTomadorServico() const;
  // The layout's emission type of ModoOperacao (moEPEC "4", moNFF "3", ...), the access key's
  // 35th digit of what GerarXMLporTX2 converts.
  QString TipoEmissao() const;
  // The CT-e 4.00 of the TX2 text with its QR code, checked against the layout; its tpEmis
  // and key are those of TipoEmissao.
  QString GerarXMLporTX2(const QString& tx2);
  // Every message sent (the CT-e with its modal, the events with their detail, consultation,
  // status) passes the authority's CT-e 4.00 schemas first; a refusal is an ENadaEnviado.
  // Signs infCte; infCTeSupl stays before the signature.
  QString AssinarCT(const QString& xml);
  // Sends the signed CT-e (gzip + Base64) to CTeRecepcaoSincV4; the reply (retCTe) comes
  // back and an authorised one (100, 150) leaves cteProc in DiretorioXmlTomadorServico.
  // In moEPEC the CT-e waits in DiretorioEnvio and its EPEC event (110113) goes to the state's
  // contingency authoriser's CTeRecepcaoEventoV4 instead; the reply is a retCTe made of the
  // event's answer: 124 "EPEC recebido" with the event's protocol, or the refusal's code.
  QString EnviarCTSincrono(const QString& xmlAssinado);
  QString ConsultarCT(const QString& chave);
  // The cancellation event (110111); `dataHora` carries its time-zone offset. A registered one
  // is kept as procEventoCTe in DiretorioXmlTomadorServico as key + "-caneve.xml".
  QString CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& sequencia,
                           const QString& dataHora, const QString& justificativa);
  // The authority turned CT-e voiding off (technical note 2023.001): always refused.
  QString InutilizarCT(const QString& ano, const QString& cnpj, const QString& serie, const QString& numeroInicial,
                       const QString& numeroFinal, const QString& justificativa);
  QString StatusDoServico();
  // DACTE of the cteProc on a printer (empty: the default) / as a PDF.
  void ImprimirDACTE(const QString& xml, const QString& modelo, const QString& impressora);
  void ExportarDACTEParaPDF(const QString& xml, const QString& modelo, const QString& caminhoPdf, int tipo = 1);
  // E-mails the XML and the DACTE (and the other files) with EmailSettings.
  bool EnviarConhecimentoTomadorAnexos(const QString& caminhoXml, const QString& caminhoPdf, const QStringList& outros = {});

protected:
  void ModoLido(const QString& modo) override;

private:
  QString EnviarEPEC(const QByteArray& cteAssinado, const QString& chave);
  QString Autorizador() const;
  QString Ambiente12() const;
  // `validado`: the caller checked the message against its schema (the compressed CT-e).
  QString ChamarCTe(const QString& servico, const QString& metodo, const QByteArray& conteudo, bool validado = false);
};

class TComponenteMDFe : public TComponenteDFe {
public:
  TConfiguracaoImpressao DAMDFESettings;
  // The emission type of what is converted: moContingencia gives tpEmis 2.
  TModoOperacaoMDFe ModoOperacao = TModoOperacaoMDFe::moNormal;
  // The MDF-e 3.00 of the TX2 text with its QR code, checked against the layout.
  QString ConverterTx2ParaXml(const QString& tx2);
  // Every message sent (the MDF-e with its road modal, the events with their detail,
  // consultation, status) passes the authority's MDF-e 3.00 schemas first (ENadaEnviado).
  // Signs infMDFe; infMDFeSupl stays before the signature.
  QString AssinarMDFe(const QString& xml);
  // Sends the signed MDF-e (gzip + Base64) to MDFeRecepcaoSinc; the reply (retMDFe) comes back
  // and an authorised one leaves mdfeProc in DiretorioXmlDestinatario as key + "-mdfe.xml".
  QString EnviarMDFeSincrono(const QString& xmlAssinado);
  QString ConsultarMDFe(const QString& chave);
  // The cancellation (110111) and closure (110112) events; `dataHora` without an offset takes
  // `fuso`. The answer (retEventoMDFe) comes back.
  QString CancelarMDFe(const QString& chave, const QString& protocolo, const QString& justificativa, const QString& dataHora,
                       const QString& sequencia, const QString& fuso);
  QString EncerrarMDFe(const QString& chave, const QString& protocolo, const QString& dataHora, const QString& sequencia,
                       const QString& dataEncerramento, const QString& codigoUF, const QString& codigoMunicipio,
                       const QString& fuso, const QString& encerradoPorTerceiro);
  QString StatusDoServicoMDFe();
  // E-mails the XML and the DAMDFE with EmailSettings to `destinatario` (the settings' when empty).
  bool EnviaEmailXMLMDFe(const QString& caminhoXml, const QString& caminhoPdf, const QString& destinatario);
  // DAMDFE of the mdfeProc on a printer (empty: the default) / as a PDF.
  void ImprimirMDFe(const QString& xml, const QString& modelo, const QString& impressora);
  void ExportarMDFe(const QString& xml, const QString& modelo, const QString& caminhoPdf, int tipo = 1);

protected:
  void ModoLido(const QString& modo) override;

private:
  QString Ambiente12() const;
  QString ChamarMDFe(const QString& servico, const QString& metodo, const QByteArray& conteudo, bool validado = false);
  QString Evento(const QString& chave, const QString& tpEvento, const QString& sequencia, const QString& dataHora,
                 const QString& fuso, const QString& detalhe);
};

// The IBGE code of a state ("SP" -> "35"); empty when unknown.
QString CodigoUFDe(const QString& uf);

}  // namespace vendor
