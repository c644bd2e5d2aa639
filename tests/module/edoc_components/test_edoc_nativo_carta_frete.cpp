// The components company's trip 7701 as the suite's trip screen opens it (key 14, the factory,
// gerenciarViagem): "Documentos" and the companion dialog's freight letter and refuelling
// orders, the letters' print register and the carrier's incoming invoices, the reprint rules, the
// CIOT texts and the header rule; the trip tab's undo and observations.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "module/edoc_components/CTeFixture.h"
#include "module/framework/U_Preview.h"
#include "module/printing/U_CartaFrete.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ui::testing::ModalScript;

constexpr int kNova = 770001, kImpressa = 770002, kCiot = 770003, kFrota = 770004, kDigitacao = 770005;

std::string Item(const rpt::Page& p, const char* nome) {
  const rpt::Item* i = p.Find(QString::fromLatin1(nome));
  return i ? i->text.toStdString() : std::string("<ausente>");
}
bool Mostra(const rpt::Page& p, const char* nome) { return p.Find(QString::fromLatin1(nome)) != nullptr; }
int SemValor(const rpt::Page& p) {
  int n = 0;
  for (const char* m : {"pplblSemValor1", "pplblSemValor2", "pplblSemValor3"}) n += Mostra(p, m);
  return n;
}

class CartaFreteNativoTest : public ctetest::CTeNativoTest {
protected:
  void SetUp() override {
    CTeNativoTest::SetUp();
    sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString&, int, QString*) {
      impressos.push_back(doc);
      return true;
    });
    if (Scalar("select count(*) from tavro_rh.funcionario where username = trim(user)").asInt() == 0)
      Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username) values (770901, 'Conferente Viagem', trim(user))");
    Exec("update tavro_rh.funcionario set cte_permitir_faturar = 1 where username = trim(user)");
    Exec("delete from tavro_fis.parametros_usuario_2via where usuario = trim(user)");
  }
  void TearDown() override {
    rpt::SetPrintSink(sink);
    CTeNativoTest::TearDown();
  }
  // The trip entry as the suite's trip screen calls it, with `passo` on the open form.
  void Viagem(std::function<void(TF_eDoc_Nativo&)> passo, int viagem = 7701) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(viagem) + ")");
    bool aberto = false;
    ModalScript::push("F_eDoc_Nativo", [&aberto, passo](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc_Nativo&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarViagem();
    QCoreApplication::processEvents();
    EXPECT_TRUE(aberto);
  }
  // Only these CT-e of the trip tab ticked.
  static void Marcar(TF_eDoc_Nativo& f, std::set<int> ids) {
    for (f.Q_Viagem->First(); !f.Q_Viagem->Eof(); f.Q_Viagem->Next()) {
      f.Q_Viagem->Edit();
      f.Q_Viagem->FieldByName("SEL")->SetValue(Variant(ids.count(f.Q_Viagem->FieldByName("ID_CTE")->AsInteger()) ? 1 : 0));
      f.Q_Viagem->Post();
    }
  }
  // "Documentos" with `ctes` ticked: the companion dialog prints (or previews) the letter and/or
  // the refuelling orders.
  // `depois`: the windows the dialog's button opens (the reprint question, the previews).
  void Documentos(TF_eDoc_Nativo& f, std::set<int> ctes, bool imprimir, bool carta, bool abastecimento,
                  std::function<void()> depois = {}) {
    Marcar(f, std::move(ctes));
    ModalScript::push("F_eDocImpressaoDocumentos", [=, this](TForm& form) {
      auto& d = static_cast<TF_eDocImpressaoDocumentos&>(form);
      d.chkContrato->SetChecked(false);
      d.chkDeclaracao->SetChecked(false);
      d.chkCartaFrete->SetChecked(carta);
      d.chkAbastecimento->SetChecked(abastecimento);
      if (depois) depois();
      ui.expectBox(QStringLiteral("Processo Concluído!"), mrOk);
      ui::testing::click(imprimir ? *d.B_Imprime : *d.B_Visualiza);
      return mrOk;
    });
    ui::testing::click(*f.btnDocumentos);
  }
  void Preview(std::vector<rpt::Document>& docs) {
    ModalScript::push("F_Preview", [&docs](TForm& form) {
      auto& p = static_cast<TF_Preview&>(form);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) docs.push_back(*p.ppViewer1->Document());
      return mrOk;
    });
  }
  // The reprint question, answered; its look checked.
  void Pergunta(bool sim, bool rascunho, const std::string& numeros, const char* png = nullptr) {
    ModalScript::push("F_ReimpressaoCartaFrete", [=](TForm& form) {
      EXPECT_EQ(form.Caption().toStdString(), "Reimpressão de Carta frete");
      EXPECT_EQ(form.Height(), 150);
      auto* texto = static_cast<TLabel*>(form.FindComponent("lblMensagem"));
      auto* caixa = static_cast<TCheckBox*>(form.FindComponent("chkModoRascunho"));
      EXPECT_EQ(texto->Caption().toStdString(), "Carta Frete  Nº [" + numeros + "] já impressa.\rDeseja reimprimir?");
      EXPECT_EQ(caixa->Caption().toStdString(), "Modo Rascunho.");
      EXPECT_TRUE(caixa->Checked());
      EXPECT_EQ(caixa->Left(), 8);
      EXPECT_EQ(caixa->Top(), 100);
      EXPECT_EQ(caixa->Width(), 300);
      if (png) ui::testing::picture(form, png);
      caixa->SetChecked(rascunho);
      return sim ? mrYes : mrNo;
    });
  }
  int Emissoes(int carta) {
    return int(Scalar("select count(*) from tavro_fis.cte_carta_frete_emissao where id_cte_carta_frete = " +
                      std::to_string(carta)).asInt());
  }
  int Notas(int carta) {
    return int(Scalar("select count(*) from tavro_mat.nota_entrada where sequencial_carta_frete = " + std::to_string(carta))
                   .asInt());
  }
  static void Png(const rpt::Document& doc, int pagina, const QString& nome) {
    ui::testing::keep(rpt::RenderPageImage(doc, pagina, 96), nome);
  }

  rpt::PrintSink sink;
  std::vector<rpt::Document> impressos;
};

