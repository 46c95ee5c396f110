/*
 * Builds the About window and, behind one of its buttons, a second window that pairs a list of
 * font packages with their licence texts. Each dialog takes its theme from the widget it opens
 * from, so the licence window follows the About dialog, which is its parent. Both functions return
 * as soon as the dialog is open; the dialogs own their widgets and are deleted on closing, so no
 * caller may keep a pointer to them.
 */
#include "ui/app/about_dialog.h"

#include "l10n/l.h"
#include "ui/app/licences.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/palette_zone.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/scroll_bars.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace velumo {

namespace {

// A dialog is a window of its own: Qt hands it neither the palette nor the font of the window it opens from.
void themeLike(QDialog* dialog, QWidget* parent)
{
    // Without a theme on the parent the dialog keeps its default look.
    if (const Theme* theme = Theme::of(parent))
        applyTheme(dialog, *theme);
}

void showLicences(QWidget* parent)
{
    const L& l = L::of(*parent);
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("licences"));
    themeLike(dialog, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(l.licences());
    dialog->resize(720, 480);
    auto* layout = new QVBoxLayout(dialog);
    auto* split = new QSplitter(dialog);
    auto* list = new QListWidget(split);
    list->setObjectName(QStringLiteral("licences:list"));
    auto* text = new QPlainTextEdit(split);
    text->setObjectName(QStringLiteral("licences:text"));
    text->setReadOnly(true);
    themeScrollBars(list);
    themeScrollBars(text);
    // Index 1 is the text pane, which takes the extra width when the window grows.
    split->setStretchFactor(1, 1);
    // Each item carries its licence text, so changing the selection needs no further reading. The
    // callback refers to local variables and therefore must not be called after this function
    // returns.
    collectFontLicences(assetsDir(), [&](const LicenceEntry& entry) {
        auto* item = new QListWidgetItem(entry.package, list);
        item->setData(Qt::UserRole, entry.text);
        return true;
    });
    // Connected before the first row is selected below, so that selection already fills the text
    // pane. A null item, meaning nothing is current, clears the text.
    QObject::connect(list, &QListWidget::currentItemChanged, text, [text](QListWidgetItem* item) {
        text->setPlainText(item ? item->data(Qt::UserRole).toString() : QString());
    });
    // With no entries this selects nothing and the pane stays empty.
    list->setCurrentRow(0);
    layout->addWidget(split, 1);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(l.close(), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
}

} // namespace

void showAboutDialog(QWidget* context)
{
    // Parent, theme and texts all come from the widget answered here, not directly from the given
    // context.
    QWidget* parent = PaletteZone::outer(context);
    const L& l = L::of(*parent);
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("about"));
    giveDialogFrame(dialog);
    themeLike(dialog, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(l.aboutVelumo());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(28, 24, 28, 18);
    layout->setSpacing(8);
    auto* name = new QLabel(l.appName(), dialog);
    QFont big = name->font();
    // Scales the inherited size, so a 10 point font becomes 16 points.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setWeight(QFont::DemiBold);
    name->setFont(big);
    name->setAlignment(Qt::AlignHCenter);
    auto* version = new QLabel(l.versionLabel(QStringLiteral(VELUMO_VERSION)), dialog);
    version->setAlignment(Qt::AlignHCenter);
    auto* tagline = new QLabel(l.aboutTagline(), dialog);
    tagline->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(tagline);
    layout->addSpacing(10);
    auto* buttons = new QDialogButtonBox(dialog);
    // An ActionRole button does not make the box emit rejected, so the About dialog stays open and
    // the click needs its own connection.
    QPushButton* licences = buttons->addButton(l.licences(), QDialogButtonBox::ActionRole);
    licences->setObjectName(QStringLiteral("about:licences"));
    QPushButton* close = buttons->addButton(l.close(), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("about:close"));
    close->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The licence window becomes a child of this dialog and is destroyed along with it.
    QObject::connect(licences, &QPushButton::clicked, dialog, [dialog] { showLicences(dialog); });
    layout->addWidget(buttons);
    dialog->open();
}

} // namespace velumo
