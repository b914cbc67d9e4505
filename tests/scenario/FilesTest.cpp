// Files on the host that DOS never had: FIFOs, devices, links, the owner's write permission as
// the read-only attribute, and the line dropping while a form has answers in its buffer.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "presenters/testmachine/TestMachine.h"
#include "program/shell/Shell.h"

using presenters::testmachine::TestMachine;

namespace {

const std::string kRequestHead = " zyph  [ReQueSTS]\r\n\r\n";
const char* const kRequestLabels[] = {"bbs name       : ", "sops name      : ", "bbss #        : ",
                                      "nup / affils   : "};

// Music off, a key for the intro, then the modding request with these fields ended.
void StartRequest(TestMachine& tm, const std::vector<std::string>& ended) {
    tm.Type("n 3");
    for (const std::string& answer : ended) tm.Type(answer + "\r");
}

// The request form's file after these answers (the phone typed as its ten digits).
std::string RequestLines(const std::vector<std::string>& answers) {
    std::string out = kRequestHead;
    for (std::size_t i = 0; i < answers.size(); ++i) out += kRequestLabels[i] + answers[i] + "\r\n";
    return out;
}

// A FIFO's read end, never read from unless the test does.
class Fifo {
public:
    explicit Fifo(const std::string& path) : path_(path) { EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0); }
    ~Fifo() {
        if (reader_ >= 0) ::close(reader_);
    }
    void OpenReader() { reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK); }
    // Fills the pipe to the brim through a writer of the test's own.
    void Fill() {
        const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        const std::string block(4096, 'x');
        while (::write(writer, block.data(), block.size()) > 0) {
        }
        const char one = 'x';
        while (::write(writer, &one, 1) > 0) {
        }
        ::close(writer);
    }
    std::string ReadAll() {
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(reader_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }

private:
    std::string path_;
    int reader_ = -1;
};

}  // namespace

