#pragma once
// The smart-view dialog's edited values and what saving them gives, without widgets: the dialog edits a
// ViewDraft made from the view and hands it to savedView when the user saves.

#include "library/views.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace velumo {

struct ViewDraft {
    QString name;
    QString text;
    QStringList tagsAll;
    QStringList tagsAny;
    QStringList formats;   // the chosen format ids, in the order they were chosen
    QStringList folders;   // the chosen folders, in the order they were chosen
    std::optional<qint64> days;
    ViewSortBy sortBy = ViewSortBy::modifiedAt;
    bool descending = true;

    static ViewDraft of(const SmartView& view);
};

// The ids of the format chips, in the order they are shown and saved.
const QStringList& viewFormatIds();

// The choices of the modified row: none ("Any time"), 1, 7, 30, 90 and 365 days, and `current` after them
// when it is none of these.
QList<std::optional<qint64>> dayChoices(std::optional<qint64> current);

// `list` without `value` when it holds it, else with `value` appended.
QStringList toggled(QStringList list, const QString& value);

// The view as saved: `view` with its id and unknown keys, the draft's sort order and direction, the name
// trimmed (`untitledName` when blank) and a query of the keywords trimmed, the tags, the chosen formats in
// the order of viewFormatIds (any other format id the view held kept after them), the folders in the order
// chosen, the day window and the unknown keys of the view's query.
SmartView savedView(const SmartView& view, const ViewDraft& draft, const QString& untitledName);

} // namespace velumo
