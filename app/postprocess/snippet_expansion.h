// Voice snippets: a snippet name spoken after the insert-snippet command
// becomes the stored snippet's body, with "{date}" and "{time}" filled in from
// the local clock ("%d.%m.%Y" and "%H:%M").
//
// Thread rule: free functions, safe from any thread; the store lookup takes
// and releases the store's own lock.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace orlisk {

class Db;

// The expanded body of the live snippet named `name`: exactly so named
// first (the store ignores the case of ASCII letters only); else, as
// recognisers punctuate and capitalise, the name without its trailing
// marks (".", "!", "?", "…", ",", ";", ":") in any letter case. None when
// there is no such snippet or the lookup fails; the failure is not reported.
std::optional<std::string> expand_snippet_by_name(Db& db, std::string_view name);

// Fills "{date}" and "{time}" (exactly so spelled) from the local time now.
std::string expand_placeholders(std::string_view tmpl);
// The same for a given local time.
std::string expand_placeholders_at(std::string_view tmpl, const std::tm& local);

}  // namespace orlisk
