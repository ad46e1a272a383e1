// Framework answers of the CYRF6936 and A7105 protocols whose modules are not written yet.
// A protocol's own file replaces its entry here; the file goes when it is empty.
#include "protocol/pending_answers.h"

uintptr_t WK2x01_Cmds(ProtoCmds cmd)
{
    switch (Model.protocol) {
    case PROTOCOL_WK2601:
        return pending::answer(cmd, pending::plain(7, 6, pending::AUTOBIND_ALWAYS));
    case PROTOCOL_WK2401:
        return pending::answer(cmd, pending::plain(4, 4, pending::AUTOBIND_ALWAYS));
    default:
        return pending::answer(cmd, pending::plain(8, 8, pending::AUTOBIND_WITHOUT_FIXED_ID));
    }
}
uintptr_t J6PRO_Cmds(ProtoCmds cmd) { return pending::answer(cmd, pending::plain(12, 6, pending::AUTOBIND_NEVER)); }
