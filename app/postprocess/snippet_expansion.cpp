#include "app/postprocess/snippet_expansion.h"

#include <array>
#include <chrono>

#include "app/db/db.h"

namespace orlisk {

namespace {

std::string format_tm(const std::tm& t, const char* fmt) {
  std::array<char, 64> buf{};
  std::size_t n = std::strftime(buf.data(), buf.size(), fmt, &t);
  return std::string(buf.data(), n);
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(from, start);
    if (at == std::string_view::npos) break;
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::optional<std::string> expand_snippet_by_name(Db& db, std::string_view name) {
  Result<std::optional<Snippet>> found = db.find_snippet_by_name(name);
  if (!found || !*found) return std::nullopt;
  return expand_placeholders((*found)->body);
}

std::string expand_placeholders_at(std::string_view tmpl, const std::tm& local) {
  std::string with_date = replace_all(tmpl, "{date}", format_tm(local, "%d.%m.%Y"));
  return replace_all(with_date, "{time}", format_tm(local, "%H:%M"));
}

std::string expand_placeholders(std::string_view tmpl) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return expand_placeholders_at(tmpl, local);
}

}  // namespace orlisk
