// The components manager opened on shipping lists (key 14, as the suite's shipping-list screen
// calls it): what its grid shows of each exit invoice, and the cancellation of several NF-e of a
// list driven from the grid, with the authority refusing one or the component failing.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NativoFixture.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ui::testing::ModalScript;

const fakesefaz::Pki& PkiRomaneio() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("romaneio-A1"));
  return p;
}

const char kJustificativa[] = "Erro de digitaca";  // 16 characters

class RomaneioNativoTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiRomaneio(); }
  void SetUp() override {
    NativoBase::SetUp();
    Exec("update tavro_fis.empresa set cgc = '69.260.154/0001-19' where codigo_empresa = 2");
    ConhecerAutorizadas();
  }
  // The shipping-list entry on `romaneios`, as the suite's screen opens it.
  void Romaneio(std::initializer_list<int> romaneios, std::function<void(TF_eDoc_Nativo&)> passo) {
    Exec("delete from tavro.clausula_in where chave = 14");
    for (int r : romaneios) Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(r) + ")");
    bool aberto = false;
    ModalScript::push("F_eDoc_Nativo", [&aberto, passo](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc_Nativo&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();
    EXPECT_TRUE(aberto);
  }
  // The rows whose recipient is among `destinatarios` ticked, the others not.
  static void Marcar(TF_eDoc_Nativo& f, const QStringList& destinatarios) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetValue(Variant(destinatarios.contains(f.Q_Romaneio->FieldByName("NOME_DEST")->AsString()) ? 1 : 0));
      f.Q_Romaneio->Post();
    }
    f.Q_Romaneio->First();
  }
  static QStringList Marcadas(TF_eDoc_Nativo& f) {
    QStringList r;
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      if (f.Q_Romaneio->FieldByName("SEL")->AsInteger() == 1) r << f.Q_Romaneio->FieldByName("NOME_DEST")->AsString();
    return r;
  }
  int IdDe(const char* destinatario) {
    return Scalar(std::string("select id_nota_fiscal from tavro_nfe.nota_fiscal where nome_dest = '") + destinatario + "'").asInt();
  }
  std::string Situacao(int id) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText();
  }
  // The cancellation dialog of a shipping list: the motive, the justification and OK.
  static void Dialogo() {
    ModalScript::push("F_eDocNFeCancelamento", [](TForm& form) {
      auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
      ui::testing::click(*d.rdbDesistenciaVenda);
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, QString::fromUtf8(kJustificativa));
      ui::testing::click(*d.B_Sair);
      return mrOk;
    });
  }
  static std::string Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList().join('|').toStdString(); }
};

