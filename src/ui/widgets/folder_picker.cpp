// The folder picker dialog of pickFolder.
#include "ui/widgets/folder_picker.h"

#include "l10n/l.h"
#include "library/session/library_session.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/widgets/dialog_frame_p.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/scroll_bars.h"
#include "workspace/workspace_controller.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kRowHeight = 30;
// Pixels per tree level. paintTreeLines steps by the same 18 px on its own, so a change here alone
// would move the guides out of their column.
constexpr int kIndent = 18;

// The guides left of one row. It keeps its own copy of the row, since the list it comes from is
// gone once rebuild() returns.
class TreeLines : public QWidget {
public:
    TreeLines(const FolderPickerRow& row, QWidget* parent) : QWidget(parent), m_row(row)
    {
        setFixedWidth(row.depth * kIndent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintTreeLines(painter, size(), Palette::of(this)->line, m_row.depth, m_row.flags, m_row.last);
    }

private:
    FolderPickerRow m_row;
};

class ToggleIcon : public IconView {
public:
    ToggleIcon(bool expanded, std::function<void()> onClick, QWidget* parent)
        : IconView(expanded ? Icon::boxedMinus : Icon::boxedPlus, 14, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press keeps it from the HoverRow underneath, which would otherwise take a
    // click on the box as a tap and pick the folder.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go outside the icon gives the click up.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// "a/b/c" gives "c"; without a slash lastIndexOf answers -1, so mid(0) returns the whole path.
QString lastSegment(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The model holds the state and the widgets only mirror it: a toggle changes which rows exist and
// needs rebuild(), while a mere pick is restyled in place by refreshPicked().
class FolderPickerDialog : public QuestionDialog {
public:
    FolderPickerDialog(QWidget* parent, const WorkspaceController& controller, const QString& title,
                       const std::optional<QString>& exclude)
        : QuestionDialog(parent, title, L::of(*parent).moveButton()),
          m_model(controller.folders(), exclude, controller.folder()),
          m_folders(controller.folders())
    {
        // Without an open session the library name stays empty.
        if (LibrarySession* session = controller.session())
            m_libraryName = session->library().store().info().name();
        // Leaves out the same folders as the model does, so that respond() cannot accept one that
        // is not offered. Excluding "a" drops "a" and "a/b" but keeps "ab", because the prefix
        // compared ends in a slash.
        if (exclude) {
            m_folders.erase(std::remove_if(m_folders.begin(), m_folders.end(),
                                           [&](const QString& folder) {
                                               return folder == *exclude || folder.startsWith(*exclude + QLatin1Char('/'));
                                           }),
                            m_folders.end());
        }
        setObjectName(QStringLiteral("pickFolder"));
        confirmButton()->setObjectName(QStringLiteral("folderPicker:ok"));
        confirmButton()->setEnabled(false);
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("folderPicker:list"));
        m_scroll->setFixedSize(380, 380);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->viewport()->setAutoFillBackground(false);
        themeScrollBars(m_scroll);
        body()->addWidget(m_scroll);
        rebuild();
    }

    QuestionInfo info() const override
    {
        // The leading empty string is the root, which the folder list itself does not contain.
        return {QuestionKind::folderPicker, title(), QString(), QStringList{QString()} + m_folders};
    }

    // Picks a listed folder and confirms; anything else cancels.
    void respond(const DialogAnswer& answer) override
    {
        // Checked against the full list, so a folder inside a collapsed branch can be answered
        // too; the empty string is the root and differs from no answer.
        if (answer && (answer->isEmpty() || m_folders.contains(*answer))) {
            finishWith(*answer);
            return;
        }
        finishWith(std::nullopt);
    }

protected:
    void confirm() override
    {
        if (m_model.picked())
            finishWith(*m_model.picked());
    }

private:
    // Makes a fresh list widget from the model's current rows. setWidget deletes the previous list
    // with its rows, so no row pointer may be kept across a call.
    void rebuild()
    {
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* layout = new QVBoxLayout(list);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        const L& l = L::of(*this);
        for (const FolderPickerRow& row : m_model.rows()) {
            auto* content = new QWidget;
            auto* line = new QHBoxLayout(content);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(0);
            if (row.depth >= 1)
                line->addWidget(new TreeLines(row, content));
            // The slot takes its 20 px even without a toggle, so that labels of one depth line up
            // whether or not the folder has children.
            auto* slot = new QWidget(content);
            slot->setFixedWidth(20);
            if (m_model.hasChildren(row.path)) {
                auto* slotLayout = new QHBoxLayout(slot);
                slotLayout->setContentsMargins(0, 0, 0, 0);
                // Copied for the lambda, because `row` refers into a temporary list that ends with
                // the loop.
                const QString path = row.path;
                auto* toggle = new ToggleIcon(m_model.isExpanded(path), [this, path] {
                    // The box opens or closes the branch without touching the pick.
                    m_model.toggle(path);
                    rebuildLater();
                }, slot);
                toggle->setObjectName(QStringLiteral("folderPicker:toggle:") + path);
                slotLayout->addWidget(toggle, 0, Qt::AlignCenter);
            }
            line->addWidget(slot);
            const QString text = row.path.isEmpty() ? l.folderPickerRoot(m_libraryName) : lastSegment(row.path);
            auto* label = new ElidedLabel(text, 13, content);
            line->addWidget(label, 1);

            auto* hover = new HoverRow(content, list);
            hover->setObjectName(QStringLiteral("folderPicker:") + row.path);
            hover->setFixedHeight(kRowHeight);
            hover->setRadius(6);
            hover->setPadding(QMargins(0, 0, 8, 0));
            // Compares an optional with a path: while nothing is picked no row matches, not even
            // the root with its empty path.
            hover->setSelected(m_model.picked() == row.path);
            const QString path = row.path;
            connect(hover, &HoverRow::tapped, this, [this, path] {
                // True means that the tap also toggled the folder, so the set of rows changed;
                // otherwise only the highlight and the confirm button need an update.
                if (m_model.tap(path)) {
                    rebuildLater();
                } else {
                    refreshPicked();
                }
            });
            layout->addWidget(hover);
        }
        // Takes the spare height, so a short list stays at the top instead of spreading out.
        layout->addStretch(1);
        m_scroll->setWidget(list);
        confirmButton()->setEnabled(m_model.picked().has_value());
    }

    // Rows are replaced from the event loop, never inside the click handler of a row being replaced.
    void rebuildLater()
    {
        // With `this` as the context object, the queued call is dropped if the dialog is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        // The old rows stay on screen until the queued rebuild runs, so they show the new pick at
        // once.
        refreshPicked();
    }

    void refreshPicked()
    {
        for (HoverRow* row : m_scroll->widget()->findChildren<HoverRow*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The path is read back from the object name, so the prefix must stay the one that
            // rebuild() gives its rows.
            const QString path = row->objectName().mid(int(qstrlen("folderPicker:")));
            row->setSelected(m_model.picked() == path);
        }
        confirmButton()->setEnabled(m_model.picked().has_value());
    }

    FolderPickerModel m_model;
    QStringList m_folders;
    QString m_libraryName;
    QScrollArea* m_scroll;
};

} // namespace

QCoro::Task<std::optional<QString>> pickFolder(QWidget* context, const WorkspaceController& controller, QString title,
                                               std::optional<QString> exclude)
{
    // `controller` is read only while the dialog is being built; the dialog then works on its own
    // copy of the folders, so later changes to the library do not show in it.
    auto* dialog = new FolderPickerDialog(PaletteZone::outer(context), controller, title, exclude);
    DialogService& dialogs = DialogService::of(context);
    co_return co_await dialogs.ask(dialog, dialog);
}

} // namespace velumo
