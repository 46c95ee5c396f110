// Keys typed at once after a step while the autosave (600 ms after the last key) lands, with real X input
// (tests/support/real_session.h). The page has been shown in Source once, so the first save after the switch
// also changes what the editors offer (the undo across the two view modes). Each case types a word, takes its
// step at once, waits with the step still up until the word is on disk, ends the step and types the next word
// at once: both words must reach the page file where the caret was, and nothing else may have happened.

#include "support/real_session.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velumo::test;

namespace {

const QByteArray kPage = "# Alpha\n\nStart.\n";

QString editorKey(bool source)
{
    return source ? QStringLiteral("sourceEditor") : QStringLiteral("wysiwyg:editor");
}

// A session on alpha.md, whose last line the writer extends word by word.
class Writer {
public:
    explicit Writer(RealSession& session) : m_session(session)
    {
        m_root = session.library({{QStringLiteral("alpha.md"), kPage}, {QStringLiteral("notes/beta.md"), "# Beta\n"}});
        session.launchOnPage(QStringLiteral("alpha.md"));
        session.waitForFocus(editorKey(false));
    }

    QString page() const { return m_root + QStringLiteral("/alpha.md"); }

    // Types a word in Edit, switches to Source and stays there or types a word there too and switches back:
    // the editor shown has nothing to undo yet and offers the undo across to the other mode until its first
    // save. The caret is at the end of the last line.
    void arm(bool source)
    {
        toEnd();
        type(QStringLiteral(" e"));
        waitForSaved();
        switchMode();
        if (!source) {
            type(QStringLiteral(" s"));
            waitForSaved();
            switchMode();
        }
    }

    // Back in Edit for the next case.
    void disarm()
    {
        if (m_source)
            switchMode();
    }

    // Types `text` at the caret, which stands at the end of the last line.
    void type(const QString& text)
    {
        m_session.type(text);
        m_typed += text.toUtf8();
    }

    QByteArray expected() const { return m_above + "# Alpha\n\nStart." + m_typed + "\n"; }

    // Another program puts `lines` at the top of the page file; waits until the editor shows them.
    void addAbove(const QByteArray& lines)
    {
        m_above = lines + m_above;
        QFile file(page());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(expected()) != expected().size())
            throw SessionFailure("cannot write the page");
        file.close();
        // The status bar counts the characters without white space.
        const QString count = QStringLiteral("%1 characters").arg(QString::fromUtf8(expected()).remove(QRegularExpression(QStringLiteral("\\s"))).size());
        m_session.waitUntil(QStringLiteral("the editor showing the change"), [&] {
            return QString::fromStdString(m_session.tree().dump()).contains(count);
        });
    }

    // Waits until the typed words are on disk and the program has taken in the save.
    void waitForSaved()
    {
        m_session.waitForFile(page(), expected());
        m_session.waitForIdle();
    }

private:
    void switchMode()
    {
        m_source = !m_source;
        m_session.key(QStringLiteral("ctrl+e"));
        m_session.waitForFocus(editorKey(m_source));
        toEnd();
    }

    // The source editor's last line is the empty one after the page's final line break.
    void toEnd() { m_session.key(m_source ? QStringLiteral("ctrl+End Left") : QStringLiteral("ctrl+End")); }

    RealSession& m_session;
    QString m_root;
    QByteArray m_typed;
    QByteArray m_above;
    bool m_source = false;
};

} // namespace

// Another program adds lines above the caret: the next words go on where the writer was typing.
TEST(SaveLanding, AChangeFromOutsideAboveTheCaretKeepsTheCaretWithItsText)
{
    RealSession session;
    Writer writer(session);
    int n = 0;
    for (const bool source : {true, false}) {
        SCOPED_TRACE(source ? "Source" : "Edit");
        writer.arm(source);
        writer.type(QStringLiteral(" w%1").arg(++n));
        writer.waitForSaved();
        writer.addAbove(source ? "Outside in Source.\n\n" : "Outside in Edit.\n\n");
        writer.type(QStringLiteral(" w%1").arg(++n));
        writer.waitForSaved();
        writer.disarm();
    }
    session.quit();
}
