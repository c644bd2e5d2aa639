/*
 * A window for laying out reports: elements are added, dragged, resized and edited band by band,
 * then previewed and saved. TppDesigner holds the shared state: the report, the selected band and
 * element as indexes, and the Modified flag. DesignerCanvas draws that state and turns the mouse
 * into selections and direct changes to the element. Painting and hit testing both take band
 * positions from BandTop, so they agree. Edits end in changed, which marks the design and
 * refreshes the canvas. SetReport must come before any editing, and the first pipeline added
 * counts as the main one.
 */
#include "module/framework/U_Designer.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <cmath>

#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

constexpr double kGrip = 6;  // the corner that resizes an element

QString BandCaption(const rpt::Band& b) {
  // Indexed by the number of the band kind, so the order must follow the BandKind enumeration.
  static const char* const kNomes[] = {"Cabeçalho de Página", "Título", "Cabeçalho de Colunas", "Cabeçalho de Grupo",
                                       "Detalhe", "Rodapé de Grupo", "Sumário", "Rodapé de Página"};
  return QString::fromUtf8(kNomes[int(b.kind)]) + QStringLiteral(": ") + b.name;
}

// What an element shows while designed: labels their caption, fields their name in brackets,
// system texts their kind.
QString DesignText(const rpt::Element& e) {
  switch (e.kind) {
    case rpt::ElementKind::FieldText: return QLatin1Char('[') + e.field + QLatin1Char(']');
    case rpt::ElementKind::SysData: return e.text + QStringLiteral("<sistema>");
    // A barcode bound to a field shows the bare field name; Pagina passes this text on as the
    // content of the barcode item.
    case rpt::ElementKind::Barcode: return e.field.isEmpty() ? e.text : e.field;
    default: return e.text;
  }
}

}  // namespace

// The bands stacked with their caption strips; the elements painted by the report renderer.
class DesignerCanvas : public QWidget {
public:
  explicit DesignerCanvas(TppDesigner& d) : d_(d) { setMouseTracking(false); }

  // Turns the design into a one-page document without reading data, so the report renderer can
  // draw it. Element positions are relative to their band, so the margin and the band's top are
  // added: with a margin of 8, an element at left 10 lands at x 18. A report must be set before
  // the call, as in paintEvent.
  rpt::Document Pagina() const {
    rpt::Document doc;
    rpt::Report& r = *reportOf();
    doc.page = r.page;
    doc.pages.emplace_back();
    for (int i = 0; i < r.BandCount(); ++i) {
      const rpt::Band& b = r.BandAt(i);
      const double top = d_.BandTop(i);
      for (const rpt::Element& e : b.Elements()) {
        rpt::Item it;
        // Field and system texts become plain labels, because DesignText has already put their
        // final text together.
        it.kind = e.kind == rpt::ElementKind::FieldText || e.kind == rpt::ElementKind::SysData ? rpt::ElementKind::Label : e.kind;
        it.name = e.name;
        it.band = b.name;
        it.rect = {e.left + margem(), top + e.top, e.width, e.height};
        it.text = DesignText(e);
        it.font = e.font;
        it.align = e.align;
        it.wordWrap = e.wordWrap;
        it.shape = e.shape;
        it.penWidth = e.penWidth;
        it.penColor = e.penColor;
        it.brushColor = e.brushColor;
        it.picture = e.picture;
        it.keepAspect = e.keepAspect;
        it.barcode = e.barcode;
        // A barcode without field or text gets sample digits, so there is something to encode.
        if (it.kind == rpt::ElementKind::Barcode && it.text.isEmpty()) it.text = QStringLiteral("0123456789");
        doc.pages.back().items.push_back(std::move(it));
      }
    }
    return doc;
  }

  QSize sizeHint() const override {
    rpt::Report* r = reportOf();
    if (!r) return {600, 400};
    // Passing the band count to BandTop gives the position after the last band, which is the
    // height in use; 40 units are left free below it.
    return {int(r->page.PageWidth() + 2 * margem()) + 1, int(d_.BandTop(r->BandCount())) + 40};
  }

