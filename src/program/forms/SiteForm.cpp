// Menu entry 2: a board that wants to be a support site. Left column top to bottom, then
// the right one, which has fields on rows 8 to 11 only.
#include "program/forms/FormDefinition.h"

namespace {

constexpr FormField kSiteFields[] = {
    {25, 8, AnyKeyTemplate(19), kBlankFill, "bbs name       : "},
    {25, 9, AnyKeyTemplate(19), kBlankFill, "sops name      : "},
    {25, 10, AnyKeyTemplate(19), kBlankFill, "sops affils    : "},
    {25, 11, AnyKeyTemplate(19), kBlankFill, "location       : "},
    {25, 12, AnyKeyTemplate(19), kBlankFill, "top baud       : "},
    {25, 13, AnyKeyTemplate(19), kBlankFill, "h/d space      : "},
    {25, 14, AnyKeyTemplate(19), kBlankFill, "# of nodes     : "},
    // The nodes' numbers, free text: this form has no phone template.
    {25, 15, AnyKeyTemplate(19), kBlankFill, "nodes #s       : "},
    {56, 8, AnyKeyTemplate(15), kBlankFill, "bbs type       : "},
    {56, 9, AnyKeyTemplate(15), kBlankFill, "bbss affils    : "},
    {56, 10, AnyKeyTemplate(15), kBlankFill, "# of uzersD    : "},
    {56, 11, AnyKeyTemplate(15), kBlankFill, "kalz a day     : "},
};

}  // namespace

// Constant data, fixed before any code runs, whatever order the files are initialised in.
constinit const FormDefinition SiteForm = {
    "zyph_bbs.APP",
    "zyph Application [SiTES]",
    &SiteFormScreen,
    kSiteFields,
};
