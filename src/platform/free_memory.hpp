#pragma once

namespace vorlane::platform {

// Gives the pages of freed heap memory back to the system. The allocator keeps what is freed in
// the heaps of the threads that allocated it and returns only the free end of a heap by itself: a
// few blocks still in use near that end keep everything below them, so after a large burst of
// small allocations (a long tool listing, thousands of tool calls) the process would stay hundreds
// of MiB larger for good. Takes a few milliseconds per hundred MiB given back; call it after
// releasing something large, not on a hot path.
void give_back_free_memory();

}  // namespace vorlane::platform