// Each exit invoice of the list with its order, titles, carrier and re-delivery; a re-delivery
// still on its way waits for its finished control.
TEST_F(RomaneioNativoTest, TheGridShowsEachExitInvoiceWithItsOrderTitlesAndRedelivery) {
  // A representative who is the customer itself, on a commission of composition R.
  Exec("insert into tavro_fin.tipo_comissao (id_tipo_comissao, descricao, composicao) values (7101, 'Revenda', 'R')");
  Exec("insert into tavro_fin.cliente (codigo_cliente, razao_social, id_entidade) values (710001, 'Atacadista', 710001)");
  Exec("insert into tavro_fin.representante (codigo_representante, razao_social, id_entidade, id_tipo_comissao) "
       "values (710001, 'Atacadista', 710001, 7101)");
  Exec("update tavro_ven.pedido set codigo_cliente = 710001, codigo_representante = 710001 where sequencial_pedido = "
       "(select sequencial_pedido from tavro_mat.nota_saida where nota_saida = 8711)");
  auto linha = [](TF_eDoc_Nativo& f, const char* destinatario) {
    EXPECT_TRUE(f.Q_Romaneio->Locate("NOME_DEST", QString::fromUtf8(destinatario))) << destinatario;
    return [&f](const char* campo) { return f.Q_Romaneio->FieldByName(campo)->AsString().toStdString(); };
  };
  Romaneio({2, 7101}, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.Q_Romaneio->RecordCount(), 4) << "the re-delivery on its way is not listed";
    EXPECT_FALSE(f.Q_Romaneio->Locate("NOME_DEST", "Reentrega Pendente Ltda"));
    std::vector<int> numeros;
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      numeros.push_back(f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger());
    EXPECT_TRUE(std::is_sorted(numeros.begin(), numeros.end()));
    // The list's invoice in process: two slips still to issue, the third stored.
    f.Q_Romaneio->First();
    ASSERT_TRUE(f.Q_Romaneio->Locate("SITUACAO", "P"));
    EXPECT_EQ(f.Q_Romaneio->FieldByName("REENTREGA")->AsString(), "Sim");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("QTDE_REENTREGA")->AsInteger(), 1);
    EXPECT_EQ(f.Q_Romaneio->FieldByName("QUANTIDADE_BOLETOS_PENDENTES")->AsInteger(), 2);
    EXPECT_EQ(f.Q_Romaneio->FieldByName("ESPECIE_COBRANCA")->AsString(), "BOLETO COMPONENTES");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("BANCO")->AsInteger(), 237);
    EXPECT_EQ(f.Q_Romaneio->FieldByName("MODELO")->AsString(), "55");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("CATEGORIA")->AsString(), "VENDA POR ROMANEIO");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("DUPLICATA")->AsString(), "N");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("MODO")->AsString().toStdString(),
              Scalar("select tavro_nfe.descricao_forma_emissao(1) from dual").asText());
    // The authorised one is charged by card and has no slip to issue.
    ASSERT_TRUE(f.Q_Romaneio->Locate("SITUACAO", "A"));
    EXPECT_EQ(f.Q_Romaneio->FieldByName("DUPLICATA")->AsString(), "S");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("ESPECIE_COBRANCA")->AsString(), "CARTAO COMPONENTES");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("QUANTIDADE_BOLETOS_PENDENTES")->AsInteger(), 0);
    // List 7101's invoice: its entity, carrier, weight, creator and the list's distribution.
    const auto c = linha(f, "Romaneio Aberto Ltda");
    EXPECT_EQ(c("CODIGO_ENTIDADE_DEST"), "7101");
    EXPECT_EQ(c("RAZAO"), "Atacadista Romaneio Componentes Ltda");
    EXPECT_EQ(c("NOME_TRANSPORTADORA"), "Transportes Componentes Ltda");
    EXPECT_EQ(c("SEQUENCIAL_ROMANEIO"), "7101");
    EXPECT_EQ(c("CODIGO_EMPRESA_ROMANEIO"), "2");
    EXPECT_EQ(c("DISTRIBUIR"), "1");
    EXPECT_EQ(c("MARCHANT"), "1");
    EXPECT_EQ(c("NUMERO_PEDIDO"), "8711");
    EXPECT_EQ(c("LINHA_DIGITAVEL"), "");
    EXPECT_EQ(c("REENTREGA"), "Não");
    EXPECT_EQ(c("CRIACAO").rfind("MSOUZA ", 0), 0u) << c("CRIACAO");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("PESO_BRUTO")->DisplayText(), "1.250,500");
    // The grid's columns in their order, the id hidden.
    QStringList titulos;
    for (int i = 0; i < f.DBTVRomaneio->Columns()->Count(); ++i)
      if (f.DBTVRomaneio->Columns()->Items(i)->Visible()) titulos << f.DBTVRomaneio->Columns()->Items(i)->Title()->Caption();
    EXPECT_EQ(titulos.join(u'|').toStdString(),
              "Sel.|Mod|Esp|Série|Documento|Romaneio|Situação|Modo|Pedido|Reentrega|Boletos Pendentes|Destinatário|"
              "Razão Social|Emissão|Movimento|Valor Total|Esp. Cob|Banco|Categoria|Usuário Criação|Chave de Acesso|"
              "Peso Bruto|Transportadora");
    Png(f, "nativo_romaneio_colunas");
  });
  // The re-delivery's control finished on list 2: now listed, two re-deliveries on the list.
  Exec("update tavro_ven.controle_pedido_entregas set situacao = 'F' where situacao = 'P' and seq_romaneio_reentrega = 2");
  // An account-and-order remittance is shown with its remittance order (of its category).
  Exec("update tavro_mat.nota_saida set sq_pedido_remessa_conta_ordem = (select sequencial_pedido from tavro_mat.nota_saida "
       "where nota_saida = 8712) where nota_saida = 8711");
  Romaneio({2, 7101}, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.Q_Romaneio->RecordCount(), 5);
    EXPECT_TRUE(f.Q_Romaneio->Locate("NOME_DEST", "Reentrega Pendente Ltda"));
    EXPECT_EQ(f.Q_Romaneio->FieldByName("QTDE_REENTREGA")->AsInteger(), 2);
    EXPECT_EQ(f.Q_Romaneio->FieldByName("EXIGIR_CHAVE_ADIQUIRENTE_ROMAN")->AsInteger(), 1) << "the remittance's category";
    const auto c = linha(f, "Romaneio Aberto Ltda");
    EXPECT_EQ(c("NUMERO_PEDIDO"), "8712");
    EXPECT_EQ(c("CATEGORIA"), "REMESSA POR CONTA E ORDEM");
  });
}

