#pragma once
// JSON forms of library values printed by several probe commands.

#include "probe.h"

#include "library/reconcile.h"

namespace velumo::probe {

// {"paths": […], "plan": {"created": […], "updated": […], "moved": {id: [old, new]}, "orphans": {id: time},
// "removed": […]}}
Json libraryEventJson(const LibraryEvent& event);

} // namespace velumo::probe
