/*
 * Runs the context build on a helper thread, whose stack size can be set before it starts, while
 * the caller waits. Both threads share one ThreadWork on the caller's stack: the new thread calls
 * the build and writes the outcome, and the caller reads it only after the join, so no lock is
 * needed.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <optional>

#include <fmt/format.h>

#include "app/app_texts.hpp"
#include "base/errno_text.hpp"

namespace vorlane::app {
namespace {

struct ThreadWork {
    std::function<Result<shell::AppContext, std::string>()> build;
    std::optional<Result<shell::AppContext, std::string>> outcome;
};

void* run_build(void* data) {
    auto* work = static_cast<ThreadWork*>(data);
    // An exception that left a thread's start function would end the process, so it becomes an
    // outcome here.
    try {
        work->outcome.emplace(work->build());
    } catch (const std::exception& error) {
        work->outcome.emplace(fail(std::string(error.what())));
    } catch (...) {
        work->outcome.emplace(fail(std::string(texts::kUnknownFailure)));
    }
    return nullptr;
}

}  // namespace

Result<shell::AppContext, ContextFailure> build_context_on_thread(
    std::function<Result<shell::AppContext, std::string>()> build) {
    ThreadWork work{std::move(build), std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The pthread calls return the error number instead of setting errno; one check below covers
    // both steps.
    int error = pthread_attr_setstacksize(&attributes, kContextStackBytes);
    pthread_t thread;
    if (error == 0)
        error = pthread_create(&thread, &attributes, run_build, &work);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return fail(
            ContextFailure{ContextFailure::Kind::ThreadNotCreated, base::errno_text(error)});
    // The thread holds a pointer into this frame, so nothing may return between its creation and
    // this join.
    pthread_join(thread, nullptr);
    if (!work.outcome || !*work.outcome)
        return fail(ContextFailure{ContextFailure::Kind::CreationFailed,
                                   work.outcome ? work.outcome->error() : texts::kNoResult});
    return std::move(work.outcome->value());
}

std::string context_failure_line(const ContextFailure& failure) {
    if (failure.kind == ContextFailure::Kind::ThreadNotCreated)
        return fmt::format(texts::kContextThreadNotCreated, failure.detail);
    return fmt::format(texts::kContextCreationFailed, failure.detail);
}

}  // namespace vorlane::app
