// The free-text lines of an invoice over an engine holding one invoice with its lines: the tab,
// "Modifica" opening the editor, the editor's totals, codes and rights, and the save that
// regenerates the invoice's taxation in its transaction and then the header's totals.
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
#include "module/invoice_items/U_NotasEntradaItemTexto.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using TFNota = TF_NotasEntradaDetalheItemNota;
using ui::testing::ModalScript;

class ItemTextoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    for (const char* sql : {
             "insert into tavro_fis.empresa (codigo_empresa, razao_social, uf) values (1, 'Frigorifico', 'MT')",
             "insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada, "
             "total_produtos, valor_servico, descontos, despesas_acessorias, frete, valor_ipi, substituicao_icms) "
             "values (1, 1, 100, 500, 0, 0, 0, 0, 0, 0)",
             "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, ncm) values (7, 1, '02011000')",
             "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, ncm) values (8, 1, '02011000')",
             "insert into tavro_mat.unidade_medida (codigo_unidade_medida, descricao) values ('KG', 'Quilograma')",
             "insert into tavro_mat.unidade_medida (codigo_unidade_medida, descricao) values ('kg', 'quilo')",
             "insert into tavro_mat.unidade_medida (codigo_unidade_medida, descricao) values ('UN', 'Unidade')",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, codigo_ncm, id_classificacao_fiscal, "
             "descricao) values (1, '0201.10.00', 31, 'Carcaças')",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, diferimento) values ('000', 'Tributada integralmente', 1, 0)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, diferimento) values ('051', 'Diferimento', 1, 1)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, diferimento) values ('040', 'Isenta', 2, 0)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
             "operacao, codigo_tipo_tributacao) values ('00', 'Entrada com crédito', 'E', 1)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
             "operacao, codigo_tipo_tributacao) values ('03', 'Entrada não tributada', 'E', 2)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
             "descricao, operacao, codigo_tipo_tributacao) values ('50', 'Com crédito', 'E', 1)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
             "descricao, operacao, codigo_tipo_tributacao) values ('70', 'Sem incidência', 'E', 2)",
             // Line 1 by weight: 10 carcasses weighing 25 kg at 20.00 the kilo.
             "insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, id_item_descricao_nota, id_item_nota, "
             "sequencial_nota_entrada, descricao, codigo_unidade_medida, quantidade, peso, valor_unitario, "
             "valor_total_item, codigo_natureza_operacao, codigo_situacao_tributaria, aliquota_icms, situacao_tributaria_ipi, "
             "situacao_tributaria_pis, situacao_tributaria_cofins, aliquota_percentual_pis, aliquota_percentual_cofins, "
             "valor_pis_nfe, valor_cofins_nfe, ncm) values (1, 1, 7, 1, 'Carcaça bovina', 'KG', 10, 25, 20, 500, '1101', "
             "'000', 12, '00', '50', '50', 1.65, 7.6, 8.25, 38, '02011000')",
             // Line 2 in lower case "kg": totalled by quantity. Its line without a NF-e item stays out.
             "insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, id_item_descricao_nota, id_item_nota, "
             "sequencial_nota_entrada, descricao, codigo_unidade_medida, quantidade, peso, valor_unitario, "
             "valor_total_item, codigo_situacao_tributaria, situacao_tributaria_ipi, situacao_tributaria_pis, ncm) "
             "values (2, 2, 8, 1, 'Miúdos', 'kg', 4, 30, 5, 20, '000', '00', '50', '02011000')",
             "insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, id_item_descricao_nota, id_item_nota, "
             "sequencial_nota_entrada, descricao) values (3, 3, 99, 1, 'Sem item da NF-e')",
         })
      Exec(sql);
    ui::SetBoxService(&ui.script());
  }

  void TearDown() override {
    if (F_NotasEntradaDetalhe && F_NotasEntradaDetalhe->Q_ItemNotaServico->State() == dsEdit)
      F_NotasEntradaDetalhe->Q_ItemNotaServico->Cancel();
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    ModuleTest::TearDown();
  }

  void Direito(int alterar) {
    Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username, alterar_valor_nota) "
         "select 1, 'Conferente', user, " + std::to_string(alterar) + " from dual");
  }

  // The header on the invoice, its free-text tab open.
  TF_NotasEntradaDetalhe& Cabecalho() {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TQuery* nota = F_NotasEntrada->Q_Nota_Entrada;
    nota->Close();
    nota->BeforeOpen = nullptr;
    nota->AfterOpen = nullptr;
    nota->SQL().SetText(QStringLiteral("SELECT N.* FROM TAVRO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1"));
    nota->Open();
    TF_NotasEntradaDetalhe& d = *F_NotasEntradaDetalhe;
    d.AbreItensTexto(1);
    // The tax grid as the header's show leaves it, so the save can read it again.
    d.Q_Grid_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(1);
    d.Q_Grid_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(0);
    return d;
  }

  // "Modifica" on the current line with `passo` run in the shown editor.
  void Modifica(TF_NotasEntradaDetalhe& d, const std::function<void(TFNota&)>& passo) {
    ModalScript::push("F_NotasEntradaDetalheItemNota", [passo](TForm& form) {
      passo(static_cast<TFNota&>(form));
      return mrOk;
    });
    d.SpeedButton2->Click();
  }

  static double N(TFNota& f, const char* nome) {
    const TField* c = f.MainTable->FieldByName(QString::fromLatin1(nome));
    return c->IsNull() ? 0 : c->AsFloat();
  }

  static void Digita(TDBEdit& e, const QString& texto, TWinControl& proximo) {
    e.SetFocus();
    e.SetText(QString());
    ui::testing::typeInto(e, texto);
    proximo.SetFocus();
  }

  static void Imagem(TForm& f, const char* nome) { EXPECT_FALSE(ui::testing::picture(f, nome).isNull()); }

  double Numero(const std::string& sql) { return Scalar(sql).asDouble(); }

  ui::testing::ScriptedUi ui;
};

}  // namespace

