/*
 * Writes and reads ZIP archives through libzip and turns its errors into Exception. Writing
 * registers one source per entry in an open archive; libzip takes in the bytes and produces the
 * file only at zip_close, so a failure before that discards the archive. Reading opens a Reader
 * for the length of one call and loads an entry whole into memory through readIndex. Extraction
 * runs twice over the entries, first checking the names, then writing.
 */
#include "platform/files/Zip.h"

#include <zip.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/rtl/SysUtils.h"

namespace {

[[noreturn]] void fail(const QString& zipPath, const QString& why) {
  throw Exception(QStringLiteral("Erro no arquivo compactado %1: %2").arg(zipPath, why));
}

// A failed zip_open leaves no archive to ask for the reason, only a code. The text belongs to the
// zip_error_t, so it is copied before zip_error_fini.
QString openError(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  const QString s = QString::fromUtf8(zip_error_strerror(&e));
  zip_error_fini(&e);
  return s;
}

struct Reader {
  zip_t* za = nullptr;
  explicit Reader(const QString& path) {
    int err = 0;
    za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za) fail(path, openError(err));
  }
  // zip_discard closes without writing. A constructor that throws never gets here, so za is not
  // null.
  ~Reader() { zip_discard(za); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
};

// Returns exactly the size the archive states for entry i, or raises Exception; the smart pointer
// closes the entry on either way out.
QByteArray readIndex(const QString& path, zip_t* za, zip_uint64_t i) {
  zip_stat_t st;
  if (zip_stat_index(za, i, 0, &st) != 0) fail(path, QString::fromUtf8(zip_strerror(za)));
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(za, i, 0), zip_fclose);
  if (!f) fail(path, QString::fromUtf8(zip_strerror(za)));
  QByteArray out;
  out.resize(qsizetype(st.size));
  zip_int64_t got = 0;
  // zip_fread may give less than asked: of 10 bytes, a first read of 6 is followed by a request
  // for 4 at offset 6. An end before the stated size counts as a failure.
  while (got < zip_int64_t(st.size)) {
    const zip_int64_t n = zip_fread(f.get(), out.data() + got, st.size - zip_uint64_t(got));
    if (n <= 0) fail(path, QStringLiteral("leitura interrompida"));
    got += n;
  }
  return out;
}

}  // namespace

void ZipFiles(const QString& zipPath, const std::vector<ZipEntry>& entries) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) fail(zipPath, openError(err));
  for (const ZipEntry& e : entries) {
    zip_source_t* src = nullptr;
    if (!e.sourcePath.isEmpty()) {
      if (!QFileInfo(e.sourcePath).isFile()) {
        zip_discard(za);
        fail(zipPath, QStringLiteral("arquivo %1 não encontrado").arg(e.sourcePath));
      }
      // Offset 0 and length -1 take the whole file. It is read at zip_close, so it must still
      // exist then.
      src = zip_source_file(za, QFile::encodeName(e.sourcePath).constData(), 0, -1);
    } else {
      if (e.data.isEmpty()) {
        // malloc(0) may return null, which would look like a lack of memory, so empty data has its
        // own branch.
        src = zip_source_buffer(za, nullptr, 0, 0);
      } else {
        // libzip reads the buffer when the archive closes; it frees this copy then.
        void* copy = std::malloc(size_t(e.data.size()));
        if (copy) std::memcpy(copy, e.data.constData(), size_t(e.data.size()));
        // The last argument, 1, hands the copy to libzip, but only if the source is created;
        // otherwise it is still ours to free.
        src = copy ? zip_source_buffer(za, copy, zip_uint64_t(e.data.size()), 1) : nullptr;
        if (!src) std::free(copy);
      }
    }
    // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing.
    const zip_int64_t idx =
        src ? zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (idx < 0 || (e.stored && zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_STORE, 0) != 0)) {
      const QString why = QString::fromUtf8(zip_strerror(za));
      // Once added, the source belongs to the archive; freeing it after a failed compression
      // setting would free it twice.
      if (src && idx < 0) zip_source_free(src);
      zip_discard(za);
      fail(zipPath, why);
    }
  }
  // A failed zip_close leaves the archive open, so its message can still be read and it must be
  // discarded.
  if (zip_close(za) != 0) {
    const QString why = QString::fromUtf8(zip_strerror(za));
    zip_discard(za);
    fail(zipPath, why);
  }
}

