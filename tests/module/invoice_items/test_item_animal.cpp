// The livestock lines of an invoice over an engine holding one cattle invoice with its line:
// the tab, "Modifica" opening the editor, the situation check recomputing the line's taxes,
// the CFOP of the partner's place, the default PIS/COFINS rates, and the save that writes the
// line and regenerates the invoice's summary in one transaction.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "module/invoice_items/U_NotasEntradaItemAnimal.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using TFEspecie = TF_NotasEntradaDetalheItemEspecie;
using ui::testing::ModalScript;

const char* const kReprocessa =
    "Este item sofreu alterações que poderão refletir nos campos Base de Cálculo de ICMS e Valor Imposto! "
    "Deseja reprocessar o valor destes campos? ";

class ItemAnimalTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    for (const char* sql : {
             "insert into tavro_fis.empresa (codigo_empresa, razao_social, uf, incidencia_trib_pis_cofins) "
             "values (1, 'Frigorifico', 'MT', 1)",
             "insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao) values (1, 'Gado')",
             "insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, sequencial_categoria_entrada, "
             "nota_entrada, uf, total_produtos, valor_servico, descontos, despesas_acessorias, frete, valor_ipi, "
             "substituicao_icms) values (1, 1, 1, 100, 'MT', 100, 0, 0, 0, 0, 0, 0)",
             "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, ncm) values (7, 1, '01022990')",
             "insert into tavro_pec.especie_gado (id_especie_gado, descricao, sexo) values (1, 'Boi gordo', 'M')",
             "insert into tavro_mat.unidade_medida (codigo_unidade_medida, descricao) values ('CB', 'Cabeça')",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, codigo_ncm, id_classificacao_fiscal, "
             "descricao) values (1, '0102.29.90', 31, 'Bovinos vivos')",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, codigo_tipo_reducao, diferimento) values ('000', 'Tributada', 1, 0, 0)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, codigo_tipo_reducao, diferimento) values ('020', 'Com redução', 1, 1, 0)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, codigo_tipo_reducao, diferimento) values ('040', 'Isenta', 2, 0, 0)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
             "operacao, codigo_tipo_tributacao) values ('00', 'Entrada com crédito', 'E', 1)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
             "operacao, codigo_tipo_tributacao) values ('03', 'Entrada não tributada', 'E', 2)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
             "operacao, codigo_tipo_tributacao) values ('50', 'Saída tributada', 'S', 1)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
             "descricao, operacao, codigo_tipo_tributacao, aliq_pis_nao_cumulativo, "
             "aliq_cofins_nao_cumulativo) values ('50', 'Com crédito', 'E', 1, 1.65, 7.6)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
             "descricao, operacao, codigo_tipo_tributacao, aliq_pis_nao_cumulativo, "
             "aliq_cofins_nao_cumulativo, aliq_pis_cumulativo, aliq_cofins_cumulativo) "
             "values ('51', 'Com crédito, receita não tributada', 'E', 1, 2.1, 9.65, 0.65, 3)",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('1.101', 'Compra para industrialização', 'E', 'DE')",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('2.101', 'Compra para industrialização', 'E', 'FE')",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('3.101', 'Compra para industrialização', 'E', 'EI')",
             // Ten steers at 10.00: taxed ICMS; an untaxed IPI stored with a value of 10; a PIS
             // base that disagrees with the total.
             "insert into tavro_pec.item_especie_nota (sequencial_item_especie, id_item_especie_nota, "
             "sequencial_nota_entrada, id_especie_gado, id_item_nota, codigo_unidade_medida, quantidade, valor_unitario, "
             "valor_total, codigo_natureza_operacao, codigo_situacao_tributaria, aliquota_icms, base_calculo_icms, "
             "valor_icms_nfe, situacao_tributaria_ipi, base_calculo_ipi, valor_ipi_nfe, situacao_tributaria_pis, "
             "base_calculo_pis, aliquota_percentual_pis, aliquota_percentual_cofins, ncm) "
             "values (1, 1, 1, 1, 7, 'CB', 10, 10, 100, '1.101', '000', 12, 100, 12, '03', 100, 10, '50', 50, 1.65, "
             "7.6, '01022990')",
         })
      Exec(sql);
    ui::SetBoxService(&ui.script());
  }

  void TearDown() override {
    Fecha();
    ModuleTest::TearDown();
  }

  void Fecha() {
    if (F_NotasEntradaDetalhe && F_NotasEntradaDetalhe->Q_ItemEspecieNota->State() == dsEdit)
      F_NotasEntradaDetalhe->Q_ItemEspecieNota->Cancel();
    if (F_NotasEntrada && F_NotasEntrada->Q_Nota_Entrada->State() == dsEdit) F_NotasEntrada->Q_Nota_Entrada->Cancel();
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }

  // The header on the invoice, its livestock tab open; the partner's state is the invoice's UF.
  TF_NotasEntradaDetalhe& Cabecalho() {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TQuery* nota = F_NotasEntrada->Q_Nota_Entrada;
    nota->Close();
    nota->BeforeOpen = nullptr;
    nota->AfterOpen = nullptr;
    nota->SQL().SetText(QStringLiteral(
        "SELECT N.*, N.UF UF_CLIENTE_FORNECEDOR FROM TAVRO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1"));
    nota->Open();
    TF_NotasEntradaDetalhe& d = *F_NotasEntradaDetalhe;
    d.AbreItensAnimal(1);
    d.Q_Grid_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(1);
    d.Q_Grid_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(0);
    return d;
  }

  // "Modifica" on the line with `passo` run in the shown editor.
  void Modifica(const std::function<void(TFEspecie&)>& passo) {
    TF_NotasEntradaDetalhe& d = Cabecalho();
    ModalScript::push("F_NotasEntradaDetalheItemEspecie", [passo](TForm& form) {
      passo(static_cast<TFEspecie&>(form));
      return mrOk;
    });
    d.SpeedButton3->Click();
  }

  static double N(TFEspecie& f, const char* nome) {
    const TField* c = f.MainTable->FieldByName(QString::fromLatin1(nome));
    return c->IsNull() ? 0 : c->AsFloat();
  }
  static void Poe(TFEspecie& f, const char* nome, const QString& v) { f.MainTable->FieldByName(QString::fromLatin1(nome))->SetAsString(v); }

  static void Imagem(TForm& f, const char* nome) { EXPECT_FALSE(ui::testing::picture(f, nome).isNull()); }

  double Numero(const std::string& sql) { return Scalar(sql).asDouble(); }

  ui::testing::ScriptedUi ui;
};

}  // namespace

