/*
 * Walks a GIF block by block, on the way in to collect its animation and on the way out to splice
 * that into an encoder's GIF. ReadBlock is the step beneath both walks and the listing of frame
 * sizes: it delimits the block at an offset, and the caller moves on by its size. Since a graphic
 * control comes before its image, the reader holds it in a pending frame until an image descriptor
 * closes that frame. The writer drops the encoder's own control and loop extensions and builds new
 * ones from the stored frames and the written pages' transparent indices.
 */
#include "host/containers/gif_metadata.h"

#include <algorithm>

namespace {

const uint32_t extensionIntroducer = 0x21, imageSeparator = 0x2C, trailer = 0x3B;
const uint32_t graphicControl = 0xF9, applicationLabel = 0xFF, commentLabel = 0xFE, plainTextLabel = 0x01;
const size_t headerBytes = 13;     // signature, version and logical screen descriptor
const size_t descriptorBytes = 10;  // separator, left, top, width, height, flags

// The size of the colour table that a flags byte announces.
size_t TableBytes(uint32_t flags)
{
    // Bit 7 says that a table follows, and the low three bits n give 2^(n+1) entries of three
    // bytes: 0x80 gives 3 << 1 = 6 bytes, 0xF7 gives 3 << 8 = 768.
    return flags & 0x80 ? size_t(3) << ((flags & 7) + 1) : 0;
}

// The end of the data sub-blocks starting at `at`, after their terminator, or 0.
size_t SubBlocksEnd(ByteSpan file, size_t at)
{
    // With 3, three data bytes and 0 from offset 20 on, the loop steps to 24, finds the terminator
    // and the result is 25. The loop also stops where the file runs out, so the last read tells
    // the two apart. A true end lies past `at`, which leaves 0 free to mean failure.
    uint32_t count = 0;
    ByteSpan block;
    while (ReadByte(file, at, &count) && count != 0) {
        if (!SubSpan(file, at + 1, count, &block))
            return 0;
        at += 1 + count;
    }
    return ReadByte(file, at, &count) ? at + 1 : 0;
}

int IsLoopExtension(ByteSpan block)
{
    // Introducer, label, the 11-byte identifier's own length, the identifier.
    ByteSpan identifier;
    uint32_t size = 0;
    return ReadByte(block, 2, &size) && size == 11 && SubSpan(block, 3, 11, &identifier) &&
           (StartsWith(identifier, "NETSCAPE2.0", 11) || StartsWith(identifier, "ANIMEXTS1.0", 11));
}

// One block of the file, from its introducer or separator to the terminator of its sub-blocks; a
// trailer is a single byte.
struct GifBlock {
    uint32_t kind;   // extension introducer, image separator or trailer
    uint32_t label;  // of an extension
    ByteSpan whole;
};

// The block at `at`, when it is whole.
int ReadBlock(ByteSpan file, size_t at, GifBlock* block)
{
    // `end` stays 0 for an unknown kind, a truncated header or unterminated sub-blocks, so the one
    // test at the bottom catches them all.
    uint32_t flags = 0;
    size_t end = 0;
    if (!ReadByte(file, at, &block->kind))
        return 0;
    block->label = 0;
    if (block->kind == trailer) {
        end = at + 1;
    } else if (block->kind == extensionIntroducer) {
        if (ReadByte(file, at + 1, &block->label))
            end = SubBlocksEnd(file, at + 2);
    } else if (block->kind == imageSeparator && ReadByte(file, at + 9, &flags)) {
        // The image's own colour table, if any, stands between descriptor and code size. For an
        // image at 100 with flags 0x81, the table takes 12 bytes, the code size is at 122 and the
        // sub-blocks start at 123.
        const size_t data = at + descriptorBytes + TableBytes(flags);
        uint32_t codeSize = 0;
        if (ReadByte(file, data, &codeSize))
            end = SubBlocksEnd(file, data + 1);
    }
    return end != 0 && SubSpan(file, at, end - at, &block->whole);
}

void ReadControl(ByteSpan block, GifFrame* frame)
{
    uint32_t size = 0, flags = 0, delay = 0;
    // A control of another size leaves the frame untouched, with hasControl still 0. The
    // transparency bit and index are not taken over, because the palette written is the encoder's.
    // Flags of 0x09 give disposal 2 and no user input.
    if (!ReadByte(block, 2, &size) || size != 4 || !ReadByte(block, 3, &flags) || !ReadLe16(block, 4, &delay))
        return;
    frame->hasControl = 1;
    frame->disposal = int(flags >> 2 & 7);
    frame->userInput = int(flags >> 1 & 1);
    frame->delay = int(delay);
}

Bytes ControlExtension(const GifFrame& frame, int transparentIndex)
{
    Bytes block = {0x21, 0xF9, 4};
    // Disposal 2 with a transparent entry packs to 2 << 2 | 1 = 9. Entry 0 is a valid transparent
    // index, hence the tests for >= 0; without one, the flag is clear and the index byte is 0.
    block.push_back(uint8_t((frame.disposal & 7) << 2 | (frame.userInput & 1) << 1 | (transparentIndex >= 0)));
    PutLe16(&block, uint32_t(frame.delay));
    block.push_back(uint8_t(transparentIndex >= 0 ? transparentIndex : 0));
    block.push_back(0);
    return block;
}

Bytes LoopExtension(int loopCount)
{
    // After the identifier comes a sub-block of 3 bytes: the id 1, then the count in little-endian
    // order, so 5 loops end in 05 00 and the terminator.
    Bytes block = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
    PutLe16(&block, uint32_t(loopCount));
    block.push_back(0);
    return block;
}

}  // namespace

