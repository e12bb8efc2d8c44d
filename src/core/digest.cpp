/*
 * Hashes bytes with OpenSSL's SHA-256 and writes a prefixed lower-case hex string. It throws when
 * the digest call fails.
 */
#include "core/digest.hpp"

#include <openssl/evp.h>

#include "core/error.hpp"

namespace hj {

std::string content_digest(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1)
        throw Error("摘要计算失败（SHA-256 不可用）");
    static const char* hex = "0123456789abcdef";
    std::string out = "sha256:";
    for (unsigned int i = 0; i < len; ++i) {
        // The high nibble comes first, so the 32-byte digest gives 64 hex characters.
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

}  // namespace hj