  // Must run after a change of page or band height: the scroll area leaves the canvas at its own
  // size, so nothing else would extend the scroll range.
  void Atualiza() {
    resize(sizeHint());
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    rpt::Report* r = reportOf();
    if (!r) return;
    const double largura = r->page.PageWidth();
    for (int i = 0; i < r->BandCount(); ++i) {
      const double top = d_.BandTop(i);
      // The strip ends exactly where the band begins, so element positions count from below the
      // caption.
      const QRectF faixa(0, top - TppDesigner::kCaption, largura + 2 * margem(), TppDesigner::kCaption);
      p.fillRect(faixa, i == d_.band_ ? QColor(0xB8, 0xCF, 0xE8) : QColor(0xE4, 0xE4, 0xE4));
      p.setPen(Qt::black);
      p.drawText(faixa.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, BandCaption(r->BandAt(i)));
      p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
      p.drawLine(QPointF(0, top + r->BandAt(i).height), QPointF(largura + 2 * margem(), top + r->BandAt(i).height));
    }
    // Drawn after the strips and band lines, so the elements lie over them. The painter's state is
    // saved around the renderer and restored for the drawing that follows.
    const rpt::Document doc = Pagina();
    p.save();
    rpt::RenderPage(doc, 0, p, 96);
    p.restore();
    // An image without its picture yet shows where it goes.
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    for (const rpt::Item& it : doc.pages.front().items)
      if (it.kind == rpt::ElementKind::Image && it.picture.isEmpty()) {
        const QRectF box(it.rect.x, it.rect.y, it.rect.w, it.rect.h);
        p.drawRect(box);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("Imagem"));
      }
    // The selection comes last and stays on top of the elements. The minimum of 2 keeps the frame
    // visible on an element with almost no width or height.
    if (const rpt::Element* e = d_.Selected()) {
      const QRectF sel(e->left + margem(), d_.BandTop(d_.band_) + e->top, std::max(e->width, 2.0), std::max(e->height, 2.0));
      p.setPen(QPen(QColor(0x1E, 0x5A, 0xC8), 1, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(sel);
      // Must cover the same corner that mousePressEvent tests, or the visible grip would not be
      // the one that resizes.
      p.fillRect(QRectF(sel.right() - kGrip, sel.bottom() - kGrip, kGrip, kGrip), QColor(0x1E, 0x5A, 0xC8));
    }
  }

  // Looks for the band under the pointer, caption strip included, and then for an element in it. A
  // click on a free spot selects the band alone, with element -1; a click in the gap between bands
  // or below them changes nothing.
  void mousePressEvent(QMouseEvent* ev) override {
    rpt::Report* r = reportOf();
    if (!r) return;
    const QPointF pt = ev->position();
    for (int i = 0; i < r->BandCount(); ++i) {
      const double top = d_.BandTop(i);
      if (pt.y() < top - TppDesigner::kCaption || pt.y() >= top + r->BandAt(i).height) continue;
      const auto& els = r->BandAt(i).Elements();
      int achado = -1;
      // Goes from the last element to the first, so where elements overlap the one added last gets
      // the click.
      for (int k = int(els.size()) - 1; k >= 0 && achado < 0; --k) {
        const rpt::Element& e = els[size_t(k)];
        const QRectF box(e.left + margem(), top + e.top, std::max(e.width, 4.0), std::max(e.height, 4.0));
        if (box.adjusted(-2, -2, 2, 2).contains(pt)) achado = k;
      }
      d_.Select(i, achado);
      if (achado >= 0) {
        const rpt::Element& e = els[size_t(achado)];
        // The starting point and original rectangle are kept, so each move is computed from them
        // and rounding does not add up during a long drag.
        arrasto_ = pt;
        original_ = {e.left, e.top, e.width, e.height};
        // Both coordinates must be in the grip. With left 10, width 100 and a margin of 8,
        // resizing starts at x 112, which is 118 less the grip of 6.
        redimensiona_ = pt.x() >= e.left + margem() + e.width - kGrip && pt.y() >= top + e.top + e.height - kGrip;
        arrastando_ = true;
      }
      update();
      return;
    }
  }

  void mouseMoveEvent(QMouseEvent* ev) override {
    rpt::Element* e = d_.Selected();
    // The element is looked up again on each move, as the selection may be gone since the button
    // went down.
    if (!arrastando_ || !e) return;
    const QPointF delta = ev->position() - arrasto_;
    if (redimensiona_) {
      // Sizes are rounded to whole units and never drop below 2: a width of 100 dragged by 10.4
      // becomes 110, and dragged by -150 becomes 2.
      e->width = std::max(2.0, std::round(original_.w + delta.x()));
      e->height = std::max(2.0, std::round(original_.h + delta.y()));
    } else {
      // The position stops at the left edge and at the top of the band. There is no limit on the
      // other sides, and dragging does not move an element to another band.
      e->left = std::max(0.0, std::round(original_.x + delta.x()));
      e->top = std::max(0.0, std::round(original_.y + delta.y()));
    }
    d_.changed();
  }

  void mouseReleaseEvent(QMouseEvent*) override { arrastando_ = false; }

  void mouseDoubleClickEvent(QMouseEvent*) override {
    // The first press of the double click has already made the selection, so only its presence is
    // checked.
    if (d_.Selected()) d_.EditSelected();
  }

private:
  rpt::Report* reportOf() const { return d_.report_ ? &d_.report_->Design() : nullptr; }
  // The free strip left of the elements. It is added wherever an element's left is turned into a
  // canvas position, so drawing and hit testing shift together.
  static double margem() { return 8; }
  TppDesigner& d_;
  QPointF arrasto_;
  rpt::Rect original_;
  bool arrastando_ = false, redimensiona_ = false;
};

namespace {
// Wraps a Qt scroll area as a control, so the canvas can be named, parented and aligned like the
// other controls of the form.
class TDesignerArea : public TWinControl {
public:
  TDesignerArea(TComponent* AOwner, DesignerCanvas* canvas) : TWinControl(AOwner, new QScrollArea, clGray) {
    auto* area = static_cast<QScrollArea*>(Widget());
    // The scroll area takes ownership of the canvas, so canvas_ in the designer is a plain pointer
    // that must not be deleted there.
    area->setWidget(canvas);
    // The canvas sets its own size in Atualiza; a resizable area would override it.
    area->setWidgetResizable(false);
  }
};

// Moves x past the new button, so successive calls form a row: from x 4, a width of 60 puts the
// next button at 66.
TSpeedButton* BotaoDesigner(TForm* f, TWinControl* pai, const char* nome, const QString& legenda, int& x, int y, int largura) {
  auto* b = new TSpeedButton(f);
  b->SetName(QString::fromLatin1(nome));
  b->SetParent(pai);
  b->SetCaption(legenda);
  b->SetBounds(x, y, largura, 26);
  x += largura + 2;
  return b;
}
}  // namespace

// Builds the window without a report. Until SetReport is called, the canvas paints a blank area
// and the editing methods return without effect.
TppDesigner::TppDesigner(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("ppDesigner1"));
  SetCaption(QStringLiteral("Gerador de Relatórios"));
  SetBounds(0, 0, 1180, 700);
  SetPosition(poScreenCenter);
  SetWindowState(wsMaximized);

