/*
 * Changes case in place, one byte for one byte, so the text keeps its length.
 */
#include "hostkit/text_case.h"

#include "hostkit/host_environment.h"

namespace hostkit {

void convertCase1252(std::string &text, bool upper) {
    for (char &c : text) {
        auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(upper ? upperCase1252(byte) : lowerCase1252(byte));
    }
}

}  // namespace hostkit
