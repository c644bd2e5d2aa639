// The optical bar-code reader on a serial port: its settings per company and workstation, one
// reading per packet written into the paying bank's code entry, and the lamps of the pages.
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Boleto.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DBGrids.h"

using namespace modalidade;

namespace {

// Connects a serial bar-code reader to the form and routes what it reads. LigaLeitor has to run
// first: it creates the port, the packet splitter, the settings query and the lamps that the other
// methods use without testing. AbreLeitor then loads the settings of the current company and
// workstation, applies them through AplicaParametrosLeitor and opens the port. From there each
// packet reaches ComDataPacketLeitorPacket, which asks EntradaDoLeitor for the edit to fill.
// FormClose gives the port back.
const QString kErroAbertura = QStringLiteral(
    "Problemas ao abrir conexão com o leitor de CodBar!\rVerifique as suas configurações no cadastro de parâmetros ou "
    "no botão \"Leitor\" desta Tela!");

// Where a reading goes: the bar-code bills' entry for modality "11", the slip entry otherwise.
struct TRotaLeitor {
  int banco;
  int cnab240;  // 237 only: 1 the "CNAB 240" layout, 0 any other; -1 any bank
  const char* contas;
  const char* outras;
};

// Searched from the top, first match wins. A row with the same name in both columns ignores the
// modality. Bank 237 needs two rows because its layout changes the entry; the others carry -1 and
// match under either layout.
const TRotaLeitor kRotas[] = {
    {1, -1, "edtCodBarBB", "edtCodBarBB"},
    {33, -1, "edtCodBarraSantanderCtaTriComCodigoBarra", "edtCodBarSantander"},
    {41, -1, "EdtCodBarraBanrisulCtaTriComCodigoBarra", "edtBanrisulCodBarraTT"},
    {237, 1, "edtCodBarraBradescoCtaTriComCodigoBarra", "edtCodBarBradesco"},
    {237, 0, "ed_Codigo_Barra", "ed_Codigo_Barra"},
    {341, -1, "edtCodBarItau", "edtCodBarItau"},
    {356, -1, "edtCodBarReal", "edtCodBarReal"},
    {399, -1, "edtCodBarHSBC", "edtCodBarHSBC"},
    {409, -1, "edtCodBarUnb", "edtCodBarUnb"},
    // Safra's slip page has an entry and a lamp: its readings go there.
    {422, -1, "edtSafraCodBarraTT", "edtSafraCodBarraTT"},
    {637, -1, "EdtCodBarraSofisaCtaTriComCodigoBarra", "edtSofisaCodBarraTT"},
    {745, -1, "edtCodBarCtb", "edtCodBarCtb"},
    {748, -1, "EdtCodBarraSicrediCtaTriComCodigoBarra", "Edt_CodBarraSicredi"},
    {756, -1, "EdtCodBarraSicoobCtaTriComCodigoBarra", "EdtCodBarraSicoob"},
};

// The bar-code bills' pages with a lamp; the slip pages all have one.
const char* const kLampadasContas[] = {"BradescoCtaTri", "SantanderCtaTri", "SicoobCtaTri", "SicrediCtaTri"};

}  // namespace

// Gives the component name of the edit, or nullptr for a bank without a route. Bank 237 with "CNAB
// 240" and modality "11" gives edtCodBarraBradescoCtaTriComCodigoBarra; the same bank with another
// layout text gives ed_Codigo_Barra whatever the modality.
const char* EntradaDoLeitor(int banco, const QString& leiautePagfor, const QString& modalidade) {
  const int cnab = leiautePagfor == QLatin1String("CNAB 240") ? 1 : 0;
  for (const TRotaLeitor& r : kRotas)
    if (r.banco == banco && (r.cnab240 < 0 || r.cnab240 == cnab))
      return modalidade == QLatin1String("11") ? r.contas : r.outras;
  return nullptr;
}

