// The demo's interstate purchase of the company in Rio Grande do Sul, opened as the browse opens
// it: the DIFAL form and the relief code by the company's state, the rate difference of a typed
// internal rate, the credit edits on a dotted CFOP, the reform's rates, the DIFAL group on the
// ICMS page and the tax summary that keeps what the user typed.
#include <QImage>

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheTributacao.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using TF = TF_NotasEntradaDetalheItem;
using ui::testing::ModalScript;

constexpr int kNumero = 94001;  // the purchase's number in the demo

const char* const kDriftEmpresa =
    "Identificamos que a parametrização de IBS e CBS atual está diferente do que foi calculado na ocasião da emissão "
    "da Nota. As alíquotas e valores de IBS e CBS serão atualizados!";

class ItemInterestadualTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("update tavro.config_tavro set data_sistema_custo_ne = null");
    Sync();
    nota_ = int(Numero("select sequencial_nota_entrada from tavro_mat.nota_entrada where nota_entrada = " +
                       std::to_string(kNumero)));
    diesel_ = int(Numero("select min(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                         std::to_string(nota_)));
    trigo_ = int(Numero("select max(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                        std::to_string(nota_)));
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    ModuleTest::TearDown();
  }

  // The browse run over every company and the demo's dates, the purchase picked, "&Altera", and
  // `passo` in the header; the header is left without its own save.
  void Edita(const std::function<void(TF_NotasEntradaDetalhe&)>& passo) {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    F_NotasEntrada->Show();
    F_NotasEntrada->Combo_Empresa->SetKeyValue(0);
    F_NotasEntrada->AdrockDateTimeEdit1->SetText("01/01/2000");
    F_NotasEntrada->AdrockDateTimeEdit2->SetText("31/12/2099");
    F_NotasEntrada->b_executa->Click();
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota_));
    ModalScript::push("F_NotasEntradaDetalhe", [passo](TForm& form) {
      passo(static_cast<TF_NotasEntradaDetalhe&>(form));
      F_NotasEntrada->Q_Nota_Entrada->Cancel();
      return mrCancel;
    });
    F_NotasEntrada->B_Altera->Click();
  }

  // "Modifica" on `item` of the items tab with `passo` in the shown editor.
  void Modifica(TF_NotasEntradaDetalhe& d, int item, const std::function<void(TF&)>& passo) {
    d.PageControl1->SetActivePage(d.TabSheet2);
    ASSERT_TRUE(d.Q_Item_Entrada->Locate("SEQUENCIAL_ITEM_ENTRADA", item));
    ModalScript::push("F_NotasEntradaDetalheItem", [passo](TForm& form) {
      auto& f = static_cast<TF&>(form);
      passo(f);
      if (f.MainTable->State() == dsEdit) f.MainTable->Cancel();
      return mrCancel;
    });
    d.b_modifica_item->Click();
  }

  // Types over what the edit shows and tabs out to `proximo`; true when the exit refused it.
  static bool Digita(TDBEdit& e, const QString& texto, TWinControl& proximo) {
    e.SetFocus();
    e.SetText(QString());
    ui::testing::typeInto(e, texto);
    try {
      proximo.SetFocus();
    } catch (const EAbort&) {
      return true;
    }
    return false;
  }

  static double N(TF& f, const char* nome) {
    const TField* c = f.MainTable->FieldByName(QString::fromLatin1(nome));
    return c->IsNull() ? 0 : c->AsFloat();
  }
  static QString T(TF& f, const char* nome) { return f.MainTable->FieldByName(QString::fromLatin1(nome))->AsString(); }

  static void Imagem(TForm& f, const char* nome) { EXPECT_FALSE(ui::testing::picture(f, nome).isNull()); }

  double Numero(const std::string& sql) { return Scalar(sql).asDouble(); }
  std::string Texto(const std::string& sql) {
    const auto v = Scalar(sql);
    return v.isNull() ? std::string() : v.asText();
  }

  int nota_ = 0, diesel_ = 0, trigo_ = 0;
  ui::testing::ScriptedUi ui;
};

}  // namespace

