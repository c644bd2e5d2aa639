// The in-process manager as a user meets it: e&Doc of a components company's invoice, the
// service status read through the NF-e component against the fake authority, the strips, the
// configuration files, the selection on the grids and the small shared routines.
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "module/edoc_components/NativoFixture.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/IniFiles.h"
#include "platform/report/Printers.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/vendor/Componentes.h"

namespace {

using ui::testing::ModalScript;

// One password serves both ends: the certificates are generated under it, and the tests that load
// `a1` into the CT-e or MDF-e component themselves pass it again. The two uses must stay the same
// text.
const char* const kSenha = "nativo-A1#1";

// The certificates are made at the first call and shared by the tests of this program, since both
// objects are function-local statics. `dir` is declared before `p` on purpose: it must exist when
// GerarPki writes into its path, and it is destroyed after `p`. QTemporaryDir removes the folder
// when it goes, so no path taken from `p` may be used after the program's end.
const fakesefaz::Pki& Pki() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000195"), QString::fromLatin1(kSenha));
  return p;
}

// Fixture of the tests in this document: it hands the shared certificates to the base class
// through the `Certificados` override. A test that needs a different certificate changes the
// component's path and password itself, as the expired one in the strip test does.
class NativoTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return Pki(); }
};

// ---------------------------------------------------------------- opening an NF-e

TEST_F(NativoTest, EDocOpensTheNFeWithTheServiceStatusReadThroughTheComponent) {
  // Each case pairs the scripted answers of the status service with the two labels they must give.
  // With 107 first, the contingency server is not asked and `lblScan` says so. With 108 first, the
  // second answer, 107, belongs to the contingency server: `lblSefaz` shows the rejection and
  // `lblScan` the service in operation. Malformed answers and a dead address must end in the same
  // text on both labels. `ambiente` 1 reads as production and 2 as homologation.
  const struct {
    const char* nome;
    std::deque<std::string> roteiro;
    bool fora;
    int ambiente;
    const char* sefazTexto;
    const char* scan;
    const char* ambienteTexto;
  } casos[] = {
      {"in operation", {"107"}, false, 2, "Serviço em operação", "Status do serviço não consultado - SEFAZ em Operação",
       "Homologação"},
      {"another answer: the contingency server is asked", {"108", "107"}, false, 1, "Rejeicao", "Serviço em operação",
       "Produção"},
      {"an unreadable answer", {"MALFORMADA", "MALFORMADA"}, false, 2, "Não foi possível verificar o status do serviço",
       "Não foi possível verificar o status do serviço", "Homologação"},
      {"the authority is down", {}, true, 2, "Não foi possível verificar o status do serviço",
       "Não foi possível verificar o status do serviço", "Homologação"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Configuracao(c.ambiente, c.fora ? QStringLiteral("\n[Servidores]\n*.2.NFeStatusServico4=https://127.0.0.1:1/ws\n")
                                    : QString());
    // For the dead authority the file is truncated and written whole, so `Ambiente=2` has to be
    // repeated here: nothing that stood in the file before survives. The timeouts are set along
    // with the dead local address, because this case waits for a connection that cannot succeed.
    if (c.fora) {
      QFile f(QDir(pasta.path()).filePath("nfeConfig.ini"));
      f.open(QIODevice::WriteOnly | QIODevice::Truncate);
      f.write("[Componente]\nAmbiente=2\nTempoConexao=500\nTempoResposta=500\n[Servidores]\n*.2.NFeStatusServico4=https://127.0.0.1:1/ws\n");
    }
    // The answers are queued before the manager opens, because the status is read while the form
    // is being shown. Queued later, they would miss the reading whose labels are checked below.
    sefaz->Roteiro("NFeStatusServico4", c.roteiro);
    // The checks live in a callback, so a form that was never shown would skip them all without a
    // failure. The flag, checked after the call, turns that into one.
    bool mostrado = false;
    const TNFe r = Gerencia(9001, [&](TF_eDoc_Nativo& f) {
      mostrado = true;
      EXPECT_EQ(F_eDoc_Nativo, &f);
      EXPECT_TRUE(f.TabSheetNFe->TabVisible());
      EXPECT_FALSE(f.TabSheetDFe->TabVisible());
      EXPECT_FALSE(f.Panel4->Visible());
      EXPECT_EQ(f.lblSefaz->Caption(), QString::fromUtf8(c.sefazTexto));
      EXPECT_EQ(f.lblScan->Caption(), QString::fromUtf8(c.scan));
      EXPECT_EQ(f.lblAmbiente->Caption(), QString::fromUtf8(c.ambienteTexto));
      // The contingency reading gives the component its own mode back.
      EXPECT_EQ(f.spdNFe->ModoOperacao, vendor::TModoOperacaoNFe::moNormal);
      EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
      // Empty parts are skipped because a list's text may end in a line break, which would
      // otherwise count as a fourth, empty mode.
      EXPECT_EQ(f.comboModo->Items()->Text().split("\r\n", Qt::SkipEmptyParts),
                QStringList({"Normal", "SVC-RS", "EPEC"}));
      EXPECT_EQ(f.comboModo->ItemIndex(), 0);
      EXPECT_EQ(f.Label22->Caption(), QStringLiteral("Situação SVC-RS"));
      EXPECT_EQ(f.ComboBoxMotivoContingencia->Items()->Count(), 2);
      EXPECT_TRUE(f.Panel1->Visible());
      EXPECT_FALSE(f.Pnl_Impressao->Visible());
      EXPECT_EQ(f.ClientHeight(), 605);
      EXPECT_FALSE(f.GroupCancelamento->Visible());
      // The script length picks the first case alone, as the four cases hold 1, 2, 2 and 0
      // answers. That gives one picture of the working form instead of four written under the same
      // name.
      if (c.roteiro.size() == 1) Png(f, "edoc_nativo_nfe");
    });
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(r.id_nota, 9001);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_FALSE(r.descricao_situacao.isEmpty());
    EXPECT_EQ(F_eDoc_Nativo, nullptr) << "the global still names the freed form";
  }
}

TEST_F(NativoTest, AnImportedInvoiceShowsOnlyItsDFeTab) {
  // Only the entry invoice is created, marked as imported and pointing at id 9100; this test adds
  // no row for that id to `tavro_nfe.nota_fiscal`. That is why the key copied below is empty and
  // the returned record has id 0 and no situation.
  Exec("insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada, id_nota_fiscal, "
       "importada, especie, chave_acesso_nfe, valor_total, situacao, data_emissao) "
       "values (990001, 2, 321, 9100, 1, 'nfe', '35250112345678000195550010000003211000003210', 99, 'A', sysdate)");
  const TNFe r = Gerencia(9100, [&](TF_eDoc_Nativo& f) {
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    EXPECT_TRUE(f.TabSheetDFe->TabVisible());
    EXPECT_EQ(f.TabSheetDFe->Caption(), QStringLiteral(" NFe "));
    EXPECT_EQ(f.LblDanfeDacte->Caption(), QStringLiteral("DANFE"));
    EXPECT_FALSE(f.comboModo->Enabled());
    EXPECT_FALSE(f.GroupBoxEdoc->Visible());
    // The list type is written out because the controls are of different classes. A bare braced
    // list could not deduce one common pointer type for the loop.
    for (TControl* c : std::initializer_list<TControl*>{f.btnEnvia, f.btnResolve, f.btnCancela, f.btnInutiliza, f.btnReenvia,
                                                        f.btnDocumentos, f.BtnCertificados, f.lblOperacoes, f.lblExtras})
      EXPECT_FALSE(c->Visible()) << c->Name().toStdString();
    for (TControl* c : std::initializer_list<TControl*>{f.btnImprime, f.btnPreview, f.btnExporta})
      EXPECT_TRUE(c->Visible()) << c->Name().toStdString();
    EXPECT_EQ(f.btnExporta->Left(), 169);
    EXPECT_EQ(f.ClientHeight(), 531);
    EXPECT_TRUE(f.pnlVerificaCertificado->Visible());
    Png(f, "edoc_nativo_dfe");
    // The key copied is the NF-e's: an imported invoice has none.
    QGuiApplication::clipboard()->setText("antes");
    // The clipboard was given "antes" first. Finding it empty afterwards shows that the menu item
    // really wrote an empty key; without the earlier text, a handler that did nothing would pass
    // as well.
    f.CopiarChaveAcesso1->Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    // Its XML comes from the manifest import, not from the NF-e selection: none kept here.
    f.btnExporta->Click();
    EXPECT_EQ(f.RichProgresso->Lines()->ToQStringList().last(), "Documento eletrônico ainda não disponibilizado pela Sefaz...");
  });
  EXPECT_EQ(r.id_nota, 0);
  EXPECT_TRUE(r.situacao.isEmpty());
}

TEST_F(NativoTest, CompanyWithoutNFeGetsThePrintPanelAndAnUnknownIdWarns) {
  // With `utiliza_nfe` at 0 the same invoice 9001 opens in another layout: the operations panel
  // and the certificate strip give way to the print panel, and the form is 395 high instead of the
  // 605 expected with NF-e in use.
  Exec("update tavro_ven.parametros set utiliza_nfe = 0 where codigo_empresa = 2");
  Gerencia(9001, [](TF_eDoc_Nativo& f) {
    EXPECT_FALSE(f.Panel1->Visible());
    EXPECT_FALSE(f.pnlVerificaCertificado->Visible());
    EXPECT_TRUE(f.Pnl_Impressao->Visible());
    EXPECT_EQ(f.ClientHeight(), 395);
    EXPECT_FALSE(f.BtnCancelaFormulario->Enabled());
    EXPECT_TRUE(f.btnImprimeNota->Enabled());
  });

  ui.expectBox("Não foi encontrado nenhum documento eletrônico a ser gerenciado", mrOk);
  // The manager is created by hand here, since an unknown id is expected to end in the warning box
  // and not in a shown form. The box has to be scripted before the call, because it appears inside
  // `gerenciarNFe`.
  IImplementsEdoc* g = CriarGerenciadorEdoc(0, 2);
  g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
  const TNFe r = g->gerenciarNFe(123456);
  // Pending events run before the global pointer is checked, so that anything the manager left in
  // the queue when it ended has been carried out.
  QCoreApplication::processEvents();
  EXPECT_EQ(r.id_nota, 0);
  EXPECT_TRUE(r.situacao.isEmpty());
  EXPECT_EQ(F_eDoc_Nativo, nullptr);
}

// The factory: once the components hold the key the password read with the company is gone;
// a carrier without its settings leaves neither a manager nor the password behind.
TEST_F(NativoTest, TheFactoryWipesThePasswordAndACarrierErrorLeavesNoManager) {
  // A plain component of the test's own owns the managers made below. Its component count then
  // tells whether a manager exists or was freed, with nothing else mixed in as there could be
  // under `Application`.
  TComponent dono;
  CarregarParametrosEdoc(2);
  // The password must be there before the factory runs; otherwise finding it empty afterwards
  // would prove nothing.
  ASSERT_FALSE(ParametrosEdoc().SenhaCertificado.isEmpty());
  IImplementsEdoc* g = CriarTF_eDoc_Nativo(&dono, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(ParametrosEdoc().SenhaCertificado.isEmpty());
  ASSERT_EQ(dono.ComponentCount(), 1);
  ASSERT_NE(F_eDoc_Nativo, nullptr);
  // Freeing the first manager takes it out of `dono` and clears the global. The count of 0 at the
  // end of the test depends on this step: it must show that the failed second manager is gone, not
  // be blurred by the first one.
  F_eDoc_Nativo->Free();
  EXPECT_EQ(F_eDoc_Nativo, nullptr);

  // The parameters are loaded again because the first factory call emptied the password. The
  // failing call below thus starts with a password present, and the last check shows that the
  // error path wipes it too.
  CarregarParametrosEdoc(2);
  try {
    CriarTF_eDoc_Nativo(&dono, 424242);
    ADD_FAILURE() << "a carrier without settings";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().toStdString(),
              "Atenção! Caminho do Certificado não Informado no Cadastro de Entidades - Transportadora - Aba Documentos "
              "Eletrônicos - Configurações");
  }
  EXPECT_EQ(F_eDoc_Nativo, nullptr);
  EXPECT_EQ(dono.ComponentCount(), 0) << "the half-made manager is freed";
  EXPECT_TRUE(ParametrosEdoc().SenhaCertificado.isEmpty());
}

TEST_F(NativoTest, ACancelledNFeShowsItsCancellationGroupAndCopiesItsKey) {
  Nota(9002, "C", 4712);
  Gerencia(9002, [](TF_eDoc_Nativo& f) {
    EXPECT_TRUE(f.GroupCancelamento->Visible());
    ASSERT_TRUE(f.DBText4->OnClick);  // opens the menu at the mouse; its item copies
    f.CopiarChaveAcesso1->Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("3525011234567800019555001000004711100047110"));
  });
}

// ---------------------------------------------------------------- certificate strip

