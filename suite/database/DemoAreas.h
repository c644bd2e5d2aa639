#pragma once
// The demo installation area by area, for code that adds its own demo rows after the
// base ones (fillDemo runs these in this order).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/DemoData.h"

namespace suite::database::demo {

// Deterministic generator (splitmix64): the same seed gives the same sequence everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  int between(int low, int high);  // inclusive
  std::string digits(int count);
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) { return items[static_cast<std::size_t>(between(0, int(N) - 1))]; }
 private:
  std::uint64_t state_;
};

// What the areas share: the connection, the options, the generator and the keys of the
// rows already made, so that later areas can point at them.
struct Context {
  sqlengine::Connection& db;
  DemoOptions options;
  Random random;
  double today;  // the demo's "today" (TDateTime)
  std::vector<int> companies;
  std::vector<int> suppliers;   // CODIGO_FORNECEDOR
  std::vector<int> clients;     // CODIGO_CLIENTE
  std::vector<int> cities;      // ID_CIDADE
  std::vector<std::string> users;  // USERNAME of the staff
  std::vector<int> ranchers;       // suppliers that sell cattle as persons
  std::vector<int> rancherEntities;  // their ID_ENTIDADE, same order
  std::vector<int> farms;          // ID_PROPRIEDADE_RURAL, one per rancher, same order
  int nextEntity = 1;
  std::vector<std::string> taxIds;  // every CNPJ/CPF handed out, to keep them unique

  Context(sqlengine::Connection& c, const DemoOptions& o);
  // insert into table (columns...) values (binds...)
  void insert(const std::string& table,
              std::initializer_list<std::pair<const char*, sqlengine::Value>> columns);
  std::string newCnpj();  // unique, branch 0001, 14 digits
  std::string newCpf();   // unique, 11 digits
};

// TDateTime of a calendar day.
double dateOf(int year, int month, int day);
// The access key of a company's own NF-e (model 55, normal emission) from the document's
// data: the state of the company's town, the year and month of its emission, the CNPJ, series,
// number and code, and the check digit.
// The key of a company's document (model 55 and emission type 1 unless told) emitted on `emitted`.
std::string accessKey(Context& c, int company, double emitted, int series, int64_t number, int64_t code,
                      const char* model = "55", int emissionType = 1);
// A resource of the integration console's API `api` (its path updated when it exists).
void consoleResource(Context& c, const char* api, const char* nome, const char* caminho);