// ---------------------------------------------------------------- first prints

TEST_F(CartaFreteNativoTest, TripDocumentsPrintTheNewLetterRecordItAndBookTheCarriersInvoice) {
  Viagem([&](TF_eDoc_Nativo& f) {
    EXPECT_TRUE(f.TabSheetViagem->TabVisible());
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetViagem);
    EXPECT_EQ(f.Q_Viagem->RecordCount(), 5);
    EXPECT_TRUE(f.btnDocumentos->Visible());
    Documentos(f, {kNova}, true, true, false);
    ASSERT_EQ(impressos.size(), 1u);
    ASSERT_EQ(impressos[0].PageCount(), 1);
    const rpt::Page& p = impressos[0].pages[0];
    EXPECT_EQ(Item(p, "DBNumeroCarta1"), "0000000001123");
    EXPECT_EQ(Item(p, "pplblcontrato"), "CARTA FRETE");
    EXPECT_EQ(Item(p, "ppMemo2"), "A T E N Ç Ã O\r\nNÃO VALE PARA RECEBIMENTO DE FRETE");
    EXPECT_EQ(SemValor(p), 0);
    // 2 800,00 less INSS 61,60, SEST/SENAT 30,80, advance 800,00, toll 60,00, insurance 20,00.
    EXPECT_EQ(Item(p, "DBSaldo1"), "1.827,60");
    Png(impressos[0], 0, "edoc_nativo_carta_frete_sem_ciot");
    EXPECT_TRUE(f.btnDocumentos->Enabled());
  });
  EXPECT_EQ(Emissoes(kNova), 1);
  EXPECT_EQ(Scalar("select count(*) from tavro_fis.cte_carta_frete_emissao where id_cte_carta_frete = 770001 "
                   "and usuario = trim(user) and data is not null").asInt(),
            1);
  // After the dialog: the incoming invoice pointing back to the letter.
  EXPECT_EQ(Notas(kNova), 1);
  EXPECT_EQ(Scalar("select valor_servico from tavro_mat.nota_entrada where sequencial_carta_frete = 770001").asDouble(), 2800.0);
}