// The tab lists the line with its kind, titled columns and the coloured total; the grid's menu
// "Modifica" (Enter) presses the button; an empty tab's "Modifica" opens nothing.
TEST_F(ItemAnimalTest, AbaListaLinhasEModifica) {
  TF_NotasEntradaDetalhe& d = Cabecalho();
  TQuery& q = *d.Q_ItemEspecieNota;
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("DESCRICAO")->AsString(), QStringLiteral("Boi gordo"));
  EXPECT_DOUBLE_EQ(q.FieldByName("TOTAL DOS PRODUTOS")->AsFloat(), 100);
  EXPECT_EQ(q.FieldByName("ID_CLASSIFICACAO_FISCAL")->IsNull(), true);  // no product for the kind here
  EXPECT_EQ(q.FieldByName("REDUCAO_BASE_ICMS")->DisplayFormat(), QStringLiteral("##,###,##0.0000"));
  TColumn* total = d.DBGridEspecie->Columns()->ByFieldName(QStringLiteral("VALOR_TOTAL"));
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->Color(), TColor(14286077));
  EXPECT_EQ(d.DBGridEspecie->Columns()->ByFieldName(QStringLiteral("CODIGO_UNIDADE_MEDIDA"))->Title()->Caption(),
            QStringLiteral("Unid"));
  TMenuItem* modifica = d.PopupMenuAnimal->Items()->Items(0);
  EXPECT_EQ(modifica->ShortCut(), ShortCut(VK_RETURN, 0));
  bool aberto = false;
  ModalScript::push("F_NotasEntradaDetalheItemEspecie", [&aberto](TForm& f) {
    aberto = true;
    static_cast<TFEspecie&>(f).MainTable->Cancel();
    return mrCancel;
  });
  modifica->Click();
  EXPECT_TRUE(aberto);
  ui::testing::showForm(d);
  d.TabSheet8->SetTabVisible(true);
  d.PageControl1->SetActivePage(d.TabSheet8);
  Imagem(d, "notas_entrada_itens_animal");

  Exec("delete tavro_pec.item_especie_nota");
  d.AbreItensAnimal(1);
  EXPECT_THROW(d.SpeedButton3->Click(), EAbort);
}

