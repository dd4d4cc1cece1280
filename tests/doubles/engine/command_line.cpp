/*
 * Turns the argument list into one command or an error text. The first argument picks the mode.
 * Server mode gathers its options into a map, checks that the required ones are present and
 * converts the port last, whereas mcp mode copies its arguments unread. Errors travel back as
 * values in the variant, and the first one found ends the parsing.
 */
#include "command_line.hpp"

#include <charconv>
#include <map>

namespace vorlane::double_engine {

namespace {

struct OptionSpec {
    bool takes_value;
};

// Option name (without "--") to value, for the options of one mode.
using OptionValues = std::map<std::string, std::string>;

std::variant<OptionValues, CommandLineError> collect_options(
    const std::vector<std::string>& arguments, const std::map<std::string, OptionSpec>& specs) {
    OptionValues values;
    // Starts at 1 because arguments[0] is the word that chose the mode.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (argument.rfind("--", 0) != 0) {
            return CommandLineError{"unexpected argument '" + argument + "'"};
        }
        std::string name = argument.substr(2);
        std::optional<std::string> inline_value;
        // Splits at the first equals sign, so --env.file=a=b gives the name env.file and the value
        // a=b.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            inline_value = name.substr(equals + 1);
            name.resize(equals);
        }
        const auto spec = specs.find(name);
        if (spec == specs.end()) {
            return CommandLineError{"unknown option '--" + name + "'"};
        }
        if (!spec->second.takes_value) {
            if (inline_value) {
                return CommandLineError{"option '--" + name + "' takes no value"};
            }
            // The empty text only records presence; parse_server tests a switch with contains().
            values[name] = "";
            continue;
        }
        // An inline value wins even when empty: --approot= stores "" and leaves the next argument
        // alone. A repeated option overwrites its earlier value.
        if (inline_value) {
            values[name] = *inline_value;
        } else if (i + 1 < arguments.size()) {
            values[name] = arguments[++i];
        } else {
            return CommandLineError{"option '--" + name + "' needs a value"};
        }
    }
    return values;
}

std::variant<Command, CommandLineError> parse_server(const std::vector<std::string>& arguments) {
    static const std::map<std::string, OptionSpec> specs = {
        {"pgsrv.address", {true}}, {"pgsrv.port", {true}},          {"approot", {true}},
        {"env.file", {true}},      {"pgsrv.debug.enable", {false}},
    };
    auto collected = collect_options(arguments, specs);
    if (auto* error = std::get_if<CommandLineError>(&collected)) {
        return *error;
    }
    auto& values = std::get<OptionValues>(collected);
    for (const char* required : {"pgsrv.address", "pgsrv.port", "approot"}) {
        if (!values.contains(required)) {
            return CommandLineError{std::string("missing option '--") + required + "'"};
        }
    }
    ServerOptions options;
    options.address = values["pgsrv.address"];
    options.approot = values["approot"];
    options.debug = values.contains("pgsrv.debug.enable");
    if (values.contains("env.file")) {
        options.env_file = values["env.file"];
    }
    const std::string& port_text = values["pgsrv.port"];
    unsigned port = 0;
    const auto [end, error] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // from_chars stops at the first character that is not a digit, so the end pointer has to be
    // compared as well: 80x yields 80 but stops at x and is refused. The range test refuses 0 and
    // 65536, which keeps the cast to 16 bits below from losing anything.
    if (error != std::errc{} || end != port_text.data() + port_text.size() || port == 0 ||
        port > 65535) {
        return CommandLineError{"invalid port '" + port_text + "'"};
    }
    options.port = static_cast<std::uint16_t>(port);
    return options;
}

}  // namespace

std::variant<Command, CommandLineError> parse_command_line(
    const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return CommandLineError{"no command given"};
    }
    const std::string& mode = arguments.front();
    if (mode == "--version") {
        if (arguments.size() != 1) {
            return CommandLineError{"--version takes no further arguments"};
        }
        return VersionRequest{};
    }
    if (mode == "srv") {
        return parse_server(arguments);
    }
    if (mode == "mcp") {
        // begin() + 1 is valid because an empty list was refused above.
        return McpOptions{std::vector<std::string>(arguments.begin() + 1, arguments.end())};
    }
    return CommandLineError{"unknown command '" + mode + "'"};
}

std::string usage_text() {
    return "usage: vorlane-engine-double --version\n"
           "       vorlane-engine-double srv --pgsrv.address A --pgsrv.port P --approot D "
           "[--pgsrv.debug.enable] [--env.file F]\n"
           "       vorlane-engine-double mcp --mcp.server.type=stdio --approot D [--env.file F] "
           "--mcp.config JSON\n";
}

}  // namespace vorlane::double_engine
