// The context menu of a folder, with its row of colour swatches.
#include "ui/actions/actions.h"

#include "l10n/l.h"
#include "library/session/library_session.h"
#include "platform/platform_services.h"
#include "ui/theme/folder_color.h"
#include "ui/theme/palette.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/engine_services.h"
#include "ui/widgets/popup_menu.h"
#include "workspace/workspace_controller.h"

#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace velumo {

namespace {

constexpr int kSwatch = 20;
constexpr int kSwatchGap = 5;

// One circular swatch of the colour row; "" is "No color", drawn in the raised colour with a slash.
class Swatch : public QWidget {
public:
    Swatch(const QString& name, bool selected, MenuEntry::Choose choose, QWidget* parent)
        : QWidget(parent), m_name(name), m_selected(selected), m_choose(std::move(choose))
    {
        setObjectName(QStringLiteral("folderColor:") + name);
        setProperty("selected", selected);
        setFixedSize(kSwatch, kSwatch);
        setCursor(Qt::PointingHandCursor);
        const L& l = L::of(*parent);
        setToolTip(name.isEmpty() ? l.noColor() : folderColorName(l, name));
        m_tip.setSingleShot(true);
        m_tip.setInterval(400);
        // Shows the text stored by setToolTip, 4 pixels below the swatch's lower edge.
        connect(&m_tip, &QTimer::timeout, this,
                [this] { QToolTip::showText(mapToGlobal(QPoint(0, height() + 4)), toolTip(), this); });
    }

protected:
    // The name shows after 400 ms of hovering (sooner than other tooltips).
    bool event(QEvent* event) override
    {
        // Swallows Qt's own tooltip event, so that m_tip alone decides when the name appears.
        if (event->type() == QEvent::ToolTip)
            return true;
        return QWidget::event(event);
    }
    void enterEvent(QEvent*) override { m_tip.start(); }
    void leaveEvent(QEvent*) override
    {
        // Stopping the timer keeps a name from popping up after the pointer has left within the
        // 400 ms; hideText removes one already shown.
        m_tip.stop();
        QToolTip::hideText();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the widget chooses nothing, so a press can be taken back by dragging
        // off before letting go. The answer carries the "color:" prefix that folderMenu looks for.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_choose(QStringLiteral("color:") + m_name);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = *Palette::of(this);
        const QColor fill = m_name.isEmpty() ? palette.raised : folderColor(palette, m_name);
        const double outline = m_selected ? 2 : 1;
        // Selection wins over the other cases. An unselected "No color" gets a muted ring so that
        // it stands out from its fill, and an unselected colour is outlined in itself, so no ring
        // shows.
        const QColor outlineColor = m_selected ? palette.text : m_name.isEmpty() ? palette.muted : fill;
        // The pen is centred on the ellipse's edge, so the circle is drawn in by half the pen
        // width to stay inside the widget: at 20 pixels, a 2-pixel outline gives an 18-pixel
        // ellipse from 1 to 19.
        const QRectF circle = QRectF(rect()).adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2);
        painter.setBrush(fill);
        painter.setPen(QPen(outlineColor, outline));
        painter.drawEllipse(circle);
        if (m_name.isEmpty()) {
            // The slash of "No color", in the accent colour.
            painter.setPen(QPen(palette.accent, 1.2));
            // Runs from top right to bottom left: on a 20-pixel swatch, from (15.6, 4.4) to (4.4,
            // 15.6).
            painter.drawLine(QPointF(0.78 * width(), 0.22 * height()), QPointF(0.22 * width(), 0.78 * height()));
        }
    }

private:
    QString m_name;
    bool m_selected;
    MenuEntry::Choose m_choose;
    QTimer m_tip;
};

// The "Color label" caption over eight swatches: No color, then the seven folder colours.
MenuEntry colorRow(const std::optional<QString>& current)
{
    // Lists the same strings the swatches answer with, the bare prefix for "No color" first; a
    // change to the format in Swatch::mouseReleaseEvent must be made here and in folderMenu too.
    QStringList values{QStringLiteral("color:")};
    for (const QString& name : folderColorNames())
        values.append(QStringLiteral("color:") + name);
    // No stored colour becomes the empty name, which equals the first swatch's name below, so "No
    // color" is then the one marked. The builder captures the name by value and so does not depend
    // on this function's locals.
    const QString selected = current.value_or(QString());
    return menuCustom(
        [selected](QWidget* parent, MenuEntry::Choose choose) {
            auto* row = new QWidget(parent);
            row->setObjectName(QStringLiteral("folderColorRow"));
            auto* layout = new QVBoxLayout(row);
            layout->setContentsMargins(16, 6, 16, 8);
            layout->setSpacing(6);
            auto* caption = new ElidedLabel(L::of(*row).colorLabel(), 12, row);
            caption->setTone(ElidedLabel::Tone::muted);
            layout->addWidget(caption);
            auto* swatches = new QHBoxLayout;
            swatches->setSpacing(kSwatchGap);
            layout->addLayout(swatches);
            QStringList names{QString()};
            names.append(folderColorNames());
            for (const QString& name : names)
                swatches->addWidget(new Swatch(name, name == selected, choose, row));
            // Takes up the spare width, keeping the swatches together at the left; eight of them
            // need 8 × 20 + 7 × 5 = 195 pixels.
            swatches->addStretch(1);
            return row;
        },
        values);
}

