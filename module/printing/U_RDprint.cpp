/*
 * Collects a text job page by page, then sends it to a device or shows it first. A caller sets
 * page size and pitch, calls Abrir, places texts with ImpF and Novapagina and ends with Fechar.
 * Fechar prints at once or opens TF_PreviewMatricial, which keeps a reference to the same
 * component and prints through its Imprimir. FolhaMatricial draws from the same rpt::TextPrinter
 * that supplies the raw bytes, so screen and paper come from one set of pages.
 */
#include "module/printing/U_RDprint.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/files/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TRDprint::TRDprint(TComponent* AOwner) : TComponent(AOwner) {}
TRDprint::~TRDprint() = default;

// SetPage and SetPitch take two values each. Every one of these four setters passes the other
// value as it stands, so they can be called in whatever order.
void TRDprint::SetTamanhoQteLinhas(int linhas) { printer_.SetPage(linhas, printer_.Columns()); }
void TRDprint::SetTamanhoQteColunas(int colunas) { printer_.SetPage(printer_.Lines(), colunas); }
void TRDprint::SetFonteTamanhoPadrao(int cpi) { printer_.SetPitch(cpi, printer_.LinesPerInch()); }
void TRDprint::SetTamanhoQteLPP(int lpi) { printer_.SetPitch(printer_.CharsPerInch(), lpi); }

void TRDprint::Abrir() { printer_.Open(); }

void TRDprint::ImpF(int linha, int coluna, const QString& texto, TFonte fonte) {
  // Indexed by TFonte, so the order must follow the enum: normal 0, expandido 1, comp12 2, comp17
  // 3.
  static const rpt::TextFont kFontes[] = {rpt::TextFont::Normal, rpt::TextFont::Expandido, rpt::TextFont::Comp12,
                                          rpt::TextFont::Comp17};
  printer_.Print(linha, coluna, texto, kFontes[fonte]);
}

void TRDprint::Novapagina() { printer_.NewPage(); }

void TRDprint::Fechar() {
  // A second call, or one after Cancelar, ends here, so the same job is not printed twice.
  if (!printer_.IsOpen()) return;
  printer_.Close();
  if (!Preview) {
    Imprimir();
    return;
  }
  // Modal and local: the preview is gone before this returns, so its reference to the component
  // stays valid.
  TF_PreviewMatricial preview(*this);
  preview.ShowModal();
}

bool TRDprint::DispositivoPadrao() const {
  // Blanks and case do not count: " lpt1 " is the default device, while "LPT2" is a destination of
  // its own.
  const QString porta = PortaComunicacao.trimmed();
  return porta.isEmpty() || porta.compare(QStringLiteral("LPT1"), Qt::CaseInsensitive) == 0;
}

QString TRDprint::Dispositivo() const {
  if (DispositivoPadrao()) return QDir(PrivateTempDirectory()).filePath(QStringLiteral("tavro_matricial.prn"));
  return PortaComunicacao.trimmed();
}

void TRDprint::Imprimir() {
  QString erro;
  // The default file is the user's own and replaced whole; a configured device is written as set.
  const bool ok = DispositivoPadrao() ? rpt::SendRawAsNewFile(printer_.Raw(), Dispositivo(), &erro)
                                      : rpt::SendRaw(printer_.Raw(), Dispositivo(), &erro);
  if (!ok)
    throw Exception(QStringLiteral("Não foi possível imprimir na matricial: %1").arg(erro));
}

namespace {

// One page drawn at its physical places: every character at its own x, one character's width
// of its font apart, so a condensed text takes the room it takes on the paper.
class FolhaMatricial : public QWidget {
public:
  FolhaMatricial(const rpt::TextPrinter& texto, QWidget* parent) : QWidget(parent), texto_(texto) {
    // The palette's white shows only with the background filled automatically, since paintEvent
    // draws nothing but text.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
  }
  void MostraPagina(int pagina) {
    pagina_ = pagina;
    const double ppp = TF_PreviewMatricial::kPixelsPorPolegada;
    // At 100 pixels per inch, 80 columns at 10 per inch give 100 * (0.5 + 8) = 850 pixels. The
    // extra line in the height leaves half a line free above and below.
    setFixedSize(int(ppp * (Margem() * 2 + double(texto_.Columns()) / texto_.CharsPerInch())),
                 int(AlturaLinha() * (texto_.Lines() + 1)));
    update();
  }
  double AlturaLinha() const { return TF_PreviewMatricial::kPixelsPorPolegada / texto_.LinesPerInch(); }
  static double Margem() { return 0.25; }  // inch, so the first column does not touch the border
  QRectF Caixa(int linha, const rpt::PlacedText& t) const {
    const double ppp = TF_PreviewMatricial::kPixelsPorPolegada;
    return {ppp * (Margem() + t.inch), AlturaLinha() * (linha - 1) + AlturaLinha() / 2,
            ppp * t.charInch * double(t.text.size()), AlturaLinha()};
  }
  int Pagina() const { return pagina_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::black);
    QFont base = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    base.setPixelSize(std::max(6, int(AlturaLinha() * 0.72)));
    // The width of one character in the unstretched font, measured once and compared below with
    // the cell each text needs.
    const double avanco = QFontMetricsF(base).horizontalAdvance(QLatin1Char('M'));
    for (int l = 1; l <= texto_.Lines(); ++l)
      for (const rpt::PlacedText& t : texto_.PlacedLine(pagina_, l)) {
        const QRectF caixa = Caixa(l, t);
        const double celula = TF_PreviewMatricial::kPixelsPorPolegada * t.charInch;
        QFont f = base;
        // Stretch is a percentage: a 10 pixel cell over an 8 pixel advance gives 125. The test
        // avoids dividing by zero and the clamp keeps the value in the range Qt accepts.
        if (avanco > 0) f.setStretch(std::clamp(int(100.0 * celula / avanco), 1, 4000));
        if (t.font == rpt::TextFont::Expandido) f.setBold(true);
        p.setFont(f);
        // Drawn one character at a time at its own cell, so a font that does not stretch exactly
        // cannot push the later characters out of their columns.
        for (qsizetype i = 0; i < t.text.size(); ++i)
          p.drawText(QRectF(caixa.left() + celula * double(i), caixa.top(), celula, caixa.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QString(t.text[i]));
      }
  }

private:
  // A reference to the component's printer, so the sheet must not outlive it.
  const rpt::TextPrinter& texto_;
  int pagina_ = 0;
};

TSpeedButton* BotaoRDprint(TForm* f, TWinControl* parent, const char* nome, const QString& caption, int left) {
  auto* b = new TSpeedButton(f);
  b->SetName(QString::fromLatin1(nome));
  b->SetParent(parent);
  b->SetCaption(caption);
  b->SetBounds(left, 4, 84, 26);
  return b;
}
}  // namespace