TEST_F(NativoTest, CertificateStripByTheDaysLeftOfTheComponentsCertificate) {
  // The factory returns the interface; the cast down to the form is valid because the manager it
  // makes for company 2 is the in-process one. The strip is exercised without showing the form.
  auto* f = static_cast<TF_eDoc_Nativo*>(CriarGerenciadorEdoc(0, 2));
  // Whole days from today to the expiry: the conversion to int drops the fraction. The value is
  // computed from the generated certificate, so the cases below do not depend on how long its
  // validity is.
  const int restam = int(f->spdNFe->VencimentoCertificado() - Date());
  // With 1 day or less left, the limits below would run into the texts for the expiry day or for
  // an expired certificate, so the test stops here instead of failing obscurely.
  ASSERT_GT(restam, 1);
  const QString data = FormatDateTime("dd/mm/yyyy", f->spdNFe->VencimentoCertificado());
  // The limit is strict: the warning shows when the days left are fewer than
  // `qtd_dias_notificacao`. With 30 days left, a limit of 31 warns in red and a limit of 30 shows
  // no text and a navy date. A null limit behaves as 50. The date itself is shown in all three
  // cases.
  const struct {
    std::string limite;  // qtd_dias_notificacao
    QString texto;
    bool vermelho;
  } casos[] = {
      {"null", restam < 50 ? QStringLiteral("Faltam %1 Dia(s) para vencer o Certificado Digital!").arg(restam) : QString(),
       restam < 50},
      {std::to_string(restam + 1), QStringLiteral("Faltam %1 Dia(s) para vencer o Certificado Digital!").arg(restam), true},
      {std::to_string(restam), QString(), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.limite);
    Exec("update tavro_nfe.parametros set qtd_dias_notificacao = " + c.limite + " where codigo_empresa = 2");
    // The document query is closed and opened again and `abreParametros` called after it, so that
    // the strip works with the limit just written and not with the one read in the previous case.
    f->Q_NFe->Close();
    f->Q_NFe->ParamByName("ID_NOTA_FISCAL").SetAsInteger(9001);
    f->Q_NFe->Open();
    f->abreParametros();
    f->VerificaVencimentoCertificado("nfe");
    EXPECT_EQ(f->lblInfoCertificado->Caption(), c.texto);
    EXPECT_EQ(f->lblInfoDataCertificado->Caption(), data);
    EXPECT_EQ(f->lblInfoDataCertificado->Font()->Color(), c.vermelho ? clRed : clNavy);
  }
  // On the expiry day (the server's date).
  const double vence = double(f->spdNFe->VencimentoCertificado());
  // The database clock is moved to the exact moment of expiry, which makes the difference 0. The
  // real certificate is still valid, so the day of expiry can be tested without generating another
  // one.
  db->setClock([vence] { return vence; });
  f->VerificaVencimentoCertificado("nfe");
  EXPECT_EQ(f->lblInfoCertificado->Caption(), QStringLiteral("O Certificado Digital Vence Hoje!"));
  EXPECT_EQ(f->lblInfoDataCertificado->Font()->Color(), clRed);
  // The real clock comes back before the next checks. Left on the expiry date, it would also
  // change the date seen by the statements that follow.
  db->setClock(nullptr);

  f->VerificaVencimentoCertificado("nfse");
  EXPECT_EQ(f->lblInfoCertificado->Caption(), QStringLiteral("Data de Validade do Certificado não encontrada!"));

  // Path and password are both replaced, since the component opens whatever file its properties
  // name. The expired certificate is expected to give its own text, not a negative number of days.
  f->spdNFe->CaminhoCertificado = Pki().a1Vencido;
  f->spdNFe->SetSenhaCertificado(Pki().senha);
  f->VerificaVencimentoCertificado("nfe");
  EXPECT_EQ(f->lblInfoCertificado->Caption(), QStringLiteral("O Certificado Digital expirou!"));
  EXPECT_EQ(f->lblInfoDataCertificado->Font()->Color(), clRed);

  f->spdCTe->CaminhoCertificado = "/nao/existe.pfx";
  // The expression is anchored at the start and ends at the first carriage return. What follows in
  // the message is left open, so the test does not depend on the detail after the fixed sentence.
  ui.expectBox(QRegularExpression("^Não foi possível localizar o certificado digital\\. Favor verifique o parâmetro "
                                  "\"caminho do certificado\"!\r"),
               mrOk);
  f->VerificaVencimentoCertificado("cte");
}

// ---------------------------------------------------------------- configuration files

TEST_F(NativoTest, NfeConfigDefaultsAreWrittenBackAndPrintersComeFromEdocIni) {
  const QString ini = QDir(pasta.path()).filePath("nfeConfig.ini");
  {
    // Creating the form is enough to read the configuration: the interval and the number of
    // attempts take their defaults, and both are found written in the file after the form is
    // freed.
    auto* f = new TF_eDoc_Nativo(Application);
    EXPECT_EQ(f->FIntervaloConsultaSefaz, 5000);
    EXPECT_EQ(f->FNumeroTentativas, 2);
    EXPECT_EQ(f->cmbImpressoras->Items()->Count(), 3);  // two printers and one empty entry
    EXPECT_EQ(f->cmbImpressoras->ItemIndex(), -1);
    f->cmbImpressoras->SetItemIndex(1);
    // Setting the index from code is not a pick by the user, so the close-up handler is called
    // directly. It is the step that stores the printer: the second entry, index 1, is later read
    // back as "Termica".
    f->cmbImpressoras->OnCloseUp(f->cmbImpressoras);
    f->Free();
  }
  const TIniFile lido(ini);
  EXPECT_EQ(lido.ReadString("NFe", "IntervaloConsulta", "?"), "5000");
  EXPECT_EQ(lido.ReadString("NFe", "NumeroTentativas", "?"), "2");
  EXPECT_EQ(lido.ReadString("Componente", "Ambiente", "?"), "2") << "the component's own section stays";
  // The printer is kept in `eDOC.ini` in another folder, not in `nfeConfig.ini` where the interval
  // and the attempts go. The next form must find it there and select it again.
  EXPECT_EQ(TIniFile(temporaria.filePath("eDOC.ini")).ReadString("NFe", "Printer", "?"), "Termica");
  {
    auto* f = new TF_eDoc_Nativo(Application);
    EXPECT_EQ(f->FNomeImpressora, "Termica");
    EXPECT_EQ(f->cmbImpressoras->ItemIndex(), 1);
    f->Free();
  }
  // A text where a number belongs makes the reading fail at the interval. The attempts and the
  // printer come after it, and the temporary file objects write their values before the form is
  // created.
  TIniFile(ini).WriteString("NFe", "IntervaloConsulta", "abc");
  TIniFile(ini).WriteString("NFe", "NumeroTentativas", "7");
  QString erro;
  // The error form is modal, so its text has to be copied out while it is open. The check after
  // the block then confirms that the message names the bad value.
  ModalScript::push("F_Erro", [&](TForm& e) {
    erro = static_cast<TF_Erro&>(e).Memo1->Text();
    return mrOk;
  });
  // With an empty printer list the box must hold no entries at all, while two printers gave three
  // entries above. `eDOC.ini` still names "Termica", so the empty printer name below comes from
  // the steps skipped after the failure.
  rpt::SetPrinterList([] { return QStringList(); });
  {
    auto* f = new TF_eDoc_Nativo(Application);
    EXPECT_EQ(f->cmbImpressoras->Items()->Count(), 0) << "no printers, no empty entry";
    EXPECT_TRUE(f->FNomeImpressora.isEmpty()) << "the steps after the bad value are skipped";
    f->Free();
  }
  EXPECT_TRUE(erro.contains("abc")) << erro.toStdString();
}

// ---------------------------------------------------------------- selection

class SelecaoTest : public NativoTest {
protected:
  // The form under test, created in `SetUp` with `Application` as its owner. The helpers below
  // walk its shipping-list query and move that query's current row.
  TF_eDoc_Nativo* f = nullptr;
  void SetUp() override {
    NativoTest::SetUp();
    // Key 14 of `clausula_in` tells the form which shipping lists to read. Old rows are deleted
    // first, so list 77 is the only one and its 51 documents are the whole grid.
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 77)");
    // Fifty-one rows are one more than the 50 named in the question, the smallest grid that goes
    // over it. The ids run from 9200 to 9250 and the numbers from 5000 to 5050. Every third row,
    // starting with the first, is authorised: 17 with "A" and 34 with "D".
    for (int i = 0; i < 51; ++i) {
      const int id = 9200 + i;
      Nota(id, i % 3 == 0 ? "A" : "D", 5000 + i);
      Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 77 where id_nota_fiscal = " + std::to_string(id));
      // The list holds its exit invoices.
      Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, sequencial_romaneio, "
           "id_nota_fiscal) values (" + std::to_string(990000 + id) + ", 2, " + std::to_string(5000 + i) + ", 77, " +
           std::to_string(id) + ")");
    }
    // Two documents of one number: each is its own row.
    Exec("update tavro_nfe.nota_fiscal set numero_documento = 5001 where id_nota_fiscal = 9202");
    // The form is created directly and not by the factory, so the global pointer is set here by
    // hand for the code that finds the manager through it.
    f = new TF_eDoc_Nativo(Application);
    F_eDoc_Nativo = f;
    // The other tabs are hidden and the shipping list made the active page before its query opens.
    // The select buttons and `selecionarNFe` used below are thus pointed at this grid.
    for (TTabSheet* t : {f->TabSheetNFe, f->TabSheetCTe, f->TabSheetNFSe, f->TabSheetOrdemCompra, f->TabSheetViagem,
                         f->TabSheetMDFe})
      t->SetTabVisible(false);
    f->PageControl1->SetActivePage(f->TabSheetRomaneio);
    f->Q_Romaneio->Open();
  }
  // Ids of the rows marked in `SEL`, in the order of the query. The controls are disabled during
  // the walk so that the grid does not follow the cursor, and the query is left at its end.
  // Callers that compare with an ascending list have to sort the result first.
  std::vector<int> Marcadas() {
    f->Q_Romaneio->DisableControls();
    std::vector<int> r;
    for (f->Q_Romaneio->First(); !f->Q_Romaneio->Eof(); f->Q_Romaneio->Next())
      if (f->Q_Romaneio->FieldByName("SEL")->AsInteger() == 1) r.push_back(f->Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger());
    f->Q_Romaneio->EnableControls();
    return r;
  }
  // The first `n` ids in the query's own order, returned sorted. Taking them from the query
  // instead of assuming 9200 to 9249 keeps the test correct if the ordering changes. With fewer
  // rows than `n`, all of them are returned.
  std::vector<int> PrimeirasDoGrid(int n) {
    std::vector<int> r;
    for (f->Q_Romaneio->First(); !f->Q_Romaneio->Eof() && int(r.size()) < n; f->Q_Romaneio->Next())
      r.push_back(f->Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger());
    std::sort(r.begin(), r.end());
    return r;
  }
};

TEST_F(SelecaoTest, FiftyOneShippingListRowsAnsweredYesAndNo) {
  // Each answer has to be scripted before the click, as the question opens inside it. Yes keeps
  // the mark on the first 50 rows; No marks all 51, including 9201 and 9202, which share number
  // 5001 and could not be told apart by number.
  ui.expectBox("Deseja selecionar apenas as 50 primeiras NFe´s ?", mrYes);
  f->b_SelecionarTodos->Click();
  auto m = Marcadas();
  std::sort(m.begin(), m.end());
  EXPECT_EQ(m, PrimeirasDoGrid(50));
  ui.expectBox("Deseja selecionar apenas as 50 primeiras NFe´s ?", mrNo);
  f->b_SelecionarTodos->Click();
  EXPECT_EQ(Marcadas().size(), 51u) << "both documents of number 5001 are marked";
  f->b_DesmarcarTodos->Click();
  EXPECT_TRUE(Marcadas().empty());
}

TEST_F(SelecaoTest, AFilteredGridMarksOnlyItsRowsAndInvertingTwiceGivesItBack) {
  // The marks as the query set them at open. They are needed later because select-all under a
  // filter must leave the rows outside the filter exactly as they were.
  const auto abertura = Marcadas();
  f->DBTVRomaneio->SetShowFilterRow(true);
  const int documento = f->DBTVRomaneio->Columns()->ByFieldName("NUMERO_DOCUMENTO")->Index();
  f->DBTVRomaneio->SetColumnFilter(documento, "502");  // documents 5020..5029
  f->b_SelecionarTodos->Click();
  // The expected result is a union: the ten rows whose number contains "502", plus the rows that
  // were already marked at open. Rows outside the filter that were unmarked must not appear.
  std::vector<int> esperadas;
  f->Q_Romaneio->DisableControls();
  for (f->Q_Romaneio->First(); !f->Q_Romaneio->Eof(); f->Q_Romaneio->Next()) {
    const int id = f->Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger();
    const bool filtrada = f->Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsString().contains("502");
    if (filtrada || std::find(abertura.begin(), abertura.end(), id) != abertura.end()) esperadas.push_back(id);
  }
  f->Q_Romaneio->EnableControls();
  auto m = Marcadas();
  std::sort(m.begin(), m.end());
  std::sort(esperadas.begin(), esperadas.end());
  EXPECT_EQ(m, esperadas) << "rows filtered away keep their value at open";

  // The filter goes away first, so that inverting covers the whole grid. After one inversion the
  // number of marked rows must be the complement of 51: with 40 marked before, 11 would remain.
  f->DBTVRomaneio->ClearFilters();
  const auto antes = Marcadas();
  f->b_InverterSelecao->Click();
  EXPECT_EQ(Marcadas().size(), 51u - antes.size());
  f->b_InverterSelecao->Click();
  // The two lists are compared without sorting, since both come from the same walk over an
  // unchanged query. The order has to match as well as the ids.
  EXPECT_EQ(Marcadas(), antes);

  // The selection handed to the operations is what the grid shows marked.
  f->DBTVRomaneio->SetColumnFilter(documento, "502");
  // All ten filtered rows were marked earlier and the double inversion restored them. The
  // selection must therefore have ten rows, although other rows outside the filter may be marked
  // too.
  TQuery* sel = f->selecionarNFe();
  int n = 0;
  for (sel->First(); !sel->Eof(); sel->Next()) ++n;
  EXPECT_EQ(n, 10);
}