// The invoice's row carries the company's state: every SP-to-RS parameter row matches nature 1,
// framing 2 and class 9002, the one with all three wins ("D", not the supplier's "U"), and 18 %
// typed over 17 % gives the difference 6 and the double-base DIFAL; DIF(+) puts it in the cost.
// Without the parameter rows (nor the class's exception) the supplier's single base gives base x
// 6 %. Left unchanged, the
// internal rate changes nothing.
TEST_F(ItemInterestadualTest, AliquotaInternaDaEmpresaDoRioGrandeDoSul) {
  struct Caso {
    const char* nome;
    bool semParametros;
    const char* digitado;
    const char* forma;
    double diferencial, base, difal;
  };
  for (const Caso& c : {Caso{"sem mudança", false, "17", nullptr, 5, 0, 0},
                        Caso{"parâmetro D", false, "18", "D", 6, 1073.17, 73.17},
                        Caso{"fornecedor U", true, "18", "U", 6, 1000, 60}}) {
    SCOPED_TRACE(c.nome);
    if (c.semParametros) {
      Exec("delete tavro_fis.parametro_imp_ent_icms");
      Exec("update tavro_fis.classificacao_fiscal set possui_excecao_regra_difal = 0 where id_classificacao_fiscal = 9002");
    }
    Edita([&](TF_NotasEntradaDetalhe& d) {
      EXPECT_EQ(F_NotasEntrada->Q_Nota_Entrada->FieldByName("UF_EMPRESA")->AsString(), QStringLiteral("RS"));
      Modifica(d, diesel_, [&](TF& f) {
        f.PageControl2->SetActivePage(f.tsICMS);
        EXPECT_EQ(f.gbDiferencialAliquota->Parent(), f.tsICMS);
        EXPECT_TRUE(f.DBEdit37->Enabled());
        const double base = N(f, "BASE_DIFERENCIAL_ALIQUOTA"), difal = N(f, "VALOR_DIFERENCIAL_ALIQUOTA");
        Digita(*f.DBEdit37, QString::fromLatin1(c.digitado), *f.DBEditbasedif);
        EXPECT_DOUBLE_EQ(N(f, "DIFERENCIAL_ALIQUOTA"), c.diferencial);
        if (c.forma) {
          EXPECT_EQ(T(f, "FORMA_CALCULO_DIFAL"), QString::fromLatin1(c.forma));
          EXPECT_NEAR(N(f, "BASE_DIFERENCIAL_ALIQUOTA"), c.base, 0.001);
          EXPECT_NEAR(N(f, "VALOR_DIFERENCIAL_ALIQUOTA"), c.difal, 0.001);
        } else {  // as the editor showed them
          EXPECT_DOUBLE_EQ(N(f, "BASE_DIFERENCIAL_ALIQUOTA"), base);
          EXPECT_DOUBLE_EQ(N(f, "VALOR_DIFERENCIAL_ALIQUOTA"), difal);
        }
        const double custo = N(f, "VALOR_UNITARIO");
        ui::testing::click(*f.cbxDifAliquota);  // the cost works the DIFAL out again and adds it
        EXPECT_NEAR(N(f, "VALOR_UNITARIO") - custo, N(f, "VALOR_DIFERENCIAL_ALIQUOTA") / 10, 0.0001);  // ten units
        if (!c.semParametros && c.diferencial == 6) Imagem(f, "item_entrada_icms_diferencial_aliquota");
      });
    });
    if (c.semParametros) break;
  }
}

// The road: 18 typed, DIF(+) ticked, an allowed credit base left, the item saved: the row holds
// form D, the difference 6, the DIFAL of form D and the cost with it.
TEST_F(ItemInterestadualTest, GravaDifalDuplaPelaEmpresa) {
  Edita([&](TF_NotasEntradaDetalhe& d) {
    Modifica(d, diesel_, [&](TF& f) {
      f.PageControl2->SetActivePage(f.tsICMS);
      Digita(*f.DBEdit37, QStringLiteral("18"), *f.DBEditbasedif);
      ui::testing::click(*f.cbxDifAliquota);
      f.PageControl2->SetActivePage(f.tsPISCOFINS);
      EXPECT_FALSE(Digita(*f.DBEdit49, QStringLiteral("1"), *f.DBEdit50));
      f.B_Grava->Click();
    });
  });
  const std::string onde = " from tavro_mat.item_entrada where sequencial_item_entrada = " + std::to_string(diesel_);
  EXPECT_EQ(Texto("select forma_calculo_difal" + onde), "D");
  EXPECT_DOUBLE_EQ(Numero("select diferencial_aliquota" + onde), 6);
  EXPECT_NEAR(Numero("select valor_diferencial_aliquota" + onde), 73.17, 0.001);
  EXPECT_DOUBLE_EQ(Numero("select credita_diferencial_aliquota" + onde), 1);
}

