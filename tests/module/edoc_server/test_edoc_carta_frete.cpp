// The freight letters of the demo trip's subcontracted CT-e, driven from the trip page's
// "Documentos" as a user would: the first print registered and the carrier's incoming invoice
// made, the texts with and without the trip order's CIOT, the reprint's rules by the user's
// right to second copies, the carrier's header rule.

#include <QStringList>

#include <gtest/gtest.h>

#include "cte_fixture.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Preview.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ctetest::ModalScript;

constexpr int kComCiot = 620001, kSemCiot = 620002;

std::string Texto(const rpt::Page& p, const char* nome) {
  const rpt::Item* i = p.Find(QString::fromLatin1(nome));
  return i ? i->text.toStdString() : std::string("<ausente>");
}
bool Mostra(const rpt::Page& p, const char* nome) { return p.Find(QString::fromLatin1(nome)) != nullptr; }

class CartaFreteTest : public ctetest::CTeTest {
protected:
  void SetUp() override {
    CTeTest::SetUp();
    sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString&, int, QString*) {
      impressos.push_back(doc);
      return true;
    });
    Lista(14, {6201});
  }
  void TearDown() override {
    rpt::SetPrintSink(sink);
    CTeTest::TearDown();
  }
  // The trip page with the CT-e ticked; "Documentos" opens the CT-e documents dialog, whose
  // "Carta Frete" box prints (`imprimir`) or previews the letters.
  void Documentos(TF_eDoc& f, std::initializer_list<int> ctes, bool imprimir = false) {
    // A CT-e still in typing comes ticked already.
    for (int id : ctes) {
      ASSERT_TRUE(f.Q_Viagem->Locate("ID_CTE", Variant(id))) << id;
      if (f.Q_Viagem->FieldByName("SEL")->AsString() != QLatin1String("1")) Marcar(f, id, true);
    }
    f.imprimirDocumentosCTe = [this, &f, imprimir] {
      chave16 = Scalar("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = 16")
                    .asText();
      f.imprimeCartaFrete(imprimir);
    };
    ui::testing::click(*f.btnDocumentos);
  }
  void Preview(rpt::Document& doc) {
    ModalScript::push("F_Preview", [&doc](TForm& form) {
      auto& p = static_cast<TF_Preview&>(form);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) doc = *p.ppViewer1->Document();
      return mrOk;
    });
  }
  // The print register of this trip's letters (other demo trips have letters printed before).
  int Registros() {
    return int(Scalar("select count(*) from tavro_fis.cte_carta_frete_emissao e, tavro_fis.cte_carta_frete f, tavro_fis.cte c "
                      "where f.sequencial_carta_frete = e.id_cte_carta_frete and c.id_cte = f.id_cte and c.id_cte_viagem = 6201")
                   .asInt());
  }
  static void Png(const rpt::Document& doc, int pagina, const QString& nome) {
    ui::testing::keep(rpt::RenderPageImage(doc, pagina, 96), nome);
  }

  rpt::PrintSink sink;
  std::vector<rpt::Document> impressos;
  std::string chave16;
};

