#include "hostkit/compound_writer.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <set>

namespace hostkit {

namespace {

bool writeChild(GsfOutfile *root, const NamedStream &stream) {
    GsfOutput *child = gsf_outfile_new_child(root, stream.name.c_str(), FALSE);
    if (!child) return false;
    bool ok = stream.data.empty() ||
              gsf_output_write(child, stream.data.size(), stream.data.data()) != FALSE;
    ok = gsf_output_close(child) != FALSE && ok;
    g_object_unref(child);
    return ok;
}

// A directory entry holds 31 UTF-16 units and a terminator; libgsf writes a
// longer name as an empty one rather than refuse it.
bool fitsDirectoryEntry(const std::string &name) {
    glong units = 0;
    gunichar2 *wide =
        g_utf8_to_utf16(name.c_str(), static_cast<glong>(name.size()), nullptr, &units, nullptr);
    if (!wide) return false;
    g_free(wide);
    return units >= 1 && units <= 31;
}

}  // namespace

std::vector<uint8_t> writeCompoundFile(const std::vector<NamedStream> &streams) {
    // The compound format cannot hold two entries of one name, an unnamed one
    // or one of a longer name.
    std::set<std::string> names;
    for (const NamedStream &stream : streams)
        if (!fitsDirectoryEntry(stream.name) || !names.insert(stream.name).second) return {};

    gsf_init();
    GsfOutput *sink = gsf_output_memory_new();
    GsfOutfile *root = gsf_outfile_msole_new(sink);
    bool ok = root != nullptr;
    for (const NamedStream &stream : streams) {
        if (!ok) break;
        ok = writeChild(root, stream);
    }
    if (root) {
        ok = gsf_output_close(GSF_OUTPUT(root)) != FALSE && ok;
        g_object_unref(root);
    }

    std::vector<uint8_t> bytes;
    if (ok) {
        const guint8 *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        gsf_off_t size = gsf_output_size(sink);
        if (data && size > 0) bytes.assign(data, data + size);
    }
    // Closing the compound file closed its sink as well.
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    return bytes;
}

}  // namespace hostkit
