// The CT-e page's operations after a send, as a user takes them from `gerenciarCTe`: "Averbar
// Seguro" against the scripted insurer, "Cancela" with the manager's dialog, "Resolve", the mode
// box, "Exporta XML" and "Reenvia Email"; the rows, requests and log lines at the end.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "module/edoc_server/cte_fixture.h"
#include "module/edoc_control/U_Inutilizacao_CTe.h"
#include "platform/ui/DBCtrls.h"

#include "module/edoc_server/U_eDocCancelamento.h"
#include "platform/ui/Buttons.h"
#include "module/edoc_control/U_AverbacaoSeguro.h"
#include "support/FakeAverbacao.h"

namespace {

using namespace ctetest;
using tavrotest::FakeAverbacao;
using tavrotest::RoteiroAverbacao;

class CTeOperacoesTest : public CTeTest {
protected:
  void SetUp() override {
    CTeTest::SetUp();
    Exec("update tavro_mat.integracao_api set url = '" + servidor.Base() + "' where nome = 'AVERBACAO SEGURO ATM'");
    // The demo's days are its own; the insurer's window counts from the server's date.
    Exec("update tavro_fis.cte set data_emissao = trunc(sysdate) - 5 where id_cte = 86403");
    Exec("update tavro_fis.cte set data_emissao = trunc(sysdate) - 60 where id_cte = 86404");
  }
  std::string Seguro(int id, const std::string& coluna) {
    const auto v = Scalar("select " + coluna + " from tavro_fis.cte_seguro where id_cte = " + std::to_string(id) +
                          " and responsavel_seguro = 4");
    return v.isNull() ? std::string("-") : v.asText();
  }
  std::string ChaveDe(int id) { return Coluna(id, "chave_acesso"); }
  // The registrations of the MDF-e insurance rows that carry the CT-e, as "row:number" in order.
  std::string AverbacoesMDFe(int id_cte) {
    return Scalar("select listagg(s.id_mdfe_seguro || ':' || a.numero_averbacao, ',') within group (order by "
                  "a.id_mdfe_seguro_averbacao) from tavro_fis.mdfe_seguro_averbacao a, tavro_fis.mdfe_seguro s, "
                  "tavro_fis.mdfe_documento d where a.id_mdfe_seguro = s.id_mdfe_seguro and s.id_mdfe = d.id_mdfe and "
                  "d.id_cte = " + std::to_string(id_cte))
        .asText();
  }
  int PrimeiroSeguroMDFe(int id_cte) {
    return int(Scalar("select min(s.id_mdfe_seguro) from tavro_fis.mdfe_seguro s, tavro_fis.mdfe_documento d "
                      "where s.id_mdfe = d.id_mdfe and d.id_cte = " + std::to_string(id_cte))
                   .asInt());
  }
  static QString Texto(const std::string& s) { return QString::fromStdString(s); }
  std::vector<std::string> ChavesAverbadas() const {
    std::vector<std::string> r;
    for (const auto& c : seguradora.Chamadas()) r.push_back(c.chave);
    return r;
  }
  // The dialog answered with this justification and OK.
  static void Justifica(const QString& texto) {
    ModalScript::push("F_eDocCancelamento", [texto](TForm& form) {
      auto& d = static_cast<TF_eDocCancelamento&>(form);
      d.MemoJustificativaCancelamento->SetText(texto);
      ui::testing::click(*d.B_Sair);
      return mrNone;
    });
  }
  static std::string Campo(const tavrotest::PedidoRecebido& p, const std::string& nome) {
    for (const auto& [n, v] : p.campos)
      if (n == nome) return v;
    return "<ausente>";
  }

