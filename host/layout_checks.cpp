// The records that cross the host boundary keep their slot positions: slot
// index * 4 is the byte position of a 32-bit build.
#include <cstddef>

#include "wbr_reader.h"

namespace {

// One slot is one pointer: 4 bytes in a 32-bit build, 8 in a 64-bit one.
constexpr std::size_t kSlot = sizeof(void *);

// Turns a 32-bit byte position into a slot and compares it with this build's offset: 0x84 is 132,
// slot 33, so byte 264 with 8-byte slots. The division rounds down, so with 4-byte slots the
// second test also demands the exact position; otherwise 0x86 would pass as 0x84.
constexpr bool at(std::size_t offset, std::size_t position32) {
    return offset == position32 / 4 * kSlot && (kSlot != 4 || offset == position32);
}

static_assert(at(offsetof(HostServices, loadLibrary), 0x0C));
static_assert(at(offsetof(HostServices, getEntryPoint), 0x10));
static_assert(at(offsetof(HostServices, freeLibrary), 0x14));
static_assert(at(offsetof(HostServices, pool), 0x84));
static_assert(at(offsetof(HostServices, alloc), 0x88));
static_assert(at(offsetof(HostServices, free), 0x8C));
static_assert(at(offsetof(HostServices, realloc), 0x90));
static_assert(at(offsetof(HostServices, calloc), 0x94));
// Slot 74, which is byte 592 with 8-byte slots. A member added or removed anywhere before it fails
// the build here.
static_assert(at(offsetof(HostServices, lowerCase), 0x128));
static_assert(at(offsetof(HostServices, upperCase), 0x12C));

// Slots 8, 9, 11, 12 and 13. Slot 10, between read and seek, is not checked by name, but it must
// keep its size for seek to land on 0x2C.
static_assert(at(offsetof(ByteStream, open), 0x20));
static_assert(at(offsetof(ByteStream, read), 0x24));
static_assert(at(offsetof(ByteStream, seek), 0x2C));
static_assert(at(offsetof(ByteStream, tell), 0x30));
static_assert(at(offsetof(ByteStream, close), 0x34));

// Nine slots in all; the two not checked by name, 3 and 5, are the reserved ones that
// wbrGetSheetReaderInterface sets to null.
static_assert(sizeof(SheetReaderInterface) == 9 * kSlot);
static_assert(offsetof(SheetReaderInterface, createReader) == 0 * kSlot);
static_assert(offsetof(SheetReaderInterface, destroyReader) == 1 * kSlot);
static_assert(offsetof(SheetReaderInterface, getTextCode) == 2 * kSlot);
static_assert(offsetof(SheetReaderInterface, enumerateSheets) == 4 * kSlot);
static_assert(offsetof(SheetReaderInterface, openSheet) == 6 * kSlot);
static_assert(offsetof(SheetReaderInterface, readSheetElement) == 7 * kSlot);
static_assert(offsetof(SheetReaderInterface, closeSheet) == 8 * kSlot);

static_assert(sizeof(OleStorageApi) == 15 * kSlot);
static_assert(offsetof(OleStorageApi, openStorage) == 0 * kSlot);
static_assert(offsetof(OleStorageApi, openStream) == 2 * kSlot);
static_assert(offsetof(OleStorageApi, closeStorage) == 8 * kSlot);
static_assert(offsetof(OleStorageApi, closeStream) == 10 * kSlot);
static_assert(offsetof(OleStorageApi, streamObject) == 11 * kSlot);
static_assert(offsetof(OleStorageApi, releaseStreamObject) == 12 * kSlot);

// These positions are plain byte counts, not slots: the entry must have the same layout whatever
// the pointer size.
static_assert(sizeof(SheetEntry) == 540);
static_assert(offsetof(SheetEntry, nameLength) == 512);
static_assert(offsetof(SheetEntry, flag) == 516);
static_assert(offsetof(SheetEntry, kind) == 520);
static_assert(offsetof(SheetEntry, offset) == 524);
static_assert(offsetof(SheetEntry, marker) == 528);
// 264 is a multiple of both 4 and 8, so the pointer starts there in either build; only the total
// size differs, 264 + 4 = 268 with 4-byte pointers.
static_assert(offsetof(SheetList, entries) == 264);
static_assert(kSlot != 4 || sizeof(SheetList) == 268);

static_assert(offsetof(SheetElement, kind) == 0);
static_assert(offsetof(SheetElement, hostWord) == 4);
static_assert(offsetof(SheetElement, info) == 8);

}  // namespace
