/*
 * Adds counting limits to the shared JSON builder, whose hooks ask before a value or member name
 * is stored; a false answer ends the parse.
 */
#include "core/bounded_json.h"

#include "core/json_builder.h"

namespace quorvane::bounded_json {
namespace {

class BoundedBuilder final : public json_builder::Builder {
 public:
  explicit BoundedBuilder(const Bounds& bounds)
      : Builder(json_builder::RepeatedName::KeepLastValue), bounds_(bounds) {}

 private:
  bool admit_value(const json_builder::Place& place) override {
    if (++values_ > bounds_.values) return false;
    // The place's depth counts the containers already open, so with a bound of 16 the seventeenth
    // is refused, while a plain value inside the sixteenth still passes.
    if (place.opens && place.depth >= bounds_.depth) return false;
    return !place.in_array || place.count <= bounds_.array_elements;
  }
  bool admit_name(const json_builder::Place& place, std::string_view, bool) override {
    return place.count <= bounds_.object_members;
  }

  const Bounds& bounds_;
  std::size_t values_ = 0;
};

}  // namespace

std::optional<Json> parse(std::string_view text, const Bounds& bounds) {
  return BoundedBuilder(bounds).read(text);
}

}  // namespace quorvane::bounded_json
