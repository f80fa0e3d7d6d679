// wbr-case-check: the system's Windows-1252 case conversion, as wbr.exe's
// host uses it, against the table of the Linux host, over all 256 bytes.
// Prints each byte where they differ; exit status 1 when any does.
#include <cstdio>
#include <string>

#include "hostkit/host_environment.h"
#include "hostkit/text_case.h"

int main() {
    int differences = 0;
    for (int upper = 0; upper < 2; ++upper) {
        for (int byte = 1; byte < 256; ++byte) {
            std::string text(1, static_cast<char>(byte));
            hostkit::convertCase1252(text, upper != 0);
            auto c = static_cast<unsigned char>(byte);
            unsigned char table = upper ? hostkit::upperCase1252(c) : hostkit::lowerCase1252(c);
            auto system = static_cast<unsigned char>(text[0]);
            if (system == table) continue;
            std::printf("%s of 0x%02X: the system gives 0x%02X, the table 0x%02X\n",
                        upper ? "upper case" : "lower case", byte, system, table);
            ++differences;
        }
    }
    return differences ? 1 : 0;
}
