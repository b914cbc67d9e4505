#include "pc/Machine.h"

#include <cstdlib>

namespace pc {

namespace {
Machine* installed = nullptr;
}  // namespace

Machine& Pc() {
    if (!installed) std::abort();  // the program ran with no PC under it
    return *installed;
}

void InstallPc(Machine* machine) { installed = machine; }

Machine::Machine(Platform& platform)
    : platform_(platform), text(platform_), video(text, platform_), timer(platform_), dos(platform) {
    video.SetMode(3);
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
    if (portObserver_) portObserver_->PortWritten(port, value);
    if (port >= 0x3C6 && port <= 0x3C9) dac.WritePort(port, value);
    else if (port == 0x42 || port == 0x43 || port == 0x61) timer.WritePort(port, value);
}

std::uint8_t Machine::In(std::uint16_t port) {
    if (port >= 0x3C6 && port <= 0x3C9) return dac.ReadPort(port);
    if (port == 0x42 || port == 0x43 || port == 0x61) return timer.ReadPort(port);
    return 0xFF;
}

std::uint16_t Machine::ReadKey() {
    while (!keyboard.Available()) {
        if (breakPressed_) return 0;
        platform_.WaitForKey();
    }
    return keyboard.Pop();
}

void Machine::EndProcess(int code) {
    // Once the program ends by itself, what the host does next is no longer its business.
    hostEnd_ = nullptr;
    if (moduleKit) moduleKit->StopPlayer();
    dos.CloseAll();
    platform_.Exit(code);
    std::abort();  // a platform whose Exit returned
}

void Machine::InstallSound(ModuleKit* kit, SpeakerSound* speaker) {
    moduleKit = kit;
    timer.SetSpeakerSound(speaker);
}

void Machine::EndForHost() {
    const HostEndHandler handler = hostEnd_;
    hostEnd_ = nullptr;  // once, even if the handler itself meets the end again
    if (handler) handler();
    if (moduleKit) moduleKit->StopPlayer();
}

InstalledPc::InstalledPc(Platform& presenter) : machine_(presenter) {
    presenter.Attach(machine_);
    InstallPc(&machine_);
}

InstalledPc::~InstalledPc() { InstallPc(nullptr); }

}  // namespace pc