TEST(Files, TheLineDroppingKeepsEveryEndedAnswerWhereCtrlBreakKeepsWholeBlocksOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> ended;
        std::vector<std::string> written;  // as they stand in the file
        std::string halfTyped;
    } cases[] = {
        {"before the first field ends", {}, {}, "THE G"},
        {"three fields ended, the fourth half typed", {"THE GRID", "OPERATOR", "5551234567"},
         {"THE GRID", "OPERATOR", "[555]123-4567"}, "NU"},
        // Head and the first two lines fill the buffer exactly: 128 bytes on the disk before
        // the third line.
        {"a block on the disk already", {std::string(34, 'A'), std::string(35, 'B'), "5551234567"},
         {std::string(34, 'A'), std::string(35, 'B'), "[555]123-4567"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string all = RequestLines(c.written);
        {
            TestMachine tm;
            StartRequest(tm, c.ended);
            tm.Type(c.halfTyped);
            tm.HangUp();
            tm.Type("x");
            EXPECT_EQ(tm.Run(RunShell), TestMachine::kHungUp);
            EXPECT_EQ(tm.ReadFile("zyph_bbs.req"), all);
        }
        {
            TestMachine tm;
            StartRequest(tm, c.ended);
            tm.Type(c.halfTyped);
            tm.TypeBreak();
            EXPECT_EQ(tm.Run(RunShell), 255);
            EXPECT_EQ(tm.ReadFile("zyph_bbs.req"), all.substr(0, all.size() / 128 * 128));
        }
    }
}

TEST(Files, AHangUpAfterTheFormHasEndedChangesNothing) {
    TestMachine tm;
    StartRequest(tm, {"THE GRID", "", "", "", "", "", "", ""});
    tm.HangUp();
    EXPECT_EQ(tm.Run(RunShell), TestMachine::kHungUp);
    const std::string file = tm.ReadFile("zyph_bbs.req");
    EXPECT_EQ(file.substr(0, kRequestHead.size() + 27), kRequestHead + "bbs name       : THE GRID\r\n");
    EXPECT_EQ(file.size(), 160u);  // written once, at the close
}

TEST(Files, AFileItsOwnerMayNotWriteIsReadOnlyForEveryoneAndStaysUnchanged) {
    struct Case {
        mode_t mode;
        int code;
    } cases[] = {{0444, 5}, {0555, 5}, {0466, 5}, {0066, 5}, {0644, 0}, {0200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode);
        TestMachine tm;
        tm.WriteFile("zyph_bbs.req", "earlier answers\r\n");
        ASSERT_EQ(::chmod(tm.FilePath("zyph_bbs.req").c_str(), c.mode), 0);
        StartRequest(tm, {"", "", "", "", "", "", "", ""});
        tm.Type("x");
        EXPECT_EQ(tm.Run(RunShell), c.code);
        ::chmod(tm.FilePath("zyph_bbs.req").c_str(), 0644);
        if (c.code != 0) {
            EXPECT_EQ(tm.KeysLeft(), 9u);  // ended at the create: not one field was read
            EXPECT_EQ(tm.ReadFile("zyph_bbs.req"), "earlier answers\r\n");
        } else {
            EXPECT_EQ(tm.ReadFile("zyph_bbs.req").substr(0, kRequestHead.size()), kRequestHead);
        }
    }
}

// What a run writing an answer file holds on it, taken as another run would take it.
bool HeldByAnotherRun(const std::string& path) {
    const int probe = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(probe);
    return held;
}

TEST(Files, AnAnswerFileAnotherRunHasOpenIsRefusedAndLeftAsItWas) {
    {
        SCOPED_TRACE("held by another run");
        TestMachine tm;
        tm.WriteFile("zyph_bbs.req", "the other run's answers\r\n");
        const int other = ::open(tm.FilePath("zyph_bbs.req").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        StartRequest(tm, {"", "", "", "", "", "", "", ""});
        tm.Type("x");
        EXPECT_EQ(tm.Run(RunShell), 5);
        EXPECT_EQ(tm.KeysLeft(), 9u);  // ended at the create, on the menu
        EXPECT_EQ(tm.ReadFile("zyph_bbs.req"), "the other run's answers\r\n");
        ::close(other);
    }
    {
        SCOPED_TRACE("held by this run from its create to its close");
        TestMachine tm;
        tm.Type("n 3");
        tm.LookAt([&] { EXPECT_TRUE(HeldByAnotherRun(tm.FilePath("zyph_bbs.req"))); });
        tm.Type("\r\r\r\r\r\r\r\r");
        tm.LookAt([&] { EXPECT_FALSE(HeldByAnotherRun(tm.FilePath("zyph_bbs.req"))); });
        tm.Type("x");
        EXPECT_EQ(tm.Run(RunShell), 0);
    }
}

TEST(Files, AFileMadeUnderAUmaskThatTakesTheOwnersWriteBitIsStillWritten) {
    TestMachine tm;
    const mode_t saved = ::umask(0277);
    StartRequest(tm, {"THE GRID", "", "", "", "", "", "", ""});
    tm.Type("x");
    const int code = tm.Run(RunShell);
    ::umask(saved);
    EXPECT_EQ(code, 0);
    ::chmod(tm.FilePath("zyph_bbs.req").c_str(), 0644);
    EXPECT_EQ(tm.ReadFile("zyph_bbs.req").size(), 160u);
}

TEST(Files, AFifoAsTheAnswerFile) {
    {
        SCOPED_TRACE("no reader: drive not ready, at once, on the menu");
        TestMachine tm;
        Fifo fifo(tm.FilePath("zyph_bbs.req"));
        StartRequest(tm, {"THE GRID"});
        tm.Type("x");
        EXPECT_EQ(tm.Run(RunShell), 152);
        EXPECT_EQ(tm.KeysLeft(), 10u);
        EXPECT_EQ(tm.sleeps().size(), 128u);  // the intro's and the menu's fades, no more
    }
    {
        SCOPED_TRACE("a reader: the answers go to it");
        TestMachine tm;
        Fifo fifo(tm.FilePath("zyph_bbs.req"));
        fifo.OpenReader();
        StartRequest(tm, {"THE GRID", "OPERATOR", "5551234567", "", "HOMEBREW", "NEW MENU SET", "", ""});
        tm.Type("x");
        EXPECT_EQ(tm.Run(RunShell), 0);
        const std::string got = fifo.ReadAll();
        EXPECT_EQ(got.size(), 200u);
        EXPECT_EQ(got.substr(0, kRequestHead.size() + 27), kRequestHead + "bbs name       : THE GRID\r\n");
    }
    {
        SCOPED_TRACE("a reader that takes nothing does not hold up the end of the line");
        TestMachine tm;
        Fifo fifo(tm.FilePath("zyph_bbs.req"));
        fifo.OpenReader();
        fifo.Fill();
        StartRequest(tm, {"THE GRID", "OPERATOR"});
        tm.HangUp();
        EXPECT_EQ(tm.Run(RunShell), TestMachine::kHungUp);
    }
}

TEST(Files, OnlyARegularFileOpensForReading) {
    TestMachine tm;
    tm.WriteFile("plain", "module bytes");
    ASSERT_EQ(::mkdir(tm.FilePath("folder").c_str(), 0777), 0);
    Fifo fifo(tm.FilePath("fifo"));  // with no writer: an open for reading would wait for one
    ASSERT_EQ(::symlink("/dev/null", tm.FilePath("device").c_str()), 0);
    ASSERT_EQ(::symlink("plain", tm.FilePath("link to plain").c_str()), 0);
    struct Case {
        const char* name;
        std::uint16_t code;
    } cases[] = {{"plain", 0}, {"link to plain", 0}, {"folder", 5}, {"fifo", 5}, {"device", 5}, {"missing", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pc::DosResult r = tm.machine().dos.Open(c.name);
        EXPECT_EQ(r.code, c.code);
        if (r.code == 0) {
            std::uint8_t bytes[32];
            EXPECT_EQ(tm.machine().dos.Read(r.value, bytes, sizeof bytes).value, 12u);
            EXPECT_EQ(tm.machine().dos.Close(r.value).code, 0);
        }
    }
}

namespace {

TestMachine* alarmMachine;
volatile std::sig_atomic_t alarms;

// The first alarm only cuts the write short; the second is the host telling the run to end.
void OnAlarm(int) {
    alarms = alarms + 1;
    if (alarms == 2) alarmMachine->RequestEnd();
}

}  // namespace

TEST(Files, AnInterruptedWriteIsTriedAgainUntilTheRunIsToldToEnd) {
    TestMachine tm;
    Fifo fifo(tm.FilePath("slow"));
    fifo.OpenReader();
    const pc::DosResult made = tm.machine().dos.Create("slow");
    ASSERT_EQ(made.code, 0);
    fifo.Fill();  // from here a write waits for a reader that never reads

    alarmMachine = &tm;
    alarms = 0;
    struct sigaction sa {}, saved {};
    sa.sa_handler = OnAlarm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the write comes back with EINTR
    ASSERT_EQ(::sigaction(SIGALRM, &sa, &saved), 0);
    itimerval every50ms{{0, 50'000}, {0, 50'000}};
    ::setitimer(ITIMER_REAL, &every50ms, nullptr);

    const std::uint8_t line[] = "bbs name       : THE GRID\r\n";
    const pc::DosResult r = tm.machine().dos.Write(made.value, line, sizeof line - 1);

    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &saved, nullptr);
    EXPECT_GE(alarms, 2);  // the first interruption was tried again
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.value, 0u);
}

TEST(Files, ASymlinkInTheCreatedFilesPlaceIsRefusedAndWhatItPointsAtUntouched) {
    TestMachine tm;
    tm.WriteFile("target", "kept");
    ASSERT_EQ(::symlink("target", tm.FilePath("to a file").c_str()), 0);
    ASSERT_EQ(::symlink("made", tm.FilePath("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", tm.FilePath("to a device").c_str()), 0);
    for (const char* name : {"to a file", "dangling", "to a device"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tm.machine().dos.Create(name).code, 5);
    }
    EXPECT_EQ(tm.ReadFile("target"), "kept");
    struct stat st;
    EXPECT_NE(::lstat(tm.FilePath("made").c_str(), &st), 0);
    // A plain file of the same name is still emptied and written, as DOS does.
    tm.WriteFile("plain", "older and longer");
    const pc::DosResult made = tm.machine().dos.Create("plain");
    ASSERT_EQ(made.code, 0);
    EXPECT_EQ(tm.machine().dos.Write(made.value, reinterpret_cast<const std::uint8_t*>("new"), 3).code, 0);
    EXPECT_EQ(tm.machine().dos.Close(made.value).code, 0);
    EXPECT_EQ(tm.ReadFile("plain"), "new");
}