  FakeAverbacao seguradora{servidor, "averba-demo"};
};

// The road of "Averbar Seguro": two authorised CT-e ticked, the insurer registers one and refuses
// the other; the pending cancelled CT-e is cancelled at the service in the same run; a second run
// with nothing ticked finds nothing pending and deletes nothing.
TEST_F(CTeOperacoesTest, InsuranceButtonRegistersTheTickedAndCancelsThePendingOnce) {
  Lista(15, {86401, 86402, 86404});
  const std::string chave1 = ChaveDe(86401), chave2 = ChaveDe(86402), chave3 = ChaveDe(86403);
  RoteiroAverbacao erro;
  erro.modo = RoteiroAverbacao::Modo::Erro;
  seguradora.RoteiroChave(chave2, erro);
  const std::string numero1 = FakeAverbacao::Protocolo(chave1), numero3 = FakeAverbacao::Protocolo(chave3);
  ASSERT_EQ(AverbacoesMDFe(86403), std::to_string(PrimeiroSeguroMDFe(86403)) + ":" + numero3);
  Abrir([&](TF_eDoc& f) {
    EXPECT_EQ(f.btnAverbarSeguroManual->Caption(), "Averbar Seguro");
    EXPECT_TRUE(f.btnAverbarSeguroManual->Visible());
    Marcar(f, 86401);
    Marcar(f, 86402);
    ui::testing::click(*f.btnAverbarSeguroManual);
    EXPECT_EQ(Log(f).value(0), "Iniciando processo de Averbação Seguro CTe...");
    EXPECT_EQ(Cor(f, Texto("Averbação Seguro. CTe 6401 Averbado com Sucesso! Protocolo Averbação: " + numero1)), clGreen);
    EXPECT_EQ(Cor(f, "Averbação Seguro. CTe 6402. Erro: 900 | Valor da mercadoria acima do limite da apólice"), clRed);
    EXPECT_EQ(Cor(f, Texto("Averbação Seguro. CTe 6403 Cancelamento Averbação com Sucesso! Protocolo Averbação: " + numero3)),
              clGreen);
    ui::testing::picture(f, "edoc_cte_averbacao");
    // The ticked CT-e are ticked again.
    EXPECT_EQ(Marcas(f.Q_Cte)[86401], 1);
    EXPECT_EQ(Marcas(f.Q_Cte)[86402], 1);
    ui::testing::click(*f.b_DesmarcarTodos);
    ui::testing::click(*f.btnAverbarSeguroManual);
    EXPECT_FALSE(Log(f).join("\n").contains("Averbação Seguro. CTe")) << Log(f).join("\n").toStdString();
  });
  // Registered: number, user, date and reply; the trip's rows numbered; one MDF-e registration.
  EXPECT_EQ(Seguro(86401, "situacao_averbacao"), "A");
  EXPECT_EQ(Seguro(86401, "numero_averbacao"), numero1);
  EXPECT_EQ(Seguro(86401, "origem_averbacao"), "A");
  EXPECT_NE(Seguro(86401, "usuario_averbacao"), "-");
  EXPECT_EQ(Seguro(86401, "to_char(data_averbacao, 'dd/mm/yyyy hh24:mi:ss')"), "17/12/2026 10:30:00");
  EXPECT_NE(Seguro(86401, "xml_retorno_averbacao").find("<AVERBADO>"), std::string::npos);
  EXPECT_EQ(Scalar("select count(*) || '/' || count(numero_averbacao) || '/' || max(numero_averbacao) from "
                   "tavro_fis.cte_viagem_pedido_seguro where id_cte_viagem_pedido = 864101")
                .asText(),
            "2/2/" + numero1);
  EXPECT_EQ(AverbacoesMDFe(86401), std::to_string(PrimeiroSeguroMDFe(86401)) + ":" + numero1);
  // Refused: pending, nothing else.
  EXPECT_EQ(Seguro(86402, "situacao_averbacao"), "P");
  EXPECT_EQ(Seguro(86402, "numero_averbacao"), "-");
  // The pending cancellation: cancelled, its MDF-e registration gone; the one beyond the days kept.
  EXPECT_EQ(Seguro(86403, "situacao_averbacao"), "C");
  EXPECT_NE(Seguro(86403, "xml_retorno_cancelamento"), "-");
  EXPECT_NE(Seguro(86403, "usuario_cancelamento"), "-");
  EXPECT_EQ(AverbacoesMDFe(86403), "");
  EXPECT_EQ(Seguro(86404, "situacao_averbacao"), "P");
  // The second run asked nothing: three calls in all, the pending one cancelled with its XML.
  const auto chamadas = seguradora.Chamadas();
  ASSERT_EQ(ChavesAverbadas(), (std::vector<std::string>{chave1, chave2, chave3}));
  EXPECT_NE(chamadas[2].xml.find("procEventoCTe"), std::string::npos);
}

// With nothing ticked the pending run still goes; a transport failure ends the loop in red with
// the CT-e before it kept; with the server unreachable at opening the button only warns.
TEST_F(CTeOperacoesTest, PendingRunWithoutTicksTransportFailureAndUnreachableServer) {
  Lista(15, {86401, 86402, 86405});
  RoteiroAverbacao cai;
  cai.modo = RoteiroAverbacao::Modo::Derrubar;
  seguradora.RoteiroChave(ChaveDe(86402), cai);
  Abrir([&](TF_eDoc& f) {
    ui::testing::click(*f.b_DesmarcarTodos);
    ui::testing::click(*f.btnAverbarSeguroManual);
    EXPECT_EQ(ChavesAverbadas(), std::vector<std::string>{ChaveDe(86403)});
    Marcar(f, 86401);
    Marcar(f, 86402);
    Marcar(f, 86405);
    ui::testing::click(*f.btnAverbarSeguroManual);
    const QStringList log = Log(f);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed) << log.join("\n").toStdString();
    EXPECT_FALSE(log.last().contains("averba-demo"));
  });
  EXPECT_EQ(Seguro(86401, "situacao_averbacao"), "A");
  EXPECT_EQ(Seguro(86402, "situacao_averbacao"), "P");
  EXPECT_EQ(Seguro(86405, "situacao_averbacao"), "P");
  EXPECT_EQ(ChavesAverbadas(), (std::vector<std::string>{ChaveDe(86403), ChaveDe(86401), ChaveDe(86402)}));

