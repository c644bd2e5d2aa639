// The bar-code type and supplier-bank controls of the slip pages, the Citibank branch list, the
// DDA bank and the registry buttons, over the demo slip title MOD-9004 (paying bank 1, type 1).
#include "module/payment_modalities/U_Banco.h"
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

class TiposTest : public ModalidadeTest {
protected:
  void NaLinha(const std::function<void(TForm_&, TQuery&)>& passo) {
    Abre(
        [&](TF_Titulo_Pagar_Detalhe& d) {
          ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
            passo(static_cast<TForm_&>(f), *d.Q_Titulo_Modalidade);
            ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
            return mrCancel;
          });
          d.SpeedButton2->Click();
        },
        "MOD-9004");
  }
  static QString C(TQuery& m, const char* campo) { return m.FieldByName(campo)->AsString(); }
  static void Sai(TForm_& f, const char* edit) { f.Ctl<TDBEdit>(edit)->OnExit(nullptr); }
  static void F3(TForm_& f, const char* edit) {
    Word k = VK_F3;
    f.Ctl<TDBEdit>(edit)->OnKeyDown(nullptr, k, {});
  }
  static QString Rotulo(TForm_& f, const char* nome) { return f.Ctl<TLabel>(nome)->Caption(); }
};

TEST_F(TiposTest, TipoDaPaginaMostraADescricaoDoBancoDoFornecedor) {
  NaLinha([&](TForm_& f, TQuery& m) {
    m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(1);
    const struct {
      const char* tipo;  // "" empty
      const char* rotulo;
    } casos[] = {{"1", "Boleto Banco do Brasil"}, {"2", ""}, {"", ""}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.tipo);
      m.FieldByName("ID_TIPO_CODBAR")->SetAsString(QString::fromLatin1(c.tipo));
      Sai(f, "dbtTipoCodBarBB");
      EXPECT_EQ(Rotulo(f, "lblTipoCodBarBB"), QString::fromUtf8(c.rotulo));
      EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), c.tipo);  // another bank's type stays in the row
    }
    // The search lists the supplier bank's types, the bank bound; a cancel changes nothing.
    m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(1);
    Sai(f, "dbtTipoCodBarBB");
    Exec("insert into tavro_fin.tipo_codbar (id_tipo_codbar, codigo_banco, descricao) values (60, 1, 'Boleto BB convênio')");
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      EXPECT_TRUE(p.Query->SQL().Text().contains(QStringLiteral("Codigo_Banco = :codigo_banco")));
      EXPECT_EQ(p.Query->RecordCount(), 2);
      return mrCancel;
    });
    F3(f, "dbtTipoCodBarBB");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "1");
    EXPECT_EQ(Rotulo(f, "lblTipoCodBarBB"), "Boleto Banco do Brasil");
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal&>(form).Query->Locate(QStringLiteral("Código"), 60));
      return mrOk;
    });
    f.Ctl<TSpeedButton>("psqTipoCodBarBB")->Click();
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "60");
    EXPECT_EQ(Rotulo(f, "lblTipoCodBarBB"), QString::fromUtf8("Boleto BB convênio"));
    // Without the supplier's bank: Banco do Brasil's search stops silently, the exits warn.
    // (the focus leaving the type edit for the bank edit runs the type's exit, which warns).
    m.FieldByName("CODIGO_BANCO_FORNECEDOR")->Clear();
    ui.expectBox(QStringLiteral("Informe o banco do fornecedor/pagamento para continuar!"), mrOk);
    EXPECT_THROW(f.Ctl<TSpeedButton>("psqTipoCodBarBB")->Click(), EAbort);
    for (const char* tipo : {"dbtTipoCodBarBB", "DBEdTipoCodBarSicoob", "dbtTipoCodBarItau"}) {
      SCOPED_TRACE(tipo);
      ui.expectBox(QStringLiteral("Informe o banco do fornecedor/pagamento para continuar!"), mrOk);
      EXPECT_THROW(Sai(f, tipo), EAbort);
    }
    // Sicredi asks for the bank only when a type is given.
    m.FieldByName("ID_TIPO_CODBAR")->Clear();
    Sai(f, "DBEd_TipoCodBarSicredi");
    // F3 on the SICOOB type edit does nothing (a search would be an unexpected form).
    F3(f, "DBEdTipoCodBarSicoob");
  });
}