  Panel_Ferramentas = new TPanel(this);
  Panel_Ferramentas->SetName(QStringLiteral("Panel_Ferramentas"));
  Panel_Ferramentas->SetParent(this);
  Panel_Ferramentas->SetAlign(alTop);
  Panel_Ferramentas->SetHeight(64);
  Panel_Ferramentas->SetCaption({});
  // Two rows, so the tools fit a small screen too.
  int x = 4, y = 3;
  B_Rotulo = BotaoDesigner(this, Panel_Ferramentas, "B_Rotulo", QStringLiteral("Rótulo"), x, y, 60);
  B_Campo = BotaoDesigner(this, Panel_Ferramentas, "B_Campo", QStringLiteral("Campo"), x, y, 60);
  B_Sistema = BotaoDesigner(this, Panel_Ferramentas, "B_Sistema", QStringLiteral("Sistema"), x, y, 64);
  B_Linha = BotaoDesigner(this, Panel_Ferramentas, "B_Linha", QStringLiteral("Linha"), x, y, 54);
  B_Retangulo = BotaoDesigner(this, Panel_Ferramentas, "B_Retangulo", QStringLiteral("Retângulo"), x, y, 74);
  B_Imagem = BotaoDesigner(this, Panel_Ferramentas, "B_Imagem", QStringLiteral("Imagem"), x, y, 62);
  B_CodigoBarras = BotaoDesigner(this, Panel_Ferramentas, "B_CodigoBarras", QStringLiteral("Cód. Barras"), x, y, 80);
  B_Exclui = BotaoDesigner(this, Panel_Ferramentas, "B_Exclui", QStringLiteral("Exclui"), x, y, 56);
  B_Propriedades = BotaoDesigner(this, Panel_Ferramentas, "B_Propriedades", QStringLiteral("Propriedades"), x, y, 90);
  // The second row begins to the right of the field list, which spans 52 to 352.
  x = 360;
  y = 33;
  B_Banda = BotaoDesigner(this, Panel_Ferramentas, "B_Banda", QStringLiteral("Banda"), x, y, 56);
  B_Pagina = BotaoDesigner(this, Panel_Ferramentas, "B_Pagina", QStringLiteral("Página"), x, y, 58);
  B_Visualiza = BotaoDesigner(this, Panel_Ferramentas, "B_Visualiza", QStringLiteral("Visualiza"), x, y, 70);
  B_Salva = BotaoDesigner(this, Panel_Ferramentas, "B_Salva", QStringLiteral("Salva"), x, y, 56);
  B_SalvaArquivo = BotaoDesigner(this, Panel_Ferramentas, "B_SalvaArquivo", QStringLiteral("Salva Arquivo"), x, y, 92);
  B_Fecha = BotaoDesigner(this, Panel_Ferramentas, "B_Fecha", QStringLiteral("Fecha"), x, y, 56);
  lblImpressora = new TLabel(this);
  lblImpressora->SetName(QStringLiteral("lblImpressora"));
  lblImpressora->SetParent(Panel_Ferramentas);
  // x now lies behind the last button, at 760, so the label starts at 770. Adding or widening a
  // button moves it along.
  lblImpressora->SetBounds(x + 10, 38, 320, 17);
  auto* rotulo = new TLabel(this);
  rotulo->SetParent(Panel_Ferramentas);
  rotulo->SetCaption(QStringLiteral("Campo:"));
  rotulo->SetBounds(6, 38, 44, 17);
  cbCampos = new TComboBox(this);
  cbCampos->SetName(QStringLiteral("cbCampos"));
  cbCampos->SetParent(Panel_Ferramentas);
  cbCampos->SetBounds(52, 35, 300, 21);
  cbCampos->SetStyle(csDropDownList);

