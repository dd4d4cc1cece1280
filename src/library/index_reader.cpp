/*
 * Reads the library index from JSON by means of tables that pair each key with a member of the
 * record. parse_library_index hands read_index to the JSON reader; read_record walks a table,
 * read_field picks the reader for the member's type, and read_entries calls read_record again for
 * each entry. The first fault travels back up as a FieldError with its position and ends the whole
 * read. Entries whose id breaks the rule are removed only after everything has been read.
 */
#include "library/index_reader.hpp"

#include "core/json_fields.hpp"
#include "library/entry_id.hpp"
#include "library/library_texts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <variant>

namespace vorlane::library {
namespace {

using core::FieldError;
using core::JsonPointer;
using nlohmann::json;
using TextList = std::vector<std::string>;

// The alternative held by the variant decides which JSON type a field accepts, so a new member
// type needs an alternative here and a branch in read_field.
template <typename Record>
using Member = std::variant<std::string Record::*, TextList Record::*, bool Record::*,
                            std::vector<LibraryEntry> Record::*>;

template <typename Record>
struct Field {
    std::string_view key;
    Member<Record> member;
};

struct RecordShape {
    std::string_view name;  // as fault descriptions call it
    // The count covers fields from the front of the table, so a required field must stand before
    // the optional ones.
    std::size_t required;   // how many leading fields must be there
};

constexpr RecordShape kEntryShape{"struct LibraryEntry", 1};
constexpr RecordShape kIndexShape{"struct RawIndex", 0};

// The order matters: it gives the positions of the array form, and the single required field,
// "id", must stay first. A new field goes at the end, or existing arrays would be read into the
// wrong members.
const Field<LibraryEntry> kEntryFields[] = {
    {"id", &LibraryEntry::id},
    {"title", &LibraryEntry::title},
    {"description", &LibraryEntry::description},
    {"providers", &LibraryEntry::providers},
    {"services", &LibraryEntry::services},
    {"tags", &LibraryEntry::tags},
    {"keywords", &LibraryEntry::keywords},
    {"intent_keywords", &LibraryEntry::intent_keywords},
    {"mutation", &LibraryEntry::mutation},
    {"verb", &LibraryEntry::verb},
    {"status", &LibraryEntry::status},
    {"required_params", &LibraryEntry::required_params},
};

const Field<RawIndex> kIndexFields[] = {
    {"build_id", &RawIndex::build_id},
    {"entries", &RawIndex::entries},
};

// Declared ahead because read_entries needs it, while its own definition reaches read_entries
// through read_field.
template <typename Record>
Result<Record, FieldError> read_record(const json& value, const JsonPointer& where,
                                       const RecordShape& shape,
                                       std::span<const Field<Record>> fields);

Result<std::vector<LibraryEntry>, FieldError> read_entries(const json& value,
                                                           const JsonPointer& where) {
    if (!value.is_array())
        return fail(core::invalid_type(value, "a sequence", where));
    std::vector<LibraryEntry> entries;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // `where / i` adds the entry's position to the path, so a fault names the exact element.
        auto entry = read_record<LibraryEntry>(value[i], where / i, kEntryShape, kEntryFields);
        if (!entry)
            return fail(std::move(entry).error());
        entries.push_back(std::move(*entry));
    }
    return entries;
}

template <typename Record>
std::optional<FieldError> read_field(const json& value, const JsonPointer& where, Record& record,
                                     const Member<Record>& member) {
    return std::visit(
        [&](auto pointer) -> std::optional<FieldError> {
            using Value = std::remove_reference_t<decltype(record.*pointer)>;
            Result<Value, FieldError> read = [&]() -> Result<Value, FieldError> {
                if constexpr (std::is_same_v<Value, std::string>)
                    return core::read_string(value, where);
                else if constexpr (std::is_same_v<Value, bool>)
                    return core::read_bool(value, where);
                else if constexpr (std::is_same_v<Value, TextList>)
                    return core::read_string_list(value, where);
                else
                    return read_entries(value, where);
            }();
            if (!read)
                return std::move(read).error();
            // The member is assigned only after a successful read.
            record.*pointer = std::move(*read);
            return std::nullopt;
        },
        member);
}

template <typename Record>
Result<Record, FieldError> read_record(const json& value, const JsonPointer& where,
                                       const RecordShape& shape,
                                       std::span<const Field<Record>> fields) {
    Record record;
    if (value.is_object()) {
        // The loop goes over the table, not the object's keys, so unknown keys are ignored, and
        // with several faults the one earliest in the table is reported.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto found = value.find(std::string(fields[i].key));
            if (found == value.end()) {
                if (i < shape.required)
                    return fail(
                        FieldError{fmt::format("missing field `{}`", fields[i].key), where});
                // An absent optional field keeps the value the record was constructed with; a null
                // is present and goes to the reader.
                continue;
            }
            const auto at = where / std::string(fields[i].key);
            if (auto error = read_field(*found, at, record, fields[i].member))
                return fail(std::move(*error));
        }
        return record;
    }
    if (!value.is_array())
        return fail(core::invalid_type(value, shape.name, where));
    // Arrays may be shorter than the table but not longer: an index array of 3 values fails, as
    // that table has 2 fields.
    if (value.size() > fields.size())
        return fail(FieldError{
            fmt::format("invalid length {}, expected fewer elements in array", value.size()),
            where});
    // For an entry written as [], this gives "invalid length 0, expected struct LibraryEntry with
    // 12 elements".
    if (value.size() < shape.required)
        return fail(FieldError{fmt::format("invalid length {}, expected {} with {} elements",
                                           value.size(), shape.name, fields.size()),
                               where});
    // Values match fields by position, so ["b1", []] sets build_id to "b1" and leaves entries
    // empty; fields past the array's end keep their initial values.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (auto error = read_field(value[i], where / i, record, fields[i].member))
            return fail(std::move(*error));
    }
    return record;
}

// A key given twice is refused in the index object and in entry objects.
bool refuses_duplicate(std::span<const std::string> path, std::string_view) {
    // An empty path is the index itself. An entry lies two steps down, under "entries" when the
    // index is an object or under "[]" when it is an array. Duplicates elsewhere, such as inside
    // the value of an unknown key, are let through.
    return path.empty() ||
           (path.size() == 2 && (path[0] == "entries" || path[0] == "[]") && path[1] == "[]");
}

Result<RawIndex, FieldError> read_index(const json& root) {
    return read_record<RawIndex>(root, JsonPointer(), kIndexShape, kIndexFields);
}

}  // namespace

Result<RawIndex, std::string> parse_library_index(std::string_view text) {
    auto index = core::read_json_text(text, read_index, refuses_duplicate);
    if (!index)
        return fail(index_unreadable(index.error()));
    // A badly formed id costs only its own entry, whereas a wrong type in any entry has already
    // failed the whole index above.
    std::erase_if(index->entries,
                  [](const LibraryEntry& entry) { return !is_library_entry_id(entry.id); });
    return std::move(*index);
}

}  // namespace vorlane::library
