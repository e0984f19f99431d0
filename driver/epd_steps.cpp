/* Runs controller sequences step by step over the panel link. */
#include "epd_steps.h"

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "epd_internal.h"

namespace {

void send(const EpdStep &step)
{
    if (!epd_may_send()) {
        return;  // nor the pauses between the bytes that would not go out
    }
    Epaper_Write_Command(step.command);
    for (size_t i = 0; i < step.count; i++) {
        if (step.kind == kStepSendSpaced) {
            delay(10);
        }
        Epaper_Write_Data(step.data[i]);
    }
}

}  // namespace

void epd_run(const EpdStep *steps, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        switch (steps[i].kind) {
        case kStepSend:
        case kStepSendSpaced: send(steps[i]); break;
        case kStepWaitBusy: Epaper_READBUSY(); break;
        case kStepResetPulse: epd_hardware_reset(); break;
        }
    }
}
