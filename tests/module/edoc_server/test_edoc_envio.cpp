// "Envia" and "Resolve" of the document-server manager against the scripted server: the lot,
// the letters of its answer lines applied to the rows, the refusals and the resolution.

#include <QImage>
#include <QUrlQuery>
#include <QWidget>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "envio_fixture.h"

namespace {

using tavrotest::RespostaFalsa;

// Follows an NF-e lot from the server's answer line to the letter stored in situacao. The first
// two tests call the line readers directly; the others script the server, open the manager through
// Ordem, click btnEnvia or btnResolve and then check rows, log colours and the requests received.
// D is a document still being typed and may be sent, P is one in processing that needs Resolve,
// and A and G are authorised and denied. Answers and expected boxes must be set up before the
// click. Requests add up over a whole test, so later counts include earlier clicks.
TEST(EnvioLeitura, WordMotiveAndEpecGiveTheLetter) {
  // The word alone does not decide. The motive can overrule it: AUTORIZADA with "Lote em
  // processamento" gives P, and REJEITADA gives P for a duplicate or for undue use but D for an
  // invalid CNPJ. The flags shift it as well: RECEBIDA becomes P under EPEC, and "Data posterior a
  // data/hora" is D for an NF-e but P for an MDF-e.
  const struct {
    const char* palavra;
    const char* motivo;
    bool epec, mdfe;
    const char* letra;
  } casos[] = {
      {"AUTORIZADA", "Autorizado o uso", false, false, "A"},
      {"autorizada", "", false, false, "A"},
      {"ENCERRADA", "", false, false, "E"},
      {"CANCELADA", "", false, false, "C"},
      {"DENEGADA", "Uso denegado", false, false, "G"},
      {"REJEITADA", "Rejeicao: CNPJ invalido", false, false, "D"},
      {"INUTILIZADA", "", false, false, "D"},
      {"REJEITADA", "Rejeicao: Duplicidade de NF-e", false, false, "P"},
      {"REJEITADA", "nfe ja autorizado", false, false, "P"},
      {"REJEITADA", "qualquer", true, false, "P"},
      {"RECEBIDA", "", true, false, "P"},
      {"RECEBIDA", "", false, false, "RECEBIDA"},
      {"INUTILIZADA", "", true, false, "INUTILIZADA"},
      {"ENVIADA", "", false, false, "ENVIADA"},
      {"AUTORIZADA", "Lote em processamento", false, false, "P"},
      {"REJEITADA", "Rejeicao: Uso indevido", false, false, "P"},
      {"REJEITADA", "Data posterior a data/hora", false, false, "D"},
      {"REJEITADA", "Data posterior a data/hora", false, true, "P"},
      {"REJEITADA", "656 Consumo indevido", false, false, "P"},
  };
  // A word with no letter of its own comes back whole, as ENVIADA does, and INUTILIZADA too once
  // the EPEC flag is set. Callers must therefore not take the result for a single character.
  for (const auto& c : casos)
    EXPECT_EQ(edoc::envio::letraDaSituacao(c.palavra, c.motivo, c.epec, c.mdfe), c.letra) << c.palavra << " / " << c.motivo;
}

TEST(EnvioLeitura, LineFieldsEpecMarkersAndTruncation) {
  const QString chave = QString::fromStdString(Chave(1));
  TRetornoManager r;
  // The first twelve fields are split at the separator and whatever follows is the XML, kept
  // whole: the bar inside "<x>|y</x>" must survive. Model 55 and check digit 7 are not fields of
  // this line; they are taken from the access key.
  edoc::envio::lerLinhaNFe("135|" + chave + "|100|Autorizado|AUTORIZADA|S|a@b|c|10/01/2026 10:00:00|8102|1|pc|<x>|y</x>",
                           "|", 42, false, r);
  EXPECT_EQ(r.protocolo, "135");
  EXPECT_EQ(r.chaveAcesso, chave);
  EXPECT_EQ(r.modeloDocumento, "55");
  EXPECT_EQ(r.formaEmissao, "1");
  EXPECT_EQ(r.digitoChaveAcesso, "7");
  EXPECT_EQ(r.numero_documento, "8102");
  EXPECT_EQ(r.protocoloCancelamento, "pc");
  EXPECT_EQ(r.xmlDestinatario, "<x>|y</x>");
  EXPECT_EQ(r.situacao, "A");
  EXPECT_EQ(r.id_documento, 42);
  EXPECT_FALSE(r.EPEC);
  // Two signs mark an EPEC: the emission form 4 inside the key, or the word EPEC in the motive
  // with a space on both sides. The third case has neither and must read false although r still
  // holds true from the second, so the reader has to set the flag anew for every line.
  const struct {
    QString linha;
    bool epec;
  } epec[] = {{"1|" + QString::fromStdString(Chave(1, '4')) + "|1|x|RECEBIDA|||||1|1|", true},
              {"1|" + chave + "|1| EPEC |RECEBIDA|||||1|1|", true},
              {"1|" + chave + "|1|EPEC|RECEBIDA|||||1|1|", false}};
  for (const auto& c : epec) {
    edoc::envio::lerLinhaNFe(c.linha, "|", 1, false, r);
    EXPECT_EQ(r.EPEC, c.epec) << c.linha.toStdString();
    EXPECT_EQ(r.situacao, c.epec ? "P" : "RECEBIDA");
  }
  // An empty line and one with too few fields both raise an exception, and the record handed in
  // keeps its old letter: the line is checked before situacao is written.
  for (const QString& ruim : {QString(), QStringLiteral("1|2|3")}) {
    TRetornoManager antes;
    antes.situacao = "A";
    try {
      edoc::envio::lerLinhaNFe(ruim, "|", 1, false, antes);
      ADD_FAILURE() << "sem erro";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r"));
    }
    EXPECT_EQ(antes.situacao, "A");
  }
  // The key is the second field; a line without a separator has none and gives an empty string
  // instead of an error.
  EXPECT_EQ(edoc::envio::chaveDaLinha("a|K|b"), "K");
  EXPECT_EQ(edoc::envio::chaveDaLinha("semchave"), "");
}

// A lot of four: authorised with and without the XML, rejected, denied, and a stranger's line.
TEST_F(EnvioTest, LotOfFourAppliesEachLetterAndIgnoresAForeignKey) {
  // The second NF-e is authorised by a line without XML, so the manager has to fetch the document
  // by its key, and this is the answer it gets.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/xml?ChaveNota=" + Chave(1), {"<nfeProc><b/></nfeProc>"});
  Lote(Linha(0, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc><a/></nfeProc>]]>") + "\r\n" +
       Linha(1, "AUTORIZADA", "Autorizado o uso da NF-e") + "\r\n" + Linha(2, "REJEITADA", "Rejeicao: IE invalida") + "\r\n" +
       Linha(3, "DENEGADA", "Uso Denegado") + "\r\n" + "1|" + Chave(9) + "|100|x|AUTORIZADA|N|||10/01/2026 10:00:00|1|1|\r\n");
  // Keeps the text the builder gives for each NF-e before the lot goes out, to compare it with
  // what the server receives.
  std::vector<QStringList> tx2(4);
  Ordem([&](TF_eDoc& f) {
    for (int n = 0; n < 4; ++n) {
      TNFe nfe;
      nfe.id_nota = ids[n];
      f.gerarNFe(nfe);
      for (int i = 0; i < nfe.NFe->Count(); ++i) tx2[n] << nfe.NFe->Strings(i);
    }
    // The first NF-e's pallet vouchers are previewed; a failing preview does not stop the lot.
    double pallet = 0;
    // Replaces the form's preview hook by one that notes the id and then fails. pallet starts at
    // 0, so a hook that was never called shows up in the comparison with ids[0].
    f.visualizarValePallet = [&pallet](double id) {
      pallet = id;
      throw Exception("relatorio indisponivel");
    };
    f.btnEnvia->Click();
    EXPECT_EQ(pallet, ids[0]);
    const QStringList log = Log(f);
    EXPECT_FALSE(log.join("\n").contains("relatorio indisponivel"));
    EXPECT_TRUE(log.contains("Montando lote de envio NFe...")) << log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("NFe 8101 adicionado ao lote.")) << log.join("\n").toStdString();
    EXPECT_TRUE(log.contains("Enviando Lote...aguardando retorno da SEFAZ"));
    // indexOf wants the whole log line and gives -1 when it is missing, so the assertion has to
    // come before the colour is asked for. An authorised line carries just the motive in green; a
    // rejected one also shows the code of the answer line, here 100, and is red.
    const int autorizada = int(log.indexOf("NFe: 8101 : Autorizado o uso da NF-e"));
    ASSERT_GE(autorizada, 0) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(autorizada), clGreen);
    const int rejeitada = int(log.indexOf("NFe: 8103 : Código 100  Rejeicao: IE invalida"));
    ASSERT_GE(rejeitada, 0);
    EXPECT_EQ(f.RichProgresso->LineColor(rejeitada), clRed);
    EXPECT_TRUE(f.btnEnvia->Enabled());
    Png(f, "edoc_envio_lote");
  });
  EXPECT_EQ(Situacao(0), "A");
  EXPECT_EQ(Situacao(1), "A");
  EXPECT_EQ(Situacao(2), "D");
  EXPECT_EQ(Situacao(3), "G");
  // The stored file is the bare XML: the CDATA wrapper of the answer line must be gone.
  EXPECT_EQ(Scalar("select numero_protocolo || ' ' || to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi') || ' ' || arquivo_nfe "
                   "from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[0])).asText(),
            "1350 10/01/2026 10:00 <nfeProc><a/></nfeProc>");
  EXPECT_EQ(Scalar("select arquivo_nfe from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[1])).asText(),
            "<nfeProc><b/></nfeProc>");
  // A rejected NF-e is back in emission form 1, the normal mode, ready to be corrected and sent
  // again.
  EXPECT_EQ(Scalar("select forma_emissao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[2])).asInt(), 1);
  // Only the rejected one is discarded, by its key.
  const auto descartes = Pedidos("POST", "/ManagerAPIWeb/nfe/descarta");
  ASSERT_EQ(descartes.size(), 1u);
  EXPECT_EQ(descartes[0].campos.at(0).second, Chave(2));
  // The posted lot, decoded, is the builder's text behind its number and format.
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfe/envia");
  ASSERT_EQ(envios.size(), 1u);
  ASSERT_EQ(envios[0].campos.at(0).first, "arquivo");
  // Empty parts are dropped, so blank lines in the posted text do not shift the positions checked
  // below.
  const QStringList lote = QString::fromStdString(envios[0].campos[0].second).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_GE(lote.size(), 2);
  EXPECT_TRUE(lote[0].startsWith("NumLote="));
  EXPECT_EQ(lote[1], "Formato=tx2");
  QStringList esperado;
  for (const QStringList& t : tx2) esperado << t;
  // Skips the two header lines; the rest must be the four texts one after the other, in the order
  // of ids.
  EXPECT_EQ(lote.mid(2), esperado);
  // The consultation asks for that very lot.
  const auto consultas = Pedidos("GET", "/ManagerAPIWeb/nfe/consulta");
  ASSERT_EQ(consultas.size(), 1u);
  // "NumLote=" has eight characters, so mid(8) leaves the lot number, which has to reappear in the
  // filter of the consultation.
  EXPECT_NE(consultas[0].consulta.find("Filtro=lote=" + lote[0].mid(8).toStdString()), std::string::npos);
}

// After an authorised lot the manager's own hook previews the first NF-e's pallet voucher (four
// copies of the order's pallets); when that NF-e's order went without pallets nothing shows.
TEST_F(EnvioTest, AfterTheLotTheFirstNFesPalletVoucherPreviews) {
  // The pass with pallets has to come first, because the other one deletes the whole
  // controle_pallet table.
  for (const bool comPallet : {true, false}) {
    SCOPED_TRACE(comPallet ? "with pallets" : "without pallets");
    // The first pass leaves the four NF-e in A, and the lot can be sent again just from D.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_ordem_compra_gado = " + std::to_string(kOrdem));
    if (comPallet) {
      // The demo's exit invoice whose order went with twelve pallets becomes the lot's first NF-e's.
      Exec("update tavro_mat.nota_saida set id_nota_fiscal = " + std::to_string(ids[0]) +
           " where sequencial_pedido = (select sequencial_pedido from tavro_ven.controle_pallet where id_controle_pallet = 1)");
      // Makes sure the link reached one invoice, so a preview missing later points at the manager
      // and not at the demo data.
      ASSERT_EQ(Scalar("select count(*) from tavro_mat.nota_saida where id_nota_fiscal = " + std::to_string(ids[0])).asInt(), 1);
    } else {
      Exec("delete from tavro_ven.controle_pallet");
    }
    std::string linhas;
    for (int n = 0; n < 4; ++n)
      linhas += (n ? "\r\n" : "") + Linha(n, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc><a/></nfeProc>]]>");
    Lote(linhas);
    QStringList vias;
    QString quantidade;
    // Stays at -1 when the preview never opens, while an opened preview without a document gives
    // 0.
    int paginas = -1;
    Ordem([&](TF_eDoc& f) {
      // The preview is scripted just for the pass that expects one; the second pass is checked by
      // the count of windows shown.
      if (comPallet)
        ModalScript::push("F_Preview", [&](TForm& form) {
          auto& p = static_cast<TF_Preview&>(form);
          // The pages are laid out first, since the vouchers are read from the finished document.
          p.ppViewer1->RenderPages();
          const rpt::Document* doc = p.ppViewer1->Document();
          paginas = doc ? int(doc->pages.size()) : 0;
          if (paginas > 0) {
            for (const rpt::Item* i : doc->pages[0].ItemsOf("DBVia")) vias << i->text;
            if (const rpt::Item* q = doc->pages[0].Find("DBQtde")) quantidade = q->text;
          }
          return mrOk;
        });
      // The list of shown windows also holds those of the earlier pass, so the difference around
      // the click is compared and not the total.
      const int antes = int(ModalScript::shown().count("F_Preview"));
      f.btnEnvia->Click();
      EXPECT_EQ(int(ModalScript::shown().count("F_Preview")) - antes, comPallet ? 1 : 0);
    });
    for (int n = 0; n < 4; ++n) EXPECT_EQ(Situacao(n), "A") << n;
    if (!comPallet) continue;
    // The four copies share one page, which is why the labels and the quantity are read from page
    // 0 alone.
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(vias, (QStringList{"1º Via: Cliente", "2º Via: Cliente", "1º Via: Transportadora", "2º Via: Transportadora"}));
    EXPECT_EQ(quantidade, "12");
  }
}

// An NF-e marked EPEC and answered RECEBIDA reads as P, whereupon it is discarded at the server
// and posted again with ignorarmodo=true as the last line. The scripted answer does not change, so
// the second post also brings P; two posts and one discard show that the manager stops there and
// does not go round in a loop.
TEST_F(EnvioTest, EpecComingBackPIsDiscardedAndSentOnceMoreAlone) {
  // Takes the other three out of the order, so the lot holds this one document.
  Exec("update tavro_nfe.nota_fiscal set id_ordem_compra_gado = null where id_nota_fiscal in (" + std::to_string(ids[1]) + "," +
       std::to_string(ids[2]) + "," + std::to_string(ids[3]) + ")");
  // The row needs the same key as the answer line, form 4 included, because an answer is applied
  // to the NF-e by its key.
  Exec("update tavro_nfe.nota_fiscal set chave_acesso = '" + Chave(0, '4') + "' where id_nota_fiscal = " + std::to_string(ids[0]));
  Lote(Linha(0, "RECEBIDA", "Lote recebido", {}, '4'));
  Ordem([&](TF_eDoc& f) { f.btnEnvia->Click(); });
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfe/envia");
  ASSERT_EQ(envios.size(), 2u);  // the re-send is applied without a further one
  EXPECT_EQ(QString::fromStdString(envios[1].campos[0].second).split("\r\n", Qt::SkipEmptyParts).last(), "ignorarmodo=true");
  EXPECT_EQ(QString::fromStdString(envios[0].campos[0].second).contains("ignorarmodo"), false);
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/descarta").size(), 1u);
  EXPECT_EQ(Situacao(0), "P");
}

TEST_F(EnvioTest, RefusalsSendNothing) {
  // A message means the refusal comes in a box, nullptr that it is found in the log alone. One row
  // in P among typed ones is enough to stop the whole lot, and so is one entry document,
  // tipo_documento 0, among exit ones.
  const struct {
    const char* nome;
    std::function<void()> prepara;
    const char* mensagem;
  } casos[] = {
      {"numeracao automatica",
       [&] { Numeracao("1"); },
       nullptr},
      {"D com P", [&] { Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = " + std::to_string(ids[1])); },
       "Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso tenha NFe em Processamento."},
      {"entrada e devolucao",
       [&] { Exec("update tavro_nfe.nota_fiscal set tipo_documento = 0 where id_nota_fiscal = " + std::to_string(ids[1])); },
       "Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    Ordem([&](TF_eDoc& f) {
      if (c.mensagem) ui.expectBox(c.mensagem, mrOk);
      f.btnEnvia->Click();
      if (!c.mensagem) EXPECT_TRUE(Log(f).join("\n").contains("automática ativa no ManagerEdoc.")) << Log(f).join("\n").toStdString();
    });
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/envia").empty());
    // The numbering mode and the rows outlive the form, so both go back to a sendable state before
    // the next case.
    Numeracao("0");
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', tipo_documento = 1 where id_ordem_compra_gado = " + std::to_string(kOrdem));
  }
  // Fifty-one in the selection: refused before anything else is checked.
  for (int i = 0; i < 47; ++i)
    Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, numero_documento, situacao, "
         "id_ordem_compra_gado) values (" + std::to_string(70000 + i) + ", 1, 1, " + std::to_string(9000 + i) + ", 'D', " +
         std::to_string(kOrdem) + ")");
  Ordem([&](TF_eDoc& f) {
    ui.expectBox("Atenção! Envio não permitido, selecione no máximo 50 NFe´s", mrOk);
    f.btnEnvia->Click();
  });
  // Resolving has no limit; fifty can be sent.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_ordem_compra_gado = " + std::to_string(kOrdem));
  Ordem([&](TF_eDoc& f) {
    // The selection has to be loaded before verificaSelecaoEnvio judges it, with R for resolving
    // and E for sending.
    f.selecionarNFe();
    EXPECT_TRUE(f.verificaSelecaoEnvio("R"));
    // Removing the last of the added rows leaves exactly 50, the largest lot allowed; the rows
    // also go back to D, as P would be refused for sending whatever their number.
    Exec("delete from tavro_nfe.nota_fiscal where id_nota_fiscal = 70046");
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_ordem_compra_gado = " + std::to_string(kOrdem));
    // Selects again after the changes, so that the check works on the 50 typed rows and not on the
    // earlier 51.
    EXPECT_EQ(f.selecionarNFe()->RecordCount(), 50);
    EXPECT_TRUE(f.verificaSelecaoEnvio("E"));
  });
  Exec("delete from tavro_nfe.nota_fiscal where id_nota_fiscal >= 70000 and id_nota_fiscal < 70047");
  // Contingency without a motive (also on an empty selection: both messages), and a process
  // without control.
  Ordem([&](TF_eDoc& f) {
    // Unticks the rows one by one. With nothing selected and a contingency mode chosen, the first
    // refusal must not hide the second, so two boxes are expected from a single click.
    for (f.Q_OrdemCompra->First(); !f.Q_OrdemCompra->Eof(); f.Q_OrdemCompra->Next()) {
      f.Q_OrdemCompra->Edit();
      f.Q_OrdemCompra->FieldByName("SEL")->SetAsInteger(0);
      f.Q_OrdemCompra->Post();
    }
    f.comboModo->SetItemIndex(1);
    ui.expectBox("Atenção! Selecione uma nota para prosseguir! ", mrOk);
    ui.expectBox("Atenção! Informe o motivo da Contingência para prosseguir! ", mrOk);
    f.btnEnvia->Click();
  });
  // With the rows still ticked just the motive is missing, so one box comes. The mode then returns
  // to item 0, the normal one, which leaves FSemControle as the sole reason for the last refusal.
  Ordem([&](TF_eDoc& f) {
    f.comboModo->SetItemIndex(1);
    ui.expectBox("Atenção! Informe o motivo da Contingência para prosseguir! ", mrOk);
    f.btnEnvia->Click();
    f.comboModo->SetItemIndex(0);
    f.FSemControle = true;
    ui.expectBox("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle.", mrOk);
    f.btnEnvia->Click();
  });
  // Requests are kept for the whole test, so this covers the refusals since the start, those of
  // the two forms above included.
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/envia").empty());
}

// The rows are in P even when the server cannot be reached, so the letter does not depend on an
// answer arriving. This matters because a P row is refused by "Envia": a lot whose fate is unknown
// has to go through Resolve and cannot be posted twice.
TEST_F(EnvioTest, ServerFailuresLeaveTheLotInPAndWriteNothingHalfWay) {
  // An empty answer must give the same error as a line cut short, not pass for a lot without
  // results. Where texto is nullptr the wording is left open and the last log line is the one that
  // must be red.
  const struct {
    const char* nome;
    RespostaFalsa envia, consulta;
    const char* texto;
  } casos[] = {
      {"excecao", {"EXCEPTION|EspdManException|Lote recusado"}, {""}, "Lote recusado"},
      {"linha truncada", {"OK"}, {"1|" + Chave(0) + "|100\r\n"}, "Atenção! O Manager eDoc encontrou problemas"},
      {"servidor fora", {"", 200, "", {}, true}, {""}, nullptr},
      {"resposta vazia", {"OK"}, {""}, "Atenção! O Manager eDoc encontrou problemas"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    servidor.Responder("POST", "/ManagerAPIWeb/nfe/envia", c.envia);
    Lote(c.consulta.corpo);
    Ordem([&](TF_eDoc& f) {
      f.btnEnvia->Click();
      const QStringList log = Log(f);
      // Starts at the last line for the case without a text. Otherwise the loop looks for the
      // first line containing it and ends at log.size() when there is none, which the assertion
      // reports along with the log.
      int linha = int(log.size()) - 1;
      if (c.texto)
        for (linha = 0; linha < log.size() && !log[linha].contains(c.texto); ++linha) {
        }
      ASSERT_LT(linha, log.size()) << log.join("\n").toStdString();
      EXPECT_EQ(f.RichProgresso->LineColor(linha), clRed);
    });
    for (int n = 0; n < 4; ++n) EXPECT_EQ(Situacao(n), "P");
    // Back to D, since the next case could not send rows left in P.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_ordem_compra_gado = " + std::to_string(kOrdem));
  }
}

// Resolve first consults the server by key. The first NF-e is found authorised, so its A is
// written without a resolve request. The other three are still ENVIADA, so a resolve is posted for
// each; it fails, and they are discarded and returned to D. That makes three resolves and three
// discards for four documents.
TEST_F(EnvioTest, ResolveWritesAWithoutPostingOrDiscardsOnAFailedResolve) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_ordem_compra_gado = " + std::to_string(kOrdem));
  // The query string is part of the address being scripted, so every key can have its own answer.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,email,"
                     "dtCancelamento,dtAutorizacao,numero,serie,nprotcanc&Filtro=chave=" + Chave(0),
                     {Linha(0, "AUTORIZADA", "Autorizado", "<![CDATA[<nfeProc/>]]>")});
  for (int n = 1; n < 4; ++n)
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,email,"
                       "dtCancelamento,dtAutorizacao,numero,serie,nprotcanc&Filtro=chave=" + Chave(n),
                       {Linha(n, "ENVIADA", "Enviada")});
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/resolve", {"EXCEPTION|EspdManException|Falha geral"});
  Ordem([&](TF_eDoc& f) {
    f.btnResolve->Click();
    EXPECT_TRUE(Log(f).contains("Falha geral") || Log(f).join("\n").contains("Falha geral")) << Log(f).join("\n").toStdString();
    Png(f, "edoc_resolve");
  });
  EXPECT_EQ(Situacao(0), "A");
  for (int n = 1; n < 4; ++n) EXPECT_EQ(Situacao(n), "D");
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/resolve").size(), 3u);
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/descarta").size(), 3u);
  // A named handle keeps the document at the server; it still goes back to typing.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = " + std::to_string(ids[1]));
  // The remaining two are set to A, which leaves ids[1] as the one document in P.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (" + std::to_string(ids[2]) + "," +
       std::to_string(ids[3]) + ")");
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/resolve", {"EXCEPTION|EspdManNFeHandleNotFoundException|sem handle"});
  Ordem([&](TF_eDoc& f) {
    // Ticks the row of ids[1] and clears the others, so Resolve handles that document alone.
    for (f.Q_OrdemCompra->First(); !f.Q_OrdemCompra->Eof(); f.Q_OrdemCompra->Next()) {
      f.Q_OrdemCompra->Edit();
      f.Q_OrdemCompra->FieldByName("SEL")->SetAsInteger(
          f.Q_OrdemCompra->FieldByName("ID_NOTA_FISCAL")->AsInteger() == ids[1] ? 1 : 0);
      f.Q_OrdemCompra->Post();
    }
    f.btnResolve->Click();
  });
  EXPECT_EQ(Situacao(1), "D");
  // Still the three discards of the first click: this error adds none, although the row went back
  // to D as before.
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/descarta").size(), 3u);
}

}  // namespace

