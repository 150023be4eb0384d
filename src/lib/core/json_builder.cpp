/*
 * Builds a JSON tree from the parser's events, with one frame on a stack for each container still
 * open. A name reserves a slot in the top frame and the next value fills it; a finished container
 * leaves the stack and goes into its parent the same way. The admit hooks run before anything is
 * stored, and a refusal stops the parse.
 */
#include "core/json_builder.h"

#include <utility>

#include "core/text.h"

namespace quorvane::json_builder {

// The library's parser would skip a byte order mark and take a NUL as the end of the text, so both
// are refused beforehand.
bool is_json_input(std::string_view text) {
  return !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string_view::npos &&
         is_valid_utf8(text);
}

std::optional<Json> Builder::read(std::string_view text) {
  if (!is_json_input(text)) return std::nullopt;
  const bool ok = Json::sax_parse(text.begin(), text.end(), this,
                                  nlohmann::detail::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false);
  if (!ok || !root_ || !frames_.empty()) return std::nullopt;
  return std::move(root_);
}

bool Builder::key(string_t& name) {
  Frame& frame = frames_.back();
  const auto seen = frame.places.find(name);
  const bool repeated = seen != frame.places.end();
  if (!admit_name(Place{frames_.size(), false, ++frame.count, false}, name, repeated)) {
    return false;
  }
  if (repeated) {
    // With KeepLastValue, {"a":1,"b":2,"a":3} reuses slot 0 and gives {"a":3,"b":2}; otherwise
    // place() discards the 3.
    frame.slot = repeated_ == RepeatedName::KeepLastValue ? seen->second : kDropped;
    return true;
  }
  auto& members = static_cast<Members&>(frame.value.get_ref<Json::object_t&>());
  frame.slot = members.size();
  frame.places.emplace(name, frame.slot);
  members.emplace_back(std::move(name), Json());
  return true;
}

Place Builder::enter_value(bool opens) {
  if (frames_.empty() || !frames_.back().value.is_array()) {
    return Place{frames_.size(), false, 1, opens};
  }
  return Place{frames_.size(), true, ++frames_.back().count, opens};
}

bool Builder::add(Json value) { return admit_value(enter_value(false)) && place(std::move(value)); }

bool Builder::place(Json value) {
  if (frames_.empty()) {
    root_ = std::move(value);
    return true;
  }
  Frame& parent = frames_.back();
  if (parent.value.is_array()) {
    parent.value.get_ref<Json::array_t&>().push_back(std::move(value));
  } else if (parent.slot != kDropped) {
    static_cast<Members&>(parent.value.get_ref<Json::object_t&>())[parent.slot].second =
        std::move(value);
  }
  return true;
}

bool Builder::open(Json container) {
  if (!admit_value(enter_value(true))) return false;
  frames_.emplace_back().value = std::move(container);
  return true;
}

bool Builder::close() {
  Json value = std::move(frames_.back().value);
  // Popped before place(), which stores into whatever frame is then on top: the parent, or root_
  // when none is left.
  frames_.pop_back();
  return place(std::move(value));
}

}  // namespace quorvane::json_builder
