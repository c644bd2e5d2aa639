// The events of an authorised MDF-e on its page, driven as a user from the caller's entry
// (manifests under key 16, gerenciarMDFe) against the scripted server's document book: the
// closure, the new driver from the staff search, the cancellation through the manager's dialog,
// the e-mail to the parties of its documents, the XML export and the observations editor.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "module/edoc_control/U_eDocObservacao.h"
#include "module/edoc_server/U_eDocCancelamento.h"
#include "module/edoc_server/mdfe_fixture.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"

namespace {

using mdfetest::MDFeTest;
using ui::testing::ModalScript;

// 17/12/2026 10:30:00 at the database.
const double kAgora = 46373.0 + 10.5 / 24.0;

class MDFeEventosTest : public MDFeTest {
 protected:
  void SetUp() override {
    MDFeTest::SetUp();
    db->setClock([] { return kAgora; });
    Chave16({621, 622, 623, 624, 625});
    // The server holds the authorised, the closed and the cancelled ones as the demo does.
    servidor.ConhecerMDFe(Chave(621), "AUTORIZADA", "621");
    servidor.ConhecerMDFe(Chave(622), "AUTORIZADA", "622");
    servidor.ConhecerMDFe(Chave(623), "ENCERRADA", "623");
    servidor.ConhecerMDFe(Chave(624), "CANCELADA", "624");
    fuso = Scalar("select fuso_horario from tavro_mat.estado where uf = 'MS'").asText();
  }
  // The event's date and time as the manifest's events send it: the server's 10:30, a wall time
  // of the host, as the same instant in the issuer's (MS) offset.
  std::string DataHoraEvento() const {
    const QTime f = QTime::fromString(QString::fromStdString(fuso).mid(1), QStringLiteral("HH:mm"));
    const int desvio = (fuso[0] == '-' ? -1 : 1) * (f.hour() * 3600 + f.minute() * 60);
    const QDateTime servidor(QDate(2026, 12, 17), QTime(10, 30), Qt::LocalTime);
    return servidor.toOffsetFromUtc(desvio).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString() + fuso;
  }
  static std::string Campo(const tavrotest::PedidoRecebido& p, const std::string& nome) {
    for (const auto& [n, v] : p.campos)
      if (n == nome) return v;
    return "<ausente>";
  }
  // The e-mail body as the server decodes it: one name=value per line.
  static QStringList LinhasEmail(const tavrotest::PedidoRecebido& p) {
    QByteArray corpo = QByteArray::fromStdString(p.corpo);
    corpo.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(corpo)).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
  }
  // The cancellation dialog's answer: the justification typed and OK, or "&Sair".
  static void Dialogo(const QString& justificativa, bool confirma = true) {
    ModalScript::push("F_eDocCancelamento", [justificativa, confirma](TForm& form) {
      auto& d = static_cast<TF_eDocCancelamento&>(form);
      EXPECT_TRUE(d.MemoJustificativaCancelamento->Text().isEmpty());
      d.MemoJustificativaCancelamento->SetText(justificativa);
      ui::testing::click(confirma ? static_cast<TControl&>(*d.B_Sair) : static_cast<TControl&>(*d.SpeedButton3));
      return mrNone;
    });
  }
  std::string fuso;
};

