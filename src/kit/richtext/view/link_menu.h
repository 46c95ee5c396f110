#pragma once
// The link menu of an "href" run: Open (hands the address to the editor's link opener), Edit (an inline
// field with the address; Enter sets it on the whole run, Escape leaves it) and Remove (takes the link off
// the run, keeping the text). Shown under the link after a single click in an editable editor; any change
// of the selection away from the link closes it. Its user gives the buttons' texts (setTexts).

#include "kit/richtext/model/position.h"

#include <QFrame>
#include <functional>

class QLineEdit;
class QPushButton;

namespace velumo::kit::richtext {

class EditorWidget;

struct LinkMenuTexts {
    QString open;
    QString edit;
    QString remove;
};

class LinkMenu : public QFrame {
    Q_OBJECT

public:
    explicit LinkMenu(EditorWidget& editor);

    // Asked for the buttons' texts at every opening, so that they follow a change of language.
    void setTexts(std::function<LinkMenuTexts()> texts) { m_texts = std::move(texts); }

    // Opens for the link over [start, start + length) of the node at path.
    void open(const Path& path, int start, int length, const QString& url);
    void close();
    bool isOpen() const { return isVisible(); }
    const QString& url() const { return m_url; }

    void openLink();
    void editLink();
    // Sets the run's address; an empty address removes the link.
    void setUrl(const QString& url);
    void removeLink();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorWidget& m_editor;
    std::function<LinkMenuTexts()> m_texts;
    Path m_path;
    int m_start = 0;
    int m_length = 0;
    QString m_url;
    QPushButton* m_open;
    QPushButton* m_edit;
    QPushButton* m_remove;
    QLineEdit* m_field;
};

} // namespace velumo::kit::richtext
