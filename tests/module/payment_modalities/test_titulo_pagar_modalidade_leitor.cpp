// The serial bar-code reader against a pseudo-terminal pair made here: the workstation's
// settings row names the pair's device, and what is written on the other side lands in the entry
// the paying bank and modality choose.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "module/framework/U_TAVRO.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payment_modalities/test_modalidade_support.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using modalidadetest::ModalidadeTest;
using ui::testing::ModalScript;
using TForm_ = TF_Titulo_Pagar_Detalhe_Modalidade;

const QString kErroAbertura = QStringLiteral(
    "Problemas ao abrir conexão com o leitor de CodBar!\rVerifique as suas configurações no cadastro de parâmetros ou "
    "no botão \"Leitor\" desta Tela!");

// Both ends of a pseudo-terminal; the reader's side is `nome`.
struct Par {
  int mestre = -1, escravo = -1;
  QString nome;
  Par() {
    char n[256] = {};
    if (openpty(&mestre, &escravo, n, nullptr, nullptr) != 0) return;
    termios t{};
    tcgetattr(escravo, &t);
    cfmakeraw(&t);
    tcsetattr(escravo, TCSANOW, &t);
    nome = QString::fromLocal8Bit(n);
  }
  ~Par() {
    if (mestre >= 0) close(mestre);
    if (escravo >= 0) close(escravo);
  }
  void Escreve(const QByteArray& b) const { ASSERT_EQ(write(mestre, b.constData(), size_t(b.size())), b.size()); }
};

// Runs the event loop until `pronto` holds, for at most five seconds.
bool Espera(const std::function<bool()>& pronto) {
  QElapsedTimer t;
  t.start();
  while (!pronto() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return pronto();
}

class LeitorTest : public ModalidadeTest {
protected:
  void Parametros(const QString& porta, int velocidade = 9600, double parada = 1, const char* paridade = "Nenhum") {
    Exec("delete from tavro_pcp.parametro_balanca");
    sqlengine::Binds b;
    b.set("e", sqlengine::Value::text(NomeEstacao().toUpper().toStdString()));
    b.set("p", sqlengine::Value::text(porta.toStdString()));
    b.set("v", sqlengine::Value::integer(velocidade));
    b.set("s", sqlengine::Value::number(parada));
    b.set("r", sqlengine::Value::text(paridade));
    Exec("insert into tavro_pcp.parametro_balanca (codigo_empresa, estacao, porta_leitor, bits_segundos_leitor, "
         "bits_dados_leitor, bits_parada_leitor, paridade_leitor, controle_fluxo_leitor) values (1, :e, :p, :v, 8, :s, "
         ":r, 'Nenhum')",
         b);
  }
  void NaLinha(const std::function<void(TForm_&, TQuery&)>& passo) {
    Abre(
        [&](TF_Titulo_Pagar_Detalhe& d) {
          ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [&](TForm& f) {
            porta_ = static_cast<TForm_&>(f).ComPortLeitor;
            passo(static_cast<TForm_&>(f), *d.Q_Titulo_Modalidade);
            ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
            return mrCancel;
          });
          d.SpeedButton2->Click();
          // Closing the form frees the device for other screens.
          ASSERT_NE(porta_, nullptr);
          EXPECT_FALSE(porta_->Connected());
        },
        "MOD-9004");
  }
  TComPort* porta_ = nullptr;
};

