// Framework answers of the CC2500, PPM, USB HID and RF test protocols whose modules are not written yet.
// A protocol's own file replaces its entry here; the file goes when it is empty.
#include "protocol/pending_answers.h"

uintptr_t SKYARTEC_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(7, 7, pending::AUTOBIND_NEVER)); }
uintptr_t SFHSS_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(8, 8, pending::AUTOBIND_ALWAYS)); }
