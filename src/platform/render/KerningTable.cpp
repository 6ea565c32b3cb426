/*
 * Finds the kerning subtables once, in the constructor, and later answers glyph pairs by binary
 * searches over the raw bytes, with nothing unpacked. Offsets in the table count from the
 * structure that holds them, so positions are built by adding up from the start of the span. U16
 * gives 0 past the end and the rest leans on that: a count read out of bounds ends its loop.
 * Adjustment asks Pair about the stored subtables in turn, and Pair uses Coverage for the left
 * glyph and ClassOf for class pairs.
 */
#include "platform/render/KerningTable.h"

#include <algorithm>
#include <bit>

namespace Engine {
namespace {

constexpr uint32_t kKern = 0x6B65726E;  // "kern"
constexpr uint32_t kPairAdjustment = 2;
constexpr uint32_t kExtension = 9;
constexpr uint32_t kXAdvance = 0x4;

}  // namespace

uint32_t KerningTable::U16(uint32_t at) const {
    // Where size_t is 64 bits wide, widening before the addition keeps an offset near the 32-bit
    // limit from wrapping round to a small one that passes.
    if (size_t(at) + 2 > bytes.size())
        return 0;
    // Font tables are big-endian: the bytes 0x01 0x2C give 300.
    return uint32_t(bytes[at]) << 8 | bytes[at + 1];
}

uint32_t KerningTable::U32(uint32_t at) const {
    return U16(at) << 16 | U16(at + 2);
}

KerningTable::KerningTable(std::span<const uint8_t> gpos) : bytes(gpos) {
    // Ten bytes hold the version and three list offsets. The script list at byte 4 is not read, so
    // kern features count whatever script or language they belong to.
    if (bytes.size() < 10 || U16(0) != 1)
        return;
    const uint32_t features = U16(6), lookupList = U16(8);
    std::vector<uint32_t> lookups;
    for (uint32_t i = 0, n = U16(features); i < n; ++i) {
        // A record is a four-byte tag and a two-byte offset, hence steps of 6 after the two-byte
        // count.
        const uint32_t record = features + 2 + i * 6;
        if (U32(record) != kKern)
            continue;
        const uint32_t feature = features + U16(record + 4);
        for (uint32_t j = 0, m = U16(feature + 2); j < m; ++j)
            lookups.push_back(U16(feature + 4 + j * 2));
    }
    // Lookups apply in their list's order, each at most once.
    std::sort(lookups.begin(), lookups.end());
    // Adjustment relies on this order too: it remembers only the last lookup applied, so subtables
    // of one lookup must stand together.
    lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
    const uint32_t lookupCount = U16(lookupList);
    for (uint32_t index : lookups) {
        if (index >= lookupCount)
            continue;
        const uint32_t lookup = lookupList + U16(lookupList + 2 + index * 2);
        const uint32_t type = U16(lookup);
        for (uint32_t s = 0, n = U16(lookup + 4); s < n; ++s) {
            uint32_t subtable = lookup + U16(lookup + 6 + s * 2);
            uint32_t subtype = type;
            // An extension subtable carries the real type and a 32-bit offset counted from its own
            // start, for data that 16 bits cannot reach.
            if (type == kExtension) {
                subtype = U16(subtable + 2);
                subtable += U32(subtable + 4);
            }
            if (subtype == kPairAdjustment && subtable < bytes.size())
                subtables.push_back({index, subtable});
        }
    }
}

int KerningTable::Adjustment(uint32_t left, uint32_t right) const {
    int total = 0;
    // Lookup indices are read as 16 bits, so this start value equals none of them.
    uint32_t applied = UINT32_MAX;
    for (const Subtable& s : subtables) {
        if (s.lookup == applied)
            continue;
        bool matched = false;
        const int value = Pair(s.offset, left, right, matched);
        // A match worth 0 also closes its lookup, so a pair set to 0 in an early subtable is not
        // kerned by a class pair in a later one.
        if (matched) {
            total += value;
            applied = s.lookup;
        }
    }
    return total;
}

int KerningTable::Pair(uint32_t o, uint32_t left, uint32_t right, bool& matched) const {
    const uint32_t format = U16(o), first = U16(o + 4), second = U16(o + 6);
    const int covered = Coverage(o + U16(o + 2), left);
    if (covered < 0)
        return 0;
    // Each set bit of a value format stands for one two-byte field. With first = 0x5 the value has
    // two fields, so size1 is 4, and one bit lies below 0x4, so the advance starts 2 bytes in.
    const uint32_t size1 = 2 * std::popcount(first & 0xFF),
                   size2 = 2 * std::popcount(second & 0xFF);
    const uint32_t xAdvance = 2 * std::popcount(first & (kXAdvance - 1));
    auto advanceAt = [&](uint32_t value) {
        // The value is signed: 0xFFCE becomes -50, a tighter pair.
        return first & kXAdvance ? int(int16_t(U16(value + xAdvance))) : 0;
    };
    if (format == 1) {
        if (uint32_t(covered) >= U16(o + 8))
            return 0;
        const uint32_t set = o + U16(o + 10 + uint32_t(covered) * 2);
        // A pair record is the right glyph's index followed by both values; the search below needs
        // the records sorted by that index.
        const uint32_t stride = 2 + size1 + size2;
        uint32_t lo = 0, hi = U16(set);
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2, record = set + 2 + mid * stride;
            const uint32_t glyph = U16(record);
            if (glyph == right) {
                matched = true;
                return advanceAt(record + 2);
            }
            (glyph < right ? lo = mid + 1 : hi = mid);
        }
        return 0;
    }
    if (format == 2) {
        const uint32_t class1 = ClassOf(o + U16(o + 8), left);
        const uint32_t class2 = ClassOf(o + U16(o + 10), right);
        const uint32_t count1 = U16(o + 12), count2 = U16(o + 14);
        if (class1 >= count1 || class2 >= count2)
            return 0;
        // Class 0 is a valid row or column, so a right glyph listed in no class still matches
        // here. Records lie row by row: class1 = 2, class2 = 1 and count2 = 3 pick record 2 * 3 +
        // 1 = 7.
        matched = true;
        return advanceAt(o + 16 + (class1 * count2 + class2) * (size1 + size2));
    }
    return 0;
}