TEST(LeitorParametros, ValoresQueAPortaAceita) {
  const struct {
    int velocidade, dados;
    double parada;
    const char* paridade;
    const char* fluxo;
    int velocidadeEsperada, dadosEsperados;
    TStopBits paradaEsperada;
    TParityBits paridadeEsperada;
    TFlowControl fluxoEsperado;
  } casos[] = {
      {19200, 7, 1, "Par", "Nenhum", 19200, 7, sbOneStopBit, prEven, fcNone},
      {115200, 9, 1.5, "Ímpar", "Software", 4800, 8, sbOne5StopBits, prOdd, fcSoftware},  // unknown rate and bits stay
      {2400, 5, 2, "Marca", "Hardware", 2400, 5, sbTwoStopBits, prMark, fcHardware},
      {0, 0, 0, "par", "Xon", 4800, 8, sbTwoStopBits, prSpace, fcHardware},  // unknown flow stays
      {38400, 6, 1, "Nenhum", "", 38400, 6, sbOneStopBit, prNone, fcHardware},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.velocidade);
    TComPort porta;
    porta.BaudRate = 4800;
    AplicaParametrosLeitor(porta, {QStringLiteral("/dev/ttyS9"), c.velocidade, c.dados, c.parada,
                                   QString::fromUtf8(c.paridade), QString::fromLatin1(c.fluxo)});
    EXPECT_EQ(porta.Port, "/dev/ttyS9");
    EXPECT_EQ(porta.BaudRate, c.velocidadeEsperada);
    EXPECT_EQ(porta.DataBits, c.dadosEsperados);
    EXPECT_EQ(porta.StopBits, c.paradaEsperada);
    EXPECT_EQ(porta.Parity, c.paridadeEsperada);
    EXPECT_EQ(porta.FlowControl.FlowControl(), c.fluxoEsperado);
  }
  // The port's own settings before any row: COM2, 9600 8N1, CTS and RTS handshake, DTR off.
  const TComPort novo;
  EXPECT_EQ(novo.Port, "COM2");
  EXPECT_EQ(novo.BaudRate, 9600);
  EXPECT_EQ(novo.DataBits, 8);
  EXPECT_EQ(novo.StopBits, sbOneStopBit);
  EXPECT_EQ(novo.Parity, prNone);
  EXPECT_TRUE(novo.FlowControl.OutCTSFlow && !novo.FlowControl.OutDSRFlow && !novo.FlowControl.XonXoffIn &&
              !novo.FlowControl.XonXoffOut);
  EXPECT_EQ(novo.FlowControl.ControlDTR, dtrDisable);
  EXPECT_EQ(novo.FlowControl.ControlRTS, rtsHandshake);
  // Packets end with CR LF; what is split across reads comes together.
  TComDataPacket pacotes;
  pacotes.StopString = QStringLiteral("\r\n");
  QStringList lidos;
  pacotes.OnPacket = [&](TObject*, const QString& t) { lidos << t; };
  pacotes.Receive("123\r");
  pacotes.Receive("\n45\r\n\r\n6");
  EXPECT_EQ(lidos, QStringList({"123", "45", ""}));
}

TEST_F(LeitorTest, LeituraVaiParaAEntradaDoBancoEDaModalidade) {
  Par par;
  ASSERT_FALSE(par.nome.isEmpty());
  Parametros(par.nome, 19200);
  NaLinha([&](TForm_& f, TQuery& m) {
    ASSERT_TRUE(f.ComPortLeitor->Connected());
    EXPECT_EQ(f.ComPortLeitor->BaudRate, 19200);
    EXPECT_TRUE(f.Ctl<TComLed>("ComLedTabDupBancariaBB")->State());
    EXPECT_EQ(f.Ctl<TLabel>("lblLeitorTabDupBancariaBB")->Caption(), "Leitor CodBar ativado");
    EXPECT_EQ(f.Ctl<TLabel>("lblLeitorSicoobCtaTri")->Caption(), "Leitor CodBar ativado");
    EXPECT_EQ(f.Ctl<TLabel>("lblLeitorSofisaCtaTri")->Caption(), "Leitor CodBar");  // no lamp there
    const struct {
      int banco;
      const char* leiaute;
      const char* modalidade;
      const char* entrada;
    } rotas[] = {
        {1, "", "31", "edtCodBarBB"},
        {1, "", "11", "edtCodBarBB"},
        {33, "", "11", "edtCodBarraSantanderCtaTriComCodigoBarra"},
        {33, "", "31", "edtCodBarSantander"},
        {237, "CNAB 240", "31", "edtCodBarBradesco"},
        {237, "CNAB 240", "11", "edtCodBarraBradescoCtaTriComCodigoBarra"},
        {237, "PAGFOR", "11", "ed_Codigo_Barra"},
        {41, "", "30", "edtBanrisulCodBarraTT"},
        {422, "", "COB", "edtSafraCodBarraTT"},
        {637, "", "11", "EdtCodBarraSofisaCtaTriComCodigoBarra"},
        {748, "", "11", "EdtCodBarraSicrediCtaTriComCodigoBarra"},
        {756, "", "31", "EdtCodBarraSicoob"},
    };
    int n = 0;
    for (const auto& r : rotas) {
      SCOPED_TRACE(r.entrada);
      m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(r.banco);
      m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString(r.modalidade);
      f.leiaute_pagfor = QString::fromLatin1(r.leiaute);
      const QString digitos = QStringLiteral("8389000000049900048209812300000000000000000%1").arg(n++ % 10);
      par.Escreve(("  " + digitos + "  \r\n").toLatin1());
      auto* e = f.Ctl<TCustomEdit>(r.entrada);
      EXPECT_TRUE(Espera([&] { return e->Text() == digitos; })) << e->Text().toStdString();
    }
    // A reading does not save or split anything by itself.
    EXPECT_NE(m.FieldByName("CODIGO_BARRA_BOLETO")->AsString().left(4), "8389");
    // Without a paying bank, or with one the table lacks, the reading is dropped with the box.
    for (const bool vazio : {true, false}) {
      if (vazio) m.FieldByName("CODIGO_BANCO_MODALIDADE")->Clear();
      else m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(104);
      ui.expectBox(QStringLiteral("Atenção!\rInforme o Banco da Modalidade para Ler o Codbar!"), mrOk);
      par.Escreve("999\r\n");
      EXPECT_TRUE(Espera([&] { return ui.script().pendingCount() == 0; }));
    }
    // Another showing reads the settings again: an unknown rate keeps the last one, parity "par"
    // (not "Par") is space, stop bits 2.
    Parametros(par.nome, 115200, 2, "par");
    f.AbreLeitor();
    EXPECT_TRUE(f.ComPortLeitor->Connected());
    EXPECT_EQ(f.ComPortLeitor->BaudRate, 19200);
    EXPECT_EQ(f.ComPortLeitor->Parity, prSpace);
    EXPECT_EQ(f.ComPortLeitor->StopBits, sbTwoStopBits);
    // A device that does not exist: the box, a dark lamp, and the form goes on.
    Parametros(QStringLiteral("/dev/tavro-sem-leitor"));
    ui.expectBox(kErroAbertura, mrOk);
    f.AbreLeitor();
    EXPECT_FALSE(f.ComPortLeitor->Connected());
    EXPECT_EQ(f.Ctl<TLabel>("lblLeitorTabDupBancariaBB")->Caption(), "Leitor CodBar desativado");
    // "&Leitor" opens the port chosen in its dialog; a failed opening is told.
    ModalScript::push("F_ComPortSetup", [&](TForm& d) {
      static_cast<TComboBox*>(d.FindComponent(QStringLiteral("cbPorta")))->SetText(par.nome);
      Foto(d, QStringLiteral("leitor_configuracao"));
      return mrOk;
    });
    f.B_Leitor->Click();
    EXPECT_TRUE(f.ComPortLeitor->Connected());
    EXPECT_EQ(f.ComPortLeitor->Port, par.nome);
    ModalScript::push("F_ComPortSetup", [&](TForm& d) {
      static_cast<TComboBox*>(d.FindComponent(QStringLiteral("cbPorta")))->SetText(QStringLiteral("/dev/tavro-nada"));
      return mrOk;
    });
    ui.expectBox(kErroAbertura, mrOk);
    f.B_Leitor->Click();
    EXPECT_FALSE(f.ComPortLeitor->Connected());
    // Cancelled: the port opens again as it was set.
    f.ComPortLeitor->Port = par.nome;
    ModalScript::push("F_ComPortSetup", [](TForm&) { return mrCancel; });
    f.B_Leitor->Click();
    EXPECT_TRUE(f.ComPortLeitor->Connected());
  });
}

