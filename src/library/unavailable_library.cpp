/*
 * Provides a LibraryService whose calls fail without any file or network work: index reports the
 * library unreachable, and document reports whatever id it gets, even a well-formed one, as no
 * entry.
 */
#include "library/library_service.hpp"
#include "library/library_texts.hpp"

namespace vorlane::library {
namespace {

using core::IpcError;

class UnavailableLibrary final : public LibraryService {
  public:
    Task<Result<LibraryIndex, IpcError>> index(bool) override {
        co_return fail(IpcError::internal(texts::kIndexUnreachable));
    }
    Task<Result<LibraryDocument, IpcError>> document(std::string id) override {
        co_return fail(IpcError::internal(not_an_entry(id)));
    }
};

}  // namespace

std::shared_ptr<LibraryService> unavailable_library_service() {
    return std::make_shared<UnavailableLibrary>();
}

}  // namespace vorlane::library