// The tab lists only lines tied to a NF-e item, with the computed total ("KG" by weight, "kg" by
// quantity) titled and coloured; an empty tab's "Modifica" opens nothing.
TEST_F(ItemTextoTest, AbaListaLinhasEModificaSemLinhaNadaFaz) {
  TF_NotasEntradaDetalhe& d = Cabecalho();
  TQuery& q = *d.Q_ItemNotaServico;
  EXPECT_EQ(q.RecordCount(), 2);
  struct Caso {
    int linha;
    double total;
  };
  for (const Caso& c : {Caso{1, 500}, Caso{2, 20}}) {
    ASSERT_TRUE(q.Locate("ID_ITEM_DESCRICAO_NOTA", c.linha));
    EXPECT_DOUBLE_EQ(q.FieldByName("Valor Total")->AsFloat(), c.total) << c.linha;
  }
  TColumn* total = d.DBGrid7->Columns()->ByFieldName(QStringLiteral("Valor Total"));
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(d.DBGrid7->Columns()->ByFieldName(QStringLiteral("DESCRICAO"))->Title()->Caption(), QStringLiteral("Produto"));
  EXPECT_EQ(q.FieldByName("PESO")->DisplayFormat(), QStringLiteral("##,###,##0.000"));
  EXPECT_EQ(d.SpeedButton2->Caption(), QStringLiteral("Modifica"));
  ui::testing::showForm(d);
  d.TabSheet7->SetTabVisible(true);
  d.PageControl1->SetActivePage(d.TabSheet7);
  Imagem(d, "notas_entrada_itens_texto");

  Exec("delete tavro_pec.item_descricao_nota");
  d.AbreItensTexto(1);
  EXPECT_THROW(d.SpeedButton2->Click(), EAbort);  // the silent end: no editor is pushed
}

