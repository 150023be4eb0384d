#include "core/strict_json.h"

#include <algorithm>
#include <set>

#include "core/text.h"

namespace quorvane::strict_json {
namespace {

// Builds the document from parser events, refusing a record member named twice at the top level.
class StrictBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit StrictBuilder(std::span<const std::string_view> record_members)
      : record_members_(record_members) {}

  bool null() override { return add(Json(nullptr)); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& name) override {
    if (frames_.size() == 1 && std::ranges::find(record_members_, name) != record_members_.end() &&
        !frames_.back().names.insert(name).second) {
      return false;
    }
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  std::optional<Json> take() {
    if (!root_ || !frames_.empty()) return std::nullopt;
    return std::move(root_);
  }

 private:
  struct Frame {
    Json value;
    std::string key_in_parent;
    std::set<std::string> names;
  };

  bool add(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Json& parent = frames_.back().value;
    if (parent.is_object()) {
      parent.emplace(std::move(pending_key_), std::move(value));
    } else {
      parent.push_back(std::move(value));
    }
    return true;
  }
  bool open(Json container) {
    Frame frame{std::move(container), std::move(pending_key_), {}};
    frames_.push_back(std::move(frame));
    return true;
  }
  bool close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    pending_key_ = std::move(frame.key_in_parent);
    return add(std::move(frame.value));
  }

  std::span<const std::string_view> record_members_;
  std::vector<Frame> frames_;
  std::string pending_key_;
  std::optional<Json> root_;
};

}  // namespace

std::optional<Json> parse(std::string_view text, std::span<const std::string_view> record_members) {
  // The parser would skip a byte-order mark silently, and it takes a NUL byte for the end of the
  // input, which would let anything after one through. Valid JSON holds neither.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos ||
      !is_valid_utf8(text)) {
    return std::nullopt;
  }
  StrictBuilder builder(record_members);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                  nlohmann::detail::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false);
  if (!ok) return std::nullopt;
  return builder.take();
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
