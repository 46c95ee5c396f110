/*
 * Copies a saved view into an editable draft and builds a view again from the edited draft. The
 * way back needs the original view as well, because the draft has no field for the query's unknown
 * keys. The helpers between them work on plain values and hold no state of a dialog.
 */
#include "ui/views/view_draft.h"

#include "kit/text/text.h"

namespace velumo {

ViewDraft ViewDraft::of(const SmartView& view)
{
    const ViewQuery& query = view.query();
    ViewDraft draft;
    draft.name = view.name();
    draft.text = query.text;
    draft.tagsAll = query.tagsAll;
    draft.tagsAny = query.tagsAny;
    draft.formats = query.formats;
    draft.folders = query.folders;
    draft.days = query.modifiedWithinDays;
    draft.sortBy = view.sortBy();
    draft.descending = view.descending();
    return draft;
}

const QStringList& viewFormatIds()
{
    static const QStringList ids{QStringLiteral("markdown"), QStringLiteral("text"), QStringLiteral("json"),
                                 QStringLiteral("yaml"), QStringLiteral("code")};
    return ids;
}

QList<std::optional<qint64>> dayChoices(std::optional<qint64> current)
{
    QList<std::optional<qint64>> choices{std::nullopt, 1, 7, 30, 90, 365};
    if (!choices.contains(current))
        choices.append(current);
    return choices;
}

// The list comes in by value, so the caller's own stays as it was; removeOne takes out the first
// match only.
QStringList toggled(QStringList list, const QString& value)
{
    if (!list.removeOne(value))
        list.append(value);
    return list;
}

SmartView savedView(const SmartView& view, const ViewDraft& draft, const QString& untitledName)
{
    const QString name = kit::trimBlank(draft.name);
    ViewQuery query;
    query.text = kit::trimBlank(draft.text);
    query.tagsAll = draft.tagsAll;
    query.tagsAny = draft.tagsAny;
    // Walking the fixed ids, not the draft, sets the order: json then markdown chosen, in a view
    // that already held rst, saves as markdown, json, rst.
    for (const QString& id : viewFormatIds()) {
        if (draft.formats.contains(id))
            query.formats.append(id);
    }
    // A format id the chips do not offer (written into the view's file by hand) is not the user's to lose
    // by editing something else.
    for (const QString& id : view.query().formats) {
        if (!viewFormatIds().contains(id) && !query.formats.contains(id))
            query.formats.append(id);
    }
    query.folders = draft.folders;
    query.modifiedWithinDays = draft.days;
    query.extra = view.query().extra;
    return view.copyWith(draft.descending, name.isEmpty() ? untitledName : name, query, draft.sortBy);
}

} // namespace velumo
