// Word-processor templates filled without the word processor: placeholders found across runs
// and spans, values escaped, headers and footers filled, the archive written back readable.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/files/OfficeFill.h"
#include "platform/files/Zip.h"
#include "platform/rtl/SysUtils.h"

namespace {

const char* kOdtHead =
    R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)";
const char* kOdtTail = "</office:text></office:body></office:document-content>";
const char* kDocxHead =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
const char* kDocxTail = "</w:body></w:document>";

// Wraps a fragment in a complete document, so each case shows only its own paragraph. The
// placeholder marks have to be written as &lt; and &gt; in the fragments, since raw angle brackets
// would be read as tags.
QByteArray odt(const char* body) { return QByteArray(kOdtHead) + body + kOdtTail; }
QByteArray docx(const char* body) { return QByteArray(kDocxHead) + body + kDocxTail; }

TEST(OfficeFill, PlaceholdersAreReplacedInTheTextParts) {
  // The first value holds an ampersand and angle brackets, so each case using it also checks the
  // escaping. VAZIO is known but empty, which differs from an unknown name: the first is removed,
  // the second stays in the text.
  const OfficeValues v{{"NOME", "Frigorífico A & B <Ltda>"}, {"CIDADE", "Campo Grande"}, {"VAZIO", ""}};
  // When a placeholder is split, the whole value goes into the piece where it starts and the other
  // pieces lose their share of it, while their elements and styles remain. Text after the closing
  // marks keeps its place, as the blank in the third run shows. With four opening marks the
  // innermost pair counts, so "<<<<CIDADE>>" becomes "<<Campo Grande".
  struct Caso {
    const char* nome;
    OfficeKind kind;
    QByteArray xml, esperado;
  } casos[] = {
      {"odt, one span", OfficeKind::Odt, odt("<text:p>Cliente: &lt;&lt;NOME&gt;&gt;.</text:p>"),
       odt("<text:p>Cliente: Frigorífico A &amp; B &lt;Ltda&gt;.</text:p>")},
      {"odt, split across three spans", OfficeKind::Odt,
       odt(R"(<text:p>&lt;&lt;<text:span>CI</text:span><text:span text:style-name="T1">DA</text:span>DE&gt;&gt; - MS</text:p>)"),
       odt(R"(<text:p>Campo Grande<text:span></text:span><text:span text:style-name="T1"></text:span> - MS</text:p>)")},
      {"odt, empty value removes it", OfficeKind::Odt, odt("<text:h>[&lt;&lt;VAZIO&gt;&gt;]</text:h>"),
       odt("<text:h>[]</text:h>")},
      {"odt, lower case, unknown and unclosed", OfficeKind::Odt,
       odt("<text:p>&lt;&lt;nome&gt;&gt; &lt;&lt;OUTRO&gt;&gt; &lt;&lt;&lt;&lt;CIDADE&gt;&gt; &lt;&lt;CIDADE</text:p>"),
       odt("<text:p>Frigorífico A &amp; B &lt;Ltda&gt; &lt;&lt;OUTRO&gt;&gt; &lt;&lt;Campo Grande &lt;&lt;CIDADE</text:p>")},
      {"docx, split across three runs", OfficeKind::Docx,
       docx(R"(<w:p><w:r><w:t>&lt;&lt;NO</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>M</w:t></w:r><w:r><w:t xml:space="preserve">E&gt;&gt; </w:t></w:r></w:p>)"),
       docx(R"(<w:p><w:r><w:t>Frigorífico A &amp; B &lt;Ltda&gt;</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t></w:t></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r></w:p>)")},
      {"docx, field codes are not text", OfficeKind::Docx,
       docx("<w:p><w:r><w:instrText>&lt;&lt;NOME&gt;&gt;</w:instrText></w:r><w:r><w:t>&lt;&lt;CIDADE&gt;&gt;</w:t></w:r></w:p>"),
       docx("<w:p><w:r><w:instrText>&lt;&lt;NOME&gt;&gt;</w:instrText></w:r><w:r><w:t>Campo Grande</w:t></w:r></w:p>")},
      {"docx, without placeholders", OfficeKind::Docx, docx("<w:p><w:r><w:t>Termo</w:t></w:r></w:p>"),
       docx("<w:p><w:r><w:t>Termo</w:t></w:r></w:p>")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The whole document is compared, so a change to the declaration, an attribute or an emptied
    // element fails as well as a wrong value.
    EXPECT_EQ(QString::fromUtf8(FillOfficeXml(c.xml, c.kind, v)), QString::fromUtf8(c.esperado));
  }
  // XML that does not parse raises an exception instead of being returned unfilled.
  EXPECT_THROW(FillOfficeXml("<w:document><w:p>", OfficeKind::Docx, v), Exception);
}

// A zip's first local header: its name and whether it is stored.
std::pair<QByteArray, int> primeiraEntrada(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  // In a zip's local header the method is the two bytes at offset 8, the name length the two at
  // 26, and the name starts at 30. Both numbers are little-endian, and the uchar casts keep bytes
  // above 127 from turning negative. The 64 bytes read leave room for a name of up to 34.
  const QByteArray b = f.read(64);
  const int metodo = uchar(b[8]) | (uchar(b[9]) << 8);
  const int tam = uchar(b[26]) | (uchar(b[27]) << 8);
  return {b.mid(30, tam), metodo};
}

TEST(OfficeFill, TemplatesWriteFilledCopiesWithHeadersAndTheirTypeFirst) {
  QTemporaryDir dir;
  const QString odtPath = dir.filePath("TERMO.odt");
  // The type written last, as a careless writer might: the copy puts it first, stored.
  ZipFiles(odtPath, std::vector<ZipEntry>{
                        {"content.xml", {}, odt("<text:p>Romaneio &lt;&lt;ROMANEIO&gt;&gt;</text:p>")},
                        {"styles.xml", {}, R"(<office:document-styles xmlns:office="o" xmlns:style="s" xmlns:text="t"><style:header><text:p>&lt;&lt;EMPRESA&gt;&gt;</text:p></style:header></office:document-styles>)"},
                        {"Pictures/logo.png", {}, QByteArray("\x89PNG-logo", 9)},
                        {"mimetype", {}, "application/vnd.oasis.opendocument.text"}});
  // The kind comes from the file's extension. The second half of the test uses an upper-case
  // .DOCX, so case must not matter.
  OfficeTemplate t(odtPath, OfficeKindOf(odtPath));
  const QString copia = dir.filePath("TERMO0.odt");
  t.Write(copia, {{"ROMANEIO", "9701"}, {"EMPRESA", "Frigorífico Demo"}});
  const auto [nome, metodo] = primeiraEntrada(copia);
  EXPECT_EQ(nome, QByteArray("mimetype"));
  // Method 0 means stored without compression. The OpenDocument format expects the type entry
  // first and uncompressed, so that a program can recognise the file from its opening bytes.
  EXPECT_EQ(metodo, 0);
  EXPECT_TRUE(ReadZipEntry(copia, "content.xml").contains("Romaneio 9701</text:p>"));
  EXPECT_TRUE(ReadZipEntry(copia, "styles.xml").contains("<text:p>Frigorífico Demo</text:p>"));
  // The length is given because the content is binary data: one byte written as an escape plus
  // eight characters makes 9. Parts that hold no text must come through byte for byte.
  EXPECT_EQ(ReadZipEntry(copia, "Pictures/logo.png"), QByteArray("\x89PNG-logo", 9));
  // The template itself is left as it was.
  EXPECT_TRUE(ReadZipEntry(odtPath, "content.xml").contains("&lt;&lt;ROMANEIO&gt;&gt;"));

  const QString docxPath = dir.filePath("CONTRATO.DOCX");
  ZipFiles(docxPath, std::vector<ZipEntry>{
                         {"[Content_Types].xml", {}, "<Types/>"},
                         {"word/document.xml", {}, docx("<w:p><w:r><w:t>&lt;&lt;CLIENTE&gt;&gt;</w:t></w:r></w:p>")},
                         {"word/header1.xml", {}, R"(<w:hdr xmlns:w="w"><w:p><w:r><w:t>&lt;&lt;EMP</w:t></w:r><w:r><w:t>RESA&gt;&gt;</w:t></w:r></w:p></w:hdr>)"},
                         {"word/footer2.xml", {}, R"(<w:ftr xmlns:w="w"><w:p><w:r><w:t>&lt;&lt;CLIENTE&gt;&gt;</w:t></w:r></w:p></w:ftr>)"},
                         {"word/media/header1.xml", {}, "&lt;&lt;CLIENTE&gt;&gt;"}});
  OfficeTemplate d(docxPath, OfficeKindOf(docxPath));
  // One set of values serves the body, the header and the footer. The header's placeholder is
  // split over two runs, so its first run must end up with the whole word.
  d.Write(dir.filePath("CONTRATO0.DOCX"), {{"CLIENTE", "Açougue & Cia"}, {"EMPRESA", "Demo"}});
  EXPECT_TRUE(ReadZipEntry(dir.filePath("CONTRATO0.DOCX"), "word/document.xml").contains("<w:t>Açougue &amp; Cia</w:t>"));
  EXPECT_TRUE(ReadZipEntry(dir.filePath("CONTRATO0.DOCX"), "word/header1.xml").contains("<w:t>Demo</w:t><"));
  EXPECT_TRUE(ReadZipEntry(dir.filePath("CONTRATO0.DOCX"), "word/footer2.xml").contains("Açougue &amp; Cia"));
  // This entry is named like a header but lies in another folder, so it is copied as it is,
  // placeholder included. Parts are chosen by their full path, not by the file name alone.
  EXPECT_EQ(ReadZipEntry(dir.filePath("CONTRATO0.DOCX"), "word/media/header1.xml"), QByteArray("&lt;&lt;CLIENTE&gt;&gt;"));

  // Not a template: no zip, no main part, an unknown extension.
  QFile lixo(dir.filePath("X.odt"));
  ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
  lixo.write("not a zip");
  lixo.close();
  EXPECT_THROW(OfficeTemplate(dir.filePath("X.odt"), OfficeKind::Odt), Exception);
  // The archive itself is readable here, but it has no content.xml, so opening it as the other
  // kind must fail at once and not when a copy is written.
  EXPECT_THROW(OfficeTemplate(docxPath, OfficeKind::Odt), Exception);
  EXPECT_THROW(OfficeKindOf("CONTRATO.doc"), Exception);
}

}  // namespace
