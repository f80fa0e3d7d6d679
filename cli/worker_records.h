// The records that wbr convert and its worker processes exchange: fields
// each ended by a NUL (paths and messages hold none). Shared by every form
// of the worker pool so that the platforms speak one protocol.
#ifndef WBR_CLI_WORKER_RECORDS_H
#define WBR_CLI_WORKER_RECORDS_H

#include <cstddef>
#include <string>
#include <vector>

namespace wbrcli {

// The fields as one record; a NUL inside a field becomes a space.
std::string encodeRecord(const std::vector<std::string> &fields);

// Takes `count` fields from the front of buffer when they are all there;
// false, leaving buffer as it was, when the record is not complete yet.
bool takeRecord(std::string &buffer, std::size_t count, std::vector<std::string> &fields);

}  // namespace wbrcli

#endif