TF_PreviewMatricial::TF_PreviewMatricial(TRDprint& printer, TComponent* AOwner) : TForm(AOwner), printer_(printer) {
  SetName(QStringLiteral("F_PreviewMatricial"));
  SetCaption(QStringLiteral("Visualização - Impressão Matricial"));
  SetBounds(0, 0, 940, 760);
  Panel1 = new TPanel(this);
  Panel1->SetName(QStringLiteral("Panel1"));
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 0, 940, 34);
  Panel1->SetAlign(alTop);
  Panel1->SetCaption({});
  B_Primeira = BotaoRDprint(this, Panel1, "B_Primeira", QStringLiteral("|< Primeira"), 4);
  B_Anterior = BotaoRDprint(this, Panel1, "B_Anterior", QStringLiteral("< Anterior"), 92);
  B_Proxima = BotaoRDprint(this, Panel1, "B_Proxima", QStringLiteral("Próxima >"), 180);
  B_Ultima = BotaoRDprint(this, Panel1, "B_Ultima", QStringLiteral("Última >|"), 268);
  B_Imprime = BotaoRDprint(this, Panel1, "B_Imprime", QStringLiteral("&Imprimir"), 380);
  B_Sair = BotaoRDprint(this, Panel1, "B_Sair", QStringLiteral("&Sair"), 468);
  L_Pagina = new TLabel(this);
  L_Pagina->SetParent(Panel1);
  L_Pagina->SetLeft(570);
  L_Pagina->SetTop(10);
  P_Folha = new TPanel(this);
  P_Folha->SetName(QStringLiteral("P_Folha"));
  P_Folha->SetParent(this);
  P_Folha->SetAlign(alClient);
  P_Folha->SetCaption({});
  auto* rolagem = new QScrollArea(P_Folha->Widget());
  auto* layout = new QVBoxLayout(P_Folha->Widget());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rolagem);
  folha_ = new FolhaMatricial(printer_.Texto(), rolagem);
  // The scroll area takes ownership of the sheet, so folha_ is a plain pointer and is not deleted
  // here.
  rolagem->setWidget(folha_);
  // Can be fixed now because Fechar closes the job before the preview opens. A job without pages
  // gives 0.
  const int ultima = std::max(0, printer_.Texto().PageCount() - 1);
  B_Primeira->OnClick = [this](TObject*) { MostraPagina(0); };
  B_Anterior->OnClick = [this](TObject*) { MostraPagina(pagina_ - 1); };
  B_Proxima->OnClick = [this](TObject*) { MostraPagina(pagina_ + 1); };
  B_Ultima->OnClick = [this, ultima](TObject*) { MostraPagina(ultima); };
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  B_Sair->OnClick = [this](TObject*) { Close(); };
  // Comes after all controls are built, because MostraPagina sets the label and the buttons.
  MostraPagina(0);
}

void TF_PreviewMatricial::MostraPagina(int indice) {
  const int total = printer_.Texto().PageCount();
  // The buttons pass pagina_ - 1 or + 1 unchecked and rely on this clamp. With three pages, index
  // 3 becomes 2, the caption reads 3 of 3 and the forward buttons go off. With none, it reads 0 of
  // 0.
  pagina_ = std::clamp(indice, 0, std::max(0, total - 1));
  static_cast<FolhaMatricial*>(folha_)->MostraPagina(pagina_);
  L_Pagina->SetCaption(QStringLiteral("Página %1 de %2").arg(total ? pagina_ + 1 : 0).arg(total));
  B_Primeira->SetEnabled(pagina_ > 0);
  B_Anterior->SetEnabled(pagina_ > 0);
  B_Proxima->SetEnabled(pagina_ + 1 < total);
  B_Ultima->SetEnabled(pagina_ + 1 < total);
}

QString TF_PreviewMatricial::TextoDaPagina() const {
  return printer_.Texto().PageLines(pagina_).join(QStringLiteral("\n"));
}

QRectF TF_PreviewMatricial::Desenho(int linha, const QString& texto) const {
  for (const rpt::PlacedText& t : printer_.Texto().PlacedLine(pagina_, linha))
    if (t.text.startsWith(texto)) return static_cast<FolhaMatricial*>(folha_)->Caixa(linha, t);
  return {};
}

void TF_PreviewMatricial::B_ImprimeClick(TObject*) {
  // A refused job raises here, so the result is not set and the preview stays open for another
  // try.
  printer_.Imprimir();
  SetModalResult(mrOk);
}
