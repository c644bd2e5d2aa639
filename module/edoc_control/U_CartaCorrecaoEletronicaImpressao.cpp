/*
 * Prints the latest correction letter of a note by one of three ways: the document server prints
 * it, the server delivers a PDF that is printed locally, or the company's component renders that
 * PDF from the stored XML. The route of vEmpresa and the check box choose between them, so
 * vEmpresa must be set before the form is shown. The dialog holds no letter data itself; it reads
 * the queries of the open list, which must stay alive while the dialog is used.
 */
#include "module/edoc_control/U_CartaCorrecaoEletronicaImpressao.h"

#include "module/edoc_control/U_CartaCorrecaoEletronica.h"
#include "module/edoc_control/U_CartaCorrecao_p.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/U_Controles.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

#include <QSaveFile>

#include <memory>

TF_CartaCorrecaoEletronicaImpressao* F_CartaCorrecaoEletronicaImpressao = nullptr;

using abas::Cria;

TF_CartaCorrecaoEletronicaImpressao::TF_CartaCorrecaoEletronicaImpressao(TComponent* AOwner) : TF_Single_Form5(AOwner) {
  F_CartaCorrecaoEletronicaImpressao = this;
  SetName(QStringLiteral("F_CartaCorrecaoEletronicaImpressao"));
  SetCaption(QStringLiteral("Carta de Correção Eletrônica - Impressão"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 400, 190);
  B_Print = new TSpeedButton(this);
  B_Print->SetName(QStringLiteral("B_Print"));
  B_Print->SetParent(ToolBar1);
  B_Print->SetCaption(QStringLiteral("&Imprime"));
  B_Print->SetHint(QStringLiteral("Imprimir CCe"));
  B_Print->SetShowHint(true);
  B_Print->SetFlat(true);
  B_Print->SetBounds(0, 0, 80, 26);
  ToolBar1->Arrange();
  // The button is created here rather than inherited, so its click has to be wired by hand.
  B_Print->OnClick = [this](TObject* s) { B_PrintClick(s); };
  GroupBox1 = Cria<TGroupBox>(this, this, "GroupBox1", 8, 44, 380, 110);
  GroupBox1->SetCaption(QStringLiteral("Gerenciador e-Doc"));
  Label1 = Cria<TLabel>(this, GroupBox1, "Label1", 12, 24, 200, 16);
  Label1->SetCaption(QStringLiteral("Impressão"));
  CheckUtilizaImpressaoEdoc = Cria<TCheckBox>(this, GroupBox1, "CheckUtilizaImpressaoEdoc", 12, 44, 250, 20);
  CheckUtilizaImpressaoEdoc->SetCaption(QStringLiteral("Utilizar Gerenciador eDoc"));
  CheckUtilizaImpressaoEdoc->OnClick = [this](TObject* s) { CheckUtilizaImpressaoEdocClick(s); };
  ComboBoxImpressoras = Cria<TComboBox>(this, GroupBox1, "ComboBoxImpressoras", 12, 72, 356, 24);
  ComboBoxImpressoras->SetStyle(csDropDownList);
  DoCreate();
}

TF_CartaCorrecaoEletronicaImpressao::~TF_CartaCorrecaoEletronicaImpressao() {
  // Leaves the global alone when a later dialog has replaced this one in it.
  if (F_CartaCorrecaoEletronicaImpressao == this) F_CartaCorrecaoEletronicaImpressao = nullptr;
}

namespace {

// The list the dialog prints a letter of: the one of the company's route.
TF_CartaCorrecaoEletronica& ListaCartaCorrecaoEletronicaImpressao(int empresa) {
  // Same choice as in the letter's dialog: "M" takes the server list, any other route the
  // components list. Here a missing list raises an exception, so callers can use the reference
  // without a check.
  TF_CartaCorrecaoEletronica* l =
      ObterMensageiro(empresa) != QLatin1String("M") ? F_CartaCorrecaoEletronicaComponente : F_CartaCorrecaoEletronica;
  if (!l) throw Exception(QStringLiteral("Nenhuma carta de correção aberta para impressão."));
  return *l;
}

// The text is written as UTF-8 and appears under its final name only after a successful commit;
// open, write and commit failures all raise the same exception.
void GravaTextoCartaCorrecaoEletronicaImpressao(const QString& arquivo, const QString& texto) {
  QSaveFile f(arquivo);
  const QByteArray dados = texto.toUtf8();
  if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo + QStringLiteral(": ") + f.errorString());
}

}  // namespace

void TF_CartaCorrecaoEletronicaImpressao::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  // Leaving here skips the preferences and the printer list, so the check box keeps its initial
  // state and the user can't change it.
  if (ObterMensageiro(vEmpresa) != QLatin1String("M")) {
    // Only local printing for a company outside the document server.
    GroupBox1->SetEnabled(false);
    return;
  }
  TQuery* pref = ListaCartaCorrecaoEletronicaImpressao(vEmpresa).Q_UsuarioPreferencias;
  // A closed or empty preferences query counts as not using the server's printing.
  const bool servidor = pref->Active() && !pref->IsEmpty() &&
                        pref->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->AsInteger() != 0;
  CheckUtilizaImpressaoEdoc->SetChecked(servidor);
  // Called directly so that the printer list is also set up when the value just assigned equals
  // the one the box already had.
  CheckUtilizaImpressaoEdocClick(CheckUtilizaImpressaoEdoc);
}

