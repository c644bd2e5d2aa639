#pragma once
// Joining PDF files (qpdf): the pages of each input, in list order, into one new file.

#include <QString>
#include <QStringList>

// Raises Exception ("Não foi possível juntar os arquivos PDF: ...") when an input cannot be
// read or the output cannot be written.
void MergePdfFiles(const QStringList& inputs, const QString& output);

// The file of the PDF library this program is linked with (empty when it cannot be told).
QString PdfMergeLibrary();