// First print from the trip page: one page per letter, the CIOT letter as a transport contract
// and the other as a freight letter, no draft marks, one register row each by the user; then
// "Documentos" makes the carrier's incoming invoice of each letter, once.
TEST_F(CartaFreteTest, TripDocumentsPrintTheLettersWithAndWithoutCiotAndBookTheCarriersInvoices) {
  Abrir(
      [&](TF_eDoc& f) {
        rpt::Document doc;
        Preview(doc);
        Documentos(f, {kComCiot, kSemCiot});
        EXPECT_EQ(chave16, "620001,620002");
        ASSERT_EQ(doc.PageCount(), 2);
        const rpt::Page& ciot = doc.pages[0];
        const rpt::Page& carta = doc.pages[1];
        EXPECT_EQ(Texto(ciot, "pplblcontrato"), "CONTRATO DE TRANSPORTES");
        EXPECT_EQ(Texto(ciot, "ppLabel278"), "RODOVIÁRIO DE BENS");
        for (const char* m : {"ppMemo1", "ppMemo2", "ppMemo3"})
          EXPECT_EQ(Texto(ciot, m),
                    "A T E N Ç Ã O\r\nNÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS\r\nREGISTRO NO CIOT: 123456789012");
        EXPECT_EQ(Texto(carta, "pplblcontrato"), "CARTA FRETE");
        EXPECT_EQ(Texto(carta, "ppMemo3"), "A T E N Ç Ã O\r\nVALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS\r\nEM ATÉ 10 DIAS DA EMISSÃO");
        EXPECT_EQ(Texto(carta, "ppMemo1"),
                  "A T E N Ç Ã O\r\nNO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,\r\nPLACA E DADOS DO MOTORISTA");
        EXPECT_EQ(Texto(carta, "ppMemo2"), "A T E N Ç Ã O\r\nNÃO VALE PARA RECEBIMENTO DE FRETE");
        for (const rpt::Page* p : {&ciot, &carta}) {
          EXPECT_FALSE(Mostra(*p, "pplblSemValor1"));
          EXPECT_EQ(Texto(*p, "DBProprietario1"), "Transportes Rodovia Azul Ltda");
          EXPECT_EQ(Texto(*p, "DBMotorista2"), "Valdir Antunes Rocha");
        }
        // 4 500,00 less INSS 99,00, SEST/SENAT 45,00, advance 1 500,00, toll 120,00, IRRF 30,00, insurance 25,00.
        EXPECT_EQ(Texto(ciot, "DBSaldo1"), "2.681,00");
        EXPECT_EQ(Texto(ciot, "DBNumeroCarta1"), "0000000016201");
        Png(doc, 0, "edoc_carta_frete_ciot");
        Png(doc, 1, "edoc_carta_frete_sem_ciot");
      },
      true);
  EXPECT_EQ(Registros(), 2);
  EXPECT_EQ(Scalar("select count(*) from tavro_fis.cte_carta_frete_emissao where usuario = trim(user) and data is not null")
                .asInt(),
            2);
  // The carrier's incoming invoice of each letter, the subcontracted total as its service.
  EXPECT_EQ(Scalar("select listagg(ne.sequencial_carta_frete || ':' || ne.valor_servico || ':' || f.razao_social, ';') "
                   "within group (order by ne.sequencial_carta_frete) from tavro_mat.nota_entrada ne, tavro_mat.fornecedor f "
                   "where ne.sequencial_carta_frete is not null and f.codigo_fornecedor = ne.codigo_fornecedor")
                .asText(),
            "6201:4500:Transportes Rodovia Azul Ltda;6202:3200:Transportes Rodovia Azul Ltda");
  // Again (now reprints, in draft for this user): no second invoice.
  Abrir(
      [&](TF_eDoc& f) {
        rpt::Document doc;
        Preview(doc);
        Documentos(f, {kComCiot, kSemCiot});
        EXPECT_EQ(doc.PageCount(), 2);
      },
      true);
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.nota_entrada where sequencial_carta_frete is not null").asInt(), 2);
  EXPECT_EQ(Registros(), 2);
}

