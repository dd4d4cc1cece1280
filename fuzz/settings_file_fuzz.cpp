// settings.json with any contents, read as start-up reads it.
//
// Invariants: either the settings read, or the defaults come with a warning and a place to keep
// the file; the texts of settings that read are cleaned (absent, or not blank and trimmed; a text
// cleaned once may still change when cleaned again: `" "x` becomes `"x`, then `x`), and they read
// back the same from the file a save writes.

#include <chrono>
#include <string>

#include "core/settings_store.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"
#include "support/fuzz_support.hpp"
#include "support/scratch_folder.hpp"

using namespace vorlane::core;
using vorlane::fuzz::require;

namespace {

bool is_clean(const std::optional<std::string>& text) {
    return !text || (!text->empty() && trim_white_space(*text) == *text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vorlane::fuzz::ScratchFolder folder;
    const auto path = folder.write("settings.json", vorlane::fuzz::as_text(data, size));
    const auto loaded = load_settings(path, std::chrono::system_clock::time_point());
    if (loaded.warning) {
        require(loaded.keep_aside_as.has_value(), "a file that is not read is kept aside");
        require(is_valid_utf8(*loaded.warning), "a warning is valid UTF-8");
        require(loaded.settings == Settings{}, "a file that is not read gives the defaults");
        return 0;
    }
    require(!loaded.keep_aside_as, "a file that reads is not kept aside");
    const auto& read = loaded.settings;
    for (const auto* text : {&read.engine_path, &read.env_file, &read.approot})
        require(is_clean(*text), "a cleaned text is absent, or not blank and trimmed");
    if (read.inference) {
        require(is_clean(read.inference->base_url) && is_clean(read.inference->program),
                "a cleaned text is absent, or not blank and trimmed");
        require(trim_white_space(read.inference->model) == read.inference->model,
                "a model is trimmed");
    }
    auto again = read_settings_text(settings_file_text(loaded.settings));
    require(again.has_value() && *again == loaded.settings,
            "settings read back the same from the file a save writes");
    return 0;
}
