/*
 * Holds the find box's text, selection and focus, and the behaviour shared by all targets. Setters
 * signal only real changes, which ends the loop between the models and the widget mirroring them.
 */
#include "ui/editor/find_target.h"

#include <algorithm>

namespace velumo {

void FindInput::setText(const QString& text)
{
    const int end = int(text.size());
    // The same text with the caret elsewhere still counts as a change.
    if (text == m_text && m_selectionStart == end && m_selectionEnd == end)
        return;
    m_text = text;
    m_selectionStart = m_selectionEnd = end;
    Q_EMIT changed();
}

void FindInput::select(int start, int end)
{
    // Clamping keeps both ends within the text: select(2, 9) on five characters stores 2 and 5.
    start = std::clamp(start, 0, int(m_text.size()));
    end = std::clamp(end, 0, int(m_text.size()));
    if (start == m_selectionStart && end == m_selectionEnd)
        return;
    m_selectionStart = start;
    m_selectionEnd = end;
    Q_EMIT changed();
}

void FocusHandle::setHasFocus(bool focus)
{
    if (focus == m_hasFocus)
        return;
    m_hasFocus = focus;
    Q_EMIT changed();
}

FindTarget::FindTarget(QObject* parent) : QObject(parent) {}

FindTarget::~FindTarget() = default;

void FindTarget::relayChanges()
{
    // input() and focus() are pure virtual, so the subclass calls this, not the base constructor.
    connect(&input(), &FindInput::changed, this, &FindTarget::changed);
    connect(&focus(), &FocusHandle::changed, this, &FindTarget::changed);
}

bool FindTarget::active()
{
    return focus().hasFocus() || !input().text().isEmpty();
}

void FindTarget::activate()
{
    focus().requestFocus();
    input().selectAll();
}

bool FindTarget::escape()
{
    if (!input().text().isEmpty()) {
        input().clear();
        return true;
    }
    if (closesOnEscape()) {
        exit();
        return true;
    }
    return false;
}

} // namespace velumo