void ReadGifMetadata(ByteSpan file, ImageMetadata* metadata, MetadataNotes* notes)
{
    GifAnimation& gif = metadata->gif;
    uint32_t width = 0, height = 0, flags = 0, aspect = 0;
    if (!ReadLe16(file, 6, &width) || !ReadLe16(file, 8, &height) || !ReadByte(file, 10, &flags) ||
        !ReadByte(file, 12, &aspect))
        return;
    gif.screenWidth = int(width);
    gif.screenHeight = int(height);
    gif.aspect = int(aspect);
    std::vector<GifFrame> frames;
    // Gathers what precedes the next image. It is reset after each image, so a control governs
    // only the one image that follows it.
    GifFrame pending = {};
    size_t at = headerBytes + TableBytes(flags);
    GifBlock block;
    for (;;) {
        // Breaks instead of returning, so that the frames found before the damage are still
        // compared with the decoded pages.
        if (!ReadBlock(file, at, &block)) {
            notes->Add("the GIF is damaged at byte " + std::to_string(at) +
                       ": the extensions from there on are not kept");
            break;
        }
        at += block.whole.size;
        if (block.kind == trailer)
            break;
        if (block.kind == imageSeparator) {
            uint32_t left = 0, top = 0;
            ReadLe16(block.whole, 1, &left);
            ReadLe16(block.whole, 3, &top);
            pending.left = int(left);
            pending.top = int(top);
            frames.push_back(pending);
            pending = GifFrame{};
        } else if (block.label == graphicControl) {
            ReadControl(block.whole, &pending);
        } else if (block.label == applicationLabel && IsLoopExtension(block.whole)) {
            uint32_t size = 0, id = 0, count = 0;
            // The sub-block after the identifier starts at 3 + 11 = 14, with its size there, its
            // id at 15 and the count at 16. hasLoop is kept apart from the count because a count
            // of 0 is itself a value.
            if (ReadByte(block.whole, 14, &size) && size >= 3 && ReadByte(block.whole, 15, &id) && id == 1 &&
                ReadLe16(block.whole, 16, &count)) {
                gif.hasLoop = 1;
                gif.loopCount = int(count);
            }
        } else if (block.label == applicationLabel || block.label == commentLabel) {
            gif.extensions.push_back(CopyOf(block.whole));
        } else {
            if (block.label == plainTextLabel)
                notes->Add("the GIF's plain text extension is not kept", "plain text extensions of the GIF are not kept");
            else
                notes->AddToGroup("more GIF extensions of other kinds are not kept",
                                  "GIF extension " + std::to_string(block.label) + " is not kept",
                                  "GIF extensions " + std::to_string(block.label) + " are not kept");
        }
    }
    // Frames and pages are paired by index alone, so with unequal counts timing could land on the
    // wrong picture. The screen, loop and extensions stored above stay.
    if (frames.size() != metadata->pages.size()) {
        notes->Add("the GIF's frames do not match the pictures decoded from it: their places and timing are "
                   "not kept");
        return;
    }
    for (size_t i = 0; i < frames.size(); ++i)
        metadata->pages[i].gifFrame = frames[i];
}