// Leaving a value edit: an unchanged row recomputes nothing; a changed total unticks the
// IBS/CBS boxes; "KG" totals by weight. Without the right the values stay read-only.
TEST_F(ItemTextoTest, TotalPorPesoOuQuantidadeEDireitoDeAlterar) {
  Direito(1);
  TF_NotasEntradaDetalhe& d = Cabecalho();
  ASSERT_TRUE(d.Q_ItemNotaServico->Locate("ID_ITEM_DESCRICAO_NOTA", 1));
  Modifica(d, [&](TFNota& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("Detalhe dos Itens  da Nota de Entrada"));
    EXPECT_FALSE(f.DBEdit1->Enabled());
    EXPECT_FALSE(f.DBEdit3->ReadOnly());
    EXPECT_FALSE(f.B_Novo->Visible());
    // Entering and leaving without a change keeps the total the stored row gives.
    f.MainTable->FieldByName("Valor Total")->SetAsFloat(1);
    f.MainTable->Cancel();
    f.MainTable->Edit();
    f.ValorEnter(f.DBEdit3);
    f.ValorExit(f.DBEdit3);
    EXPECT_DOUBLE_EQ(N(f, "Valor Total"), 500);

    f.AbaReforma->chkLiberadoBaseIBSCBS->SetChecked(true);
    f.ValorEnter(f.DBEdit4);
    f.MainTable->FieldByName("PESO")->SetAsFloat(30);
    f.ValorExit(f.DBEdit4);
    EXPECT_DOUBLE_EQ(N(f, "Valor Total"), 600);
    EXPECT_FALSE(f.AbaReforma->chkLiberadoBaseIBSCBS->Checked());
    EXPECT_DOUBLE_EQ(N(f, "VALOR_TOTAL_ITEM"), 500);  // the stored total is the database's
    ui::testing::showForm(f);
    Imagem(f, "item_texto_icms");
    for (auto [pagina, nome] : {std::pair{f.tbsIpi, "item_texto_ipi"}, std::pair{f.tbsPisCofins, "item_texto_pis_cofins"}}) {
      f.pcTrbutacao->SetActivePage(pagina);
      Imagem(f, nome);
    }
    f.MainTable->Cancel();
  });
  delete F_NotasEntradaDetalhe;
  F_NotasEntradaDetalhe = nullptr;
  delete F_NotasEntrada;
  F_NotasEntrada = nullptr;
  Exec("update tavro_rh.funcionario set alterar_valor_nota = 0");
  TF_NotasEntradaDetalhe& e = Cabecalho();
  Modifica(e, [&](TFNota& f) {
    for (TDBEdit* v : {f.DBEdit3, f.DBEdit4, f.DBEdit5}) {
      EXPECT_TRUE(v->ReadOnly()) << v->Name().toStdString();
      EXPECT_EQ(v->Color(), clMenu);
    }
    f.MainTable->Cancel();
  });
}