// A preview registers the print too; the CIOT letter is a transport contract with the CIOT on
// each copy, one page per driver and still one register row.
TEST_F(CartaFreteNativoTest, PreviewOfTheCiotLetterRegistersOnePrintAndShowsTheContractTexts) {
  std::vector<rpt::Document> docs;
  Viagem([&](TF_eDoc_Nativo& f) {
    Documentos(f, {kCiot}, false, true, false, [&] { Preview(docs); });
  });
  ASSERT_EQ(docs.size(), 1u);
  ASSERT_EQ(docs[0].PageCount(), 2);
  for (const rpt::Page& p : docs[0].pages) {
    EXPECT_EQ(Item(p, "pplblcontrato"), "CONTRATO DE TRANSPORTES");
    EXPECT_EQ(Item(p, "ppLabel278"), "RODOVIÁRIO DE BENS");
    for (const char* m : {"ppMemo1", "ppMemo2", "ppMemo3"})
      EXPECT_EQ(Item(p, m), "A T E N Ç Ã O\r\nNÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS\r\nREGISTRO NO CIOT: 998877665544");
  }
  EXPECT_EQ(Item(docs[0].pages[0], "DBMotorista2"), "Gilmar Ferreira Lopes");
  EXPECT_EQ(Item(docs[0].pages[1], "DBMotorista2"), "Osmar Duarte Silva");
  Png(docs[0], 0, "edoc_nativo_carta_frete_ciot");
  EXPECT_EQ(Emissoes(kCiot), 1);
  EXPECT_EQ(Notas(kCiot), 1);
}

// As the printing subsystem calls the manager: the CT-e in typing in normal mode is warned and
// skipped, the authorised one printed; the own fleet's letter does not exist.
TEST_F(CartaFreteNativoTest, TheLetterSkipsTheCTeInTypingAndTheOwnFleetHasNoLetter) {
  Viagem([&](TF_eDoc_Nativo& f) {
    Marcar(f, {kNova, kDigitacao, kFrota});
    ui.expectBox(QStringLiteral("O CT-e 7705 Não esta com situação Autorizada! Por favor Verifique."), mrOk);
    F_eDoc_Nativo->imprimeCartaFrete(true);
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].PageCount(), 1);
    EXPECT_EQ(f.cartaFrete().Q_CartaFrete->RecordCount(), 1);
    EXPECT_TRUE(f.btnEnvia->Enabled());
  });
  EXPECT_EQ(Emissoes(kNova), 1);
  EXPECT_EQ(Emissoes(kDigitacao), 0);
  EXPECT_EQ(Emissoes(kFrota), 0);
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// ---------------------------------------------------------------- reprints

struct CasoReimpressao {
  const char* caso;
  bool permitido, rascunho;
  int marcas, novasEmissoes;
};

class ReimpressaoNativoTest : public CartaFreteNativoTest, public ::testing::WithParamInterface<CasoReimpressao> {};

TEST_P(ReimpressaoNativoTest, ReprintFollowsTheUsersRightAndTheDraftBox) {
  const CasoReimpressao& c = GetParam();
  if (c.permitido) Exec("insert into tavro_fis.parametros_usuario_2via (usuario) values (trim(user))");
  // CT-e 123's letter printed before, its carrier's invoice not booked yet.
  Exec("insert into tavro_fis.cte_carta_frete_emissao (id_cte_carta_frete_emissao, id_cte_carta_frete, usuario, data) "
       "values (tavro_fis.sq_cte_carta_frete_emissao.nextval, 770001, 'MSOUZA', sysdate)");
  const int antes = Emissoes(kNova);
  Viagem([&](TF_eDoc_Nativo& f) {
    Documentos(f, {kNova}, true, true, false, [&] {
      if (c.permitido) Pergunta(true, c.rascunho, "1123", c.rascunho ? "edoc_nativo_reimpressao_carta_frete" : nullptr);
    });
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(SemValor(impressos[0].pages[0]), c.marcas);
    if (c.marcas) Png(impressos[0], 0, "edoc_nativo_carta_frete_sem_valor");
    // A first print afterwards in the same form is an original.
    Documentos(f, {kCiot}, true, true, false);
    ASSERT_EQ(impressos.size(), 2u);
    EXPECT_EQ(SemValor(impressos[1].pages[0]), 0);
  });
  EXPECT_EQ(Emissoes(kNova) - antes, c.novasEmissoes);
  // The reprinted letter had no invoice yet: it gets one now.
  EXPECT_EQ(Notas(kNova), 1);
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, ReimpressaoNativoTest,
                         ::testing::Values(CasoReimpressao{"permitido_rascunho", true, true, 3, 0},
                                           CasoReimpressao{"permitido_original", true, false, 0, 1},
                                           CasoReimpressao{"sem_direito", false, false, 3, 0}),
                         [](const auto& i) { return std::string(i.param.caso); });

