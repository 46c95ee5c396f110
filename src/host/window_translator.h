#pragma once
// Qt's own texts (standard buttons, file dialogs, the context menu of text fields) in the language of the
// window that shows them. Qt looks its texts up process-wide; this one translator answers each lookup with
// Qt's Chinese catalogue when the window in front (a modal dialog, a popup, the active window) has a Chinese
// locale, and leaves the English source text otherwise, so each engine's windows keep their own language.
// Between two windows (a name prompt just closed, the folder dialog after it being made before the window
// manager has made any window active) the window that was in front last decides. Installed once by the
// host. UI thread only.

#include <QPointer>
#include <QTranslator>

namespace velumo::host {

class WindowTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit WindowTranslator(QObject* parent = nullptr);

    // Loads Qt's Chinese catalogue; false when it is not installed (Qt's texts then stay English).
    bool load();

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;

private:
    const QWidget* windowInFront() const;

    QTranslator m_chinese;
    // The window that last had the focus, for the moments when none is in front.
    QPointer<const QWidget> m_lastInFront;
};

} // namespace velumo::host
