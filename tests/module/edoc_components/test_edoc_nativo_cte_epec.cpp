// A CT-e in EPEC from the CT-e screen of the components company: its EPEC goes with the key of
// emission type 4, that key is kept on the row, and Resolve in the normal mode sends the CT-e to
// the state's authoriser with it; the consultation and the cancellation that follow ask for the
// same key; the CT-e that goes is the one the EPEC was made of. The demo's CT-e 7321 waits in EPEC
// (its signed copy not kept here, so it is made again as in EPEC): refused while its EPEC is not
// known to the state (641), authorised once it is, and its DACTE is filed under and shows that key.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "module/edoc_components/CTeFixture.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "platform/files/Shell.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

namespace {

using ctetest::CTeNativoTest;
using ui::testing::ModalScript;

QString TextoPdf(const QString& caminho) {
  std::unique_ptr<poppler::document> d(poppler::document::load_from_file(caminho.toStdString()));
  QString texto;
  for (int i = 0; d && i < d->pages(); ++i) {
    std::unique_ptr<poppler::page> p(d->create_page(i));
    const auto b = p->text().to_utf8();
    texto += QString::fromUtf8(b.data(), int(b.size()));
  }
  return texto;
}

class CTeEpecTest : public CTeNativoTest {
protected:
  // The calls of `servico`, in the order they came.
  std::vector<fakesefaz::Chamada> De(const std::string& servico) const {
    std::vector<fakesefaz::Chamada> r;
    for (const auto& c : sefaz->Chamadas())
      if (c.servico == servico) r.push_back(c);
    return r;
  }
  // The first access key a message names (chCTe, or the CT-e's Id).
  static QString ChaveDe(const fakesefaz::Chamada& c) {
    static const QRegularExpression ch(QStringLiteral("<chCTe>(\\d{44})</chCTe>|Id=\"CTe(\\d{44})\""));
    const auto m = ch.match(QString::fromStdString(c.corpo));
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
  }
  static QString Elemento(const fakesefaz::Chamada& c, const QString& nome) {
    const QRegularExpression e(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return e.match(QString::fromStdString(c.corpo)).captured(1);
  }
  void Cancela(TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    ModalScript::push("F_eDocNFeCancelamento", [](TForm& form) {
      auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, QStringLiteral("Viagem cancelada pelo tomador"));
      ui::testing::click(*d.B_Sair);
      return mrOk;
    });
    ui::testing::click(*f.btnCancela);
  }
};

// 7301 sent in EPEC, then, the state's service back, resolved in the normal mode and cancelled:
// one key throughout, the one of emission type 4, though the row holds mode 2.
TEST_F(CTeEpecTest, ItsKeyOfTypeFourIsKeptAndEveryLaterRequestAsksForIt) {
  const QString digitada = Chave(731001);
  ASSERT_EQ(digitada.mid(34, 1), "1");
  QByteArray aguardando;  // the signed CT-e the component keeps while its EPEC stands for it
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência EPEC\r\nInforme o Motivo da Contingência.", mrOk);
    Modo(f, "EPEC");
    f.ComboBoxMotivoContingencia->SetItemIndex(1);
    f.btnEnvia->Click();
    ASSERT_EQ(Cte(731001, "situacao"), "P") << Log(f).join('\n').toStdString();
    QFile copia(QDir(f.spdCTe->DiretorioEnvio()).filePath(Cte(731001, "chave_acesso") + "-cte.xml"));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    aguardando = copia.readAll();
    // The service is back: Resolve in the normal mode sends the waiting CT-e.
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Normal", mrOk);
    Modo(f, "Normal");
    f.b_SelecionarTodos->Click();
    f.btnResolve->Click();
    const QStringList log = Log(f);
    EXPECT_EQ(Cor(f, "CTe: 000007301 : Resultado: 100  Autorizado o uso do CT-e"), clGreen) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("CTe 7301 enviado a SEFAZ.")) << log.join('\n').toStdString();
  });
  const QString chave = Cte(731001, "chave_acesso");
  ASSERT_EQ(chave.size(), 44);
  EXPECT_EQ(chave.mid(34, 1), "4");
  EXPECT_EQ(chave.left(34) + chave.mid(35, 8), digitada.left(34) + digitada.mid(35, 8)) << "only the emission type moved";
  EXPECT_EQ(Cte(731001, "forma_emissao"), "2");
  EXPECT_EQ(Chave(731001), chave) << "the view reads the stored key";

  // The EPEC, then the consultation and the CT-e of type 4 to the state's own authoriser, each
  // with that key.
  const auto epec = De("CTeRecepcaoEventoV4");
  ASSERT_EQ(epec.size(), 1u);
  EXPECT_EQ(epec[0].autorizador, "SVCRS");
  EXPECT_EQ(ChaveDe(epec[0]), chave);
  const auto consultas = De("CTeConsultaV4");
  ASSERT_EQ(consultas.size(), 1u);
  EXPECT_EQ(ChaveDe(consultas[0]), chave);
  EXPECT_EQ(consultas[0].resposta, "217") << "the authority held only its EPEC";
  const auto envios = De("CTeRecepcaoSincV4");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(envios[0].autorizador, "MS");
  EXPECT_EQ(ChaveDe(envios[0]), chave);
  EXPECT_EQ(Elemento(envios[0], "tpEmis"), "4");
  EXPECT_EQ(Elemento(envios[0], "xJust"), "SEFAZ fora do ar");
  EXPECT_EQ(envios[0].resposta, "100");
  EXPECT_EQ(QByteArray::fromStdString(envios[0].corpo), aguardando) << "the very CT-e its EPEC stood for";
  EXPECT_EQ(Cte(731001, "situacao"), "A");
  EXPECT_EQ(Cte(731001, "numero_protocolo").size(), 15);
  // What the prints and the e-mail read: the authorised XML under that key.
  EXPECT_TRUE(Cte(731001, "arquivo_cte").contains("<chCTe>" + chave + "</chCTe>"));

  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    Cancela(f);
  });
  const auto eventos = De("CTeRecepcaoEventoV4");
  ASSERT_EQ(eventos.size(), 2u);
  EXPECT_EQ(ChaveDe(eventos[1]), chave);
  EXPECT_EQ(eventos[1].resposta, "135");
  EXPECT_EQ(Cte(731001, "situacao"), "C");
}

