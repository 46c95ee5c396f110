/*
 * Lets the user edit a smart view in a modal dialog and hands back the result. The controls write
 * into m_draft, a copy of the view's editable values, while m_view stays as it was passed in;
 * saved() brings the two together. Tag and folder chips are made by rebuild(), which has to run
 * after each change of those lists. addTag and addFolder are coroutines that wait for a menu,
 * change the draft and rebuild. showViewDialog opens the dialog, waits for it to close and reads
 * saved() only if it was accepted.
 */
#include "ui/views/view_dialog.h"

#include "kit/async/completer.h"
#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "markdown/front_matter.h"
#include "ui/editor/flow_layout.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/theme/theme_style.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/rounded_box.h"
#include "ui/widgets/select_field.h"
#include "ui/widgets/scroll_bars.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velumo {
namespace {

constexpr int kContentWidth = 460;
constexpr int kLabelWidth = 112;

// The folder chips' row: at least 32 px high over a rule in the palette's line colour.
class RuledRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::of(this)->line);
    }
};

HoverRow* iconButton(Icon icon, int size, const QString& key, int padding, QWidget* parent)
{
    auto* row = new HoverRow(new IconView(icon, size), parent);
    row->setObjectName(key);
    row->setRadius(6);
    row->setPadding(QMargins(padding, padding, padding, padding));
    row->setCursor(Qt::PointingHandCursor);
    return row;
}

