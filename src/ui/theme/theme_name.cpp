/*
 * Maps a theme id to a getter of the language table and calls that getter on the table passed in,
 * falling back to the id itself.
 */
#include "ui/theme/theme_name.h"

#include "l10n/l.h"

#include <QHash>

namespace velumo {

QString themeName(const L& l, const QString& id)
{
    using Member = QString (L::*)() const;
    // Built on the first call and kept for the process. It holds pointers to member functions and
    // not the names themselves, so one table serves each language: the text is fetched from l at
    // every call. An id missing here is shown raw.
    static const QHash<QString, Member> members = {
        {QStringLiteral("xuan"), &L::themeNameXuan},
        {QStringLiteral("moye"), &L::themeNameMoye},
        {QStringLiteral("gaozhi"), &L::themeNameGaozhi},
        {QStringLiteral("gaozhi-dark"), &L::themeNameGaozhiDark},
        {QStringLiteral("studio"), &L::themeNameStudio},
        {QStringLiteral("studio-dark"), &L::themeNameStudioDark},
        {QStringLiteral("washi"), &L::themeNameWashi},
        {QStringLiteral("washi-dark"), &L::themeNameWashiDark},
        {QStringLiteral("hanji"), &L::themeNameHanji},
        {QStringLiteral("hanji-dark"), &L::themeNameHanjiDark},
        {QStringLiteral("nordic"), &L::themeNameNordic},
        {QStringLiteral("nordic-dark"), &L::themeNameNordicDark},
        {QStringLiteral("bauhaus"), &L::themeNameBauhaus},
        {QStringLiteral("bauhaus-dark"), &L::themeNameBauhausDark},
        {QStringLiteral("typo"), &L::themeNameTypo},
        {QStringLiteral("typo-dark"), &L::themeNameTypoDark},
        {QStringLiteral("azulejo"), &L::themeNameAzulejo},
        {QStringLiteral("azulejo-dark"), &L::themeNameAzulejoDark},
        {QStringLiteral("sujian"), &L::themeNameSujian},
        {QStringLiteral("yehang"), &L::themeNameYehang},
        {QStringLiteral("legal"), &L::themeNameLegal},
        {QStringLiteral("legal-dark"), &L::themeNameLegalDark},
        {QStringLiteral("leather"), &L::themeNameLeather},
        {QStringLiteral("leather-dark"), &L::themeNameLeatherDark},
        {QStringLiteral("paper3d"), &L::themeNamePaper3d},
        {QStringLiteral("paper3d-dark"), &L::themeNamePaper3dDark},    };
    // For an unknown id QHash::value gives a null member pointer, which must be tested before the
    // call: "xuan" calls themeNameXuan on l, while an id such as "foo" comes back as "foo".
    const Member member = members.value(id);
    return member ? (l.*member)() : id;
}

} // namespace velumo
