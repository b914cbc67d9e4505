// What every presenter shares: text typed or pasted as key words under the one UTF-8 rule,
// and the bounded queue of keys typed ahead of the BIOS buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/KeyboardBios.h"
#include "pc/KeyWords.h"
#include "pc/TypedAhead.h"
#include "pc/Utf8.h"
#include "presenters/testmachine/TestMachine.h"

#include "TerminalWords.h"

namespace {

std::vector<std::uint16_t> Typed(const std::string& text) {
    std::vector<std::uint16_t> typed;
    pc::TypeText(text, [&typed](std::uint16_t w) { typed.push_back(w); });
    return typed;
}

using presenters::testmachine::TerminalWords;

}  // namespace

TEST(PresenterKit, TextIsTypedAsCharactersWithLineEndsAsEnter) {
    struct Case {
        std::string text;
        std::vector<std::uint16_t> words;
    } cases[] = {
        {"ab", {'a', 'b'}},
        {"a\r\nb\nc\rd", {'a', 13, 'b', 13, 'c', 13, 'd'}},
        {"\n\n", {13, 13}},
        {"M\xC3\xBCller \xE2\x82\xAC!", {'M', 0x81, 'l', 'l', 'e', 'r', ' ', '!'}},
        {"\x1B[A\t", {'[', 'A'}},                // control bytes are not keys in text
        {"\xFF\xC3x\xE2\x96\x88", {'x', 0xDB}},  // broken UTF-8 is dropped, not guessed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Typed(c.text), c.words);
    }
}

TEST(PresenterKit, OnlyTheShortestUtf8FormIsACharacterWhereverItIsTyped) {
    // Each broken form is followed by "x", which must survive it: the byte that breaks a
    // character begins anew.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::uint16_t> words;
    } cases[] = {
        {"'/' as two bytes", "\xC0\xAFx", {'x'}},
        {"'/' as three bytes", "\xE0\x80\xAFx", {'x'}},
        {"'/' as four bytes", "\xF0\x80\x80\xAFx", {'x'}},
        {"a surrogate", "\xED\xA0\x80x", {'x'}},
        {"past U+10FFFF", "\xF4\x90\x80\x80x", {'x'}},
        {"cut short by ASCII", "\xE2\x96x", {'x'}},
        {"the shortest form", "\xE2\x96\x88x", {0xDB, 'x'}},
        {"U+00FC", "\xC3\xBCx", {0x81, 'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Typed(c.bytes), c.words);
        EXPECT_EQ(TerminalWords(c.bytes), c.words);
    }
}

TEST(PresenterKit, TypedAheadKeysWaitForTheBiosBufferInOrder) {
    presenters::testmachine::TestMachine t;
    pc::Machine& m = t.machine();
    pc::TypedAhead queue;
    const int held = pc::KeyboardBios::kCapacity + pc::TypedAhead::kCapacity;
    for (int i = 0; i < held; ++i) EXPECT_TRUE(queue.Type(static_cast<std::uint16_t>(i + 1), m)) << i;
    EXPECT_EQ(queue.size(), pc::TypedAhead::kCapacity);
    EXPECT_EQ(t.bells(), 0);

    // Full: the next keys are refused, with one bell for the run of them.
    EXPECT_FALSE(queue.Type(0x7777, m));
    EXPECT_FALSE(queue.Type(0x7778, m));
    EXPECT_EQ(t.bells(), 1);

    // Read back in the order typed, the queue refilling the BIOS buffer as it empties.
    for (int i = 0; i < held; ++i) {
        ASSERT_TRUE(m.keyboard.Available()) << i;
        EXPECT_EQ(m.keyboard.Pop(), i + 1);
        queue.MoveTo(m);
    }
    EXPECT_FALSE(m.keyboard.Available());

    // Room again: a key is taken, and a later overflow rings again.
    EXPECT_TRUE(queue.Type(0x1234, m));
    EXPECT_EQ(m.keyboard.Pop(), 0x1234);
}

TEST(PresenterKit, BreakThrowsAwayTheKeysTypedAhead) {
    presenters::testmachine::TestMachine t;
    pc::Machine& m = t.machine();
    pc::TypedAhead queue;
    for (int i = 0; i < 40; ++i) queue.Type('a', m);
    queue.Break(m);
    EXPECT_TRUE(m.BreakPressed());
    EXPECT_EQ(queue.size(), 0);
    while (m.keyboard.Available()) m.keyboard.Pop();
    queue.MoveTo(m);
    EXPECT_FALSE(m.keyboard.Available());
}