  // The server down as the manager opens: the notice, and the button refuses.
  servidor.Esquecer();
  servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?getconfig", {"erro interno", 500});
  const auto antes = seguradora.Chamadas().size();
  Abrir([&](TF_eDoc& f) {
    ASSERT_TRUE(f.FSemControle);
    ui.expectBox("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle.", mrOk);
    ui::testing::click(*f.btnAverbarSeguroManual);
  });
  EXPECT_EQ(seguradora.Chamadas().size(), antes);
}

// "Envia" ends with the insurance run on the CT-e it sent.
TEST_F(CTeOperacoesTest, SendEndsWithTheInsuranceRunOnTheSentCTe) {
  // The oldest layout's insurer registers through the service, its insurance row on 83102.
  Exec("update tavro_fis.seguradora set utiliza_web_service = 1, codigo_atm = 'ATM0651', usuario_web_service = "
       "'tavro.demo', senha_web_service = 'averba-demo' where id_seguradora = 83101");
  Exec("update tavro_fis.cte_seguro set id_cte = 83102, situacao_averbacao = 'P' where id_cte = 83101");
  Lista(15, {83102});
  ASSERT_EQ(Coluna(83102, "situacao"), "D");
  Abrir([&](TF_eDoc& f) { ui::testing::click(*f.btnEnvia); });
  ASSERT_EQ(Coluna(83102, "situacao"), "A");
  const auto chaves = ChavesAverbadas();
  ASSERT_FALSE(chaves.empty());
  EXPECT_EQ(chaves.front(), Chave(83102));
  EXPECT_EQ(Seguro(83102, "situacao_averbacao"), "A");
  EXPECT_EQ(Seguro(83102, "numero_averbacao"), FakeAverbacao::Protocolo(Chave(83102)));
}

