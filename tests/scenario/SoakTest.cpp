// Long runs of random typing across the menu and the three forms, on the test machine, where
// a fade takes no time: hundreds of visits in a run. Whatever is typed into the fields,
// every visit must come back to the menu, the run must leave on x with code 0, and every
// answer file must be whole CR LF lines, its last visit (typed plainly) there word for word.
// The same typing through a real terminal, with its full queues, is the black-box soak's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "presenters/testmachine/TestMachine.h"
#include "program/forms/FormDefinition.h"
#include "program/shell/Shell.h"

using presenters::testmachine::TestMachine;

namespace {

constexpr std::size_t kRandomKeysPerRun = 200'000;

struct SoakForm {
    std::uint8_t menuKey;
    const FormDefinition& form;
};

const SoakForm kForms[] = {{'1', MemberForm}, {'2', SiteForm}, {'3', RequestForm}};

bool IsPhone(const FormField& field) { return field.fieldTemplate == kPhoneTemplate; }

// Keys as the BIOS gives them, but none that would end the run or a field before its time:
// not x, X, q or Q, which leave the menu should typing ever fall there; not Enter or
// Backspace, which have parts of their own below, nor LF (it breaks a file's line), Esc (it
// leaves the menu) or Ctrl+C (it ends the run); and no extended key whose scan code, the
// second key the editor reads, is one of those.
bool LeavesTheMenu(std::uint8_t key) { return key == 'x' || key == 'X' || key == 'q' || key == 'Q'; }
bool IsControlOfItsOwn(std::uint8_t key) { return key == 3 || key == 8 || key == 10 || key == 13 || key == 27; }

class Typist {
public:
    Typist(TestMachine& tm, std::uint32_t seed) : tm_(tm), rng_(seed) {}

    // Random visits until the run has had its share of random keys, then a plain visit of
    // each form in a random order; gives each form's expected last lines.
    std::vector<std::vector<std::string>> Type() {
        while (randomKeys_ < kRandomKeysPerRun) RandomVisit();
        std::vector<std::vector<std::string>> last(std::size(kForms));
        std::vector<std::size_t> order = {0, 1, 2};
        std::shuffle(order.begin(), order.end(), rng_);
        for (std::size_t i : order) last[i] = PlainVisit(kForms[i]);
        return last;
    }

    std::size_t visits() const { return visits_; }

private:
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }

    std::uint8_t Printable() {
        for (;;) {
            const auto key = static_cast<std::uint8_t>(0x20 + Below(0x7F - 0x20));
            if (!LeavesTheMenu(key)) return key;
        }
    }

    void Key(std::uint8_t key) {
        tm_.TypeByte(key);
        ++randomKeys_;
    }

    void Extended() {
        for (;;) {
            const auto scan = static_cast<std::uint8_t>(1 + Below(139));
            if (LeavesTheMenu(scan) || IsControlOfItsOwn(scan)) continue;
            tm_.TypeExtended(scan);
            randomKeys_ += 2;
            return;
        }
    }

    // Random typing into one field, then Enter. Backspace is weighted to what was typed, so
    // that most take something back.
    void Field() {
        static constexpr int kLengths[] = {0, 1, 3, 8, 20, 40, 60, 90};
        int typed = 0;
        for (int n = kLengths[Below(std::size(kLengths))]; n > 0; --n) {
            const std::uint32_t roll = Below(100);
            if (roll < 45) {
                Key(Printable());
                ++typed;
            } else if (roll < 55) {
                if (typed > 0 || Chance(0.02)) Key(8);
                typed = typed > 0 ? typed - 1 : 0;
            } else if (roll < 70) {
                Key(static_cast<std::uint8_t>(0x80 + Below(0x7F)));  // code page 437's upper half
                ++typed;
            } else if (roll < 78) {
                std::uint8_t control;
                do control = static_cast<std::uint8_t>(Below(32));
                while (IsControlOfItsOwn(control));
                Key(control);
                ++typed;
            } else if (roll < 93) {
                Extended();
                typed += 2;
            } else {
                for (std::uint32_t paste = 10 + Below(50); paste > 0; --paste, ++typed) Key(Printable());
            }
        }
        tm_.TypeByte(13);
    }

    void RandomVisit() {
        // Now and then the records of what the hardware did are dropped, so that a long run
        // keeps no more of them than a short one.
        tm_.LookAt([this] { tm_.ClearRecords(); });
        ++visits_;
        const std::uint32_t roll = Below(100);
        if (roll < 90) {
            const SoakForm& form = kForms[Below(std::size(kForms))];
            tm_.TypeByte(form.menuKey);
            for (std::size_t i = 0; i < form.form.fields.size(); ++i) Field();
        } else if (roll < 96) {
            tm_.TypeByte('4');  // the information page, left with any key
            tm_.TypeByte(Printable());
        } else {
            // A key the menu does not know puts the menu up again.
            static constexpr std::uint8_t kUnknown[] = {'0', '5', '6', '7', '8', '9', ' ', 'a', 'b', 'c', '\t'};
            tm_.TypeByte(kUnknown[Below(std::size(kUnknown))]);
        }
    }

    std::vector<std::string> PlainVisit(const SoakForm& form) {
        tm_.TypeByte(form.menuKey);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < form.form.fields.size(); ++i) {
            const FormField& field = form.form.fields[i];
            std::string answer;
            if (IsPhone(field)) {
                tm_.Type("5551234567");
                answer = "[555]123-4567";
            } else {
                answer = std::to_string(i + 1);
                answer.insert(answer.begin(), 'f');
                answer.resize(std::min(answer.size(), field.fieldTemplate.size()));
                tm_.Type(answer);
            }
            tm_.TypeByte(13);
            lines.push_back(std::string(field.label) + answer);
        }
        return lines;
    }

    TestMachine& tm_;
    std::mt19937 rng_;
    std::size_t randomKeys_ = 0;
    std::size_t visits_ = 0;
};

std::vector<std::string> CrlfLines(const std::string& data) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = data.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(data.substr(from, end - from));
    if (from != data.size()) lines.push_back(data.substr(from));  // an unended last line
    return lines;
}

}  // namespace

// One run per seed, so that ctest runs them side by side.
class Soak : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Soak, RandomTypingAcrossMenuAndFormsEndsOnTheMenuWithWholeFiles) {
    TestMachine tm;
    tm.Type("n ");  // no music; a key for the intro
    Typist typist(tm, GetParam());
    const std::vector<std::vector<std::string>> last = typist.Type();
    tm.TypeByte('x');
    ASSERT_GT(typist.visits(), 100u);

    EXPECT_EQ(tm.Run(RunShell), 0);
    EXPECT_EQ(tm.KeysLeft(), 0u);
    EXPECT_TRUE(tm.CursorVisible());
    for (std::size_t f = 0; f < std::size(kForms); ++f) {
        const FormDefinition& form = kForms[f].form;
        SCOPED_TRACE(std::string(form.fileName));
        const std::string data = tm.ReadFile(form.fileName);
        ASSERT_TRUE(data.ends_with("\r\n")) << data.substr(data.size() > 40 ? data.size() - 40 : 0);
        const std::vector<std::string> lines = CrlfLines(data);
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find('\r'), std::string::npos) << "a lone CR in " << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << "a lone LF in " << line;
        }
        ASSERT_EQ(lines.size(), form.fields.size() + 2);
        EXPECT_EQ(lines[0], form.headerLine);
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), last[f]);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Values(20240611u, 7u, 1993u, 4242u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& seed) {
                             return "Seed" + std::to_string(seed.param);
                         });
