// The slip road as a user takes it: "e&Doc" on the "M" company's invoice whose NF-e is
// authorised, "Documentos" in the manager, against the fake document server: the slips
// stored, their e-mails queued, the merged print, and the settings guard on the way.
#include <algorithm>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Erro.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "tests/module/edoc_server/importacao_demo.h"
#include "tests/module/bank_slips/EmissaoFixture.h"

namespace {

using emissaotest::EmissaoExecucao;

class EmissaoPercurso : public EmissaoExecucao {
 protected:
  void SetUp() override {
    EmissaoExecucao::SetUp();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO",
                       {Scalar("select to_char(sysdate + 200, 'dd/mm/yyyy') || ' 10:00:00' from dual").asText()});
    nota = int(Scalar("select min(ne.sequencial_nota_entrada) from tavro_mat.nota_entrada ne, tavro_nfe.nota_fiscal n "
                      "where n.id_nota_fiscal = ne.id_nota_fiscal and ne.codigo_empresa = 1 and n.situacao = 'A'")
                   .asInt());
    ASSERT_GT(nota, 0);
    id = int(Scalar("select id_nota_fiscal from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                    std::to_string(nota)).asInt());
    // Invoice 1001 is the one this NF-e documents; its two titles go to client 1, who has two
    // finance addresses, and have no slip yet.
    Exec("UPDATE TAVRO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = " + std::to_string(id) + " WHERE SEQUENCIAL_NOTA_SAIDA = 1");
    Exec("UPDATE TAVRO_FIN.TITULO_RECEBER SET CODIGO_CLIENTE = 1 WHERE SEQUENCIAL_TITULO_RECEBER IN (1, 2)");
    Exec("DELETE FROM TAVRO_FIN.TITULO_RECEBER_BOLETO");
    // Both accounts under homologation.
    for (int conta : {101, 102})
      Exec("INSERT INTO TAVRO_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, HOMOLOGADO) VALUES (1, " +
           std::to_string(conta) + ", 0)");
  }
  void TearDown() override {
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    delete F_eDoc;
    F_eDoc = nullptr;
    EmissaoExecucao::TearDown();
  }
  // The browse on the invoice, "e&Doc", and "Documentos" in the manager it opens.
  void Documentos() {
    if (!F_NotasEntrada) {
      F_NotasEntrada = new TF_NotasEntrada(Application);
      F_NotasEntrada->Show();
      F_NotasEntrada->Combo_Empresa->SetKeyValue(1);
      F_NotasEntrada->AdrockDateTimeEdit1->SetText("01/01/2026");
      F_NotasEntrada->AdrockDateTimeEdit2->SetText("31/01/2026");
      F_NotasEntrada->b_executa->Click();
    }
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    bool aberto = false;
    modalsComPreview.passos["F_eDoc"] = [&](TForm& f) {
      aberto = true;
      auto& e = static_cast<TF_eDoc&>(f);
      EXPECT_EQ(e.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);
      ui::testing::click(*e.btnDocumentos);
      for (int i = 0; i < e.RichProgresso->Lines()->Count(); ++i) log << e.RichProgresso->Lines()->Strings(i);
    };
    ui::testing::click(*F_NotasEntrada->BtneDoc);
    EXPECT_TRUE(aberto);
  }
  std::string Notificacoes() {
    return Texto("SELECT NVL(LISTAGG(CHAVE || '>' || DESTINATARIO, ',') WITHIN GROUP (ORDER BY CHAVE), '-') FROM TAVRO.NOTIFICACAO");
  }

  tavrotest::FakeEdocServer servidor;
  int nota = 0, id = 0;
  QStringList log;
};

TEST_F(EmissaoPercurso, DocumentsIssuesMailsAndPrintsThenRefusesAChangedAccount) {
  // Under homologation: both slips issued and mailed, each fingerprint stored with a warning.
  Documentos();
  const QString aviso = QString::fromUtf8("ATENÇÃO! Conta Corrente em Homologação!");
  const std::vector<QString> caixas = Caixas();
  EXPECT_EQ(std::count(caixas.begin(), caixas.end(), aviso), 2) << log.join("\n").toStdString();
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN (1, 2)"), "2");
  const std::string ambos = "financeiro@cliente1.com.br;contas@cliente1.com.br";
  EXPECT_EQ(Notificacoes(), "1>" + ambos + ",2>" + ambos);
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO_ANEXO A, TAVRO.NOTIFICACAO N, TAVRO_FIN.TITULO_RECEBER_BOLETO B "
                  "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND B.SEQUENCIAL_TITULO_RECEBER = TO_NUMBER(N.CHAVE) "
                  "AND A.NOME_ARQUIVO = B.NOME_ARQUIVO AND LENGTH(A.ANEXO) = LENGTH(B.BOLETO_IMPRESSO)"),
            "2");
  EXPECT_EQ(Texto("SELECT MAX(ASSUNTO) FROM TAVRO.NOTIFICACAO"),
            "Boleto da NF 1001 - " + Texto("SELECT RAZAO_SOCIAL FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
  EXPECT_TRUE(shell.join(",").contains("Merge.pdf"));
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "2");

  // The bank approves both accounts; later account 102's type is changed. The slips are
  // issued anew: title 1 gets its slip and its e-mail, title 2 is refused with the report.
  Exec("UPDATE TAVRO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1");
  Exec("UPDATE TAVRO_FIN.CONTA_CORRENTE SET TIPO_CONTA = 'CP' WHERE SEQUENCIAL_CONTA_CORRENTE = 102");
  Exec("DELETE FROM TAVRO_FIN.TITULO_RECEBER_BOLETO");
  Exec("DELETE FROM TAVRO.NOTIFICACAO_ANEXO");
  Exec("DELETE FROM TAVRO.NOTIFICACAO");
  boxes.shown.clear();
  shell.clear();
  modalsComPreview.previas.clear();
  log.clear();
  Documentos();
  EXPECT_EQ(Caixas(), std::vector<QString>{QString::fromUtf8(
                          "Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi alterada!")})
      << log.join("\n").toStdString();
  ASSERT_EQ(modalsComPreview.previas.size(), 1u);
  EXPECT_TRUE(emissaotest::TextosPagina(modalsComPreview.previas.front(), 0).contains("Tipo Conta"));
  EXPECT_EQ(Texto("SELECT LISTAGG(SEQUENCIAL_TITULO_RECEBER, ',') WITHIN GROUP (ORDER BY 1) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO"),
            "1");
  EXPECT_EQ(Notificacoes(), "1>" + ambos);
  EXPECT_TRUE(shell.join(",").contains("Merge.pdf"));
}

// Invoice 1008's titles go through the demo's homologation rows of Itaú's account: the two
// under homologation store their fingerprints and warn, the one whose fine was changed after
// homologation is refused with the report, the one of version 2 is issued unchecked.
TEST_F(EmissaoPercurso, DocumentsThroughTheDemosHomologationRowsRefusesOnlyTheChangedFine) {
  Exec("UPDATE TAVRO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL WHERE SEQUENCIAL_NOTA_SAIDA = 1");
  Exec("UPDATE TAVRO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = " + std::to_string(id) +
       " WHERE NOTA_SAIDA = 1008 AND CODIGO_EMPRESA = 1");
  auto titulo = [&](int parcela) {
    return Texto("SELECT SEQUENCIAL_TITULO_RECEBER FROM TAVRO_FIN.TITULO_RECEBER WHERE NUMERO_TITULO = 'DM1008/" +
                 std::to_string(parcela) + "'");
  };
  Documentos();
  const QString aviso = QString::fromUtf8("ATENÇÃO! Conta Corrente em Homologação!");
  const QString recusa =
      QString::fromUtf8("Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi alterada!");
  const std::vector<QString> caixas = Caixas();
  EXPECT_EQ(std::count(caixas.begin(), caixas.end(), aviso), 2) << log.join("\n").toStdString();
  EXPECT_EQ(std::count(caixas.begin(), caixas.end(), recusa), 1);
  ASSERT_EQ(modalsComPreview.previas.size(), 1u);
  EXPECT_TRUE(emissaotest::TextosPagina(modalsComPreview.previas.front(), 0).contains("Multa"));
  EXPECT_EQ(Texto("SELECT LISTAGG(SEQUENCIAL_TITULO_RECEBER, ',') WITHIN GROUP (ORDER BY 1) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO"),
            titulo(1) + "," + titulo(2) + "," + titulo(4));
  EXPECT_EQ(Texto("SELECT LISTAGG(CHAVE, ',') WITHIN GROUP (ORDER BY TO_NUMBER(CHAVE)) FROM TAVRO.NOTIFICACAO"),
            titulo(1) + "," + titulo(2) + "," + titulo(4));
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "2");
  EXPECT_TRUE(shell.join(",").contains("Merge.pdf"));
}