TEST_F(SelecaoTest, PendingSlipsCellIsRedWithItsImageOnlyAboveZero) {
  // Three slip titles of 9201's exit invoice without a stored slip.
  for (int p = 1; p <= 3; ++p) {
    // The titles get ids 7001 to 7003 and the charge type marked 'CO', taken from whatever such
    // type the database has. None of them has a stored slip, so all three count as pending.
    Exec("insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, valor, "
         "id_especie_cobranca) values (" + std::to_string(7000 + p) + ", 2, '9201/" + std::to_string(p) + "', 100, "
         "(select min(id_especie_cobranca) from tavro_fin.especie_cobranca where tipo = 'CO'))");
    // The link goes to exit invoice 999201, which is 990000 + 9201 by the rule used in `SetUp`.
    // With another number the titles would count for a different row or for none.
    Exec("insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida) values (" +
         std::to_string(7000 + p) + ", 999201)");
  }
  // The query was opened in `SetUp`, before these titles existed, so it is reopened for the
  // pending count to be read again.
  f->Q_Romaneio->Close();
  f->Q_Romaneio->Open();
  TColumn* col = f->DBTVRomaneio->Columns()->ByFieldName("QUANTIDADE_BOLETOS_PENDENTES");
  ASSERT_NE(col, nullptr);
  // Two rows, one on each side of zero. 9201 has three pending slips and must be red with image 0;
  // 9200 has none and keeps the normal text colour and image -1. The draw routine's return value
  // must agree with the presence of the image.
  for (const auto& [id, texto, imagem] : {std::tuple{9201, "3", true}, std::tuple{9200, "0", false}}) {
    ASSERT_TRUE(f->Q_Romaneio->Locate("ID_NOTA_FISCAL", id));
    TCellLook look;
    EXPECT_EQ(f->DBTVRomaneioCustomDrawCell(col, look), imagem);
    EXPECT_EQ(look.FontColor, imagem ? clRed : clWindowText);
    EXPECT_EQ(look.Image, imagem ? 0 : -1);
    EXPECT_EQ(f->DBTVRomaneio->CellText(f->Q_Romaneio->RecNo(), col->Index()), texto);
    // What the grid paints: the image only beside a count above zero.
    auto* vista = f->DBTVRomaneio->Widget()->findChild<QAbstractItemView*>();
    ASSERT_NE(vista, nullptr);
    // The painted column is found by its caption, so the check does not rely on the view numbering
    // its columns in the same way as the grid's column list.
    int coluna = -1;
    for (int i = 0; i < vista->model()->columnCount(); ++i)
      if (vista->model()->headerData(i, Qt::Horizontal).toString() == col->Title()->Caption()) coluna = i;
    ASSERT_GE(coluna, 0);
    // `RecNo` counts from 1 and the model's rows from 0, hence the subtraction. `CellText` above
    // takes the record number as it is.
    const QVariant desenho = vista->model()->index(f->Q_Romaneio->RecNo() - 1, coluna).data(Qt::DecorationRole);
    EXPECT_EQ(desenho.isValid(), imagem);
  }
}

// ---------------------------------------------------------------- shared routines

TEST_F(NativoTest, ModeListByStateDiffersFromTheParametersSvcColumn) {
  auto* f = new TF_eDoc_Nativo(Application);
  // The list of modes and the `SVC` column of the parameters follow different rules, and the test
  // holds both. For CE and PI the box offers SVC-AN while the column says SVC-RS; for SP and BA
  // they agree. An empty state has no contingency server in the list, and its null last field
  // skips the column check.
  const struct {
    const char* uf;
    QStringList modos;
    const char* rotulo;
    const char* svcParametros;
  } casos[] = {{"SP", {"Normal", "SVC-AN", "EPEC"}, "Situação SVC-AN", "SVC-AN"},
               {"CE", {"Normal", "SVC-AN", "EPEC"}, "Situação SVC-AN", "SVC-RS"},
               {"PI", {"Normal", "SVC-AN", "EPEC"}, "Situação SVC-AN", "SVC-RS"},
               {"BA", {"Normal", "SVC-RS", "EPEC"}, "Situação SVC-RS", "SVC-RS"},
               {"", {"Normal", "EPEC"}, "Situação SCAN", nullptr}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.uf);
    // The caption is put back before each case. The empty state is expected to leave it alone,
    // which could not be seen if the text of the previous state were still there.
    f->Label22->SetCaption("Situação SCAN");
    f->spdNFe->UF = c.uf;
    f->carregaModosNFe();
    QStringList lidos;
    for (int i = 0; i < f->comboModo->Items()->Count(); ++i) lidos << f->comboModo->Items()->Strings(i);
    EXPECT_EQ(lidos, c.modos);
    EXPECT_EQ(f->Label22->Caption(), QString::fromUtf8(c.rotulo));
    if (!c.svcParametros) continue;
    // The component's state drives the list, but the column comes from the company's row. The
    // state is written there too and the query reopened, so that both readings speak of the same
    // state.
    Exec(std::string("update tavro_fis.empresa set uf = '") + c.uf + "' where codigo_empresa = 2");
    f->Q_Parametros->Close();
    f->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetAsInteger(2);
    f->Q_Parametros->Open();
    EXPECT_EQ(f->Q_Parametros->FieldByName("SVC")->AsString(), c.svcParametros);
  }
  f->Free();
}

TEST_F(NativoTest, ServerClientRefusesBlankSettings) {
  auto* f = new TF_eDoc_Nativo(Application);
  // All six settings are filled first, so the client is accepted once. This also leaves a server
  // address in the form that the refused calls below have to clear.
  Exec("update tavro_nfe.parametros set edoc_host = 'localhost', edoc_porta = '8118', edoc_grupo = 'g', "
       "edoc_usuario = 'u', edoc_senha = 's', edoc_delimitador = '|' where codigo_empresa = 2");
  f->Q_NFe->ParamByName("ID_NOTA_FISCAL").SetAsInteger(9001);
  f->Q_NFe->Open();
  f->configurarClienteEdoc();
  EXPECT_EQ(f->ServerURL, "http://localhost:8118");
  EXPECT_EQ(f->delimitador, "|");
  const struct {
    const char* coluna;
    const char* mensagem;
  } casos[] = {{"edoc_host", "Atenção! Host não configurado!"},        {"edoc_porta", "Atenção! Porta não configurada!"},
               {"edoc_grupo", "Atenção! Grupo não configurado!"},      {"edoc_usuario", "Atenção! Usuario não configurado!"},
               {"edoc_senha", "Atenção! Senha não configurada!"},      {"edoc_delimitador", "Atenção! Delimitador não configurado!"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.coluna);
    // Two spaces stand for a blank setting, so a check for an empty text alone would not be
    // enough. `abreParametros` then reads the row again before the client is configured.
    Exec(std::string("update tavro_nfe.parametros set ") + c.coluna + " = '  ' where codigo_empresa = 2");
    f->abreParametros();
    try {
      f->configurarClienteEdoc();
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensagem));
    }
    EXPECT_TRUE(f->ServerURL.isEmpty());
    // The column gets a value again, so that the next case has one blank setting only and its
    // message can name no other. The port, too, is filled with "x", and the following cases get
    // past it: it is checked for being blank, not for being a number.
    Exec(std::string("update tavro_nfe.parametros set ") + c.coluna + " = 'x' where codigo_empresa = 2");
  }
  f->Free();
}

TEST_F(NativoTest, LogLinesButtonsAndTheCommunicationNotice) {
  auto* f = new TF_eDoc_Nativo(Application);
  f->exibirLog("Passo", clBlack);
  f->exibirLog("", clBlack);
  f->exibirLog("Falhou", clRed);
  EXPECT_EQ(f->RichProgresso->Lines()->Count(), 3);
  // After this change of the company's country code, a line written to the log also opens a box
  // with the same text. The three lines above were logged before the change and needed no box.
  Exec("update tavro.config_tavro set codigo_pais_empresa = 5860");
  ui.expectBox(QStringLiteral("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\rX"), mrOk);
  f->exibirLog("X", clGreen);
  f->exibirLog("", clBlack);  // a separator shows no box

  // The reply is recognised by its text about an expired certificate. The notice keeps the
  // sentence with the date, the progress box gives way to the panel, and sending is disabled. A
  // reply without that text, as "ok" below, undoes all of it, so the method both sets and clears
  // the state.
  EXPECT_TRUE(f->verificaCertificadoVencido("erro|EspdCert|Certificado vencido em 01/01/2020 10:00:00 - renove agora"));
  EXPECT_TRUE(f->pnlStatusComunicacaoManager->Visible());
  EXPECT_TRUE(f->MemoMensagemFalhaComunicacao->Lines()->Text().contains("Atenção! Certificado vencido em 01/01/2020"));
  EXPECT_FALSE(f->GroupBoxProgresso->Visible());
  EXPECT_FALSE(f->btnEnvia->Enabled());
  EXPECT_TRUE(f->btnComprovante->Enabled()) << "the extras stay usable";
  EXPECT_TRUE(f->btnGerarBoleto->Enabled());
  EXPECT_FALSE(f->verificaCertificadoVencido("ok"));
  EXPECT_FALSE(f->pnlStatusComunicacaoManager->Visible());
  EXPECT_TRUE(f->btnEnvia->Enabled());
  EXPECT_TRUE(f->GroupBoxProgresso->Visible());

  f->TimerAtualizaStatus->SetEnabled(true);
  f->btnAtualizaStatus->SetEnabled(false);
  // The tick is called directly instead of waiting for the interval. It must enable the button and
  // stop its own timer, so that one cooling-down period ends in one tick.
  f->TimerAtualizaStatus->OnTimer(f->TimerAtualizaStatus);
  EXPECT_TRUE(f->btnAtualizaStatus->Enabled());
  EXPECT_FALSE(f->TimerAtualizaStatus->Enabled());

  // The reasons are separated by semicolons and blank pieces are dropped: " a ;; b;  " gives four
  // pieces, of which only the two with text remain. No reason is chosen beforehand, so the user
  // has to pick one.
  f->carregaMotivosContingencia(" a ;; b;  ");
  EXPECT_EQ(f->ComboBoxMotivoContingencia->Items()->Count(), 2);
  EXPECT_EQ(f->ComboBoxMotivoContingencia->ItemIndex(), -1);
  f->Free();
}

TEST_F(NativoTest, UserPreferenceRowTakesItsIdAndIsSavedAtOnce) {
  // The employee row of the connected user gets a known entity id. The count checked next makes
  // sure exactly one row matched the user name; with none, the preferences would belong to nobody
  // the test can look up.
  Exec("update tavro_rh.funcionario set id_entidade = 4242 where upper(username) = trim(user)");
  ASSERT_EQ(Scalar("select count(*) from tavro_rh.funcionario where id_entidade = 4242").asInt(), 1);
  Exec("delete from tavro.usuario_preferencias where id_entidade = 4242");
  auto* f = new TF_eDoc_Nativo(Application);
  f->carregaPreferenciasUsuario();
  TQuery* q = f->Q_UsuarioPreferencias;
  // With no stored row the query is left in insert, with its own id and the entity already filled
  // in. The database still has no row at this point; it appears with the `Post` below.
  EXPECT_EQ(q->State(), dsInsert);
  EXPECT_GT(q->FieldByName("ID_USUARIO_PREFERENCIAS")->AsInteger(), 0);
  EXPECT_EQ(q->FieldByName("ID_ENTIDADE")->AsInteger(), 4242);
  EXPECT_EQ(Scalar("select count(*) from tavro.usuario_preferencias where id_entidade = 4242").asInt(), 0)
      << "nothing in the form saves it";
  q->FieldByName("IMPRESSORA")->SetAsString("Termica");
  q->FieldByName("UTILIZA_IMPRESSAO_EDOC")->SetAsInteger(2);
  q->Post();
  EXPECT_EQ(Scalar("select impressora from tavro.usuario_preferencias where id_entidade = 4242").asText(), "Termica");
  // Loading again finds the saved row, so the query now opens in edit. That a second load does not
  // insert again keeps one row for the entity.
  f->carregaPreferenciasUsuario();
  EXPECT_EQ(q->State(), dsEdit);
  f->Free();
}

}  // namespace

namespace {

TEST_F(NativoTest, WhatTheBuilderReadsOfTheFormAndTheDatabase) {
  auto* f = new TF_eDoc_Nativo(Application);
  // Only the homologation caption gives "H". An empty caption, as before a status was read, and a
  // production one in lower case both give "P".
  for (const auto& [legenda, letra] : {std::pair{"", "P"}, std::pair{"Homologação", "H"}, std::pair{"produção", "P"}}) {
    f->lblAmbiente->SetCaption(QString::fromUtf8(legenda));
    EXPECT_EQ(f->letraAmbiente(), letra) << legenda;
  }

  // The reform from the installation's start date (01/01/2026 in the demo); a failing call reads 0.
  Exec("update tavro_nfe.nota_fiscal set data_emissao = to_date('31/12/2025', 'dd/mm/yyyy') where id_nota_fiscal = 9001");
  // The invoices are dated one day before the start and on the start date itself, so the first day
  // already counts: 31/12/2025 gives 0 and 01/01/2026 gives 1.
  EXPECT_EQ(TF_eDoc_Nativo::reformaTributariaAtiva(9001), 0);
  Exec("update tavro_nfe.nota_fiscal set data_emissao = to_date('01/01/2026', 'dd/mm/yyyy') where id_nota_fiscal = 9001");
  EXPECT_EQ(TF_eDoc_Nativo::reformaTributariaAtiva(9001), 1);
  // The invoice still has the date that gave 1 just above, so the 0 below can only come from the
  // failing statement. The error is swallowed and read as "not active" instead of being raised to
  // the caller.
  db->failStatement(1, 6550, "PLS-00302: component must be declared");
  EXPECT_EQ(TF_eDoc_Nativo::reformaTributariaAtiva(9001), 0);

  TF_eDoc_Nativo::limparChavesReferenciadas();
  // Referenced keys are kept as text in the `caracter` column under key 33, where other selections
  // use `numero`. The list is cleared first, so the single value read below is the one registered
  // here.
  TF_eDoc_Nativo::registrarChaveReferenciada("35260111111111000111550010000000011000000010");
  EXPECT_EQ(Scalar("select caracter from tavro.clausula_in where chave = 33").asText(),
            "35260111111111000111550010000000011000000010");
  TF_eDoc_Nativo::limparChavesReferenciadas();
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 33").asInt(), 0);

  // Freight paid by the issuer without a carrier breaks the database's rule.
  Exec("update tavro_nfe.nota_fiscal set modalidade_frete = 0, sequencial_transportadora = null where id_nota_fiscal = 9001");
  try {
    TF_eDoc_Nativo::validarRegraTransportadora(9001);
    ADD_FAILURE() << "freight without a carrier passed";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Problemas na Validação\r")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("não informa a transportadora")) << e.Message().toStdString();
  }
  // The carrier is still missing, but freight mode 9 does not require one. The rule depends on the
  // two fields together, not on the carrier alone.
  Exec("update tavro_nfe.nota_fiscal set modalidade_frete = 9, sequencial_transportadora = null where id_nota_fiscal = 9001");
  EXPECT_NO_THROW(TF_eDoc_Nativo::validarRegraTransportadora(9001));
  EXPECT_EQ(TF_eDoc_Nativo::modeloDocumentoNFe(9001), "55");

  Exec("update tavro_rh.funcionario set id_entidade = 4343 where upper(username) = trim(user)");
  Exec("delete from tavro.usuario_preferencias where id_entidade = 4343");
  Exec("insert into tavro.usuario_preferencias (id_usuario_preferencias, id_entidade, utiliza_impressao_edoc, impressora) "
       "values (88001, 4343, 0, 'Termica')");
  // The stored printer is "Termica" in all three passes, yet it is used only when the preference
  // is 2. With 0 or 1 the method gives an empty name, so a filled printer field does not by itself
  // mean it is used.
  for (const auto& [uso, impressora] : {std::pair{0, ""}, std::pair{1, ""}, std::pair{2, "Termica"}}) {
    Exec("update tavro.usuario_preferencias set utiliza_impressao_edoc = " + std::to_string(uso) + " where id_entidade = 4343");
    f->carregaPreferenciasUsuario();
    EXPECT_EQ(f->impressoraEdoc(), impressora) << uso;
  }
  f->Free();
}

}  // namespace

