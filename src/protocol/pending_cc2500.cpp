// Framework answers of the CC2500, PPM, USB HID and RF test protocols whose modules are not written yet.
// A protocol's own file replaces its entry here; the file goes when it is empty.
#include "protocol/pending_answers.h"

uintptr_t SKYARTEC_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(7, 7, pending::AUTOBIND_NEVER)); }
uintptr_t SFHSS_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(8, 8, pending::AUTOBIND_ALWAYS)); }
uintptr_t PPMOUT_Cmds(ProtoCmds cmd)
{
    if (cmd != PROTOCMD_NUMCHAN)
        return pending::answer(cmd, pending::plain(12, 6, pending::AUTOBIND_ALWAYS));
    // The channel count follows from the pulse widths: frame size less notch over one pulse.
    const s32 centre = Model.proto_opts[0];
    if (centre == 0)
        return 10;
    const s32 pulse = centre + Model.proto_opts[1] + Model.proto_opts[2];
    const s32 n = pulse != 0 ? (Model.proto_opts[3] - Model.proto_opts[2]) / pulse : -1;
    return n >= 0 && n <= OUTPUT_CHANNEL_COUNT ? (uintptr_t)n : OUTPUT_CHANNEL_COUNT;
}
uintptr_t USBHID_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(12, 6, pending::AUTOBIND_ALWAYS)); }
uintptr_t TESTRF_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(12, 6, pending::AUTOBIND_ALWAYS)); }
