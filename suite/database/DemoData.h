#pragma once
// The demo installation: a Brazilian meat packer with its companies, states and cities,
// suppliers and clients, staff, configuration and integrations. Deterministic: the same
// options give the same rows, byte for byte (fixed seed, dates from the options, no clock).
#include <cstdint>
#include <string>
#include <string_view>

namespace sqlengine {
class Connection;
}

namespace suite::database {

struct DemoOptions {
  int scale = 1;              // multiplies suppliers, clients and staff (benchmarks use more)
  std::uint64_t seed = 7301;  // the one source of the generated names and numbers
  // The day the newest invoices are booked on (days since 30/12/1899). 0 keeps the fixed
  // 15/01/2026 that tests rely on; the host passes the day the demo is created.
  double today = 0;
};

// Fills an empty database that has the schema. Runs in one transaction.
void fillDemo(sqlengine::Connection& connection, const DemoOptions& options = {});

// The demo rows of the master database reached through the database link `link` (mapped with
// attachLinkedDatabase): the orders only it holds, for the shipped-box transfer. Runs in one
// transaction; the link's database has the schema and no row.
void fillMasterDemo(sqlengine::Connection& connection, const std::string& link = "MASTER");

// Tax ids of the demo rows. Digits only in and out; the check digits are computed.
std::string cnpjWithCheckDigits(std::string_view first12Digits);
std::string cpfWithCheckDigits(std::string_view first9Digits);
// Accepts digits with or without the usual punctuation.
bool validCnpj(std::string_view cnpj);
bool validCpf(std::string_view cpf);
std::string formatCnpj(std::string_view digits);  // 12.345.678/0001-95
std::string formatCpf(std::string_view digits);   // 123.456.789-09

// A small PNG image (a company logo) drawn in code, RGB colours as 0xRRGGBB.
std::string demoLogoPng(int width, int height, std::uint32_t background, std::uint32_t foreground);

}  // namespace suite::database
