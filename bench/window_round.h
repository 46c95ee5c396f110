#pragma once
// What the window benchmarks share: driving the event loop and the keyboard the way a user's session does,
// a round of named figures (the worst UI-thread stall and the wall time of each action, printed as
// "FIG\tname\tstall\twall" lines), and the 2 MB page of ordinary words and blocks they open.

#include "bench_support.h"
#include "stall_monitor.h"

#include "ui/widgets/after_paint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace velumo::bench {

// ---- the event loop ----------------------------------------------------------------------------------------

// Runs the event loop for `ms` milliseconds, sleeping while nothing happens.
inline void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done`; fails after `timeoutMs`.
template <typename Done>
void runUntil(Done done, const char* what, int timeoutMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            qFatal("timed out waiting for %s", what);
        pump(2);
    }
}

// Runs the loop until `widget`'s next paint is on the screen.
inline void untilPainted(QWidget* widget)
{
    bool painted = false;
    afterNextPaint(widget, [&painted] { painted = true; });
    runUntil([&] { return painted; }, "a paint");
}

inline void key(QWidget* target, Qt::Key code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Types `text` into `target`, one key each `gapMs`, the loop running in between.
inline void type(QWidget* target, const QString& text, int gapMs)
{
    for (const QChar c : text) {
        key(target, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()), QString(c));
        pump(gapMs);
    }
}

// ---- figures ---------------------------------------------------------------------------------------------

class Round {
public:
    explicit Round(StallMonitor& monitor) : m_monitor(monitor) {}

    // Starts a figure: the stalls from now on count for it.
    void begin()
    {
        std::fprintf(stderr, "-- figure begins\n");
        m_monitor.reset();
        m_wall.start();
    }
    // Ends it: the wall time until now, the stalls until `settleMs` later (work the action left behind).
    void end(const QString& name, int settleMs = 300)
    {
        const double wall = ms(m_wall);
        pump(settleMs);
        add(name, m_monitor.worst(), wall);
    }
    void add(const QString& name, double stall, double wall)
    {
        std::printf("FIG\t%s\t%.1f\t%.1f\n", qPrintable(name), stall, wall);
        std::fflush(stdout);
        std::fprintf(stderr, "-- figure ends: %s\n", qPrintable(name));
    }

private:
    StallMonitor& m_monitor;
    QElapsedTimer m_wall;
};

// ---- pages ---------------------------------------------------------------------------------------------

// A 2 MB page of ordinary blocks: headings, marked-up paragraphs, list items, a code block now and then.
inline QByteArray wordsPage()
{
    static const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog while notes pile up ");
    QString page;
    for (int i = 0; page.size() < 2'000'000; ++i) {
        if (i % 50 == 0)
            page += QStringLiteral("## Section %1\n\n").arg(i / 50);
        else if (i % 97 == 0)
            page += QStringLiteral("```cpp\nint main() {\n    return %1;\n}\n```\n\n").arg(i);
        else if (i % 7 == 0)
            page += QStringLiteral("- item %1 with **bold** text and [[a link]] ").arg(i) + words.left(30) + QStringLiteral("\n\n");
        else
            page += QStringLiteral("Block %1: **").arg(i) + words.left(30) + QStringLiteral("** ") + words.mid(30)
                + QStringLiteral("and *further* words on line %1.\n\n").arg(i);
    }
    return page.toUtf8();
}

} // namespace velumo::bench
