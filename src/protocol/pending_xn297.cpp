// Framework answers of the XN297 toy protocols whose modules are not written yet.
// A protocol's own file replaces its entry here; the file goes when it is empty.
#include "protocol/pending_answers.h"

uintptr_t HonTai_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(11, 11, pending::AUTOBIND_ALWAYS)); }
