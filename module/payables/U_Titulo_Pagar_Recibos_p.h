#pragma once
// What the payment-date dialog and its receipt layouts share: the statements of the
// receipts' queries and the designs of the six reports with their band events.
#include <QByteArray>
#include <QString>

#include <functional>

class TQuery;
class TppReport;
class Variant;

namespace recibos {

// The statements, all over the titles of IN-list key 0.
QString SqlEmpresa();
QString SqlFirma();
QString SqlRecibo();           // one row per payee, company and settled state
QString SqlPagamento();        // what :CODIGO_FORNECEDOR was paid
QString SqlFormaPagamento();   // those payments, one text line each
QString SqlHistoricoPagamento();  // the payments of :CODIGO_FORNECEDOR on :DATA that pay
QString SqlReciboLayoutA();    // one row per title

// The queries and state the band events read; it outlives the reports.
struct Fontes {
  TQuery* empresa = nullptr;
  TQuery* firma = nullptr;
  TQuery* recibo = nullptr;
  TQuery* pagamento = nullptr;
  TQuery* forma = nullptr;
  TQuery* historico = nullptr;
  std::function<Variant()> data;          // the dialog's date, Null when none
  std::function<QString()> lista;         // v_lista_valor_liquidado
  QByteArray logo;                        // the company logo, read once for the form
  bool logoLido = false;
};

enum class Layout { B, C, D, E, F };

void DesenhaReciboFornecedor(TppReport& r, const QString& nome, Layout layout, Fontes& f);
void DesenhaReciboTitulo(TppReport& r);

}  // namespace recibos
