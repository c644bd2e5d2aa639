// The fuel orders of the trips of the CT-e ticked on the trip page, previewed and printed from
// the manager opened through its trip entry over the demo: the tank filled or the litres, the
// cutting line on the odd orders only, the orders cancelled or already invoiced and those of a
// manual document's trip left out, the warning when nothing is left, the buttons back after a
// preview that fails.

#include <QStringList>

#include <gtest/gtest.h>

#include "cte_fixture.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Preview.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ctetest::ModalScript;

std::string TextoAbastecimento(const rpt::Page& p, const rpt::Item* i) { return i ? i->text.toStdString() : std::string("<ausente>"); }

// One order as the page shows it: number, quantity, station, fuel, driver, divider below it.
struct OrdemImpressa {
  std::string numero, quantidade, posto, combustivel, motorista, cpf, gerente;
  bool divisoria;
  bool operator==(const OrdemImpressa&) const = default;
};
std::ostream& operator<<(std::ostream& o, const OrdemImpressa& i) {
  return o << i.numero << "|" << i.quantidade << "|" << i.posto << "|" << i.combustivel << "|" << i.motorista << "|" << i.cpf
           << "|" << i.gerente << "|" << i.divisoria;
}

// The orders of every page, in print order.
std::vector<OrdemImpressa> Ordens(const rpt::Document& doc) {
  std::vector<OrdemImpressa> r;
  for (const rpt::Page& p : doc.pages) {
    const auto numeros = p.ItemsOf("DBNumero");
    const auto campo = [&](const char* nome, size_t i) {
      const auto v = p.ItemsOf(QString::fromLatin1(nome));
      return i < v.size() ? TextoAbastecimento(p, v[i]) : std::string("<ausente>");
    };
    const auto linhas = p.ItemsOf("ppLinhaDivisoria");
    for (size_t i = 0; i < numeros.size(); ++i) {
      // The divider of an order lies below its number and above the next order's.
      const double topo = numeros[i]->rect.y;
      const double fim = i + 1 < numeros.size() ? numeros[i + 1]->rect.y : 1e9;
      bool divisoria = false;
      for (const rpt::Item* l : linhas) divisoria |= l->rect.y > topo && l->rect.y < fim;
      r.push_back({campo("DBNumero", i), campo("DBQuantidade", i), campo("DBPosto", i), campo("DBCombustivel", i),
                   campo("DBMotorista", i), campo("DBCpf", i), campo("DBGerente", i), divisoria});
    }
  }
  return r;
}

class AbastecimentoTest : public ctetest::CTeTest {
protected:
  void SetUp() override {
    CTeTest::SetUp();
    sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString& impressora, int, QString*) {
      impressos.push_back(doc);
      impressoras.push_back(impressora);
      return true;
    });
  }
  void TearDown() override {
    rpt::SetPrintSink(sink);
    CTeTest::TearDown();
  }
  // Only these CT-e of the trip page ticked.
  static void SoMarcar(TF_eDoc& f, std::initializer_list<int> ids) {
    for (f.Q_Viagem->First(); !f.Q_Viagem->Eof(); f.Q_Viagem->Next())
      if (f.Q_Viagem->FieldByName("SEL")->AsString() == QLatin1String("1")) f.cxGridDBTViagem->ToggleCheck(0);
    for (int id : ids) Marcar(f, id, true);
  }
  std::string Chave5() {
    return Scalar("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = 5").asText();
  }

  rpt::PrintSink sink;
  std::vector<rpt::Document> impressos;
  std::vector<QString> impressoras;
};

