/*
 * Lets a test call a command as the page would and see all that comes back. FakeShell::call wraps
 * the name and payload in an invocation whose reply and channels write to one PageLog, passes it
 * to a real Dispatcher, and blocks until the log holds a reply. The fakes are steered by public
 * fields set before a call, and they record what they were asked in other fields, to be read after
 * the reply. Most of those fields have no lock, so they should not be touched while a command is
 * running.
 */
#pragma once

// Fakes of the shell and the backend services for command tests. Tasks run on a runtime of their
// own, so inline commands can be told apart from tasks.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "async/runtime.hpp"
#include "ipc/dispatcher.hpp"

namespace vorlane::ipc::testing {

// Everything the page receives, in arrival order: channel messages and the one reply.
struct PageLog {
    // Guards the messages: tasks add to them from runtime threads while the test's thread waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> messages;  // "channel N <json>" or "resolve <json>" / "reject <json>"

    void add(std::string message) {
        std::lock_guard lock(mutex);
        messages.push_back(std::move(message));
        changed.notify_all();
    }
    // Waits until a reply has arrived and returns every message. A reply that never comes ends
    // the wait after `limit` with a last message saying so, so the test fails instead of hanging.
    std::vector<std::string> wait_for_reply(std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex);
        // The condition is tested before the first wait, so a reply that came early is noticed,
        // and a channel message alone does not end the wait. Any reply in the log counts: a log
        // reused for a second call would end that wait at once with the first call's reply.
        const bool replied = changed.wait_for(lock, limit, [&] {
            for (const auto& m : messages)
                if (m.starts_with("resolve ") || m.starts_with("reject "))
                    return true;
            return false;
        });
        // Copied under the lock, so later messages do not change what the test sees, and the "no
        // reply" text stays out of the log itself.
        auto seen = messages;
        if (!replied)
            seen.push_back("no reply");
        return seen;
    }
};

// The words "resolve " and "reject " with their blank are what wait_for_reply looks for, so both
// places must change together. The log is shared, so a reply that comes after the test stopped
// waiting still has somewhere to go.
class RecordingReply final : public Reply {
  public:
    explicit RecordingReply(std::shared_ptr<PageLog> log) : log_(std::move(log)) {}
    void resolve(std::string json_text) override { log_->add("resolve " + json_text); }
    void reject(std::string json_text) override { log_->add("reject " + json_text); }

  private:
    std::shared_ptr<PageLog> log_;
};

class RecordingChannels final : public ChannelSender {
  public:
    explicit RecordingChannels(std::shared_ptr<PageLog> log) : log_(std::move(log)) {}
    void send(std::uint32_t id, std::string_view json_text) override {
        // The prefix keeps channel messages from being taken for replies, whatever their JSON
        // holds.
        log_->add("channel " + std::to_string(id) + " " + std::string(json_text));
    }

  private:
    std::shared_ptr<PageLog> log_;
};

class FakeEngine final : public EngineAccess {
  public:
    engine::EngineStatus current = running("1.0");
    // Differs from the current status so that a test can tell which of the two a reply was made
    // from.
    engine::EngineStatus restarted = running("2.0");
    int restarts = 0;
    // Events the next run sends, then its outcome.
    std::vector<QueryEvent> events;
    // Set to an error, it makes a run fail before it sends any event or registers its id.
    Result<RunSummary, IpcError> outcome = RunSummary{};
    std::vector<std::string> runs;  // sql of each run
    std::vector<std::string> registered_runs;
    // Given for every statement until the test sets another; it may also be an error.
    Result<QueryResult, IpcError> once_result = QueryResult{};
    std::vector<std::string> once_statements;

