// Tributes typed without a bar code: the social-security payment code's lookups and search,
// Banco do Brasil's list with its writes, the FGTS boxes, the contributor types per page, the
// Unibanco GPS list, and pictures of the sub-pages.
#include <QAbstractButton>
#include <QComboBox>

#include "module/framework/U_PesquisaGlobal.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payment_modalities/test_modalidade_support.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"

namespace {

using modalidadetest::ModalidadeTest;
using ui::testing::ModalScript;
using TForm_ = TF_Titulo_Pagar_Detalhe_Modalidade;

const QString kNaoLocalizado = QStringLiteral("Atenção! \nCódigo de Pagamento não localizado!");

class TributoTest : public ModalidadeTest {
protected:
  // Runs `passo` over MOD-9004's stored row (or a new row of MOD-9001) with paying bank `banco`.
  void NaLinha(int banco, bool nova, const std::function<void(TForm_&, TQuery&)>& passo) {
    Abre(
        [&](TF_Titulo_Pagar_Detalhe& d) {
          ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
            auto& mf = static_cast<TForm_&>(f);
            TQuery& m = *d.Q_Titulo_Modalidade;
            m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(banco);
            mf.leiaute_pagfor = QStringLiteral("CNAB 240");
            mf.MostraTabBanco();
            passo(mf, m);
            ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
            return mrCancel;
          });
          (nova ? d.SpeedButton1 : d.SpeedButton2)->Click();
        },
        nova ? "MOD-9001" : "MOD-9004");
  }
  // Runs `passo` over the first stored row of title `numero`, as it opens.
  void NaGuardada(const char* numero, const std::function<void(TForm_&, TQuery&)>& passo) {
    Abre(
        [&](TF_Titulo_Pagar_Detalhe& d) {
          ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
            TQuery& m = *d.Q_Titulo_Modalidade;
            passo(static_cast<TForm_&>(f), m);
            if (m.Modified()) ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
            return mrCancel;
          });
          d.Q_Titulo_Modalidade->First();
          d.SpeedButton2->Click();
        },
        numero);
  }
  static QString C(TQuery& m, const char* campo) { return m.FieldByName(campo)->AsString(); }
  static void Escolhe(TForm_& f, const char* lista, int i) {
    auto* c = qobject_cast<QComboBox*>(f.Ctl<TDBComboBox>(lista)->Widget());
    ASSERT_TRUE(c);
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  // A click of the user on the box.
  static void Marca(TForm_& f, const char* caixa) {
    auto* c = qobject_cast<QAbstractButton*>(f.Ctl<TDBCheckBox>(caixa)->Widget());
    ASSERT_TRUE(c);
    c->click();
  }
  static void Sai(TForm_& f, const char* edit) { f.Ctl<TDBEdit>(edit)->OnExit(nullptr); }
  void FotoSub(TForm_& f, const char* sub, const char* nome) {
    TTabSheet* t = f.Ctl<TTabSheet>(sub);
    t->SetTabVisible(true);
    t->PageControl()->SetActivePage(t);
    Foto(f, QString::fromLatin1(nome));
  }
};

