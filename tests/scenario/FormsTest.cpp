// The three forms run through the whole shell on the test machine: the answer files byte
// for byte, the fades around a form, and the ways a form's run can end early.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "program/console/Console.h"
#include "program/forms/FormDefinition.h"
#include "presenters/testmachine/TestMachine.h"
#include "program/screens/ScreenImages.h"
#include "program/shell/Shell.h"

using presenters::testmachine::TestMachine;

namespace {

constexpr int kPhone = -1;  // a width standing for the phone template

struct FormCase {
    const char* name;
    char menuKey;
    const char* fileName;
    std::string header;
    std::vector<std::string> labels;
    std::vector<int> widths;
    std::size_t emptySize;
    std::size_t fullSize;
};

const FormCase kMember = {
    "member", '1', "Zyph_mem.APP", "zyph Application [MeMBeR]",
    {"/\xB4LiaS         : ", "\xE2" "eaL NaMe      : ", "aGe            : ", "aDD\xE2" "eSS        : ",
     "DaTa \x9FoNe#     : ", "Voi\x9B" "e \x9FoNe#    : ", "TiMe ZoNe      : ", "\x9BouNTRy        : ",
     "H/d SPa\x9B" "e      : ", "\x9BoMPs SPeCS    : ", "MoDeM SPeeD    : ", "FaVoRiTe bBS : : ",
     "yrs bbsing     : ", "THeY Do :      : ", "YeaRS doiNG iT : ", "oTHeR aFFiLS   : "},
    {19, 19, 19, 19, kPhone, kPhone, 19, 19, 15, 15, 15, 15, 5, 15, 15, 15}, 335, 583};

const FormCase kSite = {
    "site", '2', "zyph_bbs.APP", "zyph Application [SiTES]",
    {"bbs name       : ", "sops name      : ", "sops affils    : ", "location       : ", "top baud       : ",
     "h/d space      : ", "# of nodes     : ", "nodes #s       : ", "bbs type       : ", "bbss affils    : ",
     "# of uzersD    : ", "kalz a day     : "},
    {19, 19, 19, 19, 19, 19, 19, 19, 15, 15, 15, 15}, 256, 468};

const FormCase kRequest = {
    "request", '3', "zyph_bbs.req", " zyph  [ReQueSTS]",
    {"bbs name       : ", "sops name      : ", "bbss #        : ", "nup / affils   : ", "bbs program    : ",
     "request : ", "        : ", "        : "},
    {34, 35, kPhone, 34, 35, 19, 19, 19}, 152, 359};

const FormCase* const kForms[] = {&kMember, &kSite, &kRequest};

std::string Crlf(std::string line) { return line + "\r\n"; }

std::string ExpectedFile(const FormCase& form, const std::vector<std::string>& answers) {
    std::string out = Crlf(form.header) + Crlf("");
    for (std::size_t i = 0; i < form.labels.size(); ++i) out += Crlf(form.labels[i] + answers[i]);
    return out;
}

std::vector<std::string> EmptyAnswers(const FormCase& form) {
    std::vector<std::string> answers;
    for (int w : form.widths) answers.push_back(w == kPhone ? "[" : "");
    return answers;
}

// A different letter for each field, three more than fit: the surplus must go nowhere.
std::string Overtyped(std::size_t field, int width) {
    if (width == kPhone) return "555123456799";
    return std::string(static_cast<std::size_t>(width) + 3, static_cast<char>('A' + field));
}

std::string FullAnswer(std::size_t field, int width) {
    if (width == kPhone) return "[555]123-4567";
    return std::string(static_cast<std::size_t>(width), static_cast<char>('A' + field));
}

// Music off, a key for the intro.
void StartShell(TestMachine& tm) { tm.Type("n "); }

void FillForm(TestMachine& tm, const FormCase& form, const std::vector<std::string>& typed) {
    tm.TypeByte(static_cast<std::uint8_t>(form.menuKey));
    for (const std::string& keys : typed) {
        tm.Type(keys);
        tm.TypeByte(13);
    }
}

void FillFull(TestMachine& tm, const FormCase& form) {
    std::vector<std::string> typed;
    for (std::size_t i = 0; i < form.widths.size(); ++i) typed.push_back(Overtyped(i, form.widths[i]));
    FillForm(tm, form, typed);
}

std::vector<std::string> FullAnswers(const FormCase& form) {
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < form.widths.size(); ++i) answers.push_back(FullAnswer(i, form.widths[i]));
    return answers;
}