  auto* canvas = new DesignerCanvas(*this);
  canvas_ = canvas;
  auto* area = new TDesignerArea(this, canvas);
  area->SetName(QStringLiteral("ScrollBox1"));
  area->SetParent(this);
  area->SetAlign(alClient);

  // The kind strings here must match those AddElement compares with; for an unknown one it adds
  // nothing.
  B_Rotulo->OnClick = [this](TObject*) { AddElement(QStringLiteral("label")); };
  B_Campo->OnClick = [this](TObject*) { AddElement(QStringLiteral("field")); };
  B_Sistema->OnClick = [this](TObject*) { AddElement(QStringLiteral("system")); };
  B_Linha->OnClick = [this](TObject*) { AddElement(QStringLiteral("line")); };
  B_Retangulo->OnClick = [this](TObject*) { AddElement(QStringLiteral("rectangle")); };
  B_Imagem->OnClick = [this](TObject*) { AddElement(QStringLiteral("image")); };
  B_CodigoBarras->OnClick = [this](TObject*) { AddElement(QStringLiteral("barcode")); };
  B_Exclui->OnClick = [this](TObject*) { DeleteSelected(); };
  B_Propriedades->OnClick = [this](TObject*) { EditSelected(); };
  B_Banda->OnClick = [this](TObject*) { EditBand(); };
  B_Pagina->OnClick = [this](TObject*) { EditPage(); };
  B_Visualiza->OnClick = [this](TObject*) { Preview(); };
  B_Salva->OnClick = [this](TObject*) { Save(); };
  B_SalvaArquivo->OnClick = [this](TObject*) { SaveToFile(); };
  B_Fecha->OnClick = [this](TObject*) { Close(); };
  OnCloseQuery = [this](TObject*, bool& canClose) { closeQuery(canClose); };
}

