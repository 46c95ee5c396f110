/*
 * Floating frame in the editor's viewport that acts on a single link run. open() stores the run's
 * path, range and address and places the frame below the run; the later actions work from these
 * stored values, not from the current selection. Editing swaps the three buttons for the address
 * field, and both that field's Enter and the removal end in setUrl(), which closes the menu and
 * then writes the address as one transaction.
 */
#include "kit/richtext/view/link_menu.h"

#include "kit/richtext/view/editor_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace velumo::kit::richtext {

namespace {

const QString kHref = QStringLiteral("href");

QPushButton* button(QWidget* parent, const QString& text, const QString& name)
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(name);
    result->setFlat(true);
    // A click on a button leaves the keyboard focus where it was, so typing goes on in the editor.
    result->setFocusPolicy(Qt::NoFocus);
    return result;
}

} // namespace

LinkMenu::LinkMenu(EditorWidget& editor) : QFrame(editor.viewport()), m_editor(editor)
{
    setObjectName(QStringLiteral("linkMenu"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_open = button(this, QString(), QStringLiteral("linkMenu:open"));
    m_edit = button(this, QString(), QStringLiteral("linkMenu:edit"));
    m_remove = button(this, QString(), QStringLiteral("linkMenu:remove"));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("linkMenu:field"));
    m_field->setMinimumWidth(220);
    m_field->hide();
    // The filter sees Escape before the field itself does.
    m_field->installEventFilter(this);
    layout->addWidget(m_open);
    layout->addWidget(m_edit);
    layout->addWidget(m_remove);
    layout->addWidget(m_field);
    connect(m_open, &QPushButton::clicked, this, &LinkMenu::openLink);
    connect(m_edit, &QPushButton::clicked, this, &LinkMenu::editLink);
    connect(m_remove, &QPushButton::clicked, this, &LinkMenu::removeLink);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { setUrl(m_field->text().trimmed()); });
    hide();
}

void LinkMenu::open(const Path& path, int start, int length, const QString& url)
{
    m_path = path;
    m_start = start;
    m_length = length;
    m_url = url;
    const LinkMenuTexts texts = m_texts ? m_texts() : LinkMenuTexts();
    m_open->setText(texts.open);
    m_edit->setText(texts.edit);
    m_remove->setText(texts.remove);
    m_field->hide();
    m_open->show();
    m_edit->show();
    m_remove->show();
    // The size must be settled after the texts and the visible children, because the clamp below
    // uses width().
    adjustSize();
    const QList<QRectF> rects = m_editor.rangeRects(Selection::single(path, start, start + length));
    QPoint at(8, 8);
    if (!rects.isEmpty())
        at = rects.last().bottomLeft().toPoint() + QPoint(0, 4);
    // Keeps the menu within the viewport's width: 150 wide in a viewport of 400, an x of 300
    // becomes 250. The inner max gives 0 when the menu is wider than the viewport, since
    // std::clamp needs an upper bound not below the lower one.
    at.setX(std::clamp(at.x(), 0, std::max(0, parentWidget()->width() - width())));
    move(at);
    show();
    raise();
}

void LinkMenu::close()
{
    // Focus goes back to the editor before the field is hidden, and only if the field had it, so
    // that closing the menu doesn't pull focus from another widget.
    if (m_field->hasFocus())
        m_editor.setFocus();
    hide();
}

void LinkMenu::openLink()
{
    // A copy, so the address stays the same even if opening it leads to another open() that
    // overwrites m_url.
    const QString url = m_url;
    close();
    m_editor.openLink(url);
}

void LinkMenu::editLink()
{
    m_open->hide();
    m_edit->hide();
    m_remove->hide();
    m_field->setText(m_url);
    m_field->show();
    adjustSize();
    m_field->setFocus();
    m_field->selectAll();
}

void LinkMenu::setUrl(const QString& url)
{
    EditorState& state = m_editor.state();
    close();
    // The document may have changed since open(); if the node is gone or the state is read-only,
    // nothing is written and m_url keeps the old address.
    if (!state.isEditable() || !state.document().nodeAt(m_path))
        return;
    Transaction transaction = state.transaction();
    // An empty Value clears the attribute, and the run's text stays.
    transaction.formatText(m_path, m_start, m_length, {{kHref, url.isEmpty() ? Value() : Value(url)}});
    if (!transaction.isEmpty())
        state.apply(transaction);
    m_url = url;
}

bool LinkMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void LinkMenu::removeLink()
{
    setUrl(QString());
}

} // namespace velumo::kit::richtext
