// The system prompts of the rewrite requests, one per rewrite style.
// Thread rule: constants.
#pragma once

#include <string_view>

namespace orlisk {

// Style "casual": minimal corrections of everyday dictation. Lines end in "\n".
extern const std::string_view kCasualRewritePrompt;
// Style "business": minimal clean-up for business mail. Lines end in "\r\n".
extern const std::string_view kBusinessRewritePrompt;

}  // namespace orlisk
