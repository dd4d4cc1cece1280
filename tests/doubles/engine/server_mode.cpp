/*
 * Runs the server from its scripted start to its exit code. run_server plays the scripted start-up
 * output and failures, opens the data under the application root, then builds one ServerContext
 * that the connections share by reference. A single io_context, run on the calling thread, drives
 * the signal wait, the listener and the sessions, so the shared state needs no locks. A signal or
 * a failed listener set-up stops that loop, and run_server returns the exit code.
 */
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine_data.hpp"
#include "log.hpp"
#include "modes.hpp"
#include "session.hpp"
#include "start_counter.hpp"

namespace vorlane::double_engine {

namespace asio = boost::asio;
using asio::awaitable;

namespace {

// Completions hand back their error as the first tuple element instead of throwing, so a failed
// accept can be examined in the loop.
constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);

// Sets up the listener and accepts connections until the server stops. A listener that cannot
// be set up stops the server with exit code 1.
awaitable<void> listen_and_accept(asio::io_context& io, const ServerOptions& options,
                                  ServerContext& context, int& exit_code) {
    auto executor = co_await asio::this_coro::executor;
    const ServerScript& script = context.scenario.srv;
    if (script.listen_delay_ms > 0) {
        asio::steady_timer delay(executor, std::chrono::milliseconds(script.listen_delay_ms));
        co_await delay.async_wait(kAsTuple);
    }
    // One error code runs through the set-up: once a step has failed, the later guarded steps are
    // skipped and its message survives for the log.
    boost::system::error_code error;
    const auto address = asio::ip::make_address(options.address, error);
    asio::ip::tcp::acceptor acceptor(executor);
    const asio::ip::tcp::endpoint endpoint(address, options.port);
    if (!error) {
        acceptor.open(endpoint.protocol(), error);
    }
    if (!error) {
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    const std::string where = options.address + ":" + std::to_string(options.port);
    if (error) {
        log_line("cannot listen on " + where + ": " + error.message());
        exit_code = 1;
        // The pending signal wait would otherwise keep io.run() going with no listener.
        io.stop();
        co_return;
    }
    log_line("listening on " + where);
    // The countdown starts only once the port is listening, so listen_delay_ms comes on top of it.
    if (script.crash_after_ms > 0) {
        asio::co_spawn(
            executor,
            [&script]() -> awaitable<void> {
                asio::steady_timer timer(co_await asio::this_coro::executor,
                                         std::chrono::milliseconds(script.crash_after_ms));
                co_await timer.async_wait(kAsTuple);
                log_line("crashing as scripted");
                // Ends the process at once, without destructors or exit handlers, as a crash
                // would.
                std::_Exit(script.crash_exit_code);
            },
            asio::detached);
    }
    // Numbering starts at 1 because 0 in transaction_owner means no connection.
    for (int next_id = 1;; ++next_id) {
        auto [accept_error, socket] = co_await acceptor.async_accept(kAsTuple);
        if (accept_error == asio::error::operation_aborted) {
            co_return;
        }
        if (accept_error) {
            log_line("accept failed: " + accept_error.message());
            continue;
        }
        asio::co_spawn(executor, serve_connection(std::move(socket), context, next_id),
                       asio::detached);
    }
}

// Creates the data folder (owner only) when it is missing; returns false when it cannot.
bool prepare_data_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that already exists keeps its permissions; only a new one is narrowed to its owner.
    if (std::filesystem::is_directory(folder, error)) {
        return true;
    }
    std::filesystem::create_directories(folder, error);
    if (!error) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    if (error) {
        log_line("cannot create the data folder " + folder.string() + ": " + error.message());
        return false;
    }
    return true;
}

}  // namespace

int run_server(const ServerOptions& options, const Scenario& scenario) {
    // Writing to a connection the client has closed then gives an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    const ServerScript& script = scenario.srv;
    for (const std::string& line : script.startup_stderr) {
        raw_stderr_line(line);
    }
    // With fail_first_starts at 2, starts 1 and 2 return fail_exit_code and start 3 goes on. This
    // comes before the data folder is touched, so a scripted failure leaves no data behind.
    if (script.fail_first_starts > 0 && !scenario.start_counter_path.empty()) {
        const std::int64_t start = increment_start_counter(scenario.start_counter_path);
        if (start <= script.fail_first_starts) {
            log_line("failing start " + std::to_string(start) + " of " +
                     std::to_string(script.fail_first_starts));
            return script.fail_exit_code;
        }
    }
    if (options.env_file) {
        log_line("env file: " + *options.env_file);
    }
    const std::filesystem::path approot(options.approot);
    if (!prepare_data_folder(approot)) {
        return 1;
    }
    auto data = open_engine_data(approot);
    if (!data) {
        return 1;
    }
    // The values follow the member order of ServerContext; transaction_owner is left out and keeps
    // its default 0.
    ServerContext context{scenario,        data->registry,
                          *data->database, reported_version(scenario.version),
                          options.debug,   {}};

    // Declared after data and context so that it is destroyed first: coroutines still suspended go
    // with it while what they refer to exists.
    asio::io_context io;
    int exit_code = 0;
    asio::signal_set signals(io, SIGTERM, SIGINT);
    signals.async_wait([&io](const boost::system::error_code& error, int) {
        if (!error) {
            log_line("shutting down");
            io.stop();
        }
    });
    // Without a listener, the signal wait alone keeps io.run() from returning.
    if (script.never_listen) {
        log_line("not listening, as scripted");
    } else {
        asio::co_spawn(io, listen_and_accept(io, options, context, exit_code), asio::detached);
    }
    io.run();
    return exit_code;
}

}  // namespace vorlane::double_engine
