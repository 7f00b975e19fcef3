// Errors as values.
//
// Anything that can fail returns std::expected<T, Error> (aliases Result<T>
// and Status below); no exception crosses a module border. An Error holds a
// module-defined kind code, its own message (which may already embed its
// cause, as "failed to read config: Permission denied" does), and the context
// messages that outer layers added, innermost first.
//
//   Result<Config> r = load(path);
//   if (!r) return with_context(std::move(r).error(), "settings");
//   // r.error().chain() == "settings: failed to read config: ..."
//
// Commands show outermost(); logs show chain(). Thread rule: plain value.
#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace orlisk {

struct Error {
  Error() = default;
  explicit Error(std::string msg) : message(std::move(msg)) {}
  Error(int k, std::string msg) : kind(k), message(std::move(msg)) {}

  int kind = 0;                      // meaning fixed by the module that made it
  std::string message;               // this error's own text
  std::vector<std::string> context;  // outer messages, innermost first

  // The outermost message: the last context added, else the message.
  const std::string& outermost() const {
    return context.empty() ? message : context.back();
  }
  // Every message, outermost first, joined by ": ".
  std::string chain() const;

  bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// Shorthand for returning a failure: `return fail("no such model");`.
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(int kind, std::string message) {
  return std::unexpected(Error(kind, std::move(message)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// Adds an outer context message and keeps the cause.
inline Error with_context(Error e, std::string ctx) {
  e.context.push_back(std::move(ctx));
  return e;
}
template <class T>
std::expected<T, Error> with_context(std::expected<T, Error> r, std::string ctx) {
  if (!r) r.error().context.push_back(std::move(ctx));
  return r;
}

}  // namespace orlisk