    static engine::EngineStatus running(std::string version) {
        engine::EngineStatus status;
        status.state = engine::EngineState::Running;
        status.version = std::move(version);
        return status;
    }
    engine::EngineStatus status() override { return current; }
    Task<engine::EngineStatus> restart() override {
        ++restarts;
        co_return restarted;
    }
    Task<Result<RunSummary, IpcError>> run(std::string run_id, std::string sql,
                                           std::function<void(QueryEvent&&)> sink,
                                           ReadPace) override {
        // Recorded even when the run is about to fail, so runs counts attempts and registered_runs
        // only those that started.
        runs.push_back(sql);
        // Registered before the events go out, so an abandon made while they are being sent finds
        // the run.
        if (outcome)
            registered_runs.push_back(run_id);
        // The sink takes each event as an rvalue, so it gets a copy and the preset list stays
        // whole for a further run.
        if (outcome)
            for (const auto& event : events)
                sink(QueryEvent(event));
        co_return outcome;
    }
    bool abandon(const std::string& run_id) override {
        // Ids are not removed when a run ends or is abandoned, so asking twice for the same id
        // gives true both times.
        for (const auto& id : registered_runs)
            if (id == run_id)
                return true;
        return false;
    }
    Task<Result<QueryResult, IpcError>> query_once(std::string sql) override {
        once_statements.push_back(sql);
        co_return once_result;
    }
};

class FakeSettings final : public SettingsAccess {
  public:
    EnginePaths stored;
    std::optional<std::string> load_warning;
    std::optional<IpcError> save_failure;
    // Counts attempts, failed ones included. Zero therefore proves that a command stopped before
    // saving.
    int saves = 0;

    static core::Settings settings_of(const EnginePaths& p) {
        core::Settings settings;
        // Settings derives from EnginePaths. Assigning through the base replaces the paths alone
        // and leaves the other settings at their defaults.
        static_cast<EnginePaths&>(settings) = p;
        return settings;
    }
    // Strips blanks and double quotes from both ends in any mixture, so a padded and quoted /e
    // becomes /e. A text made only of these becomes absent, like an empty one.
    static std::optional<std::string> clean(std::optional<std::string> text) {
        if (!text)
            return text;
        std::string t = *text;
        auto strip = [&] {
            while (!t.empty() && (t.front() == ' ' || t.front() == '"'))
                t.erase(0, 1);
            while (!t.empty() && (t.back() == ' ' || t.back() == '"'))
                t.pop_back();
        };
        strip();
        return t.empty() ? std::nullopt : std::optional(t);
    }

    core::Settings snapshot() override { return settings_of(stored); }
    std::optional<std::string> warning() override { return load_warning; }
    // A missing key and a null both leave the path absent, and unknown keys are ignored. Values
    // are returned as given; cleaning happens only on saving. The two messages are fixed texts, so
    // a boolean path is also reported as an integer.
    Result<EnginePaths, std::string> read_engine_paths(const nlohmann::json& value) override {
        if (!value.is_object())
            return fail(std::string("invalid type: sequence, expected struct Settings"));
        EnginePaths paths;
        for (auto [key, target] :
             {std::pair{"enginePath", &paths.engine_path}, std::pair{"envFile", &paths.env_file},
              std::pair{"approot", &paths.approot}}) {
            auto it = value.find(key);
            if (it == value.end() || it->is_null())
                continue;
            if (!it->is_string())
                return fail(std::string("invalid type: integer, expected a string"));
            *target = it->get<std::string>();
        }
        return paths;
    }
    Result<SavedSettings, IpcError> save_engine_paths(const EnginePaths& paths) override {
        ++saves;
        if (save_failure)
            return fail(*save_failure);
        // Taken before stored is overwritten, so that the command can compare old and new. A
        // failure returns earlier and leaves stored as it was.
        EnginePaths before = stored;
        stored = {clean(paths.engine_path), clean(paths.env_file), clean(paths.approot)};
        return SavedSettings{before, stored, settings_of(stored)};
    }
};

class FakeHistory final : public HistoryAccess {
  public:
    std::mutex mutex;
    std::vector<core::HistoryEntry> records;
    // When set, each entry is also noted there as "history <outcome>", among the page's messages.
    std::shared_ptr<PageLog> timeline;
    void append(const core::HistoryEntry& record) override {
        // Held while the timeline takes its own lock, so the order is history first, then page
        // log. Code that holds a log's lock must not append here.
        std::lock_guard lock(mutex);
        records.push_back(record);
        if (timeline)
            timeline->add("history " + record.outcome);
    }
};