TppDesigner::~TppDesigner() = default;

// Keeps a pointer to the report without taking ownership. The selection is reset because the old
// indexes would refer to bands and elements of the previous report.
void TppDesigner::SetReport(TppReport* r) {
  report_ = r;
  band_ = 0;
  element_ = -1;
  Modified = false;
  mostraImpressora();
  static_cast<DesignerCanvas*>(canvas_)->Atualiza();
}

void TppDesigner::mostraImpressora() {
  const QString impressora = report_ ? report_->Design().printer : QString();
  lblImpressora->SetCaption(QStringLiteral("Impressora: ") +
                            (impressora.isEmpty() ? QStringLiteral("(padrão)") : impressora));
}

void TppDesigner::AddPipeline(const QString& name, TDataSet* data) {
  // The order of calls matters: the first pipeline supplies the rows in Preview, and AddElement
  // drops its name from field references.
  pipelines_.emplace_back(name, data);
  if (!data) return;
  if (!data->Active()) {
    try {
      data->Open();
    } catch (const std::exception&) {
      // Without its parameters a pipeline still offers the fields it declares.
    }
  }
  for (int i = 0; i < data->Fields().Count(); ++i)
    cbCampos->Items()->Add(name + QLatin1Char('.') + data->Fields().Fields(i)->FieldName());
  // A field is preselected only while none is chosen, so adding further pipelines keeps the
  // current choice.
  if (cbCampos->ItemIndex() < 0 && cbCampos->Items()->Count() > 0) cbCampos->SetItemIndex(0);
}

// Sums a caption strip, a gap of 4 and the height of each band before this one. With a caption of
// c and a first band 40 high, band 0 starts at c + 4 and band 1 at 2c + 48. An index past the last
// band gives the position after all of them.
double TppDesigner::BandTop(int band) const {
  double top = kCaption + 4;
  if (!report_) return top;
  const rpt::Report& r = report_->Design();
  for (int i = 0; i < band && i < r.BandCount(); ++i) top += r.BandAt(i).height + kCaption + 4;
  return top;
}

// Stores the indexes as given; the range is checked when Selected reads them. An element of -1
// selects the band alone. Selecting does not count as a modification.
void TppDesigner::Select(int band, int element) {
  band_ = band;
  element_ = element;
  canvas_->update();
}

// Resolves the indexes anew on each call and returns null if they no longer fit the report. The
// pointer leads into the band's own list, so it should not be kept while elements are added or
// removed.
rpt::Element* TppDesigner::Selected() {
  if (!report_ || element_ < 0 || band_ < 0 || band_ >= report_->Design().BandCount()) return nullptr;
  auto& els = report_->Design().BandAt(band_).Elements();
  return element_ < int(els.size()) ? &els[size_t(element_)] : nullptr;
}

void TppDesigner::changed() {
  Modified = true;
  static_cast<DesignerCanvas*>(canvas_)->Atualiza();
}