namespace {

// The demo's shipping list of the components company, as its entry opens it.
TEST_F(NativoTest, DemoShippingListOpensWithItsSelectionAndPendingSlips) {
  const int romaneio = 2;
  Exec("delete from tavro.clausula_in where chave = 14");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(romaneio) + ")");
  // The script for the modal form is pushed before the entry is called, because the entry returns
  // only after the form has closed. The returned `mrOk` is what closes it.
  ModalScript::push("F_eDoc_Nativo", [](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    EXPECT_TRUE(f.TabSheetRomaneio->TabVisible());
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    EXPECT_TRUE(f.Panel4->Visible());
    EXPECT_EQ(f.ClientHeight(), 600);
    int marcadas = 0, pendentes = 0;
    // One walk adds up both figures. `SEL` holds 0 or 1, so its sum is the number of marked rows:
    // two of the three documents of the list.
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      marcadas += f.Q_Romaneio->FieldByName("SEL")->AsInteger();
      pendentes += f.Q_Romaneio->FieldByName("QUANTIDADE_BOLETOS_PENDENTES")->AsInteger();
    }
    EXPECT_EQ(f.Q_Romaneio->RecordCount(), 3);
    EXPECT_EQ(marcadas, 2) << "typing and processing come selected";
    EXPECT_EQ(pendentes, 2);
    // Building the selection also counts the re-entries among the marked rows. The counter is
    // therefore read after this call and not after the grid opens.
    f.selecionarNFe();
    EXPECT_EQ(f.V_QtdeReentradaSelecionado, 1);
    f.configuraAbaAtiva();
    EXPECT_EQ(f.LblDanfeDacte->Caption(), "DAMDFE");
    EXPECT_GE(f.btnImprime->Left(), f.btnPreview->Left() + f.btnPreview->Width());
    Png(f, "nativo_romaneio");
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
  QCoreApplication::processEvents();
}

}  // namespace

namespace {

// The slip-registration query is filtered by the tab shown when it opens.
TEST_F(NativoTest, SlipRegistrationQueryFollowsTheTabShown) {
  // Two open slip titles with their exit invoice, bank and customer, as the registration reads them.
  const std::string banco = Scalar("select min(codigo_banco) from tavro_fin.banco").asText();
  const std::string cliente = Scalar("select min(codigo_cliente) from tavro_fin.cliente").asText();
  // A charge type of the test's own makes the two titles slips whatever the database holds. Both
  // titles are open and differ only in the exit invoice behind them: 770008 belongs to NF-e 9001,
  // and 770007 has no NF-e.
  Exec("insert into tavro_fin.especie_cobranca (id_especie_cobranca, descricao, tipo) values (770009, 'Boleto', 'CO')");
  Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, id_nota_fiscal) "
       "values (770008, 2, 4711, 9001)");
  Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida) values (770007, 2, 9999)");
  for (const char* t : {"770001, 2, '4711/1'", "770002, 2, '9999/1'"}) {
    Exec(std::string("insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, valor, "
                     "data_vencimento, id_especie_cobranca, codigo_banco, codigo_cliente) values (") +
         t + ", 100, sysdate + 10, 770009, " + banco + ", " + cliente + ")");
    // The title's id is the first six characters of the value list, 770001 or 770002. The one
    // numbered 4711 is tied to exit invoice 770008, the other to 770007.
    Exec(std::string("insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida) "
                     "values (") + std::string(t).substr(0, 6) + (std::string(t).find("4711") != std::string::npos ? ", 770008)" : ", 770007)"));
  }
  auto* f = new TF_eDoc_Nativo(Application);
  f->TabSheetRomaneio->SetTabVisible(false);  // as the NF-e entry leaves it
  f->Q_NFe->ParamByName("ID_NOTA_FISCAL").SetAsInteger(9001);
  f->Q_NFe->Open();
  f->Q_ParametrosPlugBoleto->Open();
  // Opening the query also writes the filter list: one row under key 10, as only one title belongs
  // to the NF-e shown. Title 770002 exists and is open but must stay out.
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 10").asInt(), 1);
  EXPECT_EQ(f->Q_ParametrosPlugBoleto->RecordCount(), 1);
  EXPECT_EQ(f->Q_ParametrosPlugBoleto->FieldByName("SEQUENCIAL_TITULO_RECEBER")->AsInteger(), 770001);
  EXPECT_TRUE(f->Q_ParametrosPlugBoleto->SQL().Text().contains("ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER"));
  f->Q_ParametrosPlugBoleto->Close();
  // The filter and the order are added to the text at each open. If they were appended to the
  // already changed text, the second open would carry two ORDER BY clauses, which is what the
  // count below rules out.
  f->Q_ParametrosPlugBoleto->Open();  // the text starts from its design each time
  EXPECT_EQ(f->Q_ParametrosPlugBoleto->SQL().Text().count("ORDER BY"), 1);
  f->Free();
}

}  // namespace

namespace {

// Two CT-e of one number are two rows: select-all finds each by its id.
TEST_F(NativoTest, TwoCTeOfOneNumberAreBothMarked) {
  Exec("insert into tavro_fis.categoria_cte (id_categoria_cte, descricao, documento_manual) values (9901, 'Manual', 1)");
  // Four documents with the same number and series: two authorised, one typed in a manual category
  // and one typed without a category. Only the id tells them apart, so a search by number would
  // mark the first one again and again.
  const struct {
    int id;
    const char* situacao;
    const char* categoria;
  } ctes[] = {{99001, "A", "null"}, {99002, "A", "null"}, {99003, "D", "9901"}, {99004, "D", "null"}};
  Exec("delete from tavro.clausula_in where chave = 15");
  for (const auto& c : ctes) {
    Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao, id_categoria_cte, fechado) "
         "values (" + std::to_string(c.id) + ", 2, 321, '1', '" + c.situacao + "', " + c.categoria + ", 1)");
    Exec("insert into tavro.clausula_in (chave, numero) values (15, " + std::to_string(c.id) + ")");
  }
  auto* f = new TF_eDoc_Nativo(Application);
  for (TTabSheet* t : {f->TabSheetNFe, f->TabSheetRomaneio, f->TabSheetOrdemCompra, f->TabSheetViagem})
    t->SetTabVisible(false);
  f->Q_Cte->Open();
  auto marcadas = [&] {
    std::vector<int> r;
    for (f->Q_Cte->First(); !f->Q_Cte->Eof(); f->Q_Cte->Next())
      if (f->Q_Cte->FieldByName("SEL")->AsInteger() == 1) r.push_back(f->Q_Cte->FieldByName("ID_CTE")->AsInteger());
    return r;
  };
  // At open only a typed, non-manual document is selected. Of the four, 99001 and 99002 are
  // already authorised and 99003 is manual, which leaves 99004.
  EXPECT_EQ(marcadas(), std::vector<int>{99004}) << "a manual document is not selected at open";
  f->b_SelecionarTodos->Click();
  // Select-all overrides the rule used at open and marks the manual document and the authorised
  // ones too. Inverting then has all four to clear, so none remains.
  EXPECT_EQ(marcadas(), (std::vector<int>{99001, 99002, 99003, 99004}));
  f->b_InverterSelecao->Click();
  EXPECT_TRUE(marcadas().empty());
  f->Free();
}

// ---------------------------------------------------------------- CT-e entry, EPEC control, point of sale

TEST_F(NativoTest, CTeEntryShowsItsTabModesStatusAndSelection) {
  // The list under key 15 is emptied so that the first call finds nothing to manage and ends in
  // the box. That call shows no form, and the test frees the manager itself.
  Exec("delete from tavro.clausula_in where chave = 15");
  // The CT-e component as the factory configures it for a carrier of São Paulo.
  auto manager = [] {
    auto* f = new TF_eDoc_Nativo(Application);
    f->spdCTe->UF = "SP";
    f->spdCTe->CaminhoCertificado = Pki().a1;
    f->spdCTe->SetSenhaCertificado(QString::fromLatin1(kSenha));
    return f;
  };
  ui.expectBox("Nenhum documento eletrônico (Próprio) a ser gerenciado", mrOk);
  TF_eDoc_Nativo* vazio = manager();
  vazio->gerenciarCTe();
  vazio->Free();

  // One typed and one authorised CT-e, both closed, with numbers 11 and 12 taken from the ids.
  // Both are listed, but only the typed one may come selected.
  for (int id : {99011, 99012}) {
    Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao, fechado) values (" +
         std::to_string(id) + ", 2, " + std::to_string(id - 99000) + ", '1', '" + (id == 99011 ? "D" : "A") + "', 1)");
    Exec("insert into tavro.clausula_in (chave, numero) values (15, " + std::to_string(id) + ")");
  }
  bool mostrado = false;
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    mostrado = true;
    EXPECT_TRUE(f.TabSheetCTe->TabVisible());
    for (TTabSheet* t : {f.TabSheetNFe, f.TabSheetDFe, f.TabSheetRomaneio, f.TabSheetMDFe, f.TabSheetViagem})
      EXPECT_FALSE(t->TabVisible());
    EXPECT_TRUE(f.Panel4->Visible());
    // The text is split at either kind of line end, so the check compares the modes and not the
    // line break used by the list. São Paulo, set as the state above, is what puts SVC-SP in the
    // third place.
    EXPECT_EQ(f.comboModo->Items()->Text().split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts),
              (QStringList{"Normal", "FS-DA", "SVC-SP", "EPEC", "NFF"}));
    EXPECT_EQ(f.comboModo->Text(), "Normal");
    EXPECT_EQ(f.Label22->Caption(), "Situação SVC-SP");
    EXPECT_EQ(f.ComboBoxMotivoContingencia->Items()->Count(), 2);
    // The CT-e component has no status service yet: the label says so.
    EXPECT_EQ(f.lblSefaz->Caption(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(f.lblAmbiente->Caption(), "Homologação");
    TQuery* sel = f.selecionarCTe();
    EXPECT_EQ(sel->RecordCount(), 1);
    EXPECT_EQ(sel->FieldByName("ID_CTE")->AsInteger(), 99011) << "only the typed CT-e comes selected";
    Png(f, "nativo_cte");
    return mrOk;
  });
  manager()->gerenciarCTe();
  QCoreApplication::processEvents();
  EXPECT_TRUE(mostrado);
}

