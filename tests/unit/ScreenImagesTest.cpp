// The eight built-in pictures: every text the program and its users rely on, at its cell
// and in its colours; the form input cells blank inside their panels; the frames and bars;
// and nothing in any cell that a display or a terminal would take for anything but a glyph.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/screens/ScreenImages.h"

namespace {

enum Image { Music, Intro, Menu, Member, Site, Request, Closing, Info };
const char* const kImageFiles[8] = {"0-music-prompt", "1-intro",        "2-menu",    "3-member-form",
                                    "4-site-form",    "5-request-form", "6-closing", "7-info"};

std::uint8_t CharAt(int image, int column, int row) {
    return ScreenImages[image].bytes[((row - 1) * 80 + (column - 1)) * 2];
}

std::uint8_t AttributeAt(int image, int column, int row) {
    return ScreenImages[image].bytes[((row - 1) * 80 + (column - 1)) * 2 + 1];
}

// colours: one hex digit per character, the foreground on a black background; a single
// digit stands for the whole text; 's' is one of the three greys that shade a text
// (white, light grey, dark grey).
struct Quote {
    int image, column, row;
    std::string_view text, colours;
};

const Quote kQuotes[] = {
    {Music, 21, 5, "[\xFE]", "4c4"},
    {Music, 26, 5, "want some muzic :", "sssssssssssssssss"},
    {Music, 45, 5, "[ ]", "8"},

    {Intro, 56, 13, "zyph", "f"},

    {Menu, 1, 1, "......zyph.applic8ion.gener8or..", "8"},
    {Menu, 16, 14, "[ 1 ]  member application",
                   "aa22888222222222222222222"},
    {Menu, 16, 16, "[ 2 ]  support sites app.",
                   "aa22888222222222222222222"},
    {Menu, 16, 18, "[ 3 ]  modding requests",
                   "aa228882222222222222222"},
    {Menu, 16, 20, "[ 4 ]  information",
                   "aa2288822222222222"},
    {Menu, 16, 22, "[ x ]  exit to your os",
                   "aa22888222222222222222"},

    {Member, 22, 1, ".the.zyph.member.application.screen.",
                    "233323333233333323333333333323333332"},
    {Member, 22, 23, ".the.zyph.member.application.screen.",
                     "322232222322222232222222222232222223"},
    {Member, 13, 8, "alias    :", "b333333333"},   {Member, 45, 8, "h/d.space:", "b3b3b33333"},
    {Member, 13, 9, "realname :", "b333333333"},   {Member, 45, 9, "computer :", "b333333333"},
    {Member, 13, 10, "yrs.alive:", "b333b33333"},  {Member, 45, 10, "top.buad :", "b333b33333"},
    {Member, 13, 11, "address  :", "b333333333"},  {Member, 45, 11, "faV.bbs  :", "b333b33333"},
    {Member, 13, 12, "datafone :", "b333333333"},  {Member, 45, 12, "yrs.bbsin:", "b333b33333"},
    {Member, 13, 13, "voicefone:", "b333333333"},  {Member, 45, 13, "&.you.do :", "33b333b333"},
    {Member, 13, 14, "timezone :", "b333333333"},  {Member, 45, 14, "yrsdoing :", "b333333333"},
    {Member, 13, 15, "country  :", "b333333333"},  {Member, 45, 15, "oterafils:", "b333333333"},
    {Member, 24, 12, "[   ]   -", "3"},
    {Member, 24, 13, "[   ]   -", "3"},

    {Site, 24, 1, ".support.site.application.screen.",
                  "355555553555535555555555535555553"},
    {Site, 24, 23, ".support.site.application.screen.",
                   "533333335333353333333333353333335"},
    {Site, 13, 8, "bbs.name  :", "d555d555555"},   {Site, 44, 8, "bbs.type  :", "d555d555555"},
    {Site, 13, 9, "sops.name :", "d5555d55555"},   {Site, 44, 9, "bbs.afils :", "d555d555555"},
    {Site, 13, 10, "sops.afils:", "d5555d55555"},  {Site, 44, 10, "#.of.userz:", "55d55d55555"},
    {Site, 13, 11, "location  :", "d5555555555"},  {Site, 44, 11, "cals.a.day:", "d5555d5d555"},
    {Site, 13, 12, "top.buad  :", "d555d555555"},
    {Site, 13, 13, "total.h/d :", "d55555d5d55"},
    {Site, 13, 14, "#.of.nodes:", "55d55d55555"},
    {Site, 13, 15, "fone.#'s  :", "d5555555555"},

    {Request, 24, 1, ".personal.modding.request.form.",
                     "3222222223222222232222222322223"},
    {Request, 24, 23, ".personal.modding.request.form.",
                      "2555555552555555525555555255552"},
    {Request, 13, 8, "BBS Name    :", "2"},
    {Request, 13, 9, "Sysops Name :", "2"},
    {Request, 13, 10, "BBS number  :", "2"},
    {Request, 13, 11, "Nup / affils:", "2"},
    {Request, 13, 12, "BBs Program :", "2"},
    {Request, 13, 14, "what you need done :", "2"},
    {Request, 36, 14, "1.", "2"},
    {Request, 36, 15, "2.", "2"},
    {Request, 36, 16, "3.", "2"},
    {Request, 27, 10, "[   ]   -", "f"},

    {Closing, 8, 5, "t h e   r e v o l u t i o n   -   z y p h   p r o d u c t i o n s",
                    "sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss"},
    {Closing, 4, 10, "Renaming :", "8"},
    {Closing, 17, 10, "Members", "8"},
    {Closing, 17, 11, "Sites", "8"},
    {Closing, 17, 12, "Requests", "8"},
    {Closing, 26, 10, ":", "8"},
    {Closing, 26, 11, ":", "8"},
    {Closing, 26, 12, ":", "8"},
    {Closing, 28, 10, "Zyph_mem.app  to  Zyph_{your acronym}.app", "8"},
    {Closing, 28, 11, "Zyph_bbs.app  to  Zyph_{bbs shortform}.app", "8"},
    {Closing, 28, 12, "Zyph_bbs.req  to  Zyph_{bbs shortform}.req", "8"},

    {Info, 59, 1, ".zyph.information.page",
                  "8777787777777777787777"},
    {Info, 22, 19, "..join the bbs revolution, apply for zyph..", "7"},
};

bool IsShadeGrey(int attribute) { return attribute == 15 || attribute == 7 || attribute == 8; }

TEST(ScreenImages, EveryQuotedTextStandsAtItsCellInItsColours) {
    for (const Quote& q : kQuotes) {
        SCOPED_TRACE(testing::Message() << kImageFiles[q.image] << " (" << q.column << ", " << q.row << ") \""
                                        << q.text << "\"");
        ASSERT_TRUE(q.colours.size() == 1 || q.colours.size() == q.text.size());
        std::string chars, colours;
        for (std::size_t i = 0; i < q.text.size(); ++i) {
            const int column = q.column + static_cast<int>(i);
            chars += static_cast<char>(CharAt(q.image, column, q.row));
            const char want = q.colours.size() == 1 ? q.colours[0] : q.colours[i];
            const int attribute = AttributeAt(q.image, column, q.row);
            // Written back as the mask it should match, so a failure shows the odd cells.
            if (want == 's')
                colours += IsShadeGrey(attribute) ? 's' : '?';
            else
                colours += attribute == std::stoi(std::string(1, want), nullptr, 16) ? want : '?';
        }
        EXPECT_EQ(chars, q.text);
        EXPECT_EQ(colours.find('?'), std::string::npos) << colours;
    }
}

TEST(ScreenImages, PromptFadesFromWhiteToDarkGreyAndTheSloganUsesAllThreeGreys) {
    const auto brightness = [](int attribute) { return attribute == 15 ? 2 : attribute == 7 ? 1 : 0; };
    int before = 2;
    for (int column = 26; column <= 42; ++column) {
        const int now = brightness(AttributeAt(Music, column, 5));
        EXPECT_LE(now, before) << "column " << column;
        before = now;
    }
    EXPECT_EQ(AttributeAt(Music, 26, 5), 15);
    EXPECT_EQ(AttributeAt(Music, 42, 5), 8);

    std::set<int> greys;
    for (int column = 8; column <= 72; ++column) greys.insert(AttributeAt(Closing, column, 5));
    EXPECT_EQ(greys, (std::set<int>{7, 8, 15}));
}

TEST(ScreenImages, IntroCarriesATwoLetterArtistTagInWhite) {
    for (int column : {50, 51}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(std::isalpha(CharAt(Intro, column, 12)));
        EXPECT_EQ(AttributeAt(Intro, column, 12), 0x0F);
    }
}

// The fields of the three forms as the forms place them: each template cell that the user
// fills must be blank in the picture, each literal of the phone template must already be
// there, and all of it inside the black panel.
struct InputField {
    int image, column, row;
    std::string_view templ;
};

constexpr std::string_view k5 = "     ", k13 = "             ", k15 = "               ",
                           k19 = "                   ", k34 = "                                  ",
                           k35 = "                                   ", kPhone = "[   ]   -    ";

const InputField kInputFields[] = {
    {Member, 24, 8, k19},  {Member, 24, 9, k19},  {Member, 24, 10, k19},    {Member, 24, 11, k19},
    {Member, 24, 12, kPhone}, {Member, 24, 13, kPhone}, {Member, 24, 14, k19}, {Member, 24, 15, k19},
    {Member, 56, 8, k15},  {Member, 56, 9, k15},  {Member, 56, 10, k15},    {Member, 56, 11, k15},
    {Member, 56, 12, k5},  {Member, 56, 13, k15}, {Member, 56, 14, k15},    {Member, 56, 15, k15},

    {Site, 25, 8, k19},  {Site, 25, 9, k19},  {Site, 25, 10, k19}, {Site, 25, 11, k19},
    {Site, 25, 12, k19}, {Site, 25, 13, k19}, {Site, 25, 14, k19}, {Site, 25, 15, k19},
    {Site, 56, 8, k15},  {Site, 56, 9, k15},  {Site, 56, 10, k15}, {Site, 56, 11, k15},

    {Request, 27, 8, k34},     {Request, 27, 9, k35},  {Request, 27, 10, kPhone}, {Request, 27, 11, k34},
    {Request, 27, 12, k35},    {Request, 38, 14, k19}, {Request, 38, 15, k19},    {Request, 38, 16, k19},
};

TEST(ScreenImages, EveryFormInputCellIsBlankInsideItsPanel) {
    static_assert(k13.size() == kPhone.size());
    for (const InputField& f : kInputFields) {
        SCOPED_TRACE(testing::Message() << kImageFiles[f.image] << " field at (" << f.column << ", " << f.row << ")");
        const int last = f.column + static_cast<int>(f.templ.size()) - 1;
        EXPECT_TRUE(f.row >= 7 && f.row <= 16 && f.column >= 11 && last <= 70);
        std::string cells;
        for (int column = f.column; column <= last; ++column) cells += static_cast<char>(CharAt(f.image, column, f.row));
        EXPECT_EQ(cells, f.templ);
    }
}

TEST(ScreenImages, FormPanelsAreBlack) {
    for (int image : {Member, Site, Request})
        for (int row = 7; row <= 16; ++row)
            for (int column = 11; column <= 70; ++column)
                EXPECT_EQ(AttributeAt(image, column, row) >> 4, 0)
                    << kImageFiles[image] << " (" << column << ", " << row << ")";
}

// Frames, bars and boxes: every cell from (first column, first row) to (last column, last
// row) holds the character, in the foreground colour unless it is -1.
struct Span {
    int image, firstColumn, lastColumn, firstRow, lastRow;
    std::uint8_t ch;
    int foreground;
};

constexpr std::uint8_t kFull = 0xDB, kUpper = 0xDF, kLower = 0xDC, kHorizontal = 0xC4, kVertical = 0xB3,
                       kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;

// The three forms share one frame, in their own colours.
std::vector<Span> FormFrame(int image, int colour) {
    return {{image, 1, 80, 2, 3, kFull, colour},     {image, 1, 7, 4, 4, kFull, colour},
            {image, 8, 73, 4, 4, kUpper, colour},    {image, 74, 80, 4, 4, kFull, colour},
            {image, 1, 6, 5, 19, kFull, colour},     {image, 75, 80, 5, 19, kFull, colour},
            {image, 1, 80, 20, 21, kFull, colour},   {image, 1, 80, 22, 22, kUpper, colour}};
}

const Span kSpans[] = {
    {Music, 27, 27, 1, 1, kTopLeft, -1},      {Music, 42, 42, 1, 1, kTopRight, -1},
    {Music, 28, 41, 1, 1, kHorizontal, -1},   {Music, 28, 41, 9, 9, kHorizontal, -1},
    {Music, 27, 27, 9, 9, kBottomLeft, -1},   {Music, 42, 42, 9, 9, kBottomRight, -1},
    {Music, 27, 27, 2, 3, kVertical, -1},     {Music, 27, 27, 7, 8, kVertical, -1},
    {Music, 42, 42, 2, 3, kVertical, -1},     {Music, 42, 42, 7, 8, kVertical, -1},
    {Music, 19, 19, 4, 4, kTopLeft, -1},      {Music, 50, 50, 4, 4, kTopRight, -1},
    {Music, 20, 49, 4, 4, kHorizontal, -1},   {Music, 20, 49, 6, 6, kHorizontal, -1},
    {Music, 19, 19, 6, 6, kBottomLeft, -1},   {Music, 50, 50, 6, 6, kBottomRight, -1},
    {Music, 19, 19, 5, 5, kVertical, -1},     {Music, 50, 50, 5, 5, kVertical, -1},
    {Music, 46, 46, 5, 5, ' ', -1},           {Music, 1, 80, 10, 25, ' ', -1},

    {Menu, 1, 80, 2, 2, kUpper, -1},          {Menu, 1, 80, 10, 10, kUpper, -1},

    {Closing, 2, 79, 4, 4, kUpper, 8},        {Closing, 2, 79, 6, 6, kLower, 8},
    {Closing, 2, 79, 18, 18, kUpper, 8},      {Closing, 2, 79, 20, 20, kLower, 8},
    {Closing, 1, 1, 7, 17, kFull, 8},         {Closing, 80, 80, 7, 17, kFull, 8},
};

TEST(ScreenImages, FramesBarsAndBoxesStandWhereTheyBelong) {
    std::vector<Span> spans(std::begin(kSpans), std::end(kSpans));
    const std::pair<int, int> frameColours[] = {{Member, 2}, {Site, 3}, {Request, 5}};
    for (const auto& [image, colour] : frameColours)
        for (const Span& r : FormFrame(image, colour)) spans.push_back(r);
    for (const Span& r : spans)
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int column = r.firstColumn; column <= r.lastColumn; ++column) {
                SCOPED_TRACE(testing::Message() << kImageFiles[r.image] << " (" << column << ", " << row << ")");
                EXPECT_EQ(CharAt(r.image, column, row), r.ch);
                if (r.foreground >= 0) {
                    EXPECT_EQ(AttributeAt(r.image, column, row) & 0x0F, r.foreground);
                }
            }
}

