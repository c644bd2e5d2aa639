/*
 * Runs a serial port on QSerialPort, cuts the received bytes into text packets and shows the
 * connection as a lamp. Bytes go from readyRead to the registered receivers; TComDataPacket is
 * one, and it buffers them until Split can hand whole packets to OnPacket. Open and Close tell the
 * state listeners through Notify, which is how TComLed changes colour. The settings are plain
 * fields that Open applies, so a change made in the setup dialog reaches the device at the next
 * Open. Packets and lamps check the port's life token before they unregister from it.
 */
#include "platform/serial/ComPort.h"

#include <QFrame>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// Derives the mode from the separate line settings. A mix that fits none of the three patterns,
// such as XonXoffIn without XonXoffOut, is fcCustom.
TFlowControl TComFlowControl::FlowControl() const {
  if (OutCTSFlow && ControlRTS == rtsHandshake && !XonXoffIn && !XonXoffOut) return fcHardware;
  if (!OutCTSFlow && !OutDSRFlow && ControlRTS != rtsHandshake && ControlDTR != dtrHandshake && XonXoffIn && XonXoffOut)
    return fcSoftware;
  if (!OutCTSFlow && !OutDSRFlow && ControlRTS != rtsHandshake && ControlDTR != dtrHandshake && !XonXoffIn && !XonXoffOut)
    return fcNone;
  return fcCustom;
}

// Writes the pattern that FlowControl() reads back as the same mode. fcCustom has no single
// pattern, so it leaves the fields alone. The other modes also set ControlDTR to dtrDisable, which
// makes Open lower that line.
void TComFlowControl::SetFlowControl(TFlowControl f) {
  if (f == fcCustom) return;
  OutCTSFlow = f == fcHardware;
  OutDSRFlow = false;
  ControlDTR = dtrDisable;
  ControlRTS = f == fcHardware ? rtsHandshake : rtsDisable;
  XonXoffIn = XonXoffOut = f == fcSoftware;
}

// One counter numbers both maps, so an id belongs to a single listener and RemoveListener can
// erase it from both without knowing its kind. Ids start at 1, and listeners run in the order they
// were added.
struct TComPort::Impl {
  QSerialPort port;
  int next = 0;
  std::map<int, std::function<void(const QByteArray&)>> receivers;
  std::map<int, std::function<void(bool)>> states;
};

TComPort::TComPort(TComponent* AOwner) : TComponent(AOwner), d_(std::make_unique<Impl>()) {
  QObject::connect(&d_->port, &QSerialPort::readyRead, &d_->port, [this] {
    // A chunk ends wherever the driver stopped, so receivers must expect half a packet or several
    // at once.
    const QByteArray bytes = d_->port.readAll();
    // A receiver may remove itself while it runs.
    const auto copia = d_->receivers;
    for (const auto& [id, f] : copia) f(bytes);
  });
  QObject::connect(&d_->port, &QSerialPort::errorOccurred, &d_->port, [this](QSerialPort::SerialPortError e) {
    // A device unplugged while open: the port is of no use until opened again.
    if (e == QSerialPort::ResourceError && d_->port.isOpen()) Close();
  });
}

// The listeners are dropped first and the port is closed directly, not through Close(), so nobody
// is called back while this object is going away.
TComPort::~TComPort() {
  d_->receivers.clear();
  d_->states.clear();
  if (d_->port.isOpen()) d_->port.close();
}

bool TComPort::Connected() const { return d_->port.isOpen(); }

