#include "module/framework/U_Erro.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QStyle>

#include <memory>

#include "module/framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

TF_Erro* F_Erro = nullptr;

namespace {

const QString kMarcaContabil = QStringLiteral("CTB_ONLINE");

QString TextoDe(const std::exception& E) {
  if (const auto* ex = dynamic_cast<const Exception*>(&E)) return ex->Message();
  return QString::fromUtf8(E.what());
}

std::unique_ptr<TQuery> NovaQuery(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().Add(sql);
  return q;
}

// The parts make one line of SQL, as the server's log shows it.
void ExecutaBloco(std::initializer_list<const char*> partes) {
  QString bloco;
  for (const char* p : partes) bloco += QString::fromUtf8(p);
  NovaQuery(bloco)->ExecSQL();
}

}  // namespace

TF_Erro::TF_Erro(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("F_Erro"));
  SetCaption(QStringLiteral("Mensagem"));
  SetBorderStyle(bsNone);
  SetPosition(poScreenCenter);
  SetColor(clWhite);
  SetBounds(0, 0, 479, 208);

  Image_Fundo = new TImage(this);
  Image_Fundo->SetName(QStringLiteral("Image_Fundo"));
  Image_Fundo->SetParent(this);
  Image_Fundo->SetAlign(alClient);
  Image_Fundo->SetStretch(true);

  Image_Icone = new TImage(this);
  Image_Icone->SetName(QStringLiteral("Image_Icone"));
  Image_Icone->SetParent(this);
  Image_Icone->SetBounds(16, 12, 48, 48);
  if (auto* icone = dynamic_cast<QLabel*>(Image_Icone->Widget()))
    icone->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  Copiarinformaestcnicas1 = new TMenuItem(this);
  Copiarinformaestcnicas1->SetName(QStringLiteral("Copiarinformaestcnicas1"));
  Copiarinformaestcnicas1->SetCaption(QStringLiteral("Copiar informações técnicas"));
  Copiarinformaestcnicas1->OnClick = [this](TObject* s) { Copiarinformaestcnicas1Click(s); };
  PopupMenu1->Items()->Add(Copiarinformaestcnicas1);
  Fechar1 = new TMenuItem(this);
  Fechar1->SetName(QStringLiteral("Fechar1"));
  Fechar1->SetCaption(QStringLiteral("Fechar"));
  Fechar1->SetShortCut(ShortCut(VK_RETURN, 0));
  Fechar1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  PopupMenu1->Items()->Add(Fechar1);

  Memo1 = new TMemo(this);
  Memo1->SetName(QStringLiteral("Memo1"));
  Memo1->SetParent(this);
  Memo1->SetBounds(76, 16, 387, 148);
  Memo1->SetReadOnly(true);
  Memo1->SetColor(clWhite);
  Memo1->SetScrollBars(ssNone);  // bars only when the text needs them
  Memo1->SetPopupMenu(PopupMenu1);
  if (auto* frame = dynamic_cast<QFrame*>(Memo1->Widget())) frame->setFrameShape(QFrame::NoFrame);

  SpeedButton1 = new TSpeedButton(this);
  SpeedButton1->SetName(QStringLiteral("SpeedButton1"));
  SpeedButton1->SetParent(this);
  SpeedButton1->SetCaption(QStringLiteral("&OK"));
  SpeedButton1->SetFlat(true);
  SpeedButton1->SetBounds(383, 174, 80, 26);
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };

  DoCreate();
}

void TF_Erro::Translate(TObject* /*Sender*/, const std::exception& E) {
  const QString mensagem = TextoDe(E);
  // The marker is the on-line accounting's own, in upper case; any other spelling is an
  // ordinary message.
  if (mensagem.contains(kMarcaContabil, Qt::CaseSensitive) && MostraInconsistencias()) return;
  // An accounting failure that left no inconsistency behind is still a failure: the user
  // gets the message rather than nothing.
  MostraMensagem(mensagem);
}

void TF_Erro::MostraMensagem(const QString& mensagem) {
  sMensagemTecnica = mensagem;
  try {
    auto q = NovaQuery(QStringLiteral("select tavro.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    q->ParamByName(QStringLiteral("1")).SetAsString(mensagem);
    q->Open();
    Memo1->Lines()->SetText(q->FieldByName(QStringLiteral("mensagem"))->AsString());
  } catch (...) {
    // Without the database's wording the user still learns of the error, in the plain
    // box; the failure of the read goes on to the caller.
    Application->ShowException(Exception(mensagem));
    throw;
  }
  ShowModal();
}

bool TF_Erro::MostraInconsistencias() {
  ExecutaBloco({"BEGIN", "  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;", "END;"});
  // The list never outlives one error: whatever happens while it is shown, the table is
  // emptied; when showing failed, that first error is the one that propagates.
  bool mostrou = false;
  try {
    mostrou = MostraLista();
  } catch (...) {
    try {
      ZeraInconsistencias();
    } catch (...) {
    }
    throw;
  }
  ZeraInconsistencias();
  return mostrou;
}

bool TF_Erro::MostraLista() {
  auto form = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
  struct Global {
    ~Global() { F_ProcessarContabilizacaoInconsistencia = nullptr; }
  } global;
  F_ProcessarContabilizacaoInconsistencia = form.get();
  TQuery& q = *form->Q_Inconsistencia;
  q.Close();
  q.Open();
  if (q.IsEmpty()) return false;
  form->ShowModal();
  return true;
}

void TF_Erro::ZeraInconsistencias() {
  ExecutaBloco({"BEGIN", "  TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;",
                "  DELETE TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;", "END;"});
}

void TF_Erro::SpeedButton1Click(TObject* /*Sender*/) { SetModalResult(mrOk); }

void TF_Erro::Copiarinformaestcnicas1Click(TObject* /*Sender*/) {
  TStringList lista;
  lista.Add(QStringLiteral("****** Mensagem Exibida ******"));
  lista.Add(Memo1->Text());
  lista.Add(QString());
  lista.Add(QStringLiteral("****** Mensagem Técnica ******"));
  lista.Add(sMensagemTecnica);
  QGuiApplication::clipboard()->setText(lista.Text());
}
