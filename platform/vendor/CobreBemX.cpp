/*
 * Keeps a tree of named objects whose members are written, read back and recorded as text, then
 * turns the charging documents held in that tree into printable pages. The account object is the
 * root and builds the whole tree in its constructor, so later code can look sub-objects up by
 * name. One shared record collects the writes and calls of the tree in the order they happen. A
 * caller fills the account and its defaults, adds documents and fills them, and then prints.
 * Printing reads the members back as text and places labels, images and lines down each page with
 * a running vertical position.
 */
#include "platform/vendor/CobreBemX.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"

namespace cobrebemx {

namespace {

// The root account has an empty path, so its members are recorded without a leading dot:
// "CodigoAgencia=...", but "DocumentosCobranca[0].NomeSacado=..." for a document.
QString Junta(const QString& caminho, const QString& nome) {
  return caminho.isEmpty() ? nome : caminho + u'.' + nome;
}

// What each object of the component has (members written or read).
const QStringList kConta = {QStringLiteral("CodigoAgencia"),      QStringLiteral("NumeroContaCorrente"),
                            QStringLiteral("CodigoCedente"),      QStringLiteral("InicioNossoNumero"),
                            QStringLiteral("FimNossoNumero"),     QStringLiteral("ProximoNossoNumero"),
                            QStringLiteral("MascaraNossoNumero")};
// Names are matched exactly, letter case included. "valorMultaAtraso" really begins in lower case
// here, and writing "ValorMultaAtraso" is refused.
const QStringList kDocumento = {
    QStringLiteral("NumeroDocumento"),          QStringLiteral("NomeSacado"),
    QStringLiteral("CPFSacado"),                QStringLiteral("CNPJSacado"),
    QStringLiteral("EnderecoSacado"),           QStringLiteral("BairroSacado"),
    QStringLiteral("CidadeSacado"),             QStringLiteral("EstadoSacado"),
    QStringLiteral("CepSacado"),                QStringLiteral("DataDocumento"),
    QStringLiteral("DataVencimento"),           QStringLiteral("DataProcessamento"),
    QStringLiteral("ValorDocumento"),           QStringLiteral("ValorJurosDiaAtraso"),
    QStringLiteral("PercentualJurosDiaAtraso"), QStringLiteral("valorMultaAtraso"),
    QStringLiteral("PercentualMultaAtraso"),    QStringLiteral("ValorDesconto"),
    QStringLiteral("ValorOutrosAcrescimos"),    QStringLiteral("NossoNumero"),
    QStringLiteral("CalculaDacNossoNumero")};

// Reads through Get, so a member that was not written comes back as empty text, while a name
// absent from the object's list throws in the middle of the layout.
QString Texto(const TObjeto& o, const char* membro) { return VarToStr(o.Get(QString::fromLatin1(membro))); }

// Word wrap is on, so long text breaks inside the given width. The height stays what the caller
// passes, and the caller also moves its own y.
rpt::Item Rotulo(const QString& texto, double x, double y, double w, double h = 14, double tamanho = 8,
                 bool negrito = false) {
  rpt::Item it;
  it.kind = rpt::ElementKind::Label;
  it.text = texto;
  it.rect = {x, y, w, h};
  it.font.size = tamanho;
  it.font.bold = negrito;
  it.wordWrap = true;
  return it;
}

// The buffer writes straight into the item's own picture bytes, so the item carries a complete PNG
// and no longer depends on the source image.
rpt::Item Imagem(const QImage& img, double x, double y, double w, double h) {
  rpt::Item it;
  it.kind = rpt::ElementKind::Image;
  QBuffer b(&it.picture);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  it.rect = {x, y, w, h};
  return it;
}

// A rule is a shape one unit high; the caller leaves the space around it.
rpt::Item Linha(double x, double y, double w) {
  rpt::Item it;
  it.kind = rpt::ElementKind::Shape;
  it.shape = rpt::ShapeKind::HorizontalLine;
  it.rect = {x, y, w, 1};
  return it;
}

// The bank's receipt text drawn as the page's top.
QImage ReciboHtml(const QString& html, double largura) {
  // Drawn at twice the size so the print stays sharp. A text 500 wide and 300 high becomes an
  // image of 1000 by 600, and Paginas halves the height again to place it. The minimum of 20 keeps
  // the image from having no height when the HTML is empty.
  QTextDocument doc;
  doc.setHtml(html);
  doc.setTextWidth(largura);
  const QSizeF tamanho = doc.size();
  QImage img(int(largura * 2), int(std::max(20.0, tamanho.height()) * 2), QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so the white fill must come before the drawing.
  img.fill(Qt::white);
  QPainter p(&img);
  p.scale(2, 2);
  doc.drawContents(&p);
  return img;
}

}  // namespace

// ---------------------------------------------------------------- objects

TObjeto::TObjeto(QString caminho, QStringList membros, std::shared_ptr<QStringList> registro)
    : registro_(std::move(registro)), caminho_(std::move(caminho)), membros_(std::move(membros)) {}
TObjeto::~TObjeto() = default;

// Can be const because it appends through the shared pointer: the record belongs to the whole
// tree, not to this object.
void TObjeto::Registra(const QString& linha) const { registro_->append(linha); }

void TObjeto::AdicionaObjeto(const QString& nome, std::unique_ptr<TObjeto> objeto) {
  // Adding a second object under the same name destroys the first, and references to it become
  // invalid. Nothing is recorded here.
  objetos_[nome] = std::move(objeto);
}

// The name is checked before anything is stored, so a refused write leaves neither a value nor a
// line in the record.
void TObjeto::Set(const QString& membro, const Variant& valor) {
  if (!membros_.contains(membro))
    throw Exception(QStringLiteral("CobreBemX: o objeto %1 não tem o membro %2.").arg(caminho_, membro));
  valores_[membro] = valor;
  // Only the recorded line is masked. The real value stays in valores_ and Get returns it.
  const bool secreto = membro.compare(QLatin1String("Senha"), Qt::CaseInsensitive) == 0;
  Registra(Junta(caminho_, membro) + u'=' + (secreto ? QStringLiteral("***") : VarToStr(valor)));
}

// A known member not yet written reads as an empty string, not as an error. Callers that convert
// the value to another type have to allow for that.
Variant TObjeto::Get(const QString& membro) const {
  if (!membros_.contains(membro))
    throw Exception(QStringLiteral("CobreBemX: o objeto %1 não tem o membro %2.").arg(caminho_, membro));
  const auto it = valores_.find(membro);
  return it == valores_.end() ? Variant(QString()) : it->second;
}

// The two overloads differ on an unknown name: this one throws, the const one returns null.
TObjeto& TObjeto::Objeto(const QString& nome) {
  const auto it = objetos_.find(nome);
  if (it == objetos_.end())
    throw Exception(QStringLiteral("CobreBemX: o objeto %1 não tem o objeto %2.").arg(caminho_, nome));
  return *it->second;
}

// Paginas dereferences this result directly, which holds because the constructors add the objects
// it asks for. Renaming one there means renaming it in Paginas too.
const TObjeto* TObjeto::Objeto(const QString& nome) const {
  const auto it = objetos_.find(nome);
  return it == objetos_.end() ? nullptr : it->second.get();
}

TDocumento::TDocumento(const QString& caminho, std::shared_ptr<QStringList> registro)
    : TObjeto(caminho, kDocumento, registro) {
  // The shared record is copied into each sub-object rather than moved, because the second one
  // below still needs it.
  AdicionaObjeto(QStringLiteral("PadroesBoleto"),
                 std::make_unique<TObjeto>(Junta(caminho, QStringLiteral("PadroesBoleto")),
                                           QStringList{QStringLiteral("Demonstrativo"), QStringLiteral("InstrucoesCaixa")},
                                           registro));
  AdicionaObjeto(QStringLiteral("ControleProcessamentoDocumento"),
                 std::make_unique<TObjeto>(Junta(caminho, QStringLiteral("ControleProcessamentoDocumento")),
                                           QStringList{QStringLiteral("Imprime"), QStringLiteral("EnviaEmail"),
                                                       QStringLiteral("GravaRemessa")},
                                           registro));
}

TObjeto& TDocumento::AdicionaEnderecoEmail() {
  // The index is taken before the insertion, so the first address is EnderecosEmailSacado[0].
  const QString caminho = Junta(Caminho(), QStringLiteral("EnderecosEmailSacado[%1]").arg(enderecos_.size()));
  Registra(Junta(Caminho(), QStringLiteral("EnderecosEmailSacado.Add()")));
  // Each address lives in its own allocation, so a reference returned earlier stays valid when the
  // vector grows.
  enderecos_.push_back(
      std::make_unique<TObjeto>(caminho, QStringList{QStringLiteral("Nome"), QStringLiteral("Endereco")}, registro_));
  return *enderecos_.back();
}

TDocumentosCobranca::TDocumentosCobranca(const QString& caminho, std::shared_ptr<QStringList> registro)
    : TObjeto(caminho, {}, std::move(registro)) {}

// Destroys the documents, so references obtained from Add must not be used afterwards. The next
// document is numbered [0] again.
void TDocumentosCobranca::Clear() {
  Registra(Junta(Caminho(), QStringLiteral("Clear()")));
  documentos_.clear();
}

// Records "DocumentosCobranca.Add()" and names the new document by its position,
// "DocumentosCobranca[0]" for the first. The returned reference lasts until Clear or the end of
// the account.
TDocumento& TDocumentosCobranca::Add() {
  Registra(Junta(Caminho(), QStringLiteral("Add()")));
  documentos_.push_back(
      std::make_unique<TDocumento>(Caminho() + QStringLiteral("[%1]").arg(documentos_.size()), registro_));
  return *documentos_.back();
}

TContaCorrente::TContaCorrente() : TObjeto(QString(), kConta, std::make_shared<QStringList>()) {
  auto documentos = std::make_unique<TDocumentosCobranca>(QStringLiteral("DocumentosCobranca"), registro_);
  // The raw pointer is taken before ownership moves into the object map. Moving a unique_ptr does
  // not move the object, so the pointer stays good as long as nothing replaces
  // "DocumentosCobranca" in the map.
  documentos_ = documentos.get();
  AdicionaObjeto(QStringLiteral("DocumentosCobranca"), std::move(documentos));
  auto padroes = std::make_unique<TObjeto>(QStringLiteral("PadroesBoleto"), QStringList{}, registro_);
  auto email = std::make_unique<TObjeto>(QStringLiteral("PadroesBoleto.PadroesBoletoEmail"),
                                       QStringList{QStringLiteral("URLImagensCodigoBarras"), QStringLiteral("URLLogotipo")},
                                       registro_);
  // The tree is built from the leaves up: a sub-object gets its own children before it is moved
  // into its parent, since the local pointer is empty after the move. Paths are written out in
  // full because a child does not know its parent.
  email->AdicionaObjeto(QStringLiteral("SMTP"),
                        std::make_unique<TObjeto>(QStringLiteral("PadroesBoleto.PadroesBoletoEmail.SMTP"),
                                                  QStringList{QStringLiteral("Servidor"), QStringLiteral("Porta"),
                                                              QStringLiteral("Usuario"), QStringLiteral("Senha")},
                                                  registro_));
  auto padroesEmail = std::make_unique<TObjeto>(QStringLiteral("PadroesBoleto.PadroesBoletoEmail.PadroesEmail"),
                                              QStringList{QStringLiteral("Assunto"), QStringLiteral("FormaEnvio")},
                                              registro_);
  padroesEmail->AdicionaObjeto(
      QStringLiteral("EmailFrom"),
      std::make_unique<TObjeto>(QStringLiteral("PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom"),
                                QStringList{QStringLiteral("Endereco"), QStringLiteral("Nome")}, registro_));
  email->AdicionaObjeto(QStringLiteral("PadroesEmail"), std::move(padroesEmail));
  auto impresso = std::make_unique<TObjeto>(
      QStringLiteral("PadroesBoleto.PadroesBoletoImpresso"),
      QStringList{QStringLiteral("CaminhoImagensCodigoBarras"), QStringLiteral("ArquivoLogotipo"),
                  QStringLiteral("MargemSuperior"), QStringLiteral("LayoutBoleto"),
                  QStringLiteral("HTMLReciboPersonalizado")},
      registro_);
  padroes->AdicionaObjeto(QStringLiteral("PadroesBoletoEmail"), std::move(email));
  padroes->AdicionaObjeto(QStringLiteral("PadroesBoletoImpresso"), std::move(impresso));
  AdicionaObjeto(QStringLiteral("PadroesBoleto"), std::move(padroes));
  // The mask of the nosso número the component numbers with: eleven digits.
  TObjeto::Set(QStringLiteral("MascaraNossoNumero"), QStringLiteral("11"));
  // Setting the mask above left a line in the record. Clearing it makes the record begin with the
  // caller's first write.
  registro_->clear();
}

std::shared_ptr<TContaCorrente> CriaContaCorrente() { return std::make_shared<TContaCorrente>(); }

QString NossoNumeroComDac(const QString& NossoNumero) {
  // Weights run 2 to 9 from the right and then start again at 2. For "123" the sum is 3*2 + 2*3 +
  // 1*4 = 16, the remainder by 11 is 5 and the digit 11 - 5 = 6, giving "123-6". For "6" the sum
  // 12 leaves 1, the result 10 becomes 0, giving "6-0".
  int soma = 0, peso = 2;
  for (qsizetype i = NossoNumero.size() - 1; i >= 0; --i) {
    const QChar c = NossoNumero[i];
    // Anything but the digits 0 to 9 is refused, so a number already carrying a hyphen and check
    // digit throws here.
    if (c < u'0' || c > u'9') throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(NossoNumero));
    soma += (c.unicode() - u'0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  // The remainder lies between 0 and 10, so this gives 1 to 11, and the two-digit results 10 and
  // 11 are written as 0.
  const int dv = 11 - soma % 11;
  return NossoNumero + u'-' + QString::number(dv > 9 ? 0 : dv);
}

// ---------------------------------------------------------------- printing

rpt::Document TContaCorrente::Paginas() const {
  // Builds the pages afresh on each call from the current member values and records nothing, so it
  // can be called without printing.
  rpt::Document doc;
  doc.page = rpt::PageSetup::A4();
  doc.title = QStringLiteral("CobreBemX");
  const TObjeto& impresso = *Objeto(QStringLiteral("PadroesBoleto"))->Objeto(QStringLiteral("PadroesBoletoImpresso"));
  const QString layout = Texto(impresso, "LayoutBoleto");
  const double L = doc.page.ContentLeft(), W = doc.page.BandWidth();
  // The margin is read as text and then as a number of millimetres. Empty or non-numeric text
  // gives 0, which adds nothing to the page's own top.
  const double margem = rpt::Millimetres(VarToStr(impresso.Get(QStringLiteral("MargemSuperior"))).toDouble());
  // Stays null when no logo is set or the file cannot be loaded; the page is then laid out without
  // the logo and without a gap.
  QImage banner;
  const QString arquivoLogotipo = Texto(impresso, "ArquivoLogotipo");
  // The component's folders are written with backslashes.
  if (!arquivoLogotipo.isEmpty()) banner.load(QString(arquivoLogotipo).replace(u'\\', u'/'));
  for (int d = 0; d < documentos_->Count(); ++d) {
    const TDocumento& doc_ = documentos_->Item(d);
    rpt::Page page;
    // From here on y is the running position: each block draws at y and then moves it past its own
    // height.
    double y = doc.page.ContentTop() + margem;
    const QString nosso = Texto(doc_, "NossoNumero");
    const Variant calcula = doc_.Get(QStringLiteral("CalculaDacNossoNumero"));
    // The empty test must come first: a flag that was not written reads as an empty string, and
    // AsBoolean is then not called on it.
    const bool dac = !VarToStr(calcula).isEmpty() && calcula.AsBoolean();
    const QString nossoImpresso = dac ? NossoNumeroComDac(nosso) : nosso;
    const QString sacado = Texto(doc_, "NomeSacado");
    // The CNPJ wins when both are filled; the CPF is used only when the CNPJ is empty.
    const QString inscricao = Texto(doc_, "CNPJSacado").isEmpty() ? Texto(doc_, "CPFSacado") : Texto(doc_, "CNPJSacado");
    const QString valor = FormatFloat(QStringLiteral(",0.00"), doc_.Get(QStringLiteral("ValorDocumento")).AsFloat());
    // Exactly this layout name puts the caller's HTML at the top. Other values, empty included,
    // get the standard receipt block.
    if (layout == QLatin1String("PadraoReciboPersonalizado")) {
      const QImage recibo = ReciboHtml(Texto(impresso, "HTMLReciboPersonalizado"), W);
      // Undoes the double scale of ReciboHtml, so the image takes its natural height on the page.
      const double h = recibo.height() / 2.0;
      page.items.push_back(Imagem(recibo, L, y, W, h));
      y += h + 8;
    } else {
      page.items.push_back(Rotulo(QStringLiteral("Recibo do Pagador"), L, y, W, 16, 10, true));
      y += 18;
      const std::pair<const char*, QString> campos[] = {
          {"Código do Beneficiário", Texto(*this, "CodigoCedente")},
          {"Agência / Conta", Texto(*this, "CodigoAgencia") + QStringLiteral(" / ") + Texto(*this, "NumeroContaCorrente")},
          {"Pagador", sacado},
          {"Nosso Número", nossoImpresso},
          {"Número do Documento", Texto(doc_, "NumeroDocumento")},
          {"Vencimento", Texto(doc_, "DataVencimento")},
          {"Valor do Documento", valor}};
      // Seven rows of 16 after the 18 of the heading make the standard receipt 130 high. The
      // labels contain accents, hence fromUtf8.
      for (const auto& [rotulo, texto] : campos) {
        page.items.push_back(Rotulo(QString::fromUtf8(rotulo), L, y, 160, 14, 8, true));
        page.items.push_back(Rotulo(texto, L + 164, y, W - 164));
        y += 16;
      }
    }
    page.items.push_back(Linha(L, y + 4, W));
    y += 12;
    // The image takes 50 and the gap below it 6, which gives the step of 56.
    if (!banner.isNull()) {
      page.items.push_back(Imagem(banner, L, y, 200, 50));
      y += 56;
    }
    const std::pair<const char*, QString> dados[] = {
        {"Código do Beneficiário", Texto(*this, "CodigoCedente")},
        {"Agência / Conta", Texto(*this, "CodigoAgencia") + QStringLiteral(" / ") + Texto(*this, "NumeroContaCorrente")},
        {"Nosso Número", nossoImpresso},
        {"Número do Documento", Texto(doc_, "NumeroDocumento")},
        {"Data do Documento", Texto(doc_, "DataDocumento")},
        {"Data do Processamento", Texto(doc_, "DataProcessamento")},
        {"Vencimento", Texto(doc_, "DataVencimento")},
        {"Valor do Documento", valor},
        {"Desconto", FormatFloat(QStringLiteral(",0.00"), doc_.Get(QStringLiteral("ValorDesconto")).AsFloat())},
        {"Pagador", sacado + QStringLiteral(" - ") + inscricao},
        {"Endereço", Texto(doc_, "EnderecoSacado") + QStringLiteral(" - ") + Texto(doc_, "BairroSacado")},
        {"Cidade", Texto(doc_, "CidadeSacado") + QStringLiteral("/") + Texto(doc_, "EstadoSacado") +
                       QStringLiteral(" - CEP ") + Texto(doc_, "CepSacado")}};
    for (const auto& [rotulo, texto] : dados) {
      page.items.push_back(Rotulo(QString::fromUtf8(rotulo), L, y, 236, 14, 8, true));
      page.items.push_back(Rotulo(texto, L + 240, y, W - 240));
      y += 16;
    }
    // The PadroesBoleto of the document itself, created by TDocumento, not the account's object of
    // the same name.
    const QString instrucoes = Texto(*doc_.Objeto(QStringLiteral("PadroesBoleto")), "InstrucoesCaixa");
    page.items.push_back(Rotulo(QStringLiteral("Instruções"), L, y + 6, W, 14, 8, true));
    // The last block of the page, so y is not moved any further. The instructions have a fixed
    // height of 120.
    page.items.push_back(Rotulo(instrucoes, L, y + 22, W, 120));
    doc.pages.push_back(std::move(page));
  }
  return doc;
}

void TContaCorrente::ImprimeBoletosSemPreview() {
  // Recorded before layout and printing, so the call shows in the record even when one of them
  // throws.
  Registra(QStringLiteral("ImprimeBoletosSemPreview()"));
  const rpt::Document doc = Paginas();
  QString erro;
  if (!rpt::PrintDocument(doc, QString(), 1, &erro))
    throw Exception(QStringLiteral("CobreBemX: não foi possível imprimir os boletos: ") + erro);
}

}  // namespace cobrebemx
