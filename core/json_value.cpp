/*
 * Builds Value trees by two routes that end in the same factories. parse feeds text through
 * nlohmann's SAX parser into TreeBuilder, which attaches each value to the innermost open
 * container; from_nlohmann walks a finished document recursively with convert. Both apply the same
 * depth limit, and failures come back as a Result instead of an exception.
 */
#include "core/json_value.h"

#include <nlohmann/json.hpp>

#include "core/unicode.h"

namespace orlisk::json {

Value Value::boolean(bool b) {
  Value v;
  v.data_ = b;
  return v;
}

Value Value::unsigned_int(std::uint64_t u) {
  Value v;
  v.data_ = u;
  return v;
}

// Keeps one form per number: 5 is Unsigned whichever factory made it. Equality and the range
// checks of the readers depend on this.
Value Value::signed_int(std::int64_t i) {
  if (i >= 0) return unsigned_int(static_cast<std::uint64_t>(i));
  Value v;
  v.data_ = i;
  return v;
}

Value Value::floating(double d) {
  Value v;
  v.data_ = d;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.data_ = std::move(s);
  return v;
}

Value Value::array() { return array(Array{}); }

Value Value::array(Array items) {
  Value v;
  v.data_ = std::move(items);
  return v;
}

Value Value::object() { return object(Object{}); }

Value Value::object(Object members) {
  Value v;
  v.data_ = std::move(members);
  return v;
}

const Value::Object& Value::as_object() const { return std::get<Object>(data_); }
Value::Object& Value::as_object() { return std::get<Object>(data_); }

// Searches from the back, so a repeated key yields the same member that Duplicates::KeepLast would
// choose.
const Value* Value::find(std::string_view key) const {
  if (kind() != Kind::Object) return nullptr;
  const Object& members = as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

// Kinds must match too: integer 1 and float 1.0 are unequal. Objects compare member by member in
// order, so the same keys in another order are unequal.
bool Value::operator==(const Value& other) const { return data_ == other.data_; }

namespace {

// Builds the tree from nlohmann's SAX events. Open containers are reached
// through pointers into their parents' vectors; a parent only grows after
// its open child closed, so those pointers stay valid.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Value root;
  std::string error;

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(Value::boolean(b)); }
  bool number_integer(number_integer_t i) override {
    // nlohmann reports "-0" as the integer 0; it is a float to our readers.
    if (i == 0) return add(Value::floating(-0.0));
    return add(Value::signed_int(i));
  }
  bool number_unsigned(number_unsigned_t u) override { return add(Value::unsigned_int(u)); }
  // An integer too large for 64 bits also arrives here, already turned into a double by nlohmann.
  bool number_float(number_float_t d, const string_t&) override {
    return add(Value::floating(d));
  }
  bool string(string_t& s) override { return add(Value::string(std::move(s))); }
  bool binary(binary_t&) override { return fail_with("binary values are not JSON"); }
  bool start_object(std::size_t) override { return open(Value::object()); }
  // Held until the value's event follows. place() moves it out as soon as that value is attached,
  // so keys inside a nested object can reuse the same field.
  bool key(string_t& k) override {
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_array() override {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& e) override {
    // Drop nlohmann's "[json.exception.parse_error.101] " tag.
    std::string_view what = e.what();
    // The class name and number in the tag vary with the kind of error, so the cut is made at the
    // first "] " rather than at a fixed length.
    if (auto pos = what.find("] "); pos != std::string_view::npos && what.starts_with("[json.")) {
      what.remove_prefix(pos + 2);
    }
    return fail_with(valid_utf8(what));
  }

 private:
  // Returning false makes the parser stop. The first message is kept if another one follows.
  bool fail_with(std::string_view message) {
    if (error.empty()) error = message;
    return false;
  }

  // The parser quotes the offending bytes, which may be ill-formed UTF-8;
  // messages end up in JSON replies, so they must be valid text.
  static std::string valid_utf8(std::string_view s) {
    if (unicode::is_valid_utf8(s)) return std::string(s);
    return unicode::from_u32(unicode::to_u32(s));
  }

  // Attaches a value to the root or the innermost open container and returns its address there.
  // The address holds only until that parent's vector grows again.
  Value* place(Value v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    Value* parent = open_.back();
    if (parent->kind() == Value::Kind::Array) {
      parent->as_array().push_back(std::move(v));
      return &parent->as_array().back();
    }
    parent->as_object().push_back(Member{std::move(pending_key_), std::move(v)});
    return &parent->as_object().back().value;
  }

  bool add(Value v) {
    place(std::move(v));
    return true;
  }

  bool open(Value container) {
    // Checked before anything is attached: with 128 containers open, the 129th is refused. Scalars
    // never count as a level.
    if (open_.size() >= kMaxDepth) return fail_with(kRecursionLimit);
    // place() runs before the push, so the new container is attached to its parent and not to
    // itself.
    open_.push_back(place(std::move(container)));
    return true;
  }

  // Outermost container first; empty before the root opens and after it closes.
  std::vector<Value*> open_;
  std::string pending_key_;
};

// depth is the number of containers around doc. Scalars return before the limit is tested, so a
// number inside 128 arrays converts, but a further array there fails, just as in
// TreeBuilder::open.
Result<Value> convert(const nlohmann::json& doc, std::size_t depth) {
  using T = nlohmann::json::value_t;
  switch (doc.type()) {
    case T::null:
    case T::discarded: return Value();
    case T::boolean: return Value::boolean(doc.get<bool>());
    case T::number_unsigned: return Value::unsigned_int(doc.get<std::uint64_t>());
    case T::number_integer: return Value::signed_int(doc.get<std::int64_t>());
    case T::number_float: return Value::floating(doc.get<double>());
    case T::string: return Value::string(doc.get<std::string>());
    case T::binary: return fail("binary values are not JSON");
    case T::array:
    case T::object: break;
  }
  if (depth >= kMaxDepth) return fail(std::string(kRecursionLimit));
  if (doc.is_array()) {
    Value::Array items;
    items.reserve(doc.size());
    for (const auto& item : doc) {
      auto v = convert(item, depth + 1);
      if (!v) return v;
      items.push_back(std::move(*v));
    }
    return Value::array(std::move(items));
  }
  Value::Object members;
  members.reserve(doc.size());
  // Members follow the iteration order of nlohmann's object, which by default is sorted by key,
  // not the order of any source text.
  for (const auto& [k, item] : doc.items()) {
    auto v = convert(item, depth + 1);
    if (!v) return v;
    members.push_back(Member{k, std::move(*v)});
  }
  return Value::object(std::move(members));
}

}  // namespace

Result<Value> parse(std::string_view text) {
  // nlohmann skips a byte-order mark silently; config.json must not have one.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("expected value at line 1 column 1");
  TreeBuilder builder;
  // Strict mode makes text after the value an error, so "1 2" fails.
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                      nlohmann::json::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) return fail(builder.error.empty() ? std::string("invalid JSON") : builder.error);
  // root is a member, not a local, so without the explicit move the whole tree would be copied.
  return std::move(builder.root);
}

Result<Value> from_nlohmann(const nlohmann::json& doc) { return convert(doc, 0); }

}  // namespace orlisk::json
