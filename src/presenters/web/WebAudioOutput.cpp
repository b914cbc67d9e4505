/*
 * Starts and stops the page's audio, and turns the source's interleaved 16-bit frames into the
 * planar floats the page reads.
 */
#include "presenters/web/WebAudioOutput.h"

#include <emscripten.h>

namespace presenters::web {

namespace {

EM_JS(int, PageHasWebAudio, (), { return typeof AudioContext !== 'undefined' ? 1 : 0; });
EM_JS(void, PageStartAudio, (int rate), { Module.zyphStartAudio(rate); });
EM_JS(void, PageStopAudio, (), { Module.zyphStopAudio(); });

}  // namespace

bool WebAudioOutput::Open() { return PageHasWebAudio() != 0; }

void WebAudioOutput::Start(sound::AudioSource& source) {
    source_ = &source;
    started_ = true;
    PageStartAudio(sound::kOutputRate);
}

void WebAudioOutput::Close() {
    // A second Close, or one before Start, does nothing.
    if (!started_) return;
    PageStopAudio();
    started_ = false;
    source_ = nullptr;
}

void WebAudioOutput::Pull(int frames) {
    const auto count = static_cast<std::size_t>(frames);
    stereo_.resize(count * 2);
    channels_.resize(count * 2);
    // A pull before Start or after Close gives silence.
    if (source_) source_->Fill(stereo_.data(), count);
    else stereo_.assign(count * 2, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // Right follows the whole of left: with 4 frames, frame 1 goes to indexes 1 and 5. A
        // sample of -32768 becomes -1.0.
        channels_[i] = static_cast<float>(stereo_[2 * i]) / 32768.0f;
        channels_[count + i] = static_cast<float>(stereo_[2 * i + 1]) / 32768.0f;
    }
}

}  // namespace presenters::web