void configuration(Context& c);  // TAVRO.CONFIG_TAVRO, TAVRO.PARAMETERS
void states(Context& c);         // TAVRO_MAT.ESTADO: the 27 UFs
void cities(Context& c);         // TAVRO_FIN.CIDADE
void companies(Context& c);      // TAVRO_FIS.EMPRESA with logos, their entities
void suppliers(Context& c);      // TAVRO_VEN.ENTIDADE + TAVRO_MAT.FORNECEDOR
void clients(Context& c);        // TAVRO_VEN.ENTIDADE + TAVRO_FIN.CLIENTE
void staff(Context& c);          // TAVRO_RH.FUNCIONARIO, rights of screens and companies
void bankSlips(Context& c);      // TAVRO_FIN.HOMOLOGACAO_BOLETO, due-date releases
void integrations(Context& c);   // TAVRO_MAT.INTEGRACAO_API / _RECURSO
void fiscalRegisters(Context& c);   // CSTs of ICMS, IPI, PIS/COFINS and the CFOPs
void invoiceRegisters(Context& c);  // currencies, document models, categories, carriers, farms
void incomingInvoices(Context& c);  // TAVRO_MAT.NOTA_ENTRADA in every state, items, NF-e rows
void notifications(Context& c);     // notification processes, predefined texts, customers' addresses
void documentServer(Context& c);    // document-server settings, NF-e in every state, romaneio, order, DFe
void documentServerFollowUps(Context& c);  // the romaneio's carrier e-mail and monitoring, an expedition layout
void invoiceEvents(Context& c);  // the events server of the document-server company
void otherInvoices(Context& c);  // a customer return, origins F and E, an energy bill, an electronic CT-e
void invoiceTabs(Context& c);  // other taxes, accounts, split tables, freight links, a return's lines
void edocComponents(Context& c);    // the components company's certificate and the carrier's
void edocNativo(Context& c);        // the components company's shipping list
void nfeTx2(Context& c);  // technical-note dates of the NF-e builders
void nfeTx2Documentos(Context& c);  // NF-e of the document-server company reaching every TX2 group (after all areas)
void cteTx2(Context& c);  // CT-e of the document-server company reaching every TX2 group (after freightDocuments)
void cteSend(Context& c);  // the CT-e pages' issuer, categories, CT-e in every state and the trips (after cteTx2)
void freightDocuments(Context& c);  // CT-e of each ICMS group with vehicles, manifests with CIOT, parties, insurance
void mdfeDocumentServer(Context& c);  // manifests 601 on of the MDF-e page: every TX2 group, loads, every state
void documentServerRoad(Context& c);  // an incoming invoice whose own import NF-e waits in typing (after nfeTx2Documentos)
void componentsRoad(Context& c);  // the components company's invoice whose own cattle NF-e waits in typing (after nfeTx2Documentos)
void plugBoletoRegistration(Context& c);  // an authorised NF-e whose titles go to the slip-registration service
void pointOfSale(Context& c);  // the document-server company's terminals, NFC-e model, categories and a coupon
void slipIssuing(Context& c);  // banks, agencies, accounts and receivable titles of the slip run
void slipIssuingRoads(Context& c);  // slip e-mail, the component's accounts, a too-large title, no beneficiary code
void payables(Context& c);  // species, payable titles in every state, approvals, rates, contracts
void payablesInstallments(Context& c);  // titles to generate installments of, split and not
void payablesInvoiceTitles(Context& c);  // invoice titles: unified commitments, histories, orders, linked A/T
void itemFreeText(Context& c);  // free-text lines of an electronic purchase, by the kilo and by quantity
void itemLivestock(Context& c);  // kinds of cattle, and the cattle invoices' lines by kind with their taxes
void itemCustomerReturn(Context& c);  // return lines of a meat packer's and another company's returns
void itemReformReliefWithholding(Context& c);  // IBS/CBS codes, relief cases, DIFAL rates, withholding and processes
void payablesSurroundings(Context& c);  // occurrences, attachments, favoured kinds, contracts, enrolments
void payablesDetail(Context& c);  // a title settled every way, histories, blocked suppliers, special titles
void payablesReceipts(Context& c);  // a payee paid in parts, in two companies, with a rebate and a reversal
void payablesAdvances(Context& c);  // an advance that paid a title and is being reimbursed
void payablesModality(Context& c);  // paying banks with their layout, a title with modality rows
void payablesModalityBanks(Context& c);  // a row per listed, Itaú and Bradesco CNAB 240 page; PIX-key suppliers
void payablesBarCodeTypes(Context& c);  // bar-code types with their layouts, a title paid by a slip
void bankRegistry(Context& c);  // statement texts, financial products, a homologated and a correspondent account
void payablesTributes(Context& c);  // INSS payment codes, DARF and GPS titles, bills by collection code
// A bar code with its general digit, and its typed line with the field digits.
std::string demoCodigoBarras(const std::string& banco, const std::string& fator, const std::string& valor,
                             const std::string& livre);
std::string demoLinhaDigitavel(const std::string& codigoBarras);
void itemTaxes(Context& c);    // credits by CFOP, DIFAL parameters, fuels, the reform and items' IBS/CBS
void itemTaxation(Context& c);  // PIS/COFINS defaults and class rows, a court-order purchase with shares
void itemDetail(Context& c);   // NF-e items behind goods items, units, suppliers' codes, complements
void itemBatchesSplit(Context& c);  // credits of goods items, batch materials, assets, fleet, shares
void itemFuelsAndRemittances(Context& c);  // DIEF, CFOP observations, fuels, ICMS groups, remittance notes
// Romaneios of the loading report, stock, lots, boxes and the stub list's NF-e (runs last).
void romaneioCarregamento(Context& c);
// Document models: the commitment term, a contract, a report model; romaneios 9711 and 9712.
void documentModels(Context& c);
// A word-processor (.odt) file of the given office:text body and page header paragraphs.
std::string odtDocument(const std::string& textXml, const std::string& headerXml);
// A copy of a purchase with its goods items under another origin letter and number; its key.
int64_t copiaCompra(Context& c, int64_t nota, const char* origem, int numero);
// One payable title (number `numero`) for the whole of a closed purchase, with its due date.
void tituloUnicoDaCompra(Context& c, int64_t entrada, const std::string& numero);
// "insert into table (every column) select ..." with some columns replaced by expressions; the
// caller appends the where clause of the rows to copy.
std::string colunas(Context& c, const std::string& tabela, const std::vector<std::pair<std::string, std::string>>& troca);
void itemsIbsCbs(Context& c, int64_t nota);  // the IBS/CBS the database computes for the items (0: every invoice)
void interstateSimples(Context& c);  // an RS company's purchase from a Simples supplier in SP; free text and cattle with IBS/CBS

}  // namespace suite::database::demo
