#pragma once
// "Impressão de Documentos": a document model chosen by number, its parameters asked in a
// dialog built from the model's rows, then previewed or printed. A report model ("R") runs its
// statements into its stored design; a word-processor model (.odt, .docx) is filled once per
// row of its main statements and shown as one PDF or printed through the office program.
// The managers run a model without the form through the two "SemTela" entries.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "module/framework/C_Print_Form5.h"

class TQuery;
class TEdit;
class TLabel;
class TSpeedButton;
class TGroupBox;
class TParams;
class TWinControl;

namespace rpt {
struct Document;
}

class TF_ImprimeDocumento : public TF_Print_Form5 {
public:
  explicit TF_ImprimeDocumento(TComponent* AOwner = nullptr);
  ~TF_ImprimeDocumento() override;
  QString ClassName() const override { return QStringLiteral("TF_ImprimeDocumento"); }

  void FormCreate(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action);
  void btnDocumentoClick(TObject* Sender);
  void edtDocumentoEnter(TObject* Sender);
  void edtDocumentoChange(TObject* Sender);
  void edtDocumentoKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void edtDocumentoExit(TObject* Sender);
  void gbParametrosEnter(TObject* Sender);
  // Both buttons: B_Visualiza previews, any other sender prints.
  void B_VisualizaClick(TObject* Sender) override;

  void VisualizaDocumentoSemTela(double ID, const TParams& Params, TObject* Sender);
  void ImprimeDocumentoSemTela(double ID, const TParams& Params, TObject* Sender);

  void MontaParametros(int Id);
  void LimpaParametros();
  void ParametroExit(TObject* Sender);
  void ParametroKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ListaValoresKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void PesquisaParametroClick(TObject* Sender);
  void PesquisaListaValoresClick(TObject* Sender);
  QString ComandoPesquisa(int Id, const QString& Nome);
  // Motor "R" for the report engine (row sources too), "D" for documents.
  void CriaConsultas(const QString& Motor, int Id);
  void AtribuiParametros(const QString& Motor, int Id);
  void LiberaConsultas(int Id);
  void MontaRelatorio();
  void VisualizaRelatorio(int Id);
  void ImprimeRelatorio(int Id);
  // The report model laid out over its statements (what the preview shows).
  rpt::Document LayoutRelatorio();

  // The word-processor engine.
  QString DetectaEditor();
  bool IniciaOpenOffice();
  void AbreModeloOpenOffice(TObject* Sender, int Id);
  void MesclaDocumento(const QString& Arquivo, const QString& Editor, TObject* Sender, int Id);
  QString NovaCopiaOpenOffice(const QString& Arquivo, int Indice, TObject* Sender);
  void VisualizaEditor(TObject* Sender, int Id);
  void ImprimeEditor(TObject* Sender, int Id);
  void ImprimeOpenOffice(TObject* Sender, int Id);
  int TrabalhosImpressora();
  void FechaEditor();
  // The waits between looks at the print queue (milliseconds); tests replace it.
  std::function<void(int)> Aguardar;

  // A run-time dataset of the loaded model by its name ("RBqry_" + NOME); nullptr when absent.
  TQuery* Consulta(const QString& nome) const;
  // A control of the parameter dialog by name; nullptr when absent.
  TWinControl* ControleParametro(const QString& nome) const;

  TEdit* edtDocumento;
  TSpeedButton* btnDocumento;
  TLabel* lblDocumento;
  TGroupBox* gbParametros;
  TQuery* Q_Reports;
  TQuery* qryParametros;

  QString NovoDocumento;
  QString AntigoDocumento;
  QString DiretorioTemp;
  // The filled copies of the last run, in copy order (the editor's documents).
  QStringList DocOpenOffice;
  // The PDF the last preview merged and opened.
  QString UltimoPdf;

private:
  struct Proprios;
  std::unique_ptr<Proprios> p_;
  void executa(TObject* Sender, bool visualiza);
  void pesquisa(TObject* Sender, int campo, int operador, bool listas);
  void preencheControles(double ID, const TParams& Params);
  void vinculaControles(TQuery& q, const QString& exceto = QString());
  void listasParaClausulaIn();
  QString pastaDasCopias() const;
};

extern TF_ImprimeDocumento* F_ImprimeDocumento;
