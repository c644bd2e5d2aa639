#pragma once
// The dot-matrix printer component of the shipping reports: a page of lines and columns at a
// pitch, texts at a line and column in the printer's fonts, new page and close. Closing shows
// the pages in a text preview, whose print button sends them to the device of the
// installation's setting; without the preview closing prints at once.
#include <QRectF>
#include <QString>

#include <memory>

#include "platform/report/TextPrinter.h"
#include "platform/ui/Forms.h"

class QWidget;
class TLabel;
class TSpeedButton;
class TPanel;

class TRDprint : public TComponent {
public:
  enum TFonte { normal, expandido, comp12, comp17 };

  explicit TRDprint(TComponent* AOwner = nullptr);
  ~TRDprint() override;

  void SetTamanhoQteLinhas(int linhas);
  void SetTamanhoQteColunas(int colunas);
  void SetFonteTamanhoPadrao(int cpi);  // 10, 12, 17 or 20 characters per inch
  void SetTamanhoQteLPP(int lpi);       // 6 or 8 lines per inch

  void Abrir();
  void ImpF(int linha, int coluna, const QString& texto, TFonte fonte);
  void Novapagina();
  // Ends the job: the preview, or the device at once.
  void Fechar();
  // Ends the job showing and printing nothing (a failed run).
  void Cancelar() { printer_.Close(); }
  bool Aberto() const { return printer_.IsOpen(); }

  // The pages to the device; raises Exception with the reason when it refuses.
  void Imprimir();
  // "LPT1" or empty: a file in the user's private temporary folder, replaced whole on each job;
  // "cups:<fila>": that CUPS queue (raw); any other text: that file.
  QString PortaComunicacao;
  QString Dispositivo() const;
  bool DispositivoPadrao() const;
  bool Preview = true;

  const rpt::TextPrinter& Texto() const { return printer_; }

private:
  rpt::TextPrinter printer_;
};

// The pages drawn as the paper gets them — each text at its place and width in inches, by the
// rule the printer's bytes follow — with page buttons and the print button.
class TF_PreviewMatricial : public TForm {
public:
  TF_PreviewMatricial(TRDprint& printer, TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_PreviewMatricial"); }

  void MostraPagina(int indice);
  int Pagina() const { return pagina_; }
  void B_ImprimeClick(TObject* Sender);

  TPanel* Panel1;
  TSpeedButton* B_Primeira;
  TSpeedButton* B_Anterior;
  TSpeedButton* B_Proxima;
  TSpeedButton* B_Ultima;
  TSpeedButton* B_Imprime;
  TSpeedButton* B_Sair;
  TLabel* L_Pagina;
  TPanel* P_Folha;  // the drawn page, in a scrolled area
  // The shown page as text, each text at its column (the text form of the page).
  QString TextoDaPagina() const;
  // Where the drawn page puts a text of line `linha` starting with `texto`, in pixels; empty
  // when it is not there.
  QRectF Desenho(int linha, const QString& texto) const;
  static constexpr double kPixelsPorPolegada = 100.0;

private:
  TRDprint& printer_;
  QWidget* folha_ = nullptr;
  int pagina_ = 0;
};
