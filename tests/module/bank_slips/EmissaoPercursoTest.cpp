// The slip roads as a user takes them, on the demo as shipped: the manager opened on the "M"
// company's authorised NF-e of invoices 1005 to 1008, "Documentos", against the fake document
// server: the slips stored, their e-mails queued, the merged print, the component, the bar
// code's limit and the settings guard on the way; and "Envia" on a load.
#include <algorithm>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_TAVRO.h"
#include "platform/report/Render.h"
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
    demoBoletos = Texto("SELECT NVL(LISTAGG(ID_TITULO_RECEBER_BOLETO, ',') WITHIN GROUP (ORDER BY 1), '0') "
                        "FROM TAVRO_FIN.TITULO_RECEBER_BOLETO");
  }
  void TearDown() override {
    delete F_eDoc;
    F_eDoc = nullptr;
    EmissaoExecucao::TearDown();
  }
  // The demo's authorised NF-e of company 1 that documents the outgoing invoice `numero`.
  int Nfe(int numero) {
    return int(Scalar("SELECT N.ID_NOTA_FISCAL FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA S "
                      "WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND S.NOTA_SAIDA = " + std::to_string(numero) +
                      " AND N.SITUACAO = 'A' AND N.CODIGO_EMPRESA = 1").asInt());
  }
  // The manager on the NF-e, as the suite opens it, and "Documentos" there; a fresh manager each time.
  void Documentos(int id) {
    delete F_eDoc;
    F_eDoc = nullptr;
    log.clear();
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
  }
  std::string Notificacoes() {
    return Texto("SELECT NVL(LISTAGG(CHAVE || '>' || DESTINATARIO, ',') WITHIN GROUP (ORDER BY CHAVE), '-') FROM TAVRO.NOTIFICACAO");
  }
  // The titles whose slips the road stored (the demo keeps a few stored slips of its own).
  std::string Boletos() {
    return Texto("SELECT NVL(LISTAGG(SEQUENCIAL_TITULO_RECEBER, ',') WITHIN GROUP (ORDER BY 1), '-') "
                 "FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE ID_TITULO_RECEBER_BOLETO NOT IN (" + demoBoletos + ")");
  }

  tavrotest::FakeEdocServer servidor;
  std::string demoBoletos;
  QStringList log;
};