TEST_F(TiposTest, BancoDoTituloNasPaginasSemBancoProprio) {
  NaLinha([&](TForm_& f, TQuery& m) {
    const auto sai = [&](const char* edit, const char* banco) {
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsString(QString::fromLatin1(banco));
      Sai(f, edit);
    };
    m.FieldByName("ID_TIPO_CODBAR")->Clear();
    sai("dbtCodBancoFornItau", "341");
    EXPECT_EQ(Rotulo(f, "lblBancoFornItau"), QString::fromUtf8("Itaú Unibanco"));
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "2");
    EXPECT_EQ(Rotulo(f, "lblTipoCodBarItau"), QString::fromUtf8("Boleto Itaú"));
    // Bradesco CNAB 240: an unknown bank gets its box and the exit goes on.
    ui.expectBox(QStringLiteral("Banco não encontrado. Verifique!"), mrOk);
    sai("dbtCodBancoFornBradesco", "999");
    EXPECT_EQ(Rotulo(f, "lblBancoFornBradesco"), "");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "2");
    // Sicredi: a bank without a default drops the type its edit and label show.
    sai("DBEdt_CodBancoFornSicredi", "341");
    EXPECT_EQ(Rotulo(f, "LblTipoCodigoBarraSicredi"), QString::fromUtf8("Boleto Itaú"));
    sai("DBEdt_CodBancoFornSicredi", "33");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "");
    EXPECT_EQ(Rotulo(f, "LblTipoCodigoBarraSicredi"), "");
    // Elsewhere such a bank keeps the type.
    m.FieldByName("ID_TIPO_CODBAR")->SetAsInteger(3);
    sai("dbtCodBancoFornBB", "33");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "3");
    // The bank search writes the chosen bank and runs the exit.
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal&>(form).Query->Locate(QStringLiteral("Código"), 237));
      return mrOk;
    });
    F3(f, "dbtCodBancoFornBB");
    EXPECT_EQ(C(m, "CODIGO_BANCO_FORNECEDOR"), "237");
    EXPECT_EQ(Rotulo(f, "lblBancoForn"), "Bradesco");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "4");
    // A split code on the Banco do Brasil page with its type beside the field grid.
    m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsInteger(1);
    Sai(f, "dbtCodBancoFornBB");
    EXPECT_EQ(C(m, "ID_TIPO_CODBAR"), "1");
    TTabSheet* t = f.Ctl<TTabSheet>("TabDupBancariaBB");
    t->PageControl()->SetActivePage(t);
    f.Ctl<TEdit>("edtCodBarBB")->SetText(Scalar("select codigo_barra_boleto from tavro_fin.titulo_pagar_modalidade m "
                                                "join tavro_fin.titulo_pagar t on t.sequencial_titulo_pagar = "
                                                "m.sequencial_titulo_pagar where t.numero_titulo = 'MOD-9004'")
                                             .asText()
                                             .c_str());
    f.SetarCodBarraBoleto();
    EXPECT_GT(f.Q_Grid->RecordCount(), 1);
    Foto(f, "boleto_bb_tipo");
  });
}

TEST_F(TiposTest, FiliaisCitibankDdaECadastroDeBancos) {
  NaLinha([&](TForm_& f, TQuery& m) {
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      QStringList codigos;
      for (p.Query->First(); !p.Query->Eof(); p.Query->Next()) codigos << p.Query->Fields()[0]->AsString();
      EXPECT_EQ(codigos, (QStringList{"001", "003", "004", "006", "007", "008", "009", "010", "011", "016", "021"}));
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), QStringLiteral("010")));
      return mrOk;
    });
    F3(f, "dbeFilialCitiBank");
    EXPECT_EQ(C(m, "CODIGO_FILIAL"), "010");
    Sai(f, "dbeFilialCitiBank");
    EXPECT_EQ(Rotulo(f, "lblFilialCitiBank"), "CURITUBA");
    // The DDA bank: its name, and the panel of the other banks' slips.
    for (const auto& [banco, painel] : {std::pair{"237", false}, {"341", true}, {"", false}}) {
      SCOPED_TRACE(banco);
      m.FieldByName("CODIGO_BANCO_FORNECEDOR")->SetAsString(QString::fromLatin1(banco));
      Sai(f, "DBEdit115");
      EXPECT_EQ(dynamic_cast<TControl*>(f.FindComponent(QStringLiteral("Panel14")))->Visible(), painel);
    }
    // Bradesco's DOC search names the bank through the credit page's edit of the same column.
    m.FieldByName("BANCO_CREDITO")->Clear();
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal&>(form).Query->Locate(QStringLiteral("Código"), 341));
      return mrOk;
    });
    f.Ctl<TSpeedButton>("SpeedButton3")->Click();
    EXPECT_EQ(C(m, "BANCO_CREDITO"), QString::fromUtf8("Itaú Unibanco"));
    // The pages whose bank edit was already there, and the branch beside its search.
    for (const auto& [banco, leiaute, sub] : {std::tuple{748, "PAGFOR", "TbSDupBancariaSicredi"},
                                              {237, "", "TabSheet_terceiro"}, {745, "PAGFOR", "TabCreditoCCCtb"}}) {
      m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(banco);
      f.leiaute_pagfor = QString::fromLatin1(leiaute);
      f.MostraTabBanco();
      TTabSheet* t = f.Ctl<TTabSheet>(sub);
      t->SetTabVisible(true);
      t->PageControl()->SetActivePage(t);
      Foto(f, QString::fromLatin1(sub));
    }
    // Each registry button shows the bank browse and releases it.
    for (const char* botao : {"SpeedButton7", "cadBanco", "SpeedButton37", "btnCadastraBancoSafra"}) {
      SCOPED_TRACE(botao);
      ModalScript::push("F_Banco", [](TForm& b) {
        EXPECT_EQ(b.ClassName(), "TF_Banco");
        return mrCancel;
      });
      f.Ctl<TSpeedButton>(botao)->Click();
      EXPECT_EQ(F_Banco, nullptr);
    }
  });
}

}  // namespace
