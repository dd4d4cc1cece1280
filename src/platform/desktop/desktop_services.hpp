#pragma once

#include <functional>
#include <string>
#include <variant>

#include "base/result.hpp"

namespace vorlane::platform {

// One file-type filter of the save dialog: a label and one extension without its dot.
struct SaveFilter {
    std::string label;
    std::string extension;
};

struct SaveDialogRequest {
    std::string proposed_name;
    SaveFilter filter;
};

// What the user did with the save dialog.
struct SaveCancelled {};
struct SavePath {
    std::string path;
};
// A chosen location that is not a local file (a remote address); `reason` says why.
struct SaveNotAPath {
    std::string reason;
};
using SaveAnswer = std::variant<SaveCancelled, SavePath, SaveNotAPath>;

// The system's save dialog. The answer is given once, on the main loop; if the dialog cannot be
// shown at all, `answer` is dropped without being called.
class SaveDialog {
  public:
    virtual ~SaveDialog() = default;
    // Callable from any thread: the dialog is shown on the main loop.
    virtual void ask(SaveDialogRequest request, std::function<void(SaveAnswer)> answer) = 0;
};

// Opening addresses and showing files in the file manager. Arguments never pass through a shell.
class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // Opens `address` with the user's default handler; fails with the system's error text.
    virtual Result<void, std::string> open_address(const std::string& address) = 0;
    // Shows the folder of the absolute `path` in the file manager with the file selected, or at
    // least opens that folder; fails with the system's error text.
    virtual Result<void, std::string> reveal_file(const std::string& path) = 0;
};

// The desktop clipboard (Unicode text).
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // Puts `text` on the clipboard; fails with a description of what went wrong.
    virtual Result<void, std::string> write_text(const std::string& text) = 0;
};

}  // namespace vorlane::platform
