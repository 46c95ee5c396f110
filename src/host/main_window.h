#pragma once
// The main window: the top-level window the main engine runs in.
//
// Closing it only hides it (the process, the tray icon and the quick panel stay); a close in full screen
// first leaves full screen and hides the window once it has. It cannot be made smaller than 760 × 480. Its
// frame is kept across runs in a small settings file when one is given. UI thread only.

#include <QString>
#include <QWidget>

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restoreFrame();

    QString m_framePath;
    bool m_hideAfterFullScreen = false;
};

} // namespace velumo::host
