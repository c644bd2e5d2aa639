// The EPEC contingency dialog from the document-server manager's red strip: the "M" company's
// NF-e left in EPEC, resolved through the manager against the scripted server.

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "module/edoc_control/U_eDocContingenciaEPEC.h"
#include "module/edoc_server/envio_fixture.h"
#include "module/framework/U_Erro.h"
#include "platform/ui/Buttons.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/DBGrids.h"

namespace {

class ContingenciaEpecTest : public EnvioTest {
protected:
  void SetUp() override {
    EnvioTest::SetUp();
    // The demo's own EPEC NF-e are driven by their own test; here only the order's count.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where forma_emissao = 4 and situacao = 'P'");
    Exec("update tavro_nfe.parametros set ativa_controle_epec = 1, controle_epec_intervalo = 5 where codigo_empresa = 1");
    for (int n = 0; n < 2; ++n) {
      Exec("update tavro_nfe.nota_fiscal set situacao = 'P', forma_emissao = 4, chave_acesso = '" + Chave(n, '4') +
           "' where id_nota_fiscal = " + std::to_string(ids[n]));
      servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,"
                         "email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc&Filtro=chave=" + Chave(n, '4'),
                         {Linha(n, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc/>]]>", '4')});
    }
  }
  // NF-e `n` made from a demo incoming invoice of one goods line ('ES', the n-th such invoice):
  // its header and first item stand for that invoice and line. Returns the line's key.
  std::string OrigemEntrada(int n) {
    const std::string nota =
        Scalar("select min(sequencial_nota_entrada) from (select sequencial_nota_entrada from tavro_mat.item_entrada "
               "group by sequencial_nota_entrada having count(*) = 1) where sequencial_nota_entrada > " +
               std::to_string(n == 0 ? 0 : Scalar("select sequencial_nota from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                                                  std::to_string(ids[0])).asInt()))
            .asText();
    EXPECT_FALSE(nota.empty());
    const std::string item = Scalar("select min(id_item_nota) from tavro_nfe.item_nota where id_nota_fiscal = " +
                                    std::to_string(ids[n])).asText();
    Exec("update tavro_nfe.nota_fiscal set origem = 'ES', sequencial_nota = " + nota + " where id_nota_fiscal = " +
         std::to_string(ids[n]));
    Exec("update tavro_mat.item_entrada set id_item_nota = " + item + " where sequencial_nota_entrada = " + nota);
    return Scalar("select sequencial_item_entrada from tavro_mat.item_entrada where sequencial_nota_entrada = " + nota).asText();
  }
  // The source invoice and its line changed after the NF-e was made.
  void MudaOrigem(const std::string& linha) {
    Exec("update tavro_mat.item_entrada set quantidade = 37, valor_unitario = 11, valor_total = 407 "
         "where sequencial_item_entrada = " + linha);
    Exec("update tavro_mat.nota_entrada set total_produtos = 407, valor_total = 407 where sequencial_nota_entrada = "
         "(select sequencial_nota_entrada from tavro_mat.item_entrada where sequencial_item_entrada = " + linha + ")");
  }
  std::string Item(const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_nfe.item_nota where id_item_nota = (select min(id_item_nota) from "
                  "tavro_nfe.item_nota where id_nota_fiscal = " + std::to_string(ids[0]) + ")").asText();
  }
  std::string Nota(const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[0])).asText();
  }
  int ModoReplicacao() {
    const auto& estado = db->session().packageState;
    const auto it = estado.find("TAVRO.PKG_RPL.REPLICATION_MODE");
    return it == estado.end() ? 0 : int(it->second.asInt());
  }
  static QStringList Linhas(TRichEdit* r) {
    QStringList l;
    for (int i = 0; i < r->Lines()->Count(); ++i) l << r->Lines()->Strings(i);
    return l;
  }
};

TEST_F(ContingenciaEpecTest, TheStripsButtonResolvesTheTickedEpecNFeThroughTheManager) {
  Ordem([&](TF_eDoc& f) {
    EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(),
              QStringLiteral("Documentos em Contingência não Autorizados: 2 (Transmitir)"));
    ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      EXPECT_EQ(d.Q_Nota->RecordCount(), 2);
      EXPECT_EQ(d.lblEnviados->Caption(), QStringLiteral("Documentos Enviados: 0 / 2"));
      EXPECT_EQ(d.lblComErro->Caption(), QStringLiteral("Com Erro: 2"));
      Png(tela, "epec-antes");
      ui::testing::click(*d.B_Grava);
      // Both stay listed, now authorised; the counters never pass the total.
      EXPECT_EQ(d.Q_Nota->RecordCount(), 2);
      EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 2"));
      // Each document the manager reached counts once.
      EXPECT_EQ(d.qtdEnvio, 2);
      EXPECT_EQ(d.lblEnviados->Caption(), QStringLiteral("Documentos Enviados: 2 / 2"));
      const QStringList log = Linhas(d.RichProgresso);
      EXPECT_EQ(log.last(), QStringLiteral("Processo Concluído"));
      EXPECT_EQ(log, Log(*F_eDoc) << QStringLiteral("Processo Concluído"));
      // The manager's text comes over at once, in the colour its log had at the end.
      for (int i = 0; i + 1 < log.size(); ++i)
        EXPECT_EQ(d.RichProgresso->LineColor(i), F_eDoc->RichProgresso->SelAttributes()->Color()) << log[i].toStdString();
      Png(tela, "epec-depois");
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
  });
  EXPECT_EQ(Situacao(0), "A");
  EXPECT_EQ(Situacao(1), "A");
  EXPECT_EQ(Situacao(2), "D");
}

// The list shows each NF-e's own model ("55" without one) and category (the demo's 90001 and
// 90002, not its document type); one of three ticked
// counts one document sent.
TEST_F(ContingenciaEpecTest, TheListShowsModelAndCategoryAndTheCounterTheDocumentsSent) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P', forma_emissao = 4, chave_acesso = '" + Chave(2, '4') +
       "', id_modelo_documento_efd = (select id_modelo_documento_efd from tavro_fis.modelo_documento_efd where codigo = '65'), "
       "categoria = 90002 where id_nota_fiscal = " + std::to_string(ids[2]));
  Ordem([&](TF_eDoc& f) {
    ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) -> TModalResult {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      const struct {
        int n;
        const char *modelo, *categoria;
      } casos[] = {{0, "55", "90001"}, {2, "65", "90002"}};
      for (const auto& c : casos) {
        SCOPED_TRACE(c.n);
        EXPECT_TRUE(d.Q_Nota->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(ids[c.n])));
        EXPECT_EQ(d.GridNotas->CellText(d.Q_Nota->RecNo(), 1), QString::fromLatin1(c.modelo));
        EXPECT_EQ(d.GridNotas->CellText(d.Q_Nota->RecNo(), 13), QString::fromLatin1(c.categoria));
      }
      EXPECT_EQ(d.GridNotas->Columns()->Items(13)->Title()->Caption(), QStringLiteral("Categoria "));
      ui::testing::click(*d.b_DesmarcarTodos);
      EXPECT_TRUE(d.Q_Nota->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(ids[0])));
      d.Q_Nota->Edit();
      d.Q_Nota->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
      d.Q_Nota->Post();
      ui::testing::click(*d.B_Grava);
      EXPECT_EQ(d.lblEnviados->Caption(), QStringLiteral("Documentos Enviados: 1 / 3"));
      Png(tela, "epec-modelo-categoria");
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
  });
  EXPECT_EQ(Situacao(0), "A");
  EXPECT_EQ(Situacao(1), "P");
}