TEST_F(TributoTest, CodigoDePagamentoDaPrevidencia) {
  NaLinha(748, false, [&](TForm_& f, TQuery& m) {
    const struct {
      const char* edit;
      const char* botao;
    } paginas[] = {{"dbtCodigoPagamentoItau", "psqCodigoPagamentoItau"},
                   {"dbtCodigoPagamentoBradesco", "psqCodigoPagamentoBradesco"},
                   {"Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob"},
                   {"edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento"},
                   {"edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento"},
                   {"EdtSicrediTributoCodPagamento", "SpbSicrediTributoCodPagamento"}};
    for (const auto& p : paginas) {
      SCOPED_TRACE(p.edit);
      m.FieldByName("CODIGO_PARAMETRO_PAG_INSS")->SetAsString("2100");
      Sai(f, p.edit);
      EXPECT_EQ(C(m, "ID_PARAMETRO_PAGAMENTO_INSS"), "1");
      EXPECT_EQ(C(m, "DESCRICAO_PARAMETRO_PAG_INSS"), "Empresas em geral - CNPJ");
      // 0 is empty: no lookup, no box, nothing touched.
      m.FieldByName("CODIGO_PARAMETRO_PAG_INSS")->SetAsString("0");
      Sai(f, p.edit);
      EXPECT_EQ(C(m, "ID_PARAMETRO_PAGAMENTO_INSS"), "1");
      // Unknown after a valid one: one box, description and id emptied, the code stays.
      m.FieldByName("CODIGO_PARAMETRO_PAG_INSS")->SetAsString("9999");
      ui.expectBox(kNaoLocalizado, mrOk);
      Sai(f, p.edit);
      EXPECT_EQ(C(m, "ID_PARAMETRO_PAGAMENTO_INSS"), "");
      EXPECT_EQ(C(m, "DESCRICAO_PARAMETRO_PAG_INSS"), "");
      EXPECT_EQ(C(m, "CODIGO_PARAMETRO_PAG_INSS"), "9999");
      // The search writes the code and looks it up at once; F3 opens it.
      ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
        auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
        EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), QStringLiteral("2003")));
        return mrOk;
      });
      Word f3 = VK_F3;
      f.Ctl<TDBEdit>(p.edit)->OnKeyDown(nullptr, f3, {});
      EXPECT_EQ(C(m, "CODIGO_PARAMETRO_PAG_INSS"), "2003");
      EXPECT_EQ(C(m, "DESCRICAO_PARAMETRO_PAG_INSS"), "Empresas optantes pelo Simples - CNPJ");
      ModalScript::push("F_PesquisaGlobal", [](TForm&) { return mrCancel; });
      f.Ctl<TSpeedButton>(p.botao)->Click();
      EXPECT_EQ(C(m, "CODIGO_PARAMETRO_PAG_INSS"), "2003");
    }
    // HSBC's lookup is silent: an unknown code empties the description and keeps the id.
    m.FieldByName("CODIGO_PARAMETRO_PAG_INSS")->SetAsString("9999");
    Sai(f, "DBEdit11");
    EXPECT_EQ(C(m, "DESCRICAO_PARAMETRO_PAG_INSS"), "");
    EXPECT_EQ(C(m, "ID_PARAMETRO_PAGAMENTO_INSS"), "2");
    m.FieldByName("CODIGO_PARAMETRO_PAG_INSS")->SetAsString("2100");
    Sai(f, "DBEdit11");
    EXPECT_EQ(C(m, "ID_PARAMETRO_PAGAMENTO_INSS"), "1");
    EXPECT_EQ(C(m, "DESCRICAO_PARAMETRO_PAG_INSS"), "Empresas em geral - CNPJ");
  });
}

