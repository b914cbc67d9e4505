/*
 * Runs a form from its table: the answer file is created, the form's screen fades in, and each
 * field is edited and then written as one labelled line. AnswerFile is shared, so a run binds,
 * creates and closes it before another form can use it. The fields' order in the table fixes both
 * the typing order and the order of lines in the file.
 */
#include "program/forms/Forms.h"

#include "program/console/Console.h"
#include "program/console/IoResult.h"
#include "program/console/Runtime.h"
#include "program/forms/FormDefinition.h"
#include "program/input/EditField.h"
#include "program/screens/Fades.h"
#include "program/screens/Screens.h"

TextFile AnswerFile;

namespace {

ZeroAtStart zeroAnswerFile(&AnswerFile, sizeof AnswerFile);

constexpr std::uint8_t kFadeStepMs = 3;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kBrightWhite = 15;
constexpr std::uint8_t kBlack = 0;

}  // namespace

void StripCarriageReturns(ShortString& answer) {
    std::size_t i = 0;
    // The index stays put after an erase because the next byte has moved into that place; stepping
    // on would miss the second of two returns in a row.
    while (i < answer.Length()) {
        if (answer[i] == kCarriageReturn) answer.Erase(i);
        else ++i;
    }
}

void RunFormField(const FormField& field, ShortString& answer) {
    PlaceCursor(field.column, field.row);
    EditField(answer, ShortString(field.fieldTemplate), field.fill);
    StripCarriageReturns(answer);
    WriteString(AnswerFile, field.label);
    WriteString(AnswerFile, answer);
    EndLine(AnswerFile);
    CheckIoResult();
}

void RunForm(const FormDefinition& form) {
    ShowCursor();
    BindFile(AnswerFile, form.fileName);
    // A file that cannot be made ends the run here, with the menu still on the screen.
    CreateFile(AnswerFile);
    CheckIoResult();
    FadeOut(kFadeStepMs);
    ShowScreen(*form.screen);
    // Both lines stay in the file's buffer, so nothing can fail between the fades.
    WriteString(AnswerFile, form.headerLine);
    EndLine(AnswerFile);
    CheckIoResult();
    EndLine(AnswerFile);
    CheckIoResult();
    SetTextColor(kBrightWhite);
    SetTextBackground(kBlack);
    FadeIn(kFadeStepMs);
    // One string serves every field: EditField clears it on entry, so no answer carries over into
    // the next line.
    ShortString answer;
    for (const FormField& field : form.fields) RunFormField(field, answer);
    CloseFile(AnswerFile);
    CheckIoResult();
}

void RunMemberForm() { RunForm(MemberForm); }
void RunSiteForm() { RunForm(SiteForm); }
void RunRequestForm() { RunForm(RequestForm); }