QString formatLabel(const L& l, const QString& id)
{
    if (id == QLatin1String("markdown"))
        return QStringLiteral("Markdown");
    if (id == QLatin1String("text"))
        return l.viewFormatText();
    if (id == QLatin1String("json"))
        return QStringLiteral("JSON");
    if (id == QLatin1String("yaml"))
        return QStringLiteral("YAML");
    return l.viewFormatCode();
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // deleteLater, as rebuild() often runs from a tap on a button inside the very chip being
        // removed; deleting it at once would destroy the sender during its own signal. A layout
        // item doesn't delete its widget, so the two are freed separately.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// parent must not be null: the strings and the palette are read from it. m_draft is made from
// m_view, not from the parameter that was moved away, and members are initialised in the order of
// their declaration, so m_view has to be declared before m_draft.
ViewDialog::ViewDialog(QWidget* parent, QStringList folders, SmartView view, QStringList tags, bool isNew)
    : QDialog(parent), m_folders(std::move(folders)), m_view(std::move(view)), m_tags(std::move(tags)),
      m_draft(ViewDraft::of(m_view))
{
    setObjectName(QStringLiteral("viewDialog"));
    giveDialogFrame(this);
    setAttribute(Qt::WA_WindowPropagation);
    setModal(true);
    const L& l = L::of(*parent);
    const PalettePtr palette = Palette::of(parent);
    // The heading carries the title; the window frame shows the application's name rather than repeat it.
    setWindowTitle(l.appName());
    const QString title = isNew ? l.newViewTitle() : QString(l.editView()).remove(QStringLiteral("…"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = plainLabel(title, this, {.pixelSize = 15, .color = palette->text});
    heading->setObjectName(QStringLiteral("dialog:title"));
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    // No parent yet: the scroll area takes ownership in setWidget() further down.
    auto* content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    // The caption is aligned to the top, so it stands beside the first line when the chips of a
    // row wrap. The lambda refers to locals and can't be kept beyond this constructor.
    const auto addRow = [&](const QString& text, QWidget* control) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* caption = plainLabel(text, content, {.pixelSize = 12, .color = palette->muted});
        caption->setFixedWidth(kLabelWidth);
        caption->setMinimumHeight(28);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(caption, 0, Qt::AlignTop);
        row->addWidget(control, 1);
        rows->addLayout(row);
    };
    const auto textField = [&](const QString& key, const QString& text) {
        // The text is given before textChanged is connected, so filling the field doesn't write
        // back to the draft.
        auto* field = new QLineEdit(text, content);
        field->setObjectName(key);
        QFont font = field->font();
        font.setPixelSize(13);
        field->setFont(font);
        return field;
    };

    m_name = textField(QStringLiteral("viewName"), m_draft.name);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_draft.name = text; });
    addRow(l.viewRowName(), m_name);
    m_text = textField(QStringLiteral("viewText"), m_draft.text);
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& text) { m_draft.text = text; });
    addRow(l.viewRowKeywords(), m_text);

    m_tagsAll = new QWidget(content);
    m_tagsAll->setObjectName(QStringLiteral("viewTagsAll"));
    new FlowLayout(m_tagsAll, 6, 4);
    addRow(l.viewRowTagsAll(), m_tagsAll);
    m_tagsAny = new QWidget(content);
    m_tagsAny->setObjectName(QStringLiteral("viewTagsAny"));
    new FlowLayout(m_tagsAny, 6, 4);
    addRow(l.viewRowTagsAny(), m_tagsAny);

    m_formats = new QWidget(content);
    auto* formats = new FlowLayout(m_formats, 6, 4);
    for (const QString& id : viewFormatIds()) {
        auto* chip = new QPushButton(formatLabel(l, id), m_formats);
        chip->setObjectName(QStringLiteral("viewFormat:") + id);
        chip->setCheckable(true);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter on a focused one
        // would then click it.
        chip->setAutoDefault(false);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 11px;"
                                           " padding: 2px 10px; color: %2; font-size: 12px; }"
                                           "QPushButton:hover { background: %3; border-radius: 11px; }"
                                           "QPushButton:checked { background: %4; border: 1px solid %5; border-radius: 11px; color: %5; }")
                                .arg(cssColor(palette->line), cssColor(palette->textSecondary), cssColor(palette->hover),
                                     cssColor(palette->accentSoft), cssColor(palette->accent)));
        connect(chip, &QPushButton::toggled, this, [this, id](bool on) {
            // Flips the id only when the draft disagrees with the button: with json already in the
            // draft, its chip turning on changes nothing instead of removing it.
            if (on != m_draft.formats.contains(id))
                m_draft.formats = toggled(m_draft.formats, id);
        });
        formats->addWidget(chip);
    }
    addRow(l.viewRowFormats(), m_formats);

    m_folderRow = new RuledRow(content);
    m_folderRow->setMinimumHeight(32);
    new FlowLayout(m_folderRow, 6, 4);
    m_folderRow->layout()->setContentsMargins(0, 4, 0, 5);
    addRow(l.viewRowFolder(), m_folderRow);

    m_days = new SelectField(content);
    m_days->setObjectName(QStringLiteral("viewDays"));
    QList<SelectItem> days;
    // Any time is an invalid QVariant here and in the handler below, where it turns back into no
    // limit in the draft.
    for (const std::optional<qint64>& choice : dayChoices(m_draft.days))
        days.append(choice ? SelectItem{QVariant::fromValue(*choice), l.viewWithinDays(*choice)}
                           : SelectItem{QVariant(), l.viewAnyTime()});
    m_days->setItems(days);
    m_days->setValue(m_draft.days ? QVariant::fromValue(*m_draft.days) : QVariant());
    connect(m_days, &SelectField::changed, this, [this](const QVariant& value) {
        m_draft.days = value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
        m_days->setValue(value);
    });
    addRow(l.viewRowModified(), m_days);

    auto* sortRow = new QWidget(content);
    auto* sortLayout = new QHBoxLayout(sortRow);
    sortLayout->setContentsMargins(0, 0, 0, 0);
    sortLayout->setSpacing(12);
    m_sort = new SelectField(sortRow);
    m_sort->setObjectName(QStringLiteral("viewSort"));
    m_sort->setItems({{QVariant::fromValue(int(ViewSortBy::name)), l.viewSortName()},
                      {QVariant::fromValue(int(ViewSortBy::modifiedAt)), l.viewSortModified()},
                      {QVariant::fromValue(int(ViewSortBy::createdAt)), l.viewSortCreated()}});
    // The enum travels as an int: the items' values, this value and the cast in the handler have
    // to use the same type.
    m_sort->setValue(int(m_draft.sortBy));
    connect(m_sort, &SelectField::changed, this, [this](const QVariant& value) {
        // Sort and order have no empty choice, unlike the days, so an invalid value is ignored.
        if (!value.isValid())
            return;
        m_draft.sortBy = static_cast<ViewSortBy>(value.toInt());
        m_sort->setValue(value);
    });
    m_order = new SelectField(sortRow);
    m_order->setObjectName(QStringLiteral("viewOrder"));
    m_order->setItems({{true, l.viewDescending()}, {false, l.viewAscending()}});
    m_order->setValue(m_draft.descending);
    connect(m_order, &SelectField::changed, this, [this](const QVariant& value) {
        if (!value.isValid())
            return;
        m_draft.descending = value.toBool();
        m_order->setValue(value);
    });
    sortLayout->addWidget(m_sort, 1);
    sortLayout->addWidget(m_order, 1);
    addRow(l.viewRowSort(), sortRow);
    rows->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    themeScrollBars(scroll);
    // The horizontal bar is off, so room for the vertical one is added; otherwise a form that
    // scrolls would lose its right edge. With a bar 12 px wide the minimum is 472.
    scroll->setMinimumWidth(kContentWidth + scroll->verticalScrollBar()->sizeHint().width());
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l.cancel(), this);
    cancel->setObjectName(QStringLiteral("dialog:cancel"));
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(textButtonStyle(*palette));
    auto* save = new QPushButton(l.viewSave(), this);
    save->setObjectName(QStringLiteral("viewSave"));
    save->setAutoDefault(false);
    // Enter in a text field doesn't press this button, since keyPressEvent swallows the key; it
    // takes a click or the focus on the button.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);

    // The chips must be in place before the height is measured.
    rebuild();
    // The content as tall as it needs, within the screen; beyond that it scrolls.
    content->adjustSize();
    // Content 300 px high gets 300; content 700 px high gets 480 and scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), 480));
    m_name->setFocus();
}

