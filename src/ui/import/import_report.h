#pragma once
// The texts of a finished import: one line per note, the summary, the report's sections and the plain-text
// report that "Save Report…" writes. Pure functions of the text table and the report.

#include "import/import_writer.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velumo {

class L;

// The user's text for one note, by its kind.
QString noteText(const L& l, const ImportNote& note);

// "12 pages and 3 folders in /path": the pages written (notes files included; failed ones are listed under
// "Failed"), the folders (all made, or the import failed), the report's location.
QString reportSummary(const L& l, const ImportReport& report);

// The notes that are neither failures nor renames.
QList<ImportNote> otherNotes(const ImportReport& report);

// One section of the report: "Failed (2)", "Renamed (1)" or "Other notes (3)", with one line per note (its
// path, two spaces and its noteText). Failures are shown in the accent colour.
struct ReportSection {
    QString heading;
    QStringList lines;
    bool accent = false;
};

// The sections that have notes, in the order failures, renames, other notes.
QList<ReportSection> reportSections(const L& l, const ImportReport& report);

// The plain-text report, lines separated by "\n": the title, the summary, then for each section an empty
// line, its heading and its lines, each as "- " and the line.
QString reportText(const L& l, const ImportReport& report);

} // namespace velumo
