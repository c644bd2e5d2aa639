#pragma once
// The steps both NF-e managers run around a send and a resolve of the documents selected under
// key 1 (and the shipping lists under key 14): the card sales' check and capture at the
// checkout, the credit service's pre-authorisation, billing and slips, the trip monitoring of
// the shipping lists and their meat traceability, the slips' homologation check. Each step
// writes its lines through `log` and puts a failing invoice back in processing through
// `emProcessamento`, as its manager does.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/ui/Graphics.h"

class TComponent;
class TDataSet;
class TQuery;

namespace edocpassos {

using TLog = std::function<void(const QString& texto, TColor cor)>;
using TEmProcessamento = std::function<void(double id_nota_fiscal)>;

// A query on the suite's connection with `sql`; the text of `campo` of the current row, empty
// when the query has no such column.
std::unique_ptr<TQuery> Consulta(const QString& sql);
QString Texto(const TDataSet& q, const char* campo);

// The financial side of the NF-e of key 7, newest outgoing invoice first: the shipping list's
// DISTRIBUIR, MARCHANT (its orders whose representative is the customer itself with a
// commission of composition 'R') and DUPLICATA 'S' when the charge kind of the order, else of
// the invoice, is a card one ('CA').
const QString& SqlDocumentosFinanceiros();

// The duplicate statements over the outgoing invoices of key 8: each receivable title; the
// slaughterhouse's method C (one per invoice); the marchant's, by representative; the invoices
// without titles. And the count of a shipping list's orders (:SEQUENCIAL_ROMANEIO) whose
// representative earns a commission of type 3.
const QString& SqlImpressaoDuplicata();
const QString& SqlImpressaoDuplicataMetodoC();
const QString& SqlDuplicataMarchant();
const QString& SqlDuplicataSemTitulo();
const QString& SqlVerificaMarchant();
// The duplicate statement of "Documentos", from the first of the rows of
// SqlDocumentosFinanceiros: the plain one unless the company's line of business is FRIG or SOAP;
// then the marchant's when MARCHANT > 0 or DISTRIBUIR is "C", else method C, or the one without
// titles when the shipping list has orders of a type-3 representative.
QString SqlDuplicataDoRamo(TDataSet& financeiros);

// The installation's own duplicate layouts "Documentos" accepts besides PADRAO: the names of the
// configuration's LAYOUTS_DUPLICATA_EDOC, separated by ";", upper-cased and trimmed.
QStringList LayoutsDuplicataAceitos();

// The slip-registration service's queries both managers open: the open slip titles with their
// slip data (the titles of key 10 or of the outgoing invoices of key 9, by the markers
// CRITERIO-00 and CRITERIO-01), the outgoing invoices of the shipping lists of key 13, the titles
// of one NF-e, the titles of key 12 to ask for, the bank's or account's slip observation.
const QString& SqlParametrosPlugBoleto();
const QString& SqlNotasPlugBoleto();
const QString& SqlNotaSaidaPlugBoleto();
const QString& SqlSolicitaPlugBoleto();
const QString& SqlObsBancos();

// Card sales: each order paid by card through the checkout is asked for its payment (the
// pre-authorisation's validity, status 2 or 7, and an amount that covers the invoice), then
// captured. A failing order: red line, its invoice back in P, the next order follows.
void ConsultarPagamentosCartao(const TLog& log, const TEmProcessamento& emProcessamento);
void CapturarTransacoesCartao(const TLog& log, const TEmProcessamento& emProcessamento);

// The credit service (TAVRO_VEN.PKG_SUPPLIER_PAY) over the invoices of its customers: the
// pre-authorisation raises the server's text and ends the step; the billing puts a failing
// invoice back in P; the slips only log their failures.
void ValidarPreAutorizacoesSupplierPay(const TLog& log);
void EnviarFaturamentoSupplierPay(const TLog& log, const TEmProcessamento& emProcessamento);
void SolicitarBoletosSupplierPay(const TLog& log);

// The SOAP trip monitoring of the shipping lists of the selection (key 1; a transshipped list
// under its master): those whose carrier monitors, without pending invoices, still in 'P'.
void EnviarViagensMonitoramento(int codigo_empresa, bool manterXml, const TLog& log);
// Cancels at the SOAP service the sent trips ('A' or 'M') of the selection's shipping lists that
// hold no pending and no approved invoice.
void CancelarViagensMonitoramento(int codigo_empresa, const TLog& log);
// The trip-monitoring form for the shipping lists of key 14 of companies on layout "T" or "A":
// "Iniciando Integração", then each list without pending invoices in 'P' (or "0"). With
// `pelaEmpresa` the company's sales parameter decides the list's use, else its carrier's flag.
void EnviarIntegracaoMonitoramento(TComponent* dono, int codigo_empresa, bool pelaEmpresa, const TLog& log);
// The company's sales parameters have the trip-monitoring integration of layout "T" (and "A"
// when asked).
bool IntegracaoMonitoramentoConfigurada(int codigo_empresa, bool tambemA);
// The traceability of the shipping lists of the selection's approved invoices whose customer
// has it; a failure is swallowed. `codigo_empresa` 0: the company of each row.
void EnviarRomaneiosSafeTrace(int codigo_empresa, const TLog& log);

// The receivable titles of the NF-e of key 7 grouped by charge kind, account and credit-service
// authorisation: true when every group passes (an authorised one, or its account homologated for
// the kind). No title at all gives `semTitulos`.
bool VerificarHomologacaoBoletos(bool semTitulos);

// Whether the shipping list's slips go through the registration service.
bool RegistroDeBoletos(const QString& tipoRemessa);

// The title's nosso número drawn by the database in a transaction of its own (when none is
// open); a failure is rolled back and not raised.
void GerarNossoNumeroTitulo(double sequencial_titulo_receber);

}  // namespace edocpassos
