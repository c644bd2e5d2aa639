#pragma once
// A serial port as the screens use one: its line settings, open and close, a splitter of the
// bytes it receives into packets, lamps that follow its state and a setup dialog.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Controls.h"

enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };

struct TComFlowControl {
  bool OutCTSFlow = true;
  bool OutDSRFlow = false;
  TDTRFlowControl ControlDTR = dtrDisable;
  TRTSFlowControl ControlRTS = rtsHandshake;
  bool XonXoffOut = false;
  bool XonXoffIn = false;
  // The preset these flags make up.
  TFlowControl FlowControl() const;
  void SetFlowControl(TFlowControl f);
};

class TComPort : public TComponent {
public:
  explicit TComPort(TComponent* AOwner = nullptr);
  ~TComPort() override;

  // A name as the system knows it ("/dev/ttyUSB0") or a bare device name ("ttyS1").
  QString Port = QStringLiteral("COM2");
  int BaudRate = 9600;
  int DataBits = 8;
  TStopBits StopBits = sbOneStopBit;
  TParityBits Parity = prNone;
  TComFlowControl FlowControl;

  bool Connected() const;
  // Opens with the current settings; a failure raises Exception with the system's reason.
  void Open();
  void Close();
  // The setup dialog ("F_ComPortSetup"): OK copies its choices into the settings.
  void ShowSetupDialog();

  // Received bytes and state changes, for the packet splitters and lamps on this port.
  int AddReceiver(std::function<void(const QByteArray&)> f);
  int AddStateListener(std::function<void(bool)> f);
  void RemoveListener(int id);

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  void Notify(bool connected);
};

// One event per packet: the text between StartString (empty: from the previous packet's end)
// and StopString, without either.
class TComDataPacket : public TComponent {
public:
  explicit TComDataPacket(TComponent* AOwner = nullptr);
  ~TComDataPacket() override;
  TComPort* ComPort() const { return port_; }
  void SetComPort(TComPort* p);
  QString StartString;
  QString StopString;
  std::function<void(TObject* Sender, const QString& Str)> OnPacket;
  // What arrives from the port; public so that the splitting can be driven directly.
  void Receive(const QByteArray& bytes);
  // A packet longer than this without its stop string is dropped up to the next stop string,
  // so a noisy device never grows the buffer past it plus the stop string.
  static constexpr qsizetype MaxPacketSize = 1024;
  // The most bytes the buffer has held since the port was set.
  qsizetype PeakBuffered() const { return peak_; }

private:
  void Split();
  TComPort* port_ = nullptr;
  std::weak_ptr<void> portLife_;
  int listener_ = -1;
  QByteArray buffer_;
  bool inside_ = false;
  bool dropping_ = false;
  qsizetype peak_ = 0;
};

// Lights while its port is connected.
class TComLed : public TControl {
public:
  explicit TComLed(TComponent* AOwner = nullptr);
  ~TComLed() override;
  TComPort* ComPort() const { return port_; }
  void SetComPort(TComPort* p);
  bool State() const { return lit_; }
  // Runs when the lamp goes on or off.
  std::function<void(TObject* Sender, bool lit)> OnChange;

private:
  TComPort* port_ = nullptr;
  std::weak_ptr<void> portLife_;
  int listener_ = -1;
  bool lit_ = false;
  void SetLit(bool v);
};
