// The documents that go with a transport, from the document-server manager's trip page as a
// user takes them: "Documentos" on the demo trip's subcontracted CT-e opens "Impressão de
// Documentos" with its boxes by the CT-e's rows; the contract filled once per CT-e from its own
// template file (key 17 holding only that CT-e), the declaration's report per CT-e with its
// transported documents, the freight letters through the manager, "Processo Concluído!", then
// the carriers' incoming invoices of the letters; the checks before anything is made.
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/cte_fixture.h"
#include "module/framework/U_Preview.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"
#include "module/printing/imprime_documento_fixture.h"
#include "platform/files/Folders.h"
#include "platform/files/Office.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ctetest::ModalScript;

constexpr int kComCiot = 620001, kSemCiot = 620002;

std::string TextoPagina(const rpt::Page& p) {
  QStringList t;
  for (const rpt::Item& i : p.items) t << i.text;
  return t.join(u'|').toStdString();
}

class DocumentosCTeTest : public ctetest::CTeTest, public imprimedoctest::FakesOffice {
protected:
  void SetUp() override {
    CTeTest::SetUp();
    InstalaFakes();
    // Any executable stands for the office program: the fake runner answers for it.
    Exec("update tavro.config_tavro set programa_office = '/bin/sh'");
    Lista(14, {6201});
  }
  void TearDown() override {
    RemoveFakes();
    CTeTest::TearDown();
  }
  std::string Chave17() {
    return Scalar("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = 17")
        .asText();
  }
  // The trip page with the CT-e ticked and "Documentos" clicked; `noForm` acts on the dialog.
  void Documentos(std::initializer_list<int> ctes, std::function<void(TF_eDocImpressaoDocumentos&)> noForm) {
    Abrir(
        [&](TF_eDoc& f) {
          for (int id : ctes) {
            ASSERT_TRUE(f.Q_Viagem->Locate("ID_CTE", Variant(id))) << id;
            if (f.Q_Viagem->FieldByName("SEL")->AsString() != QLatin1String("1")) Marcar(f, id, true);
          }
          ModalScript::push("F_eDocImpressaoDocumentos", [&](TForm& form) {
            auto& d = static_cast<TF_eDocImpressaoDocumentos&>(form);
            EXPECT_EQ(d.Owner(), &f);
            EXPECT_EQ(F_eDocImpressaoDocumentos, &d);
            noForm(d);
            return mrOk;
          });
          ui::testing::click(*f.btnDocumentos);
          EXPECT_EQ(F_eDocImpressaoDocumentos, nullptr) << "released after the dialog";
        },
        true);
  }
  // The next preview's document.
  void Preview(std::vector<rpt::Document>& docs, std::function<void()> durante = {}) {
    ModalScript::push("F_Preview", [&docs, durante](TForm& form) {
      if (durante) durante();
      auto& p = static_cast<TF_Preview&>(form);
      p.ppViewer1->RenderPages();
      docs.push_back(p.ppViewer1->Document() ? *p.ppViewer1->Document() : rpt::Document{});
      return mrOk;
    });
  }
  static std::vector<std::pair<std::string, bool>> Caixas(TF_eDocImpressaoDocumentos& d) {
    std::vector<std::pair<std::string, bool>> r;
    for (TCheckBox* c : {d.chkContrato, d.chkDeclaracao, d.chkCartaFrete, d.chkAbastecimento})
      r.emplace_back(c->Caption().toStdString(), c->Enabled() && c->Checked());
    return r;
  }
  int Conversoes() const {
    int n = 0;
    for (const auto& c : office) n += c.argumentos.contains(QStringLiteral("--convert-to"));
    return n;
  }
  int NotasDasCartas() {
    return int(Scalar("select count(*) from tavro_mat.nota_entrada where sequencial_carta_frete in (6201, 6202)").asInt());
  }
};

