#pragma once
// Pair kerning from an OpenType font's GPOS table: the pair-adjustment lookups of its "kern"
// features, glyph pairs and class pairs alike. Only what horizontal text needs is read: the
// first glyph's advance change. Every read is bounds-checked, so a damaged table yields no
// kerning rather than a crash.
#include <cstdint>
#include <span>
#include <vector>

namespace Engine {

class KerningTable {
public:
    KerningTable() = default;
    // `gpos` is the table's bytes, which must outlive the table.
    explicit KerningTable(std::span<const uint8_t> gpos);

    bool Empty() const { return subtables.empty(); }
    // The advance change after `left` when `right` follows, in font units.
    int Adjustment(uint32_t left, uint32_t right) const;

private:
    struct Subtable {
        uint32_t lookup = 0;  // pairs are adjusted by the first subtable of each lookup
        uint32_t offset = 0;  // of the PairPos subtable in the table
    };

    int Pair(uint32_t subtable, uint32_t left, uint32_t right, bool& matched) const;
    int Coverage(uint32_t offset, uint32_t glyph) const;
    int ClassOf(uint32_t offset, uint32_t glyph) const;
    uint32_t U16(uint32_t at) const;
    uint32_t U32(uint32_t at) const;

    std::span<const uint8_t> bytes;
    std::vector<Subtable> subtables;
};

}  // namespace Engine
