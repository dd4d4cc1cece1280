/*
 * Checks UTF-8 in a single forward pass: the lead byte fixes how many bytes follow and how far the
 * second one may range.
 */
#include "downloads/utf8.hpp"

#include <cstdint>

namespace vorlane::downloads {

bool is_valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t extra = 0;
        // The allowed range of the second byte narrows for the leads that could encode an
        // overlong form, a surrogate or a value above U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only begin overlong forms, so they fall through to the rejection below,
        // as do stray continuation bytes 80-BF and leads F5-FF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // For E2 82 at the end of the text, two bytes remain and extra is 2, so the cut sequence
        // is refused before p[2] is read.
        if (static_cast<std::size_t>(end - p) <= extra)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (std::size_t i = 2; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
    }
    return true;
}

}  // namespace vorlane::downloads
