#include "platform/engine_fonts.h"

#include "domain/library_model.h"

#include <QFont>
#include <QFontDatabase>

namespace velumo {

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
        families << QFontDatabase::applicationFontFamilies(id);
    }
    // A QFont that names the alias finds the real families through Qt's substitution table, which adds
    // each family once, also across registrations.
    QFont::insertSubstitutions(family, families);
}

} // namespace velumo