// "Encerra" answered yes: the form line of the issuer's state and town and the authorisation
// protocol, the answer in red, then the consultation: ENCERRADA gives E with the closure's date,
// protocol and user and a green line; a manifest not authorised is warned about and skipped.
TEST_F(MDFeEventosTest, ClosureSendsTheIssuersPlaceAndAppliesTheConsultation) {
  Pagina([&](TF_eDoc& f) {
    EXPECT_TRUE(f.btnEncerra->Visible());
    Marcar(f, {621, 625});
    ui.expectBox("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    ui.expectBox("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!", mrOk);
    ui::testing::click(*f.btnEncerra);
    const auto posts = Pedidos("POST", "/ManagerAPIWeb/mdfe/encerra");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].corpo, "ChaveNota=" + Chave(621) + "&DHEvento=" + DataHoraEvento() +
                                  "&NumProtocolo=95026000000621&SequenciaEvento=1&DataEncerramento=2026-12-17"
                                  "&CodUfEncerramento=50&CodMunicipioEncerramento=5002704");
    const QStringList log = Log(f);
    const auto livro = servidor.Documentos().at(Chave(621));
    EXPECT_EQ(Cor(f, QString::fromStdString(livro.protocoloEncerramento + "|135|Evento registrado")), clRed)
        << log.join("\n").toStdString();
    EXPECT_EQ(Cor(f, "MDFe: 621 : Resultado: 135  Encerramento de MDF-e homologado"), clGreen) << log.join("\n").toStdString();
    EXPECT_TRUE(f.btnEncerra->Enabled());
    // The page re-marks what was ticked.
    f.Q_MDFe->First();
    EXPECT_EQ(f.Q_MDFe->FieldByName("SEL")->AsInteger(), 1);
    EXPECT_FALSE(ui::testing::picture(f, "edoc_mdfe_encerramento").isNull());
  });
  const auto livro = servidor.Documentos().at(Chave(621));
  EXPECT_EQ(Coluna(621, "situacao_mdfe"), "E");
  EXPECT_EQ(Coluna(621, "numero_protocolo_encerramento"), livro.protocoloEncerramento);
  EXPECT_EQ(Coluna(621, "to_char(data_encerramento, 'dd/mm/yyyy hh24:mi:ss')"), livro.dataEncerramento);
  EXPECT_NE(Coluna(621, "usuario_encerramento"), "<null>");
  EXPECT_EQ(Coluna(625, "situacao_mdfe"), "D");
}

// A consultation that does not read ENCERRADA changes no closure column but logs its result;
// an exception answer gives the error box, the message in red and the row as it was.
TEST_F(MDFeEventosTest, ClosureNotReadAsClosedOrRefusedLeavesTheRow) {
  // The server takes the event but does not close the manifest; 622's event is refused.
  tavrotest::RespostaFalsa encerra;
  encerra.gerar = [recusada = Chave(622)](const tavrotest::PedidoRecebido& p) {
    tavrotest::RespostaFalsa r;
    r.corpo = p.corpo.find(recusada) != std::string::npos ? "EXCEPTION|EspdManMDFeException|Evento de encerramento rejeitado"
                                                           : "950260000000999|135|Evento em processamento";
    return r;
  };
  servidor.Responder("POST", "/ManagerAPIWeb/mdfe/encerra", encerra);
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {621});
    ui.expectBox("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    ui::testing::click(*f.btnEncerra);
    EXPECT_EQ(Cor(f, "MDFe: 621 : Resultado: 100  Autorizado o uso do MDF-e"), clGreen) << Log(f).join("\n").toStdString();

    Marcar(f, {622});
    ui.expectBox("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    ui.expectBox("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em vermelho no campo "
                 "\"Progresso\" !",
                 mrOk);
    ui::testing::click(*f.btnEncerra);
    const QStringList log = Log(f);
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.last(), "EspdManMDFeException Evento de encerramento rejeitado");
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed);
    EXPECT_EQ(log[log.size() - 2], "");
    EXPECT_FALSE(TDatabase::Find("Data_Base")->InTransaction());
  });
  for (int n : {621, 622}) {
    EXPECT_EQ(Coluna(n, "situacao_mdfe"), "A") << n;
    EXPECT_EQ(Coluna(n, "data_encerramento"), "<null>") << n;
    EXPECT_EQ(Coluna(n, "numero_protocolo_encerramento"), "<null>") << n;
  }
}