// A noisy reader left plugged in: a megabyte without a line end never reaches the entry nor
// grows the buffer past its bound, and the good reading after the noise's line end arrives alone.
TEST_F(LeitorTest, RuidoLongoNaoChegaAEntrada) {
  Par par;
  ASSERT_FALSE(par.nome.isEmpty());
  Parametros(par.nome);
  // Written as fast as the device takes it, the form reading meanwhile.
  fcntl(par.mestre, F_SETFL, fcntl(par.mestre, F_GETFL) | O_NONBLOCK);
  const auto envia = [&](const QByteArray& b) {
    qsizetype feito = 0;
    QElapsedTimer t;
    t.start();
    while (feito < b.size() && t.elapsed() < 30000) {
      const ssize_t n = write(par.mestre, b.constData() + feito, size_t(b.size() - feito));
      if (n > 0) feito += n;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_EQ(feito, b.size());
  };
  NaLinha([&](TForm_& f, TQuery& m) {
    ASSERT_TRUE(f.ComPortLeitor->Connected());
    m.FieldByName("CODIGO_BANCO_MODALIDADE")->SetAsInteger(1);
    m.FieldByName("MODALIDADE_PAGAMENTO")->SetAsString("31");
    auto* e = f.Ctl<TCustomEdit>("edtCodBarBB");
    e->SetText(QStringLiteral("antes"));
    envia(QByteArray(1 << 20, 'x'));
    envia("\r\n");
    // What the noise could still do, it does within these moments.
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < 300; QCoreApplication::processEvents(QEventLoop::AllEvents, 20))
      if (!t.isValid()) t.start();
    EXPECT_EQ(e->Text(), "antes");
    const QString leitura = QStringLiteral("00190500954014481606906809350314337370000000100");
    envia((leitura + QStringLiteral("\r\n")).toLatin1());
    EXPECT_TRUE(Espera([&] { return e->Text() == leitura; })) << e->Text().left(60).toStdString();
    EXPECT_LE(f.ComDataPacketLeitor->PeakBuffered(), TComDataPacket::MaxPacketSize + 2);
  });
}

TEST_F(LeitorTest, SemParametrosNadaAbreNemAvisa) {
  NaLinha([&](TForm_& f, TQuery&) {
    EXPECT_FALSE(f.ComPortLeitor->Connected());
    EXPECT_FALSE(f.Ctl<TComLed>("ComLedSantanderCtaTri")->State());
    EXPECT_EQ(f.Ctl<TLabel>("lblLeitorSantanderCtaTri")->Caption(), "Leitor CodBar desativado");
  });
}

}  // namespace