// "Cancela" as a user takes it: the form posted with the encoded justification, the offset, the
// issuer and group; the answer recorded and committed, the cancellation XML, then the insurance.
TEST_F(CTeOperacoesTest, CancelPostsTheFormRecordsTheAnswerAndCancelsTheInsurance) {
  Lista(15, {86401});
  const std::string chave = ChaveDe(86401);
  servidor.Conhecer(chave, "AUTORIZADA", true, "6401");
  const QString justificativa = QStringLiteral("Frete & carga em duplicidade, São Paulo");
  std::string cnpj, grupo, fuso;
  Abrir([&](TF_eDoc& f) {
    cnpj = f.Q_Cte->FieldByName("CNPJ")->AsString().toStdString();
    grupo = f.Q_Parametros->FieldByName("EDOC_GRUPO")->AsString().toStdString();
    Marcar(f, 86401);
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    Justifica(justificativa);
    ui::testing::click(*f.btnCancela);
    EXPECT_EQ(Cor(f, "Evento registrado e vinculado a CT-e"), clGreen);
    EXPECT_EQ(Cor(f, Texto("Averbação Seguro. CTe 6401 Cancelamento Averbação com Sucesso! Protocolo Averbação: " +
                           FakeAverbacao::Protocolo(chave))),
              clGreen);
    ui::testing::picture(f, "edoc_cte_cancelamento_averbacao");
  });
  const auto f = Scalar("select u.fuso_horario from tavro_fis.empresa m, tavro_mat.estado u where u.uf = m.uf and "
                        "m.codigo_empresa = 1");
  fuso = f.isNull() ? std::string() : f.asText();
  const auto posts = Pedidos("POST", "/ManagerAPIWeb/cte/cancela");
  ASSERT_EQ(posts.size(), 1u);
  const auto& p = posts[0];
  const std::string codificada = QUrl::toPercentEncoding(justificativa, "@!$'()*-._").replace("%20", "+").toStdString();
  EXPECT_EQ(p.corpo.rfind("ChaveNota=" + chave + "&Justificativa=" + codificada + "&fuso=", 0), 0u) << p.corpo;
  EXPECT_EQ(Campo(p, "Justificativa"), justificativa.toStdString());
  EXPECT_EQ(Campo(p, "fuso"), fuso);
  EXPECT_EQ(Campo(p, "CNPJ"), cnpj);
  EXPECT_EQ(Campo(p, "Grupo"), grupo);
  const auto livro = servidor.Documentos().at(chave);
  EXPECT_EQ(Coluna(86401, "situacao"), "C");
  EXPECT_EQ(Coluna(86401, "numero_protocolo_cancelamento"), livro.protocoloCancelamento);
  EXPECT_EQ(QString::fromStdString(Coluna(86401, "justificativa_cancelamento")), justificativa);
  EXPECT_NE(Coluna(86401, "usuario_cancelamento"), "-");
  EXPECT_NE(Coluna(86401, "xml_cancelamento").find("<procEventoCTe"), std::string::npos);
  EXPECT_EQ(Seguro(86401, "situacao_averbacao"), "C");
}

// A refused cancellation is taken back (the CT-e stays in processing until "Resolve" reads it
// authorised again); the refusals before any request; a CT-e issued outside the system is
// cancelled here only.
TEST_F(CTeOperacoesTest, RefusedCancellationRollsBackAndRefusalsPostNothing) {
  Lista(15, {86402, 86404, 86405, 86406, 86407});
  const std::string chave = ChaveDe(86402);
  servidor.Conhecer(chave, "AUTORIZADA", true, "6402");
  servidor.RecusarCancelamento(chave, "Rejeição: Prazo de cancelamento superior ao previsto na legislação");
  Abrir([&](TF_eDoc& f) {
    Marcar(f, 86402);
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    Justifica(QStringLiteral("Valor do frete digitado errado"));
    ui.expectBox(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.\rVerifique a mensagem destacada em vermelho no "
                                "campo \"Progresso\" !"),
                 mrOk);
    ui::testing::click(*f.btnCancela);
    EXPECT_EQ(Cor(f, "Rejeição: Prazo de cancelamento superior ao previsto na legislação"), clRed);
    EXPECT_EQ(Coluna(86402, "situacao"), "P");
    EXPECT_EQ(Coluna(86402, "numero_protocolo_cancelamento"), "-");
    EXPECT_EQ(Coluna(86402, "data_cancelamento"), "-");
    // "Resolve" reads it authorised again, without a resolve post.
    ui::testing::click(*f.b_DesmarcarTodos);
    Marcar(f, 86402);
    ui::testing::click(*f.btnResolve);
    EXPECT_EQ(Coluna(86402, "situacao"), "A");
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/cte/resolve").empty());

    // The refusals: each its message, no request.
    const struct {
      int id;
      QString aviso;
    } recusas[] = {
        {86404, QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) 6404 pois somente é permitido o cancelamento de CTe "
                               "Autorizadas! ")},
        {86406, QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a situação \"") +
                    QString::fromStdString(Scalar("select tavro_nfe.descricao_situacao('A', 'MDF') from dual").asText()) +
                    QStringLiteral("\"!")},
        {86405, QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a "
                               "baixa do Titulo se quiser continuar o Cancelamento!")},
    };
    for (const auto& r : recusas) {
      SCOPED_TRACE(r.id);
      ui::testing::click(*f.b_DesmarcarTodos);
      Marcar(f, r.id);
      if (r.id != 86404) {
        ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
        Justifica(QStringLiteral("Valor do frete digitado errado"));
      }
      ui.expectBox(r.aviso, mrOk);
      try {
        ui::testing::click(*f.btnCancela);
      } catch (const EAbort&) {
      }
      EXPECT_EQ(Coluna(r.id, "situacao"), r.id == 86404 ? "C" : "A");
    }
    // Issued outside the system: cancelled here, nothing asked of the server.
    ui::testing::click(*f.b_DesmarcarTodos);
    Marcar(f, 86407);
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    Justifica(QStringLiteral("Conhecimento emitido em duplicidade"));
    ui::testing::click(*f.btnCancela);
  });
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/cte/cancela").size(), 1u);
  EXPECT_EQ(Coluna(86407, "situacao"), "C");
  EXPECT_NE(Coluna(86407, "data_cancelamento"), "-");
}