void FillEmpty(TestMachine& tm, const FormCase& form) {
    FillForm(tm, form, std::vector<std::string>(form.widths.size(), ""));
}

bool ScreenShows(const TestMachine& tm, const ScreenImage& image, int fromRow = 1, int toRow = 25) {
    for (int row = fromRow; row <= toRow; ++row)
        for (int column = 1; column <= 80; ++column) {
            const int cell = ((row - 1) * 80 + column - 1) * 2;
            if (tm.CharAt(column, row) != image.bytes[cell] || tm.AttributeAt(column, row) != image.bytes[cell + 1])
                return false;
        }
    return true;
}

// The screen read on from a cell, row after row.
std::string ScreenFrom(const TestMachine& tm, int column, int row, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const int cell = (row - 1) * 80 + column - 1 + i;
        out += static_cast<char>(tm.CharAt(cell % 80 + 1, cell / 80 + 1));
    }
    return out;
}

// The runtime error report written at (column, row): "Runtime error NNN at SSSS:OOOO."
// and a line end, which leaves the cursor in column 1 of the next row.
void ExpectReport(const TestMachine& tm, int column, int row, const std::string& code) {
    const std::string report = ScreenFrom(tm, column, row, 31);
    EXPECT_EQ(report.substr(0, 21), "Runtime error " + code + " at ");
    EXPECT_EQ(report[25], ':');
    EXPECT_EQ(report[30], '.');
    const int end = (row - 1) * 80 + column - 1 + 31;
    EXPECT_EQ(tm.CursorColumn(), 1);
    EXPECT_EQ(tm.CursorRow(), end / 80 + 2);
}

// The file-size limit stands in for a full disk; it holds for the test's life only.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

}  // namespace

TEST(Forms, EmptyAndFullAnswerFilesByteForByte) {
    for (const FormCase* form : kForms) {
        SCOPED_TRACE(form->name);
        {
            TestMachine tm;
            StartShell(tm);
            FillEmpty(tm, *form);
            tm.Type("x");
            EXPECT_EQ(tm.Run(RunShell), 0);
            EXPECT_EQ(tm.KeysLeft(), 0u);
            const std::string file = tm.ReadFile(form->fileName);
            EXPECT_EQ(file, ExpectedFile(*form, EmptyAnswers(*form)));
            EXPECT_EQ(file.size(), form->emptySize);
        }
        {
            TestMachine tm;
            StartShell(tm);
            FillFull(tm, *form);
            tm.Type("x");
            EXPECT_EQ(tm.Run(RunShell), 0);
            EXPECT_EQ(tm.KeysLeft(), 0u);
            const std::string file = tm.ReadFile(form->fileName);
            EXPECT_EQ(file, ExpectedFile(*form, FullAnswers(*form)));
            EXPECT_EQ(file.size(), form->fullSize);
        }
    }
}

TEST(Forms, RequestWorkedExample) {
    TestMachine tm;
    StartShell(tm);
    FillForm(tm, kRequest, {"THE GRID", "OPERATOR", "5551234567", "", "HOMEBREW", "NEW MENU SET", "", ""});
    tm.Type("x");
    EXPECT_EQ(tm.Run(RunShell), 0);
    const std::string expected = " zyph  [ReQueSTS]\r\n"
                                 "\r\n"
                                 "bbs name       : THE GRID\r\n"
                                 "sops name      : OPERATOR\r\n"
                                 "bbss #        : [555]123-4567\r\n"
                                 "nup / affils   : \r\n"
                                 "bbs program    : HOMEBREW\r\n"
                                 "request : NEW MENU SET\r\n"
                                 "        : \r\n"
                                 "        : \r\n";
    const std::string file = tm.ReadFile("zyph_bbs.req");
    EXPECT_EQ(file, expected);
    ASSERT_EQ(file.size(), 200u);
    const std::uint8_t line5[] = {0x62, 0x62, 0x73, 0x73, 0x20, 0x23, 0x20, 0x20, 0x20, 0x20, 0x20,
                                  0x20, 0x20, 0x20, 0x3A, 0x20, 0x5B, 0x35, 0x35, 0x35, 0x5D, 0x31,
                                  0x32, 0x33, 0x2D, 0x34, 0x35, 0x36, 0x37, 0x0D, 0x0A};
    const std::size_t at = file.find("bbss");
    ASSERT_NE(at, std::string::npos);
    for (std::size_t i = 0; i < sizeof line5; ++i) EXPECT_EQ(static_cast<std::uint8_t>(file[at + i]), line5[i]) << i;
}

