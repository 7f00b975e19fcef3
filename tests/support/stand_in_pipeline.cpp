/*
 * Fills the unset fields of PipelineParts one by one, then moves them into a DictationPipeline.
 * Parts the test did set are kept, so config and pairs count for nothing once it passes its own
 * settings.
 */
#include "support/stand_in_pipeline.h"

#include "app/db/db.h"
#include "app/dictation/service_settings.h"
#include "support/engine_parts.h"

namespace orlisk::test {

std::shared_ptr<DictationPipeline> make_pipeline(PipelineParts parts, const AppConfig& config,
                                                 const std::vector<ReplacementPair>& pairs) {
  if (!parts.recognizer) parts.recognizer = std::make_shared<ScriptedRecognizer>();
  if (!parts.rewriter) parts.rewriter = std::make_shared<KeepingRewriter>();
  if (!parts.inserter) parts.inserter = std::make_shared<RecordingInserter>();
  if (!parts.db) parts.db = *Db::open_in_memory();
  if (!parts.settings) {
    // An empty list passes a null dictionary instead of building one.
    parts.settings = std::make_shared<SharedServiceSettings>(
        build_service_settings(config, pairs.empty() ? nullptr : ReplacementDictionary::build(pairs)));
  }
  return std::make_shared<DictationPipeline>(std::move(parts));
}

std::vector<ReplacementPair> stored_pairs(Db& db) {
  std::vector<ReplacementPair> pairs;
  Result<std::vector<Replacement>> stored = db.list_replacements();
  // A failed read looks the same as an empty store.
  if (!stored) return pairs;
  pairs.reserve(stored->size());
  // The strings can be moved out because stored is a local result.
  for (Replacement& r : *stored) pairs.emplace_back(std::move(r.heard), std::move(r.replacement));
  return pairs;
}

}  // namespace orlisk::test
