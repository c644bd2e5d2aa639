#include "suite/database/DemoData.h"

#include <array>
#include <stdexcept>

#include "platform/sqlengine/Engine.h"
#include "suite/database/DemoAreas.h"

namespace suite::database::demo {
// Voided NF-e ranges of the "M" and the components company, the "M" company's own CT-e carrier.
void edocVoidingEpec(Context& c);
}  // namespace suite::database::demo

namespace suite::database {

namespace {
std::string onlyDigits(std::string_view s) {
  std::string d;
  for (char ch : s)
    if (ch >= '0' && ch <= '9') d += ch;
  return d;
}

// Modulo-11 check digit over the digits with the given weights.
char mod11(std::string_view digits, const int* weights) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[i] - '0') * weights[i];
  const int r = sum % 11;
  return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

bool allSame(const std::string& d) { return d.find_first_not_of(d[0]) == std::string::npos; }

// PNG pieces: CRC-32 of chunks and Adler-32 of the zlib stream.
std::uint32_t crc32Desde(const std::string& data, std::size_t from) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < data.size(); ++i) c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png += type;
  png += data;
  put32(png, crc32Desde(png, start));
}

// A zlib stream of stored (uncompressed) blocks: no compression library needed.
std::string zlibStored(const std::string& raw) {
  std::string z = "\x78\x01";
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);
  return z;
}
}  // namespace

std::string cnpjWithCheckDigits(std::string_view first12) {
  static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  std::string d(first12);
  if (d.size() != 12 || onlyDigits(d) != d) throw std::invalid_argument("CNPJ base must be 12 digits");
  d += mod11(d, w1);
  d += mod11(d, w2);
  return d;
}

std::string cpfWithCheckDigits(std::string_view first9) {
  static const int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  std::string d(first9);
  if (d.size() != 9 || onlyDigits(d) != d) throw std::invalid_argument("CPF base must be 9 digits");
  d += mod11(d, w1);
  d += mod11(d, w2);
  return d;
}

bool validCnpj(std::string_view cnpj) {
  const std::string d = onlyDigits(cnpj);
  return d.size() == 14 && !allSame(d) && cnpjWithCheckDigits(d.substr(0, 12)) == d;
}

bool validCpf(std::string_view cpf) {
  const std::string d = onlyDigits(cpf);
  return d.size() == 11 && !allSame(d) && cpfWithCheckDigits(d.substr(0, 9)) == d;
}

std::string formatCnpj(std::string_view digits) {
  const std::string d(digits);
  if (d.size() != 14) return d;
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
}

std::string formatCpf(std::string_view digits) {
  const std::string d(digits);
  if (d.size() != 11) return d;
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

std::string demoLogoPng(int width, int height, std::uint32_t background, std::uint32_t foreground) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("logo size");
  auto rgb = [](std::string& row, std::uint32_t c) {
    row += static_cast<char>((c >> 16) & 0xFF);
    row += static_cast<char>((c >> 8) & 0xFF);
    row += static_cast<char>(c & 0xFF);
  };
  // A framed badge: border, a circle on the left and three bars beside it.
  const int r = height / 3, cx = height / 2, cy = height / 2;
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < width; ++x) {
      const bool border = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      const bool circle = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
      const int bar = (y - height / 4) * 6 / std::max(1, height / 2);
      const bool bars = x > height && x < width - height / 4 && y >= height / 4 && y < 3 * height / 4 && bar % 2 == 0;
      rgb(raw, border || circle || bars ? foreground : background);
    }
  }
  std::string header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlibStored(raw));
  chunk(png, "IEND", {});
  return png;
}