// Unknown values are handled in two ways. Speed, data bits and flow control keep what the port
// already has, while stop bits and parity have a final default: anything but 1 or 1.5 becomes two
// stop bits, and any unlisted parity name becomes prSpace.
void AplicaParametrosLeitor(TComPort& porta, const TParametrosLeitor& p) {
  porta.Port = p.porta;
  // A speed outside this list, 57600 for instance, leaves BaudRate as it was.
  for (int v : {2400, 4800, 9600, 14400, 19200, 38400})
    if (p.velocidade == v) porta.BaudRate = v;
  if (p.dados >= 5 && p.dados <= 8) porta.DataBits = p.dados;
  // Comparing with 1.5 by equality works because 1.5 has an exact binary form.
  porta.StopBits = p.parada == 1 ? sbOneStopBit : p.parada == 1.5 ? sbOne5StopBits : sbTwoStopBits;
  // The accented name goes through fromUtf8, since QLatin1String would take each byte of its "Í"
  // for a separate character and never match.
  const QString& t = p.paridade;
  porta.Parity = t == QLatin1String("Nenhum")                ? prNone
                 : t == QLatin1String("Par")                 ? prEven
                 : t == QString::fromUtf8("Ímpar")           ? prOdd
                 : t == QLatin1String("Marca")               ? prMark
                                                             : prSpace;
  if (p.fluxo == QLatin1String("Nenhum")) porta.FlowControl.SetFlowControl(fcNone);
  else if (p.fluxo == QLatin1String("Hardware")) porta.FlowControl.SetFlowControl(fcHardware);
  else if (p.fluxo == QLatin1String("Software")) porta.FlowControl.SetFlowControl(fcSoftware);
}

// The port and the packet splitter are created with the form as owner, while the query belongs to
// its unique_ptr. Nothing is opened here; that is left to AbreLeitor. The grids and the fixed
// lamps must already be on the form, as they are looked up by name below.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaLeitor() {
  ComPortLeitor = new TComPort(this);
  ComPortLeitor->SetName(QStringLiteral("ComPortLeitor"));
  ComDataPacketLeitor = new TComDataPacket(this);
  ComDataPacketLeitor->SetName(QStringLiteral("ComDataPacketLeitor"));
  ComDataPacketLeitor->SetComPort(ComPortLeitor);
  ComDataPacketLeitor->StopString = QStringLiteral("\r\n");
  ComDataPacketLeitor->OnPacket = [this](TObject* s, const QString& t) { ComDataPacketLeitorPacket(s, t); };
  Q_Parametro_Balanca = std::make_unique<TQuery>();
  Q_Parametro_Balanca->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_Parametro_Balanca->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #6018 */ * FROM Tavro_Pcp.PARAMETRO_BALANCA\n WHERE codigo_empresa = :codigo_empresa\n"
      "   AND estacao = :estacao"));
  B_Leitor->OnClick = [this](TObject* s) { B_LeitorClick(s); };

  // Builds a lamp and its label. The label pointer is captured by value because the local variable
  // is gone when the lamp changes. The handler is set before the port is attached, so a change
  // reported from then on finds it in place.
  const auto lampada = [this](TWinControl* pai, const QString& sufixo, int left, int top) {
    auto* led = Cria<TComLed>(this, pai, QStringLiteral("ComLed") + sufixo, left, top, 16, 16);
    auto* rotulo = Cria<TLabel>(this, pai, QStringLiteral("lblLeitor") + sufixo, left + 22, top + 1, 170, 14);
    rotulo->SetCaption(QStringLiteral("Leitor CodBar desativado"));
    led->OnChange = [rotulo](TObject*, bool aceso) {
      rotulo->SetCaption(aceso ? QStringLiteral("Leitor CodBar ativado") : QStringLiteral("Leitor CodBar desativado"));
    };
    led->SetComPort(ComPortLeitor);
  };
  // Beside each slip page's field grid, at its foot: the bank and type edits take its head.
  for (const TPaginaBoleto& p : PaginasBoleto()) {
    const QString sub = QString::fromLatin1(p.sub);
    // The cast also gives null when no such component exists, so a slip page without a grid is
    // skipped.
    auto* grade = dynamic_cast<TDBGrid*>(FindComponent(QStringLiteral("grdCampos") + sub));
    if (!grade) continue;
    TWinControl* painel = grade->Parent();
    // Placed on the panel's parent, 8 pixels right of the panel and 20 above its bottom edge: a
    // panel at left 10, top 40, 300 wide and 200 high puts the lamp at 318, 220.
    lampada(painel->Parent(), sub, painel->Left() + painel->Width() + 8, painel->Top() + painel->Height() - 20);
  }
  for (const char* sufixo : kLampadasContas) {
    const QString s = QString::fromLatin1(sufixo);
    // These lamps and labels are found by name rather than created, so they only need wiring. The
    // temporary byte array lives until the end of the statement, long enough for the lookup.
    TComLed* led = Ctl<TComLed>(("ComLed" + s).toLatin1().constData());
    TLabel* rotulo = Ctl<TLabel>(("lblLeitor" + s).toLatin1().constData());
    led->OnChange = [rotulo](TObject*, bool aceso) {
      rotulo->SetCaption(aceso ? QStringLiteral("Leitor CodBar ativado") : QStringLiteral("Leitor CodBar desativado"));
    };
    led->SetComPort(ComPortLeitor);
  }
}

