// Hostile and malformed page messages through the real bridge and the real command dispatcher:
// every message whose id can be read gets its reply, the others are dropped, and the process goes
// on answering.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "async/runtime.hpp"
#include "ipc/dispatcher.hpp"
#include "shell/app_context.hpp"
#include "shell/page_bridge.hpp"

namespace vorlane::shell {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// What reaches the page, in order; the outbox runs its drains wherever they are posted from.
class Page {
  public:
    // Posted work runs at once on the posting thread, so batches can arrive from the runtime's
    // threads as well as from the test's. The callbacks keep a pointer to this page, which must
    // outlive their use.
    std::shared_ptr<PageOutbox> outbox() {
        return PageOutbox::create(
            [](std::function<void()> work) { work(); },
            [this](std::vector<std::string> batch, std::function<void()> done) {
                {
                    // The lock ends with this block, before done(): a confirmation can hand over
                    // the next batch from within the call, and that would lock the same mutex
                    // again.
                    std::lock_guard lock(mutex_);
                    // Parsing throws on text that is not valid JSON, so a badly encoded reply
                    // cannot pass unnoticed.
                    for (const auto& text : batch)
                        messages_.push_back(json::parse(text));
                }
                changed_.notify_all();
                done();
            });
    }

    // The reply to the message whose id is `id` (as JSON text), once it has come; nothing when it
    // does not come in time.
    std::optional<json> reply_to(const std::string& id, std::chrono::seconds limit = 60s) {
        // Searches everything received so far, so a reply that came before the call is found
        // without waiting, and ids must not repeat within a test.
        std::unique_lock lock(mutex_);
        std::optional<json> found;
        changed_.wait_for(lock, limit, [&] {
            for (const auto& message : messages_) {
                // Comparing JSON text keeps the number 1 apart from the string "1" and shows a
                // large number exactly. The kind is tested first, so the id is looked up only in
                // replies.
                if (message["kind"] == "reply" && message["id"].dump() == id) {
                    // A copy, because the list may grow and move its elements once the lock is
                    // released.
                    found = message;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return messages_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<json> messages_;
};

class RecordingClipboard final : public platform::Clipboard {
  public:
    Result<void, std::string> write_text(const std::string& text) override {
        // The call may come from another thread than the test's, so the test takes this mutex too
        // before it reads the texts.
        std::lock_guard lock(mutex);
        texts.push_back(text);
        return {};
    }
    std::mutex mutex;
    std::vector<std::string> texts;
};

class PageBridgeTest : public ::testing::Test {
  protected:
    PageBridgeTest() {
        ipc::CommandHost host;
        // Commands run as tasks on the runtime, so receive() can return before their reply has
        // come; tests wait with reply_to().
        host.spawn = [this](ipc::Task<void> task) {
            async::spawn_detached(runtime.executor(), std::move(task));
        };
        host.blocking = runtime.blocking_executor();
        // The empty pointer makes commands that need the state reject, while the clipboard command
        // still works through the host's own clipboard.
        host.state = [] { return std::shared_ptr<ipc::AppServices>(); };  // before start-up
        host.clipboard = clipboard;
        dispatcher = std::make_unique<ipc::Dispatcher>(std::move(host));
        bridge = std::make_unique<PageBridge>(*dispatcher, page.outbox(), context,
                                              [this] { ++close_requests; });
    }
    // The body runs before any member is destroyed, so the runtime shuts down while the page, the
    // dispatcher and the bridge that its tasks may use still exist.
    ~PageBridgeTest() override { runtime.shutdown(); }

    async::Runtime runtime{2, 1};
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::unique_ptr<ipc::Dispatcher> dispatcher;
    AppContext context = generate_context().value();
    Page page;
    int close_requests = 0;
    std::unique_ptr<PageBridge> bridge;
};

// Valid JSON of twice `depth` characters: 3 gives "[[[]]]".
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The text goes in as raw JSON, quotes included, so a caller can pass escapes and broken bytes
// unchanged. The id comes last and has to be found behind whatever the text holds.
std::string clipboard_call(std::string_view id, std::string_view text_json) {
    return R"({"kind":"invoke","command":"clipboard_write_text","args":{"text":)" +
           std::string(text_json) + R"(},"id":)" + std::string(id) + "}";
}

struct HostileCase {
    HostileCase(std::string name_, std::string message_, std::optional<std::string> id_,
                bool ok_ = false, std::string error_start_ = {})
        : name(std::move(name_)),
          message(std::move(message_)),
          id(std::move(id_)),
          ok(ok_),
          error_start(std::move(error_start_)) {}
    std::string name;
    std::string message;
    std::optional<std::string> id;  // nothing: no id can be read, the message is dropped
    bool ok;                        // the reply resolves (else it rejects)
    // Only a start is compared, because a parse error goes on with its position and an unknown
    // command is quoted in full, however long. An empty start matches any text.
    std::string error_start;        // the start of the rejection's text
};

TEST_F(PageBridgeTest, EveryMessageWithAReadableIdIsAnswered) {
    // Deep enough that a reader making one nested call per level could run out of stack.
    const std::size_t kDeep = 200'000;
    const std::string huge(32 * 1024 * 1024, 'h');
    // Each answered case has an id of its own, since replies are searched across the whole test.
    // An id ahead of the cut in a broken message still earns a rejection. 18446744073709551615 is
    // the largest unsigned 64-bit value and must come back digit for digit, which a double could
    // not do; 1e400 is too large even for a double, so that message is dropped. Of two ids, the
    // later one counts.
    const HostileCase cases[] = {
        // Depth: the strict reader's limit applies; the id is found however deep the rest is.
        {"deep args, id first",
         R"({"kind":"invoke","id":1,"command":"engine_status","args":{"a":)" + nested(kDeep) + "}}",
         "1", false, "the message could not be read: recursion limit exceeded at line 1 column"},
        {"deep args, id last",
         R"({"kind":"invoke","command":"engine_status","args":{"a":)" + nested(kDeep) +
             R"(},"id":2})",
         "2", false, "the message could not be read: recursion limit exceeded"},
        {"deep args, no id", R"({"kind":"invoke","args":)" + nested(kDeep) + "}", std::nullopt},
        {"deep id", R"({"kind":"invoke","id":)" + nested(kDeep) + "}", std::nullopt},
        {"deep and cut short", std::string(kDeep, '{'), std::nullopt},
        // Lone surrogates, as JSON.stringify writes them: read as U+FFFD, the call goes on.
        {"lone high surrogate", clipboard_call("3", R"("a\ud800b")"), "3", true},
        {"lone low surrogate", clipboard_call("4", R"("\udc00")"), "4", true},
        {"surrogates in the wrong order", clipboard_call("5", R"("\udc00\ud800")"), "5", true},
        {"lone surrogate in the command name",
         R"({"kind":"invoke","id":6,"command":"engine_status\ud83d","args":{}})", "6", false,
         "Command engine_status\xEF\xBF\xBD not found"},
        // Invalid UTF-8 (what a page could pass in raw bytes): also read as U+FFFD.
        {"invalid UTF-8 in an argument", clipboard_call("7", "\"a\xFF\xC3(\xED\xA0\x80\""), "7",
         true},
        {"invalid UTF-8 in a key",
         R"({"kind":"invoke","id":8,"command":"x","args":{")"
         "\xFE"
         R"(":1}})",
         "8", false, "Command x not found"},
        // Ids: any number or string is echoed back; anything else cannot be answered.
        {"no id", R"({"kind":"invoke","command":"engine_status"})", std::nullopt},
        {"null id", R"({"kind":"invoke","id":null,"command":"engine_status"})", std::nullopt},
        {"object id", R"({"kind":"invoke","id":{"n":9},"command":"engine_status"})", std::nullopt},
        {"id out of range", R"({"kind":"invoke","id":1e400,"command":"x"})", std::nullopt},
        {"string id", R"({"kind":"invoke","id":"nine","command":"x"})", "\"nine\"", false,
         "Command x not found"},
        {"fractional id", R"({"kind":"invoke","id":9.5,"command":"x"})", "9.5", false,
         "Command x not found"},
        {"negative id", R"({"kind":"appVersion","id":-10})", "-10", true},
        {"id beyond 64 bits signed", R"({"kind":"appVersion","id":18446744073709551615})",
         "18446744073709551615", true},
        {"id given twice", R"({"kind":"appVersion","id":11,"id":12})", "12", true},
        // Malformed messages that still carry an id.
        {"cut short", R"({"kind":"invoke","id":13,"command":"engine_sta)", "13", false,
         "the message could not be read: EOF while parsing a string"},
        {"no kind", R"({"id":14})", "14", false, "the message has no kind"},
        {"unknown kind", R"({"kind":"shout","id":15})", "15", false, "unknown message kind shout"},
        {"command not a text", R"({"kind":"invoke","id":16,"command":7})", "16", false,
         "the call names no command"},
        {"args not an object",
         R"({"kind":"invoke","id":17,"command":"clipboard_write_text","args":[1]})", "17", false,
         "invalid args `text` for command `clipboard_write_text`: command "
         "clipboard_write_text missing required key text"},
        {"a task before the state is there",
         R"({"kind":"invoke","id":18,"command":"engine_status"})", "18", false,
         "state not managed for field `state` on command `engine_status`"},
        {"not an object", "[1,2]", std::nullopt},
        {"not JSON", "hello", std::nullopt},
        {"empty", "", std::nullopt},
        // Huge strings.
        {"huge argument", clipboard_call("19", "\"" + huge + "\""), "19", true},
        {"huge command name", R"({"kind":"invoke","id":20,"command":")" + huge + "\"}", "20", false,
         "Command hhhh"},
        {"huge string, then cut short", R"({"kind":"invoke","id":21,"args":{"a":")" + huge, "21",
         false, "the message could not be read: EOF while parsing a string"},
        {"huge string id", R"({"kind":"appVersion","id":")" + huge + "\"}", "\"" + huge + "\"",
         true},
    };
    // Numbers the follow-up messages "after-1", "after-2" and so on; as strings they cannot clash
    // with the numeric ids of the cases.
    int dropped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact, because each earlier case has waited for its reply before this one starts.
        const std::size_t before = page.count();
        bridge->receive(c.message);
        // Silence cannot be waited for, so the reply to a second message marks the point at which
        // the count is taken. It may have grown by that one reply only.
        if (!c.id) {
            // Dropped: nothing came for it, and a message sent after it is answered.
            const std::string after = "\"after-" + std::to_string(++dropped) + "\"";
            bridge->receive(R"({"kind":"appVersion","id":)" + after + "}");
            ASSERT_TRUE(page.reply_to(after)) << "the bridge stopped answering";
            EXPECT_EQ(page.count(), before + 1);
            continue;
        }
        auto reply = page.reply_to(*c.id);
        ASSERT_TRUE(reply) << "no reply";
        EXPECT_EQ((*reply)["ok"], c.ok);
        if (!c.ok) {
            const auto& error = (*reply)["error"];
            // get_ref() throws on a value that is not a string, so this has to hold first. On a
            // mismatch only 200 characters are printed, as the text can run to 32 MiB.
            ASSERT_TRUE(error.is_string());
            EXPECT_TRUE(error.get_ref<const std::string&>().starts_with(c.error_start))
                << error.get_ref<const std::string&>().substr(0, 200);
        }
    }

    std::lock_guard lock(clipboard->mutex);
    // The clipboard calls with ids 3, 4, 5, 7 and 19, in that order since each was answered before
    // the next was sent. Call 17 was rejected and wrote nothing.
    ASSERT_EQ(clipboard->texts.size(), 5u);
    EXPECT_EQ(clipboard->texts[0],
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(clipboard->texts[1], "\xEF\xBF\xBD");
    // Each lone surrogate is replaced separately, so two in the wrong order give two U+FFFD.
    EXPECT_EQ(clipboard->texts[2], "\xEF\xBF\xBD\xEF\xBF\xBD");
    // FF and C3 give one U+FFFD each, C3 because "(" cannot continue it, and "(" itself survives.
    // The three bytes ED A0 80 encode a surrogate, which UTF-8 forbids, and give one U+FFFD per
    // byte.
    EXPECT_EQ(clipboard->texts[3],
              "a\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // Compares sizes only, so that a failure does not print the whole text.
    EXPECT_EQ(clipboard->texts[4].size(), huge.size());
}

TEST_F(PageBridgeTest, CloseRequestsNeedNoId) {
    // Without an id there is no reply to wait for. The count is read straight after the call, so
    // the close callback has to run before receive() returns.
    bridge->receive(R"({"kind":"closeWindow"})");
    EXPECT_EQ(close_requests, 1);
}

}  // namespace
}  // namespace vorlane::shell
