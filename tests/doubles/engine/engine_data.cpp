/*
 * Builds the registry fixture first and the demo database second, both from data in the program;
 * the first failure is logged and ends the work.
 */
#include "engine_data.hpp"

#include "log.hpp"

namespace vorlane::double_engine {

std::optional<EngineData> open_engine_data(const std::filesystem::path& approot) {
    auto fixture = parse_registry_fixture(builtin_registry_fixture_text());
    if (const auto* error = std::get_if<std::string>(&fixture)) {
        log_line("invalid registry fixture: " + *error);
        return std::nullopt;
    }
    auto database = DemoDatabase::open();
    if (const auto* error = std::get_if<std::string>(&database)) {
        log_line(*error);
        return std::nullopt;
    }
    // Both errors are ruled out by now, so each get finds its value.
    return EngineData{Registry(std::move(std::get<RegistryFixture>(fixture)),
                               approot / "double-registry" / "installed.json"),
                      std::move(std::get<0>(database))};
}

}  // namespace vorlane::double_engine
