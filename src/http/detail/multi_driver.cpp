#include "http/detail/multi_driver.hpp"

#include "http/detail/curl_handles.hpp"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <unordered_map>

namespace vorlane::http::detail {

namespace asio = boost::asio;
using Strand = asio::strand<asio::any_io_executor>;

namespace {

struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;

// Which socket a descriptor refers to, whatever its number.
struct SocketIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const SocketIdentity&) const = default;
};

std::optional<SocketIdentity> identity_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return SocketIdentity{info.st_dev, info.st_ino};
}

// One socket libcurl asked to have watched. Asio waits on a duplicate of libcurl's descriptor: it
// is ours to register and close, so libcurl closing its own (with or without telling us first)
// can never make the reactor touch a number that meanwhile names another file.
struct Watch {
    Watch(const Strand& strand, int duplicate, SocketIdentity id)
        : descriptor(strand, duplicate), identity(id) {}
    asio::posix::stream_descriptor descriptor;
    SocketIdentity identity;
    int wanted = 0;        // CURL_POLL_IN, CURL_POLL_OUT or both
    bool reading = false;  // a read wait is pending
    bool writing = false;  // a write wait is pending
};

struct Running {
    std::shared_ptr<void> keep;
    MultiDriver::Finished finished;
};

}  // namespace

struct MultiDriver::State : std::enable_shared_from_this<State> {
    explicit State(const asio::any_io_executor& executor)
        : strand(asio::make_strand(executor)), timer(strand) {}

    ~State() {
        // Transfers still here were never stopped (their waiters are gone with the runtime).
        for (auto& [easy, running] : transfers)
            curl_multi_remove_handle(multi.get(), easy);
        // libcurl may still report sockets and timers while it closes its connections.
        multi.reset();
        transfers.clear();
    }

    static int on_socket(CURL*, curl_socket_t socket, int what, void* user, void*) {
        auto& state = *static_cast<State*>(user);
        if (what == CURL_POLL_REMOVE) {
            state.watches.erase(socket);
            return 0;
        }
        if (Watch* watch = state.watch_for(socket)) {
            watch->wanted = what;
            state.arm(socket, *watch);
        }
        return 0;
    }

    static int on_timer(CURLM*, long timeout_ms, void* user) {
        auto& state = *static_cast<State*>(user);
        state.timer.cancel();
        if (timeout_ms < 0)
            return 0;
        state.timer.expires_after(std::chrono::milliseconds(timeout_ms));
        state.timer.async_wait([weak = state.weak_from_this()](boost::system::error_code error) {
            auto self = weak.lock();
            if (error || !self)
                return;
            self->act(CURL_SOCKET_TIMEOUT, 0);
        });
        return 0;
    }

    // The watch of `socket`, made (or made again when the number now names another socket).
    Watch* watch_for(curl_socket_t socket) {
        const auto identity = identity_of(socket);
        if (!identity)
            return nullptr;
        auto found = watches.find(socket);
        if (found != watches.end() && found->second->identity == *identity)
            return found->second.get();
        const int duplicate = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
        if (duplicate < 0)
            return nullptr;  // the transfer then runs into its time-out
        auto made = std::make_unique<Watch>(strand, duplicate, *identity);
        Watch* raw = made.get();
        watches.insert_or_assign(socket, std::move(made));
        return raw;
    }

    // Starts the waits `watch` wants that are not pending yet.
    void arm(curl_socket_t socket, Watch& watch) {
        if ((watch.wanted & CURL_POLL_IN) && !watch.reading) {
            watch.reading = true;
            wait(socket, watch, asio::posix::descriptor_base::wait_read);
        }
        if ((watch.wanted & CURL_POLL_OUT) && !watch.writing) {
            watch.writing = true;
            wait(socket, watch, asio::posix::descriptor_base::wait_write);
        }
    }

    void wait(curl_socket_t socket, Watch& watch, asio::posix::descriptor_base::wait_type type) {
        watch.descriptor.async_wait(type, [weak = weak_from_this(), socket, raw = &watch,
                                           type](boost::system::error_code error) {
            // Waits end aborted only when their watch has been destroyed.
            if (error == asio::error::operation_aborted)
                return;
            auto self = weak.lock();
            if (!self)
                return;
            Watch* watch = self->current(socket, raw);
            if (watch == nullptr)
                return;
            const bool reading = type == asio::posix::descriptor_base::wait_read;
            (reading ? watch->reading : watch->writing) = false;
            const int wanted_bit = reading ? CURL_POLL_IN : CURL_POLL_OUT;
            if (error)
                self->act(socket, CURL_CSELECT_ERR);
            else if (watch->wanted & wanted_bit)
                self->act(socket, reading ? CURL_CSELECT_IN : CURL_CSELECT_OUT);
            // libcurl reports only changes: a socket it still wants the same way is
            // waited for again here.
            if (Watch* still = self->current(socket, raw))
                self->arm(socket, *still);
        });
    }

    // The watch `raw` when it is still the one for `socket`.
    Watch* current(curl_socket_t socket, const Watch* raw) {
        auto found = watches.find(socket);
        return found != watches.end() && found->second.get() == raw ? found->second.get() : nullptr;
    }

    // Tells libcurl what happened on `socket` (or that its time came) and hands over every
    // transfer that has ended.
    void act(curl_socket_t socket, int events) {
        if (!multi)
            return;
        int still_running = 0;
        curl_multi_socket_action(multi.get(), socket, events, &still_running);
        finish_ended();
    }

    void finish_ended() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi.get(), easy);
            auto node = transfers.extract(easy);
            if (!node.empty())
                node.mapped().finished(code);
        }
    }

    void add(CURL* easy, Running running) {
        auto placed = transfers.insert_or_assign(easy, std::move(running));
        if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
            auto node = transfers.extract(placed.first);
            node.mapped().finished(CURLE_FAILED_INIT);
        }
    }

    void remove(CURL* easy) {
        auto node = transfers.extract(easy);
        if (node.empty())
            return;
        curl_multi_remove_handle(multi.get(), easy);
        // `node` goes last, and with it what the transfer's callbacks pointed at.
    }

    Strand strand;
    asio::steady_timer timer;
    std::unordered_map<curl_socket_t, std::unique_ptr<Watch>> watches;
    std::unordered_map<CURL*, Running> transfers;
    // Last among the members it calls back into; first to go in the destructor.
    MultiHandle multi;
};

std::optional<MultiDriver> MultiDriver::create(const asio::any_io_executor& executor) {
    if (!curl_ready())
        return std::nullopt;
    auto state = std::make_shared<State>(executor);
    state->multi.reset(curl_multi_init());
    if (!state->multi)
        return std::nullopt;
    CURLM* multi = state->multi.get();
    bool ok = curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &State::on_socket) == CURLM_OK;
    ok = ok && curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, state.get()) == CURLM_OK;
    ok = ok && curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &State::on_timer) == CURLM_OK;
    ok = ok && curl_multi_setopt(multi, CURLMOPT_TIMERDATA, state.get()) == CURLM_OK;
    if (!ok)
        return std::nullopt;
    return MultiDriver(std::move(state));
}

void MultiDriver::start(CURL* easy, std::shared_ptr<void> keep, Finished finished) const {
    asio::post(state_->strand, [state = state_, easy,
                                running = Running{std::move(keep), std::move(finished)}]() mutable {
        state->add(easy, std::move(running));
    });
}

void MultiDriver::stop(CURL* easy) const {
    asio::post(state_->strand, [state = state_, easy] { state->remove(easy); });
}

}  // namespace vorlane::http::detail
