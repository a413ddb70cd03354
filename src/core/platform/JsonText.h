// JSON text: a string literal from UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace tav::json {

// `utf8` as a JSON string literal, quotes included: '"' and '\' escaped, and
// every control character (below 0x20, DEL and the C1 range) as \uXXXX or its
// short form.
std::string String(std::string_view utf8);

}  // namespace tav::json