// The show recomputes from the total: the PIS base set back, an untaxed IPI of 10 on 100 giving
// base 110 and value 0; the top panel stays locked for an authorised user and F3 there opens
// nothing; a typed PIS base goes back to the total on leaving.
TEST_F(ItemAnimalTest, MostraRecalculaEPainelTravado) {
  Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username, alterar_valor_nota) "
       "select 1, 'Conferente', user, 1 from dual");
  Modifica([&](TFEspecie& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("Detalhes dos Itens da Nota de Entrada"));
    EXPECT_FALSE(f.B_Novo->Visible());
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_PIS"), 100);
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_IPI"), 110);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_IPI_NFE"), 0);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_PIS_NFE"), 1.65);
    EXPECT_FALSE(f.DBEdit8->Enabled());
    for (TDBEdit* e : {f.DBEdit1, f.DBEdit5, f.DBEdit2, f.DBEdit3}) EXPECT_TRUE(e->ReadOnly()) << e->Name().toStdString();
    EXPECT_EQ(f.DBEdit2->Color(), clWindow);  // the right's colour stays
    EXPECT_FALSE(f.SpeedButton2->Enabled());
    Word f3 = VK_F3;
    f.DBEdit1->OnKeyDown(f.DBEdit1, f3, 0);  // a search would be an unexpected modal form
    f.MainTable->FieldByName("BASE_CALCULO_PIS")->SetAsFloat(70);
    f.PisCofinsExit(f.DBEdit52);
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_PIS"), 100);
    ui::testing::showForm(f);
    Imagem(f, "item_animal_icms");
    for (auto [pagina, nome] : {std::pair{f.TabSheet12, "item_animal_ipi"}, std::pair{f.TabSheet13, "item_animal_pis_cofins"}}) {
      f.PageControl4->SetActivePage(pagina);
      Imagem(f, nome);
    }
    f.MainTable->Cancel();
  });
}

// The ICMS code: another taxed code on a line with a base asks, No keeping base and value and
// Yes recomputing them; an untaxed code asks nothing, zeroes rate, reduction and value and keeps
// the base. IPI: a code that is not an entry code is refused; the IPI rate's exit recomputes.
TEST_F(ItemAnimalTest, SituacoesRecalculamOuPerguntam) {
  Modifica([&](TFEspecie& f) {
    f.MainTable->FieldByName("REDUCAO_BASE_ICMS")->SetAsFloat(50);
    Poe(f, "CODIGO_SITUACAO_TRIBUTARIA", "020");
    ui.expectBox(kReprocessa, mrNo);
    f.DBEdit20Exit(f.DBEdit20);
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_ICMS"), 100);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_ICMS_NFE"), 12);
    EXPECT_TRUE(f.DBEdit16->Enabled());
    ui.expectBox(kReprocessa, mrYes);
    f.DBEdit20Exit(f.DBEdit20);  // still not the code shown: asked again
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_ICMS"), 50);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_ICMS_NFE"), 6);
    Poe(f, "CODIGO_SITUACAO_TRIBUTARIA", "040");
    f.DBEdit20Exit(f.DBEdit20);
    for (const char* n : {"ALIQUOTA_ICMS", "REDUCAO_BASE_ICMS", "VALOR_ICMS_NFE"}) EXPECT_DOUBLE_EQ(N(f, n), 0) << n;
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_ICMS"), 50);
    EXPECT_EQ(f.DBEdit6->Color(), clInactiveBorder);

    Poe(f, "SITUACAO_TRIBUTARIA_IPI", "50");
    ui.expectBox("Informe uma situação tributária válida", mrOk);
    EXPECT_THROW(f.DBEdit38Exit(f.DBEdit38), EAbort);
    Poe(f, "SITUACAO_TRIBUTARIA_IPI", "00");
    f.DBEdit38Exit(f.DBEdit38);
    EXPECT_TRUE(f.DBEdit8->Enabled());
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_IPI"), 100);
    f.MainTable->FieldByName("ALIQUOTA_IPI_NFE")->SetAsFloat(5);
    f.IcmsExit(f.DBEdit8);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_IPI_NFE"), 5);
    f.MainTable->Cancel();
  });
}