// The road of a preview: two CT-e ticked on the trip page, the dialog with its boxes ticked by
// the rows, one contract per CT-e filled from its own template file, one declaration per CT-e
// with that CT-e alone under key 17, the letters previewed through the manager, one closing
// box; then the carrier's incoming invoice of each letter.
TEST_F(DocumentosCTeTest, PreviewFromTheTripPageMakesEachCTesDocumentsAndBooksTheLetters) {
  std::vector<rpt::Document> previas;
  std::vector<std::string> chaves;
  ui.expectBox("Processo Concluído!", mrOk);
  Documentos({kComCiot, kSemCiot}, [&](TF_eDocImpressaoDocumentos& d) {
    EXPECT_EQ(d.Caption(), "Impressão de Documentos");
    EXPECT_EQ(Caixas(d), (std::vector<std::pair<std::string, bool>>{{"Contrato Prestação Serviço", true},
                                                                     {"Declaração", true},
                                                                     {"Carta Frete", true},
                                                                     {"Abastecimento Viagem", true}}));
    EXPECT_EQ(d.Software, "OPENOFFICE");
    ui::testing::picture(d, "edoc_impressao_documentos");
    // The declarations, the letters, the trip's fuel orders.
    for (int i = 0; i < 2; ++i) Preview(previas, [&] { chaves.push_back(Chave17()); });
    Preview(previas);
    Preview(previas);
    ui::testing::click(*d.B_Visualiza);
    EXPECT_EQ(d.cont, 4);
    // One copy per CT-e, each from its own template, each with its own CT-e's values.
    ASSERT_EQ(d.DocOpenOffice.size(), 2);
    const QString pasta = PrivateTempDirectory();
    for (int k = 0; k < 2; ++k) {
      const int cte = kComCiot + k;
      EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("CONTRATO_TRANSPORTE-%1.odt").arg(cte))) << cte;
      EXPECT_EQ(d.DocOpenOffice[k], pasta + QStringLiteral("CONTRATO_TRANSPORTE-%1").arg(cte) + QStringLiteral("0.odt"));
      const QString texto = TextoDaCopia(d.DocOpenOffice[k]);
      EXPECT_TRUE(texto.contains(QStringLiteral("CT-e nº %1 série 1").arg(6201 + k))) << texto.toStdString();
      // The carrier's name, split across spans in the template, filled whole.
      EXPECT_TRUE(texto.contains(QStringLiteral("Contratado: Transportes Rodovia Azul Ltda")));
      EXPECT_TRUE(texto.contains(QStringLiteral("CPF/CNPJ 12.345.678/0001-95")));
      EXPECT_TRUE(texto.contains(k == 0 ? QStringLiteral("R$ 4.500,00 (CIOT 123456789012)")
                                        : QStringLiteral("R$ 3.200,00 (CIOT não registrado)")))
          << texto.toStdString();
      EXPECT_FALSE(texto.contains(QStringLiteral("<<")));
    }
    // Left open to edit: one run of the office program on the two filled copies, in order; no
    // PDF made.
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(abertos[0].programa, QStringLiteral("/bin/sh"));
    EXPECT_EQ(abertos[0].argumentos, d.DocOpenOffice);
    EXPECT_TRUE(d.UltimoPdf.isEmpty());
    EXPECT_EQ(Conversoes(), 0);
  });
  EXPECT_EQ(chaves, (std::vector<std::string>{"620001", "620002"}));
  ASSERT_EQ(previas.size(), 4u);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(previas[size_t(k)].PageCount(), 1);
    const std::string t = TextoPagina(previas[size_t(k)].pages[0]);
    EXPECT_NE(t.find("DECLARAÇÃO DO TRANSPORTADOR"), std::string::npos);
    EXPECT_NE(t.find("CT-e nº " + std::to_string(6201 + k) + " série 1"), std::string::npos) << t;
    // The detail statement follows its master: the CT-e's own transported invoice.
    EXPECT_NE(t.find(std::to_string(96201 + k)), std::string::npos) << t;
    EXPECT_EQ(t.find(std::to_string(96202 - k)), std::string::npos) << t;
  }
  ui::testing::keep(rpt::RenderPageImage(previas[0], 0, 96), "edoc_declaracao_transportador");
  EXPECT_EQ(previas[2].PageCount(), 2) << "the two freight letters";
  // The trip's fuel orders, both on one page.
  ASSERT_EQ(previas[3].PageCount(), 1);
  EXPECT_NE(TextoPagina(previas[3].pages.at(0)).find("COMPLETAR O TANQUE"), std::string::npos);
  EXPECT_NE(TextoPagina(previas[3].pages.at(0)).find("420 LITROS"), std::string::npos) << TextoPagina(previas[3].pages.at(0));
  EXPECT_EQ(impressos.size(), 0u);
  EXPECT_EQ(dialogos, 0);
  EXPECT_EQ(NotasDasCartas(), 2);
}