// "Inserir Condutor" (hidden by the page, its click as the Part keeps it): the staff search of the
// driver function; the picked driver goes to the server with his name encoded and is added to
// the manifest; a left search does nothing; a driver gone meanwhile is logged; a selection with
// a manifest not authorised is warned about, the log cleared and nothing posted.
TEST_F(MDFeEventosTest, NewDriverFromTheStaffSearch) {
  const std::string cpf = Scalar("select e.cpf_cnpj from tavro_rh.funcionario f, tavro_ven.entidade e "
                                 "where e.id_entidade = f.id_entidade and f.nome = 'João Conceição Brandão'").asText();
  // The event carries the CPF's digits; the manifest's row the registry's text.
  std::string digitos;
  for (char ch : cpf)
    if (ch >= '0' && ch <= '9') digitos += ch;
  const int entidade = int(Scalar("select id_entidade from tavro_rh.funcionario where nome = 'João Conceição Brandão'").asInt());
  const int codigo = int(Scalar("select codigo_funcionario from tavro_rh.funcionario where nome = 'Rodrigo Antunes'").asInt());
  auto motoristas = [&] {
    return Scalar("select count(*) from tavro_fis.mdfe_motorista where id_mdfe = " + std::to_string(ids[621])).asInt();
  };
  Pagina([&](TF_eDoc& f) {
    EXPECT_FALSE(f.btnInserirCondutor->Visible());
    auto clica = [&] { f.btnInserirCondutor->OnClick(f.btnInserirCondutor); };
    Marcar(f, {621});
    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
      // Only the staff of the driver function, by code.
      QStringList nomes;
      int anterior = 0;
      for (p.Query->First(); !p.Query->Eof(); p.Query->Next()) {
        nomes << p.Query->FieldByName(QStringLiteral("Nome"))->AsString();
        EXPECT_GT(p.Query->FieldByName(QStringLiteral("Código"))->AsInteger(), anterior);
        anterior = p.Query->FieldByName(QStringLiteral("Código"))->AsInteger();
      }
      for (const char* n : {"Pedro Almeida", "João Conceição Brandão", "Rodrigo Antunes"})
        EXPECT_TRUE(nomes.contains(QString::fromUtf8(n))) << n;
      EXPECT_FALSE(nomes.contains("Marcos Souza"));
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Nome"), Variant(QStringLiteral("João Conceição Brandão"))));
      return mrOk;
    });
    clica();
    const auto posts = Pedidos("POST", "/ManagerAPIWeb/mdfe/inccond");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].corpo, "ChaveNota=" + Chave(621) + "&DHEvento=" + DataHoraEvento() +
                                  "&NumProtocolo=95026000000621&SequenciaEvento=1&Documento=ICO"
                                  "&NomeCondutor=Jo%C3%A3o+Concei%C3%A7%C3%A3o+Brand%C3%A3o&CPFCondutor=" + digitos);
    EXPECT_EQ(servidor.Documentos().at(Chave(621)).condutores, std::vector<std::string>{"João Conceição Brandão;" + digitos});

    ModalScript::push("F_PesquisaGlobal5", [](TForm&) { return mrCancel; });
    clica();
    // The driver is no longer on the staff when the search hands him over.
    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), Variant(codigo)));
      Exec("delete from tavro_rh.funcionario where codigo_funcionario = " + std::to_string(codigo));
      return mrOk;
    });
    clica();
    EXPECT_EQ(Cor(f, "Condutor " + QString::number(codigo) + "não localizado..."), clRed) << Log(f).join("\n").toStdString();

    Marcar(f, {621, 623});
    ModalScript::push("F_PesquisaGlobal5", [](TForm&) { return mrOk; });
    ui.expectBox("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!", mrOk);
    clica();
    EXPECT_TRUE(Log(f).isEmpty());
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/mdfe/inccond").size(), 1u);
  });
  EXPECT_EQ(motoristas(), 1);
  EXPECT_EQ(Scalar("select nome || '/' || cpf || '/' || id_entidade from tavro_fis.mdfe_motorista where id_mdfe = " +
                   std::to_string(ids[621])).asText(),
            "João Conceição Brandão/" + cpf + "/" + std::to_string(entidade));
}

