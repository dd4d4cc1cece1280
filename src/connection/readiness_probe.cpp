#include "connection/readiness_probe.hpp"

#include "async/race.hpp"
#include "connection/connection_texts.hpp"
#include "query/query_session.hpp"
#include "query/statement_execution.hpp"

#include <algorithm>

namespace vorlane::connection {

namespace asio = boost::asio;

namespace {

// The version cell of a one-row answer: the first column named exactly "version"; empty when
// there is none or the cell is null.
std::string version_cell(const query::QueryResult& result) {
    const auto& columns = result.columns;
    const auto at = std::find(columns.begin(), columns.end(), "version");
    if (at == columns.end())
        return {};
    const auto index = static_cast<std::size_t>(at - columns.begin());
    const auto& row = result.rows.front();
    return index < row.size() && row[index] ? *row[index] : std::string();
}

asio::awaitable<Result<std::string, engine::ProbeFailure>> probe_once(
    std::uint16_t port, std::chrono::milliseconds connect_limit,
    engine::Clock::time_point deadline) {
    auto session = co_await query::connect_engine(port, connect_limit);
    if (!session)
        co_return fail(engine::ProbeFailure{session.error().message});
    // A statement that never answers must not hold the start past its deadline; a probe begun just
    // before it still gets as long as a connect may take.
    const engine::Clock::duration left =
        std::max<engine::Clock::duration>(deadline - engine::Clock::now(), connect_limit);
    auto answer =
        co_await async::with_timeout(query::collect_query(*session, "SHOW VERSION"), left);
    if (!answer)
        co_return fail(engine::ProbeFailure{texts::kShowVersionTimedOut});
    auto& result = answer.value();
    if (!result)
        co_return fail(engine::ProbeFailure{result.error().message});
    if (result->rows.size() != 1)
        co_return fail(engine::ProbeFailure{texts::kUnexpectedShowVersion});
    co_return version_cell(*result);
}

}  // namespace

engine::ReadinessProbe wire_readiness_probe() {
    return &probe_once;
}

}  // namespace vorlane::connection
