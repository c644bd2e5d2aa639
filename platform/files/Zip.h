#pragma once
// ZIP archives of files (libzip): writing a set of files or byte buffers, listing, reading
// one entry and extracting all of them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct ZipEntry {
  QString name;        // name inside the archive ("xml/nota.xml")
  QString sourcePath;  // file to store; when empty, `data` is stored
  QByteArray data;
  bool stored = false;  // kept uncompressed (ODT's "mimetype")
};

// Writes a new archive (an existing one is replaced); raises Exception on failure, leaving no
// half-written archive behind.
void ZipFiles(const QString& zipPath, const std::vector<ZipEntry>& entries);
// Each file under its own file name.
void ZipFiles(const QString& zipPath, const QStringList& files);

QStringList ZipEntryNames(const QString& zipPath);
QByteArray ReadZipEntry(const QString& zipPath, const QString& name);
// Every entry with its bytes, in the archive's order.
std::vector<ZipEntry> ReadZipEntries(const QString& zipPath);
// Extracts every entry below `folder` and returns the paths written. An entry whose name would
// land outside the folder ("../x", "/etc/x") raises Exception before anything is written.
QStringList ExtractZip(const QString& zipPath, const QString& folder);
