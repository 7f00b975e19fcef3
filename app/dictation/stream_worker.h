// The streaming worker: finishes one streaming recording after the hotkey is
// let go. It claims the pipeline's busy flag, closes the last segment, waits
// for the segment answers and runs the text stages on the joined text, or
// recognises the whole recording in the batch path when the stream gave no
// usable text.
//
//   start_stream_worker(pipeline, session, std::move(tail));   // loop thread
//
// Thread rule: start_stream_worker is called by the dictation loop; the
// worker is an unnamed detached thread that owns its references to the
// pipeline and the session, so neither dies before it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/stt/streaming/streaming_session.h"

namespace orlisk {

class DictationPipeline;

// Finishes one streaming recording; returns when it is done, dropped or
// cancelled. Never fails towards its caller.
void process_streamed_recording(DictationPipeline& pipeline, StreamingSession& session,
                                std::vector<std::int16_t> tail,
                                std::chrono::milliseconds deadline = kStreamDeadline);

// Starts the unnamed worker thread running process_streamed_recording. When
// the thread cannot be created, the session is closed, the failure logged
// and shown on the overlay.
void start_stream_worker(std::shared_ptr<DictationPipeline> pipeline,
                         std::shared_ptr<StreamingSession> session,
                         std::vector<std::int16_t> tail);

}  // namespace orlisk
