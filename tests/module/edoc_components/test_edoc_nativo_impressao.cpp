// "Imprime" and "Preview" of the in-process manager as a user takes them: e&Doc on the
// components company's NF-e, the shipping list of three NF-e, the CT-e and MDF-e entries and
// the imported invoice's DFe tab, against the print sink and the shell runner.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <gtest/gtest.h>

#include "Exemplos.h"
#include "support/FakeEdocServer.h"
#include "FakeSefaz.h"
#include "module/edoc_components/NativoFixture.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_control/U_eDocValidaNumeroNota.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Danfe.h"
#include "platform/vendor/NFeXml.h"
#include "suite/database/DemoDocumentosXml.h"

namespace {

using ui::testing::ModalScript;

const fakesefaz::Pki& PkiImpressao() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000195"), QStringLiteral("imp-A1#1"));
  return p;
}

// An authorised nfeProc of number `numero`; its key in `chave`.
QString NfeProc(int numero, QString& chave) {
  fakesefaz::OpcoesExemplo o;
  o.nNF = QString::number(numero);
  o.cNF = QString::number(numero).rightJustified(8, u'0');
  chave = fakesefaz::ChaveExemplo(o);
  const QByteArray nfe = vendor::nfe::ConverterTx2(fakesefaz::Tx2Exemplo(o))[0].xml;
  return QString::fromUtf8("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe +
                           "<protNFe versao=\"4.00\"><infProt><chNFe>" + chave.toUtf8() +
                           "</chNFe><dhRecbto>2025-12-15T10:05:00-03:00</dhRecbto><nProt>135250000000123</nProt>"
                           "<cStat>100</cStat></infProt></protNFe></nfeProc>");
}

QStringList TextosPdf(const QString& pdf) {
  QStringList r;
  std::unique_ptr<poppler::document> d(poppler::document::load_from_file(pdf.toStdString()));
  if (!d) return r;
  for (int i = 0; i < d->pages(); ++i) {
    std::unique_ptr<poppler::page> p(d->create_page(i));
    const auto b = p->text().to_utf8();
    r << QString::fromUtf8(b.data(), int(b.size()));
  }
  return r;
}

QString TituloImpressao(const rpt::Document& doc) {
  QStringList t;
  for (const char* n : {"ppLabel75", "ppLabel76", "ppLabel77"})
    if (const rpt::Item* i = doc.pages.empty() ? nullptr : doc.pages[0].Find(QString::fromLatin1(n))) t << i->text;
  return t.join(u'|');
}

class ImpressaoNativaTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiImpressao(); }
  void SetUp() override {
    NativoBase::SetUp();
    shell = SetShellRunner([this](const QString& programa, const QStringList& a) {
      chamadas << (programa + u' ' + a.join(u' '));
      if (!a.isEmpty()) arquivos << a.last();
      return true;
    });
    sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString& impressora, int, QString*) {
      impressos.push_back(doc);
      impressoras << impressora;
      return true;
    });
  }
  void TearDown() override {
    SetShellRunner(shell);
    rpt::SetPrintSink(sink);
    NativoBase::TearDown();
  }
  // An NF-e of company 2 in `situacao`, its XML authorised when `autorizada`.
  void Documento(int id, const char* situacao, int numero, bool autorizada, int romaneio = 0) {
    if (Scalar("select count(*) from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asInt() == 0)
      Nota(id, situacao, numero);
    QString chave;
    const QString xml = NfeProc(numero, chave);
    sqlengine::Binds b;
    b.set("X", autorizada ? sqlengine::Value::text(xml.toStdString()) : sqlengine::Value::null());
    b.set("C", sqlengine::Value::text(chave.toStdString()));
    Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = :X, chave_acesso = :C, forma_emissao = 1, situacao = '" +
             std::string(situacao) + "', numero_documento = " + std::to_string(numero) +
             (romaneio ? ", sequencial_romaneio = " + std::to_string(romaneio) : std::string()) +
             " where id_nota_fiscal = " + std::to_string(id),
         b);    if (romaneio)
      Exec("update tavro_mat.nota_saida set sequencial_romaneio = " + std::to_string(romaneio) + " where id_nota_fiscal = " +
           std::to_string(id));
  }
  // The document leaves its shipping list: its NF-e and its exit invoice.
  void ForaDoRomaneio(int id) {
    Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = null where id_nota_fiscal = " + std::to_string(id));
    Exec("update tavro_mat.nota_saida set sequencial_romaneio = null where id_nota_fiscal = " + std::to_string(id));
  }
  void Parametros(int pdf, int tarja) {
    Exec("update tavro_ven.parametros set imprime_documento_pdf = " + std::to_string(pdf) +
         ", nfe_tarja_cancelada = " + std::to_string(tarja) + " where codigo_empresa = 2");
  }
  void Preview(rpt::Document& doc, bool* botoesDesligados = nullptr, TF_eDoc_Nativo* gerenciador = nullptr) {
    ModalScript::push("F_Preview", [&doc, botoesDesligados, gerenciador](TForm& f) {
      auto& p = static_cast<TF_Preview&>(f);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) doc = *p.ppViewer1->Document();
      if (botoesDesligados && gerenciador) *botoesDesligados = !gerenciador->btnPreview->Enabled();
      return mrOk;
    });
  }
  static QStringList Log(TF_eDoc_Nativo& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  static void Png(const rpt::Document& doc, const QString& nome) {
    for (int i = 0; i < doc.PageCount(); ++i)
      ui::testing::keep(rpt::RenderPageImage(doc, i, 96), nome + (i ? QStringLiteral("_%1").arg(i + 1) : QString()));
  }
  // A manager whose CT-e and MDF-e components hold the company's certificate, as the factory
  // configures them for a carrier.
  TF_eDoc_Nativo* Manager() {
    auto* f = new TF_eDoc_Nativo(Application);
    for (vendor::TComponenteDFe* c : {static_cast<vendor::TComponenteDFe*>(f->spdCTe.get()),
                                      static_cast<vendor::TComponenteDFe*>(f->spdMDFe.get())}) {
      c->UF = "SP";
      c->CaminhoCertificado = PkiImpressao().a1;
      c->SetSenhaCertificado(QStringLiteral("imp-A1#1"));
    }
    return f;
  }
  void Limpa() {
    chamadas.clear();
    arquivos.clear();
    impressos.clear();
    impressoras.clear();
  }

  ShellRunner shell;
  rpt::PrintSink sink;
  QStringList chamadas, arquivos, impressoras;
  std::vector<rpt::Document> impressos;
};

