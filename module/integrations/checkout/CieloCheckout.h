#pragma once
// The client of the card acquirer's checkout service: the order's payment link, the payment
// look-ups by link and by the checkout's order number, capture and cancellation. Each
// operation answers "OK" or the failure's text and records the outcome on the order and in
// its card-transaction history; none raises.
#include <QString>
#include <QStringList>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Controls.h"

namespace integracoes {
class TConexaoIntegracao;
}

// The order as the checkout sees it: amounts in cents and the weight in thousandths of a
// kilogram, as digit texts.
struct TPedidoCheckout {
  bool achou = false;
  QString NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_LINK, ORDER_NUMBER_LINK, SITUACAO, CARTAO_SITUACAO;
  QString ID_INTEGRACAO_API;
  int TIPO_INTEGRACAO_API = 0;
  double PREC_ACRESC_PRE_AUTORIZADO = 0;
  QString VALOR_ENVIADO, VALOR_TOTAL_NOTA, VALOR_TOTAL, PESO;
  int PARCELAS = 0;
  QString DESCRICAO_PRODUTOS, DESCRICAO_SOMENTE_PRODUTO;
};

// One item of the order as the description and the weight read it.
struct TItemCheckout {
  QString descricao;
  bool expedido = false, unidades = false;  // shipped; measured in units ("U")
  QString unidadePeso, embalagem;
  double quantidade = 0, quantidadePeso = 0, quantidadeExpedida = 0, pesoMedio = 0, valorUnitario = 0;
  double Valor() const;           // the item's value, rounded to cents
  double Peso() const;            // its part of the order's weight
  double PesoDescricao() const;   // the weight its description piece shows
};

class TCieloCheckout : public TComponent {
public:
  explicit TCieloCheckout(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TCieloCheckout"); }

  QString CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
  QString AtualizarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
  QString ConsultarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
  QString ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
  QString ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno);
  QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno);
  QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno);
  QString CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno);

  // The first member named `value` (ignoring case) whose value is no object or array, depth
  // first through objects and the first element of each array; empty when none.
  static QString getCamposJsonString(const QString& json, const QString& value);
  // The payment status number of the service's text (both languages, any case); 0 otherwise.
  static int StatusPagamento(const QString& texto);
  // The order query on a connection.
  static TPedidoCheckout AbrePedido(const QString& alias, const QString& AIdPedido);
  // The description pieces of the items (each ending in "|"), cut to 512.
  static QString DescricaoProdutos(const QList<TItemCheckout>& itens, bool somenteProduto);
  // Whole cents of an amount (1234.50 gives "123450").
  static QString Centavos(double valor);

  enum TOperacao { opCriar, opAtualizar, opConsultarLink, opExcluir, opPagamentoLink, opOrderNumber, opCapturar, opCancelar };

private:
  QString Executa(TOperacao op, const QString& AIdPedido, QString& AJsonRetorno);
};

// Installs the checkout into the document-server manager's romaneio page.
void RegistrarCheckoutCieloProducao();
