/*
 * Parses a small JSON record and hands out its fields by position. `parse` yields an owned
 * document, `read_record` lines up pointers into it with the caller's member names, and the field
 * readers then judge the type of one value. The document has to outlive those pointers.
 */
#include "core/strict_json.h"

#include <algorithm>

#include "core/json_builder.h"

namespace quorvane::strict_json {
namespace {

// Refuses a record member named twice at the top level; elsewhere a repeated name keeps its
// first value.
class StrictBuilder final : public json_builder::Builder {
 public:
  explicit StrictBuilder(std::span<const std::string_view> record_members)
      : Builder(json_builder::RepeatedName::KeepFirstValue), record_members_(record_members) {}

 private:
  bool admit_name(const json_builder::Place& place, std::string_view name, bool repeated) override {
    // Depth 1 is directly inside the outermost container: with "a" a record member, {"a":1,"a":2}
    // is refused, while {"x":{"a":1,"a":2}} repeats it at depth 2 and passes.
    return !(repeated && place.depth == 1 &&
             std::ranges::find(record_members_, name) != record_members_.end());
  }

  std::span<const std::string_view> record_members_;
};

}  // namespace

std::optional<Json> parse(std::string_view text, std::span<const std::string_view> record_members) {
  return StrictBuilder(record_members).read(text);
}

std::optional<std::vector<const Json*>> read_record(
    const Json& document, std::span<const std::string_view> member_names) {
  std::vector<const Json*> fields(member_names.size(), nullptr);
  if (document.is_array()) {
    if (document.size() != member_names.size()) return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = &document[i];
    return fields;
  }
  if (!document.is_object()) return std::nullopt;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto found = document.find(member_names[i]);
    // A name not found keeps its nullptr; a member present as null gets a pointer to a null value
    // instead.
    if (found != document.end()) fields[i] = &*found;
  }
  return fields;
}

std::optional<std::uint64_t> as_plain_unsigned(const Json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::optional<std::optional<std::string>> optional_text(const Json* field) {
  if (field == nullptr || field->is_null()) return std::optional<std::string>();
  if (!field->is_string()) return std::nullopt;
  return std::optional<std::string>(field->get<std::string>());
}

}  // namespace quorvane::strict_json
