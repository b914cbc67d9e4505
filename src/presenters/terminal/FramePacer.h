// When the next frame may go to the terminal. Pure: time is handed in. Frames are capped at
// the VGA's pace, and where the terminal answers, each frame is followed by a request for
// the device attributes and the next waits until it has been answered for all but the last
// frame or two, so what a slow caller sees is never far behind. A terminal that stops
// answering costs one short wait, once: from then on it is paced by the output queue alone.
// A terminal that answers nothing shows neither how fast it reads nor when it has read: its
// frames are held to a budget of bytes a second instead, but for the frame the display
// rests on, which always goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/Blink.h"

namespace presenters::terminal {

class FramePacer {
public:
    // Frames a terminal that answers may have on their way: two while the one on its way is
    // small (a fade step through the palette) or the caller takes it within a few frames'
    // time, which keeps a far line busy (and hides a socket's delayed acknowledgement), and
    // else one.
    static constexpr int kMaxUnanswered = 2;
    static constexpr std::size_t kSmallFrameBytes = 512;
    // A frame this big or bigger tells how fast the caller takes bytes; a small one, only how
    // far away it is.
    static constexpr std::size_t kMeasuringFrameBytes = 2048;
    // How long an answer may be late before the terminal is taken for one that has stopped
    // answering: a few of the probe's round trips, within these bounds, and on top the time
    // the caller needs for the frame's bytes, at the rate it has shown (before a big frame
    // has measured it, at the rate the probe's own bytes went and came back at).
    static constexpr std::uint64_t kAnswerWaitMinUs = 250'000;
    static constexpr std::uint64_t kAnswerWaitMaxUs = 1'000'000;
    // A caller that answers nothing may be a modem's behind telnetd, whose socket buffers
    // take whatever is written: it costs nothing to write and the caller reads it all, late.
    // Its line's rate cannot be seen (the pty's output queue stays empty behind a relay), so
    // the slowest line served is assumed, 56 kbit/s (7,000 bytes a second), and the frames on
    // the way to a picture get a part of it: the rest carries the picture the display rests
    // on, so a change ends within about twice its time on such a line, its last frame exact.
    static constexpr std::uint64_t kSilentBytesPerSecond = 2000;
    static constexpr std::int64_t kSilentBurstBytes = 1200;
    static constexpr std::uint64_t kSlowestLineBytesPerSecond = 7000;
    // A frame no bigger than erasing every row -- a screen faded to black, a field's echo --
    // goes even on credit (as far as a burst's worth of debt): what it shows is worth its few
    // bytes, and the picture after it costs no more for it.
    static constexpr std::size_t kSilentSmallBytes = 320;
    // The display unchanged this long: the frame is the one it rests on, and goes whatever it
    // costs (the debt is paid by the frames between of the next change).
    static constexpr std::uint64_t kStillUs = 2 * pc::kFrameIntervalUs;
    // A display that never rests (fades one after another) still shows a frame this often.
    static constexpr std::uint64_t kLongestHoldUs = 1'000'000;

    // The terminal answers each frame (the probe's attributes came back): the probe's
    // `probeBytes` came back answered `roundTripUs` after they went. Without effect once the
    // terminal has stopped answering: that lasts the run.
    void Acknowledged(bool acknowledges, std::uint64_t roundTripUs, std::size_t probeBytes = 0);
    bool acknowledges() const { return acknowledges_; }
    bool fellBack() const { return fellBack_; }
    // The frames go by the byte budget: the terminal said it answers nothing, or stopped.
    bool budgeted() const { return budgeted_; }
    // Whether a frame of `bytes` may go at `nowUs`, the display having last changed at
    // `changedAtUs` and frames held back since `heldSinceUs`: always where not budgeted,
    // where the display rests or where frames have been held the longest; else within the
    // budget.
    bool MaySend(std::uint64_t nowUs, std::size_t bytes, std::uint64_t changedAtUs, std::uint64_t heldSinceUs) const;
    // When a frame of `bytes` held back by the budget may go, unchanged display assumed.
    std::uint64_t HeldFrameAt(std::size_t bytes, std::uint64_t changedAtUs, std::uint64_t heldSinceUs) const;

    // A frame has to wait for the answers owed.
    bool Awaiting() const;
    // The frame-rate cap has passed since the last frame.
    bool IntervalPassed(std::uint64_t nowUs) const;
    std::uint64_t nextFrameAt() const;
    // A frame of `bytes` went at `nowUs`; `withRequest` it was followed by the attributes'
    // request (the terminal acknowledges, and the frame had bytes).
    void Sent(std::uint64_t nowUs, std::size_t bytes, bool withRequest);
    // Bytes went to the terminal: it is still reading, and the wait for an answer runs from
    // the last of them.
    void Progress(std::uint64_t nowUs);
    // The primary attributes came back: the oldest frame owed is answered.
    void Answered(std::uint64_t nowUs);
    // When Tick next has something to do (an answer given up on); 0 for nothing.
    std::uint64_t Deadline() const;
    void Tick(std::uint64_t nowUs);
    // The answers owed will not come (they went to a shell while the terminal was given back).
    void Forget() { unanswered_ = 0; }

    int unanswered() const { return unanswered_; }
    std::uint64_t callerBytesPerSecond() const { return callerBytesPerSecond_; }

private:
    std::uint64_t AnswerWait() const;
    std::int64_t Credit(std::uint64_t nowUs) const;

    bool acknowledges_ = false;
    bool fellBack_ = false;
    bool budgeted_ = false;
    // The budget's bytes at creditAt_ (below nothing: a debt).
    std::int64_t credit_ = kSilentBurstBytes;
    std::uint64_t creditAt_ = 0;
    std::uint64_t roundTripUs_ = 0;
    std::size_t probeBytes_ = 0;
    std::uint64_t lastFrameAt_ = 0;
    bool anyFrame_ = false;
    // The frames on their way, oldest first, and how fast the caller took the last big one.
    struct Sent_ {
        std::uint64_t at = 0;
        std::size_t bytes = 0;
    };
    std::array<Sent_, kMaxUnanswered> sent_{};
    int unanswered_ = 0;
    std::size_t lastFrameBytes_ = 0;
    // Bytes of the frames sent without a request since the last with one: the terminal reads
    // them before it can answer the next request.
    std::size_t unrequestedBytes_ = 0;
    std::uint64_t callerBytesPerSecond_ = 0;
    // Since when the oldest frame owed has waited (or the last answer came).
    std::uint64_t answerWaitSince_ = 0;
};

}  // namespace presenters::terminal
