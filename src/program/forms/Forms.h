// The three application forms, menu entries 1 to 3. Each returns once its answer file is
// closed.
#pragma once

void RunMemberForm();
void RunSiteForm();
void RunRequestForm();
