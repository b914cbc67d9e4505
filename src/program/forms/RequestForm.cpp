// Menu entry 3: a request to have a board modded, top to bottom.
#include "program/forms/FormDefinition.h"

namespace {

constexpr FormField kRequestFields[] = {
    {27, 8, AnyKeyTemplate(34), kBlankFill, "bbs name       : "},
    {27, 9, AnyKeyTemplate(35), kBlankFill, "sops name      : "},
    // One blank shorter than its neighbours, so this answer starts a byte earlier.
    {27, 10, kPhoneTemplate, kBlankFill, "bbss #        : "},
    {27, 11, AnyKeyTemplate(34), kBlankFill, "nup / affils   : "},
    {27, 12, AnyKeyTemplate(35), kBlankFill, "bbs program    : "},
    // Three lines of what is wanted, each right behind its number on the screen; the
    // blank labels of the last two put their answers under the first in the file.
    {38, 14, AnyKeyTemplate(19), kBlankFill, "request : "},
    {38, 15, AnyKeyTemplate(19), kBlankFill, "        : "},
    {38, 16, AnyKeyTemplate(19), kBlankFill, "        : "},
};

}  // namespace

// Constant data, fixed before any code runs, whatever order the files are initialised in.
constinit const FormDefinition RequestForm = {
    "zyph_bbs.req",
    " zyph  [ReQueSTS]",
    &RequestFormScreen,
    kRequestFields,
};
