// The EPEC contingency dialog from the document-server manager's red strip: the "M" company's
// NF-e left in EPEC, resolved through the manager against the scripted server.

#include <functional>
#include <string>
#include <vector>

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

// The demo's own EPEC NF-e: the "M" company's made from an incoming invoice, a sale, a service
// invoice, a cattle invoice with a free-text line, a customer's return and a return to a
// supplier, and the components company's of an incoming invoice, a sale, a service invoice and
// both returns.
class DemoEpecTest : public EnvioTest {
protected:
  struct Epec {
    int id = 0;
    std::string chave, numero, nota;
  };
  Epec Demo(const std::string& origem) {
    Epec e;
    auto cur = db->query("select id_nota_fiscal, chave_acesso, numero_documento, sequencial_nota from tavro_nfe.nota_fiscal "
                         "where forma_emissao = 4 and situacao = 'P' and origem = '" + origem + "' and codigo_empresa = 1");
    EXPECT_TRUE(cur->next()) << origem;
    if (!cur->value(0).isNull()) {
      e.id = int(cur->value(0).asInt());
      e.chave = cur->value(1).asText();
      e.numero = cur->value(2).asText();
      e.nota = cur->value(3).asText();
    }
    EXPECT_FALSE(cur->next()) << origem;
    return e;
  }
  void SetUp() override {
    EnvioTest::SetUp();
    es = Demo("ES");
  }
  // The server authorises the NF-e when consulted.
  void Autoriza(const Epec& e) {
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,"
                       "email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc&Filtro=chave=" + e.chave,
                       {"1359|" + e.chave + "|100|Autorizado o uso da NF-e|AUTORIZADA|N|||10/01/2026 10:00:00|" + e.numero +
                        "|1||<![CDATA[<nfeProc/>]]>"});
  }
  // In the "M" company's EPEC dialog, only the given NF-e ticked, then "&Resolver"; `depois`
  // looks at the dialog after the run; `erro`, when given, takes the text of the error box.
  void Resolve(const std::vector<int>& ids, const std::function<void(TF_eDocContingenciaEPEC&)>& depois = {},
               QString* erro = nullptr) {
    Ordem([&](TF_eDoc& f) {
      ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
        auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
        ui::testing::click(*d.b_DesmarcarTodos);
        for (const int id : ids) {
          EXPECT_TRUE(d.Q_Nota->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(id)));
          d.Q_Nota->Edit();
          d.Q_Nota->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
          d.Q_Nota->Post();
        }
        d.Q_Nota->First();
        if (erro)
          ModalScript::push("F_Erro", [erro](TForm& e) {
            *erro = static_cast<TF_Erro&>(e).Memo1->Text();
            return mrOk;
          });
        ui::testing::click(*d.b_Resolver);
        if (depois) depois(d);
        return mrOk;
      });
      ui::testing::click(*f.btnContingencia);
    });
  }
  std::string Situacao(int id) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText();
  }
  // The NF-e's first item as quantity|unit|total.
  std::string PrimeiroItem(int id) {
    return Scalar("select quantidade || '|' || valor_unitario || '|' || valor_total from tavro_nfe.item_nota where "
                  "id_nota_fiscal = " + std::to_string(id) + " and numero_item = 1").asText();
  }
  int ModoReplicacao() {
    const auto& estado = db->session().packageState;
    const auto it = estado.find("TAVRO.PKG_RPL.REPLICATION_MODE");
    return it == estado.end() ? 0 : int(it->second.asInt());
  }
  Epec es;
};