int WriteGifMetadata(const ImageMetadata& metadata, const std::vector<EncodedPage>& written, ByteSpan encoded,
                     Bytes* spliced)
{
    uint32_t flags = 0, background = 0, aspect = 0;
    if ((!StartsWith(encoded, "GIF87a", 6) && !StartsWith(encoded, "GIF89a", 6)) || !ReadByte(encoded, 10, &flags) ||
        !ReadByte(encoded, 11, &background) || !ReadByte(encoded, 12, &aspect))
        return 0;
    ByteSpan table;
    if (!SubSpan(encoded, headerBytes, TableBytes(flags), &table))
        return 0;
    const int fromGif = metadata.container == ContainerGif;
    // Without a GIF source the screen must cover the largest page in each direction: pages of
    // 100x50 and 80x90 give 100x90.
    int width = fromGif ? metadata.gif.screenWidth : 0, height = fromGif ? metadata.gif.screenHeight : 0;
    if (!fromGif) {
        for (const EncodedPage& page : written) {
            width = std::max(width, page.width);
            height = std::max(height, page.height);
        }
    }
    *spliced = {'G', 'I', 'F', '8', '9', 'a'};
    PutLe16(spliced, uint32_t(width));
    PutLe16(spliced, uint32_t(height));
    // Flags, background and table are taken together from the encoder: the flags tell the table's
    // size, and the background is an index into it.
    spliced->push_back(uint8_t(flags));
    spliced->push_back(uint8_t(background));
    spliced->push_back(uint8_t(fromGif ? metadata.gif.aspect : int(aspect)));
    Append(spliced, table);
    if (fromGif && metadata.gif.hasLoop)
        Append(spliced, SpanOf(LoopExtension(metadata.gif.loopCount)));
    if (fromGif)
        for (const Bytes& extension : metadata.gif.extensions)
            Append(spliced, SpanOf(extension));

    size_t at = headerBytes + table.size, frame = 0;
    GifBlock block;
    for (;;) {
        if (!ReadBlock(encoded, at, &block))
            return 0;
        at += block.whole.size;
        if (block.kind == trailer)
            break;
        // Copying these as well would give an image two controls, or the file two loop counts.
        if (block.kind == extensionIntroducer && (block.label == graphicControl || IsLoopExtension(block.whole)))
            continue;  // made here instead
        if (block.kind != imageSeparator) {
            Append(spliced, block.whole);
            continue;
        }
        // More images than pages written fails here; fewer fails at the final comparison.
        if (frame >= written.size())
            return 0;
        // A source other than a GIF gives a zeroed frame: placed at 0,0, with a control only where
        // there is a transparent entry.
        const GifFrame source = frame < metadata.pages.size() && fromGif ? metadata.pages[frame].gifFrame : GifFrame{};
        const int transparent = written[frame].transparentIndex;
        if (source.hasControl || transparent >= 0)
            Append(spliced, SpanOf(ControlExtension(source, transparent)));
        // Taken after the control is appended, so that it points at the image separator itself.
        // With the separator at 60, left is patched at 61 and top at 63, while size, flags and
        // pixel data stay as encoded.
        const size_t descriptorAt = spliced->size();
        Append(spliced, block.whole);
        Patch16(spliced, descriptorAt + 1, uint32_t(source.left), 0);
        Patch16(spliced, descriptorAt + 3, uint32_t(source.top), 0);
        ++frame;
    }
    spliced->push_back(uint8_t(trailer));
    // On failure *spliced may already hold part of a file, so the result must be checked before it
    // is used.
    return frame == written.size();
}

int GifFrameSizes(ByteSpan file, std::vector<std::pair<uint32_t, uint32_t>>* sizes)
{
    uint32_t flags = 0;
    if ((!StartsWith(file, "GIF87a", 6) && !StartsWith(file, "GIF89a", 6)) || !ReadByte(file, 10, &flags))
        return 0;
    sizes->clear();
    size_t at = headerBytes + TableBytes(flags);
    GifBlock block;
    // A damaged block ends the frames a decoder could find too.
    while (ReadBlock(file, at, &block) && block.kind != trailer) {
        at += block.whole.size;
        uint32_t width = 0, height = 0;
        if (block.kind == imageSeparator && ReadLe16(block.whole, 5, &width) && ReadLe16(block.whole, 7, &height))
            sizes->emplace_back(width, height);
    }
    // Frames read before a damaged block still count, so the list may be shorter than the file
    // intended.
    return !sizes->empty();
}