namespace demo {
void stockReclassification(Context& c);  // DemoReclassificacao.cpp
void cardCheckout(Context& c);           // DemoCheckoutCartao.cpp
void tripMonitoring(Context& c);  // DemoMonitoramento.cpp
void tripMonitoringSoap(Context& c);     // DemoViagemSoap.cpp
void sanitaryCertificates(Context& c);  // DemoCertificados.cpp
void edocCancellation(Context& c);  // DemoCancelamento.cpp
void edocCancellationReader(Context& c);  // DemoCancelamento.cpp
void edocCancellationReaderMore(Context& c);  // DemoCancelamento.cpp
void edocDocumentsDuplicates(Context& c);  // DemoDuplicatasRomaneio.cpp
void slipIssuingNfe(Context& c);  // DemoEmissaoBoletosNfe.cpp
void slipHomologationNfe(Context& c);  // DemoEmissaoBoletosNfe.cpp
void correctionLetters(Context& c);  // DemoCartaCorrecao.cpp
void smpRiskManagement(Context& c);  // DemoSmp.cpp
void tripMonitoringCancellation(Context& c);  // DemoMonitoramentoCancela.cpp
void traceability(Context& c);           // DemoSafeTrace.cpp
void tripMonitoringRoads(Context& c);    // DemoMonitoramentoViagem.cpp
void ravexMasterData(Context& c);        // DemoRavexCadastros.cpp
void edocExportAndPaper(Context& c);     // DemoEdocExportacao.cpp
void edocPrinting(Context& c);           // DemoImpressao.cpp
void slipHomologation(Context& c);       // DemoHomologacaoBoletos.cpp
void routerReturn(Context& c);           // DemoRoteirizacao.cpp
void mdfeEvents(Context& c);             // DemoMdfeEventos.cpp
void deliveryPapers(Context& c);         // DemoComprovantes.cpp
void nfseDocumentServer(Context& c);     // DemoNfseServidor.cpp
void couponDocumentServer(Context& c);   // DemoCupomNFCe.cpp
void cteInsurance(Context& c);           // DemoAverbacao.cpp
void edocNativePrinting(Context& c);     // DemoImpressaoNativo.cpp
void nativeCancellation(Context& c);     // DemoCancelamentoNativo.cpp
void freightLetters(Context& c);         // DemoCartaFrete.cpp
void carrierDocuments(Context& c);       // DemoDocumentosTransportadora.cpp
void deliveryReceipts(Context& c);       // DemoComprovanteEntrega.cpp
void couponSat(Context& c);              // DemoCupomSAT.cpp
void shippedBoxTransfer(Context& c);     // DemoTransferenciaExpedicao.cpp
void fillTransferMaster(sqlengine::Connection& connection, const std::string& link);
void nativeShippingList(Context& c);     // DemoRomaneioNativo.cpp
void cteNativo(Context& c);              // DemoCteNativo.cpp
void freightLettersComponents(Context& c);  // DemoCartaFreteNativo.cpp
void cteTrips(Context& c);               // DemoViagensCte.cpp
void importedDocuments(Context& c);      // DemoImpressaoImportados.cpp
void mdfeNativo(Context& c);             // DemoMdfeNativo.cpp
void nfseComponents(Context& c);         // DemoNfseNativo.cpp
void nativeShippingListSteps(Context& c);  // DemoRomaneioPassos.cpp
void couponComponents(Context& c);       // DemoCupomComponentes.cpp
void nativeShippingFiles(Context& c);    // DemoExpedicaoNativo.cpp
void paperFormRomaneio(Context& c);      // DemoEdocExportacao.cpp
void deliveryReceiptRomaneio(Context& c);  // DemoComprovantes.cpp
void incomingNFeXml(Context& c);         // DemoEntradasNFeXml.cpp
void invoiceRelatedDocuments(Context& c);  // DemoEdocEnvio.cpp
}

void fillMasterDemo(sqlengine::Connection& connection, const std::string& link) { demo::fillTransferMaster(connection, link); }

