#pragma once
// The main window: the top-level window the main engine runs in.
//
// Closing it (its close button, Alt+F4) quits the program, pending edits written first as Quit does,
// unless a tray icon can bring it back: then it only hides (the process, the tray icon and the quick panel
// stay), and a close in full screen first leaves full screen and hides the window once it has. It cannot be
// made smaller than 760 × 480. Its frame is kept across runs in a small settings file when one is given.
// UI thread only.

#include <QString>
#include <QWidget>
#include <functional>

namespace velumo::host {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // `framePath`: the file that keeps the window's frame between runs; empty keeps nothing.
    explicit MainWindow(QString framePath = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window again (the tray's open item, a second launch, "activate"): shown, restored when
    // minimised, raised and made active.
    void reopen();

    // Writes the frame now (also done when the window hides and when the application quits).
    void saveFrame() const;

    bool hideAfterFullScreen() const { return m_hideAfterFullScreen; }

    // Answers whether something outside the window (the tray icon) can show it again; without it, or
    // while it answers false, closing the window quits.
    void setCanBeHidden(std::function<bool()> canBeHidden) { m_canBeHidden = std::move(canBeHidden); }

Q_SIGNALS:
    // A close hid the window instead of quitting.
    void hiddenByClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restoreFrame();

    QString m_framePath;
    std::function<bool()> m_canBeHidden;
    bool m_hideAfterFullScreen = false;
};

} // namespace velumo::host