// "Resolve" by the situation read: authorised is applied without a post; REJEITADA posts,
// is consulted again and goes back to typing; a lost handle skips the discard; a stopped
// service logs its reason and discards; a CT-e the server never got posts resolve; the mode
// box off Normal refuses.
TEST_F(CTeOperacoesTest, ResolveByTheSituationRead) {
  Lista(15, {83111});
  const struct {
    const char* nome;
    const char* palavra;  // the book's word; empty: the server never got it
    const char* motivo;
    const char* resolve;  // scripted answer of cte/resolve; empty: the book's
    bool postaResolve, descarta;
    const char* situacao;
    const char* linha;  // a red line expected, or empty
  } casos[] = {
      {"authorised", "AUTORIZADA", "Autorizado o uso do CT-e", "", false, false, "A", ""},
      {"rejected", "REJEITADA", "Rejeição: CFOP inválido", "", true, true, "D", ""},
      {"lost handle", "ENVIADA", "Lote recebido", "EXCEPTION|EspdManCTeHandleNotFoundException|Handle não encontrado", true,
       false, "D", "EspdManCTeHandleNotFoundException Handle não encontrado"},
      {"stopped service", "ENVIADA", "Lote recebido", "108|Serviço Paralisado Momentaneamente (curto prazo)", true, true, "D",
       "SEFAZ: Serviço paralizado Momentaneamente"},
      {"never got", "", "", "", true, false, "P", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    servidor.Esquecer();
    Regras();
    // Sent in SVC-RS: the mode is part of the key.
    Exec("update tavro_fis.cte set situacao = 'P', forma_emissao = 7 where id_cte = 83111");
    const std::string chave = Chave(83111);
    if (*c.palavra) {
      servidor.Situacao(chave, Sit(c.palavra, c.motivo, std::string(c.palavra) == "AUTORIZADA" ? "100" : "539"));
      servidor.Conhecer(chave, c.palavra, true, "3311");
    } else {
      servidor.Livro(false);
      servidor.Responder("GET", "/ManagerAPIWeb/cte/consulta", {"Nenhum registro encontrado"});
      servidor.Responder("POST", "/ManagerAPIWeb/cte/resolve", {"OK"});
      servidor.Responder("POST", "/ManagerAPIWeb/cte/descarta", {"OK"});
    }
    if (*c.resolve) servidor.Responder("POST", "/ManagerAPIWeb/cte/resolve", {c.resolve});
    std::string log;
    Abrir([&](TF_eDoc& f) {
      ui::testing::click(*f.btnResolve);
      if (*c.linha) EXPECT_EQ(Cor(f, c.linha), clRed);
      log = Log(f).join("\n").toStdString();
    });
    SCOPED_TRACE(log);
    servidor.Livro(true);
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/cte/resolve").size(), c.postaResolve ? 1u : 0u);
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/cte/descarta").empty(), !c.descarta);
    EXPECT_EQ(Coluna(83111, "situacao"), c.situacao);
    if (std::string(c.situacao) == "D") EXPECT_EQ(Coluna(83111, "forma_emissao"), "1");
  }
  // Off Normal: the warning, nothing asked.
  servidor.Esquecer();
  Regras();
  Exec("update tavro_fis.cte set situacao = 'P' where id_cte = 83111");
  Abrir([&](TF_eDoc& f) {
    f.comboModo->SetItemIndex(2);
    ui.expectBox("Atenção! Somente é possível utilizar o Resolve no modo Normal!", mrOk);
    ui::testing::click(*f.btnResolve);
  });
  EXPECT_TRUE(Pedidos("GET", "/ManagerAPIWeb/cte/consulta").empty());
}

// The mode box: SVC-RS asks "SVCRS" and reads the status; FS-DA asks "FSDA", shows the motive
// group and reads nothing; a refused change puts the box back on the server's mode.
TEST_F(CTeOperacoesTest, ModeChangeAsksTheServerAndARefusalRestoresTheBox) {
  Lista(15, {86401});
  Abrir([&](TF_eDoc& f) {
    servidor.Esquecer();
    Regras();
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?Modo=", {"OK|Modo de emissão alterado no Manager eDoc"});
    f.btnAtualizaStatus->SetEnabled(true);
    f.comboModo->SetItemIndex(2);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para SVC-RS", mrOk);
    f.comboModo->OnCloseUp(f.comboModo);
    ASSERT_FALSE(servidor.Pedidos().empty());
    EXPECT_EQ(servidor.Pedidos().front().alvo(), "/ManagerAPIWeb/cte/modo?Modo=SVCRS");
    EXPECT_EQ(Pedidos("GET", "/ManagerAPIWeb/cte/status").size(), 1u);
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
  });
  Abrir([&](TF_eDoc& f) {
    f.vPermiteContigenciaFSDA = true;
    f.carregarModosCTe();
    servidor.Esquecer();
    Regras();
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?Modo=", {"OK|Modo de emissão alterado no Manager eDoc"});
    f.btnAtualizaStatus->SetEnabled(true);
    f.comboModo->SetItemIndex(1);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência FS-DA\rInforme o Motivo da Contingência.", mrOk);
    f.comboModo->OnCloseUp(f.comboModo);
    ASSERT_FALSE(servidor.Pedidos().empty());
    EXPECT_EQ(servidor.Pedidos().front().alvo(), "/ManagerAPIWeb/cte/modo?Modo=FSDA");
    EXPECT_TRUE(Pedidos("GET", "/ManagerAPIWeb/cte/status").empty());
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    // Refused: the error box and the box back on the server's mode (Normal), the cool-down aside.
    servidor.Esquecer();
    Regras();
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?Modo=", {"EXCEPTION|EspdManCTeException|Modo SVC-SP não habilitado"});
    f.btnAtualizaStatus->SetEnabled(false);
    f.comboModo->SetItemIndex(3);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox(QRegularExpression("^Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r.*"
                                    "Modo SVC-SP não habilitado"),
                 mrOk);
    f.comboModo->OnCloseUp(f.comboModo);
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
  });
}

// "Exporta XML": authorised and cancelled CT-e written as <folder>/<key>.xml; one in typing is
// named in the warning and the log shows the abort; an exception answer gives the error box.
TEST_F(CTeOperacoesTest, ExportWritesEachKeysXmlAndRefusesOthers) {
  Lista(15, {86401, 86403, 83115});
  for (int id : {86401, 86403}) servidor.Conhecer(ChaveDe(id), id == 86401 ? "AUTORIZADA" : "CANCELADA", true, "64");
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  Abrir([&](TF_eDoc& f) {
    ui::testing::click(*f.b_DesmarcarTodos);
    Marcar(f, 86401);
    Marcar(f, 86403);
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    ui.expectBox("Selecione a pasta de destino dos XML", mrOk, pasta.path());
    ui::testing::click(*f.btnExporta);
    EXPECT_EQ(Cor(f, "Xml gerado com Sucesso no caminho: " + pasta.path()), clGreen);
    Marcar(f, 83115);
    ui.expectBox("A(s) CTe(s) 3315 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                 "Autorizadas ou Canceladas! ",
                 mrOk);
    ui::testing::click(*f.btnExporta);
    const QStringList log = Log(f);
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.last(), "Operation aborted");
    EXPECT_EQ(log[log.size() - 2], "");
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 2), clRed);
    // An exception answer: the error box.
    Marcar(f, 83115);
    servidor.Responder("GET", "/ManagerAPIWeb/cte/xml?Grupo=", {"EXCEPTION|EspdManCTeException|XML indisponível"});
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    ui.expectBox("Selecione a pasta de destino dos XML", mrOk, pasta.path());
    ui.expectBox(QRegularExpression("^Problemas ao exportar XML!\r.*XML indisponível"), mrOk);
    ui::testing::click(*f.btnExporta);
  });
  for (int id : {86401, 86403}) {
    QFile arquivo(QDir(pasta.path()).filePath(QString::fromStdString(ChaveDe(id)) + ".xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << id;
    EXPECT_EQ(QString::fromUtf8(arquivo.readAll()).toStdString(), servidor.Documentos().at(ChaveDe(id)).xml);
  }
  const auto gets = Pedidos("GET", "/ManagerAPIWeb/cte/xml");
  ASSERT_FALSE(gets.empty());
  EXPECT_NE(gets[0].consulta.find("&chavenota=" + ChaveDe(86401)), std::string::npos) << gets[0].consulta;
  EXPECT_EQ(gets[0].consulta.rfind("Grupo=", 0), 0u);
}

// "Reenvia Email": the receiver of taker role 2 gets one post per billing address, each holding
// only its own fields; a role outside 0 to 4 and an entity without addresses give the red line;
// an error skips the rest of that CT-e's addresses.
TEST_F(CTeOperacoesTest, EmailGoesToTheTakersBillingAddressesOnePostEach) {
  Lista(15, {86401, 86402});
  Exec("update tavro_fis.cte set tomador_papel = 9 where id_cte = 86402");
  const std::string chave = ChaveDe(86401);
  const auto envia = [&](bool falha) {
    servidor.Esquecer();
    Regras();
    if (falha) servidor.Responder("POST", "/ManagerAPIWeb/cte/email", {"EXCEPTION|EspdManCTeException|SMTP recusou"});
    Abrir([&](TF_eDoc& f) {
      Marcar(f, 86401);
      Marcar(f, 86402);
      ui.expectBox("Deseja reenviar o email da CTe?", mrYes);
      ui::testing::click(*f.btnReenvia);
      EXPECT_EQ(Cor(f, "Não existe email cadastrado para destinatário: , cte :6402"), clRed);
      if (falha) EXPECT_TRUE(Log(f).join("\n").contains("SMTP recusou"));
      else
        EXPECT_EQ(Cor(f, "Email enviado com sucesso! CTe: 6401 ! Destinatário :Atacado Recebedor Ltda"), clGreen);
    });
  };
  envia(false);
  const auto posts = Pedidos("POST", "/ManagerAPIWeb/cte/email");
  ASSERT_EQ(posts.size(), 2u);
  const char* enderecos[] = {"faturamento@recebedor.com.br", "financeiro@recebedor.com.br"};
  for (std::size_t i = 0; i < posts.size(); ++i) {
    const QString corpo = QUrl::fromPercentEncoding(QByteArray::fromStdString(posts[i].corpo).replace('+', ' '));
    EXPECT_EQ(corpo.split("\r\n", Qt::SkipEmptyParts),
              (QStringList{QString("EmailDestinatario=") + enderecos[i], QString::fromStdString("ChaveNota=" + chave),
                           "Assunto=Envio de Conhecimento Transporte Eletrônico CT-e: 6401",
                           "Texto=Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico", "AnexaPDF=1"}))
        << corpo.toStdString();
  }
  envia(true);
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/cte/email").size(), 1u);
}

// The cancellation answer's reader and the database side: 101 and 135 record the protocol,
// any other code raises its motive and writes nothing; a blank justification takes the stored one.
TEST_F(CTeOperacoesTest, CancellationAnswerReaderAndStoredJustification) {
  Lista(15, {86401});
  Abrir([&](TF_eDoc& f) {
    const struct {
      const char* resposta;
      bool aceita;
    } casos[] = {{"135260000900001|135|Evento registrado e vinculado a CT-e", true},
                 {"135260000900002|101|Cancelamento de CT-e homologado", true},
                 {"|220|Rejeição: Prazo de cancelamento superior", false}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.resposta);
      Exec("update tavro_fis.cte set situacao = 'A', numero_protocolo_cancelamento = null where id_cte = 86401");
      dadosCancelamento("Justificativa do diálogo", QString(), 0, 0, 0, true);
      f.RichProgresso->Lines()->Clear();
      f.exibirLog(QStringLiteral("antes"), clBlack);
      const QString texto = QString::fromUtf8(c.resposta);
      const QString motivo = texto.section('|', 2);
      if (c.aceita) {
        EXPECT_EQ(f.validaRetornoCancelamentoCTe(texto, 86401), texto.section('|', 1, 1));
        EXPECT_EQ(Coluna(86401, "numero_protocolo_cancelamento"), texto.section('|', 0, 0).toStdString());
        EXPECT_EQ(Coluna(86401, "situacao"), "C");
        EXPECT_EQ(Coluna(86401, "justificativa_cancelamento"), "Justificativa do diálogo");
        EXPECT_EQ(Log(f), (QStringList{"antes", "", motivo}));
        EXPECT_EQ(f.RichProgresso->LineColor(2), clGreen);
      } else {
        try {
          f.validaRetornoCancelamentoCTe(texto, 86401);
          ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), motivo);
        }
        EXPECT_EQ(Coluna(86401, "situacao"), "A");
        EXPECT_EQ(Coluna(86401, "numero_protocolo_cancelamento"), "-");
      }
    }
    Exec("update tavro_fis.cte set situacao = 'A', justificativa_cancelamento = 'Frete lançado em duplicidade' where "
         "id_cte = 86401");
    dadosCancelamento("   ", QString(), 0, 0, 0, true);
    f.cancelarCTeBanco(86401, "17/12/2026 09:00:00");
    EXPECT_EQ(DadosCancelamento().justificativa, "Frete lançado em duplicidade");
    dadosCancelamento(QString(), QString(), 0, 0, 0, false);
  });
}

}  // namespace