// Unchecked, the printer list is emptied and hidden. Checked, it is rebuilt from the list's
// queries, where a closed or empty query gives an empty string instead of an error.
void TF_CartaCorrecaoEletronicaImpressao::CheckUtilizaImpressaoEdocClick(TObject*) {
  if (!CheckUtilizaImpressaoEdoc->Checked()) {
    ComboBoxImpressoras->Items()->Clear();
    ComboBoxImpressoras->SetVisible(false);
    return;
  }
  ComboBoxImpressoras->SetVisible(true);
  TF_CartaCorrecaoEletronica& l = ListaCartaCorrecaoEletronicaImpressao(vEmpresa);
  const QString lista = l.Q_Parametros->Active() && !l.Q_Parametros->IsEmpty()
                            ? l.Q_Parametros->FieldByName(QStringLiteral("IMPRESSORAS_EDOC"))->AsString()
                            : QString();
  const QString preferida = l.Q_UsuarioPreferencias->Active() && !l.Q_UsuarioPreferencias->IsEmpty()
                                ? l.Q_UsuarioPreferencias->FieldByName(QStringLiteral("IMPRESSORA"))->AsString()
                                : QString();
  carregarImpressoras(lista, preferida);
}

// Splits a semicolon-separated list, trimming names and dropping empty ones. "A; B;;C" with
// preferred "B" adds A, B and C and selects index 1.
void TF_CartaCorrecaoEletronicaImpressao::carregarImpressoras(const QString& aLista, const QString& aPreferida) {
  ComboBoxImpressoras->Items()->Clear();
  QString resto = aLista;
  const QString preferida = aPreferida.trimmed();
  int selecionada = -1;
  while (!resto.trimmed().isEmpty()) {
    const qsizetype p = resto.indexOf(u';');
    const QString nome = (p < 0 ? resto : resto.left(p)).trimmed();
    // Without a further semicolon the rest becomes empty, which ends the loop after the last name.
    resto = p < 0 ? QString() : resto.mid(p + 1);
    if (nome.isEmpty()) continue;
    ComboBoxImpressoras->Items()->Add(nome);
    // The position is taken from the items added so far, not from the source text, so skipped
    // empty names don't shift it. The first of several equal names wins.
    if (selecionada < 0 && nome == preferida) selecionada = ComboBoxImpressoras->Items()->Count() - 1;
  }
  // Falls back to the first printer when the preferred one isn't listed; an empty list gets no
  // selection.
  if (ComboBoxImpressoras->Items()->Count() > 0) ComboBoxImpressoras->SetItemIndex(selecionada < 0 ? 0 : selecionada);
}

// The first entry, index 0, gives an empty name just as no selection does; a name is returned from
// index 1 on.
QString TF_CartaCorrecaoEletronicaImpressao::impressoraSelecionada() {
  if (CheckUtilizaImpressaoEdoc->Checked() && ComboBoxImpressoras->ItemIndex() > 0) return ComboBoxImpressoras->Text();
  return {};
}

// The list is looked up before anything else, so a missing one stops the printing with its
// exception. An exception in any later step likewise skips the closing message.
void TF_CartaCorrecaoEletronicaImpressao::B_PrintClick(TObject*) {
  TF_CartaCorrecaoEletronica& l = ListaCartaCorrecaoEletronicaImpressao(vEmpresa);
  const QString chave = l.Q_NFe->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
  const QString caminho = edoc::kPrefixo + QStringLiteral("nfe/imprime?DOCUMENTO=CCE&ChaveNota=") + chave;
  if (CheckUtilizaImpressaoEdoc->Checked()) {
    // The session parameters are set before each request to the server, here and on the PDF path
    // below.
    l.setarParametrosCookie();
    // The printer name is encoded because blanks or signs such as & in it would break the query
    // string.
    l.IdHTTP1().Get(caminho + QStringLiteral("&Impressora=") + edoc::CodificaURL(impressoraSelecionada()) +
                    QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0"));
  } else {
    QString pdf;
    if (ObterMensageiro(vEmpresa) == QLatin1String("M")) {
      l.setarParametrosCookie();
      pdf = cartacorrecao::PdfDoServidor(l, caminho + QStringLiteral("&url=1&ModoImpressao=PDF"));
    } else {
      // XML_CCE is a column that only the components list adds to Q_NFe, so it may be read only on
      // this route.
      const QString xml = l.Q_NFe->FieldByName(QStringLiteral("XML_CCE"))->AsString();
      GravaTextoCartaCorrecaoEletronicaImpressao(ObterDiretorioTemporario() + chave + QStringLiteral(".xml"), xml);
      pdf = ObterDiretorioTemporario() + chave + QStringLiteral(".pdf");
      // The company's component, only where it renders the letter; freed when printing ends.
      const std::unique_ptr<vendor::TComponenteNFe> componente(CriarComponenteNFe(vEmpresa));
      componente->ExportarCCe(xml, pdf);
    }
    // Both local ways meet here with the path of a finished PDF.
    ImprimeArquivo(pdf);
  }
  Application->MessageBox(QStringLiteral("Documento impresso na impressora padrão!"), QStringLiteral("Atenção"),
                          MB_OK | MB_ICONINFORMATION);
}
