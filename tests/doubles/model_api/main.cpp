// vorlane-model-api-double: the model API double as a program, for the real-window tests.
// See README.md for the command line and the scenario format.

#include "model_api_server.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Returns the exit status for a wrong command line or an unreadable scenario file: 2, as opposed
// to the 1 that main gives when the server or the scenario throws.
int usage(const std::string& problem) {
    std::cerr << "vorlane-model-api-double: " << problem << "\n"
              << "usage: vorlane-model-api-double [--scenario FILE] [--record FILE] "
                 "[--port N] [--tls CA_FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    vorlane::doubles::ModelApiOptions options;
    std::string scenario_path;
    // Only a default: the options are read afterwards, so `--scenario` replaces it.
    if (const char* from_environment = std::getenv("VORLANE_MODEL_API_SCENARIO"))
        scenario_path = from_environment;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // Every option takes a value, so this check can come before the flag is recognised. An
        // unknown flag in last place is therefore reported as needing a value.
        if (i + 1 >= argc)
            return usage(std::string(flag) + " needs a value");
        const std::string value = argv[++i];
        if (flag == "--scenario") {
            scenario_path = value;
        } else if (flag == "--record") {
            options.record_file = value;
        } else if (flag == "--port") {
            options.port = static_cast<std::uint16_t>(std::stoul(value));
        } else if (flag == "--tls") {
            options.tls = true;
            options.ca_file = value;
        } else {
            return usage("unknown option " + std::string(flag));
        }
    }

    // Blocked before the server's thread starts, so that only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        vorlane::doubles::ModelApiServer server(options);
        if (!scenario_path.empty()) {
            std::ifstream in(scenario_path);
            if (!in)
                return usage("cannot read the scenario " + scenario_path);
            std::stringstream text;
            text << in.rdbuf();
            server.script(nlohmann::json::parse(text.str()));
        }
        // Printed after the script is loaded, so a client started on seeing this line finds its
        // replies ready. The flush matters when the output is a pipe.
        std::cout << server.base_url() << std::endl;
        int received = 0;
        // Holds the program here while the server's thread does the work. Either signal ends the
        // wait, and leaving the block then stops and joins that thread.
        sigwait(&stop_signals, &received);
    } catch (const std::exception& error) {
        std::cerr << "vorlane-model-api-double: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