// Previewed from the trip page: the trip's open orders in their order, two a page, the tank
// filled or the litres, the first driver, the divider on the odd ones only; the action buttons
// off while the preview shows and back afterwards. The cancelled order and the one on the
// station's invoice are not there.
TEST_F(AbastecimentoTest, PreviewShowsTheTripsOpenOrdersWithTheDividerOnOddOnes) {
  Lista(14, {8401});
  const std::string cpf = Scalar("select tavro.formata_cnpj(cpf) from tavro_fis.cte_viagem_motorista where id_cte_viagem = 8401 "
                                 "order by id_cte_viagem_motorista").asText();
  Abrir(
      [&](TF_eDoc& f) {
        SoMarcar(f, {840101});
        rpt::Document doc;
        bool desligados = false;
        ModalScript::push("F_Preview", [&](TForm& form) {
          desligados = !f.btnEnvia->Enabled() && !f.btnPreview->Enabled() && !f.btnDocumentos->Enabled();
          auto& p = static_cast<TF_Preview&>(form);
          p.ppViewer1->RenderPages();
          if (p.ppViewer1->Document()) doc = *p.ppViewer1->Document();
          return mrOk;
        });
        f.previewAbastecimentoViagem(false);
        EXPECT_TRUE(desligados);
        EXPECT_TRUE(f.btnEnvia->Enabled() && f.btnPreview->Enabled() && f.btnDocumentos->Enabled());
        EXPECT_EQ(Chave5(), "840101");
        ASSERT_EQ(doc.PageCount(), 2);
        const std::string posto1 = "Auto Posto Rodovia 163 Ltda", posto2 = "Posto Chapadão Combustíveis Ltda";
        const std::string gerente = "Rogério Almeida Fontes", motorista = "Motorista: Osvaldo Pereira Lima";
        EXPECT_EQ(Ordens(doc), (std::vector<OrdemImpressa>{
                                   {"1001", "COMPLETAR O TANQUE", posto1, "ÓLEO DIESEL S10", motorista, "CPF: " + cpf, gerente, true},
                                   {"1002", "350 LITROS", posto2, "ÓLEO DIESEL S10", motorista, "CPF: " + cpf, gerente, false},
                                   {"1005", "40,5 LITROS", posto2, "ARLA 32", motorista, "CPF: " + cpf, gerente, true}}));
        // The issuer is the trip's company, its logo loaded once for the whole report.
        const rpt::Page& p = doc.pages[0];
        EXPECT_EQ(TextoAbastecimento(p, p.Find("DBEmitenteNome")),
                  Scalar("select e.razao_social from tavro_fis.empresa e, tavro_fis.cte_viagem v where v.id_cte_viagem = 8401 "
                         "and e.codigo_empresa = v.codigo_empresa").asText());
        // The issuer's CNPJ and registration on one line, in the form the order prints them.
        EXPECT_EQ(TextoAbastecimento(p, p.Find("DBEmitenteDocumentos")).rfind("CNPJ: ", 0), 0u);
        EXPECT_NE(TextoAbastecimento(p, p.Find("DBEmitenteDocumentos")).find(" Insc. Estadual: "), std::string::npos);
        EXPECT_EQ(f.relatorioAbastecimento().Design().FindElement("ppImage1")->tag, 1);
        ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), "edoc_ordem_abastecimento");
      },
      true);
  EXPECT_TRUE(impressos.empty());
}

// Printed: straight to the application's printer, no preview; two trips' CT-e give both trips'
// orders. A CT-e of a manual document's category, or of a trip without orders, gives the
// warning and prints nothing.
TEST_F(AbastecimentoTest, PrintGoesWithoutDialogAndNothingLeftOnlyWarns) {
  Lista(14, {8401, 6201, 8403, 8301});
  Abrir(
      [&](TF_eDoc& f) {
        SoMarcar(f, {840102, 620001});
        bool previa = false;
        ModalScript::push("F_Preview", [&](TForm&) {
          previa = true;
          return mrOk;
        });
        f.previewAbastecimentoViagem(true);
        EXPECT_FALSE(previa);
        ModalScript::reset();
        ASSERT_EQ(impressos.size(), 1u);
        EXPECT_EQ(impressoras.back(), QString());
        std::vector<std::string> numeros;
        for (const auto& o : Ordens(impressos[0])) numeros.push_back(o.numero + ":" + o.quantidade + ":" + (o.divisoria ? "1" : "0"));
        EXPECT_EQ(numeros, (std::vector<std::string>{"1001:COMPLETAR O TANQUE:1", "1002:350 LITROS:0", "1005:40,5 LITROS:1",
                                                     "6211:COMPLETAR O TANQUE:0", "6212:420 LITROS:1"}));
        const struct {
          const char* caso;
          std::initializer_list<int> ctes;
        } vazios[] = {{"manual category", {840301}}, {"trip without orders", {83102}}, {"nothing ticked", {}}};
        for (const auto& v : vazios) {
          SCOPED_TRACE(v.caso);
          SoMarcar(f, v.ctes);
          for (bool imprimir : {true, false}) {
            ui.expectBox("Não foi Encontrado Dados para a Impressão!", mrOk);
            f.previewAbastecimentoViagem(imprimir);
          }
        }
        EXPECT_EQ(impressos.size(), 1u);
        EXPECT_TRUE(f.btnEnvia->Enabled());
      },
      true);
}

// A preview that fails on the way gives the error to the caller and leaves the buttons on.
TEST_F(AbastecimentoTest, FailedPreviewLeavesTheButtonsEnabled) {
  Lista(14, {8401});
  Abrir(
      [&](TF_eDoc& f) {
        SoMarcar(f, {840101});
        ModalScript::push("F_Preview", [&](TForm&) -> int { throw Exception(QStringLiteral("Impressora indisponível")); });
        EXPECT_THROW(f.previewAbastecimentoViagem(false), Exception);
        for (TButton* b : {f.btnEnvia, f.btnResolve, f.btnPreview, f.btnImprime, f.btnDocumentos}) EXPECT_TRUE(b->Enabled());
      },
      true);
}

}  // namespace