SmartView ViewDialog::saved() const
{
    return savedView(m_view, m_draft, L::of(*this).untitledView());
}

void ViewDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would press the default button on Enter and close the dialog in the middle of
    // typing. Escape still reaches it and cancels.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Brings the chips in line with the draft: tag and folder chips are made anew, while the format
// chips exist once and only have their checks set. Handlers change the draft first and then call
// this. The text fields and selects are left alone, so typed text keeps its cursor.
void ViewDialog::rebuild()
{
    const L& l = L::of(*this);
    const PalettePtr palette = Palette::of(this);

    // Both tag rows share one body; the member pointer says which list of the draft a row shows
    // and its buttons change.
    for (auto [row, tags] : {std::pair{m_tagsAll, &ViewDraft::tagsAll}, std::pair{m_tagsAny, &ViewDraft::tagsAny}}) {
        clear(row->layout());
        for (const QString& tag : m_draft.*tags) {
            auto* chip = new RoundedBox(&Palette::paper, 4, row);
            chip->setObjectName(QStringLiteral("tag:") + tag);
            auto* chipLayout = new QHBoxLayout(chip);
            chipLayout->setContentsMargins(8, 2, 4, 2);
            chipLayout->setSpacing(2);
            chipLayout->addWidget(plainLabel(QStringLiteral("#") + tag, chip, {.pixelSize = 12, .color = palette->text}));
            HoverRow* remove = iconButton(Icon::close, 12, QStringLiteral("removeTag:") + tag, 2, chip);
            // The tag is captured by value, because the list it comes from changes and the loop's
            // reference is long gone when the tap arrives.
            connect(remove, &HoverRow::tapped, this, [this, tags, tag] {
                (m_draft.*tags).removeOne(tag);
                rebuild();
            });
            chipLayout->addWidget(remove);
            row->layout()->addWidget(chip);
        }
        auto* add = new HoverRow(plainLabel(l.viewAddTag(), nullptr, {.pixelSize = 12, .color = palette->accentOn(palette->raised)}), row);
        add->setObjectName(QStringLiteral("addTag"));
        add->setRadius(6);
        add->setPadding(QMargins(6, 4, 6, 4));
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &HoverRow::tapped, this, [this, add, tags] { kit::spawn(addTag(add, tags)); });
        row->layout()->addWidget(add);
    }

    for (auto* chip : m_formats->findChildren<QPushButton*>()) {
        // Without the blocker, setChecked would emit toggled and run the handler that writes the
        // draft. The id is what follows the first colon: viewFormat:json gives json.
        const QSignalBlocker block(chip);
        chip->setChecked(m_draft.formats.contains(chip->objectName().section(QLatin1Char(':'), 1)));
    }

    QLayout* folders = m_folderRow->layout();
    clear(folders);
    if (m_draft.folders.isEmpty())
        folders->addWidget(plainLabel(l.viewAnyFolder(), m_folderRow, {.pixelSize = 13, .color = palette->muted}));
    for (const QString& folder : m_draft.folders) {
        auto* chip = new RoundedBox(&Palette::paper, 4, m_folderRow);
        chip->setObjectName(QStringLiteral("viewFolderChip:") + folder);
        auto* chipLayout = new QHBoxLayout(chip);
        chipLayout->setContentsMargins(6, 2, 2, 2);
        chipLayout->setSpacing(4);
        chipLayout->addWidget(new IconView(Icon::folderOpen, 13, chip));
        chipLayout->addWidget(plainLabel(folder, chip, {.pixelSize = 12, .color = palette->text}));
        HoverRow* remove = iconButton(Icon::close, 12, QStringLiteral("viewFolderRemove:") + folder, 2, chip);
        connect(remove, &HoverRow::tapped, this, [this, folder] {
            m_draft.folders.removeOne(folder);
            rebuild();
        });
        chipLayout->addWidget(remove);
        folders->addWidget(chip);
    }
    // With no folders to offer the button is left out, but chips of folders already in the view
    // can still be removed.
    if (!m_folders.isEmpty()) {
        HoverRow* add = iconButton(Icon::boxedPlus, 15, QStringLiteral("viewFolder"), 3, m_folderRow);
        add->setToolTip(l.viewAddFolder());
        connect(add, &HoverRow::tapped, this, [this, add] { kit::spawn(addFolder(add)); });
        folders->addWidget(add);
    }
}