// The road from e&Doc: the authorised NF-e previews as one merged DANFE opened by the shell;
// in typing the conference report opens titled for conference; cancelled where the company
// does not allow the stripe, the warning; the print goes to the chosen printer.
TEST_F(ImpressaoNativaTest, EDocPreviewsTheDanfeTheConferenceReportAndRefusesACancelledOne) {
  Documento(9001, "A", 4711, true);
  Parametros(0, 0);
  QString chave;
  NfeProc(4711, chave);
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    ui::testing::click(*f.btnPreview);
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("Realizando download da NF-e 4711 ...")) << log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("Donwload realizado com sucesso, abrindo arquivo ...")) << log.join("\n").toStdString();
    ASSERT_EQ(chamadas.size(), 1) << chamadas.join("\n").toStdString();
    EXPECT_TRUE(chamadas[0].startsWith("xdg-open ")) << chamadas[0].toStdString();
    EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^Danfe\\d{14}\\.pdf$")));
    const QStringList paginas = TextosPdf(arquivos[0]);
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_TRUE(paginas[0].contains("DANFE"));
    EXPECT_TRUE(paginas[0].contains("135250000000123"));
    EXPECT_TRUE(QFileInfo::exists(TF_eDoc_Nativo::GetNomeDiretorioTemp() + chave + ".pdf"));
    EXPECT_TRUE(f.btnPreview->Enabled());

    // Direct print on the printer chosen in the manager.
    f.FNomeImpressora = "Laser Fiscal";
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].title, "DANFE");
    EXPECT_EQ(impressoras[0], "Laser Fiscal");
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);

  // In typing: no PDF, the conference report.
  Limpa();
  Documento(9001, "D", 4711, false);
  rpt::Document conferencia;
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    Preview(conferencia);
    ui::testing::click(*f.btnPreview);
    EXPECT_TRUE(f.btnPreview->Enabled()) << "the buttons come back after the preview closes";
  });
  EXPECT_TRUE(chamadas.isEmpty());
  ASSERT_GT(conferencia.PageCount(), 0);
  EXPECT_EQ(TituloImpressao(conferencia).toStdString(), "Documento|para|Conferência");
  Png(conferencia, "nativo_conferencia_nfe");
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 5 and numero = 9001").asInt(), 1);

  // Cancelled where the stripe is not allowed.
  Documento(9001, "C", 4711, false);
  ui.expectBox("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!", mrOk);
  Gerencia(9001, [&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnPreview); });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_TRUE(chamadas.isEmpty());
}

// The company's DANFE template (`ARQUIVO_RTM`, a layout of the report format) is the one the
// manager's preview draws the NF-e's XML with, as the browse's export does.
TEST_F(ImpressaoNativaTest, ThePreviewDrawsTheDanfeWithTheCompanysTemplate) {
  Documento(9001, "A", 4711, true);
  Parametros(0, 0);
  QTemporaryDir pasta;
  rpt::Report r;
  vendor::MontarDanfePadrao(r);
  rpt::Band& adicionais = r.BandAt(r.BandCount() - 1);
  adicionais.height += 16;
  adicionais.AddLabel(QStringLiteral("lblEmpresa"), QStringLiteral("DANFE DO MODELO DA EMPRESA"), 0, adicionais.height - 14,
                      400, 12);
  const QString modelo = QDir(pasta.path()).filePath(QStringLiteral("danfe.json"));
  {
    QFile f(modelo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rpt::SaveLayout(r));
  }
  sqlengine::Binds b;
  b.set("M", sqlengine::Value::text(modelo.toStdString()));
  Exec("update tavro_nfe.parametros set arquivo_rtm = :m where codigo_empresa = 2", b);
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    ui::testing::click(*f.btnPreview);
    ASSERT_EQ(arquivos.size(), 1) << Log(f).join("\n").toStdString();
    const QStringList paginas = TextosPdf(arquivos[0]);
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_TRUE(paginas[0].contains("DANFE DO MODELO DA EMPRESA")) << paginas[0].toStdString();
    EXPECT_TRUE(paginas[0].contains("135250000000123")) << "the protocol of its XML";
  });
}

// The demo's NF-e 7205 in typing previewed from e&Doc: the conference report prints its items'
// quantities with the company's three decimal places (none for the returned item of kind "V")
// and the duplicates above 0, converted from the view's decimal-point texts.
TEST_F(ImpressaoNativaTest, TheConferenceReportShowsTheCompanysDecimalsAndTheDuplicates) {
  rpt::Document conferencia;
  Gerencia(720005, [&](TF_eDoc_Nativo& f) {
    Preview(conferencia);
    ui::testing::click(*f.btnPreview);
  });
  EXPECT_TRUE(chamadas.isEmpty());
  ASSERT_EQ(conferencia.PageCount(), 1);
  const rpt::Page& p = conferencia.pages[0];
  QStringList quantidades, duplicatas, vencimentos;
  for (const rpt::Item& i : p.items) {
    if (i.name == QLatin1String("DBItem_QUANTIDADE_COMERCIAL")) quantidades << i.text;
    if (i.name == QLatin1String("DBFat_VDUP")) duplicatas << i.text;
    if (i.name == QLatin1String("DBFat_DATA_VENCIMENTO")) vencimentos << i.text;
  }
  EXPECT_EQ(quantidades, (QStringList{"100,125", "0,000"}));
  EXPECT_EQ(duplicatas, (QStringList{"600,00", "650,50"}));
  EXPECT_EQ(vencimentos.size(), 2);
  EXPECT_EQ(TituloImpressao(conferencia).toStdString(), "Documento|para|Conferência");
  Png(conferencia, "nativo_conferencia_duplicatas");
}

