/*
 * Shows the state of the open document in two widgets: a notice that appears while the document
 * has a problem, and a bottom bar with format, counts, caret, find hint and save state. Changes
 * arrive as signals from the document and find target and as listener calls from the source
 * controller; each leads to a refresh that rebuilds the texts from current values. In the bar,
 * these refreshes end in fit(), which decides from the row's width which labels are visible.
 * Listeners on the controller must be removed before the bar or its hold on that controller goes,
 * which detachController() does.
 */
#include "ui/editor_pane/status_bar.h"

#include "l10n/l.h"
#include "ui/cards/page_text.h"
#include "ui/editor/editing_doc.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/find_target.h"
#include "ui/editor_pane/status_texts.h"
#include "ui/theme/palette.h"
#include "ui/widgets/bottom_bar.h"
#include "ui/widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace velumo {

// ---- Notice ----

EditorNotice::EditorNotice(EditingDoc* document, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notice"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    m_label = new ElidedLabel(QString(), 12, this);
    m_label->setTone(ElidedLabel::Tone::text);
    layout->addWidget(m_label);
    // Comes last because it refreshes at once and so needs m_label.
    setDocument(document);
}

void EditorNotice::setDocument(EditingDoc* document)
{
    // The former document is disconnected first, or its changes would go on refreshing the notice.
    // On the first call the connection is still empty and this does nothing.
    disconnect(m_connection);
    m_document = document;
    if (document)
        m_connection = connect(document, &EditingDoc::changed, this, [this] { refresh(); });
    refresh();
}

QString EditorNotice::text() const
{
    return m_label->text();
}

void EditorNotice::refresh()
{
    // m_document is a QPointer, so a destroyed document reads as null here and the notice hides at
    // the next refresh.
    const DocProblem problem = m_document ? m_document->problem() : DocProblem::none;
    m_label->setText(noticeText(problem, m_document ? m_document->missingCopy() : std::nullopt, L::of(*this)));
    m_label->setToolTip(plainTextToolTip(m_label->text()));
    setVisible(problem != DocProblem::none);
}

void EditorNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::of(this)->accentSoft);
}

void EditorNotice::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        refresh();
}

// ---- Status bar ----

EditorStatusBar::EditorStatusBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    auto* row = new QWidget;
    m_format = new ElidedLabel(QString(), 12, row);
    m_count = new ElidedLabel(QString(), 12, row);
    m_cursor = new ElidedLabel(QString(), 12, row);
    m_cursor->setObjectName(QStringLiteral("cursorPos"));
    m_hint = new ElidedLabel(QString(), 12, row);
    m_hint->setObjectName(QStringLiteral("statusHints"));
    m_hint->setAlignment(Qt::AlignHCenter);
    m_save = new ElidedLabel(QString(), 12, row);
    m_save->setObjectName(QStringLiteral("saveState"));
    m_save->setAlignment(Qt::AlignRight);
    for (ElidedLabel* label : {m_format, m_count, m_cursor, m_hint, m_save})
        label->setTone(ElidedLabel::Tone::muted);

    auto* left = new QWidget(row);
    m_left = left;
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(14);
    m_format->setParent(left);
    m_count->setParent(left);
    m_cursor->setParent(left);
    leftLayout->addWidget(m_format, 0);
    leftLayout->addWidget(m_count, 0);
    leftLayout->addWidget(m_cursor, 0);
    leftLayout->addStretch(1);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The sides have equal stretch and the hint has none, which holds the hint near the middle as
    // long as both sides have room for their texts.
    layout->addWidget(left, 1);
    layout->addWidget(m_hint, 0);
    layout->addWidget(m_save, 1);

    // Installed after m_left is set, because eventFilter recognises the row as the parent of
    // m_left.
    row->installEventFilter(this);
    auto* bar = new BottomBar(row, 16, this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bar);
}

EditorStatusBar::~EditorStatusBar()
{
    detachController();
}

// Does nothing without a controller, so it can be called repeatedly. Both listeners capture this
// bar and must not outlive it; their ids mean something just to the controller that issued them,
// hence the reset to 0.
void EditorStatusBar::detachController()
{
    if (!m_config.controller)
        return;
    m_config.controller->removeListener(m_listener);
    m_config.controller->codeController().removeDisposeListener(m_disposeListener);
    m_config.controller = nullptr;
    m_listener = m_disposeListener = 0;
}

void EditorStatusBar::setConfig(const Config& config)
{
    if (config.controller != m_config.controller) {
        // Must run before m_config is overwritten below, since detachController finds the old
        // controller through it.
        detachController();
        m_line = m_column = 0;
        if (config.controller) {
            m_listener = config.controller->addListener([this] {
                // Read after the current event, at most once per event-loop turn.
                if (m_cursorScheduled)
                    return;
                // Ten changes in one turn start one timer and cause one read. The flag is cleared
                // before reading, so a change made during the read can schedule the next one. With
                // this bar as the timer's context, the call is dropped if the bar is destroyed
                // first.
                m_cursorScheduled = true;
                QTimer::singleShot(0, this, [this] {
                    m_cursorScheduled = false;
                    readCursor();
                });
            });
            m_disposeListener = config.controller->codeController().addDisposeListener([this] {
                // Forgetting the controller here keeps a later detachController from calling into
                // one that has been disposed.
                m_config.controller = nullptr;
                m_listener = m_disposeListener = 0;
            });
        }
    }
    m_config = config;
    // The comparison keeps a repeated setConfig with the same document from connecting twice.
    if (m_document != config.document) {
        disconnect(m_docConnection);
        m_document = config.document;
        if (config.document)
            m_docConnection = connect(config.document, &EditingDoc::changed, this, [this] { refresh(); });
    }
    if (m_find != config.find) {
        disconnect(m_findConnection);
        m_find = config.find;
        if (config.find)
            m_findConnection = connect(config.find, &FindTarget::changed, this, [this] { refreshHint(); });
    }
    readCursor();
    refresh();
}