// Completes the element before putting it into the selected band, then selects it. Null means no
// element was added: no report is set, the kind is unknown, or there is no field to bind.
rpt::Element* TppDesigner::AddElement(const QString& kind) {
  if (!report_) return nullptr;
  rpt::Report& r = report_->Design();
  // A report without bands gets a detail band, so the element has somewhere to go.
  if (r.BandCount() == 0) r.AddBand(rpt::BandKind::Detail, QStringLiteral("Detalhe"), 40);
  if (band_ < 0 || band_ >= r.BandCount()) band_ = 0;
  rpt::Element e;
  const int n = ++added_;
  // A new element goes below the band's others, where nothing covers it.
  e.left = 8;
  e.top = 4;
  // An empty band gives a top of 4; with elements ending at 20 and 50, the new one starts at 54.
  for (const rpt::Element& o : r.BandAt(band_).Elements()) e.top = std::max(e.top, o.top + o.height + 4);
  if (kind == QLatin1String("label")) {
    e.kind = rpt::ElementKind::Label;
    e.text = QStringLiteral("Rótulo");
  } else if (kind == QLatin1String("field")) {
    e.kind = rpt::ElementKind::FieldText;
    const QString escolhido = cbCampos->Text();
    // The first pipeline's fields are the main rows'; the others keep their pipeline's name.
    const QString primeiro = pipelines_.empty() ? QString() : pipelines_.front().first + QLatin1Char('.');
    // If the first pipeline is called Itens, Itens.CODIGO becomes CODIGO, while Notas.CODIGO keeps
    // its prefix.
    e.field = !primeiro.isEmpty() && escolhido.startsWith(primeiro) ? escolhido.mid(primeiro.size()) : escolhido;
    if (e.field.isEmpty()) return nullptr;
    e.width = 160;
  } else if (kind == QLatin1String("system")) {
    e.kind = rpt::ElementKind::SysData;
    e.sys = rpt::SysKind::PageOfCount;
    e.text = QStringLiteral("Página ");
  } else if (kind == QLatin1String("line")) {
    e.kind = rpt::ElementKind::Shape;
    e.shape = rpt::ShapeKind::HorizontalLine;
    e.width = 200;
    e.height = 2;
  } else if (kind == QLatin1String("rectangle")) {
    e.kind = rpt::ElementKind::Shape;
    e.shape = rpt::ShapeKind::Rectangle;
    e.width = 120;
    e.height = 30;
  } else if (kind == QLatin1String("image")) {
    e.kind = rpt::ElementKind::Image;
    e.width = 64;
    e.height = 32;
  } else if (kind == QLatin1String("barcode")) {
    e.kind = rpt::ElementKind::Barcode;
    e.text = QStringLiteral("0123456789");
    e.width = 180;
    e.height = 36;
  } else {
    return nullptr;
  }
  // Unique names, as the layout's handlers find elements by name.
  QString base = kind.left(1).toUpper() + kind.mid(1);
  // Numbering starts from this window's own counter and skips names the report already has: if
  // Label3 exists, Label4 is tried next.
  int k = n;
  while (r.FindElement(base + QString::number(k))) ++k;
  e.name = base + QString::number(k);
  rpt::Band& b = r.BandAt(band_);
  // The band grows to hold the element with 4 units to spare: in a band 40 high, an element ending
  // at 50 makes it 54. A band that is high enough keeps its height.
  if (b.height < e.top + e.height) b.height = e.top + e.height + 4;
  // The element is moved into the band here, so its size and name have to be used before this
  // line.
  b.Add(std::move(e));
  element_ = int(b.Elements().size()) - 1;
  changed();
  return &b.Elements().back();
}

void TppDesigner::DeleteSelected() {
  rpt::Element* e = Selected();
  if (!e) return;
  report_->Design().BandAt(band_).Remove(e->name);
  // Without this reset, the element that moves up into the freed index would appear selected, and
  // a second click on the button would delete it too.
  element_ = -1;
  changed();
}

