// The slots through which the actions reach screens built elsewhere.
#include "ui/actions/actions.h"

#include <utility>

namespace velumo {

ScreenSlots& screenSlots()
{
    static ScreenSlots slots;
    return slots;
}

QStringList ScreenSlots::missing() const
{
    // Binds every member: a slot added to the struct does not compile here until it is named below.
    const auto& [viewDialog, menu, action, importDialog, appearance] = *this;
    const std::pair<bool, const char*> filled[] = {
        {bool(viewDialog), "showViewDialog"},     {bool(menu), "shareMenu"},
        {bool(action), "runShareAction"},         {bool(importDialog), "showImportDialog"},
        {bool(appearance), "appearanceButtons"},
    };
    QStringList names;
    for (const auto& [isFilled, name] : filled)
        if (!isFilled)
            names << QLatin1String(name);
    return names;
}

} // namespace velumo
