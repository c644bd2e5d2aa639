/*
 * Connects the insurer's registration contract to the SOAP client. The contract is registered when
 * the program starts; GetATMWebSvrPortType then settles the address, prepares an HTTP object and
 * returns a Proxy bound to it. Of the proxy's operations only averbaCTe20 makes a call, and the
 * others raise. The address comes from the caller or, failing that, from the integration table.
 */
#include "module/edoc_control/U_AverbacaoSeguroATM.h"

#include <QUrl>

#include "platform/data/DBTables.h"
#include "platform/net/Soap.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace {

using net::soap::ArgumentoRpc;

// A static inside a function is built at its first use, so the contract is ready when the
// registration below asks for it during start-up.
const net::soap::Interface& Contrato() {
  static const net::soap::Interface i{
      "ATMWebSvrPortType", "urn:ATMWebSvr", "ISO-8859-1", "urn:ATMWebSvr#%operationName%", false,
      {"averbaCTe", "averbaCTe20", "averbaNFe", "averbaNFe20", "averbaATM", "listaErros", "AddBackMail"}};
  return i;
}

// Registered once, as the unit starts.
const bool kRegistradoAverbacaoSeguroATM = [] {
  net::soap::Registro::Global().RegistrarInterface(Contrato());
  return true;
}();

class Proxy final : public ATMWebSvrPortType {
public:
  // `rio` must not be null and has to outlive the proxy when it belongs to the caller; `proprio`
  // is then empty. Otherwise both refer to the same object, and the proxy deletes it.
  Proxy(std::unique_ptr<THTTPRIO> proprio, THTTPRIO* rio) : proprio_(std::move(proprio)), rio_(rio) {}

  QString averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlCTe) override {
    return net::soap::ChamarRpc(*rio_, Contrato(), "averbaCTe20",
                                {{"usuario", usuario}, {"senha", senha}, {"codatm", codatm}, {"xmlCTe", xmlCTe}});
  }
  // What this system never calls does not go on the wire.
  QString averbaCTe(const QString&, const QString&, const QString&, const QString&) override { return NaoUsada("averbaCTe"); }
  QString averbaNFe(const QString&, const QString&, const QString&, const QString&) override { return NaoUsada("averbaNFe"); }
  QString averbaNFe20(const QString&, const QString&, const QString&, const QString&) override {
    return NaoUsada("averbaNFe20");
  }
  QString averbaATM() override { return NaoUsada("averbaATM"); }
  QString listaErros(const QString&, const QString&, const QString&) override { return NaoUsada("listaErros"); }
  QString AddBackMail(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                      const QString&, const QString&, const QString&, const QString&) override {
    return NaoUsada("AddBackMail");
  }

private:
  // It always throws, but is declared to return a QString so that each unused operation can be a
  // single return statement.
  [[noreturn]] static QString NaoUsada(const char* operacao) {
    throw Exception(QStringLiteral("A operação %1 do serviço de averbação não é usada por este sistema.")
                        .arg(QString::fromLatin1(operacao)));
  }
  std::unique_ptr<THTTPRIO> proprio_;
  THTTPRIO* rio_;
};

}  // namespace

QString EnderecoAverbacao() {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  // The name is compared without regard to case. If several rows share it, the lowest
  // ID_INTEGRACAO_API is used, even when its URL is blank.
  q.SQL().SetText(QStringLiteral("SELECT A.URL FROM TAVRO_MAT.INTEGRACAO_API A\n"
                                 " WHERE UPPER(A.NOME) = UPPER(:NOME)\n"
                                 " ORDER BY A.ID_INTEGRACAO_API"));
  q.ParamByName(QStringLiteral("NOME")).SetValue(Variant(kIntegracaoAverbacao));
  q.Open();
  const QString url = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("URL"))->AsString().trimmed();
  if (url.isEmpty()) return {};
  QUrl u(url);
  // Only an absent path or a bare "/" is replaced; a URL that already names a path such as
  // "/servico.soap" keeps it.
  if (u.path().isEmpty() || u.path() == QLatin1String("/")) u.setPath(QStringLiteral("/index.soap"));
  return u.toString();
}

std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool UseWSDL, const QString& Addr, THTTPRIO* HTTPRIO) {
  (void)kRegistradoAverbacaoSeguroATM;
  QString endereco = Addr.trimmed();
  if (endereco.isEmpty()) endereco = EnderecoAverbacao();
  if (endereco.isEmpty())
    throw Exception(QStringLiteral("Endereço do serviço de averbação não configurado: cadastre a integração \"") +
                    kIntegracaoAverbacao + QStringLiteral("\" com a sua URL."));
  std::unique_ptr<THTTPRIO> proprio;
  THTTPRIO* rio = HTTPRIO;
  // Without an object from the caller, one is created here. Moving `proprio` into the proxy at the
  // end does not move the object itself, so `rio` stays valid.
  if (!rio) {
    proprio = std::make_unique<THTTPRIO>();
    rio = proprio.get();
  }
  if (UseWSDL) {
    // The suffix follows the path already settled, for example
    // "/index.soap?wsdl/averbaCTeRequest". The service and port names are set only in this mode.
    rio->SetWSDLLocation((endereco + QStringLiteral("?wsdl/averbaCTeRequest")).toStdString());
    rio->SetServico("ATMWebSvr", "ATMWebSvrPort");
  }
  rio->SetURL(endereco.toStdString());
  return std::make_unique<Proxy>(std::move(proprio), rio);
}