TEST_F(TributoTest, ListaDoBancoDoBrasil) {
  // A new row: "Tributo - DARF Simples" brings its revenue code and 0, with the defaults.
  NaLinha(1, true, [&](TForm_& f, TQuery& m) {
    m.FieldByName("CODIGO_PARAMETRO_PAG_INSS")->SetAsString("2100");
    m.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS")->SetAsInteger(1);
    Escolhe(f, "dbFormaLancamento", 11);
    EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "18");
    EXPECT_EQ(C(m, "CODIGO_RECEITA_TRIBUTO"), "6106");
    EXPECT_TRUE(!m.FieldByName("VALOR_RECEITA_BRUTA_ACUMULADA")->IsNull() &&
                m.FieldByName("VALOR_RECEITA_BRUTA_ACUMULADA")->AsFloat() == 0);
    EXPECT_EQ(C(m, "FINALIDADE_DOC"), "98");
    EXPECT_EQ(C(m, "CODIGO_PARAMETRO_PAG_INSS"), "");
    EXPECT_EQ(f.Ctl<TPageControl>("pgFormaLancBB")->ActivePage()->Name(), "TabTributoBB");
    // Ticking FGTS on a new row makes the contributor a CNPJ... of value 2.
    m.FieldByName("TIPO_CONTRIBUINTE")->Clear();
    Escolhe(f, "dbFormaLancamento", 8);
    Marca(f, "ckPagFGTSBB");
    EXPECT_EQ(C(m, "TIPO_CONTRIBUINTE"), "2");
    FotoSub(f, "TabTributoBB", "tributo_bb");
  });
  // The stored row: opening it changes nothing; changing the list writes only what an edit gets.
  NaLinha(1, false, [&](TForm_& f, TQuery& m) {
    EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), "31");
    EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "1");
    const struct {
      int entrada;
      const char* codigo;
      const char* banco;      // CODIGO_BANCO_FORNECEDOR after it
      const char* finalidade;
    } casos[] = {{11, "18", "1", "X"}, {0, "01", "1", "X"}, {3, "04", "1", "30"}, {5, "10", "", "30"}, {13, "22", "", "30"}};
    m.FieldByName("FINALIDADE_DOC")->SetAsString("X");
    for (const auto& c : casos) {
      SCOPED_TRACE(c.entrada);
      m.FieldByName("CODIGO_PARAMETRO_PAG_INSS")->SetAsString("2100");
      m.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS")->SetAsInteger(1);
      m.FieldByName("CODIGO_RECEITA_TRIBUTO")->SetAsString("0190");
      m.FieldByName("TIPO_CONTRIBUINTE")->SetAsString("1");
      Escolhe(f, "dbFormaLancamento", c.entrada);
      EXPECT_EQ(C(m, "MODALIDADE_PAGAMENTO"), c.codigo);
      EXPECT_EQ(C(m, "CODIGO_PARAMETRO_PAG_INSS"), "");  // every switch clears the payment code
      EXPECT_EQ(C(m, "ID_PARAMETRO_PAGAMENTO_INSS"), "");
      EXPECT_EQ(C(m, "CODIGO_RECEITA_TRIBUTO"), "0190");  // the new-row defaults stay away
      EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), c.banco);
      EXPECT_EQ(C(m, "FINALIDADE_DOC"), c.finalidade);
      EXPECT_EQ(C(m, "TIPO_CONTRIBUINTE"), c.entrada == 0 || c.entrada == 3 ? "" : "1");
    }
    // FGTS ticked on a stored row leaves the contributor type.
    Escolhe(f, "dbFormaLancamento", 8);
    m.FieldByName("TIPO_CONTRIBUINTE")->SetAsString("7");
    Marca(f, "ckPagFGTSBB");
    EXPECT_EQ(C(m, "PAGAMENTO_FGTS"), "1");
    EXPECT_EQ(C(m, "TIPO_CONTRIBUINTE"), "7");
    EXPECT_TRUE(f.Ctl<TTabSheet>("TabTributoBB")->TabVisible());  // the bill shows its FGTS panel
  });
  // Another paying bank: the routine does nothing.
  NaLinha(341, false, [&](TForm_& f, TQuery& m) {
    m.FieldByName("CODIGO_PARAMETRO_PAG_INSS")->SetAsString("2100");
    f.AplicaFormaLancamentoBB();
    EXPECT_EQ(C(m, "CODIGO_PARAMETRO_PAG_INSS"), "2100");
  });
}

TEST_F(TributoTest, TributosGuardadosAbremComoForamGravados) {
  // Banco do Brasil's DARF: the list shows its entry and opening writes nothing.
  NaGuardada("TRIB-DARF", [&](TForm_& f, TQuery& m) {
    EXPECT_EQ(f.Ctl<TDBComboBox>("dbFormaLancamento")->ItemIndex(), 9);
    EXPECT_EQ(f.Ctl<TPageControl>("pgFormaLancBB")->ActivePage()->Name(), "TabTributoBB");
    for (const auto& [campo, valor] : {std::pair{"MODALIDADE_PAGAMENTO", "16"}, {"CODIGO_RECEITA_TRIBUTO", "5952"},
                                       {"TIPO_CONTRIBUINTE", "1"}, {"ID_CONTRIBUINTE", "11222333000181"},
                                       {"FINALIDADE_DOC", "98"}})
      EXPECT_EQ(C(m, campo), valor) << campo;
    auto* tipo = f.Ctl<TDBRadioGroup>("rgTipoContribuinteBB");
    EXPECT_EQ(tipo->Items()->Strings(tipo->ItemIndex()), "CNPJ");
  });
  // Itaú's GPS: the payment code comes with its description; its CNPJ is "2".
  NaGuardada("TRIB-GPS", [&](TForm_& f, TQuery& m) {
    EXPECT_EQ(C(m, "CODIGO_PARAMETRO_PAG_INSS"), "2100");
    EXPECT_EQ(f.Ctl<TLabel>("txtCodigoPagamentoItau")->Caption(), "Empresas em geral - CNPJ");
    auto* tipo = f.Ctl<TDBRadioGroup>("rgTipoContribuinteItau");
    EXPECT_EQ(tipo->Items()->Strings(tipo->ItemIndex()), "CNPJ");
  });
  // Santander's energy bill by its collection code.
  NaGuardada("TRIB-ENERGIA", [&](TForm_& f, TQuery& m) {
    EXPECT_EQ(f.Ctl<TPageControl>("pgFormaLancSantander")->ActivePage()->Name(),
              "TabContasTributosComCodigoBarrasSantander");
    EXPECT_EQ(f.Ctl<TDBEdit>("edtCodBarraSantanderCtaTriComCodigoBarra")->Text(), C(m, "CODIGO_BARRA_BOLETO"));
    EXPECT_EQ(f.Ctl<TDBEdit>("edtLinDig4SantanderCtaTriComCodigoBarra")->Text(), C(m, "LINHA_DIGITAVEL_BOLETO").mid(36));
    EXPECT_TRUE(f.Ctl<TDBDateEdit>("edtDataVencimentoSantanderCtaTriComCodigoBarra")->ReadOnly());
  });
}

