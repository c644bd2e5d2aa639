#pragma once
// "Gerador de Relatórios": the end-user report designer beside the preview. The bands and
// their elements drawn as the layout renders them; select, move and resize with the mouse;
// add labels, fields of the pipelines, system texts, lines, rectangles, images and bar codes;
// delete; edit an element, a band's height and the page set-up with the design's printer; preview over the pipelines'
// rows; save through the owner's handler and to a file.
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/Forms.h"

class TppReport;
class TDataSet;
class TSpeedButton;
class TComboBox;
class TPanel;
class TLabel;

namespace rpt {
class Band;
struct Element;
}  // namespace rpt

class TppDesigner : public TForm {
public:
  explicit TppDesigner(TComponent* AOwner = nullptr);
  ~TppDesigner() override;
  QString ClassName() const override { return QStringLiteral("TppDesigner"); }

  // The report designed; the pipelines offer their fields by name (the first one's rows are
  // the preview's).
  void SetReport(TppReport* Report);
  TppReport* Report() const { return report_; }
  void AddPipeline(const QString& Name, TDataSet* Data);

  bool Modified = false;
  bool AllowSaveToFile = true;
  // Writes the design where it belongs (the layout row); true when it was stored.
  std::function<bool()> OnSaveReport;

  // ---- what the tool bar's buttons do
  rpt::Element* AddElement(const QString& kind);  // "label", "field", "system", "line", "rectangle", "image", "barcode"
  void DeleteSelected();
  bool EditSelected();    // the element's properties dialog
  bool EditBand();        // the selected band's height
  bool EditPage();        // paper, margins and the printer
  void Preview();
  bool Save();
  bool SaveToFile();

  // Selection: the band and the element (-1: none).
  void Select(int band, int element);
  int SelectedBand() const { return band_; }
  int SelectedElement() const { return element_; }
  rpt::Element* Selected();
  // Where each band starts on the canvas (designer units, below the band caption).
  double BandTop(int band) const;
  static constexpr double kCaption = 16;  // height of a band's caption strip
  QWidget* Canvas() const { return canvas_; }

  TPanel* Panel_Ferramentas;
  TSpeedButton *B_Rotulo, *B_Campo, *B_Sistema, *B_Linha, *B_Retangulo, *B_Imagem, *B_CodigoBarras, *B_Exclui,
      *B_Propriedades, *B_Banda, *B_Pagina, *B_Visualiza, *B_Salva, *B_SalvaArquivo, *B_Fecha;
  TComboBox* cbCampos;
  TLabel* lblImpressora;  // the design's printer

private:
  void closeQuery(bool& canClose);
  void mostraImpressora();
  void changed();
  TppReport* report_ = nullptr;
  std::vector<std::pair<QString, TDataSet*>> pipelines_;
  QWidget* canvas_ = nullptr;
  int band_ = 0, element_ = -1;
  int added_ = 0;
  friend class DesignerCanvas;
};

// A small dialog of labelled values (the designer's property boxes): true when confirmed,
// with the values edited in place.
bool EditaValores(const QString& Caption, std::vector<std::pair<QString, QString>>& Valores);
