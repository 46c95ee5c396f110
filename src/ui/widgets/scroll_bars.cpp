/*
 * Styles an area's two scroll bars through a style sheet built from the palette's muted colour. A
 * small helper object, owned by the area and found again by its name, listens to the area's events
 * and rebuilds the sheet when the colour differs from the last one used.
 */
#include "ui/widgets/scroll_bars.h"

#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme_style.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace velumo {

namespace {

QString sheetFor(const QColor& handle)
{
    // The bar is 10 px thick and the handle keeps a 2 px margin on both sides, which leaves 6 px;
    // the 3 px radius is half of that, so the ends are fully round.
    return QStringLiteral("QScrollBar { background: transparent; border: none; }"
                          "QScrollBar:vertical { width: 10px; } QScrollBar:horizontal { height: 10px; }"
                          "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }"
                          "QScrollBar::handle:vertical { min-height: 28px; }"
                          "QScrollBar::handle:horizontal { min-width: 28px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(cssColor(handle));
}

// Lives under the area and follows its palette; style sheets are set only when the colour changed, since
// each one makes Qt re-polish the bar.
class ScrollBarTheme : public QObject {
public:
    explicit ScrollBarTheme(QAbstractScrollArea* area) : QObject(area), m_area(area)
    {
        setObjectName(QStringLiteral("scrollBarTheme"));
        area->installEventFilter(this);
    }

    void apply()
    {
        // m_handle starts as an invalid colour, so the first call gets past the comparison and
        // sets the sheets.
        const QColor handle = withAlpha(Palette::of(m_area)->muted, 0.35);
        if (handle == m_handle)
            return;
        m_handle = handle;
        const QString sheet = sheetFor(handle);
        m_area->verticalScrollBar()->setStyleSheet(sheet);
        m_area->horizontalScrollBar()->setStyleSheet(sheet);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            apply();
        return false;
    }

private:
    QAbstractScrollArea* m_area;
    QColor m_handle;
};

} // namespace

void themeScrollBars(QAbstractScrollArea* area)
{
    // The class has no Q_OBJECT, so the name alone identifies the helper. Only direct children
    // count; otherwise the helper of an area nested inside this one could be taken for its own.
    auto* theme = area->findChild<ScrollBarTheme*>(QStringLiteral("scrollBarTheme"), Qt::FindDirectChildrenOnly);
    if (!theme)
        theme = new ScrollBarTheme(area);
    theme->apply();
}

} // namespace velumo
