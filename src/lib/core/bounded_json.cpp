#include "core/bounded_json.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvane::bounded_json {
namespace {

// Builds the value from parser events, counting as it goes. Objects are filled through their
// member list directly: the object's own insert compares a new name with every earlier one,
// which makes a wide object cost the square of its width; a hash of the names seen does not.
class BoundedBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit BoundedBuilder(const Bounds& bounds) : bounds_(bounds) {}

  bool null() override { return admit() && add(Json(nullptr)); }
  bool boolean(bool value) override { return admit() && add(Json(value)); }
  bool number_integer(number_integer_t value) override { return admit() && add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return admit() && add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override {
    return admit() && add(Json(value));
  }
  bool string(string_t& value) override { return admit() && add(Json(std::move(value))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& name) override {
    Frame& frame = frames_.back();
    if (++frame.count > bounds_.object_members) return false;
    auto& members = static_cast<Members&>(frame.value.get_ref<Json::object_t&>());
    const auto [seen, is_new] = frame.places.try_emplace(name, members.size());
    if (is_new) members.emplace_back(std::move(name), Json());
    frame.slot = seen->second;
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
  using Members = Json::object_t::Container;

  struct Frame {
    Json value;
    std::size_t count = 0;  // members or elements read so far, repeated names included
    std::unordered_map<std::string, std::size_t> places;  // an object's names: place in members
    std::size_t slot = 0;  // an object's member whose value comes next
  };

  // Places `value`: the root, an array's next element, or the value of the
  // member whose name came last.
  bool add(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& parent = frames_.back();
    if (parent.value.is_object()) {
      auto& members = static_cast<Members&>(parent.value.get_ref<Json::object_t&>());
      members[parent.slot].second = std::move(value);
    } else {
      parent.value.get_ref<Json::array_t&>().push_back(std::move(value));
    }
    return true;
  }
  // Counts one more value, before it is placed or, for an object or array, opened.
  bool admit() {
    if (++values_ > bounds_.values) return false;
    if (frames_.empty() || frames_.back().value.is_object()) return true;
    return ++frames_.back().count <= bounds_.array_elements;
  }
  bool open(Json container) {
    if (frames_.size() >= bounds_.depth || !admit()) return false;
    frames_.emplace_back().value = std::move(container);
    return true;
  }
  bool close() {
    Json value = std::move(frames_.back().value);
    frames_.pop_back();
    return add(std::move(value));
  }

  const Bounds& bounds_;
  std::vector<Frame> frames_;
  std::size_t values_ = 0;
  std::optional<Json> root_;
};

}  // namespace

std::optional<Json> parse(std::string_view text, const Bounds& bounds) {
  BoundedBuilder builder(bounds);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                  nlohmann::detail::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false);
  if (!ok) return std::nullopt;
  return builder.take();
}

}  // namespace quorvane::bounded_json
