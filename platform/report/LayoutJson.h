#pragma once
// A report's design kept as data (for layouts stored in the database): page, bands, groups
// and elements as JSON. Handlers are code and are not kept. The format is in LAYOUT.md.

#include <QByteArray>

namespace rpt {

class Report;

QByteArray SaveLayout(const Report& report);
// Replaces the report's bands and groups with those of the text; raises Exception
// ("Layout de relatório inválido: ...") on text that is not a layout.
void LoadLayout(Report& report, const QByteArray& json);

}  // namespace rpt