TEST_F(NativoTest, TripEntryShowsItsCTeAndItsManifests) {
  auto manager = [] {
    auto* f = new TF_eDoc_Nativo(Application);
    f->spdCTe->UF = "MS";
    f->spdCTe->CaminhoCertificado = Pki().a1;
    f->spdCTe->SetSenhaCertificado(QString::fromLatin1(kSenha));
    return f;
  };
  // This entry reads trip ids from key 14, the same key that carries shipping lists for the
  // shipping-list entry. It is cleared here first for the empty case and later receives trip 501.
  Exec("delete from tavro.clausula_in where chave = 14");
  ui.expectBox("Nenhum documento eletrônico a ser gerenciado", mrOk);
  TF_eDoc_Nativo* vazio = manager();
  vazio->gerenciarViagem();
  vazio->Free();

  Exec("insert into tavro.clausula_in (chave, numero) values (14, 501)");
  // The trip of the company's own issuer, its two closed CT-e named by its orders.
  Exec("insert into tavro_fis.cte_viagem (id_cte_viagem, codigo_empresa, cpf_cnpj_emitente) select 501, 2, e.cpf_cnpj "
       "from tavro_ven.entidade e where e.id_entidade = (select min(e.id_entidade) from tavro_ven.entidade e, tavro_fis.empresa m where m.codigo_empresa = 2 "
       "and tavro.so_numero(e.cpf_cnpj) = tavro.so_numero(m.cgc))");
  // Both CT-e are closed and issued by the entity whose tax number equals the company's once
  // punctuation is removed; the smallest id is taken in case several match. One is authorised and
  // one in process, and each is tied to the trip by an order row as well.
  for (int id : {99031, 99032}) {
    Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao, id_cte_viagem, fechado, "
         "id_emitente) select " + std::to_string(id) + ", 2, " + std::to_string(id - 99000) + ", '1', '" +
         (id == 99031 ? "A" : "P") + "', 501, 1, id_entidade from tavro_ven.entidade where id_entidade = (select min(e.id_entidade) from tavro_ven.entidade e, tavro_fis.empresa m where m.codigo_empresa = 2 "
       "and tavro.so_numero(e.cpf_cnpj) = tavro.so_numero(m.cgc))");
    Exec("insert into tavro_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, id_cte) values (" +
         std::to_string(id + 100) + ", 501, " + std::to_string(id) + ")");
  }
  Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, numero_mdfe, serie, situacao_fechamento, id_cte_viagem) "
       "values (99041, 2, 41, '1', 'F', 501)");
  bool mostrado = false;
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    mostrado = true;
    EXPECT_TRUE(f.TabSheetViagem->TabVisible());
    EXPECT_TRUE(f.TabSheetMDFe->TabVisible()) << "the trip's closed manifest";
    EXPECT_FALSE(f.TabSheetCTe->TabVisible());
    EXPECT_EQ(f.Q_Viagem->RecordCount(), 2);
    EXPECT_EQ(f.Q_MDFe->RecordCount(), 1);
    EXPECT_EQ(f.LblDanfeDacte->Caption(), "DACTE");
    EXPECT_TRUE(f.btnDocumentos->Visible());
    EXPECT_FALSE(f.btnComprovante->Visible());
    EXPECT_EQ(f.comboModo->Items()->Strings(2), "SVC-RS");
    TQuery* sel = f.selecionarCTe();
    EXPECT_EQ(sel->RecordCount(), 1);
    // Neither CT-e is in typing, so the selection here shows a rule of the trip grid: the one in
    // process, 99032, comes marked.
    EXPECT_EQ(sel->FieldByName("ID_CTE")->AsInteger(), 99032) << "the trip grid's selection: the CT-e in process";
    // Back on the trip tab from the manifests: the CT-e buttons, the DACTE row and the CT-e modes.
    f.PageControl1->SetActivePage(f.TabSheetMDFe);
    f.configuraAbaAtiva();
    EXPECT_EQ(f.LblDanfeDacte->Caption(), "DAMDFE");
    // The mode box is moved off its first entry before the tab changes. Finding index 0
    // afterwards, with SVC-RS still in the third place, shows that the list was built again for
    // the CT-e and set to Normal.
    f.comboModo->SetItemIndex(1);
    f.PageControl1->SetActivePage(f.TabSheetViagem);
    // Changing the active page from code does not stand for the user's click, so the routine that
    // arranges the tab is called by the test after each change of page.
    f.configuraAbaAtiva();
    EXPECT_EQ(f.LblDanfeDacte->Caption(), "DACTE");
    EXPECT_EQ(f.btnImprime->Left(), f.btnPreview->Left() + f.btnPreview->Width() + 4);
    for (TControl* c : std::initializer_list<TControl*>{f.btnDocumentos, f.btnPreview, f.btnExporta, f.btnInutiliza})
      EXPECT_TRUE(c->Visible()) << c->Name().toStdString();
    for (TControl* c : std::initializer_list<TControl*>{f.btnComprovante, f.btnTermoCompromisso, f.btnEncerra, f.BtnCertificados})
      EXPECT_FALSE(c->Visible()) << c->Name().toStdString();
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    EXPECT_EQ(f.comboModo->Items()->Strings(2), "SVC-RS");
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
    return mrOk;
  });
  manager()->gerenciarViagem();
  QCoreApplication::processEvents();
  EXPECT_TRUE(mostrado);
}

// The current shipping list's trip orders give the trip tab its CT-e and the list's manifests
// the MDF-e tab; another list's row reloads both, and the trip tab reads its list again.
TEST_F(NativoTest, ShippingListRowsDriveTheTripAndManifestTabs) {
  Exec("delete from tavro.clausula_in where chave = 14");
  // Two lists are open at once: list 2 comes from the demo data and list 3 is completed below with
  // its own invoice, trip order, CT-e and manifest. Moving from one to the other is what makes the
  // dependent tabs reload.
  for (int r : {2, 3}) Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(r) + ")");
  Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento, "
       "situacao, forma_emissao, sequencial_romaneio, sequencial_nota) values (9301, 2, 1, '1', 9301, 'D', 1, 3, 990301)");
  Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, sequencial_romaneio, "
       "id_nota_fiscal) values (990301, 2, 9301, 3, 9301)");
  // The second list's CT-e is tied by the order's own CT-e, not by its order.
  Exec("insert into tavro_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, sequencial_nota_saida, id_cte) "
       "values (7102, 7002, 990301, 99051)");
  Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao, id_cte_viagem) "
       "values (99051, 2, 51, '1', 'D', 7002)");
  Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa) values (3, 2)");
  Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, numero_mdfe, serie, situacao_fechamento, sequencial_romaneio) "
       "values (99061, 2, 61, '1', 'F', 3)");
  // The first list without a manifest: the demo's own manifest of list 2 leaves it here.
  Exec("update tavro_fis.mdfe set sequencial_romaneio = null where sequencial_romaneio = 2");
  // Numbers of the CT-e on the trip tab, joined by commas in the order of its query. A single text
  // compares both the rows and their order, and an unwanted extra row shows up in it.
  auto cte = [](TF_eDoc_Nativo& f) {
    QStringList n;
    for (f.Q_Viagem->First(); !f.Q_Viagem->Eof(); f.Q_Viagem->Next()) n << f.Q_Viagem->FieldByName("NUMERO_DOCUMENTO")->AsString();
    return n.join(u',').toStdString();
  };
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    EXPECT_EQ(f.Q_Romaneio->FieldByName("SEQUENCIAL_ROMANEIO")->AsInteger(), 2);
    EXPECT_TRUE(f.TabSheetViagem->TabVisible());
    EXPECT_EQ(cte(f), "3101") << "the demo list's CT-e through its trip order";
    EXPECT_EQ(f.v_id_viagem_romaneio, 7001);
    EXPECT_FALSE(f.TabSheetMDFe->TabVisible());
    f.Q_Romaneio->Next();  // the same list: nothing reloads
    EXPECT_EQ(f.v_id_viagem_romaneio, 7001);
    // The last row belongs to list 3, so moving there changes the list, the trip and the manifests
    // together. Going back to the first row must undo all three, including hiding the manifest tab
    // again.
    f.Q_Romaneio->Last();
    EXPECT_EQ(cte(f), "51");
    EXPECT_EQ(f.v_id_viagem_romaneio, 7002);
    EXPECT_EQ(f.v_sequencial_romaneio_viagem, 3);
    EXPECT_TRUE(f.TabSheetMDFe->TabVisible());
    EXPECT_EQ(f.Q_MDFe->FieldByName("ID_MDFE")->AsInteger(), 99061);
    f.Q_Romaneio->First();
    EXPECT_EQ(cte(f), "3101");
    EXPECT_FALSE(f.TabSheetMDFe->TabVisible());
    // A CT-e made meanwhile for the list's order shows when the trip tab is chosen.
    Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao, id_cte_viagem, "
         "id_cte_viagem_pedido) values (99052, 2, 3102, '1', 'D', 7001, 7101)");
    // The trip query was already open when CT-e 3102 was inserted, and the current list did not
    // change. The new document can appear only if choosing the tab reads the query again.
    f.PageControl1->SetActivePage(f.TabSheetViagem);
    f.configuraAbaAtiva();
    EXPECT_EQ(cte(f), "3101,3102");
    EXPECT_EQ(f.LblDanfeDacte->Caption(), "DACTE");
    Png(f, "nativo_romaneio_viagem");
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
  QCoreApplication::processEvents();
  // The callback sets no flag here. An empty script shows instead that the form was opened and its
  // checks were run.
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// Off the shipping-list tab, moving to another trip's CT-e loads that trip's manifests.
TEST_F(NativoTest, TripRowsLoadTheirTripsManifests) {
  Exec("delete from tavro.clausula_in where chave = 14");
  for (int v : {501, 502}) Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(v) + ")");
  // Two trips of the company's own issuer, each with its closed CT-e named by its order.
  const std::string emitente = "(select min(e.id_entidade) from tavro_ven.entidade e, tavro_fis.empresa m "
                               "where m.codigo_empresa = 2 and tavro.so_numero(e.cpf_cnpj) = tavro.so_numero(m.cgc))";
  // Trip and CT-e share their digits: trip 501 has CT-e 99501 and trip 502 has 99502. Each trip
  // has one CT-e, so one step in the grid is always a change of trip.
  for (int v : {501, 502}) {
    const std::string t = std::to_string(v), id = std::to_string(99000 + v);
    Exec("insert into tavro_fis.cte_viagem (id_cte_viagem, codigo_empresa, cpf_cnpj_emitente) select " + t +
         ", 2, cpf_cnpj from tavro_ven.entidade where id_entidade = " + emitente);
    Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao, id_cte_viagem, fechado, "
         "id_emitente) select " + id + ", 2, " + t + ", '1', 'D', " + t + ", 1, " + emitente + " from dual");
    Exec("insert into tavro_fis.cte_viagem_pedido (id_cte_viagem_pedido, id_cte_viagem, id_cte) values (" + id + ", " + t +
         ", " + id + ")");
  }
  // Only the second trip has a manifest. The MDF-e tab must therefore appear when the cursor moves
  // down and disappear when it goes back, so a tab left over from the previous trip is noticed.
  Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, numero_mdfe, serie, situacao_fechamento, id_cte_viagem) "
       "values (99042, 2, 42, '1', 'F', 502)");
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    EXPECT_FALSE(f.TabSheetMDFe->TabVisible()) << "the first trip has no manifest";
    // The move alone is the trigger: no method is called between it and the checks. The trip
    // remembered by the form and the manifests must already be those of the new row.
    f.Q_Viagem->Next();
    EXPECT_EQ(f.v_sequencial_viagem_selecionada, 502);
    EXPECT_TRUE(f.TabSheetMDFe->TabVisible());
    EXPECT_EQ(f.Q_MDFe->FieldByName("ID_MDFE")->AsInteger(), 99042);
    f.Q_Viagem->First();
    EXPECT_FALSE(f.TabSheetMDFe->TabVisible());
    return mrOk;
  });
  auto* f = new TF_eDoc_Nativo(Application);
  f->spdCTe->UF = "MS";
  f->spdCTe->CaminhoCertificado = Pki().a1;
  f->spdCTe->SetSenhaCertificado(QString::fromLatin1(kSenha));
  f->gerenciarViagem();
  QCoreApplication::processEvents();
}

TEST_F(NativoTest, MDFeEntryListsTheClosedManifestsWithTheirModes) {
  auto manager = [] {
    // The manager is configured on the MDF-e component only, as this entry works with that
    // document. The NF-e and CT-e components keep what the constructor gave them.
    auto* f = new TF_eDoc_Nativo(Application);
    f->spdMDFe->UF = "SP";
    f->spdMDFe->CaminhoCertificado = Pki().a1;
    f->spdMDFe->SetSenhaCertificado(QString::fromLatin1(kSenha));
    return f;
  };
  Exec("delete from tavro.clausula_in where chave = 16");
  ui.expectBox("Nenhum documento eletrônico (Próprio) a ser gerenciado", mrOk);
  TF_eDoc_Nativo* vazio = manager();
  vazio->gerenciarMDFe();
  vazio->Free();

  // The middle manifest is still open, with "A". All three ids go into the list under key 16, so
  // the two rows expected come from the form's own filter and not from the list.
  const struct { int id; const char* fechamento; } mdfes[] = {{99021, "F"}, {99022, "A"}, {99023, "F"}};
  for (const auto& m : mdfes) {
    Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, numero_mdfe, serie, situacao_fechamento) values (" +
         std::to_string(m.id) + ", 2, " + std::to_string(m.id - 99000) + ", '1', '" + m.fechamento + "')");
    Exec("insert into tavro.clausula_in (chave, numero) values (16, " + std::to_string(m.id) + ")");
  }
  bool mostrado = false;
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    mostrado = true;
    EXPECT_TRUE(f.TabSheetMDFe->TabVisible());
    EXPECT_FALSE(f.TabSheetCTe->TabVisible());
    EXPECT_EQ(f.Q_MDFe->RecordCount(), 2) << "an open manifest is not listed";
    EXPECT_EQ(f.comboModo->Items()->Count(), 2);
    EXPECT_EQ(f.comboModo->Text(), "Normal");
    EXPECT_EQ(f.comboModo->Items()->Strings(1), "Contingência");
    EXPECT_EQ(f.lblSefaz->Caption(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(f.lblAmbiente->Caption(), "Homologação");
    EXPECT_EQ(f.LblDanfeDacte->Caption(), "DAMDFE");
    EXPECT_EQ(f.btnImprime->Left(), f.btnPreview->Left() + f.btnPreview->Width() + 4) << "preview first, then print";
    EXPECT_TRUE(f.btnEncerra->Visible());
    EXPECT_FALSE(f.btnInutiliza->Visible());
    Png(f, "nativo_mdfe");
    return mrOk;
  });
  manager()->gerenciarMDFe();
  QCoreApplication::processEvents();
  EXPECT_TRUE(mostrado);
}

TEST_F(NativoTest, NFSeEntryShowsItsDocumentAndSelectsItWithItsTitle) {
  ui.expectBox("Nenhum documento eletrônico (Próprio) a ser gerenciado", mrOk);
  auto* vazio = new TF_eDoc_Nativo(Application);
  vazio->gerenciarNFSe(123456);
  vazio->Free();

  Nota(9003, "D", 4713);
  // The title is tied to the service invoice, so that selecting the invoice has something to carry
  // along. The selection below writes the invoice under key 1 and the title under key 10.
  Exec("insert into tavro_nfe.nota_fiscal_titulo (id_nota_fiscal, sequencial_titulo_receber) values (9003, 77001)");
  bool mostrado = false;
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    mostrado = true;
    EXPECT_TRUE(f.TabSheetNFSe->TabVisible());
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    EXPECT_TRUE(f.Panel1->Visible());
    EXPECT_EQ(f.ClientHeight(), 600);
    EXPECT_EQ(f.Q_NFSe->FieldByName("SEL")->AsInteger(), 1);
    f.selecionarNFe();
    EXPECT_EQ(Scalar("select numero from tavro.clausula_in where chave = 1").asInt(), 9003);
    EXPECT_EQ(Scalar("select numero from tavro.clausula_in where chave = 10").asInt(), 77001);
    Png(f, "nativo_nfse");
    // The mode is left on the last entry when the form closes. Only then does finding "Normal"
    // after the call show that the entry resets the box.
    f.comboModo->SetItemIndex(f.comboModo->Items()->Count() - 1);
    return mrOk;
  });
  auto* f = new TF_eDoc_Nativo(Application);
  f->gerenciarNFSe(9003);
  // Back from the form: the row in edit, the mode list on "Normal".
  EXPECT_EQ(f->Q_NFSe->State(), dsEdit);
  EXPECT_EQ(f->comboModo->Text(), "Normal");
  QCoreApplication::processEvents();
  EXPECT_TRUE(mostrado);
}