// Two NF-e of a list: the authority refuses the first, which stays in P, and the second is
// still cancelled; then a component error on the first shows its box, the second is not
// attempted and both come back ticked.
TEST_F(RomaneioNativoTest, TwoNFeFromTheGridARefusalGoesOnAComponentErrorStops) {
  const int primeira = IdDe("Cancela Componentes Ltda"), segunda = IdDe("Cancela Segunda Ltda");
  const QStringList ambas{"Cancela Componentes Ltda", "Cancela Segunda Ltda"};
  sefaz->Roteiro("NFeRecepcaoEvento4", {"573", "135"});
  Romaneio({7103}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, ambas);
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    Dialogo();
    ui::testing::click(*f.btnCancela);
    EXPECT_EQ(Situacao(primeira), "P") << Log(f);
    EXPECT_EQ(Situacao(segunda), "C") << Log(f);
    EXPECT_EQ(Eventos(), 2);
    EXPECT_TRUE(f.btnCancela->Enabled());
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);

  // The first back in A with a key the component cannot read; the second in A again.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A', chave_acesso = 'X' where id_nota_fiscal = " + std::to_string(primeira));
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = " + std::to_string(segunda));
  Romaneio({7103}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, ambas);
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    Dialogo();
    ui.expectBox(QRegularExpression("^Ocorreu um erro durante o cancelamento da NFe\\.\\rVerifique a mensagem destacada em "
                                    "vermelho no campo \"Progresso\" !$"),
                 mrOk);
    ui::testing::click(*f.btnCancela);
    EXPECT_EQ(Eventos(), 2) << "nothing more reached the authority";
    EXPECT_EQ(Marcadas(f), ambas) << "both ticked again";
    EXPECT_NE(Log(f).find("Chave de acesso"), std::string::npos) << Log(f);
    EXPECT_TRUE(f.btnCancela->Enabled());
  });
  EXPECT_EQ(Situacao(primeira), "P");
  EXPECT_EQ(Situacao(segunda), "A");
}

// A denied NF-e beside an authorised one: refused with the denied one's number, nothing written.
TEST_F(RomaneioNativoTest, ADeniedBesideAnAuthorisedIsRefusedWithItsNumber) {
  Romaneio({7103}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {"Cancela Componentes Ltda", "Romaneio Denegada Ltda"});
    ui.expectBox("Não é permitido o cancelamento da(s) nota(s) 8713 pois somente é permitido o cancelamento de notas "
                 "fiscais Autorizadas! ",
                 mrOk);
    EXPECT_THROW(f.btnCancela->Click(), EAbort);
  });
  EXPECT_EQ(Situacao(IdDe("Cancela Componentes Ltda")), "A");
  EXPECT_EQ(Situacao(IdDe("Romaneio Denegada Ltda")), "G");
  EXPECT_EQ(Eventos(), 0);
}

// A company that prints its invoices: on the shipping list "Integral" cancels a printed invoice
// in A without the authority, after which "Formulário" is offered and cancels another.
TEST_F(RomaneioNativoTest, TheWholeAndFormButtonsOfTheShippingListCancelPrintedInvoices) {
  Exec("update tavro_ven.parametros set utiliza_nfe = 0 where codigo_empresa = 2");
  const int integral = IdDe("Cancela Segunda Ltda"), formulario = IdDe("Cancela Componentes Ltda");
  Romaneio({7103}, [&](TF_eDoc_Nativo& f) {
    EXPECT_TRUE(f.Pnl_Impressao->Visible());
    EXPECT_FALSE(f.Panel1->Visible());
    EXPECT_FALSE(f.BtnCancelaFormulario->Enabled()) << "not before a first cancellation";
    Marcar(f, {"Cancela Segunda Ltda"});
    ui.expectBox("Deseja realmente Cancelar esta(s) Nota(s)?", mrYes);
    Dialogo();
    ui::testing::click(*f.BtnCancelaIntegral);
    EXPECT_EQ(Situacao(integral), "C");
    ASSERT_TRUE(f.BtnCancelaFormulario->Enabled());
    Marcar(f, {"Cancela Componentes Ltda"});
    ui.expectBox("Deseja realmente Cancelar esta(s) Nota(s)?", mrYes);
    Dialogo();
    ui::testing::click(*f.BtnCancelaFormulario);
    EXPECT_TRUE(f.BtnCancelaIntegral->Enabled());
    Png(f, "nativo_romaneio_painel_impressao");
  });
  EXPECT_EQ(Situacao(formulario), "C");
  for (int id : {integral, formulario})
    EXPECT_EQ(Scalar("select justificativa_cancelamento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id))
                  .asText(),
              kJustificativa);
  EXPECT_EQ(Eventos(), 0);
}

}  // namespace
