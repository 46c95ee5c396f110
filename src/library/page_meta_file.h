#pragma once
// The quick way through a page metadata file. Nearly every file has the form this system writes: one object
// of the known keys, strings without escapes, canonical UTC times. Such a file is decoded here without
// building a JSON tree, which is most of the time a large library takes to open again. Anything else
// (escapes, unknown or repeated keys, other value types, invalid values, other time forms) is left to the
// full decoder, which gives the same record or the error of the file.

#include "domain/library_model.h"

#include <optional>
#include <string_view>

namespace velumo {

// The record in `bytes` (valid UTF-8) when they are a page metadata object of the common form whose values
// all pass PageMeta::fromJson's checks; none otherwise. A record given here equals what
// PageMeta::fromJson(parseJson(bytes)) gives.
std::optional<PageMeta> decodePlainPageMeta(std::string_view bytes);

} // namespace velumo