namespace {

// "Inutiliza" on the CT-e page: a company that is no carrier of its own (company 4) voids the
// other carrier's range without its code; company 1, its own carrier, keeps it. The book's answer
// text is the box.
TEST_F(CTeTest, VoidingWithoutTheCompanysOwnCarrierStoresNoCompany) {
  Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 4");
  const struct {
    int empresa;
    const char* emitente;  // typed in "Emitente"; empty: the default issuer
    const char* faixa;
    bool comEmpresa;
  } casos[] = {{4, "34", "60", false}, {1, "", "61", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.empresa);
    Lista(15, {83102});
    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    ui.expectBox("Inutilizacao de numero homologado", mrOk);
    Abrir([&](TF_eDoc& f) {
      ModalScript::push("F_Inutilizacao_CTe", [&](TForm& tela) {
        auto& d = static_cast<TF_Inutilizacao_CTe&>(tela);
        for (int i = 0; i < 10 && d.DBLookupComboBox1->KeyValue().AsInteger() != c.empresa; ++i)
          d.DBLookupComboBox1->SelectIndex(i);
        EXPECT_EQ(d.DBLookupComboBox1->KeyValue().AsInteger(), c.empresa);
        if (*c.emitente) {
          d.edtEmitente->SetText(QString());
          ui::testing::typeInto(*d.edtEmitente, QString::fromLatin1(c.emitente));
          ui::testing::pressKey(*d.edtEmitente, Qt::Key_Tab);
        }
        for (auto [e, t] : {std::pair{d.edtSerie, "2"}, {d.edtFaixaInicial, c.faixa}, {d.edtFaixaFinal, c.faixa},
                            {d.edtMotivo, "CT-e pulado na emissao"}}) {
          ui::testing::typeInto(*e, QString::fromUtf8(t));
          ui::testing::pressKey(*e, Qt::Key_Tab);
        }
        if (c.empresa == 4) ui::testing::picture(tela, "inutilizacao-cte-terceiro");
        ui::testing::click(*d.B_Grava);
        return mrOk;
      });
      ui::testing::click(*f.btnInutiliza);
    });
    const std::string onde = " from tavro_fis.cte_inutilizacao where numero_inicial = " + std::string(c.faixa);
    EXPECT_EQ(Scalar("select count(*)" + onde + " and numero_protocolo is not null").asInt(), 1);
    EXPECT_EQ(Scalar("select count(*)" + onde + " and codigo_empresa is " + (c.comEmpresa ? "not " : "") + "null").asInt(), 1);
    if (*c.emitente)
      EXPECT_EQ(Scalar("select e.codigo_entidade from tavro_ven.entidade e, tavro_fis.cte_inutilizacao i where "
                       "e.id_entidade = i.id_entidade_emit and i.numero_inicial = " + std::string(c.faixa))
                    .asText(),
                c.emitente);
  }
}

}  // namespace