// The demo's 7321 waits in EPEC. While its EPEC has not reached the state, the send is refused
// with 641 and the CT-e keeps waiting in P, its key now stored; once known, it is authorised.
TEST_F(CTeEpecTest, TheDemosWaitingCTeIsSentWithItsEpecsKeyAndWaitsWhileTheEpecIsUnknown) {
  // The key of the row's mode 2 is the one of emission type 4.
  const QString chave = Chave(731021);
  ASSERT_EQ(chave.mid(34, 1), "4");
  ASSERT_EQ(Cte(731021, "forma_emissao"), "2");
  GerenciaCTe({731021}, [&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.Q_Cte->Locate("ID_CTE", 731021, {}));
    EXPECT_EQ(f.Q_Cte->FieldByName("MODO")->AsString(), "Contingência EPEC");
    f.b_SelecionarTodos->Click();
    f.btnResolve->Click();
    const QStringList log = Log(f);
    const QString linha = QStringLiteral("CTe: 000007321 : Resultado: 641  Rejeicao: O evento previo deste CT-e nao foi "
                                         "autorizado na SVC ou ainda nao foi sincronizado");
    EXPECT_TRUE(log.join('\n').contains(linha)) << log.join('\n').toStdString();
  });
  EXPECT_EQ(Cte(731021, "situacao"), "P");
  EXPECT_EQ(Cte(731021, "forma_emissao"), "2");
  EXPECT_EQ(Cte(731021, "chave_acesso"), chave);
  ASSERT_EQ(De("CTeRecepcaoSincV4").size(), 1u);
  EXPECT_EQ(De("CTeRecepcaoSincV4")[0].resposta, "641");

  sefaz->ConhecerEPEC(chave.toStdString());
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    f.btnResolve->Click();
    EXPECT_EQ(Cor(f, "CTe: 000007321 : Resultado: 100  Autorizado o uso do CT-e"), clGreen) << Log(f).join('\n').toStdString();
    Png(f, "nativo_cte_epec_autorizado");
  });
  const auto envios = De("CTeRecepcaoSincV4");
  ASSERT_EQ(envios.size(), 2u);
  for (const auto& e : envios) {
    EXPECT_EQ(ChaveDe(e), chave);
    EXPECT_EQ(Elemento(e, "tpEmis"), "4");
    EXPECT_TRUE(e.esquema.empty()) << e.esquema;
  }
  EXPECT_EQ(envios[1].resposta, "100");
  EXPECT_EQ(Cte(731021, "situacao"), "A");
  EXPECT_EQ(Cte(731021, "chave_acesso"), chave);
  // Its print from the screen: the DACTE is filed under that key and shows it.
  QStringList abertos;
  const ShellRunner shell = SetShellRunner([&](const QString&, const QStringList& a) {
    if (!a.isEmpty()) abertos << a.last();
    return true;
  });
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    f.btnPreview->Click();
  });
  SetShellRunner(shell);
  ASSERT_EQ(abertos.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(TF_eDoc_Nativo::GetNomeDiretorioTemp() + chave + ".pdf"));
  EXPECT_TRUE(TextoPdf(abertos[0]).remove(QRegularExpression("\\s")).contains(chave)) << TextoPdf(abertos[0]).toStdString();
  // The issuer's city with its accent, as the stored cteProc has it (the CLOB read as text).
  EXPECT_TRUE(Cte(731021, "arquivo_cte").contains(QStringLiteral("<xMun>Três Lagoas</xMun>")));
  EXPECT_TRUE(TextoPdf(abertos[0]).contains(QStringLiteral("Três Lagoas"))) << TextoPdf(abertos[0]).toStdString();
  // Authorised, it is no longer resolved: the screen refuses and nothing more leaves.
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    ui.expectBox("Atenção! Somente é permitido resolver CTe em Processamento!\rUtilize o botão enviar caso tenha CTe em "
                 "Digitação.",
                 mrOk);
    f.btnResolve->Click();
  });
  EXPECT_EQ(De("CTeRecepcaoSincV4").size(), 2u);
}

