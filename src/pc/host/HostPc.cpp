/*
 * Wires sound, terminal and machine together and keeps the machine installed for as long as the
 * object lives.
 */
#include "pc/host/HostPc.h"

#include <utility>

namespace pc::host {

HostPc::HostPc(terminal::TerminalPlatform& terminal, std::string soundBackendFolder)
    : standard_(terminal::MakeStandardDescriptorsSane()),
      sound_(std::move(soundBackendFolder)),
      terminal_(terminal),
      machine_(terminal) {
    terminal_.Attach(machine_);
    terminal_.SetSpeakerSound(&sound_);
    sound_.Attach(machine_);
    InstallPc(&machine_);
}

// Uninstalls the machine while it is still whole, before the members are destroyed.
HostPc::~HostPc() { InstallPc(nullptr); }

void HostPc::Start() { terminal_.Start(!standard_.inputWasClosed); }

}  // namespace pc::host
