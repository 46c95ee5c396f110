#include "platform/engine_fonts.h"

#include "domain/library_model.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>

namespace velumo {

namespace {

QHash<QString, QStringList>& aliases()
{
    static QHash<QString, QStringList> table;
    return table;
}

} // namespace

void registerEngineFont(const QString& family, const QList<QByteArray>& faces)
{
    QList<int> loaded;
    QStringList families;
    for (const QByteArray& face : faces) {
        const int id = QFontDatabase::addApplicationFontFromData(face);
        if (id < 0) {
            for (const int done : std::as_const(loaded))
                QFontDatabase::removeApplicationFont(done);
            throw FormatError(&L::msgFontDataUnloadable);
        }
        loaded << id;
        for (const QString& real : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(real))
                families << real;
        }
    }
    QStringList& known = aliases()[family];
    for (const QString& real : std::as_const(families)) {
        if (!known.contains(real))
            known << real;
    }
    // A QFont that names the alias finds the real families through Qt's substitution table.
    QFont::insertSubstitutions(family, known);
}

QStringList engineFontFamilies(const QString& family)
{
    return aliases().value(family);
}

} // namespace velumo