class FakeSaveDialog final : public platform::SaveDialog {
  public:
    std::optional<platform::SaveAnswer> answer;  // nothing: the callback is dropped unanswered
    std::vector<platform::SaveDialogRequest> requests;
    void ask(platform::SaveDialogRequest request,
             std::function<void(platform::SaveAnswer)> callback) override {
        // Recorded before the callback, which runs inside this call; an answered request is thus
        // complete when ask returns.
        requests.push_back(request);
        if (answer)
            callback(*answer);
    }
};

class FakeOpener final : public platform::LinkOpener {
  public:
    std::vector<std::string> opened;
    std::vector<std::string> revealed;
    std::optional<std::string> failure;
    Result<void, std::string> open_address(const std::string& address) override {
        // Recorded before the failure is returned, so opened lists failed attempts too;
        // reveal_file does the same.
        opened.push_back(address);
        if (failure)
            return fail(*failure);
        return {};
    }
    Result<void, std::string> reveal_file(const std::string& path) override {
        revealed.push_back(path);
        if (failure)
            return fail(*failure);
        return {};
    }
};

class FakeClipboard final : public platform::Clipboard {
  public:
    std::vector<std::string> texts;
    std::optional<std::string> failure;
    Result<void, std::string> write_text(const std::string& text) override {
        // Unlike the opener, a failed write is not recorded: texts holds only what was written.
        if (failure)
            return fail(*failure);
        texts.push_back(text);
        return {};
    }
};

// One dispatcher over fakes, with helpers to call a command and collect what the page sees.
struct FakeShell {
    // As the first member it would be destroyed last, after the fakes its tasks use. That is why
    // the destructor shuts it down explicitly, before any member goes.
    async::Runtime runtime{2, 2};
    std::atomic<int> spawned{0};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
    std::shared_ptr<FakeSaveDialog> save_dialog = std::make_shared<FakeSaveDialog>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<AppServices> state = std::make_shared<AppServices>();
    bool state_managed = true;
    std::unique_ptr<Dispatcher> dispatcher;

    FakeShell() {
        // Tests may replace a service in state later, since the host gives out this same object.
        // The engine member then still points to the original fake.
        state->engine = engine;
        state->settings = settings;
        state->history = history;
        CommandHost host;
        // The callbacks keep a pointer to this shell. That holds because the atomic counter makes
        // the struct impossible to copy, so it stays where it was built.
        host.spawn = [this](Task<void> task) {
            ++spawned;
            async::spawn_detached(runtime.executor(), std::move(task));
        };
        host.blocking = runtime.blocking_executor();
        // Evaluated when the dispatcher asks, not here, so state_managed takes effect even if it
        // is cleared later.
        host.state = [this] { return state_managed ? state : nullptr; };
        host.save_dialog = save_dialog;
        host.opener = opener;
        host.clipboard = clipboard;
        // The keys are the link names that open_link accepts.
        host.help_links = {{"docs", "https://docs.example/"},
                           {"queryLibrary", "https://docs.example/library"},
                           {"issues", "https://issues.example/"}};
        dispatcher = std::make_unique<Dispatcher>(std::move(host));
    }
    // No task may outlive the fakes it uses.
    ~FakeShell() { runtime.shutdown(); }

    // Calls `command` with `payload` and returns every message the page got, the reply last.
    std::vector<std::string> call(const std::string& command, nlohmann::json payload,
                                  std::shared_ptr<PageLog> log = std::make_shared<PageLog>()) {
        // Both recorders share one log, which keeps channel messages and the reply in a single
        // order. A test can pass its own log, for instance one that is also the history's
        // timeline, to see entries placed among them.
        Invocation invocation{command, std::move(payload), std::make_shared<RecordingReply>(log),
                              std::make_shared<RecordingChannels>(log)};
        // An unknown name gets no reply, so waiting would only use up the sixty seconds.
        if (!dispatcher->invoke(std::move(invocation)))
            return {"not found"};
        return log->wait_for_reply();
    }
    // The reply alone.
    std::string reply(const std::string& command, nlohmann::json payload) {
        auto messages = call(command, std::move(payload));
        // The list has at least one text, be it a reply, "not found" or "no reply", so back() is
        // valid.
        return messages.back();
    }
};

}  // namespace vorlane::ipc::testing
