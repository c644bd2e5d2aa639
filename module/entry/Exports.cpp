#include "module/entry/Exports.h"

#include <memory>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/plugboleto/U_PlugBoleto.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_Ganchos.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_PesquisaGlobal5Report.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "module/printing/U_LayoutNotaFiscal.h"
#include "module/printing/U_RRelacaoCanhotoMotorista.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "platform/ui/StdCtrls.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace {

// Start-up runs on the first call of an export, not from a static initialiser: when the
// host (or a test linked to the library) loads it, no QApplication may exist yet, and the
// forms need one. Every export runs on the host's user-interface thread, so no lock.
bool iniciada = false;

// Frees a form created for one call, whatever happens while it is shown.
struct LiberaForm {
  TF_NotasEntrada*& form;
  ~LiberaForm() { FreeAndNil(form); }
};

template <class T>
T* CriaForm() {
  return new T(Application);  // owned by the application object
}

}  // namespace

void IniciaBiblioteca() {
  if (iniciada) return;
  Application->Initialize();
  // The grid toolkit has no deferred unit initialisations to run here.
  RegistraClassesBancos();
  RegistraIntegracoes();
  RegistrarPlugBoleto();
  // Every hook the units install into one another is in place, or the module does not start.
  ganchos::Verificar();

  // The multi-select dialog outlives LibExit (it goes with the application object); a
  // start-up after LibExit stands for a new load, which brings a new one.
  FreeAndNil(F_PesquisaGlobal5Report);

  F_PesquisaGlobal = CriaForm<TF_PesquisaGlobal>();
  F_PesquisaGlobal2 = CriaForm<TF_PesquisaGlobal2>();
  F_PesquisaGlobal5 = CriaForm<TF_PesquisaGlobal5>();
  F_PesquisaGlobal5Report = CriaForm<TF_PesquisaGlobal5Report>();
  F_Erro = CriaForm<TF_Erro>();
  DataModule_Library = new TDataModule_Library(Application);

  FormatSettings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  iniciada = true;
}

QString LeParametrosSessao() {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("data_base"));
  q->SQL().Add(QStringLiteral("select * from tavro.tavro_session where name like '*BDE*%' order by n_value"));
  q->Open();
  TStringList linhas;
  while (!q->Eof()) {
    QString nome = q->FieldByName(QStringLiteral("name"))->AsString();
    nome.replace(QStringLiteral("*BDE*"), QString(), Qt::CaseSensitive);
    linhas.Add(nome + QStringLiteral("=") + q->FieldByName(QStringLiteral("c_value"))->AsString());
    q->Next();
  }
  q->Close();
  q->SQL().Clear();
  q->SQL().Add(QStringLiteral("delete tavro.tavro_session where name like '*BDE*%'"));
  q->ExecSQL();
  return linhas.Text();
}

void DBSync(void* /*Application*/, void* Handle, void* /*Screen*/) {
  IniciaBiblioteca();
  Application->Initialize();
  Application->OnException = [](TObject* sender, const std::exception& e) {
    if (F_Erro)
      F_Erro->Translate(sender, e);
    else
      Application->ShowException(e);  // after LibExit
  };

  TDatabase& db = *DataModule_Library->Database1;
  db.CloseDataSets();
  db.Close();
  auto* connection = static_cast<sqlengine::Connection*>(Handle);
  db.SetHandle(connection);

  const QString parametros = LeParametrosSessao();

  db.SetHandle(nullptr);
  db.Params().SetText(parametros);
  db.SetHandle(connection);
  // Adopting runs no after-connect step: the host's connection masks the same secrets.
  MascaraSegredos(db);

  DataModule_Library->siLangDispatcher_Main->SetActiveLanguage(
      StrToIntDef(db.Params().Values(QStringLiteral("LANGUAGE")), 1));
}

void DBSyncPontoVenda(void* Handle) {
  IniciaBiblioteca();
  if (!Global_Library) {
    if (!Handle) return;
    Global_Library = new TGlobal_Library(Application);
  }
  Global_Library->AdotaConexao(Handle);
}

void Ex_F_NotasEntrada(void* /*Application*/, bool Modal) {
  IniciaBiblioteca();
  F_NotasEntrada = new TF_NotasEntrada(Application);

  const TDateTime servidor = DataServidor();
  const TDateTime local = Now();

  if (!Modal) {
    F_NotasEntrada->Show();  // stays alive; closing only hides it
    return;
  }
  LiberaForm libera{F_NotasEntrada};
  // A difference of exactly 0.125 day (three hours) still opens.
  if (servidor - 0.125 > local || servidor + 0.125 < local) {
    MessageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."), mtWarning, mbOK);
    return;
  }
  F_NotasEntrada->ShowModal();
}

void Ex_F_Titulo_Pagar(void* /*Application*/, bool Modal) {
  IniciaBiblioteca();
  delete F_Titulo_Pagar;
  F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
  if (!Modal) {
    F_Titulo_Pagar->Show();  // stays alive until LibExit
    return;
  }
  F_Titulo_Pagar->ShowModal();
  FreeAndNil(F_Titulo_Pagar);
}

void LibExit() {
  // The browse's queries need the data module's connection.
  FreeAndNil(F_Titulo_Pagar);
  FreeAndNil(F_Rel_Expedicao);
  FreeAndNil(F_RRelacaoCanhotoMotorista);
  FreeAndNil(F_PesquisaGlobal);
  FreeAndNil(F_PesquisaGlobal2);
  FreeAndNil(F_PesquisaGlobal5);
  FreeAndNil(F_Erro);
  FreeAndNil(DataModule_Library);
  FreeAndNil(Global_Library);
  LimparParametrosEdoc();
  // The grid toolkit has no unit finalisations to run either.
  iniciada = false;
}

int TavroScreenshot(const char* Path) {
  // The payable browse ran its first search when it was shown.
  if (F_Titulo_Pagar && F_Titulo_Pagar->Visible()) {
    Application->ProcessMessages();
    return GrabToPng(*F_Titulo_Pagar, QString::fromUtf8(Path)) ? 0 : 2;
  }
  for (TForm* f : {static_cast<TForm*>(F_Rel_Expedicao), static_cast<TForm*>(F_RRelacaoCanhotoMotorista),
                   static_cast<TForm*>(F_ImprimeDocumento), static_cast<TForm*>(F_LayoutNotaFiscal)})
    if (f && f->Visible()) {
      Application->ProcessMessages();
      return GrabToPng(*f, QString::fromUtf8(Path)) ? 0 : 2;
    }
  if (!F_NotasEntrada || !F_NotasEntrada->Visible()) return 1;
  // The list stays empty until it is run; run it as the user does first (F9).
  if (F_NotasEntrada->b_executa->Enabled()) F_NotasEntrada->b_executa->Click();
  Application->ProcessMessages();
  return GrabToPng(*F_NotasEntrada, QString::fromUtf8(Path)) ? 0 : 2;
}