// The exempt code with a relief rate: under methods M and E the relief takes the adjustment code
// registered for the company's state (RS) and the category; the grossed-up value is stored.
TEST_F(ItemInterestadualTest, DesoneracaoComCodigoDoEstadoDaEmpresa) {
  for (const char* metodo : {"METODO_M", "METODO_E"}) {
    SCOPED_TRACE(metodo);
    Exec(std::string("update tavro.config_tavro set calculo_faturamento = '") + metodo + "'");
    Edita([&](TF_NotasEntradaDetalhe& d) {
      Modifica(d, trigo_, [&](TF& f) {
        f.PageControl2->SetActivePage(f.tsICMS);
        Digita(*f.DBEdit23, QStringLiteral("040"), *f.DBEdit4);
        EXPECT_EQ(T(f, "COD_AJUSTE_ICMS_DESONERADO"), QStringLiteral("RS10000001"));
        EXPECT_NEAR(N(f, "VALOR_DESONERACAO"), 1000 / 0.88 * 0.12, 1e-6);
        EXPECT_DOUBLE_EQ(N(f, "MOTIVO_DESONERACAO_ICMS"), 9);
      });
    });
  }
}

// The credit base and type of a dotted or plain CFOP: an allowed code passes silently; a refused
// base keeps the focus with its box, a refused type aborts the exit.
TEST_F(ItemInterestadualTest, CreditoPisCofinsPeloCfopPontuado) {
  struct Caso {
    const char* cfop;
    bool base;
    const char* codigo;
    const char* recusa;  // nullptr: passes
  };
  for (const Caso& c :
       {Caso{"2.102", true, "1", nullptr}, Caso{"2.102", true, "2", "Base de Crédito não permitido para o CFOP 2102! "},
        Caso{"2102", true, "1", nullptr}, Caso{"2102", true, "2", "Base de Crédito não permitido para o CFOP 2102! "},
        Caso{"2.102", false, "101", nullptr}, Caso{"2.102", false, "102", "Tipo de Crédito não permitido para o CFOP 2102! "},
        Caso{"2102", false, "101", nullptr}, Caso{"2102", false, "102", "Tipo de Crédito não permitido para o CFOP 2102! "}}) {
    SCOPED_TRACE(std::string(c.cfop) + (c.base ? " base " : " tipo ") + c.codigo);
    Edita([&](TF_NotasEntradaDetalhe& d) {
      Modifica(d, diesel_, [&](TF& f) {
        f.MainTable->FieldByName("CODIGO_NATUREZA_OPERACAO")->SetAsString(QString::fromLatin1(c.cfop));
        f.PageControl2->SetActivePage(f.tsPISCOFINS);
        if (c.recusa) ui.expectBox(QString::fromUtf8(c.recusa), mrOk);
        TDBEdit& edit = c.base ? *f.DBEdit49 : *f.DBEdit50;
        const bool recusado = Digita(edit, QString::fromLatin1(c.codigo), c.base ? *f.DBEdit52 : *f.DBEdit51);
        EXPECT_EQ(recusado, c.recusa != nullptr);
        if (c.recusa && c.base) {
          EXPECT_TRUE(f.DBEdit49->Focused());
        }
      });
    });
  }
}

