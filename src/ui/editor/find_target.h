#pragma once
// Find in page over either editor: the one interface (`FindTarget`) that the editor pane, the toolbars,
// the status bar and both editors use, with the models of the find box's text (`FindInput`) and focus
// (`FocusHandle`) that the box's widget mirrors.
//
// A target searches the page for its query (literal, ignoring case: see find_match.h), counts the matches,
// keeps one of them current and steps through them with wrap-around. `changed` fires on every change of
// the target, of its input or of its focus. UI thread only.

#include <QObject>
#include <QString>

namespace velumo {

// The text of the find box: the query as typed, with its selection. The box's text field shows it and
// writes every edit back.
class FindInput : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const QString& text() const { return m_text; }
    // Sets the text (the caret after it); changed fires when the text or selection differ.
    void setText(const QString& text);
    int selectionStart() const { return m_selectionStart; }
    int selectionEnd() const { return m_selectionEnd; }
    void select(int start, int end);
    void selectAll() { select(0, int(m_text.size())); }
    void clear() { setText(QString()); }
    // Whether an input method is composing in the field showing this text (set by that field).
    bool isComposing() const { return m_composing; }
    void setComposing(bool composing) { m_composing = composing; }

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    bool m_composing = false;
};

// The focus of the find box's text field: the field reports gaining and losing focus here; code asks for
// focus (or gives it up) through it.
class FocusHandle : public QObject {
    Q_OBJECT

public:
    explicit FocusHandle(QString label, QObject* parent = nullptr) : QObject(parent), m_label(std::move(label)) {}

    const QString& label() const { return m_label; }
    bool hasFocus() const { return m_hasFocus; }
    void requestFocus() { Q_EMIT focusRequested(); }
    void unfocus() { Q_EMIT unfocusRequested(); }
    // Called by the field showing it.
    void setHasFocus(bool focus);

Q_SIGNALS:
    void changed();
    void focusRequested();
    void unfocusRequested();

private:
    QString m_label;
    bool m_hasFocus = false;
};

class FindTarget : public QObject {
    Q_OBJECT

public:
    ~FindTarget() override;

    virtual FindInput& input() = 0;
    virtual FocusHandle& focus() = 0;
    // The number of matches (0 when none or not searching) and the current one's position (-1: none).
    virtual int count() const = 0;
    virtual int index() const = 0;
    // Called each time the find box gains focus.
    virtual void start() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Leaves find.
    virtual void exit() = 0;
    // Releases the input, the focus handle and every subscription; the owner calls it.
    virtual void dispose() = 0;

    // True while the find box has focus or holds text.
    bool active();
    // Gives the find box focus with all of its text selected.
    void activate();
    // The editors' Esc key: clears a query that holds text; otherwise leaves a find that closes on Esc (the
    // source editor's); answers whether it did either.
    bool escape();

Q_SIGNALS:
    // The target, its input or its focus changed.
    void changed();

protected:
    explicit FindTarget(QObject* parent = nullptr);
    // Relays the input's and the focus's changes as changed(); call once both exist.
    void relayChanges();
    // Whether Esc with an empty query leaves find.
    virtual bool closesOnEscape() const { return false; }
};

} // namespace velumo