TEST(Forms, OnlyCarriageReturnsAreTakenOut) {
    TestMachine tm;
    StartShell(tm);
    tm.TypeByte('3');
    // Line feed, tab, Esc, an arrow key's two halves, bytes above 127, an end-of-file byte.
    for (int b : {10, 9, 27}) tm.TypeByte(static_cast<std::uint8_t>(b));
    tm.TypeExtended(75);
    for (int b : {0x82, 0xB0, 0xFF, 0x1A, 13}) tm.TypeByte(static_cast<std::uint8_t>(b));
    tm.Type("ab\r");  // field 2: the Enter stored in place 3 goes
    tm.Type("55\r");  // field 3: the CR goes, the ] after it stays
    tm.Type("\r\r\r\r\rx");
    EXPECT_EQ(tm.Run(RunShell), 0);
    std::vector<std::string> answers = EmptyAnswers(kRequest);
    answers[0] = std::string("\n\t\x1B\0K\x82\xB0\xFF\x1A", 9);
    answers[1] = "ab";
    answers[2] = "[55]";
    EXPECT_EQ(tm.ReadFile("zyph_bbs.req"), ExpectedFile(kRequest, answers));
}

TEST(Forms, ASecondRunReplacesTheFirstAndLeavesTheOtherFilesAlone) {
    TestMachine tm;
    tm.WriteFile("zyph_bbs.APP", "site answers");
    tm.WriteFile("zyph_bbs.req", "request answers");
    StartShell(tm);
    FillFull(tm, kMember);
    FillEmpty(tm, kMember);
    tm.Type("x");
    EXPECT_EQ(tm.Run(RunShell), 0);
    EXPECT_EQ(tm.ReadFile("Zyph_mem.APP"), ExpectedFile(kMember, EmptyAnswers(kMember)));
    EXPECT_EQ(tm.ReadFile("zyph_bbs.APP"), "site answers");
    EXPECT_EQ(tm.ReadFile("zyph_bbs.req"), "request answers");
}

TEST(Forms, FadesFrameTheFormScreenAndTheHeaderLines) {
    TestMachine tm;
    StartShell(tm);
    struct Step {
        std::uint64_t us;
        bool black;      // DAC entry 63 (colour 15) at black when the wait begins
        bool menuShown;  // the menu image still on the display
        bool formShown;
        int buffered;    // bytes in the answer file's buffer
        std::uint8_t attribute;
    };
    std::vector<Step> steps;
    tm.LookAtEveryWait([&](std::uint64_t us) {
        steps.push_back({us, tm.machine().dac.Entry(63).red == 0, ScreenShows(tm, MenuScreen),
                         ScreenShows(tm, MemberFormScreen), AnswerFile.buffered,
                         TextAttribute});
    });
    tm.TypeByte('1');
    std::size_t waitsBeforeFirstKey = 0;
    tm.LookAt([&] {
        waitsBeforeFirstKey = steps.size();
        EXPECT_TRUE(ScreenShows(tm, MemberFormScreen, 1, 7));  // above the first field
        EXPECT_TRUE(tm.CursorVisible());
        EXPECT_EQ(tm.CursorColumn(), 24);
        EXPECT_EQ(tm.CursorRow(), 8);
        for (int column = 24; column <= 42; ++column) {
            EXPECT_EQ(tm.CharAt(column, 8), ' ');
            EXPECT_EQ(tm.AttributeAt(column, 8), 0x0F);
        }
        EXPECT_EQ(tm.ReadFile("Zyph_mem.APP"), "");  // made, and nothing on the disk yet
    });
    for (int i = 0; i < 16; ++i) tm.TypeByte(13);
    tm.Type("x");
    EXPECT_EQ(tm.Run(RunShell), 0);

    // The intro's fade-out and the menu's fade-in come first; then the form's two fades.
    ASSERT_EQ(waitsBeforeFirstKey, 4u * 64);
    for (std::size_t i = 128; i < 256; ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        EXPECT_EQ(s.us, 3000u);
        if (i < 192) {  // fading the menu out: the file made, still empty, the menu on
            EXPECT_EQ(s.black, i == 191);
            EXPECT_TRUE(s.menuShown);
            EXPECT_EQ(s.buffered, 0);
            EXPECT_NE(s.attribute, 0x0F);
        } else {  // fading the form in: its header and empty line buffered, white on black
            EXPECT_EQ(s.black, i == 192);
            EXPECT_TRUE(s.formShown);
            EXPECT_EQ(s.buffered, 25 + 2 + 2);
            EXPECT_EQ(s.attribute, 0x0F);
        }
    }
    EXPECT_EQ(steps.size(), 6u * 64);  // and after it the menu again and the closing screen
}

