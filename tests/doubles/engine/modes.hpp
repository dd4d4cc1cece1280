// The double's modes, one function per command line.
#pragma once

#include "command_line.hpp"
#include "scenario.hpp"

namespace vorlane::double_engine {

// Prints the scripted version output; returns the scripted exit code.
int run_version(const VersionScript& script);

// Serves the PostgreSQL wire protocol until SIGTERM or SIGINT; returns the exit code (0 after a
// signal, 1 when it cannot listen or set up its data, a scripted code for scripted failures).
int run_server(const ServerOptions& options, const Scenario& scenario);

// The MCP-server mode; returns the exit code.
int run_mcp(const McpOptions& options, const Scenario& scenario);

// Returns the version SHOW VERSION reports: the second word of the first non-blank line of the
// version output without leading 'v's, or "0.9.1" when there is none.
std::string reported_version(const VersionScript& script);

}  // namespace vorlane::double_engine