// A CT-e tied to its trip by the trip column alone, with no trip order: the trip's fuel order is
// offered as for a CT-e reaching its trip through its orders.
TEST_F(DocumentosCTeTest, TheFuelOrderOfATripTiedByItsTripColumnAlone) {
  ASSERT_EQ(Scalar("select count(*) from tavro_fis.cte_viagem_pedido where id_cte = 840301").asInt(), 0);
  Lista(14, {8403});
  Documentos({840301}, [&](TF_eDocImpressaoDocumentos& d) {
    EXPECT_TRUE(d.chkAbastecimento->Enabled());
    EXPECT_TRUE(d.chkAbastecimento->Checked());
    ui::testing::picture(d, "edoc_impressao_documentos_viagem_8403");
  });
}

// "Documentos" on the CT-e page (gerenciarCTe) opens the same dialog over the ticked CT-e;
// closing it without a run converts nothing.
TEST_F(DocumentosCTeTest, CTePageOpensTheSameDialogOverItsSelection) {
  Lista(15, {kComCiot});
  bool mostrado = false;
  Abrir([&](TF_eDoc& f) {
    ASSERT_TRUE(f.Q_Cte->Locate("ID_CTE", Variant(kComCiot)));
    if (f.Q_Cte->FieldByName("SEL")->AsString() != QLatin1String("1")) Marcar(f, kComCiot);
    ModalScript::push("F_eDocImpressaoDocumentos", [&](TForm& form) {
      mostrado = true;
      auto& d = static_cast<TF_eDocImpressaoDocumentos&>(form);
      EXPECT_EQ(d.Owner(), &f);
      EXPECT_EQ(Scalar("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = 16")
                    .asText(),
                "620001");
      EXPECT_TRUE(d.chkContrato->Checked() && d.chkDeclaracao->Checked() && d.chkCartaFrete->Checked());
      return mrCancel;
    });
    ui::testing::click(*f.btnDocumentos);
  });
  EXPECT_TRUE(mostrado);
  EXPECT_EQ(Conversoes(), 0);
}

// With the office program of this machine its own conversion runs on the print road: the PDF
// each contract is printed from holds its CT-e's values (otherwise the fake's conversion stands in).
TEST_F(DocumentosCTeTest, PreviewWithTheOfficeProgramShowsEachContractsValues) {
  if (!FindOfficeProgram(QString()).isEmpty()) {
    SetOfficeRunner(nullptr);
    Exec("update tavro.config_tavro set programa_office = null");
  } else {
    std::fprintf(stderr, "note: no office program here; the conversion is the test's fake\n");
  }
  ui.expectBox("Processo Concluído!", mrOk);
  Documentos({kComCiot, kSemCiot}, [&](TF_eDocImpressaoDocumentos& d) {
    for (TCheckBox* c : {d.chkDeclaracao, d.chkCartaFrete, d.chkAbastecimento}) c->SetChecked(false);
    d.Aguardar = [](int) {};
    ui::testing::click(*d.B_Imprime);
    ASSERT_EQ(impressos.size(), 2u);
    const QString pdf = TextoDoPdf(impressos[0].argumentos.back()) + u' ' + TextoDoPdf(impressos[1].argumentos.back());
    for (const char* v : {"CT-e nº 6201", "R$ 4.500,00 (CIOT 123456789012)", "CT-e nº 6202", "R$ 3.200,00 (CIOT não registrado)",
                          "Transportes Rodovia Azul Ltda"})
      EXPECT_TRUE(pdf.contains(QString::fromUtf8(v))) << v << "\n" << pdf.toStdString();
  });
}