// An EPEC the contingency authoriser refuses leaves nothing standing for the CT-e: it goes back
// to typing in the normal mode, to be mended and sent again; a second EPEC of a key already
// given one (573) keeps it waiting for Resolve.
TEST_F(CTeEpecTest, ARefusedEpecPutsTheCTeBackInTypingAndARepeatedOneKeepsItWaiting) {
  sefaz->Roteiro("CTeRecepcaoEventoV4", {"215"});
  GerenciaCTe({731001, 731014}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência EPEC\r\nInforme o Motivo da Contingência.", mrOk);
    Modo(f, "EPEC");
    f.ComboBoxMotivoContingencia->SetItemIndex(1);
    ASSERT_TRUE(f.Q_Cte->Locate("ID_CTE", 731014, {}));
    f.Q_Cte->Edit();
    f.Q_Cte->FieldByName("SEL")->SetAsInteger(0);
    f.Q_Cte->Post();
    f.btnEnvia->Click();
    EXPECT_EQ(Cor(f, "CTe: 000007301 : Resultado: 215  Rejeicao: Falha no schema XML"), clRed) << Log(f).join('\n').toStdString();
  });
  EXPECT_EQ(Cte(731001, "situacao"), "D");
  EXPECT_EQ(Cte(731001, "forma_emissao"), "1");
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 0);

  // 10's EPEC is registered before; sent again it is a duplicate, and 10 waits for Resolve.
  const std::string base = (Chave(731014).left(34) + "4" + Chave(731014).mid(35, 8)).toStdString();
  sefaz->ConhecerEPEC(base + Texto("select tavro_fis.digito_chave_acesso('" + base + "') from dual").toStdString());
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência EPEC\r\nInforme o Motivo da Contingência.", mrOk);
    Modo(f, "EPEC");
    f.ComboBoxMotivoContingencia->SetItemIndex(1);
    ASSERT_TRUE(f.Q_Cte->Locate("ID_CTE", 731001, {}));
    f.Q_Cte->Edit();
    f.Q_Cte->FieldByName("SEL")->SetAsInteger(0);
    f.Q_Cte->Post();
    f.btnEnvia->Click();
    EXPECT_EQ(Cor(f, "CTe: 000000010 : Resultado: 573  Rejeicao: Duplicidade de evento"), clRed) << Log(f).join('\n').toStdString();
  });
  EXPECT_EQ(Cte(731014, "situacao"), "P");
  EXPECT_EQ(Cte(731014, "forma_emissao"), "2");
}

}  // namespace
