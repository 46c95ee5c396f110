#pragma once
// Internals of FontLibrary shared by its source file only.

#include <QCoroTask>
#include <QObject>
#include <QSharedPointer>

namespace velumo {

// The answer of an operation that several callers may wait for: the first caller starts the operation,
// later ones wait for the same answer.
class PendingAnswer : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    bool answer() const { return m_answer; }
    void finish(bool answer);

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    bool m_answer = false;
};

// Waits for the answer (at once when it is there already).
QCoro::Task<bool> answerOf(QSharedPointer<PendingAnswer> pending);

} // namespace velumo
