// SHA-256 of a file, through the platform's library (nettle on POSIX
// systems, Windows' CNG on Windows).
#ifndef WBR_CONVERSION_SHA256_H
#define WBR_CONVERSION_SHA256_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace wbrconv {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;
    void update(const uint8_t *bytes, std::size_t count);
    // The digest as 64 lower-case hex digits; the hash is spent after it.
    std::string finishHex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest and size of the regular file at path (UTF-8), read in pieces;
// false with the reason when it cannot be read.
bool fileSha256(const std::string &path, std::string &hex, uint64_t &size, std::string &error);

}  // namespace wbrconv

#endif
