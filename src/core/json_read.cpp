#include "core/json_read.hpp"

#include "core/json_text_cursor.hpp"

#include <algorithm>
#include <set>
#include <vector>

namespace vorlane::core {

namespace {

using nlohmann::json;

// Whether `rule` is the one that refuses no repeated key.
bool refuses_nothing(const DuplicateKeyRule* rule) {
    using Plain = bool (*)(std::span<const std::string>, std::string_view);
    const auto* plain = rule == nullptr ? nullptr : rule->target<Plain>();
    return plain != nullptr && *plain == &refuse_no_duplicate;
}

// Builds the document while refusing duplicate keys and excessive nesting. Remembers which kind
// of container is open so a syntax error can say what was being read.
class StrictDomBuilder {
  public:
    StrictDomBuilder(const char* const* cursor, const char* begin, const DuplicateKeyRule* refuse)
        : cursor_(cursor), begin_(begin), refuse_(refuse), keep_last_(refuses_nothing(refuse)) {}

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(json::number_integer_t value) { return put(value); }
    bool number_unsigned(json::number_unsigned_t value) { return put(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return put(value); }
    bool string(json::string_t& value) { return put(std::move(value)); }
    bool binary(json::binary_t&) { return fail_here("expected value"); }

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& key) {
        auto& frame = frames_.back();
        // Where no repeated key is refused, storing by key keeps the last value by itself.
        if (!keep_last_ && !frame.keys.insert(key).second && refuses_duplicate(key))
            return fail_here("duplicate field `" + key + "`");
        frame.pending_key = std::move(key);
        return true;
    }

    // `position` counts what the lexer consumed, net of its one-byte look-ahead past numbers and
    // of the end of input, which it counts as a byte.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        error_ = syntax_error_text(error.what());
        error_offset_ = position;
        return false;
    }

    json take_root() { return std::move(root_); }
    const std::string& error() const { return error_; }
    std::size_t error_offset() const { return error_offset_; }

  private:
    struct Frame {
        json* container;
        std::string name;  // the key this container stands under, "[]" in an array
        std::set<std::string, std::less<>> keys;
        std::string pending_key;
    };

    std::size_t offset() const { return static_cast<std::size_t>(*cursor_ - begin_); }

    bool refuses_duplicate(std::string_view key) const {
        if (refuse_ == nullptr)
            return true;
        std::vector<std::string> path;
        for (std::size_t i = 1; i < frames_.size(); ++i)
            path.push_back(frames_[i].name);
        return (*refuse_)(path, key);
    }

    bool fail_here(std::string text) {
        error_ = std::move(text);
        error_offset_ = offset();
        return false;
    }

    // Stores `value` where the document currently expects one and returns where it went.
    json* place(json&& value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        auto& frame = frames_.back();
        if (frame.container->is_array()) {
            frame.container->push_back(std::move(value));
            return &frame.container->back();
        }
        auto& members = frame.container->get_ref<json::object_t&>();
        return &members.insert_or_assign(std::move(frame.pending_key), std::move(value))
                    .first->second;
    }

    bool put(json&& value) {
        place(std::move(value));
        return true;
    }

    bool open(json&& container) {
        if (frames_.size() >= kMaxJsonDepth)
            return fail_here("recursion limit exceeded");
        std::string name;  // only a rule that may refuse a key asks for the path
        if (!frames_.empty() && !keep_last_)
            name = frames_.back().container->is_array() ? "[]" : frames_.back().pending_key;
        json* placed = place(std::move(container));
        frames_.push_back(Frame{placed, std::move(name), {}, {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    // The reader's own wording for the syntax errors of the underlying parser.
    static std::string syntax_error_text(std::string_view what) {
        const auto has = [&](std::string_view part) { return what.find(part) != what.npos; };
        if (has("missing closing quote"))
            return "EOF while parsing a string";
        if (has("unexpected end of input")) {
            if (has("while parsing value"))
                return "EOF while parsing a value";
            if (has("while parsing array"))
                return "EOF while parsing a list";
            if (has("while parsing object"))
                return "EOF while parsing an object";
            return "EOF while parsing a value";
        }
        if (has("expected end of input"))
            return "trailing characters";
        if (has("control character"))
            return "control character (\\u0000-\\u001F) found while parsing a string";
        if (has("ill-formed UTF-8"))
            return "invalid unicode code point";
        if (has("surrogate"))
            return "lone leading surrogate in hex escape";
        if (has("after backslash") || has("must be followed by 4 hex digits"))
            return "invalid escape";
        if (has("invalid number"))
            return "invalid number";
        if (has("while parsing object key"))
            return "key must be a string";
        if (has("while parsing object separator"))
            return "expected `:`";
        if (has("while parsing object"))
            return "expected `,` or `}`";
        if (has("while parsing array"))
            return "expected `,` or `]`";
        return "expected value";
    }

    const char* const* cursor_;
    const char* begin_;
    const DuplicateKeyRule* refuse_;  // null: every repeated key is refused
    const bool keep_last_;            // the rule refuses no key: nothing to remember
    json root_;
    std::vector<Frame> frames_;
    std::string error_;
    std::size_t error_offset_ = 0;
};

bool starts_with_bom(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF");
}

Result<nlohmann::json, std::string> parse_json_with(std::string_view text,
                                                    const DuplicateKeyRule* refuse) {
    // The parser underneath would skip a byte-order mark silently; a strict read refuses it.
    if (starts_with_bom(text))
        return fail("expected value" + position_suffix(text, 1));
    const char* cursor = text.data();
    StrictDomBuilder builder(&cursor, text.data(), refuse);
    const bool ok = json::sax_parse(TextCursor(text.data(), &cursor),
                                    TextCursor(text.data() + text.size(), &cursor), &builder,
                                    json::input_format_t::json, true, false);
    if (!ok)
        return fail(builder.error() + position_suffix(text, builder.error_offset()));
    return builder.take_root();
}

}  // namespace

std::string position_suffix(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const auto read = text.substr(0, offset);
    const auto lines = static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
    const auto last_feed = read.rfind('\n');
    const std::size_t column = last_feed == read.npos ? offset : offset - last_feed - 1;
    return " at line " + std::to_string(lines + 1) + " column " + std::to_string(column);
}

Result<nlohmann::json, std::string> parse_json_strict(std::string_view text) {
    return parse_json_with(text, nullptr);
}

bool refuse_no_duplicate(std::span<const std::string>, std::string_view) {
    return false;
}

Result<nlohmann::json, std::string> parse_json_strict(std::string_view text,
                                                      const DuplicateKeyRule& refuse) {
    return parse_json_with(text, &refuse);
}

}  // namespace vorlane::core
