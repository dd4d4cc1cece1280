#include "log.hpp"
#include "modes.hpp"

namespace vorlane::double_engine {

int run_mcp(const McpOptions&, const Scenario&) {
    log_line("mcp mode is not available yet");
    return 2;
}

}  // namespace vorlane::double_engine