// The conference DANFE's header: the payment and freight texts by their codes, the totals from
// the view's decimal-point texts with ICMS and ICMS-ST less their FCP parts, the dates as
// DD/MM/YYYY, the carrier and the volumes.
TEST_F(ImpressaoNativaTest, TheConferenceHeaderShowsTheDanfesFieldsFromTheInvoice) {
  const struct {
    int pagamento, frete;
    const char *textoPagamento, *textoFrete;
  } casos[] = {{0, 0, "PAGAMENTO A VISTA", "0-Emitente"}, {1, 1, "PAGAMENTO A PRAZO", "1-Dest/Rem"},
               {2, 2, "OUTROS", "2-Terceiros"}, {1, 9, "PAGAMENTO A PRAZO", "9-Sem Frete"}};
  Exec("update tavro_nfe.nota_fiscal set valor_icms = 100, valor_fcp = 2, base_icms_st = 300, valor_icms_st = 50, "
       "valor_fcp_st = 5, valor_frete = 12.5, valor_seguro = 3, valor_desconto = 1.25, valor_outros = 0.5, "
       "valor_total = 1234567.89, quantidade_volumes = 12, especie_volumes = 'CAIXAS', peso_bruto = 250.5, "
       "informacoes_complementares = 'Pedido do cliente 4471', data_emissao = to_date('05/12/2025', 'dd/mm/yyyy'), "
       "data_saida_entrada = to_date('06/12/2025', 'dd/mm/yyyy') where id_nota_fiscal = 720005");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.textoFrete);
    Exec("update tavro_nfe.nota_fiscal set forma_pagamento = " + std::to_string(c.pagamento) +
         ", modalidade_frete = " + std::to_string(c.frete) + " where id_nota_fiscal = 720005");
    rpt::Document conferencia;
    Gerencia(720005, [&](TF_eDoc_Nativo& f) {
      Preview(conferencia);
      ui::testing::click(*f.btnPreview);
    });
    ASSERT_EQ(conferencia.PageCount(), 1);
    const rpt::Page& p = conferencia.pages[0];
    auto texto = [&p](const char* nome) {
      const rpt::Item* i = p.Find(QString::fromLatin1(nome));
      return i ? i->text.toStdString() : std::string("<ausente>");
    };
    EXPECT_EQ(texto("DBPagamento"), c.textoPagamento);
    EXPECT_EQ(texto("DBModalidadeFrete"), c.textoFrete);
    EXPECT_EQ(texto("DBValorIcms"), "98,00");
    EXPECT_EQ(texto("DBBaseIcmsSt"), "300,00");
    EXPECT_EQ(texto("DBValorIcmsSt"), "45,00");
    EXPECT_EQ(texto("DBFrete"), "12,50");
    EXPECT_EQ(texto("DBDesconto"), "1,25");
    EXPECT_EQ(texto("DBOutras"), "0,50");
    EXPECT_EQ(texto("DBTotal"), "1.234.567,89");
    EXPECT_EQ(texto("DBEmissao"), "05/12/2025");
    EXPECT_EQ(texto("DBSaida"), "06/12/2025");
    EXPECT_EQ(texto("DBQuantidadeVolumes"), "12");
    EXPECT_EQ(texto("DBEspecieVolumes"), "CAIXAS");
    EXPECT_EQ(texto("DBInformacoesComplementares"), "Pedido do cliente 4471");
    EXPECT_NE(texto("DBEnderecoEmitente"), "");
  }
}

// The conference header shows the recipient the NF-e will carry: the demo's typing 8204 takes
// its entity's document and state; without an entity the invoice's own copies stand.
TEST_F(ImpressaoNativaTest, TheConferenceHeaderShowsTheRecipientTheNFeWillCarry) {
  const struct {
    const char* nome;
    const char* antes;
    const char *cnpj, *uf;
  } casos[] = {
      {"entidade", "", "61.585.865/0001-51", "MS"},
      {"sem entidade", "update tavro_nfe.nota_fiscal set id_entidade_dest = null, cnpj_cpf_dest = '11.222.333/0001-81', "
                       "uf = 35 where id_nota_fiscal = 21",
       "11.222.333/0001-81", "SP"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (*c.antes) Exec(c.antes);
    rpt::Document conferencia;
    Gerencia(21, [&](TF_eDoc_Nativo& f) {
      Preview(conferencia);
      ui::testing::click(*f.btnPreview);
    });
    ASSERT_EQ(conferencia.PageCount(), 1);
    const rpt::Page& p = conferencia.pages[0];
    auto texto = [&p](const char* nome) {
      const rpt::Item* i = p.Find(QString::fromLatin1(nome));
      return i ? i->text.toStdString() : std::string("<ausente>");
    };
    EXPECT_EQ(texto("DBCnpjDest"), c.cnpj);
    EXPECT_EQ(texto("DBUF"), c.uf);
    if (std::string(c.nome) == "entidade") Png(conferencia, "nativo_conferencia_8204");
  }
}

// The demo's NFC-e 7206 keeps its XML on its point-of-sale coupon only: the manager's selection
// reads the coupon's, so its prints and exports have a document.
TEST_F(ImpressaoNativaTest, AnNFCeWithoutItsOwnXmlTakesItsCouponsForTheSelection) {
  const std::string cupom = Scalar("select xml_sefaz from tavro_pdv.cupom where id_cupom = 720006").asText();
  ASSERT_NE(cupom.find("<infNFeSupl>"), std::string::npos);
  ASSERT_TRUE(Scalar("select arquivo_nfe from tavro_nfe.nota_fiscal where id_nota_fiscal = 720006").isNull());
  Gerencia(720006, [&](TF_eDoc_Nativo& f) {
    TQuery* sel = f.selecionarNFe();
    ASSERT_EQ(sel->RecordCount(), 1);
    EXPECT_EQ(sel->FieldByName("ARQUIVO_NFE")->AsString().toStdString(), cupom);
  });
  // An XML of its own comes first.
  Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = '<nfeProc/>' where id_nota_fiscal = 720006");
  Gerencia(720006, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.selecionarNFe()->FieldByName("ARQUIVO_NFE")->AsString().toStdString(), "<nfeProc/>");
  });
}