// "&Resolver" makes the ticked NF-e again from their source documents, then resolves them.
TEST_F(ContingenciaEpecTest, ResolverRegeneratesFromTheSourceDocumentBeforeTheResolve) {
  MudaOrigem(OrigemEntrada(0));
  OrigemEntrada(1);
  Ordem([&](TF_eDoc& f) {
    ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      ui::testing::click(*d.b_Resolver);
      EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 2"));
      EXPECT_EQ(Linhas(d.RichProgresso).last(), QStringLiteral("Processo Concluído"));
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
  });
  EXPECT_EQ(Item("quantidade"), "37");
  EXPECT_EQ(Item("valor_unitario"), "11");
  EXPECT_EQ(Item("valor_total"), "407");
  EXPECT_EQ(Nota("valor_produtos"), "407");
  EXPECT_EQ(Nota("valor_total"), "407");
  EXPECT_EQ(Situacao(0), "A");
  EXPECT_EQ(Situacao(1), "A");
  EXPECT_EQ(ModoReplicacao(), 0);
  EXPECT_TRUE(ui.script().pending().isEmpty());
}

// A regeneration that fails stops the run at that NF-e: the ones before it stay regenerated,
// nothing is resolved, the replication mode is off again and the error reaches the box.
TEST_F(ContingenciaEpecTest, AFailingRegenerationStopsBeforeTheResolve) {
  const struct {
    const char* origem;
    const char* sequencial;
    const char* erro;
  } casos[] = {
      {"M", "1", "A origem M não tem regeneração da NF-e."},
      {"ES", "987654", "Nota de entrada 987654 não encontrada."},
      {"FE", "987654", "Nota de entrada 987654 não encontrada."},
  };
  const std::string linha = OrigemEntrada(0);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.origem);
    MudaOrigem(linha);
    Exec("update tavro_nfe.item_nota set quantidade = 1 where id_nota_fiscal = " + std::to_string(ids[0]));
    Exec(std::string("update tavro_nfe.nota_fiscal set origem = '") + c.origem + "', sequencial_nota = " + c.sequencial +
         " where id_nota_fiscal = " + std::to_string(ids[1]));
    QString erro;
    const auto antes = Pedidos("GET", "/ManagerAPIWeb/nfe/consulta").size();
    Ordem([&](TF_eDoc& f) {
      ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
        auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
        ModalScript::push("F_Erro", [&](TForm& e) {
          erro = static_cast<TF_Erro&>(e).Memo1->Text();
          return mrOk;
        });
        ui::testing::click(*d.b_Resolver);
        EXPECT_TRUE(d.B_Grava->Enabled());
        EXPECT_TRUE(d.b_Resolver->Enabled());
        EXPECT_FALSE(d.vEnviandoSefaz);
        return mrOk;
      });
      ui::testing::click(*f.btnContingencia);
    });
    EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
    EXPECT_EQ(Pedidos("GET", "/ManagerAPIWeb/nfe/consulta").size(), antes);
    EXPECT_EQ(Item("quantidade"), "37");
    EXPECT_EQ(Situacao(0), "P");
    EXPECT_EQ(Situacao(1), "P");
    EXPECT_EQ(ModoReplicacao(), 0);
  }
}

