/*
 * Decodes reply bytes to UTF-8. The charset is taken from the Content-Type parameter, then
 * overridden by a byte-order mark if the body starts with one. UTF-8 and names that cannot be used
 * go through the plain UTF-8 repair, while other charsets run through an iconv handle that lives
 * for one call. Bad input never fails the decoding; it only leaves replacement characters.
 */
#include "agent/backends/body_text.hpp"

#include "core/text.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

namespace vorlane::agent::backends {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool is_utf8_name(std::string_view name) {
    return name.empty() || core::equals_ignoring_ascii_case(name, "utf-8") ||
           core::equals_ignoring_ascii_case(name, "utf8");
}

// A charset name safe to hand to iconv: letters, digits and the punctuation of registered names.
bool plausible_charset_name(std::string_view name) {
    // Leaving out "/" matters: some iconv versions read suffixes such as "//IGNORE" as options,
    // and a header must not be able to switch them on.
    return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
               c == ':' || c == '+';
    });
}

// Owns one iconv handle. Copying is disabled because two owners would close the same handle twice.
class Converter {
  public:
    explicit Converter(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (valid())
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1 cast to the handle type, not as null. Callers must check
    // this before convert.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `input`; a sequence the charset does not allow (or one cut off at the end)
    // becomes U+FFFD and conversion resumes one byte further on.
    std::string convert(std::string_view input) {
        std::string out;
        out.reserve(input.size());
        std::array<char, 4096> chunk{};
        // iconv's signature wants a non-const pointer, though it only reads the input and moves
        // the pointer.
        char* in = const_cast<char*>(input.data());
        std::size_t in_left = input.size();
        while (in_left > 0) {
            char* put = chunk.data();
            std::size_t put_left = chunk.size();
            const std::size_t result = iconv(handle_, &in, &in_left, &put, &put_left);
            // Output is taken before the result is looked at, because iconv may have converted
            // part of the input before it stopped.
            out.append(chunk.data(), put);
            if (result != static_cast<std::size_t>(-1))
                continue;
            // The chunk is full but the input is fine: the next round goes on from the moved input
            // pointer with an empty chunk.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: one bad byte.
            out += kReplacement;
            // Skipping a byte guarantees progress. Five bytes of UTF-16LE give two characters,
            // then the lone fifth byte becomes U+FFFD and the loop ends.
            ++in;
            --in_left;
            // Null arguments put the handle back into its initial shift state, so a bad sequence
            // does not affect how later bytes are read.
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t handle_;
};

}  // namespace

std::string_view content_type_charset(std::string_view content_type) {
    // Starting at the first ";" skips the media type. The first charset parameter wins, and the
    // result is a view into content_type, so it must not outlive that text.
    std::size_t start = content_type.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = content_type.find(';', start + 1);
        auto parameter = trim_spaces(content_type.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            core::equals_ignoring_ascii_case(trim_spaces(parameter.substr(0, equals)), "charset")) {
            auto value = trim_spaces(parameter.substr(equals + 1));
            // The length check keeps a single quote mark from being taken as both the opening and
            // the closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        start = end;
    }
    return {};
}

std::string decode_body_text(std::string_view body, std::string_view content_type) {
    std::string charset(content_type_charset(content_type));
    // The mark is removed by hand because the charset names set here fix the byte order, and iconv
    // would then keep the mark as a character.
    if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
        charset = "UTF-8";
    } else if (body.starts_with("\xFF\xFE")) {
        body.remove_prefix(2);
        charset = "UTF-16LE";
    } else if (body.starts_with("\xFE\xFF")) {
        body.remove_prefix(2);
        charset = "UTF-16BE";
    }
    if (is_utf8_name(charset) || !plausible_charset_name(charset))
        return core::to_valid_utf8(body);
    Converter converter(charset);
    if (!converter.valid())
        return core::to_valid_utf8(body);
    return converter.convert(body);
}

}  // namespace vorlane::agent::backends
