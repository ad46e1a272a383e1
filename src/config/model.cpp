// Model file (not built yet: a cleared model).
#include "config/records.h"

int CONFIG_ReadModel(int model_num)
{
    CONFIG_ClearModelRecord(&Model);
    Transmitter.current_model = model_num;
    return 1;
}
void CONFIG_SaveModelIfNeeded() {}