// "Cancela", "Sim", the dialog with a justification holding "&", "=" and accents: 135 gives C
// with the protocol, the whole justification and the user and the message in green; a closed
// one passes the first check and is refused by the "Autorizada" warning; another code leaves P
// and the message in red; the dialog left without confirming posts nothing.
TEST_F(MDFeEventosTest, CancellationThroughTheDialog) {
  const QString justificativa = QStringLiteral("Frete refeito & carga = devolvida à origem");
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {625});
    ui.expectBox("Não é permitido o cancelamento da(s) MDFe(s) 625 pois somente é permitido o cancelamento de MDFe "
                 "Autorizadas! ",
                 mrOk);
    ui::testing::click(*f.btnCancela);

    Marcar(f, {621, 623});
    ui.expectBox("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
    Dialogo(justificativa);
    ui.expectBox("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!", mrOk);
    ui::testing::click(*f.btnCancela);
    EXPECT_EQ(Cor(f, "Evento registrado e vinculado a MDF-e"), clGreen) << Log(f).join("\n").toStdString();
    EXPECT_EQ(F_eDocCancelamento, nullptr);

    servidor.RecusarCancelamento(Chave(622), "573|Rejeição: Duplicidade de evento");
    Marcar(f, {622});
    ui.expectBox("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
    Dialogo(justificativa);
    ui::testing::click(*f.btnCancela);
    EXPECT_EQ(Log(f).last(), "Rejeição: Duplicidade de evento");
    EXPECT_EQ(Cor(f, "Rejeição: Duplicidade de evento"), clRed);
    EXPECT_TRUE(f.btnCancela->Enabled());
  });
  const auto posts = Pedidos("POST", "/ManagerAPIWeb/mdfe/cancela");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(Campo(posts[0], "Justificativa"), justificativa.toStdString());
  EXPECT_EQ(Campo(posts[0], "DHEvento"), DataHoraEvento());
  EXPECT_EQ(posts[0].campos.size(), 3u);
  const auto livro = servidor.Documentos().at(Chave(621));
  EXPECT_EQ(Coluna(621, "situacao_mdfe"), "C");
  EXPECT_EQ(Coluna(621, "numero_protocolo_cancelamento"), livro.protocoloCancelamento);
  EXPECT_EQ(Coluna(621, "justificativa_cancelamento"), justificativa.toStdString());
  EXPECT_NE(Coluna(621, "usuario_cancelamento"), "<null>");
  EXPECT_EQ(Coluna(623, "situacao_mdfe"), "E");
  EXPECT_EQ(Coluna(622, "situacao_mdfe"), "P");
  EXPECT_EQ(Coluna(622, "numero_protocolo_cancelamento"), "<null>");

  Exec("update tavro_fis.mdfe set situacao_mdfe = 'A' where id_mdfe = " + std::to_string(ids[622]));
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {622});
    ui.expectBox("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
    Dialogo(justificativa, false);
    ui::testing::click(*f.btnCancela);
  });
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/mdfe/cancela").size(), 2u);
  EXPECT_EQ(Coluna(622, "situacao_mdfe"), "A");
}

// "Reenvia Email": each billing address of the parties of the manifest's CT-e and NF-e gets its
// own request with only its five fields; parties without addresses send nothing; "OK," leaves
// the green line; a cancelled manifest is refused with its number.
TEST_F(MDFeEventosTest, EmailToEachBillingAddressOfTheParties) {
  servidor.Responder("POST", "/ManagerAPIWeb/mdfe/email", {"OK,Email enviado com sucesso"});
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {621, 622});
    ui.expectBox("Deseja reenviar o email da MDFe?", mrYes);
    ui::testing::click(*f.btnReenvia);
    EXPECT_EQ(Cor(f, "Email enviado com sucesso! MDFe: 621 ! Destinatário :fiscal@serraazul.com.br"), clGreen)
        << Log(f).join("\n").toStdString();
    EXPECT_EQ(Cor(f, "Email enviado com sucesso! MDFe: 621 ! Destinatário :notas@horizonte.com.br"), clGreen);
    EXPECT_TRUE(f.btnReenvia->Enabled());

    Marcar(f, {621, 624});
    ui.expectBox("Para a(s) mdfe(s) 624 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
                 "de MDFes Autorizadas! ",
                 mrOk);
    ui::testing::click(*f.btnReenvia);
  });
  const auto posts = Pedidos("POST", "/ManagerAPIWeb/mdfe/email");
  ASSERT_EQ(posts.size(), 2u);
  const QString chave = QString::fromStdString(Chave(621));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(LinhasEmail(posts[i]),
              QStringList({QStringLiteral("EmailDestinatario=") +
                               (i == 0 ? QStringLiteral("fiscal@serraazul.com.br") : QStringLiteral("notas@horizonte.com.br")),
                           QStringLiteral("ChaveNota=") + chave,
                           QStringLiteral("Assunto=Envio de Manifesto Eletrônico de Documentos Fiscais"),
                           QStringLiteral("Texto=Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais"),
                           QStringLiteral("AnexaPDF=1")}))
        << i;
}

