#include "pc/host/HostPc.h"

namespace pc::host {

HostPc::HostPc(terminal::TerminalPlatform& terminal)
    : standard_(terminal::MakeStandardDescriptorsSane()), terminal_(terminal), machine_(terminal) {
    terminal_.Attach(machine_);
    terminal_.SetSpeakerSound(&sound_);
    machine_.moduleKit = &sound_;
    InstallPc(&machine_);
}

HostPc::~HostPc() { InstallPc(nullptr); }

void HostPc::Start() { terminal_.Start(!standard_.inputWasClosed); }

}  // namespace pc::host