// The button is used only before the wait, as a rebuild in the meantime can delete it. After the
// wait the dialog itself may be gone, so self is tested before a member is touched.
QCoro::Task<> ViewDialog::addTag(QWidget* button, QStringList ViewDraft::*tags)
{
    QPointer<ViewDialog> self(this);
    QList<MenuEntry> entries;
    for (const QString& tag : m_tags) {
        // A tag already in this row isn't offered; one in the other row is.
        if (!(m_draft.*tags).contains(tag))
            entries.append(menuItem(tag, QStringLiteral("#") + tag));
    }
    auto choosing = showContextMenu(this, button->mapToGlobal(button->rect().bottomLeft()), entries);
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    m_draft.*tags = normalizeTags(m_draft.*tags + QStringList{*chosen});
    rebuild();
}

QCoro::Task<> ViewDialog::addFolder(QWidget* button)
{
    QPointer<ViewDialog> self(this);
    const QString prefix = QStringLiteral("viewFolderOpt:");
    QList<MenuEntry> entries;
    for (const QString& folder : m_folders) {
        // Folders already chosen are listed with a check, and picking one of them takes it out
        // again.
        MenuEntry entry = menuItem(prefix + folder, folder);
        entry.checked = m_draft.folders.contains(folder);
        entries.append(entry);
    }
    auto choosing = showContextMenu(this, button->mapToGlobal(button->rect().bottomLeft()), entries);
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    // The menu id carries the 14-character prefix: viewFolderOpt:Notes/2024 gives Notes/2024.
    m_draft.folders = toggled(m_draft.folders, chosen->mid(prefix.size()));
    rebuild();
}

// Returns the edited view, or nothing after Cancel or when the dialog was destroyed. context is
// used only before the wait and may go away afterwards; the other arguments pass into the dialog.
QCoro::Task<std::optional<SmartView>> showViewDialog(QWidget* context, QStringList folders, SmartView view,
                                                     QStringList tags, bool isNew)
{
    QPointer<ViewDialog> dialog =
        new ViewDialog(context->window(), std::move(folders), std::move(view), std::move(tags), isNew);
    kit::Completer<bool> closed;
    QObject::connect(dialog, &QDialog::finished, dialog, [closed](int result) mutable { closed.complete(result == QDialog::Accepted); });
    // A dialog deleted along with its parent window doesn't emit finished, and without this the
    // wait would never end. After a normal close it completes a second time with false, when the
    // result has already been taken.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(false); });
    dialog->open();
    const bool accepted = co_await closed;
    std::optional<SmartView> result;
    // The pointer is null if the dialog was destroyed during the wait. saved() reads the dialog
    // and so comes before deleteLater, which is used because this code can be resumed from inside
    // the dialog's own finished signal.
    if (dialog) {
        if (accepted)
            result = dialog->saved();
        dialog->deleteLater();
    }
    co_return result;
}

} // namespace velumo