void fillDemo(sqlengine::Connection& connection, const DemoOptions& options) {
  demo::Context c(connection, options);
  const bool own = !connection.inTransaction();
  if (own) connection.startTransaction();
  try {
    demo::configuration(c);
    demo::states(c);
    demo::cities(c);
    demo::companies(c);
    demo::suppliers(c);
    demo::clients(c);
    demo::staff(c);
    demo::bankSlips(c);
    demo::integrations(c);
    demo::fiscalRegisters(c);
    demo::invoiceRegisters(c);
    demo::incomingInvoices(c);
    demo::notifications(c);
    demo::documentServer(c);
    demo::documentServerFollowUps(c);
    demo::invoiceEvents(c);
    demo::otherInvoices(c);
    demo::invoiceTabs(c);
    demo::edocComponents(c);
    demo::edocNativo(c);
    demo::nfeTx2(c);
    demo::slipIssuing(c);
    demo::payables(c);
    demo::payablesDetail(c);
    demo::payablesReceipts(c);
    demo::payablesAdvances(c);
    demo::payablesInstallments(c);
    demo::payablesInvoiceTitles(c);
    demo::payablesSurroundings(c);
    demo::payablesModality(c);
    demo::payablesModalityBanks(c);
    demo::payablesBarCodeTypes(c);
    demo::bankRegistry(c);
    demo::payablesTributes(c);
    demo::itemTaxes(c);
    demo::itemTaxation(c);
    demo::itemDetail(c);
    demo::itemBatchesSplit(c);
    demo::itemFuelsAndRemittances(c);
    demo::itemReformReliefWithholding(c);
    demo::itemFreeText(c);
    demo::itemLivestock(c);
    demo::itemCustomerReturn(c);
    demo::nfeTx2Documentos(c);
    demo::stockReclassification(c);
    demo::romaneioCarregamento(c);
    demo::documentModels(c);
    demo::documentServerRoad(c);
    demo::componentsRoad(c);
    demo::plugBoletoRegistration(c);
    demo::pointOfSale(c);
    demo::tripMonitoring(c);
    demo::tripMonitoringRoads(c);
    demo::ravexMasterData(c);
    demo::tripMonitoringSoap(c);
    demo::traceability(c);
    demo::interstateSimples(c);
    demo::freightDocuments(c);
    demo::sanitaryCertificates(c);
    demo::edocCancellation(c);
    demo::cteTx2(c);
    demo::edocVoidingEpec(c);
    // Last: its tax ids come after those the golden files of the areas above hold.
    demo::edocCancellationReader(c);
    demo::edocExportAndPaper(c);
    demo::slipIssuingNfe(c);
    demo::cteSend(c);
    demo::correctionLetters(c);
    demo::mdfeDocumentServer(c);
    demo::edocPrinting(c);
    demo::smpRiskManagement(c);
    demo::tripMonitoringCancellation(c);
    demo::cardCheckout(c);
    demo::slipHomologation(c);
    demo::routerReturn(c);
    demo::mdfeEvents(c);
    demo::deliveryPapers(c);
    demo::nfseDocumentServer(c);
    demo::couponDocumentServer(c);
    demo::cteInsurance(c);
    demo::edocNativePrinting(c);
    demo::nativeCancellation(c);
    demo::deliveryReceipts(c);
    demo::couponSat(c);
    demo::shippedBoxTransfer(c);
    demo::nativeShippingList(c);
    demo::cteNativo(c);
    // Last: its supplier, CT-e and occurrences move no id or count the areas above read.
    demo::freightLetters(c);
    // After the letters: its fuel orders and driver go on their trip 6201 too.
    demo::cteTrips(c);
    // After the trips: their carriers' tax numbers and the trip's contract and declaration.
    demo::carrierDocuments(c);
    // After it: the copies of purchases it makes draw their ids last.
    demo::importedDocuments(c);
    // After the CT-e and the shipping lists whose documents its manifests carry.
    demo::mdfeNativo(c);
    demo::nfseComponents(c);
    // After the freight letters: a list of its own, no tax id drawn.
    demo::nativeShippingListSteps(c);
    // Last: the components company's coupons, ids and terminals of their own, no tax id drawn.
    demo::couponComponents(c);
    // After the document server's letters and trips: their carrier, fuels and stations.
    demo::freightLettersComponents(c);
    // After everything: the carriers' lists and the shipping-file customers, tax ids drawn last.
    demo::nativeShippingFiles(c);
    // After every area: the NF-e of invoice 1008 moves no NF-e id the areas above hold.
    demo::slipHomologationNfe(c);
    // After every area: company 5's paper-form romaneio, ids drawn last.
    demo::paperFormRomaneio(c);
    // Then the delivery receipt's romaneio, its customer and NF-e of their own.
    demo::deliveryReceiptRomaneio(c);
    // Last: the purchases with their supplier's nfeProc, ids of their own, drawn after all.
    demo::incomingNFeXml(c);
    demo::invoiceRelatedDocuments(c);
    // After every area too: the reader romaneio's third reader invoice and its invoice without
    // reader items move no key the areas above hold.
    demo::edocCancellationReaderMore(c);
    demo::edocDocumentsDuplicates(c);
    if (own) connection.commit();
  } catch (...) {
    if (own) connection.rollback();
    throw;
  }
}

}  // namespace suite::database
