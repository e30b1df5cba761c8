#include "host/containers/tiff_lzw.h"

#include <vector>

#include "host/containers/strip_bits.h"

namespace {

const uint32_t clearCode = 256, endCode = 257, firstCode = 258;
// A reader's table holds 4096 codes; the writer clears it as the one
// before the last would be assigned, so that no code needs 13 bits.
const uint32_t tableFull = 4094;
const int widthLeast = 9;

// The strings of the table, each a code already in it and one byte more,
// found by open addressing.
class LzwTable {
public:
    LzwTable() : keys_(slots, empty), codes_(slots, 0) {}
    void Clear() { keys_.assign(slots, empty); }
    // The code of `prefix` followed by `byte`, or 0 when the table has none.
    uint32_t Find(uint32_t prefix, uint32_t byte, size_t* slot) const
    {
        const uint32_t key = prefix << 8 | byte;
        size_t at = (key * 2654435761u) >> (32 - slotBits);
        while (keys_[at] != empty && keys_[at] != key)
            at = (at + 1) & (slots - 1);
        *slot = at;
        return keys_[at] == key ? codes_[at] : 0;
    }
    void Add(size_t slot, uint32_t prefix, uint32_t byte, uint32_t code)
    {
        keys_[slot] = prefix << 8 | byte;
        codes_[slot] = uint16_t(code);
    }

private:
    static constexpr int slotBits = 13;
    static constexpr size_t slots = size_t(1) << slotBits;  // twice the codes, so that probes stay short
    static constexpr uint32_t empty = 0xFFFFFFFFu;
    std::vector<uint32_t> keys_;
    std::vector<uint16_t> codes_;
};

}  // namespace

void CompressLzw(ByteSpan data, Bytes* out)
{
    StripBitWriter bits(out);
    LzwTable table;
    int width = widthLeast;
    uint32_t next = firstCode;
    bits.Put(clearCode, width);
    // After each code it writes, a reader adds one string to its table (but
    // for the first code after a Clear) and widens its codes once the next
    // string would need more bits; the writer keeps one string ahead of it.
    auto assign = [&]() {
        ++next;
        if (next == tableFull) {
            bits.Put(clearCode, width);
            table.Clear();
            next = firstCode;
            width = widthLeast;
        } else if (next > (1u << width) - 1) {
            ++width;
        }
    };
    if (data.size > 0) {
        uint32_t prefix = data.data[0];
        for (size_t i = 1; i < data.size; ++i) {
            const uint32_t byte = data.data[i];
            size_t slot = 0;
            const uint32_t code = table.Find(prefix, byte, &slot);
            if (code != 0) {
                prefix = code;
                continue;
            }
            bits.Put(prefix, width);
            table.Add(slot, prefix, byte, next);
            assign();
            prefix = byte;
        }
        bits.Put(prefix, width);
        assign();
    }
    bits.Put(endCode, width);
    bits.PadToByte();
}
