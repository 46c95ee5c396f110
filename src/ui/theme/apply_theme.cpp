#include "ui/theme/apply_theme.h"

#include "kit/windows/compositing.h"
#include "ui/theme/control_style_p.h"
#include "ui/theme/palette_zone.h"
#include "ui/theme/theme_style.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<const velumo::Theme>)

namespace velumo {

namespace {

const char* const kThemeProperty = "velumoTheme";

// With style-sheet propagation on, Qt no longer resolves a widget's palette and font against its new parent
// when it is given one: a widget added under a themed window after the theme kept the application's palette
// and font (a plain label stayed black on a dark theme). This filter does that resolution on every parent
// change. setPalette(palette()) keeps the roles the widget set itself and takes the rest from its parent
// (or, for a window, from the application unless it propagates), the same for the font; when nothing
// changes Qt does nothing.
//
// A window Qt builds for the program (a message box of its file dialog, the print dialog, a field's context
// menu) takes the window's style sheet, which paints dialogs in the theme's colour, but not its palette:
// the application's black text stood on a dark theme's dialog. Before such a window is first shown it
// inherits its parent's palette and font, as the program's own dialogs do.
class InheritOnReparent : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::ParentChange) {
            widget->setPalette(widget->palette());
            widget->setFont(widget->font());
        } else if (event->type() == QEvent::Polish && widget->isWindow() && widget->parentWidget()
                   && !widget->testAttribute(Qt::WA_WindowPropagation)) {
            widget->setAttribute(Qt::WA_WindowPropagation);
            widget->setPalette(widget->palette());
            widget->setFont(widget->font());
        }
        return false;
    }
};

// Without this attribute the style sheet gives every widget an explicit palette of its own, which would cut
// the inheritance that palette zones rely on. The application's style is the platform's with the theme's
// colours for the outlines that style derives itself (ControlStyle).
void keepPaletteInheritance()
{
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    static QPointer<InheritOnReparent> filter;
    if (!filter && qApp) {
        filter = new InheritOnReparent(qApp);
        qApp->installEventFilter(filter);
    }
    static bool styled = false;
    if (!styled && qobject_cast<QApplication*>(qApp)) {
        styled = true;
        const QString platform = QApplication::style()->objectName();
        QApplication::setStyle(new ControlStyle(platform.isEmpty() ? QStringLiteral("fusion") : platform));
    }
}

void carryTheme(QObject* object, const Theme& theme)
{
    object->setProperty(kThemeProperty, QVariant::fromValue(std::make_shared<const Theme>(theme)));
}

} // namespace

const Theme* Theme::carriedBy(const QObject* object)
{
    const QVariant value = object->property(kThemeProperty);
    if (!value.isValid())
        return nullptr;
    return value.value<std::shared_ptr<const Theme>>().get();
}

const Theme* Theme::of(const QWidget* context)
{
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (const Theme* theme = carriedBy(widget))
            return theme;
    }
    return qApp ? carriedBy(qApp) : nullptr;
}

QString Fonts::mono(const QWidget* context)
{
    const Theme* theme = Theme::of(context);
    return theme ? theme->monoFamily : defaultMono;
}

void applyTheme(QWidget* window, const Theme& theme)
{
    keepPaletteInheritance();
    carryTheme(window, theme);
    window->setPalette(themePalette(theme));
    window->setFont(themeFont(theme, QApplication::font()));
    window->setStyleSheet(themeStyleSheet(theme, kit::compositingActive()));
    PaletteZone::refreshZonesIn(window);
    window->update();
}

void applyApplicationTheme(const Theme& theme)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    Q_ASSERT(app);
    keepPaletteInheritance();
    carryTheme(app, theme);
    QApplication::setPalette(themePalette(theme));
    QApplication::setFont(themeFont(theme, QApplication::font()));
    app->setStyleSheet(themeStyleSheet(theme, kit::compositingActive()));
    for (QWidget* window : QApplication::topLevelWidgets())
        PaletteZone::refreshZonesIn(window);
}

} // namespace velumo
