// Menu entry 1: the application to join the group. Left column top to bottom, then the
// right one. The file labels are the group's own spellings, in CP437; four name a field
// differently from the screen.
#include "program/forms/FormDefinition.h"

namespace {

constexpr FormField kMemberFields[] = {
    {24, 8, AnyKeyTemplate(19), kBlankFill, "/" "\xB4" "LiaS         : "},
    {24, 9, AnyKeyTemplate(19), kBlankFill, "\xE2" "eaL NaMe      : "},
    {24, 10, AnyKeyTemplate(19), kBlankFill, "aGe            : "},
    {24, 11, AnyKeyTemplate(19), kBlankFill, "aDD" "\xE2" "eSS        : "},
    // The image shows the brackets and the dash of the phone fields already; the editor
    // draws them again on the same cells.
    {24, 12, kPhoneTemplate, kBlankFill, "DaTa " "\x9F" "oNe#     : "},
    {24, 13, kPhoneTemplate, kBlankFill, "Voi" "\x9B" "e " "\x9F" "oNe#    : "},
    {24, 14, AnyKeyTemplate(19), kBlankFill, "TiMe ZoNe      : "},
    {24, 15, AnyKeyTemplate(19), kBlankFill, "\x9B" "ouNTRy        : "},
    // Fifteen wide: the frame stands at column 71.
    {56, 8, AnyKeyTemplate(15), kBlankFill, "H/d SPa" "\x9B" "e      : "},
    {56, 9, AnyKeyTemplate(15), kBlankFill, "\x9B" "oMPs SPeCS    : "},
    {56, 10, AnyKeyTemplate(15), kBlankFill, "MoDeM SPeeD    : "},
    {56, 11, AnyKeyTemplate(15), kBlankFill, "FaVoRiTe bBS : : "},
    {56, 12, AnyKeyTemplate(5), kBlankFill, "yrs bbsing     : "},
    {56, 13, AnyKeyTemplate(15), kBlankFill, "THeY Do :      : "},
    {56, 14, AnyKeyTemplate(15), kBlankFill, "YeaRS doiNG iT : "},
    {56, 15, AnyKeyTemplate(15), kBlankFill, "oTHeR aFFiLS   : "},
};

}  // namespace

// Constant data, fixed before any code runs, whatever order the files are initialised in.
constinit const FormDefinition MemberForm = {
    "Zyph_mem.APP",
    "zyph Application [MeMBeR]",
    &MemberFormScreen,
    kMemberFields,
};
