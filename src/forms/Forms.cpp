#include "forms/Forms.h"

// The forms are still to come: the entries lead back to the menu.
void RunMemberForm() {}
void RunSiteForm() {}
void RunRequestForm() {}