// Printing: each contract sent to the application's printer with one copy and the queue's
// wait, each declaration printed once on it, the letters printed through the manager (their
// first print registered), no print dialog, one closing box.
TEST_F(DocumentosCTeTest, PrintSendsEachDocumentOnceToTheApplicationsPrinterWithoutADialog) {
  rpt::SetApplicationPrinter(QStringLiteral("Expedicao"));
  trabalhos = {1, 0, 0};
  int esperas = 0;
  ui.expectBox("Processo Concluído!", mrOk);
  Documentos({kComCiot, kSemCiot}, [&](TF_eDocImpressaoDocumentos& d) {
    d.Aguardar = [&](int ms) {
      EXPECT_EQ(ms, 500);
      ++esperas;
    };
    ui::testing::click(*d.B_Imprime);
    EXPECT_TRUE(abertos.empty()) << "nothing shown";
  });
  rpt::SetApplicationPrinter(QString());
  ASSERT_EQ(impressos.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(impressos[size_t(k)].programa, "lp");
    const QStringList a = impressos[size_t(k)].argumentos;
    EXPECT_EQ(a.mid(0, 5), (QStringList{"-d", "Expedicao", "-n", "1", "--"}));
    EXPECT_TRUE(a.back().endsWith(QStringLiteral("CONTRATO_TRANSPORTE-%1").arg(kComCiot + k) + QStringLiteral("0.pdf"))) << a.back().toStdString();
  }
  EXPECT_EQ(esperas, 3) << "the first queue look finds a job";
  EXPECT_EQ(dialogos, 0);
  // Two declarations, the letters' document and the fuel orders, one copy each, on the
  // application's printer.
  ASSERT_EQ(documentosImpressos.size(), 4u);
  EXPECT_EQ(copiasImpressas, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(impressoraUsada, "Expedicao");
  EXPECT_EQ(Scalar("select count(*) from tavro_fis.cte_carta_frete_emissao where id_cte_carta_frete in (6201, 6202)").asInt(), 2);
  EXPECT_EQ(NotasDasCartas(), 2);
}

// The checks of the buttons, each over the demo trip as the case leaves it.
TEST_F(DocumentosCTeTest, ChecksBeforeAnythingIsMade) {
  const struct {
    const char* caso;
    const char* preparo;              // SQL run before the manager opens
    std::vector<const char*> desmarca;  // boxes the user unticks
    const char* caixa;                // the box shown, or null for a run that ends normally
    bool faz;                         // documents made
  } casos[] = {
      {"no box ticked", "", {"chkContrato", "chkDeclaracao", "chkCartaFrete", "chkAbastecimento"}, "É Necessário Informar um Tipo de Documento!",
       false},
      {"CT-e of normal emission not authorised", "update tavro_fis.cte set situacao = 'P' where id_cte = 620002", {},
       "O CT-e 6202 Não esta com situação Autorizada! Por favor Verifique.", false},
      {"CT-e in contingency not authorised",
       "update tavro_fis.cte set situacao = 'P', forma_emissao = 5 where id_cte = 620002", {"chkCartaFrete", "chkAbastecimento"},
       nullptr, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    if (*c.preparo) Exec(c.preparo);
    office.clear();
    const int antes = int(Scalar("select count(*) from tavro_fis.cte_carta_frete_emissao").asInt());
    ui.expectBox(c.caixa ? QString::fromUtf8(c.caixa) : QStringLiteral("Processo Concluído!"), mrOk);
    std::vector<rpt::Document> previas;
    Documentos({kComCiot, kSemCiot}, [&](TF_eDocImpressaoDocumentos& d) {
      for (const char* nome : c.desmarca) static_cast<TCheckBox*>(d.FindComponent(QLatin1String(nome)))->SetChecked(false);
      if (c.faz)
        for (int i = 0; i < 2; ++i) Preview(previas);
      ui::testing::click(*d.B_Visualiza);
      EXPECT_EQ(d.DocOpenOffice.size(), c.faz ? 2 : 0);
      EXPECT_EQ(Conversoes(), 0);  // a preview leaves the copies to edit, makes no PDF
      EXPECT_EQ(abertos.size(), c.faz ? 1u : 0u);
      abertos.clear();
    });
    EXPECT_EQ(previas.size(), c.faz ? 2u : 0u);
    EXPECT_EQ(int(Scalar("select count(*) from tavro_fis.cte_carta_frete_emissao").asInt()), antes);
  }
}

// Which rows the CT-e give, by each branch's conditions, with the boxes they enable and tick;
// without a contract or declaration row the office program makes nothing.
struct CasoLinhas {
  const char* caso;
  const char* preparo;
  const char* tipos;  // TIPO of the rows of CT-e 620001, in order
};

class LinhasDocumentosTest : public DocumentosCTeTest, public ::testing::WithParamInterface<CasoLinhas> {};

TEST_P(LinhasDocumentosTest, RowsOfEachBranchFollowTheirConditions) {
  const CasoLinhas& c = GetParam();
  if (*c.preparo) Exec(c.preparo);
  Lista(16, {kComCiot});
  TF_eDocImpressaoDocumentos d;
  d.FormShow(&d);
  QStringList tipos;
  for (d.ppQ_Reports->First(); !d.ppQ_Reports->Eof(); d.ppQ_Reports->Next())
    tipos << d.ppQ_Reports->FieldByName("TIPO")->AsString();
  EXPECT_EQ(tipos.join(u',').toStdString(), c.tipos);
  const bool contrato = tipos.contains("CO"), declaracao = tipos.contains("DE");
  EXPECT_EQ(d.chkContrato->Enabled() && d.chkContrato->Checked(), contrato);
  EXPECT_EQ(d.chkDeclaracao->Enabled() && d.chkDeclaracao->Checked(), declaracao);
  EXPECT_EQ(d.chkCartaFrete->Enabled() && d.chkCartaFrete->Checked(), tipos.contains("CA"));
  EXPECT_EQ(d.chkAbastecimento->Enabled() && d.chkAbastecimento->Checked(), tipos.contains("AB"));
  if (!contrato && !declaracao && tipos.contains("CA")) {
    // Only the letter and the refuelling: the office program is asked for its version when the
    // form shows, and makes nothing.
    ui::testing::picture(d, "edoc_impressao_documentos_so_carta");
    d.chkCartaFrete->SetChecked(false);
    d.chkAbastecimento->SetChecked(false);
    ui.expectBox("É Necessário Informar um Tipo de Documento!", mrOk);
    d.B_Visualiza->Click();
    EXPECT_EQ(Conversoes(), 0);
    EXPECT_TRUE(d.DocOpenOffice.isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ramos, LinhasDocumentosTest,
    ::testing::Values(
        CasoLinhas{"demo", "", "AB,CA,CO,DE"},
        CasoLinhas{"trip_not_subcontracted", "update tavro_fis.cte_viagem set subcontratacao = 0 where id_cte_viagem = 6201",
                   "AB,CA,DE"},
        CasoLinhas{"complement_cte", "update tavro_fis.cte set tipo_cte = 1 where id_cte = 620001", "AB"},
        CasoLinhas{"replaced_by_another", "update tavro_fis.cte set id_cte_substituido = 620001 where id_cte = 620002",
                   "AB,CA,CO"},
        CasoLinhas{"user_not_in_group", "delete from tavro.grupo_documento_usuario where usuario = 'TAVRO'", "AB,CA"},
        CasoLinhas{"own_fleet",
                   "update tavro_ven.transportadora set cpf_cnpj = (select e.cgc from tavro_fis.empresa e, tavro_fis.cte c "
                   "where c.id_cte = 620001 and e.codigo_empresa = c.codigo_empresa) "
                   "where id_entidade = (select subcontratado_id_entidade from tavro_fis.cte where id_cte = 620001)",
                   "AB,DE"},
        CasoLinhas{"another_taker", "update tavro_fis.cte set tomador_papel = 3 where id_cte = 620001", "AB,CA,CO"}),
    [](const ::testing::TestParamInfo<CasoLinhas>& i) { return std::string(i.param.caso); });

}  // namespace