// The situation codes: ICMS exempt zeroes and locks, IPI untaxed zeroes, an IPI code emptied
// is refused, PIS/COFINS of type 2 zeroes and greys and another type frees without restoring.
TEST_F(ItemTextoTest, SituacoesTributarias) {
  TF_NotasEntradaDetalhe& d = Cabecalho();
  ASSERT_TRUE(d.Q_ItemNotaServico->Locate("ID_ITEM_DESCRICAO_NOTA", 1));
  Modifica(d, [&](TFNota& f) {
    TQuery& q = *f.MainTable;
    EXPECT_TRUE(f.DBEdit6->Enabled());
    q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA")->SetAsString("040");
    f.DBEdit9Exit(f.DBEdit9);
    EXPECT_FALSE(f.DBEdit6->Enabled());
    EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_ICMS"), 0);
    EXPECT_EQ(q.FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA")->AsString(), QStringLiteral("Isenta"));

    q.FieldByName("aliquota_ipi")->SetAsFloat(10);
    f.DBEdit8Exit(f.DBEdit8);
    EXPECT_DOUBLE_EQ(N(f, "valor_ipi"), 50);
    q.FieldByName("SITUACAO_TRIBUTARIA_IPI")->SetAsString("03");
    f.DBEdit10Exit(f.DBEdit10);
    EXPECT_DOUBLE_EQ(N(f, "aliquota_ipi"), 0);
    EXPECT_DOUBLE_EQ(N(f, "valor_ipi"), 0);
    EXPECT_FALSE(f.DBEdit8->Enabled());
    q.FieldByName("SITUACAO_TRIBUTARIA_IPI")->Clear();
    ui.expectBox("Situação Tributária do IPI inválida!", mrOk);
    EXPECT_THROW(f.DBEdit10Exit(f.DBEdit10), EAbort);

    q.FieldByName("SITUACAO_TRIBUTARIA_PIS")->SetAsString("70");
    f.dbeSituacaoTributariaPisCofinsExit(f.dbeSituacaoTributariaPisCofins);
    for (const char* n : {"ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE"})
      EXPECT_DOUBLE_EQ(N(f, n), 0) << n;
    EXPECT_FALSE(f.dbeAliquotaPis->Enabled());
    EXPECT_EQ(f.dbeValorCofins->Color(), clInactiveBorder);
    EXPECT_EQ(q.FieldByName("SITUACAO_TRIBUTARIA_COFINS")->AsString(), QStringLiteral("50"));  // typed: PIS only
    q.FieldByName("SITUACAO_TRIBUTARIA_PIS")->SetAsString("50");
    f.dbeSituacaoTributariaPisCofinsExit(f.dbeSituacaoTributariaPisCofins);
    EXPECT_TRUE(f.dbeAliquotaPis->Enabled());
    EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_PERCENTUAL_PIS"), 0);

    // The lookup sets COFINS too, and its code of type 2 zeroes as typing does.
    q.FieldByName("ALIQUOTA_PERCENTUAL_PIS")->SetAsFloat(1.65);
    ModalScript::push("F_PesquisaGlobal5", [](TForm& form) {
      TQuery& lista = *dynamic_cast<TF_PesquisaGlobal5&>(form).Query;
      EXPECT_TRUE(lista.Locate("Código", QStringLiteral("70")));
      return mrOk;
    });
    f.btnSituacaoTributariaPisCofinsClick(f.btnSituacaoTributariaPisCofins);
    EXPECT_EQ(q.FieldByName("SITUACAO_TRIBUTARIA_COFINS")->AsString(), QStringLiteral("70"));
    EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_PERCENTUAL_PIS"), 0);
    q.FieldByName("SITUACAO_TRIBUTARIA_PIS")->SetAsString("50");
    f.dbeSituacaoTributariaPisCofinsExit(f.dbeSituacaoTributariaPisCofins);
    // Either rate puts both values on the total: a stale PIS value does not survive.
    q.FieldByName("ALIQUOTA_PERCENTUAL_PIS")->SetAsFloat(1.65);
    q.FieldByName("ALIQUOTA_PERCENTUAL_COFINS")->SetAsFloat(3);
    q.FieldByName("VALOR_PIS_NFE")->SetAsFloat(1.23);
    f.AliquotaPisCofinsExit(f.dbeAliquotaCofins);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_COFINS_NFE"), 15);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_PIS_NFE"), 8.25);
    // Emptying the credit base clears its code and description.
    q.FieldByName("CODIGO_BASE_CREDITO_PISCOFINS")->Clear();
    f.dbeBaseCreditoPisCofinsExit(f.dbeBaseCreditoPisCofins);
    EXPECT_TRUE(q.FieldByName("DESC_BASE_CREDITO_PC")->IsNull());
    q.Cancel();
  });
}

// A new weight, Tab, then leaving the PIS rate: both PIS and COFINS are on the new total.
TEST_F(ItemTextoTest, AliquotaPisLevaPisECofinsAoNovoTotal) {
  Direito(1);
  TF_NotasEntradaDetalhe& d = Cabecalho();
  ASSERT_TRUE(d.Q_ItemNotaServico->Locate("ID_ITEM_DESCRICAO_NOTA", 1));
  Modifica(d, [&](TFNota& f) {
    Digita(*f.DBEdit4, QStringLiteral("30"), *f.DBEdit5);  // 30 kg at 20.00
    EXPECT_DOUBLE_EQ(N(f, "Valor Total"), 600);
    f.pcTrbutacao->SetActivePage(f.tbsPisCofins);
    f.dbeAliquotaPis->SetFocus();
    f.dbeAliquotaCofins->SetFocus();
    EXPECT_NEAR(N(f, "VALOR_PIS_NFE"), 9.9, 1e-9);
    EXPECT_NEAR(N(f, "VALOR_COFINS_NFE"), 45.6, 1e-9);
    Imagem(f, "item_texto_pis_cofins_aliquota");
    f.MainTable->Cancel();
  });
}

