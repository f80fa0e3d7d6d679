// A small strict JSON reader for checking wbr's JSON Lines output.
#ifndef TESTS_SUPPORT_CLI_JSON_H
#define TESTS_SUPPORT_CLI_JSON_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clitest {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;

    bool isNull() const { return type == Type::Null; }
    bool has(const std::string &key) const { return fields.count(key) != 0; }
    const JsonValue &operator[](const std::string &key) const;
};

// The value of a whole document, or nothing when it is not valid JSON (RFC
// 8259: no trailing text, strings of valid UTF-8 without raw control
// characters).
std::optional<JsonValue> parseJson(const std::string &document);

}  // namespace clitest

#endif
