#pragma once
// The error banner: the page of the main window with the controller's last failure floating over it.
//
// While a library is open and the controller holds a failure, a small raised card (objectName
// "errorBanner") sits centred 40 px above the bottom edge, at least 16 px from the sides and only as wide
// as its content: the failure's text (describeFailure) in the accent colour, then "Close" (objectName
// "errorBanner:close") in the muted colour, which clears the failure. No timer: the card stays until it is
// closed or the next operation clears the failure. Without a library the welcome page shows failures
// itself and the banner shows nothing.

#include <QWidget>

class QLabel;
class QToolButton;

namespace velumo {

class WorkspaceController;

class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    ErrorBanner(WorkspaceController& controller, QWidget* parent = nullptr);

    // The page under the banner (owned); replaces and deletes the previous one.
    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }

    // Shows or hides the card from the controller's state.
    void sync();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeCard();

    WorkspaceController& m_controller;
    QWidget* m_page = nullptr;
    QWidget* m_card = nullptr;
    QLabel* m_text = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace velumo