TEST_F(TributoTest, TipoDeContribuinteSegueOValorDeCadaPagina) {
  NaLinha(1, false, [&](TForm_& f, TQuery& m) {
    const struct {
      const char* grupo;
      int cnpj;  // the item "1" shows
    } grupos[] = {{"rgTipoContribuinteBB", 0},        {"rgTipoContribuinteReal", 0},    {"rgTipoContribuinteBradesco", 0},
                  {"rgTipoContribuinteIpvaItau", 0},  {"rgTipoContribuinteItau", 1},    {"rgTipoContribuinteUnb", 1},
                  {"rgTipoContribuinteSantander", 1}, {"rgTipoContribuinteSicoob", 1},  {"rgTipoContribuinteSicredi", 1}};
    m.FieldByName("TIPO_CONTRIBUINTE")->SetAsString("1");
    for (const auto& g : grupos) {
      auto* r = f.Ctl<TDBRadioGroup>(g.grupo);
      EXPECT_EQ(r->ItemIndex(), g.cnpj) << g.grupo;
      EXPECT_EQ(r->Items()->Strings(r->ItemIndex()), g.cnpj == 0 ? "CNPJ" : "CPF") << g.grupo;
    }
    m.FieldByName("TIPO_CONTRIBUINTE")->SetAsString("8");
    EXPECT_EQ(f.Ctl<TDBRadioGroup>("rgTipoContribuinteSicoob")->Items()->Strings(
                  f.Ctl<TDBRadioGroup>("rgTipoContribuinteSicoob")->ItemIndex()),
              "DEBCAD");
    EXPECT_EQ(C(m, "TIPO_CONTRIBUINTE"), "8");  // never translated
  });
}

TEST_F(TributoTest, ListaDeCodigosGpsDoUnibanco) {
  NaLinha(409, false, [&](TForm_& f, TQuery& m) {
    m.FieldByName("TIPO_DOCUMENTO")->SetAsString("Z");
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      EXPECT_FALSE(p.WordSearch);
      EXPECT_EQ(p.Query->RecordCount(), 76);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), 2631));
      return mrOk;
    });
    f.Ctl<TSpeedButton>("psqCodPagGPSUnb")->Click();
    EXPECT_EQ(C(m, "CODIGO_RECEITA_TRIBUTO"), "2631");
    EXPECT_EQ(C(m, "TIPO_DOCUMENTO"), "Z");  // the code search fills only the code
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), 9008));
      return mrOk;
    });
    f.Ctl<TSpeedButton>("psqTipoDocUnb")->Click();
    EXPECT_EQ(C(m, "TIPO_DOCUMENTO"), "8");
    EXPECT_EQ(C(m, "CODIGO_RECEITA_TRIBUTO"), "2631");
    FotoSub(f, "TabTributoUnb", "tributo_unibanco");
  });
}

TEST_F(TributoTest, FotosDasSubpaginasDeTributos) {
  const struct {
    int banco;
    const char* sub;
    const char* nome;
  } fotos[] = {{341, "TabTributoItau", "tributo_itau"},
               {756, "TbSTributoSicoob", "tributo_sicoob"},
               {237, "TabIpvaBradeco", "ipva_bradesco"},
               {33, "TabIpvaSantander", "ipva_santander"},
               {33, "TabContasTributosComCodigoBarrasSantander", "contas_tributos_santander"},
               {637, "tabSofisaContasTributosComCodigoBarras", "contas_tributos_sofisa"}};
  for (const auto& p : fotos)
    NaLinha(p.banco, false, [&](TForm_& f, TQuery&) { FotoSub(f, p.sub, p.nome); });
}

}  // namespace