TEST_F(NativoTest, EpecControlArmsItsTimerAndCountsTheNFeLeftInEpec) {
  Nota(9002, "P", 4712);
  // Issue mode 4 together with situation "P" is what the control counts. The update after this one
  // authorises the other such documents of the company, so the expected count is 1 whatever the
  // demo data holds.
  Exec("update tavro_nfe.nota_fiscal set forma_emissao = 4 where id_nota_fiscal = 9002");
  // The demo's own EPEC NF-e of the company is authorised here: 9002 alone is left in EPEC.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where codigo_empresa = 2 and forma_emissao = 4 and "
       "id_nota_fiscal <> 9002");
  // The last two cases have the same FS-DA value, 0, but different box styles. With the control
  // off, the value is read and the box becomes owner-drawn. With the control on and no interval,
  // the reading stops at the warning, so the box keeps its plain style. A null permission in the
  // first case also leaves the plain list.
  const struct {
    const char* nome;
    const char* ativa;
    const char* intervalo;
    const char* fsda;
    bool aviso, timer, alerta;
    TComboBoxStyle estilo;
  } casos[] = {
      {"control on: every 5 minutes, one NF-e pending", "1", "5", "null", false, true, true, csDropDownList},
      {"control on without an interval: warning, nothing else read", "1", "0", "0", true, false, false, csDropDownList},
      {"control off", "0", "5", "0", false, false, false, csOwnerDrawFixed},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("update tavro_nfe.parametros set ativa_controle_epec = ") + c.ativa + ", controle_epec_intervalo = " +
         c.intervalo + " where codigo_empresa = 2");
    Exec(std::string("update tavro_ven.parametros set permite_contigencia_fsda = ") + c.fsda + " where codigo_empresa = 2");
    if (c.aviso)
      ui.expectBox("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor Verique!",
                   mrOk);
    Gerencia(9001, [&](TF_eDoc_Nativo& f) {
      EXPECT_EQ(f.TimerStandBy->Enabled(), c.timer);
      // The parameter is in minutes and the timer in milliseconds: 5 x 60 x 1000 = 300000.
      if (c.timer) EXPECT_EQ(f.TimerStandBy->Interval(), 300000);
      EXPECT_EQ(f.pnlAlerta->Visible(), c.alerta);
      EXPECT_EQ(f.pnlAlerta->Enabled(), c.alerta);
      if (c.alerta) {
        EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(), "Documentos em Contingência não Autorizados: 1 (Transmitir)");
        Png(f, "nativo_alerta_epec");
      }
      EXPECT_EQ(f.comboModo->Style(), c.estilo);
      if (!c.timer) return;
      // A tick in another mode leaves the strip; back in Normal it counts again.
      Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = 9002");
      f.comboModo->SetItemIndex(f.comboModo->Items()->IndexOf("EPEC"));
      f.TimerStandBy->OnTimer(f.TimerStandBy);
      EXPECT_TRUE(f.pnlAlerta->Visible());
      f.comboModo->SetItemIndex(0);
      f.TimerStandBy->OnTimer(f.TimerStandBy);
      EXPECT_FALSE(f.pnlAlerta->Visible());
      EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(), "Documentos em Contingência não Autorizados: 0 (Transmitir)");
      // The document goes back to "P" so that the later cases open with a pending EPEC document
      // again. Their hidden strip is then due to the control and not to an empty count.
      Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = 9002");
    });
  }
}

TEST_F(NativoTest, TheModeReadsByTheTextTheBoxShows) {
  auto* f = new TF_eDoc_Nativo(Application);
  f->comboModo->Clear();
  // The mode is found by the exact text of the entry. "epec" in lower case and the disabled FS-DA
  // entry match no known mode and fall back to Normal, code 1. A caption changed in the list must
  // therefore be changed in the reading as well.
  const struct { const char* texto; short codigo; const char* descricao; } casos[] = {
      {"Normal", 1, "Normal"}, {"EPEC", 4, "EPEC"}, {"FS-DA", 5, "FS-DA"}, {"SVC-AN", 6, "SVC-AN"},
      {"SVC-RS", 7, "SVC-RS"}, {"FS-DA (Desabilitado)", 1, "Normal"}, {"epec", 1, "Normal"}};
  for (const auto& c : casos) f->comboModo->Items()->Add(c.texto);
  int i = 0;
  for (const auto& c : casos) {
    f->comboModo->SetItemIndex(i++);
    const TFormaEmissao m = f->obterFormaEmissao();
    EXPECT_EQ(m.codigo, c.codigo) << c.texto;
    EXPECT_EQ(m.descricao, c.descricao) << c.texto;
    EXPECT_TRUE(m.MotivoContingencia.isEmpty());
  }
  f->Free();
}

TEST_F(NativoTest, CouponsCompanyOverThePointOfSaleConnection) {
  // The coupons live in the point-of-sale database; here it is the test's own connection.
  Exec("insert into tavro_pdv.cupom (id_cupom, codigo_empresa, sequencial_pdv, numero_cupom, situacao) "
       "values (77, 2, 1, 1201, 'A')");
  // The library adopts the fixture's connection in place of one to a point-of-sale server. It must
  // be handed back with a null before `pdv` goes out of scope, because `db` belongs to the fixture
  // and is still needed after the test body.
  TGlobal_Library pdv;
  pdv.AdotaConexao(db.get());
  EXPECT_EQ(TF_eDoc_Nativo::empresaCupom(77), 2);
  EXPECT_EQ(TF_eDoc_Nativo::empresaCupom(78), 0) << "an unknown coupon has no company";
  pdv.AdotaConexao(nullptr);
}

TEST_F(NativoTest, ServerDateOverThePointOfSaleConnection) {
  // This part has to come first, while no connection has been adopted. The method reports the
  // missing connection with its own message instead of falling back to the local clock.
  try {
    TF_eDoc_Nativo::fDataServidor();
    ADD_FAILURE() << "no point-of-sale connection: the date cannot be read";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Erro ao buscar a Data Servidor");
  }
  TGlobal_Library pdv;
  pdv.AdotaConexao(db.get());
  // The expected value counts days from 30/12/1899, the zero day of the date type, with the time
  // as a fraction. 02/01/1900 would be 3. The statements run one after the other, so the
  // comparison allows 1/86400 of a day, which is one second.
  const double servidor = Scalar("select sysdate - to_date('30/12/1899', 'dd/mm/yyyy') from dual").asDouble();
  EXPECT_NEAR(double(TF_eDoc_Nativo::fDataServidor()), servidor, 1.0 / 86400);
  EXPECT_NEAR(double(TF_eDoc_Nativo::ServerDate()), servidor, 1.0 / 86400);
  pdv.AdotaConexao(nullptr);
}

// ---------------------------------------------------------------- the mode box

// The user picks `texto` from the mode box (the list's own pick signal).
void Escolhe(TComboBox* box, const QString& texto) {
  // The routine works on the Qt box behind the component, so that the pick passes through the same
  // signal as a user's.
  auto* c = qobject_cast<QComboBox*>(box->Widget());
  const int i = box->Items()->IndexOf(texto);
  // A fatal check in a helper ends only the helper, not the test that called it. The caller goes
  // on to its own checks, which then fail as well.
  ASSERT_GE(i, 0) << texto.toStdString();
  c->setCurrentIndex(i);
  // Changing the index from code does not emit `activated`, which Qt keeps for the user's own
  // pick. It is emitted here by hand; without it the handler that asks the question would not run.
  emit c->activated(i);
}

TEST_F(NativoTest, ModeSwitchOnTheNFeTabAsksAndAnnouncesAndNoPutsTheBoxBack) {
  const QString contingencia = QStringLiteral("Modo de Emissão alterado com sucesso para Contingência %1\r\nInforme o Motivo da Contingência.");
  const QString pergunta = QStringLiteral("Deseja realmente mudar o Modo de Transmissão?");
  using M = vendor::TModoOperacaoNFe;
  // The steps form one sequence, each starting from the mode the previous one left. That is why a
  // refused EPEC shows "Normal" in the third step, while a refused SVC-RS shows "EPEC" in the
  // fifth: No returns to the component's mode, not to the first entry.
  const struct {
    const char* escolha;
    int resposta;
    QString aviso;
    M modo;
    const char* mostrado;
    bool motivo;
  } passos[] = {
      {"SVC-RS", mrYes, contingencia.arg("SVC-RS"), M::moSVCRS, "SVC-RS", true},
      {"Normal", mrYes, "Modo de Emissão alterado com sucesso para Normal", M::moNormal, "Normal", false},
      {"EPEC", mrNo, {}, M::moNormal, "Normal", false},
      {"EPEC", mrYes, contingencia.arg("EPEC"), M::moEPEC, "EPEC", true},
      {"SVC-RS", mrNo, {}, M::moEPEC, "EPEC", true},
      {"EPEC", mrYes, contingencia.arg("EPEC"), M::moEPEC, "EPEC", true},  // asked also without a change
  };
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.comboModo->Items()->ToQStringList(), (QStringList{"Normal", "SVC-RS", "EPEC"}));
    EXPECT_EQ(f.comboModo->Style(), csDropDownList) << "the demo company may use FS-DA";
    for (const auto& p : passos) {
      SCOPED_TRACE(p.escolha);
      // The boxes are scripted in the order they appear, the question first and then the
      // announcement. A refused step has no announcement, so an unexpected second box would not be
      // answered by the script.
      ui.expectBox(pergunta, p.resposta);
      if (!p.aviso.isEmpty()) ui.expectBox(p.aviso, mrOk);
      // A reason is chosen before every step so that its loss can be seen. Only an accepted change
      // to Normal may clear it. The refused EPEC step also ends in Normal, and there the reason
      // must stay.
      f.ComboBoxMotivoContingencia->SetItemIndex(0);
      Escolhe(f.comboModo, p.escolha);
      EXPECT_EQ(f.spdNFe->ModoOperacao, p.modo);
      EXPECT_EQ(f.comboModo->Text(), p.mostrado);
      EXPECT_EQ(f.GroupBoxMotivoContingencia->Visible(), p.motivo);
      EXPECT_EQ(f.ComboBoxMotivoContingencia->ItemIndex(), p.modo == M::moNormal && p.resposta == mrYes ? -1 : 0)
          << "switching to Normal clears the reason";
      EXPECT_EQ(f.obterFormaEmissao().descricao, p.mostrado);
    }
    Png(f, "nativo_modo_contingencia");
  });
}

TEST_F(NativoTest, ModeSwitchOnTheCTeTabSetsTheCTeComponent) {
  Exec("delete from tavro.clausula_in where chave = 15");
  Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao) values (99021, 2, 21, '1', 'D')");
  Exec("update tavro_fis.cte set fechado = 1 where id_cte = 99021");
  Exec("insert into tavro.clausula_in (chave, numero) values (15, 99021)");
  using M = vendor::TModoOperacaoCTe;
  // The CT-e codes are not those of the NF-e: EPEC is 2 here and 4 on the NF-e tab. The refused
  // NFF step expects the mode, the text and the code of SVC-SP from the step before.
  const struct {
    const char* escolha;
    int resposta;
    const char* aviso;
    M modo;
    const char* mostrado;
    int codigo;
  } passos[] = {
      {"SVC-SP", mrYes, "Modo de Emissão alterado com sucesso para Contingência SVC-SP\r\nInforme o Motivo da Contingência.",
       M::moSVCSP, "SVC-SP", 8},
      {"NFF", mrNo, nullptr, M::moSVCSP, "SVC-SP", 8},
      {"EPEC", mrYes, "Modo de Emissão alterado com sucesso para Contingência EPEC\r\nInforme o Motivo da Contingência.",
       M::moEPEC, "EPEC", 2},
      {"Normal", mrYes, "Modo de Emissão alterado com sucesso para Normal", M::moNormal, "Normal", 1},
  };
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    for (const auto& p : passos) {
      SCOPED_TRACE(p.escolha);
      ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", p.resposta);
      if (p.aviso) ui.expectBox(QString::fromUtf8(p.aviso), mrOk);
      f.ComboBoxMotivoContingencia->SetItemIndex(0);
      Escolhe(f.comboModo, p.escolha);
      EXPECT_EQ(f.spdCTe->ModoOperacao, p.modo);
      EXPECT_EQ(f.comboModo->Text(), p.mostrado);
      EXPECT_EQ(f.obterFormaEmissaoCTe().codigo, p.codigo);
      EXPECT_EQ(f.GroupBoxMotivoContingencia->Visible(), p.modo != M::moNormal);
      EXPECT_EQ(f.spdNFe->ModoOperacao, vendor::TModoOperacaoNFe::moNormal) << "the NF-e component stays";
    }
    // The status button of the CT-e tab reads the CT-e servers and cools down.
    f.TimerAtualizaStatus->SetEnabled(false);
    f.RichProgresso->Lines()->Clear();
    f.btnAtualizaStatus->Click();
    EXPECT_EQ(f.RichProgresso->Lines()->ToQStringList(), QStringList{"Consultando Status do Serviço..."});
    EXPECT_EQ(f.lblSefaz->Caption(), "Não foi possível verificar o status do serviço");
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled());
    EXPECT_TRUE(f.TimerAtualizaStatus->Enabled());
    // The second click comes while the button is disabled. The log must still hold the one line of
    // the first reading, so nothing was asked again.
    f.btnAtualizaStatus->Click();
    EXPECT_EQ(f.RichProgresso->Lines()->Count(), 1) << "cooling down";
    EXPECT_EQ(f.spdCTe->ModoOperacao, M::moNormal) << "the mode the component had";
    return mrOk;
  });
  auto* f = new TF_eDoc_Nativo(Application);
  f->spdCTe->UF = "SP";
  f->spdCTe->CaminhoCertificado = Pki().a1;
  f->spdCTe->SetSenhaCertificado(QString::fromLatin1(kSenha));
  f->gerenciarCTe();
  QCoreApplication::processEvents();
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