void EditorStatusBar::readCursor()
{
    if (!m_config.controller) {
        // No caret to tell of (a rich-text page): the position goes, with its room.
        m_cursor->setText(QString());
        fit();
        return;
    }
    const auto& selection = m_config.controller->value().selection;
    const int line = selection.extentLine + 1;
    const int column = selection.extentOffset + 1;
    // An empty label is filled even when the numbers match, as it may have been cleared while
    // there was no controller.
    if (line == m_line && column == m_column && !m_cursor->text().isEmpty())
        return;
    m_line = line;
    m_column = column;
    m_cursor->setText(cursorPosText(line, column, L::of(*this)));
    fit();
}

void EditorStatusBar::refresh()
{
    const L& l = L::of(*this);
    m_format->setText(formatName(m_config.format, l));
    if (m_document) {
        m_count->setText(charCountText(m_document->charCount(), l));
        const SaveStateText save = saveStateText(m_document->saveState(),
                                                 m_document->readOnly() || m_config.locked,
                                                 m_document->saveFailure(), l);
        m_save->setText(save.text);
        m_save->setTone(save.accent ? ElidedLabel::Tone::accent : ElidedLabel::Tone::muted);
        m_save->setToolTip(plainTextToolTip(save.text));
    } else {
        m_count->setText(QString());
        m_save->setText(QString());
    }
    // Runs last because it ends in fit(), which measures the texts set above.
    refreshHint();
}

void EditorStatusBar::refreshHint()
{
    m_hint->setText(m_find ? findHintText(m_find->active(), m_find->input().text().isEmpty(), L::of(*this)) : QString());
    fit();
}

void EditorStatusBar::fit()
{
    // Each text shows whole or not at all. Where the row is short they give way in this order: the hint,
    // the format's name, the caret's position, the character count; the save state stays.
    QWidget* row = m_left->parentWidget();
    // The casts rely on the constructor giving both the row and its left group a QHBoxLayout.
    const int gap = static_cast<QHBoxLayout*>(row->layout())->spacing();
    const int leftGap = static_cast<QHBoxLayout*>(m_left->layout())->spacing();
    const auto wanted = [](const ElidedLabel* label) { return !label->text().isEmpty(); };
    QList<ElidedLabel*> shown;
    for (ElidedLabel* label : {m_format, m_count, m_cursor, m_hint})
        if (wanted(label))
            shown << label;
    // Measures the labels still in the list, so it gives a new sum after each removal. With format
    // 80, count 90, caret 70, hint 160 and save state 60 wide, the sum is 268 + 172 + 12 + 60 =
    // 512. A row of 400 drops the hint and needs 340; a row of 300 also drops the format's name
    // and needs 246.
    const auto needed = [&] {
        int left = 0;
        for (ElidedLabel* label : {m_format, m_count, m_cursor})
            if (shown.contains(label))
                left += (left > 0 ? leftGap : 0) + label->sizeHint().width();
        const int hint = shown.contains(m_hint) ? gap + m_hint->sizeHint().width() : 0;
        return left + hint + gap + m_save->sizeHint().width();
    };
    for (ElidedLabel* label : {m_hint, m_format, m_cursor, m_count}) {
        if (needed() <= row->width())
            break;
        shown.removeOne(label);
    }
    // Labels are hidden with their text kept, so a wider row brings them back at the next call.
    for (ElidedLabel* label : {m_format, m_count, m_cursor, m_hint})
        label->setVisible(shown.contains(label));
    int left = 0;
    for (ElidedLabel* label : {m_format, m_count, m_cursor})
        if (shown.contains(label))
            left += (left > 0 ? leftGap : 0) + label->sizeHint().width();
    // Equal stretch alone could cut the left texts. In the 300 row above, each side would get (300
    // - 12) / 2 = 144, while count and caret need 174.
    m_left->setMinimumWidth(left);
}

bool EditorStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // The row's own width is what the texts must fit in (a theme's bar can have other margins).
    if (watched == m_left->parentWidget() && event->type() == QEvent::Resize)
        fit();
    return QWidget::eventFilter(watched, event);
}

void EditorStatusBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        // The caret has not moved, so without this reset readCursor would return early and leave
        // the text in the old language.
        m_line = m_column = 0;
        readCursor();
        refresh();
    } else if (event->type() == QEvent::FontChange) {
        fit(); // another theme's font: the texts are wider or narrower
    }
}

} // namespace velumo