// NF-e 1007: Daycoval's account 112 under homologation. The slip is issued, stored, mailed to both
// of client 1's finance addresses and merged, and its fingerprint is stored with a history row.
// Once the bank approves the account, a changed account type is refused with the report.
TEST_F(EmissaoPercurso, DocumentsIssuesMailsAndPrintsThenRefusesAChangedAccount) {
  const int id = Nfe(1007);
  ASSERT_GT(id, 0);
  Documentos(id);
  EXPECT_EQ(Caixas(), std::vector<QString>{emissaotest::kEmHomologacao}) << log.join("\n").toStdString();
  EXPECT_EQ(Texto("SELECT COUNT(*) || '|' || MAX(ORIGEM) || '|' || MAX(VALOR_BOLETO) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO B, "
                  "TAVRO_FIN.TITULO_RECEBER T WHERE T.SEQUENCIAL_TITULO_RECEBER = B.SEQUENCIAL_TITULO_RECEBER "
                  "AND T.NUMERO_TITULO = 'DM5016/1'"),
            "1|A|310");
  EXPECT_EQ(Boletos(), "16");
  const std::string chave = Texto("SELECT NVL(CHAVE_BOLETO, '-') FROM TAVRO_FIN.HOMOLOGACAO_BOLETO "
                                  "WHERE ID_ESPECIE_COBRANCA = 1 AND SEQUENCIAL_CONTA_CORRENTE = 112");
  ASSERT_NE(chave, "-");
  EXPECT_EQ(SeparaTexto(CifraTexto("D", QString::fromStdString(chave), ""), "|").size(), 58);
  EXPECT_EQ(Texto("SELECT COUNT(*) || '|' || MAX(TIPO) || '|' || MAX(SEQUENCIAL_TITULO_RECEBER) || '|' || "
                  "MAX(SEQUENCIAL_CONTA_CORRENTE) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"),
            "1|B|16|112");
  const std::string ambos = "financeiro@cliente1.com.br;contas@cliente1.com.br";
  EXPECT_EQ(Notificacoes(), "16>" + ambos);
  EXPECT_EQ(Texto("SELECT MAX(ASSUNTO) FROM TAVRO.NOTIFICACAO"),
            "Boleto da NF 1007 - " + Texto("SELECT RAZAO_SOCIAL FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
  // The attachment is the stored slip, byte for byte.
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO_ANEXO"), "1");
  const std::string anexo = Texto("SELECT A.ANEXO FROM TAVRO.NOTIFICACAO_ANEXO A, TAVRO.NOTIFICACAO N "
                                  "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND N.CHAVE = '16'");
  EXPECT_EQ(anexo, Texto("SELECT BOLETO_IMPRESSO FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 16"));
  EXPECT_EQ(anexo.substr(0, 4), "%PDF");
  EXPECT_TRUE(shell.join(",").contains("Merge.pdf"));
  // Agency 2112-2 and the beneficiary code of zeros.
  EXPECT_TRUE(emissaotest::TextoPdf(ultimoArquivo).contains("2112-2/0000000-"));

  // The bank approves the account (outside this system); later its type is changed.
  Exec("UPDATE TAVRO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE ID_ESPECIE_COBRANCA = 1 AND SEQUENCIAL_CONTA_CORRENTE = 112");
  Exec("UPDATE TAVRO_FIN.CONTA_CORRENTE SET TIPO_CONTA = 'CP' WHERE SEQUENCIAL_CONTA_CORRENTE = 112");
  Exec("DELETE FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 16");
  Exec("DELETE FROM TAVRO.NOTIFICACAO_ANEXO");
  Exec("DELETE FROM TAVRO.NOTIFICACAO");
  boxes.shown.clear();
  shell.clear();
  modalsComPreview.previas.clear();
  Documentos(id);
  // Refused, and then nothing is left to print.
  EXPECT_EQ(Caixas(), (std::vector<QString>{emissaotest::kRecusa, QString::fromUtf8("Nenhum Boleto a Ser Impresso!")}))
      << log.join("\n").toStdString();
  ASSERT_EQ(modalsComPreview.previas.size(), 1u);
  EXPECT_TRUE(emissaotest::TextosPagina(modalsComPreview.previas.front(), 0).contains("Tipo Conta"));
  EXPECT_EQ(Boletos(), "-");
  EXPECT_EQ(Notificacoes(), "-");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "1");
}

// Invoice 1008's titles go through the demo's homologation rows of Itaú's account: the two
// under homologation store their fingerprints and warn, the one whose fine was changed after
// homologation is refused with the report, the one of version 2 is issued unchecked.
TEST_F(EmissaoPercurso, DocumentsThroughTheDemosHomologationRowsRefusesOnlyTheChangedFine) {
  const int id = Nfe(1008);
  ASSERT_GT(id, 0);
  auto titulo = [&](int parcela) {
    return Texto("SELECT SEQUENCIAL_TITULO_RECEBER FROM TAVRO_FIN.TITULO_RECEBER WHERE NUMERO_TITULO = 'DM1008/" +
                 std::to_string(parcela) + "'");
  };
  Documentos(id);
  const std::vector<QString> caixas = Caixas();
  EXPECT_EQ(std::count(caixas.begin(), caixas.end(), emissaotest::kEmHomologacao), 2) << log.join("\n").toStdString();
  EXPECT_EQ(std::count(caixas.begin(), caixas.end(), emissaotest::kRecusa), 1);
  ASSERT_EQ(modalsComPreview.previas.size(), 1u);
  // The report's one line: the fine, stored 2, now 3.
  QStringList detalhe;
  for (const rpt::Page& p : modalsComPreview.previas.front().pages)
    for (const rpt::Item* it : p.ItemsOf("Detalhe")) detalhe << it->text;
  EXPECT_EQ(detalhe.join(" "), "Multa 2 3");
  const QString pasta = qEnvironmentVariable("TAVRO_PNG_DIR");
  if (!pasta.isEmpty())
    EXPECT_TRUE(rpt::RenderPageImage(modalsComPreview.previas.front(), 0, 96).save(pasta + "/divergencia_homologacao_1008.png"));
  EXPECT_EQ(Boletos(), titulo(1) + "," + titulo(2) + "," + titulo(4));
  EXPECT_EQ(Texto("SELECT LISTAGG(CHAVE, ',') WITHIN GROUP (ORDER BY TO_NUMBER(CHAVE)) FROM TAVRO.NOTIFICACAO"),
            titulo(1) + "," + titulo(2) + "," + titulo(4));
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "2");
  EXPECT_TRUE(shell.join(",").contains("Merge.pdf"));
}

