// Page 1 of each slip form over the sample title, written as PNG for a person to look at
// (TAVRO_PNG_DIR names the folder; without it the pages are only laid out and drawn).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "LayoutFixture.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"

namespace {

using namespace gblayout_teste;

TEST(LayoutBoleto, PaginasDasQuatroFormas) {
  RelogioFixo relogio;
  const struct {
    const char* banco;
    int registrada;
    const char* forma;
    const char* arquivo;
  } formas[] = {{"341", 1, "TBoleto", "TBoleto"},
                {"594", 1, "TBoleto", "TBoleto-594"},  // no logo: the name label reads ASA
                {"001", 1, "TBoleto", "TBoleto-001"},  // no logo: the bank's name
                {"021", 1, "TBoleto021", "TBoleto021"},
                {"104", 1, "TBoleto104", "TBoleto104"},
                {"399", 0, "TBoletoSemRegistro", "TBoletoSemRegistro"}};
  const QString pasta = qEnvironmentVariable("TAVRO_PNG_DIR");
  for (const auto& f : formas) {
    auto t = Amostra(f.banco);
    t->CobrancaRegistrada = f.registrada;
    t->Cedente.LinhaDigitavelRecibPagador = "1";
    t->ImprimeComprovanteEntrega = aSim;
    t->ImprimeFichaRegistro = tSim;
    t->SacadoAvalista.Nome = "Garantidora Sul S.A.";
    t->SacadoAvalista.NumeroCPFCGC = "11222333000181";
    t->Parcela = "1/3";
    t->EmissaoQrCode.Gerar = 1;  // only the common form prints it
    t->QRCodePix.QrCode = "00020101021226830014br.gov.bcb.pix2561pix.exemplo.com.br/qr/v2/cobv/1234567890abcdef5204000053039865802BR6304ABCD";
    const std::unique_ptr<TBoleto> form = gbLayout::CriaEPreenche(*t);
    EXPECT_EQ(form->ClassName(), f.forma);
    const rpt::Document doc = form->Prepare();
    ASSERT_EQ(doc.PageCount(), 2) << f.arquivo;
    for (int pg = 0; pg < doc.PageCount(); ++pg) {
      const QImage img = rpt::RenderPageImage(doc, pg, 120);
      EXPECT_FALSE(img.isNull());
      if (!pasta.isEmpty())
        img.save(QDir(pasta).filePath(QStringLiteral("%1-%2.png").arg(f.arquivo).arg(pg + 1)));
    }
  }
}

}  // namespace