// The reduced class's rates as the database keeps them: opened twice and its goods value changed,
// no box and no rate rewritten; once the rate table changes, the box shows once and the twelve
// rates follow it.
TEST_F(ItemInterestadualTest, AliquotasIbsCbsDaClasseReduzida) {
  const std::string onde = " from tavro_mat.item_entrada where sequencial_item_entrada = " + std::to_string(trigo_);
  const double cbs = Numero("select aliquota_efetiva_cbs" + onde);
  EXPECT_DOUBLE_EQ(cbs, 0.36);  // 0.9 less 60 %
  for (int vez = 0; vez < 2; ++vez)
    Edita([&](TF_NotasEntradaDetalhe& d) {
      Modifica(d, trigo_, [&](TF& f) {
        Digita(*f.DBEdit14, QStringLiteral("1100"), *f.DBEdit12);
        EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_EFETIVA_CBS"), 0.36);
        EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_EFETIVA_IBS_UF"), 0.04);
      });
    });
  EXPECT_TRUE(ui.boxes().empty());
  Exec("update tavro_fis.aliquota_ibs_cbs set aliquota_cbs = 0.8");
  Edita([&](TF_NotasEntradaDetalhe& d) {
    Modifica(d, trigo_, [&](TF& f) {
      ui.expectBox(QString::fromUtf8(kDriftEmpresa), mrOk);
      Digita(*f.DBEdit14, QStringLiteral("1150"), *f.DBEdit12);
      EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_CBS"), 0.8);
      EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_EFETIVA_CBS"), 0.32);
      EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_REDUCAO_CBS"), 60);
      Digita(*f.DBEdit14, QStringLiteral("1200"), *f.DBEdit12);  // once per showing
    });
  });
  EXPECT_EQ(ui.boxes().size(), 1u);
}

// An interstate CFOP with DIF(+) ticked, then an internal one: the DIFAL page goes, the group
// stays on the ICMS page, and unticking it takes the DIFAL out of the unit cost.
TEST_F(ItemInterestadualTest, GrupoDoDiferencialFicaNaPaginaIcms) {
  Edita([&](TF_NotasEntradaDetalhe& d) {
    Modifica(d, diesel_, [&](TF& f) {
      f.PageControl2->SetActivePage(f.tsDIFAL);
      Imagem(f, "item_entrada_difal_partilha");
      f.PageControl2->SetActivePage(f.tsICMS);
      const double semDifal = N(f, "VALOR_UNITARIO");
      ui::testing::click(*f.cbxDifAliquota);
      const double comDifal = N(f, "VALOR_UNITARIO");
      EXPECT_NEAR(comDifal - semDifal, N(f, "VALOR_DIFERENCIAL_ALIQUOTA") / 10, 0.0001);  // ten units
      f.MainTable->FieldByName("CODIGO_NATUREZA_OPERACAO")->SetAsString(QStringLiteral("1102"));
      f.configurarAbaDifal();
      EXPECT_FALSE(f.tsDIFAL->TabVisible());
      EXPECT_TRUE(f.cbxDifAliquota->Visible());
      EXPECT_EQ(f.gbDiferencialAliquota->Parent(), f.tsICMS);
      ui::testing::click(*f.cbxDifAliquota);
      EXPECT_DOUBLE_EQ(N(f, "CREDITA_DIFERENCIAL_ALIQUOTA"), 0);
      EXPECT_NEAR(N(f, "VALOR_UNITARIO"), semDifal, 0.0001);
    });
  });
}

