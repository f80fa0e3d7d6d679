/*
 * Implements Sha256 on Windows' CNG. The constructor opens the provider and creates a hash on it,
 * update feeds that hash, and finishHex reads the digest out as hex digits. An error in the
 * constructor or in update sets failed, which is never cleared and makes later updates do nothing.
 */
#include "conversion/sha256.h"

// windows.h first: bcrypt.h needs its types.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace wbrconv {

// The provider is opened once per hash: a handful of hashes a run.
struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) != 0)
        state_->failed = true;
}

Sha256::~Sha256() {
    // The hash is destroyed before the provider it was created from. Either handle can be null
    // after a failed constructor, hence the checks.
    if (state_->hash) BCryptDestroyHash(state_->hash);
    if (state_->algorithm) BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::update(const uint8_t *bytes, std::size_t count) {
    while (!state_->failed && count > 0) {
        // The count CNG takes is a 32-bit ULONG, so larger inputs are split: 0x90000000 bytes go
        // as 0x40000000, 0x40000000 and 0x10000000.
        const ULONG piece = count > 0x40000000 ? 0x40000000 : static_cast<ULONG>(count);
        if (BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), piece, 0) != 0)
            state_->failed = true;
        bytes += piece;
        count -= piece;
    }
}

std::string Sha256::finishHex() {
    UCHAR digest[32];
    if (state_->failed || BCryptFinishHash(state_->hash, digest, sizeof digest, 0) != 0)
        return std::string(64, '0');
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (UCHAR byte : digest) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
    }
    return hex;
}

}  // namespace wbrconv