TEST_F(NativoTest, FsdaEntryOfTheCTeListIsMarkedGreyAndRefusedWithoutThePermission) {
  Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, numero_documento, serie, situacao) values (99031, 2, 31, '1', 'D')");
  Exec("update tavro_fis.cte set fechado = 1 where id_cte = 99031");
  const struct {
    const char* fsda;
    bool permitido;
  } casos[] = {{"0", false}, {"1", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fsda);
    Exec(std::string("update tavro_ven.parametros set permite_contigencia_fsda = ") + c.fsda + " where codigo_empresa = 2");
    // The list of documents is written again on each pass, so the second manager finds the CT-e
    // whatever the first one did with the list.
    Exec("delete from tavro.clausula_in where chave = 15");
    Exec("insert into tavro.clausula_in (chave, numero) values (15, 99031)");
    auto* m = new TF_eDoc_Nativo(Application);
    m->spdCTe->UF = "SP";
    m->spdCTe->CaminhoCertificado = Pki().a1;
    m->spdCTe->SetSenhaCertificado(QString::fromLatin1(kSenha));
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      // Without the permission the entry carries a suffix in its own text. The text is what the
      // mode reading compares, so a disabled FS-DA can never be read as FS-DA.
      const QString fsda = c.permitido ? "FS-DA" : "FS-DA (Desabilitado)";
      EXPECT_EQ(f.comboModo->Items()->ToQStringList(), (QStringList{"Normal", fsda, "SVC-SP", "EPEC", "NFF"}));
      EXPECT_EQ(f.comboModo->Style(), c.permitido ? csDropDownList : csOwnerDrawFixed);
      EXPECT_EQ(f.itemModoDesabilitado(1), !c.permitido);
      // Marking the entry a second time must not change it, whether the company has the permission
      // or not. Otherwise the suffix would be added twice or given to an allowed entry.
      f.desabilitaItemModo(f.comboModo, 1, true);
      EXPECT_EQ(f.comboModo->Items()->Strings(1), fsda) << "an entry is marked once";
      auto* q = qobject_cast<QComboBox*>(f.comboModo->Widget());
      // An entry without a colour of its own returns an empty value, which converts to an invalid
      // `QColor` and equals `QColor()`. The grey is therefore expected only where the permission
      // is missing, and on the second entry alone.
      EXPECT_EQ(q->itemData(1, Qt::ForegroundRole).value<QColor>(), c.permitido ? QColor() : QColor(128, 128, 128));
      EXPECT_FALSE(q->itemData(0, Qt::ForegroundRole).isValid());
      if (!c.permitido) {
        // The disabled entry is refused before any question: the script holds only this one box,
        // and the mode goes back to Normal. With the permission, the same pick leads to the usual
        // question instead.
        ui.expectBox("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais.", mrOk);
        Escolhe(f.comboModo, fsda);
        EXPECT_EQ(f.comboModo->Text(), "Normal");
        Png(f, "nativo_modo_fsda_desabilitado");
      } else {
        ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrNo);
        Escolhe(f.comboModo, fsda);
        EXPECT_EQ(f.comboModo->Text(), "Normal") << "No puts the box back on the component's mode";
      }
      EXPECT_EQ(ui.script().pendingCount(), 0);
      return mrOk;
    });
    m->gerenciarCTe();
    QCoreApplication::processEvents();
  }
}

TEST_F(NativoTest, DrawnModeBoxColoursTheFsdaEntryGreyNeverOnTheSelection) {
  auto* f = new TF_eDoc_Nativo(Application);
  f->comboModo->Clear();
  for (const char* m : {"Normal", "FS-DA", "EPEC"}) f->comboModo->Items()->Add(m);
  const TColor cinza = RGB(128, 128, 128);
  // FS-DA sits at index 1. Without the permission it is grey in both states, and when selected its
  // background is white instead of the highlight. Its neighbours keep the usual selected and
  // normal colours. With the permission the same entry is drawn as any other.
  const struct {
    bool permitido;
    int indice;
    bool selecionado;
    TColor fundo, texto;
  } casos[] = {
      {false, 1, false, clWindow, cinza}, {false, 1, true, clWhite, cinza},   {false, 0, true, clHighlight, clWhite},
      {false, 2, false, clWindow, clBlack}, {true, 1, false, clWindow, clWindowText},
  };
  for (const auto& c : casos) {
    f->vPermiteContigenciaFSDA = c.permitido;
    const auto [fundo, texto] = f->comboModoDrawItem(c.indice, c.selecionado);
    EXPECT_EQ(fundo, c.fundo) << c.permitido << c.indice << c.selecionado;
    EXPECT_EQ(texto, c.texto) << c.permitido << c.indice << c.selecionado;
  }
  // On an NF-e or MDF-e list the second entry is no FS-DA: nothing is greyed or refused.
  f->vPermiteContigenciaFSDA = false;
  // The MDF-e list has "Contingência" at index 1. The permission is still missing, so the black
  // text shows that the entry is recognised as FS-DA by what it is and not by its position alone.
  f->carregaModosMDFe();
  EXPECT_EQ(f->comboModoDrawItem(1, false).second, clBlack);
  f->Free();
}

TEST_F(NativoTest, EpecButtonModeWriteAndTheAnswersTail) {
  auto* f = new TF_eDoc_Nativo(Application);
  f->comboModo->Clear();
  for (const char* m : {"Normal", "EPEC"}) f->comboModo->Items()->Add(m);
  f->comboModo->SetItemIndex(1);
  ui.expectBox("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique", mrOk);
  // Outside the normal mode the button warns and then aborts. The silent abort exception stops the
  // caller without an error form, so the box scripted above is the only message.
  EXPECT_THROW(f->btnContingenciaClick(f->btnContingencia), EAbort);
  f->comboModo->SetItemIndex(0);
  // In the normal mode the button opens the EPEC dialog.
  bool abriu = false;
  ModalScript::push("F_eDocContingenciaEPEC", [&](TForm&) {
    abriu = true;
    return mrCancel;
  });
  f->btnContingenciaClick(f->btnContingencia);
  EXPECT_TRUE(abriu);

  f->delimitador = "|#|";
  // Only what follows the delimiter reaches the log, with the blanks around it removed. A reply
  // without the delimiter is logged whole, trimmed in the same way.
  f->validarModo("OK|#|  Modo alterado  ");
  f->validarModo("sem separador ");
  EXPECT_EQ(f->RichProgresso->Lines()->ToQStringList(), (QStringList{"Modo alterado", "sem separador"}));
  f->Free();

  TF_eDoc_Nativo::setarFormaEmissao(9001, 6, "SEFAZ fora do ar");
  EXPECT_EQ(Scalar("select forma_emissao || '/' || justificativa_contingencia from tavro_nfe.nota_fiscal where id_nota_fiscal = 9001")
                .asText(),
            "6/SEFAZ fora do ar");
  // Going back to the normal mode needs no reason. A contingency mode does, and two spaces do not
  // count as one: the refusal comes from the database and is passed on behind the form's own
  // prefix.
  TF_eDoc_Nativo::setarFormaEmissao(9001, 1, "");
  EXPECT_EQ(Scalar("select forma_emissao from tavro_nfe.nota_fiscal where id_nota_fiscal = 9001").asDouble(), 1);
  try {
    TF_eDoc_Nativo::setarFormaEmissao(9001, 4, "  ");
    ADD_FAILURE() << "a contingency needs its reason";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Problemas ao setar a forma de Emissão para Contingência! ")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("Informe a justificativa da contingência.")) << e.Message().toStdString();
  }
}

// ---------------------------------------------------------------- replies and states

// A reply as the readers give it: the raw code in `situacao`, the reason in `descricaoSituacao`.
TRetornoManager Lido(const char* codigo, const char* motivo, const char* chave) {
  // Protocol and authorisation date are the same in every reply, also in rejections. A row without
  // a protocol afterwards therefore shows that the code decided not to store it, not that the
  // reply lacked one.
  TRetornoManager r;
  r.situacao = codigo;
  r.descricaoSituacao = motivo;
  r.chaveAcesso = chave;
  r.protocolo = "135260000004799";
  r.dataAutorizacao = "16/12/2026 10:20:30";
  return r;
}

// The two keys differ in one digit. In the layout of the NF-e key the 35th digit is the issue
// mode: 1 in `kChave` and 4, EPEC, in the other. The digits before it hold model 55, series 001
// and number 000004799, which the tests expect back from the reading of the key.
const char* const kChave = "35251212345678000195550010000047991000479910";
const char* const kChaveEpec = "35251212345678000195550010000047994000479910";

TEST_F(NativoTest, ReplyCodesBecomeTheDocumentsLetterAndItsLogLine) {
  // The documents start in process and in issue mode 6. Only 100 stores the protocol and date,
  // with a green line. 110 and 539 are logged in red with their code, as G and D. 539 also puts
  // the issue mode back to 1, since a rejected document returns to typing. 132 leaves the document
  // in process, with a black line.
  const struct {
    const char* codigo;
    const char* motivo;
    const char* letra;   // the row afterwards
    const char* linha;
    TColor cor;
    const char* protocolo;
    int forma;
  } casos[] = {
      {"100", "Autorizado o uso da NF-e", "A", "NFe: 000004799 : Autorizado o uso da NF-e", clGreen, "135260000004799", 6},
      {"110", "Uso Denegado", "G", "NFe: 000004799 : Código 110  Uso Denegado", clRed, nullptr, 6},
      {"539", "Rejeição: Duplicidade de NF-e", "D", "NFe: 000004799 : Código 539  Rejeição: Duplicidade de NF-e", clRed,
       nullptr, 1},
      {"132", "Encerrado", "P", "NFe: 000004799 : Código 132  Encerrado", clBlack, nullptr, 6},
  };
  auto* f = new TF_eDoc_Nativo(Application);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    // The row is deleted and made again for each code, so no letter, protocol or issue mode
    // carries over from the case before.
    Exec("delete from tavro_nfe.nota_fiscal where id_nota_fiscal = 9010");
    Nota(9010, "P", 4799);
    Exec(std::string("update tavro_nfe.nota_fiscal set chave_acesso = '") + kChave +
         "', forma_emissao = 6, justificativa_contingencia = 'SEFAZ fora do ar' where id_nota_fiscal = 9010");
    f->RichProgresso->Lines()->Clear();
    // The raw reply is completed first: the number and the model are filled in and the code is
    // turned into the document's letter. `resolverNFe` must receive this completed reply, not the
    // raw one.
    const TRetornoManager r = TF_eDoc_Nativo::normalizarRetorno(Lido(c.codigo, c.motivo, kChave), 9010);
    EXPECT_EQ(r.numero_documento, "000004799");
    EXPECT_EQ(r.modeloDocumento, "55");
    EXPECT_FALSE(r.EPEC);
    f->resolverNFe(9010, kChave, r);
    EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = 9010").asText(), c.letra);
    EXPECT_EQ(Scalar("select forma_emissao from tavro_nfe.nota_fiscal where id_nota_fiscal = 9010").asDouble(), c.forma);
    const auto protocolo = Scalar("select numero_protocolo from tavro_nfe.nota_fiscal where id_nota_fiscal = 9010");
    if (c.protocolo) {
      EXPECT_EQ(protocolo.asText(), c.protocolo);
      EXPECT_EQ(Scalar("select to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi:ss') from tavro_nfe.nota_fiscal "
                       "where id_nota_fiscal = 9010")
                    .asText(),
                "16/12/2026 10:20:30");
    } else {
      EXPECT_TRUE(protocolo.isNull());
    }
    const QStringList linhas = f->RichProgresso->Lines()->ToQStringList();
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(linhas.last(), c.linha);
    EXPECT_EQ(f->RichProgresso->LineColor(int(linhas.size()) - 1), c.cor);
  }
  // A letter C cancels the document in the database and marks it C, with the default justification.
  f->RichProgresso->Lines()->Clear();
  // The row still has the "P" left by code 132. Code 101 turns into the letter C, and the row
  // takes the standard justification because the reply brings none of its own.
  f->resolverNFe(9010, kChave, TF_eDoc_Nativo::normalizarRetorno(Lido("101", "Cancelamento homologado", kChave), 9010));
  EXPECT_EQ(f->RichProgresso->Lines()->ToQStringList().last(), "NFe: 000004799 : Cancelamento homologado");
  EXPECT_EQ(f->RichProgresso->LineColor(f->RichProgresso->Lines()->Count() - 1), clGreen);
  EXPECT_EQ(Scalar("select situacao || '|' || justificativa_cancelamento from tavro_nfe.nota_fiscal where id_nota_fiscal = 9010")
                .asText(),
            "C|Erro na Digitação da Nota Fiscal");
  f->Free();

  // The code has to be a number. The failure of that conversion is wrapped in the manager's own
  // message, so the caller sees which kind of document had the problem and not a bare conversion
  // error.
  try {
    TF_eDoc_Nativo::normalizarRetorno(Lido("abc", "?", kChave), 9010);
    ADD_FAILURE() << "a code that is not a number";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r"));
  }
}