// The shipping-list entry: three NF-e printed directly, in PDF mode, and a cancelled one with
// the stripe printed as the conference report titled "Documento Cancelado".
TEST_F(ImpressaoNativaTest, ShippingListPrintsDirectlyMergedAndTheCancelledStripe) {
  const int romaneio = 2;
  TQuery notas;
  notas.SetDatabaseName("Data_Base");
  notas.SQL().SetText("select id_nota_fiscal from tavro_nfe.nota_fiscal where sequencial_romaneio = 2 "
                      "and codigo_empresa = 2 order by id_nota_fiscal");
  notas.Open();
  std::vector<int> ids;
  for (; !notas.Eof(); notas.Next()) ids.push_back(notas.Fields()[0]->AsInteger());
  ASSERT_EQ(ids.size(), 3u);
  auto abre = [&](std::function<void(TF_eDoc_Nativo&)> passo) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(romaneio) + ")");
    ModalScript::push("F_eDoc_Nativo", [passo](TForm& form) {
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      ui::testing::click(*f.b_SelecionarTodos);
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();
  };
  auto situa = [&](int id, const char* situacao, int numero, bool xml) {
    Documento(id, situacao, numero, xml, romaneio);
  };

  // Direct: authorised, typing in mode 1, cancelled with stripe 0.
  Parametros(0, 0);
  situa(ids[0], "A", 7001, true);
  situa(ids[1], "D", 7002, false);
  situa(ids[2], "C", 7003, false);
  ui.expectBox("Os Documentos 7002, 7003 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"
               "\rOS outros Documentos Selecionados foram impressos!",
               mrOk);
  abre([&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnImprime); });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  ASSERT_EQ(impressos.size(), 1u);
  EXPECT_EQ(impressos[0].title, "DANFE");
  EXPECT_TRUE(chamadas.isEmpty());

  // PDF mode with two authorised: one merged file to the shell's print, no component print.
  Limpa();
  Parametros(1, 0);
  situa(ids[1], "A", 7002, true);
  ForaDoRomaneio(ids[2]);
  ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
  abre([&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnImprime); });
  EXPECT_TRUE(impressos.empty());
  ASSERT_EQ(chamadas.size(), 1) << chamadas.join("\n").toStdString();
  EXPECT_TRUE(chamadas[0].startsWith("lp ")) << chamadas[0].toStdString();
  EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^Danfe\\d{14}\\.pdf$")));
  EXPECT_EQ(TextosPdf(arquivos[0]).size(), 2);

  // The cancelled one alone with the stripe: the conference report on the printer.
  Limpa();
  Parametros(0, 1);
  situa(ids[2], "C", 7003, false);
  for (int i : {0, 1})
    ForaDoRomaneio(ids[i]);
  ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
  abre([&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnImprime); });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  ASSERT_EQ(impressos.size(), 1u);
  EXPECT_EQ(TituloImpressao(impressos[0]).toStdString(), "Documento| |Cancelado");
  Png(impressos[0], "nativo_conferencia_cancelada");
}

// A print that fails ends the NF-e branch with its black line and no box: the authorised 8207 is
// never named as not authorised, directly (the printer refuses) or in PDF mode (the shell's
// print refuses the merged file), and it stays authorised.
TEST_F(ImpressaoNativaTest, AFailedPrintLeavesItsLineAndNoBox) {
  Documento(24, "A", 8207, true);
  const struct {
    const char* nome;
    int pdf;
    const char* linha;
  } casos[] = {{"direta", 0, "Não foi possível imprimir a DANFE: nenhuma impressora"},
               {"pdf", 1, "Não foi possível imprimir a DANFE: o arquivo "}};
  rpt::SetPrintSink([](const rpt::Document&, const QString&, int, QString* erro) {
    if (erro) *erro = QStringLiteral("nenhuma impressora");
    return false;
  });
  SetShellRunner([this](const QString& programa, const QStringList& a) {
    chamadas << (programa + u' ' + a.join(u' '));
    return false;
  });
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Limpa();
    Parametros(c.pdf, 0);
    Gerencia(24, [&](TF_eDoc_Nativo& f) {
      ui::testing::click(*f.btnImprime);
      EXPECT_EQ(ui.script().pendingCount(), 0);
      const QStringList log = Log(f);
      int linha = -1;
      for (int i = 0; i < log.size(); ++i)
        if (log[i].startsWith(QString::fromUtf8(c.linha))) linha = i;
      ASSERT_GE(linha, 0) << log.join('\n').toStdString();
      EXPECT_EQ(f.RichProgresso->LineColor(linha), clBlack);
      EXPECT_TRUE(f.btnImprime->Enabled());
    });
    EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = 24").asText(), "A");
    if (c.pdf) EXPECT_EQ(chamadas.size(), 1) << "the merged file went to the shell";
  }
}