// For "Notes/Work" the slash is at 5, so the text from 6 on, "Work", is returned. Without a slash
// lastIndexOf gives -1 and the whole path comes back.
QString lastSegment(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// Builds the entries, waits for one choice and carries it out in the branch for its key, so a new
// entry needs both a key in the list and a branch below. The coroutine holds its own copy of
// `folder`, which stays valid across the waits.
QCoro::Task<> folderMenu(QWidget* context, WorkspaceController& controller, QString folder, QPoint position)
{
    QPointer<QWidget> alive = context;
    const L& l = L::of(*context);
    QList<MenuEntry> entries{menuItem(QStringLiteral("page"), l.newPageMenu()),
                             menuItem(QStringLiteral("folder"), l.newFolderMenu()), menuDivider(),
                             menuItem(QStringLiteral("reveal"), l.revealInFileManager())};
    if (!folder.isEmpty()) {
        const auto found = controller.folderColors().constFind(folder);
        // A folder missing from the map has no colour, which the row shows as "No color".
        const std::optional<QString> color =
            found == controller.folderColors().constEnd() ? std::nullopt : std::optional<QString>(*found);
        entries += QList<MenuEntry>{menuDivider(),
                                    menuItem(QStringLiteral("rename"), l.rename()),
                                    menuItem(QStringLiteral("move"), l.moveTo()),
                                    menuDivider(),
                                    colorRow(color),
                                    menuDivider(),
                                    menuItem(QStringLiteral("delete"), l.moveToTrash(), true)};
    }
    const std::optional<QString> chosen = co_await showContextMenu(context, position, entries);
    if (!alive || !chosen)
        co_return;
    const QString value = *chosen;
    if (value.startsWith(QLatin1String("color:"))) {
        // The prefix is 6 characters long, so "color:red" gives "red". The bare "color:" gives an
        // empty name, which is passed on as none to clear the colour.
        const QString name = value.mid(6);
        controller.setFolderColor(folder, name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    } else if (value == QLatin1String("reveal")) {
        // With no library open there is no root to build the path from, and nothing is revealed.
        if (LibrarySession* session = controller.session()) {
            const QString root = session->library().store().root();
            platformOf(context).fileManager().reveal(folder.isEmpty() ? root : QDir(root).filePath(folder));
        }
    } else if (value == QLatin1String("page")) {
        // newPage takes no folder but reads the controller's selection, so the clicked folder has
        // to be selected first. The selection stays changed even if the name prompt is cancelled.
        controller.selectFolder(folder);
        co_await newPage(context, controller);
    } else if (value == QLatin1String("folder")) {
        co_await newFolder(context, controller, folder);
    } else if (value == QLatin1String("rename")) {
        const QString current = lastSegment(folder);
        const QString title = l.renameFolderTitle();
        const std::optional<QString> name = co_await promptName(context, current, title);
        if (!alive || !name)
            co_return;
        // Takes the folder's full path but only the new last segment as the name.
        const bool renamed = co_await controller.renameFolder(folder, *name);
        // The context may have gone during the rename, so it is tested again; a rename that
        // answers false reports no links.
        if (renamed && alive)
            reportLinkUpdate(alive, controller);
    } else if (value == QLatin1String("move")) {
        const QString title = l.moveTo();
        const std::optional<QString> exclude = folder;
        const std::optional<QString> target = co_await pickFolder(context, controller, title, exclude);
        // Tests the optional, not the text: an empty target, which stands for the root, still goes
        // through to the move.
        if (!alive || !target)
            co_return;
        const bool moved = co_await controller.moveFolder(folder, *target);
        if (moved && alive)
            reportLinkUpdate(alive, controller);
    } else if (value == QLatin1String("delete")) {
        const QString title = l.deleteFolderTitle();
        // The question shows only the last segment, while the deletion below gets the full path.
        const QString message = l.deleteFolderMessage(lastSegment(folder));
        const QString confirmLabel = l.moveToTrash();
        const bool confirmed = co_await confirmDialog(context, title, message, confirmLabel);
        if (!alive || !confirmed)
            co_return;
        co_await controller.deleteFolder(folder);
    }
}

} // namespace velumo
