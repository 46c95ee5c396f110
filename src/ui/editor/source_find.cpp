/*
 * Finds the query in the page's lines and keeps the result as one optional value, where no value
 * means closed. Query edits and line edits both lead to search, which builds a complete new value;
 * setValue alone stores it and tells the listeners. SourceFind turns that notice into the changed
 * signal. An open find with an empty query still has a value, with no matches and index -1.
 */
#include "ui/editor/source_find.h"

#include "ui/editor/find_match.h"

#include <algorithm>

namespace velumo {

using kit::codeedit::LineRange;

SyncCodeFind::SyncCodeFind(kit::codeedit::LineEditingController& controller) : m_controller(&controller)
{
    m_controllerListener = m_controller->addListener([this] { onLinesChanged(); });
    // When the controller goes first, the null pointer turns later searches and dispose() into
    // no-ops.
    m_disposeListener = m_controller->addDisposeListener([this] {
        m_controller = nullptr;
        QObject::disconnect(&m_query, nullptr, &m_query, nullptr);
    });
    QObject::connect(&m_query, &FindInput::changed, &m_query, [this] { onQueryChanged(); });
}

SyncCodeFind::~SyncCodeFind()
{
    dispose();
}

void SyncCodeFind::dispose()
{
    if (!m_controller)
        return;
    m_controller->removeListener(m_controllerListener);
    m_controller->removeDisposeListener(m_disposeListener);
    m_controller = nullptr;
    QObject::disconnect(&m_query, nullptr, &m_query, nullptr);
}

const QList<LineRange>& SyncCodeFind::matches() const
{
    static const QList<LineRange> none;
    return m_value ? m_value->matches : none;
}

void SyncCodeFind::begin()
{
    if (!m_value)
        search();
}

void SyncCodeFind::search(bool keepIndex)
{
    if (!m_controller)
        return;
    Value value;
    value.pattern = m_query.text();
    value.lines = m_controller->value().lines;
    const QString query = value.pattern.toLower();
    if (!query.isEmpty()) {
        const QStringList& lines = *value.lines;
        const int length = int(query.size());
        for (int line = 0; line < lines.size(); ++line) {
            for (const int at : findMatches(query, lines.at(line)))
                value.matches.append({line, at, at + length});
        }
    }
    // With keepIndex, an old index of 4 and 3 matches left gives 2; an old index of -1 gives 0.
    const int count = int(value.matches.size());
    if (count == 0)
        value.index = -1;
    else if (keepIndex)
        value.index = std::clamp(m_value && m_value->index >= 0 ? m_value->index : 0, 0, count - 1);
    else
        value.index = 0;
    setValue(std::move(value));
}

void SyncCodeFind::step(int delta)
{
    if (!m_value || m_value->matches.isEmpty())
        return;
    const int count = int(m_value->matches.size());
    Value value = *m_value;
    // The remainder of a negative number is negative in C++, hence the added count: stepping back
    // from 0 among 3 gives -1, then 2.
    value.index = ((value.index + delta) % count + count) % count;
    setValue(std::move(value));
}

void SyncCodeFind::close()
{
    setValue(std::nullopt);
}

void SyncCodeFind::findMode()
{
    if (!m_controller)
        return;
    const kit::codeedit::TextSelection& selection = m_controller->selection();
    // Without a one-line selection the earlier query stays.
    if (!selection.isCollapsed() && selection.baseLine == selection.extentLine) {
        const QString& line = m_controller->lines().at(selection.baseLine);
        const int start = std::clamp(selection.start().offset, 0, int(line.size()));
        const int end = std::clamp(selection.end().offset, start, int(line.size()));
        m_query.setText(line.mid(start, end - start));
    }
    m_query.selectAll();
    m_focus.requestFocus();
    // Setting the text may already have searched through onQueryChanged; begin() then does
    // nothing. It still opens find when the query didn't change.
    begin();
}

void SyncCodeFind::onQueryChanged()
{
    // Typing opens a closed find, but an emptied query doesn't.
    if (!m_value) {
        if (!m_query.text().isEmpty())
            begin();
    } else if (m_query.text() != m_value->pattern) {
        search();
    }
}

void SyncCodeFind::onLinesChanged()
{
    // Notices that leave the lines equal, such as a moved caret, need no search.
    if (m_value && m_controller && m_controller->value().lines != m_value->lines)
        search(true);
}

void SyncCodeFind::setValue(std::optional<Value> value)
{
    if (value == m_value)
        return;
    // Stored before notifying, so listeners read the new value.
    m_value = std::move(value);
    m_listeners.notify();
}

SyncCodeFind::ListenerId SyncCodeFind::addListener(Listener listener)
{
    return m_listeners.add(std::move(listener));
}

void SyncCodeFind::removeListener(ListenerId id)
{
    m_listeners.remove(id);
}

SourceFind::SourceFind(kit::codeedit::LineEditingController& controller, QObject* parent)
    : FindTarget(parent), m_find(controller)
{
    m_listener = m_find.addListener([this] { Q_EMIT changed(); });
    relayChanges();
}

SourceFind::~SourceFind()
{
    dispose();
}

int SourceFind::count() const
{
    return m_find.value() ? int(m_find.value()->matches.size()) : 0;
}

int SourceFind::index() const
{
    return m_find.value() ? m_find.value()->index : -1;
}

void SourceFind::exit()
{
    // Clearing while open searches for the empty query, which leaves no matches; close() then
    // drops the value.
    m_find.query().clear();
    m_find.close();
}

void SourceFind::dispose()
{
    // The destructor calls this too, so an earlier call by the owner must make the second one do
    // nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    m_find.removeListener(m_listener);
    m_find.dispose();
    disconnect(&input(), nullptr, this, nullptr);
    disconnect(&focus(), nullptr, this, nullptr);
}

} // namespace velumo
