// A statement run from the engine double to the page, without a window: the real reader, command
// and outbox, and a page that can stall, go away or be closed. A page that falls behind holds the
// reading back; a page that is gone holds nothing; the reply comes after the last channel message.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "async/runtime.hpp"
#include "engine_double.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/query_event_lane.hpp"
#include "query/statement_runner.hpp"
#include "run_on.hpp"
#include "shell/app_context.hpp"
#include "shell/page_bridge.hpp"
#include "shell/page_outbox.hpp"

namespace vorlane::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::uint64_t kRows = 1'000'000;  // far more text than every bound together
constexpr std::size_t kRoom = 256 * 1024;
constexpr std::uint32_t kChannel = 7;
const char* const kScenario =
    R"({"statements": [{"sql": "SELECT many", "steps": [{"columns": ["a", "b"]}, {"rows": 1000000}]}]})";

// The engine handle's run, abandon and one-off query, on a statement runner of the test's own.
class RunnerAccess final : public ipc::EngineAccess {
  public:
    explicit RunnerAccess(std::uint16_t port)
        : runner_([port] {
              return std::optional<engine::RunningEngine>({port, nullptr});
          }) {}
    engine::EngineStatus status() override { return {}; }
    ipc::Task<engine::EngineStatus> restart() override { co_return engine::EngineStatus{}; }
    ipc::Task<Result<ipc::RunSummary, ipc::IpcError>> run(
        std::string run_id, std::string sql, std::function<void(ipc::QueryEvent&&)> sink,
        ipc::ReadPace pace) override {
        co_return co_await runner_.run(std::move(run_id), std::move(sql), std::move(sink),
                                       std::move(pace));
    }
    bool abandon(const std::string& run_id) override { return runner_.abandon(run_id); }
    ipc::Task<Result<ipc::QueryResult, ipc::IpcError>> query_once(std::string sql) override {
        co_return co_await runner_.query_once(std::move(sql));
    }

  private:
    query::StatementRunner runner_;
};

class History final : public ipc::HistoryAccess {
  public:
    void append(const core::HistoryEntry& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
        changed_.notify_all();
    }
    // The first entry with `outcome`, once there is one; nothing after the hang limit.
    std::optional<core::HistoryEntry> wait_for(const std::string& outcome) {
        std::unique_lock lock(mutex_);
        std::optional<core::HistoryEntry> found;
        changed_.wait_for(lock, testing::hang_limit, [&] {
            for (const auto& record : records_)
                if (record.outcome == outcome)
                    found = record;
            return found.has_value();
        });
        return found;
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return records_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<core::HistoryEntry> records_;
};

// The window's main loop and page without a window: posted work runs on a thread of its own; the
// page takes each batch at once while it keeps up, and holds its confirmation while stalled.
class FakePage {
  public:
    FakePage() : thread_([this] { loop(); }) {
        outbox =
            PageOutbox::create([this](std::function<void()> work) { post(std::move(work)); },
                               [this](std::vector<std::string> batch, std::function<void()> done) {
                                   take(std::move(batch), std::move(done));
                               },
                               kRoom);
    }
    ~FakePage() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
        }
        changed_.notify_all();
    }
    void stall() {
        post([this] { stalled_ = true; });
    }
    void keep_up() {
        post([this] {
            stalled_ = false;
            for (auto& done : std::exchange(held_, {}))
                done();
        });
    }
    // Everything the page has been handed so far, parsed.
    std::vector<json> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Waits until `ready` holds for what the page received; false after the hang limit.
    bool wait_until(const std::function<bool(const std::vector<json>&)>& ready) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, testing::hang_limit, [&] { return ready(received_); });
    }

    std::shared_ptr<PageOutbox> outbox;

  private:
    void loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !work_.empty(); });
                if (stopping_)
                    return;
                work = std::move(work_.front());
                work_.pop_front();
            }
            work();
        }
    }
    void take(std::vector<std::string> batch, std::function<void()> done) {
        {
            std::lock_guard lock(mutex_);
            for (const auto& text : batch)
                received_.push_back(json::parse(text));
        }
        changed_.notify_all();
        if (stalled_)
            held_.push_back(std::move(done));
        else
            done();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> work_;
    std::vector<json> received_;
    bool stopping_ = false;
    // Touched only on the loop's thread.
    bool stalled_ = false;
    std::vector<std::function<void()>> held_;
    std::thread thread_;
};

bool is_reply(const json& message, std::int64_t id) {
    return message["kind"] == "reply" && message["id"] == id;
}