// The component's account from the same road: its first title printed through the component,
// nothing stored or mailed, the run over.
TEST_F(EmissaoPercurso, DocumentsOnTheComponentAccountsInvoicePrintsThroughTheComponent) {
  Exec("UPDATE TAVRO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL WHERE SEQUENCIAL_NOTA_SAIDA = 1");
  Exec("UPDATE TAVRO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = " + std::to_string(id) + " WHERE SEQUENCIAL_NOTA_SAIDA = 5");
  for (int conta : {110, 111})
    Exec("INSERT INTO TAVRO_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, HOMOLOGADO) VALUES (1, " +
         std::to_string(conta) + ", 1)");
  Documentos();
  EXPECT_TRUE(boxes.shown.empty()) << log.join("\n").toStdString();
  ASSERT_EQ(impressos.size(), 1u);
  EXPECT_TRUE(emissaotest::TextosPagina(impressos.front(), 0).contains("DM5013-1"));
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO"), "0");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO"), "0");
  EXPECT_FALSE(shell.join(",").contains("Merge.pdf"));
  EXPECT_EQ(Texto("SELECT NVL(NUMERO_TITULO_BANCO, '-') FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 14"), "-");
}

// "Envia" on the romaneio page: the server authorises the load's NF-e, and its invoice's
// titles get their slips stored and mailed as from "Documentos".
TEST_F(EmissaoPercurso, SendingOnTheRomaneioPageIssuesAndMailsTheSlips) {
  servidor.Livro(true);
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GetConfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
  const edoctest::ImportacaoDemo carga = edoctest::LerImportacaoDemo([this](const std::string& s) { return Scalar(s); });
  ASSERT_GT(carga.id, 0);
  Exec("UPDATE TAVRO_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 97801 WHERE ID_NOTA_FISCAL = " + std::to_string(carga.id));
  Exec("UPDATE TAVRO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = " + std::to_string(carga.id) + " WHERE SEQUENCIAL_NOTA_SAIDA = 1");
  Exec("DELETE FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 14");
  Exec("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 97801)");
  bool aberto = false;
  modalsComPreview.passos["F_eDoc"] = [&](TForm& form) {
    aberto = true;
    auto& f = static_cast<TF_eDoc&>(form);
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
    ASSERT_TRUE(f.Q_Romaneio->Locate("ID_NOTA_FISCAL", carga.id));
    EXPECT_EQ(f.Q_Romaneio->FieldByName("SEL")->AsInteger(), 1);
    ui::testing::click(*f.btnEnvia);
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) log << f.RichProgresso->Lines()->Strings(i);
  };
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  ASSERT_TRUE(aberto);
  const std::string texto = log.join("\n").toStdString();
  EXPECT_EQ(Texto("SELECT SITUACAO FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " + std::to_string(carga.id)), "A") << texto;
  EXPECT_TRUE(log.contains(QString::fromUtf8("Geração dos Boletos Concluída..."))) << texto;
  EXPECT_FALSE(log.join("\n").contains(QString::fromUtf8("ainda não instalada"))) << texto;
  EXPECT_EQ(Texto("SELECT LISTAGG(SEQUENCIAL_TITULO_RECEBER, ',') WITHIN GROUP (ORDER BY 1) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO"),
            "1,2");
  const std::string ambos = "financeiro@cliente1.com.br;contas@cliente1.com.br";
  EXPECT_EQ(Notificacoes(), "1>" + ambos + ",2>" + ambos);
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO_ANEXO A, TAVRO.NOTIFICACAO N, TAVRO_FIN.TITULO_RECEBER_BOLETO B "
                  "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND B.SEQUENCIAL_TITULO_RECEBER = TO_NUMBER(N.CHAVE) "
                  "AND A.NOME_ARQUIVO = B.NOME_ARQUIVO AND LENGTH(A.ANEXO) = LENGTH(B.BOLETO_IMPRESSO)"),
            "2");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO WHERE ASSUNTO LIKE 'Boleto da NF 1001 - %' AND MENSAGEM NOT LIKE '%<%'"),
            "2");
  EXPECT_EQ(shell.join(","), "xdg-open Merge.pdf");
  // Both accounts are still under homologation: each slip stored its fingerprint and warned.
  const QString aviso = QString::fromUtf8("ATENÇÃO! Conta Corrente em Homologação!");
  EXPECT_EQ(Caixas(), (std::vector<QString>{aviso, aviso}));
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "2");
}

