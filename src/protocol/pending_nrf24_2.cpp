// Framework answers of the NRF24L01 (second group) protocols whose modules are not written yet.
// A protocol's own file replaces its entry here; the file goes when it is empty.
#include "protocol/pending_answers.h"

uintptr_t ASSAN_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(8, 8, pending::AUTOBIND_NEVER)); }
uintptr_t FQ777_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(10, 10, pending::AUTOBIND_ALWAYS)); }