// Letters, digits and punctuation, and the box, block, shade, dot and square glyphs; no
// control code (the terminal backend would have to stand it in) and no blink bit.
TEST(ScreenImages, HoldOnlyPrintableGlyphsAndNeverBlink) {
    const std::set<int> glyphs = {0xB3, 0xBF, 0xC0, 0xC4, 0xD9, 0xDA, 0xDB, 0xDC,
                                  0xDD, 0xDE, 0xDF, 0xB0, 0xB1, 0xB2, 0xFA, 0xFE};
    for (int image = 0; image < 8; ++image)
        for (int cell = 0; cell < 2000; ++cell) {
            const int ch = ScreenImages[image].bytes[cell * 2], attribute = ScreenImages[image].bytes[cell * 2 + 1];
            SCOPED_TRACE(testing::Message() << kImageFiles[image] << " (" << cell % 80 + 1 << ", " << cell / 80 + 1
                                            << ")");
            EXPECT_FALSE(ch < 0x20 || ch == 0x7F) << "control code " << ch;
            EXPECT_TRUE((ch >= 0x20 && ch <= 0x7E) || glyphs.count(ch)) << "glyph " << ch;
            EXPECT_EQ(attribute & 0x80, 0);
        }
}

// A palette or a font saved into a file by an editor would show in the review renders but
// never in the program, which keeps the standard VGA colours and font. The SAUCE record is
// kept too: an editor that saves without it drops the credits viewers show.
TEST(ScreenImages, FilesAreBareXbinOf80By25) {
    for (const char* name : kImageFiles) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(ZYPH_SOURCE_DIR) + "/src/program/screens/images/" + name + ".xb", std::ios::binary);
        ASSERT_TRUE(in);
        const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(b.size(), 11u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 5), "XBIN\x1A");
        EXPECT_EQ(b[5] | b[6] << 8, 80);
        EXPECT_EQ(b[7] | b[8] << 8, 25);
        EXPECT_EQ(b[10] & ~0x04, 0) << "flags " << int(b[10]);
        // The SAUCE record art viewers read: an end-of-file byte, then 128 bytes naming
        // the data before them as an 80 x 25 XBin (data type 6) of that many bytes.
        ASSERT_GE(b.size(), 11u + 129u);
        const std::size_t at = b.size() - 128;
        EXPECT_EQ(std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 7), "SAUCE00");
        EXPECT_EQ(b[at - 1], 0x1A);
        const std::size_t described = b[at + 90] | b[at + 91] << 8 | b[at + 92] << 16 | static_cast<std::size_t>(b[at + 93]) << 24;
        EXPECT_EQ(described, at - 1);
        EXPECT_EQ(b[at + 94], 6);
        EXPECT_EQ(b[at + 96] | b[at + 97] << 8, 80);
        EXPECT_EQ(b[at + 98] | b[at + 99] << 8, 25);
    }
}

}  // namespace
