#pragma once
// Fonts loaded into the UI toolkit at run time under a family name of our choosing.
//
// Qt names a loaded font by the family inside its file and cannot rename it, so each alias (for example
// "velumo-font-<id>") is entered in Qt's font substitution table with the real families its files brought,
// and a QFont naming the alias draws with them. UI thread only; registrations last for the rest of the
// process.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velumo {

// Loads every byte array as a face and records their families under `family`. When one face cannot be
// loaded, the faces loaded by this call are unloaded again and FormatError is thrown.
void registerEngineFont(const QString& family, const QList<QByteArray>& faces);

} // namespace velumo