class RunBackPressure : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine_.ready());
        state_->engine = std::make_shared<RunnerAccess>(engine_.port());
        state_->history = history_;
        ipc::CommandHost host;
        host.spawn = [this](ipc::Task<void> task) {
            async::spawn_detached(runtime_.executor(), std::move(task));
        };
        host.blocking = runtime_.blocking_executor();
        host.state = [this] { return state_; };
        dispatcher_ = std::make_unique<ipc::Dispatcher>(std::move(host));
        bridge_ = std::make_unique<PageBridge>(*dispatcher_, page_.outbox, context_, [] {});
    }
    void TearDown() override { runtime_.shutdown(); }

    // Posts a call of `command` as the page shown now would, as call `id`.
    void call(std::int64_t id, const std::string& command, json args) {
        bridge_->receive(
            json{{"kind", "invoke"}, {"id", id}, {"command", command}, {"args", std::move(args)}}
                .dump());
    }
    void run_many(const std::string& run_id) {
        call(1, "query_run",
             {{"runId", run_id}, {"sql", "SELECT many"}, {"onEvent", {{"__channel", kChannel}}}});
    }

    // Waits until the stalled page has no room; true when it came to that.
    bool wait_for_full_page() {
        const auto give_up = std::chrono::steady_clock::now() + testing::hang_limit;
        while (page_.outbox->has_room()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // While the stalled page takes nothing for a while: the most text ever queued for it. The run
    // must neither end meanwhile nor queue the result for the page.
    std::size_t most_queued_while_stalled() {
        std::size_t most = 0;
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < until) {
            most = std::max(most, page_.outbox->queued_bytes());
            std::this_thread::sleep_for(5ms);
        }
        return most;
    }

    // The page stalls, then goes (`gone` on the main loop): the run goes on to its end with nobody
    // taking its messages, which are dropped.
    void expect_gone_page_holds_no_run(const std::function<void(PageOutbox&)>& gone) {
        page_.stall();
        run_many("gone");
        ASSERT_TRUE(wait_for_full_page());
        // Counted on the main loop as the page goes: a drain posted before may still hand over
        // a batch until then, as a few may be with the page at once.
        std::promise<std::size_t> handed;
        page_.post([this, outbox = page_.outbox, gone, &handed] {
            handed.set_value(page_.received().size());
            gone(*outbox);
        });
        const std::size_t handed_when_gone = handed.get_future().get();
        const auto ok = history_->wait_for("ok");
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->rows, kRows);
        EXPECT_EQ(page_.received().size(), handed_when_gone);
        EXPECT_TRUE(page_.outbox->has_room());
    }

    testing::DoubleServer engine_{std::string(kScenario), {}, {}, false};
    async::Runtime runtime_{testing::worker_threads, 4};
    std::shared_ptr<History> history_ = std::make_shared<History>();
    std::shared_ptr<ipc::AppServices> state_ = std::make_shared<ipc::AppServices>();
    std::unique_ptr<ipc::Dispatcher> dispatcher_;
    FakePage page_;
    AppContext context_ = generate_context().value();
    std::unique_ptr<PageBridge> bridge_;
};

// The bound on what a stalled page can have queued: its room, what waits in the lane (as channel
// text) and one read of the engine's answer.
constexpr std::size_t kStalledBound = kRoom + 3 * ipc::QueryEventLane::kWaitingBytes;

TEST_F(RunBackPressure, ASlowPageHoldsTheReadingBackThenGetsEveryRowInOrderAndTheReplyLast) {
    page_.stall();
    run_many("slow");
    ASSERT_TRUE(wait_for_full_page());
    EXPECT_LE(most_queued_while_stalled(), kStalledBound);
    EXPECT_EQ(history_->size(), 0u) << "the statement ended while the page took nothing";

    page_.keep_up();
    ASSERT_TRUE(page_.wait_until(
        [](const std::vector<json>& got) { return !got.empty() && is_reply(got.back(), 1); }));
    const auto got = page_.received();
    const json& reply = got.back();
    ASSERT_TRUE(reply["ok"]) << reply.dump();
    EXPECT_EQ(reply["value"]["completed"], 1);
    std::vector<std::string> events;
    std::uint64_t rows = 0;
    bool in_order = true;
    for (const auto& message : got) {
        if (message["kind"] != "channel")
            continue;
        EXPECT_EQ(message["channel"], kChannel);
        const json& event = message["message"];
        if (events.empty() || events.back() != event["event"])
            events.push_back(event["event"]);
        if (event["event"] != "rows")
            continue;
        for (const auto& row : event["data"]["rows"]) {
            ++rows;
            in_order = in_order && row[0] == "r" + std::to_string(rows) + "c1";
        }
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(events, (std::vector<std::string>{"statementStarted", "columns", "rows",
                                                "statementFinished"}));
    EXPECT_TRUE(page_.outbox->has_room());
}

TEST_F(RunBackPressure, APageReplacedWhileTheRunWaitsHoldsItNoLonger) {
    expect_gone_page_holds_no_run([](PageOutbox& outbox) { outbox.page_replaced(); });
}

TEST_F(RunBackPressure, AClosedWindowHoldsNoRun) {
    expect_gone_page_holds_no_run([](PageOutbox& outbox) { outbox.close(); });
}

TEST_F(RunBackPressure, AbandoningARunThatWaitsForThePageEndsItBeforeThePageCatchesUp) {
    page_.stall();
    run_many("waiting");
    ASSERT_TRUE(wait_for_full_page());
    call(2, "query_abandon", {{"runId", "waiting"}});
    // The run ends while the page still takes nothing.
    ASSERT_TRUE(history_->wait_for("abandoned"));

    page_.keep_up();
    ASSERT_TRUE(page_.wait_until([](const std::vector<json>& got) {
        bool run = false, abandon = false;
        for (const auto& message : got) {
            run = run || is_reply(message, 1);
            abandon = abandon || is_reply(message, 2);
        }
        return run && abandon;
    }));
    const auto got = page_.received();
    std::size_t last_channel = 0, run_reply = 0;
    for (std::size_t at = 0; at < got.size(); ++at) {
        if (got[at]["kind"] == "channel")
            last_channel = at;
        if (is_reply(got[at], 1))
            run_reply = at;
        if (is_reply(got[at], 2)) {
            EXPECT_EQ(got[at]["value"], true);
        }
    }
    EXPECT_GT(run_reply, last_channel);
    EXPECT_EQ(got[run_reply]["value"]["abandoned"], true);
    EXPECT_EQ(got[run_reply]["value"]["completed"], 0);
}

}  // namespace
}  // namespace vorlane::shell
