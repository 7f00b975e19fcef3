// A dictation pipeline for tests and benchmarks of the engine's logic,
// built from the parts a test cares about; engine_parts.h's stand-ins fill
// the rest: a ScriptedRecognizer, a KeepingRewriter, a RecordingInserter and
// a store in memory. The overlay has no stand-in here (the test owns its
// OverlayRecorder).
//
//   test::OverlayRecorder overlay;
//   auto pipeline = test::make_pipeline({.inserter = inserter, .overlay = overlay.controller()},
//                                       config, test::stored_pairs(*db));
//
// Thread rule: plain functions; any thread.
#pragma once

#include <memory>
#include <vector>

#include "app/dictation/dictation_pipeline.h"
#include "app/postprocess/replacement_dictionary.h"
#include "core/config.h"

namespace orlisk::test {

// The pipeline of `parts`, each unset part a stand-in; unset settings are
// built from `config` with the replacement dictionary of `pairs`.
std::shared_ptr<DictationPipeline> make_pipeline(PipelineParts parts,
                                                 const AppConfig& config = default_config(),
                                                 const std::vector<ReplacementPair>& pairs = {});

// The replacement pairs the store holds (a new store: the demo entries);
// none when they cannot be read.
std::vector<ReplacementPair> stored_pairs(Db& db);

}  // namespace orlisk::test