// Closes the port and the query before anything else, so it can be called again and the settings
// go to a closed port. Any failure, in the query or in the port, ends in the same box and does not
// reach the caller.
void TF_Titulo_Pagar_Detalhe_Modalidade::AbreLeitor() {
  try {
    ComPortLeitor->Close();
    Q_Parametro_Balanca->Close();
    Q_Parametro_Balanca->ParamByName(QStringLiteral("codigo_empresa")).SetValue(EmpresaAtual());
    // The name is bound in upper case, so under a case-sensitive comparison the stored estacao
    // must be in upper case as well.
    Q_Parametro_Balanca->ParamByName(QStringLiteral("estacao")).SetAsString(NomeEstacao().toUpper());
    Q_Parametro_Balanca->Open();
    // A workstation without a settings row is no error: the port stays closed and no message
    // appears.
    if (Q_Parametro_Balanca->IsEmpty()) return;
    const auto c = [this](const char* n) { return Q_Parametro_Balanca->FieldByName(QString::fromLatin1(n)); };
    TParametrosLeitor p;
    p.porta = c("PORTA_LEITOR")->AsString();
    p.velocidade = c("BITS_SEGUNDOS_LEITOR")->AsInteger();
    p.dados = c("BITS_DADOS_LEITOR")->AsInteger();
    p.parada = c("BITS_PARADA_LEITOR")->AsFloat();
    p.paridade = c("PARIDADE_LEITOR")->AsString();
    p.fluxo = c("CONTROLE_FLUXO_LEITOR")->AsString();
    AplicaParametrosLeitor(*ComPortLeitor, p);
    ComDataPacketLeitor->StartString.clear();
    ComDataPacketLeitor->StopString = QStringLiteral("\r\n");
    ComPortLeitor->Open();
  } catch (const Exception&) {
    MessageDlg(kErroAbertura, mtError, mbOK);
  }
}

// The port is closed while its settings are changed and reopened afterwards. The choices live on
// the port object and are not written to the settings table here, so the next AbreLeitor applies
// the stored values again.
void TF_Titulo_Pagar_Detalhe_Modalidade::B_LeitorClick(TObject*) {
  try {
    ComPortLeitor->Close();
    ComPortLeitor->ShowSetupDialog();
    ComPortLeitor->Open();
  } catch (const Exception&) {
    // Told rather than swallowed: the user has just asked for this port.
    MessageDlg(kErroAbertura, mtError, mbOK);
  }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ComDataPacketLeitorPacket(TObject*, const QString& Str) {
  // Takes off blanks and any line-end characters around the code before it reaches the edit.
  const QString leitura = Str.trimmed();
  if (!MainTable || !MainTable->Active()) return;
  const char* entrada = EntradaDoLeitor(int(Numero("CODIGO_BANCO_MODALIDADE")), leiaute_pagfor, Codigo());
  // Reached both when the row has no bank yet and when its bank is not in kRotas.
  if (!entrada) {
    MessageDlg(QStringLiteral("Atenção!\rInforme o Banco da Modalidade para Ler o Codbar!"), mtError, mbOK);
    return;
  }
  // Replaces the whole text, so a second reading overwrites the first instead of being appended.
  Ctl<TCustomEdit>(entrada)->SetText(leitura);
}

// The inherited close may change Action, so the port is released only after it has run. If the
// close is refused (caNone), the form stays open and the reader goes on working.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormClose(TObject* Sender, TCloseAction& Action) {
  // A closed invoice's row is only looked at: closing asks nothing and stores nothing.
  if (!(F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->v_nota_entrada_fechado)) TF_DetailGrid2::FormClose(Sender, Action);
  // The device is free for other screens while the form is closed.
  if (Action != caNone) ComPortLeitor->Close();
}