// The save: a deferral of 100 passes and runs gera_trib_gado_avulsa in the transaction (the
// summary holds the line's ICMS), then the header's totals of kind 1; 100.01 and an unknown
// NCM are refused with nothing written.
TEST_F(ItemTextoTest, GravaRegeneraTributacaoOuRecusa) {
  struct Caso {
    const char* nome;
    double diferido;
    const char* ncm;
    const char* mensagem;  // nullptr: saved
  };
  for (const Caso& c :
       {Caso{"diferido 100,01", 100.01, "02011000",
             "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        Caso{"diferido negativo", -1, "02011000",
             "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"},
        Caso{"NCM desconhecido", 0, "12345678",
             "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        Caso{"diferido 100", 100, "02011000", nullptr}}) {
    SCOPED_TRACE(c.nome);
    TF_NotasEntradaDetalhe& d = Cabecalho();
    ASSERT_TRUE(d.Q_ItemNotaServico->Locate("ID_ITEM_DESCRICAO_NOTA", 1));
    Modifica(d, [&](TFNota& f) {
      TQuery& q = *f.MainTable;
      q.FieldByName("ICMS_DIFERIDO")->SetAsFloat(c.diferido);
      q.FieldByName("NCM")->SetAsString(QString::fromLatin1(c.ncm));
      q.FieldByName("ALIQUOTA_ICMS")->SetAsFloat(12);
      f.IcmsExit(f.DBEdit6);
      if (c.mensagem) ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
      if (!c.mensagem) {
        f.B_Grava->Click();
      } else {
        EXPECT_THROW(f.B_Grava->Click(), EAbort);
        if (c.diferido != 0) {
          EXPECT_EQ(ui.boxes().back().box.caption, QStringLiteral("Atenção"));
        }
        EXPECT_EQ(q.State(), dsEdit);
        q.Cancel();
      }
    });
    const double gravado = Numero("select icms_diferido from tavro_pec.item_descricao_nota where id_item_descricao_nota = 1");
    const double resumo =
        Numero("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = 1");
    if (c.mensagem) {
      EXPECT_DOUBLE_EQ(gravado, 0);
      EXPECT_DOUBLE_EQ(resumo, 0);
    } else {
      EXPECT_DOUBLE_EQ(gravado, 100);
      EXPECT_DOUBLE_EQ(Numero("select valor_icms_nfe from tavro_pec.item_descricao_nota where id_item_descricao_nota = 1"), 0);
      EXPECT_GT(resumo, 0);
      // The header's total after kind 1: products plus nothing else on this invoice.
      EXPECT_DOUBLE_EQ(F_NotasEntrada->Q_Nota_Entrada->FieldByName("VALOR_TOTAL")->AsFloat(), 500);
    }
    F_NotasEntrada->Q_Nota_Entrada->Cancel();
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }
}

// A regeneration that fails inside the save rolls the line back with it; the row stays in edit.
TEST_F(ItemTextoTest, FalhaNaRegeneracaoNaoGravaALinha) {
  TF_NotasEntradaDetalhe& d = Cabecalho();
  ASSERT_TRUE(d.Q_ItemNotaServico->Locate("ID_ITEM_DESCRICAO_NOTA", 1));
  bool falhou = false;
  db->setFaultHook([&falhou](const std::string& sql, int64_t) {
    if (QString::fromStdString(sql).contains(QStringLiteral("gera_trib_gado_avulsa"), Qt::CaseInsensitive)) {
      falhou = true;
      throw sqlengine::Error(20060, "Falha ao gerar a tributação.");
    }
  });
  Modifica(d, [&](TFNota& f) {
    f.MainTable->FieldByName("ICMS_DIFERIDO")->SetAsFloat(40);
    EXPECT_ANY_THROW(f.B_Grava->Click());
    EXPECT_EQ(f.MainTable->State(), dsEdit);
    // Closing asks about the change still pending, as after any failed save.
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  });
  db->setFaultHook({});
  EXPECT_TRUE(falhou);
  EXPECT_DOUBLE_EQ(Numero("select icms_diferido from tavro_pec.item_descricao_nota where id_item_descricao_nota = 1"), 0);
}

// From the reform's start the free-text editor shows the IBS/CBS tab.
TEST_F(ItemTextoTest, AbaIbsCbsDesdeOInicioDaReforma) {
  Exec("insert into tavro.config_tavro (inicio_reforma_tributaria) values (to_char(sysdate - 10, 'dd/mm/yyyy'))");
  TF_NotasEntradaDetalhe& d = Cabecalho();
  ASSERT_TRUE(d.Q_ItemNotaServico->Locate("ID_ITEM_DESCRICAO_NOTA", 1));
  Modifica(d, [&](TFNota& f) {
    EXPECT_TRUE(f.tbsReformaTributaria->TabVisible());
    ui::testing::showForm(f);
    f.pcTrbutacao->SetActivePage(f.tbsReformaTributaria);
    Imagem(f, "item_texto_ibs_cbs");
    f.MainTable->Cancel();
  });
}