TEST(Forms, CreateFailureEndsWithCode5WhileTheMenuIsDisplayed) {
    for (const FormCase* form : kForms) {
        SCOPED_TRACE(form->name);
        TestMachine tm;
        ASSERT_EQ(::mkdir(tm.FilePath(form->fileName).c_str(), 0777), 0);
        StartShell(tm);
        int column = 0, row = 0;
        tm.LookAt([&] {
            column = tm.CursorColumn();
            row = tm.CursorRow();
        });
        tm.TypeByte(static_cast<std::uint8_t>(form->menuKey));
        tm.Type("\r");
        EXPECT_EQ(tm.Run(RunShell), 5);
        EXPECT_EQ(tm.KeysLeft(), 1u);
        ExpectReport(tm, column, row, "005");
        // No fade began: the intro's and the menu's, and the menu at full colour.
        EXPECT_EQ(tm.sleeps().size(), 128u);
        EXPECT_EQ(tm.machine().dac.Entry(63).red, 63);
        EXPECT_TRUE(ScreenShows(tm, MenuScreen, 1, row - 1));
        EXPECT_TRUE(ScreenShows(tm, MenuScreen, tm.CursorRow(), 25));
        struct stat st;
        ASSERT_EQ(::stat(tm.FilePath(form->fileName).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
}

TEST(Forms, FullDiskEndsWithCode101KeepingWhatReachedTheDisk) {
    const std::string full = ExpectedFile(kMember, FullAnswers(kMember));
    ASSERT_EQ(full.size(), 583u);
    struct DiskCase {
        rlim_t limit;
        std::size_t kept;
    } cases[] = {
        {256, 256},  // the third block is refused whole while a field's line is written
        {300, 300},  // the third block goes in part
        {512, 512},  // the last 71 bytes are refused at the close
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.limit);
        TestMachine tm;
        StartShell(tm);
        FillFull(tm, kMember);
        tm.Type("x");
        int code;
        {
            const FileSizeLimit limit(c.limit);
            code = tm.Run(RunShell);
        }
        EXPECT_EQ(code, 101);
        EXPECT_EQ(tm.ReadFile("Zyph_mem.APP"), full.substr(0, c.kept));
        EXPECT_GT(tm.KeysLeft(), 0u);  // the menu's x was never read
    }
}

TEST(Forms, CtrlBreakInAFormEndsWith255AndKeepsTheWrittenBlocks) {
    TestMachine tm;
    StartShell(tm);
    tm.TypeByte('1');
    std::vector<std::string> typed;
    for (std::size_t i = 0; i < 4; ++i) typed.push_back(Overtyped(i, kMember.widths[i]));
    for (const std::string& keys : typed) tm.Type(keys + "\r");
    tm.Type("ab");
    tm.TypeBreak();
    EXPECT_EQ(tm.Run(RunShell), 255);
    // Header, empty line and four lines of 38 bytes: 181, one block of 128 on the disk.
    EXPECT_EQ(tm.ReadFile("Zyph_mem.APP"), ExpectedFile(kMember, FullAnswers(kMember)).substr(0, 128));
    EXPECT_EQ(tm.Text(24, 12, 5), "[ab^C");  // field 5, the data phone, on row 12
}