TEST_F(DemoEpecTest, TheDemosEpecNFeIsRegeneratedFromItsInvoiceAndResolved) {
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal n, tavro_nfe.parametros p where n.forma_emissao = 4 and "
                   "n.situacao = 'P' and p.codigo_empresa = n.codigo_empresa and p.ativa_controle_epec = 1 and "
                   "p.mensageiro <> 'M'").asInt(), 5);
  // The invoice's line was corrected after the NF-e went out in EPEC.
  Exec("update tavro_mat.item_entrada set quantidade = 12, valor_unitario = 5, valor_total = 60 "
       "where sequencial_nota_entrada = " + es.nota);
  Exec("update tavro_mat.nota_entrada set total_produtos = 60, valor_total = 60 where sequencial_nota_entrada = " + es.nota);
  Autoriza(es);
  Ordem([&](TF_eDoc& f) {
    EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(),
              QStringLiteral("Documentos em Contingência não Autorizados: 6 (Transmitir)"));
    ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      // Both companies' EPEC NF-e are listed; only the one of the invoice is left ticked.
      EXPECT_EQ(d.Q_Nota->RecordCount(), 11);
      EXPECT_EQ(d.lblComErro->Caption(), QStringLiteral("Com Erro: 11"));
      Png(tela, "epec-demo-antes");
      ui::testing::click(*d.b_DesmarcarTodos);
      EXPECT_TRUE(d.Q_Nota->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(es.id)));
      d.Q_Nota->Edit();
      d.Q_Nota->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
      d.Q_Nota->Post();
      d.Q_Nota->First();
      ui::testing::click(*d.b_Resolver);
      EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 1"));
      EXPECT_EQ(d.lblComErro->Caption(), QStringLiteral("Com Erro: 10"));
      Png(tela, "epec-demo-depois");
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
  });
  const std::string n = std::to_string(es.id);
  EXPECT_EQ(Situacao(es.id), "A");
  EXPECT_EQ(Scalar("select valor_total from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n).asText(), "60");
  EXPECT_EQ(Scalar("select quantidade || '|' || valor_unitario || '|' || valor_total from tavro_nfe.item_nota "
                   "where id_nota_fiscal = " + n).asText(), "12|5|60");
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where forma_emissao = 4 and situacao = 'P'").asInt(), 10);
}

// "&Resolver" on the demo's EPEC NF-e of each origin whose source line changed after the NF-e
// went out (37 at 11, 407) and whose document's total is now 500: the NF-e's item and header
// follow the source (its products the sum of its items), then it is authorised.
TEST_F(DemoEpecTest, ResolverRebuildsEachOriginsNFeWithItsItemsBeforeTheResolve) {
  const struct {
    const char* origem;
    const char* linha;  // :nota is the source document
    const char* total;
    const char* ultima = nullptr;  // a change of the source's last line, of another table
    const char* ultimoItem = nullptr;
  } casos[] = {
      {"F",
       "update tavro_ven.item_saida_produto set quantidade = 37, valor_unitario = 11, valor_total = 407 where "
       "id_item_saida_produto = (select min(id_item_saida_produto) from tavro_ven.item_saida_produto where "
       "sequencial_nota_saida = :nota)",
       "update tavro_mat.nota_saida set valor_total = 500 where sequencial_nota_saida = :nota"},
      {"A",
       "update tavro_mat.item_nota_servico set quantidade = 37, valor_total = 407 where sequencial_item_nota_servico = "
       "(select min(sequencial_item_nota_servico) from tavro_mat.item_nota_servico where sequencial_nota_saida = :nota)",
       "update tavro_mat.nota_saida set valor_total = 500 where sequencial_nota_saida = :nota"},
      {"ES",
       "update tavro_mat.item_entrada set quantidade = 37, valor_unitario = 11, valor_total = 407 where "
       "sequencial_item_entrada = (select min(sequencial_item_entrada) from tavro_mat.item_entrada where "
       "sequencial_nota_entrada = :nota)",
       "update tavro_mat.nota_entrada set valor_total = 500, total_produtos = (select sum(valor_total) from "
       "tavro_mat.item_entrada where sequencial_nota_entrada = :nota) where sequencial_nota_entrada = :nota"},
      // Its first livestock line; the free-text line after it is rebuilt too.
      {"FE",
       "update tavro_pec.item_especie_nota set quantidade = 37, valor_unitario = 11, valor_total = 407 where "
       "id_item_especie_nota = (select min(id_item_especie_nota) from tavro_pec.item_especie_nota where "
       "sequencial_nota_entrada = :nota)",
       "update tavro_mat.nota_entrada set valor_total = 500, total_produtos = (select sum(valor_total) from "
       "tavro_pec.item_especie_nota where sequencial_nota_entrada = :nota and id_item_especie_nota is not null) + "
       "(select sum(valor_total) from tavro_pec.item_descricao_nota where sequencial_nota_entrada = :nota and "
       "id_item_descricao_nota is not null) where sequencial_nota_entrada = :nota",
       "update tavro_pec.item_descricao_nota set quantidade = 2, valor_unitario = 3, valor_total = 6 where "
       "sequencial_nota_entrada = :nota",
       "2|3|6"},
      {"DS",
       "update tavro_ven.devolucao_cliente_item set quantidade = 37, valor_unitario = 11, valor_total = 407 where "
       "id_devolucao_cliente_item = (select min(i.id_devolucao_cliente_item) from tavro_ven.devolucao_cliente_item i, "
       "tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente d where dn.id_devolucao_cliente_nota = "
       "i.id_devolucao_cliente_nota and d.id_devolucao_cliente = dn.id_devolucao_cliente and "
       "d.sequencial_nota_entrada = :nota)",
       "update tavro_mat.nota_entrada set valor_total = 500 where sequencial_nota_entrada = :nota"},
      {"DE",
       "update tavro_pec.item_nota_devolucao set quantidade = 37, valor_unitario = 11, valor_total = 407 where "
       "id_item_nota_devolucao = (select min(i.id_item_nota_devolucao) from tavro_pec.item_nota_devolucao i, "
       "tavro_mat.entrada_nota_devolucao e, tavro_mat.nota_devolucao d where e.id_entrada_nota_devolucao = "
       "i.id_entrada_nota_devolucao and d.id_nota_devolucao = e.id_nota_devolucao and d.sequencial_nota_saida = :nota)",
       "update tavro_mat.nota_saida set valor_total = 500 where sequencial_nota_saida = :nota"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.origem);
    const Epec e = Demo(c.origem);
    ASSERT_NE(e.id, 0);
    const auto comNota = [&](std::string sql) {
      for (std::size_t p; (p = sql.find(":nota")) != std::string::npos;) sql.replace(p, 5, e.nota);
      return sql;
    };
    Exec(comNota(c.linha));
    if (c.ultima) Exec(comNota(c.ultima));
    Exec(comNota(c.total));
    Autoriza(e);
    Resolve({e.id}, [&](TF_eDocContingenciaEPEC& d) {
      EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 1"));
    });
    const std::string n = std::to_string(e.id);
    EXPECT_EQ(PrimeiroItem(e.id), "37|11|407");
    if (c.ultimoItem)
      EXPECT_EQ(Scalar("select quantidade || '|' || valor_unitario || '|' || valor_total from tavro_nfe.item_nota where "
                       "id_nota_fiscal = " + n + " and numero_item = (select max(numero_item) from tavro_nfe.item_nota "
                       "where id_nota_fiscal = " + n + ")").asText(), c.ultimoItem);
    EXPECT_EQ(Scalar("select valor_total from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n).asText(), "500");
    EXPECT_EQ(Scalar("select valor_produtos - (select sum(valor_total) from tavro_nfe.item_nota where id_nota_fiscal = " +
                     n + ") from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n).asDouble(), 0.0);
    EXPECT_EQ(Situacao(e.id), "A");
    EXPECT_EQ(ModoReplicacao(), 0);
  }
  EXPECT_TRUE(ui.script().pending().isEmpty());
}

// A regeneration that fails stops the run at that NF-e: the ones before it (the sale's) stay
// regenerated, nothing is resolved, the replication mode is off again and the error reaches
// the box.
TEST_F(DemoEpecTest, AFailingRegenerationStopsBeforeTheResolve) {
  const struct {
    const char* origem;
    const char* sequencial;  // null: the NF-e's own
    const char* erro;
  } casos[] = {
      {"M", nullptr, "A origem M não tem regeneração da NF-e."},
      {"ES", "987654", "Nota de entrada 987654 não encontrada."},
      {"FE", "987654", "Nota de entrada 987654 não encontrada."},
      {"DS", "987654", "Devolução do cliente da nota de entrada 987654 não encontrada."},
      {"DE", "987654", "Devolução ao fornecedor da nota de saída 987654 não encontrada."},
  };
  const Epec venda = Demo("F"), outra = Demo("DE");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.origem);
    Exec("update tavro_ven.item_saida_produto set quantidade = 37, valor_unitario = 11, valor_total = 407 "
         "where sequencial_nota_saida = " + venda.nota);
    Exec("update tavro_nfe.item_nota set quantidade = 1 where id_nota_fiscal = " + std::to_string(venda.id));
    Exec(std::string("update tavro_nfe.nota_fiscal set origem = '") + c.origem + "', sequencial_nota = " +
         (c.sequencial ? c.sequencial : outra.nota) + " where id_nota_fiscal = " + std::to_string(outra.id));
    QString erro;
    const auto antes = Pedidos("GET", "/ManagerAPIWeb/nfe/consulta").size();
    Resolve({venda.id, outra.id}, [&](TF_eDocContingenciaEPEC& d) {
      EXPECT_TRUE(d.B_Grava->Enabled());
      EXPECT_TRUE(d.b_Resolver->Enabled());
      EXPECT_FALSE(d.vEnviandoSefaz);
    }, &erro);
    EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
    EXPECT_EQ(Pedidos("GET", "/ManagerAPIWeb/nfe/consulta").size(), antes);
    EXPECT_EQ(PrimeiroItem(venda.id), "37|11|407");
    EXPECT_EQ(Situacao(venda.id), "P");
    EXPECT_EQ(Situacao(outra.id), "P");
    EXPECT_EQ(ModoReplicacao(), 0);
  }
}

}  // namespace