// Offers the properties as caption and value pairs and reads the answers back by position, so the
// order of the list and the indexes below must be changed together. Cancelling leaves the element
// as it was.
bool TppDesigner::EditSelected() {
  rpt::Element* e = Selected();
  if (!e) return false;
  std::vector<std::pair<QString, QString>> v = {
      {QStringLiteral("Nome"), e->name},
      {QStringLiteral("Texto"), e->text},
      {QStringLiteral("Campo"), e->field},
      {QStringLiteral("Esquerda"), QString::number(e->left)},
      {QStringLiteral("Topo"), QString::number(e->top)},
      {QStringLiteral("Largura"), QString::number(e->width)},
      {QStringLiteral("Altura"), QString::number(e->height)},
      {QStringLiteral("Fonte"), e->font.name},
      {QStringLiteral("Tamanho"), QString::number(e->font.size)},
      {QStringLiteral("Negrito (S/N)"), e->font.bold ? QStringLiteral("S") : QStringLiteral("N")},
      {QStringLiteral("Máscara"), e->mask},
  };
  if (!EditaValores(QStringLiteral("Propriedades de ") + e->name, v)) return false;
  // Reads a comma as the decimal sign too, so 12,5 gives 12.5. Text that is not a number keeps the
  // current value.
  const auto num = [](const QString& t, double atual) {
    bool ok = false;
    const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : atual;
  };
  // A blank name is ignored and the old one stays, because elements are found by name.
  if (!v[0].second.trimmed().isEmpty()) e->name = v[0].second.trimmed();
  e->text = v[1].second;
  e->field = v[2].second.trimmed();
  e->left = num(v[3].second, e->left);
  e->top = num(v[4].second, e->top);
  e->width = num(v[5].second, e->width);
  e->height = num(v[6].second, e->height);
  e->font.name = v[7].second;
  e->font.size = num(v[8].second, e->font.size);
  // Only S, in either case, turns bold on; any other answer turns it off.
  e->font.bold = v[9].second.trimmed().toUpper() == QLatin1String("S");
  e->mask = v[10].second;
  changed();
  return true;
}

bool TppDesigner::EditBand() {
  if (!report_ || band_ < 0 || band_ >= report_->Design().BandCount()) return false;
  rpt::Band& b = report_->Design().BandAt(band_);
  std::vector<std::pair<QString, QString>> v = {{QStringLiteral("Altura"), QString::number(b.height)}};
  if (!EditaValores(QStringLiteral("Banda ") + b.name, v)) return false;
  bool ok = false;
  const double h = v[0].second.toDouble(&ok);
  // Zero is allowed and collapses the band to its caption strip; a negative or unreadable height
  // keeps the old one.
  if (ok && h >= 0) b.height = h;
  changed();
  return true;
}

bool TppDesigner::EditPage() {
  if (!report_) return false;
  rpt::PageSetup& p = report_->Design().page;
  std::vector<std::pair<QString, QString>> v = {
      {QStringLiteral("Largura (mm)"), QString::number(p.widthMm)},
      {QStringLiteral("Altura (mm)"), QString::number(p.heightMm)},
      {QStringLiteral("Margem superior (mm)"), QString::number(p.marginTopMm)},
      {QStringLiteral("Margem esquerda (mm)"), QString::number(p.marginLeftMm)},
      {QStringLiteral("Margem direita (mm)"), QString::number(p.marginRightMm)},
      {QStringLiteral("Margem inferior (mm)"), QString::number(p.marginBottomMm)},
      {QStringLiteral("Impressora"), report_->Design().printer},
  };
  if (!EditaValores(QStringLiteral("Configurar Página"), v)) return false;
  // These pointers follow the order of the first six rows of the dialog, so answer i belongs to
  // alvos[i].
  double* alvos[] = {&p.widthMm, &p.heightMm, &p.marginTopMm, &p.marginLeftMm, &p.marginRightMm, &p.marginBottomMm};
  report_->Design().printer = v.back().second.trimmed();
  // The printer is the last row and holds text. Once read it is removed, which leaves the loop
  // below exactly the six measures that alvos has targets for.
  v.pop_back();
  mostraImpressora();
  for (size_t i = 0; i < v.size(); ++i) {
    bool ok = false;
    const double d = v[i].second.toDouble(&ok);
    // Each measure is judged separately: an unreadable or negative one keeps its value while the
    // others are still applied.
    if (ok && d >= 0) *alvos[i] = d;
  }
  changed();
  return true;
}

// Shows the report with the rows of the first pipeline, or with its own data set when no pipeline
// was added.
void TppDesigner::Preview() {
  if (!report_) return;
  TDataSet* anterior = report_->DataPipeline;
  if (!pipelines_.empty()) report_->DataPipeline = pipelines_.front().second;
  // Puts the report's data set back when the method ends, also when the preview raises an
  // exception. It is declared before the preview form and therefore destroyed after it, so the
  // data set stays in place as long as the form exists.
  struct Volta {
    TppReport* r;
    TDataSet* d;
    ~Volta() { r->DataPipeline = d; }
  } volta{report_, anterior};
  TF_Preview preview(this);
  preview.Execute(*report_);
}

