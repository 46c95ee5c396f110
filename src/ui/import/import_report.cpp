/*
 * Turns an import report into display text, as a list of sections and as one plain string. The
 * notes are split into failures, renames and others; reportSections gives each non-empty group a
 * heading and takes the wording of its lines from noteText. reportText flattens those same
 * sections under the title and summary, so both forms list the same notes in the same order.
 */
#include "ui/import/import_report.h"

#include "l10n/l.h"

namespace velumo {

QString noteText(const L& l, const ImportNote& note)
{
    switch (note.kind) {
    case ImportNoteKind::renamedDuplicate: return l.importNoteRenamedDuplicate(note.detail);
    case ImportNoteKind::renamedInvalid: return l.importNoteRenamedInvalid(note.detail);
    case ImportNoteKind::renamedTooLong: return l.importNoteRenamedTooLong(note.detail);
    case ImportNoteKind::unknownExtension: return l.importNoteUnknownExtension(note.detail);
    case ImportNoteKind::savedRaw: return l.importNoteSavedRaw();
    case ImportNoteKind::emptySnippet: return l.importNoteEmptySnippet();
    case ImportNoteKind::missingAsset: return l.importNoteMissingAsset(note.detail);
    // Shares the return below the switch, so a kind without a case would also read as a failed
    // write.
    case ImportNoteKind::writeFailed: break;
    }
    return l.importNoteWriteFailed(note.detail);
}

QString reportSummary(const L& l, const ImportReport& report)
{
    return l.importSummary(report.pagesWritten(), report.plan.folders.size(), report.location);
}

QList<ImportNote> otherNotes(const ImportReport& report)
{
    QList<ImportNote> others;
    for (const ImportNote& note : report.notes) {
        // Kinds are picked by name: a new one stays out of this list until it is added here.
        if (note.kind == ImportNoteKind::savedRaw || note.kind == ImportNoteKind::emptySnippet)
            others.append(note);
    }
    return others;
}

QList<ReportSection> reportSections(const L& l, const ImportReport& report)
{
    QList<ReportSection> sections;
    const auto add = [&](const QList<ImportNote>& notes, const QString& heading, bool accent) {
        // Headings are built even for empty groups and dropped here: two failures, no renames and
        // one other note give two sections.
        if (notes.isEmpty())
            return;
        ReportSection section{heading, {}, accent};
        for (const ImportNote& note : notes)
            section.lines.append(note.path + QStringLiteral("  ") + noteText(l, note));
        sections.append(section);
    };
    const QList<ImportNote> failures = report.failures();
    const QList<ImportNote> renamed = report.renamed();
    const QList<ImportNote> others = otherNotes(report);
    add(failures, l.importFailedSection(failures.size()), true);
    add(renamed, l.importRenamedSection(renamed.size()), false);
    add(others, l.importOtherNotesSection(others.size()), false);
    return sections;
}

QString reportText(const L& l, const ImportReport& report)
{
    QStringList lines = {l.importCompleteTitle(), reportSummary(l, report)};
    for (const ReportSection& section : reportSections(l, report)) {
        // The empty string is the blank line before a heading. One section with two notes gives 2
        // + 2 + 2 = 6 lines; join puts breaks only between them, so the text has no final newline.
        lines << QString() << section.heading;
        for (const QString& line : section.lines)
            lines << QStringLiteral("- ") + line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace velumo
