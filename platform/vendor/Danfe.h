#pragma once
// The DANFE of an NF-e, always drawn from its XML (an nfeProc, or a signed NFe) through
// platform/report. The XML becomes rows of named fields (one row per item, each carrying the
// header's fields: issuer, key, recipient, invoice, totals, transport, protocol, additional
// information; the list is in README.md); a layout prints them: the built-in one, or a template
// of the report format (platform/report/LAYOUT.md) over the same fields.
#include <QByteArray>
#include <QString>

#include <memory>

namespace rpt {
struct Document;
class Report;
class TableRowSource;
}  // namespace rpt

namespace vendor {

// The DANFE's fields of the XML; the logo file's bytes go in `logotipo` (empty when it cannot
// be read). Raises Exception when the XML holds no NF-e.
std::unique_ptr<rpt::TableRowSource> CamposDanfe(const QByteArray& xml, const QString& logotipo = {});
// The built-in layout over those fields; the logo's place only when there is one.
void MontarDanfePadrao(rpt::Report& r, bool comLogotipo = false);
// The template a DANFE takes: `modelo` when given; the components' own "Danfe/retrato.rtm" of
// the templates folder when it is asked for (or nothing is) and exists; else empty, the built-in.
QString ModeloDanfe(const QString& modelo, const QString& diretorioTemplates);

// `modelo` empty is the built-in layout; a template that cannot be read, is not a layout of
// this system or names a field the DANFE does not have raises Exception naming the file.
rpt::Document MontarDanfe(const QByteArray& xml, const QString& logotipo = {}, const QString& modelo = {});
void GravarDanfePdf(const QByteArray& xml, const QString& caminhoPdf, const QString& logotipo = {},
                    const QString& modelo = {});
void ImprimirDanfeXml(const QByteArray& xml, const QString& impressora, const QString& logotipo = {},
                      const QString& modelo = {});

}  // namespace vendor
