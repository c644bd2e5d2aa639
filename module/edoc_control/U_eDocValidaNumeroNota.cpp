/*
 * Lets the dialog finish only when the number typed equals v_numero_nota, which has to be set
 * beforehand. A blank or different number brings a message and returns, leaving the user to try
 * again; only a match reaches the base class's click.
 */
#include "module/edoc_control/U_eDocValidaNumeroNota.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

TF_eDocValidaNumeroNota::TF_eDocValidaNumeroNota(TComponent* AOwner) : TFilter5(AOwner) {
  SetName(QStringLiteral("F_eDocValidaNumeroNota"));
  SetCaption(QStringLiteral("Formulário de Confirmação"));
  SetBounds(0, 0, 300, 150);
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName(QStringLiteral("GroupBox1"));
  GroupBox1->SetParent(this);
  GroupBox1->SetCaption(QStringLiteral("Informe o Número da Nota"));
  GroupBox1->SetBounds(10, 44, 270, 62);
  auto* rotulo = new TLabel(this);
  rotulo->SetParent(GroupBox1);
  rotulo->SetCaption(QStringLiteral("Número"));
  rotulo->SetBounds(12, 28, 50, 16);
  Edit1 = new TEdit(this);
  Edit1->SetName(QStringLiteral("Edit1"));
  Edit1->SetParent(GroupBox1);
  Edit1->SetBounds(66, 24, 150, 22);
  DoCreate();
}

void TF_eDocValidaNumeroNota::SpeedButton2Click(TObject* Sender) {
  // Trimming comes first so that an entry of blanks counts as empty and does not reach the
  // conversion.
  const QString texto = Trim(Edit1->Text());
  if (texto.isEmpty()) {
    MessageDlg(QStringLiteral("É necessário informar o número da Nota!"), mtError, mbOK);
    Edit1->SetFocus();
    return;
  }
  // A text that is no number is the conversion error of the application.
  if (StrToFloat(texto) != v_numero_nota) {
    // The comparison is of numbers, not of text: with 1500 expected, "01500" passes and "1501"
    // ends here, with the entry shown as it was typed.
    MessageDlg(QStringLiteral("O Número de Documento informado (") + Edit1->Text() +
                   QStringLiteral(") não corresponde com a Sequencia correta de Numeração das Notas (") +
                   FloatToStr(v_numero_nota) + QStringLiteral("). Por favor, verifique!"),
               mtError, mbOK);
    return;
  }
  TFilter5::SpeedButton2Click(Sender);
}