// The demo's authorised NF-e of invoices 1006 and 1007, "Documentos" on the NF-e page: the
// title beyond the bar code is refused before its nosso número is drawn, the account without
// beneficiary code gives its slip with the code read as 0.
TEST_F(EmissaoPercurso, DocumentsOnTheNFeOfATooLargeTitleAndOfAnAccountWithoutCode) {
  auto nfe = [&](int nota) {
    return int(Scalar("SELECT N.ID_NOTA_FISCAL FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA S "
                      "WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND S.NOTA_SAIDA = " + std::to_string(nota) +
                      " AND N.SITUACAO = 'A' AND N.CODIGO_EMPRESA = 1").asInt());
  };
  auto documentos = [&](int id) {
    bool aberto = false;
    modalsComPreview.passos["F_eDoc"] = [&](TForm& f) {
      aberto = true;
      auto& e = static_cast<TF_eDoc&>(f);
      EXPECT_EQ(e.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);
      ui::testing::click(*e.btnDocumentos);
      for (int i = 0; i < e.RichProgresso->Lines()->Count(); ++i) log << e.RichProgresso->Lines()->Strings(i);
    };
    CriarGerenciadorEdoc(0, 1)->gerenciarNFe(id);
    EXPECT_TRUE(aberto);
  };
  // Daycoval's account under homologation beside the fixture's two.
  Exec("INSERT INTO TAVRO_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, HOMOLOGADO) VALUES (1, 112, 0)");
  const int grande = nfe(1006), semCodigo = nfe(1007);
  ASSERT_GT(grande, 0);
  ASSERT_GT(semCodigo, 0);
  const std::string contador = "SELECT NUMERO_BOLETO FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = 341";
  const std::string antes = Texto(contador);
  QString erro;
  modalsComPreview.passos["F_Erro"] = [&](TForm& f) { erro = static_cast<TF_Erro&>(f).Memo1->Text(); };
  documentos(grande);
  EXPECT_TRUE(erro.contains(QString::fromUtf8("O valor do título DM5015/1 (R$ 100.000.000,00) ultrapassa o limite do código "
                                               "de barras do boleto (R$ 99.999.999,99).")))
      << erro.toStdString();
  EXPECT_TRUE(Caixas().empty());
  EXPECT_EQ(Texto(contador), antes);
  EXPECT_EQ(Texto("SELECT NVL(NUMERO_TITULO_BANCO, '-') FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 15"), "-");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 15"), "0");

  delete F_eDoc;
  F_eDoc = nullptr;
  boxes.shown.clear();
  log.clear();
  documentos(semCodigo);
  EXPECT_EQ(Caixas(), std::vector<QString>{QString::fromUtf8("ATENÇÃO! Conta Corrente em Homologação!")})
      << log.join("\n").toStdString();
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 16"), "1");
  // Agency 2112-2 and the beneficiary code of zeros.
  EXPECT_TRUE(emissaotest::TextoPdf(ultimoArquivo).contains("2112-2/0000000-"));
}

}  // namespace
