#pragma once
// Seeded random list documents, written as writers and other editors write them: items with the markers
// "-", "*", "+", "1." and "2)", indented by spaces, tabs or both, items left empty, blank lines, lines that
// continue an item's text (indented or lazy), and now and then a paragraph before or between the lists.
// The same seed gives the same document. Header-only.

#include <QString>
#include <QStringList>
#include <random>

namespace velumo::test {

class ListDocuments {
public:
    explicit ListDocuments(quint32 seed) : m_random(seed) {}

    QString document()
    {
        QStringList lines;
        if (chance(15))
            lines << word() + QLatin1Char(':') << QString();
        const int count = 2 + below(7);
        for (int i = 0; i < count; ++i) {
            const int kind = below(10);
            if (kind < 6 || i == 0)
                lines << indent() + marker() + afterMarker() + (chance(10) ? QString() : words());
            else if (kind < 8)
                lines << indent() + words();
            else if (kind < 9)
                lines << QString();
            else
                lines << QString() << words();
        }
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

private:
    int below(int n) { return int(m_random() % quint32(n)); }
    bool chance(int percent) { return below(100) < percent; }

    template <int N>
    QString pick(const char* const (&items)[N])
    {
        return QString::fromLatin1(items[below(N)]);
    }

    QString indent()
    {
        static const char* const indents[] = {"", "", "", " ", "  ", "   ", "    ", "\t", " \t", "  \t", "\t\t",
                                              "\t  ", "\t    ", "      ", "        "};
        return pick(indents);
    }

    QString marker()
    {
        static const char* const markers[] = {"-", "*", "+", "1.", "2)"};
        return pick(markers);
    }

    QString afterMarker()
    {
        static const char* const blanks[] = {" ", " ", " ", "  ", "\t", " \t", "     "};
        return pick(blanks);
    }

    QString word()
    {
        static const char* const words[] = {"alpha", "beta", "gamma", "delta", "apples", "pears", "bread"};
        return pick(words);
    }

    QString words() { return chance(70) ? word() : word() + QLatin1Char(' ') + word(); }

    std::mt19937 m_random;
};

} // namespace velumo::test
