/*
 * Fills a library from another file and puts a library's directory in name order, both through the
 * smlib calls on SmLibrary records. Merging walks the source's entries with a cursor, makes an
 * entry for each in the destination and then streams the record's bytes across, so both files must
 * be positioned before a copy starts. Sorting loads the slots' names and entry pairs into memory,
 * orders them there and writes them back; the function records themselves stay where they are.
 */
#include "sm/symfunc/sm_library.h"

#include "sm/misc/sm_report.h"
#include "sm/parser/sm_input.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Copying every function of one library or object file into a library, and
// sorting a library's directory by name.

namespace {

constexpr int32_t kPiece = 8192;

// The name must fit with its NUL: 255 characters are taken, 256 are refused, and a refused name
// leaves the field as it was.
bool named(SmLibrary& l, const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    if (!name || n >= sizeof l.fileName)
        return false;
    std::memcpy(l.fileName, name, n + 1);
    return true;
}

// Copies the record the source is positioned at into the destination's new entry.
bool copyRecord(SmLibrary& from, SmLibrary& to, int32_t size)
{
    std::vector<char> piece(kPiece);
    // A size of 20000 goes over in pieces of 8192, 8192 and 3616 bytes; a size of 0 or less copies
    // nothing and succeeds.
    for (int32_t left = size; left > 0;) {
        const int32_t n = left < kPiece ? left : kPiece;
        if (smlibread(&from, piece.data(), n) != 0 || smlibwrite(&to, piece.data(), n) != 0)
            return false;
        left -= n;
    }
    return true;
}

// A name may fill all 64 bytes without a NUL, so the length is bounded by the field.
std::string shown(const char (&name)[SmLibNameBytes])
{
    return std::string(name, strnlen(name, SmLibNameBytes));
}

} // namespace

extern "C" {

int32_t smlibmerge(int32_t noCheck, const char* source, const char* destination)
{
    SmLibrary from{};
    if (!named(from, source) || smlibopen(&from) != 0) {
        smerrorname(203, 7000061, source ? source : "");
        return 7000061;
    }
    // Revision 778 is refused and 779 passes; a word with the 64-bit mark is larger still and
    // passes too.
    if (from.revision < SmLibRevision && from.revision != SmObjRevision) {
        smlibclose(&from);
        smerrorvoid(203, 7000062);
        return 7000062;
    }
    SmLibrary to{};
    char full[SmFileSpecBytes];
    const int32_t located = smiogetspec(destination ? destination : "", 3, 1, SmFileLibrary, full);
    to.flags = SmLibUpdate;
    // Creation is tried only after opening fails, and a lookup result of 7000037 still gets this
    // far. A new library starts with a directory of 256 slots.
    if ((located != 0 && located != 7000037) || !named(to, full) ||
        (smlibopen(&to) != 0 && smlibcreatefile(256, &to) != 0)) {
        smlibclose(&from);
        smerrorname(203, 7000061, destination ? destination : "");
        return 7000061;
    }
    std::vector<char> names;
    // The names lie end to end, slot 3 at byte 192, for smlibputentry to use; it gets null when
    // noCheck is set or there are no fixed slots.
    if (!noCheck && to.fixedSize > 0) {
        const int32_t slots = to.fixedSize;
        names.resize(static_cast<size_t>(slots) * SmLibNameBytes);
        for (int32_t slot = 0; slot < slots; ++slot) {
            if (smlibseekentry(&to, slot, 1) != 0 ||
                smlibread(&to, names.data() + static_cast<size_t>(slot) * SmLibNameBytes, SmLibNameBytes) != 0) {
                smlibclose(&from);
                smlibclose(&to);
                return 7000055;
            }
        }
    }
    int32_t merged = 0;
    int32_t cursor = 0;
    char name[SmLibNameBytes];
    int32_t size = 0;
    for (int32_t entry; (entry = smlibnextentry(&from, &cursor, name, &size)) >= 0;) {
        if (smlibseekfunction(&from, entry) != 0)
            continue;
        if (smlibputentry(&to, name, noCheck, names.empty() ? nullptr : names.data(), size) != 0) {
            smerrorname(203, 7000055, shown(name).c_str());
            continue;
        }
        ++merged;
        if (copyRecord(from, to, size))
            smlibsync(&to);
    }
    smlibclose(&from);
    smlibclose(&to);
    smprintmessage((std::to_string(merged) + " entries merged into library " + (destination ? destination : "")).c_str());
    return 0;
}

int32_t smlibsort(const char* name)
{
    SmLibrary l{};
    char full[SmFileSpecBytes];
    l.flags = SmLibUpdate;
    if (smiogetspec(name ? name : "", 1, 0, SmFileLibrary, full) != 0 || !named(l, full) || smlibopen(&l) != 0) {
        smerrorname(203, 7000061, name ? name : "");
        return 7000061;
    }
    const int32_t slots = smlibslots(&l);
    // Clearing the 64-bit mark first lets one comparison refuse object files of both record
    // widths, since they have no slot directory to sort.
    if (l.revision == -1 || slots < 0 || (l.revision & ~SmLib64Bit) == SmObjRevision) {
        smlibclose(&l);
        smerrorname(203, 7000061, name ? name : "");
        return 7000061;
    }
    // A name and its pair move as one, so each name keeps pointing at its own record.
    struct Entry {
        char name[SmLibNameBytes];
        int32_t pair[2];
    };
    std::vector<Entry> entries(static_cast<size_t>(slots));
    for (int32_t slot = 0; slot < slots; ++slot) {
        Entry& e = entries[static_cast<size_t>(slot)];
        if (smlibseekentry(&l, slot, 1) != 0 || smlibread(&l, e.name, SmLibNameBytes) != 0 ||
            smlibseekentry(&l, slot, 0) != 0 || smlibread(&l, e.pair, 8) != 0) {
            smlibclose(&l);
            return 7000055;
        }
    }
    // The first byte is NUL and every byte equals the one after it, so all 64 are NUL.
    auto empty = [](const Entry& e) { return e.name[0] == '\0' && std::memcmp(e.name, e.name + 1, SmLibNameBytes - 1) == 0; };
    // Empty slots sort behind all names and never before each other; names compare without regard
    // to case.
    auto before = [&](const Entry& a, const Entry& b) {
        if (empty(a))
            return false;
        return empty(b) || stringncmpnocase(a.name, b.name, SmLibNameBytes) < 0;
    };
    // Insertion sort: equal names keep their order.
    for (size_t i = 1; i < entries.size(); ++i) {
        // This must be a copy, because the shifting below overwrites slot i.
        const Entry e = entries[i];
        size_t j = i;
        for (; j > 0 && before(e, entries[j - 1]); --j)
            entries[j] = entries[j - 1];
        entries[j] = e;
    }
    int32_t kept = 0;
    for (int32_t slot = 0; slot < slots; ++slot) {
        const Entry& e = entries[static_cast<size_t>(slot)];
        if (!empty(e))
            ++kept;
        if (smlibseekentry(&l, slot, 1) != 0 || smlibwrite(&l, e.name, SmLibNameBytes) != 0 ||
            smlibseekentry(&l, slot, 0) != 0 || smlibwrite(&l, e.pair, 8) != 0) {
            smlibclose(&l);
            return 7000055;
        }
    }
    smlibclose(&l);
    smprintmessage((std::to_string(kept) + " entries sorted in library " + (name ? name : "")).c_str());
    return 0;
}

} // extern "C"
