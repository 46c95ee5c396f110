#include "ui/workspace_window/workspace_panes.h"

#include "ui/editor_pane/editor_pane.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QWidget>

namespace velumo {

namespace {

// An empty pane on the page paper, standing in for a screen that is not there yet.
class Placeholder : public QWidget {
public:
    Placeholder(const QString& key, QWidget* parent) : QWidget(parent) { setObjectName(key); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::of(this)->paper);
    }
};

} // namespace

QWidget* createEditorPane(WorkspaceController& controller, QWidget* parent)
{
    return new EditorPane(controller, parent);
}

QWidget* createTrashList(WorkspaceController&, QWidget* parent)
{
    return new Placeholder(QStringLiteral("trashList"), parent);
}

QWidget* createTrashFolderColumn(WorkspaceController&, QWidget* parent)
{
    auto* column = new Placeholder(QStringLiteral("trashFolderColumn"), parent);
    column->setFixedWidth(220);
    return column;
}

QWidget* createTrashPreview(WorkspaceController&, QWidget* parent)
{
    return new Placeholder(QStringLiteral("trashPreview"), parent);
}

} // namespace velumo
