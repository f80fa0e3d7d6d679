#include "cli/worker_records.h"

namespace wbrcli {

std::string encodeRecord(const std::vector<std::string> &fields) {
    std::string out;
    for (const std::string &field : fields) {
        // A NUL would end the field early; none of the texts sent holds one.
        for (char ch : field) out.push_back(ch == '\0' ? ' ' : ch);
        out.push_back('\0');
    }
    return out;
}

bool takeRecord(std::string &buffer, std::size_t count, std::vector<std::string> &fields) {
    std::size_t at = 0;
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = buffer.find('\0', at);
        if (end == std::string::npos) return false;
        taken.emplace_back(buffer, at, end - at);
        at = end + 1;
    }
    buffer.erase(0, at);
    fields = std::move(taken);
    return true;
}

}  // namespace wbrcli
