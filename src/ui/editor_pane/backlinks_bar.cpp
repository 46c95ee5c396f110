/*
 * Shows which pages link to the current one, as a wrapping row of clickable entries under a thin
 * rule. A load is started by construction or setPageId, runs as a coroutine against the session's
 * index, and ends in showList, which stores the answer and rebuilds the widgets from it. The
 * stored list is also what a language change rebuilds from, without a new query. Until a first
 * answer is stored the bar stays hidden.
 */
#include "ui/editor_pane/backlinks_bar.h"

#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "library/index/backlinks.h"
#include "library/index/page_terms.h"
#include "library/library.h"
#include "library/session/library_session.h"
#include "ui/editor/delayed_tooltip.h"
#include "ui/editor/flow_layout.h"
#include "ui/theme/palette.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "workspace/workspace_controller.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPointer>

namespace velumo {

namespace {
// Space above the entries; the rule is painted in its topmost pixel.
constexpr int kRuleGap = 12;
}

QStringList backlinkLabels(const QList<PageMeta>& pages)
{
    QHash<QString, int> uses;
    for (const PageMeta& page : pages)
        ++uses[pageTitle(page.path())];
    QStringList labels;
    for (const PageMeta& page : pages) {
        const QString name = pageTitle(page.path());
        labels.append(uses.value(name) > 1 ? page.path() : name);
    }
    return labels;
}

BacklinksBar::BacklinksBar(WorkspaceController& controller, QString pageId, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_pageId(std::move(pageId))
{
    setObjectName(QStringLiteral("backlinks"));
    m_flow = new FlowLayout(this, 10, 4);
    m_flow->setContentsMargins(0, kRuleGap, 0, 0);
    setVisible(false);
    load();
}

void BacklinksBar::setPageId(const QString& pageId)
{
    m_pageId = pageId;
    load();
}

void BacklinksBar::load()
{
    const int revision = m_controller.revision();
    if (m_loadedPage == m_pageId && m_loadedRevision == revision)
        return;
    // Noted before the answer is in, so that repeated calls for the same page and revision do not
    // start a second query.
    m_loadedPage = m_pageId;
    m_loadedRevision = revision;
    LibrarySession* session = m_controller.session();
    if (!session)
        return;
    const std::optional<PageMeta> page = session->library().pageById(m_pageId);
    if (!page)
        return;
    // Numbers the request. If the revision moves while request 1 runs, request 2 starts and the
    // answer to 1 no longer matches.
    const quint64 generation = ++m_generation;
    QPointer<BacklinksBar> self(this);
    // The library is copied into the task (a cheap value), so that it outlives the query even when the
    // session closes meanwhile.
    kit::spawn([](QPointer<BacklinksBar> self, SearchIndex& index, Library library, PageMeta page,
                  quint64 generation) -> QCoro::Task<> {
        QList<PageMeta> pages = co_await backlinksOf(index, library, page);
        // The page is compared too, because load can return early for a new page without raising
        // the generation; an answer for the former page must still be dropped.
        if (self && self->m_generation == generation && self->m_pageId == page.id())
            self->showList(std::move(pages));
    }(self, session->index(), session->library(), *page, generation));
}

void BacklinksBar::showList(QList<PageMeta> pages)
{
    m_backlinks = std::move(pages);
    rebuild();
    // Emitted last, so that listeners find the new list and its widgets in place.
    Q_EMIT loaded();
}

void BacklinksBar::rebuild()
{
    // takeAt hands over the layout item but leaves its widget alive, so both are deleted.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // No list yet hides the bar; an empty list shows it with the "none" text.
    setVisible(m_backlinks.has_value());
    if (!m_backlinks)
        return;
    const L& l = L::of(*this);
    auto* label = new ElidedLabel(l.backlinksLabel(), 12, this);
    label->setTone(ElidedLabel::Tone::muted);
    m_flow->addWidget(label);
    if (m_backlinks->isEmpty()) {
        auto* none = new ElidedLabel(l.backlinksNone(), 12, this);
        none->setTone(ElidedLabel::Tone::muted);
        m_flow->addWidget(none);
    }
    const QStringList labels = backlinkLabels(*m_backlinks);
    for (int i = 0; i < m_backlinks->size(); ++i) {
        const PageMeta& page = m_backlinks->at(i);
        auto* text = new ElidedLabel(labels.at(i), 12);
        text->setTone(ElidedLabel::Tone::accent);
        auto* row = new HoverRow(text, this);
        row->setObjectName(QStringLiteral("backlink:") + page.path());
        row->setPadding(QMargins(4, 1, 4, 1));
        row->setCursor(Qt::PointingHandCursor);
        // Copied for the lambdas, as page refers into m_backlinks, which the next answer replaces.
        const QString path = page.path();
        setDelayedToolTip(row, 400, [path] { return path; });
        const QString id = page.id();
        connect(row, &HoverRow::tapped, this, [this, id] {
            // Revealing rebuilds the pane (and may delete this bar): run it after the click.
            QPointer<WorkspaceController> controller(&m_controller);
            // The controller is the context object, so the queued call still runs when this bar is
            // gone by then.
            QMetaObject::invokeMethod(
                &m_controller, [controller, id] { if (controller) controller->revealPage(id); }, Qt::QueuedConnection);
        });
        m_flow->addWidget(row);
    }
    // The number of entries may have changed, and with it the height the parent layout must give.
    updateGeometry();
}

int BacklinksBar::heightForWidth(int width) const
{
    return m_flow->heightForWidth(width);
}

QSize BacklinksBar::sizeHint() const
{
    return m_flow->sizeHint();
}

void BacklinksBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Palette::of(this)->line);
}

void BacklinksBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The label texts were fixed when the widgets were built, so they are built anew.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        rebuild();
}

} // namespace velumo
