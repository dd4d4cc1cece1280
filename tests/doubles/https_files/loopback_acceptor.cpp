/*
 * Runs an accept loop and the coroutines it starts on one io_context with a single thread, so the
 * coroutines of one acceptor never run at the same moment. The constructor has the port listening
 * before the thread starts. The destructor stops the context and joins the thread, and only then
 * are the suspended coroutines freed.
 */
#include "loopback_acceptor.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <thread>

namespace vorlane::doubles {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct LoopbackAcceptor::Impl {
    Serve serve;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::atomic<std::size_t> accepted = 0;
    std::thread thread;

    asio::awaitable<void> accept_loop() {
        for (;;) {
            tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
            ++accepted;
            // Spawned, not awaited, so a stalled connection does not hold up the next accept.
            asio::co_spawn(io, serve(std::move(socket)), asio::detached);
        }
    }
};

LoopbackAcceptor::LoopbackAcceptor(Serve serve) : impl_(std::make_unique<Impl>()) {
    impl_->serve = std::move(serve);
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    // Queued before the thread starts, because run() returns at once when the context has no work.
    asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

LoopbackAcceptor::~LoopbackAcceptor() {
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t LoopbackAcceptor::port() const {
    return impl_->acceptor.local_endpoint().port();
}

std::size_t LoopbackAcceptor::connections() const {
    return impl_->accepted.load();
}

asio::awaitable<void> wait_until_stopped() {
    // This time point is never reached, so the caller stays suspended until the io_context is
    // destroyed.
    asio::steady_timer timer(co_await asio::this_coro::executor,
                             asio::steady_timer::time_point::max());
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace vorlane::doubles