// CT-e entry: an authorised CT-e opens as "Dactes" + time; the manual one in typing then
// shows ppRCT, with the buttons off while it is open and back after.
TEST_F(ImpressaoNativaTest, CTePreviewOpensTheDactesThenTheManualConference) {
  // The demo's authorised CT-e 601 and the manual category's 602 in typing.
  Exec("delete from tavro.clausula_in where chave = 15");
  for (int id : {87201, 87202}) Exec("insert into tavro.clausula_in (chave, numero) values (15, " + std::to_string(id) + ")");
  rpt::Document rct;
  bool desligados = false;
  bool mostrado = false;
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    mostrado = true;
    Preview(rct, &desligados, &f);
    ui::testing::click(*f.b_SelecionarTodos);
    ui::testing::click(*f.btnPreview);
    EXPECT_TRUE(f.btnPreview->Enabled());
    return mrOk;
  });
  Manager()->gerenciarCTe();
  QCoreApplication::processEvents();
  ASSERT_TRUE(mostrado);
  ASSERT_EQ(chamadas.size(), 1);
  EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^Dactes\\d{14}\\.pdf$")));
  const QStringList paginas = TextosPdf(arquivos[0]);
  ASSERT_EQ(paginas.size(), 1);
  EXPECT_TRUE(paginas[0].contains("DACTE"));
  ASSERT_GT(rct.PageCount(), 0) << "ppRCT was shown";
  EXPECT_TRUE(desligados);
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 25 and numero = 87202").asInt(), 1);
  Png(rct, "nativo_rct");
}

// MDF-e entry: one of two in typing is named in the warning and nothing opens; both
// authorised open one merged "MDFe" file.
TEST_F(ImpressaoNativaTest, MDFePreviewNamesTheOneInTypingAndOpensNothing) {
  // The demo's authorised MDF-e 701 and 702 in typing.
  Exec("delete from tavro.clausula_in where chave = 16");
  for (int id : {87211, 87212}) Exec("insert into tavro.clausula_in (chave, numero) values (16, " + std::to_string(id) + ")");
  auto abre = [&] {
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      ui::testing::click(*f.btnPreview);
      EXPECT_TRUE(f.btnPreview->Enabled());
      return mrOk;
    });
    Manager()->gerenciarMDFe();
    QCoreApplication::processEvents();
  };
  ui.expectBox("Os Documentos 702 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"
               "\rOS outros Documentos Selecionados foram impressos!",
               mrOk);
  abre();
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_TRUE(chamadas.isEmpty());

  // 702 authorised in its turn, with its own XML.
  const std::string cnpj =
      Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 2").asText();
  sqlengine::Binds b;
  b.set("X", sqlengine::Value::text(demoxml::MDFe(cnpj, 702, demoxml::Chave(cnpj, 57, 601))));
  b.set("C", sqlengine::Value::text(demoxml::Chave(cnpj, 58, 702)));
  Exec("update tavro_fis.mdfe set situacao_mdfe = 'E', chave_acesso = :C, arquivo_mdfe = :X where id_mdfe = 87212", b);
  abre();
  ASSERT_EQ(chamadas.size(), 1);
  EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^MDFe\\d{14}\\.pdf$")));
  EXPECT_EQ(TextosPdf(arquivos[0]).size(), 2);
}

}  // namespace

namespace {

// The imported incoming NF-e of the DFe tab: print and preview open its DANFE from the XML
// the manifest import kept; "Exporta XML" saves it as its zip name + ".xml"; without a kept
// XML print and preview warn and the export writes the red line.
TEST_F(ImpressaoNativaTest, ImportedNFePrintsPreviewsAndExportsItsKeptXml) {
  QString chave;
  const QString xml = NfeProc(321, chave);
  sqlengine::Binds b;
  b.set("C", sqlengine::Value::text(chave.toStdString()));
  Exec("insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada, id_nota_fiscal, "
       "importada, especie, chave_acesso_nfe, valor_total, situacao, data_emissao) "
       "values (990001, 2, 321, 9100, 1, 'nfe', :C, 99, 'F', sysdate)",
       b);
  b.set("X", sqlengine::Value::text(xml.toStdString()));
  Exec("insert into tavro_fis.mde_xmlnfe (id_mde_xmlnfe, chave, arquivo_zip_nome, arquivo_xml) "
       "values (990001, :C, 'NFe" + chave.toStdString() + "', :X)",
       b);
  QTemporaryDir destino;
  const QString salvo = QDir(destino.path()).filePath("NFe" + chave + ".xml");
  Gerencia(9100, [&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.TabSheetDFe->TabVisible());
    for (TButton* botao : {f.btnPreview, f.btnImprime}) {
      Limpa();
      ui::testing::click(*botao);
      ASSERT_EQ(chamadas.size(), 1) << botao->Name().toStdString() << " " << Log(f).join("\n").toStdString();
      EXPECT_TRUE(chamadas[0].startsWith("xdg-open ")) << chamadas[0].toStdString();
      EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^Danfe\\d{14}\\.pdf$")));
      EXPECT_EQ(TextosPdf(arquivos[0]).size(), 1);
      EXPECT_TRUE(Log(f).contains("Realizando download da NF-e 321 ...")) << Log(f).join("\n").toStdString();
    }
    ui.expectBox(QRegularExpression(".*"), mrOk, salvo);
    ui::testing::click(*f.btnExporta);
    EXPECT_TRUE(Log(f).contains("Documento eletrônico salvo na pasta selecionada...")) << Log(f).join("\n").toStdString();
  });
  QFile arquivo(salvo);
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(arquivo.readAll()).toStdString(), xml.toStdString());

  // Without a kept XML.
  Exec("delete from tavro_fis.mde_xmlnfe where id_mde_xmlnfe = 990001");
  Limpa();
  Gerencia(9100, [&](TF_eDoc_Nativo& f) {
    for (TButton* botao : {f.btnPreview, f.btnImprime}) {
      ui.expectBox("Nenhum Documento Selecionado para ser Impresso!", mrOk);
      ui::testing::click(*botao);
    }
    ui::testing::click(*f.btnExporta);
    EXPECT_TRUE(Log(f).contains("Documento eletrônico ainda não disponibilizado pela Sefaz...")) << Log(f).join("\n").toStdString();
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_TRUE(chamadas.isEmpty());
}

}  // namespace