TEST_F(NativoTest, ContingencyAnswersByModeAndReason) {
  // Two results are read here. `epec` is true in exactly the rows whose reason contains the word
  // EPEC, whatever the mode: "DPEC" and the plain event of code 136 do not count. The letter
  // follows the code: 124 and 999 stay in process with the text of the mode, 100 is authorised
  // even in EPEC and keeps its reason. Code 468 with an EPEC key goes back to typing with advice
  // added.
  const struct {
    const char* modo;
    const char* codigo;
    const char* motivo;
    const char* chave;
    const char* codigoFinal;
    const char* letra;
    QString texto;
    bool epec;
  } casos[] = {
      {"EPEC", "124", "124 - Evento EPEC recebido", kChave, "124", "P", "NFe emitida em Contingência EPEC", true},
      {"EPEC", "136", "Evento registrado e vinculado", kChave, "136", "D", "Evento registrado e vinculado", false},
      {"FS-DA", "999", "999 - Nota registrada", kChave, "999", "P", "NFe emitida em Contingência FS-DA", false},
      {"DPEC", "124", "124 DPEC recebido", kChave, "124", "P", "NFe emitida em Contingência DPEC", false},
      {"SVC-AN", "100", "Autorizado registrada", kChave, "100", "A", "Autorizado registrada", false},
      {"Normal", "468", "Rejeição: NF-e com EPEC pendente", kChaveEpec, "468", "D",
       "Rejeição: NF-e com EPEC pendente\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e "
       "Realize a Trasmissão da NFe Novamente.",
       true},
      {"EPEC", "100", "Autorizado com EPEC enviado", kChave, "100", "A", "Autorizado com EPEC enviado", true},
      {"EPEC", "124", "124 Evento EPEC enviado", kChave, "124", "P", "NFe emitida em Contingência EPEC", true},
      {"Normal", "100", "Vinculado ao evento EPEC registrado", kChave, "100", "A", "Vinculado ao evento EPEC registrado", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.modo) + " " + c.motivo);
    const TRetornoManager r = TF_eDoc_Nativo::interpretarRetornoContingencia(9001, Lido(c.codigo, c.motivo, c.chave), false, c.modo);
    EXPECT_EQ(r.codigoRetorno, c.codigoFinal);
    EXPECT_EQ(r.situacao, c.letra);
    EXPECT_EQ(r.descricaoRetorno, c.texto);
    EXPECT_EQ(r.EPEC, c.epec);
    EXPECT_EQ(r.id_documento, 9001);
    EXPECT_TRUE(r.formaEmissao.isEmpty()) << "not taken over";
  }
  try {
    // An empty code fails in the common reading, whose message speaks of "este documento". The
    // contingency routine puts its own sentence about the NF-e in front, so both texts must be
    // found.
    TF_eDoc_Nativo::interpretarRetornoContingencia(9001, Lido("", "x", kChave), false, "EPEC");
    ADD_FAILURE() << "an empty code";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r"));
    EXPECT_TRUE(e.Message().contains("este documento")) << "the reading's error inside";
  }
}

TEST_F(NativoTest, ARefusedReplyIsReadBetweenItsTagsAndTheAuditRowTakesQuotes) {
  // The text has rubbish in front and a root element that is never closed, so an XML parser would
  // refuse it. The values can still be found between their own tags. Without any tags there is
  // nothing to read, and the routine raises.
  const QString quebrada = QStringLiteral("lixo <retConsSitNFe><cStat>100</cStat><xMotivo>Autorizado o uso</xMotivo>"
                                          "<chNFe>%1</chNFe><nProt>135260000000001</nProt>").arg(kChave);
  const TRetornoManager r = TF_eDoc_Nativo::lerRetornoSincrono(quebrada, 9001);
  EXPECT_EQ(r.codigoRetorno, "100");
  EXPECT_EQ(r.situacao, "A");
  EXPECT_EQ(r.protocolo, "135260000000001");
  EXPECT_EQ(r.chaveAcesso, kChave);
  EXPECT_EQ(r.descricaoRetorno, "Autorizado o uso");
  EXPECT_FALSE(r.descricaoSituacao.isEmpty()) << "the database's text of the letter";
  EXPECT_ANY_THROW(TF_eDoc_Nativo::lerRetornoSincrono("lixo sem etiquetas", 9001));

  // The apostrophe and the semicolon must reach the table unchanged, as data. A value pasted into
  // the statement's text would break at the apostrophe.
  TF_eDoc_Nativo::Registra_Log_Retorno("F_eDoc_Nativo", "Envio", "Motivo d'água; drop table x");
  EXPECT_EQ(Scalar("select observacao from tavro.log_tavro where form = 'F_eDoc_Nativo' and action = 'Envio'").asText(),
            "Motivo d'água; drop table x");
}

TEST_F(NativoTest, ResolveConsultsEachNFeOfAnUnknownLotSettlesOneWithoutKeyAndRefusesOutsideNormal) {
  // Three documents share one receipt number. Two have a key and can be asked about one by one;
  // the third has none and must be settled without a consultation. The document numbers follow the
  // ids: 9011 gets 4811.
  const struct { int id; const char* chave; } notas[] = {
      {9011, "50251212345678000195550010000048111000481117"},
      {9012, "50251212345678000195550010000048121000481210"},
      {9013, nullptr}};
  for (const auto& n : notas) {
    Nota(n.id, "P", n.id - 9011 + 4811);
    Exec(std::string("update tavro_nfe.nota_fiscal set numero_recibo = '351000000000001', chave_acesso = ") +
         (n.chave ? "'" + std::string(n.chave) + "'" : std::string("null")) + " where id_nota_fiscal = " + std::to_string(n.id));
  }
  // Two answers for the two documents that have a key, in the order of the selection: 9011 is
  // authorised and 9012 is rejected. A third consultation would not find a scripted answer.
  sefaz->Roteiro("NFeConsultaProtocolo4", {"100", "539"});
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    // Writes the chosen ids under key 1 and reopens the query that reads them. Without closing it
    // first, the query would go on showing the previous selection.
    auto seleciona = [&](std::initializer_list<int> ids) {
      Exec("delete from tavro.clausula_in where chave = 1");
      for (int id : ids) Exec("insert into tavro.clausula_in (chave, numero) values (1, " + std::to_string(id) + ")");
      f.Q_NFeSelecionada->Close();
      f.Q_NFeSelecionada->Open();
      return f.Q_NFeSelecionada;
    };
    const size_t antes = sefaz->Chamadas().size();  // the status read at the show
    // Outside Normal nothing is asked of the authority.
    f.comboModo->SetItemIndex(f.comboModo->Items()->IndexOf("EPEC"));
    ui.expectBox("Atenção! Somente é possível utilizar o Resolve no modo Normal!", mrOk);
    f.resolverNFeFacade(seleciona({9011}));
    EXPECT_EQ(sefaz->Chamadas().size(), antes);
    f.comboModo->SetItemIndex(0);

    ui.expectBox("Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o botão enviar caso tenha NFe em Digitação.",
                 mrOk);
    f.resolverNFeFacade(seleciona({9011, 9001}));
    // One authorised document in the selection refuses the whole of it: 9011 is in process and
    // could have been resolved, but it must stay as it was.
    EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = 9011").asText(), "P");

    // The receipt is unknown to the authority (106): no question, the documents one by one.
    f.resolverNFeFacade(seleciona({9011, 9012, 9013}));
    EXPECT_EQ(ui.script().pendingCount(), 0);
    for (const auto& [id, letra] : {std::pair{9011, "A"}, {9012, "D"}, {9013, "D"}})
      EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText(), letra)
          << id;
    const QStringList linhas = f.RichProgresso->Lines()->ToQStringList();
    EXPECT_TRUE(linhas.contains("NFe Resolvida!!"));
    EXPECT_EQ(linhas.count("Consultando NFe ..."), 2);
    const int rejeitada = int(linhas.indexOf(QRegularExpression("^NFe: 000004812 : Código 539  .+")));
    ASSERT_GE(rejeitada, 0) << linhas.join('|').toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(rejeitada), clRed);
    Png(f, "nativo_resolve");
    std::vector<std::string> servicos;
    for (size_t i = antes; i < sefaz->Chamadas().size(); ++i) servicos.push_back(sefaz->Chamadas()[i].servico);
    // One query of the shared receipt, then one consultation for each document with a key. 9013
    // leaves no trace here, although its row was set back to "D".
    EXPECT_EQ(servicos, (std::vector<std::string>{"NFeRetAutorizacao4", "NFeConsultaProtocolo4", "NFeConsultaProtocolo4"}));

    // An NF-e issued in EPEC is transmitted again, as a lot of one.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'P', forma_emissao = 4, numero_recibo = null where id_nota_fiscal = 9012");
    f.RichProgresso->Lines()->Clear();
    // The default sender has to be in place before the test replaces it, or a form without any
    // sender would go unnoticed. The replacement only records the id, so that nothing is sent to
    // the authority.
    ASSERT_TRUE(f.TransmitirLoteNFe);  // the form's own send
    std::vector<double> transmitidas;
    f.TransmitirLoteNFe = [&](double id) { transmitidas.push_back(id); };
    f.resolverNFeFacade(seleciona({9012}));
    EXPECT_EQ(transmitidas, std::vector<double>{9012});
  });
}

TEST_F(NativoTest, ResolveOfThreeNFeOfOneReceiptAnsweredYesAndNo) {
  for (const int resposta : {mrYes, mrNo}) {
    SCOPED_TRACE(resposta == mrYes ? "Yes" : "No");
    // Three NF-e sent in one lot whose receipt is still unread.
    QString tx2;
    std::vector<QString> chaves;
    // The answers use separate documents: numbers 4821 to 4823 with ids 9020 to 9022 for Yes, and
    // 4831 to 4833 with ids 9030 to 9032 for No. The second pass thus starts with documents the
    // first has not settled.
    const int base = resposta == mrYes ? 4821 : 4831;
    for (int i = 0; i < 3; ++i) {
      fakesefaz::OpcoesExemplo o;
      o.nNF = QString::number(base + i);
      // The golden issued in the company's state (Mato Grosso do Sul), under its own key.
      const QString nota = fakesefaz::Renumerar(
          fakesefaz::Tx2Exemplo(o).replace("cUF_B02=35", "cUF_B02=50").replace("=NFe35", "=NFe50"), o.nNF);
      // The notes are joined by a line break between them only, with none in front of the first.
      // The key is taken from each finished note, because the state and the number changed above
      // are part of it.
      tx2 += (tx2.isEmpty() ? QString() : QStringLiteral("\r\n")) + nota;
      chaves.push_back(fakesefaz::ChaveTx2(nota));
    }
    Gerencia(9001, [&](TF_eDoc_Nativo& f) {
      // The lot really goes through the component: converted to XML, signed and sent to the fake
      // authority. The receipt in the reply is therefore one the authority knows, unlike the
      // receipt in the previous test, and the question about the whole lot can come up.
      const QString envio = f.spdNFe->EnviarNF("1", f.spdNFe->AssinarNota(f.spdNFe->ConverterLoteParaXml(tx2)));
      const QString recibo = ExtrairTextoEntre(envio, "<nRec", "</nRec");
      ASSERT_FALSE(recibo.isEmpty()) << envio.toStdString();
      Exec("delete from tavro.clausula_in where chave = 1");
      for (int i = 0; i < 3; ++i) {
        const int id = 9020 + base - 4821 + i;
        Nota(id, "P", base + i);
        // The stored XML is emptied, so a file found after the resolve must have been written by
        // it.
        Exec("update tavro_nfe.nota_fiscal set chave_acesso = '" + chaves[i].toStdString() + "', numero_recibo = '" +
             recibo.toStdString() + "', arquivo_nfe = null where id_nota_fiscal = " + std::to_string(id));
        Exec("insert into tavro.clausula_in (chave, numero) values (1, " + std::to_string(id) + ")");
      }
      f.Q_NFeSelecionada->Close();
      f.Q_NFeSelecionada->Open();
      const size_t antes = sefaz->Chamadas().size();
      ui.expectBox("Deseja resolver todos os documentos em \"Processamento\" deste mesmo Lote/Recibo?", resposta);
      f.resolverNFeFacade(f.Q_NFeSelecionada);
      EXPECT_EQ(ui.script().pendingCount(), 0);
      size_t consultas = 0;
      for (size_t i = antes; i < sefaz->Chamadas().size(); ++i) consultas += sefaz->Chamadas()[i].servico == "NFeConsultaProtocolo4";
      // Yes settles the lot from its receipt, with no consultation by key. No leaves the receipt
      // aside and asks for the three documents one by one. Both ways must end with an authorised
      // row and its protocol.
      EXPECT_EQ(consultas, resposta == mrYes ? 0u : 3u);
      for (int i = 0; i < 3; ++i) {
        const std::string onde = " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(9020 + base - 4821 + i);
        EXPECT_EQ(Scalar("select situacao" + onde).asText(), "A");
        EXPECT_FALSE(Scalar("select numero_protocolo" + onde).isNull());
        if (resposta == mrYes)
          EXPECT_TRUE(Scalar("select arquivo_nfe" + onde).asText().find("<nfeProc") != std::string::npos)
              << "the authorised XML is stored";
      }
    });
  }
}

TEST_F(NativoTest, StatusButtonReadsBothServersThenCoolsDownAndSkipsFsdaAndEpec) {
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    // Counts the status calls received so far. Later checks compare with a starting value, because
    // opening the form has already made one.
    auto status = [&] {
      size_t n = 0;
      for (const auto& c : sefaz->Chamadas()) n += c.servico == "NFeStatusServico4";
      return n;
    };
    const size_t antes = status();
    // The timer is stopped so that its state after the click comes from the click. A line is also
    // logged first, for the empty log below to show that it was cleared.
    f.TimerAtualizaStatus->SetEnabled(false);
    f.exibirLog("linha anterior", clBlack);
    f.btnAtualizaStatus->Click();
    // The contingency server has no address in this configuration: only the normal one is asked.
    EXPECT_EQ(status(), antes + 1);
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled());
    EXPECT_TRUE(f.TimerAtualizaStatus->Enabled());
    EXPECT_EQ(f.RichProgresso->Lines()->Count(), 0) << "a valid certificate clears the log";
    f.btnAtualizaStatus->Click();  // cooling down
    EXPECT_EQ(status(), antes + 1);
    // The button is enabled by hand to end the cooling down. Otherwise the missing call in EPEC
    // could be put down to the disabled button and not to the mode.
    f.btnAtualizaStatus->SetEnabled(true);
    f.comboModo->SetItemIndex(f.comboModo->Items()->IndexOf("EPEC"));
    f.atualizarStatusFacade();
    EXPECT_EQ(status(), antes + 1) << "nothing in EPEC";
    // The button is still enabled: in EPEC nothing is asked, so no cooling down begins either.
    EXPECT_TRUE(f.btnAtualizaStatus->Enabled());
  });
}

}  // namespace
