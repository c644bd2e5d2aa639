#pragma once
// The card-payment checkout that the NF-e send of the document-server manager calls on the
// romaneio page. Its unit installs it here; until then the manager logs in red that the step
// is not installed.
#include <QString>

#include <functional>
#include <memory>

class ICheckoutCartao {
public:
  virtual ~ICheckoutCartao() = default;
  // Both answer "OK" or the error text; neither raises.
  virtual QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno) = 0;
  virtual QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno) = 0;
};
using TCriaCheckoutCartao = std::function<std::unique_ptr<ICheckoutCartao>()>;
void RegistrarCheckoutCartao(TCriaCheckoutCartao cria);
