/*
 * Finds an embedded file by exact path with a linear scan, and unpacks its Brotli bytes by
 * streaming them through a fixed stack buffer into a growing string.
 */
#include "assets/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace vorlane::assets {

const EmbeddedAsset* find_asset(std::string_view path) {
    auto all = embedded_assets();
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const EmbeddedAsset& a) { return a.path == path; });
    return it == all.end() ? nullptr : &*it;
}

std::optional<std::string> decompress(std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state)
        return std::nullopt;

    std::string out;
    const std::uint8_t* next_in = compressed.data();
    size_t available_in = compressed.size();
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        std::uint8_t* next_out = buffer;
        size_t available_out = sizeof buffer;
        auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                    &available_out, &next_out, nullptr);
        // Appended before the result is looked at, since the final round carries output too: 150
        // KiB arrives as 64, 64 and 22.
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
        // Bytes left over after the stream's end make the whole call fail; empty input ends up
        // below, as the decoder asks for more.
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return available_in == 0 ? std::optional(out) : std::nullopt;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            continue;
        return std::nullopt;  // error, or the input ended early
    }
}

}  // namespace vorlane::assets