// Folders are dropped from the names, so "a/x.xml" and "b/x.xml" end as one entry holding the
// second file.
void ZipFiles(const QString& zipPath, const QStringList& files) {
  std::vector<ZipEntry> entries;
  for (const QString& f : files) entries.push_back({QFileInfo(f).fileName(), f, {}});
  ZipFiles(zipPath, entries);
}

QStringList ZipEntryNames(const QString& zipPath) {
  Reader r(zipPath);
  QStringList out;
  const zip_int64_t n = zip_get_num_entries(r.za, 0);
  for (zip_int64_t i = 0; i < n; ++i) out << QString::fromUtf8(zip_get_name(r.za, zip_uint64_t(i), 0));
  return out;
}

QByteArray ReadZipEntry(const QString& zipPath, const QString& name) {
  Reader r(zipPath);
  const zip_int64_t i = zip_name_locate(r.za, name.toUtf8().constData(), 0);
  if (i < 0) fail(zipPath, QStringLiteral("%1 não está no arquivo").arg(name));
  return readIndex(zipPath, r.za, zip_uint64_t(i));
}

std::vector<ZipEntry> ReadZipEntries(const QString& zipPath) {
  Reader r(zipPath);
  std::vector<ZipEntry> out;
  const zip_int64_t n = zip_get_num_entries(r.za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    ZipEntry e;
    e.name = QString::fromUtf8(zip_get_name(r.za, zip_uint64_t(i), 0));
    e.data = readIndex(zipPath, r.za, zip_uint64_t(i));
    out.push_back(std::move(e));
  }
  return out;
}

QStringList ExtractZip(const QString& zipPath, const QString& folder) {
  Reader r(zipPath);
  const QDir base(folder);
  // The final slash keeps a sibling out: "/output/x" does not start with "/out/".
  const QString root = QDir::cleanPath(base.absolutePath()) + u'/';
  const zip_int64_t n = zip_get_num_entries(r.za, 0);
  std::vector<std::pair<zip_uint64_t, QString>> targets;
  for (zip_int64_t i = 0; i < n; ++i) {
    const QString name = QString::fromUtf8(zip_get_name(r.za, zip_uint64_t(i), 0));
    // Cleaning resolves ".." before the comparison: with root "/out/", "a/../b" becomes "/out/b"
    // and passes, while "../x" becomes "/x" and is refused. A name that resolves to the folder
    // itself, such as "./", is refused too.
    const QString target = QDir::cleanPath(root + name);
    if (name.startsWith(u'/') || name.contains(u'\\') || !(target + u'/').startsWith(root) ||
        target + u'/' == root)
      fail(zipPath, QStringLiteral("o item \"%1\" sairia da pasta de destino").arg(name));
    targets.emplace_back(zip_uint64_t(i), target);
  }
  QStringList written;
  for (const auto& [i, target] : targets) {
    // Cleaning removed the final slash that marks a folder entry, so the original name is asked
    // for again. Folders are created but not listed in the result.
    if (QString::fromUtf8(zip_get_name(r.za, i, 0)).endsWith(u'/')) {
      QDir().mkpath(target);
      continue;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QByteArray data = readIndex(zipPath, r.za, i);
    // QSaveFile puts the file in place only at commit, so a failed write leaves no partial target.
    // Files extracted earlier stay.
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
      fail(zipPath, QStringLiteral("não foi possível gravar %1").arg(target));
    written << target;
  }
  return written;
}