TEST_F(ContingenciaEpecTest, InContingencyTheButtonOnlyWarns) {
  ui.expectBox("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique", mrOk);
  Ordem([&](TF_eDoc& f) {
    // The strip was shown in the normal mode; the mode box now reads EPEC.
    f.comboModo->SetItemIndex(3);
    ASSERT_EQ(f.obterFormaEmissao().codigo, 4);
    ui::testing::click(*f.btnContingencia);
  });
  EXPECT_EQ(Situacao(0), "P");
  EXPECT_EQ(Situacao(1), "P");
}

TEST_F(ContingenciaEpecTest, ARunForACompanyWhoseManagerIsNotOpenSendsNothing) {
  // The components company's EPEC NF-e, listed by the dialog opened with no manager at all.
  Exec("update tavro_nfe.nota_fiscal set codigo_empresa = (select min(codigo_empresa) from tavro_nfe.parametros where "
       "mensageiro <> 'M') where id_nota_fiscal = " + std::to_string(ids[0]));
  Exec("update tavro_nfe.nota_fiscal set forma_emissao = 1 where id_nota_fiscal = " + std::to_string(ids[1]));
  const auto antes = servidor.Pedidos().size();
  TF_eDocContingenciaEPEC d;
  ModalScript::push("F_eDocContingenciaEPEC", [&](TForm&) {
    ui::testing::click(*d.B_Grava);
    const QStringList log = Linhas(d.RichProgresso);
    EXPECT_EQ(log.size(), 1);
    EXPECT_TRUE(log.value(0).contains(QStringLiteral("não está aberto"))) << log.join("\n").toStdString();
    EXPECT_EQ(d.RichProgresso->LineColor(0), clRed);
    return mrOk;
  });
  d.ShowModal();
  EXPECT_EQ(servidor.Pedidos().size(), antes);
  EXPECT_EQ(Situacao(0), "P");
}

}  // namespace

