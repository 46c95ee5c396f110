/*
 * Supplies Qt's own texts in Chinese while the window in front is set to Chinese. The window is
 * looked up anew for each text, so a change of window or language needs no reloading of the one
 * catalogue.
 */
#include "host/window_translator.h"

#include "l10n/l.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QWidget>

namespace velumo::host {

namespace {

// The window whose language Qt's texts should take: the one being shown or used now.
const QWidget* frontWindow()
{
    // A modal dialog or open popup wins over the active window, which may be another one beneath
    // it.
    if (const QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (const QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (const QWidget* active = QApplication::activeWindow())
        return active;
    if (const QWidget* focus = QApplication::focusWidget())
        return focus;
    return nullptr;
}

} // namespace

WindowTranslator::WindowTranslator(QObject* parent) : QTranslator(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // `now` is null when focus leaves the program; the last window is then kept.
        if (now)
            m_lastInFront = now->window();
    });
}

bool WindowTranslator::load()
{
    return m_chinese.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

const QWidget* WindowTranslator::windowInFront() const
{
    if (const QWidget* window = frontWindow())
        return window;
    return m_lastInFront.data();
}

QString WindowTranslator::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    const QWidget* window = windowInFront();
    // A null string makes Qt try the next translator and in the end use the source text.
    if (!window || L::localeOf(*window).language() != QLocale::Chinese)
        return {};
    return m_chinese.translate(context, sourceText, disambiguation, n);
}

} // namespace velumo::host
