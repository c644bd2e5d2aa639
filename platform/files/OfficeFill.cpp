/*
 * Fills "<<NAME>>" placeholders in the XML parts of a word-processor file. OfficeTemplate reads
 * the zip once and marks its text parts; Write copies the entries, passes the marked ones through
 * FillOfficeXml and zips the copy. FillOfficeXml parses a part, walks it with fillTree and has
 * fillParagraph work on one paragraph at a time, so a placeholder must begin and end in the same
 * paragraph.
 */
#include "platform/files/OfficeFill.h"

#include <pugixml.hpp>

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace {

struct Writer : pugi::xml_writer {
  QByteArray out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

bool isParagraph(const pugi::xml_node& n, OfficeKind kind) {
  const char* name = n.name();
  if (kind == OfficeKind::Docx) return std::strcmp(name, "w:p") == 0;
  return std::strcmp(name, "text:p") == 0 || std::strcmp(name, "text:h") == 0;
}

// The text nodes of one paragraph in document order, leaving out paragraphs nested in it
// (text boxes, frames), which are filled on their own.
void collect(const pugi::xml_node& parent, OfficeKind kind, bool inText, std::vector<pugi::xml_node>& out) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      if (inText) out.push_back(c);
    } else if (c.type() == pugi::node_element && !isParagraph(c, kind)) {
      // In DOCX only the runs' w:t hold the text; field codes and the like are not text.
      const bool text = kind == OfficeKind::Odt || std::strcmp(c.name(), "w:t") == 0;
      // The flag describes c's own text, so it is worked out afresh at each level and not
      // inherited.
      collect(c, kind, text, out);
    }
  }
}

// A range in the paragraph's joined text, end exclusive, with both "<<" and ">>" inside it.
struct Replacement {
  qsizetype start, end;
  QString value;
};

// Joins the text nodes, finds placeholders in the joined string, then rebuilds each node from its
// own slice. With NOME = "Ana", the nodes "Sr. <<NO" and "ME>>, ok" join to a replacement from 4
// to 12; the first node (0 to 8) becomes "Sr. Ana", the second (8 to 16) ", ok".
void fillParagraph(const pugi::xml_node& p, OfficeKind kind, const OfficeValues& values) {
  std::vector<pugi::xml_node> nodes;
  collect(p, kind, kind == OfficeKind::Odt, nodes);
  if (nodes.empty()) return;
  QString all;
  std::vector<qsizetype> from;
  for (const pugi::xml_node& n : nodes) {
    from.push_back(all.size());
    all += QString::fromUtf8(n.value());
  }
  // The total length closes the list, so node i covers from[i] up to from[i + 1], the last node
  // included.
  from.push_back(all.size());

  std::vector<Replacement> reps;
  qsizetype at = 0;
  while ((at = all.indexOf(QLatin1String("<<"), at)) >= 0) {
    const qsizetype close = all.indexOf(QLatin1String(">>"), at + 2);
    if (close < 0) break;
    const qsizetype open = all.lastIndexOf(QLatin1String("<<"), close - 1);  // "<<<<A>>" is "<<" + "<<A>>"
    const QString name = all.mid(open + 2, close - open - 2);
    // The name is upper-cased here, so the keys in values must be upper-case to match.
    auto it = values.constFind(name.toUpper());
    if (it != values.constEnd()) {
      // Replacements come out in rising order without overlap, which the loop over the nodes
      // relies on. Inserted values are not searched again.
      reps.push_back({open, close + 2, it.value()});
      at = close + 2;
    } else {
      // An unknown name stays as text; the search goes on just past its "<<", so it still
      // advances.
      at = open + 2;
    }
  }
  if (reps.empty()) return;

  for (size_t i = 0; i < nodes.size(); ++i) {
    const qsizetype a = from[i], b = from[i + 1];
    QString out;
    qsizetype c = a;
    bool changed = false;
    for (const Replacement& r : reps) {
      // This and all later replacements begin after the node.
      if (r.start >= b) break;
      if (r.end <= a) continue;
      changed = true;
      if (r.start > c) {
        out += all.mid(c, r.start - c);
        c = r.start;
      }
      // The value goes whole into the node where the placeholder begins and so takes that run's
      // formatting; later nodes just lose their share of it.
      if (r.start >= a) out += r.value;
      // Skips the replaced text, but no further than this node's end.
      c = std::max(c, std::min(r.end, b));
    }
    if (!changed) continue;
    out += all.mid(c, b - c);
    nodes[i].set_value(out.toUtf8().constData());
  }
}

