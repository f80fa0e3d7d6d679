/*
 * Implements Sha256 on a nettle context, which the constructor initialises, update feeds and
 * finishHex turns into hex digits.
 */
#include "conversion/sha256.h"

#include <nettle/sha2.h>

namespace wbrconv {

struct Sha256::State {
    sha256_ctx context;
};

Sha256::Sha256() : state_(std::make_unique<State>()) { sha256_init(&state_->context); }
// Defined here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;

void Sha256::update(const uint8_t *bytes, std::size_t count) {
    sha256_update(&state_->context, count, bytes);
}

std::string Sha256::finishHex() {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&state_->context, sizeof digest, digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : digest) {
        // The high half goes first and zeros are kept, so 0x0A gives "0a".
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
    }
    return hex;
}

}  // namespace wbrconv
