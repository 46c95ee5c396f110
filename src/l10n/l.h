#pragma once
// The text tables: every text the screens show, in English (LEn) and Simplified Chinese (LZh).
//
// The members come from one source, l10n/texts.def; see there how to add a text. A table is a stateless
// constant: lookupL and L::of hand out references to the two shared instances, valid for the whole run and
// usable from any thread.
//
// Choosing the table: the setting "zh" gives LZh, "en" LEn, and "system" gives LZh exactly when the platform
// locale's language is Chinese (any script or region), else LEn. Widgets inherit their QLocale from their
// parent, so the application view sets the resolved locale ("zh" or "en") on its top-level window and every
// widget below finds its table with L::of(widget).

#include "kit/error.h"

#include <QLocale>
#include <QString>

class QWidget;

namespace velumo {

// lookupL was asked for a language without a table.
VELUMO_EXCEPTION(UnsupportedLocale);

class L {
public:
    L(const L&) = delete;
    L& operator=(const L&) = delete;

    // "en" or "zh": the locale of the plural rules.
    QString localeName() const;
    bool isChinese() const { return m_chinese; }

#define L_TEXT(member, en, zh) QString member() const;
#define L_ARGS(member, parameters, names, en, zh) QString member parameters const;
#define L_COUNT(member, one, other, zh) QString member(qint64 count) const;
#include "l10n/texts.def"
#undef L_TEXT
#undef L_ARGS
#undef L_COUNT

    // `month` is the month number as text ("1" to "12"); other texts are used unchanged. Never fails.
    // English: short month name, a blank and the day ("Mar 7"); Chinese: "3月7日".
    QString monthDay(const QString& month, int day) const;
    // English: "Mar 7, 2024"; Chinese: "2024年3月7日".
    QString yearMonthDay(int year, const QString& month, int day) const;

    // The table of a widget: Chinese when its locale (localeOf) is Chinese, else English.
    static const L& of(const QWidget& widget);
    // The locale set at the widget or at its nearest ancestor that has one set, across windows: Qt does not
    // hand a window's locale on to its dialogs and menus, which are windows of their own. Without any, the
    // widget's own (the default locale).
    static QLocale localeOf(const QWidget& widget);
    // The table for the language setting "system", "zh" or "en" (anything else counts as "system"); for
    // "system" the platform's locale name decides (AppSettings::systemLocale; without one, English).
    static const L& forLanguage(const QString& languageSetting, const QString& systemLocale = QString());

protected:
    explicit L(bool chinese) : m_chinese(chinese) {}

private:
    bool m_chinese;
};

class LEn final : public L {
public:
    LEn() : L(false) {}
};

class LZh final : public L {
public:
    LZh() : L(true) {}
};

// The table of a locale's language: LEn for English, LZh for Chinese; throws UnsupportedLocale, naming the
// locale, for any other language.
const L& lookupL(const QLocale& locale);

} // namespace velumo