// The letter printed before whose carrier's invoice exists: answered No nothing prints, and no
// second invoice is asked for.
TEST_F(CartaFreteNativoTest, ReprintAnsweredNoPrintsNothingAndAnExistingInvoiceIsNotRepeated) {
  Exec("insert into tavro_fis.parametros_usuario_2via (usuario) values (trim(user))");
  // Its carrier's invoice booked at that first print.
  Exec("begin tavro_fis.pkg_cte.gerar_nota_entrada_carta_frete(770002); end;");
  ASSERT_EQ(Notas(kImpressa), 1);
  Viagem([&](TF_eDoc_Nativo& f) {
    Documentos(f, {kImpressa}, true, true, false, [&] { Pergunta(false, true, "17702"); });
    EXPECT_TRUE(impressos.empty());
  });
  EXPECT_EQ(Emissoes(kImpressa), 1);
  EXPECT_EQ(Notas(kImpressa), 1);
}

// ---------------------------------------------------------------- the header rule

TEST_F(CartaFreteNativoTest, CarrierWithoutHeaderShowsTheIssuerOnlyOnTheCiotLetter) {
  Exec("update tavro_ven.parametros set retirar_cabecalho_carta_frete = 1, sequencial_transportadora = "
       "(select id_emitente from tavro_fis.cte where id_cte = 770001) where codigo_empresa = 2");
  std::vector<rpt::Document> docs;
  Viagem([&](TF_eDoc_Nativo& f) {
    Documentos(f, {kNova, kCiot}, false, true, false, [&] { Preview(docs); });
  });
  ASSERT_EQ(docs.size(), 1u);
  ASSERT_EQ(docs[0].PageCount(), 3);
  const rpt::Page& sem = docs[0].pages[0];
  const rpt::Page& com = docs[0].pages[1];
  for (const char* n : {"ppLogoEmpresa", "DBEmitenteRazao1", "DBEmitenteCnpj2", "LblAdiantamento", "LblMotoristaVia"}) {
    EXPECT_FALSE(Mostra(sem, n)) << n;
    EXPECT_TRUE(Mostra(com, n)) << n;
  }
  EXPECT_FALSE(Mostra(sem, "pplblcontrato"));
  EXPECT_FALSE(Mostra(com, "pplblcontrato"));
}

// ---------------------------------------------------------------- refuelling orders

