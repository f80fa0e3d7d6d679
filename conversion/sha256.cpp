/*
 * Hashes a file by feeding it to Sha256 in pieces of 64 KiB, so memory use does not grow with the
 * file. hex is set only on success, while size counts up as pieces arrive.
 */
#include "conversion/sha256.h"

#include <fstream>
#include <vector>

#include "conversion/utf8_path.h"

namespace wbrconv {

bool fileSha256(const std::string &path, std::string &hex, uint64_t &size, std::string &error) {
    std::ifstream in(utf8Path(path), std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    Sha256 hash;
    std::vector<char> piece(1 << 16);
    size = 0;
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::streamsize got = in.gcount();
        // The last, short read sets the fail bit yet still delivers bytes: a file of 100000 bytes
        // arrives as 65536 and then 34464.
        if (got <= 0) break;
        hash.update(reinterpret_cast<const uint8_t *>(piece.data()), static_cast<std::size_t>(got));
        size += static_cast<uint64_t>(got);
    }
    if (in.bad()) {
        error = "cannot read the file";
        return false;
    }
    hex = hash.finishHex();
    return true;
}

}  // namespace wbrconv