// The component's account from the same road: its first title printed through the component,
// nothing stored or mailed, the run over.
TEST_F(EmissaoPercurso, DocumentsOnTheComponentAccountsInvoicePrintsThroughTheComponent) {
  const int id = Nfe(1005);
  ASSERT_GT(id, 0);
  qputenv("TAVRO_COBREBEMX_SENHA_SMTP", "segredo-smtp-1005");
  Documentos(id);
  qunsetenv("TAVRO_COBREBEMX_SENHA_SMTP");
  // The SMTP password reaches the component alone.
  EXPECT_FALSE(log.join("\n").contains("segredo-smtp-1005"));
  for (const rpt::Document& d : impressos)
    for (size_t p = 0; p < d.pages.size(); ++p)
      EXPECT_FALSE(emissaotest::TextosPagina(d, int(p)).join(" ").contains("segredo-smtp-1005"));
  for (const auto& l : Statements()) EXPECT_EQ(QString::fromStdString(l).indexOf("segredo-smtp-1005"), -1);
  EXPECT_TRUE(boxes.shown.empty()) << log.join("\n").toStdString();
  ASSERT_EQ(impressos.size(), 1u);
  ASSERT_EQ(impressos.front().pages.size(), 1u);
  const QStringList textos = emissaotest::TextosPagina(impressos.front(), 0);
  EXPECT_TRUE(textos.contains("DM5013-1"));
  // The component's captions say what they show.
  EXPECT_TRUE(textos.contains(QString::fromUtf8("Código do Beneficiário"))) << textos.join(" # ").toStdString();
  EXPECT_TRUE(textos.contains(QString::fromUtf8("Agência / Conta")));
  EXPECT_FALSE(textos.contains(QString::fromUtf8("Agência / Código do Beneficiário")));
  EXPECT_FALSE(textos.contains(QString::fromUtf8("Beneficiário")));
  const QString pasta = qEnvironmentVariable("TAVRO_PNG_DIR");
  if (!pasta.isEmpty()) EXPECT_TRUE(rpt::RenderPageImage(impressos.front(), 0, 96).save(pasta + "/cobrebemx_1005.png"));
  EXPECT_EQ(Boletos(), "-");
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
  // The load's NF-e documents invoice 1007 here: its title is on Daycoval's account, under homologation.
  Exec("UPDATE TAVRO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = " + std::to_string(carga.id) + " WHERE SEQUENCIAL_NOTA_SAIDA = 7");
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
  EXPECT_EQ(Boletos(), "16");
  const std::string ambos = "financeiro@cliente1.com.br;contas@cliente1.com.br";
  EXPECT_EQ(Notificacoes(), "16>" + ambos);
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO_ANEXO A, TAVRO.NOTIFICACAO N, TAVRO_FIN.TITULO_RECEBER_BOLETO B "
                  "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND B.SEQUENCIAL_TITULO_RECEBER = TO_NUMBER(N.CHAVE) "
                  "AND A.NOME_ARQUIVO = B.NOME_ARQUIVO AND LENGTH(A.ANEXO) = LENGTH(B.BOLETO_IMPRESSO)"),
            "1");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO WHERE ASSUNTO LIKE 'Boleto da NF 1007 - %' AND MENSAGEM NOT LIKE '%<%'"),
            "1");
  EXPECT_EQ(shell.join(","), "xdg-open Merge.pdf");
  // The account is under homologation: the slip stored its fingerprint and warned.
  EXPECT_EQ(Caixas(), std::vector<QString>{emissaotest::kEmHomologacao});
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.HISTORICO_HOMOLOGACAO"), "1");
}

