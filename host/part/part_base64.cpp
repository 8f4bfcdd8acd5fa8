// Base64 with lookup tables built once: four decoded-value tables, one per position in a group of
// four characters, so that a group decodes with four loads and one test for a bad character.
#include "part/part_base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace camhost::partfile {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kBad = 0x01000000;  // above any 24-bit group

// at[k] holds each alphabet character's 6-bit value already shifted into place for position k of a
// group. All other bytes, '=' among them, hold kBad. Valid entries stay below 2^24, so the OR of
// four lookups reaches kBad exactly when one character is bad.
struct DecodeTables {
    std::array<std::uint32_t, 256> at[4];
    DecodeTables() {
        for (auto& t : at) t.fill(kBad);
        for (std::uint32_t v = 0; v < 64; ++v) {
            const unsigned char c = static_cast<unsigned char>(kAlphabet[v]);
            at[0][c] = v << 18;
            at[1][c] = v << 12;
            at[2][c] = v << 6;
            at[3][c] = v;
        }
    }
};

// Built on first use and shared by every later decode.
const DecodeTables& Tables() {
    static const DecodeTables tables;
    return tables;
}

// Two characters for every 12-bit value, first character in the low byte, so that six bytes
// encode with four loads and one store.
struct EncodeTable {
    std::array<std::uint16_t, 4096> pairs;
    EncodeTable() {
        // v >> 6 picks the first character and v & 63 the second: v = 65 gives 'B' in the low byte
        // and 'B' in the high byte.
        for (unsigned v = 0; v < 4096; ++v)
            pairs[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[v >> 6]) |
                                                  static_cast<unsigned char>(kAlphabet[v & 63]) << 8);
    }
};

const EncodeTable& Pairs() {
    static const EncodeTable table;
    return table;
}

}  // namespace

size_t Base64DecodedSize(const char* text, size_t size) {
    // "QQ==" (4 characters, both pads) gives 3 - 1 - 1 = 1 byte; "QUI=" gives 2. A lone '=' in the
    // third place with a letter after it is refused.
    if (size % 4 != 0) return kNotBase64;
    if (size == 0) return 0;
    const bool pad3 = text[size - 1] == '=', pad2 = text[size - 2] == '=';
    if (pad2 && !pad3) return kNotBase64;
    return size / 4 * 3 - pad3 - pad2;
}

bool DecodeBase64(const char* text, size_t size, unsigned char* out, size_t* bad) {
    const DecodeTables& t = Tables();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    const size_t groups = size / 4;
    // A trailing '=' sends the last group to the padded path below; the loop decodes only the
    // groups before it.
    const size_t full = groups > 0 && text[size - 1] == '=' ? groups - 1 : groups;
    // Reports as bad the first byte from the start of the failing group that lies outside the
    // alphabet; if none is found, the offset of the group itself.
    auto fail = [&](size_t group) {
        if (bad) {
            size_t k = 4 * group;
            while (k < size && t.at[0][in[k]] != kBad) ++k;
            *bad = k < size ? k : 4 * group;
        }
        return false;
    };
    for (size_t g = 0; g < full; ++g) {
        const unsigned char* p = in + 4 * g;
        // For "QUJD" the four lookups OR to one 24-bit value whose three bytes, high first, are
        // the output.
        const std::uint32_t v = t.at[0][p[0]] | t.at[1][p[1]] | t.at[2][p[2]] | t.at[3][p[3]];
        if (v >= kBad) return fail(g);
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
        out += 3;
    }
    if (full < groups) {
        const unsigned char* p = in + 4 * full;
        // "xx==" decodes to one byte and "xxx=" to two; only the first two or three lookups enter
        // v.
        const bool two = p[2] == '=';
        const std::uint32_t v = t.at[0][p[0]] | t.at[1][p[1]] | (two ? 0 : t.at[2][p[2]]);
        if (v >= kBad) return fail(full);
        out[0] = static_cast<unsigned char>(v >> 16);
        if (!two) out[1] = static_cast<unsigned char>(v >> 8);
    }
    return true;
}

void EncodeBase64(const void* data, size_t size, char* o) {
    const std::uint16_t* pairs = Pairs().pairs.data();
    const unsigned char* in = static_cast<const unsigned char*>(data);
    size_t i = 0;
    // Reads eight bytes and uses six, so it stops two bytes short of the end.
    for (; i + 8 <= size; i += 6) {
        std::uint64_t v;
        std::memcpy(&v, in + i, 8);
        // The byte swap moves the first input byte to the top. The four 12-bit fields taken below
        // then cover the top 48 bits, six bytes, and each field becomes two characters.
        v = __builtin_bswap64(v);
        const std::uint64_t chars = std::uint64_t(pairs[v >> 52]) | std::uint64_t(pairs[(v >> 40) & 0xFFF]) << 16 |
                                    std::uint64_t(pairs[(v >> 28) & 0xFFF]) << 32 |
                                    std::uint64_t(pairs[(v >> 16) & 0xFFF]) << 48;
        // Writes eight characters for six bytes. For a size of 8 the loop runs once, and the last
        // two bytes go to the tail as "xxx=", 12 characters in all.
        std::memcpy(o, &chars, 8);
        o += 8;
    }
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        // Each half of the 24-bit group is one 12-bit index into the pair table, giving two
        // characters each.
        std::memcpy(o, pairs + (v >> 12), 2);
        std::memcpy(o + 2, pairs + (v & 0xFFF), 2);
        o += 4;
    }
    // One leftover byte gives "xx==", two give "xxx=".
    if (i < size) {
        const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (i + 1 < size ? std::uint32_t(in[i + 1]) << 8 : 0);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        o[3] = '=';
    }
}

void AppendBase64(std::string& out, const void* data, size_t size) {
    const size_t start = out.size();
    // Grows the string first so that EncodeBase64 can write straight into its buffer.
    out.resize(start + Base64EncodedSize(size));
    EncodeBase64(data, size, out.data() + start);
}

}  // namespace camhost::partfile