// An observation typed on a summary line ("M&odifica", type, "&Grava") survives the
// regeneration after an item's ICMS rate changes: same key, same text, the new base; the other
// rate gets its own line and PIS and COFINS stay.
TEST_F(ItemInterestadualTest, ObservacaoDoResumoSobreviveAoItem) {
  const std::string nota = std::to_string(nota_);
  const std::string linha = "select min(sequencial_tributacao_entrada) from tavro_mat.tributacao_entrada "
                            "where sequencial_nota_entrada = " + nota + " and codigo_tipo_imposto = 1 and aliquota = 12";
  const int chave = int(Numero(linha));
  ASSERT_GT(chave, 0);
  Edita([&](TF_NotasEntradaDetalhe& d) {
    d.PageControl1->SetActivePage(d.TabSheet3);
    ASSERT_TRUE(d.Q_Grid_Tributacao->Locate("SEQUENCIAL_TRIBUTACAO_ENTRADA", chave));
    ModalScript::push("F_NotasEntradaDetalheTributacao", [&](TForm& form) {
      auto& t = static_cast<TF_NotasEntradaDetalheTributacao&>(form);
      t.DBEdit9->SetFocus();
      ui::testing::typeInto(*t.DBEdit9, QStringLiteral("Conferido pelo fiscal"));
      t.B_Grava->Click();
      return mrOk;
    });
    d.b_update_tributacao->Click();
    Modifica(d, diesel_, [&](TF& f) {
      f.PageControl2->SetActivePage(f.tsICMS);
      Digita(*f.DBEdit18, QStringLiteral("7"), *f.DBEdit4);
      f.B_Grava->Click();
    });
  });
  EXPECT_EQ(int(Numero(linha)), chave);
  EXPECT_EQ(Texto("select observacoes from tavro_mat.tributacao_entrada where sequencial_tributacao_entrada = " +
                  std::to_string(chave)),
            "Conferido pelo fiscal");
  EXPECT_NEAR(Numero("select base_calculo from tavro_mat.tributacao_entrada where sequencial_tributacao_entrada = " +
                     std::to_string(chave)),
              1000, 0.001);  // the other item alone
  EXPECT_EQ(Numero("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " + nota +
                   " and codigo_tipo_imposto = 1 and aliquota = 7"),
            1);
  for (const char* tipo : {"3", "4"})
    EXPECT_GT(Numero("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " + nota +
                     " and codigo_tipo_imposto = " + tipo),
              0)
        << tipo;
}

// The cattle invoice's "Impostos": the IBS of its free-text line and the CBS of its livestock
// line, adding up to what the lines carry; none before the reform's start.
TEST_F(ItemInterestadualTest, ImpostosListaIbsCbsDeTextoEGado) {
  nota_ = int(Numero("select sequencial_nota_entrada from tavro_pec.item_descricao_nota "
                     "where descricao = 'Sal mineral para o gado'"));
  const std::string nota = std::to_string(nota_);
  // Its first livestock line bears CBS too.
  Exec("update tavro_pec.item_especie_nota set base_calculo_ibs_cbs = valor_total, aliquota_cbs = 0.8, "
       "valor_cbs = round(valor_total * 0.008, 2) where sequencial_item_especie = (select min(sequencial_item_especie) "
       "from tavro_pec.item_especie_nota where sequencial_nota_entrada = " + nota + ")");
  const double ibs = Numero("select nvl(sum(valor_ibs), 0) from tavro_pec.item_descricao_nota where sequencial_nota_entrada = " + nota);
  const double cbs = Numero("select nvl(sum(valor_cbs), 0) from tavro_pec.item_especie_nota where sequencial_nota_entrada = " + nota) +
                     Numero("select nvl(sum(valor_cbs), 0) from tavro_pec.item_descricao_nota where sequencial_nota_entrada = " + nota);
  ASSERT_GT(ibs, 0);
  ASSERT_GT(cbs, 9);  // the free-text line's and the livestock line's
  for (bool emVigor : {true, false}) {
    SCOPED_TRACE(emVigor ? "em vigor" : "antes da reforma");
    if (!emVigor) Exec("update tavro.config_tavro set inicio_reforma_tributaria = '01/01/2099'");
    Edita([&](TF_NotasEntradaDetalhe& d) {
      d.PageControl1->SetActivePage(d.TabSheet3);
      TQuery& q = *d.Q_Grid_Tributacao;
      double somaIbs = 0, somaCbs = 0;
      for (q.First(); !q.Eof(); q.Next()) {
        const QString tipo = q.FieldByName("TIPO_IMPOSTO")->AsString();
        if (tipo == QLatin1String("IBS")) somaIbs += q.FieldByName("IMPOSTO_CREDITADO")->AsFloat();
        if (tipo == QLatin1String("CBS")) somaCbs += q.FieldByName("IMPOSTO_CREDITADO")->AsFloat();
      }
      EXPECT_NEAR(somaIbs, emVigor ? ibs : 0, 0.001);
      EXPECT_NEAR(somaCbs, emVigor ? cbs : 0, 0.001);
      EXPECT_EQ(d.DBGrid4->Columns()->Items(7)->Title()->Caption(), QStringLiteral("Observações"));
      if (emVigor) {
        ui::testing::showForm(d);
        Imagem(d, "notas_entrada_impostos_ibs_cbs_texto_gado");
      }
    });
  }
}
