#pragma once
// The entropy coding of a baseline JPEG with the typical Huffman tables of
// the JPEG standard (its tables K.3 to K.6), which every decoder takes: the
// tables as a file's DHT segment lists them, and the coding of one block's
// quantized coefficients into the bits of a scan, 0xFF bytes stuffed.
#include <cstddef>
#include <cstdint>
#include <vector>

// A table as DHT lists it: how many codes of each length 1 to 16, then the
// symbols in the order of their codes.
struct HuffmanTable {
    uint8_t counts[16];
    const uint8_t* symbols;
    int symbolCount;
};

const HuffmanTable& StandardHuffman(int chroma, int ac);

// The scan's bits, written into a byte vector that the coder grows.
class ScanWriter {
public:
    explicit ScanWriter(std::vector<uint8_t>* out) : out(out), used(out->size()) {}  // appends to *out
    // Codes one block of quantized coefficients (row by row) with the tables
    // of luminance or chrominance; *previousDc is its component's last DC.
    void WriteBlock(const int* coefficients, int chroma, int* previousDc);
    // Pads the last byte with 1 bits and trims the vector to what was written.
    void Finish();
    // Moves the vector's bytes written so far to the end of *into, for a file
    // that goes out as it is coded.
    void Take(std::vector<uint8_t>* into);

private:
    void Reserve();
    void Put(uint32_t bits, int count);

    std::vector<uint8_t>* out;
    size_t used;
    uint64_t buffer = 0;  // the pending bits, the oldest highest
    int pending = 0;
};
