/*
 * Collects a JPEG's quantisation tables and sampling factors from its header segments, then finds
 * the quality by trial: the example tables are scaled for each setting from 100 to 1 and the
 * nearest one wins. Segments come from JpegSegments, so nothing after the start of the scan is
 * looked at.
 */
#include "tests/host/support/jpeg_facts.h"

#include <cstdlib>
#include <vector>

#include "tests/host/support/metadata_files.h"

namespace {

// The standard's example tables in the order a file lists them (zig-zag).
const int luminanceZigzag[64] = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
    35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99,
};
const int chrominanceZigzag[64] = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// A position past the end reads as 0, so a segment cut short yields zeros.
int Byte(const std::string& bytes, size_t at)
{
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
}

// Sums the absolute differences between a table and the base scaled to `quality`, which must be 1
// to 100. At 75 the scale is 50, so a base entry of 16 becomes (800 + 50) / 100 = 8; at 25 it is
// 200, giving 32. At 100 the scale is 0 and each entry is raised to 1.
long Distance(const std::vector<int>& table, const int* base, int quality, int largest)
{
    const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    long distance = 0;
    for (int k = 0; k < 64; ++k) {
        long entry = (base[k] * scale + 50) / 100;
        entry = entry < 1 ? 1 : entry > largest ? largest : entry;
        distance += std::labs(table[size_t(k)] - entry);
    }
    return distance;
}

}  // namespace

JpegFacts ReadJpegFacts(const std::string& jpeg)
{
    JpegFacts facts = {};
    std::vector<int> tables[4];
    int wide[4] = {};
    int tableOf[4] = {};
    for (const JpegSegment& segment : JpegSegments(jpeg)) {
        const std::string& p = segment.payload;
        if (segment.marker == 0xDB) {
            // One segment may hold several tables. A later table with the same id replaces the
            // earlier one.
            for (size_t at = 0; at < p.size();) {
                const int precision = Byte(p, at) >> 4, id = Byte(p, at) & 3;
                tables[id].clear();
                for (size_t k = 0; k < 64; ++k)
                    tables[id].push_back(precision ? Byte(p, at + 1 + 2 * k) * 256 + Byte(p, at + 2 + 2 * k)
                                                   : Byte(p, at + 1 + k));
                wide[id] = precision;
                // One byte of precision and id, then 64 or 128 bytes of entries.
                at += 1 + 64 * size_t(precision + 1);
            }
        } else if (segment.marker >= 0xC0 && segment.marker <= 0xC2) {
            // Byte 0 is the sample precision and 1 to 4 the height and width. Each component then
            // takes three bytes from byte 6: id, factors, table. The second component's factors
            // are thus at 10.
            facts.components = Byte(p, 5);
            for (int i = 0; i < facts.components && i < 4; ++i) {
                facts.horizontal[i] = Byte(p, 7 + 3 * size_t(i)) >> 4;
                facts.vertical[i] = Byte(p, 7 + 3 * size_t(i)) & 15;
                tableOf[i] = Byte(p, 8 + 3 * size_t(i)) & 3;
            }
        }
    }
    if (facts.components == 0 || tables[tableOf[0]].size() != 64)
        return facts;
    // Components that share one table are judged by luminance alone.
    const int chroma = facts.components >= 3 && tableOf[1] != tableOf[0] && tables[tableOf[1]].size() == 64;
    long best = -1;
    for (int quality = 100; quality >= 1; --quality) {
        long distance = Distance(tables[tableOf[0]], luminanceZigzag, quality, wide[tableOf[0]] ? 32767 : 255);
        if (chroma)
            distance += Distance(tables[tableOf[1]], chrominanceZigzag, quality, wide[tableOf[1]] ? 32767 : 255);
        // The strict comparison while counting down gives a tie to the higher quality.
        if (best < 0 || distance < best) {
            best = distance;
            facts.quality = quality;
        }
    }
    facts.exact = best == 0;
    return facts;
}

std::string SamplingOf(const JpegFacts& facts)
{
    if (facts.components == 1)
        return "grey";
    if (facts.components != 3 || facts.horizontal[1] != 1 || facts.vertical[1] != 1 || facts.horizontal[2] != 1 ||
        facts.vertical[2] != 1)
        return "";
    const int h = facts.horizontal[0], v = facts.vertical[0];
    return h == 1 && v == 1 ? "4:4:4" : h == 2 && v == 1 ? "4:2:2" : h == 2 && v == 2 ? "4:2:0" : h == 1 && v == 2 ? "4:4:0" : "";
}
