#pragma once
// The real-world-style Markdown pages under tests/fixtures/markdown/corpus, decoded as the editing
// documents hand them over (byte-order mark dropped, CR LF turned into LF).

#include <QDir>
#include <QFile>
#include <QStringList>

inline QStringList corpusTexts()
{
    QStringList texts;
    const QDir dir(QStringLiteral(VELUMO_FIXTURES "/markdown/corpus"));
    for (const QString& name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        texts.append(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    return texts;
}