namespace {

// The demo's own EPEC NF-e, one of the "M" company and one of the components company, each
// made from an incoming invoice of one goods line.
class DemoEpecTest : public EnvioTest {
protected:
  void SetUp() override {
    EnvioTest::SetUp();
    auto cur = db->query("select id_nota_fiscal, chave_acesso, numero_documento, sequencial_nota from tavro_nfe.nota_fiscal "
                         "where forma_emissao = 4 and situacao = 'P' and origem = 'ES' and codigo_empresa = 1");
    ASSERT_TRUE(cur->next());
    id = int(cur->value(0).asInt());
    chave = cur->value(1).asText();
    numero = cur->value(2).asText();
    nota = cur->value(3).asText();
    ASSERT_FALSE(cur->next());
  }
  int id = 0;
  std::string chave, numero, nota;
};

TEST_F(DemoEpecTest, TheDemosEpecNFeIsRegeneratedFromItsInvoiceAndResolved) {
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal n, tavro_nfe.parametros p where n.forma_emissao = 4 and "
                   "n.situacao = 'P' and p.codigo_empresa = n.codigo_empresa and p.ativa_controle_epec = 1 and "
                   "p.mensageiro <> 'M'").asInt(), 1);
  // The invoice's line was corrected after the NF-e went out in EPEC.
  Exec("update tavro_mat.item_entrada set quantidade = 12, valor_unitario = 5, valor_total = 60 "
       "where sequencial_nota_entrada = " + nota);
  Exec("update tavro_mat.nota_entrada set total_produtos = 60, valor_total = 60 where sequencial_nota_entrada = " + nota);
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,"
                     "email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc&Filtro=chave=" + chave,
                     {"1359|" + chave + "|100|Autorizado o uso da NF-e|AUTORIZADA|N|||10/01/2026 10:00:00|" + numero +
                      "|1||<![CDATA[<nfeProc/>]]>"});
  Ordem([&](TF_eDoc& f) {
    EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(),
              QStringLiteral("Documentos em Contingência não Autorizados: 1 (Transmitir)"));
    ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      // Both companies' EPEC NF-e are listed; the components company's one is left unticked.
      EXPECT_EQ(d.Q_Nota->RecordCount(), 2);
      EXPECT_EQ(d.lblComErro->Caption(), QStringLiteral("Com Erro: 2"));
      ui::testing::click(*d.b_DesmarcarTodos);
      EXPECT_TRUE(d.Q_Nota->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(id)));
      d.Q_Nota->Edit();
      d.Q_Nota->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
      d.Q_Nota->Post();
      d.Q_Nota->First();
      ui::testing::click(*d.b_Resolver);
      EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 1"));
      EXPECT_EQ(d.lblComErro->Caption(), QStringLiteral("Com Erro: 1"));
      Png(tela, "epec-demo-depois");
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
  });
  const std::string n = std::to_string(id);
  EXPECT_EQ(Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n).asText(), "A");
  EXPECT_EQ(Scalar("select valor_total from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n).asText(), "60");
  EXPECT_EQ(Scalar("select quantidade || '|' || valor_unitario || '|' || valor_total from tavro_nfe.item_nota "
                   "where id_nota_fiscal = " + n).asText(), "12|5|60");
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where forma_emissao = 4 and situacao = 'P'").asInt(), 1);
}

}  // namespace
