/*
 * Finds the byte offset at which the value named by a JSON Pointer ends in a JSON text. A SAX
 * parse drives the locator, which keeps the current path as a stack of keys and list positions and
 * compares it with the target as each value ends. Offsets come from a cursor variable shared with
 * the text iterators, so both must be given the same one. No tree is built, and the parse stops at
 * the match.
 */
#include "core/json_read.hpp"
#include "core/json_text_cursor.hpp"

#include <string>
#include <vector>

namespace vorlane::core {

namespace {

using nlohmann::json;

// Works from the last token back, so /a/0 becomes "a", "0". The root pointer gives an empty list,
// which equals the path when the outermost value ends.
std::vector<std::string> tokens_of(json::json_pointer pointer) {
    std::vector<std::string> tokens;
    while (!pointer.empty()) {
        tokens.insert(tokens.begin(), pointer.back());
        pointer = pointer.parent_pointer();
    }
    return tokens;
}

// Follows the path of every value as the parser reports it and notes where the wanted one ends.
class ValueLocator {
  public:
    ValueLocator(std::vector<std::string> target, const char* const* cursor, const char* begin)
        : target_(std::move(target)), cursor_(cursor), begin_(begin) {}

    bool null() { return value_done(); }
    bool boolean(bool) { return value_done(); }
    bool number_integer(json::number_integer_t) { return number_done(); }
    bool number_unsigned(json::number_unsigned_t) { return number_done(); }
    bool number_float(json::number_float_t, const json::string_t&) { return number_done(); }
    bool string(json::string_t&) { return value_done(); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& key) {
        path_.back() = key;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    std::optional<std::size_t> found() const { return found_; }

  private:
    bool open(bool is_object) {
        is_object_.push_back(is_object);
        // An object's entry stays empty until its first key arrives. Both stacks grow and shrink
        // together.
        path_.push_back(is_object ? std::string() : "0");
        return true;
    }

    bool close() {
        // The container's own level goes first, so that path_ names the container when value_done
        // compares it.
        is_object_.pop_back();
        path_.pop_back();
        return value_done();
    }

    // The lexer reads one byte past a number to find its end, unless the text ends there.
    bool number_done() {
        // For "12," three bytes are read and the last is a comma, so the end is 2; for "12" at the
        // end of the text the last byte is a digit and 2 stands.
        const std::size_t read = offset();
        const bool overshot = read > 0 && !is_number_byte(begin_[read - 1]);
        return value_done(overshot ? read - 1 : read);
    }

    static bool is_number_byte(char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    }

    std::size_t offset() const { return static_cast<std::size_t>(*cursor_ - begin_); }

    bool value_done() { return value_done(offset()); }

    // Called as each value ends, with path_ naming it. Stops the parse once the target is found.
    bool value_done(std::size_t end) {
        if (path_ == target_) {
            found_ = end;
            return false;
        }
        // In a list the next value is one position on, "0" becoming "1"; in an object the next key
        // sets the name. At the root both stacks are empty, so back() must not be called.
        if (!is_object_.empty() && !is_object_.back())
            path_.back() = std::to_string(std::stoull(path_.back()) + 1);
        return true;
    }

    std::vector<std::string> target_;
    const char* const* cursor_;
    const char* begin_;
    std::vector<std::string> path_;
    std::vector<bool> is_object_;
    std::optional<std::size_t> found_;
};

}  // namespace

std::optional<std::size_t> locate_in_json(std::string_view text, const json::json_pointer& where) {
    const char* cursor = text.data();
    ValueLocator locator(tokens_of(where), &cursor, text.data());
    // The result is ignored, since a parse stopped at the target returns false just as a failed
    // one does; found() tells them apart.
    json::sax_parse(TextCursor(text.data(), &cursor),
                    TextCursor(text.data() + text.size(), &cursor), &locator,
                    json::input_format_t::json, false, false);
    return locator.found();
}

}  // namespace vorlane::core