namespace {

// A lot sent in FS-DA: the mode and motive go onto each NF-e, an answer the server registered
// in contingency keeps it in processing with a green line, and a resolve outside the normal
// mode is refused; a resolve that succeeds reads the document again by its key.
TEST_F(EnvioTest, ContingencyLotKeepsTheRegisteredNFeInProcessingAndResolveNeedsTheNormalMode) {
  Exec("update tavro_nfe.nota_fiscal set id_ordem_compra_gado = null where id_nota_fiscal in (" + std::to_string(ids[2]) + "," +
       std::to_string(ids[3]) + ")");
  // The answer REGISTRADA leaves the first NF-e in P but counts as a success in the log, whereas
  // the rejection is handled as in the normal mode.
  Lote(Linha(0, "REGISTRADA", "999 Registrada em contingencia") + "\r\n" + Linha(1, "REJEITADA", "Rejeicao: IE invalida"));
  // No status was read on the form: the builder's environment comes from the server's record.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/status",
                     {"AMBIENTE=2|Homologação\r\nMODOATUAL=FSDA\r\nSCAN=0000|12345678Ativo\r\nNORMAL=0000|12345678Parado\r\n"
                      "[Estatística]"});
  Ordem([&](TF_eDoc& f) {
    EXPECT_EQ(f.lblAmbiente->Caption(), "");
    f.comboModo->SetItemIndex(1);
    // Add returns the position of the new motive, which is selected straight away; without a
    // motive the contingency lot would be refused.
    f.ComboBoxMotivoContingencia->SetItemIndex(f.ComboBoxMotivoContingencia->Items()->Add("Falha na SEFAZ"));
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    const int linha = int(log.indexOf("NFe: 8101 : NFe emitida em Contingência FS-DA"));
    ASSERT_GE(linha, 0) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(linha), clGreen);
    // Without a caption the builder takes production without asking the server's NF-e status,
    // and leaves the caption alone.
    EXPECT_EQ(f.lblAmbiente->Caption(), "");
    EXPECT_TRUE(Pedidos("GET", "/ManagerAPIWeb/nfe/status").empty());
    // The combo still stands on the contingency mode from the sending above, and that alone is
    // what blocks Resolve; no request may leave.
    ui.expectBox("Atenção! Somente é possível utilizar o Resolve no modo Normal!", mrOk);
    f.btnResolve->Click();
  });
  EXPECT_EQ(Situacao(0), "P");
  // The mode chosen on the form is stored as emission form 5, FS-DA, along with the motive's text.
  EXPECT_EQ(Scalar("select forma_emissao || ' ' || justificativa_contingencia from tavro_nfe.nota_fiscal where "
                   "id_nota_fiscal = " + std::to_string(ids[0])).asText(),
            "5 Falha na SEFAZ");
  // The rejected one is discarded and back in the normal mode.
  EXPECT_EQ(Situacao(1), "D");
  EXPECT_EQ(Scalar("select forma_emissao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[1])).asInt(), 1);
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/resolve").empty());
  // Kept in a variable because the same address is scripted here and counted further down.
  const std::string consulta = "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,"
                               "email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc&Filtro=chave=" + Chave(0);
  servidor.Responder("GET", consulta, {Linha(0, "ENVIADA", "Enviada")});
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/resolve", {"OK"});
  // Takes the rejected NF-e out of the way, so the first one is the sole document left to resolve.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = " + std::to_string(ids[1]));
  Ordem([&](TF_eDoc& f) {
    f.btnResolve->Click();
    EXPECT_TRUE(Log(f).contains("Processando retorno...")) << Log(f).join("\n").toStdString();
  });
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/resolve").size(), 1u);
  int consultas = 0;
  // Adds 1 for every request to exactly this address. Two are due: one before the resolve is
  // posted and one after it succeeds, to read the document's new state.
  for (const auto& p : servidor.Pedidos()) consultas += p.alvo() == consulta;
  EXPECT_EQ(consultas, 2);
  EXPECT_EQ(Situacao(0), "P");  // a word without a letter changes nothing
  // An expired certificate keeps the document at the server; it goes back to typing.
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/resolve", {"EXCEPTION|EspdManException|Certificado vencido em 01/01/2026"});
  Ordem([&](TF_eDoc& f) { f.btnResolve->Click(); });
  // The outcome for the row is the same D as after a general failure, but there the document is
  // also discarded at the server.
  EXPECT_EQ(Situacao(0), "D");
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/descarta").size(), 1u);  // the rejected one's only
}

}  // namespace
