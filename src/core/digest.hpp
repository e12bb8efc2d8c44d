// A digest that tells whether bytes are still the ones seen before.
#pragma once

#include <string>
#include <string_view>

namespace hj {

// "sha256:" and the SHA-256 of the bytes in lower-case hex.
std::string content_digest(std::string_view bytes);

}  // namespace hj
