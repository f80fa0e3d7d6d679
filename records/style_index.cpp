#include "records/style_index.h"

#include <cstddef>
#include <cstring>

namespace wbr {

namespace {

template <typename Node>
const Node *walkToNode(const Node *head, uint32_t key) {
    for (const Node *node = head; node; node = node->next)
        if (node->id == key) return node;
    return nullptr;
}

// The first node from the head whose id is `key`, through the table for the
// list's 8-bit keys.
template <typename Node, std::size_t kKeys>
const Node *findNode(const Node *head, const Node *&indexedHead, const Node *(&table)[kKeys],
                     uint8_t key) {
    static_assert(kKeys == 256, "a table holds every 8-bit key");
    if (indexedHead != head) {
        for (const Node *&entry : table) entry = nullptr;
        for (const Node *node = head; node; node = node->next)
            if (node->id < kKeys && !table[node->id]) table[node->id] = node;
        indexedHead = head;
    }
    return table[key];
}

// The pool block for large attribute ids, emptied, or null when the pool
// cannot hold it.
const AttributeNode **emptyLargeAttributeTable(StyleIndex &index, HostServices *host) {
    if (index.largeAttributes)
        std::memset(index.largeAttributes, 0, kAttributeIdCount * sizeof *index.largeAttributes);
    else
        index.largeAttributes = static_cast<const AttributeNode **>(
            host->calloc(&host->pool, kAttributeIdCount, sizeof *index.largeAttributes));
    return index.largeAttributes;
}

// Builds the attribute tables for the current list head: the inline table
// always, the large-id table once the list holds a large id.
void indexAttributes(StyleLists &styles, HostServices *host) {
    StyleIndex &index = styles.index;
    for (const AttributeNode *&entry : index.attributes) entry = nullptr;
    index.hasLargeAttributeIds = 0;
    const AttributeNode **large = nullptr;
    for (const AttributeNode *node = styles.attributes; node; node = node->next) {
        const uint16_t id = node->id;
        if (id < kAttributeKeyLimit) {
            if (!index.attributes[id]) index.attributes[id] = node;
            continue;
        }
        if (!index.hasLargeAttributeIds) {
            index.hasLargeAttributeIds = 1;
            large = emptyLargeAttributeTable(index, host);
        }
        if (large && !large[id]) large[id] = node;
    }
    index.attributesHead = styles.attributes;
}

}  // namespace

const FormatNode *findFormat(StyleLists &styles, uint8_t code) {
    StyleIndex &index = styles.index;
    return findNode<FormatNode>(styles.formats, index.formatsHead, index.formats, code);
}

const FontNode *findFont(StyleLists &styles, uint8_t id) {
    StyleIndex &index = styles.index;
    return findNode<FontNode>(styles.fonts, index.fontsHead, index.fonts, id);
}

const AttributeNode *findAttribute(StyleLists &styles, HostServices *host, uint16_t id) {
    StyleIndex &index = styles.index;
    if (index.attributesHead != styles.attributes) indexAttributes(styles, host);
    if (id < kAttributeKeyLimit) return index.attributes[id];
    // No node has such an id: a walk would find none.
    if (!index.hasLargeAttributeIds) return nullptr;
    if (index.largeAttributes) return index.largeAttributes[id];
    return walkToNode(styles.attributes, id);
}

const NamedStyleNode *findNamedStyle(StyleLists &styles, uint8_t id) {
    StyleIndex &index = styles.index;
    return findNode<NamedStyleNode>(styles.namedStyles, index.namedStylesHead, index.namedStyles,
                                    id);
}

void releaseStyleIndex(StyleLists &styles, HostServices *host) {
    StyleIndex &index = styles.index;
    if (index.largeAttributes) host->free(&host->pool, index.largeAttributes);
    std::memset(&index, 0, sizeof index);
}

}  // namespace wbr
