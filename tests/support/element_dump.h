// A text dump of everything the reader hands a host for one workbook: the
// sheet list and, for every sheet, every field of every element in the order
// they come, with the results of the calls. Two dumps are equal exactly when
// the reader behaved the same, so a reshaping of the reader can be checked
// against the dumps taken before it.
#ifndef TESTS_SUPPORT_ELEMENT_DUMP_H
#define TESTS_SUPPORT_ELEMENT_DUMP_H

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Reads the workbook through the linked reader's table, as a host does: one
// element record per sheet, zero-filled once and reused. With rawBytes each
// element also shows every byte of its record (pointers blanked), which
// depends on the build's pointer width; without, the dump is the same on
// every build.
std::string dumpElementStreams(const std::vector<uint8_t> &workbook, bool rawBytes = false);

// A 64-bit FNV-1a digest, as 16 hex digits.
std::string digestOf(const std::string &text);

}  // namespace testsupport

#endif
