/*
 * Puts an already detected format identity into the words archives and terminals use. The kind
 * decides first: for the Quattro Pro kinds the extension then leads to a PRONOM identifier and a
 * versioned MIME type, while the other kinds get empty strings. The two writers at the end gather
 * these answers, as a JSON object or a tab-separated line. An empty string stands for "none" and
 * turns into null in the one and "-" in the other.
 */
#include "conversion/identify.h"

#include <cstdio>
#include <cstring>

#include "conversion/json_lines.h"
#include "conversion/messages.h"
#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

// The registry entries, by the usual extension that the identity names.
struct Registry {
    const char *extension;
    const char *pronom;
};
constexpr Registry kRegistries[] = {
    {".wb1", "fmt/834"}, {".wb2", "fmt/835"},   {".wb3", "fmt/836"},
    {".qpw", "fmt/837"}, {".wq1", "x-fmt/121"}, {".wq2", "x-fmt/122"},
};

bool isQuattroKind(hostkit::FileFormat format) {
    return format == hostkit::FileFormat::RecordStream ||
           format == hostkit::FileFormat::CompoundWorkbook ||
           format == hostkit::FileFormat::LaterFormat || format == hostkit::FileFormat::DosQuattro;
}

// A 16-bit word gives six characters, 5 becoming "0x0005", which fit with their terminator;
// snprintf cuts whatever would pass the eight bytes.
std::string versionWordText(const hostkit::FormatIdentity &identity) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", identity.versionWord);
    return text;
}

}  // namespace

void appendJsonUtf8(std::string &out, const std::string &text) {
    out.push_back('"');
    for (unsigned char ch : validUtf8(text)) {
        if (ch == '"' || ch == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(ch));
        } else if (ch < 0x20 || ch == 0x7F) {
            static const char kDigits[] = "0123456789abcdef";
            out += "\\u00";
            out.push_back(kDigits[ch >> 4]);
            out.push_back(kDigits[ch & 15]);
        } else {
            out.push_back(static_cast<char>(ch));
        }
    }
    out.push_back('"');
}

const char *formatKindName(hostkit::FileFormat format) {
    // Without a default case a compiler can point out an enumerator that is not handled here; a
    // stray value ends at the last return.
    switch (format) {
        case hostkit::FileFormat::RecordStream: return "record-stream";
        case hostkit::FileFormat::CompoundWorkbook: return "compound-file";
        case hostkit::FileFormat::LaterFormat: return "later-format";
        case hostkit::FileFormat::CompoundFile: return "other-compound-file";
        case hostkit::FileFormat::DosQuattro: return "dos-quattro";
        case hostkit::FileFormat::Lotus: return "lotus";
        case hostkit::FileFormat::Unknown: break;
    }
    return "unknown";
}

// The extension is compared exactly, dot and case included: ".wb3" finds fmt/836. One that is not
// in the table gives "" even for a Quattro Pro kind.
const char *pronomIdentifier(const hostkit::FormatIdentity &identity) {
    if (!isQuattroKind(identity.format)) return "";
    for (const Registry &registry : kRegistries)
        if (std::strcmp(registry.extension, identity.extension) == 0) return registry.pronom;
    return "";
}

const char *mimeType(const hostkit::FormatIdentity &identity) {
    return isQuattroKind(identity.format) ? "application/x-quattropro" : "";
}

std::string versionedMimeType(const hostkit::FormatIdentity &identity) {
    // An empty extension fails the dot test at its terminator, so the + 1 below steps over a real
    // dot: ".qpw" gives version=qpw.
    if (!isQuattroKind(identity.format) || identity.extension[0] != '.') return {};
    return std::string("application/x-quattro-pro; version=") + (identity.extension + 1);
}

namespace {

// A JSON string of an ASCII text, or null when it is empty. Appended piece
// by piece: GCC 12 at -O3 reports concatenated temporaries as overlapping.
void appendAsciiOrNull(std::string &out, const std::string &text) {
    // Nothing is escaped here, so the text must hold no quote, backslash or control character.
    if (text.empty()) {
        out += "null";
        return;
    }
    out.push_back('"');
    out += text;
    out.push_back('"');
}

void appendField(std::string &out, const std::string &text) {
    out.push_back('\t');
    out += text.empty() ? std::string("-") : text;
}

}  // namespace

std::string identityJson(const hostkit::FormatIdentity &identity) {
    std::string out = "{\"format\":\"";
    out += formatKindName(identity.format);
    out += "\",\"readable\":";
    out += identity.readable() ? "true" : "false";
    out += ",\"stream\":";
    if (identity.streamName.empty())
        out += "null";
    else
        appendJsonString1252(out, identity.streamName);
    out += ",\"versionWord\":";
    // The flag decides, not the number: a version word of zero shows as "0x0000", an absent one as
    // null.
    appendAsciiOrNull(out, identity.hasVersionWord ? versionWordText(identity) : std::string());
    out += ",\"extension\":";
    appendAsciiOrNull(out, identity.extension);
    out += ",\"pronom\":";
    appendAsciiOrNull(out, pronomIdentifier(identity));
    out += ",\"mime\":";
    appendAsciiOrNull(out, mimeType(identity));
    out += ",\"mimeWithVersion\":";
    appendAsciiOrNull(out, versionedMimeType(identity));
    out += "}";
    return out;
}

std::string identityText(const hostkit::FormatIdentity &identity) {
    std::string out = formatKindName(identity.format);
    // appendField brings its own leading tab, which is why the kind stands first without one.
    appendField(out, sheetNameForTerminal(identity.streamName));
    appendField(out, identity.hasVersionWord ? versionWordText(identity) : std::string());
    appendField(out, pronomIdentifier(identity));
    appendField(out, mimeType(identity));
    return out;
}

}  // namespace wbrconv