void fillTree(const pugi::xml_node& n, OfficeKind kind, const OfficeValues& values) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (isParagraph(c, kind)) fillParagraph(c, kind, values);
    // Goes into paragraphs too, because collect left out the ones nested in them.
    fillTree(c, kind, values);
  }
}

bool isTextPart(const QString& name, OfficeKind kind) {
  if (kind == OfficeKind::Odt) return name == QLatin1String("content.xml") || name == QLatin1String("styles.xml");
  if (name == QLatin1String("word/document.xml")) return true;
  // "word/" is five characters long, so the search from 5 finds a further folder:
  // "word/header1.xml" passes, "word/header/a.xml" does not.
  return (name.startsWith(QLatin1String("word/header")) || name.startsWith(QLatin1String("word/footer"))) &&
         name.endsWith(QLatin1String(".xml")) && name.indexOf(u'/', 5) < 0;
}

}  // namespace

OfficeKind OfficeKindOf(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  if (ext == QLatin1String("odt")) return OfficeKind::Odt;
  if (ext == QLatin1String("docx")) return OfficeKind::Docx;
  throw Exception(QStringLiteral("Formato de documento não suportado: %1").arg(fileName));
}

QByteArray FillOfficeXml(const QByteArray& xml, OfficeKind kind, const OfficeValues& values) {
  pugi::xml_document doc;
  const pugi::xml_parse_result ok = doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_full);
  if (!ok) throw Exception(QStringLiteral("Documento inválido: %1").arg(QString::fromUtf8(ok.description())));
  // Comes after the parse, so a broken part raises even without values; a good one is returned
  // byte for byte.
  if (values.isEmpty()) return xml;
  fillTree(doc, kind, values);
  Writer w;
  // Raw format adds no indentation, which could show up as text. The flag just stops the writer
  // from adding a declaration; the part's own is a node of the tree and is written with it.
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.out;
}

OfficeTemplate::OfficeTemplate(const QString& path, OfficeKind kind) : kind_(kind) {
  std::vector<ZipEntry> all = ReadZipEntries(path);
  const QString main = kind == OfficeKind::Odt ? QStringLiteral("content.xml") : QStringLiteral("word/document.xml");
  if (std::none_of(all.begin(), all.end(), [&](const ZipEntry& e) { return e.name == main; }))
    throw Exception(QStringLiteral("O modelo %1 não tem %2.").arg(QFileInfo(path).fileName(), main));
  if (kind == OfficeKind::Odt) {
    // Readers find the type in the first entry, uncompressed.
    auto m = std::find_if(all.begin(), all.end(), [](const ZipEntry& e) { return e.name == QLatin1String("mimetype"); });
    if (m != all.end()) {
      m->stored = true;
      // Moves the entry to the front and shifts those before it by one, keeping their order.
      std::rotate(all.begin(), m, m + 1);
    }
  }
  for (ZipEntry& e : all) {
    // Runs parallel to entries_, so it is filled after the reordering, and the name is read before
    // the entry is moved away.
    textPart_.push_back(isTextPart(e.name, kind));
    entries_.push_back(std::move(e));
  }
}

void OfficeTemplate::Write(const QString& outPath, const OfficeValues& values) const {
  // Filling a copy keeps the placeholders in entries_ for the next Write.
  std::vector<ZipEntry> out = entries_;
  for (size_t i = 0; i < out.size(); ++i)
    if (textPart_[i]) out[i].data = FillOfficeXml(out[i].data, kind_, values);
  ZipFiles(outPath, out);
}