int KerningTable::Coverage(uint32_t o, uint32_t glyph) const {
    const uint32_t format = U16(o), count = U16(o + 2);
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (format == 1) {
            const uint32_t g = U16(o + 4 + mid * 2);
            if (g == glyph)
                return int(mid);
            (g < glyph ? lo = mid + 1 : hi = mid);
        } else if (format == 2) {
            // A range stores the coverage index of its first glyph: with start 40 and index 12,
            // glyph 43 gets 12 + 43 - 40 = 15.
            const uint32_t range = o + 4 + mid * 6, start = U16(range), end = U16(range + 2);
            if (glyph >= start && glyph <= end)
                return int(U16(range + 4) + glyph - start);
            (end < glyph ? lo = mid + 1 : hi = mid);
        } else {
            return -1;
        }
    }
    return -1;
}

int KerningTable::ClassOf(uint32_t o, uint32_t glyph) const {
    const uint32_t format = U16(o);
    if (format == 1) {
        const uint32_t start = U16(o + 2), count = U16(o + 4);
        // A glyph outside the array belongs to class 0, as it does when no range holds it or the
        // format is unknown.
        return glyph >= start && glyph < start + count ? int(U16(o + 6 + (glyph - start) * 2)) : 0;
    }
    if (format != 2)
        return 0;
    uint32_t lo = 0, hi = U16(o + 2);
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2, range = o + 4 + mid * 6;
        const uint32_t start = U16(range), end = U16(range + 2);
        if (glyph >= start && glyph <= end)
            return int(U16(range + 4));
        (end < glyph ? lo = mid + 1 : hi = mid);
    }
    return 0;
}

}  // namespace Engine
