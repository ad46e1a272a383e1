// Framework answers of the NRF24L01 (first group) protocols whose modules are not written yet.
// A protocol's own file replaces its entry here; the file goes when it is empty.
#include "protocol/pending_answers.h"

