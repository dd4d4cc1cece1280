#include "platform/free_memory.hpp"

#include <malloc.h>

namespace vorlane::platform {

void give_back_free_memory() {
    // Every heap, each free block's whole pages, whatever is in use around them.
    ::malloc_trim(0);
}

}  // namespace vorlane::platform
