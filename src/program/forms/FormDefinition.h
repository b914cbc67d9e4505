// What a form is made of: its answer file, its screen and its fields, as data. The three
// forms differ only in these tables; one run serves them all.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "program/console/ShortString.h"
#include "program/console/TextFile.h"
#include "program/screens/ScreenImages.h"

struct FormField {
    std::uint8_t column;  // 1..80, the field's first cell
    std::uint8_t row;     // 1..25
    std::string_view fieldTemplate;
    std::uint8_t fill;
    std::string_view label;  // CP437 bytes written ahead of the answer
};

struct FormDefinition {
    std::string_view fileName;  // in the current directory
    std::string_view headerLine;
    const ScreenImage* screen;
    std::span<const FormField> fields;  // the order of input and of the file's lines
};

// Templates of blanks, any key at every position, as wide as the forms use them.
constexpr std::string_view AnyKeyTemplate(std::size_t width) {
    constexpr std::string_view kBlanks = "                                   ";
    static_assert(kBlanks.size() == 35);
    return kBlanks.substr(0, width);
}

// "[", three keys, "]", three keys, "-", four keys: the editor adds the brackets and the
// dash by itself.
inline constexpr std::string_view kPhoneTemplate = "[   ]   -    ";
static_assert(kPhoneTemplate.size() == 13);

inline constexpr std::uint8_t kBlankFill = ' ';

extern const FormDefinition MemberForm;
extern const FormDefinition SiteForm;
extern const FormDefinition RequestForm;

// The one answer file; only one form runs at a time.
extern TextFile AnswerFile;

void RunForm(const FormDefinition& form);
void RunFormField(const FormField& field, ShortString& answer);
// Takes out the carriage return that an Enter on an open any-key position leaves behind.
void StripCarriageReturns(ShortString& answer);