namespace {

// A company that prints its invoices on paper (UTILIZA_NFE 0): the shipping list's three
// invoices in typing through the print panel's "Imprime": the first number confirmed, the
// first invoice through its category's stored layout on the user's printer, on the "Custom"
// form set there, and then A; the
// second's category has no layout: its error, and it and the third stay in typing.
TEST_F(ImpressaoNativaTest, PrintPanelPrintsThroughTheCategoryLayoutAndStopsAtOneWithout) {
  Exec("update tavro_ven.parametros set utiliza_nfe = 0 where codigo_empresa = 2");
  TQuery notas;
  notas.SetDatabaseName("Data_Base");
  notas.SQL().SetText("select id_nota_fiscal, numero_documento from tavro_nfe.nota_fiscal where sequencial_romaneio = 2 "
                      "and codigo_empresa = 2 order by numero_documento, id_nota_fiscal");
  notas.Open();
  std::vector<int> ids;
  QString primeiro;
  for (; !notas.Eof(); notas.Next()) {
    ids.push_back(notas.Fields()[0]->AsInteger());
    if (primeiro.isEmpty()) primeiro = notas.Fields()[1]->AsString();
  }
  ASSERT_EQ(ids.size(), 3u);
  const int64_t comLayout = Scalar("select min(sequencial_categoria_pedido) from tavro_ven.categoria_pedido "
                                   "where id_layout_nota_fiscal is not null").asInt();
  const int64_t semLayout = Scalar("select min(sequencial_categoria_pedido) from tavro_ven.categoria_pedido "
                                   "where id_layout_nota_fiscal is null").asInt();
  ASSERT_GT(comLayout, 0);
  ASSERT_GT(semLayout, 0);
  const std::string categorias[] = {std::to_string(comLayout), std::to_string(semLayout), std::to_string(comLayout)};
  for (size_t i = 0; i < 3; ++i)
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', categoria = " + categorias[i] +
         " where id_nota_fiscal = " + std::to_string(ids[i]));
  const std::string descricao =
      Scalar("select descricao from tavro_ven.categoria_pedido where sequencial_categoria_pedido = " + categorias[1]).asText();
  Exec("delete from tavro.clausula_in where chave = 14");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 2)");
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    EXPECT_TRUE(f.Pnl_Impressao->Visible());
    ui::testing::picture(f, "nativo_painel_impressao");
    ModalScript::push("F_eDocValidaNumeroNota", [&](TForm& dialogo) {
      auto& d = static_cast<TF_eDocValidaNumeroNota&>(dialogo);
      d.Edit1->SetText(primeiro);
      d.SpeedButton2->Click();
      return d.ModalResult();
    });
    ui.expectBox("Layout não cadastrado na Categoria " + QString::fromStdString(descricao) + "! Por favor, verifique!", mrOk);
    ui::testing::click(*f.btnImprimeNota);
    return mrOk;
  });
  // The workstation's printers: the user's "Faturamento" and the layouts' own.
  const auto lista = rpt::SetPrinterList([] { return QStringList{"Epson LX-300", "Faturamento"}; });
  rpt::ClearPaperForms();
  CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
  QCoreApplication::processEvents();
  rpt::SetPrinterList(lista);
  EXPECT_EQ(ui.script().pendingCount(), 0);
  ASSERT_EQ(impressos.size(), 1u);
  // On the user's printer, on the "Custom" form set there.
  EXPECT_EQ(impressoras.value(0), "Faturamento");
  ASSERT_NE(rpt::SelectedPaperForm("Faturamento"), nullptr);
  EXPECT_EQ(rpt::SelectedPaperForm("Faturamento")->name, "Custom");
  EXPECT_TRUE(rpt::PaperForms("Epson LX-300").empty());
  rpt::ClearPaperForms();
  EXPECT_EQ(impressos[0].page.widthMm, 180);
  EXPECT_EQ(impressos[0].page.heightMm, 180);
  const char* esperadas[] = {"A", "D", "D"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[i])).asText(),
              esperadas[i]);
}

}  // namespace

namespace {

// "Certificados" on the shipping list: one in typing is refused with its number; two
// authorised open the certificate and guide dialog once each.
TEST_F(ImpressaoNativaTest, CertificatesOpenTheDialogOncePerAuthorisedDocument) {
  TQuery notas;
  notas.SetDatabaseName("Data_Base");
  notas.SQL().SetText("select id_nota_fiscal from tavro_nfe.nota_fiscal where sequencial_romaneio = 2 "
                      "and codigo_empresa = 2 order by numero_documento, id_nota_fiscal");
  notas.Open();
  std::vector<int> ids;
  for (; !notas.Eof(); notas.Next()) ids.push_back(notas.Fields()[0]->AsInteger());
  ASSERT_EQ(ids.size(), 3u);
  ForaDoRomaneio(ids[2]);
  Documento(ids[0], "A", 7101, true, 2);
  Documento(ids[1], "D", 7102, false, 2);
  auto abre = [&](std::function<void(TF_eDoc_Nativo&)> passo) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 2)");
    ModalScript::push("F_eDoc_Nativo", [passo](TForm& form) {
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      ui::testing::click(*f.b_SelecionarTodos);
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();
  };
  ui.expectBox("Não é permitido a impressão dos Documentos da(s) nota(s) 7102 pois somente é permitido a impressão de "
               "Documentos de notas fiscais Autorizadas ou Emitidas em Contingência! ",
               mrOk);
  abre([&](TF_eDoc_Nativo& f) {
    try {
      f.BtnCertificados->Click();
    } catch (const EAbort&) {
    }
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);

  Documento(ids[1], "A", 7102, true, 2);
  int dialogos = 0;
  abre([&](TF_eDoc_Nativo& f) {
    for (int i = 0; i < 2; ++i)
      ModalScript::push([&dialogos](TForm& d) {
        ++dialogos;
        EXPECT_EQ(d.Caption(), "Parâmetros de Impressão do Certificado / Guia");
        return mrCancel;
      });
    f.BtnCertificados->Click();
    EXPECT_EQ(ModalScript::pendingCount(), 0);
  });
  EXPECT_EQ(dialogos, 2);
}

}  // namespace

namespace {

// The imported incoming CT-e: the preview opens its DACTE as "Dactes" + time from the kept XML.
TEST_F(ImpressaoNativaTest, ImportedCTePreviewsItsDacte) {
  const std::string cnpj = "12345678000195", chave = demoxml::Chave(cnpj, 57, 601);
  sqlengine::Binds b;
  b.set("C", sqlengine::Value::text(chave));
  Exec("insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada, id_nota_fiscal, "
       "importada, especie, chave_acesso_nfe, valor_total, situacao, data_emissao) "
       "values (990002, 2, 601, 9101, 1, 'cte', :C, 1850, 'F', sysdate)",
       b);
  b.set("X", sqlengine::Value::text(demoxml::CTe(cnpj, 601, demoxml::Chave(cnpj, 55, 4711))));
  Exec("insert into tavro_fis.mde_xmlnfe (id_mde_xmlnfe, chave, arquivo_zip_nome, arquivo_xml) values (990002, :C, 'CTe', :X)",
       b);
  Gerencia(9101, [&](TF_eDoc_Nativo& f) {
    ui::testing::click(*f.btnPreview);
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("Buscando documento eletrônico...")) << log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("Realizando download da CT-e 601 ...")) << log.join("\n").toStdString();
    ASSERT_EQ(chamadas.size(), 1);
    EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^Dactes\\d{14}\\.pdf$")));
    const QStringList paginas = TextosPdf(arquivos[0]);
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_TRUE(paginas[0].contains("DACTE"));
  });
}

}  // namespace