// The reprint of letters already printed, by the user's right to second copies: without it the
// draft marks and no register row, without a question; with it the question naming the
// letters and "Modo Rascunho." ticked gives the marks, unticked one row per letter, "Não" nothing.
TEST_F(CartaFreteTest, ReprintsFollowTheUsersSecondCopyRight) {
  for (int carta : {6201, 6202})
    Exec("insert into tavro_fis.cte_carta_frete_emissao (id_cte_carta_frete_emissao, id_cte_carta_frete, usuario, data) "
         "values (" + std::to_string(carta) + ", " + std::to_string(carta) + ", 'OUTRO', sysdate)");
  const struct {
    const char* caso;
    bool direito;
    int resposta;  // the question's answer; 0: no question
    bool rascunho;
    bool imprime;
    bool marcas;
    int novos;
  } casos[] = {
      {"no second-copy row", false, 0, true, true, true, 0},
      {"draft ticked", true, mrYes, true, false, true, 0},
      {"draft unticked", true, mrYes, false, false, false, 2},
      {"answered no", true, mrNo, true, false, false, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Exec("delete from tavro_fis.parametros_usuario_2via");
    if (c.direito) Exec("insert into tavro_fis.parametros_usuario_2via (usuario) values (trim(user))");
    const int antes = Registros();
    impressos.clear();
    QString pergunta;
    Abrir(
        [&](TF_eDoc& f) {
          rpt::Document doc;
          if (c.resposta) {
            ModalScript::push("F_ReimpressaoCartaFrete", [&](TForm& form) {
              pergunta = form.FindComponent("lblMensagem") ? static_cast<TLabel*>(form.FindComponent("lblMensagem"))->Caption()
                                                          : QString();
              EXPECT_EQ(form.Caption(), "Reimpressão de Carta frete");
              auto* box = static_cast<TCheckBox*>(form.FindComponent("chkModoRascunho"));
              EXPECT_TRUE(box->Checked());
              box->SetChecked(c.rascunho);
              if (std::string(c.caso) == "draft ticked") ui::testing::picture(form, "edoc_carta_frete_reimpressao");
              return c.resposta;
            });
          }
          if (!c.imprime && c.resposta == mrYes) Preview(doc);
          Documentos(f, {kComCiot, kSemCiot}, c.imprime);
          const rpt::Document* saida = c.imprime ? (impressos.empty() ? nullptr : &impressos.back())
                                                 : (doc.PageCount() ? &doc : nullptr);
          if (c.resposta == mrNo) {
            EXPECT_EQ(saida, nullptr);
            return;
          }
          ASSERT_NE(saida, nullptr);
          ASSERT_EQ(saida->PageCount(), 2);
          for (const char* m : {"pplblSemValor1", "pplblSemValor2", "pplblSemValor3"})
            EXPECT_EQ(Mostra(saida->pages[0], m), c.marcas) << m;
          if (c.marcas && !c.imprime) Png(*saida, 1, "edoc_carta_frete_sem_valor");
        },
        true);
    if (c.resposta) EXPECT_EQ(pergunta, "Carta Frete  Nº [16201, 16202] já impressa.\rDeseja reimprimir?");
    EXPECT_EQ(Registros() - antes, c.novos);
  }
}

// The carrier that takes the header off its letters: the CIOT letter keeps the issuer's block
// and logos, the other goes without them; the title label goes in both.
TEST_F(CartaFreteTest, CarrierWithoutHeaderShowsTheIssuerOnlyOnTheCiotLetter) {
  Exec("update tavro_ven.parametros set sequencial_transportadora = (select id_emitente from tavro_fis.cte where id_cte = " +
       std::to_string(kComCiot) + "), retirar_cabecalho_carta_frete = 1 where codigo_empresa = 1");
  Abrir(
      [&](TF_eDoc& f) {
        rpt::Document doc;
        Preview(doc);
        Documentos(f, {kComCiot, kSemCiot});
        ASSERT_EQ(doc.PageCount(), 2);
        for (const char* e : {"DBEmitenteRazao1", "DBEmitenteCnpj3", "LblEmitenteCep2", "ppLogoEmpresa1", "LblAdiantamento"}) {
          EXPECT_TRUE(Mostra(doc.pages[0], e)) << e;
          EXPECT_FALSE(Mostra(doc.pages[1], e)) << e;
        }
        for (const rpt::Page& p : doc.pages) EXPECT_FALSE(Mostra(p, "pplblcontrato"));
      },
      true);
}

// What is not printed: a CT-e not authorised in normal mode is named and skipped; one in
// contingency prints whatever its state; a subcontractor of the company's own fleet has no letter.
TEST_F(CartaFreteTest, UnauthorisedCTeAndOwnFleetGiveNoLetter) {
  Exec("update tavro_fis.cte set situacao = 'D' where id_cte = " + std::to_string(kSemCiot));
  Abrir(
      [&](TF_eDoc& f) {
        rpt::Document doc;
        Preview(doc);
        ui.expectBox("O CT-e 6202 Não esta com situação Autorizada! Por favor Verifique.", mrOk);
        Documentos(f, {kComCiot, kSemCiot});
        EXPECT_EQ(doc.PageCount(), 1);
      },
      true);
  EXPECT_EQ(Registros(), 1);
  Exec("update tavro_fis.cte set forma_emissao = 5 where id_cte = " + std::to_string(kSemCiot));
  Exec("insert into tavro_ven.transportadora (sequencial_transportadora, id_entidade, razao_social) select 620001, "
       "id_subcontratado, 'FROTA PROPRIA' from tavro_fis.cte_carta_frete where sequencial_carta_frete = 6201");
  Exec("update tavro_ven.entidade set cpf_cnpj = (select cgc from tavro_fis.empresa where codigo_empresa = 1) where "
       "id_entidade = (select id_subcontratado from tavro_fis.cte_carta_frete where sequencial_carta_frete = 6201)");
  Abrir(
      [&](TF_eDoc& f) {
        Documentos(f, {kComCiot, kSemCiot});
        EXPECT_TRUE(f.Q_CartaFrete()->IsEmpty());
        EXPECT_TRUE(f.Q_CartaFreteImpressa()->IsEmpty());
      },
      true);
  EXPECT_EQ(Registros(), 1);
}

}  // namespace
