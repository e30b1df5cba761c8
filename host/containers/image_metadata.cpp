/*
 * Tells image containers apart by their first bytes and reads the few ICC header fields needed to
 * match a profile to a picture's channels.
 */
#include "host/containers/image_metadata.h"

ImageContainer ContainerBySignature(ByteSpan file)
{
    if (StartsWith(file, "BM", 2))
        return ContainerBmp;
    if (StartsWith(file, "\x89PNG\r\n\x1A\n", 8))
        return ContainerPng;
    if (StartsWith(file, "\xFF\xD8\xFF", 3))
        return ContainerJpeg;
    // The length is passed along because these signatures contain a zero byte.
    if (StartsWith(file, "II*\0", 4) || StartsWith(file, "MM\0*", 4))
        return ContainerTiff;
    if (StartsWith(file, "GIF87a", 6) || StartsWith(file, "GIF89a", 6))
        return ContainerGif;
    return ContainerUnknown;
}

const char* ContainerName(ImageContainer container)
{
    // Indexed by the enum's value, so the order must follow ImageContainer.
    static const char* const names[] = {"an unknown format", "BMP", "PNG", "JPEG", "TIFF", "GIF"};
    return names[container];
}

int HoldsPages(ImageContainer container)
{
    return container == ContainerTiff || container == ContainerGif;
}

std::string IccColourSpace(ByteSpan profile)
{
    ByteSpan space;
    if (!IsIccProfile(profile) || !SubSpan(profile, 16, 4, &space))
        return "";
    return std::string(reinterpret_cast<const char*>(space.data), space.size);
}

int IccProfileFits(ByteSpan profile, int channels)
{
    const std::string space = IccColourSpace(profile);
    // The names are four characters padded with spaces, so "RGB " needs its trailing one. Bytes
    // that are no profile give "", which fits neither.
    return channels <= 2 ? space == "GRAY" : space == "RGB ";
}

int IsIccProfile(ByteSpan profile)
{
    uint32_t size = 0;
    ByteSpan signature;
    // Demanding the exact size refuses a truncated or padded profile.
    return profile.size >= 128 && ReadBe32(profile, 0, &size) && size == profile.size &&
           SubSpan(profile, 36, 4, &signature) && StartsWith(signature, "acsp", 4);
}