namespace {

// From the incoming-invoice browse as the user goes: the own entry's row, e&Doc, "Preview".
// Authorised: the merged DANFE opened by the shell; in typing: the conference report; cancelled
// where the company does not allow the stripe: the warning and nothing opened.
TEST_F(ImpressaoNativaTest, FromTheBrowseEDocPreviewsTheDanfeTheConferenceOrRefusesTheCancelled) {
  const int id = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where nome_dest = "
                            "'Cancela Entrada Propria Ltda'").asInt());
  ASSERT_GT(id, 0);
  const int entrada = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where id_nota_fiscal = " +
                                 std::to_string(id)).asInt());
  const int numero = int(Scalar("select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                                std::to_string(id)).asInt());
  Parametros(0, 0);
  auto previa = [&](std::function<void(TF_eDoc_Nativo&)> passo) {
    TF_NotasEntrada& b = Navegacao();
    ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada)) << "the browse lists the own entry";
    bool aberto = false;
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc_Nativo&>(form));
      return mrOk;
    });
    ui::testing::click(*b.BtneDoc);
    QCoreApplication::processEvents();
    EXPECT_TRUE(aberto);
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  };

  Documento(id, "A", numero, true);
  previa([&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnPreview); });
  ASSERT_EQ(chamadas.size(), 1) << chamadas.join("\n").toStdString();
  EXPECT_TRUE(chamadas[0].startsWith("xdg-open ")) << chamadas[0].toStdString();
  EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^Danfe\\d{14}\\.pdf$")));
  const QStringList paginas = TextosPdf(arquivos[0]);
  ASSERT_EQ(paginas.size(), 1);
  EXPECT_TRUE(paginas[0].contains("DANFE"));

  Limpa();
  Documento(id, "D", numero, false);
  rpt::Document conferencia;
  previa([&](TF_eDoc_Nativo& f) {
    Preview(conferencia);
    ui::testing::click(*f.btnPreview);
  });
  EXPECT_TRUE(chamadas.isEmpty());
  ASSERT_GT(conferencia.PageCount(), 0);
  EXPECT_EQ(TituloImpressao(conferencia).toStdString(), "Documento|para|Conferência");
  Png(conferencia, "nativo_conferencia_navegacao");

  Documento(id, "C", numero, false);
  ui.expectBox("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!", mrOk);
  previa([&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnPreview); });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_TRUE(chamadas.isEmpty());
}

