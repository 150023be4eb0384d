#pragma once
// Builds one JSON value from the parser's events, for the readers that decide as they read
// (strict_json, bounded_json): each says through two hooks whether a value or a member name may
// come next, and reading stops at the first refusal.
//
// A member named twice in one object keeps the place of its first appearance; which of its
// values stays is the reader's choice. Objects are filled through their member list directly,
// with a hash of the names seen: the object's own insert compares a new name with every earlier
// one, which makes a wide object cost the square of its width.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json.h"

namespace quorvane::json_builder {

// Text every JSON reader of the shell refuses before parsing: a leading byte-order mark (the
// parser would skip it silently), a NUL byte anywhere (the parser takes it for the end of the
// input, which would let anything after it through) and bytes that are not UTF-8. Valid JSON
// holds none of them.
[[nodiscard]] bool is_json_input(std::string_view text);

enum class RepeatedName { KeepFirstValue, KeepLastValue };

// Where a value or a member name arrives.
struct Place {
  std::size_t depth;  // objects and arrays open around it
  bool in_array;      // an array's element (false: the root or an object's member)
  std::size_t count;  // with this one, the elements or member names its container has had
  bool opens;         // an object or an array
};

class Builder : public nlohmann::json_sax<Json> {
 public:
  explicit Builder(RepeatedName repeated) : repeated_(repeated) {}

  // Runs the parser over `text` (RFC 8259, one value, whitespace around it allowed) and gives
  // the value, or nullopt when the text is not one, is not `is_json_input`, or a hook refused.
  [[nodiscard]] std::optional<Json> read(std::string_view text);

  bool null() final { return add(Json(nullptr)); }
  bool boolean(bool value) final { return add(Json(value)); }
  bool number_integer(number_integer_t value) final { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) final { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) final { return add(Json(value)); }
  bool string(string_t& value) final { return add(Json(std::move(value))); }
  bool binary(binary_t&) final { return false; }
  bool start_object(std::size_t) final { return open(Json::object()); }
  bool key(string_t& name) final;
  bool end_object() final { return close(); }
  bool start_array(std::size_t) final { return open(Json::array()); }
  bool end_array() final { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) final {
    return false;
  }

 protected:
  // Called before each value is placed or, for an object or an array, opened.
  virtual bool admit_value(const Place&) { return true; }
  // Called before each member name; `repeated`: the object already has a member of that name.
  virtual bool admit_name(const Place&, std::string_view, bool /*repeated*/) { return true; }

 private:
  using Members = Json::object_t::Container;
  static constexpr std::size_t kDropped = static_cast<std::size_t>(-1);

  struct Frame {
    Json value;
    std::size_t count = 0;
    std::unordered_map<std::string, std::size_t> places;  // an object's names: place in members
    std::size_t slot = 0;  // an object's member whose value comes next, or kDropped
  };

  Place enter_value(bool opens);
  bool add(Json value);
  bool place(Json value);
  bool open(Json container);
  bool close();

  RepeatedName repeated_;
  std::vector<Frame> frames_;
  std::optional<Json> root_;
};

}  // namespace quorvane::json_builder