// "Exporta XML": the authorised and the cancelled are saved as <folder>/<key>.xml with the
// server's XML; one in typing is refused with its number; an exception answer gives the box.
TEST_F(MDFeEventosTest, XmlExportOfAuthorisedAndCancelled) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  servidor.Responder("GET", "/ManagerAPIWeb/mdfe/xml?ChaveNota=" + Chave(622),
                     {"EXCEPTION|EspdManMDFeException|XML do MDFe não encontrado"});
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {621, 624});
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    ui.expectBox("Selecione a pasta de destino dos XML", mrOk, pasta.path());
    ui::testing::click(*f.btnExporta);
    EXPECT_TRUE(Log(f).contains("Xml gerado com Sucesso no caminho: " + pasta.path())) << Log(f).join("\n").toStdString();

    Marcar(f, {621, 625});
    ui.expectBox("O(s) MDFe(s) 625 selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
                 "Autorizados ou Cancelados! ",
                 mrOk);
    ui::testing::click(*f.btnExporta);
    EXPECT_EQ(Log(f).last(), "Operation aborted");

    Marcar(f, {622});
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    ui.expectBox("Selecione a pasta de destino dos XML", mrOk, pasta.path());
    ui.expectBox("Problemas ao exportar XML!\rEspdManMDFeException XML do MDFe não encontrado", mrOk);
    ui::testing::click(*f.btnExporta);
    EXPECT_EQ(Cor(f, "Problemas ao exportar XML!"), clRed);
  });
  for (int n : {621, 624}) {
    QFile arquivo(QDir(pasta.path()).filePath(QString::fromStdString(Chave(n)) + ".xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << n;
    EXPECT_EQ(arquivo.readAll().toStdString(), servidor.Documentos().at(Chave(n)).xml) << n;
  }
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 2);
}

// "Observações": nothing ticked and a manifest not in typing are refused; on one in typing the
// editor opens on its "mdf" row with the complementary information, read-only.
TEST_F(MDFeEventosTest, ObservationsOfAManifestInTyping) {
  Pagina([&](TF_eDoc& f) {
    EXPECT_TRUE(f.btnObservacaoMDFe->Visible());
    ui::testing::click(*f.b_DesmarcarTodos);
    ui.expectBox("Selecione um mdfe para prosseguir!", mrOk);
    ui::testing::click(*f.btnObservacaoMDFe);
    Marcar(f, {621, 625});
    ui.expectBox("Somente é permitido alterar observações de MDFe em digitaçao!", mrOk);
    ui::testing::click(*f.btnObservacaoMDFe);

    Marcar(f, {625});
    bool aberto = false;
    ModalScript::push("F_eDocObservacao", [&](TForm& form) {
      auto& o = static_cast<TF_eDocObservacao&>(form);
      aberto = true;
      EXPECT_EQ(o.DBMemo1->Text(), "Carga paletizada; descarregar pela doca 3");
      EXPECT_TRUE(o.DBMemo1->ReadOnly());
      EXPECT_EQ(f.Q_Observacoes->FieldByName("TIPO")->AsString(), "mdf");
      EXPECT_FALSE(ui::testing::picture(o, "edoc_mdfe_observacoes").isNull());
      return mrCancel;
    });
    ui::testing::click(*f.btnObservacaoMDFe);
    EXPECT_TRUE(aberto);
  });
}

// "Inutiliza" on the page (hidden there, its click kept): the warning and nothing else.
TEST_F(MDFeEventosTest, VoidingOnlyWarns) {
  Pagina([&](TF_eDoc& f) {
    EXPECT_FALSE(f.btnInutiliza->Visible());
    const auto antes = servidor.Pedidos().size();
    ui.expectBox("Falta Desenvolver!", mrOk);
    f.btnInutiliza->Click();
    EXPECT_EQ(servidor.Pedidos().size(), antes);
    EXPECT_EQ(ui.boxes().size(), 1u);
  });
}

}  // namespace