// The demo's imported NF-e and CT-e from the browse: print and preview open their PDF from the
// XML the manifest import kept, "Exporta XML" saves it as its zip name + ".xml" in the folder
// chosen; the imported NF-e without a kept XML: print and preview warn, the export's red line.
TEST_F(ImpressaoNativaTest, FromTheBrowseImportedDocumentsPrintPreviewAndExportTheirXml) {
  const struct {
    int id;
    const char *prefixo, *log;
  } casos[] = {{872401, "Danfe", "Realizando download da NF-e 3301 ..."},
               {872402, "Dactes", "Realizando download da CT-e 9601 ..."}};
  auto gerencia = [&](int id, std::function<void(TF_eDoc_Nativo&)> passo) {
    const int entrada = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where id_nota_fiscal = " +
                                   std::to_string(id)).asInt());
    TF_NotasEntrada& b = Navegacao();
    ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada)) << entrada;
    bool aberto = false;
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      aberto = true;
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      EXPECT_TRUE(f.TabSheetDFe->TabVisible());
      passo(f);
      return mrOk;
    });
    ui::testing::click(*b.BtneDoc);
    QCoreApplication::processEvents();
    EXPECT_TRUE(aberto);
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.prefixo);
    const std::string chave =
        Scalar("select chave_acesso_nfe from tavro_mat.nota_entrada where id_nota_fiscal = " + std::to_string(c.id))
            .asText();
    const std::string zip = Scalar("select arquivo_zip_nome from tavro_fis.mde_xmlnfe where chave = '" + chave + "'").asText();
    const std::string xml = Scalar("select arquivo_xml from tavro_fis.mde_xmlnfe where chave = '" + chave + "'").asText();
    QTemporaryDir destino;
    const QString salvo = QDir(destino.path()).filePath(QString::fromStdString(zip) + ".xml");
    gerencia(c.id, [&](TF_eDoc_Nativo& f) {
      for (TButton* botao : {f.btnPreview, f.btnImprime}) {
        Limpa();
        ui::testing::click(*botao);
        ASSERT_EQ(chamadas.size(), 1) << botao->Name().toStdString() << " " << Log(f).join("\n").toStdString();
        EXPECT_TRUE(chamadas[0].startsWith("xdg-open ")) << chamadas[0].toStdString();
        EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression(QStringLiteral("^%1\\d{14}\\.pdf$").arg(c.prefixo))));
        EXPECT_EQ(TextosPdf(arquivos[0]).size(), 1);
        EXPECT_TRUE(Log(f).contains(QString::fromUtf8(c.log))) << Log(f).join("\n").toStdString();
      }
      ui.expectBox(QRegularExpression(".*"), mrOk, salvo);
      ui::testing::click(*f.btnExporta);
      EXPECT_TRUE(Log(f).contains("Documento eletrônico salvo na pasta selecionada...")) << Log(f).join("\n").toStdString();
    });
    QFile arquivo(salvo);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << salvo.toStdString();
    EXPECT_EQ(arquivo.readAll().toStdString(), xml);
  }

  Limpa();
  gerencia(872403, [&](TF_eDoc_Nativo& f) {
    for (TButton* botao : {f.btnPreview, f.btnImprime}) {
      ui.expectBox("Nenhum Documento Selecionado para ser Impresso!", mrOk);
      ui::testing::click(*botao);
    }
    ui::testing::click(*f.btnExporta);
    const QStringList log = Log(f);
    const qsizetype i = log.indexOf("Documento eletrônico ainda não disponibilizado pela Sefaz...");
    ASSERT_GE(i, 0) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(int(i)), clRed);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_TRUE(chamadas.isEmpty());
}

}  // namespace

namespace {

// The NFS-e entry: the authorised NFS-e's pages come from the document server (its PDF
// address, then the file) merged and opened, or printed by the server itself, or in PDF mode
// merged and sent to the shell's print; the one in typing shows its conference report.
TEST_F(ImpressaoNativaTest, NFSeEntryPrintsAndPreviewsThroughTheDocumentServerOrItsConference) {
  tavrotest::FakeEdocServer servidor;
  servidor.Livro(true);
  Exec("update tavro_nfe.parametros set edoc_host = '127.0.0.1', edoc_porta = '" + std::to_string(servidor.Porta()) +
       "', edoc_grupo = nvl(edoc_grupo, 'DEMO'), edoc_usuario = nvl(edoc_usuario, 'admin'), edoc_senha = nvl(edoc_senha, "
       "'admin'), edoc_delimitador = nvl(edoc_delimitador, '|') where codigo_empresa = 2");
  const std::string chave = Scalar("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = 872411").asText();
  ASSERT_FALSE(chave.empty());
  servidor.Conhecer(chave);
  auto nfse = [&](int id, std::function<void(TF_eDoc_Nativo&)> passo) {
    bool aberto = false;
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      aberto = true;
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      EXPECT_TRUE(f.TabSheetNFSe->TabVisible());
      // The authorised one comes unticked: the user ticks it.
      f.Q_NFSe->Edit();
      f.Q_NFSe->FieldByName("SEL")->SetAsInteger(1);
      f.Q_NFSe->Post();
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarNFSe(id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(aberto);
  };
  auto pdfs = [&] {
    int n = 0;
    for (const auto& p : servidor.Pedidos())
      n += p.caminho == "/ManagerAPIWeb/nfse/imprime" && p.consulta.find("url=1") != std::string::npos;
    return n;
  };

  Parametros(0, 0);
  nfse(872411, [&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnPreview); });
  EXPECT_EQ(pdfs(), 1);
  ASSERT_EQ(chamadas.size(), 1) << chamadas.join("\n").toStdString();
  EXPECT_TRUE(chamadas[0].startsWith("xdg-open ")) << chamadas[0].toStdString();
  EXPECT_TRUE(QFileInfo(arquivos[0]).fileName().contains(QRegularExpression("^Danfe\\d{14}\\.pdf$")));
  EXPECT_EQ(TextosPdf(arquivos[0]).size(), 1);

  // Direct: the server prints it on its default printer.
  Limpa();
  ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
  nfse(872411, [&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnImprime); });
  bool noServidor = false;
  for (const auto& i : servidor.Impressoes()) noServidor |= i.tipo == "nfse" && i.chave == chave && i.impressora.empty();
  EXPECT_TRUE(noServidor);
  EXPECT_TRUE(chamadas.isEmpty());
  EXPECT_TRUE(impressos.empty());

  // PDF mode: fetched, merged and sent to the default printer through the shell.
  Limpa();
  Parametros(1, 0);
  ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
  nfse(872411, [&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnImprime); });
  EXPECT_EQ(pdfs(), 2);
  ASSERT_EQ(chamadas.size(), 1) << chamadas.join("\n").toStdString();
  EXPECT_TRUE(chamadas[0].startsWith("lp ")) << chamadas[0].toStdString();

  // In typing: nothing asked of the server, the conference report.
  Limpa();
  Parametros(0, 0);
  rpt::Document conferencia;
  nfse(872412, [&](TF_eDoc_Nativo& f) {
    Preview(conferencia);
    ui::testing::click(*f.btnPreview);
  });
  EXPECT_EQ(pdfs(), 2);
  EXPECT_TRUE(chamadas.isEmpty());
  ASSERT_GT(conferencia.PageCount(), 0);
  bool numero = false;
  for (const rpt::Item& i : conferencia.pages[0].items) numero |= i.text == QLatin1String("4102");
  EXPECT_TRUE(numero) << "the NFS-e's number on its conference report";
  Png(conferencia, "nativo_conferencia_nfse");
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

}  // namespace