// A PIS/COFINS code other than the one shown takes the company's default rates; the code shown
// chosen again leaves the rates as they are.
TEST_F(ItemAnimalTest, PisCofinsTomaAliquotasPadrao) {
  Modifica([&](TFEspecie& f) {
    Poe(f, "SITUACAO_TRIBUTARIA_PIS", "51");
    f.DBEdit51Exit(f.DBEdit51);
    EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_PERCENTUAL_PIS"), 2.1);
    EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_PERCENTUAL_COFINS"), 9.65);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_COFINS_NFE"), 9.65);
    EXPECT_EQ(f.MainTable->FieldByName("DESCRICAO_SITUACAO_PIS_COFINS")->AsString(),
              QStringLiteral("Com crédito, receita não tributada"));
    Poe(f, "SITUACAO_TRIBUTARIA_PIS", "50");
    f.DBEdit51Exit(f.DBEdit51);
    EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_PERCENTUAL_PIS"), 2.1);
    f.MainTable->Cancel();
  });
}

// The CFOP against the places of company and partner: each message per states, an unknown
// CFOP refused by whichever the states select, an accepted one giving its name; the NCM's exit
// runs the same rule.
TEST_F(ItemAnimalTest, CfopPeloLugarDoParceiro) {
  struct Caso {
    const char *parceiro, *cfop;
    const char* mensagem;  // nullptr: accepted
  };
  for (const Caso& c : {
           Caso{"MT", "2.101", "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
           Caso{"EX", "2.101", "Não pode utilizar esta CFOP, pois não é Exportação/Importação !"},
           Caso{"SP", "1.101", "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
           Caso{"MT", "9.999", "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
           Caso{"SP", "9.999", "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
           Caso{"EX", "3.101", nullptr},
           Caso{"SP", "2.101", nullptr},
       }) {
    SCOPED_TRACE(std::string(c.parceiro) + " " + c.cfop);
    Exec(std::string("update tavro_mat.nota_entrada set uf = '") + c.parceiro + "'");
    Modifica([&](TFEspecie& f) {
      Poe(f, "CODIGO_NATUREZA_OPERACAO", QString::fromLatin1(c.cfop));
      if (c.mensagem) {
        ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
        EXPECT_THROW(f.DBEdit18Exit(f.DBEdit4), EAbort);
      } else {
        f.DBEdit4->OnExit(f.DBEdit4);
        EXPECT_EQ(f.MainTable->FieldByName("DESCRICAO_NATUREZA_OPERACAO")->AsString(),
                  QStringLiteral("Compra para industrialização"));
      }
      f.MainTable->Cancel();
    });
    Fecha();
  }
}

// The save: without CFOP it stops with its box and writes nothing; with one, the line and the
// invoice's summary are written and the header's totals of kind 2 follow; a regeneration that
// fails leaves neither line nor summary changed.
TEST_F(ItemAnimalTest, GravaLinhaEResumoNaMesmaTransacao) {
  Modifica([&](TFEspecie& f) {
    f.MainTable->FieldByName("CODIGO_NATUREZA_OPERACAO")->Clear();
    ui.expectBox("Atenção! Não é possível gravar sem informar o \"CFOP\", verifique. !", mrOk);
    EXPECT_THROW(f.B_Grava->Click(), EAbort);
    EXPECT_EQ(f.MainTable->State(), dsEdit);
    f.MainTable->Cancel();
  });
  Fecha();
  EXPECT_DOUBLE_EQ(Numero("select base_calculo_pis from tavro_pec.item_especie_nota"), 50);

  Modifica([&](TFEspecie& f) { f.B_Grava->Click(); });
  EXPECT_DOUBLE_EQ(Numero("select base_calculo_ipi from tavro_pec.item_especie_nota"), 110);
  EXPECT_DOUBLE_EQ(Numero("select imposto_creditado from tavro_mat.tributacao_entrada where origem = 'A' "
                          "and codigo_natureza_operacao = '1.101'"),
                   12);
  EXPECT_DOUBLE_EQ(F_NotasEntrada->Q_Nota_Entrada->FieldByName("VALOR_TOTAL")->AsFloat(), 100);
  Fecha();

  bool falhou = false;
  db->setFaultHook([&falhou](const std::string& sql, int64_t) {
    if (QString::fromStdString(sql).contains(QStringLiteral("gera_tributacao_resumida"), Qt::CaseInsensitive)) {
      falhou = true;
      throw sqlengine::Error(20060, "Falha ao gerar a tributação.");
    }
  });
  Modifica([&](TFEspecie& f) {
    f.MainTable->FieldByName("ALIQUOTA_ICMS")->SetAsFloat(7);
    f.MainTable->FieldByName("VALOR_ICMS_NFE")->SetAsFloat(7);
    EXPECT_ANY_THROW(f.B_Grava->Click());
    EXPECT_EQ(f.MainTable->State(), dsEdit);
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  });
  db->setFaultHook({});
  EXPECT_TRUE(falhou);
  EXPECT_DOUBLE_EQ(Numero("select aliquota_icms from tavro_pec.item_especie_nota"), 12);
  EXPECT_DOUBLE_EQ(Numero("select imposto_creditado from tavro_mat.tributacao_entrada where origem = 'A' "
                          "and codigo_natureza_operacao = '1.101'"),
                   12);
}

// The deferral at save: 100 passes; 100.01 and -1 stop with an error box titled "Atenção" and
// write nothing.
TEST_F(ItemAnimalTest, DiferimentoForaDeZeroACemRecusado) {
  struct Caso {
    double diferido;
    const char* mensagem;  // nullptr: saved
  };
  for (const Caso& c :
       {Caso{100.01, "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        Caso{-1, "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"},
        Caso{100, nullptr}}) {
    SCOPED_TRACE(c.diferido);
    Modifica([&](TFEspecie& f) {
      f.MainTable->FieldByName("ICMS_DIFERIDO")->SetAsFloat(c.diferido);
      if (!c.mensagem) {
        f.B_Grava->Click();
        return;
      }
      ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
      EXPECT_THROW(f.B_Grava->Click(), EAbort);
      EXPECT_EQ(ui.boxes().back().box.caption, QStringLiteral("Atenção"));
      EXPECT_EQ(ui.boxes().back().box.icon, ui::BoxIcon::Error);
      EXPECT_EQ(f.MainTable->State(), dsEdit);
      f.MainTable->Cancel();
    });
    Fecha();
    EXPECT_DOUBLE_EQ(Numero("select nvl(icms_diferido, 0) from tavro_pec.item_especie_nota"), c.mensagem ? 0 : 100);
  }
}

// From the reform's start the IBS/CBS tab shows; a changed ICMS value reaches the tab's
// recalculation through the header, which zeroes the IBS of an invoice issued before it.
TEST_F(ItemAnimalTest, AbaIbsCbsDesdeOInicioDaReforma) {
  Exec("insert into tavro.config_tavro (inicio_reforma_tributaria) values (to_char(sysdate - 10, 'dd/mm/yyyy'))");
  Exec("update tavro_pec.item_especie_nota set valor_ibs = 5, valor_cbs = 3");
  Modifica([&](TFEspecie& f) {
    EXPECT_TRUE(f.tbsReformaTributaria->TabVisible());
    f.MainTable->FieldByName("VALOR_ICMS_NFE")->SetAsFloat(11);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_IBS"), 0);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_CBS"), 0);
    ui::testing::showForm(f);
    f.PageControl4->SetActivePage(f.tbsReformaTributaria);
    Imagem(f, "item_animal_ibs_cbs");
    f.MainTable->Cancel();
  });
}

// F3 in the NCM edit opens the CFOP search, limited to the nature of the partner's place; the
// chosen CFOP runs the CFOP's exit.
TEST_F(ItemAnimalTest, F3NoNcmPesquisaCfopDoLugar) {
  Exec("update tavro_mat.nota_entrada set uf = 'SP'");
  Modifica([&](TFEspecie& f) {
    ModalScript::push("F_PesquisaGlobal5", [](TForm& form) {
      TQuery& lista = *dynamic_cast<TF_PesquisaGlobal5&>(form).Query;
      EXPECT_FALSE(lista.Locate("Código", QStringLiteral("1.101")));
      EXPECT_TRUE(lista.Locate("Código", QStringLiteral("2.101")));
      return mrOk;
    });
    Word f3 = VK_F3;
    f.DBEdit4->OnKeyDown(f.DBEdit4, f3, 0);
    EXPECT_EQ(f.MainTable->FieldByName("CODIGO_NATUREZA_OPERACAO")->AsString(), QStringLiteral("2.101"));
    EXPECT_EQ(f.MainTable->FieldByName("DESCRICAO_NATUREZA_OPERACAO")->AsString(),
              QStringLiteral("Compra para industrialização"));
    f.MainTable->Cancel();
  });
}