TEST_F(CartaFreteNativoTest, RefuellingOrdersOfTheTripWithTheirDividerAndNoneWarns) {
  // The demo company's own state, whose registration has a form of its own.
  Exec("update tavro_fis.empresa set uf = 'MS' where codigo_empresa = 2");
  std::vector<rpt::Document> docs;
  Viagem([&](TF_eDoc_Nativo& f) {
    Documentos(f, {kNova}, false, false, true, [&] { Preview(docs); });
    ASSERT_EQ(docs.size(), 1u);
    std::vector<std::string> numeros;
    std::vector<bool> divisorias;
    for (const rpt::Page& p : docs[0].pages) {
      const auto n = p.ItemsOf("DBNumero");
      const auto linhas = p.ItemsOf("ppLinhaDivisoria");
      for (size_t i = 0; i < n.size(); ++i) {
        numeros.push_back(n[i]->text.toStdString());
        const double fim = i + 1 < n.size() ? n[i + 1]->rect.y : 1e9;
        bool d = false;
        for (const rpt::Item* l : linhas) d |= l->rect.y > n[i]->rect.y && l->rect.y < fim;
        divisorias.push_back(d);
      }
    }
    EXPECT_EQ(numeros, (std::vector<std::string>{"7701", "7702", "7703"}));
    EXPECT_EQ(divisorias, (std::vector<bool>{true, false, true}));
    Png(docs[0], 0, "edoc_nativo_abastecimento_viagem");
    // The first order as printed: the issuer's and driver's lines composed, the registration in
    // the issuer's state's form.
    const rpt::Page& pagina = docs[0].pages[0];
    auto impresso = [&](const char* nome) {
      const auto itens = pagina.ItemsOf(QString::fromLatin1(nome));
      return itens.empty() ? std::string("<ausente>") : itens[0]->text.toStdString();
    };
    EXPECT_EQ(impresso("DBEmitenteDocumentos"), "CNPJ: 69.260.154/0001-19 Insc. Estadual: 66.494.726-9");
    EXPECT_EQ(impresso("DBEmitenteEndereco").back(), '.') << impresso("DBEmitenteEndereco");
    EXPECT_EQ(impresso("DBEmitenteFone"), "Fone: (67) 3521-4400");
    EXPECT_EQ(impresso("DBMotorista"), "Motorista: Gilmar Ferreira Lopes");
    EXPECT_EQ(impresso("DBCpf"), "CPF: 111.444.777-35");
    EXPECT_NE(impresso("DBCidade").find(" - "), std::string::npos) << impresso("DBCidade");
    for (const char* rotulo : {"LblEmitenteIE", "LblEmitenteFone", "LblMotorista", "LblCpf"})
      EXPECT_TRUE(pagina.ItemsOf(QString::fromLatin1(rotulo)).empty()) << rotulo;
    // The texts of the order rows.
    TQuery& q = *f.abastecimento().Q_CTE_Viagem_Abastecimento;
    q.First();
    EXPECT_EQ(q.FieldByName("QUANTIDADE")->AsString(), "COMPLETAR O TANQUE");
    EXPECT_TRUE(q.FieldByName("EMITENTE_DOCUMENTOS")->AsString().startsWith("CNPJ: "));
    EXPECT_TRUE(q.FieldByName("EMITENTE_DOCUMENTOS")->AsString().contains(" Insc. Estadual: "));
    EXPECT_TRUE(q.FieldByName("EMITENTE_ENDERECO_COMPLETO")->AsString().endsWith("."));
    EXPECT_EQ(q.FieldByName("MOTORISTA_TEXTO")->AsString(), "Motorista: Gilmar Ferreira Lopes");
    EXPECT_EQ(q.FieldByName("MOTORISTA_CPF_TEXTO")->AsString(), "CPF: 111.444.777-35");
    q.Next();
    EXPECT_EQ(q.FieldByName("QUANTIDADE")->AsString(), "280 LITROS");
    EXPECT_TRUE(f.btnDocumentos->Enabled());
    // Every order cancelled: the warning, nothing printed.
    Exec("update tavro_fis.cte_viagem_abastecimento set cancelado = 1 where id_cte_viagem = 7701");
    ui.expectBox(QStringLiteral("Não foi Encontrado Dados para a Impressão!"), mrOk);
    Marcar(f, {kNova});
    f.previewAbastecimentoViagem(true);
    EXPECT_TRUE(impressos.empty());
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// ---------------------------------------------------------------- the trip tab's undo and observations

TEST_F(CartaFreteNativoTest, UndoOnTheTripTabChecksTheRightAndTheStateAndUndoesEachCTe) {
  Viagem([&](TF_eDoc_Nativo& f) {
    // A user who may not issue CT-e.
    Exec("update tavro_rh.funcionario set cte_permitir_faturar = 0 where username = trim(user)");
    Marcar(f, {kDigitacao});
    ui.expectBox(QRegularExpression(QStringLiteral("^O seu Usuário não tem Permissão para Manifestar um CTe")), mrOk);
    EXPECT_THROW(f.btnDesfazerFaturamentoCTe->Click(), EAbort);
    Exec("update tavro_rh.funcionario set cte_permitir_faturar = 1 where username = trim(user)");
    // An authorised CT-e ticked with it.
    Marcar(f, {kDigitacao, kNova});
    ui.expectBox(QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!"), mrOk);
    EXPECT_THROW(f.btnDesfazerFaturamentoCTe->Click(), EAbort);
    // Answered No: nothing.
    Marcar(f, {kDigitacao});
    ui.expectBox(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), mrNo);
    f.btnDesfazerFaturamentoCTe->Click();
    EXPECT_EQ(Cte(kDigitacao, "fechado"), "1");
    // Yes: undone, off its trip.
    Marcar(f, {kDigitacao});
    ui.expectBox(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), mrYes);
    ui.expectBox(QStringLiteral("Processamento Concluído!"), mrOk);
    f.btnDesfazerFaturamentoCTe->Click();
    EXPECT_EQ(Cte(kDigitacao, "situacao") + "/" + Cte(kDigitacao, "fechado") + "/" + Cte(kDigitacao, "nvl(id_cte_viagem, 0)"),
              "D/0/0");
    EXPECT_EQ(f.Q_Viagem->RecordCount(), 4);
    EXPECT_TRUE(f.btnDesfazerFaturamentoCTe->Enabled());
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// Two CT-e in typing, the second of which the package cannot find any more: the first stays
// undone, the buttons come back and the error reaches the user.
TEST_F(CartaFreteNativoTest, UndoFailureKeepsTheCTeBeforeItUndoneAndEnablesTheButtons) {
  Exec("update tavro_fis.cte set situacao = 'D' where id_cte = 770004");
  Viagem([&](TF_eDoc_Nativo& f) {
    Marcar(f, {kFrota, kDigitacao});
    Exec("delete from tavro_fis.cte where id_cte = 770005");
    ui.expectBox(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), mrYes);
    EXPECT_ANY_THROW(f.btnDesfazerFaturamentoCTe->Click());
    EXPECT_EQ(Cte(kFrota, "fechado"), "0");
    EXPECT_TRUE(f.btnDesfazerFaturamentoCTe->Enabled());
    EXPECT_TRUE(f.btnDocumentos->Enabled());
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// The trip tab of a shipping list (its trip's CT-e reached through the list's invoices): the
// shipping-list block undoes the CT-e.
TEST_F(CartaFreteNativoTest, UndoFromAShippingListsTripTabUndoesItsCTe) {
  Romaneio(2, [&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.TabSheetViagem->TabVisible());
    f.PageControl1->SetActivePage(f.TabSheetViagem);
    Marcar(f, {731012});
    ui.expectBox(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), mrYes);
    ui.expectBox(QStringLiteral("Processamento Concluído!"), mrOk);
    f.btnDesfazerFaturamentoCTe->Click();
    EXPECT_EQ(Cte(731012, "situacao") + "/" + Cte(731012, "fechado"), "D/0");
    EXPECT_TRUE(f.btnDesfazerFaturamentoCTe->Enabled());
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

TEST_F(CartaFreteNativoTest, ObservationsRefuseNoSelectionAndOtherStatesAndOpenTheEditorInTyping) {
  Viagem([&](TF_eDoc_Nativo& f) {
    Marcar(f, {});
    ui.expectBox(QStringLiteral("Selecione um conhecimento para prosseguir!"), mrOk);
    EXPECT_THROW(f.btnObservacoesViagem->Click(), EAbort);
    Marcar(f, {kNova});
    ui.expectBox(QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"), mrOk);
    EXPECT_THROW(f.btnObservacoesViagem->Click(), EAbort);
    Marcar(f, {kDigitacao});
    bool aberto = false;
    ModalScript::push("F_eDocObservacao", [&aberto](TForm&) {
      aberto = true;
      return mrCancel;
    });
    f.btnObservacoesViagem->Click();
    EXPECT_TRUE(aberto);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// The format of a customer's shipping-file layout; none for a layout that does not exist.
TEST_F(CartaFreteNativoTest, LayoutFormatIsReadByItsId) {
  const sqlengine::Value id = Scalar("select min(id_layout_arquivo_exp_rec) from tavro_ven.layout_arquivo_exp_rec");
  QString formato = QStringLiteral("x");
  TF_eDoc_Nativo::formatoLayoutArquivo(formato, -1);
  EXPECT_TRUE(formato.isEmpty());
  if (id.isNull()) {
    Exec("insert into tavro_ven.layout_arquivo_exp_rec (id_layout_arquivo_exp_rec, formato) values (770001, 'CSV')");
    TF_eDoc_Nativo::formatoLayoutArquivo(formato, 770001);
    EXPECT_EQ(formato, "CSV");
  } else {
    TF_eDoc_Nativo::formatoLayoutArquivo(formato, double(id.asInt()));
    EXPECT_EQ(formato.toStdString(),
              Scalar("select formato from tavro_ven.layout_arquivo_exp_rec where id_layout_arquivo_exp_rec = " +
                     std::to_string(id.asInt())).asText());
  }
}

}  // namespace
