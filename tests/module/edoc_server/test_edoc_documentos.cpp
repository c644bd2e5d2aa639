// "Documentos" of the romaneio page after an invoicing, as a user presses it: the customer's
// unused vouchers, the invoices whose stub is overdue and the pallet voucher, each previewed;
// and the romaneio check of EFD item types.

#include <QStringList>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/entry/Exports.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

// The demo NF-e's slips were paid: the slips step says so and goes on.
const char* const kBaixados =
    "Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no programa de Títulos a "
    "Receber.";

QStringList TextosDocumento(const rpt::Document& doc, const char* nome) {
  QStringList r;
  for (const rpt::Page& p : doc.pages)
    for (const rpt::Item* i : p.ItemsOf(QString::fromLatin1(nome))) r << i->text;
  return r;
}

class DocumentosTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "'");
    Sync();
    ui::SetBoxService(&ui.script());
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    // The slips are the bank-slip form's: here they only say they ran.
    RegistrarGeracaoBoletos([] {
      struct G : IGeracaoBoletos {
        void Configurar(double, int, int) override {}
        bool GerenciarGeracaoBoleto(int, bool, bool, bool) override { return true; }
        bool ImprimeBoletoGerado(double, bool) override { return true; }
        bool VisualizarDuplicatas() override { return true; }
      };
      return std::make_unique<G>();
    });
    Exec("update tavro_fin.titulo_receber set data_baixa = null");
    // The demo's romaneio NF-e with pallets, and its romaneio.
    comPallet = int(Scalar("select min(ns.id_nota_fiscal) from tavro_mat.nota_saida ns, tavro_ven.controle_pallet cp "
                           "where cp.sequencial_pedido = ns.sequencial_pedido").asInt());
    romaneio = int(Scalar("select sequencial_romaneio from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                          std::to_string(comPallet)).asInt());
  }
  void TearDown() override {
    RegistrarGeracaoBoletos(nullptr);
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  void Romaneio(std::function<void(TF_eDoc&)> passo) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(romaneio) + ")");
    // The company prints the list of overdue stubs at invoicing.
    Exec("update tavro_ven.parametros set imprime_canhoto_pendente_fat = 1");
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    EXPECT_TRUE(aberto);
  }
  static void Marcar(TF_eDoc& f, int id) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger() == id ? 1 : 0);
      f.Q_Romaneio->Post();
    }
  }
  // The next preview's pages, by the report it shows.
  void Preview(std::map<QString, rpt::Document>& docs) {
    ModalScript::push("F_Preview", [&docs](TForm& form) {
      auto& p = static_cast<TF_Preview&>(form);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) docs[p.ppViewer1->Document()->title] = *p.ppViewer1->Document();
      return mrOk;
    });
  }
  static void Png(const rpt::Document& doc, const QString& nome) {
    ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), nome);
  }

  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
  int comPallet = 0, romaneio = 0;
};