// Does nothing when already open. The settings are applied after the device opens; a refused one
// closes it again and throws, so the caller ends up with either a configured port or a closed one.
void TComPort::Open() {
  if (Connected()) return;
  QSerialPort& p = d_->port;
  p.setPortName(Port);
  if (!p.open(QIODevice::ReadWrite))
    throw Exception(QStringLiteral("Não foi possível abrir a porta %1: %2").arg(Port, p.errorString()));
  const auto falha = [&](const char* o) {
    // The reason is read before close(), which resets the device's error string.
    const QString motivo = p.errorString();
    p.close();
    throw Exception(QStringLiteral("A porta %1 recusou %2: %3").arg(Port, QString::fromLatin1(o), motivo));
  };
  if (!p.setBaudRate(BaudRate)) falha("a velocidade");
  if (!p.setDataBits(QSerialPort::DataBits(DataBits))) falha("os bits de dados");
  // Indexed by the enum's number, as is the parity table below, so the entries must stay in the
  // order of TStopBits and TParityBits.
  const QSerialPort::StopBits parada[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
  if (!p.setStopBits(parada[StopBits])) falha("os bits de parada");
  const QSerialPort::Parity paridade[] = {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                                          QSerialPort::MarkParity, QSerialPort::SpaceParity};
  if (!p.setParity(paridade[Parity])) falha("a paridade");
  const TFlowControl f = FlowControl.FlowControl();
  // Qt offers three modes, so fcCustom is opened as HardwareControl along with fcHardware.
  const QSerialPort::FlowControl fluxo = f == fcSoftware   ? QSerialPort::SoftwareControl
                                         : f == fcNone     ? QSerialPort::NoFlowControl
                                                           : QSerialPort::HardwareControl;
  if (!p.setFlowControl(fluxo)) falha("o controle de fluxo");
  // The modem lines are a wish: devices without them (and pseudo-terminals) still read.
  if (FlowControl.ControlDTR != dtrHandshake) p.setDataTerminalReady(FlowControl.ControlDTR == dtrEnable);
  // Clears an error that a refused DTR request may have left, since that refusal is tolerated.
  p.clearError();
  // Comes last, so listeners hear of the port once it is fully set up, and not at all when Open
  // throws.
  Notify(true);
}

// Listeners run after the port is closed, so Connected() is already false for them. Closing twice
// notifies once.
void TComPort::Close() {
  if (!Connected()) return;
  d_->port.close();
  Notify(false);
}

void TComPort::Notify(bool connected) {
  // Iterating over a copy lets a listener add or remove listeners while it runs.
  const auto copia = d_->states;
  for (const auto& [id, f] : copia) f(connected);
}

int TComPort::AddReceiver(std::function<void(const QByteArray&)> f) {
  d_->receivers[++d_->next] = std::move(f);
  return d_->next;
}

int TComPort::AddStateListener(std::function<void(bool)> f) {
  d_->states[++d_->next] = std::move(f);
  return d_->next;
}

void TComPort::RemoveListener(int id) {
  d_->receivers.erase(id);
  d_->states.erase(id);
}

// ---------------------------------------------------------------- setup dialog

namespace {

const int kVelocidades[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
// The positions in this and the next two lists are cast to and from TParityBits, TStopBits and
// TFlowControl, so reordering the texts would change which setting is stored.
const char* const kParidades[] = {"Nenhuma", "Ímpar", "Par", "Marca", "Espaço"};
const char* const kParadas[] = {"1", "1,5", "2"};
const char* const kFluxos[] = {"Hardware", "Software", "Nenhum"};

// Adds one labelled row and moves y down for the next. Six rows take y from 12 to 192, so the
// buttons sit at 200 and end at 227, inside the client height of 232.
TComboBox* Linha(TForm* f, const char* rotulo, const QString& nome, int& y) {
  auto* l = new TLabel(f);
  l->SetParent(f);
  l->SetCaption(QString::fromUtf8(rotulo));
  l->SetBounds(12, y + 3, 110, 16);
  auto* c = new TComboBox(f);
  c->SetName(nome);
  c->SetParent(f);
  c->SetBounds(128, y, 180, 23);
  c->SetStyle(csDropDownList);
  y += 30;
  return c;
}

}  // namespace

void TComPort::ShowSetupDialog() {
  TForm f;
  f.SetName(QStringLiteral("F_ComPortSetup"));
  f.SetCaption(QStringLiteral("Configuração da Porta Serial"));
  f.SetBorderStyle(bsDialog);
  f.SetClientWidth(320);
  f.SetClientHeight(232);
  int y = 12;
  TComboBox* porta = Linha(&f, "Porta", QStringLiteral("cbPorta"), y);
  // Editable, unlike the other rows, so a port that is not in the detected list can be typed.
  porta->SetStyle(csDropDown);
  for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts()) porta->Items()->Add(i.systemLocation());
  porta->SetText(Port);
  TComboBox* velocidade = Linha(&f, "Velocidade", QStringLiteral("cbVelocidade"), y);
  for (int v : kVelocidades) velocidade->Items()->Add(QString::number(v));
  velocidade->SetItemIndex(velocidade->Items()->IndexOf(QString::number(BaudRate)));
  TComboBox* dados = Linha(&f, "Bits de dados", QStringLiteral("cbDados"), y);
  for (int b = 5; b <= 8; ++b) dados->Items()->Add(QString::number(b));
  // The list starts at 5 bits, so 8 data bits is index 3; the OK path adds the 5 back.
  dados->SetItemIndex(DataBits - 5);
  TComboBox* parada = Linha(&f, "Bits de parada", QStringLiteral("cbParada"), y);
  for (const char* t : kParadas) parada->Items()->Add(QString::fromUtf8(t));
  parada->SetItemIndex(StopBits);
  TComboBox* paridade = Linha(&f, "Paridade", QStringLiteral("cbParidade"), y);
  for (const char* t : kParidades) paridade->Items()->Add(QString::fromUtf8(t));
  paridade->SetItemIndex(Parity);
  TComboBox* fluxo = Linha(&f, "Controle de fluxo", QStringLiteral("cbFluxo"), y);
  for (const char* t : kFluxos) fluxo->Items()->Add(QString::fromUtf8(t));
  // A custom mix shows as no selection, and pressing OK without choosing a mode keeps it.
  fluxo->SetItemIndex(FlowControl.FlowControl() == fcCustom ? -1 : FlowControl.FlowControl());
  for (const auto& [caption, resultado, left] : {std::tuple{"OK", int(mrOk), 148}, {"Cancelar", int(mrCancel), 232}}) {
    auto* b = new TButton(&f);
    b->SetParent(&f);
    b->SetCaption(QString::fromLatin1(caption));
    b->SetModalResult(resultado);
    b->SetBounds(left, y + 8, 78, 27);
    if (resultado == mrOk) b->SetDefault(true);
    else b->SetCancel(true);
  }
  if (f.ShowModal() != mrOk) return;
  Port = porta->Text().trimmed();
  // A negative index means nothing is selected; the field then keeps its value. The same holds for
  // the rows below.
  if (velocidade->ItemIndex() >= 0) BaudRate = velocidade->Items()->Strings(velocidade->ItemIndex()).toInt();
  if (dados->ItemIndex() >= 0) DataBits = dados->ItemIndex() + 5;
  if (parada->ItemIndex() >= 0) StopBits = TStopBits(parada->ItemIndex());
  if (paridade->ItemIndex() >= 0) Parity = TParityBits(paridade->ItemIndex());
  if (fluxo->ItemIndex() >= 0) FlowControl.SetFlowControl(TFlowControl(fluxo->ItemIndex()));
}

// ---------------------------------------------------------------- packets

TComDataPacket::TComDataPacket(TComponent* AOwner) : TComponent(AOwner) {}

TComDataPacket::~TComDataPacket() { SetComPort(nullptr); }

// Unregisters from the old port first, unless that port is already gone, when port_ must not be
// touched. The buffer and flags are reset so that half a packet from one port is not joined to
// bytes from another.
void TComDataPacket::SetComPort(TComPort* p) {
  if (port_ && !portLife_.expired()) port_->RemoveListener(listener_);
  port_ = p;
  buffer_.clear();
  inside_ = false;
  dropping_ = false;
  peak_ = 0;
  if (!p) return;
  portLife_ = p->LifeToken();
  listener_ = p->AddReceiver([this](const QByteArray& b) { Receive(b); });
}

void TComDataPacket::Receive(const QByteArray& bytes) {
  // Taken in slices that fit the bound, so that no burst grows the buffer past it.
  const qsizetype limite = MaxPacketSize + qsizetype(StopString.toLatin1().size());
  for (qsizetype pos = 0; pos < bytes.size();) {
    // With a maximum of 10 and a two-byte stop string the bound is 12, so a 30-byte burst enters
    // an empty buffer 12 bytes at first. Taking at least one byte keeps the loop moving even when
    // the buffer is already at the bound.
    const qsizetype parte = std::max<qsizetype>(1, limite - buffer_.size());
    buffer_ += bytes.mid(pos, parte);
    pos += parte;
    peak_ = std::max(peak_, buffer_.size());
    Split();
  }
}

// Takes as many packets as the buffer holds and keeps the rest for the next call. With "<" and ">"
// as markers, "x<12>y<3" delivers "12", discards "x" and "y", and waits inside a packet with "3".
void TComDataPacket::Split() {
  const QByteArray inicio = StartString.toLatin1(), fim = StopString.toLatin1();
  for (;;) {
    if (dropping_) {
      const qsizetype j = buffer_.indexOf(fim);
      if (j < 0) {
        // Keep what could still be the stop string's beginning.
        buffer_ = buffer_.right(fim.size() - 1);
        return;
      }
      buffer_.remove(0, j + fim.size());
      dropping_ = false;
    }
    if (!inside_) {
      if (inicio.isEmpty()) {
        inside_ = true;
      } else {
        const qsizetype i = buffer_.indexOf(inicio);
        if (i < 0) {
          // Keep what could still be the start string's beginning.
          buffer_ = buffer_.right(inicio.size() - 1);
          return;
        }
        buffer_.remove(0, i + inicio.size());
        inside_ = true;
      }
    }
    // Without a stop string, whatever has arrived after the start string is delivered as one
    // packet.
    if (fim.isEmpty()) {
      if (buffer_.isEmpty()) return;
      const QString texto = QString::fromLatin1(buffer_);
      buffer_.clear();
      inside_ = false;
      if (OnPacket) OnPacket(this, texto);
      return;
    }
    const qsizetype j = buffer_.indexOf(fim);
    if (j < 0) {
      // The stop string's length is allowed for, so a text of full size whose stop is half
      // received still waits: 10 + 1 is under 12. At 12 bytes without a stop, the text is too
      // long.
      if (buffer_.size() < MaxPacketSize + fim.size()) return;
      // Longer than any reading: noise, dropped up to the next stop string.
      inside_ = false;
      dropping_ = true;
      continue;
    }
    const QString texto = QString::fromLatin1(buffer_.left(j));
    buffer_.remove(0, j + fim.size());
    inside_ = false;
    // The packet is already out of the buffer and the state reset, so the handler may call
    // SetComPort. It must not delete this object, because the loop goes on using it.
    if (OnPacket) OnPacket(this, texto);
  }
}

// ---------------------------------------------------------------- lamp

TComLed::TComLed(TComponent* AOwner) : TControl(AOwner, new QFrame, clGreen) {
  static_cast<QFrame*>(Widget())->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  SetBounds(0, 0, 16, 16);
  SetColor(clGray);
}

TComLed::~TComLed() { SetComPort(nullptr); }

void TComLed::SetComPort(TComPort* p) {
  if (port_ && !portLife_.expired()) port_->RemoveListener(listener_);
  port_ = p;
  if (!p) return;
  portLife_ = p->LifeToken();
  listener_ = p->AddStateListener([this](bool c) { SetLit(c); });
  // Listeners hear about changes from now on, so the present state has to be fetched once here.
  SetLit(p->Connected());
}

// Repeated states are ignored, so OnChange fires on real changes, with lit_ and the colour already
// updated.
void TComLed::SetLit(bool v) {
  if (v == lit_) return;
  lit_ = v;
  SetColor(v ? clLime : clGray);
  if (OnChange) OnChange(this, v);
}
