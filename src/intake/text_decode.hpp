// Strict conversion of client text in legacy encodings to UTF-8. Chinese exports come
// in GBK/GB18030, UTF-16 or plain Latin-1; a conversion either covers every byte or fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hj::intake {

// `bytes` in `encoding` (any name the C library's converter knows; GB2312, GBK and
// CP936 are read as GB18030, their superset) as UTF-8; nothing when a byte sequence is
// invalid or the encoding unknown. "UTF-16" without a byte-order mark is little-endian.
std::optional<std::string> decode_text(std::string_view bytes, std::string_view encoding);

}  // namespace hj::intake