// The NF-e with pallets: its customer's voucher of 350,00 (the occurrence settled otherwise
// left out), the overdue stubs of the romaneio's customers (a stub that came back left out),
// then four pallet copies. An NF-e of another customer and without pallets: the stubs only.
TEST_F(DocumentosTest, RomaneioDocumentsPreviewTheVoucherTheOverdueStubsAndThePallet) {
  const std::string numero =
      Scalar("select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(comPallet)).asText();
  // Another authorised invoice of the same customer has its stub back.
  const int devolvido = int(Scalar("select min(n.id_nota_fiscal) from tavro_nfe.nota_fiscal n, tavro_mat.nota_saida ns "
                                   "where ns.id_nota_fiscal = n.id_nota_fiscal and n.situacao = 'A' and n.tipo_documento = 1 "
                                   "and ns.codigo_cliente = (select codigo_cliente from tavro_mat.nota_saida where "
                                   "id_nota_fiscal = " + std::to_string(comPallet) + ") and n.id_nota_fiscal <> " +
                                   std::to_string(comPallet)).asInt());
  ASSERT_GT(devolvido, 0);
  const std::string numeroDevolvido =
      Scalar("select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(devolvido)).asText();
  Exec("delete from tavro_mat.nota_saida_canhoto where sequencial_nota_saida in (select sequencial_nota_saida from "
       "tavro_mat.nota_saida where id_nota_fiscal = " + std::to_string(devolvido) + ")");
  Exec("insert into tavro_mat.nota_saida_canhoto (sequencial_nota_saida, numero_canhoto, data_recebimento) select "
       "sequencial_nota_saida, 1, sysdate from tavro_mat.nota_saida where id_nota_fiscal = " + std::to_string(devolvido));
  Romaneio([&](TF_eDoc& f) {
    std::map<QString, rpt::Document> docs;
    for (int i = 0; i < 3; ++i) Preview(docs);
    Marcar(f, comPallet);
    ui.expectBox(kBaixados, mrOk);
    ui::testing::click(*f.btnDocumentos);
    ASSERT_EQ(docs.size(), 3u);
    const rpt::Document& voucher = docs["Vale Devolução"];
    EXPECT_EQ(TextosDocumento(voucher, "DBValor"), QStringList{"350,00"});
    EXPECT_EQ(TextosDocumento(voucher, "DBBoletim"), QStringList{"62001"});
    EXPECT_EQ(TextosDocumento(voucher, "DBNota"), QStringList{QString::fromStdString(numero)});
    const rpt::Document& canhotos = docs["Canhotos Pendentes"];
    const QStringList notas = TextosDocumento(canhotos, "DBNota");
    EXPECT_TRUE(notas.contains(QString::fromStdString(numero))) << notas.join(',').toStdString();
    EXPECT_FALSE(notas.contains(QString::fromStdString(numeroDevolvido)));
    EXPECT_FALSE(TextosDocumento(canhotos, "ppLblUsuarioValor").value(0).isEmpty());
    EXPECT_EQ(TextosDocumento(docs["Vale Palete"], "DBVia").size(), 4);
    // The romaneio's carrier, the NF-e naming none.
    ASSERT_TRUE(Scalar("select sequencial_transportadora from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                       std::to_string(comPallet)).isNull());
    const QString transportadora = QString::fromStdString(
        Scalar("select t.razao_social from tavro_ven.romaneio r, tavro_ven.transportadora t where "
               "t.sequencial_transportadora = r.sequencial_transportadora and r.sequencial_romaneio = " +
               std::to_string(romaneio)).asText());
    ASSERT_FALSE(transportadora.isEmpty());
    EXPECT_EQ(TextosDocumento(docs["Vale Palete"], "DBTransportadora"), QStringList(4, transportadora));
    Png(docs["Vale Palete"], "edoc_vale_pallet_transportador");
    Png(voucher, "edoc_voucher");
    Png(canhotos, "edoc_canhotos_pendentes");

    // Another customer's NF-e, without pallets.
    const int outra = int(Scalar("select min(n.id_nota_fiscal) from tavro_nfe.nota_fiscal n, tavro_mat.nota_saida ns where "
                                 "n.sequencial_romaneio = " + std::to_string(romaneio) + " and n.situacao = 'A' and "
                                 "ns.id_nota_fiscal = n.id_nota_fiscal and ns.codigo_cliente <> (select codigo_cliente from "
                                 "tavro_mat.nota_saida where id_nota_fiscal = " + std::to_string(comPallet) + ")").asInt());
    if (outra > 0) {
      docs.clear();
      Preview(docs);
      Marcar(f, outra);
      ui::testing::click(*f.btnDocumentos);
      ASSERT_EQ(docs.size(), 1u);
      EXPECT_EQ(docs.begin()->first, "Canhotos Pendentes");
    }
    // A company that does not print the list: nothing after the slips.
    Exec("update tavro_ven.parametros set imprime_canhoto_pendente_fat = 0");
    docs.clear();
    Preview(docs);
    Preview(docs);
    Marcar(f, comPallet);
    ui.expectBox(kBaixados, mrOk);
    ui::testing::click(*f.btnDocumentos);
    EXPECT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs.count("Canhotos Pendentes"), 0u);
  });
}

// A romaneio whose order sold lots from an entry stock row of a product whose material has an
// EFD item type; a material whose type is not one of the table's, or a romaneio without such
// orders, is not.
TEST_F(DocumentosTest, RomaneioWithEntryStockLotsOfAnEfdItemType) {
  const int desossa = int(Scalar("select min(sequencial_romaneio) from tavro_ven.romaneio where descricao like 'Carga desossa%'").asInt());
  ASSERT_GT(desossa, 0);
  EXPECT_TRUE(TF_eDoc::romaneioPossuiTipoItemEFD(desossa));
  EXPECT_FALSE(TF_eDoc::romaneioPossuiTipoItemEFD(romaneio));
  Exec("update tavro_mat.material set tipo_item_efd = 'ZZ' where tipo_item_efd = '04'");
  EXPECT_FALSE(TF_eDoc::romaneioPossuiTipoItemEFD(desossa));
}

}  // namespace
