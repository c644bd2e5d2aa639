// A company's DANFE template (a layout of the report format, read from the company's file) over
// the DANFE's fields of an NF-e: whatever the file holds, the DANFE is drawn or refused with its
// message, never a crash.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QGuiApplication>

#include <memory>

#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Danfe.h"

namespace {
const char kNFe[] =
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe "
    "Id=\"NFe42260130623210000105550010000084511845100368\" versao=\"4.00\"><ide><natOp>VENDA</natOp><serie>1</serie>"
    "<nNF>8451</nNF><dhEmi>2026-01-10T08:30:00-03:00</dhEmi><tpNF>1</tpNF><tpAmb>2</tpAmb></ide><emit><CNPJ>"
    "30623210000105</CNPJ><xNome>Nutrição Animal</xNome></emit><dest><CNPJ>69260154000119</CNPJ><xNome>Boi Dourado"
    "</xNome></dest><det nItem=\"1\"><prod><cProd>9</cProd><xProd>Óleo diesel S10</xProd><qCom>32.0000</qCom>"
    "<vUnCom>56.12</vUnCom><vProd>1795.84</vProd></prod></det><det nItem=\"2\"><prod><cProd>3</cProd><xProd>Sal</xProd>"
    "</prod></det><total><ICMSTot><vNF>1795.84</vNF></ICMSTot></total></infNFe></NFe></nfeProc>";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Text is measured with the application's fonts.
  static int argc = 1;
  static char nome[] = "fuzz_modelo_danfe";
  static char* argv[] = {nome, nullptr};
  if (!QGuiApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  }
  const QByteArray modelo(reinterpret_cast<const char*>(data), int(size));
  try {
    rpt::Report r;
    rpt::LoadLayout(r, modelo);
    const std::unique_ptr<rpt::TableRowSource> linhas = vendor::CamposDanfe(QByteArray(kNFe));
    const rpt::Document doc = rpt::LayoutReport(r, linhas.get());
    if (doc.PageCount() < 0) __builtin_trap();
  } catch (const Exception&) {
  }
  return 0;
}