// The actual storing is left to OnSaveReport. Without a handler, or when it returns false,
// Modified stays set and closeQuery keeps the window open.
bool TppDesigner::Save() {
  if (!OnSaveReport || !OnSaveReport()) return false;
  Modified = false;
  return true;
}

// Writes the layout to a file the user picks. Modified is left alone, so closing still asks
// whether to save through OnSaveReport. False means no report, saving to file not allowed, or a
// cancelled dialog; a write failure raises an exception.
bool TppDesigner::SaveToFile() {
  if (!report_ || !AllowSaveToFile) return false;
  TSaveDialog dlg;
  dlg.Title = QStringLiteral("Salvar Relatório");
  dlg.Filter = QStringLiteral("Relatório (*.rtm)|*.rtm");
  dlg.DefaultExt = QStringLiteral("rtm");
  dlg.FileName = report_->Design().name;
  if (!dlg.Execute()) return false;
  QFile f(dlg.FileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(rpt::SaveLayout(report_->Design())) < 0)
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1").arg(dlg.FileName));
  return true;
}

// Answering yes closes the window only if Save succeeds. Answering no clears the flag, so a
// repeated query does not ask again; any other answer keeps the window open. Without changes,
// canClose keeps the value it came with.
void TppDesigner::closeQuery(bool& canClose) {
  if (!Modified) return;
  switch (MessageDlg(QStringLiteral("Deseja salvar as alterações?"), mtConfirmation, mbYesNoCancel)) {
    case mrYes: canClose = Save(); break;
    case mrNo: Modified = false; break;  // closing without saving
    default: canClose = false;
  }
}

// Builds a modal dialog with one labelled edit per pair, in the order given. The values are
// written back only after OK, so on cancel the caller's list is unchanged; the captions are never
// altered.
bool EditaValores(const QString& caption, std::vector<std::pair<QString, QString>>& valores) {
  TForm f;
  f.SetName(QStringLiteral("F_Propriedades"));
  f.SetCaption(caption);
  f.SetBorderStyle(bsDialog);
  f.SetPosition(poScreenCenter);
  // Keeps the edits in the order of the pairs, which is how each answer finds its way back below.
  // The form owns them, so the pointers hold only until it is destroyed at the end of this
  // function.
  std::vector<TEdit*> edits;
  int y = 10;
  for (const auto& [rotulo, valor] : valores) {
    auto* l = new TLabel(&f);
    l->SetParent(&f);
    l->SetCaption(rotulo);
    l->SetBounds(10, y + 3, 150, 17);
    auto* e = new TEdit(&f);
    e->SetName(QStringLiteral("Edit%1").arg(edits.size() + 1));
    e->SetParent(&f);
    e->SetBounds(166, y, 220, 21);
    e->SetText(valor);
    edits.push_back(e);
    // Rows are 28 apart: three pairs put the edits at 10, 38 and 66, leave y at 94 and place the
    // buttons at 100.
    y += 28;
  }
  auto* ok = new TButton(&f);
  ok->SetName(QStringLiteral("B_OK"));
  ok->SetParent(&f);
  ok->SetCaption(QStringLiteral("OK"));
  ok->SetBounds(226, y + 6, 75, 25);
  ok->SetModalResult(mrOk);
  // As default button it answers the Enter key, while the cancel button below answers Escape.
  ok->SetDefault(true);
  auto* cancela = new TButton(&f);
  cancela->SetName(QStringLiteral("B_Cancela"));
  cancela->SetParent(&f);
  cancela->SetCaption(QStringLiteral("Cancela"));
  cancela->SetBounds(311, y + 6, 75, 25);
  cancela->SetModalResult(mrCancel);
  cancela->SetCancel(true);
  f.SetClientWidth(396);
  // The height follows the number of rows: with three pairs it is 136, and the buttons end at 125.
  f.SetClientHeight(y + 42);
  if (f.ShowModal() != mrOk) return false;
  for (size_t i = 0; i < valores.size(); ++i) valores[i].second = edits[i]->Text();
  return true;
}