// "Envia" on load 1 with NF-e 7001 ticked: the server authorises it, and its titles, which have
// neither account nor bank, get the approval check's Portuguese warning, not a conversion error.
TEST_F(EmissaoPercurso, SendingALoadWhoseTitlesHaveNoAccountWarnsInPortuguese) {
  servidor.Livro(true);
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GetConfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
  const int id = int(Scalar("SELECT ID_NOTA_FISCAL FROM TAVRO_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = 1 AND NUMERO_DOCUMENTO = 7001 "
                            "AND SEQUENCIAL_ROMANEIO = 1").asInt());
  ASSERT_GT(id, 0);
  Exec("DELETE FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 14");
  Exec("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 1)");
  QList<TColor> cores;
  modalsComPreview.passos["F_eDoc"] = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger() == id);
      f.Q_Romaneio->Post();
    }
    ui::testing::click(*f.btnEnvia);
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) {
      log << f.RichProgresso->Lines()->Strings(i);
      cores << f.RichProgresso->LineColor(i);
    }
  };
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  const std::string texto = log.join("\n").toStdString();
  EXPECT_EQ(Texto("SELECT SITUACAO FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " + std::to_string(id)), "A") << texto;
  const std::vector<QString> caixas = Caixas();
  ASSERT_EQ(caixas.size(), 1u) << texto;
  EXPECT_TRUE(caixas.front().startsWith(
      QString::fromUtf8("ATENÇÃO: Não está homologada a impressão de boleto para a conta , espécie de cobrança 00000 ")))
      << caixas.front().toStdString();
  EXPECT_FALSE(log.join("\n").contains("floating point")) << texto;
  EXPECT_FALSE(log.contains(QString::fromUtf8("Iniciando geração e envio dos Boletos..."))) << texto;
  EXPECT_EQ(Boletos(), "-");
}

// The demo's authorised NF-e of invoice 1006: the title beyond the bar code is refused before its
// nosso número is drawn.
TEST_F(EmissaoPercurso, DocumentsOnTheNFeOfATooLargeTitle) {
  const int grande = Nfe(1006);
  ASSERT_GT(grande, 0);
  const std::string contador = "SELECT NUMERO_BOLETO FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = 341";
  const std::string antes = Texto(contador);
  QString erro;
  modalsComPreview.passos["F_Erro"] = [&](TForm& f) { erro = static_cast<TF_Erro&>(f).Memo1->Text(); };
  Documentos(grande);
  EXPECT_TRUE(erro.contains(QString::fromUtf8("O valor do título DM5015/1 (R$ 100.000.000,00) ultrapassa o limite do código "
                                               "de barras do boleto (R$ 99.999.999,99).")))
      << erro.toStdString() << log.join("\n").toStdString();
  EXPECT_TRUE(Caixas().empty());
  EXPECT_EQ(Texto(contador), antes);
  EXPECT_EQ(Texto("SELECT NVL(NUMERO_TITULO_BANCO, '-') FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 15"), "-");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 15"), "0");
}

}  // namespace
